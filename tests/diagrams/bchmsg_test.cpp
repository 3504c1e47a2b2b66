// Messages and data flows on links and self links between stand-in objects: where a new one
// attaches and how it lines up, following its link, the marks of the five kinds, and both dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "objlink_fixture.h"

namespace {

class Messages : public ObjLinkTest {
protected:
    // Objects joined top-left to bottom-right, the link slanting down to the right.
    void SetUp() override
    {
        ObjLinkTest::SetUp();
        a = Object(DVWRect(2000, 2000, 8000, 8000));
        b = Object(DVWRect(22000, 16000, 28000, 22000));
        link = Link(a, b);
    }
    DVWPoint Mid() const { return DVWPoint((link->Origin.h + link->End.h) / 2, (link->Origin.v + link->End.v) / 2); }
    // The line is parallel to the link and points the same way (cosine near 1).
    static double Cos(DVLineShape* x, DVLineShape* y)
    {
        const double xh = x->End.h - x->Origin.h, xv = x->End.v - x->Origin.v;
        const double yh = y->End.h - y->Origin.h, yv = y->End.v - y->Origin.v;
        return (xh * yh + xv * yv) / std::hypot(xh, xv) / std::hypot(yh, yv);
    }
    static DVWPoint Centre(DVShape* s)
    {
        DVWPoint p;
        s->GetLocation(p);
        return p;
    }
    StandInObject* a = nullptr;
    StandInObject* b = nullptr;
    DVBchLinkShp* link = nullptr;
};

TEST_F(Messages, AMessageLiesAlongItsLinkAndFollowsIt)
{
    EXPECT_EQ(DropAt<DVBchMsgShp>(DVWPoint(30000, 4000)), nullptr);   // empty space
    EXPECT_EQ(DropAt<DVBchMsgShp>(DVWPoint(5000, 5000)), nullptr);    // an object
    EXPECT_TRUE(Shown().empty());

    auto* m = DropAt<DVBchMsgShp>(Mid());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetParent(), link);
    EXPECT_NEAR(Cos(m, link), 1.0, 1e-4);
    EXPECT_NEAR(m->GetLength(), 3000.0, 2.0);
    EXPECT_NEAR(Centre(m).h, Mid().h, 1);
    EXPECT_NEAR(Centre(m).v, Mid().v, 1);
    m->SetLineEnds();
    EXPECT_EQ(m->AdornEnd, kAdornTriangle | kAdornFilled);   // the head towards the link's End
    EXPECT_EQ(m->AdornOrg, 0);
    m->ReverseDirection = 1;
    m->SetLineEnds();
    EXPECT_EQ(m->AdornOrg, kAdornTriangle | kAdornFilled);
    EXPECT_EQ(m->AdornEnd, 0);

    // Dragging an end handle moves and stretches it along the link, never turns it.
    m->SetBounds(m->Origin, m->End + DVWPoint(0, 3000));
    EXPECT_NEAR(Cos(m, link), 1.0, 1e-4);

    // Moving an end object turns it with the link, keeping its length.
    const double length = m->GetLength();
    b->MoveBy(DVWPoint(0, -14000));
    link->UpdateGeometry(view);
    EXPECT_NEAR(Cos(m, link), 1.0, 1e-4);
    EXPECT_NEAR(m->GetLength(), length, 2.0);

    // A link shorter than a unit has no direction: the message stays as it is rather than
    // collapsing to a point for good.
    const DVWPoint o = m->Origin, e = m->End;
    link->End = link->Origin;
    m->Place();
    EXPECT_EQ(m->Origin, o);
    EXPECT_EQ(m->End, e);
    link->TransformChildren(o, e, o + DVWPoint(100, 100), e + DVWPoint(100, 100));
    EXPECT_NEAR(m->GetLength(), (o - e).Distance(DVWPoint()), 2.0);
}

TEST_F(Messages, OnASelfLinkMessagesAndDataFlowsKeepTheirDirection)
{
    auto* o = Object(DVWRect(20000, 30000, 30000, 38000));
    auto* s = SelfLinkAt(DVWPoint(27000, 36000));
    ASSERT_NE(s, nullptr);
    const DVWPoint bottom(s->MathRect.Center().h, s->MathRect.bottom);
    auto* m = DropAt<DVBchMsgShp>(bottom);
    // A point on the loop below the object, away from the message.
    const DVWPoint c = s->MathRect.Center();
    const DVWPoint side(c.h + int32_t(s->MathRect.Width() / 2 * 0.7071), c.v + int32_t(s->MathRect.Height() / 2 * 0.7071));
    auto* f = DropAt<DVBchDataFlowShp>(side);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(m->GetParent(), s);
    EXPECT_EQ(f->GetParent(), s);
    EXPECT_EQ(m->Origin.v, m->End.v);
    EXPECT_EQ(f->Origin.v, f->End.v);
    EXPECT_EQ(Centre(m), bottom);
    o->MoveTreeBy(DVWPoint(-5000, 1000));
    s->UpdateGeometry(view);
    EXPECT_EQ(Centre(m), bottom + DVWPoint(-5000, 1000));
    EXPECT_EQ(m->Origin.v, m->End.v);
}

TEST_F(Messages, TheFiveKindsShowTheirMarks)
{
    // A horizontal link below the slanted one, for looking at both.
    auto* c = Object(DVWRect(2000, 30000, 8000, 36000));
    auto* d = Object(DVWRect(34000, 30000, 40000, 36000));
    DVBchLinkShp* flat = Link(c, d);
    struct Kind {
        uint8_t sync;
        uint8_t org, end;   // the adornments, not reversed
    } kinds[] = {
        {0, 0, kAdornTriangle | kAdornFilled},
        {1, 0, kAdornTriangle | kAdornFilled},
        {2, 0, 0},
        {3, 0, kAdornTriangle | kAdornFilled},
        {4, 0, kAdornHalfTriangle | kAdornFilled},
    };
    std::vector<DVBchMsgShp*> flatMsgs;
    for (int i = 0; i < 5; ++i) {
        const double t = (i + 0.5) / 5.0;
        auto* m = DropAt<DVBchMsgShp>(DVWPoint(link->Origin.h + int32_t(t * (link->End.h - link->Origin.h)),
                                               link->Origin.v + int32_t(t * (link->End.v - link->Origin.v))));
        auto* n = DropAt<DVBchMsgShp>(DVWPoint(flat->Origin.h + int32_t(t * (flat->End.h - flat->Origin.h)),
                                               flat->Origin.v));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(n, nullptr);
        m->MsgSync = n->MsgSync = kinds[i].sync;
        n->ReverseDirection = i == 2 ? 1 : 0;   // one balking hook each way
        m->SetLineEnds();
        EXPECT_EQ(m->AdornOrg, kinds[i].org) << i;
        EXPECT_EQ(m->AdornEnd, kinds[i].end) << i;
        flatMsgs.push_back(n);
    }
    // A kind no value stands for leaves the adornments as they were.
    DVBchMsgShp odd(DVWPoint(0, 0));
    odd.MsgSync = 9;
    odd.AdornOrg = 77;
    odd.SetLineEnds();
    EXPECT_EQ(odd.AdornOrg, 77);

    // Timeout: a white face of radius 500 off the middle, inside the view bounds.
    DVBchMsgShp* timeout = flatMsgs[3];
    DVWRect face;
    DVWPoint centre, h1, h2;
    timeout->GetTimeoutClock(face, centre, h1, h2);
    EXPECT_EQ(centre, Centre(timeout) - DVWPoint(0, 750));
    EXPECT_EQ(face, DVWRect(centre.h - 500, centre.v - 500, centre.h + 500, centre.v + 500));
    EXPECT_EQ(h1, centre + DVWPoint(0, -500));
    EXPECT_EQ(h2, centre + DVWPoint(353, -353));
    DVWRect vb;
    timeout->GetViewBounds(vb, view);
    EXPECT_TRUE(vb.Contains(face));

    // Balking: the line turns back in a half circle beyond its head end and ends in a filled
    // head pointing back; reversed, the same at Origin.
    FullRedraw();
    DVBchMsgShp* balk = flatMsgs[2];
    DVWRect r;
    DVWPoint p, q, head[4];
    balk->ReverseDirection = 0;
    balk->GetBalkingHook(r, p, q, head);
    EXPECT_EQ(p, balk->End);
    EXPECT_EQ(q, balk->End - DVWPoint(0, 1000));
    EXPECT_EQ(head[0], q - DVWPoint(850, 0));
    balk->ReverseDirection = 1;
    balk->GetBalkingHook(r, p, q, head);
    EXPECT_EQ(q, balk->Origin);
    EXPECT_EQ(p, balk->Origin - DVWPoint(0, 1000));
    EXPECT_EQ(head[0], p + DVWPoint(850, 0));
    // Drawn reversed: the half circle bulges out beyond Origin, not back over the line.
    const DVWPoint k = balk->Origin - DVWPoint(0, 500);
    EXPECT_TRUE(IsDark(k - DVWPoint(500, 0)) || IsDark(k - DVWPoint(450, 0)));
    EXPECT_FALSE(IsDark(k + DVWPoint(450, 0)));
    balk->GetViewBounds(vb, view);
    EXPECT_TRUE(vb.Contains(r));
    Shot("messages");
    RCT all{0, 0, 400, 600};
    view->GetTransform().Set(DVWPoint(6000, 27000), all, kRes, kRes, 2.5f, 2.5f);
    Shot("messages-zoomed");
}

TEST_F(Messages, MessageDialogSetsKindAndDirection)
{
    auto* m = DropAt<DVBchMsgShp>(Mid());
    ASSERT_NE(m, nullptr);
    auto open = [&] { EXPECT_EQ(m->DoubleClick(view, Mid(), shapes), nullptr); };
    std::string radios;
    ASSERT_TRUE(Scripted({[&](WINDOW d) { radios = Radios(d, 4, 8); }, Click(6), Click(9), Click(1)}, open));
    EXPECT_EQ(radios, "10000");
    EXPECT_EQ(m->MsgSync, DVBchMsgShp::kBalking);
    EXPECT_EQ(m->ReverseDirection, 1);
    EXPECT_EQ(doc->ChangeCount, 1);

    // Cancel and a close by the frame change nothing, whatever was clicked.
    ASSERT_TRUE(Scripted({Click(8), Click(9), Click(2)}, open));
    ASSERT_TRUE(Scripted({Click(8), Click(9), [](WINDOW d) { xvtp_close(d); }}, open));
    EXPECT_EQ(m->MsgSync, DVBchMsgShp::kBalking);
    EXPECT_EQ(m->ReverseDirection, 1);
    EXPECT_EQ(doc->ChangeCount, 1);

    // A kind no button stands for is kept by an OK that changed only the direction.
    m->MsgSync = 255;
    ASSERT_TRUE(Scripted({[&](WINDOW d) { radios = Radios(d, 4, 8); }, Click(9), Click(1)}, open));
    EXPECT_EQ(radios, "00000");
    EXPECT_EQ(m->MsgSync, 255);
    EXPECT_EQ(m->ReverseDirection, 0);

    EXPECT_EQ(EnabledWhenReadOnly(9, open),
              (std::vector<bool>{false, true, false, false, false, false, false, false, false}));

    // The name label's justification 9: centred across the message's centre, its bottom edge on it.
    std::unique_ptr<DVCommand> typing(m->NewTypingCommand(view, shapes));
    auto* label = static_cast<DVTextShape*>(m->FindChild(kShapeTagLabel));
    ASSERT_NE(label, nullptr);
    DVWRect lb;
    label->GetBounds(lb);
    EXPECT_EQ(label->GetJustify(), 9u);
    EXPECT_NEAR(lb.Center().h, Centre(m).h, 2);
    EXPECT_EQ(lb.bottom, Centre(m).v);
}

TEST_F(Messages, ADataFlowPointsItsHeadAtTheLinksOriginUntilReversed)
{
    auto* f = DropAt<DVBchDataFlowShp>(Mid());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetParent(), link);
    EXPECT_NEAR(Cos(f, link), 1.0, 1e-4);
    EXPECT_EQ(f->AdornOrg, kAdornTriangle | kAdornFilled);   // the head at its Origin, the link's side
    EXPECT_EQ(f->AdornEnd, kAdornCircle);
    Shot("dataflow");

    auto open = [&] { EXPECT_EQ(f->DoubleClick(view, Mid(), shapes), nullptr); };
    bool checked = false;
    // On and off again: still a change; the adornments are rewritten from the unchanged flag.
    f->AdornOrg = 0;
    ASSERT_TRUE(Scripted({[&](WINDOW d) { checked = Checked(d, 3); }, Click(3), Click(3), Click(1)}, open));
    EXPECT_TRUE(checked);
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_EQ(f->ReverseDirection, 1);
    EXPECT_EQ(f->AdornOrg, kAdornTriangle | kAdornFilled);

    ASSERT_TRUE(Scripted({Click(3), Click(1)}, open));
    EXPECT_EQ(f->ReverseDirection, 0);
    EXPECT_EQ(f->AdornOrg, kAdornCircle);
    EXPECT_EQ(f->AdornEnd, kAdornTriangle | kAdornFilled);
    EXPECT_EQ(doc->ChangeCount, 2);

    ASSERT_TRUE(Scripted({Click(3), [](WINDOW d) { xvtp_close(d); }}, open));
    ASSERT_TRUE(Scripted({Click(3), Click(2)}, open));
    EXPECT_EQ(f->ReverseDirection, 0);
    EXPECT_EQ(doc->ChangeCount, 2);

    // Read-only: Cancel alone is enabled.
    EXPECT_EQ(EnabledWhenReadOnly(3, open), (std::vector<bool>{false, true, false}));

    // A copy keeps its head and circle where they were.
    std::unique_ptr<DVShape> copy(f->Clone());
    auto* c = static_cast<DVBchDataFlowShp*>(copy.get());
    EXPECT_EQ(c->AdornOrg, kAdornCircle);
    EXPECT_EQ(c->AdornEnd, kAdornTriangle | kAdornFilled);
    EXPECT_EQ(c->ReverseDirection, 0);
}

}  // namespace
