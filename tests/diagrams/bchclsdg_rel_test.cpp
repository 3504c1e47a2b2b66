// Relations, adornments and categories drawn with the class diagram's own tools on its canvas: the
// rules refusing with one message and leaving drawing and store as they were, an end moved onto a
// refused node going back, association classes, and a category placed with its ids.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bchdiag_fixture.h"
#include "diagrams/bchcat.h"
#include "diagrams/bchclsdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchprop.h"
#include "diagrams/bchrelsh.h"
#include "drawing/drawdoc_print.h"
#include "framework/appl_fixture.h"
#include "platform/os/dossleep.h"
#include "platform/toolkit/draw/drawing.h"
#include "project/bchcls.h"
#include "project/bchfixture.h"
#include "project/bchprj.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "sampledb.h"
#include "shapes/shpcmds.h"
#include "shapes/txtshp.h"
#include "support/temp_dir.h"

namespace {

class ClsDiagRel : public BchDiagTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BchDiagTest::SetUp());
        xvtp_set_responder(&responder);
        auto* d = new DVDocRecData;
        record = RefCntObj(d);
        d->DocName = "Classes";
        d->GrpId = kSampleCategoryId;
        d->DocType = 30056;
        ASSERT_EQ(P().AddNewDoc(record, NULL_WIN), 0);
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        doc = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(d->GetObjId()));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->IsReadOnly(), 0);
        canvas = doc->GetCanvas();
        ASSERT_NE(canvas, nullptr);
        xvtp_run_pending();
    }
    void TearDown() override
    {
        record = RefCntObj();
        BchDiagTest::TearDown();
    }
    DVLclObjMngr* Mngr()
    {
        RefCntObj db = doc->GetLclDB();
        return static_cast<DVLclDBData*>(db.Get())->GetMngr();
    }
    void Mouse(EVENT_TYPE type, const DVWPoint& p)
    {
        PNT d = canvas->GetTransform().WorldToDev(p);
        xvtp_mouse(canvas->GetWindow(), type, d.h, d.v);
    }
    void Drag(const DVWPoint& a, const DVWPoint& b)
    {
        Mouse(E_MOUSE_DOWN, a);
        Mouse(E_MOUSE_MOVE, DVWPoint((a.h + b.h) / 2, (a.v + b.v) / 2));
        Mouse(E_MOUSE_MOVE, b);
        Mouse(E_MOUSE_UP, b);
        xvtp_run_pending();
    }
    // Chooses a tool and drags (or clicks) with it, as the palette and the mouse do.
    void Use(int16_t tool, const DVWPoint& a, const DVWPoint& b)
    {
        canvas->OnCommand(tool, 0, 0);
        Drag(a, b);
    }
    // The newest shape of the class in the drawing (labels come with their elements), or null.
    DVShape* Newest(int cls)
    {
        for (int32_t i = doc->Drawing->NumShapes - 1; i >= 0; --i)
            if (DVShape* s = doc->Drawing->GetNth(i); s->IsA(cls))
                return s;
        return nullptr;
    }
    DVBchClsShp* Class(const DVWPoint& at, const char* name)
    {
        DVShape* before = Newest(kClsBchClsShp);
        Use(kBchClassTool, at, at);
        DVShape* made = Newest(kClsBchClsShp);
        EXPECT_NE(made, before);
        auto* s = static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(made));
        s->GetClass()->SetNameString(name, '\n');
        return s;
    }
    DVBchClsRelShp* LastRelation()
    {
        DVShape* s = Newest(kClsBchClsRelShp);
        return s != nullptr ? static_cast<DVBchClsRelShp*>(static_cast<DVLineShape*>(s)) : nullptr;
    }
    // How many pixels of two pictures of the canvas differ in colour.
    static int PixelsDiffer(const XvtPixels& a, const XvtPixels& b)
    {
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        int differ = 0;
        for (int y = 0; y < std::min(a.height, b.height); ++y)
            for (int x = 0; x < std::min(a.width, b.width); ++x)
                differ += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF);
        return differ;
    }
    std::vector<std::string> Errors()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            if (q.kind == XvtAskKind::Error)
                r.push_back(q.text);
        return r;
    }

    RefCntObj record;
    DVBchClsDiagDoc* doc = nullptr;
    DVDrawCanvas* canvas = nullptr;
};

TEST_F(ClsDiagRel, RelationToolsJoinClassesOrRefuseWithOneMessageAndChangeNothing)
{
    DVBchClsShp* car = Class(DVWPoint(20000, 20000), "Car");
    DVBchClsShp* wheel = Class(DVWPoint(70000, 20000), "Wheel");
    DVBchClsShp* vehicle = Class(DVWPoint(20000, 60000), "Vehicle");

    Use(kBchHasTool, DVWPoint(20000, 20000), DVWPoint(70000, 20000));
    DVBchClsRelShp* has = LastRelation();
    ASSERT_NE(has, nullptr);
    ASSERT_NE(has->GetRel(), nullptr);
    EXPECT_EQ(has->GetRel()->GetEnds().from, car->GetClass());
    EXPECT_EQ(has->GetRel()->GetEnds().to, wheel->GetClass());
    EXPECT_EQ(car->GetClass()->Attributes.Count, 1);
    Use(kBchInheritanceTool, DVWPoint(20000, 20000), DVWPoint(20000, 60000));
    ASSERT_NE(LastRelation(), has);

    struct Case {
        int16_t tool;
        DVWPoint from, to;
        std::vector<std::string> errors;
    };
    const Case refused[] = {
        {kBchHasTool, DVWPoint(20000, 20000), DVWPoint(70000, 20000), {"Relation already exists"}},
        {kBchInheritanceTool, DVWPoint(20000, 60000), DVWPoint(20000, 20000), {"Circular inheritance not allowed"}},
        {kBchUsingTool, DVWPoint(20000, 20000), DVWPoint(20000, 20000), {}},   // the same class: silent
        {kBchUsingTool, DVWPoint(20000, 20000), DVWPoint(120000, 20000), {}},  // no class at the end
        {kBchUsingTool, DVWPoint(120000, 20000), DVWPoint(20000, 20000), {}},  // none at the start
    };
    for (const Case& c : refused) {
        xvtp_clear_questions();
        const int32_t shapes = doc->Drawing->NumShapes, objects = Mngr()->Count(), ctr = Mngr()->LclIdCtr;
        Use(c.tool, c.from, c.to);
        EXPECT_EQ(Errors(), c.errors) << c.tool;
        EXPECT_EQ(doc->Drawing->NumShapes, shapes) << c.tool;
        EXPECT_EQ(Mngr()->Count(), objects) << c.tool;
        EXPECT_EQ(Mngr()->LclIdCtr, ctr) << c.tool;
    }

    // Its end moved onto a class that refuses it: back to the old end, no command, one message.
    DVBchClsRelShp* inh = LastRelation();
    ASSERT_NE(inh, has);
    DVBchClsShp* truck = Class(DVWPoint(70000, 60000), "Truck");
    DVBchClsShp* engine = Class(DVWPoint(45000, 95000), "Machine");
    Use(kBchInheritanceTool, DVWPoint(70000, 60000), DVWPoint(20000, 20000));   // Truck inherits from Car
    ASSERT_NE(LastRelation(), inh);
    canvas->OnCommand(kSelectToolTag, 0, 0);
    const DVWPoint mid((inh->Origin.h + inh->End.h) / 2, (inh->Origin.v + inh->End.v) / 2);
    Drag(mid, mid);
    ASSERT_EQ(inh->Selected, 1);
    xvtp_clear_questions();
    Drag(inh->End, DVWPoint(70000, 60000));   // Car would inherit from Truck
    EXPECT_EQ(Errors(), std::vector<std::string>{"Circular inheritance not allowed"});
    EXPECT_EQ(dynamic_cast<DVMoveEdgeEndCommand*>(canvas->GetTopCommand()), nullptr);
    EXPECT_EQ(inh->GetRel()->GetEnds().to, vehicle->GetClass());
    EXPECT_EQ(inh->AsEdge()->GetEnds().to, vehicle->AsNode());
    EXPECT_NE(truck->GetClass(), nullptr);

    // Moved onto another class that takes it: the relation and its model object follow.
    xvtp_clear_questions();
    Drag(inh->End, DVWPoint(45000, 95000));
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(inh->GetRel()->GetEnds().to, engine->GetClass());
}

TEST_F(ClsDiagRel, AClassMadeOnAnAssociationBecomesItsAssociationClass)
{
    Class(DVWPoint(20000, 20000), "Person");
    Class(DVWPoint(90000, 20000), "Company");
    Class(DVWPoint(20000, 70000), "Town");
    Use(kBchAssociationTool, DVWPoint(20000, 20000), DVWPoint(90000, 20000));
    DVBchClsRelShp* works = LastRelation();
    ASSERT_NE(works, nullptr);
    Use(kBchUsingTool, DVWPoint(20000, 20000), DVWPoint(20000, 70000));
    DVBchClsRelShp* lives = LastRelation();
    ASSERT_NE(lives, nullptr);

    DVBchClsShp* job = Class(DVWPoint(55000, 20000), "Job");
    EXPECT_EQ(job->GetParent(), static_cast<DVShape*>(static_cast<DVLineShape*>(works)));
    DVBchClsShp* home = Class(DVWPoint(20000, 45000), "Home");
    EXPECT_EQ(home->GetParent(), nullptr) << "a Using relation takes no class";

    // An adornment on the association hangs on it and moves with it.
    Use(kBchAdornATool, DVWPoint(45000, 20000), DVWPoint(45000, 20000));
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    // A class moved onto the association stays top-level.
    canvas->OnCommand(kSelectToolTag, 0, 0);
    Drag(DVWPoint(20000, 45000), DVWPoint(20000, 45000));
    Drag(DVWPoint(20000, 45000), DVWPoint(70000, 20000));
    EXPECT_EQ(home->GetParent(), nullptr);
}

TEST_F(ClsDiagRel, ACategoryPlacedWithItsToolTakesTwoIdsAndCategoriesUseEachOther)
{
    const int32_t ctr = Mngr()->LclIdCtr;
    Use(kBchCategoryTool, DVWPoint(20000, 20000), DVWPoint(20000, 20000));
    DVShape* last = Newest(kClsBchCatShp);
    ASSERT_NE(last, nullptr);
    auto* a = static_cast<DVBchCatShp*>(static_cast<DVRectShape*>(last));
    EXPECT_EQ(a->GetLclId(), ctr + 1);
    EXPECT_EQ(a->GetShpId(), ctr + 2);
    Use(kBchCategoryTool, DVWPoint(80000, 20000), DVWPoint(80000, 20000));
    Use(kBchUsingTool, DVWPoint(20000, 20000), DVWPoint(80000, 20000));
    DVBchClsRelShp* use = LastRelation();
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->GetRel()->GetEnds().from, a->GetSpec());
    xvtp_clear_questions();
    Use(kBchUsingTool, DVWPoint(80000, 20000), DVWPoint(20000, 20000));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Cyclic using relationship not allowed"});
}

// The six kinds with their decorations, an adornment and two categories, the second global, as the
// canvas draws them; written as a picture when BRENIK_SHOT_DIR names a directory.
TEST_F(ClsDiagRel, TheKindsAdornmentsAndCategoriesAsDrawn)
{
    const char* names[6][2] = {{"Person", "Company"}, {"Sensor", "Clock"},    {"Car", "Wheel"},
                               {"Vehicle", "Truck"},  {"List", "IntList"},    {"Meta", "Thing"}};
    const int16_t tools[6] = {kBchAssociationTool, kBchUsingTool, kBchHasTool, kBchInheritanceTool, 20347, 20348};
    std::vector<DVBchClsRelShp*> rels;
    for (int i = 0; i < 6; ++i) {
        const int32_t v = 8000 + 12000 * i;
        // Instantiation joins an instantiated class to its parameterized class; Metaclass a class
        // to its metaclass.
        const int16_t left = i == 4 ? 20337 : kBchClassTool, right = i == 4 ? 20336 : i == 5 ? 20338 : kBchClassTool;
        Use(left, DVWPoint(10000, v), DVWPoint(10000, v));
        static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(Newest(kClsBchClsShp)))
            ->GetClass()
            ->SetNameString(names[i][0], '\n');
        Use(right, DVWPoint(55000, v), DVWPoint(55000, v));
        static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(Newest(kClsBchClsShp)))
            ->GetClass()
            ->SetNameString(names[i][1], '\n');
        Use(tools[i], DVWPoint(10000, v), DVWPoint(55000, v));
        rels.push_back(LastRelation());
        ASSERT_NE(rels.back(), nullptr) << i;
        ASSERT_EQ(rels.back()->GetDrawKind(), i);
    }
    DVBchClsRelSpec* assoc = rels[0]->GetRel();
    assoc->SetSrcCard("1");
    assoc->SetTrgCard("0..n");
    assoc->SetSrcAccess(2);
    assoc->SetNameString("employs", '\n');
    rels[0]->UpdateNameLabel();
    DVBchClsRelSpec* has = rels[2]->GetRel();
    has->SetHasBy(1);
    has->SetSpAttr(has->GetSpAttr() | 0x100);
    Use(kBchAdornATool, DVWPoint(32500, 8000), DVWPoint(32500, 8000));
    Use(kBchCategoryTool, DVWPoint(15000, 84000), DVWPoint(15000, 84000));
    auto* ui = static_cast<DVBchCatShp*>(static_cast<DVRectShape*>(Newest(kClsBchCatShp)));
    ui->GetSpec()->SetNameString("UI", '\n');
    ui->UpdateNameLabel();
    Use(kBchCategoryTool, DVWPoint(55000, 84000), DVWPoint(55000, 84000));
    auto* base = static_cast<DVBchCatShp*>(static_cast<DVRectShape*>(Newest(kClsBchCatShp)));
    base->GetSpec()->SetNameString("Foundation", '\n');
    base->GetSpec()->SetGlobal(1);
    base->UpdateNameLabel();
    Use(kBchUsingTool, DVWPoint(15000, 84000), DVWPoint(55000, 84000));
    ASSERT_EQ(LastRelation()->GetRel()->GetEnds().to, base->GetSpec());
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    canvas->OnCommand(kSelectToolTag, 0, 0);
    doc->Drawing->DeselectAll(canvas);
    const DVWPoint centre(35000, 48000);
    canvas->SetMag(0.45f, &centre);   // the whole drawing in the window
    canvas->Invalidate(nullptr);
    xvtp_run_pending();
    XvtPixels px = xvtp_win_pixels(canvas->GetWindow());
    ASSERT_GT(px.width, 0);
    auto ink = [&](const DVWPoint& p) {
        PNT d = canvas->GetTransform().WorldToDev(p);
        EXPECT_TRUE(d.h >= 0 && d.h < px.width && d.v >= 0 && d.v < px.height) << px.width << "x" << px.height;
        if (d.h < 0 || d.h >= px.width || d.v < 0 || d.v >= px.height)
            return false;
        return (px.At(d.h, d.v) & 0xFFFFFF) != 0xFFFFFF;
    };
    // The Has relation's filled circle sits just outside its start class, towards the end.
    const DVWPoint o = rels[2]->Origin;
    EXPECT_TRUE(ink(DVWPoint(o.h + 500, o.v))) << "filled circle";
    // Nothing is drawn halfway between the rows.
    EXPECT_FALSE(ink(DVWPoint(32500, 14000)));
    if (const char* shots = std::getenv("BRENIK_SHOT_DIR")) {
        EXPECT_TRUE(xvtp_win_write_png(canvas->GetWindow(), (std::string(shots) + "/relations.png").c_str()));
    }
}

// Printed text stands where the screen shows it: every label of a printed class diagram (class
// names, a relation's name, a category's name) lies in the box the shape gives it on the canvas,
// carried over to the paper by the page's world-to-page mapping.
TEST_F(ClsDiagRel, PrintedLabelsStandInTheirShapesBoxes)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    DVBchClsShp* person = Class(DVWPoint(15000, 15000), "Person");
    DVBchClsShp* company = Class(DVWPoint(60000, 15000), "Company");
    Use(kBchAssociationTool, DVWPoint(15000, 15000), DVWPoint(60000, 15000));
    DVBchClsRelShp* employs = LastRelation();
    ASSERT_NE(employs, nullptr);
    employs->GetRel()->SetNameString("employs", '\n');
    employs->UpdateNameLabel();
    DVBchClsShp* vehicle = Class(DVWPoint(15000, 45000), "Vehicle");
    DVBchClsShp* truck = Class(DVWPoint(15000, 75000), "Truck");
    Use(kBchInheritanceTool, DVWPoint(15000, 75000), DVWPoint(15000, 45000));
    Use(kBchCategoryTool, DVWPoint(60000, 60000), DVWPoint(60000, 60000));
    auto* ui = static_cast<DVBchCatShp*>(static_cast<DVRectShape*>(Newest(kClsBchCatShp)));
    ui->GetSpec()->SetNameString("Interface", '\n');
    ui->UpdateNameLabel();
    for (DVBchClsShp* c : {person, company, vehicle, truck})
        c->UpdateNameLabel();
    canvas->OnCommand(kSelectToolTag, 0, 0);
    doc->Drawing->DeselectAll(canvas);
    xvtp_run_pending();
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    // Letter paper at 300 pixels per inch; the page one letter page without footer.
    PRINT_RCD* rcd = doc->PrintRecord;
    rcd->paper_width = 612;
    rcd->paper_height = 792;
    rcd->orientation = 0;
    rcd->hres = rcd->vres = 300;
    DVDrawingSpec* spec = doc->GetDrawingSpec();
    spec->SpAttr = 0;
    spec->PgWidth = 8;
    spec->PgHeight = 10;
    spec->nPgHorz = spec->nPgVert = 1;
    TempDir out;
    const std::string pdf = out.File("classes.pdf");
    responder.PushPath(pdf);
    doc->Print();
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const std::string html = out.File("classes.html");
    ASSERT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + html + "'").c_str()), 0);
    if (const char* shots = std::getenv("BRENIK_SHOT_DIR"))
        std::system(("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + shots + "/printed-classdiag'").c_str());

    // The words printed, with their boxes in points from the paper's top left.
    struct Box {
        double left, top, right, bottom;
    };
    std::multimap<std::string, Box> words;
    std::ifstream in(html);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.emplace((*it)[5].str(), Box{std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                                          std::stod((*it)[3].str()), std::stod((*it)[4].str())});

    // World units are 1/10000 inch; the page lies centred on the paper.
    int32_t offH = 0, offV = 0;
    DVPrintOffsets(*spec, 8.5, 11, &offH, &offV);
    auto pageH = [&](int32_t h) { return (h + offH) * 72.0 / 10000.0; };
    auto pageV = [&](int32_t v) { return (v + offV) * 72.0 / 10000.0; };
    struct Label {
        const char* name;
        DVShape* shape;
    } labels[] = {{"Person", person->GetNameLabel()},   {"Company", company->GetNameLabel()},
                  {"Vehicle", vehicle->GetNameLabel()}, {"Truck", truck->GetNameLabel()},
                  {"employs", employs->GetNameLabel()}, {"Interface", ui->GetNameLabel()}};
    // Screen and printer measure the same font at their own resolutions, and a label's frame is
    // a few pixels of either: a point and a half either way.
    const double slack = 1.5;
    for (const Label& l : labels) {
        ASSERT_NE(l.shape, nullptr) << l.name;
        DVWRect r;
        l.shape->GetBounds(r);
        auto found = words.find(l.name);
        ASSERT_NE(found, words.end()) << l.name << " is not printed:\n" << text;
        const Box& b = found->second;
        EXPECT_GE(b.top, pageV(r.top) - slack) << l.name;
        EXPECT_LE(b.bottom, pageV(r.bottom) + slack) << l.name;
        EXPECT_GE(b.left, pageH(r.left) - slack) << l.name;
        EXPECT_LE(b.right, pageH(r.right) + slack) << l.name;
    }
}

// Print Setup to smaller paper keeps every class inside the drawing: a class diagram of 4 by 4
// Letter pages set up for A4 landscape gets pages of 11 by 8.27 inches, and as many more rows of
// them as its classes need, so that Print to File prints every class.
TEST_F(ClsDiagRel, PrintSetupToSmallerPaperKeepsEveryClassInThePrintout)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    PRINT_RCD* rcd = doc->PrintRecord;
    rcd->paper_width = 612;   // Letter, upright
    rcd->paper_height = 792;
    rcd->orientation = 0;
    rcd->hres = rcd->vres = 50;
    DVDrawingSpec* spec = doc->GetDrawingSpec();
    spec->SpAttr = 0;
    spec->PgWidth = 8.5;
    spec->PgHeight = 11;
    spec->nPgHorz = spec->nPgVert = 4;
    canvas->UpdateExtent();
    // 8 classes across and 10 down, spread over the whole 34 by 44 inch drawing.
    std::vector<std::string> names;
    const DVWPoint place(15000, 15000);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 8; ++col) {
            names.push_back("Klass" + std::to_string(row) + std::to_string(col));
            DVBchClsShp* c = Class(place, names.back().c_str());
            c->UpdateNameLabel();
            c->MoveTreeBy(DVWPoint(col * 40000, row * 42000));
        }
    canvas->OnCommand(kSelectToolTag, 0, 0);
    doc->Drawing->DeselectAll(canvas);
    DVWRect bounds;
    doc->Drawing->GetViewBounds(bounds, nullptr);
    ASSERT_GT(bounds.bottom, 380000) << "the last row lies below 38 inches";

    // Print Setup: A4 landscape, confirmed.
    rcd->paper_width = 595;
    rcd->paper_height = 842;
    rcd->orientation = 1;
    responder.PushButton(RESP_DEFAULT);
    xvtp_clear_questions();
    ASSERT_TRUE(xvtp_choose(doc->GetDocWindow()->GetWindow(), kPrintSetupItemTag));
    xvtp_run_pending();
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::PageSetup);
    // The page turned and cut to the paper: 11 inches wide, the paper's 8.26 high.
    EXPECT_DOUBLE_EQ(spec->PgWidth, 11);
    EXPECT_NEAR(spec->PgHeight, 8.26, 0.01);
    EXPECT_EQ(spec->nPgHorz, 4);
    EXPECT_GE(int64_t(spec->nPgVert) * spec->WorldHeight(), int64_t(bounds.bottom)) << spec->nPgVert << " pages down";
    EXPECT_EQ(doc->GetDrawingHeight(), spec->nPgVert * spec->WorldHeight());

    TempDir out;
    const std::string pdf = out.File("classes.pdf");
    responder.PushPath(pdf);
    doc->Print();
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const std::string txt = out.File("classes.txt");
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()), 0);
    const std::string text = TempDir::Slurp(txt);
    if (const char* shots = std::getenv("BRENIK_SHOT_DIR"))
        std::system(("pdftoppm -r 20 -png '" + pdf + "' '" + shots + "/printed-a4'").c_str());
    int missing = 0;
    for (const std::string& n : names)
        if (text.find(n) == std::string::npos) {
            ADD_FAILURE() << n << " is not printed";
            ++missing;
        }
    EXPECT_EQ(missing, 0) << "of " << names.size();
}

// Dragging a class that a relation joins to another leaves the canvas as a full repaint draws
// it: the rubber lines that follow the mouse leave no ink behind.
// A store written by an older program (or by hand) holds names with characters that the rule of
// names leaves out: a class "Ac" U+202E "ca", which the code has as "Acca". The diagram draws every
// such name as the code has it (the canvas the same as for the clean name), one note at the
// opening says so, and the store keeps its bytes: opening changes nothing.
TEST_F(ClsDiagRel, NamesHeldRawAreDrawnAsTheCodeHasThemAndNotedOnceAtTheOpening)
{
    const std::string rlo = "\xE2\x80\xAE", zwsp = "\xE2\x80\x8B";
    const std::string rawClass = "Ac" + rlo + "ca", rawRel = "ac" + zwsp + "counts", rawCat = "U" + rlo + "I";
    // Held as stored: the class's own setter would store the name by the rule.
    DVBchClsShp* acca = Class(DVWPoint(10000, 10000), "Acca");
    acca->GetClass()->Name.SetText(rawClass.c_str(), '\n');
    Class(DVWPoint(50000, 10000), "Bank");
    auto* attr = new DVBchClsAttr;
    attr->SetName(("bal" + zwsp + "ance").c_str());
    acca->GetClass()->Attributes.Append(attr);
    auto* rate = new DVBchClsAttr;
    rate->SetName("rat\xE9");   // a byte that is not UTF-8: the Latin-1 letter it draws
    acca->GetClass()->Attributes.Append(rate);
    auto* op = new DVBchClsOp;
    op->SetName(("De" + rlo + "tisop").c_str());
    acca->GetClass()->Operations.Append(op);
    Use(kBchAssociationTool, DVWPoint(10000, 10000), DVWPoint(50000, 10000));
    ASSERT_NE(LastRelation(), nullptr);
    LastRelation()->GetRel()->SetNameString(rawRel.c_str(), '\n');
    LastRelation()->UpdateNameLabel();
    Use(kBchCategoryTool, DVWPoint(30000, 40000), DVWPoint(30000, 40000));
    auto* cat = static_cast<DVBchCatShp*>(static_cast<DVRectShape*>(Newest(kClsBchCatShp)));
    cat->GetSpec()->SetNameString(rawCat.c_str(), '\n');
    ASSERT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    const int32_t docId = static_cast<DVDocRecData*>(record.Get())->GetObjId();
    EXPECT_EQ(doc->CloseWindow(), 0);
    xvtp_clear_questions();

    doc = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(docId));
    ASSERT_NE(doc, nullptr);
    canvas = doc->GetCanvas();
    std::vector<std::string> notes;
    for (const XvtQuestion& q : xvtp_questions())
        notes.push_back(q.text);
    EXPECT_EQ(notes, std::vector<std::string>{
                         "Names in the diagram \"Classes\" are held as an older program or a hand stored them: class "
                         "\"Acca\" (held as \"Ac\\u202Eca\"), attribute \"balance\" (held as \"bal\\u200Bance\"), "
                         "attribute \"rat\xC3\xA9\" (held as \"rat\\xE9\"), operation \"Detisop\" (held as \"De\\u202Etisop\"), relation \"accounts\" (held as "
                         "\"ac\\u200Bcounts\") and category \"UI\" (held as \"U\\u202EI\"). Each is drawn and shown as "
                         "the rule of names makes it, as the code and the file names have it: without the characters "
                         "that draw nothing or change the direction of text. What is stored stays as it is until the "
                         "name is edited."});
    auto label = [](DVShape* element) {
        std::unique_ptr<char[]> t(DVBchGetLabelText(element->FindChild(kShapeTagLabel)));
        return std::string(t != nullptr ? t.get() : "");
    };
    std::vector<std::string> drawn;
    for (int32_t i = 0; i < doc->Drawing->NumShapes; ++i)
        if (DVShape* s = doc->Drawing->GetNth(i);
            s->IsA(kClsBchClsShp) || s->IsA(kClsBchClsRelShp) || s->IsA(kClsBchCatShp))
            drawn.push_back(label(s));
    EXPECT_EQ(drawn, (std::vector<std::string>{"Acca", "Bank", "accounts", "UI"}));
    EXPECT_EQ(doc->ChangeCount, 0) << "opening rewrites nothing";
    DVLclObj* cls = nullptr;
    for (int32_t i = 0; i < doc->Drawing->NumShapes && cls == nullptr; ++i)
        if (DVShape* s = doc->Drawing->GetNth(i); s->IsA(kClsBchClsShp))
            cls = s->GetModelObject();
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<char[]> stored(cls->GetStoredNameText());
    EXPECT_EQ(std::string(stored.get()), rawClass);

    // The canvas draws the class as it draws one named "Acca" in the store.
    canvas->OnCommand(kSelectToolTag, 0, 0);
    doc->Drawing->DeselectAll(canvas);
    canvas->Invalidate(nullptr);
    xvtp_run_pending();
    const XvtPixels raw = xvtp_win_pixels(canvas->GetWindow());
    cls->SetNameString("Acca", '\n');
    doc->Refresh();
    xvtp_run_pending();
    EXPECT_EQ(PixelsDiffer(raw, xvtp_win_pixels(canvas->GetWindow())), 0);
}

TEST_F(ClsDiagRel, MovingAClassLeavesNoTraceOfItsRubberLines)
{
    Class(DVWPoint(10000, 10000), "Account");
    Class(DVWPoint(50000, 10000), "Bank");
    Use(kBchAssociationTool, DVWPoint(10000, 10000), DVWPoint(50000, 10000));
    ASSERT_NE(LastRelation(), nullptr);
    LastRelation()->GetRel()->SetNameString("accounts", '\n');
    LastRelation()->GetRel()->SetTrgCard("0..n");
    LastRelation()->UpdateNameLabel();
    canvas->OnCommand(kSelectToolTag, 0, 0);
    doc->Drawing->DeselectAll(canvas);
    canvas->Invalidate(nullptr);
    xvtp_run_pending();

    Drag(DVWPoint(50000, 10000), DVWPoint(50000, 40000));
    XvtPixels seen = xvtp_win_pixels(canvas->GetWindow());
    canvas->Invalidate(nullptr);
    xvtp_run_pending();
    EXPECT_EQ(PixelsDiffer(seen, xvtp_win_pixels(canvas->GetWindow())), 0);
}

}  // namespace
