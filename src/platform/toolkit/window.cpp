// Windows, dialogs and controls as records; the event contract; the event loops; the application.
//
// Delivery rules:
// - E_CREATE is dispatched inside the create call, after the window's menu bar and controls exist.
// - xvt_vobj_destroy destroys, in this order: the window's modeless dialogs and child windows (each
//   the same way, dialogs first, newest first), its timers, then sends E_DESTROY to the window, then
//   frees it. Queued events for it are dropped. The record itself is freed only when no dispatch is
//   running, so a handle passed to the toolkit while a handler is still on the stack never names a
//   new window by accident.
// - A modal dialog's create call runs a loop until the dialog is destroyed.
// - Updates are delivered when the queue is empty (or at once by xvt_dwin_update).
#include "platform/toolkit/window.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/registry.h"
#include "resources/templates.h"

namespace {

constexpr uint32_t kMagic = 0x57494e44;   // "WIND"
constexpr int16_t kTaskWidth = 1024;
constexpr int16_t kTaskHeight = 768;
// A loop whose idle hook keeps answering true without ending the loop is given up after this many
// rounds, so a test that forgot to close a dialog fails instead of hanging.
constexpr int kMaxIdleRounds = 10000;

bool IsControl(WIN_TYPE t) { return t >= WC_PUSHBUTTON && t <= WC_LISTBUTTON; }
bool IsDialog(WIN_TYPE t) { return t == WD_MODAL || t == WD_MODELESS; }

int16_t Clamp16(long v)
{
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

void FreeRecord(XvtWindow* w)
{
    w->magic = 0;
    delete w;
}

void FreeGraveyard()
{
    XvtCore& c = xvtp_core();
    if (c.dispatchDepth != 0 || c.destroyDepth != 0)
        return;
    std::vector<XvtWindow*> dead;
    dead.swap(c.graveyard);
    for (XvtWindow* w : dead)
        FreeRecord(w);
}

XvtWindow* NewRecord(WIN_TYPE type, XvtWindow* parent, const RCT& outer, const char* title)
{
    auto* w = new XvtWindow;
    w->magic = kMagic;
    w->type = type;
    w->parent = parent;
    w->title = title != nullptr ? title : "";
    w->outer = outer;
    w->client_width = static_cast<int16_t>(std::max(0, outer.right - outer.left));
    w->client_height = static_cast<int16_t>(std::max(0, outer.bottom - outer.top));
    if (parent != nullptr)
        parent->children.push_back(w);
    xvtp_registry_add(w);
    if (!IsControl(type))
        w->canvas = xvtp_canvas_new(w->client_width, w->client_height);
    return w;
}

bool IsTopLevel(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    return w != c.task && w->type != W_PRINT && !IsControl(w->type) &&
           (w->parent == nullptr || w->parent == c.task);
}

void SendFocus(WINDOW win, bool active)
{
    if (!xvtp_win_valid(win))
        return;
    EVENT ev{};
    ev.type = E_FOCUS;
    ev.v.active = active ? TRUE : FALSE;
    xvtp_dispatch(win, ev);
}

// Makes w the front top-level window; E_FOCUS tells the old front and the new one.
void BringToFront(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    WINDOW old = c.zOrder.empty() ? nullptr : c.zOrder.back();
    if (old == w)
        return;
    c.zOrder.erase(std::remove(c.zOrder.begin(), c.zOrder.end(), w), c.zOrder.end());
    c.zOrder.push_back(w);
    SendFocus(old, false);
    SendFocus(w, true);
    xvtp_changed(w);
}

void PurgeQueue(WINDOW win)
{
    auto& q = xvtp_core().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [win](const XvtQueued& e) { return e.win == win; }),
            q.end());
}

void Destroy(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    if (w->destroying)
        return;
    w->destroying = true;
    w->modal_done = true;
    ++c.destroyDepth;

    // A dialog made over the window stands over the task window from now on: no dialog reaches a
    // window that is going, whose record is freed and whose address a new window may take.
    if (c.task != nullptr && c.task != w)
        for (XvtWindow* k : c.task->children)
            if (k->owner == w)
                k->owner = c.task;

    // Modeless dialogs belong to the task window; they go before its other children.
    std::vector<XvtWindow*> kids(w->children.rbegin(), w->children.rend());
    std::stable_partition(kids.begin(), kids.end(),
                          [](XvtWindow* k) { return IsDialog(k->type); });
    for (XvtWindow* k : kids)
        if (xvtp_win(k) != nullptr)
            Destroy(k);

    for (auto it = c.timers.begin(); it != c.timers.end();)
        it = it->second.win == w ? c.timers.erase(it) : std::next(it);
    if (c.trap == w)
        c.trap = nullptr;
    if (c.focus == w)
        c.focus = nullptr;
    c.closesWait.erase(std::remove(c.closesWait.begin(), c.closesWait.end(), w), c.closesWait.end());

    bool wasFront = !c.zOrder.empty() && c.zOrder.back() == w;
    c.zOrder.erase(std::remove(c.zOrder.begin(), c.zOrder.end(), w), c.zOrder.end());

    if (w->created && !IsControl(w->type)) {
        EVENT ev{};
        ev.type = E_DESTROY;
        xvtp_dispatch(w, ev);
    }
    xvtp_tx_window_gone(w);
    if (c.driver != nullptr)
        c.driver->WindowDestroyed(w);

    PurgeQueue(w);
    if (w->parent != nullptr) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    }
    xvtp_registry_remove(w);
    xvtp_canvas_free(w->canvas);
    w->canvas = nullptr;
    if (w == c.task) {
        c.task = nullptr;
        c.zOrder.clear();
    }
    c.graveyard.push_back(w);
    --c.destroyDepth;
    FreeGraveyard();

    if (wasFront && !c.zOrder.empty())
        SendFocus(c.zOrder.back(), true);
}

// Sends E_CREATE and finishes a new window: answers null when its handler destroyed it meanwhile.
WINDOW Created(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    w->created = true;
    EVENT ev{};
    ev.type = E_CREATE;
    xvtp_dispatch(w, ev);
    if (xvtp_win(w) == nullptr)
        return NULL_WIN;
    if (c.driver != nullptr) {
        c.driver->WindowCreated(w);
        for (XvtWindow* k : w->children)
            if (IsControl(k->type))
                c.driver->WindowCreated(k);
    }
    if (w->type != W_PRINT)
        xvt_dwin_invalidate_rect(w, nullptr);
    if (IsTopLevel(w) && w->visible)
        BringToFront(w);
    return xvtp_win(w) != nullptr ? w : NULL_WIN;
}

XvtWindow* ResolveParent(WINDOW parent)
{
    XvtWindow* p = xvtp_win(parent);
    return p != nullptr ? p : xvtp_core().task;
}

bool DeliverOneUpdate()
{
    // The first window (in tree order from the task window) with a pending update.
    XvtCore& c = xvtp_core();
    std::vector<XvtWindow*> stack;
    if (c.task != nullptr)
        stack.push_back(c.task);
    for (XvtWindow* w : c.zOrder)
        if (w->parent == nullptr)
            stack.push_back(w);
    while (!stack.empty()) {
        XvtWindow* w = stack.back();
        stack.pop_back();
        if (w->update_pending) {
            xvt_dwin_update(w);
            return true;
        }
        for (XvtWindow* k : w->children)
            stack.push_back(k);
    }
    return false;
}

// Whether the innermost modal dialog has gone while its loop has not yet returned to the code
// that opened it.
bool ModalReturning()
{
    const XvtCore& c = xvtp_core();
    if (c.modalStack.empty())
        return false;
    const XvtWindow* d = xvtp_win(c.modalStack.back());
    return d == nullptr || d->modal_done;
}

// Whether no modal dialog runs and no handler waits for anything (the code that opened the last
// dialog has returned too): what was asked while a dialog ran may be made now.
bool NothingWaits()
{
    const XvtCore& c = xvtp_core();
    return c.modalStack.empty() && c.dispatchDepth == 0 && c.destroyDepth == 0;
}

// A close of a window that waited for the modal dialogs is made once nothing waits, one a step,
// in the order asked.
bool CloseThatWaited()
{
    XvtCore& c = xvtp_core();
    if (c.closesWait.empty() || !NothingWaits())
        return false;
    XvtWindow* w = c.closesWait.front();
    c.closesWait.erase(c.closesWait.begin());
    xvtp_close(w);
    return true;
}

}  // namespace

void xvtp_close_when_dialogs_return(XvtWindow* w)
{
    XvtCore& c = xvtp_core();
    if (c.modalStack.empty() || IsDialog(w->type) || IsControl(w->type) || w->destroying ||
        std::find(c.closesWait.begin(), c.closesWait.end(), w) != c.closesWait.end())
        return;
    c.closesWait.push_back(w);
}

namespace {

// A request to end the run that waited for the modal dialogs is made likewise, after the closes.
bool QuitThatWaited()
{
    XvtCore& c = xvtp_core();
    if (!c.quitWaits || !NothingWaits())
        return false;
    c.quitWaits = false;
    xvtp_request_quit();
    return true;
}

// One step of a loop: a close or a request to end the run that waited, else a queued event, else
// an update, else the user's next action.
bool DeliverOne()
{
    XvtCore& c = xvtp_core();
    if (CloseThatWaited() || QuitThatWaited())
        return true;
    if (!c.queue.empty()) {
        XvtQueued q = c.queue.front();
        c.queue.pop_front();
        if (xvtp_win(q.win) != nullptr)
            xvtp_dispatch(q.win, q.ev);
        return true;
    }
    if (DeliverOneUpdate())
        return true;
    if (c.input.empty() || ModalReturning())
        return false;
    std::function<void()> action = std::move(c.input.front());
    c.input.pop_front();
    action();
    return true;
}

// Runs a loop until done() holds. When nothing is pending and nobody waits for input, the idle hook
// acts; without it the loop is ended by ending(): true when that ended it.
template <typename Done, typename Ending>
void RunLoop(WINDOW looping, Done done, Ending ending)
{
    XvtCore& c = xvtp_core();
    int idleRounds = 0;
    while (!done()) {
        if (DeliverOne()) {
            idleRounds = 0;
            continue;
        }
        if (c.driver != nullptr && c.driver->WaitForInput(true))
            continue;
        if (c.idle && ++idleRounds <= kMaxIdleRounds && c.idle(looping))
            continue;
        ending();
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

XvtCore& xvtp_core()
{
    static XvtCore core;
    return core;
}

long xvtp_dispatch(WINDOW win, EVENT& ev)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || w->handler == nullptr)
        return 0;
    bool always = ev.type == E_CREATE || ev.type == E_DESTROY;
    if (!always && ev.type >= 0 && ev.type < 32 && (w->event_mask & (1L << ev.type)) == 0)
        return 0;
    XvtCore& c = xvtp_core();
    ++c.dispatchDepth;
    long r = w->handler(w, &ev);
    --c.dispatchDepth;
    FreeGraveyard();
    return r;
}

void xvtp_post(WINDOW win, const EVENT& ev) { xvtp_core().queue.push_back({win, ev}); }

void xvtp_changed(WINDOW win)
{
    XvtCore& c = xvtp_core();
    if (c.driver != nullptr && xvtp_win(win) != nullptr)
        c.driver->WindowChanged(win);
}

bool xvtp_reachable(WINDOW win)
{
    XvtCore& c = xvtp_core();
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return false;
    // While the loop of a dialog that has gone returns to the code that opened it (which still
    // works on the window, document or shape it opened the dialog over), no window takes input:
    // neither the windows behind it nor a dialog that it was opened from.
    if (ModalReturning())
        return false;
    // The innermost dialog still there takes it (one that the program destroyed while a dialog
    // opened from it runs takes none).
    auto live = std::find_if(c.modalStack.rbegin(), c.modalStack.rend(),
                             [](WINDOW d) { return xvtp_win(d) != nullptr; });
    if (live == c.modalStack.rend())
        return true;
    for (XvtWindow* p = w; p != nullptr; p = p->parent)
        if (p == *live)
            return true;
    return false;
}

void xvtp_modal_ended(WINDOW trapped)
{
    XvtCore& c = xvtp_core();
    if (trapped == nullptr || c.trap != trapped || xvtp_win(trapped) == nullptr || !xvtp_reachable(trapped))
        return;
    c.trap = nullptr;
    EVENT ev{};
    ev.type = E_MOUSE_UP;
    ev.v.mouse.where = c.trapAt;
    xvtp_post(trapped, ev);
}

void xvtp_set_driver(XvtDriver* driver)
{
    XvtCore& c = xvtp_core();
    // The input a driver took goes with it.
    if (driver != c.driver)
        c.input.clear();
    c.driver = driver;
}
XvtDriver* xvtp_driver() { return xvtp_core().driver; }

// ---------------------------------------------------------------------------------------------
// Creation

WINDOW xvt_win_create(WIN_TYPE type, RCT* rctp, const char* title, int menu_rid, WINDOW parent,
                      long win_flags, long mask, EVENT_HANDLER handler, void* app_data)
{
    if (rctp == nullptr || IsControl(type) || IsDialog(type) || type == W_TASK)
        return NULL_WIN;
    XvtWindow* p = ResolveParent(parent);
    XvtWindow* w = NewRecord(type, p, *rctp, title);
    w->handler = handler;
    w->app_data = app_data;
    w->event_mask = mask;
    w->flags = win_flags;
    w->visible = (win_flags & WSF_INVISIBLE) == 0;
    w->enabled = (win_flags & WSF_DISABLED) == 0;
    if (menu_rid != 0)
        xvtp_menu_build(w, menu_rid);
    return Created(w);
}

WINDOW xvt_ctl_create(WIN_TYPE type, RCT* rctp, const char* title, WINDOW parent, long ctl_flags, int ctl_id)
{
    XvtWindow* p = xvtp_win(parent);
    if (rctp == nullptr || !IsControl(type) || p == nullptr || IsControl(p->type) || p->type == W_PRINT)
        return NULL_WIN;
    XvtWindow* k = NewRecord(type, p, *rctp, title);
    k->ctl.id = ctl_id;
    k->ctl.flags = static_cast<uint32_t>(ctl_flags);
    k->visible = (ctl_flags & CTL_FLAG_INVISIBLE) == 0;
    k->enabled = (ctl_flags & CTL_FLAG_DISABLED) == 0;
    k->created = true;
    if (XvtDriver* d = xvtp_core().driver)
        d->WindowCreated(k);
    xvt_dwin_invalidate_rect(p, nullptr);
    return k;
}

namespace {

WIN_TYPE ControlType(ResCtlKind k)
{
    switch (k) {
    case ResCtlKind::PushButton: return WC_PUSHBUTTON;
    case ResCtlKind::RadioButton: return WC_RADIOBUTTON;
    case ResCtlKind::CheckBox: return WC_CHECKBOX;
    case ResCtlKind::Edit: return WC_EDIT;
    case ResCtlKind::Text: return WC_TEXT;
    case ResCtlKind::GroupBox: return WC_GROUPBOX;
    case ResCtlKind::ListBox: return WC_LBOX;
    case ResCtlKind::HScrollBar: return WC_HSCROLL;
    case ResCtlKind::VScrollBar: return WC_VSCROLL;
    case ResCtlKind::ListButton: return WC_LISTBUTTON;
    }
    return WC_TEXT;
}

// How dialog units become pixels: from the font the driver shows dialogs in, so that a larger
// font makes every dialog, control and gap larger with its text; without a driver that measures
// one, by the templates' own measure.
struct DluScale {
    bool shown = false;
    long avgWidth = 0;   // in 1/kXvtSubpixel pixels
    long height = 0;

    static DluScale Now()
    {
        DluScale s;
        XvtDriver* d = xvtp_core().driver;
        s.shown = d != nullptr && d->DialogFont(&s.avgWidth, &s.height) && s.avgWidth > 0 && s.height > 0;
        return s;
    }
    long H(long dlu) const { return shown ? dlu * avgWidth / (4 * kXvtSubpixel) : ResDluToPixelsH(int(dlu)); }
    long V(long dlu) const { return shown ? dlu * height / (8 * kXvtSubpixel) : ResDluToPixelsV(int(dlu)); }
};

RCT DluRect(const DluScale& s, int x, int y, int width, int height)
{
    RCT r;
    r.left = Clamp16(s.H(x));
    r.top = Clamp16(s.V(y));
    r.right = Clamp16(s.H(long(x) + width));
    r.bottom = Clamp16(s.V(long(y) + height));
    return r;
}

void AddControls(XvtWindow* w, const ResTemplate& t, const DluScale& scale)
{
    int group = 0;
    bool inRadios = false;
    bool haveDefault = false;
    for (const ResControl& rc : t.controls) {
        WIN_TYPE type = ControlType(rc.kind);
        XvtWindow* k = NewRecord(type, w, DluRect(scale, rc.x, rc.y, rc.width, rc.height), rc.text.c_str());
        k->ctl.id = rc.id;
        k->ctl.flags = rc.flags;
        // Only one default button per dialog: the first one marked wins.
        if ((rc.flags & CTL_FLAG_DEFAULT) != 0) {
            if (type != WC_PUSHBUTTON || haveDefault)
                k->ctl.flags &= ~static_cast<uint32_t>(CTL_FLAG_DEFAULT);
            else
                haveDefault = true;
        }
        k->visible = (rc.flags & CTL_FLAG_INVISIBLE) == 0;
        k->enabled = (rc.flags & CTL_FLAG_DISABLED) == 0;
        k->ctl.checked = (rc.flags & CTL_FLAG_CHECKED) != 0 &&
                         (type == WC_CHECKBOX || type == WC_RADIOBUTTON);
        // Radio buttons in a row form a group; a group flag or any other control starts a new one.
        if (type == WC_RADIOBUTTON) {
            if (!inRadios || (rc.flags & CTL_FLAG_GROUP) != 0)
                ++group;
            inRadios = true;
            k->ctl.group = group;
        } else {
            inRadios = false;
        }
        if (type == WC_EDIT) {
            k->ctl.sel_first = k->ctl.sel_last = static_cast<int>(k->title.size());
        }
        k->created = true;
    }
}

XvtWindow* FromTemplate(const ResTemplate& t, WIN_TYPE type, XvtWindow* parent, long mask,
                        EVENT_HANDLER handler, void* app_data)
{
    const DluScale scale = DluScale::Now();
    XvtWindow* w = NewRecord(type, parent, DluRect(scale, t.x, t.y, t.width, t.height), t.title.c_str());
    w->handler = handler;
    w->app_data = app_data;
    w->event_mask = mask;
    w->flags = t.winFlags;
    w->visible = (t.winFlags & WSF_INVISIBLE) == 0;
    w->enabled = (t.winFlags & WSF_DISABLED) == 0;
    if (t.menuBar != 0)
        xvtp_menu_build(w, t.menuBar);
    AddControls(w, t, scale);
    return w;
}

// The screen position of a window's client origin.
PNT Origin(XvtWindow* w)
{
    long h = 0;
    long v = 0;
    for (XvtWindow* p = w; p != nullptr; p = p->parent) {
        h += p->outer.left;
        v += p->outer.top;
    }
    return PNT{Clamp16(v), Clamp16(h)};
}

// A new dialog opens centred over the window it belongs to, kept on the screen.
void CentreOver(XvtWindow* w, XvtWindow* owner)
{
    if (owner == nullptr || owner == w)
        return;
    const PNT o = Origin(owner);
    const PNT p = w->parent != nullptr ? Origin(w->parent) : PNT{0, 0};
    const long width = w->outer.right - w->outer.left;
    const long height = w->outer.bottom - w->outer.top;
    long left = o.h + owner->client_width / 2 - width / 2;
    long top = o.v + owner->client_height / 2 - height / 2;
    const long screenW = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    const long screenH = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    left = std::max(0L, std::min(left, screenW - width));
    top = std::max(0L, std::min(top, screenH - height));
    w->outer.left = Clamp16(left - p.h);
    w->outer.top = Clamp16(top - p.v);
    w->outer.right = Clamp16(w->outer.left + width);
    w->outer.bottom = Clamp16(w->outer.top + height);
}

// Unless the dialog's creation put the focus on one of its controls, the focus goes to the first
// control that a user types or chooses in (an edit field or a list), not to a button.
void FocusFirstInput(XvtWindow* w)
{
    XvtWindow* f = xvtp_win(xvtp_core().focus);
    if (f != nullptr && f->parent == w)
        return;
    for (XvtWindow* k : w->children) {
        if ((k->type == WC_EDIT || k->type == WC_LBOX || k->type == WC_LISTBUTTON) && k->visible &&
            k->enabled) {
            xvt_scr_set_focus_vobj(k);
            return;
        }
    }
}

}  // namespace

WINDOW xvt_win_create_res(int rid, WINDOW parent, long mask, EVENT_HANDLER handler, void* app_data)
{
    const ResTemplate* t = ResFindTemplate(ResKind::Window, rid);
    if (t == nullptr)
        return NULL_WIN;
    WIN_TYPE type = t->winType != 0 ? t->winType : W_DOC;
    if (IsControl(type) || IsDialog(type) || type == W_TASK)
        type = W_DOC;
    XvtWindow* w = FromTemplate(*t, type, ResolveParent(parent), mask, handler, app_data);
    return Created(w);
}

WINDOW xvt_dlg_create_res(WIN_TYPE type, int rid, long mask, EVENT_HANDLER handler, void* app_data)
{
    if (!IsDialog(type))
        return NULL_WIN;
    const ResTemplate* t = ResFindTemplate(ResKind::Dialog, rid);
    if (t == nullptr)
        return NULL_WIN;
    XvtCore& c = xvtp_core();
    XvtWindow* w = FromTemplate(*t, type, c.task, mask, handler, app_data);
    // A dialog belongs to the window in front, or to the task window when no other is open or the
    // one in front is going (a dialog made while it closes): none is made over a window that goes.
    XvtWindow* front = !c.zOrder.empty() ? xvtp_win(c.zOrder.back()) : nullptr;
    w->owner = front != nullptr && !front->destroying ? front : c.task;
    CentreOver(w, w->owner);
    // A modal dialog runs from the start of its making: a close or an end of the run asked while it
    // is made waits for it as one asked while it runs does.
    const auto leave = [&c, w] {
        c.modalStack.erase(std::remove(c.modalStack.begin(), c.modalStack.end(), WINDOW(w)), c.modalStack.end());
    };
    if (type == WD_MODAL)
        c.modalStack.push_back(w);
    WINDOW made = Created(w);
    if (made != NULL_WIN)
        FocusFirstInput(w);
    if (made == NULL_WIN || type == WD_MODELESS || xvtp_win(w) == nullptr) {
        leave();
        return made;
    }

    WINDOW trapped = c.trap;
    bool closeSent = false;
    RunLoop(
        w, [w] { return xvtp_win(w) == nullptr || w->modal_done; },
        [w, &closeSent] {
            // Nobody will act: close the dialog as its frame's close box would, then force it.
            if (!closeSent && xvtp_win(w) != nullptr) {
                closeSent = true;
                EVENT ev{};
                ev.type = E_CLOSE;
                xvtp_dispatch(w, ev);
            }
            if (xvtp_win(w) != nullptr)
                xvt_vobj_destroy(w);
        });
    leave();
    xvtp_modal_ended(trapped);
    return made;
}

void xvt_vobj_destroy(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w != nullptr)
        Destroy(w);
}

// ---------------------------------------------------------------------------------------------
// Window state

long xvt_vobj_get_attr(WINDOW, long attr)
{
    XvtCore& c = xvtp_core();
    if (attr == ATTR_TASK_WINDOW)
        return reinterpret_cast<long>(c.task);
    auto it = c.attrs.find(attr);
    if (it != c.attrs.end())
        return it->second;
    switch (attr) {
    case ATTR_DISPLAY_TYPE: return 1;
    case ATTR_CTL_HSCROLL_HEIGHT: return 16;
    case ATTR_CTL_VSCROLL_WIDTH: return 16;
    case ATTR_SCREEN_WIDTH: return kTaskWidth;
    case ATTR_SCREEN_HEIGHT: return kTaskHeight;
    case ATTR_PPI_HORZ: return 96;
    case ATTR_PPI_VERT: return 96;
    case ATTR_FRAME_WIDTH: return 20;
    case ATTR_FRAME_HEIGHT: return 20;
    case ATTR_TITLE_HEIGHT: return 20;
    case ATTR_MENU_HEIGHT: return 20;
    default: return 0;
    }
}

void xvt_vobj_set_attr(WINDOW, long attr, long value)
{
    if (attr == ATTR_TASK_WINDOW)
        return;
    xvtp_core().attrs[attr] = value;
}

RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (rctp == nullptr)
        return nullptr;
    if (w == nullptr) {
        *rctp = RCT{0, 0, 0, 0};
        return nullptr;
    }
    *rctp = RCT{0, 0, w->client_height, w->client_width};
    return rctp;
}

RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (rctp == nullptr)
        return nullptr;
    if (w == nullptr) {
        *rctp = RCT{0, 0, 0, 0};
        return nullptr;
    }
    *rctp = w->outer;
    // A child window's own scroll bars stand outside its client area, along its right and bottom
    // edges: the window reaches as far as they do.
    const XvtCore& c = xvtp_core();
    const bool child = !IsControl(w->type) && !IsDialog(w->type) && w->type != W_PRINT && w->type != W_PIXMAP &&
                       w->type != W_SCREEN && w != c.task && w->parent != nullptr && w->parent != c.task;
    if (child && (w->flags & WSF_VSCROLL) != 0)
        rctp->right = Clamp16(long(rctp->right) + xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH));
    if (child && (w->flags & WSF_HSCROLL) != 0)
        rctp->bottom = Clamp16(long(rctp->bottom) + xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HSCROLL_HEIGHT));
    return rctp;
}

void* xvt_vobj_get_data(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? w->app_data : nullptr;
}

void xvt_vobj_set_data(WINDOW win, void* app_data)
{
    if (XvtWindow* w = xvtp_win(win))
        w->app_data = app_data;
}

WINDOW xvt_vobj_get_parent(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? w->parent : NULL_WIN;
}

char* xvt_vobj_get_title(WINDOW win, char* title, int len)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || title == nullptr || len <= 0)
        return nullptr;
    Utf8CopyBounded(title, static_cast<size_t>(len), w->title);
    return title;
}

void xvt_vobj_set_title(WINDOW win, const char* title)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return;
    w->title = title != nullptr ? title : "";
    if (w->type == WC_EDIT) {
        const std::string& t = w->title;
        auto fit = [&t](int at) { return static_cast<int>(Utf8Floor(t.data(), t.size(), static_cast<size_t>(at))); };
        w->ctl.sel_first = fit(std::max(0, w->ctl.sel_first));
        w->ctl.sel_last = fit(std::max(0, w->ctl.sel_last));
    }
    xvtp_changed(w);
}

void xvt_vobj_move(WINDOW win, RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || rctp == nullptr)
        return;
    w->outer = *rctp;
    auto width = static_cast<int16_t>(std::max(0, rctp->right - rctp->left));
    auto height = static_cast<int16_t>(std::max(0, rctp->bottom - rctp->top));
    bool resized = width != w->client_width || height != w->client_height;
    w->client_width = width;
    w->client_height = height;
    xvtp_changed(w);
    if (!resized || IsControl(w->type))
        return;
    if (w->canvas != nullptr)
        xvtp_canvas_resize(w->canvas, width, height);
    else if (w->type != W_PRINT)
        w->canvas = xvtp_canvas_new(width, height);
    EVENT ev{};
    ev.type = E_SIZE;
    ev.v.size.height = height;
    ev.v.size.width = width;
    xvtp_dispatch(w, ev);
    xvt_dwin_invalidate_rect(w, nullptr);
}

void xvt_vobj_set_enabled(WINDOW win, BOOLEAN enabled)
{
    if (XvtWindow* w = xvtp_win(win)) {
        w->enabled = enabled != 0;
        xvtp_changed(w);
    }
}

BOOLEAN xvt_vobj_is_enabled(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

void xvt_vobj_set_visible(WINDOW win, BOOLEAN visible)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return;
    bool was = w->visible;
    w->visible = visible != 0;
    xvtp_changed(w);
    if (!was && w->visible && !IsControl(w->type))
        xvt_dwin_invalidate_rect(w, nullptr);
}

BOOLEAN xvt_vobj_is_visible(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr && w->visible ? TRUE : FALSE;
}

BOOLEAN xvt_vobj_is_valid(WINDOW win) { return xvtp_win(win) != nullptr ? TRUE : FALSE; }

WIN_TYPE xvt_vobj_get_type(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? w->type : W_NONE;
}

void xvt_vobj_translate_points(WINDOW from_win, WINDOW to_win, PNT* pntp, int npnts)
{
    if (pntp == nullptr || npnts <= 0)
        return;
    XvtWindow* from = xvtp_win(from_win);
    XvtWindow* to = xvtp_win(to_win);
    PNT a = from != nullptr ? Origin(from) : PNT{0, 0};
    PNT b = to != nullptr ? Origin(to) : PNT{0, 0};
    for (int i = 0; i < npnts; ++i) {
        pntp[i].h = Clamp16(static_cast<long>(pntp[i].h) + a.h - b.h);
        pntp[i].v = Clamp16(static_cast<long>(pntp[i].v) + a.v - b.v);
    }
}

void xvt_vobj_raise(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return;
    if (IsTopLevel(w)) {
        BringToFront(w);
        return;
    }
    // A child or control goes to the end of its parent's stacking order.
    if (w->parent != nullptr) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        sib.push_back(w);
    }
    xvtp_changed(w);
}

void xvt_R3FNT_set_front_window(WINDOW win) { xvt_vobj_raise(win); }

WINDOW xvt_win_get_ctl(WINDOW win, int ctl_id)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return NULL_WIN;
    for (XvtWindow* k : w->children)
        if (IsControl(k->type) && k->ctl.id == ctl_id)
            return k;
    return NULL_WIN;
}

int xvt_ctl_get_id(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    return w != nullptr && IsControl(w->type) ? w->ctl.id : -1;
}

CURSOR xvt_win_get_cursor(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? w->cursor : CURSOR_ARROW;
}

void xvt_win_set_cursor(WINDOW win, CURSOR cursor)
{
    if (XvtWindow* w = xvtp_win(win)) {
        w->cursor = cursor;
        xvtp_changed(w);
    }
}

void xvt_win_trap_pointer(WINDOW win)
{
    if (xvtp_win(win) != nullptr)
        xvtp_core().trap = win;
}

void xvt_win_release_pointer(void) { xvtp_core().trap = nullptr; }

void xvt_win_set_doc_title(WINDOW win, const char* title)
{
    if (XvtWindow* w = xvtp_win(win)) {
        // A document window's title bar shows its document's title.
        w->doc_title = title != nullptr ? title : "";
        w->title = w->doc_title;
        xvtp_changed(w);
    }
}

long xvt_win_dispatch_event(WINDOW win, EVENT* ep)
{
    if (ep == nullptr)
        return 0;
    return xvtp_dispatch(win, *ep);
}

void xvt_win_post_event(WINDOW win, EVENT* ep)
{
    if (ep != nullptr && xvtp_win(win) != nullptr)
        xvtp_post(win, *ep);
}

// ---------------------------------------------------------------------------------------------
// Updates

void xvt_dwin_invalidate_rect(WINDOW win, RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || IsControl(w->type))
        return;
    RCT all{0, 0, w->client_height, w->client_width};
    RCT r = all;
    if (rctp != nullptr && !xvt_rect_intersect(&r, rctp, &all))
        return;
    if (xvt_rect_is_empty(&r))
        return;
    if (!w->update_pending) {
        w->update_rect = r;
        w->update_pending = true;
        return;
    }
    RCT& u = w->update_rect;
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
}

BOOLEAN xvt_dwin_is_update_needed(WINDOW win, RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return FALSE;
    if (w->updating == 0 || rctp == nullptr)
        return TRUE;
    RCT dummy;
    return xvt_rect_intersect(&dummy, rctp, &w->updating_rect);
}

void xvtp_win_set_world(WINDOW win, const RCT* rctp)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || rctp == nullptr)
        return;
    w->hasWorld = true;
    w->world = *rctp;
}

void xvt_dwin_update(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || !w->update_pending)
        return;
    XvtCore& c = xvtp_core();
    w->update_pending = false;
    RCT saved = w->updating_rect;
    w->updating_rect = w->update_rect;
    // What the update paints over is drawn again if it still shows.
    const RCT painted = w->update_rect;
    std::erase_if(w->drawn, [&painted](const XvtWindow::DrawnText& d) {
        RCT meet;
        return xvt_rect_intersect(&meet, &d.box, &painted) != FALSE;
    });
    ++w->updating;
    EVENT ev{};
    ev.type = E_UPDATE;
    ev.v.update.rct = w->update_rect;
    xvtp_dispatch(w, ev);
    if (xvtp_win(w) == nullptr)
        return;
    --w->updating;
    w->updating_rect = saved;
    if (c.driver != nullptr)
        c.driver->RasterChanged(w, ev.v.update.rct);
}

// ---------------------------------------------------------------------------------------------
// Queue and loops

int xvtp_run_pending()
{
    int n = 0;
    while (DeliverOne())
        ++n;
    return n;
}

int xvtp_queue_size() { return static_cast<int>(xvtp_core().queue.size()); }

void xvtp_queue_input(std::function<void()> action)
{
    if (action)
        xvtp_core().input.push_back(std::move(action));
}

int xvtp_input_size() { return static_cast<int>(xvtp_core().input.size()); }

void xvtp_set_idle_hook(XvtIdleHook hook) { xvtp_core().idle = std::move(hook); }

bool xvtp_attended()
{
    const XvtCore& c = xvtp_core();
    return c.driver != nullptr || c.responder != nullptr || static_cast<bool>(c.idle);
}

void xvt_app_process_pending_events(void)
{
    // Callers loop on this while they wait for the user (the console's line input); without a
    // driver the idle hook stands for the user, once per call when nothing else was pending.
    XvtCore& c = xvtp_core();
    if (c.driver != nullptr)
        c.driver->WaitForInput(false);
    if (xvtp_run_pending() == 0 && c.driver == nullptr && c.idle)
        c.idle(xvtp_front_window());
}

BOOLEAN xvt_app_process_next_event(void)
{
    XvtCore& c = xvtp_core();
    if (DeliverOne())
        return TRUE;
    if (c.driver != nullptr)
        return c.driver->WaitForInput(true) ? TRUE : FALSE;
    return c.idle && c.idle(xvtp_front_window()) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// The application

void xvt_app_create(int argc, char** argv, long, EVENT_HANDLER handler, XVT_CONFIG* config)
{
    xvtp_app_start(argc, argv, handler, config);
}

WINDOW xvtp_app_start(int argc, char** argv, EVENT_HANDLER handler, XVT_CONFIG* config)
{
    XvtCore& c = xvtp_core();
    if (c.task != nullptr)
        return NULL_WIN;
    c.argc = argc;
    c.argv = argv;
    c.appHandler = handler;
    c.config = config != nullptr ? *config : XVT_CONFIG{};
    c.taskTitle = config != nullptr && config->taskwin_title != nullptr ? config->taskwin_title : "";
    c.config.taskwin_title = c.taskTitle.c_str();
    c.applName = config != nullptr && config->appl_name != nullptr ? config->appl_name : "";
    c.config.appl_name = c.applName.c_str();
    c.applVersion = config != nullptr && config->appl_version != nullptr ? config->appl_version : "";
    c.config.appl_version = c.applVersion.c_str();
    c.quitAllowed = false;
    // The task window fits the screen that the driver reports (a desktop scaled up counts fewer,
    // larger pixels): the dialogs that open centred over it open on the screen too.
    const long screenW = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    const long screenH = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    RCT r{0, 0, Clamp16(std::clamp<long>(screenH, 1, kTaskHeight)), Clamp16(std::clamp<long>(screenW, 1, kTaskWidth))};
    XvtWindow* w = NewRecord(W_TASK, nullptr, r, c.taskTitle.c_str());
    w->handler = handler;
    w->event_mask = -1;
    c.task = w;
    if (c.config.menu_bar_ID != 0)
        xvtp_menu_build(w, c.config.menu_bar_ID);
    return Created(w);
}

int xvt_R3FNT_system(int argc, char** argv, long flags, EVENT_HANDLER handler, XVT_CONFIG* config)
{
    xvt_app_create(argc, argv, flags, handler, config);
    XvtCore& c = xvtp_core();
    RunLoop(
        c.task, [&c] { return c.task == nullptr; },
        [&c] {
            if (c.task != nullptr)
                xvt_vobj_destroy(c.task);
        });
    return 0;
}

void xvt_app_destroy(void) { xvtp_app_shutdown(); }

void xvtp_app_shutdown()
{
    XvtCore& c = xvtp_core();
    if (c.task != nullptr)
        xvt_vobj_destroy(c.task);
    // Windows made without a parent (print windows) outlive the task window only until here.
    for (WINDOW w : xvtp_windows())
        xvt_vobj_destroy(w);
    c.queue.clear();
    c.input.clear();
    c.quitWaits = false;
    c.closesWait.clear();
}

void xvt_app_allow_quit(void)
{
    XvtCore& c = xvtp_core();
    c.quitAllowed = true;
    if (c.quitQuery || c.task == nullptr)
        return;
    EVENT ev{};
    ev.type = E_QUIT;
    ev.v.query = FALSE;
    xvtp_post(c.task, ev);
}

bool xvtp_request_quit()
{
    XvtCore& c = xvtp_core();
    if (c.task == nullptr)
        return true;
    // While a modal dialog runs the run does not end under it, as no window's close reaches past
    // it: ending would free the window, document or shape that the dialog was opened over while
    // the code that opened it waits for it, and again when the loop of a dialog just answered
    // returns to that code. The request waits until every dialog has returned (see DeliverOne).
    if (!c.modalStack.empty()) {
        c.quitWaits = true;
        return false;
    }
    c.quitWaits = false;
    WINDOW task = c.task;
    c.quitAllowed = false;
    c.quitQuery = true;
    EVENT ev{};
    ev.type = E_QUIT;
    ev.v.query = TRUE;
    xvtp_dispatch(task, ev);
    c.quitQuery = false;
    if (!c.quitAllowed || xvtp_win(task) == nullptr)
        return xvtp_win(task) == nullptr;
    ev.v.query = FALSE;
    xvtp_dispatch(task, ev);
    xvtp_run_pending();
    return xvtp_win(task) == nullptr;
}

void xvtp_app_request_quit(void)
{
    XvtCore& c = xvtp_core();
    if (c.task != nullptr)
        c.quitWaits = true;
}

bool xvtp_quit_allowed() { return xvtp_core().quitAllowed; }

void xvt_app_get_files_count(BOOLEAN* printit, int* count)
{
    XvtCore& c = xvtp_core();
    if (printit != nullptr)
        *printit = FALSE;
    if (count == nullptr)
        return;
    *count = 0;
    for (int i = 1; i < c.argc && c.argv != nullptr; ++i)
        if (c.argv[i] != nullptr && c.argv[i][0] != '-')
            ++*count;
}

// ---------------------------------------------------------------------------------------------
// Screen

void xvt_scr_beep(void)
{
    XvtCore& c = xvtp_core();
    ++c.beeps;
    if (c.driver != nullptr)
        c.driver->Beep();
}

int xvtp_beep_count() { return xvtp_core().beeps; }

WINDOW xvt_scr_get_focus_vobj(void)
{
    XvtCore& c = xvtp_core();
    if (xvtp_win(c.focus) != nullptr)
        return c.focus;
    return c.zOrder.empty() ? NULL_WIN : c.zOrder.back();
}

WINDOW xvtp_task_win() { return xvtp_core().task; }

std::vector<WINDOW> xvtp_windows()
{
    std::vector<WINDOW> all;
    XvtCore& c = xvtp_core();
    std::vector<XvtWindow*> stack;
    // The task window's tree, then windows made without a parent (print windows).
    for (XvtWindow* w : xvtp_registry_all())
        if (w->parent == nullptr && w != c.task)
            stack.push_back(w);
    if (c.task != nullptr)
        stack.push_back(c.task);
    while (!stack.empty()) {
        XvtWindow* w = stack.back();
        stack.pop_back();
        if (!IsControl(w->type))
            all.push_back(w);
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            stack.push_back(*it);
    }
    return all;
}

bool xvtp_activate(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || !IsTopLevel(w))
        return false;
    if (xvtp_front_window() == win)
        SendFocus(win, true);
    else
        BringToFront(w);
    return true;
}

WINDOW xvtp_front_window()
{
    XvtCore& c = xvtp_core();
    return c.zOrder.empty() ? NULL_WIN : c.zOrder.back();
}

WINDOW xvtp_pointer_trap() { return xvtp_core().trap; }
