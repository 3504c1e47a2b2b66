// The object diagram's tools, in tool-number order. The palette, the canvas's command-to-tool map
// and the document's prototypes are all made from this table.
#include "diagrams/bchcomp.h"
#include "diagrams/bchdf.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchobj.h"
#include "diagrams/bchobjdg.h"
#include "shapes/txtshp.h"

namespace {

DVShape* MakeText()
{
    auto* t = new DVTextShape(DVWRect(0, 0, 0, 0), nullptr);
    t->SetFontSize(9);
    return t;
}

DVShape* MakeCompartment() { return new DVBchCompartment; }
DVShape* MakeNote() { return new DVBchNoteShp(DVWPoint(0, 0)); }
DVShape* MakeObject() { return new DVBchObjShp(DVWPoint(0, 0)); }
DVShape* MakeLink() { return new DVBchLinkShp; }
DVShape* MakeSelfLink() { return new DVBchSelfLinkShp(DVWPoint(0, 0)); }
DVShape* MakeMessage() { return new DVBchMsgShp(DVWPoint(0, 0)); }
DVShape* MakeDataFlow() { return new DVBchDataFlowShp(DVWPoint(0, 0)); }

}  // namespace

const DVBchClsDiagTool kBchObjDiagTools[kBchObjDiagToolCount] = {
    {20253, 30003, kBchTextGroup, MakeText},          // 0 text
    {20332, 30034, kBchTextGroup, MakeCompartment},   // 1 compartment
    {20333, 30035, kBchTextGroup, MakeNote},          // 2 note
    {kBchObjectTool, 30029, 0, MakeObject},           // 3 object
    {kBchLinkTool, 30030, 0, MakeLink},               // 4 link
    {20360, 30031, 0, MakeSelfLink},                  // 5 self link
    {kBchMessageTool, 30032, 0, MakeMessage},         // 6 message
    {20362, 30033, 0, MakeDataFlow},                  // 7 data flow
};
