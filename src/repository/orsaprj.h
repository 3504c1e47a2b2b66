// DVORSAPrj<P>: a project-data class P (derived from DVPrjData) bound to the ORSA project database.
//
// It is both a P and a DVORSAConnection: each data-source operation of the project data goes to the
// connection's operation of the same kind, and the connection's own hooks (cache, record creation,
// fetching) are served by the project data. The product's project class is DVORSAPrj of its own
// project-data class; it still supplies the document-type operations and OnObjDeleted.
#pragma once

#include "repository/orsadb.h"
#include "repository/prjdb.h"

template <class P> class DVORSAPrj : public P, public DVORSAConnection {
public:
    DVORSAPrj(DVORSADataSource* dataSource, const RefCntObj& project)
        : P(dataSource, project), DVORSAConnection(*dataSource)
    {
        // What the connection's start found of this user's Check Ins that a program of theirs
        // did not see end, told once the project data can read their categories.
        for (const CutCheckIn& cut : TakeCutCheckIns())
            DVPrjData::TellCutCheckIn(cut.groupId, cut.name);
    }

    // ---- names of both: the project data's transactional operations are the public ones
    using DVPrjData::AddObj;
    using DVPrjData::DumpBTrees;
    using DVPrjData::FixRecordCount;
    using DVPrjData::ReadObj;
    using DVPrjData::WriteObj;

    // ---- the project data's data-source operations, routed to the connection
    int32_t InsertObj(const RefCntObj& r) override { return DVORSAConnection::InsertObj(r); }
    using DVPrjData::DeleteObj;
    int32_t DeleteObj(const RefCntObj& r) override { return DVORSAConnection::DeleteObj(r); }
    int32_t LockObj(const RefCntObj& r) override { return DVORSAConnection::LockObj(r); }
    int32_t LockObjTree(const RefCntObj& r) override { return DVORSAConnection::LockObjTree(r); }
    int32_t ReadRecord(const RefCntObj& r) override { return DVORSAConnection::ReadObj(r); }
    int32_t WriteRecord(const RefCntObj& r) override { return DVORSAConnection::WriteObj(r); }
    bool LockRefused() override { return DVORSAConnection::LockRefused(); }
    std::string LockHolder() override { return DVORSAConnection::LockHolder(); }
    bool RecordGone() override { return DVORSAConnection::RecordGone(); }
    void NoteCheckIn(int32_t groupId, const char* name) override { DVORSAConnection::NoteCheckIn(groupId, name); }
    void DropCheckInNote() override { DVORSAConnection::DropCheckInNote(); }
    int32_t OpenFiles() override { return DVORSAConnection::OpenFiles(); }
    int32_t CloseFiles() override { return DVORSAConnection::CloseFiles(); }
    int Commit() override { return DVORSAConnection::Commit(); }
    int Rollback() override { return DVORSAConnection::Rollback(); }
    int32_t NextIds(int32_t& first, int32_t n) override { return DVORSAConnection::NextIds(first, n); }
    int32_t NextSessionIds(int32_t& first, int32_t n) override { return DVORSAConnection::NextIds(first, n, true); }
    int32_t GetPrjEntries(DVRecCol& c, int32_t id) override { return DVORSAConnection::GetPrjEntries(c, id); }
    int32_t GetPrjIdOfGroup(int32_t id) override { return DVORSAConnection::GetPrjIdOfGroup(id); }
    int32_t GetSubGroups(DVRecCol& c, int32_t id) override { return DVORSAConnection::GetSubGroups(c, id); }
    int32_t GetParentGroupId(int32_t id) override { return DVORSAConnection::GetParentGroupId(id); }
    int32_t GetRootGroupId(int32_t id) override { return DVORSAConnection::GetRootGroupId(id); }
    int32_t GetPrjIdOfAnyGroup(int32_t id) override { return DVORSAConnection::GetPrjIdOfAnyGroup(id); }
    int32_t GetDocs(DVRecCol& c, int32_t id) override { return DVORSAConnection::GetDocs(c, id); }
    int32_t GetExpObjsOfGroup(DVRecCol& c, int32_t id) override { return DVORSAConnection::GetExpObjsOfGroup(c, id); }
    int32_t GetExpObjsOfType(DVRecCol& c, int16_t type, int32_t leaveOut) override
    {
        return DVORSAConnection::GetExpObjsOfType(c, type, leaveOut);
    }
    int32_t DumpIndexes() override { return DVORSAConnection::DumpBTrees(); }
    int32_t RepairIndexes() override { return DVORSAConnection::FixRecordCount(); }
    void TellIndexRepair() override { DVORSAConnection::TellReindex(); }

    // ---- the connection's hooks, served by the project data
    int32_t FetchObj(RefCntObj& result, int32_t objId, int16_t objType) override
    {
        return DVPrjData::FetchObj(result, objId, objType);
    }
    int CacheAdd(const RefCntObj& r) override { return DVPrjData::GetCache().Add(r); }
    RefCntObj CacheFind(int32_t objId) override { return DVPrjData::GetCache().Find(objId); }
    int32_t CreateRecord(RefCntObj& result, int16_t objType) override { return P::CreateRecord(result, objType); }
};
