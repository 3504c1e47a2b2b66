// DVFileStream: a DVFile that is also a DVStream; the stream of every document, local object
// store, record-database file, b-tree file and counter file.
//
// Every operation that both bases declare is the file's, so a file stream sets the file's error
// identifiers and must be named and opened through its DVFile side before use, and closed by its
// owner before it is destroyed.
#pragma once

#include "foundation/file.h"
#include "foundation/stream.h"

class DVFileStream : public DVFile, public DVStream {
public:
    DVFileStream() = default;
    ~DVFileStream() override = default;

    int32_t GetPosition() override { return DVFile::GetPosition(); }
    void SetPosition(int32_t offset, int origin) override { DVFile::SetPosition(offset, origin); }
    void LockBytes(int32_t offset, int32_t length) override { DVFile::LockBytes(offset, length); }
    void UnlockBytes(int32_t offset, int32_t length) override { DVFile::UnlockBytes(offset, length); }
    int32_t GetSize() override { return DVFile::GetSize(); }
    void SetSize(int32_t size) override { DVFile::SetSize(size); }
    bool AtEnd() override { return DVFile::AtEnd(); }
    bool IsEmpty() override { return DVFile::IsEmpty(); }
    int32_t ReadBytes(void* buffer, int32_t n) override { return DVFile::ReadBytes(buffer, n); }
    int32_t WriteBytes(const void* buffer, int32_t n) override { return DVFile::WriteBytes(buffer, n); }
    DVFile* LockedFile() override { return this; }

protected:
    int32_t BytesLeft() override
    {
        int32_t size = DVFile::GetSize();
        int32_t pos = DVFile::GetPosition();
        return size - pos;
    }
};
