// Shared between the files of the GTK driver.
#pragma once

#include <string>

#include "platform/os/utf8.h"
#include "platform/toolkit/drive.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkPageSetup GtkPageSetup;

// A text GTK hands out (UTF-8, as the toolkit's texts are), null as empty.
inline std::string GtkText(const char* s) { return s != nullptr ? s : ""; }

// The GtkWindow that dialogs of the moment belong to (the running modal dialog, else the front
// window); null when none is shown.
GtkWidget* xvtp_gtk_parent_window();
// The title of a dialog that has none of its own: the program's name.
const char* xvtp_gtk_untitled();
// A press in the trough of a scrolled window's bars pages towards it, whatever the desktop's
// settings say (GTK's own would move the thumb to the press).
void xvtp_gtk_page_on_trough_press(GtkWidget* scrolled);
// Shows windows made or changed since the loop last waited.
void xvtp_gtk_flush();
// The responder that answers with GTK's own dialogs: installed unless one is already there.
void xvtp_gtk_install_responder();
void xvtp_gtk_remove_responder();
// The desktop clipboard: offer the toolkit clipboard's new contents; bring in another program's.
void xvtp_gtk_clip_written();
void xvtp_gtk_clip_reading();
void xvtp_gtk_clip_stop();
// Runs a question's dialog modal (the probe and the tests see it open); answers its response.
int xvtp_gtk_run_question(GtkWidget* dlg);
// The paper and orientation of a print record as a page set-up (a new reference).
GtkPageSetup* xvtp_gtk_page_setup(const PRINT_RCD* rcd);
// GTK's print dialog for a print question: the file named, or a spool file for the printer chosen.
XvtAnswer xvtp_gtk_print_dialog(const XvtQuestion& q, GtkWindow* parent);
// The run wrote the spool file of the last print dialog: send it to the printer chosen there and
// answer whether the print system took it.
bool xvtp_gtk_printed(const char* path);
