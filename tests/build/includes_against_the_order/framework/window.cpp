// A framework file that reaches the repository past its seam.
#include "framework/window.h"
#include "foundation/error.h"
#include "repository/lcldb.h"
