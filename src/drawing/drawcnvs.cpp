/*
 * Implements the draw canvas's life cycle, its mouse and key handling, painting and zoom. OnCreate
 * takes the document's drawing and makes the canvas its window, OnDestroy gives that up only while
 * the canvas still holds it, and Created installs a scroller sized to the drawing. Presses and
 * keys become commands that the drawing or a shape builds and the canvas posts; a command that
 * tracks a gesture also receives the press that started it. Painting goes sheet, grey surround,
 * page breaks, shapes, then handles in XOR. Zoom commands go to a linked zoom window when there is
 * one, else the canvas magnifies itself.
 */
#include "drawing/drawcnvs.h"

#include <algorithm>

#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "drawing/zoomwin.h"
#include "foundation/error.h"
#include "framework/command.h"
#include "framework/scroller.h"
#include "framework/tplvlwin.h"
#include "shapes/shpfnctr.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 5

namespace {

// Passed to the scroller as both the horizontal and the vertical line step, in world units.
constexpr int32_t kLineStep = 6500;
// The brush of the surround outside the sheet and the pen of the page-break lines.
constexpr COLOR kLightGrey = 0x0ACCCCCC;
// An unlinked canvas keeps its magnification within the zoom table's range.
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 10.0f;

// Posts the command and gives the press that made it to the newest command of the canvas's
// history: a command that drives a gesture posts its tracker when it starts, and the tracker must
// see the press to follow the drag. The press goes to the hook, not the entry: a command that
// does not track must not hand it back up to the canvas.
void PostAndTrack(DVDrawCanvas* canvas, DVCommand* c, const DVWPoint& p, int16_t shift, int16_t control,
                  int16_t button)
{
    canvas->PostCommand(c);
    if (DVCommand* newest = canvas->GetTopCommand())
        newest->OnWMouseDown(p, shift, control, button);
}

}  // namespace

DVDrawCanvas::DVDrawCanvas()
{
    ZZconstructed(this);
    SetWinFlags(WSF_HSCROLL | WSF_VSCROLL);
    SetWantsFocus(true);
}

DVDrawCanvas::~DVDrawCanvas()
{
    // Leave the zoom window's link before the canvas goes away.
    if (aZZbDVZoomLink != nullptr)
        DVZoomLink.Unlink(aZZbDVZoomLink);
    // The draw window keeps a pointer to its canvas; it is cleared only while it still points at
    // this one, so a canvas that replaced it is kept.
    if (DVDrawWindow* w = GetDrawWindow())
        if (w->Canvas == this)
            w->Canvas = nullptr;
    ZZdestructed(this);
}

DVDrawDoc* DVDrawCanvas::GetDrawDoc() const { return dynamic_cast<DVDrawDoc*>(GetDocument()); }

DVDrawWindow* DVDrawCanvas::GetDrawWindow() const { return dynamic_cast<DVDrawWindow*>(GetTopLevelWindow()); }

int DVDrawCanvas::IsReadOnly() const
{
    DVDrawDoc* d = GetDrawDoc();
    return d != nullptr && d->IsReadOnly();
}

void DVDrawCanvas::SetToolCursor()
{
    // The selection tool shows an arrow and any other tool a cross; nothing is set before the
    // native window exists.
    if (GetWindow() != nullptr)
        xvt_win_set_cursor(GetWindow(), CurrentTool == kSelectToolTag ? CURSOR_ARROW : CURSOR_CROSS);
}

void DVDrawCanvas::Created()
{
    if (DVTopLevelWindow* top = GetTopLevelWindow())
        top->SetFocusHandler(this);
    DVDrawDoc* d = GetDrawDoc();
    // Without a document the scroller falls back to a world of 85000 by 110000.
    const int32_t w = d != nullptr ? d->GetDrawingWidth() : 85000;
    const int32_t h = d != nullptr ? d->GetDrawingHeight() : 110000;
    SetScroller(new DVScroller(this, w, h, kLineStep, kLineStep));
}

long DVDrawCanvas::OnCreate()
{
    if (DVDrawDoc* d = GetDrawDoc())
        Drawing = d->GetDrawing();
    if (Drawing != nullptr)
        Drawing->SetWindow(this);
    SetToolCursor();
    return 0;
}

long DVDrawCanvas::OnDestroy()
{
    // Another canvas may have taken the drawing's window since; only this canvas's own claim is
    // cleared.
    if (Drawing != nullptr && Drawing->GetWindow() == this)
        Drawing->SetWindow(nullptr);
    return 0;
}

long DVDrawCanvas::OnAfterEvent(EVENT* ev, long result)
{
    // After every event is handled it is also passed to xvt_R3FNT_tx_event; the handler's result
    // is returned unchanged.
    if (GetWindow() != nullptr && ev != nullptr)
        xvt_R3FNT_tx_event(GetWindow(), ev);
    return result;
}

void DVDrawCanvas::UpdateExtent()
{
    DVDrawDoc* d = GetDrawDoc();
    if (d != nullptr && GetScroller() != nullptr)
        GetScroller()->SetWorldSize(d->GetDrawingWidth(), d->GetDrawingHeight());
    // Everything is repainted, since the sheet and the surround depend on the drawing size.
    Invalidate(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

long DVDrawCanvas::OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button)
{
    if (Drawing == nullptr)
        return 0;
    const int32_t tool = GetToolIndex();
    // The selection tool, or a control-click with any tool, selects: the drawing builds the select
    // command for the point, and that command gets the press to track.
    if (tool == -1 || control) {
        DVWPoint at = p;
        if (DVCommand* c = Drawing->NewSelectCommand(this, at))
            PostAndTrack(this, c, at, shift, control, button);
        return 0;
    }
    // Any other negative index, such as the plain canvas's INT32_MIN, means no tool, so a plain
    // press does nothing.
    if (tool < 0)
        return 0;
    if (IsReadOnly()) {
        xvt_scr_beep();
        return 0;
    }
    DVDrawDoc* d = GetDrawDoc();
    // A fresh clone of the tool's prototype becomes the new shape.
    DVShape* clone = d != nullptr ? d->CloneToolPrototype(tool) : nullptr;
    if (clone == nullptr)
        return 0;
    DVCommand* c = nullptr;
    // A drag-created shape gets a create command that follows the drag from p; any other shape is
    // moved to p at once and added by a plain shape command, with no tracking.
    if (clone->IsDragCreated()) {
        c = clone->NewCreateCommand(this, Drawing, p);
        if (c != nullptr)
            PostAndTrack(this, c, p, shift, control, button);
    } else {
        clone->MoveTreeTo(p);
        c = clone->NewShapeCommand(this, Drawing);
        if (c != nullptr)
            PostCommand(c);
    }
    // Only a clone that no command took is destroyed, with its whole tree.
    if (c == nullptr) {
        DVDestroyShapeFunctor destroy;
        clone->ApplyTreePost(destroy);
    }
    return 0;
}

long DVDrawCanvas::OnWMouseDbl(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    // Double-clicks act only with the selection tool.
    if (Drawing == nullptr || GetToolIndex() != -1)
        return 0;
    if (DVCommand* c = Drawing->DoubleClick(this, p))
        PostCommand(c);
    return 0;
}

long DVDrawCanvas::OnChar(int16_t ch, int16_t shift, int16_t control)
{
    // The flag tells a virtual key (Page Up, Page Down, Del) from a character with the same code.
    const bool key = gEventVirtualKey != 0;
    // Page scrolling comes before the read-only check, so it works on a read-only drawing too.
    if (key && (ch == kKeyPageUp || ch == kKeyPageDown)) {
        if (GetScroller() != nullptr)
            GetScroller()->VScroll(ch == kKeyPageUp ? SC_PAGE_UP : SC_PAGE_DOWN, 0);
        return 0;
    }
    if (IsReadOnly()) {
        xvt_scr_beep();
        return 0;
    }
    if (Drawing == nullptr)
        return 0;
    // Backspace and Delete characters, or the Del key, run Clear on the selection; with nothing
    // selected they do nothing.
    if (ch == kKeyBackspace || ch == kKeyDelete || (key && ch == kKeyDel)) {
        if (Drawing->NumSelected > 0)
            Command(kClearTag, shift, control);
        return 0;
    }
    // Tab is no text: it starts no typing into the selected shape's name (in an open edit it
    // ends the editing).
    if (Drawing->NumSelected != 1 || ch == kKeyTab)
        return 0;
    // Any other character, with exactly one shape selected, starts typing into it: the typing
    // command is posted first and then given the character that began it.
    DVShape* s = Drawing->GetFirstSelected();
    DVCommand* c = s != nullptr ? s->NewTypingCommand(this, Drawing) : nullptr;
    if (c != nullptr) {
        PostCommand(c);
        c->OnChar(ch, shift, control);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Painting: the sheet, the grey surround, the page breaks, the shapes and the handles

long DVDrawCanvas::OnWUpdate(const DVWRect& r)
{
    if (Drawing == nullptr) {
        Clear(COLOR_WHITE);
        return 0;
    }
    DVDrawDoc* d = GetDrawDoc();
    const int32_t W = d != nullptr ? d->GetDrawingWidth() : 85000;
    const int32_t H = d != nullptr ? d->GetDrawingHeight() : 110000;
    // V is the world rectangle in view; every fill is clipped to it.
    const DVWRect V = GetWorldRect();

    SetDrawMode(M_COPY);
    SetPen(CPEN{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK});
    CBRUSH brush{PAT_SOLID, COLOR_WHITE};
    SetBrush(&brush);
    // Only the part of the area in view is drawn; an empty or inverted cut is skipped.
    auto fill = [&](const DVWRect& area) {
        const DVWRect cut = area & V;
        if (!cut.IsZero() && cut.IsNormal())
            DrawRect(cut);
    };
    // The white sheet of W by H, then grey strips to its right and below it, reaching out to
    // INT32_MAX.
    fill(DVWRect(0, 0, W, H));
    brush.color = kLightGrey;
    SetBrush(&brush);
    fill(DVWRect(W, 0, INT32_MAX, H));
    fill(DVWRect(0, H, INT32_MAX, INT32_MAX));

    // Breaks fall at multiples of the page size inside the sheet: with 3 pages down, lines at 1
    // and 2 page heights. Products are taken in 64 bits so they cannot overflow; lines before the
    // view are skipped and the loop stops once past it, and a zero page size draws none.
    if (d != nullptr && d->ShowsPageBreaks()) {
        SetPen(CPEN{2, PAT_SOLID, P_SOLID, kLightGrey});
        const int32_t pageH = d->GetPageHeight();
        for (int32_t i = 1; i < d->GetPagesDown() && pageH > 0; ++i) {
            const int64_t y = static_cast<int64_t>(i) * pageH;
            if (y < V.top)
                continue;
            if (y > V.bottom)
                break;
            DrawLine(DVWPoint(V.left, static_cast<int32_t>(y)), DVWPoint(V.right, static_cast<int32_t>(y)));
        }
        const int32_t pageW = d->GetPageWidth();
        for (int32_t i = 1; i < d->GetPagesAcross() && pageW > 0; ++i) {
            const int64_t x = static_cast<int64_t>(i) * pageW;
            if (x < V.left)
                continue;
            if (x > V.right)
                break;
            DrawLine(DVWPoint(static_cast<int32_t>(x), V.top), DVWPoint(static_cast<int32_t>(x), V.bottom));
        }
    }

    // Shapes paint in copy mode within r; handles go in XOR so that drawing them again erases
    // them, and copy mode is restored afterwards.
    Drawing->Draw(this, &r);
    SetDrawMode(M_XOR);
    Drawing->DrawHandles(this, &r);
    SetDrawMode(M_COPY);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Zoom

long DVDrawCanvas::OnCommand(int16_t tag, int16_t, int16_t)
{
    DVZoomWindow* zoom = GetZoomWindow();
    switch (tag) {
    case kZoomInTag:
        // Unlinked, the canvas doubles its horizontal magnification up to kMaxZoom: 4 becomes 8,
        // and 8 becomes 10.
        if (zoom != nullptr)
            zoom->ZoomIn();
        else
            SetZoom(std::min(GetHorzMag() * 2.0f, kMaxZoom));
        return 0;
    case kZoomOutTag:
        if (zoom != nullptr)
            zoom->ZoomOut();
        else
            SetZoom(std::max(GetHorzMag() / 2.0f, kMinZoom));
        return 0;
    case kActualSizeTag:
        if (zoom != nullptr)
            zoom->ActualSize();
        else
            SetZoom(1.0f);
        return 0;
    case kRefreshTag:
        if (DVDrawDoc* d = GetDrawDoc())
            d->Refresh();
        return 0;
    default:
        // Other tags go to the edit commands, whose answer is returned.
        return OnEditCommand(tag);
    }
}

void DVDrawCanvas::SetZoom(float magnification)
{
    if (Drawing == nullptr)
        return;
    // The centre of what the canvas shows of the world: zoomed far out, the visible rectangle
    // reaches far past the world, and its own centre would lead the new view off the drawing.
    DVWRect shown = GetWorldRect();
    if (DVScroller* s = GetScroller()) {
        // The view is clipped to the world: a view of 0 to 200000 over a world 85000 wide becomes
        // 0 to 85000, centre 42500. Left and top are clamped too, so a view that starts beyond the
        // world still gives a normal rectangle.
        shown.right = std::min(shown.right, s->WorldWidth());
        shown.bottom = std::min(shown.bottom, s->WorldHeight());
        shown.left = std::min(shown.left, shown.right);
        shown.top = std::min(shown.top, shown.bottom);
    }
    DVWPoint focus = shown.Center();
    // With a selection, the centre of its bounds is kept in the middle instead.
    if (Drawing->NumSelected > 0) {
        DVWRect b;
        Drawing->GetBounds(b, kWalkSelected);
        focus = b.Center();
    }
    SetMag(magnification, &focus);
    // The shapes lay themselves out again for the new magnification.
    Drawing->UpdateLayout(this);
}
