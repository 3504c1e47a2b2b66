// A tool's header, the repository's as its source is: the repository does not build on the
// project.
#pragma once
#include "project/bchprj.h"
inline int SampleDb() { return BoochProject(); }
