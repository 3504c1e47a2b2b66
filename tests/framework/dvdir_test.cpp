/*
 * Tests the directory and file-spec helpers against a fresh temporary tree. The areas covered are
 * path joining, creating, copying and removing files, extension and hex-name helpers, the
 * configured text extensions, and the directory and file dialogs answered by a scripted responder.
 * Each test starts with the toolkit reset and gError cleared, and the fixture checks at teardown
 * that the working directory is unchanged. While a code is pending in gError, CopyFile and
 * AskDirectory do nothing, so tests clear it after each expected failure; MakeDirectory still
 * runs. The copy test replays the copy once for each counted file access, killed or failing there.
 */
#include "framework/dvdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "foundation/config.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "platform/os/ioseam.h"
#include "platform/toolkit/drive.h"
#include "support/capture_console.h"
#include "support/io_kill.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

// Answers "" when getcwd fails, so the teardown comparison is then between two empty strings.
std::string Cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// A path the toolkit cannot convert is a non-fatal failure naming the path, and the
// zero-initialised DIRECTORY is still returned.
DIRECTORY Dir(const std::string& path)
{
    DIRECTORY d{};
    EXPECT_TRUE(xvt_fsys_convert_str_to_dir(path.c_str(), &d)) << path;
    return d;
}

// snprintf cuts a name longer than f.name and always terminates it.
FILE_SPEC Spec(const std::string& dir, const std::string& name)
{
    FILE_SPEC f{};
    f.dir = Dir(dir);
    snprintf(f.name, sizeof f.name, "%s", name.c_str());
    return f;
}

// Takes ownership of a string the helpers allocate and frees it with delete[] on return; the text
// is copied into the result first, and null becomes "<null>" so a failed comparison stays
// readable.
std::string Take(char* s)
{
    std::unique_ptr<char[]> own(s);
    return s ? s : "<null>";
}

// Asks the file system directly, so the check does not rest on DirExists.
bool IsDir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct DirTest : ::testing::Test {
    TempDir tmp;
    std::string start;
    void SetUp() override
    {
        // Resetting before each test keeps a code or toolkit state left by another test from
        // blocking the helpers.
        xvtp_reset();
        gError.Clear();
        start = Cwd();
    }
    void TearDown() override
    {
        EXPECT_EQ(Cwd(), start) << "the current directory must be restored";
        gError.Clear();
        xvtp_reset();
    }
};

TEST_F(DirTest, PathsJoinWithOneSeparator)
{
    // Joining under the root must give "/etc", not a doubled separator.
    DIRECTORY root = Dir("/");
    EXPECT_EQ(Take(DirFilePath(&root, "etc")), "/etc");
    DIRECTORY d = Dir(tmp.Path());
    EXPECT_EQ(Take(DirToString(&d)), tmp.Path());
    EXPECT_EQ(Take(DirFilePath(&d, "a.txt")), tmp.File("a.txt"));
    FILE_SPEC f = Spec(tmp.Path(), "b.doc");
    EXPECT_EQ(Take(FileSpecPath(&f)), tmp.File("b.doc"));
    EXPECT_TRUE(IsFilePath(tmp.File("b.doc").c_str(), &f));
    EXPECT_FALSE(IsFilePath(tmp.File("c.doc").c_str(), &f));
    // A null path is a non-match, not a crash.
    EXPECT_FALSE(IsFilePath(nullptr, &f));

    DIRECTORY sub{};
    // SubDirectory only builds the path; the directory is not created.
    ASSERT_TRUE(SubDirectory(&d, &sub, "not-yet"));
    EXPECT_EQ(std::string(sub.path), tmp.File("not-yet"));
    EXPECT_FALSE(DirExists(&sub));
}

TEST_F(DirTest, MakeTestCopyAndRemoveInATemporaryTree)
{
    DIRECTORY d = Dir(tmp.Path());
    EXPECT_TRUE(DirExists(&d));
    ASSERT_TRUE(MakeDirectory(&d, "cfg"));
    EXPECT_TRUE(IsDir(tmp.File("cfg")));
    DIRECTORY cfg{};
    ASSERT_TRUE(SubDirectory(&d, &cfg, "cfg"));
    EXPECT_TRUE(DirExists(&cfg));

    // The explicit 18 covers every byte of the literal, including the embedded NUL, the 0xff and
    // the literal's own terminating NUL, which a C-string constructor would stop at.
    std::string bytes("line one\n\0binary\xff", 18);
    TempDir::Spit(tmp.File("src.cfg"), bytes);
    FILE_SPEC src = Spec(tmp.Path(), "src.cfg");
    FILE_SPEC dst = Spec(tmp.File("cfg"), "copy.cfg");
    EXPECT_TRUE(FileExists(&src));
    EXPECT_FALSE(FileExists(&dst));
    // CopyFile answers 0 on success.
    EXPECT_EQ(CopyFile(&src, &dst), 0);
    EXPECT_EQ(TempDir::Slurp(tmp.File("cfg/copy.cfg")), bytes);
    EXPECT_TRUE(FileExistsIn("copy.cfg", &cfg));

    EXPECT_EQ(RemoveFile(&dst), 0);
    EXPECT_FALSE(FileExists(&dst));
    // The second removal finds no file and leaves kErrIO pending; TearDown clears it.
    EXPECT_EQ(RemoveFile(&dst), kErrIO) << "removing a missing file is a failure";
}

TEST_F(DirTest, CopyFailuresAndTheMissingSource)
{
    FILE_SPEC missing = Spec(tmp.Path(), "nothing");
    FILE_SPEC target = Spec(tmp.Path(), "target");
    // A missing source answers 0 and creates no target.
    EXPECT_EQ(CopyFile(&missing, &target), 0) << "nothing to copy is no error";
    EXPECT_FALSE(FileExists(&target));

    TempDir::Spit(tmp.File("src"), "x");
    FILE_SPEC src = Spec(tmp.Path(), "src");
    FILE_SPEC nowhere = Spec(tmp.File("no/such/dir"), "target");
    EXPECT_EQ(CopyFile(&src, &nowhere), kErrIO);
    // The failed copy above left kErrIO pending, so this call answers kErrIO without copying.
    EXPECT_EQ(CopyFile(&src, &target), kErrIO) << "nothing runs while a code is pending";
    EXPECT_FALSE(FileExists(&target));
    gError.Clear();

    // "." names the temporary directory itself, so the open fails.
    FILE_SPEC asDir = Spec(tmp.Path(), ".");   // a directory cannot be opened for writing
    EXPECT_EQ(CopyFile(&src, &asDir), kErrIO);
}

// A copy (the code generator's backups) killed, or failing once, at any file access it makes:
// the target is its old contents or the whole copy, never a cut one.
TEST_F(DirTest, ACopyKilledOrFailingAtAnyAccessLeavesTheTargetWhole)
{
    std::string bytes;
    // At least 20000 bytes so the copy makes enough accesses to be cut in the middle; the assert
    // below needs more than 4.
    for (int i = 0; bytes.size() < 20000; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    TempDir::Spit(tmp.File("src"), bytes);
    FILE_SPEC src = Spec(tmp.Path(), "src");
    FILE_SPEC target = Spec(tmp.Path(), "target");
    auto reset = [&] { TempDir::Spit(tmp.File("target"), "old backup"); };
    reset();
    // Counting the accesses of one clean copy gives the number of kill and failure points to try.
    IoSeamReset();
    ASSERT_EQ(CopyFile(&src, &target), 0);
    const int64_t accesses = IoSeamCount(kIoAny);
    ASSERT_GT(accesses, 4);
    EXPECT_EQ(TempDir::Slurp(tmp.File("target")), bytes);
    for (int64_t k = 1; k <= accesses; ++k) {
        reset();
        // First pass: the copy is killed at its k-th access; the target must hold either the old
        // backup or every byte.
        EXPECT_TRUE(KilledAtAccess(kIoAny, k, [&] { CopyFile(&src, &target); })) << k;
        const std::string after = TempDir::Slurp(tmp.File("target"));
        EXPECT_TRUE(after == "old backup" || after == bytes) << "killed at " << k << ", " << after.size() << " bytes";

        reset();
        IoSeamReset();
        // Second pass: the k-th access fails once, in process.
        IoSeamArm(kIoAny, k, kIoFailOnce);
        const int32_t code = CopyFile(&src, &target);
        // Disarm the seam and clear the error before the target is read back.
        IoSeamReset();
        gError.Clear();
        const bool copied = TempDir::Slurp(tmp.File("target")) == bytes;
        // A 0 answer with a short target, or a failure answer with a complete copy, both fail
        // here.
        EXPECT_EQ(copied, code == 0) << "failing at " << k << ", answer " << code;
        EXPECT_TRUE(copied || TempDir::Slurp(tmp.File("target")) == "old backup") << "failing at " << k;
    }
}

TEST_F(DirTest, MakeDirectoryReportsOnErrnoWithoutACode)
{
    CaptureConsole console;
    int32_t level = GetDebugLevel();
    // High debug level makes MakeDirectory print its failure to the captured console.
    SetDebugLevel(kDebugHigh);
    DIRECTORY d = Dir(tmp.Path());
    ASSERT_TRUE(MakeDirectory(&d, "twice"));
    // The directory exists, so the reported errno is EEXIST (17); no error code is left pending.
    EXPECT_FALSE(MakeDirectory(&d, "twice"));
    EXPECT_FALSE(ErrorPending());
    EXPECT_NE(console.Text().find("(Pkg#21003)File#16"), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find("Errno#17"), std::string::npos) << console.Text();

    console.Clear();
    DIRECTORY gone = Dir(tmp.File("gone"));
    // A parent that does not exist fails without printing anything.
    EXPECT_FALSE(MakeDirectory(&gone, "x")) << "a parent that cannot be entered";
    EXPECT_EQ(console.Text(), "");

    gError.SetCode(kErrInternal);
    // Unlike CopyFile, MakeDirectory still runs while a code is pending.
    EXPECT_TRUE(MakeDirectory(&d, "while-pending"));
    SetDebugLevel(level);
    // Drop the console and error sinks so nothing later writes through them.
    gConsoleIO = gErrorSink = nullptr;
}

TEST_F(DirTest, ExtensionsAndHexNames)
{
    struct {
        const char* name;
        const char* ext;
        const char* stripped;
    } cases[] = {
        {"archive.tar.gz", "gz", "archive.tar"},
        {"README", "", "README"},
        {"NOTES.TXT", "TXT", "NOTES"},
        {"trailing.", "", "trailing"},
        {".profile", "profile", ""},
    };
    // The extension is the text after the last dot: a trailing dot gives "" and StripExtension
    // drops the dot, and a name that starts with its only dot is all extension, stripped to "".
    for (const auto& c : cases) {
        EXPECT_STREQ(FileExtension(c.name), c.ext) << c.name;
        EXPECT_STREQ(StripExtension(c.name).CStr(), c.stripped) << c.name;
    }
    EXPECT_STREQ(StripExtension(nullptr).CStr(), "");

    // Eight lower-case hex digits, zero-padded, split after the fifth: 0x1234 becomes 00001234,
    // then 00001.234, then doc00001.234.
    struct {
        const char* prefix;
        uint32_t number;
        const char* name;
    } hex[] = {
        {"doc", 0x1234, "doc00001.234"},
        {"doc", 0xABCDEF12u, "docabcde.f12"},
        {"qry", 0, "qry00000.000"},
        {"qry", 0xFFFFFFFFu, "qryfffff.fff"},
    };
    for (const auto& h : hex) {
        char buf[16];
        // Fill the buffer with '#' so a missing terminator or a stray byte shows in the result.
        memset(buf, '#', sizeof buf);
        EXPECT_STREQ(MakeHexFileName(h.prefix, h.number, buf), h.name);
    }

    FILE_SPEC f{};
    snprintf(f.type, sizeof f.type, "txt");
    // GetFileType answers "" for this spec and also empties f.type.
    EXPECT_STREQ(GetFileType(&f).CStr(), "");
    EXPECT_STREQ(f.type, "");
    EXPECT_TRUE(IsModifiable(&f));
}

TEST_F(DirTest, TextFilesFollowTheConfiguredExtensions)
{
    gUserConfig.Clear();
    gGlobalConfig.Clear();
    // With no list configured, no name counts as a text file.
    EXPECT_FALSE(IsTextFile("NOTES.TXT")) << "no list, no text files";
    DVStringArray list(2);
    list.Set(0, "txt");
    list.Set(1, "h");
    ASSERT_TRUE(SetTextExtensions(&list));
    ASSERT_NE(GetTextExtensions(), nullptr);
    // Matching ignores case (TXT against txt), ignores dots in directory parts (dir.x/a.h), and a
    // name with no dot never matches, even one equal to an extension.
    EXPECT_TRUE(IsTextFile("NOTES.TXT"));
    EXPECT_TRUE(IsTextFile("dir.x/a.h"));
    EXPECT_FALSE(IsTextFile("a.cpp"));
    EXPECT_FALSE(IsTextFile("txt"));

    gUserConfig.RemoveSection("Extensions");
    // Extensions/Text stored as a long makes SetTextExtensions refuse the list without leaving a
    // code pending.
    ASSERT_EQ(gUserConfig.SetLong("Extensions", "Text", 1), 0);
    EXPECT_FALSE(SetTextExtensions(&list)) << "a variable of another type refuses the list";
    EXPECT_FALSE(ErrorPending());
    gUserConfig.Clear();
}

TEST_F(DirTest, AskDirectorySaysWhyAnAnswerIsRefusedAndAsksAgain)
{
    XvtScriptedResponder r;
    xvtp_set_responder(&r);
    TempDir::Spit(tmp.File("plain"), "x");
    const std::string missing = tmp.File("missing"), plain = tmp.File("plain");
    // Three refused answers (missing, a plain file, empty), each followed by a press on its error
    // box.
    for (const std::string& bad : {missing, plain, std::string()}) {
        r.PushText(bad);
        r.PushButton(RESP_DEFAULT);   // the error box
    }
    r.PushText(tmp.Path());
    EXPECT_STREQ(AskDirectory(nullptr, "/start").CStr(), tmp.Path().c_str());
    const auto& q = xvtp_questions();
    // Seven questions, alternating ask and error: ask, error, ask, error, ask, error, then the
    // final ask that is accepted.
    ASSERT_EQ(q.size(), 7u);
    EXPECT_EQ(q[0].text, "Please specify a directory path:");
    EXPECT_EQ(q[0].default_text, "/start");
    EXPECT_EQ(q[1].kind, XvtAskKind::Error);
    EXPECT_EQ(q[1].text, "The directory \"" + missing + "\" does not exist.");
    EXPECT_EQ(q[2].default_text, missing) << "the refused answer is shown again";
    EXPECT_EQ(q[3].text, "\"" + plain + "\" is not a directory.");
    EXPECT_EQ(q[5].text, "No directory was given.");
    EXPECT_EQ(q[6].kind, q[0].kind);

    r.PushCancel();
    // Cancel answers "" and the caller's prompt replaces the default one.
    EXPECT_STREQ(AskDirectory("Where?").CStr(), "");
    EXPECT_EQ(xvtp_questions().back().text, "Where?");

    gError.SetCode(kErrInternal);
    EXPECT_STREQ(AskDirectory().CStr(), "");
    // The count stays at 8, one more than before, because the cancelled question added one and the
    // pending-code call added none.
    EXPECT_EQ(xvtp_questions().size(), 8u) << "no question while a code is pending";
    gError.Clear();
    xvtp_set_responder(nullptr);
}

// A directory the user may not write into is no place for generated files.
TEST_F(DirTest, AskDirectoryRefusesADirectoryTheUserCannotWrite)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    // The other account must be able to enter tmp; "locked" stays root-owned at 0755, so it cannot
    // write there.
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    const std::string locked = tmp.File("locked"), open = tmp.File("open");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so chmod sets 0777 explicitly.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // Runs as the second account; 1 means the wrong directory came back, 2 means the questions
    // differ (ask, error, ask expected).
    int rc = otheruser::Run([&] {
        xvtp_clear_questions();
        XvtScriptedResponder r;
        xvtp_set_responder(&r);
        r.PushText(locked);
        r.PushButton(RESP_DEFAULT);
        r.PushText(open);
        if (std::string(AskDirectory().CStr()) != open)
            return 1;
        const auto& q = xvtp_questions();
        return q.size() == 3 && q[1].text == "The directory \"" + locked + "\" cannot be written." ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(DirTest, FileDialogsGoThroughTheResponder)
{
    XvtScriptedResponder r;
    xvtp_set_responder(&r);
    // Dialogs start in the current directory, so the test moves into tmp and moves back before
    // TearDown compares it.
    ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
    FILE_SPEC f{};

    r.PushPath(tmp.File("picked.doc"));
    // Open with type "doc" uses the default prompt and stores the type in the spec.
    EXPECT_TRUE(AskOpenFile(&f, nullptr, "doc"));
    EXPECT_STREQ(f.name, "picked.doc");
    EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::FileOpen);
    EXPECT_EQ(xvtp_questions().back().text, "Select document...");
    EXPECT_STREQ(f.type, "doc");

    r.PushPath(tmp.File("saved.doc"));
    // A null type empties f.type.
    EXPECT_TRUE(AskSaveFile(&f, "Untitled", "Save it:", nullptr));
    EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::FileSave);
    EXPECT_EQ(xvtp_questions().back().text, "Save it:");
    EXPECT_STREQ(f.name, "saved.doc");
    EXPECT_STREQ(f.type, "");

    // An answer that fills in nothing: the dialog starts where the caller is, with the name preset.
    XvtAnswer keep;
    keep.cancel = false;
    r.Push(keep);
    EXPECT_TRUE(AskSaveFile(&f, "Untitled"));
    EXPECT_EQ(xvtp_questions().back().text, "Save as:");
    EXPECT_STREQ(f.name, "Untitled");
    EXPECT_EQ(std::string(f.dir.path), tmp.Path());

    r.PushCancel();
    EXPECT_FALSE(AskOpenFile(&f));
    // Remember the count so the error box below is seen as exactly two more questions.
    size_t asked = xvtp_questions().size();
    EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::FileOpen);

    // A dialog that answers without a file name is a toolkit failure, shown in an error box.
    r.Push(keep);
    // An empty preset and no name in the answer give the save error, with its full stop.
    EXPECT_FALSE(AskSaveFile(&f, ""));
    ASSERT_EQ(xvtp_questions().size(), asked + 2);
    EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::Error);
    EXPECT_EQ(xvtp_questions().back().text, "Error getting file name.");
    r.Push(keep);
    f.name[0] = '\0';
    // The open variant's message has no full stop.
    EXPECT_FALSE(AskOpenFile(&f));
    EXPECT_EQ(xvtp_questions().back().text, "Error getting file name");

    ASSERT_EQ(chdir(start.c_str()), 0);
    xvtp_set_responder(nullptr);
}

}  // namespace
