/*
 * Exercises the growable DVMemStream, DVFixedMemStream over a caller's buffer, DVCountingStream,
 * which counts bytes without storing them, and DVAnsiFileStream over a stdio FILE, all against the
 * global error object gError. Each fixture clears gError before and after a test, because a
 * leftover code turns the later byte operations into no-ops. The ANSI tests work on a temporary
 * file seeded with "hello", and they flush it before comparing its bytes.
 */
#include "foundation/memstrm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "foundation/ansifstr.h"
#include "foundation/cntstrm.h"
#include "foundation/error.h"
#include "support/temp_dir.h"

namespace {

struct MemStreamTest : ::testing::Test {
    void SetUp() override { gError.Clear(); }
    void TearDown() override { gError.Clear(); }
};

TEST_F(MemStreamTest, GrowsInWholeStepsAndSetSizeIsExact)
{
    DVMemStream m;
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_TRUE(m.IsEmpty());
    std::string data(1500, 'd');
    EXPECT_EQ(m.WriteBytes(data.data(), 1500), 1500);
    // Capacity grows in whole steps of 1024 bytes, the step seen below, so 1500 bytes need two
    // steps and get 2048.
    EXPECT_EQ(m.GetCapacity(), 2048);
    EXPECT_EQ(m.GetSize(), 1500);
    EXPECT_EQ(m.GetPosition(), 1500);
    m.SetSize(100);
    EXPECT_EQ(m.GetCapacity(), 100);
    EXPECT_EQ(m.GetPosition(), 100);
    // One byte past a capacity of 100 adds a single step; the capacity is not rounded up to a
    // multiple of the step.
    m.WriteBytes("x", 1);
    EXPECT_EQ(m.GetCapacity(), 1124);  // the set size plus one step
    EXPECT_EQ(m.WriteBytes("x", -1), 0);
    EXPECT_EQ(gError.GetCode(), kErrMemWriteBytes);
}

TEST_F(MemStreamTest, SeeksClampAndStillFail)
{
    struct Case {
        int32_t from, offset;
        int origin;
        int32_t to;
        int32_t code;
    };
    // Origins are 0 from the start, 1 from the position and 2 from the end, and origin 3 is
    // refused. An offset past either end clamps to that end but still sets the code: 10 from the
    // start of the 4 bytes lands on 4, and -5 from position 0 lands on 0. From the end, -2 gives 4
    // - 2 = 2.
    const Case cases[] = {
        {0, 3, 0, 3, 0},        {2, -1, 1, 1, 0},         {0, -2, 2, 2, 0},
        {0, 10, 0, 4, kErrMemSetPosition}, {0, -5, 1, 0, kErrMemSetPosition},
        {2, 0, 3, 2, kErrMemSetPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.origin);
        DVMemStream m;
        m.WriteBytes("abcd", 4);
        m.SetPosition(c.from, 0);
        m.SetPosition(c.offset, c.origin);
        EXPECT_EQ(m.GetPosition(), c.to);
        EXPECT_EQ(gError.GetCode(), c.code);
        gError.Clear();

        // A counting stream accepts a null buffer and only advances, so four bytes give it the
        // same size 4 as the memory stream and the same table applies, with its own code
        // kErrCountSetPosition.
        DVCountingStream n;
        n.WriteBytes(nullptr, 4);
        n.SetPosition(c.from, 0);
        n.SetPosition(c.offset, c.origin);
        EXPECT_EQ(n.GetPosition(), c.to);
        EXPECT_EQ(gError.GetCode(), c.code ? kErrCountSetPosition : 0);
        gError.Clear();
    }
}

TEST_F(MemStreamTest, ShortReadDeliversWhatIsThereAndFails)
{
    DVMemStream m;
    m.WriteBytes("abcdef", 6);
    m.SetPosition(2, 0);
    char buf[10] = {};
    // The 4 bytes left after position 2 are delivered and counted, yet the short read still sets
    // kErrMemReadBytes.
    EXPECT_EQ(m.ReadBytes(buf, 10), 4);
    EXPECT_EQ(std::string(buf), "cdef");
    EXPECT_EQ(gError.GetCode(), kErrMemReadBytes);
    m.SetSize(0);  // works while the code is pending
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetPosition(), 0);
}

TEST_F(MemStreamTest, FixedStreamKeepsToItsCapacity)
{
    char buf[8];
    DVFixedMemStream f(buf, 8);
    EXPECT_EQ(f.WriteBytes("1234", 4), 4);
    EXPECT_EQ(f.WriteBytes("5678", 4), 4);
    EXPECT_EQ(f.WriteBytes("9abc", 4), 0);
    EXPECT_EQ(gError.GetCode(), kErrMemWriteBytes);
    EXPECT_EQ(std::string(buf, 8), "12345678");
    gError.Clear();
    // A fixed stream cannot grow past its buffer, so a size of 9 fails with kErrMemSetSize and the
    // size stays 8.
    f.SetSize(9);
    EXPECT_EQ(gError.GetCode(), kErrMemSetSize);
    EXPECT_EQ(f.GetSize(), 8);
    gError.Clear();
    // Shrinking to 3 pulls the position back from 8 to 3. A later read of 8 from the start then
    // gets only those 3 bytes and fails.
    f.SetSize(3);
    EXPECT_EQ(f.GetPosition(), 3);
    f.SetPosition(0, 0);
    char back[8] = {};
    EXPECT_EQ(f.ReadBytes(back, 8), 3);
    EXPECT_EQ(gError.GetCode(), kErrMemReadBytes);
}

// In ASCII a long takes 12 bytes and a string takes a 12-byte length before its text, so "abc"
// brings the total to 12 + 12 + 3 = 27. In binary the widths are 4 and 4 + 3, so the total is 11.
TEST_F(MemStreamTest, CountingStreamMeasuresCodedSizes)
{
    for (bool ascii : {false, true}) {
        DVCountingStream c;
        c.SetASCII(ascii);
        c.Write(5L);
        EXPECT_EQ(c.GetPosition(), ascii ? 12 : 4);
        c.Write("abc");
        EXPECT_EQ(c.GetSize(), ascii ? 27 : 11);
    }
    DVCountingStream c;
    char b;
    EXPECT_EQ(c.ReadBytes(&b, 1), 0);
    EXPECT_EQ(gError.GetCode(), kErrCountReadBytes);
    gError.Clear();
    EXPECT_EQ(c.WriteBytes(nullptr, -1), 0);
    EXPECT_EQ(gError.GetCode(), kErrCountWriteBytes);
}

TEST_F(MemStreamTest, ByteOperationsAreNoOpsWhileACodeIsPending)
{
    char fixed[16] = {};
    DVMemStream mem;
    DVFixedMemStream fix(fixed, 16);
    DVCountingStream cnt;
    DVStream* streams[] = {&mem, &fix, &cnt};
    const std::function<void(DVStream&)> ops[] = {
        [](DVStream& s) { s.WriteBytes("zz", 2); },
        [](DVStream& s) { char b[2]; s.ReadBytes(b, 2); },
        [](DVStream& s) { s.SetPosition(0, 0); },
    };
    // Each stream holds 4 bytes before the operations run; afterwards position and size must still
    // be 4 and kErrIO must still be pending.
    for (DVStream* s : streams) {
        s->WriteBytes("abcd", 4);
        for (const auto& op : ops) {
            gError.SetCode(kErrIO);
            op(*s);
            EXPECT_EQ(gError.GetCode(), kErrIO);
            EXPECT_EQ(s->GetPosition(), 4);
            EXPECT_EQ(s->GetSize(), 4);
            gError.Clear();
        }
    }
    EXPECT_EQ(std::string(mem.GetBuffer(), 4), "abcd");
}

struct AnsiFileStreamTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        path = dir.File("ansi");
        TempDir::Spit(path, "hello");
        file = fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override
    {
        if (file)
            fclose(file);
        gError.Clear();
    }
    TempDir dir;
    std::string path;
    FILE* file = nullptr;
};

TEST_F(AnsiFileStreamTest, SetSizeOnlyGrowsWithZ)
{
    DVAnsiFileStream s(file);
    s.SetPosition(1, 0);
    // Growing from 5 to 8 fills the new bytes with 'Z' and leaves the position at 1.
    s.SetSize(8);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(s.GetPosition(), 1);
    EXPECT_EQ(s.GetSize(), 8);
    s.SetSize(7);
    EXPECT_EQ(gError.GetCode(), kErrAnsiCannotShrink);
    gError.Clear();
    EXPECT_EQ(s.GetPosition(), 1);
    // Flushed so that stdio's buffered writes reach the file before it is read back by path.
    fflush(file);
    EXPECT_EQ(TempDir::Slurp(path), "helloZZZ");
}

TEST_F(AnsiFileStreamTest, ReadsWritesAndPositions)
{
    DVAnsiFileStream s(file);
    EXPECT_EQ(s.GetFile(), file);
    char buf[8] = {};
    EXPECT_EQ(s.ReadBytes(buf, 8), 5);  // the end of the file is no failure here
    EXPECT_FALSE(ErrorPending());
    EXPECT_TRUE(s.AtEnd());
    EXPECT_FALSE(s.IsEmpty());
    // Origin 2 seeks to the end, where a binary long adds 4 bytes to the 5, which makes the size
    // 9.
    s.SetPosition(0, 2);
    s.Write(1L);
    s.SetPosition(0, 0);
    EXPECT_EQ(s.GetSize(), 9);
    s.SetPosition(0, 7);
    EXPECT_EQ(gError.GetCode(), kErrMethodFailed);
    gError.Clear();
    DVAnsiFileStream none;
    none.WriteBytes("x", 1);
    EXPECT_EQ(gError.GetCode(), kErrMethodFailed);
}

TEST_F(AnsiFileStreamTest, NothingHappensWhileACodeIsPending)
{
    DVAnsiFileStream s(file);
    s.SetPosition(2, 0);
    // The queries GetSize, AtEnd and IsEmpty are listed beside the changing operations, and none
    // of them may move the FILE off position 2 while a code is pending.
    const std::function<void(DVAnsiFileStream&)> ops[] = {
        [](DVAnsiFileStream& a) { a.SetPosition(0, 0); },
        [](DVAnsiFileStream& a) { a.SetSize(20); },
        [](DVAnsiFileStream& a) { a.WriteBytes("zz", 2); },
        [](DVAnsiFileStream& a) { char b[2]; a.ReadBytes(b, 2); },
        [](DVAnsiFileStream& a) { a.GetSize(); },
        [](DVAnsiFileStream& a) { a.AtEnd(); },
        [](DVAnsiFileStream& a) { a.IsEmpty(); },
        [](DVAnsiFileStream& a) { a.Write(5L); },
    };
    for (const auto& op : ops) {
        gError.SetCode(kErrIO);
        op(s);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
        EXPECT_EQ(ftell(file), 2);
    }
    fflush(file);
    EXPECT_EQ(TempDir::Slurp(path), "hello");
}

}  // namespace
