// What the record-database fuzz targets share: a fuzz input taken as the index and data files of a
// record database. The first byte's low bit gives the coding (set: ASCII), the second where the
// index ends (in steps of four bytes after the first two); the rest are the files' bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/error.h"
#include "foundation/memstrm.h"

struct FuzzDbaseFiles {
    bool ascii = false;
    DVMemStream index, blocks;

    // Fills both files from the input, each standing at its start, with no error pending; false,
    // with nothing filled, for an input too short or too long to use.
    bool From(const uint8_t* data, size_t size)
    {
        if (size < 2 || size > (1u << 16))
            return false;
        ascii = data[0] & 1;
        size_t split = 2 + static_cast<size_t>(data[1]) * 4;
        if (split > size)
            split = size;
        gError.Clear();
        index.SetASCII(ascii);
        blocks.SetASCII(ascii);
        index.WriteBytes(data + 2, static_cast<int32_t>(split - 2));
        blocks.WriteBytes(data + split, static_cast<int32_t>(size - split));
        index.SetPosition(0, 0);
        blocks.SetPosition(0, 0);
        return true;
    }
};
