#include "foundation/lockwait.h"

#include <chrono>

#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/writers.h"

namespace {

// Long enough that a lock held for an ordinary step (a commit of a large category on a slow share)
// is had unasked, short enough that the question comes within about two seconds.
constexpr int32_t kPatienceMs = 1500;

LockWaitAsker gAsker = nullptr;
int32_t gPatienceMs = kPatienceMs;
bool gCancelled = false;
std::string gCancelledWhat;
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
    return was;
}

bool LockWaitCancelled() { return gCancelled; }

DVLockWait::DVLockWait(DVFile* file, int64_t at) : file_(file), at_(at), deadline_(NowMs() + gPatienceMs) {}

bool DVLockWait::GoOn()
{
    if (gCancelled) {
        GiveUp();
        return false;
    }
    if (NowMs() < deadline_)
        return true;
    bool ask = gAsker != nullptr;
    for (const DVLockWaitFor* s = gFirst; s != nullptr; s = s->next_)
        ask = ask && s->ask_;
    if (!ask) {
        GiveUp();
        return false;
    }
    // The question's box runs the event loop, whose handlers do nothing while a code is pending.
    gError.Clear();
    const std::string what = gFirst != nullptr ? gFirst->what_
                                               : std::string("File \"") +
                                                     (file_ != nullptr && file_->GetName() != nullptr ? file_->GetName() : "") +
                                                     "\"";
    // Asked at the moment of asking: the holder may have changed since the wait began.
    uint32_t uid = 0;
    const std::string account = file_ != nullptr && file_->LockHolder(at_, &uid) ? AccountName(uid) : "";
    const bool retry = gAsker(what.c_str(), account.c_str());
    gError.Clear();
    if (!retry) {
        gCancelled = true;
        gCancelledWhat = what;
        GiveUp();
        return false;
    }
    restarted_ = true;
    deadline_ = NowMs() + gPatienceMs;
    return true;
}

void DVLockWait::GiveUp()
{
    for (DVLockWaitFor* s = gFirst; s != nullptr; s = s->next_)
        s->gaveUp_ = true;
}

bool DVLockWait::Restarted()
{
    const bool was = restarted_;
    restarted_ = false;
    return was;
}
