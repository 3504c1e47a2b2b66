#include "app/lcldb.h"
#include "bch/bchclsat.h"
#include "bch/bchcls.h"
#include "bch/bchclsrl.h"
#include "bch/bchmodel.h"
#include "sampledb.h"

namespace {

DVBchClsSpec* AddClass(DVLclDBData* store, const char* name, const char* resp)
{
    auto* c = new DVBchClsSpec;
    store->GetMngr()->Add(c);
    c->SetNameString(name, '\n');
    c->SetResp(resp, '\n');
    return c;
}

void AddAttr(DVBchClsSpec* c, const char* name, const char* type, uint8_t expCtrl)
{
    auto* a = new DVBchClsAttr;
    a->SetName(name);
    a->SetClass(type);
    a->SetExpCtrl(expCtrl);
    c->StampAttr(a);
    c->Attributes.Append(a);
}

void AddOp(DVBchClsSpec* c, const char* name, const char* ret, const char* args)
{
    auto* op = new DVBchClsOp;
    op->SetName(name);
    op->SetRetClass(ret);
    op->SetArgs(args);
    op->SetExpCtrl(0);
    c->StampOp(op);
    c->Operations.Append(op);
}

DVBchClsRelSpec* Relate(DVLclDBData* store, uint8_t kind, DVBchClsSpec* from, DVBchClsSpec* to)
{
    auto* r = new DVBchClsRelSpec;
    store->GetMngr()->Add(r);
    r->SetKind(kind);
    r->Connect(from, to);
    return r;
}

}  // namespace

void SeedSampleClasses(DVLclDBData* store)
{
    if (store == nullptr || store->GetMngr() == nullptr)
        return;
    RegisterBchModelClasses();
    DVBchClsSpec* account = AddClass(store, "Account", "Keeps a balance.");
    AddAttr(account, "balance", "long", 2);
    AddAttr(account, "number", "int", 1);
    AddOp(account, "Deposit", "void", "long amount");
    AddOp(account, "Balance", "long", "");
    DVBchClsSpec* savings = AddClass(store, "Savings Account", "An account that earns interest.");
    AddAttr(savings, "rate", "double", 2);
    AddOp(savings, "AddInterest", "void", "");
    DVBchClsSpec* bank = AddClass(store, "Bank", "Holds the accounts of its customers.");
    AddOp(bank, "Open", "Account*", "const char* owner");
    Relate(store, kRelInheritance, savings, account);
    DVBchClsRelSpec* has = Relate(store, kRelHas, bank, account);
    has->SetNameString("accounts", '\n');
    has->SetTrgCard("0..n");
    bank->Upgrade();
}
