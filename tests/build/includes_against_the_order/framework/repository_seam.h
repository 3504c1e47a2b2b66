// The seam itself may include from the repository.
#pragma once
#include "repository/lcldb.h"
