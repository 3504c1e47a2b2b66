// The diagrams build on the drawing and the project, and on what those build on.
#include "diagrams/bchclsdg.h"
#include "foundation/error.h"
#include "repository/lcldb.h"
#include "shapes/outline.h"

int ClassDiagramOf() { return ClassDiagram() + ErrorCode() + LocalStore() + Outline(); }
