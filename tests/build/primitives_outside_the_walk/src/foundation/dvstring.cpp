/*
 * DVString owns a strdup copy of its text, which it frees when destroyed; CStr falls back to an
 * empty string when the copy is null.
 */
#include "foundation/dvstring.h"

#include <cstdlib>
#include <cstring>

DVString::DVString(const char* text) : text_(strdup(text)) {}
DVString::~DVString() { std::free(text_); }
const char* DVString::CStr() const { return text_ != nullptr ? text_ : ""; }
