// Reads arbitrary bytes as the previous version of a generated file, as a regeneration does: the
// retained regions and the other classes' sections are copied out of it, whatever its markers,
// ids and line lengths; nothing may crash or read past a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "project/bchfile.h"
#include "project/bchmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    FILE* prev = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (prev == nullptr)
        return 0;
    // Collected in memory and never put in place.
    DVBchOutFile* out = DVBchOutFile::Create("/nonexistent/fuzz.h");
    if (out) {
        for (const char* name : {"Module_Includes", "Declarations_1", "Op_Body"})
            DVBchClsModel::CopyRetainedRegion(out, prev, name, 0x2A, 0, "L");
        for (bool before : {true, false})
            for (const char* name : {"Class_Spec", "Class_Body"})
                DVBchClsModel::CopyOtherSections(out, prev, before, name, 1, 2, "L");
        delete out;
    }
    fclose(prev);
    return 0;
}
