// The reservations of a connection to the ORSA data source: of a record, of a record with its
// dependants, and of all of them for a delete. A reservation that a session of a program that is
// gone holds is taken over.
#include "repository/orsadb.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "platform/os/dosfile.h"
#include "repository/orsaint.h"
#include "repository/prjdb.h"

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
// Sessions

bool DVORSAConnection::SessionAlive(DVFile& data, DIRECTORY* dbDir, int32_t session)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    // What the system cannot be asked counts as alive: clearing a live session's reservations
    // would make two owners.
    bool alive = true;
    const int64_t marked = data.FindLocked(kMarkBase + session, kMarkBase + session);
    if (!ErrorPending() && marked < 0) {
        char name[32];
        MakeHexFileName("qry", static_cast<uint32_t>(session), name);
        std::unique_ptr<char[]> path(DirFilePath(dbDir, name));
        int64_t locked = -1;
        // No mark: only a lock on the first byte of its query file may still tell it. A file
        // that is not there, that is no plain file or that this account may not read tells
        // nothing.
        alive = path != nullptr && DosFindLockedAt(path.get(), 0, 0, &locked) == NO_ERROR && locked >= 0;
    }
    gError.Clear();
    gError.SetCode(entry);
    return alive;
}

int32_t DVORSAConnection::LiveSession(DVFile& data, DIRECTORY* dbDir, const char* ownQueryFile)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    int32_t live = 0;
    const int64_t marked = data.FindLocked(kMarkBase + 1, kMarkBase + INT32_MAX);
    if (ErrorPending()) {
        live = -1;
    } else if (marked >= 0) {
        live = static_cast<int32_t>(marked - kMarkBase);
    } else if (DIR* d = opendir(dbDir->path)) {
        // Sessions without a mark: a lock on the first byte of a query file.
        while (live == 0) {
            dirent* e = readdir(d);
            if (e == nullptr)
                break;
            int32_t session = 0;
            if (MadeHexFileNumber("qry", e->d_name, &session) && strcmp(e->d_name, ownQueryFile) != 0 &&
                SessionAlive(data, dbDir, session))
                live = session;
        }
        closedir(d);
    }
    gError.Clear();
    gError.SetCode(entry);
    return live;
}

std::string DVORSAConnection::SessionHolder(DVFile& data, DIRECTORY* dbDir, int32_t session)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    uint32_t uid = 0;
    std::string holder;
    char name[32];
    MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    std::unique_ptr<char[]> query(DirFilePath(dbDir, name));
    if (query != nullptr && DosLockHolderAt(query.get(), 0, &uid)) {
        // The session's program holds the first byte of its query file; without such a lock, the
        // mark is what keeps the session alive. Either names its holder where the system shows it.
        holder = AccountName(uid);
    } else if (data.LockHolder(kMarkBase + session, &uid)) {
        holder = AccountName(uid);
    }
    gError.Clear();
    gError.SetCode(entry);
    return holder;
}

std::string DVORSAConnection::HeldByLine(DVFile& data, DIRECTORY* dbDir, int32_t session)
{
    const std::string holder = session > 0 ? SessionHolder(data, dbDir, session) : std::string();
    return "Session " + std::to_string(session) + " is held by a program " +
           (holder.empty() ? std::string("whose account the system does not tell") : "of " + holder) + ".";
}

bool DVORSAConnection::SessionAlive(int32_t session)
{
    return session == markedSession_ || (base_ != nullptr && session == base_->GetSessionId()) ||
           SessionAlive(mark_, &dbDir_, session);
}

// ---------------------------------------------------------------------------------------------
// Reservations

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

// A dead program is told from a live one by its session's mark (SessionAlive), never by how long
// it has held the record: the record is taken over on the first refusal, and the program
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
    // What the take-over did: the record is as it was last committed (what that program had not
    // committed is undone); a category says how that leaves it. A save of its files that the
    // program cut short is finished, and told, by the opening of the category.
    std::string state;
    if (const auto* g = dynamic_cast<const DVDocGrpRecData*>(&r))
        state = g->IsCheckedOut() ? " (checked out by " + QuotedText(g->Owner.CStr()) + ")" : " (checked in)";
    const std::string line = "Took over " + RecordWhat(&r) + " from " +
                             (user.empty() ? std::string("a program") : "a program of " + user) +
                             " that is gone (session " + std::to_string(holder) + "): its record is back as last committed" +
                             state + ".";
    ConsolePutLineOrHold(line.c_str());
    return true;
}

std::string DVORSAConnection::LockHolder()
{
    return lockRefused_ && refusedBy_ != 0 ? SessionHolder(mark_, &dbDir_, refusedBy_) : "";
}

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
        if (r->GetObjId() != id) {
            r->SetObjId(id);
        } else if (refusedBy_ != 0 && !ErrorPending()) {
            // Why the delete is refused, for its box: the record (the category or one of its
            // documents) that a live program holds, and whose it is.
            NoteFileFault(db_.GetName(), InUseBy(RecordKind(r) + " \"" + QuotedName(RecordName(r)) + "\"",
                                                 SessionHolder(mark_, &dbDir_, refusedBy_))
                                             .c_str());
        }
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (r->GetObjType() == kObjTypeDocGrp) {
        auto* g = static_cast<DVDocGrpRecData*>(r);
        if (g->IsCheckedOutByOther()) {
            DV_FAIL(kErrIO);
            xvt_dm_post_error("%s already checked out by %s.", QuotedName(g->GrpName.CStr()).c_str(),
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
