#include "diagrams/bchspcdg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "foundation/error.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/drive.h"
#include "support/blank_names.h"

using ::testing::ElementsAre;

namespace {

// A class specification outside any store, its dialog run modally with the user's actions
// scripted at idle and the questions answered by the responder.
class ClsSpecDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        RegisterBchClsRelClasses();
        xvtp_set_responder(&answers);
        spec.SetNameString("Account", '\n');
        spec.SetDef("kept\ndescription", '\n');
        spec.SetResp("one\ntwo", '\n');
        spec.SetCard("n");
        spec.SetSpAttr(0x10);   // a bit the dialog does not show
        for (const char* n : {"balance", "owner"}) {
            auto* a = new DVBchClsAttr;
            a->SetName(n);
            spec.Attributes.Append(a);
        }
        auto* rel = new DVBchClsAttr;
        rel->SetName("parts");
        rel->SetSpAttr(kAttrFromRelation);
        spec.Attributes.Append(rel);
        auto* op = new DVBchClsOp;
        op->SetName("Deposit");
        spec.Operations.Append(op);
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        xvtp_reset();
        gError.Clear();
    }
    // Runs the dialog on spec with these steps; answers the changed flag it leaves.
    char Run(std::vector<std::function<void(WINDOW)>> s, bool readOnly = false)
    {
        steps = std::move(s);
        next = 0;
        xvtp_set_idle_hook([this](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
        char changed = 7;
        EXPECT_NE((new DVBchClsSpecDlg(&spec, readOnly, &changed))->Create(), 0);
        xvtp_set_idle_hook(nullptr);
        EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
        return changed;
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static std::string Text(WINDOW d, int id) { return xvtp_ctl_text(Ctl(d, id)); }
    static bool Enabled(WINDOW d, int id) { return xvt_vobj_is_enabled(Ctl(d, id)) != 0; }
    static void Enter(WINDOW d, int id, const char* text, int nextField)
    {
        xvtp_focus(Ctl(d, id));
        xvtp_set_text(Ctl(d, id), text);
        xvtp_focus(Ctl(d, nextField));
    }
    static std::vector<std::string> Lines(WINDOW d, int id)
    {
        std::vector<std::string> r;
        char buf[256];
        for (int i = 0; i < xvt_list_count_all(Ctl(d, id)); ++i)
            r.push_back(xvt_list_get_elt(Ctl(d, id), i, buf, sizeof buf));
        return r;
    }
    std::vector<std::string> Asked()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            r.push_back(q.text);
        return r;
    }
    std::string Name()
    {
        char* t = spec.GetNameText();
        std::string s = t;
        delete[] t;
        return s;
    }

    DVBchClsSpec spec;
    XvtScriptedResponder answers;
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

TEST_F(ClsSpecDlg, LoadsEveryFieldAndEnablesByKindAndMode)
{
    struct Case {
        uint8_t kind;
        bool readOnly;
        bool abstract;
        const char* label;
        bool params;   // Parameters field enabled
        bool card;     // Cardinality field enabled
    } cases[] = {
        {0, false, false, "Kind: Class", false, true},
        {1, false, false, "Kind: Parameterized class", true, true},
        {2, false, true, "Kind: Metaclass", false, false},
        {3, false, false, "Kind: Instantiated class", true, true},
        {4, false, false, "Kind: Class utility", false, true},
        {5, false, false, "Kind: Parameterized class utility", true, true},
        {6, true, false, "Kind: Instantiated class utility", false, false},
        {9, false, false, "Kind: ", true, true},   // a value no kind has: no name
    };
    for (const Case& c : cases) {
        spec.Kind = c.kind;
        spec.SetSpAttr(c.abstract ? 1 : 0);
        std::vector<std::string> texts;
        std::vector<bool> enabled;
        bool paramsEnabled = false, cardEnabled = false, abstractChecked = false;
        std::vector<std::string> attrs, ops;
        char changed = Run({[&](WINDOW d) {
                                for (int id : {7, 4, 9, 26})
                                    texts.push_back(Text(d, id));
                                paramsEnabled = Enabled(d, 36);
                                cardEnabled = Enabled(d, 26);
                                abstractChecked = xvt_ctl_is_checked(Ctl(d, 46)) != 0;
                                for (int id : {1, 45, 4, 11, 12, 13, 14, 19, 20, 21, 23, 24, 46})
                                    enabled.push_back(Enabled(d, id));
                                attrs = Lines(d, 20);
                                ops = Lines(d, 21);
                            },
                            [&](WINDOW d) { xvtp_click(Ctl(d, c.readOnly ? 1 : 45)); }},
                           c.readOnly);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(changed, 0);
        EXPECT_THAT(texts, ElementsAre(c.label, "Account", "one\ntwo", "n"));
        EXPECT_EQ(paramsEnabled, c.params);
        EXPECT_EQ(cardEnabled, c.card);
        EXPECT_EQ(abstractChecked, c.abstract);
        bool e = !c.readOnly;
        // OK, Cancel, Name, the attribute buttons, Inherited of operations, both lists, the export
        // radios (never enabled), Abstract.
        EXPECT_THAT(enabled, ElementsAre(e, true, e, e, e, e, true, true, true, true, false, false, e));
        // The Has relation's attribute shows its relation, which this class lacks.
        EXPECT_THAT(attrs, ElementsAre("balance", "owner", "(Unspecified)"));
        EXPECT_THAT(ops, ElementsAre("Deposit()"));
    }
}

TEST_F(ClsSpecDlg, OkStoresTheEditsAndKeepsWhatTheDialogDoesNotShow)
{
    spec.Kind = 1;   // with parameters
    bool cardAfterAbstract = true;
    char changed = Run({
        [&](WINDOW d) { Enter(d, 4, "Savings\nAccount", 9); },
        [&](WINDOW d) { Enter(d, 9, "keeps money", 26); },
        [&](WINDOW d) { Enter(d, 36, "class T", 38); },
        [&](WINDOW d) { Enter(d, 42, "savings", 44); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 29)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 33)); },
        [&](WINDOW d) {
            xvtp_click(Ctl(d, 46));
            cardAfterAbstract = Enabled(d, 26);
        },
        [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
    });
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(cardAfterAbstract);
    EXPECT_EQ(Name(), "Savings\nAccount");
    EXPECT_STREQ(spec.GetResp('\n').CStr(), "keeps money");
    EXPECT_STREQ(spec.GetParam(), "class T");
    EXPECT_STREQ(spec.GetHdrFile(), "savings");
    EXPECT_STREQ(spec.GetCard(), "n");
    EXPECT_EQ(spec.GetPersistence(), 1);
    EXPECT_EQ(spec.GetConcurrency(), 2);
    EXPECT_EQ(spec.GetSpAttr(), 0x11u);
    EXPECT_STREQ(spec.GetDef('\n').CStr(), "kept\ndescription");
    EXPECT_EQ(spec.Access, 0);
    EXPECT_EQ(spec.Attributes.GetCount(), 3);
}

// A control character in Header File or Body is refused at OK in one box that names the class
// and tells every refused field, in Generate Code's words; the dialog stays open with the focus on
// the first field named, its text selected, wherever the user typed last, and stores once the
// names are mended.
TEST_F(ClsSpecDlg, OkRefusesEveryFileNameWithAControlCharacterInOneBox)
{
    const std::string rule = " holds a line break or another control character, which a file name may not hold.";
    const struct {
        const char* header;
        const char* body;
        int first;
        std::string told;
    } cases[] = {
        {"acc\tount", "account", DVBchClsSpecDlg::kHdrFile, "Its Header File" + rule},
        {"account", "acc\ncount", DVBchClsSpecDlg::kBodyFile, "Its Body" + rule},
        {"acc\tount", "acc\ncount", DVBchClsSpecDlg::kHdrFile, "Its Header File" + rule + "\nIts Body" + rule},
        // A direction override is shown as text, so that the box reads in its order.
        {"account", "Acc\xE2\x80\xAEtnuo", DVBchClsSpecDlg::kBodyFile,
         "Its Body \"Acc\\u202Etnuo\" holds a character that draws nothing or changes the direction of text, which "
         "a file name may not hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.header << "\", \"" << c.body << "\"");
        xvtp_clear_questions();
        WINDOW focused = nullptr, field = nullptr;
        int first = -1, last = -1;
        char changed = Run({
            [&](WINDOW d) {
                Enter(d, DVBchClsSpecDlg::kHdrFile, c.header, DVBchClsSpecDlg::kBodyFile);
                Enter(d, DVBchClsSpecDlg::kBodyFile, c.body, DVBchClsSpecDlg::kBodyFile);
            },
            [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
            [&](WINDOW d) {
                focused = xvt_scr_get_focus_vobj();
                field = Ctl(d, c.first);
                xvt_ctl_get_text_sel(field, &first, &last);
                Enter(d, DVBchClsSpecDlg::kHdrFile, "account", 9);
                Enter(d, DVBchClsSpecDlg::kBodyFile, "account", 9);
            },
            [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
        });
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(Asked(), std::vector<std::string>{"Class Account cannot be stored with these file names.\n" + c.told});
        EXPECT_EQ(focused, field) << "the focus on the first field named";
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, int(std::strlen(c.first == DVBchClsSpecDlg::kHdrFile ? c.header : c.body))) << "selected whole";
        EXPECT_STREQ(spec.GetHdrFile(), "account");
        EXPECT_STREQ(spec.GetBodyFile(), "account");
    }
}

TEST_F(ClsSpecDlg, LeavingTheNameChecksItAndFillsEmptyFileNames)
{
    spec.SetHdrFile("");
    spec.SetBodyFile("");
    std::vector<std::string> seen;
    char changed = Run({
        [&](WINDOW d) { Enter(d, 4, "My Big Class", 9); },
        [&](WINDOW d) { seen = {Text(d, 42), Text(d, 44)}; },
        [&](WINDOW d) { Enter(d, 4, "", 9); },   // an empty name: the class's name comes back
        [&](WINDOW d) {
            for (int id : {4, 42})
                seen.push_back(Text(d, id));
        },
        [&](WINDOW d) { xvtp_set_text(Ctl(d, 4), ""); },   // OK with an empty name: unchanged
        [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
    });
    EXPECT_EQ(changed, 1);
    EXPECT_THAT(seen, ElementsAre("My_Big_Class", "My_Big_Class", "Account", "My_Big_Class"));
    EXPECT_EQ(Name(), "Account");
    EXPECT_STREQ(spec.GetBodyFile(), "My_Big_Class");
}

// A name that shows no character is an empty name: leaving the field puts the class's name back,
// OK with it leaves the class's name and file names as they were, and the class itself refuses it.
// Return on the name selected at opening presses OK and keeps the name; Shift+Return replaces it
// with a line break, which OK does not store.
TEST_F(ClsSpecDlg, ANameThatShowsNoCharacterIsEmpty)
{
    std::vector<const char*> blanks{"\n", "\n\n", " \t\n", "\xc2\xa0", "\xe2\x80\x8b\n"};
    blanks.insert(blanks.end(), std::begin(kNamesThatDrawNothing), std::end(kNamesThatDrawNothing));
    for (const char* blank : blanks) {
        SCOPED_TRACE(testing::Message() << "name \"" << blank << "\"");
        std::string shown;
        char changed = Run({
            [&](WINDOW d) { Enter(d, 4, blank, 9); },
            [&](WINDOW d) {
                shown = Text(d, 4);
                xvtp_set_text(Ctl(d, 4), blank);
            },
            [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
        });
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(shown, "Account");
        EXPECT_EQ(Name(), "Account");
        EXPECT_STREQ(spec.GetHdrFile(), "Account");
        spec.SetNameString(blank, '\n');
        EXPECT_EQ(Name(), "Account");
    }

    bool nameSelected = false;
    EXPECT_EQ(Run({[&](WINDOW d) {
                  int first = -1, last = -1;
                  xvt_ctl_get_text_sel(Ctl(d, 4), &first, &last);
                  nameSelected = xvtp_core().focus == Ctl(d, 4) && first == 0 && last == 7;
                  xvtp_key(d, K_ENTER);
              }}),
              0);
    EXPECT_TRUE(nameSelected);
    EXPECT_EQ(Name(), "Account");
    EXPECT_EQ(Run({[](WINDOW d) { xvtp_key(d, K_ENTER, true); }, [](WINDOW d) { xvtp_key(d, K_ENTER); }}), 1);
    EXPECT_EQ(Name(), "Account");
}

// A name holding direction controls and invisible characters is stored without them: leaving the
// field tells once what was left out and shows the name as it is stored, OK tells nothing more,
// and empty file names take the name without them.
TEST_F(ClsSpecDlg, WhatDrawsNothingInANameIsLeftOutAndToldOnce)
{
    spec.SetHdrFile("");
    spec.SetBodyFile("");
    std::string shown, file;
    EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, "Vault\xE2\x80\x8B\xE2\x80\xAEtluav\xE2\x81\xA9\n", 9); },
                   [&](WINDOW d) {
                       shown = Text(d, 4);
                       file = Text(d, 42);
                       xvtp_click(Ctl(d, 1));
                   }}),
              1);
    EXPECT_EQ(shown, "Vaulttluav");
    EXPECT_EQ(file, "Vaulttluav");
    EXPECT_EQ(Name(), "Vaulttluav");
    EXPECT_STREQ(spec.GetHdrFile(), "Vaulttluav");
    EXPECT_THAT(Asked(), ElementsAre("The name is stored as \"Vaulttluav\", without 3 characters that draw nothing or "
                                     "change the direction of text (U+200B, U+202E, U+2069): the code and the file "
                                     "names made from a name hold no such character."));
}

// Blank lines around a name are not part of it (a Shift+Return typed after it, lines pasted with
// it), and the lines between stay; empty file names take the name as the class's code has it,
// its lines joined and its blanks '_'.
// A store written by an older program (or by hand) may hold names with characters that the rule
// of names leaves out. The dialog shows each name as the code has it; Cancel leaves the stored
// bytes as they were.
TEST_F(ClsSpecDlg, NamesHeldRawShowAsTheRuleMakesThemAndTheStoreKeepsThem)
{
    const std::string rlo = "\xE2\x80\xAE", zwsp = "\xE2\x80\x8B";
    spec.Name.SetText(("Ac" + rlo + "ca").c_str(), '\n');   // as stored, not by the class's setter
    spec.Attributes.GetAt(0)->SetName(("bal" + zwsp + "ance").c_str());
    spec.Operations.GetAt(0)->SetName(("De" + rlo + "tisop").c_str());
    std::string name;
    std::vector<std::string> attrs, ops;
    Run({[&](WINDOW d) {
        name = Text(d, 4);
        attrs = Lines(d, 20);
        ops = Lines(d, 21);
        xvtp_click(Ctl(d, 45));
    }});
    EXPECT_EQ(name, "Acca");
    EXPECT_THAT(attrs, ElementsAre("balance", "owner", "(Unspecified)"));
    EXPECT_THAT(ops, ElementsAre("Detisop()"));
    EXPECT_TRUE(Asked().empty());
    std::unique_ptr<char[]> stored(spec.GetStoredNameText());
    EXPECT_STREQ(stored.get(), ("Ac" + rlo + "ca").c_str());
    EXPECT_STREQ(spec.Attributes.GetAt(0)->Name.GetText(), ("bal" + zwsp + "ance").c_str());
    EXPECT_STREQ(spec.Operations.GetAt(0)->Name.GetText(), ("De" + rlo + "tisop").c_str());
}

TEST_F(ClsSpecDlg, BlankLinesAroundTheNameAreNotPartOfIt)
{
    const struct {
        const char* typed;
        const char* stored;
        const char* file;
    } cases[] = {
        {"Ledger\n", "Ledger", "Ledger"},
        {"\n \nSavings\nAccount\r\n\xE2\x80\x8E\n", "Savings\nAccount", "SavingsAccount"},
        {"Big Ledger\n\n \nBook\n", "Big Ledger\n\n \nBook", "Big_Ledger_Book"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "name \"" << c.typed << "\"");
        spec.SetNameString("Account", '\n');
        spec.SetHdrFile("");
        spec.SetBodyFile("");
        std::string file;
        EXPECT_EQ(Run({[&](WINDOW d) { Enter(d, 4, c.typed, 9); }, [&](WINDOW d) { file = Text(d, 42); },
                       [&](WINDOW d) { xvtp_click(Ctl(d, 1)); }}),
                  1);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(Name(), c.stored);
        EXPECT_STREQ(spec.GetHdrFile(), c.file);
        EXPECT_TRUE(Asked().empty());
    }
}

TEST_F(ClsSpecDlg, MovingTheFocusMarksNothingAndCancelClosesWithoutAQuestion)
{
    char changed = Run({
        [&](WINDOW d) {
            for (int id : {4, 9, 26, 36, 38, 40, 42, 44, 4})
                xvtp_focus(Ctl(d, id));
        },
        [&](WINDOW d) { xvtp_list_click(Ctl(d, 20), 1); },   // a single click changes nothing
        [&](WINDOW d) { xvtp_click(Ctl(d, 45)); },
    });
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(xvtp_questions().empty());
}

TEST_F(ClsSpecDlg, TheCloseQuestionsThreeAnswers)
{
    struct Case {
        ASK_RESPONSE answer;
        char changed;
        const char* stored;
    } cases[] = {{RESP_DEFAULT, 1, "later"}, {RESP_3, 0, "n"}, {RESP_2, 1, "last"}};
    for (const Case& c : cases) {
        spec.SetCard("n");
        xvtp_clear_questions();
        answers.PushButton(c.answer);
        std::vector<std::function<void(WINDOW)>> s = {
            [&](WINDOW d) { Enter(d, 26, "later", 4); },
            [&](WINDOW d) { xvtp_click(Ctl(d, 45)); },
        };
        if (c.answer == RESP_2) {   // the dialog stays open with its edits: OK then stores them
            s.push_back([&](WINDOW d) { Enter(d, 26, "last", 4); });
            s.push_back([&](WINDOW d) { xvtp_click(Ctl(d, 1)); });
        }
        char changed = Run(s);
        EXPECT_EQ(changed, c.changed) << c.answer;
        EXPECT_STREQ(spec.GetCard(), c.stored) << c.answer;
        ASSERT_EQ(xvtp_questions().size(), 1u);
        const XvtQuestion& q = xvtp_questions()[0];
        EXPECT_EQ(q.text, "Save changes to class specification before closing?");
        EXPECT_THAT(q.buttons, ElementsAre("Save", "Cancel", "Discard"));
    }
}

TEST_F(ClsSpecDlg, DiscardAfterDeletingLeavesTheListsAndAHasAttributeIsRefused)
{
    std::vector<std::string> attrs, ops;
    answers.PushButton(RESP_DEFAULT);   // the note
    answers.PushButton(RESP_3);
    char changed = Run({
        [&](WINDOW d) { xvtp_list_click(Ctl(d, 20), 2); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 12)); },   // the Has relation's attribute: refused
        [&](WINDOW d) { xvtp_list_click(Ctl(d, 20), 0); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 12)); },
        [&](WINDOW d) { xvtp_list_click(Ctl(d, 21), 0); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 17)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 17)); },   // nothing left to delete
        [&](WINDOW d) {
            attrs = Lines(d, 20);
            ops = Lines(d, 21);
            attrs.push_back(std::to_string(xvt_list_get_sel_index(Ctl(d, 20))));
        },
        [&](WINDOW d) { xvtp_click(Ctl(d, 45)); },
    });
    EXPECT_EQ(changed, 0);
    EXPECT_THAT(attrs, ElementsAre("owner", "(Unspecified)", "0"));   // the line now in its place is selected
    EXPECT_TRUE(ops.empty());
    EXPECT_THAT(Asked(), ElementsAre("To delete this Has relation, delete it from the diagram.",
                                     "Save changes to class specification before closing?"));
    ASSERT_EQ(spec.Attributes.GetCount(), 3);
    EXPECT_EQ(spec.Attributes.GetAt(0)->GetName(), "balance");
    EXPECT_EQ(spec.Operations.GetCount(), 1);

    // Saved instead, the same deletions reach the class.
    Run({
        [&](WINDOW d) { xvtp_list_click(Ctl(d, 20), 0); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 12)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
    });
    ASSERT_EQ(spec.Attributes.GetCount(), 2);
    EXPECT_EQ(spec.Attributes.GetAt(0)->GetName(), "owner");
}

TEST_F(ClsSpecDlg, ReadOnlyStoresNothingAndALongNameSurvivesAnEdit)
{
    EXPECT_EQ(Run({[&](WINDOW d) { xvtp_click(Ctl(d, 1)); }}, true), 0);

    // A name longer than an entry field takes, typed on the shape, is kept whole by an edit of
    // another field.
    std::string longName(300, 'x');
    longName += "\nend";
    spec.SetNameString(longName.c_str(), '\n');
    spec.Access = 2;   // neither radio: the access stays
    Run({
        [&](WINDOW d) { Enter(d, 38, "none", 40); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
    });
    EXPECT_EQ(Name(), longName);
    EXPECT_STREQ(spec.GetCons(), "none");
    EXPECT_EQ(spec.Access, 2);
}

TEST_F(ClsSpecDlg, NoSuperclassesNoInheritedEntries)
{
    Run({
        [&](WINDOW d) { xvtp_click(Ctl(d, 14)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 19)); },
        [&](WINDOW d) { xvtp_click(Ctl(d, 45)); },
    });
    EXPECT_THAT(Asked(), ElementsAre("No inherited attributes.", "No inherited operations."));
}

}  // namespace
