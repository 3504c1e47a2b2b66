// The object diagram on the sample project database: the document the project opens for type
// 30057, its tools, palette, menu bar and title; objects and notes placed with the tools, saved
// and read back; the read-only state; copied objects on the clipboard, pasted into object
// diagrams and refused by a class diagram.
#include "diagrams/bchobjdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <functional>
#include <vector>

#include "framework/appl_fixture.h"
#include "framework/command.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "diagrams/bchdf.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchobj.h"
#include "project/bchprj.h"
#include "bchdiag_fixture.h"
#include "project/bchfixture.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "drawing/drawcnvs_edit.h"
#include "drawing/pltitem.h"
#include "sampledb.h"
#include "shapes/txtshp.h"

namespace {

class ObjDiag : public BchDiagTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BchDiagTest::SetUp());
        docId = AddDoc("Objects", 30057);
        otherId = AddDoc("More objects", 30057);
        classesId = AddDoc("Classes", 30056);
        DVSetCopyWarning(true);
    }
    int32_t AddDoc(const char* name, int16_t type)
    {
        auto* d = new DVDocRecData;
        RefCntObj record(d);
        d->DocName = name;
        d->GrpId = kSampleCategoryId;
        d->DocType = type;
        EXPECT_EQ(P().AddNewDoc(record, NULL_WIN), 0);
        return d->GetObjId();
    }
    template <class D = DVBchObjDiagDoc>
    D* Open(int32_t id)
    {
        auto* d = dynamic_cast<D*>(P().OpenDoc(id));
        EXPECT_NE(d, nullptr);
        return d;
    }
    static DVDrawCanvas* Canvas(DVDrawDoc* d) { return d->GetCanvas(); }
    // Chooses a tool and clicks with it, as the palette and the mouse do.
    static void Place(DVDrawDoc* d, int16_t command, const DVWPoint& at)
    {
        DVDrawCanvas* c = Canvas(d);
        c->OnCommand(command, 0, 0);
        c->OnWMouseDown(at, 0, 0, 0);
    }
    static DVBchObjShp* AsObject(DVShape* s)
    {
        return s != nullptr && s->IsA(kClsBchObjShp) ? static_cast<DVBchObjShp*>(static_cast<DVFstPgonShape*>(s))
                                                     : nullptr;
    }
    // The top-level objects of a drawing, in drawing order.
    static std::vector<DVBchObjShp*> Objects(DVShapeCollection* c)
    {
        std::vector<DVBchObjShp*> out;
        for (int32_t i = 0; i < c->NumShapes; ++i)
            if (DVBchObjShp* o = AsObject(c->GetNth(i)); o != nullptr && o->GetParent() == nullptr)
                out.push_back(o);
        return out;
    }
    // The first shape of the class in d's drawing, or null.
    static DVShape* Find(DVDrawDoc* d, int type)
    {
        for (int32_t i = 0; i < d->Drawing->NumShapes; ++i)
            if (d->Drawing->GetNth(i)->IsA(type))
                return d->Drawing->GetNth(i);
        return nullptr;
    }
    // Links the objects at a and b with the link tool: dragged from inside one to inside the other.
    static DVBchLinkShp* Link(DVDrawDoc* d, const DVWPoint& a, const DVWPoint& b)
    {
        DVDrawCanvas* c = Canvas(d);
        c->OnCommand(20359, 0, 0);
        const DVViewportXform& xf = c->GetTransform();
        auto mouse = [&](EVENT_TYPE type, const DVWPoint& p) {
            xvtp_mouse(c->GetWindow(), type, xf.WorldToDevH(p.h), xf.WorldToDevV(p.v));
        };
        mouse(E_MOUSE_DOWN, a);
        mouse(E_MOUSE_MOVE, DVWPoint((a.h + b.h) / 2, a.v));
        mouse(E_MOUSE_MOVE, b);
        mouse(E_MOUSE_UP, b);
        xvtp_run_pending();
        return static_cast<DVBchLinkShp*>(Find(d, kClsBchLinkShp));
    }
    // The diagram open with its category checked out and two objects placed on it, at
    // (20000, 20000) and (60000, 20000).
    DVBchObjDiagDoc* OpenWithTwoObjects()
    {
        EXPECT_EQ(P().CheckOut(kSampleCategoryId), 0);
        DVBchObjDiagDoc* d = Open(docId);
        if (d == nullptr)
            return nullptr;
        static_cast<DVBchObjDiagWin*>(d->GetDocWindow())->OnReadOnlyChanged(0);
        Place(d, 20358, DVWPoint(20000, 20000));
        Place(d, 20358, DVWPoint(60000, 20000));
        EXPECT_EQ(Objects(d->Drawing).size(), 2u);
        return d;
    }
    // The diagram of OpenWithTwoObjects with a link drawn between the two objects and a message
    // placed on it; false, with a failure, where one of them is missing.
    bool OpenWithLinkAndMessage(DVBchObjDiagDoc*& d, DVBchLinkShp*& link, DVBchMsgShp*& message)
    {
        d = OpenWithTwoObjects();
        if (d == nullptr)
            return false;
        link = Link(d, DVWPoint(19000, 21000), DVWPoint(61000, 19000));
        EXPECT_NE(link, nullptr);
        if (link == nullptr)
            return false;
        Place(d, 20361, DVWPoint(40000, 20000));
        message = static_cast<DVBchMsgShp*>(static_cast<DVLineShape*>(Find(d, kClsBchMsgShp)));
        EXPECT_NE(message, nullptr);
        return message != nullptr;
    }
    static std::string Name(DVBchObjShp* o)
    {
        std::unique_ptr<char[]> t(static_cast<DVTextShape*>(o->GetNameLabel())->Txt.GetText('\n'));
        return t ? t.get() : "";
    }
    // Copies the selection of d as the canvas's Copy does (the deep copy selected as the drawing
    // is); the "DVCN" data on the clipboard.
    static std::vector<char> Copy(DVDrawDoc* d)
    {
        DVShapeCollection* copy = d->DeepCopy();
        EXPECT_NE(copy, nullptr);
        for (int32_t i = 0; i < d->Drawing->NumShapes; ++i)
            if (d->Drawing->GetNth(i)->Selected != 0)
                copy->Select(copy->GetNth(i), nullptr);
        EXPECT_EQ(DVCopySelection(copy, Canvas(d),
                                  [d](DVShapeCollection* c) {
                                      DVPutClipPicture(Canvas(d), c);
                                      return DVPutClipData(d, c);
                                  }),
                  1);
        std::vector<char> out;
        if (!xvt_cb_open(FALSE))
            return out;
        long size = 0;
        if (char* data = xvt_cb_get_data(CB_APPL, kDrawClipFormat, &size))
            out.assign(data, data + size);
        xvt_cb_close();
        return out;
    }

    int32_t docId = 0, otherId = 0, classesId = 0;
};

TEST_F(ObjDiag, TheProjectOpensAnObjectDiagramWithItsToolsTitleMenuBarAndPalette)
{
    DVBchObjDiagDoc* d = Open(docId);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->IsReadOnly(), 1) << "the category is not checked out";
    char title[64];
    EXPECT_STREQ(d->GetTitle(title, sizeof title), "Top Level Category : Objects");
    EXPECT_STREQ(d->GetTitle(title, 8), "Top Lev");
    auto* w = dynamic_cast<DVBchObjDiagWin*>(d->GetDocWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetMenuBar(), 20355);
    ASSERT_NE(dynamic_cast<DVBchObjDiagCanvas*>(Canvas(d)), nullptr);

    // Text, compartment, note and object; the element tools still to come create nothing.
    ASSERT_EQ(d->ToolPrototypes->NumShapes, 8);
    EXPECT_TRUE(d->GetToolPrototype(0)->IsA(kClsTextShape));
    EXPECT_TRUE(d->GetToolPrototype(1)->IsA(kClsBchCompartment));
    EXPECT_TRUE(d->GetToolPrototype(2)->IsA(kClsBchNoteShp));
    EXPECT_NE(AsObject(d->GetToolPrototype(3)), nullptr);
    EXPECT_EQ(d->MakeToolPrototype(8), nullptr);
    EXPECT_EQ(d->MakeToolPrototype(-1), nullptr);
    std::unique_ptr<DVShape> label(d->GetTool());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsA(kClsTextShape));

    std::unique_ptr<DVShapeCollection> items(w->MakePaletteItems());
    struct Item {
        uint32_t pixmap, command, id, attr;
        int subs;
    };
    const Item want[] = {{30002, 20252, 20252, 1, 0}, {30003, 20253, 20331, 7, 3}, {30029, 20358, 20358, 1, 0},
                         {30030, 20359, 20359, 1, 0}, {30031, 20360, 20360, 1, 0}, {30032, 20361, 20361, 1, 0},
                         {30033, 20362, 20362, 1, 0}, {30004, 20251, 20251, 0, 0}};
    ASSERT_EQ(items->NumShapes, 8);
    for (int i = 0; i < 8; ++i) {
        auto* it = static_cast<DVPaletteItem*>(items->GetNth(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(it->GetPixmapId(), want[i].pixmap);
        EXPECT_EQ(it->CmndId, want[i].command);
        EXPECT_EQ(it->Id, want[i].id);
        EXPECT_EQ(it->Attr, want[i].attr);
        DVShapeCollection* subs = it->GetSubItems();
        EXPECT_EQ(subs != nullptr ? subs->NumShapes : 0, want[i].subs);
    }
    DVShapeCollection* texts = static_cast<DVPaletteItem*>(items->GetNth(1))->GetSubItems();
    const uint32_t sub[3][2] = {{30003, 20253}, {30034, 20332}, {30035, 20333}};
    for (int i = 0; i < 3; ++i) {
        auto* it = static_cast<DVPaletteItem*>(texts->GetNth(i));
        EXPECT_EQ(it->GetPixmapId(), sub[i][0]);
        EXPECT_EQ(it->CmndId, sub[i][1]);
        EXPECT_EQ(it->Attr, 9u);
        EXPECT_EQ(it->Selected, i == 0 ? 1 : 0);
    }
    items->DestroyAll();
}

TEST_F(ObjDiag, PaletteCommandsMapToToolsAndOtherCommandsReachTheDrawCanvas)
{
    DVBchObjDiagDoc* d = Open(docId);
    ASSERT_NE(d, nullptr);
    DVDrawCanvas* c = Canvas(d);
    const std::pair<int16_t, int32_t> map[] = {{20252, -1}, {20253, 0},         {20332, 1},        {20333, 2},
                                               {20358, 3},  {20359, 4},         {20362, 7},        {20331, INT32_MIN},
                                               {20335, INT32_MIN}, {20118, INT32_MIN}};
    for (auto [command, tool] : map) {
        c->CurrentTool = command;
        EXPECT_EQ(c->GetToolIndex(), tool) << command;
    }
    // A class diagram's tool is an ordinary command here: no tool changes.
    c->CurrentTool = 20358;
    EXPECT_EQ(c->OnCommand(20335, 0, 0), 1);
    EXPECT_EQ(c->CurrentTool, 20358);
    const float before = c->GetHorzMag();
    EXPECT_EQ(c->OnCommand(20118, 0, 0), 0);
    EXPECT_GT(c->GetHorzMag(), before);
}

// The main road inside one process: objects and a note placed with the tools, an object edited,
// saved with the category and read back; check-in makes the diagram read-only.
TEST_F(ObjDiag, PlacedObjectsAndNotesAreSavedAndReadBack)
{
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    DVBchObjDiagDoc* d = Open(docId);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->IsReadOnly(), 0);
    auto* w = static_cast<DVBchObjDiagWin*>(d->GetDocWindow());
    w->OnReadOnlyChanged(0);
    XvtMenuState out, in;
    ASSERT_TRUE(xvtp_menu_item(w->GetWindow(), kCheckOutTag, &out));
    ASSERT_TRUE(xvtp_menu_item(w->GetWindow(), kCheckInTag, &in));
    EXPECT_FALSE(out.enabled);
    EXPECT_TRUE(in.enabled);

    Place(d, 20358, DVWPoint(20000, 20000));
    Place(d, 20358, DVWPoint(60000, 20000));
    std::vector<DVBchObjShp*> objects = Objects(d->Drawing);
    ASSERT_EQ(objects.size(), 2u);
    static_cast<DVTextShape*>(objects[0]->GetNameLabel())->SetText("anAccount", '\n');
    objects[0]->MultInst = 1;
    objects[0]->Def.SetText("the accounts", '\n');
    // A note over the second object belongs to it.
    Place(d, 20333, DVWPoint(60000, 20000));
    DVShape* note = objects[1]->GetLastChild();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsA(kClsBchNoteShp));
    // A link pressed on empty space creates nothing.
    const int32_t shapes = d->Drawing->NumShapes;
    Place(d, 20359, DVWPoint(40000, 40000));
    EXPECT_EQ(d->Drawing->NumShapes, shapes);

    EXPECT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);
    d = Open(docId);
    ASSERT_NE(d, nullptr);
    objects = Objects(d->Drawing);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Name(objects[0]), "anAccount");
    EXPECT_EQ(objects[0]->MultInst, 1);
    std::unique_ptr<char[]> def(objects[0]->Def.GetText('\n'));
    EXPECT_STREQ(def.get(), "the accounts");
    ASSERT_NE(objects[1]->GetLastChild(), nullptr);
    EXPECT_TRUE(objects[1]->GetLastChild()->IsA(kClsBchNoteShp));
    EXPECT_EQ(d->ToolPrototypes->NumShapes, 8);
    EXPECT_NE(AsObject(d->GetToolPrototype(3)), nullptr);

    d->SetReadOnly(1);
    w = static_cast<DVBchObjDiagWin*>(d->GetDocWindow());
    w->OnReadOnlyChanged(1);
    ASSERT_TRUE(xvtp_menu_item(w->GetWindow(), kCheckOutTag, &out));
    ASSERT_TRUE(xvtp_menu_item(w->GetWindow(), kCheckInTag, &in));
    EXPECT_TRUE(out.enabled);
    EXPECT_FALSE(in.enabled);
    EXPECT_EQ(w->IndicatorItem->GetPixmapId(), static_cast<uint32_t>(kReadOnlyImage));
}

// An object named by typing in its Object Specification and Return, and the task window's close,
// that the user gave while the program was busy, the close after the Return or before it while the
// dialog waits: the run ends once the dialog has returned to its shape, and the name is saved.
TEST_F(ObjDiag, TheTaskWindowsCloseGivenWithAnObjectsSpecificationEndsTheRunAfterItWithTheNameSaved)
{
    struct Case {
        const char* name;
        bool closeFirst;
        DVWPoint at;
    } cases[] = {{"Teller", false, {20000, 20000}}, {"Clerk", true, {60000, 20000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Running())
            StartAsTester();
        else
            ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        DVBchObjDiagDoc* d = Open(docId);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->IsReadOnly(), 0);
        Place(d, 20358, c.at);
        Canvas(d)->CurrentTool = kSelectToolTag;
        QueueDoubleClick(Canvas(d), c.at);
        xvtp_queue_input([name = c.name] { xvtp_type(xvt_win_get_ctl(FrontDialog(), DVBchObjDlg::kName), name); });
        const std::function<void()> enter = [] { xvtp_key(FrontDialog(), K_ENTER); };
        const std::function<void()> close = [] { xvtp_request_quit(); };
        xvtp_queue_input(c.closeFirst ? close : enter);
        xvtp_queue_input(c.closeFirst ? enter : close);
        xvtp_run_pending();
        EXPECT_FALSE(Running()) << "the close did not end the run";

        StartAsTester();
        d = Open(docId);
        ASSERT_NE(d, nullptr);
        bool named = false;
        for (DVBchObjShp* o : Objects(d->Drawing))
            named = named || Name(o) == c.name;
        EXPECT_TRUE(named) << "no object is named " << c.name;
        d->CloseWindow();
    }
}

TEST_F(ObjDiag, CopiedObjectsPasteIntoObjectDiagramsButNotIntoAClassDiagram)
{
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    DVBchObjDiagDoc* d = Open(docId);
    ASSERT_NE(d, nullptr);
    Place(d, 20358, DVWPoint(20000, 20000));
    Place(d, 20358, DVWPoint(60000, 60000));
    std::vector<DVBchObjShp*> objects = Objects(d->Drawing);
    ASSERT_EQ(objects.size(), 2u);
    static_cast<DVTextShape*>(objects[0]->GetNameLabel())->SetText("first", '\n');
    objects[0]->MultInst = 1;
    objects[0]->Def.SetText("kept on the clipboard", '\n');
    d->Drawing->DeselectAll(nullptr);
    d->Drawing->Select(objects[0], nullptr);

    std::vector<char> data = Copy(d);
    ASSERT_FALSE(data.empty());
    for (int32_t id : {docId, otherId}) {
        DVBchObjDiagDoc* into = Open(id);
        ASSERT_NE(into, nullptr);
        DVShapeCollection* pasted = DVReadClipData(into, data.data(), static_cast<int64_t>(data.size()));
        ASSERT_NE(pasted, nullptr) << id;
        std::vector<DVBchObjShp*> got = Objects(pasted);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(Name(got[0]), "first");
        EXPECT_EQ(got[0]->MultInst, 1);
        std::unique_ptr<char[]> def(got[0]->Def.GetText('\n'));
        EXPECT_STREQ(def.get(), "kept on the clipboard");
        DVDestroyCollection(pasted);
    }
    auto* classes = Open<DVDrawDoc>(classesId);
    ASSERT_NE(classes, nullptr);
    gError.Clear();
    EXPECT_EQ(DVReadClipData(classes, data.data(), static_cast<int64_t>(data.size())), nullptr);
    EXPECT_NE(gError.GetCode(), 0);
    gError.Clear();
}

}  // namespace

namespace {

// Links, a self link, a message and a data flow made with the tools through the canvas, saved with
// the category and read back joined as they were.
TEST_F(ObjDiag, LinksAndWhatLiesOnThemAreSavedAndReadBack)
{
    DVBchObjDiagDoc* d = OpenWithTwoObjects();
    ASSERT_NE(d, nullptr);
    std::vector<DVBchObjShp*> objects = Objects(d->Drawing);
    ASSERT_EQ(objects.size(), 2u);

    auto* link = Link(d, DVWPoint(19000, 21000), DVWPoint(61000, 19000));
    ASSERT_NE(link, nullptr);
    auto find = [&](int type) { return Find(d, type); };
    EXPECT_EQ(link->GetFrom(), static_cast<DVNode*>(objects[0]));
    EXPECT_EQ(link->GetTo(), static_cast<DVNode*>(objects[1]));
    link->SrcVis = 3;

    Place(d, 20360, DVWPoint(21000, 21000));
    Place(d, 20361, DVWPoint(40000, 20000));
    Place(d, 20362, DVWPoint(46000, 20000));
    ASSERT_NE(find(kClsBchSelfLinkShp), nullptr);
    ASSERT_NE(find(kClsBchMsgShp), nullptr);
    ASSERT_NE(find(kClsBchDataFlowShp), nullptr);
    EXPECT_EQ(find(kClsBchMsgShp)->GetParent(), static_cast<DVShape*>(link));
    EXPECT_EQ(find(kClsBchDataFlowShp)->GetParent(), static_cast<DVShape*>(link));

    EXPECT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);
    d = Open(docId);
    ASSERT_NE(d, nullptr);
    objects = Objects(d->Drawing);
    ASSERT_EQ(objects.size(), 2u);
    link = static_cast<DVBchLinkShp*>(find(kClsBchLinkShp));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->SrcVis, 3);
    EXPECT_EQ(link->GetFrom(), static_cast<DVNode*>(objects[0]));
    EXPECT_EQ(link->GetTo(), static_cast<DVNode*>(objects[1]));
    auto* self = static_cast<DVBchSelfLinkShp*>(static_cast<DVOvalShape*>(find(kClsBchSelfLinkShp)));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetParent(), static_cast<DVShape*>(objects[0]));
    EXPECT_EQ(self->GetFrom(), static_cast<DVNode*>(objects[0]));
    EXPECT_EQ(self->GetTo(), static_cast<DVNode*>(objects[0]));
    EXPECT_NE(self->StartPt, self->StopPt);
    EXPECT_EQ(find(kClsBchMsgShp)->GetParent(), static_cast<DVShape*>(link));
    EXPECT_EQ(find(kClsBchDataFlowShp)->GetParent(), static_cast<DVShape*>(link));
    // The second object still links only once, either way.
    DVBchLinkShp probe;
    EXPECT_EQ(probe.CanConnect(objects[1], objects[0], d->Drawing), 0);
}

// An object diagram written by an older program (or by hand) holds names with characters that
// the rule of names leaves out. Each object, link and message shows its name as the rule makes it,
// its specification too, and one note at the opening says so; opening changes nothing.
TEST_F(ObjDiag, NamesHeldRawAreDrawnAsTheRuleMakesThemAndNotedOnceAtTheOpening)
{
    DVBchObjDiagDoc* d = nullptr;
    DVBchLinkShp* link = nullptr;
    DVBchMsgShp* message = nullptr;
    ASSERT_TRUE(OpenWithLinkAndMessage(d, link, message));
    const std::string rlo = "\xE2\x80\xAE", lri = "\xE2\x81\xA6", acute = "\xCC\x81";
    DVBchSetLabelText(Objects(d->Drawing)[0]->GetNameLabel(), ("ba" + rlo + "nk").c_str());
    DVBchSetLabelText(Objects(d->Drawing)[1]->GetNameLabel(), "sav\xFFngs");
    DVBchSetLabelText(link->CreateNameLabel(), ("pa" + rlo + "ys").c_str());
    DVBchSetLabelText(message->CreateNameLabel(), (acute + "Add" + lri + "Interest").c_str());
    // The diagram's record and its category's, renamed by an older program.
    RefCntObj diagram = P().GetObj(docId, kObjTypeDoc), category = P().GetObj(kSampleCategoryId, kObjTypeDocGrp);
    ASSERT_EQ(P().Rename(diagram, ("Ob" + rlo + "jects").c_str()), 0);
    ASSERT_EQ(P().Rename(category, ("Top " + rlo + "LevCategory").c_str()), 0);
    EXPECT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);
    xvtp_clear_questions();

    d = Open(docId);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> notes;
    for (const XvtQuestion& q : xvtp_questions())
        notes.push_back(q.text);
    EXPECT_EQ(notes, std::vector<std::string>{
                         "Names in the diagram \"Objects\" are held as an older program or a hand stored them: diagram "
                         "\"Objects\" (held as \"Ob\\u202Ejects\"), category \"Top LevCategory\" (held as \"Top "
                         "\\u202ELevCategory\"), object \"bank\" (held as \"ba\\u202Enk\"), object \"sav\xC3\xBFngs\" "
                         "(held as \"sav\\xFFngs\"), link \"pays\" (held as \"pa\\u202Eys\") and message \"AddInterest\" "
                         "(held as \"\\u0301Add\\u2066Interest\"). Each is drawn and shown as the rule of names makes it, "
                         "as the code and the file names have it: without the characters that draw nothing or change the "
                         "direction of text. What is stored stays as it is until the name is edited."});
    EXPECT_EQ(d->ShownTitle(), "Top LevCategory : Objects");
    auto label = [&](int type) {
        std::unique_ptr<char[]> t(DVBchGetLabelText(Find(d, type)->FindChild(kShapeTagLabel)));
        return std::string(t != nullptr ? t.get() : "");
    };
    EXPECT_EQ(Name(Objects(d->Drawing)[0]), "bank");
    EXPECT_EQ(Name(Objects(d->Drawing)[1]), "sav\xC3\xBFngs");
    EXPECT_EQ(label(kClsBchLinkShp), "pays");
    EXPECT_EQ(label(kClsBchMsgShp), "AddInterest");
    EXPECT_EQ(d->ChangeCount, 0) << "opening rewrites nothing";

    // The Object Specification shows the name as drawn.
    std::string shown;
    xvtp_set_idle_hook([&](WINDOW dlg) {
        if (!shown.empty())
            return false;
        shown = xvtp_ctl_text(xvt_win_get_ctl(dlg, 4));
        return xvtp_click(xvt_win_get_ctl(dlg, 2));
    });
    Objects(d->Drawing)[0]->DoubleClick(Canvas(d), DVWPoint(20000, 20000), d->Drawing);
    xvtp_set_idle_hook(nullptr);
    EXPECT_EQ(shown, "bank");
}

// A name typed on the canvas and ended with Return, as the user ends the typing of an object's,
// a link's or a message's name, is stored as the rule of names makes it: one line, the label
// showing it so, and the next opening of the diagram says nothing of names held otherwise.
TEST_F(ObjDiag, ANameEndedWithReturnOnTheCanvasIsStoredOnOneLine)
{
    DVBchObjDiagDoc* d = nullptr;
    DVBchLinkShp* link = nullptr;
    DVBchMsgShp* message = nullptr;
    ASSERT_TRUE(OpenWithLinkAndMessage(d, link, message));
    const std::pair<DVShape*, const char*> typed[] = {
        {Objects(d->Drawing)[0], "savings\n"}, {link, "pays\n\n"}, {message, "\nAddInterest\n"}};
    xvtp_clear_questions();
    for (const auto& [owner, text] : typed) {
        std::unique_ptr<DVCommand> c(owner->NewTypingCommand(Canvas(d), d->Drawing));
        ASSERT_NE(c, nullptr);
        DVShape* label = owner->FindChild(kShapeTagLabel);
        DVBchSetLabelText(label, text);
        owner->ChildTextChanged(label, d);
    }
    const auto label = [&](DVShape* owner) {
        std::unique_ptr<char[]> t(DVBchGetLabelText(owner->FindChild(kShapeTagLabel)));
        return std::string(t != nullptr ? t.get() : "");
    };
    EXPECT_EQ(label(Objects(d->Drawing)[0]), "savings");
    EXPECT_EQ(label(link), "pays");
    EXPECT_EQ(label(message), "AddInterest");
    EXPECT_TRUE(xvtp_questions().empty()) << xvtp_questions()[0].text;
    EXPECT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);

    d = Open(docId);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(xvtp_questions().empty()) << xvtp_questions()[0].text;
    EXPECT_EQ(Name(Objects(d->Drawing)[0]), "savings");
}

}  // namespace
