// The icons that the list boxes show (categories closed and open, class diagrams, object diagrams
// and any other document) and the images of the drawing windows' palette and zoom pane. 16 x 16 pixels in the 16-colour palette of IconPaletteRGB.
#pragma once

#include <cstdint>

// Icon ids.
enum : int32_t {
    kIconZoom = 30001,        // the drawing's zoom pane
    kIconSelect = 30002,      // the palette's selection tool
    kIconWritable = 30004,    // the palette's lock indicator: the drawing may be edited
    kIconReadOnly = 30005,    // the palette's lock indicator: the drawing is read-only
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
