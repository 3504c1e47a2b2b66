// The reservations of a connection to the ORSA data source: of a record, of a record with its
// dependants, and of all of them for a delete. A reservation that a session of a program that is
// gone holds is taken over.
#include "repository/orsadb.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace {

const char* UserName()
{
    DVApp* app = GetDVApp();
    const char* user = app != nullptr ? app->GetUserName() : nullptr;
    return user != nullptr ? user : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reservations

// A session is alive while its program holds the lock on its query file (taken before the
// session reserves anything). The files of dead sessions stay for the repair to remove: a file
// just made and not yet locked must not go.
bool DVORSAConnection::SessionAlive(int32_t session)
{
    if (session == base_->GetSessionId())
        return true;
    char name[32];
    MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    const int32_t entry = gError.GetCode();
    gError.Clear();
    DVFile other;
    NameIn(other, &dbDir_, name);
    bool alive = false;
    if (!ErrorPending() && other.Exists() && !ErrorPending()) {
        other.Open(kFileReadWrite);
        if (!ErrorPending()) {
            other.TryLockBytes(0, 1);   // a live program holds it: no wait tells more
            alive = ErrorPending();
            gError.Clear();
            if (!alive)
                other.UnlockBytes(0, 1);
            gError.Clear();
            other.Close();
        } else {
            // A file that cannot be opened (its program just removing it, or no rights to it)
            // is taken for alive: clearing a live session's reservations would make two owners.
            alive = true;
        }
    }
    gError.Clear();
    gError.SetCode(entry);
    return alive;
}

std::string DVORSAConnection::SessionUser(int32_t session)
{
    char name[32];
    MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    return FileOwnerName((std::string(dbDir_.path) + "/" + name).c_str());
}

void DVORSAConnection::ClearDeadSessions()
{
    if (ErrorPending())
        return;
    std::map<int32_t, bool> known;
    base_->ClearReservations([&](int32_t session) {
        auto it = known.find(session);
        return it != known.end() ? it->second : (known[session] = SessionAlive(session));
    });
}

// A dead program is told from a live one by the lock on its session's query file, never by how
// long it has held the record: the record is taken over on the first refusal, and the program
// that needs it never waits for it.
bool DVORSAConnection::ReserveTakingOver(DVObjRecData& r)
{
    refusedBy_ = 0;
    if (base_ == nullptr)
        return false;
    if (base_->ReserveRecord(r))
        return true;
    const int32_t holder = base_->RefusedBy();
    if (ErrorPending() || base_->RecordGone() || holder == 0)
        return false;
    if (SessionAlive(holder)) {
        refusedBy_ = holder;
        return false;
    }
    // Named before the clearing: a query file may go with its session's reservations.
    const std::string user = SessionUser(holder);
    // A holder that let go just before its program ended leaves nothing to take over.
    if (base_->ReserveRecord(r))
        return true;
    if (ErrorPending() || base_->RecordGone() || base_->RefusedBy() != holder) {
        refusedBy_ = base_->RefusedBy();
        return false;
    }
    ClearDeadSessions();
    if (ErrorPending() || !base_->ReserveRecord(r)) {
        refusedBy_ = base_->RefusedBy();
        return false;
    }
    const std::string line = "Took over " + RecordWhat(&r) + " from " +
                             (user.empty() ? std::string("a program") : "a program of " + user) +
                             " that is gone (session " + std::to_string(holder) +
                             "): what it left unfinished in the data source is undone.";
    ConsolePutLineOrHold(line.c_str());
    return true;
}

std::string DVORSAConnection::LockHolder() { return lockRefused_ && refusedBy_ != 0 ? SessionUser(refusedBy_) : ""; }

int32_t DVORSAConnection::LockObj(const RefCntObj& record)
{
    lockRefused_ = false;
    recordGone_ = false;
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (!ReserveTakingOver(*r)) {
        // The record database leaves no code pending when another session holds the record, and
        // when the record is gone.
        recordGone_ = base_ != nullptr && !ErrorPending() && base_->RecordGone();
        lockRefused_ = !ErrorPending() && !recordGone_;
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    } else if (r->GetObjId() != id) {
        // The number was given to another record since this one was deleted.
        r->SetObjId(id);
        recordGone_ = true;
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

template <class Op> int32_t DVORSAConnection::ForEachDependant(DVObjRecData& r, Op op)
{
    struct Search {
        int tree;
        int16_t type;
    };
    Search searches[3];
    int n = 0;
    switch (r.GetObjType()) {
    case kObjTypePrj: searches[n++] = {kPrjEntPrjIdObjId, kObjTypePrjEntry}; break;
    case kObjTypePrjEntry: {
        RefCntObj group;
        CreateRecord(group, kObjTypeDocGrp);
        if (AsRecord(group) == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return gError.GetCode();
        }
        AsRecord(group)->SetObjId(static_cast<DVPrjEntryData&>(r).GrpId);
        if (op(group) != 0)
            DV_REPORT(kDebugHigh);
        return gError.GetCode();
    }
    case kObjTypeDocGrp:
        searches[n++] = {kDocGrpParIdObjId, kObjTypeDocGrp};
        searches[n++] = {kDocGrpIdObjId, kObjTypeDoc};
        searches[n++] = {kExpObjGrpIdObjId, kObjTypeExpObj};
        break;
    case kObjTypeDoc:
    case kObjTypeExpObj: return gError.GetCode();
    default: ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n"); return gError.GetCode();
    }
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(r.GetObjId()));
    for (int s = 0; s < n && !ErrorPending(); ++s) {
        DVDiskTree* tree = trees_[searches[s].tree];
        // The results go to a stream of this search, so that the nested operation may search the
        // same tree meanwhile.
        DVMemStream results;
        tree->SetResultStream(&results);
        int32_t count = tree->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        tree->ResetResultStream();
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            tree->SetResultStream(&results);
            char* key = nullptr;
            int32_t recNum = tree->NextResultKey(key);
            tree->ResetResultStream();
            if (key == nullptr) {
                if (!ErrorPending())
                    DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj dep;
            const int got = ReadEntryRecord(searches[s].tree, key, recNum, searches[s].type, dep);
            delete[] key;
            if (got < 0)
                break;
            if (got == 0)
                continue;   // an entry left behind: no dependant
            if (op(dep) != 0) {
                DV_REPORT(kDebugHigh);
                break;
            }
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::LockObjTree(const RefCntObj& record)
{
    if (LockObj(record) != 0)
        return gError.GetCode();
    ForEachDependant(*AsRecord(record), [this](const RefCntObj& dep) { return LockObjTree(dep); });
    Failed(__LINE__);
    return gError.GetCode();
}

// Reserves the record and then its dependants, each before its own dependants are searched, and
// lists them in that order. A group checked out by another user refuses the whole delete.
int32_t DVORSAConnection::ReserveForDelete(const RefCntObj& record, std::vector<RefCntObj>& doomed)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (!ReserveTakingOver(*r) || r->GetObjId() != id) {
        if (r->GetObjId() != id)
            r->SetObjId(id);
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (r->GetObjType() == kObjTypeDocGrp) {
        auto* g = static_cast<DVDocGrpRecData*>(r);
        if (g->IsCheckedOutByOther()) {
            DV_FAIL(kErrIO);
            xvt_dm_post_error("%s already checked out by %s.", QuotedText(g->GrpName.CStr()).c_str(),
                              QuotedText(g->Owner.CStr()).c_str());
            return gError.GetCode();
        }
        if (!g->IsCheckedOut())
            g->Owner = DVString(UserName());
    }
    doomed.push_back(record);
    ForEachDependant(*r, [&](const RefCntObj& dep) { return ReserveForDelete(dep, doomed); });
    Failed(__LINE__);
    return gError.GetCode();
}

// All or nothing for every other user: the record and all its dependants are reserved first
// (every group's owner tested under its reservation), so that nothing is deleted while any of
// them is refused; then they are deleted with their index entries and committed together. The
// record itself, reserved first, heads the commit: once its own delete is made the delete
// stands, and a commit that fails after it is finished with a second try. What a kill (or a
// second failure) then leaves of the dependants is never reached again: nothing leads to them but
// the record. The deletion hooks (which remove files) run only once the delete stands: a file
// that could not go is reported and harms nobody.
int32_t DVORSAConnection::DeleteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    std::vector<RefCntObj> doomed;
    if (ReserveForDelete(record, doomed) != 0)
        return gError.GetCode();
    for (const RefCntObj& r : doomed) {
        if (!base_->DeleteRecord(*AsRecord(r))) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        if (DeleteFromBTrees(r) != 0)
            return gError.GetCode();
    }
    if (!Commit()) {
        const int32_t code = gError.GetCode();
        gError.Clear();
        const bool made = base_->IsFree(AsRecord(record)->GetRecNum());
        gError.Clear();
        gError.SetCode(code);
        if (!made) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        ReportAndClear();
        if (!Commit()) {
            ReportAndClear();
            ConsolePrintf("DVORSAConnection::DeleteObj: dependants left unreachable\n");
            Rollback();
            ReportAndClear();
            doomed.resize(1);
        }
    }
    for (const RefCntObj& r : doomed) {
        if (OnObjDeleted(r) != 0)
            ReportAndClear();
    }
    return gError.GetCode();
}
