// Project records: the five kinds of record of a project database, the typed collections in which
// queries hand them out, and the record cache through which one project-data object keeps at most
// one in-memory object per stored record.
//
// Stored form (the record database's coding stream; binary coding shown, every integer of whatever
// width 4 bytes big-endian, a string a 4-byte length, -1 for none, then its characters):
//
//   type          fields after ObjType (short) and ObjId (long), in order
//   30006 Prj     PrjName string, PrjType short
//   30004 PrjEnt  PrjId long, GrpId long
//   30005 DocGrp  ParId long, GrpName string, GrpType short, Owner string[, StoreSessionId long]
//   30001 Doc     DocName string, DocType short, GrpId long
//   30002 ExpObj  ExpName string, ExpType short, GrpId long, LclId long, Attr0 long
//
// RecNum is not stored: it is the position of the record's entry in the index file.
//
// A DocGrp record ends with StoreSessionId only when it is known (not 0): the highest session id
// that the group's store may hold, kept where the ids in use can be told without loading the
// store. A record without it (written before, or by an older program) reads as 0, and older
// programs read the fields before it as they always did.
//
// Cache membership: a record is in at most one DVRsrcMngr, filed under the ObjId it had when it
// was added (its cache key). Changing the ObjId of a cached record (SetObjId) files it again under
// the new id, and a record leaves its cache by identity, so a record whose id changed can never
// leave a dangling link behind.
#pragma once

#include <cstdint>

#include "foundation/dbase.h"
#include "foundation/dvstring.h"
#include "foundation/refcnt.h"
#include "framework/indcol.h"
#include "persistence/zzarray.h"
#include "persistence/zzobj.h"
#include "platform/toolkit/toolkit.h"

class DVRsrcMngr;
class DVPrjData;

// Record types (ObjType). 30003 is the type code of the project-data object itself.
enum DVObjRecType : int16_t {
    kObjTypeDoc = 30001,
    kObjTypeExpObj = 30002,
    kObjTypePrjData = 30003,
    kObjTypePrjEntry = 30004,
    kObjTypeDocGrp = 30005,
    kObjTypePrj = 30006,
};

class DVObjRecData : public DVDbRecord, public DVRefCntData {
public:
    ZZ_PERSISTENT(DVObjRecData, 18)
    ZZ_STATIC_TYPE(DVObjRecData)
    static void ZZparts(ZZpartRecorder&, const DVObjRecData*) {}
    static void ZZfields(ZZfieldVisitor&, DVObjRecData&) {}
    explicit DVObjRecData(ZZregTag) { ZZrecordLayout(this); }

    explicit DVObjRecData(int16_t type = 0);
    DVObjRecData(const DVObjRecData&) = delete;
    DVObjRecData& operator=(const DVObjRecData&) = delete;
    // Leaves its cache first.
    ~DVObjRecData() override;

    // ---- identity (DVRefCntData)
    int32_t ObjId() override { return objId_; }
    int16_t ObjType() override { return objType_; }
    void Dump() override;

    // ---- stored form
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;

    // A cached record is filed again under the new id.
    void SetObjId(int32_t id);
    int32_t GetObjId() const { return objId_; }
    int16_t GetObjType() const { return objType_; }
    DVRsrcMngr* GetCache() const { return aZZfDVRsrc2HashTbl; }
    int32_t GetCacheKey() const { return cacheKey_; }

private:
    friend class DVRsrcMngr;

    int16_t objType_;

public:
    // organisation members: the cache that holds the record (DVRsrc2HashTbl) and the next record
    // of the same bucket (DVRsrcHashTbl); both null while the record is in no cache
    DVRsrcMngr* aZZfDVRsrc2HashTbl;
    DVObjRecData* aZZfDVRsrcHashTbl;
    static constexpr auto ZZfirstPtr = &DVObjRecData::aZZfDVRsrc2HashTbl;

private:
    int32_t objId_ = 0;
    int32_t cacheKey_ = 0;   // the id under which the record is filed in its cache
};

class DVPrjRecData : public DVObjRecData {
public:
    DVPrjRecData() : DVObjRecData(kObjTypePrj) {}
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;
    void Dump() override;

    // The project's name as the project list and the project manager's title show it (QuotedName,
    // whole), whatever the record holds (PrjName).
    DVString ShownName() const;

    DVString PrjName;
    int16_t PrjType = 0;
};

class DVPrjEntryData : public DVObjRecData {
public:
    DVPrjEntryData() : DVObjRecData(kObjTypePrjEntry) {}
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;
    void Dump() override;

    int32_t PrjId = 0;
    int32_t GrpId = 0;
};

class DVDocGrpRecData : public DVObjRecData {
public:
    DVDocGrpRecData() : DVObjRecData(kObjTypeDocGrp) {}
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;
    void Dump() override;

    bool IsCheckedOut() const { return Owner.Length() > 0; }
    // The category's name as the project manager and the titles show it (QuotedName, whole): as
    // the rule of names makes it, its lines joined by blanks, whatever the record holds (GrpName).
    DVString ShownName() const;
    // Both need the application's user name; without one they are false.
    bool IsCheckedOutByMe() const;
    bool IsCheckedOutByOther() const;

    int32_t ParId = 0;
    DVString GrpName;
    int16_t GrpType = 0;
    DVString Owner;
    // The highest session id that the group's store may hold; 0 while it is not known.
    int32_t StoreSessionId = 0;
};

class DVDocRecData : public DVObjRecData {
public:
    DVDocRecData() : DVObjRecData(kObjTypeDoc) {}
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;
    void Dump() override;

    // The document's name as the document list and the titles show it (QuotedName, whole),
    // whatever the record holds (DocName).
    DVString ShownName() const;

    DVString DocName;
    int16_t DocType = 0;
    int32_t GrpId = 0;
};

class DVExpObjRecData : public DVObjRecData {
public:
    DVExpObjRecData() : DVObjRecData(kObjTypeExpObj) {}
    void ReadFields(DVStream& stream) override;
    void WriteFields(DVStream& stream) override;
    void Dump() override;

    DVString ExpName;
    int16_t ExpType = 0;
    int32_t GrpId = 0;
    int32_t LclId = 0;
    int32_t Attr0 = 0;
};

// The record of a handle as a record, or null.
inline DVObjRecData* AsRecord(const RefCntObj& handle) { return dynamic_cast<DVObjRecData*>(handle.Get()); }

// ---------------------------------------------------------------------------------------------
// Typed collections: every item owns one heap-allocated record handle.

class DVRecCol : public DVRefCntObjCol {
public:
    // Releases every record it holds (a pending code survives).
    ~DVRecCol() override;
    // Takes a new handle to record at the end; answers the pending code.
    int32_t AppendRecord(const RefCntObj& record);
    // A new string list of the name of every record in index order, as a list shows it (QuotedName,
    // whole; the caller destroys it); null when it cannot be made.
    SLIST MakeNameList();
    virtual const char* NameOf(DVRefCntData* record) = 0;

protected:
    DVObjRecData* RecordAt(int pos) const;
    // The pick-list dialog over list: a handle to the chosen record, empty on cancel or failure.
    RefCntObj SelectFrom(SLIST list, const char* emptyNote, const char* title);
    // Sorts the index array with cmp (nothing with fewer than two items or no index).
    void SortBy(int (*cmp)(const void*, const void*));
};

// The project records of a data source; the project list shows them sorted by name.
class DVPrjRecCol : public DVRecCol {
public:
    DVPrjRecCol();
    DVPrjRecData* At(int pos) const;
    const char* NameOf(DVRefCntData* record) override;
    void Sort() override;
};

class DVDocGrpRecCol : public DVRecCol {
public:
    DVDocGrpRecCol();
    DVDocGrpRecData* At(int pos) const;
    const char* NameOf(DVRefCntData* record) override;
    void Sort() override;
    // 0 GrpName; 1 GrpType, GrpName; 2 Owner, GrpType, GrpName; above 2 the order stays.
    void SetSortKey(uint8_t key);
    uint8_t GetSortKey() const { return sortKey_; }
    RefCntObj Select(SLIST list);

private:
    uint8_t sortKey_ = 0;
};

class DVDocRecCol : public DVRecCol {
public:
    explicit DVDocRecCol(uint8_t sortKey = 0);
    DVDocRecData* At(int pos) const;
    const char* NameOf(DVRefCntData* record) override;
    void Sort() override;
    // 0 DocName; 1 DocType, DocName; 2 ObjId; above 2 the order stays.
    void SetSortKey(uint8_t key);
    uint8_t GetSortKey() const { return sortKey_; }
    RefCntObj Select(SLIST list);

private:
    uint8_t sortKey_;
};

class DVExpObjRecCol : public DVRecCol {
public:
    DVExpObjRecCol();
    DVExpObjRecData* At(int pos) const;
    const char* NameOf(DVRefCntData* record) override;
    void Sort() override;
    RefCntObj Select(SLIST list);
};

// The project entries that the project-entry query put into a collection.
class DVPrjEntryCol : public DVRecCol {
public:
    const char* NameOf(DVRefCntData*) override { return ""; }
};
DVPrjEntryData* GetPrjEntryAt(const DVIndexedCol& col, int pos);

// ---------------------------------------------------------------------------------------------
// The record cache of one project-data object: 100 buckets chosen by HashIndex of the ObjId. It
// holds no reference; a record leaves it when its last handle goes.

class DVRsrcMngr {
public:
    ZZ_PERSISTENT(DVRsrcMngr, 17)
    ZZ_STATIC_TYPE(DVRsrcMngr)
    static void ZZparts(ZZpartRecorder&, const DVRsrcMngr*) {}
    static void ZZfields(ZZfieldVisitor&, DVRsrcMngr&) {}
    explicit DVRsrcMngr(ZZregTag) { ZZrecordLayout(this); }

    enum { kBuckets = 100 };

    // Out of memory for the table sets 20001.
    DVRsrcMngr();
    ~DVRsrcMngr();
    DVRsrcMngr(const DVRsrcMngr&) = delete;
    DVRsrcMngr& operator=(const DVRsrcMngr&) = delete;

    // 1 when added; 0 for an empty handle, a record already in a cache (the organisation's
    // diagnostic) or an id already cached.
    int Add(const RefCntObj& record);
    // A new handle to the cached record with that ObjId, or an empty one.
    RefCntObj Find(int32_t objId);
    void Remove(int32_t objId);
    // Takes this very record out (whatever its ObjId is now).
    void Unlink(DVObjRecData* record);
    void RemoveAll();
    // Re-reads every cached record through the project data; failures are reported and cleared.
    void ReadAll(DVPrjData& prj);
    void Dump();
    int32_t Count() const;

    ZZarray* AZZaDVRsrcHashTbl;   // the buckets
    static constexpr auto ZZfirstPtr = &DVRsrcMngr::AZZaDVRsrcHashTbl;
};

// Registers the record and cache classes with the persistence runtime.
void RegisterProjectRecordClasses();
