// The icons that the list boxes show (categories closed and open, class diagrams, object diagrams
// and any other document), the images of the drawing windows' palette and zoom pane, and the class
// diagram's palette images. 16 x 16 pixels in the 16-colour palette of IconPaletteRGB.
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

// The class diagram's palette images.
enum : int32_t {
    kIconText = 30003,
    kIconClass = 30011,
    kIconParamClass = 30012,
    kIconMetaclass = 30013,
    kIconInstClass = 30014,
    kIconClassUtility = 30015,
    kIconParamClassUtility = 30016,
    kIconInstClassUtility = 30017,
    kIconCategoryTool = 30018,
    kIconAssociation = 30019,
    kIconUsing = 30020,
    kIconHas = 30021,
    kIconInheritance = 30022,
    kIconInstantiation = 30023,
    kIconMetaclassRel = 30024,
    kIconCompartment = 30034,
    kIconNote = 30035,
    kIconAdornA = 30036,
    kIconAdornF = 30037,
    kIconAdornS = 30038,
    kIconAdornV = 30039,
};

// The object diagram's palette images (text, compartment and note as above).
enum : int32_t {
    kIconObject = 30029,
    kIconLink = 30030,
    kIconSelfLink = 30031,
    kIconMessage = 30032,
    kIconDataFlow = 30033,
};

// Adds the icons to the image table (ResAddImage); false when one was refused.
bool ResAddIconImages();
// Red, green and blue of palette index 0..15.
void IconPaletteRGB(int index, uint8_t rgb[3]);
