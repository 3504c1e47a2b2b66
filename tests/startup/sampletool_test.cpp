// The build's tool that makes the sample data source beside the program: what it leaves alone, the
// options it refuses, and the global configuration it writes, which a second account reads.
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
