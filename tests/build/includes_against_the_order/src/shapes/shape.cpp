// A relative include: the shapes do not build on the diagrams.
#include "../diagrams/bchclssh.h"

int ShapeOf() { return ClassShape(); }
