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

#include "app/window.h"
#include "persist/zzobj.h"
#include "shape/shpcol.h"

class DVDrawDoc;
class DVDrawWindow;
class DVZoomWindow;

// Commands of the canvas and the palette.
enum : int16_t {
    kZoomInTag = 20118,
    kZoomOutTag = 20119,
    kActualSizeTag = 20120,
    kRefreshTag = 20123,
    kClearTag = 32030,
    kIndicatorToolTag = 20251,
    kSelectToolTag = 20252,
};

// Keys the canvas answers.
enum : int16_t { kKeyBackspace = 8, kKeyDelete = 127, kKeyPageUp = 305, kKeyPageDown = 306, kKeyDel = 317 };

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
    virtual int PutClipboard() { return 0; }
    virtual int PutClipboardExtra() { return 0; }
    virtual int PutClipboardPicture() { return 0; }
    virtual int PutClipboardData() { return 0; }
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
