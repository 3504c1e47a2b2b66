// A shapes header that only a diagrams file includes, after the diagrams header that it reaches:
// the shapes do not build on the diagrams.
#pragma once
#include "diagrams/bchclssh.h"
inline int Outline() { return ClassShape(); }
