// Dialog titles as the window manager shows them (run under scripts/xvfb-test.sh, which starts
// one): every dialog of the resources shows its whole title in its title bar, a dialog without a
// title of its own and the string prompt show the program's name.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"

#include "gtk_window.h"

// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace {

using gtkwin::Script;
using gtkwin::StartApp;
using gtkwin::WaitUntil;

// The title bar of a shown window as the screen shows it: the rows of the frame above the client
// area, without the frame's outer border; null when the window has no such rows.
GdkPixbuf* TitleBar(GtkWidget* top)
{
    GdkWindow* gw = gtk_widget_get_window(top);
    if (gw == nullptr || !gtk_widget_get_mapped(top))
        return nullptr;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    if (y - frame.y < 10)
        return nullptr;
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), frame.x, frame.y + 2, frame.width,
                                      y - frame.y - 4);
}

// Whether a column of a title bar holds some of its text: the text is drawn light on the bar.
bool TextColumn(GdkPixbuf* pb, int col)
{
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    for (int j = 0; j < gdk_pixbuf_get_height(pb); ++j) {
        const guchar* p = px + j * gdk_pixbuf_get_rowstride(pb) + col * gdk_pixbuf_get_n_channels(pb);
        if (std::min({p[0], p[1], p[2]}) >= 200)
            return true;
    }
    return false;
}

// The text of a title bar: the columns from its first to its last text column within
// [from, bar's width - to); null when there is none.
GdkPixbuf* TextOf(GdkPixbuf* bar, int from, int to)
{
    int first = -1, last = -1;
    for (int i = from; i < gdk_pixbuf_get_width(bar) - to; ++i)
        if (TextColumn(bar, i)) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first < 0)
        return nullptr;
    GdkPixbuf* sub = gdk_pixbuf_new_subpixbuf(bar, first, 0, last - first + 1, gdk_pixbuf_get_height(bar));
    GdkPixbuf* text = gdk_pixbuf_copy(sub);
    g_object_unref(sub);
    return text;
}

bool SamePixels(GdkPixbuf* a, GdkPixbuf* b)
{
    if (a == nullptr || b == nullptr || gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
        gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b))
        return false;
    for (int j = 0; j < gdk_pixbuf_get_height(a); ++j)
        if (std::memcmp(gdk_pixbuf_read_pixels(a) + j * gdk_pixbuf_get_rowstride(a),
                        gdk_pixbuf_read_pixels(b) + j * gdk_pixbuf_get_rowstride(b),
                        gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a)) != 0)
            return false;
    return true;
}

// The title text as the window manager draws it when room is plenty: cut from the title bar of a
// wide active window of that title (the text centred, far from the frame's icon and buttons), once
// the bar is drawn active and two looks agree.
GdkPixbuf* WholeTitle(const std::string& title)
{
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w), 900, 60);
    gtk_widget_show(w);
    GdkPixbuf* cut = nullptr;
    GdkPixbuf* before = nullptr;
    // The window manager may keep the focus where it was: the window asks for it.
    if (WaitUntil([&] { return gtk_widget_get_mapped(w); }))
        gtk_window_present_with_time(GTK_WINDOW(w), gdk_x11_get_server_time(gtk_widget_get_window(w)));
    gint64 asked = g_get_monotonic_time();
    WaitUntil([&] {
        if (!gtk_widget_get_mapped(w))
            return false;
        if (!gtk_window_is_active(GTK_WINDOW(w))) {
            // A busy window manager may have let the request pass: the window asks again.
            if (g_get_monotonic_time() - asked > G_USEC_PER_SEC) {
                gtk_window_present_with_time(GTK_WINDOW(w), gdk_x11_get_server_time(gtk_widget_get_window(w)));
                asked = g_get_monotonic_time();
            }
            return false;
        }
        GdkPixbuf* bar = TitleBar(w);
        GdkPixbuf* now = bar != nullptr ? TextOf(bar, 150, 150) : nullptr;
        // A bar still drawn inactive is light all over: no text stands out.
        if (now != nullptr && gdk_pixbuf_get_width(now) >= gdk_pixbuf_get_width(bar) - 302) {
            g_object_unref(now);
            now = nullptr;
        }
        if (bar != nullptr)
            g_object_unref(bar);
        if (now != nullptr && SamePixels(now, before))
            cut = now;
        if (before != nullptr)
            g_object_unref(before);
        before = cut != nullptr ? nullptr : now;
        if (cut == nullptr)
            g_usleep(30000);
        return cut != nullptr;
    });
    if (before != nullptr)
        g_object_unref(before);
    gtk_widget_destroy(w);
    return cut;
}

// Whether the text appears whole somewhere in the title bar.
bool Shows(GdkPixbuf* bar, GdkPixbuf* text)
{
    const int w = gdk_pixbuf_get_width(text), h = gdk_pixbuf_get_height(text);
    if (h != gdk_pixbuf_get_height(bar))
        return false;
    const guchar* a = gdk_pixbuf_read_pixels(bar);
    const guchar* b = gdk_pixbuf_read_pixels(text);
    const int na = gdk_pixbuf_get_n_channels(bar), nb = gdk_pixbuf_get_n_channels(text);
    for (int off = 0; off + w <= gdk_pixbuf_get_width(bar); ++off) {
        bool same = true;
        for (int j = 0; j < h && same; ++j)
            for (int i = 0; i < w && same; ++i) {
                const guchar* p = a + j * gdk_pixbuf_get_rowstride(bar) + (off + i) * na;
                const guchar* q = b + j * gdk_pixbuf_get_rowstride(text) + i * nb;
                same = std::abs(p[0] - q[0]) <= 24 && std::abs(p[1] - q[1]) <= 24 && std::abs(p[2] - q[2]) <= 24;
            }
        if (same)
            return true;
    }
    return false;
}

long DialogHandler(WINDOW, EVENT*) { return 0; }

TEST(GtkDialogTitles, EveryDialogShowsItsWholeTitle)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    const std::string dir = gtkprobe::ShotDir();
    int dialogs = 0;
    for (int id = 8000; id < 8100; ++id) {
        const ResTemplate* t = ResFindTemplate(ResKind::Dialog, id);
        if (t == nullptr)
            continue;
        ++dialogs;
        const std::string title = t->title.empty() ? "Brenik" : t->title;
        SCOPED_TRACE(testing::Message() << "dialog " << id << " \"" << title << "\"");
        GdkPixbuf* whole = WholeTitle(title);
        ASSERT_NE(whole, nullptr);
        WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, DialogHandler, nullptr);
        ASSERT_NE(dlg, NULL_WIN);
        GtkWidget* top = xvtp_gtk_toplevel(dlg);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), title.c_str());
        ASSERT_TRUE(WaitUntil([&] { return gtkwin::Active(dlg); }));
        bool shown = false;
        WaitUntil([&] {
            GdkPixbuf* bar = TitleBar(top);
            shown = bar != nullptr && Shows(bar, whole);
            if (bar != nullptr)
                g_object_unref(bar);
            return shown;
        });
        EXPECT_TRUE(shown) << "the title bar shows the title cut short";
        if (!shown) {
            if (GdkPixbuf* bar = TitleBar(top)) {
                gdk_pixbuf_save(bar, (dir + "/gtk_title_" + std::to_string(id) + ".png").c_str(), "png", nullptr,
                                nullptr);
                g_object_unref(bar);
            }
        }
        g_object_unref(whole);
        xvt_vobj_destroy(dlg);
        xvtp_run_pending();
    }
    EXPECT_GT(dialogs, 10);
    xvtp_reset();
    xvtp_gtk_stop();
}

// The string prompt (a new diagram's name, a new user, a source directory) has no title of its
// own: the program's name stands there.
TEST(GtkDialogTitles, TheStringPromptShowsTheProgramsName)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    std::string title;
    Script user({
        {"the prompt",
         [] {
             GtkWidget* q = xvtp_gtk_open_question();
             return q != nullptr && gtk_widget_get_mapped(q);
         },
         [&] {
             GtkWidget* q = xvtp_gtk_open_question();
             title = gtk_window_get_title(GTK_WINDOW(q));
             gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
         }},
    });
    user.Start();
    char answer[256] = "";
    EXPECT_EQ(xvt_dm_post_string_prompt("Name:", answer, sizeof answer), nullptr);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(title, "Brenik");
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
