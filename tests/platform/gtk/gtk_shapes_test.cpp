// Shapes in a real GTK window on an X display (run under xvfb-run): lines with their end marks and
// the XOR selection handles, at 100 % and 200 %, shown on the screen exactly as in the window's
// raster; screenshots of both zooms go to the build directory (or BRENIK_SHOT_DIR).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "shapes/line.h"
#include "shapes/shpcol.h"

#include "gtk_window.h"

namespace {

using gtkwin::DifferingPixels;
using gtkwin::StartApp;
using gtkwin::WaitUntil;

// A drawing window: its collection, then the handles of the selection in XOR.
class ShapeView : public DVTopLevelWindow {
public:
    long OnWUpdate(const DVWRect& r) override
    {
        Clear(COLOR_WHITE);
        shapes.Draw(this, &r);
        shapes.DrawHandles(this, &r);
        SetDrawMode(M_COPY);
        return 0;
    }
    void Zoom(float mag)
    {
        RCT view{0, 0, 0, 0};
        GetClientRect(&view);
        GetTransform().Set(DVWPoint(0, 0), view, 96.0f / 10000.0f, 96.0f / 10000.0f, mag, mag);
        Invalidate(nullptr);
        Update();
    }
    DVShapeCollection shapes;
};

DVLineShape* Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2, uint8_t org, uint8_t end, int16_t pen,
                  COLOR color)
{
    auto* l = new DVLineShape(DVWPoint(h1, v1), DVWPoint(h2, v2), nullptr);
    l->AdornOrg = org;
    l->AdornEnd = end;
    l->SetPenWidth(pen);
    l->SetPenColor(color);
    return l;
}

TEST(GtkShapes, LinesMarksAndHandlesAtTwoZooms)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));

    auto* view = new ShapeView;
    view->SetTitle("Lines");
    app->AddChild(view);
    RCT outer{60, 60, 620, 900};
    ASSERT_NE(view->CreateWin(xvtp_task_win(), &outer), NULL_WIN);

    // Every end mark, filled and white, on lines of three widths and directions.
    DVShapeCollection& c = view->shapes;
    c.SetWindow(view);
    c.Add(Line(2000, 2000, 20000, 2000, kAdornBarbed, kAdornTriangle, 1, COLOR_BLACK));
    c.Add(Line(2000, 6000, 20000, 6000, kAdornHalfBarbed | kAdornFilled, kAdornHalfTriangle | kAdornFilled, 2,
               COLOR_BLUE));
    c.Add(Line(2000, 10000, 20000, 10000, kAdornCircle, kAdornSquare | kAdornFilled, 1, COLOR_RED));
    c.Add(Line(2000, 14000, 20000, 26000, kAdornCircle | kAdornFilled, kAdornBarbed | kAdornFilled, 3,
               COLOR_BLACK));
    c.Add(Line(30000, 4000, 24000, 26000, kAdornSquare, kAdornTriangle | kAdornFilled, 1, COLOR_GREEN));
    DVShape* dashed = Line(2000, 30000, 40000, 30000, kAdornNone, kAdornTriangle, 1, COLOR_BLACK);
    dashed->SetPenStyle(P_DASH);
    c.Add(dashed);
    c.Select(c.GetNth(3), nullptr);
    c.Select(c.GetNth(4), nullptr);

    const std::string dir = gtkprobe::ShotDir();
    GtkWidget* area = xvtp_gtk_area(view->GetWindow());
    ASSERT_NE(area, nullptr);
    for (float mag : {1.0f, 2.0f}) {
        view->Zoom(mag);
        ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(area) && DifferingPixels(view->GetWindow()) == 0; }))
            << "the window shows its raster at " << mag;
        // A handle at the selected diagonal's end: a black square in XOR over white.
        const DVViewportXform& x = view->GetTransform();
        XvtPixels px = xvtp_win_pixels(view->GetWindow());
        EXPECT_EQ(px.At(x.WorldToDevH(2000) - 3, x.WorldToDevV(14000) - 3) & 0xFFFFFF, 0u) << mag;
        const std::string name = dir + (mag == 1.0f ? "/gtk_shapes_100.png" : "/gtk_shapes_200.png");
        EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(view->GetWindow()), name.c_str()));
    }

    // Deselecting erases the handles to the last pixel of the unselected drawing.
    c.DeselectAll(nullptr);
    XvtPixels erased = xvtp_win_pixels(view->GetWindow());
    view->Invalidate(nullptr);
    view->Update();
    EXPECT_EQ(xvtp_win_pixels(view->GetWindow()), erased);

    c.DeleteAll();
    xvtp_reset();
    gApp = nullptr;
    xvtp_gtk_stop();
}

}  // namespace
