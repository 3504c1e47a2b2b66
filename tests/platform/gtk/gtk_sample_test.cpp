// The sample project as a newcomer first meets it, in the real program on an X display: the
// project list opens "Sample Project", its manager lists the category's two diagrams, and each
// opens from the document list showing its shapes. Screenshots (sample-*.png) show both. A user
// whose locale puts a ',' before the decimals opens, edits and saves the sample's class diagram.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "gtk_probe.h"
#include "support/comma_locale.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kMgr = Program::kManager;

using GtkSampleProject = DrivenTest;

TEST_F(GtkSampleProject, BothDiagramsOpenFromTheManagersDocumentList)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));

    Running run;
    ASSERT_TRUE(run.Start(prog, prog + "/brenik", SampleEnv(probe)));
    State s;
    auto waitFor = [&](const char* what, const std::function<bool(const State&)>& cond) {
        if (gtkprobe::WaitForProbe(what, run, Deadline(), [&] { return Read(probe); }, s, cond))
            return true;
        Shot(dir + "/sample-failed.png");
        return false;
    };
    auto shown = [](const State& q, const std::string& title) {
        auto w = q.windows.find(title);
        return w != q.windows.end() && w->second.shown;
    };

    ASSERT_TRUE(waitFor("the project list", [](const State& q) { return q.controls.count("Open") && q.controls.at("Open").shown; }));
    Click(s.controls["Open"]);
    ASSERT_TRUE(waitFor("the project manager", [&](const State& q) {
        return shown(q, kMgr) && q.windows.at(kMgr).menus.count(20147) && q.windows.at(kMgr).menus.at(20147).shown;
    }));
    std::string docList;
    for (const auto& [title, p] : s.panes)
        if (title.rfind(kMgr, 0) == 0 && title.find("LeafWin") != std::string::npos)
            docList = title;
    ASSERT_FALSE(docList.empty());

    // The class diagram first, then the object diagram; a double click on a row opens it.
    const struct {
        int row;
        const char* title;
        const char* shot;
    } diagrams[] = {{0, kClasses, "sample-classes.png"},
                    {1, kObjects, "sample-objects.png"}};
    auto choose = [&](const std::string& window, int menu, int tag) {
        Click(s.windows[window].menus[menu]);
        return waitFor("the menu item", [&](const State& q) {
                   return shown(q, window) && q.windows.at(window).menus.count(tag) &&
                          q.windows.at(window).menus.at(tag).shown;
               }) &&
               (Click(s.windows[window].menus[tag]), true);
    };
    for (const auto& d : diagrams) {
        if (d.row > 0) {
            // Project, Project Manager... in the class diagram brings the manager back to the front.
            ASSERT_TRUE(choose(diagrams[0].title, 20313, 20155));
            ASSERT_TRUE(waitFor("the manager in front with the keyboard", [&](const State& q) {
                return shown(q, kMgr) && q.windows.at(kMgr).front && q.windows.at(kMgr).active;
            }));
        }
        const Pane list = s.panes[docList];
        const int y = list.top + 8 + kDocumentRow * d.row;
        DoubleClick(list.left + 40, y);
        ASSERT_TRUE(waitFor(d.title, [&](const State& q) {
            return shown(q, d.title) && q.panes.count(std::string(d.title) + ": Canvas") && q.windows.at(d.title).front;
        }));
        EXPECT_TRUE(ShotSettled(dir + "/" + d.shot));
    }

    // File, Exit in the diagram in front ends the run.
    ASSERT_TRUE(choose(diagrams[1].title, 32000, 32009));
    const gint64 until = Deadline();
    while (!run.exited && g_get_monotonic_time() < until) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    }
    run.EndIfRunning();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
}

// A user whose locale puts a ',' before the decimals (the sample's files, like every other
// program's, hold a '.'): "The Bank" opens, a class is drawn and checked in, and the diagram is
// written with a '.' as every other program reads it (gtk_sample_comma_locale.png).
TEST_F(GtkSampleProject, AUserWhoseLocaleWritesACommaBeforeDecimalsOpensAndSavesTheDiagram)
{
    const CommaLocale& comma = CommaLocale::Get();
    if (comma.Locale() == nullptr)
        GTEST_SKIP() << "no locale with a ',' before the decimals can be made here";
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe",
              Program::Environment{{{"LOCPATH", comma.Folder()}, {"LC_ALL", CommaLocale::kName}}});
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    DiagramWindow d(r, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, SamplePx(44000), SamplePx(33000), "Vault"));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_sample_comma_locale.png"));
    ASSERT_TRUE(r.Choose(kClasses, 20313, 20151));   // Check In
    ASSERT_TRUE(r.MenuEnabled(kClasses, 20150));
    EXPECT_TRUE(r.Exit(kClasses));
    const std::string bank = TempDir::Slurp(prog + "/db/sampledb/doc00000.004");
    EXPECT_NE(bank.find("\nVault\n"), std::string::npos);
    EXPECT_NE(bank.find("\n0 8.500000 11.000000 "), std::string::npos) << "the diagram's page";
    EXPECT_EQ(bank.find("8,5"), std::string::npos);
}

}  // namespace
