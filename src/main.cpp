// Brenik's entry point.
#include "platform/gtk/gtkdrv.h"
#include "startup/brenik.h"

int main(int argc, char** argv)
{
    // Real windows when a display can be opened; without one the entry says how to run Brenik.
    xvtp_gtk_start(&argc, &argv);
    int rc = BrenikMain(argc, argv);
    xvtp_gtk_stop();
    return rc;
}
