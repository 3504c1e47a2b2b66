#include "foundation/lockwait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/filestrm.h"
#include "foundation/stream.h"
#include "foundation/writers.h"
#include "platform/os/dosfile.h"
#include "support/ends_within.h"
#include "support/held_elsewhere.h"
#include "support/temp_dir.h"

namespace {

// What the asker was asked, and how it answers: the test's own function, given the question's
// number (from 1).
struct Asked {
    std::vector<std::string> questions;
    std::function<bool(int)> answer;
};
Asked* gAsked = nullptr;

bool Ask(const char* what, const char* account)
{
    gAsked->questions.push_back(InUseBy(what, account));
    return gAsked->answer(static_cast<int>(gAsked->questions.size()));
}

class LockWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gError.Clear();
        path = dir.File("datasrc.ix");
        TempDir::Spit(path, "0123456789");
        patience = SetLockWaitPatience(200);
        gAsked = &asked;
        waiter.SetName(path.c_str());
        waiter.Open(kFileReadWrite);
        ASSERT_TRUE(HoldFirstByte());
    }
    // Another program holds the first byte until the test lets it go.
    bool HoldFirstByte()
    {
        return holder.Hold(
            [this] {
                auto* f = new DVFileStream;   // open until the holder ends
                f->SetName(path.c_str());
                f->Open(kFileReadWrite);
                f->LockBytes(0, 1);
                return !ErrorPending();
            },
            [] {});
    }
    void TearDown() override
    {
        holder.Release();
        waiter.Close();
        SetLockWaitAsker(nullptr);
        SetLockWaitPatience(patience);
        TakeLockWaitCancel();
        gAsked = nullptr;
        gError.Clear();
    }
    int32_t Wait()
    {
        gError.Clear();
        waiter.LockBytesWait(0, 1);
        const int32_t code = gError.GetCode();
        gError.Clear();
        if (code == 0)
            waiter.UnlockBytes(0, 1);
        return code;
    }

    TempDir dir;
    std::string path;
    int32_t patience = 0;
    Asked asked;
    HeldElsewhere holder;
    DVFileStream waiter;
    const std::string inUse = "Data source \"Team\" is in use by " + AccountName(geteuid()) + " in another program";
};

// Without anyone to ask (the lower parts' tests, the sample tool), a lock that another program
// keeps is given up once the patience is spent, not after the thousand rounds of tries. The wait's
// own pauses are all its waiting: none of its tries waits, whatever wait the tests set for a lock
// (an hour, the end of which a try that waited would not reach).
TEST_F(LockWaitTest, WithNobodyToAskTheWaitGivesUpAtItsPatience)
{
    DVLockWaitFor subject("Data source \"Team\"");
    EXPECT_EQ(Wait(), kErrStreamLockBytesWait);
    EXPECT_TRUE(subject.GaveUp()) << "what failed is no fault of the files";
    EXPECT_FALSE(LockWaitCancelled()) << "nobody cancelled it";
    EXPECT_EQ(EndsWithin(60,
                         [this] {
                             DosSetLockTimeoutOverride(3600 * 1000);
                             return Wait() == kErrStreamLockBytesWait ? 0 : 1;
                         }),
              0);
}

// Asked with what is waited for (the innermost subject, else the file) and the holder's account:
// Retry waits again and goes through once the holder lets go.
TEST_F(LockWaitTest, RetryWaitsAgainAndGoesThroughOnceTheHolderLetsGo)
{
    SetLockWaitAsker(&Ask);
    asked.answer = [this](int n) {
        if (n == 2)
            holder.Release();
        return true;
    };
    {
        // The command's own subject speaks, not those of its steps.
        DVLockWaitFor command("Data source \"Team\"");
        DVLockWaitFor step("File \"datasrc.ix\"");
        EXPECT_EQ(Wait(), 0);
        EXPECT_FALSE(command.GaveUp());
    }
    EXPECT_EQ(asked.questions, (std::vector<std::string>{inUse, inUse}));

    // No subject: the file is named.
    ASSERT_TRUE(HoldFirstByte());
    asked.questions.clear();
    asked.answer = [this](int) {
        holder.Release();
        return true;
    };
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(asked.questions,
              std::vector<std::string>{"File \"" + path + "\" is in use by " + AccountName(geteuid()) + " in another program"});
}

// Cancel gives the wait up with its code pending; the waits that follow give up at once, unasked
// (the clean-up of the cancelled command), until the cancel is taken; then they ask again.
TEST_F(LockWaitTest, CancelGivesUpThisWaitAndTheRestOfTheCommandsUnasked)
{
    SetLockWaitAsker(&Ask);
    asked.answer = [](int) { return false; };
    DVLockWaitFor subject("Data source \"Team\"");
    EXPECT_EQ(Wait(), kErrStreamLockBytesWait);
    EXPECT_EQ(asked.questions, std::vector<std::string>{inUse});
    EXPECT_TRUE(subject.GaveUp());
    EXPECT_TRUE(LockWaitCancelled());
    EXPECT_EQ(Wait(), kErrStreamLockBytesWait);
    EXPECT_EQ(asked.questions.size(), 1u) << "asked again after the Cancel";

    std::string what;
    EXPECT_TRUE(TakeLockWaitCancel(&what));
    EXPECT_EQ(what, "Data source \"Team\"");
    EXPECT_FALSE(TakeLockWaitCancel());
    EXPECT_EQ(Wait(), kErrStreamLockBytesWait);
    EXPECT_EQ(asked.questions.size(), 2u) << "the next command's wait asks";
}

}  // namespace
