// The members of a class specification: attributes (DVBchClsAttr in a DVBchClsAttrCol) and
// operations (DVBchClsOp in a DVBchClsOpCol), their display lines and qualifier words, and the
// cardinality parser that decides how a Has relation becomes a data member.
//
// Stored image of an attribute or an operation (68 bytes, little-endian, pointers are saved
// addresses):
//   offset  attribute            operation
//   0       next member (link)   next member (link)
//   4       Name       (8)       Name       (8)
//   12      Def        (8)       Def        (8)
//   20      Class      (8)       RetClass   (8)
//   28      Qual       (8)       Args       (8)
//   36      ExpCtrl    (1+3)     Qual       (8)
//   40      DefExpr    (8)
//   44                           ExpCtrl    (1+3)
//   48      SessionId  (4)       SessionId  (4)
//   52      LclId      (4)       LclId      (4)
//   56      SpAttr     (4)       SpAttr     (4)
//   60      UserImplementation (8, both)
// A member list is 8 bytes: the last member (the organisation's entry), Count. ASCII data lines:
// "%lu %ld %ld %u" for a member, "%d" for a list.
//
// A list owns its members; list order is the order of appending.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dvstring.h"
#include "framework/dvtext.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "platform/toolkit/toolkit.h"

class DVBchClsModel;

// Export control of attributes, operations and relation ends: 0 public, 1 protected, 2 private,
// 3 implementation. A value beyond 3 (only a damaged store holds one) reads as implementation.
const char* ExpCtrlName(uint32_t expCtrl);
// "", "| ", "|| ", "||| ".
const char* ExpCtrlMark(uint32_t expCtrl);

// Attribute qualifier flags.
enum : uint32_t { kAttrConst = 1, kAttrStatic = 2 };
// Operation qualifier flags.
enum : uint32_t {
    kOpStatic = 1,
    kOpVirtual = 2,
    kOpPureVirtual = 4,
    kOpInline = 8,
    kOpConst = 0x10,
    kOpConstructor = 0x20,
    kOpDestructor = 0x40,
};
// SpAttr bits of members.
enum : uint32_t {
    kAttrFromRelation = 1,    // attribute standing for a Has relation
    kAttrUserImpl = 2,        // attribute written as its user implementation
    kOpUserImpl = 1,          // operation written as its user implementation
};

// ---- attributes -----------------------------------------------------------------------------

class DVBchClsAttr {
public:
    ZZ_PERSISTENT(DVBchClsAttr, 80)
    ZZ_STATIC_TYPE(DVBchClsAttr)
    static void ZZparts(ZZpartRecorder& r, const DVBchClsAttr* o)
    {
        r.Part(&o->Name);
        r.Part(&o->Def);
        r.Part(&o->Class);
        r.Part(&o->Qual);
        r.Part(&o->DefExpr);
        r.Part(&o->UserImplementation);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsAttr& o)
    {
        ZZfieldOf(v, "ExpCtrl", 36, ZZfmt::LU, o.ExpCtrl);
        ZZfieldOf(v, "SessionId", 48, ZZfmt::LD, o.SessionId);
        ZZfieldOf(v, "LclId", 52, ZZfmt::LD, o.LclId);
        ZZfieldOf(v, "SpAttr", 56, ZZfmt::U, o.SpAttr);
    }
    explicit DVBchClsAttr(ZZregTag t)
        : Name(t), Def(t), Class(t), Qual(t), DefExpr(t), UserImplementation(t)
    {
        ZZrecordLayout(this);
    }

    DVBchClsAttr* aZZsDVBchClsAttrs;   // next attribute of the list (DVBchClsAttrs)
    static constexpr auto ZZfirstPtr = &DVBchClsAttr::aZZsDVBchClsAttrs;

    DVBchClsAttr();
    // Copies every field but the list link.
    DVBchClsAttr(const DVBchClsAttr& other);
    DVBchClsAttr& operator=(const DVBchClsAttr& other);
    ~DVBchClsAttr();

    // Setters clear the field, then store a text that is neither null nor empty; getters answer
    // "" for an unset field. The name is answered as the rule of names makes it (Utf8AsName): as
    // the code has it and every dialog and list shows it, whatever the store holds (Name).
    void SetName(const char* text);
    void SetClass(const char* text);
    void SetDefExpr(const char* text);
    void SetUserImplementation(const char* text);
    std::string GetName() const;
    const char* GetClass() const;
    const char* GetDefExpr() const;
    const char* GetUserImplementation() const;

    void SetDef(const char* text, char sep) { Def.SetText(text, sep); }
    DVString GetDef(char sep) const;

    // Qualifier words from and to flags (kAttrConst, kAttrStatic).
    void SetQual(uint32_t flags);
    uint32_t GetQual() const;
    const char* GetQualText() const;

    uint8_t GetExpCtrl() const { return ExpCtrl; }
    void SetExpCtrl(uint8_t v) { ExpCtrl = v; }
    const char* GetExpCtrlMark() const { return ExpCtrlMark(ExpCtrl); }
    const char* GetExpCtrlName() const { return ExpCtrlName(ExpCtrl); }
    int32_t GetSessionId() const { return SessionId; }
    void SetSessionId(int32_t v) { SessionId = v; }
    int32_t GetLclId() const { return LclId; }
    void SetLclId(int32_t v) { LclId = v; }
    uint32_t GetSpAttr() const { return SpAttr; }
    void SetSpAttr(uint32_t v) { SpAttr = v; }
    bool IsFromRelation() const { return (SpAttr & kAttrFromRelation) != 0; }

    // The display line: export-control mark, prefix, then "name : class = default", the user
    // implementation or "(Unspecified)".
    void GetText(DVString& out, const char* prefix) const;

    DVTextLine Name;
    DVText Def;
    DVTextLine Class;
    DVTextLine Qual;
    uint8_t ExpCtrl;
    DVTextLine DefExpr;
    int32_t SessionId;
    int32_t LclId;
    uint32_t SpAttr;
    DVTextLine UserImplementation;

private:
    void CopyFields(const DVBchClsAttr& other);
};

class DVBchClsAttrCol {
public:
    ZZ_PERSISTENT(DVBchClsAttrCol, 79)
    ZZ_STATIC_TYPE(DVBchClsAttrCol)
    static void ZZparts(ZZpartRecorder&, const DVBchClsAttrCol*) {}
    static void ZZfields(ZZfieldVisitor& v, DVBchClsAttrCol& o) { ZZfieldOf(v, "Count", 4, ZZfmt::D, o.Count); }
    explicit DVBchClsAttrCol(ZZregTag) { ZZrecordLayout(this); }

    DVBchClsAttr* aZZcDVBchClsAttrs;   // the last attribute (DVBchClsAttrs); null when empty
    static constexpr auto ZZfirstPtr = &DVBchClsAttrCol::aZZcDVBchClsAttrs;
    int32_t Count;

    DVBchClsAttrCol();
    DVBchClsAttrCol(const DVBchClsAttrCol& other);
    DVBchClsAttrCol& operator=(const DVBchClsAttrCol& other);
    ~DVBchClsAttrCol();

    int32_t GetCount() const { return Count; }
    // Takes ownership and appends; a null member is ignored.
    void Append(DVBchClsAttr* member);
    // Unlinks, counts down and deletes the member.
    void Remove(DVBchClsAttr* member);
    // Removes and deletes n members from index first on; nothing unless 0 <= first and the range
    // ends inside the list.
    void RemoveRange(int32_t first, int32_t n);
    void RemoveRelationAttr(int32_t sessionId, int32_t lclId);
    // The member that stands for the relation with these ids, or null.
    DVBchClsAttr* FindRelationAttr(int32_t sessionId, int32_t lclId) const;
    DVBchClsAttr* GetAt(int32_t index) const;
    void MoveAt(int32_t index, DVBchClsAttrCol& other);
    void MoveAll(DVBchClsAttrCol& other);
    // One display line per member (relation-derived ones through owner's relation text); null
    // when the list cannot be created.
    SLIST MakeSList(const DVBchClsModel* owner, const char* prefix) const;

    DVBchClsAttr* First() const;
    DVBchClsAttr* Next(const DVBchClsAttr* member) const;
};

inline ZZcollection<DVBchClsAttrCol, DVBchClsAttr, &DVBchClsAttrCol::aZZcDVBchClsAttrs,
                    &DVBchClsAttr::aZZsDVBchClsAttrs>
    DVBchClsAttrs{"DVBchClsAttrs"};

// ---- operations -----------------------------------------------------------------------------

class DVBchClsOp {
public:
    ZZ_PERSISTENT(DVBchClsOp, 78)
    ZZ_STATIC_TYPE(DVBchClsOp)
    static void ZZparts(ZZpartRecorder& r, const DVBchClsOp* o)
    {
        r.Part(&o->Name);
        r.Part(&o->Def);
        r.Part(&o->RetClass);
        r.Part(&o->Args);
        r.Part(&o->Qual);
        r.Part(&o->UserImplementation);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsOp& o)
    {
        ZZfieldOf(v, "ExpCtrl", 44, ZZfmt::LU, o.ExpCtrl);
        ZZfieldOf(v, "SessionId", 48, ZZfmt::LD, o.SessionId);
        ZZfieldOf(v, "LclId", 52, ZZfmt::LD, o.LclId);
        ZZfieldOf(v, "SpAttr", 56, ZZfmt::U, o.SpAttr);
    }
    explicit DVBchClsOp(ZZregTag t) : Name(t), Def(t), RetClass(t), Args(t), Qual(t), UserImplementation(t)
    {
        ZZrecordLayout(this);
    }

    DVBchClsOp* aZZsDVBchClsOps;   // next operation of the list (DVBchClsOps)
    static constexpr auto ZZfirstPtr = &DVBchClsOp::aZZsDVBchClsOps;

    DVBchClsOp();
    DVBchClsOp(const DVBchClsOp& other);
    DVBchClsOp& operator=(const DVBchClsOp& other);
    ~DVBchClsOp();

    // The name as the rule of names makes it, as for an attribute.
    void SetName(const char* text);
    void SetRetClass(const char* text);
    void SetArgs(const char* text);
    void SetUserImplementation(const char* text);
    std::string GetName() const;
    const char* GetRetClass() const;
    const char* GetArgs() const;
    const char* GetUserImplementation() const;

    void SetDef(const char* text, char sep) { Def.SetText(text, sep); }
    DVString GetDef(char sep) const;

    void SetQual(uint32_t flags);
    uint32_t GetQual() const;
    const char* GetQualText() const;

    uint8_t GetExpCtrl() const { return ExpCtrl; }
    void SetExpCtrl(uint8_t v) { ExpCtrl = v; }
    const char* GetExpCtrlMark() const { return ExpCtrlMark(ExpCtrl); }
    const char* GetExpCtrlName() const { return ExpCtrlName(ExpCtrl); }
    int32_t GetSessionId() const { return SessionId; }
    void SetSessionId(int32_t v) { SessionId = v; }
    int32_t GetLclId() const { return LclId; }
    void SetLclId(int32_t v) { LclId = v; }
    uint32_t GetSpAttr() const { return SpAttr; }
    void SetSpAttr(uint32_t v) { SpAttr = v; }

    // The display line: mark, prefix, then "name(args)" (the owner's C++ name for a constructor,
    // "~" and it for a destructor), the user implementation or "(Unspecified)".
    void GetText(DVString& out, const DVBchClsModel* owner, const char* prefix) const;

    DVTextLine Name;
    DVText Def;
    DVTextLine RetClass;
    DVTextLine Args;
    DVTextLine Qual;
    uint8_t ExpCtrl;
    int32_t SessionId;
    int32_t LclId;
    uint32_t SpAttr;
    DVTextLine UserImplementation;

private:
    void CopyFields(const DVBchClsOp& other);
};

class DVBchClsOpCol {
public:
    ZZ_PERSISTENT(DVBchClsOpCol, 77)
    ZZ_STATIC_TYPE(DVBchClsOpCol)
    static void ZZparts(ZZpartRecorder&, const DVBchClsOpCol*) {}
    static void ZZfields(ZZfieldVisitor& v, DVBchClsOpCol& o) { ZZfieldOf(v, "Count", 4, ZZfmt::D, o.Count); }
    explicit DVBchClsOpCol(ZZregTag) { ZZrecordLayout(this); }

    DVBchClsOp* aZZcDVBchClsOps;   // the last operation (DVBchClsOps); null when empty
    static constexpr auto ZZfirstPtr = &DVBchClsOpCol::aZZcDVBchClsOps;
    int32_t Count;

    DVBchClsOpCol();
    DVBchClsOpCol(const DVBchClsOpCol& other);
    DVBchClsOpCol& operator=(const DVBchClsOpCol& other);
    ~DVBchClsOpCol();

    int32_t GetCount() const { return Count; }
    void Append(DVBchClsOp* member);
    void Remove(DVBchClsOp* member);
    void RemoveRange(int32_t first, int32_t n);
    DVBchClsOp* GetAt(int32_t index) const;
    void MoveAt(int32_t index, DVBchClsOpCol& other);
    void MoveAll(DVBchClsOpCol& other);
    SLIST MakeSList(const DVBchClsModel* owner, const char* prefix) const;

    DVBchClsOp* First() const;
    DVBchClsOp* Next(const DVBchClsOp* member) const;
};

inline ZZcollection<DVBchClsOpCol, DVBchClsOp, &DVBchClsOpCol::aZZcDVBchClsOps, &DVBchClsOp::aZZsDVBchClsOps>
    DVBchClsOps{"DVBchClsOps"};

// ---- cardinality ----------------------------------------------------------------------------

// Codes of a parsed cardinality text.
enum : uint8_t {
    kCardNone = 0,         // no number and no name
    kCardFixed = 2,        // Min = Max, neither 0 nor 1
    kCardZero = 3,
    kCardOne = 4,
    kCardZeroMany = 5,
    kCardOneMany = 6,
    kCardZeroOne = 7,
    kCardRange = 8,        // any other bounded range
    kCardSomeMany = 9,     // Min 2 or more, unbounded
};

struct DVBchCardinality {
    uint8_t Code = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    // Parser state: the current and the look-ahead token and the read position.
    int TokKind = 0;
    int32_t TokValue = 0;
    const char* Pos = nullptr;
    int NextKind = 0;
    int32_t NextValue = 0;
};

// Numbers beyond 2147483647 count as 2147483647.
void ParseCardinality(DVBchCardinality& card, const char* text);

// Registers the four member classes with the persistence runtime.
void RegisterBchMemberClasses();
