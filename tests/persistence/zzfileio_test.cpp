/*
 * Tests the read and write wrappers over standard streams and over user hooks. ZZioMode and the
 * installed hooks are global, so TearDown restores mode 1 and clears all four hooks after each
 * test.
 */
#include "persistence/zzfileio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "persistence/zzmsg.h"
#include "support/capture_console.h"

namespace {

struct FileIOTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override { ZZstatus = 0; }
    void TearDown() override
    {
        ZZstatus = 0;
        ZZioMode = 1;
        ZZsetUserIO(nullptr, nullptr, nullptr, nullptr);
    }
};

int hookCalls = 0;
// Each hook bumps hookCalls through the comma operator and ignores the requested count: the read
// gives 3, the write half the request.
int ThreeBytes(void*, void*, int) { return ++hookCalls, 3; }
int HalfWritten(void*, const void*, int n) { return ++hookCalls, n / 2; }

TEST_F(FileIOTest, StandardStreamReadsWholeItemsOrNothing)
{
    char data[] = "12345";
    // Five bytes against a 12-byte request: the wrapper returns 0 rather than a partial count,
    // prints the shortfall and leaves ZZstatus alone.
    FILE* f = fmemopen(data, 5, "rb");
    char buf[16];
    EXPECT_EQ(ZZfileRead(f, buf, 12), 0);
    EXPECT_EQ(console.Text(), "error: reading 12 bytes, but only 0 read in\n");
    EXPECT_EQ(ZZstatus, 0) << "a short read is the reader's to judge";
    fclose(f);
}

TEST_F(FileIOTest, HooksAreUsedOnlyInModeTwoWithBothInstalled)
{
    char data[] = "abcdef";
    FILE* f = fmemopen(data, 6, "rb");
    char buf[8];
    ZZioMode = 2;
    // Hooks replace the standard stream only in mode 2, and only once both the read and write
    // hooks are set.
    ZZsetUserIO(nullptr, &ThreeBytes, nullptr, nullptr);
    EXPECT_FALSE(ZZuserIOReady());
    hookCalls = 0;
    EXPECT_EQ(ZZfileRead(f, buf, 2), 2) << "only the read hook: the standard stream is read";
    EXPECT_EQ(hookCalls, 0);
    fclose(f);

    ZZsetUserIO(nullptr, &ThreeBytes, &HalfWritten, nullptr);
    EXPECT_TRUE(ZZuserIOInstalled());
    int stream = 0;
    EXPECT_EQ(ZZfileRead(&stream, buf, 8), 3);
    EXPECT_EQ(console.Text(), "") << "the hooks' counts are returned unreported";
    // The write asks for 8 and gets 4 from the hook, which sets kZZioFailed.
    EXPECT_EQ(ZZfileWrite(&stream, buf, 8), 4);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_NE(ZZstatus & kZZioFailed, 0) << "a short write is a failure in every mode";
}

TEST_F(FileIOTest, FailedStandardWriteIsReportedAndSetsTheBit)
{
    // /dev/null opened for reading makes the write fail, giving 0 and the failure bit.
    FILE* f = fopen("/dev/null", "r");
    EXPECT_EQ(ZZfileWrite(f, "abcd", 4), 0);
    EXPECT_EQ(console.Text(), "error: write for 4 bytes, only 0 written\n");
    EXPECT_NE(ZZstatus & kZZioFailed, 0);
    fclose(f);
}

} // namespace
