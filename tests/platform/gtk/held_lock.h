// What the real program's tests of a wait for another program share: another program stopped
// (SIGSTOP) while it holds what the user's commands need, as a program in a debugger or on a
// suspended machine holds it; the README's team set-up, in which anna runs the program and the
// stopped programs are other members' (bob's, eve's), of accounts of their own; and a command whose
// wait is cancelled, with every file of the data source compared from before it.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/filestrm.h"
#include "gtk_probe.h"
#include "installed_sample.h"
#include "support/accounts.h"
#include "support/other_user.h"
#include "support/temp_dir.h"
#include "team_setup.h"

namespace heldlock {

using namespace gtkprobe;

constexpr int32_t kSampleCategory = 2;   // the sample's own category, "Top Level Category"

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

// What a member's stopped program holds, taken in its own opening of the sample's project: 0 once
// it holds it.
using Take = std::function<int(DVPrjData&)>;

// A program of account uid (a member of the team, anna's with her groups), that opens the sample
// installed at prog as user and runs take there; it stops once take answered 0, its session alive
// until it ends. As a program that its account started, it may be looked into by its account.
inline bool StopAMember(StoppedProgram& holder, const std::string& prog, uid_t uid, const char* user, const Take& take)
{
    return holder.Stop([prog, uid, user, take] {
        if (uid == team::kMember)
            team::BecomeTheMember(nullptr);
        else if (setgroups(0, nullptr) != 0 || setgid(otheruser::kTeam) != 0 || setuid(uid) != 0)
            return 254;
        if (prctl(PR_SET_DUMPABLE, 1) != 0)
            return 254;
        auto* other = new InstalledSample(prog, user);   // its session lives until the program ends
        return other->Project() != nullptr ? take(*other->Project()) : 1;
    });
}

// Locks length bytes of the file at path from at, as a program in the middle of a change holds
// them, until the program ends: 0 once it holds them.
inline int LockBytesOf(const std::string& path, int32_t at, int32_t length = 1)
{
    auto* f = new DVFileStream;   // open, and locked, until the program ends
    f->SetName(path.c_str());
    f->Open(kFileReadWrite);
    f->LockBytes(at, length);
    return ErrorPending() ? 2 : 0;
}
inline Take HoldingBytes(const std::string& path, int32_t at, int32_t length = 1)
{
    return [path, at, length](DVPrjData&) { return LockBytesOf(path, at, length); };
}

// Takes the sample's category, as a program working on it does (its reservation).
inline int HoldingTheCategory(DVPrjData& prj)
{
    RefCntObj group = prj.GetObj(kSampleCategory, kObjTypeDocGrp);
    return group.Get() != nullptr && prj.Begin() == 0 && prj.LockObj(group) == 0 ? 0 : 3;
}

// Takes the sample category's entry in the record index (the data source's record of it at index),
// as a program reading or writing the record holds it.
inline Take HoldingTheCategorysEntry(const std::string& index)
{
    return [index](DVPrjData& prj) {
        RefCntObj category = prj.GetObj(kSampleCategory, kObjTypeDocGrp);
        auto* record = dynamic_cast<DVObjRecData*>(category.Get());
        if (record == nullptr)
            return 3;
        constexpr int32_t kHeader = 12, kEntry = 25;   // the sample's binary record index
        return HoldingBytes(index, kHeader + (record->GetRecNum() - 1) * kEntry)(prj);
    };
}

// The open question of a wait answered Cancel; true once it has gone: another box or none stands
// (a box that follows may quote the question's words).
inline bool CancelTheWait(Program& p)
{
    const std::string asked = p.s.questionText;
    return p.QuestionKeys({"key", "Escape"}) &&
           p.WaitFor("the question to go", [&asked](const State& q) { return !q.question || q.questionText != asked; });
}

// The command that command gives in p (false: it could not be given), the question of its wait
// answered Cancel: the boxes after it, the first screenshot to <shot>-1.png; every file of the
// data source at db is as before the command (a failure where one is not).
inline std::vector<std::string> CancelledBoxes(Program& p, const std::string& db, const std::string& shot,
                                               const std::function<bool()>& command)
{
    const auto files = TempDir::Files(db);
    std::vector<std::string> boxes;
    if (!command())
        ADD_FAILURE() << shot << ": the command was not given";
    else if (p.WaitFor("the question of the wait", Program::QuestionTakesKeys)) {
        EXPECT_NE(p.s.questionText.find(" is in use by "), std::string::npos) << p.s.questionText;
        EXPECT_TRUE(CancelTheWait(p));
        boxes = Boxes(p, shot, 1);
    }
    EXPECT_EQ(TempDir::Changed(files, TempDir::Files(db)), "") << shot << ": files of the data source changed";
    return boxes;
}

// The README's team set-up: anna runs the program; bob and eve, of accounts of their own, run
// programs of their own on the same data source, and so may anna. bob's entry in the account
// database holds a comment of 10,000 bytes, and eve's name holds U+202E (a right-to-left override).
// anna's program is started, with the sample's project open.
class TeamOfMembers : public DrivenTest {
protected:
    static constexpr uid_t kBob = team::kColleague, kEve = 4245;

    void SetUp() override
    {
        DrivenTest::SetUp();
        if (IsSkipped())
            return;
        std::string why;
        if (!accounts::Available(why))
            GTEST_SKIP() << why;
        const std::string eve = "eve\xE2\x80\xAEli";
        ASSERT_NO_FATAL_FAILURE(team::Install(
            root, prog,
            "root:x:0:0::/root:/bin/sh\nanna:x:4243:4243::/:/bin/sh\nbob:x:4244:4242:" + std::string(10000, 'c') +
                ":/:/bin/sh\n" + eve + ":x:4245:4242::/:/bin/sh\n",
            "root:x:0:\nteam:x:4242:anna,bob," + eve + "\nanna:x:4243:\n"));
        // anna's home, where GTK keeps what it keeps for her.
        const std::string home = root.File("anna");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(chown(home.c_str(), team::kMember, team::kMembersGroup), 0);
        ASSERT_NO_FATAL_FAILURE(StartWithTheProject());
    }
    // The program (anna's) started as run.
    virtual void StartTheProgram()
    {
        run = std::make_unique<Program>(prog, prog + "/probe", Program::Environment{{{"HOME", root.File("anna")}}},
                                        team::BecomeTheMember);
    }
    // The program started again, once the one before has ended, with the sample's project open.
    void StartWithTheProject()
    {
        run.reset();
        ASSERT_NO_FATAL_FAILURE(StartTheProgram());
        ASSERT_TRUE(run->started);
        ASSERT_TRUE(run->OpenProject());
    }

    // A program of account uid (a member of the team), its user user, stopped once it took what
    // take takes.
    bool Stop(StoppedProgram& holder, uid_t uid, const char* user, const Take& take)
    {
        return StopAMember(holder, prog, uid, user, take);
    }
    // Holds the data file's first byte (where the data source's free blocks begin, which every
    // write of a record reads and changes), as a program in the middle of a save does.
    bool HoldTheDataSource(StoppedProgram& holder, uid_t uid, const char* user)
    {
        return Stop(holder, uid, user, HoldingBytes(db + "/datasrc.db", 0));
    }
    // Holds the sample's category, as a program working on it does (its reservation).
    bool HoldTheCategory(StoppedProgram& holder, uid_t uid, const char* user)
    {
        return Stop(holder, uid, user, HoldingTheCategory);
    }
    // Holds the data source's record of the sample's category: the lock of its entry in the record
    // index, as a program reading or writing the record holds it.
    bool HoldTheCategorysRecord(StoppedProgram& holder, uid_t uid, const char* user)
    {
        return Stop(holder, uid, user, HoldingTheCategorysEntry(db + "/datasrc.ix"));
    }

    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.File("prog"), db = prog + "/db/sampledb";
    std::unique_ptr<Program> run;
    const std::string mgr = Program::kManager;
    const std::string cancelled = ": you cancelled the wait for another program.";
};

}  // namespace heldlock
