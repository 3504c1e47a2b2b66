// A way that the README lists: a setter that answers what it replaces.
#pragma once

using DVWindowMaker = int (*)(int kind);
DVWindowMaker SetWindowMaker(DVWindowMaker maker);
int MakeWindow(int kind);
