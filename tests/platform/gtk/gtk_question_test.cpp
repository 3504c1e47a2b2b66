// GTK's own dialogs answer the program's questions (run under xvfb-run): each question opens as a
// real dialog on the screen, and the answer given there is what the program's call returns.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <glib/gstdio.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace {

long TaskHandler(WINDOW, EVENT*) { return 0; }

// Answers the next dialog GTK shows: once it is on the screen, act on it until act answers true
// (it may wait for the dialog to get ready), however long that takes; a dialog that never takes
// the answer (kPatience, a guard) is cancelled.
void AnswerWhenShown(std::function<bool(GtkWidget*)> act)
{
    struct Pending {
        std::function<bool(GtkWidget*)> act;
        gint64 until;
        GtkWidget* answered = nullptr;
    };
    auto* p = new Pending{std::move(act), gtkprobe::Deadline()};
    g_timeout_add(20, [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        GtkWidget* q = xvtp_gtk_open_question();
        bool shown = q != nullptr && gtk_widget_get_mapped(q);
        // Answered: done once the dialog is gone (a chooser may refuse an answer and stay).
        if (p->answered != nullptr && q != p->answered) {
            delete p;
            return G_SOURCE_REMOVE;
        }
        // A key the act gave (gtkwin::SendKey) is taken before the act looks again.
        if (p->answered == nullptr && shown && gtkwin::KeyTaken() && p->act(q))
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

// The first widget under w (w itself included) that matches.
GtkWidget* FindWidget(GtkWidget* w, const std::function<bool(GtkWidget*)>& match)
{
    if (match(w))
        return w;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(w)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = kids; l != nullptr && found == nullptr; l = l->next)
            found = FindWidget(static_cast<GtkWidget*>(l->data), match);
        g_list_free(kids);
    }
    return found;
}

GtkWidget* FindEntry(GtkWidget* w)
{
    return FindWidget(w, [](GtkWidget* c) { return GTK_IS_ENTRY(c); });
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
    ASSERT_EQ(xvt_dm_post_string_prompt("Name:", buf, 14), buf);
    EXPECT_STREQ(buf, "Category \xc3\xa9t");   // UTF-8, cut to the buffer between characters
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
    const std::string copy = std::string(dir) + "/copy.dv";
    bool named = false;
    AnswerWhenShown([&](GtkWidget* q) {
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(q));
        bool loaded = folder != nullptr;
        if (loaded) {
            EXPECT_STREQ(folder, dir);
        }
        g_free(folder);
        if (!loaded)
            return false;
        // The name given, the answer waits until the chooser makes a file of it in its folder: it
        // takes the folder for its field in the background, and an answer before then is lost.
        if (!named) {
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(q), "copy.dv");
            named = true;
        }
        gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(q));
        const bool taken = file != nullptr && copy == file;
        g_free(file);
        return taken && Respond(q, GTK_RESPONSE_ACCEPT);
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
    g_remove(copy.c_str());
    g_rmdir(dir);
    g_free(dir);
    xvtp_reset();
    xvtp_gtk_stop();
}

GtkWidget* ButtonLabelled(GtkWidget* top, const std::function<bool(const std::string&)>& label)
{
    return FindWidget(top, [&](GtkWidget* w) {
        const gchar* text = GTK_IS_BUTTON(w) && gtk_widget_is_visible(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
        return text != nullptr && label(text);
    });
}

// Clicks the dialog's button of that label; a dialog without one fails and is cancelled.
bool ClickButton(GtkWidget* q, const std::string& label)
{
    GtkWidget* b = ButtonLabelled(q, [&label](const std::string& l) { return l == label; });
    EXPECT_NE(b, nullptr) << label;
    if (b == nullptr)
        return Respond(q, GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(gtkwin::ClickWidget(b)) << label;
    return true;
}

// The shown top-level dialog titled title, other than the question itself.
GtkWidget* ShownDialog(const char* title)
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr && found == nullptr; l = l->next) {
        auto* w = static_cast<GtkWidget*>(l->data);
        const gchar* t = gtk_window_get_title(GTK_WINDOW(w));
        if (t != nullptr && std::strcmp(t, title) == 0 && gtk_widget_get_mapped(w))
            found = w;
    }
    g_list_free(tops);
    return found;
}

BOOLEAN PrintNamePage(void* data)
{
    auto* rcd = static_cast<PRINT_RCD*>(data);
    WINDOW win = xvt_print_create_win(rcd, "Classes");
    if (win == NULL_WIN)
        return TRUE;   // nothing to print
    if (xvt_print_open_page(rcd)) {
        xvt_dwin_draw_text(win, 300, 300, "Printed page", -1);
        xvt_print_close_page(rcd);
    }
    xvt_vobj_destroy(win);
    return TRUE;
}

std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> names;
    if (GDir* d = g_dir_open(dir.c_str(), 0, nullptr)) {
        while (const gchar* n = g_dir_read_name(d))
            names.push_back(n);
        g_dir_close(d);
    }
    return names;
}

// Print asks with GTK's print dialog in the page set-up of the print record: Cancel writes nothing
// anywhere; Print to File writes the PDF file the user chose through the dialog's own file
// chooser, and only that; a file that cannot be written is a failed print.
TEST(GtkQuestions, PrintAsksWithGtksPrintDialogAndWritesOnlyTheFileChosen)
{
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    // No print system under the test's display: the printers are those of "Print to File".
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    ASSERT_NE(xvtp_app_start(0, nullptr, TaskHandler, nullptr), NULL_WIN);
    xvtp_run_pending();
    const std::string shotDir = gtkprobe::ShotDir();

    // The program runs in an empty directory, which must stay empty.
    gchar* cwd = g_get_current_dir();
    gchar* work = g_dir_make_tmp("brenik-print-XXXXXX", nullptr);
    gchar* chosenDir = g_dir_make_tmp("brenik-chosen-XXXXXX", nullptr);
    ASSERT_TRUE(work != nullptr && chosenDir != nullptr);
    ASSERT_EQ(chdir(work), 0);
    PRINT_RCD* rcd = xvt_print_create(nullptr);
    rcd->orientation = 1;   // Print Setup chose landscape letter

    // Each step waits for the state it acts on: the dialog with the keyboard, its printers listed,
    // the chooser it opens with the keyboard, the name in the chooser's field.
    const auto ready = [](GtkWidget* q) { return gtk_window_is_active(GTK_WINDOW(q)) != 0; };
    AnswerWhenShown([&](GtkWidget* q) {
        EXPECT_TRUE(GTK_IS_PRINT_UNIX_DIALOG(q));
        if (!GTK_IS_PRINT_UNIX_DIALOG(q))
            return Respond(q, GTK_RESPONSE_CANCEL);
        if (!ready(q))
            return false;
        GtkPageSetup* s = gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(q));
        EXPECT_EQ(gtk_page_setup_get_orientation(s), GTK_PAGE_ORIENTATION_LANDSCAPE);
        EXPECT_NEAR(gtk_page_setup_get_paper_width(s, GTK_UNIT_POINTS), 792, 1);
        EXPECT_TRUE(gtkprobe::ShotSettled(shotDir + "/gtk_print_dialog.png"));
        return ClickButton(q, "_Cancel");
    });
    xvtp_clear_questions();
    EXPECT_TRUE(xvt_print_start_thread(PrintNamePage, rcd)) << "Cancel is no failure";
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::Print);
    EXPECT_TRUE(Files(work).empty());
    EXPECT_TRUE(Files(chosenDir).empty());

    // Print to File: the file button opens a chooser, where the user types the name and folder.
    const std::string chosen = std::string(chosenDir) + "/diagram.pdf";
    int step = 0;
    bool clickedPrinter = false;
    static bool chooserSettled = true;   // the chooser has taken the text of its field
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    AnswerWhenShown([&](GtkWidget* q) {
        GtkWidget* chooser = ShownDialog("Select a filename");
        // The chooser's field that takes the keys.
        GtkWidget* field = chooser != nullptr ? gtk_window_get_focus(GTK_WINDOW(chooser)) : nullptr;
        if (field != nullptr && !GTK_IS_ENTRY(field))
            field = nullptr;
        if (step == 0) {
            if (!ready(q))
                return false;
            if (gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(q)) == nullptr) {
                // No printer chosen yet: a click on the first of the list, "Print to File", once
                // it shows; then the wait for the dialog to take it.
                GtkWidget* list = FindWidget(q, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w); });
                GtkTreePath* first = gtk_tree_path_new_first();
                GdkRectangle cell{};
                if (list != nullptr && gtk_widget_get_mapped(list))
                    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(list), first, nullptr, &cell);
                gtk_tree_path_free(first);
                if (clickedPrinter || list == nullptr || cell.height == 0)
                    return false;   // the printers are still being listed, or the click being taken
                int x = 0, y = 0;
                gdk_window_get_origin(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(list)), &x, &y);
                gtkprobe::Click(x + cell.x + 40, y + cell.y + cell.height / 2);
                clickedPrinter = true;
                return false;
            }
            GtkWidget* file = ButtonLabelled(q, [](const std::string& l) {
                return l.size() > 4 && l.compare(l.size() - 4, 4, ".pdf") == 0;
            });
            if (file == nullptr) {
                ADD_FAILURE() << "no file button";
                return Respond(q, GTK_RESPONSE_CANCEL);
            }
            // The button is pressed from the keyboard: the dialog lays its options out anew as the
            // printer is chosen, and a click could find the button elsewhere than it was drawn.
            if (!gtk_widget_get_mapped(file))
                return false;
            if (!gtk_widget_has_focus(file)) {
                gtk_widget_grab_focus(file);
                return false;
            }
            gtkwin::SendKey("space");
            step = 1;
            return false;
        }
        // The name is pasted into the chooser's field, whole (typed, a character could go to the
        // field's completion instead), and taken with Return once the field shows it and the
        // chooser has caught up with it: GTK's chooser takes a changed name a moment after the
        // change, telling so with "selection-changed", and a Return before that is lost.
        if (step == 1) {
            if (chooser == nullptr || !gtk_window_is_active(GTK_WINDOW(chooser)) || field == nullptr)
                return false;
            g_signal_connect(field, "changed", G_CALLBACK(+[](GtkEditable*, gpointer settled) {
                                 *static_cast<bool*>(settled) = false;
                             }),
                             &chooserSettled);
            g_signal_connect(chooser, "selection-changed", G_CALLBACK(+[](GtkFileChooser*, gpointer settled) {
                                 *static_cast<bool*>(settled) = true;
                             }),
                             &chooserSettled);
            gtk_clipboard_set_text(clipboard, chosen.c_str(), -1);
            gtkwin::SendKeys({"key", "ctrl+a", "ctrl+v"});
            step = 2;
            return false;
        }
        if (step == 2) {
            if (chooser == nullptr || field == nullptr || chosen != gtk_entry_get_text(GTK_ENTRY(field)) ||
                !chooserSettled)
                return false;
            gtkwin::SendKey("Return");
            step = 3;
            return false;
        }
        if (chooser != nullptr || !ready(q))
            return false;
        EXPECT_TRUE(gtkprobe::ShotSettled(shotDir + "/gtk_print_to_file.png"));
        return ClickButton(q, "_Print");
    });
    xvtp_clear_questions();
    EXPECT_TRUE(xvt_print_start_thread(PrintNamePage, rcd));
    EXPECT_FALSE(xvtp_questions().size() > 1) << xvtp_questions().back().text;
    gchar* bytes = nullptr;
    gsize n = 0;
    ASSERT_TRUE(g_file_get_contents(chosen.c_str(), &bytes, &n, nullptr)) << chosen;
    const std::string pdf(bytes, n);
    g_free(bytes);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 792 612 ]"), std::string::npos) << "landscape letter";
    EXPECT_EQ(Files(chosenDir), std::vector<std::string>{"diagram.pdf"});
    EXPECT_TRUE(Files(work).empty());
    EXPECT_EQ(rcd->output, chosen);

    // The dialog offers that file again; once its folder is gone, printing there fails.
    g_remove(chosen.c_str());
    g_rmdir(chosenDir);
    AnswerWhenShown([&](GtkWidget* q) {
        // The printer chosen last comes back once the printers are listed.
        if (!ready(q) || gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(q)) == nullptr)
            return false;
        EXPECT_NE(gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(q)), nullptr);
        return Respond(q, GTK_RESPONSE_OK);
    });
    EXPECT_FALSE(xvt_print_start_thread(PrintNamePage, rcd));
    EXPECT_TRUE(Files(work).empty());

    xvt_print_destroy(rcd);
    gtk_clipboard_clear(clipboard);
    EXPECT_EQ(chdir(cwd), 0);
    g_rmdir(work);
    g_free(work);
    g_free(chosenDir);
    g_free(cwd);
    xvtp_reset();
    xvtp_gtk_stop();
}

// Every box answers Return and Space with its default button, however long its text: a failure
// told in 306 lines scrolls within the box, and the keys still press its OK (a question: its first
// button). gtk_scrolling_box_keys.png shows the scrolling box as the keys reach it.
TEST(GtkQuestions, EveryBoxAnswersReturnAndSpaceWithItsDefaultButton)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    std::string failures;
    for (int i = 1; i <= 306; ++i)
        failures += "Error generating code for class Account" + std::to_string(i) + ": the disc is full.\n";
    const std::string shot = gtkprobe::ShotDir() + "/gtk_scrolling_box_keys.png";
    const struct {
        const char* name;
        bool ask;
        std::string text;
    } boxes[] = {{"a short error", false, "Generate Code failed."},
                 {"a scrolling error", false, failures},
                 {"a scrolling question", true, failures + "Go on?"}};
    for (const auto& box : boxes)
        for (const char* key : {"Return", "space"}) {
            SCOPED_TRACE(testing::Message() << box.name << ", " << key);
            AnswerWhenShown([&](GtkWidget* q) {
                // Once the window manager gave it the keys; its picture once it has been drawn.
                if (!gtk_window_is_active(GTK_WINDOW(q)))
                    return false;
                if (box.text == failures && std::string(key) == "Return") {
                    EXPECT_TRUE(gtkprobe::ShotSettled(shot));
                }
                gtkwin::SendKey(key);
                return true;
            });
            if (box.ask)
                EXPECT_EQ(xvt_dm_post_ask("Continue", "Stop", nullptr, "%s", box.text.c_str()), RESP_DEFAULT);
            else
                xvt_dm_post_error("%s", box.text.c_str());
            EXPECT_EQ(xvtp_gtk_open_question(), nullptr);
        }
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace

namespace {

bool gFreed = false;   // what the box below waits for has come
struct Under {
    int keys = 0;
    int clicks = 0;
    bool marker = false;   // the key typed once the box was long gone
};
Under gBelow;

// A reaction that no machine's stall outlasts: the keys given as the box goes are within it.
constexpr unsigned long kReactionMs = 2000;

// A box that closes by itself over a window, as the user answers it: its wait came free (the wait
// for another program's lock that let go: xvtp_dm_post_ask_until, answered Retry, its first
// button), or another client of the display destroyed it (answered Cancel). The Return and the
// click where it stood that the user gave as it went reach the window below not at all; a key typed
// after a user's reaction to its going reaches it.
TEST(GtkQuestions, ABoxThatClosesByItselfTakesNoKeyOrClickMeantForItIntoTheWindowBelow)
{
    struct Case {
        const char* how;
        bool destroyed;
        ASK_RESPONSE answer;
    };
    for (const Case& c : {Case{"its wait came free", false, RESP_DEFAULT}, Case{"destroyed", true, RESP_2}}) {
        SCOPED_TRACE(c.how);
        g_setenv("BRENIK_GTK_REACTION_MS", std::to_string(kReactionMs).c_str(), TRUE);
        ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
        g_unsetenv("BRENIK_GTK_REACTION_MS");
        gBelow = Under{};
        gFreed = false;
        RCT rect{60, 60, 460, 660};
        WINDOW below = xvt_win_create(W_DOC, &rect, "Below", 0, xvtp_task_win(), WSF_NONE, EM_ALL,
                                      [](WINDOW, EVENT* e) -> long {
                                          if (e->type == E_CHAR && e->v.chr.ch == 'x')
                                              gBelow.marker = true;
                                          else if (e->type == E_CHAR)
                                              ++gBelow.keys;
                                          else if (e->type == E_MOUSE_DOWN || e->type == E_MOUSE_DBL)
                                              ++gBelow.clicks;
                                          return 0;
                                      },
                                      nullptr);
        ASSERT_NE(below, NULL_WIN);
        ASSERT_TRUE(gtkwin::WaitUntil([below] { return gtkwin::Active(below) && gtkwin::Settled(below); }));
        int x = 0, y = 0;
        gtkwin::Script user({
            {"the box settled with the keyboard",
             [] { return gtkwin::QuestionActive() && xvtp_gtk_settled(xvtp_gtk_open_question()); },
             [&] {
                 GtkWidget* box = xvtp_gtk_open_question();
                 EXPECT_TRUE(gtkwin::RootCentre(box, &x, &y));
                 if (c.destroyed)
                     EXPECT_TRUE(gtkprobe::DestroyFromOutside(
                         std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(box)))));
                 else
                     gFreed = true;
             }},
        });
        user.Start();
        const char* asked = "Data source \"Sample Projects\" is in use by another program.";
        EXPECT_EQ(c.destroyed ? xvt_dm_post_ask("Retry", "Cancel", nullptr, "%s", asked)
                              : xvtp_dm_post_ask_until([] { return gFreed; }, "Retry", "Cancel", asked),
                  c.answer);
        EXPECT_TRUE(user.Done());
        // As it goes: Return, and a click where it stood, over the window below.
        EXPECT_TRUE(gtkprobe::FakeKey("Return"));
        EXPECT_TRUE(gtkprobe::FakeClick(x, y, 1));
        // A key typed once the display's clock has gone past a user's reaction reaches the window,
        // after the Return and the click, which it judges.
        const unsigned long gone = gtkprobe::ServerTime();
        ASSERT_TRUE(gtkwin::WaitUntil([gone] { return gtkprobe::ServerTime() > gone + kReactionMs + 100; }));
        EXPECT_TRUE(gtkprobe::FakeKey("x"));
        ASSERT_TRUE(gtkwin::WaitUntil([] { return gBelow.marker; })) << "the key typed later reached the window";
        EXPECT_EQ(gBelow.keys, 0) << "a key meant for the box reached the window below";
        EXPECT_EQ(gBelow.clicks, 0) << "a click meant for the box reached the window below";
        xvtp_reset();
        xvtp_gtk_stop();
    }
}

}  // namespace
