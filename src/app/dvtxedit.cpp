/*
 * Collects console output by appending it to the editor's text string; each input call reports end
 * of input or no line.
 */
#include "app/dvtxedit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int DVTextEditor::PutString(const char* text)
{
    if (text == nullptr)
        return -1;
    text_.append(text);
    return static_cast<int>(strlen(text));
}

int DVTextEditor::Printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts off output longer than 1023 characters before it is appended.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return PutString(buffer);
}

int DVTextEditor::PutLine(const char* text)
{
    int a = PutString(text);
    int b = PutString("\n");
    // If either write fails, the answer is -1; otherwise it is the sum, so a 5-character line
    // answers 6.
    return a < 0 || b < 0 ? -1 : a + b;
}

int DVTextEditor::PutChar(int ch)
{
    text_.push_back(static_cast<char>(ch));
    return ch;
}

int DVTextEditor::Scanf(const char*, ...) { return EOF; }

const char* DVTextEditor::GetLine(char*, unsigned) { return nullptr; }

int DVTextEditor::GetChar() { return EOF; }
