/*
 * Copies shapes to the clipboard and reads pasted data back into a shape collection. DVPutClipData
 * writes a stream header followed by an object image of the collection twice: once into a counting
 * stream to learn the size, then into clipboard memory of exactly that size. DVCopySelection trims
 * a copy down to the marked shapes, warns when items are lost, and hands the copy to a put
 * callback while the clipboard is open. DVReadClipData turns any bad or foreign data into one I/O
 * error. Every step yields to an error already pending in gError.
 */
#include "plt/drawcnvs_edit.h"

#include <cstring>
#include <new>

#include "app/document.h"
#include "app/geometry.h"
#include "app/window.h"
#include "dbm/cntstrm.h"
#include "dbm/memstrm.h"
#include "dbm/strmhdr.h"
#include "gnrl/error.h"
#include "platform/toolkit/toolkit.h"
#include "shape/shape.h"
#include "shape/shpcol.h"
#include "shape/shpfnctr.h"

// Reports name the canvas's file: these are its edit commands.
#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 5

namespace {

// Whether DVCopySelection asks before a copy that loses items; the "Don't Warn" answer clears it
// for the rest of the run.
bool gCopyWarning = true;

// The name the single image root is written under; DVReadClipData accepts only a root that comes
// back with this same name.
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

class LinkedElementFinder : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        // The loop does not stop at the first match; found only goes from false to true, so a
        // single shape of any listed class sets it.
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
    // ApplyTree hands each top-level shape's whole tree to the inner functor, so nested shapes are
    // checked too.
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
        // The short count is still returned; callers test cutShort after whole reads rather than
        // checking each read.
        if (got < n)
            cutShort = true;
        return got;
    }
    bool cutShort = false;
};

// Every refusal of pasted data is the same failure to the user.
DVShapeCollection* Refuse()
{
    // Any pending error is cleared first, so the user always sees kErrIO and never the specific
    // cause.
    gError.Clear();
    DV_FAIL(kErrIO);
    return nullptr;
}

}  // namespace

bool DVCopyWarningOn() { return gCopyWarning; }
void DVSetCopyWarning(bool on) { gCopyWarning = on; }

// The caller owns *made and must delete it; it is non-null only when a header had to be built
// because the document had none.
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
    // Detaching keeps the document header-less; otherwise the caller's delete of made would leave
    // the document holding a freed header.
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
    // Binary output, matching the 'B' stream mode that DVReadClipData requires.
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
    // The counting pass only measures the data; the real pass must then produce exactly size
    // bytes, else kErrIO.
    DVWriteClipData(counter, header, shapes);
    const int32_t size = counter.GetSize();
    if (!ErrorPending() && size <= 0)
        DV_FAIL(kErrIO);
    // Once an error is pending the later steps are skipped, yet allocated memory is still freed
    // and made is still deleted.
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
    // Drawing with the origin at zero makes the picture rectangle come from the shapes' own
    // bounds; the old origin is restored on every path.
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
    // Length must fit the stream's int32 size; empty, negative or larger data is refused.
    if (doc == nullptr || data == nullptr || size <= 0 || size > INT32_MAX)
        return Refuse();
    // Every read stops at the data's own length.
    BoundedStream in(data, static_cast<int32_t>(size));
    in.SetSize(static_cast<int32_t>(size));
    DVStreamHeader header;
    header.Read(in);
    if (!ErrorPending())
        doc->CheckHeader(&header);
    // Refusals come in order: read errors or truncation, then the document's own header check,
    // then stream mode and document type.
    if (ErrorPending() || in.cutShort)
        return Refuse();
    // Data copied from a document of another type is refused even when it is well formed.
    if (header.StreamMode != 'B' || header.DocTypeStr == nullptr ||
        std::strcmp(header.DocTypeStr, DocTypeOf(doc)) != 0)
        return Refuse();
    void* roots[1] = {nullptr};
    const char* names[1] = {kCollectionRoot};
    ReadObjectImage(0, kImageMediumStream, 1, &in, 1, roots, names);
    auto* pasted = static_cast<DVShapeCollection*>(roots[0]);
    const bool sound = !ErrorPending() && !in.cutShort && pasted != nullptr && names[0] != nullptr &&
                       std::strcmp(names[0], kCollectionRoot) == 0;
    if (!sound) {
        // Only a root read as a collection is one to destroy.
        if (!ErrorPending() && pasted != nullptr && names[0] != nullptr && std::strcmp(names[0], kCollectionRoot) == 0)
            DVDestroyCollection(pasted);
        return Refuse();
    }
    // Detached from any document and window, so the caller attaches it where it is pasted.
    pasted->SetDocument(nullptr);
    pasted->SetWindow(nullptr);
    // A collection with linked elements is refused whole, not trimmed.
    if (DVHasLinkedElements(pasted)) {
        DVDestroyCollection(pasted);
        return Refuse();
    }
    return pasted;
}

// Takes ownership of copy and destroys it on every path. Returns 0 for a null copy, a cancelled
// warning, a clipboard that fails to open or close, a put that returns nonzero, or a pending
// error. A copy left with no shapes returns 1 without touching the clipboard.
int DVCopySelection(DVShapeCollection* copy, DVWindow* window,
                    const std::function<int32_t(DVShapeCollection*)>& put)
{
    if (copy == nullptr)
        return 0;
    copy->ResolveModelRefs();
    copy->SetWindow(nullptr);
    // Marks start from the selection; the two functors that follow extend them to copyable edges
    // and whole trees, and set loss when something selected cannot go along.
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

    // Unmarked shapes are disconnected from their edges and detached from their parents before
    // being deleted, so no kept shape still refers to them.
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
        // Shifts the copy so its bounds start at the world origin: bounds whose top-left is at
        // (120, 40) move by (-120, -40).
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
            // The error is reported and then cleared, so the caller sees only ok.
            DV_REPORT(kDebugHigh);
            gError.Clear();
        }
    }
    DVDestroyCollection(copy);
    return ok;
}

void DVCentrePasted(DVShapeCollection* pasted, DVWindow* window)
{
    if (pasted == nullptr || window == nullptr)
        return;
    DVWRect v = window->GetWorldRect();
    DVWRect b;
    pasted->GetViewBounds(b, window);
    // Moves the bounds' centre onto the view's centre. For example, a view from 0 to 400 and
    // bounds from 100 to 200 give a shift of (400 - 300) / 2 = 50, moving the centre from 150 to
    // 200; the division truncates an odd difference.
    pasted->MoveBy(DVWPoint((v.left + v.right - b.left - b.right) / 2, (v.top + v.bottom - b.top - b.bottom) / 2));
}
