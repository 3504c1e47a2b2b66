// An include in angle brackets: the drawing does not build on the diagrams.
#include <diagrams/bchclsdg.h>

int DrawDoc() { return ClassDiagram(); }
