// A console port that records what is written to it, for tests of reports and dumps.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/console.h"

class CaptureConsole : public DVConsoleIO {
public:
    // Registers itself as console output and error sink for its lifetime.
    explicit CaptureConsole(bool registerAll = true)
    {
        if (registerAll) {
            gConsoleIO = this;
            gErrorSink = this;
        }
    }

    int PutString(const char* text) override
    {
        text_ += text;
        return static_cast<int>(std::string(text).size());
    }
    int Printf(const char* format, ...) override
    {
        char buf[1024];
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, sizeof buf, format, ap);
        va_end(ap);
        return PutString(buf);
    }
    int PutLine(const char* text) override { return PutString(text) + PutString("\n"); }
    int PutChar(int ch) override
    {
        text_ += static_cast<char>(ch);
        return 1;
    }
    int Scanf(const char*, ...) override { return 0; }
    const char* GetLine(char* buffer, unsigned size) override
    {
        if (size)
            buffer[0] = '\0';
        return buffer;
    }
    int GetChar() override { return -1; }

    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};
