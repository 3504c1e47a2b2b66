#include "framework/evnthdlr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/capture_console.h"

using ::testing::ElementsAre;

namespace {

using RecHandler = Recorder<DVEventHandler>;
using RecWindow = Recorder<DVWindow>;
using RecTopLevel = Recorder<DVTopLevelWindow>;

class RecCommand : public Recorder<DVCommand> {
public:
    RecCommand(std::string name, uint8_t flags, long answer = 1) : Recorder<DVCommand>(name, answer)
    {
        CmdFlags = flags;
    }
    ~RecCommand() override { HookLog().push_back(name_ + ":deleted"); }
    void CommitDone() override { HookLog().push_back(name_ + ":CommitDone"); }
    void CommitUndone() override { HookLog().push_back(name_ + ":CommitUndone"); }
    void Start() override { HookLog().push_back(name_ + ":Start"); }
    void CommandFinished(DVCommand* c) override
    {
        HookLog().push_back(name_ + ":Finished(" + c->GetName() + ")");
    }
    void HistoryChanged() override { HookLog().push_back(name_ + ":HistoryChanged"); }
};

class RecPane : public RecWindow {
public:
    using RecWindow::RecWindow;
    void CommandFinished(DVCommand* c) override
    {
        HookLog().push_back(name_ + ":Finished(" + c->GetName() + ")");
    }
    void HistoryChanged() override { HookLog().push_back(name_ + ":HistoryChanged"); }
};

// A document: deleted with its window, as documents are.
class RecDoc : public RecHandler, public DVDocumentHooks {
public:
    using RecHandler::RecHandler;
    int CanClose() override { return 1; }
    int32_t FreeData() override { return 0; }
    char* GetTitle(char* buffer, int) override { return buffer; }
};

struct Dispatch : AppTest {
    // app > doc > win (top level) > pane, the pane being the window's focus handler.
    void Build()
    {
        doc = new RecDoc("doc");
        win = OpenTopLevel(new RecTopLevel("win"), doc);
        pane = new RecPane("pane");
        RCT r{10, 10, 110, 210};
        ASSERT_NE(pane->CreateWin(win->GetWindow(), &r), NULL_WIN);
        ASSERT_EQ(pane->GetParent(), win);
        ASSERT_EQ(win->SetFocusHandler(pane), 1);
        HookLog().clear();
    }
    RecDoc* doc = nullptr;
    RecTopLevel* win = nullptr;
    RecPane* pane = nullptr;
};

TEST_F(Dispatch, KeysGoToTheNewestCommandOfTheFocusHandlerAndClimbToTheApplication)
{
    Build();
    pane->PostCommand(new RecCommand("c1", 0));
    pane->PostCommand(new RecCommand("c2", 0));
    HookLog().clear();

    win->afterEvents = pane->afterEvents = 0;
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = 'a';
    ev.v.chr.shift = 1;
    EXPECT_EQ(DispatchEvent(win->GetWindow(), &ev), 1);
    EXPECT_THAT(HookLog(), ElementsAre("c2:Char", "c1:Char", "pane:Char", "win:Char", "doc:Char"));
    EXPECT_EQ(gEventShift, 1);
    EXPECT_EQ(gEventControl, 0);
    EXPECT_EQ(win->afterEvents, 1);   // AfterEvent runs on the window's handler, not the target
    EXPECT_EQ(pane->afterEvents, 0);
}

TEST_F(Dispatch, AnUnhandledMenuCommandClimbsToTheApplicationAndAnswers1)
{
    Build();
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = 31999;
    EXPECT_EQ(DispatchEvent(win->GetWindow(), &ev), 1);
    EXPECT_THAT(HookLog(), ElementsAre("pane:Command", "win:Command", "doc:Command"));

    // A hook that answers something else stops the climb there.
    HookLog().clear();
    pane->PostCommand(new RecCommand("c1", 0, 0));
    HookLog().clear();
    EXPECT_EQ(DispatchEvent(win->GetWindow(), &ev), 0);
    EXPECT_THAT(HookLog(), ElementsAre("c1:Command"));
}

TEST_F(Dispatch, MouseEventsKeepModifiersAndButtons)
{
    Build();
    WINDOW w = pane->GetWindow();
    gButtonDown[0] = 0;
    xvtp_mouse(w, E_MOUSE_MOVE, 5, 5, true, true, 0);
    EXPECT_EQ(gEventShift, 1);
    EXPECT_EQ(gEventControl, 1);
    EXPECT_EQ(gButtonDown[0], 0);
    xvtp_mouse(w, E_MOUSE_DBL, 5, 5, false, false, 1);
    EXPECT_EQ(gButtonDown[1], 1);
    EXPECT_EQ(gEventShift, 0);
    xvtp_mouse(w, E_MOUSE_DOWN, 5, 5, false, false, 0);
    EXPECT_EQ(gButtonDown[0], 1);
    xvtp_mouse(w, E_MOUSE_UP, 5, 5, false, false, 0);
    xvtp_mouse(w, E_MOUSE_UP, 5, 5, false, false, 1);
    EXPECT_EQ(gButtonDown[0], 0);
    EXPECT_EQ(gButtonDown[1], 0);
}

// Requests a close from inside its own update, and counts updates.
class CloserInUpdate : public DVWindow {
public:
    long OnUpdate(RCT) override
    {
        ++updates;
        CloseWindow();
        stillAliveAfterClose = xvt_vobj_is_valid(GetWindow()) != 0;
        return 0;
    }
    int updates = 0;
    bool stillAliveAfterClose = false;
};

TEST_F(Dispatch, CloseRequestedInsideAnUpdateWaitsForTheWindowsNextEvent)
{
    Build();
    auto* c = new CloserInUpdate;
    RCT r{0, 0, 50, 50};
    WINDOW w = c->CreateWin(win->GetWindow(), &r);
    ASSERT_NE(w, NULL_WIN);
    xvt_dwin_invalidate_rect(w, nullptr);
    xvt_dwin_update(w);
    ASSERT_TRUE(xvt_vobj_is_valid(w));   // not destroyed inside the update, nor right after it
    EXPECT_TRUE(c->stillAliveAfterClose);
    EXPECT_EQ(c->IsClosePending(), 1);
    xvtp_mouse(w, E_MOUSE_MOVE, 1, 1);
    EXPECT_FALSE(xvt_vobj_is_valid(w));   // honoured after the next event
}

TEST_F(Dispatch, CloseRequestIsHonouredAfterTheEvent)
{
    Build();
    auto* p = new RecWindow("closer", 0);
    RCT r{0, 0, 50, 50};
    WINDOW w = p->CreateWin(win->GetWindow(), &r);
    ASSERT_TRUE(xvtp_close(w));   // default OnClose sets close pending
    EXPECT_FALSE(xvt_vobj_is_valid(w));
    EXPECT_EQ(win->CountViews(), 1);   // the pane only; the closer left the tree
}

// Destroys its own window while handling a mouse press.
class SelfDestroyer : public Recorder<DVWindow> {
public:
    using Recorder<DVWindow>::Recorder;
    long OnWMouseDown(const DVWPoint&, int16_t, int16_t, int16_t) override
    {
        xvt_vobj_destroy(GetWindow());
        return 0;
    }
    ~SelfDestroyer() override { *deleted = true; }
    bool* deleted = nullptr;
};

// What the dispatcher tells the event printer: "<handler> <---- <kind>" before the handler runs,
// "<handler> ----> <kind>, return=<result>" after it.
std::vector<std::string>& Printed()
{
    static std::vector<std::string> lines;
    return lines;
}

void RecordEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* h, const EVENT* ev, int entering, long result)
{
    if (settings.disabled || (!entering && settings.exitMsgDisabled))
        return;
    std::string line = std::string(h != nullptr ? h->GetName() : "?") + (entering ? " <---- " : " ----> ") +
                       std::to_string(ev->type);
    if (!entering)
        line += ", return=" + std::to_string(result);
    Printed().push_back(line);
}

TEST_F(Dispatch, AHandlerDeletedDuringItsOwnEventIsNotTouchedAgain)
{
    Build();
    bool deleted = false;
    auto* s = new SelfDestroyer("self", 0);
    s->deleted = &deleted;
    RCT r{0, 0, 50, 50};
    WINDOW w = s->CreateWin(win->GetWindow(), &r);
    Printed().clear();
    DVEventPrinter was = SetEventPrinter(&RecordEvent);
    DVEvntPntrSettings.disabled = 0;
    DVEvntPntrSettings.exitMsgDisabled = 0;
    ASSERT_TRUE(xvtp_mouse(w, E_MOUSE_DOWN, 3, 4));
    DVEvntPntrSettings.disabled = 1;
    DVEvntPntrSettings.exitMsgDisabled = 1;
    SetEventPrinter(was);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(xvt_vobj_is_valid(w));
    // The press was told entering; its return was not (the handler was gone), the nested E_DESTROY
    // both ways.
    const std::string down = std::to_string(E_MOUSE_DOWN), destroy = std::to_string(E_DESTROY);
    EXPECT_THAT(Printed(), ::testing::Contains("self <---- " + down));
    EXPECT_THAT(Printed(), ::testing::Not(::testing::Contains(::testing::StartsWith("self ----> " + down))));
    EXPECT_THAT(Printed(), ::testing::Contains("self <---- " + destroy));
    EXPECT_THAT(Printed(), ::testing::Contains("self ----> " + destroy + ", return=0"));
}

TEST_F(Dispatch, DestroyOfAWindowWithoutAHandlerIsHarmless)
{
    RCT r{0, 0, 50, 50};
    // A window made with the dispatcher but no handler object: its events are dropped.
    WINDOW w = xvt_win_create(W_PLAIN, &r, "bare", 0, task, 0, EM_ALL, DispatchEvent, nullptr);
    ASSERT_NE(w, NULL_WIN);
    EXPECT_EQ(xvt_vobj_get_data(w), nullptr);   // the application was not bound to it
    EXPECT_EQ(app->GetWindow(), task);
    xvtp_mouse(w, E_MOUSE_DOWN, 1, 1);
    xvt_vobj_destroy(w);
    EXPECT_FALSE(xvt_vobj_is_valid(w));
}

TEST_F(Dispatch, HistoryPostingUndoableClearsTransientPopsAndTheRestStays)
{
    Build();
    pane->PostCommand(new RecCommand("keep", 0));
    // Posting a transient command drops a transient one on top, so stack two by pushing.
    pane->PushCommand(new RecCommand("t1", DVCommand::kTransient));
    pane->PushCommand(new RecCommand("t2", DVCommand::kTransient));
    HookLog().clear();

    // A plain command deletes the transient ones from the top down and stops at "keep".
    pane->PostCommand(new RecCommand("plain", 0));
    EXPECT_THAT(HookLog(), ElementsAre("t1:Finished(t2)", "t2:deleted", "t1:HistoryChanged",
                                       "keep:Finished(t1)", "t1:deleted", "keep:HistoryChanged",
                                       "plain:Start"));
    EXPECT_EQ(pane->CountChildren(), 1);   // "keep" heads the chain
    EXPECT_EQ(pane->CountViews(), 0);
    EXPECT_STREQ(pane->GetTopCommand()->GetName(), "plain");

    // An undoable command ends the whole history, each command finished before it goes.
    auto* first = new RecCommand("u1", DVCommand::kUndoable);
    pane->PostCommand(first);
    first->Do();
    HookLog().clear();
    pane->PostCommand(new RecCommand("u2", DVCommand::kUndoable));
    EXPECT_THAT(HookLog(), ElementsAre("u1:CommitDone", "pane:Finished(u1)", "u1:deleted",
                                       "pane:HistoryChanged", "u2:Start"));
    EXPECT_EQ(pane->GetTopCommand()->GetParent(), pane);

    EXPECT_EQ(pane->DeleteTopCommand(), 1);
    EXPECT_EQ(pane->DeleteTopCommand(), 0);   // empty: nothing happens
    EXPECT_EQ(pane->GetTopCommand(), nullptr);
}

TEST_F(Dispatch, RemoveTopCommandHandsTheCommandBack)
{
    Build();
    auto* c = new RecCommand("c", 0);
    pane->PostCommand(c);
    EXPECT_EQ(pane->RemoveTopCommand(), 1);
    EXPECT_EQ(pane->GetTopCommand(), nullptr);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->CmdState, DVCommand::kFinished);
    delete c;
}

TEST_F(Dispatch, DestroyingAWindowFinishesAndDeletesItsCommands)
{
    Build();
    pane->PostCommand(new RecCommand("c1", 0));
    pane->PostCommand(new RecCommand("c2", 0));
    HookLog().clear();
    xvt_vobj_destroy(pane->GetWindow());
    EXPECT_THAT(HookLog(), ::testing::Contains("c2:deleted"));
    EXPECT_THAT(HookLog(), ::testing::Contains("c1:deleted"));
    // Those destroyed next are not told that their history changed: a command driving a gesture
    // would take its tracker's end for the gesture's and act on a history being torn down.
    EXPECT_THAT(HookLog(), ::testing::Not(::testing::Contains(::testing::HasSubstr("HistoryChanged"))));
    // The focus went back to the window with the pane: keys and menus still work.
    EXPECT_EQ(win->FocusHandler, win);
    EXPECT_TRUE(xvtp_key(win->GetWindow(), 'k'));
    EXPECT_THAT(HookLog(), ::testing::Contains("win:Char"));
}

TEST_F(Dispatch, DumpTreeIndentsEachLevelByTwo)
{
    Build();
    CaptureConsole console;
    app->DumpTree(0);
    char expect[512];
    auto addr = [](void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); };
    snprintf(expect, sizeof expect,
             "App (0x%08lX)\n  doc (0x%08lX)\n    win (0x%08lX)\n      pane (0x%08lX)\n", addr(app),
             addr(doc), addr(win), addr(pane));
    EXPECT_EQ(console.Text(), expect);
}

TEST_F(Dispatch, ChildrenWalkOldestFirstAndMayLeaveWhileWalked)
{
    DVEventHandler parent;
    RecHandler a("a"), b("b"), c("c");
    parent.AddChild(&a);
    parent.AddChild(&b);
    parent.AddChild(&c);
    std::vector<std::string> names;
    for (DVEventHandler* h = parent.FirstChild(); h != nullptr;) {
        DVEventHandler* next = parent.NextChild(h);
        names.push_back(h->GetName());
        parent.RemoveChild(h);
        h = next;
    }
    EXPECT_THAT(names, ElementsAre("a", "b", "c"));
    EXPECT_EQ(parent.CountChildren(), 0);
    EXPECT_EQ(a.GetParent(), nullptr);
}

}  // namespace
