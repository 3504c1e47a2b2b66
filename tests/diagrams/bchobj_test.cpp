// Objects on a headless canvas: the prototype cloud and its clone, multiple instances drawn,
// bounded and hit, nesting in other objects, typing, the compartment following the name, the
// Object Specification dialog driven through its controls, and object images.
#include "diagrams/bchobj.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchnote.h"
#include "foundation/error.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "shapes/cmd_fixture.h"
#include "shapes/shpcmds.h"
#include "shapes/shpfnctr.h"
#include "support/capture_console.h"

namespace {

class ObjShp : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        RegisterBchObjShpClasses();
        RegisterBchNoteClasses();
        RegisterBchCompartmentClasses();
        shapes->SetDocument(doc);
    }
    void TearDown() override
    {
        xvtp_set_idle_hook(nullptr);
        CommandTest::TearDown();
    }
    // An object placed at a point as the object tool does it.
    DVBchObjShp* Place(const DVWPoint& at, const char* name = nullptr)
    {
        auto* o = Add(new DVBchObjShp(at));
        DVShape* label = o->GetNameLabel();
        Add(label);
        if (name != nullptr)
            static_cast<DVTextShape*>(label)->SetText(name, '\n');
        label->UpdateLayout(view);
        o->DropOnto(view, shapes);
        return o;
    }
    static std::string Text(DVShape* t)
    {
        std::unique_ptr<char[]> s(static_cast<DVTextShape*>(t)->Txt.GetText('\n'));
        return s ? s.get() : "";
    }
    // Runs the double click's dialog with these steps at idle.
    void DoubleClick(DVBchObjShp* o, std::vector<std::function<void(WINDOW)>> s)
    {
        steps = std::move(s);
        next = 0;
        xvtp_set_idle_hook([this](WINDOW dlg) {
            if (next >= steps.size())
                return false;
            steps[next++](dlg);
            return true;
        });
        EXPECT_EQ(o->DoubleClick(view, o->MathRect.Center(), shapes), nullptr);
        xvtp_set_idle_hook(nullptr);
        EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
    }
    static WINDOW Ctl(WINDOW d, int id) { return xvt_win_get_ctl(d, id); }
    static void Enter(WINDOW d, int id, const char* text)
    {
        xvtp_focus(Ctl(d, id));
        xvtp_set_text(Ctl(d, id), text);
        xvtp_focus(Ctl(d, id == 4 ? 6 : 4));
    }
    // Dark pixels in the device rectangle.
    static int Dark(const XvtPixels& px, const RCT& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (px.At(x, y) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        return n;
    }

    std::vector<std::function<void(WINDOW)>> steps;
    size_t next = 0;
};

TEST_F(ObjShp, ThePrototypeIsAClassCloudWithItsNameLabelAndAClonedObjectKeepsOnlyMultInst)
{
    auto* shape = new DVBchObjShp(DVWPoint(20000, 10000));
    DVBchObjShp& o = *shape;
    const DVWRect r = o.MathRect;
    EXPECT_EQ(r.left, 15000);
    EXPECT_EQ(r.top, 5000);
    EXPECT_EQ(r.right, 25000);
    // The height follows the cloud's proportions, as for a class prototype.
    DVWPoint a = r.TopLeft(), b = r.TopLeft() + DVWPoint(10000, 1);
    o.ConstrainPoint(a, b);
    EXPECT_EQ(r.bottom, b.v);
    EXPECT_LT(r.bottom - r.top, 10000);
    DVWPoint loc;
    o.GetLocation(loc);
    EXPECT_EQ(loc, r.Center());
    EXPECT_EQ(o.GetOutline(), &DVBchCloudOutline::Get());
    EXPECT_EQ(o.IsDragCreated(), 0);
    EXPECT_EQ(o.KeepsAspect(), 1);
    EXPECT_EQ(o.GetShpId(), 0);
    EXPECT_EQ(o.GetModelObject(), nullptr);
    // Both parts answer the same type tests.
    EXPECT_EQ(o.AsNode(), static_cast<DVNode*>(&o));
    EXPECT_EQ(o.AsNode()->GetShape(), static_cast<DVShape*>(&o));
    EXPECT_EQ(o.IsA(kClsBchObjShp), 1);
    EXPECT_EQ(o.AsNode()->IsA(kClsBchObjShp), 1);
    EXPECT_EQ(o.IsA(kClsBchClsShp), 0);

    auto* label = static_cast<DVTextShape*>(o.GetNameLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->MathRect, DVWRect(r.left + 1000, r.top + 1500, r.right, r.bottom));
    EXPECT_EQ(label->IsSelectable(), 0);
    EXPECT_EQ(o.GetLastChild(), label);

    o.MultInst = 1;
    o.Def.SetText("kept\nhere", '\n');
    auto* c = static_cast<DVBchObjShp*>(o.Clone());
    EXPECT_EQ(c->MathRect, r);
    EXPECT_EQ(c->MultInst, 1);
    EXPECT_EQ(c->Def.LineCount(), 0);
    DVShape* cl = c->GetNameLabel();
    ASSERT_NE(cl, nullptr);
    EXPECT_NE(cl, label);
    DVDestroyShapeFunctor destroy;
    c->ApplyTreePost(destroy);
    shape->ApplyTreePost(destroy);
}

TEST_F(ObjShp, MultipleInstancesAreTwoTruncatedCopiesUpAndRightDrawnAndBoundedButNeverHit)
{
    struct Case {
        int32_t w, h;
        DVWPoint offset;
    } cases[] = {{10000, 8000, {1000, -800}}, {10005, 8009, {1000, -800}}, {9999, 19, {999, -1}}};
    for (const Case& k : cases) {
        DVBchObjShp o;
        o.MathRect = DVWRect(0, 0, k.w, k.h);
        EXPECT_EQ(o.GetInstanceOffset(), k.offset) << k.w;
        DVWRect single, multi;
        o.GetViewBounds(single, view);
        o.MultInst = 1;
        o.GetViewBounds(multi, view);
        EXPECT_EQ(multi, DVWRect(single.left, single.top + 2 * k.offset.v, single.right + 2 * k.offset.h,
                                 single.bottom));
    }

    DVBchObjShp* o = Place(P(150, 200), "many");
    o->MultInst = 1;
    const DVWPoint d = o->GetInstanceOffset();
    // Beyond the front cloud's top-right, inside the rearmost copy only.
    const DVWRect box = o->MathRect;
    const RCT corner = view->GetTransform().WorldToDev(
        DVWRect(box.right, box.top + 2 * d.v, box.right + 2 * d.h, box.top));
    EXPECT_GT(Dark(FullRedraw(), corner), 0);
    const DVWPoint behind(box.right + d.h + d.h / 2, box.top + (box.bottom - box.top) / 3);
    EXPECT_EQ(shapes->FindShape(view, behind), nullptr) << "only the front cloud is hit";
    EXPECT_EQ(shapes->FindShape(view, box.Center()), o);

    // Cleared, the copies go and the view bounds shrink back.
    o->MultInst = 0;
    EXPECT_EQ(Dark(FullRedraw(), corner), 0);
    DVWRect vb;
    o->GetViewBounds(vb, view);
    EXPECT_EQ(vb.right, box.right);
}

TEST_F(ObjShp, AnObjectNestsInTheObjectUnderItsCentreAndLeavesItWhenMovedOut)
{
    DVBchObjShp* outer = Place(P(150, 150));
    outer->SetBounds(outer->MathRect.TopLeft(), outer->MathRect.TopLeft() + DVWPoint(20000, 20000));
    DVBchNoteShp* note = Add(new DVBchNoteShp(P(320, 450)));
    Add(note->GetFirstChild());
    Add(new DVLineShape(P(20, 550), P(380, 550), nullptr));

    DVBchObjShp* inner = Place(outer->MathRect.Center());
    EXPECT_EQ(inner->GetParent(), outer);
    // Moved within its parent's cloud it stays; moved out of it, it leaves.
    inner->MoveTreeBy(DVWPoint(1000, 1000));
    inner->Dropped(view, shapes);
    EXPECT_EQ(inner->GetParent(), outer);
    DVWPoint c;
    inner->GetCenter(c, view);
    inner->MoveTreeBy(P(340, 360) - c);
    inner->Dropped(view, shapes);
    EXPECT_EQ(inner->GetParent(), nullptr);

    // On a note, a line or empty canvas it stays at the top level.
    for (const DVWPoint& at : {note->MathRect.Center(), P(200, 550), P(350, 20)}) {
        inner->GetCenter(c, view);
        inner->MoveTreeBy(at - c);
        inner->Dropped(view, shapes);
        EXPECT_EQ(inner->GetParent(), nullptr) << at.h << "," << at.v;
    }

    // Back into the outer object; then the outer one dropped onto its own child does not adopt it.
    outer->GetCenter(c, view);
    DVWPoint ic;
    inner->GetCenter(ic, view);
    inner->MoveTreeBy(c - ic);
    inner->Dropped(view, shapes);
    ASSERT_EQ(inner->GetParent(), outer);
    outer->Dropped(view, shapes);
    EXPECT_EQ(outer->GetParent(), nullptr);
    EXPECT_EQ(inner->GetParent(), outer);
}

TEST_F(ObjShp, TypingTheNameReplacesTheCompartmentButNotInAReadOnlyDocument)
{
    DVBchObjShp* o = Place(P(150, 150), "a");
    auto* comp = new DVBchCompartment;
    comp->SetText("field", '\n');
    DVWRect lb;
    o->GetNameLabel()->GetBounds(lb);
    comp->SetBounds(lb.TopLeft() + DVWPoint(100, 100), lb.TopLeft() + DVWPoint(3000, 2000));
    ASSERT_EQ(comp->IsCreateSizeValid(view, shapes), 1);
    Add(comp);
    ASSERT_EQ(comp->GetParent(), o);
    const int32_t left = comp->MathRect.left;

    const DVWPoint onName = lb.TopLeft() + DVWPoint(200, 300);
    std::unique_ptr<DVCommand> typing(o->ClickSelected(view, onName, shapes));
    ASSERT_NE(dynamic_cast<DVTypingCommand*>(typing.get()), nullptr);
    typing.reset();
    std::unique_ptr<DVCommand> onComp(o->ClickSelected(view, comp->MathRect.Center(), shapes));
    ASSERT_NE(dynamic_cast<DVTypingCommand*>(onComp.get()), nullptr);
    onComp.reset();

    // A longer name typed in place: the compartment is centred under it again.
    static_cast<DVTextShape*>(o->GetNameLabel())->SetText("a much longer object name", '\n');
    o->ChildTextChanged(o->GetNameLabel(), doc);
    EXPECT_GT(comp->MathRect.left, left);
    DVWRect grown;
    o->GetNameLabel()->GetBounds(grown);
    EXPECT_EQ(grown.left, lb.left) << "the name keeps its left edge and grows to the right";

    doc->ReadOnly = 1;
    const size_t asked = xvtp_questions().size();
    EXPECT_EQ(o->ClickSelected(view, onName, shapes), nullptr);
    EXPECT_EQ(o->NewTypingCommand(view, shapes), nullptr);
    EXPECT_EQ(xvtp_questions().size(), asked) << "nothing is shown";
}

// A name typed on the sheet in which nothing draws (combining marks with no character before
// them, a blank, a line break) is no name, whatever key ends the typing (Tab, Escape, Return):
// the object keeps its label as it was, an unnamed one none, and the name takes the rule of names
// with what draws typed after it.
TEST_F(ObjShp, ANameTypedOnTheSheetKeepsTheRuleOfNamesWhateverKeyEndsIt)
{
    const std::u32string marks = U"\u0327\u0308\u0301";
    const struct {
        const char* label;           // before the typing, its whole text selected
        std::u32string typed;        // then typed
        std::vector<int> ending;     // the keys that end the typing
        const char* kept;
    } cases[] = {
        {nullptr, marks, {9}, ""},
        {"savings", marks, {9}, "savings"},
        {"savings", marks, {27}, "savings"},
        {"savings", marks + U" ", {'\r', 27}, "savings"},
        {"savings", marks + U"\u00E9" + marks, {9}, "\xC3\xA9\xCC\xA7\xCC\x88\xCC\x81"},
    };
    int y = 100;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kept);
        DVBchObjShp* o = Place(P(150, y), k.label);
        y += 120;
        view->PostCommand(o->NewTypingCommand(view, shapes));
        auto* typing = dynamic_cast<DVTypingCommand*>(view->GetTopCommand());
        ASSERT_NE(typing, nullptr);
        ASSERT_NE(typing->TextEdit, -1);
        xvt_tx_set_sel(typing->TextEdit, 0, 0, 0, 0, 0, 0xFFFF);
        for (char32_t c : k.typed)
            xvtp_char(view->GetWindow(), c);
        for (int key : k.ending)
            xvtp_key(view->GetWindow(), key);
        EXPECT_EQ(Text(o->GetNameLabel()), k.kept);
    }
}

TEST_F(ObjShp, TheDialogEditsNameDefinitionAndInstancesAndCountsOneChange)
{
    DVBchObjShp* o = Place(P(150, 150), "first\nline");
    o->Def.SetText("old", '\n');
    WINDOW seen = nullptr;
    DoubleClick(o, {
        [&](WINDOW d) {
            seen = d;
            EXPECT_EQ(xvtp_ctl_text(Ctl(d, 4)), "first\nline");
            EXPECT_EQ(xvtp_ctl_text(Ctl(d, 6)), "old");
            EXPECT_FALSE(xvt_ctl_is_checked(Ctl(d, 7)));
            for (int id = 1; id <= 7; ++id)
                EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(d, id))) << id;
            Enter(d, 4, "renamed");
            Enter(d, 6, "what it is\nfor");
        },
        [&](WINDOW d) { xvtp_click(Ctl(d, 7)); },
        [&](WINDOW d) {
            EXPECT_TRUE(xvt_ctl_is_checked(Ctl(d, 7)));
            xvtp_click(Ctl(d, 1));
        },
    });
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(Text(o->GetNameLabel()), "renamed");
    std::unique_ptr<char[]> def(o->Def.GetText('\n'));
    EXPECT_STREQ(def.get(), "what it is\nfor");
    EXPECT_EQ(o->MultInst, 1);
    EXPECT_EQ(doc->ChangeCount, 1);

    // An empty name keeps the label, and so does one that shows no character (a line break that
    // replaced the selected name, a combining mark alone); an empty definition clears it; the flag
    // cleared.
    int changes = 1;
    for (const char* blank : {"", "\n", " \n\t", "\xcc\x81"}) {
        SCOPED_TRACE(testing::Message() << "name \"" << blank << "\"");
        DoubleClick(o, {
            [&](WINDOW d) {
                Enter(d, 4, blank);
                Enter(d, 6, "");
                xvtp_click(Ctl(d, 7));
            },
            [&](WINDOW d) { xvtp_click(Ctl(d, 1)); },
        });
        EXPECT_EQ(Text(o->GetNameLabel()), "renamed");
        EXPECT_EQ(o->Def.LineCount(), 0);
        EXPECT_EQ(o->MultInst, changes % 2 == 1 ? 0 : 1);
        EXPECT_EQ(doc->ChangeCount, ++changes);
    }
}

TEST_F(ObjShp, CancelTheFrameAndAReadOnlyDocumentStoreNothing)
{
    DVBchObjShp* o = Place(P(150, 150), "kept");
    auto edit = [&](WINDOW d) {
        Enter(d, 4, "lost");
        xvtp_click(Ctl(d, 7));
    };
    DoubleClick(o, {edit, [&](WINDOW d) { xvtp_click(Ctl(d, 2)); }});
    DoubleClick(o, {edit, [&](WINDOW d) { xvtp_close(d); }});
    EXPECT_EQ(Text(o->GetNameLabel()), "kept");
    EXPECT_EQ(o->MultInst, 0);
    EXPECT_EQ(doc->ChangeCount, 0);

    doc->ReadOnly = 1;
    DoubleClick(o, {
        [&](WINDOW d) {
            EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(d, 1)));
            EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(d, 2)));
            for (int id = 3; id <= 7; ++id)
                EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(d, id))) << id;
            xvtp_close(d);
        },
    });
    EXPECT_EQ(doc->ChangeCount, 0);
    // Without a document nothing opens.
    shapes->SetDocument(nullptr);
    DoubleClick(o, {});
}

TEST_F(ObjShp, ObjectImagesKeepDefinitionInstancesAndTheName)
{
    auto* o = new DVBchObjShp(DVWPoint(20000, 20000));
    o->MultInst = 1;
    o->Def.SetText("two\nlines", '\n');
    static_cast<DVTextShape*>(o->GetNameLabel())->SetText("obj", '\n');
    for (int ascii : {0, 1}) {
        void* roots[1] = {o};
        const char* names[1] = {"DVBchObjShp"};
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        CaptureConsole console;
        ASSERT_EQ(WriteObjectImage(ascii, kImageMediumFile, 1, f, 1, roots, names), 0) << console.Text();
        std::rewind(f);
        void* in[1] = {};
        const char* inNames[1] = {};
        ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, f, 1, in, inNames), 0) << ascii;
        gConsoleIO = nullptr;
        gErrorSink = nullptr;
        std::fclose(f);
        auto* o2 = static_cast<DVBchObjShp*>(in[0]);
        EXPECT_EQ(o2->IsA(kClsBchObjShp), 1);
        EXPECT_EQ(o2->MathRect, o->MathRect);
        EXPECT_EQ(o2->MultInst, 1);
        std::unique_ptr<char[]> def(o2->Def.GetText('\n'));
        EXPECT_STREQ(def.get(), "two\nlines");
        ASSERT_NE(o2->GetNameLabel(), nullptr);
        EXPECT_EQ(Text(o2->GetNameLabel()), "obj");
        EXPECT_EQ(o2->GetOutline(), &DVBchCloudOutline::Get());
        delete o2->GetNameLabel();
        delete o2;
    }
    delete o->GetNameLabel();
    delete o;
}

}  // namespace
