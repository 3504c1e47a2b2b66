// Drives the ASCII-mode integer and string reads over arbitrary bytes. The first byte picks the
// order of value types; the reads go on until a code is pending.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/dvstring.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    uint8_t plan = data[0];
    std::vector<char> bytes(data + 1, data + size);
    DVFixedMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSize(static_cast<int32_t>(bytes.size()));
    stream.SetASCII(true);
    gError.Clear();
    DVString kept;
    for (int step = 0; !ErrorPending() && !stream.AtEnd(); ++step) {
        switch ((plan >> ((step % 4) * 2)) & 3) {
        case 0: {
            long v;
            stream.Read(v);
            short s;
            stream.Read(s);
            break;
        }
        case 1: {
            unsigned long u;
            stream.Read(u);
            unsigned short us;
            stream.Read(us);
            break;
        }
        case 2: {
            char* text = nullptr;
            stream.Read(text);
            delete[] text;
            break;
        }
        default:
            stream.Read(kept);
            break;
        }
    }
    gError.Clear();
    return 0;
}
