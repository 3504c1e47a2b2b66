// Files that File Open reads as text, in the console's text editor: a file of no known type when
// the user says so, and a text file named by a link of the user's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "framework/document_fixture.h"

namespace {

TEST_F(DocumentTest, OpeningMissingOrUnknownFiles)
{
    Start(false);
    responder.PushPath(Path("nothing.note"));
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    EXPECT_TRUE(Asked("File does not exist"));

    TempDir::Spit(Path("plain.xyz"), "just text\n");
    responder.PushPath(Path("plain.xyz"));
    responder.PushButton(RESP_2);   // No
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    EXPECT_TRUE(Asked("plain.xyz: Unknown document type. Read as text?"));
    EXPECT_EQ(app->CountChildren(), 0);

    responder.PushPath(Path("plain.xyz"));
    responder.PushButton(RESP_DEFAULT);   // Yes
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    auto* editor = dynamic_cast<DVEditorDoc*>(app->FirstChild());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetEditor(), nullptr);
    ASSERT_EQ(editor->GetEditor()->GetParCount(), 1);
    char line[64];
    EXPECT_STREQ(editor->GetEditor()->GetParText(0, line, sizeof line), "just text");
    char title[64];
    EXPECT_STREQ(editor->GetTitle(title, sizeof title), "plain.xyz");
}

// A file the user chooses with File > Open may be named by a link of the user's (the team's copy,
// kept elsewhere): the document and a text file open through it.
TEST_F(DocumentTest, AFileTheUserChoseOpensThroughTheirLink)
{
    Start(false);
    NoteDoc* doc = NewNote();
    ASSERT_NE(doc, nullptr);
    doc->Edit("shared");
    const std::string team = dir.File("team");
    ASSERT_EQ(mkdir(team.c_str(), 0755), 0);
    responder.PushPath(team + "/a.note");
    ASSERT_TRUE(Choose(doc, kSaveItemTag));
    ASSERT_TRUE(xvtp_close(doc->GetDocWindow()->GetWindow()));
    xvtp_run_pending();
    ASSERT_TRUE(Notes().empty());
    TempDir::Spit(team + "/notes.xyz", "team text\n");
    for (const char* name : {"a.note", "notes.xyz"})
        ASSERT_EQ(symlink((team + "/" + name).c_str(), Path(name).c_str()), 0);

    responder.PushPath(Path("a.note"));
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0]->text, "shared");
    responder.PushPath(Path("notes.xyz"));
    responder.PushButton(RESP_DEFAULT);   // read as text
    ASSERT_TRUE(xvtp_choose(task, kOpenItemTag));
    DVEditorDoc* editor = nullptr;
    for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
        editor = editor != nullptr ? editor : dynamic_cast<DVEditorDoc*>(c);
    ASSERT_NE(editor, nullptr);
    char line[64];
    EXPECT_STREQ(editor->GetEditor()->GetParText(0, line, sizeof line), "team text");
    EXPECT_FALSE(Asked("File does not exist"));
}

}  // namespace
