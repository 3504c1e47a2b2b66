#pragma once
#include "framework/document.h"
