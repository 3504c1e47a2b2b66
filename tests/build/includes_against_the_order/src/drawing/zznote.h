/*
 * Defines an inline ClassShape that returns the constant 1 and includes nothing.
 */
#pragma once
inline int ClassShape() { return 1; }
