// DVCountingStream: stores nothing and only counts. Writing a record into it measures the
// record's coded size: set its ASCII flag to that of the stream that will hold the data, write,
// and read GetPosition (or GetSize). Nothing can be read back.
#pragma once

#include <cstdint>

#include "foundation/memstrm.h"
#include "foundation/stream.h"

class DVCountingStream : public DVStream {
public:
    DVCountingStream() = default;
    ~DVCountingStream() override = default;

    int32_t GetPosition() override { return position_; }
    // Clamps to 0..size like the memory streams, leaving 20075 pending.
    void SetPosition(int32_t offset, int origin) override;
    void LockBytes(int32_t, int32_t) override {}
    void UnlockBytes(int32_t, int32_t) override {}
    int32_t GetSize() override { return size_; }
    void SetSize(int32_t size) override;
    bool AtEnd() override { return position_ == size_; }
    bool IsEmpty() override { return size_ == 0; }
    int32_t ReadBytes(void* buffer, int32_t n) override;
    int32_t WriteBytes(const void* buffer, int32_t n) override;

private:
    int32_t position_ = 0;
    int32_t size_ = 0;
};
