// The program's dialogs worked from the keyboard alone, in real GTK windows under a window manager
// (run under scripts/xvfb-test.sh), with xdotool's real X keys: Tab and Shift+Tab go round every
// enabled control in the order of the dialog's template and the control reached shows the focus, a
// radio group is one stop whose choice the arrow keys move, and Return presses the default button
// except in a text area of free text and on a list's row, which it opens as a double click does. The
// project list of the real program opens the sample project with Return. A screenshot shows the
// focus on the Class Specification's OK button.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchobj.h"
#include "diagrams/bchreldg.h"
#include "diagrams/bchspcdg.h"
#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/drive.h"
#include "project/bchclsat.h"
#include "project/bchmodel.h"
#include "project/bchprjvw.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

namespace {


using GtkDialogKeys = gtkwin::BchDialogTest;

using gtkwin::FocusedId;

// Whether the control that has the focus shows it (GTK draws the focus of a window that the keys
// moved it in).
bool FocusShown(WINDOW dlg)
{
    GtkWidget* top = xvtp_gtk_toplevel(dlg);
    GtkWidget* f = top != nullptr ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    return f != nullptr && gtk_widget_has_visible_focus(f);
}

// The Tab stops a user expects in dialog dlg: every shown and enabled control that takes keys, in
// the order of the template, a radio group once, at its chosen button.
std::vector<int> ExpectedStops(WINDOW dlg)
{
    std::vector<int> stops;
    int lastGroup = 0;
    for (XvtWindow* k : xvtp_win(dlg)->children) {
        bool keys = k->type == WC_PUSHBUTTON || k->type == WC_CHECKBOX || k->type == WC_RADIOBUTTON ||
                    k->type == WC_EDIT || k->type == WC_LBOX || k->type == WC_LISTBUTTON;
        if (!keys || !k->visible || !k->enabled)
            continue;
        if (k->type == WC_RADIOBUTTON) {
            if (k->ctl.group == lastGroup) {
                if (k->ctl.checked)
                    stops.back() = k->ctl.id;
                continue;
            }
            lastGroup = k->ctl.group;
        } else {
            lastGroup = 0;
        }
        stops.push_back(k->ctl.id);
    }
    return stops;
}

std::string Ids(const std::vector<int>& ids)
{
    std::ostringstream s;
    for (int id : ids)
        s << id << ' ';
    return s.str();
}

// Opens a modal dialog with create, then, from the control that has the focus at first, presses
// Tab until the focus is back there and Shift+Tab as often, each key once the last one's stop has
// the focus and shows it; at the stop `shotAt` a screenshot goes to shot. Escape closes the dialog.
void TabRound(const char* name, const std::function<void()>& create, int shotAt = -1, const std::string& shot = "")
{
    SCOPED_TRACE(name);
    struct Walk {
        std::vector<int> stops;   // from the first focus, round to it again and back
        std::vector<int> seen;
        size_t at = 0;
        gint64 shotDue = 0;
    } walk;
    auto dlg = [] { return gtkwin::FrontModal(); };
    gtkwin::Script user(
        {{"the dialog with the focus on a control",
          [&] { return dlg() != NULL_WIN && FocusedId(dlg()) != -1; },
          [&] {
              std::vector<int> round = ExpectedStops(dlg());
              auto first = std::find(round.begin(), round.end(), FocusedId(dlg()));
              ASSERT_NE(first, round.end()) << "the first focus " << FocusedId(dlg()) << " is no stop of " << Ids(round);
              std::rotate(round.begin(), first, round.end());
              walk.stops = round;
              walk.stops.push_back(round.front());
              walk.stops.insert(walk.stops.end(), round.rbegin(), round.rend());
              walk.seen.push_back(FocusedId(dlg()));
              walk.at = 1;
              gtkwin::SendKey("Tab");
          }},
         {"each Tab and Shift+Tab to take the focus to the next stop, shown",
          [&] {
              if (dlg() == NULL_WIN || walk.stops.empty())
                  return false;
              int id = FocusedId(dlg());
              if (id != walk.stops[walk.at] || !FocusShown(dlg()))
                  return false;
              if (id == shotAt && !shot.empty()) {
                  // The focus moved in GTK's state; its frame is painted on a later turn of the
                  // loop: the picture is taken once the dialog has had the time to show it.
                  if (walk.shotDue == 0)
                      walk.shotDue = g_get_monotonic_time() + 300 * 1000;
                  if (g_get_monotonic_time() < walk.shotDue)
                      return false;
                  EXPECT_TRUE(gtkprobe::Shot(shot));
                  shotAt = -1;
              }
              walk.seen.push_back(id);
              if (++walk.at == walk.stops.size())
                  return true;
              const size_t round = (walk.stops.size() - 1) / 2;
              gtkwin::SendKey(walk.at <= round ? "Tab" : "shift+Tab");
              return false;
          },
          [] { gtkwin::SendKey("Escape"); }}});
    user.OnGiveUp([&] {
        ADD_FAILURE() << "stops expected " << Ids(walk.stops) << "\nfocus seen " << Ids(walk.seen) << "then "
                      << (dlg() != NULL_WIN ? FocusedId(dlg()) : -2);
    });
    user.Start();
    create();
    EXPECT_TRUE(user.Done());
}

// Tab goes round every enabled control of the program's dialogs in template order and back with
// Shift+Tab, a radio group being one stop; the control reached shows the focus.
TEST_F(GtkDialogKeys, TabGoesRoundEveryControlOfADialog)
{
    DVBchClsSpec cls;
    cls.SetNameString("Account", '\n');
    char changed = 0;
    TabRound("Class Specification", [&] { (new DVBchClsSpecDlg(&cls, false, &changed))->Create(); },
             DVBchClsSpecDlg::kOK, gtkprobe::ShotDir() + "/gtk_keys_tab_round.png");

    DVBchClsRelSpec has;
    has.SetKind(kRelHas);
    TabRound("Has Relation Specification", [&] { (new DVBchClsRelDlg(&has, false, &changed))->Create(); });

    DVBchObjShp obj;
    TabRound("Object Specification", [&] { (new DVBchObjDlg(&obj, false, &changed))->Create(); });

    uint8_t scope = 0;
    TabRound("Generate Code scope", [&] { (new DVBchGenScopeDlg("Generate Code", &scope))->Create(); });
    EXPECT_EQ(changed, 0);
}

// The Generate Code scope: the radio group is one stop; Down and Up move the choice round the
// group, and Return takes OK wherever the focus is: "Entire model" chosen from the keyboard.
TEST_F(GtkDialogKeys, ArrowKeysChooseWithinARadioGroup)
{
    uint8_t scope = 0;
    auto at = [](int id) {
        return [id] {
            WINDOW d = gtkwin::FrontModal();
            return FocusedId(d) == id && (id == 1 || xvt_ctl_is_checked(xvt_win_get_ctl(d, id)));
        };
    };
    gtkwin::RunModal(new DVBchGenScopeDlg("Generate Code", &scope),
                     {{"the chosen scope focused", at(4), [] { gtkwin::SendKey("Down"); }},
                      {"Down to the second scope", at(5), [] { gtkwin::SendKey("Down"); }},
                      {"Down to the entire model", at(6), [] { gtkwin::SendKey("Down"); }},
                      {"Down round to the first scope", at(4), [] { gtkwin::SendKey("Up"); }},
                      {"Up round to the entire model", at(6), [] { gtkwin::SendKey("Tab"); }},
                      {"Tab past the group to OK", at(1), [] { gtkwin::SendKey("shift+Tab"); }},
                      {"Shift+Tab back to the chosen scope", at(6), [] { gtkwin::SendKey("Return"); }}});
    EXPECT_EQ(scope, 2) << "the entire model";
}

// Return breaks the line in a text area (the Responsibilities), opens the specification of the
// member on a list's selected row as a double click does (closed again with Escape), and elsewhere
// presses the default button: OK takes the new responsibilities.
TEST_F(GtkDialogKeys, ReturnBreaksTheLineOpensTheListRowOrPressesTheDefaultButton)
{
    DVBchClsSpec cls;
    cls.SetNameString("Account", '\n');
    cls.SetResp("Keeps the balance.", '\n');
    auto* attr = new DVBchClsAttr;
    attr->SetName("balance");
    cls.Attributes.Append(attr);
    auto* op = new DVBchClsOp;
    op->SetName("deposit");
    cls.Operations.Append(op);
    char changed = 0;
    auto ctl = [](int id) { return xvt_win_get_ctl(gtkwin::FrontModal(), id); };
    auto focusedOn = [](int id) { return [id] { return FocusedId(gtkwin::FrontModal()) == id; }; };
    auto inFront = [](const std::string& title) {
        return [title] {
            char shown[128] = "";
            WINDOW d = gtkwin::FrontModal();
            return d != NULL_WIN && xvt_vobj_get_title(d, shown, sizeof shown) != nullptr && title == shown;
        };
    };
    // Each step once a dialog is in front with the keys; the last one waits for the Class
    // Specification to close (a dialog still open then is taken down).
    const std::string closed = "Return in the Body field to close the dialog with OK";
    std::vector<gtkwin::Script::Step> steps{
        {"the Responsibilities field", [&] { return xvtp_gtk_control(ctl(9)) != nullptr; },
         [&] { EXPECT_TRUE(gtkwin::ClickWidget(xvtp_gtk_control(ctl(9)))); }},
        {"the Responsibilities focused", focusedOn(9),
         [] { gtkwin::SendKeys({"key", "ctrl+End", "key", "Return", "type", "Pays interest."}); }},
        {"a second line of responsibilities",
         [&] { return xvtp_ctl_text(ctl(9)) == "Keeps the balance.\nPays interest."; }, nullptr}};
    // Return on each list's row opens that member's specification.
    for (const auto& [list, title] : {std::pair<int, const char*>{DVBchClsSpecDlg::kAttrList, "Attribute Specification"},
                                      {DVBchClsSpecDlg::kOpList, "Operation Specification"}}) {
        const int id = list;
        const std::string spec = title;
        steps.push_back({"the Class Specification in front with the list " + std::to_string(id),
                         [=] { return inFront("Class Specification")() && xvtp_gtk_control(ctl(id)) != nullptr; },
                         [=] { EXPECT_TRUE(gtkwin::ClickRow(xvtp_gtk_control(ctl(id)), 0)); }});
        steps.push_back({"the first row selected in the focused list " + std::to_string(id),
                         [=] { return FocusedId(gtkwin::FrontModal()) == id && xvt_list_get_sel_index(ctl(id)) == 0; },
                         [] { gtkwin::SendKey("Return"); }});
        steps.push_back({"the " + spec + " opened by Return", inFront(spec), [=] {
                             if (id == DVBchClsSpecDlg::kOpList) {
                                 EXPECT_TRUE(gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_keys_return_on_row.png"));
                             }
                             EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(gtkwin::FrontModal(), 4)),
                                       id == DVBchClsSpecDlg::kOpList ? "deposit" : "balance");
                             gtkwin::SendKey("Escape");
                         }});
    }
    steps.push_back({"the Class Specification in front again", inFront("Class Specification"),
                     [&] { EXPECT_TRUE(gtkwin::ClickWidget(xvtp_gtk_control(ctl(44)))); }});
    steps.push_back({"the Body field focused", focusedOn(44), [] { gtkwin::SendKey("Return"); }});
    gtkwin::RunModalUntilClosed(new DVBchClsSpecDlg(&cls, false, &changed), std::move(steps), closed);
    EXPECT_EQ(changed, 1) << "OK took the new responsibilities";
    EXPECT_STREQ(cls.GetResp('\n').CStr(), "Keeps the balance.\nPays interest.");
}

// Return on a push button that has the focus presses that button, not the default one: Tab from
// the last field to Cancel, then Return, asks whether to keep the change, and Discard leaves the
// class as it was.
TEST_F(GtkDialogKeys, ReturnOnAFocusedButtonPressesThatButton)
{
    DVBchClsSpec cls;
    cls.SetNameString("Account", '\n');
    char changed = 0;
    auto ctl = [](int id) { return xvt_win_get_ctl(gtkwin::FrontModal(), id); };
    const std::string closed = "Return on Cancel to close the dialog";
    std::vector<gtkwin::Script::Step> steps{
        {"the Body field", [&] { return xvtp_gtk_control(ctl(44)) != nullptr; },
         [&] { EXPECT_TRUE(gtkwin::ClickWidget(xvtp_gtk_control(ctl(44)))); }},
        {"the Body focused", [] { return FocusedId(gtkwin::FrontModal()) == 44; },
         [] { gtkwin::SendKeys({"key", "ctrl+a", "type", "account.cc"}); }},
        {"the Body typed", [&] { return xvtp_ctl_text(ctl(44)) == "account.cc"; }, [] { gtkwin::SendKey("Tab"); }},
        {"OK focused", [] { return FocusedId(gtkwin::FrontModal()) == 1; }, [] { gtkwin::SendKey("Tab"); }},
        {"Cancel focused", [] { return FocusedId(gtkwin::FrontModal()) == 45; },
         [] { gtkwin::SendKey("Return"); }}};
    for (gtkwin::Script::Step& step : steps)
        step.ready = [ready = std::move(step.ready)] { return gtkwin::FrontModal() != NULL_WIN && ready(); };
    // Cancel on a changed class asks first (OK would have stored it without a word); the question
    // has the focus then, not the dialog.
    steps.push_back({"the question Cancel asks",
                     [] { GtkWidget* q = xvtp_gtk_open_question(); return q != nullptr && gtk_widget_get_mapped(q); },
                     [] { gtk_dialog_response(GTK_DIALOG(xvtp_gtk_open_question()), 3); }});
    steps.push_back({closed, [] { return false; }, nullptr});
    gtkwin::Script user(std::move(steps));
    user.Start();
    EXPECT_NE((new DVBchClsSpecDlg(&cls, false, &changed))->Create(), 0);
    EXPECT_EQ(user.Waiting(), closed);
    EXPECT_EQ(changed, 0) << "Cancel kept the class as it was";
}

using GtkProjectListKeys = gtkprobe::DrivenTest;

// The project list that the real program opens with: Tab goes round its list and buttons and
// back to the list, and Return there opens the sample project (Open is the default button).
TEST_F(GtkProjectListKeys, ReturnOnTheListOpensTheProject)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(gtkprobe::InstallWithSample(prog));
    gtkprobe::Program p(prog, root.Path() + "/probe");
    // The focus in the project list (titled by its data source) while it is in front; -2 else.
    auto focus = [](const gtkprobe::State& q) {
        for (const auto& [title, w] : q.windows)
            if (title.rfind("Project List", 0) == 0 && w.shown && w.front)
                return w.focus;
        return -2;
    };
    ASSERT_TRUE(p.WaitFor("the project list with its list focused", [&](const gtkprobe::State& q) { return focus(q) == 7; }));
    const std::string list = "Project List: Sample Projects";
    p.Raise(list);
    std::vector<int> seen{7};
    for (int i = 0; i < 6 && (seen.size() == 1 || seen.back() != 7); ++i) {
        ASSERT_TRUE(p.Keys(list, {"key", "Tab"}));
        const int before = seen.back();
        ASSERT_TRUE(p.WaitFor("the focus to move on from " + std::to_string(before),
                              [&](const gtkprobe::State& q) { return focus(q) >= 0 && focus(q) != before; }))
            << "focus seen " << Ids(seen);
        seen.push_back(focus(p.s));
    }
    ASSERT_EQ(seen.back(), 7) << "Tab goes round to the list: " << Ids(seen);
    EXPECT_EQ(seen[1], 1) << "Open follows the list";
    ASSERT_TRUE(p.Keys(list, {"key", "Return"}));
    EXPECT_TRUE(p.WaitFor("the project manager", [](const gtkprobe::State& q) {
        auto w = q.windows.find(gtkprobe::Program::kManager);
        return w != q.windows.end() && w->second.shown;
    }));
    EXPECT_TRUE(p.Exit(gtkprobe::Program::kManager));
}

}  // namespace
