/*
 * Implements the class shape of class diagrams and the shared cloud outline it is drawn with. A
 * shape is tied to its DVBchClsSpec through Link: Inserted creates or binds the model (MakeModel
 * makes a new class with the shape's Kind), Removed releases it, and ResolveModelRef rebinds it
 * after loading. RefreshFromModel pulls name and kind from the model (and, for imported classes,
 * from the export record) into the label and the shape's Kind copy, which GetDrawKind falls back
 * on when no model is held. Clicks, typing and the specification dialog push edits back to the
 * model and then repaint every other shape of the same class. When the shape is the child of a
 * relation, FollowRelation stores the dashed line's ends in Origin and End, which MoveBy,
 * GetInvalidRect and DrawShape read.
 */
#include "diagrams/bchclssh.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "framework/appl.h"
#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/persist_glue.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "framework/shptool.h"
#include "framework/window.h"
#include "project/bchcls.h"
#include "diagrams/bchclsdl.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchspcdg.h"
#include "foundation/error.h"
#include "shapes/absrect.h"
#include "shapes/line.h"
#include "drawing/drawdoc.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"
#include "shapes/shputil.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 15

namespace {

// Where a pending error of a refresh is reported, as the system has always numbered it.
constexpr int kRefreshReportLine = 402;
// Half the side of the square a palette prototype starts from, so it spans point ± 5000 before
// ConstrainPoint adjusts the corners.
constexpr int32_t kPrototypeHalfSize = 5000;
// Length in world units of each dash and of each gap of the association class line; DrawShape
// steps by twice this.
constexpr int32_t kAssociationDash = 500;

// Truncates toward zero, so -2.7 becomes -2 and 2.7 becomes 2.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// The segment from a to b crosses the horizontal or vertical edge properly; the crossing in out.
bool CrossesEdge(const DVWPoint& a, const DVWPoint& b, const DVWPoint& e1, const DVWPoint& e2, DVWPoint& out)
{
    // Both segments are temporary shapes with no owner; only the result code 7 counts as a
    // crossing, and any other code answers false.
    DVLineShape seg(a, b, nullptr);
    DVLineShape edge(e1, e2, nullptr);
    return seg.Intersect(&edge, &out, nullptr, nullptr) == 7;
}

void ClearFocusHistory(DVWindow* window)
{
    // A null window is tolerated, and so is a window without a focus handler.
    if (window == nullptr)
        return;
    if (DVEventHandler* focus = window->GetFocusHandler())
        focus->ClearHistory();
}

}  // namespace

// ---- the cloud ------------------------------------------------------------------------------

void DVBchCloudOutline::GeneratePoints()
{
    // The outline's points in outline coordinates; the last repeats the first so the polygon
    // closes, and the count passed on comes from the array's size.
    static const DVWPoint raw[] = {
        DVWPoint(6000, 35000),  DVWPoint(15000, 23000), DVWPoint(23000, 12000), DVWPoint(45000, 15000),
        DVWPoint(54000, 9000),  DVWPoint(66000, 16000), DVWPoint(80000, 21000), DVWPoint(75000, 36000),
        DVWPoint(74000, 52000), DVWPoint(57000, 53000), DVWPoint(30000, 62000), DVWPoint(24000, 47000),
        DVWPoint(6000, 35000),
    };
    SetRawPoints(raw, static_cast<int>(sizeof raw / sizeof raw[0]));
}

DVBchCloudOutline& DVBchCloudOutline::Get()
{
    // Built on the first call and then shared, so GetOutline of every class shape answers the same
    // object.
    static DVBchCloudOutline outline;
    return outline;
}

// ---- construction ---------------------------------------------------------------------------

DVBchClsShp::DVBchClsShp()
{
    // Each of the three constructors here ends with ZZconstructed, matched by ZZdestructed in the
    // destructor.
    ZZconstructed(this);
}

DVBchClsShp::DVBchClsShp(const DVWPoint& point, uint8_t kind)
    : DVFstPgonShape(point - DVWPoint(kPrototypeHalfSize, kPrototypeHalfSize),
                     point + DVWPoint(kPrototypeHalfSize, kPrototypeHalfSize), nullptr),
      Kind(kind)
{
    // The corners are copied out, adjusted by ConstrainPoint and stored back into MathRect.
    DVWPoint topLeft = MathRect.TopLeft();
    DVWPoint bottomRight = MathRect.BottomRight();
    ConstrainPoint(topLeft, bottomRight);
    MathRect.Set(topLeft, bottomRight);
    SetPenStyle(2);
    // The fill is set at creation for a metaclass; GetDrawTools also imposes it at draw time from
    // the model's kind.
    if (kind == kBchMetaclass)
        SetBrushColor(kBchMetaclassColor);
    // The label's area starts 1000 units right of and 1500 units below the bounds' top left
    // corner.
    DVBchAddNameLabel(this, DVWRect(MathRect.left + 1000, MathRect.top + 1500, MathRect.right, MathRect.bottom),
                      1);
    ZZconstructed(this);
}

DVBchClsShp::DVBchClsShp(const DVBchClsShp& other)
    : DVNode(other), DVFstPgonShape(other), Origin(other.Origin), End(other.End), Link(other.Link), Kind(other.Kind)
{
    ZZconstructed(this);
}

DVBchClsShp::~DVBchClsShp()
{
    ZZdestructed(this);
}

DVShape* DVBchClsShp::Clone()
{
    return new DVBchClsShp(*this);
}

int DVBchClsShp::IsA(int classCode)
{
    return IsKindOf(classCode, kClsBchClsShp);
}

// ---- the model ------------------------------------------------------------------------------

DVBchClsSpec* DVBchClsShp::GetClass()
{
    // An unresolved link or a model object of another type both answer null, so the downcast
    // through DVLclNode only happens for a class.
    if (Link.Model == nullptr || Link.Model->GetType() != kKindClass)
        return nullptr;
    return static_cast<DVBchClsSpec*>(static_cast<DVLclNode*>(Link.Model));
}

uint8_t DVBchClsShp::GetDrawKind()
{
    DVBchClsSpec* cls = GetClass();
    // With a model held its kind wins; a prototype or unresolved shape draws with its own Kind,
    // which UpdateNameLabel keeps in step with the model.
    return cls != nullptr ? cls->GetKind() : Kind;
}

DVLclObj* DVBchClsShp::MakeModel(DVShape* shape)
{
    auto* cls = new DVBchClsSpec;
    if (cls == nullptr)
        return nullptr;
    // Factory handed to Link.Create: the new class takes the palette shape's kind.
    cls->SetKind(static_cast<DVBchClsShp*>(shape)->Kind);
    return cls;
}

DVCommand* DVBchClsShp::NewShapeCommand(DVWindow* window, DVShapeCollection* collection)
{
    // Without free ids in the store no command is made and null is answered.
    if (!DVBchStoreHasIdsToLink(collection))
        return nullptr;
    return DVFstPgonShape::NewShapeCommand(window, collection);
}

void DVBchClsShp::Inserted()
{
    DVShape::Inserted();
    // The base class is told first, then the link is created or bound, using MakeModel when a new
    // class is needed.
    Link.Create(this, &DVBchClsShp::MakeModel);
}

void DVBchClsShp::Removed()
{
    DVShape::Removed();
    Link.Release(this);
}

void DVBchClsShp::RefreshFromModel()
{
    // The imported refresh runs first so the label shows the exported name and kind; an error
    // raised by either step is reported once and cleared so it does not leak into later work.
    RefreshImported();
    UpdateNameLabel();
    if (gError.IsPending()) {
        gError.Report(DV_ERR_PKG, DV_ERR_FILE, kRefreshReportLine, kDebugHigh);
        gError.Clear();
    }
}

void DVBchClsShp::RefreshImported()
{
    // The link is resolved before GetClass reads it; only imported classes go further.
    ResolveModelRef();
    DVBchClsSpec* cls = GetClass();
    if (cls == nullptr || cls->Access != kBchAccessImported)
        return;
    DVBchLinkEnv env;
    if (!DVBchGetLinkEnv(this, env) || env.prjData == nullptr)
        return;
    // A missing export record leaves the class as it stands.
    RefCntObj rec = env.prjData->GetObj(cls->ExpId, kObjTypeExpObj);
    if (rec.Get() == nullptr)
        return;
    auto* exp = static_cast<DVExpObjRecData*>(static_cast<DVObjRecData*>(rec.Get()));
    // Null names are treated as empty so strcmp never receives null.
    std::unique_ptr<char[]> name(cls->GetStoredNameText());
    const char* held = name != nullptr ? name.get() : "";
    const char* expName = exp->ExpName.CStr() != nullptr ? exp->ExpName.CStr() : "";
    // The class stores the exported name by the rule of names: a record that holds it otherwise
    // (written by an older program) names the class already taken.
    const std::string taken = NameAsGiven(expName);
    // A rename needs all three: the held name differs from the exported one, the name as given is
    // not empty, and it differs from the held name; e.g. held "A", exported "a", NameAsGiven("a")
    // == "A" leaves the class alone.
    if (std::strcmp(held, expName) != 0 && !taken.empty() && taken != held) {
        cls->SetNameString(expName, '\n');
        IncrementDocChangeCount();
    }
    // The kind is the export's Attr0 cut to 8 bits; each change counts as a document change.
    if (cls->GetKind() != static_cast<uint8_t>(exp->Attr0)) {
        cls->SetKind(static_cast<uint8_t>(exp->Attr0));
        IncrementDocChangeCount();
    }
}

DVShape* DVBchClsShp::GetNameLabel()
{
    return FindChild(kShapeTagLabel);
}

DVShape* DVBchClsShp::UpdateNameLabel()
{
    DVShape* label = GetNameLabel();
    DVBchClsSpec* cls = GetClass();
    // The label is answered even when no class is held, so callers can still use it.
    if (label == nullptr || cls == nullptr)
        return label;
    DVShapeCollection* col = GetCollection();
    DVWindow* window = col != nullptr ? col->GetWindow() : nullptr;
    // The tree is invalidated before and after, so both the old and the new label area are
    // repainted.
    if (window != nullptr)
        InvalidateTree(window);
    std::unique_ptr<char[]> name(cls->GetNameText());
    // A null or empty model name leaves the label text unchanged.
    if (name != nullptr && name[0] != '\0')
        DVBchSetLabelText(label, name.get());
    if (cls->Access == kBchAccessImported) {
        DVDrawTools t;
        InitDefaultDrawTools(t);
        label->GetDrawTools(t);
        // Bit 2 of the font style is added only when missing, keeping the other bits.
        if ((t.font.FontStyle & 2) == 0)
            label->SetFontStyle(t.font.FontStyle | 2);
    }
    // The shape's copy follows the model so GetDrawKind and the stored image agree with it.
    Kind = cls->GetKind();
    if (window != nullptr)
        InvalidateTree(window);
    return label;
}

// A class renamed through one of its shapes (typing in place, its specification) is one class:
// the diagrams that show it elsewhere (several shapes made by Attach Class, other diagrams of the
// category) must show the new name at once, as the model and a print made now do.
void DVBchClsShp::UpdateOtherShapes()
{
    DVBchClsSpec* cls = GetClass();
    if (cls == nullptr || gApp == nullptr)
        return;
    struct OtherShapes : DVShapeFunctor {
        DVBchClsSpec* cls = nullptr;
        DVBchClsShp* self = nullptr;
        void Apply(DVShape* s) override
        {
            // The shape itself, shapes of other types and shapes of other classes are skipped.
            if (s == self || !s->IsA(kClsBchClsShp))
                return;
            auto* other = static_cast<DVBchClsShp*>(s);
            if (other->GetClass() != cls)
                return;
            other->UpdateNameLabel();
            DVShapeCollection* col = other->GetCollection();
            DVShape* compartment = other->FindChild(kShapeTagCompartment);
            // The compartment is placed again only when the shape has a window and the child
            // really is a compartment.
            if (col != nullptr && col->GetWindow() != nullptr && compartment != nullptr &&
                compartment->IsA(kClsBchCompartment))
                static_cast<DVBchCompartment*>(compartment)->Place(col->GetWindow());
        }
    } others;
    others.cls = cls;
    others.self = this;
    DVTopLevelTreeFilter everyShape(others);
    // Each child of the application that is a drawing document with a drawing is walked; other
    // children fail the dynamic_cast.
    for (DVEventHandler* c = gApp->FirstChild(); c != nullptr; c = gApp->NextChild(c)) {
        auto* doc = dynamic_cast<DVDrawDoc*>(c);
        if (doc != nullptr && doc->GetDrawing() != nullptr)
            doc->GetDrawing()->ForEach(everyShape);
    }
}

bool DVBchClsShp::IsReadOnlyDoc()
{
    DVShapeCollection* col = GetCollection();
    DVDocument* doc = col != nullptr ? col->GetDocument() : nullptr;
    return doc == nullptr || doc->IsReadOnly();
}

// ---- gestures -------------------------------------------------------------------------------

DVCommand* DVBchClsShp::ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection)
{
    // A detached or read-only document starts no editing.
    if (collection == nullptr || collection->GetDocument() == nullptr || collection->GetDocument()->IsReadOnly())
        return nullptr;
    // The first child under the point decides: the label starts name typing, the compartment
    // starts its own typing; any other hit, or none, answers null.
    for (DVShape* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
        if (c->HitTest(window, point) == nullptr)
            continue;
        if (c->Tag == kShapeTagLabel)
            return NewTypingCommand(window, collection);
        if (c->Tag == kShapeTagCompartment) {
            ClearFocusHistory(window);
            DVShape* compartment = FindChild(kShapeTagCompartment);
            return compartment != nullptr ? compartment->NewTypingCommand(window, collection) : nullptr;
        }
    }
    return nullptr;
}

DVCommand* DVBchClsShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    DVBchClsSpec* cls = GetClass();
    if (cls == nullptr || collection == nullptr || collection->GetDocument() == nullptr ||
        collection->GetDocument()->IsReadOnly())
        return nullptr;
    // An imported class's name comes from its export record, so editing is refused with a message.
    if (cls->Access == kBchAccessImported) {
        xvt_dm_post_error("Cannot edit name of imported class");
        return nullptr;
    }
    // The label is refreshed first so typing starts from the model's current name.
    DVShape* label = UpdateNameLabel();
    return label != nullptr ? DVBchNewTypingCommand(label, window, collection) : nullptr;
}

void DVBchClsShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    DVShapeCollection* col = GetCollection();
    if (col == nullptr || child == nullptr)
        return;
    if (child->Tag == kShapeTagLabel) {
        DVBchClsSpec* cls = GetClass();
        std::unique_ptr<char[]> text(DVBchGetLabelText(child));
        // Typed on the canvas, the name follows the rule of every name field, told once.
        const std::string name = text != nullptr ? NameAsTyped(text.get()) : std::string();
        // An empty name after NameAsTyped leaves the class's name unchanged; an exported class
        // also updates its export.
        if (cls != nullptr && !name.empty()) {
            cls->SetNameString(name.c_str(), '\n');
            if (cls->Access == kBchAccessExported)
                cls->UpdateExport();
        }
        // An emptied label gets the class's name back.
        UpdateNameLabel();
        UpdateOtherShapes();
    }
    // The compartment is placed again under the (possibly taller) name, the old and new area
    // repainted.
    DVShape* compartment = FindChild(kShapeTagCompartment);
    // This runs for a change in any child, not only the label.
    if (col->GetWindow() != nullptr && compartment != nullptr && compartment->IsA(kClsBchCompartment))
        static_cast<DVBchCompartment*>(compartment)->Place(col->GetWindow());
}

DVCommand* DVBchClsShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    ClearFocusHistory(window);
    DVBchClsSpec* cls = GetClass();
    // An unlinked shape answers null, whatever DVBchTellUnheldShape answers.
    if (cls == nullptr && DVBchTellUnheldShape(this))
        return nullptr;
    if (cls == nullptr || collection == nullptr)
        return nullptr;
    DVBchLinkEnv env;
    if (!DVBchGetLinkEnv(this, env) || env.prjData == nullptr)
        return nullptr;
    int readOnly = env.doc->IsReadOnly();
    RefCntObj holder;
    // An imported class opens its exported original, always read-only; a writable document first
    // brings its local copy in line with the original.
    if (cls->Access == kBchAccessImported) {
        DVBchClsSpec* original = cls->GetExportedClass(holder);
        if (original == nullptr) {
            xvt_dm_post_error("Imported class no longer exists");
            return nullptr;
        }
        if (!readOnly && !cls->IsEqual(*original)) {
            cls->Assign(*original);
            IncrementDocChangeCount();
        }
        cls = original;
        readOnly = 1;
    }
    // Shift with the double click opens the class's header and body instead of the dialog.
    if (gEventShift) {
        cls->OpenHeader();
        cls->OpenBody();
        return nullptr;
    }
    // The area is taken before the dialog so that a kind change that adds or drops shadow or box
    // also repaints the old area.
    DVWRect before;
    GetInvalidRect(before, window);
    char changed = 0;
    auto* dialog = new DVBchClsSpecDlg(cls, readOnly != 0, &changed);
    // Only a dialog whose Create answers 0 is deleted here.
    if (dialog->Create() == 0) {
        delete dialog;
        return nullptr;
    }
    if (changed) {
        IncrementDocChangeCount();
        UpdateNameLabel();
        UpdateOtherShapes();
        if (window != nullptr) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    return nullptr;
}

void DVBchClsShp::AttachClass()
{
    DVBchClsSpec* cls = GetClass();
    DVShapeCollection* col = GetCollection();
    if (cls == nullptr || col == nullptr || col->GetWindow() == nullptr)
        return;
    DVBchLinkEnv env;
    if (!DVBchGetLinkEnv(this, env) || env.prjData == nullptr)
        return;
    ClearFocusHistory(col->GetWindow());
    // A class whose aZZeDVLclGraph is set is refused with a message before the read-only check.
    if (cls->aZZeDVLclGraph != nullptr) {
        xvt_dm_post_error("Delete all relations before attaching to another class");
        return;
    }
    if (env.doc->IsReadOnly())
        return;
    DVWindow* window = col->GetWindow();
    DVWRect before;
    GetInvalidRect(before, window);
    RefCntObj prjHandle;
    DVBchGetPrjData(this, prjHandle);
    DVBchClsSpec* chosen = nullptr;
    auto* dialog = new DVBchAttachClsDlg(&chosen, env.lclDBHandle, prjHandle);
    if (dialog->Create() == 0) {
        delete dialog;
        return;
    }
    // A cancelled dialog or the same class changes nothing.
    if (chosen == nullptr || chosen == cls)
        return;
    // The new class learns of this shape before the old link is released and Link is pointed at
    // the chosen class and its LclId.
    chosen->AddShpAddr(env.docId, Link.ShpId);
    Link.Release(this);   // the old class goes when no shape shows it any more
    Link.Model = chosen;
    Link.LclId = chosen->LclId;
    // An imported choice is brought up to date with its export before the label is refreshed.
    if (chosen->Access == kBchAccessImported) {
        RefCntObj holder;
        DVBchClsSpec* original = chosen->GetExportedClass(holder);
        if (original != nullptr && !chosen->IsEqual(*original))
            chosen->Assign(*original);
    }
    // The shape names another class now: a save of the group must write it.
    IncrementDocChangeCount();
    UpdateNameLabel();
    window->Invalidate(&before);
    Invalidate(window);
}

// ---- geometry -------------------------------------------------------------------------------

void DVBchClsShp::GetLocation(DVWPoint& out)
{
    out = MathRect.Center();
}

DVWRect DVBchClsShp::GetParamBoxRect()
{
    const DVWRect& r = MathRect;
    double w = static_cast<double>(r.right) - r.left;
    double h = static_cast<double>(r.bottom) - r.top;
    // E.g. bounds 0,0 to 10000,6000 give the box 6500,-780 to 10500,1140: it juts out above and to
    // the right.
    return DVWRect(Trunc(r.left + 0.65 * w), Trunc(r.top - 0.13 * h), Trunc(r.left + 1.05 * w),
                   Trunc(r.top + 0.19 * h));
}

DVWRect DVBchClsShp::GetShadowRect()
{
    const DVWRect& r = MathRect;
    double w = static_cast<double>(r.right) - r.left;
    double h = static_cast<double>(r.bottom) - r.top;
    // The shadow is the bounds moved by 5% of width and height, e.g. (500, 300) for 10000 by 6000.
    return r + DVWPoint(Trunc(0.05 * w), Trunc(0.05 * h));
}

void DVBchClsShp::GetViewBounds(DVWRect& out, DVWindow*)
{
    out = MathRect;
    uint8_t kind = GetDrawKind();
    // The shadow and parameter box of the drawn kind are added so repaints cover them.
    if (HasShadow(kind))
        out |= GetShadowRect();
    if (HasParamBox(kind))
        out |= GetParamBoxRect();
}

void DVBchClsShp::GetInvalidRect(DVWRect& out, DVWindow* window)
{
    GetViewBounds(out, window);
    // An association class also covers both ends of its dashed line.
    if (HasRelationParent()) {
        for (const DVWPoint* p : {&Origin, &End}) {
            out.left = std::min(out.left, p->h);
            out.right = std::max(out.right, p->h);
            out.top = std::min(out.top, p->v);
            out.bottom = std::max(out.bottom, p->v);
        }
    }
    if (window == nullptr)
        return;
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    GetDrawTools(tools);
    // The pen width in device terms is rounded and clamped to a short, then a fixed margin is
    // added.
    int32_t d = RoundHalfAway(static_cast<float>(tools.pen.width) * window->GetHorzMag());
    window->OutsetByPixels(out, ClampShort(d), ClampShort(d));
    window->OutsetByPixels(out, kRepaintMarginPx, kRepaintMarginPx);
}

void DVBchClsShp::GetDrawTools(DVDrawTools& tools)
{
    DVFstPgonShape::GetDrawTools(tools);
    // The model's metaclass kind overrides any brush colour the shape holds.
    if (GetDrawKind() == kBchMetaclass)
        tools.brush.color = kBchMetaclassColor;
}

void DVBchClsShp::MoveBy(const DVWPoint& delta)
{
    DVFstPgonShape::MoveBy(delta);
    // The dashed line's ends move with the shape, without a FollowRelation.
    Origin += delta;
    End += delta;
}

void DVBchClsShp::SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight)
{
    DVFstPgonShape::SetBounds(topLeft, bottomRight);
    // A resize recomputes the line's ends.
    FollowRelation();
}

int DVBchClsShp::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    // With a parameter box, the box's top edge and then its right edge are tried from the centre;
    // the first crossing wins, else the cloud's outline decides.
    if (HasParamBox(GetDrawKind())) {
        DVWRect box = GetParamBoxRect();
        DVWPoint c = MathRect.Center();
        if (CrossesEdge(c, toward, box.TopLeft(), box.TopRight(), out))
            return 1;
        if (CrossesEdge(c, toward, box.TopRight(), box.BottomRight(), out))
            return 1;
    }
    return DVFstPgonShape::GetBorderPoint(window, toward, out);
}

bool DVBchClsShp::HasRelationParent()
{
    DVShape* parent = GetParent();
    return parent != nullptr && parent->IsA(kClsBchClsRelShp);
}

void DVBchClsShp::FollowRelation()
{
    DVShapeCollection* col = GetCollection();
    if (!HasRelationParent() || col == nullptr || col->GetWindow() == nullptr)
        return;
    DVWindow* window = col->GetWindow();
    DVShape* rel = GetParent();
    DVWPoint relCentre, centre;
    rel->GetCenter(relCentre, window);
    DVShape::GetCenter(centre, window);
    // If a border point is not found, the matching centre is used instead.
    DVWPoint o = centre, e = relCentre;
    if (GetBorderPoint(window, relCentre, o))
        Origin = o;
    else
        Origin = centre;
    if (rel->GetBorderPoint(window, centre, e))
        End = e;
    else
        End = relCentre;
}

// ---- nesting --------------------------------------------------------------------------------

void DVBchClsShp::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // Only a top-level shape is nested: onto a class, or onto a relation whose kind is 0, which
    // also places the line; other targets are ignored.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVWPoint c;
    DVShape::GetCenter(c, window);
    DVShape* target = collection->FindDropTarget(window, c, this);
    if (target == nullptr)
        return;
    if (target->IsA(kClsBchClsShp)) {
        target->AddChild(this);
        return;
    }
    if (target->IsA(kClsBchClsRelShp) && DVBchRelationKind(target) == 0) {
        target->AddChild(this);
        FollowRelation();
    }
}

void DVBchClsShp::Dropped(DVWindow* window, DVShapeCollection* collection)
{
    // The line is placed first; a class nested in a class may leave it, a relation child stays,
    // and a top-level shape may nest in the class under its centre.
    FollowRelation();
    DVShape* parent = GetParent();
    if (parent != nullptr) {
        if (parent->IsA(kClsBchClsShp))
            DropOff(window, collection);
        return;
    }
    if (collection == nullptr)
        return;
    DVWPoint c;
    DVShape::GetCenter(c, window);
    DVShape* target = collection->FindDropTarget(window, c, this);
    if (target != nullptr && target->IsA(kClsBchClsShp))
        target->AddChild(this);
}

void DVBchClsShp::DropOff(DVWindow* window, DVShapeCollection*)
{
    DVShape* parent = GetParent();
    if (parent == nullptr)
        return;
    DVWPoint c;
    DVShape::GetCenter(c, window);
    // The shape is taken out of its parent once its centre no longer hits the parent.
    if (parent->HitTest(window, c) == nullptr)
        RemoveFromParent();
}

// ---- drawing --------------------------------------------------------------------------------

void DVBchClsShp::DrawOutline(DVWindow* window, const DVWRect*)
{
    // The outline shows only the cloud, not its shadow or box.
    DrawOutlinePolygon(window);
}

void DVBchClsShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    uint8_t kind = GetDrawKind();
    WINDOW win = window->GetWindow();
    // The shadow is drawn first so the cloud covers it; MathRect is swapped for the shadow rect
    // only to get its device outline, then restored, and the saved tools put back.
    if (HasShadow(kind)) {
        DVDrawTools saved;
        window->GetDrawTools(&saved);
        DVDrawTools t = saved;
        t.pen.pat = PAT_HOLLOW;
        t.brush.pat = PAT_SOLID;
        t.brush.color = kBchShadowColor;
        window->SetDrawTools(t);
        DVWRect rect = MathRect;
        MathRect = GetShadowRect();
        int n = 0;
        PNT* points = GetDeviceOutline(window, n);
        MathRect = rect;
        if (points != nullptr)
            xvt_dwin_draw_polygon(win, points, n);
        delete[] points;
        window->SetDrawTools(saved);
    }
    DVFstPgonShape::DrawShape(window, clip);
    if (HasParamBox(kind)) {
        DVDrawTools t;
        window->GetDrawTools(&t);
        // Parameterized kinds draw the box with pen style 2, instantiated kinds with style 0.
        t.pen.style = (kind == kBchParamClass || kind == kBchParamClassUtility) ? 2 : 0;
        t.pen.pat = PAT_SOLID;
        window->SetDrawTools(t);
        DVRectShape box(GetParamBoxRect(), nullptr);
        box.SetDrawTools(t);
        box.DrawShape(window, clip);
    }
    if (HasRelationParent()) {
        DVDrawTools t;
        window->GetDrawTools(&t);
        t.pen.style = 0;
        t.pen.pat = PAT_SOLID;
        window->SetDrawTools(t);
        double dh = static_cast<double>(End.h) - Origin.h;
        double dv = static_cast<double>(End.v) - Origin.v;
        double len = std::sqrt(dh * dh + dv * dv);
        const DVViewportXform& xf = window->GetTransform();
        // E.g. a length of 1800 draws dashes over 0-500 and 1000-1500; a final dash is cut at the
        // length, and a zero length draws nothing and never divides.
        for (double at = 0; at < len; at += 2 * kAssociationDash) {
            double to = std::min(len, at + kAssociationDash);
            DVWPoint a(Origin.h + Trunc(dh * at / len), Origin.v + Trunc(dv * at / len));
            DVWPoint b(Origin.h + Trunc(dh * to / len), Origin.v + Trunc(dv * to / len));
            xvt_dwin_draw_set_pos(win, PNT{xf.WorldToDevV(a.v), xf.WorldToDevH(a.h)});
            xvt_dwin_draw_line(win, PNT{xf.WorldToDevV(b.v), xf.WorldToDevH(b.h)});
        }
    }
}

void RegisterBchClsShpClasses()
{
    // Runs once; the base shape classes are registered before this class.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchClsShp>();
}
