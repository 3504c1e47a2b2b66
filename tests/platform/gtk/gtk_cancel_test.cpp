// A command whose wait for another program the user cancelled gives the whole command up, in the
// real program on the README's team set-up: bob's program stands stopped (SIGSTOP) while it holds
// a lock of the data source's files (of the data file, the record index or the b-tree) or the
// data source's record of a category, and anna's command asks; Cancel leaves every file of the
// data source (those three, the counter, the category's store, each diagram's file) byte for byte
// as it was, and a box says which command was not done and why, in the command's own words.
// - a diagram's Delete, confirmed, deletes nothing: a program started again still lists the
//   diagram, and opens it;
// - a diagram's opening from the project manager (a double click, Project > Open) opens no window;
// - a click on a category says that its documents were not shown, not that the account may not
//   write to the data source, nor nothing where the list showed them already.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "held_lock.h"

namespace {

using namespace gtkprobe;
using namespace heldlock;

class GtkCancelledWait : public TeamOfMembers {
protected:
    // A lock of a file of the data source that bob's stopped program holds: length bytes from at,
    // or every byte of the file (length 0).
    struct Hold {
        std::string what;
        std::string file;
        int32_t at = 0, length = 0;
    };
    bool HoldIt(StoppedProgram& bob, const Hold& hold)
    {
        const std::string path = db + "/" + hold.file;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return false;
        return Stop(bob, kBob, "bob", HoldingBytes(path, hold.at, hold.length > 0 ? hold.length : int32_t(st.st_size)));
    }
    // Every byte of the data file (its records and its allocator's table, which every write of a
    // record takes), and every byte of the b-tree file.
    const Hold dataFile{"data_file", "datasrc.db"}, bTree{"b_tree", "datasrc.bt"};

    // A click on "The Bank", the first row of the manager's document list, which then has the
    // keyboard focus and the diagram selected.
    bool SelectTheBank()
    {
        Pane docs;
        return run->DocumentList(&docs) && run->ClickDone(docs.left + 40, docs.top + 8, "the click on \"The Bank\"");
    }
    // Whether the window of "The Bank" shows.
    bool TheBankShown() const { return run->s.windows.count(kClasses) && run->s.windows.at(kClasses).shown; }
};

// With bob's program holding the data file, then the head of the record index's free records
// (which a delete gives its record back to), then the b-tree, anna's Delete of "The Bank",
// confirmed, asks; Cancel says that the diagram was not deleted, every file as it was (the
// diagram's own and the category's store among them). A program started again lists the diagram
// first, as before, and opens it.
TEST_F(GtkCancelledWait, ADeleteWhoseWaitWasCancelledLeavesTheDiagram)
{
    Program& p = *run;
    ASSERT_TRUE(p.CheckOut());
    // Every byte of the index would stop the Delete before its question, at the reading of the
    // category's record: the delete that waits is one that the user confirmed.
    for (const Hold& hold : {dataFile, Hold{"free_records", "datasrc.ix", 0, 1}, bTree}) {
        SCOPED_TRACE("bob's program holds the " + hold.what);
        StoppedProgram bob;
        ASSERT_TRUE(HoldIt(bob, hold));
        const auto confirmed = [&] {
            if (!SelectTheBank() || !p.Choose(mgr, 20147, 20153) ||
                !p.WaitFor("the question of the delete", Program::QuestionTakesKeys))
                return false;
            const std::string asked = p.s.questionText;
            if (asked.rfind("Delete \"The Bank\"?", 0) != 0)
                return false;
            // Cancel, the default, then Delete.
            return p.QuestionKeys({"key", "Tab", "space"}) &&
                   p.WaitFor("the question to go", [&asked](const State& q) { return !q.question || q.questionText != asked; });
        };
        // A delete that went through leaves nothing for the cases after it.
        ASSERT_EQ(CancelledBoxes(p, db, dir + "/gtk_cancel_delete_" + hold.what, confirmed),
                  std::vector<std::string>{"The diagram \"The Bank\" was not deleted" + cancelled});
    }
    EXPECT_TRUE(p.ExitSavingTheConsole(mgr, "console.txt"));

    ASSERT_NO_FATAL_FAILURE(StartWithTheProject());
    EXPECT_TRUE(run->OpenDocument(0, kClasses)) << "the diagram is listed first, and opens";
    EXPECT_TRUE(run->Exit(mgr));
}

// anna opens "The Bank" from the project manager: with a double click while the category is checked
// in, bob's program holding the data file, then the record index; with Project > Open once she has
// checked the category out, bob's program holding the data file, the record index, then the b-tree
// (which only a checked-out category's opening takes). Each asks; Cancel says that the document
// was not opened, no window of it shows and every file is as it was.
TEST_F(GtkCancelledWait, AnOpeningWhoseWaitWasCancelledOpensNothing)
{
    Program& p = *run;
    const Hold index{"record_index", "datasrc.ix"};
    const auto openings = [&](const std::string& way, const std::function<bool()>& open,
                              const std::vector<Hold>& holds) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE("opened by " + way + ", bob's program holding the " + hold.what);
            StoppedProgram bob;
            ASSERT_TRUE(HoldIt(bob, hold));
            EXPECT_EQ(CancelledBoxes(p, db, dir + "/gtk_cancel_open_" + way + "_" + hold.what, open),
                      std::vector<std::string>{"Document \"The Bank\" was not opened" + cancelled});
            // A window that opened would take the next opening's click and wait for nothing.
            ASSERT_FALSE(TheBankShown());
        }
    };
    ASSERT_NO_FATAL_FAILURE(openings("double_click", [&] { return p.DoubleClickDocument(0); }, {dataFile, index}));
    ASSERT_TRUE(p.CheckOut());
    ASSERT_NO_FATAL_FAILURE(openings("project_open", [&] { return SelectTheBank() && p.Choose(mgr, 20147, 20152); },
                                     {dataFile, index, bTree}));
    EXPECT_TRUE(p.ExitSavingTheConsole(mgr, "console.txt"));
}

// With bob's program holding the data source's record of the top category, anna's click on it
// asks, while the document list shows its documents and once it shows those of another category
// (Vaults, which she made below it): Cancel says that the documents were not shown because she
// cancelled the wait, and every file is as it was.
TEST_F(GtkCancelledWait, ACategorysClickWhoseWaitWasCancelledSaysSo)
{
    Program& p = *run;
    Pane tree;
    ASSERT_TRUE(p.ToFront(mgr) && p.PaneOf(mgr, "TreeWin", &tree));
    const auto clicked = [&](const std::string& shot) {
        StoppedProgram bob;
        ASSERT_TRUE(HoldTheCategorysRecord(bob, kBob, "bob"));
        // The click waits behind the question: it is not waited for as done.
        const auto click = [&] {
            Click(tree.left + 40, tree.top + 8);
            return true;
        };
        EXPECT_EQ(CancelledBoxes(p, db, dir + "/" + shot, click),
                  std::vector<std::string>{"The documents in \"Top Level Category\" were not shown" + cancelled});
    };
    clicked("gtk_cancel_category_click_shown");
    ASSERT_TRUE(p.CheckOut() && p.Choose(mgr, 20147, 20306, 20303) && p.Answer("Vaults") &&
                p.ClickCategory(1, "\"Vaults\", below the top category"));
    clicked("gtk_cancel_category_click_other");
    EXPECT_TRUE(p.ExitSavingTheConsole(mgr, "console.txt"));
}

}  // namespace
