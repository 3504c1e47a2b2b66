// The platform stands below every subsystem.
#include "foundation/error.h"

int Io() { return ErrorCode(); }
