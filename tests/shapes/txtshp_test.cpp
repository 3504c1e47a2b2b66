// Text shapes and labels with the fixed-metrics font: boxes measured from the text and placed
// against the anchor by Justify, framed and bordered view bounds, labels that act for their
// parent, object images and the dump.
#include "shapes/txtshp.h"

#include <cstdio>
#include <memory>

#include "foundation/memstrm.h"
#include "cmd_fixture.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "persistence/zzmsg.h"
#include "shapes/shpfltr.h"
#include "support/capture_console.h"

namespace {

// H and V turn a pixel length into world units through the view's transform, so every expected
// size follows the fixture view's scale rather than fixed numbers.
class TextShapes : public CommandTest {
protected:
    int32_t H(int px) { return view->GetTransform().DevToWorldLenH(static_cast<int16_t>(px)); }
    int32_t V(int px) { return view->GetTransform().DevToWorldLenV(static_cast<int16_t>(px)); }
    // MeasureText must run first: GetLineHeight reports the font last set in the window, which may
    // belong to another shape.
    int32_t LineHeight(DVTextShape* t)
    {
        t->MeasureText(view);   // sets the shape's font in the window
        return view->GetLineHeight();
    }
};

TEST_F(TextShapes, AClickMakesAMinimumBoxAroundThePressPoint)
{
    struct Case {
        uint32_t justify;
        bool label;
        int32_t width;
    };
    const DVWPoint at(20000, 10000);
    // Justify's low two bits choose the horizontal placement and the next two the vertical one.
    // For example, 5 gives (5 & 3) = 1 and (5 >> 2) & 3 = 1, centred both ways, and 10 gives 2 and
    // 2, right and bottom. A text shape's minimum width is 10000 and a label's is 5000.
    const Case cases[] = {{0, false, 10000}, {5, false, 10000}, {10, false, 10000}, {0, true, 5000}, {5, true, 5000}};
    for (const Case& c : cases) {
        DVTextShape* t = c.label ? new DVLabel(DVTextTool()) : new DVTextShape;
        t->SetJustify(c.justify);
        t->SetBounds(DVWRect(at, at));   // a click: the box is a point
        EXPECT_EQ(t->IsCreateSizeValid(view, shapes), 1);
        DVWPoint loc;
        t->GetLocation(loc);
        EXPECT_EQ(loc, at) << c.justify;
        DVWRect b;
        t->GetBounds(b);
        // The minimum height is one line plus a 4-pixel margin above and below, in world units.
        const int32_t h = LineHeight(t) + 2 * V(4);
        EXPECT_EQ(b.right - b.left, c.width) << c.justify;
        EXPECT_EQ(b.bottom - b.top, h) << c.justify;
        // The box sits on the anchor as Justify says.
        const int32_t left[] = {at.h, at.h - c.width / 2, at.h - c.width};
        const int32_t topOf[] = {at.v, at.v - h / 2, at.v - h};
        // Tracing justify 5 at (20000, 10000) with width 10000: the left is 20000 - 5000 = 15000,
        // and the top is 10000 minus half the box height.
        EXPECT_EQ(b.left, left[c.justify & 3]) << c.justify;
        EXPECT_EQ(b.top, topOf[(c.justify >> 2) & 3]) << c.justify;
        delete t;
    }
}

TEST_F(TextShapes, CentredTextGrowsBothWaysAndMovesOnlyItsAnchor)
{
    // The box's centre is (11000, 10500), which centred justification makes the anchor.
    DVTextShape t(DVWRect(10000, 10000, 12000, 11000), nullptr);
    t.TxAttributes = 0;   // unframed: the box is the text
    t.SetJustify(5);
    DVWPoint loc;
    t.GetLocation(loc);
    EXPECT_EQ(loc, DVWPoint(11000, 10500));   // the box did not move
    t.SetText("ab", '\n');
    t.UpdateLayout(view);
    DVWRect one;
    t.GetBounds(one);
    t.SetText("ab\nabcd\nab", '\n');
    t.UpdateLayout(view);
    DVWRect three;
    t.GetBounds(three);
    // The middle line "abcd" is the widest, and three lines set the height; the centre must stay
    // on the old anchor.
    EXPECT_EQ(three.bottom - three.top, 3 * LineHeight(&t));
    EXPECT_EQ((three.top + three.bottom) / 2, 10500);
    EXPECT_EQ((three.left + three.right) / 2, 11000);
    EXPECT_GT(three.right - three.left, one.right - one.left);

    // The anchor moves the box without changing its size; a group transform never scales it.
    t.SetLocation(DVWPoint(30000, 30000));
    DVWRect moved;
    t.GetBounds(moved);
    EXPECT_EQ(moved.right - moved.left, three.right - three.left);
    EXPECT_EQ((moved.top + moved.bottom) / 2, 30000);
    // The new size is compared with the three-line box, since moving already kept that size.
    t.TransformBounds(DVWPoint(0, 0), DVWPoint(90000, 90000));
    DVWRect transformed;
    t.GetBounds(transformed);
    EXPECT_EQ(transformed.right - transformed.left, three.right - three.left);
    EXPECT_EQ(transformed.bottom - transformed.top, three.bottom - three.top);
}

// SetLocation on text never measured leaves the layout invalid, and Contains measures it on
// demand. With the default Justify of 0, the box extends right and down from the anchor, so the
// probe point 20 by 8 pixels off it falls inside.
TEST_F(TextShapes, MovingAnUnmeasuredTextKeepsItToBeMeasured)
{
    DVTextShape t;
    t.SetText("some words", '\n');
    t.SetLocation(DVWPoint(5000, 5000));
    EXPECT_EQ(t.IsLayoutValid(), 0);
    EXPECT_TRUE(t.Contains(view, DVWPoint(5000 + H(20), 5000 + V(8))));   // measured on demand
    EXPECT_EQ(t.IsLayoutValid(), 1);
}

// A text made only of line breaks still counts as empty and has no text. IsEmpty and HasText are
// checked apart because they look at different things.
TEST_F(TextShapes, EmptinessAndSwappedState)
{
    DVTextShape t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.Txt.LineCount(), 0);
    t.SetText("\n\n", '\n');
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_FALSE(t.HasText());
    t.SetText("x", '\n');
    EXPECT_TRUE(t.HasText());

    // SwapState exchanges the text lines only: the other shape's Justify of 5 must not reach t.
    DVTextShape other(DVWRect(0, 0, 100, 100), nullptr);
    other.SetText("y\nz", '\n');
    other.Justify = 5;
    t.SwapState(&other);
    EXPECT_EQ(t.Txt.LineCount(), 2);
    EXPECT_EQ(other.Txt.LineCount(), 1);
    EXPECT_EQ(t.Justify, 0u);   // the attribute words stay
    // A null partner is passed to check that the call returns without failing.
    t.SwapState(nullptr);
}

TEST_F(TextShapes, ViewBoundsOfFramesAndBorders)
{
    struct Case {
        uint32_t tx, shp;
        int outset;   // pixels
    };
    // The outset is added on all four sides. For {28, 0, -4}, the left is 10000 - H(-4) = 10000 +
    // H(4), which puts the view bounds 4 pixels inside the box.
    const Case cases[] = {{28, 0, -4}, {28, 1, 0}, {0, 0, 0}, {0, 1, 4}, {0, 16, 4}};
    for (const Case& c : cases) {
        DVTextShape t(DVWRect(10000, 10000, 20000, 15000), nullptr);
        t.TxAttributes = c.tx;
        t.ShpAttributes = c.shp;
        DVWRect v;
        t.GetViewBounds(v, view);
        EXPECT_EQ(v, DVWRect(10000 - H(c.outset), 10000 - V(c.outset), 20000 + H(c.outset), 15000 + V(c.outset)))
            << c.tx << " " << c.shp;
    }
}

TEST_F(TextShapes, LabelsActForTheirParent)
{
    // The label is added to the shapes first and then made the owner's child. After that, a hit on
    // its area at (30, 75) finds the owner, and selecting the label selects nothing.
    auto* owner = Add(new CountedRect(R(10, 10, 100, 60)));
    auto* label = new DVLabel(R(20, 70, 80, 90), nullptr);
    label->SetText("name", '\n');
    Add(label);
    owner->AddChild(label);
    EXPECT_EQ(label->IsSelectable(), 0);
    EXPECT_EQ(label->GetHandleCount(), 0);
    EXPECT_EQ(shapes->FindShape(view, P(30, 75)), owner);
    shapes->Select(label, nullptr);
    EXPECT_EQ(shapes->NumSelected, 0);
    // The diagrams ask for the typing command with their document too.
    std::unique_ptr<DVCommand> typing(label->NewTypingCommand(view, shapes, doc));
    EXPECT_NE(dynamic_cast<DVTypingCommand*>(typing.get()), nullptr);
    typing.reset();
    // With no parent, a label hit-tests as itself, so acting for the owner depends on the child
    // link alone.
    DVLabel alone(R(20, 70, 80, 90), nullptr);
    EXPECT_EQ(alone.HitTest(view, P(30, 75)), &alone);
    EXPECT_EQ(alone.HitTest(view, P(300, 300)), nullptr);

    // A font change on the owner shows in its label too, which lays itself out again.
    shapes->Select(owner, nullptr);
    DVWRect before;
    label->GetViewBounds(before, view);
    // Between the command and EndHistory, the label draws with the owner's new size through
    // GetDrawTools while its own TxtTl still holds the default. It lays itself out again at once,
    // which is why its view bounds grow.
    view->PostCommand(new DVAttributeChangeCommand(shapes, new DVFontSizeChange(24)));
    DVDrawTools t{};
    label->GetDrawTools(t);
    EXPECT_EQ(t.font.FontSize, 24);
    EXPECT_EQ(label->TxtTl.GetFont().FontSize, DVTextTool().GetFont().FontSize);
    DVWRect during;
    label->GetViewBounds(during, view);
    EXPECT_GT(during.bottom - during.top, before.bottom - before.top);
    EndHistory();
    // Only once the history ends does the label's own text tool hold size 24.
    EXPECT_EQ(label->TxtTl.GetFont().FontSize, 24);
}

TEST_F(TextShapes, ObjectImagesKeepTextAnchorAndWords)
{
    auto* t = new DVTextShape(DVWRect(100, 200, 3000, 900), nullptr);
    t->SetText("first\nsecond", '\n');
    t->TxAttributes = 12;
    t->ShpAttributes = 6;
    t->Justify = 9;
    t->SetLocation(DVWPoint(500, 700));
    auto* l = new DVLabel(DVWRect(0, 0, 10, 10), nullptr);
    l->SetText("label", '\n');
    // Each pass writes and reads the same two roots, first in the binary image and then in the
    // ASCII one. The ASCII pass also checks that the three attribute words appear on a line of
    // their own.
    for (int ascii : {0, 1}) {
        void* roots[2] = {t, l};
        const char* names[2] = {"DVTextShape", "DVLabel"};
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        CaptureConsole console;
        const int w = WriteObjectImage(ascii, kImageMediumFile, 1, f, 2, roots, names);
        gConsoleIO = nullptr;
        gErrorSink = nullptr;
        ASSERT_EQ(w, 0) << console.Text() << " zz " << ZZstatus;
        if (ascii) {
            std::rewind(f);
            std::string all;
            char buf[512];
            while (std::fgets(buf, sizeof buf, f) != nullptr)
                all += buf;
            EXPECT_NE(all.find("\n12 6 9\n"), std::string::npos) << all;   // the three words, plainly
        }
        std::rewind(f);
        void* in[2] = {};
        const char* inNames[2] = {};
        // The reader allocates both objects into the empty arrays, and the test deletes them at
        // the end of each pass.
        ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, f, 2, in, inNames), 0) << ascii;
        std::fclose(f);
        auto* t2 = static_cast<DVTextShape*>(in[0]);
        auto* l2 = static_cast<DVShape*>(in[1]);
        EXPECT_EQ(t2->IsA(kClsTextShape), 1);
        EXPECT_EQ(t2->IsA(kClsLabel), 0);
        EXPECT_EQ(l2->IsA(kClsLabel), 1);
        EXPECT_EQ(l2->IsSelectable(), 0);
        std::unique_ptr<char[]> text(t2->Txt.GetText('\n'));
        EXPECT_STREQ(text.get(), "first\nsecond");
        EXPECT_EQ(t2->Location, t->Location);
        EXPECT_EQ(t2->MathRect, t->MathRect);
        EXPECT_EQ(t2->TxAttributes, 12u);
        EXPECT_EQ(t2->ShpAttributes, 6u);
        EXPECT_EQ(t2->Justify, 9u);
        // A shape read from an image starts with no valid layout and is measured again when next
        // needed.
        EXPECT_EQ(t2->IsLayoutValid(), 0);
        delete t2;
        delete l2;
    }
    delete t;
    delete l;
}

TEST_F(TextShapes, DumpPrintsTheTextAsText)
{
    CaptureConsole console;
    DVTextShape t;
    t.SetText("100%s done%n\nnext", '\n');
    t.Dump();
    // The dump must print the text verbatim with a newline, so "%s" and "%n" reach the console
    // unchanged.
    EXPECT_EQ(console.Text(), "100%s done%n\nnext\n");
    gConsoleIO = nullptr;
    gErrorSink = nullptr;
}

}  // namespace
