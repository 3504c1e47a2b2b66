// Image resources: small indexed-colour pictures by id (16 colours, one palette index per pixel,
// rows top-down). The build-time tool writes them as PCX files under the configuration directory.
#pragma once

#include <cstdint>
#include <vector>

struct ResImage {
    int32_t id = 0;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> pixels;   // width * height indices 0..15
};

const ResImage* ResFindImage(int32_t id);
// Adds or replaces an image; refused (false) when pixels does not hold width * height indices < 16.
bool ResAddImage(const ResImage& image);
// Every image, in id order.
std::vector<const ResImage*> ResAllImages();
