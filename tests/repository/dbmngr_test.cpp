// The application's data sources as the repository keeps them (its start-up makes the application's
// data sources a DVDBManager): the sample data source tried at start-up, the login and the
// refusals of the configured default, the project list that opens a project in its manager, and
// the group visitors that act on the open documents of one group of one project.
#include "repository/dbmngr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/appl_fixture.h"
#include "repository/grpvisit.h"
#include "repository/prjdata_stub.h"
#include "repository/prjlist.h"

using ::testing::Contains;

namespace {

// The start-up as the program makes it, with its configuration and data sources: the sample data
// source is registered as the default and tried; its type is the product's.
TEST_F(ApplTest, StartUpTriesTheSampleDataSourceAsTheDefault)
{
    // Start-up registers the sample type and makes it the default, but the ORSA type is refused
    // with the message asked. The manager still exists, with no current data source, and the
    // application keeps running.
    Start(true, true);
    EXPECT_THAT(app->dataSourceTypes, Contains("ORSA"));
    EXPECT_TRUE(Asked("ORSA - Unkown data source type"));
    ASSERT_NE(GetDBManager(), nullptr);
    EXPECT_EQ(GetDBManager()->GetCurrent(), nullptr);
    EXPECT_TRUE(Running());
}

// A data source of type "TEST" with the given projects; it records the logins it is offered.
class TestDataSource : public DVDataSource {
public:
    using DVDataSource::DVDataSource;
    // This is the type name the factory in StartWith matches. Any other type gets no data source.
    const char* GetTypeName() override { return "TEST"; }
    // Appends every held project to the list in order, then returns failList, which stays 0 unless
    // a test sets it.
    int GetPrjList(DVPrjRecCol& list) override
    {
        for (const RefCntObj& p : projects)
            list.AppendRecord(p);
        return failList;
    }
    // Records the pair as user/password and always returns 1, so a login offered here never fails.
    int Connect(const DVString& u, const DVString& p) override
    {
        logins.push_back(std::string(u.CStr()) + "/" + p.CStr());
        return 1;
    }
    std::vector<RefCntObj> projects;
    std::vector<std::string> logins;
    int failList = 0;
};

// Project identity is compared by pointer. The name only tells the records apart when reading the
// test.
struct Project : DVRefCntData {
    explicit Project(std::string n) : name(std::move(n)) {}
    std::string name;
};

class DataSourceTest : public ApplTest {
protected:
    // Each test gets a projects directory inside the fixture's temporary directory, so a PrjDir
    // that exists can be configured.
    void SetUp() override
    {
        ApplTest::SetUp();
        prjDir = dir.File("projects");
        mkdir(prjDir.c_str(), 0755);
    }
    // Starts with the named data source of the given keys as the configured default.
    void StartWith(const std::vector<std::pair<const char*, const char*>>& keys)
    {
        // Pointing the configuration at the fixture's own file, overwriting any inherited value,
        // makes the keys written below the ones read.
        setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
        // For keys {{"Type","TEST"}} the file becomes "[DataSources]\ns Default=Src\n[Src]\ns
        // Type=TEST\n".
        std::string text = "[DataSources]\ns Default=Src\n[Src]\n";
        for (auto& k : keys)
            text += std::string("s ") + k.first + "=" + k.second + "\n";
        TempDir::Spit(dir.File("user.cfg"), text);
        // Clearing the loaded configuration makes the new file be read, which matters when
        // StartWith runs twice in one test.
        gUserConfig.Clear();
        app = new FixtureApp;
        app->appDir = appDir;
        app->UseConfig = 1;
        // Only TEST yields a data source. made keeps the one just built and stays nullptr if the
        // type was refused.
        app->makeDataSource = [this](const char* type, const char* name) -> DVDataSource* {
            if (std::string(type) != "TEST")
                return nullptr;
            made = new TestDataSource(name);
            return made;
        };
        // Only the configured default is opened: no sample data source is registered.
        task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
        // Opening the default here means the login, dialog and refusals all happen inside
        // StartWith, before the test checks them.
        GetDBManager()->OpenDefault();
    }
    std::string prjDir;
    TestDataSource* made = nullptr;
};

TEST_F(DataSourceTest, LoginUsesTheConfiguredPairOrAsksInTheConnectDialog)
{
    // With both user name and password configured, no question is asked and Connect gets the pair
    // in one call.
    StartWith({{"Type", "TEST"}, {"PrjDir", prjDir.c_str()}, {"UserName", "LogName"},
               {"Password", "pw"}});
    ASSERT_NE(GetDBManager()->GetCurrent(), nullptr);
    EXPECT_EQ(made->logins, std::vector<std::string>{"tester/pw"});
    EXPECT_TRUE(xvtp_questions().empty());
    Stop();

    std::string filled;
    // Runs on the connect dialog when it opens: it reads control 3 into filled, types into control
    // 4, then clicks control 1.
    actions.push_back([&](WINDOW dlg) {
        filled = xvtp_ctl_text(xvt_win_get_ctl(dlg, 3));
        xvtp_type(xvt_win_get_ctl(dlg, 4), "typed");
        xvtp_click(xvt_win_get_ctl(dlg, 1));
    });
    // With no Password key the dialog is shown, pre-filled with the configured name "bob", and the
    // login becomes "bob/typed".
    StartWith({{"Type", "TEST"}, {"PrjDir", prjDir.c_str()}, {"UserName", "bob"}});
    EXPECT_EQ(filled, "bob");
    ASSERT_NE(GetDBManager()->GetCurrent(), nullptr);
    EXPECT_EQ(made->logins, std::vector<std::string>{"bob/typed"});
}

TEST_F(DataSourceTest, RefusalsAreShownAndLeaveNoCurrentDataSource)
{
    // Each case leaves the default unusable: no Type, a type with no factory, no PrjDir, or a
    // PrjDir that does not exist. The last case is refused without any message.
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
        // Labels any failure with the expected message so the failing case can be told apart.
        SCOPED_TRACE(c.message ? c.message : "no message");
        StartWith(c.keys);
        EXPECT_EQ(GetDBManager()->GetCurrent(), nullptr);
        if (c.message != nullptr)
            EXPECT_EQ(QuestionTexts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(xvtp_questions().empty());
        // Stopping and clearing the questions resets state, so the next case's question list holds
        // only its own message.
        Stop();
        xvtp_clear_questions();
    }
}

// The project data is whatever the factory set. ReadData returns the current global error code as
// its result.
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
    // A project matches only under the data source named Src and by pointer identity of the
    // record, not by name.
    bool IsSamePrj(const DVString& ds, const RefCntObj& p) override
    {
        return strcmp(ds.CStr(), "Src") == 0 && p.Get() == project.Get();
    }
    // The document keeps self, the handle to this project data, which FindPrjDoc later compares
    // through IsSamePrj.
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
    // Projects are set after login because GetPrjList reads them on each ShowProjectList.
    made->projects = {RefCntObj(new Project("one")), RefCntObj(new Project("two"))};
    app->UseDataSources = 1;
    // Each opened project gets a fresh TestPrjData wrapping the chosen record.
    app->openPrjData = [](DVDataSource*, const RefCntObj& p) { return RefCntObj(new TestPrjData(p)); };

    app->ShowProjectList();
    DVProjectListDialog* list = GetDBManager()->GetProjectList();
    ASSERT_NE(list, nullptr);
    WINDOW dlg = list->GetWindow();
    char title[64];
    // The title names the data source. List control 7 shows both projects, control 1 is enabled
    // and controls 3 to 5 are hidden.
    EXPECT_STREQ(xvt_vobj_get_title(dlg, title, sizeof title), "Project List: Src");
    EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 7)), 2);
    EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
    for (int id : {3, 4, 5})
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, id)));
    app->ShowProjectList();   // only raised
    EXPECT_EQ(GetDBManager()->GetProjectList(), list);

    // Row 1 is zero-based, so it is projects[1], "two". The open is queued and only happens in
    // run_pending.
    ASSERT_TRUE(xvtp_list_click(xvt_win_get_ctl(dlg, 7), 1, true));
    xvtp_run_pending();
    EXPECT_EQ(GetDBManager()->GetProjectList(), nullptr);   // opened, so the list closed
    auto* doc = dynamic_cast<ProjectDoc*>(app->FirstChild());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(static_cast<TestPrjData*>(doc->data.Get())->project.Get(), made->projects[1].Get());
    // The open document is found only for its own record. The other project has none.
    EXPECT_EQ(GetDBManager()->FindPrjDoc(DVString("Src"), made->projects[1]), doc);
    EXPECT_EQ(GetDBManager()->FindPrjDoc(DVString("Src"), made->projects[0]), nullptr);

    // A data source without projects: an empty list, Open disabled.
    made->projects.clear();
    app->ShowProjectList();
    ASSERT_NE(GetDBManager()->GetProjectList(), nullptr);
    dlg = GetDBManager()->GetProjectList()->GetWindow();
    EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 7)), 0);
    // Control 1 is disabled because there is no row to choose.
    EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
}

// ObjId supplies the group number the visitors compare, 7 or 8 below.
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
    // Counts the save and clears the change count, then returns the current error code as the
    // result.
    int32_t DoSave() override
    {
        ++saves;
        SetChangeCount(0);
        return gError.GetCode();
    }
};

TEST_F(DataSourceTest, GroupVisitorsActOnlyOnTheDocumentsOfTheirProjectAndGroup)
{
    Start(false);
    RefCntObj project(new Project("p")), otherProject(new Project("q"));
    RefCntObj data(new TestPrjData(project)), otherData(new TestPrjData(otherProject));
    RefCntObj g7(new GroupRec(7)), g8(new GroupRec(8));
    // Each document besides target differs from it in one respect: no changes, read-only, group 8,
    // or the other project.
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

    // Only documents of project under Src in group 7 that have changes and are not read-only are
    // saved, so only target.
    DVSaveGroupDocVisitor save(DVString("Src"), project, 7);
    app->ForEachDocument(save);
    EXPECT_EQ(target->saves, 1);
    for (GroupDoc* d : {unchanged, readOnly, otherGroup, elsewhere})
        EXPECT_EQ(d->saves, 0);

    // Locking sets read-only on group 7 documents of project, including the unchanged one, and
    // leaves group 8 and the other project untouched.
    DVSetReadOnlyVisitor lock(DVString("Src"), project, 7, 1);
    app->ForEachDocument(lock);
    EXPECT_EQ(target->IsReadOnly(), 1);
    EXPECT_EQ(unchanged->IsReadOnly(), 1);
    EXPECT_EQ(otherGroup->IsReadOnly(), 0);
    EXPECT_EQ(elsewhere->IsReadOnly(), 0);
    // make created these with new, so the test deletes each of them itself.
    for (GroupDoc* d : {target, unchanged, readOnly, otherGroup, elsewhere})
        delete d;
}

TEST_F(DataSourceTest, ProjectListWithoutADataSourceSaysSo)
{
    // With no data source selected, asking for the project list only asks the message.
    Start(false, true);
    app->ShowProjectList();
    EXPECT_TRUE(Asked("Data source not selected"));
}

}  // namespace
