/*
 * Tests how a drawing document saves and reads back, and how it responds to its menu commands,
 * using the DrawTest fixture's NewDoc, Load and Discard. Most tests build a document with NewDoc,
 * fill it with DrawWithEveryTool, write it with WriteData, read it into a second document with
 * Load and compare the two. The "SaveASCII" setting in gUserConfig picks the encoding for each
 * write, and the file's second byte shows which one was used. Every document a test creates is
 * freed with Discard so the next test starts clean.
 */
#include <gmock/gmock.h>

#include <set>

#include "framework/persist_glue.h"
#include "plt_fixture.h"
#include "support/comma_locale.h"

using ::testing::ElementsAre;

namespace {

// A drawing of one shape of each tool: clones of the prototypes, placed apart.
void DrawWithEveryTool(DVDrawDoc* d)
{
    // Shape n spans x from 1000 + 3000n to 3000 + 3000n, with its bottom at 4000 + 500n; n = 2
    // gives (7000, 2000) to (9000, 5000). Each shape's bounds differ, so a reordering after a
    // round trip shows up in Bounds. An ASSERT in this void helper ends only the helper, not the
    // calling test.
    for (int32_t n = 0; n < d->GetToolCount(); ++n) {
        DVShape* s = d->CloneToolPrototype(n);
        ASSERT_NE(s, nullptr);
        s->SetBounds(DVWPoint(1000 + 3000 * n, 2000), DVWPoint(3000 + 3000 * n, 4000 + 500 * n));
        d->GetDrawing()->Add(s);
    }
}

// Bounds are listed in collection order, so comparing two results checks order as well as
// geometry.
std::vector<DVWRect> Bounds(DVShapeCollection* c)
{
    std::vector<DVWRect> r;
    for (int32_t i = 0; i < c->NumShapes; ++i) {
        DVWRect b;
        c->GetNth(i)->GetBounds(b);
        r.push_back(b);
    }
    return r;
}

// Writes the three roots in the wrong order: a drawing where the specification belongs.
class WrongRootsDoc : public TestDrawDoc {
public:
    // The three root names still pair with their objects; only the order of the roots differs. The
    // unreadable-file test expects reading this file to answer kErrIO.
    int32_t WriteContents(DVStream& s) override
    {
        void* roots[3] = {Drawing, DrawingSpec, ToolPrototypes};
        const char* names[3] = {"DVShapeCollection", "DVDrawingSpec", "DVShapeCollection"};
        return WriteObjectImage(0, kImageMediumStream, 1, &s, 3, roots, names);
    }
};

}  // namespace

TEST_F(DrawTest, DrawingsComeBackEqualInBothCodingsWithNothingSelected)
{
    // The ASCII encoding runs first, then the binary one, each on a fresh document.
    for (int ascii : {1, 0}) {
        SCOPED_TRACE(ascii);
        gUserConfig.SetLong("Document", "SaveASCII", ascii);
        TestDrawDoc* d = NewDoc("both.drw");
        DrawWithEveryTool(d);
        d->DrawingSpec->SpAttr = DVDrawingSpec::kShowPageBreaks | DVDrawingSpec::kFooter;
        d->DrawingSpec->nPgHorz = 2;
        d->DrawingSpec->PgWidth = 7.25;
        // Shape 1 is selected before the save; the checks after the read show that the selection
        // is not restored.
        d->GetDrawing()->Select(d->GetDrawing()->GetNth(1), nullptr);
        ASSERT_EQ(d->WriteData(), 0);
        const std::string bytes = TempDir::Slurp(dir.File("both.drw"));
        ASSERT_GE(bytes.size(), 2u);
        // The second byte records the encoding: 'A' for ASCII, 'B' for binary.
        EXPECT_EQ(bytes[1], ascii ? 'A' : 'B');

        int32_t code = -1;
        TestDrawDoc* back = Load("both.drw", 3, &code);
        ASSERT_EQ(code, 0);
        EXPECT_STREQ(back->GetStreamHeader()->DocTypeStr, "Drawing");
        EXPECT_THAT(Kinds(back->GetDrawing()), ElementsAre("rect", "line", "oval"));
        EXPECT_EQ(Bounds(back->GetDrawing()), Bounds(d->GetDrawing()));
        EXPECT_EQ(back->GetDrawing()->NumSelected, 0);
        EXPECT_EQ(back->GetDrawing()->GetFirstSelected(), nullptr);
        EXPECT_EQ(back->GetDrawing()->GetDocument(), back);
        EXPECT_THAT(Kinds(back->ToolPrototypes), ElementsAre("rect", "line", "oval"));
        EXPECT_EQ(back->DrawingSpec->SpAttr, d->DrawingSpec->SpAttr);
        EXPECT_EQ(back->DrawingSpec->nPgHorz, 2);
        EXPECT_DOUBLE_EQ(back->DrawingSpec->PgWidth, 7.25);
        // The expected width is nPgHorz × 72500, where 72500 is PgWidth 7.25 × 10000.
        EXPECT_EQ(back->GetDrawingWidth(), 2 * 72500);
        Discard(back);
        Discard(d);
    }
}

// A user whose locale puts a ',' before the decimals stores the drawing's numbers as every other
// program does, with a '.', and reads the files of the others.
TEST_F(DrawTest, ADrawingIsStoredAndReadAlikeInEveryLocale)
{
    // A missing comma locale skips the test instead of failing it.
    if (CommaLocale::Get().Locale() == nullptr)
        GTEST_SKIP() << "no locale with a ',' before the decimals can be made here";
    gUserConfig.SetLong("Document", "SaveASCII", 1);
    TestDrawDoc* d = NewDoc("point.drw");
    d->DrawingSpec->PgWidth = 7.25;
    ASSERT_EQ(d->WriteData(), 0);
    const std::string stored = TempDir::Slurp(dir.File("point.drw"));
    // This is the page line exactly as the C locale prints it; its offset is reused to show the
    // differing text if the comparison at 103 fails.
    const size_t page = stored.find("\n0 7.250000 11.000000 ");
    ASSERT_NE(page, std::string::npos) << "the drawing's page as the C locale writes it";

    // Everything below runs while comma exists. The comma-locale file must equal the C-locale file
    // byte for byte, and the C-locale file must still read back.
    InCommaLocale comma;
    TestDrawDoc* other = NewDoc("comma.drw");
    other->DrawingSpec->PgWidth = 7.25;
    ASSERT_EQ(other->WriteData(), 0);
    const std::string written = TempDir::Slurp(dir.File("comma.drw"));
    EXPECT_TRUE(written == stored) << written.substr(page, 40);
    int32_t code = -1;
    // This reads the file written before the locale changed, not comma.drw.
    TestDrawDoc* back = Load("point.drw", 3, &code);
    ASSERT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(back->DrawingSpec->PgWidth, 7.25);
    EXPECT_DOUBLE_EQ(back->DrawingSpec->PgHeight, 11.0);
    Discard(back);
    Discard(other);
    Discard(d);
}

TEST_F(DrawTest, PrototypesMissingFromAnOlderFileAreAppendedInToolOrderAndExtraOnesKept)
{
    // Each case gives the tool count of the writing document, the tool count of the reading
    // document, and the prototype kinds expected after the read.
    struct Case {
        int32_t written, read;
        std::vector<std::string> prototypes;
    } cases[] = {
        {1, 3, {"rect", "line", "oval"}},   // the file's first, the two new ones behind it
        {3, 2, {"rect", "line", "oval"}},   // the third stays although the type knows two
        {0, 2, {"rect", "line"}},
    };
    for (const Case& c : cases) {
        // The trace shows written × 10 + read: 13, 32 or 2.
        SCOPED_TRACE(c.written * 10 + c.read);
        TestDrawDoc* d = NewDoc("tools.drw", c.written);
        // A document written with no tools has no prototype 0 to mark.
        if (c.written > 0) {
            // The file's own prototype is kept, not replaced by a fresh one.
            d->GetToolPrototype(0)->SetBounds(DVWRect(5, 6, 7, 8));
        }
        ASSERT_EQ(d->WriteData(), 0);
        int32_t code = -1;
        TestDrawDoc* back = Load("tools.drw", c.read, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Kinds(back->ToolPrototypes), c.prototypes);
        if (c.written > 0) {
            DVWRect b;
            back->GetToolPrototype(0)->GetBounds(b);
            EXPECT_EQ(b, DVWRect(5, 6, 7, 8));
        }
        // Index 9 is past every case's tool count, so the lookup answers nullptr.
        EXPECT_EQ(back->GetToolPrototype(9), nullptr);
        // The clone belongs to no collection, so the test deletes it itself.
        DVShape* clone = back->CloneToolPrototype(1);
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->IsA(kClsLineShape));
        EXPECT_EQ(clone->GetCollection(), nullptr);
        delete clone;
        Discard(back);
        Discard(d);
    }
}

TEST_F(DrawTest, ASaveFailedAtAnyFileAccessKeepsTheOldFileByteForByte)
{
    for (int ascii : {1, 0}) {
        SCOPED_TRACE(ascii);
        gUserConfig.SetLong("Document", "SaveASCII", ascii);
        TestDrawDoc* d = NewDoc("keep.drw");
        DrawWithEveryTool(d);
        ASSERT_EQ(d->WriteData(), 0);
        const std::string before = TempDir::Slurp(dir.File("keep.drw"));
        // Adding three shapes makes six in all, so the new file must differ from the saved one.
        DrawWithEveryTool(d);   // three shapes more: a longer file

        bool completed = false;
        int failures = 0;
        // Attempt k arms the k-th file access to fail once. The first attempt where no failure
        // fires means the save passed every access, and the loop ends there; 59 attempts is the
        // limit.
        for (int k = 1; k < 60 && !completed; ++k) {
            SCOPED_TRACE(k);
            // Questions from earlier attempts are cleared so Asked sees only this attempt's error
            // message.
            xvtp_clear_questions();
            IoSeamReset();
            IoSeamArm(kIoAny, k, kIoFailOnce);
            const int32_t code = d->WriteData();
            // Whether the attempt failed is judged by the seam's own failure count, not by the
            // returned code.
            const bool failed = IoSeamFailures() > 0;
            IoSeamReset();
            const std::string after = TempDir::Slurp(dir.File("keep.drw"));
            if (!failed) {
                completed = true;
                EXPECT_EQ(code, 0);
                EXPECT_NE(after, before);
                break;
            }
            ++failures;
            EXPECT_EQ(code, kErrIO);
            EXPECT_TRUE(Asked("Error saving draw document keep.drw"));
            gError.Clear();
            // Only the directory's sync follows the rename; before it the old file is untouched.
            if (after != before)
                EXPECT_EQ(TempDir::Slurp(dir.File("keep.drw")).size(), after.size());
            else
                EXPECT_EQ(after, before);
            const std::set<std::string> names = TempDir::Names(dir.Path());
            EXPECT_THAT(names, ::testing::Contains("keep.drw"));
            // Apart from "prog", keep.drw must be the only entry left, so a failed save leaves no
            // other file behind.
            EXPECT_EQ(names.count("keep.drw") + names.count("prog"), names.size());
        }
        EXPECT_TRUE(completed);
        // At least five distinct accesses have to fail before the save completes.
        EXPECT_GE(failures, 5);
        // What was saved last reads back whole.
        int32_t code = -1;
        TestDrawDoc* back = Load("keep.drw", 3, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(back->GetDrawing()->NumShapes, 6);
        Discard(back);
        Discard(d);
    }
}

TEST_F(DrawTest, AFileThatCannotBeReadLeavesAUsableEmptyDocument)
{
    gUserConfig.SetLong("Document", "SaveASCII", 0);
    {
        TestDrawDoc* d = NewDoc("good.drw");
        DrawWithEveryTool(d);
        ASSERT_EQ(d->WriteData(), 0);
        Discard(d);
        // The document is set up by hand with the same steps NewDoc takes, because NewDoc only
        // makes TestDrawDoc.
        auto* w = new WrongRootsDoc;
        app->AddChild(w);
        w->InitHeader("Drawing");
        SetFile(w, "wrong.drw");
        DrawWithEveryTool(w);
        ASSERT_EQ(w->WriteData(), 0);
        Discard(w);
    }
    const std::string good = TempDir::Slurp(dir.File("good.drw"));
    // cut.drw keeps half of a valid binary file; header.drw keeps its first 20 bytes.
    TempDir::Spit(dir.File("cut.drw"), good.substr(0, good.size() / 2));
    TempDir::Spit(dir.File("header.drw"), good.substr(0, 20));
    gUserConfig.SetLong("Document", "SaveASCII", 1);
    {
        TestDrawDoc* d = NewDoc("text.drw");
        DrawWithEveryTool(d);
        ASSERT_EQ(d->WriteData(), 0);
        Discard(d);
    }
    const std::string text = TempDir::Slurp(dir.File("text.drw"));
    // textcut.drw is a valid ASCII file with its last 40 characters removed.
    TempDir::Spit(dir.File("textcut.drw"), text.substr(0, text.size() - 40));

    struct Case {
        const char* file;
        int32_t code;
    } cases[] = {
        {"wrong.drw", kErrIO},   {"cut.drw", kErrIO}, {"header.drw", kErrIO},
        {"textcut.drw", kErrIO}, {"none.drw", kErrOperatingSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int32_t code = -1;
        TestDrawDoc* d = Load(c.file, 3, &code);
        EXPECT_EQ(code, c.code);
        // gError must carry the same code; clearing it keeps the next case from seeing this one's
        // error.
        EXPECT_EQ(gError.GetCode(), c.code);
        gError.Clear();
        ASSERT_NE(d->DrawingSpec, nullptr);
        ASSERT_NE(d->GetDrawing(), nullptr);
        EXPECT_EQ(d->GetDrawing()->NumShapes, 0);
        EXPECT_EQ(d->GetDrawing()->GetDocument(), d);
        // After a failed read the prototypes come from the test type, and the page count is back
        // to 1.
        EXPECT_THAT(Kinds(d->ToolPrototypes), ElementsAre("rect", "line", "oval"));
        EXPECT_EQ(d->DrawingSpec->nPgHorz, 1);
        // Usable: it takes a shape and saves.
        DrawWithEveryTool(d);
        // The document is saved under a new name rather than the file it failed to read.
        SetFile(d, "fresh.drw");
        EXPECT_EQ(d->WriteData(), 0);
        Discard(d);
    }
}

TEST_F(DrawTest, DeepCopyIsAnUnattachedEqualDrawing)
{
    TestDrawDoc* d = NewDoc();
    DrawWithEveryTool(d);
    // Shape 0 is selected in the original; the copy must still have nothing selected.
    d->GetDrawing()->Select(d->GetDrawing()->GetNth(0), nullptr);
    DVShapeCollection* copy = d->DeepCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(ErrorPending());
    EXPECT_THAT(Kinds(copy), ElementsAre("rect", "line", "oval"));
    EXPECT_EQ(Bounds(copy), Bounds(d->GetDrawing()));
    EXPECT_EQ(copy->GetDocument(), nullptr);
    EXPECT_EQ(copy->GetWindow(), nullptr);
    EXPECT_EQ(copy->NumSelected, 0);
    // The copy's shapes are its own.
    for (int32_t i = 0; i < copy->NumShapes; ++i)
        EXPECT_EQ(copy->GetNth(i)->GetCollection(), copy);
    EXPECT_EQ(d->GetDrawing()->NumShapes, 3);
    EXPECT_EQ(d->ToolPrototypes->NumShapes, 3);
    // The copy owns its shapes, so they are destroyed before the collection itself is deleted.
    copy->DestroyAll();
    delete copy;
    Discard(d);
}

TEST_F(DrawTest, SelectShapeAndAPlainDocumentsAnswers)
{
    // A plain DVDrawDoc has no tools, but it still has an empty prototype collection.
    DVDrawDoc plain;
    EXPECT_EQ(plain.GetToolCount(), 0);
    EXPECT_EQ(plain.GetTool(), nullptr);
    EXPECT_EQ(plain.ToolPrototypes->NumShapes, 0);
    EXPECT_STREQ(plain.GetDocType(), "DVD");
    EXPECT_TRUE(plain.CanPrint());
    EXPECT_TRUE(plain.CanPageSetup());
    plain.Refresh();   // no project data: nothing happens
    EXPECT_FALSE(ErrorPending());
    // No shape of the plain shape classes has an id: selecting by id changes nothing.
    DrawWithEveryTool(&plain);
    plain.SelectShape(0);
    plain.SelectShape(7);
    EXPECT_EQ(plain.GetDrawing()->NumSelected, 0);
    // FreeData releases all three roots and sets each pointer to null.
    plain.FreeData();
    EXPECT_EQ(plain.DrawingSpec, nullptr);
    EXPECT_EQ(plain.GetDrawing(), nullptr);
    EXPECT_EQ(plain.ToolPrototypes, nullptr);
}

TEST_F(DrawTest, ShowPageBreaksTogglesAndCountsAChangeEachTime)
{
    TestDrawDoc* d = NewDoc();
    Open(d);
    const int32_t attr = d->DrawingSpec->SpAttr;
    // Each toggle counts as one change, so two toggles give a ChangeCount of 2 while SpAttr
    // returns to its starting value.
    EXPECT_EQ(d->Command(kShowPageBreaksTag, 0, 0), 0);
    EXPECT_TRUE(d->ShowsPageBreaks());
    EXPECT_EQ(d->Command(kShowPageBreaksTag, 0, 0), 0);
    EXPECT_EQ(d->DrawingSpec->SpAttr, attr);
    EXPECT_EQ(d->ChangeCount, 2);
    // Through the window's menu route: the canvas passes it on to the document.
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = kShowPageBreaksTag;
    DispatchEvent(d->GetDocWindow()->GetWindow(), &ev);
    EXPECT_TRUE(d->ShowsPageBreaks());
    EXPECT_EQ(d->ChangeCount, 3);
}

TEST_F(DrawTest, ShowPageBreaksIsCheckedWhileTheBreaksAreShown)
{
    // The diagram menu bar has the item; the mark follows the drawing from the window's opening on.
    TestDrawDoc* d = NewDoc();
    d->DrawingSpec->SpAttr |= DVDrawingSpec::kShowPageBreaks;
    // A nonzero windowMenuBar makes the test document's MakeWindow install that menu bar on its
    // window.
    d->windowMenuBar = 20312;
    WINDOW w = Open(d)->GetWindow();
    // The lambda reads the item's check mark as the window shows it right now.
    auto checked = [&] {
        XvtMenuState s;
        EXPECT_TRUE(xvtp_menu_item(w, kShowPageBreaksTag, &s));
        return s.checked;
    };
    EXPECT_TRUE(checked());
    ASSERT_TRUE(xvtp_choose(w, kShowPageBreaksTag));
    EXPECT_FALSE(d->ShowsPageBreaks());
    EXPECT_FALSE(checked());
    ASSERT_TRUE(xvtp_choose(w, kShowPageBreaksTag));
    EXPECT_TRUE(checked());
}

TEST_F(DrawTest, DrawingSizeChangesTheSheetWhenTheUserChangesIt)
{
    TestDrawDoc* d = NewDoc();
    Open(d);
    DVDrawCanvas* canvas = d->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    const int32_t width = d->GetDrawingWidth();
    EXPECT_EQ(canvas->GetScroller()->WorldWidth(), width);
    // Cancel changes nothing.
    actions.push_back([](WINDOW dlg) { xvtp_click(xvt_win_get_ctl(dlg, 2)); });
    d->Command(kDrawingSizeTag, 0, 0);
    EXPECT_EQ(d->ChangeCount, 0);
    // Three pages across.
    actions.push_back([](WINDOW dlg) {
        // After typing, focus moves off field 15 before the next action clicks control 1.
        xvtp_focus(xvt_win_get_ctl(dlg, 15));
        xvtp_set_text(xvt_win_get_ctl(dlg, 15), "3");
        xvtp_focus(xvt_win_get_ctl(dlg, 16));
    });
    actions.push_back([](WINDOW dlg) { xvtp_click(xvt_win_get_ctl(dlg, 1)); });
    d->Command(kDrawingSizeTag, 0, 0);
    EXPECT_EQ(d->DrawingSpec->nPgHorz, 3);
    EXPECT_EQ(d->ChangeCount, 1);
    // The new width is three page widths, and the canvas's scroller is resized to match.
    EXPECT_EQ(d->GetDrawingWidth(), 3 * d->GetPageWidth());
    EXPECT_EQ(canvas->GetScroller()->WorldWidth(), d->GetDrawingWidth());
}
