// The application with the console: the console that start-up opens and what it says there, File
// New Console, and the event printer that the connect dialog's password never reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "foundation/console.h"
#include "framework/appl_fixture.h"
#include "framework/appldlg.h"
#include "support/capture_console.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each configuration file that fails to load is named with its full path and the reason on the
// console line that goes with "Error loading configuration files"; no console is open yet when the
// box is shown, so the line waits for the console that start-up opens.
TEST_F(ApplTest, DamagedConfigurationFilesAreNamedWithTheReasonOnTheConsole)
{
    for (const char* d : {"/cfg", "/cfg/lclcfg", "/cfg/glblcfg"})
        mkdir((appDir + d).c_str(), 0755);
    const std::string global = appDir + "/cfg/glblcfg/global";
    const std::string mine = appDir + "/cfg/lclcfg/tester";
    TempDir::Spit(global, "[BTreeLists]\nthis is no line\nS Generic=1\nPrj\n");
    TempDir::Spit(mine, "[Console]\nl CnslAtStartup=1\n[Config]\nl SaveOnExit=0\nq Broken=1\n");

    Start();
    EXPECT_TRUE(Asked("Error loading configuration files")) << ::testing::PrintToString(QuestionTexts());
    std::string said;
    auto* console = dynamic_cast<DVTextEditor*>(gConsoleIO);
    ASSERT_NE(console, nullptr) << "the console opened at start-up";
    for (int i = 0; i < console->GetParCount(); ++i) {
        char line[512];
        said += std::string(console->GetParText(i, line, sizeof line)) + "\n";
    }
    EXPECT_NE(said.find("Error loading configuration files: " + mine + ": line 5: Syntax error\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Error loading configuration files: " + global + ": line 2: Syntax error\n"), std::string::npos)
        << said;
}

TEST_F(ApplTest, ConsoleOpensAtStartUpWhenConfigured)
{
    setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
    TempDir::Spit(dir.File("user.cfg"), "[Console]\nl CnslAtStartup=1\n");
    Start();
    ASSERT_NE(gConsoleIO, nullptr);
    ConsolePrintf("hello %d", 1);
    auto* editor = dynamic_cast<DVTextEditor*>(gConsoleIO);
    ASSERT_NE(editor, nullptr);
    char line[64];
    EXPECT_STREQ(editor->GetParText(0, line, sizeof line), "hello 1");
    ASSERT_NE(editor->GetWindow(), nullptr);
    Stop();
    EXPECT_EQ(gConsoleIO, nullptr);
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

}  // namespace
