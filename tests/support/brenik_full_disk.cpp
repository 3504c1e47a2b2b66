// Brenik as the GTK tests start it when they need its disc to fill up while it runs: the program's
// own entry, and the file seam's disc filled and emptied by signals from the test. SIGUSR1: the
// disc is full (a write that needs room fails with ENOSPC, as the system's do); SIGUSR2: it has
// room again. The signals are taken in the program's loop, between two events, never in the middle
// of a file access.
#include <glib-unix.h>

#include <csignal>

#include "platform/gtk/gtkdrv.h"
#include "platform/os/ioseam.h"
#include "startup/brenik.h"

namespace {

gboolean Fill(gpointer)
{
    IoSeamSetDiscFull(true);
    return G_SOURCE_CONTINUE;
}

gboolean MakeRoom(gpointer)
{
    IoSeamSetDiscFull(false);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv)
{
    xvtp_gtk_start(&argc, &argv);
    g_unix_signal_add(SIGUSR1, Fill, nullptr);
    g_unix_signal_add(SIGUSR2, MakeRoom, nullptr);
    int rc = BrenikMain(argc, argv);
    xvtp_gtk_stop();
    return rc;
}
