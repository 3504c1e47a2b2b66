// DVBchClsRelSpec: the model object of a relation between two classes or two categories, an edge
// of the category's local object store from its source end (the from node) to its target end.
//
// Stored image (148 bytes, after the DVLclEdge bytes 0-55): 56 Kind (1+3), 60 Def (8), 68 SrcCard,
// 76 TrgCard, 84 SrcRoles, 92 TrgRoles, 100 SrcKey, 108 TrgKey, 116 SrcCons, 124 TrgCons (8 each),
// 132 SrcAccess, 133 TrgAccess, 134 HasBy (1 each, 1 unused), 136 SpAttr (4), 140
// UserImplementation (8). ASCII data line "%lu %lu %lu %lu %u": Kind, SrcAccess, TrgAccess, HasBy,
// SpAttr.
#pragma once

#include <cstdint>

#include "project/bchmodel.h"
#include "repository/lcldb.h"

class DVBchClsRelSpec : public DVLclEdge, public DVBchRelModel {
public:
    ZZ_PERSISTENT(DVBchClsRelSpec, 73)
    ZZ_VIRTUAL_TYPE(DVBchClsRelSpec)
    static void ZZparts(ZZpartRecorder& r, const DVBchClsRelSpec* o)
    {
        r.Part<DVLclEdge>(o);
        r.Part(&o->Def);
        r.Part(&o->SrcCard);
        r.Part(&o->TrgCard);
        r.Part(&o->SrcRoles);
        r.Part(&o->TrgRoles);
        r.Part(&o->SrcKey);
        r.Part(&o->TrgKey);
        r.Part(&o->SrcCons);
        r.Part(&o->TrgCons);
        r.Part(&o->UserImplementation);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsRelSpec& o)
    {
        ZZfieldOf(v, "Kind", 56, ZZfmt::LU, o.Kind);
        ZZfieldOf(v, "SrcAccess", 132, ZZfmt::LU, o.SrcAccess);
        ZZfieldOf(v, "TrgAccess", 133, ZZfmt::LU, o.TrgAccess);
        ZZfieldOf(v, "HasBy", 134, ZZfmt::LU, o.HasBy);
        ZZfieldOf(v, "SpAttr", 136, ZZfmt::U, o.SpAttr);
    }
    explicit DVBchClsRelSpec(ZZregTag t)
        : DVLclEdge(t), Def(t), SrcCard(t), TrgCard(t), SrcRoles(t), TrgRoles(t), SrcKey(t), TrgKey(t), SrcCons(t),
          TrgCons(t), UserImplementation(t)
    {
        ZZrecordLayout(this);
    }
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;

    DVBchClsRelSpec();
    ~DVBchClsRelSpec() override;

    int16_t GetType() override { return 30052; }
    // A Has relation between two classes keeps one relation-derived attribute in its source
    // class: made on connecting, deleted on disconnecting. A reconnection that keeps the source
    // class puts the attribute back where it stood.
    void Connected() override;
    void Disconnecting() override;
    // The rules of the relation's kind between two model objects (classes or categories); a
    // refusal shows its message in an error box. Asked of a temporary object only.
    bool CanConnect(DVLclObj* from, DVLclObj* to) override;

    // ---- setters (mark the store changed)
    void SetKind(uint8_t v);
    void SetSrcAccess(uint8_t v);
    void SetTrgAccess(uint8_t v);
    void SetHasBy(uint8_t v);
    void SetSpAttr(uint32_t v);
    void SetFlags(uint32_t v) { SetSpAttr(v); }
    void SetDef(const char* text, char sep);
    void SetSrcCard(const char* text);
    void SetTrgCard(const char* text);
    void SetSrcRoles(const char* text);
    void SetTrgRoles(const char* text);
    void SetSrcKey(const char* text);
    void SetTrgKey(const char* text);
    void SetSrcCons(const char* text);
    void SetTrgCons(const char* text);
    void SetUserImplementation(const char* text);
    uint8_t GetKind() const { return Kind; }
    uint32_t GetSpAttr() const { return SpAttr; }
    DVString GetSrcCard() const;
    uint8_t GetSrcAccess() const { return SrcAccess; }
    // A new heap copy of the definition, lines joined by sep; the caller frees it.
    char* GetDef(char sep) const;
    const char* GetTrgAccessMark() const;
    static const char* GetKindName(uint32_t kind);
    // The access mark of the target, the prefix, then the name and " : " with the target class's
    // C++ name; the user implementation or "(Unspecified)" while that is empty.
    void GetText(DVString& out, const char* prefix) const override;

    // ---- what the writers read
    uint8_t GetRelKind() const override { return Kind; }
    DVBchClsModel* GetFromClass() const override;
    DVBchClsModel* GetToClass() const override;
    uint8_t GetTrgAccess() const override { return TrgAccess; }
    uint8_t GetHasBy() const override { return HasBy; }
    uint32_t GetFlags() const override { return SpAttr; }
    int32_t GetRelSessionId() const override { return SessionId; }
    int32_t GetRelLclId() const override { return LclId; }
    DVString GetRelCppName() const override;
    DVString GetTrgCard() const override;
    DVString GetSrcRoles() const override;
    DVString GetTrgRoles() const override;
    DVString GetSrcKey() const override;
    DVString GetTrgKey() const override;
    DVString GetSrcCons() const override;
    DVString GetTrgCons() const override;
    DVString GetUserImplementation() const override;
    DVString GetRelDef(char sep) const override;

    uint8_t Kind;
    DVText Def;
    DVTextLine SrcCard;
    DVTextLine TrgCard;
    DVTextLine SrcRoles;
    DVTextLine TrgRoles;
    DVTextLine SrcKey;
    DVTextLine TrgKey;
    DVTextLine SrcCons;
    DVTextLine TrgCons;
    uint8_t SrcAccess;
    uint8_t TrgAccess;
    uint8_t HasBy;
    uint32_t SpAttr;
    DVTextLine UserImplementation;

private:
    // Where the relation-derived attribute stood when the edge last left the graph; run time only.
    int32_t attrOwner_ = 0;   // LclId of the source class, 0 for none
    int32_t attrIndex_ = -1;
};

// Registers the class model's persistent classes with the relation between classes and the category
// specification (RegisterBchModelClasses, RegisterBchCatClasses): what a category's store holds.
void RegisterBchClsRelClasses();
