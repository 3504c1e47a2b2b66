// The specification report: what one class contributes.
#include <cstring>
#include <string>

#include "project/bchclsat.h"
#include "project/bchfile.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"
#include "platform/os/utf8.h"

namespace {

// WriteSpecHeader takes a prefix of these as long as the kind's name, so the underline stops
// growing once a kind's name passes 32 characters.
const char kDashes[] = "--------------------------------";  // 32

bool IsEmpty(const DVString& s) { return s.Length() == 0; }

// Text of the model as the report shows it: a character that draws nothing but the blanks and
// line ends written as text ("\u202E"), as in generated code, so that the report reads in the
// order it is stored. Names made into code (MakeCppName) hold none such.
std::string Shown(const char* text) { return Utf8Escaped(text != nullptr ? text : "", text ? strlen(text) : 0); }

// A heading and the text indented by 2, when the text is not empty.
void TextSection(DVBchOutFile* f, const char* heading, const char* text)
{
    // A null or empty text writes nothing, not even the heading, so an optional section that has
    // nothing in it leaves no trace in the report.
    if (!text || !*text)
        return;
    const char* le = GetCodeGenLineEnd();
    f->Printf("%s%s", heading, le);
    // The text is escaped through Shown before WriteLine gets it, indented by 2 with no prefix.
    DVBchClsModel::WriteLine(f, Shown(text).c_str(), 2, "");
    f->Put(le);
}

// Writes a member's definition text indented by 2 behind prefix ("  // " for members, "// " for
// relation entries), then a line end; an empty definition writes nothing.
void DefLines(DVBchOutFile* f, const DVString& def, const char* prefix)
{
    if (IsEmpty(def))
        return;
    DVBchClsModel::WriteLine(f, Shown(def.CStr()).c_str(), 2, prefix);
    f->Put(GetCodeGenLineEnd());
}

// The six role texts of a relation, heading and text each; second = the deeper indent of
// relation-derived attributes.
void RoleBlock(DVBchOutFile* f, const DVBchRelModel& r, bool second)
{
    const char* le = GetCodeGenLineEnd();
    const char* const headings[6] = {"Source Roles:", "Source Keys: ", "Source Constraints:",
                                     "Target Roles:", "Target Keys: ", "Target Constraints:"};
    DVString texts[6] = {r.GetSrcRoles(), r.GetSrcKey(), r.GetSrcCons(),
                         r.GetTrgRoles(), r.GetTrgKey(), r.GetTrgCons()};
    // Headings sit at column 4 under association and use entries, or at 6 under relation-derived
    // attributes, and each text sits 2 deeper (6 or 8). An empty text drops its heading too.
    int h = second ? 6 : 4;
    for (int i = 0; i < 6; ++i)
        if (!IsEmpty(texts[i]))
            f->Printf("%*s%s%s%*s%s%s", h, "", headings[i], le, h + 2, "", Shown(texts[i].CStr()).c_str(), le);
}

// Writes the section heading once, then an export-control label whenever the control differs from
// the previous member's. Callers start last at -1, so the first member is always labelled;
// controls A, A, B give the heading, "  A:" once, then "  B:".
void Label(DVBchOutFile* f, int& last, bool& headed, const char* heading, uint32_t expCtrl)
{
    // Only a change from the member just before counts, so controls that alternate (A, B, A)
    // repeat their labels.
    if (last == static_cast<int>(expCtrl))
        return;
    const char* le = GetCodeGenLineEnd();
    if (!headed)
        f->Printf("%s%s", heading, le);
    headed = true;
    last = static_cast<int>(expCtrl);
    f->Printf("%*s%s:%s", 2, "", ExpCtrlName(expCtrl), le);
}

}  // namespace

// A class with access 2 is left out of the report. Only after the header is written (which needs a
// C++ name) do the other sections follow; AttributesFirst swaps attributes before operations. A
// form feed (12) and a line end close the class's entry.
void DVBchClsModel::WriteSpecification(DVBchOutFile* f)
{
    if (!f || GetClsAccess() == 2)
        return;
    if (!WriteSpecHeader(f))
        return;
    WriteSpecResponsibilities(f);
    WriteSpecSuperclasses(f);
    WriteSpecParameters(f);
    if (GetCodeGenFlag("AttributesFirst")) {
        WriteSpecAttributes(f);
        WriteSpecOperations(f);
    } else {
        WriteSpecOperations(f);
        WriteSpecAttributes(f);
    }
    WriteSpecFriends(f);
    WriteSpecAssociations(f);
    WriteSpecUses(f);
    WriteSpecConstraints(f);
    WriteSpecExportControl(f);
    WriteSpecCardinality(f);
    WriteSpecPersistence(f);
    WriteSpecConcurrency(f);
    WriteSpecSpaceComplexity(f);
    f->Printf("%c%s", 12, GetCodeGenLineEnd());
}

bool DVBchClsModel::WriteSpecHeader(DVBchOutFile* f)
{
    // Without a C++ name nothing at all is written, and WriteSpecification writes no other
    // section.
    DVString n = GetCppName();
    if (IsEmpty(n))
        return false;
    const char* le = GetCodeGenLineEnd();
    const char* kind = ClassKindName(GetKind());
    // The underline matches the heading: kind "Class" (5 characters) gives 5 dashes plus the 14
    // literal ones, 19 in all, the length of "Class specification".
    int dashes = static_cast<int>(strlen(kind));
    if (dashes > 32)
        dashes = 32;
    f->Printf("%s specification%s", kind, le);
    f->Printf("%.*s--------------%s", dashes, kDashes, le);
    f->Printf("Name:%s", le);
    f->Printf("  %s%s", n.CStr(), le);
    return true;
}

void DVBchClsModel::WriteSpecResponsibilities(DVBchOutFile* f)
{
    DVString resp = GetResp('\n');
    TextSection(f, "Responsibilities:", resp.CStr());
}

void DVBchClsModel::WriteSpecSuperclasses(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool headed = false;
    for (DVBchRelModel* r : rels) {
        // Only inheritance relations that leave this class count; their targets are the
        // superclasses. Unnamed targets are skipped, and the heading comes before the first named
        // one, so a class with none gets no section.
        if (r->GetRelKind() != kRelInheritance || r->GetFromClass() != this)
            continue;
        DVString super = NameOf(r->GetToClass());
        if (IsEmpty(super))
            continue;
        if (!headed)
            f->Printf("Superclasses:%s", le);
        headed = true;
        f->Printf("  %s%s", super.CStr(), le);
    }
}

void DVBchClsModel::WriteSpecParameters(DVBchOutFile* f) { TextSection(f, "Parameters:", GetParam()); }

void DVBchClsModel::WriteSpecOperations(DVBchOutFile* f)
{
    DVString cls = GetCppName();
    const char* le = GetCodeGenLineEnd();
    int last = -1;
    bool headed = false;
    for (DVBchClsOp* op = GetOperations().First(); op; op = GetOperations().Next(op)) {
        uint32_t q = op->GetQual();
        // Constructors take the class's C++ name and destructors GetDtorName; any other operation
        // its own name. An empty name skips the operation before any label is written.
        DVString name = (q & kOpConstructor) ? cls : (q & kOpDestructor) ? GetDtorName() : DVString(op->GetName().c_str());
        if (IsEmpty(name))
            continue;
        Label(f, last, headed, "Operations:", op->GetExpCtrl());
        DefLines(f, op->GetDef('\n'), "  // ");
        std::string line = "    ";
        // A constructor is listed as its declaration stands in the class: with its template head
        // and explicit, without what else its Return Class holds (SplitConstructorHead).
        if (q & kOpConstructor) {
            std::string head, specifier;
            bchgen::SplitConstructorHead(op->GetRetClass(), head, specifier);
            for (const std::string* part : {&head, &specifier})
                if (!part->empty())
                    line += Shown(part->c_str()) + " ";
        }
        // A pure virtual operation also gets "virtual", so "= 0" never appears without it.
        if (q & (kOpVirtual | kOpPureVirtual))
            line += "virtual ";
        if (q & kOpStatic)
            line += "static ";
        // Constructors and destructors get no return class here: a constructor's Return Class was
        // used above for its head and specifier. For example, a const operation f returning int
        // with args x gives "    int f(x) const;".
        if (!(q & (kOpConstructor | kOpDestructor)) && *op->GetRetClass()) {
            line += Shown(op->GetRetClass());
            line += ' ';
        }
        line += Shown(name.CStr());
        line += '(';
        line += Shown(op->GetArgs());
        line += ')';
        if (q & kOpConst)
            line += " const";
        if (q & kOpPureVirtual)
            line += " = 0";
        line += ';';
        f->Put(line.c_str());
        f->Put(le);
    }
}

void DVBchClsModel::WriteSpecAttributes(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    int last = -1;
    bool headed = false;
    for (DVBchClsAttr* a = GetAttributes().First(); a; a = GetAttributes().Next(a)) {
        // A relation-derived attribute is listed only for a Has relation that leaves this class,
        // and not when its target cardinality has code kCardZero or 1.
        if (a->IsFromRelation()) {
            DVBchRelModel* r = FindRelation(a->GetSessionId(), a->GetLclId());
            if (!r || r->GetFromClass() != this || r->GetRelKind() != kRelHas)
                continue;
            DVBchCardinality card;
            DVString trg = r->GetTrgCard();
            ParseCardinality(card, trg.CStr());
            if (card.Code == kCardZero || card.Code == 1)
                continue;
            DVString t = NameOf(r->GetToClass()), m = r->GetRelCppName();
            if (IsEmpty(t) || IsEmpty(m))
                continue;
            DVString p, arr;
            // With HasBy 1, a fixed cardinality makes an array (Max 5 gives "[5]") and codes from
            // kCardZeroMany up make a pointer; otherwise the member is plain. Any other HasBy
            // gives a reference when the relation lacks kRelPointer and the cardinality is none or
            // one, else a pointer.
            if (r->GetHasBy() == 1) {
                if (card.Code == kCardFixed) {
                    char buf[24];
                    snprintf(buf, sizeof buf, "[%ld]", static_cast<long>(card.Max));
                    arr = buf;
                } else if (card.Code >= kCardZeroMany) {
                    p = "*";
                }
            } else {
                bool ref = !(r->GetFlags() & kRelPointer) && (card.Code == kCardNone || card.Code == kCardOne);
                p = ref ? "&" : "*";
            }
            Label(f, last, headed, "Attributes:", r->GetTrgAccess());
            DefLines(f, r->GetRelDef('\n'), "  // ");
            // Target class Node, marker "*" and member next give "    Node *next; ", with "static
            // " before the type when kRelTrgStatic is set.
            f->Printf("%*s  %s%s %s%s%s; %s", 2, "", (r->GetFlags() & kRelTrgStatic) ? "static " : "", t.CStr(),
                      p.CStr(), m.CStr(), arr.CStr(), le);
            // Role texts of these attributes use the deeper indent (headings at 6, texts at 8).
            RoleBlock(f, *r, true);
            continue;
        }
        // A plain attribute with no usable code name is skipped before any label is written; its
        // type, unlike its name, goes through Shown.
        DVString name = MakeCppName(a->GetName().c_str());
        if (IsEmpty(name))
            continue;
        uint32_t q = a->GetQual();
        Label(f, last, headed, "Attributes:", a->GetExpCtrl());
        DefLines(f, a->GetDef('\n'), "  // ");
        std::string line = "    ";
        if (q & kAttrConst)
            line += "const ";
        if (q & kAttrStatic)
            line += "static ";
        if (*a->GetClass()) {
            line += Shown(a->GetClass());
            line += ' ';
        }
        line += name.CStr();
        line += ';';
        f->Put(line.c_str());
        f->Put(le);
    }
}

void DVBchClsModel::WriteSpecFriends(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool headed = false;
    for (DVBchRelModel* r : rels) {
        DVString name;
        // When this class is the target and the target-friend flag is set, the source class is
        // listed; when it is the source and the source-friend flag is set, the target class is
        // listed.
        if (r->GetToClass() == this && (r->GetFlags() & kRelTrgFriend))
            name = NameOf(r->GetFromClass());
        if (r->GetFromClass() == this && (r->GetFlags() & kRelSrcFriend))
            name = NameOf(r->GetToClass());
        if (IsEmpty(name))
            continue;
        if (!headed)
            f->Printf("Friends:%s", le);
        headed = true;
        f->Printf("  class %s%s", name.CStr(), le);
    }
}

namespace {

void RelationEntry(DVBchOutFile* f, const DVBchRelModel& r, const DVString& other)
{
    // Relation definitions carry "// " at indent 2, while member definitions carry "  // " at
    // indent 2.
    DefLines(f, r.GetRelDef('\n'), "// ");
    f->Printf("  %s %s%s", other.CStr(), r.GetRelCppName().CStr(), GetCodeGenLineEnd());
    RoleBlock(f, r, false);
}

}  // namespace

void DVBchClsModel::WriteSpecAssociations(DVBchOutFile* f)
{
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool headed = false;
    for (DVBchRelModel* r : rels) {
        if (r->GetRelKind() != kRelAssociation)
            continue;
        // An association is listed from either end, naming the class at the other end; uses
        // (below) only count relations that leave this class.
        DVBchClsModel* other = r->GetFromClass() == this ? r->GetToClass() : r->GetFromClass();
        DVString name = NameOf(other);
        if (IsEmpty(name))
            continue;
        if (!headed)
            f->Printf("Associations:%s", GetCodeGenLineEnd());
        headed = true;
        RelationEntry(f, *r, name);
    }
}

void DVBchClsModel::WriteSpecUses(DVBchOutFile* f)
{
    std::vector<DVBchRelModel*> rels;
    GetRelations(rels);
    bool headed = false;
    for (DVBchRelModel* r : rels) {
        if (r->GetRelKind() != kRelUsing || r->GetFromClass() != this)
            continue;
        DVString name = NameOf(r->GetToClass());
        if (IsEmpty(name))
            continue;
        if (!headed)
            f->Printf("Uses:%s", GetCodeGenLineEnd());
        headed = true;
        RelationEntry(f, *r, name);
    }
}

void DVBchClsModel::WriteSpecConstraints(DVBchOutFile* f) { TextSection(f, "Constraints:", GetCons()); }

void DVBchClsModel::WriteSpecExportControl(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    f->Printf("Export control:%s", le);
    // Access 1 shows "public", any other "implementation"; through WriteSpecification access 2
    // never gets here.
    f->Printf("  %s%s", GetClsAccess() == 1 ? "public" : "implementation", le);
}

void DVBchClsModel::WriteSpecCardinality(DVBchOutFile* f) { TextSection(f, "Cardinality:", GetCard()); }

void DVBchClsModel::WriteSpecPersistence(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    f->Printf("Persistence:%s  %s%s", le, PersistenceName(GetPersistence()), le);
}

void DVBchClsModel::WriteSpecConcurrency(DVBchOutFile* f)
{
    const char* le = GetCodeGenLineEnd();
    f->Printf("Concurrency:%s  %s%s", le, ConcurrencyName(GetConcurrency()), le);
}

void DVBchClsModel::WriteSpecSpaceComplexity(DVBchOutFile* f) { TextSection(f, "Space complexity:", GetSpCmpl()); }
