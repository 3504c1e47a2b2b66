// GTK's own dialogs answer the program's questions (run under xvfb-run): each question opens as a
// real dialog on the screen, and the answer given there is what the program's call returns.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"

namespace {

long TaskHandler(WINDOW, EVENT*) { return 0; }

// Answers the next dialog GTK shows: once it is on the screen, act on it until act answers true
// (it may wait for the dialog to get ready); after 10 s the dialog is cancelled.
void AnswerWhenShown(std::function<bool(GtkWidget*)> act)
{
    struct Pending {
        std::function<bool(GtkWidget*)> act;
        gint64 until;
        GtkWidget* answered = nullptr;
    };
    auto* p = new Pending{std::move(act), g_get_monotonic_time() + 10 * G_USEC_PER_SEC};
    g_timeout_add(20, [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        GtkWidget* q = xvtp_gtk_open_question();
        bool shown = q != nullptr && gtk_widget_get_mapped(q);
        // Answered: done once the dialog is gone (a chooser may refuse an answer and stay).
        if (p->answered != nullptr && q != p->answered) {
            delete p;
            return G_SOURCE_REMOVE;
        }
        if (p->answered == nullptr && shown && p->act(q))
            p->answered = q;
        if (g_get_monotonic_time() < p->until)
            return G_SOURCE_CONTINUE;
        ADD_FAILURE() << (shown ? "the dialog did not take the answer" : "no dialog came");
        if (shown)
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
        delete p;
        return G_SOURCE_REMOVE;
    }, p);
}

bool Respond(GtkWidget* q, int response)
{
    gtk_dialog_response(GTK_DIALOG(q), response);
    return true;
}

GtkWidget* FindEntry(GtkWidget* w)
{
    if (GTK_IS_ENTRY(w))
        return w;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(w)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = kids; l != nullptr && found == nullptr; l = l->next)
            found = FindEntry(static_cast<GtkWidget*>(l->data));
        g_list_free(kids);
    }
    return found;
}

TEST(GtkQuestions, GtkDialogsAnswerAsksPromptsFileChoosersAndPageSetup)
{
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    // Page setup needs no print system here.
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    ASSERT_NE(xvtp_app_start(0, nullptr, TaskHandler, nullptr), NULL_WIN);
    xvtp_run_pending();

    // A question with three buttons answers the button pressed; closing it answers the cancel one.
    AnswerWhenShown([](GtkWidget* q) { return Respond(q, 2); });
    EXPECT_EQ(xvt_dm_post_ask("~Yes", "~No", "Cancel", "Save changes to %s?", "Model"), 2);
    AnswerWhenShown([](GtkWidget* q) { return Respond(q, GTK_RESPONSE_DELETE_EVENT); });
    EXPECT_EQ(xvt_dm_post_ask("~Yes", "~No", "Cancel", "Save?"), 3);

    // The prompt starts with the caller's text and answers what was typed; Cancel answers null.
    char buf[16] = "Class";
    AnswerWhenShown([](GtkWidget* q) {
        GtkWidget* e = FindEntry(q);
        if (e == nullptr)
            return false;
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(e)), "Class");
        gtk_entry_set_text(GTK_ENTRY(e), "Category \xc3\xa9t\xc3\xa9 and a long tail");
        return Respond(q, GTK_RESPONSE_OK);
    });
    ASSERT_EQ(xvt_dm_post_string_prompt("Name:", buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "Category \xe9t\xe9 an");   // Latin-1, cut to the buffer
    AnswerWhenShown([](GtkWidget* q) { return Respond(q, GTK_RESPONSE_CANCEL); });
    EXPECT_EQ(xvt_dm_post_string_prompt("Name:", buf, sizeof buf), nullptr);

    // File choosers start in the caller's directory and answer the chosen file.
    gchar* dir = g_dir_make_tmp("brenik-gtk-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    std::string existing = std::string(dir) + "/model.dv";
    ASSERT_TRUE(g_file_set_contents(existing.c_str(), "x", 1, nullptr));
    FILE_SPEC fs{};
    std::snprintf(fs.dir.path, sizeof fs.dir.path, "%s", dir);
    std::snprintf(fs.type, sizeof fs.type, "dv");
    AnswerWhenShown([&](GtkWidget* q) {
        // The chooser reads its folder in the background: select once the file is there.
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(q));
        bool ready = chosen != nullptr && existing == chosen;
        g_free(chosen);
        if (!ready) {
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(q), existing.c_str());
            return false;
        }
        return Respond(q, GTK_RESPONSE_ACCEPT);
    });
    EXPECT_EQ(xvt_dm_post_file_open(&fs, "Open a model"), FL_OK);
    EXPECT_STREQ(fs.name, "model.dv");
    EXPECT_STREQ(fs.dir.path, dir);
    AnswerWhenShown([&](GtkWidget* q) {
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(q));
        bool loaded = folder != nullptr;
        if (loaded) {
            EXPECT_STREQ(folder, dir);
        }
        g_free(folder);
        if (!loaded)
            return false;
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(q), "copy.dv");
        return Respond(q, GTK_RESPONSE_ACCEPT);
    });
    EXPECT_EQ(xvt_dm_post_file_save(&fs, "Save the model"), FL_OK);
    EXPECT_STREQ(fs.name, "copy.dv");
    AnswerWhenShown([](GtkWidget* q) { return Respond(q, GTK_RESPONSE_CANCEL); });
    EXPECT_EQ(xvt_dm_post_file_save(&fs, "Save the model"), FL_CANCEL);

    // Page setup shows the record's paper and orientation and answers the choice.
    PRINT_RCD* rcd = xvt_print_create(nullptr);
    AnswerWhenShown([](GtkWidget* q) {
        GtkPageSetup* s = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(q));
        EXPECT_EQ(gtk_page_setup_get_orientation(s), GTK_PAGE_ORIENTATION_PORTRAIT);
        EXPECT_NEAR(gtk_page_setup_get_paper_width(s, GTK_UNIT_POINTS), 612, 1);
        GtkPageSetup* a4 = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new(GTK_PAPER_NAME_A4);
        gtk_page_setup_set_paper_size(a4, paper);
        gtk_paper_size_free(paper);
        gtk_page_setup_set_orientation(a4, GTK_PAGE_ORIENTATION_LANDSCAPE);
        gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(q), a4);
        g_object_unref(a4);
        return Respond(q, GTK_RESPONSE_OK);
    });
    EXPECT_TRUE(xvt_dm_post_page_setup(rcd));
    EXPECT_EQ(rcd->orientation, 1);
    EXPECT_EQ(rcd->paper_width, 595);
    EXPECT_EQ(rcd->paper_height, 842);
    AnswerWhenShown([](GtkWidget* q) { return Respond(q, GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(xvt_dm_post_page_setup(rcd));
    EXPECT_EQ(rcd->paper_width, 595);
    xvt_print_destroy(rcd);

    g_remove(existing.c_str());
    g_remove((std::string(dir) + "/copy.dv").c_str());
    g_rmdir(dir);
    g_free(dir);
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
