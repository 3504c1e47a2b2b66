// Generates the code and the specification reports of classes whose names and texts are arbitrary
// bytes, as an older program's store or a careless hand may hold them (names of classes,
// attributes, operations and relations, types, arguments, responsibilities, file names): every
// file that Generate Code writes and every report is well-formed UTF-8 and holds no character
// that changes the direction of text (an escape such as "\u202E" is text, not the character).
//
// The input is the model's texts one after the other, each ended by a NUL byte (the last by the
// input's end): the class's name, its responsibility, an attribute's name and type, an operation's
// name, return type and arguments, a second class's name, the Has relation's name between them,
// and the first class's Header File and Body.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/error.h"
#include "platform/os/utf8.h"
#include "platform/toolkit/drive.h"
#include "project/bchfile.h"
#include "project/bchfakes.h"

namespace {

// The first fault of text, told in words; empty when it is well-formed UTF-8 without a NUL and
// without a character that changes the direction of text.
std::string Fault(const std::string& text)
{
    if (Utf8Shown(text) != text)
        return "not well-formed UTF-8 (or a NUL)";
    for (size_t i = 0; i < text.size(); i = Utf8Next(text.data(), text.size(), i)) {
        const char32_t c = Utf8CharAt(text.data(), text.size(), i);
        if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return "a direction control at byte " + std::to_string(i);
    }
    return std::string();
}

void Check(const std::string& what, const std::string& text)
{
    const std::string fault = Fault(text);
    if (fault.empty())
        return;
    std::fprintf(stderr, "%s: %s\n%s\n", what.c_str(), fault.c_str(), Utf8Escaped(text).c_str());
    std::abort();
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file of dir checked, then removed.
void CheckAndEmpty(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        Check("the file name " + n, n);
        Check(path, Slurp(path));
        unlink(path.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/fuzz-generateXXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "");
    }();
    static const bool registered = (RegisterBchMemberClasses(), true);
    (void)registered;
    if (dir.empty() || size > (1u << 12))
        return 0;
    std::vector<std::string> texts(11);
    size_t k = 0;
    for (size_t i = 0; i < size && k < texts.size(); ++i) {
        if (data[i] == 0)
            ++k;
        else
            texts[k] += static_cast<char>(data[i]);
    }
    gError.Clear();
    {
        FakeModel m;
        FakeCls first(texts[0], 1, 2), second(texts[7].empty() ? "Bank" : texts[7], 1, 3);
        first.resp = texts[1];
        first.AddAttr(texts[2].c_str(), texts[3].c_str());
        first.AddOp(texts[4].c_str(), texts[5].c_str(), texts[6].c_str());
        FakeRel* has = m.Connect(kRelHas, &second, &first);
        has->name = texts[8];
        has->def = texts[1];
        if (!texts[9].empty())
            first.hdr = texts[9];
        if (!texts[10].empty())
            first.body = texts[10];
        {
            DVBchGenRun run;
            for (FakeCls* c : {&first, &second})
                c->GenerateCodeIn(dir.c_str());
        }
        for (FakeCls* c : {&first, &second}) {
            const std::string report = dir + "/report.spc";
            if (DVBchOutFile* f = DVBchOutFile::Create(report.c_str())) {
                c->WriteSpecification(f);
                f->Close();
                delete f;
            }
        }
        CheckAndEmpty(dir);
    }
    gError.Clear();
    xvtp_clear_questions();
    return 0;
}
