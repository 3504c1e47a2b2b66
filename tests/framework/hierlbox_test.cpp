// Hierarchical list box: expanding and collapsing by key and mouse, whole branches, activation,
// scrolling new rows into view, and what it draws (focus frame, selection, tree lines, icons).
// The drawings are also written as PNG files (lbox-png in the build directory) for a look.
#include "framework/hierlbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "framework/app_fixture.h"
#include "framework/pixmap.h"
#include "platform/toolkit/draw/drawing.h"
#include "resources/icons.h"

namespace {

// Test data behind each row. kids point at fixture members and are not owned. expandable false
// makes a leaf, and activates makes a row open instead of expanding.
struct Node {
    const char* name;
    std::vector<Node*> kids;
    bool expandable = true;
    bool activates = false;
};

// Builds children only when a row is expanded, taking them from the Node kept in each item's Data,
// and records expanded and activated names for the assertions.
class Tree : public DVHierListBox {
public:
    Tree()
    {
        SetWinFlags(WSF_HSCROLL | WSF_VSCROLL);
        // Tree lines are on so the drawing test can probe them, and partial rows let a short
        // window show a cut-off last row.
        SetFlags(kTreeLines | kShowPartialRow);
        SetFont(FF_HELVETICA, 0, 9);
    }
    void AddTop(const std::vector<Node*>& nodes)
    {
        // Top rows have depth 0 and no parent item.
        for (Node* n : nodes)
            Append(new DVHierListItem(0, DVPixmap(kIconCategory), n, nullptr, FlagsOf(n)));
        // kLastChild ends a level's tree line at this item when drawing.
        static_cast<DVHierListItem*>(aZZcDVIndexedCollect)->Flags |= DVHierListItem::kLastChild;
        // Rebuilds the row index once, after all the appends.
        BuildIndex();
    }
    // An activating node also carries kHasChildren, so it is toggled like a branch but activates
    // instead. A non-expandable node gets 0, which makes toggling it do nothing.
    static int32_t FlagsOf(Node* n)
    {
        if (n->activates)
            return DVHierListItem::kHasChildren | DVHierListItem::kActivates;
        return n->expandable ? DVHierListItem::kHasChildren : 0;
    }
    // Each kid is inserted after the previous one, so the kids keep their order under the row.
    // With no kids, after stays equal to item and no last-child flag is set. The row's icon
    // switches to the open form.
    int Expand(int row) override
    {
        DVHierListItem* item = RowItem(row);
        Node* n = static_cast<Node*>(item->Data);
        DVHierListItem* after = item;
        for (Node* k : n->kids) {
            auto* c = new DVHierListItem(item->Depth + 1,
                                         DVPixmap(k->activates ? kIconClassDiagram : kIconCategory),
                                         k, item, FlagsOf(k));
            InsertAfter(c, after);
            after = c;
        }
        if (after != item)
            after->Flags |= DVHierListItem::kLastChild;
        item->Icon.Reset(kIconCategoryOpen, this);
        expanded.push_back(n->name);
        return 1;
    }
    // Only restores the closed icon; taking the descendant rows away is done outside this
    // override, as the collapse assertions show.
    int Collapse(int row) override
    {
        RowItem(row)->Icon.Reset(kIconCategory, this);
        return 1;
    }
    int ActivateItem(int row) override
    {
        activated.push_back(static_cast<Node*>(RowItem(row)->Data)->name);
        return 1;
    }
    DVString GetItemText(void* data) override { return static_cast<Node*>(data)->name; }

    // Depth is shown as leading dashes, so Savings at depth 2 reads "--Savings".
    std::vector<std::string> Names()
    {
        std::vector<std::string> r;
        for (int i = 0; i < Count(); ++i)
            r.push_back(std::string(RowItem(i)->Depth, '-') + GetItemText(RowItem(i)->Data).CStr());
        return r;
    }
    std::vector<std::string> expanded, activated;
};

// Keeps the 24 colour bits and sets full alpha, the form the window pixels are compared in, where
// white is 0xFFFFFFFF.
uint32_t Rgb(COLOR c)
{
    return 0xFF000000u | (c & 0x00FFFFFFu);
}

}  // namespace

class HierTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The icon pixmaps are looked up in this directory.
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(BRENIK_BINARY_DIR "/src/cfg", &cfg));
        SetPixmapSource(&pixmaps, &cfg);
        top = OpenTopLevel(new DVTopLevelWindow);
        // Savings and Checking are leaves, Account diagram activates, and the rest are expandable
        // even when empty, such as Reports. All are rebuilt for each test.
        savings = {"Savings", {}, false};
        checking = {"Checking", {}, false};
        diagram = {"Account diagram", {}, true, true};
        accounts = {"Accounts", {&savings, &checking, &diagram}};
        customers = {"Customers", {}};
        banking = {"Banking", {&accounts, &customers}};
        parts = {"Parts", {}};
        inventory = {"Inventory", {&parts}};
        reports = {"Reports", {}};
    }
    void TearDown() override
    {
        // The base teardown runs first, before the pixmap cache is emptied and the source
        // detached.
        AppTest::TearDown();
        pixmaps.Clear();
        SetPixmapSource(nullptr, nullptr);
    }
    // The tree always starts with the three collapsed top rows Banking, Inventory and Reports.
    Tree* Make(int width, int height)
    {
        tree = new Tree;
        tree->AddTop({&banking, &inventory, &reports});
        // RCT takes top, left, bottom, right, so height comes before width.
        RCT r{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        tree->CreateWin(top->GetWindow(), &r);
        top->SetFocusHandler(tree);
        // Handles the events left pending by creating the window before the test looks at it.
        xvtp_run_pending();
        return tree;
    }
    WINDOW W() { return tree->GetWindow(); }
    void Focus(bool on)
    {
        // Sent straight to the list box window, so the focus change is seen at once.
        EVENT e{};
        e.type = E_FOCUS;
        e.v.active = on ? TRUE : FALSE;
        xvt_win_dispatch_event(W(), &e);
    }
    void Png(const char* name)
    {
        // Finishes pending painting first so the file shows the current state. mkdir failing
        // because the directory exists is harmless.
        xvtp_run_pending();
        std::string dir = BRENIK_BINARY_DIR "/lbox-png";
        mkdir(dir.c_str(), 0755);
        EXPECT_TRUE(xvtp_win_write_png(W(), (dir + "/" + name + ".png").c_str()));
    }
    // Row n's vertical middle, in the window.
    int Mid(int row) { return (row - tree->First) * tree->RowHeightPx + tree->RowHeightPx / 2; }

    DIRECTORY cfg{};
    DVPixManager pixmaps;
    DVTopLevelWindow* top = nullptr;
    Tree* tree = nullptr;
    Node savings, checking, diagram, accounts, customers, banking, parts, inventory, reports;
};

TEST_F(HierTest, EnterAndDoubleClickExpandAndCollapseBranches)
{
    Make(220, 200);
    EXPECT_EQ(tree->IconWidth, 16) << "measured from the first row's icon";
    EXPECT_GE(tree->RowHeightPx, 16);

    // The focus row is not selected yet, so Enter is ignored. The space selects row 0, after which
    // Enter expands it.
    ASSERT_TRUE(xvtp_key(W(), K_ENTER));
    EXPECT_TRUE(tree->expanded.empty()) << "Enter on an unselected focus row does nothing";
    ASSERT_TRUE(xvtp_key(W(), ' '));
    ASSERT_TRUE(xvtp_key(W(), K_ENTER));
    EXPECT_EQ(tree->Names(), (std::vector<std::string>{"Banking", "-Accounts", "-Customers",
                                                        "Inventory", "Reports"}));
    EXPECT_TRUE(tree->RowItem(0)->Flags & DVHierListItem::kExpanded);
    EXPECT_EQ(tree->RowItem(0)->Icon.GetId(), static_cast<uint32_t>(kIconCategoryOpen));

    // Row 1 is Accounts after Banking opened. x = 40 lies past the depth-1 indent.
    ASSERT_TRUE(xvtp_mouse(W(), E_MOUSE_DOWN, 40, Mid(1)));
    ASSERT_TRUE(xvtp_mouse(W(), E_MOUSE_DBL, 40, Mid(1)));
    EXPECT_EQ(tree->Names(),
              (std::vector<std::string>{"Banking", "-Accounts", "--Savings", "--Checking",
                                        "--Account diagram", "-Customers", "Inventory", "Reports"}));
    Focus(true);
    Png("1-expanded");

    // Collapsing the top row takes children and grandchildren in one step.
    tree->ToggleRow(0);
    EXPECT_EQ(tree->Names(), (std::vector<std::string>{"Banking", "Inventory", "Reports"}));
    EXPECT_FALSE(tree->RowItem(0)->Flags & DVHierListItem::kExpanded);
    EXPECT_EQ(tree->RowItem(0)->Icon.GetId(), static_cast<uint32_t>(kIconCategory));
    // Inventory moves up to row 1, which shows Accounts and its children went together.
    EXPECT_EQ(tree->RowItem(1)->Depth, 0);
    Png("2-collapsed");

    // Toggles every row of the branch in turn, which is why Account diagram activates here.
    tree->ExpandBranch(0);
    EXPECT_EQ(tree->Names(),
              (std::vector<std::string>{"Banking", "-Accounts", "--Savings", "--Checking",
                                        "--Account diagram", "-Customers", "Inventory", "Reports"}));
    EXPECT_EQ(tree->activated, (std::vector<std::string>{"Account diagram"}))
        << "the branch's rows are toggled; an activating row activates";
}

TEST_F(HierTest, LeavesStayAndActivatingRowsOpenInsteadOfExpanding)
{
    Make(220, 200);
    // After both toggles the rows are Banking, Accounts, Savings, Checking, Account diagram,
    // Customers, Inventory, Reports.
    tree->ToggleRow(0);
    tree->ToggleRow(1);   // Accounts
    int before = tree->Count();
    tree->ToggleRow(2);   // Savings: no children flag
    EXPECT_EQ(tree->Count(), before);
    tree->ToggleRow(4);   // Account diagram: activates
    EXPECT_EQ(tree->Count(), before);
    EXPECT_EQ(tree->activated, (std::vector<std::string>{"Account diagram"}));
    EXPECT_FALSE(tree->RowItem(4)->Flags & DVHierListItem::kExpanded);
}

TEST_F(HierTest, NewRowsAreScrolledIntoViewWithoutPushingTheRowOut)
{
    Make(220, 70);   // about three rows
    // Row 2 is Reports while all rows are collapsed.
    tree->SelectRow(2);
    tree->ToggleRow(2);   // Reports: no children, nothing to show
    EXPECT_EQ(tree->First, 0);
    // The new rows are 1 and 2, which fit in the three-row view, so First stays 0.
    tree->ToggleRow(0);   // Banking: two children below row 0
    EXPECT_TRUE(tree->IsRowVisible(2)) << "the last new row is in view";
    EXPECT_TRUE(tree->IsRowVisible(0));
    // Three new rows, 2 to 4, below row 1 cannot all show in three rows, so the view scrolls until
    // row 1 is on top and goes no further.
    tree->ToggleRow(1);   // Accounts: three children, more than fit below it
    EXPECT_EQ(tree->First, 1) << "the row itself becomes the first visible row";
    Png("3-scrolled");
    ASSERT_TRUE(xvtp_scroll(W(), VSCROLL, SC_LINE_UP));
    EXPECT_EQ(tree->First, 0);
}

TEST_F(HierTest, FocusSelectionAndTreeLinesAsDrawn)
{
    Make(220, 200);
    tree->ToggleRow(0);
    tree->ToggleRow(1);
    // Row 3 is Checking. The click both selects it and makes it the focus row.
    ASSERT_TRUE(xvtp_mouse(W(), E_MOUSE_DOWN, 60, Mid(3)));   // Checking
    Focus(true);
    xvtp_run_pending();
    XvtPixels px = xvtp_win_pixels(W());
    const int I = tree->IconWidth;
    const int top3 = 3 * tree->RowHeightPx;
    // Text box of row 3 (depth 2): left = 2 + 3 * I; focused and selected: green frame, black fill.
    int left = 2 + 3 * I;
    EXPECT_EQ(px.At(left, top3), Rgb(COLOR_GREEN));
    EXPECT_EQ(px.At(left + 1, top3 + 1), Rgb(COLOR_BLACK)) << "inside the filled box";
    // Tree lines at depth 1 (x = 2 + I - I/2) and 2: Accounts (row 1) is not a last child, so its
    // level's line passes through rows 2..4; the last child of Accounts (row 4) shows only the
    // upper half of its own level's line.
    int x1 = 2 + I - I / 2, x2 = 2 + 2 * I - I / 2;
    EXPECT_EQ(px.At(x1, top3 + 1), Rgb(COLOR_BLACK));
    // The depth-1 line still reaches the bottom of row 4, because it must go on to Customers.
    EXPECT_EQ(px.At(x1, 4 * tree->RowHeightPx + tree->RowHeightPx - 2), Rgb(COLOR_BLACK));
    EXPECT_EQ(px.At(x2, 4 * tree->RowHeightPx + 1), Rgb(COLOR_BLACK));
    // Row 4, Account diagram, is the last child of Accounts.
    EXPECT_EQ(px.At(x2, 4 * tree->RowHeightPx + tree->RowHeightPx - 2), 0xFFFFFFFFu)
        << "no line below the last child";
    EXPECT_EQ(px.At(x1, 5 * tree->RowHeightPx + tree->RowHeightPx - 2), 0xFFFFFFFFu)
        << "Customers is the last child of Banking";
    Png("4-focused-selection");

    // Losing the focus: the selected row is framed black on white, the fill turns white.
    Focus(false);
    px = xvtp_win_pixels(W());
    EXPECT_EQ(px.At(left, top3), Rgb(COLOR_BLACK));
    EXPECT_EQ(px.At(left + 1, top3 + 1), 0xFFFFFFFFu);
    Png("5-unfocused-selection");

    // Keyboard moves the selection; the old focus row's frame is erased.
    Focus(true);
    ASSERT_TRUE(xvtp_key(W(), K_DOWN));
    px = xvtp_win_pixels(W());
    // The frame of row 3 is gone and the green frame now starts one row lower, at row 4.
    EXPECT_EQ(px.At(left, top3), 0xFFFFFFFFu);
    EXPECT_EQ(px.At(left, top3 + tree->RowHeightPx), Rgb(COLOR_GREEN));
    Png("6-key-down");
}

TEST_F(HierTest, AMonochromeDisplayShowsTheBlackAndWhiteIcons)
{
    // Set before Make so the new list box draws its icons under this display type.
    xvt_vobj_set_attr(NULL_WIN, ATTR_DISPLAY_TYPE, 0);
    Make(220, 200);
    tree->ToggleRow(0);
    // Forces a full repaint, so the whole window is drawn under the new display type.
    xvt_dwin_invalidate_rect(W(), nullptr);
    Png("7-black-and-white");
    XvtPixels px = xvtp_win_pixels(W());
    // The icon of row 0 occupies x 2..17: only black and white there.
    int blacks = 0;
    // Scans only row 0's icon cell. Every pixel must be pure black or white, and more than 20
    // black pixels show the icon was actually drawn.
    for (int y = 0; y < tree->RowHeightPx; ++y)
        for (int x = 2; x < 2 + tree->IconWidth; ++x) {
            uint32_t p = px.At(x, y);
            ASSERT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu) << x << "," << y;
            blacks += p == 0xFF000000u;
        }
    EXPECT_GT(blacks, 20);
}
