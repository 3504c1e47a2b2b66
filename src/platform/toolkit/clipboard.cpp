// The in-process clipboard: named application formats and text as bytes, and one picture.
//
// Opening for writing and putting the first format clears what the clipboard held, so a copy that
// fails before it puts anything leaves the clipboard as it was.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/core.h"

namespace {

// Shared state of the one clipboard. open and writing describe the current session. cleared
// records whether this writing session has already emptied the old contents. allocs and allocSizes
// are parallel vectors, so index i in one always matches index i in the other.
struct Clip {
    bool open = false;
    bool writing = false;
    bool cleared = false;
    // Key() builds each key, so text sits under the text format's number followed by ":", and each
    // application format under the CB_APPL number, ":" and its name.
    std::map<std::string, std::vector<char>> data;   // key: format number and name
    PICTURE pict = nullptr;
    // xvt_cb_put_data reads its bytes from the last block here, so a caller allocates, fills and
    // then puts, in that order.
    std::vector<char*> allocs;                       // blocks made by xvt_cb_alloc, newest last
    std::vector<long> allocSizes;
    // Holds one NUL-terminated copy. Each xvt_cb_get_data overwrites it, and close or
    // xvt_cb_free_data empties it, so a pointer handed out stays good only until then.
    std::vector<char> fetched;                       // what xvt_cb_get_data handed out
};

// A function-local static, built on first use, so every call in the process shares one clipboard.
Clip& C()
{
    static Clip c;
    return c;
}

std::string Key(CB_FORMAT fmt, const char* name)
{
    // The name counts only for CB_APPL, so text put under any name is found again under the same
    // key as text with no name.
    return std::to_string(fmt) + ":" + (fmt == CB_APPL && name != nullptr ? name : "");
}

// Drops the formats and destroys the picture, but leaves the alloc blocks, the fetched copy and
// the open state alone.
void ClearContents()
{
    Clip& c = C();
    c.data.clear();
    if (c.pict != nullptr)
        xvt_pict_destroy(c.pict);
    c.pict = nullptr;
}

}  // namespace

BOOLEAN xvt_cb_open(BOOLEAN writing)
{
    Clip& c = C();
    // Sessions do not nest: a second open before a close fails.
    if (c.open)
        return FALSE;
    if (writing == 0)
        if (XvtDriver* d = xvtp_core().driver)
            d->ClipboardReading();
    c.open = true;
    c.writing = writing != 0;
    // Resetting this makes the first successful put of this session the one that clears the old
    // contents.
    c.cleared = false;
    return TRUE;
}

BOOLEAN xvt_cb_close(void)
{
    Clip& c = C();
    if (!c.open)
        return FALSE;
    c.open = false;
    // Ends the life of any pointer that xvt_cb_get_data returned.
    c.fetched.clear();
    // The driver hears of a write only when a put succeeded, since only that sets cleared.
    if (c.writing && c.cleared)
        if (XvtDriver* d = xvtp_core().driver)
            d->ClipboardWritten();
    return TRUE;
}

XvtClipData xvtp_cb_contents(PICTURE* pict)
{
    Clip& c = C();
    XvtClipData d;
    // Only text and application formats are collected, and an application entry's name is the part
    // of its key after the "N:" prefix. The picture is passed out as the clipboard's own handle.
    for (const auto& [key, bytes] : c.data) {
        if (key == Key(CB_TEXT, nullptr)) {
            d.hasText = true;
            d.text = bytes;
        } else if (key.rfind(Key(CB_APPL, ""), 0) == 0) {
            d.appl.emplace_back(key.substr(Key(CB_APPL, "").size()), bytes);
        }
    }
    if (pict != nullptr)
        *pict = c.pict;
    return d;
}

void xvtp_cb_replace(const XvtClipData& d)
{
    Clip& c = C();
    ClearContents();
    // Entries with an empty name are skipped, as xvt_cb_put_data refuses them.
    for (const auto& [name, bytes] : d.appl)
        if (!name.empty())
            c.data[Key(CB_APPL, name.c_str())] = bytes;
    if (d.hasText)
        c.data[Key(CB_TEXT, nullptr)] = d.text;
}

char* xvt_cb_alloc(long size)
{
    if (size < 0)
        return nullptr;
    // One extra zeroed byte, so the block is NUL-terminated even when filled to size. A negative
    // size is refused.
    auto* p = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (p == nullptr)
        return nullptr;
    C().allocs.push_back(p);
    C().allocSizes.push_back(size);
    return p;
}

void xvt_cb_free(char* data)
{
    Clip& c = C();
    // A pointer not made by xvt_cb_alloc, or already freed, is ignored. Erasing at the same index
    // keeps the two vectors aligned.
    for (size_t i = 0; i < c.allocs.size(); ++i) {
        if (c.allocs[i] == data) {
            std::free(data);
            c.allocs.erase(c.allocs.begin() + static_cast<long>(i));
            c.allocSizes.erase(c.allocSizes.begin() + static_cast<long>(i));
            return;
        }
    }
}

BOOLEAN xvt_cb_put_data(CB_FORMAT fmt, const char* name, long size, PICTURE pict)
{
    Clip& c = C();
    if (!c.open || !c.writing)
        return FALSE;
    if (fmt == CB_APPL && (name == nullptr || name[0] == '\0'))
        return FALSE;
    PICTURE copy = nullptr;
    std::vector<char> bytes;
    // The picture is copied before anything is cleared, so a failing copy leaves the clipboard
    // unchanged.
    if (fmt == CB_PICT) {
        copy = xvtp_pict_copy(pict);
        if (copy == nullptr)
            return FALSE;
    } else {
        // size may not exceed the newest block. For example, after xvt_cb_alloc(10), putting 12
        // bytes fails, while putting 4 copies that block's first 4 bytes.
        if (c.allocs.empty() || size < 0 || size > c.allocSizes.back())
            return FALSE;
        bytes.assign(c.allocs.back(), c.allocs.back() + size);
    }
    if (!c.cleared) {
        ClearContents();
        c.cleared = true;
    }
    if (fmt == CB_PICT) {
        // A second picture put replaces and destroys the first.
        if (c.pict != nullptr)
            xvt_pict_destroy(c.pict);
        c.pict = copy;
    } else {
        c.data[Key(fmt, name)] = std::move(bytes);
    }
    return TRUE;
}

BOOLEAN xvt_cb_has_format(CB_FORMAT fmt, const char* name)
{
    Clip& c = C();
    // Works whether or not the clipboard is open.
    if (fmt == CB_PICT)
        return c.pict != nullptr ? TRUE : FALSE;
    return c.data.count(Key(fmt, name)) != 0 ? TRUE : FALSE;
}

char* xvt_cb_get_data(CB_FORMAT fmt, const char* name, long* sizep)
{
    Clip& c = C();
    if (sizep != nullptr)
        *sizep = 0;
    if (!c.open)
        return nullptr;
    if (fmt == CB_PICT) {
        PICTURE p = xvtp_pict_copy(c.pict);
        return reinterpret_cast<char*>(p);
    }
    auto it = c.data.find(Key(fmt, name));
    if (it == c.data.end())
        return nullptr;
    // The NUL is appended to the copy only, and *sizep reports the byte count without it.
    c.fetched = it->second;
    c.fetched.push_back('\0');
    if (sizep != nullptr)
        *sizep = static_cast<long>(it->second.size());
    return c.fetched.data();
}

void xvt_cb_free_data(void) { C().fetched.clear(); }

// Returns everything to its first state, freeing every alloc block not yet freed and closing any
// open session.
void xvtp_clipboard_reset()
{
    Clip& c = C();
    ClearContents();
    for (char* p : c.allocs)
        std::free(p);
    c.allocs.clear();
    c.allocSizes.clear();
    c.fetched.clear();
    c.open = false;
}
