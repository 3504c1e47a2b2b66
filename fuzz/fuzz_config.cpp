// Feeds arbitrary bytes to the configuration reader. Whatever it accepts must write out and read
// back to the same text: a second round trip may not change a byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config.h"
#include "foundation/error.h"

namespace {

std::string WriteOut(DVConfig& config)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return {};
    config.Write(f);
    fclose(f);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

void ReadIn(DVConfig& config, const void* data, size_t size, bool includeSecurity)
{
    if (size == 0)
        return;
    FILE* f = fmemopen(const_cast<void*>(data), size, "r");
    if (!f)
        return;
    config.Read(f, includeSecurity);
    fclose(f);
    gError.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gError.Clear();
    {
        DVConfig full;
        ReadIn(full, data, size, true);
        WriteOut(full);
    }

    DVConfig first;
    ReadIn(first, data, size, false);
    std::string once = WriteOut(first);
    gError.Clear();

    DVConfig second;
    ReadIn(second, once.data(), once.size(), false);
    std::string twice = WriteOut(second);
    gError.Clear();
    if (once != twice) {
        fprintf(stderr, "round trip changed the text\n--- once\n%s\n--- twice\n%s\n", once.c_str(), twice.c_str());
        abort();
    }

    // Look-ups and settings over whatever was read.
    int32_t v = 0;
    first.GetLong("Security", "x", v);
    first.SetLong("Fuzz", "n", 1);
    first.SetString("Security", "s", "t");
    gError.Clear();
    return 0;
}
