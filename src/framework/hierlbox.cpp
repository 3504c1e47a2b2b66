/*
 * Draws and operates a list box whose rows form a tree of DVHierListItem rows. RowHeight, RowWidth
 * and DrawRow share one icon size, measured from the first item they meet. They lay out each row
 * as an indent of IconWidth per level, then the icon, then a boxed text. ToggleRow drives the
 * tree: after the subclass's Expand inserts children, it rebuilds the index, remeasures and
 * scrolls them into view; after Collapse agrees, it removes the deeper rows itself.
 */
#include "framework/hierlbox.h"

#include <algorithm>

#include "foundation/error.h"

#define DV_ERR_PKG kPkgLbox
#define DV_ERR_FILE 1

DVHierListItem::DVHierListItem(int32_t depth, const DVPixmap& icon, void* data,
                               DVHierListItem* parent, int32_t flags)
    : DVItemOnCol(data), Depth(depth), Icon(icon), Parent(parent)
{
    // Flags is a base member that the DVItemOnCol constructor zeroes, so it is set here, after
    // that.
    Flags = flags;
}

DVHierListItem::~DVHierListItem()
{
    Icon.Release();
}

// Zero sizes mean "not measured yet".
DVHierListBox::DVHierListBox() : IconHeight(0), IconWidth(0) {}

// ---- placeholders that subclasses replace -----------------------------------------------------

int DVHierListBox::Expand(int) { return 0; }
// A zero answer from Expand or Collapse makes ToggleRow leave the row unchanged; ActivateItem's
// answer is not used.
int DVHierListBox::ActivateItem(int) { return 0; }
int DVHierListBox::Collapse(int) { return 0; }
DVString DVHierListBox::GetItemText(void*) { return DVString(); }

// ---- measuring --------------------------------------------------------------------------------

void DVHierListBox::SelectWindowFont()
{
    DVWindow::SetFont(fontFamily_, fontStyle_, fontSize_);
}

void DVHierListBox::TakeIconSize(DVHierListItem* item)
{
    // All rows share this one size, taken from whichever item's icon is measured first.
    PNT size{0, 0};
    item->Icon.GetSize(this, &size);
    IconHeight = size.v;
    IconWidth = size.h;
}

int DVHierListBox::RowHeight(int row)
{
    DVHierListItem* item = RowItem(row);
    if (item == nullptr || win_ == nullptr)
        return 0;
    SelectWindowFont();
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(win_, &leading, &ascent, &descent);
    if (IconHeight == 0)
        TakeIconSize(item);
    // Text line height plus 2, or the icon height when taller: leading 2, ascent 10 and descent 3
    // give 17, which beats a 16-high icon.
    return std::max(leading + ascent + descent + 2, static_cast<int>(IconHeight));
}

int DVHierListBox::RowWidth(int row)
{
    DVHierListItem* item = RowItem(row);
    if (item == nullptr || win_ == nullptr)
        return 0;
    SelectWindowFont();
    if (IconWidth == 0)
        TakeIconSize(item);
    DVString text = GetItemText(item->Data);
    int width = xvt_dwin_get_text_width(win_, text.CStr(), -1);
    // Matches DrawRow: the text box starts 2 + (depth + 1) * IconWidth in and adds 4 to the text,
    // so depth 2, icon 16 and text 50 give 50 + 48 + 6 = 104.
    return width + (item->Depth + 1) * IconWidth + 6;
}

// ---- drawing ----------------------------------------------------------------------------------

void DVHierListBox::DrawRow(int row, int mode, RCT* rect)
{
    void* data = nullptr;
    // DataAt fails without an index or for a position outside the list, so RowItem below finds an
    // item.
    if (!DataAt(&data, row) || win_ == nullptr || rect == nullptr)
        return;
    DVHierListItem* item = RowItem(row);
    const int I = IconWidth;
    const int H = IconHeight;
    const int d = item->Depth;
    const bool selected = item->IsSelected();
    const bool focusRow = IsFocusRow(row);
    const DVString itemText = GetItemText(data);
    const char* text = itemText.CStr();

    DRAW_CTOOLS t;
    xvt_R3FNT_win_get_draw_ctools(win_, &t);
    t.pen.width = 1;
    t.pen.style = P_SOLID;
    t.pen.pat = PAT_SOLID;
    // The outline is green on the focus row, black on a selected row and otherwise white.
    t.pen.color = focusRow ? COLOR_GREEN : selected ? COLOR_BLACK : COLOR_WHITE;
    t.brush.pat = PAT_SOLID;
    bool inverse = selected && HasFocus;
    t.brush.color = inverse ? COLOR_BLACK : COLOR_WHITE;
    t.mode = M_COPY;
    t.fore_color = inverse ? COLOR_WHITE : COLOR_BLACK;
    t.back_color = inverse ? COLOR_BLACK : COLOR_WHITE;
    t.opaque_text = FALSE;
    xvt_R3FNT_win_set_draw_ctools(win_, &t);
    SelectWindowFont();

    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(win_, &leading, &ascent, &descent);
    RCT box;
    box.left = static_cast<int16_t>(rect->left + 2 + (d + 1) * I);
    box.top = rect->top;
    box.bottom = rect->bottom;
    box.right = static_cast<int16_t>(box.left + xvt_dwin_get_text_width(win_, text, -1) + 4);

    CPEN solidPen = t.pen;
    // Modes 0 and 2 fill the box and draw the text; every mode draws the outline; only mode 0 goes
    // on to the tree lines and icon.
    if (mode == 0 || mode == 2) {
        CPEN fillPen = solidPen;
        if (HasFocus)
            fillPen.pat = PAT_HOLLOW;
        xvt_dwin_set_cpen(win_, &fillPen);
        xvt_dwin_set_cbrush(win_, &t.brush);
        xvt_dwin_draw_rect(win_, &box);
        // Centres the line height in the box: top 0, bottom 20, leading 2, ascent 10 and descent 3
        // give 35 / 2 - 3 = 14.
        int baseline = (box.top + box.bottom + leading + ascent + descent) / 2 - descent;
        xvt_dwin_draw_text(win_, box.left + 2, baseline, text, -1);
    }
    CBRUSH hollow{PAT_HOLLOW, t.brush.color};
    xvt_dwin_set_cpen(win_, &solidPen);
    xvt_dwin_set_cbrush(win_, &hollow);
    xvt_dwin_draw_rect(win_, &box);
    if (mode != 0)
        return;

    if (GetFlags() & kTreeLines) {
        CPEN black{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
        xvt_dwin_set_cpen(win_, &black);
        // The x of a level's vertical line, the middle of the icon column one level to the left:
        // with I 16, depth 1 lies 10 in from rect->left.
        auto lineX = [&](int depth) { return static_cast<int16_t>(rect->left + 2 + depth * I - I / 2); };
        // Walks up through the row and its ancestors; each that has siblings below needs its
        // level's line drawn through this row. Roots (depth 0) have none.
        for (DVHierListItem* a = item; a != nullptr && a->Depth != 0; a = a->Parent) {
            if (a->Flags & DVHierListItem::kLastChild)
                continue;
            xvt_dwin_draw_set_pos(win_, PNT{rect->top, lineX(a->Depth)});
            xvt_dwin_draw_line(win_, PNT{static_cast<int16_t>(rect->bottom - 1), lineX(a->Depth)});
        }
        // The elbow to the row's own icon: down to the middle, then right to the icon's left edge.
        // For a last child the line above stopped here, so this L ends it.
        if (d > 0) {
            int16_t mid = static_cast<int16_t>((rect->top + rect->bottom) / 2);
            xvt_dwin_draw_set_pos(win_, PNT{rect->top, lineX(d)});
            xvt_dwin_draw_line(win_, PNT{mid, lineX(d)});
            xvt_dwin_draw_line(win_, PNT{mid, static_cast<int16_t>(rect->left + 2 + d * I)});
        }
    }
    RCT iconBox;
    iconBox.left = static_cast<int16_t>(rect->left + 2 + d * I);
    iconBox.top = static_cast<int16_t>((rect->top + rect->bottom - H) / 2);
    iconBox.right = static_cast<int16_t>(iconBox.left + I);
    iconBox.bottom = static_cast<int16_t>(iconBox.top + H);
    item->Icon.Draw(this, &iconBox);
}

// ---- expanding and collapsing -----------------------------------------------------------------

void DVHierListBox::ShowRows(int row, int n)
{
    if (IsRowVisible(row + n))
        return;
    // Brings the last new child to the bottom; if that scrolled the parent off the top, the parent
    // goes to the top instead.
    ScrollToBottom(row + n);
    if (!IsRowVisible(row))
        ScrollToTop(row);
}

void DVHierListBox::ToggleRow(int row)
{
    DVHierListItem* item = RowItem(row);
    if (item == nullptr || !(item->Flags & DVHierListItem::kHasChildren))
        return;
    if (item->Flags & DVHierListItem::kActivates) {
        ActivateItem(row);
        return;
    }
    if (!(item->Flags & DVHierListItem::kExpanded)) {
        // The count before Expand gives ShowRows the number of rows inserted.
        int before = Count();
        if (!Expand(row))
            return;
        item->Flags |= DVHierListItem::kExpanded;
        // Expand's inserts dropped the index, so it is rebuilt first; rows are measured before
        // ShowRows tests visibility.
        BuildIndex();
        MeasureRows();
        UpdateScrollBars();
        ShowRows(row, Count() - before);
        UpdateScrollBars();
        Invalidate(nullptr);
        return;
    }
    if (!Collapse(row))
        return;
    // The rows that follow and are deeper belong to the row's branch, whatever the subclass did
    // below them.
    int deeper = 0;
    // Next walks the index from row + 1, counting consecutive deeper rows until one at the item's
    // depth or shallower.
    SetCursor(row);
    while (DVHierListItem* next = static_cast<DVHierListItem*>(Next())) {
        if (next->Depth <= item->Depth)
            break;
        ++deeper;
    }
    if (deeper > 0)
        RemoveRange(row + 1, deeper);
    item->Flags &= ~DVHierListItem::kExpanded;
    BuildIndex();
    MeasureRows();
    UpdateScrollBars();
    Invalidate(nullptr);
}

void DVHierListBox::ExpandBranch(int row)
{
    DVHierListItem* item = RowItem(row);
    if (item == nullptr)
        return;
    // An expanded row is collapsed first so the next toggle builds the whole branch afresh.
    if (item->Flags & DVHierListItem::kExpanded)
        ToggleRow(row);
    ToggleRow(row);
    int depth = item->Depth;
    // Count() is reread each pass because toggling row r inserts its children directly after it.
    // The loop then reaches them too, expanding every level of the branch.
    for (int r = row + 1; r < Count(); ++r) {
        DVHierListItem* next = RowItem(r);
        if (next == nullptr || next->Depth <= depth)
            break;
        ToggleRow(r);
    }
}

// ---- events -----------------------------------------------------------------------------------

long DVHierListBox::Char(int16_t ch, int16_t shift, int16_t control)
{
    // Enter and line feed toggle the focus row when it is selected; the key still goes on to the
    // list box.
    if (ch == K_ENTER || ch == 10) {
        DVItemOnCol* item = ItemAt(FocusRow);
        if (item != nullptr && item->IsSelected())
            ToggleRow(FocusRow);
    }
    return DVListBox::Char(ch, shift, control);
}

void DVHierListBox::RowActivated(int row)
{
    ToggleRow(row);
}
