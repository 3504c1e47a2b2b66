// The diagrams' tests: the application started headless, the sample project database in its
// scratch directory configured as the data source "Src", and the first project of its list open
// as a Booch project.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/appl_fixture.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "project/bchprj.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "sampledb.h"
#include "support/saved_cwd.h"

class BchDiagTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        ZZstatus = 0;
        ASSERT_TRUE(cwd.Save());
        AddGenericBTreeList(gGlobalConfig);
        dbDir = dir.File("db");
        prjDir = dir.File("prj");
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()), 0);
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        if (app->CurrentUser == nullptr)
            app->CurrentUser = strdup("tester");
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

    std::string dbDir, prjDir;
    SavedCwd cwd;
    DVORSADataSource* ds = nullptr;
    RefCntObj prj;
};
