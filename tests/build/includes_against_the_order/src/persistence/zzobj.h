/*
 * Defines an inline Persistent that returns the constant 2 and includes nothing.
 */
#pragma once
inline int Persistent() { return 2; }
