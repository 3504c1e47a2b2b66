#include "shapes/zzhook.h"

DVShapeHook gShapeHook = nullptr;
DVShapeNotice gShapeNotice = nullptr;
// A hook's variable that its file does not keep to itself.
void (*gShapeTrace)(int shape) = nullptr;

DVShapeHook SetShapeHook(DVShapeHook hook)
{
    DVShapeHook was = gShapeHook;
    gShapeHook = hook;
    return was;
}
