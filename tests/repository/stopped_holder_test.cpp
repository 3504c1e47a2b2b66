// Another program that holds a lock of the data source, and does not let go (it is stopped in a
// debugger, or its machine is suspended): every command that needs the lock asks, within its
// patience, with Retry and Cancel, naming what it waits for and whose program holds it. Cancel
// gives the command up with the files as they were and says that it was not done, never as damage;
// Retry once the other program went on goes through, or says what the other program did.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "foundation/writers.h"
#include "repository/dbmngr.h"
#include "repository/twouser_fixture.h"
#include "support/answer_by.h"
#include "support/held_elsewhere.h"
#include "support/temp_dir.h"

namespace {

class StoppedHolderTest : public TwoUserTest {
protected:
    void SetUp() override
    {
        TwoUserTest::SetUp();
        patience_ = SetLockWaitPatience(100);
    }
    void TearDown() override
    {
        SetLockWaitPatience(patience_);
        TakeLockWaitCancel();
        TwoUserTest::TearDown();
    }

    std::string DbFile(const char* name) { return dir.File("db") + "/" + name; }
    // The bytes of every file of the data source (its database and its project directory), by
    // path.
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> files;
        for (const std::string& d : {dir.File("db"), prjDir})
            for (auto& [name, bytes] : TempDir::Files(d))
                files[d + "/" + name] = std::move(bytes);
        return files;
    }
    // Where the files now differ from before, byte for byte: "" when nowhere, else the first file
    // that differs (made, gone, or its first byte that differs). The counter file alone may
    // differ: the ids that an add took before its wait was given up stay taken, as every id handed
    // out does.
    std::string Changed(const std::map<std::string, std::string>& before)
    {
        const std::map<std::string, std::string> now = Files();
        const auto counter = [](const std::string& path) { return path.size() >= 12 && path.ends_with("/datasrc.ctr"); };
        for (const auto& [path, was] : before) {
            const auto at = now.find(path);
            if (at == now.end()) {
                if (!counter(path))
                    return path + " is gone";
                continue;
            }
            const std::string& is = at->second;
            if (is == was || counter(path))
                continue;
            size_t k = 0;
            while (k < is.size() && k < was.size() && is[k] == was[k])
                ++k;
            return path + " at byte " + std::to_string(k) + " (of " + std::to_string(was.size()) + " now " +
                   std::to_string(is.size()) + ")";
        }
        for (const auto& [path, is] : now)
            if (before.count(path) == 0)
                return path + " was made";
        return "";
    }
    std::string InUse(const std::string& what) const
    {
        return what + " is in use by " + AccountName(geteuid()) + " in another program.";
    }
    // The question of a wait: Retry and Cancel.
    static bool IsWaitQuestion(const XvtQuestion& q) { return q.buttons[0] == "Retry" && q.buttons[1] == "Cancel"; }

    // op run by user in a program of its own: stopped (SIGSTOP) at its k-th file access, its pid
    // answered while it stands there; with k 0 run whole, -1 answered and its accesses in *count.
    // A stopped program ends its op and exits once it goes on (GoesOn).
    pid_t StoppedAt(int64_t k, const char* user, const std::function<int32_t(DocProject&)>& op, int64_t* count = nullptr)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            SetUser(user);
            RefCntObj p = Open();
            gError.Clear();
            IoSeamReset();
            if (k > 0)
                IoSeamArm(kIoAny, k, kIoStopProcess);
            const int32_t answer = op(P(p));
            const int64_t accesses = IoSeamCount(kIoAny);
            IoSeamReset();
            gError.Clear();
            p = nullptr;
            const bool told = k > 0 || write(fds[1], &accesses, sizeof accesses) == sizeof accesses;
            _exit(answer == 0 && told ? 0 : 1);
        }
        close(fds[1]);
        int status = 0;
        if (k == 0) {
            int64_t accesses = 0;
            const bool read = ::read(fds[0], &accesses, sizeof accesses) == sizeof accesses;
            close(fds[0]);
            waitpid(pid, &status, 0);
            if (count != nullptr)
                *count = read && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? accesses : 0;
            return -1;
        }
        close(fds[0]);
        if (pid > 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status))
            return pid;
        return -1;
    }
    // Each access of the holder's op in turn, or of these the share that the case takes (see
    // StoppedHolderShare).
    int share = 0;
    int shares = 1;

private:
    int32_t patience_ = 0;
};

// Another program keeps a lock of the data source (it may be any program of any member: the files
// are everyone's to write). The record index's first byte: opening the data source (the start),
// opening a project, and a delete, whose commit gives the record's number back, each ask, naming
// the data source and the holder's account; Check Out and Check In of an open project need no lock
// there, and go through unasked. The index's record count: a new category asks; the data file's
// table of free blocks: a rename asks. Cancel leaves the files as they were (an open writes nothing,
// the others' changes are rolled back; the ids that an add took from the counter stay taken) and
// says what was not done, never that the data source is damaged, and offers no repair; Retry once
// the other program let go goes through.
TEST_F(StoppedHolderTest, EachCommandAsksAboutALockThatAnotherProgramKeeps)
{
    const RefCntObj h = CategoryRecord("H");
    ASSERT_EQ(P().AddNewObj(h, NULL_WIN), 0);
    const int32_t hId = AsRecord(h)->GetObjId();
    RefCntObj project;
    {
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        project = list.RefAt(0);
    }
    // The program's own ways of opening: its data-source manager, which makes the data source and
    // opens the project data as the product's application object does.
    gUserConfig.SetString("Src", "Type", "ORSA");
    app->makeDataSource = [](const char*, const char* name) -> DVDataSource* {
        return new DVORSADataSource(DVString(name));
    };
    app->openPrjData = [](DVDataSource* source, const RefCntObj& prjRecord) {
        RefCntObj data(new DocProject(static_cast<DVORSADataSource*>(source), prjRecord));
        if (!ErrorPending())
            return data;
        gError.Clear();
        return RefCntObj();
    };
    DVDBManager manager;
    manager.SelectByName("Src");
    ASSERT_NE(manager.GetCurrent(), nullptr);
    int opened = 0;
    app->openPrjData = [&, open = app->openPrjData](DVDataSource* source, const RefCntObj& prjRecord) {
        RefCntObj data = open(source, prjRecord);
        opened += data.Get() != nullptr ? 1 : 0;
        return data;
    };

    const std::string dataSource = InUse("Data source \"Src\"");
    const std::string cancelled = ": you cancelled the wait for another program.";
    struct Case {
        const char* what;
        const char* file;                  // the byte held: of the file
        int32_t at;                        // at
        std::function<bool()> op;          // true: done
        std::vector<std::string> boxes;    // after the question, when cancelled
        std::function<bool()> asBefore;    // null: every byte as before, but of the counter
        bool asks = true;
    } cases[] = {
        {"opening the data source", "datasrc.ix", 0,
         [&] {
             DVDBManager starting;
             starting.SelectByName("Src");
             if (starting.GetCurrent() == nullptr)
                 xvt_dm_post_error("%s", starting.NotSelectedText().c_str());   // as the start's project list says
             return starting.GetCurrent() != nullptr;
         },
         {"Data source not selected\nThe data source \"Src\" was not opened" + cancelled},
         nullptr},
        {"opening a project", "datasrc.ix", 0,
         [&] {
             const int before = opened;
             manager.OpenProject(DVString("Src"), project);
             return opened > before;
         },
         {"Project \"Sample Project\" was not opened" + cancelled},
         nullptr},
        {"adding a category", "datasrc.ix", 8, [&] { return P().AddNewObj(CategoryRecord("New"), NULL_WIN) == 0; },
         {"The category \"New\" was not added" + cancelled},
         nullptr},
        {"renaming a category", "datasrc.db", 0,
         [&] { return P().Rename(P().GetObj(hId, kObjTypeDocGrp), "Held") == 0; },
         {"The category \"H\" was not renamed" + cancelled},
         nullptr},
        {"deleting a category", "datasrc.ix", 0,
         [&] {
             responder.PushButton(RESP_2);   // Delete
             return P().DeleteWithConfirm(P().GetObj(hId, kObjTypeDocGrp), 1, NULL_WIN) == 0;
         },
         {"Delete \"Held\"?          ", "The category \"Held\" was not deleted" + cancelled},
         [&] {
             // Still there, and nobody's: another program reserves it.
             RefCntObj other = Open();
             RefCntObj record = P(other).ReloadObj(hId, kObjTypeDocGrp);
             gError.Clear();
             const bool free = record.Get() != nullptr && P(other).Begin() == 0 && P(other).LockObj(record) == 0;
             P(other).End();
             gError.Clear();
             return free;
         }},
        {"checking out", "datasrc.ix", 0, [&] { return P().CheckOut(groupId) == 0; }, {}, nullptr, false},
        {"checking in", "datasrc.ix", 0, [&] { return P().CheckIn(groupId) == 0; }, {}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldElsewhere held;
        const auto hold = [&] {
            return held.Hold(
                [&] {
                    auto* f = new DVFileStream;   // open until the holder ends
                    f->SetName(DbFile(c.file).c_str());
                    f->Open(kFileReadWrite);
                    f->LockBytes(c.at, 1);
                    return !ErrorPending();
                },
                [] {});
        };
        ASSERT_TRUE(hold());
        const auto before = Files();
        int questions = 0;
        AnswerBy cancel([&](const XvtQuestion& q) {
            if (!IsWaitQuestion(q))
                return responder.Answer(q);
            ++questions;
            return AnswerBy::Button(RESP_2);
        });
        xvtp_set_responder(&cancel);
        xvtp_clear_questions();
        const bool done = c.op();
        gError.Clear();
        xvtp_set_responder(&responder);
        if (!c.asks) {
            EXPECT_TRUE(done);
            EXPECT_EQ(questions, 0);
            continue;
        }
        EXPECT_FALSE(done) << "cancelled";
        EXPECT_EQ(questions, 1);
        std::vector<std::string> asked = QuestionTexts();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), dataSource), 1);
        std::vector<std::string> boxes;
        for (const std::string& q : asked)
            if (q != dataSource)
                boxes.push_back(q);
        EXPECT_EQ(boxes, c.boxes) << "the boxes after the question";
        EXPECT_FALSE(LockWaitCancelled()) << "the cancel was told";
        held.Release();
        if (c.asBefore)
            EXPECT_TRUE(c.asBefore());
        else
            EXPECT_EQ(Changed(before), "") << "Cancel writes nothing";

        // Retry once the other program let go.
        ASSERT_TRUE(hold());
        AnswerBy retry([&](const XvtQuestion& q) {
            if (!IsWaitQuestion(q))
                return responder.Answer(q);
            held.Release();
            return AnswerBy::Button(RESP_DEFAULT);
        });
        xvtp_set_responder(&retry);
        xvtp_clear_questions();
        EXPECT_TRUE(c.op()) << "Retry goes through";
        gError.Clear();
        xvtp_set_responder(&responder);
        asked = QuestionTexts();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), dataSource), 1);
    }
}

// Each sweep is shared among kShares cases, which CTest runs side by side: case s takes accesses
// s + 1, s + 1 + kShares, ..., so that together they take every access.
constexpr int kShares = 4;

class StoppedHolderShare : public StoppedHolderTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        StoppedHolderTest::SetUp();
        share = GetParam();
        shares = kShares;
    }

    struct Figures {
        int64_t points = 0;   // accesses of the holder's command
        int asked = 0;        // of those taken, where the other command asked
    };

    // holder's op stopped at each access in turn (of this case's share) while ann, in a program
    // already running, runs mine twice: the first question of the first run is cancelled, and
    // the second run's is answered Retry once the holder went on. Each question is one of
    // questions: what the holder holds there (a lock of the data source, or a category's
    // reservation), as it is. What ann's cancelled run was
    // for is said (cancelledBox, or nothing when it was the category's reservation that the holder
    // held), the files are as before it, and what stands at the end is what done(asked) accepts.
    Figures Sweep(const char* holder, const std::function<int32_t(DocProject&)>& theirs,
                  const std::function<int32_t(DocProject&)>& mine, const std::set<std::string>& questions,
                  const std::string& cancelledBox, const std::function<void(bool asked)>& done)
    {
        Keep();
        Figures f;
        StoppedAt(0, holder, theirs, &f.points);
        EXPECT_GT(f.points, 0) << "the holder's command runs whole";
        for (int64_t k = 1 + share; k <= f.points; k += shares) {
            SCOPED_TRACE(testing::Message() << "the holder stopped at access " << k);
            Restore();
            SetUser("ann");
            RefCntObj annsProject = Open();
            // G as her project manager has seen it.
            RefCntObj seen = P(annsProject).GetObj(groupId, kObjTypeDocGrp);
            const pid_t them = StoppedAt(k, holder, theirs);
            if (them <= 0) {
                ADD_FAILURE() << "the holder did not stop";
                continue;
            }
            bool wentOn = false;
            int asks = 0;
            AnswerBy cancel([&](const XvtQuestion& q) {
                if (!IsWaitQuestion(q))
                    return responder.Answer(q);
                ++asks;
                EXPECT_EQ(questions.count(q.text), 1u) << q.text;
                return AnswerBy::Button(RESP_2);
            });
            xvtp_set_responder(&cancel);
            xvtp_clear_questions();
            const auto before = Files();
            const int32_t first = mine(P(annsProject));
            gError.Clear();
            std::vector<std::string> boxes = QuestionTexts();
            const bool asked = asks > 0;
            if (asked) {
                ++f.asked;
                EXPECT_NE(first, 0) << "cancelled";
                EXPECT_EQ(asks, 1);
                boxes.erase(boxes.begin());
                EXPECT_TRUE(boxes.empty() || boxes == std::vector<std::string>{cancelledBox})
                    << (boxes.empty() ? "" : boxes[0]);
                EXPECT_FALSE(LockWaitCancelled()) << "the cancel was told";
                EXPECT_EQ(Changed(before), "") << "Cancel writes nothing";

                AnswerBy retry([&](const XvtQuestion& q) {
                    if (!IsWaitQuestion(q))
                        return responder.Answer(q);
                    EXPECT_EQ(questions.count(q.text), 1u) << q.text;
                    wentOn = GoesOn(them);
                    return AnswerBy::Button(RESP_DEFAULT);
                });
                xvtp_set_responder(&retry);
                xvtp_clear_questions();
                EXPECT_EQ(mine(P(annsProject)), 0) << "Retry goes through";
                gError.Clear();
                EXPECT_TRUE(wentOn) << "asked again while the holder stood stopped";
            }
            xvtp_set_responder(&responder);
            if (!wentOn) {
                EXPECT_TRUE(GoesOn(them)) << "the holder's command ends well once it goes on";
            }
            seen = nullptr;
            annsProject = nullptr;
            done(asked);
        }
        printf("[ stopped  ] holder stopped at %lld accesses (every %d from %d): asked at %d\n",
               static_cast<long long>(f.points), shares, share + 1, f.asked);
        return f;
    }
};

INSTANTIATE_TEST_SUITE_P(Accesses, StoppedHolderShare, ::testing::Range(0, kShares));

// bob's Check Out of G stopped (as in a debugger) at each of its file accesses in turn: ann's Check
// Out of G, in a program already running, asks whenever it needs what bob's program holds, naming
// what it is (a lock of the data source: the data source; the category's reservation: the
// category) and bob's account;
// Cancel leaves everything as before, and Retry once bob's program went on says that bob has it
// checked out. Where it does not need to wait it goes through, and bob's then finds it ann's.
TEST_P(StoppedHolderShare, ACheckOutAsksWhileAnotherCheckOutStandsStoppedAtAnyAccess)
{
    const int32_t g = groupId;
    const std::set<std::string> heldThere = {InUse("Data source \"Src\""), InUse("Category \"G\"")};
    Sweep(
        "bob", [g](DocProject& p) { return p.CheckOut(g); }, [g](DocProject& p) { return p.CheckOut(g); }, heldThere,
        "Check Out of category \"G\" was not done: you cancelled the wait for another program.", [&](bool asked) {
            const std::string owner = StoredOwner();
            if (asked) {
                EXPECT_EQ(owner, "bob") << "Retry found bob's check-out";
            } else {
                EXPECT_TRUE(owner == "ann" || owner == "bob") << owner;
            }
        });
}

// bob's Check In of category B stopped at each access in turn: ann's Check In of G waits only for
// what bob's program holds of the data source, and asks about it, naming the data source; Cancel leaves G hers, and Retry
// once bob's program went on checks it in.
TEST_P(StoppedHolderShare, ACheckInAsksWhileAnotherCheckInStandsStoppedAtAnyAccess)
{
    const RefCntObj b = CategoryRecord("B");
    ASSERT_EQ(P().AddNewObj(b, NULL_WIN), 0);
    const int32_t bId = AsRecord(b)->GetObjId();
    ASSERT_EQ(P().CheckOut(groupId), 0);
    SetUser("bob");
    ASSERT_EQ(P().CheckOut(bId), 0);
    const int32_t g = groupId;
    Sweep(
        "bob", [bId](DocProject& p) { return p.CheckIn(bId); }, [g](DocProject& p) { return p.CheckIn(g); },
        {InUse("Data source \"Src\"")}, "Check In of category \"G\" was not done: you cancelled the wait for another program.",
        [&](bool) { EXPECT_EQ(StoredOwner(), "") << "checked in at the end"; });
}

}  // namespace
