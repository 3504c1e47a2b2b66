/*
 * Holds one window maker: SetWindowMaker installs a new one and returns the one it replaced, and
 * MakeWindow returns 0 while none is set.
 */
#include "framework/maker.h"

namespace {

DVWindowMaker gMaker = nullptr;

}  // namespace

DVWindowMaker SetWindowMaker(DVWindowMaker maker)
{
    const DVWindowMaker was = gMaker;
    gMaker = maker;
    return was;
}

int MakeWindow(int kind) { return gMaker != nullptr ? gMaker(kind) : 0; }
