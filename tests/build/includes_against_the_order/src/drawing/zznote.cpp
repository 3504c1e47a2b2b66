// Its header is a copy of a diagrams header: the drawing does not build on the diagrams.
#include "drawing/zznote.h"

int Note() { return ClassShape(); }
