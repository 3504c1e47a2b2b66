// String lists: ordered texts, each with a long of data; elements keep their address while they
// are in the list.
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/toolkit/toolkit.h"

// Node of a doubly linked list; the node's address is the SLIST_ELT handle.
struct XvtSlistElt {
    XvtSlistElt* prev = nullptr;
    XvtSlistElt* next = nullptr;
    std::string text;
    long data = 0;
};

struct XvtSlist {
    XvtSlistElt* head = nullptr;
    XvtSlistElt* tail = nullptr;
    // Kept by InsertAfter and xvt_slist_rem, so xvt_slist_count needs no walk.
    int count = 0;
};

namespace {

void InsertAfter(SLIST list, SLIST_ELT at, SLIST_ELT e)
{
    e->prev = at;
    e->next = at != nullptr ? at->next : list->head;
    if (e->next != nullptr)
        e->next->prev = e;
    else
        list->tail = e;
    if (at != nullptr)
        at->next = e;
    else
        list->head = e;
    ++list->count;
}

}  // namespace

SLIST xvt_slist_create(void) { return new XvtSlist; }

void xvt_slist_destroy(SLIST list)
{
    if (list == nullptr)
        return;
    for (SLIST_ELT e = list->head; e != nullptr;) {
        SLIST_ELT next = e->next;
        delete e;
        e = next;
    }
    delete list;
}

int xvt_slist_count(SLIST list) { return list != nullptr ? list->count : 0; }

BOOLEAN xvt_slist_add_at_elt(SLIST list, SLIST_ELT elt, const char* text, long data)
{
    if (list == nullptr || text == nullptr)
        return FALSE;
    auto* e = new XvtSlistElt;
    e->text = text;
    e->data = data;
    // A null elt means after the tail, an append; on an empty list the tail is null, so e becomes
    // the head.
    InsertAfter(list, elt != nullptr ? elt : list->tail, e);
    return TRUE;
}

SLIST_ELT xvt_slist_add_sorted(SLIST list, const char* text, long data, BOOLEAN unique,
                               BOOLEAN case_sensitive)
{
    if (list == nullptr || text == nullptr)
        return nullptr;
    SLIST_ELT before = nullptr;   // the last element not greater than text
    // Stops at the first greater text, so a new text goes after its existing equals. With unique,
    // the first equal text met refuses it.
    for (SLIST_ELT e = list->head; e != nullptr; e = e->next) {
        int cmp = case_sensitive != 0 ? std::strcmp(e->text.c_str(), text)
                                      : strcasecmp(e->text.c_str(), text);
        if (cmp == 0 && unique != 0)
            return nullptr;
        if (cmp > 0)
            break;
        before = e;
    }
    auto* e = new XvtSlistElt;
    e->text = text;
    e->data = data;
    InsertAfter(list, before, e);
    return e;
}

SLIST_ELT xvt_slist_get_first(SLIST list) { return list != nullptr ? list->head : nullptr; }

SLIST_ELT xvt_slist_get_next(SLIST list, SLIST_ELT elt)
{
    return list != nullptr && elt != nullptr ? elt->next : nullptr;
}

char* xvt_slist_get(SLIST list, SLIST_ELT elt, long* datap)
{
    if (list == nullptr || elt == nullptr)
        return nullptr;
    if (datap != nullptr)
        *datap = elt->data;
    // Points into the element's own string: valid until the element is removed or its text
    // changes.
    return elt->text.data();
}

char* xvt_slist_get_elt(SLIST list, int index, long* datap)
{
    if (list == nullptr || index < 0 || index >= list->count)
        return nullptr;
    // Walks index steps from the head; the range check above keeps e non-null.
    SLIST_ELT e = list->head;
    while (index-- > 0)
        e = e->next;
    return xvt_slist_get(list, e, datap);
}

BOOLEAN xvt_slist_rem(SLIST list, SLIST_ELT elt)
{
    if (list == nullptr || elt == nullptr)
        return FALSE;
    (elt->prev != nullptr ? elt->prev->next : list->head) = elt->next;
    (elt->next != nullptr ? elt->next->prev : list->tail) = elt->prev;
    // A null prev or next means elt was the head or tail, whose list pointer is updated instead.
    --list->count;
    delete elt;
    return TRUE;
}
