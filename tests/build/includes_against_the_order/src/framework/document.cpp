// Includes inside comments are none:
/*
#include "repository/lcldb.h"
*/
// #include "console/appcnsol.h"
#include "framework/document.h"
#include "persistence/zzobj.h"

int Document() { return DocumentOf() + Persistent(); }
