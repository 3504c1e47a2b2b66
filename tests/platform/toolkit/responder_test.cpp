/*
 * Checks what the toolkit's dialog calls return when nobody answers them and when a responder
 * does. With no responder set, every ask, prompt, file and page-setup call in the first test
 * returns its cancelling result and is recorded in xvtp_questions, in call order. An
 * XvtScriptedResponder hands out pushed buttons, texts and paths one per question in push order,
 * and a custom XvtResponder may write into the records a question points at. Errors posted while
 * xvtp_hold_errors is active go into the given vector instead of being asked, and each hold
 * returns the previous vector so holds can nest.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/toolkit/fixture.h"

TEST_F(ToolkitTest, WithoutResponderQuestionsAreCancelledAndRecorded)
{
    xvt_dm_post_error("Error while %s", "saving document");
    // The answer that cancels: "Cancel", else "No", else the last button.
    EXPECT_EQ(xvt_dm_post_ask("Save", "Cancel", "Discard", "Save changes to \"%s\"?", "x"), RESP_2);
    EXPECT_EQ(xvt_dm_post_ask("Yes", "No", nullptr, "Read as text?"), RESP_2);
    // A leading "~" still counts as "Cancel", so the second button is the answer.
    EXPECT_EQ(xvt_dm_post_ask("OK", "~Cancel", "Don't Warn", "Some items"), RESP_2);
    // There is neither "Cancel" nor "No", and the third button is null, so the last button is the
    // second one.
    EXPECT_EQ(xvt_dm_post_ask("Upgrade", "Later", nullptr, "Older"), RESP_2);
    char buf[16] = "initial";
    EXPECT_EQ(xvt_dm_post_string_prompt("Name?", buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "initial");
    FILE_SPEC fs{};
    EXPECT_EQ(xvt_dm_post_file_open(&fs, "Select document..."), FL_CANCEL);
    PRINT_RCD rcd{};
    EXPECT_FALSE(xvt_dm_post_page_setup(&rcd));

    const auto& q = xvtp_questions();
    // Eight records: one error, four asks, the prompt, the file open and the page setup, so the
    // prompt sits at index 5 and the file open at 6.
    ASSERT_EQ(q.size(), 8u);
    EXPECT_EQ(q[0].kind, XvtAskKind::Error);
    EXPECT_EQ(q[0].text, "Error while saving document");
    EXPECT_EQ(q[1].text, "Save changes to \"x\"?");
    EXPECT_EQ(q[1].buttons[2], "Discard");
    // The prompt records what the buffer held when it was asked.
    EXPECT_EQ(q[5].default_text, "initial");
    EXPECT_EQ(q[6].text, "Select document...");
}

TEST_F(ToolkitTest, ScriptedAnswersInOrder)
{
    XvtScriptedResponder r;
    xvtp_set_responder(&r);
    r.PushButton(RESP_3);
    r.PushText("a much too long answer");
    r.PushPath("/tmp/some dir/file.txt");
    r.PushButton(RESP_3);   // a button that the question does not have: cancel
    // The first pushed RESP_3 picks "Discard".
    EXPECT_EQ(xvt_dm_post_ask("Save", "Cancel", "Discard", "?"), RESP_3);
    char buf[8] = "";
    // Eight bytes hold seven characters plus the terminator, so the pushed text is cut to "a much
    // ".
    EXPECT_STREQ(xvt_dm_post_string_prompt("?", buf, sizeof buf), "a much ");
    FILE_SPEC fs{};
    ASSERT_EQ(xvt_dm_post_file_save(&fs, "Save as:"), FL_OK);
    // The path is split at its last slash; the space in the directory name is kept.
    EXPECT_STREQ(fs.dir.path, "/tmp/some dir");
    EXPECT_STREQ(fs.name, "file.txt");
    // RESP_3 does not exist on a two-button question, so the cancelling answer "No" (RESP_2) comes
    // back.
    EXPECT_EQ(xvt_dm_post_ask("Yes", "No", nullptr, "?"), RESP_2);
    // Four pushes, four questions answered.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(xvt_dm_post_file_open(&fs, nullptr), FL_CANCEL);   // the script ran out
}

TEST_F(ToolkitTest, ResponderMayFillTheRecordsItself)
{
    struct Filler : XvtResponder {
        XvtAnswer Answer(const XvtQuestion& q) override
        {
            XvtAnswer a;
            // Not cancelling means success: page setup returns TRUE and file open FL_OK, with the
            // records as the responder left them.
            a.cancel = false;
            if (q.kind == XvtAskKind::PageSetup)
                q.print->orientation = 1;
            if (q.kind == XvtAskKind::FileOpen)
                std::snprintf(q.fsp->name, sizeof q.fsp->name, "%s", "chosen.doc");
            return a;
        }
    } filler;
    xvtp_set_responder(&filler);
    PRINT_RCD rcd{};
    EXPECT_TRUE(xvt_dm_post_page_setup(&rcd));
    EXPECT_EQ(rcd.orientation, 1);
    FILE_SPEC fs{};
    EXPECT_EQ(xvt_dm_post_file_open(&fs, "?"), FL_OK);
    EXPECT_STREQ(fs.name, "chosen.doc");
}

TEST_F(ToolkitTest, HeldErrorBoxesAreKeptUnshownAndOtherBoxesStillAsk)
{
    XvtScriptedResponder r;
    xvtp_set_responder(&r);
    r.PushButton(RESP_2);
    std::vector<std::string> outer, inner;
    // No hold was active, so there is no previous vector to return.
    EXPECT_EQ(xvtp_hold_errors(&outer), nullptr);
    xvt_dm_post_error("Error saving %s", "a");
    // The nested hold returns the outer vector so it can be put back later.
    std::vector<std::string>* before = xvtp_hold_errors(&inner);
    xvt_dm_post_error("Error saving %s", "b");
    // Only error boxes are held; the note and the ask still reach the responder.
    xvt_dm_post_note("Saved");
    EXPECT_EQ(xvt_dm_post_ask("Retry", "Cancel", nullptr, "In use"), RESP_2);
    // Putting back the outer vector returns the inner one it replaces.
    EXPECT_EQ(xvtp_hold_errors(before), &inner);
    xvt_dm_post_error("Error saving %s", "c");
    EXPECT_EQ(xvtp_hold_errors(nullptr), &outer);
    // With no hold, this error is asked and recorded like any other box.
    xvt_dm_post_error("Error saving %s", "d");

    EXPECT_EQ(outer, (std::vector<std::string>{"Error saving a", "Error saving c"}));
    EXPECT_EQ(inner, std::vector<std::string>{"Error saving b"});
    std::vector<std::string> asked;
    for (const XvtQuestion& q : xvtp_questions())
        asked.push_back(q.text);
    // Held errors never show up among the recorded questions.
    EXPECT_EQ(asked, (std::vector<std::string>{"Saved", "In use", "Error saving d"}));
}
