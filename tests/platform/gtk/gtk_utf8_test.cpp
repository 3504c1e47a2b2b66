// UTF-8 text in real GTK windows on an X display (run under xvfb-run).
//
// The editor of the real program: a UTF-8 file with "Grüße €" and a tab opens, characters typed
// from the keyboard (ü, ß, €, as text typed and as keys pressed; é, ô and œ from dead keys and a
// compose key), Tab and text pasted from another program go in, and saving writes the untouched
// lines back byte for byte and the new ones as UTF-8. A dialog's edit field in this process: typed UTF-8 reaches the core as it is,
// the program's UTF-8 shows as it is, and Tab moves on to the next field.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"
#include "support/temp_dir.h"

namespace {

using gtkprobe::Click;
using gtkprobe::InstallProgram;
using gtkprobe::Running;
using gtkprobe::State;
using gtkprobe::Xdo;
using gtkwin::WaitUntil;

// The keys of a German keyboard that the tests type, and dead keys and a compose key.
const std::vector<std::string> kKeys{"udiaeresis", "odiaeresis", "ssharp", "EuroSign",
                                     "dead_acute", "dead_circumflex", "Multi_key"};

constexpr MENU_TAG kFileMenu = 32000, kOpen = 32002, kSave = 32004, kExit = 32009;

TEST(GtkUtf8, TheEditorTakesTypedAndPastedUtf8AndTabAndSavesTheFileByteForByte)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
    ASSERT_TRUE(gtkprobe::MapKeysyms(kKeys));
    TempDir root;
    std::string prog = root.Path() + "/prog";
    std::string exe = prog + "/brenik";
    ASSERT_TRUE(InstallProgram(prog, {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"}));
    std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Config]\nl SaveOnExit=0\n[Extensions]\nS Text=1\ntxt\n");
    const std::string file = prog + "/gruss.txt";
    const std::string original = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\tTab\nzweite Zeile\n";
    TempDir::Spit(file, original);
    std::string probe = root.Path() + "/probe";

    Running run;
    ASSERT_TRUE(run.Start(prog, exe, gtkprobe::UserEnv(probe, cfg)));

    State p;
    bool ok = true;
    // Polls until cond holds on a fresh probe, however long the program takes (this process's loop
    // runs meanwhile, so that the clipboard it offers is served); a failed wait ends the road.
    auto waitFor = [&](const char* what, const std::function<bool(const State&)>& cond) {
        if (!ok)
            return false;
        ok = gtkprobe::WaitForProbe(what, run, gtkprobe::Deadline(), [&] { return gtkprobe::Read(probe); }, p, cond);
        if (!ok)
            gtkprobe::Shot(gtkprobe::ShotDir() + "/gtk_utf8_stuck.png");
        return ok;
    };
    auto menu = [](const State& q, const std::string& window, MENU_TAG tag) -> const gtkprobe::Spot* {
        auto w = q.windows.find(window);
        if (w == q.windows.end() || w->second.menus.count(tag) == 0 || !w->second.menus.at(tag).shown)
            return nullptr;
        return &w->second.menus.at(tag);
    };
    // Opens the menu title of window and clicks its item once the menu shows it.
    auto choose = [&](const std::string& window, MENU_TAG title, MENU_TAG item) {
        if (!waitFor("the window's menu", [&](const State& q) { return menu(q, window, title) != nullptr; }))
            return;
        ok = gtkprobe::ClickMenu([&] { return *menu(p, window, title); },
                                 [&](const State& q) { return menu(q, window, item) != nullptr; },
                                 [&](const std::string& what, const std::function<bool(const State&)>& cond) {
                                     return waitFor(what.c_str(), cond);
                                 },
                                 p, [&] {
                                     gtkprobe::Activate(window);
                                     return true;
                                 });
        if (ok)
            Click(*menu(p, window, item));
    };

    // Start-up may tell something first: answer each with Enter, once.
    std::string answered;
    waitFor("the task window", [&](const State& q) {
        if (!q.question)
            answered.clear();
        if (gtkprobe::Program::QuestionTakesKeys(q) && q.questionText != answered) {
            answered = q.questionText;
            Xdo({"key", "Return"});
        }
        return !q.question && menu(q, "Brenik", kFileMenu) != nullptr;
    });
    choose("Brenik", kFileMenu, kOpen);
    waitFor("the file chooser with the keyboard", gtkprobe::Program::QuestionTakesKeys);
    // The name is pasted whole (the chooser opens its field with a paste) and taken once the
    // field shows it.
    if (ok) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), file.c_str(), -1);
        Xdo({"key", "ctrl+v"});
    }
    waitFor("the name pasted", [&file](const State& q) { return q.questionField == file; });
    if (ok)
        Xdo({"key", "Return"});
    waitFor("the editor", [](const State& q) {
        return !q.question && q.windows.count("gruss.txt") != 0 && q.windows.at("gruss.txt").shown;
    });
    if (ok) {
        const gtkprobe::Window& w = p.windows.at("gruss.txt");
        Click(w.x, w.y);
        Xdo({"search", "--name", "^gruss.txt$", "windowfocus", "--sync"});
    }
    waitFor("the editor with the keyboard", [](const State& q) { return gtkprobe::Program::TakesKeys(q, "gruss.txt"); });
    // Keys given one at a time (a character of a text is one), each once the program has taken the
    // one before and done what it does with it: the probe shows a key taken since it was given and
    // nothing left for the program to take.
    auto give = [&](const std::vector<std::string>& keys) {
        ok = ok && gtkprobe::Program::GiveKeys(keys, [&](const std::string& key, unsigned long sent) {
                 return waitFor(("the key " + key + " taken").c_str(),
                                [sent](const State& q) { return q.input >= sent && q.busy == 0; });
             });
    };
    if (ok) {
        // A new last line: typed text, the same characters as keys, a tab, then a paste.
        give({"key", "ctrl+End", "Return"});
        give({"type", "\xC3\xBC\xC3\x9F\xE2\x82\xAC"});
        give({"key", "udiaeresis", "ssharp", "EuroSign", "Tab", "x"});
        give({"key", "dead_acute", "e", "dead_circumflex", "o", "Multi_key", "o", "e"});
        // Another program (this one) holds "Größe €" on the clipboard.
        static bool served = false;
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_text_targets(list, 0);
        gint n = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
        gtk_clipboard_set_with_data(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, static_cast<guint>(n),
            [](GtkClipboard*, GtkSelectionData* sel, guint, gpointer) {
                gtk_selection_data_set_text(sel, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", -1);
                served = true;
            },
            nullptr, nullptr);
        gtk_target_table_free(targets, n);
        gtk_target_list_unref(list);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        Xdo({"key", "ctrl+v"});
        // The paste asks this process for the text: its loop runs until it has given it.
        waitFor("the paste to ask for the clipboard's text", [](const State&) { return served; });
        EXPECT_TRUE(gtkprobe::ShotSettled(gtkprobe::ShotDir() + "/gtk_utf8_editor.png"));
    }
    choose("gruss.txt", kFileMenu, kSave);
    const gint64 saveUntil = gtkprobe::Deadline();
    while (ok && TempDir::Slurp(file) == original && g_get_monotonic_time() < saveUntil) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(50000);
    }
    EXPECT_EQ(TempDir::Slurp(file), original + "\xC3\xBC\xC3\x9F\xE2\x82\xAC\xC3\xBC\xC3\x9F\xE2\x82\xAC\tx" "\xC3\xA9\xC3\xB4\xC5\x93" "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\n");

    choose("gruss.txt", kFileMenu, kExit);
    // Each question is answered once, the next once the program has taken the answer (the
    // question gone or another in its place).
    const gint64 exitUntil = gtkprobe::Deadline();
    std::string asked;
    while (!run.exited && g_get_monotonic_time() < exitUntil) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        State q = gtkprobe::Read(probe);
        if (q.complete && !q.question)
            asked.clear();
        if (q.complete && gtkprobe::Program::QuestionTakesKeys(q) && q.questionText != asked) {
            asked = q.questionText;
            auto discard = q.controls.find("Discard");
            if (discard != q.controls.end() && discard->second.shown)
                Click(discard->second);
            else
                Xdo({"key", "Return"});
        }
        g_usleep(20000);
    }
    run.EndIfRunning();
    EXPECT_TRUE(WIFEXITED(run.status));
}

// ---------------------------------------------------------------------------------------------
// A dialog's edit fields in this process

constexpr int kDialog = 9311;
constexpr int kName = 2, kNext = 4, kOk = 1;

long Handler(WINDOW, EVENT*) { return 0; }

// xdotool run while this process's loop keeps going: a character missing from the keyboard map is
// typed on a key that xdotool maps for the moment, and the key must be read before it is unmapped.
void XdoHere(const std::vector<std::string>& args)
{
    std::vector<gchar*> argv{const_cast<gchar*>("xdotool")};
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* err = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid, &err)) {
        ADD_FAILURE() << "xdotool: " << (err != nullptr ? err->message : "?");
        g_clear_error(&err);
        return;
    }
    bool done = false;
    g_child_watch_add(pid, [](GPid p, gint, gpointer d) {
        *static_cast<bool*>(d) = true;
        g_spawn_close_pid(p);
    }, &done);
    EXPECT_TRUE(WaitUntil([&] { return done; }));
}

TEST(GtkUtf8, DialogFieldsTakeAndShowUtf8AndTabMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    ASSERT_TRUE(gtkprobe::MapKeysyms(kKeys));
    ResAddTemplate(ResDialog(kDialog, "Gr\xC3\xB6\xC3\x9F" "e", 160, 70,
                             {ResCtl(ResCtlKind::Text, 3, "Name:", 6, 8, 40, 10),
                              ResCtl(ResCtlKind::Edit, kName, "", 50, 6, 100, 12),
                              ResCtl(ResCtlKind::Edit, kNext, "", 50, 24, 100, 12),
                              ResCtl(ResCtlKind::PushButton, kOk, "OK", 96, 50, 54, 14, kResCtlDefault)}));
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, kDialog, EM_ALL, Handler, nullptr);
    ASSERT_NE(dlg, NULL_WIN);
    WINDOW name = xvt_win_get_ctl(dlg, kName);
    WINDOW next = xvt_win_get_ctl(dlg, kNext);
    GtkWidget* entry = xvtp_gtk_control(name);
    GtkWidget* nextEntry = xvtp_gtk_control(next);
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_mapped(entry) != 0; }));

    // The program's UTF-8 shows as it is; an older Latin-1 name shows as the characters it meant.
    xvt_vobj_set_title(name, "Gr\xC3\xB6\xC3\x9F" "e");
    ASSERT_TRUE(WaitUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "Gr\xC3\xB6\xC3\x9F" "e"; }));
    xvt_vobj_set_title(next, "Gr\xF6\xDF" "e");
    ASSERT_TRUE(WaitUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(nextEntry))) == "Gr\xC3\xB6\xC3\x9F" "e"; }));
    EXPECT_EQ(xvtp_ctl_text(next), "Gr\xF6\xDF" "e");   // its bytes stay until the user edits it

    // Typed from the keyboard (as text and as keys) into the first field; Tab then moves to the
    // next field and types nothing.
    xvt_vobj_set_title(name, "");
    GtkWidget* top = xvtp_gtk_toplevel(dlg);
    gtk_window_present(GTK_WINDOW(top));
    gtk_widget_grab_focus(entry);
    ASSERT_TRUE(WaitUntil([&] {
        return gtk_widget_has_focus(entry) && gtk_window_is_active(GTK_WINDOW(top)) &&
               *gtk_entry_get_text(GTK_ENTRY(entry)) == '\0';
    }));
    // The user clicks into the field before typing, so that the keys reach it while the window
    // manager still hands the keyboard from the task window to the dialog.
    ASSERT_TRUE(gtkwin::ClickToType(entry));
    // One character at a time, each once the field shows every one before it: keys given in one
    // burst while the field has only just taken the focus may reach it before it reads them.
    std::string typed;
    for (const std::string one : {"G", "r", "\xC3\xB6", "\xC3\x9F", "e", " "}) {
        XdoHere({"type", one});
        typed += one;
        if (!WaitUntil([&] { return xvtp_ctl_text(name) == typed; })) {
            ADD_FAILURE() << "\"" << typed << "\" typed, the field shows \"" << xvtp_ctl_text(name) << "\"";
            break;
        }
    }
    XdoHere({"key", "--delay", "40", "EuroSign", "udiaeresis", "Tab"});
    EXPECT_TRUE(WaitUntil([&] { return xvtp_ctl_text(name) == "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\xC3\xBC"; }))
        << xvtp_ctl_text(name);
    EXPECT_TRUE(WaitUntil([&] { return gtk_widget_has_focus(nextEntry) != 0; }));
    EXPECT_EQ(xvtp_ctl_text(next), "Gr\xF6\xDF" "e");   // the field entered, not edited
    char buf[8];
    // A short buffer takes whole characters only: "Grö" is 4 bytes, "Größ" would be 6.
    EXPECT_STREQ(xvt_vobj_get_title(name, buf, 6), "Gr\xC3\xB6");
    EXPECT_TRUE(xvtp_gtk_write_png(top, (gtkprobe::ShotDir() + "/gtk_utf8_dialog.png").c_str()));

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
