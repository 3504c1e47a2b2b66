// A draw window in a real GTK window on an X display (run under xvfb-run): the palette with an open
// sub-palette over the canvas, shapes on a sheet of four pages with page breaks, and the zoom pane
// at 50 % and 200 %, shown on the screen exactly as in the window's raster; screenshots go to the
// build directory (or BRENIK_SHOT_DIR).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "drawing/plt.h"
#include "drawing/pltitem.h"
#include "drawing/zoomwin.h"
#include "framework/evnthdlr.h"
#include "framework/pixmap.h"
#include "framework/scroller.h"
#include "framework/tplvlwin.h"
#include "pcxenc.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "resources/icons.h"
#include "resources/images.h"
#include "shapes/absrect.h"
#include "shapes/line.h"
#include "shapes/txtshp.h"

#include "gtk_window.h"

namespace {

using gtkwin::StartApp;
using gtkwin::DifferingPixels;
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

// The GTK application with the palette's and the zoom pane's pictures and the test tools', and a
// drawing of a sheet of 3 x 3 pages with three rectangles and a line open in its window; ended
// (GTK stopped, pictures removed) by the destructor.
struct OpenDrawing {
    DVTopLevelWindow* app = nullptr;
    char tmpl[32] = "/tmp/brenik-draw-XXXXXX";
    DVPixManager pixmaps;
    ShotDoc* doc = nullptr;
    ShotWindow* win = nullptr;
    DVShape* line = nullptr;

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartApp(app));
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
        SetPixmapSource(&pixmaps, &cfgDir);

        doc = new ShotDoc;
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
        line = add(1, DVWRect(5000, 14000, 28000, 26000));
        add(0, DVWRect(26000, 22000, 40000, 30000));
        ASSERT_EQ(doc->OpenWindow(), 0);
        win = static_cast<ShotWindow*>(doc->GetDrawWindow());
        ASSERT_NE(win, nullptr);
        ASSERT_NE(win->GetCanvas(), nullptr);
    }
    ~OpenDrawing()
    {
        xvtp_reset();
        gApp = nullptr;
        SetPixmapSource(nullptr, nullptr);
        pixmaps.Clear();
        xvtp_gtk_stop();
        std::system((std::string("rm -rf ") + tmpl).c_str());
    }
};

TEST(GtkDrawing, DrawWindowWithPaletteSubPalettePageBreaksAndZoom)
{
    OpenDrawing d;
    ASSERT_NO_FATAL_FAILURE(d.Open());
    ShotDoc* doc = d.doc;
    ShotWindow* win = d.win;
    DVShapeCollection* c = doc->GetDrawing();
    DVShape* line = d.line;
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

    const std::string dir = gtkprobe::ShotDir();
    GtkWidget* area = xvtp_gtk_area(win->GetWindow());
    ASSERT_NE(area, nullptr);
    for (int32_t level : {9, 21}) {
        zoom->SetLevel(level);
        xvtp_run_pending();
        // The panes are regions of the window: the screen shows the window's raster with theirs over it.
        ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(area); }));
        gtkwin::Settle();
        const std::string name = dir + (level == 9 ? "/gtk_drawing_50.png" : "/gtk_drawing_200.png");
        EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(win->GetWindow()), name.c_str()));
    }
    EXPECT_EQ(zoom->GetDisplayText(), "200%");

    xvtp_mouse(palette->GetWindow(), E_MOUSE_UP, 10, 26);
}

}  // namespace

namespace {

bool Xdo(const std::string& args)
{
    gint status = -1;
    return g_spawn_command_line_sync(("xdotool " + args).c_str(), nullptr, nullptr, &status, nullptr) &&
           status == 0;
}

// The root-window place of a point of a widget.
void RootPoint(GtkWidget* w, int x, int y, int* rx, int* ry)
{
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int ox = 0, oy = 0, tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    gtk_widget_translate_coordinates(w, top, x, y, &tx, &ty);
    *rx = ox + tx;
    *ry = oy + ty;
}

std::string At(GtkWidget* w, int x, int y)
{
    int rx = 0, ry = 0;
    RootPoint(w, x, y, &rx, &ry);
    return std::to_string(rx) + " " + std::to_string(ry);
}

// Where the middle of a scroll bar's thumb is along the bar, in the bar's own coordinates.
int ThumbMiddle(GtkWidget* bar)
{
    int start = 0, end = 0;
    gtk_range_get_slider_range(GTK_RANGE(bar), &start, &end);
    GtkAllocation a;
    gtk_widget_get_allocation(bar, &a);
    const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(bar)) == GTK_ORIENTATION_VERTICAL;
    const int offset = gtk_widget_get_has_window(bar) ? 0 : (vertical ? a.y : a.x);
    return (start + end) / 2 - offset;
}

// The GTK scroll bars of a top-level window that are shown, by orientation.
std::vector<GtkWidget*> Bars(GtkWidget* top, GtkOrientation o)
{
    std::vector<GtkWidget*> out;
    std::function<void(GtkWidget*)> find = [&](GtkWidget* w) {
        if (GTK_IS_SCROLLBAR(w) && gtk_widget_get_mapped(w) && gtk_orientable_get_orientation(GTK_ORIENTABLE(w)) == o)
            out.push_back(w);
        if (GTK_IS_CONTAINER(w))
            gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget* k, gpointer f) {
                (*static_cast<std::function<void(GtkWidget*)>*>(f))(k);
            }, &find);
    };
    find(top);
    return out;
}

// Pixels of the canvas's part of the window's raster that are neither white nor the grey around
// the sheet: what the drawing shows.
int InkPixels(WINDOW canvas)
{
    XvtPixels p = xvtp_win_pixels(canvas);
    int ink = 0;
    for (uint32_t v : p.px)
        if ((v & 0xFFFFFF) != 0xFFFFFF && (v & 0xFFFFFF) != 0xCCCCCC)
            ++ink;
    return ink;
}

}  // namespace

// A user shrinks a drawing's window, scrolls its canvas with the wheel, Shift+wheel, the scroll
// bars and Page Down, drags the zoom slider to 5 % and goes back to Actual Size: the canvas shows
// GTK's scroll bars in the room its window leaves, every scroll kind moves it, and after every
// zoom the drawing is painted with the bars following the world's new size.
TEST(GtkDrawing, CanvasScrollsWithBarsWheelAndKeysAndZoomsBackToActualSize)
{
    OpenDrawing d;
    ASSERT_NO_FATAL_FAILURE(d.Open());
    DVDrawCanvas* canvas = d.win->GetCanvas();
    WINDOW cw = canvas->GetWindow();
    WINDOW ww = d.win->GetWindow();
    GtkWidget* top = xvtp_gtk_toplevel(ww);
    GtkWidget* area = xvtp_gtk_area(ww);
    gtk_window_resize(GTK_WINDOW(top), 350, 300);
    ASSERT_TRUE(WaitUntil([&] {
        return gtkwin::Settled(ww) && gtk_widget_get_allocated_width(area) == 350 &&
               xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH) > 0 && gtk_widget_get_allocated_height(area) < 300 &&
               gtk_widget_get_allocated_height(area) > 200;
    }));
    xvtp_run_pending();
    // The canvas's client area: its outer rectangle holds its bars along the right and bottom edges.
    RCT cr;
    xvt_vobj_get_outer_rect(cw, &cr);
    cr.right = static_cast<int16_t>(cr.right - canvas->VScrollBarWidth());
    cr.bottom = static_cast<int16_t>(cr.bottom - canvas->HScrollBarHeight());

    // Real scroll bars along the canvas's right and bottom edges, in the room the window leaves.
    std::vector<GtkWidget*> vbars = Bars(top, GTK_ORIENTATION_VERTICAL);
    std::vector<GtkWidget*> hbars = Bars(top, GTK_ORIENTATION_HORIZONTAL);
    GtkWidget* vbar = nullptr;
    GtkWidget* hbar = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        vbars = Bars(top, GTK_ORIENTATION_VERTICAL);
        hbars = Bars(top, GTK_ORIENTATION_HORIZONTAL);
        vbar = hbar = nullptr;
        for (GtkWidget* b : vbars) {
            int x = -1, y = -1;
            gtk_widget_translate_coordinates(b, area, 0, 0, &x, &y);
            if (x == cr.right && y == cr.top && gtk_widget_get_allocated_height(b) == cr.bottom - cr.top)
                vbar = b;
        }
        for (GtkWidget* b : hbars) {
            int x = -1, y = -1;
            gtk_widget_translate_coordinates(b, area, 0, 0, &x, &y);
            if (x == cr.left && y == cr.bottom && gtk_widget_get_allocated_width(b) == cr.right - cr.left)
                hbar = b;
        }
        return vbar != nullptr && hbar != nullptr;
    })) << vbars.size() << " vertical and " << hbars.size() << " horizontal bars shown";
    EXPECT_GE(gtk_widget_get_allocated_width(vbar), 10);
    EXPECT_GE(gtk_widget_get_allocated_height(hbar), 10);

    // Where the scroller's own line and page steps down and to the right lead from the top left.
    ASSERT_EQ(canvas->GetOrigin(), DVWPoint(0, 0));
    DVScroller* scroller = canvas->GetScroller();
    scroller->VScroll(SC_LINE_DOWN, 0);
    scroller->HScroll(SC_LINE_DOWN, 0);
    const DVWPoint line = canvas->GetOrigin();
    scroller->SetOrigin(DVWPoint(0, 0));
    scroller->VScroll(SC_PAGE_DOWN, 0);
    const int32_t page = canvas->GetOriginY();
    scroller->SetOrigin(DVWPoint(0, 0));
    ASSERT_GT(line.v, 0);
    ASSERT_GT(line.h, 0);

    // The wheel scrolls down by the line step, Shift+wheel to the right.
    const std::string mid = At(area, (cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2);
    ASSERT_TRUE(Xdo("mousemove --sync " + mid + " click 5"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginY() == line.v; })) << canvas->GetOriginY();
    ASSERT_TRUE(Xdo("keydown shift click 5 keyup shift"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginX() == line.h; })) << canvas->GetOriginX();
    ASSERT_TRUE(Xdo("click 4"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginY() == 0; })) << canvas->GetOriginY();
    // The bars show where the canvas is.
    EXPECT_TRUE(WaitUntil([&] {
        return gtk_adjustment_get_value(gtk_range_get_adjustment(GTK_RANGE(hbar))) == line.h / scroller->HUnit();
    }));

    // Page Down by the keyboard, then a click in the trough below the thumb: one page more, not a
    // jump to the pointer. The thumb dragged to the bar's last pixel takes the canvas to the end
    // of the drawing, with nothing past it.
    ASSERT_TRUE(gtkwin::WaitForKeys(ww));
    ASSERT_TRUE(Xdo("key Next"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginY() == page; })) << canvas->GetOriginY() << " vs " << page;
    const std::string barEnd = At(vbar, gtk_widget_get_allocated_width(vbar) / 2, gtk_widget_get_allocated_height(vbar) - 20);
    ASSERT_TRUE(Xdo("mousemove --sync " + barEnd + " click 1"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginY() == std::min(2 * page, scroller->VLimit()); }))
        << canvas->GetOriginY() << " after one page from " << page;
    const std::string barLast = At(vbar, gtk_widget_get_allocated_width(vbar) / 2, gtk_widget_get_allocated_height(vbar) - 1);
    ASSERT_TRUE(Xdo("mousemove --sync " + At(vbar, gtk_widget_get_allocated_width(vbar) / 2, ThumbMiddle(vbar)) +
                    " mousedown 1 mousemove --sync " + barLast + " sleep 0.1 mouseup 1"));
    EXPECT_TRUE(WaitUntil([&] { return canvas->GetOriginY() == scroller->VLimit(); }))
        << canvas->GetOriginY() << " vs the limit " << scroller->VLimit();
    ASSERT_TRUE(WaitUntil([&] { return DifferingPixels(ww, cw) == 0; })) << "the canvas shows its raster: " << DifferingPixels(ww, cw);

    // The zoom slider dragged to its top: 5 %, then View Actual Size (from the menu or the keys,
    // both a command to the window): 100 %, the drawing painted and the bars set for it.
    DVZoomWindow* zoom = d.win->GetZoomWindow();
    // The palette's column is wide enough for the zoom window's widest percentage, measured.
    RCT zc;
    xvt_vobj_get_client_rect(zoom->GetWindow(), &zc);
    zoom->SetFont(8, 0, 6);
    EXPECT_GT(zc.right - zc.left, xvt_dwin_get_text_width(zoom->GetWindow(), "1000%", -1));
    RCT pc;
    xvt_vobj_get_outer_rect(d.win->GetPalette()->GetWindow(), &pc);
    EXPECT_EQ(pc.right - pc.left, zc.right - zc.left);
    EXPECT_EQ(cr.left, pc.right) << "the canvas starts at the column's right edge";
    GtkWidget* slider = xvtp_gtk_control(zoom->GetScrollBar());
    ASSERT_NE(slider, nullptr);
    const int sx = gtk_widget_get_allocated_width(slider) / 2;
    ASSERT_TRUE(Xdo("mousemove --sync " + At(slider, sx, ThumbMiddle(slider)) + " mousedown 1 mousemove --sync " +
                    At(slider, sx, -40) + " sleep 0.1 mouseup 1"));
    ASSERT_TRUE(WaitUntil([&] { return zoom->GetLevel() == 0; })) << zoom->GetLevel();
    ASSERT_TRUE(WaitUntil([&] { return DifferingPixels(ww, cw) == 0; }));
    EXPECT_GT(InkPixels(cw), 50) << "the drawing at 5 %";
    EXPECT_EQ(zoom->GetDisplayText(), "5%");
    // All of the drawing is shown: each bar's thumb fills it.
    for (GtkWidget* bar : {vbar, hbar}) {
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(bar));
        EXPECT_TRUE(WaitUntil([&] {
            return gtk_adjustment_get_page_size(a) == gtk_adjustment_get_upper(a) - gtk_adjustment_get_lower(a);
        })) << gtk_adjustment_get_page_size(a) << " of " << gtk_adjustment_get_lower(a) << " to " << gtk_adjustment_get_upper(a);
    }
    // The middle of what the canvas shows of the world at 5 % (all of it) is the focus point.
    DVWRect before = canvas->GetWorldRect();
    const DVWPoint focus((before.left + std::min(before.right, scroller->WorldWidth())) / 2,
                         (before.top + std::min(before.bottom, scroller->WorldHeight())) / 2);
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = 20120;
    DispatchEvent(ww, &ev);
    xvtp_run_pending();
    ASSERT_TRUE(WaitUntil([&] { return DifferingPixels(ww, cw) == 0; }));
    EXPECT_EQ(zoom->GetDisplayText(), "100%");
    EXPECT_GT(InkPixels(cw), 50) << "the drawing at 100 %";
    const DVWRect v = canvas->GetWorldRect();
    EXPECT_TRUE(v.left <= focus.h && focus.h <= v.right && v.top <= focus.v && focus.v <= v.bottom)
        << focus.h << "," << focus.v << " outside " << v.left << "," << v.top << " " << v.right << "," << v.bottom;
    EXPECT_GE(v.left, 0);
    EXPECT_GE(v.top, 0);
    EXPECT_LE(v.left, scroller->HLimit());
    EXPECT_LE(v.top, scroller->VLimit());
    GtkAdjustment* va = gtk_range_get_adjustment(GTK_RANGE(vbar));
    EXPECT_EQ(gtk_adjustment_get_value(va), v.top / scroller->VUnit());
    EXPECT_LT(gtk_adjustment_get_page_size(va), gtk_adjustment_get_upper(va) - gtk_adjustment_get_lower(va));
    const std::string dir = gtkprobe::ShotDir();
    EXPECT_TRUE(xvtp_gtk_write_png(top, (dir + "/gtk_drawing_scrolled.png").c_str()));
}
