// The configuration saved by its name through saves that do not walk it, and through one that does.
#include <cstddef>

bool ReplaceFile(const char* path, const void* bytes, size_t n, int mode);
bool CopyWholeFile(const char* from, const char* to);
int ReplaceReachedFile(const char* path);

bool SaveConfig(const char* path) { return ReplaceFile(path, "[A]\n", 4, 0600); }
bool KeepConfig(const char* path, const char* backup) { return CopyWholeFile(path, backup); }
int SaveReachedConfig(const char* path) { return ReplaceReachedFile(path); }
