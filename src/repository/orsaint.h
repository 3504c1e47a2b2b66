// What the files of the data source and its connections (orsadb.h) share: the helpers that more
// than one of them uses. Each is defined once, beside the code it serves most.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/dbase.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "framework/dvdir.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"

class DVDataSourceIdentity;

namespace orsa {

constexpr int32_t kAllResults = 0x7FFFFFFF;

// ---- errors and files (orsadb.cpp)
void ReportAndClear();
void NameIn(DVFile& file, DIRECTORY* dir, const char* name);
void CloseKeeping(DVFile& file);
// Whether the data source as opened (identity; null: not known, nothing to judge) is still in place:
// without files, its folders and files at their paths; with files (open), that each is the one held
// under its name. False with the path at fault noted.
bool InPlace(const DVDataSourceIdentity* identity, std::initializer_list<DVFile*> open);

// ---- how ids are spelled (orsahex.cpp)
bool HexId(const char* eight, int32_t* id);
bool MadeHexFileNumber(const char* prefix, const char* name, int32_t* id);
bool RecordFileId(const char* name, int32_t* id);

// ---- ids (orsaids.cpp)
// The names that a reindex gives a file that it moves into the folder of unrecorded files where
// its own name is taken there: the name, then a point and a number from 1 to kAsideNames - 1.
constexpr int kAsideNames = 1000;

// ---- what the checks found (orsacheck.cpp)
void ReportDamagedRecords(DVORSARefusal& refusal, DVDbase& base, DVFile& index, DVFile& data,
                          const std::string& dataDamage);

// ---- how records are named to the user (orsanames.cpp)
std::string RecordKind(DVObjRecData* r);
std::string RecordName(DVObjRecData* r);
std::string RecordState(DVObjRecData* r);
std::string RecordWhat(DVObjRecData* r);
std::string ListOf(const std::vector<std::string>& items);
std::string Says(const std::string& name, const std::string& state, const std::string& otherName,
                 const std::string& otherState);
std::string RecordSays(DVObjRecData* r, DVObjRecData* other);

// ---- reading stored records
// Decodes only the leading ObjType of a stored record, and the ObjId after it: whether an entry
// holds an active record, of which type, and its id.
class DVRecTypeProbe : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        long v = 0;
        if (s.Read(v) > 0 && !ErrorPending())
            type = static_cast<int16_t>(v);
        if (!ErrorPending() && s.GetPosition() < s.GetSize() && s.Read(v) > 0 && !ErrorPending())
            id = static_cast<int32_t>(v);
    }
    void WriteFields(DVStream&) override {}
    int16_t type = 0;
    int32_t id = 0;
};

// Reads a stored record into the record object only when it is of the object's type: a number
// that an index entry names may have been given to a record of another type since.
class DVTypedRead : public DVDbRecord {
public:
    DVTypedRead(DVObjRecData& record, int32_t recNum) : record_(record) { SetRecNum(recNum); }
    void ReadFields(DVStream& s) override
    {
        const int32_t at = s.GetPosition();
        long v = 0;
        if (s.Read(v) <= 0 || ErrorPending())
            return;
        if (static_cast<int16_t>(v) != record_.GetObjType()) {
            otherType = true;
            return;
        }
        s.SetPosition(at, 0);
        record_.ReadFields(s);
    }
    void WriteFields(DVStream&) override {}
    bool otherType = false;

private:
    DVObjRecData& record_;
};

// ---- the versions of records in the data file (orsaread.cpp)
std::string CodingOf(DVObjRecData& r, bool ascii);
int32_t CounterFileValue(const char* path);
DVRecTypeProbe ProbeOf(const DVDbVersion& v, const char* bytes, bool ascii);
bool ReadWholeVersion(const DVDbVersion& v, const char* bytes, bool ascii, int32_t counter,
                      DVORSAConnection::FoundVersion& out);
// Which of two versions of a record, both in blocks in use, the data file shows to be the newer
// for certain: 1 a, -1 b, 0 nothing tells. The order in which their blocks were handed out (see
// DVDbWriteOrder), and for a category the session of its store that each names (a later save
// names a later session).
int NewerOf(const DVORSAConnection::FoundVersion& a, const DVORSAConnection::FoundVersion& b,
            const DVDbWriteOrder& order);

}  // namespace orsa
