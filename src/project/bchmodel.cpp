/*
 * Implements the model's own parts on top of its abstract accessors: the "CodeGen" configuration
 * with per-key defaults and macro-made getters and setters, words for stored enumerated values,
 * names turned into C++ names and file labels, a relation's display text, inheritance walks, and
 * the file names of a class's header and body. Every file name goes through SplitName, so the rule
 * of names applies before Derived or BackupOf picks an extension. The inheritance walks share the
 * classes' visit marks: each walk sets a class's mark before visiting its superclasses and clears
 * it on the way back, so every walk starts with no class marked.
 */
#include "project/bchmodel.h"

#include <cctype>
#include <cstring>
#include <string>

#include "framework/appl.h"
#include "framework/dvdir.h"
#include "project/bchclsat.h"
#include "project/bchfile.h"
#include "foundation/config.h"
#include "platform/os/utf8.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/refcnt.h"
#include "foundation/utility.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 6

namespace {

// A null text from the model becomes the empty text, so strlen and the string builders below never
// see null.
const char* TextOr(const char* t) { return t ? t : ""; }

bool IsEmpty(const DVString& s) { return s.Length() == 0; }

// ---- configuration ------------------------------------------------------------------------------

struct CodeGenKey {
    const char* key;
    const char* def;
};

// Defaults for the string keys that have one, searched linearly by GetCodeGenString; without
// configuration, HeaderFileExtension answers "h". A key not listed falls back to the empty text.
const CodeGenKey kStringKeys[] = {
    {"HeaderCopyrightFile", "cpyright.msg"}, {"BodyCopyrightFile", "cpyright.msg"},
    {"HeaderFileExtension", "h"},           {"HeaderBackFileExtension", "h%"},
    {"HeaderTempFileExtension", "htp"},     {"HeaderCleanFileExtension", "hcl"},
    {"BodyFileExtension", "cc"},            {"BodyBackFileExtension", "cc%"},
    {"BodyTempFileExtension", "ctp"},       {"BodyCleanFileExtension", "ccl"},
};

struct CodeGenFlagKey {
    const char* key;
    int32_t def;
};

// Backups are made unless configured off; clean code and attributes first are off unless
// configured on.
const CodeGenFlagKey kFlagKeys[] = {{"MakeBackups", 1}, {"GenCleanCode", 0}, {"AttributesFirst", 0}};

}  // namespace

DVString GetCodeGenString(const char* key)
{
    for (const CodeGenKey& k : kStringKeys)
        if (strcmp(k.key, key) == 0)
            return DVString(ConfigGetStringDef("CodeGen", key, k.def));
    return DVString(ConfigGetStringDef("CodeGen", key, ""));
}

// Any nonzero configured value counts as true, so 2 or -1 turn a flag on as 1 does.
bool GetCodeGenFlag(const char* key)
{
    for (const CodeGenFlagKey& k : kFlagKeys)
        if (strcmp(k.key, key) == 0)
            return ConfigGetLongDef("CodeGen", key, k.def) != 0;
    return ConfigGetLongDef("CodeGen", key, 0) != 0;
}

const char* GetCodeGenLineEnd() { return LineEnd(EditorFileType()); }

// The setter stores the empty text for a null value. When the configuration refuses the value, the
// pending error is reported at debug level and cleared, so the caller sees only false and no error
// remains pending.
#define DV_CODEGEN_STRING_KEY(Key)                                            \
    DVString Get##Key() { return GetCodeGenString(#Key); }                    \
    bool Set##Key(const char* value)                                          \
    {                                                                         \
        if (gUserConfig.SetString("CodeGen", #Key, value ? value : "") == 0) \
            return true;                                                      \
        DV_REPORT(kDebugHigh);                                                \
        gError.Clear();                                                       \
        return false;                                                         \
    }
#define DV_CODEGEN_FLAG_KEY(Key)                                       \
    bool Get##Key() { return GetCodeGenFlag(#Key); }                   \
    bool Set##Key(bool value)                                          \
    {                                                                  \
        if (gUserConfig.SetLong("CodeGen", #Key, value ? 1 : 0) == 0) \
            return true;                                               \
        DV_REPORT(kDebugHigh);                                         \
        gError.Clear();                                                \
        return false;                                                  \
    }
DV_CODEGEN_STRING_KEY(HeaderCopyrightFile)
DV_CODEGEN_STRING_KEY(BodyCopyrightFile)
DV_CODEGEN_STRING_KEY(HeaderFileExtension)
DV_CODEGEN_STRING_KEY(HeaderBackFileExtension)
DV_CODEGEN_STRING_KEY(HeaderTempFileExtension)
DV_CODEGEN_STRING_KEY(HeaderCleanFileExtension)
DV_CODEGEN_STRING_KEY(BodyFileExtension)
DV_CODEGEN_STRING_KEY(BodyBackFileExtension)
DV_CODEGEN_STRING_KEY(BodyTempFileExtension)
DV_CODEGEN_STRING_KEY(BodyCleanFileExtension)
DV_CODEGEN_FLAG_KEY(MakeBackups)
DV_CODEGEN_FLAG_KEY(GenCleanCode)
DV_CODEGEN_FLAG_KEY(AttributesFirst)
#undef DV_CODEGEN_STRING_KEY
#undef DV_CODEGEN_FLAG_KEY

// ---- names --------------------------------------------------------------------------------------

namespace {

// Indexed by GetKind; entries 3 and 6 are the two instantiated kinds that NamesItsArguments tests
// for.
const char* const kKindNames[7] = {
    "Class",          "Parameterized class", "Metaclass", "Instantiated class",
    "Class utility",  "Parameterized class utility", "Instantiated class utility",
};
const char* const kPersistenceNames[2] = {"transient", "persistent"};
const char* const kConcurrencyNames[4] = {"sequential", "guarded", "synchronous", "active"};
// What a damaged store's out-of-range value prints as.
const char kUnknownName[] = "Unknown";

}  // namespace

// A value past its table answers "Unknown" instead of reading beyond the array.
const char* ClassKindName(uint32_t kind) { return kind < 7 ? kKindNames[kind] : kUnknownName; }
const char* PersistenceName(uint32_t value) { return value < 2 ? kPersistenceNames[value] : kUnknownName; }
const char* ConcurrencyName(uint32_t value) { return value < 4 ? kConcurrencyNames[value] : kUnknownName; }

std::string NameAsGiven(const char* text)
{
    const char* s = TextOr(text);
    return Utf8AsName(s, std::strlen(s));
}

// Line breaks are dropped and blanks become '_': the lines "Big" and "Stack Item" give
// "BigStack_Item".
DVString MakeCppName(const char* joinedLines)
{
    DVString out;
    // The name by the rule of names, whatever the store holds: what draws nothing is not part of
    // the code. A line end is one as well: the name stays on its line in generated code.
    for (char c : NameAsGiven(joinedLines))
        if (c != '\n')
            out.Append(c == ' ' ? '_' : c);
    return out;
}

// Bytes of 128 and above pass unchanged, so UTF-8 sequences stay whole, and ispunct only ever sees
// ASCII. "inc/my file.h" gives "inc_my_file_h".
DVString MakeFileLabel(const char* path)
{
    DVString out;
    for (const char* p = TextOr(path); *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out.Append((c == ' ' || (c < 128 && ispunct(c))) ? '_' : *p);
    }
    return out;
}

// ---- relations ----------------------------------------------------------------------------------

const char* DVBchRelModel::GetTrgAccessName() const { return ExpCtrlName(GetTrgAccess()); }

// The name and the target class are joined only when both exist: a named relation without a target
// class shows its name alone. The user implementation is used only when the name is empty and the
// override flag is set. Name "owner", target "Person", prefix "  " give the access mark, then "
// owner : Person".
void DVBchRelModel::GetText(DVString& out, const char* prefix) const
{
    DVString body = GetRelCppName();
    DVBchClsModel* to = GetToClass();
    if (!IsEmpty(body) && to) {
        body.Append(" : ");
        body.Append(to->GetCppName());
    }
    if (IsEmpty(body) && (GetFlags() & kRelOverride))
        body = GetUserImplementation();
    if (IsEmpty(body))
        body = "(Unspecified)";
    out = ExpCtrlMark(GetTrgAccess());
    out.Append(TextOr(prefix));
    out.Append(body);
}

// ---- class model --------------------------------------------------------------------------------

DVString DVBchClsModel::NameOf(const DVBchClsModel* cls) { return cls ? cls->GetCppName() : DVString(""); }

// True only for kinds 3 and 6 whose shown name holds a '<'; an instantiated class named "IntStack"
// answers false.
bool DVBchClsModel::NamesItsArguments() const
{
    const uint8_t kind = GetKind();
    return (kind == 3 || kind == 6) && std::strchr(TextOr(GetShownName().CStr()), '<') != nullptr;
}

DVString DVBchClsModel::GetDtorName() const
{
    DVString out("~");
    out.Append(GetCppName());
    return out;
}

// Linear search; with duplicate ids the relation connected first wins.
DVBchRelModel* DVBchClsModel::FindRelation(int32_t sessionId, int32_t lclId) const
{
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    for (DVBchRelModel* r : rels)
        if (r->GetRelSessionId() == sessionId && r->GetRelLclId() == lclId)
            return r;
    return nullptr;
}

void DVBchClsModel::GetRelationText(DVString& out, int32_t sessionId, int32_t lclId, const char* prefix) const
{
    if (DVBchRelModel* r = FindRelation(sessionId, lclId)) {
        r->GetText(out, prefix);
        return;
    }
    out = TextOr(prefix);
    out.Append("(Unspecified)");
}

// Depth-first over the inheritance relations in which this class is the From end. This class stays
// marked while its superclasses are searched, so a cycle that leads back to a marked class posts
// an error and skips that branch instead of recursing without end. The mark is cleared before
// returning.
bool DVBchClsModel::IsSubclassWalk(DVBchClsModel* target)
{
    SetMarked(true);
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool found = false;
    for (DVBchRelModel* r : rels) {
        if (r->GetRelKind() != kRelInheritance || r->GetFromClass() != this)
            continue;
        DVBchClsModel* super = r->GetToClass();
        if (!super)
            continue;
        if (super == target) {
            found = true;
            break;
        }
        if (super->IsMarked()) {
            xvt_dm_post_error("Circular inheritance detected");
            continue;
        }
        if (super->IsSubclassWalk(target)) {
            found = true;
            break;
        }
    }
    SetMarked(false);
    return found;
}

// A null class is never a superclass, and the walk is not started for it.
bool DVBchClsModel::IsSubclassOf(DVBchClsModel* other) { return other && IsSubclassWalk(other); }

namespace {

// Overloads picked by the type of a null pointer, so VisitInherited can reach the attribute or the
// operation list of a class through its template parameter alone.
DVBchClsAttrCol& ListOf(DVBchClsModel* m, DVBchClsAttrCol*) { return m->GetAttributes(); }
DVBchClsOpCol& ListOf(DVBchClsModel* m, DVBchClsOpCol*) { return m->GetOperations(); }

}  // namespace

// Superclasses are visited before the class's own members are added, so the farthest base's
// members come first in into and in lines.
template <class Col>
void DVBchClsModel::VisitInherited(DVBchClsModel* origin, Col& into, SLIST lines, bool attributes)
{
    // A class reached again while its mark is still set lies on a cycle; its mark is left as it
    // is, because the walk that set it clears it.
    if (IsMarked()) {
        xvt_dm_post_error("Circular inheritance detected");
        return;
    }
    SetMarked(true);
    DVBchClsModel* y = this;
    RefCntObj holder;
    // For an imported class (access 2), the walk reads the exported class it stands for and marks
    // that class too. holder keeps the exported class's store loaded until the walk returns.
    if (GetClsAccess() == 2) {
        if (DVBchClsModel* exported = GetExportedModel(holder)) {
            exported->SetMarked(true);
            y = exported;
        }
    }
    std::vector<DVBchRelModel*> rels;
    y->GetRelations(rels);
    for (DVBchRelModel* r : rels)
        if (r->GetRelKind() == kRelInheritance && r->GetFromClass() == y && r->GetToClass())
            r->GetToClass()->VisitInherited(origin, into, lines, attributes);
    // Skips the origin's own members, whether the origin is reached directly or as the exported
    // class behind an imported one.
    if (this != origin && y != origin) {
        Col copy(ListOf(y, static_cast<Col*>(nullptr)));
        DVString prefix = y->GetCppName();
        prefix.Append("::");
        SLIST mine = copy.MakeSList(y, prefix.CStr());
        // Members move into the result only when the list has one line for each member, so into
        // and lines stay parallel. Otherwise this class contributes nothing.
        if (mine && xvt_slist_count(mine) == copy.GetCount()) {
            copy.MoveAll(into);
            for (SLIST_ELT e = xvt_slist_get_first(mine); e; e = xvt_slist_get_next(mine, e))
                xvt_slist_add_at_elt(lines, nullptr, xvt_slist_get(mine, e, nullptr), 0);
        }
        if (mine)
            xvt_slist_destroy(mine);
    }
    SetMarked(false);
    y->SetMarked(false);
}

// Answers null, leaving into unchanged, when the list cannot be created.
template <class Col> SLIST DVBchClsModel::CollectInherited(Col& into, bool attributes)
{
    SLIST lines = xvt_slist_create();
    if (!lines)
        return nullptr;
    VisitInherited(this, into, lines, attributes);
    return lines;
}

SLIST DVBchClsModel::GetInheritedAttributes(DVBchClsAttrCol& into) { return CollectInherited(into, true); }
SLIST DVBchClsModel::GetInheritedOperations(DVBchClsOpCol& into) { return CollectInherited(into, false); }

// ---- file names ---------------------------------------------------------------------------------

namespace {

// The name cut at its last '.', looking at the last path component only, and what follows it. The
// name is taken as the rule of names makes it (NameAsGiven), as the Class Specification draws it:
// a byte that is not UTF-8 is the letter it draws in the file's name and in the label made from
// it, never the raw byte.
void SplitName(const char* name, DVString& stem, DVString& ext)
{
    // A dot before the last '/' belongs to a folder name: "src.d/main" has no extension, while
    // "inc/stack.hpp" splits into "inc/stack" and "hpp". A name ending in '.' gives an empty
    // extension.
    std::string s = NameAsGiven(name);
    size_t slash = s.rfind('/');
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        stem = s.c_str();
        ext = "";
        return;
    }
    stem = s.substr(0, dot).c_str();
    ext = s.substr(dot + 1).c_str();
}

// The backup of a file: its stem and the backup extension. A file named with an extension of its
// own (main.cc as a header) keeps that extension in its backup's name (main.cc%, not main.h%, which
// is another file's): the backup extension's part that repeats the usual extension is replaced by
// the file's own, or the backup extension follows the whole name.
DVString BackupOf(const char* name, const char* extKey, const char* backKey)
{
    // Header "main.cc" with usual "h" and backup "h%" gives "main.cc%". With backup "bak", which
    // does not begin with "h", it gives "main.cc.bak". A header "stack" without an extension of
    // its own gives "stack.h%".
    DVString stem, ext;
    SplitName(name, stem, ext);
    if (IsEmpty(stem))
        return DVString("");
    std::string usual = GetCodeGenString(extKey).CStr(), back = GetCodeGenString(backKey).CStr();
    std::string own = ext.CStr();
    std::string tail = back;
    if (!own.empty() && own != usual)
        tail = !usual.empty() && back.compare(0, usual.size(), usual) == 0 ? own + back.substr(usual.size())
                                                                         : own + "." + back;
    stem.Append(".");
    stem.Append(tail.c_str());
    return stem;
}

// With useOwnExt, the file's own extension beats the configured one: the header "stack.hpp" stays
// "stack.hpp", while its temporary file is "stack.htp". With emptyExtMeansNone, an empty
// configured extension means the class has no such file. An empty stem (no name, or ".h") always
// answers empty.
DVString Derived(const char* name, const char* extKey, bool useOwnExt, bool emptyExtMeansNone)
{
    DVString stem, ext;
    SplitName(name, stem, ext);
    if (IsEmpty(stem))
        return DVString("");
    DVString useExt = GetCodeGenString(extKey);
    if (useOwnExt && !IsEmpty(ext))
        useExt = ext;
    if (emptyExtMeansNone && IsEmpty(useExt))
        return DVString("");
    stem.Append(".");
    stem.Append(useExt);
    return stem;
}

}  // namespace

DVString DVBchClsModel::GetHeaderPath() const { return Derived(GetHdrFile(), "HeaderFileExtension", true, false); }
DVString DVBchClsModel::GetHeaderBackPath() const
{
    return BackupOf(GetHdrFile(), "HeaderFileExtension", "HeaderBackFileExtension");
}
DVString DVBchClsModel::GetHeaderTempPath() const
{
    return Derived(GetHdrFile(), "HeaderTempFileExtension", false, false);
}
DVString DVBchClsModel::GetHeaderCleanPath() const
{
    return Derived(GetHdrFile(), "HeaderCleanFileExtension", false, true);
}
DVString DVBchClsModel::GetBodyPath() const { return Derived(GetBodyFile(), "BodyFileExtension", true, false); }
DVString DVBchClsModel::GetBodyBackPath() const
{
    return BackupOf(GetBodyFile(), "BodyFileExtension", "BodyBackFileExtension");
}
DVString DVBchClsModel::GetBodyTempPath() const { return Derived(GetBodyFile(), "BodyTempFileExtension", false, false); }
DVString DVBchClsModel::GetBodyCleanPath() const
{
    return Derived(GetBodyFile(), "BodyCleanFileExtension", false, true);
}
