// Defines Shape, which returns the constant 1 and calls nothing else.
int Shape() { return 1; }
