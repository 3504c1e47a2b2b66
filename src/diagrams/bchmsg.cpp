/*
 * Places message arrows on the links of an object diagram, draws each kind of message, and edits a
 * message through its dialog. DVBchAttachToLink and DVBchAlignWithLink are shared free helpers.
 * DVBchOnLinkShp routes every bounds change, transform and drop through them, so the arrow joins
 * the link under its centre and is turned parallel to it. DVBchMsgShp picks its line ends from
 * MsgSync and ReverseDirection just before drawing or measuring. It then adds the cross, hook or
 * clock mark from the geometry helpers. DVBchMsgDlg moves the same two fields between the shape
 * and the dialog's controls.
 */
#include "diagrams/bchmsg.h"

#include "framework/document.h"
#include "framework/window.h"
#include "foundation/error.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchlink.h"
#include "shapes/shpcol.h"

namespace {

constexpr COLOR kWhite = 0x0BFFFFFF;

// The perpendicular of a vector: on the screen a rightward vector turns downwards.
DVWPoint Perp(const DVWPoint& d) { return DVWPoint(-d.v, d.h); }

// The tools of a mark: a thin solid pen, a solid brush of that colour (the pen's when 0).
void MarkTools(DVWindow* window, bool filled)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.pen.width = 1;
    tools.pen.pat = PAT_SOLID;
    // Whatever pen style the window had is replaced, so a mark is always drawn as a plain line,
    // even on a dashed message.
    tools.pen.style = static_cast<PEN_STYLE>(0);
    tools.brush.pat = PAT_SOLID;
    // Unfilled marks get a white brush instead of no brush, so the clock face and the hook cover
    // what lies under them.
    tools.brush.color = filled ? tools.pen.color : kWhite;
    window->SetDrawTools(tools);
}

}  // namespace

// ---- attaching and aligning ---------------------------------------------------------------------

void DVBchAttachToLink(DVLineShape* shape, DVWindow* window, DVShapeCollection* collection)
{
    // A shape that already has a parent is never moved to another link, and without a collection
    // there is nothing to search.
    if (shape->GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint c;
    shape->GetCenter(c, window);
    // The shape passes itself so the search cannot return the shape being dropped.
    DVShape* target = collection->FindDropTarget(window, c, shape);
    // Only a link or a self link accepts the shape; any other shape under the centre leaves it
    // unattached.
    if (target == nullptr || !(target->IsA(kClsBchLinkShp) || target->IsA(kClsBchSelfLinkShp)))
        return;
    target->AddChild(shape);
    // The shape is aligned at once, so it lies along the link from the moment it is attached.
    DVBchAlignWithLink(shape);
}

void DVBchAlignWithLink(DVLineShape* shape)
{
    DVShape* parent = shape->GetParent();
    if (parent == nullptr || !parent->IsA(kClsLineShape))
        return;   // on a self link the shape keeps the direction it was given
    // The cast is sound because IsA(kClsLineShape) was checked just above.
    auto* link = static_cast<DVLineShape*>(parent);
    if (link->GetLength() < 1.0)
        return;   // no direction to follow: turning would collapse the shape to a point
    link->ComputeDirection();
    // The half length is truncated to a whole unit. A 3000-unit arrow gives 1500, while a
    // 3001-unit one gives 1500 and so ends 3000 long.
    const auto half = static_cast<int32_t>(shape->GetLength() / 2.0);
    DVWPoint h;
    // h runs along the link with length half, so loc - h and loc + h span the old length about the
    // old centre, the Origin end lying towards the link's Origin.
    link->ScaleDirection(h, half);
    DVWPoint loc;
    shape->GetLocation(loc);
    // DVLineShape's SetBounds is called by name. Going through the virtual override on
    // DVBchOnLinkShp would call Place and so come back here without end.
    shape->DVLineShape::SetBounds(loc - h, loc + h);
}

// ---- DVBchOnLinkShp ------------------------------------------------------------------------------

static_assert(sizeof(DVBchOnLinkShp) == sizeof(DVLineShape), "the shared base adds nothing to the image");

void DVBchOnLinkShp::GetLocation(DVWPoint& out)
{
    // The location is the middle of the bounding rectangle, the point that alignment turns the
    // shape about.
    DVWRect b;
    GetBounds(b);
    out = b.Center();
}

void DVBchOnLinkShp::Place() { DVBchAlignWithLink(this); }

void DVBchOnLinkShp::SetBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    // The raw endpoints are stored first; Place then turns them parallel to the link, so a drag of
    // one end cannot tilt the arrow off its link.
    DVLineShape::SetBounds(p1, p2);
    Place();
}

void DVBchOnLinkShp::TransformBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    // Only the centre of the new rectangle is used, so a transform moves the arrow but never
    // changes its length or direction before alignment.
    MoveTo(DVWRect(p1, p2).Center());
    Place();
}

void DVBchOnLinkShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    DVBchAttachToLink(this, window, collection);
}

int DVBchOnLinkShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    // A size the base line rejects is refused before any attaching is tried.
    if (!DVLineShape::IsCreateSizeValid(window, collection))
        return 0;
    DropOnto(window, collection);
    // Creation succeeds only when the drop attached the arrow to a link, so an arrow cannot be
    // created on empty canvas or on a non-link shape.
    return GetParent() != nullptr ? 1 : 0;
}

// ---- DVBchMsgShp --------------------------------------------------------------------------------

DVBchMsgShp::DVBchMsgShp() { ZZconstructed(this); }

DVBchMsgShp::DVBchMsgShp(const DVWPoint& c)
    : DVBchOnLinkShp(DVWPoint(c.h - kHalfLength, c.v), DVWPoint(c.h + kHalfLength, c.v), nullptr)
{
    ZZconstructed(this);
}

DVBchMsgShp::DVBchMsgShp(const DVBchMsgShp& other)
    : DVBchOnLinkShp(other), MsgSync(other.MsgSync), ReverseDirection(other.ReverseDirection)
{
    ZZconstructed(this);
}

DVBchMsgShp::~DVBchMsgShp() { ZZdestructed(this); }

// The copy constructor carries MsgSync and ReverseDirection over with the line, so a clone draws
// the same kind of message.
DVShape* DVBchMsgShp::Clone() { return new DVBchMsgShp(*this); }

void DVBchMsgShp::SetLineEnds()
{
    // Balking keeps head at 0 because its hook carries its own arrowhead, drawn in DrawShape.
    uint8_t head = 0;
    switch (MsgSync) {
    case kSimple:
    case kSynchronous:
    case kTimeout: head = kAdornTriangle | kAdornFilled; break;
    case kAsynchronous: head = kAdornHalfTriangle | kAdornFilled; break;
    case kBalking: break;
    // An unknown kind leaves AdornOrg and AdornEnd as they already were.
    default: return;
    }
    // The head sits at End unless the message is reversed, in which case it moves to Origin and
    // End gets none.
    AdornOrg = ReverseDirection ? head : 0;
    AdornEnd = ReverseDirection ? 0 : head;
}

void DVBchMsgShp::GetSyncCross(DVWPoint& a0, DVWPoint& a1, DVWPoint& b0, DVWPoint& b1)
{
    ComputeDirection();
    DVWRect b;
    GetBounds(b);
    const DVWPoint c = b.Center();
    DVWPoint d;
    // d runs kMark along the line, and its perpendicular n has the same length.
    ScaleDirection(d, kMark);
    const DVWPoint n = Perp(d);
    // For a rightward arrow, d is (500,0) and n is (0,500), so a0-a1 runs from c-(500,500) to
    // c+(500,500) and b0-b1 from c+(500,-500) to c+(-500,500), giving an X 1000 units wide.
    a0 = c - d - n;
    a1 = c + d + n;
    b0 = c + d - n;
    b1 = c - d + n;
}

void DVBchMsgShp::GetBalkingHook(DVWRect& r, DVWPoint& p, DVWPoint& q, DVWPoint* head)
{
    ComputeDirection();
    DVWPoint d;
    ScaleDirection(d, kMark);
    const DVWPoint n = Perp(d);
    DVWPoint k;
    if (!ReverseDirection) {
        // Unreversed, the half circle starts at End and is centred one n back from it. For a
        // rightward arrow ending at (3000,0), k is (3000,-500), p is (3000,0) and q is
        // (3000,-1000), above the line.
        k = End - n;
        p = End;
        q = k - n;
    } else {
        // Reversed, the same hook hangs from Origin, but p and q swap so that q stays on the line
        // end.
        k = Origin - n;
        p = k - n;
        q = Origin;
    }
    // r is the square of side 2*kMark around k, the box the arc is drawn in.
    r = DVWRect(k.h - kMark, k.v - kMark, k.h + kMark, k.v + kMark);
    DVWPoint wd, back;
    // w is the half width of the hook's head, laid across the line so the head points along the
    // line.
    ScaleDirection(wd, GetArrowHalfWidth());
    const DVWPoint w = Perp(wd);
    ScaleDirection(back, kHookHead);
    // The head sits on the end of the arc away from the line, at q unreversed and at p reversed.
    // Its tip lies kHookHead back along the line from there.
    const DVWPoint base = ReverseDirection ? p : q;
    const DVWPoint tip = ReverseDirection ? p + back : q - back;
    // The polygon is closed by repeating the tip as its fourth point.
    head[0] = tip;
    head[1] = base - w;
    head[2] = base + w;
    head[3] = tip;
}

void DVBchMsgShp::GetTimeoutClock(DVWRect& face, DVWPoint& m, DVWPoint& hand1, DVWPoint& hand2)
{
    ComputeDirection();
    DVWRect b;
    GetBounds(b);
    DVWPoint off;
    ScaleDirection(off, kClockOffset);
    // The clock centre is moved kClockOffset off the line, to the side opposite Perp. For a
    // rightward arrow that is 750 units above the centre.
    m = b.Center() - Perp(off);
    face = DVWRect(m.h - kMark, m.v - kMark, m.h + kMark, m.v + kMark);
    // The hands are fixed on the screen, not on the line: hand1 points straight up, and hand2
    // points up and to the right at 45 degrees.
    hand1 = DVWPoint(m.h, m.v - kMark);
    // kMark divided by the square root of two gives each coordinate of a 45-degree hand of length
    // kMark: 500 becomes 353.
    const auto diag = static_cast<int32_t>(static_cast<int32_t>(kMark) / 1.414213562);
    hand2 = DVWPoint(m.h + diag, m.v - diag);
}

void DVBchMsgShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    // The ends are refreshed first, so a kind or direction just changed in the dialog shows in the
    // line's adornments on this drawing.
    SetLineEnds();
    DVLineShape::DrawShape(window, clip);
    switch (MsgSync) {
    case kSynchronous: {
        MarkTools(window, false);
        DVWPoint a0, a1, b0, b1;
        GetSyncCross(a0, a1, b0, b1);
        window->DrawLine(a0, a1);
        window->DrawLine(a1, a0);
        window->DrawLine(b0, b1);
        window->DrawLine(b1, b0);
        break;
    }
    case kBalking: {
        // The line is drawn again from End to Origin before the mark's tools are set, so it still
        // uses the message's own pen.
        window->DrawLine(End, Origin);
        MarkTools(window, true);
        DVWRect r;
        DVWPoint p, q, head[4];
        // The hook's arc and head are drawn with the filled tools, so the head takes the pen's
        // colour.
        GetBalkingHook(r, p, q, head);
        window->DrawArc(r, p.h, p.v, q.h, q.v);
        window->DrawPolygon(head, 4);
        break;
    }
    case kTimeout: {
        MarkTools(window, false);
        DVWRect face;
        DVWPoint m, h1, h2;
        GetTimeoutClock(face, m, h1, h2);
        window->DrawOval(face);
        window->DrawLine(m, h1);
        window->DrawLine(m, h2);
        break;
    }
    default: break;
    }
}

void DVBchMsgShp::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // The ends are refreshed before measuring, so the base bounds include the head that will be
    // drawn.
    SetLineEnds();
    DVLineShape::GetViewBounds(out, window);
    switch (MsgSync) {
    case kSynchronous: {
        DVWPoint pts[4];
        GetSyncCross(pts[0], pts[1], pts[2], pts[3]);
        out.Enclose(pts, 4);
        break;
    }
    case kBalking: {
        DVWRect r;
        DVWPoint p, q, head[4];
        GetBalkingHook(r, p, q, head);
        out |= r;
        // Only three head points are enclosed, since the fourth repeats the tip.
        out.Enclose(head, 3);
        break;
    }
    case kTimeout: {
        DVWRect face;
        DVWPoint pts[4];
        GetTimeoutClock(face, pts[0], pts[1], pts[3]);
        // The points are the centre, the tip of hand1, the centre again and the tip of hand2, so
        // the bounds cover both hands.
        pts[2] = pts[0];
        out |= face;
        out.Enclose(pts, 4);
        break;
    }
    default: break;
    }
}

DVCommand* DVBchMsgShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    if (window != nullptr)
        window->ClearFocusHistory();
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (doc == nullptr)
        return nullptr;
    DVWRect before;
    // The area is taken before the dialog runs, so the old mark is still repainted if the new kind
    // draws elsewhere or smaller.
    GetInvalidRect(before, window);
    char changed = 0;
    auto* dlg = new DVBchMsgDlg(this, doc->IsReadOnly() != 0, &changed);
    if (dlg == nullptr)
        return nullptr;
    if (dlg->Create() == 0) {
        delete dlg;
        return nullptr;
    }
    // Only a confirmed change counts. The document is then marked changed and both the old and the
    // new areas are repainted.
    if (changed == 1) {
        IncrementDocChangeCount();
        if (window != nullptr) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    // Every path returns no command, because the dialog has already written its changes into the
    // shape.
    return nullptr;
}

DVShape* DVBchMsgShp::CreateNameLabel()
{
    DVWRect b;
    GetBounds(b);
    // The label is made at the centre of the arrow's bounds, with font size 9.
    return DVBchNewToolLabel(this, 9, b.Center());
}

DVCommand* DVBchMsgShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    // The lambda casts back to DVBchMsgShp, so it fits only shapes of this class; it is handed
    // this shape.
    return DVBchLabelTypingCommand(this, window, collection,
                                   [](DVShape* s) { return static_cast<DVBchMsgShp*>(s)->CreateNameLabel(); });
}

// ---- DVBchMsgDlg --------------------------------------------------------------------------------

DVBchMsgDlg::DVBchMsgDlg(DVBchMsgShp* msg, bool readOnly, char* changed)
    : DVBchChoiceDlg(8053, readOnly, changed, kReverse), msg_(msg)
{
}

int32_t DVBchMsgDlg::LoadControls()
{
    // A pending error is passed on as the result, and the controls are left untouched.
    if (ErrorPending())
        return gError.GetCode();
    if (msg_ == nullptr)
        return 0;
    // A kind no button stands for checks none.
    if (msg_->MsgSync <= kLastSync - kFirstSync)
        CheckRadioCtl(kFirstSync + msg_->MsgSync, kFirstSync, kLastSync);
    // The Reverse box is checked exactly when ReverseDirection is nonzero.
    CheckCtls(msg_->ReverseDirection != 0, kReverse, kReverse);
    return 0;
}

int32_t DVBchMsgDlg::StoreControls()
{
    if (ErrorPending())
        return gError.GetCode();
    if (msg_ == nullptr)
        return 0;
    // No button checked keeps the kind as it was.
    const int sync = GetCheckedRadio(kFirstSync, kLastSync);
    // A negative result means no button was checked, and MsgSync is not touched.
    if (sync >= 0)
        msg_->MsgSync = static_cast<uint8_t>(sync);
    // ReverseDirection is stored only as 0 or 1, whatever value it had before.
    msg_->ReverseDirection = IsCtlChecked(kReverse) ? 1 : 0;
    return 0;
}

void RegisterBchMsgClasses()
{
    // The static flag makes every call after the first do nothing, so the class is registered only
    // once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The base shape classes are registered before this class.
    RegisterShapeClasses();
    ZZregister<DVBchMsgShp>();
}

void DVBchMsgShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    // Only the text of the name label child is taken as the name; the text of other children is
    // ignored.
    if (child != nullptr && child->Tag == kShapeTagLabel)
        DVBchTakeTypedName(child);
}
