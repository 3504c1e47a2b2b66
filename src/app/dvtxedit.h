// DVTextEditor: the text of a console or editor window, and the console's text port.
//
// This holds what the framework needs of it: the text, the window that shows it, and the console
// port (output appends to the text; there is no line input yet, so reads answer end of input).
#pragma once

#include <string>

#include "gnrl/console.h"

class DVWindow;

class DVTextEditor : public DVConsoleIO {
public:
    explicit DVTextEditor(DVWindow* window) : window_(window) {}
    ~DVTextEditor() override = default;

    // The window that shows the text (null before its window made it).
    DVWindow* GetWindow() const { return window_; }

    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }

    int PutString(const char* text) override;
    int Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int PutLine(const char* text) override;
    int PutChar(int ch) override;
    int Scanf(const char* format, ...) override;
    const char* GetLine(char* buffer, unsigned size) override;
    int GetChar() override;

private:
    DVWindow* window_;
    std::string text_;
};
