// The specification dialogs of the Booch diagrams.
//
// DVBchSpecDlg is what they share: the opener constructs one with the element, the read-only flag
// and a pointer to its own changed flag (cleared here) and calls Create. When the window is made
// the dialog loads every control, enables them (nothing but Cancel and viewing when read-only) and
// selects the first text field. An edit field marks the dialog changed only when its text changed,
// not when the focus moved. OK stores only when editable and changed; Cancel clears the flag. When
// the dialog closes the changed flag says whether the element was stored.
//
// DVBchClsSpecDlg edits one class specification (resource 8051). Its attribute and operation
// lists are working copies: the class sees them only when the dialog stores.
#pragma once

#include <cstdint>
#include <string>

#include "framework/dialog.h"
#include "project/bchcls.h"

class DVBchSpecDlg : public DVDialog {
public:
    DVBchSpecDlg(int32_t resourceId, bool readOnly, char* changed);

    long OnCreate() override;
    // A close by the window frame is Cancel: nothing was stored, so nothing counts as changed.
    long OnClose() override;

    bool IsReadOnly() const { return readOnly_ != 0; }
    bool IsChanged() const { return *changed_ != 0; }

protected:
    virtual void Load() {}
    virtual void Store() {}
    // Whether the edits may be stored; a refusal has said why and the dialog stays open.
    virtual bool CanStore() { return true; }
    virtual void Enable(bool) {}
    // The text field selected whole when editable; 0 for none.
    virtual int FirstTextField() const { return 0; }

    void MarkChanged() { *changed_ = 1; }
    void ClearChanged() { *changed_ = 0; }
    // OK: store when editable and changed, then close.
    void Ok();
    // Cancel: clear the changed flag and close.
    void Cancel();
    // The whole text of a control, however long.
    std::string GetCtlText(int id);
    // An edit field's event that is a change of its text (not a focus change).
    static bool TextChanged(const CONTROL_INFO& info) { return !info.v.edit.focus_change; }
    // The three-button close question ("Save", "Cancel", "Discard"): Save stores and closes,
    // Discard clears and closes, Cancel keeps the dialog open. Unchanged or read-only: Cancel.
    void AskAndClose(const char* question);

    uint8_t readOnly_;
    char* changed_;

private:
    char ownChanged_ = 0;   // stands in when the opener passes no flag
};

// The layout of the Link, Message and Data Flow Specification dialogs: OK (1), Cancel (2) and a
// check box; in the first two a group box (3) of five radio buttons (4 to 8) stands before the
// check box (9), in the last the check box is 3 alone. None of them is automatic: a click on a
// radio button checks it among the others, one on the check box inverts it, and either marks the
// dialog changed. All but Cancel are enabled only when the dialog is editable.
class DVBchChoiceDlg : public DVBchSpecDlg {
public:
    enum { kOK = 1, kCancel = 2, kGroup = 3, kFirstChoice = 4 };

    long OnControl(int16_t id, CONTROL_INFO info) override;
    void EnableControls(bool editable);

protected:
    // check: the check box's id; the radio buttons are 4 to check - 1 (none when check is 3).
    DVBchChoiceDlg(int32_t resourceId, bool readOnly, char* changed, int check)
        : DVBchSpecDlg(resourceId, readOnly, changed), check_(check)
    {
    }

    void Enable(bool editable) override { EnableControls(editable); }

private:
    int check_;
};

class DVBchClsSpecDlg : public DVBchSpecDlg {
public:
    enum {
        kOK = 1, kName = 4, kKind = 7, kResp = 9,
        kAttrAdd = 11, kAttrDel = 12, kAttrOrder = 13, kAttrInherited = 14,
        kOpAdd = 16, kOpDel = 17, kOpOrder = 18, kOpInherited = 19,
        kAttrList = 20, kOpList = 21,
        kExportGroup = 22, kImplementation = 23, kPublic = 24,
        kCard = 26, kTransient = 28, kPersistent = 29, kSequential = 31, kActive = 34,
        kParamLabel = 35, kParam = 36, kCons = 38, kSpace = 40, kHdrFile = 42, kBodyFile = 44,
        kCancel = 45, kAbstract = 46,
    };

    DVBchClsSpecDlg(DVBchClsSpec* spec, bool readOnly, char* changed);
    ~DVBchClsSpecDlg() override;

    long OnClose() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

    // The name label 7 shows for a kind; "" for a value no kind has.
    static const char* KindName(uint8_t kind);

protected:
    void Load() override;
    void Store() override;
    // Header File and Body name files: a control character (a tab, a line break) is refused.
    bool CanStore() override;
    void Enable(bool editable) override;
    int FirstTextField() const override { return kName; }

    void EnableCardinality(bool editable);
    void SetKindLabel();
    void FillAttrList(int id);
    void FillOpList(int id);
    void CheckName();

    void AddAttr();
    void EditAttr();
    void DelAttr();
    void OrderAttrs();
    void ShowInhAttrs();
    void AddOp();
    void EditOp();
    void DelOp();
    void OrderOps();
    void ShowInhOps();

    DVBchClsSpec* spec_;
    DVBchClsAttrCol* attrs_ = nullptr;
    DVBchClsOpCol* ops_ = nullptr;
    uint8_t nameEdited_ = 0;
};
