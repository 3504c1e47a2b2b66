// Links and self links between stand-in objects: the link rules, creation by drag, the
// visibility boxes and their dialog; the self link's creation, handle, resize and following.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "objlink_fixture.h"
#include "framework/persist_glue.h"
#include "support/capture_console.h"

namespace {

class Links : public ObjLinkTest {
protected:
    // A drag with the link tool from press to release; the link when the canvas would insert it.
    DVBchLinkShp* Drag(const DVWPoint& press, const DVWPoint& release, int* started = nullptr)
    {
        auto* l = static_cast<DVBchLinkShp*>(DVBchLinkShp().Clone());
        const int ok = l->CanCreate(view, shapes, press);
        if (started != nullptr)
            *started = ok;
        if (!ok) {
            EXPECT_FALSE(l->IsConnected());
            delete l;
            return nullptr;
        }
        l->End = release;
        if (!l->IsCreateSizeValid(view, shapes)) {
            EXPECT_FALSE(l->IsConnected()) << "a refused link stays joined";
            delete l;
            return nullptr;
        }
        return Add(l);
    }
    // The point lies on the object's octagon, within a unit or two.
    static bool OnOutline(StandInObject* o, const DVWPoint& p)
    {
        DVWPoint c = o->MathRect.Center(), b = c;
        o->GetBorderPoint(nullptr, p, b);
        return std::abs(b.h - p.h) <= 2 && std::abs(b.v - p.v) <= 2;
    }
    // Some pixel within a pixel of the point is dark.
    bool DarkNear(const DVWPoint& p)
    {
        for (int dh = -110; dh <= 110; dh += 110)
            for (int dv = -110; dv <= 110; dv += 110)
                if (IsDark(p + DVWPoint(dh, dv)))
                    return true;
        return false;
    }
};

TEST_F(Links, LinkRulesDecideInOrder)
{
    auto* a = Object(DVWRect(2000, 2000, 8000, 8000));
    auto* b = Object(DVWRect(20000, 2000, 26000, 8000));
    auto* c = Object(DVWRect(2000, 20000, 8000, 26000));
    auto* box = Object(DVWRect(20000, 20000, 26000, 26000), 0);   // a node that is no object
    Link(a, b);
    ASSERT_NE(SelfLinkAt(DVWPoint(5000, 5000 + 1000)), nullptr);   // a self link on a

    struct Case {
        DVNode* from;
        DVNode* to;
        int answer;
        const char* message;
    } cases[] = {
        {a, a, 0, nullptr},
        {box, a, 0, "Link must start at an object"},
        {a, box, 0, "Link must end at an object"},
        {box, box, 0, nullptr},   // the same node comes first
        {a, b, 0, "Only one link allowed between two objects"},
        {b, a, 0, "Only one link allowed between two objects"},
        {a, c, 1, nullptr},   // a's self link does not count
        {c, b, 1, nullptr},
    };
    DVBchLinkShp probe;
    for (const Case& k : cases) {
        Shown();
        EXPECT_EQ(probe.CanConnect(k.from, k.to, shapes), k.answer);
        std::vector<std::string> shown = Shown();
        if (k.message == nullptr)
            EXPECT_TRUE(shown.empty());
        else
            EXPECT_EQ(shown, std::vector<std::string>{k.message});
    }
}

TEST_F(Links, DragJoinsOutlinesOrLeavesNothingBehind)
{
    auto* a = Object(DVWRect(2000, 2000, 10000, 10000));
    auto* b = Object(DVWRect(22000, 12000, 30000, 20000));
    auto* note = Add(new CountedRect(DVWRect(2000, 30000, 8000, 34000)));   // no node part
    (void)note;
    const DVWPoint inA(4000, 7000), inB(27000, 13500);

    int started = 1;
    EXPECT_EQ(Drag(DVWPoint(15000, 15000), inB, &started), nullptr);   // pressed on empty space
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Drag(DVWPoint(5000, 32000), inB, &started), nullptr);   // pressed on a shape without a node
    EXPECT_EQ(started, 0);
    for (DVWPoint release : {DVWPoint(15000, 15000), DVWPoint(5000, 32000), DVWPoint(6000, 6000)}) {
        EXPECT_EQ(Drag(inA, release, &started), nullptr);   // empty space, the note, the start object
        EXPECT_EQ(started, 1);
    }
    EXPECT_TRUE(Shown().empty());

    DVBchLinkShp* l = Drag(inA, inB);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetFrom(), a);
    EXPECT_EQ(l->GetTo(), b);
    // From outline to outline on the line through the centres, wherever the press and release were.
    EXPECT_TRUE(OnOutline(a, l->Origin));
    EXPECT_TRUE(OnOutline(b, l->End));
    const DVWPoint ca = a->MathRect.Center(), cb = b->MathRect.Center();
    const double cross = double(l->Origin.h - ca.h) * (cb.v - ca.v) - double(l->Origin.v - ca.v) * (cb.h - ca.h);
    EXPECT_LT(std::abs(cross) / ca.Distance(cb), 3.0);
    EXPECT_EQ(Drag(inB, inA), nullptr);   // the second link, the other way
    EXPECT_EQ(Shown(), std::vector<std::string>{"Only one link allowed between two objects"});
    Shot("link-plain");

    // Moving an end object re-places the link and carries its children along.
    auto* msg = DropAt<DVBchMsgShp>(DVWPoint((l->Origin.h + l->End.h) / 2, (l->Origin.v + l->End.v) / 2));
    ASSERT_NE(msg, nullptr);
    DVWPoint before;
    msg->GetLocation(before);
    b->MoveBy(DVWPoint(0, 10000));
    l->UpdateGeometry(view);
    EXPECT_TRUE(OnOutline(b, l->End));
    DVWPoint after;
    msg->GetLocation(after);
    EXPECT_NEAR(after.v - before.v, 5000, 300);
}

TEST_F(Links, VisibilityBoxesDrawOnlyForKnownCodes)
{
    auto* a = Object(DVWRect(2000, 10000, 10000, 18000));
    auto* b = Object(DVWRect(26000, 10000, 34000, 18000));
    DVBchLinkShp* l = Link(a, b);
    DVWRect line;
    l->DVLineShape::GetViewBounds(line, view);

    // Codes outside 1-4 (as a file may hold them) draw nothing and leave the bounds the line's.
    for (uint8_t code : {0, 5, 200, 255}) {
        l->SrcVis = code;
        l->TrgVis = code;
        DVWRect vb;
        l->GetViewBounds(vb, view);
        EXPECT_EQ(vb, line) << int(code);
        FullRedraw();
        EXPECT_FALSE(IsDark(l->Origin + DVWPoint(300, -300))) << int(code);
    }

    // Global unshared at Origin: a box filled in the line's colour; Local shared at End: white
    // inside a frame.
    l->SrcVis = DVBchLinkShp::kVisGlobal;
    l->TrgVis = DVBchLinkShp::kVisLocal;
    l->TrgShared = 1;
    const DVWRect box = l->GetVisibilityBox(view);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_GT(box.right, 500);
    EXPECT_EQ(box.right, box.bottom);
    DVWRect vb;
    l->GetViewBounds(vb, view);
    DVWRect want = line;
    DVWRect o = box, e = box;
    want |= o.CenterAt(l->Origin);
    want |= e.CenterAt(l->End);
    EXPECT_EQ(vb, want);
    FullRedraw();
    const int32_t q = box.right / 2 - 150;   // inside the box, off the letter
    EXPECT_TRUE(IsDark(l->Origin + DVWPoint(q, -q)));
    EXPECT_FALSE(IsDark(l->End + DVWPoint(-q, q)));
    EXPECT_TRUE(IsDark(DVWPoint(l->End.h - box.right / 2, l->End.v + box.right / 4)));   // the frame
    Shot("link-visibility");
    EXPECT_EQ(DVBchLinkShp::VisibilityLetter(3), 'F');
}

TEST_F(Links, DialogEditsTheNearerEndOnly)
{
    auto* a = Object(DVWRect(2000, 10000, 10000, 18000));
    auto* b = Object(DVWRect(26000, 10000, 34000, 18000));
    DVBchLinkShp* l = Link(a, b);
    l->SrcVis = 2;
    l->TrgVis = 3;
    l->TrgShared = 1;
    const DVWPoint nearOrigin = l->Origin + DVWPoint(500, 0), nearEnd = l->End - DVWPoint(500, 0);
    const DVWPoint mid((l->Origin.h + l->End.h) / 2, l->Origin.v);
    auto open = [&](const DVWPoint& p) { return [&, p] { EXPECT_EQ(l->DoubleClick(view, p, shapes), nullptr); }; };

    // Each end loads its own values; Local and Shared stored at the Origin end only.
    std::string radios;
    bool shared = true;
    ASSERT_TRUE(Scripted({[&](WINDOW d) {
                              radios = Radios(d, 4, 8);
                              shared = Checked(d, 9);
                          },
                          Click(8), Click(9), Click(1)},
                         open(nearOrigin)));
    EXPECT_EQ(radios, "00100");
    EXPECT_FALSE(shared);
    EXPECT_EQ(l->SrcVis, 4);
    EXPECT_EQ(l->SrcShared, 1);
    EXPECT_EQ(l->TrgVis, 3);
    EXPECT_EQ(doc->ChangeCount, 1);

    // Midway edits the End end; clicking away and back still counts as a change.
    ASSERT_TRUE(Scripted({[&](WINDOW d) { radios = Radios(d, 4, 8); }, Click(4), Click(7), Click(1)}, open(mid)));
    EXPECT_EQ(radios, "00010");
    EXPECT_EQ(l->TrgVis, 3);
    EXPECT_EQ(doc->ChangeCount, 2);

    // Cancel, and a close by the frame after an edit, change nothing.
    ASSERT_TRUE(Scripted({Click(5), Click(9), Click(2)}, open(nearEnd)));
    ASSERT_TRUE(Scripted({Click(5), Click(9), [](WINDOW d) { xvtp_close(d); }}, open(nearEnd)));
    EXPECT_EQ(l->TrgVis, 3);
    EXPECT_EQ(l->TrgShared, 1);
    EXPECT_EQ(doc->ChangeCount, 2);

    // A code no button stands for checks none and survives an OK that changed only Shared.
    l->TrgVis = 255;
    ASSERT_TRUE(Scripted({[&](WINDOW d) { radios = Radios(d, 4, 8); }, Click(9), Click(1)}, open(nearEnd)));
    EXPECT_EQ(radios, "00000");
    EXPECT_EQ(l->TrgVis, 255);
    EXPECT_EQ(l->TrgShared, 0);

    // Read-only: only Cancel works; OK stores nothing.
    EXPECT_EQ(EnabledWhenReadOnly(9, open(nearOrigin)),
              (std::vector<bool>{false, true, false, false, false, false, false, false, false}));
}

TEST_F(Links, NameLabelComesWithTheFirstTyping)
{
    auto* a = Object(DVWRect(2000, 10000, 10000, 18000));
    auto* b = Object(DVWRect(26000, 10000, 34000, 18000));
    DVBchLinkShp* l = Link(a, b);
    doc->ReadOnly = 1;
    EXPECT_EQ(l->NewTypingCommand(view, shapes), nullptr);
    EXPECT_EQ(l->FindChild(kShapeTagLabel), nullptr);
    doc->ReadOnly = 0;
    std::unique_ptr<DVCommand> c(l->NewTypingCommand(view, shapes));
    ASSERT_NE(c, nullptr);
    auto* label = static_cast<DVTextShape*>(l->FindChild(kShapeTagLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetCollection(), shapes);
    DVWPoint loc;
    label->GetLocation(loc);
    DVWRect lb;
    l->GetBounds(lb);
    DVWRect box;
    label->GetBounds(box);
    EXPECT_NEAR(box.Center().h, lb.Center().h, 2);   // centred on the middle of the link
    EXPECT_NEAR(box.Center().v, lb.Center().v, 2);
    c.reset();
    std::unique_ptr<DVCommand> again(l->NewTypingCommand(view, shapes));
    EXPECT_EQ(l->FindChild(kShapeTagLabel), label);
}

// A link's and a message's name typed into their labels follows the rule of every name field: a
// direction override is left out, told once, and the label shows the name without it.
TEST_F(Links, ANameTypedIntoALabelFollowsTheRuleOfNames)
{
    auto* a = Object(DVWRect(2000, 10000, 10000, 18000));
    auto* b = Object(DVWRect(26000, 10000, 34000, 18000));
    DVBchLinkShp* l = Link(a, b);
    auto* m = DropAt<DVBchMsgShp>(DVWPoint((l->Origin.h + l->End.h) / 2, (l->Origin.v + l->End.v) / 2));
    ASSERT_NE(m, nullptr);
    for (DVShape* owner : std::initializer_list<DVShape*>{l, m}) {
        std::unique_ptr<DVCommand> c(owner->NewTypingCommand(view, shapes));
        ASSERT_NE(c, nullptr);
        DVShape* label = owner->FindChild(kShapeTagLabel);
        DVBchSetLabelText(label, "pa\xE2\x80\xAEys");
        xvtp_clear_questions();
        owner->ChildTextChanged(label, nullptr);
        std::unique_ptr<char[]> text(DVBchGetLabelText(label));
        EXPECT_STREQ(text.get(), "pays");
        ASSERT_EQ(xvtp_questions().size(), 1u);
        EXPECT_EQ(xvtp_questions()[0].text.rfind("The name is stored as \"pays\"", 0), 0u);
    }
}

// ---- self links ----------------------------------------------------------------------------------

TEST_F(Links, SelfLinkSitsOnTheObjectAndKeepsItsHandleOutside)
{
    auto* o = Object(DVWRect(10000, 10000, 20000, 18000));   // 10000 x 8000, centre (15000, 14000)
    EXPECT_EQ(SelfLinkAt(DVWPoint(30000, 30000)), nullptr);     // empty space
    auto* s = SelfLinkAt(DVWPoint(17000, 16000));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetParent(), o);
    EXPECT_EQ(s->GetFrom(), o);
    EXPECT_EQ(s->GetTo(), o);
    // 4000 x 7000, the corner nearest the centre moved onto it.
    EXPECT_EQ(s->MathRect.Width(), 4000);
    EXPECT_EQ(s->MathRect.Height(), 7000);
    EXPECT_EQ(s->FixedCorner, DVBchSelfLinkShp::kTopLeft);
    EXPECT_EQ(s->MathRect.TopLeft(), DVWPoint(15000, 14000));
    DVWPoint handle;
    EXPECT_EQ(s->GetHandles(view, &handle), 1);
    EXPECT_EQ(handle, DVWPoint(19000, 21000));
    // The crossing points lie on the object's outline, and the arc shows outside it.
    auto onOctagon = [&](const DVWPoint& p) {
        DVWPoint b = o->MathRect.Center();
        o->GetBorderPoint(view, p, b);
        return b.Distance(p) < 3.0;
    };
    EXPECT_TRUE(onOctagon(s->StartPt)) << s->StartPt.h << "," << s->StartPt.v;
    EXPECT_TRUE(onOctagon(s->StopPt)) << s->StopPt.h << "," << s->StopPt.v;
    // The arc runs outside the object (through the loop's bottom point), not inside it.
    FullRedraw();
    EXPECT_TRUE(DarkNear(DVWPoint(17000, 21000)));
    EXPECT_FALSE(DarkNear(DVWPoint(17000, 14000 + 300)));
    Shot("selflink");
    // Not hit inside the object: a click there selects the object.
    EXPECT_EQ(s->HitTest(view, DVWPoint(15000, 17800)), nullptr);

    // The handle: into the bounds it stops on the nearest edge, off a corner on the nearer edge's
    // line, straight off a side it stays.
    struct Case {
        DVWPoint in, out;
    } cases[] = {
        {{19000, 15000}, {20000, 15000}},   // inside, right edge nearest
        {{11000, 15000}, {10000, 15000}},   // left
        {{15000, 11000}, {15000, 10000}},   // top
        {{15000, 17500}, {15000, 18000}},   // bottom
        {{15000, 14000}, {15000, 10000}},   // the centre: ties keep the earlier edge, top before bottom
        {{21000, 21000}, {20000, 21000}},   // right-below: 1000 over horizontally, 3000 vertically
        {{23000, 19000}, {23000, 18000}},   // right-below: 3000 over, 1000: onto the bottom edge's line
        {{9000, 7000}, {10000, 7000}},      // left-above, horizontal overshoot smaller
        {{22000, 15000}, {22000, 15000}},   // right of the object: free
        {{15000, 25000}, {15000, 25000}},   // below: free
    };
    for (const Case& c : cases) {
        DVWPoint p = c.in;
        s->ConstrainPoint(DVWPoint(), p);
        EXPECT_EQ(p, c.out) << c.in.h << "," << c.in.v;
    }
}

TEST_F(Links, SelfLinkResizeFlipsTheCornerAndFollowsItsObject)
{
    auto* o = Object(DVWRect(10000, 10000, 20000, 18000));
    auto* s = SelfLinkAt(DVWPoint(17000, 16000));
    ASSERT_NE(s, nullptr);
    int handle = 0;
    // Dragged up and left across the fixed corner: the rectangle flips, the fixed corner becomes
    // the one opposite the new handle position, which stays the object's centre.
    s->ResizeByHandle(view, handle, DVWPoint(9000, 7000));
    EXPECT_EQ(s->MathRect, DVWRect(9000, 7000, 15000, 14000));
    EXPECT_EQ(s->FixedCorner, DVBchSelfLinkShp::kBottomRight);
    DVWPoint anchor, h;
    s->GetAnchor(anchor, 0);
    EXPECT_EQ(anchor, DVWPoint(15000, 14000));
    s->GetHandles(view, &h);
    EXPECT_EQ(h, DVWPoint(9000, 7000));

    // A stored corner that names no corner is chosen again from the geometry.
    s->FixedCorner = 200;
    s->GetAnchor(anchor, 0);
    EXPECT_EQ(s->FixedCorner, DVBchSelfLinkShp::kBottomRight);

    // Moving the object moves the loop, its crossing points and its label.
    std::unique_ptr<DVCommand> typing(s->NewTypingCommand(view, shapes));
    DVShape* label = s->FindChild(kShapeTagLabel);
    ASSERT_NE(label, nullptr);
    DVWRect lb0;
    label->GetBounds(lb0);
    const DVWPoint start = s->StartPt, stop = s->StopPt;
    const DVWPoint d(3000, -2000);
    o->MoveTreeBy(d);
    s->UpdateGeometry(view);
    EXPECT_EQ(s->MathRect, DVWRect(12000, 5000, 18000, 12000));
    EXPECT_EQ(s->StartPt, start + d);
    EXPECT_EQ(s->StopPt, stop + d);
    DVWRect lb1;
    label->GetBounds(lb1);
    EXPECT_EQ(lb1.TopLeft(), lb0.TopLeft() + d);

    // Resizing the object scales the loop and puts its fixed corner back on the centre.
    DVWPoint a, b;
    o->GetCorners(a, b);
    o->ResizeTo(a, DVWPoint(b.h + 10000, b.v));
    s->UpdateGeometry(view);
    EXPECT_EQ(s->Corner(s->FixedCorner), o->MathRect.Center());
    EXPECT_EQ(s->DoubleClick(view, s->MathRect.Center(), shapes), nullptr);
    EXPECT_EQ(doc->ChangeCount, 0);

    // A copy has no crossing points until placed.
    std::unique_ptr<DVShape> copy(s->Clone());
    auto* c = static_cast<DVBchSelfLinkShp*>(copy.get());
    EXPECT_EQ(c->StartPt, DVWPoint());
    EXPECT_EQ(c->StopPt, DVWPoint());
    EXPECT_EQ(c->FixedCorner, s->FixedCorner);
    EXPECT_FALSE(c->IsConnected());
    delete c->FindChild(kShapeTagLabel);
}

TEST_F(Links, ObjectImagesKeepEveryField)
{
    auto* l = new DVBchLinkShp;
    l->Origin = DVWPoint(100, 200);
    l->End = DVWPoint(3000, -400);
    l->SrcVis = 1;
    l->TrgVis = 4;
    l->SrcShared = 0;
    l->TrgShared = 1;
    auto* s = new DVBchSelfLinkShp(DVWPoint(5000, 6000));
    s->FixedCorner = 2;
    s->StartPt = DVWPoint(11, -12);
    s->StopPt = DVWPoint(13, 14);
    auto* m = new DVBchMsgShp(DVWPoint(700, 800));
    m->MsgSync = 3;
    m->ReverseDirection = 1;
    auto* f = new DVBchDataFlowShp(DVWPoint(-700, 800));
    f->ReverseDirection = 0;
    f->SetAdornments();
    for (int ascii : {0, 1}) {
        void* roots[4] = {l, s, m, f};
        const char* names[4] = {"DVBchLinkShp", "DVBchSelfLinkShp", "DVBchMsgShp", "DVBchDataFlowShp"};
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        CaptureConsole console;
        ASSERT_EQ(WriteObjectImage(ascii, kImageMediumFile, 1, file, 4, roots, names), 0) << console.Text();
        std::rewind(file);
        void* in[4] = {};
        const char* inNames[4] = {};
        ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, file, 4, in, inNames), 0) << ascii;
        gConsoleIO = nullptr;
        gErrorSink = nullptr;
        std::fclose(file);
        auto* l2 = static_cast<DVBchLinkShp*>(static_cast<DVEdge*>(in[0]));
        auto* s2 = static_cast<DVBchSelfLinkShp*>(static_cast<DVEdge*>(in[1]));
        auto* m2 = static_cast<DVBchMsgShp*>(in[2]);
        auto* f2 = static_cast<DVBchDataFlowShp*>(in[3]);
        EXPECT_EQ(l2->IsA(kClsBchLinkShp), 1);
        EXPECT_EQ(l2->IsA(kClsLineShape), 1);
        EXPECT_EQ(l2->Origin, l->Origin);
        EXPECT_EQ(l2->End, l->End);
        EXPECT_EQ((std::vector<int>{l2->SrcVis, l2->TrgVis, l2->SrcShared, l2->TrgShared}),
                  (std::vector<int>{1, 4, 0, 1}));
        EXPECT_EQ(s2->IsA(kClsBchSelfLinkShp), 1);
        EXPECT_EQ(s2->MathRect, s->MathRect);
        EXPECT_EQ(s2->FixedCorner, 2);
        EXPECT_EQ(s2->StartPt, s->StartPt);
        EXPECT_EQ(s2->StopPt, s->StopPt);
        EXPECT_EQ(m2->IsA(kClsBchMsgShp), 1);
        EXPECT_EQ(m2->Origin, m->Origin);
        EXPECT_EQ(m2->MsgSync, 3);
        EXPECT_EQ(m2->ReverseDirection, 1);
        EXPECT_EQ(f2->IsA(kClsBchDataFlowShp), 1);
        EXPECT_EQ(f2->ReverseDirection, 0);
        EXPECT_EQ(f2->AdornOrg, kAdornCircle);
        EXPECT_EQ(f2->AdornEnd, kAdornTriangle | kAdornFilled);
        delete l2;
        delete s2;
        delete m2;
        delete f2;
    }
    delete l;
    delete s;
    delete m;
    delete f;
}

}  // namespace
