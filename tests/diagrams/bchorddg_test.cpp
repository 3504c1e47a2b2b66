/*
 * Drives the attribute order dialog and the class specification dialog through a scripted idle
 * hook, then checks what they showed and what they left behind. Script installs a hook that runs
 * the next step against the dialog window on each idle call, so clicks and list reads happen
 * inside Create, and each test then checks that every step ran. Message boxes take their answers
 * from the fixture's queued responses. The changed flag starts at 7 so that a written 0 or 1
 * shows. InheritedDlg connects the class to a superclass by an inheritance relation for the
 * inherited attribute and operation views.
 */
#include "diagrams/bchorddg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "diagrams/bchspcdg.h"
#include "foundation/error.h"
#include "platform/toolkit/drive.h"

using ::testing::ElementsAre;

namespace {

class OrderDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Toolkit seam, pending error and registrations are set up fresh before the responder goes
        // in, so no question, hook or error from an earlier test carries over.
        xvtp_reset();
        gError.Clear();
        RegisterBchClsRelClasses();
        xvtp_set_responder(&answers);
    }
    void TearDown() override
    {
        // The hook captures this, so it is removed before the fixture goes away.
        xvtp_set_idle_hook(nullptr);
        xvtp_reset();
        gError.Clear();
    }
    void Script(std::vector<std::function<void(WINDOW)>> s)
    {
        // Replacing the steps and rewinding next lets one test run several scripts in turn, as the
        // looping tests do.
        steps = std::move(s);
        next = 0;
        xvtp_set_idle_hook([this](WINDOW dlg) {
            // Once every step has run, the hook returns false and runs nothing more; next counts
            // the steps taken.
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static std::vector<std::string> Lines(WINDOW d, int id)
    {
        std::vector<std::string> r;
        char buf[256];
        for (int i = 0; i < xvt_list_count_all(Ctl(d, id)); ++i)
            r.push_back(xvt_list_get_elt(Ctl(d, id), i, buf, sizeof buf));
        return r;
    }
    static DVBchClsAttr* Attr(const char* name)
    {
        auto* a = new DVBchClsAttr;
        a->SetName(name);
        return a;
    }
    static std::vector<std::string> Names(const DVBchClsAttrCol& col)
    {
        std::vector<std::string> r;
        for (DVBchClsAttr* a = col.First(); a != nullptr; a = col.Next(a))
            r.push_back(a->GetName());
        return r;
    }

    DVBchClsSpec cls;
    XvtScriptedResponder answers;
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

TEST_F(OrderDlg, MovedEntriesComeFirstThenTheRestAndCancelKeepsTheOrder)
{
    using Steps = std::vector<std::function<void(WINDOW)>>;
    // One scripted run holds a label for failure messages, the clicks, the changed flag expected
    // afterwards and the expected final order. Control 4 lists the entries. A list click with
    // true, or a selection plus control 7, moves an entry into control 6. Control 1 is OK and
    // control 2 is Cancel. Moved entries come first in move order, then the rest in their old
    // order: moving c gives c a b d e, moving c then a gives the same, and a moved there and back
    // ends last as b c d e a.
    struct Case {
        const char* what;
        Steps steps;
        char changed;
        std::vector<std::string> order;
    } cases[] = {
        {"third to New, OK",
         {[](WINDOW d) { xvtp_list_click(Ctl(d, 4), 2, true); }, [](WINDOW d) { xvtp_click(Ctl(d, 1)); }},
         1, {"c", "a", "b", "d", "e"}},
        {"third and first by the button",
         {[](WINDOW d) { xvtp_list_click(Ctl(d, 4), 2); }, [](WINDOW d) { xvtp_click(Ctl(d, 7)); },
          [](WINDOW d) { xvtp_list_click(Ctl(d, 4), 0); }, [](WINDOW d) { xvtp_click(Ctl(d, 7)); },
          [](WINDOW d) { xvtp_click(Ctl(d, 1)); }},
         1, {"c", "a", "b", "d", "e"}},
        {"to New and back goes last",
         {[](WINDOW d) { xvtp_list_click(Ctl(d, 4), 0, true); },
          [](WINDOW d) { xvtp_list_click(Ctl(d, 6), 0, true); }, [](WINDOW d) { xvtp_click(Ctl(d, 1)); }},
         1, {"b", "c", "d", "e", "a"}},
        {"OK without a move", {[](WINDOW d) { xvtp_click(Ctl(d, 1)); }}, 0, {"a", "b", "c", "d", "e"}},
        {"Cancel after moves",
         {[](WINDOW d) { xvtp_list_click(Ctl(d, 4), 3, true); }, [](WINDOW d) { xvtp_click(Ctl(d, 2)); }},
         0, {"a", "b", "c", "d", "e"}},
    };
    for (Case& c : cases) {
        DVBchClsAttrCol target;
        for (const char* n : {"a", "b", "c", "d", "e"})
            target.Append(Attr(n));
        std::vector<std::string> shown;
        // Prepends a step that snapshots control 4 before any click, so the dialog is checked to
        // open on the collection's own order.
        c.steps.insert(c.steps.begin(), [&](WINDOW d) { shown = Lines(d, 4); });
        Script(c.steps);
        // Starts at 7 so the test can tell a written 0 from an untouched flag.
        char changed = 7;
        EXPECT_NE((new DVBchClsAttrOrderDlg(&target, &cls, &changed))->Create(), 0);
        // next equals the step count only if the dialog stayed open for every scripted click.
        EXPECT_EQ(next, c.steps.size()) << c.what;
        EXPECT_THAT(shown, ElementsAre("a", "b", "c", "d", "e")) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(Names(target), c.order) << c.what;
    }
}

TEST_F(OrderDlg, ReorderedInTheClassDialogThenDiscardedLeavesTheClass)
{
    for (const char* n : {"a", "b", "c"})
        cls.Attributes.Append(Attr(n));
    cls.SetNameString("Cls", '\n');
    std::vector<std::string> after;
    // RESP_3 answers the one question asked when control 45 closes the class dialog. With it the
    // reorder is discarded, so the flag is 0 and the class keeps a, b, c, even though control 20
    // showed c, a, b.
    answers.PushButton(RESP_3);
    Script({
        [](WINDOW d) { xvtp_click(Ctl(d, 13)); },
        [](WINDOW d) { xvtp_list_click(Ctl(d, 4), 2, true); },   // in the order dialog
        [](WINDOW d) { xvtp_click(Ctl(d, 1)); },
        [&](WINDOW d) { after = Lines(d, 20); },
        [](WINDOW d) { xvtp_click(Ctl(d, 45)); },
    });
    char changed = 7;
    (new DVBchClsSpecDlg(&cls, false, &changed))->Create();
    EXPECT_THAT(after, ElementsAre("c", "a", "b"));
    EXPECT_EQ(changed, 0);
    EXPECT_THAT(Names(cls.Attributes), ElementsAre("a", "b", "c"));
}

// A superclass with an attribute, a Has attribute and an operation; the class inherits from it.
class InheritedDlg : public OrderDlg {
protected:
    void SetUp() override
    {
        OrderDlg::SetUp();
        base.SetNameString("Base", '\n');
        cls.SetNameString("Derived", '\n');
        auto* size = Attr("size");
        size->SetExpCtrl(1);
        base.Attributes.Append(size);
        auto* has = Attr("parts");
        has->SetSpAttr(kAttrFromRelation);
        base.Attributes.Append(has);
        auto* op = new DVBchClsOp;
        op->SetName("Draw");
        op->SetArgs("int x");
        op->SetUserImplementation("impl");
        op->SetQual(1);
        base.Operations.Append(op);
        rel.SetKind(kRelInheritance);
        rel.Connect(&cls, &base);
    }
    void TearDown() override
    {
        // Disconnects while both classes still exist, before the members are destroyed.
        rel.Disconnect();
        OrderDlg::TearDown();
    }
    DVBchClsSpec base;
    DVBchClsRelSpec rel;
};

TEST_F(InheritedDlg, AttributesAreListedAndAHasAttributeIsNotShown)
{
    std::vector<std::string> lines;
    std::string title, spec;
    bool actionsShown = true;
    answers.PushButton(RESP_DEFAULT);   // the note
    Script({
        [](WINDOW d) { xvtp_click(Ctl(d, 14)); },
        [&](WINDOW d) {
            lines = Lines(d, 3);
            char buf[64];
            title = xvt_vobj_get_title(d, buf, sizeof buf);
            spec = xvtp_ctl_text(Ctl(d, 1));
            // True if either control 4 or control 6 is visible; the inherited list should show
            // neither.
            actionsShown = xvt_vobj_is_visible(Ctl(d, 4)) || xvt_vobj_is_visible(Ctl(d, 6));
            // Double-clicking the second line raises the single question checked below, which the
            // queued RESP_DEFAULT answers.
            xvtp_list_click(Ctl(d, 3), 1, true);
        },
        [](WINDOW d) { xvtp_click(Ctl(d, 2)); },
        [](WINDOW d) { xvtp_click(Ctl(d, 45)); },
    });
    char changed = 7;
    (new DVBchClsSpecDlg(&cls, false, &changed))->Create();
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(title, "Inherited Attributes");
    EXPECT_EQ(spec, "Spec...");
    EXPECT_FALSE(actionsShown);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "| Base::size");
    std::vector<std::string> asked;
    for (const XvtQuestion& q : xvtp_questions())
        asked.push_back(q.text);
    EXPECT_THAT(asked, ElementsAre("A has relation"));
    EXPECT_EQ(changed, 0);
}

TEST_F(InheritedDlg, OverrideCopiesTheOperationAndIsNotOfferedReadOnly)
{
    // The two rounds share the fixture's class, and the editable round must run first for the
    // read-only round's expectations to hold.
    for (bool readOnly : {false, true}) {
        bool overrideShown = false;
        std::vector<std::string> ops;
        Script({
            [](WINDOW d) { xvtp_click(Ctl(d, 19)); },
            [&](WINDOW d) {
                overrideShown = xvt_vobj_is_visible(Ctl(d, 4)) != 0;
                // Control 4 appears only when the dialog is editable, so the read-only round
                // closes the window with control 2 instead.
                xvtp_click(Ctl(d, readOnly ? 2 : 4));
            },
            [&](WINDOW d) {
                ops = Lines(d, 21);
                xvtp_click(Ctl(d, 1));
            },
        });
        char changed = 7;
        (new DVBchClsSpecDlg(&cls, readOnly, &changed))->Create();
        EXPECT_EQ(next, steps.size()) << readOnly;
        EXPECT_EQ(overrideShown, !readOnly);
        if (readOnly) {   // the class keeps the override made in the first round, nothing more
            EXPECT_EQ(ops.size(), 1u);
            EXPECT_EQ(cls.Operations.GetCount(), 1);
            EXPECT_EQ(changed, 0);
            continue;
        }
        EXPECT_EQ(changed, 1);
        ASSERT_EQ(cls.Operations.GetCount(), 1);
        const DVBchClsOp* op = cls.Operations.GetAt(0);
        EXPECT_EQ(op->GetName(), "Draw");
        EXPECT_STREQ(op->GetArgs(), "int x");
        EXPECT_STREQ(op->GetUserImplementation(), "impl");
        EXPECT_EQ(op->GetQual(), 1u);
        ASSERT_EQ(ops.size(), 1u);
    }
}

}  // namespace
