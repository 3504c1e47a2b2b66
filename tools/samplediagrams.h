// The sample project's classes and diagrams, made with the whole product: they stand at the top, on
// the product's start-up, over the sample data source (sampledb.h).
#pragma once

#include <cstdint>

#include "sampledb.h"

class DVBchClsRelSpec;
class DVBchClsSpec;
class DVLclDBData;

// Adds the sample category's classes to its store: Account (attributes, operations), Savings
// Account inheriting from it, and Bank, which has Accounts (a Has relation of cardinality 0..n),
// so that code can be generated before any diagram is drawn. A seed for MakeSampleDatabase.
void SeedSampleClasses(DVLclDBData* store);
// What the sample classes hold beyond their names: responsibilities, attributes, operations, and
// the name and cardinality of Bank's Has relation to Account.
void FillSampleClasses(DVBchClsSpec* account, DVBchClsSpec* savings, DVBchClsSpec* bank, DVBchClsRelSpec* has);

// Draws the sample project's diagrams in the sample database made with its project and an empty
// category store (MakeSampleDatabase without a seed): the class diagram "The Bank" (Account,
// Savings Account inheriting from it, Bank having Accounts) and the object diagram "Paying
// Interest" (objects bank and savings, a link, the message AddInterest), each made with the
// diagram's own tools by a headless application, and checks the category in. The classes are
// filled as FillSampleClasses says. Answers the pending error code; the application is ended
// before it returns.
int32_t DrawSampleDiagrams(const char* dbDir, const char* dbName, const char* prjDir);
