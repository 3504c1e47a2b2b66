// A drop-down list and a multi-line edit field in a real GTK dialog (run under xvfb-run): what the
// program puts in them shows, and what a user does in GTK reaches the core as the user's act.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"

namespace {

using gtkwin::WaitUntil;

constexpr int kDialog = 9301;
constexpr int kDrop = 3, kLines = 4, kOk = 1;

std::vector<int> gControls;   // ids of the E_CONTROL events the dialog heard

long Handler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_CREATE) {
        WINDOW drop = xvt_win_get_ctl(win, kDrop);
        xvt_list_suspend(drop);
        for (const char* s : {"public", "protected", "private", "implementation"})
            xvt_list_add(drop, -1, s);
        xvt_list_resume(drop);
        xvt_list_set_sel(drop, 1, TRUE);
        xvt_vobj_set_title(xvt_win_get_ctl(win, kLines), "first line\nsecond line");
    } else if (ep->type == E_CONTROL) {
        gControls.push_back(ep->v.ctl.id);
    }
    return 0;
}

std::string BufferText(GtkWidget* view)
{
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter from;
    GtkTextIter to;
    gtk_text_buffer_get_bounds(b, &from, &to);
    gchar* t = gtk_text_buffer_get_text(b, &from, &to, FALSE);
    std::string r = t;
    g_free(t);
    return r;
}

TEST(GtkControls, DropDownListAndMultiLineEditBothWays)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    ResAddTemplate(ResDialog(kDialog, "Drop-down", 160, 90,
                             {ResCtl(ResCtlKind::Text, 2, "Access:", 6, 8, 40, 10),
                              ResCtl(ResCtlKind::ListButton, kDrop, "", 50, 6, 100, 12),
                              ResCtl(ResCtlKind::Edit, kLines, "", 6, 24, 144, 40, kResCtlMultiline),
                              ResCtl(ResCtlKind::PushButton, kOk, "OK", 96, 70, 54, 14, kResCtlDefault)}));
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, Handler, nullptr);
    ASSERT_NE(dlg, NULL_WIN);
    WINDOW drop = xvt_win_get_ctl(dlg, kDrop);
    WINDOW lines = xvt_win_get_ctl(dlg, kLines);
    GtkWidget* combo = xvtp_gtk_control(drop);
    GtkWidget* view = xvtp_gtk_control(lines);
    ASSERT_TRUE(GTK_IS_COMBO_BOX(combo));
    ASSERT_TRUE(GTK_IS_TEXT_VIEW(view));
    ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(combo) != 0; }));

    // The program's contents show.
    GtkTreeModel* m = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), 4);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 1);
    EXPECT_EQ(BufferText(view), "first line\nsecond line");
    const std::string png = gtkprobe::ShotDir() + "/gtk_controls.png";
    EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(dlg), png.c_str()));

    // The user's choice and lines reach the core, each as the user's act.
    gControls.clear();
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 3);
    ASSERT_TRUE(WaitUntil([&] { return xvt_list_get_sel_index(drop) == 3; }));
    EXPECT_EQ(gControls, std::vector<int>{kDrop});
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "one\ntwo\nthree", -1);
    ASSERT_TRUE(WaitUntil([&] { return xvtp_ctl_text(lines) == "one\ntwo\nthree"; }));
    EXPECT_EQ(gControls.back(), kLines);

    // The program's later changes show, and tell the program nothing.
    gControls.clear();
    xvt_list_set_sel(drop, 0, TRUE);
    xvt_vobj_set_title(lines, "a\nb");
    ASSERT_TRUE(WaitUntil([&] { return gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) == 0; }));
    EXPECT_EQ(BufferText(view), "a\nb");
    xvt_list_clear(drop);
    ASSERT_TRUE(WaitUntil([&] { return gtk_tree_model_iter_n_children(m, nullptr) == 0; }));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), -1);
    for (int i = 0; i < 20; ++i)
        xvt_app_process_pending_events();
    EXPECT_TRUE(gControls.empty());

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
