/*
 * Sends formatted and line output to the object in gConsoleIO and takes line input from gInputIO;
 * each call answers 0 or null while its global is unset.
 */
#include "gnrl/console.h"

#include <cstdarg>
#include <cstdio>

DVConsoleIO* gConsoleIO = nullptr;
DVConsoleIO* gErrorSink = nullptr;
DVConsoleIO* gInputIO = nullptr;

DVConsoleIO::~DVConsoleIO()
{
    // A destroyed object clears every global that points to it, so later calls see no console
    // rather than a dead one.
    if (gInputIO == this)
        gInputIO = nullptr;
    if (gConsoleIO == this)
        gConsoleIO = nullptr;
    if (gErrorSink == this)
        gErrorSink = nullptr;
}

void DVConsoleIO::SetArgs(int, char**) {}
void DVConsoleIO::LineEntered() {}

int ConsolePrintf(const char* format, ...)
{
    if (!gConsoleIO)
        return 0;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return gConsoleIO->PutString(buffer);
}

int ConsolePutLine(const char* text)
{
    if (!gConsoleIO)
        return 0;
    return gConsoleIO->PutLine(text);
}

const char* ConsoleGetLine(char* buffer, unsigned size)
{
    if (!gInputIO)
        return nullptr;
    return gInputIO->GetLine(buffer, size);
}
