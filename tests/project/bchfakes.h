// Small in-memory classes and relations that stand for the class model's store objects: the
// writers' tests and benchmark build the model they need from them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/refcnt.h"
#include "project/bchclsat.h"
#include "project/bchmodel.h"

class FakeCls;

// Relation whose getters each return a public field, so a test sets a field and the writer sees
// it.
class FakeRel : public DVBchRelModel {
public:
    FakeRel(uint8_t kind, FakeCls* from, FakeCls* to) : kind(kind), from(from), to(to) {}
    uint8_t GetRelKind() const override { return kind; }
    DVBchClsModel* GetFromClass() const override;
    DVBchClsModel* GetToClass() const override;
    uint8_t GetTrgAccess() const override { return trgAccess; }
    uint8_t GetHasBy() const override { return hasBy; }
    uint32_t GetFlags() const override { return flags; }
    int32_t GetRelSessionId() const override { return sid; }
    int32_t GetRelLclId() const override { return lid; }
    // The stored name passes through MakeCppName before it is returned.
    DVString GetRelCppName() const override { return MakeCppName(name.c_str()); }
    DVString GetTrgCard() const override { return trgCard.c_str(); }
    // texts holds, in order, source roles, key and constraints, then target roles, key and
    // constraints.
    DVString GetSrcRoles() const override { return texts[0].c_str(); }
    DVString GetSrcKey() const override { return texts[1].c_str(); }
    DVString GetSrcCons() const override { return texts[2].c_str(); }
    DVString GetTrgRoles() const override { return texts[3].c_str(); }
    DVString GetTrgKey() const override { return texts[4].c_str(); }
    DVString GetTrgCons() const override { return texts[5].c_str(); }
    DVString GetUserImplementation() const override { return userImpl.c_str(); }
    DVString GetRelDef(char) const override { return def.c_str(); }

    uint8_t kind;
    // Either end may be null; the class getters then return the other end.
    FakeCls* from;
    FakeCls* to;
    uint8_t trgAccess = 0, hasBy = 0;
    uint32_t flags = 0;
    // Set by FakeModel::Connect unless a test overrides them.
    int32_t sid = 0, lid = 0;
    std::string name, trgCard, userImpl, def;
    std::string texts[6];
};

class FakeCls : public DVBchClsModel {
public:
    // Session and local ids default to 1 and 2; header and body file names start as the class's
    // C++ name.
    explicit FakeCls(std::string name, int32_t sid = 1, int32_t lid = 2) : name(std::move(name)), sid(sid), lid(lid)
    {
        hdr = body = MakeCppName(this->name.c_str()).CStr();
    }
    DVString GetCppName() const override { return MakeCppName(name.c_str()); }
    DVString GetShownName() const override { return name.c_str(); }
    int32_t GetClsSessionId() const override { return sid; }
    int32_t GetClsLclId() const override { return lid; }
    uint8_t GetClsAccess() const override { return access; }
    uint8_t GetKind() const override { return kind; }
    uint8_t GetPersistence() const override { return persistence; }
    uint8_t GetConcurrency() const override { return concurrency; }
    DVString GetResp(char) const override { return resp.c_str(); }
    const char* GetParam() const override { return param.c_str(); }
    const char* GetCons() const override { return cons.c_str(); }
    const char* GetCard() const override { return card.c_str(); }
    const char* GetSpCmpl() const override { return spCmpl.c_str(); }
    const char* GetHdrFile() const override { return hdr.c_str(); }
    const char* GetBodyFile() const override { return body.c_str(); }
    DVBchClsAttrCol& GetAttributes() override { return attrs; }
    DVBchClsOpCol& GetOperations() override { return ops; }
    void GetRelations(std::vector<DVBchRelModel*>& out) const override
    {
        // Appends, leaving anything already in out.
        for (FakeRel* r : rels)
            out.push_back(r);
    }
    int32_t GetClsGroupId() const override { return group; }
    bool IsMarked() const override { return marked; }
    void SetMarked(bool on) override { marked = on; }
    // Exports only with access 2; the reference argument is not used.
    DVBchClsModel* GetExportedModel(RefCntObj&) override { return access == 2 ? exported : nullptr; }

    // Each new member takes the class's session id and the next local id, 101 for the first.
    DVBchClsAttr* AddAttr(const char* n, const char* type, uint8_t exp = 0, uint32_t qual = 0,
                          const char* defExpr = nullptr)
    {
        auto* a = new DVBchClsAttr;
        a->SetName(n);
        a->SetClass(type);
        a->SetExpCtrl(exp);
        a->SetQual(qual);
        a->SetDefExpr(defExpr);
        a->SetSessionId(sid);
        a->SetLclId(++nextId);
        attrs.Append(a);
        return a;
    }
    // Draws from the same counter as AddAttr, so within one class attributes and operations never
    // share a local id.
    DVBchClsOp* AddOp(const char* n, const char* ret, const char* args, uint32_t qual = 0, uint8_t exp = 0)
    {
        auto* o = new DVBchClsOp;
        o->SetName(n);
        o->SetRetClass(ret);
        o->SetArgs(args);
        o->SetQual(qual);
        o->SetExpCtrl(exp);
        o->SetSessionId(sid);
        o->SetLclId(++nextId);
        ops.Append(o);
        return o;
    }

    std::string name;
    int32_t sid, lid;
    uint8_t access = 0, kind = 0, persistence = 0, concurrency = 0;
    std::string resp, param, cons, card, spCmpl, hdr, body;
    // GetAttributes and GetOperations hand out these same objects, so changes through the model
    // interface show here.
    DVBchClsAttrCol attrs;
    DVBchClsOpCol ops;
    // Raw pointers to relations that the FakeModel which made them owns, so that model must
    // outlive any use of them.
    std::vector<FakeRel*> rels;
    int32_t group = 0x2A;
    bool marked = false;
    FakeCls* exported = nullptr;
    int32_t nextId = 100;
};

// With one end null both getters return the other end, so the relation acts as a self relation on
// it.
inline DVBchClsModel* FakeRel::GetFromClass() const { return from ? from : to; }
inline DVBchClsModel* FakeRel::GetToClass() const { return to ? to : from; }

// Owns the relations it connects; each is added to both ends (once for a self relation).
class FakeModel {
public:
    // The session id comes from the source class, or 0 without one; a zero lid picks 500 plus the
    // new count, so the first relation gets 501 and the second 502.
    FakeRel* Connect(uint8_t kind, FakeCls* from, FakeCls* to, int32_t lid = 0)
    {
        rels_.push_back(std::make_unique<FakeRel>(kind, from, to));
        FakeRel* r = rels_.back().get();
        r->sid = from ? from->sid : 0;
        r->lid = lid ? lid : 500 + static_cast<int32_t>(rels_.size());
        if (from)
            from->rels.push_back(r);
        if (to && to != from)
            to->rels.push_back(r);
        return r;
    }

private:
    // Owns every relation; their addresses stay fixed as the vector grows, since only the owning
    // pointers move.
    std::vector<std::unique_ptr<FakeRel>> rels_;
};

