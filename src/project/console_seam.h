// The Booch project's seam to the console and the text editor, the subsystem built on it: the code
// generator ends its lines as the text editor's File Type option says, and the project manager's
// lists answer the Select All command that the editor's menus define.
#pragma once

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
