/*
 * Builds the diagram document's empty window and finds its group, which is the document group
 * object named by the Doc record's GrpId in the project data.
 */
#include "bch/bchclsdg.h"

#include "app/prjdb.h"
#include "app/prjrec.h"
#include "app/tplvlwin.h"

DVBchDiagDoc::DVBchDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord)
    : prj_(prjData), record_(docRecord)
{
}

DVTopLevelWindow* DVBchDiagDoc::MakeWindow() { return new DVTopLevelWindow; }

RefCntObj DVBchDiagDoc::GetDocGroup()
{
    auto* r = dynamic_cast<DVDocRecData*>(record_.Get());
    auto* prj = dynamic_cast<DVPrjData*>(prj_.Get());
    return r && prj ? prj->GetObj(r->GrpId, kObjTypeDocGrp) : RefCntObj();
}
