#include "drawing/drawcnvs_edit.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "foundation/cntstrm.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"
#include "framework/document.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "persistence/zzbind.h"
#include "persistence/zzclass.h"
#include "persistence/zzsweep.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpcolfl.h"
#include "shapes/shpfltr.h"
#include "shapes/shpfnctr.h"

// Reports name the canvas's file: these are its edit commands.
#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 5

namespace {

bool gCopyWarning = true;

const char* const kCollectionRoot = "DVShapeCollection";

// The document type that copied data names: the header's, else the one a save would write.
const char* DocTypeOf(DVDocument* doc)
{
    DVStreamHeader* h = doc->GetStreamHeader();
    if (h != nullptr && h->DocTypeStr != nullptr)
        return h->DocTypeStr;
    const char* t = doc->GetDocType();
    return t != nullptr ? t : "";
}

// Whether class k is a shape: DVShape is one of its parts at some depth.
bool IsShapeClass(int32_t k, int depth = 0)
{
    if (k == DVShape::ZZclassIndex())
        return true;
    if (k < 0 || k >= kZZnumClasses || depth > 32)
        return false;
    for (int32_t e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e)
        if (IsShapeClass(ZZmemberTable[e].cls, depth + 1))
            return true;
    return false;
}

// Copied data is one collection that owns every shape it holds: the collection's ring and each
// shape's ring of children are whole and point back to their owners, no shape is owned twice,
// and no shape or other collection is reached through some other link only (destroying the
// collection would leave it behind, or walk a broken ring).
bool OwnsEveryShape(DVShapeCollection* root)
{
    void* roots[1] = {root};
    const char* names[1] = {kCollectionRoot};
    const int n = ZZcollect(ZZclassTable, ZZptrTargetTable, roots, names, 1, 0);
    if (n < 0) {
        ZZsweepFree();
        return false;
    }
    // A shape may be both in the collection's ring and a child in a tree, but in each at most once.
    std::unordered_set<const void*> owned{root};
    std::unordered_set<const void*> inRing;
    std::unordered_set<const void*> inTree;
    std::vector<DVShape*> parents;
    bool sound = true;
    // Walks a ring from its last element's successor back to it, each element checked by fits.
    auto walk = [&](std::unordered_set<const void*>& seen, DVShape* last, DVShape* DVShape::*next, auto fits) {
        if (last == nullptr)
            return;
        DVShape* prev = last;
        for (DVShape* s = last->*next;; prev = s, s = s->*next) {
            if (s == nullptr || !fits(s, prev) || !seen.insert(dynamic_cast<const void*>(s)).second) {
                sound = false;
                return;
            }
            if (owned.insert(dynamic_cast<const void*>(s)).second)
                parents.push_back(s);
            if (s == last)
                return;
        }
    };
    walk(inRing, root->aZZcDVShapeCollectionOrg, &DVShape::aZZfDVShapeCollectionOrg, [root](DVShape* s, DVShape* prev) {
        return s->aZZbDVShapeCollectionOrg == prev && s->aZZpDVShapeCollectionOrg == root;
    });
    std::vector<DVShape*> children;
    while (sound && !parents.empty()) {
        DVShape* p = parents.back();
        parents.pop_back();
        walk(inTree, p->aZZcDVShpTree, &DVShape::aZZsDVShpTree, [p, &children](DVShape* s, DVShape*) {
            children.push_back(s);
            return s->aZZpDVShpTree == p;
        });
    }
    // No shape is its own ancestor: a tree walk would never end.
    for (DVShape* s : children) {
        size_t up = 0;
        for (DVShape* a = s->aZZpDVShpTree; sound && a != nullptr; a = a->aZZpDVShpTree)
            if (a == s || ++up > owned.size())
                sound = false;
    }
    for (int i = 0; sound && i < n; ++i) {
        const ZZsweepEntry* e = ZZsweepEntryAt(i);
        if (e->cls >= 0 && (e->cls == DVShapeCollection::ZZclassIndex() || IsShapeClass(e->cls)) &&
            owned.count(e->object) == 0)
            sound = false;
    }
    ZZsweepFree();
    return sound;
}

class LinkedElementFinder : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        for (int cls : kLinkedElementClasses)
            if (shape->IsA(cls))
                found = true;
    }
    bool found = false;
};

// Runs functor over every tree of the collection.
class TreeWalk : public DVShapeFunctor {
public:
    explicit TreeWalk(DVShapeFunctor& inner) : inner_(inner) {}
    void Apply(DVShape* shape) override { shape->ApplyTree(inner_); }

private:
    DVShapeFunctor& inner_;
};

// Notes a read that the data's length cut short: the object image's reader may take a short last
// record for whole, and data that ends early is damaged.
class BoundedStream : public DVFixedMemStream {
public:
    using DVFixedMemStream::DVFixedMemStream;
    int32_t ReadBytes(void* buffer, int32_t n) override
    {
        int32_t got = DVFixedMemStream::ReadBytes(buffer, n);
        if (got < n)
            cutShort = true;
        return got;
    }
    bool cutShort = false;
};

// Collects the selection marks of a collection's shapes in list order.
class SelectedFlags : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override { flags.push_back(shape->Selected); }
    std::vector<uint8_t> flags;
};

// Selects, in list order, the shapes whose flag is set.
class SelectByFlags : public DVShapeFunctor {
public:
    SelectByFlags(DVShapeCollection* to, const std::vector<uint8_t>& flags) : to_(to), flags_(flags) {}
    void Apply(DVShape* shape) override
    {
        if (next_ < flags_.size() && flags_[next_++] != 0)
            to_->Select(shape, nullptr);
    }

private:
    DVShapeCollection* to_;
    const std::vector<uint8_t>& flags_;
    size_t next_ = 0;
};

// Every refusal of pasted data is the same failure to the user.
DVShapeCollection* Refuse()
{
    gError.Clear();
    DV_FAIL(kErrIO);
    return nullptr;
}

}  // namespace

bool DVCopyWarningOn() { return gCopyWarning; }
void DVSetCopyWarning(bool on) { gCopyWarning = on; }

DVStreamHeader* DVClipHeaderOf(DVDocument* doc, DVStreamHeader** made)
{
    *made = nullptr;
    if (doc == nullptr)
        return nullptr;
    if (doc->GetStreamHeader() != nullptr)
        return doc->GetStreamHeader();
    // InitHeader fills the document's header; it is lent for the moment and taken back, so that
    // the document keeps having none.
    if (doc->InitHeader(doc->GetDocType()) != 0)
        return nullptr;
    *made = doc->StreamHeader;
    doc->StreamHeader = nullptr;
    return *made;
}

int32_t DVWriteClipData(DVStream& stream, DVStreamHeader* header, DVShapeCollection* shapes)
{
    if (ErrorPending())
        return gError.GetCode();
    if (header == nullptr || shapes == nullptr) {
        DV_FAIL(kErrBadArgument);
        return gError.GetCode();
    }
    stream.SetASCII(false);
    header->Write(stream);
    if (ErrorPending())
        return gError.GetCode();
    void* roots[1] = {shapes};
    const char* names[1] = {kCollectionRoot};
    return WriteObjectImage(0, kImageMediumStream, 1, &stream, 1, roots, names);
}

int32_t DVPutClipData(DVDocument* doc, DVShapeCollection* shapes)
{
    if (ErrorPending())
        return gError.GetCode();
    DVStreamHeader* made = nullptr;
    DVStreamHeader* header = DVClipHeaderOf(doc, &made);
    if (header == nullptr) {
        if (!ErrorPending())
            DV_FAIL(kErrBadArgument);
        return gError.GetCode();
    }
    DVCountingStream counter;
    DVWriteClipData(counter, header, shapes);
    const int32_t size = counter.GetSize();
    if (!ErrorPending() && size <= 0)
        DV_FAIL(kErrIO);
    char* memory = ErrorPending() ? nullptr : xvt_cb_alloc(size);
    if (!ErrorPending() && memory == nullptr)
        DV_FAIL(kErrOutOfMemory);
    if (memory != nullptr) {
        DVFixedMemStream out(memory, size);
        DVWriteClipData(out, header, shapes);
        if (!ErrorPending() && out.GetSize() != size)
            DV_FAIL(kErrIO);
        if (!ErrorPending() && !xvt_cb_put_data(CB_APPL, kDrawClipFormat, size, nullptr))
            DV_FAIL(kErrWindowSystem);
        xvt_cb_free(memory);
    }
    delete made;
    return gError.GetCode();
}

int32_t DVPutClipPicture(DVWindow* window, DVShapeCollection* shapes)
{
    if (ErrorPending())
        return gError.GetCode();
    if (window == nullptr || shapes == nullptr || window->GetWindow() == nullptr)
        return 0;
    const DVWPoint origin = window->GetOrigin();
    window->SetOrigin(DVWPoint(0, 0));
    DVWRect world;
    shapes->GetInvalidRect(world, window);
    RCT r = window->GetTransform().WorldToDev(world);
    if (xvt_dwin_open_pict(window->GetWindow(), &r)) {
        window->SetDrawMode(M_COPY);
        window->Clear(0x0BFFFFFFu);
        shapes->Draw(window, nullptr);
        PICTURE pict = window->ClosePicture();
        if (pict != nullptr) {
            if (!xvt_cb_put_data(CB_PICT, nullptr, 0, pict))
                DV_FAIL(kErrWindowSystem);
            xvt_pict_destroy(pict);
        }
    }
    window->SetOrigin(origin);
    return gError.GetCode();
}

bool DVHasLinkedElements(DVShapeCollection* shapes)
{
    LinkedElementFinder finder;
    TreeWalk walk(finder);
    shapes->ForEachOwn(walk);
    return finder.found;
}

void DVDestroyCollection(DVShapeCollection* shapes)
{
    if (shapes == nullptr)
        return;
    shapes->DestroyAll();
    delete shapes;
}

DVShapeCollection* DVReadClipData(DVDocument* doc, char* data, int64_t size)
{
    if (ErrorPending())
        return nullptr;
    if (doc == nullptr || data == nullptr || size <= 0 || size > INT32_MAX)
        return Refuse();
    // Every read stops at the data's own length.
    BoundedStream in(data, static_cast<int32_t>(size));
    in.SetSize(static_cast<int32_t>(size));
    DVStreamHeader header;
    header.Read(in);
    if (!ErrorPending())
        doc->CheckHeader(&header);
    if (ErrorPending() || in.cutShort)
        return Refuse();
    if (header.StreamMode != 'B' || header.DocTypeStr == nullptr ||
        std::strcmp(header.DocTypeStr, DocTypeOf(doc)) != 0)
        return Refuse();
    void* roots[1] = {nullptr};
    const char* names[1] = {kCollectionRoot};
    ReadObjectImage(0, kImageMediumStream, 1, &in, 1, roots, names);
    auto* pasted = static_cast<DVShapeCollection*>(roots[0]);
    const bool sound = !ErrorPending() && !in.cutShort && pasted != nullptr && names[0] != nullptr &&
                       std::strcmp(names[0], kCollectionRoot) == 0;
    if (!sound || !OwnsEveryShape(pasted)) {
        // Only a root read as a collection is one to free; it is taken apart link by link, since
        // its rings are not to be trusted.
        if (pasted != nullptr && names[0] != nullptr && std::strcmp(names[0], kCollectionRoot) == 0)
            ZZfreeGraph(pasted, kCollectionRoot);
        return Refuse();
    }
    pasted->SetDocument(nullptr);
    pasted->SetWindow(nullptr);
    if (DVHasLinkedElements(pasted)) {
        DVDestroyCollection(pasted);
        return Refuse();
    }
    return pasted;
}

int DVCopySelection(DVShapeCollection* copy, DVWindow* window,
                    const std::function<int32_t(DVShapeCollection*)>& put)
{
    if (copy == nullptr)
        return 0;
    copy->ResolveModelRefs();
    copy->SetWindow(nullptr);
    copy->UnmarkAll();
    copy->MarkSelected();

    uint8_t loss = 0;
    DVMarkCopyableEdgesFunctor edges(&loss);
    copy->ForEachOwn(edges);
    DVMarkTreeFunctor trees(&loss);
    copy->ForEachOwn(trees);

    if (loss != 0 && gCopyWarning) {
        ASK_RESPONSE answer = xvt_dm_post_ask("OK", "Cancel", "Don't Warn", "%s",
                                              "Some items can not be pasted in this case.");
        if (answer == kCopyWarnCancel) {
            DVDestroyCollection(copy);
            return 0;
        }
        if (answer == kCopyWarnDontWarn)
            gCopyWarning = false;
    }

    DVDisconnectEdgeFunctor disconnect;
    copy->ForEachUnmarked(disconnect);
    DVDetachFromParentFunctor detach;
    copy->ForEachUnmarked(detach);
    DVDeleteShapeFunctor drop(copy);
    copy->ForEachUnmarked(drop);

    int ok = 1;
    if (copy->NumShapes > 0) {
        DVWRect r;
        copy->GetInvalidRect(r, window);
        copy->MoveBy(DVWPoint(-r.left, -r.top));
        copy->DeselectAll(nullptr);
        // A copy that reached no clipboard is a failure, so that Cut keeps its shapes.
        if (!xvt_cb_open(TRUE)) {
            ok = 0;
        } else {
            if (put(copy) != 0)
                ok = 0;
            if (!xvt_cb_close())
                ok = 0;
        }
        if (ErrorPending()) {
            ok = 0;
            DV_REPORT(kDebugHigh);
            gError.Clear();
        }
    }
    DVDestroyCollection(copy);
    return ok;
}

int DVCarrySelection(DVShapeCollection* from, DVShapeCollection* to)
{
    if (from == nullptr || to == nullptr || from->NumShapes != to->NumShapes)
        return 0;
    SelectedFlags flags;
    from->ForEachOwn(flags);
    to->DeselectAll(nullptr);
    SelectByFlags select(to, flags.flags);
    to->ForEachOwn(select);
    return 1;
}

void DVCentrePasted(DVShapeCollection* pasted, DVWindow* window)
{
    if (pasted == nullptr || window == nullptr)
        return;
    DVWRect v = window->GetWorldRect();
    DVWRect b;
    pasted->GetViewBounds(b, window);
    pasted->MoveBy(DVWPoint((v.left + v.right - b.left - b.right) / 2, (v.top + v.bottom - b.top - b.bottom) / 2));
}

// ---------------------------------------------------------------------------------------------
// The canvas's Edit and Arrange commands

long DVDrawCanvas::OnEditCommand(int16_t tag)
{
    // Menus keep these disabled in a read-only document; a command that arrives anyway changes
    // nothing.
    const bool writable = Drawing != nullptr && !IsReadOnly();
    switch (tag) {
    case kBringToFrontTag:
        if (writable && Drawing->NumSelected > 0)
            PostCollectionChange(new DVBringToFrontChange(Drawing));
        return 0;
    case kSendToBackTag:
        if (writable && Drawing->NumSelected > 0)
            PostCollectionChange(new DVSendToBackChange(Drawing));
        return 0;
    case kCutTag:
        if (writable && Copy())
            OnEditCommand(kClearTag);
        return 0;
    case kCopyTag:
        Copy();
        return 0;
    case kPasteTag:
        if (writable)
            Paste();
        return 0;
    case kClearTag:
        if (writable && Drawing->NumSelected > 0)
            PostCollectionChange(new DVClearChange(Drawing));
        return 0;
    case kSelectAllTag:
        if (Drawing != nullptr) {
            Drawing->SelectAll(this);
            UpdateEditMenu();
            UpdateAttrMenus();
        }
        return 0;
    default:
        return 1;
    }
}

void DVDrawCanvas::PostCollectionChange(DVCollectionChange* change)
{
    if (change == nullptr)
        return;
    if (Drawing == nullptr) {
        delete change;
        return;
    }
    PostCommand(new DVCollectionChangeCommand(Drawing, change));
}

int DVDrawCanvas::Copy()
{
    if (Drawing == nullptr)
        return 0;
    // Pending changes become permanent: the copy is made of the drawing as it is shown.
    ClearFocusHistory();
    if (Drawing->NumSelected == 0)
        return 0;
    DVDrawDoc* d = GetDrawDoc();
    DVShapeCollection* copy = d != nullptr ? d->DeepCopy() : nullptr;
    // Selection marks are not part of an object image: the copy takes them from the drawing.
    if (copy != nullptr && !DVCarrySelection(Drawing, copy)) {
        DVDestroyCollection(copy);
        copy = nullptr;
    }
    if (copy == nullptr) {
        if (ErrorPending()) {
            DV_REPORT(kDebugHigh);
            gError.Clear();
        }
        return 0;
    }
    const int ok = DVCopySelection(copy, this, [this](DVShapeCollection* c) {
        PutClipboard(c);
        return gError.GetCode();
    });
    UpdatePasteMenu();
    return ok;
}

void DVDrawCanvas::PutClipboard(DVShapeCollection* copy)
{
    PutClipboardExtra(copy);
    PutClipboardPicture(copy);
    PutClipboardData(copy);
}

void DVDrawCanvas::PutClipboardPicture(DVShapeCollection* copy) { DVPutClipPicture(this, copy); }

void DVDrawCanvas::PutClipboardData(DVShapeCollection* copy) { DVPutClipData(GetDrawDoc(), copy); }

namespace {

// Whether the clipboard holds copied shapes. Opening it for reading brings in what another
// program put on the desktop's clipboard meanwhile.
bool ClipboardHasShapes()
{
    if (!xvt_cb_open(FALSE))
        return xvt_cb_has_format(CB_APPL, kDrawClipFormat) != 0;
    const bool has = xvt_cb_has_format(CB_APPL, kDrawClipFormat) != 0;
    xvt_cb_close();
    return has;
}

}  // namespace

void DVDrawCanvas::Paste()
{
    DVDrawDoc* d = GetDrawDoc();
    if (Drawing == nullptr || d == nullptr || !xvt_cb_open(FALSE))
        return;
    DVShapeCollection* pasted = nullptr;
    if (xvt_cb_has_format(CB_APPL, kDrawClipFormat)) {
        long size = 0;
        char* data = xvt_cb_get_data(CB_APPL, kDrawClipFormat, &size);
        if (data == nullptr)
            DV_FAIL(kErrIO);
        else
            pasted = DVReadClipData(d, data, size);
    }
    xvt_cb_close();
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        DVDestroyCollection(pasted);
        // Data that another program (or another version) put there: the user is told why
        // nothing came.
        xvt_dm_post_error("The clipboard's contents could not be read: nothing was pasted.");
        return;
    }
    if (pasted == nullptr)
        return;
    pasted->UpdateLayout(this);
    DVCentrePasted(pasted, this);
    // The change owns the pasted shapes from here on, the command the change.
    PostCollectionChange(new DVPasteChange(Drawing, pasted, this));
}

// ---------------------------------------------------------------------------------------------
// Menus

long DVDrawCanvas::OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t*)
{
    if (win != nullptr)
        win->EnableMenuItem(kSelectAllTag, enable != 0);
    UpdateEditMenu();
    UpdatePasteMenu();
    UpdateAttrMenus();
    return 1;
}

void DVDrawCanvas::UpdateEditMenu()
{
    DVTopLevelWindow* top = GetTopLevelWindow();
    if (top == nullptr)
        return;
    const bool some = Drawing != nullptr && Drawing->NumSelected > 0;
    const bool change = some && !IsReadOnly();
    for (int tag : {kCutTag, kClearTag, kBringToFrontTag, kSendToBackTag})
        top->EnableMenuItem(tag, change);
    top->EnableMenuItem(kCopyTag, some);
}

void DVDrawCanvas::UpdatePasteMenu()
{
    if (DVTopLevelWindow* top = GetTopLevelWindow())
        top->EnableMenuItem(kPasteTag, !IsReadOnly() && ClipboardHasShapes());
}

DVShape* DVDrawCanvas::GetToolPrototype()
{
    DVDrawDoc* d = GetDrawDoc();
    const int32_t tool = GetToolIndex();
    return d != nullptr && tool >= 0 ? d->GetToolPrototype(tool) : nullptr;
}

void DVDrawCanvas::UpdateAttrMenus()
{
    DVTopLevelWindow* top = GetTopLevelWindow();
    if (top == nullptr || Drawing == nullptr || IsReadOnly())
        return;
    if (Drawing->NumSelected > 1) {
        // No check marks. The submenus that one shape without an attribute, or a tool without a
        // prototype, disabled come back: a choice there restyles every selected shape.
        top->ClearAttributes();
        for (int menu : {kPenWidthMenuTag, kPenPatternMenuTag, kPenStyleMenuTag, kPenColorMenuTag,
                         kFillPatternMenuTag, kFillColorMenuTag, kBackColorMenuTag, kTextMenuTag,
                         kTextColorMenuTag})
            top->EnableMenuItem(menu, true);
        return;
    }
    DVDrawTools tools;
    InitDefaultDrawTools(tools);
    InitUnsetDrawTools(tools);
    DVShape* from = Drawing->NumSelected == 1 ? Drawing->GetFirstSelected() : GetToolPrototype();
    if (from != nullptr)
        from->GetTools(tools);
    top->ShowAttributes(tools);
}

long DVDrawCanvas::OnFocus(int16_t active)
{
    // The clipboard may have changed while another window had the focus.
    if (active != 0)
        UpdatePasteMenu();
    return 0;
}

void DVDrawCanvas::OnReadOnlyChanged(uint8_t)
{
    UpdateEditMenu();
    UpdatePasteMenu();
    UpdateAttrMenus();
    DVTopLevelWindow* top = GetTopLevelWindow();
    if (top == nullptr)
        return;
    const bool writable = !IsReadOnly();
    for (int tag : {kObjectMenuTag, kFontMenuTag, kStyleMenuTag})
        top->EnableMenuItem(tag, writable);
    top->UpdateMenu();
}

// ---------------------------------------------------------------------------------------------
// Attribute hooks: each choice becomes one attribute change

long DVDrawCanvas::OnPenChange(DVPen pen, uint8_t part)
{
    switch (part) {
    case 0: ApplyAttributeChange(new DVPenWidthChange(pen.width)); break;
    case 1: ApplyAttributeChange(new DVPenPatternChange(pen.pat)); break;
    case 2: ApplyAttributeChange(new DVPenStyleChange(pen.style)); break;
    case 3: ApplyAttributeChange(new DVPenColorChange(pen.color)); break;
    default: break;
    }
    return 0;
}

long DVDrawCanvas::OnBrushChange(DVBrush brush, uint8_t part)
{
    switch (part) {
    case 0: ApplyAttributeChange(new DVBrushPatternChange(brush.pat)); break;
    case 1: ApplyAttributeChange(new DVBrushColorChange(brush.color)); break;
    default: break;
    }
    return 0;
}

long DVDrawCanvas::OnFontChange(DVFont font, uint8_t part)
{
    switch (part) {
    case 0: ApplyAttributeChange(new DVFontFamilyChange(font.FontFamily)); break;
    case 1: ApplyAttributeChange(new DVFontStyleChange(font.FontStyle)); break;
    case 2: ApplyAttributeChange(new DVFontSizeChange(font.FontSize)); break;
    default: break;
    }
    return 0;
}

long DVDrawCanvas::OnTextColorChange(COLOR color)
{
    ApplyAttributeChange(new DVForegroundColorChange(color));
    return 0;
}

long DVDrawCanvas::OnBackColorChange(COLOR color)
{
    ApplyAttributeChange(new DVBackgroundColorChange(color));
    return 0;
}

long DVDrawCanvas::OnTextModeChange(int16_t mode)
{
    ApplyAttributeChange(new DVOpaqueTextChange(mode));
    return 0;
}

void DVDrawCanvas::ApplyAttributeChange(DVShapeAttribute* change)
{
    if (change == nullptr)
        return;
    if (Drawing == nullptr) {
        delete change;
        return;
    }
    if (Drawing->NumSelected > 0) {
        PostCommand(new DVAttributeChangeCommand(Drawing, change));
        change = nullptr;
    } else if (DVShape* prototype = GetToolPrototype()) {
        // Shapes made later with the tool take the attribute. The prototype is saved with the
        // document, but restyling it is no change of the drawing: the change count stays.
        DVApplyAttributeFunctor apply(change);
        prototype->ApplyTree(apply);
    }
    DVTopLevelWindow* top = GetTopLevelWindow();
    if (top != nullptr && !IsReadOnly())
        top->UpdateMenusFor(true);
    delete change;
}
