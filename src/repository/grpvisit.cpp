#include "repository/grpvisit.h"

#include "framework/document.h"
#include "framework/tplvlwin.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"

bool DVGroupDocVisitor::Matches(DVDocument* doc)
{
    if (doc == nullptr)
        return false;
    RefCntObj data = doc->GetPrjData();
    auto* prj = dynamic_cast<DVPrjData*>(data.Get());
    if (prj == nullptr || !prj->IsSamePrj(dataSourceName_, project_))
        return false;
    // The group that the document's own record names, held since the document opened: a document
    // belongs to its group whether or not the data source can be read now. Read from the data
    // source, a group turned read-only for this account, or out of reach, would own no document,
    // and a save at exit would pass over the changes of its diagrams and close them unsaved.
    if (auto* r = dynamic_cast<DVDocRecData*>(doc->GetDocRecord().Get()))
        return r->GrpId == groupId_;
    RefCntObj group = doc->GetDocGroup();
    return group.Get() != nullptr && group.Get()->ObjId() == groupId_;
}

int DVSetReadOnlyVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc))
        doc->SetReadOnly(flag_);
    return 1;
}

int DVSaveGroupDocVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc) && doc->ChangeCount > 0 && !doc->IsReadOnly()) {
        saved_.emplace_back(doc, doc->ChangeCount);
        doc->DoSave();
    }
    return 1;
}

void DVSaveGroupDocVisitor::MarkChangedAgain()
{
    for (auto& [doc, count] : saved_)
        doc->SetChangeCount(count);
    saved_.clear();
}

int DVGroupChangesVisitor::Apply(DVDocument* doc)
{
    found_ = found_ || (Matches(doc) && doc->ChangeCount > 0 && !doc->IsReadOnly());
    return found_ ? 0 : 1;
}

int DVFreeGroupDocVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc))
        doc->FreeData();
    return 1;
}

// A document that has no file yet (one being opened, not yet read) has nothing to read again.
int DVReloadGroupDocVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc) && doc->HasFileName())
        doc->Reload();
    return 1;
}

int DVClearGroupHistoryVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc) && doc->GetDocWindow() != nullptr)
        doc->GetDocWindow()->ClearFocusHistory();
    return 1;
}

int DVCloseGroupDocVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc))
        doc->CloseWindow();
    return 1;
}

int DVRetitleGroupDocVisitor::Apply(DVDocument* doc)
{
    if (Matches(doc) && doc->GetDocWindow() != nullptr)
        doc->GetDocWindow()->UpdateTitle();
    return 1;
}
