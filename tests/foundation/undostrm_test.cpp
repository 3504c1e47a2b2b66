#include "foundation/undostrm.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "platform/os/ioseam.h"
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

    ASSERT_TRUE(journal.StandsAsWritten());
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
        EXPECT_EQ(journal.StandsAsWritten(), c.stands);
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
        EXPECT_FALSE(journal.StandsAsWritten());
        EXPECT_FALSE(journal.Undo());
    }
    // Once cleared, it keeps again.
    journal.Clear();
    WriteAt(0, 2, "XY");
    EXPECT_TRUE(journal.StandsAsWritten());
}

}  // namespace
