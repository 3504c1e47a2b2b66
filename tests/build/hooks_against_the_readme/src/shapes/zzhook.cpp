/*
 * Holds the shape hooks that the diagrams install, each kept in a different kind of holder: plain
 * and thread-local globals, a static member, a function-local static slot, an atomic, vectors, a
 * map keyed by name, and std::function objects. The setters that return a value hand back what the
 * holder held before. ShapeEvent reads every holder in a fixed order and calls what is set with
 * the shape number, skipping null pointers and empty function objects.
 */
#include "shapes/zzhook.h"

#include <atomic>
#include <map>
#include <vector>

DVShapeHook gShapeHook = nullptr;
DVShapeHook gShapeNotice = nullptr;
DVShapeHook gShapeDrop = nullptr;
std::function<void(int)> gShapeChanged;
// Each thread has its own copy, so ShapeEvent calls only the value set on the thread that raises
// the event.
thread_local DVShapeHook tShapeNext = nullptr;
DVShapeHook DVShapeTool::sPicked = nullptr;
// A pointer to a function that its file does not keep to itself, which no other part fills.
void (*gShapeTrace)(int shape) = nullptr;

namespace {

DVShapeObserver* gObserver = nullptr;
DVShapeHooks gHooks{};
std::function<void(int)> gRemoved;
DVShapeSorter gSorter = nullptr;
std::vector<DVShapeObserver*> gListeners;
// exchange stores the new timer and returns the old one in a single atomic step.
std::atomic<DVShapeHook> gTimer{nullptr};
std::vector<DVShapeHook> gWatchers;
std::map<std::string, std::function<void(int)>> gCommands;
thread_local DVShapeHook tStep = nullptr;

}  // namespace

DVShapeHook SetShapeHook(DVShapeHook hook)
{
    DVShapeHook was = gShapeHook;
    gShapeHook = hook;
    return was;
}

void SetShapeObserver(DVShapeObserver* observer) { gObserver = observer; }
void InstallShapeHooks(const DVShapeHooks& hooks) { gHooks = hooks; }
void OnShapeRemoved(std::function<void(int)> removed) { gRemoved = std::move(removed); }
void AddShapeListener(DVShapeObserver* listener) { gListeners.push_back(listener); }
DVShapeHook SetShapeTimer(DVShapeHook timer) { return gTimer.exchange(timer); }

void AddShapeWatcher(DVShapeHook watcher) { gWatchers.push_back(watcher); }
void DVShapeCommands::Register(const std::string& name, std::function<void(int)> command)
{
    gCommands[name] = std::move(command);
}

DVShapeHook SetShapeStep(DVShapeHook step)
{
    const DVShapeHook was = tStep;
    tStep = step;
    return was;
}

DVShapeHook& ShapeHookSlot()
{
    // The function-local static is created on first use and handed out by reference, so callers
    // assign straight into it.
    static DVShapeHook slot = nullptr;
    return slot;
}

DVShapeSorter SetShapeSorted(DVShapeSorter sorter)
{
    const DVShapeSorter was = gSorter;
    gSorter = sorter;
    return was;
}

void ShapeEvent(int shape)
{
    // The plain pointer hooks run first, in the listed order; any of them that is null is skipped.
    for (DVShapeHook h : {gShapeHook, gShapeNotice, gShapeDrop, DVShapeTool::sPicked, ShapeHookSlot(), gHooks.moved,
                          gHooks.sized, gShapeTrace})
        if (h != nullptr)
            h(shape);
    if (gObserver != nullptr)
        gObserver->Moved(shape);
    for (DVShapeObserver* listener : gListeners)
        listener->Moved(shape);
    if (DVShapeHook timer = gTimer.load())
        timer(shape);
    if (gShapeChanged)
        gShapeChanged(shape);
    if (gRemoved)
        gRemoved(shape);
    // The sorter receives the shape as both arguments, and its result is discarded.
    if (gSorter != nullptr)
        gSorter(shape, shape);
    for (DVShapeHook watcher : gWatchers)
        watcher(shape);
    // The commands run in the map's name order, not in the order they were registered.
    for (const auto& [name, command] : gCommands)
        command(shape);
    if (tStep != nullptr)
        tStep(shape);
    if (tShapeNext != nullptr)
        tShapeNext(shape);
}
