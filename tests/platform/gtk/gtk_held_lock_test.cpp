// The real program while another program holds a lock of the data source and does not let go (it is
// stopped, as in a debugger or on a suspended machine): within moments a box says what the program
// waits for and whose program holds it, with Retry and Cancel, its windows drawn meanwhile; Cancel
// says what was not done and leaves the files as they were; Retry once the other program let go
// goes through.
// - the record index's first byte held while the program starts (the box comes before any
//   window: gtk_held_lock_startup.png) and while it opens the project;
// - another member's Check Out stopped at its first write, while the user checks the category
//   out from a diagram window (gtk_held_lock_checkout.png).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "foundation/filestrm.h"
#include "foundation/writers.h"
#include "gtk_probe.h"
#include "installed_sample.h"
#include "platform/os/ioseam.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// Another program, stopped (SIGSTOP) while it holds what take took; it lets go only when it ends.
class StoppedProgram {
public:
    StoppedProgram() = default;
    StoppedProgram(const StoppedProgram&) = delete;
    StoppedProgram& operator=(const StoppedProgram&) = delete;
    ~StoppedProgram() { End(); }

    // True once the child ran take (answering 0) and stands stopped where it stopped itself, or
    // where its file accesses stopped it (the seam armed by take).
    bool Stop(const std::function<int()>& take)
    {
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int rc = take();
            if (rc == 0)
                raise(SIGSTOP);
            _exit(rc);
        }
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    // Lets it go on and waits for its end; true when it ended well.
    bool GoOn()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        const bool ended = kill(pid_, SIGCONT) == 0 && waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Ends it, however it stands.
    void End()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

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
        return holder.Stop([index] {
            auto* f = new DVFileStream;   // open, and locked, until the program ends
            f->SetName(index.c_str());
            f->Open(kFileReadWrite);
            f->LockBytes(0, 1);
            return ErrorPending() ? 1 : 0;
        });
    }
    // Waits for the question of the wait and answers how long it took from since (seconds).
    double Asked(Program& p, gint64 since)
    {
        EXPECT_TRUE(p.WaitFor("the question of the wait", Program::QuestionTakesKeys));
        return double(g_get_monotonic_time() - since) / G_USEC_PER_SEC;
    }
    bool Cancel(Program& p)
    {
        return p.QuestionKeys({"key", "Escape"}) &&
               p.WaitFor("the question to go", [](const State& q) { return q.questionText.find("in another program") == std::string::npos; });
    }

    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", db = prog + "/db/sampledb";
    const std::string who = AccountName(geteuid());
};

// The index's first byte held by a stopped program: the start asks before its first window,
// naming the data source and the holder; Cancel starts without the data source and says why,
// writing nothing. Started again, Retry once the holder ended opens it; opening the project asks
// alike, Cancel says that it was not opened, and Retry once the holder ended opens it.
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
        ASSERT_TRUE(Cancel(p));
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
    EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));   // Retry
    // The start-up's retry has the index to itself until the project list shows: held again
    // before then, the start would ask once more.
    ASSERT_TRUE(p.WaitFor("the project list once Retry went through", [](const State& q) {
        return !q.question && q.busy == 0 && q.controls.count("Open") && q.controls.at("Open").shown;
    }));
    ASSERT_TRUE(HoldTheIndex(holder));
    ASSERT_TRUE(p.ClickOpenInProjectList());
    const gint64 opening = g_get_monotonic_time();
    RecordProperty("seconds_to_the_open_box", std::to_string(Asked(p, opening)));
    EXPECT_EQ(p.s.questionText, asked);
    ASSERT_TRUE(Cancel(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_open_cancelled", 1),
              std::vector<std::string>{"Project \"Sample Project\" was not opened" + cancelled});
    EXPECT_FALSE(p.s.windows.count(Program::kManager) && p.s.windows.at(Program::kManager).shown);

    ASSERT_TRUE(p.ClickOpenInProjectList());
    Asked(p, g_get_monotonic_time());
    holder.End();
    EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));   // Retry
    ASSERT_TRUE(p.WaitFor("the project manager", [](const State& q) {
        return q.windows.count(Program::kManager) && q.windows.at(Program::kManager).shown;
    }));
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// bob's Check Out of the sample's category stops at its first write, holding what it holds then.
// The user, in a diagram window, checks the category out: within moments the box names the category
// and bob's account, the diagram still drawn behind it; Cancel says that Check Out was not done.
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
    const std::string asked = "Category \"Top Level Category\" is in use by " + who + " in another program.";
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20150));   // the diagram's Project > Check Out
    RecordProperty("seconds_to_the_box", std::to_string(Asked(p, g_get_monotonic_time())));
    EXPECT_EQ(p.s.questionText, asked);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_held_lock_checkout.png"));
    ASSERT_TRUE(Cancel(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_checkout_cancelled", 1),
              std::vector<std::string>{"Check Out of category \"Top Level Category\" was not done: you cancelled the "
                                       "wait for another program."});

    EXPECT_TRUE(bob.GoOn()) << "bob's Check Out ends well once it goes on";
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20150));
    EXPECT_EQ(Boxes(p, dir + "/gtk_held_lock_checkout_after", 1),
              std::vector<std::string>{"Top Level Category already checked out by bob."});
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
