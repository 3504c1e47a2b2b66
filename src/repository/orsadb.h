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
//   qrySSSSS.SSS           one file per connection, named after its database session: empty, or
//                          while a Check In runs "CheckIn", its category's id (decimal), the
//                          user's name and the category's name, a tab between them, and a line end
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
// Repair. A check that refuses the record index or data file leaves only a restore from a backup;
// one that refuses the b-tree file alone leaves the records whole, and a reindex rebuilds every
// tree from them. The data source offers that rebuild where its open, or a connection's, was
// refused (OfferRepair). A reindex deletes no file: a document or store file that no record names
// is moved into the folder "unrecorded" of the project directory, and listed. A record index and
// b-tree file older than the data file (put back together from a backup) are recovered instead:
// the data file's blocks in use are read without the index, each record recognised whole by its
// own coding, the record index is made again from them and the b-tree file rebuilt; the files
// they replace are kept beside them ("<file>.older", or the next free of ".older2" on). Of a
// record's versions the newer is kept, as the order of the data file's blocks, a category's store
// sessions and the older index tell it; where nothing does, the user chooses. A
// category's record that names its store's sessions near the top of the ids where only the
// store's file contradicts it (the counter file, which could have told, deleted as the
// administrator's repair of a worn-out counter has it) takes the store's own value instead of a
// restore: the store's file holds every session of its objects, so nothing is lost.
//
// Sessions and their marks. A connection holds its session's mark, a lock on byte kMarkBase +
// session of the data file (past every position of the file, whose positions are 32-bit, so that
// no byte changes), from before its session reserves anything until it ends, on a handle of the
// data file that it keeps open: the system lets go of it when the program ends, however it ends,
// and no program removes the data file, nor does anything done to a file's name take the mark from
// a live program. Every caller judges a session by it (SessionAlive): a reservation of a session
// whose program is gone is taken over, a reindex or a recovery is refused while another session
// lives, and the query files of gone sessions are tidied. A shared data source therefore needs
// working byte locks, and its files are guarded by the file permissions of DatabaseDir; the data
// source has no login of its own.
//
// Query files. A connection also keeps its query file open, with a lock of its open file on the
// first byte, which is how programs of earlier versions tell that it runs, and how it tells
// theirs. Its holder, as the system shows it (DosLockHolder), is the account to name when the
// session's holder is asked for. A missing or replaced query file makes no live session dead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dbase.h"
#include "foundation/disktree.h"
#include "foundation/dvstring.h"
#include "foundation/filestrm.h"
#include "foundation/undostrm.h"
#include "foundation/refcnt.h"
#include "repository/dbmngr.h"
#include "repository/prjrec.h"
#include "repository/strmcntr.h"

class DVRecCol;

// A category's record that names its store's sessions near the top of the ids where only the
// store's file contradicts it (the counter file cannot tell): the record, its category, the
// session that it names, and the sessions that the store's file holds (0: none).
struct DVStoreSessions {
    int32_t recNum = 0;
    int32_t group = 0;
    std::string name;
    int32_t named = 0;
    int32_t stored = 0;
};

// What the checks at an open refused: the file, what was found, and so what mends it.
// A record whose versions in the data file nothing orders, where they differ in what the user sees:
// the user chooses the one that a recovery keeps.
struct DVOpenVersions {
    int32_t id = 0;
    std::string kind;                 // "document", "category", ...
    std::vector<int32_t> positions;   // the versions, in the data file's order
    std::vector<std::string> names;   // each one's name
    std::vector<std::string> states;  // for a category, whether each is checked out, and by whom
    // The version that the backup's record index names, older than all of them: its name and state,
    // where its block, in use or freed, still holds it (held false: the data file no longer tells).
    bool held = false;
    std::string heldName;
    std::string heldState;
};

struct DVORSARefusal {
    enum Kind {
        kNone,
        kRecords,   // the record index or data file: a backup is needed
        kBTrees,    // the b-tree file, beside whole records: a reindex rebuilds it
        kOlderIndexes,   // the record index and the b-tree file are older than the data file,
                         // or the record index alone (indexAlone): both are made again from the
                         // records that the data file holds
        kStoreSessions,  // categories' records name sessions that only their stores' files
                         // contradict: each takes its store's own value
    };
    Kind kind = kNone;
    std::string file;
    std::string found;
    std::vector<DVStoreSessions> sessions;   // kStoreSessions: the records to mend
    bool indexAlone = false;                 // kOlderIndexes: only the record index is older
    std::vector<DVOpenVersions> open;        // kOlderIndexes: records whose newer version the user
                                             // chooses
    bool recordFilesAgree = false;           // kBTrees: the b-tree file names records that the record
                                             // index and the data file, which agree, do not hold
};

// The folder of the project directory that takes the files a reindex finds no record naming.
constexpr const char* kUnrecordedFolder = "unrecorded";

class DVORSADataSource : public DVDataSource {
public:
    explicit DVORSADataSource(const DVString& name);
    ~DVORSADataSource() override;

    const char* GetTypeName() override { return "ORSA"; }
    int GetPrjList(DVPrjRecCol& list) override;
    // Checks PrjDir, DatabaseDir and the database; no login. A b-tree file that the check refuses
    // beside whole records is offered for rebuilding (OfferRepair) before the data source is
    // refused.
    int Open() override;
    // After the last open of the data source or of a connection to it was refused: when only its
    // b-tree file was at fault, asks whether to rebuild it from the records; when its record
    // index and b-tree file are older than the data file, whether to recover both from the data
    // file (Recover, the default, which keeps the files it replaces); when categories' records name
    // sessions near the top that only their stores' files contradict, whether each record takes
    // its store's own value (which loses nothing). When the user agrees, does it (a rebuild or
    // recovery is refused while another program is connected), says what was done and opens the
    // database again. True when the database opens now.
    bool OfferRepair() override;
    // What the last check refused (a connection's too).
    const DVORSARefusal& GetRefusal() const { return refusal_; }
    void SetRefusal(const DVORSARefusal& refusal) { refusal_ = refusal; }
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
    DVString GetCounterFileName() const;

    int32_t OpenFiles();
    int32_t CloseFiles();

    // Asks which version of each record a recovery keeps, where nothing tells which is the newer,
    // saying which version the backup held (chosen: the position of the version kept, by the
    // record's id); false when the user cancelled.
    static bool ChooseOpenVersions(const std::vector<DVOpenVersions>& open, std::map<int32_t, int32_t>& chosen);

private:
    int OpenDatabase();
    // Makes the record index again from the records that the data file holds and rebuilds the
    // b-tree file from them, keeping the two files it replaces beside them (their names in
    // keptAs); refused while another program is connected. records: how many it indexed. chosen:
    // the version (its position) that the user chose of a record (by its id) whose versions nothing
    // orders.
    bool RecoverFromDataFile(int32_t& records, std::vector<std::string>& keptAs,
                             const std::map<int32_t, int32_t>& chosen);
    // Writes into each record the sessions that its store's file holds now, where the record still
    // names what the check found, each told on the console; false when it could not.
    bool TakeStoresSessions(const std::vector<DVStoreSessions>& records);

    DIRECTORY dbDir_{};
    DVString dbName_;
    DVFileStream ix_;
    DVFileStream db_;
    DVFileStream bt_;
    DVDbase* base_ = nullptr;
    DVDiskTree* prjTree_ = nullptr;
    DVORSARefusal refusal_;
};

class DVORSAConnection {
public:
    enum TreeIndex {
        kPrj, kPrjEnt, kPrjEntPrjIdObjId, kPrjEntGrpIdObjId, kDocGrp, kDocGrpParIdObjId, kDoc,
        kDocGrpIdObjId, kExpObj, kExpObjExpTypeObjId, kExpObjGrpIdObjId, kTreeCount
    };
    static const char* const kTreeNames[kTreeCount];

    // From a validated data source; any failure leaves 20004 pending (reported) and the steps
    // after it undone, and what a check refused noted in the data source too. The files are
    // closed again at the end. forRebuild: for a reindex only, without reading the b-trees (which
    // it makes anew), so that a b-tree file that is refused can be rebuilt.
    explicit DVORSAConnection(DVORSADataSource& dataSource, bool forRebuild = false);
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
    // n consecutive new ids for records, or with sessions for the sessions of category stores,
    // which alone may take the last kSessionIds ids.
    int32_t NextIds(int32_t& first, int32_t n, bool sessions = false);

    // ---- records (answer the pending code)
    int32_t GetRecNum(const RefCntObj& record);
    int32_t InsertObj(const RefCntObj& record);
    int32_t AddObj(const RefCntObj& record);
    int32_t DeleteFromBTrees(const RefCntObj& record);
    int32_t ReadObj(const RefCntObj& record);
    int32_t WriteObj(const RefCntObj& record);
    // A record that a session of a program that is gone holds is taken over at once (see
    // ReserveTakingOver); a live program's reservation refuses it.
    int32_t LockObj(const RefCntObj& record);
    int32_t LockObjTree(const RefCntObj& record);
    int32_t DeleteObj(const RefCntObj& record);
    // The last failed LockObj met another session's reservation (no failure of the files).
    bool LockRefused() const { return lockRefused_; }
    // After LockRefused: the account of the program that holds the record (SessionHolder); empty
    // when the system does not tell it for certain.
    std::string LockHolder();

    // ---- a Check In under way, noted in the query file (DVPrjData::NoteCheckIn)
    void NoteCheckIn(int32_t groupId, const char* name);
    void DropCheckInNote();
    // The Check Ins that this user's programs that are gone left noted, found at this
    // connection's start (whose query files are then removed); each is handed out once.
    struct CutCheckIn {
        int32_t groupId = 0;
        std::string name;
    };
    std::vector<CutCheckIn> TakeCutCheckIns();

    // ---- sessions (see "Sessions and their marks" above)
    static constexpr int64_t kMarkBase = int64_t{1} << 31;
    // Whether the program of the session runs, as every caller judges it, asked of the system
    // through data (an open handle of the data file) without waiting: its mark is held by another
    // handle. A session without a mark is alive while a lock covers the first byte of its query
    // file (a program of an earlier version, which holds only that, or a lock put there by hand).
    // A mark that the system cannot be asked about counts as held.
    static bool SessionAlive(DVFile& data, DIRECTORY* dbDir, int32_t session);
    // A session other than those of data's own marks whose program runs, judged as SessionAlive
    // judges it; 0 when none, -1 when the system cannot be asked. ownQueryFile (a name in dbDir) is
    // not looked at.
    static int32_t LiveSession(DVFile& data, DIRECTORY* dbDir, const char* ownQueryFile);
    // The account whose program holds the session, where the system shows it: the account of the
    // processes that the system shows to hold the lock on the first byte of its query file, else
    // the session's mark, now (DosLockHolder). Empty when it shows none.
    static std::string SessionHolder(DVFile& data, DIRECTORY* dbDir, int32_t session);
    // A console line that names the holder of a live session ("... is held by a program of ann.").
    static std::string HeldByLine(DVFile& data, DIRECTORY* dbDir, int32_t session);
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
    // Repairs the record count, ends the reservations of programs that are gone, rebuilds every
    // index from the active records, deletes the records that nothing reaches any more (what a
    // delete cut short left) and moves the document and store files that no record names aside
    // (into kUnrecordedFolder); refused while another connection is alive. Each step's line goes
    // to the console as the step is done, among those of the record database and the b-trees, so
    // that they read in the order of what was done.
    int32_t FixRecordCount();
    // Once the reindex's transaction has ended: says how the last FixRecordCount ended, on a console
    // line that must be seen; answers the number of records it indexed, -1 when it did not end well.
    int32_t TellReindex();
    // The files FixRecordCount moved aside: where each was and where it is now.
    const std::vector<std::pair<std::string, std::string>>& GetMovedAside() const { return movedAside_; }

    // A version of a record that the data file holds whole in a block in use, read without the
    // index: its own coding, re-made from the fields read, is the block's first length bytes.
    struct FoundVersion {
        int32_t position = 0;
        int32_t length = 0;
        RefCntObj record;
        int32_t namedLength = -1;   // what an entry of the index gives the block (-1: none names it)
        bool namedAsData = false;
        int32_t namedBy = 0;        // the record of that entry
        // The index names the block as this very version.
        bool Named() const { return namedLength == length; }
    };
    // Every whole record in the blocks in use of the data file, in the order of the blocks; the
    // blocks in use that hold none are counted in notWhole. A category's record ends in its
    // store's session only when one is known, which a block does not tell: the length an entry
    // gives the block decides, else the long after the record counts as that session when it can
    // be one (above the category's id, and no more than the counter file (counterFile) holds).
    // False when the blocks cannot be walked, or with a code pending when the files fail.
    // With order, also what the blocks tell of the order in which the versions were written; with
    // freed, the whole records that freed blocks still hold.
    static bool ReadDataFileWhole(DVDbase& base, bool ascii, const char* counterFile,
                                  std::vector<FoundVersion>& versions, int32_t& notWhole,
                                  DVDbWriteOrder* order = nullptr, std::vector<FoundVersion>* freed = nullptr);
    // Of the versions of one record, the one to take as its current version (kept), one to keep as
    // its previous (prev; versions.size(): none) and, where nothing tells which is the newest of some
    // that differ in what the user sees, those (open: the likelier to be the newest first, then a
    // category checked out, then in the data file's order; kept is the first). known: the index names
    // the version as it is, in the record's own entry, and the blocks do not show it written after a
    // version that the index cannot know (see ReadRecordsWhole). freed: the versions of the record
    // that freed blocks still hold. See DVDbWriteOrder and DVDbVersionOrder for what the blocks tell.
    struct VersionChoice {
        size_t kept = 0;
        size_t prev = 0;
        std::vector<size_t> open;
    };
    // named: the blocks that the index names as the record's current and previous versions (0:
    // none), whatever they hold now.
    struct NamedBlocks {
        int32_t current = 0;
        int32_t previous = 0;
    };
    static VersionChoice ChooseVersion(const std::vector<FoundVersion>& versions, const std::vector<bool>& known,
                                       const std::vector<FoundVersion>& freed, DVDbVersionOrder& order,
                                       const NamedBlocks& named);
    struct RecordVersions {
        std::vector<FoundVersion> versions;
        std::vector<bool> known;
        NamedBlocks named;
        std::vector<FoundVersion> freed;   // the versions of the record that freed blocks still hold
        VersionChoice choice;
        // The version that the index names as the record's current one, where its block, in use or
        // freed since, still holds it (null: it does not): the one that the index was written with.
        RefCntObj indexed;
    };
    // Every record that the data file holds whole, by id, with the choice of its current version.
    // The record trees of trees (any of them null: not read) say under which number the index
    // holds each id: a version that the index names under another number is one it does not know.
    // So is one that the blocks show written after a version in a block that the index names as
    // another record's, or with another length: such a block was handed out again since the index
    // was written, and a block that the index names as the record's own, with its length, may have
    // been too. False when the blocks cannot be walked, or with a code pending when the files fail.
    // With writeOrder, also what the blocks tell of the order in which versions were written.
    static bool ReadRecordsWhole(DVDbase& base, bool ascii, const char* counterFile,
                                 DVDiskTree* const (&trees)[kTreeCount], std::map<int32_t, RecordVersions>& records,
                                 int32_t& notWhole, DVDbWriteOrder* writeOrder = nullptr);
    // How a record is named to the user as its versions stand: as its kept version names it, or
    // by every name of its open versions ("document \"a\" or \"b\""), with the note given.
    static std::string ChosenWhat(const RecordVersions& record, const char* note = nullptr);
    // What a recovery from the data file keeps of a record: the version that the index it makes
    // names (kept; the user's choice, by its position, where the files did not tell which is the
    // newer) and the previous one (prev). False, with why, when it keeps nothing of it: a document
    // or a category whose file is not in the project directory prjDir is no record that was
    // committed (a killed add leaves a block written and never named).
    static bool RecoveredVersion(int32_t id, const RecordVersions& record, const std::map<int32_t, int32_t>& chosen,
                                 const DIRECTORY* prjDir, size_t& kept, size_t& prev, std::string* why = nullptr);
    // The records whose newer version a recovery keeps (RecoveredVersion, before the user chose):
    // the version that it keeps, or one of those that it asks the user to choose from, is not the
    // one that the record index names as the record's current version, or the index names none.
    // Each is named in named (by id) as the question before Recover names it: as its versions
    // stand, a record that the index knew "saved since", or with the note that notes gives its id;
    // those whose versions nothing orders are put in open.
    static void NewerKept(const std::map<int32_t, RecordVersions>& records, const DIRECTORY* prjDir,
                          const std::map<int32_t, std::string>& notes, std::map<int32_t, std::string>& named,
                          std::vector<DVOpenVersions>& open);
    // The question that a record with open versions asks.
    static DVOpenVersions OpenOf(int32_t id, const RecordVersions& record);

    // What a check of the trees against the records they index found.
    struct IndexCheck {
        std::string indexDamage;   // the trees name records that the record index does not hold
        std::string dataDamage;    // a record that the index names reads as empty or cannot be read
        int tree = -1;             // the first tree without an entry of a committed record
        int32_t treeRecord = 0;    // that record
        std::string treeDamage;
        std::string treeMismatch;  // what the record index holds there that the tree does not name so
        std::vector<int32_t> ids;  // every id that records and keys name, sorted
        struct NamedSessions {     // the sessions that a group's record names its store to hold
            int32_t recNum = 0;
            int32_t group = 0;
            std::string name;
            int32_t session = 0;   // 0: not named (written by an older program): its file tells
        };
        std::vector<NamedSessions> sessions;
        // Records whose sessions near the top only their stores' files contradict, and what was
        // found, for the offer to take the stores' own values.
        std::vector<DVStoreSessions> storeSessions;
        std::string storeSessionsFound;
        std::string olderIndexes;  // what shows the record index and b-tree file older than the
                                   // data file (files or records that only it holds)
        bool namesBeyondCount = false;   // indexDamage: the trees name a record past the count
        bool indexAlone = false;   // olderIndexes: only the record index is older; the b-tree file
                                   // names the newer records
        std::vector<DVOpenVersions> open;   // olderIndexes: records whose newer version the user
                                            // chooses
        std::string bTreeNewer;    // what shows the b-tree file newer than the record index and the
                                   // data file, which agree with each other (put back together)
    };
    // Reads every key of every tree and every committed record, writing nothing: each record must
    // read whole, its entries must be in its trees, and no tree may name a record beyond the
    // index's count. What
    // programs killed at any access leave passes (entries of records not yet committed, of
    // records gone, or of numbers given to other records since; an add or a delete of another
    // program meanwhile is looked at again). False with a code pending when the files fail.
    static bool CheckTreesAgainstRecords(DVDbase& base, DVDiskTree* const (&trees)[kTreeCount], IndexCheck& found);
    // Opens every tree of the data source's b-tree file (never making a table), then the record
    // index, refusing it (before its session is taken) when the check above finds damage, or
    // CheckNamedSessions does (with the counter file beside the data file). Damage is noted as the
    // index's, the data file's or a tree's, told on the console and kept in refusal (what mends
    // it); 20004 pending.
    // prjDir: the project directory, whose document and store files are looked at (none: not).
    // Without takeSession the index's session is not taken (DVDbase::Open).
    static void OpenChecked(const char* dataSource, DVDbase& base, DVFileStream& index, DVFileStream& data,
                            DVFileStream& bt, DVDiskTree* (&trees)[kTreeCount], const DIRECTORY* prjDir,
                            IndexCheck& found, DVORSARefusal& refusal, bool takeSession = true);
    // After a check found the records whole: a session that a group's record names its store to
    // hold (StoreSessionId), written only once the counter handed it out, must be one that the
    // counter file has handed out, or one that the store's file holds. One that the counter file
    // has not handed out and the store's file does not hold (or one below 0) is damage of the data
    // file, put in found.dataDamage with the record and the category. Where the counter cannot tell
    // (missing, as the administrator's repair leaves it, or put back below the ids in use), a
    // session near the top that the store's file, readable, does not hold is contradicted by the
    // store alone: the record is put in found.storeSessions, whose own value mends it. Nothing is
    // written.
    static void CheckNamedSessions(IndexCheck& found, const std::string& counter, const DIRECTORY* prjDir);
    // After a check found the files whole: the document and store files of prjDir that no record
    // and no key names, whose records the data file holds in blocks that no entry of the index
    // names, are listed in found.olderIndexes with their files, and with them every other record
    // whose newer version a recovery keeps (NewerKept, which fills found.open). Each sign alone is
    // what a program killed at the wrong moment leaves (a file made and not yet named, or named no
    // more and not yet removed; a version written and not yet named), never both for one id:
    // together they show a record index and a b-tree file older than the data file and the
    // documents. False with a code pending when the files fail.
    static bool FindRecordsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                        DVDiskTree* const (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                        IndexCheck& found);
    // After a check found the files whole: a record that the index names as committed (no session
    // holds it) with a version saved after the index was written (one in a block that no entry
    // names, written after the one that the entry names, as the data file's blocks tell, beside an
    // entry that keeps no previous version) shows the record index older than the data file, and
    // found.olderIndexes names every record whose newer version a recovery keeps (NewerKept, which
    // fills found.open; found.indexAlone set). A block that an entry names as its record's previous
    // version and that does not hold it as named shows that the files were not written together,
    // which of them the older not told: found.dataDamage says so. Each entry is read again under
    // its lock, so that a write of another program in progress is not taken for one. False with a
    // code pending when the files fail.
    static bool FindVersionsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                         DVDiskTree* const (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                         IndexCheck& found);
    // After the record index was refused for not matching the data file (mismatch: an entry that
    // names a block the data file holds free, or a block holding another record than the entry
    // says, or the b-trees naming records past its count): which of the files is the older, as far
    // as they show it for certain (see WhichIsOlder in orsacheck.cpp). Where the index files are
    // (the data file holds records that the b-tree file names past the record index's count, which
    // sets found.indexAlone, or diagrams and categories added since with their files, which no key
    // names), found.olderIndexes says so, naming every record whose newer version a recovery keeps
    // (NewerKept, which fills found.open). Where the data file is (it lacks records that they name, added after it was
    // written), or it holds elsewhere the record that the b-tree file names under the number of a
    // record that it does not name, found.dataDamage takes mismatch: the data file does not match
    // its index. Where the data file lacks only what the b-tree file names past the record index's
    // count, and the record index and the data file agree with each other (every record that the
    // index names reads whole, and the data file holds no version saved since that the index does
    // not know), the b-tree file is the newer of the three: found.bTreeNewer says so, and a reindex
    // rebuilds it from the two. prjDir: the project directory (null: its files are not looked at).
    // Writes nothing; false with a code pending when the files fail.
    static bool FindNewerRecordsInTheDataFile(DVDbase& base, bool ascii, DVDiskTree* const (&trees)[kTreeCount],
                                              const char* counterFile, const DIRECTORY* prjDir,
                                              const std::string& mismatch, IndexCheck& found);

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
    // Whether one of the record's entries is key in tree.
    static bool HasEntry(DVObjRecData& r, int tree, const char* key);
    int ReadEntryRecord(int tree, const char* key, int32_t recNum, int16_t objType, RefCntObj& out);
    int32_t ReserveForDelete(const RefCntObj& record, std::vector<RefCntObj>& doomed);
    // SessionAlive over this connection's own handle of the data file; its own session lives.
    bool SessionAlive(int32_t session);
    // The account whose program opened a session that is gone (the owner of its query file, all
    // that is left of it); empty when its file is gone.
    std::string SessionUser(int32_t session);
    // Holds the session's mark on mark_; false when another handle holds it (no code) or the lock
    // fails (code pending).
    bool TakeMark(int32_t session);
    void LetGoOfMark();
    // Ends the reservations of every session whose program is gone, as the start of a session
    // does: their records go back to their committed versions.
    void ClearDeadSessions();
    // The record database's ReserveRecord; a refusal by a session whose program is gone clears
    // the reservations of the sessions that are gone, says so on the console (whose program,
    // which record), and reserves the record again. False as ReserveRecord answers it; a live
    // holder's session is kept in refusedBy_.
    bool ReserveTakingOver(DVObjRecData& r);
    void MakeQueryFile();
    // atStart: the connection's start, which also takes the Check In notes of this user's programs
    // that are gone (TakeCutCheckIns); other tidies leave such files for it.
    void RemoveLeftoverQueryFiles(bool atStart = false);
    // The Check In that a query file notes, when it is this user's; false for any other content.
    static bool ReadCheckInNote(const char* path, CutCheckIn& noted);
    bool RecordExists(int16_t objType, int32_t objId);
    int32_t RemoveUnreachable(std::vector<RefCntObj>& records);
    // Makes every b-tree object anew over the b-tree file (after its table was written).
    bool MakeTrees();
    // Moves the files of the project directory named after an id that none of the records names
    // into kUnrecordedFolder, noting each in movedAside_; answers the highest id of those files
    // (-1: none), whether they could be moved or not.
    int32_t MoveAsideUnrecordedFiles(const std::vector<RefCntObj>& records);
    // Inserts (insert true) or removes the record's index entries.
    int32_t ChangeEntries(DVObjRecData& r, bool insert, const char* what);
    int32_t UpdateBTrees(const RefCntObj& record);
    // The session's rollback by its journal (PutBackSession): every byte that it wrote put back and
    // what it added cut off, where nobody can have built on it; false (nothing written) where
    // somebody may have, or a lock cannot be had.
    bool PutBack();
    // The session ended: its journal and what the trees noted of their writes are forgotten.
    void ForgetWrites();
    // Applies op to every dependant of the record, in the order of its trees.
    template <class Op> int32_t ForEachDependant(DVObjRecData& r, Op op);
    int32_t Query(DVRecCol& col, int tree, int32_t key, int16_t objType, int32_t leaveOutGroup);
    // Another session lives (LiveSession); when none does, the query files of the gone ones are
    // removed, but for those that hold a note for their owner's next start.
    int32_t OtherConnectionAlive();
    // The ids that the data source uses, for its counter: in its records, its index entries, the
    // names of the document and store files in the project directory and its folder of unrecorded
    // files, and the sessions that the stores hold (named in their groups' records, else read from
    // the stores' files); floor -1 with a code pending when the database files fail. The floor,
    // which a lost counter file is made again from, is the highest of them below the ids near the
    // top that the records name (a file's name never counts in it, whatever the file holds). The
    // others above the floor are stepped over, each with a line that names what carries it (the
    // file and its owner, or the data file); a file named like a record's but not as the program
    // names them carries no id and is only told. scanned: what a check of the trees just found
    // (its scan is then not made again), or null.
    DVIdsInUse IdsInUse(const IndexCheck* scanned = nullptr);

    DIRECTORY dbDir_{};
    DIRECTORY prjDir_{};
    bool havePrjDir_ = false;
    // The data source as it was opened: the connection opens its files only there.
    std::shared_ptr<DVDataSourceIdentity> identity_;
    bool notInPlace_ = false;   // the last OpenFiles found another data source in its place
    // The three database files keep what the session writes into them in one journal, from the
    // opening of the files (a session's start) to the session's commit or rollback.
    DVUndoFileStream ix_;
    DVUndoFileStream db_;
    DVUndoFileStream bt_;
    DVWriteJournal journal_;
    DVFileStream qry_;
    bool qryExists_ = false;
    std::vector<CutCheckIn> cutCheckIns_;
    DVFile mark_;                // the data file, open for the connection's life
    int32_t markedSession_ = 0;  // the session whose mark mark_ holds; 0: none
    DVDbase* base_ = nullptr;
    DVDiskTree* trees_[kTreeCount] = {};
    int32_t treeNumbers_[kTreeCount] = {};
    DVStreamCounter counter_;
    DVORSARefusal refusal_;
    int32_t reindexed_ = -1;   // records the last FixRecordCount indexed; -1: it did not end well
    bool cutBTrees_ = false;           // it emptied the b-tree file
    std::vector<std::pair<std::string, std::string>> movedAside_;
    bool lockRefused_ = false;
    bool recordGone_ = false;
    int32_t refusedBy_ = 0;   // the live session whose reservation refused the last LockObj
};
