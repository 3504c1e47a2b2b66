/*
 * Runs two sessions over one pair of index and data files. One session uses DVUndoFileStream
 * handles tied to a DVWriteJournal, and the other uses plain DVFileStream handles. The first block
 * creates the files with one committed record and closes them before either session opens. The
 * first session adds two records, which the second already counts, and PutBackSession then undoes
 * them from the journal. After that the second session must read each as gone with no code, while
 * record 1 still reads back.
 */
#include "foundation/sessundo.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/dbase.h"
#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/undostrm.h"
#include "platform/os/ioseam.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

class TextRecord : public DVDbRecord {
public:
    explicit TextRecord(std::string t = "", int32_t n = 0) : text(std::move(t)) { SetRecNum(n); }
    void ReadFields(DVStream& s) override
    {
        char* t = nullptr;
        s.Read(t);
        // Read hands back a new[] array, or null for a stored null string, and this method deletes
        // it after copying. On failure, text keeps its old value.
        if (!ErrorPending())
            text = t ? t : "";
        delete[] t;
    }
    void WriteFields(DVStream& s) override { s.Write(text.c_str()); }
    std::string text;
};

// Names and opens both files read-write without creating them, so they must already exist.
template <class Stream> void OpenIn(const TempDir& dir, Stream& ix, Stream& db)
{
    ix.SetName(dir.File("db.ix").c_str());
    db.SetName(dir.File("db.db").c_str());
    ix.Open(kFileReadWrite);
    db.Open(kFileReadWrite);
}

// A session that added records, put back by its journal, after another session (its own handles,
// as another program's) saw their numbers: the other reads each as a record that is no more, as
// after a rollback by records, and nothing fails for it.
TEST(SessionUndo, ARecordThatAPutBackTookAwayReadsAsGoneForASessionThatSawIt)
{
    gError.Clear();
    IoSeamReset();
    CaptureConsole console;
    TempDir dir;
    {
        DVFileStream ix, db;
        ix.SetName(dir.File("db.ix").c_str());
        db.SetName(dir.File("db.db").c_str());
        ix.Create();
        db.Create();
        ix.Open(kFileReadWrite);
        db.Open(kFileReadWrite);
        DVDbase base(&ix, &db);
        base.Create();
        TextRecord one("one");
        ASSERT_TRUE(base.AddRecord(one));
        ASSERT_TRUE(base.Commit());
        ix.Close();
        db.Close();
    }
    DVWriteJournal journal;
    DVUndoFileStream ix, db;
    OpenIn(dir, ix, db);
    DVDbase mine(&ix, &db);
    mine.Open();
    DVFileStream theirIx, theirDb;
    OpenIn(dir, theirIx, theirDb);
    DVDbase theirs(&theirIx, &theirDb);
    theirs.Open();
    ASSERT_FALSE(ErrorPending());

    // The streams are tied to the journal after both sessions have opened and ahead of the
    // additions that PutBackSession later undoes.
    ix.KeepIn(&journal);
    db.KeepIn(&journal);
    TextRecord added[2] = {TextRecord("two"), TextRecord("three")};
    for (TextRecord& r : added)
        ASSERT_TRUE(mine.AddRecord(r));
    ASSERT_EQ(theirs.GetRecordCount(), 3);
    ASSERT_TRUE(PutBackSession({journal, mine, ix, db}));
    ASSERT_FALSE(ErrorPending());

    for (const TextRecord& r : added) {
        SCOPED_TRACE(r.text);
        DVDbEntry entry{};
        ASSERT_TRUE(theirs.EntryOf(r.GetRecNum(), entry));
        EXPECT_EQ(entry.state, 'I');
        TextRecord read("", r.GetRecNum());
        // ReadRecord, ReadCommitted and ReserveRecord each give 0, RecordGone is set, and no code
        // is pending.
        EXPECT_EQ(theirs.ReadRecord(read), 0);
        EXPECT_EQ(theirs.ReadCommitted(read, r.GetRecNum()), 0);
        EXPECT_EQ(theirs.ReserveRecord(read), 0);
        EXPECT_TRUE(theirs.RecordGone());
        EXPECT_FALSE(ErrorPending());
    }
    TextRecord first("", 1);
    EXPECT_EQ(theirs.ReadRecord(first), 1);
    EXPECT_EQ(first.text, "one");
    EXPECT_TRUE(theirs.Commit());
    // The casts close the undo streams as DVFileStream, the base they share with theirIx and
    // theirDb.
    for (DVFileStream* f : {static_cast<DVFileStream*>(&ix), static_cast<DVFileStream*>(&db), &theirIx, &theirDb})
        f->Close();
    gError.Clear();
}

}  // namespace
