#include "platform/os/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/os/ioseam.h"
#include "support/ends_within.h"
#include "support/held_elsewhere.h"
#include "support/orphaned_lock.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

constexpr ULONG kOpenExisting = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG kRw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

// A lock taken, or asked about (F_OFD_GETLK, the answer in *fl), with the system's own call (cmd),
// as another tool takes one: length bytes from start (0: to the end of every file).
bool SystemLock(HFILE h, int cmd, short type, off_t start, off_t length, struct flock* fl = nullptr)
{
    struct flock own = {};
    struct flock* f = fl != nullptr ? fl : &own;
    *f = {};
    f->l_type = type;
    f->l_whence = SEEK_SET;
    f->l_start = start;
    f->l_len = length;
    return fcntl(static_cast<int>(h), cmd, f) == 0;
}

// What DosLockHolder tells of position at through asker to a process of account who that shares
// none of this process's other open files (those closed are closed in it): the holder's uid less
// base, 200 when it names nobody, 254 when the account could not be taken.
int AskedAs(uid_t who, HFILE asker, int64_t at, uid_t base, std::initializer_list<HFILE> closed = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const HFILE h : closed)
            close(static_cast<int>(h));
        uint32_t told = 0;
        if (setgroups(0, nullptr) != 0 || setgid(otheruser::kTeam) != 0 || setuid(who) != 0 ||
            prctl(PR_SET_DUMPABLE, 1) != 0)
            _exit(254);
        _exit(DosLockHolder(asker, at, &told) ? static_cast<int>(told - base) : 200);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

struct DosFileTest : ::testing::Test {
    void SetUp() override
    {
        IoSeamReset();
        path = dir.File("f");
        TempDir::Spit(path, "0123456789");
    }
    void TearDown() override
    {
        IoSeamReset();
        DosSetLockTimeoutOverride(-1);
    }
    HFILE OpenRw()
    {
        HFILE h = 0;
        ULONG action = 0;
        EXPECT_EQ(DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, kRw, nullptr), NO_ERROR);
        EXPECT_EQ(action, FILE_EXISTED);
        return h;
    }
    TempDir dir;
    std::string path;
};

TEST_F(DosFileTest, ReadWriteSeekAndSize)
{
    HFILE h = OpenRw();
    char buf[16] = {};
    ULONG n = 0;
    ULONG pos = 0;
    ASSERT_EQ(DosSetFilePtr(h, 4, FILE_BEGIN, &pos), NO_ERROR);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(DosRead(h, buf, 16, &n), NO_ERROR);  // short only at the end of the file
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, n), "456789");
    ASSERT_EQ(DosSetFilePtr(h, -2, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 8u);
    ASSERT_EQ(DosWrite(h, "XYZ", 3, &n), NO_ERROR);
    EXPECT_EQ(n, 3u);
    // A seek before the beginning is refused and leaves the position alone.
    EXPECT_EQ(DosSetFilePtr(h, -100, FILE_CURRENT, &pos), ERROR_NEGATIVE_SEEK);
    ASSERT_EQ(DosSetFilePtr(h, 0, FILE_CURRENT, &pos), NO_ERROR);
    EXPECT_EQ(pos, 11u);
    EXPECT_EQ(DosSetFilePtr(h, 0, 3, &pos), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(DosSetFileSize(h, 5), NO_ERROR);
    ASSERT_EQ(DosResetBuffer(h), NO_ERROR);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(TempDir::Slurp(path), "01234");
}

// Positioned transfers neither use nor move the handle's file pointer, and a seek from the end
// is not needed to learn the size.
TEST_F(DosFileTest, PositionedTransfersAndSize)
{
    HFILE h = OpenRw();
    char buf[16] = {};
    ULONG n = 0;
    ULONG pos = 0;
    ASSERT_EQ(DosSetFilePtr(h, 1, FILE_BEGIN, &pos), NO_ERROR);
    ASSERT_EQ(DosReadAt(h, 7, buf, 16, &n), NO_ERROR);  // short only at the end of the file
    EXPECT_EQ(std::string(buf, n), "789");
    ASSERT_EQ(DosWriteAt(h, 12, "AB", 2, &n), NO_ERROR);  // past the end: the gap reads as NULs
    EXPECT_EQ(n, 2u);
    ULONG size = 0;
    ASSERT_EQ(DosQueryFileSize(h, &size), NO_ERROR);
    EXPECT_EQ(size, 14u);
    ASSERT_EQ(DosSetFilePtr(h, 0, FILE_CURRENT, &pos), NO_ERROR);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(DosReadAt(h, -1, buf, 1, &n), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosWriteAt(h, -1, "x", 1, &n), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosWriteAt(h, INT32_MAX - 1, "xyz", 3, &n), ERROR_DISK_FULL);
    EXPECT_EQ(DosQueryFileSize(h, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(TempDir::Slurp(path), std::string("0123456789\0\0AB", 14));
}

// A read-only handle cannot hold an exclusive lock; it takes the shared kind, which still keeps
// every writer's exclusive lock out.
TEST_F(DosFileTest, ReadOnlyHandleLocksShared)
{
    HFILE ro = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path.c_str(), &ro, &action, 0, FILE_NORMAL, kOpenExisting,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    HFILE rw = OpenRw();
    FILELOCK byte0{0, 1};
    ASSERT_EQ(DosSetFileLocks(ro, nullptr, &byte0, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetFileLocks(rw, nullptr, &byte0, 0, 0), ERROR_LOCK_VIOLATION);
    ASSERT_EQ(DosSetFileLocks(ro, &byte0, nullptr, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetFileLocks(rw, nullptr, &byte0, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetFileLocks(ro, nullptr, &byte0, 0, 0), ERROR_LOCK_VIOLATION);
    DosClose(ro);
    DosClose(rw);
}

TEST_F(DosFileTest, OpenActions)
{
    HFILE h = 0;
    ULONG action = 0;
    std::string missing = dir.File("missing");
    EXPECT_EQ(DosOpen(missing.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, kRw, nullptr),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(DosOpen(missing.c_str(), &h, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRw, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    DosClose(h);
    EXPECT_EQ(DosOpen(missing.c_str(), &h, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRw, nullptr),
              ERROR_FILE_EXISTS);
    ASSERT_EQ(DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS, kRw, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
    DosClose(h);
    EXPECT_EQ(TempDir::Slurp(path), "");
}

TEST_F(DosFileTest, LocksOfTwoHandlesConflictAndCloseDropsOnlyItsOwn)
{
    HFILE a = OpenRw();
    HFILE b = OpenRw();
    FILELOCK byte0{0, 1};
    FILELOCK byte1{1, 1};
    ASSERT_EQ(DosSetFileLocks(a, nullptr, &byte0, 100, 0), NO_ERROR);
    ASSERT_EQ(DosSetFileLocks(b, nullptr, &byte1, 100, 0), NO_ERROR);

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(DosSetFileLocks(b, nullptr, &byte0, 60, 0), ERROR_LOCK_VIOLATION);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(55));

    HFILE c = OpenRw();
    EXPECT_EQ(DosClose(b), NO_ERROR);  // drops byte 1 only
    EXPECT_EQ(DosSetFileLocks(c, nullptr, &byte1, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetFileLocks(c, nullptr, &byte0, 0, 0), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(DosSetFileLocks(a, &byte0, nullptr, 0, 0), NO_ERROR);
    EXPECT_EQ(DosSetFileLocks(c, nullptr, &byte0, 0, 0), NO_ERROR);

    FILELOCK empty{0, 0};
    EXPECT_EQ(DosSetFileLocks(c, nullptr, &empty, 0, 0), ERROR_INVALID_PARAMETER);
    DosClose(a);
    DosClose(c);
}

// A mark lies past every position that a transfer reaches and changes no byte; another handle finds
// it, and its holder's account is told only where the system shows it for certain: by the open
// files of the processes that the asker may look into, whatever kind of lock it is, and nobody
// when processes of two accounts share the open file that holds it. The process that the system's
// table names with a process's lock is not taken at its word (see
// AGoneTakersNumberGivenToAnotherAccountNamesNobody).
TEST_F(DosFileTest, AMarkChangesNoByteAndItsHolderIsToldOnlyForCertain)
{
    constexpr int64_t kAt = (int64_t{1} << 31) + 7;
    HFILE asker = OpenRw();
    HFILE mine = OpenRw();
    int64_t found = 0;
    ASSERT_EQ(DosSetMark(mine, kAt, true), NO_ERROR);
    EXPECT_EQ(DosSetMark(asker, kAt, true), ERROR_LOCK_VIOLATION);
    ASSERT_EQ(DosFindLocked(asker, kAt - 5, kAt + 5, &found), NO_ERROR);
    EXPECT_EQ(found, kAt);
    ASSERT_EQ(DosFindLocked(mine, kAt - 5, kAt + 5, &found), NO_ERROR);
    EXPECT_EQ(found, -1) << "a handle's own mark is not another's";
    uint32_t uid = 12345;
    EXPECT_TRUE(DosLockHolder(asker, kAt, &uid));
    EXPECT_EQ(uid, geteuid());
    EXPECT_FALSE(DosLockHolder(asker, kAt + 1, &uid));
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
    ASSERT_EQ(DosSetMark(mine, kAt, false), NO_ERROR);
    ASSERT_EQ(DosFindLocked(asker, kAt, kAt, &found), NO_ERROR);
    EXPECT_EQ(found, -1);
    if (!otheruser::CanSwitch()) {
        DosClose(asker);
        DosClose(mine);
        GTEST_SKIP() << "needs root to act as another account";
    }

    // Held by a child that takes another account; asked by this process, or by a child of a third
    // account that may not look into the others' open files.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const uid_t other = otheruser::kUid, third = otheruser::kUid + 1;
    struct Case {
        const char* what;
        bool ofProcess;   // the child's own process lock, else its own open file's
        bool shared;      // else the open file of this process, which the child shares
        int byThis;       // what this process is told: the holder's uid less other's, 200: nothing
        int byThird;
        bool setUid = false;   // the child runs as a set-user-id program of the third account would
    } cases[] = {
        {"a process lock of another account", true, false, 0, 200},
        {"an open file's lock of another account", false, false, 0, 200},
        {"an open file's lock that processes of two accounts share", false, true, 200, 200},
        // The account that started the program is named, not the one whose program it runs.
        {"a process lock of another account's set-user-id program", true, false, 0, 200, true},
        {"an open file's lock of another account's set-user-id program", false, false, 0, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldElsewhere held;
        ASSERT_TRUE(held.Hold(
            [&] {
                if (c.shared && DosSetMark(mine, kAt, true) != NO_ERROR)
                    return false;
                const uid_t effective = c.setUid ? third : other;
                if (setgroups(0, nullptr) != 0 || setgid(otheruser::kTeam) != 0 ||
                    setresuid(other, effective, effective) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0)
                    return false;
                HFILE h = mine;
                ULONG action = 0;
                if (!c.shared && DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
                    return false;
                return c.shared || SystemLock(h, c.ofProcess ? F_SETLK : F_OFD_SETLK, F_RDLCK, kAt, 1);
            },
            [] {}));
        uid = 0;
        const bool told = DosLockHolder(asker, kAt, &uid);
        EXPECT_EQ(told ? static_cast<int>(uid - other) : 200, c.byThis);
        EXPECT_EQ(AskedAs(third, asker, kAt, other, {mine}), c.byThird);
        held.Release();
        if (c.shared) {
            // The child is gone: the open file is this process's alone again.
            EXPECT_TRUE(DosLockHolder(asker, kAt, &uid));
            EXPECT_EQ(uid, geteuid());
            EXPECT_EQ(DosSetMark(mine, kAt, false), NO_ERROR);
        }
    }
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
    DosClose(asker);
    DosClose(mine);
}

// A lock's holder is named only as the system shows it: the account of the processes that hold
// that very lock, among those that the asker may look into. A byte locked beside the lock, at
// (start + 1) * 2^32 + uid (where programs of this version once told their account), names nobody,
// whoever holds it and for whichever account: here a process of a third account holds one for user
// id 4242, for root or for the third account itself, as any account that may read the file may
// lock it, before or after the lock is taken. The administrator and the holder's own account are
// told the holder's account; the third account, which may look into the byte's holder but not the
// lock's, is told nobody. Nothing of a lock let go is left.
TEST_F(DosFileTest, ALocksHolderIsNamedAsTheSystemShowsItNeverByAByteBesideIt)
{
    constexpr int64_t kAt = 3;
    FILELOCK byte3{kAt, 1};
    HFILE asker = OpenRw();
    uint32_t uid = 12345;
    {
        HFILE mine = OpenRw();
        ASSERT_EQ(DosSetFileLocks(mine, nullptr, &byte3, 0, 0), NO_ERROR);
        EXPECT_TRUE(DosLockHolder(asker, kAt, &uid));
        EXPECT_EQ(uid, getuid());
        ASSERT_EQ(DosSetFileLocks(mine, &byte3, nullptr, 0, 0), NO_ERROR);
        EXPECT_FALSE(DosLockHolder(asker, kAt, &uid)) << "let go";
        int64_t found = 0;
        ASSERT_EQ(DosFindLocked(asker, 0, INT64_MAX - 1, &found), NO_ERROR);
        EXPECT_EQ(found, -1) << "nothing of the lock is left";
        DosClose(mine);
    }
    if (!otheruser::CanSwitch()) {
        DosClose(asker);
        GTEST_SKIP() << "needs root to act as other accounts";
    }
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const uid_t other = otheruser::kUid, third = otheruser::kUid + 1;
    constexpr int64_t kBeside = (kAt + 1) * (int64_t{1} << 32);
    const auto become = [](uid_t who) {
        return setgroups(0, nullptr) == 0 && setgid(otheruser::kTeam) == 0 && setuid(who) == 0 &&
               prctl(PR_SET_DUMPABLE, 1) == 0;
    };
    struct Case {
        const char* what;
        bool program;     // the lock taken by DosSetFileLocks, else by another tool
        uint32_t byteFor;
        bool inAdvance;   // the byte locked before the lock is taken
    } cases[] = {
        {"another tool's lock, a byte beside it for user id 4242", false, 4242, false},
        {"a program's lock, a byte beside it for root locked in advance", true, 0, true},
        {"a program's lock, a byte beside it for the asker's own account", true, third, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The one held first is let go of last: the other's child keeps the pipe that tells it to.
        HeldElsewhere first, second;
        HeldElsewhere& beside = c.inAdvance ? first : second;
        HeldElsewhere& lock = c.inAdvance ? second : first;
        const auto lockBeside = [&] {
            return beside.Hold(
                [&] {
                    HFILE h = 0;
                    ULONG action = 0;
                    return become(third) &&
                           DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, OPEN_ACCESS_READONLY,
                                   nullptr) == NO_ERROR &&
                           SystemLock(h, F_OFD_SETLK, F_RDLCK, kBeside + c.byteFor, 1);
                },
                [] {});
        };
        if (c.inAdvance) {
            ASSERT_TRUE(lockBeside());
        }
        ASSERT_TRUE(lock.Hold(
            [&] {
                HFILE h = 0;
                ULONG action = 0;
                if (!become(other) ||
                    DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, kRw, nullptr) != NO_ERROR)
                    return false;
                return c.program ? DosSetFileLocks(h, nullptr, &byte3, 0, 0) == NO_ERROR
                                 : SystemLock(h, F_OFD_SETLK, F_WRLCK, kAt, 1);
            },
            [] {}));
        if (!c.inAdvance) {
            ASSERT_TRUE(lockBeside());
        }
        uid = 0;
        const bool told = DosLockHolder(asker, kAt, &uid);
        EXPECT_EQ(told ? static_cast<int>(uid - other) : 200, 0) << "the administrator";
        EXPECT_EQ(AskedAs(other, asker, kAt, other), 0) << "the holder's own account";
        EXPECT_EQ(AskedAs(third, asker, kAt, other), 200) << "the account that holds the byte beside it";
    }
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
    DosClose(asker);
}

// A process lock whose taker is gone, held on by a process that shared the taker's open files,
// while the taker's number (which the system's table of locks keeps naming with the lock) went to
// a process of a third account: the holder is told only as the processes that hold the lock now
// show it. The administrator, who may look into every process, is told the sharer's account; the
// third account, who may look only into its own process of that number, which holds nothing, is
// told nobody.
TEST_F(DosFileTest, AGoneTakersNumberGivenToAnotherAccountNamesNobody)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as other accounts";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const uid_t other = otheruser::kUid, third = otheruser::kUid + 1;
    OrphanedLock orphaned;
    std::string why;
    ASSERT_TRUE(orphaned.Make(path, 5, other, otheruser::kTeam, third, otheruser::kTeam, why)) << why;
    HFILE asker = OpenRw();
    struct flock fl = {};
    ASSERT_TRUE(SystemLock(asker, F_OFD_GETLK, F_WRLCK, 5, 1, &fl));
    ASSERT_EQ(fl.l_pid, orphaned.TakerNumber()) << "the system names the gone taker's number";
    uint32_t uid = 0;
    EXPECT_TRUE(DosLockHolder(asker, 5, &uid));
    EXPECT_EQ(uid, other) << "the sharer's, not the number's new owner's";
    EXPECT_EQ(AskedAs(third, asker, 5, other), 200);
    DosClose(asker);
}

TEST_F(DosFileTest, LockTimeoutOverrideShortensTheWait)
{
    HFILE a = OpenRw();
    HFILE b = OpenRw();
    FILELOCK byte0{0, 1};
    ASSERT_EQ(DosSetFileLocks(a, nullptr, &byte0, 100, 0), NO_ERROR);
    DosSetLockTimeoutOverride(0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(DosSetFileLocks(b, nullptr, &byte0, 60000, 0), ERROR_LOCK_VIOLATION);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    DosClose(a);
    DosClose(b);
}

TEST_F(DosFileTest, LockWaitEndsWhenAnotherProcessLetsGo)
{
    HFILE a = OpenRw();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HFILE h = 0;
        ULONG action = 0;
        FILELOCK byte0{0, 1};
        if (DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, kRw, nullptr) != NO_ERROR ||
            DosSetFileLocks(h, nullptr, &byte0, 0, 0) != NO_ERROR)
            _exit(1);
        char one = 1;
        if (write(ready[1], &one, 1) != 1)
            _exit(2);
        usleep(150 * 1000);
        _exit(DosClose(h) == NO_ERROR ? 0 : 3);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    FILELOCK byte0{0, 1};
    EXPECT_EQ(DosSetFileLocks(a, nullptr, &byte0, 0, 0), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(DosSetFileLocks(a, nullptr, &byte0, 5000, 0), NO_ERROR);  // polled until the child closed
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
    DosClose(a);
}

TEST_F(DosFileTest, SeamFailsTheArmedAccessOnceOrOnward)
{
    HFILE h = OpenRw();
    char buf[4];
    ULONG n = 0;
    IoSeamArm(kIoRead, 2, kIoFailOnce);
    EXPECT_EQ(DosRead(h, buf, 1, &n), NO_ERROR);
    EXPECT_EQ(DosRead(h, buf, 1, &n), ERROR_READ_FAULT);
    EXPECT_EQ(DosRead(h, buf, 1, &n), NO_ERROR);
    EXPECT_EQ(IoSeamFailures(), 1);

    IoSeamArm(kIoAny, 1, kIoFailOnward);
    EXPECT_EQ(DosWrite(h, "a", 1, &n), ERROR_WRITE_FAULT);
    EXPECT_EQ(DosSetFilePtr(h, 0, FILE_BEGIN, &n), ERROR_SEEK_ON_DEVICE);
    FILELOCK byte0{0, 1};
    EXPECT_EQ(DosSetFileLocks(h, nullptr, &byte0, 0, 0), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(DosResetBuffer(h), ERROR_WRITE_FAULT);
    EXPECT_EQ(IoSeamCount(kIoRead), 3);
    EXPECT_EQ(IoSeamCount(kIoAny), 8);  // with the open
    IoSeamReset();
    EXPECT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
}

// A full disc refuses only what needs room: writes within the file go through, a write (or the
// part of one) past its end fails as the system's do, with ENOSPC.
TEST_F(DosFileTest, SeamDiscFullRefusesOnlyWritesThatGrowAFile)
{
    HFILE h = OpenRw();
    ULONG n = 0;
    IoSeamSetDiscFull(true);
    EXPECT_EQ(DosWrite(h, "AB", 2, &n), NO_ERROR);
    EXPECT_EQ(DosWriteAt(h, 8, "YZ", 2, &n), NO_ERROR);
    EXPECT_EQ(DosWriteAt(h, 9, "!!", 2, &n), ERROR_DISK_FULL);
    EXPECT_EQ(DosSetFilePtr(h, 10, FILE_BEGIN, &n), NO_ERROR);
    EXPECT_EQ(DosWrite(h, "+", 1, &n), ERROR_DISK_FULL);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(IoSeamFailures(), 2);
    IoSeamSetDiscFull(false);
    EXPECT_EQ(DosWrite(h, "+", 1, &n), NO_ERROR);
    EXPECT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(TempDir::Slurp(path), "AB234567YZ+");
}

TEST_F(DosFileTest, SeamKillsTheProcessAtTheArmedAccess)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HFILE h = 0;
        ULONG action = 0;
        ULONG n = 0;
        DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, kOpenExisting, kRw, nullptr);
        IoSeamArm(kIoWrite, 2, kIoKillProcess);
        DosWrite(h, "AB", 2, &n);
        DosWrite(h, "CD", 2, &n);  // never made
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(TempDir::Slurp(path), "AB23456789");
}

// Only plain files open. A symbolic link is not followed whatever the open asks (to create, to
// truncate): the file it names keeps its bytes and a dangling one makes no file. A pipe, read or
// written, is refused at once instead of waiting for its other end; a directory is refused too.
TEST_F(DosFileTest, OnlyPlainFilesOpenAndNothingElseIsChangedOrWaitedFor)
{
    const std::string link = dir.File("link"), dangling = dir.File("dangling"), made = dir.File("made");
    const std::string pipe = dir.File("pipe"), sub = dir.File("sub");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(made.c_str(), dangling.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const int wrong = EndsWithin(2, [&] {
        int opened = 0;
        for (const std::string& name : {link, dangling, pipe, sub})
            for (ULONG how : {kOpenExisting, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW})
                for (ULONG access : {OPEN_ACCESS_READONLY, OPEN_ACCESS_WRITEONLY, OPEN_ACCESS_READWRITE}) {
                    HFILE h = 0;
                    ULONG action = 0;
                    if (DosOpen(name.c_str(), &h, &action, 0, FILE_NORMAL, how, access | OPEN_SHARE_DENYNONE,
                                nullptr) != ERROR_NOT_PLAIN_FILE)
                        ++opened;
                }
        return opened;
    });
    EXPECT_EQ(wrong, 0) << "opens that were not refused; -1: an open waited for the pipe's other end";
    EXPECT_EQ(TempDir::Slurp(path), "0123456789");
    struct stat st;
    EXPECT_NE(lstat(made.c_str(), &st), 0) << "a file was made through the dangling link";
    HFILE h = OpenRw();
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

}  // namespace
