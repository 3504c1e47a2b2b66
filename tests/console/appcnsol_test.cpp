// Console and editor documents and windows: registrations, the Options menus, the Edit List
// dialog, saving, and text printing into a PDF file.
#include "console/appcnsol.h"

#include <dirent.h>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/dvtxedit.h"
#include "framework/dvdir.h"
#include "console/evntpntr.h"
#include "framework/appl_fixture.h"
#include "foundation/dvarray.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/draw/drawing.h"

namespace {

using ::testing::ElementsAre;

// Fixture on ApplTest that switches fixed canvas metrics on for each test and offers helpers to
// open documents, read menu item states and list a folder's visible files.
class ConsoleTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        // These metrics stay on until TearDown, which switches them off again and puts the debug
        // level back to 1, because the Options test moves that level.
        XvtCanvas::SetFixedMetrics(true);
    }
    void TearDown() override
    {
        ApplTest::TearDown();
        XvtCanvas::SetFixedMetrics(false);
        ::SetDebugLevel(1);
    }
    // Creates a document of type D on the heap and expects OpenWindow to answer 0; the helper
    // never deletes the document.
    template <class D>
    D* Open()
    {
        auto* doc = new D;
        EXPECT_EQ(doc->OpenWindow(), 0);
        return doc;
    }
    // Builds an editor document on an existing file: the path becomes a FILE_SPEC and is set on
    // the document, which is marked as named before its window opens.
    DVEditorDoc* OpenFile(const std::string& path)
    {
        auto* doc = new DVEditorDoc;
        FILE_SPEC spec{};
        EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &spec));
        doc->SetFileSpec(&spec);
        doc->SetHasFileName(1);
        EXPECT_EQ(doc->OpenWindow(), 0);
        return doc;
    }
    // Reaches the document's window handle through its document window.
    static WINDOW Win(DVDocument* doc) { return doc->GetDocWindow()->GetWindow(); }
    // Reads one menu item's state in the document's window; an item that is missing fails the
    // expectation and prints its tag.
    static XvtMenuState Item(DVDocument* doc, int tag)
    {
        XvtMenuState s;
        EXPECT_TRUE(xvtp_menu_item(Win(doc), tag, &s)) << tag;
        return s;
    }
    // Lists the names in folder d that do not start with a dot, in readdir's order; a folder that
    // cannot be opened gives an empty list.
    static std::vector<std::string> Files(const std::string& d)
    {
        std::vector<std::string> out;
        if (DIR* dp = opendir(d.c_str())) {
            while (dirent* e = readdir(dp))
                if (e->d_name[0] != '.')
                    out.push_back(e->d_name);
            closedir(dp);
        }
        return out;
    }
};

TEST_F(ConsoleTest, TheFirstConsoleKeepsTheRegistrationsUntilItCloses)
{
    Start(false);
    // Before any console exists, output is dropped: printf and put-line answer 0, and get-line
    // answers null.
    EXPECT_EQ(ConsolePrintf("dropped %d", 1), 0);
    EXPECT_EQ(ConsolePutLine("dropped"), 0);
    char buf[512];
    EXPECT_EQ(ConsoleGetLine(buf, sizeof buf), nullptr);

    // A file editor is opened first to show that only a console registers, and that only the first
    // console takes all three registrations.
    auto* file = Open<DVEditorDoc>();
    EXPECT_EQ(gConsoleIO, nullptr) << "a file editor never registers";
    auto* first = Open<DVConsoleDoc>();
    auto* second = Open<DVConsoleDoc>();
    DVTextEditor* e1 = first->GetEditor();
    EXPECT_EQ(gConsoleIO, e1);
    EXPECT_EQ(gErrorSink, e1);
    EXPECT_EQ(gInputIO, e1);
    // The empty line still counts as written, and splitting at the break leaves the first console
    // with two paragraphs while the second stays empty.
    EXPECT_EQ(ConsolePutLine(""), 1) << "an empty line is a line break";
    EXPECT_EQ(e1->GetParCount(), 2);
    EXPECT_EQ(second->GetEditor()->GetParCount(), 0);

    responder.PushButton(RESP_3);   // Discard the console's text
    // Closing the registered console clears all three registrations; the second console does not
    // take them over, but a console opened afterwards does.
    xvtp_close(Win(first));
    EXPECT_EQ(gConsoleIO, nullptr);
    EXPECT_EQ(gErrorSink, nullptr);
    EXPECT_EQ(gInputIO, nullptr);
    EXPECT_EQ(ConsolePrintf("gone"), 0) << "the second console was not registered";
    auto* third = Open<DVConsoleDoc>();
    EXPECT_EQ(gConsoleIO, third->GetEditor());
    (void)file;
}

TEST_F(ConsoleTest, MenusAtCreationShowTheEditorsSettings)
{
    // The user configuration is named through BRENIK_CFG, and its Console and Editor sections give
    // the two kinds of document different Wrap, OverType and FileType marks.
    setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
    TempDir::Spit(dir.File("user.cfg"),
                  "[Console]\nl Wrap=1\nl FileType=1\nl CnslAtStartup=0\nl DebugLevel=2\n"
                  "[Config]\nl SaveOnExit=1\n[Editor]\nl OverType=1\nl FileType=2\n");
    Start();
    auto* console = Open<DVConsoleDoc>();
    EXPECT_TRUE(Item(console, kSelectAllItemTag).enabled);
    EXPECT_TRUE(Item(console, kWrapItemTag).checked);
    EXPECT_FALSE(Item(console, kOverTypeItemTag).checked);
    // The console's FileType=1 marks the item one past kFileTypeFirstTag, and the editor's
    // FileType=2 marks kFileTypeLastTag.
    EXPECT_TRUE(Item(console, kFileTypeFirstTag + 1).checked);
    EXPECT_FALSE(Item(console, kFileTypeFirstTag).checked);
    // DebugLevel=2 marks High and leaves Low unmarked.
    EXPECT_TRUE(Item(console, kDebugHighItemTag).checked);
    EXPECT_FALSE(Item(console, kDebugLowItemTag).checked);
    EXPECT_TRUE(Item(console, kCnslAtStartupItemTag).enabled);
    EXPECT_FALSE(Item(console, kCnslAtStartupItemTag).checked);
    EXPECT_TRUE(Item(console, kSaveOnExitItemTag).checked);
    // With no colours in the configuration, the items that the messages name are marked.
    EXPECT_TRUE(Item(console, 20106 + 6).checked) << "black text";
    EXPECT_TRUE(Item(console, 20086 + 10).checked) << "white background";

    auto* editor = Open<DVEditorDoc>();
    EXPECT_FALSE(Item(editor, kWrapItemTag).checked);
    EXPECT_TRUE(Item(editor, kOverTypeItemTag).checked);
    EXPECT_TRUE(Item(editor, kFileTypeLastTag).checked);
    XvtMenuState s;
    // An editor window has no console-only debug items, but it does keep Text File Extensions.
    EXPECT_FALSE(xvtp_menu_item(Win(editor), kDebugHighItemTag, &s)) << "no console items";
    EXPECT_TRUE(xvtp_menu_item(Win(editor), kTextExtensionsItemTag, &s));
    EXPECT_FALSE(xvtp_menu_item(Win(editor), 20148, &s)) << "no Project menu without data sources";
}

TEST_F(ConsoleTest, WithoutConfigurationFilesTheConfigurationItemsAreDisabled)
{
    Start(false);
    auto* console = Open<DVConsoleDoc>();
    // With Start(false), the three items that depend on configuration files are expected to be
    // disabled in a console.
    for (int tag : {kCnslAtStartupItemTag, kGlobalConfigItemTag, kSaveOnExitItemTag})
        EXPECT_FALSE(Item(console, tag).enabled) << tag;
}

TEST_F(ConsoleTest, OptionsCommandsSwitchTheSettingsAndTheirMarks)
{
    setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
    Start();
    auto* doc = Open<DVConsoleDoc>();
    DVTextEditor* e = doc->GetEditor();
    WINDOW w = Win(doc);
    // The change count starts at 0 so the file type checks below can count exactly one change.
    doc->SetChangeCount(0);

    // The console wraps its lines until Wrap turns it off.
    EXPECT_TRUE(Item(doc, kWrapItemTag).checked);
    // Wrap is a toggle: choosing it clears both the mark and the editor's kAttrWrap bit.
    ASSERT_TRUE(xvtp_choose(w, kWrapItemTag));
    EXPECT_FALSE(Item(doc, kWrapItemTag).checked);
    EXPECT_EQ(e->GetAttributes() & DVTextEditor::kAttrWrap, 0u);
    ASSERT_TRUE(xvtp_choose(w, kOverTypeItemTag));
    EXPECT_TRUE(Item(doc, kOverTypeItemTag).checked);

    // The current file type again is no change.
    ASSERT_TRUE(xvtp_choose(w, kFileTypeFirstTag));
    EXPECT_EQ(doc->ChangeCount, 0);
    // A different file type is one change (0 to 1), and the mark moves from the first item to the
    // second.
    ASSERT_TRUE(xvtp_choose(w, kFileTypeFirstTag + 1));
    EXPECT_EQ(e->GetFileType(), 1);
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_TRUE(Item(doc, kFileTypeFirstTag + 1).checked);
    EXPECT_FALSE(Item(doc, kFileTypeFirstTag).checked);
    // A file type that cannot be written leaves the mark, the type and the document as they were.
    gUserConfig.SetString("Console", "FileType", "dos");
    // With the stored value replaced by a string, choosing the last type changes neither the type,
    // the count nor the marks.
    ASSERT_TRUE(xvtp_choose(w, kFileTypeLastTag));
    EXPECT_EQ(e->GetFileType(), 1);
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_TRUE(Item(doc, kFileTypeFirstTag + 1).checked);
    EXPECT_FALSE(Item(doc, kFileTypeLastTag).checked);
    // Wrap that cannot be written keeps its mark too.
    gUserConfig.SetString("Console", "Wrap", "no");
    ASSERT_TRUE(xvtp_choose(w, kWrapItemTag));
    EXPECT_FALSE(Item(doc, kWrapItemTag).checked);
    EXPECT_EQ(e->GetAttributes() & DVTextEditor::kAttrWrap, 0u);

    // Colours and fonts from the framework's menus.
    ASSERT_TRUE(xvtp_choose(w, 20106));   // red text
    EXPECT_TRUE(Item(doc, 20106).checked);
    // The stored TextColor must equal the editor's colour, compared as a signed 32-bit value.
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "TextColor", 0), static_cast<int32_t>(e->GetTextColor()));
    ASSERT_TRUE(xvtp_choose(w, 20086 + 9));   // light grey background
    EXPECT_TRUE(Item(doc, 20086 + 9).checked);
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "BgndColor", 0), static_cast<int32_t>(e->GetBackColor()));
    // After both font choices, the editor's font has family 1 and size 24, and FontSize 24 is
    // stored.
    ASSERT_TRUE(xvtp_choose(w, 20003));   // Fixed
    ASSERT_TRUE(xvtp_choose(w, 20015 + 9));   // 24 point
    DVFont f{};
    e->GetFont(&f);
    EXPECT_EQ(f.FontFamily, 1);
    EXPECT_EQ(f.FontSize, 24);
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "FontSize", 0), 24);

    // Debug level, with Shift and Ctrl on High opening the event printer instead.
    ASSERT_TRUE(xvtp_choose(w, kDebugHighItemTag, true, true));
    EXPECT_EQ(GetDebugLevel(), 1);
    EXPECT_FALSE(Item(doc, kDebugHighItemTag).checked);
    bool printer = false;
    // Walks every child of the application, looking for any DVEvntPntrDoc.
    for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
        printer = printer || dynamic_cast<DVEvntPntrDoc*>(c) != nullptr;
    EXPECT_TRUE(printer);
    // A plain High sets level 2, stores it, and marks the item; Low then brings the level back to
    // 1.
    ASSERT_TRUE(xvtp_choose(w, kDebugHighItemTag));
    EXPECT_EQ(GetDebugLevel(), 2);
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "DebugLevel", 0), 2);
    EXPECT_TRUE(Item(doc, kDebugHighItemTag).checked);
    ASSERT_TRUE(xvtp_choose(w, kDebugLowItemTag));
    EXPECT_EQ(GetDebugLevel(), 1);

    ASSERT_TRUE(xvtp_choose(w, kCnslAtStartupItemTag));
    EXPECT_TRUE(Item(doc, kCnslAtStartupItemTag).checked);
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "CnslAtStartup", 0), 1);
    // Save on Exit is read first, because only the toggle is checked, whatever value it started
    // with.
    bool saveOnExit = app->GetSaveOnExit() != 0;
    ASSERT_TRUE(xvtp_choose(w, kSaveOnExitItemTag));
    EXPECT_EQ(app->GetSaveOnExit() != 0, !saveOnExit);
    EXPECT_EQ(Item(doc, kSaveOnExitItemTag).checked, !saveOnExit);

    TempDir::Spit(dir.File("g.cfg"), "[Editor]\ns MacFileType=GLOB\n");
    // The file dialog answers with g.cfg; its Editor MacFileType becomes the editor's Mac file
    // type and the console document's type.
    responder.PushPath(dir.File("g.cfg"));
    ASSERT_TRUE(xvtp_choose(w, kGlobalConfigItemTag));
    EXPECT_TRUE(Asked("Select a global configuration"));
    EXPECT_STREQ(EditorMacFileType(), "GLOB");
    EXPECT_STREQ(doc->GetDocType(), "GLOB");

    // Select All must be accepted by the console window.
    ASSERT_TRUE(xvtp_choose(w, kSelectAllItemTag));
}

// Text File Extensions: the dialog is driven as a user would; the answer is what is stored.
TEST_F(ConsoleTest, TextFileExtensionsAreEditedInTheListDialog)
{
    Start(false);
    // The two extensions stored before the editor opens are the list that the dialog starts from.
    DVStringArray start(2);
    start.Set(0, "txt");
    start.Set(1, "cpp");
    ASSERT_TRUE(SetTextExtensions(&start));
    auto* doc = Open<DVEditorDoc>();
    WINDOW w = Win(doc);
    // Reads the stored extensions back as strings; a null list reads as empty.
    auto stored = [] {
        std::vector<std::string> out;
        if (DVStringArray* a = GetTextExtensions())
            for (int i = 0; i < a->Count(); ++i)
                out.push_back(a->Get(i));
        return out;
    };
    // Types text into the entry and presses Add, as a user would.
    auto add = [](WINDOW dlg, const char* text) {
        xvtp_set_text(xvt_win_get_ctl(dlg, DVListEditDlg::kEntry), text);
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kAdd));
    };
    std::vector<std::string> shown;
    // Reads every row the list box shows, each into a 64-byte buffer.
    auto listText = [](WINDOW dlg) {
        std::vector<std::string> out;
        WINDOW list = xvt_win_get_ctl(dlg, DVListEditDlg::kListBox);
        char buf[64];
        for (int i = 0; i < xvt_list_count_all(list); ++i)
            out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
        return out;
    };

    // Bad texts beep and are not added; a duplicate is not added; a good one goes in sorted.
    actions.push_back([&](WINDOW dlg) {
        char title[64];
        EXPECT_STREQ(xvt_vobj_get_title(dlg, title, sizeof title), "Text File Extensions");
        // The three rejected texts (with a space, with a leading dot, and empty) beep once each.
        int beeps = xvtp_beep_count();
        add(dlg, "a b");
        add(dlg, ".h");
        add(dlg, "");
        EXPECT_EQ(xvtp_beep_count(), beeps + 3);
        // TXT is a duplicate of txt despite the case and is not added; h goes in sorted between
        // cpp and txt.
        add(dlg, "TXT");
        add(dlg, "h");
        shown = listText(dlg);
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kOK));
    });
    ASSERT_TRUE(xvtp_choose(w, kTextExtensionsItemTag));
    // shown is captured before OK, so both the dialog and the store must agree.
    EXPECT_THAT(shown, ElementsAre("cpp", "h", "txt"));
    EXPECT_THAT(stored(), ElementsAre("cpp", "h", "txt"));

    // Cancel after changes stores nothing.
    actions.push_back([&](WINDOW dlg) {
        add(dlg, "java");
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kCancel));
    });
    ASSERT_TRUE(xvtp_choose(w, kTextExtensionsItemTag));
    EXPECT_THAT(stored(), ElementsAre("cpp", "h", "txt"));

    // Every row deleted: the emptied list is stored empty.
    actions.push_back([&](WINDOW dlg) {
        // Deleting row 0 three times removes every row of the three.
        for (int i = 0; i < 3; ++i) {
            xvtp_list_click(xvt_win_get_ctl(dlg, DVListEditDlg::kListBox), 0);
            xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kDelete));
        }
        shown = listText(dlg);
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kOK));
    });
    ASSERT_TRUE(xvtp_choose(w, kTextExtensionsItemTag));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(stored().empty());
}

TEST_F(ConsoleTest, AnUnsortedListAddsAtTheEnd)
{
    Start(false);
    // The dialog is made directly on a one-element list holding b, instead of through a menu
    // command.
    SLIST list = xvt_slist_create();
    xvt_slist_add_at_elt(list, nullptr, "b", 0);
    bool changed = true;
    actions.push_back([&](WINDOW dlg) {
        xvtp_set_text(xvt_win_get_ctl(dlg, DVListEditDlg::kEntry), "a");
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kAdd));
        WINDOW lb = xvt_win_get_ctl(dlg, DVListEditDlg::kListBox);
        // The added a is selected at index 1, after b, so this list appends rather than sorts.
        EXPECT_EQ(xvt_list_get_sel_index(lb), 1);
        xvtp_click(xvt_win_get_ctl(dlg, DVListEditDlg::kOK));
    });
    auto* dlg = new DVListEditDlg(nullptr, &list, 0, 0, 0, &changed);
    ASSERT_NE(dlg->CreateDialog(), nullptr);
    // OK after an Add sets the flag passed in and writes both rows back into the list.
    EXPECT_TRUE(changed);
    ASSERT_EQ(xvt_slist_count(list), 2);
    EXPECT_STREQ(xvt_slist_get_elt(list, 1, nullptr), "a");
    xvt_slist_destroy(list);
}

TEST_F(ConsoleTest, ATextDocumentSavedWithAFailureAtEachFileAccessKeepsItsOldFile)
{
    Start(false);
    std::string docs = dir.File("docs");
    // The document gets its own folder so that Files can prove no temporary file is left beside
    // it.
    mkdir(docs.c_str(), 0755);
    std::string file = docs + "/t.txt";
    TempDir::Spit(file, "old\r\ntext\r\n");
    DVEditorDoc* doc = OpenFile(file);
    DVTextEditor* e = doc->GetEditor();
    const std::string before = TempDir::Slurp(file);
    bool completed = false;
    int failedPoints = 0;
    // Round k fails the k-th file access once, for k = 1, 2, and so on, until a save runs without
    // any failure; each round first adds text so that there is a change to save.
    for (int k = 1; k < 50 && !completed; ++k) {
        SCOPED_TRACE(k);
        e->PutString("more");
        ASSERT_GT(doc->ChangeCount, 0);
        xvtp_clear_questions();
        // Counters are reset before arming, so that IoSeamFailures and IoSeamCount describe this
        // round alone.
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        ASSERT_TRUE(xvtp_choose(Win(doc), kSaveItemTag));
        const std::string after = TempDir::Slurp(file);
        // No armed failure fired, so k was past the save's last access and the save completed.
        if (IoSeamFailures() == 0) {
            completed = true;
            EXPECT_EQ(after.substr(0, 7), "oldmore");
            EXPECT_EQ(after.find('\r'), std::string::npos) << "written with the editor's own line end";
            EXPECT_EQ(doc->ChangeCount, 0);
            break;
        }
        // Every failed round must show the saving error, leave none pending, and leave only t.txt
        // in the folder.
        ++failedPoints;
        EXPECT_TRUE(Asked("Error while saving document"));
        EXPECT_FALSE(ErrorPending());
        // A file that changed despite the failure must have seen exactly two syncs; an unchanged
        // file leaves the document still marked changed.
        if (after != before)
            EXPECT_EQ(IoSeamCount(kIoSync), 2);
        else
            EXPECT_GT(doc->ChangeCount, 0);
        EXPECT_THAT(Files(docs), ElementsAre("t.txt"));
    }
    IoSeamReset();
    EXPECT_TRUE(completed);
    // At least five distinct access points were failed before the save got through.
    EXPECT_GE(failedPoints, 5);
}

TEST_F(ConsoleTest, SaveIsOfferedOnlyForAChangedWritableDocumentWithAFile)
{
    Start(false);
    TempDir::Spit(dir.File("s.txt"), "x\n");
    DVEditorDoc* doc = OpenFile(dir.File("s.txt"));
    // A named document with no change offers no Save, even after EnableSave.
    doc->SetChangeCount(0);
    doc->EnableSave(1);
    EXPECT_FALSE(Item(doc, kSaveItemTag).enabled);
    // After one edit, the same document offers Save.
    doc->GetEditor()->PutString("y");
    doc->EnableSave(1);
    EXPECT_TRUE(Item(doc, kSaveItemTag).enabled);
    // A console with text but no file is not offered Save, and it is titled Console, while the
    // editor takes its file's name.
    auto* console = Open<DVConsoleDoc>();
    ConsolePrintf("text");
    console->EnableSave(1);
    EXPECT_FALSE(Item(console, kSaveItemTag).enabled) << "no file yet: Save As";
    char title[64];
    EXPECT_STREQ(console->GetTitle(title, sizeof title), "Console");
    EXPECT_STREQ(doc->GetTitle(title, sizeof title), "s.txt");
}

// ---------------------------------------------------------------------------------------------
// Printing

class TextPrintTest : public ConsoleTest {
protected:
    // Prints the document into pdf, named in the print dialog; answers the pages the PDF file holds.
    int PrintTo(DVConsoleDoc* doc, const std::string& pdf)
    {
        // The old PDF is removed so that a failed print counts 0 pages rather than the old file's
        // pages.
        std::remove(pdf.c_str());
        // The print dialog is answered with this path.
        responder.PushPath(pdf);
        xvtp_clear_questions();
        doc->Print();
        std::string bytes = TempDir::Slurp(pdf);
        int pages = 0;
        // Counts each /Type /Page that is not /Type /Pages, so page objects count and the page
        // tree does not.
        for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
            if (bytes.compare(at, 12, "/Type /Pages") != 0)
                ++pages;
        return pages;
    }
    // Printed files go under BRENIK_BINARY_DIR, not the fixture's folder.
    std::string Out(const char* name) const { return std::string(BRENIK_BINARY_DIR) + "/" + name; }
};

TEST_F(TextPrintTest, ParagraphsArePrintedInPagesOfWholeLines)
{
    Start(false);
    auto* doc = Open<DVConsoleDoc>();
    DVTextEditor* e = doc->GetEditor();
    // 10 point text on letter paper: 10 inches between the margins.
    ASSERT_TRUE(e->SetFontSize(10));
    // 120 lines, the last one without a newline, make exactly 120 paragraphs.
    for (int i = 1; i <= 120; ++i)
        e->Printf("Line %d of the console%s", i, i < 120 ? "\n" : "");
    ASSERT_EQ(e->GetParCount(), 120);
    int32_t lead = 0, asc = 0, desc = 0;
    {
        // A probe print window takes the editor's font, so that leading, ascent and descent
        // measure one printed line.
        responder.PushPath(Out("text_probe.pdf"));
        DVWindow probe;
        probe.CreatePrintWin(doc->PrintRecord, "probe");
        DVDrawTools t{};
        probe.GetDrawTools(&t);
        e->GetFont(&t.font);
        probe.SetDrawTools(t);
        probe.GetFontMetrics(&lead, &asc, &desc);
        xvt_vobj_destroy(probe.GetWindow());
    }
    // With a line height of 1000, this gives 100 lines per page, and (120 - 1) / 100 + 1 = 2
    // pages, which is the ceiling of 120 over perPage.
    int perPage = (110000 - 10000) / (lead + asc + desc);
    int pages = PrintTo(doc, Out("text_print.pdf"));
    EXPECT_EQ(pages, (120 - 1) / perPage + 1);
    EXPECT_FALSE(Asked("Printing failed."));
}

TEST_F(TextPrintTest, AnEmptyEditorPrintsOneBlankPageAndNoEditorNothing)
{
    Start(false);
    auto* doc = Open<DVConsoleDoc>();
    // An empty console still prints one blank page.
    EXPECT_EQ(PrintTo(doc, Out("text_print_empty.pdf")), 1);
    EXPECT_FALSE(Asked("Printing failed."));

    // A document whose window was never opened prints no pages and reports no failure; the test
    // deletes it itself.
    auto* unshown = new DVEditorDoc;
    EXPECT_EQ(PrintTo(unshown, Out("text_print_none.pdf")), 0);
    EXPECT_FALSE(Asked("Printing failed."));
    delete unshown;
}

TEST_F(TextPrintTest, CancelInThePrintDialogPrintsNothingAndAFileThatCannotBeWrittenFails)
{
    Start(false);
    auto* doc = Open<DVConsoleDoc>();
    ConsolePrintf("text\n");
    const std::string pdf = Out("text_print_cancelled.pdf");
    std::remove(pdf.c_str());
    // Cancel in the print dialog: exactly one Print question, titled Console, is asked, and no
    // file is written.
    responder.PushCancel();
    xvtp_clear_questions();
    doc->Print();
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::Print);
    EXPECT_EQ(xvtp_questions()[0].text, "Console");
    EXPECT_NE(access(pdf.c_str(), F_OK), 0);
    // A path inside a missing folder prints nothing and reports the failure.
    EXPECT_EQ(PrintTo(doc, Out("no-such-dir/text_print.pdf")), 0);
    EXPECT_TRUE(Asked("Printing failed."));
}

// A specification report separates its classes with form feeds: those, and every other control
// character but Tab, are drawn as nothing, in the editor and in its printout, and the text keeps
// them. The report shows and prints exactly as the same text without them.
TEST_F(TextPrintTest, ControlCharactersButTabAreDrawnAsNothingInTheEditorAndOnPaper)
{
    // The printed page is compared as a rendered PNG, so the test is skipped where pdftoppm is not
    // on the path.
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is needed";
    Start(false);
    struct Seen {
        XvtPixels screen;
        std::string paper;   // the printed page as PNG
        std::string kept;    // the editor's third paragraph
    };
    // Writes the text to a file, opens it in an editor, and captures the window pixels; it then
    // prints a PDF, renders it as a PNG at 50 dpi, and keeps paragraph index 2; when
    // BRENIK_SHOT_DIR is set, both images are also copied there.
    auto see = [&](const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        TempDir::Spit(path, text);
        Seen seen;
        DVEditorDoc* doc = OpenFile(path);
        xvtp_run_pending();
        seen.screen = xvtp_win_pixels(Win(doc));
        const char* shots = std::getenv("BRENIK_SHOT_DIR");
        if (shots != nullptr)
            xvtp_win_write_png(Win(doc), (std::string(shots) + "/" + name + "-editor.png").c_str());
        const std::string pdf = dir.File(name + ".pdf");
        EXPECT_EQ(PrintTo(doc, pdf), 1);
        const std::string png = dir.File(name + "-page");
        // If pdftoppm fails, paper stays empty, which the check on report.paper catches.
        if (std::system(("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'").c_str()) == 0)
            seen.paper = TempDir::Slurp(png + ".png");
        if (shots != nullptr)
            TempDir::Spit(std::string(shots) + "/" + name + "-printed.png", seen.paper);
        doc->GetEditor()->GetParString(2, &seen.kept);
        // The editor is closed and pending work is run before the next file is opened.
        doc->CloseWindow();
        xvtp_run_pending();
        return seen;
    };
    // The report has form-feed paragraphs and three control characters after Bank; plain is the
    // same text without them.
    const Seen report = see("report.spc", "class Account\n\tExport control: public\n\f\nclass Bank\x01\x1b\x7f\n\f\n");
    const Seen plain = see("plain.spc", "class Account\n\tExport control: public\n\nclass Bank\n\n");
    // Paragraph index 2 is the form feed, which the text keeps although nothing is drawn for it.
    EXPECT_EQ(report.kept, "\f");
    EXPECT_FALSE(report.paper.empty());
    EXPECT_TRUE(report.paper == plain.paper) << "the printed page shows more than the text without control characters";
    // Sizes are asserted first, so that the pixel comparison only runs on images of equal size.
    ASSERT_EQ(report.screen.width, plain.screen.width);
    ASSERT_EQ(report.screen.height, plain.screen.height);
    EXPECT_TRUE(report.screen == plain.screen) << "the editor shows more than the text without control characters";
    EXPECT_FALSE(Asked("Printing failed."));
}

TEST_F(TextPrintTest, APageWithoutRoomForOneLineIsAFailureNotADivisionByZero)
{
    Start(false);
    auto* doc = Open<DVConsoleDoc>();
    ConsolePrintf("text\n");
    doc->PrintRecord->paper_height = 72;   // one inch: the margins take it all
    PrintTo(doc, Out("text_print_tiny.pdf"));
    EXPECT_TRUE(Asked("Printing failed."));
    doc->PrintRecord->size = 0;            // no print window can be made for it
    xvtp_clear_questions();
    // With no print window possible, Print stops without showing the failure, unlike the page that
    // is too small above.
    doc->Print();
    EXPECT_FALSE(Asked("Printing failed."));
}

}  // namespace
