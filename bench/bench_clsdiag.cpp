// A class diagram of 1,000 classes in the sample category: opening it as the project does (read the
// file, bring every class shape up to date from its class inside one project transaction, paint the
// canvas for the first time) against reading the same file as a plain draw document, which refreshes
// nothing. Prints both times (best of a few runs) and their ratio.
//
// Usage: bench_clsdiag [classes]. Files go to $TMPDIR (or /tmp).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagrams/bchclsdg.h"
#include "diagrams/bchclssh.h"
#include "foundation/config.h"
#include "foundation/error.h"
#include "framework/appl.h"
#include "framework/evnthdlr.h"
#include "platform/os/dossleep.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "project/bchcls.h"
#include "project/bchprj.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "sampledb.h"
#include "startup/startup.h"

namespace {

constexpr int kRuns = 3;
constexpr int32_t kCategory = 2;

class BenchApp : public DVApp {
public:
    std::string dir;
    int FindAppDir() override { return xvt_fsys_convert_str_to_dir(dir.c_str(), &AppDir) ? 1 : 0; }
};

// The same file as a draw document of no project: read, no refresh.
class PlainDoc : public DVDrawDoc {
public:
    const char* GetDocType() override { return "Booch Class Diagram"; }
};

template <class Fn> double BestMs(Fn fn)
{
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "bench_clsdiag: %s failed (code %d)\n", what, static_cast<int>(gError.GetCode()));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    BrenikStartUp();   // the whole product, as the program has it
    const int classes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const char* tmp = getenv("TMPDIR");
    std::string root = std::string(tmp != nullptr ? tmp : "/tmp") + "/brenik-clsdiag-XXXXXX";
    if (mkdtemp(root.data()) == nullptr)
        return Fail("the scratch directory");
    const std::string dbDir = root + "/db", prjDir = root + "/prj", appDir = root + "/prog";
    mkdir(appDir.c_str(), 0755);
    xvtp_reset();
    DosSetSleepPercent(1);
    AddGenericBTreeList(gGlobalConfig);
    if (MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()) != 0)
        return Fail("the sample database");
    for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                        {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
        gUserConfig.SetString("Src", k, v.c_str());

    auto* app = new BenchApp;
    app->dir = appDir;
    app->UseConfig = 0;
    app->UseDataSources = 0;
    if (xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig) == NULL_WIN)
        return Fail("the application");
    if (app->CurrentUser == nullptr)
        app->CurrentUser = strdup("bench");
    auto* ds = new DVORSADataSource(DVString("Src"));
    if (ds->Open() != 1)
        return Fail("opening the data source");
    DVPrjRecCol list;
    ds->GetPrjList(list);
    RefCntObj prj(new DVBchORSAPrj(ds, list.RefAt(0)));
    auto& P = *static_cast<DVBchORSAPrj*>(prj.Get());
    if (P.CheckOut(kCategory) != 0)
        return Fail("the check-out");
    auto* rec = new DVDocRecData;
    RefCntObj record(rec);
    rec->DocName = "Classes";
    rec->DocType = 30056;
    rec->GrpId = kCategory;
    if (P.AddNewDoc(record, NULL_WIN) != 0)
        return Fail("the diagram's record");
    const int32_t docId = rec->GetObjId();

    // The diagram: classes of every kind in rows, each with its class in the category's store.
    auto* doc = dynamic_cast<DVBchClsDiagDoc*>(P.OpenDoc(docId));
    if (doc == nullptr)
        return Fail("opening the diagram");
    for (int i = 0; i < classes; ++i) {
        auto* s = new DVBchClsShp(DVWPoint(8000 + (i % 40) * 14000, 8000 + (i / 40) * 12000), uint8_t(i % 7));
        doc->Drawing->Add(s);
        for (DVShape* c = s->GetFirstChild(); c != nullptr; c = s->GetNextChild(c))
            doc->Drawing->Add(c);
        s->Inserted();
        char name[32];
        snprintf(name, sizeof name, "Class%d", i);
        if (DVBchClsSpec* cls = s->GetClass())
            cls->SetName(name, '\n');
    }
    doc->IncrementChangeCount();
    if (P.SaveGroup(kCategory) != 0)
        return Fail("saving the category");
    FILE_SPEC spec = *doc->GetFileSpec();
    RefCntObj store = doc->GetLclDB();
    doc->CloseWindow();

    // Opening as the project does, without the project's look-ups: read with refresh, first paint.
    double open = BestMs([&] {
        auto* d = new DVBchClsDiagDoc(prj, record);
        app->AddChild(d);
        d->SetLclDB(store);
        d->SetFileSpec(&spec);
        d->SetHasFileName(1);
        if (d->ReadData() != 0 || d->OpenWindow() != 0 || d->GetCanvas() == nullptr)
            std::abort();
        DVDrawCanvas* canvas = d->GetCanvas();
        canvas->OnWUpdate(canvas->GetWorldRect());
        d->CloseWindow();
    });
    double plain = BestMs([&] {
        auto* d = new PlainDoc;
        d->SetFileSpec(&spec);
        d->SetHasFileName(1);
        if (d->ReadData() != 0 || d->GetDrawing()->NumShapes < classes)
            std::abort();
        d->FreeData();
        delete d;
    });
    std::printf("class diagram of %d classes: open (read, refresh in one transaction, first paint) %.2f ms, "
                "plain draw document read %.2f ms, ratio %.2f\n",
                classes, open, plain, open / plain);
    store = RefCntObj();
    record = RefCntObj();
    prj = RefCntObj();
    delete ds;
    xvtp_app_shutdown();
    std::system(("rm -rf '" + root + "'").c_str());
    return 0;
}
