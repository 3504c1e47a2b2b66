// The console and text-file documents and their windows.
//
// DVConsoleDoc is the console: an untitled text document whose window's editor is registered as
// the program's console, error sink and line input (each only where still free). DVEditorDoc is a
// plain text file read and written whole.
#pragma once

#include <string>

#include "app/document.h"
#include "app/tplvlwin.h"

class DVConsoleIO;
class DVTextEditor;

class DVConsoleWin : public DVTopLevelWindow {
public:
    DVTextEditor* Editor = nullptr;

    DVConsoleWin();
    ~DVConsoleWin() override;

    long OnCreate() override;
    virtual DVTextEditor* MakeEditor();
    virtual DVTextEditor* GetEditor() { return Editor; }
};

class DVEditorWin : public DVConsoleWin {
public:
    DVEditorWin() = default;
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
    const char* GetDocType() override { return "Console"; }
    void EnableSaveAs(int enable) override;
    void EnableSave(int enable) override;
    char* GetTitle(char* buffer, int size) override;
    virtual DVTextEditor* GetEditor();

    // The text while no window shows it; the editor's text once one does.
    std::string GetText();
    void SetText(const std::string& text);

protected:
    std::string text_;
};

class DVEditorDoc : public DVConsoleDoc {
public:
    DVEditorDoc() = default;
    ~DVEditorDoc() override = default;

    DVTopLevelWindow* MakeWindow() override;
    char* GetTitle(char* buffer, int size) override;
};

// The window of the console or editor whose port this is (null for any other port).
DVWindow* ConsoleWindowOf(DVConsoleIO* port);
