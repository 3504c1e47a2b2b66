/*
 * Builds the sample category's classes directly in a local object store, without drawing them.
 * SeedSampleClasses creates the three class specs and the inheritance and Has relations through
 * the store's manager. FillSampleClasses then adds responsibilities, attributes, operations, and
 * the Has relation's name and target cardinality. The diagram-drawing code calls FillSampleClasses
 * on classes it drew itself.
 */
#include "repository/lcldb.h"
#include "project/bchclsat.h"
#include "project/bchcls.h"
#include "diagrams/bchclsrl.h"
#include "project/bchmodel.h"
#include "samplediagrams.h"

namespace {

DVBchClsSpec* AddClass(DVLclDBData* store, const char* name)
{
    // Each new spec is handed to the store's manager before it is named.
    auto* c = new DVBchClsSpec;
    store->GetMngr()->Add(c);
    c->SetNameString(name, '\n');
    return c;
}

void AddAttr(DVBchClsSpec* c, const char* name, const char* type, uint8_t expCtrl)
{
    auto* a = new DVBchClsAttr;
    a->SetName(name);
    a->SetClass(type);
    a->SetExpCtrl(expCtrl);
    // StampAttr runs before the attribute joins Attributes; StampOp does the same for operations.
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

void FillSampleClasses(DVBchClsSpec* account, DVBchClsSpec* savings, DVBchClsSpec* bank, DVBchClsRelSpec* has)
{
    account->SetResp("Keeps a balance.", '\n');
    // The last argument goes to SetExpCtrl; AddOp always passes 0.
    AddAttr(account, "balance", "long", 2);
    AddAttr(account, "number", "int", 1);
    AddOp(account, "Deposit", "void", "long amount");
    AddOp(account, "Balance", "long", "");
    savings->SetResp("An account that earns interest.", '\n');
    AddAttr(savings, "rate", "double", 2);
    AddOp(savings, "AddInterest", "void", "");
    bank->SetResp("Holds the accounts of its customers.", '\n');
    AddOp(bank, "Open", "Account*", "const char* owner");
    has->SetNameString("accounts", '\n');
    has->SetTrgCard("0..n");
    // Bank's member "accounts" is the one that connecting the Has relation put in place.
}

void SeedSampleClasses(DVLclDBData* store)
{
    // Without a store or its manager, nothing is made.
    if (store == nullptr || store->GetMngr() == nullptr)
        return;
    // Registers the relation classes before any relation spec is created.
    RegisterBchClsRelClasses();
    DVBchClsSpec* account = AddClass(store, "Account");
    DVBchClsSpec* savings = AddClass(store, "Savings Account");
    DVBchClsSpec* bank = AddClass(store, "Bank");
    Relate(store, kRelInheritance, savings, account);
    // The Has relation from Bank to Account is created here and handed straight to
    // FillSampleClasses, which names it.
    FillSampleClasses(account, savings, bank, Relate(store, kRelHas, bank, account));
}
