// Generate Code over an entire model of 50 categories of 20 classes each through the project
// manager's driver (the category walk, the check-out guard, the source directory, the local
// stores, the backup and generation passes), against the class model's generator alone on the
// same classes in the same run; the ratio is the driver's overhead. Both runs regenerate over the
// files of a first run, so that every protected region is read back.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/error.h"
#include "framework/appl.h"
#include "platform/os/dossleep.h"
#include "platform/toolkit/drive.h"
#include "project/bchcls.h"
#include "project/bchclsat.h"
#include "project/bchprj.h"
#include "project/bchprjvw.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "sampledb.h"
#include "startup/startup.h"

namespace {

// kCategories counts the top-level category too: main adds only kCategories - 1 sub-categories
// under it, so 50 gives 1 + 49 groups.
constexpr int kCategories = 50;
// Each category gets kClasses classes of five attributes and five operations each, so 50 x 20
// gives 1,000 classes in all.
constexpr int kClasses = 20;

// Answers the milliseconds elapsed since the given steady-clock point as a double, so runs shorter
// than a millisecond still register.
double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Opens the local store of one category between Begin and End, and End runs whether or not a step
// failed. Answers null when any step fails or the opened object is no DVLclDBData. holder keeps
// the store referenced after return, so the caller must keep it as long as it uses the pointer.
DVLclDBData* OpenStore(DVPrjData& prj, int32_t group, RefCntObj& holder)
{
    RefCntObj g;
    DVLclDBData* out = nullptr;
    // The && chain stops at the first nonzero result, so OpenLclDB never runs on a group that
    // FindObj did not find.
    if (prj.Begin() == 0 && prj.FindObj(g, group, kObjTypeDocGrp) == 0 && prj.OpenLclDB(holder, g) == 0)
        out = dynamic_cast<DVLclDBData*>(holder.Get());
    prj.End();
    return out;
}

void AddClasses(DVLclDBData* db, int category)
{
    for (int c = 0; c < kClasses; ++c) {
        // The class joins the store's manager before its name and members are set.
        auto* cls = new DVBchClsSpec;
        db->GetMngr()->Add(cls);
        cls->SetNameString(("Cat" + std::to_string(category) + "Class" + std::to_string(c)).c_str(), '\n');
        cls->SetResp("Holds the state of one part of the model.", '\n');
        for (int i = 0; i < 5; ++i) {
            auto* a = new DVBchClsAttr;
            a->SetName(("field" + std::to_string(i)).c_str());
            a->SetClass("int");
            cls->StampAttr(a);
            cls->Attributes.Append(a);
            auto* op = new DVBchClsOp;
            op->SetName(("Method" + std::to_string(i)).c_str());
            op->SetRetClass("int");
            op->SetArgs("int a");
            cls->StampOp(op);
            cls->Operations.Append(op);
        }
    }
}

}  // namespace

int main()
{
    BrenikStartUp();   // the whole product, as the program has it
    char rootTemplate[] = "/tmp/bench_prjmgr.XXXXXX";
    const char* root = mkdtemp(rootTemplate);
    if (root == nullptr)
        return 1;
    const std::string db = std::string(root) + "/db", src = std::string(root) + "/src";
    mkdir(src.c_str(), 0755);
    AddGenericBTreeList(gGlobalConfig);
    if (MakeSampleDatabase(db.c_str(), "datasrc", true, db.c_str()) != 0)
        return 1;
    // These four settings point the data source named "Src", opened below, at the sample database
    // just made.
    for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", db}, {"DatabaseDir", db},
                        {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
        gUserConfig.SetString("Src", k, v.c_str());
    gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", "");
    gUserConfig.SetString("CodeGen", "BodyCopyrightFile", "");
    gUserConfig.SetLong("CodeGen", "MakeBackups", 0);
    DosSetSleepPercent(1);
    char user[] = "bench";
    auto* app = new DVApp;
    // CurrentUser points at a local array, so it is set back to null before the app is deleted.
    app->CurrentUser = user;
    auto* ds = new DVORSADataSource(DVString("Src"));
    // Any result other than 1 ends the run with status 1.
    if (ds->Open() != 1)
        return 1;
    DVPrjRecCol list;
    ds->GetPrjList(list);
    RefCntObj prj(new DVBchORSAPrj(ds, list.RefAt(0)));
    auto& p = *static_cast<DVBchORSAPrj*>(prj.Get());

    // The model: the top-level category and 49 sub-categories, 20 classes each, all checked out.
    std::vector<int32_t> groups{2};
    // k starts at 1 because group 2, the top-level category, is already in groups.
    for (int k = 1; k < kCategories; ++k) {
        auto* g = new DVDocGrpRecData;
        RefCntObj h(g);
        g->GrpName = DVString(("Category " + std::to_string(k)).c_str());
        g->GrpType = kGrpTypeCategory;
        g->ParId = 2;
        p.AddNewObj(h, NULL_WIN);
        groups.push_back(g->GetObjId());
    }
    // One holder per group at the same index keeps each opened store alive until holders.clear()
    // at the end.
    std::vector<RefCntObj> holders(groups.size());
    std::vector<DVBchClsSpec*> classes;
    for (size_t k = 0; k < groups.size(); ++k) {
        // Every group is checked out and given the same source directory before its store is
        // opened, so all classes generate into src.
        p.CheckOut(groups[k]);
        DVString dir(src.c_str());
        p.SetSrcDir(groups[k], dir);
        DVLclDBData* store = OpenStore(p, groups[k], holders[k]);
        if (store == nullptr)
            return 1;
        AddClasses(store, static_cast<int>(k));
        // Collects every class spec in the store, the ones just added included, for the
        // generator-alone run.
        struct Collect : DVLclObjFunctor {
            std::vector<DVBchClsSpec*>* out;
            bool Apply(DVLclObj* o) override
            {
                if (auto* c = dynamic_cast<DVBchClsSpec*>(o))
                    out->push_back(c);
                return true;
            }
        } collect;
        collect.out = &classes;
        store->ForEach(collect);
    }
    // Clears any error the setup left, so the generation runs start with none pending.
    gError.Clear();

    DVBchPrjMgrWin win(prj);
    RefCntObj top = p.GetObj(2, kObjTypeDocGrp);
    win.GenerateCategoryTree(top);   // the first run writes every file

    // The generator alone is timed first over the files the first run wrote, then the driver over
    // the same files.
    auto t0 = std::chrono::steady_clock::now();
    for (DVBchClsSpec* c : classes)
        c->GenerateCodeIn(src.c_str());
    double alone = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    win.GenerateCategoryTree(top);
    double driver = Ms(t0);

    printf("Generate Code, entire model of %d categories x %d classes (%zu classes)\n", kCategories, kClasses,
           classes.size());
    printf("  generator alone : %8.1f ms\n", alone);
    printf("  through driver  : %8.1f ms\n", driver);
    // A zero time for the generator alone prints 0.0 instead of dividing by zero.
    printf("  driver overhead : %.3fx\n", alone > 0 ? driver / alone : 0.0);

    // The stores, the top group and the project are released before the data source they came from
    // is deleted.
    holders.clear();
    top = RefCntObj();
    prj = RefCntObj();
    delete ds;
    app->CurrentUser = nullptr;
    delete app;
    // The root path is quoted for the shell, and the exit status is 0 only when the removal
    // succeeds.
    std::string cmd = std::string("rm -rf '") + root + "'";
    return system(cmd.c_str()) == 0 ? 0 : 1;
}
