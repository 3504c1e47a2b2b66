#include "foundation/utility.h"
#include "foundation/walk.h"
#include "foundation/wholefile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "platform/os/ioseam.h"
#include "support/ends_within.h"
#include "support/io_kill.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

// A stdio file holding bytes, read back from the start.
FILE* FileOf(const std::string& bytes)
{
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// Every line ReadLine gives with a buffer of n bytes, until it answers null.
std::vector<std::string> Lines(const std::string& bytes, int n)
{
    FILE* f = FileOf(bytes);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(n));
    while (ReadLine(buffer.data(), n, f))
        lines.emplace_back(buffer.data());
    fclose(f);
    return lines;
}

using Strings = std::vector<std::string>;

TEST(ReadLineTest, LineEndsAndPieces)
{
    struct Case {
        const char* what;
        std::string bytes;
        int n;
        Strings lines;
    };
    const Case cases[] = {
        {"CR LF, lone CR, last line without end", "a\r\nb\rc", 512, {"a\n", "b\n", "c"}},
        {"LF only", "one\ntwo\n", 512, {"one\n", "two\n"}},
        {"short buffer cuts a long line", "abcdef\nxy\n", 4, {"abc", "def", "\n", "xy\n"}},
        {"CR as the last byte of a piece", "ab\r\ncd", 4, {"ab\n", "cd"}},
        {"lone Ctrl-Z line is empty, not the end", "a\n\x1a", 512, {"a\n", ""}},
        {"Ctrl-Z ending a line is dropped", "ab\x1a", 512, {"ab"}},
        {"Ctrl-Z inside a line stays", "a\x1a" "b\n", 512, {"a\x1a" "b\n"}},
        {"CR CR is two lines", "a\r\rb", 512, {"a\n", "\n", "b"}},
        {"empty file", "", 512, {}},
        {"blank lines", "\n\r\n", 512, {"\n", "\n"}},
        // A piece never ends inside a UTF-8 character: "Grüße €" with room for 3 and 4 bytes.
        {"pieces end between characters", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n", 4,
         {"Gr", "\xC3\xBC", "\xC3\x9F" "e", " ", "\xE2\x82\xAC", "\n"}},
        {"a character just fits", "a\xE2\x82\xAC" "b", 5, {"a\xE2\x82\xAC", "b"}},
        {"a buffer smaller than a character takes it bytewise", "\xE2\x82\xAC", 2, {"\xE2", "\x82", "\xAC"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.bytes, c.n), c.lines) << c.what;
}

TEST(ReadLineTest, BytesAbove127SurviveAndReadErrorIsNull)
{
    EXPECT_EQ(Lines("\xe4\xff\n", 16), Strings{"\xe4\xff\n"});

    // A stream opened for writing only fails to read: that is a null result, not a line.
    FILE* f = tmpfile();
    FILE* w = fdopen(dup(fileno(f)), "w");
    char buffer[16];
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, w), nullptr);
    fclose(w);
    fclose(f);
}

TEST(HashIndexTest, RangeAndSymmetry)
{
    EXPECT_EQ(HashIndex(0, 17), 0);
    const int32_t keys[] = {1, 7, 1000, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1, -1, -4242};
    for (int n : {1, 2, 16, 17, 1000, INT_MAX}) {
        for (int32_t k : keys) {
            int slot = HashIndex(k, n);
            EXPECT_GE(slot, 0) << k << " " << n;
            EXPECT_LT(slot, n) << k << " " << n;
            if (k != INT32_MIN) {
                EXPECT_EQ(slot, HashIndex(-k, n)) << k;
            }
        }
    }
    // |key| * 0.6125423371 for key 1 has fraction .6125...: in 10 slots that is slot 6.
    EXPECT_EQ(HashIndex(1, 10), 6);
    EXPECT_EQ(HashIndex(-1, 10), 6);
    // The most negative key is hashed as 2^31, not as an overflowed value.
    double x = 2147483648.0 * 0.6125423371;
    EXPECT_EQ(HashIndex(INT32_MIN, 1000), static_cast<int>(1000 * (x - static_cast<long long>(x))));
}

TEST(CharacterTest, CaseAndComparison)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1},   {"", "", 0},
        {"abc", "ABD", -1}, {"a", "", 1},     {"\xe4", "a", 1}, {"a", "\xe4", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCmpNoCase(c.a, c.b), c.result) << c.a << " vs " << c.b;

    // Bytes above 127 are characters 128-255, never negative values.
    EXPECT_EQ(ToUpper(static_cast<char>(0xE4)), 0xE4);
    EXPECT_EQ(ToUpper('q'), 'Q');
    EXPECT_EQ(ToLower('Q'), 'q');

    char text[] = "MiXeD \xc4";
    StrLower(text);
    EXPECT_STREQ(text, "mixed \xc4");

    char path[] = "a\\b\\c.d";
    ReplaceChar(path, '\\', '/');
    EXPECT_STREQ(path, "a/b/c.d");
    ReplaceChars(path, "/.", '_');
    EXPECT_STREQ(path, "a_b_c_d");
}

// ---------------------------------------------------------------------------------------------
// Whole-file replacement

std::set<std::string> Entries(const std::string& dir)
{
    std::set<std::string> r;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                r.insert(e->d_name);
        closedir(d);
    }
    return r;
}

TEST(ReplaceFileTest, TheNextSaveRemovesTemporariesThatKilledSavesLeftAndNothingElse)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    ASSERT_EQ(ReplaceFile(target.c_str(), "one", 3, -1), ReplaceFileResult::kDone);

    // A save killed after writing its temporary file, before the rename.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        IoSeamReset();
        IoSeamArm(kIoSync, 1, kIoKillProcess);
        ReplaceFile(target.c_str(), "two", 3, -1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::set<std::string> before = Entries(dir.Path());
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(TempDir::Slurp(target), "one");

    // A save in progress holds its temporary file locked; other names are not a save's
    // temporaries at all.
    const std::string live = dir.File("doc.tmp001");
    int fd = open(live.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
    const std::vector<std::string> others = {"doc.bak",    "doc.Ab12Cd",  "doc.tmp0001", "doc.tmp032",
                                             "docs.tmp000", "other.tmp000", "doc.tmp00"};
    for (const std::string& name : others)
        TempDir::Spit(dir.File(name), "x");

    ASSERT_EQ(ReplaceFile(target.c_str(), "three", 5, -1), ReplaceFileResult::kDone);
    close(fd);
    std::set<std::string> expect = {"doc", "doc.tmp001"};
    expect.insert(others.begin(), others.end());
    EXPECT_EQ(Entries(dir.Path()), expect);
    EXPECT_EQ(TempDir::Slurp(target), "three");
}

// However many temporaries killed saves left (every name a save may take), the next save finds room:
// it tidies them and saves, and none is left.
TEST(ReplaceFileTest, ASaveFindsRoomAmongTheTemporariesOfManyKilledSaves)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    for (int i = 0; i < 32; ++i) {
        char name[16];
        snprintf(name, sizeof name, "doc.tmp%03d", i);
        TempDir::Spit(dir.File(name), "left");
    }
    ASSERT_EQ(ReplaceFile(target.c_str(), "saved", 5, -1), ReplaceFileResult::kDone);
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"doc"});
    EXPECT_EQ(TempDir::Slurp(target), "saved");
}

// Another account took every name a save may give its temporary file (in a directory that everybody
// may write to): its files, links, pipes and directories stay as they are, the save fails, the file
// keeps its bytes, and the failure names the last name tried, its owner and what to do. A leftover
// of this account's own among them is tidied as ever, and the save then takes its name.
TEST(ReplaceFileTest, ASaveWhoseTemporaryNamesAnotherAccountTookFailsNamingTheLastAndItsOwner)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
    const std::string target = dir.File("doc");
    TempDir::Spit(target, "old");
    auto name = [&](int i) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, ".tmp%03d", i);
        return target + suffix;
    };
    for (int i = 0; i < 32; ++i) {
        const std::string taken = name(i);
        switch (i % 4) {
        case 0: TempDir::Spit(taken, "theirs"); break;
        case 1: ASSERT_EQ(symlink(target.c_str(), taken.c_str()), 0); break;
        case 2: ASSERT_EQ(mkfifo(taken.c_str(), 0666), 0); break;
        default: ASSERT_EQ(mkdir(taken.c_str(), 0777), 0); break;
        }
        ASSERT_EQ(lchown(taken.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    }
    const std::set<std::string> before = Entries(dir.Path());
    errno = 0;
    EXPECT_EQ(ReplaceFile(target.c_str(), "new", 3, 0644), ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReplaceFileFailure(EEXIST), "the 32 names that a save of " + target +
                                              " may give its temporary file (.tmp000 to .tmp031) are all taken, the "
                                              "last " + name(31) + " (owned by " + FileOwnerName(name(31).c_str()) +
                                              "). Have them removed, then try again");
    EXPECT_NE(FileOwnerName(name(31).c_str()), FileOwnerName(target.c_str()));
    EXPECT_EQ(ReplaceFileFailure(ENOSPC), strerror(ENOSPC));
    EXPECT_EQ(TempDir::Slurp(target), "old");
    EXPECT_EQ(Entries(dir.Path()), before);
    EXPECT_EQ(TempDir::Slurp(name(0)), "theirs");

    // One of them is this account's leftover of a killed save.
    ASSERT_EQ(unlink(name(12).c_str()), 0);
    TempDir::Spit(name(12), "left");
    EXPECT_EQ(ReplaceFile(target.c_str(), "new", 3, 0644), ReplaceFileResult::kDone);
    EXPECT_EQ(TempDir::Slurp(target), "new");
    std::set<std::string> after = before;
    after.erase("doc.tmp012");
    EXPECT_EQ(Entries(dir.Path()), after);
    EXPECT_EQ(ReplaceFileFailure(EEXIST), strerror(EEXIST));
}

// Programs that save one file at once, and others that tidy its leftovers meanwhile (as a program
// does when it opens a data source): a temporary name that a save has just given up is taken by the
// next save while a tidy that opened the old file still looks at it. A tidy removes only the file
// that it found left over, so every save succeeds, the file ends as one save wrote it, and no
// temporary is left.
TEST(ReplaceFileTest, SavesAndTidiesRacingOnOneFileAllSucceed)
{
    TempDir dir;
    const std::string target = dir.File("doc");
    constexpr int kSavers = 4, kSaves = 400, kTidiers = 2;
    auto bytesOf = [](int saver, int save) {
        return std::string(512, static_cast<char>('a' + saver)) + std::to_string(save);
    };
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::vector<pid_t> tidiers;
    for (int t = 0; t < kTidiers; ++t) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(stop[1]);
            pollfd p{stop[0], POLLIN, 0};
            while (poll(&p, 1, 0) == 0)
                RemoveLeftoverTemporaries(target.c_str());
            _exit(0);
        }
        if (pid > 0)
            tidiers.push_back(pid);
    }
    close(stop[0]);
    std::vector<pid_t> savers;
    for (int s = 0; s < kSavers; ++s) {
        const pid_t pid = fork();
        if (pid == 0) {
            // A save that fails ends the saver with its errno; a file made first by another saver
            // is no failure.
            for (int i = 0; i < kSaves; ++i) {
                const std::string bytes = bytesOf(s, i);
                const ReplaceFileResult r = i % 4 == 3 ? CreateWholeFile(target.c_str(), bytes.data(), bytes.size(), -1)
                                                       : ReplaceFile(target.c_str(), bytes.data(), bytes.size(), -1);
                if (r != ReplaceFileResult::kDone && r != ReplaceFileResult::kNotDurable && r != ReplaceFileResult::kExists)
                    _exit(errno > 0 && errno < 255 ? errno : 255);
            }
            _exit(0);
        }
        if (pid > 0)
            savers.push_back(pid);
    }
    for (pid_t pid : savers) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a save failed: " << (WIFEXITED(status) ? strerror(WEXITSTATUS(status)) : "killed");
    }
    close(stop[1]);   // the tidiers end once the savers have
    for (pid_t pid : tidiers)
        EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
    ASSERT_EQ(savers.size() + tidiers.size(), static_cast<size_t>(kSavers + kTidiers));
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"doc"});
    const std::string left = TempDir::Slurp(target);
    bool oneSave = false;
    for (int s = 0; s < kSavers && !oneSave; ++s)
        for (int i = 0; i < kSaves && !oneSave; ++i)
            oneSave = left == bytesOf(s, i);
    EXPECT_TRUE(oneSave) << left.size() << " bytes";
}

// Two files saved as one set, the program killed or one access failing at each point: after the
// recovery the next user runs, both files are old or both new, and no journal is left.
TEST(ReplaceFileTest, ASaveSetIsSeenWholeAfterAKillOrAFailureAtAnyAccess)
{
    TempDir dir;
    const std::string a = dir.File("a"), b = dir.File("b"), journal = dir.File("a.jnl");
    auto reset = [&] {
        TempDir::Spit(a, "old a");
        TempDir::Spit(b, "old b");
    };
    auto save = [&] {
        BeginReplaceSet();
        bool ok = ReplaceFile(a.c_str(), "new a", 5, -1) == ReplaceFileResult::kDone &&
                  ReplaceFile(b.c_str(), "new b", 5, -1) == ReplaceFileResult::kDone;
        if (!ok) {
            AbandonReplaceSet();
            return false;
        }
        return CommitReplaceSet(journal.c_str()) == ReplaceFileResult::kDone;
    };
    auto whole = [&] {
        const std::string x = TempDir::Slurp(a), y = TempDir::Slurp(b);
        return access(journal.c_str(), F_OK) != 0 && ((x == "old a" && y == "old b") || (x == "new a" && y == "new b"));
    };
    reset();
    IoSeamReset();
    ASSERT_TRUE(save());
    const int64_t accesses = IoSeamCount(kIoAny);
    EXPECT_TRUE(whole());
    for (int64_t k = 1; k <= accesses; ++k) {
        reset();
        EXPECT_TRUE(KilledAtAccess(kIoAny, k, save)) << k;
        EXPECT_TRUE(RecoverReplaceSet(journal.c_str())) << k;
        EXPECT_TRUE(whole()) << "killed at " << k;

        reset();
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        const bool saved = save();
        IoSeamReset();
        EXPECT_TRUE(RecoverReplaceSet(journal.c_str())) << k;
        EXPECT_TRUE(whole()) << "failing at " << k;
        EXPECT_EQ(saved, TempDir::Slurp(a) == "new a") << "failing at " << k;
    }
}

// A save through a symbolic link writes the file the link leads to, in that file's directory, and
// keeps the link: a relative link, a chain of links, a link to a file still to be made. Links that
// go round in a loop fail the save and stay as they were.
TEST(ReplaceFileTest, ASaveThroughALinkWritesTheFileItLeadsToAndKeepsTheLink)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("work").c_str(), 0755), 0);
    const std::string target = dir.File("shared/doc"), hop = dir.File("shared/hop");
    TempDir::Spit(target, "old");
    struct Case {
        const char* what;
        std::string link, to, written;
    } cases[] = {
        {"absolute", dir.File("work/a"), target, target},
        {"relative", dir.File("work/r"), "../shared/doc", target},
        {"a chain", dir.File("work/c"), "../shared/hop", target},
        {"to a file still to be made", dir.File("work/n"), "../shared/new", dir.File("shared/new")},
    };
    ASSERT_EQ(symlink("doc", hop.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(symlink(c.to.c_str(), c.link.c_str()), 0);
        ASSERT_EQ(ReplaceFile(c.link.c_str(), c.what, strlen(c.what), 0644), ReplaceFileResult::kDone);
        char to[PATH_MAX] = "";
        ASSERT_GT(readlink(c.link.c_str(), to, sizeof to - 1), 0) << "the link was replaced";
        EXPECT_EQ(std::string(to), c.to);
        EXPECT_EQ(TempDir::Slurp(c.written), c.what);
    }
    EXPECT_EQ(Entries(dir.File("shared")), (std::set<std::string>{"doc", "hop", "new"}));
    EXPECT_EQ(Entries(dir.File("work")), (std::set<std::string>{"a", "r", "c", "n"}));

    const std::string loop = dir.File("work/loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    EXPECT_EQ(ReplaceFile(loop.c_str(), "x", 1, 0644), ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, ELOOP);
    char to[PATH_MAX] = "";
    EXPECT_GT(readlink(loop.c_str(), to, sizeof to - 1), 0);
    EXPECT_EQ(Entries(dir.File("work")).size(), 5u);
}

// In a directory that another account may write to (everyone's and sticky as /tmp, a team's group's,
// or everyone's) or that is another account's, a link that another account planted is not
// followed, whoever owns the directory: the save fails, neither the link nor the file it names
// changes, and the link is told by name. Nor is the user's own link there, which another account
// may have renamed into place, unless the directory is sticky and the user's. In a directory of the
// user's that no one else writes (writable by the user's own group at most, the one named as the
// user that no other account belongs to), only the administrator can have put a link, and it is
// followed.
TEST(ReplaceFileTest, ALinkAnotherAccountPlantedWhereOthersWriteIsNotFollowed)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    static std::vector<std::string> told;
    const RefusedFileTeller before = SetRefusedFileTeller([](const char* p, const char*) { told.push_back(p); });
    TempDir dir;
    const std::string mine = dir.File("mine");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // Whether this user's group is the user's own, as systems that give each user a group make it.
    const group* ownGroup = getgrgid(getegid());
    const passwd* user = getpwuid(geteuid());
    const bool privateGroup =
        ownGroup != nullptr && user != nullptr && std::string(ownGroup->gr_name) == user->pw_name &&
        (ownGroup->gr_mem[0] == nullptr ||
         (std::string(ownGroup->gr_mem[0]) == user->pw_name && ownGroup->gr_mem[1] == nullptr));
    struct Case {
        mode_t dirMode;
        bool theirDir;      // the directory belongs to the other account (else to the user)
        bool usersGroup;    // its group is the user's own (else the team's)
        bool followed;      // whether the other account's link is followed
        bool ownFollowed;   // and the user's own
    } cases[] = {{01777, false, false, false, true}, {0775, false, false, false, false},
                 {02775, false, false, false, false}, {0777, false, false, false, false},
                 {0755, false, false, true, true},    {0775, true, false, false, false},
                 {02775, true, false, false, false},  {01777, true, false, false, false},
                 {0755, true, false, false, false},   {0775, false, true, privateGroup, privateGroup}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dirMode) + (c.theirDir ? " theirs" : " mine") +
                     (c.usersGroup ? ", the user's group" : ", the team's group"));
        const std::string shared = dir.File("shared"), planted = shared + "/planted", own = shared + "/own";
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), c.theirDir ? otheruser::kUid : geteuid(), c.usersGroup ? getegid() : otheruser::kTeam),
                  0);
        ASSERT_EQ(chmod(shared.c_str(), c.dirMode), 0);
        TempDir::Spit(mine, "mine");
        ASSERT_EQ(symlink(mine.c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        told.clear();
        errno = 0;
        if (c.followed) {
            EXPECT_EQ(ReplaceFile(planted.c_str(), "theirs", 6, 0644), ReplaceFileResult::kDone);
            EXPECT_EQ(TempDir::Slurp(mine), "theirs");
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(ReplaceFile(planted.c_str(), "theirs", 6, 0644), ReplaceFileResult::kFailed);
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(TempDir::Slurp(mine), "mine");
            EXPECT_EQ(told, std::vector<std::string>{planted});
        }
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));

        ASSERT_EQ(symlink(mine.c_str(), own.c_str()), 0);
        TempDir::Spit(mine, "mine");
        EXPECT_EQ(ReplaceFile(own.c_str(), "saved", 5, 0644),
                  c.ownFollowed ? ReplaceFileResult::kDone : ReplaceFileResult::kFailed);
        EXPECT_EQ(TempDir::Slurp(mine), c.ownFollowed ? "saved" : "mine");
        ASSERT_EQ(lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(unlink(planted.c_str()), 0);
        ASSERT_EQ(unlink(own.c_str()), 0);
        ASSERT_EQ(rmdir(shared.c_str()), 0);
    }
    SetRefusedFileTeller(before);
}

// ReachFile walks a path as the system walks it: "." and ".." on the way, links to folders, the last
// name's link only when asked; and fails as the system fails: a file named with a final '/' or as a
// folder on the way (ENOTDIR), a folder on the way that does not exist (ENOENT, which it names),
// links that go round (ELOOP). Each error is the one that stat of the same path gives.
TEST(ReachFileTest, WalksAPathAsTheSystemDoes)
{
    TempDir dir;
    const std::string d = dir.File("d");
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    TempDir::Spit(d + "/f", "f");
    ASSERT_EQ(symlink("d", dir.File("to-d").c_str()), 0);
    ASSERT_EQ(symlink("f", (d + "/to-f").c_str()), 0);
    ASSERT_EQ(symlink("loop", (d + "/loop").c_str()), 0);
    struct Case {
        const char* path;
        bool followLast;
        int err;
        const char* name;   // when it is reached
        std::string real;   // the file's path, or the folder that does not exist (ENOENT)
    } cases[] = {
        {"d/f", false, 0, "f", d + "/f"},
        {"./d/sub/../f", false, 0, "f", d + "/f"},
        {"to-d/f", false, 0, "f", d + "/f"},
        {"d/to-f", false, 0, "to-f", d + "/to-f"},
        {"d/to-f", true, 0, "f", d + "/f"},
        {"d/new", true, 0, "new", d + "/new"},
        {"d/sub/", false, 0, ".", d + "/sub"},
        {"to-d/", false, 0, ".", d},
        {"d/f/", false, ENOTDIR, nullptr, ""},
        {"d/to-f/", false, ENOTDIR, nullptr, ""},
        {"d/f/g", false, ENOTDIR, nullptr, ""},
        {"d/new/", false, ENOENT, nullptr, d + "/new"},
        {"d/no/f", false, ENOENT, nullptr, d + "/no"},
        {"d/loop", true, ELOOP, nullptr, ""},
        {"d/loop/f", false, ELOOP, nullptr, ""},
    };
    const int at = open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.followLast ? " following the last name's link" : ""));
        ReachedFile r;
        errno = 0;
        const bool reached = ReachFile(at, dir.Path(), c.path, c.followLast, r);
        const int err = errno;
        EXPECT_EQ(reached, c.err == 0) << strerror(err);
        if (!reached) {
            EXPECT_EQ(err, c.err) << strerror(err);
            struct stat st;
            EXPECT_EQ(stat(dir.File(c.path).c_str(), &st), -1);
            EXPECT_EQ(errno, c.err) << "the system's own error for the path";
            EXPECT_EQ(r.missing, c.err == ENOENT ? c.real : "");
            continue;
        }
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.real, c.real);
        // The descriptor is that of the folder that holds the file.
        const std::string folder = r.name == "." ? r.real : r.real.substr(0, r.real.rfind('/'));
        struct stat held, expected;
        ASSERT_EQ(fstat(r.folder, &held), 0);
        ASSERT_EQ(stat(folder.c_str(), &expected), 0);
        EXPECT_EQ(held.st_ino, expected.st_ino);
        close(r.folder);
    }
    close(at);
    EXPECT_STREQ(strerror(ENOTDIR), "Not a directory");
}

// Whether a walk follows a link depends on who can have put it at its name, not on whose it is.
// The member walks through a folder of each kind, to a link there that leads to a folder of the
// member's own and to a link there at the name itself: in a folder that no other account may write
// to (the member's, the administrator's), every link is followed; in one that others may write to,
// none is, the member's own included (a colleague may have renamed it into place), unless the
// folder is sticky and the member's or the administrator's, where the member's own links are. A
// refused link is said by its path, where it leads and whose it is.
TEST(ReachFileTest, ALinkIsFollowedOnlyWhereNoOtherAccountCanHavePutIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kMember = 4244, kColleague = otheruser::kUid, kAdministrator = 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(home + "/notes", "the member's notes");
    for (const std::string& f : {home, home + "/notes"})
        ASSERT_EQ(chown(f.c_str(), kMember, otheruser::kTeam), 0);
    struct Case {
        uid_t folderOwner;
        mode_t mode;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {kMember, 0755, kMember, true},           {kMember, 0755, kColleague, true},
        {kAdministrator, 0755, kColleague, true}, {kMember, 02775, kMember, false},
        {kMember, 0775, kColleague, false},       {kColleague, 02775, kMember, false},
        {kColleague, 0755, kMember, false},       {kAdministrator, 0777, kMember, false},
        {kMember, 01777, kMember, true},          {kMember, 01777, kColleague, false},
        {kAdministrator, 01777, kMember, true},   {kColleague, 01777, kMember, false},
    };
    std::string expected;
    std::vector<std::string> folders;
    for (const Case& c : cases) {
        const std::string folder = dir.File("f" + std::to_string(folders.size()));
        folders.push_back(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_TRUE(otheruser::MakeLink(home, folder + "/at", c.linkOwner));
        ASSERT_TRUE(otheruser::MakeLink(home + "/notes", folder + "/name", c.linkOwner));
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, otheruser::kTeam), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::string owner = ", owned by " + (c.linkOwner == 0 ? AccountName(0) : "user id " + std::to_string(c.linkOwner));
        const std::string why = owner + " in a folder that other accounts may write to. Another account may have put it "
                                        "there, so it was not followed and nothing was written\n";
        expected += c.followed ? "notes reached\nname reached\n"
                               : "notes leads through " + folder + "/at, a symbolic link to " + home + why +
                                     "name is a symbolic link to " + home + "/notes" + why;
    }
    std::string said;
    ASSERT_EQ(otheruser::RunSaying(
        [&] {
            std::string text;
            for (const std::string& folder : folders)
                for (const std::string& path : {folder + "/at/notes", folder + "/name"}) {
                    ReachedFile r;
                    const std::string name = path.substr(path.rfind('/') + 1);
                    if (ReachFile(AT_FDCWD, "/", path, true, r)) {
                        text += name + (r.real == home + "/notes" ? " reached\n" : " reached elsewhere\n");
                        close(r.folder);
                    } else {
                        text += (errno == EACCES ? RefusedLinkText(name, r) : name + ": " + strerror(errno)) + "\n";
                    }
                }
            return text;
        },
        said, kMember, otheruser::kTeam), 0);
    EXPECT_EQ(said, expected);
}

// A file that the user names outside a data source (a report, a printed file) is reached as
// Generate Code reaches its files. Through a colleague's folder link in a team's folder, a save
// writes nothing there and says the link (or tells it by its path), and so does opening it for a
// print; the user's own link in the user's own folder is followed; a pipe at the name is refused at
// once, never waited on.
TEST(ReachFileTest, AFileTheUserNamesIsSavedOrOpenedOnlyThroughLinksThatMayBeFollowed)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    static std::vector<std::string> told;
    const RefusedFileTeller before =
        SetRefusedFileTeller([](const char* p, const char* reason) { told.push_back(std::string(p) + ": " + reason); });
    TempDir dir;
    const std::string team = dir.File("team"), home = dir.File("home"), rep2 = team + "/rep2";
    ASSERT_TRUE(otheruser::MakeFolderLinkToHome(dir.Path()));
    const std::string link = "a symbolic link to " + home + ", owned by user id " + std::to_string(otheruser::kUid) +
                             " in a folder that other accounts may write to. Another account may have put it there, so "
                             "it was not followed and nothing was written";

    std::string refused;
    errno = 0;
    EXPECT_EQ(ReplaceReachedFile((rep2 + "/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked, &refused),
              ReplaceFileResult::kFailed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(refused, "It leads through " + rep2 + ", " + link);
    EXPECT_EQ(ReplaceReachedFile((rep2 + "/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked),
              ReplaceFileResult::kFailed);
    EXPECT_EQ(told, std::vector<std::string>{rep2 + ": it is " + link});
    std::string why;
    EXPECT_EQ(OpenReachedForWriting((rep2 + "/out.pdf").c_str(), 0666, "out.pdf", why), -1);
    EXPECT_EQ(why, "out.pdf leads through " + rep2 + ", " + link);
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{}));

    ASSERT_EQ(symlink(home.c_str(), dir.File("mine").c_str()), 0);
    EXPECT_EQ(ReplaceReachedFile(dir.File("mine/spec.spc").c_str(), "report", 6, kModeOfReplacedOrMasked),
              ReplaceFileResult::kDone);
    const int fd = OpenReachedForWriting(dir.File("mine/out.pdf").c_str(), 0666, "out.pdf", why);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(write(fd, "%PDF", 4), 4);
    close(fd);
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{{"spec.spc", "report"}, {"out.pdf", "%PDF"}}));

    ASSERT_EQ(mkfifo(dir.File("pipe.pdf").c_str(), 0600), 0);
    EXPECT_EQ(EndsWithin(60, [&] {
                  std::string reason;
                  return OpenReachedForWriting(dir.File("pipe.pdf").c_str(), 0666, "pipe.pdf", reason) == -1 &&
                                 reason == "pipe.pdf is not a plain file (a link, a pipe, a device or a folder), so "
                                           "nothing was written"
                             ? 0 : 1;
              }),
              0);
    SetRefusedFileTeller(before);
}

}  // namespace
