/*
 * Drives the relation specification dialog through scripted idle steps and checks what it shows
 * and what its OK, Cancel and close store back into one relation. The fixture fills every field of
 * a free-standing relation, then Run installs an idle hook that plays one scripted step per idle
 * call while the dialog runs modally. Questions the dialog asks are answered by the responder
 * queue and recorded by the toolkit driver, so a test can push an answer first and read the
 * question text afterwards. Helpers find controls by numeric id and read the relation back as
 * strings, so each test can compare the whole relation before and after.
 */
#include "diagrams/bchreldg.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "foundation/error.h"
#include "platform/toolkit/drive.h"
#include "project/bchmodel.h"

namespace {

constexpr uint32_t kAllBits = 0x3FF;   // bits 0-8 shown by check boxes, 9 the override flag

// A relation outside any store, every field set; its dialog runs modally with the user's actions
// scripted at idle and the questions answered by the responder.
class RelSpecDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        RegisterBchClsRelClasses();
        // Must be registered before any dialog runs, because a close question takes its answer
        // from this queue; tests push an answer just before Run.
        xvtp_set_responder(&answers);
        rel.SetNameString("holds\nall", '\n');
        rel.SetDef("first\nsecond", '\n');
        rel.SetSrcCard("1");
        rel.SetTrgCard("n");
        rel.SetSrcRoles("owner");
        rel.SetTrgRoles("item");
        rel.SetSrcKey("sk");
        rel.SetTrgKey("tk");
        rel.SetSrcCons("sc");
        rel.SetTrgCons("tc");
        rel.SetSrcAccess(1);
        rel.SetTrgAccess(2);
        rel.SetHasBy(0);
        rel.SetSpAttr(kAllBits);
        rel.SetUserImplementation("List<Item>");
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        xvtp_reset();
        gError.Clear();
    }
    // Returns the dialog's changed flag, and the relation holds whatever OK stored. When readOnly
    // is true the dialog opens with editing disabled.
    char Run(std::vector<std::function<void(WINDOW)>> s, bool readOnly = false)
    {
        steps = std::move(s);
        next = 0;
        // Each idle call runs exactly one step, so a step sees the dialog after the previous
        // step's click or edit has been handled. Returning false once the list is used up leaves
        // the dialog waiting for the user.
        xvtp_set_idle_hook([this](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
        // Seven is neither 0 nor 1, so a dialog that never writes the flag shows up as a failed
        // comparison instead of passing by chance.
        char changed = 7;
        // Create returns only after the dialog closes, and the test expects a nonzero result from
        // it.
        EXPECT_NE((new DVBchClsRelDlg(&rel, readOnly, &changed))->Create(), 0);
        xvtp_set_idle_hook(nullptr);
        // If a scripted click closes the dialog early, the remaining steps never run and this
        // check reports it.
        EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
        return changed;
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static std::string Text(WINDOW d, int id) { return xvtp_ctl_text(Ctl(d, id)); }
    static void Enter(WINDOW d, int id, const std::string& text)
    {
        EXPECT_TRUE(xvtp_focus(Ctl(d, id)));
        EXPECT_TRUE(xvtp_set_text(Ctl(d, id), text.c_str()));
    }
    static void Choose(WINDOW d, int id, int index) { EXPECT_TRUE(xvtp_list_choose(Ctl(d, id), index)); }
    static int Chosen(WINDOW d, int id) { return xvt_list_get_sel_index(Ctl(d, id)); }
    static std::function<void(WINDOW)> Click(int id)
    {
        return [id](WINDOW d) { EXPECT_TRUE(xvtp_click(Ctl(d, id))); };
    }
    static std::set<int> Present(WINDOW d)
    {
        std::set<int> ids;
        // Scanning ids 1 to 40 covers every control id these tests expect, so the set holds
        // exactly the controls this kind's dialog created.
        for (int id = 1; id <= 40; ++id)
            if (Ctl(d, id) != NULL_WIN)
                ids.insert(id);
        return ids;
    }
    std::string Name()
    {
        // The returned buffer is freed here with delete[], and a null result reads as an empty
        // name.
        char* t = rel.GetNameText();
        std::string s = t != nullptr ? t : "";
        delete[] t;
        return s;
    }
    std::string Def()
    {
        char* t = rel.GetDef('\n');
        std::string s = t != nullptr ? t : "";
        delete[] t;
        return s;
    }
    // The relation's texts and access values, which a kind's dialog without their fields keeps.
    std::vector<std::string> Texts()
    {
        return {Name(), Def(), rel.GetSrcCard().CStr(), rel.GetTrgCard().CStr(), rel.GetSrcRoles().CStr(),
                rel.GetTrgRoles().CStr(), rel.GetSrcKey().CStr(), rel.GetTrgKey().CStr(),
                rel.GetSrcCons().CStr(), rel.GetTrgCons().CStr(), rel.GetUserImplementation().CStr(),
                std::to_string(rel.GetSrcAccess()), std::to_string(rel.GetTrgAccess()),
                std::to_string(rel.GetHasBy())};
    }

    DVBchClsRelSpec rel;
    XvtScriptedResponder answers;
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

// Each kind's dialog: its controls, what it loads, and what OK after a change stores: the texts
// and values as they were, the flag bits of the check boxes it lacks cleared, the override kept.
TEST_F(RelSpecDlg, EachKindsControlsAndTheFlagsItsOkClears)
{
    // These ids appear for every kind. The text ids are added for every kind except inheritance.
    const std::set<int> common = {1, 24, 26, 27, 28, 32, 37};
    const std::set<int> texts = {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 36};
    struct Case {
        uint8_t kind;
        std::set<int> more;   // beyond the common controls
        uint32_t bits;        // SpAttr after OK
    } cases[] = {
        {kRelAssociation, {25, 30, 31, 33}, 0x2CF},
        {kRelUsing, {}, 0x2C4},
        {kRelHas, {7, 8, 29, 33, 35, 38}, 0x3EC},
        {kRelInheritance, {34}, 0x294},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        rel.Kind = c.kind;
        rel.SetSpAttr(kAllBits);
        std::vector<std::string> before = Texts();
        std::set<int> present;
        std::vector<std::string> shown;
        int trgAccess = -1, srcAccess = -1;
        bool allChecked = true;
        // After the first step records the dialog's state, clicking check box 32 twice makes an
        // edit whose net effect is nothing. OK then stores, and the only thing left to check is
        // which flag bits the kind clears.
        char changed = Run({[&](WINDOW d) {
                                present = Present(d);
                                for (int id : {4, 6, 13, 14, 16, 17, 19, 20, 22, 23})
                                    if (Ctl(d, id) != NULL_WIN)
                                        shown.push_back(Text(d, id));
                                trgAccess = Chosen(d, 26);
                                if (Ctl(d, 25) != NULL_WIN)
                                    srcAccess = Chosen(d, 25);
                                for (int id = 30; id <= 38; ++id)
                                    if (Ctl(d, id) != NULL_WIN)
                                        allChecked = allChecked && xvt_ctl_is_checked(Ctl(d, id));
                                EXPECT_EQ(xvtp_default_button(d), Ctl(d, 1));
                            },
                            Click(32), Click(32), Click(1)});
        std::set<int> expected = common;
        expected.insert(c.more.begin(), c.more.end());
        if (c.kind != kRelInheritance)
            expected.insert(texts.begin(), texts.end());
        EXPECT_EQ(present, expected);
        if (c.kind != kRelInheritance) {
            EXPECT_EQ(shown, (std::vector<std::string>{"holds\nall", "first\nsecond", "1", "n", "owner", "item",
                                                       "sk", "tk", "sc", "tc"}));
        }
        EXPECT_EQ(trgAccess, 2);
        EXPECT_EQ(srcAccess, c.kind == kRelAssociation ? 1 : -1);
        EXPECT_TRUE(allChecked);
        EXPECT_EQ(changed, 1);
        // Association, for example, goes from 0x3FF to 0x2CF, which clears 0x130 (bits 4, 5 and
        // 8). Bit 9 is set in all four expected values.
        EXPECT_EQ(rel.GetSpAttr(), c.bits);
        // The texts and access values must come back exactly as they were, even for inheritance,
        // whose dialog has no fields for them.
        EXPECT_EQ(Texts(), before);
    }
}

TEST_F(RelSpecDlg, OkStoresEveryFieldWholeAndAnEmptyName)
{
    rel.Kind = kRelAssociation;
    std::string longRole(300, 'r');
    char changed = Run({[&](WINDOW d) {
                            Enter(d, 4, "");
                            Enter(d, 6, "one\ntwo\nthree");
                            const char* values[] = {"0..1", "*", "a", "b", "k1", "k2", "c1", "c2"};
                            int ids[] = {13, 14, 16, 17, 19, 20, 22, 23};
                            for (int i = 0; i < 8; ++i)
                                Enter(d, ids[i], values[i]);
                            // Field 16 is overwritten with 300 characters, so the stored source
                            // role shows whether the text was kept whole.
                            Enter(d, 16, longRole);
                            // List indexes map straight to stored access values: index 3 gives
                            // SrcAccess 3 and index 0 gives TrgAccess 0.
                            Choose(d, 25, 3);
                            Choose(d, 26, 0);
                            xvtp_click(Ctl(d, 31));
                        },
                        Click(1)});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(Def(), "one\ntwo\nthree");
    EXPECT_EQ(std::string(rel.GetSrcCard().CStr()), "0..1");
    EXPECT_EQ(std::string(rel.GetTrgCard().CStr()), "*");
    EXPECT_EQ(std::string(rel.GetSrcRoles().CStr()), longRole);
    EXPECT_EQ(std::string(rel.GetTrgRoles().CStr()), "b");
    EXPECT_EQ(std::string(rel.GetTrgCons().CStr()), "c2");
    EXPECT_EQ(rel.GetSrcAccess(), 3);
    EXPECT_EQ(rel.GetTrgAccess(), 0);
    // Clicking check box 31 clears bit 1 on top of the association mask, which gives 0x2CD.
    EXPECT_EQ(rel.GetSpAttr(), 0x2CFu & ~2u);
    EXPECT_EQ(std::string(rel.GetUserImplementation().CStr()), "List<Item>");
}

// A name that shows no character (a line break that replaced the selected name, blanks, a
// combining mark alone) is no name: the relation is stored without one, as with an empty field.
// A direction override inside a name is left out of it.
TEST_F(RelSpecDlg, ANameThatShowsNoCharacterLeavesTheRelationWithoutOne)
{
    // The name is reset on each pass, so every blank input starts from the same two-line name.
    for (const char* blank : {"\n", "\n\n", " \t\n", "\xe2\x80\x8b", "\xcc\x81"}) {
        SCOPED_TRACE(testing::Message() << "name \"" << blank << "\"");
        rel.SetNameString("holds\nall", '\n');
        EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, blank); }, Click(1)}), 1);
        EXPECT_EQ(Name(), "");
        // No lines are kept, so the empty name is stored as an absence rather than as one empty
        // line.
        EXPECT_EQ(rel.Name.LineCount(), 0);
    }
    EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, "ho\xe2\x80\xaelds\n"); }, Click(1)}), 1);
    EXPECT_EQ(Name(), "holds");
}

// Has By "value" hides Pointer; "reference" shows it again with its check; OK reads it hidden.
TEST_F(RelSpecDlg, PointerHiddenWhileHasByIsValueItsCheckKept)
{
    rel.Kind = kRelHas;
    // Only bit 5 is set, the Pointer check, so the final value shows whether a hidden box keeps
    // its check.
    rel.SetSpAttr(1u << 5);
    std::vector<bool> visible, checked;
    auto look = [&](WINDOW d) {
        visible.push_back(xvt_vobj_is_visible(Ctl(d, 35)) != 0);
        checked.push_back(xvt_ctl_is_checked(Ctl(d, 35)) != 0);
    };
    // The Has By list goes to index 1, then 0, then 1, looking at the box after the first two
    // changes. It ends at value, so OK reads the box while it is hidden.
    EXPECT_EQ(Run({look, [&](WINDOW d) { Choose(d, 8, 1); look(d); },
                   [&](WINDOW d) { Choose(d, 8, 0); look(d); }, [&](WINDOW d) { Choose(d, 8, 1); }, Click(1)}),
              1);
    EXPECT_EQ(visible, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(checked, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(rel.GetHasBy(), 1);
    EXPECT_EQ(rel.GetSpAttr(), 1u << 5);
    // Opened on a relation by value, the box starts hidden.
    visible.clear();
    checked.clear();
    // HasBy is still 1 from the run above, so the dialog opens on a relation by value. Button 28
    // closes it without storing.
    Run({look, Click(28)});
    EXPECT_EQ(visible, (std::vector<bool>{false}));
}

TEST_F(RelSpecDlg, ReadOnlyEnablesOnlyCancelAndStoresNothing)
{
    rel.Kind = kRelHas;
    std::vector<int> enabled;
    char changed = Run({[&](WINDOW d) {
                            for (int id : Present(d))
                                if (xvt_vobj_is_enabled(Ctl(d, id)))
                                    enabled.push_back(id);
                            EXPECT_FALSE(xvtp_set_text(Ctl(d, 4), "x"));
                        },
                        [](WINDOW d) { xvt_vobj_set_enabled(Ctl(d, 1), TRUE); },   // even if reached
                        Click(1)},
                       true);
    // Button 28 is the only enabled control, which the close tests use as Cancel.
    EXPECT_EQ(enabled, (std::vector<int>{28}));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Name(), "holds\nall");
}

TEST_F(RelSpecDlg, CloseQuestionAfterAnEditNoneAfterFocusMoves)
{
    rel.Kind = kRelUsing;
    // Focus moves only: closing asks nothing.
    EXPECT_EQ(Run({[](WINDOW d) {
                       // Focus passes through several fields and returns to the name without
                       // typing anything, which must not count as an edit.
                       for (int id : {4, 6, 13, 23, 4})
                           xvtp_focus(Ctl(d, id));
                   },
                   [](WINDOW d) { xvtp_close(d); }}),
              0);
    EXPECT_TRUE(xvtp_questions().empty());

    // For each answer, the case records whether the dialog closes, the changed flag Run returns,
    // and the name the relation ends with.
    struct Case {
        ASK_RESPONSE answer;
        bool closes;
        char changed;
        const char* name;
    } cases[] = {
        {RESP_DEFAULT, true, 1, "typed"},   // Save
        {RESP_2, false, 0, "holds\nall"},   // Cancel: open with the text, then Cancel
        {RESP_3, true, 0, "holds\nall"},    // Discard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rel.SetNameString("holds\nall", '\n');
        xvtp_clear_questions();
        // The queued answer is used up by the single close question that follows typing "typed".
        answers.PushButton(c.answer);
        std::string kept;
        std::vector<std::function<void(WINDOW)>> s = {[](WINDOW d) { Enter(d, 4, "typed"); },
                                                      [](WINDOW d) { xvtp_close(d); }};
        // When the answer keeps the dialog open, one more step reads the typed name back and then
        // leaves through button 28, so nothing is stored.
        if (!c.closes) {
            s.push_back([&](WINDOW d) {
                kept = Text(d, 4);
                xvtp_click(Ctl(d, 28));
            });
        }
        EXPECT_EQ(Run(s), c.changed);
        // Exactly one question per run shows that the later Cancel click asks nothing more.
        ASSERT_EQ(xvtp_questions().size(), 1u);
        EXPECT_EQ(xvtp_questions()[0].text, "Save changes to relation specification before closing?");
        EXPECT_EQ(xvtp_questions()[0].buttons[0], "Save");
        EXPECT_EQ(Name(), c.name);
        if (!c.closes) {
            EXPECT_EQ(kept, "typed");
        }
    }
}

// More... edits working copies of the override flag and the implementation: they reach the
// relation with this dialog's OK, not with Cancel.
TEST_F(RelSpecDlg, MoreEditsCopiesThatOnlyOkStores)
{
    rel.Kind = kRelHas;
    // Button 28 closes without storing and button 1 is OK, so the same More... edits are tried
    // under both endings.
    for (int closing : {28, 1}) {
        SCOPED_TRACE(closing);
        bool shownOverride = false;
        std::string shownImpl;
        // The step after Click(29) receives the More... dialog, flips its override box and changes
        // the implementation. Its own OK (Click(1)) returns to the relation dialog, which the last
        // step then closes.
        char changed = Run({Click(29),
                            [&](WINDOW add) {
                                shownOverride = xvt_ctl_is_checked(Ctl(add, 3)) != 0;
                                shownImpl = Text(add, 5);
                                xvtp_click(Ctl(add, 3));
                                Enter(add, 5, "Vector<Item>");
                            },
                            Click(1), Click(closing)});
        EXPECT_TRUE(shownOverride);
        EXPECT_EQ(shownImpl, "List<Item>");
        EXPECT_EQ(changed, closing == 1 ? 1 : 0);
        // The override bit started set by SetUp, so it is cleared only when the outer OK stores
        // the working copy.
        EXPECT_EQ((rel.GetSpAttr() & DVBchClsRelDlg::kOverrideBit) != 0, closing != 1);
        EXPECT_EQ(std::string(rel.GetUserImplementation().CStr()), closing == 1 ? "Vector<Item>" : "List<Item>");
    }
}

}  // namespace
