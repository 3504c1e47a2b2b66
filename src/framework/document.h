// Documents: the in-memory content of one file or one project item, with the File menu operations
// that save, revert, print and close it.
//
// A DVDocument is an event handler below the application object. It owns one top-level window (its
// view, the TopLevelWindow field; null until OpenWindow), counts unsaved changes, keeps the stream
// header that opens its file and reads and writes that header around the contents that each
// subclass handles. DVFileDocument adds the file specification and Save As.
//
// A grouped document (one whose GetLclDB names its group's store, a DVGroupStore) never saves or
// reverts alone: Save, Revert and closing act on the whole group through the store.
//
// States of a document:
//   unchanged   ChangeCount == 0: closes without a question
//   changed     ChangeCount > 0: closing asks Save / Cancel / Discard unless read-only
//   read-only   ReadOnly != 0: never saved and never asked about; only SetReadOnly(0) leaves it,
//               and SetReadOnly(1) enters it only after a successful save of a changed document
//
// Saving never destroys the previous file before the new one is complete: the whole image is
// written to a temporary file beside the target, synced, and renamed over it (DVWriteFileSafely).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <string>

#include "foundation/refcnt.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/toolkit.h"

class DVStream;
class DVStreamHeader;

// File menu tags of a document.
enum : int16_t {
    kSaveItemTag = 32004,
    kSaveAsItemTag = 32005,
    kRevertItemTag = 32006,
    kPrintSetupItemTag = 32007,
    kPrintItemTag = 32008,
};

// The store of a document group, which a grouped document's GetLclDB answers: the project
// repository's local object store is one. The group's documents save, revert and close only with
// the whole group, through it.
class DVGroupStore {
public:
    virtual ~DVGroupStore() = default;

    // The group's name, as the question before a revert names it.
    virtual const char* GetName() = 0;
    // Saves every document of the group and the store; 0 when all was saved.
    virtual int SaveGroup(bool forCheckIn = false) = 0;
    // Reads the group's documents and the store again, as the last save left them.
    virtual void RevertGroup() = 0;
    // The last SaveGroup found the group deleted by another user: nothing is left to save into.
    virtual bool GroupDeleted() const = 0;
    // What a box says could not be saved when the group's save failed.
    virtual std::string SavedWhat() = 0;
};

class DVDocument : public DVEventHandler, public DVDocumentHooks {
public:
    int32_t ChangeCount = 0;
    DVStreamHeader* StreamHeader = nullptr;
    uint8_t ReadOnly = 0;
    PRINT_RCD* PrintRecord = nullptr;
    // The file is one the user chose (File > Open): its name may be a link of the user's, which
    // reading follows. A file of a data source is never read through a link.
    uint8_t UsersFile = 0;

    DVDocument();
    ~DVDocument() override;

    // ---- event-handler overrides
    const char* GetName() override;
    long Command(int16_t tag, int16_t shift, int16_t control) override;
    long UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;

    // ---- File menu
    virtual void Save();
    virtual void SaveAs();
    virtual void Revert();
    int CanClose() override;

    // ---- life cycle (each answers the pending code)
    virtual int32_t Initialize();
    virtual int32_t OpenWindow();
    virtual DVTopLevelWindow* MakeWindow();
    int32_t FreeData() override;
    virtual int32_t ReadData();
    virtual int32_t WriteData();
    virtual int32_t AfterWriteData();
    virtual int32_t SaveFileAs();
    virtual int32_t DoSave();
    virtual int32_t SaveToFile();
    virtual int32_t Reload();

    // ---- the file and its header
    virtual int32_t ReadFile(FILE_SPEC* spec);
    virtual int32_t ReadOpenFile(FILE* file);
    virtual int32_t ReadStream(DVStream& stream);
    virtual int32_t WriteFile(FILE_SPEC* spec);
    virtual int32_t WriteOpenFile(FILE* file);
    virtual int32_t WriteHeader(DVStream& stream);
    // What follows the header in a file that ReadFile reads or WriteFile writes: the subclass's
    // own contents on the same stream. Nothing in the base.
    virtual int32_t ReadContents(DVStream& stream);
    virtual int32_t WriteContents(DVStream& stream);
    virtual int32_t InitHeader(const char* docType);
    virtual int32_t CheckHeader(DVStreamHeader* header);
    virtual const char* GetDocType();

    // ---- printing
    virtual void Print() {}
    virtual void PageSetupChanged() {}

    // ---- header texts
    virtual const char* GetDocTypeVersion() { return nullptr; }
    virtual const char* GetDocNumber() { return nullptr; }
    virtual const char* GetHeaderTitle() { return nullptr; }
    virtual const char* GetNotes() { return nullptr; }

    // ---- what the document can do
    virtual int CanRevert() { return 0; }
    virtual int HasFileName() { return 0; }
    virtual int CanPrint() { return 0; }
    virtual int CanPageSetup() { return 0; }

    // ---- projects and groups
    virtual int IsProjectDocument() { return 0; }
    virtual RefCntObj GetPrjData() { return RefCntObj(); }
    virtual RefCntObj GetDocGroup() { return RefCntObj(); }
    // The document's own record in its project (its ObjId names the document in shape addresses).
    virtual RefCntObj GetDocRecord() { return RefCntObj(); }
    virtual int UsesLclDB() { return 0; }
    virtual void SetLclDB(const RefCntObj&) {}
    virtual RefCntObj GetLclDB() { return RefCntObj(); }
    // Adds to ids every id of its group's local store that the contents carry (the ShpId and LclId
    // of a drawing's linked elements), none of them 0.
    virtual void StoreIds(std::vector<int32_t>& /*ids*/) {}
    // Whether the document's file is a file of a data source (a project's document, a category's
    // store): made new, it is then written by whom its directory lets write; any other file made
    // new takes the file-creation mask (see DVWriteFileSafely).
    virtual int InDataSource() { return IsProjectDocument() || UsesLclDB(); }
    // Whether the data source that holds the document's file is still the one that was opened
    // (not another copy put in its place), so that the file may be written there; false with the
    // path at fault and why noted (NoteFileFault). Asked before every write of a file of a data
    // source; a document that knows of no data source answers true.
    virtual bool DataSourceInPlace() { return true; }

    // ---- File menu items of the document's window
    virtual void EnableSaveAs(int enable);
    virtual void EnableSave(int enable);
    virtual void EnableRevert(int enable);
    virtual void EnablePrint(int enable);
    virtual void EnablePageSetup(int enable);

    // ---- file specification
    // A new char[] path of the document's file (the caller deletes it), or null.
    virtual char* GetFileName() { return nullptr; }
    virtual FILE_SPEC* GetFileSpec() { return nullptr; }
    char* GetTitle(char* buffer, int size) override;
    virtual void SelectShape(int32_t) {}
    virtual void SetFileSpec(const FILE_SPEC*) {}
    virtual void SetHasFileName(int) {}

    // ---- non-virtual operations
    void SetChangeCount(int32_t n);
    void IncrementChangeCount() override;
    void DecrementChangeCount() override;
    void SetStreamHeader(DVStreamHeader* header);
    DVStreamHeader* GetStreamHeader() const { return StreamHeader; }
    int IsReadOnly() const override { return ReadOnly; }
    void SetReadOnly(int flag);
    int32_t CloseWindow() override;
    DVTopLevelWindow* GetDocWindow() const { return TopLevelWindow; }
    // What the last CanClose could not save when it refused because a save failed (the failure
    // was told): `Category "<name>"` for a group's document, else the document's title in quotes.
    // Empty when it agreed, or when the user chose to keep the document open.
    const std::string& NotSavedAtClose() const { return notSavedAtClose_; }

    // Document/SaveASCII (default 1): documents are written in the ASCII coding.
    static int GetSaveASCII();
    // Restarts the numbering of untitled documents (tests).
    static void ResetUntitledCounter();

protected:
    std::string notSavedAtClose_;

private:
    void EnableItem(int tag, int enable);
};

class DVFileDocument : public DVDocument {
public:
    FILE_SPEC FileSpec{};
    uint8_t HasFileNameFlag = 0;

    DVFileDocument();

    int32_t AfterWriteData() override;
    int32_t SaveFileAs() override;
    int CanRevert() override { return 1; }
    int HasFileName() override { return HasFileNameFlag; }
    char* GetFileName() override;
    FILE_SPEC* GetFileSpec() override;
    char* GetTitle(char* buffer, int size) override;
    void SetFileSpec(const FILE_SPEC* spec) override;
    void SetHasFileName(int flag) override;
};

// Writes a complete file image at path so that the previous file survives every failure: the bytes
// go to a new file in the same directory, which is synced and then renamed over path; the
// directory is synced after. A failure removes the temporary file and leaves 20004 pending with
// the old file untouched. A replaced plain file keeps its permission bits (never a set-user-ID,
// set-group-ID or sticky bit); a new file, and a link replaced in place, get the permission bits
// that mode asks for: kModeOfReplaced, a file of a data source, may be written by whom the
// directory lets write (SharedFileMode); kModeOfReplacedOrMasked, any other file, takes the
// file-creation mask. Every file access passes the I/O seam. Answers the pending code.
int32_t DVWriteFileSafely(const char* path, const void* bytes, size_t n, int mode = kModeOfReplaced);
// The same for a file that the user named outside a data source (a report, a text saved from the
// editor, a document of the user's own), new ones taking the file-creation mask: its path is walked
// as ReplaceReachedFile walks it. A link on the way that another account may have put there fails
// the save (20004 pending, nothing written): refused, when given, then says it for the user, else it
// is told (TellRefusedFile).
int32_t DVWriteUsersFileSafely(const char* path, const void* bytes, size_t n, std::string* refused = nullptr);
// A document's file: DVWriteFileSafely for a file of a data source, else DVWriteUsersFileSafely.
int32_t DVWriteDocumentFileSafely(const char* path, const void* bytes, size_t n, bool inDataSource);
