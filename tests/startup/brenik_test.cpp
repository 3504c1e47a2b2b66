#include "startup/brenik.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/appl.h"
#include "console/appcnsol.h"
#include "foundation/config.h"
#include "foundation/console.h"
#include "platform/toolkit/drive.h"
#include "support/temp_dir.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

TEST(BrenikEntry, WithoutADisplayItSaysSoAndFails)
{
    xvtp_reset();
    testing::internal::CaptureStderr();
    char name[] = "brenik";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(BrenikMain(1, argv), 2);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("needs a display"));
}

// Files with the code generator's extensions open as text without the question: the defaults and
// what Source File Extensions configured, in any case; nothing else.
TEST(BrenikEntry, TheGeneratorsExtensionsAreSourceFiles)
{
    gUserConfig.Clear();
    DVBchApp app;
    for (const char* name : {"Teller.h", "Teller.cc", "Teller.H", "Teller.h%", "Teller.ccl", "Teller.ctp"})
        EXPECT_TRUE(app.IsSourceFile(name)) << name;
    for (const char* name : {"Teller.hpp", "Teller", "Teller.txt", "h", ""})
        EXPECT_FALSE(app.IsSourceFile(name)) << name;
    ASSERT_EQ(gUserConfig.SetString("CodeGen", "HeaderFileExtension", "hpp"), 0);
    EXPECT_TRUE(app.IsSourceFile("Teller.hpp"));
    EXPECT_FALSE(app.IsSourceFile("Teller.h"));
    gUserConfig.Clear();
}

// Runs in a copy of this test program placed in a scratch application directory (the parent test
// below starts it): the program's own entry with the responder answering and an idle hook that
// acts as the user.
TEST(BrenikEntry, HeadlessRunChild)
{
    if (getenv("BRENIK_ENTRY_CHILD") == nullptr)
        GTEST_SKIP() << "started by HeadlessStartOfTheRealProgram";
    xvtp_reset();
    XvtScriptedResponder responder;
    xvtp_set_responder(&responder);
    int step = 0;
    bool consoleSeen = false;
    bool editorSeen = false;
    xvtp_set_idle_hook([&](WINDOW looping) {
        WINDOW task = xvtp_task_win();
        switch (step++) {
        case 0:
            consoleSeen = gConsoleIO != nullptr;
            return xvtp_choose(task, kNewItemTag);   // the "New" list: Console, Editor
        case 1: {
            WINDOW list = xvt_win_get_ctl(looping, 3);
            xvtp_list_click(list, 1);
            return xvtp_click(xvt_win_get_ctl(looping, 1));
        }
        case 2: {
            DVApp* app = GetDVApp();
            for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
                editorSeen = editorSeen || dynamic_cast<DVEditorDoc*>(c) != nullptr;
            return xvtp_choose(task, kExitItemTag);
        }
        default:
            return false;
        }
    });
    char name[] = "brenik";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(BrenikMain(1, argv), 0);
    EXPECT_TRUE(consoleSeen);
    EXPECT_TRUE(editorSeen);
    std::vector<std::string> asked;
    for (const XvtQuestion& q : xvtp_questions())
        asked.push_back(q.text);
    // The start-up asks for the project list; this program directory has no sample data source,
    // and the box says so.
    EXPECT_THAT(asked, Contains(testing::AllOf(testing::StartsWith("Data source not selected\nThe data source "
                                                                   "\"Sample Projects\" could not be opened: its "
                                                                   "directory "),
                                               testing::EndsWith("/db/sampledb is not there."))));
    EXPECT_EQ(xvtp_task_win(), NULL_WIN);
    xvtp_reset();
}

TEST(BrenikEntry, HeadlessStartOfTheRealProgram)
{
    if (getenv("BRENIK_ENTRY_CHILD") != nullptr)
        GTEST_SKIP();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_EQ(mkdir(prog.c_str(), 0755), 0);
    // The program's directory holds its configuration: the copy runs from the scratch directory.
    const std::string exe = prog + "/brenik_test";
    {
        std::ifstream in("/proc/self/exe", std::ios::binary);
        std::ofstream out(exe, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((prog + "/cfg").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((prog + "/cfg/lclcfg").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((prog + "/cfg/glblcfg").c_str(), 0755), 0);
    TempDir::Spit(prog + "/cfg/glblcfg/global", "[Console]\nl CnslAtStartup=1\n");

    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        setenv("BRENIK_ENTRY_CHILD", "1", 1);
        setenv("USER", "Jane.Doe", 1);
        unsetenv("BRENIK_CFG");
        execl(exe.c_str(), exe.c_str(), "--gtest_filter=BrenikEntry.HeadlessRunChild", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Shut-down saved the user's configuration (SaveOnExit defaults to on), for its owner only.
    const std::string saved = prog + "/cfg/lclcfg/jane_doe";
    EXPECT_THAT(TempDir::Slurp(saved), HasSubstr("s Default=Sample Projects"));
    struct stat st;
    ASSERT_EQ(stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
