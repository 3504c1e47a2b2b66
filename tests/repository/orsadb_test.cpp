// The ORSA data source: validation, b-tree numbering, the project list; and the sample data source
// beside the program, opened as the program opens it at start-up.
#include "repository/orsadb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "framework/appl_fixture.h"
#include "framework/appldlg.h"
#include "framework/document.h"
#include "platform/toolkit/drive.h"
#include "repository/dbmngr.h"
#include "repository/prjlist.h"
#include "sampledb.h"
#include "support/capture_console.h"
#include "support/other_user.h"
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

// The sample data source beside a program as the build's tool places it, made with the repository's
// own code: the b-tree name list added to the program's global configuration (its other sections
// kept), then the database with its project at db/sampledb, unless something stands there. Answers
// 0 when a sample stands there, 1 when something else does (left as it is), 2 on a failure.
int PlaceSample(const std::string& appDir)
{
    mkdir((appDir + "/cfg").c_str(), 0755);
    mkdir((appDir + "/cfg/glblcfg").c_str(), 0755);
    mkdir((appDir + "/db").c_str(), 0755);
    const std::string global = appDir + "/cfg/glblcfg/global";
    DVConfig config;
    config.Load(global.c_str());   // whether it is there or not: the save writes only over what it found
    gError.Clear();
    if (AddGenericBTreeList(config) != 0 || config.Save(global.c_str(), config.Looked(), 0644) != 0)
        return 2;
    const std::string place = appDir + "/db/sampledb";
    struct stat st;
    if (lstat(place.c_str(), &st) == 0)
        return access((place + "/datasrc.ix").c_str(), F_OK) == 0 ? 0 : 1;
    return MakeSampleDatabase(place.c_str(), "datasrc", true, place.c_str()) == 0 ? 0 : 2;
}

// The data sources the program makes: ORSA ones, no other kind.
DVDataSource* MakeORSA(const char* type, const char* name)
{
    return std::string(type) == "ORSA" ? new DVORSADataSource(DVString(name)) : nullptr;
}

// The program's own start-up: the sample data source registered beside the program, placed as the
// build's tool places it, opens as the default and its project is listed.
// Where nothing tells which of two versions of a record written since the backup is the newer,
// Recover asks which to keep, and says which version the backup held (where the data file still
// holds it): never one of the two. The first, the default, is kept, or the second; Cancel keeps none.
TEST_F(ORSADataSourceTest, TheQuestionOfWhichVersionToKeepSaysWhichVersionTheBackupHeld)
{
    XvtScriptedResponder responder;
    xvtp_set_responder(&responder);
    DVOpenVersions document;
    document.id = 7;
    document.kind = "document";
    document.positions = {100, 200};
    document.names = {"AnnRen", "AnnRe2"};
    document.states = {"", ""};
    document.held = true;
    document.heldName = "Paying Interest";
    DVOpenVersions category = document;
    category.id = 8;
    category.kind = "category";
    category.positions = {300, 400};
    category.names = {"G", "G"};
    category.states = {"checked in", "checked out by bob"};
    category.heldName = "G";
    category.heldState = "checked out by ann";
    DVOpenVersions unknown = document;
    unknown.held = false;
    struct Case {
        const char* what;
        DVOpenVersions open;
        ASK_RESPONSE answer;
        int32_t kept;   // 0: cancelled
        std::string asked;
    } cases[] = {
        {"a document, the default", document, RESP_DEFAULT, 100,
         "The data file holds two versions of a document, and nothing tells which of them is the newer: the first "
         "is named \"AnnRen\", the second is named \"AnnRe2\". The backup held neither of them: it held the one "
         "named \"Paying Interest\".\n\nWhich of them does the recovered record index keep?"},
        {"a category, the second", category, RESP_2, 400,
         "The data file holds two versions of category \"G\", and nothing tells which of them is the newer: the "
         "first is checked in, the second is checked out by bob. The backup held neither of them: it held the one "
         "named \"G\", checked out by ann.\n\nWhich of them does the recovered record index keep?"},
        {"a document whose backup's version the data file no longer holds, cancelled", unknown, RESP_3, 0,
         "The data file holds two versions of a document, and nothing tells which of them is the newer: the first "
         "is named \"AnnRen\", the second is named \"AnnRe2\". The backup held neither of them.\n\nWhich of "
         "them does the recovered record index keep?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responder.PushButton(c.answer);
        std::map<int32_t, int32_t> chosen;
        EXPECT_EQ(DVORSADataSource::ChooseOpenVersions({c.open}, chosen), c.kept != 0);
        EXPECT_EQ(Questions(), std::vector<std::string>{c.asked});
        if (c.kept != 0) {
            EXPECT_EQ(chosen, (std::map<int32_t, int32_t>{{c.open.id, c.kept}}));
        }
    }
    xvtp_set_responder(nullptr);
}

TEST_F(ApplTest, TheSampleDataSourceOpensAtStartUpAndListsItsProject)
{
    ASSERT_EQ(PlaceSample(appDir), 0);
    // Placed twice: the database is kept, the global file keeps what the program wrote into it.
    TempDir::Spit(appDir + "/cfg/glblcfg/global",
                  TempDir::Slurp(appDir + "/cfg/glblcfg/global") + "[Keep]\ns Me=yes\n");
    ASSERT_EQ(PlaceSample(appDir), 0);

    FixtureApp* a = StartWithDataSources(MakeORSA);
    ASSERT_NE(task, NULL_WIN);
    DVDataSource* ds = GetDBManager()->GetCurrent();
    ASSERT_NE(ds, nullptr);
    EXPECT_STREQ(ds->GetName().CStr(), "Sample Projects");
    EXPECT_STREQ(ds->GetTypeName(), "ORSA");
    const char* keep = nullptr;
    EXPECT_TRUE(ConfigGetString("Keep", "Me", keep));

    a->ShowProjectList();
    ASSERT_NE(GetDBManager()->GetProjectList(), nullptr);
    WINDOW list = xvt_win_get_ctl(GetDBManager()->GetProjectList()->GetWindow(), 7);
    ASSERT_EQ(xvt_list_count_all(list), 1);
    char name[64];
    EXPECT_STREQ(xvt_list_get_elt(list, 0, name, sizeof name), kSampleProjectName);
    EXPECT_TRUE(QuestionTexts().empty());
}

// Another copy of the data source's folder is put in the place of the one that start-up opened (the
// folder renamed, a backup put back at its name): Project List says below its own words that the
// folder is not the one opened, over an empty list, rather than only that it failed.
TEST_F(ApplTest, TheProjectListWithAnotherDataSourceInPlaceSaysWhy)
{
    ASSERT_EQ(PlaceSample(appDir), 0);
    FixtureApp* a = StartWithDataSources(MakeORSA);
    ASSERT_NE(task, NULL_WIN);
    const std::string place = appDir + "/db/sampledb";
    ASSERT_EQ(rename(place.c_str(), (place + ".opened").c_str()), 0);
    ASSERT_EQ(system(("cp -a '" + place + ".opened' '" + place + "'").c_str()), 0);
    xvtp_clear_questions();

    a->ShowProjectList();
    ASSERT_NE(GetDBManager()->GetProjectList(), nullptr);
    EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(GetDBManager()->GetProjectList()->GetWindow(), 7)), 0);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Failed to get project list\nThe data source's directory " +
                                                        place + " is not the one that was opened: another directory "
                                                        "(a copy, or a backup put back) stands in its place, and "
                                                        "nothing is written to it."});
}

// The sample data source that start-up opens cannot be opened: its place is a link whose share is
// not mounted, or it is there but this account may only read it. The boxes keep their words, and
// the one that first tells the failure says below them where and why.
TEST_F(ApplTest, ADataSourceThatCannotBeOpenedIsToldWithItsPathAndTheCause)
{
    const std::string place = appDir + "/db/sampledb";
    ASSERT_EQ(mkdir((appDir + "/db").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/nonexistent/share", place.c_str()), 0);
    ASSERT_EQ(PlaceSample(appDir), 1);   // the global configuration is written all the same
    StartWithDataSources(MakeORSA);
    ASSERT_NE(task, NULL_WIN);
    app->ShowProjectList();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Data source not selected\nThe data source \"Sample Projects\" "
                                                        "could not be opened: its directory " + place +
                                                        " is a link to /nonexistent/share, which is not there."});
    Stop();

    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    // The data source is there, readable by everyone and writable by its owner only; the program
    // is another account's.
    ASSERT_EQ(unlink(place.c_str()), 0);
    ASSERT_EQ(PlaceSample(appDir), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(system(("chown -R " + std::to_string(otheruser::kUid) + " '" + appDir + "/cfg'").c_str()), 0);
    const std::vector<std::string> told{
        "Database does not exist\nThe file " + place + "/datasrc.ix is there, but this account may only read it: a "
        "data source is opened for reading and writing, never for reading only.",
        "Database validation failed", "Data source not selected"};
    const int rc = otheruser::Run([&] {
        xvtp_clear_questions();
        StartWithDataSources(MakeORSA);
        if (task == NULL_WIN)
            return 10;
        app->ShowProjectList();
        const std::vector<std::string> said = QuestionTexts();
        if (said == told)
            return 0;
        for (const std::string& q : said)
            fprintf(stderr, "said: %s\n", q.c_str());
        return 20;
    });
    EXPECT_EQ(rc, 0) << "10: not started; 20: not told as expected";
}

// Random bytes over the record index (from byte 40, in the entry of record 2, to its end), or over
// the table at the front of the b-tree file, zeros over part of the index (what a crash often
// leaves) or over all of it, a b-tree file cut to nothing, zeros over three records of the data
// file, while the records are all there: the program refuses the data source with its box, names
// the file, what was found and what to do on the console line that goes with the box, and writes
// nothing into any file of the data source (the damaged file is what a repair or a restore starts
// from). A damaged index or data file needs a backup; the b-tree file is offered for rebuilding
// from the records first, and the user who declines is refused as before.
TEST_F(ApplTest, ADamagedRecordIndexOrBTreeFileIsRefusedAtStartUpNamedAndLeftAsItIs)
{
    ASSERT_EQ(PlaceSample(appDir), 0);
    const std::string base = appDir + "/db/sampledb/datasrc";
    auto zeros = [](size_t from, size_t to) {
        return [from, to](std::string bytes) { return bytes.replace(from, to - from, to - from, '\0'); };
    };
    // Where record 2's block starts in the data file: its entry's data position (at +9 of the
    // entry, after the 12 bytes of the header), less the block's 8 bytes of header.
    const std::string index = TempDir::Slurp(base + ".ix");
    ASSERT_GE(index.size(), 12u + 2 * 25);
    uint32_t record2 = 0;
    for (size_t i = 0; i < 4; ++i)
        record2 = (record2 << 8) | static_cast<uint8_t>(index[12 + 25 + 9 + i]);
    ASSERT_GT(record2, 8u);
    // The console line starts with kind, the file's path and found, and ends with what mends it.
    const std::string backup = "Nothing was written to it. Restore the data source's index and data files from a "
                               "backup, then reindex the data source.";
    const std::string rebuild = "Nothing was written to it. The records are whole: reindexing the data source "
                                "rebuilds the b-tree file from them.";
    struct Case {
        const char* kind;
        std::string file;
        std::function<std::string(std::string)> damage;   // the damaged file from the good one
        std::string found;
        std::string mend;
        bool offered;
    } cases[] = {
        {"Record index ", base + ".ix", [&](std::string) { return TempDir::Scramble(base + ".ix", 40, index.size()); },
         " is damaged: the entry of record ", backup, false},
        {"B-tree file ", base + ".bt", [&](std::string) { return TempDir::Scramble(base + ".bt", 0, 120); },
         " is damaged: its table says it holds ", rebuild, true},
        {"Record index ", base + ".ix", zeros(40, index.size()), " is damaged: the entry of record 2 names no data",
         backup, false},
        {"Record index ", base + ".ix", [](std::string bytes) { return std::string(bytes.size(), '\0'); },
         " is damaged: it holds ", backup, false},
        {"B-tree file ", base + ".bt", [](std::string) { return std::string(); }, " is damaged: it is empty", rebuild,
         true},
        // 300 bytes from the start of record 2's block, over the blocks that follow it.
        {"Data file ", base + ".db", zeros(record2 - 8, record2 - 8 + 300),
         " is damaged or does not match the record index " + base + ".ix: record 2, where the record index names "
         "it, reads as empty: its ",
         backup, false},
        // Random bytes over record 2's data, and zeros over all of it but its type.
        {"Data file ", base + ".db", [&](std::string) { return TempDir::Scramble(base + ".db", record2, record2 + 40); },
         " is damaged or does not match the record index " + base + ".ix: record 2, where the record index names "
         "it, is of no type of record (",
         backup, false},
        {"Data file ", base + ".db", zeros(record2 + 4, record2 + 40),
         " is damaged or does not match the record index " + base + ".ix: record 2, where the record index names "
         "it, cannot be read: ",
         backup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + c.found);
        const std::string good = TempDir::Slurp(c.file);
        ASSERT_GE(good.size(), c.file == base + ".ix" ? index.size() : 120u) << c.file;
        const std::string bytes = c.damage(good);
        TempDir::Spit(c.file, bytes);
        const auto files = TempDir::Files(appDir + "/db/sampledb");

        CaptureConsole console;
        xvtp_clear_questions();
        FixtureApp* a = StartWithDataSources(MakeORSA);
        ASSERT_NE(task, NULL_WIN);
        const std::vector<std::string> asked = QuestionTexts();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), "Database validation failed");
        EXPECT_EQ(asked.size(), c.offered ? 2u : 1u) << ::testing::PrintToString(asked);
        if (c.offered) {
            EXPECT_EQ(asked.front().rfind("The b-tree file " + c.file + c.found, 0), 0u) << asked.front();
        }
        const std::string said = console.Text();
        EXPECT_NE(said.find(c.kind + c.file + c.found), std::string::npos) << said;
        EXPECT_NE(said.find(c.mend), std::string::npos) << said;
        a->ShowProjectList();
        if (DVProjectListDialog* list = GetDBManager()->GetProjectList()) {
            EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(list->GetWindow(), 7)), 0);
        }
        Stop();
        EXPECT_TRUE(TempDir::Slurp(c.file) == bytes) << "the damaged file was written to";
        EXPECT_TRUE(TempDir::Files(appDir + "/db/sampledb") == files) << "a file of the data source was written";
        TempDir::Spit(c.file, good);
    }
}

}  // namespace
