// DVAnsiFileStream: a stream over a buffered runtime file that its user opens and closes.
//
// Every failure of the runtime calls sets 20009 ("Method failed"). Reaching the end of the file
// is not a failure of ReadBytes: it answers the short count, and the typed reads of DVStream
// turn a short value into a read failure. Locks do nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/stream.h"

enum DVAnsiFileStreamError : int32_t {
    kErrAnsiCannotShrink = 20093,
};

class DVAnsiFileStream : public DVStream {
public:
    explicit DVAnsiFileStream(FILE* file = nullptr) : file_(file) {}
    // Leaves the file open: it belongs to the user.
    ~DVAnsiFileStream() override = default;

    int32_t GetPosition() override;
    void SetPosition(int32_t offset, int origin) override;
    void LockBytes(int32_t, int32_t) override {}
    void UnlockBytes(int32_t, int32_t) override {}
    int32_t GetSize() override;
    // Only grows the file, appending "Z" bytes; a smaller size is refused with 20093.
    void SetSize(int32_t size) override;
    bool AtEnd() override;
    bool IsEmpty() override;
    int32_t ReadBytes(void* buffer, int32_t n) override;
    int32_t WriteBytes(const void* buffer, int32_t n) override;

    virtual void SetFile(FILE* file) { file_ = file; }
    virtual FILE* GetFile() { return file_; }

protected:
    int32_t BytesLeft() override;

private:
    FILE* file_;
};
