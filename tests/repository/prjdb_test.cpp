// The project data: transactions, adding with counter ids, reservation, deleting with confirmation,
// renaming, check-out and check-in, with other users in other processes.
#include "repository/prjdb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/lockwait.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "orsa_fixture.h"
#include "support/answer_by.h"
#include "support/held_elsewhere.h"

namespace {

class PrjDataTest : public ORSAProjectTest {
protected:
    // Another program (bob's) takes the group's reservation and holds it, as one stopped in a
    // debugger would, until Release, or for holdMs milliseconds when that is given.
    void Hold(int32_t groupId, int holdMs = -1)
    {
        RefCntObj p;
        const bool held = holder_.Hold(
            [&] {
                SetUser("bob");
                p = Open();
                RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                P(p).Begin();
                return P(p).LockObj(g) == 0;
            },
            [&] { P(p).End(); }, holdMs);
        EXPECT_TRUE(held);
    }
    void Release() { holder_.Release(); }
    // How long fn takes with the program's own pauses.
    static double Seconds(const std::function<void()>& fn)
    {
        DosSetSleepPercent(100);
        const auto start = std::chrono::steady_clock::now();
        fn();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DosSetSleepPercent(1);
        return seconds;
    }

private:
    HeldElsewhere holder_;
};

std::string Name(const RefCntObj& h) { return static_cast<DVDocGrpRecData*>(h.Get())->GrpName.CStr(); }
std::string Owner(const RefCntObj& h)
{
    return h.Get() != nullptr ? static_cast<DVDocGrpRecData*>(h.Get())->Owner.CStr() : "(not read)";
}

TEST_F(PrjDataTest, AnInnerEndCommitsTheWholeSessionAndAnErrorRollsBack)
{
    TestProject& p = P();
    RefCntObj other = Open();
    RefCntObj g = p.GetObj(kSampleTop, kObjTypeDocGrp);
    ASSERT_NE(g.Get(), nullptr);

    ASSERT_EQ(p.Begin(), 0);
    EXPECT_EQ(p.GetDepth(), 1);
    static_cast<DVDocGrpRecData*>(g.Get())->GrpName = "outer";
    ASSERT_EQ(p.WriteRecord(g), 0);
    ASSERT_EQ(p.Begin(), 0);
    EXPECT_EQ(p.GetDepth(), 2);
    p.End();   // commits the outer level's write too
    EXPECT_EQ(p.GetDepth(), 1);
    EXPECT_EQ(Name(P(other).ReloadObj(kSampleTop, kObjTypeDocGrp)), "outer");

    static_cast<DVDocGrpRecData*>(g.Get())->GrpName = "lost";
    ASSERT_EQ(p.WriteRecord(g), 0);
    gError.SetCode(20004);
    p.End();   // an error pending: rolled back, reported and cleared
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(p.GetDepth(), 0);
    EXPECT_EQ(Name(p.ReloadObj(kSampleTop, kObjTypeDocGrp)), "outer");

    // With an error pending, Begin changes nothing; End at depth 0 only clears.
    gError.SetCode(20007);
    EXPECT_EQ(p.Begin(), 20007);
    EXPECT_EQ(p.GetDepth(), 0);
    p.End();
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(p.CloseDB(), 0);
    EXPECT_EQ(p.GetDepth(), 0);
}

// A write that fails at each point in turn: the record either is added with a new id, findable
// by another session, or the add fails with 20004 and ObjId 0.
TEST_F(PrjDataTest, AddObjTakesACounterIdAndFailsCleanlyAtEveryWrite)
{
    RefCntObj first = AddDoc("first", kSampleTop);
    EXPECT_EQ(first.Get()->ObjId(), 4);   // the sample used 1 to 3
    IoSeamReset();
    AddDoc("measure", kSampleTop);
    const int64_t writes = IoSeamCount(kIoWrite);
    ASSERT_GT(writes, 1);

    int added = 2;
    for (int64_t k = 1; k <= writes + 1; ++k) {
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        d->DocName = "k";
        d->GrpId = kSampleTop;
        IoSeamReset();
        IoSeamArm(kIoWrite, k, kIoFailOnce);
        int32_t code = P().AddObj(h);
        IoSeamReset();
        if (code == 0) {
            EXPECT_NE(d->GetObjId(), 0);
            ++added;
        } else {
            EXPECT_EQ(code, 20004) << k;
            EXPECT_EQ(d->GetObjId(), 0) << k;
            gError.Clear();
        }
    }
    RefCntObj other = Open();
    DVDocRecCol docs;
    ASSERT_EQ(P(other).Begin(), 0);
    EXPECT_EQ(P(other).GetDocs(docs, kSampleTop), 0);
    P(other).End();
    EXPECT_EQ(docs.Count(), added);

    // AddNewObj gives even a record with an id a new one.
    auto* g = new DVDocGrpRecData;
    RefCntObj gh(g);
    g->SetObjId(first.Get()->ObjId());
    EXPECT_EQ(P().AddNewObj(gh, NULL_WIN), 0);
    EXPECT_GT(g->GetObjId(), first.Get()->ObjId());
}

TEST_F(PrjDataTest, NewProjectsGetCounterIdsAndTheListShowsThemByName)
{
    int32_t last = kSampleEntry;
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        auto* r = new DVPrjRecData;
        RefCntObj h(r);
        r->PrjName = name;
        RefCntObj p(new TestProject(ds, h));
        EXPECT_EQ(P(p).AddPrjRec(NULL_WIN), 0);
        EXPECT_EQ(r->GetObjId(), ++last);   // in ObjId order: beta, Alpha, gamma
    }
    DVPrjRecCol list;
    ASSERT_EQ(ds->GetPrjList(list), 0);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.At(i)->PrjName.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma", kSampleProjectName}));
}

// The reservation's wait is the one wait for another program's lock: it tries until the other
// program lets go, gives up at the wait's patience with nobody to ask, and stops at once at a
// failure of the files, its error pending.
TEST_F(PrjDataTest, ReserveAskingWaitsForRefusalsOnlyAndStopsAtAFailureOfTheFiles)
{
    Hold(kSampleTop);   // another program holds the category

    TestProject& p = P();
    RefCntObj g = p.GetObj(kSampleTop, kObjTypeDocGrp);
    ASSERT_EQ(p.Begin(), 0);
    p.lockCalls = 0;
    EXPECT_FALSE(p.Reserve(g));   // refused: no, nothing pending
    EXPECT_EQ(p.lockCalls, 1);
    EXPECT_FALSE(ErrorPending());
    const LockWaitAsker asker = SetLockWaitAsker(nullptr);
    const int32_t patience = SetLockWaitPatience(20);
    EXPECT_FALSE(p.ReserveAsking(g));   // nobody to ask: given up at the patience
    EXPECT_FALSE(ErrorPending());
    EXPECT_FALSE(LockWaitCancelled());
    SetLockWaitPatience(patience);
    SetLockWaitAsker(asker);
    p.lockCalls = 0;
    p.onLock = [&](int call) {   // the other program lets go before the third try
        if (call == 3)
            Release();
    };
    EXPECT_TRUE(p.ReserveAsking(g));
    p.onLock = nullptr;
    EXPECT_EQ(p.lockCalls, 3);
    p.End();

    // A lock that fails in the files ends the wait at once, its error pending.
    ASSERT_EQ(p.Begin(), 0);
    p.lockCalls = 0;
    IoSeamArm(kIoLock, 1, kIoFailOnward);
    EXPECT_FALSE(p.ReserveAsking(g));
    IoSeamReset();
    EXPECT_EQ(p.lockCalls, 1);
    EXPECT_TRUE(ErrorPending());
    p.End();
    EXPECT_FALSE(ErrorPending());
}

TEST_F(PrjDataTest, DeleteWithConfirmAsksAndReportsAsTheUserChose)
{
    XvtScriptedResponder responder;
    xvtp_set_responder(&responder);
    RefCntObj d = AddDoc("plan", kSampleTop);
    responder.PushButton(RESP_DEFAULT);   // "Cancel"
    EXPECT_EQ(P().DeleteWithConfirm(d, 1, NULL_WIN), 20004);
    gError.Clear();
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].text, "Delete \"plan\"?          ");
    EXPECT_EQ(xvtp_questions()[0].buttons[0], "Cancel");
    EXPECT_EQ(xvtp_questions()[0].buttons[1], "Delete");
    xvtp_clear_questions();
    responder.PushButton(RESP_2);
    EXPECT_EQ(P().DeleteWithConfirm(d, 1, NULL_WIN), 0);
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_EQ(P().deleted, std::vector<int32_t>{d.Get()->ObjId()});
    // Gone: a second delete fails and says so.
    responder.PushButton(RESP_2);
    EXPECT_EQ(P().DeleteWithConfirm(d, 1, NULL_WIN), 20004);
    gError.Clear();
    xvtp_clear_questions();

    // Held by another program: the delete waits for it, as every command does, and asks, naming the
    // record and whose program holds it; Cancel says that it was not deleted.
    RefCntObj g = AddGroup("held", kSampleTop);
    Hold(g.Get()->ObjId());
    responder.PushButton(RESP_2);
    EXPECT_EQ(P().DeleteWithConfirm(g, 1, NULL_WIN), kErrStreamLockBytesWait);
    gError.Clear();
    Release();
    const std::vector<std::string> said = Questions();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[1], "Category \"held\" is in use by " + AccountName(geteuid()) + " in another program.");
    EXPECT_EQ(said[2], "The category \"held\" was not deleted: you cancelled the wait for another program.");
    xvtp_set_responder(nullptr);
}

TEST_F(PrjDataTest, RenameWritesUnderAReservationAndRefusesWhatChangedMeanwhile)
{
    XvtScriptedResponder responder;
    xvtp_set_responder(&responder);
    CountingClient client(prj);
    client.Attach();
    RefCntObj g = AddGroup("old", kSampleTop);
    const int32_t id = g.Get()->ObjId();
    RefCntObj other = Open();

    EXPECT_EQ(P().Rename(g, "new"), 0);
    EXPECT_EQ(Name(P(other).ReloadObj(id, kObjTypeDocGrp)), "new");
    EXPECT_EQ(client.trees, 1);
    EXPECT_EQ(P().Rename(g, "new"), 0);   // the same text is written again
    EXPECT_TRUE(Questions().empty());

    // Another user renamed it since this program read it.
    EXPECT_EQ(InChild([&] {
                  SetUser("bob");
                  RefCntObj p = Open();
                  return P(p).Rename(P(p).GetObj(id, kObjTypeDocGrp), "theirs");
              }),
              0);
    EXPECT_EQ(P().Rename(g, "mine"), 0);
    EXPECT_EQ(Questions(), std::vector<std::string>{"Can't rename, Try Again."});
    EXPECT_EQ(Name(P(other).ReloadObj(id, kObjTypeDocGrp)), "theirs");

    // Reserved by another session: refused at once.
    ASSERT_EQ(P(other).Begin(), 0);
    ASSERT_EQ(P(other).LockObj(P(other).GetObj(id, kObjTypeDocGrp)), 0);
    EXPECT_EQ(P().Rename(g, "mine"), 0);
    EXPECT_EQ(Questions(), std::vector<std::string>{"Reserve failed, Try Again\nCategory \"theirs\" is in use by " +
                                                    AccountName(geteuid()) + " in another program."});
    P(other).End();

    // Asked for: the prompt starts with the stored name, at most 255 characters of it.
    const std::string longName(300, 'n');
    ASSERT_EQ(P().Rename(g, longName.c_str()), 0);
    responder.PushText("short");
    EXPECT_EQ(P().Rename(g, nullptr), 0);
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].text, "New name:");
    EXPECT_EQ(xvtp_questions()[0].default_text, std::string(255, 'n'));
    EXPECT_EQ(Name(P(other).ReloadObj(id, kObjTypeDocGrp)), "short");
    xvtp_clear_questions();

    // A cached record that another session changed is re-read by RefreshCache.
    RefCntObj theirs = P(other).GetObj(id, kObjTypeDocGrp);
    ASSERT_EQ(P(other).Rename(theirs, "refreshed"), 0);
    P().RefreshCache();
    EXPECT_EQ(Name(g), "refreshed");
    client.Detach();
    xvtp_set_responder(nullptr);
}

// Two users: bob (another process) has G1 checked out; ann works here.
TEST_F(PrjDataTest, CheckOutAndCheckInBetweenTwoUsers)
{
    const int32_t g1 = AddGroup("G1", kSampleTop).Get()->ObjId();
    const int32_t g2 = AddGroup("G2", kSampleTop).Get()->ObjId();
    ASSERT_EQ(InChild([&] {
                  SetUser("bob");
                  RefCntObj p = Open();
                  return P(p).CheckOut(g1) == 0 && xvtp_questions().empty() ? 0 : 1;
              }),
              0);
    CountingClient client(prj);
    client.Attach();
    struct Step {
        bool out;
        int32_t group;
        const char* box;     // nullptr: none
        const char* owner;   // stored afterwards
    } steps[] = {
        {true, g1, "G1 already checked out by bob.", "bob"},
        {false, g1, "G1 already checked out by bob.", "bob"},
        {false, g2, "G2 is not checked out.", ""},
        {true, g2, nullptr, "ann"},
        {true, g2, "G2 already checked out by ann.", "ann"},
        {false, g2, nullptr, ""},
    };
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.out ? P().CheckOut(s.group) : P().CheckIn(s.group), 0) << n;
        std::vector<std::string> expected;
        if (s.box != nullptr)
            expected.push_back(s.box);
        EXPECT_EQ(Questions(), expected) << n;
        RefCntObj other = Open();
        EXPECT_EQ(Owner(P(other).ReloadObj(s.group, kObjTypeDocGrp)), s.owner) << n;
        EXPECT_EQ(client.trees, ++n);
    }
    client.Detach();
}

// Another program holds the category's reservation (busy with it, or stopped in a debugger): Check
// Out waits as every wait for another program does, then names the program's account in the
// question of a held category, Retry or Cancel. Cancel leaves it checked in and says that Check Out
// was not done; Retry once the other program let go checks it out.
TEST_F(PrjDataTest, CheckOutOfACategoryAnotherProgramHoldsAsksWithinTwoSeconds)
{
    const int32_t g1 = AddGroup("G1", kSampleTop).Get()->ObjId();
    const std::string asked = "Category \"G1\" is in use by " + AccountName(geteuid()) + " in another program.";
    Hold(g1);
    int32_t answer = 0;
    const double seconds = Seconds([&] { answer = P().CheckOut(g1); });   // no responder: Cancel
    gError.Clear();
    EXPECT_EQ(answer, 20004);
    EXPECT_LT(seconds, 2.0);
    ASSERT_EQ(xvtp_questions().size(), 2u);
    EXPECT_EQ(xvtp_questions()[0].buttons[0], "Retry");
    EXPECT_EQ(xvtp_questions()[0].buttons[1], "Cancel");
    EXPECT_EQ(Questions(), (std::vector<std::string>{asked, "Check Out of category \"G1\" was not done: you "
                                                            "cancelled the wait for another program."}));
    RefCntObj other = Open();
    EXPECT_EQ(Owner(P(other).ReloadObj(g1, kObjTypeDocGrp)), "");

    AnswerBy retry([&](const XvtQuestion&) {
        Release();
        return AnswerBy::Button(RESP_DEFAULT);
    });
    Hold(g1);
    xvtp_set_responder(&retry);
    EXPECT_EQ(P().CheckOut(g1), 0);
    gError.Clear();
    xvtp_set_responder(nullptr);
    EXPECT_EQ(Questions(), std::vector<std::string>{asked});
    EXPECT_EQ(Owner(P(other).ReloadObj(g1, kObjTypeDocGrp)), "ann");
}

// Another program holds the category that ann has checked out: Check In, and the save of the
// category's open store that comes first, ask as Check Out does, once; after Cancel the category
// stays ann's, the store's edits stay unsaved, and a box says that Check In was not done. Once the
// other program lets go it goes through.
TEST_F(PrjDataTest, CheckInOfACategoryAnotherProgramHoldsAsksOnce)
{
    for (const bool storeOpen : {false, true}) {
        SCOPED_TRACE(storeOpen ? "its store open" : "no store open");
        const std::string name = storeOpen ? "G2" : "G1";
        const int32_t g = AddGroup(name.c_str(), kSampleTop, "ann").Get()->ObjId();
        DVLclDBData* store = nullptr;
        if (storeOpen) {
            store = new DVLclDBData(prj, P().GetObj(g, kObjTypeDocGrp));
            P().lclDB = RefCntObj(static_cast<DVRefCntData*>(store));
            P().lclGroup = g;
            store->SetChangeCount(3);
        }
        Hold(g);
        const double seconds = Seconds([&] { P().CheckIn(g); });   // no responder: Cancel
        gError.Clear();
        Release();

        EXPECT_LT(seconds, 2.0);
        EXPECT_EQ(Questions(), (std::vector<std::string>{
                                   "Category \"" + name + "\" is in use by " + AccountName(geteuid()) +
                                       " in another program.",
                                   "Check In of category \"" + name +
                                       "\" was not done: you cancelled the wait for another program."}));
        RefCntObj other = Open();
        EXPECT_EQ(Owner(P(other).ReloadObj(g, kObjTypeDocGrp)), "ann");
        if (store != nullptr) {
            EXPECT_EQ(store->ChangeCount, 3);
            EXPECT_EQ(store->IsReadOnly(), 0);
            P().lclDB = nullptr;
        }
        EXPECT_EQ(P().CheckIn(g), 0);
        EXPECT_TRUE(Questions().empty());
        EXPECT_EQ(Owner(P(other).ReloadObj(g, kObjTypeDocGrp)), "");
    }
}

// A Check Out or Check In of a category that was deleted in another program since this one listed
// it says so in a box, and nothing else: the command gave up because the category is gone.
TEST_F(PrjDataTest, CheckOutOrCheckInOfADeletedCategorySaysItWasDeleted)
{
    for (const bool out : {true, false}) {
        SCOPED_TRACE(out ? "Check Out" : "Check In");
        RefCntObj listed = AddGroup("Gone", kSampleTop, out ? "" : "ann");   // as the manager's tree holds it
        const int32_t g = listed.Get()->ObjId();
        ASSERT_EQ(InChild([&] {
                      RefCntObj p = Open();   // ann's other program
                      return P(p).DeleteObj(g, kObjTypeDocGrp) == 0 ? 0 : 1;
                  }),
                  0);
        EXPECT_EQ(out ? P().CheckOut(g) : P().CheckIn(g), 20004);
        gError.Clear();
        EXPECT_EQ(Questions(), std::vector<std::string>{"Category \"Gone\" was deleted by another user."});
    }
}

// The group's open local DB: reverted and made writable on check-out; a check-in whose save
// fails stops with the group still checked out and writable.
TEST_F(PrjDataTest, CheckInStopsWhenTheGroupCannotBeSaved)
{
    const int32_t g = AddGroup("G", kSampleTop).Get()->ObjId();
    auto* db = new FakeLclDB;
    P().lclDB = RefCntObj(static_cast<DVRefCntData*>(db));
    P().lclGroup = g;
    db->SetReadOnly(1);

    EXPECT_EQ(P().CheckOut(g), 0);
    EXPECT_EQ(db->reverts, 1);
    EXPECT_EQ(db->IsReadOnly(), 0);

    db->saveResult = 1;
    EXPECT_EQ(P().CheckIn(g), 0);
    EXPECT_EQ(db->saves, 1);
    EXPECT_EQ(Owner(P().ReloadObj(g, kObjTypeDocGrp)), "ann");
    EXPECT_EQ(db->IsReadOnly(), 0);

    db->saveResult = 0;
    EXPECT_EQ(P().CheckIn(g), 0);
    EXPECT_EQ(Owner(P().ReloadObj(g, kObjTypeDocGrp)), "");
    EXPECT_EQ(db->IsReadOnly(), 1);
    EXPECT_EQ(db->reverts, 1);   // a check-in does not reload
    P().lclDB = nullptr;
}

}  // namespace
