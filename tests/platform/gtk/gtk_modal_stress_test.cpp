// Menus, dialogs and their windows of this process opened and closed in quick succession, with GTK
// criticals fatal. A user whose steps a seeded generator draws works the windows with real keys and
// clicks (through the X server, so that the window manager and GTK's grabs take them as they take a
// user's): F10, the arrows, Return and Escape in menus and dialogs, clicks on menu titles and on
// dialogs' buttons and drop-down lists, double clicks that open a modal dialog over a window (as a
// shape's does), the window manager's close; the program meanwhile opens and closes windows, opens
// modeless dialogs and rebuilds menu bars. A step is at times several given at once, before the
// program takes the first. After each step the user waits for its state: the program has taken
// every action, GTK has no event left and every window shows where it stays. No menu or close of a
// window behind a modal dialog may reach it, and no window may go while the code that opened a
// dialog over it waits. The seeds are those the test ran with when it found a fault;
// BRENIK_STRESS_SEEDS (seeds separated by commas) and BRENIK_STRESS_STEPS run others, and
// BRENIK_STRESS_TRACE tells each step on stderr as it is taken.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/drive.h"
#include "resources/menus.h"
#include "resources/templates.h"

namespace {

using namespace gtkprobe;

enum : int {
    kMenuBar = 9741,
    kDialog = 9742,
    kFile = 1000, kNew, kOpenDialog, kModeless, kAsk, kClose,
    kEdit = 1100, kCheckA, kCheckB, kCheckC, kMore, kOne, kTwo,
    kOk = 1, kCancel = 2, kField = 3, kDrop = 4, kNested = 5,
};
constexpr int kMaxDocuments = 4;
constexpr int kMaxNesting = 3;

void AddResources()
{
    ResMenuBar bar;
    bar.id = kMenuBar;
    bar.menus = {ResSubmenu(kFile, "~File",
                            {ResItem(kNew, "~New\tCtrl+N"), ResItem(kOpenDialog, "~Dialog..."),
                             ResItem(kModeless, "~Modeless"), ResItem(kAsk, "~Ask"), ResItem(kClose, "~Close")}),
                 ResSubmenu(kEdit, "~Edit",
                            {ResItem(kCheckA, "Check ~A"), ResItem(kCheckB, "Check ~B"), ResItem(kCheckC, "Check ~C"),
                             ResSubmenu(kMore, "~More", {ResItem(kOne, "~One"), ResItem(kTwo, "~Two")})})};
    ResAddMenuBar(bar);
    using K = ResCtlKind;
    ResAddTemplate(ResDialog(kDialog, "Stress", 200, 90,
                             {ResCtl(K::Edit, kField, "", 10, 6, 120, 12), ResCtl(K::ListButton, kDrop, "", 10, 24, 100, 12),
                              ResCtl(K::PushButton, kNested, "More", 10, 66, 50, 14),
                              ResCtl(K::PushButton, kOk, "OK", 80, 66, 50, 14, kResCtlDefault),
                              ResCtl(K::PushButton, kCancel, "Cancel", 140, 66, 50, 14)}));
}

bool ModalRuns() { return !xvtp_core().modalStack.empty(); }

// What the program's windows and dialogs do, and what the user's steps must never bring about.
struct App {
    int behind = 0;          // input that reached a window behind a running modal dialog
    int freedUnder = 0;      // windows gone while the code that opened a dialog over them waited
    int dialogs = 0;         // modal dialogs opened
    int documents = 0;       // document windows made
    std::set<WINDOW> closedByProgram;

    static App& Get()
    {
        static App p;
        return p;
    }

    static long Dialog(WINDOW w, EVENT* e)
    {
        switch (e->type) {
        case E_CREATE: {
            WINDOW drop = xvt_win_get_ctl(w, kDrop);
            for (const char* s : {"public", "protected", "private"})
                xvt_list_add(drop, -1, s);
            break;
        }
        case E_CONTROL:
            if (e->v.ctl.id == kOk || e->v.ctl.id == kCancel)
                xvt_vobj_destroy(w);
            else if (e->v.ctl.id == kNested && xvtp_core().modalStack.size() < kMaxNesting)
                Get().OpenDialog();
            break;
        case E_CLOSE:
            xvt_vobj_destroy(w);
            break;
        default:
            break;
        }
        return 0;
    }

    void OpenDialog()
    {
        ++dialogs;
        xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, Dialog, nullptr);
    }

    // A command of a window's menu bar; the task window's too.
    void Command(WINDOW w, MENU_TAG tag)
    {
        if (ModalRuns())
            ++behind;
        switch (tag) {
        case kNew: NewDocument(); break;
        case kOpenDialog: OpenDialog(); break;
        case kModeless: xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, Dialog, nullptr); break;
        case kAsk: xvt_dm_post_ask("Yes", "No", nullptr, "Go on?"); break;
        case kClose:
            if (w != xvtp_task_win())
                xvt_vobj_destroy(w);
            break;
        case kCheckA:
        case kCheckB:
        case kCheckC: {
            XvtMenuState st;
            if (xvtp_menu_item(w, tag, &st))
                xvt_menu_set_item_checked(w, tag, st.checked ? FALSE : TRUE);
            break;
        }
        default: break;
        }
    }

    // A window's double click opens a modal dialog over it, as a shape's does, and the code that
    // opened it goes on with the window once it returns.
    void DoubleClick(WINDOW w)
    {
        if (ModalRuns())
            ++behind;
        OpenDialog();
        if (xvt_vobj_is_valid(w) == FALSE && closedByProgram.count(w) == 0)
            ++freedUnder;
    }

    static long Document(WINDOW w, EVENT* e)
    {
        switch (e->type) {
        case E_CLOSE:
            if (ModalRuns())
                ++Get().behind;
            xvt_vobj_destroy(w);
            break;
        case E_MOUSE_DBL: Get().DoubleClick(w); break;
        case E_COMMAND: Get().Command(w, e->v.cmd.tag); break;
        default: break;
        }
        return 0;
    }

    static long Task(WINDOW w, EVENT* e)
    {
        if (e->type == E_COMMAND)
            Get().Command(w, e->v.cmd.tag);
        else if (e->type == E_MOUSE_DBL)
            Get().DoubleClick(w);
        return 0;   // E_QUIT: the run goes on
    }

    void NewDocument()
    {
        if (Documents().size() >= kMaxDocuments)
            return;
        const int k = documents++ % 6;
        RCT r{static_cast<int16_t>(60 + 50 * k), static_cast<int16_t>(80 + 70 * k), static_cast<int16_t>(360 + 50 * k),
              static_cast<int16_t>(520 + 70 * k)};
        xvt_win_create(W_DOC, &r, ("Document " + std::to_string(documents)).c_str(), kMenuBar, xvtp_task_win(),
                       WSF_SIZE | WSF_CLOSE, EM_ALL, Document, nullptr);
    }

    static std::vector<WINDOW> Documents()
    {
        std::vector<WINDOW> r;
        for (WINDOW w : xvtp_windows())
            if (xvt_vobj_get_type(w) == W_DOC && xvt_vobj_get_parent(w) == xvtp_task_win())
                r.push_back(w);
        return r;
    }
};

// Where a widget's middle shows on the root window; false when it does not show.
bool Place(GtkWidget* w, int* x, int* y) { return w != nullptr && gtkwin::RootCentre(w, x, y); }

// The user: one step at a time from the seed, each taken once the one before has come to rest.
class User {
public:
    User(unsigned seed, int steps) : rng_(seed), steps_(steps) {}
    ~User()
    {
        if (source_ != 0)
            g_source_remove(source_);
    }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void Start()
    {
        trace_ = std::getenv("BRENIK_STRESS_TRACE") != nullptr;
        deadline_ = Deadline(kStepSeconds);
        source_ = g_timeout_add(2, Tick, this);
    }
    bool Over() const { return source_ == 0; }
    int Taken() const { return taken_; }
    const std::string& Failure() const { return failure_; }

private:
    static constexpr gint64 kStepSeconds = 120;   // a step that never comes to rest is a failure

    static gboolean Tick(gpointer data)
    {
        auto* u = static_cast<User*>(data);
        if (!u->failure_.empty())
            return u->GiveUp();
        if (!u->Rested()) {
            u->restedTicks_ = 0;
            if (g_get_monotonic_time() < u->deadline_)
                return G_SOURCE_CONTINUE;
            return u->GiveUp();
        }
        // At rest at two ticks in a row: a window's place is known to stay only at the second look
        // (xvtp_gtk_settled).
        if (++u->restedTicks_ < 2)
            return G_SOURCE_CONTINUE;
        u->restedTicks_ = 0;
        u->deadline_ = Deadline(kStepSeconds);
        if (u->taken_ < u->steps_) {
            u->Step();
            return G_SOURCE_CONTINUE;
        }
        if (u->WindDown())
            return G_SOURCE_CONTINUE;
        u->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    // Nothing is left to happen: the program has taken every action, GTK every event, and each
    // window shows where it stays (the open question's, when one is open: the program waits in it).
    bool Rested()
    {
        GdkDisplay* d = gdk_display_get_default();
        gdk_display_sync(d);
        if (gdk_events_pending())
            return false;
        if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q))
            return xvtp_gtk_settled(q);
        if (xvtp_input_size() != 0 || xvtp_queue_size() != 0)
            return false;
        for (WINDOW w : xvtp_windows()) {
            GtkWidget* top = xvtp_gtk_toplevel(w);
            if (top != nullptr && xvt_vobj_is_visible(w) && !gtkwin::Settled(w))
                return false;
        }
        return true;
    }

    unsigned Pick(unsigned n) { return n == 0 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

    // The shown windows with a GTK window of their own: the task window, documents, dialogs.
    static std::vector<WINDOW> Shown(bool dialogs)
    {
        std::vector<WINDOW> r;
        for (WINDOW w : xvtp_windows()) {
            GtkWidget* top = xvtp_gtk_toplevel(w);
            const WIN_TYPE t = xvt_vobj_get_type(w);
            if (top != nullptr && gtk_widget_get_mapped(top) && ((t == WD_MODAL || t == WD_MODELESS) == dialogs))
                r.push_back(w);
        }
        return r;
    }

    void Say(const std::string& what)
    {
        log_.push_back(what);
        if (log_.size() > 40)
            log_.pop_front();
        if (trace_)
            std::fprintf(stderr, "step %d: %s\n", taken_, what.c_str());
    }

    void Key(const std::string& key)
    {
        Say("key " + key);
        FakeKey(key);
    }

    void ClickOn(GtkWidget* w, int count, const std::string& what)
    {
        int x = 0, y = 0;
        if (!Place(w, &x, &y))
            return;
        Say((count == 2 ? "double click on " : "click on ") + what);
        FakeClick(x, y, count);
    }

    void ByProgram(const std::string& what, std::function<void()> action)
    {
        Say(what);
        xvtp_queue_input(std::move(action));
    }

    // One thing a user or the program does.
    void Primitive()
    {
        switch (Pick(14)) {
        case 0: Key("F10"); break;
        case 1:
        case 2: Key("Escape"); break;
        case 3: Key(std::vector<std::string>{"Down", "Right", "Left", "Up"}[Pick(4)]); break;
        case 4: Key("Return"); break;
        case 5: Key(Pick(2) == 0 ? "ctrl+n" : "Tab"); break;
        case 6: Key("alt+F4"); break;
        case 7: {   // a menu title of a window
            std::vector<WINDOW> tops = Shown(false);
            if (!tops.empty()) {
                WINDOW w = tops[Pick(tops.size())];
                const MENU_TAG tag = Pick(2) == 0 ? kFile : kEdit;
                ClickOn(xvtp_gtk_menu_item(w, tag), 1, xvtp_win(w)->title + "'s menu " + std::to_string(tag));
            }
            break;
        }
        case 8:
        case 9: {   // a double click on a window, which opens a dialog over it
            std::vector<WINDOW> tops = Shown(false);
            if (!tops.empty()) {
                WINDOW w = tops[Pick(tops.size())];
                ClickOn(xvtp_gtk_area(w), 2, xvtp_win(w)->title);
            }
            break;
        }
        case 10: {   // a control of a dialog: a button, or the drop-down list
            std::vector<WINDOW> dialogs = Shown(true);
            if (!dialogs.empty()) {
                WINDOW d = dialogs[Pick(dialogs.size())];
                const int id = std::vector<int>{kOk, kCancel, kNested, kDrop, kNested}[Pick(5)];
                ClickOn(xvtp_gtk_control(xvt_win_get_ctl(d, id)), 1, "control " + std::to_string(id) + " of a dialog");
            }
            break;
        }
        case 11:
            ByProgram("the program opens a window", [] { App::Get().NewDocument(); });
            break;
        case 12: {
            const MENU_TAG tag = kCheckA + Pick(3);
            const int which = static_cast<int>(Pick(kMaxDocuments + 1));
            ByProgram("the program changes the check marks of a menu bar", [tag, which] {
                std::vector<WINDOW> all = App::Documents();
                all.push_back(xvtp_task_win());
                WINDOW w = all[static_cast<size_t>(which) % all.size()];
                XvtMenuState st;
                if (xvtp_menu_item(w, tag, &st)) {
                    xvt_menu_set_item_checked(w, tag, st.checked ? FALSE : TRUE);
                    xvt_menu_set_item_enabled(w, kAsk, st.checked ? TRUE : FALSE);
                }
            });
            break;
        }
        default: {
            const int which = static_cast<int>(Pick(kMaxDocuments));
            const bool modeless = Pick(2) == 0;
            ByProgram(modeless ? "the program opens a modeless dialog" : "the program closes a window", [which, modeless] {
                if (modeless) {
                    xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, App::Dialog, nullptr);
                    return;
                }
                std::vector<WINDOW> docs = App::Documents();
                if (docs.empty())
                    return;
                WINDOW w = docs[static_cast<size_t>(which) % docs.size()];
                App::Get().closedByProgram.insert(w);
                xvt_vobj_destroy(w);
            });
            break;
        }
        }
    }

    // One step: a thing done, or at times two to four done at once, before the program takes
    // the first.
    void Step()
    {
        ++taken_;
        const unsigned n = Pick(4) == 0 ? 2 + Pick(3) : 1;
        for (unsigned i = 0; i < n; ++i)
            Primitive();
    }

    // After the steps: the open question answered Cancel, and the dialogs closed as their close
    // boxes close them, the innermost first. False once none is open.
    bool WindDown()
    {
        if (++windDown_ > 100) {
            failure_ = "the questions and dialogs did not go at the end";
            return true;
        }
        if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q)) {
            Say("the question is answered Cancel");
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
            return true;
        }
        if (!ModalRuns())
            return false;
        WINDOW inner = xvtp_core().modalStack.back();
        ByProgram("the dialog in front is closed", [inner] { xvtp_close(inner); });
        return true;
    }

    // A step that never came to rest is a failure that tells the last steps; what is open goes.
    gboolean GiveUp()
    {
        if (failure_.empty()) {
            std::ostringstream out;
            out << "no rest after step " << taken_ << " (input " << xvtp_input_size() << ", events "
                << xvtp_queue_size() << ", modal " << xvtp_core().modalStack.size() << "); the last steps:";
            for (const std::string& s : log_)
                out << "\n  " << s;
            failure_ = out.str();
        }
        // A question or dialog left open would hold its loop for ever.
        if (GtkWidget* q = xvtp_gtk_open_question(); q != nullptr && gtk_widget_get_visible(q)) {
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
            return G_SOURCE_CONTINUE;
        }
        if (ModalRuns()) {
            xvt_vobj_destroy(xvtp_core().modalStack.back());
            return G_SOURCE_CONTINUE;
        }
        source_ = 0;
        return G_SOURCE_REMOVE;
    }

    std::mt19937 rng_;
    int steps_;
    int taken_ = 0;
    int restedTicks_ = 0;
    int windDown_ = 0;
    bool trace_ = false;
    guint source_ = 0;
    gint64 deadline_ = 0;
    std::deque<std::string> log_;
    std::string failure_;
};

std::vector<unsigned> Seeds()
{
    std::vector<unsigned> seeds = {71, 3, 4};
    if (const char* s = std::getenv("BRENIK_STRESS_SEEDS")) {
        seeds.clear();
        std::istringstream in(s);
        std::string one;
        while (std::getline(in, one, ','))
            seeds.push_back(static_cast<unsigned>(std::strtoul(one.c_str(), nullptr, 10)));
    }
    return seeds;
}

int Steps()
{
    const char* s = std::getenv("BRENIK_STRESS_STEPS");
    return s != nullptr ? std::atoi(s) : 1000;
}

TEST(GtkModalStress, MenusDialogsAndWindowsInQuickSuccessionRaiseNoCriticalAndReachNothingBehindADialog)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(FakeKey("Shift_L")) << "the display fakes no input (XTest)";
    for (unsigned seed : Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NO_FATAL_FAILURE(gtkwin::StartGtk());
        AddResources();
        App::Get() = App();
        XVT_CONFIG cfg{};
        cfg.menu_bar_ID = kMenuBar;
        cfg.taskwin_title = "Brenik";
        ASSERT_NE(xvtp_app_start(0, nullptr, App::Task, &cfg), NULL_WIN);
        App::Get().NewDocument();
        App::Get().NewDocument();

        User user(seed, Steps());
        user.Start();
        while (!user.Over())
            xvt_app_process_next_event();
        EXPECT_EQ(user.Failure(), "");
        EXPECT_EQ(user.Taken(), Steps());
        EXPECT_EQ(App::Get().behind, 0) << "input reached a window behind a modal dialog";
        EXPECT_EQ(App::Get().freedUnder, 0) << "a window went while the code that opened a dialog over it waited";
        EXPECT_GT(App::Get().dialogs, 0);
        xvtp_reset();
        xvtp_gtk_stop();
    }
}

}  // namespace
