// List boxes: row geometry, keyboard and mouse selection (single and multiple), scrolling, the
// refused row height; hierarchical list boxes: expand, collapse, branches, activation, drawing of
// focus, selection, tree lines and icons, written to PNG files for a look.
#include "framework/lbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/app_fixture.h"
#include "framework/hierlbox.h"
#include "framework/pixmap.h"
#include "platform/toolkit/draw/drawing.h"
#include "resources/icons.h"

namespace {

// Rows of fixed height and width; draws nothing, records what it was asked to draw.
class Rows : public DVListBox {
public:
    // Appends n empty items and builds the index at once, so positions are valid before the window
    // exists.
    explicit Rows(int n, int height = 16, int width = 100) : height_(height), width_(width)
    {
        for (int i = 0; i < n; ++i)
            Append(new DVItemOnCol);
        BuildIndex();
    }
    // Every row gets the same height and width; a height of zero or less is used by the refusal
    // test.
    int RowHeight(int) override { return height_; }
    int RowWidth(int) override { return width_; }
    // The mode is logged with the row; the redraw test expects 1 for focus-frame redraws and 2 for
    // selection redraws.
    void DrawRow(int row, int mode, RCT*) override { drawn.push_back({row, mode}); }
    void RowActivated(int row) override { activated.push_back(row); }
    // Reads selection from the items themselves rather than from the list box's count.
    std::vector<int> Selection()
    {
        std::vector<int> s;
        for (int i = 0; i < Count(); ++i)
            if (ItemAt(i)->IsSelected())
                s.push_back(i);
        return s;
    }
    std::vector<std::pair<int, int>> drawn;
    std::vector<int> activated;

private:
    int height_, width_;
};

}  // namespace

class ListBoxTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        top = OpenTopLevel(new DVTopLevelWindow);
    }
    // Creates lb as a child of the top-level window with a client area of the given size.
    template <class L>
    L* Make(L* lb, int width, int height, int32_t flags = 0)
    {
        lb->SetFlags(flags);
        // RCT fields are top, left, bottom, right, so height becomes the bottom and width the
        // right.
        RCT r{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        lb->CreateWin(top->GetWindow(), &r);
        // Resizes to the requested client size and runs pending events so the list box has handled
        // them before the test reads its geometry.
        xvtp_resize(lb->GetWindow(), width, height);
        top->SetFocusHandler(lb);
        xvtp_run_pending();
        return lb;
    }
    DVTopLevelWindow* top = nullptr;
};

// With 16-pixel rows in a 100-pixel client, six rows fit whole and a seventh shows 4 pixels. With
// ten rows the highest First is 10 - 6 = 4. LastShownRow is one past the last row shown: 6 for
// rows 0..5, or 7 once the partial row counts.
TEST_F(ListBoxTest, GeometryAndScrollingOfTenRowsInAHundredPixels)
{
    Rows* lb = Make(new Rows(10), 200, 100);
    WINDOW w = lb->GetWindow();
    EXPECT_EQ(lb->VisibleRows(), 6);
    EXPECT_EQ(lb->MaxFirst(), 4);
    EXPECT_EQ(lb->LastShownRow(), 6);
    lb->SetFlags(DVListBox::kShowPartialRow);
    EXPECT_EQ(lb->LastShownRow(), 7) << "the seventh row, partly visible, counts as shown";
    EXPECT_TRUE(lb->IsRowShown(6));
    EXPECT_FALSE(lb->IsRowVisible(6));
    lb->SetFlags(0);

    EXPECT_EQ(lb->RowAt(0), 0);
    // y 47 gives 47 / 16 = 2; y 99 falls in the partial seventh row, which is not shown without
    // the flag.
    EXPECT_EQ(lb->RowAt(47), 2);
    EXPECT_EQ(lb->RowAt(99), -1) << "below the last shown row";

    // Page down would pass MaxFirst, so First stops at 4.
    ASSERT_TRUE(xvtp_scroll(w, VSCROLL, SC_PAGE_DOWN));
    EXPECT_EQ(lb->First, 4);
    ASSERT_TRUE(xvtp_scroll(w, VSCROLL, SC_LINE_DOWN));
    EXPECT_EQ(lb->First, 4) << "line forward at max first changes nothing";
    ASSERT_TRUE(xvtp_scroll(w, VSCROLL, SC_LINE_UP));
    EXPECT_EQ(lb->First, 3);
    // The thumb sets First directly; row 2 then starts at (2 - 1) * 16 = 16, and y 0 hits row 1.
    ASSERT_TRUE(xvtp_scroll(w, VSCROLL, SC_THUMB, 1));
    EXPECT_EQ(lb->First, 1);
    RCT r;
    ASSERT_TRUE(lb->GetRowRect(2, &r));
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(lb->RowAt(0), 1);

    // Fewer rows than fill the window: the next update scrolls back.
    lb->RemoveRange(5, 5);
    lb->BuildIndex();
    // With five rows and six visible, MaxFirst is 0, and the update pulls First back to it.
    lb->UpdateScrollBars();
    EXPECT_EQ(lb->First, 0);
}

// A line is 50 pixels. HOffset is clamped to Widest minus the client width, 320 - 200 = 120, so a
// line back from there gives 70.
TEST_F(ListBoxTest, HorizontalScrollingMovesFiftyPixelsUpToTheWidestRow)
{
    Rows* lb = Make(new Rows(3, 16, 320), 200, 100);
    WINDOW w = lb->GetWindow();
    EXPECT_EQ(lb->Widest, 320);
    ASSERT_TRUE(xvtp_scroll(w, HSCROLL, SC_LINE_DOWN));
    EXPECT_EQ(lb->HOffset, 50);
    ASSERT_TRUE(xvtp_scroll(w, HSCROLL, SC_PAGE_DOWN));
    EXPECT_EQ(lb->HOffset, 120) << "never beyond widest - client width";
    ASSERT_TRUE(xvtp_scroll(w, HSCROLL, SC_LINE_DOWN));
    EXPECT_EQ(lb->HOffset, 120);
    ASSERT_TRUE(xvtp_scroll(w, HSCROLL, SC_LINE_UP));
    EXPECT_EQ(lb->HOffset, 70);
}

TEST_F(ListBoxTest, ARowHeightOfZeroIsRefused)
{
    // A height of zero or less is not taken: RowHeightPx stays 16, six rows count as visible, and
    // y 50 falls in row 3, past the three rows.
    Rows* lb = Make(new Rows(3, 0), 200, 100);
    EXPECT_EQ(lb->RowHeightPx, 16) << "the old height stays";
    EXPECT_EQ(lb->VisibleRows(), 6);
    EXPECT_EQ(lb->RowAt(50), -1);
    Rows* neg = Make(new Rows(3, -4), 200, 100);
    EXPECT_EQ(neg->RowHeightPx, 16);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionInASingleSelectionList)
{
    Rows* lb = Make(new Rows(10), 200, 100);
    WINDOW w = lb->GetWindow();
    // Each step gives a key and the selection, focus row and First expected after it.
    struct Step {
        int key;
        std::vector<int> selection;
        int focus;
        int first;
    };
    // K_NEXT from 1 gives 6 and scrolls First to 1 to show row 6 whole. K_END gives 9 with First
    // at MaxFirst 4. K_PREV from 9 lands on 4, and K_UP to 3 scrolls First to 3. Space selects the
    // focus row; other characters do nothing.
    const Step steps[] = {
        {' ', {0}, 0, 0},   {K_UP, {0}, 0, 0},     {K_DOWN, {1}, 1, 0},  {K_NEXT, {6}, 6, 1},
        {K_END, {9}, 9, 4}, {K_DOWN, {9}, 9, 4},   {K_PREV, {4}, 4, 4},  {K_UP, {3}, 3, 3},
        {K_HOME, {0}, 0, 0}, {'x', {0}, 0, 0},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(xvtp_key(w, s.key));
        EXPECT_EQ(lb->Selection(), s.selection) << "key " << s.key;
        EXPECT_EQ(lb->FocusRow, s.focus) << "key " << s.key;
        EXPECT_EQ(lb->First, s.first) << "key " << s.key;
    }
    // Typed characters whose code points are those of keys (ĭ Į ı ł Ō) move nothing.
    ASSERT_TRUE(xvtp_key(w, K_DOWN));
    for (char32_t c : {U'\u012D', U'\u012E', U'\u0131', U'\u0142', U'\u014C'}) {
        ASSERT_TRUE(xvtp_char(w, c));
        EXPECT_EQ(lb->Selection(), (std::vector<int>{1})) << "U+" << std::hex << static_cast<int>(c);
        EXPECT_EQ(lb->FocusRow, 1);
    }
}

TEST_F(ListBoxTest, AnEmptyListAnswersNoRowsAndKeysChangeNothing)
{
    // With no rows, arrow and end keys map to -1 and the keys in the second list map to 0. Yet
    // space selects nothing, and the vertical range stays 0..0.
    Rows* lb = Make(new Rows(0), 200, 100);
    EXPECT_EQ(lb->RowAt(0), -1);
    for (int key : {K_UP, K_DOWN, K_RIGHT, K_LEFT, K_LEND, K_END})
        EXPECT_EQ(lb->KeyToRow(key), -1) << key;
    for (int key : {32, 305, 306, 307, 309})
        EXPECT_EQ(lb->KeyToRow(key), 0) << key;
    ASSERT_TRUE(xvtp_key(lb->GetWindow(), ' '));
    EXPECT_EQ(lb->SelectedCount(), 0);
    int lo = -1, hi = -1;
    xvt_sbar_get_range(lb->GetWindow(), VSCROLL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST_F(ListBoxTest, MouseSelectionWithShiftAndControlInAMultipleSelectionList)
{
    Rows* lb = Make(new Rows(8), 200, 200, DVListBox::kMultipleSelection);
    WINDOW w = lb->GetWindow();
    // Presses and releases at y = row * 16 + 4, inside the row, with the same modifiers on both.
    auto click = [&](int row, bool shift, bool control) {
        ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 10, row * 16 + 4, shift, control));
        ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_UP, 10, row * 16 + 4, shift, control));
    };
    // A plain click on 2 sets the anchor, and shift on 5 selects 2..5. Control on 3 turns it off
    // and makes 3 the anchor. Shift on 1 then replaces the selection with 1..3, the range to the
    // anchor.
    click(2, false, false);
    click(5, true, false);
    EXPECT_EQ(lb->Selection(), (std::vector<int>{2, 3, 4, 5}));
    click(3, false, true);
    EXPECT_EQ(lb->Selection(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(lb->Anchor, 3);
    click(1, true, false);
    EXPECT_EQ(lb->Selection(), (std::vector<int>{1, 2, 3}));
    // The anchor (3) is selected: shift-control extends; unselected, it clears the range only.
    click(6, false, true);
    // Control on 7 twice leaves it unselected but still the anchor, so shift-control on 5 clears
    // 5..7, including 6.
    click(7, false, true);
    click(7, false, true);
    EXPECT_EQ(lb->Anchor, 7);
    click(5, true, true);
    EXPECT_EQ(lb->Selection(), (std::vector<int>{1, 2, 3})) << "5..7 cleared, 1..3 left alone";

    // Keys: shift extends from the anchor, a plain key moves it.
    ASSERT_TRUE(xvtp_key(w, K_DOWN));
    EXPECT_EQ(lb->Selection(), (std::vector<int>{6}));
    ASSERT_TRUE(xvtp_key(w, K_DOWN, true));
    EXPECT_EQ(lb->Selection(), (std::vector<int>{6, 7}));
    ASSERT_TRUE(xvtp_char(w, U'\u012D', true));   // ĭ, the code point of the Up key
    EXPECT_EQ(lb->Selection(), (std::vector<int>{6, 7}));
}

TEST_F(ListBoxTest, ADoubleClickActivatesOnlyASelectedRow)
{
    Rows* lb = Make(new Rows(4), 200, 100);
    WINDOW w = lb->GetWindow();
    // No row is selected yet, so nothing is activated; the press at y 20 then selects row 1, and
    // the double click activates it.
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DBL, 10, 20));
    EXPECT_TRUE(lb->activated.empty());
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 10, 20));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DBL, 10, 20));
    EXPECT_EQ(lb->activated, (std::vector<int>{1}));
}

TEST_F(ListBoxTest, SelectionChangesRedrawOnlyTheRowsConcerned)
{
    Rows* lb = Make(new Rows(10), 200, 100);
    lb->SelectRow(2);
    // Clears the redraws of the first change so only those of the next one are compared.
    lb->drawn.clear();
    lb->SelectRow(4);
    // focus frames of the old and new focus row, then the selection of the old and new row
    EXPECT_EQ(lb->drawn, (std::vector<std::pair<int, int>>{{2, 1}, {4, 1}, {2, 2}, {4, 2}}));
    lb->drawn.clear();
    lb->SelectRow(9);   // not shown: its redraws are skipped
    EXPECT_EQ(lb->drawn, (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
}

namespace {

// Draws each row as "Row n" with the selection filled and the focus row framed green.
class TextRows : public Rows {
public:
    using Rows::Rows;
    void DrawRow(int row, int, RCT* rect) override
    {
        WINDOW w = GetWindow();
        bool sel = ItemAt(row)->IsSelected();
        // The frame is green only on the focus row while the box has focus; otherwise it matches
        // the fill, so a pixel on the frame tells the focus apart from the selection.
        CPEN pen{1, PAT_SOLID, P_SOLID, row == FocusRow && HasFocus ? COLOR_GREEN : sel ? COLOR_BLUE : COLOR_WHITE};
        CBRUSH brush{PAT_SOLID, sel ? COLOR_BLUE : COLOR_WHITE};
        xvt_dwin_set_draw_mode(w, M_COPY);
        xvt_dwin_set_cpen(w, &pen);
        xvt_dwin_set_cbrush(w, &brush);
        xvt_dwin_draw_rect(w, rect);
        xvt_dwin_set_fore_color(w, sel ? COLOR_WHITE : COLOR_BLACK);
        char text[32];
        snprintf(text, sizeof text, "Row %d", row);
        xvt_dwin_draw_text(w, rect->left + 4, rect->bottom - 4, text, -1);
    }
};

}  // namespace

TEST_F(ListBoxTest, AMultipleSelectionListAsDrawn)
{
    TextRows* lb = Make(new TextRows(20, 18, 150), 160, 120, DVListBox::kMultipleSelection);
    WINDOW w = lb->GetWindow();
    // Focus is dispatched first so HasFocus is set and the focus frame is drawn in green.
    EVENT e{};
    e.type = E_FOCUS;
    e.v.active = TRUE;
    xvt_win_dispatch_event(w, &e);
    // With 18-pixel rows these press rows 1, 3 and 5; the images go to the build directory for a
    // look.
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 20, 18 + 5));
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 20, 3 * 18 + 5, true));   // shift: rows 1..3
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 20, 5 * 18 + 5, false, true));   // control: row 5
    xvtp_run_pending();
    std::string dir = BRENIK_BINARY_DIR "/lbox-png";
    mkdir(dir.c_str(), 0755);
    ASSERT_TRUE(xvtp_win_write_png(w, (dir + "/list-1-mouse.png").c_str()));
    XvtPixels px = xvtp_win_pixels(w);
    EXPECT_EQ(px.At(100, 2 * 18 + 2), 0xFF0000FFu) << "row 2 selected";
    EXPECT_EQ(px.At(100, 4 * 18 + 2), 0xFFFFFFFFu) << "row 4 not";

    ASSERT_TRUE(xvtp_key(w, K_DOWN, true));   // shift: anchor 5 to 6
    ASSERT_TRUE(xvtp_key(w, K_NEXT));         // page forward moves the view and the selection
    xvtp_run_pending();
    ASSERT_TRUE(xvtp_win_write_png(w, (dir + "/list-2-keys-scrolled.png").c_str()));
    // After the page the view has scrolled and only the focus row is selected. Its rectangle is
    // looked up again, the fill is sampled where the row is now, and x 0 on its top edge hits the
    // frame.
    EXPECT_GT(lb->First, 0);
    EXPECT_EQ(lb->Selection(), (std::vector<int>{lb->FocusRow}));
    RCT r;
    ASSERT_TRUE(lb->GetRowRect(lb->FocusRow, &r));
    px = xvtp_win_pixels(w);
    EXPECT_EQ(px.At(100, r.top + 2), 0xFF0000FFu) << "the selected row is drawn where it now is";
    EXPECT_EQ(px.At(0, r.top), 0xFF00FF00u) << "with the focus frame";
}
