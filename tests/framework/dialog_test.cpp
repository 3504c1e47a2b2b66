/*
 * Tests dialogs run on the headless window tools: the order dialog moving selected items between
 * its two lists, the cleaning of a typed name with one note about what was left out, the dialog
 * base's control and list helpers, and the drawing size dialog run modally with user actions
 * replayed at idle. A final test checks the page metrics and unit conversion of the drawing spec
 * behind that dialog. Modeless dialogs are driven by events after CreateDialog returns; modal ones
 * are driven from an idle hook while Create blocks.
 */
#include "framework/dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "support/capture_console.h"

using ::testing::ElementsAre;

namespace {

// Made modeless so CreateDialog returns while the dialog stays up; it records each index
// Transferred reports and the button that closed it.
class RecordingOrder : public DVOrderDialog {
public:
    explicit RecordingOrder(std::vector<int>* told, int* closed) : told_(told), closed_(closed)
    {
        dialogType_ = WD_MODELESS;
    }
    void Transferred(int index) override
    {
        told_->push_back(index);
        // The base is still called, so the dialog's own handling of each transfer goes on.
        DVOrderDialog::Transferred(index);
    }
    void Closed(int button) override { *closed_ = button; }

private:
    std::vector<int>* told_;
    int* closed_;
};

// Reads every element's text, cut to 63 characters, in list order.
std::vector<std::string> Elements(WINDOW list)
{
    std::vector<std::string> r;
    char buf[64];
    for (int i = 0; i < xvt_list_count_all(list); ++i)
        r.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
    return r;
}

TEST_F(AppTest, OrderDialogTransfersTheSelectionAndTellsShrinkingIndexes)
{
    std::vector<int> told;
    int closed = 0;
    auto* d = new RecordingOrder(&told, &closed);
    WINDOW w = d->CreateDialog();
    ASSERT_NE(w, NULL_WIN);
    EXPECT_STREQ(d->GetName(), "Order");   // a modeless dialog keeps its resource's title
    WINDOW oldList = xvt_win_get_ctl(w, 4), newList = xvt_win_get_ctl(w, 6);
    ASSERT_EQ(xvt_list_count_all(oldList), 100);

    ASSERT_TRUE(xvtp_list_click(oldList, 2));
    ASSERT_TRUE(xvtp_list_click(oldList, 5, false, true));
    ASSERT_TRUE(xvtp_list_click(oldList, 7, false, true));
    EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(w, 7)), ">>>");
    CaptureConsole console;
    ASSERT_TRUE(xvtp_click(xvt_win_get_ctl(w, 7)));
    // Items 2, 5 and 7 are selected; each move shrinks the Old list, so the indexes told are 2,
    // then 5-1=4, then 7-2=5, and 100 items become 97.
    EXPECT_THAT(told, ElementsAre(2, 4, 5));
    EXPECT_EQ(console.Text(), "Tranfer 2 to new.\nTranfer 4 to new.\nTranfer 5 to new.\n");
    EXPECT_THAT(Elements(newList), ElementsAre("Item 2", "Item 5", "Item 7"));
    EXPECT_EQ(xvt_list_count_all(oldList), 97);
    // Index 2 in the New list holds the last moved item, and it does not arrive selected.
    EXPECT_FALSE(xvt_list_is_sel(newList, 2));

    // A click in the New list turns the button and clears the Old list's selection.
    xvtp_list_click(oldList, 0);
    ASSERT_TRUE(xvtp_list_click(newList, 1));
    EXPECT_EQ(xvtp_ctl_text(xvt_win_get_ctl(w, 7)), "<<<");
    EXPECT_EQ(xvt_list_count_sel(oldList), 0);
    ASSERT_TRUE(xvtp_list_click(newList, 0, true));   // a double click transfers back
    EXPECT_THAT(Elements(newList), ElementsAre("Item 5", "Item 7"));
    EXPECT_EQ(d->GetDirection(), 1);

    // Control 2 closes the dialog, and Closed receives 2.
    ASSERT_TRUE(xvtp_click(xvt_win_get_ctl(w, 2)));
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(xvt_vobj_is_valid(w));   // closed after the event, the object deleted with it
}

// A name typed with characters that the rule of names leaves out is told once, in words that
// agree with how many were left out.
TEST_F(AppTest, ANameTellsWhatTheRuleLeftOutInWordsThatAgreeWithTheCount)
{
    // Each case checks the stored name, that told is set, and that one question was asked whose
    // wording agrees with the count: "1 character that draws" against "2 characters that draw".
    const struct {
        const char* typed;
        const char* stored;
        const char* note;
    } cases[] = {
        {"Acc\xE2\x80\xAEtnuo", "Acctnuo",
         "The name is stored as \"Acctnuo\", without 1 character that draws nothing or changes the direction of "
         "text (U+202E): the code and the file names made from a name hold no such character."},
        {"Vault\xE2\x80\x8B\xE2\x80\xAEtluav", "Vaulttluav",
         "The name is stored as \"Vaulttluav\", without 2 characters that draw nothing or change the direction of "
         "text (U+200B, U+202E): the code and the file names made from a name hold no such character."},
    };
    for (const auto& c : cases) {
        // Clearing first makes the one-question count apply to this case alone.
        xvtp_clear_questions();
        bool told = false;
        EXPECT_EQ(NameAsTyped(c.typed, &told), c.stored);
        EXPECT_TRUE(told);
        ASSERT_EQ(xvtp_questions().size(), 1u);
        EXPECT_EQ(xvtp_questions()[0].text, c.note);
    }
}

TEST_F(AppTest, ControlHelpersOnADialog)
{
    std::vector<int> told;
    int closed = 0;
    auto* d = new RecordingOrder(&told, &closed);
    WINDOW w = d->CreateDialog();
    // The drawing size dialog's check boxes and radios serve as a plain fixture here.
    auto* s = new DVDrawingSizeDialog(nullptr, nullptr, false, nullptr);
    s->SetDialogType(WD_MODELESS);
    WINDOW sw = s->CreateDialog();
    ASSERT_NE(sw, NULL_WIN);
    s->SetCtlChecksFromBits(5, 22, 24);   // 22 and 24 checked, 23 not
    EXPECT_TRUE(s->IsCtlChecked(22));
    EXPECT_FALSE(s->IsCtlChecked(23));
    EXPECT_TRUE(s->IsCtlChecked(24));
    // Reading the same range back gives 5 again, so writing and reading agree on the bit order.
    EXPECT_EQ(s->GetCtlChecksAsBits(22, 24), 5u);
    // Checks 19 in the group 18..19; GetCheckedRadio answers the offset within the group, 1, and
    // -1 for a range with no checked radio.
    s->CheckRadioCtl(19, 18, 19);
    EXPECT_EQ(s->GetCheckedRadio(18, 19), 1);
    EXPECT_EQ(s->GetCheckedRadio(3, 5), -1);
    EXPECT_EQ(s->GetCtlTitle(99, nullptr, 0), nullptr);   // missing control
    EXPECT_EQ(s->ListGetSelIndex(99), -1);

    d->ListClear(6);
    d->ListAdd(6, "b", -1);
    d->ListAdd(6, "", -1);   // empty texts add nothing
    // Index -1 appends and 0 inserts first, so "b" then "a" at 0 gives a, b.
    d->ListAdd(6, "a", 0);
    EXPECT_THAT(Elements(xvt_win_get_ctl(w, 6)), ElementsAre("a", "b"));
    EXPECT_EQ(d->ListGetSelIndex(6), 0);
    d->ListReplaceSel(6, "A");
    EXPECT_EQ(d->ListRemoveSel(6), 0);
    EXPECT_THAT(Elements(xvt_win_get_ctl(w, 6)), ElementsAre("b"));
    EXPECT_EQ(d->ListGetSelIndex(6), 0);   // the element now at its place is selected

    // Answers are consumed in order: "c" is added and becomes the selection, the cancel adds
    // nothing, the edit turns the selection into "C", and the view-only prompt's "zzz" is dropped.
    XvtScriptedResponder answers;
    xvtp_set_responder(&answers);
    answers.PushText("c");
    d->ListAddPrompt(6, "New:", -1);
    answers.PushCancel();
    d->ListAddPrompt(6, "New:", -1);   // cancelled: nothing added
    answers.PushText("C");
    EXPECT_EQ(d->ListEditSel(6, "Edit:", 0), 1);
    answers.PushText("zzz");
    d->ListEditSel(6, "View:", 1);   // view only: shown, never written
    xvtp_set_responder(nullptr);
    EXPECT_THAT(Elements(xvt_win_get_ctl(w, 6)), ElementsAre("b", "C"));
    EXPECT_EQ(d->ListGetSelIndex(6), 1);
    // Both dialogs are modeless, so the test destroys them itself.
    xvt_vobj_destroy(sw);
    xvt_vobj_destroy(w);
}

// ---------------------------------------------------------------------------------------------
// The Drawing Size dialog, run modally with the user's actions scripted at idle.

struct DrawingSize : AppTest {
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
    int beeps0 = 0;
    // Installs an idle hook that runs one step per idle call and returns false once the steps run
    // out; each Script call starts again at the first step.
    void Script(std::vector<std::function<void(WINDOW)>> s)
    {
        steps = std::move(s);
        next = 0;
        xvtp_set_idle_hook([this](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
    }
    static WINDOW Ctl(WINDOW dlg, int id) { return xvt_win_get_ctl(dlg, id); }
    static std::string Text(WINDOW dlg, int id) { return xvtp_ctl_text(Ctl(dlg, id)); }
    // Types a new value into an edit field the way a user does: focus in, text, focus out.
    static void Enter(WINDOW dlg, int id, const char* text, int nextField)
    {
        xvtp_focus(Ctl(dlg, id));
        xvtp_set_text(Ctl(dlg, id), text);
        xvtp_focus(Ctl(dlg, nextField));
    }
};

TEST_F(DrawingSize, LimitsCorrectFieldsAndOkWritesBack)
{
    DVDrawingSpec spec;
    spec.SpAttr = DVDrawingSpec::kShowPageBreaks;   // a bit the dialog does not show
    spec.nPgHorz = 3;
    char changed = 0;
    std::string shownWidth, shownAcross;
    // Beeps are counted from here, since only the difference matters.
    int beeps = xvtp_beep_count();
    Script({
        [&](WINDOW d) { Enter(d, 10, "40", 15); },   // 40 inches on 3 pages: corrected to 33.33
        [&](WINDOW d) { shownWidth = Text(d, 10); },
        [&](WINDOW d) { Enter(d, 10, "8.5", 15); },
        [&](WINDOW d) { Enter(d, 15, "12", 10); },   // 12 pages of 8.5 inches: corrected to 11
        [&](WINDOW d) { shownAcross = Text(d, 15); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 24)); },   // print footer
        [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
    });
    auto* dlg = new DVDrawingSizeDialog(&spec, nullptr, false, &changed);
    EXPECT_NE(dlg->Create(), 0);   // returns once the dialog is closed; the object is gone
    xvtp_set_idle_hook(nullptr);
    EXPECT_EQ(shownWidth, "33.33");
    EXPECT_EQ(shownAcross, "11");
    // At least one beep for each of the two corrected fields.
    EXPECT_GE(xvtp_beep_count() - beeps, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(spec.PgWidth, 8.5);
    EXPECT_EQ(spec.nPgHorz, 11);
    // The page-break bit the dialog does not show survives, and control 24 adds the footer bit.
    EXPECT_EQ(spec.SpAttr, DVDrawingSpec::kShowPageBreaks | DVDrawingSpec::kFooter);
}

TEST_F(DrawingSize, ValuesThatAreNoFiniteSizeAreCorrectedWithTheBeep)
{
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"nan", "1.00"}, {"-nan", "1.00"}, {"inf", "100.00"}, {"-inf", "1.00"}, {"-5", "1.00"}};
    for (const Case& c : cases) {
        DVDrawingSpec spec;
        char changed = 0;
        std::string shown;
        int beeps = xvtp_beep_count();
        int beepsAtLeave = -1;
        Script({
            [&](WINDOW d) { Enter(d, 10, c.typed, 11); },
            [&](WINDOW d) {
                shown = Text(d, 10);
                beepsAtLeave = xvtp_beep_count();
                Enter(d, 10, c.typed, 11);   // typed again, then OK checks the field it left
            },
            [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
        });
        (new DVDrawingSizeDialog(&spec, nullptr, false, &changed))->Create();
        xvtp_set_idle_hook(nullptr);
        EXPECT_EQ(shown, c.shown) << c.typed;
        // Exactly one beep by the time the field is first left.
        EXPECT_EQ(beepsAtLeave - beeps, 1) << c.typed;
        EXPECT_TRUE(std::isfinite(spec.PgWidth)) << c.typed;
        // The stored width is the corrected value, compared with atof of the expected text.
        EXPECT_EQ(spec.PgWidth, std::atof(c.shown)) << c.typed;
    }
}

// Radio 19 switches to centimetres: 8.5 by 11 inches show as 21.59 by 27.94 in fields 10 and 11,
// and fields 8 and 9 show the same pair.
TEST_F(DrawingSize, CentimetresConvertBothColumnsAndCancelWritesNothing)
{
    DVDrawingSpec spec;
    char changed = 0;
    std::vector<std::string> seen;
    Script({
        [&](WINDOW d) { xvtp_click(Ctl(d, 19)); },
        [&](WINDOW d) {
            for (int id : {8, 9, 10, 11})
                seen.push_back(Text(d, id));
        },
        [&](WINDOW d) { xvtp_click(Ctl(d, 19)); },   // the checked radio again: nothing
        [&](WINDOW d) { seen.push_back(Text(d, 10)); },
        [&](WINDOW d) { Enter(d, 10, "300", 11); },   // 254 cm at most on one page
        [&](WINDOW d) { seen.push_back(Text(d, 10)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 2)); },
    });
    auto* dlg = new DVDrawingSizeDialog(&spec, nullptr, false, &changed);
    dlg->Create();
    xvtp_set_idle_hook(nullptr);
    EXPECT_THAT(seen, ElementsAre("21.59", "27.94", "21.59", "27.94", "21.59", "254.00"));
    EXPECT_EQ(changed, 1);   // edits were made, but Cancel writes nothing
    EXPECT_DOUBLE_EQ(spec.PgWidth, 8.5);
    EXPECT_EQ(spec.SpAttr, 0);
}

// In view-only mode controls 1, 2, 10, 18 and 24 are read at the first idle; only 2 stays enabled,
// and it closes the dialog.
TEST_F(DrawingSize, ViewOnlyDisablesEverythingButCancel)
{
    DVDrawingSpec spec;
    char changed = 0;
    std::vector<bool> enabled;
    Script({
        [&](WINDOW d) {
            for (int id : {1, 2, 10, 18, 24})
                enabled.push_back(xvt_vobj_is_enabled(Ctl(d, id)) != 0);
        },
        [&](WINDOW d) { xvtp_click(Ctl(d, 2)); },
    });
    (new DVDrawingSizeDialog(&spec, nullptr, true, &changed))->Create();
    xvtp_set_idle_hook(nullptr);
    EXPECT_THAT(enabled, ElementsAre(false, true, false, false, false));
}

// Without a printer the metrics are 72 per inch over 612 by 792, which is 8.5 by 11 inches; world
// units are 10000 per inch (8.5 gives 85000) and stay the same in centimetres, since only the
// shown unit changes.
TEST(DrawingSpec, PageSizesAndWorldSizes)
{
    DVPageMetrics m;
    GetPageMetrics(&m, nullptr);
    EXPECT_EQ(m.hres, 72);
    EXPECT_EQ(m.width, 612);
    EXPECT_EQ(m.height, 792);
    DVDrawingSpec s;
    EXPECT_DOUBLE_EQ(s.PgWidth, 8.5);
    EXPECT_DOUBLE_EQ(s.PgHeight, 11.0);
    EXPECT_EQ(s.WorldWidth(), 85000);
    EXPECT_EQ(s.WorldHeight(), 110000);
    s.ToggleUnits();
    EXPECT_TRUE(s.InCentimetres());
    // Toggling multiplies 8.5 inches by 2.54 to give 21.59 cm, and the second toggle divides back.
    EXPECT_NEAR(s.PgWidth, 21.59, 1e-9);
    EXPECT_EQ(s.WorldWidth(), 85000);
    s.ToggleUnits();
    EXPECT_NEAR(s.PgWidth, 8.5, 1e-12);
    s.InitFromPrinter(nullptr, DVDrawingSpec::kCentimetres | DVDrawingSpec::kFooter);
    EXPECT_EQ(s.SpAttr, 9);
    EXPECT_NEAR(s.PgHeight, 27.94, 1e-9);
    EXPECT_DOUBLE_EQ(s.GridSpacing, 0.1);
}

}  // namespace
