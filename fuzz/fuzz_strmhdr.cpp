// Reads a stream header from arbitrary bytes, then a value in the mode the header chose: a bad
// header is a read failure, never a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    DVFixedMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSize(static_cast<int32_t>(bytes.size()));
    gError.Clear();
    DVStreamHeader header;
    header.Read(stream);
    if (!ErrorPending()) {
        long after = 0;
        stream.Read(after);
    }
    gError.Clear();
    return 0;
}
