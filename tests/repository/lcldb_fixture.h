// A running application with an in-memory project data whose directory is a scratch directory,
// one document group checked out by this user ("tester") with its store file, and helpers for
// local object stores.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/appl_fixture.h"
#include "repository/lcldb.h"
#include "repository/memprj.h"
#include "support/capture_console.h"

inline std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

inline std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> r;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                r.push_back(e->d_name);
        closedir(d);
    }
    std::sort(r.begin(), r.end());
    return r;
}

inline std::string NameOf(const DVLclObj* o)
{
    std::unique_ptr<char[]> t(o->GetNameText());
    return t != nullptr ? t.get() : "";
}

// A model object of a kind, as the product's class specification is.
class KindNode : public DVLclNode {
public:
    int16_t GetType() override { return 30053; }
};

class LclDBTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        app->CurrentUser = user.data();
        prjDir = dir.File("prj");
        mkdir(prjDir.c_str(), 0755);
        prj = new MemPrj;
        prj->SetDir(prjDir.c_str());
        prjHandle = prj;
        group = prj->AddGroup("Cat", "tester");
        ASSERT_EQ(gError.GetCode(), 0);
        groupId = group.Get()->ObjId();
    }
    void TearDown() override
    {
        stores.clear();
        if (app != nullptr)
            app->CurrentUser = nullptr;   // the fixture's own text, not the application's
        Stop();
        group = nullptr;
        prjHandle = nullptr;
        ApplTest::TearDown();
    }

    // A store of the group on its file, not yet read.
    DVLclDBData* NewStore()
    {
        auto* db = new DVLclDBData(prjHandle, group);
        FILE_SPEC spec;
        prj->RecordFileSpec(groupId, &spec);
        db->SetFileSpec(&spec);
        db->SetHasFileName(1);
        stores.emplace_back(static_cast<DVRefCntData*>(db));
        return db;
    }
    // The group's store read from its file.
    DVLclDBData* LoadStore()
    {
        DVLclDBData* db = NewStore();
        db->ReadData();
        return db;
    }
    std::string StorePath()
    {
        FILE_SPEC spec;
        prj->RecordFileSpec(groupId, &spec);
        return prjDir + "/" + spec.name;
    }
    static DVLclObj* AddObj(DVLclDBData* db, const char* name, DVLclObj* o = nullptr)
    {
        if (o == nullptr)
            o = new DVLclObj;
        db->GetMngr()->Add(o);
        o->SetNameString(name, '\n');
        return o;
    }
    static std::vector<int32_t> VisitOrder(DVLclObjMngr* m)
    {
        struct Collect : DVLclObjFunctor {
            std::vector<int32_t> ids;
            bool Apply(DVLclObj* o) override
            {
                ids.push_back(o->LclId);
                return true;
            }
        } c;
        m->ForEach(c);
        return c.ids;
    }

    std::string user = "tester";
    std::string prjDir;
    MemPrj* prj = nullptr;
    RefCntObj prjHandle;
    RefCntObj group;
    int32_t groupId = 0;
    std::vector<RefCntObj> stores;
};

