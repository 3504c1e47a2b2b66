// The specification dialogs and the program's message boxes as a user works them with the mouse
// and the keys, in real GTK windows (run under xvfb-run with a window manager): xdotool clicks
// and types, and what the user sees on the screen is what the program acts on.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "bch/bchcat.h"
#include "bch/bchcatdg.h"
#include "bch/bchcls.h"
#include "bch/bchclsat.h"
#include "bch/bchfakes.h"
#include "bch/bchspcdg.h"
#include "gtk_probe.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "support/temp_dir.h"

namespace {

using gtkprobe::Xdo;

long TaskHandler(WINDOW, EVENT*) { return 0; }

void Start()
{
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    XVT_CONFIG cfg{};
    cfg.taskwin_title = "Brenik";
    ASSERT_NE(xvtp_app_start(0, nullptr, TaskHandler, &cfg), NULL_WIN);
    RegisterBchModelClasses();
    RegisterBchCatClasses();
}

// GTK and the task window, started for each test and stopped after it.
class GtkSpecKeys : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
    void TearDown() override
    {
        xvtp_reset();
        xvtp_gtk_stop();
    }
};

std::string ShotPath(const char* name)
{
    const char* shots = g_getenv("BRENIK_SHOT_DIR");
    return std::string(shots != nullptr ? shots : BRENIK_BINARY_DIR) + "/" + name;
}

// Where the centre of a widget is on the screen; false while it is not shown.
bool Centre(GtkWidget* w, int& x, int& y)
{
    if (w == nullptr || !gtk_widget_get_mapped(w))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(w), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    if (gtk_widget_get_has_window(w)) {
        a.x = 0;
        a.y = 0;
    }
    x = ox + a.x + a.width / 2;
    y = oy + a.y + a.height / 2;
    return true;
}

bool ClickWidget(GtkWidget* w)
{
    int x = 0, y = 0;
    if (!Centre(w, x, y))
        return false;
    gtkprobe::Click(x, y);
    return true;
}

GtkWidget* Widget(WINDOW dlg, int id) { return xvtp_gtk_control(xvt_win_get_ctl(dlg, id)); }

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

bool ClickRow(GtkWidget* view, int row)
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

// Runs a modal dialog with steps that a timer runs one after another once the dialog shows and has
// the focus; a step answers true when it is done (it may wait for what the screen shows). Steps
// that have not all run after 20 s are a failure, and the dialog is taken down.
void RunModal(DVDialog* d, std::vector<std::function<bool(WINDOW)>> steps)
{
    struct Script {
        std::vector<std::function<bool(WINDOW)>> steps;
        size_t next = 0;
        gint64 until = 0;
        bool gaveUp = false;
    };
    Script s{std::move(steps), 0, g_get_monotonic_time() + 20 * G_USEC_PER_SEC};
    guint source = g_timeout_add(30, [](gpointer data) -> gboolean {
        auto* s = static_cast<Script*>(data);
        WINDOW dlg = xvtp_front_window();
        GtkWidget* top = dlg != NULL_WIN ? xvtp_gtk_toplevel(dlg) : nullptr;
        // The user acts once the window manager has put the dialog in front with the focus.
        if (s->next < s->steps.size() && top != nullptr && gtk_widget_get_mapped(top) &&
            gtk_window_is_active(GTK_WINDOW(top)) && s->steps[s->next](dlg))
            ++s->next;
        if (s->next < s->steps.size() && !s->gaveUp && g_get_monotonic_time() > s->until) {
            ADD_FAILURE() << "step " << s->next << " of " << s->steps.size() << " never came";
            s->gaveUp = true;
            if (dlg != NULL_WIN)
                xvt_vobj_destroy(dlg);
        }
        return G_SOURCE_CONTINUE;
    }, &s);
    EXPECT_NE(d->Create(), 0);
    g_source_remove(source);
    EXPECT_EQ(s.next, s.steps.size());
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
    RunModal(new DVBchClsSpecDlg(&cls, false, &changed),
             {[](WINDOW d) { return ClickRow(Inner(Widget(d, DVBchClsSpecDlg::kOpList)), 0); },
              [](WINDOW d) {
                  if (xvt_list_get_sel_index(xvt_win_get_ctl(d, DVBchClsSpecDlg::kOpList)) != 0)
                      return false;
                  Xdo({"key", "Down", "sleep", "0.05", "key", "Down"});
                  return true;
              },
              [](WINDOW d) {
                  if (ShownRows(Inner(Widget(d, DVBchClsSpecDlg::kOpList))) != std::vector<int>{2})
                      return false;
                  EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_keys_oplist.png")));
                  return ClickWidget(Widget(d, DVBchClsSpecDlg::kOpDel));
              },
              [](WINDOW d) {
                  WINDOW list = xvt_win_get_ctl(d, DVBchClsSpecDlg::kOpList);
                  if (xvt_list_count_all(list) != 3)
                      return false;
                  // The row now at that place is selected, on the screen as in the program.
                  EXPECT_EQ(xvt_list_get_sel_index(list), 2);
                  return ClickWidget(Widget(d, DVBchClsSpecDlg::kOK));
              }});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(OpNames(cls), (std::vector<std::string>{before[0], before[1], before[3]}));
}

// Tab in the Name field goes to the next field; the class name holds no tab.
TEST_F(GtkSpecKeys, TabInTheNameFieldGoesToTheNextField)
{
    DVBchClsSpec cls;
    cls.SetNameString("Shape", '\n');
    char changed = 0;
    RunModal(new DVBchClsSpecDlg(&cls, false, &changed),
             {[](WINDOW d) { return ClickWidget(Widget(d, DVBchClsSpecDlg::kName)); },
              [](WINDOW d) {
                  GtkWidget* name = Inner(Widget(d, DVBchClsSpecDlg::kName));
                  if (!gtk_widget_has_focus(name))
                      return false;
                  Xdo({"key", "ctrl+a", "type", "Disc"});
                  Xdo({"key", "Tab"});
                  return true;
              },
              [](WINDOW d) {
                  GtkWidget* name = Inner(Widget(d, DVBchClsSpecDlg::kName));
                  if (gtk_window_get_focus(GTK_WINDOW(xvtp_gtk_toplevel(d))) == name)
                      return false;
                  EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(d, DVBchClsSpecDlg::kName)), "Disc");
                  return ClickWidget(Widget(d, DVBchClsSpecDlg::kOK));
              }});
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
    } w{g_get_monotonic_time() + 20 * G_USEC_PER_SEC};
    GSourceFunc watch = [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GtkWidget* q = xvtp_gtk_open_question();
        if (w->pressed || q == nullptr || !gtk_widget_get_mapped(q))
            return G_SOURCE_CONTINUE;
        if (!gtk_window_is_active(GTK_WINDOW(q)) && g_get_monotonic_time() < w->until)
            return G_SOURCE_CONTINUE;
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
        if (ok != nullptr && Centre(ok, x, y) && x < gdk_window_get_width(root) && y < gdk_window_get_height(root))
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
        w.until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        source = g_timeout_add(30, watch, &w);
        xvt_dm_post_error("%s", text.c_str());
        g_source_remove(source);
        EXPECT_TRUE(w.pressed);
    }
}

// The Category Specification opens with the whole name selected in the focused Name field, so
// that typing replaces it.
TEST_F(GtkSpecKeys, TheCategorySpecificationOpensWithTheNameSelected)
{
    DVBchCatSpec cat;
    cat.SetNameString("Banking", '\n');
    char changed = 0;
    int16_t result = 0;
    RunModal(new DVBchCatSpecDlg(&cat, false, &changed, &result),
             {[](WINDOW d) {
                  GtkWidget* name = Inner(Widget(d, DVBchCatSpecDlg::kName));
                  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(name));
                  GtkTextIter from, to;
                  if (!gtk_widget_has_focus(name) || !gtk_text_buffer_get_selection_bounds(b, &from, &to))
                      return false;
                  EXPECT_EQ(gtk_text_iter_get_offset(&from), 0);
                  EXPECT_EQ(gtk_text_iter_get_offset(&to), 7);
                  Xdo({"type", "Retail"});
                  return true;
              },
              [](WINDOW d) {
                  if (xvtp_ctl_text(xvt_win_get_ctl(d, DVBchCatSpecDlg::kName)) != "Retail")
                      return false;
                  EXPECT_TRUE(gtkprobe::Shot(ShotPath("gtk_keys_category.png")));
                  return ClickWidget(Widget(d, DVBchCatSpecDlg::kOK));
              }});
    EXPECT_EQ(changed, 1);
    char* name = cat.GetNameText();
    EXPECT_STREQ(name, "Retail");
    delete[] name;
}

}  // namespace
