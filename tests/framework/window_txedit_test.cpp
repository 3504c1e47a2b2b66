// Text edits inside framework windows: created, moved and re-fonted in world coordinates at the
// window's zoom, fed the window's events, and their scroll updates kept from the window's drawing.
// The canvas's fixed metrics make a font of n points at 96 pixels per inch n * 4 / 3 pixels high
// with lines 1.5 n apart (12 points: lines 18 pixels apart).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/appl.h"
#include "framework/dvtext.h"
#include "framework/timer.h"
#include "persistence/zzclass.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/draw/drawing.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A window that hands its events to its text edits, as the product's editing windows do, and
// paints itself white when asked to draw.
class EditView : public DVWindow {
public:
    long OnWUpdate(const DVWRect&) override
    {
        ++updates;
        Clear(COLOR_WHITE);
        return 0;
    }
    long OnAfterEvent(EVENT* ev, long result) override
    {
        xvt_R3FNT_tx_event(GetWindow(), ev);
        return result;
    }
    int updates = 0;
};

std::vector<std::string> Paragraphs(TXEDIT tx)
{
    std::vector<std::string> out;
    for (int p = 0; p < xvt_tx_get_num_pars(tx); ++p) {
        std::string s;
        for (int l = 0; l < xvt_tx_get_num_par_lines(tx, p); ++l) {
            T_CNUM n = 0;
            xvt_tx_get_line(tx, p, l, A_LOCK, &n);
            const char* t = xvt_tx_get_line(tx, p, l, A_GET, &n);
            s += std::string(t != nullptr ? t : "", n);
            xvt_tx_get_line(tx, p, l, A_UNLOCK, &n);
        }
        out.push_back(s);
    }
    return out;
}

// Pixels other than white in the rows [top, bottom) and columns [left, right).
int Inked(const XvtPixels& px, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += px.At(x, y) != kWhite;
    return n;
}

class TextEditWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        XvtCanvas::SetFixedMetrics(true);
        AppTest::SetUp();
        view = OpenTopLevel(new EditView);
        ASSERT_NE(view->GetWindow(), NULL_WIN);
        xvtp_run_pending();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        XvtCanvas::SetFixedMetrics(false);
    }

    EditView* view = nullptr;
};

const DVFont kFont12{FF_FIXED, 0, 12};

TEST_F(TextEditWindowTest, EditTakesTypedKeysAndDrawsWithTheZoomedFont)
{
    // At 200% one inch is 192 pixels and the 12-point font is drawn at 24 points (lines 36 apart).
    view->SetMag(2.0f, nullptr);
    xvtp_run_pending();
    WINDOW win = view->GetWindow();
    TXEDIT tx = view->CreateTextEdit(DVWRect(0, 0, 10000, 5000), 0, kFont12);
    ASSERT_NE(tx, BAD_TXEDIT);
    RCT r{};
    ASSERT_NE(xvt_tx_get_rect(tx, &r), nullptr);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 192);
    EXPECT_EQ(r.bottom, 96);

    // Keys typed into the window reach its edit.
    xvtp_mouse(win, E_MOUSE_DOWN, 10, 10);
    xvtp_mouse(win, E_MOUSE_UP, 10, 10);
    for (int ch : {'h', 'i', '\r', 'y', 'o'})
        EXPECT_TRUE(xvtp_key(win, ch));
    xvtp_run_pending();
    EXPECT_EQ(Paragraphs(tx), (std::vector<std::string>{"hi", "yo"}));
    XvtPixels px = xvtp_win_pixels(win);
    EXPECT_GT(Inked(px, 0, 40, 60, 72), 0);    // the second line, 36 pixels down
    EXPECT_EQ(Inked(px, 0, 72, 192, 96), 0);   // nothing below it

    // A smaller font, scaled by the zoom as well: 6 points at 200% puts the lines 18 apart.
    view->SetTextEditFont(tx, DVFont{FF_FIXED, 0, 6});
    xvtp_run_pending();
    px = xvtp_win_pixels(win);
    EXPECT_GT(Inked(px, 0, 18, 60, 36), 0);
    EXPECT_EQ(Inked(px, 0, 40, 192, 96), 0);

    // Moved edge by edge in world coordinates; its old area is given back to the window.
    view->MoveTextEdit(tx, DVWRect(5000, 2500, 10000, 5000));
    ASSERT_NE(xvt_tx_get_rect(tx, &r), nullptr);
    EXPECT_EQ(r.left, 96);
    EXPECT_EQ(r.top, 48);
    EXPECT_EQ(r.right, 192);
    EXPECT_EQ(r.bottom, 96);
    xvtp_run_pending();
    px = xvtp_win_pixels(win);
    EXPECT_EQ(Inked(px, 0, 0, 96, 48), 0);
    EXPECT_GT(Inked(px, 96, 48, 192, 96), 0);
    EXPECT_EQ(Paragraphs(tx), (std::vector<std::string>{"hi", "yo"}));
}

TEST_F(TextEditWindowTest, NoEditInAWindowThatDoesNotExistYet)
{
    EditView unborn;
    EXPECT_EQ(unborn.CreateTextEdit(DVWRect(0, 0, 10000, 5000), 0, kFont12), BAD_TXEDIT);
}

TEST_F(TextEditWindowTest, ScrolledEditRedrawsItselfWithoutTheWindowDrawing)
{
    WINDOW win = view->GetWindow();
    TXEDIT tx = view->CreateTextEdit(DVWRect(0, 0, 10000, 5000), TX_BORDER, kFont12);
    ASSERT_NE(tx, BAD_TXEDIT);
    for (const char* p : {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"})
        xvt_tx_add_par(tx, -1, p);
    xvtp_run_pending();
    view->updates = 0;

    xvt_tx_scroll_vert(tx, -2);
    xvtp_run_pending();
    EXPECT_EQ(view->updates, 0);
    XvtPixels scrolled = xvtp_win_pixels(win);
    T_LNUM first = 0;
    int16_t h = 0;
    ASSERT_TRUE(xvt_tx_get_origin(tx, &first, &h));
    EXPECT_EQ(first, 2);

    // The same view painted from scratch, window first and its edit over it.
    view->Invalidate(nullptr);
    xvtp_run_pending();
    EXPECT_EQ(view->updates, 1);
    EXPECT_EQ(xvtp_win_pixels(win), scrolled);

    // An update beyond the edit is the window's to draw, even right after a scroll.
    xvt_tx_scroll_vert(tx, 1);
    RCT outside{150, 150, 160, 160};
    xvt_dwin_invalidate_rect(win, &outside);
    xvtp_run_pending();
    EXPECT_EQ(view->updates, 2);
}

TEST_F(TextEditWindowTest, TextGoesIntoTheEditAsParagraphsInOrder)
{
    TXEDIT tx = view->CreateTextEdit(DVWRect(0, 0, 20000, 10000), 0, kFont12);
    ASSERT_NE(tx, BAD_TXEDIT);
    xvt_tx_add_par(tx, -1, "already there");

    DVText text;
    text.SetText("one\n\nthree", '\n');
    text.AddLine(new DVTextBlkLine);   // a line without text adds no paragraph
    text.AddLine("four", -1);
    text.AddToTextEdit(tx);
    EXPECT_EQ(Paragraphs(tx), (std::vector<std::string>{"already there", "one", "", "three", "four"}));

    DVText none;
    none.AddToTextEdit(tx);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 5);
}

// The application object runs the framework's start-up as it is made (a program's first persistent
// object, made after its explicit start-up): every framework class is then registered, with its
// template instances.
TEST(FrameworkStartUp, TheApplicationObjectFindsTheFrameworkClassesRegistered)
{
    xvtp_reset();
    auto* app = new DVApp;
    EXPECT_TRUE(ZZstartedUp());
    for (int k : {DVEventHandler::ZZclassIndex(), DVText::ZZclassIndex(), DVTextBlkLine::ZZclassIndex(),
                  DVWRect::ZZclassIndex(), DVTimer::ZZclassIndex()}) {
        SCOPED_TRACE(k);
        EXPECT_NE(ZZclassOpsOf(k), nullptr);
        EXPECT_NE(ZZclassTable[k].template1, nullptr);
        EXPECT_NE(ZZclassTable[k].template2, nullptr);
    }
    delete app;
}

}  // namespace
