// A Has relation's specification closed with OK in the real program on an X display, with the
// sample data source beside it: the user places classes, draws Has relations between them across,
// down and aslant, opens each relation's Has Relation Specification with a double click on the
// line and closes it with OK, once as it opened and once with roles, cardinalities and the
// Cardinality and Has By displays changed. After each OK the diagram on the screen is, pixel for
// pixel, what View > Refresh then shows: no pixel of the dialog, of the line or of its adornments
// stays behind inside a class or on the sheet. xdotool acts; the driver's probe file tells where
// panes and controls are; screenshots of the root window show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Cars";

// Where the probe shows the control with this id (the relation dialog's edits all start empty, so
// the probe's list by shown text cannot tell them apart).
Spot ControlById(Program& r, int id)
{
    Spot c;
    r.Poll(
        [&](const State& q) {
            auto it = q.controlsById.find(id);
            if (it == q.controlsById.end() || !it->second.shown)
                return false;
            c = it->second;
            return true;
        },
        5);
    return c;
}

// The pixels of two screenshots that differ within a rectangle of the root window: how many, and
// the rectangle around them.
struct Difference {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    std::string Text() const
    {
        if (count == 0)
            return "none";
        return std::to_string(count) + " pixels within (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
               std::to_string(right) + "," + std::to_string(bottom) + ")";
    }
};

Difference Compare(const std::string& a, const std::string& b, const Pane& r)
{
    Difference d;
    // The rectangle as far as it lies on the screen, which the screenshots hold whole.
    GdkWindow* root = gdk_get_default_root_window();
    const int left = std::max(0, r.left), top = std::max(0, r.top);
    const int right = std::min(r.right, gdk_window_get_width(root));
    const int bottom = std::min(r.bottom, gdk_window_get_height(root));
    const int width = right - left;
    const std::vector<guchar> pa = ShotPixels(a, left, top, right, bottom);
    const std::vector<guchar> pb = ShotPixels(b, left, top, right, bottom);
    if (pa.empty() || pa.size() != pb.size() || width <= 0 || pa.size() % (3 * size_t(width)) != 0) {
        ADD_FAILURE() << "cannot read " << a << " or " << b << " whole over the rectangle";
        d.count = -1;
        return d;
    }
    for (size_t i = 0; i < pa.size(); i += 3) {
        if (pa[i] == pb[i] && pa[i + 1] == pb[i + 1] && pa[i + 2] == pb[i + 2])
            continue;
        const int x = left + int(i / 3 % size_t(width)), y = top + int(i / 3 / size_t(width));
        ++d.count;
        d.left = std::min(d.left, x);
        d.top = std::min(d.top, y);
        d.right = std::max(d.right, x);
        d.bottom = std::max(d.bottom, y);
    }
    return d;
}

using GtkHasRelation = DrivenTest;

TEST_F(GtkHasRelation, TheDiagramAfterTheSpecificationsOKIsWhatViewRefreshShows)
{
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    const std::string probe = root.Path() + "/probe";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, probe);
    ASSERT_TRUE(r.OpenNewDiagram(20304, "Cars", kDiagram));
    // The diagram window moved to the right, below the place where the specification opens, so
    // that the classes and relations lie outside the dialog: what the dialog covered is painted
    // again anyway, and only the relation's own repainting puts right what lies beyond it.
    DiagramWindow d(r, kDiagram);
    ASSERT_TRUE(d.Find());
    Xdo({"search", "--name", std::string("^") + kDiagram + "$", "windowmove", "--sync", "640", "380"});
    ASSERT_TRUE(r.WaitFor("the diagram window moved and settled", [](const State& q) {
        auto p = q.panes.find(std::string(kDiagram) + ": Canvas");
        return Program::Settled(q, kDiagram) && p != q.panes.end() && p->second.left > 640 && p->second.top > 380;
    }));
    ASSERT_TRUE(d.Find());
    const Pane& canvas = d.Canvas();

    // A whole with parts across, down and aslant from it, joined by Has relations (the relation
    // group's third sub-item).
    const int wx = 130, wy = 110;
    ASSERT_TRUE(d.PlaceClass(0, wx, wy, "Car"));
    ASSERT_TRUE(d.PlaceClass(0, 430, wy, "Engine"));
    ASSERT_TRUE(d.PlaceClass(0, wx, 330, "Wheel"));
    ASSERT_TRUE(d.PlaceClass(0, 430, 330, "Seat"));
    ASSERT_TRUE(d.Relate(2, wx, wy, 430, wy));
    ASSERT_TRUE(d.Relate(2, wx, wy, wx, 330));
    ASSERT_TRUE(d.Relate(2, wx, wy, 430, 330));
    EXPECT_TRUE(d.SelectNothing());
    ASSERT_TRUE(ShotSettled(dir + "/gtk_has_spec_drawn.png"));

    // The specification of the relation through (x, y), opened with a double click on the line;
    // change (when set) fills the end texts and turns the Has By display on; then OK. The canvas as it
    // then shows is compared with what View > Refresh shows.
    const Pane sheet{canvas.left, canvas.top, canvas.right, canvas.bottom};
    int road = 0;
    const auto okThenRefresh = [&](int x, int y, bool change, const std::string& what) {
        SCOPED_TRACE(what);
        ++road;
        ASSERT_TRUE(d.SelectNothing());
        d.DoubleClickAt(x, y);
        if (!r.WaitFor("the Has Relation Specification", [](const State& q) {
                return q.modal == 1 && q.controls.count("More...") && q.controls.at("More...").shown &&
                       q.controls.count("OK") && q.controls.at("OK").shown && Program::ModalTakesKeys(q);
            }))
            return;
        if (change) {
            // Cardinality 13 (source) and 14 (target), roles 16 and 17, shown by the Cardinality
            // display that a new relation has on; the Has By display 38 turned on.
            for (const auto& [id, text] : {std::pair<int, const char*>{13, "1"}, {14, "0..n"}, {16, "owner"},
                                           {17, "part"}}) {
                ASSERT_TRUE(r.ClickToType(id));
                ASSERT_TRUE(r.ModalKeys({"key", "ctrl+a"}));
                ASSERT_TRUE(r.TypeInto(text, [id = id](const State& q) {
                    return q.texts.count(id) != 0 ? q.texts.at(id) : std::string();
                }));
            }
            Click(ControlById(r, 38));
        }
        if (road == 4) {
            EXPECT_TRUE(ShotSettled(dir + "/gtk_has_spec_dialog.png"));
        }
        ASSERT_TRUE(r.ClickButton("OK"));
        if (!r.WaitFor("the specification to close", [](const State& q) { return q.modal == 0; }))
            return;
        const std::string ok = dir + "/gtk_has_spec_ok_" + std::to_string(road) + ".png";
        ASSERT_TRUE(r.ShotDrawn(ok));
        ASSERT_TRUE(r.Choose(kDiagram, 20321, 20123));
        const std::string refreshed = dir + "/gtk_has_spec_refreshed_" + std::to_string(road) + ".png";
        ASSERT_TRUE(r.ShotDrawn(refreshed));
        const Difference diff = Compare(ok, refreshed, sheet);
        EXPECT_EQ(diff.count, 0) << "pixels that differ from View > Refresh after OK: " << diff.Text() << " (canvas at "
                              << canvas.left << "," << canvas.top << "; " << ok << ", " << refreshed << ")";
    };
    okThenRefresh((wx + 430) / 2, wy, false, "across, unchanged");
    okThenRefresh(wx, (wy + 330) / 2, false, "down, unchanged");
    okThenRefresh((wx + 430) / 2, (wy + 330) / 2, false, "aslant, unchanged");
    okThenRefresh((wx + 430) / 2, wy, true, "across, changed");
    okThenRefresh(wx, (wy + 330) / 2, true, "down, changed");
    okThenRefresh((wx + 430) / 2, (wy + 330) / 2, true, "aslant, changed");
    // Once more unchanged, with the end texts and adornments now shown.
    okThenRefresh((wx + 430) / 2, wy, false, "across, shown texts unchanged");
    EXPECT_TRUE(r.Exit(kDiagram));
}

// The sample's "The Bank" with its category checked out: the user opens the Has Relation
// Specification of the "accounts" line (its name selected), types a name of two lines, Shift+Return
// between them, and presses Return, which in the Name field presses OK; File > Save, Exit.
// After a restart the diagram shows the two lines (gtk_has_spec_two_lines_diagram.png) and the
// field holds them as typed (copied from it to the clipboard; gtk_has_spec_two_lines.png).
TEST_F(GtkHasRelation, ANameOfTwoLinesIsKeptAcrossASaveAndARestart)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    // A double click on the "accounts" line, between its name and Bank.
    const auto openSpec = [&](Program& r) {
        DiagramWindow d(r, kClasses);
        return d.Find() && d.OpenSpec(SamplePx(37000), SamplePx(10000), "Has Relation Specification");
    };
    {
        Program r(prog, root.Path() + "/probe");
        ASSERT_TRUE(r.OpenProject());
        ASSERT_TRUE(r.CheckOut());
        ASSERT_TRUE(r.OpenDocument(0, kClasses));
        ASSERT_TRUE(openSpec(r));
        ASSERT_TRUE(r.ModalKeys({"type", "--delay", "30", "owned"}));
        ASSERT_TRUE(r.ModalKeys({"key", "shift+Return"}));
        ASSERT_TRUE(r.ModalKeys({"type", "--delay", "30", "accounts"}));
        ASSERT_TRUE(r.WaitFor("the typed name", [](const State& q) {
            return q.texts.count(4) && q.texts.at(4) == "owned accounts";
        }));
        ASSERT_TRUE(r.ModalKeys({"key", "Return"}));
        ASSERT_TRUE(r.WaitFor("Return to press OK", [](const State& q) { return q.modal == 0; }));
        ASSERT_TRUE(r.Choose(kClasses, 32000, 32004));
        EXPECT_TRUE(r.Exit(kClasses));
    }
    Program r(prog, root.Path() + "/probe2");
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_has_spec_two_lines_diagram.png"));
    ASSERT_TRUE(openSpec(r));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_has_spec_two_lines.png"));
    ASSERT_TRUE(r.ClickToType(4));
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    ASSERT_TRUE(r.ModalKeys({"key", "ctrl+a", "key", "ctrl+c"}));
    std::string copied;
    EXPECT_TRUE(r.Poll([&](const State&) {
        gchar* t = gtk_clipboard_wait_for_text(cb);
        copied = t != nullptr ? t : "";
        g_free(t);
        return copied.rfind("owned", 0) == 0;
    }, kPatience)) << "the clipboard holds \"" << copied << "\"";
    EXPECT_EQ(copied, "owned\naccounts");
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(r.Exit(kClasses));
}

// "Sans 16" on a 1024 x 768 screen (the desktop's font given to the program by its settings, the
// work area made smaller by a dock): the Has Relation Specification of the sample's "accounts" is
// higher than the work area and scrolls, Cancel out of view as it opens.
// At opening, after Shift+Tab to Cancel (the view scrolled down, gtk_has_spec_sans16_cancel.png)
// and Tab back to Name (gtk_has_spec_sans16_name.png), and after Tab through every stop round to
// Name again (gtk_has_spec_sans16_round.png), the labels "Name:", "Definition:", "Cardinality:"
// and "Roles:" and the start of the focused Name field are in view.
TEST_F(GtkHasRelation, TheNameShowsWithItsLabelAtEveryTabAsAtOpening)
{
    SmallerWorkArea smaller(1024, 768);
    const gint64 until = Deadline();
    while ((WorkArea().right > 1024 || WorkArea().bottom > 768) && g_get_monotonic_time() < until)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    ASSERT_TRUE(WorkArea().right <= 1024 && WorkArea().bottom <= 768)
        << "the window manager keeps the whole screen as the work area";
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir((root.Path() + "/config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root.Path() + "/config/gtk-3.0").c_str(), 0755), 0);
    std::ofstream(root.Path() + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name = Sans 16\n";
    Program r(prog, root.Path() + "/probe", Program::Environment{{{"XDG_CONFIG_HOME", root.Path() + "/config"}}});
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    DiagramWindow d(r, kClasses);
    ASSERT_TRUE(d.Find());
    const std::string spec = "Has Relation Specification";
    ASSERT_TRUE(d.OpenSpec(SamplePx(37000), SamplePx(10000), spec));

    constexpr int kName = 4, kCancel = 28;
    const std::pair<int, const char*> labels[] = {{3, "Name:"}, {5, "Definition:"}, {12, "Cardinality:"}, {15, "Roles:"}};
    const auto focus = [&](const State& q) {
        auto w = q.windows.find(spec);
        return w != q.windows.end() ? w->second.focus : -1;
    };
    // The focused Name field shows whole with the four labels in the view, the dialog settled.
    const auto nameInView = [&](const State& q) {
        auto w = q.windows.find(spec);
        if (!Program::Settled(q, spec) || !w->second.scrolled || focus(q) != kName || !q.boxes.count(kName))
            return false;
        const Pane& v = w->second.view;
        for (const auto& [id, text] : labels)
            if (!q.boxes.count(id) || !v.Holds(q.boxes.at(id)))
                return false;
        const Pane& name = q.boxes.at(kName);
        return v.Holds(name);
    };
    // What the view and the labels show, for a failure.
    const auto where = [&] {
        const State& q = r.s;
        std::ostringstream out;
        auto w = q.windows.find(spec);
        if (w != q.windows.end())
            out << "focus on " << w->second.focus << ", view (" << w->second.view.left << "," << w->second.view.top
                << ")-(" << w->second.view.right << "," << w->second.view.bottom << ")";
        for (const auto& [id, text] : labels)
            if (q.boxes.count(id))
                out << "; \"" << text << "\" at (" << q.boxes.at(id).left << "," << q.boxes.at(id).top << ")";
        if (q.boxes.count(kName))
            out << "; Name at (" << q.boxes.at(kName).left << "," << q.boxes.at(kName).top << ")";
        return out.str();
    };

    ASSERT_TRUE(r.Poll(nameInView, kPatience)) << "at opening: " << where();
    EXPECT_TRUE(r.s.boxes.count(kCancel) && r.s.boxes.at(kCancel).bottom > r.s.windows.at(spec).view.bottom)
        << "at this font Cancel lies below the view as the dialog opens";
    ASSERT_TRUE(r.ModalKeys({"key", "shift+Tab"}));
    ASSERT_TRUE(r.WaitFor("Cancel focused and in view", [&](const State& q) {
        return Program::Settled(q, spec) && focus(q) == kCancel && q.boxes.count(kCancel) &&
               q.windows.at(spec).view.Holds(q.boxes.at(kCancel));
    }));
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_has_spec_sans16_cancel.png"));
    EXPECT_FALSE(r.s.windows.at(spec).view.Holds(r.s.boxes.at(3))) << "the view scrolled down for Cancel: " << where();
    ASSERT_TRUE(r.ModalKeys({"key", "Tab"}));
    ASSERT_TRUE(r.WaitFor("the focus back on Name", [&](const State& q) { return focus(q) == kName; }));
    EXPECT_TRUE(r.Poll(nameInView, kPatience)) << "after Shift+Tab, Tab: " << where();
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_has_spec_sans16_name.png"));

    // Tab through every stop, each reached in turn, round to Name: Cancel is the last before it.
    std::vector<int> stops;
    for (int was = kName; stops.size() < 40;) {
        ASSERT_TRUE(r.ModalKeys({"key", "Tab"}));
        if (!r.WaitFor("the focus to move on from " + std::to_string(was), [&](const State& q) {
                return focus(q) != was && focus(q) != -1;
            }))
            break;
        was = focus(r.s);
        if (was == kName)
            break;
        stops.push_back(was);
    }
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back(), kCancel);
    EXPECT_GE(stops.size(), 20u) << "Tab stops other than Name";
    EXPECT_TRUE(r.Poll(nameInView, kPatience)) << "after a round of Tab: " << where();
    EXPECT_TRUE(Shot(ShotDir() + "/gtk_has_spec_sans16_round.png"));
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(r.Exit(kClasses));
}

}  // namespace
