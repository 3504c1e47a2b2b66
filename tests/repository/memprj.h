// A project data whose records live in memory, for tests of local objects, stores, project
// documents and group save and revert, and a drawing-like document type that uses its group's
// local DB.
//
// Records are kept in their stored form (WriteFields in binary coding) by ObjId; reservations of
// another session are simulated by a set of held ObjIds. Deleting a Doc or DocGrp record calls
// DeleteDocFile, as the product's deletion hook does.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/memstrm.h"
#include "framework/document.h"
#include "framework/textdoc.h"
#include "repository/dbmngr.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"

// Project data held in memory: each record is kept as the bytes of its WriteFields by ObjId, with
// its type alongside. InsertObj and WriteRecord store through Put, ReadRecord rebuilds a record
// from those bytes, and LockObj re-reads a record unless its id is in heldByOther. Ids come from
// the nextId counter, Commit and Rollback only count their calls, and only two queries (GetDocs
// and GetExpObjsOfGroup) scan the stored records. CreateDoc makes a GroupDoc for records of
// kTestDiagType; that document gets its local DB through SetLclDB and counts its reads and frees.
constexpr int16_t kTestDiagType = 7;
constexpr const char* kTestDiagName = "Test Diagram";

// A document of a group: its file is the stream header and one text; it keeps its group's store.
class GroupDoc : public TextFileDoc {
public:
    // Keeps the record and project handles; lcl_ stays empty until SetLclDB is called, so Store
    // answers null before that.
    GroupDoc(const RefCntObj& record, const RefCntObj& prj) : record_(record), prj_(prj) {}

    // Each is raised before the base call, so a ReadData or FreeData that fails still counts.
    int reads = 0;
    int frees = 0;

    DVTopLevelWindow* MakeWindow() override { return new DVTopLevelWindow; }
    int UsesLclDB() override { return 1; }
    void SetLclDB(const RefCntObj& lcl) override { lcl_ = lcl; }
    RefCntObj GetLclDB() override { return lcl_; }
    RefCntObj GetPrjData() override { return prj_; }
    // Looks the group up by the record's GrpId; the handle is empty when the record is no
    // DVDocRecData or the project is no DVPrjData.
    RefCntObj GetDocGroup() override
    {
        auto* r = dynamic_cast<DVDocRecData*>(record_.Get());
        auto* prj = dynamic_cast<DVPrjData*>(prj_.Get());
        return r != nullptr && prj != nullptr ? prj->GetObj(r->GrpId, kObjTypeDocGrp) : RefCntObj();
    }
    RefCntObj GetDocRecord() override { return record_; }
    int IsProjectDocument() override { return 1; }
    const char* GetDocTypeVersion() override { return "1"; }
    int32_t ReadData() override
    {
        ++reads;
        return TextFileDoc::ReadData();
    }
    int32_t FreeData() override
    {
        ++frees;
        return TextFileDoc::FreeData();
    }
    // Keeps the ids in call order, duplicates included.
    void SelectShape(int32_t shpId) override { selected.push_back(shpId); }
    DVLclDBData* Store() { return dynamic_cast<DVLclDBData*>(lcl_.Get()); }

    std::vector<int32_t> selected;

private:
    RefCntObj record_;
    RefCntObj prj_;
    RefCntObj lcl_;
};

class MemPrj : public DVPrjData {
public:
    MemPrj() : DVPrjData(nullptr, MakeProject()) {}

    // Bytes of each stored record by ObjId; DeleteObj erases an entry here, but types keeps its
    // entry.
    std::map<int32_t, std::vector<char>> stored;
    // Ids whose LockObj is refused, as if another session held them.
    std::set<int32_t> heldByOther;
    int32_t nextId = 100;
    int commits = 0;
    int rollbacks = 0;
    int locks = 0;
    bool lockRefused_ = false;
    // The number of coming NextIds calls that fail with kErrIO, one taken off per failing call.
    int failNextIds = 0;

    void SetDir(const char* path) { xvt_fsys_convert_str_to_dir(path, GetPrjDir()); }

    // ---- stored records
    int32_t InsertObj(const RefCntObj& record) override
    {
        DVObjRecData* r = AsRecord(record);
        if (ErrorPending() || r == nullptr || stored.count(r->GetObjId()) != 0) {
            DVSetCodeQuiet(kErrIO, __FILE__, __LINE__);
            return gError.GetCode();
        }
        Put(r);
        return 0;
    }
    using DVPrjData::DeleteObj;
    int32_t DeleteObj(const RefCntObj& record) override
    {
        DVObjRecData* r = AsRecord(record);
        if (ErrorPending() || r == nullptr)
            return gError.GetCode();
        // The hook runs after the bytes are gone, and runs even for an id that was never stored;
        // the answer is gError's code, so a failing DeleteDocFile shows.
        const int32_t id = r->GetObjId();
        const int16_t type = r->GetObjType();
        stored.erase(id);
        deleted.push_back(id);
        if (type == kObjTypeDoc || type == kObjTypeDocGrp)
            DeleteDocFile(id);
        return gError.GetCode();
    }
    int32_t LockObj(const RefCntObj& record) override
    {
        DVObjRecData* r = AsRecord(record);
        // Every call is counted, refused ones too, and the flag is cleared first so that
        // LockRefused tells about the latest call only.
        ++locks;
        lockRefused_ = false;
        if (ErrorPending() || r == nullptr)
            return gError.GetCode();
        if (heldByOther.count(r->GetObjId()) != 0) {
            lockRefused_ = true;
            DVSetCodeQuiet(kErrIO, __FILE__, __LINE__);
            return gError.GetCode();
        }
        // Locking means reading the stored bytes again, so locking an id that is not stored fails
        // as ReadRecord does.
        return ReadRecord(record);
    }
    bool LockRefused() override { return lockRefused_; }
    // Locks only the record itself; no dependants are visited.
    int32_t LockObjTree(const RefCntObj& record) override { return LockObj(record); }
    int32_t ReadRecord(const RefCntObj& record) override
    {
        DVObjRecData* r = AsRecord(record);
        if (ErrorPending() || r == nullptr)
            return gError.GetCode();
        auto it = stored.find(r->GetObjId());
        if (it == stored.end()) {
            DVSetCodeQuiet(kErrIO, __FILE__, __LINE__);
            return gError.GetCode();
        }
        DVMemStream s;
        s.WriteBytes(it->second.data(), static_cast<int32_t>(it->second.size()));
        // Writing the bytes leaves the stream at its end, so it is rewound before ReadFields
        // reads.
        s.SetPosition(0, 0);
        r->ReadFields(s);
        return gError.GetCode();
    }
    int32_t WriteRecord(const RefCntObj& record) override
    {
        DVObjRecData* r = AsRecord(record);
        if (ErrorPending() || r == nullptr)
            return gError.GetCode();
        Put(r);
        return 0;
    }

    // ---- the data source
    int Commit() override
    {
        ++commits;
        return 1;
    }
    int Rollback() override
    {
        ++rollbacks;
        return 1;
    }
    // Hands out n consecutive ids: with nextId 100 and n 3, first is 100 and nextId becomes 103. A
    // failed call neither sets first nor moves the counter.
    int32_t NextIds(int32_t& first, int32_t n) override
    {
        if (ErrorPending())
            return gError.GetCode();
        if (failNextIds > 0) {
            --failNextIds;
            DVSetCodeQuiet(kErrIO, __FILE__, __LINE__);
            return gError.GetCode();
        }
        first = nextId;
        nextId += n;
        return 0;
    }
    // These queries answer with nothing, and the root of any group is the group itself.
    int32_t GetPrjEntries(DVRecCol&, int32_t) override { return 0; }
    int32_t GetPrjIdOfGroup(int32_t) override { return 0; }
    int32_t GetSubGroups(DVRecCol&, int32_t) override { return 0; }
    int32_t GetParentGroupId(int32_t) override { return 0; }
    int32_t GetRootGroupId(int32_t id) override { return id; }
    int32_t GetPrjIdOfAnyGroup(int32_t) override { return 0; }
    int32_t GetDocs(DVRecCol& col, int32_t groupId) override { return Query(col, kObjTypeDoc, groupId); }
    int32_t GetExpObjsOfGroup(DVRecCol& col, int32_t groupId) override
    {
        return Query(col, kObjTypeExpObj, groupId);
    }
    int32_t GetExpObjsOfType(DVRecCol&, int16_t, int32_t) override { return 0; }
    int32_t DumpIndexes() override { return 0; }
    int32_t RepairIndexes() override { return 0; }

    // ---- document types
    const char* GetDocTypeName(int16_t t) override { return t == kTestDiagType ? "TestDiag" : ""; }
    const char* GetDocTypeLongName(int16_t t) override { return t == kTestDiagType ? kTestDiagName : ""; }
    int16_t GetDocTypeByName(const char* name) override
    {
        return name != nullptr && std::string(name) == kTestDiagName ? kTestDiagType : 0;
    }
    // Only a DVDocRecData of kTestDiagType gets a document; any other record gives null.
    DVDocument* CreateDoc(const RefCntObj& record, const RefCntObj& prj) override
    {
        auto* r = dynamic_cast<DVDocRecData*>(record.Get());
        return r != nullptr && r->DocType == kTestDiagType ? new GroupDoc(record, prj) : nullptr;
    }
    DVDocument* CreatePrjMgrDoc(const RefCntObj&) override { return nullptr; }

    // ---- helpers of the tests
    // A stored record of the type with the given fields, through AddObj (id from the counter).
    template <class R> RefCntObj Add(R* r)
    {
        RefCntObj h(r);
        AddObj(h);
        return h;
    }
    RefCntObj AddGroup(const char* name, const char* owner)
    {
        auto* g = new DVDocGrpRecData;
        g->GrpName = DVString(name);
        g->Owner = DVString(owner);
        RefCntObj h(g);
        AddNewObj(h, NULL_WIN);
        return h;
    }
    RefCntObj AddDoc(int32_t groupId, const char* name, int16_t type = kTestDiagType)
    {
        auto* d = new DVDocRecData;
        d->DocName = DVString(name);
        d->DocType = type;
        d->GrpId = groupId;
        RefCntObj h(d);
        AddNewDoc(h, NULL_WIN);
        return h;
    }
    bool Has(int32_t id) const { return stored.count(id) != 0; }
    // The stored ExpObj record of that id, read afresh.
    RefCntObj Stored(int32_t id, int16_t type) { return ReloadObj(id, type); }

    std::vector<int32_t> deleted;

private:
    static RefCntObj MakeProject()
    {
        auto* p = new DVPrjRecData;
        p->PrjName = DVString("P");
        p->SetObjId(1);
        return RefCntObj(p);
    }
    // Replaces any earlier bytes of the same id and records its type for Query.
    void Put(DVObjRecData* r)
    {
        DVMemStream s;
        r->WriteFields(s);
        stored[r->GetObjId()] = std::vector<char>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
        types[r->GetObjId()] = r->GetObjType();
    }
    int32_t Query(DVRecCol& col, int16_t type, int32_t groupId)
    {
        for (const auto& [id, t] : types) {
            if (t != type || stored.count(id) == 0)
                continue;
            RefCntObj h;
            FetchObj(h, id, type);
            DVObjRecData* r = AsRecord(h);
            int32_t grp = type == kObjTypeDoc ? static_cast<DVDocRecData*>(r)->GrpId
                                              : r != nullptr ? static_cast<DVExpObjRecData*>(r)->GrpId : 0;
            if (r != nullptr && grp == groupId)
                col.AppendRecord(h);
        }
        // A FetchObj failure shows in the answer even when some records were appended.
        return gError.GetCode();
    }
    std::map<int32_t, int16_t> types;
};
