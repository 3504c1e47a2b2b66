// The framework's seam to the console and the text editor, the subsystem built on it. The
// application object opens the console at start-up when so configured and for File New Console,
// passes every dispatched event to the event printer when it is on, and reads the printer's
// settings with its own; the persistence glue registers the console's persistent classes with the
// framework's own. Debug output itself needs no seam: every subsystem writes it through the
// console port of the foundation.
#pragma once

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "console/evntpntr.h"
