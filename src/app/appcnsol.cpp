/*
 * Implements the console and plain-text documents and their windows. A console window makes its
 * editor in OnCreate, moves the document's stored text into it, and registers it as line input,
 * console and error sink wherever those are still unset. Its destructor clears the event-pointer
 * console handler and then deletes the editor. Until a window's editor exists, the document keeps
 * its text in text_. Reads load a whole file into that text, and writes save the current text
 * through DVWriteFileSafely. Editor windows make an editor without registering it anywhere.
 */
#include "app/appcnsol.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "app/dvdir.h"
#include "app/dvtxedit.h"
#include "app/evntpntr.h"
#include "gnrl/console.h"
#include "gnrl/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 12

// Any port that is not a DVTextEditor gives null.
DVWindow* ConsoleWindowOf(DVConsoleIO* port)
{
    auto* editor = dynamic_cast<DVTextEditor*>(port);
    return editor != nullptr ? editor->GetWindow() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Windows

DVConsoleWin::DVConsoleWin() = default;

DVConsoleWin::~DVConsoleWin()
{
    // MakeEditor set this window as the handler, so it is cleared before the window goes away.
    SetEvntPntrConsoleHandler(nullptr);
    delete Editor;   // its port destructor drops every registration that names it
    Editor = nullptr;
}

DVTextEditor* DVConsoleWin::MakeEditor()
{
    DVTextEditor* e = new (std::nothrow) DVTextEditor(this);
    if (e == nullptr)
        return nullptr;
    // Each global is claimed only if unset, so a later console leaves an earlier one's
    // registrations alone.
    if (gInputIO == nullptr)
        gInputIO = e;
    if (gConsoleIO == nullptr)
        gConsoleIO = e;
    if (gErrorSink == nullptr)
        gErrorSink = e;
    SetEvntPntrConsoleHandler(this);
    return e;
}

DVTextEditor* DVEditorWin::MakeEditor() { return new (std::nothrow) DVTextEditor(this); }

long DVConsoleWin::OnCreate()
{
    // The text read before the window existed moves into the editor.
    auto* doc = dynamic_cast<DVConsoleDoc*>(GetParent());
    // This must be read before Editor is set. Once it is set, doc->GetText would return the new,
    // empty editor's text instead of the stored text.
    std::string initial = doc != nullptr ? doc->GetText() : std::string();
    Editor = MakeEditor();
    if (Editor == nullptr) {
        // The failure is recorded in gError, yet OnCreate still returns 0.
        DV_FAIL(kErrOutOfMemory);
        return 0;
    }
    Editor->SetText(initial);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Documents

DVTopLevelWindow* DVConsoleDoc::MakeWindow() { return new DVConsoleWin; }

DVTextEditor* DVConsoleDoc::GetEditor()
{
    auto* w = dynamic_cast<DVConsoleWin*>(TopLevelWindow);
    return w != nullptr ? w->GetEditor() : nullptr;
}

std::string DVConsoleDoc::GetText()
{
    DVTextEditor* e = GetEditor();
    return e != nullptr ? e->GetText() : text_;
}

void DVConsoleDoc::SetText(const std::string& text)
{
    text_ = text;
    if (DVTextEditor* e = GetEditor())
        e->SetText(text);
}

int32_t DVConsoleDoc::FreeData()
{
    text_.clear();
    return gError.GetCode();
}

int32_t DVConsoleDoc::ReadData()
{
    // With an error already pending, nothing is read and that code is returned.
    if (ErrorPending())
        return gError.GetCode();
    std::unique_ptr<char[]> path(FileSpecPath(&FileSpec));
    if (path == nullptr) {
        DV_FAIL(kErrBadArgument);
        return gError.GetCode();
    }
    FILE* f = fopen(path.get(), "rb");
    if (f == nullptr) {
        DV_FAIL_ERRNO(kErrIO);
        return gError.GetCode();
    }
    std::string text;
    char buf[4096];
    size_t n;
    // The file is read in 4096-byte chunks until fread gives 0. ferror then tells a failed read
    // from the end of the file, and a failure leaves the text untouched.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    SetText(text);
    return gError.GetCode();
}

int32_t DVConsoleDoc::WriteData()
{
    if (ErrorPending())
        return gError.GetCode();
    std::unique_ptr<char[]> path(FileSpecPath(&FileSpec));
    if (path == nullptr) {
        DV_FAIL(kErrBadArgument);
        return gError.GetCode();
    }
    std::string text = GetText();
    return DVWriteFileSafely(path.get(), text.data(), text.size());
}

void DVConsoleDoc::EnableSaveAs(int enable)
{
    if (TopLevelWindow != nullptr)
        TopLevelWindow->EnableMenuItem(kSaveAsItemTag, enable != 0);
}

void DVConsoleDoc::EnableSave(int enable)
{
    // Save is disabled for read-only documents; Save As does not check this.
    if (TopLevelWindow != nullptr)
        TopLevelWindow->EnableMenuItem(kSaveItemTag, enable != 0 && !IsReadOnly());
}

char* DVConsoleDoc::GetTitle(char* buffer, int size)
{
    if (HasFileNameFlag)
        return DVFileDocument::GetTitle(buffer, size);
    if (buffer != nullptr && size > 0) {
        // "Console" stays if the resource lookup leaves the buffer as it is; snprintf cuts the
        // title to size.
        char name[64] = "Console";
        xvt_res_get_str(21104, name, sizeof name);
        snprintf(buffer, static_cast<size_t>(size), "%s", name);
    }
    return buffer;
}

DVTopLevelWindow* DVEditorDoc::MakeWindow() { return new DVEditorWin; }

char* DVEditorDoc::GetTitle(char* buffer, int size) { return DVFileDocument::GetTitle(buffer, size); }
