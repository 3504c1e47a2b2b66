/*
 * Defines the records read from a project database: a base object record (type and id) and the
 * project, project entry, document group, document and exported object records, each reading and
 * writing its own fields in a fixed order after the base ones. It also defines the typed
 * collections that hold handles to these records, sort their index array by a chosen key and offer
 * them for selection by name. DVRsrcMngr is a hash cache of records keyed by object id; its
 * buckets are rings linked through aZZfDVRsrcHashTbl and walked until the head comes round again.
 * A filed record points back at its cache through aZZfDVRsrc2HashTbl, so changing its id or
 * destroying it unlinks it first. In most paths, errors travel through gError and ErrorPending
 * rather than through return values.
 */
#include "repository/prjrec.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "framework/appl.h"
#include "framework/appldlg.h"
#include "persistence/zzhash.h"
#include "persistence/zzmsg.h"
#include "platform/os/utf8.h"
#include "repository/prjdb.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 21

namespace {

// Hashing and comparing use the record's cache key, which Add takes from objId_ when it files the
// record.
int CacheHash(DVObjRecData* r, int buckets) { return HashIndex(r->GetCacheKey(), buckets); }
int CacheCompare(DVObjRecData* a, DVObjRecData* b)
{
    // The table only needs equality, so any difference reads as 1 and these records cannot be
    // ordered by this function.
    return a->GetCacheKey() == b->GetCacheKey() ? 0 : 1;
}

ZZhashTable<DVRsrcMngr, DVObjRecData, &DVRsrcMngr::AZZaDVRsrcHashTbl, &DVObjRecData::aZZfDVRsrcHashTbl>
    DVRsrcHashTbl{"DVRsrcHashTbl", "DVObjRecData", &CacheHash, &CacheCompare};

// A short field is read as an integer and narrowed to 16 bits.
void ReadShort(DVStream& s, int16_t& value)
{
    // On a failed read or a pending error the caller's value is left as it was, so callers pass
    // the current field value as the default.
    long v = 0;
    if (s.Read(v) > 0 && !ErrorPending())
        value = static_cast<int16_t>(v);
}

void ReadLong(DVStream& s, int32_t& value)
{
    long v = 0;
    if (s.Read(v) > 0 && !ErrorPending())
        value = static_cast<int32_t>(v);
}

// A stored null string (-1) reads back as the empty name; names are never written as null.
void ReadName(DVStream& s, DVString& value)
{
    // The text read here is released with delete[] whatever the outcome, null included.
    char* text = nullptr;
    s.Read(text);
    if (!ErrorPending())
        value = DVString(text != nullptr ? text : "");
    delete[] text;
}

const char* UserName()
{
    DVApp* app = GetDVApp();
    // Null when there is no application object, and then both check-out tests answer false.
    return app != nullptr ? app->GetUserName() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVObjRecData

DVObjRecData::DVObjRecData(int16_t type) : objType_(type)
{
    // The record number is zero until one is assigned.
    SetRecNum(0);
    ZZconstructed(this);
}

DVObjRecData::~DVObjRecData()
{
    // A record still filed in a cache is unlinked before it is destroyed, so the ring is left with
    // no dangling pointer.
    if (aZZfDVRsrc2HashTbl != nullptr)
        aZZfDVRsrc2HashTbl->Unlink(this);
    ZZdestructed(this);
}

void DVObjRecData::SetObjId(int32_t id)
{
    // The same id needs no refiling.
    if (id == objId_)
        return;
    // A record outside every cache just takes the new id in place.
    DVRsrcMngr* cache = aZZfDVRsrc2HashTbl;
    if (cache == nullptr) {
        objId_ = id;
        return;
    }
    // Filed again under the new id; the handle keeps the record alive meanwhile.
    RefCntObj self(this);
    cache->Unlink(this);
    objId_ = id;
    cache->Add(self);
}

void DVObjRecData::ReadFields(DVStream& s)
{
    int16_t type = objType_;
    ReadShort(s, type);
    int32_t id = objId_;
    ReadLong(s, id);
    // The id is set through SetObjId, so a cached record is refiled under the new key.
    if (!ErrorPending())
        SetObjId(id);
}

void DVObjRecData::WriteFields(DVStream& s)
{
    // Written in the same order ReadFields reads: type, then id; each derived record writes its
    // own fields after these.
    s.Write(static_cast<short>(objType_));
    s.Write(static_cast<long>(objId_));
}

void DVObjRecData::Dump()
{
    DVRefCntData::Dump();
    // Printed as eight hex digits of the 32-bit value; for example, -1 shows as 0xFFFFFFFF.
    ConsolePrintf("RecNum=0x%08lX\n", static_cast<unsigned long>(static_cast<uint32_t>(GetRecNum())));
}

void DVPrjRecData::ReadFields(DVStream& s)
{
    DVObjRecData::ReadFields(s);
    ReadName(s, PrjName);
    ReadShort(s, PrjType);
}

void DVPrjRecData::WriteFields(DVStream& s)
{
    DVObjRecData::WriteFields(s);
    s.Write(PrjName.CStr());
    s.Write(static_cast<short>(PrjType));
}

void DVPrjRecData::Dump()
{
    DVObjRecData::Dump();
    ConsolePrintf("  DVPrjRecData: PrjName=%s PrjType=%05ld\n", QuotedHeld(PrjName.CStr()).c_str(),
                  static_cast<long>(PrjType));
}

// The whole name is quoted for display, in the same form MakeNameList puts into a list.
DVString DVPrjRecData::ShownName() const { return DVString(QuotedName(PrjName.CStr(), kWholeName).c_str()); }

void DVPrjEntryData::ReadFields(DVStream& s)
{
    DVObjRecData::ReadFields(s);
    ReadLong(s, PrjId);
    ReadLong(s, GrpId);
}

void DVPrjEntryData::WriteFields(DVStream& s)
{
    DVObjRecData::WriteFields(s);
    s.Write(static_cast<long>(PrjId));
    s.Write(static_cast<long>(GrpId));
}

void DVPrjEntryData::Dump()
{
    DVObjRecData::Dump();
    ConsolePrintf("  DVPrjEntryData: PrjId=%06ld GrpId=%06ld\n", static_cast<long>(PrjId),
                  static_cast<long>(GrpId));
}

void DVDocGrpRecData::ReadFields(DVStream& s)
{
    DVObjRecData::ReadFields(s);
    ReadLong(s, ParId);
    ReadName(s, GrpName);
    ReadShort(s, GrpType);
    ReadName(s, Owner);
    // StoreSessionId is an optional trailing field; it is reset first so that a shorter record
    // without it reads as 0.
    StoreSessionId = 0;
    // The field is read only if bytes remain in the stream after Owner.
    if (!ErrorPending() && s.GetPosition() < s.GetSize())
        ReadLong(s, StoreSessionId);
}

void DVDocGrpRecData::WriteFields(DVStream& s)
{
    DVObjRecData::WriteFields(s);
    s.Write(static_cast<long>(ParId));
    s.Write(GrpName.CStr());
    s.Write(static_cast<short>(GrpType));
    s.Write(Owner.CStr());
    // A zero is not written at all, and the reader turns a missing field back into 0, so both
    // cases read back the same.
    if (StoreSessionId != 0)
        s.Write(static_cast<long>(StoreSessionId));
}

void DVDocGrpRecData::Dump()
{
    DVObjRecData::Dump();
    ConsolePrintf("  DVDocGrpRecData: ParId=%06ld GrpName=%s GrpType=%05ld Owner=%s\n", static_cast<long>(ParId),
                  QuotedHeld(GrpName.CStr()).c_str(), static_cast<long>(GrpType),
                  QuotedText(Owner.CStr()).c_str());
}

DVString DVDocGrpRecData::ShownName() const { return DVString(QuotedName(GrpName.CStr(), kWholeName).c_str()); }

bool DVDocGrpRecData::IsCheckedOutByMe() const
{
    const char* user = UserName();
    // Only an exact, case-sensitive match between Owner and the current user name counts as mine.
    return user != nullptr && strcmp(Owner.CStr(), user) == 0;
}

bool DVDocGrpRecData::IsCheckedOutByOther() const
{
    const char* user = UserName();
    // Unlike IsCheckedOutByMe, this test also needs IsCheckedOut to be true.
    return user != nullptr && IsCheckedOut() && strcmp(Owner.CStr(), user) != 0;
}

void DVDocRecData::ReadFields(DVStream& s)
{
    DVObjRecData::ReadFields(s);
    ReadName(s, DocName);
    ReadShort(s, DocType);
    ReadLong(s, GrpId);
}

void DVDocRecData::WriteFields(DVStream& s)
{
    DVObjRecData::WriteFields(s);
    s.Write(DocName.CStr());
    s.Write(static_cast<short>(DocType));
    s.Write(static_cast<long>(GrpId));
}

void DVDocRecData::Dump()
{
    DVObjRecData::Dump();
    ConsolePrintf("  DVDocRecData: DocName=%s DocType=%05ld GrpId=%06ld\n", QuotedHeld(DocName.CStr()).c_str(),
                  static_cast<long>(DocType), static_cast<long>(GrpId));
}

DVString DVDocRecData::ShownName() const { return DVString(QuotedName(DocName.CStr(), kWholeName).c_str()); }

void DVExpObjRecData::ReadFields(DVStream& s)
{
    DVObjRecData::ReadFields(s);
    ReadName(s, ExpName);
    ReadShort(s, ExpType);
    ReadLong(s, GrpId);
    ReadLong(s, LclId);
    ReadLong(s, Attr0);
}

void DVExpObjRecData::WriteFields(DVStream& s)
{
    DVObjRecData::WriteFields(s);
    s.Write(ExpName.CStr());
    s.Write(static_cast<short>(ExpType));
    s.Write(static_cast<long>(GrpId));
    s.Write(static_cast<long>(LclId));
    s.Write(static_cast<long>(Attr0));
}

void DVExpObjRecData::Dump()
{
    DVObjRecData::Dump();
    ConsolePrintf("  DVExpObjRecData: ExpName=%s ExpType=%05ld GrpId=%06ld LclId=%06ld Attr0=%ld\n",
                  QuotedHeld(ExpName.CStr()).c_str(), static_cast<long>(ExpType), static_cast<long>(GrpId),
                  static_cast<long>(LclId), static_cast<long>(Attr0));
}

// ---------------------------------------------------------------------------------------------
// Typed collections

DVRecCol::~DVRecCol()
{
    // The pending error is set aside so that Clear runs on a clean state, then restored so that
    // destroying a collection does not swallow the caller's error.
    int32_t code = gError.GetCode();
    gError.Clear();
    Clear();
    if (code != 0)
        gError.SetCode(code);
}

int32_t DVRecCol::AppendRecord(const RefCntObj& record)
{
    // A pending error stops the append and is returned as the result.
    if (ErrorPending())
        return gError.GetCode();
    // Each item owns its own heap copy of the handle, which keeps the record referenced while it
    // stays in the collection.
    auto* handle = new (std::nothrow) RefCntObj(record);
    auto* item = handle != nullptr ? new DVItemOnCol(handle) : nullptr;
    // If the handle cannot be allocated, the result is an out-of-memory error code.
    if (item == nullptr) {
        delete handle;
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    return Append(item);
}

SLIST DVRecCol::MakeNameList()
{
    SLIST list = xvt_slist_create();
    if (list == nullptr)
        return nullptr;
    // Names follow the index order that RefAt also uses, so list row i is RefAt(i).
    if (!HasIndex())
        BuildIndex();
    for (int i = 0; i < Count(); ++i) {
        RefCntObj r = RefAt(i);
        const std::string name = QuotedName(NameOf(r.Get()), kWholeName);
        // If any add fails, the partly built list is destroyed and null is returned.
        if (!xvt_slist_add_at_elt(list, nullptr, name.c_str(), 0)) {
            xvt_slist_destroy(list);
            return nullptr;
        }
    }
    return list;
}

DVObjRecData* DVRecCol::RecordAt(int pos) const
{
    void* data = nullptr;
    if (!DataAt(&data, pos) || data == nullptr)
        return nullptr;
    // Each element's data is the heap handle made in AppendRecord, and AsRecord gets the record
    // from it.
    return AsRecord(*static_cast<RefCntObj*>(data));
}

RefCntObj DVRecCol::SelectFrom(SLIST list, const char* emptyNote, const char* title)
{
    RefCntObj result;
    // An empty collection shows emptyNote and returns an empty handle without presenting the list.
    if (Count() == 0) {
        xvt_dm_post_note("%s", emptyNote);
        return result;
    }
    if (list != nullptr) {
        if (!HasIndex())
            BuildIndex();
        // A result of -1 means nothing was chosen, and the returned handle stays empty.
        int chosen = SelectFromList(list, title, nullptr, 0);
        if (chosen != -1)
            result = RefAt(chosen);
    }
    // Errors raised during selection are reported at debug level and cleared, never handed to the
    // caller.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
    }
    return result;
}

namespace {

// The record of an index-array element (an item whose data is a record handle), or null.
DVObjRecData* ItemRecord(const void* element)
{
    // The comparators receive pointers to slots of the index array, hence the extra dereference.
    auto* item = *static_cast<DVItemOnCol* const*>(element);
    if (item == nullptr || item->Data == nullptr)
        return nullptr;
    return AsRecord(*static_cast<RefCntObj*>(item->Data));
}

// A record of another type yields null, which the comparators treat as an empty name or a zero.
template <class R> R* Rec(const void* element) { return dynamic_cast<R*>(ItemRecord(element)); }

int CmpName(const DVString* a, const DVString* b)
{
    // A missing record compares as the empty name.
    static const DVString empty;
    return (a != nullptr ? *a : empty).CompareNoCase(b != nullptr ? *b : empty);
}

// A three-way comparison avoids subtraction, which could overflow for values far apart, such as
// INT32_MIN and 1.
int CmpNum(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int CmpPrjName(const void* x, const void* y)
{
    auto *a = Rec<DVPrjRecData>(x), *b = Rec<DVPrjRecData>(y);
    return CmpName(a ? &a->PrjName : nullptr, b ? &b->PrjName : nullptr);
}

int CmpGrp0(const void* x, const void* y)
{
    auto *a = Rec<DVDocGrpRecData>(x), *b = Rec<DVDocGrpRecData>(y);
    return CmpName(a ? &a->GrpName : nullptr, b ? &b->GrpName : nullptr);
}

int CmpGrp1(const void* x, const void* y)
{
    auto *a = Rec<DVDocGrpRecData>(x), *b = Rec<DVDocGrpRecData>(y);
    // Ties on type fall back to the name, so key 1 orders by type, then name.
    int c = CmpNum(a ? a->GrpType : 0, b ? b->GrpType : 0);
    return c != 0 ? c : CmpGrp0(x, y);
}

int CmpGrp2(const void* x, const void* y)
{
    auto *a = Rec<DVDocGrpRecData>(x), *b = Rec<DVDocGrpRecData>(y);
    // Key 2 orders by owner, then type, then name.
    int c = CmpName(a ? &a->Owner : nullptr, b ? &b->Owner : nullptr);
    return c != 0 ? c : CmpGrp1(x, y);
}

int CmpDoc0(const void* x, const void* y)
{
    auto *a = Rec<DVDocRecData>(x), *b = Rec<DVDocRecData>(y);
    return CmpName(a ? &a->DocName : nullptr, b ? &b->DocName : nullptr);
}

int CmpDoc1(const void* x, const void* y)
{
    auto *a = Rec<DVDocRecData>(x), *b = Rec<DVDocRecData>(y);
    int c = CmpNum(a ? a->DocType : 0, b ? b->DocType : 0);
    return c != 0 ? c : CmpDoc0(x, y);
}

int CmpDoc2(const void* x, const void* y)
{
    auto *a = Rec<DVDocRecData>(x), *b = Rec<DVDocRecData>(y);
    // Documents under key 2 are ordered by object id alone; equal ids keep the query's order
    // because the sort is stable.
    return CmpNum(a ? a->GetObjId() : 0, b ? b->GetObjId() : 0);
}

int CmpExpName(const void* x, const void* y)
{
    auto *a = Rec<DVExpObjRecData>(x), *b = Rec<DVExpObjRecData>(y);
    return CmpName(a ? &a->ExpName : nullptr, b ? &b->ExpName : nullptr);
}

}  // namespace

void DVRecCol::SortBy(int (*cmp)(const void*, const void*))
{
    // Only the array of item pointers is reordered, and RefAt and MakeNameList read rows in that
    // order.
    DVItemOnCol** index = IndexArray();
    if (Count() < 2 || index == nullptr || cmp == nullptr)
        return;
    // Stable, so that equal elements keep the order in which the query found them.
    std::stable_sort(index, index + Count(),
                     [cmp](DVItemOnCol* const& a, DVItemOnCol* const& b) { return cmp(&a, &b) < 0; });
}

DVPrjRecCol::DVPrjRecCol() { SetFlags(GetFlags() | kSortOnBuild); }
DVPrjRecData* DVPrjRecCol::At(int pos) const { return dynamic_cast<DVPrjRecData*>(RecordAt(pos)); }
const char* DVPrjRecCol::NameOf(DVRefCntData* record)
{
    auto* r = dynamic_cast<DVPrjRecData*>(record);
    return r != nullptr ? r->PrjName.CStr() : nullptr;
}
void DVPrjRecCol::Sort() { SortBy(&CmpPrjName); }

DVDocGrpRecCol::DVDocGrpRecCol() { SetFlags(GetFlags() | kSortOnBuild); }
DVDocGrpRecData* DVDocGrpRecCol::At(int pos) const { return dynamic_cast<DVDocGrpRecData*>(RecordAt(pos)); }
const char* DVDocGrpRecCol::NameOf(DVRefCntData* record)
{
    auto* r = dynamic_cast<DVDocGrpRecData*>(record);
    return r != nullptr ? r->GrpName.CStr() : nullptr;
}
void DVDocGrpRecCol::Sort()
{
    static int (*const cmps[])(const void*, const void*) = {&CmpGrp0, &CmpGrp1, &CmpGrp2};
    // A key above 2 leaves the current order unchanged.
    if (sortKey_ <= 2)
        SortBy(cmps[sortKey_]);
}
void DVDocGrpRecCol::SetSortKey(uint8_t key)
{
    // Setting a key re-sorts at once.
    sortKey_ = key;
    Sort();
}
RefCntObj DVDocGrpRecCol::Select(SLIST list)
{
    return SelectFrom(list, "There is no document group for selection", "Select Document Group");
}

// The document sort key is fixed at construction: 0 is name, 1 is type then name, and 2 is object
// id.
DVDocRecCol::DVDocRecCol(uint8_t sortKey) : sortKey_(sortKey) { SetFlags(GetFlags() | kSortOnBuild); }
DVDocRecData* DVDocRecCol::At(int pos) const { return dynamic_cast<DVDocRecData*>(RecordAt(pos)); }
const char* DVDocRecCol::NameOf(DVRefCntData* record)
{
    auto* r = dynamic_cast<DVDocRecData*>(record);
    return r != nullptr ? r->DocName.CStr() : nullptr;
}
void DVDocRecCol::Sort()
{
    static int (*const cmps[])(const void*, const void*) = {&CmpDoc0, &CmpDoc1, &CmpDoc2};
    if (sortKey_ <= 2)
        SortBy(cmps[sortKey_]);
}
void DVDocRecCol::SetSortKey(uint8_t key)
{
    sortKey_ = key;
    Sort();
}
RefCntObj DVDocRecCol::Select(SLIST list)
{
    return SelectFrom(list, "There is no document for selection", "Select Document");
}

DVExpObjRecCol::DVExpObjRecCol() { SetFlags(GetFlags() | kSortOnBuild); }
DVExpObjRecData* DVExpObjRecCol::At(int pos) const { return dynamic_cast<DVExpObjRecData*>(RecordAt(pos)); }
const char* DVExpObjRecCol::NameOf(DVRefCntData* record)
{
    auto* r = dynamic_cast<DVExpObjRecData*>(record);
    return r != nullptr ? r->ExpName.CStr() : nullptr;
}
void DVExpObjRecCol::Sort() { SortBy(&CmpExpName); }
RefCntObj DVExpObjRecCol::Select(SLIST list)
{
    return SelectFrom(list, "There is no exported object for selection", "Select an object");
}

// Reads a project entry from any indexed collection; dynamic_cast gives null for a record of
// another type.
DVPrjEntryData* GetPrjEntryAt(const DVIndexedCol& col, int pos)
{
    void* data = nullptr;
    if (!col.DataAt(&data, pos) || data == nullptr)
        return nullptr;
    return dynamic_cast<DVPrjEntryData*>(static_cast<RefCntObj*>(data)->Get());
}

// ---------------------------------------------------------------------------------------------
// DVRsrcMngr

DVRsrcMngr::DVRsrcMngr()
{
    ZZconstructed(this);
    // Form creates the bucket array; if AZZaDVRsrcHashTbl stays null, an out-of-memory error is
    // set and the cache stays empty, a case that Find, RemoveAll, ReadAll and Dump all check for.
    DVRsrcHashTbl.Form(this, kBuckets);
    if (AZZaDVRsrcHashTbl == nullptr)
        DV_FAIL(kErrOutOfMemory);
}

DVRsrcMngr::~DVRsrcMngr()
{
    // Every record is unlinked, clearing its back-pointer, before the buckets are freed, so no
    // record later tries to unlink itself from a cache that is gone.
    RemoveAll();
    DVRsrcHashTbl.Free(this);
    ZZdestructed(this);
}

int DVRsrcMngr::Add(const RefCntObj& handle)
{
    DVObjRecData* r = AsRecord(handle);
    if (r == nullptr)
        return 0;
    // The key is set only for a record not yet on a ring; a record already filed keeps the key it
    // was placed under.
    if (r->aZZfDVRsrcHashTbl == nullptr)
        r->cacheKey_ = r->objId_;
    if (!DVRsrcHashTbl.Add(this, r))
        return 0;
    // Once filed, the record points back at this cache, which its destructor and SetObjId rely on.
    r->aZZfDVRsrc2HashTbl = this;
    return 1;
}

RefCntObj DVRsrcMngr::Find(int32_t objId)
{
    if (AZZaDVRsrcHashTbl == nullptr)
        return RefCntObj();
    // Only the ring of objId's bucket is scanned, and the loop stops at null or when it comes back
    // to head.
    DVObjRecData* head = DVRsrcHashTbl.Slot(this, HashIndex(objId, AZZaDVRsrcHashTbl->slots));
    for (DVObjRecData* e = head; e != nullptr;) {
        // The match is on cacheKey_, the key the record was filed under, not on its current
        // objId_.
        if (e->cacheKey_ == objId)
            return RefCntObj(e);
        e = e->aZZfDVRsrcHashTbl;
        if (e == head)
            break;
    }
    return RefCntObj();
}

void DVRsrcMngr::Unlink(DVObjRecData* record)
{
    // Records filed in another cache, or in none, are ignored.
    if (record == nullptr || record->aZZfDVRsrc2HashTbl != this)
        return;
    DVRsrcHashTbl.Delete(this, record);
    record->aZZfDVRsrc2HashTbl = nullptr;
}

void DVRsrcMngr::Remove(int32_t objId)
{
    RefCntObj r = Find(objId);
    Unlink(AsRecord(r));
}

void DVRsrcMngr::RemoveAll()
{
    if (AZZaDVRsrcHashTbl == nullptr)
        return;
    for (int i = 0; i < AZZaDVRsrcHashTbl->slots; ++i) {
        // Each Unlink takes the current head out of the bucket, so the bucket is emptied one head
        // at a time.
        while (DVObjRecData* head = DVRsrcHashTbl.Slot(this, i))
            Unlink(head);
    }
}

int32_t DVRsrcMngr::Count() const
{
    int entries = 0;
    // Size reports the entry count through its out parameter.
    DVRsrcHashTbl.Size(this, &entries);
    return entries;
}

void DVRsrcMngr::ReadAll(DVPrjData& prj)
{
    if (AZZaDVRsrcHashTbl == nullptr)
        return;
    for (int i = 0; i < AZZaDVRsrcHashTbl->slots; ++i) {
        // The ring is walked through handles, so a read that refiles or drops a record cannot
        // leave the walk on a freed one; a refiled record may be met twice.
        std::vector<RefCntObj> ring;
        DVObjRecData* head = DVRsrcHashTbl.Slot(this, i);
        for (DVObjRecData* e = head; e != nullptr;) {
            ring.emplace_back(e);
            e = e->aZZfDVRsrcHashTbl;
            if (e == head)
                break;
        }
        // Each read error is reported at debug level and cleared, so the remaining records are
        // still read.
        for (RefCntObj& r : ring) {
            prj.ReadRecord(r);
            if (ErrorPending()) {
                DV_REPORT(kDebugHigh);
                gError.Clear();
            }
        }
    }
}

void DVRsrcMngr::Dump()
{
    ConsolePrintf("Resource manager objects:\n");
    if (AZZaDVRsrcHashTbl == nullptr)
        return;
    for (int i = 0; i < AZZaDVRsrcHashTbl->slots; ++i) {
        DVObjRecData* head = DVRsrcHashTbl.Slot(this, i);
        for (DVObjRecData* e = head; e != nullptr;) {
            // The walk stops when the ring comes back to head.
            e->Dump();
            e = e->aZZfDVRsrcHashTbl;
            if (e == head)
                break;
        }
    }
}

void RegisterProjectRecordClasses()
{
    static bool done = false;
    // Registration runs once per process, and later calls return at once.
    if (done)
        return;
    done = true;
    ZZregister<DVRsrcMngr>();
    ZZregister<DVObjRecData>();
}
