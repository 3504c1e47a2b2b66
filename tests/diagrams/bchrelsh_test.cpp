// Relation shapes between node shapes of two diagrams of one category: the drawing's rules before
// the model objects' rules, the model object following the shape's connections, the kinds' looks;
// and the adornments' attach rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/document.h"
#include "repository/lcldb_fixture.h"
#include "diagrams/bchcat.h"
#include "project/bchcls.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchprop.h"
#include "diagrams/bchrelsh.h"
#include "shapes/absrect.h"
#include "platform/toolkit/drive.h"
#include "shapes/shpcol.h"

namespace {

// A node shape standing for a model object, as class and category shapes do.
class TestNode : public DVNode, public DVRectShape {
public:
    TestNode(DVLclObj* model, int32_t h)
        : DVRectShape(DVWRect(h, 0, h + 4000, 4000), nullptr), model_(model)
    {
    }
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) { ::operator delete(block); }
    void* GetZZType(int* out) override { return DVRectShape::GetZZType(out); }
    int IsA(int code) override { return DVRectShape::IsA(code); }
    DVShape* GetShape() override { return this; }
    DVNode* AsNode() override { return this; }
    DVLclObj* GetModelObject() override { return model_; }

private:
    DVLclObj* model_;
};

class BchRelShp : public LclDBTest {
protected:
    void SetUp() override
    {
        LclDBTest::SetUp();
        RegisterBchClsRelClasses();
        RegisterBchRelShpClasses();
        RegisterBchPropClasses();
        db = NewStore();
        db->InitHeader("LocalDB");
    }
    void TearDown() override
    {
        for (DVBchClsRelShp* r : rels) {
            r->DVEdge::Disconnect();
            delete r;
        }
        for (TestNode* n : nodes)
            delete n;
        LclDBTest::TearDown();
    }
    DVBchClsSpec* Cls(const char* name, uint8_t kind = 0)
    {
        auto* c = static_cast<DVBchClsSpec*>(AddObj(db, name, new DVBchClsSpec));
        c->Kind = kind;
        return c;
    }
    TestNode* Node(DVLclObj* model)
    {
        nodes.push_back(new TestNode(model, static_cast<int32_t>(nodes.size()) * 10000));
        return nodes.back();
    }
    // A relation of kind asked to join two nodes in col; joined (shape and model object) when
    // accepted. The messages shown come back in shown.
    DVBchClsRelShp* Try(uint8_t kind, TestNode* a, TestNode* b, DVShapeCollection& col, std::vector<std::string>& shown)
    {
        const size_t seen = xvtp_questions().size();
        auto* r = new DVBchClsRelShp(kind);
        const int ok = r->CanConnect(a, b, &col);
        shown.clear();
        for (size_t i = seen; i < xvtp_questions().size(); ++i)
            shown.push_back(xvtp_questions()[i].text);
        if (!ok) {
            delete r;
            return nullptr;
        }
        auto* spec = static_cast<DVBchClsRelSpec*>(AddObj(db, "", new DVBchClsRelSpec));
        spec->SetKind(kind);
        r->SetModel(spec);
        r->DVEdge::Connect(a, b);
        r->Connected();
        rels.push_back(r);
        return r;
    }
    DVLclDBData* db = nullptr;
    std::vector<TestNode*> nodes;
    std::vector<DVBchClsRelShp*> rels;
};

TEST_F(BchRelShp, DrawingRulesComeBeforeTheModelsAndASecondDiagramMeetsTheStore)
{
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsSpec* c = Cls("C");
    DVShapeCollection one, two;
    TestNode* a1 = Node(a);
    TestNode* b1 = Node(b);
    TestNode* c1 = Node(c);
    TestNode* bare = Node(nullptr);
    std::vector<std::string> shown;

    struct Step {
        uint8_t kind;
        TestNode* from;
        TestNode* to;
        std::vector<std::string> message;   // empty: accepted
    };
    const std::vector<Step> first = {
        {kRelInheritance, a1, a1, {}},   // the same node: refused without a word (checked below)
        {kRelAssociation, a1, bare, {"Invalid relation"}},
        {kRelAssociation, a1, b1, {}},
        {kRelHas, a1, b1, {"Relation already exists"}},      // an association excludes every other
        {kRelUsing, b1, a1, {"Relation already exists"}},    // in either direction
        {kRelAssociation, b1, a1, {"Relation already exists"}},
        {kRelInheritance, a1, c1, {}},
        {kRelInheritance, a1, c1, {"Relation already exists"}},   // same direction
        {kRelInheritance, c1, a1, {"Circular inheritance not allowed"}},   // passes the drawing's test
        {kRelHas, c1, a1, {}},
    };
    for (const Step& s : first) {
        SCOPED_TRACE(DVBchClsRelSpec::GetKindName(s.kind));
        const int32_t attrs = c->Attributes.GetCount();
        DVBchClsRelShp* r = Try(s.kind, s.from, s.to, one, shown);
        EXPECT_EQ(r != nullptr, s.message.empty() && s.from != s.to);
        EXPECT_EQ(shown, s.message);
        if (!r) {
            EXPECT_EQ(c->Attributes.GetCount(), attrs);   // nothing changed in the store
        }
    }
    EXPECT_EQ(c->Attributes.GetCount(), 1);   // the accepted Has relation's attribute
    EXPECT_TRUE(a->HasEdgeTo(c));

    // Other shapes of the same classes in a second diagram: the drawing holds nothing between them,
    // the store does.
    TestNode* a2 = Node(a);
    TestNode* c2 = Node(c);
    EXPECT_EQ(Try(kRelInheritance, a2, c2, two, shown), nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"Relation already exists"});
    EXPECT_NE(Try(kRelAssociation, a2, c2, two, shown), nullptr);
    EXPECT_TRUE(shown.empty());
}

TEST_F(BchRelShp, ModelObjectFollowsTheShapesConnections)
{
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsSpec* c = Cls("C");
    DVShapeCollection col;
    TestNode* na = Node(a);
    TestNode* nb = Node(b);
    TestNode* nc = Node(c);
    std::vector<std::string> shown;
    DVBchClsRelShp* has = Try(kRelHas, na, nb, col, shown);
    ASSERT_NE(has, nullptr);
    EXPECT_EQ(has->GetRel()->GetEnds().from, a);
    EXPECT_EQ(a->Attributes.GetCount(), 1);
    // An end moved to another node: disconnect, then the new pair.
    has->DVEdge::Disconnect();
    has->Disconnected();
    EXPECT_EQ(a->Attributes.GetCount(), 0);
    EXPECT_FALSE(has->GetRel()->IsConnected());
    has->DVEdge::Connect(na, nc);
    has->Connected();
    EXPECT_EQ(has->GetRel()->GetEnds().to, c);
    EXPECT_EQ(a->Attributes.GetCount(), 1);
}

TEST_F(BchRelShp, KindsDrawTheirDecorationsAndLineStyles)
{
    struct Look {
        uint8_t org, end;
        int32_t style;
        bool grey;
    };
    const Look looks[] = {{0, 0, 0, false},   {5, 0, 0, false},   {133, 0, 0, false},
                          {0, 129, 0, false}, {0, 129, 2, false}, {0, 129, 0, true}};
    for (uint8_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(DVBchClsRelSpec::GetKindName(k));
        DVBchClsRelShp r(k);
        EXPECT_EQ(r.AdornOrg, looks[k].org);
        EXPECT_EQ(r.AdornEnd, looks[k].end);
        r.SetPenColor(0x07000000);
        r.SetPenWidth(1);
        r.SetPenStyle(1);
        DVDrawTools t{};
        r.GetDrawTools(t);
        EXPECT_EQ(static_cast<int32_t>(t.pen.style), looks[k].style);
        EXPECT_EQ(t.pen.color, looks[k].grey ? 0x09808080u : 0x07000000u);
        EXPECT_EQ(t.pen.width, looks[k].grey ? 2 : 1);
        // A copy keeps kind and decorations but no model object.
        std::unique_ptr<DVShape> copy(r.Clone());
        EXPECT_EQ(static_cast<DVBchClsRelShp*>(copy.get())->Kind, k);
        EXPECT_TRUE(copy->IsA(72));
    }
    // A Has relation's square at its end follows its display flag and containment.
    DVBchClsRelSpec spec;
    spec.Kind = kRelHas;
    DVBchClsRelShp has(kRelHas);
    has.SetModel(&spec);
    has.Origin = DVWPoint(0, 0);
    has.End = DVWPoint(10000, 0);
    DVWRect bounds;
    has.GetViewBounds(bounds, nullptr);
    EXPECT_EQ(has.AdornEnd, 0);
    spec.SpAttr |= 0x100;
    has.GetViewBounds(bounds, nullptr);
    EXPECT_EQ(has.AdornEnd, 6);
    spec.HasBy = 1;
    has.GetViewBounds(bounds, nullptr);
    EXPECT_EQ(has.AdornEnd, 6 + 128);
    // Private access at the source end: two strokes near End, 1500 and 2000 from it.
    spec.SrcAccess = 2;
    has.GetViewBounds(bounds, nullptr);
    EXPECT_EQ(bounds.top, -750);
    EXPECT_EQ(bounds.bottom, 750);
    spec.SpAttr &= ~0x80u;
    spec.SpAttr &= ~0x100u;
    has.GetViewBounds(bounds, nullptr);
    EXPECT_GT(bounds.top, -750);
    has.SetModel(nullptr);
}

TEST_F(BchRelShp, AdornmentsHangOnlyWhereTheirLetterIsAllowed)
{
    const char* letters = "AFSV";
    // Rows: a class, then relations of kinds 0-5; columns: A F S V.
    const char* matrix[] = {"A...", ".FS.", ".FS.", ".FS.", ".F.V", "....", "...."};
    DVBchClsRelShp* relations[6];
    for (uint8_t k = 0; k < 6; ++k)
        relations[k] = new DVBchClsRelShp(k);
    DVBchClsSpec* cls = Cls("A");
    TestNode* node = Node(cls);
    (void)node;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(std::string(1, letters[col]) + " on row " + std::to_string(row));
            bool want = matrix[row][col] != '.';
            DVShape* target = row == 0 ? nullptr : relations[row - 1];
            if (row == 0)
                EXPECT_EQ(DVBchPropShp::Accepts(letters[col], node), false);   // a plain node is no class
            else
                EXPECT_EQ(DVBchPropShp::Accepts(letters[col], target), want);
        }
    for (DVBchClsRelShp* r : relations)
        delete r;

    // Resizing only moves it.
    DVBchPropShp p(DVWPoint(5000, 5000), 'V');
    DVWPoint at;
    p.GetLocation(at);
    EXPECT_EQ(at.h, 5000);
    EXPECT_EQ(at.v, 5000);
    p.SetBounds(DVWPoint(0, 0), DVWPoint(20000, 10000));
    DVWRect r;
    p.GetBounds(r);
    EXPECT_EQ(r.right - r.left, 2000);
    EXPECT_EQ(r.bottom - r.top, 2000);
    p.GetLocation(at);
    EXPECT_EQ(at.h, 10000);
    EXPECT_EQ(at.v, 5000);
    std::unique_ptr<DVShape> copy(p.Clone());
    EXPECT_EQ(static_cast<DVBchPropShp*>(copy.get())->Property, 'V');
}

}  // namespace

namespace {

// The double click opens the dialog of the relation's kind when both ends are classes.
TEST_F(BchRelShp, DoubleClickOpensTheKindsDialogBetweenClassesOnly)
{
    DVDocument doc;
    DVShapeCollection col;
    col.SetDocument(&doc);
    DVBchClsSpec* a = Cls("A");
    DVBchClsSpec* b = Cls("B");
    DVBchClsSpec* p = Cls("P", 1);
    DVBchClsSpec* i = Cls("I", 3);
    std::vector<std::string> shown;
    DVBchClsRelShp* has = Try(kRelHas, Node(a), Node(b), col, shown);
    DVBchClsRelShp* inst = Try(kRelInstantiation, Node(i), Node(p), col, shown);
    ASSERT_NE(has, nullptr);
    ASSERT_NE(inst, nullptr);
    auto* ca = static_cast<DVBchCatSpec*>(AddObj(db, "X", new DVBchCatSpec));
    auto* cb = static_cast<DVBchCatSpec*>(AddObj(db, "Y", new DVBchCatSpec));
    DVBchClsRelShp* cats = Try(kRelUsing, Node(ca), Node(cb), col, shown);
    ASSERT_NE(cats, nullptr);
    for (DVBchClsRelShp* r : rels)
        col.Add(r);

    // Runs a double click on r; answers the dialog's resource id (0: none came).
    auto open = [&](DVBchClsRelShp* r, std::function<void(WINDOW)> act) {
        int32_t shownId = 0;
        bool ran = false;
        xvtp_set_idle_hook([&](WINDOW d) {
            if (ran)
                return false;
            ran = true;
            shownId = xvt_win_get_ctl(d, 8) != NULL_WIN ? 8060 : -1;
            act(d);
            return true;
        });
        r->DoubleClick(nullptr, DVWPoint(0, 0), &col);
        xvtp_set_idle_hook(nullptr);
        return shownId;
    };
    EXPECT_EQ(open(has,
                   [](WINDOW d) {
                       xvtp_set_text(xvt_win_get_ctl(d, 4), "parts");
                       xvtp_click(xvt_win_get_ctl(d, 1));
                   }),
              8060);
    std::unique_ptr<char[]> name(has->GetRel()->GetNameText());
    EXPECT_STREQ(name.get(), "parts");
    EXPECT_EQ(doc.ChangeCount, 1);

    // Instantiation and relations between categories have no dialog.
    EXPECT_EQ(open(inst, [](WINDOW) {}), 0);
    EXPECT_EQ(open(cats, [](WINDOW) {}), 0);

    // Read-only: the dialog comes with OK disabled, and nothing counts.
    doc.ReadOnly = 1;
    bool okEnabled = true;
    EXPECT_EQ(open(has,
                   [&](WINDOW d) {
                       okEnabled = xvt_vobj_is_enabled(xvt_win_get_ctl(d, 1)) != 0;
                       xvtp_click(xvt_win_get_ctl(d, 28));
                   }),
              8060);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(doc.ChangeCount, 1);
    for (DVBchClsRelShp* r : rels)
        col.Remove(r);
}

}  // namespace
