/*
 * Implements the specification of a relation between two classes or two categories. CanConnect
 * validates the ends and kind, posting the first refusal it meets. For a Has relation between
 * classes, Connected and Disconnecting keep one member attribute in the source class, keyed by the
 * relation's SessionId and LclId. Disconnecting remembers the owner and index, and the next
 * Connected puts the member back at that index. The setters bump the document change count, and
 * text fields store empty input as an empty line.
 */
#include "diagrams/bchclsrl.h"

#include <cstdio>

#include "diagrams/bchcat.h"
#include "platform/toolkit/toolkit.h"
#include "project/bchcls.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 7

namespace {

void SetLine(DVTextLine& line, const char* text)
{
    // Clears first so an empty or null text leaves the line empty instead of holding an empty
    // string.
    line.ClearText();
    if (text && *text)
        line.SetText(text);
}

// An empty line reads as an empty DVString.
DVString LineOf(const DVTextLine& line) { return DVString(line.GetText() ? line.GetText() : ""); }

}  // namespace

DVBchClsRelSpec::DVBchClsRelSpec()
{
    ZZconstructed(this);
    Kind = 0;
    SrcAccess = 0;
    TrgAccess = 0;
    HasBy = 0;
    SpAttr = 0xE0;   // Pointer, and the shape shows cardinalities and access
}

DVBchClsRelSpec::~DVBchClsRelSpec() { ZZdestructed(this); }

namespace {

const char* const kKindNames[] = {"Association", "Using", "Has", "Inheritance", "Instantiation", "Metaclass"};
// Indexed by target access masked to 0..3. For example TrgAccess 6 masks to 2 and gives "|| ".
const char* const kAccessMarks[] = {"", "| ", "|| ", "||| "};

bool Refuse(const char* message, const char* kindName = nullptr)
{
    if (kindName) {
        char text[256];
        // The kind name is substituted into the message's %s, bounded to 256 bytes, and the result
        // is posted through "%s" so it is not reread as a format.
        snprintf(text, sizeof text, message, kindName);
        xvt_dm_post_error("%s", text);
    } else {
        xvt_dm_post_error("%s", message);
    }
    // Always answers false, so callers can return Refuse(...) directly from CanConnect.
    return false;
}

DVBchClsSpec* ClassOf(DVLclNode* node)
{
    // Answers null for a null node or any non-class node.
    return node && node->GetType() == kKindClass ? static_cast<DVBchClsSpec*>(node) : nullptr;
}

// Puts member at index of list (at the end when the index lies past it).
void InsertAt(DVBchClsAttrCol& list, int32_t index, DVBchClsAttr* member)
{
    DVBchClsAttrCol tail;
    // Moves every element from index on into tail, then appends member and puts tail back.
    // Example: A,B,C at index 1 gives A,M,B,C. A negative index appends at the end.
    while (list.GetCount() > index && index >= 0)
        list.MoveAt(index, tail);
    list.Append(member);
    tail.MoveAll(list);
}

}  // namespace

const char* DVBchClsRelSpec::GetKindName(uint32_t kind) { return kind < 6 ? kKindNames[kind] : ""; }

const char* DVBchClsRelSpec::GetTrgAccessMark() const { return kAccessMarks[TrgAccess & 3]; }

char* DVBchClsRelSpec::GetDef(char sep) const { return Def.GetText(sep); }

void DVBchClsRelSpec::GetText(DVString& out, const char* prefix) const
{
    DVString body;
    // Adopt takes over the name array, so no separate delete is needed.
    if (char* t = GetNameText())
        body.Adopt(t);
    Ends ends = GetEnds();
    if (ends.from && ends.to) {
        if (DVBchClsSpec* to = ClassOf(ends.to)) {
            DVString cpp = to->GetCppName();
            if (cpp.Length() > 0) {
                body.Append(" : ");
                body.Append(cpp);
            }
        }
    }
    // The user implementation stands in only when there is no name and no target class name, and
    // the override bit is set.
    if (body.Length() == 0 && (SpAttr & kRelOverride))
        body = GetUserImplementation();
    if (body.Length() == 0)
        body = "(Unspecified)";
    // The access mark comes first, then the prefix, then the body. Example: TrgAccess 1, prefix
    // "x", name "r", target "Foo" gives "| xr : Foo".
    out = GetTrgAccessMark();
    out.Append(prefix ? prefix : "");
    out.Append(body);
}

void DVBchClsRelSpec::Connected()
{
    if (Kind != kRelHas || !IsConnected())
        return;
    Ends ends = GetEnds();
    DVBchClsSpec* src = ClassOf(ends.from);
    if (!src || !ClassOf(ends.to))
        return;
    // A class keeps one member per relation, however often the relation is connected.
    if (src->Attributes.FindRelationAttr(SessionId, LclId)) {
        attrOwner_ = 0;
        attrIndex_ = -1;
        return;
    }
    auto* a = new DVBchClsAttr;
    if (!a)
        return;
    a->SessionId = SessionId;
    a->LclId = LclId;
    a->SpAttr = kAttrFromRelation;
    // The remembered index is used only when the same class lost the member, so the member returns
    // to its old place.
    if (attrOwner_ != 0 && attrOwner_ == src->LclId && attrIndex_ >= 0)
        InsertAt(src->Attributes, attrIndex_, a);
    else
        src->Attributes.Append(a);
    // The position is forgotten after one use, so a later connection appends.
    attrOwner_ = 0;
    attrIndex_ = -1;
}

void DVBchClsRelSpec::Disconnecting()
{
    // A class being destroyed answers no class kind any more, and an edge already out of the graph
    // has nothing to take away.
    if (Kind != kRelHas || !IsConnected())
        return;
    DVBchClsSpec* src = ClassOf(GetEnds().from);
    if (!src)
        return;
    int32_t index = 0;
    // Counts the index alongside the walk, so attrIndex_ records the member's position before it
    // is removed.
    for (DVBchClsAttr* a = src->Attributes.First(); a; a = src->Attributes.Next(a), ++index)
        if (a->IsFromRelation() && a->SessionId == SessionId && a->LclId == LclId) {
            attrOwner_ = src->LclId;
            attrIndex_ = index;
            src->Attributes.Remove(a);
            return;
        }
}

bool DVBchClsRelSpec::CanConnect(DVLclObj* start, DVLclObj* end)
{
    // A null end reads as type 0 and is refused as an invalid node.
    int16_t s = start ? start->GetType() : 0;
    int16_t e = end ? end->GetType() : 0;
    if (s != kKindClass && s != kKindCategory)
        return Refuse("Invalid start node");
    if (e != kKindClass && e != kKindCategory)
        return Refuse("Invalid end node");
    if (s != e)
        return Refuse("A category cannot be connected to a class");
    auto* from = static_cast<DVLclNode*>(start);
    auto* to = static_cast<DVLclNode*>(end);
    if (s == kKindCategory) {
        if (Kind != kRelUsing)
            return Refuse("Only %s relation allowed between categories", GetKindName(kRelUsing));
        // Two copies of the same exported category count as the same category through equal
        // nonzero ExpIds.
        if (start == end || (start->ExpId != 0 && start->ExpId == end->ExpId))
            return Refuse("Relation to self not allowed");
        if (from->HasEdgeTo(to))
            return Refuse("Relation already exists");
        // Refuses when a using path already leads from the target back to the source, because the
        // new edge would close a cycle.
        if (static_cast<DVBchCatSpec*>(to)->HasUsingPath(from))
            return Refuse("Cyclic using relationship not allowed");
        return true;
    }
    auto* sc = static_cast<DVBchClsSpec*>(from);
    auto* ec = static_cast<DVBchClsSpec*>(to);
    const char* name = GetKindName(Kind);
    uint8_t sk = sc->Kind;
    uint8_t ek = ec->Kind;
    bool endUtility = ek == 4 || ek == 5 || ek == 6;
    // The checks run in this order, and only the first failing one posts its message.
    if (sc->Access == DVLclObj::kAccessImported)
        return Refuse("Relations cannot start at an imported class");
    if (Kind == kRelInstantiation && sk != 3 && sk != 6)
        return Refuse("%s relation must start at an instantiated class", name);
    if (Kind == kRelMetaclass && sk != 0)
        return Refuse("%s relation must start at a class", name);
    if (Kind == kRelInheritance && (sk == 4 || sk == 5 || sk == 6))
        return Refuse("%s relation cannot start at a utility class", name);
    if ((Kind == kRelInheritance || Kind == kRelInstantiation || Kind == kRelMetaclass) && from->HasEdgeTo(to))
        return Refuse("Relation already exists");
    if (Kind == kRelInstantiation && sk == 3 && ek != 1)
        return Refuse("%s relation must end at a parameterized class", name);
    if (Kind == kRelInstantiation && sk == 6 && ek != 5)
        return Refuse("%s relation must end at a parameterized class utility", name);
    if (Kind == kRelMetaclass && ek != 2)
        return Refuse("%s relation must end at a metaclass", name);
    // Only Association, Using and Has relations may connect a class to itself.
    if (start == end && Kind != kRelAssociation && Kind != kRelUsing && Kind != kRelHas)
        return Refuse("%s relation to self not allowed", name);
    if ((Kind == kRelInheritance || Kind == kRelHas || Kind == kRelMetaclass) && endUtility)
        return Refuse("%s relation must not end at utility class", name);
    // Refuses when the target already inherits from the source, since the new edge would close a
    // cycle.
    if (Kind == kRelInheritance && ec->IsSubclassOf(sc))
        return Refuse("Circular inheritance not allowed");
    return true;
}

void DVBchClsRelSpec::SetKind(uint8_t v)
{
    // Each setter bumps the document change count after storing the value.
    Kind = v;
    IncrementDocChangeCount();
}
void DVBchClsRelSpec::SetSrcAccess(uint8_t v)
{
    SrcAccess = v;
    IncrementDocChangeCount();
}
void DVBchClsRelSpec::SetTrgAccess(uint8_t v)
{
    TrgAccess = v;
    IncrementDocChangeCount();
}
void DVBchClsRelSpec::SetHasBy(uint8_t v)
{
    HasBy = v;
    IncrementDocChangeCount();
}
void DVBchClsRelSpec::SetSpAttr(uint32_t v)
{
    SpAttr = v;
    IncrementDocChangeCount();
}
void DVBchClsRelSpec::SetDef(const char* text, char sep)
{
    Def.SetText(text, sep);
    IncrementDocChangeCount();
}

// Generates one setter per text field, storing through SetLine and bumping the change count.
#define DV_REL_TEXT_SETTER(Fn, Field)       \
    void DVBchClsRelSpec::Fn(const char* t) \
    {                                       \
        SetLine(Field, t);                  \
        IncrementDocChangeCount();          \
    }
DV_REL_TEXT_SETTER(SetSrcCard, SrcCard)
DV_REL_TEXT_SETTER(SetTrgCard, TrgCard)
DV_REL_TEXT_SETTER(SetSrcRoles, SrcRoles)
DV_REL_TEXT_SETTER(SetTrgRoles, TrgRoles)
DV_REL_TEXT_SETTER(SetSrcKey, SrcKey)
DV_REL_TEXT_SETTER(SetTrgKey, TrgKey)
DV_REL_TEXT_SETTER(SetSrcCons, SrcCons)
DV_REL_TEXT_SETTER(SetTrgCons, TrgCons)
DV_REL_TEXT_SETTER(SetUserImplementation, UserImplementation)
#undef DV_REL_TEXT_SETTER

DVString DVBchClsRelSpec::GetSrcCard() const { return LineOf(SrcCard); }
// Every text getter returns an empty DVString for an empty line.
DVString DVBchClsRelSpec::GetTrgCard() const { return LineOf(TrgCard); }
DVString DVBchClsRelSpec::GetSrcRoles() const { return LineOf(SrcRoles); }
DVString DVBchClsRelSpec::GetTrgRoles() const { return LineOf(TrgRoles); }
DVString DVBchClsRelSpec::GetSrcKey() const { return LineOf(SrcKey); }
DVString DVBchClsRelSpec::GetTrgKey() const { return LineOf(TrgKey); }
DVString DVBchClsRelSpec::GetSrcCons() const { return LineOf(SrcCons); }
DVString DVBchClsRelSpec::GetTrgCons() const { return LineOf(TrgCons); }
DVString DVBchClsRelSpec::GetUserImplementation() const { return LineOf(UserImplementation); }

DVString DVBchClsRelSpec::GetRelDef(char sep) const
{
    DVString out;
    // Def can hold several lines, and sep joins them in the returned text.
    if (char* t = Def.GetText(sep))
        out.Adopt(t);
    return out;
}

DVString DVBchClsRelSpec::GetRelCppName() const
{
    DVString out;
    if (char* t = GetNameText()) {
        // The relation name converted by MakeCppName; the name text is freed afterward, and a
        // missing name gives an empty string.
        out = MakeCppName(t);
        delete[] t;
    }
    return out;
}

DVBchClsModel* DVBchClsRelSpec::GetFromClass() const
{
    // dynamic_cast gives null when the end is missing or is not a class.
    return dynamic_cast<DVBchClsSpec*>(GetEnds().from);
}

DVBchClsModel* DVBchClsRelSpec::GetToClass() const { return dynamic_cast<DVBchClsSpec*>(GetEnds().to); }

void RegisterBchClsRelClasses()
{
    // Registers only on the first call. The model and category classes come first, ahead of the
    // relation spec.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterBchModelClasses();
    RegisterBchCatClasses();
    ZZregister<DVBchClsRelSpec>();
}
