// The toolkit layer: the `xvt_` calls that the framework and everything above it make, with the
// types and constants those calls use.
//
// The core (windows, events, menus, dialogs and controls, message boxes through a responder, string
// lists, resources, file-system calls, timers, clipboard) needs no display. Drawing paints into an
// ARGB32 raster that every window owns (see "Implemented by the drawing files" below). A display
// driver (toolkit/driver.h) may show what the core holds; without one the core runs alone and tests
// drive it through the test API at the end of this header.
//
// Invariants the callers rely on:
// - E_CREATE reaches a window's handler inside the create call; E_DESTROY inside the destroy call,
//   after every child window and every modeless dialog owned by the window got its own E_DESTROY.
// - A modal dialog runs a nested event loop: its create call returns after the dialog is destroyed
//   (and answers the dialog window, which is then no longer valid, or null when none was made).
// - Posted events go through one queue; events for a window destroyed meanwhile are dropped.
// - Device coordinates are 16-bit; a window's client rectangle starts at (0, 0).
// - Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Basic types

typedef int16_t BOOLEAN;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct XvtWindow;
typedef XvtWindow* WINDOW;
#define NULL_WIN ((WINDOW) nullptr)

struct XvtSlist;
struct XvtSlistElt;
typedef XvtSlist* SLIST;
typedef XvtSlistElt* SLIST_ELT;

struct XvtPicture;  // owned by the drawing files
typedef XvtPicture* PICTURE;

struct PNT {
    int16_t v;
    int16_t h;
};

struct RCT {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Colours: the top byte names a standard colour (1..11), the low 24 bits are RGB. Any other value
// with a zero top byte is a plain RGB colour.
typedef uint32_t COLOR;
enum : COLOR {
    COLOR_RED = 0x01FF0000u,
    COLOR_GREEN = 0x0200FF00u,
    COLOR_BLUE = 0x030000FFu,
    COLOR_CYAN = 0x0400FFFFu,
    COLOR_MAGENTA = 0x05FF00FFu,
    COLOR_YELLOW = 0x06FFFF00u,
    COLOR_BLACK = 0x07000000u,
    COLOR_DKGRAY = 0x08404040u,
    COLOR_GRAY = 0x09808080u,
    COLOR_LTGRAY = 0x0AC0C0C0u,
    COLOR_WHITE = 0x0BFFFFFFu,
};

typedef int16_t MENU_TAG;
typedef int32_t CURSOR;
enum : CURSOR {
    CURSOR_ARROW = 0,
    CURSOR_IBEAM = 1,
    CURSOR_CROSS = 2,
    CURSOR_PLUS = 3,
    CURSOR_WAIT = 4,
};

// Window and control kinds.
typedef int32_t WIN_TYPE;
enum : WIN_TYPE {
    W_NONE = 0,
    W_DOC = 1,        // document window with a menu bar
    W_PLAIN = 2,      // plain (child) window
    W_DBL = 3,        // window with a double border
    W_PRINT = 4,      // print window (its raster is the printed page)
    W_TASK = 5,       // the task window
    W_SCREEN = 6,
    W_NO_BORDER = 7,
    W_PIXMAP = 8,
    WD_MODAL = 9,
    WD_MODELESS = 10,
    // controls
    WC_PUSHBUTTON = 100,
    WC_RADIOBUTTON = 101,
    WC_CHECKBOX = 102,
    WC_HSCROLL = 103,
    WC_VSCROLL = 104,
    WC_EDIT = 105,
    WC_TEXT = 106,
    WC_LBOX = 107,
    WC_GROUPBOX = 108,
    WC_LISTBUTTON = 109,   // drop-down list: the list calls fill it, one element chosen, shown closed
};

// Window creation flags (32-bit flag word).
enum : int32_t {
    WSF_NONE = 0x0,
    WSF_SIZE = 0x1,
    WSF_CLOSE = 0x2,
    WSF_HSCROLL = 0x4,
    WSF_VSCROLL = 0x8,
    WSF_DECORATED = 0x10,
    WSF_INVISIBLE = 0x20,
    WSF_DISABLED = 0x40,
    WSF_ICONIZABLE = 0x80,
    WSF_ICONIZED = 0x100,
    WSF_MAXIMIZED = 0x200,
};

// Control flags (templates and xvtp_ctl_* test calls).
enum : uint32_t {
    CTL_FLAG_DISABLED = 0x1,
    CTL_FLAG_INVISIBLE = 0x2,
    CTL_FLAG_DEFAULT = 0x4,     // the dialog's default push button (one per dialog)
    CTL_FLAG_PASSWORD = 0x8,    // edit field: the text is kept, only stars are ever shown
    CTL_FLAG_MULTIPLE = 0x10,   // list box: multiple selection
    CTL_FLAG_GROUP = 0x20,      // radio button: starts a new group
    CTL_FLAG_CHECKED = 0x40,    // check box / radio button starts checked
    CTL_FLAG_READONLY = 0x80,   // edit field: not editable by the user
    CTL_FLAG_SORTED = 0x100,    // list box, drop-down list: keeps its elements sorted
    CTL_FLAG_MULTILINE = 0x200, // edit field: several lines, kept joined by line feeds
    CTL_FLAG_TEXTAREA = 0x400,  // multi-line edit field of free text: Return breaks the line there
};

// ---------------------------------------------------------------------------------------------
// Events

typedef int32_t EVENT_TYPE;
enum : EVENT_TYPE {
    E_CREATE = 0,
    E_DESTROY = 1,
    E_FOCUS = 2,
    E_SIZE = 3,
    E_UPDATE = 4,
    E_CLOSE = 5,
    E_MOUSE_DOWN = 6,
    E_MOUSE_UP = 7,
    E_MOUSE_MOVE = 8,
    E_MOUSE_DBL = 9,
    E_CHAR = 10,
    E_VSCROLL = 11,
    E_HSCROLL = 12,
    E_COMMAND = 13,
    E_FONT = 14,
    E_CONTROL = 15,
    E_TIMER = 16,
    E_QUIT = 17,
    E_HELP = 18,
    E_USER = 19,
};

// Scroll codes of E_HSCROLL / E_VSCROLL and of scroll-bar control notifications.
typedef int32_t SCROLL_CONTROL;
enum : SCROLL_CONTROL {
    SC_NONE = 0,
    SC_LINE_UP = 1,       // line left / up
    SC_LINE_DOWN = 2,     // line right / down
    SC_PAGE_UP = 3,
    SC_PAGE_DOWN = 4,
    SC_THUMB = 5,         // thumb released at pos
    SC_THUMBTRACK = 6,    // thumb moving at pos
};

// Which scroll bar of a window; a scroll-bar control is addressed with HVSCROLL.
typedef int32_t SCROLL_TYPE;
enum : SCROLL_TYPE {
    HSCROLL = 0,
    VSCROLL = 1,
    HVSCROLL = 2,
};

// Key codes of E_CHAR: characters as their Unicode code points, navigation and function keys from
// 301 on (virtual_key set: a character's code point may equal one of these).
enum : int16_t {
    K_BACKSPACE = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESC = 27,
    K_DELETE = 127,
    K_UP = 301,
    K_DOWN = 302,
    K_RIGHT = 303,
    K_LEFT = 304,
    K_PREV = 305,    // page back
    K_NEXT = 306,    // page forward
    K_LHOME = 307,   // start of line
    K_LEND = 308,    // end of line
    K_HOME = 309,
    K_END = 310,
    K_INS = 311,
    K_DEL = 317,     // the delete key (beside K_DELETE, the character)
    K_F1 = 321,      // K_F1 .. K_F1 + 11
};

// Font record: family code, style bits, size in points.
enum : int32_t {
    FF_SYSTEM = 0,
    FF_FIXED = 1,
    FF_TIMES = 2,
    FF_HELVETICA = 8,
};
enum : uint32_t {
    FS_NORMAL = 0x0,
    FS_BOLD = 0x1,
    FS_ITALIC = 0x2,
    FS_UNDERLINE = 0x4,
    FS_CONFORM = 0x8,    // conform to the size (clear: best appearance)
};
struct FONT {
    int32_t family;
    uint32_t style;
    int32_t size;
};

// What an E_CONTROL carries besides the control id.
struct CONTROL_INFO {
    WIN_TYPE type;   // kind of the control
    WINDOW win;      // the control
    union {
        struct {
            SCROLL_CONTROL what;
            int16_t pos;
        } scroll;
        struct {
            BOOLEAN focus_change;  // 0: the text changed; 1: only the focus changed
            BOOLEAN active;        // with focus_change: 1 gained, 0 lost the focus
        } edit;
        struct {
            BOOLEAN dbl_click;     // 1: an element was double-clicked
        } lbox;
    } v;
};

struct EVENT {
    EVENT_TYPE type;
    union {
        struct {
            int32_t ch;            // a character's Unicode code point, or a K_ code
            BOOLEAN shift;
            BOOLEAN control;
            BOOLEAN virtual_key;   // ch is a K_ code, not a character
        } chr;
        struct {
            int16_t id;
            CONTROL_INFO ctl_info;
        } ctl;
        BOOLEAN active;            // E_FOCUS
        struct {
            FONT font;
            int32_t font_part;
        } font;
        struct {
            SCROLL_CONTROL what;
            int16_t pos;
        } scroll;
        struct {
            MENU_TAG tag;
            BOOLEAN shift;
            BOOLEAN control;
        } cmd;
        struct {
            PNT where;
            BOOLEAN shift;
            BOOLEAN control;
            int16_t button;        // 0 left, 1 right, 2 middle
        } mouse;
        BOOLEAN query;             // E_QUIT: 1 asks whether the application may quit
        struct {
            int16_t height;
            int16_t width;
        } size;
        struct {
            int32_t id;
        } timer;
        struct {
            RCT rct;
        } update;
        struct {
            int32_t id;
            void* ptr;
        } user;
        struct {
            WINDOW obj;
            int32_t tid;
        } help;
    } v;
};

typedef long (*EVENT_HANDLER)(WINDOW win, EVENT* ep);
#define EM_ALL (-1L)

// ---------------------------------------------------------------------------------------------
// Drawing records (the calls are implemented by the drawing files)

typedef int32_t PAT_STYLE;
enum : PAT_STYLE {
    PAT_NONE = 0,
    PAT_HOLLOW = 1,
    PAT_SOLID = 2,
    PAT_HORZ = 3,
    PAT_VERT = 4,
    PAT_FDIAG = 5,
    PAT_BDIAG = 6,
    PAT_CROSS = 7,
    PAT_DIAGCROSS = 8,
    PAT_RUBBER = 9,
};
typedef int32_t PEN_STYLE;
enum : PEN_STYLE {
    P_SOLID = 0,
    P_DOT = 1,
    P_DASH = 2,
};
typedef int32_t DRAW_MODE;
enum : DRAW_MODE {
    M_COPY = 0,
    M_OR = 1,
    M_XOR = 2,
    M_CLEAR = 3,
    M_NOT_COPY = 4,
    M_NOT_OR = 5,
    M_NOT_XOR = 6,
    M_NOT_CLEAR = 7,
};
// Standard pens (xvt_dwin_set_std_cpen).
enum : int32_t {
    TL_PEN_HOLLOW = 0,
    TL_PEN_BLACK = 1,
    TL_PEN_WHITE = 2,
    TL_PEN_RUBBER = 3,
};

struct CPEN {
    int16_t width;
    PAT_STYLE pat;     // PAT_HOLLOW: no outline; PAT_SOLID
    PEN_STYLE style;
    COLOR color;
};

struct CBRUSH {
    PAT_STYLE pat;
    COLOR color;
};

struct DRAW_CTOOLS {
    CPEN pen;
    CBRUSH brush;
    DRAW_MODE mode;
    COLOR fore_color;
    COLOR back_color;
    BOOLEAN opaque_text;
    FONT font;
};

// ---------------------------------------------------------------------------------------------
// Files and directories: paths use '/'.

enum { SZ_FNAME = 255, SZ_FTYPE = 15, SZ_PATH = 1023 };

struct DIRECTORY {
    char path[SZ_PATH + 1];   // absolute, without a trailing '/' except for the root
};

struct FILE_SPEC {
    DIRECTORY dir;
    char type[SZ_FTYPE + 1];  // extension filter of the file dialogs ("" for any)
    char name[SZ_FNAME + 1];
    char creator[8];
};

typedef int32_t FL_STATUS;
enum : FL_STATUS {
    FL_OK = 0,
    FL_CANCEL = 1,
    FL_BAD = 2,
};

typedef int32_t ASK_RESPONSE;
enum : ASK_RESPONSE {
    RESP_DEFAULT = 1,   // first button
    RESP_2 = 2,
    RESP_3 = 3,
};

// ---------------------------------------------------------------------------------------------
// Printing (implemented by the drawing files). Making a print window asks the print dialog where
// the pages go (a printer, or a PDF file the user names); Cancel makes no window and prints nothing.

struct PRINT_RCD {
    int32_t size;             // bytes of this record
    int32_t orientation;      // 0 portrait, 1 landscape
    int32_t paper_width;      // paper size in 1/72 inch, portrait
    int32_t paper_height;
    int32_t hres;             // device pixels per inch
    int32_t vres;
    int32_t copies;
    char output[SZ_PATH + 1]; // the PDF file the last print went to ("" none): the print dialog
                              // offers it again
};

typedef BOOLEAN (*PRINT_FUNC)(void* data);

// Printer-information escape of xvt_app_escape: (XVT_ESC_GET_PRINTER_INFO, PRINT_RCD*, long* height,
// long* width, long* vres, long* hres).
enum : int32_t { XVT_ESC_GET_PRINTER_INFO = 5001 };

// ---------------------------------------------------------------------------------------------
// Application

struct XVT_CONFIG {
    int16_t menu_bar_ID;
    int16_t about_box_ID;
    const char* base_appl_name;
    const char* appl_name;
    const char* taskwin_title;
    const char* appl_version;      // the program's version, as its About box names it (null: none)
};

// Attributes of xvt_vobj_get_attr / xvt_vobj_set_attr.
enum : int32_t {
    ATTR_DISPLAY_TYPE = 101,      // non-zero on a colour display
    ATTR_CTL_HSCROLL_HEIGHT = 203,
    ATTR_CTL_VSCROLL_WIDTH = 204,
    ATTR_TASK_WINDOW = 301,
    ATTR_SCREEN_WINDOW = 302,
    ATTR_SCREEN_WIDTH = 400,
    ATTR_SCREEN_HEIGHT = 401,
    ATTR_PPI_HORZ = 402,
    ATTR_PPI_VERT = 403,
    ATTR_FRAME_WIDTH = 408,
    ATTR_FRAME_HEIGHT = 409,
    ATTR_TITLE_HEIGHT = 410,
    ATTR_MENU_HEIGHT = 411,
    ATTR_TASKWIN_STYLE = 11008,   // style word of the task window (set before start)
};

// Clipboard formats.
typedef int32_t CB_FORMAT;
enum : CB_FORMAT {
    CB_TEXT = 0,
    CB_PICT = 1,
    CB_APPL = 2,   // application format named by a short string ("DVCN")
};

// Text edits (toolkit/txedit.cpp): paragraphs of UTF-8 text shown inside a rectangle of a
// window, wrapped into lines, with a selection, scrolling and the editing keys. A handle fits in a
// signed 16-bit number; BAD_TXEDIT names none.
typedef int32_t TXEDIT;
#define BAD_TXEDIT ((TXEDIT) - 1)

// Paragraph, line and character numbers. Lines are numbered within their paragraph, characters
// within their line, except where a call says "first visible line" (numbered over the whole text).
// A character number is the byte offset of a character's first byte.
typedef uint16_t T_PNUM;
typedef uint16_t T_LNUM;
typedef uint16_t T_CNUM;

// Attribute word of a text edit.
enum : uint32_t {
    TX_WRAP = 0x2,           // paragraphs wrap at the margin
    TX_AUTOVSCROLL = 0x4,    // the view follows the caret up and down
    TX_AUTOHSCROLL = 0x8,    // the view follows the caret left and right
    TX_BORDER = 0x10,        // framed; the text sits 4 pixels inside the rectangle
    TX_OVERTYPE = 0x2000,    // typed characters replace the one after the caret
    TX_CENTRE = 0x4000,      // each line centred in the text area (one narrower than it)
    TX_RIGHT = 0x8000,       // each line against the text area's right edge (one narrower than it)
};

// Access kinds of xvt_tx_get_line.
enum : int { A_LOCK = 0, A_GET = 1, A_UNLOCK = 2 };

// Edit-menu commands that a text edit carries out on its selection (E_COMMAND through
// xvt_R3FNT_tx_event): text goes through the clipboard as CB_TEXT, paragraphs separated by "\n".
// The Help menu, served by the toolkit itself: choosing its About item shows the About box (the
// program's name and version) and reaches no window's handler.
enum : MENU_TAG {
    M_HELP = 32040,
    M_HELP_ABOUT = 32041,
};

enum : MENU_TAG {
    M_EDIT_CUT = 32027,
    M_EDIT_COPY = 32028,
    M_EDIT_PASTE = 32029,
    M_EDIT_CLEAR = 32030,
};

// Told (text edit, first visible line, number of lines, horizontal origin in pixels) whenever one
// of them changes; a value that did not change is given as TX_UNCHANGED.
enum : uint16_t { TX_UNCHANGED = 0xFFFF };
typedef void (*TX_SCROLL_CALLBACK)(TXEDIT tx, T_LNUM first_line, T_LNUM num_lines, uint16_t h_origin);

// =============================================================================================
// Calls implemented by the core

// Application
int xvt_R3FNT_system(int argc, char** argv, long flags, EVENT_HANDLER handler, XVT_CONFIG* config);
void xvt_app_create(int argc, char** argv, long flags, EVENT_HANDLER handler, XVT_CONFIG* config);
void xvt_app_destroy(void);
void xvt_app_allow_quit(void);
// Asks the run to end as the desktop's close of the application does (E_QUIT with query set, then
// the real E_QUIT once the application allows it), at the next step of a loop in which no handler
// runs and no modal dialog waits: the run never ends under code that waits for a dialog. For an end
// that the program itself asks for (an interrupt signal).
void xvtp_app_request_quit(void);
void xvt_app_get_files_count(BOOLEAN* printit, int* count);
void xvt_app_process_pending_events(void);
// Delivers the next event, waiting for input while none is pending (without a display driver the
// idle hook stands for the user). FALSE when none will come: the run ended, or nobody acts.
BOOLEAN xvt_app_process_next_event(void);

// Windows and controls as objects
void xvt_vobj_destroy(WINDOW win);
long xvt_vobj_get_attr(WINDOW win, long attr);
void xvt_vobj_set_attr(WINDOW win, long attr, long value);
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rctp);
// The window's client area (a control: the control itself) and, for a child window, the scroll
// bars it has along the client area's right and bottom edges, in the parent's client coordinates
// (screen for a top-level window).
RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rctp);
void* xvt_vobj_get_data(WINDOW win);
void xvt_vobj_set_data(WINDOW win, void* app_data);
WINDOW xvt_vobj_get_parent(WINDOW win);
char* xvt_vobj_get_title(WINDOW win, char* title, int len);
void xvt_vobj_set_title(WINDOW win, const char* title);
// Moves the window's client area (a control: the control itself) to the rectangle, in the parent's
// client coordinates (screen for a top-level window); a child window's scroll bars follow along the
// new right and bottom edges, outside the rectangle.
void xvt_vobj_move(WINDOW win, RCT* rctp);
void xvt_vobj_set_enabled(WINDOW win, BOOLEAN enabled);
BOOLEAN xvt_vobj_is_enabled(WINDOW win);
void xvt_vobj_set_visible(WINDOW win, BOOLEAN visible);
BOOLEAN xvt_vobj_is_visible(WINDOW win);
BOOLEAN xvt_vobj_is_valid(WINDOW win);
WIN_TYPE xvt_vobj_get_type(WINDOW win);
void xvt_vobj_translate_points(WINDOW from_win, WINDOW to_win, PNT* pntp, int npnts);
void xvt_vobj_raise(WINDOW win);
void xvt_R3FNT_set_front_window(WINDOW win);

// Windows
// The rectangle is the new window's client area, as xvt_vobj_move takes it.
WINDOW xvt_win_create(WIN_TYPE type, RCT* rctp, const char* title, int menu_rid, WINDOW parent,
                      long win_flags, long mask, EVENT_HANDLER handler, void* app_data);
WINDOW xvt_win_create_res(int rid, WINDOW parent, long mask, EVENT_HANDLER handler, void* app_data);
// A control of the given type (WC_*) made inside a plain window, with its id and control flags
// (CTL_FLAG_*); it notifies the window through E_CONTROL. NULL_WIN for a type that is no control or
// a parent that cannot hold one.
WINDOW xvt_ctl_create(WIN_TYPE type, RCT* rctp, const char* title, WINDOW parent, long ctl_flags, int ctl_id);
WINDOW xvt_win_get_ctl(WINDOW win, int ctl_id);
int xvt_ctl_get_id(WINDOW ctl);
CURSOR xvt_win_get_cursor(WINDOW win);
void xvt_win_set_cursor(WINDOW win, CURSOR cursor);
void xvt_win_trap_pointer(WINDOW win);
void xvt_win_release_pointer(void);
void xvt_win_set_doc_title(WINDOW win, const char* title);
long xvt_win_dispatch_event(WINDOW win, EVENT* ep);   // delivers now, to the window's handler
void xvt_win_post_event(WINDOW win, EVENT* ep);       // delivers from the queue

// Dialogs (from dialog templates); type WD_MODAL or WD_MODELESS
WINDOW xvt_dlg_create_res(WIN_TYPE type, int rid, long mask, EVENT_HANDLER handler, void* app_data);

// Controls
void xvt_ctl_check_radio_button(WINDOW win, WINDOW* wins, int nwins);
BOOLEAN xvt_ctl_is_checked(WINDOW ctl);
void xvt_ctl_set_checked(WINDOW ctl, BOOLEAN checked);
void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last);   // last past the end selects to the end
void xvt_ctl_get_text_sel(WINDOW ctl, int* first, int* last);

// List boxes and drop-down lists (a drop-down list holds at most one selected element); index -1
// means "at the end" for add and "every element" for set_sel
BOOLEAN xvt_list_add(WINDOW ctl, int index, const char* text);
BOOLEAN xvt_list_add(WINDOW ctl, int index, SLIST list);
BOOLEAN xvt_list_clear(WINDOW ctl);
int xvt_list_count_all(WINDOW ctl);
int xvt_list_count_sel(WINDOW ctl);
SLIST xvt_list_get_all(WINDOW ctl);   // caller destroys
SLIST xvt_list_get_sel(WINDOW ctl);   // caller destroys
char* xvt_list_get_elt(WINDOW ctl, int index, char* buf, int len);
char* xvt_list_get_first_sel(WINDOW ctl, char* buf, int len);
int xvt_list_get_sel_index(WINDOW ctl);   // first selected, -1 when none
BOOLEAN xvt_list_is_sel(WINDOW ctl, int index);
BOOLEAN xvt_list_rem(WINDOW ctl, int index);
void xvt_list_set_sel(WINDOW ctl, int index, BOOLEAN select);
void xvt_list_suspend(WINDOW ctl);
void xvt_list_resume(WINDOW ctl);

// Scroll bars of a window (HSCROLL, VSCROLL) or of a scroll-bar control (HVSCROLL)
void xvt_sbar_set_range(WINDOW win, SCROLL_TYPE t, int min, int max);
void xvt_sbar_get_range(WINDOW win, SCROLL_TYPE t, int* min, int* max);
void xvt_sbar_set_proportion(WINDOW win, SCROLL_TYPE t, int proportion);
int xvt_sbar_get_proportion(WINDOW win, SCROLL_TYPE t);
void xvt_sbar_set_pos(WINDOW win, SCROLL_TYPE t, int pos);
int xvt_sbar_get_pos(WINDOW win, SCROLL_TYPE t);

// Menus of a window (built from its menu-bar resource), items by tag; a submenu's title is
// addressed by its own tag
void xvt_menu_set_item_checked(WINDOW win, MENU_TAG tag, BOOLEAN check);
void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, BOOLEAN enable);
void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title);
void xvt_menu_update(WINDOW win);

// Message boxes, prompt, file dialogs, page setup: answered by the installed responder
void xvt_dm_post_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
ASK_RESPONSE xvt_dm_post_ask(const char* btn1, const char* btn2, const char* btn3, const char* fmt,
                             ...) __attribute__((format(printf, 4, 5)));
// xvt_dm_post_ask with two buttons and a text taken as it is, that ends by itself once ends
// answers true: answered then with btn1, unless the user answered first (see
// XvtResponder::AnswerUntil).
ASK_RESPONSE xvtp_dm_post_ask_until(bool (*ends)(), const char* btn1, const char* btn2, const char* text);
// response holds the default answer on entry; answers response, or null when cancelled
char* xvt_dm_post_string_prompt(const char* message, char* response, int response_len);
// The same with text as the default answer; true with the whole answer in text, however long (a
// caller whose field holds less can refuse it rather than keep it cut, and ask again with it),
// false when cancelled.
bool xvtp_dm_post_text_prompt(const char* message, std::string* text);
// Error boxes held rather than shown: while into is set, the text of each xvt_dm_post_error is
// added to it, and no box shows nor is asked of the responder, so that the caller may tell what
// they said in a box of its own. Answers the vector that held them before (null: none), which the
// caller puts back when it is done.
std::vector<std::string>* xvtp_hold_errors(std::vector<std::string>* into);
FL_STATUS xvt_dm_post_file_open(FILE_SPEC* fsp, const char* msg);
FL_STATUS xvt_dm_post_file_save(FILE_SPEC* fsp, const char* msg);
BOOLEAN xvt_dm_post_page_setup(PRINT_RCD* rcd);

// String lists
SLIST xvt_slist_create(void);
void xvt_slist_destroy(SLIST list);
int xvt_slist_count(SLIST list);
// inserts after elt; a null elt appends at the end
BOOLEAN xvt_slist_add_at_elt(SLIST list, SLIST_ELT elt, const char* text, long data);
// inserts in order (case-insensitive unless case_sensitive); unique refuses an equal text;
// answers the new element, null when not added
SLIST_ELT xvt_slist_add_sorted(SLIST list, const char* text, long data, BOOLEAN unique,
                               BOOLEAN case_sensitive);
SLIST_ELT xvt_slist_get_first(SLIST list);
SLIST_ELT xvt_slist_get_next(SLIST list, SLIST_ELT elt);
char* xvt_slist_get(SLIST list, SLIST_ELT elt, long* datap);   // the list's own text
char* xvt_slist_get_elt(SLIST list, int index, long* datap);
BOOLEAN xvt_slist_rem(SLIST list, SLIST_ELT elt);

// Resources
char* xvt_res_get_str(int rid, char* buf, int len);   // null when the string does not exist
SLIST xvt_res_get_str_list(int first_rid, int last_rid);   // the strings that exist, in id order

// File system
BOOLEAN xvt_fsys_convert_dir_to_str(DIRECTORY* dirp, char* path, int len);
BOOLEAN xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dirp);
BOOLEAN xvt_fsys_convert_fspec_to_str(FILE_SPEC* fsp, char* path, int len);
BOOLEAN xvt_fsys_convert_str_to_fspec(const char* path, FILE_SPEC* fsp);
void xvt_fsys_get_default_dir(DIRECTORY* dirp);
BOOLEAN xvt_fsys_get_dir(DIRECTORY* dirp);
BOOLEAN xvt_fsys_set_dir(DIRECTORY* dirp);
void xvt_fsys_save_dir(void);
void xvt_fsys_restore_dir(void);
// How xvt_fsys_set_dir and xvt_fsys_restore_dir reach the directory that they make current: the
// program's opener answers a descriptor of the directory at path (one opened only for its path
// will do), or -1 with errno set. Without one the directory is entered by its path.
typedef int (*XVT_FSYS_DIR_OPENER)(const char* path);
void xvt_fsys_set_dir_opener(XVT_FSYS_DIR_OPENER opener);
// names in the current directory, sorted; type: extension ("" any), pat: '*'/'?' pattern ("" any)
SLIST xvt_fsys_list_files(const char* type, const char* pat, BOOLEAN dirs);

// Screen
void xvt_scr_beep(void);
WINDOW xvt_scr_get_focus_vobj(void);
void xvt_scr_set_focus_vobj(WINDOW win);

// Timers (on the layer's clock)
long xvt_timer_create(WINDOW win, long interval_ms);   // -1 on failure
void xvt_timer_destroy(long id);

// Clipboard (in-process): open, then put or get, then close
BOOLEAN xvt_cb_open(BOOLEAN writing);
BOOLEAN xvt_cb_close(void);
char* xvt_cb_alloc(long size);
void xvt_cb_free(char* data);
// CB_APPL/CB_TEXT put the memory last made by xvt_cb_alloc (size bytes); CB_PICT puts a copy of pict
BOOLEAN xvt_cb_put_data(CB_FORMAT fmt, const char* name, long size, PICTURE pict);
BOOLEAN xvt_cb_has_format(CB_FORMAT fmt, const char* name);
// answers the clipboard's data (valid until xvt_cb_free_data or xvt_cb_close); for CB_PICT a
// PICTURE copy that the caller destroys, cast to char*
char* xvt_cb_get_data(CB_FORMAT fmt, const char* name, long* sizep);
void xvt_cb_free_data(void);

// Rectangles and strings
void xvt_rect_set(RCT* rctp, int16_t left, int16_t top, int16_t right, int16_t bottom);
BOOLEAN xvt_rect_has_point(const RCT* rctp, PNT pnt);   // right and bottom edges excluded
BOOLEAN xvt_rect_is_empty(const RCT* rctp);
BOOLEAN xvt_rect_intersect(RCT* result, const RCT* r1, const RCT* r2);
void xvt_rect_offset(RCT* rctp, int16_t dh, int16_t dv);
int xvt_str_compare_ignoring_case(const char* a, const char* b);

// Updates: invalidating gathers an update rectangle per window; its E_UPDATE is delivered from the
// event loop (or at once by xvt_dwin_update); while it runs, is_update_needed tells whether a
// rectangle meets the area being updated.
void xvt_dwin_invalidate_rect(WINDOW win, RCT* rctp);   // null: the whole client area
BOOLEAN xvt_dwin_is_update_needed(WINDOW win, RCT* rctp);
void xvt_dwin_update(WINDOW win);
// A window that scrolls over a world of its own (a drawing's sheet) tells where that world now
// lies in its client coordinates, whenever it scrolls or zooms: what its text edits show of their
// text is what shows on the world, and the probe tells the world and the texts drawn on it.
void xvtp_win_set_world(WINDOW win, const RCT* rctp);

// =============================================================================================
// Implemented by the drawing files (src/platform/toolkit/draw/): every call below draws into, or
// reads, the raster of the window (its XvtCanvas, see toolkit/window.h) or deals in pictures,
// fonts and printing.
// Geometry the callers can rely on: a rectangle covers the pixels left..right-1, top..bottom-1; a
// line includes both end pixels; arcs and pies sweep counter-clockwise on the screen from the ray
// through the start point to the ray through the stop point (equal rays sweep nothing). M_XOR (and
// M_NOT_XOR) turns each covered pixel p into p ^ ~colour (RGB bits): the colour shows on white,
// other colours are inverted, and drawing the same figure twice restores every pixel.

void xvt_dwin_clear(WINDOW win, COLOR col);
void xvt_dwin_draw_arc(WINDOW win, RCT* rctp, int16_t start_x, int16_t start_y, int16_t stop_x,
                       int16_t stop_y);
void xvt_dwin_draw_pie(WINDOW win, RCT* rctp, int16_t start_x, int16_t start_y, int16_t stop_x,
                       int16_t stop_y);
void xvt_dwin_draw_line(WINDOW win, PNT pnt);
void xvt_dwin_draw_set_pos(WINDOW win, PNT pnt);
PNT xvt_dwin_get_draw_pos(WINDOW win);
void xvt_dwin_draw_oval(WINDOW win, RCT* rctp);
void xvt_dwin_draw_rect(WINDOW win, RCT* rctp);
void xvt_dwin_draw_roundrect(WINDOW win, RCT* rctp, int oval_width, int oval_height);
void xvt_dwin_draw_polygon(WINDOW win, PNT* lpnts, int npnts);
void xvt_dwin_draw_polyline(WINDOW win, PNT* lpnts, int npnts);
void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* s, int len);   // len -1: whole text
RCT* xvt_dwin_get_clip(WINDOW win, RCT* rctp);
void xvt_dwin_set_clip(WINDOW win, RCT* rctp);   // null: no clip
void xvt_dwin_get_font_metrics(WINDOW win, int* leadingp, int* ascentp, int* descentp);
int xvt_dwin_get_text_width(WINDOW win, const char* s, int len);
void xvt_dwin_scroll_rect(WINDOW win, RCT* rctp, int dh, int dv);   // invalidates the uncovered part
void xvt_dwin_set_cbrush(WINDOW win, CBRUSH* cbrush);
void xvt_dwin_set_cpen(WINDOW win, CPEN* cpen);
void xvt_dwin_set_std_cpen(WINDOW win, long std_pen);
void xvt_dwin_set_draw_mode(WINDOW win, DRAW_MODE mode);
void xvt_dwin_set_fore_color(WINDOW win, COLOR color);
void xvt_dwin_set_back_color(WINDOW win, COLOR color);
void xvt_dwin_set_opaque_text(WINDOW win, BOOLEAN opaque);
BOOLEAN xvt_dwin_open_pict(WINDOW win, RCT* rctp);
PICTURE xvt_dwin_close_pict(WINDOW win);
void xvt_dwin_draw_pict(WINDOW win, PICTURE pict, RCT* rctp);   // scaled into rctp
void xvt_pict_destroy(PICTURE pict);

// Draw tools and fonts
DRAW_CTOOLS* xvt_R3FNT_get_normal_ctools(DRAW_CTOOLS* ctoolsp);
DRAW_CTOOLS* xvt_R3FNT_win_get_draw_ctools(WINDOW win, DRAW_CTOOLS* ctoolsp);
void xvt_R3FNT_win_set_draw_ctools(WINDOW win, DRAW_CTOOLS* ctoolsp);
FONT xvt_R3FNT_select_font(int32_t family, uint32_t style, int32_t size);
void xvt_R3FNT_win_set_font(WINDOW win, FONT* fontp, BOOLEAN reserved);

// Printing: the pages are PDF, written into the file the print dialog names or sent to its printer
PRINT_RCD* xvt_print_create(int* sizep);
void xvt_print_destroy(PRINT_RCD* rcd);
// Asks the print dialog (title: the job's name), then makes the print window; null on Cancel, for a
// record with no usable page, an output that cannot be made, or while another print window lives.
WINDOW xvt_print_create_win(PRINT_RCD* rcd, const char* title);
BOOLEAN xvt_print_open_page(PRINT_RCD* rcd);
BOOLEAN xvt_print_close_page(PRINT_RCD* rcd);
RCT* xvt_print_get_next_band(void);   // null after the last band of the page
// Runs func (data) now, on this thread, and answers whether it succeeded: FALSE when func fails,
// or its output could not be made, written or sent to the printer; TRUE when the user cancelled.
BOOLEAN xvt_print_start_thread(PRINT_FUNC func, void* data);
// Why the last print run failed, for the box that says so: a sentence without its full stop, ""
// when nothing more is known.
const char* xvt_print_failure(void);
// How a print to a file reaches the file that the print dialog names: the program's opener answers
// a descriptor open for writing from the file's start, or -1 having put why into why (size bytes,
// a sentence for the user without its full stop), the file then left as it was. Without one the
// file is made at its path.
typedef int (*XVT_PRINT_FILE_OPENER)(const char* path, char* why, size_t size);
void xvt_print_set_file_opener(XVT_PRINT_FILE_OPENER opener);
long xvt_app_escape(int esc_code, ...);   // XVT_ESC_GET_PRINTER_INFO

// =============================================================================================
// Text edits (toolkit/txedit.cpp). A paragraph number at or beyond the number of paragraphs (0xFFFF,
// -1) means "at the end" where text is added. Every call on a bad handle does nothing and answers
// FALSE, null or 0. Changes are drawn at once into the window (unless suspended); an E_UPDATE of the
// window, passed through xvt_R3FNT_tx_event, draws its text edits again.

// rctp: the edit's rectangle in the window's client coordinates; margin: the width in pixels at
// which TX_WRAP breaks lines (0 or less: the width of the text area); limit: most characters the
// edit holds (0: no limit). Answers BAD_TXEDIT when win has no raster.
TXEDIT xvt_R3FNT_tx_create(WINDOW win, const RCT* rctp, unsigned long attrs, const FONT* fontp,
                           int margin, int limit);
void xvt_tx_destroy(TXEDIT tx);
// Hands win's event to its text edits: E_UPDATE draws them; mouse events select in the edit under
// the pointer (which becomes the window's active edit); E_CHAR edits the active edit; E_COMMAND
// M_EDIT_CUT .. M_EDIT_CLEAR act on its selection. Answers whether a text edit used the event.
BOOLEAN xvt_R3FNT_tx_event(WINDOW win, EVENT* ep);
// While win's E_UPDATE is delivered: whether all it covers lies in text edits that scrolled and
// will draw it themselves (through xvt_R3FNT_tx_event), so that the window need not draw.
BOOLEAN xvt_tx_is_scroll_update(WINDOW win);

BOOLEAN xvt_R3FNT_tx_set_font(TXEDIT tx, const FONT* fontp);
BOOLEAN xvt_tx_set_attr(TXEDIT tx, unsigned long attrs);
unsigned long xvt_tx_get_attr(TXEDIT tx);
BOOLEAN xvt_tx_set_colors(TXEDIT tx, COLOR text, COLOR frame, COLOR back);
BOOLEAN xvt_tx_set_margin(TXEDIT tx, int margin);
BOOLEAN xvt_tx_move(TXEDIT tx, const RCT* rctp);
RCT* xvt_tx_get_rect(TXEDIT tx, RCT* rctp);
// The part of the edit's rectangle that shows text: inside the frame of a TX_BORDER edit.
RCT* xvtp_tx_get_text_rect(TXEDIT tx, RCT* rctp);
// The width in pixels of the edit's widest line as the edit draws it (0 without text).
int xvtp_tx_get_text_width(TXEDIT tx);
// Where the caret is, in the window's coordinates (a line-high rectangle one pixel wide); null
// while it is out of the edit's view.
RCT* xvtp_tx_get_caret_rect(TXEDIT tx, RCT* rctp);
// Where the lines of text[0..len) begin (byte offsets, the first 0) when a text edit of win in
// font wraps it at width pixels: TX_WRAP's own rule and widths, so that text drawn so breaks
// where the edit breaks it. One line (0) for a text that fits, or without win's raster.
std::vector<int> xvtp_tx_wrap(WINDOW win, const FONT* font, const char* text, int len, int width);
void xvt_tx_set_data(TXEDIT tx, void* data);
void* xvt_tx_get_data(TXEDIT tx);
void xvt_tx_set_scroll_callback(TXEDIT tx, TX_SCROLL_CALLBACK cb);
// Told after every change of what the edit holds or shows (its text, selection, view, rectangle
// or font), as the last thing the edit does; what the callback changes in the edit meanwhile is
// not told again.
typedef void (*XVTP_TX_CHANGE_CALLBACK)(TXEDIT tx);
void xvtp_tx_set_change_callback(TXEDIT tx, XVTP_TX_CHANGE_CALLBACK cb);
// Drawing stops until as many resumes as suspends; the last resume draws the whole edit.
void xvt_tx_suspend(TXEDIT tx);
void xvt_tx_resume(TXEDIT tx);

// Text
BOOLEAN xvt_tx_add_par(TXEDIT tx, int par, const char* text);   // a new paragraph before par
BOOLEAN xvt_tx_append(TXEDIT tx, int par, const char* text);    // at the end of paragraph par
BOOLEAN xvt_tx_clear(TXEDIT tx);                                // removes every paragraph
// Back to the start: selection and view at the start of the text, no selecting in progress.
BOOLEAN xvt_tx_reset(TXEDIT tx);
T_PNUM xvt_tx_get_num_pars(TXEDIT tx);
T_LNUM xvt_tx_get_num_par_lines(TXEDIT tx, int par);
T_CNUM xvt_tx_get_num_chars(TXEDIT tx, int par, int line);
// A_LOCK and A_GET copy the line into the edit's line buffer and answer it, NUL-terminated, with
// its length in *lenp; the copy stays valid until the next xvt_tx_get_line on the edit, A_UNLOCK
// releases it (and answers null).
char* xvt_tx_get_line(TXEDIT tx, int par, int line, int access, T_CNUM* lenp);

// Selection: from (par1, line1, ch1) to (par2, line2, ch2); the caret is at the second position.
// Positions beyond the text are moved to its nearest end.
BOOLEAN xvt_tx_set_sel(TXEDIT tx, int par1, int line1, int ch1, int par2, int line2, int ch2);
// The selection in text order (first before last).
BOOLEAN xvt_tx_get_sel(TXEDIT tx, T_PNUM* par1, T_LNUM* line1, T_CNUM* ch1, T_PNUM* par2,
                       T_LNUM* line2, T_CNUM* ch2);

// Scrolling: the first visible line (over the whole text) and the horizontal origin in pixels;
// scrolling by (lines, pixels) moves the text that far down or right on the screen.
BOOLEAN xvt_tx_get_origin(TXEDIT tx, T_LNUM* first_line, int16_t* h_origin);
BOOLEAN xvt_tx_scroll_vert(TXEDIT tx, int lines);
BOOLEAN xvt_tx_scroll_hor(TXEDIT tx, int pixels);

// Hooks (toolkit/window.h) by which the core creates, resizes and frees a window's raster, and
// copies a picture for the clipboard, are implemented there too:
//   xvtp_canvas_new, xvtp_canvas_resize, xvtp_canvas_free, xvtp_pict_copy.
