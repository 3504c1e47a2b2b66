/*
 * Builds the draw document's top-level window and forwards its events. On creation it makes the
 * palette pane, then the canvas pane to the palette's right and sized to the client area less the
 * scroll bars, then the zoom pane under the palette, linked to the canvas. The order matters: the
 * canvas and zoom panes read Palette's rectangles, and the zoom link needs Canvas, so each pane
 * uses fields the earlier ones set. Character and command events also go on to the focus handler,
 * and the lock indicator's picture follows the read-only state.
 */
#include "drawing/drawwin.h"

#include <cstdio>
#include <new>

#include "drawing/drawcnvs.h"
#include "drawing/plt.h"
#include "drawing/pltitem.h"
#include "drawing/zoomwin.h"
#include "foundation/error.h"
#include "framework/command.h"
#include "shapes/shpfnctr.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 4

namespace {

// The pane's title: "<window title>: <what>".
void TitlePane(DVWindow* pane, const char* windowTitle, const char* what)
{
    // The title is cut to the 300-byte buffer by snprintf rather than overrunning it.
    char title[300];
    snprintf(title, sizeof title, "%s: %s", windowTitle != nullptr ? windowTitle : "", what);
    pane->SetTitle(title);
}

void DeleteItems(DVShapeCollection* items)
{
    // Used only on failure paths before the palette holds the items: the shapes are destroyed,
    // then the collection itself.
    items->DestroyAll();
    delete items;
}

}  // namespace

// The palette classes are registered before any palette item can be made; RegisterPltClasses does
// its work only on the first call.
DVDrawWindow::DVDrawWindow() { RegisterPltClasses(); }

long DVDrawWindow::Close()
{
    if (Canvas != nullptr)
        if (DVCommand* c = Canvas->GetTopCommand())
            c->OnClose();   // an open text edit ends and is done; other commands ignore it
    return DVTopLevelWindow::Close();
}

long DVDrawWindow::OnAfterEvent(EVENT* ev, long result)
{
    if (GetWindow() == nullptr || ev == nullptr)
        return result;
    xvt_R3FNT_tx_event(GetWindow(), ev);
    // Keys and menu commands come to this window and go on to its focus handler, the canvas: the
    // text edits open on the canvas (typing into a shape) take them from there.
    if (ev->type == E_CHAR || ev->type == E_COMMAND) {
        DVEventHandler* focus = GetFocusHandler();
        // A focus handler that is this window, or shares its native window, is skipped, so no
        // window gets the same event twice.
        if (focus != nullptr && focus != this && focus->GetWindow() != nullptr && focus->GetWindow() != GetWindow())
            xvt_R3FNT_tx_event(focus->GetWindow(), ev);
    }
    return result;
}

long DVDrawWindow::OnCreate() { return CreatePanes(); }

long DVDrawWindow::OnWUpdate(const DVWRect&)
{
    // Only the window's own background is painted; the panes draw themselves.
    Clear(COLOR_WHITE);
    return 0;
}

void DVDrawWindow::OnReadOnlyChanged(uint8_t readOnly) { SetLockIndicator(readOnly); }

long DVDrawWindow::CreatePanes()
{
    CreatePalettePane();
    CreateCanvasPane();
    CreateZoomPane();
    return 0;
}

DVTpLvlPaletteWindow* DVDrawWindow::MakePaletteWindow() { return new DVTpLvlPaletteWindow; }

void DVDrawWindow::CreatePalettePane()
{
    DVShapeCollection* items = MakePaletteItems();
    if (items == nullptr)
        return;
    // The functor loads pictures for the items the filter passes, before SetUp lays them out and
    // sizes the palette from their bounds.
    DVLoadPixmapFunctor load(this);
    DVTopLevelTreeFilter everyItem(load);
    items->ForEach(everyItem);
    DVTpLvlPaletteWindow* palette = MakePaletteWindow();
    if (palette == nullptr) {
        DeleteItems(items);
        return;
    }
    TitlePane(palette, GetTitle(), "Palette");
    // The palette is made off-screen; SetUp moves it into place.
    RCT r{-500, -500, -50, -50};
    if (palette->CreateWin(GetWindow(), &r) == nullptr) {
        DeleteItems(items);
        delete palette;
        return;
    }
    // Palette is set only once creation succeeds, so the later panes place themselves by it only
    // when it really exists.
    Palette = palette;
    // From here the palette holds the items; the top palette's destructor destroys them.
    palette->SetUp(items, DVWPoint(0, 0), nullptr, nullptr, false);
    // The column is as wide as the zoom window under the palette needs.
    RCT o{0, 0, 0, 0};
    palette->GetOuterRect(&o);
    const int need = DVZoomWindow::ColumnWidth(palette);
    // Example: outer width 40 pixels and need 60 give dx as the world length of 10 pixels, so each
    // item moves 10 pixels right and the right edge goes to left + 60.
    if (o.right - o.left < need) {
        // The pictures stand in the middle of the wider column.
        const int32_t dx = palette->GetTransform().DevToWorldLenH(static_cast<int16_t>((need - (o.right - o.left)) / 2));
        for (int32_t i = 0; i < items->NumShapes; ++i)
            items->GetNth(i)->MoveTreeBy(DVWPoint(dx, 0));
        o.right = static_cast<int16_t>(o.left + need);
        palette->MoveWorld(palette->GetTransform().DevToWorld(o));
    }
}

void DVDrawWindow::CreateCanvasPane()
{
    DVDrawCanvas* canvas = MakeCanvas();
    if (canvas == nullptr)
        return;
    TitlePane(canvas, GetTitle(), "Canvas");
    RCT client{0, 0, 0, 0};
    GetClientRect(&client);
    RCT r{0, 0, 0, 0};
    if (Palette != nullptr) {
        RCT outer{0, 0, 0, 0};
        Palette->GetOuterRect(&outer);
        r.left = outer.right;
    }
    // The canvas stops short of the client's right and bottom by the scroll bar sizes less one;
    // with client.right 600 and a bar width of 16 the right edge is 585.
    r.right = static_cast<int16_t>(client.right - canvas->VScrollBarWidth() + 1);
    r.bottom = static_cast<int16_t>(client.bottom - canvas->HScrollBarHeight() + 1);
    canvas->SetRightAttach(1);
    canvas->SetBottomAttach(1);
    // Canvas is set before CreateWin and cleared again when creation fails, so it never names a
    // pane that has no window.
    Canvas = canvas;
    if (canvas->CreateWin(GetWindow(), &r) == nullptr) {
        Canvas = nullptr;
        delete canvas;
    }
}

void DVDrawWindow::CreateZoomPane()
{
    auto* zoom = new DVZoomWindow(NewZoomTable(), kZoomLevels, kZoomLevel100, kZoomLevel100, kZoomPageStep);
    if (zoom == nullptr)
        return;
    TitlePane(zoom, GetTitle(), "Zoom");
    // Without a palette the zoom pane stands at the window's origin, 90 by 30 pixels.
    RCT r{0, 0, 90, 30};
    if (Palette != nullptr) {
        RCT pc{0, 0, 0, 0};
        Palette->GetClientRect(&pc);
        // PNT is {v, h}: the palette's client corners go into the drawing window's pixels, so the
        // zoom pane matches the palette's width, starting 2 pixels under it and 90 tall (bottom
        // 400 gives 402 to 492).
        PNT corners[2] = {{pc.top, pc.left}, {pc.bottom, pc.right}};
        xvt_vobj_translate_points(Palette->GetWindow(), GetWindow(), corners, 2);
        r.left = corners[0].h;
        r.right = corners[1].h;
        r.top = static_cast<int16_t>(corners[1].v + 2);
        r.bottom = static_cast<int16_t>(corners[1].v + 92);
    }
    if (zoom->CreateWin(GetWindow(), &r) == nullptr) {
        delete zoom;
        return;
    }
    // Without a canvas there is no link, and GetZoomWindow, which asks the canvas, answers null.
    if (Canvas != nullptr)
        DVZoomLink.Link(zoom, Canvas);
}

DVZoomWindow* DVDrawWindow::GetZoomWindow() const { return Canvas != nullptr ? Canvas->GetZoomWindow() : nullptr; }

void DVDrawWindow::InvalidateCanvas()
{
    if (Canvas != nullptr)
        Canvas->Invalidate(nullptr);
}

void DVDrawWindow::SetLockIndicator(int readOnly)
{
    if (IndicatorItem == nullptr)
        return;
    // Only the item's own bounds are repainted after its picture is swapped.
    IndicatorItem->Pixmap.Reset(readOnly ? kReadOnlyImage : kWritableImage, Palette);
    if (Palette != nullptr) {
        DVWRect b;
        IndicatorItem->GetBounds(b);
        Palette->Invalidate(&b);
    }
}

DVPaletteItem* DVDrawWindow::MakeSelectItem(uint32_t command)
{
    auto* item = new DVPaletteItem(kSelectImage, command, command, DVPaletteItem::kSelectable, nullptr);
    // Starting selected makes this the palette's initial item: SetUp takes InitItem from the first
    // selected item.
    item->Selected = 1;
    return item;
}

DVPaletteItem* DVDrawWindow::MakeIndicatorItem()
{
    // The item is remembered so that SetLockIndicator can swap its picture later.
    IndicatorItem = new DVPaletteItem(kWritableImage, kIndicatorToolTag, kIndicatorToolTag, 0, nullptr);
    return IndicatorItem;
}
