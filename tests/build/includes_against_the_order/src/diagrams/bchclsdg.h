/*
 * Inline ClassDiagram adds ClassShape and BoochProject from the two included headers.
 */
#pragma once
#include "diagrams/bchclssh.h"
#include "project/bchprj.h"
inline int ClassDiagram() { return ClassShape() + BoochProject(); }
