// Driving the real program from outside on an X display: a copy of it installed and started, the
// driver's probe file (what the core holds and where GTK shows it, see platform/gtk/gtkdrv.h) read
// into a State, xdotool to act, and screenshots of the root window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gtkprobe {

// The manager's document list shows class diagrams first, then object diagrams, each kind by name,
// one row of kDocumentRow pixels each: the sample's "The Bank" and "Paying Interest" among them.
constexpr int kDocumentRow = 17;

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
    int type = 0;
    bool shown = false;
    bool front = false;
    int x = -1, y = -1;   // the centre of its client area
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

inline State Read(const std::string& path)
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
            int shown = 0, x = 0, y = 0, front = 0;
            ls >> w.type >> shown >> x >> y >> front;
            w.shown = shown != 0;
            w.front = front != 0;
            w.x = x;
            w.y = y;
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
            c.enabled = true;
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

inline void RunCommand(const std::vector<std::string>& args)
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

// xdotool with these arguments.
inline void Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    RunCommand(all);
}

// Gives each keysym (by its X name: "udiaeresis", "EuroSign") a keycode of its own that held
// nothing, as a keyboard with those keys has them; keysyms the map holds already stay where they
// are. xdotool then types them on their keys (without the map changing under it while a window
// still reads the keys). False when the display or a free keycode is missing.
bool MapKeysyms(const std::vector<std::string>& names);   // in gtk_probe.cpp

inline void Click(int x, int y)
{
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", "1"});
}

inline void Click(const Spot& s)
{
    if (!s.shown) {
        ADD_FAILURE() << "clicking what is not on the screen";
        return;
    }
    Click(s.x, s.y);
}

// Brings the top-level window of that title to the front with the keyboard focus, as a user's
// click on its frame does: through the window manager when one runs, else directly.
inline void Activate(const std::string& title)
{
    gchar* out = nullptr;
    bool wm = g_spawn_command_line_sync("xprop -root _NET_SUPPORTING_WM_CHECK", &out, nullptr, nullptr, nullptr) &&
              out != nullptr && std::strstr(out, "window id") != nullptr;
    g_free(out);
    Xdo({"search", "--name", "^" + title + "$", wm ? "windowactivate" : "windowfocus", "--sync"});
}

inline bool Shot(const std::string& path)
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

// One screenshot of the whole virtual screen, saved only when it shows more than one colour.
inline bool ShotIfVaried(const std::string& path)
{
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
    if (pb == nullptr)
        return false;
    bool varied = false;
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    int n = gdk_pixbuf_get_rowstride(pb) * (gdk_pixbuf_get_height(pb) - 1);
    for (int i = 3; i < n && !varied; i += 3)
        varied = px[i] != px[0] || px[i + 1] != px[1] || px[i + 2] != px[2];
    bool saved = varied && gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
    return saved;
}

// A copy of the built program, as a user would install it, at prog/brenik (prog made here), with
// these configuration directories under prog; false (with the failure added) when one step fails.
inline bool InstallProgram(const std::string& prog, std::initializer_list<const char*> dirs)
{
    if (mkdir(prog.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make " << prog;
        return false;
    }
    std::string exe = prog + "/brenik";
    {
        std::ifstream in(BRENIK_PROGRAM, std::ios::binary);
        if (!in.good()) {
            ADD_FAILURE() << BRENIK_PROGRAM;
            return false;
        }
        std::ofstream out(exe, std::ios::binary);
        out << in.rdbuf();
    }
    if (chmod(exe.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make " << exe << " executable";
        return false;
    }
    for (const char* d : dirs)
        if (mkdir((prog + d).c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot make " << prog + d;
            return false;
        }
    return true;
}

// The program as the build leaves it, at prog/brenik (prog made here): its images, the global
// b-tree list and the sample data source with its seeded classes; false (with the failure added)
// when the copy fails.
inline bool InstallWithSample(const std::string& prog)
{
    if (mkdir(prog.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make " << prog;
        return false;
    }
    std::string built = BRENIK_PROGRAM;
    std::string builtDir = built.substr(0, built.rfind('/'));
    std::string copy = "cp -r '" + built + "' '" + builtDir + "/cfg' '" + builtDir + "/db' '" + prog + "/'";
    if (std::system(copy.c_str()) != 0) {
        ADD_FAILURE() << copy;
        return false;
    }
    return true;
}

// The environment of a run against the sample data source: the probe file, user anna, the
// configuration found beside the program.
inline gchar** SampleEnv(const std::string& probe)
{
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "BRENIK_GTK_PROBE", probe.c_str(), TRUE);
    env = g_environ_setenv(env, "USER", "anna", TRUE);
    return g_environ_unsetenv(env, "BRENIK_CFG");
}

// A program started in its directory and watched until it ends (the main loop must run for the
// watch to see the end). Stays where it is while the program runs.
struct Running {
    GPid pid = 0;
    bool exited = false;
    int status = -1;   // as waitpid gives it, once exited

    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    // A program still running when its test stops early is killed.
    ~Running()
    {
        if (pid == 0 || exited)
            return;
        kill(pid, SIGKILL);
        while (!exited)
            g_main_context_iteration(nullptr, TRUE);
    }

    // Starts exe in dir with the environment env (freed here); false (with the reason added as a
    // failure) when it cannot be started.
    bool Start(const std::string& dir, const std::string& exe, gchar** env)
    {
        gchar* argv[] = {const_cast<gchar*>(exe.c_str()), nullptr};
        GError* err = nullptr;
        bool started = g_spawn_async(dir.c_str(), argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &err);
        g_strfreev(env);
        if (!started) {
            ADD_FAILURE() << exe << ": " << (err != nullptr ? err->message : "?");
            g_clear_error(&err);
            return false;
        }
        g_child_watch_add(pid, [](GPid p, gint st, gpointer data) {
            auto* r = static_cast<Running*>(data);
            r->exited = true;
            r->status = st;
            g_spawn_close_pid(p);
        }, this);
        return true;
    }

    // A program that has not ended by now is a failure: it is killed, and its end waited for.
    void EndIfRunning()
    {
        if (exited)
            return;
        ADD_FAILURE() << "the program did not end";
        kill(pid, SIGKILL);
        while (!exited)
            g_main_context_iteration(nullptr, TRUE);
    }
};

}  // namespace gtkprobe
