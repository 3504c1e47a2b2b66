// Text typed on a class diagram's sheet, in the real program on an X display with a window
// manager: the box that it is typed in shows every line and the caret while the typing goes on.
// A class's name longer than its box widens the box (it scrolled across, and every other line,
// the first among them, showed blank); a text begun near the sheet's lower edge and typed on line
// after line past it scrolls the sheet to the caret (the last lines and the caret went out of
// view). Screenshots gtk_typing_long_line.png and gtk_typing_lower_edge.png show them.
//
// Near each edge of the sheet, and zoomed out where the grey beyond the drawing shows, the box
// stays on the sheet, every character typed shows with the caret, and the text is drawn whole on
// the sheet where the box stood once the typing ends (the box grew off the sheet, showed a line's
// first characters without the caret, and a name drawn centred on its anchor jumped away from the
// box that had grown from the shape's left): the probe tells where the sheet, the box and the texts
// drawn on the sheet lie. Screenshots gtk_typing_edge_*.png and gtk_typing_zoomed_*.png.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

    // What the probe shows of the diagram's window.
    const Window& Shown() { return p_->s.windows[kDiagram]; }
    static std::string Where(const Pane& b)
    {
        return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ")-(" + std::to_string(b.right) + ", " +
               std::to_string(b.bottom) + ")";
    }
    // Scrolls the sheet until its right edge (right) or its lower edge shows in the canvas: a click
    // in the horizontal bar's trough beyond its thumb, or Page Down, each once the sheet moved.
    bool ShowEdge(bool right)
    {
        for (int tries = 0; tries < 12; ++tries) {
            if (!p_->WaitFor("the sheet", [](const State& q) { return q.windows.at(kDiagram).hasSheet; }))
                return false;
            const Pane sheet = Shown().sheet;
            const Pane& canvas = d_->Canvas();
            if (right ? sheet.right <= canvas.right : sheet.bottom <= canvas.bottom)
                return true;
            if (right) {
                const auto bars = p_->s.paneBars.find(std::string(kDiagram) + ": Canvas");
                std::optional<Pane> across;
                if (bars != p_->s.paneBars.end())
                    for (const Pane& b : bars->second)
                        if (b.right - b.left > b.bottom - b.top)
                            across = b;
                if (!across) {
                    ADD_FAILURE() << "no horizontal bar under the canvas";
                    return false;
                }
                Click(across->right - 4, (across->top + across->bottom) / 2);
            } else if (!p_->Keys(kDiagram, {"key", "Next"})) {
                return false;
            }
            if (!p_->WaitFor("the sheet scrolled", [&sheet](const State& q) {
                    const Pane& now = q.windows.at(kDiagram).sheet;
                    return now.right != sheet.right || now.bottom != sheet.bottom;
                }))
                return false;
        }
        ADD_FAILURE() << "the sheet's " << (right ? "right" : "lower") << " edge does not come into view";
        return false;
    }
    // Whether what the box shows is text, every character of it, line by line; or, for a text of
    // one line wider than the canvas (around > 0), which the box wraps, the caret's line up to the
    // caret, at least its last around characters before the caret, which ends the text.
    static bool ShowsAround(const Window& w, const std::string& text, size_t around)
    {
        if (around == 0)
            return w.inView == text + "\n";
        const size_t end = w.inView.size() > 1 ? w.inView.rfind('\n', w.inView.size() - 2) : std::string::npos;
        const std::string line = w.inView.substr(end == std::string::npos ? 0 : end + 1);
        return line.size() > around && text.size() + 1 >= line.size() &&
               text.compare(text.size() - (line.size() - 1), std::string::npos, line, 0, line.size() - 1) == 0;
    }
    // Types text (a line break for Return) into the box that the tool placed, as a user types it
    // without looking; then waits until the box shows every character of it (see ShowsAround) and
    // the caret, and lies on the sheet; a screenshot (shot) shows it. Then Escape ends the typing,
    // and the text shows whole on the sheet where the box stood: the texts drawn within the box's
    // place, from the top, are its lines (the pieces that the box wrapped a line into, where it
    // did), in view where the whole text showed. False, with failures, where it does not.
    bool TypeAndEnd(const std::string& text, const std::string& shot, size_t around = 0)
    {
        for (size_t from = 0; from <= text.size();) {
            const size_t to = std::min(text.find('\n', from), text.size());
            if (to > from)
                Xdo({"type", "--delay", "20", text.substr(from, to - from)});
            if (to < text.size())
                Xdo({"key", "Return"});
            from = to + 1;
        }
        const bool typed = p_->Poll(
            [&](const State& q) {
                const Window& w = q.windows.at(kDiagram);
                return ShowsAround(w, text, around) && w.caretShown && w.hasTypingBox && w.sheet.Holds(w.typingBox);
            },
            kPatience);
        const Window w = Shown();
        EXPECT_TRUE(typed) << "the box " << Where(w.typingBox) << " on the sheet " << Where(w.sheet) << " shows \""
                           << w.inView << "\"" << (w.caretShown ? "" : " without its caret") << ", not \"" << text << "\"";
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + shot));
        if (!typed || !EndTyping())
            return false;
        // Lines drawn where the box stood: each within it, give or take a pixel.
        const Pane box{w.typingBox.left - 2, w.typingBox.top - 2, w.typingBox.right + 2, w.typingBox.bottom + 2};
        std::string drawn;
        bool onSheet = false;
        const bool whole = p_->Poll(
            [&](const State& q) {
                const Window& now = q.windows.at(kDiagram);
                std::vector<Window::SheetText> lines;
                for (const Window::SheetText& d : now.sheetTexts)
                    if (box.Holds(d.box))
                        lines.push_back(d);
                std::sort(lines.begin(), lines.end(),
                          [](const Window::SheetText& a, const Window::SheetText& b) { return a.box.top < b.box.top; });
                drawn.clear();
                onSheet = true;
                for (const Window::SheetText& d : lines) {
                    drawn += (drawn.empty() || around > 0 ? "" : "\n") + d.text;
                    onSheet = onSheet && now.sheet.Holds(d.box) && (around > 0 || d_->Canvas().Holds(d.box));
                }
                return drawn == text && onSheet;
            },
            kPatience);
        EXPECT_TRUE(whole) << "drawn where the box " << Where(box) << " stood: \"" << drawn << "\""
                           << (onSheet ? "" : ", not all of it on the sheet and in view");
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + shot.substr(0, shot.size() - 4) + "_drawn.png"));
        return whole;
    }
    // A place of the canvas (its own coordinates) dx, dy from the sheet's top left corner, or from
    // its right or lower edge for a negative dx or dy.
    std::pair<int, int> OnSheet(int dx, int dy)
    {
        const Pane& sheet = Shown().sheet;
        const Pane& canvas = d_->Canvas();
        return {(dx >= 0 ? sheet.left + dx : sheet.right + dx) - canvas.left,
                (dy >= 0 ? sheet.top + dy : sheet.bottom + dy) - canvas.top};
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

// Near each edge of the sheet at 100 %: a class's name centred on a class at the left edge; a text
// typed on three lines at the lower edge; a relation's name of five lines, centred on the relation,
// at the upper edge; four lines of 60 characters begun near the right edge, and a line of 300
// characters there, wider than the sheet, which the box wraps at the sheet's edge as it is drawn.
TEST_F(GtkTypingBox, NearEachEdgeOfTheSheetTheBoxStaysOnItAndTheTextIsDrawnWhole)
{
    auto at = OnSheet(12, 120);
    ASSERT_TRUE(Begin(2, at.first, at.second));
    TypeAndEnd("Strongroom of the Bank Vault", "gtk_typing_edge_left.png");

    // Two classes at the upper edge, an association between them, named while it is selected.
    ASSERT_TRUE(d_->PlaceClass(0, 80, 30, "Teller"));
    ASSERT_TRUE(d_->PlaceClass(0, 380, 30, "Till"));
    ASSERT_TRUE(d_->Relate(0, 80, 30, 380, 30));
    ASSERT_TRUE(d_->Select(230, 30));
    TypeAndEnd("one\ntwo\nthree\nfour\nfive", "gtk_typing_edge_top.png");

    ASSERT_TRUE(ShowEdge(false));
    at = OnSheet(150, -20);
    ASSERT_TRUE(Begin(1, at.first, at.second));
    TypeAndEnd("first line\nsecond line\nthird line", "gtk_typing_edge_bottom.png");

    ASSERT_TRUE(ShowEdge(true));
    at = OnSheet(-60, -300);
    ASSERT_TRUE(Begin(1, at.first, at.second));
    std::string lines;
    for (char c : std::string("abcd"))
        lines += (lines.empty() ? "" : "\n") + std::string(60, c);
    TypeAndEnd(lines, "gtk_typing_edge_right.png");
    at = OnSheet(-100, -120);
    ASSERT_TRUE(Begin(1, at.first, at.second));
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += "word " + std::to_string(1000 + i).substr(1) + " ";
    TypeAndEnd(wide.substr(0, 300) + "end", "gtk_typing_edge_wide.png", 12);
    EXPECT_TRUE(p_->Exit(kDiagram));
}

// Zoomed out (95 %, then 90 %), where the grey beyond the drawing shows: a text begun 12 pixels
// from the drawing's right edge and typed 40 characters long shows whole with its caret and is
// drawn whole on the sheet; so is a class's name near the lower right corner.
TEST_F(GtkTypingBox, ZoomedOutTheBoxStaysOnTheDrawingAndTheTextIsDrawnWhole)
{
    int y = 60;
    for (const char* zoom : {"95", "90"}) {
        SCOPED_TRACE(std::string(zoom) + " %");
        ASSERT_TRUE(p_->Choose(kDiagram, 20321, 20119));   // View, Zoom Out
        ASSERT_TRUE(ShowEdge(true));
        auto at = OnSheet(-12, y);
        y += 60;
        ASSERT_TRUE(Begin(1, at.first, at.second));
        TypeAndEnd("forty characters typed at the edge: 1234", std::string("gtk_typing_zoomed_") + zoom + ".png");
    }
    ASSERT_TRUE(ShowEdge(false));
    const auto at = OnSheet(-40, -40);
    ASSERT_TRUE(Begin(2, at.first, at.second));
    TypeAndEnd("Strongroom of the Bank", "gtk_typing_zoomed_corner.png");
    EXPECT_TRUE(p_->Exit(kDiagram));
}

}  // namespace
