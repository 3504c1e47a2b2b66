// DVBchClsSpec: the class specification, the model object behind one class of a class diagram, a
// node of its category's local object store. DVBchClsSortedCol: classes in C++-name order for the
// specification report.
//
// Stored image (148 bytes, after the DVLclNode bytes 0-47; little-endian, pointers are saved
// addresses):
//   offset size  field                 offset size  field
//   48     1+3   Kind                  108    8     SpCmpl
//   52     8     Def (last line, n)    116    8     HdrFile
//   60     8     Resp                  124    8     BodyFile
//   68     8     Attributes            132    1     Persistence
//   76     8     Operations            133    1+2   Concurrency
//   84     8     Cons                  136    4     StateMachine
//   92     8     Param                 140    4     SpAttr
//   100    8     Card                  144    4     CodeGenAttr
// ASCII data line "%lu %lu %lu %ld %u %u": Kind, Persistence, Concurrency, StateMachine, SpAttr,
// CodeGenAttr.
#pragma once

#include <cstdint>

#include "project/bchclsat.h"
#include "project/bchmodel.h"
#include "repository/lcldb.h"

class DVBchClsRelSpec;

enum : int16_t {
    kKindCategory = 30051,
    kKindRelation = 30052,
    kKindClass = 30053,
    kExpTypeClass = 30055,
};

class DVBchClsSpec : public DVLclNode, public DVBchClsModel {
public:
    ZZ_PERSISTENT(DVBchClsSpec, 76)
    ZZ_VIRTUAL_TYPE(DVBchClsSpec)
    static void ZZparts(ZZpartRecorder& r, const DVBchClsSpec* o)
    {
        r.Part<DVLclNode>(o);
        r.Part(&o->Def);
        r.Part(&o->Resp);
        r.Part(&o->Attributes);
        r.Part(&o->Operations);
        r.Part(&o->Cons);
        r.Part(&o->Param);
        r.Part(&o->Card);
        r.Part(&o->SpCmpl);
        r.Part(&o->HdrFile);
        r.Part(&o->BodyFile);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsSpec& o)
    {
        ZZfieldOf(v, "Kind", 48, ZZfmt::LU, o.Kind);
        ZZfieldOf(v, "Persistence", 132, ZZfmt::LU, o.Persistence);
        ZZfieldOf(v, "Concurrency", 133, ZZfmt::LU, o.Concurrency);
        ZZfieldOf(v, "StateMachine", 136, ZZfmt::LD, o.StateMachine);
        ZZfieldOf(v, "SpAttr", 140, ZZfmt::U, o.SpAttr);
        ZZfieldOf(v, "CodeGenAttr", 144, ZZfmt::U, o.CodeGenAttr);
    }
    explicit DVBchClsSpec(ZZregTag t)
        : DVLclNode(t), Def(t), Resp(t), Attributes(t), Operations(t), Cons(t), Param(t), Card(t), SpCmpl(t),
          HdrFile(t), BodyFile(t)
    {
        ZZrecordLayout(this);
    }
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;

    DVBchClsSpec();
    ~DVBchClsSpec() override;

    // ---- the local object
    int16_t GetType() override { return kKindClass; }
    // The name as the base sets it; the file names follow the C++ name while both are empty.
    void SetNameString(const char* text, char separator) override;
    // The diagram editor's names for renaming and for the exported class of an imported one.
    using DVLclNode::SetName;
    void SetName(const char* text, char separator) { SetNameString(text, separator); }
    DVBchClsSpec* GetOriginal(RefCntObj& holder) { return GetExportedClass(holder); }
    void FillExpObj(DVExpObjRecData& record) override;
    bool MatchesExpObj(const DVExpObjRecData& record) override;
    void Upgrade() override;
    // Its own, its attributes' and its operations'.
    int32_t HighestSessionId(bool belowTheTop) override;

    // ---- setters (mark the store changed)
    void SetKind(uint8_t v);
    void SetPersistence(uint8_t v);
    void SetConcurrency(uint8_t v);
    void SetStateMachine(int32_t v);
    void SetSpAttr(uint32_t v);
    void SetCodeGenAttr(uint32_t v);
    void SetDef(const char* text, char sep);
    void SetResp(const char* text, char sep);
    void SetCons(const char* text);
    void SetParam(const char* text);
    void SetCard(const char* text);
    void SetSpCmpl(const char* text);
    void SetHdrFile(const char* text);
    void SetBodyFile(const char* text);
    void SetAttributes(const DVBchClsAttrCol& list);
    void SetOperations(const DVBchClsOpCol& list);
    int32_t GetStateMachine() const { return StateMachine; }
    uint32_t GetSpAttr() const { return SpAttr; }
    uint32_t GetCodeGenAttr() const { return CodeGenAttr; }
    DVString GetDef(char sep) const;

    bool IsEqual(const DVBchClsSpec& other) const;
    void Assign(const DVBchClsSpec& other);
    // The exported class behind an imported one; holder keeps its store loaded. Null otherwise.
    DVBchClsSpec* GetExportedClass(RefCntObj& holder);
    // Give a new member the store's session and the next id; false when no id is left (told in a
    // box, kErrIO pending).
    bool StampAttr(DVBchClsAttr* attr);
    bool StampOp(DVBchClsOp* op);

    // ---- source directory and generation
    // The category's source directory (asked for when none is stored) in dir; false without one
    // or when it cannot be entered. The current directory stays as it was.
    bool CheckSrcDir(DVString& dir);
    bool CheckSrcDir()
    {
        DVString dir;
        return CheckSrcDir(dir);
    }
    void MakeBackups();
    void GenerateCode();
    void OpenHeader();
    void OpenBody();

    // ---- what the writers read
    DVString GetCppName() const override;
    DVString GetShownName() const override;
    int32_t GetClsSessionId() const override { return SessionId; }
    int32_t GetClsLclId() const override { return LclId; }
    uint8_t GetClsAccess() const override { return Access; }
    uint8_t GetKind() const override { return Kind; }
    uint8_t GetPersistence() const override { return Persistence; }
    uint8_t GetConcurrency() const override { return Concurrency; }
    DVString GetResp(char sep) const override;
    const char* GetParam() const override;
    const char* GetCons() const override;
    const char* GetCard() const override;
    const char* GetSpCmpl() const override;
    const char* GetHdrFile() const override;
    const char* GetBodyFile() const override;
    DVBchClsAttrCol& GetAttributes() override { return Attributes; }
    DVBchClsOpCol& GetOperations() override { return Operations; }
    void GetRelations(std::vector<DVBchRelModel*>& out) const override;
    int32_t GetClsGroupId() const override { return GetGroupId(); }
    bool IsMarked() const override { return (Flags & 1) != 0; }
    void SetMarked(bool on) override { Flags = static_cast<uint8_t>(on ? (Flags | 1) : (Flags & ~1)); }
    DVBchClsModel* GetExportedModel(RefCntObj& holder) override { return GetExportedClass(holder); }

    uint8_t Kind;
    DVText Def;
    DVText Resp;
    DVBchClsAttrCol Attributes;
    DVBchClsOpCol Operations;
    DVTextLine Cons;
    DVTextLine Param;
    DVTextLine Card;
    DVTextLine SpCmpl;
    DVTextLine HdrFile;
    DVTextLine BodyFile;
    uint8_t Persistence;
    uint8_t Concurrency;
    int32_t StateMachine;
    uint32_t SpAttr;
    uint32_t CodeGenAttr;
};

class DVBchClsSortedCol : public DVLclObjSortedCol {
public:
    ZZ_PERSISTENT(DVBchClsSortedCol, 75)
    ZZ_VIRTUAL_TYPE(DVBchClsSortedCol)
    static void ZZparts(ZZpartRecorder& r, const DVBchClsSortedCol* o) { r.Part<DVLclObjSortedCol>(o); }
    static void ZZfields(ZZfieldVisitor&, DVBchClsSortedCol&) {}
    explicit DVBchClsSortedCol(ZZregTag t) : DVLclObjSortedCol(t) { ZZrecordLayout(this); }
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;

    DVBchClsSortedCol();
    ~DVBchClsSortedCol() override;
    // Case-insensitive order of the C++ names, empty names first.
    void Sort() override;
    static int CompareNames(DVLclObjPtr* a, DVLclObjPtr* b);
};

// Registers the class model's persistent classes (with the members). The relations between classes
// and the categories are the diagrams' (RegisterBchClsRelClasses).
void RegisterBchModelClasses();
