// A tool at the top: it may include every part.
#include "sampledb.h"
#include "diagrams/bchclsdg.h"

int Main() { return SampleDb() + ClassDiagram(); }
