#include "repository/strmcntr.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "platform/os/dossleep.h"
#include "support/capture_console.h"
#include "support/io_kill.h"
#include "support/temp_dir.h"

namespace {

struct Counter : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        xvt_fsys_convert_str_to_dir(dir.Path().c_str(), &spec.dir);
        strcpy(spec.name, "datasrc.ctr");
    }
    void TearDown() override { gError.Clear(); }
    std::string Path() const { return dir.File("datasrc.ctr"); }
    // The ids in use cannot be told (the data source's files fail).
    static int32_t CannotTell()
    {
        DVSetCodeAt(20004, __LINE__, __FILE__);
        return -1;
    }

    TempDir dir;
    FILE_SPEC spec{};
};

TEST_F(Counter, ANewFileHandsOutIdsInBlocks)
{
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec), 0);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\0", 5));
    int32_t first = -1;
    ASSERT_EQ(c.Next(first, 1), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x01", 5));

    TempDir::Spit(Path(), std::string("\x02\0\0\0\x07", 5));
    ASSERT_EQ(c.Next(first, 5), 0);
    EXPECT_EQ(first, 8);   // 8 .. 12 are the caller's
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x0C", 5));

    // An existing file is never rewritten by Init, whatever it holds.
    DVStreamCounter again;
    ASSERT_EQ(again.Init(&spec), 0);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x0C", 5));
}

TEST_F(Counter, DamagedOrMissingFilesFailAndStayAsTheyWere)
{
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec), 0);
    struct Case {
        std::string bytes;   // the file's content before Next
        int32_t code;
    } cases[] = {
        {std::string("\x03\0\0\0\x05", 5), 20004},   // wrong format byte
        {std::string("\x02", 1), 20004},             // the value is missing
    };
    for (const Case& k : cases) {
        TempDir::Spit(Path(), k.bytes);
        int32_t first = -1;
        EXPECT_EQ(c.Next(first, 1), k.code);
        gError.Clear();
        EXPECT_EQ(TempDir::Slurp(Path()), k.bytes);
    }
    // Initialised once: a deleted file is not made again, and Next gives the file layer's code.
    unlink(Path().c_str());
    EXPECT_EQ(c.Init(&spec), 0);
    int32_t first = -1;
    EXPECT_EQ(c.Next(first, 1), 20055);
    gError.Clear();
    DVStreamCounter uninitialised;
    EXPECT_EQ(uninitialised.Next(first, 1), 20004);
}

// Ids run from 1 to 0x7FFFFFFF. A counter that would hand out an id past the top (or wrap round to
// one at or below 0) or that holds less than 0 is refused, named with what it holds on the console,
// and left as it is; every id up to the top is still handed out.
TEST_F(Counter, NoIdIsHandedOutPastTheTopOrAtOrBelowZero)
{
    auto bytes = [](uint32_t v) {
        return std::string{'\x02', char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    struct Case {
        uint32_t held;
        int32_t n;
        int32_t first;       // 0: refused
        const char* said;    // what the console says of it
    } cases[] = {
        {0x7FFFFFFE, 1, 0x7FFFFFFF, nullptr},
        {0x7FFFFFFB, 4, 0x7FFFFFFC, nullptr},
        {0x7FFFFFFF, 1, 0, "it holds 2147483647: no id is left above it (ids end at 2147483647)"},
        {0x7FFFFFFC, 4, 0, "it holds 2147483644: fewer than 4 ids are left above it (ids end at 2147483647)"},
        {0x80000000, 1, 0, "it holds -2147483648, below 0"},
        {0xFFFFFFFF, 1, 0, "it holds -1, below 0"},
    };
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec), 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.held);
        CaptureConsole console;
        TempDir::Spit(Path(), bytes(k.held));
        int32_t first = -1;
        const int32_t code = c.Next(first, k.n);
        gError.Clear();
        if (k.first != 0) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(first, k.first);
            EXPECT_EQ(TempDir::Slurp(Path()), bytes(static_cast<uint32_t>(k.first + (k.n - 1))));
            continue;
        }
        EXPECT_EQ(code, 20004);
        EXPECT_EQ(TempDir::Slurp(Path()), bytes(k.held));
        EXPECT_NE(console.Text().find("Counter file " + Path() + " cannot be used: " + k.said + "\n"), std::string::npos)
            << console.Text();
    }
}

// Knowing the highest id in use, a counter never starts again from 0: a missing file, or one shorter
// than its five bytes, is made from that id, at Init and at Next, and the console says so once for
// each rebuild. A first byte that is wrong is no loss to mend: the counter is named with the reason
// on the console and left as it is. When the ids in use cannot be told, nothing is made.
TEST_F(Counter, AMissingOrShortFileIsRebuiltFromTheHighestIdInUse)
{
    CaptureConsole console;
    int32_t inUse = 41;
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec, [&] { return inUse; }), 0);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x29", 5));
    int32_t first = -1;
    ASSERT_EQ(c.Next(first, 2), 0);
    EXPECT_EQ(first, 42);

    inUse = 0x150;
    for (const std::string& left : {std::string(), std::string("\x02"), std::string("\x02\0\0\x09", 4)}) {
        TempDir::Spit(Path(), left);
        ASSERT_EQ(c.Next(first, 1), 0) << left.size();
        EXPECT_EQ(first, inUse + 1) << left.size();
        EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\x01", 4) + char(inUse + 1));
        inUse = first;   // handed out: in use from now on
    }
    unlink(Path().c_str());
    ASSERT_EQ(c.Next(first, 1), 0);
    EXPECT_EQ(first, inUse + 1);
    const std::string said = console.Text();
    EXPECT_NE(said.find("Counter file " + Path() + " was missing: rebuilt from the highest id in use, 41\n"),
              std::string::npos) << said;
    EXPECT_NE(said.find("Counter file " + Path() + " was cut short: rebuilt from the highest id in use, 336\n"),
              std::string::npos) << said;
    size_t rebuilt = 0;
    for (size_t at = said.find("rebuilt"); at != std::string::npos; at = said.find("rebuilt", at + 1))
        ++rebuilt;
    EXPECT_EQ(rebuilt, 5u);

    const std::string wrong("\x03\0\0\0\x05", 5);
    TempDir::Spit(Path(), wrong);
    EXPECT_EQ(c.Next(first, 1), 20004);
    gError.Clear();
    EXPECT_EQ(TempDir::Slurp(Path()), wrong);
    EXPECT_NE(console.Text().find("Counter file " + Path() + " cannot be used: its first byte is 3, not 2\n"),
              std::string::npos) << console.Text();

    unlink(Path().c_str());
    DVStreamCounter unknown;
    EXPECT_EQ(unknown.Init(&spec, CannotTell), 20004);
    gError.Clear();
    EXPECT_NE(access(Path().c_str(), F_OK), 0) << "made without knowing the ids in use";
}

// A whole counter below the highest id in use (an older backup put back) is raised to it when a
// program starts with it, and one that goes back below what the running program has seen is
// raised at its next draw; the console says so each time. A counter at or above the ids in use is
// left as it is, and one that cannot be checked (the ids in use cannot be told) is not used.
TEST_F(Counter, ACounterBelowTheIdsInUseIsRaisedToThem)
{
    CaptureConsole console;
    const int32_t inUse = 41;
    struct Case {
        std::string bytes;
        std::string after;
        const char* said;
    } cases[] = {
        {std::string("\x02\0\0\0\x01", 5), std::string("\x02\0\0\0\x29", 5), " held 1, below the ids in use: rebuilt from the highest id in use, 41\n"},
        {std::string("\x02\0\0\0\x29", 5), std::string("\x02\0\0\0\x29", 5), nullptr},
        {std::string("\x02\0\0\0\x32", 5), std::string("\x02\0\0\0\x32", 5), nullptr},
    };
    for (const Case& k : cases) {
        console.Clear();
        TempDir::Spit(Path(), k.bytes);
        DVStreamCounter c;
        ASSERT_EQ(c.Init(&spec, [&] { return inUse; }), 0);
        EXPECT_EQ(TempDir::Slurp(Path()), k.after);
        if (k.said != nullptr) {
            EXPECT_NE(console.Text().find("Counter file " + Path() + k.said), std::string::npos) << console.Text();
        } else {
            EXPECT_EQ(console.Text().find("Counter file"), std::string::npos) << console.Text();
        }
    }

    // Put back while the program runs: its next draw goes on above both the ids in use and what it
    // handed out itself.
    console.Clear();
    DVStreamCounter running;
    ASSERT_EQ(running.Init(&spec, [&] { return inUse; }), 0);
    int32_t first = 0;
    ASSERT_EQ(running.Next(first, 3), 0);
    EXPECT_EQ(first, 51);
    TempDir::Spit(Path(), std::string("\x02\0\0\0\x05", 5));
    ASSERT_EQ(running.Next(first, 1), 0);
    EXPECT_EQ(first, 54);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x36", 5));
    EXPECT_NE(console.Text().find("Counter file " + Path() +
                                  " went back to 5, below the ids in use: rebuilt from the highest id in use, 53\n"),
              std::string::npos)
        << console.Text();

    const std::string low("\x02\0\0\0\x01", 5);
    TempDir::Spit(Path(), low);
    DVStreamCounter unknown;
    EXPECT_EQ(unknown.Init(&spec, CannotTell), 20004);
    gError.Clear();
    EXPECT_FALSE(unknown.IsInitialised());
    EXPECT_EQ(TempDir::Slurp(Path()), low);
}

// Ids in use that the counter is not raised to (near the top, or carried only by a file that is no
// document) are stepped over: every draw hands out ids around them, a block of several as well,
// and what carries each is said while the counter stands below it. The last 65536 ids are kept
// for sessions: a record's draw is refused there, naming the counter, and a session's goes on;
// none is handed out when only ids in use are left.
TEST_F(Counter, IdsInUseAboveTheFloorAreSteppedOverAndTheLastIdsAreKeptForSessions)
{
    auto bytes = [](uint32_t v) {
        return std::string{'\x02', char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    CaptureConsole console;
    DVIdsInUse inUse(41);
    inUse.stepOver = {42, 45, 0x7FFFFFFE};
    inUse.carriers = {{42, "42 is a file's", "", ""}, {0x7FFFFFFE, "the top is a record's", "", ""}};
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec, [&] { return inUse; }), 0);
    EXPECT_EQ(TempDir::Slurp(Path()), bytes(41));
    EXPECT_NE(console.Text().find("42 is a file's\n"), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find("the top is a record's\n"), std::string::npos) << console.Text();
    struct Draw {
        int32_t n;
        int32_t first;
    } draws[] = {{1, 43}, {2, 46}, {1, 48}};   // 44 alone is left below 45
    for (const Draw& d : draws) {
        int32_t first = 0;
        ASSERT_EQ(c.Next(first, d.n), 0);
        EXPECT_EQ(first, d.first);
    }
    // Once the counter stands above an id stepped over, what carries it is no longer told.
    console.Clear();
    DVStreamCounter next;
    ASSERT_EQ(next.Init(&spec, [&] { return inUse; }), 0);
    EXPECT_EQ(console.Text().find("42 is a file's"), std::string::npos) << "told below the counter";
    EXPECT_NE(console.Text().find("the top is a record's\n"), std::string::npos) << console.Text();
    int32_t first = 0;

    struct Case {
        uint32_t held;
        int32_t limit;
        int32_t first;       // 0: refused
        const char* said;
    } cases[] = {
        {kLastRecordId - 1, kLastRecordId, kLastRecordId, nullptr},
        {kLastRecordId, kLastRecordId, 0,
         "it holds 2147418111: no id is left above it for a record (ids end at 2147483647, and the last 65536 are kept "
         "for the sessions of checked-out categories)"},
        {kLastRecordId, kLastId, kLastRecordId + 1, nullptr},
        {0x7FFFFFFD, kLastId, 0x7FFFFFFF, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.held);
        console.Clear();
        TempDir::Spit(Path(), bytes(k.held));
        first = 0;
        const int32_t code = c.Next(first, 1, k.limit);
        gError.Clear();
        if (k.first != 0) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(first, k.first);
            continue;
        }
        EXPECT_EQ(code, 20004);
        EXPECT_EQ(TempDir::Slurp(Path()), bytes(k.held));
        EXPECT_NE(console.Text().find("Counter file " + Path() + " cannot be used: " + k.said + "\n"),
                  std::string::npos)
            << console.Text();
    }
    inUse.stepOver = {0x7FFFFFFF};
    TempDir::Spit(Path(), bytes(0x7FFFFFFE));
    DVStreamCounter last;
    ASSERT_EQ(last.Init(&spec, [&] { return inUse; }), 0);
    console.Clear();
    EXPECT_EQ(last.Next(first, 1), 20004);
    gError.Clear();
    EXPECT_EQ(TempDir::Slurp(Path()), bytes(0x7FFFFFFE));
    EXPECT_NE(console.Text().find("Counter file " + Path() +
                                  " cannot be used: it holds 2147483646: the ids left above it are in use\n"),
              std::string::npos)
        << console.Text();
}

// Files that carry ids stepped over are told a line each up to kFilesToldOneByOne of them; more are
// told in one line with their count and the first and the last by id, files at or below the counter
// left out. Ids that records carry are told a line each whatever the files' count.
TEST_F(Counter, ManyFilesSteppedOverAreToldInOneLine)
{
    for (size_t files : {kFilesToldOneByOne, kFilesToldOneByOne + 1}) {
        SCOPED_TRACE(files);
        TempDir::Spit(Path(), std::string("\x02\0\0\0\x0A", 5));   // holds 10
        DVIdsInUse inUse(5);
        // One file below the counter, then the files above it in reverse order of their ids.
        inUse.carriers.push_back({8, "line of 8", "f8 (owned by a)", "file 8"});
        for (size_t i = files; i > 0; --i) {
            const auto id = static_cast<int32_t>(20 + i);
            inUse.stepOver.push_back(id);
            inUse.carriers.push_back({id, "line of " + std::to_string(id), "f" + std::to_string(id) + " (owned by b)",
                                      "file"});
        }
        inUse.carriers.push_back({0x7FFFFFF0, "the records' line", "", "records"});
        std::sort(inUse.stepOver.begin(), inUse.stepOver.end());
        CaptureConsole console;
        DVStreamCounter c;
        ASSERT_EQ(c.Init(&spec, [&] { return inUse; }), 0);
        const std::string said = console.Text();
        EXPECT_EQ(said.find("8"), std::string::npos) << said;
        EXPECT_NE(said.find("the records' line\n"), std::string::npos) << said;
        const std::string last = std::to_string(20 + files);
        if (files == kFilesToldOneByOne) {
            for (size_t i = 1; i <= files; ++i)
                EXPECT_NE(said.find("line of " + std::to_string(20 + i) + "\n"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("line of"), std::string::npos) << said;
            EXPECT_NE(said.find(std::to_string(files) + " files that no record names are named like documents' files "
                                                         "after ids above the counter's, from f21 (owned by b), named "
                                                         "after 21, to f" +
                                last + " (owned by b), named after " + last + "."),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'),
                  static_cast<long>(files == kFilesToldOneByOne ? files + 1 : 2));
    }
}

// A program killed at any file access while it mends a short counter leaves it short (the next
// one mends it) or whole; a failed access leaves the same and fails the draw.
TEST_F(Counter, AKillOrFailureWhileMendingAShortFileLeavesItShortOrWhole)
{
    const std::string whole("\x02\0\0\0\x63", 5);
    auto draw = [&] {
        DVStreamCounter c;
        int32_t first = 0;
        return c.Init(&spec, [] { return int32_t{99}; }) == 0 && c.Next(first, 1) == 0 ? first : 0;
    };
    for (int64_t k = 1;; ++k) {
        TempDir::Spit(Path(), std::string("\x02", 1));
        if (!KilledAtAccess(kIoAny, k, draw))
            break;
        const std::string left = TempDir::Slurp(Path());
        EXPECT_TRUE(left == std::string("\x02", 1) || left == whole || left == std::string("\x02\0\0\0\x64", 5)) << k;
        EXPECT_GE(draw(), 100) << k;
    }
    for (int64_t k = 1; k < 20; ++k) {
        TempDir::Spit(Path(), std::string("\x02", 1));
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        const int32_t got = draw();
        IoSeamReset();
        gError.Clear();
        if (got != 0) {
            EXPECT_EQ(got, 100) << k;
        }
        EXPECT_GE(draw(), 100) << k;
    }
}

// Processes that all start on a missing file, make it at once and draw ids: every id from 1 up is
// handed out exactly once.
TEST_F(Counter, RacingProcessesDrawDisjointGapFreeIds)
{
    constexpr int kProcs = 4, kDraws = 40;
    int go[2], out[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(out), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char b;
            if (read(go[0], &b, 1) != 1)
                _exit(2);
            DosSetSleepPercent(1);
            DVStreamCounter c;
            if (c.Init(&spec) != 0)
                _exit(3);
            for (int i = 0; i < kDraws; ++i) {
                int32_t ids[2] = {0, 0};
                if (c.Next(ids[0], 1 + i % 2) != 0)
                    _exit(4);
                ids[1] = 1 + i % 2;
                if (write(out[1], ids, sizeof ids) != static_cast<ssize_t>(sizeof ids))
                    _exit(5);
            }
            _exit(0);
        }
        kids.push_back(pid);
    }
    close(go[0]);
    close(out[1]);
    ASSERT_EQ(write(go[1], "gggg", kProcs), kProcs);
    close(go[1]);
    std::vector<int32_t> ids;
    int32_t pair[2];
    while (read(out[0], pair, sizeof pair) == static_cast<ssize_t>(sizeof pair))
        for (int32_t k = 0; k < pair[1]; ++k)
            ids.push_back(pair[0] + k);
    close(out[0]);
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), static_cast<size_t>(kProcs * (kDraws / 2) * 3));
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], static_cast<int32_t>(i + 1));
}

}  // namespace
