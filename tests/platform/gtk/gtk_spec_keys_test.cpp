// The specification dialogs and the program's message boxes as a user works them with the mouse
// and the keys, in real GTK windows (run under xvfb-run with a window manager): xdotool clicks
// and types, and what the user sees on the screen is what the program acts on.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "diagrams/bchcatdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchobj.h"
#include "diagrams/bchreldg.h"
#include "diagrams/bchspcdg.h"
#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "project/bchcls.h"
#include "project/bchclsat.h"
#include "project/bchfakes.h"
#include "support/temp_dir.h"

namespace {

using gtkwin::ClickRow;
using gtkwin::FocusedId;
using gtkwin::ClickWidget;
using gtkwin::RunModal;

using GtkSpecKeys = gtkwin::BchDialogTest;

std::string ShotPath(const char* name)
{
    return gtkprobe::ShotDir() + "/" + name;
}

// A control of the dialog in front, as GTK shows it.
WINDOW Ctl(int id) { return xvt_win_get_ctl(xvtp_front_window(), id); }
GtkWidget* Widget(int id) { return xvtp_gtk_control(Ctl(id)); }
bool Shown(GtkWidget* w) { return w != nullptr && gtk_widget_get_mapped(w); }

// The tree view of a list box, the text view of a multi-line field (the widget inside its frame).
GtkWidget* Inner(GtkWidget* w)
{
    return GTK_IS_SCROLLED_WINDOW(w) ? gtk_bin_get_child(GTK_BIN(w)) : w;
}

std::vector<int> ShownRows(GtkWidget* view)
{
    std::vector<int> rows;
    GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), nullptr);
    for (GList* p = paths; p != nullptr; p = p->next)
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]);
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    return rows;
}

std::vector<std::string> OpNames(DVBchClsSpec& cls)
{
    std::vector<std::string> names;
    for (DVBchClsOp* op = cls.GetOperations().First(); op != nullptr; op = cls.GetOperations().Next(op)) {
        DVString line;
        op->GetText(line, &cls, "");
        names.push_back(line.CStr());
    }
    return names;
}

// Click the first operation, press Down twice: the row the user sees selected is the one the
// operations' Del deletes.
TEST_F(GtkSpecKeys, ListButtonsActOnTheRowTheKeysSelected)
{
    DVBchClsSpec cls;
    cls.SetNameString("Shape", '\n');
    for (const char* name : {"", "move", "scale", "area"}) {
        auto* op = new DVBchClsOp;
        op->SetName(name);
        op->SetQual(*name ? 0u : static_cast<uint32_t>(kOpConstructor));
        cls.Operations.Append(op);
    }
    std::vector<std::string> before = OpNames(cls);
    char changed = 0;
    auto opList = [] { return Inner(Widget(DVBchClsSpecDlg::kOpList)); };
    RunModal(new DVBchClsSpecDlg(&cls, false, &changed),
             {{"the operations list", [&] { return Shown(opList()); }, [&] { EXPECT_TRUE(ClickRow(opList(), 0)); }},
              {"the first operation selected",
               [] { return xvt_list_get_sel_index(Ctl(DVBchClsSpecDlg::kOpList)) == 0; },
               [] { gtkwin::SendKeys({"key", "Down", "Down"}); }},
              {"the third row shown selected", [&] { return ShownRows(opList()) == std::vector<int>{2}; },
               [] {
                   EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_keys_oplist.png")));
                   EXPECT_TRUE(ClickWidget(Widget(DVBchClsSpecDlg::kOpDel)));
               }},
              {"the operation deleted", [] { return xvt_list_count_all(Ctl(DVBchClsSpecDlg::kOpList)) == 3; },
               [] {
                   // The row now at that place is selected, on the screen as in the program.
                   EXPECT_EQ(xvt_list_get_sel_index(Ctl(DVBchClsSpecDlg::kOpList)), 2);
                   EXPECT_TRUE(ClickWidget(Widget(DVBchClsSpecDlg::kOK)));
               }}});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(OpNames(cls), (std::vector<std::string>{before[0], before[1], before[3]}));
}

// Tab in the Name field goes to the next field; the class name holds no tab.
TEST_F(GtkSpecKeys, TabInTheNameFieldGoesToTheNextField)
{
    DVBchClsSpec cls;
    cls.SetNameString("Shape", '\n');
    char changed = 0;
    auto nameField = [] { return Inner(Widget(DVBchClsSpecDlg::kName)); };
    RunModal(new DVBchClsSpecDlg(&cls, false, &changed),
             {{"the Name field", [] { return Shown(Widget(DVBchClsSpecDlg::kName)); },
               [] { EXPECT_TRUE(ClickWidget(Widget(DVBchClsSpecDlg::kName))); }},
              {"the Name field focused", [&] { return gtk_widget_has_focus(nameField()); },
               [] {
                   gtkwin::SendKeys({"key", "ctrl+a", "type", "Disc", "key", "Tab"});
               }},
              {"the focus out of the Name field",
               [&] { return gtk_window_get_focus(GTK_WINDOW(xvtp_gtk_toplevel(xvtp_front_window()))) != nameField(); },
               [] {
                   EXPECT_EQ(xvtp_ctl_text(Ctl(DVBchClsSpecDlg::kName)), "Disc");
                   EXPECT_TRUE(ClickWidget(Widget(DVBchClsSpecDlg::kOK)));
               }}});
    EXPECT_EQ(changed, 1);
    char* name = cls.GetNameText();
    EXPECT_STREQ(name, "Disc");
    delete[] name;
    EXPECT_STREQ(cls.GetCppName().CStr(), "Disc");
}

// Generate Code for a class with a 5,000-character name: the error box fits the screen, says why,
// and its OK button is on the screen for the user to press; so does any message box, however long
// its text.
TEST_F(GtkSpecKeys, AFailedGenerationSaysWhyInABoxThatFitsTheScreen)
{
    RegisterBchMemberClasses();
    TempDir dir;
    FakeCls huge(std::string(5000, 'W'));
    struct Watch {
        gint64 until;
        bool pressed = false;
        int width = 0, height = 0;
    } w{gtkprobe::Deadline()};
    GSourceFunc watch = [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GtkWidget* q = xvtp_gtk_open_question();
        if (w->pressed || q == nullptr || !gtk_widget_get_mapped(q))
            return G_SOURCE_CONTINUE;
        const bool settled = xvtp_gtk_settled(q);
        if ((!gtk_window_is_active(GTK_WINDOW(q)) || !settled) && g_get_monotonic_time() < w->until)
            return G_SOURCE_CONTINUE;
        // Past the deadline the box is answered all the same, so that the run goes on to say so.
        EXPECT_TRUE(settled) << "the box stood settled by the deadline";
        GdkRectangle frame;
        gdk_window_get_frame_extents(gtk_widget_get_window(q), &frame);
        GdkWindow* root = gdk_get_default_root_window();
        w->width = frame.width;
        w->height = frame.height;
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.x + frame.width, gdk_window_get_width(root));
        EXPECT_LE(frame.y + frame.height, gdk_window_get_height(root));
        EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_long_error.png")));
        GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(q), GTK_RESPONSE_OK);
        int x = 0, y = 0;
        if (gtkwin::RootCentre(ok, &x, &y) && x < gdk_window_get_width(root) && y < gdk_window_get_height(root))
            gtkprobe::Click(x, y);
        else
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_OK);
        w->pressed = true;
        return G_SOURCE_CONTINUE;
    };
    guint source = g_timeout_add(30, watch, &w);
    EXPECT_FALSE(huge.GenerateCodeIn(dir.Path().c_str()));
    g_source_remove(source);
    EXPECT_TRUE(w.pressed);
    ASSERT_FALSE(xvtp_questions().empty());
    const std::string& text = xvtp_questions().back().text;
    EXPECT_NE(text.find("a file name may have at most"), std::string::npos) << text;
    EXPECT_GT(w.width, 100);

    // Any message box: a word of 5,000 characters wraps, and so many lines scroll.
    for (const std::string& text : {std::string(5000, 'x'), std::string(3000, '\n') + "end"}) {
        w.pressed = false;
        w.until = gtkprobe::Deadline();
        source = g_timeout_add(30, watch, &w);
        xvt_dm_post_error("%s", text.c_str());
        g_source_remove(source);
        EXPECT_TRUE(w.pressed);
    }
}

// Generate Code for a class named "Bad Name; int": the error box names the class as the user typed
// it and says what a C++ name may hold; the user presses OK and nothing was written for it.
TEST_F(GtkSpecKeys, GenerateCodeRefusesANameThatIsNoCppIdentifier)
{
    TempDir dir;
    DVBchClsSpec bad;
    bad.SetNameString("Bad Name; int", '\n');
    gtkwin::Script user({{"the refusal's box in front",
                          [] {
                              GtkWidget* q = xvtp_gtk_open_question();
                              return q != nullptr && gtk_widget_get_mapped(q) && gtk_window_is_active(GTK_WINDOW(q));
                          },
                          [] {
                              EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_refused_class_name.png")));
                              EXPECT_TRUE(ClickWidget(gtk_dialog_get_widget_for_response(
                                  GTK_DIALOG(xvtp_gtk_open_question()), GTK_RESPONSE_OK)));
                          }}});
    user.Start();
    EXPECT_FALSE(bad.GenerateCodeIn(dir.Path().c_str()));
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(xvtp_questions().empty());
    EXPECT_EQ(xvtp_questions().back().text, "Error generating code for class Bad Name; int.\nA C++ name holds "
                                            "letters, digits and '_' only, and does not begin with a digit.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "something was written for the class";
}

// The Category Specification opens with the whole name selected in the focused Name field, so
// that typing replaces it.
TEST_F(GtkSpecKeys, TheCategorySpecificationOpensWithTheNameSelected)
{
    DVBchCatSpec cat;
    cat.SetNameString("Banking", '\n');
    char changed = 0;
    int16_t result = 0;
    // The selection of the focused Name field, if it has one.
    auto selected = [](GtkTextIter* from, GtkTextIter* to) {
        GtkWidget* name = Inner(Widget(DVBchCatSpecDlg::kName));
        return gtk_widget_has_focus(name) &&
               gtk_text_buffer_get_selection_bounds(gtk_text_view_get_buffer(GTK_TEXT_VIEW(name)), from, to);
    };
    RunModal(new DVBchCatSpecDlg(&cat, false, &changed, &result),
             {{"a selection in the focused Name field",
               [&] {
                   GtkTextIter from, to;
                   return selected(&from, &to);
               },
               [&] {
                   GtkTextIter from, to;
                   ASSERT_TRUE(selected(&from, &to));
                   EXPECT_EQ(gtk_text_iter_get_offset(&from), 0);
                   EXPECT_EQ(gtk_text_iter_get_offset(&to), 7);
                   gtkwin::SendKeys({"type", "Retail"});
               }},
              {"the typed name", [] { return xvtp_ctl_text(Ctl(DVBchCatSpecDlg::kName)) == "Retail"; },
               [] {
                   EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_keys_category.png")));
                   EXPECT_TRUE(ClickWidget(Widget(DVBchCatSpecDlg::kOK)));
               }}});
    EXPECT_EQ(changed, 1);
    char* name = cat.GetNameText();
    EXPECT_STREQ(name, "Retail");
    delete[] name;
}

// Return has one meaning in every name, however high its field: it presses OK, and Shift+Return
// breaks the line. In the Class Specification (a Name field two lines high), the Has Relation
// Specification and the Object Specification, Return on the name selected at opening presses OK and
// the name stays; a name typed on two lines, Shift+Return between them, is stored by the Return
// that follows (gtk_keys_two_line_name_<dialog>.png before it); and a Shift+Return typed at the end
// of the name, the name then shown over two lines (gtk_keys_trailing_break_<dialog>.png), is not
// part of the name that Return stores.
TEST_F(GtkSpecKeys, ReturnPressesOKAndShiftReturnBreaksTheLineInEveryName)
{
    RegisterBchObjShpClasses();
    DVBchClsSpec cls;
    DVBchClsRelSpec has;
    has.SetKind(kRelHas);
    DVBchObjShp obj(DVWPoint(20000, 20000));
    auto text = [](char* t) {
        std::unique_ptr<char[]> held(t);
        return std::string(held != nullptr ? held.get() : "");
    };
    const struct {
        const char* name;
        std::function<DVDialog*(char*)> open;
        std::function<void(const char*)> setName;
        std::function<std::string()> getName;
    } dialogs[] = {
        {"class", [&](char* changed) { return new DVBchClsSpecDlg(&cls, false, changed); },
         [&](const char* n) { cls.SetNameString(n, '\n'); }, [&] { return text(cls.GetNameText()); }},
        {"has_relation", [&](char* changed) { return new DVBchClsRelDlg(&has, false, changed); },
         [&](const char* n) { has.SetNameString(n, '\n'); }, [&] { return text(has.GetNameText()); }},
        {"object", [&](char* changed) { return new DVBchObjDlg(&obj, false, changed); },
         [&](const char* n) { DVBchSetLabelText(obj.GetNameLabel(), n); },
         [&] { return text(DVBchGetLabelText(obj.GetNameLabel())); }},
    };
    // What the user types over the name selected at opening, what the field then shows, its
    // screenshot, and the name that Return stores.
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> keys;
        const char* shown;
        const char* shot;
        const char* stored;
    } ways[] = {
        {"Return", {}, nullptr, nullptr, "Account"},
        {"Savings Shift+Return Account Return", {{"type", "Savings"}, {"key", "shift+Return"}, {"type", "Account"}},
         "Savings\nAccount", "gtk_keys_two_line_name_", "Savings\nAccount"},
        {"End Shift+Return Return", {{"key", "End"}, {"key", "shift+Return"}}, "Account\n", "gtk_keys_trailing_break_",
         "Account"},
    };
    for (const auto& d : dialogs)
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << d.name << ": " << way.what);
            d.setName("Account");
            char changed = 0;
            // The whole name selected in the focused Name field, as the dialog opens.
            auto selected = [] {
                int first = -1, last = -1;
                xvt_ctl_get_text_sel(Ctl(4), &first, &last);
                return FocusedId(gtkwin::FrontModal()) == 4 && first == 0 && last == 7;
            };
            std::vector<gtkwin::Script::Step> steps{{"the name selected in the focused Name field", selected, [&] {
                                                         for (const auto& k : way.keys)
                                                             gtkwin::SendKeys(k);
                                                         if (way.keys.empty())
                                                             gtkwin::SendKey("Return");
                                                     }}};
            if (way.shown != nullptr)
                steps.push_back({std::string("the field showing \"") + way.shown + "\"",
                                 [&] { return xvtp_ctl_text(Ctl(4)) == way.shown; },
                                 [&] {
                                     EXPECT_TRUE(gtkprobe::ShotSettled(
                                         ShotPath((way.shot + std::string(d.name) + ".png").c_str())));
                                     gtkwin::SendKey("Return");
                                 }});
            gtkwin::RunModalUntilClosed(d.open(&changed), std::move(steps), "Return to press OK");
            EXPECT_EQ(d.getName(), way.stored);
            EXPECT_EQ(changed, way.keys.empty() ? 0 : 1);
        }
}

}  // namespace
