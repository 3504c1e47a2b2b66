// Driving the real program from outside on an X display: the driver's probe file (what the core
// holds and where GTK shows it, see platform/gtk/gtkdrv.h) read into a State, xdotool to act, and
// screenshots of the root window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gtkprobe {

struct Spot {
    bool enabled = false;
    bool shown = false;
    int x = -1, y = -1;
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

inline void Click(const Spot& s)
{
    RunCommand({"xdotool", "mousemove", std::to_string(s.x), std::to_string(s.y), "sleep", "0.05", "click", "1"});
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

}  // namespace gtkprobe
