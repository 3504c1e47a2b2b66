// The class shape on a category's local store: model links made, released and found again; the
// cloud and its kind marks as drawn and bounded; border points; nesting; imported classes; object
// images.
#include "diagrams/bchclssh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "foundation/memstrm.h"
#include "framework/appl_fixture.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/drive.h"
#include "project/bchcls.h"
#include "repository/lcldb.h"
#include "repository/memprj.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"
#include "shapes/txtshp.h"
#include "support/capture_console.h"

namespace {

// 96 pixels per 10000 world units, used for both axes. At this scale the view's 400 and 600 pixel
// sides span about 41667 and 62500 world units.
constexpr float kRes = 96.0f / 10000.0f;

class ClsShp : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        RegisterBchClsRelClasses();
        RegisterBchClsShpClasses();
        // Reset before each test and again in TearDown, so no status from one test carries into
        // the next.
        ZZstatus = 0;
        prjDir = dir.File("prj");
        mkdir(prjDir.c_str(), 0755);
        prj = new MemPrj;
        prj->SetDir(prjDir.c_str());
        prjHandle = prj;
        // Captures console output from adding the group and document, so the assertion below can
        // show it on failure.
        CaptureConsole console;
        group = prj->AddGroup("Cat", "tester");
        groupId = group.Get()->ObjId();
        docRecord = prj->AddDoc(groupId, "Diagram");
        docId = docRecord.Get()->ObjId();
        ASSERT_EQ(gError.GetCode(), 0) << console.Text();

        // The group's local store, bound to the group's record file and read once. The error
        // cleared after the read keeps later checks of gError from seeing it.
        store = new DVLclDBData(prjHandle, group);
        FILE_SPEC spec;
        prj->RecordFileSpec(groupId, &spec);
        store->SetFileSpec(&spec);
        store->SetHasFileName(1);
        storeHandle = RefCntObj(static_cast<DVRefCntData*>(store));
        store->ReadData();
        gError.Clear();

        // The document carries the store, and shapes reach it through the document. This is why
        // WithoutAStoreOrRecordNothingIsLinked first empties it.
        doc = new GroupDoc(docRecord, prjHandle);
        doc->SetLclDB(storeHandle);
        app->AddChild(doc);
        top = new DVTopLevelWindow;
        doc->AddChild(top);
        top->CreateInParent(task);
        view = new DVWindow;
        top->AddChild(view);
        RCT r{0, 0, 400, 600};
        ASSERT_NE(view->CreateWin(top->GetWindow(), &r), NULL_WIN);
        // Maps world (0, 0) to the view's corner at kRes on both axes, so the pixel tests can
        // convert world points with WorldToDevH and WorldToDevV.
        view->GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, 1.0f, 1.0f);
        col = new DVShapeCollection;
        col->SetDocument(doc);
        col->SetWindow(view);
    }
    void TearDown() override
    {
        // Placed shapes go with the collection. Lone shapes are never in it, so each one's tree,
        // labels included, is destroyed separately.
        col->DestroyAll();
        delete col;
        DVDestroyShapeFunctor destroy;
        for (DVBchClsShp* s : lone)
            s->ApplyTreePost(destroy);
        // The store handle is dropped before Stop, and the project records only after it.
        storeHandle = nullptr;
        Stop();
        docRecord = nullptr;
        group = nullptr;
        prjHandle = nullptr;
        ZZstatus = 0;
        ApplTest::TearDown();
    }
    // A class shape of the test alone, destroyed with its labels when the test ends.
    DVBchClsShp& Lone(const DVWPoint& at, uint8_t kind)
    {
        // Not added to any collection: no ids and no class, which suits the geometry and drawing
        // tests.
        auto* s = new DVBchClsShp(at, kind);
        lone.push_back(s);
        return *s;
    }
    // A class placed at a point and inserted as the "Shape" command does it the first time.
    DVBchClsShp* Place(int32_t h, int32_t v, uint8_t kind = kBchClass)
    {
        // Add, DropOnto and then Inserted. Inserted is the step that creates the class and records
        // the shape's address in it.
        auto* s = new DVBchClsShp(DVWPoint(h, v), kind);
        col->Add(s);
        s->DropOnto(view, col);
        s->Inserted();
        return s;
    }
    DVLclObjMngr* Mngr() { return store->GetMngr(); }
    int Errors(const char* text)
    {
        int n = 0;
        // Counts only error questions whose text matches exactly.
        for (const XvtQuestion& q : xvtp_questions())
            n += q.kind == XvtAskKind::Error && q.text == text;
        return n;
    }

    std::string prjDir;
    MemPrj* prj = nullptr;
    RefCntObj prjHandle, group, docRecord, storeHandle;
    DVLclDBData* store = nullptr;
    int32_t groupId = 0, docId = 0;
    GroupDoc* doc = nullptr;
    DVTopLevelWindow* top = nullptr;
    DVWindow* view = nullptr;
    DVShapeCollection* col = nullptr;
    std::vector<DVBchClsShp*> lone;
};

TEST_F(ClsShp, InsertingMakesOneClassWithTheShapesAddressAndRemovingTheLastShapeDeletesIt)
{
    int32_t before = Mngr()->LclIdCtr;
    DVBchClsShp* s = Place(20000, 20000, kBchInstClassUtility);
    DVBchClsSpec* cls = s->GetClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetType(), 30053);
    EXPECT_EQ(cls->GetKind(), kBchInstClassUtility);
    // The class takes the next value of the store's counter, and the shape's id the value after
    // it.
    EXPECT_EQ(s->GetLclId(), before + 1);
    EXPECT_EQ(s->GetShpId(), before + 2) << "the shape's id comes from the same counter";
    EXPECT_EQ(Mngr()->FindByLclId(s->GetLclId()), cls);
    ASSERT_EQ(cls->ShpAddrCount(), 1);
    EXPECT_EQ(cls->FirstShpAddr()->DocId, docId);
    EXPECT_EQ(cls->FirstShpAddr()->ShpId, s->GetShpId());

    // A copy keeps both ids, holds no reference and adds no address; resolved, it shows the same class.
    auto* copy = static_cast<DVBchClsShp*>(s->Clone());
    lone.push_back(copy);
    EXPECT_EQ(copy->GetShpId(), s->GetShpId());
    EXPECT_EQ(copy->GetLclId(), s->GetLclId());
    EXPECT_EQ(copy->GetModelObject(), nullptr);
    EXPECT_EQ(cls->ShpAddrCount(), 1);

    // The class drawn in a second diagram of the category: removing one shape keeps the class.
    DVBchClsShp* other = new DVBchClsShp(*s);
    col->Add(other);
    other->ResolveModelRef();
    ASSERT_EQ(other->GetModelObject(), cls);
    cls->AddShpAddr(docId + 1, other->GetShpId());
    // Removed drops this shape's address and its reference but keeps both ids.
    s->Removed();
    EXPECT_EQ(s->GetModelObject(), nullptr);
    EXPECT_NE(s->GetShpId(), 0) << "ids stay";
    ASSERT_EQ(Mngr()->FindByLclId(other->GetLclId()), cls);
    EXPECT_EQ(cls->ShpAddrCount(), 1);
    other->Removed();
    EXPECT_EQ(Mngr()->FindByLclId(other->GetLclId()), nullptr) << "the last shape took its class with it";
    EXPECT_EQ(other->GetLclId(), s->GetLclId());
}

TEST_F(ClsShp, UndoRedoAndAnUndoneCreationLeavingTheHistory)
{
    auto* s = new DVBchClsShp(DVWPoint(20000, 20000), kBchClass);
    // The command inserts the shape, so the class exists from here on.
    view->PostCommand(new DVShapeCommand(s, col));
    ASSERT_TRUE(col->Contains(s));
    DVLclObj* cls = s->GetModelObject();
    ASSERT_NE(cls, nullptr);
    const int32_t shp = s->GetShpId(), lcl = s->GetLclId(), count = Mngr()->Count();

    view->GetTopCommand()->UndoRedo();   // undo: out of the drawing, the class kept
    EXPECT_FALSE(col->Contains(s));
    EXPECT_EQ(Mngr()->FindByLclId(lcl), cls);
    // The redo reuses the shape id and the class, so neither the address count nor the store
    // grows.
    view->GetTopCommand()->UndoRedo();   // redo: the same class and address, nothing new
    EXPECT_TRUE(col->Contains(s));
    EXPECT_EQ(s->GetShpId(), shp);
    EXPECT_EQ(s->GetModelObject(), cls);
    EXPECT_EQ(cls->ShpAddrCount(), 1);
    EXPECT_EQ(Mngr()->Count(), count);

    view->GetTopCommand()->UndoRedo();
    // Deleting the history deletes the undone creation, and the class is removed from the store
    // with it.
    view->DeleteAllCommands();   // the undone creation leaves the history: the class goes
    EXPECT_EQ(Mngr()->FindByLclId(lcl), nullptr);
    EXPECT_EQ(Mngr()->Count(), count - 1);
}

TEST_F(ClsShp, TypingIntoTheNameLabelNamesTheClass)
{
    DVBchClsShp* s = Place(20000, 20000);
    auto* label = static_cast<DVTextShape*>(s->GetNameLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsA(kClsLabel));
    EXPECT_EQ(label->IsSelectable(), 0);
    EXPECT_EQ(label->GetJustify(), 1u);
    DVDrawTools t;
    InitDefaultDrawTools(t);
    label->GetDrawTools(t);
    EXPECT_EQ(t.font.FontSize, 9);
    EXPECT_EQ(t.opaque_text, 0);

    label->SetText("Sensor\nReading", '\n');
    // ChildTextChanged copies the label's text into the class name, keeping the line break.
    s->ChildTextChanged(label, doc);
    std::unique_ptr<char[]> name(s->GetClass()->GetNameText());
    EXPECT_STREQ(name.get(), "Sensor\nReading");

    // An emptied label leaves the name and shows it again.
    label->SetText("", '\n');
    s->ChildTextChanged(label, doc);
    name.reset(s->GetClass()->GetNameText());
    EXPECT_STREQ(name.get(), "Sensor\nReading");
    std::unique_ptr<char[]> shown(label->Txt.GetText('\n'));
    EXPECT_STREQ(shown.get(), "Sensor\nReading");

    // The typing command edits the label; none in a read-only diagram.
    std::unique_ptr<DVCommand> typing(s->NewTypingCommand(view, col));
    EXPECT_NE(typing, nullptr);
    // With the document read-only, no typing command is made.
    doc->ReadOnly = 1;
    EXPECT_EQ(s->NewTypingCommand(view, col), nullptr);
}

TEST_F(ClsShp, LoadedShapesAnswerNullUntilResolvedAndAVanishedClassKeepsTheIds)
{
    DVBchClsShp* s = Place(20000, 20000);
    DVLclObj* cls = s->GetModelObject();
    int32_t shp = s->GetShpId(), lcl = s->GetLclId();
    // Drops every shape's class pointer, as after loading. RefreshFromModel finds the class again
    // from the ids.
    col->ClearModelRefs();
    EXPECT_EQ(s->GetModelObject(), nullptr);
    col->RefreshFromModel();
    EXPECT_EQ(s->GetModelObject(), cls);

    // Gone from the store (another shape took it away): null, the ids kept.
    Mngr()->RemoveObj(cls);
    delete cls;
    s->ClearModelRef();
    s->RefreshFromModel();
    EXPECT_EQ(s->GetModelObject(), nullptr);
    EXPECT_EQ(s->GetShpId(), shp);
    EXPECT_EQ(s->GetLclId(), lcl);
    // With no class, the drawn kind falls back to the shape's own Kind.
    EXPECT_EQ(s->GetDrawKind(), s->Kind);
}

TEST_F(ClsShp, WithoutAStoreOrRecordNothingIsLinked)
{
    // An empty handle: the document has no store, so Inserted links nothing.
    doc->SetLclDB(RefCntObj());
    DVBchClsShp* s = Place(20000, 20000);
    EXPECT_EQ(s->GetShpId(), 0);
    EXPECT_EQ(s->GetModelObject(), nullptr);
    s->Removed();   // nothing held: nothing happens

    // A collection with no document: inserting there also gives no shape id.
    DVShapeCollection loose;
    auto* t = new DVBchClsShp(DVWPoint(0, 0), kBchClass);
    loose.Add(t);
    t->Inserted();
    EXPECT_EQ(t->GetShpId(), 0);
    loose.DestroyAll();
}

TEST_F(ClsShp, TypeTestsAnswerTheSameFromTheShapeAndTheNodePart)
{
    DVBchClsShp& s = Lone(DVWPoint(0, 0), kBchClass);
    DVShape* shape = &s;
    DVNode* node = shape->AsNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetShape(), shape);
    int code = 0;
    shape->GetZZType(&code);
    EXPECT_EQ(code, 74);
    node->GetZZType(&code);
    EXPECT_EQ(code, 74);
    // Each pair is a type code and whether IsA must accept it. The shape and its node part must
    // answer alike for every code.
    for (auto [cls, want] : {std::pair{74, 1}, {72, 0}, {33, 1}, {31, 1}, {54, 1}, {70, 0}, {32, 0}}) {
        EXPECT_EQ(shape->IsA(cls) != 0, want == 1) << cls;
        EXPECT_EQ(node->IsA(cls) != 0, want == 1) << cls;
    }
}

TEST_F(ClsShp, PrototypesKeepTheCloudsProportionsAndTheKindsMarksBoundTheView)
{
    const DVWRect* ob = DVBchCloudOutline::Get().GetBounds();
    ASSERT_NE(ob, nullptr);
    DVBchClsShp& s = Lone(DVWPoint(50000, 40000), kBchClass);
    // The prototype is 10000 wide and centred on the given point: 50000 ± 5000. Its height follows
    // the cloud outline's proportions.
    EXPECT_EQ(s.MathRect.left, 45000);
    EXPECT_EQ(s.MathRect.top, 35000);
    EXPECT_EQ(s.MathRect.right, 55000);
    int32_t h = s.MathRect.bottom - s.MathRect.top;
    EXPECT_NEAR(h, 10000.0 * (ob->bottom - ob->top) / (ob->right - ob->left), 1.0);
    EXPECT_EQ(s.SldTl.GetPen().style, 2);
    DVWPoint loc;
    s.GetLocation(loc);
    EXPECT_EQ(loc, s.MathRect.Center());

    // The parameter box and the shadow, from a 10000 x 5000 rectangle at (0, 0).
    struct Case {
        uint8_t kind;
        DVWRect view;
    };
    const DVWRect rect(0, 0, 10000, 5000);
    // From the cases: the parameterized and instantiated kinds widen the view 650 up and 500 right
    // for the box, and utilities add 500 right and 250 down for the shadow. For example, a
    // parameterized utility gives (0, -650, 10500, 5250).
    const Case cases[] = {
        {kBchClass, rect},
        {kBchParamClass, DVWRect(0, -650, 10500, 5000)},
        {kBchMetaclass, rect},
        {kBchInstClass, DVWRect(0, -650, 10500, 5000)},
        {kBchClassUtility, DVWRect(0, 0, 10500, 5250)},
        {kBchParamClassUtility, DVWRect(0, -650, 10500, 5250)},
        {kBchInstClassUtility, DVWRect(0, -650, 10500, 5250)},
    };
    for (const Case& c : cases) {
        DVBchClsShp& k = Lone(DVWPoint(0, 0), c.kind);
        k.MathRect = rect;
        DVWRect v;
        k.GetViewBounds(v, view);
        EXPECT_EQ(v, c.view) << int(c.kind);
    }
    DVBchClsShp& p = Lone(DVWPoint(0, 0), kBchParamClass);
    p.MathRect = rect;
    // The box's right edge lies 500 beyond the rectangle's, and the box spans 1600 vertically,
    // from 650 above the top.
    EXPECT_EQ(p.GetParamBoxRect(), DVWRect(6500, -650, 10500, 950));
}

TEST_F(ClsShp, AMetaclassIsFilledLightGreyWhateverBrushColourIsSet)
{
    DVBchClsShp& m = Lone(DVWPoint(0, 0), kBchMetaclass);
    m.SetBrushColor(kColorRed);
    DVDrawTools t;
    InitDefaultDrawTools(t);
    m.GetDrawTools(t);
    EXPECT_EQ(t.brush.color, kBchMetaclassColor);
    DVBchClsShp& c = Lone(DVWPoint(0, 0), kBchClass);
    c.SetBrushColor(kColorRed);
    InitDefaultDrawTools(t);
    c.GetDrawTools(t);
    EXPECT_EQ(t.brush.color, kColorRed);
}

TEST_F(ClsShp, ALineToAParameterizedClassStopsAtTheBoxTopOrRightEdge)
{
    DVBchClsShp& p = Lone(DVWPoint(0, 0), kBchParamClass);
    p.MathRect = DVWRect(0, 0, 10000, 5000);   // box 6500..10500 x -650..950, centre (5000, 2500)
    DVWPoint at;
    // From the centre (5000, 2500) toward (20000, -20000), the line reaches v = -650 at h ≈ 5000 +
    // 15000 × 3150 / 22500 = 7100, inside the box's top edge.
    ASSERT_TRUE(p.GetBorderPoint(view, DVWPoint(20000, -20000), at));
    EXPECT_NEAR(at.v, -650, 1);   // through the top edge
    EXPECT_GT(at.h, 6500);
    // Toward (20000, -3000), it reaches h = 10500 at v ≈ 2500 - 5500 × 5500 / 15000 ≈ 484, between
    // the box's top and bottom.
    ASSERT_TRUE(p.GetBorderPoint(view, DVWPoint(20000, -3000), at));
    EXPECT_NEAR(at.h, 10500, 1);   // through the right edge
    EXPECT_GT(at.v, -650);
    EXPECT_LT(at.v, 950);

    // Away from the box: the cloud, which lies inside the rectangle.
    ASSERT_TRUE(p.GetBorderPoint(view, DVWPoint(-20000, 2500), at));
    EXPECT_GE(at.h, 0);
    EXPECT_LT(at.h, 2000);
    DVBchClsShp& c = Lone(DVWPoint(0, 0), kBchClass);
    c.MathRect = p.MathRect;
    ASSERT_TRUE(c.GetBorderPoint(view, DVWPoint(20000, -20000), at));
    EXPECT_GE(at.v, 0) << "a plain class has no box";
}

TEST_F(ClsShp, ANestedClassLeavesItsParentWhenItsCentreLeavesIt)
{
    DVBchClsShp* outer = Place(30000, 30000);
    // The outer class covers 10000..60000 by 10000..40000, so the second class, placed at (30000,
    // 25000), lies inside it.
    outer->SetBounds(DVWPoint(10000, 10000), DVWPoint(60000, 40000));
    DVBchClsShp* inner = Place(30000, 25000);
    EXPECT_EQ(inner->GetParent(), outer) << "created on a class: nested";
    DVBchClsShp* other = Place(150000, 25000);
    EXPECT_EQ(other->GetParent(), nullptr);
    other->SetBounds(DVWPoint(100000, 10000), DVWPoint(160000, 50000));

    // Still inside after a small move: stays.
    inner->MoveBy(DVWPoint(2000, 0));
    inner->Dropped(view, col);
    EXPECT_EQ(inner->GetParent(), outer);
    // Moved straight into the other class: leaves, and stays top-level after this move.
    inner->MoveBy(DVWPoint(100000, 0));
    inner->Dropped(view, col);
    EXPECT_EQ(inner->GetParent(), nullptr);
    // Its next move joins the class under it.
    inner->MoveBy(DVWPoint(1000, 0));
    inner->Dropped(view, col);
    EXPECT_EQ(inner->GetParent(), other);
}

TEST_F(ClsShp, AnImportedClassIsRefusedTypingAndTakesNameAndKindFromItsExportedRecord)
{
    DVBchClsShp* origin = Place(20000, 20000, kBchMetaclass);
    DVBchClsSpec* exported = origin->GetClass();
    // An exported metaclass with a name; its ExpId is what the importing copy points to.
    exported->SetNameString("Shared Thing", '\n');
    ASSERT_EQ(exported->Export(), 0);
    ASSERT_NE(exported->ExpId, 0);

    DVBchClsShp* s = Place(80000, 20000);
    DVBchClsSpec* copy = s->GetClass();
    // The copy becomes imported and names the exported record. The refresh then takes the record's
    // name and kind, counting two changes.
    copy->SetAccess(kBchAccessImported);
    copy->SetExpId(exported->ExpId);
    doc->ChangeCount = 0;
    s->RefreshFromModel();
    std::unique_ptr<char[]> name(copy->GetNameText());
    EXPECT_STREQ(name.get(), "Shared Thing");
    EXPECT_EQ(copy->GetKind(), kBchMetaclass);
    EXPECT_EQ(s->GetDrawKind(), kBchMetaclass);
    EXPECT_EQ(doc->ChangeCount, 2) << "a rename and a new kind";
    doc->ChangeCount = 0;
    // A second refresh finds nothing different, so the change count stays 0.
    s->RefreshFromModel();
    EXPECT_EQ(doc->ChangeCount, 0) << "nothing differs any more";
    auto* label = static_cast<DVTextShape*>(s->GetNameLabel());
    std::unique_ptr<char[]> shown(label->Txt.GetText('\n'));
    EXPECT_STREQ(shown.get(), "Shared Thing");
    DVDrawTools t;
    InitDefaultDrawTools(t);
    label->GetDrawTools(t);
    EXPECT_EQ(t.font.FontStyle & 2, 2) << "imported names are italic";
    EXPECT_EQ(s->Kind, kBchMetaclass);

    // Typing is refused with one error. In a read-only diagram it is refused without another one.
    EXPECT_EQ(s->NewTypingCommand(view, col), nullptr);
    EXPECT_EQ(Errors("Cannot edit name of imported class"), 1);
    doc->ReadOnly = 1;
    EXPECT_EQ(s->NewTypingCommand(view, col), nullptr);
    EXPECT_EQ(Errors("Cannot edit name of imported class"), 1) << "a read-only diagram asks nothing";
}

// An export record written by an older program may hold the name with a character that the rule
// of names leaves out: the imported class takes the name once, as the rule makes it, and a
// refresh after it changes nothing.
TEST_F(ClsShp, AnImportedClassTakesARawExportedNameOnce)
{
    DVBchClsSpec* exported = Place(20000, 20000)->GetClass();
    // Writes the text straight into Name, so the export record holds a character that the name
    // rule leaves out.
    exported->Name.SetText("Ac\xE2\x80\xAE" "ca", '\n');
    ASSERT_EQ(exported->Export(), 0);
    DVBchClsShp* s = Place(80000, 20000);
    s->GetClass()->SetAccess(kBchAccessImported);
    s->GetClass()->SetExpId(exported->ExpId);
    s->RefreshFromModel();
    doc->ChangeCount = 0;
    // The first refresh has already taken the name; this one counts no change.
    s->RefreshFromModel();
    EXPECT_EQ(doc->ChangeCount, 0);
    std::unique_ptr<char[]> shown(static_cast<DVTextShape*>(s->GetNameLabel())->Txt.GetText('\n'));
    EXPECT_STREQ(shown.get(), "Acca");
}

TEST_F(ClsShp, ARefreshReportsAPendingErrorAndClearsIt)
{
    DVBchClsShp* s = Place(20000, 20000);
    CaptureConsole console;
    // At debug level 2 the pending error is reported to the captured console, and the refresh
    // clears it.
    SetDebugLevel(2);
    gError.SetCode(kErrIO);
    s->RefreshFromModel();
    EXPECT_FALSE(gError.IsPending());
    SetDebugLevel(0);
}

TEST_F(ClsShp, AttachingAClassWithRelationsIsRefused)
{
    DVBchClsShp* a = Place(20000, 20000);
    DVBchClsShp* b = Place(80000, 20000);
    auto* rel = new DVBchClsRelSpec;
    Mngr()->Add(rel);
    // A relation between the two classes makes attaching a refused with one error. The relation is
    // disconnected before TearDown.
    rel->Connect(a->GetClass(), b->GetClass());
    a->AttachClass();
    EXPECT_EQ(Errors("Delete all relations before attaching to another class"), 1);
    rel->Disconnect();
}

TEST_F(ClsShp, ShadowsBoxesAndTheGreyMetaclassAreDrawn)
{
    struct Case {
        uint8_t kind;
        bool shadow, box, grey;
    };
    const Case cases[] = {
        {kBchClass, false, false, false},      {kBchParamClass, false, true, false},
        {kBchMetaclass, false, false, true},   {kBchInstClass, false, true, false},
        {kBchClassUtility, true, false, false}, {kBchParamClassUtility, true, true, false},
        {kBchInstClassUtility, true, true, false},
    };
    for (const Case& c : cases) {
        view->SetDrawMode(M_COPY);
        view->Clear(kColorWhite);
        DVBchClsShp& s = Lone(DVWPoint(0, 0), c.kind);
        // A 20000 × 10000 rectangle, twice the size of the bounds cases, so the offsets below are
        // doubled.
        s.MathRect = DVWRect(10000, 10000, 30000, 20000);
        s.Draw(view, nullptr);
        XvtPixels px = xvtp_win_pixels(view->GetWindow());
        auto dev = [&](int32_t h, int32_t v) {
            return px.At(view->GetTransform().WorldToDevH(h), view->GetTransform().WorldToDevV(v));
        };
        // The shadow shows below the cloud's lowest point; the box above the rectangle; the fill inside.
        bool shadowSeen = false;
        // Scans just below the rectangle's bottom (20000) for the shadow's grey, 0x808080. The
        // mask drops the top byte of each pixel.
        for (int32_t h = 10000; h < 32000 && !shadowSeen; h += 200)
            shadowSeen = (dev(h, 20300) & 0xFFFFFF) == 0x808080;
        EXPECT_EQ(shadowSeen, c.shadow) << int(c.kind);
        bool boxSeen = false;
        // Scans along v = 8700 from h = 23000 to 31000. These are the box's top edge and width
        // from the bounds cases, doubled: 10000 - 2 × 650, and 10000 + 2 × 6500 to 10000 + 2 ×
        // 10500.
        for (int32_t h = 23000; h < 31000 && !boxSeen; h += 50)
            boxSeen = (dev(h, 8700) & 0xFFFFFF) == 0;
        EXPECT_EQ(boxSeen, c.box) << int(c.kind);
        // A point inside the cloud, which must be 0xCCCCCC grey for the metaclass only.
        EXPECT_EQ((dev(18000, 16000) & 0xFFFFFF) == 0xCCCCCC, c.grey) << int(c.kind);
    }
}

TEST_F(ClsShp, ObjectImagesKeepIdsKindAndTheAssociationLineEnds)
{
    // The same round trip runs in both image forms; ascii selects between them.
    for (int ascii : {0, 1}) {
        auto* out = new DVShapeCollection;
        auto* s = new DVBchClsShp(DVWPoint(20000, 20000), kBchParamClassUtility);
        s->Link.ShpId = 12;
        s->Link.LclId = 11;
        s->Origin = DVWPoint(1, 2);
        s->End = DVWPoint(3, 4);
        out->Add(s);
        DVWRect rect = s->MathRect;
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
        // The reader creates the collection, which the test deletes once it has checked it.
        auto* back = static_cast<DVShapeCollection*>(in[0]);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->NumShapes, 1);
        DVShape* first = back->GetLast();
        ASSERT_TRUE(first->IsA(74));
        auto* r = static_cast<DVBchClsShp*>(first);
        EXPECT_EQ(r->GetShpId(), 12);
        EXPECT_EQ(r->GetLclId(), 11);
        EXPECT_EQ(r->Kind, kBchParamClassUtility);
        EXPECT_EQ(r->Origin, DVWPoint(1, 2));
        EXPECT_EQ(r->End, DVWPoint(3, 4));
        EXPECT_EQ(r->MathRect, rect);
        // A read shape holds ids but no class until it is resolved.
        EXPECT_EQ(r->GetModelObject(), nullptr);
        EXPECT_EQ(r->SldTl.GetPen().style, 2);
        EXPECT_EQ(r->AsNode()->GetShape(), first);
        back->DestroyAll();
        delete back;
    }
}

}  // namespace

namespace {

// The double click runs the Class Specification dialog modally: the step acts in it once it is up.
void RunDoubleClick(DVBchClsShp* s, DVWindow* view, DVShapeCollection* col, std::function<void(WINDOW)> step)
{
    bool ran = false;
    // Runs the step once, in the first dialog that goes idle. After that the hook returns false,
    // so the dialog keeps running until the step closes it.
    xvtp_set_idle_hook([&](WINDOW dlg) {
        if (ran)
            return false;
        ran = true;
        step(dlg);
        return true;
    });
    s->DoubleClick(view, DVWPoint(20000, 20000), col);
    xvtp_set_idle_hook(nullptr);
    EXPECT_TRUE(ran) << "no dialog came";
}

TEST_F(ClsShp, DoubleClickEditsTheClassInItsSpecificationDialog)
{
    DVBchClsShp* s = Place(20000, 20000);
    s->GetClass()->SetNameString("Sensor", '\n');
    // Shows the new name in the label, so the label check after the dialog compares against an
    // updated label.
    s->UpdateNameLabel();
    doc->SetChangeCount(0);
    RunDoubleClick(s, view, col, [](WINDOW d) {
        EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(d, 4)), "Sensor");
        xvtp_set_text(xvt_win_get_ctl(d, 4), "Gauge");
        xvtp_click(xvt_win_get_ctl(d, 1));
    });
    std::unique_ptr<char[]> name(s->GetClass()->GetNameText());
    EXPECT_STREQ(name.get(), "Gauge");
    std::unique_ptr<char[]> shown(static_cast<DVTextShape*>(s->GetNameLabel())->Txt.GetText('\n'));
    EXPECT_STREQ(shown.get(), "Gauge");
    EXPECT_GT(doc->ChangeCount, 0);

    // Cancel after an edit, answered Discard, counts nothing; a read-only diagram opens the
    // dialog read-only.
    doc->SetChangeCount(0);
    // Answers Discard to the question that closing after an edit asks, so "Meter" is never stored.
    responder.PushButton(RESP_3);
    RunDoubleClick(s, view, col, [](WINDOW d) {
        xvtp_set_text(xvt_win_get_ctl(d, 4), "Meter");
        xvtp_click(xvt_win_get_ctl(d, 45));
    });
    doc->ReadOnly = 1;
    bool okEnabled = true;
    // No answer is queued here: the read-only dialog is closed with 45 and holds no edit.
    RunDoubleClick(s, view, col, [&](WINDOW d) {
        okEnabled = xvt_vobj_is_enabled(xvt_win_get_ctl(d, 1)) != 0;
        xvtp_click(xvt_win_get_ctl(d, 45));
    });
    EXPECT_FALSE(okEnabled);
    // Covers both runs since the count was reset: the discarded edit and the read-only view count
    // nothing.
    EXPECT_EQ(doc->ChangeCount, 0);
    name.reset(s->GetClass()->GetNameText());
    EXPECT_STREQ(name.get(), "Gauge");
}

}  // namespace
