// Whole-file saves (ReplaceFile, as every generated file, document and store takes) of 200 files
// into a directory that already holds 20,000 files, against the same saves into an empty one in the
// same run: the time of each and their ratio. A save's cost should not grow with the files beside
// it (the goal: a ratio under 1.5).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnrl/utility.h"

namespace {

constexpr int kSaves = 200;
constexpr int kBeside = 20000;
constexpr int kRounds = 3;

std::string MakeDir()
{
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_replacefile.XXXXXX";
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

}  // namespace

int main()
{
    const std::string empty = MakeDir(), full = MakeDir();
    if (empty.empty() || full.empty())
        return 1;
    for (int i = 0; i < kBeside; ++i) {
        std::string path = full + "/Class" + std::to_string(i) + (i % 2 ? ".cc" : ".h");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, "x\n", 2) != 2 || close(fd) != 0)
            return 1;
    }
    // The best of a few rounds of each, taken in turn, so that a busy moment of the machine
    // weighs on neither alone.
    double emptyMs = 1e30, fullMs = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        double e = Saves(empty, round), f = Saves(full, round);
        if (e < 0 || f < 0) {
            fprintf(stderr, "a save failed\n");
            return 1;
        }
        emptyMs = std::min(emptyMs, e);
        fullMs = std::min(fullMs, f);
    }
    printf("%d saves into an empty directory:          %8.1f ms\n", kSaves, emptyMs);
    printf("%d saves beside %d files:              %8.1f ms\n", kSaves, kBeside, fullMs);
    printf("ratio beside %d files / empty directory: %6.2f (goal: under 1.5)\n", kBeside, fullMs / emptyMs);
    std::string cmd = "rm -rf '" + empty + "' '" + full + "'";
    return system(cmd.c_str()) == 0 ? 0 : 1;
}
