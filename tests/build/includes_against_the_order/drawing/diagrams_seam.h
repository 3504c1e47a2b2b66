// Named as a seam, but not one of the seams.
#pragma once
#include "diagrams/bchclsdg.h"
