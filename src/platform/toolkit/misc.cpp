// Rectangles, strings and string resources.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/os/utf8.h"
#include "platform/toolkit/toolkit.h"
#include "resources/strings.h"

// The arguments come in left, top, right, bottom order, unlike RCT's field order (top, left,
// bottom, right).
void xvt_rect_set(RCT* rctp, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (rctp == nullptr)
        return;
    rctp->left = left;
    rctp->top = top;
    rctp->right = right;
    rctp->bottom = bottom;
}

BOOLEAN xvt_rect_has_point(const RCT* rctp, PNT pnt)
{
    if (rctp == nullptr)
        return FALSE;
    // Half-open: the point (right, v) is outside.
    return pnt.h >= rctp->left && pnt.h < rctp->right && pnt.v >= rctp->top && pnt.v < rctp->bottom
               ? TRUE
               : FALSE;
}

BOOLEAN xvt_rect_is_empty(const RCT* rctp)
{
    // A null rectangle, or one with right <= left or bottom <= top, counts as empty.
    return rctp == nullptr || rctp->right <= rctp->left || rctp->bottom <= rctp->top ? TRUE : FALSE;
}

BOOLEAN xvt_rect_intersect(RCT* result, const RCT* r1, const RCT* r2)
{
    if (r1 == nullptr || r2 == nullptr)
        return FALSE;
    RCT r;
    r.left = std::max(r1->left, r2->left);
    r.top = std::max(r1->top, r2->top);
    r.right = std::min(r1->right, r2->right);
    r.bottom = std::min(r1->bottom, r2->bottom);
    // Rectangles that only touch (r1.right == r2.left) do not intersect; then *result is zeroed.
    bool any = r.left < r.right && r.top < r.bottom;
    if (result != nullptr)
        *result = any ? r : RCT{0, 0, 0, 0};
    return any ? TRUE : FALSE;
}

void xvt_rect_offset(RCT* rctp, int16_t dh, int16_t dv)
{
    if (rctp == nullptr)
        return;
    // Each sum is computed in int and narrowed back to 16 bits.
    rctp->left = static_cast<int16_t>(rctp->left + dh);
    rctp->right = static_cast<int16_t>(rctp->right + dh);
    rctp->top = static_cast<int16_t>(rctp->top + dv);
    rctp->bottom = static_cast<int16_t>(rctp->bottom + dv);
}

int xvt_str_compare_ignoring_case(const char* a, const char* b)
{
    // A null text orders before any text, and two nulls are equal.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    for (;; ++a, ++b) {
        // Bytes are compared as unsigned chars through toupper, so non-ASCII UTF-8 bytes compare
        // as bytes. A zero is tested only once both sides are equal, so both texts ended together.
        int ca = std::toupper(static_cast<unsigned char>(*a));
        int cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

char* xvt_res_get_str(int rid, char* buf, int len)
{
    const char* s = ResGetString(rid);
    if (s == nullptr || buf == nullptr || len <= 0)
        return nullptr;
    // The copy is bounded by len bytes, so it goes through Utf8CopyBounded rather than a plain
    // copy.
    Utf8CopyBounded(buf, static_cast<size_t>(len), s, std::strlen(s));
    return buf;
}

SLIST xvt_res_get_str_list(int first_rid, int last_rid)
{
    std::vector<int32_t> ids = ResStringIds(first_rid, last_rid);
    // A range holding no string gives null, not an empty list.
    if (ids.empty())
        return nullptr;
    SLIST list = xvt_slist_create();
    for (int32_t id : ids)
        xvt_slist_add_at_elt(list, nullptr, ResGetString(id), id);
    return list;
}
