/*
 * Defines an inline ErrorCode that returns 0 and needs no includes.
 */
#pragma once
inline int ErrorCode() { return 0; }
