// Printing on a real printer: the print job always writes its PDF file; where the desktop has a
// printer, GTK's print dialog offers to send that file to it. Without one the file is the output.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/gtkint.h"

namespace {

// Printers that can take the PDF file: real ones of the print system (not "print to file").
std::vector<GtkPrinter*> Printers()
{
    std::vector<GtkPrinter*> found;
    gtk_enumerate_printers(
        [](GtkPrinter* p, gpointer data) -> gboolean {
            GtkPrintBackend* backend = gtk_printer_get_backend(p);
            bool system = backend != nullptr && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendCups") == 0;
            if (system && !gtk_printer_is_virtual(p) && gtk_printer_accepts_pdf(p))
                static_cast<std::vector<GtkPrinter*>*>(data)->push_back(GTK_PRINTER(g_object_ref(p)));
            return FALSE;
        },
        &found, nullptr, TRUE);
    return found;
}

void Sent(GtkPrintJob* job, gpointer, const GError* err)
{
    if (err != nullptr) {
        GtkWidget* dlg = gtk_message_dialog_new(GTK_WINDOW(xvtp_gtk_parent_window()), GTK_DIALOG_MODAL,
                                                GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                                "The pages could not be sent to the printer: %s", err->message);
        gtk_dialog_run(GTK_DIALOG(dlg));
        gtk_widget_destroy(dlg);
    }
    g_object_unref(job);
}

}  // namespace

void xvtp_gtk_printed(const char* path)
{
    std::vector<GtkPrinter*> printers = Printers();
    if (printers.empty())
        return;
    for (GtkPrinter* p : printers)
        g_object_unref(p);
    GtkWidget* dlg = gtk_print_unix_dialog_new("Print", GTK_WINDOW(xvtp_gtk_parent_window()));
    gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dlg), GtkPrintCapabilities(0));
    gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dlg), FALSE);
    int r = gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_hide(dlg);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dlg));
    if (r == GTK_RESPONSE_OK && printer != nullptr) {
        gchar* name = g_path_get_basename(path);
        GtkPrintJob* job = gtk_print_job_new(name, printer,
                                             gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dlg)),
                                             gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(dlg)));
        g_free(name);
        GError* err = nullptr;
        if (gtk_print_job_set_source_file(job, path, &err))
            gtk_print_job_send(job, Sent, nullptr, nullptr);
        else
            Sent(job, nullptr, err);
        g_clear_error(&err);
    }
    gtk_widget_destroy(dlg);
}
