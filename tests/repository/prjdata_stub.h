// A project-data object without a data source, for tests of what the framework does with one:
// every data-source and document-type operation answers nothing.
#pragma once

#include "repository/prjdb.h"

class PrjDataStub : public DVPrjData {
public:
    // Passes nullptr as the data source, and the project defaults to an empty RefCntObj.
    explicit PrjDataStub(const RefCntObj& project = RefCntObj()) : DVPrjData(nullptr, project) {}

    // Each record operation returns whatever code gError already holds, so an error set beforehand
    // comes back unchanged and the stub adds no error of its own.
    int32_t InsertObj(const RefCntObj&) override { return gError.GetCode(); }
    int32_t DeleteObj(const RefCntObj&) override { return gError.GetCode(); }
    int32_t LockObj(const RefCntObj&) override { return gError.GetCode(); }
    int32_t LockObjTree(const RefCntObj&) override { return gError.GetCode(); }
    int32_t ReadRecord(const RefCntObj&) override { return gError.GetCode(); }
    int32_t WriteRecord(const RefCntObj&) override { return gError.GetCode(); }
    const char* GetDocTypeName(int16_t) override { return ""; }
    const char* GetDocTypeLongName(int16_t) override { return ""; }
    int16_t GetDocTypeByName(const char*) override { return 0; }
    // No document is ever created, so callers must cope with nullptr.
    DVDocument* CreateDoc(const RefCntObj&, const RefCntObj&) override { return nullptr; }
    DVDocument* CreatePrjMgrDoc(const RefCntObj&) override { return nullptr; }
    int Commit() override { return 1; }
    int Rollback() override { return 1; }
    // Sets first to 0 and returns that 0, ignoring the requested count, so no ids are handed out.
    int32_t NextIds(int32_t& first, int32_t) override { return first = 0; }
    // Queries leave the collection untouched and return 0.
    int32_t GetPrjEntries(DVRecCol&, int32_t) override { return 0; }
    int32_t GetPrjIdOfGroup(int32_t) override { return 0; }
    int32_t GetSubGroups(DVRecCol&, int32_t) override { return 0; }
    int32_t GetParentGroupId(int32_t) override { return 0; }
    // Every group is its own root: GetRootGroupId(7) returns 7.
    int32_t GetRootGroupId(int32_t id) override { return id; }
    int32_t GetPrjIdOfAnyGroup(int32_t) override { return 0; }
    int32_t GetDocs(DVRecCol&, int32_t) override { return 0; }
    int32_t GetExpObjsOfGroup(DVRecCol&, int32_t) override { return 0; }
    int32_t GetExpObjsOfType(DVRecCol&, int16_t, int32_t) override { return 0; }
    // Index maintenance does nothing and returns 0.
    int32_t DumpIndexes() override { return 0; }
    int32_t RepairIndexes() override { return 0; }
};
