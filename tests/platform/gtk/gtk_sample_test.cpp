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

    Program p(prog, probe);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());

    // The class diagram first, then the object diagram; a double click on a row opens it.
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    EXPECT_TRUE(ShotSettled(dir + "/sample-classes.png"));
    // Project, Project Manager... in the class diagram brings the manager back to the front.
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20155));
    ASSERT_TRUE(p.WaitFor("the manager in front with the keyboard", [](const State& q) {
        auto w = q.windows.find(kMgr);
        return w != q.windows.end() && w->second.shown && w->second.front && w->second.active;
    }));
    ASSERT_TRUE(p.OpenDocument(1, kObjects));
    EXPECT_TRUE(ShotSettled(dir + "/sample-objects.png"));

    // File, Exit in the diagram in front ends the run.
    EXPECT_TRUE(p.Exit(kObjects));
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
