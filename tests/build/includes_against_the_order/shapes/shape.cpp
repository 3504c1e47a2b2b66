// No seam leads from the shapes to the diagrams.
#include "diagrams/bchclssh.h"
#include "project/bchprj.h"
