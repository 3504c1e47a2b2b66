// DVPrjData: one open project of a data source, with its record cache, its transactions, the
// reservation of records, check-out and check-in of document groups, renaming and deleting with
// confirmation, and the adding of projects, groups, documents and exported objects with ids from
// the data source's counter. DVPrjClient: the project's client window (the project manager).
//
// DVPrjData is abstract: the data-source operations (insert, delete, lock, read, write, files,
// commit, rollback, ids, queries, index maintenance) and the document-type operations come from the
// product's project class; DVORSAPrj (orsaprj.h) routes the data-source ones to a DVORSAConnection.
//
// Transactions. Every public operation runs between Begin and End. The database files are open
// exactly while the depth is above 0; OpenFiles runs when the depth becomes 1 and CloseFiles when
// it drops back to 0. End commits (or, with an error pending, rolls back) everything the session
// has not committed yet at every level, so an inner End commits its caller's changes too.
//
// Check-out states of a document group (its record's Owner, changed only under a reservation of
// the record and written at once):
//
//   state                 Owner        the group's open local DB and documents
//   checked in            empty        read-only
//   checked out by me     my name      writable
//   checked out by other  other name   read-only
//
// Reservation: LockObj reserves a record for the session until the next commit or rollback, that
// is until the End of the transaction in which it was taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dvstring.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/refcnt.h"
#include "platform/toolkit/toolkit.h"
#include "repository/prjrec.h"

class DVDataSource;
class DVDataSourceIdentity;
class DVDocument;
class DVLclDBData;
class DVPrjData;

// The bytes a name of a project's record (a category's, a document's) holds at most.
constexpr int kPrjNameLimit = 255;

// Asks prompt for a name, buffer holding the text the question starts with. An answer longer than
// kPrjNameLimit bytes is not kept cut: it is refused with a note that gives its length and says
// what the name is for (nameFor, "a category name"), and the question comes again with that
// answer. The answer is a name as a name field gives it (NameAsTyped): without the blank lines
// around it and what draws nothing inside it; one that shows no character is empty.
// True with the answer in buffer; false on Cancel.
bool AskPrjName(const char* prompt, char (&buffer)[kPrjNameLimit + 1], const char* nameFor);

class DVPrjClient {
public:
    // Takes a handle to its project data.
    explicit DVPrjClient(const RefCntObj& prjData = RefCntObj());
    virtual ~DVPrjClient();
    DVPrjClient(const DVPrjClient&) = delete;
    DVPrjClient& operator=(const DVPrjClient&) = delete;

    // Fills the window from the project; answers an error code.
    virtual int32_t FillTree() { return 0; }
    // RefreshTree, then RefreshList.
    virtual void Refresh();
    virtual void RefreshTree() {}
    virtual void RefreshList() {}
    // The user was told that another user deleted this record (a document or a category): what the
    // client lists of it goes.
    virtual void RecordDeleted(int32_t objId, int16_t objType)
    {
        (void)objId;
        (void)objType;
    }
    // Brings the client's window to the front.
    virtual void RaiseClient() = 0;
    virtual DVDocument* GetClientDoc() = 0;

    // Makes this the project data's client; Detach leaves it without one.
    void Attach();
    void Detach();
    DVPrjData* GetPrjData() const;
    const RefCntObj& GetPrjDataHandle() const { return prjData_; }

private:
    RefCntObj prjData_;
};

// The abstract store of project records: shared through handles, with its record cache.
class DVObjStore : public DVRefCntData {
public:
    DVObjStore();
    ~DVObjStore() override;

    // ---- the record operations of a store (answer the pending code, 0 for success)
    virtual int32_t InsertObj(const RefCntObj& record) = 0;
    virtual int32_t DeleteObj(const RefCntObj& record) = 0;
    virtual int32_t LockObj(const RefCntObj& record) = 0;
    virtual int32_t LockObjTree(const RefCntObj& record) = 0;
    virtual int32_t ReadRecord(const RefCntObj& record) = 0;
    virtual int32_t WriteRecord(const RefCntObj& record) = 0;
    virtual int32_t CreateRecord(RefCntObj& result, int16_t objType) = 0;

    DVRsrcMngr& GetCache() { return *cache_; }

protected:
    DVRsrcMngr* cache_;
};

class DVPrjData : public DVObjStore {
public:
    // Copies the data source's name and PrjDir (20008 when it is not open; none for null) and takes
    // a handle to the project record.
    DVPrjData(DVDataSource* dataSource, const RefCntObj& project);
    // A client still attached or an open transaction: 20008, reported.
    ~DVPrjData() override;

    // ---- identity
    int32_t ObjId() override { return 0; }
    int16_t ObjType() override { return kObjTypePrjData; }
    // Same data-source name (case-sensitive) and the same project ObjId.
    virtual bool IsSamePrj(const DVString& dataSourceName, const RefCntObj& project);
    const DVString& GetDataSourceName() const { return dataSourceName_; }
    const RefCntObj& GetProject() const { return project_; }
    DIRECTORY* GetPrjDir() { return &prjDir_; }
    int32_t GetDepth() const { return depth_; }
    // Whether the data source stands where it was opened, as every write into it asks first (its
    // folders and files, not another copy put in their place: repository/dsident.h); false with
    // the path at fault noted. A project of no data source known: true.
    bool InPlace() const;

    // ---- records and names
    int32_t CreateRecord(RefCntObj& result, int16_t objType) override;
    // A new, empty record of a project record type (Doc, ExpObj, PrjEnt, DocGrp, Prj).
    static int32_t MakeRecord(RefCntObj& result, int16_t objType);
    virtual void GetObjectName(DVString& result, const RefCntObj& record);
    virtual void SetObjectName(const RefCntObj& record, const char* name);
    virtual void ShowParent(int32_t groupId);

    // ---- document types and documents of the product
    virtual const char* GetDocTypeName(int16_t docType) = 0;
    virtual const char* GetDocTypeLongName(int16_t docType) = 0;
    virtual int16_t GetDocTypeByName(const char* docTypeStr) = 0;
    virtual DVDocument* CreateDoc(const RefCntObj& docRecord, const RefCntObj& prjData) = 0;
    // A new, not yet read main document of the project (owned by the caller); self is the handle
    // through which the caller holds this object.
    virtual DVDocument* CreatePrjMgrDoc(const RefCntObj& self) = 0;

    // ---- adding (answer the pending code)
    virtual int32_t AddPrjRec(WINDOW win);
    virtual int32_t AddNewObj(const RefCntObj& record, WINDOW win);
    virtual int32_t AddNewDoc(const RefCntObj& docRecord, WINDOW win);

    // ---- the data source's own operations
    virtual int32_t OpenFiles() { return gError.GetCode(); }
    virtual int32_t CloseFiles() { return gError.GetCode(); }
    virtual int Commit() = 0;
    virtual int Rollback() = 0;
    // n consecutive new ids for records; the sessions of category stores come from NextSessionIds,
    // which alone may take the last ids of the range.
    virtual int32_t NextIds(int32_t& first, int32_t n) = 0;
    virtual int32_t NextSessionIds(int32_t& first, int32_t n) { return NextIds(first, n); }
    virtual int32_t GetPrjEntries(DVRecCol& col, int32_t prjId) = 0;
    virtual int32_t GetPrjIdOfGroup(int32_t groupId) = 0;
    virtual int32_t GetSubGroups(DVRecCol& col, int32_t groupId) = 0;
    virtual int32_t GetParentGroupId(int32_t groupId) = 0;
    virtual int32_t GetRootGroupId(int32_t groupId) = 0;
    virtual int32_t GetPrjIdOfAnyGroup(int32_t groupId) = 0;
    virtual int32_t GetDocs(DVRecCol& col, int32_t groupId) = 0;
    virtual int32_t GetExpObjsOfGroup(DVRecCol& col, int32_t groupId) = 0;
    virtual int32_t GetExpObjsOfType(DVRecCol& col, int16_t expType, int32_t leaveOutGroup) = 0;
    virtual int32_t DumpIndexes() = 0;
    virtual int32_t RepairIndexes() = 0;
    // Says how the last RepairIndexes ended (outside the transaction it ran in).
    virtual void TellIndexRepair() {}
    // Whether the last failed LockObj was a refusal by another session's reservation (and not a
    // failure of the files); ReserveAsking waits only for those.
    virtual bool LockRefused() { return false; }
    // After LockRefused: the user (the account) whose program holds the record; empty when it
    // cannot be told.
    virtual std::string LockHolder() { return std::string(); }
    // Whether the last failed LockObj found the record deleted by another user.
    virtual bool RecordGone() { return false; }
    // Says why Reserve failed for the record: that its category or document was deleted by
    // another user, or "Cannot reserve document"; nothing after the user cancelled a wait
    // (LockWaitCancelled), which the command's own box tells.
    void TellNotReserved(const RefCntObj& record);
    // A Check In under way, noted by the data source where this user's next start finds it should
    // the program end before the Check In does (NoteCheckIn), and the note dropped once it has
    // ended either way (DropCheckInNote). Neither fails: a note that cannot be written only goes
    // untold.
    virtual void NoteCheckIn(int32_t /*groupId*/, const char* /*name*/) {}
    virtual void DropCheckInNote() {}
    // At the start of this user's next session, for each Check In that an ended program of theirs
    // left noted: says whether it was done (the category checked in) or not (still checked out by
    // this user, its diagrams as they were last saved), in a box and on the console.
    void TellCutCheckIn(int32_t groupId, const std::string& name);

    // ---- project documents and local databases: files in the project directory named from the
    // record's ObjId ("doc" and eight hexadecimal digits, a point before the last three). Those that
    // answer a document answer null on failure; the others answer the pending code.
    virtual DVDocument* FindOpenDoc(int32_t docId);
    virtual int32_t FindLclDB(RefCntObj& result, const RefCntObj& group);
    virtual int32_t CreateDocFile(const RefCntObj& docRecord);
    // A new document for a stored one, with its file and header but not its data (the caller's).
    // Null when it cannot be loaded, a box saying why; after the user cancelled a wait for another
    // program on the way, that the document was not done as done says ("opened", "printed").
    DVDocument* LoadDoc(int32_t docId, const char* done = "opened");
    // Adds to ids the ids of its group's store that the file of a document record carries, read for
    // no one as LoadDoc and the document read it (no link, a regular file, made for the type that
    // its header names): nothing is asked or written, and the pending code stays as it was. None
    // when the file is not there (opening the document tells it); false with why it cannot be read.
    bool StoreIdsInDoc(const RefCntObj& docRecord, std::vector<int32_t>& ids, std::string& why);
    // The open document raised, else loaded, read and shown.
    DVDocument* OpenDoc(int32_t docId);
    // False when it was given up at a wait for another program that the user cancelled (its box
    // said so): a command that prints several documents stops there.
    bool PrintDoc(int32_t docId);
    // The oldest document of a type in a group, opened.
    DVDocument* OpenGroupDoc(int32_t groupId, int16_t docType);
    // The group's local DB, opened when needed (ReserveCategory), to be run inside a transaction.
    // One open already is read again, with the group's open diagrams, once ReserveCategory has
    // completed a save that a program cut short under it (unless it holds changes of this user's,
    // whose save goes over that one).
    int32_t OpenLclDB(RefCntObj& result, const RefCntObj& group);
    int32_t CreateLclDBFile(const RefCntObj& group);
    // Closes the open document of the record and removes its file.
    int32_t DeleteDocFile(int32_t objId);
    // Shows every shape of the local object behind an ExpObj record.
    void ShowExpObj(int32_t expId);
    // The file of a Doc or DocGrp record in the project directory.
    void RecordFileSpec(int32_t objId, FILE_SPEC* spec);

    // ---- client
    void ShowPrjMgr();
    void RefreshClientTree();
    void RefreshClientList();
    DVPrjClient* GetClient() const { return client_; }
    void SetClient(DVPrjClient* client) { client_ = client; }

    // ---- transactions
    int32_t Begin();
    // Commits (or rolls back) and closes the level; afterwards no code is pending. Answers the
    // code of what failed (pending on entry, or a failed commit), 0 when the level ended cleanly.
    // A level in which the user cancelled a wait for another program is rolled back and answers
    // the wait's code, whatever its steps cleared: the command was not done, and what it had
    // reserved is left as it was.
    int32_t End();
    int32_t OpenDB();
    int32_t CloseDB();

    // ---- records (answer the pending code unless a result is named)
    int32_t FindObj(RefCntObj& result, int32_t objId, int16_t objType);
    int32_t FetchObj(RefCntObj& result, int32_t objId, int16_t objType);
    RefCntObj GetObj(int32_t objId, int16_t objType);
    RefCntObj ReloadObj(int32_t objId, int16_t objType);
    int32_t StoreObj(const RefCntObj& record);
    int32_t AddObj(const RefCntObj& record);
    int32_t ReadObj(const RefCntObj& record);
    int32_t WriteObj(const RefCntObj& record);
    // n consecutive new session ids, in a transaction of their own (NextSessionIds).
    int32_t NewIds(int32_t& first, int32_t n);
    // One try at the record's reservation: false with nothing pending when another session holds
    // it (LockRefused), with the code pending when it is gone (RecordGone) or the files failed.
    bool Reserve(const RefCntObj& record);
    // How every command reserves a record that it changes or reads for a change (a document's or a
    // store's open, save or revert, a check-out, a check-in). A program that is gone loses the
    // record at once (LockObj takes it over); a live one that holds it (at any point of its work,
    // or stopped there) is waited for as every lock of another program is (DVLockWait: the same
    // patience, the same question naming the category or document and who holds it, Retry or
    // Cancel, as often as the user retries, and the same Cancel, LockWaitCancelled). False with no
    // code pending when the record is gone or the wait was given up (TellNotReserved then says
    // nothing after a Cancel), with the code pending when the files failed.
    bool ReserveAsking(const RefCntObj& record);
    // How every opening of a category reserves it (one of its diagrams, its store for Generate
    // Code or a report, Check Out, Check In, the store's revert): ReserveAsking, which takes a
    // category that a program that is gone holds over at once, and then, before any of its files is
    // read, the save of its diagrams and store that a program cut short among its renames is
    // completed (DVLclDBData::FinishSavedSet). 1: reserved, its files whole; 0: not reserved, as
    // ReserveAsking answers (TellNotReserved says why); -1: reserved, but the save could not be
    // completed (said in a box with whose save it is and why), kErrIO pending.
    int ReserveCategory(const RefCntObj& group);
    // Whether a save of the category's files waits to be completed: a program was cut short among
    // its renames (or is there now). Its next opening completes it.
    bool SaveWaits(int32_t groupId);
    using DVObjStore::DeleteObj;
    int32_t DeleteObj(int32_t objId, int16_t objType);
    int32_t DeleteWithConfirm(const RefCntObj& record, int ask, WINDOW win);
    int32_t DeletePrj(int ask);
    // Without newName the user is asked "New name:"; nameFor says what the name is for when an
    // answer too long is refused ("a category name"; null: "a name").
    int32_t Rename(const RefCntObj& record, const char* newName, const char* nameFor = nullptr);
    int32_t CheckOut(int32_t groupId);
    int32_t CheckIn(int32_t groupId);
    // Saves the group's open local DB and documents; 0 when saved or nothing is open, nonzero when
    // the save failed. forCheckIn: as DVLclDBData::SaveGroup.
    int SaveGroup(int32_t groupId, bool forCheckIn = false);
    void RefreshCache();
    int32_t DumpBTrees();
    int32_t FixRecordCount();

private:
    int32_t LookUpObj(RefCntObj& result, int32_t objId, int16_t objType, bool reread);
    // Steps 2 and 3 of a delete: the document's window and shapes, then the data source's delete.
    int32_t DeleteRecordNow(const RefCntObj& record);
    // The group's open local DB made read-only unless this user has it; reverting it first when so
    // asked; then the group's open documents alike.
    void SetGroupAccess(const RefCntObj& group, bool revert);
    DVString GroupName(int32_t groupId, const RefCntObj& group);
    // A category or a document as the words that say who holds it name it: Category "G".
    std::string HeldRecord(const RefCntObj& record);
    // The steps of CheckOut and CheckIn around what each changes under the category's reservation.
    int32_t ChangeOwner(int32_t groupId, bool revert, const char* doing,
                        const std::function<bool(DVDocGrpRecData&, RefCntObj&)>& change);
    // Steps of AddPrjRec, AddNewObj and AddNewDoc.
    int32_t AddWithNewId(const RefCntObj& record, WINDOW win, bool docFile);

    DVString dataSourceName_;
    RefCntObj project_;
    int32_t depth_ = 0;
    // What a wait for another program's lock names while the outermost transaction runs.
    std::unique_ptr<DVLockWaitFor> waitFor_;
    // Whether a wait's cancel was waiting to be taken when the outermost level began: a cancel
    // given since then rolls the level back (End).
    bool cancelledBefore_ = false;
    bool loadGivenUp_ = false;   // the last LoadDoc was given up at a wait that the user cancelled
    DIRECTORY prjDir_{};
    std::shared_ptr<DVDataSourceIdentity> identity_;
    DVPrjClient* client_ = nullptr;
};
