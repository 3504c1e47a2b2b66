// Saving and loading a graph of 1,000,000 small persistent objects: 900,000 timers in 18 rings
// and 100,000 local objects in a hash table of 100 buckets, as a binary and as an ASCII object
// file in the page cache. Prints objects per second for each; for the binary form also bytes per
// second against a plain sequential write and read of a buffer of the file's size through the same
// standard-library stream (the physical limit), and the ratio of the two.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/objgraph.h"
#include "persistence/zzbind.h"
#include "persistence/zzbindint.h"
#include "persistence/zzmsg.h"
#include "persistence/zzsweep.h"

using namespace objgraph;

namespace {

constexpr int kRings = 18;
// 18 rings of 50,000 timers give 900,000. With 100,000 local objects, kObjects is 1,000,000.
constexpr int kPerRing = 50000;
constexpr int kLocal = 100000;
constexpr int kObjects = kRings * kPerRing + kLocal;
// Stays 3 unless BENCH_RUNS is set; main raises any smaller value to at least 1.
int kRuns = 3; // BENCH_RUNS overrides

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// own keeps the built objects. keys and names are the 19 roots handed to ZZsave: slot 0 holds the
// manager, and slots 1 to 18 hold one key per ring.
struct World {
    Owned own;
    void* keys[kRings + 1] = {};
    const char* names[kRings + 1] = {};
};

void BuildGraph(World& g)
{
    auto* mngr = g.own.Add(new DVLclObjMngr);
    LclObjHashTbl.Form(mngr, 100);
    g.own.Array(mngr->AZZaDVLclObjHashTbl);
    for (int i = 0; i < kLocal; ++i) {
        auto* o = g.own.Add(new DVLclObj);
        o->LclId = i;
        LclObjHashTbl.Add(mngr, o);
        // Each local object is linked back to its manager after being added to the table.
        LclObj2HashTbl.Set(o, mngr);
    }
    g.keys[0] = mngr;
    g.names[0] = "DVLclObjMngr";
    for (int r = 0; r < kRings; ++r) {
        DVTimer* ring = nullptr;
        for (int i = 0; i < kPerRing; ++i)
            ring = TimerList.Add(ring, g.own.Add(new DVTimer));
        g.keys[r + 1] = ring;
        g.names[r + 1] = "DVTimer";
    }
}

struct Timing {
    // Both times start at 1e9, so std::min keeps the best run. bytes holds the size from the last
    // run.
    double save = 1e9, load = 1e9;
    long bytes = 0;
};

Timing Run(World& g, int ascii, const char* path)
{
    Timing t;
    for (int run = 0; run < kRuns; ++run) {
        // The save globals are reset before every run, so one run's status or mode cannot carry
        // into the next.
        ZZstatus = 0;
        ZZasciiFlag = ascii;
        ZZioMode = 1;
        ZZoutsideControl = 1;
        ZZsweepHint = kObjects;
        FILE* f = fopen(path, "wb");
        double a = Now();
        ZZsave(f, kRings + 1, g.keys, g.names);
        // The flush happens before b is taken, so buffered bytes reaching the OS count toward the
        // save. After the flush, ftell gives the file size.
        fflush(f);
        double b = Now();
        t.bytes = ftell(f);
        fclose(f);
        if (ZZstatus) {
            fprintf(stderr, "save failed: status %d\n", ZZstatus);
            exit(1);
        }
        t.save = std::min(t.save, b - a);

        f = fopen(path, "rb");
        void* keys[kRings + 1] = {};
        const char* names[kRings + 1] = {};
        std::vector<zzbind::Built> built;
        a = Now();
        int result = zzbind::ReadBind(f, kRings + 1, keys, names, &built);
        b = Now();
        fclose(f);
        // The expected count is kObjects plus two: the manager, which kObjects leaves out, and one
        // more built object.
        if (result != 0 || built.size() != static_cast<size_t>(kObjects) + 1 + 1) {
            fprintf(stderr, "load failed: %d, %zu objects\n", result, built.size());
            exit(1);
        }
        t.load = std::min(t.load, b - a);
        // The loaded graph is freed inside each run, so runs do not accumulate memory.
        zzbind::FreeBuilt(built);
    }
    return t;
}

// A plain sequential write and read of bytes through the same kind of stream.
Timing Plain(long bytes, const char* path)
{
    Timing t;
    t.bytes = bytes;
    std::vector<char> buffer(static_cast<size_t>(bytes), 'x');
    for (int run = 0; run < kRuns; ++run) {
        FILE* f = fopen(path, "wb");
        double a = Now();
        // The whole buffer goes out in one fwrite, and the flush falls inside the timing, as in
        // Run.
        fwrite(buffer.data(), 1, buffer.size(), f);
        fflush(f);
        double b = Now();
        fclose(f);
        t.save = std::min(t.save, b - a);
        f = fopen(path, "rb");
        a = Now();
        size_t got = fread(buffer.data(), 1, buffer.size(), f);
        b = Now();
        fclose(f);
        if (got != buffer.size())
            exit(1);
        t.load = std::min(t.load, b - a);
    }
    return t;
}

} // namespace

int main()
{
    if (const char* runs = getenv("BENCH_RUNS"))
        kRuns = std::max(1, atoi(runs));
    // This must run before BuildGraph and any save or load.
    RegisterGraphStandIns();
    std::string path = std::string(P_tmpdir) + "/bench_objfiles.bind";
    World g;
    BuildGraph(g);
    printf("graph: %d objects (%d timers in %d rings, %d local objects in a hash table)\n", kObjects,
           kRings * kPerRing, kRings, kLocal);
    Timing bin = Run(g, 0, path.c_str());
    // The plain buffer matches the binary file's size, so the ratio compares equal byte counts.
    // The ASCII run then reuses the same path.
    Timing plain = Plain(bin.bytes, path.c_str());
    Timing text = Run(g, 1, path.c_str());
    remove(path.c_str());
    const double mb = 1024.0 * 1024.0;
    printf("binary: %ld bytes\n", bin.bytes);
    // MB here means 2^20 bytes.
    printf("  save  %.3f s  %.2f M objects/s  %.1f MB/s\n", bin.save, kObjects / bin.save / 1e6, bin.bytes / bin.save / mb);
    printf("  load  %.3f s  %.2f M objects/s  %.1f MB/s\n", bin.load, kObjects / bin.load / 1e6, bin.bytes / bin.load / mb);
    printf("plain sequential write %.3f s (%.1f MB/s), read %.3f s (%.1f MB/s)\n", plain.save,
           plain.bytes / plain.save / mb, plain.load, plain.bytes / plain.load / mb);
    printf("ratio binary/plain: save %.1f x, load %.1f x slower\n", bin.save / plain.save, bin.load / plain.load);
    printf("ascii: %ld bytes\n", text.bytes);
    printf("  save  %.3f s  %.2f M objects/s\n", text.save, kObjects / text.save / 1e6);
    printf("  load  %.3f s  %.2f M objects/s\n", text.load, kObjects / text.load / 1e6);
    return 0;
}
