// The ORSA data source: validation, b-tree numbering, the project list.
#include "repository/orsadb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "framework/document.h"
#include "platform/toolkit/drive.h"
#include "repository/prjlist.h"
#include "sampledb.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

struct ORSADataSourceTest : ::testing::Test {
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        AddGenericBTreeList(gGlobalConfig);
        prjDir = dir.File("prj");
        dbDir = dir.File("db");
        mkdir(prjDir.c_str(), 0755);
    }
    void TearDown() override
    {
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
    void Configure(const std::vector<std::pair<const char*, std::string>>& keys)
    {
        gUserConfig.RemoveSection("Src");
        for (auto& k : keys)
            gUserConfig.SetString("Src", k.first, k.second.c_str());
    }
    std::vector<std::string> Questions()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            r.push_back(q.text);
        xvtp_clear_questions();
        return r;
    }

    TempDir dir;
    std::string prjDir, dbDir;
    CaptureConsole console;
};

TEST_F(ORSADataSourceTest, OpenShowsEachValidationMessageInOrder)
{
    ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc"), 0);
    DVStringArray noPrj(2);
    noPrj.Set(0, "Doc");
    noPrj.Set(1, "DocGrp");
    gGlobalConfig.SetStringList("BTreeLists", "NoPrj", &noPrj);

    const std::string missing = dir.File("nowhere");
    using P = std::pair<const char*, std::string>;
    struct Case {
        std::vector<P> keys;
        std::vector<std::string> messages;
        int open;
        std::string why = "";   // why the open failed, when no box said it
    } cases[] = {
        {{}, {"Project directory not specified"}, 0},
        {{{"PrjDir", missing}}, {}, 0, "The data source \"Src\" could not be opened: its directory " + missing + " is not there."},
        {{{"PrjDir", prjDir}}, {"Database directory not specified"}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", missing}},
         {"Database directory not valid\nThe directory " + missing + " is not there."}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", dbDir}},
         {"Database name not specified", "Database validation failed"}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", dbDir}, {"DatabaseName", "other"}, {"BTreeList", "Generic"}},
         {"Database does not exist\nThe file " + dbDir + "/other.ix is not there.", "Database validation failed"}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", dbDir}, {"DatabaseName", "datasrc"}, {"BTreeList", "NoPrj"}},
         {"Database validation failed"}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", dbDir}, {"DatabaseName", "datasrc"}}, {"Database validation failed"}, 0},
        {{{"PrjDir", prjDir}, {"DatabaseDir", dbDir}, {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}}, {}, 1},
    };
    for (const Case& c : cases) {
        Configure(c.keys);
        DVORSADataSource ds(DVString("Src"));
        EXPECT_EQ(ds.Open(), c.open) << ::testing::PrintToString(c.messages);
        EXPECT_EQ(ds.IsOpen(), c.open);
        EXPECT_EQ(Questions(), c.messages);
        EXPECT_EQ(ds.WhyNotOpened(), c.why);
        EXPECT_FALSE(ErrorPending());
        // No login: the data source never accepts a user name and password.
        EXPECT_EQ(ds.Connect(DVString("anyone"), DVString("secret")), 0);
    }
}

TEST_F(ORSADataSourceTest, BTreesAreNumberedByTheirPlaceInTheList)
{
    DVStringArray list(4);
    for (int i = 0; i < 4; ++i)
        list.Set(i, i == 2 ? "Prj" : i == 3 ? "Prj" : "x");
    gGlobalConfig.SetStringList("BTreeLists", "Mine", &list);
    Configure({{"BTreeList", "Mine"}});
    EXPECT_EQ(DVORSADataSource::GetBTreeNumber("Src", "Prj"), 2);   // the first match counts
    EXPECT_EQ(DVORSADataSource::GetBTreeNumber("Src", "prj"), -1);  // case-sensitive
    Configure({{"BTreeList", "Generic"}});
    EXPECT_EQ(DVORSADataSource::GetBTreeNumber("Src", "ExpObjGrpIdObjId"), 10);
    Configure({{"BTreeList", "Absent"}});
    EXPECT_EQ(DVORSADataSource::GetBTreeNumber("Src", "Prj"), -1);
    Configure({});
    EXPECT_EQ(DVORSADataSource::GetBTreeNumber("Src", "Prj"), -1);
    DVMemStream s;
    EXPECT_EQ(DVORSADataSource::OpenBTree("Src", "Prj", &s), nullptr);
}

TEST_F(ORSADataSourceTest, TheProjectListHoldsTheStoredProjects)
{
    Configure({{"PrjDir", prjDir}, {"DatabaseDir", dbDir}, {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}});
    DVPrjRecCol list;
    {
        DVORSADataSource closed(DVString("Src"));
        EXPECT_EQ(closed.GetPrjList(list), 20004);
        gError.Clear();
    }
    ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", false), 0);
    DVORSADataSource empty(DVString("Src"));
    ASSERT_EQ(empty.Open(), 1);
    EXPECT_EQ(empty.GetPrjList(list), 0);
    EXPECT_EQ(list.Count(), 0);

    const std::string other = dir.File("db2");
    ASSERT_EQ(MakeSampleDatabase(other.c_str(), "datasrc"), 0);
    Configure({{"PrjDir", prjDir}, {"DatabaseDir", other}, {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}});
    DVORSADataSource sample(DVString("Src"));
    ASSERT_EQ(sample.Open(), 1);
    ASSERT_EQ(sample.GetPrjList(list), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.At(0)->PrjName.CStr(), kSampleProjectName);
    EXPECT_EQ(list.At(0)->PrjType, kSampleProjectType);
    EXPECT_EQ(list.At(0)->GetObjId(), 1);
    EXPECT_EQ(MakeSampleDatabase(other.c_str(), "datasrc"), 20056);   // an existing one is kept
    gError.Clear();
}

}  // namespace
