/*
 * Carries out the class diagram's Actions menu by walking the drawing's selected shapes with small
 * shape functors. Each functor finds the class a shape shows through ClassOf and does one thing to
 * it: back it up, generate its code, mark it, collect it, open one of its files, attach it or
 * export it. The class marks are state shared across one pass. Generation and collection skip and
 * then set a class's mark, so a class shown by several selected shapes is handled once, and the
 * document clears the marks over the same selection afterwards. The document also registers the
 * diagram's persistent classes, makes tool prototypes from the tool table and renews stored
 * prototypes after a read.
 */
#include "diagrams/bchclsdg.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchprop.h"
#include "diagrams/bchrelsh.h"
#include "foundation/console.h"
#include "foundation/quoted.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/os/utf8.h"
#include "project/bchcls.h"
#include "project/bchfile.h"
#include "project/bchmodel.h"
#include "project/bchprj.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "shapes/shpfnctr.h"

// Error package and file numbers; the export functor reports failures with these and
// kExportReportLine.
#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 5

namespace {

// The cursor id that Busy sets on the drawing window.
constexpr int kWaitCursor = 4;
constexpr int32_t kExportReportLine = 520;

// The class a shape shows, or null.
DVBchClsSpec* ClassOf(DVShape* shape)
{
    // A null shape is allowed; the static_cast below is valid only because the model object's type
    // was checked to be kKindClass.
    DVLclObj* m = shape != nullptr ? shape->GetModelObject() : nullptr;
    if (m == nullptr || m->GetType() != kKindClass)
        return nullptr;
    return static_cast<DVBchClsSpec*>(m);
}

// Keeps the drawing window's cursor; Busy shows the wait cursor and clears the command history of
// the window's focus handler. The cursor comes back at the end of the scope.
class BusyScope {
public:
    // The old cursor is recorded only when a native window exists; otherwise old_ stays 0 and is
    // never used.
    explicit BusyScope(DVDrawDoc* doc) : win_(doc->GetDocWindow())
    {
        if (win_ != nullptr && win_->GetWindow() != NULL_WIN)
            old_ = GetWinCursor(win_->GetWindow());
    }
    ~BusyScope()
    {
        // The cursor is restored only if Busy actually changed it, so a scope that never went busy
        // leaves the cursor alone.
        if (busy_ && win_ != nullptr && win_->GetWindow() != NULL_WIN)
            SetWinCursor(win_->GetWindow(), old_);
    }
    void Busy()
    {
        if (win_ == nullptr)
            return;
        if (win_->GetWindow() != NULL_WIN) {
            SetWinCursor(win_->GetWindow(), kWaitCursor);
            busy_ = true;
        }
        // The focus history is cleared whenever there is a window object, even when it has no
        // native window and the cursor was not changed.
        win_->ClearFocusHistory();
    }
    // Copying is deleted so that two scopes cannot both restore the same cursor.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    DVTopLevelWindow* win_;
    CURSOR old_ = 0;
    bool busy_ = false;
};

}  // namespace

// ---- the shape functors of the Actions menu ---------------------------------------------------

class DVBchBackupShpFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        DVBchClsSpec* cls = ClassOf(shape);
        // Imported classes and classes with an empty C++ name get no backups.
        if (cls != nullptr && cls->Access != kBchAccessImported && cls->GetCppName().Length() > 0)
            cls->MakeBackups();
    }
};

class DVBchGenCodeShpFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        DVBchClsSpec* cls = ClassOf(shape);
        // A marked class was already generated in this run through another shape. Once the run
        // reports Stopped, the remaining shapes are skipped.
        if (cls == nullptr || cls->IsMarked() || DVBchGenRun::Stopped())
            return;
        // The class is marked before generating, so a failure still counts it as handled for this
        // pass.
        cls->SetMarked(true);
        cls->GenerateCode();
    }
};

class DVBchMarkShpFunctor : public DVShapeFunctor {
public:
    // Mark false is used after each run to clear the marks that generation and collection left.
    explicit DVBchMarkShpFunctor(bool mark) : Mark(mark) {}
    void Apply(DVShape* shape) override
    {
        if (DVBchClsSpec* cls = ClassOf(shape))
            cls->SetMarked(Mark);
    }
    bool Mark;
};

class DVBchCollectShpFunctor : public DVShapeFunctor {
public:
    explicit DVBchCollectShpFunctor(DVBchClsSortedCol* col) : Col(col) {}
    void Apply(DVShape* shape) override
    {
        DVBchClsSpec* cls = ClassOf(shape);
        // Through the marks, each class enters the sorted collection once, however many selected
        // shapes show it.
        if (cls == nullptr || cls->IsMarked())
            return;
        cls->SetMarked(true);
        Col->Add(cls);
    }
    DVBchClsSortedCol* Col;
};

// Opens one of a class's generated files; an imported class opens its original's.
class DVBchOpenFileShpFunctor : public DVShapeFunctor {
public:
    using Opener = void (DVBchClsSpec::*)();
    explicit DVBchOpenFileShpFunctor(Opener open) : open_(open) {}
    void Apply(DVShape* shape) override
    {
        DVBchClsSpec* cls = ClassOf(shape);
        if (cls == nullptr)
            return;
        // holder is passed to GetOriginal and stays in scope until the opener has run.
        RefCntObj holder;
        if (cls->Access == kBchAccessImported)
            cls = cls->GetOriginal(holder);
        // When GetOriginal yields null, nothing opens.
        if (cls != nullptr)
            (cls->*open_)();
    }

private:
    Opener open_;
};

class DVBchOpenHeaderShpFunctor : public DVBchOpenFileShpFunctor {
public:
    DVBchOpenHeaderShpFunctor() : DVBchOpenFileShpFunctor(&DVBchClsSpec::OpenHeader) {}
};

class DVBchOpenBodyShpFunctor : public DVBchOpenFileShpFunctor {
public:
    DVBchOpenBodyShpFunctor() : DVBchOpenFileShpFunctor(&DVBchClsSpec::OpenBody) {}
};

class DVBchAttachShpFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        // The IsA check guards the downcast; the cast passes through DVFstPgonShape on its way to
        // DVBchClsShp.
        if (shape->IsA(kClsBchClsShp))
            static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(shape))->AttachClass();
    }
};

class DVBchExportShpFunctor : public DVShapeFunctor {
public:
    void Apply(DVShape* shape) override
    {
        DVBchClsSpec* cls = ClassOf(shape);
        // Only local classes export; the access is set to exported before Export runs.
        if (cls == nullptr || cls->Access != kBchAccessLocal)
            return;
        cls->SetAccess(kBchAccessExported);
        cls->Export();
        // A failure is reported and cleared here, so that the next selected shape starts with no
        // pending error.
        if (ErrorPending()) {
            gError.Report(DV_ERR_PKG, DV_ERR_FILE, kExportReportLine, kDebugHigh);
            gError.Clear();
        }
    }
};

// ---- the document -----------------------------------------------------------------------------

void RegisterBchClsDiagClasses()
{
    RegisterShapeClasses();
    RegisterBchClsRelClasses();
    RegisterBchClsShpClasses();
    RegisterBchCompartmentClasses();
    RegisterBchNoteClasses();
    RegisterBchPropClasses();
    RegisterBchRelShpClasses();
}

DVBchClsDiagDoc::DVBchClsDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord)
    : DVDbDrawDoc(prjData, docRecord)
{
    // Registration runs before AddToolPrototypes, so the persistent classes are known before any
    // prototype is made.
    RegisterBchClsDiagClasses();
    AddToolPrototypes();
}

DVBchClsDiagDoc::~DVBchClsDiagDoc() = default;

DVShape* DVBchClsDiagDoc::MakeToolPrototype(int32_t tool)
{
    // An out-of-range tool number yields null; no placeholder is made for it.
    if (tool < 0 || tool >= kBchClsDiagToolCount)
        return nullptr;
    const DVBchClsDiagTool& t = kBchClsDiagTools[tool];
    DVShape* s = t.Make != nullptr ? t.Make() : nullptr;
    // A prototype that cannot be made is replaced by a placeholder, so that numbers never shift.
    return s != nullptr ? s : new DVBchToolPlaceholder;
}

// The default tool is prototype 0, the text tool of the table.
DVShape* DVBchClsDiagDoc::GetTool() { return CloneToolPrototype(0); }

DVTopLevelWindow* DVBchClsDiagDoc::MakeWindow() { return new DVBchClsDiagWin; }

int32_t DVBchClsDiagDoc::OpenWindow()
{
    // Told once the diagram is shown, so that the shapes that the boxes list are in view.
    if (DVDbDrawDoc::OpenWindow() == 0) {
        DVBchTellUnheld(this);
        DVBchTellNamesHeldRaw(this, {});
    }
    // The result is the current error code, whether the base open failed or the telling that
    // followed it did.
    return gError.GetCode();
}

char* DVBchClsDiagDoc::GetTitle(char* buffer, int size)
{
    // A null buffer or a size of zero or less leaves the buffer untouched; otherwise the title is
    // copied within size bytes.
    if (buffer != nullptr && size > 0)
        Utf8CopyBounded(buffer, static_cast<size_t>(size), ShownTitle());
    return buffer;
}

int32_t DVBchClsDiagDoc::ReadContents(DVStream& stream)
{
    DVDrawDoc::ReadContents(stream);
    // The prototypes are renewed only after a successful read, since a failed read may leave them
    // incomplete.
    if (!ErrorPending())
        BchRenewToolPrototypes(*this, kBchClsDiagTools, kBchClsDiagToolCount);
    return gError.GetCode();
}

// All prototypes are taken out and put back in the same order, so the tool numbers keep their
// positions.
void BchRenewToolPrototypes(DVDrawDoc& doc, const DVBchClsDiagTool* tools, int32_t count)
{
    DVShapeCollection* protos = doc.ToolPrototypes;
    if (protos == nullptr)
        return;
    std::vector<DVShape*> kept;
    while (DVShape* s = protos->RemoveFirst())
        kept.push_back(s);
    DVDestroyShapeFunctor destroy;
    for (size_t i = 0; i < kept.size(); ++i) {
        DVShape* stored = kept[i];
        // Prototypes at positions of count or beyond are put back unchanged.
        if (i < static_cast<size_t>(count)) {
            // The two starting values differ, so a GetZZType that sets nothing makes the types
            // compare unequal and the fresh prototype wins.
            int storedType = -1, freshType = -2;
            stored->GetZZType(&storedType);
            // For this document, MakeToolPrototype never returns null below the tool count,
            // because it falls back to a placeholder.
            DVShape* fresh = doc.MakeToolPrototype(static_cast<int32_t>(i));
            fresh->GetZZType(&freshType);
            // Suppose the stored prototype has the ZZ type of a rectangle but the maker's shape
            // does not. The stored one is destroyed and the fresh one takes its place. When they
            // match, the fresh one is destroyed instead. A row without a maker always takes the
            // fresh placeholder.
            if (tools[i].Make == nullptr || storedType != freshType) {
                stored->ApplyTreePost(destroy);
                stored = fresh;
            } else {
                fresh->ApplyTreePost(destroy);
            }
        }
        protos->Add(stored);
    }
}

long DVBchClsDiagDoc::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    switch (tag) {
    case kGenerateCodeTag:
    case kGenerateSpecsTag:
    case kOpenHeaderTag:
    case kOpenBodyTag:
    case kAttachClassTag:
    case kExportClassTag:
        // Each selection-bound action refuses with a note when nothing is selected.
        if (Drawing == nullptr || Drawing->NumSelected == 0) {
            xvt_dm_post_note("No classes selected.");
            return 0;
        }
        break;
    // Setting the source directory needs no selection.
    case kSourceDirectoryTag:
        SourceDirectory();
        return 0;
    default:
        return DVDbDrawDoc::OnCommand(tag, shift, control);
    }
    switch (tag) {
    case kGenerateCodeTag: GenerateCode(); break;
    case kGenerateSpecsTag: GenerateSpecs(); break;
    case kOpenHeaderTag: OpenHeader(); break;
    case kOpenBodyTag: OpenBody(); break;
    case kAttachClassTag: AttachClass(); break;
    // Only kExportClassTag can reach the default case, since the first switch returns on every
    // other tag.
    default: ExportClass(); break;
    }
    return 0;
}

void DVBchClsDiagDoc::GenerateCode()
{
    // A read-only diagram or one without a drawing is not generated; the console is shown with a
    // request to check out the category.
    if (IsReadOnly() || Drawing == nullptr) {
        DVString name;
        GetGroupName(name);
        if (DVApp* app = GetDVApp())
            app->ShowConsole();
        ConsolePrintf("Check out category \"%s\" before generating code.\n", QuotedName(name.CStr()).c_str());
        return;
    }
    // Busy is not called until the directory is known, so the wait cursor is not shown while the
    // source directory is being set.
    BusyScope cursor(this);
    auto* prj = dynamic_cast<DVBchPrj*>(GetProject());
    DVDocRecData* rec = GetRecord();
    if (prj == nullptr || rec == nullptr)
        return;
    // The source directory is per document group. If it is empty, SetSrcDir is given an empty
    // string and the directory is read again. If it is still empty, nothing is generated.
    DVString dir = prj->GetSrcDir(rec->GrpId);
    if (dir.Length() == 0) {
        DVString ask;
        prj->SetSrcDir(rec->GrpId, ask);
        dir = prj->GetSrcDir(rec->GrpId);
        if (dir.Length() == 0)
            return;
    }
    cursor.Busy();
    // The run's failures are shown when it ends, in one box.
    DVBchGenRun run;
    // All backups are made before any class is generated.
    if (GetMakeBackups()) {
        DVBchBackupShpFunctor backup;
        Drawing->ForEachSelected(backup);
    }
    DVBchGenCodeShpFunctor generate;
    Drawing->ForEachSelected(generate);
    // The marks are cleared whatever generation left behind, so that the next run sees every
    // class again; only then is a failure reported.
    const int32_t failed = gError.GetCode();
    gError.Clear();
    DVBchMarkShpFunctor unmark(false);
    Drawing->ForEachSelected(unmark);
    if (failed != 0) {
        gError.SetCode(failed);
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
}

void DVBchClsDiagDoc::GenerateSpecs()
{
    if (Drawing == nullptr)
        return;
    // BchOpenSpecReport fills path, which must be handed back to BchCloseSpecReport with the file.
    char* path = nullptr;
    DVBchOutFile* file = BchOpenSpecReport(path);
    if (file == nullptr)
        return;
    BusyScope cursor(this);
    cursor.Busy();
    DVBchClsSortedCol classes;
    DVBchCollectShpFunctor collect(&classes);
    Drawing->ForEachSelected(collect);
    // The classes are sorted before writing, so the report's order does not follow the selection
    // order.
    classes.Sort();
    for (DVLclObjPtr* e = classes.First(); e != nullptr; e = classes.Next(e))
        if (auto* cls = dynamic_cast<DVBchClsSpec*>(e->Obj))
            cls->WriteSpecification(file);
    const int32_t failed = gError.GetCode();
    gError.Clear();
    DVBchMarkShpFunctor unmark(false);
    Drawing->ForEachSelected(unmark);
    if (failed != 0) {
        gError.SetCode(failed);
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
    // The report is closed after the marks are cleared and any failure has been reported.
    BchCloseSpecReport(file, path);
}

void DVBchClsDiagDoc::OpenHeader()
{
    if (Drawing == nullptr)
        return;
    DVBchOpenHeaderShpFunctor open;
    Drawing->ForEachSelected(open);
}

void DVBchClsDiagDoc::OpenBody()
{
    if (Drawing == nullptr)
        return;
    DVBchOpenBodyShpFunctor open;
    Drawing->ForEachSelected(open);
}

void DVBchClsDiagDoc::AttachClass()
{
    if (Drawing == nullptr)
        return;
    DVBchAttachShpFunctor attach;
    Drawing->ForEachSelected(attach);
}

void DVBchClsDiagDoc::ExportClass()
{
    if (IsReadOnly() || Drawing == nullptr)
        return;
    BusyScope cursor(this);
    cursor.Busy();
    DVBchExportShpFunctor exportClass;
    Drawing->ForEachSelected(exportClass);
    // The change count goes up even when no selected class was local and nothing was exported.
    IncrementChangeCount();
}

void DVBchClsDiagDoc::SourceDirectory()
{
    auto* prj = dynamic_cast<DVBchPrj*>(GetProject());
    DVDocRecData* rec = GetRecord();
    if (prj == nullptr || rec == nullptr)
        return;
    DVString dir;
    // An empty string is passed to SetSrcDir here, the same call GenerateCode makes when no
    // directory is set.
    prj->SetSrcDir(rec->GrpId, dir);
}
