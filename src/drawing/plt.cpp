/*
 * Runs the palette windows. Each palette lays out its items as a column, draws them with the
 * selected one inverted, and follows the pointer through a gesture. The top palette queues raw
 * mouse events and drains them into whichever palette is active. A gesture starts only on the top
 * palette, moves through sub-palettes that group items take from the top palette's pool, and ends
 * in PointerReleased. That method lets the chosen item be adopted by its parents, hides the opened
 * chain back to the top, and only then posts the command. Sub-palettes are made on the top
 * palette's first SetUp, one per level of item depth below the top, and wait off-screen in the
 * pool between uses.
 */
#include "drawing/plt.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "drawing/pltitem.h"
#include "foundation/error.h"
#include "framework/tplvlwin.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 0

// ---------------------------------------------------------------------------------------------
// One column of items

DVPaletteWindow::DVPaletteWindow() : PltTimer(this, 1)
{
    ZZconstructed(this);
    PltTimer.SetPeriod(kPaletteDelayTicks);
}

DVPaletteWindow::~DVPaletteWindow()
{
    // The timer is unlinked first so that it cannot fire into a window that is being destroyed.
    PltTimer.Unlink();
    // A pooled sub-palette that goes before its top palette leaves the pool.
    if (aZZfDVPltCol != nullptr && TopPalette != nullptr && TopPalette != this)
        DVPltCol.Delete(TopPalette, this);
    ZZdestructed(this);
}

void DVPaletteWindow::Layout()
{
    if (Items == nullptr)
        return;
    DVWPoint at(0, 0);
    // Each item is updated, then moved so its top-left sits at the running point; the next item
    // starts its height plus a two-pixel gap below. With items 300 and 200 high and a gap of 20,
    // the tops are 0, 320 and 540.
    const int32_t gap = GetTransform().DevToWorldLenV(2);
    for (int32_t i = 0; i < Items->NumShapes; ++i) {
        DVShape* s = Items->GetNth(i);
        // The column ends at the first missing item.
        if (s == nullptr)
            break;
        s->UpdateLayout(this);
        DVWRect b;
        s->GetBounds(b);
        s->MoveBy(at - b.TopLeft());
        at.v += b.Height() + gap;
    }
}

void DVPaletteWindow::SetUp(DVShapeCollection* items, const DVWPoint& at, DVPaletteWindow* opener,
                            DVTpLvlPaletteWindow* top, bool chooseInit)
{
    Items = items;
    CurItem = nullptr;
    // InitItem is the item restored when the button comes up over no item.
    InitItem = items != nullptr ? static_cast<DVPaletteItem*>(items->GetFirstSelected()) : nullptr;
    ChooseInit = chooseInit ? 1 : 0;
    // The drawing window's own palette is set up with no top and keeps the TopPalette = this that
    // its constructor set; sub-palettes are given their top.
    if (top != nullptr)
        TopPalette = top;
    Opener = opener;
    Layout();
    // The window is the union of what its items draw, in this window's pixels: sized from the
    // items' world bounds, it came out a pixel short of some pictures, which lost their right
    // edges.
    const DVViewportXform& x = GetTransform();
    // right and bottom are the largest device edges of the items, measured from the column's
    // origin. With the origin at v 100, h 50 and items reaching 40 right and 200 down, the window
    // is 100, 50 to 300, 90.
    int right = 0;
    int bottom = 0;
    for (int32_t i = 0; items != nullptr && i < items->NumShapes; ++i) {
        DVShape* s = items->GetNth(i);
        if (s == nullptr)
            break;
        DVWRect b;
        s->GetBounds(b);
        const RCT d = x.WorldToDev(b);
        right = std::max<int>(right, d.right);
        bottom = std::max<int>(bottom, d.bottom);
    }
    const PNT origin = x.WorldToDev(at);
    const RCT r{origin.v, origin.h, static_cast<int16_t>(origin.v + bottom), static_cast<int16_t>(origin.h + right)};
    // The window is raised before it moves, so a sub-palette shows above the panes it overlaps.
    Raise();
    MoveWorld(x.DevToWorld(r));
    Invalidate(nullptr);
}

// A sub-palette goes out of sight and back into its top palette's pool; hiding climbs to the
// palette that opened it, up to the top palette, which becomes active again.
void DVPaletteWindow::Hide()
{
    StopTimer();
    // The window is moved far off-screen rather than destroyed, so the pool can reuse it.
    MoveWorld(DVWRect(-50000, -50000, -10000, -10000));
    Items = nullptr;
    CurItem = nullptr;
    // Opener is cleared before it is hidden, so that each palette in the chain is hidden once; the
    // climb ends at the top palette, whose Hide only makes itself active.
    DVPaletteWindow* opener = Opener;
    Opener = nullptr;
    if (opener != nullptr)
        opener->Hide();
    if (TopPalette != nullptr && TopPalette != this)
        TopPalette->AddFreePalette(this);
}

DVPaletteItem* DVPaletteWindow::ItemAt(const DVWPoint& p)
{
    if (Items == nullptr)
        return nullptr;
    return static_cast<DVPaletteItem*>(Items->FindShape(this, p));
}

void DVPaletteWindow::StopTimer() { PltTimer.Unlink(); }

void DVPaletteWindow::StartTimer()
{
    PltTimer.Restart();
    PltTimer.Link();
}

void DVPaletteWindow::PointerMoved(const DVWPoint& p)
{
    // The top palette answers presses, not moves, so a move drained to it while it is active does
    // nothing.
    if (TopPalette == this || Items == nullptr)
        return;
    DVPaletteItem* previous = CurItem;
    CurItem = ItemAt(p);
    // A non-selectable item or empty space leaves nothing selected.
    if (CurItem != nullptr && CurItem->IsSelectable())
        ShowCurrent();
    else
        Items->DeselectAll(this);
    // Staying on the same item keeps a running timer going and does not open its sub-palette
    // again.
    if (CurItem == previous)
        return;
    // Leaving an item cancels any delayed opening that was pending for it.
    StopTimer();
    if (CurItem == nullptr)
        return;
    if (CurItem->OpensAfterDelay())
        StartTimer();
    else
        CurItem->OpenSubPalette(this);
}

void DVPaletteWindow::TimerExpired(int32_t)
{
    // The timer is one-shot for a gesture: it is stopped before the sub-palette opens.
    StopTimer();
    if (CurItem != nullptr)
        CurItem->OpenSubPalette(this);
}

void DVPaletteWindow::PointerReleased(int16_t shift, int16_t control, int16_t)
{
    StopTimer();
    uint32_t cmd = 0;
    DVTpLvlPaletteWindow* top = TopPalette;
    // A release over an item chooses it. A release over nothing reselects the initial item and
    // chooses it only when ChooseInit is set.
    if (CurItem != nullptr) {
        cmd = CurItem->CmndId;
        CurItem->Adopt(top);
    } else if (InitItem != nullptr && Items != nullptr) {
        Items->Select(InitItem, this);
        if (ChooseInit) {
            cmd = InitItem->CmndId;
            InitItem->Adopt(top);
        }
    }
    // The palettes are hidden and the top made active before the command is posted, so the command
    // runs with the palette chain already closed.
    Hide();
    // Command 0 means nothing was chosen, and nothing is posted.
    if (cmd != 0)
        PostCommand(static_cast<int16_t>(cmd), shift, control);
}

void DVPaletteWindow::ShowCurrent()
{
    if (Items == nullptr)
        return;
    // At most one item is shown selected: the old selection is cleared before the current item is
    // selected, and nothing is redrawn when they are the same.
    DVShape* s = Items->GetFirstSelected();
    if (s == CurItem)
        return;
    if (s != nullptr)
        Items->Deselect(s, this);
    if (CurItem != nullptr)
        Items->Select(CurItem, this);
}

// The command goes the way of a menu command: to the drawing window's focus handler first.
void DVPaletteWindow::PostCommand(int16_t command, int16_t shift, int16_t control)
{
    DVTopLevelWindow* owner = GetTopLevelWindow();
    if (owner == nullptr || owner->GetWindow() == nullptr)
        return;
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = command;
    // Shift and control become booleans in the command event, as a menu command carries them.
    ev.v.cmd.shift = shift != 0;
    ev.v.cmd.control = control != 0;
    DispatchEvent(owner->GetWindow(), &ev);
}

long DVPaletteWindow::OnWUpdate(const DVWRect&)
{
    if (Items == nullptr)
        return 0;
    // Items are drawn in copy mode on black, then their selection handles in exclusive-or mode,
    // and copy mode is restored for later drawing.
    SetDrawMode(M_COPY);
    Clear(COLOR_BLACK);
    Items->Draw(this, nullptr);
    SetDrawMode(M_XOR);
    Items->DrawHandles(this, nullptr);
    SetDrawMode(M_COPY);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Queued mouse events

DVPltMouseEvent::DVPltMouseEvent(int32_t kind, PNT where, int16_t shift, int16_t control, int16_t button)
    : EventKind(kind), Where(where), Shift(shift), Control(control), Button(button)
{
    ZZconstructed(this);
}

DVPltMouseEvent::~DVPltMouseEvent() { ZZdestructed(this); }

// ---------------------------------------------------------------------------------------------
// The top palette

DVTpLvlPaletteWindow::DVTpLvlPaletteWindow()
{
    ZZconstructed(this);
    // The top palette is its own top and starts as the active palette.
    TopPalette = this;
    ActivePalette = this;
}

DVTpLvlPaletteWindow::~DVTpLvlPaletteWindow()
{
    // Pending events are freed.
    while (DVPltMouseEvent* e = NextEvent())
        delete e;
    // The pool's windows are child windows of the drawing window and end with it.
    while (DVPaletteWindow* p = DVPltCol.First(this)) {
        DVPltCol.Delete(this, p);
        // TopPalette is cleared so that a pooled window's destructor, run later with the drawing
        // window, does not reach back to this destroyed palette.
        p->TopPalette = nullptr;
    }
    if (Items != nullptr) {
        // Items is cleared before the shapes are destroyed, so nothing reaches them through this
        // palette while they go.
        DVShapeCollection* items = Items;
        Items = nullptr;
        items->DestroyAll();
        delete items;
    }
    ZZdestructed(this);
}

void DVTpLvlPaletteWindow::SetUp(DVShapeCollection* items, const DVWPoint& at, DVPaletteWindow* opener,
                                 DVTpLvlPaletteWindow* top, bool chooseInit)
{
    DVPaletteWindow::SetUp(items, at, opener, top, chooseInit);
    // The sub-palettes are made only once, when the pool is still empty and there are items.
    if (DVPltCol.First(this) != nullptr || items == nullptr)
        return;
    // A depth of 3 gives two sub-palettes, titled "Palette 2" and "Palette 1".
    const int depth = items->GetMaxDepth();
    DVTopLevelWindow* owner = GetTopLevelWindow();
    // The sub-palettes are child windows of the drawing window, not of this palette, so they can
    // stand beside it.
    WINDOW parent = owner != nullptr ? owner->GetWindow() : xvt_vobj_get_parent(GetWindow());
    for (int k = depth - 1; k >= 1; --k) {
        auto* sub = new DVPaletteWindow;
        if (sub == nullptr)
            break;
        char title[300];
        snprintf(title, sizeof title, "%s: Palette %d", GetTitle() != nullptr ? GetTitle() : "", k);
        sub->SetTitle(title);
        sub->TopPalette = this;
        RCT r{-500, -500, -50, -50};
        // A sub-palette that cannot be made is dropped, and the loop goes on to the next level.
        if (sub->CreateWin(parent, &r) == nullptr) {
            delete sub;
            continue;
        }
        AddFreePalette(sub);
    }
}

// The top palette never leaves sight; hiding only makes it the active palette again.
void DVTpLvlPaletteWindow::Hide() { ActivePalette = this; }

void DVTpLvlPaletteWindow::AddFreePalette(DVPaletteWindow* palette)
{
    // A window that is already pooled is not added twice.
    if (palette == nullptr || palette->aZZfDVPltCol != nullptr)
        return;
    DVPltCol.Add(this, palette);
}

DVPaletteWindow* DVTpLvlPaletteWindow::TakeFreePalette()
{
    DVPaletteWindow* p = DVPltCol.First(this);
    if (p != nullptr)
        DVPltCol.Delete(this, p);
    return p;
}

int DVTpLvlPaletteWindow::CountFreePalettes() const
{
    int n = 0;
    DVPaletteWindow* first = DVPltCol.First(this);
    // The pool is circular, so the count stops when Next wraps back to the first window or answers
    // null.
    for (DVPaletteWindow* p = first; p != nullptr;) {
        ++n;
        p = DVPltCol.Next(p);
        if (p == first)
            break;
    }
    return n;
}

void DVTpLvlPaletteWindow::QueueEvent(DVPltMouseEvent* event)
{
    if (event == nullptr)
        return;
    DVPltEvntQ.Add(this, event);
    // The new event is made the queue's last, so NextEvent, which takes the first, returns events
    // in arrival order.
    DVPltEvntQ.SetLast(this, event);
}

DVPltMouseEvent* DVTpLvlPaletteWindow::NextEvent()
{
    DVPltMouseEvent* e = DVPltEvntQ.First(this);
    if (e != nullptr)
        DVPltEvntQ.Delete(this, e);
    return e;
}

void DVTpLvlPaletteWindow::Queue(int32_t kind, PNT where, int16_t shift, int16_t control, int16_t button)
{
    QueueEvent(new DVPltMouseEvent(kind, where, shift, control, button));
    DrainEvents();
}

void DVTpLvlPaletteWindow::DrainEvents()
{
    // A Queue call made during a drain, for example from a posted command, only adds its event;
    // the running loop delivers it.
    if (Draining)
        return;
    Draining = 1;
    while (DVPltMouseEvent* e = NextEvent()) {
        // The target is read again for each event, because opening a sub-palette mid-drain changes
        // ActivePalette.
        DVPaletteWindow* target = ActivePalette != nullptr ? ActivePalette : this;
        PNT p = e->Where;
        // Points arrive in the top palette's pixels, since the pointer is trapped to it, and are
        // moved into the target's pixels.
        if (target != this)
            xvt_vobj_translate_points(GetWindow(), target->GetWindow(), &p, 1);
        const DVWPoint w = target->GetTransform().DevToWorld(p);
        switch (e->EventKind) {
        case E_MOUSE_DOWN:
            // A press counts only on the top palette.
            if (target == this)
                PointerPressed(w, e->Shift, e->Control, e->Button);
            break;
        case E_MOUSE_MOVE:
            target->PointerMoved(w);
            break;
        case E_MOUSE_UP:
            target->PointerReleased(e->Shift, e->Control, e->Button);
            break;
        default:
            break;
        }
        delete e;
    }
    Draining = 0;
}

void DVTpLvlPaletteWindow::PointerPressed(const DVWPoint& p, int16_t, int16_t, int16_t)
{
    if (Items == nullptr)
        return;
    // A press over empty space starts nothing more.
    CurItem = ItemAt(p);
    if (CurItem == nullptr)
        return;
    if (CurItem->IsSelectable())
        ShowCurrent();
    if (CurItem->OpensAfterDelay())
        StartTimer();
    else
        CurItem->OpenSubPalette(this);
}

long DVTpLvlPaletteWindow::OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button)
{
    // Only button 0 starts a gesture, and a second press during a gesture is ignored.
    if (ButtonDown || button != 0)
        return 0;
    xvt_win_trap_pointer(GetWindow());
    ButtonDown = 1;
    // An impossible point ensures that the first move is always queued.
    LastMovePt = PNT{-32768, -32768};
    Queue(E_MOUSE_DOWN, where, shift, control, button);
    return 0;
}

long DVTpLvlPaletteWindow::OnMouseMove(PNT where)
{
    if (!ButtonDown || gButtonDown[0] == 0)
        return 0;
    // Repeated positions are dropped, so an unmoved pointer does not restart the timer logic.
    if (where.h == LastMovePt.h && where.v == LastMovePt.v)
        return 0;
    LastMovePt = where;
    Queue(E_MOUSE_MOVE, where, 0, 0, -1);
    return 0;
}

long DVTpLvlPaletteWindow::OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button)
{
    if (!ButtonDown || button != 0)
        return 0;
    xvt_win_release_pointer();
    Queue(E_MOUSE_UP, where, shift, control, button);
    // ButtonDown stays set while the release drains, so a press arriving during the posted command
    // is ignored.
    ButtonDown = 0;
    return 0;
}
