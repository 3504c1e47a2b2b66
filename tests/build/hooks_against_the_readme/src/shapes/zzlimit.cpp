// Compiled with -g1 (the tree's CMakeLists.txt): its debugging information names the setter but
// tells neither its parameter nor the type of the variable behind it.
#include "shapes/zzhook.h"

namespace {

DVShapeHook gLimit = nullptr;

}  // namespace

DVShapeHook SetShapeLimit(DVShapeHook limit)
{
    const DVShapeHook was = gLimit;
    gLimit = limit;
    return was;
}
