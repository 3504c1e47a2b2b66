// Message boxes, the string prompt, the file choosers, page setup, printing and the About box as GTK's
// own dialogs.
//
// Each runs modal over the window of the moment and answers as the core's responder. While one is
// open the core does nothing (it waits in the call that asked), so no event reaches the program
// until the user answered.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gtk/gtkdrv.h"
#include "platform/gtk/gtkint.h"
#include "platform/toolkit/core.h"

namespace {

GtkWidget* gOpen = nullptr;

std::string ButtonLabel(const std::string& text)
{
    std::string r;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_')
            r += "__";
        else if (text[i] == '~')
            r += i + 1 < text.size() ? "_" : "";
        else
            r += text[i];
    }
    return Utf8Shown(r);
}

void OnResponse(GtkDialog*, gint, gpointer answered) { *static_cast<bool*>(answered) = true; }

// Runs the box dlg until it is answered. A box whose run ends unanswered (another client of the
// display destroyed it) closes by itself while the user may be answering it, as does one that ends
// by itself (LookWhetherItEnds): what the user began toward it then reaches no window below
// (ClosesByItself).
int Run(GtkWidget* dlg)
{
    gOpen = dlg;
    gtk_window_set_position(GTK_WINDOW(dlg), gtk_window_get_transient_for(GTK_WINDOW(dlg)) != nullptr
                                                 ? GTK_WIN_POS_CENTER_ON_PARENT
                                                 : GTK_WIN_POS_CENTER);
    bool answered = false;
    const gulong watch = g_signal_connect(dlg, "response", G_CALLBACK(OnResponse), &answered);
    int r = gtk_dialog_run(GTK_DIALOG(dlg));
    g_signal_handler_disconnect(dlg, watch);
    if (!answered)
        gtkdrv::ClosesByItself(dlg);
    gOpen = nullptr;
    return r;
}

// The text of a message with a break opportunity (a zero-width space) every 40 characters of a
// word longer than that: Pango lays out such words slowly when it must break them anywhere.
std::string Breakable(const std::string& text)
{
    std::string r;
    int run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool continuation = (c & 0xC0) == 0x80;
        if (c == ' ' || c == '\n' || c == '\t') {
            run = 0;
        } else if (!continuation && ++run > 40) {
            r += "\u200B";
            run = 1;
        }
        r += text[i];
    }
    return r;
}

// A message box fits the screen however long its text: the text wraps at word ends and, inside a
// word too long for a line, anywhere; a text taller than most of the screen scrolls.
void FitToScreen(GtkWidget* dlg, GtkWindow* parent)
{
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dlg));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* label = kids != nullptr ? GTK_WIDGET(kids->data) : nullptr;   // the message itself
    g_list_free(kids);
    if (label == nullptr || !GTK_IS_LABEL(label))
        return;
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    GdkDisplay* display = gtk_widget_get_display(dlg);
    GdkWindow* over = parent != nullptr ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    GdkMonitor* monitor = over != nullptr ? gdk_display_get_monitor_at_window(display, over)
                                          : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    int minW = 0, natW = 0, minH = 0, natH = 0;
    gtk_widget_get_preferred_width(label, &minW, &natW);
    gtk_widget_get_preferred_height_for_width(label, natW, &minH, &natH);
    const int most = work.height / 2;
    if (natH <= most)
        return;
    g_object_ref(label);
    gtk_container_remove(GTK_CONTAINER(area), label);
    GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(sw), TRUE);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(sw), std::max(natW, work.width / 4));
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(sw), most);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(sw), most);
    // The keys stay with the box's buttons, as in a box that does not scroll: Return and Space
    // press the one that has the focus, the default. The wheel and the bar scroll the text.
    gtk_widget_set_can_focus(sw, FALSE);
    gtk_container_add(GTK_CONTAINER(sw), label);
    g_object_unref(label);
    xvtp_gtk_page_on_trough_press(sw);
    gtk_box_pack_start(GTK_BOX(area), sw, TRUE, TRUE, 0);
    gtk_box_reorder_child(GTK_BOX(area), sw, 0);
    gtk_widget_show_all(sw);
}

XvtAnswer Message(const XvtQuestion& q, GtkWindow* parent)
{
    GtkMessageType type = q.kind == XvtAskKind::Error     ? GTK_MESSAGE_ERROR
                          : q.kind == XvtAskKind::Warning ? GTK_MESSAGE_WARNING
                                                          : GTK_MESSAGE_INFO;
    GtkWidget* dlg = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                            Breakable(Utf8Shown(q.text)).c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), q.kind == XvtAskKind::Error     ? "Error"
                                          : q.kind == XvtAskKind::Warning ? "Warning"
                                                                          : "Note");
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
    FitToScreen(dlg, parent);
    Run(dlg);
    gtk_widget_destroy(dlg);
    XvtAnswer a;
    a.cancel = false;
    return a;
}

// A box that ends by itself: looked at every tenth of a second while it is open.
struct Ending {
    GtkWidget* dlg;
    bool (*ends)();
};

gboolean LookWhetherItEnds(gpointer data)
{
    auto* e = static_cast<Ending*>(data);
    if (!e->ends())
        return G_SOURCE_CONTINUE;
    gtkdrv::ClosesByItself(e->dlg);
    gtk_dialog_response(GTK_DIALOG(e->dlg), 1);
    return G_SOURCE_REMOVE;
}

XvtAnswer Ask(const XvtQuestion& q, GtkWindow* parent, bool (*ends)() = nullptr)
{
    GtkWidget* dlg = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", Breakable(Utf8Shown(q.text)).c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), "Question");
    FitToScreen(dlg, parent);
    for (int i = 0; i < 3; ++i)
        if (!q.buttons[i].empty())
            gtk_dialog_add_button(GTK_DIALOG(dlg), ButtonLabel(q.buttons[i]).c_str(), i + 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), 1);
    Ending ending{dlg, ends};
    const guint looking = ends != nullptr ? g_timeout_add(100, LookWhetherItEnds, &ending) : 0;
    int r = Run(dlg);
    if (looking != 0 && g_main_context_find_source_by_id(nullptr, looking) != nullptr)
        g_source_remove(looking);
    gtk_widget_destroy(dlg);
    XvtAnswer a;
    if (r >= 1 && r <= 3) {
        a.cancel = false;
        a.button = r;
    }
    return a;
}

XvtAnswer Prompt(const XvtQuestion& q, GtkWindow* parent)
{
    // The prompt has no title of its own: the program's name stands there.
    GtkWidget* dlg = gtk_dialog_new_with_buttons(Utf8Shown(xvtp_gtk_untitled()).c_str(), parent, GTK_DIALOG_MODAL,
                                                 "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dlg));
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_set_spacing(GTK_BOX(box), 8);
    GtkWidget* label = gtk_label_new(Utf8Shown(q.text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), Utf8Shown(q.default_text).c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    int r = Run(dlg);
    XvtAnswer a;
    if (r == GTK_RESPONSE_OK) {
        a.cancel = false;
        a.text = GtkText(gtk_entry_get_text(GTK_ENTRY(entry)));
    }
    gtk_widget_destroy(dlg);
    return a;
}

XvtAnswer File(const XvtQuestion& q, GtkWindow* parent)
{
    bool save = q.kind == XvtAskKind::FileSave;
    std::string title = q.text.empty() ? (save ? "Save" : "Open") : Utf8Shown(q.text);
    GtkWidget* dlg = gtk_file_chooser_dialog_new(
        title.c_str(), parent, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    const FILE_SPEC* fsp = q.fsp;
    if (fsp != nullptr) {
        if (fsp->dir.path[0] != '\0')
            gtk_file_chooser_set_current_folder(fc, fsp->dir.path);
        if (save && fsp->name[0] != '\0')
            gtk_file_chooser_set_current_name(fc, Utf8Shown(fsp->name).c_str());
        if (fsp->type[0] != '\0') {
            GtkFileFilter* f = gtk_file_filter_new();
            std::string pattern = std::string("*.") + fsp->type;
            gtk_file_filter_set_name(f, pattern.c_str());
            gtk_file_filter_add_pattern(f, pattern.c_str());
            gtk_file_chooser_add_filter(fc, f);
            GtkFileFilter* all = gtk_file_filter_new();
            gtk_file_filter_set_name(all, "*");
            gtk_file_filter_add_pattern(all, "*");
            gtk_file_chooser_add_filter(fc, all);
        }
    }
    int r = Run(dlg);
    XvtAnswer a;
    if (r == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(fc);
        if (path != nullptr) {
            a.cancel = false;
            a.path = path;
            g_free(path);
        }
    }
    gtk_widget_destroy(dlg);
    return a;
}

XvtAnswer PageSetup(const XvtQuestion& q, GtkWindow* parent)
{
    PRINT_RCD* rcd = q.print;
    GtkPageSetup* setup = xvtp_gtk_page_setup(rcd);
    GtkWidget* dlg = gtk_page_setup_unix_dialog_new("Page Setup", parent);
    gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dlg), setup);
    g_object_unref(setup);
    int r = Run(dlg);
    XvtAnswer a;
    if (r == GTK_RESPONSE_OK && rcd != nullptr) {
        GtkPageSetup* got = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dlg));
        GtkPaperSize* paper = gtk_page_setup_get_paper_size(got);
        double w = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
        double h = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
        if (w > 0 && h > 0 && w < 100000 && h < 100000) {
            rcd->paper_width = static_cast<int32_t>(std::min(w, h) + 0.5);
            rcd->paper_height = static_cast<int32_t>(std::max(w, h) + 0.5);
        }
        GtkPageOrientation o = gtk_page_setup_get_orientation(got);
        rcd->orientation = o == GTK_PAGE_ORIENTATION_LANDSCAPE || o == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
                               ? 1
                               : 0;
        a.cancel = false;
    }
    gtk_widget_destroy(dlg);
    return a;
}

// The About box the desktop shows for a program: its name and version, modal over the window
// of the moment.
XvtAnswer About(const XvtQuestion& q, GtkWindow* parent)
{
    GtkWidget* dlg = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dlg), Utf8Shown(q.text).c_str());
    if (!q.default_text.empty())
        gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dlg), Utf8Shown(q.default_text).c_str());
    // The program has no logo of its own: the box shows none rather than GTK's missing image.
    if (gtk_about_dialog_get_logo(GTK_ABOUT_DIALOG(dlg)) == nullptr) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dlg))));
        for (GList* k = kids; k != nullptr; k = k->next) {
            if (!GTK_IS_CONTAINER(k->data))
                continue;
            GList* inner = gtk_container_get_children(GTK_CONTAINER(k->data));
            for (GList* i = inner; i != nullptr; i = i->next)
                if (GTK_IS_IMAGE(i->data))
                    gtk_widget_hide(GTK_WIDGET(i->data));
            g_list_free(inner);
        }
        g_list_free(kids);
    }
    gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(dlg), parent);
    Run(dlg);
    gtk_widget_destroy(dlg);
    XvtAnswer a;
    a.cancel = false;
    return a;
}

class GtkResponder : public XvtResponder {
public:
    XvtAnswer Answer(const XvtQuestion& q) override
    {
        xvtp_gtk_flush();
        auto* parent = reinterpret_cast<GtkWindow*>(xvtp_gtk_parent_window());
        switch (q.kind) {
        case XvtAskKind::Error:
        case XvtAskKind::Note:
        case XvtAskKind::Warning: return Message(q, parent);
        case XvtAskKind::Ask: return Ask(q, parent);
        case XvtAskKind::StringPrompt: return Prompt(q, parent);
        case XvtAskKind::FileOpen:
        case XvtAskKind::FileSave: return File(q, parent);
        case XvtAskKind::PageSetup: return PageSetup(q, parent);
        case XvtAskKind::Print: return xvtp_gtk_print_dialog(q, parent);
        case XvtAskKind::About: return About(q, parent);
        }
        return XvtAnswer{};
    }
    XvtAnswer AnswerUntil(const XvtQuestion& q, bool (*ends)()) override
    {
        if (q.kind != XvtAskKind::Ask)
            return Answer(q);
        xvtp_gtk_flush();
        return Ask(q, reinterpret_cast<GtkWindow*>(xvtp_gtk_parent_window()), ends);
    }
};

GtkResponder gResponder;
bool gInstalled = false;

}  // namespace

void xvtp_gtk_install_responder()
{
    if (xvtp_core().responder != nullptr)
        return;
    xvtp_set_responder(&gResponder);
    gInstalled = true;
}

void xvtp_gtk_remove_responder()
{
    if (gInstalled && xvtp_core().responder == &gResponder)
        xvtp_set_responder(nullptr);
    gInstalled = false;
}

GtkWidget* xvtp_gtk_open_question() { return gOpen; }

int xvtp_gtk_run_question(GtkWidget* dlg) { return Run(dlg); }
