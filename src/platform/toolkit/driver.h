// The seam between the toolkit core and whatever shows it.
//
// The core keeps every window, menu, control and raster as data and runs the event contract itself.
// A display driver (GTK, a later part) is told about changes through this interface and feeds user
// input back through the core's ordinary entries (xvt_win_dispatch_event, the xvtp_ driving calls,
// xvtp_clock_advance). Without a driver the core runs alone.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/toolkit.h"

// Sizes a driver measures finer than a pixel are given in this many parts of one.
constexpr long kXvtSubpixel = 1024;

class XvtDriver {
public:
    virtual ~XvtDriver() = default;

    // A window, dialog or control was made (after its E_CREATE) or is about to be freed.
    virtual void WindowCreated(WINDOW win) = 0;
    virtual void WindowDestroyed(WINDOW win) = 0;
    // Title, rectangle, visibility, enabled state, cursor, scroll bars or control state changed.
    virtual void WindowChanged(WINDOW win) = 0;
    // The menu bar of win changed (xvt_menu_update, or items set).
    virtual void MenuChanged(WINDOW win) = 0;
    // Pixels of win's raster changed inside rct (after an E_UPDATE was handled, or a direct draw).
    virtual void RasterChanged(WINDOW win, const RCT& rct) = 0;
    virtual void Beep() = 0;
    // Called by the event loop when the queue is empty: wait for input (block when asked) and feed
    // it in. Answers false when there is nothing more to wait for (the loop then ends the run).
    virtual bool WaitForInput(bool block) = 0;
    // The program closed the clipboard after putting new contents (offer them to the desktop), or
    // is opening it to read (bring in what another program put there).
    virtual void ClipboardWritten() {}
    virtual void ClipboardReading() {}
    // The font that dialogs show, as dialog units are measured from it: its average character
    // width (a horizontal dialog unit is a quarter of it) and its line height (a vertical unit is
    // an eighth), in 1/kXvtSubpixel pixels. False keeps the templates' own measure
    // (ResDluToPixelsH/V: a 6-pixel average width, a 14-pixel line).
    virtual bool DialogFont(long* avgWidth, long* height)
    {
        (void)avgWidth;
        (void)height;
        return false;
    }
    // A print run finished its spool file at path (the answer of the print dialog): send it to
    // the printer chosen there. Answers whether the printer took it.
    virtual bool Printed(const char* path)
    {
        (void)path;
        return false;
    }
};

// The clipboard's contents as the driver moves them between the core and the desktop: the bytes
// of each application format by name, the text, and the picture.
struct XvtClipData {
    std::vector<std::pair<std::string, std::vector<char>>> appl;
    bool hasText = false;
    std::vector<char> text;
};
// What the clipboard holds now; *pict (when asked) is the clipboard's own picture, not a copy.
XvtClipData xvtp_cb_contents(PICTURE* pict);
// Replaces what the clipboard holds (it holds no picture afterwards).
void xvtp_cb_replace(const XvtClipData& data);

// A menu item's text split for showing: the label without the '~' marks, the mnemonic (the
// character after the first '~', 0 when none) and the accelerator text (after a tab, "" when none).
struct XvtMenuText {
    std::string label;
    char mnemonic = 0;
    std::string accel;
};
XvtMenuText xvtp_menu_text(const std::string& text);

// Installs the driver (not owned; null removes it).
void xvtp_set_driver(XvtDriver* driver);
XvtDriver* xvtp_driver();

// Whether anybody will see the core or act in it: a driver, a responder or an idle hook. Without
// one a run could only show nothing and answer every question with Cancel, so the program's entry
// refuses to start.
bool xvtp_attended();
