/*
 * Entry points for saving and reading bind files and for taking apart graphs that a read built,
 * each a thin wrapper over the zzbind internals. Saving and opening call ZZstartUp first. Opening
 * turns the reader's result codes into ZZstatus bits. Freeing walks the graph through the sweep
 * list, hands its entries to FreeBuilt, and then puts ZZstatus back as it was.
 */
#include "persistence/zzbind.h"

#include <vector>

#include "persistence/zzbindint.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "persistence/zzsweep.h"

int32_t ZZasciiFlag = 1;
int32_t ZZoutsideControl = 0;
int32_t ZZnTbType = 9;
int32_t ZZpTbType = 1;

namespace zzbind {
void CloseFile(void* file);
}

int ZZsave(void* file, int count, void** keys, const char** names)
{
    ZZstartUp();
    zzbind::SaveGraph(file, count, keys, names, zzbind::ProgramTables(), nullptr);
    // With ZZoutsideControl at 2 the end record is not written here and is left for a later
    // ZZcloseFile.
    if (ZZoutsideControl != 2)
        zzbind::CloseFile(file);
    return 0;
}

void ZZcloseFile(void* file) { zzbind::CloseFile(file); }

int ZZreadBind(void* file, int count, void** keys, const char** names, int /*flag*/)
{
    return zzbind::ReadBind(file, count, keys, names, nullptr);
}

namespace {

int Open(void* file, int count, void** keys, const char** names, const std::vector<const char*>* expected)
{
    ZZstartUp();
    int result = zzbind::ReadBind(file, count, keys, names, nullptr, expected);
    // ReadBind answers 0, 2 (cannot open) or 4 (cannot bind); for example 4 sets kZZbadData, and
    // the caller then gets ZZstatus, which is non-zero.
    if (result == 2)
        ZZstatus |= kZZopenFailed;
    else if (result != 0)
        ZZstatus |= kZZbadData;
    return result == 0 ? 0 : ZZstatus;
}

} // namespace

int ZZopen(void* file, int count, void** keys, const char** names) { return Open(file, count, keys, names, nullptr); }

int ZZopenChecked(void* file, int count, void** keys, const char** names, const char* const* expected)
{
    // Copied first: the caller may pass one array as both the expected names and names.
    std::vector<const char*> want;
    for (int i = 0; expected && i < count; ++i)
        want.push_back(expected[i]);
    return Open(file, count, keys, names, &want);
}

void ZZfreeGraph(void* root, const char* rootName)
{
    if (root == nullptr)
        return;
    void* roots[1] = {root};
    const char* names[1] = {rootName};
    ZZfreeGraphs(roots, names, 1);
}

void ZZfreeGraphs(void** roots, const char** rootNames, int count)
{
    if (roots == nullptr || rootNames == nullptr || count <= 0)
        return;
    // Kept and restored so that collecting and freeing leave no status bits that the caller would
    // read as a failure.
    int32_t status = ZZstatus;
    int n = ZZcollect(ZZclassTable, ZZptrTargetTable, roots, rootNames, count, 1);
    std::vector<zzbind::Built> built;
    for (int i = 0; i < n; ++i) {
        const ZZsweepEntry* e = ZZsweepEntryAt(i);
        built.push_back({e->cls, e->object});
    }
    ZZsweepFree();
    zzbind::FreeBuilt(built);
    ZZstatus = status;
}
