// The object diagram: its document, window and canvas.
//
// DVBchObjDiagDoc is the database-bound draw document of one object diagram of a category: eight
// tools (text, compartment, note, object, link, self link, message, data flow), the title
// "<category> : <diagram>" and the object diagram window. Its commands are those of the
// database-bound draw document.
//
// DVBchObjDiagWin is its draw window: the object-diagram palette (the select tool, the text group
// with compartment and note, one item per element tool, the lock indicator) and menu bar 20355.
// DVBchObjDiagCanvas turns the palette's commands into the current tool; unlike the class
// diagram's canvas it puts copied shapes on the clipboard, so they can be pasted.
//
// Wiring a tool: give its row of kBchObjDiagTools (bchobjdg_tools.cpp) the maker of its prototype;
// a row without one gets a placeholder that creates nothing, and a diagram read back replaces
// stored placeholders by the tools' own prototypes.
#pragma once

#include <cstdint>
#include <vector>

#include "diagrams/bchclsdg.h"
#include "diagrams/bchelem.h"
#include "drawing/drawcnvs.h"
#include "drawing/drawdoc_db.h"
#include "drawing/drawwin.h"

inline constexpr int32_t kBchObjDiagToolCount = 8;
// The object diagram's tools in tool-number order (Group is the text group or 0).
extern const DVBchClsDiagTool kBchObjDiagTools[kBchObjDiagToolCount];
// Commands of palette tools that code drawing an object diagram chooses (rows of kBchObjDiagTools).
enum : int16_t { kBchObjectTool = 20358, kBchLinkTool = 20359, kBchMessageTool = 20361 };

class DVBchObjDiagDoc : public DVDbDrawDoc {
public:
    DVBchObjDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord);
    ~DVBchObjDiagDoc() override;

    DVTopLevelWindow* MakeWindow() override;
    char* GetTitle(char* buffer, int size) override;
    int32_t GetToolCount() override { return kBchObjDiagToolCount; }
    DVShape* MakeToolPrototype(int32_t tool) override;
    DVShape* GetTool() override;
    const char* GetDocType() override { return "Booch Object Diagram"; }
    // Reading takes each name label as the rule of names makes it; the window, once shown, tells
    // the names that were held otherwise.
    int32_t ReadContents(DVStream& stream) override;
    int32_t OpenWindow() override;

private:
    std::vector<DVBchHeldName> heldRaw_;
};

class DVBchObjDiagWin : public DVDrawWindow {
public:
    DVBchObjDiagWin();
    ~DVBchObjDiagWin() override;

    void OnReadOnlyChanged(uint8_t readOnly) override;
    DVShapeCollection* MakePaletteItems() override;
    DVDrawCanvas* MakeCanvas() override;
};

class DVBchObjDiagCanvas : public DVDrawCanvas {
public:
    DVBchObjDiagCanvas() = default;
    ~DVBchObjDiagCanvas() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    int32_t GetToolIndex() override;
};

// The object diagram's tool number of a palette command: -1 the selection tool, INT32_MIN no tool.
int32_t DVBchObjDiagToolIndex(int16_t command);

// Registers every persistent class an object diagram's file may hold.
void RegisterBchObjDiagClasses();
