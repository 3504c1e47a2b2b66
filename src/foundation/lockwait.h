// Waits for a lock that another program holds: one wait, bounded, and asked about, never silent.
//
// Every wait for what another program holds goes through a DVLockWait: a byte lock of the shared
// files (the record database, the b-tree file, the counter file), taken with
// DVStream::LockBytesWait, and the reservation of a record (a category or a document) that another
// program's session holds while it works on it (DVPrjData::ReserveAsking). A lock that comes free
// within the patience (about a second and a half) is simply had. One that does not is asked about
// through the asker that the application installs: what is waited for and the account whose
// program holds it, Retry or Cancel. Retry waits another stretch and asks again; Cancel gives the
// wait up, as a wait that never got its lock. A program without an asker (the lower parts' tests,
// the sample tool) gives up once the patience is spent. Nothing waits without end, and nobody is
// kept waiting unasked.
//
// After a Cancel, the waits that follow in the same command (its clean-up among them) give up
// at their first refusal instead of asking again, until the command's caller takes the cancel
// (TakeLockWaitCancel) to say that it was not done, or the application gets back to the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class DVFile;

// The words of every refusal by a program that holds something: "<what> is in use by <account>
// in another program", or "... by another program" where nothing tells the account.
std::string InUseBy(const std::string& what, const std::string& account);

// Asked once a wait has lasted its patience: what is waited for ("Data source \"X\"", "Category
// \"G\"") and the holder's account ("" when nothing tells it). True: Retry; false: Cancel. The
// asker keeps the program's windows drawn while it asks.
using LockWaitAsker = bool (*)(const char* what, const char* account);
// Installs asker (null: none, the wait gives up unasked) and answers the one installed before.
LockWaitAsker SetLockWaitAsker(LockWaitAsker asker);

// While the asker asks about a wait: whether what the wait is for has come free (no other program
// holds a lock on any of the bytes that it waits for now; a reservation is not told: false). The
// asker's box closes by itself once it has, as Retry.
bool LockWaitFreed();

// How long a wait goes on before it asks, in milliseconds; tests shorten it. Answers the patience
// it replaces; a negative value puts back the program's own.
int32_t SetLockWaitPatience(int32_t ms);

// Tests: told, as each wait for a byte lock begins (before its first try), the path of the file and
// the byte that it is for, so that a test can hold each lock that a command takes. Answers the
// watcher it replaces; null: none.
using LockWaitWatcher = void (*)(const char* path, int64_t at);
LockWaitWatcher SetLockWaitWatcher(LockWaitWatcher watcher);

// While one lives, the waits for bytes of files that start are for what it names (the data source
// whose files they are: "Data source \"X\""); the first made of those alive speaks. Without one a
// wait names the file that it waits for. A wait for a reservation names what is reserved itself.
// They may end in any order. One made with ask false stands for work that may be left undone
// unasked (a look that loses nothing when it is not made): while it lives every wait gives up once
// its patience is spent, asking nobody.
class DVLockWaitFor {
public:
    explicit DVLockWaitFor(std::string what, bool ask = true);
    ~DVLockWaitFor();
    DVLockWaitFor(const DVLockWaitFor&) = delete;
    DVLockWaitFor& operator=(const DVLockWaitFor&) = delete;

    // Whether a wait made while this one lived gave up (cancelled, or its patience spent with
    // nobody to ask): what failed then is no fault of the files.
    bool GaveUp() const { return gaveUp_; }

private:
    friend class DVLockWait;
    std::string what_;
    bool ask_;
    bool gaveUp_ = false;
    DVLockWaitFor* next_ = nullptr;   // made after this one
};

// Whether the user cancelled a wait since the cancel was last taken, and what that wait was for
// (as the question named it); taking it forgets it, so that the next command's waits ask again.
bool TakeLockWaitCancel(std::string* what = nullptr);
// Whether a cancel is waiting to be taken (it stays), and what that wait was for and whose program
// held it, as the question named them ("" where it named no account).
bool LockWaitCancelled(std::string* what = nullptr, std::string* account = nullptr);

// One wait for a lock, from its first refused try: GoOn after each refusal says whether to try
// again.
class DVLockWait {
public:
    // The account of the program that holds what is waited for, asked when the question is asked
    // (the holder may have changed since the wait began); "" when nothing tells it.
    using Holder = std::function<std::string()>;
    // A wait for the length bytes of file from at: named as the subjects alive name it, else by the
    // file, and its holder as the system shows it (DVFile::LockHolder).
    DVLockWait(DVFile* file, int64_t at, int64_t length = 1);
    // A wait for what names itself ("Category \"G\""), held by the program that holder names.
    DVLockWait(std::string what, Holder holder);
    // After a refused try: true, after a short pause, to try again; false when the wait is over
    // (cancelled now or earlier in the command, or its patience spent with nobody to ask), the
    // subjects alive told that it gave up. A Retry starts a new stretch of patience.
    bool GoOn();
    // The wait is over without its lock: the subjects alive learn that it gave up.
    static void GiveUp();

    // Whether what the wait is for has come free (see LockWaitFreed).
    bool Freed() const;

private:
    std::string What() const;

    DVFile* file_ = nullptr;
    int64_t at_ = 0;
    int64_t length_ = 1;
    std::string what_;
    Holder holder_;
    int64_t deadline_ = -1;   // when the patience is spent; -1 until the first refused try
    uint32_t pauseMs_;
};
