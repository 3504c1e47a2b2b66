/*
 * Connects and draws the relation shapes of a class diagram. Each shape is an edge between two
 * node shapes and may be linked to a relation spec in the local store. When linked, Prepare copies
 * the spec's kind, cardinalities, access levels and flags into a Look. It also sets the end
 * adornment of a has relation, and drawing and bounds then work from that Look. Creating a shape
 * runs CanCreate, which hooks the origin onto a node, and then IsCreateSizeValid, which finds the
 * end node, checks CanConnect, connects and lays the shape out. Connected and Disconnected pass
 * the shape's connection on to the spec.
 */
#include "bch/bchrelsh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document.h"
#include "app/evnthdlr.h"
#include "app/lcldb.h"
#include "app/window.h"
#include "bch/bchclsrl.h"
#include "bch/bchmodel.h"
#include "bch/bchreldg.h"
#include "shape/shpcol.h"

namespace {

// IsA answers this class code for relation shapes, and ApplyEdge uses it to recognise them among
// an edge's shapes.
constexpr int kRelationShape = 72;
// In world units, the first access stroke is centred 1500 from its end of the line and each
// further stroke 500 further along. Each stroke is 1500 long, across the line.
constexpr int32_t kStrokeLength = 1500;
constexpr int32_t kStrokeStep = 500;
constexpr COLOR kGrey = 0x09808080;
constexpr COLOR kWhite = 0x0BFFFFFF;

// Sets the font for end texts and keeps the window's other tools. TextRectAt calls it before
// measuring, so the widths match the text DrawShape then draws.
void EndTextFont(DVWindow* window)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.font = DVFont{8, 8, 9};
    window->SetDrawTools(tools);
}

}  // namespace

DVBchClsRelShp::DVBchClsRelShp() { ZZconstructed(this); }

// The kind fixes the adornments: a circle at the origin for using, a filled circle for has, and a
// filled barbed head at the end for inheritance, instantiation and metaclass. The end square of a
// has relation is set later, in Prepare.
DVBchClsRelShp::DVBchClsRelShp(uint8_t kind) : Kind(kind)
{
    ZZconstructed(this);
    switch (kind) {
    case kRelUsing: AdornOrg = kAdornCircle; break;
    case kRelHas: AdornOrg = kAdornCircle | kAdornFilled; break;
    case kRelInheritance:
    case kRelInstantiation:
    case kRelMetaclass: AdornEnd = kAdornBarbed | kAdornFilled; break;
    default: break;
    }
}

// The ids and kind are copied, but Model is not taken from other.
DVBchClsRelShp::DVBchClsRelShp(const DVBchClsRelShp& other)
    : DVEdge(other), DVLineShape(other), ShpId(other.ShpId), LclId(other.LclId), Kind(other.Kind)
{
    ZZconstructed(this);
}

DVBchClsRelShp::~DVBchClsRelShp() { ZZdestructed(this); }

DVShape* DVBchClsRelShp::Clone() { return new DVBchClsRelShp(*this); }

int DVBchClsRelShp::IsA(int classCode) { return IsKindOf(classCode, kRelationShape); }

DVLclObj* DVBchClsRelShp::GetModelObject() { return Model; }

// LclId follows a new spec. Clearing the model keeps the old id.
void DVBchClsRelShp::SetModel(DVBchClsRelSpec* model)
{
    Model = model;
    LclId = model ? model->LclId : LclId;
}

// Once the shape is linked, the spec's kind wins over the shape's own.
uint8_t DVBchClsRelShp::GetDrawKind() const { return Model ? Model->GetKind() : Kind; }

// ---- connecting ----------------------------------------------------------------------------

void DVBchRelKindTest::ApplyEdge(DVEdge* edge, DVNode* other)
{
    // Only edges that reach To count, and the search stops at the first clash. A new association
    // clashes with any such edge, and any existing association clashes too. Otherwise only an edge
    // in the same direction clashes, whatever its kind. For example, if A uses B, a new
    // inheritance from A to B is refused, but one from B to A passes.
    if (NotFound == 0 || other != To || edge == nullptr)
        return;
    DVShape* shape = edge->GetShape();
    if (Kind == kRelAssociation) {
        NotFound = 0;
        return;
    }
    if (shape && shape->IsA(kRelationShape) && static_cast<DVBchClsRelShp*>(shape)->GetDrawKind() == kRelAssociation) {
        NotFound = 0;
        return;
    }
    DVEdgeEnds ends = edge->GetEnds();
    if (ends.from == From && ends.to == To)
        NotFound = 0;
}

int DVBchClsRelShp::CanConnect(DVNode* from, DVNode* to, DVShapeCollection* collection)
{
    // A relation from a node to itself is refused outright.
    if (from == to)
        return 0;
    const uint8_t kind = GetDrawKind();
    if (collection) {
        // The visitor walks the edges of from and clears NotFound when one of them clashes.
        DVBchRelKindTest test(kind, from, to);
        collection->ForEach(test, from);
        if (test.NotFound == 0) {
            xvt_dm_post_error("Relation already exists");
            return 0;
        }
    }
    DVLclObj* a = from ? from->GetModelObject() : nullptr;
    DVLclObj* b = to ? to->GetModelObject() : nullptr;
    if (!a || !b) {
        xvt_dm_post_error("Invalid relation");
        return 0;
    }
    // A throwaway spec of the drawn kind applies the spec's own rule, so a shape being drawn is
    // checked for cycles exactly as the store would check it.
    auto* probe = new DVBchClsRelSpec;
    if (!probe)
        return 0;
    probe->Kind = kind;
    const bool ok = probe->CanConnect(a, b);
    delete probe;
    return ok ? 1 : 0;
}

void DVBchClsRelShp::Connected()
{
    // Only a linked spec that is not yet connected gets connected, so a repeated call does
    // nothing.
    if (!Model || Model->IsConnected())
        return;
    DVShape* a = nullptr;
    DVShape* b = nullptr;
    GetEndShapes(a, b);
    DVLclObj* ma = a ? a->GetModelObject() : nullptr;
    DVLclObj* mb = b ? b->GetModelObject() : nullptr;
    if (!ma || !mb)
        return;
    // Model objects of node shapes are store nodes (classes and categories).
    if ((ma->GetType() != 30053 && ma->GetType() != 30051) || (mb->GetType() != 30053 && mb->GetType() != 30051))
        return;
    Model->Connect(static_cast<DVLclNode*>(ma), static_cast<DVLclNode*>(mb));
}

void DVBchClsRelShp::Disconnected()
{
    if (Model)
        Model->Disconnect();
}

void DVBchClsRelShp::GetEndPoints(DVWindow* window, DVWPoint& from, DVWPoint& to)
{
    DVShape* a = nullptr;
    DVShape* b = nullptr;
    GetEndShapes(a, b);
    // Without both end shapes, the points stay as passed in. Otherwise each end starts at its
    // node's centre and becomes that node's border point toward the other end.
    if (!a || !b)
        return;
    a->GetCenter(from, window);
    b->GetCenter(to, window);
    DVWPoint f = from;
    a->GetBorderPoint(window, to, f);
    from = f;
    DVWPoint t = to;
    b->GetBorderPoint(window, from, t);
    to = t;
}

void DVBchClsRelShp::UpdateGeometry(DVWindow* window)
{
    // The old ends are kept so the children can be moved by the same change as the line.
    const DVWPoint oldOrigin = Origin, oldEnd = End;
    DVWPoint from = Origin, to = End;
    GetEndPoints(window, from, to);
    DVLineShape::SetBounds(from, to);
    TransformChildren(oldOrigin, oldEnd, Origin, End);
}

int DVBchClsRelShp::CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint&)
{
    if (!collection)
        return 0;
    // Creating starts only on a node. The origin is hooked to it, with a drag placeholder for the
    // far end, and snapped to the node's centre.
    DVShape* hit = collection->FindShape(window, Origin);
    DVNode* node = hit ? hit->AsNode() : nullptr;
    if (!node)
        return 0;
    DVEdge::Connect(node, DVDragEndNode());
    hit->GetCenter(Origin, window);
    return 1;
}

int DVBchClsRelShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    // The drag connection is undone first, so every early return leaves the edge unconnected. Only
    // a valid end node connects it again.
    DVNode* from = DVEdge::GetFrom();
    DVEdge::Disconnect();
    if (!collection || !from)
        return 0;
    DVShape* hit = collection->FindShape(window, End);
    DVNode* to = hit ? hit->AsNode() : nullptr;
    if (!to)
        return 0;
    if (!CanConnect(from, to, collection))
        return 0;
    DVEdge::Connect(from, to);
    UpdateGeometry(window);
    return 1;
}

// ---- drawing -------------------------------------------------------------------------------

DVBchClsRelShp::Look DVBchClsRelShp::Prepare()
{
    Look look;
    look.kind = Kind;
    if (Model) {
        // Kind is overwritten with the spec's kind, so the shape keeps the last kind it drew if it
        // is later used unlinked.
        look.kind = Kind = Model->GetKind();
        look.srcCard = Model->SrcCard.GetText() ? Model->SrcCard.GetText() : "";
        look.trgCard = Model->TrgCard.GetText() ? Model->TrgCard.GetText() : "";
        look.srcAccess = Model->SrcAccess;
        look.trgAccess = Model->TrgAccess;
        look.flags = Model->SpAttr;
        // A has relation shows a square at its end only when flag 0x100 is set, and the square is
        // filled when HasBy is 1. Unlinked, it shows none.
        if (look.kind == kRelHas)
            AdornEnd = (look.flags & 0x100) ? static_cast<uint8_t>(kAdornSquare | (Model->HasBy == 1 ? kAdornFilled : 0))
                                            : 0;
    } else if (look.kind == kRelHas) {
        AdornEnd = 0;
    }
    // The direction is recomputed because stroke and text placement both read it.
    ComputeDirection();
    return look;
}

void DVBchClsRelShp::GetDrawTools(DVDrawTools& tools)
{
    DVLineShape::GetDrawTools(tools);
    // Instantiation and metaclass lines get their own pen style, and the metaclass pen is also
    // grey and 2 wide. Every other kind gets the plain style.
    switch (GetDrawKind()) {
    case kRelInstantiation: tools.pen.style = static_cast<PEN_STYLE>(2); break;
    case kRelMetaclass:
        tools.pen.style = static_cast<PEN_STYLE>(0);
        tools.pen.color = kGrey;
        tools.pen.width = 2;
        break;
    default: tools.pen.style = static_cast<PEN_STYLE>(0); break;
    }
}

// Stroke i is centred 1500 + 500*i from End when atEnd is true, otherwise from Origin, and runs
// 750 to either side at right angles. For i = 2 the centre is 2500 along the line.
void DVBchClsRelShp::StrokePoints(bool atEnd, int i, DVWPoint& a, DVWPoint& b)
{
    DVWPoint along, half;
    ScaleDirection(along, kStrokeLength + kStrokeStep * i);
    const DVWPoint centre = atEnd ? End - along : Origin + along;
    ScaleDirection(half, kStrokeLength / 2);
    const DVWPoint perp(-half.v, half.h);
    a = centre - perp;
    b = centre + perp;
}

// The text is moved w/2 + 1000 along the line and the same distance to one side, and the rectangle
// is centred there. For a text 2000 wide, s = 2000, so the centre is 2000 along the line and 2000
// off it.
void DVBchClsRelShp::TextRectAt(DVWRect& out, const char* text, DVWindow* window, bool source)
{
    EndTextFont(window);
    const int32_t w = window->GetTextWidth(text, static_cast<int>(strlen(text)));
    const int32_t s = w / 2 + 1000;
    DVWPoint p;
    ScaleDirection(p, s);
    const DVWPoint q(-p.v, p.h);
    const DVWPoint c = source ? Origin + p - q : End - p - q;
    const int32_t h = window->GetLineHeight();
    out = DVWRect(c.h - w / 2, c.v - h / 2, c.h - w / 2 + w, c.v - h / 2 + h);
}

void DVBchClsRelShp::GetTextRect(DVWRect& out, const char* text, DVWindow* window)
{
    ComputeDirection();
    TextRectAt(out, text, window, true);
}

void DVBchClsRelShp::GetTrgTextRect(DVWRect& out, const char* text, DVWindow* window)
{
    ComputeDirection();
    TextRectAt(out, text, window, false);
}

void DVBchClsRelShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    if (!window)
        return;
    const Look look = Prepare();
    DVLineShape::DrawShape(window, clip);
    ComputeDirection();
    // Flag 0x80 turns on the access strokes, as many at each end as StrokeCount answers for that
    // end's access level.
    if (look.flags & 0x80) {
        DVWPoint a, b;
        for (int i = 0; i < StrokeCount(look.srcAccess); ++i) {
            StrokePoints(true, i, a, b);
            window->DrawLine(a, b);
            window->DrawLine(b, a);
        }
        for (int i = 0; i < StrokeCount(look.trgAccess); ++i) {
            StrokePoints(false, i, a, b);
            window->DrawLine(a, b);
            window->DrawLine(b, a);
        }
    }
    // Flag 0x40 shows the cardinalities in the pen's colour, with no opaque background. Each
    // baseline sits descent above the bottom of its rectangle, so the text fits the box TextRectAt
    // made.
    if (look.flags & 0x40) {
        DVDrawTools tools;
        window->GetDrawTools(&tools);
        tools.fore_color = tools.pen.color;
        tools.back_color = kWhite;
        tools.opaque_text = 0;
        window->SetDrawTools(tools);
        int32_t leading = 0, ascent = 0, descent = 0;
        window->GetFontMetrics(&leading, &ascent, &descent);
        DVWRect r;
        if (*look.srcCard) {
            TextRectAt(r, look.srcCard, window, true);
            window->DrawText(r.left, r.bottom - descent, look.srcCard, static_cast<int>(strlen(look.srcCard)));
        }
        if (*look.trgCard) {
            TextRectAt(r, look.trgCard, window, false);
            window->DrawText(r.left, r.bottom - descent, look.trgCard, static_cast<int>(strlen(look.trgCard)));
        }
    }
}

void DVBchClsRelShp::GetViewBounds(DVWRect& out, DVWindow* window)
{
    // The bounds are the line's own, grown by every stroke end and text corner that DrawShape
    // would paint, so invalidating them covers the whole look. The texts are added only when a
    // window is given, because measuring needs one.
    const Look look = Prepare();
    DVLineShape::GetViewBounds(out, window);
    ComputeDirection();
    auto grow = [&out](const DVWPoint& p) {
        out.left = std::min(out.left, p.h);
        out.right = std::max(out.right, p.h);
        out.top = std::min(out.top, p.v);
        out.bottom = std::max(out.bottom, p.v);
    };
    if (look.flags & 0x80) {
        DVWPoint a, b;
        for (int i = 0; i < StrokeCount(look.srcAccess); ++i) {
            StrokePoints(true, i, a, b);
            grow(a);
            grow(b);
        }
        for (int i = 0; i < StrokeCount(look.trgAccess); ++i) {
            StrokePoints(false, i, a, b);
            grow(a);
            grow(b);
        }
    }
    if ((look.flags & 0x40) && window) {
        DVWRect r;
        for (bool source : {true, false}) {
            const char* t = source ? look.srcCard : look.trgCard;
            if (!*t)
                continue;
            TextRectAt(r, t, window, source);
            grow(DVWPoint(r.left, r.top));
            grow(DVWPoint(r.right, r.bottom));
        }
    }
}

void RegisterBchRelShpClasses()
{
    // Registers the class once, however often it is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVBchClsRelShp>();
}

// ---- the specification dialog ---------------------------------------------------------------

DVCommand* DVBchClsRelShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    // The focus handler's typing history is dropped before anything else, even when no dialog
    // follows.
    if (window != nullptr)
        if (DVEventHandler* focus = window->GetFocusHandler())
            focus->ClearHistory();
    if (Model == nullptr || collection == nullptr || collection->GetDocument() == nullptr)
        return nullptr;
    DVLclEdge::Ends ends = Model->GetEnds();
    // Only relations between two non-category ends get the dialog, and only for a kind that has a
    // dialog resource.
    if (ends.from == nullptr || ends.to == nullptr || ends.from->GetType() == 30051 || ends.to->GetType() == 30051)
        return nullptr;
    if (DVBchClsRelDlg::ResourceFor(Model->GetKind()) == 0)
        return nullptr;
    DVWRect before;
    // The area before the edit is kept so that both the old and the new look are redrawn when the
    // dialog changed the spec.
    GetInvalidRect(before, window);
    char changed = 0;
    // The dialog edits the spec directly, read-only for a read-only document, and sets changed
    // when the user altered something.
    auto* dialog = new DVBchClsRelDlg(Model, collection->GetDocument()->IsReadOnly() != 0, &changed);
    if (dialog->Create() == 0) {
        delete dialog;
        return nullptr;
    }
    if (changed) {
        IncrementDocChangeCount();
        if (window != nullptr) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    // The edits are made in place, so no undo command is returned.
    return nullptr;
}
