/*
 * Small string, timing and file helpers. The string helpers work in place on NUL-terminated text
 * and treat null as empty or as nothing to do. ReadLine reads one line whatever its ending.
 * ReplaceFile and CreateWholeFile write a whole file beside its path and then put it in place,
 * calling IoSeamEnter before each system call so that a nonzero answer makes that step fail.
 */
#include "gnrl/utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"

// The cast to unsigned char keeps bytes above 127 from reaching toupper and tolower as negative
// values.
int ToUpper(int ch) { return toupper(static_cast<unsigned char>(ch)); }
int ToLower(int ch) { return tolower(static_cast<unsigned char>(ch)); }

void StrLower(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = static_cast<char>(ToLower(*text));
}

int StrCmpNoCase(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    // Compares upper-cased bytes, so "ab" against "AC" meets B < C and answers -1; equal strings
    // answer 0 at their shared NUL.
    for (;; ++a, ++b) {
        int ca = ToUpper(*a);
        int cb = ToUpper(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

void ReplaceChar(char* text, char a, char b)
{
    if (!text || a == b)
        return;
    for (; *text; ++text)
        if (*text == a)
            *text = b;
}

void ReplaceChars(char* text, const char* set, char c)
{
    if (!text || !set)
        return;
    for (; *text; ++text)
        for (const char* s = set; *s; ++s)
            if (*text == *s) {
                *text = c;
                break;
            }
}

void SleepSeconds(uint32_t n) { DosSleep(n * 1000); }
void SleepTicks(uint32_t n) { DosSleep(n * kTickMilliseconds); }

int HashIndex(int32_t key, int n)
{
    if (n < 1)
        return 0;
    // In double precision |key| is exact, also for the most negative key.
    double x = std::fabs(static_cast<double>(key)) * 0.6125423371;
    // Only the fractional part of the scaled |key| is kept, in [0, 1); key 0 lands in slot 0.
    double f = x - std::trunc(x);
    int slot = static_cast<int>(n * f);
    return slot >= n ? n - 1 : slot;
}

char* ReadLine(char* buffer, int n, FILE* file)
{
    assert(n >= 2 && "ReadLine: the buffer must hold a character and the NUL");
    if (n < 2 || feof(file))
        return nullptr;
    int stored = 0;
    int ch = 0;
    // Stops after n-1 bytes even in mid-line, so a long line arrives over several calls.
    while (stored < n - 1) {
        ch = fgetc(file);
        if (ch == EOF)
            break;
        buffer[stored++] = static_cast<char>(ch);
        if (ch == '\n' || ch == '\r')
            break;
    }
    // Null only when end of file comes before any byte; a last line without an ending is still
    // answered.
    if (stored == 0 && ch == EOF)
        return nullptr;
    buffer[stored] = '\0';
    if (stored > 0) {
        char& last = buffer[stored - 1];
        // A CR ending becomes a newline and a following LF is consumed, so CRLF, CR and LF lines
        // all end in a single newline.
        if (last == '\r') {
            last = '\n';
            int next = fgetc(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
        } else if (last == 26) {
            last = '\0';
        }
    }
    return ferror(file) ? nullptr : buffer;
}

namespace {

// Writes all n bytes to fd through the file seam; false (errno set) on failure.
bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        // Partial writes advance and repeat, EINTR retries, and a write of zero bytes is reported
        // as ENOSPC instead of looping.
        if (IoSeamEnter(kIoWrite))
            return false;
        ssize_t done = write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

namespace {

// The file is written whole beside path and then either renamed over path or linked to it (which
// fails when path exists); see ReplaceFile and CreateWholeFile.
ReplaceFileResult PutWholeFile(const char* path, const void* bytes, size_t n, int mode, bool replace)
{
    size_t len = strlen(path);
    char* temp = static_cast<char*>(malloc(len + 8));
    if (temp == nullptr)
        return ReplaceFileResult::kNoMemory;
    memcpy(temp, path, len);
    // The template is path plus ".XXXXXX" and its NUL, which is why len + 8 bytes are allocated.
    memcpy(temp + len, ".XXXXXX", 8);

    int fd = IoSeamEnter(kIoOpen) ? -1 : mkstemp(temp);  // mode 0600: for its owner only
    bool made = fd >= 0;
    bool ok = made && WriteAll(fd, static_cast<const char*>(bytes), n);
    ok = ok && (mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0);
    // The data is synced before the file is put in place under its name.
    ok = ok && !IoSeamEnter(kIoSync) && fsync(fd) == 0;
    if (made) {
        bool closing = !IoSeamEnter(kIoClose);
        int closed = close(fd);
        ok = ok && closing && closed == 0;
    }
    // Renaming or linking writes the directory.
    bool exists = false;
    if (ok && replace) {
        ok = !IoSeamEnter(kIoWrite) && rename(temp, path) == 0;
    } else if (ok) {
        ok = !IoSeamEnter(kIoWrite) && link(temp, path) == 0;
        exists = !ok && errno == EEXIST;
    }
    int saved = errno;
    // The temporary name is removed on failure and also after a successful link, since path then
    // names the same file.
    if ((!ok || !replace) && made)
        unlink(temp);
    free(temp);
    errno = saved;
    if (exists)
        return ReplaceFileResult::kExists;
    if (!ok)
        return ReplaceFileResult::kFailed;

    // Syncs the directory holding path: "/x" gives "/", "a/b" gives "a", and a bare name gives
    // ".".
    const char* slash = strrchr(path, '/');
    char* dir = slash != nullptr ? strndup(path, slash == path ? 1 : static_cast<size_t>(slash - path))
                                 : strdup(".");
    int dfd = dir != nullptr ? open(dir, O_RDONLY | O_DIRECTORY) : -1;
    free(dir);
    if (dfd < 0)
        return ReplaceFileResult::kDone;
    // EINVAL from fsync on the directory counts as synced; any other failure answers kNotDurable
    // although the file is already in place.
    bool synced = (!IoSeamEnter(kIoSync) && fsync(dfd) == 0) || errno == EINVAL;
    saved = errno;
    close(dfd);
    errno = saved;
    return synced ? ReplaceFileResult::kDone : ReplaceFileResult::kNotDurable;
}

}  // namespace

ReplaceFileResult ReplaceFile(const char* path, const void* bytes, size_t n, int mode)
{
    return PutWholeFile(path, bytes, n, mode, true);
}

ReplaceFileResult CreateWholeFile(const char* path, const void* bytes, size_t n, int mode)
{
    return PutWholeFile(path, bytes, n, mode, false);
}
