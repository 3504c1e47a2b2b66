// The pending-error convention.
//
// One global error object, gError, holds the pending error code: a string-table id (20001 and up)
// naming what went wrong, 0 when nothing is pending. An operation that fails sets the code and
// reports the failure with its source location (package id, file index within the package, line)
// and a level; every operation returns at once, changing nothing, while a code is pending; the
// caller that handles a failure clears the code.
//
// Reports read "ERROR: <location>, line#<n>, <text>" and are printed only when their level is at
// most the debug level (1 Low, 2 High). Locations and texts come from tables that the application
// installs; without them they are numbers only.
#pragma once

#include <cstdint>

class DVConsoleIO;

// Package ids of report locations.
enum DVPackageId : int {
    kPkgGnrl = 21001,
    kPkgDbm = 21002,
    kPkgApp = 21003,
    kPkgShape = 21004,
    kPkgLbox = 21005,
    kPkgXi = 21006,
    kPkgPlt = 21007,
    kPkgBch = 21008,
};

// The general error codes; the other ranges belong to the code that sets them.
enum DVGeneralError : int32_t {
    kErrNoError = 0,
    kErrOutOfMemory = 20001,
    kErrResource = 20002,
    kErrOperatingSystem = 20003,
    kErrIO = 20004,
    kErrWindowSystem = 20005,
    kErrInvalidOperation = 20006,
    kErrBadArgument = 20007,
    kErrInternal = 20008,
    kErrMethodFailed = 20009,
};

enum DVDebugLevel : int32_t { kDebugLow = 1, kDebugHigh = 2 };

class DVErrorLocator {
public:
    virtual ~DVErrorLocator() = default;
    // Writes the location text (at most size bytes with the NUL); nonzero when it produced one.
    virtual int GetLocationText(int packageId, int fileIndex, char* buffer, int size) = 0;
};

class DVErrorTextTable {
public:
    virtual ~DVErrorTextTable() = default;
    // Writes the text of code (at most size bytes with the NUL); nonzero when it found one.
    virtual int GetText(int32_t code, char* buffer, int size) = 0;
};

class DVError {
public:
    explicit DVError(DVConsoleIO* sink = nullptr) : sink_(sink) {}
    virtual ~DVError() = default;
    DVError(const DVError&) = delete;
    DVError& operator=(const DVError&) = delete;

    // Prints one report line when level <= the debug level; never fails, never changes the code.
    virtual void Report(int packageId, int fileIndex, int line, int level);
    virtual char* GetLocationText(int packageId, int fileIndex, char* buffer, int size);
    virtual char* GetErrorText(char* buffer, int size) = 0;

    DVConsoleIO* GetSink() const { return sink_; }

private:
    DVConsoleIO* sink_;
};

class DVCodeError : public DVError {
public:
    DVCodeError() = default;
    explicit DVCodeError(DVConsoleIO* sink) : DVError(sink) {}
    ~DVCodeError() override;

    char* GetErrorText(char* buffer, int size) override;

    int32_t GetCode() const { return code_; }
    void SetCode(int32_t code) { code_ = code; }
    void Clear() { code_ = 0; }
    bool IsPending() const { return code_ != 0; }

    // Installs table, which the error object then owns (deleted with it), and answers the table it
    // replaces, which its caller now owns: to put back, or to delete (null when table was installed
    // already).
    [[nodiscard]] DVErrorTextTable* SetTextTable(DVErrorTextTable* table);
    DVErrorTextTable* GetTextTable() const { return table_; }

#ifndef NDEBUG
    // Where the pending code was last set (debug builds): one place to put a breakpoint.
    const char* setFile = nullptr;
    int setLine = 0;
#endif

private:
    int32_t code_ = 0;
    DVErrorTextTable* table_ = nullptr;
};

class DVErrnoError : public DVError {
public:
    DVErrnoError() = default;
    char* GetErrorText(char* buffer, int size) override;
};

extern DVCodeError gError;
extern DVErrnoError gErrnoError;
extern int32_t gDebugLevel;

// Installs where reports are placed and answers the locator it replaces (DeleteErrorLocator deletes
// the one installed).
DVErrorLocator* SetErrorLocator(DVErrorLocator* locator);
void DeleteErrorLocator();
void SetDebugLevel(int32_t level);
int32_t GetDebugLevel();

inline bool ErrorPending() { return gError.IsPending(); }

// Sets the pending code and notes where (debug builds) without reporting: for the few places that
// decide about the report themselves.
void DVSetCodeAt(int32_t code, int line, const char* srcFile);
// Sets the pending code and reports it at level 2: the single place where codes are set.
void DVSetError(int32_t code, int packageId, int fileIndex, int line, const char* srcFile = nullptr);
// For failures inside the runtime library: reports on gErrnoError first, then as DVSetError; errno
// is left as the failure set it.
void DVSetErrnoError(int32_t code, int packageId, int fileIndex, int line, const char* srcFile = nullptr);

// Each source file that reports defines DV_ERR_PKG and DV_ERR_FILE (its package id and its index in
// the package's file list) before using these.
#define DV_FAIL(code) DVSetError((code), DV_ERR_PKG, DV_ERR_FILE, __LINE__, __FILE__)
#define DV_FAIL_ERRNO(code) DVSetErrnoError((code), DV_ERR_PKG, DV_ERR_FILE, __LINE__, __FILE__)
#define DV_REPORT(level) gError.Report(DV_ERR_PKG, DV_ERR_FILE, __LINE__, (level))
