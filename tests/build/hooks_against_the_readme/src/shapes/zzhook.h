// Hooks planted in a copy of the tree, none of them in the README's list of ways.
#pragma once

// A setter, and the variable behind it exported beside it.
using DVShapeHook = void (*)(int shape);
DVShapeHook SetShapeHook(DVShapeHook hook);
extern DVShapeHook gShapeHook;

// A global hook pointer, filled by whoever sets it.
using DVShapeNotice = void (*)(const char* text);
extern DVShapeNotice gShapeNotice;
