// The smaller dialogs of classes: one attribute (8062) or operation (8063) of a class, the
// additional specifications of an entry (8064), the class a class shape stands for (8052) and the
// file-name extensions of generated code (8067).
//
// The attribute, operation and additional-specification dialogs follow the specification dialog
// protocol of DVBchSpecDlg. The override flag and the implementation text of an attribute or
// operation are working copies that "More..." edits; they reach the entry only when its dialog
// stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagrams/bchspcdg.h"
#include "foundation/refcnt.h"
#include "framework/dvtext.h"
#include "repository/prjrec.h"

class DVBchClsSpec;
class DVLclDBData;
class DVPrjData;

// The Access drop-down of the attribute and operation dialogs: "public", "protected", "private",
// "implementation", in export-control order.
void DVBchFillAccessList(WINDOW list);

// What the attribute and operation dialogs share: the controls they have in common, the Access
// list, "More..." and the working copies it edits.
class DVBchClsEntryDlg : public DVBchSpecDlg {
public:
    enum { kOK = 1, kCancel = 2, kName = 4, kDef = 10, kAccess = 12, kMore = 14 };

    using DVBchSpecDlg::DVBchSpecDlg;

    long OnCreate() override;

protected:
    // The description, Access and the working copies from an entry, and back; userImplBit is the
    // entry's flag for a user implementation.
    template <class E> void LoadEntry(const E& entry, uint32_t userImplBit);
    template <class E> void StoreEntry(E& entry, uint32_t userImplBit);
    void MoreSpecs();

    uint8_t override_ = 0;
    DVTextLine impl_;
};

class DVBchClsAttrDlg : public DVBchClsEntryDlg {
public:
    enum { kClass = 6, kDefault = 8, kConst = 15, kStatic = 16 };

    DVBchClsAttrDlg(DVBchClsAttr* attr, bool readOnly, char* changed);

    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;
    int FirstTextField() const override { return kName; }

    DVBchClsAttr* attr_;
};

class DVBchClsOpDlg : public DVBchClsEntryDlg {
public:
    enum {
        kRetClass = 6, kArgs = 8, kStatic = 15, kVirtual = 16, kPureVirtual = 17, kInline = 18, kConst = 19,
        kConstructor = 20, kDestructor = 21,
    };

    // cls names constructors and destructors.
    DVBchClsOpDlg(DVBchClsOp* op, DVBchClsSpec* cls, bool readOnly, char* changed);

    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;
    int FirstTextField() const override;
    // Keeps the name and the qualifier boxes in step with Constructor and Destructor.
    void UpdateCtorDtor(bool editable);

    DVBchClsOp* op_;
    DVBchClsSpec* cls_;
};

// Edits the opener's override flag and implementation text directly.
class DVBchAddSpecDlg : public DVBchSpecDlg {
public:
    enum { kOK = 1, kCancel = 2, kOverride = 3, kImplLabel = 4, kImpl = 5 };

    DVBchAddSpecDlg(uint8_t* overrideFlag, DVTextLine* impl, bool readOnly, char* changed);

    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;

    uint8_t* override_;
    DVTextLine* impl_;
};

// Chooses the class a class shape stands for: a named class of the category (Local Class) or one
// that another category exports (Exported Class), whose imported copy in the category is reused or
// made.
class DVBchAttachClsDlg : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kList = 3, kLocal = 5, kExported = 6 };

    // *result stays null unless the user confirms a class.
    DVBchAttachClsDlg(DVBchClsSpec** result, const RefCntObj& lclDB, const RefCntObj& prjData);
    ~DVBchAttachClsDlg() override;

    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnCreate() override;

protected:
    void FillLocal();
    void FillExported();
    void Finish();
    DVLclDBData* LclDB() const;
    DVPrjData* PrjData() const;

    DVBchClsSpec** result_;
    RefCntObj lclDB_;
    RefCntObj prjData_;
    WINDOW list_ = NULL_WIN;
    int mode_ = kLocal;
    std::vector<DVBchClsSpec*> local_;   // in name order, ignoring case; the store owns them
    DVExpObjRecCol exported_;
};

// The eight extensions of generated files, kept in the CodeGen section of the user's
// configuration.
class DVBchSrcExtDlg : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kFirstField = 9, kLastField = 16 };

    DVBchSrcExtDlg();

    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnCreate() override;

    // An extension a generated file name can take: not empty, no leading '.', no blank or tab,
    // and nothing that leads out of the source directory ('/', '\\', ':' or "..").
    static bool IsValidExt(const std::string& ext);
    // The configuration key of field id (9 to 16), or null.
    static const char* KeyOf(int id);

protected:
    void Load();
    // Writes the eight keys when every field is valid and no two are equal; answers the pending
    // error code (0 when written).
    int32_t Store();
    void Enable(bool editable);
    std::string GetExt(int id);
    void SetKeys(int id, const std::string& ext);
    bool HasDuplicates();

    uint8_t changed_ = 0;
};
