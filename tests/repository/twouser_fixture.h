// Two users of one category in two processes, on a real ORSA data source: the project of the test
// document type (which uses its group's local DB), and a category G with one drawing, made by ann.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/appl_fixture.h"
#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb.h"
#include "repository/memprj.h"
#include "repository/orsadb.h"
#include "repository/orsaprj.h"
#include "sampledb.h"
#include "support/other_user.h"

constexpr int32_t kTop = 2;   // the sample project's top-level category

// The product's part of a project: the test document type, which uses its group's local DB.
class DocPrjData : public DVPrjData {
public:
    using DVPrjData::DVPrjData;
    const char* GetDocTypeName(int16_t) override { return "TestDiag"; }
    const char* GetDocTypeLongName(int16_t) override { return kTestDiagName; }
    int16_t GetDocTypeByName(const char* name) override
    {
        return name != nullptr && std::string(name) == kTestDiagName ? kTestDiagType : 0;
    }
    DVDocument* CreateDoc(const RefCntObj& record, const RefCntObj& prj) override
    {
        return new GroupDoc(record, prj);
    }
    DVDocument* CreatePrjMgrDoc(const RefCntObj&) override { return nullptr; }
};

// The project bound to its connection; a deleted document or group takes its file, as the
// product's deletion hook does. It counts the reservations that another program's refused.
class DocProject : public DVORSAPrj<DocPrjData> {
public:
    using DVORSAPrj::DVORSAPrj;
    int32_t LockObj(const RefCntObj& r) override
    {
        const int32_t code = DVORSAPrj::LockObj(r);
        refused += code != 0 && LockRefused() ? 1 : 0;
        return code;
    }
    int refused = 0;
    int32_t OnObjDeleted(const RefCntObj& r) override
    {
        auto* rec = AsRecord(r);
        if (rec != nullptr && (rec->GetObjType() == kObjTypeDoc || rec->GetObjType() == kObjTypeDocGrp))
            DeleteDocFile(rec->GetObjId());
        return gError.GetCode();
    }
};

class TwoUserTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        app->CurrentUser = user.data();
        AddGenericBTreeList(gGlobalConfig);
        const std::string dbDir = dir.File("db");
        prjDir = dir.File("prj");
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()), 0);
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        DosSetSleepPercent(1);
        prj = Open();

        group = CategoryRecord("G");
        ASSERT_EQ(P().AddNewObj(group, NULL_WIN), 0);   // with its store file
        groupId = AsRecord(group)->GetObjId();
        doc = DiagramRecord("diagram", groupId);
        ASSERT_EQ(P().AddNewDoc(doc, NULL_WIN), 0);
        docId = AsRecord(doc)->GetObjId();
    }
    // The record of a new category of that name under the top-level one, and of a new diagram of
    // the test type in a category, for AddNewObj and AddNewDoc (which give them their ids).
    static RefCntObj CategoryRecord(const char* name)
    {
        auto* g = new DVDocGrpRecData;
        RefCntObj h(g);
        g->GrpName = DVString(name);
        g->ParId = kTop;
        g->GrpType = 30054;
        return h;
    }
    static RefCntObj DiagramRecord(const char* name, int32_t group)
    {
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        d->DocName = DVString(name);
        d->GrpId = group;
        d->DocType = kTestDiagType;
        return h;
    }
    // The diagram doc opened in p, its text made text and an object added to its category's store,
    // as a user's edits leave them to be saved; false when it does not open with its store.
    static bool EditDrawingAndStore(DocProject& p, int32_t doc, const std::string& text)
    {
        auto* d = dynamic_cast<GroupDoc*>(p.OpenDoc(doc));
        if (d == nullptr || d->Store() == nullptr)
            return false;
        d->Edit(text);
        d->Store()->GetMngr()->Add(new DVLclObj);
        return true;
    }
    void TearDown() override
    {
        group = nullptr;
        doc = nullptr;
        app->CurrentUser = nullptr;
        Stop();
        prj = nullptr;
        delete ds;
        DosSetSleepPercent(100);
        ApplTest::TearDown();
    }

    RefCntObj Open()
    {
        DVPrjRecCol list;
        EXPECT_EQ(ds->GetPrjList(list), 0);
        return RefCntObj(new DocProject(ds, list.Count() > 0 ? list.RefAt(0) : RefCntObj()));
    }
    static DocProject& P(const RefCntObj& h) { return *static_cast<DocProject*>(h.Get()); }
    DocProject& P() { return P(prj); }
    void SetUser(const char* name)
    {
        user = name;
        app->CurrentUser = user.data();
    }
    std::string StoredOwner()
    {
        RefCntObj other = Open();
        RefCntObj g = P(other).ReloadObj(groupId, kObjTypeDocGrp);
        return static_cast<DVDocGrpRecData*>(g.Get())->Owner.CStr();
    }
    // The data source as it stands is where every run of a sweep starts (Keep); no program may be
    // connected.
    void Keep()
    {
        prj = nullptr;
        for (const char* d : {"db", "prj"}) {
            std::filesystem::remove_all(dir.File(std::string("keep-") + d));
            std::filesystem::copy(dir.File(d), dir.File(std::string("keep-") + d),
                                  std::filesystem::copy_options::recursive);
        }
    }
    // The data source put back (Restore) is another than the one opened (a program writes only into
    // the one it opened): every program opens it afresh, as after a restore from a backup.
    void Restore()
    {
        prj = nullptr;
        for (const char* d : {"db", "prj"}) {
            std::filesystem::remove_all(dir.File(d));
            std::filesystem::copy(dir.File(std::string("keep-") + d), dir.File(d),
                                  std::filesystem::copy_options::recursive);
        }
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
        EXPECT_EQ(ds->Open(), 1);
    }
    // Lets a program stopped in a test (SIGSTOP) go on; true when it then ended well.
    static bool GoesOn(pid_t pid)
    {
        int status = 0;
        return kill(pid, SIGCONT) == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    // The data source shared with the team, as a team sets it up: its folders and files the
    // team's group's and writable by it, the folders set-group-ID; the scratch folder open for
    // every account to pass through.
    void ShareWithTheTeam()
    {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        for (const std::string& d : {dir.File("db"), prjDir})
            ASSERT_EQ(system(("chgrp -R " + std::to_string(otheruser::kTeam) + " '" + d + "' && chmod -R g+rwX '" + d +
                              "' && chmod g+s '" + d + "'")
                                 .c_str()),
                      0);
    }
    // Runs fn as another program (a child process) and answers its exit code.
    static int InChild(const std::function<int()>& fn)
    {
        pid_t pid = fork();
        if (pid == 0)
            _exit(fn());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string user = "ann";
    std::string prjDir;
    DVORSADataSource* ds = nullptr;
    RefCntObj prj;
    RefCntObj group;
    RefCntObj doc;
    int32_t groupId = 0;
    int32_t docId = 0;
};
