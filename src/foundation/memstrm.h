// Memory streams: DVMemStream grows in heap memory that it owns; DVFixedMemStream works in a
// buffer of fixed capacity that the caller owns.
//
// Both keep a position and a size. A seek outside 0..size is clamped to the nearer end and still
// leaves 20078 pending; a read past the size delivers the bytes that are there and leaves 20081
// pending. Locks do nothing. SetSize works even while a code is pending.
#pragma once

#include <cstdint>

#include "foundation/stream.h"

// Error identifiers of memory and counting streams.
enum DVMemStreamError : int32_t {
    kErrCountSetPosition = 20075,
    kErrCountReadBytes = 20076,
    kErrCountWriteBytes = 20077,
    kErrMemSetPosition = 20078,
    kErrMemSetSize = 20079,
    kErrMemReadBytes = 20081,
    kErrMemWriteBytes = 20082,
};

class DVMemStream : public DVStream {
public:
    DVMemStream();
    ~DVMemStream() override;

    int32_t GetPosition() override { return position_; }
    void SetPosition(int32_t offset, int origin) override;
    void LockBytes(int32_t, int32_t) override {}
    void UnlockBytes(int32_t, int32_t) override {}
    int32_t GetSize() override { return size_; }
    // Reallocates to exactly size bytes (capacity = size); the position is cut to the size.
    void SetSize(int32_t size) override;
    bool AtEnd() override { return position_ == size_; }
    bool IsEmpty() override { return size_ == 0; }
    int32_t ReadBytes(void* buffer, int32_t n) override;
    // Grows the capacity by whole growth steps (1024 bytes) until the bytes fit.
    int32_t WriteBytes(const void* buffer, int32_t n) override;

    // Valid until the next operation that grows or shrinks the stream.
    char* GetBuffer() { return buffer_; }
    int32_t GetCapacity() const { return capacity_; }

protected:
    int32_t BytesLeft() override { return size_ - position_; }

private:
    int32_t position_ = 0;
    int32_t size_ = 0;
    char* buffer_;
    int32_t capacity_ = 0;
    int32_t growth_ = 1024;
};

class DVFixedMemStream : public DVStream {
public:
    DVFixedMemStream(char* buffer, int32_t capacity);
    ~DVFixedMemStream() override = default;

    int32_t GetPosition() override { return position_; }
    void SetPosition(int32_t offset, int origin) override;
    void LockBytes(int32_t, int32_t) override {}
    void UnlockBytes(int32_t, int32_t) override {}
    int32_t GetSize() override { return size_; }
    void SetSize(int32_t size) override;
    bool AtEnd() override { return position_ == size_; }
    bool IsEmpty() override { return size_ == 0; }
    int32_t ReadBytes(void* buffer, int32_t n) override;
    int32_t WriteBytes(const void* buffer, int32_t n) override;

    char* GetBuffer() { return buffer_; }

protected:
    int32_t BytesLeft() override { return size_ - position_; }

private:
    int32_t position_ = 0;
    int32_t size_ = 0;
    char* buffer_;
    int32_t capacity_;
};
