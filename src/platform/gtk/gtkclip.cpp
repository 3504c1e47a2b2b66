// The desktop clipboard: what the program puts on the toolkit's clipboard is offered to every
// program on the display (its own formats as "application/x-brenik-<name>", the text as text, the
// picture as an image); what another program put there comes back as text and as the program's
// own formats when it is a second Brenik.
//
// Data from other programs is untrusted: it is taken as bytes, with a size limit, and the readers
// of each format check it as they check a file.
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/gtkint.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"

namespace {

constexpr const char* kPrefix = "application/x-brenik-";
constexpr gint kMaxBytes = 64 << 20;

enum : guint { kText = 1, kImage = 2, kApplFirst = 100 };

struct Offer {
    XvtClipData data;
    GdkPixbuf* image = nullptr;
};

Offer* gOffer = nullptr;   // what this program offers while it owns the clipboard

void FreeOffer(Offer* o)
{
    if (o == nullptr)
        return;
    if (o->image != nullptr)
        g_object_unref(o->image);
    delete o;
}

void Get(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer data)
{
    auto* o = static_cast<Offer*>(data);
    if (info == kText && o->data.hasText) {
        // Offered as it is; only bytes that are no UTF-8 are shown as what they meant before.
        std::string text = Utf8Shown(o->data.text.data(), o->data.text.size());
        gtk_selection_data_set_text(sel, text.c_str(), static_cast<gint>(text.size()));
    } else if (info == kImage && o->image != nullptr) {
        gtk_selection_data_set_pixbuf(sel, o->image);
    } else if (info >= kApplFirst && info - kApplFirst < o->data.appl.size()) {
        const auto& [name, bytes] = o->data.appl[info - kApplFirst];
        std::string target = kPrefix + name;
        gtk_selection_data_set(sel, gdk_atom_intern(target.c_str(), FALSE), 8,
                               reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
    }
}

void Clear(GtkClipboard*, gpointer data)
{
    auto* o = static_cast<Offer*>(data);
    if (gOffer == o)
        gOffer = nullptr;
    FreeOffer(o);
}

GdkPixbuf* ImageOf(PICTURE pict)
{
    if (pict == nullptr || pict->Surface() == nullptr || pict->Width() <= 0 || pict->Height() <= 0)
        return nullptr;
    // Transparent parts of a picture show white in other programs, as on the screen.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pict->Width(), pict->Height());
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, pict->Surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(s, 0, 0, pict->Width(), pict->Height());
    cairo_surface_destroy(s);
    return pb;
}

}  // namespace

void xvtp_gtk_clip_written()
{
    PICTURE pict = nullptr;
    auto* o = new Offer;
    o->data = xvtp_cb_contents(&pict);
    o->image = ImageOf(pict);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    for (size_t i = 0; i < o->data.appl.size(); ++i) {
        std::string target = kPrefix + o->data.appl[i].first;
        gtk_target_list_add(list, gdk_atom_intern(target.c_str(), FALSE), 0, kApplFirst + static_cast<guint>(i));
    }
    if (o->data.hasText)
        gtk_target_list_add_text_targets(list, kText);
    if (o->image != nullptr)
        gtk_target_list_add_image_targets(list, kImage, TRUE);
    gint n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
    gtk_target_list_unref(list);
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (n > 0 && gtk_clipboard_set_with_data(cb, targets, static_cast<guint>(n), Get, Clear, o)) {
        gOffer = o;
        gtk_clipboard_set_can_store(cb, nullptr, 0);
    } else {
        FreeOffer(o);
    }
    gtk_target_table_free(targets, n);
}

void xvtp_gtk_clip_reading()
{
    // While this program owns the clipboard, the toolkit's clipboard is what it holds.
    if (gOffer != nullptr)
        return;
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GdkAtom* targets = nullptr;
    gint n = 0;
    if (!gtk_clipboard_wait_for_targets(cb, &targets, &n))
        return;   // nobody offers anything: keep what the toolkit's clipboard had
    XvtClipData d;
    for (gint i = 0; i < n; ++i) {
        gchar* name = gdk_atom_name(targets[i]);
        if (name != nullptr && std::strncmp(name, kPrefix, std::strlen(kPrefix)) == 0 &&
            name[std::strlen(kPrefix)] != '\0') {
            GtkSelectionData* sel = gtk_clipboard_wait_for_contents(cb, targets[i]);
            if (sel != nullptr) {
                gint len = gtk_selection_data_get_length(sel);
                const guchar* p = gtk_selection_data_get_data(sel);
                if (len >= 0 && len <= kMaxBytes && (p != nullptr || len == 0))
                    d.appl.emplace_back(name + std::strlen(kPrefix), std::vector<char>(p, p + len));
                gtk_selection_data_free(sel);
            }
        }
        g_free(name);
    }
    g_free(targets);
    if (gtk_clipboard_wait_is_text_available(cb)) {
        gchar* text = gtk_clipboard_wait_for_text(cb);
        if (text != nullptr && std::strlen(text) <= static_cast<size_t>(kMaxBytes)) {
            d.hasText = true;
            d.text.assign(text, text + std::strlen(text));
        }
        g_free(text);
    }
    xvtp_cb_replace(d);
}

void xvtp_gtk_clip_stop()
{
    if (gOffer == nullptr)
        return;
    // A clipboard manager, where the desktop runs one, keeps the contents after the program ends.
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_store(cb);
    gtk_clipboard_clear(cb);
    gOffer = nullptr;
}
