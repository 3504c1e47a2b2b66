// Defines FoundationBase, which returns the constant 1 and calls nothing.
int FoundationBase() { return 1; }
