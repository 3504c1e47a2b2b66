#include "framework/document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document_fixture.h"
#include "foundation/strmhdr.h"
#include "foundation/writers.h"
#include "support/capture_console.h"
#include "support/other_user.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

TEST_F(DocumentTest, FileMenuNewSaveRevertCloseOpenInBothCodings)
{
    for (int ascii : {0, 1}) {
        SCOPED_TRACE(ascii);
        Start(false);
        gUserConfig.SetLong("Document", "SaveASCII", ascii);
        const std::string file = Path(ascii ? "a.note" : "b.note");

        NoteDoc* doc = NewNote();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetStreamHeader(), nullptr);
        EXPECT_STREQ(doc->GetStreamHeader()->DocTypeStr, "Note");
        doc->Edit("hello");
        responder.PushPath(file);
        char title[64];
        EXPECT_THAT(xvt_vobj_get_title(doc->GetDocWindow()->GetWindow(), title, sizeof title),
                    ::testing::StartsWith("Untitled"));
        ASSERT_TRUE(Choose(doc, kSaveItemTag));   // no file name yet: Save asks where
        EXPECT_EQ(doc->ChangeCount, 0);
        // The title bar names the file from now on.
        EXPECT_STREQ(xvt_vobj_get_title(doc->GetDocWindow()->GetWindow(), title, sizeof title),
                     ascii ? "a.note" : "b.note");
        std::string bytes = TempDir::Slurp(file);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 2);
        EXPECT_EQ(bytes[1], ascii ? 'A' : 'B');
        EXPECT_EQ(doc->GetStreamHeader()->ChangeCount, 1);

        // Revert asks before it drops the change, and reads the file again.
        doc->Edit("changed");
        responder.PushButton(RESP_2);   // Discard
        ASSERT_TRUE(Choose(doc, kRevertItemTag));
        EXPECT_EQ(doc->text, "hello");
        EXPECT_EQ(doc->ChangeCount, 0);
        EXPECT_TRUE(Asked("Discard changes to \"" + std::string(ascii ? "a.note" : "b.note") + "\"?"));

        // An unchanged document closes without a question.
        xvtp_clear_questions();
        ASSERT_TRUE(xvtp_close(doc->GetDocWindow()->GetWindow()));
        xvtp_run_pending();
        EXPECT_TRUE(Notes().empty());
        EXPECT_TRUE(xvtp_questions().empty());

        // Open reads it back by the header's document type; opening it again only raises it.
        responder.PushPath(file);
        ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0]->text, "hello");
        EXPECT_EQ(Notes()[0]->GetStreamHeader()->StreamMode, ascii ? 'A' : 'B');
        responder.PushPath(file);
        ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
        EXPECT_EQ(Notes().size(), 1u);
        Stop();
    }
}

TEST_F(DocumentTest, AFailedSaveAtAnyFileAccessLeavesThePreviousFileWhole)
{
    Start(false);
    NoteDoc* doc = NewNote();
    ASSERT_NE(doc, nullptr);
    const std::string file = Path("n.note");
    doc->Edit("first version");
    responder.PushPath(file);
    ASSERT_TRUE(Choose(doc, kSaveItemTag));
    const std::string before = TempDir::Slurp(file);
    ASSERT_FALSE(before.empty());

    bool completed = false;
    int failedPoints = 0;
    for (int k = 1; k < 50 && !completed; ++k) {
        SCOPED_TRACE(k);
        doc->Edit("second version, longer than the first");
        xvtp_clear_questions();
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        ASSERT_TRUE(Choose(doc, kSaveItemTag));
        const std::string after = TempDir::Slurp(file);
        if (IoSeamFailures() == 0) {
            completed = true;
            EXPECT_NE(after, before);
            EXPECT_EQ(doc->ChangeCount, 0);
            break;
        }
        ++failedPoints;
        EXPECT_TRUE(Asked("Error while saving document"));
        EXPECT_FALSE(ErrorPending());
        // Only the directory's sync comes after the new file took the name; before that the old
        // file is untouched, and no temporary file is left behind either way.
        if (after != before)
            EXPECT_EQ(IoSeamCount(kIoSync), 2);
        else
            EXPECT_GT(doc->ChangeCount, 0);
        EXPECT_THAT(TempDir::Names(docs), ElementsAre("n.note"));
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failedPoints, 6);   // open, write, sync, close, rename, directory sync
}

TEST_F(DocumentTest, ReadOnlyIsRefusedWhileTheSaveBeforeItFails)
{
    Start(false);
    NoteDoc* doc = NewNote();
    ASSERT_NE(doc, nullptr);
    responder.PushPath(Path("r.note"));
    doc->Edit("x");
    ASSERT_TRUE(Choose(doc, kSaveItemTag));

    doc->Edit("y");
    IoSeamArm(kIoOpen, 1, kIoFailOnce);
    doc->SetReadOnly(1);
    EXPECT_EQ(doc->IsReadOnly(), 0);   // its change can still be saved
    EXPECT_TRUE(ErrorPending());
    gError.Clear();

    doc->SetReadOnly(1);
    EXPECT_EQ(doc->IsReadOnly(), 1);
    EXPECT_EQ(doc->ChangeCount, 0);
    // A read-only document with changes closes without asking.
    doc->Edit("z");
    xvtp_clear_questions();
    EXPECT_EQ(doc->CanClose(), 1);
    EXPECT_TRUE(xvtp_questions().empty());
}

// A group store whose save answers as told.
class Store : public DVRefCntData, public DVGroupStore {
public:
    int saveResult = 0;
    int saves = 0;
    int reverts = 0;
    const char* GetName() override { return "Group A"; }
    int SaveGroup(bool) override
    {
        ++saves;
        return saveResult;
    }
    void RevertGroup() override { ++reverts; }
    bool GroupDeleted() const override { return false; }
    std::string SavedWhat() override { return "Category \"Group A\""; }
};

class GroupedNote : public NoteDoc {
public:
    RefCntObj store;
    RefCntObj GetLclDB() override { return store; }
};

TEST_F(DocumentTest, AGroupedDocumentActsThroughItsGroupAndStaysOpenWhenTheGroupSaveFails)
{
    Start(false);
    auto* store = new Store;
    auto* doc = new GroupedNote;
    doc->store = store;
    ASSERT_EQ(doc->OpenWindow(), 0);

    store->saveResult = 1;
    EXPECT_EQ(doc->CanClose(), 0);
    store->saveResult = 0;
    EXPECT_EQ(doc->CanClose(), 1);
    EXPECT_EQ(store->saves, 2);

    // Revert of a writable grouped document asks even without changes.
    responder.PushButton(RESP_DEFAULT);   // Cancel
    doc->Revert();
    EXPECT_TRUE(Asked("Discard changes to ALL documents in \"Group A\"?"));
    EXPECT_EQ(store->reverts, 0);
    responder.PushButton(RESP_2);
    doc->Revert();
    EXPECT_EQ(store->reverts, 1);
    doc->store = RefCntObj();   // the last handle deletes the store
}

TEST_F(DocumentTest, HeadersAreCheckedAgainstTheApplicationsVersion)
{
    Start(false);
    app->version = "2";
    NoteDoc* doc = NewNote();
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetStreamHeader()->DocTypeVersNum, "2");
    doc->Edit("v2");
    responder.PushPath(Path("v.note"));
    ASSERT_TRUE(Choose(doc, kSaveItemTag));
    ASSERT_TRUE(xvtp_close(doc->GetDocWindow()->GetWindow()));
    xvtp_run_pending();

    app->version = "1";
    responder.PushPath(Path("v.note"));
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    EXPECT_TRUE(Asked("Incompatible document version 2 (expected version 1)"));
    EXPECT_TRUE(Asked("Failed to read document data"));
    EXPECT_TRUE(Notes().empty());
    EXPECT_FALSE(ErrorPending());
}

// A document whose window names a window resource that does not exist.
class NoWindowDoc : public NoteDoc {
public:
    struct MissingResourceWindow : DVTopLevelWindow {
        int GetResourceId() override { return 9999; }
    };
    DVTopLevelWindow* MakeWindow() override { return new MissingResourceWindow; }
};

TEST_F(DocumentTest, ReportsCarryTheLinesTheSystemHasAlwaysGivenThem)
{
    Start(false);
    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    auto* doc = new NoWindowDoc;
    EXPECT_EQ(doc->CheckHeader(nullptr), kErrIO);
    gError.Clear();
    EXPECT_EQ(doc->OpenWindow(), kErrWindowSystem);
    gError.Clear();
    SetDebugLevel(kDebugLow);
    EXPECT_NE(console.Text().find("line#555"), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find("line#296"), std::string::npos) << console.Text();
    delete doc;
}

// A file that the user chooses with File > Open and that is there but cannot be read is not called
// missing: a pipe, and a file of another account's that this one may not read, are told as files
// that cannot be read, with why, in one box.
TEST_F(DocumentTest, OpeningAFileThatIsThereButCannotBeReadSaysWhy)
{
    Start(false);
    auto errors = [] {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            if (q.kind == XvtAskKind::Error)
                r.push_back(q.text);
        return r;
    };
    const std::string pipe = Path("pipe.note");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    responder.PushPath(pipe);
    xvtp_clear_questions();
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    EXPECT_EQ(errors(), std::vector<std::string>{"File cannot be read: " + pipe +
                                                 ": it is not a plain file (a pipe, a device or a directory)."});
    if (!otheruser::CanSwitch())
        return;
    const std::string theirs = Path("theirs.note");
    TempDir::Spit(theirs, "not yours\n");
    ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const int rc = otheruser::Run([&] {
        responder.PushPath(theirs);
        xvtp_clear_questions();
        const int children = app->CountChildren();
        if (!xvtp_choose(task, kOpenItemTag) || app->CountChildren() != children)
            return 1;
        if (errors() == std::vector<std::string>{"File cannot be read: " + theirs +
                                                 ": Permission denied (owned by root, permissions 0600)."})
            return 0;
        for (const std::string& e : errors())
            fprintf(stderr, "told: %s\n", e.c_str());
        return 2;
    });
    EXPECT_EQ(rc, 0) << "1: the file opened; 2: not the one box that says why";

    // The member's own note, named through a colleague's link in a folder that the team may write
    // to: the walk does not follow the link, nothing is read, and the box names the link.
    constexpr uid_t kMember = 4244;
    ASSERT_TRUE(otheruser::MakeTeamFolder(Path("team")));
    const std::string home = Path("home"), rep2 = Path("team/rep2"), named = rep2 + "/mine.note";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(home + "/mine.note", "the member's own\n");
    for (const std::string& f : {home, home + "/mine.note"})
        ASSERT_EQ(chown(f.c_str(), kMember, otheruser::kTeam), 0);
    ASSERT_TRUE(otheruser::MakeLink(home, rep2));
    std::string said;
    const int linked = otheruser::RunSaying(
        [&] {
            responder.PushPath(named);
            xvtp_clear_questions();
            const int children = app->CountChildren();
            std::string text = xvtp_choose(task, kOpenItemTag) && app->CountChildren() == children ? "" : "opened\n";
            for (const std::string& e : errors())
                text += e + "\n";
            return text;
        },
        said, kMember, otheruser::kTeam);
    EXPECT_EQ(linked, 0);
    EXPECT_EQ(said, "File cannot be read: " + named + ": it leads through " + rep2 + ", a symbolic link to " + home +
                        ", owned by " + AccountName(otheruser::kUid) +
                        " in a folder that other accounts may write to. Another account may have put it there, so "
                        "it was not followed and nothing was read.\n");
}

TEST_F(DocumentTest, UntitledDocumentsTakeTheNextNumberAtEveryCall)
{
    Start(false);
    auto* a = new NoteDoc;
    auto* b = new NoteDoc;
    char t[32];
    EXPECT_STREQ(a->GetTitle(t, sizeof t), "Untitled1");
    EXPECT_STREQ(b->GetTitle(t, sizeof t), "Untitled2");
    EXPECT_STREQ(a->GetTitle(t, sizeof t), "Untitled3");
    EXPECT_STREQ(a->GetName(), "Document ");
    delete a;
    delete b;
}

}  // namespace
