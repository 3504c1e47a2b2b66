/*
 * Turns resource strings and toolkit string lists into string arrays and back, and builds error
 * texts from them: a locator that names a package and a file for an error, and general texts read
 * once by code. It keeps one file at fault, a path and a reason that the first step to note one
 * fills and that later messages quote until ClearFileFault. It also posts the boxes that tell
 * unreadable, refused or unsaved files and lock waits that gave up. DVHeldBoxes and DVChangeStands
 * each save the outer state when built and put it back when destroyed, so they must end in the
 * reverse order of their start.
 */
#include "framework/apperr.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "foundation/writers.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 0

namespace {

// The locator's pkgs_ is indexed by packageId - kFirstPackage, and the general texts by code -
// kGeneralFirst, so both ranges are inclusive.
constexpr int kFirstPackage = kPkgGnrl;
constexpr int kLastPackage = kPkgBch;
constexpr int kGeneralFirst = kErrOutOfMemory;
constexpr int kGeneralLast = kErrMethodFailed;

// Destroys a toolkit string list on every way out.
class SlistHolder {
public:
    // Owns the list until Release hands it to the caller; copying is deleted so that no list is
    // destroyed twice.
    explicit SlistHolder(SLIST list) : list_(list) {}
    ~SlistHolder()
    {
        if (list_)
            xvt_slist_destroy(list_);
    }
    SlistHolder(const SlistHolder&) = delete;
    SlistHolder& operator=(const SlistHolder&) = delete;
    SLIST Get() const { return list_; }
    SLIST Release()
    {
        SLIST l = list_;
        list_ = nullptr;
        return l;
    }

private:
    SLIST list_;
};

// Only space, tab and newline part words; a carriage return stays inside a word.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// ---- resource strings ------------------------------------------------------------------------

char* LoadResString(int id)
{
    // With a code already pending nothing is loaded and no new code is set, so the first failure's
    // code stands.
    if (ErrorPending())
        return nullptr;
    char buffer[256];
    if (!xvt_res_get_str(id, buffer, sizeof buffer)) {
        DV_FAIL(kErrResource);
        return nullptr;
    }
    char* copy = DVStrDup(buffer);
    if (!copy)
        DV_FAIL(kErrOutOfMemory);
    return copy;
}

DVStringArray* LoadResStringArray(int first, int last)
{
    if (ErrorPending())
        return nullptr;
    // The range is inclusive: first 10 and last 12 give n = 3 strings.
    if (last < first) {
        DVSetCodeAt(kErrInternal, __LINE__, __FILE__);
        return nullptr;
    }
    SlistHolder list(xvt_res_get_str_list(first, last));
    if (!list.Get()) {
        DV_FAIL(kErrResource);
        return nullptr;
    }
    int32_t n = last - first + 1;
    DVStringArray* array = new (std::nothrow) DVStringArray(n);
    // An array that could not get all n slots reports a smaller Count, so that counts as out of
    // memory too.
    if (!array || array->Count() != n) {
        delete array;
        if (!ErrorPending())
            DVSetCodeAt(kErrOutOfMemory, __LINE__, __FILE__);
        DV_REPORT(kDebugHigh);
        return nullptr;
    }
    int32_t i = 0;
    for (SLIST_ELT e = xvt_slist_get_first(list.Get()); e && i < n; e = xvt_slist_get_next(list.Get(), e))
        array->Set(i++, xvt_slist_get(list.Get(), e, nullptr));
    // A list shorter than the range leaves i below n, which is an internal error unless a Set
    // already set a code.
    if (i < n && !ErrorPending())
        DVSetCodeAt(kErrInternal, __LINE__, __FILE__);
    if (ErrorPending()) {
        delete array;
        DV_REPORT(kDebugHigh);
        return nullptr;
    }
    return array;
}

// Sets no code on any failure; the text wanted is the (id - first)th element after the first, so
// first 21 and id 24 step three times.
char* LoadResStringFromList(int first, int id)
{
    if (id < first)
        return nullptr;
    SlistHolder list(xvt_res_get_str_list(first, id));
    if (!list.Get())
        return nullptr;
    SLIST_ELT e = xvt_slist_get_first(list.Get());
    for (int step = 0; e && step < id - first; ++step)
        e = xvt_slist_get_next(list.Get(), e);
    if (!e)
        return nullptr;
    const char* text = xvt_slist_get(list.Get(), e, nullptr);
    return text ? DVStrDup(text) : nullptr;
}

// A null array gives an empty list and a null entry is added as an empty text; on any failure the
// holder destroys the partial list and null is returned.
SLIST StringArrayToSlist(const DVStringArray* array, bool sorted, BOOLEAN unique, BOOLEAN caseSensitive)
{
    SlistHolder list(xvt_slist_create());
    if (!list.Get())
        return nullptr;
    int32_t n = array ? array->Count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const char* text = array->Get(i);
        if (!text)
            text = "";
        if (!sorted) {
            if (!xvt_slist_add_at_elt(list.Get(), nullptr, text, 0))
                return nullptr;
            continue;
        }
        // xvt_slist_add_sorted answers false both on failure and on a duplicate that unique
        // refuses, so the list is searched, with the same case rule, to tell the two apart.
        if (xvt_slist_add_sorted(list.Get(), text, 0, unique, caseSensitive))
            continue;
        // A text that unique refuses is already there: leaving it out is what unique asks for.
        bool present = false;
        for (SLIST_ELT e = xvt_slist_get_first(list.Get()); e && !present; e = xvt_slist_get_next(list.Get(), e)) {
            const char* t = xvt_slist_get(list.Get(), e, nullptr);
            present = t && (caseSensitive ? strcmp(t, text) : strcasecmp(t, text)) == 0;
        }
        if (!unique || !present)
            return nullptr;
    }
    return list.Release();
}

DVStringArray* SlistToStringArray(SLIST list)
{
    int32_t n = xvt_slist_count(list);
    DVStringArray* array = new (std::nothrow) DVStringArray(n);
    if (!array || array->Count() != n) {
        delete array;
        if (!ErrorPending())
            DV_FAIL(kErrOutOfMemory);
        return nullptr;
    }
    int32_t i = 0;
    // A null text among the elements stops the copy, which leaves i below n and fails as an
    // internal error.
    for (SLIST_ELT e = xvt_slist_get_first(list); e && i < n; e = xvt_slist_get_next(list, e)) {
        const char* text = xvt_slist_get(list, e, nullptr);
        if (!text)
            break;
        array->Set(i++, text);
    }
    if (i < n) {
        delete array;
        DV_FAIL(kErrInternal);
        return nullptr;
    }
    return array;
}

// Gives the zero-based position of the first element that matches text exactly, case included, or
// -1 when none does or either argument is null.
int SlistIndexOf(SLIST list, const char* text)
{
    if (!list || !text)
        return -1;
    int pos = 0;
    for (SLIST_ELT e = xvt_slist_get_first(list); e; e = xvt_slist_get_next(list, e), ++pos) {
        const char* t = xvt_slist_get(list, e, nullptr);
        if (t && strcmp(t, text) == 0)
            return pos;
    }
    return -1;
}

// ---- DVAppErrorPkg -------------------------------------------------------------------------------

void DVAppErrorPkg::Clear()
{
    delete[] name_;
    name_ = nullptr;
    delete files_;
    files_ = nullptr;
}

// The first word becomes the name and every later word a file, in order: "APP main.c util.c" gives
// name "APP" and files main.c and util.c. It returns the current code, so a failure from earlier
// also shows. It clears first, so parsing again frees the old words.
int32_t DVAppErrorPkg::Parse(const char* text)
{
    Clear();
    if (!text)
        return gError.GetCode();
    // Word boundaries: start offsets and lengths, counted first so the array has the exact size.
    int32_t words = 0;
    // First pass: counts the words so that the file array can be made with its exact size.
    for (const char* p = text; *p;) {
        while (*p && IsSeparator(*p))
            ++p;
        if (!*p)
            break;
        ++words;
        while (*p && !IsSeparator(*p))
            ++p;
    }
    if (words == 0)
        return gError.GetCode();
    const char* p = text;
    for (int32_t w = 0; w < words; ++w) {
        // Second pass: no end check is needed before a word, since the count says that one is
        // there.
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        size_t len = static_cast<size_t>(p - start);
        char* word = new (std::nothrow) char[len + 1];
        if (!word) {
            DV_FAIL(kErrOutOfMemory);
            return gError.GetCode();
        }
        memcpy(word, start, len);
        word[len] = '\0';
        if (w == 0) {
            name_ = word;
            // When the file array cannot be made, name_ stays set and the package has no files.
            if (words > 1) {
                files_ = new (std::nothrow) DVStringArray(words - 1);
                if (!files_ || files_->Count() != words - 1) {
                    delete files_;
                    files_ = nullptr;
                    if (!ErrorPending())
                        DV_FAIL(kErrOutOfMemory);
                    return gError.GetCode();
                }
            }
            continue;
        }
        files_->Set(w - 1, word);
        delete[] word;
    }
    return gError.GetCode();
}

const char* DVAppErrorPkg::File(int index) const
{
    if (!files_ || index < 0 || index >= files_->Count())
        return nullptr;
    return files_->Get(index);
}

// ---- DVAppErrorLocator ---------------------------------------------------------------------------

DVAppErrorLocator::DVAppErrorLocator()
{
    SlistHolder list(xvt_res_get_str_list(kFirstPackage, kLastPackage));
    if (!list.Get()) {
        DVSetCodeAt(kErrResource, __LINE__, __FILE__);
        return;
    }
    int i = 0;
    // Elements go to pkgs_ in order; a list shorter than kPackages leaves the later packages
    // unparsed, and their lookups answer 0.
    for (SLIST_ELT e = xvt_slist_get_first(list.Get()); e && i < kPackages;
         e = xvt_slist_get_next(list.Get(), e))
        pkgs_[i++].Parse(xvt_slist_get(list.Get(), e, nullptr));
}

// Writes "(name)file": package name APP with file index 1 being util.c gives "(APP)util.c". It
// answers 0 for an unknown package or index, or for a bad buffer.
int DVAppErrorLocator::GetLocationText(int packageId, int fileIndex, char* buffer, int size)
{
    if (packageId < kFirstPackage || packageId > kLastPackage || !buffer || size <= 0)
        return 0;
    const DVAppErrorPkg& pkg = pkgs_[packageId - kFirstPackage];
    const char* file = pkg.File(fileIndex);
    if (!pkg.Name() || !file)
        return 0;
    snprintf(buffer, static_cast<size_t>(size), "(%s)%s", pkg.Name(), file);
    return 1;
}

// ---- DVAppErrorText ------------------------------------------------------------------------------

DVAppErrorText::DVAppErrorText() : texts_(LoadResStringArray(kGeneralFirst, kGeneralLast)) {}

DVAppErrorText::~DVAppErrorText() { delete texts_; }

// Code 0 is "No Error" and general codes come from the preloaded array. Any other code is read
// from the list that starts one past its multiple of ten: 1234 reads from 1231 and takes the
// fourth element. A code ending in 0, such as 1230, has first above id and so answers 0.
int DVAppErrorText::GetText(int32_t code, char* buffer, int size)
{
    if (code < 0 || !buffer || size <= 0)
        return 0;
    const char* text = nullptr;
    char* loaded = nullptr;
    if (code == 0)
        text = "No Error";
    else if (code >= kGeneralFirst && code <= kGeneralLast)
        text = texts_ ? texts_->Get(code - kGeneralFirst) : nullptr;
    else
        text = loaded = LoadResStringFromList(code - code % 10 + 1, code);
    if (!text)
        return 0;
    snprintf(buffer, static_cast<size_t>(size), "Error#%d - %s", static_cast<int>(code), text);
    buffer[size - 1] = '\0';
    // Freed only after snprintf, since text points into loaded.
    delete[] loaded;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The file at fault

namespace {

std::string sFaultPath;
std::string sFaultReason;

}  // namespace

void NoteFileFault(const char* path, const char* reason)
{
    // The first fault noted wins; later notes are ignored until ClearFileFault.
    if (!sFaultPath.empty())
        return;
    sFaultPath = path != nullptr ? path : "";
    sFaultReason = reason != nullptr ? reason : "";
}

void ClearFileFault()
{
    sFaultPath.clear();
    sFaultReason.clear();
}

const char* FileFaultPath() { return sFaultPath.c_str(); }
const char* FileFaultReason() { return sFaultReason.c_str(); }

// Gives a newline, then the reason with its first letter capitalised and a full stop: "it is not a
// plain file" becomes "\nIt is not a plain file.". line[1] is the reason's first letter because
// line[0] is the newline.
std::string FileFaultLine()
{
    if (sFaultReason.empty())
        return std::string();
    std::string line = '\n' + sFaultReason + ".";
    line[1] = static_cast<char>(toupper(static_cast<unsigned char>(line[1])));
    return line;
}

const char* const kDataSourceNotWritableReason =
    "the data source could not be opened for reading and writing. This account may no longer be allowed to "
    "write to it";

std::string DataSourceFaultReason()
{
    return sFaultReason.empty() ? std::string(kDataSourceNotWritableReason) : sFaultReason;
}

// With what "The report" and a noted reason r, this gives "The report could not be saved: r.";
// without a reason it ends at "saved.".
std::string NotSavedText(const std::string& what)
{
    std::string text = what + " could not be saved";
    if (!sFaultReason.empty())
        text += ": " + sFaultReason;
    return text + ".";
}

std::string NotSavedLine(const std::string& what)
{
    std::string line;
    if (!what.empty())
        line = '\n' + NotSavedText(what);
    return line;
}

namespace {

// While it is true TellSaveFailed posts nothing, so the holder decides what is shown.
bool sSavesSilent = false;   // a DVHeldBoxes lives

}  // namespace

void TellSaveFailed(const std::string& text)
{
    if (!sSavesSilent)
        xvt_dm_post_error("%s", text.c_str());
}

// Routes toolkit error boxes into held_ and silences save failures, remembering the outer holder
// and flag so that the destructor restores them; Take empties held_.
DVHeldBoxes::DVHeldBoxes() : outer_(xvtp_hold_errors(&held_)), outerSilent_(sSavesSilent) { sSavesSilent = true; }

DVHeldBoxes::~DVHeldBoxes()
{
    xvtp_hold_errors(outer_);
    sSavesSilent = outerSilent_;
}

std::vector<std::string> DVHeldBoxes::Take() { return std::exchange(held_, {}); }

// A file that is simply not there (ENOENT, ENOTDIR) tells nothing and answers false. Otherwise the
// reason goes to the console, the file fault and a box, and it answers true. refusalTold skips a
// file that is not plain, since its refusal was already told.
bool TellUnreadableFile(const char* path, bool followLink, bool refusalTold)
{
    struct stat st;
    std::string why;
    if (!StatReached(path, st, followLink)) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return false;
        // A link on the way that the walk does not follow, else a directory on the way that this
        // account may not search.
        why = err == EACCES ? RefusedOnTheWay(path, "it", true) : std::string();
        if (why.empty())
            why = strerror(err);
    } else if (!S_ISREG(st.st_mode)) {
        if (refusalTold)
            return true;
        why = followLink ? "it is not a plain file (a pipe, a device or a directory)"
                         : "it is not a plain file (a link, a pipe, a device or a directory)";
    } else {
        // Asked again for the system's reason: the failed open kept none.
        const bool readable = AccessReached(path, R_OK, followLink);
        const int err = errno;
        why = std::string(readable ? "it could not be opened" : strerror(err)) + " (" + OwnerAndPermissions(st) + ")";
    }
    const std::string line = std::string("File cannot be read: ") + path + ": " + why + ".";
    ConsolePutLineOrHold(line.c_str());
    NoteFileFault(path, why.c_str());
    xvt_dm_post_error("%s", line.c_str());
    return true;
}

void TellPrintFailed()
{
    const std::string why = xvt_print_failure();
    xvt_dm_post_error("Printing failed.%s", why.empty() ? "" : ("\n" + why + ".").c_str());
}

int OpenPrintFile(const char* path, char* why, size_t size)
{
    std::string reason;
    // The new file gets what the file-creation mask leaves of 0666; why gets the reason, cut to
    // size.
    const int fd = OpenReachedForWriting(path, 0666, QuotedText(path), reason);
    if (fd < 0 && why != nullptr && size > 0)
        snprintf(why, size, "%s", reason.c_str());
    return fd;
}

bool AskAboutLockWaitInBox(const char* what, const char* account)
{
    // The box closes by itself, as Retry, once the other program let go.
    return xvtp_dm_post_ask_until(LockWaitFreed, "Retry", "Cancel", (InUseBy(what, account) + ".").c_str()) ==
           RESP_DEFAULT;
}

std::string LockWaitGaveUpLine(const std::string& notDone)
{
    return notDone + (TakeLockWaitCancel() ? ": you cancelled the wait for another program."
                                           : ": another program held its lock too long.");
}

void NoteLockWaitCancelled()
{
    std::string what, account;
    if (!LockWaitCancelled(&what, &account))
        return;
    // The cancel is why the command failed, whatever a step noted on the way.
    sFaultPath.clear();
    sFaultReason = "you cancelled the wait for another program. " + InUseBy(what, account);
}

void TellLockWaitGaveUp(const std::string& notDone)
{
    xvt_dm_post_error("%s", LockWaitGaveUpLine(notDone).c_str());
}

bool TellIfLockWaitCancelled(const std::string& notDone)
{
    if (!LockWaitCancelled())
        return false;
    TellLockWaitGaveUp(notDone);
    return true;
}

namespace {

// A stack linked through outer_: the constructor pushes and the destructor pops, so only the
// innermost one's wait is consulted by TellIfWaitRanOut.
DVChangeStands* sStands = nullptr;   // the innermost one alive

}  // namespace

DVChangeStands::DVChangeStands(const std::string& waitedFor)
    : unasked_(waitedFor, /*ask=*/false), outer_(sStands)
{
    sStands = this;
}

DVChangeStands::~DVChangeStands() { sStands = outer_; }

bool TellIfWaitRanOut(const std::string& notShown)
{
    if (sStands == nullptr || !sStands->unasked_.GaveUp())
        return false;
    TellLockWaitGaveUp(notShown);
    return true;
}

// Tells the refusal three ways: a console line, the noted file fault (only when none is noted yet)
// and an error box.
void TellRefusedFileInBox(const char* path, const char* reason)
{
    ConsolePutLineOrHold((std::string(path) + ": " + reason + ".").c_str());
    NoteFileFault(path, reason);
    xvt_dm_post_error("%s: %s.", path, reason);
}
