// A team's data source as the real program meets it (run under scripts/xvfb-test.sh): a record
// index that was damaged (random bytes over bytes 40 to 119) is refused at start-up with "Database
// validation failed" as a damaged b-tree file is, the console that start-up opens names the index,
// what was found and what to do, and nothing is written into the index (the screenshots
// datasrc-damaged-index*.png show the box and the console's line); a pipe in place of a diagram is
// refused by name when the diagram is opened (datasrc-pipe-drawing.png).
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gtk_probe.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

TEST(GtkDataSource, ADamagedRecordIndexIsRefusedAtStartUpAndLeftAsItIs)
{
    if (std::string why = Unfit(); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string index = prog + "/db/sampledb/datasrc.ix";
    const std::string bytes = TempDir::Scramble(index, 40, 120);
    ASSERT_FALSE(bytes.empty()) << index << " holds fewer than 120 bytes";
    const std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Console]\nl CnslAtStartup=1\nl Wrap=1\n[Config]\nl SaveOnExit=0\n");

    {
        Program p(prog, probe, cfg);
        ASSERT_TRUE(p.WaitFor("the refusal", [](const State& q) {
            return q.question && q.qx >= 0 && q.questionText == "Database validation failed";
        }));
        EXPECT_TRUE(Shot(ShotDir() + "/datasrc-damaged-index.png"));
        // Then the project list has no data source to list: every box is answered.
        for (int boxes = 0; boxes < 5 && p.s.question; ++boxes) {
            Xdo({"key", "Return"});
            p.Poll([](const State& q) { return !q.question; }, 3);
            p.Poll([](const State& q) { return q.question && q.qx >= 0; }, 1.5);
        }
        ASSERT_FALSE(p.s.question) << p.s.questionText;
        // The console, wrapping its lines, shows the whole line that went with the box.
        if (p.Poll([](const State& q) { return q.windows.count("Console") && q.windows.at("Console").shown; }, 5))
            Activate("Console");
        g_usleep(300000);
        EXPECT_TRUE(Shot(ShotDir() + "/datasrc-damaged-index-console.png"));
        // Nothing was written into the damaged index (the program's shut-down is the headless
        // start-up test's: here the console would ask to keep its text).
        EXPECT_TRUE(TempDir::Slurp(index) == bytes) << "the damaged index was written to";
    }
}

// A colleague put a pipe in place of the sample's object diagram "Paying Interest". Opening it
// from the project manager no longer freezes the window in open(): a box names the pipe as not a
// plain file of the data source, and the program goes on (the class diagram "The Bank" opens).
// The screenshot datasrc-pipe-drawing.png shows the box.
TEST(GtkDataSource, APipeInPlaceOfADiagramIsRefusedByNameAndNothingFreezes)
{
    if (std::string why = Unfit(); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    // The sample's one object diagram is "Paying Interest".
    const std::string db = prog + "/db/sampledb";
    std::string drawing;
    if (DIR* d = opendir(db.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("doc", 0) == 0 &&
                TempDir::Slurp(db + "/" + e->d_name).find("Booch Object Diagram") != std::string::npos)
                drawing = db + "/" + e->d_name;
        closedir(d);
    }
    ASSERT_FALSE(drawing.empty()) << "no object diagram in " << db;
    ASSERT_EQ(unlink(drawing.c_str()), 0);
    ASSERT_EQ(mkfifo(drawing.c_str(), 0664), 0);
    if (otheruser::CanSwitch()) {
        ASSERT_EQ(lchown(drawing.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    }

    Program p(prog, probe);
    ASSERT_TRUE(p.OpenProject());
    // The manager lists class diagrams first: "The Bank", then "Paying Interest".
    ASSERT_TRUE(p.DoubleClickDocument(1));
    const std::string told = drawing + ": it is not a plain file of the data source";
    ASSERT_TRUE(p.WaitFor("the box naming the pipe", [&](const State& q) {
        return q.question && q.qx >= 0 && q.questionText.rfind(told, 0) == 0;
    }));
    EXPECT_TRUE(Shot(ShotDir() + "/datasrc-pipe-drawing.png"));
    for (int boxes = 0; boxes < 3 && p.s.question; ++boxes) {
        Xdo({"key", "Return"});
        p.Poll([](const State& q) { return !q.question; }, 3);
        p.Poll([](const State& q) { return q.question && q.qx >= 0; }, 1.5);
    }
    ASSERT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_EQ(p.s.windows.count(kObjects), 0u);
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    EXPECT_TRUE(p.Exit(kClasses));
    struct stat st;
    EXPECT_TRUE(lstat(drawing.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

}  // namespace
