// The Booch project's seam to the Booch diagrams, the subsystem built on it. The project creates
// class and object diagram documents by document type and registers the persistent classes of the
// diagrams' shapes; the class model registers the category and relation specifications with its
// own and finds a class's relations among them; and the project manager's specification report is
// opened as the class diagram's report file.
#pragma once

#include "diagrams/bchcat.h"
#include "diagrams/bchclsdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchdf.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchobj.h"
#include "diagrams/bchobjdg.h"
