// The GTK 3 display driver: shows what the toolkit core holds in real windows and feeds real input
// back through the core.
//
// Top-level windows (the task window, document windows, dialogs) become GtkWindows; a window's
// client area shows its raster, with its child windows painted at their places; menu bars, scroll
// bars and dialog controls are real GTK widgets kept in step with the core's state. Message boxes,
// the string prompt, file choosers and page setup are GTK's own dialogs, unless a responder is
// already installed. Timers run on GLib timeouts: the core's clock follows real time.
//
// GTK callbacks never call into the core directly: they queue the user's action with the core
// (xvtp_queue_input), whose loops take it one action a step, so the core is never entered from
// inside a GTK signal and a dialog that an action ends returns before the next action is taken.
#pragma once

#include "platform/toolkit/toolkit.h"

typedef struct _GtkWidget GtkWidget;

// Opens the display and installs the driver (and, when none is installed, its responder). False,
// with nothing installed, when no display can be opened.
bool xvtp_gtk_start(int* argc, char*** argv);
// Removes the driver; its windows are gone by then (the core destroys them first).
void xvtp_gtk_stop();
bool xvtp_gtk_running();

// ---------------------------------------------------------------------------------------------
// Looking at what the driver shows, for tests and screenshots.

// The GtkWindow of a top-level window or dialog (null when it has none).
GtkWidget* xvtp_gtk_toplevel(WINDOW win);
// The widget of a control, of a window's menu item tag (a submenu title or an item), or the
// drawing area showing a window's raster; null when there is none.
GtkWidget* xvtp_gtk_control(WINDOW ctl);
GtkWidget* xvtp_gtk_menu_item(WINDOW win, MENU_TAG tag);
GtkWidget* xvtp_gtk_area(WINDOW win);
// Whether the top-level GTK window holding widget shows where it will stay: mapped by the X server
// (GTK counts a window mapped as soon as it asks; a window manager maps it once framed) and at the
// same screen place as at the last call for it (a window manager may place it after the map).
bool xvtp_gtk_placed(GtkWidget* widget);
// Whether the top-level GTK window holding widget stands settled where and as large as it will
// stay: placed, framed by the window manager (where one frames windows), every event that the
// display sent so far taken, and its place and size (the root origin, the GtkWindow's allocation,
// its X window's size) the same across the two frames of its clock after anything last changed
// them or the display last told of the window. A window that the window manager or the program
// resizes after it is placed (a dialog that scrolls, fitted into the work area once framed) is
// settled once it has its last size. Every test that judges a window's place or size judges it
// settled.
bool xvtp_gtk_settled(GtkWidget* widget);
// For tests: the clock (in microseconds, as GLib's monotonic clock counts) by which a window is
// judged placed, in xvtp_gtk_placed and in the probe; null gives back GLib's own.
void xvtp_gtk_set_clock(int64_t (*clock)());
// The message box, prompt or file chooser now open (null when none).
GtkWidget* xvtp_gtk_open_question();
// Renders a widget's whole window (a GtkWindow, or the popup window of an open menu) into a PNG
// file; false when it is not shown or the file cannot be written.
bool xvtp_gtk_write_png(GtkWidget* widget, const char* path);

// With the environment variable BRENIK_GTK_PROBE naming a file, the driver keeps in that file what
// the core holds and where it shows on the screen, one item a line, so that a test can drive the
// running program from outside with synthesized X input:
//   modal <modal dialogs running>
//   busy <n>                                               (the user's actions and the events that
//                                                          wait to be taken: 0 once all are done)
//   window <type> <shown> <x> <y> <front> <title>          (x, y: centre of the client area)
//   active                                                 (the window above has the keyboard)
//   drawn                                                  (and shows what it holds: drawn since
//                                                          its last change, the display has the
//                                                          drawing, and nothing is left to draw)
//   settled                                                (and stands where and as large as it
//                                                          will stay: see xvtp_gtk_settled)
//   menu <tag> <enabled> <checked> <shown> <x> <y> <label>
//   view <left> <top> <right> <bottom>                     (a dialog that scrolls: its view)
//   focus <id>                                             (the control that has a window's focus)
//   control <id> <type> <shown> <x> <y> <text shown, or "<n> elements" for a list box>
//   box <id> <left> <top> <right> <bottom>                 (a shown control's whole rectangle)
//   closing <title>                                        (its close waits: for a click going on
//                                                          in the window, for the dialogs, or for
//                                                          the program, which a box holds)
//   quitting                                               (the end of the run waits likewise)
//   question <shown> <x> <y> <text>                        (a message box or prompt is open)
//   questionactive                                         (and has the keyboard)
//   questionsettled                                        (and stands settled: xvtp_gtk_settled)
//   end
// The lines of a window follow its window line, those of its controls (control, box, row, bar)
// among them. Coordinates are those of the root window; -1 when not shown. The file is written
// when what it tells changed, at most every 50 ms; what the windows hold is measured again only
// where it changed, so that a tick costs the same however much they hold.
//
// For benchmarks: takes the probe at once, as its timer does; false when no probe file is named.
bool xvtp_gtk_take_probe();
