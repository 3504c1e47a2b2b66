// The diagrams fill in every way of the shapes and the framework's listed one.
#include "framework/maker.h"
#include "shapes/zzhook.h"

namespace {

void Hook(int) {}
int Make(int kind) { return kind; }
int Sort(int a, int b) { return a - b; }

class Observer : public DVShapeObserver {
public:
    void Moved(int) override {}
};
Observer gDiagramObserver;

}  // namespace

// Fills each way of installing a shape hook that zzhook.h declares, plus the framework's window
// maker.
void DiagramsStartUp()
{
    SetWindowMaker(Make);
    SetShapeHook(Hook);
    gShapeNotice = Hook;
    gShapeDrop = Hook;
    // The same observer is installed as the single observer here and added as a listener below, so
    // ShapeEvent calls its Moved twice.
    SetShapeObserver(&gDiagramObserver);
    InstallShapeHooks(DVShapeHooks{Hook, Hook});
    gShapeChanged = [](int) {};
    OnShapeRemoved([](int) {});
    ShapeHookSlot() = Hook;
    DVShapeTool::sPicked = Hook;
    SetShapeSorted(Sort);
    AddShapeListener(&gDiagramObserver);
    SetShapeTimer(Hook);
    SetShapeLimit(Hook);
    AddShapeWatcher(Hook);
    DVShapeCommands::Register("redraw", [](int) {});
    // SetShapeStep and tShapeNext are thread-local, so only the thread that runs DiagramsStartUp
    // sees these two.
    SetShapeStep(Hook);
    tShapeNext = Hook;
}
