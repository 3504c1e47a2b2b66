// Category and relation shapes on a category's local store: their model links, the relation's name
// label, categories renamed with their document group, shown, attached and marked global, and a
// Clear of classes with the relation between them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchrelsh.h"
#include "drawing/drawdoc.h"
#include "framework/appl_fixture.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "platform/toolkit/draw/drawing.h"
#include "project/bchcls.h"
#include "repository/lcldb.h"
#include "repository/memprj.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/shpcolfl.h"
#include "shapes/txtshp.h"
#include "support/capture_console.h"

namespace {

// Passed to the view's transform in SetUp as both the horizontal and the vertical scale.
constexpr float kRes = 96.0f / 10000.0f;

// A project whose groups answer their sub-groups.
class GroupPrj : public MemPrj {
public:
    // The ids of the groups that GetSubGroups searches. The list is empty until a test fills it.
    std::vector<int32_t> groups;
    // Fetches every listed group and appends the ones whose parent is groupId. It returns the
    // global error code left after the fetches.
    int32_t GetSubGroups(DVRecCol& col, int32_t groupId) override
    {
        for (int32_t id : groups) {
            RefCntObj h;
            FetchObj(h, id, kObjTypeDocGrp);
            auto* g = dynamic_cast<DVDocGrpRecData*>(h.Get());
            if (g != nullptr && g->ParId == groupId)
                col.AppendRecord(h);
        }
        return gError.GetCode();
    }
    // Type 30056 is named "Class Diagram", the name used in the missing-diagram message. Other
    // types fall back to the base project.
    const char* GetDocTypeName(int16_t t) override { return t == 30056 ? "Class Diagram" : MemPrj::GetDocTypeName(t); }
};

// A drawing of a category's group whose label prototype is a text of font size 9.
class DiagDoc : public DVDrawDoc {
public:
    DiagDoc(const RefCntObj& record, const RefCntObj& prj) : record_(record), prj_(prj) {}
    // These overrides hand back the record, project and local store given at construction or
    // through SetLclDB.
    int UsesLclDB() override { return 1; }
    void SetLclDB(const RefCntObj& lcl) override { lcl_ = lcl; }
    RefCntObj GetLclDB() override { return lcl_; }
    RefCntObj GetPrjData() override { return prj_; }
    RefCntObj GetDocRecord() override { return record_; }
    int IsProjectDocument() override { return 1; }
    // Each call returns a new text shape of size 9.
    DVShape* GetTool() override
    {
        auto* t = new DVTextShape(DVWRect(0, 0, 0, 0), nullptr);
        t->SetFontSize(9);
        return t;
    }

private:
    RefCntObj record_, prj_, lcl_;
};

class CatShp : public ApplTest {
protected:
    // Registers the relation, class, relation-shape and compartment classes before any shape is
    // built. It then makes a project directory holding one group and one diagram record.
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        RegisterBchClsRelClasses();
        RegisterBchClsShpClasses();
        RegisterBchRelShpClasses();
        RegisterBchCompartmentClasses();
        ZZstatus = 0;
        // Questions and scripted dialogs raised during a test are answered through the fixture's
        // responder.
        xvtp_set_responder(&responder);
        prjDir = dir.File("prj");
        mkdir(prjDir.c_str(), 0755);
        prj = new GroupPrj;
        prj->SetDir(prjDir.c_str());
        prjHandle = prj;
        // Console output is captured, so a failed group or document creation reports it in the
        // assertion message.
        CaptureConsole console;
        group = prj->AddGroup("Cat", "tester");
        groupId = group.Get()->ObjId();
        docRecord = prj->AddDoc(groupId, "Diagram");
        ASSERT_EQ(gError.GetCode(), 0) << console.Text();

        // The group's local store takes the group's file spec and reads it. The error left by that
        // read is cleared, so each test starts with no error code.
        store = new DVLclDBData(prjHandle, group);
        FILE_SPEC spec;
        prj->RecordFileSpec(groupId, &spec);
        store->SetFileSpec(&spec);
        store->SetHasFileName(1);
        storeHandle = RefCntObj(static_cast<DVRefCntData*>(store));
        store->ReadData();
        gError.Clear();

        // The document, a top-level window in the task window and a 600 by 600 view are chained
        // under the application. The collection belongs to that document and draws into that view.
        doc = new DiagDoc(docRecord, prjHandle);
        doc->SetLclDB(storeHandle);
        app->AddChild(doc);
        top = new DVTopLevelWindow;
        doc->AddChild(top);
        top->CreateInParent(task);
        view = new DVWindow;
        top->AddChild(view);
        RCT r{0, 0, 600, 600};
        ASSERT_NE(view->CreateWin(top->GetWindow(), &r), NULL_WIN);
        view->GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, 1.0f, 1.0f);
        top->SetFocusHandler(view);
        col = new DVShapeCollection;
        col->SetDocument(doc);
        col->SetWindow(view);
    }
    void TearDown() override
    {
        // The command history goes first, then the edge links, then the shapes. The handles are
        // dropped before Stop.
        view->DeleteAllCommands();
        col->DisconnectEdges();
        col->DestroyAll();
        delete col;
        storeHandle = nullptr;
        Stop();
        docRecord = nullptr;
        group = nullptr;
        prjHandle = nullptr;
        ZZstatus = 0;
        ApplTest::TearDown();
    }
    // Added with its labels, dropped and inserted, as the "Shape" command does it the first time.
    template <class S> S* Insert(S* s)
    {
        // The shape and each of its children, its labels, join the collection before the drop.
        // Inserted then gives the shape its model objects.
        col->Add(s);
        for (DVShape* c = s->GetFirstChild(); c != nullptr; c = s->GetNextChild(c))
            col->Add(c);
        s->DropOnto(view, col);
        s->Inserted();
        return s;
    }
    DVBchCatShp* Cat(int32_t h, int32_t v) { return Insert(new DVBchCatShp(DVWPoint(h, v))); }
    DVBchClsShp* Cls(int32_t h, int32_t v, const char* name)
    {
        DVBchClsShp* s = Insert(new DVBchClsShp(DVWPoint(h, v), kBchClass));
        // The name goes on the model class, not on the label.
        s->GetClass()->SetNameString(name, '\n');
        return s;
    }
    // A relation drawn between two nodes as the canvas does, then inserted.
    DVBchClsRelShp* Rel(uint8_t kind, DVShape* from, DVShape* to)
    {
        auto* r = new DVBchClsRelShp(kind);
        // The ends are linked through DVEdge before any geometry exists. UpdateGeometry then
        // routes the line between the nodes in the view before the insert.
        r->DVEdge::Connect(from->AsNode(), to->AsNode());
        r->UpdateGeometry(view);
        return Insert(r);
    }
    std::string LabelText(DVShape* s)
    {
        DVShape* label = s->FindChild(kShapeTagLabel);
        std::unique_ptr<char[]> t(label ? DVBchGetLabelText(label) : nullptr);
        return t ? t.get() : "<none>";
    }
    std::string Name(DVLclObj* o)
    {
        std::unique_ptr<char[]> t(o->GetNameText());
        return t ? t.get() : "";
    }
    DVDocGrpRecData* Stored(int32_t id)
    {
        // Reloads the record from the project. Because held keeps the record alive, a returned
        // pointer stays valid only until the next call.
        held = prj->ReloadObj(id, kObjTypeDocGrp);
        return dynamic_cast<DVDocGrpRecData*>(held.Get());
    }
    int Shown(const char* text)
    {
        int n = 0;
        // Counts every question whose text matches exactly, so a count of 1 means the box appeared
        // once in this test.
        for (const XvtQuestion& q : xvtp_questions())
            n += q.text == text;
        return n;
    }
    DVLclObjMngr* Mngr() { return store->GetMngr(); }

    std::string prjDir;
    GroupPrj* prj = nullptr;
    RefCntObj prjHandle, group, docRecord, storeHandle, held;
    DVLclDBData* store = nullptr;
    int32_t groupId = 0;
    DiagDoc* doc = nullptr;
    DVTopLevelWindow* top = nullptr;
    DVWindow* view = nullptr;
    DVShapeCollection* col = nullptr;
};

// ---- categories ------------------------------------------------------------------------------

TEST_F(CatShp, AnInsertedCategoryTakesTwoIdsAndItsLabelIsCentred)
{
    // The store's counter before the insert. The category takes the next id for its spec and the
    // one after for its shape address.
    const int32_t before = Mngr()->LclIdCtr;
    DVBchCatShp* s = Cat(20000, 20000);
    // The body is 10000 by 5000 and centred on the drop point: 5000 either side of 20000 on one
    // axis and 2500 either side on the other.
    EXPECT_EQ(s->MathRect, DVWRect(15000, 17500, 25000, 22500));
    DVBchCatSpec* spec = s->GetSpec();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(s->GetLclId(), before + 1);
    EXPECT_EQ(s->GetShpId(), before + 2);
    // ExpId 0 means no group is bound yet.
    EXPECT_EQ(spec->ExpId, 0);
    EXPECT_EQ(spec->ShpAddrCount(), 1);
    auto* label = static_cast<DVTextShape*>(s->GetNameLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetJustify(), 5u);
    // Text set on the label becomes the category's name through ChildTextChanged.
    label->SetText("Sensors", '\n');
    s->ChildTextChanged(label, doc);
    EXPECT_EQ(Name(spec), "Sensors");
    DVWPoint at;
    label->GetLocation(at);
    EXPECT_EQ(at, DVWPoint(20000, 20000));

    // A compartment lifts the label by half its height; without one it is centred again.
    auto* comp = new DVBchCompartment;
    comp->SetText("one\ntwo", '\n');
    col->Add(comp);
    s->AddChild(comp);
    s->ChildInserted(comp);
    label->GetLocation(at);
    DVWRect cb, lb;
    comp->GetBounds(cb);
    label->GetBounds(lb);
    // With the two-line compartment, the label's point sits half the compartment's height above
    // 20000.
    EXPECT_EQ(at.v, 20000 - (cb.bottom - cb.top) / 2);
    EXPECT_EQ(cb.top, lb.bottom) << "the compartment hangs under the label";
    // The compartment leaves its parent, the parent is told, then it leaves the collection and is
    // deleted.
    comp->RemoveFromParent();
    s->ChildRemoved(comp);
    col->Remove(comp);
    delete comp;
    label->GetLocation(at);
    EXPECT_EQ(at, DVWPoint(20000, 20000));

    // Loaded copies find the category again; the last address removed takes it away.
    const int32_t lcl = s->GetLclId();
    // After the model references are dropped, a refresh finds the same spec again from the shape's
    // ids.
    col->ClearModelRefs();
    EXPECT_EQ(s->GetModelObject(), nullptr);
    s->RefreshFromModel();
    EXPECT_EQ(s->GetSpec(), spec);
    // Removing the only shape address deletes the spec from the store's manager.
    s->Removed();
    EXPECT_EQ(Mngr()->FindByLclId(lcl), nullptr);
}

TEST_F(CatShp, ShowDiagramMakesTheGroupOnlyInAnEditableDiagramAndRenamesFollowTheGroup)
{
    DVBchCatShp* s = Cat(20000, 20000);
    DVBchCatSpec* spec = s->GetSpec();

    // Unnamed: a shift double click opens the dialog, which makes nothing.
    gEventShift = 1;
    s->DoubleClick(view, DVWPoint(20000, 20000), col);
    EXPECT_EQ(spec->ExpId, 0);

    DVShape* label = s->GetNameLabel();
    DVBchSetLabelText(label, "Sensors");
    s->ChildTextChanged(label, doc);

    doc->ReadOnly = 1;
    s->DoubleClick(view, DVWPoint(20000, 20000), col);
    EXPECT_EQ(spec->ExpId, 0) << "no group is made in a read-only diagram";
    doc->ReadOnly = 0;

    // With a name set and the document editable, the double click makes a group under the
    // diagram's group. The group takes the category's name and type 30054, and its id becomes
    // ExpId.
    s->DoubleClick(view, DVWPoint(20000, 20000), col);
    gEventShift = 0;
    ASSERT_NE(spec->ExpId, 0);
    DVDocGrpRecData* g = Stored(spec->ExpId);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->GrpName.CStr(), "Sensors");
    EXPECT_EQ(g->GrpType, 30054);
    EXPECT_EQ(g->ParId, groupId);
    EXPECT_EQ(Shown("No Class Diagram in document group"), 1) << "the new group holds no diagram";

    // Typing renames the group, by the rule of names: the Return that ends the typing is no line
    // of the name, in the group's record, the category's name or the label.
    DVBchSetLabelText(label, "Probes\n");
    // "Probes\n" is stored as "Probes" in all three places.
    s->ChildTextChanged(label, doc);
    EXPECT_STREQ(Stored(spec->ExpId)->GrpName.CStr(), "Probes");
    EXPECT_EQ(Name(spec), "Probes");
    EXPECT_EQ(LabelText(s), "Probes");

    // Refused while another session holds the group: the database's name stays everywhere.
    prj->heldByOther.insert(spec->ExpId);
    DVBchSetLabelText(label, "Gauges");
    s->ChildTextChanged(label, doc);
    EXPECT_EQ(Shown("Reserve failed, Try Again\nCategory \"Probes\" is in use by another program."), 1);
    EXPECT_STREQ(Stored(spec->ExpId)->GrpName.CStr(), "Probes");
    EXPECT_EQ(Name(spec), "Probes");
    EXPECT_EQ(LabelText(s), "Probes");
    prj->heldByOther.clear();

    // Renamed elsewhere: a refresh pulls the group's name.
    Stored(spec->ExpId)->GrpName = DVString("Meters");
    prj->WriteObj(held);
    col->ClearModelRefs();
    s->RefreshFromModel();
    EXPECT_EQ(LabelText(s), "Meters");

    // Read-only: no typing, one box.
    doc->ReadOnly = 1;
    // In a read-only document typing is refused, and the rename box appears once.
    EXPECT_EQ(s->NewTypingCommand(view, col), nullptr);
    EXPECT_EQ(Shown("Cannot rename category"), 1);
}

TEST_F(CatShp, AttachIsRefusedWithRelationsAndTwoShapesOfOneGroupShareOneSpec)
{
    DVBchCatShp* a = Cat(20000, 20000);
    DVBchCatShp* b = Cat(60000, 20000);
    // A using relation between the two categories blocks attaching either of them.
    DVBchClsRelShp* use = Rel(kRelUsing, a, b);
    ASSERT_TRUE(use->GetRel()->IsConnected());
    a->AttachCategory();
    EXPECT_EQ(Shown("Delete all relations before attaching to another category"), 1);
    // The relation's model object is dropped first. The shape then leaves the collection, is
    // unlinked from both nodes and is deleted.
    use->Removed();
    col->Remove(use);
    use->DVEdge::Disconnect();
    delete use;

    // A sub-group of the diagram's group, listed in groups so that GetSubGroups offers it to the
    // attach dialog.
    RefCntObj sub = prj->AddGroup("Drivers", "");
    static_cast<DVDocGrpRecData*>(sub.Get())->ParId = groupId;
    prj->WriteObj(sub);
    prj->groups = {groupId, sub.Get()->ObjId()};
    const int32_t oldA = a->GetLclId(), oldB = b->GetLclId(), shpA = a->GetShpId();
    // Each attach dialog picks the first entry of list control 3, and one action is queued per
    // attach.
    auto pick = [](WINDOW dlg) {
        xvtp_list_click(xvt_win_get_ctl(dlg, 3), 0, true);
    };
    actions = {pick, pick};
    a->AttachCategory();
    b->AttachCategory();
    // Both shapes now share the one spec bound to the sub-group, keep their shape ids and show its
    // name.
    EXPECT_EQ(a->GetSpec(), b->GetSpec());
    EXPECT_EQ(a->GetSpec()->ExpId, sub.Get()->ObjId());
    EXPECT_EQ(a->GetShpId(), shpA);
    EXPECT_EQ(LabelText(a), "Drivers");
    EXPECT_EQ(LabelText(b), "Drivers");
    EXPECT_EQ(Mngr()->FindByLclId(oldA), nullptr) << "the old specs went with their last shapes";
    EXPECT_EQ(Mngr()->FindByLclId(oldB), nullptr);
    // Removing b's address leaves the shared spec holding a's address alone.
    b->Removed();
    EXPECT_NE(a->GetSpec(), nullptr);
    EXPECT_EQ(a->GetSpec()->ShpAddrCount(), 1);
}

TEST_F(CatShp, AGlobalCategoryShowsTheWordAtItsLowerLeft)
{
    DVBchCatShp* s = Cat(20000, 20000);
    DVWRect plain;
    s->GetViewBounds(plain, view);
    // Draws the shape alone on white and samples every 40 world units over a region at the body's
    // lower left. It counts the samples that are not white, comparing only the low 24 bits.
    auto ink = [&]() {
        view->SetDrawMode(M_COPY);
        view->Clear(kColorWhite);
        s->DrawShape(view, nullptr);
        XvtPixels px = xvtp_win_pixels(view->GetWindow());
        int n = 0;
        const DVViewportXform& xf = view->GetTransform();
        for (int32_t h = 15600; h < 19000; h += 40)
            for (int32_t v = 19500; v < 22000; v += 40)
                n += (px.At(xf.WorldToDevH(h), xf.WorldToDevV(v)) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    EXPECT_EQ(ink(), 0);
    // Marking the category global adds ink in that region, and clearing it removes the ink. The
    // view bounds keep their left and bottom edges.
    s->GetSpec()->SetGlobal(1);
    EXPECT_GT(ink(), 0);
    DVWRect bounds;
    s->GetViewBounds(bounds, view);
    EXPECT_EQ(bounds.left, plain.left);
    EXPECT_EQ(bounds.bottom, plain.bottom);
    s->GetSpec()->SetGlobal(0);
    EXPECT_EQ(ink(), 0);
}

TEST_F(CatShp, ImagesKeepTheIdsAndNotTheSpec)
{
    // Runs once with ascii 0 and once with ascii 1, each time through a temporary file.
    for (int ascii : {0, 1}) {
        auto* out = new DVShapeCollection;
        auto* s = new DVBchCatShp(DVWPoint(20000, 20000));
        // The ids are set by hand with no store behind them, so only the ids can come back from
        // the image.
        s->Link.ShpId = 12;
        s->Link.LclId = 11;
        out->Add(s);
        void* roots[1] = {out};
        const char* names[1] = {"DVShapeCollection"};
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(WriteObjectImage(ascii, kImageMediumFile, 1, f, 1, roots, names), 0);
        out->DestroyAll();
        delete out;
        std::rewind(f);
        void* in[1] = {};
        const char* inNames[1] = {};
        ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, f, 1, in, inNames), 0);
        std::fclose(f);
        auto* back = static_cast<DVShapeCollection*>(in[0]);
        ASSERT_NE(back, nullptr);
        // The category written is the last shape of the collection read back. Its body, name label
        // and node link are rebuilt on read.
        DVShape* first = back->GetLast();
        ASSERT_TRUE(first->IsA(70));
        auto* r = static_cast<DVBchCatShp*>(first);
        EXPECT_EQ(r->GetShpId(), 12);
        EXPECT_EQ(r->GetLclId(), 11);
        EXPECT_EQ(r->MathRect, DVWRect(15000, 17500, 25000, 22500));
        EXPECT_NE(r->GetNameLabel(), nullptr);
        EXPECT_EQ(r->AsNode()->GetShape(), first);
        back->DestroyAll();
        delete back;
    }
}

// ---- relation shapes -------------------------------------------------------------------------

TEST_F(CatShp, AnInsertedHasRelationJoinsItsClassesAndRemovingItTakesItsAttributeAway)
{
    DVBchClsShp* a = Cls(20000, 20000, "Car");
    DVBchClsShp* b = Cls(70000, 20000, "Wheel");
    DVBchClsRelShp* has = Rel(kRelHas, a, b);
    DVBchClsRelSpec* rel = has->GetRel();
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->GetKind(), kRelHas);
    // The relation's ends are the classes in the order they were connected, and its shape id
    // directly follows its local id.
    EXPECT_EQ(rel->GetEnds().from, a->GetClass());
    EXPECT_EQ(rel->GetEnds().to, b->GetClass());
    EXPECT_EQ(has->GetShpId(), has->GetLclId() + 1);
    EXPECT_EQ(a->GetClass()->Attributes.Count, 1) << "the relation's attribute in its source class";

    const int32_t lcl = has->GetLclId();
    col->ClearModelRefs();
    // A refresh from the ids finds the same relation spec again.
    col->RefreshFromModel();
    EXPECT_EQ(has->GetRel(), rel);

    // Removing the relation deletes it from the store, takes its attribute out of the source class
    // and leaves the shape with no model object.
    has->Removed();
    EXPECT_EQ(Mngr()->FindByLclId(lcl), nullptr);
    EXPECT_EQ(a->GetClass()->Attributes.Count, 0);
    EXPECT_EQ(has->GetModelObject(), nullptr);
}

TEST_F(CatShp, TypingOnARelationMakesItsLabelAtTheMiddleAndNamesTheRelation)
{
    DVBchClsShp* a = Cls(20000, 20000, "Car");
    DVBchClsShp* b = Cls(70000, 40000, "Road");
    DVBchClsRelShp* rel = Rel(kRelAssociation, a, b);
    EXPECT_EQ(rel->GetNameLabel(), nullptr);
    // Typing on a relation that has no label creates the label and adds it to the collection.
    std::unique_ptr<DVCommand> typing(rel->NewTypingCommand(view, col));
    ASSERT_NE(typing, nullptr);
    DVShape* label = rel->GetNameLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(col->Contains(label));
    DVWPoint at;
    label->GetLocation(at);
    // The label sits at the line's midpoint, with a tolerance of 1 for integer halving.
    EXPECT_NEAR(at.h, (rel->Origin.h + rel->End.h) / 2, 1);
    EXPECT_NEAR(at.v, (rel->Origin.v + rel->End.v) / 2, 1);

    DVBchSetLabelText(label, "drives on\n");
    rel->ChildTextChanged(label, doc);
    EXPECT_EQ(Name(rel->GetRel()), "drives on");
    std::unique_ptr<char[]> shown(DVBchGetLabelText(label));
    EXPECT_STREQ(shown.get(), "drives on") << "the Return that ended the typing is no line of the name";
    // An empty label leaves the old name in place.
    DVBchSetLabelText(label, "");
    rel->ChildTextChanged(label, doc);
    EXPECT_EQ(Name(rel->GetRel()), "drives on") << "an emptied label leaves the name";
    // Restores the label text before the geometry check.
    DVBchSetLabelText(label, "drives on");

    // A moved end node re-routes the line and its label.
    const DVWPoint oldOrigin = rel->Origin;
    // Moving a by 10000 on the vertical axis and updating the geometry moves both the line's
    // origin and the label.
    a->MoveTreeBy(DVWPoint(0, 10000));
    rel->UpdateGeometry(view);
    EXPECT_NE(rel->Origin, oldOrigin);
    DVWPoint moved;
    label->GetLocation(moved);
    EXPECT_NE(moved, at);

    doc->ReadOnly = 1;
    EXPECT_EQ(rel->NewTypingCommand(view, col), nullptr);
}

TEST_F(CatShp, ANameEmptiedElsewhereTakesTheLabelAndTheTypingHistoryAway)
{
    DVBchClsShp* a = Cls(20000, 20000, "Car");
    DVBchClsShp* b = Cls(70000, 20000, "Road");
    DVBchClsRelShp* rel = Rel(kRelAssociation, a, b);
    rel->GetRel()->SetNameString("drives on", '\n');
    rel->RefreshFromModel();
    ASSERT_EQ(LabelText(rel), "drives on");

    // A typing command on the label is in the history when the name is emptied in another diagram.
    DVCommand* typing = rel->NewTypingCommand(view, col);
    ASSERT_NE(typing, nullptr);
    // The typing command is posted and ended, so it sits in the view's history.
    view->PostCommand(typing);
    static_cast<DVTypingCommand*>(typing)->EndAndDo();
    // The name is emptied on the model and refreshed, as another diagram would do it.
    rel->GetRel()->SetNameString("", '\n');
    rel->RefreshFromModel();
    EXPECT_EQ(rel->GetNameLabel(), nullptr);
    EXPECT_EQ(view->GetTopCommand(), nullptr) << "the history went before the label";
    EXPECT_EQ(col->NumShapes, 5) << "the label left the drawing: two classes with their labels and the relation";
}

TEST_F(CatShp, ClearingTwoClassesAndTheirHasRelationInAnyOrderLeavesNoEdge)
{
    // Covers each of the six orders of the two classes and their relation.
    std::vector<int> order = {0, 1, 2};
    do {
        DVBchClsShp* a = Cls(20000, 20000, "Car");
        DVBchClsShp* b = Cls(70000, 20000, "Wheel");
        DVBchClsRelShp* has = Rel(kRelHas, a, b);
        const int32_t ids[3] = {a->GetLclId(), b->GetLclId(), has->GetLclId()};
        DVShape* shapes[3] = {a, b, has};
        // Removing and re-adding each shape puts them in the collection in this order, and they
        // are then selected in the same order.
        for (int i : order) {
            col->Remove(shapes[i]);
            col->Add(shapes[i]);
        }
        for (int i : order)
            col->Select(shapes[i], view);
        // The clear runs as a posted command. Deleting all commands afterwards empties the history
        // before the checks.
        view->PostCommand(new DVCollectionChangeCommand(col, new DVClearChange(col)));
        view->DeleteAllCommands();
        EXPECT_EQ(col->NumShapes, 0);
        // None of the three model objects may remain in the store.
        for (int32_t id : ids)
            EXPECT_EQ(Mngr()->FindByLclId(id), nullptr) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
