// The sample data source that the build's tool makes beside the program, opened as the program opens
// it at start-up: the tool itself (what it leaves alone, the options it refuses), and the program's
// start-up over its sample (a place that cannot be opened, damaged files, a second account).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "repository/orsadb.h"
#include "repository/prjlist.h"
#include "sampledb.h"
#include "support/capture_console.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

// Runs the build's tool with args (a program directory last: it makes the sample data source beside
// that program), in the directory where when one is given; answers its exit code, what it said on
// stderr in said and what it printed on stdout in printed, when given.
int RunSampleTool(const std::string& args, std::string* said = nullptr, std::string* printed = nullptr,
                  const std::string& where = "")
{
    const std::string tool = std::string(BRENIK_BINARY_DIR) + "/tools/mksampledb";
    const std::string out = std::filesystem::temp_directory_path().string() + "/mksampledb-" +
                            std::to_string(getpid());
    const std::string cd = where.empty() ? "" : "cd '" + where + "' && ";
    const int status = system((cd + tool + " " + args + " >'" + out + ".out' 2>'" + out + ".err'").c_str());
    if (said != nullptr)
        *said = TempDir::Slurp(out + ".err");
    if (printed != nullptr)
        *printed = TempDir::Slurp(out + ".out");
    unlink((out + ".err").c_str());
    unlink((out + ".out").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The data sources the program makes: ORSA ones, no other kind.
DVDataSource* MakeORSA(const char* type, const char* name)
{
    return std::string(type) == "ORSA" ? new DVORSADataSource(DVString(name)) : nullptr;
}

// The program's own start-up: the sample data source registered beside the program, made by the
// build's tool, opens as the default and its project is listed.
TEST_F(ApplTest, TheToolsSampleDataSourceOpensAtStartUpAndListsItsProject)
{
    ASSERT_EQ(RunSampleTool(appDir), 0);
    // Run twice: the database is kept, the global file keeps what the program wrote into it.
    TempDir::Spit(appDir + "/cfg/glblcfg/global",
                  TempDir::Slurp(appDir + "/cfg/glblcfg/global") + "[Keep]\ns Me=yes\n");
    ASSERT_EQ(RunSampleTool(appDir), 0);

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

// The sample data source that start-up opens cannot be opened: its place is a link whose share is
// not mounted, or it is there but this account may only read it. The boxes keep their words, and
// the one that first tells the failure says below them where and why.
TEST_F(ApplTest, ADataSourceThatCannotBeOpenedIsToldWithItsPathAndTheCause)
{
    const std::string place = appDir + "/db/sampledb";
    ASSERT_EQ(mkdir((appDir + "/db").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/nonexistent/share", place.c_str()), 0);
    ASSERT_EQ(RunSampleTool(appDir), 1);   // the global configuration is written all the same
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
    ASSERT_EQ(RunSampleTool(appDir), 0);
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

// What stands at the sample's place is left alone: a link (a team's data source, its share mounted or
// not) and a directory that the tool did not make. The tool says so, naming the place, and exits
// 1; the global configuration is written all the same. The build's step for a changed sample
// removes only the directory that the tool recorded as made, and the tool then makes it again.
TEST_F(ApplTest, TheSampleToolLeavesALinkOrAnotherDirectoryAtTheSamplesPlaceAlone)
{
    const std::string place = appDir + "/db/sampledb";
    const std::string team = dir.File("team");
    const std::string record = dir.File("sampledb.made");
    ASSERT_EQ(mkdir((appDir + "/db").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(team.c_str(), 0755), 0);
    TempDir::Spit(team + "/datasrc.ix", "the team's");
    struct Case {
        const char* what;
        std::function<void()> put;
        bool link;
        std::string kept;   // the link's target, or the file that the directory holds
    } cases[] = {
        {"a link whose target is not there", [&] { ASSERT_EQ(symlink("/nonexistent/share", place.c_str()), 0); },
         true, "/nonexistent/share"},
        {"a link to a team's data source", [&] { ASSERT_EQ(symlink(team.c_str(), place.c_str()), 0); }, true, team},
        {"a directory that the tool did not make",
         [&] {
             ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
             TempDir::Spit(place + "/mine", "mine");
         },
         false, place + "/mine"},
    };
    for (const Case& c : cases) {
        c.put();
        // Run by hand, and as the build runs it.
        const std::string build = record + " " + appDir;
        for (const std::string& args : {appDir, "--remove-made " + build, "--record " + build}) {
            SCOPED_TRACE(std::string(c.what) + ": mksampledb " + args);
            std::filesystem::remove_all(appDir + "/cfg");
            std::string said;
            const bool removing = args.rfind("--remove-made", 0) == 0;
            EXPECT_EQ(RunSampleTool(args, &said), removing ? 0 : 1);
            if (!removing) {
                EXPECT_EQ(said.rfind("mksampledb: " + place + " ", 0), 0u) << said;
                EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
                EXPECT_TRUE(std::filesystem::exists(appDir + "/cfg/glblcfg/global"));
            }
            std::error_code ec;
            ASSERT_EQ(std::filesystem::is_symlink(place), c.link);
            if (c.link)
                EXPECT_EQ(std::filesystem::read_symlink(place, ec).string(), c.kept);
            else
                EXPECT_EQ(TempDir::Slurp(c.kept), "mine");
        }
        std::filesystem::remove_all(place);
    }
    EXPECT_EQ(TempDir::Slurp(team + "/datasrc.ix"), "the team's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(team), std::filesystem::directory_iterator()), 1);

    // The tool's own sample, recorded: removed by the build's step and made again.
    ASSERT_EQ(RunSampleTool("--record " + record + " " + appDir), 0);
    TempDir::Spit(place + "/marker", "");
    EXPECT_EQ(RunSampleTool("--remove-made " + record + " " + appDir), 0);
    EXPECT_FALSE(std::filesystem::exists(place));
    EXPECT_EQ(RunSampleTool("--record " + record + " " + appDir), 0);
    EXPECT_TRUE(std::filesystem::exists(place + "/datasrc.ix"));
}

// An argument that reads as an option is never taken for the program directory: --help prints
// the usage, a mistyped option is refused with it, and neither makes anything, where the tool runs
// or in a directory named after the option.
TEST_F(ApplTest, TheSampleToolRefusesAnOptionItDoesNotKnowAndMakesNothing)
{
    const std::string usage = "usage: mksampledb [--record FILE] <dir>\n";
    struct Case {
        std::string args;
        int exit;
        std::string printed;   // how stdout begins
        std::string said;      // how stderr begins
    } cases[] = {
        {"--help", 0, usage, ""},
        {"-h", 0, usage, ""},
        {"--hepl", 2, "", "mksampledb: unknown option --hepl\n" + usage},
        {"--record " + dir.File("made") + " --help", 2, "", "mksampledb: unknown option --help\n" + usage},
        {"--help " + appDir, 2, "", "mksampledb: unknown option --help\n" + usage},
        {"", 2, "", usage},
        {appDir + " " + appDir, 2, "", usage},
    };
    const std::string where = dir.File("here");
    ASSERT_EQ(mkdir(where.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("mksampledb " + c.args);
        std::string said, printed;
        EXPECT_EQ(RunSampleTool(c.args, &said, &printed, where), c.exit);
        EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed) << printed;
        EXPECT_EQ(said.substr(0, c.said.size()), c.said) << said;
        EXPECT_TRUE(c.exit == 0 ? said.empty() : printed.empty()) << "the usage is said once, where it belongs";
        EXPECT_TRUE(std::filesystem::is_empty(where)) << "something was made where the tool ran";
        EXPECT_TRUE(std::filesystem::is_empty(appDir)) << "something was made in the program directory";
        EXPECT_FALSE(std::filesystem::exists(dir.File("made")));
    }
    // A directory whose name begins with '-' is named as a path.
    ASSERT_EQ(mkdir((where + "/-prog").c_str(), 0755), 0);
    EXPECT_EQ(RunSampleTool("./-prog", nullptr, nullptr, where), 0);
    EXPECT_TRUE(std::filesystem::exists(where + "/-prog/db/sampledb/datasrc.ix"));
}

// Random bytes over the record index (bytes 40 to 119), or over the table at the front of the
// b-tree file, zeros over part of the index (what a crash often leaves) or over all of it, a
// b-tree file cut to nothing, zeros over three records of the data file, while the records and
// documents are all there: the program refuses the data source with its box, names the file, what
// was found and what to do on the console line that goes with the box, and writes nothing into
// any file of the data source (the damaged file is what a repair or a restore starts from). A
// damaged index or data file needs a backup; the b-tree file is offered for rebuilding from the
// records first, and the user who declines is refused as before.
TEST_F(ApplTest, ADamagedRecordIndexOrBTreeFileIsRefusedAtStartUpNamedAndLeftAsItIs)
{
    ASSERT_EQ(RunSampleTool(appDir), 0);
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
        {"Record index ", base + ".ix", [&](std::string) { return TempDir::Scramble(base + ".ix", 40, 120); },
         " is damaged: the entry of record ", backup, false},
        {"B-tree file ", base + ".bt", [&](std::string) { return TempDir::Scramble(base + ".bt", 0, 120); },
         " is damaged: its table says it holds ", rebuild, true},
        {"Record index ", base + ".ix", zeros(40, 120), " is damaged: the entry of record 2 names no data", backup,
         false},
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
        ASSERT_GE(good.size(), 120u) << c.file;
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

namespace {

// A data source shared by a team: a colleague's account reads the global configuration that the
// build wrote, and rewrites the files that another account made in a group-writable data source;
// the files it adds stay group-writable too.
TEST_F(ApplTest, ASecondAccountReadsTheGlobalConfigurationAndWritesATeamsDataSource)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(RunSampleTool(appDir), 0);
    const std::string global = appDir + "/cfg/glblcfg/global";
    struct stat st;
    ASSERT_EQ(stat(global.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0644, 0644u);
    EXPECT_EQ(otheruser::Run([&] {
                  DVConfig c;
                  DVStringArray* trees = nullptr;
                  return c.Load(global.c_str()) == 0 && c.GetStringList("BTreeLists", "Generic", trees) ? 0 : 1;
              }),
              0)
        << "the colleague cannot read " << global;

    const std::string team = dir.File("team");
    ASSERT_EQ(mkdir(team.c_str(), 0775), 0);
    ASSERT_EQ(chown(team.c_str(), static_cast<uid_t>(-1), otheruser::kTeam), 0);
    ASSERT_EQ(chmod(team.c_str(), 02775), 0);
    ASSERT_EQ(MakeSampleDatabase(team.c_str(), "datasrc", true, team.c_str()), 0);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(team))
        files.push_back(e.path().string());
    ASSERT_GE(files.size(), 5u);   // index, data, b-trees, counter, the category's store
    for (const std::string& f : files) {
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0060, 0060u) << f;
    }
    const std::string added = team + "/added";
    EXPECT_EQ(otheruser::Run([&] {
                  for (const std::string& f : files) {
                      int fd = open(f.c_str(), O_RDWR);
                      if (fd < 0)
                          return 1;
                      close(fd);
                  }
                  struct stat s;
                  return DVWriteFileSafely(added.c_str(), "x", 1) == 0 && stat(added.c_str(), &s) == 0 &&
                                 (s.st_mode & 0060) == 0060
                             ? 0
                             : 2;
              }),
              0);
}

}  // namespace
