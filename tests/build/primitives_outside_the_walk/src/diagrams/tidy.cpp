/*
 * Tidy removes the named file through the inline Gone and answers whether unlink succeeded.
 */
#include "foundation/gone.h"

bool Tidy(const char* name) { return Gone(name); }
