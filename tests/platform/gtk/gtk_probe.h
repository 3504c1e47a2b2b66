// Driving the real program from outside on an X display: a copy of it installed and started, the
// driver's probe file (what the core holds and where GTK shows it, see platform/gtk/gtkdrv.h) read
// into a State, xdotool to act, and screenshots of the root window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace gtkprobe {

// How long a wait for a state may last before the test gives up on it: a guard against a program
// that never gets there, never what decides a pass. Generous for a sanitizer build on a machine
// that other work keeps busy, where what takes a moment here takes many seconds; stretched besides
// by how busy the machine is (Slowness).
constexpr int kPatience = 120;

// How many times longer than on a machine with a core to spare what the program and the tests do
// takes now, as the machine's load shows it: the processes that want a core per core there is (the
// load average of the last minute or of the last five, whichever is more), at least 1. A program
// among more runnable processes than cores gets its share of a core. The most seen so far in the
// run counts, so that a limit never shrinks while the load comes and goes.
inline double Slowness()
{
    static double most = 1;
    double load[2] = {0, 0};
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(load, 2) == 2 && cores > 0)
        most = std::max(most, std::max(load[0], load[1]) / double(cores));
    return most;
}

// The moment a wait that starts now gives up: seconds from now on a machine with a core to spare,
// as many times more as the machine is slower now (Slowness).
inline gint64 Deadline(double seconds = kPatience)
{
    return g_get_monotonic_time() + gint64(seconds * Slowness() * G_USEC_PER_SEC);
}

// The manager's document list shows class diagrams first, then object diagrams, each kind by name,
// one row of kDocumentRow pixels each: the sample's "The Bank" and "Paying Interest" among them.
constexpr int kDocumentRow = 17;

// The titles of the task window and of the sample's two diagrams, as the program shows them.
constexpr const char* kTask = "Brenik";
constexpr const char* kClasses = "Top Level Category : The Bank";
constexpr const char* kObjects = "Top Level Category : Paying Interest";

// A place in the sample's diagrams, given in ten-thousandths of an inch as the sample was drawn,
// in pixels of the canvas at 100% (96 pixels an inch): "The Bank" has Account at (12000, 10000),
// Savings Account under it at (12000, 33000) and Bank at (44000, 10000), the Has line "accounts"
// across from Bank to Account and the inheritance line down from Account; "Paying Interest" has
// its bank at (12000, 12000) and the savings account at (44000, 12000).
constexpr int SamplePx(int at) { return at * 96 / 10000; }

// A class diagram's palette: kPaletteItems tools one under the other, over the whole pane.
constexpr int kPaletteItems = 7;

struct Spot {
    bool enabled = false;
    bool shown = false;
    int x = -1, y = -1;
    std::string text;   // a menu item's label, a control's or a row's shown text
};

struct Pane {
    int left = 0, top = 0, right = 0, bottom = 0;
    int CentreX() const { return (left + right) / 2; }
    bool Holds(const Pane& o) const { return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom; }
    // The height of the middle of tool i (from 0) when the pane is a class diagram's palette.
    int PaletteItemY(int i) const
    {
        const double step = double(bottom - top) / kPaletteItems;
        return top + int(step * (i + 0.5));
    }
};

// A scroll-bar control: its position and its place on the screen.
struct Bar {
    int pos = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Window {
    int type = 0;
    bool shown = false;
    bool front = false;
    bool active = false;  // the window manager gave it the keyboard
    bool drawn = false;   // it shows what it holds: drawn since its last change (see Program::ShotDrawn)
    // It stands where and as large as it will stay (xvtp_gtk_settled): a test judges its place or
    // size, or those of what it shows, only once it is (see Program::Settled).
    bool settled = false;
    int x = -1, y = -1;   // the centre of its client area
    std::map<int, Spot> menus;   // by tag
    int focus = -1;              // the id of the control that has its keyboard focus, -1: none
    bool scrolled = false;       // a dialog that scrolls within the work area
    Pane view;                   // its view: the part of its client area on the screen
    // The line being typed in a text edit of the window that takes its keys (a name on a
    // diagram's sheet), line breaks kept; typingShown: whether one takes them.
    bool typingShown = false;
    std::string typing;
    std::string inView;   // the lines that show in its box and window, each ended by a line break
    bool caretShown = false;   // the caret of that text shows
    // A diagram's sheet where it lies on the screen (hasSheet: the window has one), the texts drawn
    // on it that show, each with its box (from its ascent to its descent), and the box that a text
    // is being typed in (hasTypingBox).
    bool hasSheet = false;
    Pane sheet;
    struct SheetText {
        Pane box;
        std::string text;
    };
    std::vector<SheetText> sheetTexts;
    bool hasTypingBox = false;
    Pane typingBox;
    // Its controls (those of its panes too) by id, each with its shown text; their rectangles, and
    // the rows of its list boxes by their text.
    std::map<int, Spot> controls;
    std::map<int, Pane> boxes;
    std::map<std::string, Spot> rows;
};

struct State {
    int modal = 0;
    // How many of the user's actions and of the events they made the program has still to take.
    int busy = 0;
    // The display's time of the latest press or key the program has taken (see ServerTime), and
    // of the latest release of a button.
    unsigned long input = 0;
    unsigned long release = 0;
    // How many menu items the user has chosen in the run, and the last one's tag.
    unsigned choices = 0;
    int choice = 0;
    // A menu is open (it holds the keys), its items perhaps not yet shown.
    bool menuOpen = false;
    std::map<std::string, Window> windows;   // by title
    std::map<std::string, Pane> panes;       // by title
    std::map<std::string, std::vector<Pane>> paneBars;   // a pane's own scroll bars, by its title
    std::map<std::string, Spot> controls;    // by shown text
    std::map<std::string, Bar> bars;         // scroll-bar controls, by the title of their pane
    std::map<std::string, Spot> rows;        // list boxes' rows, by their text
    std::map<int, std::string> texts;        // each control's shown text by its id
    std::map<int, Spot> controlsById;        // where each control is shown, by its id
    std::map<int, Pane> boxes;               // each shown control's rectangle, by its id
    bool question = false;
    bool questionActive = false;   // the open question has the keyboard
    bool questionSettled = false;  // and stands settled where and as large as it will stay
    int qx = -1, qy = -1;
    std::string questionText;
    // What the open question's GTK dialog shows, line breaks kept: a message box's message, a
    // prompt's field.
    std::string questionShows;
    std::string questionField;
    // The windows (by title) whose close waits (for a click going on in the window, or for the
    // modal dialogs to return), and whether the end of the run waits for the dialogs.
    std::vector<std::string> closing;
    bool quitting = false;
    // The dialog whose making holds (see BRENIK_GTK_HOLD), "" when none, and how many of the
    // user's actions wait meanwhile.
    std::string holding;
    int held = 0;
    bool complete = false;
};

// A probe line's text with its escaped line breaks and backslashes restored.
inline std::string Unescaped(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            r += s[i + 1] == 'n' ? '\n' : s[i + 1];
            ++i;
        } else {
            r += s[i];
        }
    }
    return r;
}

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
        } else if (kind == "busy") {
            ls >> s.busy;
        } else if (kind == "input") {
            ls >> s.input;
        } else if (kind == "release") {
            ls >> s.release;
        } else if (kind == "chosen") {
            ls >> s.choices >> s.choice;
        } else if (kind == "menuopen") {
            s.menuOpen = true;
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
            m.text = rest();
            current->menus[tag] = m;
        } else if (kind == "active" && current != nullptr) {
            current->active = true;
        } else if (kind == "drawn" && current != nullptr) {
            current->drawn = true;
        } else if (kind == "settled" && current != nullptr) {
            current->settled = true;
        } else if (kind == "questionactive") {
            s.questionActive = true;
        } else if (kind == "questionsettled") {
            s.questionSettled = true;
        } else if (kind == "focus" && current != nullptr) {
            ls >> current->focus;
        } else if (kind == "view" && current != nullptr) {
            Pane& v = current->view;
            ls >> v.left >> v.top >> v.right >> v.bottom;
            current->scrolled = true;
        } else if (kind == "box") {
            int id = 0;
            Pane b;
            ls >> id >> b.left >> b.top >> b.right >> b.bottom;
            s.boxes[id] = b;
            if (current != nullptr)
                current->boxes[id] = b;
        } else if (kind == "pane") {
            Pane p;
            ls >> p.left >> p.top >> p.right >> p.bottom;
            s.panes[rest()] = p;
        } else if (kind == "panebar") {
            Pane p;
            ls >> p.left >> p.top >> p.right >> p.bottom;
            s.paneBars[rest()].push_back(p);
        } else if (kind == "control") {
            Spot c;
            int id = 0, type = 0, shown = 0;
            ls >> id >> type >> shown >> c.x >> c.y;
            c.shown = shown != 0;
            c.enabled = true;
            const std::string text = rest();
            s.controls[text] = c;
            s.controlsById[id] = c;
            s.texts[id] = text;
            if (current != nullptr) {
                c.text = text;
                current->controls[id] = c;
            }
        } else if (kind == "row") {
            Spot r;
            int id = 0;
            ls >> id >> r.x >> r.y;
            r.shown = r.x >= 0;
            r.enabled = true;
            r.text = rest();
            s.rows[r.text] = r;
            if (current != nullptr)
                current->rows[r.text] = r;
        } else if (kind == "bar") {
            Bar b;
            ls >> b.pos >> b.left >> b.top >> b.right >> b.bottom;
            s.bars[rest()] = b;
        } else if (kind == "question") {
            int shown = 0;
            ls >> shown >> s.qx >> s.qy;
            s.question = shown != 0;
            s.questionText = rest();
        } else if (kind == "shows") {
            s.questionShows = Unescaped(rest());
        } else if (kind == "field") {
            s.questionField = Unescaped(rest());
        } else if (kind == "typing" && current != nullptr) {
            current->typingShown = true;
            current->typing = Unescaped(rest());
        } else if (kind == "inview" && current != nullptr) {
            current->inView = Unescaped(rest());
        } else if (kind == "caretshown" && current != nullptr) {
            current->caretShown = true;
        } else if (kind == "sheet" && current != nullptr) {
            Pane& p = current->sheet;
            ls >> p.left >> p.top >> p.right >> p.bottom;
            current->hasSheet = true;
        } else if (kind == "sheettext" && current != nullptr) {
            Window::SheetText d;
            ls >> d.box.left >> d.box.top >> d.box.right >> d.box.bottom;
            d.text = rest();
            current->sheetTexts.push_back(d);
        } else if (kind == "typingbox" && current != nullptr) {
            Pane& p = current->typingBox;
            ls >> p.left >> p.top >> p.right >> p.bottom;
            current->hasTypingBox = true;
        } else if (kind == "holding") {
            ls >> s.held;
            s.holding = rest();
        } else if (kind == "closing") {
            s.closing.push_back(rest());
        } else if (kind == "quitting") {
            s.quitting = true;
        } else if (kind == "end") {
            s.complete = true;
        }
    }
    return s;
}

// Runs the command and waits for it; whether it ended well (exit status 0).
inline bool RunCommand(const std::vector<std::string>& args)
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
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// xdotool with these arguments; whether it did what they ask.
inline bool Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommand(all);
}

// Gives each keysym (by its X name: "udiaeresis", "EuroSign") a keycode of its own that held
// nothing, as a keyboard with those keys has them; keysyms the map holds already stay where they
// are. xdotool then types them on their keys (without the map changing under it while a window
// still reads the keys). False when the display or a free keycode is missing.
bool MapKeysyms(const std::vector<std::string>& names);   // in gtk_probe.cpp

// A user's keyboard and mouse through the X server (its XTest extension): a key by its X name,
// with the modifiers held ("F10", "alt+F4", "ctrl+n"), and count clicks of the first button at a
// point of the root window (2: a double click), given at once. False when the display has no
// such extension or the key is unknown.
bool FakeKey(const std::string& key);     // in gtk_probe.cpp
bool FakeClick(int x, int y, int count);   // in gtk_probe.cpp

// The display's time now, as it stamps the input that comes after (0: no display).
unsigned long ServerTime();   // in gtk_probe.cpp

// Asks the window manager to close the top-level window of that X id (as xprop writes it), as a
// click on its frame's close button does: the manager asks the window's program with
// WM_DELETE_WINDOW. False when the request could not be sent.
bool ManagerCloses(const std::string& id);   // in gtk_probe.cpp
// Sends WM_DELETE_WINDOW to the top-level window of that X id itself, as some window managers and
// tools of the desktop do: the window manager does not see it. False when it could not be sent.
bool ClosesStraight(const std::string& id);   // in gtk_probe.cpp

// Destroys the X window of that id (as xprop writes it) from a connection of its own, as another
// program of the desktop may (`xdotool windowclose`): neither the window manager nor the window's
// program is asked. False when the display cannot be opened.
bool DestroyFromOutside(const std::string& id);   // in gtk_probe.cpp

// A double click at (x, y) of the root window with WM_DELETE_WINDOW sent straight to the top-level
// window of that X id (see ClosesStraight) closeAtMs from its first press (before it when negative),
// each given at its moment as this process's clock keeps it: the first press, its release
// kDoubleClickHoldMs later, the second press kDoubleClickGapMs after the first and its release. The
// pointer is moved there first. False when the display takes no made-up input or the close could
// not be sent.
constexpr int kDoubleClickHoldMs = 30;
constexpr int kDoubleClickGapMs = 120;
bool DoubleClickAndCloseStraight(int x, int y, const std::string& id, int closeAtMs,
                                 int gapMs = kDoubleClickGapMs);   // in gtk_probe.cpp

inline void Click(int x, int y)
{
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", "1"});
}

// A double click at (x, y) of the root window: the pointer moved there first, then both clicks
// given in one request, so that however long the machine keeps this process waiting the display
// stamps them as one double click.
inline void DoubleClick(int x, int y)
{
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1"});
    if (!FakeClick(x, y, 2))
        ADD_FAILURE() << "no double click: the display takes no made-up input";
}

inline void Click(const Spot& s)
{
    if (!s.shown) {
        ADD_FAILURE() << "clicking what is not on the screen";
        return;
    }
    Click(s.x, s.y);
}

// What xprop says of these properties (of the root window when id is empty).
inline std::string Xprop(const std::string& id, const std::string& props)
{
    std::string cmd = "xprop " + (id.empty() ? std::string("-root") : "-id " + id) + " " + props;
    gchar* out = nullptr;
    bool ok = g_spawn_command_line_sync(cmd.c_str(), &out, nullptr, nullptr, nullptr);
    std::string r = ok && out != nullptr ? out : "";
    g_free(out);
    return r;
}

// Whether a window manager runs on the display (it names its check window on the root window).
inline bool WindowManagerRuns()
{
    return Xprop("", "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
}

inline bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// Why the program cannot be driven from outside here ("" when it can): no X display, no xdotool,
// or, when the tests need the window manager's stacking, no window manager.
inline std::string Unfit(bool needWindowManager = false)
{
    if (!gtk_init_check(nullptr, nullptr))
        return "no X display: run under scripts/xvfb-test.sh";
    if (!HaveXdotool())
        return "xdotool is not installed";
    if (needWindowManager && !WindowManagerRuns())
        return "no window manager runs";
    return "";
}

// The fixture of tests that drive windows with xdotool's real X input: such a test fails without
// an X display and is skipped where xdotool is not installed.
class DrivenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
    }
    // What the test put on the desktop's clipboard is let go: this process serves it only while
    // it waits for a program, and a program of a later test that reads the clipboard (its Edit
    // menu does after each command) would stall on an owner that does not answer.
    void TearDown() override
    {
        if (gdk_display_get_default() == nullptr)
            return;
        gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

// Brings the top-level window of that title to the front with the keyboard focus, as a user's
// click on its frame does: through the window manager when one runs, else directly.
// xdotool gives up on an activation when it cannot read the active window while the manager
// changes it ("XGetWindowProperty[_NET_ACTIVE_WINDOW] failed"): the activation is asked again.
inline void Activate(const std::string& title)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (Xdo({"search", "--name", "^" + title + "$", WindowManagerRuns() ? "windowactivate" : "windowfocus",
                 "--sync"}))
            return;
}

// A top-level window as the window manager keeps it.
struct Managed {
    std::string id;        // its X window id, as xprop writes it
    std::string title;
    bool dialog = false;   // a dialog by its type
};

// The windows that the window manager stacks, the bottom one first.
inline std::vector<Managed> Stacking()
{
    std::vector<Managed> all;
    std::string list = Xprop("", "_NET_CLIENT_LIST_STACKING");
    size_t hash = list.find('#');
    if (hash == std::string::npos)
        return all;
    std::istringstream ids(list.substr(hash + 1));
    std::string id;
    while (std::getline(ids, id, ',')) {
        id.erase(0, id.find_first_not_of(" \n"));
        id.erase(id.find_last_not_of(" \n") + 1);
        if (id.empty())
            continue;
        Managed m;
        m.id = id;
        std::string props = Xprop(id, "_NET_WM_NAME _NET_WM_WINDOW_TYPE");
        size_t open = props.find('"');
        size_t close = props.find("\"\n", open == std::string::npos ? 0 : open + 1);
        if (open != std::string::npos && close != std::string::npos)
            m.title = props.substr(open + 1, close - open - 1);
        m.dialog = props.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
        all.push_back(m);
    }
    return all;
}

// The X id of the program's top-level window of that title that is not a dialog, or that may be one
// ("" when the window manager keeps none).
inline std::string ManagedWindow(const std::string& title, bool dialogToo = false)
{
    for (const Managed& m : Stacking())
        if (m.title == title && (dialogToo || !m.dialog))
            return m.id;
    return "";
}

// A rectangle of the screen.
struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool Holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Where a top-level window (by its X id, as xprop writes it) lies on the screen: its client area,
// and with frame its frame too (as the window manager tells its extents).
inline ScreenBox WindowBox(const std::string& id, bool frame = false)
{
    ScreenBox b;
    gchar* out = nullptr;
    const std::string cmd = "xwininfo -id " + id;
    if (!g_spawn_command_line_sync(cmd.c_str(), &out, nullptr, nullptr, nullptr) || out == nullptr)
        return b;
    std::istringstream in(out);
    g_free(out);
    std::string line;
    auto value = [&line](const char* key, int* v) {
        size_t at = line.find(key);
        if (at != std::string::npos)
            *v = std::atoi(line.c_str() + at + std::string(key).size());
    };
    while (std::getline(in, line)) {
        value("Absolute upper-left X:", &b.x);
        value("Absolute upper-left Y:", &b.y);
        value("Width:", &b.width);
        value("Height:", &b.height);
    }
    if (frame) {
        const std::string extents = Xprop(id, "_NET_FRAME_EXTENTS");
        int left = 0, right = 0, top = 0, bottom = 0;
        const size_t eq = extents.find('=');
        if (eq != std::string::npos &&
            std::sscanf(extents.c_str() + eq + 1, " %d , %d , %d , %d", &left, &right, &top, &bottom) == 4)
            b = ScreenBox{b.x - left, b.y - top, b.width + left + right, b.height + top + bottom};
    }
    return b;
}

// Where the window of that title (a dialog or not, as asked) stands in the stacking, from the
// bottom; -1 when the window manager keeps none.
inline int StackedAt(const std::vector<Managed>& stack, const std::string& title, bool dialog = false)
{
    for (size_t k = stack.size(); k-- > 0;)
        if (stack[k].title == title && stack[k].dialog == dialog)
            return static_cast<int>(k);
    return -1;
}

// The title of the window that the window manager made active ("" when none).
inline std::string ActiveTitle()
{
    std::string active = Xprop("", "_NET_ACTIVE_WINDOW");
    size_t hash = active.find('#');
    if (hash == std::string::npos)
        return "";
    std::string id = active.substr(hash + 1);
    id.erase(0, id.find_first_not_of(' '));
    id.erase(id.find_last_not_of(" \n") + 1);
    for (const Managed& m : Stacking())
        if (m.id == id)
            return m.title;
    return "";
}

// The title of the top-level window that a click at (x, y) of the screen reaches: the topmost one
// in the window manager's stacking whose frame holds the point ("" where none does).
inline std::string TitleAt(int x, int y)
{
    const std::vector<Managed> stack = Stacking();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (WindowBox(it->id, true).Holds(x, y))
            return it->title;
    return "";
}

// Waits until the window manager's stacking satisfies cond (false after seconds); the last
// stacking read is left in stack.
inline bool WaitStacking(std::vector<Managed>* stack, const std::function<bool(const std::vector<Managed>&)>& cond,
                         double seconds = kPatience)
{
    const gint64 until = Deadline(seconds);
    for (;;) {
        *stack = Stacking();
        if (cond(*stack))
            return true;
        if (g_get_monotonic_time() > until)
            return false;
        g_usleep(50000);
    }
}

// The stacking as one line, bottom first, for a failure's message.
inline std::string StackingText(const std::vector<Managed>& stack)
{
    std::string r;
    for (const Managed& m : stack)
        r += (r.empty() ? "" : " < ") + m.title + (m.dialog ? " (dialog)" : "");
    return r;
}

// The screen's work area (what the window manager leaves to windows).
inline Pane WorkArea()
{
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = gdk_display_get_primary_monitor(d) != nullptr ? gdk_display_get_primary_monitor(d)
                                                                  : gdk_display_get_monitor(d, 0);
    GdkRectangle r{0, 0, 0, 0};
    if (m != nullptr)
        gdk_monitor_get_workarea(m, &r);
    return Pane{r.x, r.y, r.x + r.width, r.y + r.height};
}

// The screen's work area made smaller for the time of a test, as a smaller screen would give it: a
// dock window reserves the strips right of and below it (the window manager leaves them out of the
// work area, for this process's windows and the program's alike).
class SmallerWorkArea {
public:
    SmallerWorkArea(int width, int height)
    {
        GdkWindow* root = gdk_get_default_root_window();
        const gulong strut[4] = {0, gulong(std::max(0, gdk_window_get_width(root) - width)), 0,
                                 gulong(std::max(0, gdk_window_get_height(root) - height))};
        dock_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_type_hint(GTK_WINDOW(dock_), GDK_WINDOW_TYPE_HINT_DOCK);
        gtk_window_set_default_size(GTK_WINDOW(dock_), 1, 1);
        gtk_widget_realize(dock_);
        gdk_property_change(gtk_widget_get_window(dock_), gdk_atom_intern_static_string("_NET_WM_STRUT"),
                            gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                            reinterpret_cast<const guchar*>(strut), 4);
        gtk_window_move(GTK_WINDOW(dock_), gdk_window_get_width(root) - 1, gdk_window_get_height(root) - 1);
        gtk_widget_show(dock_);
    }
    ~SmallerWorkArea() { gtk_widget_destroy(dock_); }
    SmallerWorkArea(const SmallerWorkArea&) = delete;
    SmallerWorkArea& operator=(const SmallerWorkArea&) = delete;

private:
    GtkWidget* dock_ = nullptr;
};

// Where tests put their screenshots: BRENIK_SHOT_DIR, else the build directory.
inline std::string ShotDir()
{
    const char* shots = g_getenv("BRENIK_SHOT_DIR");
    return shots != nullptr ? shots : BRENIK_BINARY_DIR;
}

inline bool Shot(const std::string& path)
{
    const gint64 until = Deadline();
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

// The pixels of a screenshot within a rectangle of the root window, row by row (RGB); the part of
// the rectangle outside the picture is left out.
inline std::vector<guchar> ShotPixels(const std::string& path, int left, int top, int right, int bottom)
{
    std::vector<guchar> out;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (pb == nullptr)
        return out;
    const int n = gdk_pixbuf_get_n_channels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    for (int y = std::max(0, top); y < bottom && y < gdk_pixbuf_get_height(pb); ++y)
        for (int x = std::max(0, left); x < right && x < gdk_pixbuf_get_width(pb); ++x)
            out.insert(out.end(), px + y * stride + x * n, px + y * stride + x * n + 3);
    g_object_unref(pb);
    return out;
}

// A screenshot into path once the screen has stopped changing (two pictures a tenth of a second
// apart are the same), or the last one taken when it still changes after the time: for a picture
// of what the program drew after the state the test waited for. False when none could be saved.
inline bool ShotSettled(const std::string& path, double seconds = 10)
{
    std::vector<guchar> last;
    const gint64 until = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    for (;;) {
        if (!Shot(path))
            return false;
        std::vector<guchar> now = ShotPixels(path, 0, 0, 1 << 15, 1 << 15);
        if ((!last.empty() && now == last) || g_get_monotonic_time() > until)
            return true;
        last = std::move(now);
        const gint64 next = g_get_monotonic_time() + 100000;
        while (g_get_monotonic_time() < next)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(5000);
    }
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
// when the copy fails. program: the executable installed as prog/brenik (the program's own one,
// or one built for the tests from its entry).
inline bool InstallWithSample(const std::string& prog, const std::string& program = BRENIK_PROGRAM)
{
    if (mkdir(prog.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make " << prog;
        return false;
    }
    std::string built = BRENIK_PROGRAM;
    std::string builtDir = built.substr(0, built.rfind('/'));
    std::string copy = "cp -r '" + builtDir + "/cfg' '" + builtDir + "/db' '" + prog + "/' && cp '" + program +
                       "' '" + prog + "/brenik'";
    if (std::system(copy.c_str()) != 0) {
        ADD_FAILURE() << copy;
        return false;
    }
    return true;
}

// The environment of a run against the sample data source: the probe file, user anna, the
// configuration found beside the program.
// The environment that every run of the program under test starts from: the probe file, and no
// user's reaction after a box that closes by itself (BRENIK_GTK_REACTION_MS), since a test's next
// step follows at once what it waited for: only the presses stamped before the box went are kept
// from the windows (the in-process tests judge the reaction).
inline gchar** ProbedEnv(const std::string& probe)
{
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "BRENIK_GTK_PROBE", probe.c_str(), TRUE);
    return g_environ_setenv(env, "BRENIK_GTK_REACTION_MS", "0", TRUE);
}

inline gchar** SampleEnv(const std::string& probe)
{
    gchar** env = ProbedEnv(probe);
    env = g_environ_setenv(env, "USER", "anna", TRUE);
    return g_environ_unsetenv(env, "BRENIK_CFG");
}

// The environment of a run by user Jane.Doe: the probe file, and the user's configuration file
// cfg (empty: the configuration found beside the program).
inline gchar** UserEnv(const std::string& probe, const std::string& cfg)
{
    gchar** env = ProbedEnv(probe);
    env = g_environ_setenv(env, "USER", "Jane.Doe", TRUE);
    if (cfg.empty())
        return g_environ_unsetenv(env, "BRENIK_CFG");
    return g_environ_setenv(env, "BRENIK_CFG", cfg.c_str(), TRUE);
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
    // failure) when it cannot be started. setup (when given) runs in the child before the program,
    // to start it as another account.
    bool Start(const std::string& dir, const std::string& exe, gchar** env, GSpawnChildSetupFunc setup = nullptr)
    {
        gchar* argv[] = {const_cast<gchar*>(exe.c_str()), nullptr};
        GError* err = nullptr;
        bool started = g_spawn_async(dir.c_str(), argv, env, G_SPAWN_DO_NOT_REAP_CHILD, setup, nullptr, &pid, &err);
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

// The core that BusyCore keeps busy (-1: none), and the setup of a child started on it (a
// GSpawnChildSetupFunc).
inline int gBusyCore = -1;
inline void OnTheBusyCore(gpointer)
{
    if (gBusyCore < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(gBusyCore, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// One core of this process's kept busy by a process of its own for the life of the object, as other
// work keeps a user's machine busy: a program started on it (OnTheBusyCore) gets half of it.
class BusyCore {
public:
    BusyCore()
    {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        if (sched_getaffinity(0, sizeof mine, &mine) == 0)
            for (int c = CPU_SETSIZE - 1; c >= 0 && gBusyCore < 0; --c)
                if (CPU_ISSET(c, &mine))
                    gBusyCore = c;
        fflush(nullptr);
        spinner_ = fork();
        if (spinner_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives a test that was killed
            OnTheBusyCore(nullptr);
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        }
    }
    ~BusyCore()
    {
        if (spinner_ > 0) {
            kill(spinner_, SIGKILL);
            waitpid(spinner_, nullptr, 0);
        }
        gBusyCore = -1;
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    pid_t spinner_ = -1;
};

// What a wait that gave up says of its time: the limit it had and the machine's slowness then.
inline std::string TimedOut(double seconds = kPatience)
{
    char said[128];
    std::snprintf(said, sizeof said, "timed out after %.0f s (the limit stretched %.1f times by the machine's load)",
                  seconds * Slowness(), Slowness());
    return said;
}

// What the probe showed at the end of a wait, for a failure's message: the last reading as the
// tests took it (its windows, with what has the keyboard and the focus, the open question and the
// program's business).
inline std::string ProbeText(const State& q)
{
    std::ostringstream o;
    o << "the probe showed: modal " << q.modal << ", busy " << q.busy << (q.complete ? "" : " (no complete reading)");
    for (const auto& [title, w] : q.windows)
        o << "\n  window \"" << title << "\"" << (w.shown ? "" : " hidden") << (w.front ? " in front" : "")
          << (w.active ? " with the keyboard" : "") << (w.focus >= 0 ? ", focus on control " + std::to_string(w.focus) : "")
          << (w.typingShown ? ", typing \"" + w.typing + "\"" : "");
    if (q.question)
        o << "\n  question \"" << q.questionText << "\"" << (q.questionActive ? " with the keyboard" : "")
          << (q.questionField.empty() ? "" : ", its field \"" + q.questionField + "\"");
    return o.str();
}

// Reads the running program's probe into p (p = read()) until cond holds on a complete reading,
// running this process's loop meanwhile so that what this process offers (the clipboard) is
// served; false once the program has ended or the time is past until.
template <class Probe, class ReadProbe, class Cond>
bool PollProbe(const Running& run, gint64 until, const ReadProbe& read, Probe& p, const Cond& cond)
{
    while (g_get_monotonic_time() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        p = read();
        if (p.complete && cond(p))
            return true;
        if (run.exited)
            return false;
        g_usleep(20000);
    }
    return false;
}

// PollProbe for what a test waits for: a wait in vain is a failure that says for what and why.
template <class Probe, class ReadProbe, class Cond>
bool WaitForProbe(const std::string& what, const Running& run, gint64 until, const ReadProbe& read, Probe& p,
                  const Cond& cond)
{
    if (PollProbe(run, until, read, p, cond))
        return true;
    std::string shown;
    if constexpr (std::is_same_v<Probe, State>)
        shown = "\n" + ProbeText(p);
    ADD_FAILURE() << "waiting for " << what << (run.exited ? ": the program ended" : ": " + TimedOut()) << shown;
    return false;
}

// Whether the program shows what it holds in the probe's reading q (a State, or a test's own
// reading of the probe with its windows' shown and drawn, busy and question): every window of it
// that shows is drawn since its last change (the probe's "drawn": painted, and the display has the
// painting), and nothing is left for it to take (but what waits for the open question's answer).
template <class Probe>
bool AllDrawn(const Probe& q)
{
    if (q.busy != 0 && !q.question)
        return false;
    for (const auto& [title, w] : q.windows)
        if (w.shown && !w.drawn)
            return false;
    return true;
}

// A screenshot of the screen into path for a test to judge, taken once the probe (read into p)
// tells that the program has drawn what it shows (AllDrawn) in a reading where cond holds too: the
// picture of the state that the test waited for, never of the screen before the program drew it,
// however long a busy machine keeps it from drawing. Every judged picture of the program's windows
// is taken through here. False, with a failure, when that reading never comes or no picture could
// be saved.
template <class Probe, class ReadProbe, class Cond>
bool ShotWhenDrawn(const std::string& path, const Running& run, const ReadProbe& read, Probe& p, const Cond& cond)
{
    if (!WaitForProbe("the program's windows drawn", run, Deadline(), read, p,
                      [&cond](const Probe& q) { return cond(q) && AllDrawn(q); }))
        return false;
    if (Shot(path))
        return true;
    ADD_FAILURE() << "no screenshot saved at " << path;
    return false;
}

// Clicks the title of a menu of a menu bar (where title() finds it in the probe's reading) until
// the menu shows what opened looks for; wait polls the probe, into now, until its condition
// holds. The click is made again, after again() (which may bring the window up), when the program
// took it without opening the menu (a click that only made the window active, or that another of
// its windows took), as the probe tells: it shows the time of the latest press the program took.
// False, with a failure, when the menu does not open.
inline bool ClickMenu(const std::function<Spot()>& title, const std::function<bool(const State&)>& opened,
                      const std::function<bool(const std::string&, const std::function<bool(const State&)>&)>& wait,
                      const State& now, const std::function<bool()>& again)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 && !again())
            return false;
        const unsigned long clicked = ServerTime();
        Click(title());
        if (!wait("the click on the menu's title taken",
                  [&](const State& q) { return opened(q) || (q.input >= clicked && q.busy == 0); }))
            return false;
        // A menu that opened shows its items once its window is placed: waited for, not clicked
        // again (a second click would close it).
        if (opened(now) || (now.menuOpen && wait("the menu's items", opened)))
            return true;
    }
    ADD_FAILURE() << "the menu did not open\n" << ProbeText(now);
    return false;
}

// One run of the installed program against the sample data source, driven as a user drives it:
// xdotool acts, the probe file tells where windows, panes and menus are and what they hold.
class Program {
public:
    // Starts dir/brenik with its probe at probe.
    Program(const std::string& dir, const std::string& probe) : Program(dir, probe, "") {}
    // The same with the user's configuration file cfg (empty: the one found beside the program),
    // and started through setup (see Running::Start) when one is given.
    Program(const std::string& dir, const std::string& probe, const std::string& cfg,
            GSpawnChildSetupFunc setup = nullptr)
        : Program(dir, probe, cfg, {}, setup)
    {
    }
    // Variables set in the program's environment besides, by name.
    struct Environment {
        std::vector<std::pair<std::string, std::string>> set;
    };
    // The same with those variables set besides, started through setup when one is given.
    Program(const std::string& dir, const std::string& probe, const Environment& extra,
            GSpawnChildSetupFunc setup = nullptr)
        : Program(dir, probe, "", extra, setup)
    {
    }

    // Whether the probe shows cond within the time given (seconds).
    bool Poll(const std::function<bool(const State&)>& cond, double seconds)
    {
        return started && PollProbe(run_, Deadline(seconds), [this] { return Read(probe_); }, s, cond);
    }

    // Waits until the probe shows cond, however long the program takes; a failure, with the
    // probe's text, when it never does (kPatience) or the program ends.
    bool WaitFor(const std::string& what, const std::function<bool(const State&)>& cond)
    {
        if (Poll(cond, kPatience))
            return true;
        WaitedInVain(what);
        return false;
    }
    // A screenshot of the screen into path for a test to judge, taken once the program has drawn
    // what it shows, in a reading where cond holds too (none: any reading): see ShotWhenDrawn.
    bool ShotDrawn(const std::string& path, const std::function<bool(const State&)>& cond = nullptr)
    {
        return started && ShotWhenDrawn(path, run_, [this] { return Read(probe_); }, s,
                                        [&cond](const State& q) { return !cond || cond(q); });
    }
    // Screenshots into path, each taken as ShotDrawn takes one, until judge (which reads path)
    // holds: for a change that the probe does not tell, seen in the pictures themselves. False when
    // it never holds within the time; the last picture stays in path.
    bool ShotDrawnUntil(const std::string& path, const std::function<bool()>& judge, double seconds = kPatience)
    {
        const gint64 until = Deadline(seconds);
        for (;;) {
            if (ShotDrawn(path) && judge())
                return true;
            if (g_get_monotonic_time() > until || run_.exited)
                return false;
            const gint64 next = g_get_monotonic_time() + 100000;
            while (g_get_monotonic_time() < next)
                if (!g_main_context_iteration(nullptr, FALSE))
                    g_usleep(5000);
        }
    }
    // The failure of a wait for what: whether the program ended or the time ran out, and the
    // probe's text.
    void WaitedInVain(const std::string& what)
    {
        std::ifstream in(probe_);
        std::stringstream text;
        text << in.rdbuf();
        ADD_FAILURE() << "waiting for " << what << (run_.exited ? ": the program ended" : ": " + TimedOut()) << "\n"
                      << text.str();
    }

    Spot Menu(const std::string& window, int tag) { return s.windows[window].menus[tag]; }
    // Whether the probe shows the window with the menu item.
    static bool Has(const State& q, const std::string& window, int tag)
    {
        auto w = q.windows.find(window);
        return w != q.windows.end() && w->second.menus.count(tag) != 0;
    }
    static const Spot& Item(const State& q, const std::string& window, int tag)
    {
        return q.windows.at(window).menus.at(tag);
    }
    bool WaitMenu(const std::string& window, int tag, bool enabled)
    {
        return WaitFor(window + " menu item " + std::to_string(tag) + (enabled ? " enabled" : " disabled"),
                       [&](const State& q) { return Has(q, window, tag) && Item(q, window, tag).enabled == enabled; });
    }
    bool MenuEnabled(const std::string& window, int tag) { return WaitMenu(window, tag, true); }

    // Whether the window of that title shows settled where and as large as it will stay (see
    // Window::settled): every judgment of a window's place or size, or of where what it shows lies
    // in it, is made in a reading where it holds.
    static bool Settled(const State& q, const std::string& window)
    {
        auto w = q.windows.find(window);
        return w != q.windows.end() && w->second.shown && w->second.settled;
    }
    // Whether every window of the program that shows, and the open question, stands settled: for a
    // judgment of where the program's windows lie together (which of them a click reaches).
    static bool AllSettled(const State& q)
    {
        for (const auto& [title, w] : q.windows)
            if (w.shown && !w.settled)
                return false;
        return !q.question || q.questionSettled;
    }
    // Whether the window of that title is shown with the keyboard (the window manager gave it the
    // focus) and no question is open over it.
    static bool TakesKeys(const State& q, const std::string& window)
    {
        auto w = q.windows.find(window);
        return w != q.windows.end() && w->second.shown && w->second.active && !q.question;
    }
    // Whether a question (a message box, a prompt) is shown with the keyboard.
    static bool QuestionTakesKeys(const State& q) { return q.question && q.qx >= 0 && q.questionActive; }
    // Whether a modal dialog (type 9) is shown with the keyboard, no question over it.
    static bool ModalTakesKeys(const State& q)
    {
        if (q.modal == 0 || q.question)
            return false;
        for (const auto& [title, w] : q.windows)
            if (w.type == 9 && w.shown && w.active)
                return true;
        return false;
    }
    // Keys typed as a user types them (xdotool's commands key and type, see KeysTaken) once the
    // window of that title has the keyboard: keys sent before go to whichever window had it, a
    // window that was closing or one not yet given the focus.
    bool Keys(const std::string& window, const std::vector<std::string>& keys)
    {
        if (!WaitFor(window + " with the keyboard", [&window](const State& q) { return TakesKeys(q, window); }))
            return false;
        return KeysTaken(keys);
    }
    // The same into the open question, and into the modal dialog in front.
    bool QuestionKeys(const std::vector<std::string>& keys)
    {
        if (!WaitFor("a question with the keyboard", QuestionTakesKeys))
            return false;
        return KeysTaken(keys, false);
    }
    bool ModalKeys(const std::vector<std::string>& keys)
    {
        if (!WaitFor("a modal dialog with the keyboard", ModalTakesKeys))
            return false;
        return KeysTaken(keys);
    }
    // One key (xdotool's name for it, with its modifiers: "Tab", "ctrl+a"), and the wait until the
    // program has taken it and done what it does with it: the probe shows a key taken from then
    // on and nothing left for the program to take. False, with a failure, when it does not.
    bool Key(const std::string& key) { return KeysTaken({"key", key}); }
    // Keys as xdotool's commands give them ("key" and the keys' names, "type" and a text, each
    // with its --delay or not), given one key or character at a time, each once the program has
    // taken the one before and done what it does with it (see Key): keys given at once reach
    // whichever window has the keyboard when the program gets to each, not the one that the key
    // before put it in, and a machine that keeps the program waiting may take them in pieces.
    // The window manager's Alt+F4 reaches no window of the program: it is given, and the caller
    // waits for the close. A question of GTK's own takes its keys itself, and what the program has
    // queued meanwhile waits for its answer: keys for one (idle false) wait only until it has
    // them. A key that ends the run is taken. False, with a failure, when a key is not taken.
    bool KeysTaken(const std::vector<std::string>& keys, bool idle = true)
    {
        bool ended = false;
        return GiveKeys(keys,
                        [&](const std::string& key, unsigned long sent) {
                            if (key == "alt+F4" ||
                                Poll([sent, idle](const State& q) { return q.input >= sent && (!idle || q.busy == 0); },
                                     kPatience))
                                return true;
                            ended = run_.exited;   // the key ended the run before the probe could tell
                            if (!ended)
                                WaitedInVain("the key " + key + " taken");
                            return false;
                        }) ||
               ended;
    }
    // Keys as xdotool's commands give them (see KeySteps), given one key or character at a time,
    // each once taken(key, sent) holds: the caller's wait for a probe that shows the key taken
    // since the display's time sent. False, with a failure, when a key cannot be given; false when
    // a wait does not hold (and the keys after it are not given).
    template <class Taken>
    static bool GiveKeys(const std::vector<std::string>& keys, Taken taken)
    {
        std::vector<std::vector<std::string>> steps;
        if (!KeySteps(keys, &steps))
            return false;
        for (const std::vector<std::string>& step : steps) {
            const unsigned long sent = ServerTime();
            if (!Xdo(step)) {
                ADD_FAILURE() << "xdotool " << step[0] << " " << step[1] << " failed";
                return false;
            }
            if (!taken(step[1], sent))
                return false;
        }
        return true;
    }
    // Keys as xdotool's commands give them ("key" and the keys' names, "type" and a text, each
    // with its --delay or not; a "sleep" between them is left out) as one xdotool command for each
    // key or character (see Characters). False, with a failure, when they hold what is no key.
    static bool KeySteps(const std::vector<std::string>& keys, std::vector<std::vector<std::string>>* steps)
    {
        std::string command;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == "key" || keys[i] == "type" || keys[i] == "sleep") {
                command = keys[i];
            } else if (keys[i] == "--delay") {
                ++i;
            } else if (command == "key") {
                steps->push_back({"key", keys[i]});
            } else if (command == "type") {
                if (!Characters(keys[i], steps))
                    return false;
            } else if (command != "sleep") {
                ADD_FAILURE() << "not a key: " << keys[i];
                return false;
            }
        }
        return true;
    }
    // xdotool's commands that type text one character at a time. A character beyond ASCII is
    // given a key of its own first (xdotool would map one only for the moment, and a key the
    // program reads after that map has gone is lost). False, with a failure, when it cannot be.
    static bool Characters(const std::string& text, std::vector<std::vector<std::string>>* steps)
    {
        std::vector<std::string> keysyms;
        for (const char* c = text.c_str(); *c != '\0'; c = g_utf8_next_char(c)) {
            const char* next = g_utf8_next_char(c);
            const std::string one(c, size_t(next - c));
            if (static_cast<unsigned char>(*c) >= 0x80) {
                char name[16];
                std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(g_utf8_get_char(c)));
                keysyms.push_back(name);
            }
            // (xdotool would read the text of a lone "-" from its input.)
            steps->push_back(one == "-" ? std::vector<std::string>{"key", "minus"}
                                        : std::vector<std::string>{"type", one});
        }
        if (!keysyms.empty() && !MapKeysyms(keysyms)) {
            ADD_FAILURE() << "no keys for the characters of " << text;
            return false;
        }
        return true;
    }
    // Return, the default button, pressed in the open question; then waits for it to go.
    bool AnswerDefault()
    {
        return QuestionKeys({"key", "Return"}) &&
               WaitFor("the question to go", [](const State& q) { return !q.question; });
    }

    // Opens a menu of the window and chooses an item of it (a submenu's item: menu, then sub,
    // then tag), each item once its menu shows it. A click on the menu's title that the program
    // took without opening the menu (one that only made the window active) is made again.
    bool Choose(const std::string& window, int menu, int tag, int sub = 0)
    {
        auto shown = [&](int t) {
            return [&window, t](const State& q) { return Has(q, window, t) && Item(q, window, t).shown; };
        };
        // Where another window lies over the menu's title (its frame, too), the click would go
        // to that one: this one comes up first.
        const auto up = [&] {
            const auto reached = [&](const State&) {
                const Spot title = Menu(window, menu);
                return TitleAt(title.x, title.y) == window;
            };
            if (!WindowManagerRuns() || reached(s))
                return true;
            Raise(window);
            return WaitFor(window + " over its menu's title", reached);
        };
        // The menu is opened and the item clicked until the program has taken a release of the
        // button after the click: then the click chose the item, or missed it (the menu still
        // open: clicked again where the item shows now; closed: opened again). A disabled item
        // is clicked once, as a user tries it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!WaitFor("menu " + std::to_string(menu) + " of " + window, shown(menu)) || !up() ||
                !ClickMenu([&] { return Menu(window, menu); }, shown(sub != 0 ? sub : tag),
                           [this](const std::string& what, const std::function<bool(const State&)>& cond) {
                               return WaitFor(what, cond);
                           },
                           s, up))
                return false;
            if (sub != 0) {
                Click(Menu(window, sub));
                if (!WaitFor("the menu item " + std::to_string(tag), shown(tag)))
                    return false;
            }
            if (!Item(s, window, tag).enabled) {
                Click(Menu(window, tag));
                return true;
            }
            const unsigned before = s.choices;
            for (int click = 0; click < 3 && shown(tag)(s); ++click) {
                const unsigned long clicked = ServerTime();
                Click(Menu(window, tag));
                if (!Poll([&](const State& q) { return q.choices != before || q.release >= clicked; }, kPatience)) {
                    if (run_.exited)   // the choice ended the run before the probe could tell
                        return true;
                    ADD_FAILURE() << "the click on the menu item " << tag << " taken: timed out";
                    return false;
                }
                if (s.choices != before) {
                    if (s.choice == tag)
                        return true;
                    ADD_FAILURE() << "the click on the menu item " << tag << " chose " << s.choice;
                    return false;
                }
            }
        }
        ADD_FAILURE() << "the menu item " << tag << " was not chosen";
        return false;
    }

    // A click at (x, y) of the screen, and the wait until the program has taken it and done what it
    // does with it (what: the click's name in a failure): the probe shows a release from then on
    // and nothing left for the program to take. For a click whose outcome the next step acts on
    // where the probe shows no state of its own for it (a row of the manager's tree).
    bool ClickDone(int x, int y, const std::string& what)
    {
        const unsigned long clicked = ServerTime();
        Click(x, y);
        return WaitFor(what + " taken", [clicked](const State& q) { return q.release >= clicked && q.busy == 0; });
    }
    // Row k (from 0) of the manager's tree of categories clicked, and its documents listed (what:
    // the category's name in a failure).
    bool ClickCategory(int k, const std::string& what)
    {
        Pane tree;
        const int indent = k > 0 ? 20 : 0;   // the categories under the top one stand indented
        return ToFront(kManager) && PaneOf(kManager, "TreeWin", &tree) &&
               ClickDone(tree.left + 40 + indent, tree.top + 8 + kDocumentRow * k, "the click on " + what);
    }
    // The manager's Actions command tag, which asks for its scope (Generate Code, Generate
    // Specifications), chosen and its scope dialog closed with OK.
    bool ScopedCommand(int tag) { return Choose(kManager, 20307, tag) && ClickButton("OK"); }
    // A click on the button (a push button, a check box) of that text in the modal dialog in front,
    // once the dialog has the keyboard: a dialog that the window manager has only just mapped may
    // still be placed, and a click at where its button showed a moment before would miss it.
    bool ClickButton(const std::string& text)
    {
        if (!WaitFor("\"" + text + "\" in a dialog with the keyboard", [&text](const State& q) {
                return ModalTakesKeys(q) && q.controls.count(text) != 0 && q.controls.at(text).shown;
            }))
            return false;
        Click(s.controls[text]);
        return true;
    }
    // A click into the control of that id (a field of the dialog in front) as a user clicks into a
    // field before typing, and the wait until it has the keys: the probe shows it focused in a
    // window that has the keyboard.
    bool ClickToType(int id)
    {
        const std::string what = "control " + std::to_string(id);
        if (!WaitFor(what + " shown", [id](const State& q) {
                return q.controlsById.count(id) != 0 && q.controlsById.at(id).shown;
            }))
            return false;
        Click(s.controlsById[id]);
        return WaitFor(what + " with the keyboard", [id](const State& q) { return FieldTakesKeys(q, id); });
    }
    // Whether the control of that id has the focus in a window that has the keyboard, no question
    // open over it.
    static bool FieldTakesKeys(const State& q, int id)
    {
        if (q.question)
            return false;
        for (const auto& [title, w] : q.windows)
            if (w.shown && w.active && w.focus == id)
                return true;
        return false;
    }

    // Types the answer into the open question and, once its field shows it whole, confirms it.
    bool TypeAnswer(const std::string& text)
    {
        return QuestionKeys({"key", "ctrl+a"}) && TypeInto(text, [](const State& q) { return q.questionField; }) &&
               QuestionKeys({"key", "Return"});
    }
    // The same, and the wait until the question has gone with nothing asked after it.
    bool Answer(const std::string& text)
    {
        return TypeAnswer(text) &&
               WaitFor("the question to go", [](const State& q) { return !q.question && q.modal == 0; });
    }

    // Chooses Exit in a window and waits for the program to end, answering questions with their
    // default button; true when it ended well.
    bool Exit(const std::string& window)
    {
        return Choose(window, 32000, 32009) && EndAnswering([] { Xdo({"key", "Return"}); });
    }
    // The same for a run whose console holds what the program said (a console that has text asks
    // to save it): every question is answered with its default button, and the console's text is
    // saved into saveAs in the program's directory.
    bool ExitSavingTheConsole(const std::string& window, const std::string& saveAs)
    {
        return Choose(window, 32000, 32009) && EndAnswering([&] {
                   if (s.questionText.find("Save as") != std::string::npos)
                       PasteInto(saveAs, [](const State& q) { return q.questionField; });
                   else
                       Xdo({"mousemove", std::to_string(s.qx), std::to_string(s.qy)});
                   Xdo({"key", "Return"});
               });
    }
    // Waits for the program to end, answering each question that comes meanwhile, once it has the
    // keyboard, with answer; true when the program ended well, false (a failure besides when it
    // still runs) when not.
    bool EndAnswering(const std::function<void()>& answer)
    {
        while (!run_.exited && Poll(QuestionTakesKeys, kPatience)) {
            const std::string asked = s.questionText;
            answer();
            if (!Poll([&asked](const State& q) { return !q.question || q.questionText != asked; }, kPatience))
                break;
        }
        if (!run_.exited) {
            std::ifstream in(probe_);
            std::stringstream text;
            text << in.rdbuf();
            ADD_FAILURE() << "the program did not end\n" << text.str();
            Shot(ShotDir() + "/gtk_did_not_end.png");
        }
        return run_.exited && WIFEXITED(run_.status) && WEXITSTATUS(run_.status) == 0;
    }

    // Puts text in what shown reads from the probe (a field that has the keys) as a user pastes it
    // there, whole: this process offers it on the desktop's clipboard, and the field's text is
    // selected (Ctrl+A) and replaced (Ctrl+V). Waits until the field shows it; false, with a
    // failure, when it does not.
    bool PasteInto(const std::string& text, const std::function<std::string(const State&)>& shown)
    {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
        if (!KeysTaken({"key", "ctrl+a", "ctrl+v"}, false))
            return false;
        return WaitFor("\"" + text + "\" pasted", [&](const State& q) { return shown(q) == text; });
    }

    // Types text as a user types it into what shown reads from the probe (a field, a name typed on
    // a diagram's sheet), which holds held before it (empty where the typing replaces what is
    // selected there): one character at a time (see Characters), each once the field shows every
    // one before it. False, with a failure, when a character does not arrive.
    bool TypeInto(const std::string& text, const std::function<std::string(const State&)>& shown,
                  const std::string& held = "")
    {
        std::vector<std::vector<std::string>> steps;
        if (!Characters(text, &steps))
            return false;
        std::string want = held;
        const char* c = text.c_str();
        for (const std::vector<std::string>& step : steps) {
            const char* next = g_utf8_next_char(c);
            want.append(c, size_t(next - c));
            c = next;
            Xdo(step);
            if (!WaitFor("\"" + want + "\" typed", [&](const State& q) { return shown(q) == want; }))
                return false;
        }
        return true;
    }

    // Opens the sample project from the start-up's project list.
    bool OpenProject()
    {
        auto open = [](const State& q) {
            auto w = q.windows.find(kManager);
            return w != q.windows.end() && w->second.shown && w->second.menus.count(20147) &&
                   w->second.menus.at(20147).shown;
        };
        return ClickOpenInProjectList() && WaitFor("the project manager", open);
    }
    // Clicks Open in the project list, once the list has the keyboard.
    bool ClickOpenInProjectList()
    {
        if (!WaitFor("the project list", [](const State& q) { return q.controls.count("Open") && q.controls.at("Open").shown; }))
            return false;
        // A click that reaches the list before the window manager has given it the focus only
        // activates it: the click waits for the list's keyboard.
        auto listTakesKeys = [](const State& q) {
            for (const auto& [title, w] : q.windows)
                if (title.rfind("Project List", 0) == 0 && w.shown && w.active && !q.question)
                    return true;
            return false;
        };
        if (!Poll(listTakesKeys, 1)) {
            for (const auto& [title, w] : s.windows)
                if (title.rfind("Project List", 0) == 0 && w.shown)
                    Raise(title);
            if (!WaitFor("the project list with the keyboard", listTakesKeys))
                return false;
        }
        Click(s.controls["Open"]);
        return true;
    }
    // Checks the top category out from the manager. A category that this user's earlier run left
    // checked out is held already: Check Out is greyed and Check In offered. A click on the greyed
    // item leaves the menu open, and it would take the click that the test makes next: it is closed.
    bool CheckOut()
    {
        if (!WaitFor("the manager's menu items", [](const State& q) { return Has(q, kManager, 20151); }))
            return false;
        if (Item(s, kManager, 20151).enabled && !Item(s, kManager, 20150).enabled)
            return true;
        if (!Choose(kManager, 20147, 20150))
            return false;
        if (Item(s, kManager, 20150).shown) {
            Xdo({"key", "Escape"});
            if (!WaitFor("the Project menu closed", [](const State& q) { return !Item(q, kManager, 20150).shown; }))
                return false;
        }
        return MenuEnabled(kManager, 20151);
    }

    // Project > New > the diagram kind (20304 class, 20305 object diagram), named in the question.
    bool NewDiagram(int kind, const std::string& name) { return Choose(kManager, 20147, kind, 20303) && Answer(name); }
    // Opens the sample project, checks its top category out, makes a diagram of that kind and name
    // and opens it from the first row of the document list in its window titled window.
    bool OpenNewDiagram(int kind, const std::string& name, const std::string& window)
    {
        return OpenProject() && CheckOut() && NewDiagram(kind, name) && OpenDocument(0, window);
    }

    // The pane of a window whose title ends with what.
    bool PaneOf(const std::string& window, const std::string& what, Pane* pane)
    {
        return WaitFor(window + ": " + what, [&](const State& q) {
            auto p = q.panes.find(window + ": " + what);
            if (p == q.panes.end())
                return false;
            *pane = p->second;
            return true;
        });
    }

    // Sub-item sub (of n) of the group item of window's palette, chosen as a user does: press on
    // the item, hold until its sub-palette opens (from the middle of the column), release on the
    // sub-item; done once the sub-palette has gone, the tool taken. False when no sub-palette
    // opened. A probe read before the program hid the sub-palette of the choice before shows it
    // still open: the press waits until the probe shows none, so that the one it then shows is
    // this press's own (a release sent before the program opened it chose the group's old tool).
    bool SubTool(const std::string& window, const Pane& palette, int item, int sub, int n)
    {
        return SubToolAt(window, palette, palette.CentreX(), palette.PaletteItemY(item), [sub, n](const Pane& sp) {
            const bool across = sp.right - sp.left > sp.bottom - sp.top;
            const int x = across ? sp.left + int((sp.right - sp.left) / double(n) * (sub + 0.5)) : sp.CentreX();
            const int y =
                across ? (sp.top + sp.bottom) / 2 : sp.top + int((sp.bottom - sp.top) / double(n) * (sub + 0.5));
            return std::pair<int, int>(x, y);
        });
    }
    // The same with the group item pressed at (x, y) of the screen, and the sub-item where place
    // finds it in the sub-palette shown.
    bool SubToolAt(const std::string& window, const Pane& palette, int x, int y,
                   const std::function<std::pair<int, int>(const Pane&)>& place)
    {
        Pane sp;
        const std::string prefix = window + ": Palette: ";
        const auto open = [&](const State& q) {
            for (const auto& [title, pane] : q.panes)
                if (title.rfind(prefix, 0) == 0 && pane.left > palette.left && pane.right > pane.left) {
                    sp = pane;
                    return true;
                }
            return false;
        };
        const auto closed = [&](const State& q) { return !open(q); };
        if (!WaitFor("no sub-palette open", closed))
            return false;
        Xdo({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
        if (!WaitFor("the sub-palette", open)) {
            Xdo({"mouseup", "1"});
            return false;
        }
        const auto [sx, sy] = place(sp);
        Xdo({"mousemove", std::to_string(sx), std::to_string(sy), "sleep", "0.1", "mouseup", "1"});
        return WaitFor("the sub-palette to close on the choice", closed);
    }

    // The manager's document list pane (the leaf window).
    bool DocumentList(Pane* list)
    {
        return WaitFor("the document list", [&](const State& q) {
            for (const auto& [title, p] : q.panes)
                if (title.rfind(kManager, 0) == 0 && title.find("LeafWin") != std::string::npos) {
                    *list = p;
                    return true;
                }
            return false;
        });
    }

    // Double-clicks row k (from 0) of the manager's document list, the manager brought to the
    // front first as a click on its title would bring it.
    bool DoubleClickDocument(int k)
    {
        if (!ToFront(kManager, "the manager in front"))
            return false;
        Pane list;
        if (!DocumentList(&list))
            return false;
        DoubleClick(list.left + 40, list.top + 8 + kDocumentRow * k);
        return true;
    }

    // Opens the document in row k (from 0) of the manager's document list with a double click, and
    // waits for its window titled window, settled where its panes will be clicked.
    bool OpenDocument(int k, const std::string& window)
    {
        if (!DoubleClickDocument(k))
            return false;
        return WaitFor(window, [&](const State& q) {
            auto w = q.windows.find(window);
            return w != q.windows.end() && w->second.shown && w->second.front && w->second.active && w->second.settled;
        });
    }

    // Asks the window manager to activate the program's window with this title.
    void Raise(const std::string& title)
    {
        Xdo({"search", "--sync", "--all", "--limit", "1", "--pid", std::to_string(run_.pid), "--name", "^" + title + "$",
             "windowactivate", "--sync"});
    }
    // Raises the window of that title and waits until the probe shows it in front with the
    // keyboard (what: the wait's name in a failure).
    bool ToFront(const std::string& title, const std::string& what)
    {
        // (xdotool's search would wait for ever for a window that the program does not show.)
        if (!WaitFor(title + " shown", [&title](const State& q) {
                auto w = q.windows.find(title);
                return w != q.windows.end() && w->second.shown;
            }))
            return false;
        Raise(title);
        return WaitFor(what, [&title](const State& q) {
            auto w = q.windows.find(title);
            return w != q.windows.end() && w->second.front && w->second.active;
        });
    }
    bool ToFront(const std::string& title) { return ToFront(title, title + " in front"); }

    bool Ended() const { return run_.exited; }
    // The program ended of itself, with the status 0.
    bool EndedWell() const { return run_.exited && WIFEXITED(run_.status) && WEXITSTATUS(run_.status) == 0; }
    // Sends the running program a signal.
    void Signal(int sig)
    {
        if (run_.pid != 0 && !run_.exited)
            kill(run_.pid, sig);
    }

    static constexpr const char* kManager = "Project Manager: Sample Project";
    State s;
    bool started = false;

private:
    Program(const std::string& dir, const std::string& probe, const std::string& cfg, const Environment& extra,
            GSpawnChildSetupFunc setup)
        : probe_(probe)
    {
        unlink(probe.c_str());
        gchar** env = SampleEnv(probe);
        if (!cfg.empty())
            env = g_environ_setenv(env, "BRENIK_CFG", cfg.c_str(), TRUE);
        for (const auto& [name, value] : extra.set)
            env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
        started = run_.Start(dir, dir + "/brenik", env, setup);
    }

    std::string probe_;
    Running run_;
};

// The boxes that come one after the other, each as its dialog shows it, answered with Return once
// it has the keyboard; box n is screenshot to <shot>-<n>.png. The expected boxes are each waited
// for as long as the program takes (a failure when one does not come); after them, a box more is
// taken while one comes within a second and a half of the one before, so that a box too many is
// seen (a busy machine can only hide one, never make one), up to three: a program that asks the
// same question again at each answer is seen at that.
inline std::vector<std::string> Boxes(Program& p, const std::string& shot, size_t expected)
{
    constexpr size_t kBoxesTooMany = 3;
    std::vector<std::string> said;
    for (;;) {
        if (said.size() < expected) {
            if (!p.WaitFor("box " + std::to_string(said.size() + 1) + " of " + std::to_string(expected),
                           Program::QuestionTakesKeys))
                break;
        } else if (said.size() >= expected + kBoxesTooMany || !p.Poll(Program::QuestionTakesKeys, 1.5)) {
            break;   // a program that asks on and on has shown its fault by then
        }
        said.push_back(p.s.questionShows);
        EXPECT_TRUE(Shot(shot + "-" + std::to_string(said.size()) + ".png"));
        const std::string asked = p.s.questionText;
        Xdo({"key", "Return"});
        if (!p.WaitFor("the box to go", [&asked](const State& q) { return !q.question || q.questionText != asked; }))
            break;
    }
    return said;
}

// A diagram window's palette and canvas as the probe shows them, and the user's hand on them.
class DiagramWindow {
public:
    DiagramWindow(Program& p, std::string title) : p_(p), title_(std::move(title)) {}

    bool Find() { return p_.PaneOf(title_, "Palette", &palette_) && p_.PaneOf(title_, "Canvas", &canvas_); }
    const Pane& Palette() const { return palette_; }
    const Pane& Canvas() const { return canvas_; }

    // Tool i of the palette, clicked, and the wait until the program has taken the click (see
    // Program::ClickDone).
    bool Item(int i)
    {
        return p_.ClickDone(palette_.CentreX(), palette_.PaletteItemY(i),
                            "the click on tool " + std::to_string(i) + " of " + title_ + "'s palette");
    }
    // Sub-item sub (of n) of group item, chosen by holding the group open.
    bool SubItem(int item, int sub, int n) { return p_.SubTool(title_, palette_, item, sub, n); }
    // A class of the class group's sub-item kind placed at (x, y) of the canvas and named by
    // typing; the select tool and a click on the empty sheet end the typing. False, with a failure,
    // when the click on the sheet placed nothing (the Undo item does not change).
    bool PlaceClass(int kind, int x, int y, const std::string& name)
    {
        if (kind == 0 ? !Item(2) : !SubItem(2, kind, 7))
            return false;
        p_.Poll([](const State&) { return true; }, 1);   // the probe as it reads now
        const std::string before = UndoText(p_.s);
        Click(canvas_.left + x, canvas_.top + y);
        if (!p_.Poll([&](const State& q) { return UndoText(q) != before; }, kPatience)) {
            ADD_FAILURE() << name << " was not placed: the Undo item still reads \"" << before << "\"";
            return false;
        }
        // The name, typed once the diagram has the keyboard, shows as it is typed on the sheet.
        if (!p_.WaitFor(title_ + " with the keyboard", [this](const State& q) { return Program::TakesKeys(q, title_); }) ||
            !p_.TypeInto(name, [this](const State& q) { return Typing(q) != nullptr ? *Typing(q) : std::string(); }))
            return false;
        return Item(0) && ClickAt(12, 12) &&
               p_.WaitFor("the name taken", [this](const State& q) { return Typing(q) == nullptr; });
    }
    // The specification of the class at (x, y) opened with a double click (the select tool in
    // hand) and closed with Escape.
    bool OpenAndEscape(int x, int y)
    {
        DoubleClickAt(x, y);
        if (!p_.ModalKeys({"key", "Escape"}))
            return false;
        return p_.WaitFor("the Class Specification to close", [](const State& q) { return q.modal == 0; });
    }
    // The specification titled title, opened with a double click at (x, y) with nothing selected,
    // in front with its buttons shown and the keyboard, settled where they will be clicked.
    bool OpenSpec(int x, int y, const std::string& title)
    {
        if (!SelectNothing())
            return false;
        DoubleClickAt(x, y);
        return p_.WaitFor(title, [&title](const State& q) {
            auto w = q.windows.find(title);
            return q.modal == 1 && w != q.windows.end() && w->second.shown && w->second.front && w->second.active &&
                   w->second.settled && q.controls.count("Cancel") && q.controls.at("Cancel").shown;
        });
    }
    // A click at (x, y) of the canvas, and the wait until the program has taken it.
    bool ClickAt(int x, int y)
    {
        return p_.ClickDone(canvas_.left + x, canvas_.top + y,
                            "the click at (" + std::to_string(x) + ", " + std::to_string(y) + ") of " + title_);
    }
    // A click on what the sheet shows at (x, y), and the wait until it is selected: the program
    // has done with the click, and Cut is enabled.
    bool Select(int x, int y)
    {
        return p_.ClickDone(canvas_.left + x, canvas_.top + y, "the click that selects") && p_.MenuEnabled(title_, kCut);
    }
    // The time that keeps the next click from making a double click with the one before, as the
    // desktop counts it (two clicks that a user makes one after the other, not a double click).
    static void PastADoubleClick()
    {
        int ms = 400;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
        g_usleep(gulong(ms + 100) * 1000);
    }
    // The name being typed on the sheet; null while none is.
    const std::string* Typing(const State& q) const
    {
        auto w = q.windows.find(title_);
        return w != q.windows.end() && w->second.typingShown ? &w->second.typing : nullptr;
    }
    // Waits until a name is being typed on the sheet (the typing began: a click on a name of the
    // selected shape, a double click on it).
    bool WaitTyping()
    {
        return p_.WaitFor("a name being typed", [this](const State& q) { return Typing(q) != nullptr; });
    }
    // A click on the empty sheet at its top left, and the wait until nothing is selected (Cut is
    // disabled).
    bool SelectNothing()
    {
        return ClickAt(12, 12) && p_.WaitFor("nothing selected", [this](const State& q) {
            return Program::Has(q, title_, kCut) && !Program::Item(q, title_, kCut).enabled;
        });
    }
    void DoubleClickAt(int x, int y)
    {
        DoubleClick(canvas_.left + x, canvas_.top + y);
    }
    // Whether the Class Specification of the class at (x, y), opened with a double click on the
    // class (none selected) and closed with Escape, shows name in its Name field.
    bool SpecShows(int x, int y, const std::string& name)
    {
        if (!SelectNothing())
            return false;
        DoubleClickAt(x, y);
        if (!p_.WaitFor("the Class Specification", [](const State& q) {
                return q.modal == 1 && q.controls.count("OK") && Program::ModalTakesKeys(q);
            }))
            return false;
        const std::string shown = p_.s.texts[4];
        Xdo({"key", "Escape"});
        EXPECT_EQ(shown, name) << "the Name field";
        return p_.WaitFor("the Class Specification to close", [](const State& q) { return q.modal == 0; }) &&
               shown == name;
    }
    // A relation of the relation group's sub-item kind dragged from one place of the canvas to
    // another; false, with the refusal's text as a failure, when the program refuses it.
    bool Relate(int kind, int fx, int fy, int tx, int ty)
    {
        if (!SubItem(3, kind, 6))
            return false;
        const auto at = [this](int x, int y) {
            return std::vector<std::string>{"mousemove", std::to_string(canvas_.left + x), std::to_string(canvas_.top + y),
                                            "sleep", "0.1"};
        };
        std::vector<std::string> drag = at(fx, fy);
        drag.insert(drag.end(), {"mousedown", "1", "sleep", "0.1"});
        for (const auto& part : {at((fx + tx) / 2, (fy + ty) / 2), at(tx, ty)})
            drag.insert(drag.end(), part.begin(), part.end());
        drag.insert(drag.end(), {"mouseup", "1"});
        // The relation is there once the sheet shows it, changed and still (the drag's feedback
        // comes and goes), or a box refuses it: the next step waits for it, however long the
        // program takes.
        const std::string shot = std::string(g_get_tmp_dir()) + "/brenik-relate-" + std::to_string(getpid()) + ".png";
        const auto sheet = [&] { return ShotPixels(shot, canvas_.left, canvas_.top, canvas_.right, canvas_.bottom); };
        p_.ShotDrawn(shot);
        const std::vector<guchar> before = sheet();
        std::vector<guchar> last;
        Xdo(drag);
        const bool drawn = p_.ShotDrawnUntil(shot, [&] {
            std::vector<guchar> now = sheet();
            const bool still = now != before && now == last;
            last = std::move(now);
            return p_.s.question || still;
        });
        unlink(shot.c_str());
        if (p_.s.question) {
            ADD_FAILURE() << "relation kind " << kind << " refused: " << p_.s.questionText;
            p_.AnswerDefault();
            return false;
        }
        if (!drawn) {
            ADD_FAILURE() << "relation kind " << kind << " was not drawn";
            return false;
        }
        return Item(0);
    }

private:
    std::string UndoText(const State& q) const
    {
        return Program::Has(q, title_, 32026) ? Program::Item(q, title_, 32026).text : "";
    }

    static constexpr int kCut = 32027;   // the Edit menu's Cut

    Program& p_;
    std::string title_;
    Pane palette_;
    Pane canvas_;
};

// A category "Vaults" made under the top one (Project > New > Category) from the manager, checked
// out, with its class diagram "VaultPlan" opened (kVaultPlan) and a class of that name placed in
// it: the category's one unsaved change.
constexpr const char* kVaultPlan = "Vaults : VaultPlan";
inline bool PlaceClassInVaults(Program& p, const std::string& name)
{
    if (!p.ToFront(Program::kManager) || !p.Choose(Program::kManager, 20147, 20306, 20303) || !p.Answer("Vaults") ||
        !p.ClickCategory(1, "\"Vaults\", below the top category") || !p.CheckOut() ||
        !p.NewDiagram(20304, "VaultPlan") || !p.OpenDocument(0, kVaultPlan))
        return false;
    DiagramWindow plan(p, kVaultPlan);
    return plan.Find() && plan.PlaceClass(0, 200, 150, name);
}

}  // namespace gtkprobe
