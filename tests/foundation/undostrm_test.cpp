#include "foundation/undostrm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/stralloc.h"
#include "platform/os/ioseam.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

// Two files that share one journal, as the record database's files do.
struct UndoTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        IoSeamReset();
        for (int i = 0; i < 2; ++i) {
            paths[i] = dir.File("f" + std::to_string(i));
            TempDir::Spit(paths[i], kFirst[i]);
            files[i].SetName(paths[i].c_str());
            files[i].Open(kFileReadWrite);
            files[i].KeepIn(&journal);
        }
        ASSERT_FALSE(ErrorPending());
    }
    void TearDown() override
    {
        IoSeamReset();
        gError.Clear();
        for (DVUndoFileStream& f : files)
            f.Close();
        gError.Clear();
    }
    void WriteAt(int i, int32_t at, const std::string& bytes)
    {
        files[i].SetPosition(at, 0);
        files[i].WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    std::string Now(int i) { return TempDir::Slurp(paths[i]); }

    const std::string kFirst[2] = {"0123456789", "abcdefghij"};
    TempDir dir;
    std::string paths[2];
    DVUndoFileStream files[2];
    DVWriteJournal journal;
};

// Writes over, beyond the end, over each other, and sizes cut and grown, across both files: Undo
// puts back every byte and every size as the journal found them.
TEST_F(UndoTest, UndoPutsBackEveryByteAndSizeOfEveryFileThatTheJournalKept)
{
    WriteAt(0, 2, "XY");
    WriteAt(1, 8, "KLMNOP");        // past the end
    WriteAt(0, 3, "ZZZZ");          // over the first write
    files[1].SetSize(4);            // cuts off some of what was written and some that was there
    WriteAt(1, 2, "qq");
    files[0].SetSize(30);           // grown
    WriteAt(0, 28, "end");
    ASSERT_FALSE(ErrorPending());
    EXPECT_EQ(Now(0).substr(0, 7), "01XZZZZ");
    EXPECT_EQ(Now(1), "abqq");
    EXPECT_TRUE(journal.Resized(&files[1]));
    EXPECT_EQ(journal.Written(&files[0]), (std::vector<std::pair<int64_t, int64_t>>{{2, 7}, {10, 31}}));

    ASSERT_TRUE(journal.MayPutBack());
    ASSERT_TRUE(journal.Undo());
    EXPECT_EQ(Now(0), kFirst[0]);
    EXPECT_EQ(Now(1), kFirst[1]);
    EXPECT_TRUE(journal.Empty());
}

// A byte that the journal wrote and another handle changed since, or a size that another handle
// changed: the journal does not stand, and nothing is put back.
TEST_F(UndoTest, AJournalOverWhichAnotherWroteIsNotPutBack)
{
    struct Case {
        const char* what;
        int32_t at;
        std::string bytes;
        bool stands;
    } cases[] = {
        {"a byte that it wrote", 3, "!", false},
        {"beyond the file's end", 10, "!", false},
        {"a byte that it did not write", 0, "!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.Clear();
        TempDir::Spit(paths[0], kFirst[0]);
        WriteAt(0, 2, "XY");
        DVFileStream other;
        other.SetName(paths[0].c_str());
        other.Open(kFileReadWrite);
        other.SetPosition(c.at, 0);
        other.WriteBytes(c.bytes.data(), 1);
        other.Close();
        ASSERT_FALSE(ErrorPending());
        EXPECT_EQ(journal.MayPutBack(), c.stands);
    }
}

// A write that fails, or whose bytes could not be read before it, leaves a journal that is not
// whole: it is never put back.
TEST_F(UndoTest, AJournalMissingAWriteIsBroken)
{
    for (IoSeamOp op : {kIoWrite, kIoRead}) {
        SCOPED_TRACE(op == kIoWrite ? "the write failed" : "the bytes before it could not be read");
        journal.Clear();
        IoSeamReset();
        IoSeamArm(op, 1, kIoFailOnce);
        WriteAt(0, 2, "XY");
        gError.Clear();
        EXPECT_TRUE(journal.Broken());
        EXPECT_FALSE(journal.MayPutBack());
        EXPECT_FALSE(journal.Undo());
    }
    // Once cleared, it keeps again.
    journal.Clear();
    WriteAt(0, 2, "XY");
    EXPECT_TRUE(journal.MayPutBack());
}

// Writes of a few bytes each cost the journal more than their bytes: its memory, as it tells it,
// stays under its bound whatever the size of the writes, and once a write would take it past the
// bound, the journal is broken and lets its memory go.
TEST_F(UndoTest, TheJournalsMemoryStaysUnderItsBoundAndIsLetGoPastIt)
{
    for (int32_t n : {4, 12, 3000}) {
        SCOPED_TRACE(std::to_string(n) + " bytes a write");
        journal.Clear();
        const std::string bytes(static_cast<size_t>(n), 'w');
        size_t most = 0;
        int64_t kept = 0;
        for (; !journal.Broken() && !ErrorPending(); ++kept) {
            WriteAt(0, static_cast<int32_t>(kept % 16) * n, bytes);
            most = std::max(most, journal.Held());
            ASSERT_LE(journal.Held(), DVWriteJournal::kMostBytes);
        }
        ASSERT_FALSE(ErrorPending());
        EXPECT_GT(most, DVWriteJournal::kMostBytes / 4 * 3) << "the bound is what it holds";
        EXPECT_GT(kept, static_cast<int64_t>(DVWriteJournal::kMostBytes / (2 * n + 64))) << "writes kept";
        EXPECT_LT(journal.Held(), size_t{4096}) << "let go once past";
        EXPECT_FALSE(journal.MayPutBack());
    }
}

// A free list in a file that a session writes through a journal, beside another program's handle
// of the same file: the session frees the block that a record version left (x) and takes one, as a
// record's new version does, or only frees it, or only takes one. The other program takes the
// list's head and keeps it, takes it, writes its own bytes in it and gives it back (which leaves
// every byte of a list of one block as it was), or gives back a block of its own. The journal is put
// back only where nobody took what the session freed or built on what it left on the list, and
// then leaves the list sound, holding every block that is free and nothing else.
struct FreeListTest : ::testing::Test {
    static constexpr int32_t kLength = 12000;   // blocks of 12800 bytes, two to a batch

    void SetUp() override
    {
        gError.Clear();
        IoSeamReset();
        path = dir.File("data");
        TempDir::Spit(path, "");
    }
    void TearDown() override
    {
        IoSeamReset();
        gError.Clear();
    }
    // The blocks in use and free, as the other program's allocator finds them.
    std::vector<int32_t> FreeBlocks(DVStreamAlloc& a)
    {
        std::vector<int32_t> blocks;
        std::string damage;
        a.Lock();
        EXPECT_TRUE(a.CollectFree(blocks, damage)) << damage;
        a.Unlock();
        return blocks;
    }
    void Put(DVFileStream& f, int32_t at, const std::string& bytes)
    {
        f.SetPosition(at, 0);
        f.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    TempDir dir;
    std::string path;
    CaptureConsole console;
};

TEST_F(FreeListTest, TheSessionIsPutBackOnlyWhereNobodyTookWhatItFreedOrBuiltOnTheList)
{
    enum Session { kFreesAndTakes, kFrees, kTakes };
    enum Other { kNothing, kKeepsTheHead, kTakesTheHeadAndGivesItBack, kGivesBackItsOwn };
    struct Case {
        Session session;
        Other other;
        int listLength;
        bool mayPutBack;
    } cases[] = {
        {kFreesAndTakes, kNothing, 1, true},
        {kFreesAndTakes, kNothing, 2, true},
        {kFrees, kNothing, 2, true},
        {kTakes, kNothing, 2, true},
        {kFreesAndTakes, kKeepsTheHead, 1, false},
        {kFreesAndTakes, kKeepsTheHead, 2, false},
        // The head that the freed block went below, taken: the list bytes that the session wrote
        // stand, but the list now begins at the freed block.
        {kFrees, kKeepsTheHead, 2, false},
        {kTakes, kKeepsTheHead, 2, false},
        // Every byte of the list as the session left it, the freed block written since.
        {kFreesAndTakes, kTakesTheHeadAndGivesItBack, 1, false},
        {kFrees, kTakesTheHeadAndGivesItBack, 2, false},
        // Nothing that the session wrote or freed was touched: a free block stays free.
        {kTakes, kTakesTheHeadAndGivesItBack, 2, true},
        {kFreesAndTakes, kGivesBackItsOwn, 2, false},
        {kFrees, kGivesBackItsOwn, 2, false},
        {kTakes, kGivesBackItsOwn, 2, true},
    };
    const char* sessions[] = {"frees x and takes a block", "frees x", "takes a block"};
    const char* others[] = {"does nothing", "keeps the head", "takes the head and gives it back",
                            "gives back its own block"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("the session ") + sessions[c.session] + ", the other " + others[c.other] + ", " +
                     std::to_string(c.listLength) + " blocks on the list");
        TempDir::Spit(path, "");
        DVFileStream theirs;
        theirs.SetName(path.c_str());
        theirs.Open(kFileReadWrite);
        DVStreamAlloc other(&theirs, 100, 128);
        other.Create();
        // x, a version in use; the other's own block; and the list, of one or two blocks.
        const int32_t x = other.Allocate(kLength);
        const int32_t own = other.Allocate(kLength);
        const int32_t spare[2] = {other.Allocate(kLength), other.Allocate(kLength)};
        for (int k = 0; k < c.listLength; ++k)
            other.Free(spare[1 - k]);
        if (c.listLength == 1)
            other.Allocate(kLength);   // the second batch's first block, in use
        Put(theirs, x, "version of x");
        ASSERT_FALSE(ErrorPending());
        const std::string before = TempDir::Slurp(path);
        const std::vector<int32_t> freeBefore = FreeBlocks(other);

        DVWriteJournal journal;
        DVUndoFileStream mine;
        mine.SetName(path.c_str());
        mine.Open(kFileReadWrite);
        mine.KeepIn(&journal);
        DVStreamAlloc session(&mine, 100, 128);
        session.Open();
        int32_t taken = 0;
        bool freed = false;
        if (c.session == kFreesAndTakes)
            taken = session.Allocate(kLength, x, freed);
        else if (c.session == kFrees)
            session.Free(x);
        else
            taken = session.Allocate(kLength);
        if (taken != 0)
            Put(mine, taken, "the session's version");
        ASSERT_FALSE(ErrorPending());

        int32_t kept = 0;
        if (c.other == kKeepsTheHead) {
            kept = other.Allocate(kLength);
            Put(theirs, kept, "the other's version");
        } else if (c.other == kTakesTheHeadAndGivesItBack) {
            const int32_t head = other.Allocate(kLength);
            Put(theirs, head, "the other's version, given up");
            other.Free(head);
        } else if (c.other == kGivesBackItsOwn) {
            other.Free(own);
        }
        ASSERT_FALSE(ErrorPending());

        other.Lock();
        EXPECT_EQ(journal.MayPutBack(), c.mayPutBack);
        ASSERT_FALSE(ErrorPending());
        if (c.mayPutBack) {
            ASSERT_TRUE(journal.Undo());
            if (c.other == kNothing) {
                EXPECT_TRUE(TempDir::Slurp(path) == before) << "byte for byte";
            }
        }
        other.Unlock();
        if (c.mayPutBack) {
            // Every block free that was free, and what the other gave back.
            std::vector<int32_t> expected = freeBefore;
            if (c.other == kGivesBackItsOwn)
                expected.push_back(own - 8);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(FreeBlocks(other), expected);
        }
        mine.Close();
        theirs.Close();
        ASSERT_FALSE(ErrorPending());
    }
}

}  // namespace
