// Driving the toolkit core without a display: the event queue, the clock, the responder that
// answers message boxes and file dialogs, and user actions on windows and controls. Tests use these;
// so does a display driver, which turns real input into the same calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/toolkit.h"

// ---------------------------------------------------------------------------------------------
// The event queue

// Delivers queued events (and due updates) until the queue is empty; answers how many it delivered.
// The user's queued input (xvtp_queue_input) is delivered with them.
int xvtp_run_pending();
// Number of events waiting.
int xvtp_queue_size();

// Queues an action of the user (a click, a key, a menu choice, a close) that a driver took from the
// display, to be taken when a loop next waits: one action a step of whichever loop runs, after the
// events and updates pending, the oldest first. An action that ends a modal dialog lets the
// dialog's loop return to the code that opened it before the next action is taken; none is taken
// while such a loop returns. Input still queued goes with the driver (xvtp_set_driver) and with
// xvtp_reset.
void xvtp_queue_input(std::function<void()> action);
// Number of the user's actions waiting.
int xvtp_input_size();

// Called by the event loop (the application's and each modal dialog's) whenever it finds the
// queue empty and no driver waits for input. The hook acts like a user (types, clicks, closes) and
// answers true; false (or no hook) means nobody will act: the loop then ends a modal dialog by
// E_CLOSE (and destroys it if it stays), and ends the application loop by destroying the task
// window. The dialog or window whose loop is idle is passed. xvt_app_process_pending_events, with
// nothing pending, calls it once with the front window.
using XvtIdleHook = std::function<bool(WINDOW looping)>;
void xvtp_set_idle_hook(XvtIdleHook hook);

// Starts the application without running its loop: creates the task window (E_CREATE to handler),
// as xvt_app_create does, and returns. Ends it with xvtp_app_shutdown (destroys the task window and
// with it every window). Tests use these instead of xvt_R3FNT_system.
WINDOW xvtp_app_start(int argc, char** argv, EVENT_HANDLER handler, XVT_CONFIG* config);
void xvtp_app_shutdown();
// Sends E_QUIT (query) to the task window as the window system does on "close the application":
// the application answers by xvt_app_allow_quit, after which a real E_QUIT (query 0) is sent and the
// task window destroyed. Answers whether the application quit. While a modal dialog runs (its loop
// not yet returned to the code that opened it) nothing is sent and the answer is false: the request
// waits until every dialog has returned and no handler runs, and is made then, at the next step of
// a loop.
bool xvtp_request_quit();
// Forgets every window, timer, clipboard content, question log, idle hook and responder. For tests:
// a clean toolkit between cases (windows still alive are destroyed first, with their events).
void xvtp_reset();

// ---------------------------------------------------------------------------------------------
// The clock: timers run on it; tests advance it, a driver advances it with real time.

long xvtp_clock_now();   // milliseconds since start
// Moves the clock on by ms, queueing one E_TIMER per timer for every period that elapsed, in time
// order, then delivers the queue.
void xvtp_clock_advance(long ms);

// ---------------------------------------------------------------------------------------------
// The responder: answers message boxes, prompts, file dialogs, page setup and the print dialog.

enum class XvtAskKind { Error, Note, Warning, Ask, StringPrompt, FileOpen, FileSave, PageSetup, Print, About };

struct XvtQuestion {
    XvtAskKind kind = XvtAskKind::Note;
    std::string text;            // message, ask text, prompt, file dialog message, print job title;
                                 // About: the program's name
    std::string buttons[3];      // Ask: button texts ("" for none)
    std::string default_text;    // StringPrompt: the buffer's text on entry; About: the version
    FILE_SPEC* fsp = nullptr;    // FileOpen, FileSave: in and out
    PRINT_RCD* print = nullptr;  // PageSetup: in and out; Print: the job's record (its page set-up)
};

struct XvtAnswer {
    bool cancel = true;          // Cancel (prompt, file dialogs, page setup, print dialog)
    ASK_RESPONSE button = RESP_DEFAULT;   // Ask: 1, 2, 3 for the first, second, third button
    std::string text;            // StringPrompt: the answer
    std::string path;            // FileOpen, FileSave: chosen file ("dir/name"), when not filled in fsp;
                                 // Print: the PDF file the pages go to
    bool spool = false;          // Print: path is the display driver's spool file for the printer
                                 // chosen (XvtDriver::Printed sends it; removed after the run)
};

class XvtResponder {
public:
    virtual ~XvtResponder() = default;
    virtual XvtAnswer Answer(const XvtQuestion& q) = 0;
    // An Ask that ends by itself once ends answers true (xvtp_dm_post_ask_until), looked at while
    // it is open: it closes then, answered with its first button, unless the user answered first.
    // A responder that answers at once answers as Answer does.
    virtual XvtAnswer AnswerUntil(const XvtQuestion& q, bool (*)()) { return Answer(q); }
};

// Installs the responder (not owned; null removes it). Without one every question is answered
// Cancel (Ask: the last button given).
void xvtp_set_responder(XvtResponder* responder);
// Every question asked since the last clear, answered or not.
const std::vector<XvtQuestion>& xvtp_questions();
void xvtp_clear_questions();

// A responder that hands out queued answers in order and cancels when they run out.
class XvtScriptedResponder : public XvtResponder {
public:
    void Push(XvtAnswer a) { answers_.push_back(std::move(a)); }
    void PushButton(ASK_RESPONSE b) { XvtAnswer a; a.cancel = false; a.button = b; Push(a); }
    void PushText(const std::string& t) { XvtAnswer a; a.cancel = false; a.text = t; Push(a); }
    void PushPath(const std::string& p) { XvtAnswer a; a.cancel = false; a.path = p; Push(a); }
    void PushCancel() { Push(XvtAnswer{}); }
    size_t Remaining() const { return answers_.size() - next_; }
    XvtAnswer Answer(const XvtQuestion& q) override;

private:
    std::vector<XvtAnswer> answers_;
    size_t next_ = 0;
};

// ---------------------------------------------------------------------------------------------
// User actions. Each delivers its events at once (as the loop would) and answers false when the
// target cannot take the action (dead, disabled or invisible control, wrong kind, disabled item).

// Chooses the menu item tag of win: E_COMMAND to win, when the item exists and it and its submenu
// are enabled (the Help menu's About item shows the About box instead).
bool xvtp_choose(WINDOW win, MENU_TAG tag, bool shift = false, bool control = false);
// Clicks a push button, check box or radio button: E_CONTROL to its window. As the callers expect,
// the click itself changes no check mark: the window's handler checks or unchecks in answer.
bool xvtp_click(WINDOW ctl);
// Types into an edit field: replaces its selection with text (one E_CONTROL per character, as
// keystrokes; text is UTF-8); "\b" deletes the character before the caret. A line feed is kept as typed (a multi-line field's line
// break); Enter in a dialog is xvtp_key.
bool xvtp_type(WINDOW ctl, const char* text);
// Replaces an edit field's whole text (one E_CONTROL).
bool xvtp_set_text(WINDOW ctl, const char* text);
// Moves the keyboard focus to ctl (E_CONTROL focus_change to the field losing and the one gaining).
bool xvtp_focus(WINDOW ctl);
// Clicks element index of a list box (selects it as a click does: alone, or toggled with control in
// a multiple-selection list), E_CONTROL; dbl_click sends a second E_CONTROL with dbl_click set.
bool xvtp_list_click(WINDOW ctl, int index, bool dbl_click = false, bool control = false);
// The user made rows the selection of a list box another way than by a click (arrow keys, Home,
// End, Shift with them): exactly those become selected (the first alone in a single-selection
// list), E_CONTROL as a single click.
bool xvtp_list_select(WINDOW ctl, const std::vector<int>& rows);
// Chooses element index of a drop-down list (opened, element picked, closed): it becomes the one
// selected element, E_CONTROL. On a list box it is a single click.
bool xvtp_list_choose(WINDOW ctl, int index);
// Operates a scroll bar: of a window (HSCROLL/VSCROLL: E_HSCROLL/E_VSCROLL) or a control
// (HVSCROLL: E_CONTROL); pos is used for SC_THUMB and SC_THUMBTRACK.
bool xvtp_scroll(WINDOW win, SCROLL_TYPE t, SCROLL_CONTROL what, int pos = 0);
// Mouse and keys to a window.
bool xvtp_mouse(WINDOW win, EVENT_TYPE type, int h, int v, bool shift = false, bool control = false,
                int button = 0);
// xvtp_key: a K_ code, or a character below K_UP (virtual_key set for the K_ codes from K_UP on);
// xvtp_char: the character of Unicode code point c, whatever its value (virtual_key clear).
bool xvtp_key(WINDOW win, int ch, bool shift = false, bool control = false);
bool xvtp_char(WINDOW win, char32_t c, bool shift = false, bool control = false);
// Asks win to close (E_CLOSE), as the window frame's close box does; answers whether it was asked
// now. A window behind a running modal dialog (a document's window, the task window) is asked once
// every dialog has returned to the code that opened it and no handler runs, at the next step of a
// loop, as xvtp_request_quit waits; a dialog behind another is not asked.
bool xvtp_close(WINDOW win);
// Resizes a window's client area (E_SIZE, then an update of the whole client area).
bool xvtp_resize(WINDOW win, int width, int height);

// ---------------------------------------------------------------------------------------------
// Reading state

// The text an edit field shows (stars in password mode; a drop-down list: its chosen element) and
// the text it holds.
std::string xvtp_ctl_shown_text(WINDOW ctl);
std::string xvtp_ctl_text(WINDOW ctl);
uint32_t xvtp_ctl_flags(WINDOW ctl);
// The default push button of a dialog (null when none).
WINDOW xvtp_default_button(WINDOW dlg);
// The window's menu item tag: false when there is none; the texts are those of the item.
struct XvtMenuState {
    std::string text;
    bool enabled = false;
    bool checked = false;
    bool separator = false;
    bool has_items = false;
};
bool xvtp_menu_item(WINDOW win, MENU_TAG tag, XvtMenuState* state);
// The task window, the windows now alive (top-level first), the front (active) window.
WINDOW xvtp_task_win();
std::vector<WINDOW> xvtp_windows();
WINDOW xvtp_front_window();
// The desktop gave the top-level window the focus: it becomes the front window, and E_FOCUS tells
// it so also when it was in front already (its user comes back from a dialog or another program).
bool xvtp_activate(WINDOW win);
// Count of xvt_scr_beep calls since the last reset.
int xvtp_beep_count();
// Whether the application has been allowed to quit since its last E_QUIT query.
bool xvtp_quit_allowed();
// The window that traps the pointer (null when none).
WINDOW xvtp_pointer_trap();
