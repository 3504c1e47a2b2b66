// Declared by hand: a diagrams object that the build moves into the shapes' archive defines it.
int DiagramsMoved();

int ShapesMoved() { return DiagramsMoved(); }
