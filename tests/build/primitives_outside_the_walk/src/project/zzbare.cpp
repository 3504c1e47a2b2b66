// Compiled with -g0 (the tree's CMakeLists.txt): no debugging information at all.
int ReportCount() { return 0; }
