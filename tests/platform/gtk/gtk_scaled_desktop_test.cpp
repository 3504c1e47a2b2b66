// The real program on a desktop scaled twice (GDK_SCALE=2: GTK counts two screen pixels a logical
// one), run under scripts/xvfb-test.sh with a window manager: the project list opens centred on the
// screen over the task window, and the project manager it opens lies on the screen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;   // root-window pixels of the window's client area
};

// Where the X server shows the program's top-level window of that title (a regular expression).
bool Geometry(const std::string& title, Frame* f)
{
    std::string cmd = "xdotool search --onlyvisible --name '" + title + "' getwindowgeometry --shell";
    gchar* out = nullptr;
    gint status = 0;
    if (!g_spawn_command_line_sync(cmd.c_str(), &out, nullptr, &status, nullptr) || out == nullptr) {
        g_free(out);
        return false;
    }
    std::map<std::string, int> v;
    std::istringstream in(out);
    g_free(out);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos && line.compare(0, eq, "WINDOW") != 0)
            v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    if (!v.count("X") || !v.count("WIDTH"))
        return false;
    *f = Frame{v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]};
    return true;
}

using GtkScaledDesktop = DrivenTest;

TEST_F(GtkScaledDesktop, TheProjectListOpensCentredOnTheScreen)
{
    GdkWindow* rootWin = gdk_get_default_root_window();
    const int screenW = gdk_window_get_width(rootWin), screenH = gdk_window_get_height(rootWin);
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));

    Running run;
    gchar** env = g_environ_setenv(SampleEnv(probe), "GDK_SCALE", "2", TRUE);
    ASSERT_TRUE(run.Start(prog, prog + "/brenik", env));
    State s;
    auto waitFor = [&](const char* what, const std::function<bool(const State&)>& cond) {
        if (WaitForProbe(what, run, Deadline(), [&] { return Read(probe); }, s, cond))
            return true;
        Shot(dir + "/gtk_scaled_failed.png");
        return false;
    };
    // The project list with the keyboard: a click that reaches it before the window manager has
    // given it the focus only activates it.
    ASSERT_TRUE(waitFor("the project list settled with the keyboard", [](const State& q) {
        bool active = false;
        for (const auto& [title, w] : q.windows)
            active = active || (title.rfind("Project List", 0) == 0 && w.shown && w.active && w.settled);
        return active && q.controls.count("Open") && q.controls.at("Open").shown;
    }));
    Frame list;
    ASSERT_TRUE(Geometry("^Project List", &list));
    EXPECT_TRUE(Shot(dir + "/gtk_scaled_project_list.png"));
    SCOPED_TRACE(testing::Message() << "the project list at " << list.x << "," << list.y << " " << list.width << "x"
                                    << list.height << " on a screen of " << screenW << "x" << screenH);
    // Whole on the screen, with its centre at the screen's (a title bar's height aside).
    EXPECT_GE(list.x, 0);
    EXPECT_GE(list.y, 0);
    EXPECT_LE(list.x + list.width, screenW);
    EXPECT_LE(list.y + list.height, screenH);
    EXPECT_NEAR(list.x + list.width / 2, screenW / 2, 40);
    EXPECT_NEAR(list.y + list.height / 2, screenH / 2, 40);
    // Its controls are where the probe says, in the screen's pixels: a click on Open opens the
    // project, whose manager lies on the screen too.
    Click(s.controls["Open"]);
    const std::string mgr = Program::kManager;
    ASSERT_TRUE(waitFor("the project manager settled", [&](const State& q) { return Program::Settled(q, mgr); }));
    Frame m;
    ASSERT_TRUE(Geometry("^" + mgr + "$", &m));
    EXPECT_GE(m.x, 0);
    EXPECT_GE(m.y, 0);
    EXPECT_LE(m.x + m.width, screenW);
    EXPECT_LE(m.y + m.height, screenH);
    EXPECT_TRUE(Shot(dir + "/gtk_scaled_manager.png"));
    // The run ends with the test (the program is killed: nothing of it is kept).
}

}  // namespace
