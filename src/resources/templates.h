// Dialog and window templates, keyed by kind and id (a dialog and a window may share an id).
//
// Positions and sizes are in dialog units, top-down: x, y of the top-left corner, then width and
// height. A horizontal dialog unit is a quarter of the average character width of the font the
// dialog shows, a vertical one an eighth of its line height: a dialog grows with its font. Where no
// display measures a font, a font 6 pixels wide on average and 14 high is taken: a horizontal unit
// is 3/2 pixel and a vertical one 7/4 pixel (ResDluToPixelsH/V).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ResKind { Dialog, Window };

enum class ResCtlKind {
    PushButton,
    RadioButton,
    CheckBox,
    Edit,
    Text,        // static text
    GroupBox,
    ListBox,
    HScrollBar,
    VScrollBar,
    ListButton,  // drop-down list
};

// Control flags of a template (the toolkit's CTL_FLAG_* values).
enum : uint32_t {
    kResCtlDisabled = 0x1,
    kResCtlInvisible = 0x2,
    kResCtlDefault = 0x4,
    kResCtlPassword = 0x8,
    kResCtlMultiple = 0x10,
    kResCtlGroup = 0x20,
    kResCtlChecked = 0x40,
    kResCtlReadOnly = 0x80,
    kResCtlSorted = 0x100,
    kResCtlMultiline = 0x200,
    kResCtlTextArea = 0x400,   // with kResCtlMultiline: free text, where Return breaks the line
};

struct ResControl {
    ResCtlKind kind = ResCtlKind::Text;
    int32_t id = 0;
    std::string text;
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t flags = 0;
};

struct ResTemplate {
    ResKind kind = ResKind::Dialog;
    int32_t id = 0;
    std::string title;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int32_t winType = 0;     // Window kind: the toolkit window type (0: plain document window)
    int32_t winFlags = 0;    // Window kind: the toolkit window creation flags
    int32_t menuBar = 0;     // Window kind: menu-bar resource id (0: none)
    std::vector<ResControl> controls;
};

inline int ResDluToPixelsH(int dlu) { return dlu * 3 / 2; }
inline int ResDluToPixelsV(int dlu) { return dlu * 7 / 4; }

ResControl ResCtl(ResCtlKind kind, int32_t id, const char* text, int x, int y, int width, int height,
                  uint32_t flags = 0);
// A dialog template at 0,0 of that size with those controls.
ResTemplate ResDialog(int32_t id, const char* title, int width, int height,
                      std::vector<ResControl> controls);

// The template of that kind and id, or null.
const ResTemplate* ResFindTemplate(ResKind kind, int32_t id);
// Adds or replaces a template.
void ResAddTemplate(const ResTemplate& t);
void ResRemoveTemplate(ResKind kind, int32_t id);
