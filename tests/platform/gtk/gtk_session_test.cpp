// A session in real GTK windows on an X display (run under xvfb-run): real X input from xdotool
// opens a menu, fills and confirms a modal dialog, raises a message box by its accelerator and
// quits; each step is checked in the core's state and in what the windows show.
//
// The steps run from a GLib timeout, whichever loop (the application's, the modal dialog's or the
// message box's) is running at the time; each waits for its condition with a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "resources/menus.h"
#include "resources/templates.h"

namespace {

// Resource id of the menu bar; AddResources registers it and config.menu_bar_ID names it, so the
// registration has to come before xvt_R3FNT_system runs.
constexpr int kMenuBar = 9101;
// Template id of the Log In dialog, which TaskHandler opens on the kOpenDialog command.
constexpr int kDialog = 9201;
// TaskHandler acts on kOpenDialog, kNote and kQuit; kFile is the menu-bar item that the first step
// clicks.
constexpr MENU_TAG kFile = 9110, kOpenDialog = 9111, kNote = 9112, kQuit = 9113;
// AddResources creates kUndo greyed and kGrid checked, and the first step expects GTK to show both
// states.
constexpr MENU_TAG kEdit = 9120, kUndo = 9121, kGrid = 9122;
// Control ids in the Log In template; the radio buttons 4 and 5 and the labels 10 to 12 are used
// by number only.
constexpr int kUser = 1, kPassword = 2, kRemember = 3, kList = 6, kOk = 7, kCancel = 8;

// What the dialog handler records for later steps and for the Note text. It is global because the
// dialog is created with a null data pointer, so the handlers have nowhere else to keep it.
struct Session {
    std::string dialogUser;
    std::string dialogPassword;
    bool dialogOk = false;
    bool rememberSeen = false;
};
Session gSession;

// The only E_CONTROL ids that change anything are kRemember, kOk and kCancel; every other event
// returns 0 untouched.
long DialogHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_CREATE) {
        // The list is filled at creation with four entries, and the dialog step expects exactly 4
        // rows in GTK's tree model.
        WINDOW list = xvt_win_get_ctl(win, kList);
        for (const char* s : {"Booch", "Class", "Object", "Module"})
            xvt_list_add(list, -1, s);
        return 0;
    }
    // A close request destroys the dialog, the same way OK and Cancel do.
    if (ep->type == E_CLOSE) {
        xvt_vobj_destroy(win);
        return 0;
    }
    if (ep->type != E_CONTROL)
        return 0;
    // The window of the control that sent the event, used only to toggle the check box.
    WINDOW ctl = ep->v.ctl.ctl_info.win;
    switch (ep->v.ctl.id) {
    // The core's check mark changes only through this call, not through the click itself. The test
    // checks that the box is unchecked before the click and checked in both core and GTK after it.
    case kRemember:
        xvt_ctl_set_checked(ctl, !xvt_ctl_is_checked(ctl));
        gSession.rememberSeen = true;
        break;
    // Both titles are copied into gSession before the destroy, because the controls go with the
    // window. The one 64-byte buffer is reused safely, since each result becomes a std::string
    // before the next call.
    case kOk: {
        char buf[64];
        gSession.dialogUser = xvt_vobj_get_title(xvt_win_get_ctl(win, kUser), buf, sizeof buf);
        gSession.dialogPassword = xvt_vobj_get_title(xvt_win_get_ctl(win, kPassword), buf, sizeof buf);
        gSession.dialogOk = true;
        xvt_vobj_destroy(win);
        break;
    }
    // Cancel leaves dialogOk false, so a later Note would read "The dialog answered nothing."
    case kCancel:
        xvt_vobj_destroy(win);
        break;
    default:
        break;
    }
    return 0;
}

// Task-window handler shared by both tests; every event returns 0.
long TaskHandler(WINDOW win, EVENT* ep)
{
    switch (ep->type) {
    // Paints the raster that the first step compares pixel for pixel with GTK's drawing of the
    // client area.
    case E_UPDATE: {
        xvt_dwin_clear(win, COLOR_WHITE);
        CBRUSH brush{PAT_SOLID, COLOR_BLUE};
        xvt_dwin_set_cbrush(win, &brush);
        // In the top, left, bottom, right order that the clipboard test's 30-by-20 picture bears
        // out, the box spans x 40 to 240 and y 40 to 140, so the checked point (100, 60) lies in
        // its blue fill.
        RCT r{40, 40, 140, 240};
        xvt_dwin_draw_rect(win, &r);
        xvt_dwin_draw_text(win, 40, 170, "Brenik in a real window", -1);
        return 0;
    }
    case E_COMMAND:
        // Log In runs a modal dialog from template kDialog; Note posts a message built from
        // gSession; Quit destroys the task window, which lets xvt_R3FNT_system return.
        if (ep->v.cmd.tag == kOpenDialog)
            xvt_dlg_create_res(WD_MODAL, kDialog, EM_ALL, DialogHandler, nullptr);
        else if (ep->v.cmd.tag == kNote)
            xvt_dm_post_note("The dialog answered %s.", gSession.dialogOk ? "OK" : "nothing");
        else if (ep->v.cmd.tag == kQuit)
            xvt_vobj_destroy(win);
        return 0;
    case E_QUIT:
        // A query only asks whether quitting may go ahead and is allowed; otherwise the task
        // window is destroyed.
        if (ep->v.query)
            xvt_app_allow_quit();
        else
            xvt_vobj_destroy(win);
        return 0;
    default:
        return 0;
    }
}

// In item labels, '~' marks the mnemonic and the text after '\t' is the accelerator. The File menu
// step expects the label "~Log In...\tCtrl+L" to show as "Log In...", and the Edit menu opens with
// alt+e.
void AddResources()
{
    ResMenuBar bar;
    bar.id = kMenuBar;
    bar.menus = {
        ResSubmenu(kFile, "~File", {ResItem(kOpenDialog, "~Log In...\tCtrl+L"), ResItem(kNote, "~Note\tCtrl+N"),
                                    ResSeparator(), ResItem(kQuit, "~Quit\tCtrl+Q")}),
        ResSubmenu(kEdit, "~Edit", {ResItem(kUndo, "~Undo\tCtrl+Z", true), ResItem(kGrid, "~Grid", false, true)}),
    };
    ResAddMenuBar(bar);
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = kDialog;
    t.title = "Log In";
    t.x = 60;
    t.y = 60;
    t.width = 200;
    t.height = 112;
    // Each control reads kind, id, title, x, y, width, height and optional flags. The dialog step
    // expects the password to be masked, Read on and Write off, and each checked control's GTK
    // origin to match its core outer rectangle.
    t.controls = {
        ResCtl(ResCtlKind::Text, 10, "~User:", 8, 8, 40, 10),
        ResCtl(ResCtlKind::Edit, kUser, "", 50, 6, 80, 12),
        ResCtl(ResCtlKind::Text, 11, "~Password:", 8, 24, 40, 10),
        ResCtl(ResCtlKind::Edit, kPassword, "", 50, 22, 80, 12, kResCtlPassword),
        ResCtl(ResCtlKind::CheckBox, kRemember, "~Remember me", 8, 40, 90, 10),
        ResCtl(ResCtlKind::GroupBox, 12, "Mode", 6, 52, 126, 30),
        ResCtl(ResCtlKind::RadioButton, 4, "Read", 12, 63, 50, 10, kResCtlChecked),
        ResCtl(ResCtlKind::RadioButton, 5, "Write", 70, 63, 50, 10),
        ResCtl(ResCtlKind::ListBox, kList, "", 138, 6, 56, 76),
        ResCtl(ResCtlKind::PushButton, kOk, "OK", 80, 90, 50, 14, kResCtlDefault),
        ResCtl(ResCtlKind::PushButton, kCancel, "Cancel", 138, 90, 50, 14),
    };
    ResAddTemplate(t);
}

using gtkwin::RootCentre;

// Synthesized X input: xdotool runs beside the loop, which keeps serving events meanwhile.
int gRunning = 0;   // commands started and not yet ended

// Starts a command without waiting, so the GLib loop keeps serving the X events the command
// produces. argv points into args, which outlives the spawn call.
void Spawn(std::vector<std::string> args)
{
    std::vector<gchar*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* err = nullptr;
    GPid pid = 0;
    // DO_NOT_REAP_CHILD keeps the exit for the child watch, which closes the pid and decrements
    // gRunning. The watch fires only while a GLib loop iterates, which is why the test drains the
    // context at its end.
    if (g_spawn_async(nullptr, argv.data(), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                      &err)) {
        ++gRunning;
        g_child_watch_add(pid, [](GPid p, gint, gpointer) { g_spawn_close_pid(p); --gRunning; }, nullptr);
    } else {
        // A failed spawn is reported but not fatal; the waiting step then runs into its deadline.
        ADD_FAILURE() << args[0] << ": " << (err != nullptr ? err->message : "?");
        g_clear_error(&err);
    }
}

void Xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    Spawn(std::move(args));
}

// Returns false only when RootCentre cannot place the widget. True means the xdotool run has
// started, not that the click has landed; "--sync" makes xdotool wait for the pointer to arrive
// before clicking.
bool ClickAt(GtkWidget* w)
{
    int x = 0;
    int y = 0;
    if (!RootCentre(w, &x, &y))
        return false;
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    return true;
}

// Whether the PNG shows more than one colour (something was drawn into it).
bool HasContent(const std::string& path)
{
    XvtPixels p;
    // An unreadable file or one with no pixels counts as empty; otherwise any pixel that differs
    // from the first one counts as drawn.
    if (!XvtPixels::ReadPng(path.c_str(), &p) || p.px.empty())
        return false;
    for (uint32_t v : p.px)
        if (v != p.px[0])
            return true;
    return false;
}

// The first WD_MODAL window the core lists, or NULL_WIN. The steps use it both to find the dialog
// and to see it gone.
WINDOW ModalDialog()
{
    for (WINDOW w : xvtp_windows())
        if (xvt_vobj_get_type(w) == WD_MODAL)
            return w;
    return NULL_WIN;
}

// When a step waits in vain: what the dialog's fields hold, in the core and in GTK; then the
// message box answered and the task window closed, so that the application's loop returns.
void GiveUp()
{
    // Records the core's and GTK's texts of both fields as failures, to show where the typed input
    // stopped.
    if (WINDOW d = ModalDialog())
        for (int id : {kUser, kPassword})
            ADD_FAILURE() << "core " << xvtp_ctl_text(xvt_win_get_ctl(d, id)) << " gtk "
                          << gtk_entry_get_text(GTK_ENTRY(xvtp_gtk_control(xvt_win_get_ctl(d, id))));
    // Answering the message box ends its loop, and destroying the task window ends the
    // application's, so xvt_R3FNT_system returns and the test can report.
    if (GtkWidget* q = xvtp_gtk_open_question())
        gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
    if (WINDOW task = xvtp_task_win())
        xvt_vobj_destroy(task);
}

TEST(GtkSession, MenuDialogMessageBoxAndQuitThroughRealInput)
{
    // GTK has to be running before AddResources and before any step touches widgets.
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartGtk());
    AddResources();
    std::string dir = gtkprobe::ShotDir();
    // Set by the modal-dialog step's condition and used by every later step.
    WINDOW dlg = NULL_WIN;

    // The lambdas fetch again on each call, because the task window and its menu exist only once
    // xvt_R3FNT_system has started.
    auto task = [] { return xvtp_task_win(); };
    auto file = [&] { return xvtp_gtk_menu_item(task(), kFile); };
    auto fileMenu = [&] { return gtk_menu_item_get_submenu(GTK_MENU_ITEM(file())); };
    // Each step has a description, a condition and an action. The action runs once the condition
    // holds; actions only start input, and the next step's condition waits for its effect.
    gtkwin::Script s({
        {"the task window on screen",
         [&] {
             // Waiting until the window is settled and File is mapped keeps the first click from
             // landing before the window manager has placed the window.
             return gtkwin::Settled(task()) && file() != nullptr && gtk_widget_get_mapped(file());
         },
         [&] {
             // Menu items show the core's states.
             EXPECT_FALSE(gtk_widget_get_sensitive(xvtp_gtk_menu_item(task(), kUndo)));
             EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(xvtp_gtk_menu_item(task(), kGrid))));
             // The client area shows the window's raster, pixel for pixel.
             GtkWidget* area = xvtp_gtk_area(task());
             // Core raster and GTK allocation must agree in size; the compare loop uses the
             // smaller of each so that a mismatch cannot read past either buffer.
             XvtPixels raster = xvtp_win_pixels(task());
             int aw = gtk_widget_get_allocated_width(area);
             int ah = gtk_widget_get_allocated_height(area);
             EXPECT_EQ(aw, raster.width);
             EXPECT_EQ(ah, raster.height);
             cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw, ah);
             cairo_t* cr = cairo_create(shot);
             gtk_widget_draw(area, cr);
             cairo_destroy(cr);
             // The flush makes cairo's drawing visible in the surface data before it is read.
             cairo_surface_flush(shot);
             int stride = cairo_image_surface_get_stride(shot);
             const unsigned char* data = cairo_image_surface_get_data(shot);
             int differ = 0;
             // OR-ing 0xFF000000 into both sides ignores the alpha byte, so only the colour bytes
             // count.
             for (int y = 0; y < std::min(ah, raster.height); ++y)
                 for (int x = 0; x < std::min(aw, raster.width); ++x)
                     if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] | 0xFF000000u) !=
                         (raster.At(x, y) | 0xFF000000u))
                         ++differ;
             cairo_surface_destroy(shot);
             EXPECT_EQ(differ, 0);
             // Masking with 0xFFFFFF drops alpha; the low three bytes are expected to equal
             // 0x0000FF.
             EXPECT_EQ(raster.At(100, 60) & 0xFFFFFF, 0x0000FFu);
             // The title bar shows the document title that the core holds.
             xvt_win_set_doc_title(task(), "n.note");
             EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(xvtp_gtk_toplevel(task()))), "n.note");
             EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(task()), (dir + "/gtk_task.png").c_str()));
             EXPECT_TRUE(HasContent(dir + "/gtk_task.png"));
             // The click on File starts the next step, which waits for the submenu to be mapped.
             EXPECT_TRUE(ClickAt(file()));
         }},
        {"the File menu open",
         [&] { return gtk_widget_get_mapped(fileMenu()) && gtk_widget_get_mapped(xvtp_gtk_menu_item(task(), kOpenDialog)); },
         [&] {
             EXPECT_TRUE(xvtp_gtk_write_png(fileMenu(), (dir + "/gtk_menu.png").c_str()));
             EXPECT_TRUE(HasContent(dir + "/gtk_menu.png"));
             GtkWidget* label = gtk_bin_get_child(GTK_BIN(xvtp_gtk_menu_item(task(), kOpenDialog)));
             // The label drops the '~' and the accelerator text, leaving "Log In...".
             EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Log In...");
             EXPECT_TRUE(ClickAt(xvtp_gtk_menu_item(task(), kOpenDialog)));
         }},
        {"the modal dialog on screen",
         [&] {
             // The condition also sets dlg, since the dialog appears only after the menu click.
             // Waiting for it to be settled and active means positions are final and typed keys
             // reach it.
             dlg = ModalDialog();
             GtkWidget* top = xvtp_gtk_toplevel(dlg);
             GtkWidget* user = xvtp_gtk_control(xvt_win_get_ctl(dlg, kUser));
             return top != nullptr && gtkwin::Settled(dlg) && gtkwin::Settled(task()) && user != nullptr &&
                    gtk_widget_get_mapped(user) &&
                    gtkwin::Active(dlg);
         },
         [&] {
             GtkWidget* top = xvtp_gtk_toplevel(dlg);
             EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(top)));
             EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), "Log In");
             // A dialog of the task window, centred over it, with the focus in the first field.
             GtkWidget* taskTop = xvtp_gtk_toplevel(task());
             EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(top)), GTK_WINDOW(taskTop));
             EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(top)), GDK_WINDOW_TYPE_HINT_DIALOG);
             int dx = 0, dy = 0, tx = 0, ty = 0;
             EXPECT_TRUE(RootCentre(top, &dx, &dy));
             EXPECT_TRUE(RootCentre(taskTop, &tx, &ty));
             // A 40-pixel tolerance allows for the window manager's decorations around both
             // windows.
             EXPECT_NEAR(dx, tx, 40);
             EXPECT_NEAR(dy, ty, 40);
             EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(top)), xvtp_gtk_control(xvt_win_get_ctl(dlg, kUser)));
             // Controls at their template positions; the password entry masked.
             for (int id : {kUser, kPassword, kRemember, kOk}) {
                 WINDOW ctl = xvt_win_get_ctl(dlg, id);
                 RCT r;
                 xvt_vobj_get_outer_rect(ctl, &r);
                 int x = -1;
                 int y = -1;
                 // Translates the control's origin into the dialog's client area, which is where
                 // the core's outer rectangle is measured.
                 gtk_widget_translate_coordinates(xvtp_gtk_control(ctl), xvtp_gtk_area(dlg), 0, 0, &x, &y);
                 EXPECT_EQ(x, r.left) << "control " << id;
                 EXPECT_EQ(y, r.top) << "control " << id;
             }
             // Radio buttons show the core's marks: Read on, Write off.
             EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(xvtp_gtk_control(xvt_win_get_ctl(dlg, 4)))));
             EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(xvtp_gtk_control(xvt_win_get_ctl(dlg, 5)))));
             EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(xvtp_gtk_control(xvt_win_get_ctl(dlg, kPassword)))));
             GtkTreeModel* m = gtk_tree_view_get_model(GTK_TREE_VIEW(xvtp_gtk_control(xvt_win_get_ctl(dlg, kList))));
             EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), 4);
             EXPECT_TRUE(xvtp_gtk_write_png(top, (dir + "/gtk_dialog.png").c_str()));
             EXPECT_TRUE(HasContent(dir + "/gtk_dialog.png"));
             // The centres of the user and password fields on the root window, where the typing
             // clicks.
             int ux = 0, uy = 0, px = 0, py = 0;
             RootCentre(xvtp_gtk_control(xvt_win_get_ctl(dlg, kUser)), &ux, &uy);
             RootCentre(xvtp_gtk_control(xvt_win_get_ctl(dlg, kPassword)), &px, &py);
             // Two runs of xdotool, one after the other ("type" takes the rest of its line).
             std::string cmd = "xdotool mousemove --sync " + std::to_string(ux) + " " + std::to_string(uy) +
                               " click 1 type --delay 20 ann && xdotool mousemove --sync " +
                               std::to_string(px) + " " + std::to_string(py) + " click 1 type --delay 20 pw1";
             // Inside sh, '&&' starts the second xdotool only after the first has ended, because
             // "type" takes the rest of its arguments. Spawn counts the shell as a single running
             // command.
             Spawn({"sh", "-c", cmd});
         },
        },
        {"the typed texts in the core",
         [&] {
             // The typed texts have to reach the core, not just GTK's entries.
             return xvtp_ctl_text(xvt_win_get_ctl(dlg, kUser)) == "ann" &&
                    xvtp_ctl_text(xvt_win_get_ctl(dlg, kPassword)) == "pw1";
         },
         [&] {
             // The shown text has one '*' per character: "pw1" shows as "***".
             EXPECT_EQ(xvtp_ctl_shown_text(xvt_win_get_ctl(dlg, kPassword)), "***");
             EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, kRemember)));
             EXPECT_TRUE(ClickAt(xvtp_gtk_control(xvt_win_get_ctl(dlg, kRemember))));
         }},
        {"the check box checked by the dialog's handler",
         [&] {
             // Waits for three things: the handler's flag, the core's check and GTK's toggle
             // state.
             return gSession.rememberSeen && xvt_ctl_is_checked(xvt_win_get_ctl(dlg, kRemember)) &&
                    gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(xvtp_gtk_control(xvt_win_get_ctl(dlg, kRemember))));
         },
         [&] {
             EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(dlg), (dir + "/gtk_dialog_filled.png").c_str()));
             EXPECT_TRUE(ClickAt(xvtp_gtk_control(xvt_win_get_ctl(dlg, kOk))));
         }},
        {"the dialog closed by OK, the task window with the keyboard again",
         [&] { return ModalDialog() == NULL_WIN && gSession.dialogOk && gtkwin::Active(task()); },
         [&] {
             // OK copied both texts before the dialog was destroyed.
             EXPECT_EQ(gSession.dialogUser, "ann");
             EXPECT_EQ(gSession.dialogPassword, "pw1");
             // The accelerator of File Note, typed over the task window.
             int x = 0, y = 0;
             // The click on the task area gives it the keyboard before ctrl+n is sent.
             RootCentre(xvtp_gtk_area(task()), &x, &y);
             Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1", "key", "ctrl+n"});
         }},
        {"the message box on screen with the keyboard", gtkwin::QuestionActive,
         [&] {
             ASSERT_FALSE(xvtp_questions().empty());
             EXPECT_EQ(xvtp_questions().back().kind, XvtAskKind::Note);
             // The format with dialogOk true gives "The dialog answered OK."
             EXPECT_EQ(xvtp_questions().back().text, "The dialog answered OK.");
             EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_open_question(), (dir + "/gtk_note.png").c_str()));
             EXPECT_TRUE(HasContent(dir + "/gtk_note.png"));
             // Return answers the box, which ends its loop and leaves the task window with the
             // keyboard.
             Xdotool({"key", "Return"});
         }},
        {"the message box answered, the task window with the keyboard again",
         [&] { return xvtp_gtk_open_question() == nullptr && gtkwin::Active(task()); },
         [&] {
             // The mnemonic of the Edit menu, with the pointer still over the task window.
             Xdotool({"key", "alt+e"});
         }},
        {"the Edit menu open by its mnemonic",
         [&] {
             GtkWidget* edit = gtk_menu_item_get_submenu(GTK_MENU_ITEM(xvtp_gtk_menu_item(task(), kEdit)));
             return gtk_widget_get_mapped(edit) && gtk_widget_get_mapped(xvtp_gtk_menu_item(task(), kGrid));
         },
         [&] {
             // Escape closes the menu. The last step then sends ctrl+q, whose kQuit command
             // destroys the task window and ends the run.
             EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_menu_item(task(), kGrid), (dir + "/gtk_menu_edit.png").c_str()));
             Xdotool({"key", "Escape"});
         }},
        {"the Edit menu closed",
         [&] { return !gtk_widget_get_mapped(xvtp_gtk_menu_item(task(), kGrid)) && gtkwin::Active(task()); },
         [&] { Xdotool({"key", "ctrl+q"}); }},
    });
    // Set up before the application starts; the steps run from a GLib timeout inside whichever
    // loop is running.
    s.OnGiveUp(GiveUp);
    s.Trace();
    s.Start();

    XVT_CONFIG config{};
    config.menu_bar_ID = kMenuBar;
    config.appl_name = "GtkSession";
    config.taskwin_title = "Brenik session";
    // argv needs writable strings, hence the char array rather than a literal.
    char name[] = "gtk_session";
    char* argv[] = {name, nullptr};
    // Returns only once the task window is gone: by Quit, by GiveUp, or by some other path that
    // the next check reports.
    xvt_R3FNT_system(1, argv, 0, TaskHandler, &config);

    if (!s.GaveUp() && !s.Done())
        ADD_FAILURE() << "the program ended before: " << s.Waiting();
    EXPECT_FALSE(s.GaveUp());
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(xvtp_task_win(), NULL_WIN);
    // Every xdotool run has ended.
    const gint64 until = gtkprobe::Deadline();
    // g_main_context_iteration does not block here, so the loop sleeps 1 ms when nothing is
    // pending and stops at the deadline.
    while (gRunning > 0 && g_get_monotonic_time() < until) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    EXPECT_EQ(gRunning, 0);
    // Clears the core's windows and stops GTK, so the clipboard test starts from nothing.
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace

namespace {

std::string ClipText()
{
    long size = 0;
    char* p = xvt_cb_get_data(CB_TEXT, nullptr, &size);
    return p != nullptr ? std::string(p, static_cast<size_t>(size)) : std::string("<none>");
}

// The toolkit's clipboard and the desktop's are one: the program's own format, its text and its
// picture go out to other programs; what another program puts there comes back in.
TEST(GtkClipboard, CarriesTheProgramsFormatTextAndPictureBothWays)
{
    ASSERT_TRUE(xvtp_gtk_start(nullptr, nullptr)) << "no X display: run under xvfb-run";
    // The task window serves only as a drawing target for the picture.
    WINDOW task = xvtp_app_start(0, nullptr, TaskHandler, nullptr);
    ASSERT_NE(task, NULL_WIN);
    // The pixbuf checked below is 30 wide and 20 high, which bears out this RCT's top, left,
    // bottom, right order.
    RCT r{0, 0, 20, 30};
    ASSERT_TRUE(xvt_dwin_open_pict(task, &r));
    CBRUSH brush{PAT_SOLID, COLOR_RED};
    xvt_dwin_set_cbrush(task, &brush);
    xvt_dwin_draw_rect(task, &r);
    PICTURE pict = xvt_dwin_close_pict(task);
    ASSERT_NE(pict, nullptr);

    // Built with an explicit length of 10, so the embedded NUL and the bytes after it are kept,
    // and the comparison at 732 covers them.
    const std::string object("DV\0\1object", 10);
    ASSERT_TRUE(xvt_cb_open(TRUE));
    // xvt_cb_put_data takes no buffer for CB_APPL and CB_TEXT; here each put directly follows the
    // alloc and fill of its own bytes.
    char* mem = xvt_cb_alloc(static_cast<long>(object.size()));
    std::memcpy(mem, object.data(), object.size());
    ASSERT_TRUE(xvt_cb_put_data(CB_APPL, "DVCN", static_cast<long>(object.size()), nullptr));
    char* text = xvt_cb_alloc(5);
    std::memcpy(text, "Class", 5);
    ASSERT_TRUE(xvt_cb_put_data(CB_TEXT, nullptr, 5, nullptr));
    ASSERT_TRUE(xvt_cb_put_data(CB_PICT, nullptr, 0, pict));
    ASSERT_TRUE(xvt_cb_close());
    // Freed after close, and GTK still serves all three formats afterwards.
    xvt_cb_free(mem);
    xvt_cb_free(text);
    xvt_pict_destroy(pict);

    // Another program on the display sees the three.
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The "DVCN" format is expected under the MIME type application/x-brenik-DVCN. The wait runs a
    // nested main loop, so the program can answer its own request.
    GtkSelectionData* sel = gtk_clipboard_wait_for_contents(cb, gdk_atom_intern("application/x-brenik-DVCN", FALSE));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(sel)),
                          static_cast<size_t>(gtk_selection_data_get_length(sel))),
              object);
    gtk_selection_data_free(sel);
    gchar* got = gtk_clipboard_wait_for_text(cb);
    EXPECT_STREQ(got, "Class");
    g_free(got);
    GdkPixbuf* image = gtk_clipboard_wait_for_image(cb);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(image), 30);
    EXPECT_EQ(gdk_pixbuf_get_height(image), 20);
    // Inside the outline: the brush's red.
    const guchar* px = gdk_pixbuf_read_pixels(image) + 10 * gdk_pixbuf_get_rowstride(image) +
                       15 * gdk_pixbuf_get_n_channels(image);
    // Row 10, column 15 is the middle of the 30-by-20 image, inside the outline, so it should hold
    // pure red.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    g_object_unref(image);

    // The program reads its own contents back unchanged.
    ASSERT_TRUE(xvt_cb_open(FALSE));
    // Reading back inside the same process finds both the program's own format and the picture.
    EXPECT_TRUE(xvt_cb_has_format(CB_APPL, "DVCN"));
    EXPECT_TRUE(xvt_cb_has_format(CB_PICT, nullptr));
    EXPECT_EQ(ClipText(), "Class");
    ASSERT_TRUE(xvt_cb_close());

    // Another program takes the clipboard with text only: the program's own format is gone.
    gtk_clipboard_set_text(cb, "caf\xc3\xa9 au lait", -1);
    // GTK taking the clipboard replaces every format the program put there, so only the text
    // remains.
    ASSERT_TRUE(xvt_cb_open(FALSE));
    EXPECT_FALSE(xvt_cb_has_format(CB_APPL, "DVCN"));
    EXPECT_FALSE(xvt_cb_has_format(CB_PICT, nullptr));
    // The UTF-8 bytes arrive unchanged, including the two-byte é.
    EXPECT_EQ(ClipText(), "caf\xc3\xa9 au lait");   // UTF-8 as it came
    ASSERT_TRUE(xvt_cb_close());

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
