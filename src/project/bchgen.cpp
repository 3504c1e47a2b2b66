// The writers of the class model: text lines, region markers and protected regions, the header and
// body of a class, the generation of one class with its file steps, backups and clean copies.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "project/bchclsat.h"
#include "project/bchfile.h"
#include "project/bchmodel.h"
#include "platform/os/ioseam.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 6

namespace {

constexpr int kLineBuffer = 1024;
const char kStars[] = "******************************************************************************";  // 78

const char* TextOr(const char* t) { return t ? t : ""; }
bool IsEmpty(const DVString& s) { return s.Length() == 0; }

// The access label of class declarations: implementation is declared private.
const char* DeclAccessName(uint32_t expCtrl) { return expCtrl < 3 ? ExpCtrlName(expCtrl) : "private"; }

// Writes the label line when the export control differs from the one written last in the group.
void AccessLabel(DVBchOutFile* out, int indent, int& last, uint32_t expCtrl, const char* name)
{
    if (last == static_cast<int>(expCtrl))
        return;
    last = static_cast<int>(expCtrl);
    out->Printf("%*s%s:%s", indent, "", name, GetCodeGenLineEnd());
}

// ---- text of the model in generated code ----
//
// The generated files are compiled, and the next run reads their regions back: text that the
// model gives (responsibilities, descriptions, names, types, arguments, user implementations) must
// stay where the generator puts it. Comment text stays inside its comment, a one-line text on its
// line, and no line of the model's stands where the reader takes a region marker (a line that
// begins with "//" and names a marker's tag). A character of it that draws nothing but the
// blanks and line ends (a direction override or isolate, a zero-width space) is written as text,
// "\u202E" (Utf8Escaped), so that an editor shows the text as the compiler reads it: in a comment
// it is read as written, in code it is the character itself or the compiler names it. Text that
// holds none of this is written unchanged.

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Whether the reader could take a line for a region marker.
bool LooksLikeMarker(const std::string& line)
{
    return line.compare(0, 2, "//") == 0 &&
           (line.find("DVBeg") != std::string::npos || line.find("DVEnd") != std::string::npos);
}

// Where the backslash (or its trigraph) begins that ends a line and joins the next line to it;
// npos when the line ends otherwise.
size_t SpliceAt(const std::string& line)
{
    size_t end = line.size();
    while (end > 0 && (IsBlank(line[end - 1]) || line[end - 1] == '\r'))
        --end;
    if (end >= 1 && line[end - 1] == '\\')
        return end - 1;
    if (end >= 3 && line.compare(end - 3, 3, "?\?/") == 0)
        return end - 3;
    return std::string::npos;
}

// A name of the model that stands in marker labels as well as in code: by the rule of names
// (whatever the store holds), and a line break, which would split the marker, as a blank.
std::string OneLine(const char* text)
{
    std::string s = NameAsGiven(text);
    for (char& c : s)
        if (c == '\n')
            c = ' ';
    return s;
}

// The lines of a model text: split at LF and at a CR that no LF follows (the reader and the
// compiler take both for line ends); a CR before an LF stays with its line.
std::vector<std::string> ModelLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Code that the model holds as written (a type, arguments, a default, a user implementation): a
// line of it that the reader would take for a region marker gets a blank in front of it.
std::string CodeOfModel(const char* text)
{
    std::string s = Utf8Escaped(TextOr(text), std::strlen(TextOr(text))), out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = s.size();
        std::string line = s.substr(start, end - start);
        if (LooksLikeMarker(line))
            out += ' ';
        out += line;
        if (end == s.size())
            break;
        out += s[end];
        start = end + 1;
    }
    return out;
}

// Comment lines of a model text, each written as the indent, the prefix and the line, and ended.
// In a block comment (no prefix) a "*/" is broken up, also one that a backslash at a line's end
// would make of two lines; a line comment's line never ends in such a backslash; a line that the
// reader could take for a marker is moved off the start of its line.
void Comment(DVBchOutFile* out, const DVString& def, int indent, const char* prefix)
{
    if (IsEmpty(def))
        return;
    const char* le = GetCodeGenLineEnd();
    bool block = !prefix || !*prefix;
    std::string text = Utf8Escaped(def.CStr(), strnlen(def.CStr(), kLineBuffer - 1));
    for (std::string& line : ModelLines(text)) {
        if (block)
            for (size_t at = 0; (at = line.find("*/", at)) != std::string::npos; at += 3)
                line.insert(at + 1, 1, ' ');
        // A line comment goes on over a joined line; a block comment ends where a '*' before the
        // join meets a '/' after it.
        size_t splice = SpliceAt(line);
        if (splice != std::string::npos && (!block || (splice > 0 && line[splice - 1] == '*')))
            line.insert(!line.empty() && line.back() == '\r' ? line.size() - 1 : line.size(), ".");
        if (indent > 0)
            out->Printf("%*s", indent, "");
        out->Put(TextOr(prefix));
        if (indent == 0 && block && LooksLikeMarker(line))
            out->Put(" ");
        out->Write(line.data(), line.size());
        out->Put(le);
    }
}

// Where each quoted text of s ends: the index after its closing quote (the end of s when it has
// none). A quote inside a number (1'000) separates digits.
size_t QuoteEnd(const std::string& s, size_t open)
{
    for (size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == s[open])
            return i + 1;
    }
    return s.size();
}

bool IsIdentChar(char c) { return c == '_' || (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c)); }

bool IsDigitSeparator(const std::string& s, size_t at)
{
    size_t b = at;
    while (b > 0 && IsIdentChar(s[b - 1]))
        --b;
    return b < at && std::isdigit(static_cast<unsigned char>(s[b]));
}

bool IsQuote(const std::string& s, size_t at)
{
    return s[at] == '"' || (s[at] == '\'' && !IsDigitSeparator(s, at));
}

// The angle brackets of s that enclose template arguments: a '<' right after a name whose '>'
// follows, brackets and quotes taken into account. Other '<' and '>' compare.
std::vector<bool> TemplateAngles(const std::string& s)
{
    std::vector<bool> angle(s.size(), false);
    for (size_t open = 1; open < s.size(); ++open) {
        if (s[open] != '<' || !IsIdentChar(s[open - 1]))
            continue;
        int nested = 0, depth = 0;
        for (size_t i = open + 1; i < s.size(); ++i) {
            char c = s[i];
            if (IsQuote(s, i)) {
                i = QuoteEnd(s, i) - 1;
            } else if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth < 0)
                    break;
            } else if (c == ';') {
                break;
            } else if (c == '<' && IsIdentChar(s[i - 1])) {
                ++nested;
            } else if (c == '>' && depth == 0 && nested-- == 0) {
                angle[open] = angle[i] = true;
                break;
            }
        }
    }
    return angle;
}

// The arguments without their default values: each default runs from its '=' up to the ',' that
// ends its argument (outside quotes and brackets) or the end; the ',' and the blank before '='
// stay. So "int a = 1, int b" gives "int a , int b".
DVString StripDefaults(const char* args)
{
    std::string s = TextOr(args), out;
    std::vector<bool> angle = TemplateAngles(s);
    bool skipping = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (IsQuote(s, i)) {
            size_t end = QuoteEnd(s, i);
            if (!skipping)
                out.append(s, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{' || (c == '<' && angle[i]))
            ++depth;
        else if ((c == ')' || c == ']' || c == '}' || (c == '>' && angle[i])) && depth > 0)
            --depth;
        else if (depth == 0 && c == '=')
            skipping = true;
        else if (depth == 0 && c == ',')
            skipping = false;
        if (!skipping)
            out += c;
    }
    return DVString(out.c_str());
}

// A return type that begins with a template head ("template<class T> T*") split into the head and
// the rest; the head is empty for any other type.
void SplitTemplateHead(const std::string& type, std::string& head, std::string& rest)
{
    head.clear();
    rest = type;
    size_t t = type.find_first_not_of(" \t");
    if (t == std::string::npos || type.compare(t, 8, "template") != 0)
        return;
    size_t open = type.find_first_not_of(" \t", t + 8);
    if (open == std::string::npos || type[open] != '<')
        return;
    int depth = 0;
    for (size_t i = open; i < type.size(); ++i) {
        if (type[i] == '<')
            ++depth;
        else if (type[i] == '>' && --depth == 0) {
            head = type.substr(0, i + 1);
            size_t r = type.find_first_not_of(" \t", i + 1);
            rest = r == std::string::npos ? std::string() : type.substr(r);
            return;
        }
    }
}

// The name an operation is declared under: the class's name for a constructor, "~" and it for a
// destructor, else its own; empty when it has none.
DVString OpName(const DVBchClsOp& op, const DVString& cls)
{
    uint32_t q = op.GetQual();
    if (q & kOpConstructor)
        return cls;
    if (q & kOpDestructor) {
        DVString d("~");
        d.Append(cls);
        return d;
    }
    return DVString(OneLine(op.GetName().c_str()).c_str());
}

// The declaration line of an operation after the indent: two blanks, qualifiers, return type,
// name, arguments, const, pure, ';'.
void OpDeclLine(DVBchOutFile* out, int indent, const DVBchClsOp& op, const DVString& name)
{
    uint32_t q = op.GetQual();
    std::string line(static_cast<size_t>(indent) + 2, ' ');
    // A member template's head comes before the specifiers.
    std::string head, ret;
    if (!(q & (kOpConstructor | kOpDestructor)))
        SplitTemplateHead(CodeOfModel(op.GetRetClass()), head, ret);
    if (!head.empty())
        line += head + " ";
    if (q & (kOpVirtual | kOpPureVirtual))
        line += "virtual ";
    if (q & kOpStatic)
        line += "static ";
    if (!(q & (kOpConstructor | kOpDestructor)) && *op.GetRetClass()) {
        line += ret;
        line += ' ';
    }
    line += name.CStr();
    line += '(';
    line += CodeOfModel(op.GetArgs());
    line += ')';
    if (q & kOpConst)
        line += " const";
    if (q & kOpPureVirtual)
        line += " = 0";
    line += ';';
    out->Put(line.c_str());
    out->Put(GetCodeGenLineEnd());
}

// The member line of an ordinary attribute after the indent.
void AttrDeclLine(DVBchOutFile* out, int indent, const DVBchClsAttr& a, const DVString& name)
{
    uint32_t q = a.GetQual();
    std::string line(static_cast<size_t>(indent) + 2, ' ');
    if (q & kAttrConst)
        line += "const ";
    if (q & kAttrStatic)
        line += "static ";
    if (*a.GetClass()) {
        line += CodeOfModel(a.GetClass());
        line += ' ';
    }
    line += name.CStr();
    line += ';';
    out->Put(line.c_str());
    out->Put(GetCodeGenLineEnd());
}

// What a Has relation declares: no member at all (false), or the part's type, the pointer mark
// and the array suffix.
struct HasMember {
    DVString type, ptr, array, name;
    bool isStatic = false;
};

bool HasMemberOf(const DVBchRelModel& rel, HasMember& m)
{
    DVBchCardinality card;
    DVString trg = rel.GetTrgCard();
    ParseCardinality(card, trg.CStr());
    if (card.Code == kCardZero || card.Code == 1)
        return false;
    m.type = rel.GetToClass() ? rel.GetToClass()->GetCppName() : DVString("");
    m.name = rel.GetRelCppName();
    if (IsEmpty(m.type) || IsEmpty(m.name))
        return false;
    m.ptr = "";
    m.array = "";
    if (rel.GetHasBy() == 1) {
        if (card.Code == kCardFixed) {
            char buf[24];
            snprintf(buf, sizeof buf, "[%ld]", static_cast<long>(card.Max));
            m.array = buf;
        } else if (card.Code >= kCardZeroMany) {
            m.ptr = "*";
        }
    } else {
        bool ref = !(rel.GetFlags() & kRelPointer) && (card.Code == kCardNone || card.Code == kCardOne);
        m.ptr = ref ? "&" : "*";
    }
    m.isStatic = (rel.GetFlags() & kRelTrgStatic) != 0;
    return true;
}

void HasMemberLine(DVBchOutFile* out, int indent, const HasMember& m)
{
    out->Printf("%*s  %s%s %s%s%s; %s", indent, "", m.isStatic ? "static " : "", m.type.CStr(), m.ptr.CStr(),
                m.name.CStr(), m.array.CStr(), GetCodeGenLineEnd());
}

// Friend of the class through one relation, or "".
DVString FriendOf(const DVBchClsModel* cls, const DVBchRelModel& r)
{
    DVString name;
    if (r.GetToClass() == cls && (r.GetFlags() & kRelTrgFriend) && r.GetFromClass())
        name = r.GetFromClass()->GetCppName();
    if (r.GetFromClass() == cls && (r.GetFlags() & kRelSrcFriend))
        name = r.GetToClass() ? r.GetToClass()->GetCppName() : DVString("");
    return name;
}

// The parts of a template parameter list that member definitions outside the class need: the
// parameters without their default arguments ("class T, int N" for "class T, int N = 4") and
// the class's arguments ("T, N"). Both empty without parameters.
struct TemplateParts {
    std::string head, args;
};

TemplateParts SplitTemplateParams(const char* param)
{
    TemplateParts t;
    std::string p = TextOr(param);
    auto ident = [](char c) { return c == '_' || (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c)); };
    auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(" \t");
        size_t e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    // Split at the commas outside brackets; a default runs from its '=' to the end of its piece.
    std::vector<std::string> pieces(1);
    int depth = 0;
    bool inDefault = false;
    for (char c : p) {
        if (c == '<' || c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        if (depth == 0 && c == ',') {
            pieces.emplace_back();
            inDefault = false;
            continue;
        }
        if (depth == 0 && c == '=')
            inDefault = true;
        if (!inDefault)
            pieces.back() += c;
    }
    for (std::string& piece : pieces) {
        piece = trim(piece);
        if (piece.empty())
            continue;
        // The parameter's name is its last identifier; a pack is expanded.
        size_t end = piece.size();
        while (end > 0 && !ident(piece[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && ident(piece[begin - 1]))
            --begin;
        if (!t.head.empty()) {
            t.head += ", ";
            t.args += ", ";
        }
        t.head += piece;
        t.args += piece.substr(begin, end - begin);
        if (piece.find("...") != std::string::npos)
            t.args += "...";
    }
    return t;
}

// The name that qualifies the class's members outside the class ("Foo", "Foo<T>"), and the
// template head line that precedes each such definition ("" or "template <class T>").
struct Qualifier {
    std::string name, head;
};

Qualifier QualifierOf(DVBchClsModel& cls)
{
    Qualifier q;
    q.name = cls.GetCppName().CStr();
    TemplateParts t = SplitTemplateParams(CodeOfModel(cls.GetParam()).c_str());
    if (!t.head.empty()) {
        q.name += "<" + t.args + ">";
        q.head = "template <" + t.head + ">";
    }
    return q;
}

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

// The previous files of a class's declaration (inDecl) or of its body section: the one it is
// written into, and the other one.
void OwnAndOther(const DVBchClsModel& cls, bool inDecl, FILE* prevHdr, FILE* prevBody, FILE*& own, FILE*& other)
{
    bool inHeader = inDecl ? !IsEmpty(cls.GetHeaderPath()) : IsEmpty(cls.GetBodyPath());
    own = inHeader ? prevHdr : prevBody;
    other = inHeader ? prevBody : prevHdr;
}

}  // namespace

// ---- lines and regions ----------------------------------------------------------------------------

void DVBchClsModel::WriteLine(DVBchOutFile* file, const char* text, int indent, const char* prefix)
{
    if (!file || !text || !*text)
        return;
    std::string t(text, strnlen(text, kLineBuffer - 1));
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

void WriteCleanCopy(const char* generatedPath, const char* cleanPath)
{
    if (!generatedPath || !*generatedPath || !cleanPath || !*cleanPath)
        return;
    FILE* in = GenOpenRead(generatedPath);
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

// ---- pieces of a class ----------------------------------------------------------------------------

void DVBchClsModel::WriteBanner(DVBchOutFile* out)
{
    const char* le = GetCodeGenLineEnd();
    out->Printf("/%s%s", kStars, le);
    out->Printf("%s:%s", GetCppName().CStr(), le);
    Comment(out, GetResp('\n'), 0, "");
    out->Printf("%s/%s", kStars, le);
}

void DVBchClsModel::WriteBaseList(DVBchOutFile* out)
{
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool first = true;
    for (DVBchRelModel* r : rels) {
        if (r->GetRelKind() != kRelInheritance || r->GetFromClass() != this)
            continue;
        DVString super = NameOf(r->GetToClass());
        if (IsEmpty(super))
            continue;
        out->Put(first ? " : " : ", ");
        first = false;
        uint8_t access = r->GetTrgAccess();
        out->Put(access < 3 ? ExpCtrlName(access) : "public");
        out->Put(" ");
        if (r->GetFlags() & kRelVirtual)
            out->Put("virtual ");
        out->Put(super.CStr());
        out->Put(" ");
    }
}

void DVBchClsModel::WriteFriends(DVBchOutFile* out)
{
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    for (DVBchRelModel* r : rels) {
        DVString name = FriendOf(this, *r);
        if (!IsEmpty(name))
            out->Printf("  friend class %s; %s", name.CStr(), GetCodeGenLineEnd());
    }
}

void DVBchClsModel::WriteOpDecls(DVBchOutFile* out, int indent)
{
    DVString cls = GetCppName();
    int last = -1;
    for (DVBchClsOp* op = GetOperations().First(); op; op = GetOperations().Next(op)) {
        bool user = (op->GetSpAttr() & kOpUserImpl) != 0;
        DVString name = OpName(*op, cls);
        if (user ? !*op->GetUserImplementation() : IsEmpty(name))
            continue;
        AccessLabel(out, indent, last, op->GetExpCtrl(), DeclAccessName(op->GetExpCtrl()));
        Comment(out, op->GetDef('\n'), indent, "  // ");
        if (user) {
            out->Printf("%s%s", CodeOfModel(op->GetUserImplementation()).c_str(), GetCodeGenLineEnd());
            continue;
        }
        OpDeclLine(out, indent, *op, name);
    }
}

void DVBchClsModel::WriteAttrDecls(DVBchOutFile* out, int indent)
{
    int last = -1;
    for (DVBchClsAttr* a = GetAttributes().First(); a; a = GetAttributes().Next(a)) {
        if (a->IsFromRelation()) {
            DVBchRelModel* r = FindRelation(a->GetSessionId(), a->GetLclId());
            if (!r || r->GetFromClass() != this || r->GetRelKind() != kRelHas)
                continue;
            if (r->GetFlags() & kRelOverride) {
                DVString ui = r->GetUserImplementation();
                if (IsEmpty(ui))
                    continue;
                AccessLabel(out, indent, last, r->GetTrgAccess(), DeclAccessName(r->GetTrgAccess()));
                Comment(out, r->GetRelDef('\n'), indent, "  // ");
                out->Printf("%s%s", CodeOfModel(ui.CStr()).c_str(), GetCodeGenLineEnd());
                continue;
            }
            HasMember m;
            if (!HasMemberOf(*r, m))
                continue;
            AccessLabel(out, indent, last, r->GetTrgAccess(), DeclAccessName(r->GetTrgAccess()));
            Comment(out, r->GetRelDef('\n'), indent, "  // ");
            HasMemberLine(out, indent, m);
            continue;
        }
        DVString name = MakeCppName(a->GetName().c_str());
        bool user = (a->GetSpAttr() & kAttrUserImpl) != 0;
        if (user ? !*a->GetUserImplementation() : IsEmpty(name))
            continue;
        AccessLabel(out, indent, last, a->GetExpCtrl(), DeclAccessName(a->GetExpCtrl()));
        Comment(out, a->GetDef('\n'), indent, "  // ");
        if (user) {
            out->Printf("%s%s", CodeOfModel(a->GetUserImplementation()).c_str(), GetCodeGenLineEnd());
            continue;
        }
        AttrDeclLine(out, indent, *a, name);
    }
}

void DVBchClsModel::WriteOpDefs(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody, bool inlineDefs)
{
    DVString cls = GetCppName();
    Qualifier qual = QualifierOf(*this);
    const char* le = GetCodeGenLineEnd();
    FILE *own, *other;
    OwnAndOther(*this, inlineDefs, prevHdr, prevBody, own, other);
    for (DVBchClsOp* op = GetOperations().First(); op; op = GetOperations().Next(op)) {
        uint32_t q = op->GetQual();
        if ((op->GetSpAttr() & kOpUserImpl) || ((q & kOpInline) != 0) != inlineDefs || (q & kOpPureVirtual))
            continue;
        DVString name = OpName(*op, cls);
        if (IsEmpty(name))
            continue;
        DVString args = StripDefaults(CodeOfModel(op->GetArgs()).c_str());
        bool typed = false;
        if (!qual.head.empty())
            out->Printf("%s%s", qual.head.c_str(), le);
        // A member template's head comes before "inline".
        const std::string type = CodeOfModel(op->GetRetClass());
        std::string head, ret;
        if (!(q & (kOpConstructor | kOpDestructor)))
            SplitTemplateHead(type, head, ret);
        if (inlineDefs)
            out->Put(head.empty() ? "inline " : (head + " inline ").c_str());
        if (!(q & (kOpConstructor | kOpDestructor)) && *op->GetRetClass()) {
            out->Put((inlineDefs ? ret : type).c_str());
            typed = true;
        }
        if (inlineDefs || typed)
            out->Put(le);
        out->Printf("%s::%s(%s)%s%s", qual.name.c_str(), name.CStr(), args.CStr(), (q & kOpConst) ? " const" : "", le);
        DVString label = cls;
        label.Append("::");
        label.Append(name);
        if (q & kOpConstructor)
            WriteRetained(out, own, other, "Op_Init", op->GetSessionId(), op->GetLclId(), label.CStr());
        out->Printf("{%s", le);
        WriteRetained(out, own, other, "Op_Body", op->GetSessionId(), op->GetLclId(), label.CStr());
        out->Printf("}%s%s", le, le);
    }
}

void DVBchClsModel::WriteClassDecl(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody)
{
    DVString n = GetCppName();
    const char* le = GetCodeGenLineEnd();
    int32_t s = GetClsSessionId(), l = GetClsLclId();
    WriteRegionMarker(out, kSectionBegin, "Class_Spec", s, l, n.CStr());
    WriteBanner(out);
    if (*TextOr(GetParam()))
        out->Printf("template <%s>%s", CodeOfModel(GetParam()).c_str(), le);
    out->Printf("class %s ", n.CStr());
    WriteBaseList(out);
    out->Put(le);
    out->Printf("{%s", le);
    if (GetPersistence() == 1)
        out->Printf("  ZZ_EXT_%s%s", n.CStr(), le);
    FILE *own, *other;
    OwnAndOther(*this, true, prevHdr, prevBody, own, other);
    WriteRetained(out, own, other, "Declarations_1", s, l, n.CStr());
    WriteFriends(out);
    if (GetCodeGenFlag("AttributesFirst")) {
        WriteAttrDecls(out, 0);
        WriteOpDecls(out, 0);
    } else {
        WriteOpDecls(out, 0);
        WriteAttrDecls(out, 0);
    }
    WriteRetained(out, own, other, "Declarations_2", s, l, n.CStr());
    out->Printf("};%s%s", le, le);
    WriteOpDefs(out, prevHdr, prevBody, true);
    WriteRegionMarker(out, kRegionEnd, "Class_Spec", s, l, n.CStr());
    out->Put(le);
}

void DVBchClsModel::WriteClassBody(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody)
{
    DVString n = GetCppName();
    const char* le = GetCodeGenLineEnd();
    int32_t s = GetClsSessionId(), l = GetClsLclId();
    WriteRegionMarker(out, kSectionBegin, "Class_Body", s, l, n.CStr());
    int pad = (79 - n.Length()) / 2;
    out->Printf("/%s%s%*s%s%s%s/%s%s", kStars, le, pad < 1 ? 1 : pad, "", n.CStr(), le, kStars, le, le);
    bool any = false;
    Qualifier qual = QualifierOf(*this);
    for (DVBchClsAttr* a = GetAttributes().First(); a; a = GetAttributes().Next(a)) {
        uint32_t q = a->GetQual();
        DVString name = MakeCppName(a->GetName().c_str());
        if (!(q & kAttrStatic) || IsEmpty(name))
            continue;
        if (!qual.head.empty())
            out->Printf("%s%s", qual.head.c_str(), le);
        if (q & kAttrConst)
            out->Put("const ");
        if (*a->GetClass()) {
            out->Put(CodeOfModel(a->GetClass()).c_str());
            out->Put(" ");
        }
        // Without a default the member is defined without an initialiser.
        std::string init = CodeOfModel(a->GetDefExpr());
        if (!init.empty())
            out->Printf("%s::%s = %s;%s", qual.name.c_str(), name.CStr(), init.c_str(), le);
        else
            out->Printf("%s::%s;%s", qual.name.c_str(), name.CStr(), le);
        any = true;
    }
    if (any)
        out->Put(le);
    WriteOpDefs(out, prevHdr, prevBody, false);
    WriteRegionMarker(out, kRegionEnd, "Class_Body", s, l, n.CStr());
    out->Put(le);
}

bool DVBchClsModel::WriteOpeningText(DVBchOutFile* out, const std::string* opening)
{
    if (!out || !opening)
        return false;
    if (opening->empty())
        return true;
    FILE* in = fmemopen(const_cast<char*>(opening->data()), opening->size(), "rb");
    if (!in)
        return false;
    char line[kLineBuffer];
    while (ReadLine(line, sizeof line, in))
        WriteLine(out, line, 0, nullptr);
    fclose(in);
    return true;
}

void DVBchClsModel::WriteHeaderPrologue(DVBchOutFile* out, FILE* prevHdr, const char* label, const std::string* opening)
{
    const char* le = GetCodeGenLineEnd();
    int32_t g = GetClsGroupId();
    out->Printf("#ifndef %s_included  %s", label, le);
    out->Printf("#define %s_included  %s", label, le);
    WriteOpeningText(out, opening);
    out->Put(le);
    WriteRetained(out, prevHdr, nullptr, "Module_Includes", g, 0, label);
    out->Put(le);
    WriteRetained(out, prevHdr, nullptr, "Module_Declarations_1", g, 0, label);
    out->Put(le);
}

void DVBchClsModel::WriteHeaderEpilogue(DVBchOutFile* out, FILE* prevHdr, const char* label)
{
    const char* le = GetCodeGenLineEnd();
    WriteRetained(out, prevHdr, nullptr, "Module_Declarations_2", GetClsGroupId(), 0, label);
    out->Put(le);
    out->Printf("#endif%s", le);
}

void DVBchClsModel::WriteBodyPrologue(DVBchOutFile* out, FILE* prevBody, const char* label, const std::string* opening)
{
    const char* le = GetCodeGenLineEnd();
    int32_t g = GetClsGroupId();
    if (WriteOpeningText(out, opening))
        out->Put(le);
    WriteRetained(out, prevBody, nullptr, "Module_Includes", g, 0, label);
    out->Put(le);
    WriteRetained(out, prevBody, nullptr, "Module_Declarations_1", g, 0, label);
    out->Put(le);
}

void DVBchClsModel::WriteBodyEpilogue(DVBchOutFile* out, FILE* prevBody, const char* label)
{
    WriteRetained(out, prevBody, nullptr, "Module_Declarations_2", GetClsGroupId(), 0, label);
}

bool HoldsControlChar(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(TextOr(text)); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

std::string ControlCharRefusal(const char* field, const char* given)
{
    if (HoldsControlChar(given))
        return "Its " + std::string(TextOr(field)) +
               " holds a line break or another control character, which a file name may not hold";
    // The name is shown with what draws nothing written out, so that the box shows where it
    // stands and the rest of the sentence keeps its order.
    const char* s = TextOr(given);
    if (!Utf8HoldsUnseen(s, std::strlen(s)))
        return std::string();
    return "Its " + std::string(TextOr(field)) + " \"" + QuotedText(Utf8Escaped(s, std::strlen(s))) +
           "\" holds a character that draws nothing or changes the direction of text, which a file name may not hold";
}

bool IsValidFileExtension(const std::string& ext)
{
    if (ext.empty() || ext[0] == '.' || HoldsControlChar(ext.c_str()))
        return false;
    return ext.find_first_of(" \t/\\:") == std::string::npos && ext.find("..") == std::string::npos;
}

bool StaysInSourceDir(const char* path)
{
    if (!path || !*path || path[0] == '/')
        return false;
    std::string p = path;
    size_t start = 0;
    for (;;) {
        size_t slash = p.find('/', start);
        if (p.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// ---- generation of one class ----------------------------------------------------------------------

namespace {

std::string InDir(const char* dir, const DVString& name)
{
    if (!dir || !*dir)
        return name.CStr();
    std::string p = dir;
    if (p.back() != '/')
        p += '/';
    return p + name.CStr();
}

// A name as a box of the run quotes it: several may stand in one box.
constexpr size_t kShownName = 60;

// Why a file step failed, for the user: the file's name and the system's reason.
std::string CannotWrite(const std::string& file, int err)
{
    size_t slash = file.rfind('/');
    std::string why =
        "Cannot write " + QuotedText(file.c_str() + (slash == std::string::npos ? 0 : slash + 1), kShownName);
    if (err != 0) {
        why += ": ";
        why += ReplaceFileFailure(err);
    }
    return why;
}

// The first name the file system cannot hold, said for the user; empty when all fit.
std::string TooLongName(const char* dir, const DVString* names, int count)
{
    long max = pathconf(dir && *dir ? dir : ".", _PC_NAME_MAX);
    if (max <= 0)
        max = NAME_MAX;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i].CStr();
        if (!name || !*name)
            continue;
        const char* last = strrchr(name, '/');
        size_t len = strlen(last ? last + 1 : name);
        if (len > static_cast<size_t>(max)) {
            char limits[96];
            snprintf(limits, sizeof limits, " is %zu bytes long; a file name may have at most %ld", len, max);
            return "The file name " + QuotedText(last ? last + 1 : name, kShownName) + limits;
        }
    }
    return std::string();
}

// The names of a class's files, each empty when the class has no such file, and whether the
// generator may use them. Every name that generation reads, writes or removes stays in the source
// directory and is a file of its own (a derived name equal to a generated file would overwrite or
// delete it); the names that the class gives hold no control character, and the extensions that
// the configuration gives pass the Source File Extensions dialog's check.
enum { kHeaderName, kBodyName, kHeaderTemp, kBodyTemp, kHeaderBack, kBodyBack, kHeaderClean, kBodyClean, kFileNames };

// What each name is to the class, for the user.
const char* const kFileRoles[kFileNames] = {
    "header", "body", "header's temporary file", "body's temporary file",
    "header's backup", "body's backup", "header's clean copy", "body's clean copy"};

// The configuration file that gives a key of section "CodeGen", for the user, as a sentence begins.
std::string ConfigFileOf(const char* key)
{
    const char* value = nullptr;
    bool user = gUserConfig.GetString("CodeGen", key, value);
    gError.Clear();
    DVApp* app = GetDVApp();
    char* path = app ? (user ? app->GetLocalConfigPath() : app->GetGlobalConfigPath()) : nullptr;
    std::string file = path ? path : (user ? "The user's configuration" : "The global configuration");
    free(path);
    return file;
}

struct ClassFiles {
    DVString names[kFileNames];
    std::string fault;   // why the class cannot be generated, for its box
    bool stops = false;  // and that no class can (a bad configuration)

    explicit ClassFiles(const DVBchClsModel& cls)
    {
        static const char* const kExtKeys[] = {"HeaderFileExtension",      "BodyFileExtension",
                                               "HeaderTempFileExtension",  "BodyTempFileExtension",
                                               "HeaderBackFileExtension",  "BodyBackFileExtension",
                                               "HeaderCleanFileExtension", "BodyCleanFileExtension"};
        for (const char* key : kExtKeys) {
            std::string ext = GetCodeGenString(key).CStr();
            // An empty clean extension means no clean copy; an empty other one makes no name leave
            // the directory either.
            if (!ext.empty() && !IsValidFileExtension(ext)) {
                fault = QuotedText(ConfigFileOf(key)) + " gives " + key + " the value \"" +
                        QuotedText(ext.c_str(), kShownName) +
                        "\", which no file name may end in: an extension does not begin with '.' and holds no "
                        "blank, '/', '\\', ':', \"..\" or control character";
                stops = true;
                return;
            }
        }
        // Every name refused is said, each in a sentence of its own (the box ends the last one).
        const struct {
            const char* field;
            const char* given;
            int first;   // its file; its temporary, backup and clean copy follow two apart
        } given[] = {{"Header File", cls.GetHdrFile(), kHeaderName}, {"Body", cls.GetBodyFile(), kBodyName}};
        for (const auto& g : given) {
            if (std::string why = ControlCharRefusal(g.field, g.given); !why.empty()) {
                Refuse(why);
                continue;
            }
            DVString file = g.first == kHeaderName ? cls.GetHeaderPath() : cls.GetBodyPath();
            if (IsEmpty(file))
                continue;
            names[g.first] = file;
            names[g.first + 2] = g.first == kHeaderName ? cls.GetHeaderTempPath() : cls.GetBodyTempPath();
            names[g.first + 4] = g.first == kHeaderName ? cls.GetHeaderBackPath() : cls.GetBodyBackPath();
            names[g.first + 6] = g.first == kHeaderName ? cls.GetHeaderCleanPath() : cls.GetBodyCleanPath();
            for (int i = g.first; i < kFileNames; i += 2) {
                const char* name = names[i].CStr();
                if (IsEmpty(names[i]) || StaysInSourceDir(name))
                    continue;
                const std::string shown = "Its " + std::string(g.field) + " \"" + QuotedText(g.given, kShownName) + "\"";
                if (name[0] == '/')
                    Refuse(shown + " is an absolute path, which a file name may not be: a class's files lie in its "
                                   "category's source directory");
                else
                    Refuse(shown + " leads out of the source directory through \"..\", which a file name may not "
                                   "hold as a folder");
                for (int j = g.first; j < kFileNames; j += 2)
                    names[j] = "";
                break;
            }
        }
        // Two names that are one file are told once: the names derived from them mostly meet too.
        for (int j = 1; j < kFileNames; ++j)
            for (int i = 0; i < j; ++i)
                if (!IsEmpty(names[j]) && names[i].Compare(names[j]) == 0) {
                    Refuse("Its " + std::string(kFileRoles[i]) + " and its " + kFileRoles[j] + " would both be " +
                           QuotedText(names[j].CStr(), kShownName) + ", and each must be a file of its own");
                    return;
                }
    }

    void Refuse(const std::string& sentence) { fault += (fault.empty() ? "" : ".\n") + sentence; }
};

// Whether a failure leaves nothing that a later file could be written to: the disk or the user's
// quota is full, the file system is read-only or failing.
bool StopsTheRun(int err) { return err == ENOSPC || err == EDQUOT || err == EROFS || err == EIO; }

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

std::string ReadWhole(FILE* f)
{
    std::string text;
    if (!f)
        return text;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return QuotedText(path.c_str() + (slash == std::string::npos ? 0 : slash + 1), kShownName);
}

// Whether a plain file stands at path itself (a link there is no plain file).
bool IsPlainFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The link at link as it stands now, for the user: where it leads and whose it is.
std::string LinkAt(const std::string& link)
{
    char to[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), to, sizeof to);
    return ::LinkShown(n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string(), FileOwnerName(link.c_str()));
}

// Why the run does not enter the source directory dir: a link on its way that it does not follow.
std::string PlantedSourceLink(const std::string& dir, const ReachedFile& refused)
{
    return "Error generating code in the source directory " + QuotedText(dir) + ".\n" + RefusedLinkText("It", refused) + ".";
}

// Why a file whose folder ReachFile could not reach (r, errno err) is not written: a refused link,
// a folder on the way that does not exist (Generate Code makes none), else the system's reason.
std::string Unreached(const std::string& path, const ReachedFile& r, int err)
{
    if (!r.refused.empty())
        return RefusedLinkText(BaseName(path), r);
    if (err == ENOENT && !r.missing.empty())
        return "Cannot write " + BaseName(path) + ": its folder " + QuotedText(r.missing) +
               " does not exist, and Generate Code makes no folders";
    return CannotWrite(path, err);
}

// What a run of Generate Code gathers over its classes: the failures and remarks for its box, the
// opening texts it read, and the user's answers about source directories, by category.
struct OpeningText {
    bool found = false;   // a file whose text goes into the generated files
    std::string text;
};
struct RunState {
    std::vector<std::string> failures;
    std::vector<std::string> remarks;
    bool stopped = false;
    std::map<std::string, OpeningText> openings;
    std::map<int32_t, bool> sources;
};
RunState* gRun = nullptr;

// The folders of one class's files, each reached from the source directory, and the source
// directory itself from the root, one name at a time, through no folder link that another account
// may have planted (ReachFile): anywhere on the way, such a link in a team's folder could turn the
// files onto a folder of the user's own. Each file is then named through a descriptor of its
// folder ("/proc/self/fd/N/name"), so that every later step of it (reading the previous version,
// the save's temporary file and rename, a backup, a kept copy) happens in the folder that was
// reached, whatever another account renames or links into the path meanwhile.
class SourceFolders {
public:
    SourceFolders() = default;
    SourceFolders(const SourceFolders&) = delete;
    SourceFolders& operator=(const SourceFolders&) = delete;
    ~SourceFolders()
    {
        for (const Held& h : held_)
            close(h.fd);
    }

    // Opens the source directory dir (the current directory when empty). False when it cannot be
    // opened; failed then tells why (ReachFile), errno too.
    bool Open(const char* dir, ReachedFile& failed)
    {
        char cwd[PATH_MAX];
        const std::string path = dir && *dir ? dir : ".";
        std::string from = path[0] == '/' ? "/" : getcwd(cwd, sizeof cwd) ? cwd : ".";
        ReachedFile& r = failed;
        if (!ReachFile(AT_FDCWD, from, path, true, r))
            return false;
        source_ = r.name == "." ? r.folder : openat(r.folder, r.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        if (source_ != r.folder)
            close(r.folder);
        if (source_ < 0) {
            errno = err;
            return false;
        }
        real_ = r.real;
        held_.push_back(Held{Prefix(source_), real_, source_});
        return true;
    }

    // The name by which a file of the class (name, below the source directory) is read and
    // written, and its path with every link resolved (real); with followLast the file that the
    // name's own links lead to, else the name itself. False when its folder cannot be reached;
    // failed then tells why (ReachFile), errno too.
    bool Reach(const std::string& name, bool followLast, std::string& at, std::string& real, ReachedFile& failed)
    {
        ReachedFile& r = failed;
        if (!ReachFile(source_, real_, name, followLast, r))
            return false;
        const std::string folderReal =
            r.name == "." ? r.real : r.real.size() == r.name.size() + 1 ? "/" : r.real.substr(0, r.real.size() - r.name.size() - 1);
        held_.push_back(Held{Prefix(r.folder), folderReal, r.folder});
        at = held_.back().prefix + "/" + r.name;
        real = r.real;
        return true;
    }

    // A text for the user with the descriptors' names of the folders replaced by their paths.
    std::string Shown(std::string text) const
    {
        for (const Held& h : held_)
            for (size_t at = 0; (at = text.find(h.prefix + "/", at)) != std::string::npos; at += h.real.size())
                text.replace(at, h.prefix.size(), h.real);
        return text;
    }

private:
    struct Held {
        std::string prefix, real;
        int fd;
    };
    static std::string Prefix(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
    int source_ = -1;
    std::string real_;
    std::vector<Held> held_;
};

// An opening text is a notice of a few lines: none that is real reaches this bound. A longer one is
// cut to it, so that a file that another account put at its name (a sparse one of gigabytes) holds
// up no run.
constexpr size_t kOpeningTextMax = 64 * 1024;

// Reads the opening text open at fd: at most kOpeningTextMax bytes, each read through the seam, cut
// at its last line end within the bound when there is more (more then true). False when a read
// fails.
bool ReadOpening(int fd, std::string& text, bool& more)
{
    text.clear();
    char buf[16384];
    while (text.size() <= kOpeningTextMax) {
        if (IoSeamEnter(kIoRead))
            return false;
        const ssize_t n = read(fd, buf, std::min(sizeof buf, kOpeningTextMax + 1 - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    more = text.size() > kOpeningTextMax;
    if (more) {
        text.resize(kOpeningTextMax);
        const size_t end = text.rfind('\n');
        if (end != std::string::npos)
            text.resize(end + 1);
    }
    return true;
}

// The opening text of a class's files (fileName, as the configuration names it), read once in a
// run (read holds what the run read, by the file's path): found is null when there is none. A name
// below the source directory (dir) is reached as the class's files are; a name that is not there is
// looked for in the program's start-up directory; a name from the root is the user's own setting
// and is read as set. Only a plain file is read, and never by waiting on a pipe: anything else at
// the name is left out, and so is the rest of a text longer than kOpeningTextMax, each said once in
// the run's box. False when a link on the way may not be followed (one that another account may
// have put there, leading to a private file of the user's): nothing of it is read, and failed tells
// it.
bool FindOpeningText(SourceFolders& folders, const char* dir, const char* fileName, std::map<std::string, OpeningText>& read,
                     const OpeningText*& found, ReachedFile& failed)
{
    found = nullptr;
    if (!fileName || !*fileName)
        return true;
    std::string at, key, shown;   // the file as it is opened, read and told
    bool follow = fileName[0] == '/';
    if (follow) {
        at = key = shown = fileName;
    } else {
        std::string real;
        struct stat st;
        if (folders.Reach(fileName, true, at, real, failed)) {
            if (lstat(at.c_str(), &st) == 0) {
                key = real;
                shown = InDir(dir, fileName);
            }
        } else if (!failed.refused.empty()) {
            return false;
        }
        if (key.empty()) {
            DIRECTORY start;
            xvt_fsys_get_default_dir(&start);
            std::unique_ptr<char[]> p(DirFilePath(&start, fileName));
            if (!p || stat(p.get(), &st) != 0)
                return true;
            at = key = shown = p.get();
            follow = true;
        }
    }
    const auto known = read.find(key);
    if (known != read.end()) {
        found = known->second.found ? &known->second : nullptr;
        return true;
    }
    OpeningText& t = read[key];
    // Looked at before it is opened, so that no device is opened; a file put in its place between
    // the two is judged again once open.
    struct stat st;
    if ((follow ? stat(at.c_str(), &st) : lstat(at.c_str(), &st)) != 0)
        return true;   // no file to read, as one that cannot be opened
    const bool plain = S_ISREG(st.st_mode);
    const int fd = !plain || IoSeamEnter(kIoOpen)
                       ? -1
                       : open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    const bool stillPlain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool more = false;
    t.found = stillPlain && ReadOpening(fd, t.text, more);
    if (fd >= 0)
        close(fd);
    if (!plain || (fd >= 0 && !stillPlain))
        DVBchGenRun::Tell("The opening text " + QuotedText(shown) +
                          " is not a plain file (a pipe, a device or a folder): it was left out of the generated files.");
    else if (more)
        DVBchGenRun::Tell("The opening text " + QuotedText(shown) +
                          " is longer than 64 KiB, more than an opening text needs: it was cut there, and the generated "
                          "files hold only its first " + std::to_string(t.text.size()) + " bytes.");
    found = t.found ? &t : nullptr;
    return true;
}

// Where the text of a file that generation did not make goes when the user lets generation replace
// it: the file's name and ".orig", or the first of ".orig2" to ".orig100" that nothing in its folder
// has (at names the file through its folder) and that is none of the class's own names (own, beside
// path), so that no later run of Generate Code writes it. Answers that ending; empty when every
// one is taken.
constexpr int kKeptNames = 100;
std::string KeptName(const std::string& at, const std::string& path, const std::vector<std::string>& own)
{
    for (int i = 1; i <= kKeptNames; ++i) {
        std::string ending = ".orig" + (i == 1 ? std::string() : std::to_string(i));
        struct stat st;
        if (lstat((at + ending).c_str(), &st) != 0 && errno == ENOENT &&
            std::find(own.begin(), own.end(), path + ending) == own.end())
            return ending;
    }
    return "";
}

// One generated file through a regeneration. The previous version is read from the file itself
// while the new text is collected in memory; the new text replaces the file in one durable step,
// so the file on disk is whole at every moment and a failure leaves the previous version.
// A temporary without its file, which an earlier program left when a run failed, is the previous
// version: it is read in the file's place and removed once the new file is in place. A file (or
// temporary) that holds none of the class's markers was not made by its generation: the file is
// replaced only when the user says so, its text kept under a name of its own (KeptName), and such a
// temporary is left alone.
struct FileStep {
    std::string path, temp;   // the file and its temporary, as the user reads them
    std::string rel, relTemp;   // and as the class names them, below the source directory
    std::string at, tempAt;   // the names themselves, through their folders (SourceFolders)
    std::string written;   // the file that the name leads to, through its folder
    std::string kept;   // where the text of a file that generation did not make goes when replaced
    std::string keptShown;   // and that name as the user reads it
    struct stat original {};   // and that file, once kept
    bool fromTemp = false;
    bool skipped = false;   // the user kept a file that generation did not make
    FILE* prev = nullptr;
    DVBchOutFile* out = nullptr;
    std::string why;   // the reason of the failed step, for the user
    int err = 0;       // and the system's code
    bool used() const { return !path.empty(); }

    bool Fail(const std::string& file, int code)
    {
        if (why.empty()) {
            why = CannotWrite(file, code);
            err = code;
        }
        return false;
    }

    // own: the paths of every file the class names, which a kept text may not take.
    bool Prepare(const DVBchClsModel& cls, const std::vector<std::string>& own, SourceFolders& folders)
    {
        if (!used())
            return true;
        uint32_t group = static_cast<uint32_t>(cls.GetClsGroupId()), sid = static_cast<uint32_t>(cls.GetClsSessionId()),
                 lid = static_cast<uint32_t>(cls.GetClsLclId());
        // The file that the save writes: the file itself, or the one that the user's own links lead
        // to. A link on the way that another account may have planted is told, and nothing is written.
        std::string real, itself, unused;
        ReachedFile failed;
        if (!folders.Reach(rel, false, at, itself, failed) || !folders.Reach(rel, true, written, real, failed) ||
            !folders.Reach(relTemp, false, tempAt, unused, failed)) {
            err = errno;
            why = Unreached(path, failed, err);
            return false;
        }
        // Only a plain file is read, and never through a link that took the place of one since.
        if (IsPlainFile(written)) {
            if (!(prev = GenOpenPlainRead(written.c_str())))
                return Fail(path, errno);
            if (!HoldsMarkersOf(prev, group, sid, lid)) {
                const std::string ending = KeptName(at, path, own);
                kept = ending.empty() ? "" : at + ending;
                keptShown = path + ending;
                if (kept.empty()) {
                    const std::string base = BaseName(path);
                    why = "Cannot keep the text of " + base + ": " + base + ".orig to " + base + ".orig" +
                          std::to_string(kKeptNames) + " are all taken";
                    err = EEXIST;
                    return false;
                }
                const std::string clsName = QuotedText(cls.GetShownName().CStr(), kShownName);
                // The question says where the name really leads: through the user's own link as the
                // name, or as a folder on the way.
                struct stat st;
                const bool isLink = lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
                const int answer =
                    real == path
                        ? xvt_dm_post_ask("Replace", "Skip", nullptr,
                                          "%s was not written by Generate Code for class %s: it holds none of the "
                                          "class's markers.\nReplace it with the generated code? Its text is then "
                                          "kept in %s.",
                                          QuotedText(path).c_str(), clsName.c_str(), QuotedText(keptShown).c_str())
                        : xvt_dm_post_ask("Replace", "Skip", nullptr,
                                          "%s %s %s, which was not written by Generate Code for "
                                          "class %s: it holds none of the class's markers.\nReplace its text with "
                                          "the generated code? Its text is then kept in %s.",
                                          QuotedText(path).c_str(), isLink ? "is a symbolic link to" : "leads to",
                                          QuotedText(real).c_str(), clsName.c_str(), QuotedText(keptShown).c_str());
                if (answer != RESP_DEFAULT) {
                    skipped = true;
                    return false;
                }
            }
        } else if (IsPlainFile(tempAt)) {
            // The temporary is the generator's own: a link in its place is left alone.
            FILE* t = GenOpenPlainRead(tempAt.c_str());
            if (!t)
                return Fail(temp, errno);
            if (HoldsMarkersOf(t, group, sid, lid)) {
                prev = t;
                fromTemp = true;
            } else {
                fclose(t);
            }
        }
        out = DVBchOutFile::Create(written.c_str());
        return out != nullptr || Fail(path, ENOMEM);
    }

    void ClosePrev()
    {
        if (prev)
            fclose(prev);
        prev = nullptr;
    }

    // Puts the new text in place; false leaves the previous version untouched.
    bool Replace()
    {
        if (out && !kept.empty() && !Keep()) {
            ClosePrev();
            return false;
        }
        ClosePrev();
        if (!out)
            return true;
        errno = 0;
        bool ok = out->Close();
        int code = errno;
        delete out;
        out = nullptr;
        // The kept copy goes again when the user's file is still in its place (a failure can also
        // come after the new file took it, and then the copy is all there is of the user's text).
        struct stat now;
        if (!ok && !kept.empty() && stat(written.c_str(), &now) == 0 && now.st_dev == original.st_dev &&
            now.st_ino == original.st_ino)
            GenRemove(kept.c_str());
        return ok || Fail(path, code);
    }

    // Writes the text of the file that generation did not make to its kept name, with the file's
    // permissions. The name is only ever created, never written over.
    bool Keep()
    {
        struct stat& st = original;
        if (fstat(fileno(prev), &st) != 0)
            return Fail(path, errno);
        std::string text = ReadWhole(prev);
        if (ferror(prev))
            return Fail(path, EIO);
        ReplaceFileResult r = CreateWholeFile(kept.c_str(), text.data(), text.size(), static_cast<int>(st.st_mode & 0777));
        if (r == ReplaceFileResult::kNoMemory)
            return Fail(kept, ENOMEM);
        return r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable || Fail(kept, errno);
    }

    void Drop()
    {
        ClosePrev();
        delete out;
        out = nullptr;
    }

    bool RemoveTemp() { return !fromTemp || GenRemove(tempAt.c_str()) || Fail(temp, errno); }
};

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

using RegionKey = std::tuple<std::string, uint32_t, uint32_t>;
// The retained regions of the new files with the text placed in each.
using PlacedRegions = std::map<RegionKey, std::vector<std::string>>;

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

void ReportClassFailure(const DVBchClsModel& cls, const std::string& why, bool stops = false)
{
    DV_FAIL_ERRNO(kErrIO);
    gError.Clear();
    // The class as the canvas draws it: a name stored before names lost their direction controls
    // turns no other word of the box around.
    std::string text = "Error generating code for class " +
                       Utf8AsDrawnAlone(QuotedText(cls.GetShownName().CStr(), kShownName)) + ".";
    if (!why.empty())
        text += "\n" + why + ".";
    DVBchGenRun::Fail(text, stops);
}

// Whether the class's C++ name can stand in C++ code: letters, digits and '_', no digit first.
// Bytes beyond ASCII are the letters of other alphabets (a UTF-8 name such as émile) and stay.
bool IsCppIdentifier(const char* name)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(TextOr(name));
    if (*p >= '0' && *p <= '9')
        return false;
    for (; *p; ++p)
        if (*p < 0x80 && !isalnum(*p) && *p != '_')
            return false;
    return true;
}

}  // namespace

bool DVBchClsModel::GenerateCodeIn(const char* dir)
{
    if (GetClsAccess() == 2)
        return true;
    DVString n = GetCppName();
    if (IsEmpty(n))
        return true;
    if (DVBchGenRun::Stopped())
        return false;
    // A name that is no identifier would give a header no compiler takes: nothing is written.
    if (!IsCppIdentifier(n.CStr())) {
        ReportClassFailure(*this, "A C++ name holds letters, digits and '_' only, and does not begin with a digit");
        return false;
    }
    ClassFiles files(*this);
    if (!files.fault.empty()) {
        ReportClassFailure(*this, files.fault, files.stops);
        return false;
    }
    const DVString* names = files.names;
    const DVString &hp = names[kHeaderName], &bp = names[kBodyName];
    std::string why = TooLongName(dir, names, kFileNames);
    if (!why.empty()) {
        ReportClassFailure(*this, why);
        return false;
    }

    // The source directory is entered anew at each run: a folder of the user's own that another
    // account swapped for a link since is not followed.
    SourceFolders folders;
    ReachedFile refused;
    if (!folders.Open(dir, refused)) {
        const std::string shown = dir && *dir ? dir : ".";
        if (refused.refused.empty())
            ReportClassFailure(*this, "Cannot open the source directory " + QuotedText(shown) + ": " + strerror(errno));
        else
            DVBchGenRun::Fail(PlantedSourceLink(shown, refused), false);
        return false;
    }
    FileStep hdr, body;
    if (!IsEmpty(hp)) {
        hdr.path = InDir(dir, hp);
        hdr.temp = InDir(dir, names[kHeaderTemp]);
        hdr.rel = hp.CStr();
        hdr.relTemp = names[kHeaderTemp].CStr();
    }
    if (!IsEmpty(bp)) {
        body.path = InDir(dir, bp);
        body.temp = InDir(dir, names[kBodyTemp]);
        body.rel = bp.CStr();
        body.relTemp = names[kBodyTemp].CStr();
    }
    // The opening texts are reached as the files are, and read once a run. One whose way leads
    // through a link that another account may have put there refuses the class's files, named as a
    // file's link is: no file is written without the text the user asked for, unknown to the user.
    std::map<std::string, OpeningText> readHere;
    std::map<std::string, OpeningText>& read = gRun != nullptr ? gRun->openings : readHere;
    const OpeningText* hdrOpening = nullptr;
    const OpeningText* bodyOpening = nullptr;
    const struct {
        bool used;
        const char* key;
        const OpeningText*& text;
    } openings[] = {{hdr.used(), "HeaderCopyrightFile", hdrOpening}, {body.used(), "BodyCopyrightFile", bodyOpening}};
    for (const auto& o : openings) {
        if (!o.used)
            continue;
        const DVString name = GetCodeGenString(o.key);
        ReachedFile planted;
        if (!FindOpeningText(folders, dir, name.CStr(), read, o.text, planted)) {
            ReportClassFailure(*this, RefusedLinkText(BaseName(InDir(dir, name)), planted));
            return false;
        }
    }
    std::vector<std::string> own;
    for (int i = 0; i < kFileNames; ++i)
        if (!IsEmpty(names[i]))
            own.push_back(InDir(dir, names[i]));
    bool ok = hdr.Prepare(*this, own, folders) && body.Prepare(*this, own, folders);
    if (hdr.skipped || body.skipped) {
        // The user kept a file of their own: nothing is written for the class.
        hdr.Drop();
        body.Drop();
        return true;
    }
    if (ok && hdr.out) {
        DVString g = MakeFileLabel(hp.CStr());
        WriteHeaderPrologue(hdr.out, hdr.prev, g.CStr(), hdrOpening ? &hdrOpening->text : nullptr);
        CopyOtherSections(hdr.out, hdr.prev, true, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteClassDecl(hdr.out, hdr.prev, body.prev);
        CopyOtherSections(hdr.out, hdr.prev, false, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        CopyOtherSections(hdr.out, hdr.prev, true, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        if (!body.out)
            WriteClassBody(hdr.out, hdr.prev, body.prev);
        CopyOtherSections(hdr.out, hdr.prev, false, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteHeaderEpilogue(hdr.out, hdr.prev, g.CStr());
    }
    if (ok && body.out) {
        DVString g = MakeFileLabel(bp.CStr());
        WriteBodyPrologue(body.out, body.prev, g.CStr(), bodyOpening ? &bodyOpening->text : nullptr);
        CopyOtherSections(body.out, body.prev, true, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        if (!hdr.out)
            WriteClassDecl(body.out, hdr.prev, body.prev);
        CopyOtherSections(body.out, body.prev, false, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        CopyOtherSections(body.out, body.prev, true, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteClassBody(body.out, hdr.prev, body.prev);
        CopyOtherSections(body.out, body.prev, false, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteBodyEpilogue(body.out, body.prev, g.CStr());
    }
    if (ok) {
        PlacedRegions inHdr, inBody;
        AddPlacedRegions(hdr.out, inHdr);
        AddPlacedRegions(body.out, inBody);
        uint32_t sid = static_cast<uint32_t>(GetClsSessionId()), lid = static_cast<uint32_t>(GetClsLclId());
        KeepLostRegions(hdr.out, hdr.prev, hp.CStr(), inHdr, inBody, sid, lid);
        KeepLostRegions(body.out, body.prev, bp.CStr(), inBody, inHdr, sid, lid);
    }
    bool wroteHdr = false, wroteBody = false;
    if (ok) {
        wroteHdr = hdr.out != nullptr;
        wroteBody = body.out != nullptr;
        ok = hdr.Replace();
        // When the header is in place and the body is not, the body keeps its previous version,
        // whose regions the next run reads again.
        ok = body.Replace() && ok;
        if (ok) {
            ok = hdr.RemoveTemp();
            ok = body.RemoveTemp() && ok;
        }
    }
    hdr.Drop();
    body.Drop();
    if (ok && GetCodeGenFlag("GenCleanCode")) {
        // A clean copy whose folder cannot be reached is not written, as one that cannot be saved.
        std::string clean, real;
        if (wroteHdr && folders.Reach(names[kHeaderClean].CStr(), true, clean, real, refused))
            WriteCleanCopy(hdr.written.c_str(), clean.c_str());
        if (wroteBody && folders.Reach(names[kBodyClean].CStr(), true, clean, real, refused))
            WriteCleanCopy(body.written.c_str(), clean.c_str());
    }
    if (!ok) {
        const FileStep& failed = hdr.why.empty() ? body : hdr;
        ReportClassFailure(*this, folders.Shown(failed.why), StopsTheRun(failed.err));
        return false;
    }
    return true;
}

namespace {

// Makes the backup anew: whatever stands at its name goes first (a link is removed, never
// followed), then a new file is created where nothing stands. 0, or the system's code and, when
// the old backup stays, why.
int MakeBackup(const std::string& to, const std::string& text, int mode, std::string& why)
{
    struct stat old;
    if (lstat(to.c_str(), &old) == 0) {
        const std::string shown = "The old " + BaseName(to) + (S_ISLNK(old.st_mode) ? ", " + LinkAt(to) + "," : "");
        if (S_ISDIR(old.st_mode)) {
            why = shown + " is a folder";
            return EISDIR;
        }
        if (!GenRemove(to.c_str())) {
            const int err = errno;
            why = shown + " cannot be removed: " + strerror(err);
            return err;
        }
    }
    switch (CreateWholeFile(to.c_str(), text.data(), text.size(), mode)) {
    case ReplaceFileResult::kDone:
    case ReplaceFileResult::kNotDurable:
        return 0;
    case ReplaceFileResult::kNoMemory:
        return ENOMEM;
    default:
        return errno != 0 ? errno : EIO;
    }
}

}  // namespace

void DVBchClsModel::MakeBackupsIn(const char* dir)
{
    // Names that generation refuses are said by generation.
    ClassFiles files(*this);
    if (DVBchGenRun::Stopped() || !files.fault.empty())
        return;
    // A source directory, or a name, whose links cannot be followed (one that another account may
    // have planted on the way) is neither read nor backed up: generation tells it.
    SourceFolders folders;
    ReachedFile refused;
    if (!folders.Open(dir, refused))
        return;
    struct Pair {
        const DVString& file;
        const DVString& back;
    } pairs[2] = {{files.names[kHeaderName], files.names[kHeaderBack]}, {files.names[kBodyName], files.names[kBodyBack]}};
    for (const Pair& p : pairs) {
        if (IsEmpty(p.file))
            continue;
        std::string written, to, real;
        if (!folders.Reach(p.file.CStr(), true, written, real, refused) || !folders.Reach(p.back.CStr(), false, to, real, refused))
            continue;
        // An old backup is replaced only when there is a file to back up.
        if (!IsPlainFile(written))
            continue;
        // A file that generation did not make (the user's own, holding none of the class's markers)
        // is not backed up: generation asks before it replaces it, and keeps its text then under a
        // name that no backup takes; kept, the directory stays as it was.
        std::string text, why;
        int err = 0;
        if (FILE* f = GenOpenPlainRead(written.c_str())) {
            const bool made = HoldsMarkersOf(f, static_cast<uint32_t>(GetClsGroupId()),
                                             static_cast<uint32_t>(GetClsSessionId()), static_cast<uint32_t>(GetClsLclId()));
            struct stat st;
            const int mode = fstat(fileno(f), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0600;
            if (made)
                text = ReadWhole(f);
            err = ferror(f) ? EIO : 0;
            fclose(f);
            if (!made && err == 0)
                continue;
            if (err == 0)
                err = MakeBackup(to, text, mode, why);
        } else {
            err = errno;
        }
        if (err == 0)
            continue;
        errno = err;
        DV_FAIL_ERRNO(kErrIO);
        DV_REPORT(kDebugHigh);
        gError.Clear();
        if (why.empty()) {
            why = ReplaceFileFailure(err);
            why[0] = static_cast<char>(ToUpper(why[0]));   // a sentence of its own
        }
        DVBchGenRun::Fail(
            "Error creating backup file " + QuotedText(p.back.CStr(), kShownName) + ".\n" + folders.Shown(why) + ".",
            StopsTheRun(err));
        if (DVBchGenRun::Stopped())
            return;
    }
}

// ---- a run of Generate Code -----------------------------------------------------------------------

namespace {

// Failures listed in the box of a run; the console has them all.
constexpr size_t kListedFailures = 10;

}  // namespace

DVBchGenRun::DVBchGenRun() : outer_(gRun == nullptr)
{
    if (outer_)
        gRun = new RunState;
}

DVBchGenRun::~DVBchGenRun()
{
    if (!outer_)
        return;
    RunState run = std::move(*gRun);
    delete gRun;
    gRun = nullptr;
    std::string remarks;
    for (const std::string& r : run.remarks)
        remarks += (remarks.empty() && run.failures.empty() ? "" : "\n\n") + r;
    if (run.failures.empty()) {
        if (!remarks.empty())
            xvt_dm_post_error("%s", remarks.c_str());
        return;
    }
    const std::string stopped = run.stopped ? "\n\nGenerate Code stopped here: the classes after it were not generated." : "";
    if (run.failures.size() == 1) {
        xvt_dm_post_error("%s%s%s", run.failures[0].c_str(), stopped.c_str(), remarks.c_str());
        return;
    }
    std::string text = "Generate Code failed " + std::to_string(run.failures.size()) + " times:";
    for (size_t i = 0; i < run.failures.size() && i < kListedFailures; ++i)
        text += "\n\n" + run.failures[i];
    if (run.failures.size() > kListedFailures) {
        text += "\n\n... and " + std::to_string(run.failures.size() - kListedFailures) + " more (the console lists them all).";
        if (DVApp* app = GetDVApp())
            app->ShowConsole();
        for (const std::string& f : run.failures)
            ConsolePutLine(("Generate Code: " + f).c_str());
    }
    xvt_dm_post_error("%s%s%s", text.c_str(), stopped.c_str(), remarks.c_str());
}

bool DVBchGenRun::Stopped() { return gRun != nullptr && gRun->stopped; }

void DVBchGenRun::Fail(const std::string& text, bool stops)
{
    if (gRun == nullptr) {
        xvt_dm_post_error("%s", text.c_str());
        return;
    }
    if (gRun->stopped)
        return;
    if (std::find(gRun->failures.begin(), gRun->failures.end(), text) == gRun->failures.end())
        gRun->failures.push_back(text);
    gRun->stopped = stops;
}

void DVBchGenRun::Tell(const std::string& text)
{
    if (gRun == nullptr) {
        xvt_dm_post_error("%s", text.c_str());
        return;
    }
    if (std::find(gRun->remarks.begin(), gRun->remarks.end(), text) == gRun->remarks.end())
        gRun->remarks.push_back(text);
}

bool DVBchGenRun::Answered(int32_t group, bool& go)
{
    if (gRun == nullptr)
        return false;
    const auto it = gRun->sources.find(group);
    if (it == gRun->sources.end())
        return false;
    go = it->second;
    return true;
}

void DVBchGenRun::Answer(int32_t group, bool go)
{
    if (gRun != nullptr)
        gRun->sources[group] = go;
}
