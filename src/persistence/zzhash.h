// Hash-table organisations: the parent's array pointer designates a runtime array whose slots are
// the buckets; the members of a bucket form a ring through their f link (null = in no table), the
// bucket designating the member added first. The entry count lives in the header's increment
// field and the bucket count in its last index. Tables never grow. Hash and key compare come from
// the table's users: hash(member, buckets) -> bucket, compare(a, b) -> 0 for equal keys.
#pragma once

#include <cassert>

#include "persistence/zzarray.h"
#include "persistence/zzmsg.h"
#include "persistence/zzorg.h"

template <class P, class M, ZZarray* P::*A, M* M::*F> class ZZhashTable : public ZZorg {
public:
    using Hash = int (*)(M* member, int buckets);
    using Compare = int (*)(M* a, M* b);

    constexpr ZZhashTable(const char* name, const char* memberClass, Hash hash, Compare compare)
        : ZZorg(name), memberClass_(memberClass), hash_(hash), compare_(compare)
    {
    }

    void Form(P* parent, int buckets)
    {
        if (!parent)
            return;
        if (parent->*A) {
            ZZmsgS(26, Name());
            ZZstatus |= kZZnotDisconnected;
            return;
        }
        ZZarray* a = ZZarrayForm(buckets, 0, 4, "char *", memberClass_);
        if (!a)
            return;
        a->last = buckets;
        parent->*A = a;
    }

    M* Get(P* parent, M* probe)
    {
        ZZarray* a = parent ? parent->*A : nullptr;
        if (!a) {
            ZZmsgS(46, Name());
            return nullptr;
        }
        if (!probe)
            return nullptr;
        M* head = Bucket(a, Index(a, probe));
        for (M* e = head; e;) {
            if (compare_(e, probe) == 0)
                return e;
            e = e->*F;
            if (e == head)
                break;
        }
        return nullptr;
    }

    // Non-zero when added; 0 when a member with an equal key is already there (nothing changes).
    int Add(P* parent, M* member)
    {
        ZZarray* a = parent ? parent->*A : nullptr;
        if (!a) {
            ZZmsgS(27, Name());
            ZZstatus |= kZZnotDisconnected;
            return 0;
        }
        if (!member || member->*F) {
            ZZmsgSS(30, ZZobjArg(member), Name());
            ZZstatus |= kZZnotDisconnected;
            return 0;
        }
        int i = Index(a, member);
        M* head = Bucket(a, i);
        if (!head) {
            member->*F = member;
            ZZarraySetPtr(a, i, member);
        } else {
            for (M* e = head;;) {
                if (compare_(e, member) == 0)
                    return 0;
                e = e->*F;
                if (e == head || !e)
                    break;
            }
            member->*F = head->*F;
            head->*F = member;
        }
        ++a->incr;
        return 1;
    }

    // The member's key must be the one it was added with.
    void Delete(P* parent, M* member)
    {
        ZZarray* a = parent ? parent->*A : nullptr;
        if (!member || !(member->*F) || !a)
            return;
        int i = Index(a, member);
        M* head = Bucket(a, i);
        M* pred = head ? zzorg::Predecessor<M, F>(Name(), head, member) : nullptr;
        if (!pred) {
            if (!head)
                zzorg::NotAMember(Name());
            return;
        }
        M* next = member->*F;
        if (head == member)
            ZZarraySetPtr(a, i, next == member ? nullptr : next);
        pred->*F = next;
        member->*F = nullptr;
        --a->incr;
    }

    // The bucket count, *entries the entry count; 0 and 0 without a table.
    static int Size(const P* parent, int* entries)
    {
        const ZZarray* a = parent ? parent->*A : nullptr;
        if (entries)
            *entries = a ? a->incr : 0;
        return a ? a->slots : 0;
    }

    static M* Slot(const P* parent, int i)
    {
        const ZZarray* a = parent ? parent->*A : nullptr;
        return static_cast<M*>(ZZarrayPtr(a, i));
    }

    // Disconnects every member (members are not freed) and frees the table.
    void Free(P* parent)
    {
        if (!parent || !(parent->*A))
            return;
        ZZarray* a = parent->*A;
        for (int i = 0; i < a->slots; ++i) {
            // Links are cleared as they are met, so a broken ring ends at a cleared member.
            M* head = Bucket(a, i);
            for (M* e = head; e;) {
                M* next = e->*F;
                e->*F = nullptr;
                e = next == head ? nullptr : next;
            }
        }
        parent->*A = ZZarrayFree(a, -1);
    }

    static M* Next(const M* member) { return member ? member->*F : nullptr; }

private:
    static M* Bucket(const ZZarray* a, int i) { return static_cast<M*>(ZZarrayPtr(a, i)); }
    int Index(const ZZarray* a, M* member) const
    {
        int i = hash_(member, a->slots);
        assert(i >= 0 && i < a->slots && "hash function answered a bucket outside the table");
        return i;
    }

    const char* memberClass_;
    Hash hash_;
    Compare compare_;
};
