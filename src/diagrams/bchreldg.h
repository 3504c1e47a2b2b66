// DVBchClsRelDlg: the specification dialog of a relation between two classes. One dialog serves
// the four kinds that have one, each with its own resource: 8058 Association, 8059 Using, 8060
// Has, 8061 Inheritance. A resource shows only its kind's controls; loading skips a control the
// resource lacks, and storing counts a missing check box as clear, so OK clears the flag bits the
// kind's dialog does not show.
//
// The override flag and the implementation text are working copies edited through "More..."
// (Additional Specifications); they reach the relation only when this dialog stores.
#pragma once

#include <cstdint>

#include "diagrams/bchspcdg.h"
#include "framework/dvtext.h"

class DVBchClsRelSpec;

class DVBchClsRelDlg : public DVBchSpecDlg {
public:
    enum {
        kOK = 1, kName = 4, kDef = 6, kHasBy = 8,
        kSrcCard = 13, kTrgCard = 14, kSrcRoles = 16, kTrgRoles = 17,
        kSrcKey = 19, kTrgKey = 20, kSrcCons = 22, kTrgCons = 23,
        kSrcAccess = 25, kTrgAccess = 26, kCancel = 28, kMore = 29,
        kFirstCheck = 30, kPointer = 35, kLastCheck = 38,
    };
    // The override-implementation bit, edited through "More...".
    static constexpr uint32_t kOverrideBit = 1u << 9;

    // The resource by the relation's kind; 0 for a kind without a dialog.
    static int32_t ResourceFor(uint8_t kind);

    DVBchClsRelDlg(DVBchClsRelSpec* relation, bool readOnly, char* changed);
    ~DVBchClsRelDlg() override;

    long OnCreate() override;
    long OnClose() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;
    int FirstTextField() const override { return kName; }

    void FillAccessLists(int id);
    void FillHasByList(int id);
    void MoreSpecs();
    // Pointer is shown with show, but never while Has By says "value"; it keeps its check.
    void ApplyPointerRule(bool show);

    DVBchClsRelSpec* relation_;
    uint8_t override_ = 0;
    DVTextLine* implementation_;
};
