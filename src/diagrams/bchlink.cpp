/*
 * Implements the object diagram's links: a straight link between two object nodes, a loop from an
 * object to itself, and the dialog that edits one end of a straight link. A straight link is made
 * in two steps. CanCreate attaches it to the pressed node while the drag runs, and
 * IsCreateSizeValid reconnects it to the node under End once CanConnect allows it. A loop is made
 * when DropOnto makes it a child of an object; it then picks the corner nearest the object's
 * centre, moves that corner onto the centre, and works out where the arc crosses the object's
 * outline. Both link kinds create name labels through DVBchNewToolLabel and
 * DVBchLabelTypingCommand, passing a capture-less lambda as the label maker.
 */
#include "diagrams/bchlink.h"

#include <algorithm>

#include "framework/document.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "foundation/error.h"
#include "diagrams/bchelem.h"
#include "drawing/drawdoc.h"
#include "shapes/fstpgon.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

namespace {

// Serves as the back colour of the visibility boxes, and as either their fill or their letter
// colour depending on the shared flag.
constexpr COLOR kWhite = 0x0BFFFFFF;

}  // namespace

// ---- name labels of the object diagram's elements ----------------------------------------------

DVShape* DVBchNewToolLabel(DVShape* owner, uint32_t justify, const DVWPoint& location)
{
    // The owner must sit in a collection that has both a window and a document; otherwise nothing
    // is created and null is returned.
    DVShapeCollection* collection = owner != nullptr ? owner->GetCollection() : nullptr;
    DVWindow* window = collection != nullptr ? collection->GetWindow() : nullptr;
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (window == nullptr || doc == nullptr)
        return nullptr;
    DVShape* made = nullptr;
    // The tool prototype is only looked for in a DVDrawDoc; every other document gets a plain
    // DVLabel.
    if (auto* draw = dynamic_cast<DVDrawDoc*>(doc))
        made = draw->CloneToolPrototype(0);
    // A prototype that is not a text shape is deleted, because the static_cast to DVTextShape
    // below depends on the shape being one.
    if (made != nullptr && !made->IsA(kClsTextShape)) {
        delete made;
        made = nullptr;
    }
    if (made == nullptr)
        made = new DVLabel(DVWRect(), nullptr);
    if (made == nullptr)
        return nullptr;
    auto* label = static_cast<DVTextShape*>(made);
    // The tag is how FindChild(kShapeTagLabel) in DVBchLabelTypingCommand finds this label again
    // later.
    label->Tag = kShapeTagLabel;
    label->EnsureMinimumSize(window);
    label->SetJustify(justify);
    label->SetLocation(location);
    // The label is registered with the collection first and then parented to the owner, so it is
    // both drawn and moved with the owner.
    collection->Add(label);
    owner->AddChild(label);
    return label;
}

// Clears focus history, refuses with null only when the document exists and is read-only, reuses
// an existing tagged label or builds one through make, and passes the result to
// DVBchNewTypingCommand; a missing document is not a refusal.
DVCommand* DVBchLabelTypingCommand(DVShape* owner, DVWindow* window, DVShapeCollection* collection,
                                   DVShape* (*make)(DVShape* owner))
{
    if (window != nullptr)
        window->ClearFocusHistory();
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (doc != nullptr && doc->IsReadOnly())
        return nullptr;
    DVShape* label = owner->FindChild(kShapeTagLabel);
    // make may return null, as DVBchNewToolLabel does without a window or document, and that null
    // is passed on unchanged.
    if (label == nullptr)
        label = make(owner);
    return DVBchNewTypingCommand(label, window, collection);
}

// ---- DVBchLinkShp -------------------------------------------------------------------------------

DVBchLinkShp::DVBchLinkShp() { ZZconstructed(this); }

// DVEdge is default-constructed, so the copy is not connected to the nodes of other.
DVBchLinkShp::DVBchLinkShp(const DVBchLinkShp& other)
    : DVEdge(), DVLineShape(other), SrcVis(other.SrcVis), TrgVis(other.TrgVis), SrcShared(other.SrcShared),
      TrgShared(other.TrgShared)
{
    ZZconstructed(this);
}

DVBchLinkShp::~DVBchLinkShp() { ZZdestructed(this); }

DVShape* DVBchLinkShp::Clone() { return new DVBchLinkShp(*this); }

int DVBchLinkShp::IsA(int classCode) { return IsKindOf(classCode, kClsBchLinkShp); }

char DVBchLinkShp::VisibilityLetter(uint8_t code)
{
    // A code from 1 to 4 indexes "GPFL" at code - 1, so kVisField (3) gives 'F'; 0 and any code
    // above 4 give '\0'.
    return code >= kVisGlobal && code <= kVisLocal ? "GPFL"[code - 1] : '\0';
}

int DVBchLinkShp::CanConnect(DVNode* from, DVNode* to, DVShapeCollection* collection)
{
    // The self check comes before the null checks, so two null nodes are refused without a
    // message.
    if (from == to)
        return 0;   // an object's link to itself is a self link
    if (from == nullptr || !from->IsA(kClsBchObjShp)) {
        xvt_dm_post_error("Link must start at an object");
        return 0;
    }
    if (to == nullptr || !to->IsA(kClsBchObjShp)) {
        xvt_dm_post_error("Link must end at an object");
        return 0;
    }
    // This check rejects a second link between the same pair of objects.
    if (from->IsConnectedTo(to, collection)) {
        xvt_dm_post_error("Only one link allowed between two objects");
        return 0;
    }
    return 1;
}

void DVBchLinkShp::GetEndPoints(DVWindow* window, DVWPoint& from, DVWPoint& to)
{
    // If either end shape is missing, from and to are left as they were, so UpdateGeometry keeps
    // the current Origin and End.
    DVShape* a = nullptr;
    DVShape* b = nullptr;
    GetEndShapes(a, b);
    if (a == nullptr || b == nullptr)
        return;
    a->GetCenter(from, window);
    b->GetCenter(to, window);
    // Each endpoint is first set to its shape's centre. The source is then clipped toward the
    // target's centre, and the target is clipped toward the already clipped source point.
    const DVWPoint toward = to;
    a->GetBorderPoint(window, toward, from);
    const DVWPoint back = from;
    b->GetBorderPoint(window, back, to);
}

void DVBchLinkShp::UpdateGeometry(DVWindow* window)
{
    // The old corners are kept so that TransformChildren can map messages and labels from the old
    // line box to the new one.
    const DVWPoint oldOrigin = Origin, oldEnd = End;
    DVWPoint from = Origin, to = End;
    GetEndPoints(window, from, to);
    DVLineShape::SetBounds(from, to);
    DVWPoint o, e;
    GetCorners(o, e);
    TransformChildren(oldOrigin, oldEnd, o, e);
}

int DVBchLinkShp::CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point)
{
    if (window != nullptr)
        window->ClearFocusHistory();
    if (collection == nullptr)
        return 0;
    DVShape* hit = collection->FindShape(window, point);
    DVNode* node = hit != nullptr ? hit->AsNode() : nullptr;
    if (node == nullptr)
        return 0;
    // During the drag the other end is DVDragEndNode(); IsCreateSizeValid disconnects it.
    DVEdge::Connect(node, DVDragEndNode());
    // The line starts at the object's centre. (The press point reaches this call read-only: the
    // rubber line of the drag runs from where the press was.)
    hit->GetCenter(Origin, window);
    return 1;
}

// Disconnecting first means every refusal below leaves the link with no connections; only a valid
// drop onto a second node reconnects it.
int DVBchLinkShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    DVNode* from = DVEdge::GetFrom();
    DVEdge::Disconnect();
    if (collection == nullptr || from == nullptr)
        return 0;
    // End holds the point where the drag was released.
    DVShape* hit = collection->FindShape(window, End);
    DVNode* to = hit != nullptr ? hit->AsNode() : nullptr;
    if (to == nullptr)
        return 0;
    if (!CanConnect(from, to, collection))
        return 0;
    DVEdge::Connect(from, to);
    UpdateGeometry(window);
    return 1;
}

DVCommand* DVBchLinkShp::DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection)
{
    if (window != nullptr)
        window->ClearFocusHistory();
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    if (doc == nullptr)
        return nullptr;
    // The area is captured before the dialog runs, so both the old and the new extent of the boxes
    // are repainted.
    DVWRect before;
    GetInvalidRect(before, window);
    // Strictly nearer to Origin edits the source end; midway edits the target end.
    const int direction = point.Distance(Origin) < point.Distance(End) ? 1 : 0;
    char changed = 0;
    auto* dlg = new DVBchLinkDlg(this, doc->IsReadOnly() != 0, &changed, direction);
    if (dlg == nullptr)
        return nullptr;
    if (dlg->Create() == 0) {
        delete dlg;
        return nullptr;
    }
    // The dialog reports edits through changed; all paths return null, so no undoable command
    // comes out of this edit.
    if (changed == 1) {
        IncrementDocChangeCount();
        if (window != nullptr) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    return nullptr;
}

DVShape* DVBchLinkShp::CreateNameLabel()
{
    DVWRect b;
    GetBounds(b);
    // The label is centred on the middle of the line's bounds.
    return DVBchNewToolLabel(this, 5, b.Center());
}

DVCommand* DVBchLinkShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    // The lambda captures nothing, so it converts to the function pointer; it receives the owner,
    // which is this link.
    return DVBchLabelTypingCommand(this, window, collection,
                                   [](DVShape* s) { return static_cast<DVBchLinkShp*>(s)->CreateNameLabel(); });
}

// The font change is a side effect the callers depend on: DrawShape reads the font metrics after
// this call, so they describe the box font.
DVWRect DVBchLinkShp::GetVisibilityBox(DVWindow* window)
{
    if (window == nullptr)
        return DVWRect();
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.font = DVFont{8, 9, 9};
    window->SetDrawTools(tools);
    // The box is a square whose side is the larger of the width of "W" and the line height.
    const int32_t side = std::max(window->GetTextWidth("W", 1), window->GetLineHeight());
    return DVWRect(0, 0, side, side);
}

// A shared end is drawn as a white box with a pen-coloured letter; an unshared end is a
// pen-coloured box with a white letter.
void DVBchLinkShp::DrawVisibility(DVWindow* window, const DVWRect& box, const DVWPoint& at, char letter,
                                  bool shared, int32_t leading, int32_t ascent, int32_t descent)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.pen.width = 1;
    tools.pen.pat = PAT_SOLID;
    tools.pen.style = static_cast<PEN_STYLE>(0);
    tools.back_color = kWhite;
    tools.opaque_text = 0;
    tools.brush.pat = PAT_SOLID;
    tools.brush.color = shared ? kWhite : tools.pen.color;
    tools.fore_color = shared ? tools.pen.color : kWhite;
    window->SetDrawTools(tools);
    DVWRect r = box;
    r.CenterAt(at);
    window->DrawRect(r);
    const int32_t w = window->GetTextWidth(&letter, 1);
    // Example: a box spanning 0 to 12 vertically, with leading 0, ascent 9 and descent 3, gives y
    // = (0 + 12 + 0 + 9 + 3) / 2 - 3 = 9.
    window->DrawText((r.left + r.right - w) / 2, (r.top + r.bottom + leading + ascent + descent) / 2 - descent,
                     &letter, 1);
}

void DVBchLinkShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (window == nullptr)
        return;
    // The line is drawn first so the boxes paint over its ends.
    DVLineShape::DrawShape(window, clip);
    const char src = VisibilityLetter(SrcVis), trg = VisibilityLetter(TrgVis);
    if (src == '\0' && trg == '\0')
        return;
    const DVWRect box = GetVisibilityBox(window);
    int32_t leading = 0, ascent = 0, descent = 0;
    window->GetFontMetrics(&leading, &ascent, &descent);
    if (src != '\0')
        DrawVisibility(window, box, Origin, src, SrcShared != 0, leading, ascent, descent);
    if (trg != '\0')
        DrawVisibility(window, box, End, trg, TrgShared != 0, leading, ascent, descent);
}

void DVBchLinkShp::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // Each box is centred on an endpoint and can extend past the line's own bounds, so it is
    // joined into the view bounds to be invalidated along with the line.
    DVLineShape::GetViewBounds(out, window);
    const bool src = VisibilityLetter(SrcVis) != '\0', trg = VisibilityLetter(TrgVis) != '\0';
    if ((!src && !trg) || window == nullptr)
        return;
    const DVWRect box = GetVisibilityBox(window);
    if (src) {
        DVWRect r = box;
        out |= r.CenterAt(Origin);
    }
    if (trg) {
        DVWRect r = box;
        out |= r.CenterAt(End);
    }
}

// ---- DVBchSelfLinkShp ---------------------------------------------------------------------------

DVBchSelfLinkShp::DVBchSelfLinkShp() { ZZconstructed(this); }

DVBchSelfLinkShp::DVBchSelfLinkShp(const DVWPoint& c)
    : DVOvalShape(DVWRect(c.h - kProtoHalfWidth, c.v - kProtoHalfHeight, c.h + kProtoHalfWidth,
                          c.v + kProtoHalfHeight),
                  nullptr)
{
    ZZconstructed(this);
}

// StartPt and StopPt are not copied.
DVBchSelfLinkShp::DVBchSelfLinkShp(const DVBchSelfLinkShp& other)
    : DVEdge(), DVOvalShape(other), FixedCorner(other.FixedCorner)
{
    ZZconstructed(this);
}

DVBchSelfLinkShp::~DVBchSelfLinkShp() { ZZdestructed(this); }

DVShape* DVBchSelfLinkShp::Clone() { return new DVBchSelfLinkShp(*this); }

int DVBchSelfLinkShp::IsA(int classCode) { return IsKindOf(classCode, kClsBchSelfLinkShp); }

DVWPoint DVBchSelfLinkShp::Corner(uint8_t corner) const
{
    switch (corner) {
    case kTopRight: return MathRect.TopRight();
    case kBottomLeft: return MathRect.BottomLeft();
    case kBottomRight: return MathRect.BottomRight();
    // Any number above 3 falls through to the top-left corner.
    default: return MathRect.TopLeft();
    }
}

uint8_t DVBchSelfLinkShp::ValidCorner()
{
    if (FixedCorner > kBottomRight)
        ChooseFixedCorner();
    return FixedCorner > kBottomRight ? static_cast<uint8_t>(kTopLeft) : FixedCorner;
}

// Picks the loop corner nearest the parent's bounds centre; the strict < lets the earlier corner
// win ties. Example: a loop from (0,0) to (40,60) with the centre at (35,55) picks bottom-right,
// which is about 7 away.
void DVBchSelfLinkShp::ChooseFixedCorner()
{
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return;
    DVWRect pb;
    parent->GetBounds(pb);
    const DVWPoint o = pb.Center();
    uint8_t best = kTopLeft;
    double min = o.Distance(Corner(kTopLeft));
    for (uint8_t c = kTopRight; c <= kBottomRight; ++c) {
        const double d = o.Distance(Corner(c));
        if (d < min) {
            min = d;
            best = c;
        }
    }
    FixedCorner = best;
}

// Only a parent that is a DVFstPgonShape is handled; otherwise StartPt and StopPt keep their
// previous values.
void DVBchSelfLinkShp::ComputeEndPoints()
{
    DVShape* parent = GetParent();
    if (parent == nullptr || !parent->IsA(kClsFstPgonShape))
        return;
    int n = 0;
    DVWPoint* pts = static_cast<DVFstPgonShape*>(parent)->GetScaledOutline(n);
    if (pts == nullptr)
        return;
    bool found = false;
    DVLineShape scratch;
    DVWPoint cross[2];
    // Walks consecutive outline points from i to i+1 and keeps segments that the oval crosses
    // twice; each crossing must also lie in the segment's bounding box.
    for (int i = 0; i + 1 < n; ++i) {
        scratch.Origin = pts[i];
        scratch.End = pts[i + 1];
        if (IntersectLine(scratch, cross) != 2)
            continue;
        const DVWRect seg(std::min(pts[i].h, pts[i + 1].h), std::min(pts[i].v, pts[i + 1].v),
                          std::max(pts[i].h, pts[i + 1].h), std::max(pts[i].v, pts[i + 1].v));
        // StopPt takes cross[1] from the first segment that holds it, while StartPt takes cross[0]
        // from the last such segment.
        if (!found && seg.Contains(cross[1])) {
            StopPt = cross[1];
            found = true;
        }
        if (seg.Contains(cross[0]))
            StartPt = cross[0];
    }
    // The outline array belongs to the caller and is released here.
    delete[] pts;
}

void DVBchSelfLinkShp::UpdateGeometry(DVWindow*)
{
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return;
    DVWPoint o1, o2;
    GetCorners(o1, o2);
    DVWRect pb;
    parent->GetBounds(pb);
    // Moves the loop so its fixed corner lands on the parent's bounds centre; the MoveBy override
    // shifts the crossing points along with it.
    MoveBy(pb.Center() - Corner(ValidCorner()));
    DVWPoint n1, n2;
    GetCorners(n1, n2);
    TransformChildren(o1, o2, n1, n2);
}

void DVBchSelfLinkShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // Acts only on a loop that has no parent yet.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint c;
    GetCenter(c, window);
    DVShape* target = collection->FindDropTarget(window, c, this);
    if (target == nullptr || !target->IsA(kClsBchObjShp))
        return;
    DVWRect ob;
    target->GetBounds(ob);
    // Example: an object 100 by 80 gives a loop 40 by 70.
    DVWRect loop(0, 0, ob.Width() * 4 / 10, ob.Height() * 7 / 8);
    loop.CenterAt(c);
    DVAbsRectShape::SetBounds(loop);
    // The order matters: ChooseFixedCorner needs the parent, UpdateGeometry needs the corner, and
    // ComputeEndPoints needs the final position.
    target->AddChild(this);
    ChooseFixedCorner();
    UpdateGeometry(window);
    ComputeEndPoints();
}

int DVBchSelfLinkShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    if (!DVOvalShape::IsCreateSizeValid(window, collection))
        return 0;
    DropOnto(window, collection);
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return 0;
    DVEdge::Disconnect();
    DVNode* node = parent->AsNode();
    if (node == nullptr) {
        RemoveFromParent();   // a discarded loop leaves nothing behind
        return 0;
    }
    // A loop connects its parent node to itself at both ends.
    DVEdge::Connect(node, node);
    UpdateGeometry(window);
    return 1;
}

// A loop has no dialog, so a double click does nothing.
DVCommand* DVBchSelfLinkShp::DoubleClick(DVWindow*, const DVWPoint&, DVShapeCollection*) { return nullptr; }

DVShape* DVBchSelfLinkShp::PlaceLabel()
{
    const uint8_t corner = ValidCorner();
    const int32_t h = (MathRect.left + MathRect.right) / 2;
    // The label sits at the horizontal middle of the edge on the side away from the fixed corner:
    // a top corner puts it on the bottom edge.
    const int32_t v = corner == kTopLeft || corner == kTopRight ? MathRect.bottom : MathRect.top;
    return DVBchNewToolLabel(this, 5, DVWPoint(h, v));
}

DVCommand* DVBchSelfLinkShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    return DVBchLabelTypingCommand(this, window, collection,
                                   [](DVShape* s) { return static_cast<DVBchSelfLinkShp*>(s)->PlaceLabel(); });
}

void DVBchSelfLinkShp::DrawShape(DVWindow* window, const DVWRect*)
{
    // Draws the arc of MathRect from StartPt to StopPt; clip is ignored.
    if (window != nullptr)
        window->DrawArc(MathRect, StartPt.h, StartPt.v, StopPt.h, StopPt.v);
}

void DVBchSelfLinkShp::GetLocation(DVWPoint& out) { out = MathRect.Center(); }

void DVBchSelfLinkShp::SetBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    // Every new rectangle chooses the corner again and recomputes the crossing points.
    DVAbsRectShape::SetBounds(DVWRect(p1, p2));
    ChooseFixedCorner();
    ComputeEndPoints();
}

// Keeps the dragged point outside the parent's bounds. The outcodes follow the case labels: bit 1
// is right, 2 left, 4 above, 8 below.
void DVBchSelfLinkShp::ConstrainPoint(const DVWPoint&, DVWPoint& p)
{
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return;
    DVWRect r;
    parent->GetBounds(r);
    switch (r.OutCode(p)) {
    case 0: {
        // Example: bounds from (0,0) to (100,100) and p = (90,30) give d = {10, 90, 30, 70}, so p
        // snaps to h = 100; ties favour right, left, top, bottom in that order.
        const int32_t d[4] = {r.right - p.h, p.h - r.left, p.v - r.top, r.bottom - p.v};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (d[i] < d[best])
                best = i;
        switch (best) {
        case 0: p.h = r.right; break;
        case 1: p.h = r.left; break;
        case 2: p.v = r.top; break;
        default: p.v = r.bottom; break;
        }
        break;
    }
    case 5:    // right and above
    case 6:    // left and above
    case 9:    // right and below
    case 10: { // left and below
        const int code = r.OutCode(p);
        const int32_t edgeH = (code & 1) ? r.right : r.left;
        const int32_t edgeV = (code & 4) ? r.top : r.bottom;
        const int32_t overH = (code & 1) ? p.h - r.right : r.left - p.h;
        const int32_t overV = (code & 4) ? r.top - p.v : p.v - r.bottom;
        // Only the axis with the smaller overshoot moves onto its edge, and the point stays beyond
        // the other edge. Example: p = (103,-20) becomes (100,-20).
        if (overH < overV)
            p.h = edgeH;
        else
            p.v = edgeV;
        break;
    }
    default: break;   // straight off one side: free
    }
}

void DVBchSelfLinkShp::MoveBy(const DVWPoint& delta)
{
    DVOvalShape::MoveBy(delta);
    // The crossing points move with the oval, so they stay on the arc without being computed
    // again.
    StartPt += delta;
    StopPt += delta;
}

int DVBchSelfLinkShp::GetHandles(DVWindow*, DVWPoint* out)
{
    if (out == nullptr)
        return 0;
    // Indexed by corner number, this table gives the diagonal corner: 0 gives 3, 1 gives 2, 2
    // gives 1, 3 gives 0.
    static const uint8_t opposite[4] = {kBottomRight, kBottomLeft, kTopRight, kTopLeft};
    out[0] = Corner(opposite[ValidCorner()]);
    return 1;
}

void DVBchSelfLinkShp::GetAnchor(DVWPoint& out, int) { out = Corner(ValidCorner()); }

void DVBchSelfLinkShp::ResizeByHandle(DVWindow*, int&, const DVWPoint& p)
{
    DVWRect r = MathRect;
    // Moves the two edges that do not meet at the fixed corner, so the fixed corner stays put.
    switch (ValidCorner()) {
    case kTopLeft: r.bottom = p.v; r.right = p.h; break;
    case kTopRight: r.bottom = p.v; r.left = p.h; break;
    case kBottomLeft: r.top = p.v; r.right = p.h; break;
    default: r.top = p.v; r.left = p.h; break;
    }
    DVAbsRectShape::SetBounds(r);
    r.Normalize();
    // If the drag crossed the fixed corner, the fixed corner is renamed after normalising.
    // Example: fixed top-left at (0,0), dragging to (-10,20) makes p the bottom-left corner, so
    // the fixed corner becomes top-right, still at (0,0).
    if (p == r.TopLeft())
        FixedCorner = kBottomRight;
    else if (p == r.TopRight())
        FixedCorner = kBottomLeft;
    else if (p == r.BottomRight())
        FixedCorner = kTopLeft;
    else if (p == r.BottomLeft())
        FixedCorner = kTopRight;
    ComputeEndPoints();
}

DVDrawTools& DVBchSelfLinkShp::GetTools(DVDrawTools& tools)
{
    DVShape::GetTools(tools);
    // The loop has no fill: the fill menus show nothing.
    tools.brush.pat = static_cast<PAT_STYLE>(-1);
    tools.brush.color = static_cast<COLOR>(-1);
    return tools;
}

DVShape* DVBchSelfLinkShp::HitTest(DVWindow* window, const DVWPoint& point)
{
    DVShape* parent = GetParent();
    // A point that the parent also hits goes to the parent, so the loop is only hit outside its
    // object.
    if (parent != nullptr && parent->HitTest(window, point) != nullptr)
        return nullptr;
    return DVOvalShape::HitTest(window, point);
}

// ---- DVBchLinkDlg -------------------------------------------------------------------------------

DVBchLinkDlg::DVBchLinkDlg(DVBchLinkShp* link, bool readOnly, char* changed, int direction)
    : DVBchChoiceDlg(8055, readOnly, changed, kShared), link_(link), direction_(direction)
{
}

int32_t DVBchLinkDlg::LoadControls()
{
    // An error already pending is returned as this call's result.
    if (ErrorPending())
        return gError.GetCode();
    // A code no visibility has checks none of the buttons.
    if (link_ != nullptr && Vis() <= kLastVis - kFirstVis)
        CheckRadioCtl(kFirstVis + Vis(), kFirstVis, kLastVis);
    if (link_ != nullptr)
        CheckCtls(Shared() != 0, kShared, kShared);
    return 0;
}

int32_t DVBchLinkDlg::StoreControls()
{
    if (ErrorPending())
        return gError.GetCode();
    if (link_ == nullptr)
        return 0;
    // No button checked keeps the visibility as it was.
    const int vis = GetCheckedRadio(kFirstVis, kLastVis);
    // Only the end chosen by direction is written.
    if (vis >= 0)
        Vis() = static_cast<uint8_t>(vis);
    Shared() = IsCtlChecked(kShared) ? 1 : 0;
    return 0;
}

void RegisterBchLinkClasses()
{
    // The static flag makes later calls return at once; base shape classes are registered before
    // these two.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchLinkShp>();
    ZZregister<DVBchSelfLinkShp>();
}

void DVBchLinkShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    // Only a child tagged as the label passes its text on as the link's name.
    if (child != nullptr && child->Tag == kShapeTagLabel)
        DVBchTakeTypedName(child);
}

void DVBchSelfLinkShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    // Only a child tagged as the label passes its text on as the loop's name.
    if (child != nullptr && child->Tag == kShapeTagLabel)
        DVBchTakeTypedName(child);
}
