// Every kind of rectangle-bounded, pixmap, compound, point-list and fixed-outline shape in a real
// GTK window on an X display (run under xvfb-run): drawn in copy mode at 100 % and 200 %, then with
// the selection handles drawn in XOR over them; the pies and arcs show the quadrants that
// ContainsAngle gives. Screenshots (shapes_copy.png, shapes_handles.png) go to BRENIK_SHOT_DIR
// (default: the build directory).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <functional>
#include <string>

#include "framework/evnthdlr.h"
#include "framework/pixmap.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "resources/icons.h"
#include "shapes/absrect.h"
#include "shapes/cmpshp.h"
#include "shapes/fstpgon.h"
#include "shapes/pixshp.h"
#include "shapes/polypnt.h"
#include "shapes/shpcol.h"

#include "gtk_window.h"

namespace {

// 96 device pixels for every 10000 world units; with the 384 by 288 pixel scene at 100 %, the
// world coordinates below run to about 40000 across and 30000 down.
constexpr float kRes = 96.0f / 10000.0f;
// A quarter turn in radians; the pies, arcs and probe directions are all built from it.
constexpr double kQuarter = 1.5707963267948966;
// The scene is 4 by 3 inches.
constexpr int kSceneW = 384, kSceneH = 288;

using gtkwin::WaitUntil;

// A cloud: twelve control points on a wavy ring, smoothed by the base Build.
class Cloud : public DVFstPgonOutline {
public:
    // Twelve points at steps of a third of a quarter turn, with the radius alternating between
    // 10000 and 8000 to make the waves; for example, i = 1 gives an angle of kQuarter/3 and a
    // radius of 8000, so the point is (6928, 4000).
    void GeneratePoints() override
    {
        DVWPoint raw[13];
        for (int i = 0; i < 12; ++i) {
            double a = i * kQuarter / 3.0, r = i % 2 ? 8000.0 : 10000.0;
            raw[i] = DVWPoint(static_cast<int32_t>(r * std::cos(a)), static_cast<int32_t>(r * std::sin(a)));
        }
        // The thirteenth point repeats the first, which closes the ring before the base outline
        // smooths it.
        raw[12] = raw[0];
        SetRawPoints(raw, 13);
    }
};
// One shared outline object; every CloudShape returns it from GetOutline.
Cloud gCloud;

class CloudShape : public DVFstPgonShape {
public:
    CloudShape(const DVWRect& r, const DVSolidTool* t) : DVFstPgonShape(r, t) {}
    DVFstPgonOutline* GetOutline() override { return &gCloud; }
};

// Builds a tool by value, with brush pattern 2, pen style 0 and width 1 unless the caller passes
// others; hollowDash, for example, passes pattern 1, pen style 2 and width 2.
DVSolidTool Tool(COLOR brush, int32_t pattern = 2, int32_t penStyle = 0, int16_t penWidth = 1)
{
    DVSolidTool t;
    t.SetBrushColor(brush);
    t.SetBrushPat(pattern);
    t.SetPenStyle(penStyle);
    t.SetPenWidth(penWidth);
    return t;
}

// Row 1: the closed figures; row 2: pies in each quadrant and one of three quarters; row 3: arcs
// in each quadrant, a pixmap, a compound, a polyline, a polygon and a cloud.
void BuildScene(DVShapeCollection& col, DVPieShape* pies[5])
{
    DVSolidTool yellow = Tool(kColorYellow), cyan = Tool(kColorCyan), green = Tool(kColorGreen),
                hollowDash = Tool(kColorWhite, 1, 2, 2), magenta = Tool(kColorMagenta), red = Tool(kColorRed),
                blue = Tool(kColorBlue), gray = Tool(kColorLightGray);
    col.Add(new DVRectShape(DVWRect(1000, 1000, 6000, 8000), &yellow));
    col.Add(new DVRectShape(DVWRect(7000, 1000, 12000, 8000), &hollowDash));
    col.Add(new DVSquareShape(DVWRect(13000, 1000, 19000, 4000), &cyan));
    col.Add(new DVOvalShape(DVWRect(20000, 1000, 27000, 8000 - 2000), &cyan));
    col.Add(new DVCircleShape(DVWRect(28000, 1000, 30000, 3000), &green));
    col.Add(new DVRoundRectShape(DVWRect(31000, 1000, 39000, 8000), &green, 40, 40));

    // Start and end angles for each pie; the first four each cover one quadrant, and the fifth
    // runs from kQuarter back to 0, which the checks below expect to cover every quadrant except
    // the first.
    const double quads[5][2] = {{0, kQuarter}, {kQuarter, 2 * kQuarter}, {2 * kQuarter, 3 * kQuarter},
                                {3 * kQuarter, 4 * kQuarter}, {kQuarter, 0}};
    const DVSolidTool* pieTools[5] = {&red, &magenta, &blue, &yellow, &gray};
    for (int i = 0; i < 5; ++i) {
        // Pies are 7000 wide at a step of 7800, so the fifth one ends at 1000 + 4 * 7800 + 7000 =
        // 39200.
        int32_t x = 1000 + i * 7800;
        pies[i] = new DVPieShape(DVWRect(x, 10000, x + 7000, 17000), quads[i][0], quads[i][1], pieTools[i]);
        col.Add(pies[i]);
    }
    for (int i = 0; i < 4; ++i) {
        int32_t x = 1000 + i * 4000;
        // A fresh pen tool for each arc: the Tool defaults with a width of 3, then a blue pen
        // colour.
        DVSolidTool pen = Tool(kColorWhite, 1, 0, 3);
        pen.SetPenColor(kColorBlue);
        col.Add(new DVArcShape(DVWRect(x, 19000, x + 3500, 22500), quads[i][0], quads[i][1], &pen));
    }
    auto* pix = new DVPixShape(DVWPoint(3500, 26500), kIconCategory);
    pix->SetJustify(5);
    pix->SetLayoutValid(0);
    col.Add(pix);
    auto* group = new DVCompoundShape;
    group->AddShape(new DVRectShape(DVWRect(6000, 23500, 8500, 26000), &magenta));
    group->AddShape(new DVOvalShape(DVWRect(7500, 25000, 10000, 28000), &yellow));
    col.Add(group);
    auto* line = new DVPolyLineShape;
    const DVWPoint zig[] = {{17000, 19000}, {20000, 27000}, {23000, 20000}, {26000, 27000}};
    line->SetPoints(4, zig);
    line->SetSmoothness(1);
    line->SetPenWidth(2);
    line->SetPenColor(kColorRed);
    col.Add(line);
    auto* dashed = new DVPolyLineShape;
    const DVWPoint flat[] = {{11000, 27500}, {16000, 27500}, {16000, 23500}};
    dashed->SetPoints(3, flat);
    dashed->SetPenStyle(2);
    col.Add(dashed);
    auto* gon = new DVPolygonShape(&cyan);
    const DVWPoint star[] = {{29000, 19000}, {31000, 27000}, {26500, 22000}, {32000, 22000}, {27500, 27000}};
    gon->SetPoints(5, star);
    col.Add(gon);
    // The cloud's shared outline is fitted into this rectangle.
    col.Add(new CloudShape(DVWRect(33000, 19000, 39500, 26000), &gray));
}

// Draws the shared collection with fresh default tools on each update, adds the handles when the
// flag is set, and ends in copy mode so later direct drawing does not start in XOR.
class SceneView : public DVWindow {
public:
    SceneView(DVShapeCollection* col, float mag) : col_(col), mag_(mag) {}
    long OnWUpdate(const DVWRect&) override
    {
        SetDrawMode(M_COPY);
        Clear(kColorWhite);
        DVDrawTools t;
        InitDefaultDrawTools(t);
        SetDrawTools(t);
        col_->Draw(this, nullptr);
        if (handles)
            col_->DrawHandles(this, nullptr);
        SetDrawMode(M_COPY);
        return 0;
    }
    void Zoom()
    {
        // The device rectangle is the scene size times the zoom, giving 288 by 384 pixels at 1.0
        // and 576 by 768 at 2.0, with the height as the third field.
        RCT r{0, 0, static_cast<int16_t>(kSceneH * mag_), static_cast<int16_t>(kSceneW * mag_)};
        GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, mag_, mag_);
    }
    bool handles = false;

private:
    DVShapeCollection* col_;
    float mag_;
};

class SceneFrame : public DVTopLevelWindow {
public:
    void GetCreateRect(RCT& r) override
    {
        // Large enough for both panes: 20 + 2 * 288 + 20 = 616 down and 20 + 3 * 384 + 30 = 1202
        // across.
        r = RCT{20, 20, static_cast<int16_t>(20 + 2 * kSceneH + 20), static_cast<int16_t>(20 + 3 * kSceneW + 30)};
    }
};

TEST(GtkShapeFigures, EveryKindAtTwoZoomsWithHandlesAndPiesInTheirQuadrants)
{
    // Every later call needs a running GTK on a display, so the test stops here when there is
    // none.
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    RegisterShapeClasses();
    ZZstartUp();
    auto* app = new DVTopLevelWindow;
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    WINDOW task = xvtp_app_start(0, nullptr, DispatchEvent, &cfg);
    ASSERT_NE(task, NULL_WIN);
    DVPixManager pixmaps;
    DIRECTORY cfgDir{};
    // The pixmap shape's icon is loaded through this manager from the cfg directory of the build.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(BRENIK_BINARY_DIR "/src/cfg", &cfgDir));
    SetPixmapSource(&pixmaps, &cfgDir);

    DVShapeCollection col;
    // Kept so that the pies can be probed later; the collection holds the same pointers.
    DVPieShape* pies[5] = {};
    BuildScene(col, pies);

    auto* frame = new SceneFrame;
    frame->SetTitle("Shapes");
    app->AddChild(frame);
    ASSERT_NE(frame->CreateInParent(task), NULL_WIN);
    SceneView* views[2] = {new SceneView(&col, 1.0f), new SceneView(&col, 2.0f)};
    RCT panes[2] = {{10, 10, static_cast<int16_t>(10 + kSceneH), static_cast<int16_t>(10 + kSceneW)},
                    {10, static_cast<int16_t>(20 + kSceneW), static_cast<int16_t>(10 + 2 * kSceneH),
                     static_cast<int16_t>(20 + 3 * kSceneW)}};
    for (int i = 0; i < 2; ++i) {
        frame->AddChild(views[i]);
        ASSERT_NE(views[i]->CreateWin(frame->GetWindow(), &panes[i]), NULL_WIN);
        views[i]->Zoom();
    }
    // Both views draw the collection, but only the 100 % view is registered as its window.
    col.SetWindow(views[0]);
    auto repaint = [&] {
        for (SceneView* v : views) {
            v->Invalidate(nullptr);
            v->Update();
        }
    };
    repaint();
    GtkWidget* area = xvtp_gtk_area(frame->GetWindow());
    ASSERT_NE(area, nullptr);
    // Pixels are read only after the frame's drawing area is mapped.
    ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(area); }));

    // The pies show the quadrants that ContainsAngle and the hit test give, in the real window.
    const double dirs[4] = {0.5 * kQuarter, 1.5 * kQuarter, 2.5 * kQuarter, 3.5 * kQuarter};
    for (SceneView* v : views) {
        XvtPixels px = xvtp_win_pixels(v->GetWindow());
        const DVViewportXform& xf = v->GetTransform();
        for (int i = 0; i < 5; ++i) {
            DVWPoint c = pies[i]->MathRect.Center();
            for (int q = 0; q < 4; ++q) {
                // A probe 2000 units from the centre, well inside the 3500 radius; the vertical
                // offset is subtracted so that positive angles point up.
                DVWPoint p(c.h + static_cast<int32_t>(std::lround(2000 * std::cos(dirs[q]))),
                           c.v - static_cast<int32_t>(std::lround(2000 * std::sin(dirs[q]))));
                // Any pixel that is not pure white in its low 24 bits counts as painted.
                bool painted = (px.At(xf.WorldToDevH(p.h), xf.WorldToDevV(p.v)) & 0xFFFFFF) != 0xFFFFFFu;
                bool hit = pies[i]->HitTest(v, p) != nullptr;
                EXPECT_EQ(painted, hit) << "pie " << i << " quadrant " << q;
                // Angles above pi are shifted down by a full turn before ContainsAngle sees them;
                // for example, 2.5 * kQuarter (about 3.93) becomes about -2.36.
                EXPECT_EQ(pies[i]->ContainsAngle(dirs[q] > 3.1416 ? dirs[q] - 4 * kQuarter : dirs[q]), hit);
                // Pie i covers only quadrant i, and the three-quarter pie covers every quadrant
                // except the first.
                EXPECT_EQ(hit, i == q || (i == 4 && q != 0)) << "pie " << i << " quadrant " << q;
            }
        }
    }

    const char* shots = g_getenv("BRENIK_SHOT_DIR");
    std::string dir = shots != nullptr ? shots : BRENIK_BINARY_DIR;
    // This copy-mode baseline of the 100 % view is what the XOR round trip must restore.
    XvtPixels plain = xvtp_win_pixels(views[0]->GetWindow());
    EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(frame->GetWindow()), (dir + "/shapes_copy.png").c_str()));

    // Handles in XOR over every shape, at both zooms; drawing them again restores every pixel.
    col.SelectAll(nullptr);
    // Every shape must be selected so that each one draws handles.
    ASSERT_EQ(col.NumSelected, col.NumShapes);
    for (SceneView* v : views)
        v->handles = true;
    repaint();
    XvtPixels handled = xvtp_win_pixels(views[0]->GetWindow());
    EXPECT_NE(handled, plain);
    EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(frame->GetWindow()), (dir + "/shapes_handles.png").c_str()));
    // The qualified call uses DVWindow's own SetDrawMode; drawing the same handles again in XOR
    // cancels them pixel for pixel, which is checked only on the 100 % view.
    views[0]->DVWindow::SetDrawMode(M_XOR);
    col.DrawHandles(views[0], nullptr);
    views[0]->SetDrawMode(M_COPY);
    EXPECT_EQ(xvtp_win_pixels(views[0]->GetWindow()), plain);

    // Detaches the local pixmap manager before it is destroyed at the end of the test.
    SetPixmapSource(nullptr, nullptr);
    col.DeleteAll();
    xvtp_reset();
    // Clears the global application pointer, since the app object is not used after the toolkit is
    // reset.
    gApp = nullptr;
    xvtp_gtk_stop();
}

}  // namespace
