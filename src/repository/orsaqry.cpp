// The records of a connection to the ORSA data source (read, written, added, and their index
// entries) and the queries that find them through the b-trees.
#include "repository/orsadb.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

// ---------------------------------------------------------------------------------------------
// Records

int DVORSAConnection::PrimaryTree(int16_t objType)
{
    switch (objType) {
    case kObjTypePrj: return kPrj;
    case kObjTypePrjEntry: return kPrjEnt;
    case kObjTypeDocGrp: return kDocGrp;
    case kObjTypeDoc: return kDoc;
    case kObjTypeExpObj: return kExpObj;
    default: return -1;
    }
}

int32_t DVORSAConnection::GetRecNum(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (r->GetRecNum() != 0)
        return 0;
    const int treeIndex = PrimaryTree(r->GetObjType());
    if (treeIndex < 0) {
        ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    DVDiskTree* tree = trees_[treeIndex];
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(r->GetObjId()));
    if (tree != nullptr && tree->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1) {
        int32_t n = tree->NextResult();
        RefCntObj stored;
        if (n > 0 && ReadEntryRecord(treeIndex, key, n, r->GetObjType(), stored) > 0) {
            r->SetRecNum(n);
            return gError.GetCode();
        }
    }
    if (!Failed(__LINE__))
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// The entries of a record, in the order of the index table; -1 for a type without entries.
int DVORSAConnection::EntriesOf(DVObjRecData& r, Entries& e)
{
    e.n = 0;
    auto key1 = [&](int tree, int32_t id) {
        snprintf(e.key[e.n], sizeof e.key[e.n], "%s", DVDiskTree::FormatKey(id));
        e.tree[e.n++] = tree;
    };
    auto key2 = [&](int tree, int32_t ref, int32_t id) {
        snprintf(e.key[e.n], sizeof e.key[e.n], "%s", DVDiskTree::FormatKey2(ref, id));
        e.tree[e.n++] = tree;
    };
    const int32_t id = r.GetObjId();
    switch (r.GetObjType()) {
    case kObjTypeDoc:
        key1(kDoc, id);
        key2(kDocGrpIdObjId, static_cast<DVDocRecData&>(r).GrpId, id);
        break;
    case kObjTypeExpObj: {
        auto& x = static_cast<DVExpObjRecData&>(r);
        key1(kExpObj, id);
        key2(kExpObjGrpIdObjId, x.GrpId, id);
        key2(kExpObjExpTypeObjId, static_cast<int32_t>(x.ExpType), id);
        break;
    }
    case kObjTypePrjEntry: {
        auto& x = static_cast<DVPrjEntryData&>(r);
        key1(kPrjEnt, id);
        key2(kPrjEntPrjIdObjId, x.PrjId, id);
        key2(kPrjEntGrpIdObjId, x.GrpId, id);
        break;
    }
    case kObjTypeDocGrp:
        key1(kDocGrp, id);
        key2(kDocGrpParIdObjId, static_cast<DVDocGrpRecData&>(r).ParId, id);
        break;
    case kObjTypePrj: key1(kPrj, id); break;
    default: return -1;
    }
    return e.n;
}

bool DVORSAConnection::HasEntry(DVObjRecData& r, int tree, const char* key)
{
    Entries e;
    const int n = EntriesOf(r, e);
    for (int i = 0; i < n; ++i)
        if (e.tree[i] == tree && strcmp(e.key[i], key) == 0)
            return true;
    return false;
}

// Index entries are made before their record is committed and removed after its delete is, so a
// program killed in between, or a failed commit of the trees, leaves entries that name a record
// not committed yet, one that is gone, or a number that another record has been given since.
// Every search therefore reads the record an entry names and takes it only when it is an active
// record of the type whose own entries include the one found: 1. Otherwise 0, the entry is
// passed over; -1 when the files failed (code pending).
int DVORSAConnection::ReadEntryRecord(int tree, const char* key, int32_t recNum, int16_t objType, RefCntObj& out)
{
    out = nullptr;
    if (ErrorPending() || base_ == nullptr)
        return -1;
    if (recNum <= 0)
        return 0;
    RefCntObj r;
    CreateRecord(r, objType);
    DVObjRecData* record = AsRecord(r);
    if (record == nullptr) {
        if (!ErrorPending())
            DV_FAIL(kErrOutOfMemory);
        return -1;
    }
    DVTypedRead typed(*record, recNum);
    if (!base_->ReadRecord(typed))
        return ErrorPending() ? -1 : 0;
    if (typed.otherType)
        return 0;
    if (!HasEntry(*record, tree, key))
        return 0;
    record->SetRecNum(recNum);
    out = r;
    return 1;
}

int32_t DVORSAConnection::ChangeEntries(DVObjRecData& r, bool insert, const char* what)
{
    Entries e;
    const int n = EntriesOf(r, e);
    if (n < 0) {
        ConsolePrintf("DVORSAConnection::%s bad record type\n", what);
        return gError.GetCode();
    }
    for (int i = 0; i < n; ++i) {
        DVDiskTree* t = trees_[e.tree[i]];
        int ok = t != nullptr && (insert ? t->Insert(e.key[i], r.GetRecNum()) : t->Remove(e.key[i], r.GetRecNum()));
        if (!ok) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            break;
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::AddObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return ChangeEntries(*r, true, "AddObj");
}

int32_t DVORSAConnection::DeleteFromBTrees(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return ChangeEntries(*r, false, "DeleteFromBTrees");
}

int32_t DVORSAConnection::InsertObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr || base_ == nullptr || !base_->AddRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return AddObj(record);
}

int32_t DVORSAConnection::ReadObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (base_ == nullptr || !base_->ReadRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    } else if (r->GetObjId() != id) {
        // The number was given to another record since this one was deleted.
        r->SetObjId(id);
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// The key fields of stored records (Doc GrpId, ExpObj GrpId and ExpType, PrjEnt PrjId and GrpId,
// DocGrp ParId) never change once a record is stored: the read after the write gives the version
// just written, so no index entry moves.
int32_t DVORSAConnection::UpdateBTrees(const RefCntObj&) { return gError.GetCode(); }

int32_t DVORSAConnection::WriteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    if (base_ == nullptr || !base_->WriteRecord(*AsRecord(record))) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return UpdateBTrees(record);
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t DVORSAConnection::Query(DVRecCol& col, int tree, int32_t key, int16_t objType, int32_t leaveOutGroup)
{
    if (ErrorPending())
        return gError.GetCode();
    col.Clear();
    DVDiskTree* t = trees_[tree];
    bool done = false;
    if (t != nullptr && base_ != nullptr) {
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(key));
        int32_t count = t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        std::map<int32_t, bool> groups;
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            char* k = nullptr;
            int32_t recNum = t->NextResultKey(k);
            if (k == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj stored;
            const int got = ReadEntryRecord(tree, k, recNum, objType, stored);
            delete[] k;
            if (got < 0)
                break;
            if (got == 0)
                continue;   // an entry left behind names no record of this key
            // The cached record is the one every holder shares: it is read again.
            RefCntObj r = CacheFind(AsRecord(stored)->GetObjId());
            if (r.Get() == nullptr) {
                r = stored;
                CacheAdd(r);
            } else {
                AsRecord(r)->SetRecNum(recNum);
                if (!base_->ReadRecord(*AsRecord(r))) {
                    if (!Failed(__LINE__))
                        DV_FAIL(kErrIO);
                    break;
                }
            }
            if (leaveOutGroup != 0 && static_cast<DVExpObjRecData*>(AsRecord(r))->GrpId == leaveOutGroup)
                continue;
            // Exported objects are listed by type across groups: one whose group is gone (its
            // delete cut short before the dependants went) is not offered.
            if (tree == kExpObjExpTypeObjId) {
                const int32_t grpId = static_cast<DVExpObjRecData*>(AsRecord(r))->GrpId;
                auto known = groups.find(grpId);
                if (known == groups.end())
                    known = groups.emplace(grpId, RecordExists(kObjTypeDocGrp, grpId)).first;
                if (ErrorPending())
                    break;
                if (!known->second)
                    continue;
            }
            col.AppendRecord(r);
        }
        done = !ErrorPending();
    }
    ReportAndClear();
    col.BuildIndex();
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// Whether the record is stored; false with a code pending when the files failed. The search goes
// to a stream of its own: the caller may be in the middle of another search's results.
bool DVORSAConnection::RecordExists(int16_t objType, int32_t objId)
{
    const int tree = PrimaryTree(objType);
    DVDiskTree* t = tree >= 0 ? trees_[tree] : nullptr;
    if (ErrorPending() || t == nullptr)
        return false;
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(objId));
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t count = t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1);
    const int32_t recNum = count == 1 ? t->NextResult() : 0;
    t->ResetResultStream();
    RefCntObj record;
    return count == 1 && ReadEntryRecord(tree, key, recNum, objType, record) > 0;
}

int32_t DVORSAConnection::GetPrjEntries(DVRecCol& col, int32_t prjId)
{
    return Query(col, kPrjEntPrjIdObjId, prjId, kObjTypePrjEntry, 0);
}

int32_t DVORSAConnection::GetSubGroups(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpParIdObjId, groupId, kObjTypeDocGrp, 0);
}

int32_t DVORSAConnection::GetDocs(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpIdObjId, groupId, kObjTypeDoc, 0);
}

int32_t DVORSAConnection::GetExpObjsOfGroup(DVRecCol& col, int32_t groupId)
{
    return Query(col, kExpObjGrpIdObjId, groupId, kObjTypeExpObj, 0);
}

int32_t DVORSAConnection::GetExpObjsOfType(DVRecCol& col, int16_t expType, int32_t leaveOutGroup)
{
    return Query(col, kExpObjExpTypeObjId, static_cast<int32_t>(expType), kObjTypeExpObj, leaveOutGroup);
}

int32_t DVORSAConnection::GetPrjIdOfGroup(int32_t groupId)
{
    if (ErrorPending() || trees_[kPrjEntGrpIdObjId] == nullptr || base_ == nullptr)
        return 0;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(groupId));
    DVDiskTree* t = trees_[kPrjEntGrpIdObjId];
    const int32_t count = t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
    int32_t prjId = 0;
    for (int32_t i = 0; i < count && prjId == 0 && !ErrorPending(); ++i) {
        char* k = nullptr;
        const int32_t recNum = t->NextResultKey(k);
        RefCntObj entry;
        if (k != nullptr && ReadEntryRecord(kPrjEntGrpIdObjId, k, recNum, kObjTypePrjEntry, entry) > 0)
            prjId = static_cast<DVPrjEntryData*>(AsRecord(entry))->PrjId;
        delete[] k;
    }
    ReportAndClear();
    return prjId;
}

int32_t DVORSAConnection::GetParentGroupId(int32_t groupId)
{
    if (ErrorPending() || trees_[kDocGrp] == nullptr || base_ == nullptr)
        return 0;
    DVDiskTree* t = trees_[kDocGrp];
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(groupId));
    RefCntObj group;
    if (t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) != 1 ||
        ReadEntryRecord(kDocGrp, key, t->NextResult(), kObjTypeDocGrp, group) <= 0) {
        DV_REPORT(kDebugHigh);
        ReportAndClear();
        return 0;
    }
    return static_cast<DVDocGrpRecData*>(AsRecord(group))->ParId;
}

int32_t DVORSAConnection::GetRootGroupId(int32_t groupId)
{
    // A chain of parents cannot be longer than the number of groups; the bound only guards
    // against a damaged database whose parents form a ring.
    int32_t id = groupId;
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t parent = GetParentGroupId(id);
        if (parent == 0)
            break;
        id = parent;
    }
    return id;
}

int32_t DVORSAConnection::GetPrjIdOfAnyGroup(int32_t groupId) { return GetPrjIdOfGroup(GetRootGroupId(groupId)); }
