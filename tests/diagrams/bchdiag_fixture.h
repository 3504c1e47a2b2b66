// The diagrams' tests: the application started headless, the sample project database in its
// scratch directory configured as the data source "Src", and the first project of its list open
// as a Booch project.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/appl_fixture.h"
#include "framework/window.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "project/bchprj.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "platform/toolkit/drive.h"
#include "sampledb.h"
#include "support/saved_cwd.h"

class BchDiagTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        StartAsTester();
        ZZstatus = 0;
        ASSERT_TRUE(cwd.Save());
        AddGenericBTreeList(gGlobalConfig);
        dbDir = dir.File("db");
        prjDir = dir.File("prj");
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()), 0);
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        DosSetSleepPercent(1);
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        prj = RefCntObj(new DVBchORSAPrj(ds, list.RefAt(0)));
    }
    void TearDown() override
    {
        Stop();
        prj = RefCntObj();
        delete ds;
        DosSetSleepPercent(100);
        EXPECT_TRUE(cwd.Restore());
        ApplTest::TearDown();
    }
    DVBchORSAPrj& P() { return *static_cast<DVBchORSAPrj*>(prj.Get()); }
    // Starts the application for the user "tester" (again, once a run has ended).
    void StartAsTester()
    {
        Start(false);
        if (app->CurrentUser == nullptr)
            app->CurrentUser = strdup("tester");
    }

    // The user's double click at a world point of a view, queued as a display driver gives it to
    // the toolkit (press, release, press, double click, release), to be taken when a loop waits.
    static void QueueDoubleClick(DVWindow* view, const DVWPoint& at)
    {
        const PNT p = view->GetTransform().WorldToDev(at);
        WINDOW win = view->GetWindow();
        for (EVENT_TYPE t : {E_MOUSE_DOWN, E_MOUSE_UP, E_MOUSE_DOWN, E_MOUSE_DBL, E_MOUSE_UP})
            xvtp_queue_input([win, t, p] { xvtp_mouse(win, t, p.h, p.v); });
    }
    // The modal dialog in front when the action runs (null when none is).
    static WINDOW FrontDialog()
    {
        WINDOW f = xvtp_front_window();
        return f != NULL_WIN && xvt_vobj_get_type(f) == WD_MODAL ? f : NULL_WIN;
    }
    // How many modal dialogs are open.
    static int OpenDialogs()
    {
        int n = 0;
        for (WINDOW w : xvtp_windows())
            n += xvt_vobj_get_type(w) == WD_MODAL;
        return n;
    }

    std::string dbDir, prjDir;
    SavedCwd cwd;
    DVORSADataSource* ds = nullptr;
    RefCntObj prj;
};
