// The model sync functor: a shape's model object is shown, with its shapes selected, in the
// drawings that show it; an imported copy shows the exported object it stands for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "framework/appl_fixture.h"
#include "repository/memprj.h"
#include "shapes/shape.h"
#include "shapes/shpfnctr.h"
#include "support/capture_console.h"

namespace {

// A shape standing for a model object.
class ModelShape : public DVShape {
public:
    explicit ModelShape(DVLclObj* m) : model(m) {}
    DVLclObj* GetModelObject() override { return model; }
    DVLclObj* model;
};

class ModelSync : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        Start(false);
        prjDir = dir.File("prj");
        mkdir(prjDir.c_str(), 0755);
        prj = new MemPrj;
        prj->SetDir(prjDir.c_str());
        prjHandle = prj;
        CaptureConsole console;
        group = prj->AddGroup("Cat", "tester");
        ASSERT_EQ(gError.GetCode(), 0) << console.Text();
        groupId = group.Get()->ObjId();
        docRecord = prj->AddDoc(groupId, "Diagram");
        ASSERT_EQ(gError.GetCode(), 0) << console.Text();
        docId = docRecord.Get()->ObjId();

        store = new DVLclDBData(prjHandle, group);
        FILE_SPEC spec;
        prj->RecordFileSpec(groupId, &spec);
        store->SetFileSpec(&spec);
        store->SetHasFileName(1);
        storeHandle = RefCntObj(static_cast<DVRefCntData*>(store));
        store->ReadData();
        gError.Clear();
    }
    void TearDown() override
    {
        storeHandle = nullptr;
        Stop();
        docRecord = nullptr;
        group = nullptr;
        prjHandle = nullptr;
        ApplTest::TearDown();
    }
    DVLclObj* AddObj(const char* name)
    {
        auto* o = new DVLclObj;
        store->GetMngr()->Add(o);
        o->SetNameString(name, '\n');
        return o;
    }
    // The shapes selected in the open drawing, or nothing when it is not open.
    std::vector<int32_t> Selected()
    {
        auto* d = dynamic_cast<GroupDoc*>(prj->FindOpenDoc(docId));
        return d != nullptr ? d->selected : std::vector<int32_t>{};
    }

    std::string prjDir;
    MemPrj* prj = nullptr;
    RefCntObj prjHandle, group, docRecord, storeHandle;
    DVLclDBData* store = nullptr;
    int32_t groupId = 0, docId = 0;
};

TEST_F(ModelSync, ALocalObjectIsShownWhereItsShapesAre)
{
    DVLclObj* o = AddObj("A");
    o->AddShpAddr(docId, 42);
    ModelShape s(o);
    DVModelSyncFunctor sync;
    sync.Apply(&s);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{42}));

    ModelShape none(nullptr);
    sync.Apply(&none);   // no model object: nothing
    EXPECT_EQ(Selected(), (std::vector<int32_t>{42}));
}

TEST_F(ModelSync, AnImportedCopyShowsTheExportedObject)
{
    DVLclObj* o = AddObj("A");
    o->AddShpAddr(docId, 7);
    ASSERT_EQ(o->Export(), 0);
    ASSERT_NE(o->ExpId, 0);
    ASSERT_EQ(store->WriteData(), 0);

    DVLclObj* copy = AddObj("A");
    copy->AddShpAddr(docId, 99);   // the copy's own shape is not what is shown
    copy->SetAccess(DVLclObj::kAccessImported);
    copy->SetExpId(o->ExpId);
    ModelShape s(copy);
    DVModelSyncFunctor sync;
    sync.Apply(&s);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{7}));

    // Without project data an imported copy shows nothing.
    DVLclObj loose;
    loose.Access = DVLclObj::kAccessImported;
    loose.ExpId = o->ExpId;
    ModelShape t(&loose);
    sync.Apply(&t);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{7}));
}

}  // namespace
