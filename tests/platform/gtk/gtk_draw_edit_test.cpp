// Editing a drawing in real GTK windows (run under xvfb-run); screenshots and the printed PDF go
// to the build directory (or BRENIK_SHOT_DIR).
//
// Shapes copied in one process paste in another through the desktop's clipboard: the test starts
// this binary a second time as the copying process, which opens a drawing, copies two shapes with
// the Edit menu and stays to hand the clipboard to whoever asks; this process pastes them into a
// drawing of its own.
//
// The editing road: select shapes, restyle them from the Object and Font menus, Cut and Undo,
// Clear, Print Setup and Print.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "drawing/drawcnvs.h"
#include "drawing/drawcnvs_edit.h"
#include "drawing/drawdoc.h"
#include "drawing/drawwin.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "shapes/absrect.h"
#include "shapes/line.h"
#include "shapes/shpfltr.h"
#include "shapes/txtshp.h"
#include "support/temp_dir.h"

namespace {

// Set in the copying process: the files that say "copied" and "done".
constexpr const char* kReadyVar = "BRENIK_CLIP_READY";
constexpr const char* kDoneVar = "BRENIK_CLIP_DONE";

using gtkwin::WaitUntil;

bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// Whether the desktop's clipboard offers the program's shapes (one of its own formats).
bool OffersShapes()
{
    GdkAtom* targets = nullptr;
    gint n = 0;
    bool found = false;
    if (gtk_clipboard_wait_for_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &targets, &n))
        for (gint i = 0; i < n && !found; ++i) {
            gchar* name = gdk_atom_name(targets[i]);
            found = name != nullptr && g_str_has_prefix(name, "application/x-brenik-");
            g_free(name);
        }
    g_free(targets);
    return found;
}

class ClipCanvas : public DVDrawCanvas {
public:
    int32_t GetToolIndex() override { return -1; }
};

class ClipWindow : public DVDrawWindow {
public:
    ClipWindow() { SetWinFlags(WSF_SIZE); }
    DVDrawCanvas* MakeCanvas() override { return new ClipCanvas; }
    void GetCreateRect(RCT& r) override { r = RCT{60, 60, 460, 660}; }
};

class ClipDoc : public DVDrawDoc {
public:
    ClipDoc() { AddToolPrototypes(); }
    int32_t GetToolCount() override { return 2; }
    DVShape* MakeToolPrototype(int32_t n) override
    {
        if (n == 1)
            return new DVOvalShape(DVWRect(0, 0, 0, 0), nullptr);
        return new DVRectShape(DVWRect(0, 0, 0, 0), nullptr);
    }
    DVTopLevelWindow* MakeWindow() override { return new ClipWindow; }
    char* GetTitle(char* buffer, int size) override
    {
        snprintf(buffer, size, "Drawing");
        return buffer;
    }
};

// One program's session: the application window and a drawing open in its window.
struct Session {
    DVTopLevelWindow* app = nullptr;
    ClipDoc* doc = nullptr;
    DVDrawWindow* win = nullptr;
    WINDOW top = NULL_WIN;

    // Run it under ASSERT_NO_FATAL_FAILURE.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(gtkwin::StartApp(app));
        doc = new ClipDoc;
        app->AddChild(doc);
        ASSERT_EQ(doc->OpenWindow(), 0);
        ASSERT_NE(doc->GetDrawWindow(), nullptr);
        win = doc->GetDrawWindow();
        top = win->GetWindow();
    }
    bool Choose(int tag)
    {
        const bool ok = xvtp_choose(top, static_cast<MENU_TAG>(tag));
        xvtp_run_pending();
        return ok;
    }
    // A screenshot of the window once it is on the screen and settled.
    bool Shot(const std::string& name)
    {
        GtkWidget* area = xvtp_gtk_area(top);
        if (area == nullptr || !WaitUntil([&] { return gtk_widget_get_mapped(area); }))
            return false;
        gtkwin::Settle();
        return xvtp_gtk_write_png(xvtp_gtk_toplevel(top), (gtkprobe::ShotDir() + "/" + name).c_str());
    }
    // A screenshot of the menu tag of the menu bar, opened as a click opens it.
    bool MenuShot(int tag, int item, const std::string& name)
    {
        GtkWidget* title = xvtp_gtk_menu_item(top, static_cast<MENU_TAG>(tag));
        GtkWidget* inside = xvtp_gtk_menu_item(top, static_cast<MENU_TAG>(item));
        if (title == nullptr || inside == nullptr)
            return false;
        GtkWidget* bar = gtk_widget_get_parent(title);
        gtk_menu_shell_select_item(GTK_MENU_SHELL(bar), title);
        bool ok = WaitUntil([&] { return gtk_widget_get_mapped(inside); });
        ok = ok && xvtp_gtk_write_png(inside, (gtkprobe::ShotDir() + "/" + name).c_str());
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
        WaitUntil([&] { return !gtk_widget_get_mapped(inside); });
        return ok;
    }
    void Stop()
    {
        xvtp_reset();
        gApp = nullptr;
        xvtp_gtk_stop();
    }
    bool Enabled(int tag)
    {
        XvtMenuState st;
        return xvtp_menu_item(top, static_cast<MENU_TAG>(tag), &st) && st.enabled;
    }
};

// The copying process: started by the test below, skipped in an ordinary run.
TEST(GtkDrawClipboard, CopyingProcess)
{
    const char* ready = g_getenv(kReadyVar);
    const char* done = g_getenv(kDoneVar);
    if (ready == nullptr || done == nullptr)
        GTEST_SKIP() << "runs only as the copying process of PasteWhatAnotherProcessCopied";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    DVShapeCollection* c = s.doc->GetDrawing();
    DVShape* box = new DVRectShape(DVWRect(10000, 10000, 30000, 20000), nullptr);
    DVShape* oval = new DVOvalShape(DVWRect(40000, 15000, 50000, 25000), nullptr);
    c->Add(box);
    c->Add(oval);
    c->Add(new DVRectShape(DVWRect(10000, 40000, 20000, 50000), nullptr));
    c->Select(box, nullptr);
    c->Select(oval, nullptr);
    s.win->UpdateMenusFor(true);
    const pid_t paster = getppid();
    ASSERT_TRUE(xvtp_choose(s.top, kCopyTag));
    xvtp_run_pending();
    ASSERT_TRUE(s.Enabled(kPasteTag));
    // Ready once the X server names this process the clipboard's owner and it offers the shapes.
    ASSERT_NE(gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD), nullptr) << "the copy did not take the clipboard";
    EXPECT_TRUE(OffersShapes());
    FILE* f = fopen(ready, "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The clipboard's data lives in this process: it stays until the other one is done (or gone),
    // however long that one takes.
    while (!Exists(done) && getppid() == paster) {
        xvt_app_process_pending_events();
        g_usleep(2000);
    }
    s.Stop();
}

TEST(GtkDrawClipboard, PasteWhatAnotherProcessCopied)
{
    if (g_getenv(kReadyVar) != nullptr)
        GTEST_SKIP();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run under xvfb-run";
    // What an earlier test of this process left on the desktop's clipboard is let go: the copying
    // process reads the clipboard as its window opens, and a reading from an owner that serves
    // nothing (this process waits below) would hold it for GTK's half minute each time.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    TempDir dir;
    const std::string ready = dir.Path() + "/ready", done = dir.Path() + "/done";
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_NE(self, nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kReadyVar, ready.c_str(), TRUE);
    env = g_environ_setenv(env, kDoneVar, done.c_str(), TRUE);
    // The session runs in shards: the copying process, started with its own filter, runs its one
    // test whichever shard this is.
    env = g_environ_unsetenv(env, "GTEST_TOTAL_SHARDS");
    env = g_environ_unsetenv(env, "GTEST_SHARD_INDEX");
    gchar filter[] = "--gtest_filter=GtkDrawClipboard.CopyingProcess";
    gchar* argv[] = {self, filter, nullptr};
    GPid pid = 0;
    GError* err = nullptr;
    const bool spawned = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &err);
    g_strfreev(env);
    g_free(self);
    ASSERT_TRUE(spawned) << (err != nullptr ? err->message : "?");
    auto finish = [&] {
        FILE* f = fopen(done.c_str(), "w");
        if (f != nullptr)
            fclose(f);
        // Its end (after its window and the clipboard are let go, and the sanitizers' checks)
        // is waited for; only one that hangs is killed.
        int status = -1;
        gint64 until = gtkprobe::Deadline(300);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (g_get_monotonic_time() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            g_usleep(10000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // A test stopped early still lets the copying process go.
    struct Finisher {
        std::function<int()> run;
        bool ran = false;
        int operator()()
        {
            ran = true;
            return run();
        }
        ~Finisher()
        {
            if (!ran)
                run();
        }
    } finisher{finish};
    // The copying process is waited for as long as it runs (its own waits end it when it cannot
    // copy), this process's loop serving meanwhile whatever the display asks of it.
    int status = 0;
    bool alive = true;
    while (!Exists(ready) && alive) {
        alive = waitpid(pid, &status, WNOHANG) == 0;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(10000);
    }
    ASSERT_TRUE(alive) << "the copying process ended early";

    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    // This process sees the other's shapes on the desktop's clipboard once its loop has taken the
    // news of the new owner (till then GTK answers the formats it knew before).
    EXPECT_TRUE(WaitUntil(OffersShapes)) << "the copying process's shapes are not on the clipboard";
    DVDrawCanvas* canvas = s.win->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    DVShapeCollection* c = s.doc->GetDrawing();
    // The other program's copy enables Paste here, and pastes as two selected shapes of the same
    // kinds, sizes and places to each other, centred in the visible area.
    s.win->UpdateMenusFor(true);
    EXPECT_TRUE(s.Enabled(kPasteTag));
    ASSERT_TRUE(xvtp_choose(s.top, kPasteTag));
    xvtp_run_pending();
    ASSERT_EQ(c->NumShapes, 2);
    EXPECT_EQ(c->NumSelected, 2);
    DVShape* box = c->GetNth(0);
    DVShape* oval = c->GetNth(1);
    EXPECT_TRUE(box->IsA(kClsRectShape) && !box->IsA(kClsOvalShape));
    EXPECT_TRUE(oval->IsA(kClsOvalShape));
    DVWRect b, o;
    box->GetBounds(b);
    oval->GetBounds(o);
    EXPECT_EQ(b.right - b.left, 20000);
    EXPECT_EQ(b.bottom - b.top, 10000);
    EXPECT_EQ(o.left - b.left, 30000);
    EXPECT_EQ(o.top - b.top, 5000);
    DVWRect all;
    c->GetViewBounds(all, canvas);
    const DVWRect v = canvas->GetWorldRect();
    EXPECT_LE(std::abs((all.left + all.right) - (v.left + v.right)), 1);
    EXPECT_LE(std::abs((all.top + all.bottom) - (v.top + v.bottom)), 1);

    EXPECT_TRUE(s.Shot("gtk_draw_pasted.png"));

    s.Stop();
    EXPECT_EQ(finisher(), 0) << "the copying process failed";
}

// Page setup answers a landscape letter paper; the print dialog the file printTo.
class LandscapeSetup : public XvtResponder {
public:
    std::string printTo;
    XvtAnswer Answer(const XvtQuestion& q) override
    {
        XvtAnswer a;
        if (q.kind == XvtAskKind::PageSetup && q.print != nullptr) {
            q.print->paper_width = 612;
            q.print->paper_height = 792;
            q.print->orientation = 1;
            a.cancel = false;
        }
        if (q.kind == XvtAskKind::Print && !printTo.empty()) {
            a.cancel = false;
            a.path = printTo;
        }
        return a;
    }
};

COLOR PenColor(DVShape* s)
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    InitUnsetDrawTools(t);
    s->GetTools(t);
    return t.pen.color;
}

TEST(GtkDrawEdit, RestyleCutUndoClearPageSetupAndPrint)
{
    if (g_getenv(kReadyVar) != nullptr)
        GTEST_SKIP();
    LandscapeSetup setup;
    xvtp_set_responder(&setup);
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    TempDir dir;
    ClipDoc* d = s.doc;
    d->DrawingSpec->PgWidth = 8;
    d->DrawingSpec->PgHeight = 10;
    d->DrawingSpec->SpAttr |= DVDrawingSpec::kShowPageBreaks | DVDrawingSpec::kFooter;
    DVShapeCollection* c = d->GetDrawing();
    auto add = [&](DVShape* shape) {
        c->Add(shape);
        return shape;
    };
    DVShape* a = add(new DVRectShape(DVWRect(5000, 5000, 20000, 12000), nullptr));
    DVShape* b = add(new DVOvalShape(DVWRect(25000, 6000, 35000, 16000), nullptr));
    DVShape* e = add(new DVRectShape(DVWRect(8000, 20000, 30000, 26000), nullptr));
    auto* text = new DVTextShape(DVWRect(5000, 30000, 30000, 36000), nullptr);
    text->SetText("Account", '\n');
    add(text);
    d->GetCanvas()->Invalidate(nullptr);

    // Several selected: red pens, a solid yellow fill, then Times 24 for the text.
    for (DVShape* sel : {a, b, static_cast<DVShape*>(text)})
        c->Select(sel, d->GetCanvas());
    s.win->UpdateMenusFor(true);
    ASSERT_TRUE(s.Choose(20053));   // Pen Color: Red
    ASSERT_TRUE(s.Choose(20066));   // Fill Pattern: Solid
    ASSERT_TRUE(s.Choose(20079));   // Fill Color: Yellow
    ASSERT_TRUE(s.Choose(20004));   // Times
    ASSERT_TRUE(s.Choose(20024));   // 24 Point
    EXPECT_EQ(PenColor(a), kColorRed);
    EXPECT_EQ(PenColor(b), kColorRed);
    EXPECT_NE(PenColor(e), kColorRed);
    EXPECT_TRUE(s.Shot("gtk_draw_restyled.png"));

    // Cut takes the three away; Undo brings them back as they were.
    const int32_t before = c->NumShapes;
    ASSERT_TRUE(s.Choose(kCutTag));
    EXPECT_EQ(c->NumSelected, 0);
    EXPECT_TRUE(s.Shot("gtk_draw_cut.png"));
    EXPECT_TRUE(s.MenuShot(32025, kPasteTag, "gtk_draw_edit_menu.png"));
    ASSERT_TRUE(s.Choose(kUndoItemTag));
    EXPECT_EQ(c->NumSelected, 3);
    EXPECT_EQ(PenColor(a), kColorRed);

    // Clear the oval alone.
    c->DeselectAll(d->GetCanvas());
    c->Select(b, d->GetCanvas());
    s.win->UpdateMenusFor(true);
    ASSERT_TRUE(s.Choose(kClearTag));
    d->GetCanvas()->ClearHistory();
    EXPECT_EQ(c->NumShapes, before - 1);
    EXPECT_TRUE(s.Shot("gtk_draw_cleared.png"));

    // Print Setup to landscape paper turns the page; Print writes the drawing into a PDF file.
    ASSERT_TRUE(s.Choose(32007));
    EXPECT_DOUBLE_EQ(d->DrawingSpec->PgWidth, 10);
    EXPECT_DOUBLE_EQ(d->DrawingSpec->PgHeight, 8);
    const std::string pdf = gtkprobe::ShotDir() + "/gtk_draw_print.pdf";
    std::remove(pdf.c_str());
    setup.printTo = pdf;
    ASSERT_TRUE(s.Choose(32008));
    EXPECT_TRUE(Exists(pdf));
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string txt = dir.Path() + "/print.txt";
        ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()), 0);
        const std::string printed = TempDir::Slurp(txt);
        EXPECT_NE(printed.find("Account"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Page 1 of 1"), std::string::npos) << printed;
    }
    EXPECT_TRUE(s.Shot("gtk_draw_printed.png"));
    s.Stop();
    xvtp_set_responder(nullptr);
}

}  // namespace
