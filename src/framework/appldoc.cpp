// The application's operations on documents: File New and File Open, reading a document and
// opening its windows, finding open documents and visiting them.
#include "framework/appldoc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/appl.h"
#include "framework/appldlg.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "framework/document.h"
#include "framework/window.h"
#include "foundation/filestrm.h"
#include "foundation/strmhdr.h"
#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 10

namespace {

// Compared with the chosen type name in NewDocument to route to NewEvntPntrDoc, so it must match
// the resource text exactly.
const char* const kEvntPntrTypeName = "Event Printer Configuration";

// The texts of the resource strings first..last, in id order; false (with any code left pending)
// when they cannot all be loaded.
bool LoadNames(int32_t first, int32_t last, std::vector<std::string>* out)
{
    // Cleared first, so a failure leaves the vector empty.
    out->clear();
    std::unique_ptr<DVStringArray> names(LoadResStringArray(first, last));
    if (names == nullptr)
        return false;
    for (int32_t k = 0; k < names->Count(); ++k) {
        const char* t = names->Get(k);
        // Null elements become empty strings, so position k still matches resource id first + k.
        out->push_back(t != nullptr ? t : "");
    }
    return true;
}

std::string ResText(int32_t id)
{
    // A failed load gives an empty string rather than a partial one.
    char buf[256] = "";
    if (xvt_res_get_str(id, buf, sizeof buf) == nullptr)
        return std::string();
    return buf;
}

void ReportAndClear()
{
    // Reported at level 2 and then cleared, so later ErrorPending checks start clean.
    if (ErrorPending()) {
        DV_REPORT(2);
        gError.Clear();
    }
}

void Discard(DVDocument* doc)
{
    if (doc == nullptr)
        return;
    // Frees the data before deleting; used only where no window holds the document.
    doc->FreeData();
    delete doc;
}

// A document whose window failed to open. A window made before the failure goes, and its
// destruction ends the document (its data freed, the document deleted); the document must not be
// deleted under a window that still shows it and would act on it.
void DiscardFailedOpen(DVDocument* doc)
{
    DVTopLevelWindow* w = doc->GetDocWindow();
    // A window object without a native window counts as none, and the document is then discarded
    // here directly.
    if (w != nullptr && w->GetWindow() != nullptr)
        xvt_vobj_destroy(w->GetWindow());
    else
        Discard(doc);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// File New

DVDocument* DVApp::NewDocument()
{
    // An error already pending aborts File New before any dialog is shown.
    if (ErrorPending())
        return nullptr;
    DVDocument* doc = nullptr;
    std::string chosen;
    // A single document type skips the chooser; chosen is that type's resource text, later given
    // to InitHeader.
    if (DocTypeFirstId == DocTypeLastId) {
        doc = CreateDocument(DocTypeFirstId);
        chosen = ResText(DocTypeFirstId);
    } else {
        char name[512] = "";
        // index is relative to DocTypeFirstId; with first id 100, picking the third entry gives
        // index 2 and creates type 102.
        int index = SelectFromStrList(DocTypeFirstId, DocTypeLastId, "New", name, sizeof name);
        if (index < 0)
            return nullptr;
        chosen = name;
        std::vector<std::string> framework;
        // The framework's own type names catch choices that are not application types; any failure
        // clears the error and makes no document.
        if (!LoadNames(21104, 21106, &framework) || ErrorPending()) {
            gError.Clear();
            return nullptr;
        }
        if (chosen == framework[0]) {
            // Only one console: when one exists its window is raised and no document is made.
            if (gConsoleIO != nullptr) {
                if (DVWindow* w = ConsoleWindow())
                    w->Raise();
                return nullptr;
            }
            doc = NewConsole();
        } else if (chosen == framework[1]) {
            doc = NewEditor();
        } else if (chosen == kEvntPntrTypeName) {
            doc = NewEvntPntrDoc();
        } else {
            doc = CreateDocument(DocTypeFirstId + index);
        }
    }
    // An error from any branch is reported and the half-made document deleted.
    if (ErrorPending()) {
        ReportAndClear();
        delete doc;
        return nullptr;
    }
    // An InitHeader failure is reported, but the document is still returned.
    if (doc != nullptr && doc->InitHeader(chosen.c_str()) != 0)
        ReportAndClear();
    return doc;
}

DVDocument* DVApp::OpenNewDocument(DVDocument* doc)
{
    if (doc == nullptr)
        return nullptr;
    // An Initialize failure frees the data and reaches the shared delete below; a window failure
    // goes through DiscardFailedOpen because a window may already own the document.
    if (doc->Initialize() != 0) {
        doc->FreeData();
    } else if (doc->OpenWindow() == 0) {
        return doc;
    } else {
        gError.Clear();
        DiscardFailedOpen(doc);
        xvt_dm_post_error("Failed to create document windows");
        return nullptr;
    }
    delete doc;
    gError.Clear();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// File Open

void DVApp::OpenDocumentFile(FILE_SPEC* spec, bool asText)
{
    // A file already open is not read again; its window is raised instead.
    if (DVDocument* open = FindDocumentByFile(spec)) {
        if (open->GetDocWindow() != nullptr)
            open->GetDocWindow()->Raise();
        return;
    }
    // A null document from MakeDocumentForFile passes through ShowDocument and ReadDocumentData
    // harmlessly.
    ShowDocument(MakeDocumentForFile(spec, asText));
}

DVDocument* DVApp::ShowDocument(DVDocument* doc)
{
    doc = ReadDocumentData(doc);
    if (doc == nullptr)
        return nullptr;
    if (doc->OpenWindow() != 0) {
        gError.Clear();
        DiscardFailedOpen(doc);
        xvt_dm_post_error("Failed to create document windows");
        return nullptr;
    }
    return doc;
}

void DVApp::PrintAndDiscard(DVDocument* doc)
{
    // Printing needs no window: the document is read, printed and discarded.
    doc = ReadDocumentData(doc);
    if (doc == nullptr)
        return;
    doc->Print();
    Discard(doc);
}

DVDocument* DVApp::ReadDocumentData(DVDocument* doc)
{
    if (doc == nullptr)
        return nullptr;
    WINDOW win = GetWindow();
    // The wait cursor is restored after ReadData whatever its outcome; with no application window
    // the saved value is just the arrow.
    CURSOR saved = win != nullptr ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    if (win != nullptr)
        xvt_win_set_cursor(win, CURSOR_WAIT);
    // Zeroing the change count and freeing old data starts the read from an empty, unmodified
    // document. ClearFileFault keeps an earlier read's noted file from being blamed.
    doc->SetChangeCount(0);
    doc->FreeData();
    ClearFileFault();
    int32_t failed = doc->ReadData();
    if (win != nullptr)
        xvt_win_set_cursor(win, saved);
    if (failed != 0) {
        // The file at fault and why: the document's own file, or another one the reading needed
        // (the data source's counter, a category's store), which noted itself first.
        std::string line = "Failed to read document data: ";
        if (FileFaultPath()[0] != '\0') {
            line = line + FileFaultPath() + ": " + FileFaultReason();
        } else {
            // The path from FileSpecPath is owned as a char array; a document without a spec shows
            // "(no file)".
            std::unique_ptr<char[]> path(doc->GetFileSpec() != nullptr ? FileSpecPath(doc->GetFileSpec()) : nullptr);
            char text[256] = "";
            gError.GetErrorText(text, sizeof text);
            line = line + (path != nullptr ? path.get() : "(no file)") + ": " + text;
        }
        ConsolePutLineOrHold(line.c_str());
        xvt_dm_post_error("Failed to read document data");
        delete doc;
        // The error is cleared only after its text has gone into the console line.
        gError.Clear();
        return nullptr;
    }
    if (doc->Initialize() != 0) {
        Discard(doc);
        gError.Clear();
        return nullptr;
    }
    return doc;
}

DVDocument* DVApp::FindDocumentByFile(FILE_SPEC* spec)
{
    if (spec == nullptr)
        return nullptr;
    // The first child document whose spec names the same file wins; children that are not
    // documents, or have no spec, are skipped.
    std::unique_ptr<char[]> wanted(FileSpecPath(spec));
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c)) {
        auto* doc = dynamic_cast<DVDocument*>(c);
        FILE_SPEC* other = doc != nullptr ? doc->GetFileSpec() : nullptr;
        if (other != nullptr && IsFilePath(wanted.get(), other))
            return doc;
    }
    return nullptr;
}

int DVApp::ReadFileHeader(FILE_SPEC* spec, DVStreamHeader* header, bool usersFile)
{
    // Returns 1 only when the header read without error. Header and close errors are cleared, so
    // only a directory or open failure stays pending, and it is reported before returning.
    if (ErrorPending() || spec == nullptr || header == nullptr)
        return 0;
    DIRECTORY saved{};
    // The current directory is restored afterwards, so the working directory is unchanged whatever
    // happens.
    bool haveSaved = xvt_fsys_get_dir(&saved) != FALSE;
    int read = 0;
    if (!xvt_fsys_set_dir(&spec->dir)) {
        DV_SET_CODE(kErrIO);
    } else {
        DVFileStream stream;
        stream.SetASCII(true);
        stream.SetName(spec->name);
        stream.SetReached(usersFile);
        stream.Open(kFileReadOnly);
        if (!ErrorPending()) {
            header->Read(stream);
            read = ErrorPending() ? 0 : 1;
            gError.Clear();
            stream.Close();
            gError.Clear();
        }
    }
    if (haveSaved)
        xvt_fsys_set_dir(&saved);
    if (ErrorPending())
        DV_REPORT(2);
    return read;
}

bool DVApp::IsSourceFile(const char*) { return false; }

DVDocument* DVApp::MakeDocumentForFile(FILE_SPEC* spec, bool asText)
{
    if (spec == nullptr)
        return nullptr;
    auto* header = new (std::nothrow) DVStreamHeader;
    if (header == nullptr)
        return nullptr;
    // valid is 0 when the header did not parse; that is no error, and the file then takes the text
    // path.
    int valid = ReadFileHeader(spec, header, true);
    if (ErrorPending()) {
        ReportAndClear();
        delete header;
        // A file that is there but cannot be read says why, in place of the untrue "File does not
        // exist".
        std::unique_ptr<char[]> path(FileSpecPath(spec));
        // When TellUnreadableFile says nothing (false) or the path is unknown, the generic message
        // is posted instead.
        if (path == nullptr || !TellUnreadableFile(path.get(), true, false))
            xvt_dm_post_error("File does not exist");
        return nullptr;
    }
    std::vector<std::string> names;
    if (!LoadNames(DocTypeFirstId, DocTypeLastId, &names) || ErrorPending()) {
        ReportAndClear();
        delete header;
        return nullptr;
    }
    DVDocument* doc = nullptr;
    int index = -1;
    // The header's type string must equal a resource name exactly; its position gives the type id.
    if (valid && header->DocTypeStr != nullptr) {
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == header->DocTypeStr) {
                index = static_cast<int>(k);
                break;
            }
    }
    if (index >= 0) {
        doc = CreateDocument(DocTypeFirstId + index);
    } else {
        GetFileType(spec);
        // Short-circuit order: the user is asked only when neither asText nor a file check already
        // says text; RESP_DEFAULT is the first button, "Yes".
        if (asText || IsTextFile(spec->name) || IsSourceFile(spec->name) ||
            xvt_dm_post_ask("Yes", "No", nullptr, "%s: Unknown document type. Read as text?",
                            spec->name) == RESP_DEFAULT)
            doc = NewEditor();
    }
    if (ErrorPending()) {
        ReportAndClear();
        delete doc;
        delete header;
        return nullptr;
    }
    if (doc == nullptr) {
        delete header;
        return nullptr;
    }
    // A text file's header is no header of the document.
    if (index >= 0)
        doc->SetStreamHeader(header);
    else
        delete header;
    doc->SetFileSpec(spec);
    doc->SetHasFileName(1);
    doc->UsersFile = 1;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Visitors

void DVApp::ForEachDocument(DVDocVisitor& visitor)
{
    // next is taken before Apply, so a visitor may close the current document; Apply returning
    // false stops the walk.
    for (DVEventHandler* c = FirstChild(); c != nullptr;) {
        DVEventHandler* next = NextChild(c);
        if (auto* doc = dynamic_cast<DVDocument*>(c))
            if (!visitor.Apply(doc))
                return;
        c = next;
    }
}
