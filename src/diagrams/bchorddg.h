// The order dialogs of a class's attributes and operations (resource 8008) and the dialogs that
// list what a class inherits (resource 8001).
//
// An order dialog works on its own copy: the entries the user moves to the New list come first,
// in the order moved, then those left in the Old list. Only OK after a move replaces the target
// list and sets the changed flag.
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "project/bchcls.h"

template <class Col> class DVBchOrderDlg : public DVOrderDialog {
public:
    DVBchOrderDlg(Col* target, DVBchClsSpec* cls, char* changed)
        : target_(target), cls_(cls), changed_(changed != nullptr ? changed : &ownChanged_),
          old_(*target)
    {
        *changed_ = 0;
    }

    void FillOld() override
    {
        SLIST lines = old_.MakeSList(cls_, "");
        if (lines == nullptr)
            return;
        if (xvt_slist_count(lines) > 0)
            xvt_list_add(oldList_, -1, lines);
        xvt_slist_destroy(lines);
    }
    void Transferred(int index) override
    {
        if (direction_ == 0)
            old_.MoveAt(index, new_);
        else
            new_.MoveAt(index, old_);
        *changed_ = 1;
    }
    void Closed(int button) override
    {
        if (button != 1 || !*changed_) {
            *changed_ = 0;
            return;
        }
        xvt_list_set_sel(oldList_, -1, TRUE);
        direction_ = 0;
        Transfer();
        *target_ = new_;
    }

private:
    Col* target_;
    DVBchClsSpec* cls_;
    char* changed_;
    char ownChanged_ = 0;
    Col old_;
    Col new_;
};

class DVBchClsAttrOrderDlg : public DVBchOrderDlg<DVBchClsAttrCol> {
public:
    using DVBchOrderDlg::DVBchOrderDlg;
};

class DVBchClsOpOrderDlg : public DVBchOrderDlg<DVBchClsOpCol> {
public:
    using DVBchOrderDlg::DVBchOrderDlg;
};

// The attributes a class inherits, one line each; "Spec..." (OK) shows the selected one read-only.
class DVBchInhAttrDlg : public DVDialog {
public:
    enum { kSpec = 1, kCancel = 2, kList = 3, kAction1 = 4, kAction3 = 6 };

    DVBchInhAttrDlg(DVBchClsAttrCol* inherited, SLIST lines);

    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnCreate() override;

private:
    void ShowSpec();

    DVBchClsAttrCol* inherited_;
    SLIST lines_;
};

// The operations a class inherits; "Override" copies the selected one into the target and closes
// with the changed flag set (not offered when read-only).
class DVBchInhOpDlg : public DVDialog {
public:
    enum { kSpec = 1, kCancel = 2, kList = 3, kOverride = 4, kAction3 = 6 };

    DVBchInhOpDlg(DVBchClsOpCol* inherited, SLIST lines, bool readOnly, DVBchClsOp* target,
                  char* changed);

    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnCreate() override;

private:
    void ShowSpec();

    DVBchClsOpCol* inherited_;
    SLIST lines_;
    uint8_t readOnly_;
    DVBchClsOp* target_;
    char* changed_;
    char ownChanged_ = 0;
    DVBchClsSpec superclass_;   // names constructors and destructors after the superclass
};
