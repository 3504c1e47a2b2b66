// Shared between the files of the GTK driver.
#pragma once

typedef struct _GtkWidget GtkWidget;

// The GtkWindow that dialogs of the moment belong to (the running modal dialog, else the front
// window); null when none is shown.
GtkWidget* xvtp_gtk_parent_window();
// The title of a dialog that has none of its own: the program's name.
const char* xvtp_gtk_untitled();
// Shows windows made or changed since the loop last waited.
void xvtp_gtk_flush();
// The responder that answers with GTK's own dialogs: installed unless one is already there.
void xvtp_gtk_install_responder();
void xvtp_gtk_remove_responder();
// The desktop clipboard: offer the toolkit clipboard's new contents; bring in another program's.
void xvtp_gtk_clip_written();
void xvtp_gtk_clip_reading();
void xvtp_gtk_clip_stop();
// A print job wrote its PDF file: offer GTK's print dialog where a printer exists.
void xvtp_gtk_printed(const char* path);
