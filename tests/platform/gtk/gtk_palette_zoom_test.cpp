// A class diagram's tools in the real program on an X display, with the sample data source beside
// it: the user holds the palette's class group and relation group open, their sub-palettes showing
// whole over the palette column and the zoom control, and clicks the zoom control's trough, which
// pages by its step. xdotool acts; the driver's probe file tells where panes and the zoom bar are;
// screenshots of the root window show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = kClasses;

// The sample's class diagram open in the real program, with its palette, zoom pane and zoom bar
// as the probe shows them.
struct OpenDiagram {
    TempDir root;
    std::string prog = root.Path() + "/prog";
    std::unique_ptr<Program> run;
    Pane palette, zoom;
    Bar bar;

    // Run it under ASSERT_NO_FATAL_FAILURE.
    void Open()
    {
        ASSERT_TRUE(InstallWithSample(prog));
        run = std::make_unique<Program>(prog, root.Path() + "/probe");
        ASSERT_TRUE(run->OpenProject());
        ASSERT_TRUE(run->OpenDocument(0, kDiagram));
        ASSERT_TRUE(run->PaneOf(kDiagram, "Palette", &palette));
        ASSERT_TRUE(run->PaneOf(kDiagram, "Zoom", &zoom));
        ASSERT_TRUE(run->WaitFor("the zoom bar", [&](const State& q) {
            auto b = q.bars.find(std::string(kDiagram) + ": Zoom");
            if (b == q.bars.end())
                return false;
            bar = b->second;
            return true;
        }));
    }
    int ZoomLevel()
    {
        run->Poll([](const State&) { return true; }, 0.2);
        auto b = run->s.bars.find(std::string(kDiagram) + ": Zoom");
        return b != run->s.bars.end() ? b->second.pos : -1;
    }
};

// The pixels of the screenshot at path within r (root-window coordinates, right and bottom
// outside), counted by colour (0xRRGGBB); none when it cannot be read.
std::map<uint32_t, int> ShotColours(const std::string& path, const Pane& r)
{
    std::map<uint32_t, int> colours;
    const std::vector<guchar> px = ShotPixels(path, r.left, r.top, r.right, r.bottom);
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        ++colours[(uint32_t(px[i]) << 16) | (uint32_t(px[i + 1]) << 8) | px[i + 2]];
    return colours;
}

}  // namespace

using GtkPaletteAndZoom = DrivenTest;

// The user holds the class group, then the relation group, open: each sub-palette shows whole,
// as wide as its pictures, over the palette column and over the zoom control, whose slider it
// reaches down to (the class utilities, the Instantiation and Metaclass relations).
TEST_F(GtkPaletteAndZoom, HeldSubPalettesShowWholeOverThePaletteAndTheZoomControl)
{
    OpenDiagram d;
    ASSERT_NO_FATAL_FAILURE(d.Open());
    const std::string dir = ShotDir();
    const std::string prefix = std::string(kDiagram) + ": Palette: ";
    constexpr int kPicture = 16;   // the palette's pictures are 16 pixels square
    for (int group : {2, 3}) {
        SCOPED_TRACE(group == 2 ? "the class group" : "the relation group");
        const std::string x = std::to_string(d.palette.CentreX()), y = std::to_string(d.palette.PaletteItemY(group));
        Xdo({"mousemove", x, y, "mousedown", "1"});
        Pane sub;
        ASSERT_TRUE(d.run->WaitFor("the sub-palette", [&](const State& q) {
            for (const auto& [title, pane] : q.panes)
                if (title.rfind(prefix, 0) == 0 && pane.left >= d.palette.left && pane.right > pane.left) {
                    sub = pane;
                    return true;
                }
            return false;
        }));
        const std::string shot = dir + (group == 2 ? "/gtk_subpalette_classes.png" : "/gtk_subpalette_relations.png");
        ASSERT_TRUE(d.run->ShotDrawn(shot));
        Xdo({"key", "Escape"});
        Xdo({"mousemove", x, y, "mouseup", "1"});
        ASSERT_TRUE(d.run->WaitFor("the sub-palette to close", [&](const State& q) {
            for (const auto& [title, pane] : q.panes)
                if (title.rfind(prefix, 0) == 0 && pane.left >= d.palette.left && pane.right > pane.left)
                    return false;
            return true;
        }));

        EXPECT_GE(sub.right - sub.left, kPicture) << "every picture whole";
        // The sub-palette reaches down over the zoom control's bar: there the screen shows the
        // sub-palette (its black ground and its pictures), nothing of the bar's trough, whose
        // colour shows below the sub-palette.
        const Pane over{std::max(sub.left, d.bar.left), std::max(sub.top, d.bar.top), std::min(sub.right, d.bar.right),
                        std::min(sub.bottom, d.bar.bottom)};
        ASSERT_TRUE(over.right > over.left && over.bottom > over.top) << "the sub-palette reaches the zoom bar";
        const int tx = (d.bar.left + d.bar.right) / 2, ty = d.bar.bottom - 3;
        const std::map<uint32_t, int> at = ShotColours(shot, Pane{tx, ty, tx + 1, ty + 1});
        std::map<uint32_t, int> colours = ShotColours(shot, over);
        ASSERT_TRUE(at.size() == 1 && !colours.empty()) << "cannot read " << shot;
        const uint32_t trough = at.begin()->first;
        const int all = (over.right - over.left) * (over.bottom - over.top);
        EXPECT_EQ(colours[trough], 0) << "of " << all << " pixels where the sub-palette lies over the zoom bar, "
                                      << colours[trough] << " show the bar's trough (0x" << std::hex << trough << ")";
        EXPECT_GT(colours[0x000000], 0) << "the sub-palette's ground shows over the bar";
    }
    EXPECT_TRUE(d.run->Exit(kDiagram));
}

// One click in the zoom control's trough below the knob pages by four levels (100 % to 300 %), as
// does a click with the middle button and a click while the desktop says that a click moves the
// slider to the pointer; a click above the knob pages back.
TEST_F(GtkPaletteAndZoom, AClickInTheZoomTroughPagesByFourLevels)
{
    // The desktop's settings: GTK's own for the primary button warps the slider.
    TempDir home;
    ASSERT_EQ(std::system(("mkdir -p '" + home.Path() + "/gtk-3.0' && printf '[Settings]\\ngtk-primary-button-warps-slider=true\\n' > '" +
                           home.Path() + "/gtk-3.0/settings.ini'")
                              .c_str()),
              0);
    const gchar* saved = g_getenv("XDG_CONFIG_HOME");
    const std::string before = saved != nullptr ? saved : "";
    g_setenv("XDG_CONFIG_HOME", home.Path().c_str(), TRUE);
    OpenDiagram d;
    d.Open();
    if (before.empty())
        g_unsetenv("XDG_CONFIG_HOME");
    else
        g_setenv("XDG_CONFIG_HOME", before.c_str(), TRUE);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(d.ZoomLevel(), 19) << "the diagram opens at 100 %";
    const int x = (d.bar.left + d.bar.right) / 2;
    auto click = [&](int button, int y, int expected, const char* what) {
        Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", std::to_string(button)});
        EXPECT_TRUE(d.run->WaitFor("the zoom to change", [&](const State& q) {
            auto b = q.bars.find(std::string(kDiagram) + ": Zoom");
            return b != q.bars.end() && b->second.pos != d.bar.pos;
        }));
        // A second page, were the click taken for a press held, would come now; none may.
        g_usleep(300000);
        const int level = d.ZoomLevel();
        EXPECT_EQ(level, expected) << what;
        d.bar.pos = level;
    };
    click(1, d.bar.bottom - 4, 23, "a click below the knob");
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_zoom_trough_paged.png"));
    click(2, d.bar.bottom - 4, 27, "a middle click below the knob");
    click(1, d.bar.top + 2, 23, "a click above the knob");
    EXPECT_TRUE(d.run->Exit(kDiagram));
}
