// A source of the tests' shared help, built into the drawing's test program: the drawing does not build
// on the diagrams.
#include "diagrams/bchclssh.h"

int Help() { return ClassShape(); }
