// Writing PCX files from image resources: the build-time half of the program's images.
//
// Colour files: version 5, four bit planes of one bit per pixel, the 16-colour palette in the
// header. Black-and-white files: version 5, one plane, palette entry 0 black and 1 white; a pixel
// is white when its colour is light (luminance at least half). Rows are run-length coded plane by
// plane, runs never crossing a plane, and each plane row is padded to an even byte count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/images.h"

std::vector<uint8_t> EncodePCX(const ResImage& image, bool colour);
// "c%07u.pcx" or "b%07u.pcx" of the image id.
std::string PCXFileName(int32_t id, bool colour);
// Writes both files of image into dir; false when a file cannot be written.
bool WritePCXFiles(const ResImage& image, const std::string& dir);
