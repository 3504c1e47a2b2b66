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

#include "support/temp_dir.h"

namespace {

struct Spot {
    bool enabled = false;
    bool shown = false;
    int x = -1, y = -1;
};

struct Pane {
    int left = 0, top = 0, right = 0, bottom = 0;
    int CentreX() const { return (left + right) / 2; }
};

struct Window {
    bool shown = false;
    std::map<int, Spot> menus;   // by tag
};

struct State {
    int modal = 0;
    std::map<std::string, Window> windows;   // by title
    std::map<std::string, Pane> panes;       // by title
    std::map<std::string, Spot> controls;    // by shown text
    bool question = false;
    int qx = -1, qy = -1;
    std::string questionText;
    bool complete = false;
};

State Read(const std::string& path)
{
    State s;
    std::ifstream in(path);
    std::string line;
    Window* current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        auto rest = [&ls] {
            std::string r;
            std::getline(ls, r);
            return r.empty() ? r : r.substr(1);
        };
        if (kind == "modal") {
            ls >> s.modal;
        } else if (kind == "window") {
            Window w;
            int type = 0, shown = 0, x = 0, y = 0, front = 0;
            ls >> type >> shown >> x >> y >> front;
            w.shown = shown != 0;
            current = &(s.windows[rest()] = w);
        } else if (kind == "menu" && current != nullptr) {
            Spot m;
            int tag = 0, enabled = 0, checked = 0, shown = 0;
            ls >> tag >> enabled >> checked >> shown >> m.x >> m.y;
            m.enabled = enabled != 0;
            m.shown = shown != 0;
            current->menus[tag] = m;
        } else if (kind == "pane") {
            Pane p;
            ls >> p.left >> p.top >> p.right >> p.bottom;
            s.panes[rest()] = p;
        } else if (kind == "control") {
            Spot c;
            int id = 0, type = 0, shown = 0;
            ls >> id >> type >> shown >> c.x >> c.y;
            c.shown = shown != 0;
            s.controls[rest()] = c;
        } else if (kind == "question") {
            int shown = 0;
            ls >> shown >> s.qx >> s.qy;
            s.question = shown != 0;
            s.questionText = rest();
        } else if (kind == "end") {
            s.complete = true;
        }
    }
    return s;
}

void RunCommand(const std::vector<std::string>& args)
{
    std::vector<gchar*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gint status = 0;
    GError* err = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                      &status, &err)) {
        ADD_FAILURE() << args[0] << ": " << (err != nullptr ? err->message : "?");
        g_clear_error(&err);
    }
}

void ClickAt(int x, int y)
{
    RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", "1"});
}

void Click(const Spot& s) { ClickAt(s.x, s.y); }

bool Shot(const std::string& path)
{
    gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    do {
        GdkWindow* root = gdk_get_default_root_window();
        GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                   gdk_window_get_height(root));
        if (pb != nullptr) {
            bool saved = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
            g_object_unref(pb);
            if (saved)
                return true;
        }
        g_usleep(50000);
    } while (g_get_monotonic_time() < until);
    return false;
}

// One run of the program in its directory, with its probe.
class ProgramRun {
public:
    ProgramRun(const std::string& prog, const std::string& probe) : probe_(probe)
    {
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, "BRENIK_GTK_PROBE", probe.c_str(), TRUE);
        env = g_environ_setenv(env, "USER", "anna", TRUE);
        env = g_environ_unsetenv(env, "BRENIK_CFG");
        std::string exe = prog + "/brenik";
        gchar* argv[] = {const_cast<gchar*>(exe.c_str()), nullptr};
        GError* err = nullptr;
        started = g_spawn_async(prog.c_str(), argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &err);
        g_strfreev(env);
        if (started)
            g_child_watch_add(pid_, [](GPid p, gint st, gpointer data) {
                auto* r = static_cast<ProgramRun*>(data);
                r->exited = true;
                r->status = st;
                g_spawn_close_pid(p);
            }, this);
        deadline_ = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    }
    ~ProgramRun()
    {
        if (started && !exited) {
            kill(pid_, SIGKILL);
            while (!exited)
                g_main_context_iteration(nullptr, TRUE);
        }
    }
    bool WaitFor(const char* what, const std::function<bool(const State&)>& cond)
    {
        const gint64 until = std::min(deadline_, g_get_monotonic_time() + 20 * G_USEC_PER_SEC);
        while (g_get_monotonic_time() < until && !exited) {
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
        ADD_FAILURE() << "waiting for " << what << (exited ? ": the program ended" : ": timed out") << "\n"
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
        RunCommand({"xdotool", "mousemove", std::to_string(s.qx), std::to_string(s.qy), "key", "ctrl+a", "type", text});
        RunCommand({"xdotool", "key", "Return"});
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
        while (!exited && g_get_monotonic_time() < until) {
            if (s.question)
                RunCommand({"xdotool", "key", "Return"});
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(10000);
            s = Read(probe_);
        }
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    State s;
    bool started = false;
    bool exited = false;
    int status = -1;

private:
    std::string probe_;
    GPid pid_ = 0;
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
    ClickAt(list.left + 40, list.top + 8);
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
    ASSERT_EQ(mkdir(prog.c_str(), 0755), 0);
    std::string built = BRENIK_PROGRAM;
    std::string builtDir = built.substr(0, built.rfind('/'));
    std::string copy = "cp -r '" + built + "' '" + builtDir + "/cfg' '" + builtDir + "/db' '" + prog + "/'";
    ASSERT_EQ(system(copy.c_str()), 0);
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
        auto paletteItem = [&](int i) { ClickAt(pal.CentreX(), pal.top + int(step * (i + 0.5))); };
        const Pane canvas = r.s.panes[canvasPane];
        paletteItem(2);
        g_usleep(200000);
        ClickAt(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);

        // A metaclass from the class group's sub-palette: press, hold until it opens, release on
        // its fourth item.
        RunCommand({"xdotool", "mousemove", std::to_string(pal.CentreX()),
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
            RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "mouseup", "1"});
        } else {
            RunCommand({"xdotool", "mouseup", "1"});
        }
        g_usleep(200000);
        ClickAt(canvas.left + 300, canvas.top + 100);
        g_usleep(300000);

        // Name the first class: the select tool, a click selects it, a click on its name label
        // starts typing; a click on the empty sheet ends it.
        paletteItem(0);
        g_usleep(200000);
        ClickAt(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);
        ClickAt(canvas.left + 120, canvas.top + 100);
        g_usleep(300000);
        RunCommand({"xdotool", "type", "Account"});
        g_usleep(200000);
        ClickAt(canvas.left + 200, canvas.top + 300);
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
