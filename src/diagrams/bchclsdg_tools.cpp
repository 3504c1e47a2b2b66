// The class diagram's tools, in tool-number order. The palette, the canvas's command-to-tool map
// and the document's prototypes are all made from this table.
#include "diagrams/bchclsdg.h"

#include "diagrams/bchcat.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchprop.h"
#include "diagrams/bchrelsh.h"
#include "shapes/txtshp.h"

namespace {

// The text tool's prototype uses an empty rectangle with 9-point font.
DVShape* MakeText()
{
    auto* t = new DVTextShape(DVWRect(0, 0, 0, 0), nullptr);
    t->SetFontSize(9);
    return t;
}

DVShape* MakeCompartment() { return new DVBchCompartment; }
DVShape* MakeNote() { return new DVBchNoteShp(DVWPoint(0, 0)); }

// One maker is instantiated per class kind, so each table row can hold a plain function pointer
// with no arguments.
template <uint8_t Kind> DVShape* MakeClass() { return new DVBchClsShp(DVWPoint(0, 0), Kind); }
// The shape part of a relation.
template <uint8_t Kind> DVShape* MakeRelation() { return static_cast<DVLineShape*>(new DVBchClsRelShp(Kind)); }
// The adornment's letter is fixed per maker; rows 16 to 19 pass A, F, S and V.
template <char Letter> DVShape* MakeAdornment() { return new DVBchPropShp(DVWPoint(0, 0), Letter); }
// The cast makes the result reach DVShape through the DVRectShape base.
DVShape* MakeCategory() { return static_cast<DVRectShape*>(new DVBchCatShp(DVWPoint(0, 0))); }

}  // namespace

// A row's index is its tool number. Rows of one group must be adjacent, because the palette
// builder makes one group item per run of equal groups; splitting a group would give it two items.
// A run's first row is the tool its group item shows first. The category row has group 0, so it
// gets a palette item of its own.
const DVBchClsDiagTool kBchClsDiagTools[kBchClsDiagToolCount] = {
    {20253, 30003, kBchTextGroup, MakeText},                              // 0 text
    {20332, 30034, kBchTextGroup, MakeCompartment},                       // 1 compartment
    {20333, 30035, kBchTextGroup, MakeNote},                              // 2 note
    {kBchClassTool, 30011, kBchClassGroup, MakeClass<kBchClass>},         // 3
    {20336, 30012, kBchClassGroup, MakeClass<kBchParamClass>},            // 4
    {20337, 30014, kBchClassGroup, MakeClass<kBchInstClass>},             // 5
    {20338, 30013, kBchClassGroup, MakeClass<kBchMetaclass>},             // 6
    {20339, 30015, kBchClassGroup, MakeClass<kBchClassUtility>},          // 7
    {20340, 30016, kBchClassGroup, MakeClass<kBchParamClassUtility>},     // 8
    {20341, 30017, kBchClassGroup, MakeClass<kBchInstClassUtility>},      // 9
    {kBchAssociationTool, 30019, kBchRelationGroup, MakeRelation<0>},     // 10 association
    {kBchUsingTool, 30020, kBchRelationGroup, MakeRelation<1>},           // 11 using
    {kBchHasTool, 30021, kBchRelationGroup, MakeRelation<2>},             // 12 has
    {kBchInheritanceTool, 30022, kBchRelationGroup, MakeRelation<3>},     // 13 inheritance
    {20347, 30023, kBchRelationGroup, MakeRelation<4>},                   // 14 instantiation
    {20348, 30024, kBchRelationGroup, MakeRelation<5>},                   // 15 metaclass relation
    {kBchAdornATool, 30036, kBchAdornmentGroup, MakeAdornment<'A'>},      // 16 'A'
    {20351, 30037, kBchAdornmentGroup, MakeAdornment<'F'>},               // 17 'F'
    {20352, 30038, kBchAdornmentGroup, MakeAdornment<'S'>},               // 18 'S'
    {20353, 30039, kBchAdornmentGroup, MakeAdornment<'V'>},               // 19 'V'
    {kBchCategoryTool, 30018, 0, MakeCategory},                           // 20 category
};
