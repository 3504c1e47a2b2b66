// Downward and sideways includes only.
#pragma once
#include "foundation/dvstring.h"
#include "framework/repository_seam.h"
#include "platform/toolkit/toolkit.h"
