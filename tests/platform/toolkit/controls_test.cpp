/*
 * Tests the toolkit's menus, dialog controls, list boxes, scroll bars, keyboard handling and
 * dialog placement. Each test registers menu bars and templates by id and then creates windows
 * that name those ids. It drives the windows with the xvtp_ helpers, which simulate clicks, keys
 * and choices, and checks control state and the events a Probe records. The ControlsTest fixture
 * registers one menu bar and one fourteen-control dialog, starts the app, and opens that dialog
 * modelessly with its probe as data. It then empties the event log and the probe so each test
 * counts only its own events.
 */
#include <algorithm>

#include "platform/toolkit/driver.h"
#include "platform/toolkit/fixture.h"
#include "resources/menus.h"
#include "resources/templates.h"

using ::testing::ElementsAre;

namespace {

constexpr int kMenuBar = 7001;
constexpr int kDialog = 7002;

// The tests expect tag 102 to refuse a choice and tag 220 to start checked. Submenu 210, nested
// under Edit, holds tags 211 and 212, which are used to test a disabled submenu title.
void AddMenuBar()
{
    ResMenuBar bar;
    bar.id = kMenuBar;
    bar.menus = {
        ResSubmenu(100, "~File", {ResItem(101, "~Open...\tCtrl+O"), ResSeparator(),
                                  ResItem(102, "E~xit", true)}),
        ResSubmenu(200, "~Edit", {ResSubmenu(210, "Pen ~Width", {ResItem(211, "1"), ResItem(212, "2")}),
                                  ResItem(220, "~Undo\tCtrl+Z", false, true)}),
    };
    ResAddMenuBar(bar);
}

void AddDialog()
{
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = kDialog;
    t.title = "Connect";
    t.width = 200;
    t.height = 120;
    t.controls = {
        ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 100, 40, 12, kResCtlDefault),
        ResCtl(ResCtlKind::PushButton, 2, "Cancel", 60, 100, 40, 12, kResCtlDefault),
        ResCtl(ResCtlKind::Edit, 3, "user", 10, 10, 100, 12),
        ResCtl(ResCtlKind::Edit, 4, "", 10, 25, 100, 12, kResCtlPassword),
        ResCtl(ResCtlKind::CheckBox, 5, "Remember", 10, 40, 100, 10, kResCtlChecked),
        ResCtl(ResCtlKind::RadioButton, 6, "A", 10, 55, 30, 10),
        ResCtl(ResCtlKind::RadioButton, 7, "B", 40, 55, 30, 10),
        ResCtl(ResCtlKind::ListBox, 8, "", 120, 10, 70, 60, kResCtlMultiple),
        ResCtl(ResCtlKind::ListBox, 9, "", 120, 75, 70, 20),
        ResCtl(ResCtlKind::HScrollBar, 10, "", 10, 70, 100, 8),
        ResCtl(ResCtlKind::Text, 11, "Static", 10, 85, 50, 8, kResCtlDisabled),
        ResCtl(ResCtlKind::GroupBox, 12, "Group", 5, 50, 80, 20),
        ResCtl(ResCtlKind::ListButton, 13, "", 120, 100, 70, 12, kResCtlSorted),
        ResCtl(ResCtlKind::Edit, 14, "", 120, 2, 70, 6, kResCtlMultiline),
    };
    ResAddTemplate(t);
}

// Returns the element texts in list order. Each element is read through a 64-byte buffer and
// copied into a std::string before the next read reuses the buffer.
std::vector<std::string> ListTexts(WINDOW lb)
{
    std::vector<std::string> r;
    char buf[64];
    for (int i = 0; i < xvt_list_count_all(lb); ++i)
        r.push_back(xvt_list_get_elt(lb, i, buf, sizeof buf));
    return r;
}

}  // namespace

class ControlsTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        AddMenuBar();
        AddDialog();
        StartApp();
        probe_ = NewProbe("dlg");
        // The probe is passed as the window's data, so events sent to the dialog's handler
        // accumulate in probe_->events.
        dlg_ = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, ProbeHandler, probe_);
        ASSERT_NE(dlg_, NULL_WIN);
        // Creating the dialog already produces events, such as the focus going to the name field.
        // Clearing here keeps those out of every test's counts.
        EventLog().clear();
        probe_->events.clear();
    }
    // Looks a control up by its template id; an unknown id gives NULL_WIN.
    WINDOW Ctl(int id) { return xvt_win_get_ctl(dlg_, id); }

    Probe* probe_ = nullptr;
    WINDOW dlg_ = NULL_WIN;
};

TEST_F(ControlsTest, MenusAreStateAddressedByTag)
{
    // The last argument attaches kMenuBar to this document window, so its items are reachable by
    // tag through doc.
    WINDOW doc = NewWin("doc", NULL_WIN, W_DOC, kMenuBar);
    XvtMenuState s;
    ASSERT_TRUE(xvtp_menu_item(doc, 101, &s));
    EXPECT_EQ(s.text, "~Open...\tCtrl+O");
    EXPECT_TRUE(s.enabled);
    ASSERT_TRUE(xvtp_menu_item(doc, 220, &s));
    EXPECT_TRUE(s.checked);
    ASSERT_TRUE(xvtp_menu_item(doc, 210, &s));   // a submenu title is addressed by its tag
    EXPECT_TRUE(s.has_items);
    EXPECT_FALSE(xvtp_menu_item(doc, 999, &s));
    EXPECT_FALSE(xvtp_menu_item(dlg_, 101, &s));   // menus belong to their window

    // Checking tag 211 and retitling tag 220 change the window's menu state in place, and
    // xvtp_menu_item reads the new values back.
    xvt_menu_set_item_checked(doc, 211, TRUE);
    xvt_menu_set_item_title(doc, 220, "~Redo");
    xvtp_menu_item(doc, 211, &s);
    EXPECT_TRUE(s.checked);
    xvtp_menu_item(doc, 220, &s);
    EXPECT_EQ(s.text, "~Redo");

    // Choosing: disabled items, disabled submenus and submenu titles send nothing.
    EventLog().clear();
    EXPECT_TRUE(xvtp_choose(doc, 212, true, false));
    EXPECT_FALSE(xvtp_choose(doc, 102));
    EXPECT_FALSE(xvtp_choose(doc, 210));
    // Disabling submenu title 210 makes its item 211 unchoosable, even though 211 itself is still
    // enabled.
    xvt_menu_set_item_enabled(doc, 210, FALSE);
    EXPECT_FALSE(xvtp_choose(doc, 211));
    // Four choices are attempted but only the one for 212 is sent, so exactly one COMMAND is
    // logged.
    EXPECT_THAT(EventLog(), ElementsAre("doc:COMMAND"));
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    EXPECT_EQ(p->events.back().v.cmd.tag, 212);
    EXPECT_EQ(p->events.back().v.cmd.shift, TRUE);

    // A child window's choice goes to the window that owns the menu bar.
    WINDOW pane = NewWin("pane", doc, W_PLAIN);
    EventLog().clear();
    EXPECT_TRUE(xvtp_choose(pane, 101));
    EXPECT_THAT(EventLog(), ElementsAre("doc:COMMAND"));
}

TEST_F(ToolkitTest, TheHelpMenusAboutItemShowsTheAboutBoxAndSendsNoCommand)
{
    ResMenuBar bar;
    bar.id = 7003;
    bar.menus = {ResSubmenu(100, "~File", {ResItem(101, "~Open...")}),
                 ResSubmenu(M_HELP, "~Help", {ResItem(M_HELP_ABOUT, "~About...")})};
    ResAddMenuBar(bar);
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Task";
    cfg.appl_name = "Brenik";
    cfg.appl_version = "2.04";
    ASSERT_NE(xvtp_app_start(0, nullptr, ProbeHandler, &cfg), NULL_WIN);
    WINDOW doc = NewWin("doc", NULL_WIN, W_DOC, 7003);
    EventLog().clear();
    // Questions are recorded rather than shown; clearing first makes the count below start from
    // zero.
    xvtp_clear_questions();
    EXPECT_TRUE(xvtp_choose(doc, M_HELP_ABOUT));
    EXPECT_TRUE(Logged("COMMAND").empty());
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::About);
    EXPECT_EQ(xvtp_questions()[0].text, "Brenik");
    EXPECT_EQ(xvtp_questions()[0].default_text, "2.04");
    // A disabled About item shows nothing.
    xvt_menu_set_item_enabled(doc, M_HELP_ABOUT, FALSE);
    EXPECT_FALSE(xvtp_choose(doc, M_HELP_ABOUT));
    EXPECT_EQ(xvtp_questions().size(), 1u);
    // This test registered the bar directly on ToolkitTest, so it removes it to keep registration
    // from outliving the test.
    ResRemoveMenuBar(7003);
}

// A tilde marks the following character as mnemonic, keeping its case ('U' in Undo, 'z' in Size).
// A tab splits off the accelerator. Every tilde is removed from the label; with two, the first
// gives the mnemonic ('a' from S~ave, not 'A' from ~As); a trailing tilde gives none (0).
TEST(MenuText, SplitsMnemonicAndAccelerator)
{
    struct Case {
        const char* text;
        const char* label;
        char mnemonic;
        const char* accel;
    } cases[] = {{"~Undo\tCtrl+Z", "Undo", 'U', "Ctrl+Z"},
                 {"Conform to Si~ze", "Conform to Size", 'z', ""},
                 {"Plain", "Plain", 0, ""},
                 {"S~ave ~As", "Save As", 'a', ""},
                 {"End~", "End", 0, ""}};
    for (const Case& c : cases) {
        XvtMenuText t = xvtp_menu_text(c.text);
        EXPECT_EQ(t.label, c.label) << c.text;
        EXPECT_EQ(t.mnemonic, c.mnemonic) << c.text;
        EXPECT_EQ(t.accel, c.accel) << c.text;
    }
}

TEST_F(ControlsTest, TemplateControlsStartAsTheTemplateSays)
{
    EXPECT_EQ(xvt_vobj_get_type(Ctl(1)), WC_PUSHBUTTON);
    EXPECT_EQ(xvtp_default_button(dlg_), Ctl(1));   // one default: the first marked
    EXPECT_EQ(xvtp_ctl_flags(Ctl(2)) & CTL_FLAG_DEFAULT, 0u);
    EXPECT_TRUE(xvt_ctl_is_checked(Ctl(5)));
    EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(11)));
    char buf[16];
    EXPECT_STREQ(xvt_vobj_get_title(Ctl(3), buf, sizeof buf), "user");
    // A 4-byte buffer holds three characters and the terminator, so "Connect" comes back as "Con".
    EXPECT_STREQ(xvt_vobj_get_title(dlg_, buf, 4), "Con");   // bounded copy
    RCT r;
    xvt_vobj_get_outer_rect(Ctl(3), &r);
    // Edit 3 is at 10,10 and 100 wide, so its right edge is ResDluToPixelsH(10 + 100).
    EXPECT_EQ(r.left, ResDluToPixelsH(10));
    EXPECT_EQ(r.top, ResDluToPixelsV(10));
    EXPECT_EQ(r.right, ResDluToPixelsH(110));
    EXPECT_EQ(xvt_win_get_ctl(dlg_, 99), NULL_WIN);
}

TEST_F(ControlsTest, ClicksNotifyAndLeaveCheckMarksToTheHandler)
{
    struct Case {
        int id;
        bool accepted;
    } cases[] = {{1, true}, {5, true}, {6, true}, {3, false}, {11, false}, {12, false}};
    for (const Case& c : cases) {
        probe_->events.clear();
        EXPECT_EQ(xvtp_click(Ctl(c.id)), c.accepted) << c.id;
        ASSERT_EQ(probe_->events.size(), c.accepted ? 1u : 0u) << c.id;
        if (c.accepted) {
            EXPECT_EQ(probe_->events[0].type, E_CONTROL);
            EXPECT_EQ(probe_->events[0].v.ctl.id, c.id);
            EXPECT_EQ(probe_->events[0].v.ctl.ctl_info.win, Ctl(c.id));
        }
    }
    // Box 5 started checked and radio 6 unchecked; a click only notifies, so the handler owns the
    // check state.
    EXPECT_TRUE(xvt_ctl_is_checked(Ctl(5)));   // unchanged by the click
    EXPECT_FALSE(xvt_ctl_is_checked(Ctl(6)));

    WINDOW radios[] = {Ctl(6), Ctl(7)};
    // Checking one radio of the array unchecks the others in it, as the switch back to 6 shows.
    xvt_ctl_check_radio_button(Ctl(7), radios, 2);
    EXPECT_TRUE(xvt_ctl_is_checked(Ctl(7)));
    xvt_ctl_check_radio_button(Ctl(6), radios, 2);
    EXPECT_TRUE(xvt_ctl_is_checked(Ctl(6)));
    EXPECT_FALSE(xvt_ctl_is_checked(Ctl(7)));

    xvt_vobj_set_enabled(Ctl(1), FALSE);
    EXPECT_FALSE(xvtp_click(Ctl(1)));
    xvt_vobj_set_enabled(Ctl(1), TRUE);
    // Clicks are refused on a disabled control and also on an enabled control whose dialog is
    // hidden.
    xvt_vobj_set_visible(dlg_, FALSE);
    EXPECT_FALSE(xvtp_click(Ctl(1)));
}

TEST_F(ControlsTest, TypingEditsTheSelectionAndNotifiesEachKey)
{
    WINDOW name = Ctl(3);
    // The dialog opened with the focus in the name field: away with it first.
    xvt_scr_set_focus_vobj(xvtp_task_win());
    probe_->events.clear();
    // The end of the selection is clamped to the text length, so 1000 becomes 4 for "user".
    xvt_ctl_set_text_sel(name, 0, 1000);   // past the end: to the end
    int first = -1;
    int last = -1;
    xvt_ctl_get_text_sel(name, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    // The whole text is selected, so "b" replaces it; "o" and "b" follow, giving "bob". The two
    // backspaces leave "b", and "ill" makes "bill". That is 8 keys.
    ASSERT_TRUE(xvtp_type(name, "bob\b\bill"));
    EXPECT_EQ(xvtp_ctl_text(name), "bill");

    // The first key moved the focus: a focus-change notification, then one per key.
    ASSERT_GE(probe_->events.size(), 2u);
    const CONTROL_INFO& focus = probe_->events[0].v.ctl.ctl_info;
    EXPECT_EQ(focus.v.edit.focus_change, TRUE);
    EXPECT_EQ(focus.v.edit.active, TRUE);
    // One focus-change notification plus one per key: 1 + 8 events.
    EXPECT_EQ(probe_->events.size(), 1u + 8u);
    EXPECT_EQ(probe_->events.back().v.ctl.ctl_info.v.edit.focus_change, FALSE);

    // Moving to the password field tells the name field it lost the focus.
    probe_->events.clear();
    // Typing into field 4 moves the focus from field 3. Field 3's loss is reported before field
    // 4's gain.
    ASSERT_TRUE(xvtp_type(Ctl(4), "ab"));
    EXPECT_EQ(probe_->events[0].v.ctl.id, 3);
    EXPECT_EQ(probe_->events[0].v.ctl.ctl_info.v.edit.active, FALSE);
    EXPECT_EQ(probe_->events[1].v.ctl.id, 4);
    EXPECT_EQ(probe_->events[1].v.ctl.ctl_info.v.edit.active, TRUE);
}

TEST_F(ControlsTest, PasswordFieldHoldsTheTextAndShowsOnlyStars)
{
    WINDOW pw = Ctl(4);
    ASSERT_TRUE(xvtp_type(pw, "s3cret"));
    char buf[32];
    // The title holds the real characters; only the shown text is masked, one star per character.
    EXPECT_STREQ(xvt_vobj_get_title(pw, buf, sizeof buf), "s3cret");
    EXPECT_EQ(xvtp_ctl_shown_text(pw), "******");
    EXPECT_EQ(xvtp_ctl_shown_text(Ctl(3)), "user");
    ASSERT_TRUE(xvtp_type(pw, "\b"));
    EXPECT_EQ(xvtp_ctl_shown_text(pw), "*****");
    // A handler that masks the field itself (setting stars as the text) keeps working.
    xvt_vobj_set_title(pw, "**");
    xvt_ctl_set_text_sel(pw, 2, 2);
    ASSERT_TRUE(xvtp_type(pw, "c"));
    EXPECT_EQ(xvtp_ctl_text(pw), "**c");
}

TEST_F(ControlsTest, ListBoxesAsData)
{
    WINDOW multi = Ctl(8);
    WINDOW single = Ctl(9);
    // Index -1 appends, 0 inserts at the front, 2 inserts before the element at 2, and 99, past
    // the end, appends. b,d becomes a,b,d, then a,b,c,d, then a,b,c,d,e.
    for (const char* t : {"b", "d"})
        xvt_list_add(multi, -1, t);
    xvt_list_add(multi, 0, "a");
    xvt_list_add(multi, 2, "c");
    xvt_list_add(multi, 99, "e");
    EXPECT_THAT(ListTexts(multi), ElementsAre("a", "b", "c", "d", "e"));

    // Selecting 1 ("b") and 3 ("d") in the multiple-selection list keeps both, so the first
    // selected index is 1.
    xvt_list_set_sel(multi, 1, TRUE);
    xvt_list_set_sel(multi, 3, TRUE);
    EXPECT_EQ(xvt_list_count_sel(multi), 2);
    EXPECT_EQ(xvt_list_get_sel_index(multi), 1);
    char buf[8];
    EXPECT_STREQ(xvt_list_get_first_sel(multi, buf, sizeof buf), "b");
    // xvt_list_get_sel returns a new list of the selected texts, which the caller destroys.
    SLIST sel = xvt_list_get_sel(multi);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(xvt_slist_count(sel), 2);
    EXPECT_STREQ(xvt_slist_get_elt(sel, 1, nullptr), "d");
    xvt_slist_destroy(sel);
    // Removing "b" leaves a,c,d,e, and the selection on "d" follows it to index 2. Index 10 is out
    // of range and fails.
    EXPECT_TRUE(xvt_list_rem(multi, 1));
    EXPECT_FALSE(xvt_list_rem(multi, 10));
    EXPECT_EQ(xvt_list_get_sel_index(multi), 2);   // "d", now at 2
    // Index -1 applies the selection to every element, 4 of them here.
    xvt_list_set_sel(multi, -1, TRUE);
    EXPECT_EQ(xvt_list_count_sel(multi), 4);
    xvt_list_set_sel(multi, -1, FALSE);
    EXPECT_EQ(xvt_list_get_sel_index(multi), -1);
    EXPECT_EQ(xvt_list_get_first_sel(multi, buf, sizeof buf), nullptr);

    // A whole string list at once, suspended and resumed.
    SLIST all = xvt_list_get_all(multi);
    // The suspend/resume pair brackets a bulk clear and refill. Adding an SLIST at -1 appends all
    // its texts in order.
    xvt_list_suspend(single);
    xvt_list_clear(single);
    xvt_list_add(single, -1, all);
    xvt_list_resume(single);
    xvt_slist_destroy(all);
    EXPECT_THAT(ListTexts(single), ElementsAre("a", "c", "d", "e"));
    // Single selection keeps one element selected.
    xvt_list_set_sel(single, 0, TRUE);
    // In a single-selection list, selecting 2 drops the selection on 0.
    xvt_list_set_sel(single, 2, TRUE);
    EXPECT_EQ(xvt_list_count_sel(single), 1);
    EXPECT_TRUE(xvt_list_is_sel(single, 2));
}

TEST_F(ControlsTest, ListClicksSelectAndDoubleClicksSaySo)
{
    WINDOW multi = Ctl(8);
    for (const char* t : {"a", "b", "c"})
        xvt_list_add(multi, -1, t);
    ASSERT_TRUE(xvtp_list_click(multi, 0));
    // Arguments after the index are double-click then control. A plain click selects only its
    // element, a control click adds one, and the double click on 1 leaves only 1 selected.
    ASSERT_TRUE(xvtp_list_click(multi, 2, false, true));   // control adds to the selection
    EXPECT_EQ(xvt_list_count_sel(multi), 2);
    ASSERT_TRUE(xvtp_list_click(multi, 1, true));
    EXPECT_EQ(xvt_list_count_sel(multi), 1);
    // Index 3 is past the three elements, so the click is refused and sends nothing.
    EXPECT_FALSE(xvtp_list_click(multi, 3));
    // Three accepted clicks yield four events. The test checks only that the last one is marked as
    // a double click and the one before it is not.
    ASSERT_EQ(probe_->events.size(), 4u);
    EXPECT_EQ(probe_->events[2].v.ctl.ctl_info.v.lbox.dbl_click, FALSE);
    EXPECT_EQ(probe_->events[3].v.ctl.ctl_info.v.lbox.dbl_click, TRUE);
}

TEST_F(ControlsTest, DropDownListsHoldOneChoiceAndReportTheUsersChoice)
{
    WINDOW drop = Ctl(13);
    EXPECT_EQ(xvt_vobj_get_type(drop), WC_LISTBUTTON);
    xvt_list_suspend(drop);
    for (const char* t : {"public", "Private", "implementation", "protected"})
        xvt_list_add(drop, -1, t);
    xvt_list_resume(drop);
    // The sorted drop-down orders its texts without regard to case, so "Private" falls between
    // "implementation" and "protected".
    EXPECT_THAT(ListTexts(drop), ElementsAre("implementation", "Private", "protected", "public"));
    EXPECT_EQ(xvt_list_get_sel_index(drop), -1);
    EXPECT_EQ(xvtp_ctl_shown_text(drop), "");

    // Set by the program: silent, and never more than one chosen, even through "every element".
    xvt_list_set_sel(drop, 1, TRUE);
    xvt_list_set_sel(drop, 3, TRUE);
    // Each programmatic selection replaces the last; -1 ("every element") ends with only index 0
    // chosen.
    xvt_list_set_sel(drop, -1, TRUE);
    EXPECT_EQ(xvt_list_count_sel(drop), 1);
    EXPECT_EQ(xvt_list_get_sel_index(drop), 0);
    EXPECT_TRUE(probe_->events.empty());

    // Chosen by the user: one E_CONTROL from the drop-down, which shows its choice.
    ASSERT_TRUE(xvtp_list_choose(drop, 2));
    EXPECT_EQ(xvt_list_get_sel_index(drop), 2);
    EXPECT_EQ(xvt_list_count_sel(drop), 1);
    EXPECT_EQ(xvtp_ctl_shown_text(drop), "protected");
    ASSERT_EQ(probe_->events.size(), 1u);
    EXPECT_EQ(probe_->events[0].v.ctl.id, 13);
    EXPECT_EQ(probe_->events[0].v.ctl.ctl_info.type, WC_LISTBUTTON);
    // Out of range, disabled, or clicked like a list box: refused.
    EXPECT_FALSE(xvtp_list_choose(drop, 4));
    EXPECT_FALSE(xvtp_list_click(drop, 1));
    xvt_vobj_set_enabled(drop, FALSE);
    EXPECT_FALSE(xvtp_list_choose(drop, 1));
    EXPECT_EQ(probe_->events.size(), 1u);
    // On a list box choosing is a single click.
    xvt_list_add(Ctl(9), -1, "x");
    EXPECT_TRUE(xvtp_list_choose(Ctl(9), 0));
    EXPECT_TRUE(xvt_list_is_sel(Ctl(9), 0));
}

TEST_F(ControlsTest, MultiLineEditKeepsLineFeedsBothWays)
{
    WINDOW edit = Ctl(14);
    // The line feed is stored and read back unchanged.
    xvt_vobj_set_title(edit, "first\nsecond");
    char buf[32];
    EXPECT_STREQ(xvt_vobj_get_title(edit, buf, sizeof buf), "first\nsecond");
    xvt_ctl_set_text_sel(edit, 5, 5);
    // The caret is after "first". The backspace deletes its "t" and "t" restores it. The line feed
    // and "third" then go in before the existing break, giving "first\nthird\nsecond".
    ASSERT_TRUE(xvtp_type(edit, "\bt\nthird"));
    EXPECT_EQ(xvtp_ctl_text(edit), "first\nthird\nsecond");
    EXPECT_EQ(xvtp_ctl_flags(edit) & CTL_FLAG_MULTILINE, static_cast<uint32_t>(CTL_FLAG_MULTILINE));
}

TEST_F(ControlsTest, ScrollBarsOfControlsAndWindows)
{
    WINDOW bar = Ctl(10);
    xvt_sbar_set_range(bar, HVSCROLL, 0, 50);
    // Position 80 is clamped to the top of the 0 to 50 range.
    xvt_sbar_set_pos(bar, HVSCROLL, 80);   // kept inside the range
    EXPECT_EQ(xvt_sbar_get_pos(bar, HVSCROLL), 50);
    // The event reports the requested position 20, but the bar stays at 50: moving the thumb is
    // left to the handler.
    ASSERT_TRUE(xvtp_scroll(bar, HVSCROLL, SC_THUMB, 20));
    ASSERT_EQ(probe_->events.size(), 1u);
    EXPECT_EQ(probe_->events[0].v.ctl.ctl_info.v.scroll.what, SC_THUMB);
    EXPECT_EQ(probe_->events[0].v.ctl.ctl_info.v.scroll.pos, 20);
    EXPECT_EQ(xvt_sbar_get_pos(bar, HVSCROLL), 50);   // the handler moves the thumb

    WINDOW doc = NewWin("doc");
    xvt_sbar_set_range(doc, VSCROLL, 0, 10);
    xvt_sbar_set_proportion(doc, VSCROLL, 3);
    xvt_sbar_set_pos(doc, VSCROLL, 4);
    EXPECT_EQ(xvt_sbar_get_proportion(doc, VSCROLL), 3);
    // A line-down scroll on a window sends E_VSCROLL carrying the current position 4, not a new
    // one.
    ASSERT_TRUE(xvtp_scroll(doc, VSCROLL, SC_LINE_DOWN));
    Probe* p = static_cast<Probe*>(xvt_vobj_get_data(doc));
    EXPECT_EQ(p->events.back().type, E_VSCROLL);
    EXPECT_EQ(p->events.back().v.scroll.what, SC_LINE_DOWN);
    EXPECT_EQ(p->events.back().v.scroll.pos, 4);
    // The test expects a horizontal scroll on this document window to be refused.
    EXPECT_FALSE(xvtp_scroll(doc, HVSCROLL, SC_LINE_DOWN));
}

// One rule for Return in a dialog: it presses the default button, except in the multi-line field
// that has the focus, where Shift+Return breaks the line (a name may hold several), and in a text
// area of free text, where Return does too. A selected name is never replaced by a line break.
TEST_F(ControlsTest, ReturnPressesTheDefaultButtonOrBreaksTheLineOfTheFocusedField)
{
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = kDialog + 1;
    t.title = "Specification";
    t.width = 200;
    t.height = 100;
    t.controls = {
        ResCtl(ResCtlKind::PushButton, 1, "OK", 10, 80, 40, 12, kResCtlDefault),
        ResCtl(ResCtlKind::Edit, 3, "card", 10, 10, 100, 12),
        ResCtl(ResCtlKind::Edit, 4, "Account", 10, 25, 100, 24, kResCtlMultiline),
        ResCtl(ResCtlKind::Edit, 5, "keeps", 10, 50, 100, 24, kResCtlMultiline | kResCtlTextArea),
        ResCtl(ResCtlKind::Edit, 6, "fixed", 120, 10, 70, 24, kResCtlMultiline | kResCtlReadOnly),
    };
    ResAddTemplate(t);
    const struct {
        int field;
        bool shift;
        bool pressesOK;
        const char* text;   // the field's text afterwards, its whole text selected before
    } cases[] = {
        {3, false, true, "card"},     {3, true, true, "card"},     // a one-line field
        {4, false, true, "Account"},  {4, true, false, "\n"},       // a name
        {5, false, false, "\n"},       {5, true, false, "\n"},       // a text area
        {6, false, true, "fixed"},    {6, true, true, "fixed"},    // read-only
    };
    // Each case builds a fresh dialog, focuses the field, selects its whole text (32767 is
    // clamped) and then destroys the dialog. No text or focus carries over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << (c.shift ? " Shift+Return" : " Return"));
        Probe* p = NewProbe("spec");
        WINDOW d = xvt_dlg_create_res(WD_MODELESS, kDialog + 1, EM_ALL, ProbeHandler, p);
        ASSERT_NE(d, NULL_WIN);
        WINDOW field = xvt_win_get_ctl(d, c.field);
        ASSERT_TRUE(xvtp_focus(field));
        xvt_ctl_set_text_sel(field, 0, 32767);
        p->events.clear();
        // Read-only and one-line fields let Return press OK whether or not Shift is held. The
        // multi-line name field is broken only with Shift, and the text area is broken either way.
        ASSERT_TRUE(xvtp_key(d, K_ENTER, c.shift));
        const bool pressed = std::any_of(p->events.begin(), p->events.end(), [](const EVENT& e) {
            return e.type == E_CONTROL && e.v.ctl.id == 1;
        });
        EXPECT_EQ(pressed, c.pressesOK);
        EXPECT_EQ(xvtp_ctl_text(field), c.text);
        xvt_vobj_destroy(d);
    }
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonAndWindowsFromTemplates)
{
    // Both buttons are marked default, but Return presses only button 1.
    ASSERT_TRUE(xvtp_key(dlg_, K_ENTER));
    ASSERT_EQ(probe_->events.size(), 1u);
    EXPECT_EQ(probe_->events[0].v.ctl.id, 1);

    ResTemplate w;
    w.kind = ResKind::Window;
    w.id = kDialog;   // same id as the dialog: kinds keep them apart
    w.title = "Event Printer Configuration";
    w.width = 213;
    w.height = 205;
    w.menuBar = kMenuBar;
    w.controls = {ResCtl(ResCtlKind::CheckBox, 3, "Enabled", 13, 10, 186, 9)};
    ResAddTemplate(w);
    // A window template creates a W_DOC window with its controls and its menuBar attached, so menu
    // tag 101 is reachable through win.
    WINDOW win = xvt_win_create_res(kDialog, NULL_WIN, EM_ALL, ProbeHandler, NewProbe("reswin"));
    ASSERT_NE(win, NULL_WIN);
    EXPECT_EQ(xvt_vobj_get_type(win), W_DOC);
    EXPECT_EQ(xvt_vobj_get_type(xvt_win_get_ctl(win, 3)), WC_CHECKBOX);
    EXPECT_TRUE(xvtp_menu_item(win, 101, nullptr));
    // An id with no registered template creates nothing.
    EXPECT_EQ(xvt_win_create_res(4242, NULL_WIN, EM_ALL, ProbeHandler, nullptr), NULL_WIN);
}

namespace {

// A dialog of the given controls, 200 by 100 dialog units.
void AddTemplate(int id, std::vector<ResControl> controls)
{
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = id;
    t.title = "Dialog";
    t.width = 200;
    t.height = 100;
    t.controls = std::move(controls);
    ResAddTemplate(t);
}

RCT Outer(WINDOW w)
{
    // The rectangle starts zeroed so a failed query reads as zeros rather than garbage.
    RCT r{0, 0, 0, 0};
    xvt_vobj_get_outer_rect(w, &r);
    return r;
}

}  // namespace

TEST_F(ToolkitTest, DialogsOpenCentredOverTheFrontWindowWithTheFocusWhereAUserTypesOrChooses)
{
    using K = ResCtlKind;
    StartApp();
    struct Case {
        const char* what;
        std::vector<ResControl> controls;
        int focusId;   // 0: no control has it
    } cases[] = {
        {"an edit field after the buttons",
         {ResCtl(K::PushButton, 1, "OK", 10, 80, 40, 12, kResCtlDefault), ResCtl(K::Text, 2, "Name:", 10, 10, 30, 10),
          ResCtl(K::Edit, 3, "", 50, 10, 100, 12)},
         3},
        {"a list, the disabled edit field before it passed over",
         {ResCtl(K::PushButton, 1, "OK", 10, 80, 40, 12, kResCtlDefault),
          ResCtl(K::Edit, 2, "", 10, 10, 100, 12, kResCtlDisabled), ResCtl(K::ListBox, 3, "", 10, 30, 100, 40)},
         3},
        {"buttons only", {ResCtl(K::PushButton, 1, "OK", 10, 80, 40, 12, kResCtlDefault)}, 0},
    };
    int id = 7300;
    for (const Case& c : cases) {
        AddTemplate(++id, c.controls);
        WINDOW d = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, ProbeHandler, NewProbe(c.what));
        ASSERT_NE(d, NULL_WIN) << c.what;
        WINDOW f = xvt_scr_get_focus_vobj();
        if (c.focusId != 0)
            EXPECT_EQ(f, xvt_win_get_ctl(d, c.focusId)) << c.what;
        else
            EXPECT_TRUE(f == NULL_WIN || xvt_vobj_get_parent(f) != d) << c.what;
        xvt_vobj_destroy(d);
    }

    // Focus that the dialog's creation gave stays where it was put.
    Probe* own = NewProbe("own");
    // Focus set by the handler during E_CREATE is kept, not overridden by the default choice of
    // field 3.
    own->on = [](WINDOW win, EVENT* ep) -> long {
        if (ep->type == E_CREATE)
            xvt_scr_set_focus_vobj(xvt_win_get_ctl(win, 4));
        return 0;
    };
    AddTemplate(++id, {ResCtl(K::Edit, 3, "", 10, 10, 100, 12), ResCtl(K::Edit, 4, "", 10, 30, 100, 12)});
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, ProbeHandler, own);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(d, 4));
    xvt_vobj_destroy(d);

    // Centred over the task window, then over a document window in front, kept on the screen.
    auto centre = [](const RCT& r) { return std::make_pair((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    RCT task{0, 0, 0, 0};
    xvt_vobj_get_client_rect(xvtp_task_win(), &task);
    d = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, ProbeHandler, NewProbe("over task"));
    EXPECT_NEAR(centre(Outer(d)).first, centre(task).first, 1);
    EXPECT_NEAR(centre(Outer(d)).second, centre(task).second, 1);
    xvt_vobj_destroy(d);

    // The document's centre is x = (500 + 900) / 2 = 700 and y = (400 + 700) / 2 = 550, so the
    // dialog centres there, within a pixel.
    RCT docRect{400, 500, 700, 900};   // top, left, bottom, right
    WINDOW doc = xvt_win_create(W_DOC, &docRect, "doc", 0, NULL_WIN, 0, EM_ALL, ProbeHandler, NewProbe("doc"));
    d = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, ProbeHandler, NewProbe("over doc"));
    EXPECT_NEAR(centre(Outer(d)).first, 700, 1);
    EXPECT_NEAR(centre(Outer(d)).second, 550, 1);
    xvt_vobj_destroy(d);

    // The front document now centres near x = -200, so a centred dialog would start off the
    // screen. It is pushed back to left 0 and top 0.
    RCT corner{0, -300, 40, -100};   // mostly off the screen
    xvt_vobj_move(doc, &corner);
    d = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, ProbeHandler, NewProbe("kept on screen"));
    EXPECT_EQ(Outer(d).left, 0);
    EXPECT_EQ(Outer(d).top, 0);
}

