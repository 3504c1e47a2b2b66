// The framework's seam to the project repository, the subsystem built on it. The framework calls
// up through it in four places, and nowhere else: the application object holds the data-source
// manager and opens the data sources at start-up; its connect and project-list dialogs and its
// document entries list and open what a project database holds; a document saves into, reverts
// from and is deleted with its document group's local object store; and the persistence glue
// registers the repository's persistent classes with the framework's own.
#pragma once

#include "repository/dbmngr.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
