// Hooks of the shapes that the diagrams fill in, none of them in the README's list of ways but for
// the misspelt one, each in a form that a reading of the headers' text passed.
#pragma once

#include <functional>
#include <string>

using DVShapeHook = void (*)(int shape);

// A setter, and the variable behind it exported beside it.
DVShapeHook SetShapeHook(DVShapeHook hook);
extern DVShapeHook gShapeHook;

// A global pointer to a function that a higher part sets.
extern DVShapeHook gShapeNotice;

// The same, declared over two lines.
extern DVShapeHook
    gShapeDrop;

// A setter of an object that answers nothing.
class DVShapeObserver {
public:
    virtual ~DVShapeObserver() = default;
    virtual void Moved(int shape) = 0;
};
void SetShapeObserver(DVShapeObserver* observer);

// Observers kept in a vector, added one at a time.
void AddShapeListener(DVShapeObserver* listener);

// A pointer to a function held atomically, swapped in.
DVShapeHook SetShapeTimer(DVShapeHook timer);

// Pointers to functions kept in a vector, added one at a time.
void AddShapeWatcher(DVShapeHook watcher);

// Function objects kept in a map by name, each registered.
struct DVShapeCommands {
    static void Register(const std::string& name, std::function<void(int)> command);
};

// A pointer to a function that each thread keeps for itself, behind a setter and exported.
DVShapeHook SetShapeStep(DVShapeHook step);
extern thread_local DVShapeHook tShapeNext;

// Hooks installed as a structure of them.
struct DVShapeHooks {
    DVShapeHook moved;
    DVShapeHook sized;
};
void InstallShapeHooks(const DVShapeHooks& hooks);

// A function object held for the whole program, and one given to a setter.
extern std::function<void(int)> gShapeChanged;
void OnShapeRemoved(std::function<void(int)> removed);

// A slot handed out by reference, for the caller to fill.
DVShapeHook& ShapeHookSlot();

// A static member of a class.
struct DVShapeTool {
    static DVShapeHook sPicked;
};

// The listed way, which the README spells otherwise.
using DVShapeSorter = int (*)(int a, int b);
DVShapeSorter SetShapeSorted(DVShapeSorter sorter);

// A setter whose object the build describes too little for the check to judge it (compiled with
// -g1: no types, no parameters).
DVShapeHook SetShapeLimit(DVShapeHook limit);

// Calls them all.
void ShapeEvent(int shape);
