// The class diagram's tools, in tool-number order. The palette, the canvas's command-to-tool map
// and the document's prototypes are all made from this table.
#include "bch/bchclsdg.h"

#include "bch/bchclssh.h"
#include "bch/bchcomp.h"
#include "bch/bchnote.h"
#include "shape/txtshp.h"

namespace {

// The text tool's prototype is a 0 by 0 text shape at the origin, set to a 9-point font.
DVShape* MakeText()
{
    auto* t = new DVTextShape(DVWRect(0, 0, 0, 0), nullptr);
    t->SetFontSize(9);
    return t;
}

DVShape* MakeCompartment() { return new DVBchCompartment; }
DVShape* MakeNote() { return new DVBchNoteShp(DVWPoint(0, 0)); }

// The template argument becomes the new shape's class kind, so each class row of the table gets
// its own plain function pointer.
template <uint8_t Kind> DVShape* MakeClass() { return new DVBchClsShp(DVWPoint(0, 0), Kind); }

}  // namespace

// The table is indexed by tool number, as the trailing comments count. It is sized by
// kBchClsDiagToolCount, so an extra row fails to compile, and a row left out would be zero-filled.
// A row whose maker is null (the relation, adornment and category rows) has no prototype shape
// made from this table. Its other columns are the row's two numbers and its palette group.
const DVBchClsDiagTool kBchClsDiagTools[kBchClsDiagToolCount] = {
    {20253, 30003, kBchTextGroup, MakeText},                              // 0 text
    {20332, 30034, kBchTextGroup, MakeCompartment},                       // 1 compartment
    {20333, 30035, kBchTextGroup, MakeNote},                              // 2 note
    {20335, 30011, kBchClassGroup, MakeClass<kBchClass>},                 // 3
    {20336, 30012, kBchClassGroup, MakeClass<kBchParamClass>},            // 4
    {20337, 30014, kBchClassGroup, MakeClass<kBchInstClass>},             // 5
    {20338, 30013, kBchClassGroup, MakeClass<kBchMetaclass>},             // 6
    {20339, 30015, kBchClassGroup, MakeClass<kBchClassUtility>},          // 7
    {20340, 30016, kBchClassGroup, MakeClass<kBchParamClassUtility>},     // 8
    {20341, 30017, kBchClassGroup, MakeClass<kBchInstClassUtility>},      // 9
    {20343, 30019, kBchRelationGroup, nullptr},                           // 10 association
    {20344, 30020, kBchRelationGroup, nullptr},                           // 11 using
    {20345, 30021, kBchRelationGroup, nullptr},                           // 12 has
    {20346, 30022, kBchRelationGroup, nullptr},                           // 13 inheritance
    {20347, 30023, kBchRelationGroup, nullptr},                           // 14 instantiation
    {20348, 30024, kBchRelationGroup, nullptr},                           // 15 metaclass relation
    {20350, 30036, kBchAdornmentGroup, nullptr},                          // 16 'A'
    {20351, 30037, kBchAdornmentGroup, nullptr},                          // 17 'F'
    {20352, 30038, kBchAdornmentGroup, nullptr},                          // 18 'S'
    {20353, 30039, kBchAdornmentGroup, nullptr},                          // 19 'V'
    {20354, 30018, 0, nullptr},                                           // 20 category
};
