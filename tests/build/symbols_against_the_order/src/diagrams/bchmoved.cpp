// Defines DiagramsMoved, which returns the constant 5 and calls nothing.
int DiagramsMoved() { return 5; }
