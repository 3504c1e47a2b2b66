// Relation and category model objects in a category's local store: relation defaults, setters and
// texts, the Has relation's attribute in its source class, the rules between two model objects,
// Using paths between categories, and both kept whole by a save and reload in ASCII.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "diagrams/bchclsrl.h"
#include "project/bchcls.h"
#include "repository/lcldb_fixture.h"

namespace {

class BchRel : public LclDBTest {
protected:
    void SetUp() override
    {
        LclDBTest::SetUp();
        RegisterBchClsRelClasses();
        db = NewStore();
        db->InitHeader("LocalDB");
    }
    DVBchClsSpec* Cls(const char* name, uint8_t kind = 0)
    {
        auto* c = static_cast<DVBchClsSpec*>(AddObj(db, name, new DVBchClsSpec));
        c->Kind = kind;
        return c;
    }
    DVBchCatSpec* Cat(const char* name) { return static_cast<DVBchCatSpec*>(AddObj(db, name, new DVBchCatSpec)); }
    DVBchClsRelSpec* Rel(uint8_t kind, DVLclNode* from, DVLclNode* to, const char* name = "")
    {
        auto* r = static_cast<DVBchClsRelSpec*>(AddObj(db, name, new DVBchClsRelSpec));
        r->SetKind(kind);
        r->Connect(from, to);
        return r;
    }
    std::string Text(const DVBchClsRelSpec* r, const char* prefix = "")
    {
        DVString s;
        r->GetText(s, prefix);
        return s.CStr();
    }
    // The error boxes shown since question number from.
    static std::vector<std::string> Errors(size_t from = 0)
    {
        std::vector<std::string> out;
        const auto& all = xvtp_questions();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].kind == XvtAskKind::Error)
                out.push_back(all[i].text);
        return out;
    }
    // The relation-derived attributes of a class, as "SessionId/LclId" in list order, plain ones
    // as their names.
    static std::vector<std::string> Attrs(DVBchClsSpec* c)
    {
        std::vector<std::string> out;
        for (DVBchClsAttr* a = c->Attributes.First(); a; a = c->Attributes.Next(a))
            out.push_back(a->IsFromRelation() ? "rel" + std::to_string(a->LclId) : a->GetName());
        return out;
    }
    DVLclDBData* db = nullptr;
};

TEST_F(BchRel, DefaultsSettersAndNames)
{
    DVBchClsRelSpec r;
    EXPECT_EQ(r.GetKind(), 0);
    EXPECT_EQ(r.GetFlags(), 0xE0u);
    EXPECT_EQ(r.GetSrcAccess(), 0);
    EXPECT_EQ(r.GetTrgAccess(), 0);
    EXPECT_EQ(r.GetHasBy(), 0);
    EXPECT_EQ(r.Access, DVLclObj::kAccessLocal);
    EXPECT_STREQ(r.GetSrcCard().CStr(), "");
    std::unique_ptr<char[]> def(r.GetDef('|'));
    EXPECT_STREQ(def.get(), "");

    r.SetSrcCard("1..n");
    EXPECT_STREQ(r.GetSrcCard().CStr(), "1..n");
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        r.SetSrcCard("x");
        r.SetSrcCard(empty);
        EXPECT_STREQ(r.GetSrcCard().CStr(), "");
    }
    r.SetTrgRoles("owner");
    r.SetUserImplementation("List<T>");
    r.SetDef("one|two", '|');
    r.SetFlags(0x1FF);
    def.reset(r.GetDef('\n'));
    EXPECT_STREQ(def.get(), "one\ntwo");
    EXPECT_STREQ(r.GetTrgRoles().CStr(), "owner");
    EXPECT_STREQ(r.GetUserImplementation().CStr(), "List<T>");
    EXPECT_EQ(r.GetFlags(), 0x1FFu);

    const char* marks[] = {"", "| ", "|| ", "||| "};
    const char* words[] = {"public", "protected", "private", "implementation"};
    for (uint8_t a = 0; a < 4; ++a) {
        r.SetTrgAccess(a);
        EXPECT_STREQ(r.GetTrgAccessMark(), marks[a]);
        EXPECT_STREQ(r.GetTrgAccessName(), words[a]);
    }
    const char* kinds[] = {"Association", "Using", "Has", "Inheritance", "Instantiation", "Metaclass"};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_STREQ(DVBchClsRelSpec::GetKindName(k), kinds[k]);
}

TEST_F(BchRel, TextOfARelation)
{
    DVBchCatSpec* p = Cat("P");
    DVBchCatSpec* q = Cat("Q");
    DVBchClsSpec* order = Cls("Order");
    DVBchClsSpec* stock = Cls("Stock Item");
    DVBchClsSpec* unnamed = Cls("");

    DVBchClsRelSpec* cats = Rel(kRelAssociation, p, q);
    EXPECT_EQ(Text(cats), "(Unspecified)");
    cats->SetTrgAccess(3);
    EXPECT_EQ(Text(cats), "||| (Unspecified)");
    cats->SetTrgAccess(0);
    cats->SetUserImplementation("Impl");
    EXPECT_EQ(Text(cats), "(Unspecified)");   // the override flag is off
    cats->SetFlags(cats->GetFlags() | kRelOverride);
    EXPECT_EQ(Text(cats, "> "), "> Impl");

    // A named target class always gives " : " and its C++ name, the relation named or not.
    DVBchClsRelSpec* has = Rel(kRelHas, order, stock, "items");
    has->SetTrgAccess(2);
    EXPECT_EQ(Text(has), "|| items : Stock_Item");
    DVBchClsRelSpec* anon = Rel(kRelAssociation, stock, order);
    anon->SetFlags(anon->GetFlags() | kRelOverride);
    anon->SetUserImplementation("Impl");
    EXPECT_EQ(Text(anon), " : Order");
    // An unnamed target class adds nothing; then the override stands in.
    DVBchClsRelSpec* toAnon = Rel(kRelAssociation, order, unnamed);
    toAnon->SetFlags(toAnon->GetFlags() | kRelOverride);
    toAnon->SetUserImplementation("Impl");
    EXPECT_EQ(Text(toAnon), "Impl");
    // A relation out of the graph has only its name.
    DVBchClsRelSpec loose;
    EXPECT_EQ(Text(&loose), "(Unspecified)");
}

TEST_F(BchRel, HasRelationKeepsOneAttributeInItsSourceClass)
{
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsSpec* c = Cls("C");
    for (const char* n : {"first", "last"}) {
        auto* attr = new DVBchClsAttr;
        attr->SetName(n);
        a->Attributes.Append(attr);
    }
    // Other kinds make none.
    for (uint8_t kind : {kRelAssociation, kRelUsing, kRelInheritance})
        Rel(kind, a, b);
    EXPECT_EQ(Attrs(a), (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(Attrs(b).empty());

    DVBchClsRelSpec* has = Rel(kRelHas, a, b);
    const std::string mine = "rel" + std::to_string(has->LclId);
    ASSERT_EQ(Attrs(a), (std::vector<std::string>{"first", "last", mine}));
    EXPECT_EQ(a->Attributes.GetAt(2)->SessionId, has->SessionId);
    EXPECT_EQ(a->Attributes.GetAt(2)->SpAttr, 1u);
    EXPECT_TRUE(Attrs(b).empty());

    // The user orders the list; reconnecting the target keeps the attribute where it stands.
    a->Attributes.MoveAt(2, a->Attributes);   // (no move onto itself)
    DVBchClsAttrCol tmp;
    a->Attributes.MoveAt(1, tmp);   // "last" goes to the end: first, rel, last
    tmp.MoveAll(a->Attributes);
    ASSERT_EQ(Attrs(a), (std::vector<std::string>{"first", mine, "last"}));
    has->Disconnect();
    EXPECT_EQ(Attrs(a), (std::vector<std::string>{"first", "last"}));
    has->Connect(a, c);
    EXPECT_EQ(Attrs(a), (std::vector<std::string>{"first", mine, "last"}));
    // A new source class gets it at its end; the old one loses it.
    has->Disconnect();
    has->Connect(c, a);
    EXPECT_EQ(Attrs(a), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(Attrs(c), (std::vector<std::string>{mine}));
    // To a category end: no attribute.
    has->Disconnect();
    has->Connect(c, Cat("K"));
    EXPECT_TRUE(Attrs(c).empty());
    has->Disconnect();
    has->Disconnect();   // harmless out of the graph
}

// The upgrade of an older store gives each Has relation leaving a class its member, and only
// where the class lacks it: a class never declares a relation's member twice, however often the
// store is upgraded.
TEST_F(BchRel, UpgradeAddsAHasRelationsMemberOnlyWhereTheClassLacksIt)
{
    DVBchClsSpec* bank = Cls("Bank");
    DVBchClsSpec* account = Cls("Account");
    DVBchClsRelSpec* accounts = Rel(kRelHas, bank, account);
    DVBchClsRelSpec* branches = Rel(kRelHas, bank, Cls("Branch"));
    Rel(kRelHas, account, bank);   // leaves Account: none for Bank
    const std::string a = "rel" + std::to_string(accounts->LclId), b = "rel" + std::to_string(branches->LclId);
    ASSERT_EQ(Attrs(bank), (std::vector<std::string>{a, b}));
    bank->Upgrade();
    EXPECT_EQ(Attrs(bank), (std::vector<std::string>{a, b}));
    // A store of the first version held no such members: the upgrade adds the missing one.
    bank->Attributes.RemoveRelationAttr(branches->SessionId, branches->LclId);
    bank->Upgrade();
    bank->Upgrade();
    EXPECT_EQ(Attrs(bank), (std::vector<std::string>{a, b}));
    // Connecting a relation whose member the class holds adds none.
    accounts->Connected();
    EXPECT_EQ(Attrs(bank), (std::vector<std::string>{a, b}));
}

TEST_F(BchRel, ClassGoingFirstLeavesItsRelationsHarmless)
{
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsRelSpec* has = Rel(kRelHas, a, b);
    has->AddShpAddr(1, 10);
    a->AddShpAddr(1, 11);
    b->AddShpAddr(1, 12);
    // The classes' last shapes go first (a Clear in collection order): each leaves the graph.
    a->RemoveShpAddr(11);
    EXPECT_FALSE(has->IsConnected());
    b->RemoveShpAddr(12);
    has->Disconnect();
    const int32_t id = has->LclId;
    has->RemoveShpAddr(10);   // its last shape: the relation deletes itself
    EXPECT_EQ(db->GetMngr()->FindByLclId(id), nullptr);
}

TEST_F(BchRel, AsciiStoreKeepsEveryField)
{
    gUserConfig.SetLong("Document", "SaveASCII", 1);
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsRelSpec* r = Rel(kRelHas, a, b, "parts\nof it");
    r->SetDef("line one|line two", '|');
    r->SetSrcCard("1");
    r->SetTrgCard("0..n");
    r->SetSrcRoles("whole");
    r->SetTrgRoles("part");
    r->SetSrcKey("k1");
    r->SetTrgKey("k2");
    r->SetSrcCons("c1");
    r->SetTrgCons("c2");
    r->SetUserImplementation("std::vector<B>");
    r->SetSrcAccess(1);
    r->SetTrgAccess(3);
    r->SetHasBy(1);
    r->SetFlags(0x3FF);
    DVBchCatSpec* k = Cat("Kat");
    k->SetDef("about|it", '|');
    k->SetGlobal(1);
    const int32_t rid = r->LclId, kid = k->LclId;
    r->AddShpAddr(1, 1);
    k->AddShpAddr(1, 2);
    a->AddShpAddr(1, 3);
    b->AddShpAddr(1, 4);
    db->DoSave();
    ASSERT_EQ(gError.GetCode(), 0);
    EXPECT_EQ(ReadAll(StorePath())[1], 'A');

    DVLclDBData* back = LoadStore();
    auto* r2 = static_cast<DVBchClsRelSpec*>(back->GetMngr()->FindByLclId(rid));
    ASSERT_NE(r2, nullptr);
    ASSERT_EQ(r2->GetType(), 30052);
    EXPECT_EQ(NameOf(r2), "parts\nof it");
    std::unique_ptr<char[]> def(r2->GetDef('|'));
    EXPECT_STREQ(def.get(), "line one|line two");
    EXPECT_EQ(r2->GetKind(), kRelHas);
    for (auto [got, want] : std::vector<std::pair<DVString, const char*>>{
             {r2->GetSrcCard(), "1"}, {r2->GetTrgCard(), "0..n"}, {r2->GetSrcRoles(), "whole"},
             {r2->GetTrgRoles(), "part"}, {r2->GetSrcKey(), "k1"}, {r2->GetTrgKey(), "k2"},
             {r2->GetSrcCons(), "c1"}, {r2->GetTrgCons(), "c2"}, {r2->GetUserImplementation(), "std::vector<B>"}})
        EXPECT_STREQ(got.CStr(), want);
    EXPECT_EQ(r2->GetSrcAccess(), 1);
    EXPECT_EQ(r2->GetTrgAccess(), 3);
    EXPECT_EQ(r2->GetHasBy(), 1);
    EXPECT_EQ(r2->GetFlags(), 0x3FFu);
    // Loading connects without running the hook: the stored attribute is the only one.
    auto* a2 = static_cast<DVBchClsSpec*>(r2->GetEnds().from);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->Attributes.GetCount(), 1);
    auto* k2 = static_cast<DVBchCatSpec*>(back->GetMngr()->FindByLclId(kid));
    ASSERT_NE(k2, nullptr);
    ASSERT_EQ(k2->GetType(), 30051);
    def.reset(k2->GetDef('|'));
    EXPECT_STREQ(def.get(), "about|it");
    EXPECT_EQ(k2->GetGlobal(), 1);
    EXPECT_EQ(NameOf(k2), "Kat");
}

// Every rule between two model objects, in the order asked, with the message of the first one
// that refuses and the accepted twin beside it.
TEST_F(BchRel, RulesBetweenModelObjects)
{
    enum { kClass = 0, kParam = 1, kMeta = 2, kInst = 3, kUtil = 4, kParamUtil = 5, kInstUtil = 6 };
    DVBchClsSpec* cls = Cls("Class");
    DVBchClsSpec* cls2 = Cls("Class2");
    DVBchClsSpec* param = Cls("Param", kParam);
    DVBchClsSpec* meta = Cls("Meta", kMeta);
    DVBchClsSpec* inst = Cls("Inst", kInst);
    DVBchClsSpec* util = Cls("Util", kUtil);
    DVBchClsSpec* paramUtil = Cls("ParamUtil", kParamUtil);
    DVBchClsSpec* instUtil = Cls("InstUtil", kInstUtil);
    DVBchClsSpec* imported = Cls("Imported");
    imported->Access = DVLclObj::kAccessImported;
    DVBchClsSpec* sub = Cls("Sub");
    DVBchClsSpec* super = Cls("Super");
    Rel(kRelInheritance, sub, super);
    DVBchCatSpec* p = Cat("P");
    DVBchCatSpec* q = Cat("Q");
    DVBchCatSpec* r = Cat("R");
    DVBchCatSpec* s = Cat("S");
    Rel(kRelUsing, p, q);
    Rel(kRelUsing, q, r);
    DVBchCatSpec* copy1 = Cat("Exported");
    DVBchCatSpec* copy2 = Cat("Exported");
    copy1->ExpId = copy2->ExpId = 40;
    DVLclObj plain;

    struct Case {
        uint8_t kind;
        DVLclObj* from;
        DVLclObj* to;
        const char* message;   // null: allowed
    };
    const Case cases[] = {
        {kRelAssociation, &plain, cls, "Invalid start node"},
        {kRelAssociation, cls, &plain, "Invalid end node"},
        {kRelAssociation, cls, p, "A category cannot be connected to a class"},
        {kRelUsing, p, cls, "A category cannot be connected to a class"},
        // between categories
        {kRelAssociation, p, s, "Only Using relation allowed between categories"},
        {kRelHas, p, s, "Only Using relation allowed between categories"},
        {kRelUsing, p, s, nullptr},
        {kRelUsing, p, p, "Relation to self not allowed"},
        {kRelUsing, copy1, copy2, "Relation to self not allowed"},
        {kRelUsing, p, q, "Relation already exists"},
        {kRelUsing, r, p, "Cyclic using relationship not allowed"},
        {kRelUsing, q, p, "Cyclic using relationship not allowed"},
        {kRelUsing, p, r, nullptr},
        // between classes
        {kRelHas, imported, cls, "Relations cannot start at an imported class"},
        {kRelHas, cls, imported, nullptr},
        {kRelInstantiation, cls, param, "Instantiation relation must start at an instantiated class"},
        {kRelInstantiation, inst, param, nullptr},
        {kRelInstantiation, instUtil, paramUtil, nullptr},
        {kRelMetaclass, param, meta, "Metaclass relation must start at a class"},
        {kRelMetaclass, cls, meta, nullptr},
        {kRelInheritance, util, cls, "Inheritance relation cannot start at a utility class"},
        {kRelInheritance, sub, super, "Relation already exists"},
        {kRelHas, sub, super, nullptr},   // other kinds may stand beside it
        {kRelInstantiation, inst, cls, "Instantiation relation must end at a parameterized class"},
        {kRelInstantiation, instUtil, param, "Instantiation relation must end at a parameterized class utility"},
        {kRelMetaclass, cls, cls2, "Metaclass relation must end at a metaclass"},
        {kRelInheritance, cls, cls, "Inheritance relation to self not allowed"},
        {kRelUsing, cls, cls, nullptr},
        {kRelAssociation, cls, cls, nullptr},
        {kRelHas, cls, cls, nullptr},
        {kRelInheritance, cls, util, "Inheritance relation must not end at utility class"},
        {kRelHas, cls, paramUtil, "Has relation must not end at utility class"},
        {kRelAssociation, cls, util, nullptr},
        {kRelUsing, cls, instUtil, nullptr},
        {kRelInheritance, super, sub, "Circular inheritance not allowed"},
        {kRelInheritance, cls, cls2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DVBchClsRelSpec::GetKindName(c.kind)) + " " + NameOf(c.from) + " -> " +
                     NameOf(c.to));
        const size_t seen = xvtp_questions().size();
        DVBchClsRelSpec test;
        test.Kind = c.kind;
        const int32_t count = db->ChangeCount;
        EXPECT_EQ(test.CanConnect(c.from, c.to), c.message == nullptr);
        EXPECT_EQ(Errors(seen), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(db->ChangeCount, count);
    }
}

TEST_F(BchRel, UsingPathsEndOnEveryStore)
{
    DVBchCatSpec* p = Cat("P");
    DVBchCatSpec* q = Cat("Q");
    DVBchCatSpec* r = Cat("R");
    DVBchCatSpec* alone = Cat("Alone");
    Rel(kRelUsing, p, q);
    Rel(kRelUsing, q, r);
    Rel(kRelHas, r, alone);   // other kinds are never followed
    Rel(kRelAssociation, alone, p);
    EXPECT_TRUE(p->HasUsingPath(r));
    EXPECT_TRUE(p->HasUsingPath(q));
    EXPECT_FALSE(r->HasUsingPath(p));
    EXPECT_FALSE(q->HasUsingPath(p));
    EXPECT_FALSE(r->HasUsingPath(alone));
    EXPECT_FALSE(alone->HasUsingPath(q));

    // A stored cycle, and an edge connected at one end (both ends report the same node).
    DVBchCatSpec* x = Cat("X");
    DVBchCatSpec* y = Cat("Y");
    Rel(kRelUsing, x, y);
    Rel(kRelUsing, y, x);
    EXPECT_FALSE(x->HasUsingPath(p));
    EXPECT_TRUE(x->HasUsingPath(x));
    DVBchCatSpec* z = Cat("Z");
    auto* half = static_cast<DVBchClsRelSpec*>(AddObj(db, "", new DVBchClsRelSpec));
    half->SetKind(kRelUsing);
    half->Connect(z, nullptr);
    EXPECT_FALSE(z->HasUsingPath(p));

    // A lattice of 30 layers of two, every node using both of the next layer: 2^30 paths.
    DVBchCatSpec* top = Cat("top");
    std::vector<DVBchCatSpec*> layer{top};
    for (int i = 0; i < 30; ++i) {
        std::vector<DVBchCatSpec*> next{Cat("l"), Cat("r")};
        for (DVBchCatSpec* from : layer)
            for (DVBchCatSpec* to : next)
                Rel(kRelUsing, from, to);
        layer = next;
    }
    EXPECT_FALSE(top->HasUsingPath(p));
    EXPECT_TRUE(top->HasUsingPath(layer[1]));
    EXPECT_FALSE(layer[0]->HasUsingPath(top));
}

}  // namespace
