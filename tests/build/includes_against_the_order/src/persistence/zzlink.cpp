// Its header, made by the test, is a hard link to a diagrams header: the persistence does not build
// on the diagrams.
#include "persistence/zzlink.h"

int Link() { return ClassDiagram(); }
