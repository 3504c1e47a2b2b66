/*
 * Holds the pending error and turns it into one-line reports. DVError::Report filters by
 * gDebugLevel. It builds the line from GetLocationText, which uses an installed locator or else
 * bare numbers, and from the subclass's GetErrorText: gError uses its text table or the code, and
 * gErrnoError uses errno with strerror. DVSetError sets gError's code and reports it;
 * DVSetErrnoError reports errno on gErrnoError first.
 */
#include "foundation/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/console.h"

// gErrnoError is constructed before gError and destroyed after it (declaration order).
DVErrnoError gErrnoError;
DVCodeError gError;
// Where reports are placed: reached only through SetErrorLocator and DeleteErrorLocator.
static DVErrorLocator* gErrorLocator = nullptr;
// Starts at 1, so the level-2 reports of DVSetError and DVSetErrnoError are skipped (2 > 1) until
// SetDebugLevel raises it to 2.
int32_t gDebugLevel = kDebugLow;

void DVError::Report(int packageId, int fileIndex, int line, int level)
{
    if (level > gDebugLevel)
        return;
    char text[128];
    char location[64];
    GetErrorText(text, sizeof text);
    GetLocationText(packageId, fileIndex, location, sizeof location);
    // 128 bytes of text, 64 of location and the fixed words fit in 224; snprintf cuts anything
    // longer.
    char out[224];
    snprintf(out, sizeof out, "ERROR: %s, line#%d, %s", location, line, text);
    // The object's own sink comes first, then gErrorSink, then the console.
    if (sink_) {
        sink_->PutLine(out);
        return;
    }
    if (gErrorSink) {
        gErrorSink->PutLine(out);
        return;
    }
    ConsolePutLine(out);
}

char* DVError::GetLocationText(int packageId, int fileIndex, char* buffer, int size)
{
    if (size <= 0)
        return buffer;
    if (gErrorLocator && gErrorLocator->GetLocationText(packageId, fileIndex, buffer, size)) {
        // Forces a terminating NUL even when the locator filled every byte.
        buffer[size - 1] = '\0';
        return buffer;
    }
    snprintf(buffer, static_cast<size_t>(size), "(Pkg#%d)File#%d", packageId, fileIndex);
    return buffer;
}

DVCodeError::~DVCodeError()
{
    delete table_;
    table_ = nullptr;
}

char* DVCodeError::GetErrorText(char* buffer, int size)
{
    if (size <= 0)
        return buffer;
    if (table_ && table_->GetText(code_, buffer, size)) {
        buffer[size - 1] = '\0';
        return buffer;
    }
    // An unknown code, or no table, reads e.g. "Error#20055 - Unknown Error".
    snprintf(buffer, static_cast<size_t>(size), "Error#%d - Unknown Error", static_cast<int>(code_));
    return buffer;
}

DVErrorTextTable* DVCodeError::SetTextTable(DVErrorTextTable* table)
{
    // Answering null keeps a caller that deletes the result from deleting the table still
    // installed.
    if (table == table_)
        return nullptr;   // installed already: nothing is replaced
    DVErrorTextTable* was = table_;
    table_ = table;
    return was;
}

char* DVErrnoError::GetErrorText(char* buffer, int size)
{
    if (size <= 0)
        return buffer;
    // Read before snprintf or strlen can change errno.
    int err = errno;
    snprintf(buffer, static_cast<size_t>(size), "Errno#%d - %s", err, strerror(err));
    size_t n = strlen(buffer);
    // Drops one trailing newline so the report stays one line.
    if (n > 0 && buffer[n - 1] == '\n')
        buffer[n - 1] = '\0';
    return buffer;
}

DVErrorLocator* SetErrorLocator(DVErrorLocator* locator)
{
    DVErrorLocator* was = gErrorLocator;
    gErrorLocator = locator;
    return was;
}

void DeleteErrorLocator()
{
    delete gErrorLocator;
    gErrorLocator = nullptr;
}

void SetDebugLevel(int32_t level) { gDebugLevel = level; }
int32_t GetDebugLevel() { return gDebugLevel; }

void DVSetCodeAt(int32_t code, int line, const char* srcFile)
{
    gError.SetCode(code);
#ifndef NDEBUG
    gError.setFile = srcFile;
    gError.setLine = line;
#else
    (void)line;
    (void)srcFile;
#endif
}

void DVSetError(int32_t code, int packageId, int fileIndex, int line, const char* srcFile)
{
    DVSetCodeAt(code, line, srcFile);
    gError.Report(packageId, fileIndex, line, kDebugHigh);
}

void DVSetErrnoError(int32_t code, int packageId, int fileIndex, int line, const char* srcFile)
{
    // Captured before any report, since printing can change errno; restored so DVSetError and the
    // caller see the failure's value.
    const int saved = errno;
    gErrnoError.Report(packageId, fileIndex, line, kDebugHigh);
    errno = saved;
    DVSetError(code, packageId, fileIndex, line, srcFile);
    errno = saved;   // still why it failed, for the caller that says so
}
