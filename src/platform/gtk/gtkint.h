// Shared between the files of the GTK driver: gtkdrv.cpp (the driver's windows through their
// lives, what it shows when the loop waits, its timers and its start), gtkinput.cpp (keys, the
// input method, the mouse and the wheel, the areas' drawing, scroll bars), gtkctl.cpp (dialogs'
// controls and panes' widgets), gtkfocus.cpp (the keys and focus of dialogs, and dialogs that
// scroll), gtkmenu.cpp (menu bars), gtktop.cpp (top-level windows), gtkgone.cpp (windows that
// another client of the display destroyed), gtkprobe.cpp (what the driver shows, for tests),
// gtkask.cpp (GTK's own dialogs), gtkclip.cpp (the desktop clipboard) and gtkprint.cpp (printing).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/drive.h"

// A text GTK hands out (UTF-8, as the toolkit's texts are), null as empty.
inline std::string GtkText(const char* s) { return s != nullptr ? s : ""; }

// The GtkWindow that dialogs of the moment belong to (the running modal dialog, else the front
// window); null when none is shown.
GtkWidget* xvtp_gtk_parent_window();
// The title of a dialog that has none of its own: the program's name.
const char* xvtp_gtk_untitled();
// A press in the trough of a scrolled window's bars pages towards it, whatever the desktop's
// settings say (GTK's own would move the thumb to the press).
void xvtp_gtk_page_on_trough_press(GtkWidget* scrolled);
// Shows windows made or changed since the loop last waited.
void xvtp_gtk_flush();
// The responder that answers with GTK's own dialogs: installed unless one is already there.
void xvtp_gtk_install_responder();
void xvtp_gtk_remove_responder();
// The desktop clipboard: offer the toolkit clipboard's new contents; bring in another program's.
void xvtp_gtk_clip_written();
void xvtp_gtk_clip_reading();
void xvtp_gtk_clip_stop();
// Runs a question's dialog modal (the probe and the tests see it open); answers its response.
int xvtp_gtk_run_question(GtkWidget* dlg);
// The paper and orientation of a print record as a page set-up (a new reference).
GtkPageSetup* xvtp_gtk_page_setup(const PRINT_RCD* rcd);
// GTK's print dialog for a print question: the file named, or a spool file for the printer chosen.
XvtAnswer xvtp_gtk_print_dialog(const XvtQuestion& q, GtkWindow* parent);
// The run wrote the spool file of the last print dialog: send it to the printer chosen there and
// answer whether the print system took it.
bool xvtp_gtk_printed(const char* path);

// ---------------------------------------------------------------------------------------------
// The driver's own state, and the helpers that more than one of its files uses, each defined once
// beside the code it serves most.

void RepaintUncovered(const GdkRectangle& r);

namespace gtkdrv {

// What the driver made for one core window.
struct Native {
    GtkWidget* top = nullptr;       // GtkWindow of a top-level window or dialog
    GtkWidget* fixed = nullptr;     // holds the area and the controls of a window with controls
    GtkWidget* scroller = nullptr;  // scrolls the fixed of a dialog larger than the screen
    GtkWidget* overlay = nullptr;   // holds the area of a resizable window and its panes' controls
    GtkWidget* area = nullptr;      // shows the raster
    GtkIMContext* im = nullptr;     // the area's input method
    bool imShift = false;           // the modifiers of the key the input method last read
    bool imControl = false;
    GdkRectangle imSpot{-1, -1, 0, 0};   // the caret as last told to the input method
    GtkWidget* menubar = nullptr;
    GtkWidget* hbar = nullptr;      // the window's own scroll bars
    GtkWidget* vbar = nullptr;
    GtkAccelGroup* accel = nullptr;
    std::map<MENU_TAG, GtkWidget*> items;
    std::string menuShape;          // tags and nesting the menu widgets were built for
    std::set<MENU_TAG> checkable;   // items that have shown a check mark: they keep its room
    GtkWidget* widget = nullptr;    // a control's widget (the scrolled window of a list box or
                                    // of a multi-line edit field)
    GtkWidget* inner = nullptr;     // a list box's tree view, a multi-line edit field's text view
    GtkWidget* ghost = nullptr;     // a radio button's hidden partner, active while it is not
    GtkWidget* lid = nullptr;       // a pane's raster shown over the widgets of panes under it
    GtkListStore* store = nullptr;
    std::pair<int, int> shownSel{-1, -1};   // an edit field's selection as last shown or taken
    bool takeQueued = false;        // an edit field's change waits for the core
    bool taking = false;            // the core is taking an edit field's change
    bool shown = false;
    bool gone = false;              // another client destroyed its X window: hidden until its close
                                    // is made, or refused (see gtkgone.cpp)
    bool closing = false;           // its close, handed to the core, is being made or held there
    int posLeft = 0;                // the position last given to the window manager
    int posTop = 0;
    int viewW = 0;                  // a scrolled dialog's view as last laid out (0: not yet)
    int viewH = 0;
    bool focusMoved = false;        // the user has moved a scrolled dialog's focus by the keyboard
    unsigned long paints = 0;       // the paint count of the rasters the area last showed
    bool toDraw = true;             // what the window shows changed since GTK last drew it
    bool drawnUnsynced = false;     // GTK drew it since the display was last asked to catch up
    // What the probe last measured of what the window draws (see gtkprobe.cpp), with the paint
    // count of its rasters, its size, and the text edit that took its keys then: the window or
    // pane of it that has it, the paragraph typed in it, its caret and its box (in the pane's
    // coordinates), so that the typing is measured again once it changed, painted or not.
    struct Typed {
        XvtWindow* in = nullptr;
        std::string paragraph;
        RCT caret{0, 0, 0, 0};
        RCT box{0, 0, 0, 0};
        bool operator==(const Typed& o) const
        {
            const auto same = [](const RCT& a, const RCT& b) {
                return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
            };
            return in == o.in && paragraph == o.paragraph && same(caret, o.caret) && same(box, o.box);
        }
    };
    struct Probed {
        unsigned long paints = ~0UL;
        int width = -1, height = -1;
        Typed typed;
        std::string text;
    } probed;
};

class GtkDriver : public XvtDriver {
public:
    std::map<WINDOW, Native> natives;
    bool motionQueued = false;
    std::function<void()> motion;   // the newest mouse move not yet delivered
    int syncing = 0;
    bool dirty = true;
    WINDOW front = nullptr;
    gint64 startUs = 0;
    guint timerSource = 0;
    GtkCssProvider* css = nullptr;
    GtkWidget* pendingLabel = nullptr;   // the static text before the next control made
    WINDOW shownFocus = nullptr;         // the core's focus as last given to GTK
    unsigned shownAsks = 0;              // and the core's count of asks for it then

    void WindowCreated(WINDOW win) override;
    void WindowDestroyed(WINDOW win) override;
    void WindowChanged(WINDOW win) override;
    void MenuChanged(WINDOW win) override;
    void RasterChanged(WINDOW win, const RCT& rct) override;
    void Beep() override;
    bool WaitForInput(bool block) override;
    void ClipboardWritten() override { xvtp_gtk_clip_written(); }
    void ClipboardReading() override { xvtp_gtk_clip_reading(); }
    bool Printed(const char* path) override { return xvtp_gtk_printed(path); }
    bool DialogFont(long* avgWidth, long* height) override;

    void Queue(std::function<void()> fn);
    void PutAwayUnshownMenus();
    void Flush();
    void ShowChanges();
    void SyncFocus();
    void ShowCaret(XvtWindow* w, Native& n);
    bool AdvanceClock();
    void ArmTimer();
    void MakeTop(XvtWindow* w);
    void MakeControl(XvtWindow* k);
    void SyncTop(XvtWindow* w, Native& n);
    void KeepInFront(XvtWindow* w, Native& n);
    void FitTitle(XvtWindow* w, Native& n);
    void FitScreen(XvtWindow* w, Native& n);
    void MoveTop(XvtWindow* w, Native& n);
    void SyncControl(XvtWindow* k, Native& n);
    void SyncScroll(GtkWidget* bar, const XvtScrollBar& s, bool windowBar = true);
    void MakePaneBars(XvtWindow* w);
    void SyncLids(XvtWindow* w, Native& n);
    void SyncPaneBars(XvtWindow* w, Native& n);
    void BuildMenus(XvtWindow* w, Native& n);
    void SyncMenus(XvtWindow* w, Native& n);
    void Redraw(XvtWindow* w);
};

// ---- gtkdrv.cpp
// The innermost modal dialog that GTK shows (one being made shows later); null when none does.
XvtWindow* ShownModal();
// How often the rasters that top-level window w's area shows (its own and its panes') were
// painted.
unsigned long RasterPaints(XvtWindow* w);
// What the top-level window that shows w shows changed (the core changed it or drew in it, the
// user acted on it): it is drawn again, a pixel of it at least, so that GTK draws it whatever else
// the change asks, and until then it counts as not drawn.
void WillDraw(XvtWindow* w);
// Whether top-level window w (its native n) shows on the screen what it holds: mapped, drawn since
// its last change (and the display has caught up with the drawing), its rasters' last paint shown
// and nothing left for the program to draw in it.
bool Drawn(XvtWindow* w, const Native& n);
bool IsControl(WIN_TYPE t);
bool IsDialog(WIN_TYPE t);
extern GtkDriver* gDriver;
XvtWindow* TopOf(XvtWindow* w);
bool WantsTop(XvtWindow* w);
bool IsPane(XvtWindow* k);
Native* NativeOf(WINDOW win);
std::string Mnemonic(const std::string& text);

// ---- gtkinput.cpp
// The user's input on top-level window w (its GtkWindow n.top and area n.area made): the area's
// keys and input method (n.im made here), mouse, wheel, size and drawing, and the window's keys,
// close box, focus and mapping, each queued with the core.
void TakeInput(XvtWindow* w, Native& n);
// Every event of the display passes the driver on its way to GTK: the driver takes the window
// manager's close of a window that GTK would drop while a modal window holds the grab.
void ReadDisplayEvents();
// Whether the display has sent the program events that it has not taken yet (asked with a round
// trip: once the display has answered it, every event that it sent before is in the queue).
bool EventsWaiting();
// Hands the display's close of top-level window w to the core (the task window's asks to end the
// run), which makes it when its loop next takes the user's actions; told by the probe meanwhile.
void HandClose(XvtWindow* w);
// The windows whose close the display asked for and that the core has not taken yet, in the order
// asked: those handed to the core, which takes them once its loop runs (not while the program
// waits in a box that it asked), and those that wait for a click going on in them (see AskClose).
std::vector<XvtWindow*> ClosesHeld();
// Has widget (a window's area, a pane's lid) show window w's raster with its panes'.
void ShowsRaster(GtkWidget* widget, XvtWindow* w);
GtkWidget* NewScrollBar(bool vertical, WINDOW win, SCROLL_TYPE type);

// ---- gtkfocus.cpp
// The widget that takes the keyboard focus for control n: a list's tree view, a multi-line
// field's text view, a drop-down list's button (GTK lets no combo box take it itself); null when
// GTK lets none take it.
GtkWidget* FocusWidget(Native& n);
std::vector<XvtWindow*> TabStops(XvtWindow* w, XvtWindow* focused);
bool DialogKey(XvtWindow* w, GtkWidget* top, GdkEventKey* e);
// A dialog that scrolls within the work area (its n.scroller made): its view follows the keyboard
// focus, and the dialog keeps to the work area as the window manager frames and moves it.
void FollowScrolled(XvtWindow* w, Native& n);

// ---- gtkmenu.cpp
void ReadyToShow(GtkWidget* menu);
// How many menu items the user has chosen (a click, a key, an accelerator), and the last one's tag
// in last.
unsigned MenuChoices(MENU_TAG* last);
void CloseMenus(Native& n);

// ---- gtktop.cpp
// What the screen's work area leaves a window: the work area less what the window manager puts
// around a window (as it framed the program's windows shown so far).
struct ScreenRoom {
    int left = 0, top = 0;             // the work area's corner
    int width = INT_MAX, height = INT_MAX;
    int frameW = 0, frameH = 0;        // the window manager's frame, across and down
    // Whether w's client area is larger than the room.
    bool Short(const XvtWindow* w) const { return w->client_width > width || w->client_height > height; }
};

ScreenRoom Room();

// ---- gtkgone.cpp
// Watches the display for windows of the program that another client destroys (from the driver's
// start to its stop).
void WatchForeignDestroys();
void StopWatchingForeignDestroys();
// The core has taken the close of w that HandClose handed it: made, refused, or held until the
// dialogs return.
void CloseTaken(XvtWindow* w);
// Whether top-level window w (its native n) may show: true unless another client destroyed it and
// its close still waits or is being made; once the close was refused it shows again.
bool ShowsAgain(XvtWindow* w, Native& n);
// The box (a question of GTK's own) closes by itself, not by the user's answer: the keys and the
// clicks that the user began toward it are kept from the window that it uncovers (see Swallowed).
void ClosesByItself(GtkWidget* box);
// Whether the display's event e is a key or a click that the user began toward a box that has
// since closed by itself, or the release of one: it goes to no window.
bool Swallowed(const GdkEvent* e);

// ---- gtkprobe.cpp
// Starts the probe where the environment asks for it (BRENIK_GTK_PROBE names its file, see
// gtkdrv.h), and the hold of dialogs' making (BRENIK_GTK_HOLD); StopProbe stops its ticks.
void StartProbe();
void StopProbe();
// With BRENIK_GTK_HOLD naming a file, the making of each dialog holds, once its window is made,
// while that file is there: the display's input is read meanwhile and the user's actions are
// queued, as in any loop that GTK runs while the program is busy, and the program takes them once
// the dialog is made. The probe shows "holding <actions queued> <title>". For tests of what comes
// in while a dialog is made.
void HoldMaking(XvtWindow* dialog);
// The driver asked the window manager to move or resize top-level window top: it is not settled
// (xvtp_gtk_settled) until the window manager and GTK have done so.
void Unsettle(GtkWidget* top);

}  // namespace gtkdrv
