// Whole-file saves (ReplaceFile, as every generated file, document and store takes) of 200 files
// into a directory that already holds 20,000 files, against the same saves into an empty one in the
// same run: the time of each and their ratio. A save's cost should not grow with the files beside
// it (the goal: a ratio under 1.5). Measured on a file system in memory (/dev/shm), where the
// directory's part of a save is not hidden by the time a disk takes to sync, and in TMPDIR (or
// /tmp), as saves meet a disk.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/utility.h"
#include "foundation/wholefile.h"

namespace {

constexpr int kSaves = 200;
constexpr int kBeside = 20000;
constexpr int kRounds = 5;

std::string MakeDir(const std::string& base)
{
    std::string tmpl = base + "/bench_replacefile.XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// The time of kSaves saves of new files into dir, in milliseconds; negative when one failed.
double Saves(const std::string& dir, int round)
{
    const std::string text(2000, 'x');
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < kSaves; ++i) {
        std::string path = dir + "/saved" + std::to_string(round) + "_" + std::to_string(i) + ".h";
        if (ReplaceFile(path.c_str(), text.data(), text.size(), 0644) != ReplaceFileResult::kDone)
            return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The saves into an empty directory and beside kBeside files under base; false when the directories
// cannot be made or a save fails.
bool Measure(const std::string& base)
{
    const std::string empty = MakeDir(base), full = MakeDir(base);
    if (empty.empty() || full.empty())
        return false;
    bool ok = true;
    for (int i = 0; i < kBeside && ok; ++i) {
        std::string path = full + "/Class" + std::to_string(i) + (i % 2 ? ".cc" : ".h");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ok = fd >= 0 && write(fd, "x\n", 2) == 2 && close(fd) == 0;
    }
    // The best of a few rounds of each, taken in turn, so that a busy moment of the machine
    // weighs on neither alone.
    double emptyMs = 1e30, fullMs = 1e30;
    for (int round = 0; round < kRounds && ok; ++round) {
        double e = Saves(empty, round), f = Saves(full, round);
        ok = e >= 0 && f >= 0;
        emptyMs = std::min(emptyMs, e);
        fullMs = std::min(fullMs, f);
    }
    if (ok) {
        printf("in %s:\n", base.c_str());
        printf("  %d saves into an empty directory:   %8.1f ms\n", kSaves, emptyMs);
        printf("  %d saves beside %d files:       %8.1f ms\n", kSaves, kBeside, fullMs);
        printf("  ratio beside %d files / empty:  %8.2f (goal: under 1.5)\n", kBeside, fullMs / emptyMs);
    }
    std::string cmd = "rm -rf '" + empty + "' '" + full + "'";
    return system(cmd.c_str()) == 0 && ok;
}

}  // namespace

int main()
{
    const char* tmp = getenv("TMPDIR");
    bool ok = true;
    if (access("/dev/shm", W_OK) == 0)
        ok = Measure("/dev/shm");
    return ok && Measure(tmp && *tmp ? tmp : "/tmp") ? 0 : 1;
}
