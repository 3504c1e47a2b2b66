// The text editor: line ends, settings, output into the text edit, files, line input, scrolling.
#include "console/dvtxedit.h"

#include <gtest/gtest.h>

#include "foundation/config.h"
#include "foundation/error.h"

namespace {

class LineEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
    void TearDown() override
    {
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }
};

TEST_F(LineEnds, EachFileTypeHasItsLineEndAndOtherValuesFallBackToUnix)
{
    EXPECT_STREQ(LineEnd(0), "\n");
    EXPECT_STREQ(LineEnd(1), "\r\n");
    EXPECT_STREQ(LineEnd(2), "\r");
    EXPECT_STREQ(LineEnd(3), "\n");
    EXPECT_STREQ(LineEnd(-1), "\n");
}

TEST_F(LineEnds, TheEditorSettingIsReadAsItsLowByteAndAnUnknownTypeAsUnix)
{
    struct Case {
        bool set;
        int32_t stored;
        uint8_t expected;
    } cases[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 0}, {true, 255, 0},
                 {true, 0x102, 2}, {true, -1, 0}};
    for (const Case& c : cases) {
        gUserConfig.Clear();
        if (c.set)
            gUserConfig.SetLong("Editor", "FileType", c.stored);
        EXPECT_EQ(EditorFileType(), c.expected) << c.stored;
    }
    // The global configuration serves when the user's has no value.
    gUserConfig.Clear();
    gGlobalConfig.SetLong("Editor", "FileType", 1);
    EXPECT_EQ(EditorFileType(), 1);
}

TEST_F(LineEnds, MacFileTypeComesFromTheEditorSectionWithTextAsDefault)
{
    EXPECT_STREQ(EditorMacFileType(), "TEXT");
    gGlobalConfig.SetString("Editor", "MacFileType", "ttro");
    EXPECT_STREQ(EditorMacFileType(), "ttro");
    gUserConfig.SetString("Editor", "MacFileType", "CODE");
    EXPECT_STREQ(EditorMacFileType(), "CODE");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The editor in console and editor windows of a headless application

#include <gmock/gmock.h>

#include "console/appcnsol.h"
#include "framework/appl_fixture.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/drive.h"

namespace {

class EditorTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        XvtCanvas::SetFixedMetrics(true);
        setenv("BRENIK_CFG", dir.File("user.cfg").c_str(), 1);
    }
    void TearDown() override
    {
        ApplTest::TearDown();
        XvtCanvas::SetFixedMetrics(false);
    }

    DVConsoleDoc* OpenConsole()
    {
        auto* doc = new DVConsoleDoc;
        EXPECT_EQ(doc->OpenWindow(), 0);
        return doc;
    }
    // An editor window showing the file at path.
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
    static std::vector<std::string> Pars(DVTextEditor* e)
    {
        std::vector<std::string> out;
        std::string s;
        for (int i = 0; i < e->GetParCount(); ++i) {
            e->GetParString(i, &s);
            out.push_back(s);
        }
        return out;
    }
    static WINDOW Win(DVDocument* doc) { return doc->GetDocWindow()->GetWindow(); }
};

using ::testing::ElementsAre;
using ::testing::Contains;

TEST_F(EditorTest, OutputIsSplitAtEveryLineBreakAndCounted)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PutString("a\r\nb\rc\n"), 6);
    EXPECT_THAT(Pars(e), ElementsAre("a", "b", "c", ""));
    // Output goes to the end of the last line; a Ctrl-Z breaks a line too.
    EXPECT_EQ(e->Printf("%d\x1A%s", 42, "x"), 4);
    EXPECT_EQ(e->PutLine(""), 1);
    EXPECT_EQ(e->PutChar('z'), 'z');
    EXPECT_THAT(Pars(e), ElementsAre("a", "b", "c", "42", "x", "z"));
    // Console output counts as a change of the console document.
    EXPECT_GT(doc->ChangeCount, 0);
    EXPECT_EQ(e->PutString(nullptr), -1);
}

TEST_F(EditorTest, AFileEditorInsertsOutputAtTheCaretsParagraph)
{
    Start(false);
    TempDir::Spit(dir.File("t.txt"), "one\ntwo\n");
    DVEditorDoc* doc = OpenFile(dir.File("t.txt"));
    DVTextEditor* e = doc->GetEditor();
    xvt_tx_set_sel(e->GetTxEdit(), 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(e->PutString("+\n-"), 3);
    EXPECT_THAT(Pars(e), ElementsAre("one+", "-", "two"));
}

// Files are bytes: a UTF-8 file, and one of older Latin-1 bytes, come back unchanged where they
// were not edited; typed characters (ü, ß, €) and Tab go in as UTF-8.
TEST_F(EditorTest, TextFilesRoundTripByteForByteAndTypedCharactersAreSavedAsUtf8)
{
    Start(false);
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\tTab\nzweite Zeile\n";
    const std::string latin1 = "Gr\xFC\xDF" "e\tTab\n\xE9t\xE9\n";
    for (const std::string& bytes : {utf8, latin1}) {
        std::string path = dir.File("round.txt");
        TempDir::Spit(path, bytes);
        DVEditorDoc* doc = OpenFile(path);
        DVTextEditor* e = doc->GetEditor();
        ASSERT_NE(e, nullptr);
        // Edited elsewhere: a line added at the end.
        WINDOW w = Win(doc);
        xvt_tx_set_sel(e->GetTxEdit(), 1, 0, 0xFFFF, 1, 0, 0xFFFF);
        xvtp_key(w, K_ENTER);
        for (char32_t c : {U'\u00FC', U'\u00DF', U'\u20AC'})
            xvtp_char(w, c);
        xvtp_key(w, K_TAB);
        xvtp_char(w, U'x');
        ASSERT_EQ(doc->WriteData(), 0);
        EXPECT_EQ(TempDir::Slurp(path), bytes + "\xC3\xBC\xC3\x9F\xE2\x82\xAC\tx\n");
        xvt_vobj_destroy(w);
    }
}

// A window whose repaint writes to the console, as a trace in a paint routine does.
class TracingWindow : public DVTopLevelWindow {
public:
    int n = 0;
    long OnUpdate(RCT) override
    {
        ConsolePrintf("paint %d\n", ++n);
        ConsolePrintf("again %d\n", n);
        return 0;
    }
};

TEST_F(EditorTest, OutputDuringAnUpdateAppearsAfterItInOrder)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    auto* w = new TracingWindow;
    app->AddChild(w);
    ASSERT_NE(w->CreateInParent(task), nullptr);
    xvtp_run_pending();
    ConsolePrintf("%s", "");   // output takes what waited before it
    ASSERT_EQ(e->PendingCount(), 0);
    int before = e->GetParCount();
    w->n = 0;
    xvt_dwin_invalidate_rect(w->GetWindow(), nullptr);
    xvt_dwin_update(w->GetWindow());
    ASSERT_GE(w->n, 1);
    EXPECT_EQ(e->GetParCount(), before) << "nothing is added while the update runs";
    EXPECT_EQ(e->PendingCount(), 2 * w->n);
    ConsolePrintf("after\n");   // later output waits for what came first
    EXPECT_EQ(e->PendingCount(), 0);
    std::vector<std::string> expected;
    for (int i = 1; i <= w->n; ++i) {
        expected.push_back("paint " + std::to_string(i));
        expected.push_back("again " + std::to_string(i));
    }
    expected.push_back("after");
    expected.push_back("");
    std::vector<std::string> p = Pars(e);
    EXPECT_EQ(std::vector<std::string>(p.end() - static_cast<long>(expected.size()), p.end()), expected);
    // The next event of the console that is no update also drains the queue.
    w->n = 10;
    xvt_dwin_invalidate_rect(w->GetWindow(), nullptr);
    xvt_dwin_update(w->GetWindow());
    EXPECT_GE(e->PendingCount(), 2);
    xvtp_key(Win(doc), K_RIGHT);
    EXPECT_EQ(e->PendingCount(), 0);
    p = Pars(e);
    EXPECT_THAT(std::vector<std::string>(p.end() - 3, p.end()), ElementsAre("paint 11", "again 11", ""));
}

TEST_F(EditorTest, FilesOfEveryLineEndAreReadAndWrittenBackWithTheChosenOne)
{
    Start(false);
    const std::string longLine(5000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pars;
    } cases[] = {
        {"unix", "a\nb\n", {"a", "b"}},
        {"dos", "a\r\nb\r\n", {"a", "b"}},
        {"mac", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"long", longLine + "\n" + longLine + "y\r\n", {longLine, longLine + "y"}},
        {"ctrlz", "a\nb\n\x1A", {"a", "b"}},
        {"ctrlz2", "a\nb\x1A", {"a", "b"}},
        {"ctrlzinside", "a\x1A" "b\n", {"a\x1A" "b"}},   // only a Ctrl-Z that ends the file goes
        {"crlast", "a\r", {"a"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        std::string path = dir.File(std::string(c.name) + ".txt");
        TempDir::Spit(path, c.bytes);
        DVEditorDoc* doc = OpenFile(path);
        DVTextEditor* e = doc->GetEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Pars(e), c.pars) << c.name;
        for (uint8_t type = 0; type < 3; ++type) {
            std::string expected;
            for (const std::string& p : c.pars)
                expected += p + LineEnd(type);
            ASSERT_TRUE(e->SetFileType(type));
            ASSERT_EQ(doc->WriteData(), 0) << c.name;
            EXPECT_EQ(TempDir::Slurp(path), expected) << c.name << " type " << int(type);
        }
        xvt_vobj_destroy(Win(doc));
    }
}

TEST_F(EditorTest, AFileThatCannotBeReadFailsBeforeAWindowIsMade)
{
    Start(false);
    auto* doc = new DVEditorDoc;
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_fspec(dir.File("missing.txt").c_str(), &spec);
    doc->SetFileSpec(&spec);
    doc->SetHasFileName(1);
    EXPECT_EQ(doc->ReadData(), kErrIO);
    gError.Clear();
    delete doc;
}

TEST_F(EditorTest, EnterCompletesALineForTheWaitingCaller)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    WINDOW w = Win(doc);
    ConsolePrintf("first\nName? ");
    // The user types on the last line and presses Enter while the caller waits.
    actions.push_back([w](WINDOW) {
        for (const char* p = "Ann"; *p != '\0'; ++p)
            xvtp_key(w, *p);
    });
    actions.push_back([w](WINDOW) { xvtp_key(w, K_ENTER); });
    char buf[512];
    EXPECT_STREQ(ConsoleGetLine(buf, sizeof buf), "Name? Ann");
    EXPECT_THAT(Pars(e), ElementsAre("first", "Name? Ann", ""));
    EXPECT_FALSE(e->IsLineReady());

    // Enter on an earlier line enters that line again and moves the caret to the end.
    actions.push_back([w, e](WINDOW) {
        xvt_tx_set_sel(e->GetTxEdit(), 0, 0, 2, 0, 0, 2);
        xvtp_key(w, K_ENTER);
    });
    EXPECT_STREQ(ConsoleGetLine(buf, sizeof buf), "first");
    EXPECT_THAT(Pars(e), ElementsAre("first", "Name? Ann", ""));
    T_PNUM p1, p2;
    T_LNUM l1, l2;
    T_CNUM c1, c2;
    xvt_tx_get_sel(e->GetTxEdit(), &p1, &l1, &c1, &p2, &l2, &c2);
    EXPECT_EQ(p1, 2);

    // Nobody types: the wait ends with no line instead of spinning for ever.
    EXPECT_EQ(ConsoleGetLine(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "");
}

TEST_F(EditorTest, ClosingTheConsoleWhileALineIsAwaitedAnswersNull)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    WINDOW w = Win(doc);
    actions.push_back([w](WINDOW) { xvtp_close(w); });
    char buf[512] = "junk";
    EXPECT_EQ(ConsoleGetLine(buf, sizeof buf), nullptr);
    EXPECT_FALSE(xvt_vobj_is_valid(w));
    EXPECT_EQ(gInputIO, nullptr);
    EXPECT_EQ(ConsoleGetLine(buf, sizeof buf), nullptr);
}

TEST_F(EditorTest, QuittingTheApplicationWhileALineIsAwaitedAnswersNull)
{
    Start(false);
    OpenConsole();
    ConsolePrintf("Name? ");
    responder.PushButton(RESP_3);   // Discard the console's text
    actions.push_back([](WINDOW) { xvtp_request_quit(); });
    char buf[512] = "junk";
    EXPECT_EQ(ConsoleGetLine(buf, sizeof buf), nullptr);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gInputIO, nullptr);
}

TEST_F(EditorTest, SettingsGoToTheirKindsSectionAndAFailedWriteAppliesNothing)
{
    Start(false);
    DVConsoleDoc* console = OpenConsole();
    TempDir::Spit(dir.File("s.txt"), "x\n");
    DVEditorDoc* file = OpenFile(dir.File("s.txt"));
    DVTextEditor* c = console->GetEditor();
    DVTextEditor* f = file->GetEditor();
    EXPECT_TRUE(c->SetWrap(true));
    EXPECT_TRUE(f->SetFileType(2));
    EXPECT_TRUE(f->SetTextColor(0x07FF0000u));
    EXPECT_TRUE(c->SetFontSize(14));
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "Wrap", -1), 1);
    EXPECT_EQ(gUserConfig.GetLongDef("Editor", "Wrap", -1), -1);
    EXPECT_EQ(gUserConfig.GetLongDef("Editor", "FileType", -1), 2);
    EXPECT_EQ(gUserConfig.GetLongDef("Editor", "TextColor", 0), static_cast<int32_t>(0x07FF0000u));
    EXPECT_EQ(gUserConfig.GetLongDef("Console", "FontSize", 0), 14);
    EXPECT_EQ(xvt_tx_get_attr(c->GetTxEdit()) & 0x0A, 0x02u) << "wrap on, automatic horizontal scroll off";

    // A key of another type cannot be written: reported, cleared, nothing applied.
    gUserConfig.SetString("Console", "OverType", "yes");
    uint32_t attrs = c->GetAttributes();
    EXPECT_FALSE(c->SetOverType(true));
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(c->GetAttributes(), attrs);
    // A file type that names none is refused and not written.
    EXPECT_FALSE(f->SetFileType(3));
    EXPECT_EQ(f->GetFileType(), 2);
    EXPECT_EQ(gUserConfig.GetLongDef("Editor", "FileType", -1), 2);
}

TEST_F(EditorTest, AConfiguredFileTypeThatNamesNoneLoadsAsUnix)
{
    TempDir::Spit(dir.File("user.cfg"), "[Editor]\nl FileType=3\nl Wrap=1\n");
    Start();
    TempDir::Spit(dir.File("c.txt"), "a\nb\n");
    DVEditorDoc* doc = OpenFile(dir.File("c.txt"));
    DVTextEditor* e = doc->GetEditor();
    EXPECT_EQ(e->GetFileType(), 0);
    EXPECT_NE(e->GetAttributes() & DVTextEditor::kAttrWrap, 0u);
    ASSERT_EQ(doc->WriteData(), 0);
    EXPECT_EQ(TempDir::Slurp(dir.File("c.txt")), "a\nb\n");
}

// The console's lines explain what a box said and name the files it speaks of: they wrap, to be
// read whole in the window, unless the user turned Wrap off (in either configuration). A text
// file's lines wrap only where the user asked for it.
TEST_F(EditorTest, TheConsoleWrapsItsLinesUnlessTheUserTurnedWrapOff)
{
    Start(false);
    TempDir::Spit(dir.File("t.txt"), "x\n");
    const struct {
        bool console;
        int user, global;   // the stored Wrap, -1: none
        bool wraps;
    } cases[] = {
        {true, -1, -1, true}, {true, 0, -1, false}, {true, -1, 0, false}, {true, 1, 0, true},
        {false, -1, -1, false}, {false, 1, -1, true}, {false, -1, 1, true},
    };
    for (const auto& c : cases) {
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        const char* section = c.console ? "Console" : "Editor";
        if (c.user >= 0)
            gUserConfig.SetLong(section, "Wrap", c.user);
        if (c.global >= 0)
            gGlobalConfig.SetLong(section, "Wrap", c.global);
        DVDocument* doc = c.console ? static_cast<DVDocument*>(OpenConsole()) : OpenFile(dir.File("t.txt"));
        DVTextEditor* e = c.console ? static_cast<DVConsoleDoc*>(doc)->GetEditor()
                                    : static_cast<DVEditorDoc*>(doc)->GetEditor();
        const uint32_t attrs = static_cast<uint32_t>(xvt_tx_get_attr(e->GetTxEdit()));
        const std::string what = std::string(section) + " " + std::to_string(c.user) + "/" + std::to_string(c.global);
        EXPECT_EQ((attrs & DVTextEditor::kAttrWrap) != 0, c.wraps) << what;
        EXPECT_EQ((attrs & DVTextEditor::kAttrAutoHScroll) != 0, !c.wraps) << what << ": scrolls sideways";
        XvtMenuState mark;
        ASSERT_TRUE(xvtp_menu_item(Win(doc), 20130, &mark));
        EXPECT_EQ(mark.checked, c.wraps) << what << ": the Wrap mark";
    }
}

TEST_F(EditorTest, ScrollArithmeticFollowsTheTextAndTheView)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    ASSERT_TRUE(e->SetWrap(false));
    for (int i = 0; i < 200; ++i)
        e->Printf("line %d\n", i);
    DVTextEditor::ScrollState s = e->GetScrollState();
    EXPECT_EQ(s.lineCount, 201);
    RCT r{};
    xvtp_tx_get_text_rect(e->GetTxEdit(), &r);
    EXPECT_EQ(s.vPage, (r.bottom - r.top) / s.lineHeight);
    EXPECT_EQ(s.vMax, 201 - s.vPage);
    EXPECT_EQ(s.hPage, r.right - r.left);
    EXPECT_EQ(s.hMax, std::max(0, s.charWidth * 1024 - s.hPage));
    // The bar shows the lines: range to the last line, the view as its proportion.
    int lo = -1, hi = -1;
    xvt_sbar_get_range(Win(doc), VSCROLL, &lo, &hi);
    EXPECT_EQ(hi, 200);
    EXPECT_EQ(xvt_sbar_get_proportion(Win(doc), VSCROLL), s.vPage - 1);

    struct Step {
        int what, pos, expected;
    } steps[] = {
        {SC_THUMB, 0, 0},      {SC_LINE_UP, 0, 0},           {SC_LINE_DOWN, 0, 1},
        {SC_PAGE_DOWN, 0, 1 + s.vPage}, {SC_PAGE_UP, 0, 1},  {SC_PAGE_UP, 0, 0},
        {SC_THUMB, 150, 150},  {SC_PAGE_DOWN, 0, std::min<int>(s.vMax, 150 + s.vPage)},
        {SC_THUMB, s.vMax, s.vMax}, {SC_LINE_DOWN, 0, s.vMax},   {SC_PAGE_DOWN, 0, s.vMax},
        {SC_THUMBTRACK, 10, 10}, {99, 0, 10},
    };
    for (const Step& st : steps) {
        e->OnVScroll(st.what, static_cast<int16_t>(st.pos));
        EXPECT_EQ(e->GetScrollState().vOrigin, st.expected) << st.what << " " << st.pos;
        T_LNUM first = 0;
        int16_t h = 0;
        xvt_tx_get_origin(e->GetTxEdit(), &first, &h);
        EXPECT_EQ(first, st.expected) << "the text edit scrolled along";
    }
    int step = 10 * s.charWidth;
    struct HStep {
        int what, pos, expected;
    } hsteps[] = {
        {SC_LINE_DOWN, 0, step}, {SC_LINE_DOWN, 0, 2 * step}, {SC_LINE_UP, 0, step},
        {SC_PAGE_UP, 0, 0},      {SC_PAGE_DOWN, 0, s.hPage},  {SC_THUMB, 5, 5},
        {SC_LINE_UP, 0, 0},      {SC_THUMB, s.hMax, s.hMax}, {SC_LINE_DOWN, 0, s.hMax},
    };
    for (const HStep& st : hsteps) {
        e->OnHScroll(st.what, static_cast<int16_t>(st.pos));
        EXPECT_EQ(e->GetScrollState().hOrigin, st.expected) << st.what;
    }
}

TEST_F(EditorTest, AWrappedTextWhoseWidthIsAllVisibleKeepsTheHorizontalOriginAtZero)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    ASSERT_TRUE(e->SetWrap(true));
    e->ScrollChanged(TX_UNCHANGED, TX_UNCHANGED, 40);
    EXPECT_EQ(e->GetScrollState().hOrigin, 0);
    EXPECT_EQ(xvt_sbar_get_pos(Win(doc), HSCROLL), 0);

    // Wrapping a text scrolled sideways shows its lines from their starts: the bar has nothing
    // left to scroll them back with.
    ASSERT_TRUE(e->SetWrap(false));
    e->PutLine(std::string(300, 'w').c_str());
    e->OnHScroll(SC_THUMB, 100);
    T_LNUM line = 0;
    int16_t h = 0;
    xvt_tx_get_origin(e->GetTxEdit(), &line, &h);
    ASSERT_EQ(h, 100);
    ASSERT_TRUE(e->SetWrap(true));
    xvt_tx_get_origin(e->GetTxEdit(), &line, &h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(e->GetScrollState().hOrigin, 0);
}

}  // namespace

namespace {

struct Bar {
    int max, proportion, pos;
    bool operator==(const Bar&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Bar& b)
{
    return os << "range 0-" << b.max << ", proportion " << b.proportion << ", at " << b.pos;
}

Bar BarOf(WINDOW win, SCROLL_TYPE which)
{
    int lo = 0, hi = 0;
    xvt_sbar_get_range(win, which, &lo, &hi);
    return Bar{hi, xvt_sbar_get_proportion(win, which), xvt_sbar_get_pos(win, which)};
}

// What the bars show of the editor's view: the text's lines and the width that scrolls.
Bar VBarFor(DVTextEditor* e)
{
    DVTextEditor::ScrollState s = e->GetScrollState();
    return Bar{s.lineCount - 1, s.vPage - 1, std::min(s.vOrigin, s.vMax)};
}

Bar HBarFor(DVTextEditor* e)
{
    DVTextEditor::ScrollState s = e->GetScrollState();
    return Bar{s.charWidth * 1024 - 1, s.hPage - 1, 0};
}

}  // namespace

TEST_F(EditorTest, TheBarsShowTheViewFromTheStartAndFollowAResizeAndTheWrapSetting)
{
    // Lines wider than the window of a console whose user turned Wrap off scroll sideways from
    // the start.
    Start(false);
    gUserConfig.SetLong("Console", "Wrap", 0);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    EXPECT_EQ(BarOf(Win(doc), HSCROLL), HBarFor(e));
    for (int i = 0; i < 200; ++i)
        e->Printf("line %d\n", i);
    e->OnVScroll(SC_THUMB, 20);
    EXPECT_EQ(BarOf(Win(doc), VSCROLL), VBarFor(e));

    // A taller and wider window shows more of the text: both bars say so.
    RCT client{};
    xvt_vobj_get_client_rect(Win(doc), &client);
    ASSERT_TRUE(xvtp_resize(Win(doc), client.right + 200, client.bottom + 150));
    xvtp_run_pending();
    EXPECT_EQ(BarOf(Win(doc), VSCROLL), VBarFor(e));
    EXPECT_EQ(BarOf(Win(doc), HSCROLL), HBarFor(e));

    // Wrapped text has nothing to scroll sideways; unwrapped, it has again.
    ASSERT_TRUE(e->SetWrap(true));
    Bar wrapped = BarOf(Win(doc), HSCROLL);
    EXPECT_EQ(wrapped.proportion, wrapped.max);
    EXPECT_EQ(wrapped.pos, 0);
    ASSERT_TRUE(e->SetWrap(false));
    EXPECT_EQ(BarOf(Win(doc), HSCROLL), HBarFor(e));
}

TEST_F(EditorTest, ResizingAWrappedTextKeepsTheTextThatWasInViewAndFillsTheWindow)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    ASSERT_TRUE(e->SetWrap(true));
    RCT client{};
    xvt_vobj_get_client_rect(Win(doc), &client);
    // Paragraphs of two lines each in the window as it is, of one line in one twice as wide.
    int chars = (client.right - 10) / e->GetScrollState().charWidth;
    std::string tail;
    while (static_cast<int>(tail.size()) < chars * 3 / 2 - 8)
        tail += "word ";
    for (int i = 0; i < 300; ++i)
        e->Printf("par %03d %s\n", i, tail.c_str());
    auto firstShown = [&] {
        T_LNUM line = 0;
        int16_t h = 0;
        xvt_tx_get_origin(e->GetTxEdit(), &line, &h);
        for (int par = 0; par < e->GetParCount(); ++par) {
            int n = xvt_tx_get_num_par_lines(e->GetTxEdit(), par);
            if (line < n)
                return par;
            line = static_cast<T_LNUM>(line - n);
        }
        return -1;
    };
    ASSERT_EQ(xvt_tx_get_num_par_lines(e->GetTxEdit(), 100), 2);
    e->OnVScroll(SC_THUMB, 200);
    ASSERT_EQ(firstShown(), 100);

    ASSERT_TRUE(xvtp_resize(Win(doc), client.right * 2, client.bottom));
    xvtp_run_pending();
    ASSERT_EQ(xvt_tx_get_num_par_lines(e->GetTxEdit(), 100), 1);
    EXPECT_EQ(firstShown(), 100);
    EXPECT_EQ(BarOf(Win(doc), VSCROLL).pos, 100);

    // Scrolled to the end, a taller window shows more of the end, not less.
    e->OnVScroll(SC_THUMB, static_cast<int16_t>(e->GetScrollState().vMax));
    int last = e->GetScrollState().vOrigin;
    ASSERT_TRUE(xvtp_resize(Win(doc), client.right * 2, client.bottom * 2));
    xvtp_run_pending();
    DVTextEditor::ScrollState s = e->GetScrollState();
    EXPECT_LT(s.vOrigin, last);
    EXPECT_EQ(s.vOrigin, s.vMax);
    EXPECT_EQ(s.vOrigin + s.vPage, s.lineCount);
}

// Moving about a file changes nothing in it, so closing it asks nothing; every key that edits
// the text marks it changed, characters beside the key codes' numbers among them.
TEST_F(EditorTest, OnlyKeysThatEditTheTextMarkTheFileChanged)
{
    Start(false);
    TempDir::Spit(dir.File("t.txt"), "one\ntwo\nthree\n");
    DVEditorDoc* doc = OpenFile(dir.File("t.txt"));
    WINDOW win = Win(doc);
    ASSERT_EQ(doc->ChangeCount, 0);
    for (int key : {K_DOWN, K_RIGHT, K_LEND, K_LHOME, K_NEXT, K_PREV, K_UP, K_LEFT, K_END, K_HOME, K_INS, K_F1})
        xvtp_key(win, key);
    xvtp_key(win, K_LEND, true, true);
    xvtp_key(win, K_ESC);
    xvtp_key(win, 'c', false, true);
    EXPECT_EQ(doc->ChangeCount, 0);
    EXPECT_THAT(Pars(doc->GetEditor()), ElementsAre("one", "two", "three"));

    struct Case {
        const char* name;
        int key;
        bool character;   // typed as a character, whatever its number
    } edits[] = {
        {"a letter", 'a', true}, {"a letter whose code point is a key's number", 0x142, true},
        {"Enter", K_ENTER, false}, {"Backspace", K_BACKSPACE, false}, {"Tab", K_TAB, false},
        {"the delete key", K_DEL, false},
    };
    for (const Case& c : edits) {
        doc->ChangeCount = 0;
        if (c.character)
            xvtp_char(win, c.key);
        else
            xvtp_key(win, c.key);
        EXPECT_EQ(doc->ChangeCount, 1) << c.name;
    }
}

// The bar's last place shows the last line whole, where the console's output leaves its view,
// whatever the window's height.
TEST_F(EditorTest, TheBarsEndShowsTheLastLineWhole)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    RCT client{};
    xvt_vobj_get_client_rect(Win(doc), &client);
    const int lineHeight = e->GetScrollState().lineHeight;
    for (int i = 0; i < 80; ++i)
        e->Printf("line %d\n", i);
    for (int h = 300; h < 300 + lineHeight; ++h) {
        ASSERT_TRUE(xvtp_resize(Win(doc), client.right, h));
        xvtp_run_pending();
        e->Printf("line %d\n", h);
        DVTextEditor::ScrollState s = e->GetScrollState();
        EXPECT_EQ(s.vOrigin, s.vMax) << "the output's end is the bar's end, " << h << " pixels high";
        e->OnVScroll(SC_THUMB, 0);
        e->OnVScroll(SC_THUMB, static_cast<int16_t>(s.vMax));
        int last = e->GetParCount() - 1;
        xvt_tx_set_sel(e->GetTxEdit(), last, 0, 0, last, 0, 0);
        EXPECT_EQ(e->GetScrollState().vOrigin, s.vMax) << "the caret on the last line needs no scrolling, " << h
                                                       << " pixels high";
    }
}

// Closing a new text that was never saved: Save asks for a file; cancelling that keeps the window
// and the text, naming a file saves it there and closes.
TEST_F(EditorTest, ClosingANewTextWhoseSaveWasCancelledKeepsItOpen)
{
    Start(false);
    auto* doc = new DVEditorDoc;
    ASSERT_EQ(doc->OpenWindow(), 0);
    for (char c : std::string("precious"))
        xvtp_char(Win(doc), c);
    ASSERT_GT(doc->ChangeCount, 0);

    responder.PushButton(RESP_DEFAULT);   // Save
    responder.PushCancel();               // the file dialog
    EXPECT_EQ(doc->CanClose(), 0);
    EXPECT_GT(doc->ChangeCount, 0);
    EXPECT_THAT(Pars(doc->GetEditor()), ElementsAre("precious"));

    responder.PushButton(RESP_DEFAULT);
    responder.PushPath(dir.File("kept.txt"));
    EXPECT_EQ(doc->CanClose(), 1);
    EXPECT_EQ(TempDir::Slurp(dir.File("kept.txt")), "precious\n");
}

// A text of more lines than a text edit holds cannot be shown whole: it is not opened at all, so
// that no part of it can be saved over the whole, and nothing is left of the attempt.
TEST_F(EditorTest, AFileTooLongToShowWholeIsNotOpened)
{
    Start(false);
    std::string text;
    for (int i = 0; i < 0x10000 + 10; ++i)
        text += "l\n";
    TempDir::Spit(dir.File("long.txt"), text);
    std::vector<WINDOW> before = xvtp_windows();
    FILE_SPEC spec{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(dir.File("long.txt").c_str(), &spec));
    app->OpenDocumentFile(&spec, true);
    xvtp_run_pending();
    EXPECT_EQ(xvtp_windows(), before);
    EXPECT_EQ(app->FirstChild(), nullptr) << "no document stays";
    EXPECT_THAT(QuestionTexts(), Contains("Failed to create document windows"));
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(TempDir::Slurp(dir.File("long.txt")), text);
}

// Where the caret was in the text it stays, when the lines wrap anew: on a wrap change, a font
// change and a resize; typing then goes there.
TEST_F(EditorTest, TheCaretStaysInItsPlaceInTheTextWhenTheLinesWrapAnew)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    ASSERT_TRUE(e->SetWrap(false));
    TXEDIT tx = e->GetTxEdit();
    std::string words;
    while (words.size() < 400)
        words += "word ";
    e->PutLine("first");
    e->PutLine(words.c_str());
    e->PutLine("last");
    // The caret and the selection's start, each as paragraph and place in it.
    auto where = [tx] {
        T_PNUM p1 = 0, p2 = 0;
        T_LNUM l1 = 0, l2 = 0;
        T_CNUM c1 = 0, c2 = 0;
        xvt_tx_get_sel(tx, &p1, &l1, &c1, &p2, &l2, &c2);
        auto at = [tx](int par, int line, int ch) {
            for (int l = 0; l < line; ++l)
                ch += xvt_tx_get_num_chars(tx, par, l);
            return std::vector<int>{par, ch};
        };
        std::vector<int> r = at(p1, l1, c1);
        std::vector<int> last = at(p2, l2, c2);
        r.insert(r.end(), last.begin(), last.end());
        return r;
    };
    const std::vector<int> sel{1, 7, 1, 303};
    xvt_tx_set_sel(tx, 1, 0, 7, 1, 0, 303);
    ASSERT_EQ(where(), sel);
    RCT client{};
    xvt_vobj_get_client_rect(Win(doc), &client);
    ASSERT_TRUE(e->SetWrap(true));
    ASSERT_GT(xvt_tx_get_num_par_lines(tx, 1), 1);
    EXPECT_EQ(where(), sel) << "wrapped";
    ASSERT_TRUE(xvtp_resize(Win(doc), client.right / 2, client.bottom));
    xvtp_run_pending();
    EXPECT_EQ(where(), sel) << "narrower";
    ASSERT_TRUE(e->SetFontSize(18));
    EXPECT_EQ(where(), sel) << "a larger font";
    ASSERT_TRUE(e->SetWrap(false));
    EXPECT_EQ(where(), sel) << "unwrapped";
}

// A console holds as many lines as a text edit does; output past that is dropped (answered -1)
// and leaves no failure behind for what the program does next, nor changes a failure of its own
// that was pending.
TEST_F(EditorTest, OutputAFullConsoleCannotTakeIsDroppedWithoutAFailureLeftBehind)
{
    Start(false);
    DVConsoleDoc* doc = OpenConsole();
    DVTextEditor* e = doc->GetEditor();
    e->Suspend();
    while (e->GetParCount() < 0xFFFF)
        ASSERT_TRUE(xvt_tx_add_par(e->GetTxEdit(), 0xFFFF, "l"));
    e->Resume();
    EXPECT_EQ(ConsolePrintf("one line more\n"), -1);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(e->GetParCount(), 0xFFFF);

    gError.SetCode(kErrIO);
    ConsolePutLine("reported");
    EXPECT_EQ(gError.GetCode(), kErrIO);
    gError.Clear();

    TempDir::Spit(dir.File("t.txt"), "one\n");
    DVEditorDoc* file = OpenFile(dir.File("t.txt"));
    EXPECT_THAT(Pars(file->GetEditor()), ElementsAre("one"));
}
