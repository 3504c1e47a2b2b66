// Opening a data source whose project directory holds many files that no record names, named
// after ids (as a member of the group can plant them), against opening it without them.
//
// Workload: the sample data source opened as a program starts (the data source, its project list
// and the project, whose connection checks the b-trees against every record and counts the ids in
// use for the counter), first as the build makes it, then with N empty files planted, named after
// the ids near the top from doc7f000.000 on (default 5000). Each open is repeated R times (default
// 5) and the fastest is kept. Prints both times, their ratio and the console lines that one open
// with the files put out (the files are told in one line, not a line each).
//
// Usage: bench_planted [files] [repeats]. Files go to $TMPDIR (or /tmp).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "framework/dvdir.h"
#include "repository/orsadb.h"
#include "sampledb.h"

#include "bench_project.h"

namespace {

// A console that only counts the lines put to it.
class CountingConsole : public DVConsoleIO {
public:
    int PutString(const char*) override { return 0; }
    int Printf(const char*, ...) override { return 0; }
    int PutLine(const char*) override { return ++lines; }
    int PutChar(int) override { return 0; }
    int Scanf(const char*, ...) override { return 0; }
    const char* GetLine(char*, unsigned) override { return nullptr; }
    int GetChar() override { return 0; }
    long lines = 0;
};

// One open as a program starts; its time, or -1 when it failed.
double OpenOnce()
{
    const auto start = std::chrono::steady_clock::now();
    DVORSADataSource ds(DVString("Bench"));
    if (!ds.Open())
        return -1;
    DVPrjRecCol list;
    if (ds.GetPrjList(list) != 0 || list.Count() == 0)
        return -1;
    RefCntObj prj(new BenchProject(&ds, list.RefAt(0)));
    const double took = Since(start);
    return ErrorPending() ? -1 : took;
}

double Fastest(int repeats)
{
    double best = -1;
    for (int i = 0; i < repeats; ++i) {
        const double t = OpenOnce();
        if (t < 0)
            return -1;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? atoi(argv[1]) : 5000;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_planted_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        perror("bench_planted: mkdtemp");
        return 1;
    }
    const std::string db = dir + "/db";
    if (MakeSampleDatabase(db.c_str(), "datasrc", true, db.c_str()) != 0) {
        fprintf(stderr, "bench_planted: making the database failed (code %d)\n", static_cast<int>(gError.GetCode()));
        return 1;
    }
    UseBenchDataSource(db);
    CountingConsole console;
    gConsoleIO = &console;

    const double without = Fastest(repeats);
    char name[32];
    for (int i = 0; i < files; ++i) {
        const std::string path = db + "/" + MakeHexFileName("doc", 0x7F000000u + static_cast<uint32_t>(i), name);
        if (FILE* f = fopen(path.c_str(), "w"))
            fclose(f);
    }
    console.lines = 0;
    const double once = OpenOnce();
    const long lines = console.lines;
    const double with = Fastest(repeats);
    gConsoleIO = nullptr;
    if (without < 0 || once < 0 || with < 0) {
        fprintf(stderr, "bench_planted: an open failed (code %d)\n", static_cast<int>(gError.GetCode()));
        return 1;
    }
    printf("open without planted files: %.4f s\n", without);
    printf("open with %d planted files: %.4f s (%.2fx)\n", files, with, with / without);
    printf("console lines of one open with them: %ld\n", lines);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
