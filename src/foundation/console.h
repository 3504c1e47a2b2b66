// The console port: the abstract text port that a console implements, the three registrations
// through which debug output, error reports and line input reach it, and the free functions that
// every package calls without knowing whether a console exists.
#pragma once

class DVConsoleIO {
public:
    virtual ~DVConsoleIO();

    // Hooks that a console may use; they do nothing here.
    virtual void SetArgs(int argc, char** argv);
    virtual void LineEntered();

    // Output and input.
    virtual int PutString(const char* text) = 0;
    virtual int Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int PutLine(const char* text) = 0;
    virtual int PutChar(int ch) = 0;
    virtual int Scanf(const char* format, ...) = 0;
    virtual const char* GetLine(char* buffer, unsigned size) = 0;
    virtual int GetChar() = 0;
};

// Registrations (null when free). Set only by a console window; cleared by the port's destructor.
extern DVConsoleIO* gConsoleIO;
extern DVConsoleIO* gErrorSink;
extern DVConsoleIO* gInputIO;

// Formats into a 1024-byte buffer (longer output is cut) and hands it to gConsoleIO->PutString.
// Answers that result, or 0 while no console is registered.
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// gConsoleIO->PutLine(text), or 0 while no console is registered.
int ConsolePutLine(const char* text);
// A line that must reach the user (it explains a box, a repair or a save that was completed): put
// at once while a console is registered, else kept for the first console that registers; then the
// console is brought up in front, opened when none is, by the way the program set (none: the line
// only waits there).
void ConsolePutLineOrHold(const char* text);
// How the program brings its console up in front (null: it cannot show one, as before its start-up
// has a console to give or once it is ending); answers the way it replaces.
using ConsoleBringUp = void (*)();
ConsoleBringUp ConsoleSetBringUp(ConsoleBringUp bringUp);
// Whether lines are kept for a console that is not there yet.
bool ConsoleHoldsLines();
// Puts the kept lines, in order, once a console is registered (a console calls it as it does).
void ConsolePutHeldLines();
// Forgets the kept lines (the application that kept them ends).
void ConsoleDropHeldLines();
// A hook that a lower part owns and a higher one fills in at the product's start-up was needed and
// found empty: says so as a line that must reach the user (ConsolePutLineOrHold), naming the hook,
// the start-up that fills it in and what was not done ("<hook> is empty: <startUp> fills it in, at
// the product's start-up (BrenikStartUp); <notDone>").
void ConsoleTellEmptyHook(const char* hook, const char* startUp, const char* notDone);
// gInputIO->GetLine(buffer, size), or null while no line input is registered.
const char* ConsoleGetLine(char* buffer, unsigned size);
