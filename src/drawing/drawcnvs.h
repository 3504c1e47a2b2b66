// DVDrawCanvas: the scrolled pane of a draw window in which a drawing is shown and edited.
//
// It paints the drawing on a white sheet (the drawing size: page size times pages across and down)
// with a light grey surround and, when the specification asks for it, grey page-break lines; the
// shapes come on top and the handles of the selected ones in exclusive-or mode. Mouse presses turn
// into selection, move, resize and creation commands according to the current palette tool, keys
// into page scrolling, Clear and typing. While it exists the drawing's redraw window is the canvas.
//
// Tool numbers (GetToolIndex): -1 the selection tool, 0 or more a tool prototype of the document;
// the plain canvas answers INT32_MIN, no tool at all, so that only control-clicks select.
#pragma once

#include <climits>
#include <cstdint>

#include "framework/window.h"
#include "persistence/zzobj.h"
#include "shapes/shpcol.h"

class DVCollectionChange;
class DVDrawDoc;
class DVDrawWindow;
class DVShapeAttribute;
class DVZoomWindow;

// Commands of the canvas and the palette.
enum : int16_t {
    kZoomInTag = 20118,
    kZoomOutTag = 20119,
    kActualSizeTag = 20120,
    kRefreshTag = 20123,
    kBringToFrontTag = 20032,
    kSendToBackTag = 20033,
    kCutTag = 32027,
    kCopyTag = 32028,
    kPasteTag = 32029,
    kClearTag = 32030,
    kSelectAllTag = 32031,
    kIndicatorToolTag = 20251,
    kSelectToolTag = 20252,
};

// Keys the canvas answers.
enum : int16_t { kKeyBackspace = 8, kKeyTab = 9, kKeyDelete = 127, kKeyPageUp = 305, kKeyPageDown = 306, kKeyDel = 317 };

class DVDrawCanvas : public DVWindow {
public:
    ZZ_PERSISTENT(DVDrawCanvas, 55)
    ZZ_VIRTUAL_TYPE(DVDrawCanvas)
    static void ZZparts(ZZpartRecorder&, const DVDrawCanvas*) {}
    static void ZZfields(ZZfieldVisitor&, DVDrawCanvas&) {}

    DVZoomWindow* aZZbDVZoomLink = nullptr;
    static constexpr auto ZZfirstPtr = &DVDrawCanvas::aZZbDVZoomLink;
    DVShapeCollection* Drawing = nullptr;
    int16_t CurrentTool = kSelectToolTag;

    DVDrawCanvas();
    ~DVDrawCanvas() override;

    // ---- slots behind those of DVWindow
    virtual int32_t GetToolIndex() { return INT32_MIN; }
    // What Copy puts on the open clipboard: the extra formats, the picture and the "DVCN" data,
    // in this order, each of the copy; failures stay pending.
    virtual void PutClipboard(DVShapeCollection* copy);
    virtual void PutClipboardExtra(DVShapeCollection*) {}
    virtual void PutClipboardPicture(DVShapeCollection* copy);
    virtual void PutClipboardData(DVShapeCollection* copy);
    virtual void SetToolCursor();

    // ---- window overrides
    void Created() override;
    long OnCreate() override;
    long OnDestroy() override;
    long OnAfterEvent(EVENT* ev, long result) override;
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnWMouseDbl(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnChar(int16_t ch, int16_t shift, int16_t control) override;
    long OnWUpdate(const DVWRect& r) override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;

    // ---- edit commands, menus and attributes (drawcnvs_edit.cpp)
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    long OnFocus(int16_t active) override;
    void OnReadOnlyChanged(uint8_t readOnly) override;
    long OnPenChange(DVPen pen, uint8_t part) override;
    long OnBrushChange(DVBrush brush, uint8_t part) override;
    long OnFontChange(DVFont font, uint8_t part) override;
    long OnTextColorChange(COLOR color) override;
    long OnBackColorChange(COLOR color) override;
    long OnTextModeChange(int16_t mode) override;
    void UpdateEditMenu() override;
    void UpdatePasteMenu() override;
    void UpdateAttrMenus() override;
    // The Edit and Arrange commands; answers 1 for any other tag.
    long OnEditCommand(int16_t tag);
    // Copies the selection to the clipboard; answers whether the copy went ahead.
    int Copy();
    void Paste();
    // Posts a change of the drawing's shapes as an undoable command (which owns it then).
    void PostCollectionChange(DVCollectionChange* change);
    // Posts an attribute change of the selection, or restyles the current tool's prototype when
    // nothing is selected; the change is taken over either way.
    void ApplyAttributeChange(DVShapeAttribute* change);
    // The document's prototype of the current tool, or null (selection tool or no tool).
    DVShape* GetToolPrototype();

    // ---- the drawing, its size and its zoom
    DVShapeCollection* GetDrawing() const { return Drawing; }
    void SetDrawing(DVShapeCollection* drawing) { Drawing = drawing; }
    DVDrawDoc* GetDrawDoc() const;
    DVDrawWindow* GetDrawWindow() const;
    DVZoomWindow* GetZoomWindow() const { return aZZbDVZoomLink; }
    void UpdateExtent();
    // Magnifies the view, keeping the centre of the selection (else of the visible area) in the
    // middle; the shapes lay themselves out again.
    void SetZoom(float magnification);
    int IsReadOnly() const;
};
