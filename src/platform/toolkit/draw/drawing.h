// Looking at what windows show: their rasters as PNG files or pixels, for tests and for checking
// by eye what the program draws.
#pragma once

#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/toolkit.h"

// Writes the window's raster to a PNG file; false for a window without one or when writing fails.
bool xvtp_win_write_png(WINDOW win, const char* path);
// A copy of the window's raster (empty for a window without one).
XvtPixels xvtp_win_pixels(WINDOW win);
