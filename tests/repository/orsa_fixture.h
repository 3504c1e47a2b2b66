// A project of an ORSA data source for tests of the connection and the project data: a sample
// database in a scratch directory, the data source configured as "Src", an application whose user
// name the test chooses, and a project-data class bound to the connection through DVORSAPrj.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/error.h"
#include "framework/appl.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"
#include "platform/toolkit/drive.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/orsaprj.h"
#include "repository/prjdb.h"
#include "sampledb.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

class TestPrjData : public DVPrjData {
public:
    using DVPrjData::DVPrjData;
    const char* GetDocTypeName(int16_t) override { return "Diagram"; }
    const char* GetDocTypeLongName(int16_t) override { return "Test Diagram"; }
    int16_t GetDocTypeByName(const char*) override { return 0; }
    DVDocument* CreateDoc(const RefCntObj&, const RefCntObj&) override { return nullptr; }
    DVDocument* CreatePrjMgrDoc(const RefCntObj&) override { return nullptr; }
};

// The project data bound to its connection; it records deletions and LockObj calls, and a test
// may hook the deletion of a record and each LockObj call (before it is made, with its number).
class TestProject : public DVORSAPrj<TestPrjData> {
public:
    using DVORSAPrj::DVORSAPrj;
    int32_t OnObjDeleted(const RefCntObj& r) override
    {
        deleted.push_back(r.Get()->ObjId());
        return onDeleted ? onDeleted(r) : 0;
    }
    int32_t LockObj(const RefCntObj& r) override
    {
        ++lockCalls;
        if (onLock)
            onLock(lockCalls);
        return DVORSAPrj::LockObj(r);
    }
    // The open local DB of one group, as the document layer would find it.
    int32_t FindLclDB(RefCntObj& result, const RefCntObj& group) override
    {
        result = group.Get() != nullptr && group.Get()->ObjId() == lclGroup ? lclDB : RefCntObj();
        return gError.GetCode();
    }
    std::vector<int32_t> deleted;
    std::function<int32_t(const RefCntObj&)> onDeleted;
    int lockCalls = 0;
    std::function<void(int)> onLock;
    RefCntObj lclDB;
    int32_t lclGroup = 0;
};

// A group's local DB whose save answers what the test says.
class FakeLclDB : public DVLclDBData {
public:
    FakeLclDB() : DVLclDBData(RefCntObj(), RefCntObj()) {}
    const char* GetName() override { return "fake"; }
    int SaveGroup(bool) override
    {
        ++saves;
        return saveResult;
    }
    void RevertGroup() override { ++reverts; }
    int saveResult = 0;
    int saves = 0;
    int reverts = 0;
};

// The project manager as the project data sees it: counts its refreshes.
class CountingClient : public DVPrjClient {
public:
    using DVPrjClient::DVPrjClient;
    void RefreshTree() override { ++trees; }
    void RefreshList() override { ++lists; }
    void RaiseClient() override {}
    DVDocument* GetClientDoc() override { return nullptr; }
    int trees = 0;
    int lists = 0;
};

class ORSAProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        IoSeamReset();
        gError.Clear();
        ZZstatus = 0;
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        AddGenericBTreeList(gGlobalConfig);
        dbDir = dir.File("db");
        prjDir = dir.File("prj");
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()), 0);
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        app = new DVApp;
        SetUser("ann");
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        DosSetSleepPercent(1);
        prj = Open();
    }
    void TearDown() override
    {
        prj = nullptr;
        delete ds;
        app->CurrentUser = nullptr;
        delete app;
        DosSetSleepPercent(100);
        IoSeamReset();
        xvtp_reset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }

    void SetUser(const char* name)
    {
        user = name;
        app->CurrentUser = user.data();
    }
    // A project data object of its own (a session of its own) on the sample project.
    RefCntObj Open()
    {
        DVPrjRecCol list;
        EXPECT_EQ(ds->GetPrjList(list), 0);
        RefCntObj project = list.Count() > 0 ? list.RefAt(0) : RefCntObj();
        return RefCntObj(new TestProject(ds, project));
    }
    static TestProject& P(const RefCntObj& h) { return *static_cast<TestProject*>(h.Get()); }
    TestProject& P() { return P(prj); }

    template <class R> static R* As(const RefCntObj& h) { return static_cast<R*>(h.Get()); }

    // Adds a record through the project data with a new id.
    RefCntObj AddGroup(const char* name, int32_t parent, const char* owner = "")
    {
        auto* g = new DVDocGrpRecData;
        RefCntObj h(g);
        g->GrpName = name;
        g->ParId = parent;
        g->GrpType = 30054;
        g->Owner = owner;
        EXPECT_EQ(P().AddObj(h), 0);
        return h;
    }
    RefCntObj AddDoc(const char* name, int32_t group, int16_t type = 21110)
    {
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        d->DocName = name;
        d->GrpId = group;
        d->DocType = type;
        EXPECT_EQ(P().AddObj(h), 0);
        return h;
    }
    RefCntObj AddExp(const char* name, int32_t group, int16_t type)
    {
        auto* e = new DVExpObjRecData;
        RefCntObj h(e);
        e->ExpName = name;
        e->GrpId = group;
        e->ExpType = type;
        EXPECT_EQ(P().AddObj(h), 0);
        return h;
    }

    // The RecNum of key in the named tree, -1 when absent (through a fresh project of its own).
    int32_t Lookup(TestProject& p, int tree, const char* key)
    {
        p.OpenFiles();
        DVDiskTree* t = p.GetTree(tree);
        int32_t n = t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1 ? t->NextResult() : -1;
        p.CloseFiles();
        return n;
    }

    // Runs fn in a child process (its own sessions, as another program) and answers its exit code.
    static int InChild(const std::function<int()>& fn)
    {
        pid_t pid = fork();
        if (pid == 0) {
            int code = fn();
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> Questions()
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            r.push_back(q.text);
        xvtp_clear_questions();
        return r;
    }

    TempDir dir;
    std::string dbDir, prjDir, user;
    DVApp* app = nullptr;
    DVORSADataSource* ds = nullptr;
    RefCntObj prj;
    CaptureConsole console;
};

// The sample project's ids: project 1, its top-level category 2, the project entry 3.
constexpr int32_t kSamplePrj = 1, kSampleTop = 2, kSampleEntry = 3;
