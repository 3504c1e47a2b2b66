// Placeholder raster hooks, so the core links before the drawing files exist: windows get no
// raster. The drawing files replace this file with the real hooks (delete it when adding them).
#include "platform/toolkit/window.h"

XvtCanvas* xvtp_canvas_new(int, int) { return nullptr; }
void xvtp_canvas_resize(XvtCanvas*, int, int) {}
void xvtp_canvas_free(XvtCanvas*) {}
PICTURE xvtp_pict_copy(PICTURE) { return nullptr; }
