// The real program on an X display (run under xvfb-run): a copy of it starts in a scratch
// directory, xdotool opens its File menu and the New dialog, cancels the dialog and chooses Exit.
// What the program holds is read from the driver's probe file; what it shows from screenshots of
// the root window. Every wait has a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using gtkprobe::Click;
using gtkprobe::InstallProgram;
using gtkprobe::RunCommand;
using gtkprobe::Running;
using gtkprobe::ShotIfVaried;

struct Item {
    int tag = 0;
    bool enabled = false;
    bool shown = false;
    int x = -1, y = -1;
};

struct Probe {
    int modal = 0;
    int busy = 0;                // the user's actions the program has still to take
    unsigned long input = 0;     // the display's time of the latest key or press it took
    bool menuOpen = false;       // a menu is open, its items perhaps not yet shown
    bool taskShown = false;
    int taskX = -1, taskY = -1;
    bool dialogShown = false;
    bool dialogActive = false;   // the dialog has the keyboard: the window manager has placed it
    int dialogX = -1, dialogY = -1;
    std::string dialogTitle;
    int focusId = -1;   // the control that has a window's focus
    std::map<std::string, Item> menus;      // by label
    std::map<std::string, Item> controls;   // by shown text
    int lists = 0;
    std::string listText;
    bool question = false;
    bool questionActive = false;   // the question has the keyboard
    int qx = -1, qy = -1;
    std::string questionText;
    // Each window by its title: whether it shows, whether it is drawn since its last change, and
    // whether it stands settled (see xvtp_gtk_settled).
    struct Shown {
        bool shown = false;
        bool drawn = false;
        bool settled = false;
    };
    // Whether the window of that title shows settled.
    bool Settled(const std::string& title) const
    {
        auto w = windows.find(title);
        return w != windows.end() && w->second.shown && w->second.settled;
    }
    std::string taskTitle;
    std::map<std::string, Shown> windows;
    bool complete = false;
};

Probe ReadProbe(const std::string& path)
{
    Probe p;
    std::ifstream in(path);
    std::string line;
    bool dialogLine = false;   // the last window read is the dialog shown
    Probe::Shown* current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        auto rest = [&ls] {
            std::string r;
            std::getline(ls, r);
            return r.empty() ? r : r.substr(1);
        };
        if (kind == "busy") {
            ls >> p.busy;
        } else if (kind == "input") {
            ls >> p.input;
        } else if (kind == "menuopen") {
            p.menuOpen = true;
        } else if (kind == "modal") {
            ls >> p.modal;
        } else if (kind == "window") {
            int type = 0, shown = 0, x = 0, y = 0, front = 0;
            ls >> type >> shown >> x >> y >> front;
            std::string title = rest();
            current = &p.windows[title];
            current->shown = shown != 0;
            dialogLine = type == 9 && shown != 0;
            if (type == 5) {
                p.taskTitle = title;
                p.taskShown = shown != 0;
                p.taskX = x;
                p.taskY = y;
            } else if (type == 9 && shown != 0) {
                p.dialogShown = true;
                p.dialogX = x;
                p.dialogY = y;
                p.dialogTitle = title;
            }
        } else if (kind == "active") {
            p.dialogActive = p.dialogActive || dialogLine;
        } else if (kind == "drawn" && current != nullptr) {
            current->drawn = true;
        } else if (kind == "settled" && current != nullptr) {
            current->settled = true;
        } else if (kind == "focus") {
            ls >> p.focusId;
        } else if (kind == "menu") {
            Item it;
            int enabled = 0, checked = 0, shown = 0;
            ls >> it.tag >> enabled >> checked >> shown >> it.x >> it.y;
            it.enabled = enabled != 0;
            it.shown = shown != 0;
            p.menus[rest()] = it;
        } else if (kind == "control") {
            Item it;
            int type = 0, shown = 0;
            ls >> it.tag >> type >> shown >> it.x >> it.y;
            it.shown = shown != 0;
            std::string text = rest();
            if (type == 107) {
                ++p.lists;
                p.listText = text;
            }
            p.controls[text] = it;
        } else if (kind == "question") {
            int shown = 0;
            ls >> shown >> p.qx >> p.qy;
            p.question = shown != 0;
            p.questionText = rest();
        } else if (kind == "questionactive") {
            p.questionActive = true;
        } else if (kind == "end") {
            p.complete = true;
        }
    }
    return p;
}

// A screenshot of the whole virtual screen once the program has drawn what it shows (see
// gtkprobe::ShotWhenDrawn); answers whether it shows more than one colour.
bool Screenshot(const gtkprobe::Running& run, const std::string& probe, const std::string& path)
{
    Probe p;
    return gtkprobe::ShotWhenDrawn(path, run, [&] { return ReadProbe(probe); }, p, [](const Probe&) { return true; }) &&
           ShotIfVaried(path);
}

TEST(GtkProgram, MenuDialogAndExitInTheRealProgram)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
    std::string dir = gtkprobe::ShotDir();

    // A copy of the program in a directory of its own, as a user would install it.
    TempDir root;
    std::string prog = root.Path() + "/prog";
    std::string exe = prog + "/brenik";
    // As the build leaves it: the configuration directory holds only the images.
    ASSERT_TRUE(InstallProgram(prog, {"/cfg", "/cfg/pcx"}));
    std::string probe = root.Path() + "/probe";

    Running run;
    ASSERT_TRUE(run.Start(prog, exe, gtkprobe::UserEnv(probe, "")));
    const bool& exited = run.exited;
    const int& status = run.status;

    // Polls until cond holds on a fresh probe, however long the program takes.
    Probe p;
    auto waitFor = [&](const char* what, const std::function<bool(const Probe&)>& cond) {
        return gtkprobe::WaitForProbe(what, run, gtkprobe::Deadline(), [&] { return ReadProbe(probe); }, p, cond);
    };

    // Clicks the File menu's title until the program takes a click that opens it (one that only
    // made the window active is made again), and waits for the menu to show what open looks for.
    auto openFile = [&](const char* what, const std::function<bool(const Probe&)>& open) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const unsigned long clicked = gtkprobe::ServerTime();
            Click(p.menus["File"].x, p.menus["File"].y);
            if (!waitFor(what, [&](const Probe& q) { return open(q) || (q.input >= clicked && q.busy == 0); }))
                return false;
            // A menu that opened shows its items once its window is placed: waited for, not
            // clicked again (a second click would close it).
            if (open(p) || (p.menuOpen && waitFor(what, open)))
                return true;
        }
        ADD_FAILURE() << what << ": the menu did not open";
        return false;
    };

    // Start-up may ask or tell something first (a data source it cannot open): answer each with
    // Enter, once.
    bool asked = false;
    std::string answered;
    bool started = waitFor("the task window", [&](const Probe& q) {
        if (!q.question)
            answered.clear();
        if (q.question && q.questionActive && q.questionText != answered) {
            if (!asked) {
                EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_program_message.png"));
            }
            asked = true;
            answered = q.questionText;
            RunCommand({"xdotool", "mousemove", std::to_string(q.qx), std::to_string(q.qy), "key", "Return"});
        }
        return q.taskShown && !q.question && q.menus.count("File") != 0 && q.menus.at("File").shown;
    });
    if (started) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_program_task.png"));
    }
    bool menuOpen = started && openFile("the File menu", [](const Probe& q) {
        return q.menus.count("New") != 0 && q.menus.at("New").shown && q.menus.count("Exit") != 0 &&
               q.menus.at("Exit").shown;
    });
    if (menuOpen) {
        EXPECT_TRUE(p.menus["New"].enabled);
        EXPECT_TRUE(p.menus["Exit"].enabled);
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_program_menu.png"));
        Click(p.menus["New"].x, p.menus["New"].y);
    }
    bool dialog = menuOpen && waitFor("the New dialog settled with the keyboard", [](const Probe& q) {
        return q.modal == 1 && q.dialogShown && q.dialogActive && q.lists == 1 && q.controls.count("Cancel") != 0 &&
               q.controls.at("Cancel").shown && q.Settled(q.taskTitle) && q.Settled(q.dialogTitle);
    });
    if (dialog) {
        // The list of document kinds, as the core holds it, with the focus; the dialog over the
        // task window.
        EXPECT_EQ(p.listText, "2 elements");
        EXPECT_EQ(p.focusId, 3);
        EXPECT_NEAR(p.dialogX, p.taskX, 40);
        EXPECT_NEAR(p.dialogY, p.taskY, 40);
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_program_dialog.png"));
        Click(p.controls["Cancel"].x, p.controls["Cancel"].y);
    }
    bool closed = dialog && waitFor("the dialog to close", [](const Probe& q) {
        return q.modal == 0 && !q.dialogShown && q.menus.count("File") != 0 && q.menus.at("File").shown;
    });
    bool menuAgain = closed && openFile("the File menu again", [](const Probe& q) {
        return q.menus.count("Exit") != 0 && q.menus.at("Exit").shown;
    });
    if (menuAgain)
        Click(p.menus["Exit"].x, p.menus["Exit"].y);

    // The program ends by itself, cleanly.
    const gint64 until = gtkprobe::Deadline();
    while (!exited && g_get_monotonic_time() < until) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    }
    run.EndIfRunning();
    EXPECT_TRUE(menuAgain);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The user's configuration was saved at exit, under the name taken from USER.
    EXPECT_EQ(access((prog + "/cfg/lclcfg/jane_doe").c_str(), F_OK), 0);
    EXPECT_FALSE(p.question) << p.questionText;
}

}  // namespace
