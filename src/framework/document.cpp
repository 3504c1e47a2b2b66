/*
 * Implements the document base: the File menu commands (Save, Save As, Revert, the question before
 * closing) run a chain of virtual life-cycle steps, each of which returns at once when gError
 * already holds a code and otherwise answers that code. A failure therefore stops the rest of the
 * chain, and the command that started it tells the user. Reading opens a file stream, reads and
 * checks the stream header, then lets the subclass read its contents, and notes the path with a
 * reason when anything fails. Writing builds the header and contents in a memory stream and passes
 * the whole image to a whole-file replace helper, which picks how the path is reached and which
 * permission mode a new file gets. Documents whose GetLclDB is a DVGroupStore save, revert and
 * close through the store, and DVFileDocument adds a FILE_SPEC and the Save As dialog.
 */
#include "framework/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "foundation/ansifstr.h"
#include "foundation/config.h"
#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/strmhdr.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "framework/persist_glue.h"
#include "platform/os/ioseam.h"

// The package and file numbers that every gError.Report call here passes.
#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 6

namespace {

// Shared by all documents. DVDocument::GetTitle increments it before use, so the first untitled
// document is Untitled1 and each call uses up a number.
int32_t gUntitledCounter = 0;

// Source lines of the reports that name them, as the system has always numbered them.
constexpr int kOpenWindowReportLine = 296;
constexpr int kCheckHeaderReportLine = 555;

const char* const kSaveError = "Error while saving document";
const char* const kReadError = "Error while reading document";

// The code gError holds, 0 when none is pending. Every step answers it, so callers treat nonzero
// as failure.
int32_t Pending() { return gError.GetCode(); }

DVApp* App() { return GetDVApp(); }

// Copies text (null: empty) into a fresh header field.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The parent of every window that OpenWindow creates.
WINDOW TaskWindow()
{
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

// The path of spec's file when its directory exists; else null, reported.
std::unique_ptr<char[]> SpecPath(FILE_SPEC* spec)
{
    // A null spec, a missing directory and a null FileSpecPath result all end the same way: null
    // comes back and kErrOperatingSystem is pending. The unique_ptr frees the path with delete[].
    std::unique_ptr<char[]> path(spec != nullptr && DirExists(&spec->dir) ? FileSpecPath(spec) : nullptr);
    if (path == nullptr)
        DV_FAIL(kErrOperatingSystem);
    return path;
}

// Keeps the window's cursor and shows the wait cursor for the time of a long operation.
class WaitCursor {
public:
    // win_ stays null when there is no document or it has no window. Then nothing is saved or
    // restored.
    explicit WaitCursor(DVTopLevelWindow* w) : win_(w != nullptr ? w->GetWindow() : nullptr)
    {
        if (win_ != nullptr) {
            saved_ = xvt_win_get_cursor(win_);
            xvt_win_set_cursor(win_, CURSOR_WAIT);
        }
    }
    ~WaitCursor()
    {
        // The operation may have destroyed the window, so its validity is checked before the
        // cursor is put back.
        if (win_ != nullptr && xvt_vobj_is_valid(win_))
            xvt_win_set_cursor(win_, saved_);
    }

private:
    WINDOW win_;
    CURSOR saved_ = CURSOR_ARROW;
};

// Keeps the current directory and restores it on every path out.
class KeepDir {
public:
    // The directory is restored only if it was read, so a failed read never sets dir_ as the
    // current directory.
    KeepDir() { ok_ = xvt_fsys_get_dir(&dir_) != FALSE; }
    ~KeepDir()
    {
        if (ok_)
            xvt_fsys_set_dir(&dir_);
    }

private:
    DIRECTORY dir_{};
    bool ok_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Safe writing

namespace {

// A whole-file save of path made by save, unless an error is pending or there is no path; its
// failure is left pending, with the file and why noted for the box that tells it (why, when given,
// else the system's reason).
int32_t SaveWhole(const char* path, const std::function<ReplaceFileResult()>& save, const std::string* why = nullptr)
{
    // An earlier failure comes back untouched and nothing is written. An empty path fails before
    // the file system is touched.
    if (ErrorPending())
        return Pending();
    if (path == nullptr || path[0] == '\0') {
        DV_FAIL(kErrBadArgument);
        return Pending();
    }
    ReplaceFileResult result = save();
    if (result == ReplaceFileResult::kNoMemory) {
        DV_FAIL(kErrOutOfMemory);
    } else if (result != ReplaceFileResult::kDone) {
        // errno is taken right after save(), before NoteFileFault or the failure macro can change
        // it, and ReplaceFileFailure turns it into the system's reason.
        const int saved = errno;
        NoteFileFault(path, why != nullptr && !why->empty() ? why->c_str() : ReplaceFileFailure(saved).c_str());
        DV_FAIL_ERRNO(kErrIO);
        errno = saved;   // and for the caller's own message
    }
    return Pending();
}

}  // namespace

int32_t DVWriteFileSafely(const char* path, const void* bytes, size_t n, int mode)
{
    return SaveWhole(path, [&] { return ReplaceFile(path, bytes, n, mode); });
}

int32_t DVWriteUsersFileSafely(const char* path, const void* bytes, size_t n, std::string* refused)
{
    // refused does two jobs: ReplaceReachedFile fills it when it refuses a link, and SaveWhole
    // notes it as the reason. When it is null or empty, the system's reason is used.
    return SaveWhole(
        path, [&] { return ReplaceReachedFile(path, bytes, n, kModeOfReplacedOrMasked, refused); }, refused);
}

int32_t DVWriteDocumentFileSafely(const char* path, const void* bytes, size_t n, bool inDataSource)
{
    // A data source stays shared whoever adds a file to it; elsewhere a new file is as private as
    // the user's file-creation mask makes it, and is reached as every file the user names is.
    return inDataSource ? DVWriteFileSafely(path, bytes, n, kModeOfReplaced) : DVWriteUsersFileSafely(path, bytes, n);
}

// ---------------------------------------------------------------------------------------------
// Construction

DVDocument::DVDocument()
{
    // The document joins the application's children, and the destructor removes it again.
    // PrintRecord may stay null, so Print Setup and the destructor check it.
    if (gApp != nullptr)
        gApp->AddChild(this);
    PrintRecord = xvt_print_create(nullptr);
}

DVDocument::~DVDocument()
{
    if (GetParent() != nullptr)
        GetParent()->RemoveChild(this);
    delete StreamHeader;
    StreamHeader = nullptr;
    if (PrintRecord != nullptr)
        xvt_print_destroy(PrintRecord);
    PrintRecord = nullptr;
}

void DVDocument::ResetUntitledCounter() { gUntitledCounter = 0; }

int DVDocument::GetSaveASCII()
{
    // A missing key gives 1, so documents are written in ASCII unless the config sets SaveASCII to
    // 0. Any nonzero value counts as 1.
    return ConfigGetLongDef("Document", "SaveASCII", 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// Event-handler overrides

const char* DVDocument::GetName()
{
    // One static buffer serves every document, and each call overwrites the last answer. With
    // "Document " at 9 characters and the name cut to 54, the text fills at most 63 of the 64
    // bytes.
    static char name[64];
    const char* win = TopLevelWindow != nullptr ? TopLevelWindow->GetName() : nullptr;
    snprintf(name, sizeof name, "Document %.54s", win != nullptr ? win : "");
    return name;
}

long DVDocument::Command(int16_t tag, int16_t shift, int16_t control)
{
    if (ErrorPending())
        return Pending();
    switch (tag) {
    case kSaveItemTag:
        Save();
        break;
    case kSaveAsItemTag:
        SaveAs();
        break;
    case kRevertItemTag:
        Revert();
        break;
    case kPrintSetupItemTag:
        if (PrintRecord != nullptr && xvt_dm_post_page_setup(PrintRecord))
            PageSetupChanged();
        break;
    case kPrintItemTag:
        Print();
        break;
    default:
        return DVEventHandler::Command(tag, shift, control);
    }
    // Clearing here stops a failure of a handled item from blocking every later command at the
    // ErrorPending check above. Unknown tags go to the base handler uncleared.
    gError.Clear();
    return 0;
}

long DVDocument::UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled)
{
    // Each Enable method decides for itself whether its item ends up on; enable is only passed
    // through.
    EnableSaveAs(enable);
    EnableSave(enable);
    EnableRevert(enable);
    EnablePrint(enable);
    EnablePageSetup(enable);
    return DVEventHandler::UpdateMenus(win, enable, undoHandled);
}

// ---------------------------------------------------------------------------------------------
// File menu

void DVDocument::Save()
{
    // A grouped document never saves alone: the store saves the whole group. A failed DoSave has
    // its code cleared before the box, so later commands are not blocked.
    RefCntObj group = GetLclDB();
    if (auto* store = dynamic_cast<DVGroupStore*>(group.Get())) {
        store->SaveGroup();
        return;
    }
    if (DoSave() != 0) {
        gError.Clear();
        TellSaveFailed(kSaveError);
    }
}

void DVDocument::SaveAs()
{
    if (SaveFileAs() != 0) {
        gError.Clear();
        TellSaveFailed(kSaveError);
    }
    EnableSave(1);
    EnableRevert(1);
}

void DVDocument::Revert()
{
    RefCntObj group = GetLclDB();
    if (auto* store = dynamic_cast<DVGroupStore*>(group.Get())) {
        // RESP_DEFAULT is the first button, "Cancel", so that answer leaves everything as it was.
        // The group question does not depend on ChangeCount, since it covers every document of the
        // group.
        if (!ReadOnly && xvt_dm_post_ask("Cancel", "Discard", nullptr,
                                         "Discard changes to ALL documents in \"%s\"?",
                                         QuotedName(store->GetName()).c_str()) == RESP_DEFAULT)
            return;
        store->RevertGroup();
        return;
    }
    if (!ReadOnly && ChangeCount > 0) {
        const char* name = TopLevelWindow != nullptr ? TopLevelWindow->GetName() : nullptr;
        if (xvt_dm_post_ask("Cancel", "Discard", nullptr, "Discard changes to \"%s\"?",
                            name != nullptr ? QuotedText(name).c_str() : "Unknown") == RESP_DEFAULT)
            return;
    }
    // After a failed reload the data may be partly freed or read, so the window is closed before
    // the error is shown.
    if (Reload() != 0) {
        gError.Clear();
        CloseWindow();
        xvt_dm_post_error("%s", kReadError);
    }
}

int DVDocument::CanClose()
{
    // Cleared on every call, so NotSavedAtClose only describes this call's refusal.
    notSavedAtClose_.clear();
    RefCntObj group = GetLclDB();
    if (auto* store = dynamic_cast<DVGroupStore*>(group.Get())) {
        // A group whose save failed keeps its documents open: closing would drop their changes.
        // A group deleted by another user has nothing left to save into (the user was told).
        if (store->SaveGroup() == 0 || store->GroupDeleted())
            return 1;
        notSavedAtClose_ = store->SavedWhat();
        return 0;
    }
    // An unchanged or read-only document closes without a question.
    if (ChangeCount <= 0 || ReadOnly)
        return 1;
    const char* name = TopLevelWindow != nullptr ? TopLevelWindow->GetName() : nullptr;
    ASK_RESPONSE r = xvt_dm_post_ask("Save", "Cancel", "Discard",
                                     "Save changes to \"%s\" before closing?",
                                     name != nullptr ? name : "Unknown");
    // The buttons map to RESP_DEFAULT for Save, RESP_2 for Cancel (stay open) and RESP_3 for
    // Discard (close and lose the changes).
    if (r == RESP_2)
        return 0;
    if (r == RESP_3)
        return 1;
    if (DoSave() != 0) {
        gError.Clear();
        TellSaveFailed(kSaveError);
        notSavedAtClose_ = std::string("\"") + (name != nullptr ? name : "Unknown") + "\"";
        return 0;
    }
    // A save the user called off in the file dialog saved nothing: the changes keep it open.
    return ChangeCount > 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

int32_t DVDocument::Initialize() { return Pending(); }

DVTopLevelWindow* DVDocument::MakeWindow() { return nullptr; }

int32_t DVDocument::OpenWindow()
{
    if (ErrorPending())
        return Pending();
    // The base MakeWindow answers null, so a document without an override fails here with
    // kErrOutOfMemory.
    DVTopLevelWindow* w = MakeWindow();
    if (w == nullptr) {
        DV_SET_CODE(kErrOutOfMemory);
        return Pending();
    }
    TopLevelWindow = w;
    AddChild(w);
    w->UpdateTitle();
    WINDOW made = w->GetResourceId() != 0 ? w->CreateFromResource(TaskWindow(), w->GetResourceId())
                                          : w->CreateInParent(TaskWindow());
    // On failure the window is detached, deleted and the field nulled, so no pointer to it is left
    // behind.
    if (made == nullptr) {
        RemoveChild(w);
        delete w;
        TopLevelWindow = nullptr;
        DV_SET_CODE(kErrWindowSystem);
    } else {
        // The new view learns the read-only state straight away.
        w->GetCommandTarget()->ReadOnlyChanged(ReadOnly);
    }
    if (ErrorPending())
        gError.Report(DV_ERR_PKG, DV_ERR_FILE, kOpenWindowReportLine, 2);
    return Pending();
}

// The base hooks do nothing and answer the pending code. Subclasses supply the real data steps.
int32_t DVDocument::FreeData() { return Pending(); }
int32_t DVDocument::ReadData() { return Pending(); }
int32_t DVDocument::WriteData() { return Pending(); }
int32_t DVDocument::AfterWriteData() { return Pending(); }
int32_t DVDocument::SaveFileAs() { return Pending(); }

int32_t DVDocument::DoSave()
{
    // A read-only document answers the pending code, 0 when none, without writing, and its
    // ChangeCount stays as it was.
    if (ErrorPending() || ReadOnly)
        return Pending();
    return SaveToFile();
}

int32_t DVDocument::SaveToFile()
{
    // Without a name, SaveFileAs asks for one. DVFileDocument's version then sets the name and
    // calls DoSave, which comes back here with HasFileName true.
    if (!HasFileName())
        return SaveFileAs();
    // The guards undo their changes on every return. Because they are destroyed in reverse order,
    // the cursor is restored before the directory.
    KeepDir keep;
    WaitCursor wait(TopLevelWindow);
    if (TopLevelWindow != nullptr)
        TopLevelWindow->ClearFocusHistory();
    WriteData();
    AfterWriteData();
    // A failed write leaves the count as it was, so the document still shows as changed and
    // closing still asks.
    if (!ErrorPending())
        SetChangeCount(0);
    return Pending();
}

int32_t DVDocument::Reload()
{
    if (ErrorPending())
        return Pending();
    // The inner block restores the cursor before the menus are rebuilt. The count is zeroed before
    // FreeData and ReadData, so reloaded contents start unchanged, and it stays 0 even when the
    // read fails.
    KeepDir keep;
    {
        WaitCursor wait(TopLevelWindow);
        if (TopLevelWindow != nullptr)
            TopLevelWindow->ClearFocusHistory();
        SetChangeCount(0);
        FreeData();
        ReadData();
    }
    if (TopLevelWindow != nullptr)
        TopLevelWindow->UpdateMenusFor(true);
    return Pending();
}

// ---------------------------------------------------------------------------------------------
// The file and its header

int32_t DVDocument::ReadFile(FILE_SPEC* spec)
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path = SpecPath(spec);
    if (path == nullptr)
        return Pending();
    DVFileStream stream;
    stream.SetName(path.get());
    // Only a file the user chose is opened through the user's links; any other file is not.
    stream.SetReached(UsersFile != 0);
    stream.Open(kFileReadOnly);
    if (ErrorPending()) {
        // errno is copied before RefusedOnTheWay or string building can change it. For ENOENT the
        // reason reads "it cannot be opened (No such file or directory)".
        const int err = errno;
        // A file of the user's own is reached by the walk: a link on the way that it refuses is named.
        std::string why = UsersFile != 0 && err == EACCES ? RefusedOnTheWay(path.get(), "it", true) : std::string();
        if (why.empty())
            why = std::string("it cannot be opened (") + strerror(err) + ")";
        NoteFileFault(path.get(), why.c_str());
        return Pending();
    }
    // ReadStream reads the header and checks it, so a bad header and a version mismatch both land
    // in this branch.
    ReadStream(stream);
    if (ErrorPending()) {
        // A file of no byte has no header to be wrong: it is told as empty.
        const int32_t code = Pending();
        // The code is saved and cleared around GetSize, then set back. The query runs with no
        // error pending, and the caller still sees the read's own code.
        gError.Clear();
        const bool empty = stream.GetSize() == 0;
        gError.Clear();
        gError.SetCode(code);
        NoteFileFault(path.get(), empty ? kEmptyDocumentReason : "its header is not that of a document of this program");
    } else {
        // The offset just after the header, where the contents begin. RefusedImageReason gets it
        // with the at-end flag.
        const int32_t imageAt = stream.GetPosition();
        ReadContents(stream);
        if (ErrorPending()) {
            // Where the reading stopped tells a file cut short from one damaged inside.
            const int32_t code = Pending();
            gError.Clear();
            // A position at or past the size means the reading ran out of bytes.
            const bool atEnd = stream.GetPosition() >= stream.GetSize();
            gError.Clear();
            gError.SetCode(code);
            NoteFileFault(path.get(), RefusedImageReason(atEnd, imageAt).c_str());
        }
    }
    if (stream.IsOpen()) {
        // A failure to close a file that was only read loses nothing; the read's own code stays.
        int32_t code = Pending();
        gError.Clear();
        stream.Close();
        if (code != 0)
            gError.SetCode(code);
        else
            gError.Clear();
    }
    return Pending();
}

// Reads and checks only the header from an already open FILE, never the contents.
int32_t DVDocument::ReadOpenFile(FILE* file)
{
    if (ErrorPending())
        return Pending();
    DVAnsiFileStream stream(file);
    return ReadStream(stream);
}

int32_t DVDocument::ReadStream(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    // The header is made once and reused on every later read. nothrow turns an allocation failure
    // into kErrOutOfMemory instead of an exception.
    if (StreamHeader == nullptr) {
        StreamHeader = new (std::nothrow) DVStreamHeader;
        if (StreamHeader == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return Pending();
        }
    }
    StreamHeader->Read(stream);
    CheckHeader(StreamHeader);
    return Pending();
}

int32_t DVDocument::WriteFile(FILE_SPEC* spec)
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path = SpecPath(spec);
    if (path == nullptr)
        return Pending();
    // Cleared before any check, so a fault noted afterwards belongs to this write.
    ClearFileFault();
    // A data source replaced since it was opened fails with kErrIO before anything is built or
    // written; DataSourceInPlace has already noted why.
    if (InDataSource() && !DataSourceInPlace()) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    // The whole image is made in memory first, so that nothing touches the file system until it
    // is complete.
    DVMemStream image;
    image.SetASCII(GetSaveASCII() != 0);
    WriteHeader(image);
    WriteContents(image);
    if (ErrorPending())
        return Pending();
    // The data-source flag picks the shared mode or the user's walk and mask, as
    // DVWriteDocumentFileSafely does.
    return DVWriteDocumentFileSafely(path.get(), image.GetBuffer(), static_cast<size_t>(image.GetSize()),
                                     InDataSource() != 0);
}

int32_t DVDocument::WriteOpenFile(FILE* file)
{
    if (ErrorPending())
        return Pending();
    DVAnsiFileStream stream(file);
    stream.SetASCII(GetSaveASCII() != 0);
    // Writes only the header, in the configured coding, to the open FILE.
    return WriteHeader(stream);
}

int32_t DVDocument::WriteHeader(DVStream& stream)
{
    // Without a header nothing is written, and the pending code comes back.
    if (ErrorPending() || StreamHeader == nullptr)
        return Pending();
    // The header's count is raised before every write, so each written image carries the raised
    // value.
    StreamHeader->IncChangeCount();
    StreamHeader->Write(stream);
    return Pending();
}

int32_t DVDocument::ReadContents(DVStream&) { return Pending(); }
int32_t DVDocument::WriteContents(DVStream&) { return Pending(); }

int32_t DVDocument::InitHeader(const char* docType)
{
    if (ErrorPending())
        return Pending();
    if (StreamHeader == nullptr) {
        StreamHeader = new (std::nothrow) DVStreamHeader;
        if (StreamHeader == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return Pending();
        }
    }
    DVApp* app = App();
    // The version comes from the document type, else from the application: the same order that
    // CheckHeader uses, so a file written here passes its own check.
    const char* version = GetDocTypeVersion();
    if (version == nullptr && app != nullptr)
        version = app->GetDocVersion();
    // OrEmpty turns each null text into an empty string, so no header field is set from a null.
    StreamHeader->SetCreator(OrEmpty(app != nullptr ? app->GetBaseName() : nullptr));
    StreamHeader->SetCreatorSerialNo(OrEmpty(app != nullptr ? app->GetCreatorSerialNo() : nullptr));
    StreamHeader->SetDocTypeStr(OrEmpty(docType));
    StreamHeader->SetDocTypeVersNum(OrEmpty(version));
    StreamHeader->SetDocNumber(OrEmpty(GetDocNumber()));
    StreamHeader->SetTitle(OrEmpty(GetHeaderTitle()));
    StreamHeader->SetAuthor(OrEmpty(app != nullptr ? app->GetUserName() : nullptr));
    StreamHeader->SetNotes(OrEmpty(GetNotes()));
    return Pending();
}

int32_t DVDocument::CheckHeader(DVStreamHeader* header)
{
    if (ErrorPending())
        return Pending();
    if (header == nullptr) {
        DV_SET_CODE(kErrIO);
    } else if (header->StreamMode == 'B' && header->CompilerType != DVStreamHeader::kCompilerType) {
        DV_SET_CODE(kErrIO);
    } else {
        DVApp* app = App();
        const char* expected = GetDocTypeVersion();
        if (expected == nullptr && app != nullptr)
            expected = app->GetDocVersion();
        // With no expected version, any file version is accepted. A missing version fails without
        // a box. A different one shows both, e.g. "Incompatible document version 2 (expected
        // version 3)".
        if (expected != nullptr) {
            if (header->DocTypeVersNum == nullptr) {
                DV_SET_CODE(kErrIO);
            } else if (strcmp(header->DocTypeVersNum, expected) != 0) {
                xvt_dm_post_error("Incompatible document version %s (expected version %s)",
                                  header->DocTypeVersNum, expected);
                DV_SET_CODE(kErrIO);
            }
        }
    }
    if (ErrorPending())
        gError.Report(DV_ERR_PKG, DV_ERR_FILE, kCheckHeaderReportLine, 2);
    return Pending();
}

const char* DVDocument::GetDocType() { return "????"; }

// ---------------------------------------------------------------------------------------------
// Menu items

void DVDocument::EnableItem(int tag, int enable)
{
    // Without a window there are no items, and nothing happens.
    if (TopLevelWindow != nullptr)
        TopLevelWindow->EnableMenuItem(tag, enable != 0);
}

// In the base, Save As and Save stay disabled whatever enable says.
void DVDocument::EnableSaveAs(int) { EnableItem(kSaveAsItemTag, 0); }
void DVDocument::EnableSave(int) { EnableItem(kSaveItemTag, 0); }

void DVDocument::EnableRevert(int enable)
{
    // Revert is offered only when the subclass can revert and there is a file to revert to.
    EnableItem(kRevertItemTag, CanRevert() && HasFileName() ? enable : 0);
}

void DVDocument::EnablePrint(int enable) { EnableItem(kPrintItemTag, CanPrint() ? enable : 0); }

void DVDocument::EnablePageSetup(int enable)
{
    EnableItem(kPrintSetupItemTag, CanPageSetup() ? enable : 0);
}

char* DVDocument::GetTitle(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return buffer;
    // snprintf cuts the title to size-1 characters. The counter advances even when the title is
    // later discarded.
    snprintf(buffer, static_cast<size_t>(size), "Untitled%d", static_cast<int>(++gUntitledCounter));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Non-virtual operations

void DVDocument::SetChangeCount(int32_t n)
{
    // Setting the count also refreshes the Save item and the undo item.
    ChangeCount = n;
    EnableSave(1);
    if (TopLevelWindow != nullptr)
        TopLevelWindow->RefreshUndoItem();
}

void DVDocument::IncrementChangeCount()
{
    // Only the steps from 0 to 1 and from 1 to 0 touch the Save item.
    if (++ChangeCount == 1)
        EnableSave(1);
}

void DVDocument::DecrementChangeCount()
{
    if (--ChangeCount == 0)
        EnableSave(1);
}

void DVDocument::SetStreamHeader(DVStreamHeader* header)
{
    // The check for the same pointer stops the current header from being deleted and then kept.
    // The document owns the new one and deletes it in its destructor.
    if (header == StreamHeader)
        return;
    delete StreamHeader;
    StreamHeader = header;
}

void DVDocument::SetReadOnly(int flag)
{
    if (!ReadOnly && flag && ChangeCount > 0) {
        // A changed document is saved before it turns read-only; when that fails it stays
        // writable, so that its changes can still be saved.
        if (DoSave() != 0 || ChangeCount > 0)
            return;
    }
    ReadOnly = flag ? 1 : 0;
    if (TopLevelWindow != nullptr) {
        EnableSaveAs(1);
        EnableSave(1);
        EnableRevert(1);
        TopLevelWindow->RefreshUndoItem();
        TopLevelWindow->GetCommandTarget()->ReadOnlyChanged(ReadOnly);
    }
}

int32_t DVDocument::CloseWindow()
{
    // Without a window, the pending code comes back.
    if (TopLevelWindow != nullptr)
        return TopLevelWindow->CloseWindow();
    return Pending();
}

// ---------------------------------------------------------------------------------------------
// DVFileDocument

DVFileDocument::DVFileDocument()
{
    // A new file document starts with no type and the toolkit's default directory.
    FileSpec.type[0] = '\0';
    xvt_fsys_get_default_dir(&FileSpec.dir);
}

int32_t DVFileDocument::AfterWriteData() { return Pending(); }

int32_t DVFileDocument::SaveFileAs()
{
    if (ErrorPending())
        return Pending();
    // A cancelled dialog answers 0, which is not an error. The document keeps its changes and
    // stays unnamed.
    if (!AskSaveFile(&FileSpec, nullptr))
        return 0;
    SetHasFileName(1);
    // With the name now set, DoSave reaches SaveToFile and writes the file.
    return DoSave();
}

char* DVFileDocument::GetFileName()
{
    // Without a name it answers null. Otherwise it answers a new char[] that the caller deletes.
    return HasFileNameFlag ? FileSpecPath(&FileSpec) : nullptr;
}

FILE_SPEC* DVFileDocument::GetFileSpec() { return HasFileNameFlag ? &FileSpec : nullptr; }

char* DVFileDocument::GetTitle(char* buffer, int size)
{
    if (!HasFileNameFlag)
        return DVDocument::GetTitle(buffer, size);
    if (buffer != nullptr && size > 0)
        snprintf(buffer, static_cast<size_t>(size), "%s", FileSpec.name);
    return buffer;
}

void DVFileDocument::SetFileSpec(const FILE_SPEC* spec)
{
    // A null spec is ignored. Otherwise the whole spec is copied into the document.
    if (spec != nullptr)
        FileSpec = *spec;
}

void DVFileDocument::SetHasFileName(int flag)
{
    HasFileNameFlag = flag ? 1 : 0;
    if (TopLevelWindow != nullptr) {
        TopLevelWindow->UpdateTitle();
        EnableRevert(1);   // a file to revert to exists from now on
    }
}
