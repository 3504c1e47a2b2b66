/*
 * Implements the project-bound draw document: it finds its project data, document record and group
 * record through the shared handles it holds, builds titles from their names and answers the
 * project commands. Every lookup casts a handle with dynamic_cast and gives an empty, zero or null
 * answer when the handle is empty or of another class, so these methods can be called before the
 * project has attached anything. OnCommand answers 1 for every tag, without passing it on, while
 * project data or record is missing; otherwise it handles the project tags and passes the rest to
 * DVDrawDoc::OnCommand.
 */
#include "drawing/drawdoc_db.h"

#include "foundation/quoted.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "shapes/shpfnctr.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 3

DVDbDrawDoc::DVDbDrawDoc(const RefCntObj& prjData, const RefCntObj& docRecord)
    : PrjData(prjData), DocRecord(docRecord)
{
}

DVDbDrawDoc::~DVDbDrawDoc()
{
    DocRecord = nullptr;
    LclDB = nullptr;
    PrjData = nullptr;
}

DVPrjData* DVDbDrawDoc::GetProject() const { return dynamic_cast<DVPrjData*>(PrjData.Get()); }

bool DVDbDrawDoc::DataSourceInPlace()
{
    DVPrjData* prj = GetProject();
    // A document without project data counts as in place, so this method never reports a missing
    // project as a lost data source.
    return prj == nullptr || prj->InPlace();
}

DVDocRecData* DVDbDrawDoc::GetRecord() const { return dynamic_cast<DVDocRecData*>(DocRecord.Get()); }

int32_t DVDbDrawDoc::GetGroupId() const
{
    const DVDocRecData* r = GetRecord();
    return r != nullptr ? r->GrpId : 0;
}

RefCntObj DVDbDrawDoc::GetDocGroup()
{
    DVPrjData* prj = GetProject();
    DVDocRecData* r = GetRecord();
    // The group is fetched from the project by the record's group id, as an object of
    // kObjTypeDocGrp.
    return prj != nullptr && r != nullptr ? prj->GetObj(r->GrpId, kObjTypeDocGrp) : RefCntObj();
}

void DVDbDrawDoc::GetGroupName(DVString& result)
{
    // Cleared first so that the early return leaves an empty name, not whatever text the caller
    // passed in.
    result = "";
    RefCntObj group = GetDocGroup();
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    if (g == nullptr)
        return;
    result = g->ShownName();
}

// Told while the save's failure is pending: the names come from the records held, not from the
// data source.
std::string DVDbDrawDoc::SavedWhat()
{
    const DVDocRecData* r = GetRecord();
    auto* store = dynamic_cast<DVLclDBData*>(LclDB.Get());
    // Each missing part becomes an empty name inside its quotes; with no local store the text ends
    // `of category ""`.
    return "Diagram \"" + QuotedName(r != nullptr ? r->DocName.CStr() : "") + "\" of category \"" +
           (store != nullptr ? store->ShownName() : "") + "\"";
}

std::string DVDbDrawDoc::ShownTitle()
{
    DVString group;
    GetGroupName(group);
    const DVDocRecData* r = GetRecord();
    // Without a group the title begins with " : ", and without a record it ends there.
    return std::string(group.CStr()) + " : " + (r != nullptr ? r->ShownName().CStr() : "");
}

long DVDbDrawDoc::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    DVPrjData* prj = GetProject();
    // This check covers every tag, so even the base document's commands get 1 here until both
    // project data and record exist.
    if (prj == nullptr || GetRecord() == nullptr)
        return 1;
    switch (tag) {
    case kParentTag:
        prj->ShowParent(GetGroupId());
        return 0;
    case kDefiningInstancesTag:
        ShowDefiningInstances();
        return 0;
    // A failure was told in its box: the code is not left for the next command to meet.
    case kCheckOutTag:
        prj->CheckOut(GetGroupId());
        gError.Clear();
        return 0;
    case kCheckInTag:
        prj->CheckIn(GetGroupId());
        gError.Clear();
        return 0;
    case kProjectManagerTag:
        prj->ShowPrjMgr();
        return 0;
    default:
        return DVDrawDoc::OnCommand(tag, shift, control);
    }
}

// Imported objects show the exported object they stand for, the others every shape of theirs.
void DVDbDrawDoc::ShowDefiningInstances()
{
    // The functor is applied only to the selected shapes of the drawing.
    if (Drawing == nullptr)
        return;
    DVModelSyncFunctor show;
    Drawing->ForEachSelected(show);
}
