/*
 * Drives the class dialogs modally through the ClsDlgs fixture and checks what each one stores.
 * Run installs an idle hook that plays one scripted step per idle turn in the innermost open
 * dialog, and afterwards checks that every step ran. Each test builds an entry (an attribute, an
 * operation or a class; the source-extension dialog takes none), scripts typing and clicks by
 * control id, and then checks the entry, the changed flag or the user configuration. The responder
 * answers questions from a queue filled before a run, and xvtp_questions records what was asked.
 * SetUp and TearDown reset the toolkit, error and configuration state so that tests do not affect
 * one another.
 */
#include "diagrams/bchclsdl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "diagrams/bchorddg.h"
#include "foundation/config.h"
#include "foundation/error.h"
#include "platform/toolkit/drive.h"

using ::testing::ElementsAre;

namespace {

// Dialogs run modally with the user's actions scripted at idle (each step acts in the dialog whose
// loop is idle, the innermost one) and the questions answered by the responder.
class ClsDlgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
        RegisterBchClsRelClasses();
        xvtp_set_responder(&answers);
        // The name holds a space; the constructor test expects "Bank_Account", built from it, as
        // the generated name.
        cls.SetNameString("Bank Account", '\n');
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
    }
    // Runs dlg with these steps; every step must run before it closes.
    void Run(DVDialog* dlg, std::vector<std::function<void(WINDOW)>> s)
    {
        // steps and next are shared with the hook below, so the script must be in place before
        // Create starts the modal loop.
        steps = std::move(s);
        next = 0;
        // Each idle call runs exactly one step and returns true. Once the script is used up it
        // returns false, which leaves the dialog idling. A step that opens a nested dialog
        // therefore has the next step run inside that nested dialog.
        xvtp_set_idle_hook([this](WINDOW d) {
            if (next >= steps.size())
                return false;
            steps[next++](d);
            return true;
        });
        // Create returns only after the modal loop has ended, so every check after Run sees the
        // dialog closed.
        EXPECT_NE(dlg->Create(), 0);
        xvtp_set_idle_hook(nullptr);
        // A leftover step means that a click closed the dialog too early, for example an OK that
        // was meant to be refused.
        EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static std::string Text(WINDOW d, int id) { return xvtp_ctl_text(Ctl(d, id)); }
    static bool Enabled(WINDOW d, int id) { return xvt_vobj_is_enabled(Ctl(d, id)) != 0; }
    static bool Checked(WINDOW d, int id) { return xvt_ctl_is_checked(Ctl(d, id)) != 0; }
    static void Click(WINDOW d, int id) { EXPECT_TRUE(xvtp_click(Ctl(d, id))) << id; }
    // The whole text is selected first, because 32767 covers any length, so the typed text
    // replaces it. An empty string is typed as a backspace, which deletes the selection and leaves
    // the field empty.
    static void Type(WINDOW d, int id, const char* text)
    {
        xvtp_focus(Ctl(d, id));
        xvt_ctl_set_text_sel(Ctl(d, id), 0, 32767);
        EXPECT_TRUE(xvtp_type(Ctl(d, id), text[0] != '\0' ? text : "\b")) << id;
    }

    // The class that the operation dialogs receive; constructor and destructor names are taken
    // from it.
    DVBchClsSpec cls;
    // Scripted answers, popped in order as the dialogs ask their questions.
    XvtScriptedResponder answers;
    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

TEST_F(ClsDlgs, AttributeOpensWithItsFieldsAndStoresWhatTheUserEnteredOnOk)
{
    DVBchClsAttr attr;
    // 0x100 is a bit the dialog never sets. The final check expects it and kAttrFromRelation kept,
    // with kAttrUserImpl added beside them.
    attr.SetSpAttr(kAttrFromRelation | 0x100);   // bits the dialog keeps
    std::string access;
    bool staticOn = true;
    // Starts at 7 so that the check sees the dialog write 1, not a leftover value.
    char changed = 7;
    Run(new DVBchClsAttrDlg(&attr, false, &changed), {
        [&](WINDOW d) {
            access = xvtp_ctl_shown_text(Ctl(d, 12));
            // Read before the click on 16, so it records the box as unchecked when the dialog
            // opens. That click then turns it on, giving kAttrStatic.
            staticOn = Checked(d, 16);
            Type(d, 4, "balance");
            Type(d, 6, "Money");
            Type(d, 8, "0");
            Type(d, 10, "what is owed\non the account");
            // Choosing item 2 of list 12 is stored as export control 2.
            EXPECT_TRUE(xvtp_list_choose(Ctl(d, 12), 2));
            Click(d, 16);
            Click(d, 14);   // More...
        },
        [](WINDOW d) {
            // This step runs in the additional-specifications dialog. Clicking 3 sets the flag
            // that becomes kAttrUserImpl, and field 5 holds the implementation. Its OK returns to
            // the attribute dialog, whose OK is the third step.
            Click(d, 3);
            Type(d, 5, "Money balance_;");
            Click(d, 1);
        },
        [](WINDOW d) { Click(d, 1); },
    });
    EXPECT_EQ(access, "public");
    EXPECT_FALSE(staticOn);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(attr.GetName(), "balance");
    EXPECT_STREQ(attr.GetClass(), "Money");
    EXPECT_STREQ(attr.GetDefExpr(), "0");
    // The definition keeps its line break when read back with the same '\n' separator.
    EXPECT_STREQ(attr.GetDef('\n').CStr(), "what is owed\non the account");
    EXPECT_EQ(attr.GetExpCtrl(), 2);
    EXPECT_EQ(attr.GetQual(), static_cast<uint32_t>(kAttrStatic));
    EXPECT_EQ(attr.GetSpAttr(), kAttrFromRelation | kAttrUserImpl | 0x100u);
    EXPECT_STREQ(attr.GetUserImplementation(), "Money balance_;");
}

// The attribute and operation names follow the rule of every name field: a name of a combining
// mark alone or of a zero-width space alone (a Shift+Return after it too) is empty, and what draws
// nothing inside a name is left out of it, the user told once.
TEST_F(ClsDlgs, AttributeAndOperationNamesFollowTheRuleOfNames)
{
    const struct {
        const char* typed;
        const char* stored;
        size_t notes;
    } cases[] = {
        {"\xCC\x81", "", 0},
        {"\xE2\x80\x8B", "", 0},
        {"\xE2\x80\x8B\n", "", 0},
        {"bal\xE2\x80\xAE" "ecna\xE2\x81\xA6\n", "balecna", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "name \"" << c.typed << "\"");
        DVBchClsAttr attr;
        attr.SetName("balance");
        DVBchClsOp op;
        op.SetName("Deposit");
        // Cleared for each case so the count below covers this case alone.
        xvtp_clear_questions();
        char changed = 0;
        Run(new DVBchClsAttrDlg(&attr, false, &changed), {[&](WINDOW d) {
                Type(d, 4, c.typed);
                Click(d, 1);
            }});
        Run(new DVBchClsOpDlg(&op, &cls, false, &changed), {[&](WINDOW d) {
                Type(d, 4, c.typed);
                Click(d, 1);
            }});
        EXPECT_EQ(attr.GetName(), c.stored);
        EXPECT_EQ(op.GetName(), c.stored);
        // Both dialogs run for every case, so a name that loses characters produces one note from
        // each: two per note.
        ASSERT_EQ(xvtp_questions().size(), 2 * c.notes);
        if (c.notes > 0) {
            EXPECT_EQ(xvtp_questions()[0].text,
                      "The name is stored as \"balecna\", without 2 characters that draw nothing or change the "
                      "direction of text (U+202E, U+2066): the code and the file names made from a name hold no "
                      "such character.");
        }
    }
}

TEST_F(ClsDlgs, MoreSpecsThenCancelOrReadOnlyOrAFrameCloseLeaveTheEntryAsItWas)
{
    DVBchClsAttr attr;
    attr.SetName("count");
    attr.SetUserImplementation("int count_;");
    // Edits made in More... are dropped even after its OK, because the outer Cancel (2) discards
    // them along with the typed name.
    const std::vector<std::function<void(WINDOW)>> cancelAfterMore = {
        [](WINDOW d) { Click(d, 14); },
        [](WINDOW d) { Type(d, 5, "long count_;"); Click(d, 3); Click(d, 1); },
        [](WINDOW d) { Type(d, 4, "total"); Click(d, 2); },
    };
    // The 7 shows that Cancel writes 0 into the flag rather than leaving it alone.
    char changed = 7;
    Run(new DVBchClsAttrDlg(&attr, false, &changed), cancelAfterMore);
    EXPECT_EQ(changed, 0);

    // Closing the frame acts like Cancel: the typed name is not stored and changed becomes 0.
    Run(new DVBchClsAttrDlg(&attr, false, &changed), {
        [](WINDOW d) { Type(d, 4, "total"); xvtp_close(d); },
    });
    EXPECT_EQ(changed, 0);

    // Read-only: the fields shown, only Cancel usable; the additional specifications shown
    // disabled.
    bool nameEnabled = true, okEnabled = true, implEnabled = true;
    std::string impl;
    Run(new DVBchClsAttrDlg(&attr, true, &changed), {
        [&](WINDOW d) {
            nameEnabled = Enabled(d, 4);
            okEnabled = Enabled(d, 1);
            // xvtp_click returns false on a disabled control, so More... cannot open read-only.
            // The additional-specifications dialog is therefore checked on its own below, with its
            // read-only flag set.
            EXPECT_FALSE(xvtp_click(Ctl(d, 14)));
            Click(d, 2);
        },
    });
    char addChanged = 7;
    uint8_t flag = 1;
    DVTextLine line;
    line.SetText("int count_;");
    Run(new DVBchAddSpecDlg(&flag, &line, true, &addChanged), {
        [&](WINDOW d) {
            // Any one of field 5, the flag box 3 or OK 1 being usable would fail this check.
            implEnabled = Enabled(d, 5) || Enabled(d, 3) || Enabled(d, 1);
            impl = Text(d, 5);
            Click(d, 2);
        },
    });
    EXPECT_FALSE(nameEnabled);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(implEnabled);
    EXPECT_EQ(impl, "int count_;");
    EXPECT_EQ(addChanged, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(attr.GetName(), "count");
    EXPECT_STREQ(attr.GetUserImplementation(), "int count_;");
    // Still 0 because the cancelled More... set no flag.
    EXPECT_EQ(attr.GetSpAttr(), 0u);
}

TEST_F(ClsDlgs, OperationQualifiersExcludeOneAnotherAndStoreAsKeywords)
{
    struct Case {
        std::vector<int> clicks;
        uint32_t qual;
        const char* text;
    };
    // As the expected results show, ids 15 to 19 act as Static, Virtual, Pure virtual, Inline and
    // Const. A later click among the first three clears the earlier one, and a second click on the
    // same box clears it. Static and Const clear each other. For example, {19, 18, 15} sets Const,
    // then Inline, then Static, which clears Const and leaves "static, inline".
    const Case cases[] = {
        {{15, 16}, kOpVirtual, "virtual"},
        {{16, 17}, kOpPureVirtual, "pure virtual"},
        {{17, 15, 18}, kOpStatic | kOpInline, "static, inline"},
        {{16, 16}, 0, ""},
        {{16, 18, 19}, kOpVirtual | kOpInline | kOpConst, "virtual, inline, const"},
        {{17, 19}, kOpPureVirtual | kOpConst, "pure virtual, const"},
        // C++ has no const static member function: Static and Const clear each other.
        {{19, 18, 15}, kOpStatic | kOpInline, "static, inline"},
        {{15, 18, 19}, kOpInline | kOpConst, "inline, const"},
    };
    for (const Case& c : cases) {
        DVBchClsOp op;
        op.SetName("Deposit");
        char changed = 0;
        Run(new DVBchClsOpDlg(&op, &cls, false, &changed), {
            [&](WINDOW d) {
                for (int id : c.clicks)
                    Click(d, id);
                Click(d, 1);
            },
        });
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(op.GetQual(), c.qual) << c.text;
        // The qualifier text lists the set keywords in one fixed order, joined by ", ", and is
        // empty when none is set.
        EXPECT_STREQ(op.GetQualText(), c.text);
        EXPECT_EQ(op.GetName(), "Deposit");
    }
}

TEST_F(ClsDlgs, ConstructorAndDestructorNameTheOperationAfterTheClass)
{
    DVBchClsOp op;
    op.SetName("Open");
    // Starts as static, so checking Constructor must also clear Static (see
    // seen[0].staticChecked).
    op.SetQual(kOpStatic | kOpInline);
    struct Seen {
        std::string name;
        bool nameOn, staticOn, virtualOn, pureOn, staticChecked, ctor;
    };
    std::vector<Seen> seen;
    // Records the name field and the enabled or checked state of the boxes at the moment it is
    // called.
    auto look = [&](WINDOW d) {
        seen.push_back({Text(d, 4), Enabled(d, 4), Enabled(d, 15), Enabled(d, 16), Enabled(d, 17),
                        Checked(d, 15), Checked(d, 20)});
    };
    char changed = 0;
    Run(new DVBchClsOpDlg(&op, &cls, false, &changed), {
        [&](WINDOW d) {
            Type(d, 4, "Typed");
            Click(d, 20);   // Constructor
            look(d);
            Click(d, 21);   // Destructor clears Constructor
            look(d);
            Click(d, 16);   // Virtual stays usable for a destructor
            Click(d, 21);   // neither: the stored name, not the typed one
            look(d);
            Click(d, 20);
            Click(d, 1);
        },
    });
    ASSERT_EQ(seen.size(), 3u);
    // The constructor shows the class name with its space turned into an underscore, and the name
    // field is locked.
    EXPECT_EQ(seen[0].name, "Bank_Account");
    EXPECT_FALSE(seen[0].nameOn || seen[0].staticOn || seen[0].virtualOn || seen[0].pureOn);
    EXPECT_FALSE(seen[0].staticChecked);
    EXPECT_EQ(seen[1].name, "~Bank_Account");
    EXPECT_FALSE(seen[1].ctor);
    EXPECT_TRUE(seen[1].virtualOn);
    EXPECT_FALSE(seen[1].nameOn || seen[1].staticOn || seen[1].pureOn);
    EXPECT_EQ(seen[2].name, "Open");
    EXPECT_TRUE(seen[2].nameOn && seen[2].staticOn && seen[2].virtualOn && seen[2].pureOn);
    // A stored constructor keeps no name of its own.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(op.GetName(), "");
    // Trace: Static is cleared by Constructor, Virtual is set while Destructor is on, and the
    // final Constructor clears Virtual, leaving kOpConstructor | kOpInline.
    EXPECT_EQ(op.GetQual(), kOpConstructor | kOpInline);   // Constructor cleared Virtual
    DVString line;
    // The declaration line is built from the class, so the nameless constructor is written under
    // the class name.
    op.GetText(line, &cls, "");
    EXPECT_NE(std::string(line.CStr()).find("Bank_Account("), std::string::npos) << line.CStr();

    // Opened again: the Return Class field is the one selected, and read-only OK stores nothing.
    int first = -1, last = -1;
    Run(new DVBchClsOpDlg(&op, &cls, false, &changed), {
        [&](WINDOW d) {
            xvt_ctl_get_text_sel(Ctl(d, 6), &first, &last);
            Click(d, 2);
        },
    });
    EXPECT_EQ(first, 0);
    // Read-only: OK and Constructor refuse clicks, and the closing Cancel leaves changed at 0.
    Run(new DVBchClsOpDlg(&op, &cls, true, &changed), {[](WINDOW d) {
        EXPECT_FALSE(xvtp_click(Ctl(d, 1)));
        EXPECT_FALSE(xvtp_click(Ctl(d, 20)));
        Click(d, 2);
    }});
    EXPECT_EQ(changed, 0);
}

TEST_F(ClsDlgs, ClassDialogAddsAndEditsEntriesOnItsCopiesUntilOk)
{
    auto* a = new DVBchClsAttr;
    a->SetName("owner");
    // The class already owns one attribute, which the edits then rename through its double-clicked
    // line.
    cls.Attributes.Append(a);
    std::vector<std::string> attrLines, opLines;
    auto lines = [](WINDOW d, int id) {
        std::vector<std::string> r;
        char buf[256];
        for (int i = 0; i < xvt_list_count_all(Ctl(d, id)); ++i)
            r.push_back(xvt_list_get_elt(Ctl(d, id), i, buf, sizeof buf));
        return r;
    };
    // Add an attribute, edit the existing one by a double click, add an operation, then Discard.
    const std::vector<std::function<void(WINDOW)>> edits = {
        [](WINDOW d) { Click(d, 11); },
        [](WINDOW d) { Type(d, 4, "balance"); Type(d, 6, "Money"); Click(d, 1); },
        [](WINDOW d) { EXPECT_TRUE(xvtp_list_click(Ctl(d, 20), 0, true)); },
        [](WINDOW d) { Type(d, 4, "holder"); Click(d, 1); },
        [](WINDOW d) { Click(d, 16); },
        [](WINDOW d) { Type(d, 4, "Deposit"); Type(d, 8, "Money amount"); Click(d, 1); },
        [&](WINDOW d) {
            attrLines = lines(d, 20);
            opLines = lines(d, 21);
            EXPECT_TRUE(xvt_list_is_sel(Ctl(d, 21), 0));
        },
    };
    std::vector<std::function<void(WINDOW)>> discard = edits;
    // RESP_3 answers the question asked when Discard (45) is clicked after edits. The result is
    // that nothing is copied back into cls.
    answers.PushButton(RESP_3);
    discard.push_back([](WINDOW d) { Click(d, 45); });
    char changed = 7;
    Run(new DVBchClsSpecDlg(&cls, false, &changed), discard);
    EXPECT_EQ(changed, 0);
    // Attribute lines read "name : class" when a class is set, and operation lines read
    // "name(args)".
    EXPECT_THAT(attrLines, ElementsAre("holder", "balance : Money"));
    EXPECT_THAT(opLines, ElementsAre("Deposit(Money amount)"));
    ASSERT_EQ(cls.Attributes.GetCount(), 1);
    EXPECT_EQ(cls.Attributes.GetAt(0)->GetName(), "owner");
    EXPECT_EQ(cls.Operations.GetCount(), 0);

    // The same edits followed by OK copy the dialog's copies into cls.
    std::vector<std::function<void(WINDOW)>> ok = edits;
    ok.push_back([](WINDOW d) { Click(d, 1); });
    Run(new DVBchClsSpecDlg(&cls, false, &changed), ok);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(cls.Attributes.GetCount(), 2);
    EXPECT_EQ(cls.Attributes.GetAt(0)->GetName(), "holder");
    EXPECT_STREQ(cls.Attributes.GetAt(1)->GetClass(), "Money");
    ASSERT_EQ(cls.Operations.GetCount(), 1);
    EXPECT_STREQ(cls.Operations.GetAt(0)->GetArgs(), "Money amount");

    // Add, then Cancel in the entry's dialog: nothing added, nothing marked.
    Run(new DVBchClsSpecDlg(&cls, false, &changed), {
        [](WINDOW d) { Click(d, 11); },
        [](WINDOW d) { Type(d, 4, "dropped"); Click(d, 2); },
        [](WINDOW d) { Click(d, 1); },
    });
    // Cancelling the new attribute's own dialog adds nothing, and the class dialog's OK then
    // reports no change.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(cls.Attributes.GetCount(), 2);
}

TEST_F(ClsDlgs, ReadOnlyClassShowsItsEntriesReadOnlyAndInheritedSpecShowsTheSuperclassName)
{
    auto* op = new DVBchClsOp;
    op->SetName("Close");
    cls.Operations.Append(op);
    bool okEnabled = true;
    std::string name;
    char changed = 7;
    Run(new DVBchClsSpecDlg(&cls, true, &changed), {
        [](WINDOW d) { EXPECT_TRUE(xvtp_list_click(Ctl(d, 21), 0, true)); },
        [&](WINDOW d) {
            okEnabled = Enabled(d, 1);
            name = Text(d, 4);
            Click(d, 2);
        },
        [](WINDOW d) { Click(d, 45); },
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(name, "Close");
    EXPECT_EQ(changed, 0);

    // "Spec..." of an inherited destructor: named after the superclass of its line.
    DVBchClsOpCol inherited;
    auto* dtor = new DVBchClsOp;
    dtor->SetQual(kOpDestructor);
    inherited.Append(dtor);
    // The list line names the superclass ("Base") that the inherited destructor's dialog takes its
    // name from.
    SLIST lines = xvt_slist_create();
    xvt_slist_add_at_elt(lines, nullptr, "| Base::~Base()", 0);
    DVBchClsOp target;
    // The first step's OK opens the spec of the chosen line. Its Cancel comes next, and a last
    // Cancel closes the inherited-operation dialog.
    Run(new DVBchInhOpDlg(&inherited, lines, false, &target, &changed), {
        [](WINDOW d) { Click(d, 1); },
        [&](WINDOW d) {
            okEnabled = Enabled(d, 1);
            name = Text(d, 4);
            Click(d, 2);
        },
        [](WINDOW d) { Click(d, 2); },
    });
    // Destroyed only after Run, since the dialog reads the lines while it is open.
    xvt_slist_destroy(lines);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(name, "~Base");
    EXPECT_EQ(changed, 0);
}

TEST_F(ClsDlgs, SourceExtensionsAreCheckedAndWrittenOnlyWhenAllAreValidAndDifferent)
{
    struct Case {
        const char* header;   // typed into Normal/Header (field 9)
        const char* body;     // typed into Normal/Body (field 10)
        bool written;
    };
    // Refused: a leading dot, blanks, an empty text, path separators, a colon, "..", control
    // characters, and any text equal to another extension, including the backups' defaults "h%"
    // and "cc%". The comparison is case-sensitive, so "H" passes against "h".
    const Case cases[] = {
        {"hpp", "cpp", true},
        {"H", "h%", false},   // equal to the header backup's default "h%"
        {"H", "c", true},     // differ only from "h" by case: allowed
        {".h", "cpp", false},
        {"h h", "cpp", false},
        {"h\th", "cpp", false},
        {"", "cpp", false},
        {"../h", "cpp", false},
        {"h/x", "cpp", false},
        {"h\\x", "cpp", false},
        {"c:h", "cpp", false},
        {"h..x", "cpp", false},
        {"h\x01", "cpp", false},   // a control character
        {"cc%", "cpp", false},   // the same as the body's backup
    };
    for (const Case& c : cases) {
        gUserConfig.Clear();
        xvtp_clear_questions();
        int beeps = xvtp_beep_count();
        bool stayedOpen = false;
        int selFirst = -1, selLast = -1;
        // A refused OK leaves the dialog open (Cancel then closes it); a written one closes it.
        std::vector<std::function<void(WINDOW)>> s = {[&](WINDOW d) {
            Type(d, 9, c.header);
            Type(d, 10, c.body);
            Click(d, 1);
        }};
        // Only a refused case gets a second step: it records that the dialog stayed open, reads
        // the selection in field 9 and cancels.
        if (!c.written)
            s.push_back([&](WINDOW d) {
                stayedOpen = true;
                xvt_ctl_get_text_sel(Ctl(d, 9), &selFirst, &selLast);
                Click(d, 2);
            });
        Run(new DVBchSrcExtDlg, s);
        const char* stored = nullptr;
        // GetString returns whether the key exists, so this checks that the configuration was
        // written exactly for the accepted cases.
        EXPECT_EQ(gUserConfig.GetString("CodeGen", "HeaderFileExtension", stored), c.written) << c.header;
        if (c.written) {
            EXPECT_STREQ(stored, c.header);
            EXPECT_TRUE(gUserConfig.GetString("CodeGen", "BodyTempFileExtension", stored));
            // The body temporary extension is written too, with its shown default, so an accepted
            // OK writes the fields together.
            EXPECT_STREQ(stored, "ctp");
            continue;
        }
        EXPECT_TRUE(stayedOpen) << c.header;
        EXPECT_GT(xvtp_beep_count(), beeps) << c.header;
        EXPECT_FALSE(ErrorPending());
        // A duplicate is reported by a question. Any other refusal selects the whole header text,
        // so the selection is as long as the typed text (0 for the empty case).
        bool duplicate = !xvtp_questions().empty();
        if (duplicate)
            EXPECT_EQ(xvtp_questions()[0].text, "Duplicate extensions not allowed.");
        else
            EXPECT_EQ(selLast - selFirst, static_cast<int>(std::string(c.header).size())) << c.header;
    }

    // OK without a change writes nothing, though every field shows a value.
    gUserConfig.Clear();
    std::string shown;
    Run(new DVBchSrcExtDlg, {[&](WINDOW d) {
        shown = Text(d, 12);
        Click(d, 1);
    }});
    // Field 12 shows the body backup's default, the same "cc%" that the last case collides with.
    EXPECT_EQ(shown, "cc%");
    const char* stored = nullptr;
    EXPECT_FALSE(gUserConfig.GetString("CodeGen", "HeaderFileExtension", stored));
}

}  // namespace
