// One fuzz run of the object-file reader: arbitrary bytes read as a bind file of the given form
// over the stand-in classes of the tests. A read either fails with nothing made or gives a graph
// that saves again and is then taken apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "persistence/objgraph.h"
#include "persistence/zzbind.h"
#include "persistence/zzbindint.h"
#include "persistence/zzmsg.h"

inline int FuzzBindRead(const uint8_t* data, size_t size, int asciiFlag)
{
    static const bool registered = (RegisterGraphStandIns(), true);
    (void)registered;
    if (size == 0 || size > (1u << 20))
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    ZZstatus = 0;
    ZZasciiFlag = asciiFlag;
    ZZioMode = 1;
    ZZoutsideControl = 1;
    void* keys[3] = {};
    const char* names[3] = {};
    std::vector<zzbind::Built> built;
    int result = zzbind::ReadBind(f, 3, keys, names, &built);
    fclose(f);
    if (result == 0 && keys[0] && keys[1] && keys[2]) {
        char* out = nullptr;
        size_t outSize = 0;
        FILE* w = open_memstream(&out, &outSize);
        ZZsave(w, 3, keys, names);
        fclose(w);
        free(out);
    }
    zzbind::FreeBuilt(built);
    ZZstatus = 0;
    return 0;
}
