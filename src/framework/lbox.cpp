/*
 * Implements an owner-drawn, scrolling list whose rows are the items of the indexed collection it
 * also is. Every geometry query is derived on demand from the client rectangle, First, HOffset and
 * RowHeightPx, so scrolling only has to change First or HOffset and move pixels. Selection changes
 * go through the collection's Select/Deselect, whose Selected/Deselected hooks redraw the affected
 * row. Each event entry does its list work first and then passes the event on to a base handler.
 * MeasureRows must run before UpdateScrollBars, as Create and SetFont do, because the scroll
 * ranges come from the measured sizes.
 */
#include "framework/lbox.h"

#include <algorithm>

#include "foundation/error.h"
#include "framework/tplvlwin.h"

#define DV_ERR_PKG kPkgLbox
#define DV_ERR_FILE 0

// RowHeightPx starts at 16, so the divisions by it are valid before any measuring. Anchor -1 means
// no multiple-selection anchor has been set yet.
DVListBox::DVListBox()
    : Widest(100), First(0), HOffset(0), RowHeightPx(16), HasFocus(0), FocusRow(0), Anchor(-1)
{
    ZZconstructed(this);
}

DVListBox::~DVListBox() = default;

// ---- what subclasses supply -------------------------------------------------------------------

int DVListBox::RowHeight(int) { return 0; }
// With these defaults MeasureRows keeps the height at 16 but sets Widest to 0, so a subclass must
// override them to get real sizes.
int DVListBox::RowWidth(int) { return 0; }
void DVListBox::DrawRow(int, int, RCT*) {}
void DVListBox::RowActivated(int) {}

// ---- geometry ---------------------------------------------------------------------------------

RCT DVListBox::Client()
{
    // Without a window the rectangle stays all zero, so the list reports 0 visible rows and no
    // shown rows.
    RCT r{0, 0, 0, 0};
    if (win_ != nullptr)
        xvt_vobj_get_client_rect(win_, &r);
    return r;
}

int DVListBox::VisibleRows()
{
    // Counts whole rows only: a height of 100 with 16-pixel rows gives 6.
    return Client().bottom / RowHeightPx;
}

int DVListBox::LastFullRow()
{
    // The result is exclusive, and it is capped at Count so a short list never reports rows it
    // lacks.
    return std::min<int>(Count(), First + VisibleRows());
}

int DVListBox::LastShownRow()
{
    int height = Client().bottom;
    int last = First + height / RowHeightPx;
    // Example: height 100, rows of 16 and First 3 give last = 9; the 4 leftover pixels add row 9
    // when partial rows are shown, making 10, before the cap at Count.
    if ((GetFlags() & kShowPartialRow) && height % RowHeightPx != 0)
        ++last;
    return std::min<int>(Count(), last);
}

int DVListBox::MaxFirst()
{
    // Example: 20 rows with 6 visible give 14, the highest First that still fills the window.
    return std::max<int>(0, Count() - VisibleRows());
}

int DVListBox::MaxOffset()
{
    return std::max<int>(0, Widest - Client().right);
}

bool DVListBox::IsRowShown(int row)
{
    // Shown includes a partly visible bottom row, while visible counts full rows only.
    return row >= First && row < LastShownRow();
}

bool DVListBox::IsRowVisible(int row)
{
    return row >= First && row < LastFullRow();
}

// Returns 0 and leaves rect untouched for rows that are not shown. The left edge is moved by
// -HOffset so horizontal scrolling shifts the row's drawing. Example: row 5 with First 3 and
// 16-pixel rows gives top 32 and bottom 48.
int DVListBox::GetRowRect(int row, RCT* rect)
{
    if (!IsRowShown(row))
        return 0;
    int top = (row - First) * RowHeightPx;
    rect->left = static_cast<int16_t>(-HOffset);
    rect->top = static_cast<int16_t>(top);
    rect->right = Client().right;
    rect->bottom = static_cast<int16_t>(top + RowHeightPx);
    return 1;
}

// Only the vertical position counts. Example: y 40 with 16-pixel rows and First 3 gives row 5; a
// position below the last shown row gives -1.
int DVListBox::RowAt(int y)
{
    if (y < 0)
        return -1;
    int row = y / RowHeightPx + First;
    return row < LastShownRow() ? row : -1;
}

// ---- measuring and scrolling ------------------------------------------------------------------

void DVListBox::MeasureRows()
{
    // On an empty list both the old height and the old Widest stay. Only row 0's height is asked
    // for, so every row is drawn with that height.
    if (Count() < 1)
        return;
    // A height of 0 or less would be divided by: the old height stays.
    int h = RowHeight(0);
    if (h > 0)
        RowHeightPx = h;
    int widest = 0;
    for (int n = 0; n < Count(); ++n)
        widest = std::max(widest, RowWidth(n));
    Widest = widest;
}

void DVListBox::UpdateScrollBars()
{
    if (win_ == nullptr)
        return;
    RCT before = Client();
    // The visible row count is taken before the ranges change, because setting them may show or
    // hide a bar.
    int v = before.bottom / RowHeightPx;
    xvt_sbar_set_range(win_, VSCROLL, 0, Count());
    xvt_sbar_set_range(win_, HSCROLL, 0, Widest);
    RCT after = Client();
    // Showing or hiding a bar changed the client area: the size event that follows comes back.
    if (after.top != before.top || after.left != before.left || after.bottom != before.bottom ||
        after.right != before.right)
        return;
    int width = after.right;
    int shown = std::min<int>(v, Count());
    int shownWidth = std::min(width, Widest);
    int maxFirst = Count() - shown;
    int maxOffset = Widest - shownWidth;
    // When the rows from First on no longer fill the window, the list scrolls back to maxFirst.
    // Example: 20 rows, 6 visible, First 16 gives dy 2 and First 14. When the two are equal,
    // ScrollBy sees 0 and does nothing.
    if (v + First >= Count())
        ScrollBy(0, First - maxFirst, maxOffset, maxFirst);
    if (width + HOffset >= Widest)
        ScrollBy(HOffset - maxOffset, 0, maxOffset, maxFirst);
    xvt_sbar_set_proportion(win_, VSCROLL, shown);
    xvt_sbar_set_proportion(win_, HSCROLL, shownWidth);
    xvt_sbar_set_pos(win_, VSCROLL, std::min(maxFirst, First));
    xvt_sbar_set_pos(win_, HSCROLL, std::min(maxOffset, HOffset));
}

// A positive dy moves the content down and lowers First; dx does the same for HOffset. The window
// is updated first, so pending paints are drawn at the old position before its pixels move. The
// scroll-bar positions are capped by the maxima the caller passes.
void DVListBox::ScrollBy(int32_t dx, int32_t dy, int32_t maxOffset, int32_t maxFirst)
{
    if ((dx == 0 && dy == 0) || win_ == nullptr)
        return;
    xvt_dwin_update(win_);
    First -= dy;
    xvt_sbar_set_pos(win_, VSCROLL, std::min(maxFirst, First));
    HOffset -= dx;
    xvt_sbar_set_pos(win_, HSCROLL, std::min(maxOffset, HOffset));
    RCT r = Client();
    if (!(GetFlags() & kShowPartialRow))
        r.bottom = static_cast<int16_t>(r.bottom / RowHeightPx * RowHeightPx);
    xvt_dwin_scroll_rect(win_, &r, dx, dy * RowHeightPx);
}

void DVListBox::ScrollEvent(bool vertical, int32_t what, int16_t pos)
{
    int v = VisibleRows();
    int maxFirst = MaxFirst();
    int maxOffset = MaxOffset();
    int width = Client().right;
    int cur = vertical ? First : HOffset;
    // One line is one row vertically and 50 pixels horizontally, and one page is the visible rows
    // or the client width.
    int line = vertical ? 1 : 50;
    int page = vertical ? v : width;
    int limit = vertical ? maxFirst : maxOffset;
    int next;
    switch (what) {
    case SC_LINE_UP: next = std::max(0, cur - line); break;
    // At or beyond the limit, Line Down keeps the current value instead of clamping it back down.
    case SC_LINE_DOWN: next = cur >= limit ? cur : std::min(limit, cur + line); break;
    case SC_PAGE_UP: next = std::max(0, cur - page); break;
    // Example: First 10, 6 visible rows and maxFirst 14 give next 14, so ScrollBy gets dy -4.
    case SC_PAGE_DOWN: next = std::min(limit, cur + page); break;
    case SC_THUMB:
    // A thumb position is used as given, without clamping.
    case SC_THUMBTRACK: next = pos; break;
    // Other scroll codes leave the list where it is.
    default: return;
    }
    if (vertical)
        ScrollBy(0, cur - next, maxOffset, maxFirst);
    else
        ScrollBy(cur - next, 0, maxOffset, maxFirst);
}

void DVListBox::ScrollToTop(int row)
{
    int maxFirst = MaxFirst();
    // The target row is clamped into 0..maxFirst, so it becomes the top row whenever the list can
    // scroll that far.
    int next = std::min(std::max(row, 0), maxFirst);
    ScrollBy(0, First - next, MaxOffset(), maxFirst);
}

void DVListBox::ScrollToBottom(int row)
{
    int maxFirst = MaxFirst();
    // Makes row the last full row: row 12 with 6 visible rows gives First 7.
    int next = std::min(std::max(row - VisibleRows() + 1, 0), maxFirst);
    ScrollBy(0, First - next, MaxOffset(), maxFirst);
}

void DVListBox::SetFont(int32_t family, int32_t style, int32_t size)
{
    // Rows are remeasured in the new font, then the scroll bars are fitted to the new sizes, then
    // everything is repainted.
    DVWindow::SetFont(family, style, size);
    MeasureRows();
    UpdateScrollBars();
    Invalidate(nullptr);
}

// ---- drawing ----------------------------------------------------------------------------------

void DVListBox::InvalidateRow(int row)
{
    RCT r;
    if (win_ != nullptr && GetRowRect(row, &r))
        xvt_dwin_invalidate_rect(win_, &r);
}

void DVListBox::RedrawRowSel(int row)
{
    RCT r;
    if (win_ != nullptr && GetRowRect(row, &r))
        DrawRow(row, 2, &r);
}

void DVListBox::RedrawRowFocus(int row)
{
    RCT r;
    if (win_ != nullptr && GetRowRect(row, &r))
        DrawRow(row, 1, &r);
}

// Only selected rows are redrawn, each in the given DrawRow mode. LastShownRow is recomputed on
// each pass.
void DVListBox::RedrawRows(int mode)
{
    SetDrawMode(M_COPY);
    for (int row = First; row < LastShownRow(); ++row) {
        RCT r;
        DVItemOnCol* item = ItemAt(row);
        if (item != nullptr && item->IsSelected() && GetRowRect(row, &r))
            DrawRow(row, mode, &r);
    }
}

void DVListBox::SetFocusRow(int row)
{
    int old = FocusRow;
    FocusRow = row;
    // The old row is redrawn after FocusRow has changed, so it draws without the focus frame. Rows
    // that are not shown are skipped.
    RedrawRowFocus(old);
    RedrawRowFocus(row);
}

// ---- selection --------------------------------------------------------------------------------

void DVListBox::RefreshMenus()
{
    if (TopLevelWindow != nullptr)
        TopLevelWindow->UpdateMenusFor(true);
}

void DVListBox::ClickRow(int row)
{
    if (GetFlags() & kMultipleSelection)
        ExtendToRow(row);
    else
        SelectRow(row);
}

void DVListBox::SelectRow(int row)
{
    // In single selection the previous selection is removed before the new row is selected, so at
    // most one row stays selected.
    SetFocusRow(row);
    if (LastSelected() >= 0)
        Deselect(LastSelected(), 1);
    Select(row, 1);
    RefreshMenus();
}

void DVListBox::SelectKey(int key)
{
    int row = KeyToRow(key);
    if (row >= 0)
        SelectRow(row);
}

// Maps a key to the row it moves the focus to, and scrolls that row into view as a side effect. It
// returns -1 when the key moves nothing.
int DVListBox::KeyToRow(int key)
{
    int f = FocusRow;
    int n = Count();
    switch (key) {
    case ' ':
        return f;
    case K_UP:
    case K_LEFT:
        if (f <= 0)
            return -1;
        if (!IsRowVisible(f - 1))
            ScrollToTop(f - 1);
        return f - 1;
    case K_DOWN:
    case K_RIGHT:
        if (f >= n - 1)
            return -1;
        if (!IsRowVisible(f + 1))
            ScrollToBottom(f + 1);
        return f + 1;
    case K_PREV:
        // Page Up first puts the focus row at the bottom, then takes the new top row. Example:
        // focus 20 with 6 visible rows gives First 15, and 15 is returned.
        ScrollToBottom(f);
        return First;
    case K_NEXT:
        // Page Down puts the focus row at the top, then takes the last full row.
        ScrollToTop(f);
        return std::max(0, LastFullRow() - 1);
    case K_LHOME:
    case K_HOME:
        ScrollToTop(0);
        return 0;
    case K_LEND:
    case K_END:
        ScrollToBottom(n - 1);
        return n - 1;
    default:
        return -1;
    }
}

void DVListBox::ExtendToRow(int r)
{
    SetFocusRow(r);
    // The first click with no anchor selects that row and anchors it.
    if (Anchor < 0) {
        Select(r, 1);
        Anchor = r;
    } else {
        int lo = std::min<int>(Anchor, r), hi = std::max<int>(Anchor, r);
        // Shift alone selects the anchor-to-row range and clears everything else. Example: anchor
        // 3, row 7 and 10 rows give Deselect(0,3), Deselect(8,2) and Select(3,5).
        if (gEventShift && !gEventControl) {
            Deselect(0, lo);
            Deselect(hi + 1, Count() - hi - 1);
            Select(lo, hi - lo + 1);
        } else if (gEventShift && gEventControl) {
            // Shift with Control gives the range the anchor's own state and leaves the rows
            // outside it alone; the anchor does not move.
            if (ItemAt(Anchor) != nullptr && ItemAt(Anchor)->IsSelected())
                Select(lo, hi - lo + 1);
            else
                Deselect(lo, hi - lo + 1);
        } else if (gEventControl) {
            // Control alone toggles just the clicked row and moves the anchor there.
            ToggleSelect(r, 1);
            Anchor = r;
        } else {
            DeselectAll();
            Select(r, 1);
            Anchor = r;
        }
    }
    RefreshMenus();
}

void DVListBox::ExtendToKey(int key)
{
    int r = KeyToRow(key);
    if (r < 0)
        return;
    SetFocusRow(r);
    if (Anchor < 0) {
        Select(r, 1);
        Anchor = r;
    } else if (gEventShift) {
        int lo = std::min<int>(Anchor, r), hi = std::max<int>(Anchor, r);
        // With the keyboard, Shift gives the range the anchor's state and clears the rows outside
        // it. Control plays no part here.
        bool on = ItemAt(Anchor) != nullptr && ItemAt(Anchor)->IsSelected();
        Deselect(0, lo);
        Deselect(hi + 1, Count() - hi - 1);
        if (on)
            Select(lo, hi - lo + 1);
        else
            Deselect(lo, hi - lo + 1);
    } else {
        DeselectAll();
        Select(r, 1);
        Anchor = r;
    }
    RefreshMenus();
}

// ---- collection hooks -------------------------------------------------------------------------

void DVListBox::DeleteData(void*) {}
void DVListBox::Sort() {}

void DVListBox::Selected(int pos)
{
    RedrawRowSel(pos);
}

void DVListBox::Deselected(int pos)
{
    RedrawRowSel(pos);
}

// ---- event entries ----------------------------------------------------------------------------

long DVListBox::Create()
{
    // Sizes are measured and the scroll bars set before the base window's Create runs.
    MeasureRows();
    UpdateScrollBars();
    return DVWindow::Create();
}

long DVListBox::Destroy()
{
    // The collection's items are cleared before the event handler's Destroy runs.
    DVIndexedCol::Clear();
    return DVEventHandler::Destroy();
}

long DVListBox::Size(int16_t height, int16_t width)
{
    // A resize can change the visible rows and the maximum offsets, so the scroll bars are
    // refitted and the whole list repainted.
    UpdateScrollBars();
    Invalidate(nullptr);
    return DVWindow::Size(height, width);
}

long DVListBox::Update(RCT rct)
{
    SetDrawMode(M_COPY);
    // The whole window is cleared to white, so mode 0 draws each row onto an empty background.
    DVWindow::Clear(COLOR_WHITE);
    for (int row = First; row < LastShownRow(); ++row) {
        RCT r;
        if (!GetRowRect(row, &r))
            break;
        // The row rectangle is widened to the update rectangle's right edge before the check, so a
        // row is redrawn if any part of it up to that edge needs painting.
        r.right = rct.right;
        if (xvt_dwin_is_update_needed(win_, &r))
            DrawRow(row, 0, &r);
    }
    return DVEventHandler::Update(rct);
}

long DVListBox::Focus(int16_t active)
{
    // Selected rows and the focus row are redrawn so that DrawRow can show whether the list has
    // focus.
    HasFocus = active ? 1 : 0;
    for (int row = First; row < LastShownRow(); ++row)
        if (DVItemOnCol* item = ItemAt(row); item != nullptr && item->IsSelected())
            RedrawRowSel(row);
    RedrawRowFocus(FocusRow);
    return DVEventHandler::Focus(active);
}

long DVListBox::HScroll(int32_t what, int16_t pos)
{
    ScrollEvent(false, what, pos);
    return DVWindow::HScroll(what, pos);
}

long DVListBox::VScroll(int32_t what, int16_t pos)
{
    ScrollEvent(true, what, pos);
    return DVWindow::VScroll(what, pos);
}

long DVListBox::MouseDown(PNT where, int16_t shift, int16_t control, int16_t button)
{
    // A click gives the list the keyboard focus, as on any desktop: the row the user clicked is
    // what the keys and the menu commands act on next.
    if (xvt_scr_get_focus_vobj() != win_)
        xvt_scr_set_focus_vobj(win_);
    else if (!HasFocus)
        Focus(1);
    int row = RowAt(where.v);
    if (row >= 0)
        ClickRow(row);
    return DVEventHandler::MouseDown(where, shift, control, button);
}

long DVListBox::MouseDbl(PNT where, int16_t shift, int16_t control, int16_t button)
{
    // Only a double click on a selected row activates it; the first click of the pair normally
    // selected it.
    int row = RowAt(where.v);
    DVItemOnCol* item = row >= 0 ? ItemAt(row) : nullptr;
    if (item != nullptr && item->IsSelected())
        RowActivated(row);
    return DVEventHandler::MouseDbl(where, shift, control, button);
}

// Only keys move the selection: a typed character whose code point is that of a key (ĭ has the
// code of Up) is not one.
long DVListBox::Char(int16_t ch, int16_t shift, int16_t control)
{
    // A code at or above K_UP that did not come from a virtual key is passed on without moving the
    // selection. Lower codes go to the key mapping, where only space has an effect.
    if (ch >= K_UP && gEventVirtualKey == 0)
        return DVEventHandler::Char(ch, shift, control);
    if (GetFlags() & kMultipleSelection)
        ExtendToKey(ch);
    else
        SelectKey(ch);
    return DVEventHandler::Char(ch, shift, control);
}
