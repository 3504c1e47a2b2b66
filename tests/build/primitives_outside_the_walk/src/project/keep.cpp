// The project keeps its files through the saves in each way that they take a name, and through the
// opener that a save hands out: each is a call of a primitive around the walk.
#include <fcntl.h>

#include "foundation/dvstring.h"

bool KeepWholeFile(char* path);
bool MoveWholeFile(DVString& path);
using DVOpener = int (*)(const char*, int, ...);
DVOpener PlainOpener();

thread_local int tKept = 0;

bool KeepReport(char* path) { return ++tKept > 0 && KeepWholeFile(path); }
bool MoveReport(DVString& path) { return MoveWholeFile(path); }
int OpenReport(const char* path) { return PlainOpener()(path, O_RDONLY); }
