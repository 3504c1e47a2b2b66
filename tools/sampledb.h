// The sample data source: an ORSA project database made with the system's own record database,
// b-tree and counter code, holding one project with its project entry and one top-level category.
// The build's mksampledb makes the one beside the program; tests make their fixtures with it.
#pragma once

#include <cstdint>

class DVBchClsRelSpec;
class DVBchClsSpec;
class DVConfig;
class DVLclDBData;

// What the sample holds.
constexpr const char* kSampleProjectName = "Sample Project";
constexpr const char* kSampleCategoryName = "Top Level Category";
constexpr int32_t kSampleCategoryId = 2;   // its ObjId
constexpr int16_t kSampleProjectType = 30058;
constexpr int16_t kSampleCategoryType = 30054;

// Makes the database files dbName.ix, .db, .bt (a table of 50 trees) and .ctr in dbDir (made
// when missing). With withProject, adds the sample project (ObjId 1), its top-level category
// (ObjId 2) and the project entry that links them (ObjId 3), and, with a project directory, the
// category's local object store there: empty, or with withClasses the sample classes of
// SeedSampleClasses. Answers the pending error code; an existing database is an error (20056) and
// is not touched.
int32_t MakeSampleDatabase(const char* dbDir, const char* dbName, bool withProject = true,
                           const char* prjDir = nullptr, bool withClasses = false);

// Adds the sample category's classes to its store: Account (attributes, operations), Savings
// Account inheriting from it, and Bank, which has Accounts (a Has relation of cardinality 0..n),
// so that code can be generated before any diagram is drawn.
void SeedSampleClasses(DVLclDBData* store);
// What the sample classes hold beyond their names: responsibilities, attributes, operations, and
// the name and cardinality of Bank's Has relation to Account.
void FillSampleClasses(DVBchClsSpec* account, DVBchClsSpec* savings, DVBchClsSpec* bank, DVBchClsRelSpec* has);

// Draws the sample project's diagrams in the sample database made with its project and an empty
// category store (MakeSampleDatabase without classes): the class diagram "The Bank" (Account,
// Savings Account inheriting from it, Bank having Accounts) and the object diagram "Paying
// Interest" (objects bank and savings, a link, the message AddInterest), each made with the
// diagram's own tools by a headless application, and checks the category in. The classes are
// filled as FillSampleClasses says. Answers the pending error code; the application is ended
// before it returns.
int32_t DrawSampleDiagrams(const char* dbDir, const char* dbName, const char* prjDir);

// Section "BTreeLists", string list "Generic": the eleven b-tree names in their order.
int32_t AddGenericBTreeList(DVConfig& config);
