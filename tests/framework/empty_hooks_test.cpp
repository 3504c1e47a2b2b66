// The hooks that the framework owns and higher parts fill in at the product's start-up say, when
// they are needed and empty, which hook it is and which start-up fills it in. This test program
// links nothing above the framework, so every such hook is empty here.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "appl_fixture.h"
#include "support/capture_console.h"

namespace {

TEST_F(ApplTest, AnEmptyHookThatIsNeededNamesItselfAndTheStartUpThatFillsIt)
{
    struct Case {
        std::function<void(FixtureApp*)> need;
        std::string said;
    };
    const std::string filled = " fills it in, at the product's start-up (BrenikStartUp); ";
    const Case cases[] = {
        {[](FixtureApp* a) { EXPECT_EQ(a->NewEditor(), nullptr); },
         "The text editor's maker (SetConsoleHooks, newEditor) is empty: the console's start-up (ConsoleStartUp)" +
             filled + "no text document is opened.\n"},
        {[](FixtureApp* a) { EXPECT_EQ(a->NewEvntPntrDoc(), nullptr); },
         "The event printer configuration's maker (SetConsoleHooks, newEvntPntrDoc) is empty: the console's "
         "start-up (ConsoleStartUp)" + filled + "no event printer configuration is opened.\n"},
        {[](FixtureApp* a) {
             a->UseDataSources = 1;
             a->ShowProjectList();
         },
         "The data sources' maker (SetAppDataSourcesMaker) is empty: the repository's start-up (RepositoryStartUp)" +
             filled + "no data source is opened and no project list is shown.\n"},
        // Said once while the printer stays empty, however many events follow.
        {[this](FixtureApp*) {
             DVEvntPntrSettings.disabled = 0;
             ASSERT_TRUE(xvtp_mouse(task, E_MOUSE_MOVE, 3, 4));
             ASSERT_TRUE(xvtp_mouse(task, E_MOUSE_MOVE, 5, 6));
             DVEvntPntrSettings.disabled = 1;
         },
         "The event printer (SetEventPrinter) is empty: the console's start-up (ConsoleStartUp)" + filled +
             "no event is printed.\n"},
    };
    for (const Case& c : cases) {
        Start(false);
        {
            CaptureConsole console;
            c.need(app);
            EXPECT_EQ(console.Text(), c.said);
        }
        EXPECT_FALSE(ErrorPending());
        Stop();
    }
}

}  // namespace
