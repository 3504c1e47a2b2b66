/*
 * Defines Console by forwarding to ConsoleOf, the inline function in its header.
 */
#include "console/appcnsol.h"

int Console() { return ConsoleOf(); }
