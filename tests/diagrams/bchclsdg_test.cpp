// The class diagram on the sample project database: the document the project opens, its tools,
// palette and title; placing, saving and reading back classes; the read-only state; the Actions
// and Options menus; the database-bound draw document's commands.
#include "diagrams/bchclsdg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/appl_fixture.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "project/bchcls.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchspcdg.h"
#include "project/bchmodel.h"
#include "project/bchprj.h"
#include "bchdiag_fixture.h"
#include "project/bchfixture.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"
#include "drawing/pltitem.h"
#include "drawing/plt.h"
#include "platform/toolkit/drive.h"
#include "sampledb.h"
#include "shapes/txtshp.h"
#include "support/capture_console.h"

namespace {

class ClsDiag : public BchDiagTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BchDiagTest::SetUp());
        srcDir = dir.File("src");
        mkdir(srcDir.c_str(), 0755);
        auto* d = new DVDocRecData;
        record = RefCntObj(d);
        d->DocName = "Classes";
        d->GrpId = kSampleCategoryId;
        d->DocType = 30056;
        ASSERT_EQ(P().AddNewDoc(record, NULL_WIN), 0);
        docId = d->GetObjId();
    }
    void TearDown() override
    {
        record = RefCntObj();
        BchDiagTest::TearDown();
    }
    DVBchClsDiagDoc* Open()
    {
        auto* d = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(docId));
        EXPECT_NE(d, nullptr);
        return d;
    }
    // A checked-out category with its source directory, and its diagram open.
    DVBchClsDiagDoc* OpenWritable()
    {
        EXPECT_EQ(P().CheckOut(kSampleCategoryId), 0);
        DVString d(srcDir.c_str());
        P().SetSrcDir(kSampleCategoryId, d);
        DVBchClsDiagDoc* doc = Open();
        EXPECT_EQ(doc->IsReadOnly(), 0);
        return doc;
    }
    static XvtMenuState Item(DVTopLevelWindow* w, int tag)
    {
        XvtMenuState st;
        EXPECT_TRUE(xvtp_menu_item(w->GetWindow(), static_cast<MENU_TAG>(tag), &st)) << tag;
        return st;
    }
    static DVBchClsDiagCanvas* Canvas(DVBchClsDiagDoc* d)
    {
        return static_cast<DVBchClsDiagCanvas*>(d->GetCanvas());
    }
    // Chooses a tool and clicks with it, as the palette and the mouse do.
    static void Place(DVBchClsDiagDoc* d, int16_t command, const DVWPoint& at)
    {
        DVBchClsDiagCanvas* c = Canvas(d);
        c->OnCommand(command, 0, 0);
        c->OnWMouseDown(at, 0, 0, 0);
    }
    // The class shapes of the drawing, in drawing order.
    static std::vector<DVBchClsShp*> Classes(DVBchClsDiagDoc* d)
    {
        std::vector<DVBchClsShp*> out;
        for (int32_t i = 0; i < d->Drawing->NumShapes; ++i)
            if (DVBchClsShp* c = ClassShape(d->Drawing->GetNth(i)))
                out.push_back(c);
        return out;
    }
    static DVBchClsShp* ClassShape(DVShape* s)
    {
        return s != nullptr && s->IsA(kClsBchClsShp) ? static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(s))
                                                     : nullptr;
    }

    std::string srcDir;
    RefCntObj record;
    int32_t docId = 0;
};

TEST_F(ClsDiag, TheProjectOpensAClassDiagramWithItsToolsTitleAndWindow)
{
    DVBchClsDiagDoc* d = Open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->IsReadOnly(), 1) << "the category is not checked out";
    char title[64];
    EXPECT_STREQ(d->GetTitle(title, sizeof title), "Top Level Category : Classes");
    EXPECT_STREQ(d->GetTitle(title, 8), "Top Lev");
    EXPECT_EQ(d->GetDocRecord().Get(), record.Get());
    auto* group = dynamic_cast<DVDocGrpRecData*>(d->GetDocGroup().Get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetObjId(), kSampleCategoryId);

    auto* w = dynamic_cast<DVBchClsDiagWin*>(d->GetDocWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetMenuBar(), 20312);
    ASSERT_NE(Canvas(d), nullptr);
    ASSERT_NE(w->GetPalette(), nullptr);

    // Tool n is prototype n: text, then the seven class kinds; the relation, adornment and category tools follow.
    ASSERT_EQ(d->ToolPrototypes->NumShapes, 21);
    EXPECT_TRUE(d->GetToolPrototype(0)->IsA(kClsTextShape));
    const uint8_t kinds[7] = {kBchClass, kBchParamClass, kBchInstClass, kBchMetaclass,
                              kBchClassUtility, kBchParamClassUtility, kBchInstClassUtility};
    for (int i = 0; i < 7; ++i) {
        DVBchClsShp* c = ClassShape(d->GetToolPrototype(3 + i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->Kind, kinds[i]);
    }
    EXPECT_EQ(d->MakeToolPrototype(21), nullptr);
    EXPECT_EQ(d->MakeToolPrototype(-1), nullptr);
    std::unique_ptr<DVShape> label(d->GetTool());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsA(kClsTextShape));
}

TEST_F(ClsDiag, ThePaletteAndTheCommandToToolMapFollowTheToolTable)
{
    DVBchClsDiagDoc* d = Open();
    ASSERT_NE(d, nullptr);
    auto* w = static_cast<DVBchClsDiagWin*>(d->GetDocWindow());
    std::unique_ptr<DVShapeCollection> items(w->MakePaletteItems());
    struct Top {
        uint32_t pixmap, command, id, attr;
        int subs;
    };
    const Top want[] = {{30002, 20252, 20252, 1, 0}, {30003, 20253, 20331, 7, 3}, {30011, 20335, 20334, 7, 7},
                        {30019, 20343, 20342, 7, 6}, {30036, 20350, 20349, 7, 4}, {30018, 20354, 20354, 1, 0},
                        {30004, 20251, 20251, 0, 0}};
    ASSERT_EQ(items->NumShapes, 7);
    for (int i = 0; i < 7; ++i) {
        auto* it = static_cast<DVPaletteItem*>(items->GetNth(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(it->GetPixmapId(), want[i].pixmap);
        EXPECT_EQ(it->CmndId, want[i].command);
        EXPECT_EQ(it->Id, want[i].id);
        EXPECT_EQ(it->Attr, want[i].attr);
        DVShapeCollection* subs = it->GetSubItems();
        EXPECT_EQ(subs != nullptr ? subs->NumShapes : 0, want[i].subs);
        if (subs != nullptr) {
            auto* first = static_cast<DVPaletteItem*>(subs->GetNth(0));
            EXPECT_EQ(first->CmndId, want[i].command);
            EXPECT_EQ(first->Selected, 1);
            EXPECT_EQ(static_cast<DVPaletteItem*>(subs->GetNth(1))->Attr, 9u);
        }
    }
    // The class group's pictures in the order of the kinds' tools.
    DVShapeCollection* classes = static_cast<DVPaletteItem*>(items->GetNth(2))->GetSubItems();
    const uint32_t pix[7] = {30011, 30012, 30014, 30013, 30015, 30016, 30017};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(static_cast<DVPaletteItem*>(classes->GetNth(i))->GetPixmapId(), pix[i]);
    items->DestroyAll();

    const std::pair<int16_t, int32_t> map[] = {{20252, -1}, {20253, 0}, {20332, 1}, {20333, 2}, {20335, 3},
                                               {20338, 6},  {20341, 9}, {20343, 10}, {20348, 15}, {20350, 16},
                                               {20353, 19}, {20354, 20}, {20342, INT32_MIN}, {20118, INT32_MIN}};
    DVBchClsDiagCanvas* c = Canvas(d);
    for (auto [command, tool] : map) {
        c->CurrentTool = command;
        EXPECT_EQ(c->GetToolIndex(), tool) << command;
    }
    // A command that is no tool reaches the draw canvas unchanged.
    c->CurrentTool = kSelectToolTag;
    const float before = c->GetHorzMag();
    EXPECT_EQ(c->OnCommand(20118, 0, 0), 0);
    EXPECT_EQ(c->CurrentTool, kSelectToolTag);
    EXPECT_GT(c->GetHorzMag(), before);
}

// The main road inside one process: a class placed with the tool, named by typing, saved with its
// category, and back bound to its class after reopening.
TEST_F(ClsDiag, APlacedClassIsSavedAndComesBackBound)
{
    DVBchClsDiagDoc* d = OpenWritable();
    ASSERT_NE(d, nullptr);
    Place(d, 20336, DVWPoint(20000, 20000));
    ASSERT_EQ(Classes(d).size(), 1u);
    DVBchClsShp* s = Classes(d)[0];
    const int32_t shapes = d->Drawing->NumShapes;
    EXPECT_EQ(s->Kind, kBchParamClass);
    DVBchClsSpec* cls = s->GetClass();
    ASSERT_NE(cls, nullptr);
    cls->SetName("Account", '\n');
    const int32_t lclId = s->GetLclId();

    // A relation tool pressed where no class is creates nothing.
    Place(d, 20343, DVWPoint(50000, 20000));
    EXPECT_EQ(d->Drawing->NumShapes, shapes);

    EXPECT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);
    ASSERT_EQ(P().FindOpenDoc(docId), nullptr);

    d = Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Classes(d).size(), 1u);
    s = Classes(d)[0];
    EXPECT_EQ(s->GetLclId(), lclId);
    ASSERT_NE(s->GetClass(), nullptr) << "bound by the refresh after reading";
    EXPECT_STREQ(s->GetClass()->GetCppName().CStr(), "Account");
    EXPECT_EQ(P().GetDepth(), 0) << "the refresh's transaction is closed";
}

TEST_F(ClsDiag, AttachBindsTheShapeToTheChosenClassCountsAChangeAndStaysBoundAfterReopening)
{
    DVBchClsDiagDoc* d = OpenWritable();
    ASSERT_NE(d, nullptr);
    Place(d, 20336, DVWPoint(20000, 20000));
    Place(d, 20336, DVWPoint(60000, 20000));
    ASSERT_EQ(Classes(d).size(), 2u);
    DVBchClsShp* a = Classes(d)[0];
    DVBchClsShp* b = Classes(d)[1];
    a->GetClass()->SetName("vault", '\n');
    b->GetClass()->SetName("Bank", '\n');
    const int32_t shpId = a->GetShpId();
    const int32_t bankId = b->GetLclId();
    ASSERT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    d->SetChangeCount(0);

    // Local classes by name ignoring case; the exported list holds none of the category's own.
    std::vector<std::string> local, exported;
    auto lines = [](WINDOW dlg) {
        std::vector<std::string> r;
        char buf[64];
        WINDOW list = xvt_win_get_ctl(dlg, 3);
        for (int i = 0; i < xvt_list_count_all(list); ++i)
            r.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
        return r;
    };
    std::vector<std::function<void(WINDOW)>> steps = {
        [&](WINDOW dlg) {
            local = lines(dlg);
            xvtp_click(xvt_win_get_ctl(dlg, 6));
            exported = lines(dlg);
            xvtp_click(xvt_win_get_ctl(dlg, 5));
            xvtp_list_click(xvt_win_get_ctl(dlg, 3), 0, true);   // "Bank"
        },
    };
    size_t next = 0;
    xvtp_set_idle_hook([&](WINDOW dlg) {
        if (next >= steps.size())
            return false;
        steps[next++](dlg);
        return true;
    });
    a->AttachClass();
    xvtp_set_idle_hook(nullptr);
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(local, (std::vector<std::string>{"Bank", "vault"}));
    EXPECT_TRUE(exported.empty());
    EXPECT_EQ(a->GetClass(), b->GetClass());
    EXPECT_EQ(a->GetLclId(), bankId);
    EXPECT_EQ(a->GetShpId(), shpId);
    EXPECT_GT(d->ChangeCount, 0) << "a group save must write the new binding";

    ASSERT_EQ(P().SaveGroup(kSampleCategoryId), 0);
    EXPECT_EQ(d->CloseWindow(), 0);
    d = Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Classes(d).size(), 2u);
    for (DVBchClsShp* s : Classes(d)) {
        EXPECT_EQ(s->GetLclId(), bankId);
        ASSERT_NE(s->GetClass(), nullptr);
        EXPECT_STREQ(s->GetClass()->GetCppName().CStr(), "Bank");
    }
}

TEST_F(ClsDiag, ToolsInAReadOnlyDiagramKeepTheSelectionAndCreateNothing)
{
    DVBchClsDiagDoc* d = OpenWritable();
    Place(d, 20335, DVWPoint(20000, 20000));
    ASSERT_EQ(Classes(d).size(), 1u);
    const int32_t shapes = d->Drawing->NumShapes;
    DVBchClsDiagCanvas* c = Canvas(d);
    d->Drawing->SelectAll(c);
    c->OnCommand(20337, 0, 0);
    EXPECT_EQ(d->Drawing->NumSelected, 0) << "editable: choosing a tool clears the selection";

    d->Drawing->SelectAll(c);
    const int32_t selected = d->Drawing->NumSelected;
    ASSERT_GT(selected, 0);
    d->SetReadOnly(1);
    auto* w = static_cast<DVBchClsDiagWin*>(d->GetDocWindow());
    w->OnReadOnlyChanged(1);
    EXPECT_EQ(w->IndicatorItem->GetPixmapId(), static_cast<uint32_t>(kReadOnlyImage));
    const int beeps = xvtp_beep_count();
    EXPECT_EQ(c->OnCommand(20335, 0, 0), 0);
    EXPECT_EQ(c->CurrentTool, 20335);
    EXPECT_EQ(d->Drawing->NumSelected, selected) << "read-only: the selection stays";
    c->OnWMouseDown(DVWPoint(60000, 60000), 0, 0, 0);
    EXPECT_EQ(d->Drawing->NumShapes, shapes);
    EXPECT_EQ(xvtp_beep_count(), beeps + 1);
}


// The main road of a class: a double click opens its specification, filled in with an attribute
// and an operation through their own dialogs; after OK, Generate Code writes them into the header.
TEST_F(ClsDiag, ASpecificationFilledInThroughItsDialogsIsGenerated)
{
    DVBchClsDiagDoc* d = OpenWritable();
    ASSERT_NE(d, nullptr);
    Place(d, 20335, DVWPoint(20000, 20000));
    ASSERT_EQ(Classes(d).size(), 1u);
    DVBchClsShp* s = Classes(d)[0];
    auto type = [](WINDOW dlg, int id, const char* text) {
        WINDOW c = xvt_win_get_ctl(dlg, id);
        xvtp_focus(c);
        xvt_ctl_set_text_sel(c, 0, 32767);
        EXPECT_TRUE(xvtp_type(c, text)) << id;
    };
    auto click = [](WINDOW dlg, int id) { EXPECT_TRUE(xvtp_click(xvt_win_get_ctl(dlg, id))) << id; };
    std::vector<std::function<void(WINDOW)>> steps = {
        [&](WINDOW dlg) {
            type(dlg, 4, "Teller");
            type(dlg, 9, "Pays out.");
            click(dlg, 11);
        },
        [&](WINDOW dlg) {
            type(dlg, 4, "cash");
            type(dlg, 6, "long");
            click(dlg, 1);
        },
        [&](WINDOW dlg) { click(dlg, 16); },
        [&](WINDOW dlg) {
            type(dlg, 4, "Pay");
            type(dlg, 6, "bool");
            type(dlg, 8, "long amount");
            click(dlg, 16);   // Virtual
            click(dlg, 1);
        },
        [&](WINDOW dlg) { click(dlg, 1); },
    };
    size_t next = 0;
    xvtp_set_idle_hook([&](WINDOW) {
        if (next >= steps.size())
            return false;
        steps[next++](xvtp_front_window());
        return true;
    });
    d->ChangeCount = 0;
    s->DoubleClick(Canvas(d), DVWPoint(20000, 20000), d->Drawing);
    xvtp_set_idle_hook(nullptr);
    EXPECT_EQ(next, steps.size());
    EXPECT_GT(d->ChangeCount, 0);
    ASSERT_EQ(s->GetClass()->Attributes.GetCount(), 1);
    ASSERT_EQ(s->GetClass()->Operations.GetCount(), 1);

    d->Drawing->SelectAll(nullptr);
    EXPECT_EQ(d->OnCommand(kGenerateCodeTag, 0, 0), 0);
    const std::string header = ReadAll(srcDir + "/Teller.h");
    EXPECT_NE(header.find("class Teller"), std::string::npos) << header;
    EXPECT_NE(header.find("cash"), std::string::npos) << header;
    EXPECT_NE(header.find("virtual bool Pay(long amount)"), std::string::npos) << header;
}

// Three Class Specifications asked for by double clicks that the user gave while the program was
// busy, each named in its dialog and ended with Return, then File Exit in the diagram, all waiting
// at once: each dialog opens alone, after the one before has returned to its shape, the Exit ends
// the run after the last, and the three names are saved with the category.
TEST_F(ClsDiag, SpecificationsAndExitGivenAtOnceRunInTurnAndTheNamesAreSaved)
{
    DVBchClsDiagDoc* d = OpenWritable();
    ASSERT_NE(d, nullptr);
    const DVWPoint at[] = {{20000, 20000}, {60000, 20000}, {20000, 50000}};
    for (const DVWPoint& p : at)
        Place(d, 20335, p);
    ASSERT_EQ(Classes(d).size(), 3u);
    Canvas(d)->CurrentTool = kSelectToolTag;
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    std::vector<int> open;   // the dialogs open as each name is typed
    for (int k = 0; k < 3; ++k) {
        QueueDoubleClick(Canvas(d), at[k]);
        xvtp_queue_input([&open, name = names[k]] {
            open.push_back(OpenDialogs());
            xvtp_type(xvt_win_get_ctl(FrontDialog(), DVBchClsSpecDlg::kName), name);
        });
        xvtp_queue_input([] { xvtp_key(FrontDialog(), K_ENTER); });
    }
    xvtp_queue_input([w = d->GetDocWindow()->GetWindow()] { xvtp_choose(w, kExitItemTag); });
    xvtp_run_pending();
    EXPECT_THAT(open, ::testing::ElementsAre(1, 1, 1));
    EXPECT_FALSE(Running()) << "the Exit did not end the run";
    EXPECT_EQ(xvtp_input_size(), 0);

    StartAsTester();
    d = Open();
    ASSERT_NE(d, nullptr);
    std::vector<std::string> saved;
    for (DVBchClsShp* s : Classes(d))
        saved.push_back(s->GetClass() != nullptr ? s->GetClass()->GetCppName().CStr() : "(unbound)");
    EXPECT_THAT(saved, ::testing::ElementsAre("Alpha", "Beta", "Gamma"));
}

// Two shapes of one class, both selected: generated and reported once, no mark left.
// A text document in the text editor's place: its file is not read.
class TextStandIn : public DVFileDocument {
public:
    int32_t ReadData() override { return gError.GetCode(); }
    DVTopLevelWindow* MakeWindow() override { return new DVTopLevelWindow; }
};

TEST_F(ClsDiag, ActionsHandleAClassSelectedTwiceOnceAndLeaveNoMark)
{
    DVBchClsDiagDoc* d = OpenWritable();
    xvtp_clear_questions();
    EXPECT_EQ(d->OnCommand(kGenerateCodeTag, 0, 0), 0);
    EXPECT_TRUE(Asked("No classes selected."));

    Place(d, 20335, DVWPoint(20000, 20000));
    DVBchClsShp* s = Classes(d)[0];
    DVBchClsSpec* cls = s->GetClass();
    cls->SetName("Teller", '\n');
    auto* twin = new DVBchClsShp(*s);
    d->Drawing->Add(twin);
    for (DVShape* c = twin->GetFirstChild(); c != nullptr; c = twin->GetNextChild(c))
        d->Drawing->Add(c);
    twin->ResolveModelRef();
    ASSERT_EQ(twin->GetClass(), cls);
    d->Drawing->SelectAll(nullptr);

    EXPECT_EQ(d->OnCommand(kGenerateCodeTag, 0, 0), 0);
    EXPECT_NE(ReadAll(srcDir + "/Teller.h").find("class Teller"), std::string::npos);
    EXPECT_FALSE(cls->IsMarked());

    responder.PushPath(srcDir + "/class.spc");
    EXPECT_EQ(d->OnCommand(kGenerateSpecsTag, 0, 0), 0);
    const std::string report = ReadAll(srcDir + "/class.spc");
    const size_t first = report.find("Teller");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(report.find("Teller", report.find('\n', first)), std::string::npos) << report;
    EXPECT_FALSE(cls->IsMarked());

    // A report that cannot be written says so, naming the file.
    xvtp_clear_questions();
    mkdir((srcDir + "/taken.spc").c_str(), 0755);
    responder.PushPath(srcDir + "/taken.spc");
    d->OnCommand(kGenerateSpecsTag, 0, 0);
    EXPECT_TRUE(Asked("Cannot write the specification report " + srcDir + "/taken.spc.")) << QuestionTexts().back();

    // Open Header and Open Body open the generated files as text, without asking what they are;
    // so does a header of the class's own extension. (Text documents are the text editor's, built
    // on the diagrams: a stand-in takes its place.)
    DVConsoleHooks text;
    text.newEditor = []() -> DVDocument* { return new TextStandIn; };
    struct Restore {
        DVConsoleHooks was;
        ~Restore() { SetConsoleHooks(was); }
    } restore{SetConsoleHooks(text)};
    xvtp_clear_questions();
    d->OnCommand(kOpenHeaderTag, 0, 0);
    d->OnCommand(kOpenBodyTag, 0, 0);
    cls->SetHdrFile("Teller.hpp");
    WriteAll(srcDir + "/Teller.hpp", "// header\n");
    d->OnCommand(kOpenHeaderTag, 0, 0);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
    std::vector<std::string> opened;
    for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
        if (auto* doc = dynamic_cast<TextStandIn*>(c)) {
            char title[64];
            opened.push_back(doc->GetTitle(title, sizeof title));
        }
    EXPECT_EQ(opened, (std::vector<std::string>{"Teller.h", "Teller.cc", "Teller.hpp"}));

    // Generated files are opened only inside the source directory.
    xvtp_clear_questions();
    cls->SetHdrFile("../outside");
    d->OnCommand(kOpenHeaderTag, 0, 0);
    ASSERT_FALSE(xvtp_questions().empty());
    EXPECT_NE(xvtp_questions().back().text.find("../outside"), std::string::npos);
    EXPECT_NE(xvtp_questions().back().text.find("outside the source directory"), std::string::npos);
}

// The diagram's code commands find the source directory without entering it for good: after each,
// the current directory (where the next file dialog opens) is the one the user had.
TEST_F(ClsDiag, CodeCommandsLeaveTheCurrentDirectoryAsItWas)
{
    DVBchClsDiagDoc* d = OpenWritable();
    Place(d, 20335, DVWPoint(20000, 20000));
    Classes(d)[0]->GetClass()->SetName("Teller", '\n');
    d->Drawing->SelectAll(nullptr);
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chdir(home.c_str()), 0);
    for (int16_t tag : {kGenerateCodeTag, kGenerateCodeTag, kOpenHeaderTag, kOpenBodyTag}) {
        d->OnCommand(tag, 0, 0);
        char now[4096] = "";
        EXPECT_STREQ(getcwd(now, sizeof now), home.c_str()) << "after command " << tag;
    }
    EXPECT_NE(ReadAll(srcDir + "/Teller.h").find("class Teller"), std::string::npos);
    EXPECT_EQ(access((srcDir + "/Teller.h%").c_str(), F_OK), 0) << "the second run's backup";
}

TEST_F(ClsDiag, GenerateCodeInAReadOnlyDiagramOnlyAsksForACheckOut)
{
    DVBchClsDiagDoc* d = Open();
    Canvas(d);
    CaptureConsole console;
    d->GenerateCode();
    EXPECT_EQ(console.Text(), "Check out category \"Top Level Category\" before generating code.\n");
}

// The diagram's Check Out and Check In that fail tell it in a box and leave no code pending: the
// next command of the program, the same one chosen again, is made and goes through.
TEST_F(ClsDiag, ACheckOutOrCheckInThatFailsLeavesTheNextCommandToBeMade)
{
    DVBchClsDiagDoc* d = Open();
    ASSERT_NE(d, nullptr);
    for (const int16_t tag : {int16_t{20150}, int16_t{20151}}) {   // Check Out, Check In
        SCOPED_TRACE(tag);
        xvtp_clear_questions();
        IoSeamArm(kIoLock, 1, kIoFailOnward);
        EXPECT_EQ(d->OnCommand(tag, 0, 0), 0);
        IoSeamReset();
        EXPECT_FALSE(QuestionTexts().empty()) << "the failure told";
        EXPECT_FALSE(ErrorPending()) << "left for the next command: " << gError.GetCode();
        gError.Clear();
        EXPECT_EQ(d->OnCommand(tag, 0, 0), 0);
        EXPECT_EQ(d->IsReadOnly(), tag == 20150 ? 0 : 1) << "the command chosen again went through";
    }
}

TEST_F(ClsDiag, OptionsTogglePromptAndKeepExportDisabled)
{
    DVBchClsDiagDoc* d = OpenWritable();
    auto* w = static_cast<DVBchClsDiagWin*>(d->GetDocWindow());
    const bool backups = GetMakeBackups();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(w->OnCommand(kMakeBackupsTag, 0, 0), 0);
        EXPECT_EQ(GetMakeBackups(), i == 1 ? !backups : backups);
        EXPECT_EQ(Item(w, kMakeBackupsTag).checked, GetMakeBackups());
    }
    const bool first = GetAttributesFirst();
    w->OnCommand(kAttributesFirstTag, 0, 0);
    EXPECT_NE(GetAttributesFirst(), first);

    SetHeaderCopyrightFile("old.txt");
    responder.PushText("hdr.txt");
    EXPECT_EQ(w->OnCommand(kHeaderCopyrightTag, 0, 0), 0);
    EXPECT_STREQ(GetHeaderCopyrightFile().CStr(), "hdr.txt");
    EXPECT_EQ(xvtp_questions().back().text, "Header copyright file name:");
    const std::string body = GetBodyCopyrightFile().CStr();
    responder.PushCancel();
    w->OnCommand(kBodyCopyrightTag, 0, 0);
    EXPECT_EQ(xvtp_questions().back().text, "Body copyright file name:");
    EXPECT_EQ(GetBodyCopyrightFile().CStr(), body);

    w->UpdateMenusFor(true);
    EXPECT_FALSE(Item(w, kExportClassTag).enabled);
    d->SetReadOnly(1);
    w->OnReadOnlyChanged(1);
    w->UpdateMenusFor(true);
    EXPECT_FALSE(Item(w, kExportClassTag).enabled);
    EXPECT_TRUE(Item(w, kCheckOutTag).enabled);
    EXPECT_FALSE(Item(w, kCheckInTag).enabled);
    EXPECT_EQ(w->OnCommand(20118, 0, 0), 1) << "other commands travel on";
}

// The database-bound document: without project data every command passes; the group's name comes
// on one line; Check Out and Check In reach the project.
TEST_F(ClsDiag, TheDatabaseBoundDocumentRoutesProjectCommands)
{
    DVDbDrawDoc bare{RefCntObj(), RefCntObj()};
    for (int16_t tag : {int16_t{kShowPageBreaksTag}, int16_t{kDrawingSizeTag}, int16_t{kCheckOutTag},
                        int16_t{kParentTag}, int16_t{kProjectManagerTag}})
        EXPECT_EQ(bare.OnCommand(tag, 0, 0), 1) << tag;
    DVString none("x");
    bare.GetGroupName(none);
    EXPECT_STREQ(none.CStr(), "");

    DVBchClsDiagDoc* d = Open();
    P().SetObjectName(P().GetObj(kSampleCategoryId, kObjTypeDocGrp), "Two\nLines");
    DVString name;
    d->GetGroupName(name);
    EXPECT_STREQ(name.CStr(), "Two Lines");

    EXPECT_EQ(d->OnCommand(kCheckOutTag, 0, 0), 0);
    EXPECT_EQ(d->IsReadOnly(), 0);
    EXPECT_EQ(d->OnCommand(kDefiningInstancesTag, 0, 0), 0) << "nothing selected: nothing shown";
    EXPECT_EQ(d->OnCommand(kCheckInTag, 0, 0), 0);
    EXPECT_EQ(d->IsReadOnly(), 1);
    EXPECT_EQ(d->OnCommand(20999, 0, 0), 1);
}

}  // namespace
