/*
 * Keeps a drawing document's three parts (page spec, drawing collection, tool prototype
 * collection) and moves them through their life: construction and MakeEmpty build them, Release
 * and FreeData free them, and ReadContents and WriteContents store them as one object image whose
 * three roots always come in the order spec, drawing, prototypes. ASCII images pass through a
 * standard memory file and binary ones through the stream itself. DeepCopy reuses the same image
 * machinery in memory to clone the drawing. ReadData turns read failures into file or system codes
 * and rebuilds an empty document when a failed read leaves a part missing. Refresh brings shapes
 * up to date from project data inside one transaction.
 */
#include "drawing/drawdoc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "drawing/drawcnvs.h"
#include "drawing/drawwin.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/stream.h"
#include "framework/apperr.h"
#include "framework/persist_glue.h"
#include "framework/tplvlwin.h"
#include "persistence/zzbind.h"
#include "repository/prjdb.h"
#include "shapes/shpfnctr.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 3

namespace {

// The error code now set; most functions here answer it, so a caller sees whatever failure any
// step left.
int32_t Pending() { return gError.GetCode(); }

constexpr const char* kSpecRoot = "DVDrawingSpec";
constexpr const char* kCollectionRoot = "DVShapeCollection";

// Frees objects read from a file, each by the class the file named; objects the roots share (the
// shapes' drawing tools) are freed once.
void FreeRead(void** roots, const char** names, int count)
{
    ZZfreeGraphs(roots, names, count);
    // Roots are nulled so the caller holds no pointers to freed objects.
    for (int i = 0; i < count; ++i)
        roots[i] = nullptr;
}

bool NamesAre(const char** names, const char* const* wanted, int count)
{
    // A null name counts as a mismatch, as does any name that differs from the wanted one at the
    // same position.
    for (int i = 0; i < count; ++i)
        if (names[i] == nullptr || strcmp(names[i], wanted[i]) != 0)
            return false;
    return true;
}

// With destroyTrees every shape is destroyed with the collection; otherwise edges are disconnected
// and shapes detached instead, and DestroyAll is not called.
void DeleteCollection(DVShapeCollection* c, bool destroyTrees)
{
    if (c == nullptr)
        return;
    if (destroyTrees) {
        c->DestroyAll();
    } else {
        c->DisconnectEdges();
        c->DetachAll();
    }
    delete c;
}

// Reads an object image from the rest of a stream: the ASCII form through a standard file over
// the remaining bytes, the binary one through the stream itself.
int32_t ReadImage(DVStream& stream, int count, void** roots, const char** names)
{
    if (stream.IsASCII()) {
        // Bytes from the position to the end. A position past the size gives a negative count,
        // clamped to an empty buffer, and an empty rest then fails as kErrIO because no file is
        // opened.
        const int32_t left = stream.GetSize() - stream.GetPosition();
        std::vector<char> text(left > 0 ? static_cast<size_t>(left) : 0);
        // A short read sets kErrIO only when nothing is pending, so an earlier cause is kept.
        if (!text.empty() && stream.ReadBytes(text.data(), left) != left && !ErrorPending())
            DV_FAIL(kErrIO);
        if (ErrorPending())
            return Pending();
        FILE* f = text.empty() ? nullptr : fmemopen(text.data(), text.size(), "rb");
        if (f == nullptr) {
            DV_FAIL(kErrIO);
            return Pending();
        }
        // The text buffer outlives the file: it is closed before the vector goes out of scope.
        ReadObjectImage(1, kImageMediumFile, 1, f, count, roots, names);
        fclose(f);
        return Pending();
    }
    // Binary images are read from the stream's current position, right after whatever the caller
    // already read.
    return ReadObjectImage(0, kImageMediumStream, 1, &stream, count, roots, names);
}

int32_t WriteImage(DVStream& stream, int count, void** roots, const char** names)
{
    if (!stream.IsASCII())
        return WriteObjectImage(0, kImageMediumStream, 1, &stream, count, roots, names);
    char* text = nullptr;
    size_t size = 0;
    // text and size are only final after fclose, so the bytes are copied into the stream after
    // closing and freed on every path past this point.
    FILE* f = open_memstream(&text, &size);
    if (f == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return Pending();
    }
    WriteObjectImage(1, kImageMediumFile, 1, f, count, roots, names);
    if (fclose(f) != 0 && !ErrorPending())
        DV_FAIL(kErrIO);
    if (!ErrorPending())
        stream.WriteBytes(text, static_cast<int32_t>(size));
    free(text);
    return Pending();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

DVDrawDoc::DVDrawDoc()
{
    // Classes are registered before any collection exists; the read and write paths register again
    // before touching an image.
    RegisterShapeClasses();
    DrawingSpec = new DVDrawingSpec;
    // Page metrics start from the printer record.
    DrawingSpec->InitFromPrinter(PrintRecord, 0);
    SetDrawing(new DVShapeCollection);
    // Unlike MakeEmpty, construction leaves the prototype collection empty.
    ToolPrototypes = new DVShapeCollection;
}

// The framework frees the data before it deletes a document; what a failed open leaves is freed
// here, so that nothing outlives the document.
DVDrawDoc::~DVDrawDoc() { Release(); }

void DVDrawDoc::Release()
{
    delete DrawingSpec;
    DrawingSpec = nullptr;
    DeleteCollection(Drawing, false);
    Drawing = nullptr;
    DeleteCollection(ToolPrototypes, true);
    ToolPrototypes = nullptr;
}

void DVDrawDoc::MakeEmpty()
{
    // Everything is replaced: a fresh spec, an empty drawing, and one prototype for each tool that
    // yields one.
    Release();
    DrawingSpec = new DVDrawingSpec;
    DrawingSpec->InitFromPrinter(PrintRecord, 0);
    SetDrawing(new DVShapeCollection);
    ToolPrototypes = new DVShapeCollection;
    AddToolPrototypes();
}

int32_t DVDrawDoc::FreeData()
{
    delete DrawingSpec;
    DrawingSpec = nullptr;
    if (Drawing != nullptr) {
        DVShapeCollection* d = Drawing;
        d->DisconnectEdges();
        d->DetachAll();
        // Going through SetDrawing(nullptr) makes the canvas drop its pointer before the
        // collection is deleted.
        SetDrawing(nullptr);
        delete d;
    }
    DeleteCollection(ToolPrototypes, true);
    ToolPrototypes = nullptr;
    return Pending();
}

// ---------------------------------------------------------------------------------------------
// The drawing and its prototypes

void DVDrawDoc::SetDrawing(DVShapeCollection* drawing)
{
    Drawing = drawing;
    // The collection's window is the canvas when one exists, else null, so it never names a window
    // other than this document's canvas.
    if (drawing != nullptr)
        drawing->SetDocument(this);
    DVDrawCanvas* canvas = GetCanvas();
    if (canvas != nullptr) {
        canvas->SetDrawing(drawing);
        if (drawing != nullptr)
            drawing->SetWindow(canvas);
    } else if (drawing != nullptr) {
        drawing->SetWindow(nullptr);
    }
}

int32_t DVDrawDoc::AddToolPrototypes()
{
    // Answers the tool count even when a tool yields no prototype; that tool is skipped, so later
    // prototypes sit one position lower than their tool index.
    const int32_t n = GetToolCount();
    for (int32_t i = 0; i < n; ++i)
        if (DVShape* s = MakeToolPrototype(i))
            AddToolPrototype(s);
    return n;
}

void DVDrawDoc::AddToolPrototype(DVShape* shape)
{
    if (ToolPrototypes != nullptr && shape != nullptr)
        ToolPrototypes->Add(shape);
}

DVShape* DVDrawDoc::GetToolPrototype(int32_t n)
{
    if (ToolPrototypes == nullptr || n < 0)
        return nullptr;
    return ToolPrototypes->GetNth(n);
}

DVShape* DVDrawDoc::CloneToolPrototype(int32_t n)
{
    DVShape* p = GetToolPrototype(n);
    return p != nullptr ? p->Clone() : nullptr;
}

// A file written before tools were added gains the new prototypes at the end; prototypes beyond
// the current count stay.
void DVDrawDoc::CompletePrototypes()
{
    if (ToolPrototypes == nullptr)
        return;
    const int32_t count = GetToolCount();
    // Only missing positions are filled: 5 stored prototypes and 7 tools add prototypes for tools
    // 5 and 6; 8 stored and 7 tools add nothing.
    for (int32_t i = ToolPrototypes->NumShapes; i < count; ++i)
        if (DVShape* s = MakeToolPrototype(i))
            AddToolPrototype(s);
}

void DVDrawDoc::SelectShape(int32_t id)
{
    if (Drawing == nullptr)
        return;
    DVFindByShpIdFunctor f(id);
    Drawing->ForEach(f);
    // No match selects nothing; a match is selected in the drawing's own window.
    if (f.Result != nullptr)
        Drawing->Select(f.Result, Drawing->GetWindow());
}

void DVDrawDoc::StoreIds(std::vector<int32_t>& ids)
{
    struct Collect : DVShapeFunctor {
        explicit Collect(std::vector<int32_t>& into) : ids(into) {}
        void Apply(DVShape* s) override
        {
            // Both the shape id and the local id are taken, zeros skipped; ids are appended to
            // what the vector already holds, without removing duplicates.
            for (int32_t id : {s->GetShpId(), s->GetLclId()})
                if (id != 0)
                    ids.push_back(id);
        }
        std::vector<int32_t>& ids;
    } collect(ids);
    if (Drawing != nullptr)
        Drawing->ForEach(collect);
}

// ---------------------------------------------------------------------------------------------
// The file

int32_t DVDrawDoc::ReadData()
{
    if (ErrorPending())
        return Pending();
    // The file name is an owned char array, freed by the unique_ptr.
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVDrawDoc::ReadData(%s)\n", QuotedText(path.get()).c_str());
    ReadFile(&FileSpec);
    if (ErrorPending()) {
        // A file that cannot be opened is the system's failure; anything read wrong is the file's.
        const int32_t code = Pending();
        // Out of memory passes unchanged; kErrFileOpen or kErrOperatingSystem becomes
        // kErrOperatingSystem, and any other code becomes kErrIO.
        if (code != kErrOutOfMemory) {
            gError.Clear();
            DVSetCodeAt(code == kErrFileOpen || code == kErrOperatingSystem ? kErrOperatingSystem : kErrIO,
                        __LINE__, __FILE__);
        }
        if (DrawingSpec == nullptr || Drawing == nullptr || ToolPrototypes == nullptr) {
            // The code is cleared so MakeEmpty runs with nothing pending, then cleared again and
            // restored, so the caller sees the read's failure rather than anything MakeEmpty set.
            const int32_t kept = Pending();
            gError.Clear();
            MakeEmpty();
            gError.Clear();
            DVSetCodeAt(kept, __LINE__, __FILE__);
        }
        return Pending();
    }
    // Only a successful read completes the prototypes, repaints and refreshes from the project.
    CompletePrototypes();
    InvalidateCanvas();
    Refresh();
    return Pending();
}

int32_t DVDrawDoc::ReadContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    RegisterShapeClasses();
    void* roots[3] = {nullptr, nullptr, nullptr};
    // The reader reports back the class name each root had in the file; they are checked against
    // kWanted below.
    const char* names[3] = {kSpecRoot, kCollectionRoot, kCollectionRoot};
    static const char* const kWanted[3] = {kSpecRoot, kCollectionRoot, kCollectionRoot};
    ReadImage(stream, 3, roots, names);
    if (ErrorPending())
        return Pending();
    if (!NamesAre(names, kWanted, 3)) {
        // A mismatch frees what was read by the file's own names, and the document keeps its
        // current parts.
        FreeRead(roots, names, 3);
        DV_FAIL(kErrIO);
        return Pending();
    }
    // The old parts are released only after a sound read, so any failure above leaves the document
    // as it was.
    Release();
    DrawingSpec = static_cast<DVDrawingSpec*>(roots[0]);
    SetDrawing(static_cast<DVShapeCollection*>(roots[1]));
    ToolPrototypes = static_cast<DVShapeCollection*>(roots[2]);
    if (!stream.IsASCII()) {
        // A binary image carries run-time values as they were at saving.
        Drawing->ClearModelRefs();
        ToolPrototypes->ClearModelRefs();
        ToolPrototypes->SetFilter(nullptr);
        ToolPrototypes->SetWindow(nullptr);
        ToolPrototypes->SetDocument(nullptr);
        Drawing->DeselectAll(nullptr);
    }
    return Pending();
}

int32_t DVDrawDoc::WriteData()
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVDrawDoc::WriteData(%s)\n", QuotedText(path.get()).c_str());
    // A header is made first when the document has none.
    if (StreamHeader == nullptr)
        InitHeader(GetDocType());
    // The whole file is made in memory and replaces the old one only once it is complete: a failure
    // at any point keeps the previous file as it was.
    WriteFile(&FileSpec);
    if (ErrorPending()) {
        DV_REPORT(2);
        // The file's name, not its path; below it, the drawing as the user knows it and why.
        TellSaveFailed(std::string("Error saving draw document ") + FileSpec.name + NotSavedLine(SavedWhat()));
    }
    return Pending();
}

int32_t DVDrawDoc::WriteContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    // A missing part writes nothing and fails as kErrInternal.
    if (DrawingSpec == nullptr || Drawing == nullptr || ToolPrototypes == nullptr) {
        DV_FAIL(kErrInternal);
        return Pending();
    }
    RegisterShapeClasses();
    // The root order must match what ReadContents expects.
    void* roots[3] = {DrawingSpec, Drawing, ToolPrototypes};
    const char* names[3] = {kSpecRoot, kCollectionRoot, kCollectionRoot};
    return WriteImage(stream, 3, roots, names);
}

DVShapeCollection* DVDrawDoc::DeepCopy()
{
    if (ErrorPending() || Drawing == nullptr || ToolPrototypes == nullptr)
        return nullptr;
    RegisterShapeClasses();
    DVMemStream image;
    // The copy always uses the binary coding, whatever mode the document's file has.
    image.SetASCII(false);
    // Both collections go into one image as in a file, though only the drawing's copy is kept.
    void* roots[2] = {Drawing, ToolPrototypes};
    const char* names[2] = {kCollectionRoot, kCollectionRoot};
    WriteObjectImage(0, kImageMediumStream, 1, &image, 2, roots, names);
    void* copies[2] = {nullptr, nullptr};
    const char* copyNames[2] = {kCollectionRoot, kCollectionRoot};
    static const char* const kWanted[2] = {kCollectionRoot, kCollectionRoot};
    if (!ErrorPending()) {
        // Rewound so the image is read back from its first byte.
        image.SetPosition(0, 0);
        ReadObjectImage(0, kImageMediumStream, 1, &image, 2, copies, copyNames);
        if (!ErrorPending() && !NamesAre(copyNames, kWanted, 2)) {
            FreeRead(copies, copyNames, 2);
            DV_FAIL(kErrIO);
        }
    }
    DVShapeCollection* copy = nullptr;
    if (!ErrorPending()) {
        // The copied prototypes are destroyed with their shapes; the drawing copy is detached from
        // document, window and filter and loses its model references.
        DeleteCollection(static_cast<DVShapeCollection*>(copies[1]), true);
        copy = static_cast<DVShapeCollection*>(copies[0]);
        copy->SetDocument(nullptr);
        copy->SetWindow(nullptr);
        copy->SetFilter(nullptr);
        copy->ClearModelRefs();
    }
    // Failures are reported and cleared here: the caller gets null with nothing pending.
    if (ErrorPending()) {
        DV_REPORT(2);
        gError.Clear();
    }
    return copy;
}

void DVDrawDoc::Refresh()
{
    if (ErrorPending())
        return;
    // The handle keeps the project data alive for the whole refresh.
    RefCntObj handle = GetPrjData();
    auto* prj = dynamic_cast<DVPrjData*>(handle.Get());
    if (prj == nullptr || Drawing == nullptr)
        return;
    // One transaction: committed when every shape was brought up to date, else rolled back; the
    // user sees nothing but the reports.
    if (prj->Begin() == 0) {
        Drawing->RefreshFromModel();
        prj->End();
    }
    if (ErrorPending()) {
        DV_REPORT(2);
        gError.Clear();
    }
    // The canvas is repainted even after a failed refresh.
    InvalidateCanvas();
}

// ---------------------------------------------------------------------------------------------
// Commands

long DVDrawDoc::OnCommand(int16_t tag, int16_t, int16_t)
{
    // 0 means handled; 1 passes the command on.
    switch (tag) {
    case kShowPageBreaksTag:
        ShowPageBreaks();
        return 0;
    case kDrawingSizeTag:
        EditDrawingSize();
        return 0;
    default:
        return 1;
    }
}

long DVDrawDoc::OnUpdateMenus(DVTopLevelWindow* win, int16_t, int16_t*)
{
    if (win != nullptr)
        win->CheckMenuItem(kShowPageBreaksTag, ShowsPageBreaks());
    return 1;
}

void DVDrawDoc::ShowPageBreaks()
{
    if (DrawingSpec == nullptr)
        return;
    // XOR toggles the flag; counting a change marks the document modified.
    DrawingSpec->SpAttr ^= DVDrawingSpec::kShowPageBreaks;
    if (GetDocWindow() != nullptr)
        GetDocWindow()->CheckMenuItem(kShowPageBreaksTag, ShowsPageBreaks());
    IncrementChangeCount();
    InvalidateCanvas();
}

void DVDrawDoc::EditDrawingSize()
{
    if (DrawingSpec == nullptr)
        return;
    char changed = 0;
    // The dialog reports through changed whether the spec was edited.
    auto* dlg = new DVDrawingSizeDialog(DrawingSpec, PrintRecord, false, &changed);
    if (dlg == nullptr)
        return;
    // A modal dialog deletes itself when it closes; one that never showed is deleted here.
    if (dlg->Create() == 0) {
        delete dlg;
        return;
    }
    // Read after Create returns, which for a modal dialog is after it closed.
    if (changed) {
        IncrementChangeCount();
        if (DVDrawCanvas* c = GetCanvas())
            c->UpdateExtent();
    }
}

// ---------------------------------------------------------------------------------------------
// Page metrics

int32_t DVDrawDoc::GetPageWidth() const { return DrawingSpec != nullptr ? DrawingSpec->WorldWidth() : 85000; }
// Without a spec the page is 85000 by 110000 world units, one page each way.
int32_t DVDrawDoc::GetPageHeight() const { return DrawingSpec != nullptr ? DrawingSpec->WorldHeight() : 110000; }
int32_t DVDrawDoc::GetPagesAcross() const { return DrawingSpec != nullptr ? DrawingSpec->nPgHorz : 1; }
int32_t DVDrawDoc::GetPagesDown() const { return DrawingSpec != nullptr ? DrawingSpec->nPgVert : 1; }
// Drawing size is page size times page count: 85000 wide with 2 pages across gives 170000.
int32_t DVDrawDoc::GetDrawingWidth() const { return GetPageWidth() * GetPagesAcross(); }
int32_t DVDrawDoc::GetDrawingHeight() const { return GetPageHeight() * GetPagesDown(); }
bool DVDrawDoc::ShowsPageBreaks() const
{
    return DrawingSpec != nullptr && (DrawingSpec->SpAttr & DVDrawingSpec::kShowPageBreaks) != 0;
}

// ---------------------------------------------------------------------------------------------
// Window and canvas

DVDrawWindow* DVDrawDoc::GetDrawWindow() const { return dynamic_cast<DVDrawWindow*>(GetDocWindow()); }

// Null when the document's window is not a draw window.
DVDrawCanvas* DVDrawDoc::GetCanvas() const
{
    DVDrawWindow* w = GetDrawWindow();
    return w != nullptr ? w->GetCanvas() : nullptr;
}

void DVDrawDoc::InvalidateCanvas()
{
    if (DVDrawWindow* w = GetDrawWindow())
        w->InvalidateCanvas();
}
