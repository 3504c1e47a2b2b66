// The class diagram: its document, window and canvas.
//
// DVBchClsDiagDoc is the database-bound draw document of one class diagram of a category. It names
// the diagram's tools (tool n is prototype n, made from the tool table below), titles the window
// "<category> : <diagram>", makes the class diagram window and carries out the Actions menu: code
// generation, specification reports, opening the generated files, attaching and exporting classes
// and the category's source directory.
//
// DVBchClsDiagWin is its draw window: the class-diagram palette, menu bar 20312 and the Options
// menu of code generation. DVBchClsDiagCanvas turns the palette's commands into the current tool
// and maps them to tool numbers through the same table.
//
// Adding or wiring a tool: give its row of kBchClsDiagTools (bchclsdg_tools.cpp) the maker of its
// prototype. The palette, the command-to-tool map and the document's prototypes all follow the
// table; a row without a maker gets a placeholder prototype that creates nothing, so that tool
// numbers never shift.
#pragma once

#include <cstdint>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc_db.h"
#include "drawing/drawwin.h"
#include "foundation/error.h"
#include "foundation/refcnt.h"
#include "shapes/absrect.h"

class DVBchOutFile;

// One tool of the class diagram: its palette command and picture, the group of the palette it
// sits in, and the maker of its prototype (null: a placeholder).
struct DVBchClsDiagTool {
    int16_t Command;
    uint32_t Pixmap;
    int16_t Group;   // the group item's Id, 0 for a palette item of its own
    DVShape* (*Make)();
};

inline constexpr int32_t kBchClsDiagToolCount = 21;
extern const DVBchClsDiagTool kBchClsDiagTools[kBchClsDiagToolCount];

// After reading a diagram of the given tools: the stored prototypes of placeholders, or of other
// classes than their tools make, give way to the tools' own. Shared by the class and object
// diagrams.
void BchRenewToolPrototypes(DVDrawDoc& doc, const DVBchClsDiagTool* tools, int32_t count);

// Adds the palette items of the given tools to items, in tool order: one item per tool outside a
// group, and one group item per run of tools of one group, its first tool selected. Shared by the
// class and object diagrams.
void BchAddToolPaletteItems(DVShapeCollection* items, const DVBchClsDiagTool* tools, int32_t count);

// Commands of the Actions and Options menus.
enum : int16_t {
    kGenerateCodeTag = 20315,
    kGenerateSpecsTag = 20316,
    kOpenHeaderTag = 20317,
    kOpenBodyTag = 20318,
    kAttachClassTag = 20319,
    kExportClassTag = 20320,
    kSourceDirectoryTag = 20323,
    kSourceExtensionsTag = 20324,
    kHeaderCopyrightTag = 20326,
    kBodyCopyrightTag = 20327,
    kMakeBackupsTag = 20328,
    kGenCleanCodeTag = 20329,
    kAttributesFirstTag = 20330,
};

// Palette groups of the class diagram.
enum : int16_t { kBchTextGroup = 20331, kBchClassGroup = 20334, kBchRelationGroup = 20342, kBchAdornmentGroup = 20349 };
// Commands of palette tools that code drawing a class diagram chooses (rows of kBchClsDiagTools).
enum : int16_t {
    kBchClassTool = 20335,
    kBchAssociationTool = 20343,
    kBchUsingTool = 20344,
    kBchHasTool = 20345,
    kBchInheritanceTool = 20346,
    kBchAdornATool = 20350,
    kBchCategoryTool = 20354,
};

// The prototype of a tool whose element is not there yet: a bare shape whose clone gives no
// command, so choosing the tool and clicking creates nothing. Stored like an empty rectangle; a
// diagram read back replaces it with the tool's own prototype.
class DVBchToolPlaceholder : public DVRectShape {
public:
    DVBchToolPlaceholder() : DVRectShape(DVWRect(0, 0, 0, 0), nullptr) {}
    DVBchToolPlaceholder(const DVBchToolPlaceholder& other) = default;
    DVShape* Clone() override { return new DVBchToolPlaceholder(*this); }
    int IsDragCreated() override { return 0; }
    DVCommand* NewCreateCommand(DVWindow*, DVShapeCollection*, const DVWPoint&) override { return nullptr; }
    DVCommand* NewShapeCommand(DVWindow*, DVShapeCollection*) override { return nullptr; }
};

class DVBchClsDiagDoc : public DVDbDrawDoc {
public:
    DVBchClsDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord);
    ~DVBchClsDiagDoc() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    DVTopLevelWindow* MakeWindow() override;
    // Opens the window, then tells the shapes of elements that the category's store does not hold.
    int32_t OpenWindow() override;
    char* GetTitle(char* buffer, int size) override;
    int32_t GetToolCount() override { return kBchClsDiagToolCount; }
    DVShape* MakeToolPrototype(int32_t tool) override;
    DVShape* GetTool() override;
    const char* GetDocType() override { return "Booch Class Diagram"; }
    int32_t ReadContents(DVStream& stream) override;

    // ---- the Actions menu
    void GenerateCode();
    void GenerateSpecs();
    void OpenHeader();
    void OpenBody();
    void AttachClass();
    void ExportClass();
    void SourceDirectory();
};

class DVBchClsDiagWin : public DVDrawWindow {
public:
    DVBchClsDiagWin();
    ~DVBchClsDiagWin() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    void OnReadOnlyChanged(uint8_t readOnly) override;
    DVShapeCollection* MakePaletteItems() override;
    DVDrawCanvas* MakeCanvas() override;

private:
    void AskCopyrightFile(bool header);
    void Toggle(int16_t tag);
};

class DVBchClsDiagCanvas : public DVDrawCanvas {
public:
    DVBchClsDiagCanvas() = default;
    ~DVBchClsDiagCanvas() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    int32_t GetToolIndex() override;
    // Class-diagram shapes cannot be pasted: no shape data goes to the clipboard.
    void PutClipboardData(DVShapeCollection*) override {}
};

// The tool number of a palette command: -1 the selection tool, INT32_MIN no tool.
int32_t DVBchClsDiagToolIndex(int16_t command);

// Registers every persistent class a class diagram's file may hold.
void RegisterBchClsDiagClasses();
