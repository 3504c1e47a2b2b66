#include "repository/lcldb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/stream.h"
#include "foundation/strmhdr.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "repository/dbmngr.h"
#include "repository/grpvisit.h"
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

const char* const kMngrClass = "DVLclObjMngr";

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
    while (DVShpAddr* a = DVShpAddrCol.First(this)) {
        DVShpAddrCol.Delete(this, a);
        delete a;
    }
    if (DVLclObjMngr* m = aZZfDVLclObj2HashTbl)
        m->RemoveObj(this);
    Name.Clear();
    ZZdestructed(this);
}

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

void DVLclObj::IncrementDocChangeCount()
{
    if (DVLclDBData* db = GetLclDB())
        db->IncrementChangeCount();
}

char* DVLclObj::GetStoredNameText() const { return Name.GetText('\n'); }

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
    return stored != nullptr && Utf8AsName(stored.get(), std::strlen(stored.get())) != stored.get();
}

void DVLclObj::SetName(const DVLclObj& other)
{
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
    if (m != nullptr && id != LclId) {
        // The table finds objects by id: the object moves to the bucket of its new id.
        m->RemoveObj(this);
        LclId = id;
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
    DVShpAddrCol.Add(this, a);
    DVShpAddrCol.SetLast(this, a);
    IncrementDocChangeCount();
}

DVShpAddr* DVLclObj::FirstShpAddr() const { return DVShpAddrCol.First(this); }

DVShpAddr* DVLclObj::NextShpAddr(const DVShpAddr* addr) const
{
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
    for (DVShpAddr* a = FirstShpAddr(); a != nullptr; a = NextShpAddr(a)) {
        if (a->ShpId == shpId) {
            DVShpAddrCol.Delete(this, a);
            delete a;
            IncrementDocChangeCount();
            break;
        }
    }
    if (aZZcDVShpAddrCol == nullptr)
        DeleteWhenUnshown();
}

void DVLclObj::RemoveDocShpAddrs(int32_t docId)
{
    bool removed = false;
    decltype(DVShpAddrCol)::Iterator it(this);
    while (DVShpAddr* a = it.Next()) {
        if (a->DocId != docId)
            continue;
        DVShpAddrCol.Delete(this, a);
        delete a;
        removed = true;
    }
    if (removed)
        IncrementDocChangeCount();
    if (aZZcDVShpAddrCol == nullptr)
        DeleteWhenUnshown();
}

void DVLclObj::DeleteWhenUnshown()
{
    if (Access == kAccessExported) {
        if (DVPrjData* prj = GetPrjData()) {
            if (prj->DeleteObj(ExpId, kObjTypeExpObj) != 0) {
                // The object goes all the same; the record is left for the next export sync.
                DV_REPORT(2);
                gError.Clear();
            }
        }
    }
    IncrementDocChangeCount();
    delete this;
}

void DVLclObj::ShowShape()
{
    DVShpAddr* a = FirstShpAddr();
    DVPrjData* prj = GetPrjData();
    if (a == nullptr || prj == nullptr)
        return;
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
    auto* record = prj != nullptr ? new DVExpObjRecData : nullptr;
    if (record == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    RefCntObj handle(record);
    FillExpObj(*record);
    if (prj->AddObj(handle) != 0) {
        gError.Clear();
        DV_FAIL(kErrIO);
        return Pending();
    }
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
    return prj->DeleteObj(ExpId, kObjTypeExpObj);
}

int32_t DVLclObj::UpdateExport()
{
    if (ErrorPending())
        return Pending();
    DVPrjData* prj = GetPrjData();
    RefCntObj handle = prj != nullptr ? prj->GetObj(ExpId, kObjTypeExpObj) : RefCntObj();
    auto* record = dynamic_cast<DVExpObjRecData*>(handle.Get());
    if (record == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    FillExpObj(*record);
    if (prj->WriteObj(handle) != 0) {
        gError.Clear();
        DV_FAIL(kErrIO);
    }
    return Pending();
}

void DVLclObj::Dump()
{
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
    while (DVLclEdge* e = aZZeDVLclGraph)
        e->Disconnect();
    ZZdestructed(this);
}

void DVLclNode::DetachEdges()
{
    while (DVLclEdge* e = aZZeDVLclGraph)
        e->Disconnect();
    IncrementDocChangeCount();
}

bool DVLclNode::IsAdjacentTo(const DVLclObj* other)
{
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
    other_ = e->aZZxDVLclGraph == node_ ? e->GetTo() : e->aZZxDVLclGraph;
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
    if (IsConnected() || aZZsDVLclGraph != nullptr || aZZrDVLclGraph != nullptr) {
        zzorg::RefuseAdd(DVLclGraph.Name(), this);
        return;
    }
    if (from == nullptr)
        return;
    DVLclGraph.Add({from, to}, this);
    if (!IsConnected())
        return;
    // A new edge becomes the entry of its ends, so that walks meet edges in the order connected.
    DVLclGraph.Set(from, this);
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
    Disconnecting();
    DVLclGraph.Delete(this);
    IncrementDocChangeCount();
}

DVLclEdge::Ends DVLclEdge::GetEnds() const
{
    DVLclNode* from = aZZxDVLclGraph;
    DVLclNode* to = aZZyDVLclGraph;
    return {from != nullptr ? from : to, to != nullptr ? to : from};
}

void DVLclEdge::SetFrom(DVLclNode* node)
{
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
    if (a == nullptr || b == nullptr || a->Obj == nullptr || b->Obj == nullptr)
        return 0;
    std::unique_ptr<char[]> na(a->Obj->GetNameText());
    std::unique_ptr<char[]> nb(b->Obj->GetNameText());
    if (na == nullptr || nb == nullptr)
        return 0;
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
    if (e == nullptr)
        return false;
    DVLclObjSortedColOrg.Add(this, e);
    return true;
}

DVLclObjPtr* DVLclObjSortedCol::First() const { return DVLclObjSortedColOrg.First(this); }

DVLclObjPtr* DVLclObjSortedCol::Next(const DVLclObjPtr* e) const
{
    return e == nullptr || e == aZZcDVLclObjSortedColOrg ? nullptr : e->aZZsDVLclObjSortedColOrg;
}

void DVLclObjSortedCol::Sort() { DVLclObjSortedColOrg.Sort(&CompareSortedEntries, this); }

namespace {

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

DVLclObjNameCol::DVLclObjNameCol() { SetFlags(GetFlags() | kSortOnBuild); }

DVLclObjNameCol::~DVLclObjNameCol() { Clear(); }

void DVLclObjNameCol::Sort()
{
    DVItemOnCol** index = IndexArray();
    if (index == nullptr || Count() < 2)
        return;
    qsort(index, static_cast<size_t>(Count()), sizeof *index, &CompareNameItems);
}

DVLclObj* GetLclObjAt(DVIndexedCol& col, int index)
{
    DVItemOnCol* item = col.ItemAt(index);
    return item != nullptr ? static_cast<DVLclObj*>(item->Data) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// DVLclObjMngr

int DVLclObjHash(DVLclObj* obj, int buckets) { return HashIndex(obj->LclId, buckets); }

int DVLclObjCompare(DVLclObj* a, DVLclObj* b) { return a->LclId == b->LclId ? 0 : 1; }

DVLclObjMngr::DVLclObjMngr(DVLclDBData* doc)
{
    ZZconstructed(this);
    Doc = doc;
    ZZstatus = 0;
    DVLclObjHashTbl.Form(this, kBuckets);
    if (ZZstatus != 0 || AZZaDVLclObjHashTbl == nullptr) {
        ZZstatus = 0;
        DV_FAIL(kErrOutOfMemory);
    }
}

DVLclObjMngr::~DVLclObjMngr()
{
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
    if (obj->aZZfDVLclObj2HashTbl != nullptr || obj->aZZfDVLclObjHashTbl != nullptr) {
        // Another table holds it under its present id: refused before anything changes.
        zzorg::RefuseAdd(DVLclObj2HashTbl.Name(), obj);
        return;
    }
    if (!IdsLeft(1))
        return;
    obj->SessionId = Doc != nullptr ? Doc->GetSessionId() : 0;
    obj->LclId = static_cast<int32_t>(FreeIdAbove(LclIdCtr));   // below the top: IdsLeft said so
    if (!DVLclObjHashTbl.Add(this, obj))
        return;
    LclIdCtr = obj->LclId;
    DVLclObj2HashTbl.Set(obj, this);
    MarkChanged();
}

int64_t DVLclObjMngr::FreeIdAbove(int64_t last) const
{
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
    std::unique_ptr<char[]> path(Doc != nullptr ? Doc->GetFileName() : nullptr);
    const std::string what = Doc != nullptr ? "the store of category \"" + Doc->ShownName() + "\"" : "the store";
    const std::string reason = what + " cannot hand out a new id: " + why + ". Nothing was added";
    TellRefusedFileInBox(path != nullptr ? path.get() : "", reason.c_str());
    DV_FAIL(kErrIO);
    return false;
}

int32_t DVLclObjMngr::NextLclId()
{
    if (!IdsLeft(1))
        return 0;
    LclIdCtr = static_cast<int32_t>(FreeIdAbove(LclIdCtr));
    return LclIdCtr;
}

DVLclObj* DVLclObjMngr::FindByLclId(int32_t lclId)
{
    if (AZZaDVLclObjHashTbl == nullptr)
        return nullptr;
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
    DVLclObjHashTbl.Size(this, &entries);
    return entries;
}

int32_t DVLclObjMngr::CollectByType(DVIndexedCol& col, int16_t type)
{
    if (ErrorPending())
        return Pending();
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
    if (obj == nullptr || DVLclObj2HashTbl.Get(obj) != this)
        return;
    ZZarray* a = AZZaDVLclObjHashTbl;
    DVLclObj* next = obj->aZZfDVLclObjHashTbl;
    if (a != nullptr && next != nullptr) {
        // The bucket that holds the object: its id's, unless the id changed behind the table.
        int bucket = -1;
        DVLclObj* pred = nullptr;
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
            if (DVLclObjHashTbl.Slot(this, bucket) == obj)
                ZZarraySetPtr(a, bucket, next == obj ? nullptr : next);
            if (pred != obj)
                pred->aZZfDVLclObjHashTbl = next;
            obj->aZZfDVLclObjHashTbl = nullptr;
            --a->incr;
        }
    }
    DVLclObj2HashTbl.Remove(obj);
}

void DVLclObjMngr::RemoveAll()
{
    DVLclObjWalker w(this);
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
    for (DVLclObjMngr::Walk** p = &mngr_->walks_; *p != nullptr; p = &(*p)->older)
        if (*p == &walk_) {
            *p = walk_.older;
            break;
        }
}

bool DVLclObjWalker::EnterBucket()
{
    int n = DVLclObjHashTbl.Size(mngr_, nullptr);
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
    if (a == nullptr || a->slots != kBuckets || a->elemType != kZZtypePointer || a->data == nullptr)
        return false;
    // Every object of the image, with the number of each kind, from the graph that the file gave.
    void* roots[1] = {this};
    const char* names[1] = {kMngrClass};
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
    if (ZZstatus != 0 || managers != 1 || arrays != 1) {
        ZZstatus = 0;
        return false;
    }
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
    if (inTable != objects || a->incr != static_cast<int32_t>(inTable))
        return false;

    // Shape addresses and names: rings that close, no element shared.
    size_t addrCount = 0;
    for (DVLclObj* o : all) {
        if (DVShpAddr* last = o->aZZcDVShpAddrCol) {
            if (!RingCloses(last, [](DVShpAddr* s) { return s->aZZsDVShpAddrCol; }, seen, limit, &addrCount))
                return false;
        }
        if (DVTextBlkLine* last = o->Name.aZZcDVTextLineCol) {
            if (!RingCloses(last, [](DVTextBlkLine* l) { return l->aZZsDVTextLineCol; }, seen, limit, nullptr))
                return false;
            // Each line owns its text: none may be shared.
            for (DVTextBlkLine* l = last->aZZsDVTextLineCol;; l = l->aZZsDVTextLineCol) {
                const char* text = l->aZZnDVTextLineBuf;
                if (text != nullptr && (texts.count(text) == 0 || !seen.insert(text).second))
                    return false;
                if (l == last)
                    break;
            }
        }
    }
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
        if (e->aZZxDVLclGraph == nullptr) {
            if (e->aZZyDVLclGraph != nullptr || e->aZZrDVLclGraph != nullptr || e->aZZsDVLclGraph != nullptr)
                return false;
            continue;
        }
        if (e->aZZyDVLclGraph == e->aZZxDVLclGraph || inFromRing.count(e) == 0)
            return false;
        if (e->aZZyDVLclGraph != nullptr ? inToRing.count(e) == 0 : e->aZZsDVLclGraph != nullptr)
            return false;
    }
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
    mngr_ = new DVLclObjMngr(this);
    if (mngr_ == nullptr)
        DV_FAIL(kErrOutOfMemory);
}

DVLclDBData::~DVLclDBData()
{
    delete mngr_;
    mngr_ = nullptr;
    if (loaded_ != nullptr)
        FreeLoadedGraph(loaded_, kMngrClass);
    loaded_ = nullptr;
}

const char* DVLclDBData::GetName()
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    return g != nullptr ? g->GrpName.CStr() : "Unknown";
}

std::string DVLclDBData::ShownName() { return QuotedName(GetName()); }

std::string DVLclDBData::SavedWhat() { return "Category \"" + ShownName() + "\""; }

int32_t DVLclDBData::GetGroupId()
{
    DVRefCntData* g = group_.Get();
    return g != nullptr ? g->ObjId() : 0;
}

DVPrjData* DVLclDBData::GetProjectData() const { return dynamic_cast<DVPrjData*>(prjData_.Get()); }

bool DVLclDBData::DataSourceInPlace()
{
    DVPrjData* prj = GetProjectData();
    return prj == nullptr || prj->InPlace();
}

int DVLclDBData::ForEach(DVLclObjFunctor& f) { return mngr_ != nullptr ? mngr_->ForEach(f) : 0; }

DVLclObj* DVLclDBData::FindByLclId(int32_t lclId)
{
    return mngr_ != nullptr ? mngr_->FindByLclId(lclId) : nullptr;
}

int32_t DVLclDBData::OpenWindow() { return Pending(); }

int32_t DVLclDBData::FreeData()
{
    delete mngr_;
    mngr_ = nullptr;
    return Pending();
}

void DVLclDBData::Print()
{
    if (mngr_ != nullptr)
        mngr_->Dump();
}

void DVLclDBData::Dump()
{
    if (mngr_ != nullptr)
        mngr_->Dump();
}

int DVLclDBData::CanClose()
{
    notSavedAtClose_.clear();
    if (ChangeCount <= 0 || ReadOnly)
        return 1;
    if (DoSave() == 0)
        return 1;
    gError.Clear();
    std::unique_ptr<char[]> path(GetFileName());
    TellSaveFailed("Error while saving \"" + (path != nullptr ? std::string(path.get()) : ShownName()) + "\"");
    // The model's edits would be lost: the store stays open.
    notSavedAtClose_ = SavedWhat();
    return 0;
}

int32_t DVLclDBData::CheckVersion(DVStreamHeader* header)
{
    if (ErrorPending())
        return Pending();
    const char* expected = GetDocTypeVersion();
    if (header == nullptr) {
        DV_SET_CODE(kErrIO);
    } else if (header->StreamMode == 'B' && header->CompilerType != DVStreamHeader::kCompilerType) {
        DV_SET_CODE(kErrIO);
    } else if (header->DocTypeVersNum == nullptr) {
        DV_SET_CODE(kErrIO);
    } else if (strcmp(header->DocTypeVersNum, expected) != 0 &&
               !(header->DocTypeVersNum[0] == '1' && expected[0] == '2')) {
        xvt_dm_post_error("Incompatible document version %s (expected version %s)", header->DocTypeVersNum,
                          expected);
        DV_SET_CODE(kErrIO);
    }
    if (ErrorPending())
        DV_REPORT(2);
    return Pending();
}

int32_t DVLclDBData::ReadContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    RegisterLclDBClasses();
    void* roots[1] = {nullptr};
    const char* names[1] = {nullptr};
    // The image is read from a standard file over the rest of the stream, in memory: the runtime
    // reads a file in large pieces, and the text form can only be read that way.
    const int32_t left = stream.GetSize() - stream.GetPosition();
    std::vector<char> image(left > 0 ? static_cast<size_t>(left) : 0);
    if (!image.empty() && stream.ReadBytes(image.data(), left) != left && !ErrorPending())
        DV_FAIL(kErrIO);
    if (ErrorPending())
        return Pending();
    FILE* f = image.empty() ? nullptr : fmemopen(image.data(), image.size(), "rb");
    if (f == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    ReadObjectImage(stream.IsASCII() ? 1 : 0, kImageMediumFile, 1, f, 1, roots, names);
    fclose(f);
    if (ErrorPending())
        return Pending();
    auto* m = static_cast<DVLclObjMngr*>(roots[0]);
    if (m == nullptr || names[0] == nullptr || strcmp(names[0], kMngrClass) != 0 || !m->CheckLoaded()) {
        if (roots[0] != nullptr)
            FreeLoadedGraph(roots[0], names[0] != nullptr ? names[0] : kMngrClass);
        DV_FAIL(kErrIO);
        return Pending();
    }
    if (loaded_ != nullptr)
        FreeLoadedGraph(loaded_, kMngrClass);
    loaded_ = m;
    return Pending();
}

int32_t DVLclDBData::WriteContents(DVStream& stream)
{
    if (ErrorPending())
        return Pending();
    if (mngr_ == nullptr) {
        DV_FAIL(kErrInternal);
        return Pending();
    }
    RegisterLclDBClasses();
    void* roots[1] = {mngr_};
    const char* names[1] = {kMngrClass};
    if (!stream.IsASCII())
        return WriteObjectImage(0, kImageMediumStream, 1, &stream, 1, roots, names);
    // The text form is written to a standard file in memory and copied onto the stream.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (f == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return Pending();
    }
    WriteObjectImage(1, kImageMediumFile, 1, f, 1, roots, names);
    if (fclose(f) != 0 && !ErrorPending())
        DV_FAIL(kErrIO);
    if (!ErrorPending())
        stream.WriteBytes(text, static_cast<int32_t>(size));
    free(text);
    return Pending();
}

bool DVLclDBData::AdoptLoaded()
{
    if (loaded_ == nullptr)
        return false;
    // The loaded manager replaces the present one, which goes with its objects.
    DVLclObjMngr* old = mngr_;
    mngr_ = loaded_;
    loaded_ = nullptr;
    mngr_->SetDoc(this);
    if (old != nullptr) {
        old->SetDoc(nullptr);
        delete old;
    }
    return true;
}

int32_t DVLclDBData::ReadData()
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVLclDBData::ReadData(%s): %s\n", QuotedText(path.get()).c_str(), ShownName().c_str());
    if (!HasFileName()) {
        DV_FAIL(kErrOperatingSystem);
        return Pending();
    }
    ReadFile(&FileSpec);
    if (ErrorPending()) {
        // A file that cannot be opened is the system's failure; anything read wrong is the file's.
        int32_t code = Pending();
        if (code != kErrOutOfMemory && code != kErrOperatingSystem) {
            gError.Clear();
            DV_SET_CODE(code == kErrFileOpen ? kErrOperatingSystem : kErrIO);
        }
        if (loaded_ != nullptr)
            FreeLoadedGraph(loaded_, kMngrClass);
        loaded_ = nullptr;
        return Pending();
    }
    AdoptLoaded();

    DVPrjData* prj = GetProjectData();
    if (prj == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    // The session is taken at the first add (TakeSession): a load to read takes none.
    sessionId_ = 0;
    stepOver_.clear();
    // Before any id is handed out (an upgrade numbers members): ids are handed out only by the
    // group's owner.
    if (auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get()); g != nullptr && g->IsCheckedOutByMe())
        CountDiagramIds(*prj);

    const char* expected = GetDocTypeVersion();
    const char* found = StreamHeader != nullptr ? StreamHeader->DocTypeVersNum : nullptr;
    if (found == nullptr) {
        DV_FAIL(kErrIO);
        return Pending();
    }
    if (found[0] == '1' && expected[0] == '2') {
        ASK_RESPONSE r = xvt_dm_post_ask("Upgrade", "Cancel", nullptr,
                                         "Older version of document \"%s\" detected. Upgrade to current version?",
                                         ShownName().c_str());
        if (r != RESP_DEFAULT) {
            DV_FAIL(kErrIO);
            return Pending();
        }
        struct UpgradeEach : DVLclObjFunctor {
            bool Apply(DVLclObj* obj) override
            {
                obj->Upgrade();
                return !ErrorPending();   // no id left for a member: told once, the upgrade fails
            }
        } upgrade;
        mngr_->ForEach(upgrade);
        StreamHeader->SetDocTypeVersNum(expected);
        IncrementChangeCount();
    }
    return Pending();
}

void DVLclDBData::CountDiagramIds(DVPrjData& prj)
{
    if (ErrorPending() || mngr_ == nullptr)
        return;
    std::unique_ptr<char[]> path(GetFileName());
    const std::string store =
        std::string("Store ") + (path != nullptr ? path.get() : "") + " of category \"" + ShownName() + "\"";
    DVDocRecCol docs;
    if (prj.GetDocs(docs, GetGroupId()) != 0 || docs.BuildIndex() != 0) {
        DV_REPORT(2);
        gError.Clear();
        // A wait that the user cancelled gives the opening up (DVPrjData::LoadDoc): nothing to say.
        if (LockWaitCancelled())
            return;
        ConsolePutLineOrHold((store + ": its diagrams cannot be listed, so the ids that they carry are not counted.").c_str());
        return;
    }
    std::string unread;  // the lines of the diagrams whose files cannot be read
    // Each diagram with the ids above the counter that its shapes carry: ids that the store never
    // handed out, whatever put them there (a store put back alone from a backup, a crafted or
    // damaged diagram). None of them moves the counter, which would leave the store fewer ids on
    // the word of one number: new ids step over them all.
    std::vector<std::pair<std::string, std::vector<int32_t>>> above;
    for (int32_t i = 0; i < docs.Count(); ++i) {
        DVDocRecData* d = docs.At(i);
        if (d == nullptr)
            continue;
        std::string why;
        std::vector<int32_t> ids;
        const bool read = prj.StoreIdsInDoc(docs.RefAt(i), ids, why);
        FILE_SPEC spec;
        prj.RecordFileSpec(d->GetObjId(), &spec);
        std::unique_ptr<char[]> file(FileSpecPath(&spec));
        const std::string diagram =
            std::string("diagram ") + (file != nullptr ? file.get() : "") + " (\"" + QuotedName(d->DocName.CStr()) + "\")";
        if (!read) {
            const std::string line = "The file of " + diagram + " of category \"" + ShownName() +
                                     "\" cannot be read: " + why + ". The ids that it carries are not counted.";
            ConsolePutLineOrHold(line.c_str());
            unread += (unread.empty() ? "" : "\n") + line;
        }
        std::vector<int32_t> carried;
        for (int32_t id : ids)
            if (id > mngr_->LclIdCtr)
                carried.push_back(id);
        std::sort(carried.begin(), carried.end());
        carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
        if (!carried.empty())
            above.emplace_back(diagram, std::move(carried));
    }
    auto nearTheTop = [](int32_t id) {
        return NearTheTop(id) ? ", near the top of the ids (they end at " + std::to_string(kLastId) + ")"
                              : std::string();
    };
    for (const auto& [diagram, ids] : above) {
        stepOver_.insert(stepOver_.end(), ids.begin(), ids.end());
        const std::string line =
            ids.size() == 1
                ? store + ": a shape of " + diagram + " carries the id " + std::to_string(ids.front()) +
                      nearTheTop(ids.front()) +
                      ", which the store never handed out. New ids step over it instead of following it."
                : store + ": the shapes of " + diagram + " carry " + std::to_string(ids.size()) +
                      " ids above the store's counter (" + std::to_string(mngr_->LclIdCtr) + "), from " +
                      std::to_string(ids.front()) + " to " + std::to_string(ids.back()) + nearTheTop(ids.back()) +
                      ", which the store never handed out. New ids step over them instead of following them.";
        ConsolePutLineOrHold(line.c_str());
    }
    std::sort(stepOver_.begin(), stepOver_.end());
    stepOver_.erase(std::unique(stepOver_.begin(), stepOver_.end()), stepOver_.end());
    // One box for them all, in the console's words: what is opened opens all the same.
    if (!unread.empty())
        xvt_dm_post_error("%s", unread.c_str());
}

bool DVLclDBData::StepsOver(int32_t id) const { return std::binary_search(stepOver_.begin(), stepOver_.end(), id); }

bool DVLclDBData::TakeSession()
{
    if (sessionId_ != 0)
        return true;
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return true;   // a store of no data source: its objects carry no session
    std::unique_ptr<char[]> path(GetFileName());
    const std::string what =
        "category \"" + ShownName() + "\" cannot take a session for what is added to it: ";
    // The session names what is made in it together with the local ids, which only grow within
    // the store: it must be above every session the store's objects carry. A counter made again
    // from the ids in use (records, index keys, file names) can be lower than sessions kept only
    // in stores; the ids up to the store's highest session are then taken, and the last of them
    // is the session. A session near the top is in use as any id there is, and is stepped over:
    // one number never takes what is left of the range.
    const int32_t held = HighestSessionOf(mngr_, true);
    ClearFileFault();
    int32_t first = 0;
    if (prj->NewIds(first, 1) == 0 && first <= held) {
        const int32_t n = held - first + 1;   // held is below the top: no overflow
        if (prj->NewIds(first, n) == 0)
            first += n - 1;
    }
    if (ErrorPending()) {
        // The counter named itself and why on the console, and noted it as the file at fault.
        gError.Clear();
        const std::string counter = FileFaultPath();
        const std::string reason = what + (counter.empty() ? std::string("the data source's counter cannot be used")
                                                           : std::string(FileFaultReason())) +
                                   ". Nothing was added";
        TellRefusedFileInBox(counter.empty() ? (path != nullptr ? path.get() : "") : counter.c_str(), reason.c_str());
        DV_FAIL(kErrIO);
        return false;
    }
    sessionId_ = first;
    return true;
}

int32_t DVLclDBData::HighestSessionOf(DVLclObjMngr* mngr, bool belowTheTop)
{
    struct Highest : DVLclObjFunctor {
        explicit Highest(bool below) : belowTheTop(below) {}
        int32_t session = 0;
        bool belowTheTop;
        bool Apply(DVLclObj* obj) override
        {
            session = std::max(session, obj->HighestSessionId(belowTheTop));
            return true;
        }
    } held(belowTheTop);
    if (mngr != nullptr)
        mngr->ForEach(held);
    return held.session;
}

// The file is read as the store's own reading reads it (no link, a regular file, every length and
// pointer of its image checked), into a store that nobody sees: no session is taken, nothing is
// asked, and the graph is taken apart without running any organisation on it.
int32_t DVLclDBData::HighestSessionInFile(const char* path, std::string& why, bool belowTheTop)
{
    why.clear();
    if (ErrorPending() || path == nullptr)
        return -1;
    DVFileStream stream;
    stream.SetName(path);
    stream.Open(kFileReadOnly);
    if (ErrorPending()) {
        const int err = errno;
        gError.Clear();
        if (stream.NotPlain())
            why = NotPlainFileReason(path);
        else if (err != ENOENT)
            why = std::string("it cannot be opened (") + strerror(err) + ")";
        return why.empty() ? 0 : -1;   // a store not made yet holds no session
    }
    int32_t held = -1;
    DVStreamHeader header;
    header.Read(stream);
    const char* version = header.DocTypeVersNum;
    if (ErrorPending() || header.DocTypeStr == nullptr || strcmp(header.DocTypeStr, "LocalDB") != 0 ||
        version == nullptr || (strcmp(version, "2") != 0 && version[0] != '1') ||
        (header.StreamMode == 'B' && header.CompilerType != DVStreamHeader::kCompilerType)) {
        why = "its header is not that of a category's store";
    } else {
        DVLclDBData probe{RefCntObj(), RefCntObj()};
        const int32_t imageAt = stream.GetPosition();
        probe.ReadContents(stream);
        if (ErrorPending() || probe.loaded_ == nullptr) {
            const int32_t code = gError.GetCode();
            gError.Clear();
            const bool atEnd = stream.GetPosition() >= stream.GetSize();
            why = code == kErrOutOfMemory ? "there is not enough memory to read it" : RefusedImageReason(atEnd, imageAt);
        } else {
            held = HighestSessionOf(probe.loaded_, belowTheTop);
        }
    }
    gError.Clear();
    stream.Close();
    gError.Clear();
    return why.empty() ? held : -1;
}

// Under the group's reservation. Every session that the store's objects carry is at most the
// store's own (a load takes one above all it holds), so the record is written only when the
// store's session is above the one it names (once after each load that saves), and committed at
// once: a program killed after the store's file is written still leaves every session named.
int DVLclDBData::NameSessions(DVPrjData& prj)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    if (ErrorPending() || g == nullptr || sessionId_ <= g->StoreSessionId)
        return 0;
    g->StoreSessionId = sessionId_;
    if (prj.WriteRecord(group_) != 0 || ErrorPending() || !prj.Commit() || ErrorPending()) {
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        return -1;
    }
    return 1;
}

int32_t DVLclDBData::WriteData()
{
    if (ErrorPending())
        return Pending();
    std::unique_ptr<char[]> path(GetFileName());
    ConsolePrintf("DVLclDBData::WriteData(%s): %s\n", QuotedText(path.get()).c_str(), ShownName().c_str());
    // A store saved on its own (closed, turned read-only, a drawing of it deleted) names its
    // sessions in a transaction of its own; a group's save has named them before it began.
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    DVPrjData* prj = GetProjectData();
    if (g != nullptr && prj != nullptr && sessionId_ > g->StoreSessionId) {
        if (prj->Begin() == 0) {
            // A group that another user deleted has no record to name them in (its store's file
            // is saved as before, for nobody).
            if (prj->ReserveAsking(group_))
                NameSessions(*prj);
            else if (!ErrorPending() && !prj->RecordGone())
                DV_FAIL(kErrIO);
        }
        if (const int32_t failed = prj->End())
            DV_SET_CODE(failed);   // told as the save's failure: nothing is written
    }
    // The whole store goes to a file beside the old one, which is replaced only once the new one
    // is complete: a failure at any point leaves the previous store as it was.
    WriteFile(&FileSpec);
    if (ErrorPending()) {
        DV_REPORT(2);
        // The file's name, not its path; below it, the category and why.
        TellSaveFailed(std::string("Error saving local DB ") + FileSpec.name + NotSavedLine(SavedWhat()));
    }
    return Pending();
}

// ---------------------------------------------------------------------------------------------
// The group as a whole

namespace {

// The visitor of one kind over every open document of the store's group.
template <class V> void VisitGroup(DVPrjData* prj, int32_t groupId)
{
    DVApp* app = GetDVApp();
    if (app == nullptr || prj == nullptr)
        return;
    V visitor(prj->GetDataSourceName(), prj->GetProject(), groupId);
    app->ForEachDocument(visitor);
}

}  // namespace

// The group's drawings and its store go to disk as one set (ReplaceFile's save set): every other
// program sees all of them as saved or all as before. The set's journal lies beside the store's
// file; what a save killed among its renames left is finished here first, under the group's
// reservation, as it is before the store is read. A save that fails leaves every file as it was
// and the saved documents changed again, so that nothing is taken for saved.
void DVLclDBData::SaveAsOneSet(DVPrjData& prj, int32_t groupId)
{
    DVApp* app = GetDVApp();
    const std::string journal = JournalPath(prj, groupId);
    if (!FinishSavedSet(prj, groupId)) {
        NoteFileFault(journal.c_str(), strerror(errno));
        DV_FAIL_ERRNO(kErrIO);
        return;
    }
    DVSaveGroupDocVisitor save(prj.GetDataSourceName(), prj.GetProject(), groupId);
    const int32_t changes = ChangeCount;
    BeginReplaceSet();
    if (app != nullptr)
        app->ForEachDocument(save);
    if (!ErrorPending() && ChangeCount > 0)
        DoSave();
    // The set's journal and renames go where its files were written, and only while the data
    // source stands there as opened.
    if (!ErrorPending() && !prj.InPlace())
        DV_FAIL(kErrIO);
    if (ErrorPending()) {
        AbandonReplaceSet();
    } else {
        const ReplaceFileResult r = CommitReplaceSet(journal.c_str());
        if (r != ReplaceFileResult::kDone && r != ReplaceFileResult::kNotDurable) {
            NoteFileFault(journal.c_str(), ReplaceFileFailure(errno).c_str());
            DV_FAIL_ERRNO(kErrIO);
        }
    }
    if (ErrorPending()) {
        save.MarkChangedAgain();
        if (changes > 0)
            SetChangeCount(changes);
    }
}

// The user is told once (by the program that finishes them) which documents a save that was cut
// short had not yet put in place: they now hold what that save wrote. A save that this program
// cannot finish is said in a box: whose save it was (the owner of its journal) and why.
bool DVLclDBData::FinishSavedSet(DVPrjData& prj, int32_t groupId)
{
    std::vector<std::string> finished;
    const std::string journal = JournalPath(prj, groupId);
    const bool ok = RecoverReplaceSet(journal.c_str(), &finished);
    const int err = errno;
    if (!finished.empty())
        TellFinishedSave(prj, groupId, finished);
    if (ok)
        RemoveLeftoversOfSet(prj, groupId);
    // A journal that is no plain file (a link or a pipe put in its place) was refused by name where
    // it was met, in a box and on the console: no save of anybody's waits there to be finished.
    struct stat st;
    if (!ok && lstat(journal.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return ok;
    if (!ok) {
        std::string owner = FileOwnerName(journal.c_str());
        if (owner.empty())
            owner = "another program";
        const std::string line = "Cannot finish the interrupted save of category \"" +
                                 GroupName(prj, groupId, "") + "\" that " + owner + " began: " + journal + ": " +
                                 strerror(err) + ". Ask " + owner + " to open the category.";
        ConsolePutLineOrHold(line.c_str());
        xvt_dm_post_error("%s", line.c_str());
    }
    return ok;
}

bool DVLclDBData::SavedSetWaits(DVPrjData& prj, int32_t groupId)
{
    struct stat st;
    return lstat(JournalPath(prj, groupId).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A save of the set killed before its journal was whole leaves the temporaries of its files and of
// the journal, which a later save of the same file removes only when it rewrites that file: they
// go at the next opening or save of the group by their owner, once no journal names them. Only
// this account's own are removed.
void DVLclDBData::RemoveLeftoversOfSet(DVPrjData& prj, int32_t groupId)
{
    RemoveLeftoverTemporaries(JournalPath(prj, groupId).c_str());
    std::vector<int32_t> ids{groupId};
    DVDocRecCol docs;
    // Only tidying: another program that holds the data source is not asked about.
    DVLockWaitFor unasked(DataSourceWaitedFor(prj.GetDataSourceName()), /*ask=*/false);
    if (!ErrorPending() && prj.GetDocs(docs, groupId) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    for (int32_t i = 0; i < docs.Count(); ++i)
        if (const DVObjRecData* d = AsRecord(docs.RefAt(i)))
            ids.push_back(d->GetObjId());
    docs.Clear();
    for (int32_t id : ids) {
        FILE_SPEC spec;
        prj.RecordFileSpec(id, &spec);
        RemoveLeftoverTemporaries((std::string(spec.dir.path) + "/" + spec.name).c_str());
    }
}

std::string DVLclDBData::GroupName(DVPrjData& prj, int32_t groupId, const std::string& otherwise)
{
    RefCntObj group;
    if (!ErrorPending() && prj.FindObj(group, groupId, kObjTypeDocGrp) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
    return g != nullptr ? QuotedName(g->GrpName.CStr()) : otherwise;
}

void DVLclDBData::TellFinishedSave(DVPrjData& prj, int32_t groupId, const std::vector<std::string>& files)
{
    FILE_SPEC spec;
    prj.RecordFileSpec(groupId, &spec);
    const std::string storeFile = spec.name;
    DVDocRecCol docs;
    // The names come from the records; a listing that fails leaves the files' own names, and its
    // failure is not the caller's.
    const std::string groupName = GroupName(prj, groupId, storeFile);
    if (!ErrorPending() && prj.GetDocs(docs, groupId) != 0) {
        DV_REPORT(2);
        gError.Clear();
    }
    std::string names;
    for (const std::string& file : files) {
        std::string name = "\"" + file + "\"";
        if (file == storeFile) {
            name = "the category's store";
        } else {
            for (int32_t i = 0; i < docs.Count(); ++i) {
                DVDocRecData* d = docs.At(i);
                prj.RecordFileSpec(d->GetObjId(), &spec);
                if (file == spec.name)
                    name = "\"" + QuotedName(d->DocName.CStr()) + "\"";
            }
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    const std::string line = "Completed the interrupted save of category \"" + groupName + "\": " + names + ".";
    ConsolePutLineOrHold(line.c_str());
    docs.Clear();
}

std::string DVLclDBData::JournalPath(DVPrjData& prj, int32_t groupId)
{
    FILE_SPEC spec;
    prj.RecordFileSpec(groupId, &spec);
    return std::string(spec.dir.path) + "/" + spec.name + ".jnl";
}

int DVLclDBData::SaveGroup(bool forCheckIn)
{
    DVPrjData* prj = GetProjectData();
    auto* g = dynamic_cast<DVDocGrpRecData*>(group_.Get());
    if (prj == nullptr || g == nullptr)
        return 0;
    // Keeps this store alive while the visitors save documents that hold it.
    RefCntObj self(static_cast<DVRefCntData*>(this));
    int result = 0;
    groupDeleted_ = false;
    ClearFileFault();
    const int32_t entry = Pending();
    if (!forCheckIn && entry == 0 && !HoldsChanges()) {
        // Nothing to save (the group only viewed, or saved already): it is only looked at whether
        // another user deleted it. A data source out of reach, or another program holding the
        // category, loses nothing here and is neither waited for beyond a moment nor told.
        DVLockWaitFor unasked(DataSourceWaitedFor(prj->GetDataSourceName()), /*ask=*/false);
        if (prj->Begin() == 0)
            groupDeleted_ = !prj->Reserve(group_) && prj->RecordGone();
        prj->End();
        gError.Clear();
        ClearFileFault();
        if (!groupDeleted_)
            return 0;
        prj->TellNotReserved(group_);
        return 1;
    }
    if (prj->Begin() == 0) {
        bool reserved = prj->ReserveAsking(group_);
        // The group's record names the store's sessions before any file is written; that commit
        // ends the reservation, which the files are saved under again.
        int named = 0;
        if (reserved && g->IsCheckedOutByMe() && (named = NameSessions(*prj)) > 0)
            reserved = prj->ReserveAsking(group_);
        if (named < 0) {
            // told below
        } else if (!reserved) {
            groupDeleted_ = prj->RecordGone();
            prj->TellNotReserved(group_);
            result = 1;
        } else if (g->IsCheckedOutByMe()) {
            SaveAsOneSet(*prj, g->GetObjId());
        }
    }
    // End rolls back and clears what is pending; the failure is remembered for the message. A
    // wait for another program that the user cancelled (the category's reservation among them,
    // which leaves nothing pending) fails the save as well.
    const bool failed = entry != 0 || ErrorPending() || LockWaitCancelled();
    {
        // The files saved stand: the session that held the category for them ends unasked.
        std::optional<DVChangeStands> saved;
        if (!failed)
            saved.emplace(DataSourceWaitedFor(prj->GetDataSourceName()));
        prj->End();
    }
    if (failed || ErrorPending()) {
        if (ErrorPending())
            DV_REPORT(2);
        gError.Clear();
        // A wait for another program that the user cancelled is the box's whole story, and why
        // the changes are not saved where the end of the run names them.
        if (LockWaitCancelled()) {
            NoteLockWaitCancelled();
            TellSaveFailed(LockWaitGaveUpLine(forCheckIn ? "Check In of category \"" + ShownName() + "\" was not done"
                                                         : SavedWhat() + " was not saved"));
        } else {
            TellSaveFailed("Error saving document group." + NotSavedLine(SavedWhat()));
        }
        result = 1;
    }
    return result;
}

bool DVLclDBData::HoldsChanges()
{
    if (ReadOnly)
        return false;
    if (ChangeCount > 0)
        return true;
    DVPrjData* prj = GetProjectData();
    DVApp* app = GetDVApp();
    if (prj == nullptr || app == nullptr)
        return false;
    DVGroupChangesVisitor changed(prj->GetDataSourceName(), prj->GetProject(), GetGroupId());
    app->ForEachDocument(changed);
    return changed.Found();
}

void DVLclDBData::RevertGroup()
{
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return;
    RefCntObj self(static_cast<DVRefCntData*>(this));
    const int32_t groupId = GetGroupId();
    bool failed = false;
    if (prj->Begin() == 0) {
        const int reserved = prj->ReserveCategory(group_);
        if (reserved == 0) {
            failed = prj->RecordGone();   // nothing is left to reread: the windows close
            prj->TellNotReserved(group_);
        } else if (reserved < 0) {
            failed = true;
        } else {
            VisitGroup<DVClearGroupHistoryVisitor>(prj, groupId);
            VisitGroup<DVFreeGroupDocVisitor>(prj, groupId);
            Reload();
            failed = ErrorPending();
            if (!failed) {
                VisitGroup<DVReloadGroupDocVisitor>(prj, groupId);
                failed = ErrorPending();
            }
            if (!failed && !ReadOnly)
                SyncExportedObjects();
        }
    }
    prj->End();
    if (failed) {
        VisitGroup<DVCloseGroupDocVisitor>(prj, groupId);
        gError.Clear();
    }
}

int32_t DVLclDBData::SyncExportedObjects()
{
    ConsolePrintf("Syncing exported objects with project database...\n");
    DVPrjData* prj = GetProjectData();
    if (prj == nullptr)
        return Pending();
    if (prj->Begin() == 0 && mngr_ != nullptr) {
        struct SyncEach : DVLclObjFunctor {
            DVLclObjMngr* mngr;
            bool Apply(DVLclObj* obj) override { return mngr->SyncObj(obj); }
        } sync;
        sync.mngr = mngr_;
        mngr_->ForEach(sync);

        DVExpObjRecCol records;
        if (prj->GetExpObjsOfGroup(records, GetGroupId()) == 0) {
            records.BuildIndex();
            for (int i = 0; i < records.Count() && !ErrorPending(); ++i) {
                RefCntObj handle = records.RefAt(i);
                auto* r = dynamic_cast<DVExpObjRecData*>(handle.Get());
                if (r == nullptr)
                    continue;
                DVLclObj* o = mngr_ != nullptr ? mngr_->FindByLclId(r->LclId) : nullptr;
                if (o != nullptr && o->Access == DVLclObj::kAccessExported && o->MatchesExpObj(*r))
                    continue;
                ConsolePrintf("Deleting: ");
                r->Dump();
                prj->DeleteObj(handle);
            }
        }
        records.Clear();
    }
    prj->End();
    return Pending();
}

bool DVLclObjMngr::SyncObj(DVLclObj* obj)
{
    if (obj == nullptr || obj->Access != DVLclObj::kAccessExported)
        return true;
    DVPrjData* prj = obj->GetPrjData();
    if (obj->ExpId == 0) {
        obj->Export();
        ConsolePrintf("Create: ");
        obj->Dump();
    } else if (prj != nullptr) {
        RefCntObj handle = prj->ReloadObj(obj->ExpId, kObjTypeExpObj);
        auto* r = dynamic_cast<DVExpObjRecData*>(handle.Get());
        if (r == nullptr) {
            // Gone from the database: made again under the same ObjId, which the record carries.
            obj->Export();
            ConsolePrintf("Create: ");
            obj->Dump();
        } else if (!obj->MatchesExpObj(*r)) {
            obj->UpdateExport();
            ConsolePrintf("Update: ");
            obj->Dump();
        }
    }
    if (ErrorPending()) {
        DV_REPORT(2);
        gError.Clear();
    }
    return true;
}
