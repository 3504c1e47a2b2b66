// The operating system's layer: it may open by name.
#include <fcntl.h>

int DosOpen(const char* name) { return open(name, O_RDONLY); }
