#include "startup/startup.h"

#include "console/appcnsol.h"
#include "diagrams/bchstart.h"
#include "drawing/pltitem.h"
#include "framework/persist_glue.h"
#include "persistence/zzclass.h"
#include "project/bchcls.h"
#include "repository/dbmngr.h"
#include "shapes/shape.h"

void BrenikStartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The persistent classes, subsystem by subsystem up the order; each start-up of a subsystem
    // registers its own with what it fills in.
    RegisterFrameworkClasses();
    RepositoryStartUp();
    RegisterBchModelClasses();
    RegisterShapeClasses();
    RegisterPltClasses();
    DiagramsStartUp();
    ConsoleStartUp();
    ZZstartUp();
}
