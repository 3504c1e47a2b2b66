/*
 * Wires the object diagram's document, window and canvas to the shared tool table
 * kBchObjDiagTools. The document registers the persistent classes and builds one prototype per
 * table row when it is constructed. Reading a file renews those prototypes and makes each name
 * label by the naming rule, holding the names that differ until the window opens, when they are
 * told and dropped. The canvas maps palette commands to tool numbers with DVBchObjDiagToolIndex
 * and passes any other command to the base canvas.
 */
#include "diagrams/bchobjdg.h"

#include <cstring>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "repository/prjrec.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchdf.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "project/bchmodel.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchobj.h"
#include "platform/os/utf8.h"
#include "drawing/pltitem.h"
#include "shapes/shpfnctr.h"

// Each document constructor calls this, so every registration call below is repeated once per
// diagram constructed.
void RegisterBchObjDiagClasses()
{
    RegisterShapeClasses();
    RegisterBchClsRelClasses();
    RegisterBchObjShpClasses();
    RegisterBchCompartmentClasses();
    RegisterBchNoteClasses();
    RegisterBchLinkClasses();
    RegisterBchMsgClasses();
    RegisterBchDataFlowClasses();
}

// Finds the tool number by a linear search of the table: command 20358, the object tool, gives 3;
// the select command gives -1, and a command in no row gives INT32_MIN, which the canvas reads as
// not a tool.
int32_t DVBchObjDiagToolIndex(int16_t command)
{
    if (command == kSelectToolTag)
        return -1;
    for (int32_t i = 0; i < kBchObjDiagToolCount; ++i)
        if (kBchObjDiagTools[i].Command == command)
            return i;
    return INT32_MIN;
}

// ---- the document -----------------------------------------------------------------------------

DVBchObjDiagDoc::DVBchObjDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord)
    : DVDbDrawDoc(prjData, docRecord)
{
    // Registration comes before AddToolPrototypes, so the classes of the prototype shapes are
    // registered before any prototype is made.
    RegisterBchObjDiagClasses();
    AddToolPrototypes();
}

DVBchObjDiagDoc::~DVBchObjDiagDoc() = default;

DVShape* DVBchObjDiagDoc::MakeToolPrototype(int32_t tool)
{
    // Numbers out of range, negative or 8 and above, give null rather than a placeholder.
    if (tool < 0 || tool >= kBchObjDiagToolCount)
        return nullptr;
    const DVBchClsDiagTool& t = kBchObjDiagTools[tool];
    DVShape* s = t.Make != nullptr ? t.Make() : nullptr;
    // A prototype that cannot be made is replaced by a placeholder, so that numbers never shift.
    return s != nullptr ? s : new DVBchToolPlaceholder;
}

// The default tool is row 0 of the table, the text tool.
DVShape* DVBchObjDiagDoc::GetTool() { return CloneToolPrototype(0); }

DVTopLevelWindow* DVBchObjDiagDoc::MakeWindow() { return new DVBchObjDiagWin; }

char* DVBchObjDiagDoc::GetTitle(char* buffer, int size)
{
    // A null buffer or a size of zero or less writes nothing and returns the buffer as given;
    // otherwise the shown title is copied, bounded by size.
    if (buffer != nullptr && size > 0)
        Utf8CopyBounded(buffer, static_cast<size_t>(size), ShownTitle());
    return buffer;
}

int32_t DVBchObjDiagDoc::ReadContents(DVStream& stream)
{
    DVDrawDoc::ReadContents(stream);
    // Prototypes and name labels are touched only when the base read left no error; the global
    // error code is returned in either case.
    if (!ErrorPending()) {
        BchRenewToolPrototypes(*this, kBchObjDiagTools, kBchObjDiagToolCount);
        // The names held otherwise are kept in heldRaw_ until OpenWindow can tell them in a shown
        // window.
        heldRaw_ = DVBchNameLabelsByRule(this);
    }
    return gError.GetCode();
}

int32_t DVBchObjDiagDoc::OpenWindow()
{
    // Names are told and cleared only when the base open returns 0, so a failed open leaves them
    // held.
    if (DVDbDrawDoc::OpenWindow() == 0) {
        DVBchTellNamesHeldRaw(this, heldRaw_);
        heldRaw_.clear();
    }
    return gError.GetCode();
}

// ---- the window -------------------------------------------------------------------------------

DVBchObjDiagWin::DVBchObjDiagWin()
{
    SetMenuBar(20355);
    SetWinFlags(WSF_SIZE | WSF_CLOSE | WSF_ICONIZABLE);
}

DVBchObjDiagWin::~DVBchObjDiagWin() = default;

// The select item, the text group (its first tool selected), one item per element tool and the
// lock indicator last.
DVShapeCollection* DVBchObjDiagWin::MakePaletteItems()
{
    auto* items = new DVShapeCollection;
    items->Add(MakeSelectItem(kSelectToolTag));
    BchAddToolPaletteItems(items, kBchObjDiagTools, kBchObjDiagToolCount);
    items->Add(MakeIndicatorItem());
    return items;
}

DVDrawCanvas* DVBchObjDiagWin::MakeCanvas() { return new DVBchObjDiagCanvas; }

void DVBchObjDiagWin::OnReadOnlyChanged(uint8_t readOnly)
{
    SetLockIndicator(readOnly);
    // Check-out is offered only while the diagram is read-only, and check-in only while it is
    // editable.
    EnableMenuItem(kCheckOutTag, readOnly != 0);
    EnableMenuItem(kCheckInTag, readOnly == 0);
}

// ---- the canvas -------------------------------------------------------------------------------

DVBchObjDiagCanvas::~DVBchObjDiagCanvas() = default;

int32_t DVBchObjDiagCanvas::GetToolIndex() { return DVBchObjDiagToolIndex(CurrentTool); }

long DVBchObjDiagCanvas::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    // Commands that name no tool go to the base canvas; the select command (-1) and the tool
    // commands become the current tool here.
    if (DVBchObjDiagToolIndex(tag) == INT32_MIN)
        return DVDrawCanvas::OnCommand(tag, shift, control);
    CurrentTool = tag;
    SetToolCursor();
    // The selection is cleared and the menus refreshed only when there is a drawing and it is
    // editable.
    if (Drawing != nullptr && !IsReadOnly()) {
        Drawing->DeselectAll(this);
        if (DVTopLevelWindow* top = GetTopLevelWindow())
            top->UpdateMenusFor(true);
    }
    return 0;
}
