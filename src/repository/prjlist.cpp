/*
 * Shows the current data source's projects in a modeless list and opens the one the user picks.
 * OnCreate fetches the list control and calls FillList, which asks the data-source manager for the
 * current data source, loads its projects into projects_ and puts their names into the control.
 * The rows follow the order of the collection's index, so a row number maps straight back to a
 * record in OpenSelectedProject. creating_ tells FillList whether it runs inside OnCreate, and
 * busy_ keeps OnControl from running twice at once. OnDestroy tells the manager, through
 * ListClosed, that the list has gone.
 */
#include "repository/prjlist.h"

#include <cstdio>
#include <string>

#include "foundation/error.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/appldlg.h"
#include "repository/dbmngr.h"

// Reports keep the package and file numbers under which the system has always made them.
#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 10

DVProjectListDialog::DVProjectListDialog()
{
    resourceId_ = kProjectListDialogId;
    dialogType_ = WD_MODELESS;
}

// Returns buf so it can be used directly; a null buffer or one with a non-positive size comes back
// untouched, and snprintf cuts a long data-source name to len-1 characters.
char* DVProjectListDialog::GetTitle(char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return buf;
    if (dataSource_ != nullptr)
        snprintf(buf, static_cast<size_t>(len), "Project List: %s", dataSource_->GetName().CStr());
    else
        snprintf(buf, static_cast<size_t>(len), "Project List");
    return buf;
}

long DVProjectListDialog::OnCreate()
{
    // The control is fetched before FillList, which skips all list work while listCtl_ is null.
    listCtl_ = GetCtl(kList);
    // While creating_ is set, a listing that is given up does not set a close pending; the
    // dialog's maker closes the list instead, through GivenUp.
    creating_ = true;
    FillList();
    creating_ = false;
    return 0;
}

long DVProjectListDialog::OnDestroy()
{
    if (DVDBManager* manager = GetDBManager())
        manager->ListClosed(this);
    return 0;
}

long DVProjectListDialog::OnControl(int16_t id, CONTROL_INFO info)
{
    // A control event that arrives while an earlier one is still being handled is dropped.
    if (busy_)
        return 0;
    busy_ = 1;
    // A double click in the list does the same as Open.
    if (id == kOpen || (id == kList && info.v.lbox.dbl_click))
        OpenAndClose();
    else if (id == kDone)
        SetClosePending(1);
    busy_ = 0;
    return 0;
}

void DVProjectListDialog::FillList()
{
    if (listCtl_ != nullptr) {
        // The control is suspended while it is cleared and refilled, and resumed at the end on
        // every path.
        xvt_list_suspend(listCtl_);
        xvt_list_clear(listCtl_);
    }
    // projects_ is emptied on every call, so a failed fetch never leaves stale records behind the
    // list rows.
    projects_.Clear();
    DVDBManager* manager = GetDBManager();
    // dataSource_ is refreshed on each fill, and UpdateButtons and OpenSelectedProject read it
    // afterwards.
    dataSource_ = manager != nullptr ? manager->GetCurrent() : nullptr;
    if (dataSource_ == nullptr) {
        xvt_dm_post_error("%s", manager != nullptr ? manager->NotSelectedText().c_str() : kMsgDataSourceNotSelected);
        DV_FAIL(kErrIO);
    } else if (ClearFileFault(), dataSource_->GetPrjList(projects_) != 0) {
        const std::string notListed =
            "The projects of \"" + QuotedName(dataSource_->GetName().CStr()) + "\" were not listed";
        if (TellIfLockWaitCancelled(notListed)) {
            // A wait for another program that the user cancelled gives the list up: it goes.
            givenUp_ = true;
            if (!creating_)
                SetClosePending(1);
        } else {
            // Why, below the box's own words: the data source's files that could not be read
            // (another data source in the place of the one opened, say), or a data source that did
            // not open.
            std::string why = FileFaultLine();
            if (why.empty() && !dataSource_->IsOpen())
                why = "\nThe data source \"" + QuotedText(dataSource_->GetName().CStr()) + "\" is not open.";
            xvt_dm_post_error("Failed to get project list%s", why.c_str());
        }
        // An error already pending from the fetch is kept; only when none is pending is a generic
        // I/O error set.
        if (!ErrorPending())
            DV_FAIL(kErrIO);
    } else if (projects_.Count() > 0 && listCtl_ != nullptr) {
        SLIST names = projects_.MakeNameList();
        if (names != nullptr) {
            xvt_list_add(listCtl_, -1, names);
            xvt_slist_destroy(names);
            // The first row is selected so that Open works at once.
            xvt_list_set_sel(listCtl_, 0, TRUE);
        }
    }
    if (listCtl_ != nullptr)
        xvt_list_resume(listCtl_);
    // The failures above have already been posted in boxes, so the error state is cleared and does
    // not reach the caller.
    gError.Clear();
    UpdateTitle();
    UpdateButtons();
}

void DVProjectListDialog::UpdateButtons()
{
    ShowCtls(kNew, kRename, 0);
    bool selected = listCtl_ != nullptr && xvt_list_get_sel_index(listCtl_) >= 0;
    // Open needs both a data source and a selected row.
    EnableCtl(kOpen, dataSource_ != nullptr && selected);
}

void DVProjectListDialog::OpenAndClose()
{
    if (OpenSelectedProject() != nullptr)
        SetClosePending(1);
}

DVDocument* DVProjectListDialog::OpenSelectedProject()
{
    // A missing list control counts as no selection.
    int sel = listCtl_ != nullptr ? xvt_list_get_sel_index(listCtl_) : -1;
    DVDBManager* manager = GetDBManager();
    if (sel < 0 || dataSource_ == nullptr || manager == nullptr)
        return nullptr;
    // RefAt goes through the index, so the index is built here if needed, giving the same order
    // MakeNameList used to fill the rows.
    if (!projects_.HasIndex())
        projects_.BuildIndex();
    return manager->OpenProject(dataSource_->GetName(), projects_.RefAt(sel));
}
