// The configuration saved by its name through a save that does not walk it.
#include <cstddef>

bool ReplaceFile(const char* path, const void* bytes, size_t n, int mode);

bool SaveConfig(const char* path) { return ReplaceFile(path, "[A]\n", 4, 0600); }
