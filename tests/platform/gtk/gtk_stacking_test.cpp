// Which of the real program's windows stand in front, as the window manager stacks them (run under
// scripts/xvfb-test.sh, with openbox): the task window clicked stays behind the project manager and
// the diagrams, the console opened at start-up stands in front of the task window, a question
// stays in front and keeps the keys while the user clicks another of the program's windows, and
// the console that the refusal of a damaged data source brought up stays in front after the
// refusal's OK, its long line shown whole (gtk_stacking_refusal-*.png, the boxes;
// gtk_stacking_refusal_console.png, after them). The program is driven with xdotool; the stacking
// and the active window are the window manager's own (_NET_CLIENT_LIST_STACKING,
// _NET_ACTIVE_WINDOW on the root window).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kMgr = Program::kManager;

// A place of the window of that title that no window stacked over it covers, frames included:
// where a user's click reaches it. False when there is none.
bool Uncovered(const std::string& title, bool dialog, int* x, int* y)
{
    const std::vector<Managed> stack = Stacking();
    const int at = StackedAt(stack, title, dialog);
    if (at < 0)
        return false;
    const ScreenBox b = WindowBox(stack[static_cast<size_t>(at)].id);
    std::vector<ScreenBox> over;
    for (size_t k = static_cast<size_t>(at) + 1; k < stack.size(); ++k) {
        ScreenBox o = WindowBox(stack[k].id);
        over.push_back(ScreenBox{o.x - 10, o.y - 40, o.width + 20, o.height + 50});
    }
    for (int py = b.y + b.height - 15; py > b.y + 40; py -= 15)
        for (int px = b.x + b.width - 15; px > b.x + 10; px -= 15) {
            bool covered = false;
            for (const ScreenBox& o : over)
                covered = covered || o.Holds(px, py);
            if (!covered) {
                *x = px;
                *y = py;
                return true;
            }
        }
    return false;
}

// Whether every one of the windows stands in front of the task window.
bool InFrontOfTask(const std::vector<Managed>& stack, const std::vector<std::string>& titles)
{
    const int task = StackedAt(stack, kTask);
    if (task < 0)
        return false;
    for (const std::string& t : titles)
        if (StackedAt(stack, t) <= task)
            return false;
    return true;
}

// The user clicks where the window of that title shows, once the program's windows are settled,
// and the window manager makes it active.
bool ClickOn(Program& p, const std::string& title)
{
    int x = 0, y = 0;
    if (!p.WaitFor("the windows settled", Program::AllSettled))
        return false;
    if (!Uncovered(title, false, &x, &y)) {
        ADD_FAILURE() << "no place of " << title << " shows: " << StackingText(Stacking());
        return false;
    }
    Click(x, y);
    const gint64 until = Deadline();
    while (ActiveTitle() != title) {
        if (g_get_monotonic_time() > until) {
            ADD_FAILURE() << title << " did not become active: " << ActiveTitle();
            return false;
        }
        g_usleep(50000);
    }
    return true;
}

// Whether cond holds all the time given (seconds), looked at every tenth of a second; the last
// stacking read is left in stack.
bool Holds(std::vector<Managed>* stack, const std::function<bool(const std::vector<Managed>&)>& cond, double seconds)
{
    const gint64 until = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    do {
        *stack = Stacking();
        if (!cond(*stack))
            return false;
        g_usleep(100000);
    } while (g_get_monotonic_time() < until);
    return true;
}

// The text of a window's text area as a screenshot shows it.
struct TextArea {
    int left = 0, top = 0, right = 0, bottom = 0;   // the white area, right and bottom excluded
    std::vector<int> lines;                         // the top row of each line of text in it
    int inkRight = -1;                              // the rightmost column that shows text
};

// The white text area around (x, y) in the screenshot at path, and the lines of dark text in it.
// The first columns, where the caret blinks, are left out.
TextArea TextIn(const std::string& path, int x, int y)
{
    TextArea a;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (pb == nullptr)
        return a;
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const int width = gdk_pixbuf_get_width(pb), height = gdk_pixbuf_get_height(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    auto at = [&](int px_x, int px_y) { return px + px_y * stride + px_x * n; };
    auto white = [&](int px_x, int px_y) {
        if (px_x < 0 || px_y < 0 || px_x >= width || px_y >= height)
            return false;
        const guchar* p = at(px_x, px_y);
        return p[0] > 250 && p[1] > 250 && p[2] > 250;
    };
    auto dark = [&](int px_x, int px_y) {
        const guchar* p = at(px_x, px_y);
        return p[0] + p[1] + p[2] < 3 * 128;
    };
    for (a.right = x; white(a.right, y); ++a.right) {
    }
    for (a.left = x; white(a.left - 1, y); --a.left) {
    }
    for (a.bottom = y; white(x, a.bottom); ++a.bottom) {
    }
    for (a.top = y; white(a.left + 1, a.top - 1); --a.top) {
    }
    bool inLine = false;
    for (int row = a.top; row < a.bottom; ++row) {
        bool ink = false;
        for (int col = a.left + 8; col < a.right; ++col)
            if (dark(col, row)) {
                ink = true;
                a.inkRight = std::max(a.inkRight, col);
            }
        if (ink && !inLine)
            a.lines.push_back(row);
        inLine = ink;
    }
    g_object_unref(pb);
    return a;
}

TEST(GtkStacking, TheTaskWindowClickedStaysBehindTheManagerAndTheDiagrams)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    Program p(prog, probe);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    ASSERT_TRUE(p.OpenDocument(1, kObjects));
    const std::vector<std::string> documents = {kMgr, kClasses, kObjects};
    std::vector<Managed> stack;

    // A click on the task window's empty area brings it to the front with its documents before it.
    ASSERT_TRUE(ClickOn(p, kTask));
    EXPECT_TRUE(WaitStacking(&stack, [&](const auto& s) { return InFrontOfTask(s, documents); }))
        << StackingText(stack);
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_stacking_task_clicked.png"));

    // So does a click on its menu bar while a diagram is active.
    ASSERT_TRUE(p.ToFront(kClasses, "the class diagram in front"));
    ASSERT_TRUE(p.WaitFor("the task window's Edit menu", [](const State& q) {
        return Program::Has(q, kTask, 32025) && Program::Item(q, kTask, 32025).shown;
    }));
    Click(p.Menu(kTask, 32025));
    EXPECT_TRUE(p.WaitFor("the Edit menu open", [](const State& q) { return Program::Item(q, kTask, 32031).shown; }));
    EXPECT_TRUE(WaitStacking(&stack, [&](const auto& s) {
        return ActiveTitle() == kTask && InFrontOfTask(s, documents);
    })) << StackingText(stack);
    Xdo({"key", "Escape"});
    p.Raise(kMgr);
    EXPECT_TRUE(p.Exit(kMgr));
}

TEST(GtkStacking, TheConsoleAtStartUpAndItsQuestionStandInFront)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string cfg = root.Path() + "/user.cfg";
    TempDir::Spit(cfg, "[Console]\nl CnslAtStartup=1\n[Config]\nl SaveOnExit=0\n");
    Program p(prog, probe, cfg);
    std::vector<Managed> stack;

    // The console opened at start-up stands in front of the task window, and stays there when the
    // user clicks the task window.
    ASSERT_TRUE(p.WaitFor("the console and the task window", [](const State& q) {
        return q.windows.count("Console") && q.windows.at("Console").shown && q.windows.count(kTask) &&
               q.windows.at(kTask).shown;
    }));
    EXPECT_TRUE(WaitStacking(&stack, [](const auto& s) { return InFrontOfTask(s, {"Console"}); }))
        << StackingText(stack);
    ASSERT_TRUE(ClickOn(p, kTask));
    EXPECT_TRUE(WaitStacking(&stack, [](const auto& s) { return InFrontOfTask(s, {"Console"}); }))
        << StackingText(stack);

    // Typed into, the console asks whether to save its changes when it is closed.
    ASSERT_TRUE(p.OpenProject());
    // The user moves the console aside, so that the manager shows beside it.
    Xdo({"search", "--name", "^Console$", "windowmove", "--sync", "560", "420"});
    ASSERT_TRUE(p.ToFront("Console", "the console in front"));
    ASSERT_TRUE(p.Keys("Console", {"type", "--delay", "30", "note"}));
    // The typing, a change to save, is taken before the window manager's close.
    ASSERT_TRUE(p.WaitFor("the note typed", [](const State& q) {
        return q.windows.count("Console") && q.windows.at("Console").typing.find("note") != std::string::npos;
    }));
    ASSERT_TRUE(p.Keys("Console", {"key", "alt+F4"}));
    ASSERT_TRUE(p.WaitFor("the question", [](const State& q) {
        return q.question && q.qx >= 0 && q.questionText == "Save changes to \"Console\" before closing?";
    }));
    auto questionOnTop = [](const std::vector<Managed>& s) {
        return !s.empty() && s.back().title == "Question" && ActiveTitle() == "Question";
    };
    EXPECT_TRUE(WaitStacking(&stack, questionOnTop)) << StackingText(stack);

    // A click on the project manager brings it up, but the question comes back in front of it
    // with the keys.
    int x = 0, y = 0;
    ASSERT_TRUE(p.WaitFor("the windows settled", Program::AllSettled));
    ASSERT_TRUE(Uncovered(kMgr, false, &x, &y)) << StackingText(Stacking());
    const unsigned long clicked = ServerTime();
    Click(x, y);
    // The window manager passes the click on once it has acted on it.
    ASSERT_TRUE(p.WaitFor("the click taken", [clicked](const State& q) { return q.input >= clicked; }));
    EXPECT_TRUE(WaitStacking(&stack, questionOnTop)) << StackingText(stack) << "; active: " << ActiveTitle();
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_stacking_question.png"));
    // Escape, the question's Cancel, keeps the console open.
    ASSERT_TRUE(p.QuestionKeys({"key", "Escape"}));
    EXPECT_TRUE(p.WaitFor("the question to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_TRUE(p.s.windows.count("Console") && p.s.windows.at("Console").shown);
}

// The user's data source has a damaged record index: start-up refuses it with a box, and the
// console comes up with the line that explains it, naming the index. After the boxes' OK the
// console stands in front and keeps the keys, its line read whole in the window (wrapped, not cut
// at the edge), until the user clicks another window.
TEST(GtkStacking, TheConsoleThatARefusalBroughtUpStaysInFrontWithItsLineWhole)
{
    if (std::string why = Unfit(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir root;
    const std::string prog = root.Path() + "/prog", probe = root.Path() + "/probe", cfg = root.Path() + "/user.cfg";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_FALSE(TempDir::Scramble(prog + "/db/sampledb/datasrc.ix", 40, 120).empty());
    TempDir::Spit(cfg, "[Config]\nl SaveOnExit=0\n");
    Program p(prog, probe, cfg);
    ASSERT_TRUE(p.WaitFor("the refusal", [](const State& q) {
        return q.question && q.qx >= 0 && q.questionText == "Database validation failed";
    }));
    const std::vector<std::string> boxes = Boxes(p, ShotDir() + "/gtk_stacking_refusal", 2);
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    ASSERT_FALSE(p.s.question) << p.s.questionText;

    auto consoleInFront = [](const std::vector<Managed>& s) {
        return InFrontOfTask(s, {"Console"}) && ActiveTitle() == "Console";
    };
    std::vector<Managed> stack;
    EXPECT_TRUE(WaitStacking(&stack, consoleInFront)) << StackingText(stack) << "; active: " << ActiveTitle();
    EXPECT_TRUE(Holds(&stack, consoleInFront, 2)) << StackingText(stack) << "; active: " << ActiveTitle();

    // The explanation runs over several lines of the console, none of them cut at its right edge:
    // judged on a picture taken once the console shows its text.
    const std::string shot = ShotDir() + "/gtk_stacking_refusal_console.png";
    ASSERT_TRUE(p.ShotDrawn(shot, [](const State& q) { return q.windows.count("Console") && q.windows.at("Console").shown; }));
    const gtkprobe::Window console = p.s.windows.at("Console");
    const TextArea text = TextIn(shot, console.x, console.y);
    EXPECT_GT(text.right - text.left, 200) << "no text area at the console's centre";
    EXPECT_GE(text.lines.size(), 2u) << "one line, cut at the edge";
    EXPECT_LT(text.inkRight, text.right - 8) << "text reaches the right edge at " << text.inkRight << " of "
                                             << text.left << "-" << text.right;

    // A click on the task window gives it the keys, and the console does not take them back.
    ASSERT_TRUE(ClickOn(p, kTask));
    EXPECT_TRUE(Holds(&stack, [](const auto&) { return ActiveTitle() == kTask; }, 1.5)) << ActiveTitle();
}

}  // namespace
