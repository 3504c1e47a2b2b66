// Windows of this process in GTK on an X display: the toolkit started (with a bare task window or
// with the application's top-level window), waits that run the toolkit's loop, a user's steps in
// that loop and in a modal dialog's, clicks on widgets, and what the screen shows of a window
// against its raster.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagrams/bchcat.h"
#include "framework/dialog.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "gtk_probe.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "project/bchcls.h"

namespace gtkwin {

// GTK started without animations: screenshots show states, not the fades between them. Run it
// under ASSERT_NO_FATAL_FAILURE.
inline void StartGtk()
{
    // A test stopped by a failure left its session running: it goes first, so that one failure
    // stays one failure and is not every later test's too.
    if (xvtp_task_win() != NULL_WIN) {
        xvtp_reset();
        xvtp_gtk_stop();
    }
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
}

// GTK started without animations, and a bare task window ("Brenik") whose handler does nothing.
// Run it under ASSERT_NO_FATAL_FAILURE.
inline void StartTask()
{
    ASSERT_NO_FATAL_FAILURE(StartGtk());
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    ASSERT_NE(xvtp_app_start(0, nullptr, [](WINDOW, EVENT*) -> long { return 0; }, &cfg), NULL_WIN);
}

// GTK and a bare task window started for each test, with the persistent classes of the model that
// the specification dialogs edit, and stopped after it.
class BchDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartTask());
        RegisterBchModelClasses();
        RegisterBchCatClasses();
    }
    void TearDown() override
    {
        xvtp_reset();
        xvtp_gtk_stop();
    }
};

// GTK started without animations, and the task window ("Brenik", menu bar 20126) opened with a
// top-level window as gApp. Run it under ASSERT_NO_FATAL_FAILURE.
inline void StartApp(DVTopLevelWindow*& app)
{
    app = nullptr;
    gApp = nullptr;   // an earlier test's application window went with its xvtp_reset
    ASSERT_NO_FATAL_FAILURE(StartGtk());
    app = new DVTopLevelWindow;
    app->SetTitle("Brenik");
    gApp = app;
    XVT_CONFIG cfg{};
    cfg.menu_bar_ID = 20126;
    cfg.taskwin_title = "Brenik";
    ASSERT_NE(xvtp_app_start(0, nullptr, DispatchEvent, &cfg), NULL_WIN);
}

// Runs the toolkit's loop until cond holds, however long that takes; false when it never does
// (after seconds, a guard).
inline bool WaitUntil(const std::function<bool()>& cond, int seconds = gtkprobe::kPatience)
{
    const gint64 until = gtkprobe::Deadline(seconds);
    while (!cond()) {
        if (g_get_monotonic_time() > until)
            return false;
        xvt_app_process_pending_events();
        g_usleep(2000);
    }
    return true;
}

// Runs the toolkit's loop until nothing is left for it to do: what the windows show laid out and
// painted, for a picture of the state a test waited for.
inline void Settle()
{
    WaitUntil([] { return !g_main_context_pending(nullptr); });
}

// How many pixels of what the client area of win shows differ from the window's raster (as
// 0xRRGGBB), or, given a pane of win, from the pane's raster where the pane stands; -1 while the
// raster does not fit where it should show.
inline int DifferingPixels(WINDOW win, WINDOW pane = NULL_WIN)
{
    GtkWidget* area = xvtp_gtk_area(win);
    XvtPixels raster = xvtp_win_pixels(pane != NULL_WIN ? pane : win);
    RCT at{0, 0, 0, 0};
    if (pane != NULL_WIN)
        xvt_vobj_get_outer_rect(pane, &at);
    int w = gtk_widget_get_allocated_width(area);
    int h = gtk_widget_get_allocated_height(area);
    if (pane == NULL_WIN ? (w != raster.width || h != raster.height)
                         : (at.left < 0 || at.top < 0 || at.left + raster.width > w || at.top + raster.height > h))
        return -1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    int differ = 0;
    for (int y = 0; y < raster.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      (at.top + y) * cairo_image_surface_get_stride(s));
        for (int x = 0; x < raster.width; ++x)
            if ((row[at.left + x] & 0xFFFFFFu) != (raster.At(x, y) & 0xFFFFFFu))
                ++differ;
    }
    cairo_surface_destroy(s);
    return differ;
}

// Whether GTK shows win's window and the window manager gave it the keyboard.
inline bool Active(WINDOW win)
{
    GtkWidget* top = xvtp_gtk_toplevel(win);
    return top != nullptr && gtk_widget_get_mapped(top) && gtk_window_is_active(GTK_WINDOW(top));
}

// Whether win's window stands settled where and as large as it will stay (xvtp_gtk_settled, which
// a question's GtkWindow is judged by as well): every judgment of a window's place or size, or of
// where its controls lie, is made once it holds, never only once the window is placed.
inline bool Settled(WINDOW win) { return xvtp_gtk_settled(xvtp_gtk_toplevel(win)); }

// Whether the open question (a message box, a prompt) is shown with the keyboard.
inline bool QuestionActive()
{
    GtkWidget* q = xvtp_gtk_open_question();
    return q != nullptr && gtk_widget_get_mapped(q) && GTK_IS_WINDOW(q) && gtk_window_is_active(GTK_WINDOW(q));
}

inline std::string WindowsText();   // what the windows show, for a failure's message (below)

// Runs the toolkit's loop until win, or the open question, has the keyboard; false, with a
// failure, when it has not within the time. Keys typed before then go to whichever window had
// it: one that is closing, or the one the window manager has not yet taken it from.
inline bool WaitForKeys(WINDOW win, int seconds = gtkprobe::kPatience)
{
    if (WaitUntil([win] { return Active(win); }, seconds))
        return true;
    ADD_FAILURE() << "waiting for the keyboard in " << (xvtp_win(win) != nullptr ? xvtp_win(win)->title : "a window gone")
                  << "\n" << WindowsText();
    return false;
}
inline bool WaitForQuestionKeys(int seconds = gtkprobe::kPatience)
{
    if (WaitUntil(QuestionActive, seconds))
        return true;
    ADD_FAILURE() << "waiting for the keyboard in a question\n" << WindowsText();
    return false;
}

// The display's time of the latest key press that a widget of this process was given (noted by a
// hook on every widget's key presses, set with the first key that SendKey gives), and of the latest
// key that SendKey gave.
inline guint32& LatestKeyTaken()
{
    static guint32 latest = 0;
    return latest;
}
inline unsigned long& LatestKeySent()
{
    static unsigned long sent = 0;
    return sent;
}
// Whether the key that SendKey gave last has yet to be found taken (KeyTaken).
inline bool& KeyOutstanding()
{
    static bool outstanding = false;
    return outstanding;
}

// Sets, once, the hook that notes the time of every key press a widget of this process is given.
inline void WatchKeys()
{
    static bool noting = false;
    if (!noting) {
        noting = true;
        g_signal_add_emission_hook(
            g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0,
            +[](GSignalInvocationHint*, guint n, const GValue* values, gpointer) -> gboolean {
                if (n > 1 && G_VALUE_HOLDS(&values[1], GDK_TYPE_EVENT))
                    if (const auto* e = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]))) {
                        const guint32 t = gdk_event_get_time(e);
                        if (t != GDK_CURRENT_TIME && t > LatestKeyTaken())
                            LatestKeyTaken() = t;
                    }
                return TRUE;
            },
            nullptr, nullptr);
    }
}
// One key (xdotool's name for it, with its modifiers: "Tab", "shift+Tab") given through the X
// server as a user's keyboard gives it, its time noted (see KeyTaken); false, with a failure, when
// xdotool cannot give it. Usable from a step of a Script: it does not wait.
inline bool SendKey(const std::string& key)
{
    WatchKeys();
    LatestKeySent() = gtkprobe::ServerTime();
    KeyOutstanding() = true;
    if (!gtkprobe::Xdo({"key", key})) {
        KeyOutstanding() = false;
        ADD_FAILURE() << "xdotool could not give the key " << key;
        return false;
    }
    return true;
}

// Whether the last key that SendKey gave has been taken, and all it did done (true as well when
// none is outstanding): a widget of this process was given it, and the toolkit has no action of
// the user's left to take.
inline bool LastKeyTaken()
{
    // (A question of GTK's own takes its keys itself: what the toolkit has queued meanwhile waits
    // for its answer.)
    if (KeyOutstanding() && LatestKeyTaken() >= LatestKeySent() &&
        (xvtp_gtk_open_question() != nullptr || (xvtp_input_size() == 0 && xvtp_queue_size() == 0)))
        KeyOutstanding() = false;
    return !KeyOutstanding();
}

// The keys that SendKeys has still to give, one xdotool command each.
inline std::vector<std::vector<std::string>>& KeysToGive()
{
    static std::vector<std::vector<std::string>> keys;
    return keys;
}

// Whether every key given with SendKey and SendKeys has been taken and all it did done: what the
// keys did (the focus moved on, a text changed) is looked at from then on, not while they are
// under way.
inline bool KeyTaken() { return KeysToGive().empty() && LastKeyTaken(); }

// Keys as xdotool's commands give them (see gtkprobe::Program::KeySteps), given from this
// process's loop one key or character at a time, each once the one before is taken (LastKeyTaken).
// Usable from a step of a Script, whose next step waits for the last (KeyTaken). False, with a
// failure, when they cannot be given.
inline bool SendKeys(const std::vector<std::string>& keys)
{
    std::vector<std::vector<std::string>> steps;
    if (!gtkprobe::Program::KeySteps(keys, &steps))
        return false;
    WatchKeys();
    const bool idle = KeysToGive().empty();
    KeysToGive().insert(KeysToGive().end(), steps.begin(), steps.end());
    if (idle && !KeysToGive().empty())
        g_timeout_add(5, [](gpointer) -> gboolean {
            if (KeysToGive().empty())
                return G_SOURCE_REMOVE;
            if (!LastKeyTaken())
                return G_SOURCE_CONTINUE;
            const std::vector<std::string> next = KeysToGive().front();
            KeysToGive().erase(KeysToGive().begin());
            if (next[0] == "key") {
                SendKey(next[1]);
            } else {
                LatestKeySent() = gtkprobe::ServerTime();
                KeyOutstanding() = true;
                gtkprobe::Xdo(next);
            }
            return KeysToGive().empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        }, nullptr);
    return true;
}

// What this process's windows show now, for a failure's message: each window with whether it is
// shown, has the keyboard and which control has the focus, and the open question.
inline std::string WindowsText()
{
    std::string r = "the windows:";
    for (WINDOW w : {xvtp_task_win(), xvtp_front_window()}) {
        XvtWindow* x = xvtp_win(w);
        if (x == nullptr)
            continue;
        GtkWidget* top = xvtp_gtk_toplevel(w);
        r += "\n  \"" + x->title + "\"" + (top != nullptr && gtk_widget_get_mapped(top) ? "" : " hidden") +
             (Active(w) ? " with the keyboard" : "") + (w == xvtp_front_window() ? " in front" : "");
    }
    if (xvtp_front_window() != NULL_WIN && xvt_vobj_get_type(xvtp_front_window()) == WD_MODAL) {
        // (the id of the control with the focus, see FocusedId below)
        XvtWindow* x = xvtp_win(xvtp_front_window());
        GtkWidget* top = xvtp_gtk_toplevel(xvtp_front_window());
        GtkWidget* f = top != nullptr ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        for (XvtWindow* k : x->children)
            if (GtkWidget* c = xvtp_gtk_control(k); c != nullptr && f != nullptr && (c == f || gtk_widget_is_ancestor(f, c)))
                r += ", its focus on control " + std::to_string(k->ctl.id);
    }
    if (xvtp_gtk_open_question() != nullptr)
        r += std::string("\n  a question") + (QuestionActive() ? " with the keyboard" : "");
    r += "\n  actions still to take: " + std::to_string(xvtp_input_size() + xvtp_queue_size());
    return r;
}

// Keys typed as a user types them (xdotool's commands key and type, see SendKeys) into win, or
// into the open question, once it has the keyboard: one key at a time, each once this process has
// taken the one before and done what it does with it; the last taken too on return. False, with a
// failure, when a key is not taken.
inline bool KeysOneByOne(const std::vector<std::string>& keys)
{
    if (!SendKeys(keys))
        return false;
    if (WaitUntil(KeyTaken))
        return true;
    ADD_FAILURE() << "waiting for the keys taken, one by one: timed out with " << KeysToGive().size()
                  << " still to give\n" << WindowsText();
    return false;
}
inline bool KeysTo(WINDOW win, const std::vector<std::string>& keys)
{
    return WaitForKeys(win) && KeysOneByOne(keys);
}
inline bool KeysToQuestion(const std::vector<std::string>& keys)
{
    return WaitForQuestionKeys() && KeysOneByOne(keys);
}

// The root-window place of a widget's centre; false when it is not shown.
inline bool RootCentre(GtkWidget* w, int* x, int* y)
{
    if (w == nullptr || !gtk_widget_get_mapped(w))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int ox = 0, oy = 0, tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    if (!gtk_widget_translate_coordinates(w, top, gtk_widget_get_allocated_width(w) / 2,
                                          gtk_widget_get_allocated_height(w) / 2, &tx, &ty))
        return false;
    *x = ox + tx;
    *y = oy + ty;
    return true;
}

// A click of the mouse on the middle of a shown widget, through the X server; false (and no
// click) when the widget is not shown.
inline bool ClickWidget(GtkWidget* w)
{
    int x = 0, y = 0;
    if (!RootCentre(w, &x, &y))
        return false;
    gtkprobe::Click(x, y);
    return true;
}

// A click into widget w (a field, a window's client area) as a user clicks into what is to take
// the keys before typing, and the wait until w has them: w took the click's release, has the
// focus, and its window the keyboard. While the window manager hands the keyboard from a window to
// one it has just mapped, the keyboard may for some tens of milliseconds follow the pointer, after
// GTK already shows the new window active: a key typed then goes to the window under the pointer,
// which after the click is w's. False, with a failure, when w is not shown or never gets the keys.
inline bool ClickToType(GtkWidget* w)
{
    // Seen by an emission hook, which runs whatever the widget's own handlers answer.
    struct Watch {
        GtkWidget* widget;
        bool released;
    } watch{w, false};
    const guint signal = g_signal_lookup("button-release-event", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
            auto* seen = static_cast<Watch*>(data);
            if (g_value_get_object(&params[0]) == seen->widget)
                seen->released = true;
            return TRUE;
        },
        &watch, nullptr);
    int x = 0, y = 0;
    bool ok = RootCentre(w, &x, &y) && gtkprobe::FakeClick(x, y, 1);
    if (!ok)
        ADD_FAILURE() << "no click into a widget: it is not shown, or the display takes no made-up input";
    else if (!(ok = WaitUntil([&] {
                   GtkWidget* top = gtk_widget_get_toplevel(w);
                   return watch.released && gtk_widget_has_focus(w) && GTK_IS_WINDOW(top) &&
                          gtk_window_is_active(GTK_WINDOW(top));
               })))
        ADD_FAILURE() << "waiting for the keyboard in the widget clicked into";
    g_signal_remove_emission_hook(signal, hook);
    return ok;
}

// A click of the mouse on row `row` of a shown list box's tree view, through the X server; false
// (and no click) when the view is not shown.
inline bool ClickRow(GtkWidget* view, int row)
{
    if (!gtk_widget_get_mapped(view))
        return false;
    GtkTreePath* p = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle r;
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), p, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0), &r);
    gtk_tree_path_free(p);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view)), &ox, &oy);
    gtkprobe::Click(ox + r.x + r.width / 2, oy + r.y + r.height / 2);
    return true;
}

// Steps a user takes while the program runs the toolkit's loop, a modal dialog's nested loop
// included: run from a GLib timeout, each step waits until its condition holds, then acts (one
// step a tick). A step that types waits in its condition for the window that takes the keys to
// have them (Active, QuestionActive; RunModal's steps wait for the dialog's), or types through
// KeysTo; a key given with SendKey is taken before the next step's condition is looked at. A step still waiting after seconds (a guard: each step waits as long as the program
// takes) is a failure: what OnGiveUp was given runs, and a modal dialog still open then is
// destroyed so that its loop returns.
class Script {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;   // null: at once
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps, int seconds = gtkprobe::kPatience)
        : steps_(std::move(steps)), seconds_(seconds)
    {
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script()
    {
        if (source_ != 0)
            g_source_remove(source_);
    }
    // What to do besides when a step waits in vain (tell what the windows hold, end a loop).
    void OnGiveUp(std::function<void()> giveUp) { giveUp_ = std::move(giveUp); }
    // Tells each step on stderr as it is taken, with the seconds since Start.
    void Trace() { trace_ = true; }
    void Start()
    {
        start_ = g_get_monotonic_time();
        until_ = gtkprobe::Deadline(seconds_);
        source_ = g_timeout_add(20, Tick, this);
    }
    bool Done() const { return next_ == steps_.size(); }
    bool Over() const { return source_ == 0; }
    bool GaveUp() const { return gaveUp_; }
    // What the next step waits for; empty once all are taken.
    std::string Waiting() const { return Done() ? std::string() : steps_[next_].what; }

private:
    static gboolean Tick(gpointer data)
    {
        auto* s = static_cast<Script*>(data);
        if (s->next_ < s->steps_.size()) {
            Step& step = s->steps_[s->next_];
            // A key that a step gave (SendKey) is taken, and all it did done, before the next step
            // looks at what it did: a state seen while the key is under way is not its outcome.
            if (!s->gaveUp_ && KeyTaken() && (!step.ready || step.ready())) {
                ++s->next_;
                s->until_ = gtkprobe::Deadline(s->seconds_);
                if (s->trace_)
                    std::fprintf(stderr, "%6.2f s  %s\n", double(g_get_monotonic_time() - s->start_) / 1e6,
                                 step.what.c_str());
                if (step.act)
                    step.act();
                return G_SOURCE_CONTINUE;
            }
            if (!s->gaveUp_ && g_get_monotonic_time() < s->until_)
                return G_SOURCE_CONTINUE;
            if (!s->gaveUp_) {
                ADD_FAILURE() << "still waiting for " << step.what << "\n" << WindowsText();
                s->gaveUp_ = true;
                if (s->giveUp_)
                    s->giveUp_();
            }
            // A question still open would hold its loop for ever: it is answered first, and the
            // dialog goes at a later tick, once the question is gone.
            if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q)) {
                gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
                return G_SOURCE_CONTINUE;
            }
            WINDOW front = xvtp_front_window();
            if (front != NULL_WIN && xvt_vobj_get_type(front) == WD_MODAL)
                xvt_vobj_destroy(front);
        }
        s->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    std::vector<Step> steps_;
    int seconds_;
    size_t next_ = 0;
    gint64 start_ = 0;
    gint64 until_ = 0;
    guint source_ = 0;
    bool gaveUp_ = false;
    bool trace_ = false;
    std::function<void()> giveUp_;
};

// The id of the control of dialog dlg that has GTK's keyboard focus; -1 when none has.
inline int FocusedId(WINDOW dlg)
{
    XvtWindow* w = xvtp_win(dlg);
    GtkWidget* top = xvtp_gtk_toplevel(dlg);
    GtkWidget* f = top != nullptr ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    if (w == nullptr || f == nullptr)
        return -1;
    for (XvtWindow* k : w->children) {
        GtkWidget* c = xvtp_gtk_control(k);
        if (c != nullptr && (c == f || gtk_widget_is_ancestor(f, c)))
            return k->ctl.id;
    }
    return -1;
}

// The modal dialog in front with the keyboard focus; NULL_WIN while there is none.
inline WINDOW FrontModal()
{
    WINDOW front = xvtp_front_window();
    return front != NULL_WIN && xvt_vobj_get_type(front) == WD_MODAL && Active(front) ? front : NULL_WIN;
}

// Creates the modal dialog d and takes the user's steps in its loop, each once the dialog is in
// front with the focus (FrontModal answers it then); every step is taken before the dialog
// closes, and a step that waits in vain takes the dialog down.
inline void RunModal(DVDialog* d, std::vector<Script::Step> steps, int seconds = gtkprobe::kPatience)
{
    for (Script::Step& step : steps)
        step.ready = [ready = std::move(step.ready)] { return FrontModal() != NULL_WIN && (!ready || ready()); };
    Script user(std::move(steps), seconds);
    user.Start();
    EXPECT_NE(d->Create(), 0);
    EXPECT_TRUE(user.Done());
}

// RunModal for steps the last of which closes the dialog: after them the user waits for the
// dialog to close (closed names that wait), and a dialog still open at the deadline is a failure
// and is taken down.
inline void RunModalUntilClosed(DVDialog* d, std::vector<Script::Step> steps, const std::string& closed,
                                int seconds = gtkprobe::kPatience)
{
    for (Script::Step& step : steps)
        step.ready = [ready = std::move(step.ready)] { return FrontModal() != NULL_WIN && ready(); };
    steps.push_back({closed, [] { return false; }, nullptr});
    Script user(std::move(steps), seconds);
    user.Start();
    EXPECT_NE(d->Create(), 0);
    EXPECT_EQ(user.Waiting(), closed);
}

}  // namespace gtkwin
