// DVBchCatSpecDlg: the Category Specification dialog (resource 8057). It edits a category's name,
// definition and global flag and tells the opener which button closed it: 1 OK, 2 Cancel (also a
// close by the window frame), 8 Show (open the category's diagram), 9 Attach... (bind the shape to
// another category). OK, Show and Attach... store the edits first when the dialog is editable.
// Show is offered only for a category bound to a document group, read-only or not.
#pragma once

#include <cstdint>

#include "diagrams/bchspcdg.h"

class DVBchCatSpec;

class DVBchCatSpecDlg : public DVBchSpecDlg {
public:
    enum { kOK = 1, kCancel = 2, kName = 4, kDef = 6, kGlobal = 7, kShow = 8, kAttach = 9 };
    // The bytes a category name may have: the name field reads at most this many.
    static constexpr int kNameLimit = 255;

    // changed and result are the opener's; they are set to 0 and 2 here.
    DVBchCatSpecDlg(DVBchCatSpec* spec, bool readOnly, char* changed, int16_t* result);

    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;
    int FirstTextField() const override { return kName; }
    // False, with a note to the user, when an edited name is longer than a category name can be.
    bool NameFits();

    DVBchCatSpec* spec_;
    int16_t* result_;

private:
    int16_t ownResult_ = 2;   // stands in when the opener passes no result
};
