/*
 * Inline BoochProject answers LocalStore, which is why it includes the repository's lcldb header.
 */
#pragma once
#include "repository/lcldb.h"
inline int BoochProject() { return LocalStore(); }
