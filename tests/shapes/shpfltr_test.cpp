// Attribute changes: previewed through the shapes' Filter while done, gone while undone, applied
// for good when the done command leaves the history; the marks that hold the changed set survive
// whatever happens meanwhile.
#include "shapes/shpfltr.h"

#include <memory>

#include "cmd_fixture.h"

namespace {

class AttributeChanges : public CommandTest {
protected:
    int16_t Shown(DVShape* s)
    {
        DVDrawTools t{};
        s->GetDrawTools(t);
        return t.pen.width;
    }
    int16_t Own(CountedRect* s) { return s->SldTl.GetPen().width; }
    // Three selected rectangles, one of them with an unselectable label child, and one more.
    void Build()
    {
        for (int i = 0; i < 3; ++i) {
            sel[i] = Add(new CountedRect(R(10 + 60 * i, 10, 50 + 60 * i, 50)));
            shapes->Select(sel[i], nullptr);
        }
        label = Add(new CountedRect(R(10, 55, 50, 65)));
        label->selectable = 0;
        sel[0]->AddChild(label);
        other = Add(new CountedRect(R(10, 200, 50, 240)));
    }
    CountedRect* sel[3] = {};
    CountedRect* label = nullptr;
    CountedRect* other = nullptr;
};

TEST_F(AttributeChanges, EveryKindFiltersItsFieldAndAppliesThroughItsSetter)
{
    struct Case {
        std::unique_ptr<DVShapeAttribute> change;
        const char* name;
        bool (*shown)(const DVDrawTools&);
    };
    Case cases[] = {
        {std::make_unique<DVPenWidthChange>(int16_t(5)), "Pen Width Change", [](const DVDrawTools& t) { return t.pen.width == 5; }},
        {std::make_unique<DVPenPatternChange>(PAT_HOLLOW), "Pen Pattern Change", [](const DVDrawTools& t) { return t.pen.pat == PAT_HOLLOW; }},
        {std::make_unique<DVPenStyleChange>(P_DASH), "Pen Style Change", [](const DVDrawTools& t) { return t.pen.style == P_DASH; }},
        {std::make_unique<DVPenColorChange>(0x07FF0000u), "Pen Color Change", [](const DVDrawTools& t) { return t.pen.color == 0x07FF0000u; }},
        {std::make_unique<DVBrushPatternChange>(PAT_SOLID), "Brush Pattern Change", [](const DVDrawTools& t) { return t.brush.pat == PAT_SOLID; }},
        {std::make_unique<DVBrushColorChange>(0x0700FF00u), "Brush Color Change", [](const DVDrawTools& t) { return t.brush.color == 0x0700FF00u; }},
        {std::make_unique<DVFontFamilyChange>(2), "Font Family Change", [](const DVDrawTools& t) { return t.font.FontFamily == 2; }},
        {std::make_unique<DVFontStyleChange>(1), "Font Style Change", [](const DVDrawTools& t) { return t.font.FontStyle == 1; }},
        {std::make_unique<DVFontSizeChange>(24), "Font Size Change", [](const DVDrawTools& t) { return t.font.FontSize == 24; }},
        {std::make_unique<DVForegroundColorChange>(0x07000080u), "Foreground Color Change", [](const DVDrawTools& t) { return t.fore_color == 0x07000080u; }},
        {std::make_unique<DVBackgroundColorChange>(0x07808080u), "Background Color Change", [](const DVDrawTools& t) { return t.back_color == 0x07808080u; }},
        {std::make_unique<DVOpaqueTextChange>(int16_t(0)), "Opaque Text Change", [](const DVDrawTools& t) { return t.opaque_text == 0; }},
    };
    for (Case& c : cases) {
        EXPECT_STREQ(c.change->GetName(), c.name);
        DVDrawTools t{};
        t.opaque_text = 1;
        c.change->FilterTools(t);
        EXPECT_TRUE(c.shown(t)) << c.name;
    }
    // Apply goes through the shape's setter: a rectangle keeps the pen and brush ones.
    auto* r = Add(new CountedRect(R(0, 0, 10, 10)));
    DVPenWidthChange(7).Apply(r);
    DVBrushColorChange(0x0700FF00u).Apply(r);
    DVDrawTools t{};
    r->GetDrawTools(t);
    EXPECT_EQ(t.pen.width, 7);
    EXPECT_EQ(t.brush.color, 0x0700FF00u);

    DVSmoothnessChange smooth(1);
    EXPECT_STREQ(smooth.GetName(), "Smoothness Change");
    EXPECT_EQ(smooth.FilterSmoothness(0), 1);
    EXPECT_EQ(DVShapeAttribute().FilterSmoothness(0), 0);
}

TEST_F(AttributeChanges, PreviewUndoRedoAndCommit)
{
    Build();
    const int16_t old = Own(sel[0]);
    auto* cmd = new DVAttributeChangeCommand(shapes, new DVPenWidthChange(6));
    view->PostCommand(cmd);

    for (CountedRect* s : {sel[0], sel[1], sel[2], label}) {
        EXPECT_EQ(Shown(s), 6);
        EXPECT_EQ(Own(s), old);   // the shape's own tool is untouched while previewed
    }
    EXPECT_EQ(Shown(other), old);
    EXPECT_EQ(UndoTitle(), "~Undo Pen Width Change\tCtrl+Z");
    const DVWRect newArea = cmd->NewArea;
    EXPECT_FALSE(newArea.IsZero());

    Undo();
    EXPECT_EQ(Shown(sel[1]), old);
    EXPECT_EQ(Shown(label), old);
    EXPECT_EQ(UndoTitle(), "~Redo Pen Width Change\tCtrl+Z");
    shapes->DeselectAll(nullptr);   // undo and redo bring the marked selection back
    Undo();
    EXPECT_EQ(Shown(sel[2]), 6);
    EXPECT_EQ(shapes->NumSelected, 3);
    EXPECT_FALSE(label->Selected);
    EXPECT_EQ(cmd->NewArea, newArea);   // measured once

    EndHistory();
    for (CountedRect* s : {sel[0], sel[1], sel[2], label}) {
        EXPECT_EQ(Own(s), 6);
        EXPECT_EQ(s->Filter, nullptr);
    }
    EXPECT_EQ(Own(other), old);
}

TEST_F(AttributeChanges, AnUndoneChangeLeavesNothingBehind)
{
    Build();
    const int16_t old = Own(sel[0]);
    view->PostCommand(new DVAttributeChangeCommand(shapes, new DVBrushColorChange(0x07FF0000u)));
    Undo();
    EndHistory();
    for (CountedRect* s : {sel[0], sel[1], sel[2], label}) {
        EXPECT_EQ(Own(s), old);
        EXPECT_EQ(s->Filter, nullptr);
    }
}

// The changed set lives in the marks: selection clicks, an area selection and a Copy while the
// change is in the history leave them alone, so undo and the commit find every shape again.
TEST_F(AttributeChanges, MarksSurviveClicksAreaSelectionAndCopy)
{
    Build();
    view->PostCommand(new DVAttributeChangeCommand(shapes, new DVPenWidthChange(4)));
    auto marks = [&] {
        std::string m;
        for (CountedRect* s : {sel[0], sel[1], sel[2], label, other})
            m += s->Marked ? '1' : '0';
        return m;
    };
    ASSERT_EQ(marks(), "11110");

    Drag(P(20, 220), {});                 // a click selects another shape
    EXPECT_TRUE(other->Selected);
    Drag(P(5, 100), {P(300, 300)});       // an area selection
    EXPECT_EQ(marks(), "11110");
    {
        // The canvas's Copy marks what may be copied, keeping the command's marks.
        DVMarkSaver keep(shapes);
        shapes->MarkSelected();
        uint8_t flag = 0;
        DVMarkTreeFunctor tree(&flag);
        shapes->ForEach(tree);
        DVMarkCopyableEdgesFunctor edges(&flag);
        shapes->ForEach(edges);
        EXPECT_EQ(marks(), "00001");
    }
    EXPECT_EQ(marks(), "11110");
    EXPECT_EQ(view->GetTopCommand()->CmdState, DVCommand::kDone);

    Undo();
    for (CountedRect* s : {sel[0], sel[1], sel[2], label, other})
        EXPECT_EQ(s->Filter, nullptr);
    EXPECT_TRUE(sel[0]->Selected && sel[1]->Selected && sel[2]->Selected);
    EXPECT_FALSE(other->Selected);
    Undo();
    EndHistory();
    for (CountedRect* s : {sel[0], sel[1], sel[2], label})
        EXPECT_EQ(Own(s), 4);
    EXPECT_NE(Own(other), 4);
}

}  // namespace
