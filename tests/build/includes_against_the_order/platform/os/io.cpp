// The platform stands below every subsystem.
#include "foundation/error.h"
