// A team's data source as the real program meets it (run under scripts/xvfb-test.sh):
// - its record index damaged (random bytes over bytes 40 to 119): the data source is refused with
//   "Database validation failed", the console that start-up opens names the index, what was found
//   and what to do, and nothing is written into the index (datasrc-damaged-index*.png);
// - its b-tree file damaged beside whole records, the console closed: the console comes up with the
//   line that names the file, the question offers the rebuild, Reindex rebuilds it and says what
//   was done, and the project opens with its diagrams (datasrc-btree-*.png);
// - a pipe in place of a diagram: refused by name when the diagram is opened
//   (datasrc-pipe-drawing.png);
// - its counter file lost while a project is open, the console closed: the new diagram that rebuilds
//   the counter brings the console up in front with the line that says so
//   (datasrc-counter-rebuilt.png);
// - its share not mounted (the link at db/sampledb leads nowhere), or its files such that this
//   account may only read them: the start-up's boxes say which path and why
//   (datasrc-share-not-mounted-*.png, datasrc-read-only-*.png);
// - the category's store put back from before a class was drawn in "The Bank": opening the diagram
//   lists the class in one box that names the store's file, the class is still drawn, and a double
//   click on it says that it is not in the store (datasrc-store-older-open.png, datasrc-store-older-diagram.png,
//   datasrc-store-older-double-click.png);
// - an empty file named doc7ffff.fff that another member put in it: the project opens with the
//   console in front naming the file and its owner, and a new class diagram is added and opened
//   with an id of its own (datasrc-planted-name-console.png, datasrc-planted-name-diagram.png);
// - a class shape of "The Bank" whose id a crafted file sets to 2147483647: checked out, the diagram
//   opens with the console naming the diagram and the id stepped over, a class is drawn, and the
//   check-in saves the store with its counter below the top (datasrc-shape-id-top-console.png,
//   datasrc-shape-id-top-class.png);
// - no id left for a record in its counter file: a new class diagram is refused with a box that
//   says why, the counter and what it holds, and nothing is added (datasrc-no-id-left-box.png);
// - its data file alone put back from the morning's backup after a day's work (a class diagram
//   added, the category checked out and in): the start-up refuses the data source, the console in
//   front names the data file and the record index that it does not match, and not a byte of the
//   data source is written (datasrc-data-file-older-*.png).
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/reach.h"
#include "foundation/utility.h"
#include "gtk_probe.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

// The program installed with its sample data source in a scratch directory, and a configuration
// file for the user: the console opened at start-up or not, its lines wrapped, nothing saved at
// exit.
class GtkDataSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = Unfit(true); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(InstallWithSample(prog));
    }
    void ConsoleAtStartUp(bool open)
    {
        TempDir::Spit(cfg, std::string("[Console]\nl CnslAtStartup=") + (open ? "1" : "0") +
                               "\nl Wrap=1\n[Config]\nl SaveOnExit=0\n");
    }

    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe", cfg = root.Path() + "/user.cfg";
    const std::string db = prog + "/db/sampledb";
};

TEST_F(GtkDataSource, ADamagedRecordIndexIsRefusedAtStartUpAndLeftAsItIs)
{
    const std::string index = db + "/datasrc.ix";
    const std::string bytes = TempDir::Scramble(index, 40, 120);
    ASSERT_FALSE(bytes.empty()) << index << " holds fewer than 120 bytes";
    ConsoleAtStartUp(true);

    {
        Program p(prog, probe, cfg);
        ASSERT_TRUE(p.WaitFor("the refusal", [](const State& q) {
            return q.question && q.qx >= 0 && q.questionText == "Database validation failed";
        }));
        // Then the project list has no data source to list: every box is answered.
        const std::vector<std::string> boxes = Boxes(p, ShotDir() + "/datasrc-damaged-index", 2);
        ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
        ASSERT_FALSE(p.s.question) << p.s.questionText;
        // The console, wrapping its lines, shows the whole line that went with the box.
        if (p.Poll([](const State& q) { return q.windows.count("Console") && q.windows.at("Console").shown; }, kPatience))
            Activate("Console");
        EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-damaged-index-console.png"));
        // Nothing was written into the damaged index (the program's shut-down is the headless
        // start-up test's: here the console would ask to keep its text).
        EXPECT_TRUE(TempDir::Slurp(index) == bytes) << "the damaged index was written to";
    }
}

// The data file alone put back from the morning's backup, after a day in which a class diagram was
// added and the category checked out and in: it is not taken for the newer file. The start-up says
// "Database validation failed", the console comes up with the line that names the data file and the
// record index that it does not match, and not a byte of the data source is written.
TEST_F(GtkDataSource, ADataFilePutBackAloneIsRefusedWithBothFilesNamed)
{
    const std::string data = db + "/datasrc.db";
    const std::string morning = TempDir::Slurp(data);
    {
        Program p(prog, probe);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.CheckOut());
        ASSERT_TRUE(p.NewDiagram(20304, "Loans Overview"));
        ASSERT_TRUE(p.Choose(Program::kManager, 20147, 20151));   // Check In
        ASSERT_TRUE(p.MenuEnabled(Program::kManager, 20150));
        EXPECT_TRUE(p.Exit(Program::kManager));
    }
    ASSERT_NE(TempDir::Slurp(data), morning);
    TempDir::Spit(data, morning);
    const auto files = TempDir::Files(db);
    ConsoleAtStartUp(false);

    Program p(prog, probe + "2", cfg);
    ASSERT_TRUE(p.WaitFor("the refusal", [](const State& q) {
        return q.question && q.qx >= 0 && q.questionText == "Database validation failed";
    }));
    ASSERT_TRUE(p.WaitFor("the console", [](const State& q) {
        auto c = q.windows.find("Console");
        return c != q.windows.end() && c->second.shown;
    }));
    const std::vector<std::string> boxes = Boxes(p, ShotDir() + "/datasrc-data-file-older", 2);
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    Activate("Console");
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-data-file-older-console.png"));
    EXPECT_TRUE(p.ExitSavingTheConsole("Console", "console.txt"));
    const std::string said = TempDir::Slurp(prog + "/console.txt");
    EXPECT_NE(said.find("Data file " + data + " is damaged or does not match the record index " + db + "/datasrc.ix: "),
              std::string::npos)
        << said;
    auto now = TempDir::Files(db);
    EXPECT_TRUE(now == files) << "a file of the data source was written";
}

// A colleague put a pipe in place of the sample's object diagram "Paying Interest". Opening it
// from the project manager no longer freezes the window in open(): a box names the pipe as not a
// plain file of the data source, and the program goes on (the class diagram "The Bank" opens).
// The screenshot datasrc-pipe-drawing.png shows the box.
TEST_F(GtkDataSource, APipeInPlaceOfADiagramIsRefusedByNameAndNothingFreezes)
{
    // The sample's one object diagram is "Paying Interest".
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
    const std::vector<std::string> boxes = Boxes(p, ShotDir() + "/datasrc-pipe-drawing", 1);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    ASSERT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_EQ(p.s.windows.count(kObjects), 0u);
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    // The console came up with the box's line: its text is kept as asked.
    EXPECT_TRUE(p.ExitSavingTheConsole(kClasses, "console.txt"));
    struct stat st;
    EXPECT_TRUE(lstat(drawing.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A colleague put a pipe, or a link, in place of "Paying Interest" while its category is checked
// out here. Opening "The Bank" of the same category reads the other diagrams only to count the ids
// that they carry: the one that cannot be read is told in one box in the console's words (which
// diagram of which category, the file, why, and that its ids are not counted), and "The Bank"
// opens (datasrc-unreadable-sibling-*.png).
TEST_F(GtkDataSource, OneUnreadableDiagramLeavesTheOthersOfItsCategoryOpenable)
{
    std::string drawing;
    if (DIR* d = opendir(db.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("doc", 0) == 0 &&
                TempDir::Slurp(db + "/" + e->d_name).find("Booch Object Diagram") != std::string::npos)
                drawing = db + "/" + e->d_name;
        closedir(d);
    }
    ASSERT_FALSE(drawing.empty()) << "no object diagram in " << db;
    const std::string kept = root.Path() + "/kept";
    ASSERT_EQ(rename(drawing.c_str(), kept.c_str()), 0);
    struct Case {
        const char* what;
        std::function<int()> put;
    } cases[] = {
        {"pipe", [&] { return mkfifo(drawing.c_str(), 0664); }},
        {"link", [&] { return symlink(kept.c_str(), drawing.c_str()); }},
    };
    const std::string told = "The file of diagram " + drawing + " (\"Paying Interest\") of category \"Top Level "
                             "Category\" cannot be read: it is not a plain file of the data source (a link, a pipe or "
                             "a device), so it was not opened. The ids that it carries are not counted.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.put(), 0);
        if (otheruser::CanSwitch()) {
            ASSERT_EQ(lchown(drawing.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        }
        Program p(prog, probe + c.what);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.CheckOut());
        ASSERT_TRUE(p.DoubleClickDocument(0));   // "The Bank"
        EXPECT_EQ(Boxes(p, ShotDir() + "/datasrc-unreadable-sibling-" + c.what, 1), std::vector<std::string>{told});
        EXPECT_TRUE(p.WaitFor("The Bank", [](const State& q) {
            return q.windows.count(kClasses) != 0 && q.windows.at(kClasses).shown;
        }));
        EXPECT_TRUE(p.ExitSavingTheConsole(kClasses, std::string("console-") + c.what + ".txt"));
        EXPECT_NE(TempDir::Slurp(prog + "/console-" + c.what + ".txt").find(told), std::string::npos);
        ASSERT_EQ(unlink(drawing.c_str()), 0);
    }
    ASSERT_EQ(rename(kept.c_str(), drawing.c_str()), 0);
}

// The project directory's document and store files, by name, with their bytes.
std::map<std::string, std::string> DocumentFiles(const std::string& dir)
{
    std::map<std::string, std::string> r;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("doc", 0) == 0)
                r[e->d_name] = TempDir::Slurp(dir + "/" + e->d_name);
        closedir(d);
    }
    return r;
}

TEST_F(GtkDataSource, ADamagedBTreeFileIsOfferedForRebuildingAtStartUpAndRebuiltFromTheRecords)
{
    const std::string bt = db + "/datasrc.bt";
    const auto files = DocumentFiles(db);
    ASSERT_GE(files.size(), 3u);   // the category's store and its two diagrams
    ASSERT_FALSE(TempDir::Scramble(bt, 0, 120).empty());
    ConsoleAtStartUp(false);

    Program p(prog, probe, cfg);
    const std::string offer = "The b-tree file " + bt + " is damaged: ";
    ASSERT_TRUE(p.WaitFor("the offer of the rebuild", [&](const State& q) {
        return q.question && q.qx >= 0 && q.questionText.rfind(offer, 0) == 0;
    }));
    EXPECT_NE(p.s.questionText.find("Reindex the data source now?"), std::string::npos) << p.s.questionText;
    // The console came up with the line that names the file; the question stands in front of it.
    EXPECT_TRUE(p.s.windows.count("Console") && p.s.windows.at("Console").shown);
    std::vector<Managed> stack;
    EXPECT_TRUE(WaitStacking(&stack, [](const std::vector<Managed>& st) {
        return !st.empty() && st.back().title == "Question" && StackedAt(st, "Console") > StackedAt(st, kTask);
    })) << StackingText(stack);
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-btree-offer.png"));

    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));   // Reindex, the first button
    const std::string done = "The data source was reindexed: the b-tree file " + bt + " was rebuilt from its ";
    ASSERT_TRUE(p.WaitFor("what the rebuild did", [&](const State& q) {
        return q.question && q.qx >= 0 && q.questionText.rfind(done, 0) == 0;
    }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-btree-rebuilt.png"));
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
    ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question; }));

    // The console stands over the project list with what the rebuild did: the user comes back to
    // the list, opens the project and, from its category's document list, the class diagram.
    Xdo({"search", "--name", "^Project List", "windowactivate", "--sync"});
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-btree-project.png"));
    for (const auto& [name, bytes] : DocumentFiles(db)) {
        ASSERT_EQ(files.count(name), 1u) << name;
        EXPECT_TRUE(files.at(name) == bytes) << name << " was changed";
    }
    EXPECT_EQ(DocumentFiles(db).size(), files.size());
}

TEST_F(GtkDataSource, TheConsoleComesUpInFrontWithItsLineWhenTheCounterIsRebuilt)
{
    ConsoleAtStartUp(false);

    Program p(prog, probe, cfg);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    EXPECT_FALSE(p.s.windows.count("Console") && p.s.windows.at("Console").shown) << "nothing was said yet";
    // A sync tool that skips small files takes the counter away.
    ASSERT_EQ(unlink((db + "/datasrc.ctr").c_str()), 0);
    ASSERT_TRUE(p.NewDiagram(20304, "Loans Overview"));
    ASSERT_TRUE(p.WaitFor("the console in front", [](const State& q) {
        auto c = q.windows.find("Console");
        return c != q.windows.end() && c->second.shown && c->second.front;
    }));
    std::vector<Managed> stack;
    EXPECT_TRUE(WaitStacking(&stack, [](const std::vector<Managed>& st) {
        return StackedAt(st, Program::kManager) >= 0 && StackedAt(st, "Console") > StackedAt(st, Program::kManager);
    })) << StackingText(stack);
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-counter-rebuilt.png"));
}

// The team's share is not mounted: the link at db/sampledb leads nowhere. The start-up's box says
// that no data source is selected, and below it which one could not be opened, where and why; the
// program goes on, and exits.
TEST_F(GtkDataSource, AShareNotMountedIsToldWithThePathAndTheCause)
{
    std::filesystem::remove_all(db);
    ASSERT_EQ(symlink("/nonexistent/brenik/db/sampledb", db.c_str()), 0);
    ConsoleAtStartUp(false);
    Program p(prog, probe, cfg);
    EXPECT_EQ(Boxes(p, ShotDir() + "/datasrc-share-not-mounted", 1),
              std::vector<std::string>{"Data source not selected\nThe data source \"Sample Projects\" could not be "
                                       "opened: its directory " + db +
                                       " is a link to /nonexistent/brenik/db/sampledb, which is not there."});
    EXPECT_TRUE(p.Exit(kTask));
}

// A colleague's account may read the data source's files but not write them. The first box says
// which file and why the data source is refused (it is there, and a data source is opened for
// reading and writing only); the boxes after it keep their words; the program goes on, and exits.
TEST_F(GtkDataSource, ADataSourceThisAccountMayOnlyReadIsToldWithThePathAndTheCause)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    // The colleague's own: the configuration beside the program, the probe and the user's file.
    const std::string own = root.Path() + "/colleague";
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string ownCfg = own + "/user.cfg", ownProbe = own + "/probe";
    TempDir::Spit(ownCfg, "[Config]\nl SaveOnExit=0\n");
    ASSERT_EQ(std::system(("chown -R " + std::to_string(otheruser::kUid) + " '" + own + "' '" + prog + "/cfg' && chmod -R go-w '" + db + "'").c_str()), 0);
    Program p(prog, ownProbe, ownCfg, otheruser::Become);
    ASSERT_TRUE(p.started);
    EXPECT_EQ(Boxes(p, ShotDir() + "/datasrc-read-only", 3),
              (std::vector<std::string>{"Database does not exist\nThe file " + db + "/datasrc.ix is there, but this "
                                        "account may only read it: a data source is opened for reading and writing, "
                                        "never for reading only.",
                                        "Database validation failed", "Data source not selected"}));
    EXPECT_TRUE(p.Exit(kTask));
}

// A class "Vault" drawn in "The Bank" and checked in; then the category's store alone is put back
// as it was before. The diagram opens with the class's shape and a box that lists it; a double
// click on it says that it is not in the store instead of doing nothing; neither the diagram nor
// the store is written.
TEST_F(GtkDataSource, AStoreOlderThanItsDiagramIsToldWhenTheDiagramOpensAndAtADoubleClick)
{
    const std::string store = db + "/doc00000.002";   // the sample category's, id 2
    const std::string older = TempDir::Slurp(store);
    ASSERT_FALSE(older.empty());
    const int x = SamplePx(44000), y = SamplePx(33000);   // below Bank, right of Savings Account
    {
        Program p(prog, probe);
        ASSERT_TRUE(p.OpenProject());
        ASSERT_TRUE(p.CheckOut());
        ASSERT_TRUE(p.OpenDocument(0, kClasses));
        DiagramWindow d(p, kClasses);
        ASSERT_TRUE(d.Find());
        ASSERT_TRUE(d.PlaceClass(0, x, y, "Vault"));
        ASSERT_TRUE(p.Choose(kClasses, 20313, 20151));   // Check In
        ASSERT_TRUE(p.MenuEnabled(kClasses, 20150));
        EXPECT_TRUE(p.Exit(kClasses));
    }
    ASSERT_NE(TempDir::Slurp(store), older);
    TempDir::Spit(store, older);
    const auto files = DocumentFiles(db);

    Program p(prog, probe + "2");
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.DoubleClickDocument(0));
    const std::string told = "The diagram \"The Bank\" shows what the store of category \"Top Level Category\" "
                             "does not hold: class \"Vault\".";
    ASSERT_TRUE(p.WaitFor("the box that lists the class", [&](const State& q) {
        return q.question && q.qx >= 0 && q.questionText.rfind(told, 0) == 0 &&
               q.questionText.find(store) != std::string::npos;
    })) << p.s.questionText;
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-store-older-open.png"));
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
    ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question; }));

    // The console came up with the line that names the store; the diagram is brought back in front.
    ASSERT_TRUE(p.ToFront(kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    EXPECT_TRUE(d.SelectNothing());
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-store-older-diagram.png"));
    d.DoubleClickAt(x, y);
    const std::string said = "Class \"Vault\" is not in the store of category \"Top Level Category\", so it cannot be "
                             "opened.";
    ASSERT_TRUE(p.WaitFor("the box at the double click", [&](const State& q) {
        return q.question && q.qx >= 0 && q.questionText.rfind(said, 0) == 0 &&
               q.questionText.find(store) != std::string::npos;
    })) << p.s.questionText;
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-store-older-double-click.png"));
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
    ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_TRUE(p.ExitSavingTheConsole(kClasses, "console.txt"));
    EXPECT_TRUE(DocumentFiles(db) == files) << "a diagram or the store was written";
    EXPECT_NE(TempDir::Slurp(prog + "/console.txt").find("Store " + store + " of category \"Top Level Category\" does "
                                                         "not hold what diagram "),
              std::string::npos)
        << TempDir::Slurp(prog + "/console.txt");
}

// The id that a counter file holds; -1 when it is not five bytes.
long CounterHolds(const std::string& path)
{
    const std::string b = TempDir::Slurp(path);
    if (b.size() != 5)
        return -1;
    return (long(uint8_t(b[1])) << 24) | (long(uint8_t(b[2])) << 16) | (long(uint8_t(b[3])) << 8) | uint8_t(b[4]);
}

// Another member of the group put an empty file named after the last id into the shared data
// source. The project opens for this member as it did: the console comes up in front, naming the
// file and its owner, and says that new ids step over it; the category is checked out, a new class
// diagram is added and opened, and the counter file stays far below the top. The file is left as
// it is.
TEST_F(GtkDataSource, AnEmptyFileNamedAfterTheLastIdIsNamedAndEveryAddGoesOn)
{
    const std::string planted = db + "/doc7ffff.fff", counter = db + "/datasrc.ctr";
    TempDir::Spit(planted, "");
    if (otheruser::CanSwitch()) {
        ASSERT_EQ(lchown(planted.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    }
    ConsoleAtStartUp(false);

    Program p(prog, probe, cfg);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.WaitFor("the console in front", [](const State& q) {
        auto c = q.windows.find("Console");
        return c != q.windows.end() && c->second.shown && c->second.front;
    }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-planted-name-console.png"));
    ASSERT_TRUE(p.ToFront(Program::kManager));
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.NewDiagram(20304, "Loans Overview"));
    ASSERT_TRUE(p.OpenDocument(0, "Top Level Category : Loans Overview"));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-planted-name-diagram.png"));
    EXPECT_GT(CounterHolds(counter), 0);
    EXPECT_LT(CounterHolds(counter), 0x10000);
    EXPECT_TRUE(p.ExitSavingTheConsole("Top Level Category : Loans Overview", "console.txt"));
    const std::string said = TempDir::Slurp(prog + "/console.txt");
    EXPECT_NE(said.find("File " + planted + " (owned by " + FileOwnerName(planted.c_str()) +
                        ") is named after the id 2147483647, but no record names it, and it is empty: it is no "
                        "document. New ids step over 2147483647 instead of following it."),
              std::string::npos)
        << said;
    EXPECT_EQ(TempDir::Slurp(planted), "");
}

// An ASCII diagram file with the id of its first class shape (on the shape's own data line:
// "ShpId LclId Kind") set to id.
std::string WithClassShapeIds(const std::string& file, long id)
{
    std::istringstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The class table: one line per class, from the first class's to "ZZendMark"; a record's
    // header names its class by its place there.
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind("DVLclObjSortedCol ", 0) != 0)
        ++first;
    long shape = -1;
    for (size_t i = first; i < lines.size() && lines[i].rfind("ZZendMark", 0) != 0; ++i)
        if (lines[i].rfind("DVBchClsShp ", 0) == 0)
            shape = static_cast<long>(i - first);
    const std::regex header("^[0-9]+ " + std::to_string(shape) + " [0-9]+ 1$");
    const std::regex data("^[0-9]+ -?[0-9]+ [0-9]+$");
    for (size_t i = 0; shape >= 0 && i + 1 < lines.size(); ++i) {
        if (std::regex_match(lines[i], header) && std::regex_match(lines[i + 1], data)) {
            lines[i + 1] = std::to_string(id) + lines[i + 1].substr(lines[i + 1].find(' '));
            break;
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// A crafted "The Bank" whose first class shape carries the id 2147483647. Checked out, the diagram opens
// with the console naming it and the id that the category's store steps over; a class drawn is
// placed (no box refuses it), and the check-in saves the store with no id at the top.
TEST_F(GtkDataSource, AShapeIdAtTheTopIsSteppedOverAndTheCategoryStillTakesClasses)
{
    std::string diagram;
    if (DIR* d = opendir(db.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("doc", 0) == 0 &&
                TempDir::Slurp(db + "/" + e->d_name).find("Booch Class Diagram") != std::string::npos)
                diagram = db + "/" + e->d_name;
        closedir(d);
    }
    ASSERT_FALSE(diagram.empty()) << "no class diagram in " << db;
    const std::string store = db + "/doc00000.002";   // the sample category's, id 2
    const std::string crafted = WithClassShapeIds(TempDir::Slurp(diagram), 2147483647);
    ASSERT_NE(crafted.find("\n2147483647 "), std::string::npos) << "no class shape found";
    TempDir::Spit(diagram, crafted);
    ASSERT_EQ(TempDir::Slurp(store).find("2147483647"), std::string::npos);
    ConsoleAtStartUp(false);

    const int x = SamplePx(44000), y = SamplePx(33000);   // below Bank, right of Savings Account
    Program p(prog, probe, cfg);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.DoubleClickDocument(0));
    // The diagram opens, and the console comes up in front of it with the line.
    ASSERT_TRUE(p.WaitFor("the diagram, and the console in front", [](const State& q) {
        auto c = q.windows.find("Console");
        auto w = q.windows.find(kClasses);
        return c != q.windows.end() && c->second.shown && c->second.front && w != q.windows.end() && w->second.shown;
    }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-shape-id-top-console.png"));
    ASSERT_TRUE(p.ToFront(kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, x, y, "Vault"));
    EXPECT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-shape-id-top-class.png"));
    ASSERT_TRUE(p.Choose(kClasses, 20313, 20151));   // Check In
    ASSERT_TRUE(p.MenuEnabled(kClasses, 20150));
    EXPECT_TRUE(p.ExitSavingTheConsole(kClasses, "console.txt"));
    const std::string said = TempDir::Slurp(prog + "/console.txt");
    EXPECT_NE(said.find("Store " + store + " of category \"Top Level Category\": a shape of diagram " + diagram +
                        " (\"The Bank\") carries the id 2147483647, near the top of the ids (they end at "
                        "2147483647), which the store never handed out. New ids step over it instead of following "
                        "it."),
              std::string::npos)
        << said;
    const std::string saved = TempDir::Slurp(store);
    EXPECT_NE(saved.find("Vault"), std::string::npos) << "the class was not saved";
    EXPECT_EQ(saved.find("2147483647"), std::string::npos) << "the store was saved with an id at the top";
}

// The counter file holds 2147483646: no id is left for a record (the last 65536 are kept for the
// sessions of checked-out categories). With the category checked out, Project > New > Class Diagram
// named "A_c46" is refused with
// one box that says why, as the console does: the counter file and what it holds. Nothing is
// added: the counter and every document file are as they were, and the console has the line.
TEST_F(GtkDataSource, ANewDiagramWithNoIdLeftIsRefusedWithTheReasonInTheBox)
{
    const std::string counter = db + "/datasrc.ctr";
    TempDir::Spit(counter, std::string("\x02\x7f\xff\xff\xfe", 5));
    const auto files = DocumentFiles(db);
    ConsoleAtStartUp(false);

    Program p(prog, probe, cfg);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.Choose(Program::kManager, 20147, 20304, 20303));
    ASSERT_TRUE(p.TypeAnswer("A_c46"));
    const std::string reason = "it holds 2147483646: no id is left above it for a record (ids end at 2147483647, and "
                               "the last 65536 are kept for the sessions of checked-out categories)";
    ASSERT_TRUE(p.WaitFor("the refusal's box", [](const State& q) {
        return Program::QuestionTakesKeys(q) && q.questionShows.rfind("Error adding", 0) == 0;
    }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/datasrc-no-id-left-box.png"));
    EXPECT_EQ(p.s.questionShows, "Error adding \"A_c46\"\n" + counter + ": " + reason + ".");
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
    ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_EQ(CounterHolds(counter), 0x7FFFFFFE);
    EXPECT_TRUE(DocumentFiles(db) == files) << "a document file was made, changed or removed";
    EXPECT_TRUE(p.ExitSavingTheConsole(Program::kManager, "console.txt"));
    const std::string said = TempDir::Slurp(prog + "/console.txt");
    EXPECT_NE(said.find("Counter file " + counter + " cannot be used: " + reason), std::string::npos) << said;
}

}  // namespace
