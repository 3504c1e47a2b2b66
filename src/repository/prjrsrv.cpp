// The reservations of a project's records and their waits for another program (Reserve,
// ReserveAsking, ReserveCategory and what a refused one tells), and Check Out and Check In, which
// change a category's Owner under its reservation: where such a command waits, is given up at a
// Cancel and says so.
#include "repository/prjdb.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "repository/dbmngr.h"
#include "repository/grpvisit.h"
#include "repository/lcldb.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 27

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

bool DVPrjData::Reserve(const RefCntObj& record)
{
    if (ErrorPending())
        return false;
    if (LockObj(record) == 0)
        return true;
    if (LockRefused())
        gError.Clear();   // another session holds it: no failure of the files
    return false;
}

std::string DVPrjData::HeldRecord(const RefCntObj& record)
{
    DVObjRecData* r = AsRecord(record);
    std::string what = "Document";
    DVString name;
    if (r != nullptr && r->GetObjType() == kObjTypeDocGrp) {
        what = "Category";
        name = GroupName(r->GetObjId(), record);
    } else if (auto* d = dynamic_cast<DVDocRecData*>(r)) {
        name = d->DocName;
    }
    return what + " \"" + QuotedName(name.CStr()) + "\"";
}

// Only a reservation that another session holds is waited for: a failure of the files ends the
// wait at once with its code pending, and a record that is gone is held by nobody.
bool DVPrjData::ReserveAsking(const RefCntObj& record)
{
    // Nothing that the question's box stands over is freed while it runs.
    RefCntObj self(this);
    RefCntObj held(record);
    std::optional<DVLockWait> wait;
    for (;;) {
        if (Reserve(held))
            return true;
        if (ErrorPending() || !LockRefused())
            return false;
        if (!wait)
            wait.emplace(HeldRecord(held), [this] { return LockHolder(); });
        if (!wait->GoOn())
            return false;
    }
}

int DVPrjData::ReserveCategory(const RefCntObj& group)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    if (g == nullptr || !ReserveAsking(group))
        return 0;
    if (DVLclDBData::FinishSavedSet(*this, g->GetObjId()))
        return 1;
    DV_FAIL(kErrIO);   // FinishSavedSet said whose save it is and why it cannot be finished
    return -1;
}

bool DVPrjData::SaveWaits(int32_t groupId) { return DVLclDBData::SavedSetWaits(*this, groupId); }

void DVPrjData::TellNotReserved(const RefCntObj& record)
{
    // The user chose to let the record be, or gave up the wait for another program's lock, which
    // the command's own box tells.
    if (LockWaitCancelled())
        return;
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr || !RecordGone()) {
        xvt_dm_post_error("Cannot reserve document%s", FileFaultLine().c_str());   // why, where it was noted
        return;
    }
    // A record that no longer exists is held by nobody: the failure is the deletion, told as such
    // and not as a failure of the files.
    gError.Clear();
    if (r->GetObjType() == kObjTypeDocGrp) {
        xvt_dm_post_error("Category \"%s\" was deleted by another user.",
                          QuotedName(GroupName(r->GetObjId(), record).CStr()).c_str());
    } else if (auto* d = dynamic_cast<DVDocRecData*>(r)) {
        xvt_dm_post_error("Document \"%s\" was deleted by another user.", QuotedName(d->DocName.CStr()).c_str());
    } else {
        xvt_dm_post_error("Cannot reserve document");
        return;
    }
    // The lists that showed the record follow what the box said.
    if (client_ != nullptr)
        client_->RecordDeleted(r->GetObjId(), r->GetObjType());
}

// ---------------------------------------------------------------------------------------------
// Check-out and check-in

void DVPrjData::SetGroupAccess(const RefCntObj& group, bool revert)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    if (g == nullptr)
        return;
    const int readOnly = g->IsCheckedOutByMe() ? 0 : 1;
    RefCntObj lcl;
    FindLclDB(lcl, group);
    auto* db = dynamic_cast<DVLclDBData*>(lcl.Get());
    if (db == nullptr)
        return;
    if (revert)
        db->RevertGroup();
    db->SetReadOnly(readOnly);
    DVSetReadOnlyVisitor visitor(dataSourceName_, project_, g->GetObjId(), readOnly);
    if (DVApp* app = GetDVApp())
        app->ForEachDocument(visitor);
}

// The group's name for a message: the record as this program last saw it.
DVString DVPrjData::GroupName(int32_t groupId, const RefCntObj& group)
{
    RefCntObj r = group.Get() != nullptr ? group : cache_->Find(groupId);
    auto* g = dynamic_cast<DVDocGrpRecData*>(r.Get());
    return g != nullptr ? DVString(g->GrpName.CStr()) : DVString("");
}

// Check Out and Check In change the category's Owner under its reservation; a program that holds
// the category (busy with it, or stopped in a debugger at any point of its own work) is waited for
// as every lock of another program is, and then named in the wait's question, Retry or Cancel
// (ReserveAsking), so that nobody waits on it unasked and a Retry once it has let go goes through;
// a Cancel says that the command was not done. A category that another user deleted meanwhile is
// said so. change decides under the reservation, from the record
// as stored, and answers false when its write failed; it forgets the group (null) when its access
// must stay as it is. Every failure is shown and answers 20004; the group's access follows what
// is stored (revert: its open store read again from its file first).
int32_t DVPrjData::ChangeOwner(int32_t groupId, bool revert, const char* doing,
                               const std::function<bool(DVDocGrpRecData&, RefCntObj&)>& change)
{
    RefCntObj group;
    bool failed = true;
    bool told = false;
    if (Begin() == 0) {
        FindObj(group, groupId, kObjTypeDocGrp);
        const int reserved = group.Get() != nullptr ? ReserveCategory(group) : 0;
        if (group.Get() != nullptr && reserved == 0) {
            if (RecordGone()) {
                TellNotReserved(group);
                told = true;
            }
        } else if (reserved < 0) {
            told = true;   // whose save could not be completed, and why
        } else if (group.Get() != nullptr && !LockWaitCancelled()) {
            // (A wait that the user cancelled on the way, in a step that goes on without what it
            // waited for, stops the command all the same.)
            failed = !change(*static_cast<DVDocGrpRecData*>(group.Get()), group);
        }
    }
    const DVString name = GroupName(groupId, group);
    if (End() != 0)
        failed = true;
    if (failed && group.Get() != nullptr)
        group = ReloadObj(groupId, kObjTypeDocGrp);   // access follows what is stored
    {
        // The owner written stands: its store read again and the tree shown again do not ask.
        std::optional<DVChangeStands> showing;
        if (!failed)
            showing.emplace(DataSourceWaitedFor(dataSourceName_));
        if (group.Get() != nullptr)
            SetGroupAccess(group, revert);
        RefreshClientTree();
    }
    if (failed) {
        const std::string notDone = std::string(revert ? "Check Out" : "Check In") + " of category \"" +
                                    QuotedName(name.CStr()) + "\" was not done";
        if (!told && !TellIfLockWaitCancelled(notDone))
            xvt_dm_post_error("Error %s \"%s\"%s", doing, QuotedName(name.CStr()).c_str(), FileFaultLine().c_str());
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

int32_t DVPrjData::CheckOut(int32_t groupId)
{
    ClearFileFault();
    return ChangeOwner(groupId, /*revert=*/true, "checking out", [this](DVDocGrpRecData& g, RefCntObj& group) {
        if (!g.IsCheckedOut()) {
            g.Owner = DVString(UserName());
            return WriteRecord(group) == 0;
        }
        xvt_dm_post_error("%s already checked out by %s.", QuotedName(g.GrpName.CStr()).c_str(),
                          QuotedText(g.Owner.CStr()).c_str());
        if (strcmp(g.Owner.CStr(), UserName()) == 0)
            group = nullptr;
        return true;
    });
}

// A group whose record cannot be read (a data source this user may no longer open for writing)
// still has its open store found, by its file: the store tries to save and says that it could
// not, rather than the edits being passed over as if there were nothing to save.
int DVPrjData::SaveGroup(int32_t groupId, bool forCheckIn)
{
    int result = 0;
    RefCntObj lcl;
    RefCntObj group = GetObj(groupId, kObjTypeDocGrp);
    if (group.Get() != nullptr)
        FindLclDB(lcl, group);
    else if (auto* open = dynamic_cast<DVLclDBData*>(FindOpenDoc(groupId)))
        lcl = RefCntObj(static_cast<DVRefCntData*>(open));
    if (auto* db = dynamic_cast<DVLclDBData*>(lcl.Get()))
        result = db->SaveGroup(forCheckIn);
    End();
    return result;
}

// A check-in stops, with Owner unchanged, when the group's open documents could not be saved:
// making them read-only then would lose the edits. A check-in that fails later keeps Owner
// as well. Its save asks about a program that holds the category as the check-in itself does: a
// Cancel leaves the edits unsaved and kept and the category checked out.
int32_t DVPrjData::CheckIn(int32_t groupId)
{
    ClearFileFault();
    // Noted until the Check In has ended, told at this user's next start should the program end
    // first (TellCutCheckIn).
    struct Noted {
        DVPrjData& prj;
        ~Noted() { prj.DropCheckInNote(); }
    } noted{*this};
    NoteCheckIn(groupId, GroupName(groupId, RefCntObj()).CStr());
    if (!ErrorPending() && SaveGroup(groupId, /*forCheckIn=*/true) != 0) {
        gError.Clear();
        return gError.GetCode();
    }
    return ChangeOwner(groupId, /*revert=*/false, "checking in", [this](DVDocGrpRecData& g, RefCntObj& group) {
        if (!g.IsCheckedOut()) {
            xvt_dm_post_error("%s is not checked out.", QuotedName(g.GrpName.CStr()).c_str());
        } else if (strcmp(g.Owner.CStr(), UserName()) != 0) {
            xvt_dm_post_error("%s already checked out by %s.", QuotedName(g.GrpName.CStr()).c_str(),
                              QuotedText(g.Owner.CStr()).c_str());
        } else {
            g.Owner = DVString("");
            return WriteRecord(group) == 0;
        }
        return true;
    });
}

// A Check In cut short ends whole either way: its record's commit, the last of its steps, checks
// the category in with every file saved, and without it the category stays checked out by this
// user, its files as the last save that stands wrote them (one that the program cut short among
// its renames is finished by the next program to open the category).
void DVPrjData::TellCutCheckIn(int32_t groupId, const std::string& name)
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    RefCntObj group = ReloadObj(groupId, kObjTypeDocGrp);
    gError.Clear();
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    const std::string shown = QuotedName(g != nullptr ? g->GrpName.CStr() : name.c_str());
    std::string line;
    if (g == nullptr)
        line = "Your Check In of category \"" + shown + "\" did not finish before your program ended, and the "
               "category is no longer there.";
    else if (!g->IsCheckedOut())
        line = "Your Check In of category \"" + shown + "\" was done before your program ended: the category is "
               "checked in.";
    else if (g->IsCheckedOutByMe())
        line = "Your Check In of category \"" + shown + "\" did not finish: your program ended first. The "
               "category is still checked out by you, its diagrams as they were last saved: check it in again.";
    else
        line = "Your Check In of category \"" + shown + "\" was done before your program ended; the category "
               "has since been checked out by " + QuotedText(g->Owner.CStr()) + ".";
    ConsolePutLineOrHold(line.c_str());
    xvt_dm_post_note("%s", line.c_str());
    gError.SetCode(entry);
}
