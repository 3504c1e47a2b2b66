// The sample data source: an ORSA project database made with the system's own record database,
// b-tree and counter code, holding one project with its project entry and one top-level category.
// The build's mksampledb makes the one beside the program (with the sample's classes and diagrams,
// samplediagrams.h); tests make their fixtures with it. It stands at the project repository: it
// needs nothing of the parts built on it.
#pragma once

#include <cstdint>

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
// category's local object store there: empty, or filled by seed before it is saved (such as
// SeedSampleClasses). Answers the pending error code; an existing database is an error (20056) and
// is not touched.
int32_t MakeSampleDatabase(const char* dbDir, const char* dbName, bool withProject = true,
                           const char* prjDir = nullptr, void (*seed)(DVLclDBData* store) = nullptr);

// Section "BTreeLists", string list "Generic": the eleven b-tree names in their order.
int32_t AddGenericBTreeList(DVConfig& config);
