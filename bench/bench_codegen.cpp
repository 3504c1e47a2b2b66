// Code generation of 1,000 classes of 10 attributes and 10 operations each into one source
// directory, against writing the same bytes with plain fwrite in the same run (the limit): classes
// per second, and the two times as a ratio. A second pass regenerates over the files of the first,
// so that it reads every protected region back. Every generated file is replaced durably (synced,
// renamed, directory synced), so the same bytes through that replacement are printed as a second
// reference.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "platform/toolkit/drive.h"
#include "project/bchfakes.h"

namespace {

constexpr int kClasses = 1000;
constexpr int kMembers = 10;

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::string ReadFile(const std::string& path)
{
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

}  // namespace

int main()
{
    RegisterBchMemberClasses();
    gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", "");
    gUserConfig.SetString("CodeGen", "BodyCopyrightFile", "");
    char dirTemplate[] = "/tmp/bench_codegen.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir)
        return 1;

    std::vector<std::unique_ptr<FakeCls>> classes;
    for (int c = 0; c < kClasses; ++c) {
        auto cls = std::make_unique<FakeCls>("Class" + std::to_string(c), 1, c + 1);
        cls->resp = "Holds the state of one part of the model.";
        for (int i = 0; i < kMembers; ++i) {
            cls->AddAttr(("field" + std::to_string(i)).c_str(), "int", static_cast<uint8_t>(i % 3),
                         i % 4 == 0 ? uint32_t{kAttrStatic} : 0u, "0");
            cls->AddOp(("Method" + std::to_string(i)).c_str(), "int", "int a, int b = 2",
                       i % 3 == 0 ? uint32_t{kOpInline} : uint32_t{kOpVirtual}, static_cast<uint8_t>(i % 3));
        }
        classes.push_back(std::move(cls));
    }

    double genMs[2];
    for (int pass = 0; pass < 2; ++pass) {
        auto t = std::chrono::steady_clock::now();
        for (auto& cls : classes)
            if (!cls->GenerateCodeIn(dir)) {
                fprintf(stderr, "generation failed\n");
                return 1;
            }
        genMs[pass] = Ms(t);
    }

    // The limit: the same bytes through fwrite, one file at a time.
    std::vector<std::pair<std::string, std::string>> files;
    size_t bytes = 0;
    for (auto& cls : classes)
        for (const char* ext : {".h", ".cc"}) {
            std::string name = cls->hdr + ext;
            files.emplace_back(name, ReadFile(std::string(dir) + "/" + name));
            bytes += files.back().second.size();
        }
    auto t = std::chrono::steady_clock::now();
    for (auto& [name, text] : files) {
        FILE* f = fopen((std::string(dir) + "/plain_" + name).c_str(), "wb");
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
            return 1;
    }
    double plainMs = Ms(t);
    // The same bytes through the durable replacement every generated file takes (a temporary
    // file, fsync, rename, fsync of the directory): the floor for files that survive a crash.
    t = std::chrono::steady_clock::now();
    for (auto& [name, text] : files)
        if (ReplaceFile((std::string(dir) + "/durable_" + name).c_str(), text.data(), text.size(), 0644) !=
            ReplaceFileResult::kDone)
            return 1;
    double durableMs = Ms(t);

    printf("%d classes, %zu files, %.1f MB\n", kClasses, files.size(), bytes / 1e6);
    printf("generate (new files):    %8.1f ms  %8.0f classes/s\n", genMs[0], kClasses / (genMs[0] / 1000));
    printf("regenerate (regions):    %8.1f ms  %8.0f classes/s\n", genMs[1], kClasses / (genMs[1] / 1000));
    printf("plain fwrite (limit):    %8.1f ms\n", plainMs);
    printf("durable writes (floor):  %8.1f ms\n", durableMs);
    printf("ratio generate / fwrite: %8.1f\n", genMs[0] / plainMs);
    printf("ratio regenerate / fwrite: %6.1f\n", genMs[1] / plainMs);
    printf("ratio generate / durable: %7.2f\n", genMs[0] / durableMs);
    printf("ratio regenerate / durable: %5.2f\n", genMs[1] / durableMs);

    std::string cmd = std::string("rm -rf '") + dir + "'";
    return system(cmd.c_str()) == 0 ? 0 : 1;
}
