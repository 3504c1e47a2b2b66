/*
 * Project answers ProjectStore, which the repository's orsaprj header defines inline over
 * BoochProject.
 */
#include "project/bchprj.h"
#include "repository/orsaprj.h"

int Project() { return ProjectStore(); }
