#include "foundation/dbase.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "platform/os/dosfile.h"
#include "platform/os/dossleep.h"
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
        if (!ErrorPending())
            text = t ? t : "";
        delete[] t;
    }
    void WriteFields(DVStream& s) override { s.Write(text.c_str()); }
    std::string text;
};

// The index and data files of one database, opened for reading and writing.
struct DbFiles {
    DbFiles(const TempDir& dir, bool create) : DbFiles(dir.Path(), create) {}
    DbFiles(const std::string& dir, bool create)
    {
        ix.SetName((dir + "/db.ix").c_str());
        db.SetName((dir + "/db.db").c_str());
        if (create) {
            ix.Create();
            db.Create();
        }
        ix.Open(kFileReadWrite);
        db.Open(kFileReadWrite);
    }
    ~DbFiles()
    {
        if (ix.IsOpen())
            ix.Close();
        if (db.IsOpen())
            db.Close();
    }
    DVFileStream ix;
    DVFileStream db;
};

// A session: its own file handles (as another process would have) and its database object.
struct Session {
    Session(const TempDir& dir, bool create = false) : Session(dir.Path(), create) {}
    Session(const std::string& dir, bool create = false) : files(dir, create), base(&files.ix, &files.db)
    {
        if (create)
            base.Create();
        else
            base.Open();
    }
    DbFiles files;
    DVDbase base;
};

// Records "one", "two" and "three" added as 1 to 3 and committed.
void AddOneTwoThree(DVDbase& base)
{
    for (const char* t : {"one", "two", "three"}) {
        TextRecord r(t);
        ASSERT_TRUE(base.AddRecord(r));
    }
    ASSERT_TRUE(base.Commit());
}

// Record n reserved, written with text and committed by the session given.
void Rewrite(DVDbase& base, int32_t n, const char* text)
{
    TextRecord r("", n);
    ASSERT_TRUE(base.ReserveRecord(r));
    r.text = text;
    ASSERT_TRUE(base.WriteRecord(r));
    ASSERT_TRUE(base.Commit());
}

std::string Read(DVDbase& base, int32_t n)
{
    TextRecord r("", n);
    if (!base.ReadRecord(r))
        return "<none>";
    return r.text;
}

uint32_t Be32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A child process that runs fn and exits with its answer; the test's own state is not touched.
pid_t Spawn(const std::function<int()>& fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        int code = fn();
        _exit(code);
    }
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One byte through a pipe, to step two processes in turn.
void Signal(int fd) { (void)!write(fd, "x", 1); }
void Await(int fd)
{
    char c;
    (void)!read(fd, &c, 1);
}

struct DbaseTest : ::testing::Test {
    void SetUp() override { gError.Clear(); }
    void TearDown() override
    {
        IoSeamReset();
        DosSetLockTimeoutOverride(-1);
        DosSetSleepPercent(100);
        SetLockWaitPatience(-1);
        gError.Clear();
    }
    TempDir dir;
};

TEST_F(DbaseTest, FilesAfterCreateAddAndCommit)
{
    {
        Session s(dir, true);
        ASSERT_FALSE(ErrorPending());
        EXPECT_EQ(s.base.GetSessionId(), 1);
        EXPECT_EQ(s.base.GetHeaderSize(), 12);
        EXPECT_EQ(s.base.GetEntrySize(), 25);
        EXPECT_EQ(s.files.ix.GetSize(), 12);
        TextRecord r(std::string(46, 'r'));  // 4 + 46 = 50 bytes
        ASSERT_EQ(s.base.AddRecord(r), 1);
        EXPECT_EQ(r.GetRecNum(), 1);
        ASSERT_EQ(s.base.Commit(), 1);
    }
    const std::string ix = TempDir::Slurp(dir.File("db.ix"));
    const std::string want =
        std::string("\0\0\0\0" "\0\0\0\1" "\0\0\0\1", 12) +  // free pool, session counter, count
        std::string("\0" "\0\0\0\0" "\0\0\0\0" "\0\0\x01\x9C" "\0\0\0\x32" "\0\0\0\0" "\0\0\0\0", 25);
    EXPECT_EQ(ix, want);

    const std::string db = TempDir::Slurp(dir.File("db.db"));
    ASSERT_EQ(db.size(), 404u + 250u * 128u);
    EXPECT_EQ(Be32(db, 0), 404u + 128u);  // class 0: the second block of the batch is next
    for (size_t j = 1; j <= 100; ++j)
        EXPECT_EQ(Be32(db, 4 * j), 0u);
    EXPECT_EQ(Be32(db, 404), 532u);  // block header: next free, class 0
    EXPECT_EQ(Be32(db, 408), 0u);
    EXPECT_EQ(Be32(db, 412), 46u);   // the record's own coding
    EXPECT_EQ(db.substr(416, 46), std::string(46, 'r'));

    Session again(dir);
    EXPECT_EQ(again.base.GetSessionId(), 2);
    EXPECT_EQ(Read(again.base, 1), std::string(46, 'r'));
    EXPECT_TRUE(again.base.CheckRecordCount());
    Session third(dir);
    EXPECT_EQ(third.base.GetSessionId(), 3);
}

TEST_F(DbaseTest, AsciiFilesUseTheWideCoding)
{
    {
        DbFiles files(dir, true);
        files.ix.SetASCII(true);
        files.db.SetASCII(true);
        DVDbase base(&files.ix, &files.db);
        base.Create();
        EXPECT_EQ(base.GetHeaderSize(), 36);
        EXPECT_EQ(base.GetEntrySize(), 73);
        TextRecord r("ascii");
        ASSERT_EQ(base.AddRecord(r), 1);
        ASSERT_EQ(base.Commit(), 1);
    }
    const std::string ix = TempDir::Slurp(dir.File("db.ix"));
    EXPECT_EQ(ix.size(), 36u + 73u);
    EXPECT_EQ(ix.substr(0, 36), "+0000000000\n+0000000001\n+0000000001\n");
    // 101 longs of table (1212), then the block header (24): the data position is 1236.
    EXPECT_EQ(ix.substr(36, 1 + 12 * 4), std::string(1, '\0') +
                                              "+0000000000\n+0000000000\n+0000001236\n+0000000017\n");
    DbFiles files(dir, false);
    files.ix.SetASCII(true);
    files.db.SetASCII(true);
    DVDbase base(&files.ix, &files.db);
    base.Open();
    EXPECT_EQ(Read(base, 1), "ascii");
    EXPECT_TRUE(base.CheckRecordCount());
}

TEST_F(DbaseTest, SessionLifecycle)
{
    Session s(dir, true);
    CaptureConsole console;
    TextRecord a("alpha"), b("beta"), c("gamma");
    ASSERT_EQ(s.base.AddRecord(a), 1);
    ASSERT_EQ(s.base.AddRecord(b), 1);
    ASSERT_EQ(s.base.Commit(), 1);

    // Rollback after a write restores the previous bytes and frees the new block.
    TextRecord a2("alpha-2", 1);
    ASSERT_EQ(s.base.WriteRecord(a2), 1);
    EXPECT_EQ(Read(s.base, 1), "alpha-2");
    ASSERT_EQ(s.base.Rollback(), 1);
    EXPECT_EQ(Read(s.base, 1), "alpha");

    // Deleting a record added in the same session frees it at once.
    ASSERT_EQ(s.base.AddRecord(c), 1);
    EXPECT_EQ(c.GetRecNum(), 3);
    ASSERT_EQ(s.base.DeleteRecord(c), 1);
    console.Clear();
    EXPECT_EQ(Read(s.base, 3), "<none>");
    EXPECT_EQ(console.Text(), "Atempt to read Inactive record!\n");
    ASSERT_EQ(s.base.Commit(), 1);

    // A deleted committed record: gone for this session, back after rollback, freed at commit.
    TextRecord b1("", 2);
    ASSERT_EQ(s.base.DeleteRecord(b1), 1);
    console.Clear();
    EXPECT_EQ(Read(s.base, 2), "<none>");
    EXPECT_EQ(console.Text(), "Atempt to read Deleted record 2\n");
    TextRecord b2("beta-2", 2);
    console.Clear();
    EXPECT_EQ(s.base.WriteRecord(b2), 0);
    EXPECT_EQ(console.Text(), "Atempt to write to Deleted record 2\n");
    ASSERT_EQ(s.base.Rollback(), 1);
    EXPECT_EQ(Read(s.base, 2), "beta");
    ASSERT_EQ(s.base.DeleteRecord(b1), 1);
    ASSERT_EQ(s.base.Commit(), 1);
    EXPECT_EQ(Read(s.base, 2), "<none>");
    EXPECT_FALSE(ErrorPending());

    // Cursor.
    console.Clear();
    EXPECT_EQ(s.base.SetCursor(0), 0);
    EXPECT_EQ(s.base.SetCursor(4), 0);
    EXPECT_EQ(console.Text(), "Error: Atempt to set cursor out of range 0\n"
                              "Error: Atempt to set cursor out of range 4\n");
    ASSERT_EQ(s.base.SetCursor(1), 1);
    TextRecord cur;
    EXPECT_EQ(s.base.ReadCurrent(cur), 1);
    EXPECT_EQ(cur.text, "alpha");
    EXPECT_EQ(s.base.NextRecord(), 1);
    EXPECT_EQ(s.base.NextRecord(), 1);
    EXPECT_EQ(s.base.NextRecord(), 0);
    EXPECT_FALSE(ErrorPending());
}

TEST_F(DbaseTest, RecordCountCheckAndRepair)
{
    Session s(dir, true);
    for (int i = 0; i < 9; ++i) {
        TextRecord r("x");
        s.base.AddRecord(r);
    }
    s.base.Commit();
    EXPECT_TRUE(s.base.CheckRecordCount());
    s.files.ix.SetPosition(8, 0);
    s.files.ix.Write(static_cast<int32_t>(7));
    EXPECT_FALSE(s.base.CheckRecordCount());
    CaptureConsole console;
    EXPECT_EQ(s.base.RepairRecordCount(), 1);
    EXPECT_EQ(console.Text(), "Original count=7, fixed count=9\n");
    EXPECT_EQ(s.base.GetRecordCount(), 9);
    // A partial last entry (what an add cut short once left) is cut off.
    s.files.ix.SetSize(12 + 9 * 25 + 3);
    EXPECT_FALSE(s.base.CheckRecordCount());
    console.Clear();
    EXPECT_EQ(s.base.RepairRecordCount(), 1);
    EXPECT_EQ(console.Text(), "Non integral number of records in index file!!!\n");
    EXPECT_EQ(s.files.ix.GetSize(), 12 + 9 * 25);
    EXPECT_TRUE(s.base.CheckRecordCount());
    EXPECT_FALSE(ErrorPending());
}

TEST_F(DbaseTest, DestructorRollsBackEvenWithACodePending)
{
    {
        Session s(dir, true);
        TextRecord a("kept");
        s.base.AddRecord(a);
        s.base.Commit();
    }
    {
        Session s(dir);
        TextRecord a("changed", 1), b("added");
        s.base.WriteRecord(a);
        s.base.AddRecord(b);
        DV_SET_CODE(kErrIO);
    }
    EXPECT_EQ(gError.GetCode(), kErrIO);
    gError.Clear();
    Session s(dir);
    EXPECT_EQ(Read(s.base, 1), "kept");
    TextRecord a("mine", 1);
    EXPECT_EQ(s.base.WriteRecord(a), 1);  // no reservation outlived its session
    EXPECT_EQ(Read(s.base, 2), "<none>");
}

TEST_F(DbaseTest, StoredLengthOutOfRangeIsAReadFailure)
{
    {
        Session s(dir, true);
        TextRecord a("abc");
        s.base.AddRecord(a);
        s.base.Commit();
    }
    const std::string good = TempDir::Slurp(dir.File("db.ix"));
    for (uint32_t length : {0xFFFFFFFFu, 31993u, 0x7FFFFFFFu}) {
        std::string bad = good;
        for (int i = 0; i < 4; ++i)
            bad[12 + 1 + 12 + i] = static_cast<char>(length >> (24 - 8 * i));
        TempDir::Spit(dir.File("db.ix"), bad);
        Session s(dir);
        TextRecord r("", 1);
        EXPECT_EQ(s.base.ReadRecord(r), 0);
        EXPECT_EQ(gError.GetCode(), kErrIO) << length;
        gError.Clear();
    }
}

// Damaged index files found by fuzzing: a session counter that cannot grow, and an entry left
// reserved with a data position far outside the file.
TEST_F(DbaseTest, DamagedIndexValues)
{
    {
        Session s(dir, true);
        TextRecord a("kept");
        s.base.AddRecord(a);
        s.base.Commit();
    }
    const std::string good = TempDir::Slurp(dir.File("db.ix"));
    std::string bad = good;
    bad.replace(4, 4, std::string("\x7F\xFF\xFF\xFF", 4));
    TempDir::Spit(dir.File("db.ix"), bad);
    {
        Session s(dir);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
    }
    bad = good;
    // Entry 1: reserved by session 9, current version at -2^31, previous version the kept one.
    // (entry fields: state +0, reserver +1, data +9, length +13, previous +17 and +21) No
    // program writes that: the index is refused, and left as it is.
    bad.replace(12 + 1, 4, std::string("\0\0\0\x09", 4));
    bad.replace(12 + 17, 8, good.substr(12 + 9, 8));
    bad.replace(12 + 9, 4, std::string("\x80\0\0\0", 4));
    TempDir::Spit(dir.File("db.ix"), bad);
    {
        Session s(dir);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
    }
    EXPECT_EQ(TempDir::Slurp(dir.File("db.ix")), bad);
}

// An index whose header or entries hold what no program writes (random bytes or zeros over part
// of it, zeros over all of it, a file cut short) is refused at Open before anything is written to
// it, with what was found (an entry that names data past the data file's end, as one does beside
// a data file older than the index, is told as the data file's). What programs killed at any
// access leave (an entry beyond the count, reservations of dead sessions, leaked blocks) opens: the
// kill sweeps show it.
TEST_F(DbaseTest, ADamagedIndexIsRefusedAtOpenAndNothingIsWrittenToIt)
{
    {
        Session s(dir, true);
        for (const char* t : {"one", "two", "three", "four", "five", "six"}) {
            TextRecord r(t);
            ASSERT_TRUE(s.base.AddRecord(r));
        }
        ASSERT_TRUE(s.base.Commit());
        TextRecord two("two, deleted", 2);
        ASSERT_TRUE(s.base.ReserveRecord(two));
        ASSERT_TRUE(s.base.DeleteRecord(two));
        ASSERT_TRUE(s.base.Commit());   // entry 2 free, the head of the free pool
    }
    const std::string good = TempDir::Slurp(dir.File("db.ix"));
    ASSERT_EQ(good.size(), 12u + 6 * 25);
    std::mt19937 random(40);
    std::string noise(80, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    auto put = [&](size_t at, const std::string& bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
    // Entry n starts at 12 + (n - 1) * 25: state +0, reserver +1, reference count +5, data +9,
    // length +13, previous +17, previous length +21.
    struct Case {
        const char* what;
        std::string bytes;
        const char* found;
    } cases[] = {
        {"random bytes over entries 2 to 5", put(40, noise), "the entry of record 2"},
        {"a state byte", put(12 + 2 * 25, "x"), "the entry of record 3 has the state byte 0x78"},
        {"a reference count", put(12 + 3 * 25 + 5, std::string("\0\0\0\x01", 4)), "reference count 1"},
        {"a session that never was", put(12 + 4 * 25 + 1, std::string("\0\0\x10\0", 4)), "session 4096"},
        {"data beyond the data file", put(12 + 5 * 25 + 9, std::string("\x01\0\0\0", 4)),
         "record 6, where the record index names it, lies past the end of the data file"},
        {"a free chain leaving the entries", put(12 + 1 * 25 + 9, std::string("\0\0\0\x09", 4)), "chains to record 9"},
        {"a free-pool head beyond the count", put(0, std::string("\0\0\0\x07", 4)), "first free record, 7"},
        {"a file cut short", good.substr(0, good.size() - 30), "shorter than its record count, 6"},
        {"zeros over entries 2 to 5", put(40, std::string(80, '\0')), "the entry of record 3 names no data"},
        {"zeros over the whole file", std::string(good.size(), '\0'), "it holds 150 bytes beyond the entries of its 0 records"},
        {"a record's entry beyond the count", good + good.substr(12, 25), "the entry after its 6 records is not one that an add left"},
    };
    for (const Case& c : cases) {
        TempDir::Spit(dir.File("db.ix"), c.bytes);
        {
            Session s(dir);
            EXPECT_EQ(gError.GetCode(), kErrIO) << c.what;
            EXPECT_NE(std::string(s.base.Damage()).find(c.found), std::string::npos) << c.what << ": " << s.base.Damage();
            gError.Clear();
        }
        EXPECT_TRUE(TempDir::Slurp(dir.File("db.ix")) == c.bytes) << c.what << ": the file was written";
    }
    TempDir::Spit(dir.File("db.ix"), good);
    Session s(dir);
    EXPECT_FALSE(ErrorPending());
    EXPECT_STREQ(s.base.Damage(), "");
    EXPECT_EQ(Read(s.base, 6), "six");
}

// A data file that is not the one its index was written with (put back from an older backup), or
// whose free lists lead astray, is refused at Open as the data file's damage, before anything is
// written to either file: an entry names a block that the data file holds free (no program frees
// a block that an entry still names), a list leads out of the blocks of its size or goes round.
TEST_F(DbaseTest, ADataFileThatDoesNotMatchItsIndexIsRefusedAtOpenAndNothingIsWritten)
{
    {
        Session s(dir, true);
        ASSERT_NO_FATAL_FAILURE(AddOneTwoThree(s.base));
    }
    const std::string older = TempDir::Slurp(dir.File("db.db"));
    // Record 2 written twice since: its versions are in blocks that the older file holds free.
    for (const char* t : {"two, again", "two, once more"}) {
        Session s(dir);
        ASSERT_NO_FATAL_FAILURE(Rewrite(s.base, 2, t));
    }
    const std::string index = TempDir::Slurp(dir.File("db.ix"));
    const std::string good = TempDir::Slurp(dir.File("db.db"));
    // The block table: the head of the free list of class c at 4c; a block's next free block at +0
    // and its class at +4.
    const uint32_t head = Be32(good, 0);
    ASSERT_NE(head, 0u);
    auto put = [&](size_t at, uint32_t v) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string found;
    } cases[] = {
        {"the data file before record 2 was written", older,
         "record 2, where the record index names it, is in a block that the data file holds free"},
        {"a free list leading out of the file", put(0, 0x7FFFFF00u),
         "the free list of its blocks of 128 bytes leads to 2147483392, where no such block is"},
        {"a free list going round", put(head, head), "the free list of its blocks of 128 bytes goes round"},
    };
    for (const Case& c : cases) {
        TempDir::Spit(dir.File("db.db"), c.bytes);
        {
            Session s(dir);
            EXPECT_EQ(gError.GetCode(), kErrIO) << c.what;
            EXPECT_EQ(s.base.Damage(), c.found) << c.what;
            EXPECT_TRUE(s.base.DataDamaged()) << c.what;
            gError.Clear();
        }
        EXPECT_TRUE(TempDir::Slurp(dir.File("db.db")) == c.bytes) << c.what << ": the data file was written";
        EXPECT_TRUE(TempDir::Slurp(dir.File("db.ix")) == index) << c.what << ": the index was written";
    }
    TempDir::Spit(dir.File("db.db"), good);
    Session s(dir);
    EXPECT_FALSE(ErrorPending());
    EXPECT_FALSE(s.base.DataDamaged());
    EXPECT_EQ(Read(s.base, 2), "two, once more");
}

// The versions in blocks in use that no entry names: none in a data file and index written
// together (a version written again frees its old block, and a committed record keeps its previous
// version named), and the records added since, beside an index from before them.
TEST_F(DbaseTest, TheVersionsThatNoEntryNamesAreThoseAnOlderIndexDoesNotKnow)
{
    {
        Session s(dir, true);
        for (const char* t : {"one", "two"}) {
            TextRecord r(t);
            ASSERT_TRUE(s.base.AddRecord(r));
        }
        ASSERT_TRUE(s.base.Commit());
    }
    for (const char* t : {"two, again", "two, once more"}) {
        Session s(dir);
        ASSERT_NO_FATAL_FAILURE(Rewrite(s.base, 2, t));
    }
    const std::string older = TempDir::Slurp(dir.File("db.ix"));
    for (const char* t : {"three", "four"}) {
        Session s(dir);
        TextRecord r(t);
        ASSERT_TRUE(s.base.AddRecord(r));
        ASSERT_TRUE(s.base.Commit());
    }
    auto unnamed = [&] {
        Session s(dir);
        EXPECT_FALSE(ErrorPending());
        std::set<std::string> texts;
        EXPECT_TRUE(s.base.ForEachUnnamedVersion([&](DVStream& version) {
            TextRecord r;
            r.ReadFields(version);
            EXPECT_FALSE(ErrorPending());
            texts.insert(r.text);
        }));
        return texts;
    };
    EXPECT_EQ(unnamed(), std::set<std::string>{});
    TempDir::Spit(dir.File("db.ix"), older);
    EXPECT_EQ(unnamed(), (std::set<std::string>{"three", "four"}));
}

// Every block in use, read without the index, with what the index says of it; and an index made
// again from the versions that its entries name, with the same header, is the index byte for byte.
TEST_F(DbaseTest, AnIndexMadeAgainFromTheVersionsInUseIsTheIndexByteForByte)
{
    {
        Session s(dir, true);
        ASSERT_NO_FATAL_FAILURE(AddOneTwoThree(s.base));
        ASSERT_NO_FATAL_FAILURE(Rewrite(s.base, 2, "two, again"));
    }
    Session s(dir);
    ASSERT_FALSE(ErrorPending());
    struct Seen {
        int32_t position, length;
        bool asData;
    };
    std::map<std::string, Seen> seen;
    ASSERT_TRUE(s.base.ForEachVersionInUse([&](const DVDbVersion& v, const char* bytes) {
        DVFixedMemStream version(const_cast<char*>(bytes), v.room);
        version.SetSize(v.room);
        TextRecord r;
        r.ReadFields(version);
        EXPECT_FALSE(ErrorPending());
        seen[r.text] = Seen{v.position, v.namedLength, v.namedAsData};
    }));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen["two"].asData);
    EXPECT_TRUE(seen["two, again"].asData);
    auto entry = [&](const char* data, const char* prev) {
        DVDbEntry e{};
        e.dataPos = seen[data].position;
        e.dataLen = seen[data].length;
        if (prev != nullptr) {
            e.prevPos = seen[prev].position;
            e.prevLen = seen[prev].length;
        }
        return e;
    };
    std::string image;
    ASSERT_TRUE(s.base.IndexImage({entry("one", nullptr), entry("two, again", "two"), entry("three", nullptr)}, image));
    EXPECT_TRUE(image == TempDir::Slurp(dir.File("db.ix")));
}

// What the blocks tell of the order in which versions were written: a version written into a block
// that the free list handed out after another's is told as the later one, also where the record was
// reserved, then written (its version does not take the block that its reservation freed, which
// went below the list's head); links that go round (a crafted file) tell nothing either way, and
// the walk ends.
TEST_F(DbaseTest, TheBlocksTellWhichVersionWasWrittenLaterWhereTheyCan)
{
    auto rewrite = [&](const char* text) {
        Session s(dir);
        Rewrite(s.base, 1, text);
    };
    {
        Session s(dir, true);
        ASSERT_NO_FATAL_FAILURE(AddOneTwoThree(s.base));
    }
    ASSERT_NO_FATAL_FAILURE(rewrite("one, again"));
    ASSERT_NO_FATAL_FAILURE(rewrite("one, thrice"));   // not into the block of "one", freed by the reservation
    auto walk = [&](std::map<std::string, int32_t>& at, DVDbWriteOrder& order) {
        Session s(dir);
        at.clear();
        EXPECT_TRUE(s.base.ForEachVersionInUse([&](const DVDbVersion& v, const char* bytes) {
            DVFixedMemStream version(const_cast<char*>(bytes), v.room);
            version.SetSize(v.room);
            TextRecord r;
            r.ReadFields(version);
            at[r.text] = v.position;
        }, &order));
    };
    std::map<std::string, int32_t> at;
    DVDbWriteOrder order;
    walk(at, order);
    ASSERT_EQ(at.size(), 4u);
    struct Pair {
        const char* later;
        const char* earlier;
        bool told;
    } pairs[] = {
        {"two", "one, thrice", false},   // added before, into the block after it
        {"one, again", "two", true},
        {"one, again", "three", true},
        {"one, thrice", "one, again", true},   // the block handed out after it
        {"one, again", "one, thrice", false},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(order.WrittenAfter(at[p.later], at[p.earlier]), p.told) << p.later << " after " << p.earlier;

    // The links of "two" and "three" made to name each other.
    std::string data = TempDir::Slurp(dir.File("db.db"));
    auto link = [&](const char* from, const char* to) {
        const size_t block = static_cast<size_t>(at[from]) - 8;
        const auto v = static_cast<uint32_t>(at[to] - 8);
        for (size_t i = 0; i < 4; ++i)
            data[block + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    link("two", "three");
    link("three", "two");
    TempDir::Spit(dir.File("db.db"), data);
    walk(at, order);
    EXPECT_FALSE(order.WrittenAfter(at["two"], at["three"]));
    EXPECT_FALSE(order.WrittenAfter(at["three"], at["two"]));
}

// A record written between two writes of another each time (a diagram renamed in a check-out of its
// own: its category written before and after each rename): the blocks of the versions in between
// are handed out again and freed, so that the links of the blocks in use alone no longer tell which
// of the diagram's two versions is the newer. The block that a block in use leads to was handed out
// after it, and what it holds now, in use or freed, was written after it, unless it is its list's
// head still; with what the caller knows besides (a version of the category left in a freed block
// was written before both of the category's versions in use), the last block handed out is told,
// and with it which of the diagram's versions came last.
TEST_F(DbaseTest, VersionsLeftInFreedBlocksTellWhichVersionCameLast)
{
    {
        Session s(dir, true);
        ASSERT_NO_FATAL_FAILURE(AddOneTwoThree(s.base));
        ASSERT_NO_FATAL_FAILURE(Rewrite(s.base, 1, "one, in"));
    }
    const char* steps[][2] = {{"1", "one, out"}, {"2", "two, once"}, {"1", "one, in again"},
                              {"1", "one, out again"}, {"2", "two, twice"}, {"1", "one, in at last"}};
    for (const auto& [n, text] : steps) {
        Session s(dir);
        ASSERT_NO_FATAL_FAILURE(Rewrite(s.base, atoi(n), text));
    }
    Session s(dir);
    std::map<std::string, DVDbVersion> at;
    DVDbWriteOrder blocks;
    ASSERT_TRUE(s.base.ForEachVersionInUse([&](const DVDbVersion& v, const char* bytes) {
        DVFixedMemStream version(const_cast<char*>(bytes), v.room);
        version.SetSize(v.room);
        TextRecord r;
        r.ReadFields(version);
        gError.Clear();
        if (!r.text.empty())
            at[r.text] = v;
    }, &blocks, true));
    for (const char* text : {"one, out again", "one, in at last", "two, once", "two, twice"})
        ASSERT_EQ(at.count(text), 1u) << text;
    const int32_t once = at["two, once"].position, twice = at["two, twice"].position;
    EXPECT_FALSE(blocks.WrittenAfter(twice, once));
    EXPECT_FALSE(blocks.WrittenAfter(once, twice));
    DVDbVersionOrder order(blocks);
    for (const auto& [text, v] : at)
        if (v.free && text.rfind("one", 0) == 0)
            for (const char* inUse : {"one, out again", "one, in at last"})
                order.AddBefore(v.position, at[inUse].position);
    order.Settle();
    EXPECT_TRUE(order.WrittenAfter(twice, once));
    EXPECT_FALSE(order.WrittenAfter(once, twice));
    EXPECT_TRUE(order.WrittenAfter(at["one, in at last"].position, at["one, out again"].position));
}

// The walk that recovers an index from its data file, over an index whose entries and count say
// anything: positions at either end of the range name no block, a count beyond the file reads the
// entries that the file holds, every block in use is still walked, and an image is made of them.
TEST_F(DbaseTest, TheRecoveryWalkTakesAnyNumberThatAnIndexHolds)
{
    {
        Session s(dir, true);
        ASSERT_NO_FATAL_FAILURE(AddOneTwoThree(s.base));
    }
    const std::string index = TempDir::Slurp(dir.File("db.ix"));
    // Binary coding: a header of three longs, entries of a state byte and six longs.
    auto put = [](std::string& bytes, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (24 - 8 * i));
    };
    constexpr size_t kCount = 8, kData = 12 + 9, kPrev = 12 + 17, kEntry = 25;
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, int32_t>> fields;
        std::set<std::string> named;
    } cases[] = {
        {"a data position at the bottom", {{kData, INT32_MIN}}, {"two", "three"}},
        {"a previous position at the bottom", {{kEntry + kPrev, INT32_MIN}}, {"one", "two", "three"}},
        {"positions at the top", {{kData, INT32_MAX}, {2 * kEntry + kPrev, INT32_MAX - 1}}, {"two", "three"}},
        {"a count at the top", {{kCount, INT32_MAX}}, {"one", "two", "three"}},
        {"a count at the top and the last position at the bottom", {{kCount, INT32_MAX}, {2 * kEntry + kData, INT32_MIN}},
         {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = index;
        for (auto [at, v] : c.fields)
            put(bytes, at, v);
        TempDir::Spit(dir.File("db.ix"), bytes);
        DbFiles files(dir, false);
        DVDbase base(&files.ix, &files.db);
        base.OpenToRead();
        ASSERT_FALSE(ErrorPending());
        std::set<std::string> seen, named;
        std::vector<DVDbEntry> entries;
        EXPECT_TRUE(base.ForEachVersionInUse([&](const DVDbVersion& v, const char* at) {
            DVFixedMemStream version(const_cast<char*>(at), v.room);
            version.SetSize(v.room);
            TextRecord r;
            r.ReadFields(version);
            seen.insert(r.text);
            if (v.namedLength >= 0)
                named.insert(r.text);
            entries.push_back(DVDbEntry{0, 0, 0, v.position, version.GetPosition(), 0, 0});
        }));
        EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three"}));
        EXPECT_EQ(named, c.named);
        std::string image;
        EXPECT_TRUE(base.IndexImage(entries, image));
        EXPECT_EQ(image.size(), index.size());
        gError.Clear();
        EXPECT_TRUE(TempDir::Slurp(dir.File("db.ix")) == bytes) << "the index was written";
    }
}

// A session's start ends only what dead sessions left: a live session keeps its reservations, and
// an entry that an add killed before it raised the count is cut off, so the count is whole again.
TEST_F(DbaseTest, ClearingForDeadSessionsKeepsLiveOnesAndCutsEntriesBeyondTheCount)
{
    int32_t deadSession = 0, liveSession = 0;
    {
        Session s(dir, true);
        TextRecord a("a"), b("b");
        s.base.AddRecord(a);
        s.base.AddRecord(b);
        s.base.Commit();
    }
    // A program killed inside its add, after the new entry and before the count.
    EXPECT_EQ(Wait(Spawn([&] {
                  Session s(dir);
                  TextRecord a("a, changed", 1);
                  if (!s.base.WriteRecord(a))
                      return 1;
                  IoSeamArm(kIoWrite, 2, kIoKillProcess);   // the entry is written, the count not
                  TextRecord c("c");
                  s.base.AddRecord(c);
                  return 2;
              })),
              128 + SIGKILL);
    {
        Session live(dir);
        liveSession = live.base.GetSessionId();
        deadSession = liveSession - 1;
        TextRecord b("b, live", 2);
        ASSERT_TRUE(live.base.WriteRecord(b));
        Session next(dir);
        EXPECT_FALSE(next.base.CheckRecordCount());
        EXPECT_EQ(next.base.ClearReservations([&](int32_t session) { return session == liveSession; }), 2);
        EXPECT_FALSE(ErrorPending());
        EXPECT_TRUE(next.base.CheckRecordCount());
        EXPECT_EQ(Read(next.base, 1), "a");   // the dead session's change is gone
        TextRecord b2("", 2);
        EXPECT_FALSE(next.base.ReserveRecord(b2));   // the live one still holds its record
        EXPECT_TRUE(live.base.Commit());
    }
    Session after(dir);
    EXPECT_EQ(Read(after.base, 2), "b, live");
    EXPECT_NE(deadSession, 0);
}

// A commit that cannot lock every entry releases the locks it took.
TEST_F(DbaseTest, CommitThatCannotLockReleasesItsLocks)
{
    Session s(dir, true);
    TextRecord a("a"), b("b");
    s.base.AddRecord(a);
    s.base.AddRecord(b);
    DVFileStream other;
    other.SetName(dir.File("db.ix").c_str());
    other.Open(kFileReadWrite);
    other.LockBytes(12 + 25, 1);  // entry 2, held by another handle
    ASSERT_FALSE(ErrorPending());
    DosSetLockTimeoutOverride(0);
    SetLockWaitPatience(0);
    SetDebugLevel(kDebugLow);
    EXPECT_EQ(s.base.Commit(), 0);
    EXPECT_EQ(gError.GetCode(), kErrStreamLockBytesWait);
    gError.Clear();
    other.LockBytes(12, 1);  // entry 1 is free again
    EXPECT_FALSE(ErrorPending());
    other.UnlockBytes(12, 1);
    other.UnlockBytes(12 + 25, 1);
    other.Close();
    EXPECT_EQ(s.base.Commit(), 1);
    EXPECT_EQ(Read(s.base, 2), "b");
}

// A session whose log holds consecutive records with every kind of change: rollback and commit
// give each record its right version and state, and chain the freed entries in log order.
TEST_F(DbaseTest, RollbackAndCommitOfConsecutiveRecords)
{
    {
        Session s(dir, true);
        for (int i = 1; i <= 5; ++i) {
            TextRecord r("v1-" + std::to_string(i));
            s.base.AddRecord(r);
        }
        s.base.Commit();
    }
    const std::string ix = dir.File("db.ix");
    auto change = [](DVDbase& base) {
        TextRecord w2("v2-2", 2), d3("", 3), w4("v2-4", 4), r5("", 5), a6("new-6"), a7("new-7");
        return base.WriteRecord(w2) && base.DeleteRecord(d3) && base.WriteRecord(w4) &&
               base.ReserveRecord(r5) && base.AddRecord(a6) && base.AddRecord(a7) &&
               base.GetLogCount() == 6;
    };
    {
        Session s(dir);
        ASSERT_TRUE(change(s.base));
        ASSERT_EQ(s.base.Rollback(), 1);
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(Read(s.base, i), "v1-" + std::to_string(i));
        const std::string bytes = TempDir::Slurp(ix);
        EXPECT_EQ(Be32(bytes, 0), 7u);                    // the free pool: 7, then 6
        EXPECT_EQ(bytes[12 + 6 * 25], 'I');
        EXPECT_EQ(Be32(bytes, 12 + 6 * 25 + 9), 6u);
        EXPECT_EQ(bytes[12 + 5 * 25], 'I');
        EXPECT_EQ(Be32(bytes, 12 + 5 * 25 + 9), 0u);
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bytes[12 + (i - 1) * 25], '\0');
            EXPECT_EQ(Be32(bytes, 12 + (i - 1) * 25 + 1), 0u);  // no reserver left
        }
    }
    {
        Session s(dir);
        ASSERT_TRUE(change(s.base));
        ASSERT_EQ(s.base.Commit(), 1);
        const std::string bytes = TempDir::Slurp(ix);
        EXPECT_EQ(Be32(bytes, 0), 3u);  // the deleted record joins the pool at commit
        EXPECT_EQ(bytes[12 + 2 * 25], 'I');
        EXPECT_EQ(Be32(bytes, 12 + 2 * 25 + 9), 7u);
        for (int i : {1, 2, 4, 5, 8, 9}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bytes[12 + (i - 1) * 25], '\0');
            EXPECT_EQ(Be32(bytes, 12 + (i - 1) * 25 + 1), 0u);
        }
    }
    Session check(dir);
    const std::map<int32_t, std::string> expected = {
        {1, "v1-1"}, {2, "v2-2"}, {3, "<none>"}, {4, "v2-4"}, {5, "v1-5"}, {8, "new-6"}, {9, "new-7"}};
    for (const auto& [n, text] : expected)
        EXPECT_EQ(Read(check.base, n), text) << n;
    EXPECT_TRUE(check.base.CheckRecordCount());
}

// A write or commit that fails at any file access leaves every committed record as it was, and
// the session can still be rolled back or committed afterwards.
TEST_F(DbaseTest, FailureAtEachAccessKeepsCommittedRecords)
{
    {
        Session s(dir, true);
        for (const char* t : {"one", "two", "three"}) {
            TextRecord r(t);
            s.base.AddRecord(r);
        }
        s.base.Commit();
    }
    SetDebugLevel(kDebugLow);
    DosSetLockTimeoutOverride(0);
    DosSetSleepPercent(0);
    for (int k = 1; k <= 400; ++k) {
        SCOPED_TRACE(k);
        bool failed = false;
        {
            Session s(dir);
            IoSeamArm(kIoAny, k, kIoFailOnce);
            TextRecord r1("one-new", 1), r2(std::string(300, 'L'), 2), r3("three-new", 3), r4("four");
            bool ok = s.base.WriteRecord(r1) && s.base.WriteRecord(r2) && s.base.AddRecord(r4) &&
                      s.base.DeleteRecord(r4) && s.base.WriteRecord(r3) && s.base.Commit();
            failed = IoSeamFailures() > 0;
            IoSeamReset();
            if (!ok) {
                EXPECT_TRUE(ErrorPending()) << "a failed step must leave its code";
            }
            gError.Clear();
            s.base.Rollback();
            gError.Clear();
        }
        Session check(dir);
        check.base.ClearReservations();
        ASSERT_FALSE(ErrorPending());
        // Every record holds one of its committed versions, never garbage or a freed block.
        const std::string one = Read(check.base, 1);
        EXPECT_TRUE(one == "one" || one == "one-new") << one;
        const std::string two = Read(check.base, 2);
        EXPECT_TRUE(two == "two" || two == std::string(300, 'L')) << two;
        const std::string three = Read(check.base, 3);
        EXPECT_TRUE(three == "three" || three == "three-new") << three;
        EXPECT_EQ(Read(check.base, 4), "<none>");
        ASSERT_FALSE(ErrorPending());
        // Put the database back for the next round.
        TextRecord r1("one", 1), r2("two", 2), r3("three", 3);
        ASSERT_TRUE(check.base.WriteRecord(r1) && check.base.WriteRecord(r2) &&
                    check.base.WriteRecord(r3) && check.base.Commit());
        if (!failed)
            break;  // k is past the last access of the sequence
        if (HasFailure())
            return;
    }
}

// Every entry of the index is committed and unreserved or in the free pool, the pool chains
// exactly the free ones, and the count covers the whole file.
void ExpectIndexAtRest(const std::string& ix)
{
    ASSERT_GE(ix.size(), 12u);
    const uint32_t count = Be32(ix, 8);
    ASSERT_EQ(ix.size(), 12u + 25u * count);
    std::set<uint32_t> free, chained;
    for (uint32_t n = 1; n <= count; ++n) {
        const size_t at = 12 + 25 * (n - 1);
        EXPECT_TRUE(ix[at] == 0 || ix[at] == 'I') << "record " << n << " in state " << int(ix[at]);
        EXPECT_EQ(Be32(ix, at + 1), 0u) << "record " << n << " still reserved";
        if (ix[at] == 'I')
            free.insert(n);
    }
    for (uint32_t n = Be32(ix, 0); n != 0 && n <= count && chained.insert(n).second;)
        n = Be32(ix, 12 + 25 * (n - 1) + 9);
    EXPECT_EQ(chained, free);
}

// A process killed at any file access of an AddRecord and its Commit: once the count is
// repaired and the reservations cleared, the new entry is either committed or back in the free
// pool, never left added for good, and the database takes further records.
TEST_F(DbaseTest, AddKilledAtEachAccessIsUndoneByRecovery)
{
    {
        Session s(dir, true);
        TextRecord a("one"), b("two");
        ASSERT_TRUE(s.base.AddRecord(a) && s.base.AddRecord(b) && s.base.Commit());
    }
    const std::string ix0 = TempDir::Slurp(dir.File("db.ix"));
    const std::string db0 = TempDir::Slurp(dir.File("db.db"));
    SetDebugLevel(kDebugLow);
    CaptureConsole console;
    for (int64_t k = 1;; ++k) {
        SCOPED_TRACE(k);
        pid_t pid = Spawn([&] {
            Session s(dir);
            IoSeamArm(kIoAny, k, kIoKillProcess);
            TextRecord r("three");
            _exit(s.base.AddRecord(r) && s.base.Commit() ? 0 : 1);
            return 0;
        });
        const int code = Wait(pid);
        if (code == 0)
            break;  // k lies past the last access
        ASSERT_EQ(code, 128 + SIGKILL);
        {
            Session check(dir);
            if (!check.base.CheckRecordCount()) {
                ASSERT_EQ(check.base.RepairRecordCount(), 1);
            }
            check.base.ClearReservations();
            ASSERT_FALSE(ErrorPending());
            ExpectIndexAtRest(TempDir::Slurp(dir.File("db.ix")));
            EXPECT_EQ(Read(check.base, 1), "one");
            EXPECT_EQ(Read(check.base, 2), "two");
            TextRecord r("four");
            ASSERT_TRUE(check.base.AddRecord(r) && check.base.Commit());
            EXPECT_EQ(Read(check.base, r.GetRecNum()), "four");
        }
        if (HasFailure())
            return;
        TempDir::Spit(dir.File("db.ix"), ix0);
        TempDir::Spit(dir.File("db.db"), db0);
    }
}

// An add that fails at any file access leaves the index at its previous length with a count
// that checks, and hands no record number back.
TEST_F(DbaseTest, FailedAddLeavesTheIndexAsItWas)
{
    {
        Session s(dir, true);
        TextRecord a("one");
        ASSERT_TRUE(s.base.AddRecord(a) && s.base.Commit());
    }
    SetDebugLevel(kDebugLow);
    Session s(dir);
    for (int64_t k = 1;; ++k) {
        SCOPED_TRACE(k);
        const size_t before = TempDir::Slurp(dir.File("db.ix")).size();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        TextRecord r("two");
        const int added = s.base.AddRecord(r);
        const bool failed = IoSeamFailures() > 0;
        IoSeamReset();
        if (!failed) {
            ASSERT_EQ(added, 1);
            break;
        }
        if (added) {  // the failure hit a lock's release, after the record was written
            gError.Clear();
            s.base.Rollback();
            continue;
        }
        EXPECT_TRUE(ErrorPending());
        gError.Clear();
        EXPECT_EQ(r.GetRecNum(), 0);
        EXPECT_EQ(TempDir::Slurp(dir.File("db.ix")).size(), before);
        EXPECT_TRUE(s.base.CheckRecordCount());
        s.base.Rollback();
        ASSERT_FALSE(ErrorPending());
        if (HasFailure())
            return;
    }
    ASSERT_EQ(s.base.Commit(), 1);
    ExpectIndexAtRest(TempDir::Slurp(dir.File("db.ix")));
}

// A small file system of this process's own: a tmpfs mounted in a private mount namespace, so
// that nothing outside sees it and nothing is left mounted should the test die. Needs the right
// to mount; without it the caller skips.
struct SmallFileSystem {
    SmallFileSystem(const std::string& at, const char* size) : path(at)
    {
        mkdir(at.c_str(), 0700);
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            umount2(path.c_str(), MNT_DETACH);
    }
    std::string path;
    bool mounted = false;
};

// A real full disk: the entry of the next record straddles a page that cannot be had, so its
// write stops part way. The failed add cuts the index back; once there is room it works.
TEST_F(DbaseTest, AddOnAFullFileSystemLeavesNoTornEntry)
{
    SmallFileSystem fs(dir.File("small"), "2m");
    if (!fs.mounted)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    SetDebugLevel(kDebugLow);
    Session s(fs.path, true);
    for (int i = 0; i < 163; ++i) {
        TextRecord r("r" + std::to_string(i));
        ASSERT_EQ(s.base.AddRecord(r), 1);
    }
    ASSERT_EQ(s.base.Commit(), 1);
    const std::string ixPath = fs.path + "/db.ix";
    ASSERT_EQ(TempDir::Slurp(ixPath).size(), 4087u);  // the next entry crosses into a new page
    const std::string filler = fs.path + "/filler";
    {
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> chunk(4096, 'f');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        close(fd);
    }
    TextRecord r("one too many");
    EXPECT_EQ(s.base.AddRecord(r), 0);
    EXPECT_TRUE(ErrorPending());
    gError.Clear();
    EXPECT_EQ(TempDir::Slurp(ixPath).size(), 4087u);
    EXPECT_TRUE(s.base.CheckRecordCount());
    unlink(filler.c_str());
    ASSERT_EQ(s.base.AddRecord(r), 1);
    EXPECT_EQ(r.GetRecNum(), 164);
    ASSERT_EQ(s.base.Commit(), 1);
    EXPECT_EQ(Read(s.base, 164), "one too many");
    ExpectIndexAtRest(TempDir::Slurp(ixPath));
}

// Two processes: each sees the other's committed records and the previous version of a record
// that the other holds reserved; a reservation held elsewhere is refused with its console line.
TEST_F(DbaseTest, TwoProcessesShareRecords)
{
    {
        Session s(dir, true);
        TextRecord a("committed");
        s.base.AddRecord(a);
        s.base.Commit();
    }
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = Spawn([&] {
        Session s(dir);
        TextRecord a("child-draft", 1);
        if (!s.base.WriteRecord(a))
            return 1;
        TextRecord b("child-added");
        if (!s.base.AddRecord(b))
            return 2;
        Signal(toParent[1]);  // 1: record 1 written, record 2 added, neither committed
        Await(toChild[0]);
        if (!s.base.Commit())
            return 3;
        Signal(toParent[1]);  // 2: committed
        Await(toChild[0]);
        // The parent now holds record 2.
        CaptureConsole console;
        TextRecord b2("child-again", 2);
        if (s.base.WriteRecord(b2) != 0 || ErrorPending())
            return 4;
        if (console.Text().find("Record 2 already reserved by ") != 0)
            return 5;
        if (Read(s.base, 2) != "child-added")
            return 6;
        Signal(toParent[1]);  // 3
        return 0;
    });
    Session s(dir);
    Await(toParent[0]);
    CaptureConsole console;
    EXPECT_EQ(Read(s.base, 1), "committed");  // the previous version of a reserved record
    TextRecord mine("parent", 1);
    EXPECT_EQ(s.base.WriteRecord(mine), 0);
    EXPECT_FALSE(ErrorPending());
    EXPECT_NE(console.Text().find("Record 1 already reserved by "), std::string::npos);
    console.Clear();
    EXPECT_EQ(Read(s.base, 2), "<none>");  // added, not committed
    EXPECT_EQ(console.Text(), "Atempt to read Null Record \n");
    Signal(toChild[1]);
    Await(toParent[0]);
    EXPECT_EQ(Read(s.base, 1), "child-draft");
    EXPECT_EQ(Read(s.base, 2), "child-added");
    TextRecord hold("", 2);
    EXPECT_EQ(s.base.ReserveRecord(hold), 1);
    EXPECT_EQ(hold.text, "child-added");
    Signal(toChild[1]);
    Await(toParent[0]);
    EXPECT_EQ(Wait(child), 0);
    EXPECT_EQ(s.base.WriteRecord(mine), 1);
    EXPECT_EQ(s.base.Commit(), 1);
    EXPECT_FALSE(ErrorPending());
}

// Locks are taken header first, then the entry: a session that must re-read the record count
// to read a record does not hold the record's entry lock while it waits for the header.
TEST_F(DbaseTest, ReadWaitsForTheHeaderWithoutHoldingTheEntry)
{
    { Session s(dir, true); }
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = Spawn([&] {
        Session s(dir);  // its cached record count is 0
        Signal(toParent[1]);
        Await(toChild[0]);
        return Read(s.base, 1) == "late" ? 0 : 1;  // must re-read the count: waits for the header
    });
    Await(toParent[0]);
    {
        Session s(dir);
        TextRecord r("late");
        ASSERT_EQ(s.base.AddRecord(r), 1);
        ASSERT_EQ(s.base.Commit(), 1);
    }
    DVFileStream raw;
    raw.SetName(dir.File("db.ix").c_str());
    raw.Open(kFileReadWrite);
    raw.LockBytes(8, 1);  // the header lock
    ASSERT_FALSE(ErrorPending());
    Signal(toChild[1]);
    usleep(300000);
    raw.LockBytes(12, 1);  // entry 1: free, although the reader is waiting
    EXPECT_FALSE(ErrorPending());
    gError.Clear();
    raw.UnlockBytes(12, 1);
    raw.UnlockBytes(8, 1);
    raw.Close();
    EXPECT_EQ(Wait(child), 0);
}

// Several processes adding, rewriting and committing at once: every committed record is there.
TEST_F(DbaseTest, ProcessesAddingAndCommittingAtOnce)
{
    { Session s(dir, true); }
    constexpr int kProcs = 4, kRecords = 60;
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pids.push_back(Spawn([&, p] {
            Session s(dir);
            for (int i = 0; i < kRecords; ++i) {
                TextRecord r("p" + std::to_string(p) + "-" + std::to_string(i));
                if (!s.base.AddRecord(r))
                    return 1;
                if (i % 3 == 2) {
                    TextRecord again(r.text + "-v2", r.GetRecNum());
                    if (!s.base.WriteRecord(again))
                        return 2;
                    r.text = again.text;
                }
                if (!s.base.Commit())
                    return 3;
                int32_t msg[2] = {r.GetRecNum(), p * 1000 + i};
                (void)!write(results[1], msg, sizeof msg);
            }
            return ErrorPending() ? 4 : 0;
        }));
    }
    close(results[1]);
    std::map<int32_t, std::string> expected;
    int32_t msg[2];
    while (read(results[0], msg, sizeof msg) == sizeof msg) {
        int p = msg[1] / 1000, i = msg[1] % 1000;
        std::string text = "p" + std::to_string(p) + "-" + std::to_string(i);
        expected[msg[0]] = i % 3 == 2 ? text + "-v2" : text;
    }
    close(results[0]);
    for (pid_t pid : pids)
        EXPECT_EQ(Wait(pid), 0);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kProcs * kRecords));
    Session s(dir);
    for (const auto& [n, text] : expected)
        EXPECT_EQ(Read(s.base, n), text) << n;
    EXPECT_TRUE(s.base.CheckRecordCount());
}

// A process killed in the middle of its writes and commits: after ClearReservations every
// committed record reads back intact, and the database keeps working. The writer sends each
// batch before its Commit and a mark (record number 0) after it; a batch whose mark never came
// may show either its old or its new versions.
TEST_F(DbaseTest, KilledWriterLeavesCommittedRecordsIntact)
{
    { Session s(dir, true); }
    auto send = [](int fd, int32_t n, const std::string& text) {
        (void)!write(fd, &n, sizeof n);
        (void)!write(fd, text.c_str(), text.size() + 1);
    };
    auto runWriter = [&](int64_t killAt, int fd) {
        return Spawn([&, killAt, fd] {
            Session s(dir);
            if (killAt > 0)
                IoSeamArm(kIoAny, killAt, kIoKillProcess);
            std::mt19937 rng(static_cast<unsigned>(killAt));
            std::vector<int32_t> mine;
            for (int i = 0; i < 1000; ++i) {
                std::map<int32_t, std::string> batch;
                const int adds = mine.empty() ? 2 : static_cast<int>(rng() % 2);
                for (int k = 0; k < adds; ++k) {
                    TextRecord r("new-" + std::to_string(i) + std::string(rng() % 200, '+'));
                    if (!s.base.AddRecord(r))
                        return 1;
                    mine.push_back(r.GetRecNum());
                    batch[r.GetRecNum()] = r.text;
                }
                for (int k = 0; k < 3; ++k) {
                    int32_t n = mine[rng() % mine.size()];
                    TextRecord r("upd-" + std::to_string(i) + "-" + std::to_string(k) +
                                     std::string(rng() % 300, '*'),
                                 n);
                    if (s.base.WriteRecord(r))
                        batch[n] = r.text;
                }
                if (rng() % 4 == 0) {
                    s.base.Rollback();
                    mine.resize(mine.size() - static_cast<size_t>(adds));
                    continue;
                }
                for (auto& [n, text] : batch)
                    send(fd, n, text);
                if (!s.base.Commit())
                    return 2;
                send(fd, 0, "");
            }
            return 0;
        });
    };
    std::map<int32_t, std::string> expected;
    std::map<int32_t, std::string> unsure;  // the last batch, when its commit was not confirmed
    auto collect = [&](int fd, pid_t killAfterSome) {
        std::string buffer;
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0) {
            buffer.append(chunk, static_cast<size_t>(got));
            if (killAfterSome && buffer.size() > 20000) {
                kill(killAfterSome, SIGKILL);
                killAfterSome = 0;
            }
        }
        std::map<int32_t, std::string> batch;
        size_t at = 0;
        while (at + 4 <= buffer.size()) {
            int32_t n;
            memcpy(&n, buffer.data() + at, 4);
            size_t end = buffer.find('\0', at + 4);
            if (end == std::string::npos)
                break;
            if (n == 0) {
                for (auto& [m, text] : batch)
                    expected[m] = text;
                batch.clear();
            } else {
                batch[n] = buffer.substr(at + 4, end - at - 4);
            }
            at = end + 1;
        }
        unsure = batch;
    };
    // Killed at fixed access counts, and once at a moment the parent picks.
    for (int64_t killAt : {37, 211, 1009, 2503, 4999, 0}) {
        SCOPED_TRACE(killAt);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = runWriter(killAt, fds[1]);
        close(fds[1]);
        collect(fds[0], killAt == 0 ? child : 0);
        close(fds[0]);
        int code = Wait(child);
        EXPECT_TRUE(code == 128 + SIGKILL || code == 0) << code;

        Session s(dir);
        s.base.ClearReservations();
        ASSERT_FALSE(ErrorPending());
        for (const auto& [n, text] : unsure) {
            const std::string got = Read(s.base, n);
            auto old = expected.find(n);
            const std::string before = old == expected.end() ? "<none>" : old->second;
            ASSERT_TRUE(got == text || got == before) << "record " << n << ": " << got;
            if (got == "<none>")
                expected.erase(n);
            else
                expected[n] = got;
        }
        gError.Clear();
        for (const auto& [n, text] : expected)
            ASSERT_EQ(Read(s.base, n), text) << "record " << n;
    }
    // After all that, every record can be rewritten and read back: no block is shared.
    Session s(dir);
    auto finalText = [](int32_t n) { return "final-" + std::to_string(n) + std::string(n % 50, '#'); };
    for (const auto& [n, text] : expected) {
        TextRecord r(finalText(n), n);
        ASSERT_EQ(s.base.WriteRecord(r), 1);
    }
    ASSERT_EQ(s.base.Commit(), 1);
    for (const auto& [n, text] : expected)
        EXPECT_EQ(Read(s.base, n), finalText(n));
    EXPECT_GT(expected.size(), 20u);
}

}  // namespace
