/*
 * Implements the category model object and its diagram shape. DVBchCatSpec holds a definition text
 * and a global flag, and searches Using relations through the local store. DVBchCatShp draws a
 * rectangle with a centred name label and an optional compartment, and reaches its spec through
 * Link. While the spec has an ExpId, the shape reads the bound group record from the project data
 * and copies the group's name into the spec and the label (Refresh or PullGroupName, then
 * TakeGroupName, then UpdateNameLabel). Renames typed on the canvas or made in the dialog go to
 * the project through Rename, and then the stored name is pulled back. Errors that these steps
 * leave pending in gError are reported and cleared through ReportPending.
 */
#include "diagrams/bchcat.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "diagrams/bchcatdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchcomp.h"
#include "foundation/error.h"
#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/evnthdlr.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "project/bchmodel.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "shapes/shpcol.h"
#include "shapes/txtshp.h"

// Package and file codes that ReportPending passes to gError.Report with each report position.
#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 7

namespace {

// Where pending errors are reported, as the system has always numbered them.
constexpr int kTypingReportLine = 263;
constexpr int kRefreshReportLine = 334;
constexpr int kShowReportLine = 609;
constexpr int kAttachReportLine = 684;
// A group created by ShowDiagram gets kGroupTypeCategory, and its document is opened as
// kDocTypeClassDiagram.
constexpr int16_t kGroupTypeCategory = 30054;
constexpr int16_t kDocTypeClassDiagram = 30056;
// Placement of the word "global" in shape units: kGlobalInset to the right of the box's left edge
// and kGlobalLift above its bottom edge.
constexpr int32_t kGlobalInset = 500;
constexpr int32_t kGlobalLift = 250;
constexpr const char kGlobalWord[] = "global";
constexpr COLOR kWhite = 0x0BFFFFFF;

// Does nothing when no error is pending. Otherwise it reports the error at debug level high with
// this file's codes and the given position, then clears it so a later report does not repeat it.
void ReportPending(int line)
{
    if (gError.IsPending()) {
        gError.Report(DV_ERR_PKG, DV_ERR_FILE, line, kDebugHigh);
        gError.Clear();
    }
}

DVDocRecData* DocRecord(DVDocument* doc, RefCntObj& holder)
{
    // holder keeps the record alive for as long as the returned pointer is used. The result is
    // null when doc is null or the record is not a DVDocRecData.
    holder = doc != nullptr ? doc->GetDocRecord() : RefCntObj();
    return dynamic_cast<DVDocRecData*>(holder.Get());
}

}  // namespace

DVBchCatSpec::DVBchCatSpec()
{
    ZZconstructed(this);
    // A new category is not global. Group and Def start with their own defaults.
    Global = 0;
}

DVBchCatSpec::~DVBchCatSpec() { ZZdestructed(this); }

bool DVBchCatSpec::HasUsingPath(DVLclObj* target)
{
    // Depth first along outgoing Using relations, in the order of each node's edge list. A node is
    // expanded once only: a stored cycle, an edge connected at one end (which reports the same node
    // for both ends) and a lattice with many paths all end at once.
    std::unordered_set<DVLclNode*> seen;
    // An explicit stack replaces recursion. The start is marked seen first, so a Using edge that
    // leads back to it answers true only when target is this, and the start is never expanded
    // twice.
    std::vector<DVLclNode*> stack{this};
    seen.insert(this);
    while (!stack.empty()) {
        DVLclNode* x = stack.back();
        stack.pop_back();
        std::vector<DVLclNode*> next;
        DVLclEdgeIter it(x);
        while (DVLclEdge* e = it.Next()) {
            // Only edges of type 30052 whose kind is kRelUsing count. The static_cast depends on
            // that type check.
            if (e->GetType() != 30052 || static_cast<DVBchClsRelSpec*>(e)->GetKind() != kRelUsing)
                continue;
            DVLclEdge::Ends ends = e->GetEnds();
            // The iterator also gives edges that enter x. Only edges leaving x are followed, so
            // the search keeps the direction of the relations.
            if (ends.from != x)
                continue;
            if (ends.to == target)
                return true;
            // A null end is skipped. insert(...).second is false for a node already queued, which
            // is how each node is expanded once.
            if (ends.to && seen.insert(ends.to).second)
                next.push_back(ends.to);
        }
        // The first edge's branch is searched first, as the plain recursion would.
        for (auto i = next.rbegin(); i != next.rend(); ++i)
            stack.push_back(*i);
    }
    return false;
}

void DVBchCatSpec::SetDef(const char* text, char sep)
{
    Def.SetText(text, sep);
    IncrementDocChangeCount();
}

void DVBchCatSpec::SetGlobal(uint8_t flag)
{
    Global = flag;
    IncrementDocChangeCount();
}

char* DVBchCatSpec::GetDef(char sep) const { return Def.GetText(sep); }

// ---- the category shape --------------------------------------------------------------------

DVBchCatShp::DVBchCatShp() : DVRectShape(DVWRect(0, 0, 0, 0), nullptr)
{
    ZZconstructed(this);
}

DVBchCatShp::DVBchCatShp(const DVWPoint& point) : DVRectShape(DVWRect(0, 0, 0, 0), nullptr)
{
    // For point (20000, 10000) the box runs from (15000, 7500) to (25000, 12500). The label is
    // added over the finished MathRect.
    SetBounds(DVWPoint(point.h - 5000, point.v - 2500), DVWPoint(point.h + 5000, point.v + 2500));
    DVBchAddNameLabel(this, MathRect, 5);
    ZZconstructed(this);
}

DVBchCatShp::DVBchCatShp(const DVBchCatShp& other) : DVNode(other), DVRectShape(other), Link(other.Link)
{
    ZZconstructed(this);
}

DVBchCatShp::~DVBchCatShp()
{
    ZZdestructed(this);
}

DVShape* DVBchCatShp::Clone()
{
    return new DVBchCatShp(*this);
}

int DVBchCatShp::IsA(int classCode)
{
    return IsKindOf(classCode, kClsBchCatShp);
}

DVBchCatSpec* DVBchCatShp::GetSpec() const
{
    // Null unless the linked model is a category (type 30051, the value DVBchCatSpec::GetType
    // answers). The cast goes through DVLclNode, the spec's base.
    if (Link.Model == nullptr || Link.Model->GetType() != 30051)
        return nullptr;
    return static_cast<DVBchCatSpec*>(static_cast<DVLclNode*>(Link.Model));
}

// ---- the model link ----------------------------------------------------------------------

DVLclObj* DVBchCatShp::MakeModel(DVShape*)
{
    // Factory handed to Link.Create. The shape argument is not used, and each call makes a fresh
    // category.
    return new DVBchCatSpec;
}

void DVBchCatShp::CreateSpec()
{
    Link.Create(this, &DVBchCatShp::MakeModel);
}

void DVBchCatShp::ReleaseSpec()
{
    Link.Release(this);
}

DVCommand* DVBchCatShp::NewShapeCommand(DVWindow* window, DVShapeCollection* collection)
{
    if (!DVBchStoreHasIdsToLink(collection))
        return nullptr;
    return DVRectShape::NewShapeCommand(window, collection);
}

void DVBchCatShp::Inserted()
{
    // The base class handles insertion first, then the model object is made. Removed keeps the
    // same order when it releases the object.
    DVShape::Inserted();
    CreateSpec();
}

void DVBchCatShp::Removed()
{
    DVShape::Removed();
    ReleaseSpec();
}

void DVBchCatShp::TakeGroupName()
{
    DVBchCatSpec* spec = GetSpec();
    auto* group = spec != nullptr ? dynamic_cast<DVDocGrpRecData*>(spec->GetGroupRecord().Get()) : nullptr;
    if (group == nullptr)
        return;
    // A null group name is compared as an empty string. The change count rises only when the names
    // differ, so pulling an unchanged name leaves the document unmodified.
    const char* stored = group->GrpName.CStr() != nullptr ? group->GrpName.CStr() : "";
    std::unique_ptr<char[]> name(spec->GetStoredNameText());
    if (std::strcmp(name != nullptr ? name.get() : "", stored) == 0)
        return;
    spec->SetNameString(stored, '\n');
    IncrementDocChangeCount();
}

void DVBchCatShp::Refresh()
{
    // The link is resolved first so that GetSpec sees the current model object. If the fetch
    // leaves rec empty, the held record is cleared and TakeGroupName keeps the current name.
    ResolveModelRef();
    DVBchCatSpec* spec = GetSpec();
    DVBchLinkEnv env;
    if (spec == nullptr || spec->ExpId == 0 || !DVBchGetLinkEnv(this, env) || env.prjData == nullptr)
        return;
    RefCntObj rec;
    env.prjData->FetchObj(rec, spec->ExpId, kObjTypeDocGrp);
    spec->GetGroupRecord() = rec;
    TakeGroupName();
}

void DVBchCatShp::PullGroupName()
{
    DVBchCatSpec* spec = GetSpec();
    RefCntObj holder;
    DVPrjData* prj = DVBchGetPrjData(this, holder);
    if (spec == nullptr || spec->ExpId == 0 || prj == nullptr)
        return;
    // Fetches the record when none is held. Otherwise it re-reads the held record in place, so a
    // name changed in the project since the last read is picked up.
    if (spec->GetGroupRecord().Get() == nullptr) {
        RefCntObj rec;
        prj->FetchObj(rec, spec->ExpId, kObjTypeDocGrp);
        spec->GetGroupRecord() = rec;
    } else {
        prj->ReadObj(spec->GetGroupRecord());
    }
    TakeGroupName();
}

void DVBchCatShp::RefreshFromModel()
{
    // Refresh updates the spec's name before UpdateNameLabel copies that name into the label.
    Refresh();
    UpdateNameLabel();
    ReportPending(kRefreshReportLine);
}

void DVBchCatShp::UpdateNameLabel()
{
    DVBchCatSpec* spec = GetSpec();
    DVShape* label = GetNameLabel();
    if (spec == nullptr || label == nullptr)
        return;
    DVShapeCollection* col = GetCollection();
    DVWindow* window = col != nullptr ? col->GetWindow() : nullptr;
    // The tree is invalidated before and after the label changes, so both the old and the new
    // label areas repaint. Without a window only the text changes.
    if (window != nullptr)
        InvalidateTree(window);
    std::unique_ptr<char[]> name(spec->GetNameText());
    DVBchSetLabelText(label, name != nullptr ? name.get() : "");
    if (window != nullptr) {
        label->SetLayoutValid(0);
        label->UpdateLayout(window);
        InvalidateTree(window);
    }
}

// ---- layout ------------------------------------------------------------------------------

void DVBchCatShp::GetLocation(DVWPoint& out)
{
    out = MathRect.Center();
}

void DVBchCatShp::Layout()
{
    DVShape* label = GetNameLabel();
    DVShapeCollection* col = GetCollection();
    DVWindow* window = col != nullptr ? col->GetWindow() : nullptr;
    if (label == nullptr || window == nullptr)
        return;
    // Example: the box centre is (20000, 10000) and the compartment is 3000 high, so the label is
    // centred at (20000, 8500). The compartment is laid out first because its height sets the
    // label's position.
    InvalidateTree(window);
    DVWPoint p = MathRect.Center();
    auto* compartment = static_cast<DVBchCompartment*>(FindChild(kShapeTagCompartment));
    if (compartment != nullptr) {
        compartment->UpdateLayout(window);
        DVWRect cb;
        compartment->GetBounds(cb);
        p.v -= (cb.bottom - cb.top) / 2;
    }
    label->UpdateLayout(window);
    DVWPoint at;
    label->GetLocation(at);
    label->MoveBy(p - at);
    if (compartment != nullptr)
        compartment->Place(window);
    InvalidateTree(window);
}

void DVBchCatShp::UpdateLayout(DVWindow* window)
{
    // The base class updates the box first. Layout then places the children inside it.
    DVRectShape::UpdateLayout(window);
    Layout();
}

void DVBchCatShp::TransformChildren(const DVWPoint& oldTopLeft, const DVWPoint& oldBottomRight,
                                    const DVWPoint& newTopLeft, const DVWPoint& newBottomRight)
{
    DVRectShape::TransformChildren(oldTopLeft, oldBottomRight, newTopLeft, newBottomRight);
    Layout();
}

void DVBchCatShp::ChildInserted(DVShape* child)
{
    // Only compartment children change the layout. Other children are ignored.
    if (child != nullptr && child->Tag == kShapeTagCompartment)
        Layout();
}

void DVBchCatShp::ChildRemoved(DVShape* child)
{
    if (child != nullptr && child->Tag == kShapeTagCompartment)
        Layout();
}

// ---- renaming ------------------------------------------------------------------------------

DVCommand* DVBchCatShp::NewTypingCommand(DVWindow* window, DVShapeCollection* collection)
{
    // Pulls the stored group name before the edit so typing starts from it. With no document, a
    // read-only document, no label or no command from the helper, pending errors are reported and
    // the user is told.
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    DVCommand* typing = nullptr;
    DVShape* label = GetNameLabel();
    if (doc != nullptr && !doc->IsReadOnly() && label != nullptr) {
        PullGroupName();
        UpdateNameLabel();
        typing = DVBchNewTypingCommand(label, window, collection);
    }
    if (typing == nullptr) {
        ReportPending(kTypingReportLine);
        xvt_dm_post_error("Cannot rename category");
    }
    return typing;
}

void DVBchCatShp::ChildTextChanged(DVShape* child, DVDocument*)
{
    // A compartment edit only relayouts. Only label edits rename the category.
    if (child == nullptr)
        return;
    if (child->Tag == kShapeTagCompartment) {
        Layout();
        return;
    }
    if (child->Tag != kShapeTagLabel)
        return;
    DVBchCatSpec* spec = GetSpec();
    if (spec == nullptr)
        return;
    // Typed on the canvas, the name follows the rule of every name field, told once; the label
    // shows what is stored, and the category's record takes the same name.
    const std::string name = DVBchTakeTypedName(child);
    // An empty typed name returns without touching the spec or the group record.
    if (name.empty())
        return;
    spec->SetNameString(name.c_str(), '\n');
    // A bound category renames its group record, fetching it first when none is held. gError is
    // cleared so that a refused rename is not reported later. When no project data is found, the
    // method returns before the pull and the relayout.
    if (spec->ExpId != 0) {
        RefCntObj holder;
        DVPrjData* prj = DVBchGetPrjData(this, holder);
        if (prj == nullptr)
            return;
        if (spec->GetGroupRecord().Get() == nullptr) {
            RefCntObj rec;
            prj->FetchObj(rec, spec->ExpId, kObjTypeDocGrp);
            spec->GetGroupRecord() = rec;
        }
        if (spec->GetGroupRecord().Get() != nullptr)
            prj->Rename(spec->GetGroupRecord(), name.c_str());
        gError.Clear();
    }
    // A refused rename brings the group's stored name back.
    PullGroupName();
    UpdateNameLabel();
    Layout();
}

DVCommand* DVBchCatShp::ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection)
{
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    // Read-only documents give no command.
    if (doc == nullptr || doc->IsReadOnly())
        return nullptr;
    auto hitChild = [&]() -> DVShape* {
        for (DVShape* c = GetFirstChild(); c != nullptr; c = GetNextChild(c))
            if (c->HitTest(window, point) != nullptr)
                return c;
        return nullptr;
    };
    DVShape* hit = hitChild();
    if (hit == nullptr)
        return nullptr;
    if (hit->Tag == kShapeTagLabel)
        return NewTypingCommand(window, collection);
    // A compartment hit clears the window's focus history, hit-tests the children again and hands
    // typing to the compartment.
    if (hit->Tag == kShapeTagCompartment) {
        if (window != nullptr)
            window->ClearFocusHistory();
        hit = hitChild();
        if (hit != nullptr && hit->Tag == kShapeTagCompartment)
            return hit->NewTypingCommand(window, collection);
    }
    return nullptr;
}

// ---- double click, diagram and attach -------------------------------------------------------

DVCommand* DVBchCatShp::DoubleClick(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    if (window != nullptr)
        window->ClearFocusHistory();
    DVShape* label = GetNameLabel();
    if (label == nullptr)
        return nullptr;
    std::unique_ptr<char[]> name(DVBchGetLabelText(label));
    // Shift with a non-empty label name opens the diagram directly and skips the dialog.
    if (gEventShift == 1 && name != nullptr && name[0] != '\0') {
        ShowDiagram();
        return nullptr;
    }
    DVBchCatSpec* spec = GetSpec();
    // With no spec, the method stops when DVBchTellUnheldShape answers true. It also stops
    // afterwards when the spec, the document or the project data is missing.
    if (spec == nullptr && DVBchTellUnheldShape(this))
        return nullptr;
    DVDocument* doc = collection != nullptr ? collection->GetDocument() : nullptr;
    RefCntObj holder;
    DVPrjData* prj = DVBchGetPrjData(this, holder);
    if (spec == nullptr || doc == nullptr || prj == nullptr)
        return nullptr;
    PullGroupName();
    // The rectangle from before the dialog is invalidated later, so the old label area repaints
    // after the name changes.
    DVWRect before;
    GetInvalidRect(before, window);
    int changed = 0, result = 0;
    if (!RunDialog(spec, doc->IsReadOnly(), changed, result))
        return nullptr;
    if (changed) {
        IncrementDocChangeCount();
        std::unique_ptr<char[]> specName(spec->GetNameText());
        // Only a bound category with a non-empty name renames its group. The pull that follows
        // shows whatever name the project kept.
        if (spec->ExpId != 0 && specName != nullptr && specName[0] != '\0' &&
            spec->GetGroupRecord().Get() != nullptr)
            prj->Rename(spec->GetGroupRecord(), specName.get());
        PullGroupName();
        UpdateNameLabel();
        if (window != nullptr) {
            window->Invalidate(&before);
            Invalidate(window);
        }
    }
    // Result 8 opens the diagram only when the refreshed label has a name. Result 9 rebinds the
    // shape to another group.
    if (result == 8) {
        name.reset(DVBchGetLabelText(label));
        if (name != nullptr && name[0] != '\0')
            ShowDiagram();
    } else if (result == 9) {
        AttachCategory();
    }
    return nullptr;
}

// The Category Specification dialog, modal: whether it could be created, its changed flag and
// its result (1 OK, 2 Cancel, 8 Show, 9 Attach...).
bool DVBchCatShp::RunDialog(DVBchCatSpec* spec, int readOnly, int& changed, int& result)
{
    char changedFlag = 0;
    // The defaults mean "unchanged" and 2 (Cancel), so a dialog that writes neither is read as an
    // unchanged cancel. Only a dialog whose Create fails is deleted here.
    int16_t code = 2;
    auto* dialog = new DVBchCatSpecDlg(spec, readOnly != 0, &changedFlag, &code);
    if (dialog->Create() == 0) {
        delete dialog;
        changed = 0;
        result = 0;
        return false;
    }
    changed = changedFlag != 0;
    result = code;
    return true;
}

void DVBchCatShp::ShowDiagram()
{
    DVBchCatSpec* spec = GetSpec();
    DVBchLinkEnv env;
    RefCntObj recHolder;
    DVDocRecData* docRec = nullptr;
    if (spec != nullptr && DVBchGetLinkEnv(this, env) && env.prjData != nullptr &&
        (docRec = DocRecord(env.doc, recHolder)) != nullptr) {
        bool ok = true;
        DVShape* label = GetNameLabel();
        // An unbound category in a writable document with a label first gets a new group. The
        // group is named after the label text, typed as a category and parented to the document's
        // group. The document window's handle is passed when there is one, and NULL_WIN otherwise.
        if (spec->ExpId == 0 && !env.doc->IsReadOnly() && label != nullptr) {
            auto* group = new DVDocGrpRecData;
            RefCntObj rec(static_cast<DVRefCntData*>(group));
            std::unique_ptr<char[]> name(DVBchGetLabelText(label));
            group->GrpName = DVString(name != nullptr ? name.get() : "");
            group->GrpType = kGroupTypeCategory;
            group->ParId = docRec->GrpId;
            WINDOW win = NULL_WIN;
            if (DVTopLevelWindow* top = env.doc->GetDocWindow())
                win = top->GetWindow();
            // A non-zero result or an object id of 0 means the group was not made, and no diagram
            // is opened. An unbound category in a read-only document opens nothing either, because
            // ExpId stays 0.
            if (env.prjData->AddNewObj(rec, win) != 0 || group->GetObjId() == 0) {
                ok = false;
            } else {
                spec->SetExpId(group->GetObjId());
                spec->GetGroupRecord() = rec;
                IncrementDocChangeCount();
            }
        }
        if (ok && spec->ExpId != 0)
            env.prjData->OpenGroupDoc(spec->ExpId, kDocTypeClassDiagram);
    }
    // Reached on every path, so errors from the fetches and the add are always reported.
    ReportPending(kShowReportLine);
}

void DVBchCatShp::AttachCategory()
{
    DVBchCatSpec* spec = GetSpec();
    if (spec == nullptr)
        return;
    // Refuses while the spec's aZZeDVLclGraph is set, and tells the user to delete the relations
    // first.
    if (spec->aZZeDVLclGraph != nullptr) {
        xvt_dm_post_error("Delete all relations before attaching to another category");
        return;
    }
    DVBchLinkEnv env;
    RefCntObj recHolder;
    DVDocRecData* docRec = nullptr;
    if (!DVBchGetLinkEnv(this, env) || env.prjData == nullptr || (docRec = DocRecord(env.doc, recHolder)) == nullptr ||
        env.doc->IsReadOnly())
        return;
    DVPrjData* prj = env.prjData;
    DVDocGrpRecCol groups;
    SLIST names = nullptr;
    // The sub-groups of the diagram's group are read between Begin and End. End runs even when
    // Begin fails, and the index is built only when the read succeeds.
    if (prj->Begin() == 0) {
        if (prj->GetSubGroups(groups, docRec->GrpId) == 0)
            groups.BuildIndex();
    }
    prj->End();
    names = groups.MakeNameList();
    if (names == nullptr) {
        ReportPending(kAttachReportLine);
        return;
    }
    // The user picks a name. chosen keeps the picked record alive after the name list is destroyed
    // and the collection is cleared.
    RefCntObj chosen = groups.Select(names);
    xvt_slist_destroy(names);
    groups.Clear();
    auto* group = dynamic_cast<DVDocGrpRecData*>(chosen.Get());
    if (group != nullptr) {
        DVLclObj* found = env.mngr->FindByExpId(group->GetObjId());
        DVBchCatSpec* target = nullptr;
        // A store object with the same ExpId is reused when it is a category. An object of another
        // type gives no target, so nothing changes. When none is found, a new category is added to
        // the store and bound to the group.
        if (found != nullptr && found->GetType() == 30051) {
            target = static_cast<DVBchCatSpec*>(static_cast<DVLclNode*>(found));
        } else if (found == nullptr) {
            target = new DVBchCatSpec;
            env.mngr->Add(target);
            target->SetExpId(group->GetObjId());
        }
        // Choosing the shape's own category does nothing. Otherwise the target records the shape's
        // address before Link points to it, and the old spec drops that address afterwards.
        if (target != nullptr && target != spec) {
            target->GetGroupRecord() = chosen;
            target->AddShpAddr(env.docId, Link.ShpId);
            DVBchCatSpec* old = spec;
            Link.Model = target;
            Link.LclId = target->LclId;
            old->RemoveShpAddr(Link.ShpId);
            IncrementDocChangeCount();
            PullGroupName();
            UpdateNameLabel();
        }
    }
    ReportPending(kAttachReportLine);
}

// ---- drawing -------------------------------------------------------------------------------

void DVBchCatShp::SetGlobalTools(DVWindow* window)
{
    DVDrawTools tools;
    window->GetDrawTools(&tools);
    tools.font = DVFont{8, 8, 9};
    // Text uses the pen colour. opaque_text 0 leaves the kWhite background unpainted.
    tools.fore_color = tools.pen.color;
    tools.back_color = kWhite;
    tools.opaque_text = 0;
    window->SetDrawTools(tools);
}

DVWRect DVBchCatShp::GlobalRect(DVWindow* window)
{
    SetGlobalTools(window);
    // sizeof minus 1 drops the terminator, giving the 6 characters of "global". For left 15000,
    // bottom 12500, width 1800 and line height 900, the rectangle is (15500, 11350) to (17300,
    // 12250).
    const int32_t w = window->GetTextWidth(kGlobalWord, static_cast<int>(sizeof kGlobalWord - 1));
    const int32_t bottom = MathRect.bottom - kGlobalLift;
    return DVWRect(MathRect.left + kGlobalInset, bottom - window->GetLineHeight(), MathRect.left + kGlobalInset + w,
                   bottom);
}

void DVBchCatShp::DrawShape(DVWindow* window, const DVWRect* clip)
{
    DVRectShape::DrawShape(window, clip);
    DVBchCatSpec* spec = GetSpec();
    if (window == nullptr || spec == nullptr || !spec->GetGlobal())
        return;
    // The baseline sits descent above bottom minus kGlobalLift, so the word's descenders end on
    // GlobalRect's bottom edge.
    SetGlobalTools(window);
    int32_t leading = 0, ascent = 0, descent = 0;
    window->GetFontMetrics(&leading, &ascent, &descent);
    window->DrawText(MathRect.left + kGlobalInset, MathRect.bottom - descent - kGlobalLift, kGlobalWord,
                     static_cast<int>(sizeof kGlobalWord - 1));
}

void DVBchCatShp::GetViewBounds(DVWRect& out, DVWindow* window)
{
    DVRectShape::GetViewBounds(out, window);
    DVBchCatSpec* spec = GetSpec();
    // The word's rectangle is added only when the category is global, so any part of the word past
    // the box's right edge is still redrawn.
    if (window != nullptr && spec != nullptr && spec->GetGlobal())
        out |= GlobalRect(window);
}

void RegisterBchCatClasses()
{
    // The static flag turns repeated calls into no-ops. The shape classes are registered before
    // the two classes here.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterShapeClasses();
    ZZregister<DVBchCatSpec>();
    ZZregister<DVBchCatShp>();
}
