/*
 * Holds a class relation's data in the local store. Each setter replaces one field and marks the
 * document changed. The text getters answer copies of their lines. The end classes are read
 * through the edge's ends. CanConnect refuses an inheritance that would close a cycle.
 */
#include "bch/bchclsrl.h"

#include "bch/bchcls.h"
#include "platform/toolkit/toolkit.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 7

namespace {

// The line is cleared first, so a null or empty text leaves it empty rather than keeping its old
// words.
void SetLine(DVTextLine& line, const char* text)
{
    line.ClearText();
    if (text && *text)
        line.SetText(text);
}

// A line with no text gives an empty string, never a null one.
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

bool DVBchClsRelSpec::CanConnect(DVLclObj* from, DVLclObj* to)
{
    // Only inheritance is checked. Ends that are not both class specs, a category for instance,
    // are let through.
    if (Kind != kRelInheritance)
        return true;
    auto* sub = dynamic_cast<DVBchClsSpec*>(from);
    auto* super = dynamic_cast<DVBchClsSpec*>(to);
    if (!sub || !super)
        return true;
    // Say B is already a subclass of A. Linking from A to B then gives sub = A and super = B.
    // Since B IsSubclassOf A, the link is refused with a message.
    if (sub == super || super->IsSubclassOf(sub)) {
        xvt_dm_post_error("Circular inheritance not allowed");
        return false;
    }
    return true;
}

void DVBchClsRelSpec::SetKind(uint8_t v)
{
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

// Each generated setter replaces one text line through SetLine and then marks the document
// changed.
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
    // When the definition has no text, the result stays an empty string.
    if (char* t = Def.GetText(sep))
        out.Adopt(t);
    return out;
}

DVString DVBchClsRelSpec::GetRelCppName() const
{
    DVString out;
    // The name comes as a heap buffer, which is freed once MakeCppName has read it. A relation
    // without a name text gives an empty string.
    if (char* t = GetNameText()) {
        out = MakeCppName(t);
        delete[] t;
    }
    return out;
}

// Null when the from end is missing or is not a class spec, such as a category.
DVBchClsModel* DVBchClsRelSpec::GetFromClass() const
{
    return dynamic_cast<DVBchClsSpec*>(GetEnds().from);
}

DVBchClsModel* DVBchClsRelSpec::GetToClass() const { return dynamic_cast<DVBchClsSpec*>(GetEnds().to); }
