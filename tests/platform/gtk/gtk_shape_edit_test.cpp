// Editing shapes in a real GTK window at 200 % (run under xvfb-run): typing into a text shape in
// place, a move with its ghosts and a selection with its handles, each shown on the screen as in
// the window's raster; screenshots go to the build directory (or BRENIK_SHOT_DIR).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "shapes/absrect.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

#include "gtk_window.h"

namespace {

using gtkwin::DifferingPixels;
using gtkwin::StartApp;
using gtkwin::WaitUntil;

bool ScreenIsRaster(WINDOW win)
{
    return gtk_widget_get_mapped(xvtp_gtk_area(win)) && DifferingPixels(win) == 0;
}

// A drawing window as the canvas runs it: its collection and the selection's handles, presses that
// no command took start the select command, and its text edits see every event.
class EditView : public DVTopLevelWindow {
public:
    long OnWUpdate(const DVWRect& r) override
    {
        SetDrawMode(M_COPY);   // a gesture may have left XOR set
        Clear(COLOR_WHITE);
        shapes.Draw(this, &r);
        shapes.DrawHandles(this, &r);
        SetDrawMode(M_COPY);
        return 0;
    }
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override
    {
        DVWPoint q = p;
        if (DVCommand* c = shapes.NewSelectCommand(this, q)) {
            PostCommand(c);
            if (DVCommand* t = GetTopCommand())
                t->WMouseDown(q, shift, control, button);
        }
        return 0;
    }
    long OnAfterEvent(EVENT* ev, long result) override
    {
        if (GetWindow() != nullptr)
            xvt_R3FNT_tx_event(GetWindow(), ev);
        return result;
    }
    void Zoom(float mag)
    {
        RCT view{0, 0, 0, 0};
        GetClientRect(&view);
        GetTransform().Set(DVWPoint(0, 0), view, 96.0f / 10000.0f, 96.0f / 10000.0f, mag, mag);
        Invalidate(nullptr);
        Update();
    }
    XvtPixels FullRedraw()
    {
        SetDrawMode(M_COPY);
        Clear(COLOR_WHITE);
        shapes.Draw(this, nullptr);
        shapes.DrawHandles(this, nullptr);
        return xvtp_win_pixels(GetWindow());
    }
    DVShapeCollection shapes;
};

TEST(GtkShapeEditing, TypingMovingAndSelectingAtTwiceTheSize)
{
    RegisterShapeClasses();
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));

    auto* view = new EditView;
    view->SetTitle("Editing");
    app->AddChild(view);
    RCT outer{60, 60, 620, 900};
    ASSERT_NE(view->CreateWin(xvtp_task_win(), &outer), NULL_WIN);
    view->SetFocusHandler(view);
    DVShapeCollection& c = view->shapes;
    c.SetWindow(view);
    view->Zoom(2.0f);
    const DVViewportXform& x = view->GetTransform();
    auto dev = [&](const DVWPoint& p) { return std::make_pair(x.WorldToDevH(p.h), x.WorldToDevV(p.v)); };
    auto click = [&](const DVWPoint& p) {
        auto [h, v] = dev(p);
        xvtp_mouse(view->GetWindow(), E_MOUSE_DOWN, h, v);
        xvtp_mouse(view->GetWindow(), E_MOUSE_UP, h, v);
    };

    auto* a = new DVRectShape(DVWRect(3000, 3000, 9000, 7000), nullptr);
    auto* b = new DVRectShape(DVWRect(12000, 4000, 18000, 9000), nullptr);
    b->SetBrushPattern(PAT_SOLID);
    b->SetBrushColor(COLOR_CYAN);
    auto* text = new DVTextShape;
    text->SetText("Class name", '\n');
    text->SetLocation(DVWPoint(3000, 12000));
    c.Add(a);
    c.Add(b);
    c.Add(text);
    const std::string dir = gtkprobe::ShotDir();
    auto shot = [&](const char* name) {
        EXPECT_TRUE(WaitUntil([&] { return ScreenIsRaster(view->GetWindow()); })) << name;
        EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(view->GetWindow()), (dir + "/" + name).c_str()));
    };

    // Typing in place: a click selects the text, a second one opens the edit over it.
    view->Invalidate(nullptr);
    view->Update();
    click(DVWPoint(4000, 12800));
    click(DVWPoint(4000, 12800));
    auto* typing = dynamic_cast<DVTypingCommand*>(view->GetTopCommand());
    ASSERT_NE(typing, nullptr);
    ASSERT_NE(typing->TextEdit, -1);
    for (const char* s = " Order"; *s != '\0'; ++s)
        xvtp_key(view->GetWindow(), *s);
    shot("gtk_typing_200.png");
    xvtp_key(view->GetWindow(), 27);
    std::unique_ptr<char[]> typed(text->Txt.GetText('\n'));
    EXPECT_STREQ(typed.get(), "Class name Order");

    // A selection with its handles; then a move of both with their ghosts halfway.
    c.DeselectAll(nullptr);
    c.Select(a, nullptr);
    c.Select(b, nullptr);
    view->Invalidate(nullptr);
    view->Update();
    shot("gtk_selection_200.png");
    const XvtPixels before = xvtp_win_pixels(view->GetWindow());
    auto [h0, v0] = dev(DVWPoint(14000, 6000));
    xvtp_mouse(view->GetWindow(), E_MOUSE_DOWN, h0, v0);
    xvtp_mouse(view->GetWindow(), E_MOUSE_MOVE, h0 + 40, v0 + 30);
    xvtp_mouse(view->GetWindow(), E_MOUSE_MOVE, h0 + 80, v0 + 160);
    ASSERT_NE(dynamic_cast<DVMoveTracker*>(view->GetTopCommand()), nullptr);
    shot("gtk_move_200.png");
    xvtp_mouse(view->GetWindow(), E_MOUSE_UP, h0 + 80, v0 + 160);
    // The ghosts are erased exactly; the move has only invalidated.
    EXPECT_EQ(xvtp_win_pixels(view->GetWindow()), before);
    view->Update();
    shot("gtk_moved_200.png");   // lets every repaint through
    const XvtPixels after = xvtp_win_pixels(view->GetWindow());
    EXPECT_EQ(after, view->FullRedraw());

    c.DeleteAll();
    xvtp_reset();
    gApp = nullptr;
    xvtp_gtk_stop();
}

}  // namespace
