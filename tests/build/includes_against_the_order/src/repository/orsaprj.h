// A repository header that only the project includes: the repository does not build on the
// project.
#pragma once
#include "project/bchprj.h"
inline int ProjectStore() { return BoochProject(); }
