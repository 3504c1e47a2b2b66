// Saving and loading a local object store of 50,000 objects: 40,000 nodes and 10,000 edges between
// them, each with a two-line name and a shape address, in binary and in ASCII, through the store
// document (image in memory, then the safe write with its sync; reading with the graph's checks).
// Against it, in the same run, a plain sequential write (with one sync) and read of a buffer of the
// same number of bytes. Prints the times and the ratios store / plain; BENCH_RUNS sets the runs
// (best of, default 3).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "repository/memprj.h"

namespace {

constexpr int kNodes = 40000;
constexpr int kEdges = 10000;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DVLclDBData* MakeStore(const RefCntObj& prj, const std::string& dir)
{
    auto* db = new DVLclDBData(prj, RefCntObj());
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_dir(dir.c_str(), &spec.dir);
    snprintf(spec.name, sizeof spec.name, "%s", "doc00000.001");
    db->SetFileSpec(&spec);
    db->SetHasFileName(1);
    return db;
}

void Fill(DVLclDBData* db)
{
    DVLclObjMngr* m = db->GetMngr();
    std::vector<DVLclNode*> nodes;
    char name[64];
    for (int i = 0; i < kNodes; ++i) {
        auto* n = new DVLclNode;
        m->Add(n);
        snprintf(name, sizeof name, "Class%05d\nsecond line", i);
        n->SetNameString(name, '\n');
        n->AddShpAddr(1000 + i % 50, i);
        nodes.push_back(n);
    }
    for (int i = 0; i < kEdges; ++i) {
        auto* e = new DVLclEdge;
        m->Add(e);
        snprintf(name, sizeof name, "rel%05d\n", i);
        e->SetNameString(name, '\n');
        e->AddShpAddr(1000 + i % 50, kNodes + i);
        e->Connect(nodes[static_cast<size_t>(i)], nodes[static_cast<size_t>((i * 7 + 1) % kNodes)]);
    }
}

// Plain write (one sync) and read of n bytes through the same kind of descriptors.
void Plain(const std::string& path, size_t n, double* write, double* read)
{
    std::vector<char> bytes(n, 'x');
    double t0 = Now();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), n) != static_cast<ssize_t>(n) || fsync(fd) != 0)
        abort();
    close(fd);
    *write = Now() - t0;
    t0 = Now();
    fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::read(fd, bytes.data(), n) != static_cast<ssize_t>(n))
        abort();
    close(fd);
    *read = Now() - t0;
}

}  // namespace

int main()
{
    int runs = 3;
    if (const char* r = getenv("BENCH_RUNS"))
        runs = atoi(r) > 0 ? atoi(r) : runs;
    char tmpl[] = "/tmp/bench-lclstore-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    auto* prj = new MemPrj;
    RefCntObj prjHandle(prj);
    printf("local object store: %d objects (%d nodes, %d edges), names and shape addresses\n", kNodes + kEdges,
           kNodes, kEdges);
    for (int ascii : {0, 1}) {
        gUserConfig.SetLong("Document", "SaveASCII", ascii);
        DVLclDBData* db = MakeStore(prjHandle, dir);
        RefCntObj hold(static_cast<DVRefCntData*>(db));
        db->InitHeader("LocalDB");
        Fill(db);
        double save = 1e9, load = 1e9, plainWrite = 1e9, plainRead = 1e9;
        size_t size = 0;
        for (int run = 0; run < runs; ++run) {
            db->IncrementChangeCount();
            double t0 = Now();
            if (db->DoSave() != 0)
                abort();
            save = std::min(save, Now() - t0);
            DVLclDBData* read = MakeStore(prjHandle, dir);
            RefCntObj readHold(static_cast<DVRefCntData*>(read));
            t0 = Now();
            if (read->ReadData() != 0 || read->GetMngr()->Count() != kNodes + kEdges)
                abort();
            load = std::min(load, Now() - t0);
            std::string path = dir + "/doc00000.001";
            FILE* f = fopen(path.c_str(), "rb");
            fseek(f, 0, SEEK_END);
            size = static_cast<size_t>(ftell(f));
            fclose(f);
            double w, r;
            Plain(dir + "/plain", size, &w, &r);
            plainWrite = std::min(plainWrite, w);
            plainRead = std::min(plainRead, r);
        }
        printf("%-6s %9zu bytes  save %8.1f ms (plain write %6.1f ms, ratio %6.1f)  "
               "load %8.1f ms (plain read %6.1f ms, ratio %6.1f)\n",
               ascii ? "ASCII" : "binary", size, save * 1e3, plainWrite * 1e3, save / plainWrite, load * 1e3,
               plainRead * 1e3, load / plainRead);
    }
    prjHandle = nullptr;
    std::string cmd = "rm -rf " + dir;
    if (system(cmd.c_str()) != 0)
        return 1;
    return 0;
}
