// The console and the text editor in the real program on an X display (run under xvfb-run): File
// New Console shows debug output and error reports, File Open of a text file opens an editor that
// is edited, switched to MS-DOS line ends and saved, the Text File Extensions dialog opens, and the
// Event Printer Configuration window turns tracing on, after which events appear on the console.
// The program is driven with xdotool; what it holds is read from the driver's probe file and from
// the files it saves; screenshots of the root window show what it draws. Every wait has a deadline.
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

using gtkprobe::Activate;
using gtkprobe::Click;
using gtkprobe::InstallProgram;
using gtkprobe::Running;
using gtkprobe::ShotIfVaried;
using gtkprobe::Xdo;

struct Item {
    int tag = 0;
    bool enabled = false;
    bool checked = false;
    bool shown = false;
    int x = -1, y = -1;
};

struct Win {
    int type = 0;
    bool shown = false;
    bool front = false;
    bool active = false;   // it has the keyboard
    bool drawn = false;    // drawn since its last change
    int x = -1, y = -1;
    std::map<std::string, Item> menus;   // by label
};

struct Probe {
    int modal = 0;
    int busy = 0;                   // the user's actions the program has still to take
    unsigned long input = 0;        // the display's time of the latest key or press it took
    unsigned long release = 0;      // and of the latest release of a button
    std::map<std::string, Win> windows;     // by title
    std::map<std::string, Item> controls;   // by shown text; a shown one wins
    bool question = false;
    bool questionActive = false;   // the question has the keyboard
    int qx = -1, qy = -1;
    std::string questionText;
    std::string questionField;   // what the question's field holds
    bool complete = false;

    bool Has(const std::string& title) const { return windows.count(title) != 0 && windows.at(title).shown; }
    // Whether the window of that title has the keyboard, no question over it.
    bool TakesKeys(const std::string& title) const { return Has(title) && windows.at(title).active && !question; }
    bool QuestionTakesKeys() const { return question && qx >= 0 && questionActive; }
    // Whether a modal dialog (type 9) has the keyboard.
    bool ModalTakesKeys() const
    {
        for (const auto& [t, w] : windows)
            if (w.type == 9 && w.shown && w.active && !question)
                return true;
        return false;
    }
    // The shown menu item of that label in any window.
    const Item* Menu(const std::string& label) const
    {
        for (const auto& [t, w] : windows) {
            auto it = w.menus.find(label);
            if (it != w.menus.end() && it->second.shown)
                return &it->second;
        }
        return nullptr;
    }
    const Item* Control(const std::string& text) const
    {
        auto it = controls.find(text);
        return it != controls.end() && it->second.shown ? &it->second : nullptr;
    }
};

Probe ReadProbe(const std::string& path)
{
    Probe p;
    std::ifstream in(path);
    std::string line;
    Win* current = nullptr;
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
            ls >> p.modal;
        } else if (kind == "busy") {
            ls >> p.busy;
        } else if (kind == "input") {
            ls >> p.input;
        } else if (kind == "release") {
            ls >> p.release;
        } else if (kind == "window") {
            Win w;
            int shown = 0, front = 0;
            ls >> w.type >> shown >> w.x >> w.y >> front;
            w.shown = shown != 0;
            w.front = front != 0;
            std::string title = rest();
            current = &(p.windows[title] = w);
        } else if (kind == "active" && current != nullptr) {
            current->active = true;
        } else if (kind == "drawn" && current != nullptr) {
            current->drawn = true;
        } else if (kind == "questionactive") {
            p.questionActive = true;
        } else if (kind == "menu" && current != nullptr) {
            Item it;
            int enabled = 0, checked = 0, shown = 0;
            ls >> it.tag >> enabled >> checked >> shown >> it.x >> it.y;
            it.enabled = enabled != 0;
            it.checked = checked != 0;
            it.shown = shown != 0;
            current->menus[rest()] = it;
        } else if (kind == "control") {
            Item it;
            int type = 0, shown = 0;
            ls >> it.tag >> type >> shown >> it.x >> it.y;
            it.shown = shown != 0;
            std::string text = rest();
            if (it.shown || p.controls.count(text) == 0 || !p.controls[text].shown)
                p.controls[text] = it;
        } else if (kind == "question") {
            int shown = 0;
            ls >> shown >> p.qx >> p.qy;
            p.question = shown != 0;
            p.questionText = rest();
        } else if (kind == "field") {
            p.questionField = gtkprobe::Unescaped(rest());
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

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GtkConsole, ConsoleEditorAndEventPrinterInTheRealProgram)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
    std::string dir = gtkprobe::ShotDir();

    TempDir root;
    std::string prog = root.Path() + "/prog";
    std::string exe = prog + "/brenik";
    ASSERT_TRUE(InstallProgram(prog, {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"}));
    // Debug level High, so that reports reach the console; a Wrap setting of the wrong type makes
    // the console's Wrap command fail with a report.
    std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Console]\nl DebugLevel=2\ns Wrap=yes\n[Config]\nl SaveOnExit=0\n"
                       "[Extensions]\nS Text=1\ntxt\n");
    // The notes are the team's: the user's notes.txt is a link to the shared copy, and stays one.
    const std::string shared = root.Path() + "/shared/notes.txt";
    ASSERT_EQ(mkdir((root.Path() + "/shared").c_str(), 0755), 0);
    TempDir::Spit(shared, "first line\nsecond line\n");
    std::string notes = prog + "/notes.txt";
    ASSERT_EQ(symlink(shared.c_str(), notes.c_str()), 0);
    std::string probe = root.Path() + "/probe";

    Running run;
    ASSERT_TRUE(run.Start(prog, exe, gtkprobe::UserEnv(probe, cfg)));
    const bool& exited = run.exited;
    const int& status = run.status;

    Probe p;
    bool ok = true;
    // Polls until cond holds on a fresh probe, however long the program takes; a failed wait ends
    // the road (ok false).
    auto waitFor = [&](const char* what, const std::function<bool(const Probe&)>& cond) {
        if (!ok)
            return false;
        ok = gtkprobe::WaitForProbe(what, run, gtkprobe::Deadline(), [&] { return ReadProbe(probe); }, p, cond);
        if (!ok && !exited)
            gtkprobe::Shot(dir + "/gtk_console_stuck.png");
        return ok;
    };
    // Keys given one at a time (a character of a text is one), each once the program has taken the
    // one before: the probe shows a key taken since it was given (and, unless they go to a
    // question, which takes them itself, nothing left for the program to take).
    auto give = [&](const std::vector<std::string>& keys, bool idle) {
        ok = ok && gtkprobe::Program::GiveKeys(keys, [&](const std::string& key, unsigned long sent) {
                 return waitFor(("the key " + key + " taken").c_str(),
                                [&](const Probe& q) { return q.input >= sent && (!idle || q.busy == 0); });
             });
    };
    // A click at (x, y) of the screen, and the wait until the program has taken it and done what
    // it does with it.
    auto clickDone = [&](int x, int y, const char* what) {
        if (!ok)
            return;
        const unsigned long clicked = gtkprobe::ServerTime();
        Click(x, y);
        waitFor(what, [clicked](const Probe& q) { return q.release >= clicked && q.busy == 0; });
    };
    // Opens the menus along the path (the first in window's menu bar, each by its label) and
    // clicks the last item; the window is brought up first should it not have the keyboard (a
    // click on the menu bar of a window without it may only make the window active).
    auto choose = [&](const std::string& window, const std::vector<std::string>& path) {
        if (!waitFor(window.c_str(), [&](const Probe& q) { return q.Has(window); }))
            return false;
        if (!p.TakesKeys(window)) {
            Activate(window);
            if (!waitFor((window + " with the keyboard").c_str(), [&](const Probe& q) { return q.TakesKeys(window); }))
                return false;
        }
        for (size_t k = 0; k < path.size(); ++k) {
            const std::string& label = path[k];
            auto find = [&](const Probe& q) -> const Item* {
                if (k > 0)
                    return q.Menu(label);
                auto w = q.windows.find(window);
                if (w == q.windows.end())
                    return nullptr;
                auto it = w->second.menus.find(label);
                return it != w->second.menus.end() && it->second.shown ? &it->second : nullptr;
            };
            if (!waitFor(label.c_str(), [&](const Probe& q) { return find(q) != nullptr; }))
                return false;
            const Item* it = find(p);
            Click(it->x, it->y);
        }
        return true;
    };
    // Brings the window of that title to the front and clicks in it, once it has the keyboard.
    auto focus = [&](const std::string& title) {
        if (!waitFor(title.c_str(), [&](const Probe& q) { return q.Has(title); }))
            return;
        Activate(title);
        if (!waitFor((title + " with the keyboard").c_str(), [&](const Probe& q) { return q.TakesKeys(title); }))
            return;
        const Win& w = p.windows.at(title);
        Click(w.x, w.y);
    };

    // Start-up may tell something first (a data source it cannot open): answer with Enter.
    gint64 lastAnswer = 0;
    waitFor("the task window", [&](const Probe& q) {
        if (q.QuestionTakesKeys() && g_get_monotonic_time() - lastAnswer > 500000) {
            lastAnswer = g_get_monotonic_time();
            Xdo({"mousemove", std::to_string(q.qx), std::to_string(q.qy), "key", "Return"});
        }
        return !q.question && q.Has("Brenik") && q.Menu("File") != nullptr;
    });

    // File New, Console.
    choose("Brenik", {"File", "New"});
    if (waitFor("the New dialog", [](const Probe& q) {
            return q.modal == 1 && q.Control("OK") != nullptr && q.Control("2 elements") != nullptr &&
                   q.ModalTakesKeys();
        })) {
        const Item* list = p.Control("2 elements");
        ASSERT_NE(list, nullptr);
        Click(list->x, list->y);
        Xdo({"key", "Home"});
        const Item* okButton = p.Control("OK");
        Click(okButton->x, okButton->y);
    }
    waitFor("the console", [](const Probe& q) { return q.modal == 0 && q.Has("Console"); });
    // The failing Wrap setting reports on the console; the mark stays on (the console wraps its
    // lines).
    choose("Console", {"Options", "Wrap"});
    waitFor("the Wrap command", [](const Probe& q) {
        return q.Menu("Options") != nullptr && q.windows.at("Console").menus.count("Wrap") != 0 &&
               q.windows.at("Console").menus.at("Wrap").checked;
    });
    if (ok) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_console.png"));
    }

    // File Open of the text file opens an editor; type on its first line, switch to MS-DOS, save.
    choose("Console", {"File", "Open..."});
    waitFor("the file chooser with the keyboard", [](const Probe& q) { return q.QuestionTakesKeys(); });
    // The name is pasted whole (the chooser opens its field with a paste) and taken once the
    // field shows it.
    if (ok) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), notes.c_str(), -1);
        Xdo({"key", "ctrl+v"});
    }
    waitFor("the name pasted", [&notes](const Probe& q) { return q.questionField == notes; });
    if (ok)
        Xdo({"key", "Return"});
    waitFor("the editor", [](const Probe& q) { return !q.question && q.Has("notes.txt"); });
    focus("notes.txt");
    if (ok) {
        // Delete and Backspace edit the text, whatever menu item shows them as its shortcut.
        give({"key", "ctrl+Home", "type", "Edited: YX", "key", "Left", "Delete", "BackSpace"}, true);
    }
    choose("notes.txt", {"Options", "File Type", "MS-DOS"});
    waitFor("MS-DOS checked", [](const Probe& q) {
        return q.windows.count("notes.txt") != 0 && q.windows.at("notes.txt").menus.count("MS-DOS") != 0 &&
               q.windows.at("notes.txt").menus.at("MS-DOS").checked;
    });
    if (ok) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_editor.png"));
    }
    choose("notes.txt", {"File", "Save"});
    const gint64 saveUntil = gtkprobe::Deadline();
    while (ok && Slurp(notes).find("\r\n") == std::string::npos && g_get_monotonic_time() < saveUntil)
        g_usleep(50000);
    // The typed text went where the click put the caret; every line ends in CR LF now.
    std::string edited = Slurp(notes);
    EXPECT_EQ(edited.find("Edited: first line\r\n"), 0u) << edited;
    EXPECT_NE(edited.find("first line\r\n"), std::string::npos) << edited;
    EXPECT_EQ(edited.size() - edited.rfind("second line\r\n"), 13u) << edited;
    size_t lf = 0;
    for (size_t i = 0; i < edited.size(); ++i)
        lf += edited[i] == '\n' && (i == 0 || edited[i - 1] != '\r');
    EXPECT_EQ(lf, 0u) << edited;
    struct stat link;
    EXPECT_TRUE(lstat(notes.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) << "Save replaced the link with a file";
    EXPECT_EQ(Slurp(shared), edited);

    // Text File Extensions: the Edit List dialog.
    choose("notes.txt", {"Options", "Text File Extensions..."});
    if (waitFor("the Edit List dialog", [](const Probe& q) {
            return q.modal == 1 && q.Control("Add") != nullptr && q.Control("Cancel") != nullptr &&
                   q.ModalTakesKeys();
        })) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_edit_list.png"));
        const Item* cancel = p.Control("Cancel");
        Click(cancel->x, cancel->y);
    }
    waitFor("the dialog to close", [](const Probe& q) { return q.modal == 0; });

    // The console's Debug Level High with Shift and Ctrl opens the event printer's window.
    focus("Console");
    choose("Console", {"Options", "Debug Level"});
    if (waitFor("High", [](const Probe& q) { return q.Menu("High") != nullptr; })) {
        const Item* high = p.Menu("High");
        Xdo({"mousemove", std::to_string(high->x), std::to_string(high->y), "keydown", "shift", "keydown", "ctrl",
             "sleep", "0.1", "click", "1", "sleep", "0.1", "keyup", "ctrl", "keyup", "shift"});
    }
    // Its controls are clicked once it has the keyboard: the window manager may still be placing a
    // window just mapped, and a click where a control showed a moment before would miss it.
    waitFor("the event printer window with the keyboard", [](const Probe& q) {
        return q.Control("Event Printer Enabled") != nullptr && q.Control("OK") != nullptr &&
               q.TakesKeys("Event Printer Configuration");
    });
    if (ok) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_event_printer.png"));
        const Item* enable = p.Control("Event Printer Enabled");
        clickDone(enable->x, enable->y, "the click on Event Printer Enabled taken");
        const Item* okButton = p.Control("OK");
        if (ok)
            Click(okButton->x, okButton->y);
    }
    waitFor("the window to close", [](const Probe& q) { return q.Control("Event Printer Enabled") == nullptr; });
    // Events of the editor now appear on the console: type in the editor.
    focus("notes.txt");
    give({"type", "xyz"}, true);
    // Save the console's text to read it: File Save As, a name typed into the chooser.
    std::string saved = prog + "/console.txt";
    focus("Console");
    if (ok) {
        EXPECT_TRUE(Screenshot(run, probe, dir + "/gtk_console_events.png"));
    }
    choose("Console", {"File", "Save As..."});
    waitFor("the save chooser with the keyboard", [](const Probe& q) { return q.QuestionTakesKeys(); });
    // The name is pasted whole (typed, a character could go to the chooser's completion), this
    // process serving the clipboard meanwhile, and taken with Enter once the chooser's field shows
    // it (the probe shows a chooser's field once the chooser has taken its text).
    if (ok) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), saved.c_str(), -1);
        give({"key", "ctrl+a", "ctrl+v"}, false);
    }
    waitFor("the name pasted", [&saved](const Probe& q) { return q.questionField == saved; });
    if (ok)
        Xdo({"key", "Return"});
    waitFor("the console saved", [&saved](const Probe& q) { return !q.question && !Slurp(saved).empty(); });
    std::string console = Slurp(saved);
    EXPECT_NE(console.find("ERROR: "), std::string::npos) << console;
    EXPECT_NE(console.find("line#245"), std::string::npos) << "the failed Wrap setting\n" << console;
    EXPECT_NE(console.find("<---- E_CHAR: char=x(0x78)"), std::string::npos) << console;
    EXPECT_EQ(console.find("Console(0x"), std::string::npos) << "the console's own events are not traced";

    // Exit; questions about unsaved text are answered Discard (the third button) or Enter.
    choose("Console", {"File", "Exit"});
    // Each question is answered once, the next once the program has taken the answer (the
    // question gone or another in its place).
    const gint64 exitUntil = gtkprobe::Deadline();
    std::string answered;
    while (!exited && g_get_monotonic_time() < exitUntil) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        Probe q = ReadProbe(probe);
        if (q.complete && !q.question)
            answered.clear();
        if (q.complete && q.QuestionTakesKeys() && q.questionText != answered) {
            answered = q.questionText;
            const Item* discard = q.Control("Discard");
            if (discard != nullptr)
                Click(discard->x, discard->y);
            else
                Xdo({"mousemove", std::to_string(q.qx), std::to_string(q.qy), "key", "Return"});
        }
        g_usleep(20000);
    }
    run.EndIfRunning();
    EXPECT_TRUE(WIFEXITED(status));
    // What this process offered goes: a later program must not wait on an owner that no longer
    // answers.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace
