// The include is in the .inc file: the framework does not build on the repository.
#include "framework/window.inc"

int Window() { return LocalStore(); }
