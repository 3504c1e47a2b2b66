// Controls as data: check marks, radio groups, edit texts and selections, list boxes, scroll bars;
// and the user actions that drive them.
//
// Calls from the program change a control silently; only user actions (the xvtp_ driving calls, or
// a display driver acting for the user) send E_CONTROL to the control's window. A click on a check
// box or radio button changes no check mark: the window's handler sets it in answer.
#include <algorithm>
#include <cstring>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"

namespace {

// The window of win when it has exactly type, else null.
XvtWindow* Ctl(WINDOW win, WIN_TYPE type)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr && w->type == type ? w : nullptr;
}

// A list box or a drop-down list: both hold their elements the same way.
XvtWindow* List(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr && (w->type == WC_LBOX || w->type == WC_LISTBUTTON) ? w : nullptr;
}

// While xvt_list_suspend is in force the change is not reported. xvt_list_resume reports it once
// at the end.
void ListChanged(XvtWindow* w)
{
    if (w->ctl.suspended == 0)
        xvtp_changed(w);
}

bool SingleSelection(XvtWindow* w)
{
    // A drop-down list is single-selection whatever its flags.
    return w->type == WC_LISTBUTTON || (w->ctl.flags & CTL_FLAG_MULTIPLE) == 0;
}

char* CopyOut(const std::string& s, char* buf, int len)
{
    // Returns null when there is no room at all. Otherwise the text may come back cut short, but
    // never inside a character.
    if (buf == nullptr || len <= 0)
        return nullptr;
    Utf8CopyBounded(buf, static_cast<size_t>(len), s);
    return buf;
}

// Whether the user can act on w: alive, reachable past a modal dialog, enabled and shown along
// its whole chain of parents.
bool Usable(XvtWindow* w)
{
    if (w == nullptr || !xvtp_reachable(w))
        return false;
    for (XvtWindow* p = w; p != nullptr; p = p->parent)
        if (!p->enabled || !p->visible)
            return false;
    return true;
}

void FillScroll(CONTROL_INFO& ci, const void* arg)
{
    // arg must point to a pair of the scroll action and its position, as xvtp_scroll passes it.
    const auto* p = static_cast<const std::pair<SCROLL_CONTROL, int>*>(arg);
    ci.v.scroll.what = p->first;
    ci.v.scroll.pos = static_cast<int16_t>(p->second);
}

void FillEditFocus(CONTROL_INFO& ci, const void* arg)
{
    ci.v.edit.focus_change = TRUE;
    ci.v.edit.active = *static_cast<const bool*>(arg) ? TRUE : FALSE;
}

void FillDblClick(CONTROL_INFO& ci, const void* arg)
{
    ci.v.lbox.dbl_click = *static_cast<const bool*>(arg) ? TRUE : FALSE;
}

XvtScrollBar* Bar(WINDOW win, SCROLL_TYPE t)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return nullptr;
    // HVSCROLL means the control itself is a scroll bar. HSCROLL and VSCROLL mean the window's own
    // bars, on any kind of window.
    if (t == HVSCROLL)
        return w->type == WC_HSCROLL || w->type == WC_VSCROLL ? &w->ctl.sbar : nullptr;
    if (t == HSCROLL)
        return &w->hscroll;
    if (t == VSCROLL)
        return &w->vscroll;
    return nullptr;
}

void ReplaceSelection(XvtWindow* w, const std::string& with)
{
    std::string& t = w->title;
    int n = static_cast<int>(t.size());
    // The selection may run either way and may lie past the text. For example, with "abcd" and a
    // selection of 3 to 1, a=1 and b=3. Replacing with "X" gives "aXd", with the caret at 2.
    int a = std::clamp(std::min(w->ctl.sel_first, w->ctl.sel_last), 0, n);
    int b = std::clamp(std::max(w->ctl.sel_first, w->ctl.sel_last), 0, n);
    t.replace(a, b - a, with);
    w->ctl.sel_first = w->ctl.sel_last = a + static_cast<int>(with.size());
}

}  // namespace

long xvtp_notify(XvtWindow* ctl, void (*fill)(CONTROL_INFO&, const void*), const void* arg)
{
    // A control with no parent has no window to tell, so nothing is sent and 0 is returned.
    // Otherwise the parent handler's result is returned.
    if (ctl == nullptr || ctl->parent == nullptr)
        return 0;
    EVENT ev{};
    ev.type = E_CONTROL;
    ev.v.ctl.id = static_cast<int16_t>(ctl->ctl.id);
    ev.v.ctl.ctl_info.type = ctl->type;
    ev.v.ctl.ctl_info.win = ctl;
    if (fill != nullptr)
        fill(ev.v.ctl.ctl_info, arg);
    return xvtp_dispatch(ctl->parent, ev);
}

long xvtp_notify_plain(XvtWindow* ctl) { return xvtp_notify(ctl, nullptr, nullptr); }

// ---------------------------------------------------------------------------------------------
// Check boxes, radio buttons, edit fields

void xvt_ctl_check_radio_button(WINDOW win, WINDOW* wins, int nwins)
{
    // Each check box or radio button in wins is checked when it is win and cleared otherwise.
    // Other windows in the array are passed over, and a change is reported only where the mark
    // really changes.
    if (wins == nullptr || nwins <= 0)
        return;
    for (int i = 0; i < nwins; ++i) {
        XvtWindow* w = xvtp_win(wins[i]);
        if (w == nullptr || (w->type != WC_RADIOBUTTON && w->type != WC_CHECKBOX))
            continue;
        bool on = wins[i] == win;
        if (w->ctl.checked != on) {
            w->ctl.checked = on;
            xvtp_changed(w);
        }
    }
}

BOOLEAN xvt_ctl_is_checked(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    return w != nullptr && w->ctl.checked ? TRUE : FALSE;
}

void xvt_ctl_set_checked(WINDOW ctl, BOOLEAN checked)
{
    XvtWindow* w = xvtp_win(ctl);
    if (w == nullptr || (w->type != WC_CHECKBOX && w->type != WC_RADIOBUTTON))
        return;
    // A change is reported even when the mark already had this value.
    w->ctl.checked = checked != 0;
    xvtp_changed(w);
}

void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last)
{
    XvtWindow* w = Ctl(ctl, WC_EDIT);
    if (w == nullptr)
        return;
    int n = static_cast<int>(w->title.size());
    // A last outside the text means its end, and first is kept between 0 and last. Each end then
    // moves back to the start of its character; for example, a position of 1 inside a two-byte "é"
    // becomes 0.
    if (last < 0 || last > n)
        last = n;
    first = std::clamp(first, 0, last);
    // Whole characters only.
    const std::string& t = w->title;
    w->ctl.sel_first = static_cast<int>(Utf8Floor(t.data(), t.size(), static_cast<size_t>(first)));
    w->ctl.sel_last = static_cast<int>(Utf8Floor(t.data(), t.size(), static_cast<size_t>(last)));
    xvtp_changed(w);
}

void xvt_ctl_get_text_sel(WINDOW ctl, int* first, int* last)
{
    XvtWindow* w = Ctl(ctl, WC_EDIT);
    // A window that is not an edit field answers 0 and 0.
    if (first != nullptr)
        *first = w != nullptr ? w->ctl.sel_first : 0;
    if (last != nullptr)
        *last = w != nullptr ? w->ctl.sel_last : 0;
}

// ---------------------------------------------------------------------------------------------
// List boxes

BOOLEAN xvt_list_add(WINDOW ctl, int index, const char* text)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr || text == nullptr)
        return FALSE;
    auto& e = w->ctl.elts;
    XvtListElt elt{text, false};
    // A sorted list ignores index and compares text without regard to case. upper_bound puts a new
    // element after any equal ones, so equal texts keep the order in which they were added.
    if ((w->ctl.flags & CTL_FLAG_SORTED) != 0) {
        auto it = std::upper_bound(e.begin(), e.end(), elt, [](const XvtListElt& a, const XvtListElt& b) {
            return xvt_str_compare_ignoring_case(a.text.c_str(), b.text.c_str()) < 0;
        });
        e.insert(it, elt);
    } else if (index < 0 || index >= static_cast<int>(e.size())) {
        e.push_back(elt);
    } else {
        e.insert(e.begin() + index, elt);
    }
    ListChanged(w);
    return TRUE;
}

BOOLEAN xvt_list_add(WINDOW ctl, int index, SLIST list)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr || list == nullptr)
        return FALSE;
    // A non-negative at moves on after each string, so the strings keep their order. A negative at
    // makes each one append. The result of each single add is not checked.
    int at = index;
    for (SLIST_ELT e = xvt_slist_get_first(list); e != nullptr; e = xvt_slist_get_next(list, e)) {
        xvt_list_add(ctl, at, xvt_slist_get(list, e, nullptr));
        if (at >= 0)
            ++at;
    }
    return TRUE;
}

BOOLEAN xvt_list_clear(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return FALSE;
    w->ctl.elts.clear();
    ListChanged(w);
    return TRUE;
}

int xvt_list_count_all(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    return w != nullptr ? static_cast<int>(w->ctl.elts.size()) : 0;
}

int xvt_list_count_sel(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return 0;
    return static_cast<int>(std::count_if(w->ctl.elts.begin(), w->ctl.elts.end(),
                                          [](const XvtListElt& e) { return e.selected; }));
}

SLIST xvt_list_get_all(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return nullptr;
    SLIST s = xvt_slist_create();
    for (const XvtListElt& e : w->ctl.elts)
        xvt_slist_add_at_elt(s, nullptr, e.text.c_str(), 0);
    return s;
}

SLIST xvt_list_get_sel(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return nullptr;
    SLIST s = xvt_slist_create();
    for (const XvtListElt& e : w->ctl.elts)
        if (e.selected)
            xvt_slist_add_at_elt(s, nullptr, e.text.c_str(), 0);
    return s;
}

char* xvt_list_get_elt(WINDOW ctl, int index, char* buf, int len)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->ctl.elts.size()))
        return nullptr;
    return CopyOut(w->ctl.elts[index].text, buf, len);
}

char* xvt_list_get_first_sel(WINDOW ctl, char* buf, int len)
{
    // The element with the lowest index among the selected ones.
    int i = xvt_list_get_sel_index(ctl);
    return i < 0 ? nullptr : xvt_list_get_elt(ctl, i, buf, len);
}

int xvt_list_get_sel_index(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return -1;
    for (size_t i = 0; i < w->ctl.elts.size(); ++i)
        if (w->ctl.elts[i].selected)
            return static_cast<int>(i);
    return -1;
}

BOOLEAN xvt_list_is_sel(WINDOW ctl, int index)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->ctl.elts.size()))
        return FALSE;
    return w->ctl.elts[index].selected ? TRUE : FALSE;
}

BOOLEAN xvt_list_rem(WINDOW ctl, int index)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->ctl.elts.size()))
        return FALSE;
    w->ctl.elts.erase(w->ctl.elts.begin() + index);
    ListChanged(w);
    return TRUE;
}

void xvt_list_set_sel(WINDOW ctl, int index, BOOLEAN select)
{
    XvtWindow* w = List(ctl);
    if (w == nullptr)
        return;
    auto& e = w->ctl.elts;
    // With index -1 every element is deselected, or every element is selected in a
    // multiple-selection list. A single-selection list gets only its first element selected,
    // through the call with index 0.
    if (index == -1) {
        // A single-selection list cannot hold more than one selected element.
        if (select == 0 || !SingleSelection(w))
            for (XvtListElt& x : e)
                x.selected = select != 0;
        else if (!e.empty())
            xvt_list_set_sel(ctl, 0, TRUE);
        ListChanged(w);
        return;
    }
    if (index < 0 || index >= static_cast<int>(e.size()))
        return;
    // Selecting in a single-selection list first clears every other mark. Deselecting one element
    // leaves the others as they are.
    if (select != 0 && SingleSelection(w))
        for (XvtListElt& x : e)
            x.selected = false;
    e[index].selected = select != 0;
    ListChanged(w);
}

void xvt_list_suspend(WINDOW ctl)
{
    // A nesting count: each suspend needs its own resume.
    if (XvtWindow* w = List(ctl))
        ++w->ctl.suspended;
}

void xvt_list_resume(WINDOW ctl)
{
    XvtWindow* w = List(ctl);
    // A resume with no suspend is ignored. The one that brings the count to zero reports the
    // change held back.
    if (w == nullptr || w->ctl.suspended == 0)
        return;
    if (--w->ctl.suspended == 0)
        xvtp_changed(w);
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

void xvt_sbar_set_range(WINDOW win, SCROLL_TYPE t, int min, int max)
{
    XvtScrollBar* b = Bar(win, t);
    if (b == nullptr)
        return;
    // A reversed range is swapped, and the position is pulled into it. For example, min 10 and max
    // 0 become 0 to 10, and a position of 15 becomes 10.
    if (max < min)
        std::swap(min, max);
    b->min = min;
    b->max = max;
    b->pos = std::clamp(b->pos, min, max);
    xvtp_changed(win);
}

void xvt_sbar_get_range(WINDOW win, SCROLL_TYPE t, int* min, int* max)
{
    XvtScrollBar* b = Bar(win, t);
    if (min != nullptr)
        *min = b != nullptr ? b->min : 0;
    if (max != nullptr)
        *max = b != nullptr ? b->max : 0;
}

void xvt_sbar_set_proportion(WINDOW win, SCROLL_TYPE t, int proportion)
{
    XvtScrollBar* b = Bar(win, t);
    if (b == nullptr)
        return;
    // A negative proportion is stored as 0.
    b->proportion = std::max(0, proportion);
    xvtp_changed(win);
}

int xvt_sbar_get_proportion(WINDOW win, SCROLL_TYPE t)
{
    XvtScrollBar* b = Bar(win, t);
    return b != nullptr ? b->proportion : 0;
}

void xvt_sbar_set_pos(WINDOW win, SCROLL_TYPE t, int pos)
{
    XvtScrollBar* b = Bar(win, t);
    if (b == nullptr)
        return;
    // The position is kept inside the current range.
    b->pos = std::clamp(pos, b->min, b->max);
    xvtp_changed(win);
}

int xvt_sbar_get_pos(WINDOW win, SCROLL_TYPE t)
{
    XvtScrollBar* b = Bar(win, t);
    return b != nullptr ? b->pos : 0;
}

// ---------------------------------------------------------------------------------------------
// Focus

void xvt_scr_set_focus_vobj(WINDOW win)
{
    XvtCore& c = xvtp_core();
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return;
    // Every request is counted, including one for the window that already has the focus.
    ++c.focusAsks;
    if (c.focus == win)
        return;
    // A focus window that no longer exists gets no lost-focus notice.
    WINDOW old = xvtp_win(c.focus) != nullptr ? c.focus : NULL_WIN;
    c.focus = win;
    bool lost = false;
    bool gained = true;
    // The old field hears first. The new one hears only if it still exists and still holds the
    // focus after that handler ran, since the handler may move the focus or destroy windows.
    if (XvtWindow* o = Ctl(old, WC_EDIT))
        xvtp_notify(o, FillEditFocus, &lost);
    if (w->type == WC_EDIT && xvtp_win(win) != nullptr && c.focus == win)
        xvtp_notify(w, FillEditFocus, &gained);
    // Plain child windows (panes, list boxes) hear of the keyboard focus through E_FOCUS.
    auto paneFocus = [](WINDOW pane, bool active) {
        XvtWindow* p = xvtp_win(pane);
        // Only plain child windows hear of the focus this way, never a top-level window whose
        // parent is the task.
        if (p == nullptr || p->type != W_PLAIN || p->parent == nullptr || p->parent == xvtp_core().task)
            return;
        EVENT ev{};
        ev.type = E_FOCUS;
        ev.v.active = active ? TRUE : FALSE;
        xvtp_dispatch(pane, ev);
    };
    paneFocus(old, false);
    if (c.focus == win)
        paneFocus(win, true);
}

// ---------------------------------------------------------------------------------------------
// User actions

bool xvtp_click(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    if (!Usable(w))
        return false;
    // Only buttons and check or radio boxes take a click, and the click only sends the notice.
    if (w->type != WC_PUSHBUTTON && w->type != WC_CHECKBOX && w->type != WC_RADIOBUTTON)
        return false;
    xvtp_notify_plain(w);
    return true;
}

bool xvtp_focus(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    if (!Usable(w))
        return false;
    xvt_scr_set_focus_vobj(ctl);
    return true;
}

bool xvtp_type(WINDOW ctl, const char* text)
{
    XvtWindow* w = Ctl(ctl, WC_EDIT);
    if (!Usable(w) || text == nullptr || (w->ctl.flags & CTL_FLAG_READONLY) != 0)
        return false;
    // Typing goes to the focused field, so the field is focused first, with the notices that
    // brings.
    if (xvtp_core().focus != ctl)
        xvt_scr_set_focus_vobj(ctl);
    const size_t n = std::strlen(text);
    // One character at a time, each reported and notified on its own. w is looked up again each
    // time because a handler may have destroyed the field.
    for (size_t i = 0; i < n; i = Utf8Next(text, n, i)) {
        w = Ctl(ctl, WC_EDIT);
        if (w == nullptr)
            return false;
        if (text[i] == '\b') {
            const std::string& t = w->title;
            int& first = w->ctl.sel_first;
            // Backspace with an empty selection first widens the selection by one character
            // backwards. For example, with "ab" and the caret at 2, first becomes 1, deleting
            // leaves "a", and the caret ends at 1. With a selection, backspace deletes just the
            // selection.
            if (first == w->ctl.sel_last && first > 0)
                first = static_cast<int>(Utf8Prev(t.data(), t.size(), static_cast<size_t>(first)));
            ReplaceSelection(w, "");
        } else {
            ReplaceSelection(w, std::string(text + i, Utf8CharLen(text, n, i)));
        }
        xvtp_changed(w);
        xvtp_notify_plain(w);
    }
    return true;
}

bool xvtp_set_text(WINDOW ctl, const char* text)
{
    XvtWindow* w = Ctl(ctl, WC_EDIT);
    if (!Usable(w) || text == nullptr || (w->ctl.flags & CTL_FLAG_READONLY) != 0)
        return false;
    // The whole text is replaced, and the caret goes to its end, with one notice instead of one
    // per character.
    w->title = text;
    w->ctl.sel_first = w->ctl.sel_last = static_cast<int>(w->title.size());
    xvtp_changed(w);
    xvtp_notify_plain(w);
    return true;
}

bool xvtp_list_click(WINDOW ctl, int index, bool dbl_click, bool control)
{
    XvtWindow* w = Ctl(ctl, WC_LBOX);
    if (!Usable(w) || index < 0 || index >= static_cast<int>(w->ctl.elts.size()))
        return false;
    // With control, a multiple-selection list toggles the clicked row. Otherwise the clicked row
    // becomes the only selected one.
    if (control && !SingleSelection(w)) {
        w->ctl.elts[index].selected = !w->ctl.elts[index].selected;
    } else {
        for (XvtListElt& e : w->ctl.elts)
            e.selected = false;
        w->ctl.elts[index].selected = true;
    }
    xvtp_changed(w);
    bool no = false;
    // Every click sends a notice with dbl_click false. A double click then sends a second notice
    // with it true, but only if the list still exists after the first handler.
    xvtp_notify(w, FillDblClick, &no);
    if (dbl_click && List(ctl) != nullptr) {
        bool yes = true;
        xvtp_notify(w, FillDblClick, &yes);
    }
    return true;
}

bool xvtp_list_select(WINDOW ctl, const std::vector<int>& rows)
{
    XvtWindow* w = Ctl(ctl, WC_LBOX);
    if (!Usable(w))
        return false;
    // Every row is checked before anything changes, so a bad row leaves the selection as it was.
    // An empty rows clears the selection. A single-selection list keeps only the first row given.
    for (int r : rows)
        if (r < 0 || r >= static_cast<int>(w->ctl.elts.size()))
            return false;
    for (XvtListElt& e : w->ctl.elts)
        e.selected = false;
    for (int r : rows) {
        w->ctl.elts[static_cast<size_t>(r)].selected = true;
        if (SingleSelection(w))
            break;
    }
    xvtp_changed(w);
    bool no = false;
    xvtp_notify(w, FillDblClick, &no);
    return true;
}

bool xvtp_list_choose(WINDOW ctl, int index)
{
    XvtWindow* w = xvtp_win(ctl);
    // A list box is chosen by a plain click. A drop-down list gets exactly index selected and a
    // plain notice.
    if (w != nullptr && w->type == WC_LBOX)
        return xvtp_list_click(ctl, index);
    w = Ctl(ctl, WC_LISTBUTTON);
    if (!Usable(w) || index < 0 || index >= static_cast<int>(w->ctl.elts.size()))
        return false;
    for (size_t i = 0; i < w->ctl.elts.size(); ++i)
        w->ctl.elts[i].selected = static_cast<int>(i) == index;
    xvtp_changed(w);
    xvtp_notify_plain(w);
    return true;
}

bool xvtp_scroll(WINDOW win, SCROLL_TYPE t, SCROLL_CONTROL what, int pos)
{
    XvtWindow* w = xvtp_win(win);
    XvtScrollBar* b = Bar(win, t);
    if (!Usable(w) || b == nullptr)
        return false;
    // Only thumb actions carry a position, clamped to the range. Line and page actions report the
    // current position. The bar itself is not moved here; that is left to the handler.
    int at = what == SC_THUMB || what == SC_THUMBTRACK ? std::clamp(pos, b->min, b->max) : b->pos;
    // A scroll bar control tells its parent through E_CONTROL. A window's own bars send E_HSCROLL
    // or E_VSCROLL to the window itself.
    if (t == HVSCROLL) {
        std::pair<SCROLL_CONTROL, int> arg{what, at};
        xvtp_notify(w, FillScroll, &arg);
        return true;
    }
    EVENT ev{};
    ev.type = t == HSCROLL ? E_HSCROLL : E_VSCROLL;
    ev.v.scroll.what = what;
    ev.v.scroll.pos = static_cast<int16_t>(at);
    xvtp_dispatch(w, ev);
    return true;
}

bool xvtp_mouse(WINDOW win, EVENT_TYPE type, int h, int v, bool shift, bool control, int button)
{
    XvtCore& c = xvtp_core();
    XvtWindow* w = xvtp_win(win);
    // Types other than the four mouse events are refused.
    if (type != E_MOUSE_DOWN && type != E_MOUSE_UP && type != E_MOUSE_MOVE && type != E_MOUSE_DBL)
        return false;
    if (!Usable(w))
        return false;
    EVENT ev{};
    ev.type = type;
    ev.v.mouse.where = PNT{static_cast<int16_t>(v), static_cast<int16_t>(h)};
    // While the pointer is trapped, mouse events go to the trapping window in its coordinates.
    if (xvtp_win(c.trap) != nullptr && c.trap != win) {
        xvt_vobj_translate_points(win, c.trap, &ev.v.mouse.where, 1);
        win = c.trap;
    }
    ev.v.mouse.shift = shift ? TRUE : FALSE;
    ev.v.mouse.control = control ? TRUE : FALSE;
    ev.v.mouse.button = static_cast<int16_t>(button);
    xvtp_dispatch(win, ev);
    // The last pointer position in the trapping window's coordinates is kept whenever that window
    // received the event.
    if (c.trap == win)
        c.trapAt = ev.v.mouse.where;
    return true;
}

namespace {

bool Key(WINDOW win, int32_t ch, bool virtualKey, bool shift, bool control)
{
    XvtWindow* w = xvtp_win(win);
    if (!Usable(w))
        return false;
    // Enter in a dialog presses its default button, except where the field that has the focus
    // takes it as a line break.
    if ((w->type == WD_MODAL || w->type == WD_MODELESS) && ch == K_ENTER) {
        XvtWindow* f = xvtp_win(xvtp_core().focus);
        // Only a field that is a direct child of this dialog can keep Enter. With no default
        // button, Enter falls through as an ordinary character.
        if (f != nullptr && f->parent == w && xvtp_return_breaks_line(f, shift))
            return xvtp_type(f, "\n");
        WINDOW def = xvtp_default_button(win);
        if (def != NULL_WIN)
            return xvtp_click(def);
    }
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = ch;
    ev.v.chr.shift = shift ? TRUE : FALSE;
    ev.v.chr.control = control ? TRUE : FALSE;
    ev.v.chr.virtual_key = virtualKey ? TRUE : FALSE;
    xvtp_dispatch(win, ev);
    return true;
}

}  // namespace

bool xvtp_return_breaks_line(WINDOW ctl, bool shift)
{
    XvtWindow* w = Ctl(ctl, WC_EDIT);
    // Only a multi-line field that can be written breaks lines. A text area does so on any Enter;
    // other fields do so only with shift.
    if (w == nullptr || (w->ctl.flags & CTL_FLAG_MULTILINE) == 0 || (w->ctl.flags & CTL_FLAG_READONLY) != 0)
        return false;
    return shift || (w->ctl.flags & CTL_FLAG_TEXTAREA) != 0;
}

// Key codes from K_UP upwards are sent as virtual keys.
bool xvtp_key(WINDOW win, int ch, bool shift, bool control) { return Key(win, ch, ch >= K_UP, shift, control); }

bool xvtp_char(WINDOW win, char32_t c, bool shift, bool control)
{
    return Key(win, int32_t(c), false, shift, control);
}

bool xvtp_close(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr)
        return false;
    // A window behind a modal dialog is not closed now; it is queued to close when the dialogs
    // return, and false is answered.
    if (!xvtp_reachable(win)) {
        xvtp_close_when_dialogs_return(w);
        return false;
    }
    EVENT ev{};
    ev.type = E_CLOSE;
    xvtp_dispatch(win, ev);
    return true;
}

bool xvtp_resize(WINDOW win, int width, int height)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || width < 0 || height < 0)
        return false;
    // The top-left corner stays put, and the far edges stop at INT16_MAX. For example, left 32000
    // with width 1000 gives a right edge of 32767.
    RCT r = w->outer;
    r.right = static_cast<int16_t>(std::min(INT16_MAX, r.left + width));
    r.bottom = static_cast<int16_t>(std::min(INT16_MAX, r.top + height));
    xvt_vobj_move(win, &r);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading state

std::string xvtp_ctl_text(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    return w != nullptr ? w->title : std::string();
}

std::string xvtp_ctl_shown_text(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    if (w == nullptr)
        return std::string();
    // A password field shows one '*' for each stored byte.
    if (w->type == WC_EDIT && (w->ctl.flags & CTL_FLAG_PASSWORD) != 0)
        return std::string(w->title.size(), '*');
    // A drop-down list shows its first selected element, or nothing when none is selected.
    if (w->type == WC_LISTBUTTON) {
        for (const XvtListElt& e : w->ctl.elts)
            if (e.selected)
                return e.text;
        return std::string();
    }
    return w->title;
}

uint32_t xvtp_ctl_flags(WINDOW ctl)
{
    XvtWindow* w = xvtp_win(ctl);
    return w != nullptr ? w->ctl.flags : 0;
}

WINDOW xvtp_default_button(WINDOW dlg)
{
    XvtWindow* w = xvtp_win(dlg);
    if (w == nullptr)
        return NULL_WIN;
    // The first direct child push button that carries the default flag, or no window.
    for (XvtWindow* k : w->children)
        if (k->type == WC_PUSHBUTTON && (k->ctl.flags & CTL_FLAG_DEFAULT) != 0)
            return k;
    return NULL_WIN;
}
