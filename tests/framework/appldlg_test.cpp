#include "framework/appldlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/appcnsol.h"
#include "framework/appldoc.h"
#include "repository/dbmngr.h"
#include "repository/prjdb.h"
#include "repository/prjdata_stub.h"
#include "appl_fixture.h"
#include "support/capture_console.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct SelectCase {
    std::function<void(WINDOW)> act;
    int length;
    int expected;
    const char* text;
};

TEST_F(ApplTest, SelectFromListAnswersThroughItsControls)
{
    Start(false);
    auto click = [](int i, bool dbl) {
        return [i, dbl](WINDOW dlg) {
            xvtp_list_click(xvt_win_get_ctl(dlg, 3), i, dbl);
            if (!dbl)
                xvtp_click(xvt_win_get_ctl(dlg, 1));
        };
    };
    SelectCase cases[] = {
        {click(2, false), 64, 2, "gamma"},
        {click(1, true), 64, 1, "beta"},
        {[](WINDOW dlg) { xvtp_click(xvt_win_get_ctl(dlg, 2)); }, 64, -1, "unchanged"},
        {click(2, false), 1, 2, ""},   // room for the terminator only
    };
    SLIST list = xvt_slist_create();
    for (const char* t : {"alpha", "beta", "gamma"})
        xvt_slist_add_at_elt(list, nullptr, t, 0);
    for (const SelectCase& c : cases) {
        char buf[64] = "unchanged";
        std::string title;
        bool hidden = false;
        actions.push_back([&](WINDOW dlg) {
            char t[64];
            title = xvt_vobj_get_title(dlg, t, sizeof t);
            hidden = !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 4));
            c.act(dlg);
        });
        EXPECT_EQ(SelectFromList(list, "Pick", buf, c.length), c.expected);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(title, "Pick");
        EXPECT_TRUE(hidden);
    }
    xvt_slist_destroy(list);
    EXPECT_EQ(SelectFromList(nullptr, nullptr, nullptr, 0), -1);
}

TEST_F(ApplTest, ConnectDialogKeepsThePasswordOutOfSightAndOutOfTheEventPrinter)
{
    Start(false);
    CaptureConsole console;
    DVEvntPntrSettings = {0, 0, -1};   // print every event, also after dispatch
    DVString user("ann"), password;
    int cancelled = 0;
    std::string shown;
    actions.push_back([&](WINDOW dlg) {
        WINDOW pw = xvt_win_get_ctl(dlg, 4);
        EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(dlg, 3)), "ann");
        xvtp_focus(pw);
        xvtp_type(pw, "s*cr3t");
        xvtp_type(pw, "\b");          // an edit that is not at the end of a mask
        xvtp_key(dlg, 'Q');            // a key event while the password field has the focus
        shown = xvtp_ctl_shown_text(pw);
        xvtp_click(xvt_win_get_ctl(dlg, 1));
    });
    auto* dlg = new DVConnectDialog(user, password, &cancelled);
    ASSERT_NE(dlg->CreateDialog(), NULL_WIN);
    DVEvntPntrSettings = {1, 1, -65793};
    EXPECT_EQ(cancelled, 0);
    EXPECT_STREQ(password.CStr(), "s*cr3");
    EXPECT_EQ(shown, "*****");
    EXPECT_THAT(console.Text(), HasSubstr("E_CONTROL"));
    EXPECT_THAT(console.Text(), Not(HasSubstr("cr3")));
    EXPECT_THAT(console.Text(), HasSubstr("E_CHAR: (password field)"));
    EXPECT_THAT(console.Text(), Not(HasSubstr("char=Q")));

    actions.push_back([](WINDOW dlg) { xvtp_click(xvt_win_get_ctl(dlg, 2)); });
    DVString other;
    ASSERT_NE((new DVConnectDialog(other, other, &cancelled))->CreateDialog(), NULL_WIN);
    EXPECT_EQ(cancelled, 1);
}

// A data source of type "TEST" with the given projects; it records the logins it is offered.
class TestDataSource : public DVDataSource {
public:
    using DVDataSource::DVDataSource;
    const char* GetTypeName() override { return "TEST"; }
    int GetPrjList(DVPrjRecCol& list) override
    {
        for (const RefCntObj& p : projects)
            list.AppendRecord(p);
        return failList;
    }
    int Connect(const DVString& u, const DVString& p) override
    {
        logins.push_back(std::string(u.CStr()) + "/" + p.CStr());
        return 1;
    }
    std::vector<RefCntObj> projects;
    std::vector<std::string> logins;
    int failList = 0;
};

struct Project : DVRefCntData {
    explicit Project(std::string n) : name(std::move(n)) {}
    std::string name;
};

class DataSourceTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        prjDir = dir.File("projects");
        mkdir(prjDir.c_str(), 0755);
    }
    // Starts with the named data source of the given keys as the configured default.
    void StartWith(const std::vector<std::pair<const char*, const char*>>& keys)
    {
        setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
        std::string text = "[DataSources]\ns Default=Src\n[Src]\n";
        for (auto& k : keys)
            text += std::string("s ") + k.first + "=" + k.second + "\n";
        TempDir::Spit(dir.File("user.cfg"), text);
        gUserConfig.Clear();
        app = new FixtureApp;
        app->appDir = appDir;
        app->UseConfig = 1;
        app->makeDataSource = [this](const char* type, const char* name) -> DVDataSource* {
            if (std::string(type) != "TEST")
                return nullptr;
            made = new TestDataSource(name);
            return made;
        };
        // Only the configured default is opened: no sample data source is registered.
        task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
        app->DBManager.OpenDefault();
    }
    std::string prjDir;
    TestDataSource* made = nullptr;
};

TEST_F(DataSourceTest, LoginUsesTheConfiguredPairOrAsksInTheConnectDialog)
{
    StartWith({{"Type", "TEST"}, {"PrjDir", prjDir.c_str()}, {"UserName", "LogName"},
               {"Password", "pw"}});
    ASSERT_NE(app->DBManager.GetCurrent(), nullptr);
    EXPECT_EQ(made->logins, std::vector<std::string>{"tester/pw"});
    EXPECT_TRUE(xvtp_questions().empty());
    Stop();

    std::string filled;
    actions.push_back([&](WINDOW dlg) {
        filled = xvtp_ctl_text(xvt_win_get_ctl(dlg, 3));
        xvtp_type(xvt_win_get_ctl(dlg, 4), "typed");
        xvtp_click(xvt_win_get_ctl(dlg, 1));
    });
    StartWith({{"Type", "TEST"}, {"PrjDir", prjDir.c_str()}, {"UserName", "bob"}});
    EXPECT_EQ(filled, "bob");
    ASSERT_NE(app->DBManager.GetCurrent(), nullptr);
    EXPECT_EQ(made->logins, std::vector<std::string>{"bob/typed"});
}

TEST_F(DataSourceTest, RefusalsAreShownAndLeaveNoCurrentDataSource)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        const char* message;   // nullptr: none
    } cases[] = {
        {{{"PrjDir", "/"}}, "Type not specified for data source Src"},
        {{{"Type", "ORSA"}, {"PrjDir", "/"}}, "ORSA - Unkown data source type"},
        {{{"Type", "TEST"}}, "Project directory not specified"},
        {{{"Type", "TEST"}, {"PrjDir", "/no/such/dir"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "no message");
        StartWith(c.keys);
        EXPECT_EQ(app->DBManager.GetCurrent(), nullptr);
        if (c.message != nullptr)
            EXPECT_EQ(QuestionTexts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(xvtp_questions().empty());
        Stop();
        xvtp_clear_questions();
    }
}

class ProjectDoc : public NoteDoc {
public:
    RefCntObj data;
    int IsProjectDocument() override { return 1; }
    RefCntObj GetPrjData() override { return data; }
    int32_t ReadData() override { return gError.GetCode(); }
};

class TestPrjData : public PrjDataStub {
public:
    explicit TestPrjData(RefCntObj p) : project(std::move(p)) {}
    bool IsSamePrj(const DVString& ds, const RefCntObj& p) override
    {
        return strcmp(ds.CStr(), "Src") == 0 && p.Get() == project.Get();
    }
    DVDocument* CreatePrjMgrDoc(const RefCntObj& self) override
    {
        auto* d = new ProjectDoc;
        d->data = self;
        return d;
    }
    RefCntObj project;
};

TEST_F(DataSourceTest, ProjectListShowsTheProjectsAndOpensTheChosenOne)
{
    StartWith({{"Type", "TEST"}, {"PrjDir", prjDir.c_str()}, {"UserName", "u"}, {"Password", "p"}});
    ASSERT_NE(made, nullptr);
    made->projects = {RefCntObj(new Project("one")), RefCntObj(new Project("two"))};
    app->UseDataSources = 1;
    app->openPrjData = [](DVDataSource*, const RefCntObj& p) { return RefCntObj(new TestPrjData(p)); };

    app->ShowProjectList();
    DVProjectListDialog* list = app->ProjectListDialog;
    ASSERT_NE(list, nullptr);
    WINDOW dlg = list->GetWindow();
    char title[64];
    EXPECT_STREQ(xvt_vobj_get_title(dlg, title, sizeof title), "Project List: Src");
    EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 7)), 2);
    EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
    for (int id : {3, 4, 5})
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, id)));
    app->ShowProjectList();   // only raised
    EXPECT_EQ(app->ProjectListDialog, list);

    ASSERT_TRUE(xvtp_list_click(xvt_win_get_ctl(dlg, 7), 1, true));
    xvtp_run_pending();
    EXPECT_EQ(app->ProjectListDialog, nullptr);   // opened, so the list closed
    auto* doc = dynamic_cast<ProjectDoc*>(app->FirstChild());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(static_cast<TestPrjData*>(doc->data.Get())->project.Get(), made->projects[1].Get());
    EXPECT_EQ(app->FindPrjDoc(DVString("Src"), made->projects[1]), doc);
    EXPECT_EQ(app->FindPrjDoc(DVString("Src"), made->projects[0]), nullptr);

    // A data source without projects: an empty list, Open disabled.
    made->projects.clear();
    app->ShowProjectList();
    ASSERT_NE(app->ProjectListDialog, nullptr);
    dlg = app->ProjectListDialog->GetWindow();
    EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 7)), 0);
    EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
}

}  // namespace

namespace {

struct GroupRec : DVRefCntData {
    explicit GroupRec(int32_t id) : id(id) {}
    int32_t ObjId() override { return id; }
    int32_t id;
};

// A project document of a group that counts its saves.
class GroupDoc : public ProjectDoc {
public:
    RefCntObj group;
    int saves = 0;
    RefCntObj GetDocGroup() override { return group; }
    int32_t DoSave() override
    {
        ++saves;
        SetChangeCount(0);
        return gError.GetCode();
    }
};

TEST_F(ApplTest, GroupVisitorsActOnlyOnTheDocumentsOfTheirProjectAndGroup)
{
    Start(false);
    RefCntObj project(new Project("p")), otherProject(new Project("q"));
    RefCntObj data(new TestPrjData(project)), otherData(new TestPrjData(otherProject));
    RefCntObj g7(new GroupRec(7)), g8(new GroupRec(8));
    auto make = [&](RefCntObj d, RefCntObj g, int changes, int readOnly) {
        auto* doc = new GroupDoc;
        doc->data = d;
        doc->group = g;
        doc->ChangeCount = changes;
        doc->ReadOnly = static_cast<uint8_t>(readOnly);
        return doc;
    };
    GroupDoc* target = make(data, g7, 1, 0);
    GroupDoc* unchanged = make(data, g7, 0, 0);
    GroupDoc* readOnly = make(data, g7, 1, 1);
    GroupDoc* otherGroup = make(data, g8, 1, 0);
    GroupDoc* elsewhere = make(otherData, g7, 1, 0);

    DVSaveGroupDocVisitor save(DVString("Src"), project, 7);
    app->ForEachDocument(save);
    EXPECT_EQ(target->saves, 1);
    for (GroupDoc* d : {unchanged, readOnly, otherGroup, elsewhere})
        EXPECT_EQ(d->saves, 0);

    DVSetReadOnlyVisitor lock(DVString("Src"), project, 7, 1);
    app->ForEachDocument(lock);
    EXPECT_EQ(target->IsReadOnly(), 1);
    EXPECT_EQ(unchanged->IsReadOnly(), 1);
    EXPECT_EQ(otherGroup->IsReadOnly(), 0);
    EXPECT_EQ(elsewhere->IsReadOnly(), 0);
    for (GroupDoc* d : {target, unchanged, readOnly, otherGroup, elsewhere})
        delete d;
}

TEST_F(ApplTest, FileNewConsoleWhileOneIsOpenOnlyRaisesIt)
{
    Start(false);
    auto chooseConsole = [](WINDOW dlg) {
        xvtp_list_click(xvt_win_get_ctl(dlg, 3), 0);
        xvtp_click(xvt_win_get_ctl(dlg, 1));
    };
    actions.push_back(chooseConsole);
    ASSERT_TRUE(xvtp_choose(task, kNewItemTag));
    ASSERT_NE(gConsoleIO, nullptr);
    EXPECT_EQ(app->CountChildren(), 1);
    actions.push_back(chooseConsole);
    ASSERT_TRUE(xvtp_choose(task, kNewItemTag));
    EXPECT_EQ(app->CountChildren(), 1);
    EXPECT_EQ(xvtp_front_window(), ConsoleWindowOf(gConsoleIO)->GetWindow());
}

}  // namespace
