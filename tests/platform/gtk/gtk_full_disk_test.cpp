// A disc that fills up under the real program, on an X display with the sample data source beside
// it: the program built for the tests from Brenik's entry, whose writes find no room once the
// test signals it (as on a full disc, ENOSPC) and room again at a second signal. A user who has
// placed a class checks the category in: each box says what could not be saved and why. Exit then
// says in one box that Brenik did not exit, what could not be saved and why, and where the
// changes are, for every category at once; the default answer leaves every window as it was. With
// room again, Exit saves them. A user with no unsaved work whose configuration finds no room at
// Exit is told why and asked; the default answer keeps Brenik running, and Exit saves the settings
// once there is room. Screenshots (gtk_full_disk_*.png) show the boxes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

using GtkFullDisk = DrivenTest;

TEST_F(GtkFullDisk, ASaveThatFindsNoRoomSaysWhatAndWhyAndExitSaysThatTheProgramGoesOn)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog, BRENIK_FULL_DISK_PROGRAM));
    const std::string store = prog + "/db/sampledb/doc00000.002";   // the category's classes
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 420, 330, "Vault"));
    p.Signal(SIGUSR1);   // the disc is full

    const std::string drawing = "Error saving draw document doc00000.004\n"
                                "Diagram \"The Bank\" of category \"Top Level Category\" could not be saved: No space "
                                "left on device.";
    const std::string group = "Error saving document group.\n"
                              "Category \"Top Level Category\" could not be saved: No space left on device.";
    ASSERT_TRUE(p.ToFront(Program::kManager));
    ASSERT_TRUE(p.Choose(Program::kManager, 20147, 20151));
    EXPECT_EQ(Boxes(p, dir + "/gtk_full_disk_checkin", 2), (std::vector<std::string>{drawing, group}));
    EXPECT_TRUE(p.MenuEnabled(Program::kManager, 20151)) << "the category stays checked out";

    ASSERT_TRUE(p.ToFront(kClasses));
    ASSERT_TRUE(p.Choose(kClasses, 32000, 32009));
    EXPECT_EQ(Boxes(p, dir + "/gtk_full_disk_exit", 1),
              (std::vector<std::string>{
                  "Brenik did not exit, because changes could not be saved.\n"
                  "Category \"Top Level Category\" could not be saved: No space left on device.\n"
                  "Brenik is still running, and the changes are kept in the windows still open: \"Top Level Category "
                  ": The Bank\". Exit again once they can be saved, or exit anyway without them: the windows close and "
                  "their changes are lost."}));
    EXPECT_FALSE(p.Ended());
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram stays open";
    EXPECT_EQ(TempDir::Slurp(store).find("Vault"), std::string::npos) << "nothing saved on the full disc";

    p.Signal(SIGUSR2);   // room again
    EXPECT_TRUE(p.Exit(kClasses));
    EXPECT_NE(TempDir::Slurp(store).find("Vault"), std::string::npos) << "the class placed is saved at exit";
}

// Classes placed in diagrams of two categories, the top one and "Vaults", are unsaved when the disc
// fills up. File, Exit tries both saves, each of which would have told two boxes, and says in its
// one box that neither category could be saved and why, and which windows keep the changes. Don't
// Exit, the default, leaves every window as it was: the project manager and both diagrams stay
// open. With room again, Exit saves both classes.
TEST_F(GtkFullDisk, AnExitThatFindsNoRoomForTwoCategoriesAsksOnceAndLeavesEveryWindow)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog, BRENIK_FULL_DISK_PROGRAM));
    const std::string db = prog + "/db/sampledb";
    const std::string mgr = Program::kManager, vaults = kVaultPlan;
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow bank(p, kClasses);
    ASSERT_TRUE(bank.Find());
    ASSERT_TRUE(bank.PlaceClass(0, 420, 330, "Teller"));
    ASSERT_TRUE(PlaceClassInVaults(p, "Strongroom"));
    p.Signal(SIGUSR1);   // the disc is full

    ASSERT_TRUE(p.Choose(vaults, 32000, 32009));
    const auto notSaved = [](const std::string& category) {
        return "Category \"" + category + "\" could not be saved: No space left on device.";
    };
    EXPECT_EQ(Boxes(p, dir + "/gtk_full_disk_two_categories_exit", 1),
              std::vector<std::string>{"Brenik did not exit, because changes could not be saved.\n" +
                                       notSaved("Top Level Category") + "\n" + notSaved("Vaults") +
                                       "\nBrenik is still running, and the changes are kept in the windows still open: "
                                       "\"" + std::string(kClasses) + "\", \"" + vaults + "\". Exit again once they "
                                       "can be saved, or exit anyway without them: the windows close and their "
                                       "changes are lost."});
    EXPECT_FALSE(p.Ended()) << "the default answer ended the run";
    for (const std::string& window : {std::string(kTask), mgr, std::string(kClasses), vaults})
        EXPECT_TRUE(p.WaitFor(window + " still open", [&window](const State& q) {
            return q.windows.count(window) != 0 && q.windows.at(window).shown;
        }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_full_disk_two_categories_after.png"));

    p.Signal(SIGUSR2);   // room again
    EXPECT_TRUE(p.Exit(vaults));
    std::string saved;
    for (const auto& [name, bytes] : TempDir::Files(db))
        saved += bytes;
    EXPECT_NE(saved.find("Strongroom"), std::string::npos) << "the class of \"Vaults\" is not saved";
    EXPECT_NE(saved.find("Teller"), std::string::npos) << "the class of \"The Bank\" is not saved";
}

// The disc fills while Brenik runs with a project open and nothing unsaved. Exit closes the
// project, then cannot save the configuration: the box says which file and why, and asks; its
// default answer keeps Brenik running with the file as it was. With room again, Exit saves the
// session's settings and ends.
TEST_F(GtkFullDisk, AConfigurationThatFindsNoRoomAtExitSaysWhyAndTheProgramGoesOn)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog, BRENIK_FULL_DISK_PROGRAM));
    const std::string mine = prog + "/cfg/lclcfg/anna";
    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.OpenProject());
    p.Signal(SIGUSR1);   // the disc is full

    ASSERT_TRUE(p.Choose(Program::kManager, 32000, 32009));
    EXPECT_EQ(Boxes(p, dir + "/gtk_full_disk_config", 1),
              std::vector<std::string>{"Error saving configuration file " + mine +
                                       "\nThe settings of this session could not be saved: No space left on device."
                                       "\nBrenik did not exit. Exit again once they can be saved, or exit anyway "
                                       "without them: the file keeps the settings it held before."});
    EXPECT_TRUE(p.WaitFor("the task window", [](const State& q) {
        return q.windows.count(kTask) != 0 && q.windows.at(kTask).shown && q.modal == 0;
    }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_full_disk_config_after.png"));
    EXPECT_FALSE(p.Ended()) << "Brenik ended";
    EXPECT_NE(access(mine.c_str(), F_OK), 0) << "a configuration written on the full disc";

    p.Signal(SIGUSR2);   // room again
    EXPECT_TRUE(p.Exit(kTask));
    EXPECT_NE(TempDir::Slurp(mine).find("Sample Projects"), std::string::npos) << "the settings saved at exit";
}

}  // namespace
