/*
 * Tests two allocators that hand out pieces of a stream and keep free pieces chained through a
 * long stored at the start of each piece. DVStreamNodeAlloc has one list of nodes, whose head is a
 * long at its head position. DVStreamAlloc sorts requests into size classes, with one list head
 * per class in a table at the stream's start, and it stores a class long after each block's link.
 * When a list is empty, Allocate grows the stream by a batch, chains the batch and returns its
 * first piece; Free puts a piece back. Bad sizes give 0, and bad positions or classes get a
 * report, without changing the file.
 */
#include "foundation/stralloc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/memstrm.h"
#include "platform/os/ioseam.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

// Reads the long stored at a position; -99 remains if the read gives nothing.
int32_t LongAt(DVStream& s, int32_t position)
{
    int32_t v = -99;
    s.SetPosition(position, 0);
    s.Read(v);
    return v;
}

struct StreamAllocTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        IoSeamReset();
        path = dir.File("alloc");
        TempDir::Spit(path, "");
    }
    void TearDown() override
    {
        IoSeamReset();
        gError.Clear();
        SetDebugLevel(kDebugLow);
    }
    void OpenFile(DVFileStream& f, bool ascii = false)
    {
        f.SetName(path.c_str());
        f.Open(kFileReadWrite);
        f.SetASCII(ascii);
        ASSERT_FALSE(ErrorPending());
    }
    TempDir dir;
    std::string path;
};

TEST_F(StreamAllocTest, NodeBatchOfAnEmptyBinaryFile)
{
    DVFileStream f;
    OpenFile(f);
    DVStreamNodeAlloc a(&f);
    a.Create();
    CaptureConsole console;
    // An empty list takes a batch: a 4-byte head at 0, then 62 nodes of 508 bytes, 4 + 62 * 508 =
    // 31500 bytes. The first node, at 4, is handed out, and the head points to the second.
    EXPECT_EQ(a.Allocate(508), 4);
    EXPECT_EQ(console.Text(), "Allocating 62 nodes \n");
    EXPECT_EQ(f.GetSize(), 4 + 62 * 508);
    EXPECT_EQ(LongAt(f, 0), 512);                // the head: the second node
    EXPECT_EQ(LongAt(f, 512), 1020);             // chained on
    EXPECT_EQ(LongAt(f, 4 + 61 * 508), 0);       // the 62nd node ends the list
    EXPECT_EQ(a.Allocate(508), 512);
    a.Free(4);
    EXPECT_EQ(a.Allocate(508), 4);               // freed nodes come back first
    EXPECT_FALSE(ErrorPending());

    // Zero, negative and 32001-byte requests give 0, with no code and no growth of the stream.
    for (int32_t bad : {0, -1, 32001}) {
        EXPECT_EQ(a.Allocate(bad), 0);
        EXPECT_FALSE(ErrorPending());
    }
    EXPECT_EQ(f.GetSize(), 4 + 62 * 508);
    f.Close();
}

TEST_F(StreamAllocTest, NodeAllocatorOpensAnExistingHead)
{
    DVMemStream m;
    m.SetASCII(true);
    m.Write(1L);  // something ahead of the head
    DVStreamNodeAlloc a(&m);
    a.Create();
    // Create puts the head where the stream stands, after the 12-byte ASCII long, and the first
    // node follows the 12-byte head at 24.
    EXPECT_EQ(a.GetHeadPosition(), 12);
    EXPECT_EQ(a.Allocate(844), 24);
    m.SetPosition(12, 0);
    DVStreamNodeAlloc b(&m);
    b.Open();
    EXPECT_EQ(b.GetHeadPosition(), 12);
    EXPECT_EQ(m.GetPosition(), 24);
    EXPECT_EQ(b.Allocate(844), 24 + 844);
    // b's first node is a's second, found through the shared head. The size, 24 + 37 * 844, is
    // still a's single batch of 37 nodes.
    EXPECT_EQ(m.GetSize(), 24 + 37 * 844);
}

TEST_F(StreamAllocTest, ClassesAndBlockSizesOfTheWorkedExample)
{
    DVMemStream bin;
    DVStreamAlloc a(&bin, 100, 128);
    EXPECT_EQ(a.GetLongWidth(), 4);
    struct Case {
        int32_t n, cls, block;
    };
    // Class 0 has 128-byte blocks, class 1 has 256 and class 99 has 12800, and class 100 holds
    // 32000-byte blocks. The boundaries are that 100 bytes fit class 0 but 120 need class 1, 12784
    // fit class 99 but 12792 go to class 100, and class 100 takes up to 31992.
    for (const Case& c : {Case{100, 0, 128}, Case{120, 1, 256}, Case{12784, 99, 12800}, Case{12792, 100, 32000},
                          Case{31992, 100, 32000}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(a.ClassOf(c.n), c.cls);
        EXPECT_EQ(a.BlockSize(a.ClassOf(c.n)), c.block);
    }
    DVMemStream asc;
    asc.SetASCII(true);
    DVStreamAlloc b(&asc, 100, 128);
    // With 12-byte ASCII longs, 116 bytes need class 1's 256-byte blocks.
    EXPECT_EQ(b.GetLongWidth(), 12);
    EXPECT_EQ(b.ClassOf(116), 1);
}

TEST_F(StreamAllocTest, BlockBatchesAndFreeLists)
{
    DVFileStream f;
    OpenFile(f);
    DVStreamAlloc a(&f, 100, 128);
    a.Create();
    // Create writes the table of 101 list heads, classes 0 to 100 at 4 bytes each, which is 404
    // bytes.
    ASSERT_EQ(f.GetSize(), 404);
    CaptureConsole console;
    int32_t first = a.Allocate(100);
    EXPECT_EQ(console.Text(), "Allocating 250 nodes \n");
    // Class 0 takes a batch of 250 blocks of 128 bytes, 32000 bytes in all. The first block, at
    // 404, is handed out past its link and class longs, at 412.
    EXPECT_EQ(first, 404 + 8);
    EXPECT_EQ(f.GetSize(), 404 + 250 * 128);
    EXPECT_EQ(LongAt(f, 0), 404 + 128);          // class 0 list head
    EXPECT_EQ(LongAt(f, 404 + 128), 404 + 256);  // next free block
    EXPECT_EQ(LongAt(f, 404 + 4), 0);            // class of the block
    EXPECT_EQ(LongAt(f, 404 + 249 * 128), 0);    // the last block ends the list
    EXPECT_EQ(LongAt(f, 404 + 249 * 128 + 4), 0);
    std::string bytes = TempDir::Slurp(path);
    EXPECT_EQ(bytes.substr(404 + 8, 120), std::string(120, '\0'));  // data areas zero-filled

    int32_t big = a.Allocate(12792);
    EXPECT_EQ(big, 404 + 250 * 128 + 8);
    // A 12792-byte request takes one 32000-byte class 100 block at the end. The batch holds only
    // that block, so the list head at 400 stays 0.
    EXPECT_EQ(LongAt(f, 100 * 4), 0);  // a lone 32000-byte block leaves its list empty
    EXPECT_EQ(LongAt(f, big - 4), 100);
    EXPECT_EQ(f.GetSize(), 404 + 250 * 128 + 32000);

    console.Clear();
    int32_t pair = a.Allocate(12784);  // class 99: blocks of 12800, two to a batch
    EXPECT_EQ(console.Text(), "Allocating 2 nodes \n");
    // Class 99 takes two 12800-byte blocks. The second goes on the list at 396, ends the list, and
    // records class 99 in its class long.
    EXPECT_EQ(LongAt(f, 99 * 4), pair - 8 + 12800);
    EXPECT_EQ(LongAt(f, pair - 8 + 12800), 0);
    EXPECT_EQ(LongAt(f, pair - 8 + 12800 + 4), 99);

    int32_t size = f.GetSize();
    // 31993 is one byte over class 100's limit. Like 0 and -5, it gives 0 and leaves the stream as
    // it was.
    EXPECT_EQ(a.Allocate(31993), 0);
    EXPECT_EQ(a.Allocate(0), 0);
    EXPECT_EQ(a.Allocate(-5), 0);
    EXPECT_EQ(f.GetSize(), size);
    EXPECT_FALSE(ErrorPending());

    // What the caller wrote into a block stays while it is free.
    for (int32_t block : {first, big}) {
        f.SetPosition(block, 0);
        f.Write(int32_t{30001});
    }
    a.Free(big);
    EXPECT_EQ(LongAt(f, 100 * 4), big - 8);
    // A block freed goes below the list's head: the head first, then the block.
    a.Free(first);
    // Free writes only the header, so the caller's 30001 in the data area survives.
    EXPECT_EQ(LongAt(f, first), 30001);
    EXPECT_EQ(LongAt(f, 0), 404 + 128);
    EXPECT_EQ(LongAt(f, 404 + 128), 404);
    EXPECT_EQ(LongAt(f, 404), 404 + 256);
    EXPECT_EQ(a.Allocate(1), 404 + 128 + 8);
    // A block handed out again begins with a long 0 until its caller writes it: it holds no
    // version of what was in it.
    EXPECT_EQ(a.Allocate(1), first);
    EXPECT_EQ(LongAt(f, first), 0);
    EXPECT_EQ(a.Allocate(20000), big);
    EXPECT_EQ(LongAt(f, big), 0);
    EXPECT_FALSE(ErrorPending());
    f.Close();
}

TEST_F(StreamAllocTest, FreeRefusesAClassOutsideTheTable)
{
    DVFileStream f;
    OpenFile(f);
    DVStreamAlloc a(&f, 100, 128);
    a.Create();
    int32_t block = a.Allocate(50);
    for (int32_t bad : {-1, 101, 0x7FFFFFFF}) {
        SCOPED_TRACE(bad);
        // block - 4 is the block's class long, which is overwritten here with a class outside
        // 0..100.
        f.SetPosition(block - 4, 0);
        f.Write(bad);
        std::string before = TempDir::Slurp(path);
        SetDebugLevel(kDebugHigh);
        CaptureConsole console;
        a.Free(block);
        EXPECT_FALSE(ErrorPending());
        EXPECT_NE(console.Text().find("File#11"), std::string::npos);
        EXPECT_EQ(TempDir::Slurp(path), before);
    }
    f.Close();
}

// Positions handed to Free come from index entries and tree links: garbage in either is
// reported and changes no list, however far outside the file it points.
TEST_F(StreamAllocTest, FreeRefusesPositionsThatCannotBeAPiece)
{
    DVFileStream f;
    OpenFile(f);
    DVStreamAlloc a(&f, 100, 128);
    a.Create();
    const int32_t block = a.Allocate(50);
    ASSERT_EQ(block, 404 + 8);
    DVStreamNodeAlloc nodes(&f);
    f.SetPosition(0, 2);
    const int32_t head = f.GetPosition();
    nodes.Create();
    ASSERT_GT(nodes.Allocate(508), head);
    const std::string before = TempDir::Slurp(path);
    SetDebugLevel(kDebugHigh);
    struct Case {
        bool node;
        int32_t position;
    };
    // 0 and 7 fall inside the class table, and 404 + 7 is one byte short of the first block's data
    // at 412. For nodes, head is the list's own head rather than a node.
    for (const Case& c : {Case{false, INT32_MIN}, Case{false, -1}, Case{false, 0}, Case{false, 7},
                          Case{false, 404 + 7}, Case{false, INT32_MAX}, Case{true, INT32_MIN},
                          Case{true, -4}, Case{true, 0}, Case{true, head}}) {
        SCOPED_TRACE(testing::Message() << (c.node ? "node " : "block ") << c.position);
        CaptureConsole console;
        if (c.node)
            nodes.Free(c.position);
        else
            a.Free(c.position);
        EXPECT_FALSE(ErrorPending());
        EXPECT_NE(console.Text().find("File#11"), std::string::npos);
        EXPECT_EQ(TempDir::Slurp(path), before);
    }
    f.Close();
}

TEST_F(StreamAllocTest, AFailureAtEachAccessGivesZeroAndLeavesNoCode)
{
    // Measure the accesses of one allocation, then fail each in turn.
    int64_t accesses = 0;
    {
        DVFileStream f;
        OpenFile(f);
        DVStreamAlloc a(&f, 100, 128);
        a.Create();
        a.Allocate(100);
        // Counting starts here, so accesses covers only an Allocate served from the list that the
        // first call built.
        IoSeamReset();
        a.Allocate(100);
        accesses = IoSeamCount(kIoAny);
        f.Close();
    }
    ASSERT_GT(accesses, 4);
    for (int64_t k = 1; k <= accesses; ++k) {
        SCOPED_TRACE(k);
        TempDir::Spit(path, "");
        DVFileStream f;
        OpenFile(f);
        DVStreamAlloc a(&f, 100, 128);
        a.Create();
        int32_t first = a.Allocate(100);
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        int32_t got = a.Allocate(100);
        EXPECT_FALSE(ErrorPending());
        EXPECT_EQ(IoSeamFailures(), 1);
        int32_t again = a.Allocate(100);
        // After the failure the allocator still works, and it hands out neither the first block
        // nor whatever the failed call returned.
        EXPECT_NE(again, 0);
        EXPECT_NE(again, first);
        EXPECT_NE(again, got);
        f.Close();
        gError.Clear();
    }
}

TEST_F(StreamAllocTest, TwoProcessesNeverReceiveTheSameBlock)
{
    {
        DVFileStream f;
        OpenFile(f);
        DVStreamAlloc a(&f, 100, 128);
        a.Create();
        f.Close();
    }
    constexpr int kChildren = 3;
    constexpr int kEach = 300;  // more than one batch each
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            DVFileStream f;
            f.SetName(path.c_str());
            f.Open(kFileReadWrite);
            DVStreamAlloc a(&f, 100, 128);
            a.Open();
            for (int i = 0; i < kEach; ++i) {
                int32_t p = a.Allocate(64);
                if (write(results[1], &p, sizeof p) != sizeof p)
                    _exit(2);
            }
            f.Close();
            // The exit status carries whether a code is pending. _exit skips the exit handlers and
            // static destructors that the child shares with the parent's test framework.
            _exit(ErrorPending() ? 1 : 0);
        }
        pids.push_back(pid);
    }
    // The parent closes its own write end so that read returns 0 once every child has exited,
    // which ends the loop.
    close(results[1]);
    std::vector<int32_t> got;
    int32_t p;
    while (read(results[0], &p, sizeof p) == sizeof p)
        got.push_back(p);
    close(results[0]);
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(got.size(), static_cast<size_t>(kChildren * kEach));
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), 0);
    EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()).size(), got.size());
}

TEST_F(StreamAllocTest, NothingHappensWhileACodeIsPending)
{
    DVMemStream m;
    DVStreamAlloc a(&m, 4, 64);
    DVStreamNodeAlloc n(&m);
    gError.SetCode(kErrIO);
    a.Create();
    n.Create();
    EXPECT_EQ(a.Allocate(10), 0);
    EXPECT_EQ(n.Allocate(10), 0);
    a.Free(100);
    n.Free(100);
    a.Lock();
    n.Unlock();
    EXPECT_EQ(gError.GetCode(), kErrIO);
    EXPECT_EQ(m.GetSize(), 0);
    gError.Clear();
}

}  // namespace
