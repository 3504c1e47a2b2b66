/*
 * Tests of DVStreamCounter, an id counter kept in a file. Init creates the counter file when it is
 * missing and leaves an existing one as it is. Next reserves a block of consecutive ids: it reads
 * the stored value, hands out the id after it and writes back the last id reserved. The fixture
 * points a FILE_SPEC at datasrc.ctr in a fresh temporary directory. Damaged files, a deleted file
 * and a counter without Init must fail without altering the file. Forked processes drawing at once
 * must get disjoint ids with no gaps.
 */
#include "app/strmcntr.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gnrl/error.h"
#include "platform/os/dossleep.h"
#include "support/temp_dir.h"

namespace {

struct Counter : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        // Every test hands this spec to Init, with the temporary directory converted into its dir
        // field and the counter's file name copied in.
        xvt_fsys_convert_str_to_dir(dir.Path().c_str(), &spec.dir);
        strcpy(spec.name, "datasrc.ctr");
    }
    void TearDown() override { gError.Clear(); }
    std::string Path() const { return dir.File("datasrc.ctr"); }

    TempDir dir;
    FILE_SPEC spec{};
};

TEST_F(Counter, ANewFileHandsOutIdsInBlocks)
{
    DVStreamCounter c;
    ASSERT_EQ(c.Init(&spec), 0);
    // A new file holds a format byte followed by a value of zero.
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\0", 5));
    int32_t first = -1;
    ASSERT_EQ(c.Next(first, 1), 0);
    // Starting from a stored 0, a block of one gives the id 1, and the stored value becomes 1.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(TempDir::Slurp(Path()), std::string("\x02\0\0\0\x01", 5));

    TempDir::Spit(Path(), std::string("\x02\0\0\0\x07", 5));
    ASSERT_EQ(c.Next(first, 5), 0);
    // The 7 spat into the file stands for draws made elsewhere. Next reads the file rather than a
    // cached value, so a block of 5 starts at 8 and the file then holds 12.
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
    // Each damaged file makes Next fail with the listed code and is left byte for byte as it was.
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
    // A counter on which Init was never called fails with 20004, not with the file layer's 20055
    // seen above.
    EXPECT_EQ(uninitialised.Next(first, 1), 20004);
}

// Processes that all start on a missing file, make it at once and draw ids: every id from 1 up is
// handed out exactly once.
TEST_F(Counter, RacingProcessesDrawDisjointGapFreeIds)
{
    // Draws alternate between blocks of 1 and 2, so each process takes 20 of each, 60 ids in all.
    // The four processes take 240, which the size check below expects.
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
            // Each child blocks on the go pipe until the parent writes one byte per process, so
            // all of them start together on the missing file.
            if (read(go[0], &b, 1) != 1)
                _exit(2);
            DosSetSleepPercent(1);
            DVStreamCounter c;
            if (c.Init(&spec) != 0)
                _exit(3);
            for (int i = 0; i < kDraws; ++i) {
                // Each record sent to the parent is the block's first id followed by its length.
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
    // The parent closes the pipe ends it does not use, so reading from out ends at EOF once every
    // child has exited.
    close(go[0]);
    close(out[1]);
    ASSERT_EQ(write(go[1], "gggg", kProcs), kProcs);
    close(go[1]);
    std::vector<int32_t> ids;
    int32_t pair[2];
    // Each record is expanded into the ids it covers. For example, {7, 2} adds 7 and 8.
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
    // After sorting, the id at position i must equal i+1, so any duplicate or gap makes this fail.
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], static_cast<int32_t>(i + 1));
}

}  // namespace
