// Renaming the category of an open diagram in the real program, on an X display with the sample
// data source beside it: a name too long is refused with a note, and the question comes again
// with what the user typed in its field, to be shortened; once renamed, the diagram's window (as
// the window manager has its title) names the category by its new name, and the diagram's own new
// name once the diagram is renamed too. Screenshots
// (gtk_category_rename_*.png) show the question asked again and the retitled window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

using GtkCategoryRename = DrivenTest;

TEST_F(GtkCategoryRename, ANameTooLongIsAskedAgainAsTypedAndTheDiagramsTitleFollowsTheNewNames)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program p(prog, root.Path() + "/probe");
    const std::string mgr = Program::kManager;
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    // The category, with the keyboard focus on the tree.
    ASSERT_TRUE(p.ClickCategory(0, "the top category"));

    std::string typed;
    while (typed.size() <= 255)
        typed += "The Vault of the Bank ";
    const auto prompt = [](const State& q) { return q.question && q.qx >= 0 && q.questionText == "New name:"; };
    ASSERT_TRUE(p.Choose(mgr, 20147, 20154));
    ASSERT_TRUE(p.WaitFor("the question", prompt));
    EXPECT_EQ(p.s.questionField, "Top Level Category");
    ASSERT_TRUE(p.QuestionKeys({"key", "ctrl+a", "type", "--delay", "4", typed}));
    ASSERT_TRUE(p.WaitFor("the name typed", [&](const State& q) { return q.questionField == typed; }));
    Xdo({"key", "Return"});
    ASSERT_TRUE(p.WaitFor("the note", [](const State& q) {
        return Program::QuestionTakesKeys(q) && q.questionText != "New name:";
    }));
    EXPECT_EQ(p.s.questionShows, "The name is too long: it has " + std::to_string(typed.size()) +
                                     " bytes, and a category name holds at most 255.");
    Xdo({"key", "Return"});

    // Asked again with what was typed.
    ASSERT_TRUE(p.WaitFor("the question again", [&](const State& q) { return prompt(q) && q.questionActive; }));
    EXPECT_TRUE(Shot(dir + "/gtk_category_rename_again.png"));
    EXPECT_EQ(p.s.questionField, typed);
    ASSERT_TRUE(p.Answer("The Vault"));

    // The diagram's window takes the category's new name.
    const std::string renamed = "The Vault : The Bank";
    std::vector<Managed> stack;
    EXPECT_TRUE(WaitStacking(&stack, [&](const std::vector<Managed>& s) {
        return StackedAt(s, renamed) >= 0 && StackedAt(s, kClasses) < 0;
    })) << StackingText(stack);
    ASSERT_TRUE(p.ToFront(renamed));
    EXPECT_TRUE(Shot(dir + "/gtk_category_rename_title.png"));

    // And the diagram's own new name, renamed from the document list.
    ASSERT_TRUE(p.ToFront(mgr));
    Pane docs;
    ASSERT_TRUE(p.DocumentList(&docs));
    ASSERT_TRUE(p.ClickDone(docs.left + 40, docs.top + 8, "the click on \"The Bank\""));
    ASSERT_TRUE(p.Choose(mgr, 20147, 20154));
    ASSERT_TRUE(p.WaitFor("the question", prompt));
    EXPECT_EQ(p.s.questionField, "The Bank");
    ASSERT_TRUE(p.Answer("Ledger"));
    EXPECT_TRUE(WaitStacking(&stack, [&](const std::vector<Managed>& s) {
        return StackedAt(s, "The Vault : Ledger") >= 0 && StackedAt(s, renamed) < 0;
    })) << StackingText(stack);
    EXPECT_TRUE(p.Exit(mgr));
}

}  // namespace
