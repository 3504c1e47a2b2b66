// The product's application started headless over a scratch program directory that holds the
// sample data source (made by the sample tool) and the global b-tree list: the project list that
// the start-up shows opens the sample project, whose manager the tests drive.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/appcnsol.h"
#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "framework/appl.h"
#include "framework/appldlg.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"
#include "platform/toolkit/drive.h"
#include "project/bchprjvw.h"
#include "repository/dbmngr.h"
#include "repository/orsadb.h"
#include "repository/prjlist.h"
#include "samplediagrams.h"
#include "startup/brenik.h"
#include "support/capture_console.h"
#include "support/other_user.h"
#include "support/scripted_actions.h"
#include "support/temp_dir.h"

// A diagram of the project as far as the manager needs one: a file that holds its header.
class TestDiagDoc : public DVFileDocument {
public:
    TestDiagDoc(const RefCntObj& record, const RefCntObj& prj) : record_(record), prj_(prj) {}
    DVTopLevelWindow* MakeWindow() override { return new DVTopLevelWindow; }
    int IsProjectDocument() override { return 1; }
    RefCntObj GetPrjData() override { return prj_; }
    const char* GetDocTypeVersion() override { return "1"; }
    int32_t ReadData() override { return ReadFile(&FileSpec); }
    int32_t WriteData() override { return WriteFile(&FileSpec); }
    void Print() override { ++printed; printedNames.push_back(FileSpec.name); }
    static inline int printed = 0;
    static inline std::vector<std::string> printedNames;

private:
    RefCntObj record_;
    RefCntObj prj_;
};

class TestBchPrj : public DVBchORSAPrj {
public:
    using DVBchORSAPrj::DVBchORSAPrj;
    DVDocument* CreateDoc(const RefCntObj& rec, const RefCntObj& prj) override
    {
        auto* r = dynamic_cast<DVDocRecData*>(rec.Get());
        if (ErrorPending() || r == nullptr || GetDocTypeName(r->DocType) == nullptr)
            return nullptr;
        return new TestDiagDoc(rec, prj);
    }
};

class TestBchApp : public DVBchApp {
public:
    std::string appDir;
    bool realDiagrams = false;   // the product's own diagrams in place of TestDiagDoc
    int FindAppDir() override { return xvt_fsys_convert_str_to_dir(appDir.c_str(), &AppDir) ? 1 : 0; }
    RefCntObj OpenPrjData(DVDataSource* ds, const RefCntObj& project) override
    {
        RefCntObj data = DVBchApp::OpenPrjData(ds, project);
        if (data.Get() == nullptr || realDiagrams)
            return data;
        return RefCntObj(new TestBchPrj(static_cast<DVORSADataSource*>(ds), project));
    }
};

class BchAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        IoSeamReset();
        gError.Clear();
        ZZstatus = 0;
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        unsetenv("BRENIK_CFG");
        unsetenv("LOGNAME");
        unsetenv("USERNAME");
        setenv("USER", "anna", 1);
        DosSetSleepPercent(1);
        xvtp_set_responder(&responder);
        ActOnIdle();
        appDir = dir.File("prog");
        MakeProgramDir(appDir);
    }
    void TearDown() override
    {
        if (xvtp_task_win() != NULL_WIN)
            xvtp_app_shutdown();
        xvtp_reset();
        DosSetSleepPercent(100);
        IoSeamReset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
    // The scripted actions are taken as the modal loops wait, one at each wait, in order.
    void ActOnIdle()
    {
        xvtp_set_idle_hook([this](WINDOW w) { return TakeNextAction(actions, w); });
    }
    // A program directory with its configuration directories, the global b-tree list and the
    // sample data source with its seeded classes.
    static void MakeProgramDir(const std::string& prog)
    {
        for (const char* d : {"", "/cfg", "/cfg/lclcfg", "/cfg/glblcfg", "/db"})
            mkdir((prog + d).c_str(), 0755);
        const std::string path = prog + "/cfg/glblcfg/global";
        DVConfig global;
        global.Load(path.c_str());   // not there: the save makes it
        gError.Clear();
        ASSERT_EQ(AddGenericBTreeList(global), 0);
        ASSERT_EQ(global.Save(path.c_str(), global.Looked(), 0644), 0);
        std::string db = prog + "/db/sampledb";
        ASSERT_EQ(MakeSampleDatabase(db.c_str(), "datasrc", true, db.c_str(), &SeedSampleClasses), 0);
    }

    // The program's directory given to the team as the README's set-up has it: its data source to
    // the team's group, writable by the group (folders set-group-ID); the folder of the users' files
    // to the group too, but sticky, so that no member may rename or remove another's; the scratch
    // folder open for every account to pass through. The program and its configuration stay root's.
    void ShareWithTheTeam()
    {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        const std::string db = appDir + "/db/sampledb", users = appDir + "/cfg/lclcfg";
        for (const auto& e : std::filesystem::recursive_directory_iterator(db)) {
            ASSERT_EQ(chown(e.path().c_str(), static_cast<uid_t>(-1), otheruser::kTeam), 0);
            ASSERT_EQ(chmod(e.path().c_str(), e.is_directory() ? 02775 : 0664), 0);
        }
        for (const std::string& d : {db, users}) {
            ASSERT_EQ(chown(d.c_str(), static_cast<uid_t>(-1), otheruser::kTeam), 0);
            ASSERT_EQ(chmod(d.c_str(), d == db ? 02775 : 03775), 0);
        }
    }

    // Starts the application; its start-up shows the project list.
    void Start()
    {
        app = new TestBchApp;
        app->appDir = appDir;
        app->realDiagrams = realDiagrams;
        task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
        ASSERT_NE(task, NULL_WIN);
    }
    // Opens the sample project from the project list: its manager.
    DVBchPrjMgrWin* OpenSample()
    {
        DVProjectListDialog* list = GetDBManager()->GetProjectList();
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return nullptr;
        EXPECT_TRUE(xvtp_click(xvt_win_get_ctl(list->GetWindow(), 1)));
        xvtp_run_pending();
        return Manager();
    }
    // Opens the sample project and checks its top level category out: its manager.
    DVBchPrjMgrWin* OpenSampleCheckedOut()
    {
        DVBchPrjMgrWin* mgr = OpenSample();
        if (mgr != nullptr)
            Choose(kCheckOutItemTag);
        return mgr;
    }
    DVBchPrjMgrWin* Manager()
    {
        for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
            if (auto* doc = dynamic_cast<DVBchPrjMgrDoc*>(c))
                return dynamic_cast<DVBchPrjMgrWin*>(doc->GetDocWindow());
        return nullptr;
    }
    DVBchPrj* Prj() { return dynamic_cast<DVBchPrj*>(Manager()->GetPrjData()); }
    WINDOW Win() { return Manager()->GetWindow(); }
    bool Choose(int16_t tag, bool shift = false, bool control = false)
    {
        bool done = xvtp_choose(Win(), tag, shift, control);
        xvtp_run_pending();
        return done;
    }
    bool Enabled(int16_t tag)
    {
        XvtMenuState s{};
        return xvtp_menu_item(Win(), tag, &s) && s.enabled;
    }
    // The texts of the rows of a list, a row's depth shown by leading '-'.
    static std::vector<std::string> Rows(DVBchPrjTreeListBox* list)
    {
        std::vector<std::string> r;
        for (int k = 0; k < list->Count(); ++k)
            r.push_back(std::string(list->RowItem(k)->Depth, '-') + list->GetItemText(list->RowItem(k)->Data).CStr());
        return r;
    }
    // Selects a category row as a click does and gives the tree the focus.
    void SelectRow(int row)
    {
        DVBchGroupListBox* tree = Manager()->GetTree();
        tree->ClickRow(row);
        xvtp_focus(tree->GetWindow());
        xvtp_run_pending();
    }
    void FocusDocs()
    {
        xvtp_focus(Manager()->GetDocList()->GetWindow());
        xvtp_run_pending();
    }
    // Adds a category under the selected one through the New Category command.
    void NewCategory(const char* name)
    {
        responder.PushText(name);
        Choose(kNewCategoryItemTag);
    }
    void NewDiagram(int16_t tag, const char* name)
    {
        responder.PushText(name);
        Choose(tag);
    }
    std::vector<std::string> Questions()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            r.push_back(q.text);
        return r;
    }
    // The error boxes among them.
    static std::vector<std::string> ErrorBoxes()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            if (q.kind == XvtAskKind::Error)
                r.push_back(q.text);
        return r;
    }

    TempDir dir;
    std::string appDir;
    XvtScriptedResponder responder;
    ScriptedActions actions;
    TestBchApp* app = nullptr;
    WINDOW task = NULL_WIN;
    bool realDiagrams = false;   // for the next Start
};
