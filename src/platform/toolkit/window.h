// The window record behind a WINDOW handle, shared by the core and the drawing files.
//
// Every window, dialog and control is one XvtWindow. A window that can be drawn into owns one
// XvtCanvas (the ARGB32 raster of its client area), made with the client size when the window is
// created, resized when its client size changes and freed when it is destroyed, through the three
// hooks below that the drawing files implement. Controls have no canvas.
//
// A handle stays valid from creation until its E_DESTROY has been delivered; xvtp_win_valid tells
// whether a handle still names a live window (dangling handles are ignored by every call).
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/toolkit.h"

class XvtCanvas;   // platform/toolkit/draw/canvas.h

// Hooks implemented by the drawing files.
XvtCanvas* xvtp_canvas_new(int width, int height);
void xvtp_canvas_resize(XvtCanvas* canvas, int width, int height);
void xvtp_canvas_free(XvtCanvas* canvas);
PICTURE xvtp_pict_copy(PICTURE pict);   // null when pict is null or cannot be copied

// One menu item of a window's menu bar (or a submenu's title, which has items).
struct XvtMenuItem {
    MENU_TAG tag = 0;
    std::string text;            // with '~' before the mnemonic and "\t" before the accelerator
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::vector<XvtMenuItem> items;
};

struct XvtScrollBar {
    int min = 0;
    int max = 100;
    int proportion = 1;
    int pos = 0;
};

struct XvtListElt {
    std::string text;
    bool selected = false;
};

// State of a control, by kind.
struct XvtControl {
    int id = 0;
    uint32_t flags = 0;          // CTL_FLAG_*
    bool checked = false;        // check box, radio button
    int group = 0;               // radio buttons of one group share it
    int sel_first = 0;           // edit field selection (characters)
    int sel_last = 0;
    std::vector<XvtListElt> elts;   // list box
    int suspended = 0;           // list box: suspend depth
    XvtScrollBar sbar;           // scroll-bar control
};

struct XvtWindow {
    uint32_t magic = 0;
    WIN_TYPE type = W_NONE;
    XvtWindow* parent = nullptr;
    std::vector<XvtWindow*> children;   // child windows and controls, in creation order
    XvtWindow* owner = nullptr;         // dialogs: the window in front at creation (else the task window)

    EVENT_HANDLER handler = nullptr;
    void* app_data = nullptr;
    long event_mask = -1;
    long flags = 0;                      // WSF_*

    std::string title;
    std::string doc_title;
    RCT outer{0, 0, 0, 0};               // the client area (a control: the control), in the parent's client
                                         // coordinates (screen for top level); a child window's scroll bars
                                         // lie outside it (xvt_vobj_get_outer_rect counts them)
    int16_t client_width = 0;
    int16_t client_height = 0;
    bool visible = true;
    bool enabled = true;
    CURSOR cursor = CURSOR_ARROW;

    bool created = false;                // E_CREATE delivered
    bool destroying = false;             // inside xvt_vobj_destroy
    bool modal_done = false;             // modal dialog: its nested loop may end

    int menu_rid = 0;
    std::vector<XvtMenuItem> menubar;

    XvtScrollBar hscroll;
    XvtScrollBar vscroll;

    XvtControl ctl;                      // controls only

    XvtCanvas* canvas = nullptr;         // raster of the client area (null for controls)

    bool update_pending = false;         // an E_UPDATE is due for update_rect
    RCT update_rect{0, 0, 0, 0};
    int updating = 0;                    // E_UPDATE being delivered (nesting)
    RCT updating_rect{0, 0, 0, 0};

    // A window that scrolls over a world of its own (a drawing's sheet) tells where the world lies
    // in its client area (xvtp_win_set_world); its raster then keeps the texts drawn into it that
    // still show, each with its box (from the ascent above its baseline to the descent below, as
    // wide as it is drawn): what the user sees of them, for the probe. A text is forgotten when an
    // update paints over its box again, moved with the pixels that a scroll moves, and drawn again
    // in the same place counts once.
    bool hasWorld = false;
    RCT world{0, 0, 0, 0};
    struct DrawnText {
        RCT box;
        std::string text;
    };
    std::vector<DrawnText> drawn;
};

// The record behind a handle, or null when the handle names no live window.
XvtWindow* xvtp_win(WINDOW win);
inline bool xvtp_win_valid(WINDOW win) { return xvtp_win(win) != nullptr; }
// The window's raster (null for controls and dead handles).
XvtCanvas* xvtp_canvas(WINDOW win);
