// The project manager: the main document of an open Booch project and its window, which shows the
// project's categories as a tree on the left and the documents of the selected category as a list
// on the right, and carries the Project, Actions and View commands: check-out and check-in, new,
// open, delete and rename of diagrams and categories, expanding a branch, reindexing, and the
// scoped commands (printing, code generation, specification reports).
//
// Row data of both lists: a heap-allocated RefCntObj handle to a DocGrp or Doc record, owned by
// the row. Row flags: 2 expandable, 4 expanded, 8 last of its siblings, 0x10 activating opens.
//
// While its window exists the window is the project's client: the project data asks it to refresh
// after check-out, check-in and renaming.
#pragma once

#include <cstdint>
#include <string>
#include <cstdio>
#include <vector>

#include "foundation/dvstring.h"
#include "foundation/refcnt.h"
#include "framework/dialog.h"
#include "framework/document.h"
#include "framework/hierlbox.h"
#include "framework/indcol.h"
#include "framework/tplvlwin.h"
#include "project/bchprj.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"

class DVBchOutFile;
class DVBchPrjMgrWin;

// Command tags of the project manager's menu bar (20301).
enum : int16_t {
    kCheckOutItemTag = 20150,
    kCheckInItemTag = 20151,
    kOpenDocItemTag = 20152,
    kDeleteItemTag = 20153,
    kRenameItemTag = 20154,
    kNewMenuTag = 20303,
    kNewClassDiagramItemTag = 20304,
    kNewObjectDiagramItemTag = 20305,
    kNewCategoryItemTag = 20306,
    kGenerateCodeItemTag = 20308,
    kGenerateSpecsItemTag = 20309,
    kExpandBranchItemTag = 20311,
};

class DVBchPrjMgrDoc : public DVDocument {
public:
    explicit DVBchPrjMgrDoc(const RefCntObj& prjData);
    ~DVBchPrjMgrDoc() override;

    DVTopLevelWindow* MakeWindow() override;
    int CanPrint() override { return 1; }
    int CanPageSetup() override { return 1; }
    int IsProjectDocument() override { return 1; }
    RefCntObj GetPrjData() override { return prjData_; }
    // "Project Manager: " and the project's name.
    char* GetTitle(char* buffer, int size) override;

private:
    RefCntObj prjData_;
};

// The two lists of the manager: rows of project records.
class DVBchPrjTreeListBox : public DVHierListBox {
public:
    explicit DVBchPrjTreeListBox(const RefCntObj& prjData);
    ~DVBchPrjTreeListBox() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    int Expand(int row) override;
    void ExpandBranch(int row) override;
    int ActivateItem(int row) override;
    int Collapse(int row) override;
    DVString GetItemText(void* data) override;
    virtual int32_t GetItemIcon(int16_t type);
    virtual int32_t GetOpenIcon(int16_t type);

    void DeleteData(void* data) override;
    void Selected(int pos) override;

    // Every row of a multiple-selection list; a single-selection list stays as it is.
    void SelectAll();
    // The record of a row (null without one).
    DVObjRecData* RecordAt(int row) const;
    RefCntObj HandleAt(int row) const;
    DVPrjData* GetPrj() const;
    // Appends a row for a record; InsertRowAfter puts it below after.
    DVHierListItem* AppendRow(const RefCntObj& record, int32_t depth, DVHierListItem* parent, int32_t flags);
    DVHierListItem* InsertRowAfter(const RefCntObj& record, DVHierListItem* after, int32_t depth,
                                   DVHierListItem* parent, int32_t flags);
    // Index, measures, scroll bars and a redraw after rows changed.
    void Relayout();

protected:
    RefCntObj prjData_;

private:
    int16_t TypeOf(DVObjRecData* record) const;
    bool ReadSubGroups(const DVDocGrpRecData& group, DVDocGrpRecCol& subs);

    bool inBranch_ = false;      // an Expand Branch is under way
    bool failureTold_ = false;   // and has said that the data source could not be read
};

class DVBchGroupListBox : public DVBchPrjTreeListBox {
public:
    explicit DVBchGroupListBox(const RefCntObj& prjData);
};

class DVBchDocListBox : public DVBchPrjTreeListBox {
public:
    explicit DVBchDocListBox(const RefCntObj& prjData);

    // The category whose documents the list shows (0: none, or those of no category).
    int32_t ShownGroup() const { return shownGroup_; }
    void SetShownGroup(int32_t groupId) { shownGroup_ = groupId; }

private:
    int32_t shownGroup_ = 0;
};

class DVBchPrjMgrWin : public DVTopLevelWindow, public DVPrjClient {
public:
    explicit DVBchPrjMgrWin(const RefCntObj& prjData);
    ~DVBchPrjMgrWin() override;

    // ---- window hooks
    long OnChar(int16_t ch, int16_t shift, int16_t control) override;
    long OnCreate() override;
    long OnDestroy() override;
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnUpdate(RCT rct) override;
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    long OnFontChange(DVFont font, uint8_t part) override;
    long OnUser(int32_t id, void* ptr) override;
    void Created() override;

    // ---- the project's client
    int32_t FillTree() override;
    void RefreshTree() override;
    void RefreshList() override;
    // A document's rows go once the command that found it gone has returned to the loop: the
    // command may still be walking the list that holds them.
    void RecordDeleted(int32_t objId, int16_t objType) override;
    void RaiseClient() override;
    DVDocument* GetClientDoc() override;

    DVBchGroupListBox* GetTree() const { return tree_; }
    DVBchDocListBox* GetDocList() const { return docs_; }
    DVDocRecCol& GetDocCol() { return docCol_; }

    // ---- actions
    // Whether this user has the category checked out; when not, the console says so. A wait for
    // another program that the user cancelled while the category's record was read is told as
    // notDone says what the command did not do ("\"X\" was not renamed").
    bool CheckCheckedOut(const RefCntObj& category, const std::string& notDone);
    void NewDocument(int16_t docType);
    void NewCategory(int16_t grpType);
    void OpenDocs();
    void Delete();
    void Rename();
    void ExpandBranch();
    void Reindex();

    // ---- scoped commands (a category's part answers whether the command goes on: a wait for
    // another program that the user cancelled gives the whole command up)
    void Print();
    void PrintSelectedDocs();
    // Adds the ids of the category's diagrams to docs.
    bool ListDiagrams(const RefCntObj& category, std::vector<int32_t>& docs);
    void GenerateCode();
    void GenerateCategory(const RefCntObj& category);
    void GenerateCategoryTree(const RefCntObj& category);
    void GenerateSpecs();
    bool WriteCategorySpecs(const RefCntObj& category, DVBchOutFile* file);

    // The first selected category (row 0 for the entire model); empty without one.
    RefCntObj SelectedCategory(int* row = nullptr);
    RefCntObj EntireModel();

private:
    void CreateTreeBox();
    void CreateLeafBox();
    // What a new document or category needs: the project, the selected category (checked out by
    // this user) with its row, and the name the user gives (nameFor says what it is for when an
    // answer too long is refused); nullptr when one is missing or the user cancels.
    DVPrjData* AskNewEntry(RefCntObj& category, int& row, char (&name)[256], const char* nameFor,
                           const char* command);
    // What a command on the documents selected did not do, in its words: "The diagram \"X\" was
    // not deleted" (done "deleted").
    std::string SelectedDocsNotDone(const char* done);
    // The sub-categories of a category in name order.
    void SubCategories(const RefCntObj& category, DVDocGrpRecCol& into);
    // each(category) answers whether the walk goes on; a wait for another program that the user
    // cancelled ends it too. False when it was ended.
    template <class F> bool WalkTree(const RefCntObj& category, F each);
    // Takes the rows of the documents told deleted out of the document list.
    void DropDeletedRows();

    DVBchGroupListBox* tree_ = nullptr;
    DVBchDocListBox* docs_ = nullptr;
    DVDocRecCol docCol_{1};
    std::vector<int32_t> deletedDocs_;   // the ObjIds of documents told deleted, until dropped
    bool dropPosted_ = false;
};

// ---- item functors of the document list
class DVBchOpenItemFunctor : public DVItemFunctor {
public:
    explicit DVBchOpenItemFunctor(DVPrjData* prj) : prj_(prj) {}
    uint8_t Apply(DVItemOnCol* item) override;

private:
    DVPrjData* prj_;
};

class DVBchDeleteItemFunctor : public DVItemFunctor {
public:
    DVBchDeleteItemFunctor(DVPrjData* prj, WINDOW win) : prj_(prj), win_(win) {}
    uint8_t Apply(DVItemOnCol* item) override;
    // Whether a delete was given up at a wait that the user cancelled (the walk then stops).
    bool Cancelled() const { return cancelled_; }

private:
    bool cancelled_ = false;
    DVPrjData* prj_;
    WINDOW win_;
};

class DVBchRenameItemFunctor : public DVItemFunctor {
public:
    explicit DVBchRenameItemFunctor(DVPrjData* prj) : prj_(prj) {}
    uint8_t Apply(DVItemOnCol* item) override;

private:
    DVPrjData* prj_;
};

class DVBchPrintItemFunctor : public DVItemFunctor {
public:
    explicit DVBchPrintItemFunctor(DVPrjData* prj) : prj_(prj) {}
    uint8_t Apply(DVItemOnCol* item) override;

private:
    DVPrjData* prj_;
};

// ---- the scope dialogs: the result byte is 255 when cancelled, else the index of the checked
// radio button counted from control 4.
class DVBchPrintScopeDlg : public DVDialog {
public:
    explicit DVBchPrintScopeDlg(uint8_t* result);
    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    uint8_t* result_;
};

class DVBchGenScopeDlg : public DVDialog {
public:
    DVBchGenScopeDlg(const char* title, uint8_t* result);
    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    DVString title_;
    uint8_t* result_;
};
