// The protected regions of generated code: their markers, the reading of a previous file's regions
// and their copying into the new one, the text of regions that the model no longer has, and the
// clean copy without markers.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "framework/appl.h"
#include "project/bchfile.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 6

using namespace bchgen;

namespace {

struct Marker {
    bool begin = false, retained = false, labelled = false;
    std::string name, label;
    uint32_t id1 = 0, id2 = 0;
};

bool ParseHexId(const std::string& s, size_t at, uint32_t& id)
{
    if (at + 8 > s.size())
        return false;
    id = 0;
    for (size_t i = at; i < at + 8; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        id = id << 4 | static_cast<uint32_t>(d);
    }
    return true;
}

// A marker line as the generator writes it: "// -DVBeg- [name] [label] <id1.id2> Retained!".
bool ParseMarker(const std::string& line, Marker& m)
{
    m = Marker();
    m.begin = line.compare(0, 11, "// -DVBeg- ") == 0;
    if (!m.begin && line.compare(0, 11, "// -DVEnd- ") != 0)
        return false;
    size_t close = line.find(']', 11);
    if (line.size() < 12 || line[11] != '[' || close == std::string::npos)
        return false;
    m.name = line.substr(12, close - 12);
    // The ids are the last "<XXXXXXXX.XXXXXXXX>" of the line: a label may hold '<' itself.
    for (size_t lt = line.rfind('<'); lt != std::string::npos && lt > close; lt = line.rfind('<', lt - 1)) {
        if (lt + 19 > line.size() || line[lt + 9] != '.' || line[lt + 18] != '>' || !ParseHexId(line, lt + 1, m.id1) ||
            !ParseHexId(line, lt + 10, m.id2))
            continue;
        if (lt >= close + 5 && line.compare(close + 1, 2, " [") == 0 && line.compare(lt - 2, 2, "] ") == 0) {
            m.labelled = true;
            m.label = line.substr(close + 3, lt - 2 - (close + 3));
        }
        m.retained = m.begin && line.find("Retained!", lt + 19) != std::string::npos;
        return true;
    }
    return false;
}

// The lines of a file, its line ends read as ReadLine reads them.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

// ---- reading a previous file ----
//
// Regions are read only from marker lines as the generator writes them: at the start of a line,
// and never inside the banner comment of a class declaration. The banner holds the model's
// responsibilities, which an older generator wrote as typed, so a copy of a marker line there is
// text, not a marker.

struct PrevLine {
    std::string text;        // as ReadLine gives it: a long line comes in pieces
    bool markerOk = false;   // a marker may stand here
};

bool LineIs(const std::string& text, const std::string& what)
{
    return text.compare(0, what.size(), what) == 0 &&
           (text.size() == what.size() || (text.size() == what.size() + 1 && text.back() == '\n'));
}

std::string Chomped(const std::string& text)
{
    return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

// Takes the lines of each banner (from its opening line, right after a "Class_Spec" begin marker,
// to its closing line before the section's end marker) for text.
void MarkBanners(std::vector<PrevLine>& lines)
{
    const std::string open = std::string("/") + kStars, close = std::string(kStars) + "/";
    for (size_t i = 1; i < lines.size(); ++i) {
        Marker sec;
        if (!lines[i].markerOk || !LineIs(lines[i].text, open) || !lines[i - 1].markerOk ||
            !ParseMarker(Chomped(lines[i - 1].text), sec) || !sec.begin || sec.retained || sec.name != "Class_Spec")
            continue;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            Marker m;
            if (!lines[j].markerOk)
                continue;
            if (ParseMarker(Chomped(lines[j].text), m) && !m.begin && m.name == sec.name && m.id1 == sec.id1 &&
                m.id2 == sec.id2)
                break;   // no closing line: the section is read as it stands
            if (LineIs(lines[j].text, close)) {
                for (size_t k = i + 1; k < j; ++k)
                    lines[k].markerOk = false;
                i = j;
                break;
            }
        }
    }
}

// The lines of a previous file as ReadLine reads them; none without a file.
std::vector<PrevLine> ReadPrevious(FILE* prev)
{
    std::vector<PrevLine> lines;
    if (!prev)
        return lines;
    rewind(prev);
    char buf[kLineBuffer];
    bool start = true;
    while (ReadLine(buf, sizeof buf, prev)) {
        lines.push_back(PrevLine{buf, start});
        start = strchr(buf, '\n') != nullptr;
    }
    MarkBanners(lines);
    return lines;
}

// Copies the text of a retained region of a previous file; false when the file has no such
// region. A region carried from the other file of the class stops at any marker line, so that no
// marker of one file lands in the other.
bool CopyRegion(DVBchOutFile* out, const std::vector<PrevLine>& prev, const char* name, int32_t id1, int32_t id2,
                bool fromOther)
{
    bool inside = false;
    for (const PrevLine& l : prev) {
        if (!inside) {
            inside = l.markerOk && DVBchClsModel::MatchRegionMarker(l.text.c_str(), DVBchClsModel::kRetainedBegin,
                                                                    name, id1, id2) == 0;
            continue;
        }
        if (l.markerOk && DVBchClsModel::MatchRegionMarker(l.text.c_str(), DVBchClsModel::kRegionEnd, name, id1, id2) == 0)
            return true;
        if (fromOther && l.markerOk && LooksLikeMarker(l.text))
            return true;
        DVBchClsModel::WriteLine(out, l.text.c_str(), 0, nullptr);
    }
    return inside;
}

}  // namespace

namespace bchgen {

// A retained region with the text kept from the previous version of the file it is written into
// (own); a region that file does not have is taken from the class's other file (the operation
// became inline or stopped being so, the header was added or dropped).
void WriteRetained(DVBchOutFile* out, FILE* own, FILE* other, const char* name, int32_t id1, int32_t id2,
                   const char* label)
{
    DVBchClsModel::WriteRegionMarker(out, DVBchClsModel::kRetainedBegin, name, id1, id2, label);
    if (out && !CopyRegion(out, ReadPrevious(own), name, id1, id2, false))
        CopyRegion(out, ReadPrevious(other), name, id1, id2, true);
    DVBchClsModel::WriteRegionMarker(out, DVBchClsModel::kRegionEnd, name, id1, id2, label);
}

}  // namespace bchgen

// ---- lines and regions ----------------------------------------------------------------------------

void DVBchClsModel::WriteLine(DVBchOutFile* file, const char* text, int indent, const char* prefix)
{
    if (!file || !text || !*text)
        return;
    std::string t(text, Utf8Fit(text, std::strlen(text), kLineBuffer - 1));   // no character cut in two
    const char* end = GetCodeGenLineEnd();
    size_t start = 0;
    for (;;) {
        size_t nl = t.find('\n', start);
        std::string piece = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (indent > 0)
            file->Printf("%*s", indent, "");
        file->Put(TextOr(prefix));
        file->Write(piece.data(), piece.size());
        if (nl == std::string::npos)
            return;
        file->Put(end);
        start = nl + 1;
    }
}

void DVBchClsModel::WriteRegionMarker(DVBchOutFile* file, int kind, const char* name, int32_t id1, int32_t id2,
                                      const char* label)
{
    if (!file || !name)
        return;
    bool has = label != nullptr;
    file->Printf("// -%s- [%s] %s%s%s<%08lX.%08lX> %s%s", kind == kRegionEnd ? "DVEnd" : "DVBeg", name,
                 has ? "[" : "", has ? label : "", has ? "] " : "",
                 static_cast<unsigned long>(static_cast<uint32_t>(id1)),
                 static_cast<unsigned long>(static_cast<uint32_t>(id2)), kind == kRetainedBegin ? "Retained!" : "",
                 GetCodeGenLineEnd());
}

int DVBchClsModel::MatchRegionMarker(const char* line, int kind, const char* name, int32_t id1, int32_t id2)
{
    if (!line || !name || strncmp(line, "//", 2) != 0)
        return 1;
    const char* p = strstr(line, kind == kRegionEnd ? "DVEnd" : "DVBeg");
    if (!p)
        return 1;
    p = strstr(p + 5, name);
    if (!p)
        return 1;
    p += strlen(name);
    char id[16];
    snprintf(id, sizeof id, "%08lX", static_cast<unsigned long>(static_cast<uint32_t>(id1)));
    p = strstr(p, id);
    if (!p)
        return 2;
    p += 8;
    snprintf(id, sizeof id, "%08lX", static_cast<unsigned long>(static_cast<uint32_t>(id2)));
    p = strstr(p, id);
    if (!p)
        return 2;
    if (kind != kRetainedBegin)
        return 0;
    return strstr(p + 8, "Retained!") ? 0 : 1;
}

void DVBchClsModel::CopyRetainedRegion(DVBchOutFile* out, FILE* prev, const char* name, int32_t id1, int32_t id2,
                                       const char*)
{
    if (out && prev)
        CopyRegion(out, ReadPrevious(prev), name, id1, id2, false);
}

void DVBchClsModel::CopyOtherSections(DVBchOutFile* out, FILE* prev, bool before, const char* name, int32_t id1,
                                      int32_t id2, const char*)
{
    if (!out || !prev)
        return;
    bool ownSeen = false;
    bool copying = false;
    int kind = before ? kSectionBefore : kSectionAfter;
    for (const PrevLine& l : ReadPrevious(prev)) {
        const char* line = l.text.c_str();
        if (copying) {
            WriteLine(out, line, 0, nullptr);
            if (l.markerOk && MatchRegionMarker(line, kRegionEnd, name, id1, id2) == 2) {
                out->Put(GetCodeGenLineEnd());
                copying = false;
            }
            continue;
        }
        int m = l.markerOk ? MatchRegionMarker(line, kind, name, id1, id2) : 1;
        if (m == 0) {
            ownSeen = true;
            if (before)
                return;
        } else if (m == 2 && (before || ownSeen)) {
            WriteLine(out, line, 0, nullptr);
            copying = true;
        }
    }
}

void WriteCleanCopy(int folder, const std::string& name, const char* cleanPath)
{
    if (name.empty() || !cleanPath || !*cleanPath)
        return;
    FILE* in = GenOpenPlainRead(folder, name);
    if (!in)
        return;
    DVBchOutFile* out = DVBchOutFile::Create(cleanPath);
    if (!out) {
        fclose(in);
        return;
    }
    char line[kLineBuffer];
    // A marker is recognised only at the start of a line, not in the continuation of a long one.
    bool atStart = true;
    while (ReadLine(line, sizeof line, in)) {
        bool marker = atStart && (strncmp(line, "// -DVBeg- ", 11) == 0 || strncmp(line, "// -DVEnd- ", 11) == 0);
        if (!marker)
            DVBchClsModel::WriteLine(out, line, 0, nullptr);
        atStart = strchr(line, '\n') != nullptr;
    }
    fclose(in);
    if (!out->Close()) {
        DV_FAIL(kErrIO);
        gError.Clear();
    }
    delete out;
}

namespace bchgen {

// Whether a file holds a marker of this class's generation: a section of the class, or a module
// region of its category. A file without one was not written by generating the class (nor a class
// of its category sharing the file).
bool HoldsMarkersOf(FILE* f, uint32_t group, uint32_t sid, uint32_t lid)
{
    for (const PrevLine& l : ReadPrevious(f)) {
        Marker m;
        if (!l.markerOk || !ParseMarker(Chomped(l.text), m))
            continue;
        if ((m.id1 == sid && m.id2 == lid) || (m.name.rfind("Module_", 0) == 0 && m.id1 == group && m.id2 == 0))
            return true;
    }
    return false;
}

}  // namespace bchgen

namespace {

// ---- text whose region the new file no longer has ----
//
// Text between the markers of a retained region is the user's. When the model no longer has the
// region (an operation deleted, a constructor no more, a class moved to another category), the
// text is never dropped: it goes into the new file in a block that the compiler skips, under its
// own markers, before the file's last module region. The block is outside every section, so each
// later generation finds its regions again and keeps them, until the user deletes the block or
// the model gets the region back (its text then returns to its place).

const char kKeptOpening[] = "#if 0  // Kept by the code generator: text of regions that the model no longer has.";

struct FoundRegion {
    Marker m;
    std::vector<std::string> lines;
    bool kept = false;   // already in a block of kept text
};

// The retained regions of a previous file that belong to this class or to the file: those outside
// the sections of other classes.
std::vector<FoundRegion> RegionsOf(FILE* prev, uint32_t sid, uint32_t lid)
{
    std::vector<FoundRegion> found;
    enum { kNone, kOwn, kOther } section = kNone;
    Marker sec;
    bool inKept = false;
    FoundRegion* open = nullptr;
    std::vector<PrevLine> lines;
    for (std::string& line : LinesOf(ReadWhole(prev)))
        lines.push_back(PrevLine{std::move(line), true});
    MarkBanners(lines);
    for (const PrevLine& l : lines) {
        const std::string& line = l.text;
        if (open && !l.markerOk) {
            open->lines.push_back(line);
            continue;
        }
        if (!l.markerOk)
            continue;
        if (open) {
            if (DVBchClsModel::MatchRegionMarker(line.c_str(), DVBchClsModel::kRegionEnd, open->m.name.c_str(),
                                                 static_cast<int32_t>(open->m.id1),
                                                 static_cast<int32_t>(open->m.id2)) == 0)
                open = nullptr;
            else
                open->lines.push_back(line);
            continue;
        }
        Marker m;
        if (!ParseMarker(line, m)) {
            if (section == kNone && line.rfind(kKeptOpening, 0) == 0)
                inKept = true;
            else if (section == kNone && inKept && line.rfind("#endif", 0) == 0)
                inKept = false;
            continue;
        }
        if (m.begin && !m.retained && section == kNone && (m.name == "Class_Spec" || m.name == "Class_Body")) {
            section = m.id1 == sid && m.id2 == lid ? kOwn : kOther;
            sec = m;
        } else if (!m.begin && section != kNone && m.name == sec.name && m.id1 == sec.id1 && m.id2 == sec.id2) {
            section = kNone;
        } else if (m.retained && section != kOther) {
            found.push_back(FoundRegion{m, {}, inKept && section == kNone});
            open = &found.back();
        }
    }
    return found;
}

bool Blank(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines)
        if (l.find_first_not_of(" \t\f\v") != std::string::npos)
            return false;
    return true;
}

}  // namespace

namespace bchgen {

void AddPlacedRegions(const DVBchOutFile* out, PlacedRegions& placed)
{
    if (!out)
        return;
    Marker m;
    std::vector<std::string>* text = nullptr;
    Marker open;
    for (const std::string& line : LinesOf(out->Text())) {
        if (text) {
            if (ParseMarker(line, m) && !m.begin && m.name == open.name && m.id1 == open.id1 && m.id2 == open.id2)
                text = nullptr;
            else
                text->push_back(line);
        } else if (ParseMarker(line, m) && m.retained && !placed.count({m.name, m.id1, m.id2})) {
            open = m;
            text = &placed[{m.name, m.id1, m.id2}];
        }
    }
}

// Carries the text of the regions of prev that the new files did not take into a block of out: a
// region placed nowhere, a second region of the same name and ids, and a region whose text differs
// from what was placed (the class's other file had the region as well). own holds the regions of
// out, other those of the class's other new file.
void KeepLostRegions(DVBchOutFile* out, FILE* prev, const char* fileName, const PlacedRegions& own,
                     const PlacedRegions& other, uint32_t sid, uint32_t lid)
{
    if (!out || !prev)
        return;
    const char* le = GetCodeGenLineEnd();
    DVBchOutFile* block = DVBchOutFile::Create("kept");
    if (!block)
        return;
    std::set<RegionKey> seen;
    bool any = false;
    for (const FoundRegion& r : RegionsOf(prev, sid, lid)) {
        RegionKey key{r.m.name, r.m.id1, r.m.id2};
        // The generator copied the first region of a name and ids; a second one is the user's too.
        bool first = seen.insert(key).second;
        auto at = own.find(key);
        if (at == own.end())
            at = other.find(key);
        if ((first && at != own.end() && at != other.end() && at->second == r.lines) || Blank(r.lines))
            continue;
        if (!any)
            block->Printf("%s%s", kKeptOpening, le);
        any = true;
        const char* label = r.m.labelled ? r.m.label.c_str() : nullptr;
        DVBchClsModel::WriteRegionMarker(block, DVBchClsModel::kRetainedBegin, r.m.name.c_str(),
                                         static_cast<int32_t>(r.m.id1), static_cast<int32_t>(r.m.id2), label);
        for (const std::string& l : r.lines) {
            block->Put(l.c_str());
            block->Put(le);
        }
        DVBchClsModel::WriteRegionMarker(block, DVBchClsModel::kRegionEnd, r.m.name.c_str(),
                                         static_cast<int32_t>(r.m.id1), static_cast<int32_t>(r.m.id2), label);
        if (!r.kept) {
            if (DVApp* app = GetDVApp())
                app->ShowConsole();
            ConsolePrintf("%s: the text of %s %s has no place in the model any more; it is kept under \"#if 0\" "
                          "near the end of the file.\n",
                          QuotedText(fileName).c_str(), QuotedText(r.m.name).c_str(),
                          QuotedText(r.m.labelled ? r.m.label : std::string()).c_str());
        }
    }
    if (any) {
        block->Printf("#endif%s%s", le, le);
        size_t at = out->Text().rfind("// -DVBeg- [Module_Declarations_2] ");
        out->Insert(at == std::string::npos ? out->Text().size() : at, block->Text());
    }
    delete block;
}

}  // namespace bchgen
