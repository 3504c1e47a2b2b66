// The icons that the list boxes show: categories (closed and open), class diagrams, object
// diagrams and any other document. 16 x 16 pixels in the 16-colour palette of IconPaletteRGB.
#pragma once

#include <cstdint>

// Icon ids.
enum : int32_t {
    kIconCategory = 30025,
    kIconCategoryOpen = 30026,
    kIconClassDiagram = 30027,
    kIconObjectDiagram = 30028,
    kIconDocument = 30051,
};

// Adds the icons to the image table (ResAddImage); false when one was refused.
bool ResAddIconImages();
// Red, green and blue of palette index 0..15.
void IconPaletteRGB(int index, uint8_t rgb[3]);
