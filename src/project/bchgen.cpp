// The writers of the class model: the text of the model in generated code, and the header and body
// of a class, piece by piece. The rest of the code generator shares what it must through
// bchgenint.h.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/quoted.h"
#include "foundation/refcnt.h"
#include "project/bchclsat.h"
#include "project/bchfile.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"
#include "platform/os/utf8.h"

using namespace bchgen;

namespace bchgen {

const char* TextOr(const char* t) { return t ? t : ""; }
bool IsEmpty(const DVString& s) { return s.Length() == 0; }

}  // namespace bchgen

namespace {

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

}  // namespace

namespace bchgen {

// Whether the reader could take a line for a region marker.
bool LooksLikeMarker(const std::string& line)
{
    return line.compare(0, 2, "//") == 0 &&
           (line.find("DVBeg") != std::string::npos || line.find("DVEnd") != std::string::npos);
}

}  // namespace bchgen

namespace {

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

// Code that the model holds as written (CodeOfModelText).
std::string CodeOfModel(const char* text) { return bchgen::CodeOfModelText(TextOr(text)); }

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
    // At most a line buffer of it, never a character cut in two.
    std::string text = Utf8Escaped(def.CStr(), Utf8Fit(def.CStr(), std::strlen(def.CStr()), kLineBuffer - 1));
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

// Where the first character of s from at on that is no blank stands (the end of s for none).
size_t SkipBlanks(const std::string& s, size_t at)
{
    while (at < s.size() && IsBlank(s[at]))
        ++at;
    return at;
}

// Whether the '<' at open opens template arguments or parameters: right after a name (Stack<int>),
// or after the keyword template (template <class T>). Any other '<' compares.
bool OpensAngle(const std::string& s, size_t open)
{
    if (open == 0 || s[open] != '<')
        return false;
    if (IsIdentChar(s[open - 1]))
        return true;
    size_t b = open;
    while (b > 0 && IsBlank(s[b - 1]))
        --b;
    return b >= 8 && s.compare(b - 8, 8, "template") == 0 && (b == 8 || !IsIdentChar(s[b - 9]));
}

// Where the '>' stands that closes the angle bracket at open (OpensAngle); npos when none does
// before the text, its brackets or its declaration end. Quotes are skipped, and a '<' or '>' inside
// round, square or curly brackets compares ("(sizeof(U) >= 2)"), as it does for the compiler.
size_t AngleClose(const std::string& s, size_t open)
{
    int nested = 0, depth = 0;
    for (size_t i = open + 1; i < s.size(); ++i) {
        char c = s[i];
        if (IsQuote(s, i)) {
            i = QuoteEnd(s, i) - 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth < 0)
                return std::string::npos;
        } else if (c == ';') {
            return std::string::npos;
        } else if (c == '<' && depth == 0 && OpensAngle(s, i)) {
            ++nested;
        } else if (c == '>' && depth == 0 && nested-- == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// The angle brackets of s that enclose template arguments or parameters (OpensAngle, AngleClose).
// Other '<' and '>' compare.
std::vector<bool> TemplateAngles(const std::string& s)
{
    std::vector<bool> angle(s.size(), false);
    for (size_t open = 1; open < s.size(); ++open) {
        if (!OpensAngle(s, open))
            continue;
        size_t close = AngleClose(s, open);
        if (close != std::string::npos)
            angle[open] = angle[close] = true;
    }
    return angle;
}

// The items of a list of code (an operation's arguments, template parameters), split at the commas
// outside quotes and brackets (TemplateAngles), each without its default value: from its '=' up to
// the comma that ends it. The blanks stay, so that the items joined by commas give the list as
// typed without its defaults.
std::vector<std::string> ItemsWithoutDefaults(const std::string& s)
{
    std::vector<std::string> items(1);
    std::vector<bool> angle = TemplateAngles(s);
    bool skipping = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (IsQuote(s, i)) {
            size_t end = QuoteEnd(s, i);
            if (!skipping)
                items.back().append(s, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{' || (c == '<' && angle[i])) {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}' || (c == '>' && angle[i])) && depth > 0) {
            --depth;
        } else if (depth == 0 && c == '=') {
            skipping = true;
        } else if (depth == 0 && c == ',') {
            skipping = false;
            items.emplace_back();
            continue;
        }
        if (!skipping)
            items.back() += c;
    }
    return items;
}

// The arguments without their default values (ItemsWithoutDefaults): the ',' and the blank before
// '=' stay. So "int a = 1, int b" gives "int a , int b".
DVString StripDefaults(const char* args)
{
    const std::vector<std::string> items = ItemsWithoutDefaults(TextOr(args));
    std::string out = items.front();
    for (size_t i = 1; i < items.size(); ++i)
        out += "," + items[i];
    return DVString(out.c_str());
}

// A return type that begins with a template head ("template<class T> T*") split into the head, as
// typed up to the '>' that closes it (AngleClose), and the rest without the blanks before it; the
// head is empty for any other type.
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
    size_t close = AngleClose(type, open);
    if (close == std::string::npos)
        return;
    head = type.substr(0, close + 1);
    size_t r = type.find_first_not_of(" \t", close + 1);
    rest = r == std::string::npos ? std::string() : type.substr(r);
}

}  // namespace

namespace bchgen {

void SplitConstructorHead(const std::string& type, std::string& head, std::string& specifier)
{
    std::string rest;
    SplitTemplateHead(type, head, rest);
    specifier.clear();
    const size_t b = SkipBlanks(rest, 0);
    if (rest.compare(b, 8, "explicit") != 0 || (b + 8 < rest.size() && IsIdentChar(rest[b + 8])))
        return;
    size_t end = SkipBlanks(rest, b + 8);
    // "explicit(condition)": to the ')' that closes it, quotes skipped.
    if (end < rest.size() && rest[end] == '(') {
        int depth = 0;
        for (; end < rest.size(); ++end) {
            if (IsQuote(rest, end))
                end = QuoteEnd(rest, end) - 1;
            else if (rest[end] == '(')
                ++depth;
            else if (rest[end] == ')' && --depth == 0)
                break;
        }
        if (end == rest.size())
            return;
        ++end;
    }
    if (SkipBlanks(rest, end) == rest.size())
        specifier = rest.substr(b, end - b);
}

}  // namespace bchgen

namespace {

// The parts of an operation's Return Class that its declaration writes: the member template's head
// (SplitTemplateHead) and what stands where the return type does, its return type or a
// constructor's explicit (SplitConstructorHead). A destructor has neither.
void SplitOpType(const DVBchClsOp& op, const std::string& type, std::string& head, std::string& ret)
{
    const uint32_t q = op.GetQual();
    if (q & kOpConstructor) {
        SplitConstructorHead(type, head, ret);
    } else if (q & kOpDestructor) {
        head.clear();
        ret.clear();
    } else {
        SplitTemplateHead(type, head, ret);
    }
}

// Whether the operation is a member template: its Return Class begins with a template head, a
// constructor's too.
bool IsMemberTemplate(const DVBchClsOp& op)
{
    std::string head, rest;
    SplitOpType(op, CodeOfModel(op.GetRetClass()), head, rest);
    return !head.empty();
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
    SplitOpType(op, CodeOfModel(op.GetRetClass()), head, ret);
    if (!head.empty())
        line += head + " ";
    if (q & (kOpVirtual | kOpPureVirtual))
        line += "virtual ";
    if (q & kOpStatic)
        line += "static ";
    if ((q & kOpConstructor) ? !ret.empty() : !(q & kOpDestructor) && *op.GetRetClass()) {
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
    m.type = NameWhereUsed(rel.GetToClass()).c_str();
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
    auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(" \t");
        size_t e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::vector<std::string> pieces = ItemsWithoutDefaults(TextOr(param));
    for (std::string& piece : pieces) {
        piece = trim(piece);
        if (piece.empty())
            continue;
        // The parameter's name is its last identifier; a pack is expanded.
        size_t end = piece.size();
        while (end > 0 && !IsIdentChar(piece[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && IsIdentChar(piece[begin - 1]))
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

// A member template's head (SplitTemplateHead) as its definition after the class gives it: its
// parameters without their default arguments ("template <class T, class>" for "template <class T,
// class = void>"), since a default template argument is given once, in the class.
std::string HeadWithoutDefaults(const std::string& head)
{
    const size_t open = head.find('<');
    return head.substr(0, open + 1) + SplitTemplateParams(head.substr(open + 1, head.size() - open - 2).c_str()).head +
           ">";
}

// The name that qualifies the class's members outside the class ("Foo", "Foo<T>"), and the
// template head line that precedes each such definition ("" or "template <class T>").
struct Qualifier {
    std::string name, head;
};

// Of a class named name whose Parameters are param.
Qualifier QualifierOf(const std::string& name, const char* param)
{
    Qualifier q;
    q.name = name;
    TemplateParts t = SplitTemplateParams(CodeOfModel(param).c_str());
    if (!t.head.empty()) {
        q.name += "<" + t.args + ">";
        q.head = "template <" + t.head + ">";
    }
    return q;
}

Qualifier QualifierOf(DVBchClsModel& cls) { return QualifierOf(cls.GetCppName().CStr(), cls.GetParam()); }

// Whether the word of code at [begin, end) names the class itself: no arguments follow it (Q<int>),
// and no other scope or object qualifies it (ns::Q, a.Q, p->Q); "::Q" is the class too.
bool NamesTheClass(const std::string& code, size_t begin, size_t end)
{
    if (code.compare(SkipBlanks(code, end), 1, "<") == 0)
        return false;
    size_t b = begin;
    while (b > 0 && IsBlank(code[b - 1]))
        --b;
    if (b == 0)
        return true;
    if (code[b - 1] == '.' || (code[b - 1] == '>' && b >= 2 && code[b - 2] == '-'))
        return false;
    if (code[b - 1] != ':' || b < 2 || code[b - 2] != ':')
        return true;
    b -= 2;
    while (b > 0 && IsBlank(code[b - 1]))
        --b;
    return b == 0 || !(IsIdentChar(code[b - 1]) || code[b - 1] == '>');
}

// Code of the model that a class template's definition after the class holds before the class's
// qualifier (qual.name, "Q<T>"): an operation's Return Class, a static data member's type. There
// the class's own name is no type without its arguments ("deduced class type 'Q' in function return
// type"), as it is inside the class: each word Q that names the class (NamesTheClass) gets them. A
// word that only holds the name (QQ, Q_t), and quoted text, stay. A member named through the class
// (Q::size_type) where the type begins is one of a dependent scope, which takes "typename" before
// it. Code of a class that is no template is written as it stands.
std::string OutsideTheClass(const std::string& code, const std::string& cls, const Qualifier& qual)
{
    if (qual.head.empty() || code.find(cls) == std::string::npos)
        return code;
    const std::vector<bool> angle = TemplateAngles(code);
    std::string out, lastWord;
    int depth = 0;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (IsQuote(code, i)) {
            const size_t end = QuoteEnd(code, i);
            out.append(code, i, end - i);
            lastWord.clear();
            i = end;
            continue;
        }
        if (!IsIdentChar(c)) {
            if (c == '(' || c == '[' || c == '{' || (c == '<' && angle[i]))
                ++depth;
            else if ((c == ')' || c == ']' || c == '}' || (c == '>' && angle[i])) && depth > 0)
                --depth;
            if (!IsBlank(c))
                lastWord.clear();
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && IsIdentChar(code[end]))
            ++end;
        const std::string word = code.substr(i, end - i);
        if (word == cls && NamesTheClass(code, i, end)) {
            if (depth == 0 && lastWord != "typename" && code.compare(SkipBlanks(code, end), 2, "::") == 0)
                out += "typename ";
            out += qual.name;
        } else {
            out += word;
        }
        lastWord = word;
        i = end;
    }
    return out;
}

}  // namespace

namespace bchgen {

std::string NameWhereUsed(DVBchClsModel* cls)
{
    if (!cls)
        return "";
    if (cls->NamesItsArguments())
        return OneLine(cls->GetShownName().CStr());
    const std::string name = cls->GetCppName().CStr();
    if (name.empty())
        return name;
    // An imported class is a copy of the name and the kind: its Parameters are those of the class
    // it stands for, looked up only for the kinds that have any (those drawn with a parameter box).
    const uint8_t kind = cls->GetKind();
    const bool parameters = kind == 1 || kind == 3 || kind == 5 || kind == 6;
    RefCntObj holder;
    DVBchClsModel* own = cls->GetClsAccess() == 2 && parameters ? cls->GetExportedModel(holder) : nullptr;
    return QualifierOf(name, (own ? own : cls)->GetParam()).name;
}

std::string UnwritableUse(DVBchClsModel& cls)
{
    std::vector<DVBchRelModel*> rels;
    cls.GetRelations(rels);
    for (DVBchRelModel* r : rels) {
        DVBchClsModel* to = r->GetToClass();
        if (r->GetFromClass() != &cls || !to || !to->NamesItsArguments())
            continue;
        HasMember m;
        const char* use = r->GetRelKind() == kRelInheritance ? "base"
                          : r->GetRelKind() == kRelHas && !(r->GetFlags() & kRelOverride) && HasMemberOf(*r, m) ? "part"
                                                                                                                  : nullptr;
        const std::string name = NameWhereUsed(to);
        if (use && !IsNameWithArguments(name))
            return std::string("Its ") + use + " \"" + QuotedName(name, kShownName) + "\" cannot stand in code: " +
                   kInstantiatedNames;
    }
    return "";
}

}  // namespace bchgen

namespace {

// Whether the class is a template (its Param is not empty). Its definitions are all written after
// its declaration, in the header: a template's definitions must be seen where it is instantiated,
// and none of its callers in other files would link against definitions in the body.
bool IsClassTemplate(const DVBchClsModel& cls) { return *TextOr(cls.GetParam()) != '\0'; }

// The previous files of a class's declaration (inDecl) or of its body section: the one it is
// written into, and the other one.
void OwnAndOther(const DVBchClsModel& cls, bool inDecl, FILE* prevHdr, FILE* prevBody, FILE*& own, FILE*& other)
{
    bool inHeader = inDecl ? !IsEmpty(cls.GetHeaderPath()) : IsEmpty(cls.GetBodyPath());
    own = inHeader ? prevHdr : prevBody;
    other = inHeader ? prevBody : prevHdr;
}

// The definitions of the class's static data members, and an empty line after them when there
// is one.
void WriteStaticDefs(DVBchClsModel& cls, DVBchOutFile* out)
{
    const char* le = GetCodeGenLineEnd();
    bool any = false;
    Qualifier qual = QualifierOf(cls);
    for (DVBchClsAttr* a = cls.GetAttributes().First(); a; a = cls.GetAttributes().Next(a)) {
        uint32_t q = a->GetQual();
        DVString name = MakeCppName(a->GetName().c_str());
        if (!(q & kAttrStatic) || IsEmpty(name))
            continue;
        if (!qual.head.empty())
            out->Printf("%s%s", qual.head.c_str(), le);
        if (q & kAttrConst)
            out->Put("const ");
        if (*a->GetClass()) {
            out->Put(OutsideTheClass(CodeOfModel(a->GetClass()), cls.GetCppName().CStr(), qual).c_str());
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
}

}  // namespace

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
        const std::string super = NameWhereUsed(r->GetToClass());
        if (super.empty())
            continue;
        out->Put(first ? " : " : ", ");
        first = false;
        uint8_t access = r->GetTrgAccess();
        out->Put(access < 3 ? ExpCtrlName(access) : "public");
        out->Put(" ");
        if (r->GetFlags() & kRelVirtual)
            out->Put("virtual ");
        out->Put(super.c_str());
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

void DVBchClsModel::WriteOpDefs(DVBchOutFile* out, FILE* prevHdr, FILE* prevBody, bool withDecl)
{
    DVString cls = GetCppName();
    Qualifier qual = QualifierOf(*this);
    const char* le = GetCodeGenLineEnd();
    FILE *own, *other;
    OwnAndOther(*this, withDecl, prevHdr, prevBody, own, other);
    const bool all = IsClassTemplate(*this);
    for (DVBchClsOp* op = GetOperations().First(); op; op = GetOperations().Next(op)) {
        uint32_t q = op->GetQual();
        const bool inlineDef = (q & kOpInline) != 0;
        // A member template is instantiated where it is called, as a class template is: its
        // definition goes after the class too, whatever the class, so that callers in other files
        // find it.
        const bool afterClass = inlineDef || all || IsMemberTemplate(*op);
        if ((op->GetSpAttr() & kOpUserImpl) || afterClass != withDecl || (q & kOpPureVirtual))
            continue;
        DVString name = OpName(*op, cls);
        if (IsEmpty(name))
            continue;
        DVString args = StripDefaults(CodeOfModel(op->GetArgs()).c_str());
        bool typed = false;
        if (!qual.head.empty())
            out->Printf("%s%s", qual.head.c_str(), le);
        // A member template's head comes before "inline", and without its default template
        // arguments, which only the declaration in the class may give; a constructor template's
        // stands on its own line, without the explicit that only the declaration may hold.
        const std::string type = OutsideTheClass(CodeOfModel(op->GetRetClass()), cls.CStr(), qual);
        std::string head, ret;
        SplitOpType(*op, type, head, ret);
        if (!head.empty())
            head = HeadWithoutDefaults(head);
        if (inlineDef)
            out->Put(head.empty() ? "inline " : (head + " inline ").c_str());
        if (!(q & (kOpConstructor | kOpDestructor)) && *op->GetRetClass()) {
            out->Put((inlineDef ? ret : head.empty() ? type : head + " " + ret).c_str());
            typed = true;
        } else if (!inlineDef && !head.empty()) {
            out->Put(head.c_str());
            typed = true;
        }
        if (inlineDef || typed)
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
    if (IsClassTemplate(*this))
        WriteStaticDefs(*this, out);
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
    if (!IsClassTemplate(*this))
        WriteStaticDefs(*this, out);
    WriteOpDefs(out, prevHdr, prevBody, false);
    WriteRegionMarker(out, kRegionEnd, "Class_Body", s, l, n.CStr());
    out->Put(le);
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

namespace bchgen {

std::string CodeOfModelText(const std::string& text)
{
    std::string s = Utf8Escaped(text), out;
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

}  // namespace bchgen
