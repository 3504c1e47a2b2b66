// The real program while another program holds a lock of the data source and does not let go (it is
// stopped, as in a debugger or on a suspended machine): within moments a box says what the program
// waits for and whose program holds it, with Retry and Cancel, its windows drawn meanwhile; Cancel
// says what was not done and leaves the files as they were; once the other program let go of a lock
// of the data source's files the box closes by itself and the command goes on as after Retry.
// - the record index's first byte held while the program starts (the box comes before any
//   window: gtk_held_lock_startup.png) and while it opens the project; after the start's Cancel,
//   Project List... opens the data source again;
// - another member's Check Out stopped at its first write, while the user checks the category
//   out from a diagram window (gtk_held_lock_checkout.png).
// In the README's team set-up, the user (anna) runs the program and other members' programs, of
// accounts of their own, are stopped holding what her commands need: each box says what is held as
// it is (the data source, or the category) — at Check Out, at opening a diagram and at the exit's
// save, where each cancelled Exit's box says why and the next Exit asks again — and names the
// account whose program holds it only where the system shows it: her own programs, to her, and
// every program to the system's administrator, never by bytes locked beside the lock. A lock whose
// taker is gone (held on by a process that shared its open files), its number given to a process
// of anna's own, names nobody. Account names are read whole (bob's entry holds a comment of 10,000
// bytes) and shown as every name is (eve's holds U+202E).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/writers.h"
#include "gtk_probe.h"
#include "held_lock.h"
#include "installed_sample.h"
#include "platform/os/ioseam.h"
#include "support/held_elsewhere.h"
#include "support/orphaned_lock.h"
#include "support/other_user.h"
#include "support/temp_dir.h"
#include "team_setup.h"

namespace {

using namespace gtkprobe;
using namespace heldlock;

class GtkHeldLock : public DrivenTest {
protected:
    void SetUp() override
    {
        DrivenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallWithSample(prog));
    }
    // A program that locks the record index's first byte and stops there.
    bool HoldTheIndex(StoppedProgram& holder)
    {
        const std::string index = db + "/datasrc.ix";
        return holder.Stop([index] { return LockBytesOf(index, 0); });
    }
    // Waits for the question of the wait and answers how long it took from since (seconds).
    double Asked(Program& p, gint64 since)
    {
        EXPECT_TRUE(p.WaitFor("the question of the wait", Program::QuestionTakesKeys));
        return double(g_get_monotonic_time() - since) / G_USEC_PER_SEC;
    }

    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", db = prog + "/db/sampledb";
    const std::string who = AccountName(geteuid());
};

// The index's first byte held by a stopped program: the start asks before its first window,
// naming the data source and the holder; Cancel starts without the data source and says why,
// writing nothing. Started again, the box closes by itself once the holder ended, and the start
// opens the data source; opening the project asks alike, Cancel says that it was not opened, and
// once the holder ended the box goes by itself and the project opens.
TEST_F(GtkHeldLock, TheStartAndTheProjectsOpeningAskAboutAStoppedHolderOfTheIndex)
{
    const std::string asked = "Data source \"Sample Projects\" is in use by " + who + " in another program.";
    const std::string cancelled = ": you cancelled the wait for another program.";
    const auto files = TempDir::Files(db);
    {
        StoppedProgram holder;
        ASSERT_TRUE(HoldTheIndex(holder));
        const gint64 start = g_get_monotonic_time();
        Program p(prog, root.Path() + "/probe");
        RecordProperty("seconds_to_the_start_box", std::to_string(Asked(p, start)));
        EXPECT_EQ(p.s.questionText, asked);
        EXPECT_TRUE(p.s.windows.count(kTask) == 0 || !p.s.windows.at(kTask).shown) << "asked before the first window";
        EXPECT_TRUE(ShotSettled(dir + "/gtk_held_lock_startup.png"));
        ASSERT_TRUE(CancelTheWait(p));
        const std::vector<std::string> boxes = Boxes(p, dir + "/gtk_held_lock_startup_cancelled", 1);
        EXPECT_EQ(boxes, std::vector<std::string>{"Data source not selected\nThe data source \"Sample Projects\" was "
                                                  "not opened" + cancelled});
        EXPECT_TRUE(p.Exit(kTask));
    }
    EXPECT_TRUE(TempDir::Files(db) == files) << "Cancel wrote nothing";

    StoppedProgram holder;
    ASSERT_TRUE(HoldTheIndex(holder));
    Program p(prog, root.Path() + "/probe2");
    Asked(p, g_get_monotonic_time());
    EXPECT_EQ(p.s.questionText, asked);
    holder.End();
    // The box closes by itself once the holder let go, and the start goes on as after Retry. It has
    // the index to itself until the project list shows: held again before then, the start would
    // ask once more.
    ASSERT_TRUE(p.WaitFor("the box gone by itself and the project list", [](const State& q) {
        return !q.question && q.busy == 0 && q.controls.count("Open") && q.controls.at("Open").shown;
    }));
    ASSERT_TRUE(HoldTheIndex(holder));
    ASSERT_TRUE(p.ClickOpenInProjectList());
    const gint64 opening = g_get_monotonic_time();
    RecordProperty("seconds_to_the_open_box", std::to_string(Asked(p, opening)));
    EXPECT_EQ(p.s.questionText, asked);
    ASSERT_TRUE(CancelTheWait(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_open_cancelled", 1),
              std::vector<std::string>{"Project \"Sample Project\" was not opened" + cancelled});
    EXPECT_FALSE(p.s.windows.count(Program::kManager) && p.s.windows.at(Program::kManager).shown);

    ASSERT_TRUE(p.ClickOpenInProjectList());
    Asked(p, g_get_monotonic_time());
    holder.End();
    ASSERT_TRUE(p.WaitFor("the box gone by itself and the project manager", [](const State& q) {
        return q.windows.count(Program::kManager) && q.windows.at(Program::kManager).shown;
    }));
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// A start whose wait was cancelled leaves no lasting state: Project List... opens the data source
// again, asking again while the other program holds on (its Cancel told as this command's own), and
// once the holder has ended it opens the data source and lists its projects, which then open.
TEST_F(GtkHeldLock, ProjectListAfterACancelledStartOpensTheDataSourceOnceTheLockIsGone)
{
    const std::string asked = "Data source \"Sample Projects\" is in use by " + who + " in another program.";
    const std::vector<std::string> notOpened{"Data source not selected\nThe data source \"Sample Projects\" was not "
                                             "opened: you cancelled the wait for another program."};
    const auto projectList = [](const State& q) { return q.controls.count("Open") && q.controls.at("Open").shown; };
    StoppedProgram holder;
    ASSERT_TRUE(HoldTheIndex(holder));
    Program p(prog, root.Path() + "/probe");
    Asked(p, g_get_monotonic_time());
    EXPECT_EQ(p.s.questionText, asked);
    ASSERT_TRUE(CancelTheWait(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_list_start", 1), notOpened);

    // Held still: Project List... asks again, and its own Cancel is told.
    ASSERT_TRUE(p.Choose(kTask, 20147, 20149));
    Asked(p, g_get_monotonic_time());
    EXPECT_EQ(p.s.questionText, asked);
    ASSERT_TRUE(CancelTheWait(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_list_cancelled", 1), notOpened);
    EXPECT_FALSE(projectList(p.s));

    holder.End();
    ASSERT_TRUE(p.Choose(kTask, 20147, 20149));
    ASSERT_TRUE(p.WaitFor("the project list, nothing asked", [&](const State& q) { return !q.question && projectList(q); }));
    ASSERT_TRUE(p.OpenProject());
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// bob's Check Out of the sample's category stops at its first write, holding what it holds then: a
// lock of the data source's files, taken for the write. The user, in a diagram window, checks the
// category out: within moments the box names the data source, as what is held, and bob's account,
// the diagram still drawn behind it; Cancel says that Check Out was not done.
// Once bob's program went on, Check Out says that bob has it.
TEST_F(GtkHeldLock, ACheckOutFromADiagramAsksAboutACheckOutStoppedAtItsFirstWrite)
{
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));

    StoppedProgram bob;
    const std::string installed = prog;
    ASSERT_TRUE(bob.Stop([installed] {
        constexpr int32_t kSampleCategoryId = 2;   // the sample's own category
        InstalledSample other(installed, "bob");
        DVPrjData* prj = other.Project();
        if (prj == nullptr)
            return 1;
        IoSeamReset();
        IoSeamArm(kIoWrite, 1, kIoStopProcess);
        _exit(prj->CheckOut(kSampleCategoryId) == 0 ? 0 : 2);
        return 0;
    }));
    const std::string asked = "Data source \"Sample Projects\" is in use by " + who + " in another program.";
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20150));   // the diagram's Project > Check Out
    RecordProperty("seconds_to_the_box", std::to_string(Asked(p, g_get_monotonic_time())));
    EXPECT_EQ(p.s.questionText, asked);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_held_lock_checkout.png"));
    ASSERT_TRUE(CancelTheWait(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_checkout_cancelled", 1),
              std::vector<std::string>{"Check Out of category \"Top Level Category\" was not done: you cancelled the "
                                       "wait for another program."});

    EXPECT_TRUE(bob.GoOn()) << "bob's Check Out ends well once it goes on";
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20150));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_checkout_after", 1),
              std::vector<std::string>{"Top Level Category already checked out by bob."});
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// The README's team set-up (TeamOfMembers), anna's program started with the sample's project open.
class GtkHeldByAMember : public TeamOfMembers {
protected:
    // A process of account uid holds, with the locks that any account that may read the data file
    // may take, the bytes beside the lock of its first byte where programs once told their account
    // (at 2^32 + the account's id), for each account of uids.
    bool LockBesideTheDataSource(HeldElsewhere& beside, uid_t uid, std::initializer_list<uint32_t> uids)
    {
        const std::string data = db + "/datasrc.db";
        return beside.Hold(
            [data, uid, uids] {
                if (setgroups(0, nullptr) != 0 || setgid(otheruser::kTeam) != 0 || setuid(uid) != 0)
                    return false;
                const int fd = open(data.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    return false;
                for (const uint32_t beside : uids) {
                    struct flock fl = {};
                    fl.l_type = F_RDLCK;
                    fl.l_whence = SEEK_SET;
                    fl.l_start = (off_t{1} << 32) + beside;
                    fl.l_len = 1;
                    if (fcntl(fd, F_OFD_SETLK, &fl) != 0)
                        return false;
                }
                return true;
            },
            [] {});
    }
    // What the question of the wait asks, once it asks; Cancel answered when cancel.
    std::string Asked(bool cancel)
    {
        Program& p = *run;
        if (!p.WaitFor("the question of the wait", Program::QuestionTakesKeys))
            return "";
        const std::string asked = p.s.questionShows;
        if (cancel) {
            EXPECT_TRUE(CancelTheWait(p));
        }
        return asked;
    }
    // The manager's Check Out, its wait's question cancelled: what it asked and the boxes after it.
    std::vector<std::string> CheckOutCancelled(const std::string& shot)
    {
        Program& p = *run;
        if (!p.Choose(Program::kManager, 20147, 20150))
            return {"Check Out not chosen"};
        if (!p.WaitFor("the question of the wait", Program::QuestionTakesKeys))
            return {};
        EXPECT_TRUE(ShotSettled(dir + "/" + shot + ".png"));
        std::vector<std::string> said{Asked(true)};
        for (const std::string& box : Boxes(p, dir + "/" + shot + "_cancelled", 1))
            said.push_back(box);
        return said;
    }

    // anna's own diagram in the category (accounts), checked out, a class (Ledger) placed and not saved.
    bool ChangeADiagram()
    {
        Program& p = *run;
        if (!p.CheckOut() || !p.NewDiagram(20304, "Accounts") || !p.OpenDocument(0, accounts))
            return false;
        DiagramWindow d(p, accounts);
        return d.Find() && d.PlaceClass(0, 200, 150, "Ledger");
    }

    // Whether a file of the data source holds text.
    bool HeldInAFile(const std::string& text) const
    {
        for (const auto& [name, bytes] : TempDir::Files(db))
            if (bytes.find(text) != std::string::npos)
                return true;
        return false;
    }

    const std::string accounts = "Top Level Category : Accounts";
    const std::string notDone = "Check Out of category \"Top Level Category\" was not done: you cancelled the wait "
                                "for another program.";
};

// bob's program stands stopped while it holds the data source (the data file's first byte), then
// while it holds the sample's category: anna's Check Out asks, naming what his program holds, as it
// is (gtk_held_member_data_source.png, gtk_held_member_category.png), and "another program", since
// the system shows her none of bob's processes; so does her opening of a diagram of that category.
// Her exit's save of the category, with bob's program holding the data source again, names the
// data source; once it let go the box closes by itself, and the exit saves and ends the run.
TEST_F(GtkHeldByAMember, EachBoxSaysWhatTheStoppedProgramOfAMemberHoldsAsItIs)
{
    Program& p = *run;
    const std::string dataSource = "Data source \"Sample Projects\" is in use by another program.";
    const std::string category = "Category \"Top Level Category\" is in use by another program.";
    {
        StoppedProgram bob;
        ASSERT_TRUE(HoldTheDataSource(bob, kBob, "bob"));
        EXPECT_EQ(CheckOutCancelled("gtk_held_member_data_source"), (std::vector<std::string>{dataSource, notDone}));
    }
    {
        StoppedProgram bob;
        ASSERT_TRUE(HoldTheCategory(bob, kBob, "bob"));
        EXPECT_EQ(CheckOutCancelled("gtk_held_member_category"), (std::vector<std::string>{category, notDone}));
        ASSERT_TRUE(p.DoubleClickDocument(0));   // The Bank
        EXPECT_EQ(Asked(true), category);
        EXPECT_EQ(Boxes(p, dir + "/gtk_held_member_opening_cancelled", 1),
                  std::vector<std::string>{"Document \"The Bank\" was not opened: you cancelled the wait for another "
                                           "program."});
        EXPECT_FALSE(p.s.windows.count(kClasses) && p.s.windows.at(kClasses).shown);
    }

    // anna's own diagram in the category, changed and not saved.
    ASSERT_TRUE(ChangeADiagram());
    ASSERT_FALSE(HeldInAFile("Ledger")) << "not saved yet";
    StoppedProgram bob;
    ASSERT_TRUE(HoldTheDataSource(bob, kBob, "bob"));
    // File, Exit: the console's text (what the run said) is saved in the program's directory, and
    // the wait's question goes by itself once bob's program let go.
    std::vector<std::string> waits;
    ASSERT_TRUE(p.Choose(accounts, 32000, 32009));
    EXPECT_TRUE(p.EndAnswering([&] {
        if (p.s.questionText.find("Save as") != std::string::npos) {
            p.PasteInto("console.txt", [](const State& q) { return q.questionField; });
        } else if (p.s.questionShows.find(" is in use by ") != std::string::npos) {
            waits.push_back(p.s.questionShows);
            EXPECT_TRUE(ShotSettled(dir + "/gtk_held_member_exit.png"));
            bob.End();   // the box closes by itself once bob's program let go
            return;
        }
        Xdo({"key", "Return"});
    }));
    EXPECT_EQ(waits, std::vector<std::string>{dataSource});
    EXPECT_TRUE(HeldInAFile("Ledger")) << "the exit saved the category once the wait went through";
}

// anna's diagram holds changes while bob's program stands stopped holding the data source, then the
// category: each File, Exit asks, naming what his program holds; its Cancel keeps the run
// with a box that says why the changes were not saved (the wait cancelled, and what was held by
// whom, as the question said it), and the next Exit waits and asks again. Once bob's program has
// ended, Exit saves the changes and ends the run.
TEST_F(GtkHeldByAMember, EachExitWhoseWaitWasCancelledSaysWhyAndTheNextAsksAgain)
{
    Program& p = *run;
    ASSERT_TRUE(ChangeADiagram());
    const std::vector<std::pair<std::string, std::string>> holds = {
        {"data_source", "Data source \"Sample Projects\" is in use by another program."},
        {"category", "Category \"Top Level Category\" is in use by another program."},
    };
    for (const auto& [held, inUse] : holds) {
        StoppedProgram bob;
        ASSERT_TRUE(held == "category" ? HoldTheCategory(bob, kBob, "bob") : HoldTheDataSource(bob, kBob, "bob"));
        for (const std::string exit : {"first", "second"}) {
            SCOPED_TRACE("bob's program holds the " + held + ", the " + exit + " Exit");
            ASSERT_TRUE(p.Choose(accounts, 32000, 32009));
            EXPECT_EQ(Asked(true), inUse);
            const std::vector<std::string> boxes = Boxes(p, dir + "/gtk_held_member_exit_" + held + "_" + exit, 1);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("Brenik did not exit, because changes could not be saved.\nCategory \"Top Level "
                                     "Category\" could not be saved: you cancelled the wait for another program. " +
                                         inUse + "\nBrenik is still running",
                                     0),
                      0u)
                << boxes[0];
            EXPECT_FALSE(p.Ended());
        }
    }
    ASSERT_FALSE(HeldInAFile("Ledger")) << "not saved while bob's program held on";
    EXPECT_TRUE(p.ExitSavingTheConsole(accounts, "console.txt"));
    EXPECT_TRUE(HeldInAFile("Ledger")) << "the exit saved the category once nobody held it";
}

// anna's box names only a program that the system shows her holding the very lock that her Check Out
// needs, the data file's first byte: one of her own, also while a process of bob's holds the bytes
// beside it where programs once told their account, for root and for user id 4242, locked before
// her program took it (gtk_held_member_own.png). Nobody else is named: not eve, whose processes the
// system does not show her (gtk_held_member_eves.png), nor bob, whose process lock's taker is gone,
// held on by a process that shared its open files, its number given since to a process of anna's
// own that holds nothing (gtk_held_member_gone_taker.png).
TEST_F(GtkHeldByAMember, OnlyAProgramThatTheSystemShowsHoldingTheLockIsNamed)
{
    Program& p = *run;
    {
        HeldElsewhere beside;
        ASSERT_TRUE(LockBesideTheDataSource(beside, kBob, {0, 4242}));
        StoppedProgram own;
        ASSERT_TRUE(HoldTheDataSource(own, team::kMember, "anna"));
        EXPECT_EQ(CheckOutCancelled("gtk_held_member_own"),
                  (std::vector<std::string>{"Data source \"Sample Projects\" is in use by anna in another program.",
                                            notDone}));
    }
    {
        StoppedProgram eve;
        ASSERT_TRUE(HoldTheDataSource(eve, kEve, "eve"));
        EXPECT_EQ(CheckOutCancelled("gtk_held_member_eves"),
                  (std::vector<std::string>{"Data source \"Sample Projects\" is in use by another program.", notDone}));
    }
    {
        OrphanedLock orphaned;
        std::string why;
        ASSERT_TRUE(orphaned.Make(db + "/datasrc.db", 0, kBob, otheruser::kTeam, team::kMember, team::kMembersGroup, why))
            << why;
        EXPECT_EQ(CheckOutCancelled("gtk_held_member_gone_taker"),
                  (std::vector<std::string>{"Data source \"Sample Projects\" is in use by another program.", notDone}));
    }
    EXPECT_TRUE(p.CheckOut()) << "Check Out goes through once nobody holds anything";
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// The same team, the program run by the system's administrator, whom the system shows every
// program: a lock of the data source's files is named by the account of the program that holds it,
// never by the bytes beside it where programs once told their account, which a process of anna's
// holds for root and for user id 4242, locked before the lock was taken. bob's name is read whole
// (his entry's comment of 10,000 bytes), and eve's is shown as every name is, its U+202E written
// as text so that it turns none of the box's words (gtk_held_admin_bob.png,
// gtk_held_admin_named_whole.png).
class GtkHeldSeenByTheAdministrator : public GtkHeldByAMember {
protected:
    void StartTheProgram() override
    {
        const std::string home = root.File("admin");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        run = std::make_unique<Program>(prog, prog + "/probe", Program::Environment{{{"HOME", home}}},
                                        team::SeeTheAccounts);
    }
};

TEST_F(GtkHeldSeenByTheAdministrator, TheHolderIsNamedAsTheSystemShowsItNeverByTheBytesBesideItsLock)
{
    HeldElsewhere beside;
    ASSERT_TRUE(LockBesideTheDataSource(beside, team::kMember, {0, 4242}));
    const std::vector<std::tuple<uid_t, const char*, std::string>> holders = {
        {kBob, "bob", "bob"},
        {kEve, "eve", "eve\\u202Eli"},
    };
    for (const auto& [uid, user, shown] : holders) {
        SCOPED_TRACE(user);
        StoppedProgram holder;
        ASSERT_TRUE(HoldTheDataSource(holder, uid, user));
        EXPECT_EQ(CheckOutCancelled(std::string("gtk_held_admin_") + (uid == kBob ? "bob" : "named_whole")),
                  (std::vector<std::string>{"Data source \"Sample Projects\" is in use by " + shown +
                                                " in another program.",
                                            notDone}));
    }
    EXPECT_TRUE(run->Exit(Program::kManager));
}

// The README's team set-up (TeamOfMembers): bob's program stands stopped while it holds what
// anna's program needs.
class GtkStoppedMember : public TeamOfMembers {
protected:
    // The command that command gives, its question of the wait answered Cancel: the boxes after
    // it, every file of the data source as before the command.
    std::vector<std::string> Cancelled(Program& p, const std::string& shot, const std::function<bool()>& command)
    {
        return CancelledBoxes(p, db, dir + "/" + shot, command);
    }
};

// bob's program stands stopped holding what the user's commands need: the sample category's record
// in the data source (a lock of the record index), or the category itself (its reservation). The
// user's Check Out from the project manager and a diagram opened from it, and (once the category is
// the user's) Check In each ask, and each Cancel says in a box what was not done, every file as it
// was. A Check Out whose Retry, once bob's program has let go of the category, finds the category's
// record held by it asks again, and its Cancel is told too.
TEST_F(GtkStoppedMember, EachCancelOfAWaitForAnotherMembersProgramSaysWhatWasNotDone)
{
    const std::string category = "category \"Top Level Category\"";
    const std::vector<std::pair<std::string, std::function<bool(StoppedProgram&)>>> holds = {
        {"record", [this](StoppedProgram& bob) { return HoldTheCategorysRecord(bob, kBob, "bob"); }},
        {"category", [this](StoppedProgram& bob) { return HoldTheCategory(bob, kBob, "bob"); }},
    };
    Program& p = *run;
    for (const auto& [held, hold] : holds) {
        SCOPED_TRACE("bob's program holds the " + held);
        StoppedProgram bob;
        ASSERT_TRUE(hold(bob));
        EXPECT_EQ(Cancelled(p, "gtk_stopped_member_checkout_" + held, [&] { return p.Choose(mgr, 20147, 20150); }),
                  std::vector<std::string>{"Check Out of " + category + " was not done" + cancelled});
        EXPECT_TRUE(p.MenuEnabled(mgr, 20150)) << "not checked out";
        EXPECT_EQ(Cancelled(p, "gtk_stopped_member_open_" + held, [&] { return p.DoubleClickDocument(0); }),
                  std::vector<std::string>{"Document \"The Bank\" was not opened" + cancelled});
        EXPECT_FALSE(p.s.windows.count(kClasses) && p.s.windows.at(kClasses).shown);
    }
    {
        // The category's box asks until the user answers (a reservation tells nobody when it comes
        // free); its Retry, once bob's program let go of the category and another of his holds its
        // record, meets the record held.
        StoppedProgram record, held;
        ASSERT_TRUE(HoldTheCategory(held, kBob, "bob"));
        const auto retried = [&] {
            return p.Choose(mgr, 20147, 20150) && p.WaitFor("the question of the wait", Program::QuestionTakesKeys) &&
                   (held.End(), HoldTheCategorysRecord(record, kBob, "bob")) &&
                   p.QuestionKeys({"key", "Return"}) &&   // Retry
                   p.WaitFor("the question to go", [](const State& q) { return !q.question; });
        };
        // bob's programs' own files changed meanwhile (the sessions that began and ended): the files
        // are compared from the Retry on.
        ASSERT_TRUE(retried());
        EXPECT_EQ(Cancelled(p, "gtk_stopped_member_retry", [] { return true; }),
                  std::vector<std::string>{"Check Out of " + category + " was not done" + cancelled});
    }
    ASSERT_TRUE(p.CheckOut());
    for (const auto& [held, hold] : holds) {
        SCOPED_TRACE("bob's program holds the " + held);
        StoppedProgram bob;
        ASSERT_TRUE(hold(bob));
        EXPECT_EQ(Cancelled(p, "gtk_stopped_member_checkin_" + held, [&] { return p.Choose(mgr, 20147, 20151); }),
                  std::vector<std::string>{"Check In of " + category + " was not done" + cancelled});
        EXPECT_TRUE(p.MenuEnabled(mgr, 20151)) << "still checked out";
    }
    EXPECT_TRUE(p.ExitSavingTheConsole(mgr, "console.txt"));   // the refusals that it said
}

}  // namespace
