// The local object store of a document group: its model objects (DVLclObj and the graph of
// DVLclNode and DVLclEdge), the shapes that show them (DVShpAddr), the manager that owns them
// (DVLclObjMngr) and the document that loads and saves them as one file (DVLclDBData).
//
// Identity. A local object is known across every store of a data source by (SessionId, LclId):
// LclId comes from the manager's counter LclIdCtr, which only grows and is saved with the store, so
// an id is never handed out twice in one store; SessionId is the store's session, a fresh id from
// the data source's counter taken at the first add after each load (a load to read takes none, so
// that reading goes on when no id is left), above every session id that the store's objects carry
// (a counter rebuilt from the ids in use after it was lost may be lower: the draw moves it on).
// Before a store's file is written, its group's record names the store's session, the highest
// that it can hold (DVDocGrpRecData::StoreSessionId, committed first), so that a counter made
// again from the ids in use is above the sessions of every store without loading one.
// The group's diagrams carry ids of the same counter (their linked shapes' ShpId and LclId): a
// store file put back alone from a backup older than a diagram counts below them, and would hand
// them out again. A load for the group's owner, who alone hands out ids, has the ids handed out
// step over every id above LclIdCtr that the group's diagram files carry, and leaves LclIdCtr
// where it is: a diagram's file is outside input (a damaged or crafted one may carry any id), and
// one number never takes the ids of the range above it from the store.
//
// Ownership. The manager owns its objects from Add until they are deleted; an object owns its
// shape addresses; nodes and edges refer to each other without owning. An object that loses its
// last shape address deletes itself (RemoveShpAddr, RemoveDocShpAddrs), together with its ExpObj
// record when it is exported.
//
// Walks. Objects are visited bucket by bucket (0 to 99), and within a bucket from the element after
// the bucket's head round to the head. A walk survives the deletion of any object during it,
// the current one included: the manager moves every walk in progress past an object that leaves.
//
// Store file (DocTypeStr "LocalDB", DocTypeVersNum "2"; "1" is read and upgraded):
//   stream header, then one object image whose single root is the DVLclObjMngr, in ASCII when the
//   header's mode is 'A'. Binary images of the classes here (little-endian, 4-byte pointers holding
//   save-time addresses, 0 for null):
//     offset size  DVLclObjMngr (12)           DVLclObj (40)
//      0     4     bucket array                 type-dispatch word (0 in files)
//      4     4     LclIdCtr                     owner (the manager)
//      8     4     owning document (0)          next object of the bucket
//     12     4                                  shape-address entry
//     16     1+3                                Access, 3 bytes 0
//     20     4                                  SessionId
//     24     4                                  LclId
//     28     4                                  ExpId
//     32     4                                  Name: last line
//     36     4                                  Name: number of lines
//   DVLclNode (48): DVLclObj, then 40 edge entry, 44 flag byte (0 in files) and 3 bytes 0.
//   DVLclEdge (56): DVLclObj, then 40 next edge at the to-node, 44 next edge at the from-node,
//                   48 to-node (0 for a self-edge), 52 from-node.
//   DVShpAddr (12): 0 next shape address, 4 DocId, 8 ShpId.
//   ASCII data lines: manager "LclIdCtr"; object "Access LclId ExpId SessionId"; shape address
//   "DocId ShpId"; nodes and edges have none of their own.
// Everything read from a store file is outside input: a loaded graph is checked whole (rings that
// close, every object in its bucket once, edges in the rings of their ends) before it is used.
#pragma once

#include <string>
#include <vector>

#include <cstdint>

#include "foundation/dvstring.h"
#include "foundation/refcnt.h"
#include "framework/document.h"
#include "framework/dvtext.h"
#include "framework/indcol.h"
#include "persistence/zzarray.h"
#include "persistence/zzhash.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"

class DVExpObjRecData;
class DVLclDBData;
class DVLclObjMngr;
class DVPrjData;

// ---------------------------------------------------------------------------------------------
// Shape addresses

class DVShpAddr {
public:
    ZZ_PERSISTENT(DVShpAddr, 6)
    ZZ_STATIC_TYPE(DVShpAddr)
    static void ZZparts(ZZpartRecorder&, const DVShpAddr*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShpAddr& o)
    {
        ZZfieldOf(v, "DocId", 4, ZZfmt::LD, o.DocId);
        ZZfieldOf(v, "ShpId", 8, ZZfmt::LD, o.ShpId);
    }
    explicit DVShpAddr(ZZregTag) { ZZrecordLayout(this); }

    DVShpAddr* aZZsDVShpAddrCol;   // the next address of the same object (DVShpAddrCol)
    static constexpr auto ZZfirstPtr = &DVShpAddr::aZZsDVShpAddrCol;
    int32_t DocId = 0;   // ObjId of the Doc record of the drawing
    int32_t ShpId = 0;   // the shape's id in that drawing

    DVShpAddr(int32_t docId, int32_t shpId);
    DVShpAddr(const DVShpAddr&) = delete;
    DVShpAddr& operator=(const DVShpAddr&) = delete;
    ~DVShpAddr();
};

// ---------------------------------------------------------------------------------------------
// Local objects

class DVLclObj {
public:
    ZZ_PERSISTENT(DVLclObj, 5)
    ZZ_VIRTUAL_TYPE(DVLclObj)
    static void ZZparts(ZZpartRecorder& r, const DVLclObj* o) { r.Part(&o->Name); }
    // Listed in the order of the ASCII data line.
    static void ZZfields(ZZfieldVisitor& v, DVLclObj& o)
    {
        ZZfieldOf(v, "Access", 16, ZZfmt::LU, o.Access);
        ZZfieldOf(v, "LclId", 24, ZZfmt::LD, o.LclId);
        ZZfieldOf(v, "ExpId", 28, ZZfmt::LD, o.ExpId);
        ZZfieldOf(v, "SessionId", 20, ZZfmt::LD, o.SessionId);
    }
    explicit DVLclObj(ZZregTag t) : Name(t) { ZZrecordLayout(this); }

    DVLclObjMngr* aZZfDVLclObj2HashTbl;   // the owning manager (DVLclObj2HashTbl)
    DVLclObj* aZZfDVLclObjHashTbl;        // the next object of the bucket (DVLclObjHashTbl)
    DVShpAddr* aZZcDVShpAddrCol;          // the newest shape address (DVShpAddrCol)
    static constexpr auto ZZfirstPtr = &DVLclObj::aZZfDVLclObj2HashTbl;

    enum : uint8_t { kAccessLocal = 0, kAccessExported = 1, kAccessImported = 2 };

    uint8_t Access = kAccessLocal;
    int32_t SessionId = 0;
    int32_t LclId = 0;
    int32_t ExpId = 0;   // ObjId of the ExpObj record, 0 while there is none
    DVText Name;

    DVLclObj();
    DVLclObj(const DVLclObj&) = delete;
    DVLclObj& operator=(const DVLclObj&) = delete;
    // Deletes the shape addresses and leaves the manager.
    virtual ~DVLclObj();

    // ---- virtual operations, in the system's slot order
    virtual int16_t GetType() { return 0; }
    virtual void SetName(const DVLclObj& other);
    virtual void SetNameString(const char* text, char separator);
    virtual void FillExpObj(DVExpObjRecData& record);
    virtual bool MatchesExpObj(const DVExpObjRecData& record);
    // Each answers the pending code.
    virtual int32_t Export();
    virtual int32_t Unexport();
    virtual int32_t UpdateExport();
    virtual void Dump();
    // Run on every object when an older store file is upgraded; nothing here.
    virtual void Upgrade() {}
    // The highest session id that the object and what it holds carry (its own here); with
    // belowTheTop, the highest of those below the ids near the top (NearTheTop), 0 for none.
    virtual int32_t HighestSessionId(bool belowTheTop) { return HigherSession(0, SessionId, belowTheTop); }
    // highest, or session when it is higher and counts.
    static int32_t HigherSession(int32_t highest, int32_t session, bool belowTheTop);

    // ---- shape addresses (each may delete the object: see the header comment)
    void AddShpAddr(int32_t docId, int32_t shpId);
    void RemoveShpAddr(int32_t shpId);
    void RemoveDocShpAddrs(int32_t docId);
    // The oldest address first.
    DVShpAddr* FirstShpAddr() const;
    DVShpAddr* NextShpAddr(const DVShpAddr* addr) const;
    int32_t ShpAddrCount() const;
    void ShowShape();
    void ShowAllShapes();

    // ---- fields (each marks the owning store changed)
    void SetAccess(uint8_t access);
    void SetSessionId(int32_t id);
    // An object in a manager moves to the bucket of its new id.
    void SetLclId(int32_t id);
    void SetExpId(int32_t id);

    // ---- the owning store
    DVLclObjMngr* GetMngr() const { return aZZfDVLclObj2HashTbl; }
    DVLclDBData* GetLclDB() const;
    DVPrjData* GetPrjData() const;
    int32_t GetGroupId() const;
    void IncrementDocChangeCount();

    // The name as the rule of names makes it (Utf8AsName), its lines joined with '\n', as a new
    // char[] (the caller deletes it); null without memory. What every diagram draws and every
    // dialog shows, as the code and the file names have it, whatever an older program or a hand
    // left in the store.
    char* GetNameText() const;
    // The name's lines joined with '\n' as the store holds them: what export records carry and
    // are matched by. The store keeps these bytes until the name is edited.
    char* GetStoredNameText() const;
    // Whether the store holds the name otherwise than the rule of names makes it.
    bool NameHeldRaw() const;
    bool NameEquals(const DVString& text) const { return Name == text; }

private:
    // No shape address left: deletes the ExpObj record of an exported object (a failure is
    // reported and cleared), marks the store changed and deletes this object.
    void DeleteWhenUnshown();
};

class DVLclEdge;

class DVLclNode : public DVLclObj {
public:
    ZZ_PERSISTENT(DVLclNode, 4)
    ZZ_VIRTUAL_TYPE(DVLclNode)
    static void ZZparts(ZZpartRecorder& r, const DVLclNode* o) { r.Part<DVLclObj>(o); }
    static void ZZfields(ZZfieldVisitor&, DVLclNode&) {}
    explicit DVLclNode(ZZregTag t) : DVLclObj(t) { ZZrecordLayout(this); }

    DVLclEdge* aZZeDVLclGraph;   // the entry edge: walks start after it and end with it
    static constexpr auto ZZfirstPtr = &DVLclNode::aZZeDVLclGraph;
    uint8_t Flags = 0;           // bit 0: visit mark of graph walks, clear between walks

    DVLclNode();
    // Disconnects every edge first.
    ~DVLclNode() override;

    bool IsAdjacentTo(const DVLclObj* other);
    // An edge from this node to other (other == this for a self-edge).
    bool HasEdgeTo(const DVLclObj* other);
    void DetachEdges();
    int32_t EdgeCount();
};

class DVLclEdge : public DVLclObj {
public:
    ZZ_PERSISTENT(DVLclEdge, 3)
    ZZ_VIRTUAL_TYPE(DVLclEdge)
    static void ZZparts(ZZpartRecorder& r, const DVLclEdge* o) { r.Part<DVLclObj>(o); }
    static void ZZfields(ZZfieldVisitor&, DVLclEdge&) {}
    explicit DVLclEdge(ZZregTag t) : DVLclObj(t) { ZZrecordLayout(this); }

    DVLclEdge* aZZsDVLclGraph;   // next edge in the to-node's ring
    DVLclEdge* aZZrDVLclGraph;   // next edge in the from-node's ring
    DVLclNode* aZZyDVLclGraph;   // to-node; null for a self-edge
    DVLclNode* aZZxDVLclGraph;   // from-node
    static constexpr auto ZZfirstPtr = &DVLclEdge::aZZsDVLclGraph;

    struct Ends {
        DVLclNode* from;
        DVLclNode* to;
    };

    DVLclEdge();
    // Disconnects first.
    ~DVLclEdge() override;

    // ---- hooks, in the system's slot order
    virtual void Connected() {}
    virtual void Disconnecting() {}
    virtual bool Accepts(DVLclObj*) { return true; }
    virtual bool CanConnect(DVLclObj*, DVLclObj*) { return true; }

    void Connect(DVLclNode* from, DVLclNode* to);
    void Connect(const Ends& ends) { Connect(ends.from, ends.to); }
    void Disconnect();
    void SetFrom(DVLclNode* node);
    void SetTo(DVLclNode* node);
    DVLclNode* GetFrom() const { return aZZxDVLclGraph; }
    // The to-node; the from-node for a self-edge.
    DVLclNode* GetTo() const { return aZZyDVLclGraph != nullptr ? aZZyDVLclGraph : aZZxDVLclGraph; }
    // A missing end takes the value of the other.
    Ends GetEnds() const;
    bool IsConnected() const { return aZZxDVLclGraph != nullptr; }
};

inline ZZgraph<DVLclNode, DVLclEdge, &DVLclNode::aZZeDVLclGraph, &DVLclEdge::aZZsDVLclGraph,
               &DVLclEdge::aZZrDVLclGraph, &DVLclEdge::aZZyDVLclGraph, &DVLclEdge::aZZxDVLclGraph>
    DVLclGraph{"DVLclGraph"};
inline ZZcollection<DVLclObj, DVShpAddr, &DVLclObj::aZZcDVShpAddrCol, &DVShpAddr::aZZsDVShpAddrCol>
    DVShpAddrCol{"DVShpAddrCol"};
inline ZZlink<DVLclObj, DVLclObjMngr, &DVLclObj::aZZfDVLclObj2HashTbl> DVLclObj2HashTbl{"DVLclObj2HashTbl"};

// The edges of a node in the order they were connected, each with the node at its other end (the
// node itself for a self-edge). The edge returned last may be disconnected before the next call.
class DVLclEdgeIter {
public:
    explicit DVLclEdgeIter(DVLclNode* node);
    DVLclEdge* Next();
    DVLclNode* Other() const { return other_; }

private:
    DVLclNode* node_;
    DVLclEdge* entry_;
    DVLclEdge* next_;
    DVLclNode* other_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Name-ordered collections

class DVLclObjPtr {
public:
    ZZ_PERSISTENT(DVLclObjPtr, 1)
    ZZ_STATIC_TYPE(DVLclObjPtr)
    static void ZZparts(ZZpartRecorder&, const DVLclObjPtr*) {}
    static void ZZfields(ZZfieldVisitor&, DVLclObjPtr&) {}
    explicit DVLclObjPtr(ZZregTag) { ZZrecordLayout(this); }

    DVLclObjPtr* aZZsDVLclObjSortedColOrg;
    static constexpr auto ZZfirstPtr = &DVLclObjPtr::aZZsDVLclObjSortedColOrg;
    DVLclObj* Obj = nullptr;   // not owned, never stored

    explicit DVLclObjPtr(DVLclObj* obj);
    ~DVLclObjPtr();
};

class DVLclObjSortedCol {
public:
    ZZ_PERSISTENT(DVLclObjSortedCol, 0)
    ZZ_VIRTUAL_TYPE(DVLclObjSortedCol)
    static void ZZparts(ZZpartRecorder&, const DVLclObjSortedCol*) {}
    static void ZZfields(ZZfieldVisitor&, DVLclObjSortedCol&) {}
    explicit DVLclObjSortedCol(ZZregTag) { ZZrecordLayout(this); }

    DVLclObjPtr* aZZcDVLclObjSortedColOrg;   // the entry: walks start after it, end with it
    static constexpr auto ZZfirstPtr = &DVLclObjSortedCol::aZZcDVLclObjSortedColOrg;

    DVLclObjSortedCol();
    DVLclObjSortedCol(const DVLclObjSortedCol&) = delete;
    DVLclObjSortedCol& operator=(const DVLclObjSortedCol&) = delete;
    // Deletes every entry, not the objects.
    virtual ~DVLclObjSortedCol();
    // Puts the entries in name order, ignoring case.
    virtual void Sort();

    // A new entry right after the entry element (which stays); false without memory.
    bool Add(DVLclObj* obj);
    DVLclObjPtr* First() const;
    DVLclObjPtr* Next(const DVLclObjPtr* e) const;
};

inline ZZcollection<DVLclObjSortedCol, DVLclObjPtr, &DVLclObjSortedCol::aZZcDVLclObjSortedColOrg,
                    &DVLclObjPtr::aZZsDVLclObjSortedColOrg>
    DVLclObjSortedColOrg{"DVLclObjSortedColOrg"};

// An indexed collection of local objects that sorts by name when its index is built.
class DVLclObjNameCol : public DVIndexedCol {
public:
    DVLclObjNameCol();
    ~DVLclObjNameCol() override;
    void Sort() override;
};
// The object of the item at index of col, or null.
DVLclObj* GetLclObjAt(DVIndexedCol& col, int index);

// ---------------------------------------------------------------------------------------------
// The manager

class DVLclObjFunctor {
public:
    virtual ~DVLclObjFunctor() = default;
    // True to go on with the next object.
    virtual bool Apply(DVLclObj* obj) = 0;
};

int DVLclObjHash(DVLclObj* obj, int buckets);
int DVLclObjCompare(DVLclObj* a, DVLclObj* b);

class DVLclObjMngr {
public:
    ZZ_PERSISTENT(DVLclObjMngr, 2)
    ZZ_STATIC_TYPE(DVLclObjMngr)
    static void ZZparts(ZZpartRecorder&, const DVLclObjMngr*) {}
    static void ZZfields(ZZfieldVisitor& v, DVLclObjMngr& o) { ZZfieldOf(v, "LclIdCtr", 4, ZZfmt::LD, o.LclIdCtr); }
    explicit DVLclObjMngr(ZZregTag) { ZZrecordLayout(this); }

    ZZarray* AZZaDVLclObjHashTbl;   // the buckets (DVLclObjHashTbl)
    static constexpr auto ZZfirstPtr = &DVLclObjMngr::AZZaDVLclObjHashTbl;
    int32_t LclIdCtr = 0;           // the last local id handed out
    DVLclDBData* Doc = nullptr;     // the owning store document; never stored

    static constexpr int kBuckets = 100;

    // A table of 100 buckets; without memory 20001 is left pending.
    explicit DVLclObjMngr(DVLclDBData* doc);
    DVLclObjMngr(const DVLclObjMngr&) = delete;
    DVLclObjMngr& operator=(const DVLclObjMngr&) = delete;
    // Deletes every object and the table; clears the document's pointer to it.
    ~DVLclObjMngr();

    // Gives obj the store's session id and the next local id and takes it; an object that has an
    // owner already is refused (the organisation's message), and so is any object when no id is
    // left (IdsLeft's refusal): nothing changed.
    void Add(DVLclObj* obj);
    // Ids run from 1 to the largest 32-bit id. True when n more are left above LclIdCtr, past those
    // that the store steps over, and the store has its session for them (DVLclDBData::TakeSession);
    // else the file at fault is named in a box with why, and kErrIO is left pending.
    bool IdsLeft(int32_t n);
    // The next local id, which LclIdCtr keeps; 0 with IdsLeft's refusal when none is left.
    int32_t NextLclId();
    DVLclObj* FindByLclId(int32_t lclId);
    DVLclObj* FindByExpId(int32_t expId);
    // Answers false as soon as the functor does; else the bucket count.
    int ForEach(DVLclObjFunctor& f);
    int32_t CollectByType(DVIndexedCol& col, int16_t type);
    void Dump();
    void RemoveDocShpAddrs(int32_t docId);
    // Takes the object with that id out of the table (not deleted).
    void Remove(int32_t lclId);
    // Takes obj out of the table wherever it is (not deleted).
    void RemoveObj(DVLclObj* obj);
    void RemoveAll();
    // Part of the export sync of a reverted group: creates, refreshes or leaves the ExpObj record
    // of an exported object. Always true.
    bool SyncObj(DVLclObj* obj);

    int32_t Count() const;
    DVLclDBData* GetDoc() const { return Doc; }
    void SetDoc(DVLclDBData* doc) { Doc = doc; }
    void MarkChanged();

    // Checks a manager that a store file gave: a table of 100 buckets whose rings close, every
    // object of the image once in the bucket of its id and owned by this manager, unique ids,
    // shape-address and name rings that close, edges in the rings of both their ends. LclIdCtr is
    // raised to the largest id found. False when anything is wrong.
    bool CheckLoaded();

    // A walk in progress over the table; see the header comment.
    struct Walk {
        int bucket;
        DVLclObj* next;   // the object to visit next in this bucket, null when it is done
        DVLclObj* stop;   // the bucket's last object to visit (its head when the bucket was entered)
        Walk* older;
    };

private:
    friend class DVLclObjWalker;
    // The first local id above last that the store does not step over (may pass the top).
    int64_t FreeIdAbove(int64_t last) const;
    Walk* walks_ = nullptr;
};

// Visits a manager's objects in order; survives the deletion of any object while it runs.
class DVLclObjWalker {
public:
    explicit DVLclObjWalker(DVLclObjMngr* mngr);
    ~DVLclObjWalker();
    DVLclObjWalker(const DVLclObjWalker&) = delete;
    DVLclObjWalker& operator=(const DVLclObjWalker&) = delete;
    DVLclObj* Next();

private:
    bool EnterBucket();
    DVLclObjMngr* mngr_;
    DVLclObjMngr::Walk walk_{};
};

// ---------------------------------------------------------------------------------------------
// The store document

class DVLclDBData : public DVFileDocument, public DVRefCntData, public DVGroupStore {
public:
    // Both handles are copied; a new, empty manager.
    DVLclDBData(const RefCntObj& prjData, const RefCntObj& group);
    ~DVLclDBData() override;

    // ---- document overrides
    // The group's name, or "Unknown" without a group record.
    const char* GetName() override;
    // The group's name as a message shows it (QuotedName).
    std::string ShownName();
    // `Category "<name>"`: what a box says could not be saved when the store or the group's save
    // failed.
    std::string SavedWhat() override;
    int CanClose() override;
    // A store never opens a window.
    int32_t OpenWindow() override;
    int32_t FreeData() override;
    int32_t ReadData() override;
    int32_t WriteData() override;
    int32_t ReadContents(DVStream& stream) override;
    int32_t WriteContents(DVStream& stream) override;
    int32_t CheckHeader(DVStreamHeader* header) override { return CheckVersion(header); }
    const char* GetDocType() override { return "DVD"; }
    const char* GetDocTypeVersion() override { return "2"; }
    void Print() override;
    int InDataSource() override { return 1; }
    // Its project's data source as opened is still in place (DVPrjData::InPlace).
    bool DataSourceInPlace() override;

    // ---- DVRefCntData
    int32_t ObjId() override { return 0; }
    int16_t ObjType() override { return 0; }
    void Dump() override;

    int32_t CheckVersion(DVStreamHeader* header);
    // Makes the manager that the last ReadContents loaded (and checked) the store's own; the
    // present one goes with its objects. False when nothing was loaded.
    bool AdoptLoaded();

    // ---- the group
    using DVFileDocument::GetTitle;
    const char* GetTitle() { return GetName(); }
    int32_t GetGroupId();
    // The project data of the group (the document's own GetPrjData answers no project, so that
    // the group visitors pass the store by).
    DVPrjData* GetProjectData() const;
    const RefCntObj& GetPrjDataHandle() const { return prjData_; }
    const RefCntObj& GetGroupHandle() const { return group_; }
    DVLclObjMngr* GetMngr() const { return mngr_; }
    void SetMngr(DVLclObjMngr* mngr) { mngr_ = mngr; }
    // The session of what is added in this load; 0 until the first add takes it.
    int32_t GetSessionId() const { return sessionId_; }
    // Takes the store's session for what is added to it, once per load, from the data source's
    // counter: above every session that the store's objects carry. False when none is left, told
    // in a box that names the counter file (or the store's, when its objects carry a session near
    // the top) and why, kErrIO left pending: nothing may be added.
    bool TakeSession();
    // Whether the ids handed out step over id: one above the counter that a shape of the group's
    // diagrams carries.
    bool StepsOver(int32_t id) const;

    // ---- objects (nothing without a manager)
    int ForEach(DVLclObjFunctor& f);
    DVLclObj* FindByLclId(int32_t lclId);

    // ---- the group as a whole
    // Saves every changed, writable open document of the group and then the store, in one
    // transaction, showing its own messages. Answers 0 when everything was saved, nonzero when the
    // group could not be reserved or a save failed (the pending code is cleared either way).
    // A reservation that another program holds is asked about as opening a document asks
    // (DVPrjData::ReserveAsking); after a Cancel the box says that it was not saved (or, forCheckIn,
    // that the Check In was not done) because the wait was cancelled. A group with nothing to save
    // (HoldsChanges) answers 0 without waiting or a message, unless another user deleted it, which
    // is said; forCheckIn (a check-in's save) reserves and saves it all the same.
    int SaveGroup(bool forCheckIn = false) override;
    // Whether the group holds anything to save: this program may write it (it is checked out
    // here) and the store or one of the group's open documents has changes not yet saved.
    bool HoldsChanges();
    // Rereads the store and every open document of the group; on failure closes their windows
    // (also when the group was deleted by another user, which is said at once).
    void RevertGroup() override;
    int32_t SyncExportedObjects();
    // Finishes a save of the group's files that a program killed among its renames left, under
    // the group's reservation and before any of them is read; false when that failed.
    static bool FinishSavedSet(DVPrjData& prj, int32_t groupId);
    // Whether the group's journal is there: a save of its files waits to be finished.
    static bool SavedSetWaits(DVPrjData& prj, int32_t groupId);
    // Removes this account's temporaries that saves of the group's files left (see
    // RemoveLeftoverTemporaries), once no journal names them.
    static void RemoveLeftoversOfSet(DVPrjData& prj, int32_t groupId);
    // The last SaveGroup found the group deleted by another user: there is nothing left to save
    // into, and the group's windows may close.
    bool GroupDeleted() const override { return groupDeleted_; }
    // The highest session id that the store file at path holds (with belowTheTop, of those below
    // the ids near the top): 0 when it holds none or there is no such file; -1 with why the file
    // cannot be read (it is outside input: not a regular file, not a store, cut short or damaged).
    // Reads the file for no one and leaves the pending code as it was.
    static int32_t HighestSessionInFile(const char* path, std::string& why, bool belowTheTop = false);

private:
    // The highest session id that the store's objects carry (0 without objects); with belowTheTop,
    // of those below the ids near the top.
    static int32_t HighestSessionOf(DVLclObjMngr* mngr, bool belowTheTop);
    // Has every id above LclIdCtr that the group's diagram files carry stepped over, LclIdCtr left
    // as it is; the console names each diagram that carries such ids, and every diagram file that
    // cannot be read.
    void CountDiagramIds(DVPrjData& prj);
    // Names the store's sessions in the group's record (reserved by the caller) and commits:
    // 1 when it did, 0 when the record named them already, -1 with a code pending on failure.
    int NameSessions(DVPrjData& prj);
    void SaveAsOneSet(DVPrjData& prj, int32_t groupId);
    static std::string JournalPath(DVPrjData& prj, int32_t groupId);
    static void TellFinishedSave(DVPrjData& prj, int32_t groupId, const std::vector<std::string>& files);
    // The group's name from its record; otherwise when it cannot be found.
    static std::string GroupName(DVPrjData& prj, int32_t groupId, const std::string& otherwise);

    RefCntObj prjData_;
    RefCntObj group_;
    bool groupDeleted_ = false;
    DVLclObjMngr* mngr_ = nullptr;
    int32_t sessionId_ = 0;
    std::vector<int32_t> stepOver_;   // ids above LclIdCtr that the group's diagrams carry, sorted
    // The manager that the last ReadContents loaded, until ReadData takes it.
    DVLclObjMngr* loaded_ = nullptr;
};

// Registers the persistent classes of the local object store with the runtime.
void RegisterLclDBClasses();

// The class of the single root of a store file's image: the manager.
inline constexpr const char* kLclDBRootClass = "DVLclObjMngr";

// Frees a graph that a store file gave (every object reachable from root, whatever state its links
// are in), without running any organisation on it.
void FreeLoadedGraph(void* root, const char* rootClass);
