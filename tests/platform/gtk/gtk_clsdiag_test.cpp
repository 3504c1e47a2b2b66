// The class diagram in the real program on an X display, with the sample data source beside it:
// the user opens the sample project, checks the category out, makes a class diagram in the project
// manager and opens it, places classes with the palette's class tool and its sub-palette, names
// one by typing, checks in and exits; a second run opens the diagram again and shows the class
// back with its name. xdotool acts; the driver's probe file tells where windows, panes and menus
// are; screenshots of the root window show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// One run of the program in its directory, with its probe.
class ProgramRun {
public:
    ProgramRun(const std::string& prog, const std::string& probe) : probe_(probe)
    {
        started = run_.Start(prog, prog + "/brenik", SampleEnv(probe));
        deadline_ = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    }
    bool WaitFor(const char* what, const std::function<bool(const State&)>& cond)
    {
        const gint64 until = std::min(deadline_, g_get_monotonic_time() + 20 * G_USEC_PER_SEC);
        while (g_get_monotonic_time() < until && !run_.exited) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            s = Read(probe_);
            if (s.complete && cond(s))
                return true;
            g_usleep(20000);
        }
        std::ifstream in(probe_);
        std::stringstream text;
        text << in.rdbuf();
        ADD_FAILURE() << "waiting for " << what << (run_.exited ? ": the program ended" : ": timed out") << "\n"
                      << text.str();
        return false;
    }
    // Opens a menu of a window and chooses an item of it.
    bool Choose(const std::string& title, int menu, int tag)
    {
        Click(s.windows[title].menus[menu]);
        if (!WaitFor("the menu item", [&](const State& q) {
                auto w = q.windows.find(title);
                return w != q.windows.end() && w->second.menus.count(tag) && w->second.menus.at(tag).shown;
            }))
            return false;
        Click(s.windows[title].menus[tag]);
        return true;
    }
    void Answer(const std::string& text)
    {
        Xdo({"mousemove", std::to_string(s.qx), std::to_string(s.qy), "key", "ctrl+a", "type", text});
        Xdo({"key", "Return"});
    }
    bool MenuEnabled(const std::string& title, int tag)
    {
        return WaitFor("a menu item enabled", [&](const State& q) {
            auto w = q.windows.find(title);
            return w != q.windows.end() && w->second.menus.count(tag) && w->second.menus.at(tag).enabled;
        });
    }
    // Chooses Exit in a window and waits for the program to end, answering questions with their
    // default button.
    bool Exit(const std::string& title)
    {
        if (!Choose(title, 32000, 32009))
            return false;
        gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!run_.exited && g_get_monotonic_time() < until) {
            if (s.question)
                Xdo({"key", "Return"});
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(10000);
            s = Read(probe_);
        }
        return run_.exited && WIFEXITED(run_.status) && WEXITSTATUS(run_.status) == 0;
    }

    State s;
    bool started = false;

private:
    std::string probe_;
    Running run_;
    gint64 deadline_ = 0;
};

constexpr const char* kMgr = "Project Manager: Sample Project";
constexpr const char* kDiagram = "Top Level Category : Classes";
constexpr int kPaletteItems = 7;

// Opens the sample project from the start-up's project list.
bool OpenProject(ProgramRun& r)
{
    if (!r.WaitFor("the project list", [](const State& q) { return q.controls.count("Open") && q.controls.at("Open").shown; }))
        return false;
    Click(r.s.controls["Open"]);
    return r.WaitFor("the project manager", [](const State& q) {
        auto w = q.windows.find(kMgr);
        return w != q.windows.end() && w->second.shown && w->second.menus.count(20147) &&
               w->second.menus.at(20147).shown;
    });
}

// Selects the first document of the manager's document list and opens it.
bool OpenFirstDocument(ProgramRun& r, const std::string& docList)
{
    const Pane& list = r.s.panes[docList];
    Click(list.left + 40, list.top + 8);
    g_usleep(200000);
    if (!r.Choose(kMgr, 20147, 20152))
        return false;
    return r.WaitFor("the class diagram", [](const State& q) {
        auto w = q.windows.find(kDiagram);
        return w != q.windows.end() && w->second.shown && q.panes.count(std::string(kDiagram) + ": Canvas");
    });
}

TEST(GtkClassDiagram, MainRoadInTheRealProgram)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
    if (system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    const char* shots = g_getenv("BRENIK_SHOT_DIR");
    std::string dir = shots != nullptr ? shots : BRENIK_BINARY_DIR;

    TempDir root;
    std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    std::string probe = root.Path() + "/probe";
    const std::string canvasPane = std::string(kDiagram) + ": Canvas";
    const std::string palettePane = std::string(kDiagram) + ": Palette";
    std::string docList;

    {
        ProgramRun r(prog, probe);
        ASSERT_TRUE(r.started);
        ASSERT_TRUE(OpenProject(r));
        ASSERT_TRUE(r.Choose(kMgr, 20147, 20150));
        ASSERT_TRUE(r.MenuEnabled(kMgr, 20151));
        ASSERT_TRUE(r.Choose(kMgr, 20147, 20303));
        ASSERT_TRUE(r.WaitFor("the New menu", [](const State& q) {
            auto w = q.windows.find(kMgr);
            return w != q.windows.end() && w->second.menus.count(20304) && w->second.menus.at(20304).shown;
        }));
        Click(r.s.windows[kMgr].menus[20304]);
        ASSERT_TRUE(r.WaitFor("the name question", [](const State& q) { return q.question; }));
        r.Answer("Classes");
        ASSERT_TRUE(r.WaitFor("the question to go", [](const State& q) { return !q.question && q.modal == 0; }));
        g_usleep(300000);
        // The manager's panes: the category tree first, the document list second.
        std::vector<std::string> mgrPanes;
        for (const auto& [title, p] : r.s.panes)
            if (title.rfind(kMgr, 0) == 0)
                mgrPanes.push_back(title);
        for (const auto& [title, p] : r.s.panes)
            if (title.find("LeafWin") != std::string::npos && title.rfind(kMgr, 0) == 0)
                docList = title;
        ASSERT_FALSE(docList.empty()) << "panes: " << (mgrPanes.empty() ? "" : mgrPanes[0] + " | " + mgrPanes.back());
        ASSERT_TRUE(OpenFirstDocument(r, docList));
        g_usleep(500000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_open.png"));

        // The class tool: one click on the class group chooses its first tool, Class.
        r.WaitFor("the palette", [&](const State& q) { return q.panes.count(palettePane) != 0; });
        const Pane pal = r.s.panes[palettePane];
        const double step = double(pal.bottom - pal.top) / kPaletteItems;
        auto paletteItem = [&](int i) { Click(pal.CentreX(), pal.top + int(step * (i + 0.5))); };
        const Pane canvas = r.s.panes[canvasPane];
        paletteItem(2);
        g_usleep(200000);
        Click(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);

        // A metaclass from the class group's sub-palette: press, hold until it opens, release on
        // its fourth item.
        Xdo({"mousemove", std::to_string(pal.CentreX()),
                    std::to_string(pal.top + int(step * 2.5)), "mousedown", "1"});
        std::string sub;
        bool opened = r.WaitFor("the sub-palette", [&](const State& q) {
            for (const auto& [title, p] : q.panes)
                if (title.size() > 9 && title.compare(title.size() - 9, 9, "Palette 1") == 0 && p.right > pal.right) {
                    sub = title;
                    return true;
                }
            return false;
        });
        if (opened) {
            g_usleep(200000);
            EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_subpalette.png"));
            const Pane sp = r.s.panes[sub];
            const bool across = sp.right - sp.left > sp.bottom - sp.top;
            const double n = 7;
            const int x = across ? sp.left + int((sp.right - sp.left) / n * 3.5) : sp.CentreX();
            const int y = across ? (sp.top + sp.bottom) / 2 : sp.top + int((sp.bottom - sp.top) / n * 3.5);
            Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "mouseup", "1"});
        } else {
            Xdo({"mouseup", "1"});
        }
        g_usleep(200000);
        Click(canvas.left + 300, canvas.top + 100);
        g_usleep(300000);

        // Name the first class: the select tool, a click selects it, a click on its name label
        // starts typing; a click on the empty sheet ends it.
        paletteItem(0);
        g_usleep(200000);
        Click(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);
        Click(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);
        Xdo({"type", "Account"});
        g_usleep(200000);
        Click(canvas.left + 200, canvas.top + 300);
        g_usleep(500000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_named.png"));

        // Check In from the diagram's Project menu saves the category; the indicator follows.
        ASSERT_TRUE(r.Choose(kDiagram, 20313, 20151));
        ASSERT_TRUE(r.MenuEnabled(kDiagram, 20150));
        g_usleep(300000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_checked_in.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }

    // A second run opens the diagram again: the classes come back, bound to their model.
    {
        ProgramRun r(prog, probe + "2");
        ASSERT_TRUE(r.started);
        ASSERT_TRUE(OpenProject(r));
        g_usleep(300000);
        ASSERT_TRUE(OpenFirstDocument(r, docList));
        g_usleep(500000);
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_reopened.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }
    std::string found = "grep -rqa Account '" + prog + "/db'";
    EXPECT_EQ(system(found.c_str()), 0) << "the class's name is stored with the category";
}

}  // namespace
