/*
 * Inline DocumentOf answers ErrorCode, which is why it includes the foundation's header.
 */
#pragma once
#include "foundation/error.h"
inline int DocumentOf() { return ErrorCode(); }
