// The print dialog: GTK's own, asked when a print window is made. It shows the printers of the
// print system and "Print to File", starting with the printer chosen last; the pages come in the
// paper and orientation of the document's print record (its Print Setup), which the dialog does
// not change. For a file the answer is the file the user named (PDF, the only format offered); for
// a printer it is a spool file that xvtp_gtk_printed sends to the printer chosen once the run has
// written it.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gtk/gtkint.h"

namespace {

// The printer, settings and page set-up chosen in the last print dialog, for its spool file.
struct Chosen {
    GtkPrinter* printer = nullptr;
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* setup = nullptr;
    std::string title;

    void Clear()
    {
        g_clear_object(&printer);
        g_clear_object(&settings);
        g_clear_object(&setup);
        title.clear();
    }
};

Chosen gChosen;
// What the user chose in the last print dialog that printed (the printer and its options): the
// next dialog starts from it.
GtkPrintSettings* gLastSettings = nullptr;

bool IsFilePrinter(GtkPrinter* p)
{
    GtkPrintBackend* backend = gtk_printer_get_backend(p);
    return backend != nullptr && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendFile") == 0;
}

// A file name made of the job's title: no directory separators, never empty.
std::string BaseName(const std::string& title)
{
    std::string name;
    for (char ch : title)
        name += ch == '/' ? '_' : ch;
    if (name.empty())
        name = "output";
    return name;
}

}  // namespace

GtkPageSetup* xvtp_gtk_page_setup(const PRINT_RCD* rcd)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    if (rcd == nullptr || rcd->paper_width <= 0 || rcd->paper_height <= 0)
        return setup;
    GtkPaperSize* paper = gtk_paper_size_new_custom("brenik", "Paper", rcd->paper_width, rcd->paper_height,
                                                     GTK_UNIT_POINTS);
    // A standard size of the same dimensions shows by its name.
    GList* all = gtk_paper_size_get_paper_sizes(FALSE);
    for (GList* l = all; l != nullptr; l = l->next) {
        auto* p = static_cast<GtkPaperSize*>(l->data);
        if (std::abs(gtk_paper_size_get_width(p, GTK_UNIT_POINTS) - rcd->paper_width) < 1 &&
            std::abs(gtk_paper_size_get_height(p, GTK_UNIT_POINTS) - rcd->paper_height) < 1) {
            gtk_paper_size_free(paper);
            paper = gtk_paper_size_copy(p);
            break;
        }
    }
    g_list_free_full(all, [](gpointer p) { gtk_paper_size_free(static_cast<GtkPaperSize*>(p)); });
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(setup, rcd->orientation == 1 ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                : GTK_PAGE_ORIENTATION_PORTRAIT);
    return setup;
}

XvtAnswer xvtp_gtk_print_dialog(const XvtQuestion& q, GtkWindow* parent)
{
    gChosen.Clear();
    GtkWidget* dlg = gtk_print_unix_dialog_new("Print", parent);
    GtkPrintUnixDialog* pd = GTK_PRINT_UNIX_DIALOG(dlg);
    GtkPageSetup* setup = xvtp_gtk_page_setup(q.print);
    gtk_print_unix_dialog_set_page_setup(pd, setup);
    gtk_print_unix_dialog_set_embed_page_setup(pd, FALSE);
    // The pages are PDF: the one format a file is offered in.
    gtk_print_unix_dialog_set_manual_capabilities(pd, GTK_PRINT_CAPABILITY_GENERATE_PDF);
    GtkPrintSettings* settings =
        gLastSettings != nullptr ? gtk_print_settings_copy(gLastSettings) : gtk_print_settings_new();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_unset(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    // The file this record printed to last, else one named after the job.
    gchar* last = q.print != nullptr && q.print->output[0] != '\0'
                      ? g_filename_to_uri(q.print->output, nullptr, nullptr)
                      : nullptr;
    if (last != nullptr)
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, last);
    else
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, BaseName(q.text).c_str());
    g_free(last);
    gtk_print_unix_dialog_set_settings(pd, settings);
    g_object_unref(settings);

    int r = xvtp_gtk_run_question(dlg);
    gtk_widget_hide(dlg);
    XvtAnswer a;
    GtkPrinter* printer = r == GTK_RESPONSE_OK ? gtk_print_unix_dialog_get_selected_printer(pd) : nullptr;
    if (printer != nullptr) {
        // Answered: from here on a file that cannot be had fails the print.
        a.cancel = false;
        GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(pd);
        g_clear_object(&gLastSettings);
        gLastSettings = gtk_print_settings_copy(chosen);
        if (IsFilePrinter(printer)) {
            const gchar* uri = gtk_print_settings_get(chosen, GTK_PRINT_SETTINGS_OUTPUT_URI);
            gchar* file = uri != nullptr ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
            if (file != nullptr)
                a.path = file;
            g_free(file);
            g_object_unref(chosen);
        } else {
            gchar* spool = nullptr;
            int fd = g_file_open_tmp("brenik-print-XXXXXX.pdf", &spool, nullptr);
            if (fd >= 0) {
                close(fd);
                a.path = spool;
                a.spool = true;
            }
            g_free(spool);
            gChosen.printer = GTK_PRINTER(g_object_ref(printer));
            gChosen.settings = chosen;
            gChosen.setup = setup;
            setup = nullptr;
            gChosen.title = q.text;
        }
    }
    if (setup != nullptr)
        g_object_unref(setup);
    gtk_widget_destroy(dlg);
    return a;
}

bool xvtp_gtk_printed(const char* path)
{
    if (gChosen.printer == nullptr || path == nullptr)
        return false;
    GtkPrintJob* job = gtk_print_job_new(gChosen.title.c_str(), gChosen.printer, gChosen.settings, gChosen.setup);
    gChosen.Clear();
    GError* err = nullptr;
    if (!gtk_print_job_set_source_file(job, path, &err)) {
        g_clear_error(&err);
        g_object_unref(job);
        return false;
    }
    // Printing is synchronous: wait until the print system has the whole file. Input meanwhile
    // waits in the driver's queue.
    struct Sending {
        bool done = false;
        bool ok = false;
    } sending;
    gtk_print_job_send(
        job,
        [](GtkPrintJob*, gpointer data, const GError* e) {
            auto* s = static_cast<Sending*>(data);
            s->ok = e == nullptr;
            s->done = true;
        },
        &sending, nullptr);
    while (!sending.done)
        g_main_context_iteration(nullptr, TRUE);
    g_object_unref(job);
    return sending.ok;
}
