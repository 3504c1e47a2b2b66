/*
 * Routes console text through three global DVConsoleIO pointers: one for output, one for errors
 * and one for input. Printing or reading with no object installed does nothing and answers 0 or
 * null. ConsolePutLineOrHold instead keeps lines while no console exists, and ConsolePutHeldLines
 * later puts them in order. An optional bring-up hook, called after each such line, can open a
 * console.
 */
#include "foundation/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

DVConsoleIO* gConsoleIO = nullptr;
DVConsoleIO* gErrorSink = nullptr;
DVConsoleIO* gInputIO = nullptr;

// Clears each global that still names this object, so later calls find no console instead of a
// destroyed one.
DVConsoleIO::~DVConsoleIO()
{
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
    // vsnprintf cuts longer text to 1023 characters.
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

namespace {

std::vector<std::string>& HeldLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void (*gBringUp)() = nullptr;
// Set while the hook runs, so a line put from inside the hook does not call the hook again.
bool gBringingUp = false;

}  // namespace

void ConsolePutLineOrHold(const char* text)
{
    if (text == nullptr)
        return;
    if (gConsoleIO != nullptr)
        gConsoleIO->PutLine(text);
    else
        HeldLines().emplace_back(text);
    // A console opened here puts the kept lines itself; one that cannot open keeps them waiting.
    if (gBringUp != nullptr && !gBringingUp) {
        gBringingUp = true;
        gBringUp();
        gBringingUp = false;
    }
}

ConsoleBringUp ConsoleSetBringUp(ConsoleBringUp bringUp)
{
    // Returns the previous hook so the caller can restore it.
    const ConsoleBringUp was = gBringUp;
    gBringUp = bringUp;
    return was;
}

void ConsoleTellEmptyHook(const char* hook, const char* startUp, const char* notDone)
{
    const std::string line = std::string(hook) + " is empty: " + startUp +
                             " fills it in, at the product's start-up (BrenikStartUp); " + notDone;
    ConsolePutLineOrHold(line.c_str());
}

bool ConsoleHoldsLines() { return !HeldLines().empty(); }

void ConsolePutHeldLines()
{
    if (gConsoleIO == nullptr)
        return;
    // Swapping first empties the store before any line is put, so each held line is put once.
    std::vector<std::string> lines;
    lines.swap(HeldLines());
    for (const std::string& line : lines)
        gConsoleIO->PutLine(line.c_str());
}

void ConsoleDropHeldLines() { HeldLines().clear(); }
