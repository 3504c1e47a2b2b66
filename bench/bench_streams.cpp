// Record coding through the streams. A record of 12 longs and a 40-character string is written
// 20,000 times to a file: once value by value straight into the file stream (one system call per
// value), once coded into a memory stream and moved with one WriteBytes per record, the way the
// record database works (goal: the second at least 5 times faster). Then the same records are
// coded into a memory stream in binary and ASCII mode, against a plain memcpy of the binary bytes
// as the reference. Prints the times and their ratios.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/memstrm.h"

namespace {

constexpr int kRecords = 20000;
constexpr int kLongs = 12;
constexpr int kRuns = 5;
const char kText[] = "a forty character text of a record field";

void CodeRecord(DVStream& s, int i)
{
    for (int k = 0; k < kLongs; ++k)
        s.Write(static_cast<long>(i * kLongs + k));
    s.Write(kText);
}

template <typename F>
double BestMs(F f)
{
    double best = 1e300;
    for (int r = 0; r < kRuns; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

}  // namespace

int main()
{
    const char* tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenik-bench-XXXXXX";
    char* path = name.data();
    int fd = mkstemp(path);
    if (fd < 0)
        return 1;
    close(fd);

    DVFileStream file;
    file.SetName(path);
    file.Open(kFileReadWrite);

    double direct = BestMs([&] {
        file.SetPosition(0, 0);
        for (int i = 0; i < kRecords; ++i)
            CodeRecord(file, i);
    });
    double batched = BestMs([&] {
        file.SetPosition(0, 0);
        DVMemStream m;
        for (int i = 0; i < kRecords; ++i) {
            m.SetPosition(0, 0);
            CodeRecord(m, i);
            file.WriteBytes(m.GetBuffer(), m.GetPosition());
        }
    });
    file.Close();
    remove(path);

    DVMemStream sample;
    CodeRecord(sample, 0);
    const int32_t recordBytes = sample.GetSize();
    std::vector<char> image(static_cast<size_t>(recordBytes) * kRecords);
    double copy = BestMs([&] {
        for (int i = 0; i < kRecords; ++i)
            memcpy(image.data() + static_cast<size_t>(i) * recordBytes, sample.GetBuffer(), recordBytes);
    });
    double binary = BestMs([&] {
        DVMemStream m;
        m.SetSize(recordBytes * kRecords);
        m.SetPosition(0, 0);
        for (int i = 0; i < kRecords; ++i)
            CodeRecord(m, i);
    });
    double ascii = BestMs([&] {
        DVMemStream m;
        m.SetASCII(true);
        for (int i = 0; i < kRecords; ++i)
            CodeRecord(m, i);
    });
    if (ErrorPending()) {
        printf("stream error %d\n", static_cast<int>(gError.GetCode()));
        return 1;
    }

    printf("%d records of %d bytes (binary)\n", kRecords, static_cast<int>(recordBytes));
    printf("file, value by value:        %8.2f ms\n", direct);
    printf("file, one write per record:  %8.2f ms   ratio %.1f (goal >= 5)\n", batched, direct / batched);
    printf("memcpy reference:            %8.2f ms\n", copy);
    printf("memory stream, binary:       %8.2f ms   ratio %.1f to memcpy\n", binary, binary / copy);
    printf("memory stream, ASCII:        %8.2f ms   ratio %.1f to memcpy\n", ascii, ascii / copy);
    return 0;
}
