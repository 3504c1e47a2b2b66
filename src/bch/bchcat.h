// DVBchCatSpec: the model object of a category drawn in a class diagram, a node of the local
// object store of the group whose diagram shows it. Its ExpId names the document group record the
// category stands for (0 while it exists only in the diagram).
//
// Stored image (64 bytes, after the DVLclNode bytes 0-47): 48 group record handle (never stored),
// 52 Def (8), 60 Global (1+3). ASCII data line "%lu": Global.
#pragma once

#include <cstdint>

#include "app/lcldb.h"
#include "gnrl/refcnt.h"

class DVBchCatSpec : public DVLclNode {
public:
    ZZ_PERSISTENT(DVBchCatSpec, 71)
    ZZ_VIRTUAL_TYPE(DVBchCatSpec)
    static void ZZparts(ZZpartRecorder& r, const DVBchCatSpec* o)
    {
        r.Part<DVLclNode>(o);
        r.Part(&o->Def);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchCatSpec& o) { ZZfieldOf(v, "Global", 60, ZZfmt::LU, o.Global); }
    explicit DVBchCatSpec(ZZregTag t) : DVLclNode(t), Def(t) { ZZrecordLayout(this); }
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;

    DVBchCatSpec();
    ~DVBchCatSpec() override;

    int16_t GetType() override { return 30051; }

    // True when a chain of one or more Using relations leads from this category to target. Every
    // category is searched once, so the answer comes at once on any store, cycles included.
    bool HasUsingPath(DVLclObj* target);

    // Each marks the owning store changed.
    void SetDef(const char* text, char sep);
    void SetGlobal(uint8_t flag);
    // A new heap copy of the definition, lines joined by sep; the caller frees it.
    char* GetDef(char sep) const;
    uint8_t GetGlobal() const { return Global; }
    RefCntObj& GetGroupRecord() { return Group; }

    RefCntObj Group;   // the document group record named by ExpId; run time only
    DVText Def;
    uint8_t Global;
};

void RegisterBchCatClasses();
