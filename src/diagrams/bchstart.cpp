/*
 * Registers the Booch class and object diagram classes and installs a maker that builds the
 * diagram document for a document type; a second call returns at once.
 */
#include "diagrams/bchstart.h"

#include <cstdint>

#include "diagrams/bchclsdg.h"
#include "diagrams/bchobjdg.h"
#include "project/bchprj.h"

namespace {

DVDocument* MakeDiagram(int16_t docType, const RefCntObj& prjData, const RefCntObj& docRecord)
{
    if (docType == kDocTypeClassDiagram)
        return new DVBchClsDiagDoc(prjData, docRecord);
    if (docType == kDocTypeObjectDiagram)
        return new DVBchObjDiagDoc(prjData, docRecord);
    // Any other document type gets no document.
    return nullptr;
}

}  // namespace

void DiagramsStartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterBchClsDiagClasses();
    RegisterBchObjDiagClasses();
    SetBchDiagramMaker(&MakeDiagram);
}
