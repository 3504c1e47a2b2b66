// The console and text-file documents, their windows, the list editor dialog and text printing.
//
// DVConsoleDoc is the console: a text document without a file until the user saves it, whose
// window's editor is registered as the program's console, error sink and line input (each only
// where still free). DVEditorDoc is a plain text file; its window's editor works as a file editor.
// Both windows are top-level windows whose client area is one DVTextEditor; their Options menus
// switch the editor's settings, and the console's also the debug level and the configuration
// switches.
//
// A text document reads its file when its editor's text edit exists (the window's E_CREATE); it
// saves the editor's text, with its line ends, into memory first and then replaces the file whole.
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/toolkit.h"

class DVConsoleIO;
class DVTextEditor;

// Menu tags of the console and editor windows (and Select All, the framework's kSelectAllItemTag).
enum : int16_t {
    kWrapItemTag = 20130,
    kOverTypeItemTag = 20131,
    kFileTypeFirstTag = 20133,   // UNIX, MS-DOS, Mac
    kFileTypeLastTag = 20135,
    kDebugLowItemTag = 20137,
    kDebugHighItemTag = 20138,
    kCnslAtStartupItemTag = 20139,
    kGlobalConfigItemTag = 20140,
    kSaveOnExitItemTag = 20141,
    kTextExtensionsItemTag = 20145,
};

class DVConsoleWin : public DVTopLevelWindow {
public:
    DVTextEditor* Editor = nullptr;

    DVConsoleWin();
    ~DVConsoleWin() override;

    long OnAfterEvent(EVENT* ev, long result) override;
    long OnCreate() override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnFontChange(DVFont font, uint8_t part) override;
    long OnTextColorChange(COLOR color) override;
    long OnBackColorChange(COLOR color) override;
    virtual DVTextEditor* MakeEditor();
    virtual DVTextEditor* GetEditor() { return Editor; }

protected:
    void ShowMenus();
    void EditTextExtensions();
};

class DVEditorWin : public DVConsoleWin {
public:
    DVEditorWin();
    DVTextEditor* MakeEditor() override;
};

class DVConsoleDoc : public DVFileDocument {
public:
    DVConsoleDoc() = default;
    ~DVConsoleDoc() override = default;

    DVTopLevelWindow* MakeWindow() override;
    int32_t FreeData() override;
    int32_t ReadData() override;
    int32_t WriteData() override;
    int32_t DoSave() override;
    const char* GetDocType() override;
    void Print() override;
    int CanPrint() override { return 1; }
    int CanPageSetup() override { return 1; }
    void EnableSaveAs(int enable) override;
    void EnableSave(int enable) override;
    char* GetTitle(char* buffer, int size) override;
    virtual DVTextEditor* GetEditor();
};

class DVEditorDoc : public DVConsoleDoc {
public:
    DVEditorDoc() = default;
    ~DVEditorDoc() override = default;

    DVTopLevelWindow* MakeWindow() override;
    char* GetTitle(char* buffer, int size) override;
};

// Edit List (dialog 8005): a list of texts edited with Add and Delete. OK stores the list into
// the caller's variable (replacing the list there) when it changed; *changed tells the caller.
class DVListEditDlg : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kDelete = 3, kAdd = 4, kListBox = 5, kEntry = 6 };
    using CheckFn = bool (*)(const char* text, DVListEditDlg* dialog);

    DVListEditDlg(const char* title, SLIST* list, int16_t sorted, int16_t unique, int16_t caseSensitive,
                  bool* changed, CheckFn check = nullptr);
    ~DVListEditDlg() override;

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    char* Title = nullptr;
    SLIST* List;
    int16_t Sorted, Unique, CaseSensitive;
    bool* Changed;
    CheckFn Check;
    WINDOW ListCtl = nullptr;
    WINDOW EntryCtl = nullptr;
};

// The extension check of Text File Extensions: refuses an empty text, white space and '.'.
bool CheckExtension(const char* text, DVListEditDlg* dialog);

// Prints the document's editor text, one paragraph a line, in pages with half-inch margins.
// False when no buffer or print record or print window could be had.
BOOLEAN PrintTextThread(void* document);

// The window of the console or editor whose port this is (null for any other port).
DVWindow* ConsoleWindowOf(DVConsoleIO* port);

// The console's start-up, which the product's start-up runs: the framework's console hooks filled
// in with the console, the editor and the event printer's documents and the console's window, the
// dispatcher's event printer set to PrintEvent, and the console's persistent classes registered.
// Runs once.
void ConsoleStartUp();
