// An include through a macro: the repository does not build on the project.
#define PRJ_HEADER "project/bchprj.h"
#include PRJ_HEADER

int PrjDb() { return BoochProject(); }
