// Text typed on a class diagram's sheet, in the real program on an X display with a window
// manager: the box that it is typed in shows every line and the caret while the typing goes on.
// A class's name longer than its box widens the box (it scrolled across, and every other line,
// the first among them, showed blank); a text begun near the sheet's lower edge and typed on line
// after line past it scrolls the sheet to the caret (the last lines and the caret went out of
// view). Screenshots gtk_typing_long_line.png and gtk_typing_lower_edge.png show them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Safe";

class GtkTypingBox : public DrivenTest {
protected:
    void SetUp() override
    {
        DrivenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallWithSample(root_.Path() + "/prog"));
        p_ = std::make_unique<Program>(root_.Path() + "/prog", root_.Path() + "/probe");
        ASSERT_TRUE(p_->OpenNewDiagram(20304, "Safe", kDiagram));
        d_ = std::make_unique<DiagramWindow>(*p_, kDiagram);
        ASSERT_TRUE(d_->Find());
    }
    // The paragraph being typed on the sheet ("" while none is).
    std::string Typing(const State& q) const { return d_->Typing(q) != nullptr ? *d_->Typing(q) : std::string(); }
    // A click at (x, y) of the sheet with the palette's tool item, and the wait until the sheet
    // takes the keys.
    bool Begin(int item, int x, int y)
    {
        d_->Item(item);
        d_->ClickAt(x, y);
        return p_->WaitFor(std::string(kDiagram) + " with the keyboard",
                           [](const State& q) { return Program::TakesKeys(q, kDiagram); });
    }
    // Types the lines, each after a Return but the first, each character once the sheet shows the
    // ones before it; then waits until the box shows them all, whole, and its caret, and takes a
    // screenshot (shot) of what the user sees.
    bool TypeLines(const std::vector<std::string>& lines, const std::string& shot)
    {
        std::string all;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                Xdo({"key", "Return"});
                if (!p_->WaitFor("line " + std::to_string(i + 1) + " begun",
                                 [this](const State& q) { return d_->Typing(q) != nullptr && Typing(q).empty(); }))
                    return false;
            }
            if (!p_->TypeInto(lines[i], [this](const State& q) { return Typing(q); }))
                return false;
            all += lines[i] + "\n";
        }
        const bool shown = p_->Poll(
            [&all](const State& q) {
                auto w = q.windows.find(kDiagram);
                return w != q.windows.end() && w->second.inView == all && w->second.caretShown;
            },
            kPatience);
        const Window& w = p_->s.windows[kDiagram];
        EXPECT_TRUE(shown) << "the box shows \"" << w.inView << "\"" << (w.caretShown ? "" : " without its caret")
                           << ", not \"" << all << "\" with its caret";
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + shot));
        return shown;
    }
    // Escape ends the typing.
    bool EndTyping()
    {
        Xdo({"key", "Escape"});
        return p_->WaitFor("the typing ended", [this](const State& q) { return d_->Typing(q) == nullptr; });
    }

    TempDir root_;
    std::unique_ptr<Program> p_;
    std::unique_ptr<DiagramWindow> d_;
};

// A class placed with the class tool, its name typed on two lines, the first far longer than the
// box's seven characters or so: both lines show whole while they are typed.
TEST_F(GtkTypingBox, ANameLongerThanItsBoxShowsWholeWithItsOtherLines)
{
    ASSERT_TRUE(Begin(2, 200, 160));
    EXPECT_TRUE(TypeLines({"Strongroom of the Bank", "Vault"}, "gtk_typing_long_line.png"));
    ASSERT_TRUE(EndTyping());
    EXPECT_TRUE(p_->Exit(kDiagram));
}

// A text placed with the text tool a little above the sheet's lower edge, typed on twelve short
// lines: the sheet scrolls with the caret, and every line shows.
TEST_F(GtkTypingBox, ATextTypedPastTheSheetsLowerEdgeScrollsTheSheetToTheCaret)
{
    const Pane& sheet = d_->Canvas();
    ASSERT_TRUE(Begin(1, 200, sheet.bottom - sheet.top - 40));
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back("line " + std::to_string(i));
    EXPECT_TRUE(TypeLines(lines, "gtk_typing_lower_edge.png"));
    ASSERT_TRUE(EndTyping());
    EXPECT_TRUE(p_->Exit(kDiagram));
}

}  // namespace
