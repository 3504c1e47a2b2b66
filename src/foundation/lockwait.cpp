#include "foundation/lockwait.h"

#include <chrono>

#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/writers.h"
#include "platform/os/dossleep.h"

namespace {

// Long enough that a lock held for an ordinary step (a commit of a large category on a slow share,
// another program's own Check Out) is had unasked, short enough that the question comes within
// about two seconds.
constexpr int32_t kPatienceMs = 1500;
// The pause between tries grows from the first to the longest, so that a lock held for a moment is
// had at once and one held longer costs few tries.
constexpr uint32_t kFirstPauseMs = 2;
constexpr uint32_t kLongestPauseMs = 50;

LockWaitAsker gAsker = nullptr;
const DVLockWait* gAsking = nullptr;   // the wait whose question is open
LockWaitWatcher gWatcher = nullptr;
int32_t gPatienceMs = kPatienceMs;
bool gCancelled = false;
std::string gCancelledWhat;
std::string gCancelledAccount;
DVLockWaitFor* gFirst = nullptr;   // the subjects alive, in the order made

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string InUseBy(const std::string& what, const std::string& account)
{
    return what + " is in use by " + (account.empty() ? std::string("another program") : account + " in another program");
}

bool LockWaitFreed() { return gAsking != nullptr && gAsking->Freed(); }

bool DVLockWait::Freed() const
{
    if (file_ == nullptr)
        return false;
    // Asked of the system, which may not tell: then it has not come free.
    // Every byte of the range: a holder of its last byte refuses the lock as one of its first does.
    const bool free = file_->FindLocked(at_, at_ + length_ - 1) < 0 && !ErrorPending();
    gError.Clear();
    return free;
}

LockWaitAsker SetLockWaitAsker(LockWaitAsker asker)
{
    const LockWaitAsker before = gAsker;
    gAsker = asker;
    return before;
}

int32_t SetLockWaitPatience(int32_t ms)
{
    const int32_t before = gPatienceMs;
    gPatienceMs = ms < 0 ? kPatienceMs : ms;
    return before;
}

LockWaitWatcher SetLockWaitWatcher(LockWaitWatcher watcher)
{
    const LockWaitWatcher before = gWatcher;
    gWatcher = watcher;
    return before;
}

DVLockWaitFor::DVLockWaitFor(std::string what, bool ask) : what_(std::move(what)), ask_(ask)
{
    DVLockWaitFor** at = &gFirst;
    while (*at != nullptr)
        at = &(*at)->next_;
    *at = this;
}

DVLockWaitFor::~DVLockWaitFor()
{
    for (DVLockWaitFor** at = &gFirst; *at != nullptr; at = &(*at)->next_) {
        if (*at == this) {
            *at = next_;
            break;
        }
    }
}

bool TakeLockWaitCancel(std::string* what)
{
    const bool was = gCancelled;
    if (what != nullptr)
        *what = was ? gCancelledWhat : std::string();
    gCancelled = false;
    gCancelledWhat.clear();
    gCancelledAccount.clear();
    return was;
}

bool LockWaitCancelled(std::string* what, std::string* account)
{
    if (what != nullptr)
        *what = gCancelled ? gCancelledWhat : std::string();
    if (account != nullptr)
        *account = gCancelled ? gCancelledAccount : std::string();
    return gCancelled;
}

DVLockWait::DVLockWait(DVFile* file, int64_t at, int64_t length)
    : file_(file), at_(at), length_(length > 0 ? length : 1), pauseMs_(kFirstPauseMs)
{
    if (gWatcher != nullptr && file != nullptr && file->GetName() != nullptr)
        gWatcher(file->GetName(), at);
}

DVLockWait::DVLockWait(std::string what, Holder holder)
    : what_(std::move(what)), holder_(std::move(holder)), pauseMs_(kFirstPauseMs)
{
}

std::string DVLockWait::What() const
{
    if (!what_.empty())
        return what_;
    if (gFirst != nullptr)
        return gFirst->what_;
    return std::string("File \"") + (file_ != nullptr && file_->GetName() != nullptr ? file_->GetName() : "") + "\"";
}

bool DVLockWait::GoOn()
{
    if (gCancelled) {
        GiveUp();
        return false;
    }
    // The patience runs from the first refused try, which this is when none came before.
    if (deadline_ < 0)
        deadline_ = NowMs() + gPatienceMs;
    const int64_t left = deadline_ - NowMs();
    if (left > 0) {
        DosSleep(static_cast<uint32_t>(left < pauseMs_ ? left : pauseMs_));
        pauseMs_ = pauseMs_ * 2 < kLongestPauseMs ? pauseMs_ * 2 : kLongestPauseMs;
        return true;
    }
    bool ask = gAsker != nullptr;
    for (const DVLockWaitFor* s = gFirst; s != nullptr; s = s->next_)
        ask = ask && s->ask_;
    if (!ask) {
        GiveUp();
        return false;
    }
    // The question's box runs the event loop, whose handlers do nothing while a code is pending.
    gError.Clear();
    const std::string what = What();
    // Asked at the moment of asking: the holder may have changed since the wait began.
    std::string account;
    uint32_t uid = 0;
    if (holder_)
        account = holder_();
    else if (file_ != nullptr && file_->LockHolder(at_, &uid))
        account = AccountName(uid);
    gError.Clear();
    gAsking = this;
    const bool retry = gAsker(what.c_str(), account.c_str());
    gAsking = nullptr;
    gError.Clear();
    if (!retry) {
        gCancelled = true;
        gCancelledWhat = what;
        gCancelledAccount = account;
        GiveUp();
        return false;
    }
    deadline_ = NowMs() + gPatienceMs;
    pauseMs_ = kFirstPauseMs;
    return true;
}

void DVLockWait::GiveUp()
{
    for (DVLockWaitFor* s = gFirst; s != nullptr; s = s->next_)
        s->gaveUp_ = true;
}
