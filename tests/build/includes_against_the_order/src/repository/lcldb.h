/*
 * Inline LocalStore answers DocumentOf, which is why it includes the framework's document header.
 */
#pragma once
#include "framework/document.h"
inline int LocalStore() { return DocumentOf(); }
