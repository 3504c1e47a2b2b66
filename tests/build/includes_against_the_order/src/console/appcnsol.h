// A console header that reaches the diagrams, which the console does not build on.
#pragma once
#include "diagrams/bchclsdg.h"
inline int ConsoleOf() { return ClassDiagram(); }
