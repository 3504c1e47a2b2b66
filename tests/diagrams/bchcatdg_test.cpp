/*
 * Drives the category specification dialog against a category that is held outside any store. Each
 * test hands Run a list of steps, and an idle hook runs one step per idle call while the modal
 * dialog is up. After the dialog closes, the test reads the changed flag and result the dialog
 * wrote, and the category's name and definition, to see which edits were stored. Control ids used
 * throughout are 1 OK, 2 Cancel, 4 name, 6 definition, 7 global, 8 Show and 9 Attach.
 */
#include "diagrams/bchcatdg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "foundation/error.h"
#include "platform/toolkit/drive.h"
#include "support/blank_names.h"

namespace {

// A category outside any store; its dialog runs modally with the user's actions scripted at idle.
class CatSpecDlg : public ::testing::Test {
protected:
    // Each test starts with a reset toolkit, no pending error, the category classes registered,
    // and a two-line name and definition split on a newline.
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        RegisterBchCatClasses();
        spec.SetNameString("Banking\nCore", '\n');
        spec.SetDef("money\nmatters", '\n');
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        xvtp_reset();
        gError.Clear();
    }
    // Runs the dialog with these steps; answers the changed flag and sets result.
    char Run(std::vector<std::function<void(WINDOW)>> s, bool readOnly = false)
    {
        steps = std::move(s);
        next = 0;
        // Each idle call runs at most one step. Once every step has run, the hook returns false to
        // say there is no more work.
        xvtp_set_idle_hook([this](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
        // Sentinels 7 and 77 are set before the run, so an output the dialog never writes shows up
        // in a check.
        char changed = 7;
        result = 77;
        // Create runs the dialog modally and returns once it closes. The hook is removed right
        // after, so it cannot reach a later dialog.
        EXPECT_NE((new DVBchCatSpecDlg(&spec, readOnly, &changed, &result))->Create(), 0);
        xvtp_set_idle_hook(nullptr);
        EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
        return changed;
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static bool Enabled(WINDOW d, int id) { return xvt_vobj_is_enabled(Ctl(d, id)) != 0; }
    // Types into a field the way a user would: focus it, set the text, then move focus to the
    // other text field, so the name (4) and definition (6) swap.
    static void Enter(WINDOW d, int id, const std::string& text)
    {
        xvtp_focus(Ctl(d, id));
        xvtp_set_text(Ctl(d, id), text.c_str());
        xvtp_focus(Ctl(d, id == 4 ? 6 : 4));
    }
    static std::function<void(WINDOW)> Click(int id)
    {
        // A step that clicks one control and requires that the click land.
        return [id](WINDOW d) { EXPECT_TRUE(xvtp_click(Ctl(d, id))); };
    }
    std::string Name()
    {
        // The text comes back as a new array that this helper frees; null is read as empty.
        char* t = spec.GetNameText();
        std::string s = t != nullptr ? t : "";
        delete[] t;
        return s;
    }
    std::string Def()
    {
        char* t = spec.GetDef('\n');
        std::string s = t != nullptr ? t : "";
        delete[] t;
        return s;
    }

    DVBchCatSpec spec;
    int16_t result = 0;
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

TEST_F(CatSpecDlg, LoadsTheFieldsWithTheirLinesAndOkIsTheDefault)
{
    spec.SetGlobal(1);
    std::string name, def;
    bool global = false;
    // The first step reads the fields while the dialog is still up, then Cancel closes it.
    Run({[&](WINDOW d) {
             name = xvtp_ctl_text(Ctl(d, 4));
             def = xvtp_ctl_text(Ctl(d, 6));
             global = xvt_ctl_is_checked(Ctl(d, 7)) != 0;
             EXPECT_EQ(xvtp_default_button(d), Ctl(d, 1));
         },
         Click(2)});
    // Multi-line texts keep their line breaks inside the fields.
    EXPECT_EQ(name, "Banking\nCore");
    EXPECT_EQ(def, "money\nmatters");
    EXPECT_TRUE(global);
}

// What each way of closing reports, and whether the edit reached the category.
TEST_F(CatSpecDlg, ResultAndStoreByClosingButton)
{
    struct Case {
        const char* what;
        int button;   // 0: the window frame's close box
        bool edit;
        int16_t result;
        char changed;
        const char* name;
    } cases[] = {
        {"OK after an edit", 1, true, 1, 1, "Retail"},
        {"Show after an edit stores first", 8, true, 8, 1, "Retail"},
        {"Attach... after an edit stores first", 9, true, 9, 1, "Retail"},
        {"Cancel after an edit", 2, true, 2, 0, "Banking\nCore"},
        {"frame close after an edit is Cancel", 0, true, 2, 0, "Banking\nCore"},
        {"OK without an edit", 1, false, 1, 0, "Banking\nCore"},
        {"Show without an edit", 8, false, 8, 0, "Banking\nCore"},
    };
    // Each case resets the name and binds the category with ExpId 40, so Show is enabled. The
    // result is the id of the closing button, and the frame's close box reports Cancel's 2. Only
    // OK, Show and Attach store an edit, and changed is 1 only then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spec.SetNameString("Banking\nCore", '\n');
        spec.SetExpId(40);   // bound: Show offered
        std::vector<std::function<void(WINDOW)>> s;
        if (c.edit)
            s.push_back([](WINDOW d) { Enter(d, 4, "Retail"); });
        if (c.button != 0)
            s.push_back(Click(c.button));
        else
            s.push_back([](WINDOW d) { EXPECT_TRUE(xvtp_close(d)); });
        EXPECT_EQ(Run(s), c.changed);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Name(), c.name);
    }
}

TEST_F(CatSpecDlg, EnablingByBindingAndMode)
{
    struct Case {
        bool bound, readOnly;
        bool ok, show, attach, name, global;
    } cases[] = {
        {false, false, true, false, true, true, true},
        {true, false, true, true, true, true, true},
        {false, true, false, false, false, false, false},
        {true, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << " read-only " << c.readOnly);
        spec.ExpId = c.bound ? 12 : 0;
        std::vector<bool> got;
        Run({[&](WINDOW d) {
                 // Reads the enabled state in the order OK, Show, Attach, name, global, Cancel.
                 // The expected rows show that Show follows binding, read-only turns off
                 // everything that edits or attaches, and Cancel stays enabled.
                 for (int id : {1, 8, 9, 4, 7, 2})
                     got.push_back(Enabled(d, id));
             },
             Click(2)},
            c.readOnly);
        EXPECT_EQ(got, (std::vector<bool>{c.ok, c.show, c.attach, c.name, c.global, true}));
    }
}

TEST_F(CatSpecDlg, ReadOnlyShowOpensWithoutStoring)
{
    spec.ExpId = 12;
    // In read-only mode the name field refuses new text. Show then closes with result 8 while
    // reporting no change.
    EXPECT_EQ(Run({[](WINDOW d) { EXPECT_FALSE(xvtp_set_text(Ctl(d, 4), "Other")); }, Click(8)}, true), 0);
    EXPECT_EQ(result, 8);
    EXPECT_EQ(Name(), "Banking\nCore");
}

// An empty name, or one that shows no character (a line break that replaced the selected name, a
// pasted direction mark), keeps the name; an empty definition clears it.
TEST_F(CatSpecDlg, EmptyNameKeepsTheNameEmptyDefinitionClearsIt)
{
    // Each blank name is entered together with an empty definition. Changed is 1 because the
    // definition was cleared, while the name keeps its old value.
    std::vector<const char*> blanks{"", "\n", " \n\t", "\xc2\xa0"};
    blanks.insert(blanks.end(), std::begin(kNamesThatDrawNothing), std::end(kNamesThatDrawNothing));
    for (const char* blank : blanks) {
        SCOPED_TRACE(testing::Message() << "name \"" << blank << "\"");
        EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, blank); }, [](WINDOW d) { Enter(d, 6, ""); }, Click(1)}), 1);
        EXPECT_EQ(Name(), "Banking\nCore");
        EXPECT_EQ(Def(), "");
    }
}

TEST_F(CatSpecDlg, GlobalToggledTwiceCountsAsChangedAndFocusMovesDoNot)
{
    // Moving focus between the two fields without editing reports no change on OK.
    EXPECT_EQ(Run({[](WINDOW d) {
                       xvtp_focus(Ctl(d, 6));
                       xvtp_focus(Ctl(d, 4));
                   },
                   Click(1)}),
              0);
    // Two toggles that bring the global flag back still count as a change, while a single toggle
    // flips it to 1.
    EXPECT_EQ(Run({Click(7), Click(7), Click(1)}), 1);
    EXPECT_EQ(spec.GetGlobal(), 0);
    EXPECT_EQ(Run({Click(7), Click(1)}), 1);
    EXPECT_EQ(spec.GetGlobal(), 1);
}

// A typed name longer than a category name can be is refused with the limit; the dialog stays open
// with the name selected, and a name that fits is then stored whole.
TEST_F(CatSpecDlg, ANameLongerThanTheFieldIsRefusedWithTheLimit)
{
    // 300 bytes is over the 255-byte limit that the message names, and 255 fits exactly.
    std::string tooLong(300, 'n'), fits(255, 'f');
    spec.ExpId = 12;   // bound: Show offered
    size_t notes = 0;
    EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, tooLong); },
                   Click(1),
                   [&](WINDOW d) {
                       // This step runs after OK, so the dialog stayed open. The last question
                       // holds the refusal, and the field still holds the long text.
                       notes = xvtp_questions().size();
                       ASSERT_GE(notes, 1u);
                       EXPECT_EQ(xvtp_questions().back().text,
                                 "The name is too long: it has 300 bytes, and a category name holds at most 255.");
                       EXPECT_EQ(xvtp_ctl_text(Ctl(d, 4)), tooLong);
                   },
                   Click(8),
                   [&](WINDOW d) { Enter(d, 4, fits); },
                   Click(1)}),
              1);
    // Show adds exactly one more refusal. The fitting name then closes the dialog through OK with
    // result 1.
    EXPECT_EQ(xvtp_questions().size(), notes + 1) << "Show is refused the same way";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Name(), fits);
}

TEST_F(CatSpecDlg, LongTextsReachTheCategoryWhole)
{
    // Longer than the entry field's own input limit: such a name comes from typing on the shape.
    std::string longName(300, 'n');
    std::string longDef = std::string(200, 'a') + "\n" + std::string(200, 'b');
    // The name is set on the category directly and never touched in the dialog, yet it must come
    // back whole. The 401-byte definition with one line break is typed.
    spec.SetNameString(longName.c_str(), '\n');
    EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 6, longDef); }, Click(1)}), 1);
    EXPECT_EQ(Name(), longName);
    EXPECT_EQ(Def(), longDef);
}

}  // namespace
