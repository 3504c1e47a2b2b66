// State and helpers shared by the files of the toolkit core (not for callers of the layer).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/drive.h"
#include "platform/toolkit/driver.h"
#include "platform/toolkit/window.h"

struct XvtQueued {
    WINDOW win;
    EVENT ev;
};

struct XvtTimer {
    WINDOW win;
    long interval;
    long due;
};

struct XvtCore {
    XvtWindow* task = nullptr;
    EVENT_HANDLER appHandler = nullptr;
    XVT_CONFIG config{};
    std::string taskTitle;
    std::string applName;                // the program's name (XVT_CONFIG's appl_name)
    std::string applVersion;             // its version (XVT_CONFIG's appl_version)
    int argc = 0;
    char** argv = nullptr;

    std::deque<XvtQueued> queue;
    std::deque<std::function<void()>> input;   // the user's actions a driver took, oldest first
    std::vector<XvtWindow*> graveyard;   // destroyed records, freed when no dispatch is running
    int dispatchDepth = 0;
    int destroyDepth = 0;                // xvt_vobj_destroy calls in progress
    std::vector<WINDOW> modalStack;      // modal dialogs being made or whose loops are running,
                                         // innermost last
    std::vector<WINDOW> zOrder;          // top-level windows, front last

    WINDOW focus = nullptr;              // keyboard focus: a control or a window
    unsigned focusAsks = 0;              // how often the program gave the focus, to the control
                                         // that has it too (a driver shows it there again)
    WINDOW trap = nullptr;
    PNT trapAt{0, 0};                    // the last mouse point the trapping window was given
    bool quitQuery = false;
    bool quitAllowed = false;
    bool quitWaits = false;              // the run was asked to end while a modal dialog ran
    std::vector<XvtWindow*> closesWait;  // windows asked to close while a modal dialog ran, oldest
                                         // first (a window leaves it as it goes)
    int beeps = 0;

    std::map<long, long> attrs;          // attributes set with xvt_vobj_set_attr
    long clock = 0;
    long nextTimerId = 1;
    std::map<long, XvtTimer> timers;

    XvtIdleHook idle;
    XvtResponder* responder = nullptr;
    std::vector<XvtQuestion> questions;
    std::vector<std::string>* heldErrors = nullptr;   // xvtp_hold_errors
    XvtDriver* driver = nullptr;
};

XvtCore& xvtp_core();

// Records the question and answers it by the responder (Cancel without one); an Ask with ends given
// ends by itself once ends answers true (XvtResponder::AnswerUntil).
XvtAnswer xvtp_ask(const XvtQuestion& q, bool (*ends)() = nullptr);

// Delivers ev to win's handler now (honouring the event mask); 0 when nobody handled it.
long xvtp_dispatch(WINDOW win, EVENT& ev);
// Queues ev for win.
void xvtp_post(WINDOW win, const EVENT& ev);
// Notifies the driver that win changed.
void xvtp_changed(WINDOW win);
// Whether user input may reach win now: a running modal dialog takes all input, and while the loop
// of one that has gone returns to the code that opened it, no window takes any.
bool xvtp_reachable(WINDOW win);
// Window w, asked to close while a modal dialog runs, is closed once every dialog has returned to
// the code that opened it (which may still work on w) and no handler runs. Only a window behind
// the dialogs waits so (a document's, the task window); a dialog that another was opened from
// goes with its own loop.
void xvtp_close_when_dialogs_return(XvtWindow* w);
// A modal dialog or question that took all input has gone. When the window that trapped the
// pointer before it (trapped) still holds it, the release of that press went to the dialog: the
// trap ends, and the window is given its mouse-up through the queue.
void xvtp_modal_ended(WINDOW trapped);
// Builds a window's menu bar from its resource.
void xvtp_menu_build(XvtWindow* w, int rid);
// E_CONTROL for ctl to its window, with the kind's information filled by fill.
long xvtp_notify(XvtWindow* ctl, void (*fill)(CONTROL_INFO&, const void*), const void* arg);
long xvtp_notify_plain(XvtWindow* ctl);
// Forgets the clipboard, timers, saved directories and the start-up directory (xvtp_reset).
void xvtp_clipboard_reset();
void xvtp_fsys_reset();
// Destroys the text edits of a window that is going away (after its E_DESTROY).
void xvtp_tx_window_gone(WINDOW win);
// The caret of the window's active text edit in the window's coordinates (false: none in view).
bool xvtp_tx_caret(WINDOW win, RCT* r);
// Whether one of the window's text edits takes its keys.
bool xvtp_tx_active(WINDOW win);
// The paragraph that holds the caret of the window's text edit that takes its keys, the text being
// typed (false: none takes them).
bool xvtp_tx_typing(WINDOW win, std::string* text);
// What the user sees of that edit: the lines that show whole within its box and the window (and
// the window's world, where it has one: xvtp_win_set_world), each ended by a line feed and cut to
// the characters that show whole; and whether the caret shows.
bool xvtp_tx_in_view(WINDOW win, std::string* lines, bool* caret);
// The rectangle of that edit in the window's client coordinates (false: none takes the keys).
bool xvtp_tx_box(WINDOW win, RCT* r);
// The one rule for Return in a dialog's edit field: a multi-line field takes it as a line break
// with Shift held, and a text area of free text takes it so without Shift too; anywhere else
// Return presses the dialog's default button. So Return never turns a selected name into a line
// break, however high its field.
bool xvtp_return_breaks_line(WINDOW ctl, bool shift);
