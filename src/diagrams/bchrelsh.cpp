/*
 * Draws and edits the line that joins two class-diagram nodes as a relation. Each shape holds a
 * link to a relation model object: Inserted makes that object from the shape's Kind and connects
 * it to the end nodes' model objects, and Removed disconnects it and releases it. Drawing first
 * calls Prepare, which copies the model object's kind, cardinality texts, access values and flags
 * into a Look and updates the Has end decoration. Strokes and texts are then placed along the
 * line's direction. The name label is a text child kept in step with the model object's name by
 * UpdateNameLabel, and a double click opens the relation's dialog.
 */
#include "diagrams/bchrelsh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <memory>

#include "diagrams/bchclsrl.h"
#include "diagrams/bchreldg.h"
#include "drawing/drawdoc.h"
#include "foundation/error.h"
#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/persist_glue.h"
#include "framework/window.h"
#include "project/bchcls.h"
#include "project/bchmodel.h"
#include "repository/lcldb.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 15

namespace {

// Class code of this shape; IsA and DVBchRelKindTest use it to recognise relation shapes.
constexpr int kRelationShape = 72;
// Access strokes are kStrokeLength long, and stroke i sits kStrokeLength + kStrokeStep * i from
// its line end.
constexpr int32_t kStrokeLength = 1500;
constexpr int32_t kStrokeStep = 500;
constexpr COLOR kGrey = 0x09808080;
constexpr COLOR kWhite = 0x0BFFFFFF;
// Where a pending error of a refresh is reported, as the system has always numbered it.
constexpr int kRefreshReportLine = 634;

// Null is tolerated because several gestures receive a window that may be null.
void ClearFocusHistory(DVWindow* window)
{
    if (window != nullptr)
        window->ClearFocusHistory();
}

// Sets the font used for measuring and drawing the cardinality texts on the window's draw tools,
// so window must not be null.
void EndTextFont(DVWindow* window)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.font = DVFont{8, 8, 9};
    window->SetDrawTools(tools);
}

}  // namespace

DVBchClsRelShp::DVBchClsRelShp() { ZZconstructed(this); }

// A prototype's decorations follow its kind: Using gets a circle at the origin, Has a filled
// circle, and Inheritance, Instantiation and Metaclass a filled barbed end; Association gets none.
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

DVBchClsRelShp::DVBchClsRelShp(const DVBchClsRelShp& other)
    : DVEdge(other), DVLineShape(other), Link(other.Link), Kind(other.Kind)
{
    ZZconstructed(this);
}

DVBchClsRelShp::~DVBchClsRelShp() { ZZdestructed(this); }

DVShape* DVBchClsRelShp::Clone() { return new DVBchClsRelShp(*this); }

int DVBchClsRelShp::IsA(int classCode) { return IsKindOf(classCode, kRelationShape); }

// Answers the model object only when it is of relation type; any other held object counts as none.
DVBchClsRelSpec* DVBchClsRelShp::GetRel() const
{
    if (Link.Model == nullptr || Link.Model->GetType() != kKindRelation)
        return nullptr;
    return static_cast<DVBchClsRelSpec*>(static_cast<DVLclEdge*>(Link.Model));
}

void DVBchClsRelShp::SetModel(DVBchClsRelSpec* model)
{
    Link.Model = model;
    // Clearing the model keeps the previous LclId.
    Link.LclId = model ? model->LclId : Link.LclId;
}

uint8_t DVBchClsRelShp::GetDrawKind() const
{
    DVBchClsRelSpec* rel = GetRel();
    // The model object's kind wins over the shape's own Kind.
    return rel ? rel->GetKind() : Kind;
}

// ---- the model link ------------------------------------------------------------------------

DVLclObj* DVBchClsRelShp::MakeModel(DVShape* shape)
{
    auto* rel = new DVBchClsRelSpec;
    if (rel == nullptr)
        return nullptr;
    // The new relation takes its kind from the shape being inserted.
    rel->SetKind(static_cast<DVBchClsRelShp*>(shape)->Kind);
    return rel;
}

void DVBchClsRelShp::Inserted()
{
    DVShape::Inserted();
    // The model object must exist before Connected runs, since Connected reads it through GetRel.
    Link.Create(this, &DVBchClsRelShp::MakeModel);
    Connected();
}

void DVBchClsRelShp::Removed()
{
    DVShape::Removed();
    // Disconnects before releasing, because releasing may delete the model object.
    Disconnected();
    Link.Release(this);
}

void DVBchClsRelShp::RefreshFromModel()
{
    ResolveModelRef();
    UpdateNameLabel();
    // An error pending after the refresh is reported at debug level and cleared, so it does not
    // carry into the next operation.
    if (gError.IsPending()) {
        gError.Report(DV_ERR_PKG, DV_ERR_FILE, kRefreshReportLine, kDebugHigh);
        gError.Clear();
    }
}

// ---- the name label ------------------------------------------------------------------------

DVShape* DVBchClsRelShp::GetNameLabel() const { return FindChild(kShapeTagLabel); }

DVShape* DVBchClsRelShp::CreateNameLabel()
{
    DVShapeCollection* col = GetCollection();
    DVWindow* window = col ? col->GetWindow() : nullptr;
    auto* doc = col ? dynamic_cast<DVDrawDoc*>(col->GetDocument()) : nullptr;
    if (window == nullptr || doc == nullptr)
        return nullptr;
    // The shape GetTool answers is owned here: it is deleted when it is not a text shape.
    DVShape* label = doc->GetTool();
    if (label == nullptr)
        return nullptr;
    if (!label->IsA(kClsTextShape)) {
        delete label;
        return nullptr;
    }
    auto* text = static_cast<DVTextShape*>(label);
    text->Tag = kShapeTagLabel;
    text->EnsureMinimumSize(window);
    text->SetJustify(5);
    DVWRect bounds;
    GetBounds(bounds);
    text->SetLocation(bounds.Center());
    col->Add(text);
    AddChild(text);
    return text;
}

DVShape* DVBchClsRelShp::UpdateNameLabel()
{
    DVShape* label = GetNameLabel();
    DVBchClsRelSpec* rel = GetRel();
    // Without a model object there is no name to show, so the label is answered unchanged.
    if (rel == nullptr)
        return label;
    DVShapeCollection* col = GetCollection();
    DVWindow* window = col ? col->GetWindow() : nullptr;
    // Invalidated both before and after the change, so the old and the new extent of the label are
    // redrawn.
    if (window)
        InvalidateTree(window);
    std::unique_ptr<char[]> name(rel->GetNameText());
    if (name != nullptr && name[0] != '\0') {
        if (label == nullptr)
            label = CreateNameLabel();
        DVBchSetLabelText(label, name.get());
        if (label && window)
            label->UpdateLayout(window);
    } else if (label != nullptr && col != nullptr) {
        // A typing command on the label may still be in the history: it goes before the label does.
        ClearFocusHistory(window);
        // The label's children are detached first, then the label leaves its parent, the selection
        // and the collection before it is deleted.
        while (DVShape* c = label->GetFirstChild())
            c->RemoveFromParent();
        label->RemoveFromParent();
        col->Deselect(label, window);
        col->Remove(label);
        delete label;
        label = nullptr;
    }
    if (window)
        InvalidateTree(window);
    return label;
}

// ---- gestures ------------------------------------------------------------------------------

DVCommand* DVBchClsRelShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    ClearFocusHistory(window);
    DVDocument* doc = collection ? collection->GetDocument() : nullptr;
    if (GetRel() == nullptr || doc == nullptr || doc->IsReadOnly())
        return nullptr;
    // UpdateNameLabel answers null when the name is empty, so a label is created here to let
    // typing start on an unnamed relation.
    DVShape* label = UpdateNameLabel();
    if (label == nullptr)
        label = CreateNameLabel();
    return label ? DVBchNewTypingCommand(label, window, collection) : nullptr;
}

void DVBchClsRelShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    if (child == nullptr || child->Tag != kShapeTagLabel)
        return;
    DVBchClsRelSpec* rel = GetRel();
    std::unique_ptr<char[]> text(DVBchGetLabelText(child));
    // Empty text is ignored here; the name is cleared only in ChildRemoved, when the label itself
    // goes.
    if (rel == nullptr || text == nullptr || text[0] == '\0')
        return;
    // Typed on the canvas, the name follows the rule of every name field, told once; the label
    // shows what is stored.
    rel->SetNameString(DVBchTakeTypedName(child).c_str(), '\n');
}

void DVBchClsRelShp::ChildRemoved(DVShape* child)
{
    if (child == nullptr || child->Tag != kShapeTagLabel)
        return;
    if (DVBchClsRelSpec* rel = GetRel())
        rel->SetNameString("", '\n');
}

DVCommand* DVBchClsRelShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    ClearFocusHistory(window);
    DVBchClsRelSpec* rel = GetRel();
    // A shape without a model object ends here once DVBchTellUnheldShape answers true.
    if (rel == nullptr && DVBchTellUnheldShape(this))
        return nullptr;
    DVDocument* doc = collection ? collection->GetDocument() : nullptr;
    // Kinds above Inheritance have no dialog.
    if (rel == nullptr || doc == nullptr || GetDrawKind() > kRelInheritance)
        return nullptr;
    const DVLclEdge::Ends ends = rel->GetEnds();
    // Both ends must be connected and neither may be a category.
    if (ends.from == nullptr || ends.to == nullptr || ends.from->GetType() == kKindCategory ||
        ends.to->GetType() == kKindCategory)
        return nullptr;
    // The extent before the dialog is kept so that both the old and the new extent are redrawn
    // when the relation changes.
    DVWRect before;
    GetInvalidRect(before, window);
    if (RunDialog(rel, doc->IsReadOnly())) {
        IncrementDocChangeCount();
        UpdateNameLabel();
        if (window) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    return nullptr;
}

int DVBchClsRelShp::RunDialog(DVBchClsRelSpec* rel, int readOnly)
{
    // ResourceFor answers 0 for a kind without a dialog, so no dialog is made.
    if (DVBchClsRelDlg::ResourceFor(rel->GetKind()) == 0)
        return 0;
    char changed = 0;
    auto* dialog = new DVBchClsRelDlg(rel, readOnly != 0, &changed);
    if (dialog->Create() == 0) {
        delete dialog;
        return 0;
    }
    // The dialog writes its outcome through the pointer to changed, which is read as soon as
    // Create returns.
    return changed != 0;
}

// ---- connecting ----------------------------------------------------------------------------

void DVBchRelKindTest::ApplyEdge(DVEdge* edge, DVNode* other)
{
    // NotFound at 0 means a blocking edge has already been found; only edges that reach To are
    // considered.
    if (NotFound == 0 || other != To || edge == nullptr)
        return;
    DVShape* shape = edge->GetShape();
    // A new Association is refused beside any edge between the two nodes, in either direction.
    if (Kind == kRelAssociation) {
        NotFound = 0;
        return;
    }
    // An existing Association between the nodes blocks a new relation of any kind.
    if (shape && shape->IsA(kRelationShape) && static_cast<DVBchClsRelShp*>(shape)->GetDrawKind() == kRelAssociation) {
        NotFound = 0;
        return;
    }
    // Otherwise any edge that runs from From to To blocks, whatever its kind.
    DVEdgeEnds ends = edge->GetEnds();
    if (ends.from == From && ends.to == To)
        NotFound = 0;
}

int DVBchClsRelShp::CanConnect(DVNode* from, DVNode* to, DVShapeCollection* collection)
{
    // A relation from a node to itself is refused without a message.
    if (from == to)
        return 0;
    const uint8_t kind = GetDrawKind();
    if (collection) {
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
    // A temporary model object of the drawn kind applies the model's own connection rules to the
    // two ends and is then deleted.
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
    DVBchClsRelSpec* Model = GetRel();
    // Returns when the model object is already connected, so a second call does not join it again.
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
    auto isNode = [](DVLclObj* m) { return m->GetType() == kKindClass || m->GetType() == kKindCategory; };
    if (!isNode(ma) || !isNode(mb))
        return;
    Model->Connect(static_cast<DVLclNode*>(ma), static_cast<DVLclNode*>(mb));
}

void DVBchClsRelShp::Disconnected()
{
    if (DVBchClsRelSpec* rel = GetRel())
        rel->Disconnect();
}

void DVBchClsRelShp::GetEndPoints(DVWindow* window, DVWPoint& from, DVWPoint& to)
{
    DVShape* a = nullptr;
    DVShape* b = nullptr;
    GetEndShapes(a, b);
    if (!a || !b)
        return;
    // Both centres are taken first; the start's border point aims at the end's centre, then the
    // end's border point aims at the start's border point.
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
    // The old ends are kept so that TransformChildren can move the label and the other children
    // from the old line to the new one.
    const DVWPoint oldOrigin = Origin, oldEnd = End;
    DVWPoint from = Origin, to = End;
    GetEndPoints(window, from, to);
    DVLineShape::SetBounds(from, to);
    TransformChildren(oldOrigin, oldEnd, Origin, End);
}

int DVBchClsRelShp::CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point)
{
    ClearFocusHistory(window);
    if (!collection)
        return 0;
    DVShape* hit = collection->FindShape(window, point);
    DVNode* node = hit ? hit->AsNode() : nullptr;
    if (!node || !DVBchStoreHasIdsToLink(collection))
        return 0;
    // The start is connected to a drag placeholder until the end is chosen; Origin starts at the
    // hit node's centre.
    DVEdge::Connect(node, DVDragEndNode());
    hit->GetCenter(Origin, window);
    return 1;
}

int DVBchClsRelShp::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    DVNode* from = DVEdge::GetFrom();
    // The placeholder connection is always dropped, so on any refusal the shape is left
    // unconnected.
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
    // Look stays at its defaults without a model object; its texts point into the model object's
    // text fields.
    Look look;
    look.kind = Kind;
    if (DVBchClsRelSpec* Model = GetRel()) {
        // Drawing also writes the model object's kind back into Kind, so the shape's stored kind
        // follows the model.
        look.kind = Kind = Model->GetKind();
        look.srcCard = Model->SrcCard.GetText() ? Model->SrcCard.GetText() : "";
        look.trgCard = Model->TrgCard.GetText() ? Model->TrgCard.GetText() : "";
        look.srcAccess = Model->SrcAccess;
        look.trgAccess = Model->TrgAccess;
        look.flags = Model->SpAttr;
        // For Has, flag 0x100 shows a square end, filled when HasBy is 1; without that flag, or
        // without a model object, there is no end decoration.
        if (look.kind == kRelHas)
            AdornEnd = (look.flags & 0x100) ? static_cast<uint8_t>(kAdornSquare | (Model->HasBy == 1 ? kAdornFilled : 0))
                                            : 0;
    } else if (look.kind == kRelHas) {
        AdornEnd = 0;
    }
    ComputeDirection();
    return look;
}

void DVBchClsRelShp::GetDrawTools(DVDrawTools& tools)
{
    DVLineShape::GetDrawTools(tools);
    // Instantiation gets pen style 2 and Metaclass a grey pen of width 2; every other kind uses
    // style 0.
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

void DVBchClsRelShp::StrokePoints(bool atEnd, int i, DVWPoint& a, DVWPoint& b)
{
    DVWPoint along, half;
    // Stroke i lies 1500, 2000 or 2500 along the line for i = 0, 1, 2, measured back from End or
    // forward from Origin.
    ScaleDirection(along, kStrokeLength + kStrokeStep * i);
    const DVWPoint centre = atEnd ? End - along : Origin + along;
    ScaleDirection(half, kStrokeLength / 2);
    // (-v, h) turns the half-length vector by a right angle, so a and b lie 750 on either side of
    // the line, if ScaleDirection gives that length.
    const DVWPoint perp(-half.v, half.h);
    a = centre - perp;
    b = centre + perp;
}

void DVBchClsRelShp::TextRectAt(DVWRect& out, const char* text, DVWindow* window, bool source)
{
    EndTextFont(window);
    const int32_t w = window->GetTextWidth(text, static_cast<int>(strlen(text)));
    // The text is centred w/2 + 1000 along the line and the same distance to its side; for
    // example, w = 2000 puts the centre 2000 along and 2000 aside, and the rectangle spans from
    // centre - 1000 to centre + 1000.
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
    // Flag 0x80 draws the access strokes, one per access value and at most three (StrokeCount maps
    // 5 to 3).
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
    // Flag 0x40 draws the cardinality texts, when at least one of them is non-empty.
    if ((look.flags & 0x40) && (*look.srcCard || *look.trgCard)) {
        DVDrawTools tools;
        window->GetDrawTools(&tools);
        // Texts take the pen's colour on a white background and are not drawn opaque.
        tools.fore_color = tools.pen.color;
        tools.back_color = kWhite;
        tools.opaque_text = 0;
        window->SetDrawTools(tools);
        // The descent of the end texts' own font: the line's tools carry no font of their own.
        EndTextFont(window);
        int32_t leading = 0, ascent = 0, descent = 0;
        window->GetFontMetrics(&leading, &ascent, &descent);
        DVWRect r;
        if (*look.srcCard) {
            TextRectAt(r, look.srcCard, window, true);
            // The baseline sits at the rectangle's bottom minus the descent, so descenders stay
            // inside the rectangle.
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
    const Look look = Prepare();
    DVLineShape::GetViewBounds(out, window);
    ComputeDirection();
    auto grow = [&out](const DVWPoint& p) {
        out.left = std::min(out.left, p.h);
        out.right = std::max(out.right, p.h);
        out.top = std::min(out.top, p.v);
        out.bottom = std::max(out.bottom, p.v);
    };
    // The view bounds grow to cover every stroke end and text corner that DrawShape paints, so
    // invalidation reaches them.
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
    // Text extents need a window for measuring, so without one only the line and the strokes
    // count.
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
    // Repeat calls do nothing after the first registration.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVBchClsRelShp>();
}
