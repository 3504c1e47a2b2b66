// Declared by hand: the diagrams define it.
void DiagramsStartUp();

void ShapesStartUp() { DiagramsStartUp(); }
