// A draw window in a real GTK window on an X display (run under xvfb-run): the palette with an open
// sub-palette over the canvas, shapes on a sheet of four pages with page breaks, and the zoom pane
// at 50 % and 200 %, shown on the screen exactly as in the window's raster; screenshots go to the
// build directory (or BRENIK_SHOT_DIR).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/evnthdlr.h"
#include "app/pixmap.h"
#include "app/tplvlwin.h"
#include "pcxenc.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "plt/drawcnvs.h"
#include "plt/drawdoc.h"
#include "plt/drawwin.h"
#include "plt/plt.h"
#include "plt/pltitem.h"
#include "plt/zoomwin.h"
#include "resources/icons.h"
#include "resources/images.h"
#include "shape/absrect.h"
#include "shape/line.h"
#include "shape/txtshp.h"

#include "gtk_window.h"

namespace {

using gtkwin::StartApp;
using gtkwin::WaitUntil;

constexpr int16_t kToolTag = 30100;

// Tool pictures, 20 x 16: a rectangle, a line and an oval in black on white.
ResImage ToolImage(int32_t id, int kind)
{
    ResImage img;
    img.id = id;
    img.width = 20;
    img.height = 16;
    img.pixels.assign(20 * 16, 15);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            bool ink = false;
            if (kind == 0)
                ink = (x == 3 || x == 16) ? (y >= 3 && y <= 12) : (y == 3 || y == 12) && x >= 3 && x <= 16;
            else if (kind == 1)
                ink = x >= 3 && x <= 16 && y == 13 - (x - 3) * 10 / 13;
            else {
                const double dx = (x - 9.5) / 7.0, dy = (y - 7.5) / 5.0;
                const double r = dx * dx + dy * dy;
                ink = r > 0.75 && r < 1.25;
            }
            if (ink)
                img.pixels[size_t(y) * 20 + x] = 0;
        }
    return img;
}

class ShotCanvas : public DVDrawCanvas {
public:
    int32_t GetToolIndex() override
    {
        if (CurrentTool == kSelectToolTag)
            return -1;
        return CurrentTool >= kToolTag && CurrentTool < kToolTag + 3 ? CurrentTool - kToolTag : INT32_MIN;
    }
};

class ShotWindow : public DVDrawWindow {
public:
    ShotWindow() { SetWinFlags(WSF_SIZE); }
    DVShapeCollection* MakePaletteItems() override
    {
        auto* items = new DVShapeCollection;
        items->Add(MakeSelectItem(kSelectToolTag));
        auto* group = new DVPaletteItem(30010, kToolTag, kToolTag, 7, nullptr);
        for (int i = 0; i < 3; ++i)
            group->AddToGroup(new DVPaletteItem(30010 + i, kToolTag + i, kToolTag + i, 9, nullptr));
        group->GetSubItems()->GetNth(0)->Selected = 1;
        group->GetSubItems()->NumSelected = 1;
        items->Add(group);
        items->Add(MakeIndicatorItem());
        return items;
    }
    DVDrawCanvas* MakeCanvas() override { return new ShotCanvas; }
    void GetCreateRect(RCT& r) override { r = RCT{40, 40, 560, 860}; }
};

class ShotDoc : public DVDrawDoc {
public:
    ShotDoc() { AddToolPrototypes(); }
    int32_t GetToolCount() override { return 3; }
    DVShape* MakeToolPrototype(int32_t n) override
    {
        switch (n) {
        case 0: return new DVRectShape(DVWRect(0, 0, 0, 0), nullptr);
        case 1: return new DVLineShape(DVWPoint(0, 0), DVWPoint(0, 0), nullptr);
        default: return new DVOvalShape(DVWRect(0, 0, 0, 0), nullptr);
        }
    }
    DVTopLevelWindow* MakeWindow() override { return new ShotWindow; }
    const char* GetName() override { return "Drawing"; }
    char* GetTitle(char* buffer, int size) override
    {
        snprintf(buffer, size, "Drawing");
        return buffer;
    }
};

TEST(GtkDrawing, DrawWindowWithPaletteSubPalettePageBreaksAndZoom)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));

    // The palette's and the zoom pane's pictures, and the test tools'.
    char tmpl[] = "/tmp/brenik-draw-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string pcx = std::string(tmpl) + "/pcx";
    mkdir(pcx.c_str(), 0700);
    ResAddIconImages();
    for (int32_t id : {kIconZoom, kIconSelect, kIconWritable, kIconReadOnly})
        ASSERT_TRUE(WritePCXFiles(*ResFindImage(id), pcx));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(WritePCXFiles(ToolImage(30010 + k, k), pcx));
    DIRECTORY cfgDir{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(tmpl, &cfgDir));
    DVPixManager pixmaps;
    SetPixmapSource(&pixmaps, &cfgDir);

    auto* doc = new ShotDoc;
    app->AddChild(doc);
    doc->DrawingSpec->PgWidth = 2.5;
    doc->DrawingSpec->PgHeight = 2.0;
    doc->DrawingSpec->nPgHorz = 3;
    doc->DrawingSpec->nPgVert = 3;
    doc->DrawingSpec->SpAttr |= DVDrawingSpec::kShowPageBreaks;
    DVShapeCollection* c = doc->GetDrawing();
    auto add = [&](int tool, DVWRect r) {
        DVShape* s = doc->CloneToolPrototype(tool);
        s->SetBounds(r.TopLeft(), r.BottomRight());
        c->Add(s);
        return s;
    };
    add(0, DVWRect(3000, 3000, 15000, 9000));
    add(2, DVWRect(18000, 4000, 30000, 12000));
    DVShape* line = add(1, DVWRect(5000, 14000, 28000, 26000));
    add(0, DVWRect(26000, 22000, 40000, 30000));
    ASSERT_EQ(doc->OpenWindow(), 0);
    auto* win = doc->GetDrawWindow();
    ASSERT_NE(win, nullptr);
    // An oval dragged out with its tool, as the user makes one, and a text block.
    DVDrawCanvas* canvas = win->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->CurrentTool = kToolTag + 2;
    const PNT from = canvas->GetTransform().WorldToDev(DVWPoint(4000, 31000));
    const PNT to = canvas->GetTransform().WorldToDev(DVWPoint(20000, 42000));
    xvtp_mouse(canvas->GetWindow(), E_MOUSE_DOWN, from.h, from.v);
    xvtp_mouse(canvas->GetWindow(), E_MOUSE_MOVE, (from.h + to.h) / 2, (from.v + to.v) / 2);
    xvtp_mouse(canvas->GetWindow(), E_MOUSE_MOVE, to.h, to.v);
    xvtp_mouse(canvas->GetWindow(), E_MOUSE_UP, to.h, to.v);
    canvas->CurrentTool = kSelectToolTag;
    ASSERT_EQ(c->NumShapes, 5) << "the drag made an oval";
    auto* text = new DVTextShape;
    text->SetText("Sheet 1\nmade with the tools", '\n');
    text->SetLocation(DVWPoint(24000, 33000));
    text->UpdateLayout(canvas);
    c->Add(text);
    c->DeselectAll(nullptr);
    c->Select(line, nullptr);
    DVTpLvlPaletteWindow* palette = win->GetPalette();
    ASSERT_NE(palette, nullptr);
    DVZoomWindow* zoom = win->GetZoomWindow();
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(xvtp_gtk_control(zoom->GetScrollBar()), nullptr) << "the zoom pane's scroll bar is a GTK widget";

    // A held press on the group item: the sub-palette opens beside it when the palette's timer runs out.
    xvtp_mouse(palette->GetWindow(), E_MOUSE_DOWN, 10, 26);
    palette->TimerExpired(1);
    ASSERT_NE(palette->GetActive(), palette);

    const char* shots = g_getenv("BRENIK_SHOT_DIR");
    const std::string dir = shots != nullptr ? shots : BRENIK_BINARY_DIR;
    GtkWidget* area = xvtp_gtk_area(win->GetWindow());
    ASSERT_NE(area, nullptr);
    for (int32_t level : {9, 21}) {
        zoom->SetLevel(level);
        xvtp_run_pending();
        // The panes are regions of the window: the screen shows the window's raster with theirs over it.
        ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(area); }));
        const gint64 settle = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
        WaitUntil([&] { return g_get_monotonic_time() > settle; });
        const std::string name = dir + (level == 9 ? "/gtk_drawing_50.png" : "/gtk_drawing_200.png");
        EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(win->GetWindow()), name.c_str()));
    }
    EXPECT_EQ(zoom->GetDisplayText(), "200%");

    xvtp_mouse(palette->GetWindow(), E_MOUSE_UP, 10, 26);
    xvtp_reset();
    gApp = nullptr;
    SetPixmapSource(nullptr, nullptr);
    pixmaps.Clear();
    xvtp_gtk_stop();
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

}  // namespace
