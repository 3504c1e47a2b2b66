// The generated organisations: relationships whose links live inside the member objects as their
// persistent pointer members. Each organisation is one global object, named by the organisation
// (the name messages print), instantiated where its classes are defined, for example
//   inline ZZcollection<DVText, DVTextBlkLine, &DVText::aZZcDVTextLineCol,
//                       &DVTextBlkLine::aZZsDVTextLineCol> DVTextLineCol{"DVTextLineCol"};
// Operations only relink objects that callers own; they never allocate or free. A member is
// disconnected while its links of the organisation are null; adding a connected member is refused
// with SS 23 (SS 24 for Insert) and ZZstatus bit 0x08.
//
// Ring (f): a ring of members reached through a handle the user keeps.
// Collection (parent c = last child; child s): children in a ring, the first child is c->s.
// Double collection (c; f, b [, p]): a doubly linked ring; c->f is the first child. Live
//   iterators registered with the organisation survive insertion and deletion around them.
// Tree (s, c, p): one class that is parent, child and sibling; c is the last child.
// Graph (node e; edge s, r, y, x): every edge is in the ring of x (through r) and of y (through
//   s); a self edge (y null) is only in x's ring.
// One-to-one links: a pointer member, or a pair of them, set, read and removed.
#pragma once

#include <cstddef>

#include "persistence/zzmsg.h"
#include "persistence/zzsort.h"

namespace zzorg {

inline void RefuseAdd(const char* org, const void* e)
{
    ZZmsgSS(23, org, ZZobjArg(e));
    ZZstatus |= kZZnotDisconnected;
}

// A delete of an object that is not in the ring it names: the walk came back to its start.
inline void NotAMember(const char* org)
{
    ZZmsgS(45, org);
    ZZstatus |= kZZnotDisconnected;
}

// The member whose link L designates e, walking from start; null (after reporting) when the walk
// comes back to start without finding one, or meets a broken ring.
template <class T, T* T::*L> T* Predecessor(const char* org, T* start, T* e)
{
    T* x = start;
    do {
        T* next = x->*L;
        if (next == e)
            return x;
        if (!next)
            break;
        x = next;
    } while (x != start);
    NotAMember(org);
    return nullptr;
}

template <class T, class M> std::ptrdiff_t LinkOffset(T* e, M T::*link)
{
    return reinterpret_cast<char*>(&(e->*link)) - reinterpret_cast<char*>(e);
}

template <class C> int CompareThunk(void* ctx, void* a, void* b)
{
    return (*static_cast<int (**)(C*, C*)>(ctx))(static_cast<C*>(a), static_cast<C*>(b));
}

} // namespace zzorg

class ZZorg {
public:
    explicit constexpr ZZorg(const char* name) : name_(name) {}
    const char* Name() const { return name_; }

private:
    const char* name_;
};

// ---- ring ---------------------------------------------------------------------------------------

template <class T, T* T::*F> class ZZring : public ZZorg {
public:
    using ZZorg::ZZorg;

    // e becomes the member right after the handle; the handle stays (e itself for a null handle).
    T* Add(T* handle, T* e)
    {
        if (!e || e->*F) {
            zzorg::RefuseAdd(Name(), e);
            return handle;
        }
        if (!handle) {
            e->*F = e;
            return e;
        }
        e->*F = handle->*F;
        handle->*F = e;
        return handle;
    }

    // Unlinks e; the new handle is null when e was alone, e's predecessor when e was the handle.
    T* Delete(T* handle, T* e)
    {
        if (!e || !(e->*F))
            return handle;
        T* pred = handle ? zzorg::Predecessor<T, F>(Name(), handle, e) : nullptr;
        if (!pred) {
            if (!handle)
                zzorg::NotAMember(Name());
            return handle;
        }
        T* next = e->*F;
        e->*F = nullptr;
        if (next == e)
            return nullptr;
        pred->*F = next;
        return handle == e ? pred : handle;
    }

    static T* Next(T* e) { return e ? e->*F : nullptr; }
};

// ---- collection ---------------------------------------------------------------------------------

template <class P, class C, C* P::*Cl, C* C::*S> class ZZcollection : public ZZorg {
public:
    using ZZorg::ZZorg;

    // The child becomes the first child; the last child is unchanged.
    void Add(P* parent, C* child)
    {
        if (!parent || !child || child->*S) {
            zzorg::RefuseAdd(Name(), child);
            return;
        }
        C* last = parent->*Cl;
        if (!last) {
            parent->*Cl = child;
            child->*S = child;
            return;
        }
        child->*S = last->*S;
        last->*S = child;
    }

    void Delete(P* parent, C* child)
    {
        if (!child || !parent || !(child->*S))
            return;
        C* last = parent->*Cl;
        C* pred = last ? zzorg::Predecessor<C, S>(Name(), last, child) : nullptr;
        if (!pred) {
            if (!last)
                zzorg::NotAMember(Name());
            return;
        }
        C* next = child->*S;
        child->*S = nullptr;
        if (next == child) {
            parent->*Cl = nullptr;
            return;
        }
        pred->*S = next;
        if (last == child)
            parent->*Cl = pred;
    }

    // Reorders the children ascending by compare; the greatest becomes the last child.
    void Sort(int (*compare)(C*, C*), P* parent)
    {
        C* last = parent ? parent->*Cl : nullptr;
        if (!last)
            return;
        parent->*Cl = static_cast<C*>(
            ZZringSortWith(last, zzorg::LinkOffset(last, S), &zzorg::CompareThunk<C>, &compare));
    }

    static C* Last(const P* parent) { return parent ? parent->*Cl : nullptr; }
    static C* First(const P* parent) { return parent && parent->*Cl ? parent->*Cl->*S : nullptr; }
    static C* Next(const C* child) { return child ? child->*S : nullptr; }
    static void SetLast(P* parent, C* child) { parent->*Cl = child; }

    // Walks first to last; the element returned may be deleted before the next call.
    class Iterator {
    public:
        explicit Iterator(const P* parent) : last_(Last(parent)), next_(last_ ? last_->*S : nullptr) {}
        C* Next()
        {
            C* e = next_;
            if (!e)
                return nullptr;
            if (e == last_)
                last_ = next_ = nullptr;
            else
                next_ = e->*S;
            return e;
        }

    private:
        C* last_;
        C* next_;
    };
};

// ---- double collection --------------------------------------------------------------------------

template <class P, class C, C* P::*Cl, C* C::*F, C* C::*B, P* C::*Pl = nullptr>
class ZZdoubleCollection : public ZZorg {
public:
    using ZZorg::ZZorg;

    class Iterator;

    // The child becomes the first child; the last child is unchanged.
    void Add(P* parent, C* child)
    {
        if (!parent || !child || child->*F) {
            zzorg::RefuseAdd(Name(), child);
            return;
        }
        C* last = parent->*Cl;
        if (!last) {
            parent->*Cl = child;
            child->*F = child->*B = child;
        } else {
            LinkBefore(last->*F, child);
        }
        if constexpr (Pl != nullptr)
            child->*Pl = parent;
        Retarget(child->*F, child);
    }

    // Links the child directly in front of x; the last child is unchanged.
    void Insert(C* x, C* child)
    {
        if (!child || child->*F) {
            ZZmsgSS(24, Name(), ZZobjArg(child));
            ZZstatus |= kZZnotDisconnected;
            return;
        }
        if (!x) {
            ZZmsgS(44, Name());
            ZZstatus |= kZZnotDisconnected;
            return;
        }
        LinkBefore(x, child);
        if constexpr (Pl != nullptr)
            child->*Pl = x->*Pl;
        Retarget(x, child);
    }

    void Delete(P* parent, C* child)
    {
        if (!parent || !child || !(child->*F))
            return;
        for (Iterator* it = iterators_; it; it = it->older_)
            if (it->next_ == child) {
                if (child == parent->*Cl)
                    it->parent_ = nullptr, it->next_ = nullptr;
                else
                    it->next_ = child->*F;
            }
        if (child->*F == child) {
            parent->*Cl = nullptr;
        } else {
            child->*B->*F = child->*F;
            child->*F->*B = child->*B;
            if (parent->*Cl == child)
                parent->*Cl = child->*B;
        }
        child->*F = child->*B = nullptr;
        if constexpr (Pl != nullptr)
            child->*Pl = nullptr;
    }

    // With a parent link the parent is the child's own (a child without one changes nothing).
    void Delete(C* child)
        requires(Pl != nullptr)
    {
        if (child)
            Delete(child->*Pl, child);
    }

    static C* Last(const P* parent) { return parent ? parent->*Cl : nullptr; }
    static C* First(const P* parent) { return parent && parent->*Cl ? parent->*Cl->*F : nullptr; }
    static C* Next(const C* child) { return child ? child->*F : nullptr; }
    static C* Prev(const C* child) { return child ? child->*B : nullptr; }
    static P* Parent(const C* child)
        requires(Pl != nullptr)
    {
        return child ? child->*Pl : nullptr;
    }
    static void SetLast(P* parent, C* child) { parent->*Cl = child; }

    // A live walk from the first child to the last, built on the caller's stack; iterators end in
    // the reverse order of their start.
    class Iterator {
    public:
        Iterator(ZZdoubleCollection& org, P* parent) : org_(org), parent_(parent), older_(org.iterators_)
        {
            if (older_)
                older_->newer_ = this;
            org.iterators_ = this;
        }
        ~Iterator()
        {
            if (older_)
                older_->newer_ = newer_;
            if (newer_)
                newer_->older_ = older_;
            else
                org_.iterators_ = older_;
        }
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        C* Next()
        {
            C* last = parent_ ? parent_->*Cl : nullptr;
            C* e = next_ ? next_ : (last ? last->*F : nullptr);
            if (!e)
                return nullptr;
            if (e == last)
                parent_ = nullptr, next_ = nullptr;
            else
                next_ = e->*F;
            return e;
        }

    private:
        friend class ZZdoubleCollection;
        ZZdoubleCollection& org_;
        P* parent_;
        C* next_ = nullptr;
        Iterator* newer_ = nullptr;
        Iterator* older_;
    };

private:
    static void LinkBefore(C* x, C* child)
    {
        child->*F = x;
        child->*B = x->*B;
        x->*B->*F = child;
        x->*B = child;
    }
    // Iterators about to return `from` return the element now in front of it first.
    void Retarget(C* from, C* to)
    {
        for (Iterator* it = iterators_; it; it = it->older_)
            if (it->next_ == from)
                it->next_ = to;
    }

    Iterator* iterators_ = nullptr;
};

// ---- tree ---------------------------------------------------------------------------------------

template <class T, T* T::*S, T* T::*Cl, T* T::*Pl> class ZZtree : public ZZorg {
public:
    using ZZorg::ZZorg;

    // The child becomes the parent's first child; the last child is unchanged.
    void Add(T* parent, T* child)
    {
        if (!parent || !child || child->*Pl || child->*S) {
            zzorg::RefuseAdd(Name(), child);
            return;
        }
        T* last = parent->*Cl;
        if (!last) {
            parent->*Cl = child;
            child->*S = child;
        } else {
            child->*S = last->*S;
            last->*S = child;
        }
        child->*Pl = parent;
    }

    // Unlinks the child from its parent; it keeps its own children.
    void Delete(T* child)
    {
        if (!child)
            return;
        if (T* parent = child->*Pl) {
            if (child->*S == child || !(child->*S)) {
                if (parent->*Cl == child)
                    parent->*Cl = nullptr;
            } else if (T* pred = zzorg::Predecessor<T, S>(Name(), parent->*Cl ? parent->*Cl : child, child)) {
                pred->*S = child->*S;
                if (parent->*Cl == child)
                    parent->*Cl = pred;
            } else {
                return;
            }
        }
        child->*S = nullptr;
        child->*Pl = nullptr;
    }

    static T* Parent(const T* e) { return e ? e->*Pl : nullptr; }
    static T* Last(const T* e) { return e ? e->*Cl : nullptr; }
    static T* First(const T* e) { return e && e->*Cl ? e->*Cl->*S : nullptr; }
    static T* Next(const T* e) { return e ? e->*S : nullptr; }
    static void SetLast(T* parent, T* child) { parent->*Cl = child; }
};

// ---- graph --------------------------------------------------------------------------------------

template <class N, class E, E* N::*Ee, E* E::*S, E* E::*R, N* E::*Y, N* E::*X> class ZZgraph : public ZZorg {
public:
    using ZZorg::ZZorg;

    struct Pair {
        N* from;
        N* to;
    };

    // A walk of one node's edges: from the edge after the node's entry edge round to the entry.
    class Iterator {
    public:
        Iterator(ZZgraph& org, N* node)
            : org_(org), node_(node), entry_(node ? node->*Ee : nullptr),
              next_(entry_ ? org.Next(*this, entry_) : nullptr)
        {
        }
        E* Next()
        {
            E* e = next_;
            if (!e)
                return nullptr;
            other_ = e->*X == node_ ? (e->*Y ? e->*Y : node_) : e->*X;
            next_ = e == entry_ ? nullptr : org_.Next(*this, e);
            return e;
        }
        N* Node() const { return node_; }
        // The node at the other end of the edge returned last (the node itself for a self edge).
        N* Other() const { return other_; }
        // The other end of the edge that Next(iterator, edge) found last.
        N* Found() const { return found_; }

    private:
        friend class ZZgraph;
        ZZgraph& org_;
        N* node_;
        N* found_ = nullptr;
        N* other_ = nullptr;
        E* entry_;
        E* next_;
    };

    void Add(const Pair& pair, E* edge)
    {
        if (!edge || !pair.from || edge->*X || edge->*Y || edge->*R || edge->*S) {
            zzorg::RefuseAdd(Name(), edge);
            return;
        }
        edge->*X = pair.from;
        LinkInto(pair.from, edge, R);
        if (pair.to && pair.to != pair.from) {
            edge->*Y = pair.to;
            LinkInto(pair.to, edge, S);
        }
    }

    void Delete(E* edge)
    {
        if (!edge)
            return;
        if (edge->*X && edge->*R)
            Unlink(edge->*X, edge, R);
        if (edge->*Y && edge->*S)
            Unlink(edge->*Y, edge, S);
        edge->*X = edge->*Y = nullptr;
        edge->*R = edge->*S = nullptr;
    }

    // The edge after `edge` in the ring of the iterator's node; null when the node is no end of it.
    E* Next(Iterator& it, E* edge)
    {
        if (!edge)
            return nullptr;
        E* next = Step(it.node_, edge);
        if (next)
            it.found_ = next->*X == it.node_ ? next->*Y : next->*X;
        return next;
    }

    // The node's walks start after `edge` and end with it; the node must be an end of the edge.
    void Set(N* node, E* edge) { node->*Ee = edge; }

    static N* From(const E* e) { return e ? e->*X : nullptr; }
    static N* To(const E* e) { return e ? e->*Y : nullptr; }

private:
    static E* Step(N* node, E* edge)
    {
        if (edge->*X == node)
            return edge->*R;
        if (edge->*Y == node)
            return edge->*S;
        return nullptr;
    }
    static E* E::*LinkFor(N* node, E* edge) { return edge->*X == node ? R : S; }

    static void LinkInto(N* node, E* edge, E* E::*own)
    {
        E* entry = node->*Ee;
        if (!entry) {
            node->*Ee = edge;
            edge->*own = edge;
            return;
        }
        E* E::*link = LinkFor(node, entry);
        edge->*own = entry->*link;
        entry->*link = edge;
    }

    void Unlink(N* node, E* edge, E* E::*own)
    {
        if (edge->*own == edge) {
            if (node->*Ee == edge)
                node->*Ee = nullptr;
            return;
        }
        E* x = edge;
        do {
            E* E::*link = LinkFor(node, x);
            E* next = x->*link;
            if (next == edge) {
                x->*link = edge->*own;
                if (node->*Ee == edge)
                    node->*Ee = edge->*own;
                return;
            }
            if (!next)
                break;
            x = next;
        } while (x != edge);
        zzorg::NotAMember(Name());
    }
};

// ---- one-to-one links ---------------------------------------------------------------------------

// A single owning pointer (a drawing tool to its data, a palette item to its sub-items, a hash
// table member to its owner): Set refuses a second link, leaving the first.
template <class A, class B, B* A::*L> class ZZlink : public ZZorg {
public:
    using ZZorg::ZZorg;

    void Set(A* a, B* b)
    {
        if (!a)
            return;
        if (a->*L) {
            zzorg::RefuseAdd(Name(), a);
            return;
        }
        a->*L = b;
    }
    static B* Get(const A* a) { return a ? a->*L : nullptr; }
    // Clears the link; answers what it held.
    static B* Remove(A* a)
    {
        if (!a)
            return nullptr;
        B* b = a->*L;
        a->*L = nullptr;
        return b;
    }
};

// A pair of pointers, one in each object (a zoom window and its canvas): Link refuses when either
// side is already linked.
template <class A, class B, B* A::*Fw, A* B::*Bk> class ZZlinkPair : public ZZorg {
public:
    using ZZorg::ZZorg;

    void Link(A* a, B* b)
    {
        if (!a || !b)
            return;
        if (a->*Fw || b->*Bk) {
            zzorg::RefuseAdd(Name(), a->*Fw ? static_cast<const void*>(a) : static_cast<const void*>(b));
            return;
        }
        a->*Fw = b;
        b->*Bk = a;
    }
    static B* Get(const A* a) { return a ? a->*Fw : nullptr; }
    static A* GetBack(const B* b) { return b ? b->*Bk : nullptr; }
    // Clears both sides.
    static void Unlink(A* a)
    {
        if (!a)
            return;
        if (B* b = a->*Fw)
            b->*Bk = nullptr;
        a->*Fw = nullptr;
    }
};

// A text line's owned buffer: setting a second buffer is refused with SS 10 (the old text and the
// new), leaving the first.
template <class A, char* A::*Nl> class ZZbufferLink : public ZZorg {
public:
    using ZZorg::ZZorg;

    void Set(A* a, char* buffer)
    {
        if (!a)
            return;
        if (a->*Nl) {
            ZZmsgSS(10, a->*Nl, buffer ? buffer : "");
            ZZstatus |= kZZnotDisconnected;
            return;
        }
        a->*Nl = buffer;
    }
    static char* Get(const A* a) { return a ? a->*Nl : nullptr; }
    static char* Remove(A* a)
    {
        if (!a)
            return nullptr;
        char* b = a->*Nl;
        a->*Nl = nullptr;
        return b;
    }
};
