#include "platform/toolkit/core.h"
#include "platform/toolkit/fixture.h"
#include "resources/menus.h"
#include "resources/templates.h"

using ::testing::ElementsAre;

namespace {

void AddDialog(int id, std::vector<ResControl> controls = {})
{
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = id;
    t.title = "Dialog " + std::to_string(id);
    t.width = 200;
    t.height = 100;
    t.controls = std::move(controls);
    ResAddTemplate(t);
}

}  // namespace

TEST_F(ToolkitTest, CreateAndDestroyDeliverTheirEventsInsideTheCall)
{
    StartApp();
    EXPECT_THAT(EventLog(), ElementsAre("task:CREATE"));
    EventLog().clear();

    bool validInsideCreate = false;
    Probe* p = NewProbe("doc");
    p->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_CREATE)
            validInsideCreate = xvt_vobj_is_valid(w) != 0;
        return 0L;
    };
    RCT r{0, 0, 100, 100};
    WINDOW doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, ProbeHandler, p);
    ASSERT_NE(doc, NULL_WIN);
    EXPECT_TRUE(validInsideCreate);
    EXPECT_EQ(EventLog().front(), "doc:CREATE");
    EXPECT_EQ(xvt_vobj_get_parent(doc), xvtp_task_win());

    EventLog().clear();
    xvt_vobj_destroy(doc);
    EXPECT_THAT(Logged("DESTROY"), ElementsAre("doc"));
    EXPECT_FALSE(xvt_vobj_is_valid(doc));
}

TEST_F(ToolkitTest, DestroyGoesToChildrenAndModelessDialogsFirst)
{
    AddDialog(500);
    StartApp();
    WINDOW doc = NewWin("doc");
    WINDOW pane1 = NewWin("pane1", doc, W_PLAIN);
    NewWin("pane1a", pane1, W_PLAIN);
    NewWin("pane2", doc, W_PLAIN);
    ASSERT_NE(xvt_dlg_create_res(WD_MODELESS, 500, EM_ALL, ProbeHandler, NewProbe("dlg")), NULL_WIN);

    EventLog().clear();
    xvt_vobj_destroy(doc);
    EXPECT_THAT(Logged("DESTROY"), ElementsAre("pane2", "pane1a", "pane1", "doc"));

    EventLog().clear();
    NewWin("doc2");
    xvtp_app_shutdown();
    EXPECT_THAT(Logged("DESTROY"), ElementsAre("dlg", "doc2", "task"));
    EXPECT_EQ(xvtp_task_win(), NULL_WIN);
}

TEST_F(ToolkitTest, HandlerDestroyingItsOwnWindowDuringAnEvent)
{
    StartApp();
    WINDOW doc = NewWin("doc");
    WINDOW child = NewWin("child", doc, W_PLAIN);
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    bool validAfter = true;
    p->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_CHAR) {
            xvt_vobj_destroy(w);   // nested: E_DESTROY arrives before this returns
            validAfter = xvt_vobj_is_valid(w) != 0;
            xvt_vobj_set_title(w, "ignored");   // a dead handle is ignored, never a crash
        }
        return 0L;
    };
    EVENT later{};
    later.type = E_USER;
    xvt_win_post_event(doc, &later);
    xvt_win_post_event(child, &later);

    EventLog().clear();
    ASSERT_TRUE(xvtp_key(doc, 'x'));
    EXPECT_THAT(EventLog(), ElementsAre("doc:CHAR", "child:DESTROY", "doc:DESTROY"));
    EXPECT_FALSE(validAfter);
    // The queued events of both windows are dropped.
    EXPECT_EQ(xvtp_queue_size(), 0);
    xvtp_run_pending();
    EXPECT_TRUE(Logged("USER").empty());
}

TEST_F(ToolkitTest, HandlerDestroyingItsWindowInsideCreateMakesNoWindow)
{
    StartApp();
    Probe* p = NewProbe("dies");
    p->on = [](WINDOW w, EVENT* ep) {
        if (ep->type == E_CREATE)
            xvt_vobj_destroy(w);
        return 0L;
    };
    RCT r{0, 0, 50, 50};
    EXPECT_EQ(xvt_win_create(W_DOC, &r, "x", 0, NULL_WIN, 0, EM_ALL, ProbeHandler, p), NULL_WIN);
    EXPECT_THAT(Logged("DESTROY"), ElementsAre("dies"));
}

TEST_F(ToolkitTest, PostedEventsRunInOrderWithUpdatesLast)
{
    StartApp();
    WINDOW doc = NewWin("doc");
    xvtp_run_pending();   // the first full update
    EventLog().clear();

    RCT a{10, 10, 20, 20};
    RCT b{50, 60, 70, 80};
    xvt_dwin_invalidate_rect(doc, &a);
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = 7;
    xvt_win_post_event(doc, &ev);
    xvt_dwin_invalidate_rect(doc, &b);
    EXPECT_EQ(xvtp_run_pending(), 2);
    EXPECT_THAT(EventLog(), ElementsAre("doc:USER", "doc:UPDATE"));
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    size_t n = p->events.size();
    EXPECT_EQ(p->events[n - 2].v.user.id, 7);
    RCT u = p->events[n - 1].v.update.rct;
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 70);
    EXPECT_EQ(u.right, 80);
}

TEST_F(ToolkitTest, UpdateNeededOnlyInsideTheAreaBeingUpdated)
{
    StartApp();
    WINDOW doc = NewWin("doc");
    xvtp_run_pending();
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    std::vector<bool> needed;
    p->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_UPDATE) {
            RCT in{0, 0, 10, 10};
            RCT out{100, 100, 110, 110};
            needed.push_back(xvt_dwin_is_update_needed(w, &in) != 0);
            needed.push_back(xvt_dwin_is_update_needed(w, &out) != 0);
        }
        return 0L;
    };
    RCT r{5, 5, 20, 20};
    xvt_dwin_invalidate_rect(doc, &r);
    xvt_dwin_update(doc);   // at once, not through the loop
    EXPECT_THAT(needed, ElementsAre(true, false));
    // Outside an update everything is needed; an invalidation outside the client does nothing.
    RCT outside{500, 500, 600, 600};
    xvt_dwin_invalidate_rect(doc, &outside);
    EXPECT_EQ(xvtp_run_pending(), 0);
}

TEST_F(ToolkitTest, ModalDialogsRunNestedLoopsAndReturnAfterDestroy)
{
    AddDialog(601, {ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 10, 40, 12)});
    AddDialog(602, {ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 10, 40, 12)});
    StartApp();
    std::vector<std::string> steps;
    WINDOW outer = NULL_WIN;
    WINDOW inner = NULL_WIN;

    Probe* innerP = NewProbe("inner");
    innerP->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_CONTROL && ep->v.ctl.id == 1)
            xvt_vobj_destroy(w);
        return 0L;
    };
    Probe* outerP = NewProbe("outer");
    outerP->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_CONTROL && ep->v.ctl.id == 1) {
            steps.push_back("outer ok");
            WINDOW made = xvt_dlg_create_res(WD_MODAL, 602, EM_ALL, ProbeHandler, innerP);
            steps.push_back(made != NULL_WIN && !xvt_vobj_is_valid(made) ? "inner returned"
                                                                          : "inner wrong");
            xvt_vobj_destroy(w);
        }
        return 0L;
    };
    // The "user": presses OK in whichever dialog is waiting.
    xvtp_set_idle_hook([&](WINDOW looping) {
        if (looping == xvtp_task_win())
            return false;
        if (xvt_vobj_get_data(looping) == outerP)
            outer = looping;
        else
            inner = looping;
        // Input outside the innermost modal dialog is refused.
        if (inner != NULL_WIN && looping == inner) {
            EXPECT_FALSE(xvtp_click(xvt_win_get_ctl(outer, 1)));
        }
        return xvtp_click(xvt_win_get_ctl(looping, 1));
    });

    WINDOW made = xvt_dlg_create_res(WD_MODAL, 601, EM_ALL, ProbeHandler, outerP);
    steps.push_back("outer returned");
    EXPECT_NE(made, NULL_WIN);
    EXPECT_FALSE(xvt_vobj_is_valid(made));
    EXPECT_THAT(steps, ElementsAre("outer ok", "inner returned", "outer returned"));
    EXPECT_THAT(Logged("DESTROY"), ElementsAre("inner", "outer"));
}

TEST_F(ToolkitTest, ModalDialogWithNobodyToAnswerIsClosed)
{
    AddDialog(603);
    StartApp();
    // Without a hook the loop sends E_CLOSE; a handler that ignores it still gets its dialog ended.
    WINDOW made = xvt_dlg_create_res(WD_MODAL, 603, EM_ALL, ProbeHandler, NewProbe("stubborn"));
    EXPECT_NE(made, NULL_WIN);
    EXPECT_THAT(EventLog(), ::testing::IsSupersetOf({"stubborn:CREATE", "stubborn:CLOSE",
                                                     "stubborn:DESTROY"}));
    EXPECT_EQ(xvt_dlg_create_res(WD_MODAL, 9999, EM_ALL, ProbeHandler, NewProbe("none")), NULL_WIN);
}

// What a close of a window can bring about while a dialog is made over it, in a fixed order: the
// program closes the window under the dialog; the run is asked to end (the task window's close)
// while the dialog waits for its answer; a pane's E_DESTROY makes a dialog while its window goes. No
// dialog is made over, or keeps as its owner, a window that is going, and the run ends only once the
// dialog is answered.
TEST_F(ToolkitTest, NoDialogIsMadeOverOrKeepsAWindowThatIsGoing)
{
    AddDialog(604, {ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 10, 40, 12)});
    WINDOW task = StartApp();
    app_->on = [](WINDOW w, EVENT* ep) {
        if (ep->type == E_QUIT && ep->v.query != 0)
            xvt_app_allow_quit();
        else if (ep->type == E_QUIT)
            xvt_vobj_destroy(w);
        return 0L;
    };
    Probe* dlg = NewProbe("dlg");
    std::vector<XvtWindow*> owners;   // each dialog's owner when it was made
    dlg->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_CREATE)
            owners.push_back(xvtp_win(w)->owner);
        if (ep->type == E_CONTROL && ep->v.ctl.id == 1)
            xvt_vobj_destroy(w);
        return 0L;
    };
    WINDOW doc = NewWin("doc");
    XvtWindow* const docRecord = xvtp_win(doc);
    XvtWindow* ownerOnceDocWent = nullptr;
    bool quitWhileAsked = true;
    bool docClosed = false;
    xvtp_set_idle_hook([&](WINDOW looping) {
        if (xvt_vobj_get_data(looping) != dlg)
            return false;
        if (!docClosed) {
            xvt_vobj_destroy(doc);
            docClosed = true;
            ownerOnceDocWent = xvtp_win(looping)->owner;
            quitWhileAsked = xvtp_request_quit() || !xvt_vobj_is_valid(looping);
            if (!xvt_vobj_is_valid(looping))
                return false;   // the dialog went with the run
        }
        return xvtp_click(xvt_win_get_ctl(looping, 1));
    });

    // Over a window that the program closes while the dialog waits.
    xvt_dlg_create_res(WD_MODAL, 604, EM_ALL, ProbeHandler, dlg);
    EXPECT_FALSE(quitWhileAsked) << "the run ended under the dialog";
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], docRecord) << "made over the window in front";
    EXPECT_EQ(ownerOnceDocWent, xvtp_win(task)) << "the dialog kept the window that went as its owner";

    // Made by a pane of a window that is being destroyed.
    WINDOW going = NewWin("going");
    WINDOW pane = NewWin("pane", going, W_DOC);
    static_cast<Probe*>(xvt_vobj_get_data(pane))->on = [&](WINDOW, EVENT* ep) {
        if (ep->type == E_DESTROY)
            xvt_dlg_create_res(WD_MODAL, 604, EM_ALL, ProbeHandler, dlg);
        return 0L;
    };
    xvt_vobj_destroy(going);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[1], xvtp_win(task)) << "a dialog was made over a window that is going";

    // Answered, the dialog lets the run end.
    EXPECT_TRUE(xvtp_request_quit());
    xvtp_set_idle_hook(nullptr);
}

// A window whose double click opens a modal dialog, as a shape's does, and works on after the
// dialog returns; its menu's item 2 and its close reach it. The dialog's OK (id 1) closes it; the
// application agrees to every end of the run.
class OpenerTest : public ToolkitTest {
protected:
    static constexpr int kDialog = 606, kMenuBar = 7111, kItem = 2;
    void SetUp() override
    {
        ToolkitTest::SetUp();
        AddDialog(kDialog, {ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 10, 40, 12)});
        ResMenuBar bar;
        bar.id = kMenuBar;
        bar.menus = {ResSubmenu(1, "~File", {ResItem(kItem, "E~xit")})};
        ResAddMenuBar(bar);
        dlg = NewProbe("dlg");
        dlg->on = [this](WINDOW w, EVENT* ep) {
            if (ep->type == E_CREATE)
                log.push_back("opened over " + std::to_string(Dialogs() - 1));
            if (ep->type == E_CONTROL && ep->v.ctl.id == 1)
                xvt_vobj_destroy(w);
            if (ep->type == E_CLOSE)
                xvt_vobj_destroy(w);
            return 0L;
        };
        Run();
    }
    // Starts the application with the window.
    void Run()
    {
        StartApp();
        app_->on = [this](WINDOW w, EVENT* ep) {
            if (ep->type == E_QUIT && ep->v.query != 0) {
                ++queries;
                xvt_app_allow_quit();
            } else if (ep->type == E_QUIT) {
                xvt_vobj_destroy(w);
            }
            return 0L;
        };
        doc = NewWin("doc", NULL_WIN, W_DOC, kMenuBar);
        static_cast<Probe*>(xvt_vobj_get_data(doc))->on = [this](WINDOW w, EVENT* ep) {
            if (ep->type == E_MOUSE_DBL) {
                xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, ProbeHandler, dlg);
                log.push_back(xvt_vobj_is_valid(w) ? "returned" : "returned into a window gone");
            } else if (ep->type == E_COMMAND) {
                log.push_back("item");
            } else if (ep->type == E_CLOSE) {
                log.push_back("close");
            }
            return 0L;
        };
    }
    // The application run again when an earlier step ended it, with a log and a count anew.
    void Again()
    {
        if (xvtp_task_win() == NULL_WIN)
            Run();
        log.clear();
        queries = 0;
    }
    static int Dialogs()
    {
        int n = 0;
        for (WINDOW w : xvtp_windows())
            n += xvt_vobj_get_type(w) == WD_MODAL;
        return n;
    }
    static WINDOW Dialog()
    {
        for (WINDOW w : xvtp_windows())
            if (xvt_vobj_get_type(w) == WD_MODAL)
                return w;
        return NULL_WIN;
    }

    WINDOW doc = NULL_WIN;
    Probe* dlg = nullptr;
    std::vector<std::string> log;
    int queries = 0;
};

// Input that a driver queued while the program was busy runs as the user gave it: the OK that ends
// a dialog lets its loop return to the code that opened it before the next action is taken, which
// then reaches the window behind; no dialog opens inside another's loop.
TEST_F(OpenerTest, QueuedInputWaitsForTheLoopOfADialogItEndedToReturn)
{
    const std::function<void()> dbl = [this] { xvtp_mouse(doc, E_MOUSE_DBL, 5, 5); };
    const std::function<void()> ok = [] { xvtp_click(xvt_win_get_ctl(Dialog(), 1)); };
    for (const std::function<void()>& action :
         {dbl, ok, dbl, ok, std::function<void()>([this] { xvtp_choose(doc, kItem); }),
          std::function<void()>([this] { xvtp_close(doc); })})
        xvtp_queue_input(action);
    EXPECT_EQ(xvtp_input_size(), 6);
    xvtp_run_pending();
    EXPECT_EQ(xvtp_input_size(), 0);
    EXPECT_THAT(log, ElementsAre("opened over 0", "returned", "opened over 0", "returned", "item", "close"));

    // The input a driver took goes with it.
    struct Still : XvtDriver {
        void WindowCreated(WINDOW) override {}
        void WindowDestroyed(WINDOW) override {}
        void WindowChanged(WINDOW) override {}
        void MenuChanged(WINDOW) override {}
        void RasterChanged(WINDOW, const RCT&) override {}
        void Beep() override {}
        bool WaitForInput(bool) override { return false; }
    } driver;
    xvtp_set_driver(&driver);
    xvtp_queue_input(dbl);
    xvtp_set_driver(nullptr);
    EXPECT_EQ(xvtp_input_size(), 0);
}

// A driver, or the program, that gives several actions at once: once a dialog has gone, no action
// reaches any window until its loop has returned to the code that opened it, neither a window
// behind nor the dialog that it was opened from (whose handler waits in that code).
TEST_F(OpenerTest, NoInputReachesAnyWindowWhileTheLoopOfADialogThatWentReturns)
{
    Probe* outer = NewProbe("outer");
    outer->on = [this](WINDOW w, EVENT* ep) {
        if (ep->type == E_CONTROL && ep->v.ctl.id == 1)
            xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, ProbeHandler, dlg);
        if (ep->type == E_CLOSE)
            xvt_vobj_destroy(w);
        return 0L;
    };
    WINDOW outerWin = NULL_WIN;
    std::vector<bool> reached;
    xvtp_set_idle_hook([&](WINDOW looping) {
        if (xvt_vobj_get_data(looping) == outer) {
            outerWin = looping;
            // Once the inner dialog has returned the outer one closes; first it opens the inner.
            return reached.empty() ? xvtp_click(xvt_win_get_ctl(looping, 1)) : xvtp_close(looping);
        }
        xvtp_click(xvt_win_get_ctl(looping, 1));   // the inner dialog's OK: it goes
        reached = {xvtp_close(outerWin), xvtp_choose(doc, kItem), xvtp_close(doc), xvtp_mouse(doc, E_MOUSE_DBL, 5, 5),
                   xvtp_key(doc, 'x')};
        return true;
    });
    xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, ProbeHandler, outer);
    xvtp_set_idle_hook(nullptr);
    EXPECT_THAT(reached, ElementsAre(false, false, false, false, false));
    EXPECT_THAT(log, ElementsAre("opened over 1")) << "an action reached a window behind";
    EXPECT_FALSE(xvt_vobj_is_valid(outerWin));
    // Once the loops have returned, the windows take input again.
    EXPECT_TRUE(xvtp_choose(doc, kItem));
}

// The task window's close asked while a dialog runs, again, and together with the dialog's OK, and
// the end of the run that the program itself asks for (an interrupt) the same ways: the run does
// not end under the code that opened the dialog, and ends once, at the next step of a loop after
// that code returned.
TEST_F(OpenerTest, AnEndAskedWhileADialogRunsWaitsUntilItsOpenerHasReturned)
{
    struct Way {
        const char* what;
        std::function<bool()> ask;
    } ways[] = {
        {"the task window's close", [] { return xvtp_request_quit(); }},
        {"the program's own", [] {
             xvtp_app_request_quit();
             return false;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Again();
        int step = 0;
        std::vector<bool> ended;
        xvtp_set_idle_hook([&](WINDOW looping) {
            if (++step < 3) {
                ended.push_back(way.ask() || xvtp_task_win() == NULL_WIN);
                return true;
            }
            xvtp_click(xvt_win_get_ctl(looping, 1));
            ended.push_back(way.ask() || xvtp_task_win() == NULL_WIN);
            return true;
        });
        xvtp_mouse(doc, E_MOUSE_DBL, 5, 5);
        xvtp_set_idle_hook(nullptr);
        EXPECT_THAT(ended, ElementsAre(false, false, false));
        EXPECT_THAT(log, ElementsAre("opened over 0", "returned"));
        EXPECT_EQ(queries, 0);
        xvtp_run_pending();
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(xvtp_task_win(), NULL_WIN) << "the run did not end once the dialog had returned";
    }
}

// A window's close asked while a dialog runs (as the window manager's close of a document's window
// comes), again, and together with the dialog's OK: the window is not closed under the code that
// opened the dialog, and is asked once, at the next step of a loop after that code returned. A
// window that goes while its close waits is not asked.
TEST_F(OpenerTest, AWindowsCloseAskedWhileADialogRunsIsMadeOnceItsOpenerHasReturned)
{
    WINDOW other = NewWin("other", NULL_WIN, W_DOC);
    int step = 0;
    std::vector<bool> closed;
    xvtp_set_idle_hook([&](WINDOW looping) {
        if (++step < 3) {
            closed.push_back(xvtp_close(doc) || xvtp_close(other));
            if (step == 2)
                xvt_vobj_destroy(other);
            return true;
        }
        xvtp_click(xvt_win_get_ctl(looping, 1));
        closed.push_back(xvtp_close(doc));
        return true;
    });
    xvtp_mouse(doc, E_MOUSE_DBL, 5, 5);
    xvtp_set_idle_hook(nullptr);
    EXPECT_THAT(closed, ElementsAre(false, false, false));
    EXPECT_THAT(log, ElementsAre("opened over 0", "returned"));
    xvtp_run_pending();
    EXPECT_THAT(log, ElementsAre("opened over 0", "returned", "close"));
}

// A window's close, and the end of the run, asked while a dialog is being made (the user's, taken
// as the dialog's window is made): neither is made under the dialog or the code that opens it;
// each waits until that code has returned, as one asked while the dialog runs does.
TEST_F(OpenerTest, ACloseAskedWhileADialogIsMadeWaitsForIt)
{
    struct Way {
        const char* what;
        std::function<bool()> ask;
        std::vector<std::string> after;   // the log once the opener has returned
    } ways[] = {
        {"the window's close", [this] { return xvtp_close(doc); }, {"opened over 0", "returned", "close"}},
        {"the end of the run", [] { return xvtp_request_quit(); }, {"opened over 0", "returned"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Again();
        std::vector<bool> made;
        dlg->on = [&](WINDOW w, EVENT* ep) {
            if (ep->type == E_CREATE) {
                log.push_back("opened over " + std::to_string(Dialogs() - 1));
                made.push_back(way.ask());
            }
            if (ep->type == E_CONTROL && ep->v.ctl.id == 1)
                xvt_vobj_destroy(w);
            return 0L;
        };
        xvtp_set_idle_hook([](WINDOW looping) { return xvtp_click(xvt_win_get_ctl(looping, 1)); });
        xvtp_mouse(doc, E_MOUSE_DBL, 5, 5);
        xvtp_set_idle_hook(nullptr);
        EXPECT_THAT(made, ElementsAre(false));
        EXPECT_THAT(log, ElementsAre("opened over 0", "returned"));
        EXPECT_EQ(queries, 0);
        xvtp_run_pending();
        EXPECT_EQ(log, way.after);
        EXPECT_EQ(queries, way.after.size() == 2 ? 1 : 0);
    }
}

TEST_F(ToolkitTest, QuitIsAQueryThenTheRealQuit)
{
    StartApp();
    std::vector<int> queries;
    bool agree = false;
    app_->on = [&](WINDOW w, EVENT* ep) {
        if (ep->type == E_QUIT) {
            queries.push_back(ep->v.query);
            if (ep->v.query != 0 && agree)
                xvt_app_allow_quit();
            else if (ep->v.query == 0)
                xvt_vobj_destroy(w);
        }
        return 0L;
    };
    EXPECT_FALSE(xvtp_request_quit());
    EXPECT_NE(xvtp_task_win(), NULL_WIN);
    agree = true;
    EXPECT_TRUE(xvtp_request_quit());
    EXPECT_THAT(queries, ElementsAre(1, 1, 0));
    EXPECT_EQ(xvtp_task_win(), NULL_WIN);
}

TEST_F(ToolkitTest, SystemRunsTheLoopUntilTheTaskWindowIsGone)
{
    static int ticks;
    static std::vector<std::string> seen;
    ticks = 0;
    seen.clear();
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "App";
    auto handler = [](WINDOW w, EVENT* ep) -> long {
        if (ep->type == E_CREATE) {
            seen.push_back("create");
            xvt_timer_create(w, 100);
        } else if (ep->type == E_TIMER && ++ticks == 3) {
            xvt_vobj_destroy(w);
        } else if (ep->type == E_DESTROY) {
            seen.push_back("destroy");
        }
        return 0;
    };
    // The idle hook stands for time passing in the real loop.
    xvtp_set_idle_hook([](WINDOW) {
        xvtp_clock_advance(100);
        return true;
    });
    EXPECT_EQ(xvt_R3FNT_system(0, nullptr, 0, handler, &cfg), 0);
    EXPECT_EQ(ticks, 3);
    EXPECT_THAT(seen, ElementsAre("create", "destroy"));
}

TEST_F(ToolkitTest, FocusFollowsTheFrontWindowAndTheEventMaskFilters)
{
    StartApp();
    WINDOW a = NewWin("a");
    WINDOW b = NewWin("b");
    EXPECT_EQ(xvtp_front_window(), b);
    EventLog().clear();
    xvt_R3FNT_set_front_window(a);
    EXPECT_THAT(EventLog(), ElementsAre("b:FOCUS", "a:FOCUS"));
    Probe* pa = static_cast<Probe*>(xvt_vobj_get_data(a));
    EXPECT_EQ(pa->events.back().v.active, TRUE);

    EventLog().clear();
    xvt_vobj_destroy(a);   // the next window comes to the front
    EXPECT_THAT(EventLog(), ElementsAre("a:DESTROY", "b:FOCUS"));

    RCT r{0, 0, 50, 50};
    WINDOW m = xvt_win_create(W_PLAIN, &r, "m", 0, b, 0, 1L << E_CHAR, ProbeHandler, NewProbe("m"));
    EventLog().clear();
    xvtp_mouse(m, E_MOUSE_DOWN, 1, 1);
    xvtp_key(m, 'q');
    EXPECT_THAT(EventLog(), ElementsAre("m:CHAR"));
}

TEST_F(ToolkitTest, ResizeSendsSizeAndRedrawsAndPointsTranslate)
{
    StartApp();
    WINDOW doc = NewWin("doc");   // at (10, 10) in the task window
    RCT inner{20, 30, 60, 80};
    WINDOW pane =
        xvt_win_create(W_PLAIN, &inner, "pane", 0, doc, 0, EM_ALL, ProbeHandler, NewProbe("pane"));
    xvtp_run_pending();
    EventLog().clear();
    ASSERT_TRUE(xvtp_resize(doc, 400, 300));
    xvtp_run_pending();
    EXPECT_THAT(EventLog(), ElementsAre("doc:SIZE", "doc:UPDATE"));
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    EXPECT_EQ(p->events[p->events.size() - 2].v.size.width, 400);
    EXPECT_EQ(p->events[p->events.size() - 2].v.size.height, 300);
    RCT c;
    xvt_vobj_get_client_rect(doc, &c);
    EXPECT_EQ(c.right, 400);
    EXPECT_EQ(c.bottom, 300);

    PNT pt{0, 0};
    xvt_vobj_translate_points(pane, NULL_WIN, &pt, 1);
    EXPECT_EQ(pt.h, 10 + 30);
    EXPECT_EQ(pt.v, 10 + 20);
    xvt_vobj_translate_points(NULL_WIN, pane, &pt, 1);
    EXPECT_EQ(pt.h, 0);
    EXPECT_EQ(pt.v, 0);
}

TEST_F(ToolkitTest, WaitingForTheUserThroughProcessPendingEvents)
{
    StartApp();
    WINDOW doc = NewWin("doc");
    bool lineReady = false;
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    p->on = [&](WINDOW, EVENT* ep) {
        if (ep->type == E_CHAR && ep->v.chr.ch == K_ENTER)
            lineReady = true;
        return 0L;
    };
    int idleCalls = 0;
    xvtp_set_idle_hook([&](WINDOW front) {
        ++idleCalls;
        return xvtp_key(front, K_ENTER);
    });
    while (!lineReady)
        xvt_app_process_pending_events();
    EXPECT_EQ(idleCalls, 1);   // the first call delivered the pending update; the second waited
}

TEST_F(ToolkitTest, ProcessNextEventDeliversOneEventOrWaitsForTheUser)
{
    StartApp();
    WINDOW doc = NewWin("doc");
    xvtp_run_pending();
    EventLog().clear();
    // Queued events first, one a call.
    EVENT ev{};
    ev.type = E_USER;
    xvt_win_post_event(doc, &ev);
    xvt_win_post_event(doc, &ev);
    EXPECT_TRUE(xvt_app_process_next_event());
    EXPECT_EQ(xvtp_queue_size(), 1);
    EXPECT_TRUE(xvt_app_process_next_event());
    // Nothing pending: the idle hook stands for the user; when it does nothing, no input will come.
    int idleCalls = 0;
    xvtp_set_idle_hook([&](WINDOW front) {
        ++idleCalls;
        return idleCalls == 1 && xvtp_key(front, 'a');
    });
    EXPECT_TRUE(xvt_app_process_next_event());
    EXPECT_FALSE(xvt_app_process_next_event());
    EXPECT_EQ(idleCalls, 2);
    xvtp_set_idle_hook(nullptr);
    EXPECT_FALSE(xvt_app_process_next_event());
    EXPECT_THAT(EventLog(), ElementsAre("doc:USER", "doc:USER", "doc:CHAR"));
}

TEST_F(ToolkitTest, TrappedPointerSendsMouseEventsToTheTrapInItsCoordinates)
{
    StartApp();
    WINDOW doc = NewWin("doc");   // at (10, 10)
    RCT r{50, 40, 100, 100};
    WINDOW pane = xvt_win_create(W_PLAIN, &r, "pane", 0, doc, 0, EM_ALL, ProbeHandler, NewProbe("pane"));
    xvt_win_trap_pointer(pane);
    EventLog().clear();
    xvtp_mouse(doc, E_MOUSE_MOVE, 45, 55, true);
    xvt_win_release_pointer();
    xvtp_mouse(doc, E_MOUSE_UP, 45, 55);
    EXPECT_THAT(EventLog(), ElementsAre("pane:MOVE", "doc:UP"));
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(pane));
    EXPECT_EQ(p->events.back().v.mouse.where.h, 5);
    EXPECT_EQ(p->events.back().v.mouse.where.v, 5);
    EXPECT_EQ(p->events.back().v.mouse.shift, TRUE);

    // Attributes: the task window, defaults, and values set before start-up.
    EXPECT_EQ(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)), xvtp_task_win());
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_HORZ), 96);
    xvt_vobj_set_attr(NULL_WIN, ATTR_TASKWIN_STYLE, 4227);
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_TASKWIN_STYLE), 4227);
    xvt_win_set_cursor(doc, CURSOR_WAIT);
    EXPECT_EQ(xvt_win_get_cursor(doc), CURSOR_WAIT);
    EXPECT_EQ(xvt_win_get_cursor(NULL_WIN), CURSOR_ARROW);
}
