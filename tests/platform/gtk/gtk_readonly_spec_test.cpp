// Specifications a user may only read, in the real program on an X display with a window manager:
// without the category checked out, the sample's "The Bank" opens the Has Relation Specification of
// its "accounts" line, the Inheritance Relation Specification of its inheritance line and, from
// the attribute list of class Bank's Class Specification, the Has Relation Specification again;
// "Paying Interest" opens the Object Specification of an object. Each opens read-only and Escape
// closes it. GLib's criticals are fatal in these tests: a dialog that left GTK a widget it had
// freed ends the program, and the test with it. A screenshot (gtk_readonly_has_spec.png) shows the
// read-only Has Relation Specification over the diagram.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_probe.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

using GtkReadOnlySpecs = DrivenTest;

TEST_F(GtkReadOnlySpecs, OpenAndCloseWithEscapeWithoutAWordFromGtk)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    DiagramWindow classes(r, kClasses);
    ASSERT_TRUE(classes.Find());

    // Opens the specification titled title with a double click at (x, y) of the canvas, then
    // closes it with Escape.
    const auto openAndEscape = [&](DiagramWindow& d, int x, int y, const std::string& title, const std::string& shot) {
        SCOPED_TRACE(title);
        if (!d.OpenSpec(x, y, title))
            return false;
        if (!shot.empty()) {
            EXPECT_TRUE(ShotSettled(ShotDir() + "/" + shot));
        }
        if (!r.ModalKeys({"key", "Escape"}))
            return false;
        return r.WaitFor(title + " closed", [](const State& q) { return q.modal == 0; });
    };

    // The Has line between its name and Bank, the inheritance line halfway down.
    ASSERT_TRUE(openAndEscape(classes, SamplePx(37000), SamplePx(10000), "Has Relation Specification",
                              "gtk_readonly_has_spec.png"));
    ASSERT_TRUE(openAndEscape(classes, SamplePx(12000), SamplePx(21500), "Inheritance Relation Specification", ""));

    // Bank's Class Specification, and from its attribute list the relation that the attribute
    // stands for.
    ASSERT_TRUE(classes.SelectNothing());
    classes.DoubleClickAt(SamplePx(44000), SamplePx(10000));
    std::string row;
    ASSERT_TRUE(r.WaitFor("Bank's Class Specification with its attribute", [&](const State& q) {
        for (const auto& [text, spot] : q.rows)
            if (text.find("accounts") != std::string::npos && spot.shown) {
                row = text;
                return q.modal == 1;
            }
        return false;
    }));
    const Spot at = r.s.rows[row];
    DoubleClick(at.x, at.y);
    ASSERT_TRUE(r.WaitFor("the attribute's Has Relation Specification", [](const State& q) {
        auto w = q.windows.find("Has Relation Specification");
        return q.modal == 2 && w != q.windows.end() && w->second.shown && w->second.front && w->second.active;
    }));
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("back in the Class Specification", [](const State& q) {
        auto w = q.windows.find("Class Specification");
        return q.modal == 1 && w != q.windows.end() && w->second.front && w->second.active;
    }));
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("the Class Specification closed", [](const State& q) { return q.modal == 0; }));

    // The bank object of "Paying Interest".
    ASSERT_TRUE(r.OpenDocument(1, kObjects));
    DiagramWindow objects(r, kObjects);
    ASSERT_TRUE(objects.Find());
    ASSERT_TRUE(openAndEscape(objects, SamplePx(12000), SamplePx(12000), "Object Specification", ""));

    EXPECT_TRUE(r.Exit(kObjects));
}

}  // namespace
