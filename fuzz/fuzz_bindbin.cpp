// Reads arbitrary bytes as a binary object file (see fuzz_bind.h).
#include "fuzz_bind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzBindRead(data, size, 0);
}
