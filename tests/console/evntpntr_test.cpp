// The event printer: its lines, masks, exit lines, the console's own events, and its window.
#include "console/evntpntr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "framework/appl_fixture.h"
#include "support/capture_console.h"

namespace {

using ::testing::HasSubstr;

// The fixture's TearDown restores the global printer settings to the default record used by these
// tests: printer off, exit lines off, default mask. A test that changes them therefore leaves the
// next one unaffected.
class EvntPntrTest : public ApplTest {
protected:
    void TearDown() override
    {
        DVEvntPntrSettings = {1, 1, -65793};
        ApplTest::TearDown();
    }
};

// A handler with a fixed name and no window.
class Named : public DVEventHandler {
public:
    const char* GetName() override { return "Named"; }
};

TEST_F(EvntPntrTest, EachKindPrintsItsLineInTheFixedFormat)
{
    CaptureConsole console;
    // The record is {disabled, exitMsgDisabled, mask}. This one has the printer on and exit lines
    // on, and a mask of -1 sets every bit, so every kind is enabled.
    DVEvntPntrSettingsRec on{0, 0, -1};
    Named h;
    struct Case {
        EVENT ev;
        std::string text;
    };
    // Builds a zeroed event of one kind. Each case below fills only the fields its line prints.
    auto make = [](EVENT_TYPE t) {
        EVENT e{};
        e.type = t;
        return e;
    };
    std::vector<Case> cases;
    cases.push_back({make(E_CREATE), "E_CREATE"});
    cases.push_back({make(E_DESTROY), "E_DESTROY"});
    EVENT e = make(E_FOCUS);
    e.v.active = 1;
    cases.push_back({e, "E_FOCUS: active=1"});
    e = make(E_SIZE);
    e.v.size.width = 300;
    e.v.size.height = 200;
    // A size prints as a rectangle from the origin, so width 300 and height 200 give
    // (0,0,300,200).
    cases.push_back({e, "E_SIZE: size=(0,0,300,200)"});
    e = make(E_UPDATE);
    // The rectangle is stored as top, left, bottom, right and printed as left, top, right, bottom,
    // so {2,1,4,3} becomes (1,2,3,4).
    e.v.update.rct = RCT{2, 1, 4, 3};   // top, left, bottom, right
    cases.push_back({e, "E_UPDATE: update_rectangle=(1,2,3,4)"});
    cases.push_back({make(E_CLOSE), "E_CLOSE"});
    const char* mouse[] = {"E_MOUSE_DOWN", "E_MOUSE_UP", "E_MOUSE_MOVE", "E_MOUSE_DBL"};
    EVENT_TYPE mouseKinds[] = {E_MOUSE_DOWN, E_MOUSE_UP, E_MOUSE_MOVE, E_MOUSE_DBL};
    for (int k = 0; k < 4; ++k) {
        e = make(mouseKinds[k]);
        // The point is stored v then h and printed h then v, so {-5,7} prints as (7,-5). The same
        // payload serves all four mouse kinds.
        e.v.mouse.where = PNT{-5, 7};   // v, h
        e.v.mouse.shift = 1;
        e.v.mouse.button = 2;
        cases.push_back({e, std::string(mouse[k]) + ": where=(7,-5), shift=1, control=0, button=2"});
    }
    e = make(E_CHAR);
    e.v.chr.ch = 'A';
    e.v.chr.control = 1;
    // The character prints both as itself and as its hex code.
    cases.push_back({e, "E_CHAR: char=A(0x41), shift=0, control=1"});
    e = make(E_VSCROLL);
    e.v.scroll.what = SC_PAGE_DOWN;
    e.v.scroll.pos = -3;
    // The scroll kind prints as its numeric value.
    cases.push_back({e, "E_VSCROLL: what=4 pos=-3"});
    // Only the type changes, so the horizontal case reuses the vertical payload and expects the
    // same text.
    e.type = E_HSCROLL;
    cases.push_back({e, "E_HSCROLL: what=4 pos=-3"});
    e = make(E_COMMAND);
    e.v.cmd.tag = 32002;
    e.v.cmd.shift = 1;
    cases.push_back({e, "E_COMMAND: menu_tag=32002 shift=1, control=0"});
    e = make(E_FONT);
    e.v.font.font_part = 2;
    cases.push_back({e, "E_FONT: font=?? font_part=2"});
    e = make(E_CONTROL);
    e.v.ctl.id = 12;
    cases.push_back({e, "E_CONTROL: id=12 info=??"});
    e = make(E_TIMER);
    e.v.timer.id = 9;
    cases.push_back({e, "E_TIMER: id=9"});
    e = make(E_QUIT);
    e.v.query = 1;
    cases.push_back({e, "E_QUIT: query=1"});
    e = make(E_USER);
    e.v.user.id = 77;
    e.v.user.ptr = nullptr;
    char user[64];
    // The text %p gives for a null pointer differs between C libraries, so the expected line is
    // built with the same format.
    snprintf(user, sizeof user, "E_USER: id=77 ptr=%p", static_cast<void*>(nullptr));
    cases.push_back({e, user});
    // A kind with no format of its own prints the generic line.
    cases.push_back({make(E_HELP), "Unknown event!!!"});

    for (const Case& c : cases) {
        console.Clear();
        // The fourth argument picks the direction: 1 prints the incoming "<----" line, and 0
        // prints the outgoing "---->" line with the fifth argument appended as the return value.
        // The window-less handler prints its name followed by (0x0).
        PrintEvent(on, &h, &c.ev, 1, 0);
        PrintEvent(on, &h, &c.ev, 0, 5);
        EXPECT_EQ(console.Text(), std::string("Named(0x0) <---- ") + c.text + "\nNamed(0x0) ----> " + c.text +
                                      ", return=5\n");
    }
    // Without a handler the name is empty.
    console.Clear();
    PrintEvent(on, nullptr, &cases[0].ev, 1, 0);
    EXPECT_EQ(console.Text(), "(0x0) <---- E_CREATE\n");
    // Both global sinks are set to null before the capture object leaves scope.
    gConsoleIO = gErrorSink = nullptr;
}

TEST_F(EvntPntrTest, MasksSwitchesAndExitLinesDecideWhatIsPrinted)
{
    CaptureConsole console;
    Named h;
    EVENT move{}, timer{}, help{}, cmd{};
    move.type = E_MOUSE_MOVE;
    timer.type = E_TIMER;
    help.type = E_HELP;
    cmd.type = E_COMMAND;
    // The printer is on, exit lines are off, and the mask is the default. The checks below show
    // this mask leaves out mouse moves and timer events.
    DVEvntPntrSettingsRec s{0, 1, -65793};   // the default mask
    for (const EVENT* ev : {&move, &timer})
        PrintEvent(s, &h, ev, 1, 0);
    EXPECT_EQ(console.Text(), "");
    PrintEvent(s, &h, &help, 1, 0);
    EXPECT_THAT(console.Text(), HasSubstr("Unknown event!!!")) << "whatever the mask";
    console.Clear();
    // Direction 0 is an exit line, which exitMsgDisabled suppresses even for an enabled kind.
    PrintEvent(s, &h, &cmd, 0, 1);
    EXPECT_EQ(console.Text(), "") << "exit lines are off";
    // A zero mask silences even the entry line of a command.
    s.mask = 0;
    PrintEvent(s, &h, &cmd, 1, 0);
    EXPECT_EQ(console.Text(), "");
    // Disabled wins over a mask with every bit set.
    s = {1, 0, -1};
    PrintEvent(s, &h, &cmd, 1, 0);
    EXPECT_EQ(console.Text(), "") << "the printer is off";
    gConsoleIO = gErrorSink = nullptr;
}

TEST_F(EvntPntrTest, TheConsolesOwnEventsAreNeverPrinted)
{
    // Opens a console document and then turns all printing on. A key sent to the console's own
    // window must add no paragraph to its editor.
    Start(false);
    auto* doc = new DVConsoleDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    DVTextEditor* e = doc->GetEditor();
    int before = e->GetParCount();
    DVEvntPntrSettings = {0, 0, -1};
    xvtp_key(doc->GetDocWindow()->GetWindow(), K_RIGHT);
    EXPECT_EQ(e->GetParCount(), before);
    // Events of other windows are; a command prints its line before and after.
    xvtp_choose(task, 32031);
    // The defaults are restored before the editor's paragraphs are joined, one per line, into a
    // single string.
    DVEvntPntrSettings = {1, 1, -65793};
    std::string all;
    for (int i = 0; i < e->GetParCount(); ++i) {
        std::string s;
        e->GetParString(i, &s);
        all += s + "\n";
    }
    EXPECT_THAT(all, HasSubstr("<---- E_COMMAND: menu_tag=32031 shift=0, control=0\n"));
    EXPECT_THAT(all, HasSubstr("----> E_COMMAND: menu_tag=32031 shift=0, control=0, return="));
}

TEST_F(EvntPntrTest, TheConfigurationWindowEditsCopiesThatOnlyOKStores)
{
    Start(false);
    DVEvntPntrSettings = {1, 1, -65793};
    auto* doc = new DVEvntPntrDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    // The document's window must be the configuration window type, whose Mask field holds the mask
    // being edited.
    auto* w = dynamic_cast<DVEvntPntrWin*>(doc->GetDocWindow());
    ASSERT_NE(w, nullptr);
    WINDOW win = w->GetWindow();
    char title[64];
    EXPECT_STREQ(xvt_vobj_get_title(win, title, sizeof title), "Event Printer Configuration");
    auto box = [win](int id) { return xvt_win_get_ctl(win, id); };
    auto checked = [&box](int id) { return xvt_ctl_is_checked(box(id)) != 0; };
    // Boxes 3 and 4 mirror the two switches. They start unchecked because the settings start with
    // the printer and exit lines both off.
    EXPECT_FALSE(checked(3));
    EXPECT_FALSE(checked(4));
    // Boxes against mask bits: 7-24 are kinds 0-17, box 25 is bit 19.
    for (int id = 7; id <= 25; ++id) {
        // Box 7 maps to bit 0, box 24 to bit 17, and box 25 jumps to bit 19, so no box maps bit
        // 18.
        int bit = id == 25 ? 19 : id - 7;
        EXPECT_EQ(checked(id), bit != E_MOUSE_MOVE && bit != E_TIMER) << id;
    }
    EXPECT_EQ(DVEvntPntrWin::BitOfBox(25), 19);
    // Clicking the switches and kind boxes changes only the window's copy.
    xvtp_click(box(3));
    xvtp_click(box(4));
    EXPECT_TRUE(checked(3));
    xvtp_click(box(5));   // None
    for (int id = 7; id <= 25; ++id)
        EXPECT_FALSE(checked(id));
    // Box 20 maps to bit 13. With box 25, the window's Mask becomes the E_COMMAND and E_USER bits,
    // as the next check shows.
    xvtp_click(box(20));   // Command
    xvtp_click(box(25));   // User
    EXPECT_EQ(w->Mask, (1 << E_COMMAND) | (1 << E_USER));
    EXPECT_EQ(DVEvntPntrSettings.disabled, 1) << "nothing applied before OK";

    {
        CaptureConsole console;
        // The EhTree button writes output that names the printer to the console, which is checked
        // through a capture.
        xvtp_click(box(26));   // EhTree
        EXPECT_THAT(console.Text(), HasSubstr("EvntPntr"));
        gConsoleIO = gErrorSink = nullptr;
    }
    // OK closes the window, and only then copies the switches and the mask into the global
    // settings and into the user configuration under EvntPntr/EnabledEvents.
    xvtp_click(box(1));
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(DVEvntPntrSettings.disabled, 0);
    EXPECT_EQ(DVEvntPntrSettings.exitMsgDisabled, 0);
    EXPECT_EQ(DVEvntPntrSettings.mask, (1 << E_COMMAND) | (1 << E_USER));
    EXPECT_EQ(gUserConfig.GetLongDef("EvntPntr", "EnabledEvents", 0), (1 << E_COMMAND) | (1 << E_USER));

    // All and Cancel: nothing stored.
    doc = new DVEvntPntrDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    win = doc->GetDocWindow()->GetWindow();
    // A new window starts from the stored settings, so the printer switch is now checked.
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 3)));
    // All checks every kind box; box 15 is bit 8.
    xvtp_click(xvt_win_get_ctl(win, 6));
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 15)));
    // Cancel closes without storing, so the global mask keeps the command and user bits.
    xvtp_click(xvt_win_get_ctl(win, 2));
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(DVEvntPntrSettings.mask, (1 << E_COMMAND) | (1 << E_USER));

    // After None and OK, enabled tracing prints nothing.
    doc = new DVEvntPntrDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    win = doc->GetDocWindow()->GetWindow();
    // None followed by OK stores an empty mask while leaving the printer enabled, so a later menu
    // command prints nothing.
    xvtp_click(xvt_win_get_ctl(win, 5));
    xvtp_click(xvt_win_get_ctl(win, 1));
    CaptureConsole console;
    xvtp_choose(task, 32031);
    EXPECT_EQ(console.Text(), "");
    gConsoleIO = gErrorSink = nullptr;
}

}  // namespace
