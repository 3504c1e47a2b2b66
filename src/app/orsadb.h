// The ORSA project database: DVORSADataSource, the data source of type "ORSA" (a record database,
// a b-tree file and a counter file in one directory), and DVORSAConnection, the link between one
// open project and that database.
//
// Files in the data source's DatabaseDir (base name DatabaseName):
//
//   file                   content                         format
//   DatabaseName.ix        record index                    DVDbase
//   DatabaseName.db        record data                     DVDbase
//   DatabaseName.bt        the b-trees (table, then nodes)  DVDiskTree
//   DatabaseName.ctr       last object id handed out        DVStreamCounter
//   qrySSSSS.SSS           one empty file per connection, named after its database session
//
// The eleven indexes; every entry's value is the record's RecNum, keys are upper-case hex
// ("%08lX" of the ObjId, or "%08lX%08lX" of a reference field and the ObjId):
//
//   tree                  records   key
//   Prj                   30006     ObjId
//   PrjEnt                30004     ObjId
//   PrjEntPrjIdObjId      30004     PrjId, ObjId
//   PrjEntGrpIdObjId      30004     GrpId, ObjId
//   DocGrp                30005     ObjId
//   DocGrpParIdObjId      30005     ParId, ObjId
//   Doc                   30001     ObjId
//   DocGrpIdObjId         30001     GrpId, ObjId
//   ExpObj                30002     ObjId
//   ExpObjExpTypeObjId    30002     ExpType, ObjId
//   ExpObjGrpIdObjId      30002     GrpId, ObjId
//
// A tree's number in the .bt file is its position in the data source's b-tree name list
// (section "BTreeLists", the list named by the data source's BTreeList).
//
// Query files. A connection keeps its query file open and holds a byte lock on it for as long as
// it lives, so the file tells whether its connection is still alive: index repair refuses while
// another connection's file is locked, and removes files whose program is gone before it ends
// their reservations. A shared data source therefore needs working byte locks, and its files are
// guarded by the file permissions of DatabaseDir; the data source has no login of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dbmngr.h"
#include "app/prjrec.h"
#include "app/strmcntr.h"
#include "dbm/dbase.h"
#include "dbm/disktree.h"
#include "dbm/filestrm.h"
#include "gnrl/dvstring.h"
#include "gnrl/refcnt.h"

class DVRecCol;

class DVORSADataSource : public DVDataSource {
public:
    explicit DVORSADataSource(const DVString& name);
    ~DVORSADataSource() override;

    const char* GetTypeName() override { return "ORSA"; }
    int GetPrjList(DVPrjRecCol& list) override;
    // Checks PrjDir, DatabaseDir and the database; no login.
    int Open() override;
    // The data source has no login: a user name and password are never accepted.
    int Connect(const DVString& userName, const DVString& password) override;

    // The number of the named b-tree in the section's b-tree list; -1 when there is none.
    static int32_t GetBTreeNumber(const char* section, const char* treeName);
    // A new b-tree over the stream by name (tree count 1), or null.
    static DVDiskTree* OpenBTree(const char* section, const char* treeName, DVStream* stream);

    DIRECTORY* GetDatabaseDir() { return &dbDir_; }
    const DVString& GetDatabaseName() const { return dbName_; }
    DVString GetIndexFileName() const;
    DVString GetDataFileName() const;
    DVString GetBTreeFileName() const;

    int32_t OpenFiles();
    int32_t CloseFiles();

private:
    int OpenDatabase();

    DIRECTORY dbDir_{};
    DVString dbName_;
    DVFileStream ix_;
    DVFileStream db_;
    DVFileStream bt_;
    DVDbase* base_ = nullptr;
    DVDiskTree* prjTree_ = nullptr;
};

class DVORSAConnection {
public:
    enum TreeIndex {
        kPrj, kPrjEnt, kPrjEntPrjIdObjId, kPrjEntGrpIdObjId, kDocGrp, kDocGrpParIdObjId, kDoc,
        kDocGrpIdObjId, kExpObj, kExpObjExpTypeObjId, kExpObjGrpIdObjId, kTreeCount
    };
    static const char* const kTreeNames[kTreeCount];

    // From a validated data source; any failure leaves 20004 pending (reported) and the steps
    // after it undone. The files are closed again at the end.
    explicit DVORSAConnection(DVORSADataSource& dataSource);
    // Names of a session's query file that a connection tries, each with a session number of its
    // own, before it gives up because every one was taken.
    static constexpr int kQueryFileTries = 100;
    // Rolls back what is still uncommitted and removes the query file.
    virtual ~DVORSAConnection();
    DVORSAConnection(const DVORSAConnection&) = delete;
    DVORSAConnection& operator=(const DVORSAConnection&) = delete;

    virtual int Commit();
    virtual int Rollback();
    // ---- supplied by the project data that owns the connection
    virtual int32_t FetchObj(RefCntObj& result, int32_t objId, int16_t objType) = 0;
    virtual int CacheAdd(const RefCntObj& record) = 0;
    virtual RefCntObj CacheFind(int32_t objId) = 0;
    virtual int32_t CreateRecord(RefCntObj& result, int16_t objType) = 0;
    // After a record was deleted; 0 for success.
    virtual int32_t OnObjDeleted(const RefCntObj& record) = 0;

    // ---- files
    int32_t OpenFiles();
    int32_t CloseFiles();
    int32_t NextIds(int32_t& first, int32_t n);

    // ---- records (answer the pending code)
    int32_t GetRecNum(const RefCntObj& record);
    int32_t InsertObj(const RefCntObj& record);
    int32_t AddObj(const RefCntObj& record);
    int32_t DeleteFromBTrees(const RefCntObj& record);
    int32_t ReadObj(const RefCntObj& record);
    int32_t WriteObj(const RefCntObj& record);
    int32_t LockObj(const RefCntObj& record);
    int32_t LockObjTree(const RefCntObj& record);
    int32_t DeleteObj(const RefCntObj& record);
    // The last failed LockObj met another session's reservation (no failure of the files).
    bool LockRefused() const { return lockRefused_; }
    // The last failed LockObj found the record deleted (by another session): nobody holds it, and
    // no wait brings it back.
    bool RecordGone() const { return recordGone_; }

    // ---- queries (each empties the collection, fills and indexes it; answers the pending code)
    int32_t GetPrjEntries(DVRecCol& col, int32_t prjId);
    int32_t GetSubGroups(DVRecCol& col, int32_t groupId);
    int32_t GetDocs(DVRecCol& col, int32_t groupId);
    int32_t GetExpObjsOfGroup(DVRecCol& col, int32_t groupId);
    int32_t GetExpObjsOfType(DVRecCol& col, int16_t expType, int32_t leaveOutGroup);
    int32_t GetPrjIdOfGroup(int32_t groupId);
    int32_t GetParentGroupId(int32_t groupId);
    int32_t GetRootGroupId(int32_t groupId);
    int32_t GetPrjIdOfAnyGroup(int32_t groupId);

    // ---- maintenance
    int32_t DumpBTrees();
    // Repairs the record count, ends the reservations of programs that are gone and rebuilds every
    // index from the active records; refused while another connection is alive.
    int32_t FixRecordCount();

    // Whether a Doc or DocGrp index entry names the id (whatever its record): a file named after
    // an id that none names belongs to no record, not even one being added.
    bool HasPrimaryEntry(int32_t objId);

    // What a check of the trees against the records they index found.
    struct IndexCheck {
        std::string indexDamage;   // the trees name records that the record index does not hold
        int tree = -1;             // the first tree without an entry of a committed record
        std::string treeDamage;
        int32_t highest = 0;       // the highest id that records and keys use, and the sessions
                                   // that the groups' records name
    };
    // Reads every key of every tree and every committed record, writing nothing: each record's
    // entries must be in its trees, and no tree may name a record beyond the index's count. What
    // programs killed at any access leave passes (entries of records not yet committed, of
    // records gone, or of numbers given to other records since; an add or a delete of another
    // program meanwhile is looked at again). False with a code pending when the files fail.
    static bool CheckTreesAgainstRecords(DVDbase& base, DVDiskTree* const (&trees)[kTreeCount], IndexCheck& found);
    // Opens every tree of the data source's b-tree file (never making a table), then the record
    // index, refusing it (before its session is taken) when the check above finds damage. Damage
    // is noted as the index's or a tree's and told on the console; 20004 pending.
    static void OpenChecked(const char* dataSource, DVDbase& base, DVFileStream& index, DVFileStream& bt,
                            DVDiskTree* (&trees)[kTreeCount], IndexCheck& found);

    // ---- inspection
    DVDbase* GetDatabase() const { return base_; }
    DVDiskTree* GetTree(int i) const { return i >= 0 && i < kTreeCount ? trees_[i] : nullptr; }
    const char* GetQueryFileName() const { return qry_.GetName(); }

private:
    struct Entries {
        int n = 0;
        int tree[3] = {};
        char key[3][20] = {};
    };
    bool Failed(int line);
    // The primary tree of a record type; -1 for none.
    static int PrimaryTree(int16_t objType);
    static int EntriesOf(DVObjRecData& r, Entries& e);
    int ReadEntryRecord(int tree, const char* key, int32_t recNum, int16_t objType, RefCntObj& out);
    int32_t ReserveForDelete(const RefCntObj& record, std::vector<RefCntObj>& doomed);
    bool SessionAlive(int32_t session);
    void MakeQueryFile();
    bool RecordExists(int16_t objType, int32_t objId);
    int32_t RemoveUnreachable(std::vector<RefCntObj>& records);
    // Inserts (insert true) or removes the record's index entries.
    int32_t ChangeEntries(DVObjRecData& r, bool insert, const char* what);
    int32_t UpdateBTrees(const RefCntObj& record);
    // Applies op to every dependant of the record, in the order of its trees.
    template <class Op> int32_t ForEachDependant(DVObjRecData& r, Op op);
    int32_t Query(DVRecCol& col, int tree, int32_t key, int16_t objType, int32_t leaveOutGroup);
    // Another connection's query file is locked: its program is alive. Stale files are removed.
    bool OtherConnectionAlive();
    // The highest id that the data source uses: in its records, its index entries and the names
    // of the document and store files in the project directory; -1 with a code pending when the
    // files fail. What a lost counter file is made again from.
    // scanned: the highest id that a check of the trees just found (its scan is then not made
    // again), or -1.
    int32_t HighestIdInUse(int32_t scanned = -1);

    DIRECTORY dbDir_{};
    DIRECTORY prjDir_{};
    bool havePrjDir_ = false;
    DVFileStream ix_;
    DVFileStream db_;
    DVFileStream bt_;
    DVFileStream qry_;
    bool qryExists_ = false;
    DVDbase* base_ = nullptr;
    DVDiskTree* trees_[kTreeCount] = {};
    DVStreamCounter counter_;
    bool lockRefused_ = false;
    bool recordGone_ = false;
};
