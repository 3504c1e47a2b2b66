// Waits for a lock that another program holds: bounded, and asked about, never silent.
//
// Every byte lock of the shared files (the record database, the b-tree file, the counter file) is
// taken with DVStream::LockBytesWait, and each of its waits goes through a DVLockWait. A lock
// that comes free within the patience (about a second and a half) is simply had. One that does
// not is asked about through the asker that the application installs: what is waited for and
// the account whose program holds it, Retry or Cancel. Retry waits another stretch and asks
// again; Cancel gives the wait up with its code pending, as a wait that never got its lock. A
// program without an asker (the lower parts' tests, the sample tool) gives up once the patience
// is spent. Nothing waits without end, and nobody is kept waiting unasked.
//
// After a Cancel, the waits that follow in the same command (its clean-up among them) give up
// at their first refusal instead of asking again, until the command's caller takes the cancel
// (TakeLockWaitCancel) to say that it was not done, or the application gets back to the user.
#pragma once

#include <cstdint>
#include <string>

class DVFile;

// The words of every refusal by a program that holds something: "<what> is in use by <account>
// in another program", or "... by another program" where the system does not tell the account.
std::string InUseBy(const std::string& what, const std::string& account);

// Asked once a wait has lasted its patience: what is waited for ("Data source \"X\"", "Category
// \"G\"") and the holder's account ("" when the system does not tell it). True: Retry; false:
// Cancel. The asker keeps the program's windows drawn while it asks.
using LockWaitAsker = bool (*)(const char* what, const char* account);
// Installs asker (null: none, the wait gives up unasked) and answers the one installed before.
LockWaitAsker SetLockWaitAsker(LockWaitAsker asker);

// How long a wait goes on before it asks, in milliseconds; tests shorten it. Answers the patience
// it replaces; a negative value puts back the program's own.
int32_t SetLockWaitPatience(int32_t ms);

// While one lives, the waits that start are for what it names ("Data source \"X\"", "Category
// \"G\""): the command's own, so the first made of those alive speaks (Check Out names its
// category, though the steps inside it name their data source). Without one a wait names the file
// that it waits for. They may end in any order. One made with ask false stands for work that may
// be left undone unasked (a look that loses nothing when it is not made): while it lives a wait
// gives up once its patience is spent, asking nobody.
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
// Whether a cancel is waiting to be taken (it stays).
bool LockWaitCancelled();

// One wait for a lock, from its first refused try: GoOn after each refusal says whether to try
// again.
class DVLockWait {
public:
    // file, when the wait is for a byte of a file, names it and tells its holder.
    DVLockWait(DVFile* file, int64_t at);
    // False when the wait is over: cancelled now or earlier in the command, or its patience spent
    // with nobody to ask. A Retry starts a new stretch (Restarted then answers true once).
    bool GoOn();
    bool Restarted();
    // The wait is over without its lock: the subjects alive learn that it gave up.
    static void GiveUp();

private:

    DVFile* file_;
    int64_t at_;
    int64_t deadline_;
    bool restarted_ = false;
};
