// Commands that wait for another program, run by the product's own application on the sample
// data source with its own diagrams, while another program holds in turn each lock that the
// command takes (each byte of the data source's files that a wait of the command began for, as a
// clean run of the command shows them, and the reservations of the category and of the diagram):
// the wait's question answered Cancel gives the whole command up, every file of the data source
// byte for byte as it was but for the ids that the counter handed out, and one box says which
// command was not done and why, in the command's own words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bchprjvw_fixture.h"
#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "drawing/drawdoc_db.h"
#include "framework/document.h"
#include "repository/orsaprj.h"
#include "support/answer_by.h"
#include "support/held_elsewhere.h"

namespace {

const std::string kCancelled = ": you cancelled the wait for another program.";
constexpr int32_t kSampleCategory = 2;   // the sample's own category, "Top Level Category"

// The bytes that the waits of a command began for: (the file's name, the byte).
using Points = std::set<std::pair<std::string, int64_t>>;
Points* gSeen = nullptr;

void Seen(const char* path, int64_t at)
{
    if (gSeen == nullptr)
        return;
    const std::string p(path);
    gSeen->insert({p.substr(p.rfind('/') + 1), at});
}

class EveryCancel;
struct Command;
void PrintTo(const Command& c, std::ostream* os);

struct Command {
    const char* name;
    std::function<void(EveryCancel&)> setUp;   // what stands before the command
    std::function<void(EveryCancel&)> run;
    // The box that its Cancel shows: one of these ("..." at the end: the box begins so).
    std::vector<std::string> boxes;
    // What else the Cancel leaves as it was (a window that does not open), checked after it.
    std::function<void(EveryCancel&)> nothingShown = nullptr;
};

class EveryCancel : public BchAppTest, public ::testing::WithParamInterface<Command> {
protected:
    void SetUp() override
    {
        BchAppTest::SetUp();
        db = appDir + "/db/sampledb";
        pristine = TempDir::Files(db);
        realDiagrams = true;
        patience = SetLockWaitPatience(60);
        SetLockWaitWatcher(Seen);
    }
    void TearDown() override
    {
        SetLockWaitWatcher(nullptr);
        SetLockWaitPatience(patience);
        TakeLockWaitCancel();
        BchAppTest::TearDown();
    }

public:
    using BchAppTest::Choose;
    using BchAppTest::ErrorBoxes;
    using BchAppTest::Rows;
    using BchAppTest::dir;
    using BchAppTest::Manager;
    using BchAppTest::NewCategory;
    using BchAppTest::NewDiagram;
    using BchAppTest::OpenSample;
    using BchAppTest::responder;
    using BchAppTest::SelectRow;
    using BchAppTest::Start;

    // The program started and its project opened.
    void Opened()
    {
        Start();
        ASSERT_NE(OpenSample(), nullptr);
    }
    void CheckedOut()
    {
        Opened();
        SelectRow(0);
        Choose(kCheckOutItemTag);
    }
    // The sample's category with a diagram "The Bank", checked out or checked in again.
    void WithDiagram(bool checkedOut)
    {
        CheckedOut();
        NewDiagram(kNewClassDiagramItemTag, "The Bank");
        if (!checkedOut) {
            SelectRow(0);
            Choose(kCheckInItemTag);
        }
    }
    // The first diagram of the sample's category selected in the document list.
    void DiagramSelected()
    {
        SelectRow(0);
        DVBchDocListBox* docs = Manager()->GetDocList();
        ASSERT_GT(docs->Count(), 0);
        docs->ClickRow(0);
        FocusDocs();
        diagram = docs->GetItemText(docs->RowItem(0)->Data).CStr();
        diagramId = docs->RecordAt(0)->GetObjId();
    }
    // The selected diagram opened in its window.
    DVDocument* OpenDiagram()
    {
        Manager()->GetDocList()->ActivateItem(0);
        xvtp_run_pending();
        DVDocument* doc = Manager()->GetPrjData()->FindOpenDoc(diagramId);
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // A command of the window of the diagram that DiagramSelected selected.
    void DiagramCommand(int16_t tag)
    {
        DVDocument* doc = Manager()->GetPrjData()->FindOpenDoc(diagramId);
        ASSERT_NE(doc, nullptr);
        xvtp_choose(doc->GetDocWindow()->GetWindow(), tag);
        xvtp_run_pending();
    }
    // The diagram opened, checked out, and changed.
    void DiagramChanged()
    {
        WithDiagram(true);
        DiagramSelected();
        if (DVDocument* doc = OpenDiagram())
            doc->IncrementChangeCount();
    }
    // A directory of its own for each run of a command that writes files outside the data source.
    std::string NewDir()
    {
        const std::string d = dir.File("out" + std::to_string(++dirs));
        mkdir(d.c_str(), 0755);
        return d;
    }
    // The scope dialog of the next scoped command: its first choice, then OK.
    void Scope(int radio)
    {
        actions.push_back([radio](WINDOW dlg) {
            if (radio != 0)
                xvtp_click(xvt_win_get_ctl(dlg, radio));
            xvtp_click(xvt_win_get_ctl(dlg, 1));
        });
    }
    int dirs = 0;
    bool DiagramShown()
    {
        DVPrjData* prj = Manager() != nullptr ? Manager()->GetPrjData() : nullptr;
        return prj != nullptr && prj->FindOpenDoc(diagramId) != nullptr;
    }
    std::string db;
    std::string diagram;   // the name of the diagram that DiagramSelected selected
    int32_t diagramId = 0;

protected:
    // The program ended, the data source put back as the sample tool made it, and what the command
    // needs set up again.
    void Fresh(const Command& c)
    {
        if (xvtp_task_win() != NULL_WIN)
            xvtp_app_shutdown();
        xvtp_reset();
        TakeLockWaitCancel();
        gError.Clear();
        ASSERT_TRUE(TempDir::PutBack(db, pristine));
        responder = XvtScriptedResponder();
        xvtp_set_responder(&responder);
        ActOnIdle();
        actions.clear();
        diagram.clear();
        diagramId = 0;
        if (c.setUp)
            c.setUp(*this);
        xvtp_clear_questions();
    }
    // Where the files now differ from before: "" when nowhere. The counter file may differ.
    std::string Changed(std::map<std::string, std::string> before)
    {
        auto now = TempDir::Files(db);
        before.erase("datasrc.ctr");
        now.erase("datasrc.ctr");
        return TempDir::Changed(before, now);
    }
    // A record of the sample reserved by another program's session, as a program working on it
    // holds it.
    bool HoldRecord(HeldElsewhere& held, int32_t id, int16_t type)
    {
        const std::string dir = db;
        return held.Hold(
            [dir, id, type] {
                for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", dir}, {"DatabaseDir", dir},
                                    {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
                    gUserConfig.SetString("Other", k, v.c_str());
                auto* ds = new DVORSADataSource(DVString("Other"));   // open until the holder ends
                DVPrjRecCol list;
                if (ds->Open() != 1 || ds->GetPrjList(list) != 0 || list.Count() == 0)
                    return false;
                auto* prj = new DVBchORSAPrj(ds, list.RefAt(0));
                RefCntObj keep(prj);
                new RefCntObj(keep);   // kept until the holder ends
                RefCntObj record = prj->GetObj(id, type);
                return record.Get() != nullptr && prj->Begin() == 0 && prj->LockObj(record) == 0;
            },
            [] {});
    }
    bool HoldByte(HeldElsewhere& held, const std::string& file, int64_t at)
    {
        const std::string path = db + "/" + file;
        return held.Hold(
            [path, at] {
                auto* f = new DVFileStream;   // open, and locked, until the holder ends
                f->SetName(path.c_str());
                f->Open(kFileReadWrite);
                f->LockBytes(static_cast<int32_t>(at), 1);
                return !ErrorPending();
            },
            [] {});
    }

    std::map<std::string, std::string> pristine;
    int32_t patience = 0;
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

bool Matches(const std::string& box, const std::vector<std::string>& boxes)
{
    for (const std::string& b : boxes) {
        if (b.size() > 3 && b.ends_with("...") ? box.rfind(b.substr(0, b.size() - 3), 0) == 0 : box == b)
            return true;
    }
    return false;
}

// The command run clean shows the bytes that its waits begin for; then each of them, and the
// category's and the diagram's reservations, is held by another program in turn while the command
// runs again from the same start, and the wait's question answered Cancel.
TEST_P(EveryCancel, GivesTheCommandUpWithEveryFileAsItWasAndSaysWhatWasNotDone)
{
    const Command& c = GetParam();
    Points points;
    Fresh(c);
    gSeen = &points;
    c.run(*this);
    gSeen = nullptr;
    for (const XvtQuestion& q : xvtp_questions())
        EXPECT_NE(q.buttons[0], "Retry") << "the clean run asked: " << q.text;
    const int32_t diagramOfSetUp = diagramId;
    ASSERT_FALSE(points.empty()) << "the command waits for nothing";

    struct Hold {
        std::string what;
        std::function<bool(HeldElsewhere&)> take;
    };
    std::vector<Hold> holds;
    for (const auto& point : points)
        holds.push_back({point.first + " byte " + std::to_string(point.second), [this, point](HeldElsewhere& h) {
                             return HoldByte(h, point.first, point.second);
                         }});
    holds.push_back({"the category's reservation",
                     [this](HeldElsewhere& h) { return HoldRecord(h, kSampleCategory, kObjTypeDocGrp); }});
    if (diagramOfSetUp != 0)
        holds.push_back({"the diagram's reservation", [this, diagramOfSetUp](HeldElsewhere& h) {
                             return HoldRecord(h, diagramOfSetUp, kObjTypeDoc);
                         }});
    int asked = 0;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(std::string(c.name) + ", another program holding " + hold.what);
        Fresh(c);
        HeldElsewhere held;
        ASSERT_TRUE(hold.take(held));
        const auto before = TempDir::Files(db);
        int waits = 0;
        size_t waitAt = 0;
        AnswerBy cancel([&](const XvtQuestion& q) {
            if (q.kind == XvtAskKind::Ask && q.buttons[0] == "Retry" && q.buttons[1] == "Cancel") {
                ++waits;
                waitAt = xvtp_questions().size();
                return AnswerBy::Button(RESP_2);
            }
            return responder.Answer(q);
        });
        xvtp_set_responder(&cancel);
        c.run(*this);
        xvtp_set_responder(&responder);
        // Where nothing was asked, the command did not need what the other program held.
        if (waits == 0)
            continue;
        ++asked;
        EXPECT_EQ(Changed(before), "") << "every file as it was";
        held.Release();
        EXPECT_EQ(waits, 1) << "one question, then the command gives up";
        std::vector<std::string> after;
        const auto& questions = xvtp_questions();
        for (size_t k = waitAt; k < questions.size(); ++k)
            if (questions[k].kind == XvtAskKind::Error || questions[k].kind == XvtAskKind::Note ||
                questions[k].kind == XvtAskKind::Ask)
                after.push_back(questions[k].text);
        ASSERT_EQ(after.size(), 1u) << (after.empty() ? "no box" : after[0] + " | " + after.back());
        printf("[ box      ] %s\n", after[0].c_str());
        EXPECT_TRUE(Matches(after[0], c.boxes)) << after[0];
        EXPECT_FALSE(LockWaitCancelled()) << "the cancel was told";
        if (c.nothingShown)
            c.nothingShown(*this);
        // Nor did it write what it writes outside the data source (code, a report, pages).
        if (dirs > 0) {
            EXPECT_TRUE(TempDir::Files(dir.File("out" + std::to_string(dirs))).empty()) << "nothing written";
        }
    }
    printf("[ cancel   ] %s: %zu bytes waited for, asked under %d of %zu holds\n", c.name, points.size(), asked,
           holds.size());
    EXPECT_GT(asked, 0);
}

// Once a delete stands, what the manager shows again does not ask, since a Cancel could not undo
// the delete: with another program holding the record of a diagram of the category that is
// selected next (the deleted one's parent), the category goes, and one box says that the parent's
// documents were not shown.
using AfterTheChange = EveryCancel;
TEST_F(AfterTheChange, ADeleteThatStandsShowsWhatStandsWithoutAskingAndSaysWhatItCouldNotShow)
{
    Fresh(Command{"", [](EveryCancel& t) {
                      t.WithDiagram(true);
                      t.NewCategory("Loans");
                      t.SelectRow(1);
                      t.Choose(kCheckOutItemTag);
                  }, nullptr, {}});
    HeldElsewhere held;
    ASSERT_TRUE(HoldByte(held, "datasrc.ix", 12 + 25 * 3));   // the entry of record 4, "The Bank"
    responder.PushButton(RESP_2);   // Delete
    Choose(kDeleteItemTag);
    for (const XvtQuestion& q : xvtp_questions())
        EXPECT_NE(q.buttons[0], "Retry") << q.text;
    EXPECT_EQ(Rows(Manager()->GetTree()), std::vector<std::string>{"Top Level Category <anna>"});
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"The documents in \"Top Level Category\" were not shown: "
                                                     "another program held its lock too long."});
}

std::string NotDone(const std::string& what) { return what + kCancelled; }

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCancel,
    ::testing::Values(
        Command{"the start", nullptr, [](EveryCancel& t) { t.Start(); },
                {"Data source not selected\nThe data source \"Sample Projects\" was not opened" + kCancelled}},
        Command{"a category's click", [](EveryCancel& t) { t.Opened(); }, [](EveryCancel& t) { t.SelectRow(0); },
                {NotDone("The documents in \"Top Level Category\" were not shown")}},
        Command{"Expand Branch", [](EveryCancel& t) { t.Opened(); t.SelectRow(0); },
                [](EveryCancel& t) { t.Choose(kExpandBranchItemTag); },
                {NotDone("The categories in \"Top Level Category\" were not shown")}},
        Command{"Delete of a diagram", [](EveryCancel& t) { t.WithDiagram(true); t.DiagramSelected(); },
                [](EveryCancel& t) {
                    t.responder.PushButton(RESP_2);   // Delete
                    t.Choose(kDeleteItemTag);
                },
                {NotDone("The diagram \"The Bank\" was not deleted")}},
        Command{"a diagram's opening", [](EveryCancel& t) { t.WithDiagram(false); t.DiagramSelected(); },
                [](EveryCancel& t) { t.Manager()->GetDocList()->ActivateItem(0); },
                {NotDone("Document \"The Bank\" was not opened")},
                [](EveryCancel& t) { EXPECT_FALSE(t.DiagramShown()) << "nothing opens"; }},
        Command{"a diagram's opening, checked out", [](EveryCancel& t) { t.WithDiagram(true); t.DiagramSelected(); },
                [](EveryCancel& t) { t.Choose(kOpenDocItemTag); },
                {NotDone("Document \"The Bank\" was not opened")},
                [](EveryCancel& t) { EXPECT_FALSE(t.DiagramShown()) << "nothing opens"; }},
        Command{"New Class Diagram", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) { t.NewDiagram(kNewClassDiagramItemTag, "The Bank"); },
                {NotDone("The diagram \"The Bank\" was not added"),
                 NotDone("New Class Diagram in category \"Top Level Category\" was not done")}},
        Command{"New Object Diagram", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) { t.NewDiagram(kNewObjectDiagramItemTag, "Tellers"); },
                {NotDone("The diagram \"Tellers\" was not added"),
                 NotDone("New Object Diagram in category \"Top Level Category\" was not done")}},
        Command{"New Category", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) { t.NewCategory("Loans"); },
                {NotDone("The category \"Loans\" was not added"),
                 NotDone("New Category in category \"Top Level Category\" was not done")}},
        Command{"Rename of a diagram", [](EveryCancel& t) { t.WithDiagram(true); t.DiagramSelected(); },
                [](EveryCancel& t) {
                    t.responder.PushText("The Branch");
                    t.Choose(kRenameItemTag);
                },
                {NotDone("The diagram \"The Bank\" was not renamed")}},
        Command{"Rename of a category", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) {
                    t.responder.PushText("Banking");
                    t.Choose(kRenameItemTag);
                },
                {NotDone("The category \"Top Level Category\" was not renamed")}},
        Command{"Delete of a category",
                [](EveryCancel& t) {
                    t.CheckedOut();
                    t.NewCategory("Loans");
                    t.SelectRow(1);
                    t.Choose(kCheckOutItemTag);
                },
                [](EveryCancel& t) {
                    t.responder.PushButton(RESP_2);   // Delete
                    t.Choose(kDeleteItemTag);
                },
                {NotDone("The category \"Loans\" was not deleted")}},
        Command{"Check Out", [](EveryCancel& t) { t.Opened(); t.SelectRow(0); },
                [](EveryCancel& t) { t.Choose(kCheckOutItemTag); },
                {NotDone("Check Out of category \"Top Level Category\" was not done")}},
        Command{"Check In", [](EveryCancel& t) { t.WithDiagram(true); t.SelectRow(0); },
                [](EveryCancel& t) { t.Choose(kCheckInItemTag); },
                {NotDone("Check In of category \"Top Level Category\" was not done")}},
        Command{"Check Out from a diagram",
                [](EveryCancel& t) {
                    t.WithDiagram(false);
                    t.DiagramSelected();
                    t.OpenDiagram();
                },
                [](EveryCancel& t) { t.DiagramCommand(kCheckOutTag); },
                {NotDone("Check Out of category \"Top Level Category\" was not done")}},
        Command{"Check In from a diagram",
                [](EveryCancel& t) {
                    t.WithDiagram(true);
                    t.DiagramSelected();
                    t.OpenDiagram();
                },
                [](EveryCancel& t) { t.DiagramCommand(kCheckInTag); },
                {NotDone("Check In of category \"Top Level Category\" was not done")}},
        Command{"a diagram's save as its window closes", [](EveryCancel& t) { t.DiagramChanged(); },
                [](EveryCancel& t) {
                    DVDocument* doc = t.Manager()->GetPrjData()->FindOpenDoc(t.diagramId);
                    ASSERT_NE(doc, nullptr);
                    xvtp_close(doc->GetDocWindow()->GetWindow());   // the window frame's close box
                    xvtp_run_pending();
                },
                {NotDone("Category \"Top Level Category\" was not saved")},
                [](EveryCancel& t) { EXPECT_TRUE(t.DiagramShown()) << "the window stays, with its changes"; }},
        Command{"Open of the project", [](EveryCancel& t) { t.Start(); },
                [](EveryCancel& t) { t.OpenSample(); },
                {NotDone("Project \"Sample Project\" was not opened")}},
        Command{"Project List", [](EveryCancel& t) { t.Opened(); },
                [](EveryCancel&) {
                    xvtp_choose(xvtp_task_win(), kProjectListItemTag);
                    xvtp_run_pending();
                },
                {NotDone("The projects of \"Sample Projects\" were not listed")},
                [](EveryCancel&) { EXPECT_EQ(GetDBManager()->GetProjectList(), nullptr) << "no list shown"; }},
        Command{"Generate Code", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) {
                    t.Scope(0);
                    t.responder.PushText(t.NewDir());
                    t.Choose(kGenerateCodeItemTag);
                },
                {NotDone("Generate Code of category \"Top Level Category\" was not done") + "..."}},
        Command{"Generate Specifications", [](EveryCancel& t) { t.CheckedOut(); },
                [](EveryCancel& t) {
                    t.Scope(5);   // the category with its sub-categories
                    t.responder.PushPath(t.NewDir() + "/model.spc");
                    t.Choose(kGenerateSpecsItemTag);
                },
                {NotDone("Generate Specifications was not done")}},
        Command{"Print", [](EveryCancel& t) { t.WithDiagram(false); t.SelectRow(0); },
                [](EveryCancel& t) {
                    t.Scope(6);   // the category with its sub-categories
                    t.responder.PushPath(t.NewDir() + "/print.pdf");
                    t.Choose(kPrintItemTag);
                },
                {NotDone("Document \"The Bank\" was not printed"), NotDone("Print was not done")}},
        Command{"Exit", [](EveryCancel& t) { t.DiagramChanged(); },
                [](EveryCancel& t) {
                    t.responder.PushButton(RESP_DEFAULT);   // Don't Exit, where the changes cannot be saved
                    xvtp_choose(xvtp_task_win(), kExitItemTag);
                    xvtp_run_pending();
                },
                {"Brenik did not exit, because changes could not be saved.\nCategory \"Top Level Category\" could "
                 "not be saved: you cancelled the wait for another program...."},
                [](EveryCancel& t) {
                    EXPECT_TRUE(t.DiagramShown()) << "every window stays, with its changes";
                }}),
    [](const ::testing::TestParamInfo<Command>& info) {
        std::string name;
        for (const char ch : std::string(info.param.name))
            if (isalnum(static_cast<unsigned char>(ch)))
                name += ch;
        return name;
    });

}  // namespace
