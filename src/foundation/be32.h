#pragma once
// Four-byte big-endian integers read and written straight on the bytes of a record, as the
// stream's binary coding writes every long: the index's entries and the b-tree's nodes are coded
// this way at every step, so they do it without a stream.

#include <cstdint>

namespace dvbytes {

// The long at p; p moves past it.
inline int32_t GetBe32(const unsigned char*& p)
{
    const uint32_t v = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                       (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    p += 4;
    return static_cast<int32_t>(v);
}

// Writes value at p; p moves past it.
inline void PutBe32(unsigned char*& p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
    p += 4;
}

}  // namespace dvbytes
