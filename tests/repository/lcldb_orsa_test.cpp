// A group's local DB and documents between two users in two processes, on a real ORSA data source.
#include "repository/twouser_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "foundation/lockwait.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "framework/dvdir.h"
#include "support/answer_by.h"
#include "support/capture_console.h"
#include "support/held_elsewhere.h"
#include "support/other_user.h"

namespace {

// bob checks the category out and saves an object into its store; ann's check-out shows bob's
// box and reloads ann's open store and document, read-only.
TEST_F(TwoUserTest, CheckingOutACategoryTheOtherUserHoldsReloadsThisUsersStoreReadOnly)
{
    auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    ASSERT_NE(d, nullptr);
    DVLclDBData* store = d->Store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetMngr()->Count(), 0);
    const int reads = d->reads;

    ASSERT_EQ(InChild([&] {
                  SetUser("bob");
                  RefCntObj p = Open();
                  if (P(p).CheckOut(groupId) != 0)
                      return 1;
                  // bob's own store of the group, read from its file
                  RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                  auto* db = new DVLclDBData(p, g);
                  RefCntObj hold(static_cast<DVRefCntData*>(db));
                  FILE_SPEC spec;
                  P(p).RecordFileSpec(groupId, &spec);
                  db->SetFileSpec(&spec);
                  db->SetHasFileName(1);
                  if (db->ReadData() != 0)
                      return 2;
                  auto* o = new DVLclObj;
                  db->GetMngr()->Add(o);
                  o->SetNameString("bob's", '\n');
                  return db->DoSave() == 0 ? 0 : 3;
              }),
              0);

    xvtp_clear_questions();
    EXPECT_EQ(P().CheckOut(groupId), 0);
    EXPECT_TRUE(Asked("G already checked out by bob."));
    ASSERT_NE(store->GetMngr(), nullptr);
    EXPECT_EQ(store->GetMngr()->Count(), 1);   // bob's object, read again
    EXPECT_GT(d->reads, reads);
    EXPECT_EQ(store->ReadOnly, 1);
    EXPECT_EQ(d->ReadOnly, 1);
    EXPECT_EQ(StoredOwner(), "bob");
}

// A store saved on its own, outside its group's save (closed with the project, turned read-only,
// a drawing of it deleted), names its session in its group's stored record before its file is
// written, as the group's save does, so that a counter made again from the ids in use stays above
// the sessions its objects carry.
TEST_F(TwoUserTest, AStoreSavedOnItsOwnNamesItsSessionInItsGroupsRecord)
{
    ASSERT_EQ(P().CheckOut(groupId), 0);
    auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    ASSERT_NE(d, nullptr);
    DVLclDBData* store = d->Store();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->ReadOnly, 0);
    store->GetMngr()->Add(new DVLclObj);
    ASSERT_EQ(store->DoSave(), 0);
    RefCntObj other = Open();
    RefCntObj g = P(other).ReloadObj(groupId, kObjTypeDocGrp);
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_EQ(static_cast<DVDocGrpRecData*>(g.Get())->StoreSessionId, store->GetSessionId());
    EXPECT_GT(store->GetSessionId(), 0);
}

// ann has the category and unsaved edits; while bob holds the group's record, and while saving
// fails, the check-in stops with the Owner and the edits as they were.
TEST_F(TwoUserTest, ACheckInThatCannotSaveStopsWithTheEditsWritable)
{
    ASSERT_EQ(P().CheckOut(groupId), 0);
    auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    ASSERT_NE(d, nullptr);
    DVLclDBData* store = d->Store();
    ASSERT_EQ(d->ReadOnly, 0);
    d->Edit("ann's edit");
    auto* o = new DVLclObj;
    store->GetMngr()->Add(o);

    HeldElsewhere bob;   // bob reserves the group's record for longer than ann waits
    RefCntObj p;
    ASSERT_TRUE(bob.Hold(
        [&] {
            SetUser("bob");
            p = Open();
            RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
            P(p).Begin();
            return P(p).LockObj(g) == 0;
        },
        [&] { P(p).End(); }));
    xvtp_clear_questions();
    EXPECT_EQ(P().CheckIn(groupId), 0);   // no responder: Cancel
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{
                                   "Category \"G\" is in use by " + AccountName(geteuid()) + " in another program.",
                                   "Check In of category \"G\" was not done: you cancelled the wait for another "
                                   "program."}));
    bob.Release();
    EXPECT_EQ(StoredOwner(), "ann");
    EXPECT_EQ(d->ChangeCount, 1);
    EXPECT_EQ(d->ReadOnly, 0);
    EXPECT_GT(store->ChangeCount, 0);
    EXPECT_EQ(store->ReadOnly, 0);

    // A save that fails at its first write stops it the same way.
    xvtp_clear_questions();
    IoSeamArm(kIoWrite, 1, kIoFailOnward);
    EXPECT_EQ(P().CheckIn(groupId), 0);
    IoSeamReset();
    EXPECT_TRUE(Asked("Error saving document group.\nCategory \"G\" could not be saved."));
    EXPECT_EQ(StoredOwner(), "ann");
    EXPECT_EQ(d->ReadOnly, 0);
    EXPECT_GT(store->ChangeCount, 0);

    EXPECT_EQ(P().CheckIn(groupId), 0);
    EXPECT_EQ(StoredOwner(), "");
    EXPECT_EQ(d->ReadOnly, 1);
    EXPECT_EQ(d->ChangeCount, 0);
    EXPECT_EQ(store->ChangeCount, 0);
}

// dora (another account) checks the category out, with its drawing open and edited or with
// nothing open; then her write access to the data source is taken away (its directories and
// files, as `chmod -R a-w` leaves them). Check In cannot save, or cannot reach the category's
// record: one box says so with the reason, and the category stays checked out with the edits kept
// and writable. The edited drawing, asked at exit whether it may close, still holds its edits and
// stays open after the same box.
TEST_F(TwoUserTest, ACheckInOnADataSourceNoLongerWritableSaysWhyAndKeepsTheEdits)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string top = dir.Path();
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    const std::string why = "the data source could not be opened for reading and writing. This account may no "
                            "longer be allowed to write to it";
    struct Case {
        bool edited;
        std::string box;
    } cases[] = {
        {true, "Error saving document group.\nCategory \"G\" could not be saved: " + why + "."},
        {false, "Error checking in \"G\"\nT" + why.substr(1) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const std::string open = "chown -R " + std::to_string(otheruser::kUid) + " '" + top + "/db' '" + prjDir +
                                 "' && chmod -R u+w '" + top + "/db' '" + prjDir + "'";
        ASSERT_EQ(system(open.c_str()), 0);
        const int rc = otheruser::Run([&] {
            SetUser("dora");
            DVORSADataSource mine{DVString("Src")};
            if (mine.Open() != 1)
                return 10;
            DVPrjRecCol list;
            if (mine.GetPrjList(list) != 0 || list.Count() == 0)
                return 11;
            RefCntObj p(new DocProject(&mine, list.RefAt(0)));
            if (P(p).CheckOut(groupId) != 0)
                return 12;
            RefCntObj shown = P(p).GetObj(groupId, kObjTypeDocGrp);   // as the manager's tree holds it
            GroupDoc* d = nullptr;
            if (c.edited) {
                d = dynamic_cast<GroupDoc*>(P(p).OpenDoc(docId));
                if (d == nullptr || d->ReadOnly != 0)
                    return 13;
                d->Edit("dora's edit");
            }
            // The data source turns read-only for her: its directories and files.
            const std::string lock = "chmod -R a-w '" + top + "/db' '" + prjDir + "'";
            if (system(lock.c_str()) != 0)
                return 14;
            xvtp_clear_questions();
            P(p).CheckIn(groupId);
            gError.Clear();
            int result = 0;
            if (QuestionTexts() != std::vector<std::string>{c.box})
                result = 20;
            else if (d != nullptr && (d->ReadOnly != 0 || d->ChangeCount == 0))
                result = 21;
            // Exit then asks the drawing whether it may close: its edits are found although the
            // category's record cannot be read, their save fails in the same box, and it stays.
            if (result == 0 && d != nullptr) {
                xvtp_clear_questions();
                if (d->CanClose() != 0)
                    result = 22;
                else if (QuestionTexts() != std::vector<std::string>{c.box})
                    result = 23;
                gError.Clear();
            }
            for (const std::string& q : QuestionTexts())
                if (result != 0)
                    fprintf(stderr, "dora was told: %s\n", q.c_str());
            return result;
        });
        EXPECT_EQ(rc, 0) << "10-14: set-up; 20: not told so, with the reason, in one box; 21: edits not kept; "
                              "22: the edited drawing would close unsaved; 23: its close not told so in one box";
        EXPECT_EQ(StoredOwner(), "dora");
        ASSERT_EQ(system(("chmod -R u+w '" + top + "/db' '" + prjDir + "'").c_str()), 0);
        RefCntObj other = Open();
        RefCntObj g = P(other).GetObj(groupId, kObjTypeDocGrp);
        ASSERT_NE(g.Get(), nullptr);
        static_cast<DVDocGrpRecData*>(g.Get())->Owner = DVString("");
        ASSERT_EQ(P(other).WriteObj(g), 0);
    }
}

// While bob holds both drawings' records, ann's open drawing is only raised; the other one is
// refused after every try.
TEST_F(TwoUserTest, AnOpenDrawingIsRaisedWhileAnotherProgramReservesIt)
{
    auto* second = new DVDocRecData;
    RefCntObj secondHandle(second);
    second->DocName = DVString("second");
    second->GrpId = groupId;
    second->DocType = kTestDiagType;
    ASSERT_EQ(P().AddNewDoc(secondHandle, NULL_WIN), 0);
    DVDocument* open = P().OpenDoc(docId);
    ASSERT_NE(open, nullptr);

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
        SetUser("bob");
        RefCntObj p = Open();
        RefCntObj a = P(p).GetObj(docId, kObjTypeDoc);
        RefCntObj b = P(p).GetObj(second->GetObjId(), kObjTypeDoc);
        P(p).Begin();
        int ok = P(p).LockObj(a) == 0 && P(p).LockObj(b) == 0;
        char c;
        if (write(ready[1], &ok, sizeof ok) != sizeof ok || read(done[0], &c, 1) != 1)
            _exit(2);
        P(p).End();
        _exit(0);
    }
    int ok = 0;
    ASSERT_EQ(read(ready[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
    ASSERT_EQ(ok, 1);
    xvtp_clear_questions();
    EXPECT_EQ(P().OpenDoc(docId), open);
    EXPECT_TRUE(xvtp_questions().empty());
    EXPECT_EQ(P().OpenDoc(second->GetObjId()), nullptr);   // the user cancels
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"Document \"second\" is in use by " + AccountName(geteuid()) +
                                                             " in another program.",
                                                         "Document \"second\" was not opened: you cancelled the wait for "
                                                         "another program."}));
    EXPECT_EQ(gError.GetCode(), 0);
    EXPECT_FALSE(TakeLockWaitCancel()) << "the Cancel is told by the opening's box";
    // Retry once bob has let go: opened.
    AnswerBy user([&](const XvtQuestion&) {
        char c = 'x';
        EXPECT_EQ(write(done[1], &c, 1), 1);
        int status = 0;
        waitpid(pid, &status, 0);
        return AnswerBy::Button(RESP_DEFAULT);
    });
    xvtp_set_responder(&user);
    EXPECT_NE(P().OpenDoc(second->GetObjId()), nullptr);
    xvtp_set_responder(nullptr);
}

// While bob's program holds category G, ann opens its drawing and saves it: each time she is told
// at once who holds the category (the account of bob's program: a colleague's, on a data source
// shared with the team, where the test may act as one) and asked to Retry or Cancel. Cancel leaves
// everything as it was: no drawing or store open, the edits unsaved and the files untouched; the
// save's box says that it was not saved. Retry, once bob has let go, opens the drawing, and saves it.
TEST_F(TwoUserTest, ACategoryThatALiveProgramHoldsIsNamedWithItsHolderWithRetryAndCancel)
{
    ASSERT_EQ(P().CheckOut(groupId), 0);
    const bool colleague = otheruser::CanSwitch();
    if (colleague) {
        ASSERT_NO_FATAL_FAILURE(ShareWithTheTeam());
    }
    HeldElsewhere bob;
    RefCntObj p;
    auto hold = [&](bool asColleague) {
        return bob.Hold(
            [&] {
                if (asColleague && (setgroups(0, nullptr) != 0 || setgid(otheruser::kTeam) != 0 ||
                                    setuid(otheruser::kUid) != 0))
                    return false;
                SetUser("bob");
                p = Open();
                RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                P(p).Begin();
                return P(p).LockObj(g) == 0;
            },
            [&] { P(p).End(); });
    };
    const auto askedBy = [](uid_t holder) {
        return "Category \"G\" is in use by " + AccountName(holder) + " in another program.";
    };
    const std::string byColleague = askedBy(colleague ? otheruser::kUid : geteuid());
    AnswerBy retryOnceLetGo([&](const XvtQuestion&) {
        bob.Release();
        return AnswerBy::Button(RESP_DEFAULT);
    });
    FILE_SPEC spec;
    P().RecordFileSpec(docId, &spec);
    const std::string docFile = prjDir + "/" + spec.name;

    ASSERT_TRUE(hold(colleague));
    xvtp_clear_questions();
    EXPECT_EQ(P().OpenDoc(docId), nullptr);   // no responder: Cancel
    ASSERT_EQ(xvtp_questions().size(), 2u);   // the question, and the box of the opening not done
    EXPECT_EQ(xvtp_questions()[0].text, byColleague);
    EXPECT_EQ(xvtp_questions()[0].buttons[0], "Retry");
    EXPECT_EQ(xvtp_questions()[0].buttons[1], "Cancel");
    EXPECT_NE(xvtp_questions()[1].text.find("was not opened: you cancelled the wait for another program."),
              std::string::npos)
        << xvtp_questions()[1].text;
    EXPECT_EQ(P().FindOpenDoc(docId), nullptr);
    EXPECT_EQ(P().FindOpenDoc(groupId), nullptr);   // nor its store
    EXPECT_EQ(gError.GetCode(), 0);
    EXPECT_FALSE(TakeLockWaitCancel()) << "the Cancel is told by the opening's box";

    xvtp_clear_questions();
    xvtp_set_responder(&retryOnceLetGo);
    auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    xvtp_set_responder(nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{byColleague});
    d->Edit("ann's edit");
    d->Store()->GetMngr()->Add(new DVLclObj);
    const std::string before = TempDir::Slurp(docFile);

    ASSERT_TRUE(hold(false));
    xvtp_clear_questions();
    EXPECT_NE(P().SaveGroup(groupId), 0);   // Cancel
    EXPECT_EQ(QuestionTexts(),
              (std::vector<std::string>{askedBy(geteuid()),
                                        "Category \"G\" was not saved: you cancelled the wait for another program."}));
    EXPECT_EQ(d->ChangeCount, 1);
    EXPECT_GT(d->Store()->ChangeCount, 0);
    EXPECT_TRUE(TempDir::Slurp(docFile) == before);
    EXPECT_EQ(gError.GetCode(), 0);

    xvtp_clear_questions();
    xvtp_set_responder(&retryOnceLetGo);
    EXPECT_EQ(P().SaveGroup(groupId), 0);
    xvtp_set_responder(nullptr);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{askedBy(geteuid())});
    EXPECT_EQ(d->ChangeCount, 0);
    EXPECT_EQ(d->Store()->ChangeCount, 0);
    EXPECT_NE(TempDir::Slurp(docFile).find("ann's edit"), std::string::npos);
}

}  // namespace

namespace {

// bob deletes category G while ann has its drawing open: a record that no longer exists is held
// by nobody, so ann hears at once that the category was deleted, never "Cannot reserve document"
// after every try. Revert to Saved closes the group's windows; closing the drawing is not refused.
class DeletedCategory : public TwoUserTest {
protected:
    GroupDoc* OpenThenDeleted()
    {
        auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
        EXPECT_NE(d, nullptr);
        EXPECT_EQ(InChild([&] {
                      SetUser("bob");
                      RefCntObj p = Open();
                      RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                      return g.Get() != nullptr && P(p).DeleteWithConfirm(g, 0, NULL_WIN) == 0 ? 0 : 1;
                  }),
                  0);
        xvtp_clear_questions();
        return d;
    }
    void ExpectToldDeleted()
    {
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Category \"G\" was deleted by another user."});
        EXPECT_EQ(P().FindOpenDoc(docId), nullptr);
        EXPECT_EQ(gError.GetCode(), 0);
    }
};

TEST_F(DeletedCategory, RevertToSavedSaysSoAtOnceAndClosesTheWindows)
{
    GroupDoc* d = OpenThenDeleted();
    ASSERT_NE(d, nullptr);
    d->Store()->RevertGroup();
    ExpectToldDeleted();
}

TEST_F(DeletedCategory, ClosingTheDrawingSaysSoAndCloses)
{
    GroupDoc* d = OpenThenDeleted();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetDocWindow(), nullptr);
    xvtp_close(d->GetDocWindow()->GetWindow());
    ExpectToldDeleted();
}

}  // namespace

namespace {

// dora opens the drawing, whose file (or its category's store) is there but not hers to read, or a
// pipe that somebody put in its place, or is gone: each is told in one box that says what it is,
// with the same line on the console, and the drawing does not open. "File does not exist" is said
// only of a file that is not there.
TEST_F(TwoUserTest, AFileThatCannotBeReadIsToldAsSuchInOneBox)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string top = dir.Path();
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    ASSERT_EQ(system(("chown -R " + std::to_string(otheruser::kUid) + " '" + top + "/db' '" + prjDir + "'").c_str()), 0);
    char name[32];
    const std::string drawing = prjDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(docId), name);
    const std::string store = prjDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(groupId), name);
    const std::string kept = prjDir + "/kept";
    // The file as it was, readable by root only.
    auto rootsOnly = [&](const std::string& file) {
        return [&kept, file] {
            ASSERT_EQ(system(("cp -p '" + kept + "' '" + file + "'").c_str()), 0);
            ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
            ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        };
    };
    struct Case {
        const char* what;
        std::string file;
        std::function<void()> make;   // puts the file in its state, as root, from kept
        std::string told;             // the one box
    } cases[] = {
        {"a drawing readable by root only", drawing, rootsOnly(drawing),
         "File cannot be read: " + drawing + ": Permission denied (owned by root, permissions 0600)."},
        {"a store readable by root only", store, rootsOnly(store),
         "File cannot be read: " + store + ": Permission denied (owned by root, permissions 0600)."},
        {"a pipe in place of the drawing", drawing, [&] { ASSERT_EQ(mkfifo(drawing.c_str(), 0666), 0); },
         drawing + ": " + kNotPlainFileReason + "."},
        {"no drawing", drawing, [] {}, "File does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rename(c.file.c_str(), kept.c_str()), 0);
        c.make();
        const int rc = otheruser::Run([&] {
            CaptureConsole console;
            SetUser("dora");
            DVORSADataSource mine{DVString("Src")};
            DVPrjRecCol list;
            if (mine.Open() != 1 || mine.GetPrjList(list) != 0 || list.Count() == 0)
                return 10;
            RefCntObj p(new DocProject(&mine, list.RefAt(0)));
            xvtp_clear_questions();
            const bool opened = P(p).OpenDoc(docId) != nullptr;
            gError.Clear();
            const std::vector<std::string> said = QuestionTexts();
            const std::string line =
                c.told == "File does not exist" ? c.told + ": " + drawing + ": it is missing" : c.told;
            const int result = opened                                                   ? 20
                               : said != std::vector<std::string>{c.told}               ? 21
                               : console.Text().find(line + "\n") == std::string::npos ? 22
                                                                                        : 0;
            for (size_t i = 0; result != 0 && i < said.size(); ++i)
                fprintf(stderr, "dora was told: %s\n", said[i].c_str());
            if (result == 22)
                fprintf(stderr, "the console: %s\n", console.Text().c_str());
            return result;
        });
        EXPECT_EQ(rc, 0) << "10: set-up; 20: the drawing opened; 21: not the one box; 22: not the console line";
        ASSERT_EQ(system(("rm -f '" + c.file + "'").c_str()), 0);
        ASSERT_EQ(rename(kept.c_str(), c.file.c_str()), 0);
    }
}

// A pipe or a link in place of the category's journal (where an interrupted save would name its
// files) is no save of anybody's: the drawing does not open, since whether a save waits cannot be
// told, and the one box names the file and says what it is, as the console does, rather than
// asking another user to finish a save for a cause that is not the file's.
TEST_F(TwoUserTest, AJournalThatIsNoPlainFileIsToldInOneBoxWithItsCause)
{
    char name[32];
    const std::string journal = prjDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(groupId), name) + ".jnl";
    const std::string elsewhere = dir.File("elsewhere");
    TempDir::Spit(elsewhere, "not a journal\n");
    const std::string told = journal + ": " + kNotPlainFileReason + ".";
    struct Case {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"a pipe", [&] { return mkfifo(journal.c_str(), 0666); }},
        {"a link", [&] { return symlink(elsewhere.c_str(), journal.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(), 0);
        CaptureConsole console;
        xvtp_clear_questions();
        EXPECT_EQ(P().OpenDoc(docId), nullptr);
        gError.Clear();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{told});
        EXPECT_NE(console.Text().find(told + "\n"), std::string::npos) << console.Text();
        EXPECT_EQ(TempDir::Slurp(elsewhere), "not a journal\n");
        ASSERT_EQ(unlink(journal.c_str()), 0);
    }
}

}  // namespace
