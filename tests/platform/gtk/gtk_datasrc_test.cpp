// A team's data source whose record index was damaged (random bytes over bytes 40 to 119), as the
// real program meets it at start-up (run under scripts/xvfb-test.sh): the data source is refused
// with "Database validation failed" as a damaged b-tree file is, the console that start-up opens
// names the index, what was found and what to do, and nothing is written into the index. The
// screenshots datasrc-damaged-index*.png show the box and the console's line.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "gtk_probe.h"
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

}  // namespace
