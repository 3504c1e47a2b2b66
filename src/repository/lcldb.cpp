// A category's local object store: its objects, the graph of its nodes and edges, the shapes that
// show them, the manager that owns them with its ids, and the check of a graph that a file gave.
// Its file, its sessions and its saves are in lclfile.cpp.
#include "repository/lcldb.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/quoted.h"
#include "foundation/refusal.h"
#include "foundation/stream.h"
#include "foundation/utility.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "repository/dbmngr.h"
#include "platform/os/utf8.h"
#include "framework/dvdir.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "persistence/zzbind.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "persistence/zzsweep.h"
#include "platform/toolkit/toolkit.h"
#include "repository/prjdb.h"
#include "repository/prjrec.h"
#include "repository/strmcntr.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 26

namespace {

int32_t Pending() { return gError.GetCode(); }

// The manager's objects by their local ids; its hash and comparison are this file's to keep.
ZZhashTable<DVLclObjMngr, DVLclObj, &DVLclObjMngr::AZZaDVLclObjHashTbl, &DVLclObj::aZZfDVLclObjHashTbl>
    DVLclObjHashTbl{"DVLclObjHashTbl", "DVLclObj", &DVLclObjHash, &DVLclObjCompare};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterLclDBClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFrameworkClasses();
    ZZregister<DVLclObjSortedCol>();
    ZZregister<DVLclObjPtr>();
    ZZregister<DVLclObjMngr>();
    ZZregister<DVLclEdge>();
    ZZregister<DVLclNode>();
    ZZregister<DVLclObj>();
    ZZregister<DVShpAddr>();
}

// ---------------------------------------------------------------------------------------------
// DVShpAddr

DVShpAddr::DVShpAddr(int32_t docId, int32_t shpId)
{
    ZZconstructed(this);
    DocId = docId;
    ShpId = shpId;
}

DVShpAddr::~DVShpAddr() { ZZdestructed(this); }

// ---------------------------------------------------------------------------------------------
// DVLclObj

DVLclObj::DVLclObj() { ZZconstructed(this); }

DVLclObj::~DVLclObj()
{
    // Each address is unlinked from the ring before it is deleted, so the collection never holds a
    // freed element; the loop ends when First finds the ring empty.
    while (DVShpAddr* a = DVShpAddrCol.First(this)) {
        DVShpAddrCol.Delete(this, a);
        delete a;
    }
    // aZZfDVLclObj2HashTbl is the manager that holds the object. RemoveObj takes it out of the
    // table and moves any walk in progress past it before the memory goes.
    if (DVLclObjMngr* m = aZZfDVLclObj2HashTbl)
        m->RemoveObj(this);
    Name.Clear();
    ZZdestructed(this);
}

// The store is reached only through the manager that holds the object. An object in no manager has
// no store, no project and group id 0, and its changes raise no change count.
DVLclDBData* DVLclObj::GetLclDB() const
{
    return aZZfDVLclObj2HashTbl != nullptr ? aZZfDVLclObj2HashTbl->GetDoc() : nullptr;
}

DVPrjData* DVLclObj::GetPrjData() const
{
    DVLclDBData* db = GetLclDB();
    return db != nullptr ? db->GetProjectData() : nullptr;
}

int32_t DVLclObj::GetGroupId() const
{
    DVLclDBData* db = GetLclDB();
    return db != nullptr ? db->GetGroupId() : 0;
}

// Every setter and every add or removal of a shape address ends here, so the store's document
// counts the change as unsaved.
void DVLclObj::IncrementDocChangeCount()
{
    if (DVLclDBData* db = GetLclDB())
        db->IncrementChangeCount();
}

// The name's lines are joined with '\n' into a buffer that the caller owns and frees with
// delete[], as the unique_ptr holders below do.
char* DVLclObj::GetStoredNameText() const { return Name.GetText('\n'); }

// The stored text is passed through Utf8AsName and copied into a fresh buffer. The result is null
// when there is no name or no memory.
char* DVLclObj::GetNameText() const
{
    std::unique_ptr<char[]> stored(GetStoredNameText());
    if (stored == nullptr)
        return nullptr;
    const std::string name = Utf8AsName(stored.get(), std::strlen(stored.get()));
    char* out = new (std::nothrow) char[name.size() + 1];
    if (out != nullptr)
        std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

bool DVLclObj::NameHeldRaw() const
{
    std::unique_ptr<char[]> stored(GetStoredNameText());
    // True only when Utf8AsName gives back a text that differs from the stored one. An object
    // without a name answers false.
    return stored != nullptr && Utf8AsName(stored.get(), std::strlen(stored.get())) != stored.get();
}

void DVLclObj::SetName(const DVLclObj& other)
{
    // A name set from itself is not copied, but it still counts as a change.
    if (&other != this)
        Name = other.Name;
    IncrementDocChangeCount();
}

void DVLclObj::SetNameString(const char* text, char separator)
{
    Name.SetText(text, separator);
    IncrementDocChangeCount();
}

void DVLclObj::SetAccess(uint8_t access)
{
    Access = access;
    IncrementDocChangeCount();
}

int32_t DVLclObj::HigherSession(int32_t highest, int32_t session, bool belowTheTop)
{
    // Folds a session into a running maximum. With highest 5 and session 7 the answer is 7. With
    // belowTheTop set and NearTheTop(7) true, 7 is passed over and the answer stays 5.
    return session > highest && !(belowTheTop && NearTheTop(session)) ? session : highest;
}

void DVLclObj::SetSessionId(int32_t id)
{
    SessionId = id;
    IncrementDocChangeCount();
}

void DVLclObj::SetLclId(int32_t id)
{
    DVLclObjMngr* m = aZZfDVLclObj2HashTbl;
    // The table hashes on LclId. An object left in its old bucket could not be found under its new
    // id (FindByLclId looks in one bucket only), so it leaves the table before the id changes and
    // joins it again afterwards.
    if (m != nullptr && id != LclId) {
        // The table finds objects by id: the object moves to the bucket of its new id.
        m->RemoveObj(this);
        LclId = id;
        // The owner link is set again only when the table takes the object. RemoveObj has already
        // dropped it.
        if (DVLclObjHashTbl.Add(m, this))
            DVLclObj2HashTbl.Set(this, m);
    } else {
        LclId = id;
    }
    IncrementDocChangeCount();
}

void DVLclObj::SetExpId(int32_t id)
{
    ExpId = id;
    IncrementDocChangeCount();
}

void DVLclObj::AddShpAddr(int32_t docId, int32_t shpId)
{
    auto* a = new DVShpAddr(docId, shpId);
    if (a == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    // Add then SetLast makes the new address the ring's last element, so FirstShpAddr to
    // NextShpAddr meets addresses in the order they were added.
    DVShpAddrCol.Add(this, a);
    DVShpAddrCol.SetLast(this, a);
    IncrementDocChangeCount();
}

DVShpAddr* DVLclObj::FirstShpAddr() const { return DVShpAddrCol.First(this); }

DVShpAddr* DVLclObj::NextShpAddr(const DVShpAddr* addr) const
{
    // The ring's last element is held in aZZcDVShpAddrCol. The walk ends after answering it, and a
    // null address ends it as well.
    return addr == nullptr || addr == aZZcDVShpAddrCol ? nullptr : addr->aZZsDVShpAddrCol;
}

int32_t DVLclObj::ShpAddrCount() const
{
    int32_t n = 0;
    for (DVShpAddr* a = FirstShpAddr(); a != nullptr; a = NextShpAddr(a))
        ++n;
    return n;
}

void DVLclObj::RemoveShpAddr(int32_t shpId)
{
    // Only the first address with that shape id goes. Only a removal that happens raises the
    // change count.
    for (DVShpAddr* a = FirstShpAddr(); a != nullptr; a = NextShpAddr(a)) {
        if (a->ShpId == shpId) {
            DVShpAddrCol.Delete(this, a);
            delete a;
            IncrementDocChangeCount();
            break;
        }
    }
    // When no address is left, the object deletes itself, even if nothing matched. The caller must
    // not use the object after this call.
    if (aZZcDVShpAddrCol == nullptr)
        DeleteWhenUnshown();
}

void DVLclObj::RemoveDocShpAddrs(int32_t docId)
{
    bool removed = false;
    // Addresses are deleted during the walk, so the collection's own iterator is used, not
    // First/Next.
    decltype(DVShpAddrCol)::Iterator it(this);
    while (DVShpAddr* a = it.Next()) {
        if (a->DocId != docId)
            continue;
        DVShpAddrCol.Delete(this, a);
        delete a;
        removed = true;
    }
    // The change count is raised once, however many addresses of the document went.
    if (removed)
        IncrementDocChangeCount();
    if (aZZcDVShpAddrCol == nullptr)
        DeleteWhenUnshown();
}

void DVLclObj::DeleteWhenUnshown()
{
    // An exported object also takes its export record out of the project.
    if (Access == kAccessExported) {
        if (DVPrjData* prj = GetPrjData()) {
            // A failed record deletion is reported and cleared. The object is deleted all the
            // same.
            if (prj->DeleteObj(ExpId, kObjTypeExpObj) != 0) {
                // The object goes all the same; the record is left for the next export sync.
                DV_REPORT(2);
                gError.Clear();
            }
        }
    }
    // The change is counted before the delete. After it, the object and its link to the store are
    // gone, because the destructor leaves the manager.
    IncrementDocChangeCount();
    delete this;
}

void DVLclObj::ShowShape()
{
    DVShpAddr* a = FirstShpAddr();
    DVPrjData* prj = GetPrjData();
    if (a == nullptr || prj == nullptr)
        return;
    // The shape id is copied before the drawing opens, because opening may change the store and
    // its addresses, as ShowAllShapes notes.
    int32_t shpId = a->ShpId;
    if (DVDocument* doc = prj->OpenDoc(a->DocId))
        doc->SelectShape(shpId);
}

void DVLclObj::ShowAllShapes()
{
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr)
        return;
    // Opening a drawing may change the store: the addresses are taken first.
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (DVShpAddr* a = FirstShpAddr(); a != nullptr; a = NextShpAddr(a))
        shown.emplace_back(a->DocId, a->ShpId);
    for (const auto& [docId, shpId] : shown)
        if (DVDocument* doc = prj->OpenDoc(docId))
            doc->SelectShape(shpId);
}

// Writes the object's fields into its export record. MatchesExpObj compares exactly these fields,
// with the type and Attr0 fixed at 0, so the two must be changed together.
void DVLclObj::FillExpObj(DVExpObjRecData& record)
{
    record.SetObjId(ExpId);
    std::unique_ptr<char[]> name(GetStoredNameText());
    record.ExpName = DVString(name != nullptr ? name.get() : "");
    record.ExpType = 0;
    record.GrpId = GetGroupId();
    record.LclId = LclId;
    record.Attr0 = 0;
}

bool DVLclObj::MatchesExpObj(const DVExpObjRecData& record)
{
    std::unique_ptr<char[]> name(GetStoredNameText());
    return record.GetObjId() == ExpId && record.ExpName.Compare(DVString(name != nullptr ? name.get() : "")) == 0 &&
           record.ExpType == 0 && record.GrpId == GetGroupId() && record.LclId == LclId && record.Attr0 == 0;
}

int32_t DVLclObj::Export()
{
    if (ErrorPending())
        return Pending();
    DVPrjData* prj = GetPrjData();
    // A record is made only when the object belongs to a project. With no project the result is
    // kErrIO.
    auto* record = prj != nullptr ? new DVExpObjRecData : nullptr;
    if (record == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    // The handle owns the record from here on, also on the early return.
    RefCntObj handle(record);
    FillExpObj(*record);
    if (prj->AddObj(handle) != 0) {
        // The project's own error is cleared and replaced by kErrIO, so callers see one code for
        // any failed export.
        gError.Clear();
        DV_FAIL(kErrIO);
        return Pending();
    }
    // AddObj gives the record its id, and that id becomes the object's ExpId, through which
    // UpdateExport and Unexport find it later.
    SetExpId(record->GetObjId());
    return Pending();
}

int32_t DVLclObj::Unexport()
{
    if (ErrorPending())
        return Pending();
    DVPrjData* prj = GetPrjData();
    if (prj == nullptr) {
        DV_FAIL(kErrInternal);
        return Pending();
    }
    // Answers DeleteObj's result directly. ExpId and Access are left as they are.
    return prj->DeleteObj(ExpId, kObjTypeExpObj);
}

int32_t DVLclObj::UpdateExport()
{
    if (ErrorPending())
        return Pending();
    DVPrjData* prj = GetPrjData();
    // The record is read by ExpId. A missing project or record, or a record of another kind, gives
    // kErrIO.
    RefCntObj handle = prj != nullptr ? prj->GetObj(ExpId, kObjTypeExpObj) : RefCntObj();
    auto* record = dynamic_cast<DVExpObjRecData*>(handle.Get());
    if (record == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    FillExpObj(*record);
    // A failed write is cleared and replaced by kErrIO. On success the answer is whatever error is
    // still pending, which ErrorPending showed to be none on entry.
    if (prj->WriteObj(handle) != 0) {
        gError.Clear();
        DV_FAIL(kErrIO);
    }
    return Pending();
}

void DVLclObj::Dump()
{
    // Only the low 32 bits of the object's address are printed.
    ConsolePrintf("DVLclObj(0x%08lX): Access=%d SessionId=%06ld LclId=%06ld ExpId=%06ld Type=%05ld\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu),
                  static_cast<int>(Access), static_cast<long>(SessionId), static_cast<long>(LclId),
                  static_cast<long>(ExpId), static_cast<long>(GetType()));
}

// ---------------------------------------------------------------------------------------------
// DVLclNode

DVLclNode::DVLclNode() { ZZconstructed(this); }

DVLclNode::~DVLclNode()
{
    // Each Disconnect takes the edge out of this node's ring, so the entry moves on until none is
    // left. The edges themselves stay alive, unconnected.
    while (DVLclEdge* e = aZZeDVLclGraph)
        e->Disconnect();
    ZZdestructed(this);
}

void DVLclNode::DetachEdges()
{
    while (DVLclEdge* e = aZZeDVLclGraph)
        e->Disconnect();
    // This raises one change count on top of the one each Disconnect raises.
    IncrementDocChangeCount();
}

bool DVLclNode::IsAdjacentTo(const DVLclObj* other)
{
    // An edge in either direction counts. HasEdgeTo below counts only edges that leave this node
    // for other.
    DVLclEdgeIter it(this);
    while (it.Next() != nullptr)
        if (it.Other() == other)
            return true;
    return false;
}

bool DVLclNode::HasEdgeTo(const DVLclObj* other)
{
    DVLclEdgeIter it(this);
    while (DVLclEdge* e = it.Next())
        if (e->GetFrom() == this && e->GetTo() == other)
            return true;
    return false;
}

int32_t DVLclNode::EdgeCount()
{
    int32_t n = 0;
    DVLclEdgeIter it(this);
    while (it.Next() != nullptr)
        ++n;
    return n;
}

// A node's edges form a ring. Each edge carries two links: aZZrDVLclGraph is followed when the
// node is its from-end (aZZx), and aZZsDVLclGraph when it is its to-end. The walk starts at the
// edge after the entry and ends on the entry itself.
DVLclEdgeIter::DVLclEdgeIter(DVLclNode* node)
    : node_(node), entry_(node != nullptr ? node->aZZeDVLclGraph : nullptr), next_(nullptr)
{
    if (entry_ != nullptr)
        next_ = entry_->aZZxDVLclGraph == node_ ? entry_->aZZrDVLclGraph : entry_->aZZsDVLclGraph;
}

DVLclEdge* DVLclEdgeIter::Next()
{
    DVLclEdge* e = next_;
    if (e == nullptr)
        return nullptr;
    // The other end of the edge: its to-node when this node is the from-end, else its from-node.
    other_ = e->aZZxDVLclGraph == node_ ? e->GetTo() : e->aZZxDVLclGraph;
    // The entry is the walk's last edge. After it, Next answers null.
    if (e == entry_)
        next_ = nullptr;
    else
        next_ = e->aZZxDVLclGraph == node_ ? e->aZZrDVLclGraph : e->aZZsDVLclGraph;
    return e;
}

// ---------------------------------------------------------------------------------------------
// DVLclEdge

DVLclEdge::DVLclEdge() { ZZconstructed(this); }

DVLclEdge::~DVLclEdge()
{
    if (IsConnected())
        Disconnect();
    ZZdestructed(this);
}

void DVLclEdge::Connect(DVLclNode* from, DVLclNode* to)
{
    // An edge that is connected, or that still carries ring links, is refused through RefuseAdd,
    // and nothing changes.
    if (IsConnected() || aZZsDVLclGraph != nullptr || aZZrDVLclGraph != nullptr) {
        zzorg::RefuseAdd(DVLclGraph.Name(), this);
        return;
    }
    if (from == nullptr)
        return;
    DVLclGraph.Add({from, to}, this);
    // When the graph did not take the edge, it stays unconnected, no change is counted and
    // Connected is not called.
    if (!IsConnected())
        return;
    // A new edge becomes the entry of its ends, so that walks meet edges in the order connected.
    DVLclGraph.Set(from, this);
    // A from-only edge has no to-node to make it the entry of.
    if (aZZyDVLclGraph != nullptr)
        DVLclGraph.Set(aZZyDVLclGraph, this);
    IncrementDocChangeCount();
    Connected();
}

void DVLclEdge::Disconnect()
{
    // An edge already out of the graph (its node went first) has nothing to leave.
    if (!IsConnected())
        return;
    // The Disconnecting hook runs while the edge is still in the graph, so its ends can still be
    // read.
    Disconnecting();
    DVLclGraph.Delete(this);
    IncrementDocChangeCount();
}

DVLclEdge::Ends DVLclEdge::GetEnds() const
{
    DVLclNode* from = aZZxDVLclGraph;
    DVLclNode* to = aZZyDVLclGraph;
    // A missing end takes the other's value. An edge with only from F gives {F, F}, and an edge
    // with neither end gives {null, null}.
    return {from != nullptr ? from : to, to != nullptr ? to : from};
}

void DVLclEdge::SetFrom(DVLclNode* node)
{
    // Both ends are read before the edge leaves the graph, and the edge then joins again with just
    // one end changed. It must be disconnected first, because Connect refuses a connected edge.
    Ends ends = GetEnds();
    ends.from = node;
    if (IsConnected())
        Disconnect();
    Connect(ends);
}

void DVLclEdge::SetTo(DVLclNode* node)
{
    Ends ends = GetEnds();
    ends.to = node;
    if (IsConnected())
        Disconnect();
    Connect(ends);
}

// ---------------------------------------------------------------------------------------------
// Name order

namespace {

int CompareSortedEntries(DVLclObjPtr* a, DVLclObjPtr* b)
{
    // Missing entries, objects or names compare equal, so they keep no defined place in the sort.
    if (a == nullptr || b == nullptr || a->Obj == nullptr || b->Obj == nullptr)
        return 0;
    std::unique_ptr<char[]> na(a->Obj->GetNameText());
    std::unique_ptr<char[]> nb(b->Obj->GetNameText());
    if (na == nullptr || nb == nullptr)
        return 0;
    // The shown names are compared without regard to case.
    return StrCmpNoCase(na.get(), nb.get());
}

}  // namespace

DVLclObjPtr::DVLclObjPtr(DVLclObj* obj)
{
    ZZconstructed(this);
    Obj = obj;
}

DVLclObjPtr::~DVLclObjPtr() { ZZdestructed(this); }

DVLclObjSortedCol::DVLclObjSortedCol() { ZZconstructed(this); }

DVLclObjSortedCol::~DVLclObjSortedCol()
{
    while (DVLclObjPtr* e = DVLclObjSortedColOrg.First(this)) {
        DVLclObjSortedColOrg.Delete(this, e);
        delete e;
    }
    ZZdestructed(this);
}

bool DVLclObjSortedCol::Add(DVLclObj* obj)
{
    auto* e = new DVLclObjPtr(obj);
    // Entries are appended unsorted, so Sort must run before the order means anything.
    if (e == nullptr)
        return false;
    DVLclObjSortedColOrg.Add(this, e);
    return true;
}

DVLclObjPtr* DVLclObjSortedCol::First() const { return DVLclObjSortedColOrg.First(this); }

DVLclObjPtr* DVLclObjSortedCol::Next(const DVLclObjPtr* e) const
{
    // The walk ends after the ring's last element, aZZcDVLclObjSortedColOrg.
    return e == nullptr || e == aZZcDVLclObjSortedColOrg ? nullptr : e->aZZsDVLclObjSortedColOrg;
}

void DVLclObjSortedCol::Sort() { DVLclObjSortedColOrg.Sort(&CompareSortedEntries, this); }

namespace {

// A qsort comparator over an array of DVItemOnCol pointers. Named objects compare without regard
// to case. An unnamed one sorts before a named one (na set and nb null gives 1), and two unnamed
// ones compare equal.
int CompareNameItems(const void* pa, const void* pb)
{
    auto* ia = *static_cast<DVItemOnCol* const*>(pa);
    auto* ib = *static_cast<DVItemOnCol* const*>(pb);
    auto* a = ia != nullptr ? static_cast<DVLclObj*>(ia->Data) : nullptr;
    auto* b = ib != nullptr ? static_cast<DVLclObj*>(ib->Data) : nullptr;
    std::unique_ptr<char[]> na(a != nullptr ? a->GetNameText() : nullptr);
    std::unique_ptr<char[]> nb(b != nullptr ? b->GetNameText() : nullptr);
    if (na != nullptr && nb != nullptr)
        return xvt_str_compare_ignoring_case(na.get(), nb.get());
    if (na != nullptr)
        return 1;
    if (nb != nullptr)
        return -1;
    return 0;
}

}  // namespace

// Asks the collection to sort as it builds its index, which CollectByType does last.
DVLclObjNameCol::DVLclObjNameCol() { SetFlags(GetFlags() | kSortOnBuild); }

DVLclObjNameCol::~DVLclObjNameCol() { Clear(); }

void DVLclObjNameCol::Sort()
{
    DVItemOnCol** index = IndexArray();
    // Only the index array is reordered. With no index, or fewer than two items, there is nothing
    // to sort.
    if (index == nullptr || Count() < 2)
        return;
    qsort(index, static_cast<size_t>(Count()), sizeof *index, &CompareNameItems);
}

DVLclObj* GetLclObjAt(DVIndexedCol& col, int index)
{
    DVItemOnCol* item = col.ItemAt(index);
    // The item's Data is the object that CollectByType stored in it.
    return item != nullptr ? static_cast<DVLclObj*>(item->Data) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// DVLclObjMngr

int DVLclObjHash(DVLclObj* obj, int buckets) { return HashIndex(obj->LclId, buckets); }

// Only equality matters to the table: 0 for the same LclId, 1 otherwise, with no ordering.
int DVLclObjCompare(DVLclObj* a, DVLclObj* b) { return a->LclId == b->LclId ? 0 : 1; }

DVLclObjMngr::DVLclObjMngr(DVLclDBData* doc)
{
    ZZconstructed(this);
    Doc = doc;
    // ZZstatus is cleared first so that a nonzero value afterwards can only come from Form. Its
    // failure is turned into kErrOutOfMemory, and the manager is left without a table, which
    // FindByLclId and CheckLoaded check for.
    ZZstatus = 0;
    DVLclObjHashTbl.Form(this, kBuckets);
    if (ZZstatus != 0 || AZZaDVLclObjHashTbl == nullptr) {
        ZZstatus = 0;
        DV_FAIL(kErrOutOfMemory);
    }
}

DVLclObjMngr::~DVLclObjMngr()
{
    // Every object is taken out and deleted first. The store is then told to drop its pointer, but
    // only if it still points at this manager.
    RemoveAll();
    if (Doc != nullptr && Doc->GetMngr() == this)
        Doc->SetMngr(nullptr);
    DVLclObjHashTbl.Free(this);
    ZZdestructed(this);
}

void DVLclObjMngr::MarkChanged()
{
    if (Doc != nullptr)
        Doc->IncrementChangeCount();
}

void DVLclObjMngr::Add(DVLclObj* obj)
{
    if (obj == nullptr)
        return;
    // An object still linked in any table keeps its present id. It is refused before the counter,
    // session or id change.
    if (obj->aZZfDVLclObj2HashTbl != nullptr || obj->aZZfDVLclObjHashTbl != nullptr) {
        // Another table holds it under its present id: refused before anything changes.
        zzorg::RefuseAdd(DVLclObj2HashTbl.Name(), obj);
        return;
    }
    // Checks there is room for one more id and takes the session. On refusal a box has already
    // said why.
    if (!IdsLeft(1))
        return;
    obj->SessionId = Doc != nullptr ? Doc->GetSessionId() : 0;
    // The object takes the first id above the counter that the store does not step over. The
    // counter moves only once the table has taken the object.
    obj->LclId = static_cast<int32_t>(FreeIdAbove(LclIdCtr));   // below the top: IdsLeft said so
    if (!DVLclObjHashTbl.Add(this, obj))
        return;
    LclIdCtr = obj->LclId;
    DVLclObj2HashTbl.Set(obj, this);
    MarkChanged();
}

int64_t DVLclObjMngr::FreeIdAbove(int64_t last) const
{
    // Example: with last 10, StepsOver(11) true and StepsOver(12) false, the answer is 12. When
    // every id up to kLastId is stepped over, the answer is kLastId + 1, which callers must test
    // for.
    int64_t id = last + 1;
    while (Doc != nullptr && id <= kLastId && Doc->StepsOver(static_cast<int32_t>(id)))
        ++id;
    return id;
}

bool DVLclObjMngr::IdsLeft(int32_t n)
{
    // A counter below 0 (none is kept: a load raises it to the ids found) or too near the top is
    // refused as the data source's counter is; so are ids left that the store steps over.
    std::string why;
    bool left = IdsLeftAbove(LclIdCtr, n, &why);
    if (left) {
        // Walks n free ids above the counter without taking them. With counter 10, n 2 and 11
        // stepped over, last ends at 13. Beyond kLastId the request is refused with its own
        // reason.
        int64_t last = LclIdCtr;
        for (int32_t i = 0; i < n; ++i)
            last = FreeIdAbove(last);
        if (last > kLastId) {
            why = "it holds " + std::to_string(LclIdCtr) +
                  ": the ids left above it are carried by shapes of its diagrams";
            left = false;
        }
    }
    if (left)
        return Doc == nullptr || Doc->TakeSession();
    // The refusal is shown in a box that names the store's file and the reason, and kErrIO is set.
    std::unique_ptr<char[]> path(Doc != nullptr ? Doc->GetFileName() : nullptr);
    const std::string what = Doc != nullptr ? "the store of category \"" + Doc->ShownName() + "\"" : "the store";
    const std::string reason = what + " cannot hand out a new id: " + why + ". Nothing was added";
    TellRefusedFileInBox(path != nullptr ? path.get() : "", reason.c_str());
    DV_FAIL(kErrIO);
    return false;
}

int32_t DVLclObjMngr::NextLclId()
{
    // Answers 0 when no id can be handed out. Otherwise the counter is raised to the new id, and
    // that id is answered.
    if (!IdsLeft(1))
        return 0;
    LclIdCtr = static_cast<int32_t>(FreeIdAbove(LclIdCtr));
    return LclIdCtr;
}

DVLclObj* DVLclObjMngr::FindByLclId(int32_t lclId)
{
    if (AZZaDVLclObjHashTbl == nullptr)
        return nullptr;
    // Only the bucket of the id is searched. The ring is followed from its head until it comes
    // back round.
    int i = HashIndex(lclId, AZZaDVLclObjHashTbl->slots);
    DVLclObj* head = DVLclObjHashTbl.Slot(this, i);
    for (DVLclObj* e = head; e != nullptr;) {
        if (e->LclId == lclId)
            return e;
        e = e->aZZfDVLclObjHashTbl;
        if (e == head)
            break;
    }
    return nullptr;
}

DVLclObj* DVLclObjMngr::FindByExpId(int32_t expId)
{
    if (ErrorPending())
        return nullptr;
    // A linear walk over every object. The first one with that ExpId is answered, or null when an
    // error is pending or none has it.
    DVLclObjWalker w(this);
    while (DVLclObj* o = w.Next())
        if (o->ExpId == expId)
            return o;
    return nullptr;
}

int DVLclObjMngr::ForEach(DVLclObjFunctor& f)
{
    DVLclObjWalker w(this);
    while (DVLclObj* o = w.Next())
        if (!f.Apply(o))
            return 0;
    return DVLclObjHashTbl.Size(this, nullptr);
}

int32_t DVLclObjMngr::Count() const
{
    int entries = 0;
    // The number of objects comes back through the out argument, not from the return value.
    DVLclObjHashTbl.Size(this, &entries);
    return entries;
}

int32_t DVLclObjMngr::CollectByType(DVIndexedCol& col, int16_t type)
{
    if (ErrorPending())
        return Pending();
    // Type 0 takes every type. Objects without a name, or with an empty one, are left out.
    col.Clear();
    DVLclObjWalker w(this);
    while (DVLclObj* o = w.Next()) {
        if (type != 0 && type != o->GetType())
            continue;
        std::unique_ptr<char[]> name(o->GetStoredNameText());
        if (name == nullptr || name[0] == '\0')
            continue;
        auto* item = new DVItemOnCol(o);
        if (item == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            break;
        }
        col.Append(item);
    }
    // The index, and so the name order, is built only when nothing failed. The result is the
    // pending error code.
    if (!ErrorPending())
        col.BuildIndex();
    return Pending();
}

void DVLclObjMngr::Dump()
{
    ConsolePutLine("Local object manager objects:");
    DVLclObjWalker w(this);
    while (DVLclObj* o = w.Next())
        o->Dump();
}

void DVLclObjMngr::RemoveDocShpAddrs(int32_t docId)
{
    // Objects delete themselves here; the walk moves past each one that leaves.
    DVLclObjWalker w(this);
    while (DVLclObj* o = w.Next())
        o->RemoveDocShpAddrs(docId);
}

void DVLclObjMngr::Remove(int32_t lclId)
{
    if (DVLclObj* o = FindByLclId(lclId))
        RemoveObj(o);
}

void DVLclObjMngr::RemoveObj(DVLclObj* obj)
{
    // Only an object this manager owns is removed. Any other is left untouched.
    if (obj == nullptr || DVLclObj2HashTbl.Get(obj) != this)
        return;
    ZZarray* a = AZZaDVLclObjHashTbl;
    DVLclObj* next = obj->aZZfDVLclObjHashTbl;
    // A linked object has a non-null ring link, since one alone in its bucket links to itself. A
    // null link means it is in no bucket, and only the owner link is dropped.
    if (a != nullptr && next != nullptr) {
        // The bucket that holds the object: its id's, unless the id changed behind the table.
        int bucket = -1;
        DVLclObj* pred = nullptr;
        // Finds, in bucket i, the element whose link points at obj. For an object alone in its
        // ring, that element is obj itself.
        auto holds = [&](int i) {
            DVLclObj* head = DVLclObjHashTbl.Slot(this, i);
            for (DVLclObj* e = head; e != nullptr;) {
                if (e->aZZfDVLclObjHashTbl == obj) {
                    bucket = i;
                    pred = e;
                    return true;
                }
                e = e->aZZfDVLclObjHashTbl;
                if (e == head)
                    break;
            }
            return false;
        };
        // The bucket of the present id is tried first, then every bucket, to cover an id changed
        // behind the table.
        if (!holds(HashIndex(obj->LclId, a->slots)))
            for (int i = 0; i < a->slots && !holds(i); ++i) {
            }
        if (bucket >= 0) {
            // Walks in progress step past the object that leaves.
            for (Walk* w = walks_; w != nullptr; w = w->older) {
                if (w->bucket != bucket)
                    continue;
                if (w->next == obj)
                    w->next = obj == w->stop ? nullptr : next;
                if (w->stop == obj)
                    w->stop = pred != obj ? pred : nullptr;
            }
            // A removed head gives the slot to its successor, or leaves the slot empty when the
            // object was alone.
            if (DVLclObjHashTbl.Slot(this, bucket) == obj)
                ZZarraySetPtr(a, bucket, next == obj ? nullptr : next);
            if (pred != obj)
                pred->aZZfDVLclObjHashTbl = next;
            obj->aZZfDVLclObjHashTbl = nullptr;
            // incr counts the table's entries, and CheckLoaded compares it with the objects found.
            --a->incr;
        }
    }
    // The owner link is dropped in every case, so the object's destructor does nothing further
    // here.
    DVLclObj2HashTbl.Remove(obj);
}

void DVLclObjMngr::RemoveAll()
{
    DVLclObjWalker w(this);
    // The object leaves the table before it is deleted, so its destructor's RemoveObj finds no
    // owner and returns.
    while (DVLclObj* o = w.Next()) {
        RemoveObj(o);
        delete o;
    }
}

DVLclObjWalker::DVLclObjWalker(DVLclObjMngr* mngr) : mngr_(mngr)
{
    walk_.bucket = -1;
    if (mngr_ != nullptr) {
        walk_.older = mngr_->walks_;
        mngr_->walks_ = &walk_;
    }
}

DVLclObjWalker::~DVLclObjWalker()
{
    if (mngr_ == nullptr)
        return;
    // The walk is unlinked wherever it sits, so walkers need not end in the reverse order of their
    // start.
    for (DVLclObjMngr::Walk** p = &mngr_->walks_; *p != nullptr; p = &(*p)->older)
        if (*p == &walk_) {
            *p = walk_.older;
            break;
        }
}

bool DVLclObjWalker::EnterBucket()
{
    int n = DVLclObjHashTbl.Size(mngr_, nullptr);
    // Finds the next non-empty bucket. The walk starts after the head and stops on the head, so
    // the head is answered last.
    while (++walk_.bucket < n) {
        DVLclObj* head = DVLclObjHashTbl.Slot(mngr_, walk_.bucket);
        if (head == nullptr)
            continue;
        walk_.stop = head;
        walk_.next = head->aZZfDVLclObjHashTbl;
        return true;
    }
    return false;
}

DVLclObj* DVLclObjWalker::Next()
{
    if (mngr_ == nullptr)
        return nullptr;
    // A null next means the bucket is done. Once no bucket is left, every later call answers null.
    while (walk_.next == nullptr)
        if (!EnterBucket())
            return nullptr;
    DVLclObj* o = walk_.next;
    walk_.next = o == walk_.stop ? nullptr : o->aZZfDVLclObjHashTbl;
    return o;
}

// ---------------------------------------------------------------------------------------------
// Checking a loaded store

namespace {

// Walks a ring through link from its entry; false when it does not come back to the entry, meets
// an element seen before or is longer than limit.
template <class T, class Step>
bool RingCloses(T* entry, Step step, std::unordered_set<const void*>& seen, size_t limit, size_t* length)
{
    // seen is shared between calls, so an element met in two rings fails the second one. length
    // grows only when the ring closes.
    size_t n = 0;
    for (T* e = entry;;) {
        if (!seen.insert(e).second || ++n > limit)
            return false;
        T* next = step(e);
        if (next == nullptr)
            return false;
        if (next == entry)
            break;
        e = next;
    }
    if (length != nullptr)
        *length += n;
    return true;
}

}  // namespace

bool DVLclObjMngr::CheckLoaded()
{
    ZZarray* a = AZZaDVLclObjHashTbl;
    // The table must be as the constructor makes it: kBuckets pointer slots with their data
    // present.
    if (a == nullptr || a->slots != kBuckets || a->elemType != kZZtypePointer || a->data == nullptr)
        return false;
    // Every object of the image, with the number of each kind, from the graph that the file gave.
    void* roots[1] = {this};
    const char* names[1] = {kLclDBRootClass};
    // Collects every object reachable from the manager. It is used here only to count each kind,
    // and its sweep state is freed at once.
    int found = ZZcollect(ZZclassTable, ZZptrTargetTable, roots, names, 1, 1);
    if (found < 0) {
        ZZsweepFree();
        ZZstatus = 0;
        return false;
    }
    size_t objects = 0, addresses = 0, arrays = 0, managers = 0;
    std::vector<DVLclObj*> all;
    std::unordered_set<const void*> texts;   // where each text of the image begins
    for (int i = 0; i < found; ++i) {
        const ZZsweepEntry* e = ZZsweepEntryAt(i);
        if (e->cls == kZZtypeString)
            texts.insert(e->object);
        else if (e->cls == kZZtypeArray)
            ++arrays;
        else if (e->cls == DVShpAddr::ZZclassIndex())
            ++addresses;
        else if (e->cls == DVLclObjMngr::ZZclassIndex())
            ++managers;
        else if (e->cls >= 0 && IsKindOf(DVLclObj::ZZclassIndex(), e->cls))
            ++objects;
    }
    ZZsweepFree();
    // A valid image holds exactly one manager and one array, the hash table's slots.
    if (ZZstatus != 0 || managers != 1 || arrays != 1) {
        ZZstatus = 0;
        return false;
    }
    // No ring may be longer than the number of objects found, plus one. A longer walk means a loop
    // that never closes.
    const size_t limit = static_cast<size_t>(found) + 1;

    // The table: each bucket a ring of objects owned here, each in the bucket of its id, ids unique.
    std::unordered_set<const void*> seen;
    std::unordered_set<int32_t> ids;
    size_t inTable = 0;
    int32_t maxId = 0;
    for (int i = 0; i < a->slots; ++i) {
        DVLclObj* head = DVLclObjHashTbl.Slot(this, i);
        if (head == nullptr)
            continue;
        bool ok = RingCloses(head, [](DVLclObj* o) { return o->aZZfDVLclObjHashTbl; }, seen, limit, &inTable);
        if (!ok)
            return false;
        for (DVLclObj* o = head;;) {
            // Each object must name this manager as its owner, sit in the bucket of its own id and
            // hold an id no other object has.
            if (o->aZZfDVLclObj2HashTbl != this || HashIndex(o->LclId, a->slots) != i ||
                !ids.insert(o->LclId).second)
                return false;
            all.push_back(o);
            if (o->LclId > maxId)
                maxId = o->LclId;
            o = o->aZZfDVLclObjHashTbl;
            if (o == head)
                break;
        }
    }
    // Every object in the image must be in the table, and the table's entry count must agree.
    if (inTable != objects || a->incr != static_cast<int32_t>(inTable))
        return false;

    // Shape addresses and names: rings that close, no element shared.
    size_t addrCount = 0;
    for (DVLclObj* o : all) {
        if (DVShpAddr* last = o->aZZcDVShpAddrCol) {
            if (!RingCloses(last, [](DVShpAddr* s) { return s->aZZsDVShpAddrCol; }, seen, limit, &addrCount))
                return false;
        }
        // A name's lines form a ring from their last element, like the shape addresses.
        if (DVTextBlkLine* last = o->Name.aZZcDVTextLineCol) {
            if (!RingCloses(last, [](DVTextBlkLine* l) { return l->aZZsDVTextLineCol; }, seen, limit, nullptr))
                return false;
            // Each line owns its text: none may be shared.
            for (DVTextBlkLine* l = last->aZZsDVTextLineCol;; l = l->aZZsDVTextLineCol) {
                const char* text = l->aZZnDVTextLineBuf;
                // Each line's text must be the start of a string in the image and must not be used
                // by any other line or name.
                if (text != nullptr && (texts.count(text) == 0 || !seen.insert(text).second))
                    return false;
                if (l == last)
                    break;
            }
        }
    }
    // Every address in the image must belong to exactly one object's ring.
    if (addrCount != addresses)
        return false;

    // The graph: each node's ring holds only edges that end at it; every connected edge lies in
    // the ring of its from-node and, unless it is a self-edge, of its to-node.
    std::unordered_set<const void*> inFromRing, inToRing;
    for (DVLclObj* o : all) {
        int k = ClassIndexOf(DVLclObj::ZZclassIndex(), o);
        if (!IsKindOf(DVLclNode::ZZclassIndex(), k))
            continue;
        auto* node = static_cast<DVLclNode*>(o);
        DVLclEdge* entry = node->aZZeDVLclGraph;
        if (entry == nullptr)
            continue;
        std::unordered_set<const void*> ring;
        size_t n = 0;
        for (DVLclEdge* e = entry;;) {
            if (!ring.insert(e).second || ++n > limit)
                return false;
            DVLclEdge* next;
            // An edge in a node's ring must end at that node. The from-end follows aZZrDVLclGraph,
            // and the to-end follows aZZsDVLclGraph.
            if (e->aZZxDVLclGraph == node) {
                inFromRing.insert(e);
                next = e->aZZrDVLclGraph;
            } else if (e->aZZyDVLclGraph == node) {
                inToRing.insert(e);
                next = e->aZZsDVLclGraph;
            } else {
                return false;
            }
            if (next == nullptr)
                return false;
            if (next == entry)
                break;
            e = next;
        }
    }
    for (DVLclObj* o : all) {
        int k = ClassIndexOf(DVLclObj::ZZclassIndex(), o);
        if (!IsKindOf(DVLclEdge::ZZclassIndex(), k))
            continue;
        auto* e = static_cast<DVLclEdge*>(o);
        // An edge with no from-node must carry no other link at all.
        if (e->aZZxDVLclGraph == nullptr) {
            if (e->aZZyDVLclGraph != nullptr || e->aZZrDVLclGraph != nullptr || e->aZZsDVLclGraph != nullptr)
                return false;
            continue;
        }
        // A connected edge must lie in its from-node's ring, and its to-node must differ from its
        // from-node.
        if (e->aZZyDVLclGraph == e->aZZxDVLclGraph || inFromRing.count(e) == 0)
            return false;
        // With a to-node, the edge must lie in that node's ring too. Without one, its to-ring link
        // must be empty.
        if (e->aZZyDVLclGraph != nullptr ? inToRing.count(e) == 0 : e->aZZsDVLclGraph != nullptr)
            return false;
    }
    // Every node of a loaded store starts with its Flags cleared.
    for (DVLclObj* o : all) {
        int k = ClassIndexOf(DVLclObj::ZZclassIndex(), o);
        if (IsKindOf(DVLclNode::ZZclassIndex(), k))
            static_cast<DVLclNode*>(o)->Flags = 0;
    }
    // Ids are never handed out twice, whatever counter the file kept.
    if (LclIdCtr < maxId)
        LclIdCtr = maxId;
    return true;
}

void FreeLoadedGraph(void* root, const char* rootClass) { ZZfreeGraph(root, rootClass); }

// ---------------------------------------------------------------------------------------------
// DVLclDBData

DVLclDBData::DVLclDBData(const RefCntObj& prjData, const RefCntObj& group) : prjData_(prjData), group_(group)
{
    // The manager, with its id counter and table, lives as long as the store or until FreeData.
    mngr_ = new DVLclObjMngr(this);
    if (mngr_ == nullptr)
        DV_FAIL(kErrOutOfMemory);
}

DVLclDBData::~DVLclDBData()
{
    delete mngr_;
    mngr_ = nullptr;
    // The loaded image is freed as a whole graph from its root class.
    if (loaded_ != nullptr)
        FreeLoadedGraph(loaded_, kLclDBRootClass);
    loaded_ = nullptr;
}

const char* DVLclDBData::GetName()
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    // "Unknown" is used when the group is not a document group record.
    return g != nullptr ? g->GrpName.CStr() : "Unknown";
}

std::string DVLclDBData::ShownName() { return QuotedName(GetName()); }

std::string DVLclDBData::SavedWhat() { return "Category \"" + ShownName() + "\""; }

int32_t DVLclDBData::GetGroupId()
{
    DVRefCntData* g = group_.Get();
    // 0 when the store has no group.
    return g != nullptr ? g->ObjId() : 0;
}

DVPrjData* DVLclDBData::GetProjectData() const { return dynamic_cast<DVPrjData*>(prjData_.Get()); }

bool DVLclDBData::DataSourceInPlace()
{
    DVPrjData* prj = GetProjectData();
    // A store outside any project has no data source to judge, so it counts as in place.
    return prj == nullptr || prj->InPlace();
}

int DVLclDBData::ForEach(DVLclObjFunctor& f) { return mngr_ != nullptr ? mngr_->ForEach(f) : 0; }

DVLclObj* DVLclDBData::FindByLclId(int32_t lclId)
{
    return mngr_ != nullptr ? mngr_->FindByLclId(lclId) : nullptr;
}

// No window is opened here. Only the pending error code is answered.
int32_t DVLclDBData::OpenWindow() { return Pending(); }

int32_t DVLclDBData::FreeData()
{
    // After this, ForEach answers 0 and FindByLclId null, until the store is read again.
    delete mngr_;
    mngr_ = nullptr;
    return Pending();
}

void DVLclDBData::Print()
{
    // Printing writes the same console dump as Dump.
    if (mngr_ != nullptr)
        mngr_->Dump();
}

void DVLclDBData::Dump()
{
    if (mngr_ != nullptr)
        mngr_->Dump();
}
