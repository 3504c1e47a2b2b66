/*
 * Drives SelectFromList with its dialog answered by an action that the fixture runs once the
 * dialog is up. Each case first records the dialog's title and whether control 4 is hidden, then
 * either picks in the list (control 3), clicks control 1 after a single click, or clicks control
 * 2. The checks cover the index returned, the text copied into a buffer of the given length, and
 * the answer for a null list.
 */
#include "framework/appldlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appl_fixture.h"

namespace {

struct SelectCase {
    std::function<void(WINDOW)> act;
    int length;
    int expected;
    const char* text;
};

TEST_F(ApplTest, SelectFromListAnswersThroughItsControls)
{
    Start(false);
    // Builds one case's action: a click on list element i, then control 1 only after a single
    // click, because the double click alone is expected to answer.
    auto click = [](int i, bool dbl) {
        return [i, dbl](WINDOW dlg) {
            xvtp_list_click(xvt_win_get_ctl(dlg, 3), i, dbl);
            if (!dbl)
                xvtp_click(xvt_win_get_ctl(dlg, 1));
        };
    };
    SelectCase cases[] = {
        {click(2, false), 64, 2, "gamma"},
        {click(1, true), 64, 1, "beta"},
        {[](WINDOW dlg) { xvtp_click(xvt_win_get_ctl(dlg, 2)); }, 64, -1, "unchanged"},
        {click(2, false), 1, 2, ""},   // room for the terminator only
    };
    SLIST list = xvt_slist_create();
    for (const char* t : {"alpha", "beta", "gamma"})
        xvt_slist_add_at_elt(list, nullptr, t, 0);
    for (const SelectCase& c : cases) {
        char buf[64] = "unchanged";
        std::string title;
        bool hidden = false;
        // Captures by reference, which is sound only because the action runs inside the
        // SelectFromList call below, while buf, title and hidden are still alive.
        actions.push_back([&](WINDOW dlg) {
            char t[64];
            title = xvt_vobj_get_title(dlg, t, sizeof t);
            hidden = !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 4));
            c.act(dlg);
        });
        EXPECT_EQ(SelectFromList(list, "Pick", buf, c.length), c.expected);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(title, "Pick");
        EXPECT_TRUE(hidden);
    }
    xvt_slist_destroy(list);
    EXPECT_EQ(SelectFromList(nullptr, nullptr, nullptr, 0), -1);
}

}  // namespace
