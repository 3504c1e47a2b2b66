/*
 * Tests DVFile, a named file handle that reports failure by setting a code in gError. Each failing
 * call leaves its own kErrFile code, and every operation tried here does nothing while a code is
 * pending. Each test works in a temporary directory on a file holding "0123456789", which OpenRw
 * opens for reading and writing. Positions are set relative to origin 0 (start), 1 (current) or 2
 * (end), as the worked positions show. The tests cover reading, writing, seeking, size changes,
 * creation and removal, the refusal of links and pipes, and byte-range locks between handles and
 * between processes.
 */
#include "foundation/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/refusal.h"
#include "platform/os/dosfile.h"
#include "support/capture_console.h"
#include "support/ends_within.h"
#include "support/temp_dir.h"

namespace {

struct FileTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        path = dir.File("data");
        TempDir::Spit(path, "0123456789");
    }
    void TearDown() override
    {
        gError.Clear();
        SetDebugLevel(kDebugLow);
        // -1 restores the default lock time-out after tests that shortened or lengthened it.
        DosSetLockTimeoutOverride(-1);
    }
    void OpenRw(DVFile& f)
    {
        f.SetName(path.c_str());
        f.Open(kFileReadWrite);
        // An ASSERT inside a helper returns only from the helper, so a failed open does not stop
        // the calling test by itself.
        ASSERT_FALSE(ErrorPending());
    }
    TempDir dir;
    std::string path;
};

TEST_F(FileTest, OpenReadWriteSeekSize)
{
    DVFile f;
    OpenRw(f);
    EXPECT_TRUE(f.IsOpen());
    char buf[8];
    f.SetPosition(2, 0);
    EXPECT_EQ(f.ReadBytes(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    // -1 from the end of the 10-byte file is position 9. Writing two bytes there overwrites '9',
    // grows the file to 11 bytes and leaves the position at the end.
    f.SetPosition(-1, 2);
    EXPECT_EQ(f.WriteBytes("XY", 2), 2);
    EXPECT_EQ(f.GetLastCount(), 2);
    EXPECT_EQ(f.GetPosition(), 11);
    EXPECT_TRUE(f.AtEnd());
    f.SetPosition(4, 0);
    EXPECT_EQ(f.GetSize(), 11);
    EXPECT_EQ(f.GetPosition(), 4);  // GetSize leaves the position where it was
    // Truncating to 3 bytes leaves the position at 4, past the new end.
    f.SetSize(3);
    EXPECT_EQ(f.GetPosition(), 4);  // SetSize does not move it
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_FALSE(ErrorPending());
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(TempDir::Slurp(path), "012");
}

// Each open file has a position of its own; a seek past the end and a write there extend the
// file, and a seek that would leave the 32-bit range is refused without moving.
TEST_F(FileTest, PositionsAreEachHandlesOwn)
{
    DVFile a;
    DVFile b;
    OpenRw(a);
    OpenRw(b);
    char buf[4];
    a.SetPosition(2, 0);
    // -3 from the end of the 10-byte file is 7, so b reads "78" while a, from 2, reads "23".
    b.SetPosition(-3, 2);
    EXPECT_EQ(a.ReadBytes(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "23");
    EXPECT_EQ(b.ReadBytes(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "78");
    // a stood at 4 after its read, so one step forward gives 5.
    a.SetPosition(1, 1);
    EXPECT_EQ(a.GetPosition(), 5);
    // Writing at 12, past the 10-byte end, grows the file to 13 bytes. The gap at 10 and 11 reads
    // back as zero bytes, as the final Slurp shows.
    b.SetPosition(12, 0);
    b.WriteBytes("Z", 1);
    EXPECT_EQ(a.GetSize(), 13);
    EXPECT_EQ(a.GetPosition(), 5);
    for (int origin : {0, 1, 2}) {
        SCOPED_TRACE(origin);
        // Each origin gets an offset that would land before 0: -1 from the start, -100 from
        // position 5, or -100 from the end of 13 bytes.
        a.SetPosition(origin == 0 ? -1 : -100, origin);
        EXPECT_EQ(gError.GetCode(), kErrFileSetPosition);
        gError.Clear();
        EXPECT_EQ(a.GetPosition(), 5);
    }
    // Position INT32_MAX is allowed, but one more from there would leave the 32-bit range. That
    // seek is refused, and the position stays at INT32_MAX.
    a.SetPosition(INT32_MAX, 0);
    a.SetPosition(1, 1);
    EXPECT_EQ(gError.GetCode(), kErrFileSetPosition);
    gError.Clear();
    EXPECT_EQ(a.GetPosition(), INT32_MAX);
    a.Close();
    b.Close();
    EXPECT_EQ(TempDir::Slurp(path), std::string("0123456789\0\0Z", 13));
}

TEST_F(FileTest, CreateExistsAndRemove)
{
    DVFile f;
    f.SetName(dir.File("new").c_str());
    EXPECT_FALSE(f.Exists());
    f.Create();
    EXPECT_FALSE(ErrorPending());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Exists());
    f.Remove();
    EXPECT_FALSE(f.Exists());
    EXPECT_FALSE(ErrorPending());
    // Removing a file that is already gone sets kErrFileRemove.
    f.Remove();
    EXPECT_EQ(gError.GetCode(), kErrFileRemove);
}

TEST_F(FileTest, FailuresSetTheirCodes)
{
    struct Case {
        const char* what;
        std::function<void(DVFile&)> act;
        int32_t code;
    };
    const std::string existing = path;
    const std::string missing = dir.File("missing");
    // Each case runs on a fresh DVFile with gError cleared, and it must leave exactly the listed
    // code.
    const Case cases[] = {
        {"create over an existing file", [&](DVFile& f) { f.SetName(existing.c_str()); f.Create(); }, kErrFileCreate},
        {"open a missing file", [&](DVFile& f) { f.SetName(missing.c_str()); f.Open(kFileReadWrite); }, kErrFileOpen},
        {"close a closed file", [&](DVFile& f) { f.Close(); }, kErrFileNotOpen},
        {"read a closed file", [&](DVFile& f) { char b; f.ReadBytes(&b, 1); }, kErrFileNotOpen},
        {"null name", [&](DVFile& f) { f.SetName(nullptr); }, kErrFileSetName},
        {"open without a name", [&](DVFile& f) { f.Open(kFileReadOnly); }, kErrFileNoName},
        {"exists without a name", [&](DVFile& f) { f.Exists(); }, kErrFileNoName},
        {"rename an open file",
         [&](DVFile& f) { f.SetName(existing.c_str()); f.Open(kFileReadWrite); f.SetName("x"); }, kErrFileAlreadyOpen},
        {"open an open file",
         [&](DVFile& f) { f.SetName(existing.c_str()); f.Open(kFileReadWrite); f.Open(kFileReadWrite); },
         kErrFileAlreadyOpen},
        {"read past the end",
         [&](DVFile& f) {
             f.SetName(existing.c_str());
             f.Open(kFileReadOnly);
             f.SetPosition(6, 0);
             char b[10];
             // From position 6 only four bytes remain, so the read returns those 4 bytes and still
             // sets kErrFileReadBytes.
             EXPECT_EQ(f.ReadBytes(b, 10), 4);
             EXPECT_EQ(std::string(b, 4), "6789");
         },
         kErrFileReadBytes},
        {"bad origin",
         [&](DVFile& f) {
             f.SetName(existing.c_str());
             f.Open(kFileReadOnly);
             f.SetPosition(3, 0);
             // 3 is no valid origin. The first failure is cleared to show the position stayed at
             // 3, and the second leaves the code that the loop checks.
             f.SetPosition(0, 3);
             gError.Clear();
             EXPECT_EQ(f.GetPosition(), 3);
             f.SetPosition(0, 3);
         },
         kErrFileSetPosition},
        {"write to a read-only handle",
         [&](DVFile& f) { f.SetName(existing.c_str()); f.Open(kFileReadOnly); f.WriteBytes("a", 1); },
         kErrFileWriteBytes},
        {"negative size",
         [&](DVFile& f) { f.SetName(existing.c_str()); f.Open(kFileReadWrite); f.SetSize(-1); }, kErrFileSetSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gError.Clear();
        DVFile f;
        c.act(f);
        EXPECT_EQ(gError.GetCode(), c.code);
        gError.Clear();
    }
    // No case changed the existing file's bytes, including the cases that opened it for reading
    // and writing.
    EXPECT_EQ(TempDir::Slurp(existing), "0123456789");
}

// A name that is no plain file (a link to a file elsewhere, a pipe) fails to open with the open's
// code, is told with its path as not a plain file of the data source, and stays as it was: the
// link's file keeps its bytes, and the pipe is never waited on.
TEST_F(FileTest, ALinkOrAPipeIsRefusedAndToldByName)
{
    // told is static, so the teller lambda can reach it without capturing.
    static std::vector<std::string> told;
    // SetRefusedFileTeller returns the previous teller, which is put back at the end of the test.
    const RefusedFileTeller before = SetRefusedFileTeller([](const char* p, const char* why) {
        told.push_back(std::string(p) + ": " + why);
    });
    const std::string link = dir.File("link"), pipe = dir.File("pipe");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {link, pipe})
        for (uint8_t access : {kFileReadOnly, kFileReadWrite}) {
            SCOPED_TRACE(name + " " + std::to_string(access));
            // EndsWithin gives the lambda's result, or -1 when the lambda does not end in time.
            // That catches an open that blocks on a pipe with no writer.
            const int answer = EndsWithin(2, [&] {
                told.clear();
                DVFile f;
                f.SetName(name.c_str());
                f.Open(access);
                // The open must fail with kErrFileOpen, mark the file NotPlain, stay closed, and
                // call the teller exactly once with the path and kNotPlainFileReason.
                return gError.GetCode() == kErrFileOpen && f.NotPlain() && !f.IsOpen() && told.size() == 1 &&
                               told[0] == name + ": " + kNotPlainFileReason
                           ? 0
                           : 1;
            });
            EXPECT_EQ(answer, 0) << "1: opened, or not told by name; -1: the open waited on the pipe";
        }
    // Opening through the link neither truncated nor wrote the file it points to.
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
    DVFile plain;
    OpenRw(plain);
    EXPECT_FALSE(plain.NotPlain());
    plain.Close();
    SetRefusedFileTeller(before);
}

TEST_F(FileTest, MisuseIsReportedSystemRefusalsAreNot)
{
    SetDebugLevel(kDebugHigh);
    CaptureConsole console;
    DVFile f;
    f.SetName(dir.File("missing").c_str());
    f.Open(kFileReadWrite);
    EXPECT_EQ(gError.GetCode(), kErrFileOpen);
    // A missing file is a refusal by the system, so the code is set but nothing is printed, even
    // at kDebugHigh.
    EXPECT_EQ(console.Text(), "");
    gError.Clear();
    f.Close();
    EXPECT_EQ(gError.GetCode(), kErrFileNotOpen);
    // Closing a file that is not open is misuse, so a report line naming File#0 is printed.
    EXPECT_NE(console.Text().find("File#0"), std::string::npos);
}

TEST_F(FileTest, EveryOperationIsANoOpWhileACodeIsPending)
{
    const std::function<void(DVFile&)> ops[] = {
        [](DVFile& f) { f.SetName("other"); },
        [](DVFile& f) { f.Exists(); },
        [](DVFile& f) { char b[4]; f.ReadBytes(b, 4); },
        [](DVFile& f) { f.WriteBytes("zz", 2); },
        [](DVFile& f) { f.Open(kFileReadWrite); },
        [](DVFile& f) { f.Create(); },
        [](DVFile& f) { f.Remove(); },
        [](DVFile& f) { f.Close(); },
        [](DVFile& f) { f.GetPosition(); },
        [](DVFile& f) { f.SetPosition(5, 0); },
        [](DVFile& f) { f.LockBytes(0, 1); },
        [](DVFile& f) { f.UnlockBytes(0, 1); },
        [](DVFile& f) { f.GetSize(); },
        [](DVFile& f) { f.SetSize(0); },
        [](DVFile& f) { f.AtEnd(); },
        [](DVFile& f) { f.IsEmpty(); },
    };
    // Every operation runs twice, once on a closed file and once on an open one, each time from
    // position 2 with kErrIO pending.
    for (bool open : {false, true}) {
        int i = 0;
        for (const auto& op : ops) {
            SCOPED_TRACE(testing::Message() << "operation " << i++ << (open ? " on an open file" : ""));
            DVFile f;
            OpenRw(f);
            f.SetPosition(2, 0);
            if (!open)
                f.Close();
            // kErrIO only serves as a pending code, and the check is that each call leaves it
            // unchanged.
            gError.SetCode(kErrIO);
            op(f);
            EXPECT_EQ(gError.GetCode(), kErrIO);
            gError.Clear();
            // The name, the open state, the position and the file's bytes must all be as they were
            // before the call.
            EXPECT_STREQ(f.GetName(), path.c_str());
            EXPECT_EQ(f.IsOpen(), open);
            if (open) {
                EXPECT_EQ(f.GetPosition(), 2);
                f.Close();
            }
            EXPECT_EQ(TempDir::Slurp(path), "0123456789");
        }
    }
}

// A lock that another handle holds fails after the time-out, and a try (TryLockBytes) at once,
// whatever wait the tests set for a lock (an hour here, the end of which a try that waited would not
// reach); once the range is let go or its handle closed, both have it.
TEST_F(FileTest, LockOfAnotherHandleFailsAfterTheTimeOutAndATryAtOnceUntilUnlockOrClose)
{
    DVFile a;
    DVFile b;
    OpenRw(a);
    OpenRw(b);
    a.LockBytes(0, 1);
    ASSERT_FALSE(ErrorPending());

    auto t0 = std::chrono::steady_clock::now();
    // b is a second handle in the same process, yet a's lock on byte 0 still refuses it.
    b.LockBytes(0, 1);
    EXPECT_EQ(gError.GetCode(), kErrFileLockBytes);
    // Under the default time-out, LockBytes keeps trying for at least 90 ms before it fails.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
    gError.Clear();
    b.LockBytes(1, 1);  // another byte is free
    EXPECT_FALSE(ErrorPending());
    // With an hour-long lock time-out, TryLockBytes must still fail at once, which EndsWithin(60,
    // ...) checks.
    DosSetLockTimeoutOverride(3600 * 1000);
    EXPECT_EQ(EndsWithin(60,
                         [&b] {
                             b.TryLockBytes(0, 1);
                             return gError.GetCode() == kErrFileLockBytes ? 0 : 1;
                         }),
              0);
    DosSetLockTimeoutOverride(-1);

    // After a unlocks, b's try succeeds without waiting.
    a.UnlockBytes(0, 1);
    b.TryLockBytes(0, 1);
    EXPECT_FALSE(ErrorPending());
    b.UnlockBytes(0, 1);

    a.LockBytes(0, 1);
    // Closing a releases its lock, so b can take byte 0.
    a.Close();
    b.LockBytes(0, 1);
    EXPECT_FALSE(ErrorPending());
    b.Close();
}

TEST_F(FileTest, LockHeldByAnotherProcess)
{
    // The two pipes step the child and the parent in turn through lock, unlock and close. Each
    // single-byte write lets the other side go on.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DVFile f;
        f.SetName(path.c_str());
        f.Open(kFileReadWrite);
        f.LockBytes(3, 1);
        // The child sends 1 if it got the lock and 0 if not. The parent requires 1 before it tries
        // the same byte.
        char c = ErrorPending() ? 0 : 1;
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1)
            _exit(2);
        f.UnlockBytes(3, 1);
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1)
            _exit(2);
        f.Close();
        // Exit status 0 tells the parent that no code was pending after the child's unlock and
        // close.
        _exit(ErrorPending() ? 1 : 0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    DVFile f;
    OpenRw(f);
    f.LockBytes(3, 1);
    // The child holds byte 3, so the parent's lock fails.
    EXPECT_EQ(gError.GetCode(), kErrFileLockBytes);
    gError.Clear();
    ASSERT_EQ(write(toChild[1], &c, 1), 1);  // let the child unlock
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    f.LockBytes(3, 1);
    EXPECT_FALSE(ErrorPending());
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    // waitpid reaps the child and collects the exit status checked next.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    f.Close();
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST_F(FileTest, DestroyingAnOpenFileReleasesItsHandleAndLocks)
{
    // A time-out of 0 keeps the refused lock below from waiting.
    DosSetLockTimeoutOverride(0);
    auto* forgotten = new DVFile;
    OpenRw(*forgotten);
    forgotten->LockBytes(0, 1);
    DVFile other;
    OpenRw(other);
    other.LockBytes(0, 1);
    EXPECT_EQ(gError.GetCode(), kErrFileLockBytes);
    gError.Clear();
    // Deleting the still-open DVFile must close its handle and drop its lock, or the next lock
    // would fail.
    delete forgotten;
    other.LockBytes(0, 1);
    EXPECT_FALSE(ErrorPending());
    other.Close();
}

}  // namespace
