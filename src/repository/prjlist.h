// The modeless project list of the current data source (dialog resource kProjectListDialogId),
// which the data-source manager shows (Project List, and the product's start-up).
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "platform/toolkit/toolkit.h"
#include "repository/prjrec.h"

class DVDataSource;
class DVDocument;

// The modeless list of the projects of the current data source; Open (or a double click) opens the
// chosen project and closes the list.
class DVProjectListDialog : public DVDialog {
public:
    enum { kOpen = 1, kNew = 3, kDelete = 4, kRename = 5, kDone = 6, kList = 7 };

    DVProjectListDialog();

    char* GetTitle(char* buf, int len) override;
    long OnCreate() override;
    long OnDestroy() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;
    void FillList();
    // The listing of the projects was given up at a wait for another program that the user
    // cancelled (its box said so): the list is closed, by its maker when it happened at its
    // creation.
    bool GivenUp() const { return givenUp_; }
    void UpdateButtons();
    void OpenAndClose();
    DVDocument* OpenSelectedProject();

private:
    WINDOW listCtl_ = nullptr;
    DVDataSource* dataSource_ = nullptr;
    DVPrjRecCol projects_;
    uint8_t busy_ = 0;
    bool creating_ = false;
    bool givenUp_ = false;
};
