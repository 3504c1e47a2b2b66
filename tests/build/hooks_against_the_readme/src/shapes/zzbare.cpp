// Compiled with -g0 (the tree's CMakeLists.txt): no debugging information at all.
int ShapeCount() { return 0; }
