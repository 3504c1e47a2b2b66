// Categories and documents added through the project data and read back by query, against the
// same records and index entries written with the record database and the disk b-tree directly.
//
// Workload: C categories under the sample's top-level category, each with D documents (default
// 2000 x 4, 10,000 records). Add: every record in a transaction of its own (the project data: an
// id from the counter file, insert, commit; the reference: AddRecord, the index entries, commit).
// Query: the categories of the top-level one, then the documents of each category (the project
// data's queries through its cache; the reference: a prefix search and a read per entry). Open:
// the data source and the project opened again as a program starts, each checking the b-trees
// against every record and the counter against the ids in use (the reference: one read of every
// record and one search of every key). Prints the time of each phase and the ratio project data /
// reference.
//
// Usage: bench_prjdata [categories] [documents per category]. Files go to $TMPDIR (or /tmp).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/config.h"
#include "foundation/dbase.h"
#include "foundation/disktree.h"
#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "repository/orsadb.h"
#include "sampledb.h"

#include "bench_project.h"

namespace {

constexpr int32_t kTop = 2;   // the sample's top-level category

bool Fail(const char* what)
{
    fprintf(stderr, "bench_prjdata: %s failed (code %d)\n", what, static_cast<int>(gError.GetCode()));
    return false;
}

struct Times {
    double add = 0, query = 0, open = 0;
    long found = 0;
};

bool RunProjectData(const std::string& dir, int cats, int docs, Times& t)
{
    const std::string db = dir + "/pd";
    if (MakeSampleDatabase(db.c_str(), "datasrc", true, db.c_str()) != 0)
        return Fail("making the database");
    UseBenchDataSource(db);
    DVORSADataSource ds(DVString("Bench"));
    if (!ds.Open())
        return Fail("opening the data source");
    DVPrjRecCol list;
    ds.GetPrjList(list);
    RefCntObj prj(new BenchProject(&ds, list.RefAt(0)));
    auto& p = *static_cast<BenchProject*>(prj.Get());

    auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < cats; ++c) {
        auto* g = new DVDocGrpRecData;
        RefCntObj gh(g);
        g->GrpName = ("Category " + std::to_string(c)).c_str();
        g->ParId = kTop;
        g->GrpType = 30054;
        if (p.AddObj(gh) != 0)
            return Fail("adding a category");
        for (int d = 0; d < docs; ++d) {
            auto* r = new DVDocRecData;
            RefCntObj rh(r);
            r->DocName = ("Document " + std::to_string(d)).c_str();
            r->GrpId = g->GetObjId();
            r->DocType = 21110;
            if (p.AddObj(rh) != 0)
                return Fail("adding a document");
        }
    }
    t.add = Since(start);

    start = std::chrono::steady_clock::now();
    if (p.Begin() != 0)
        return Fail("beginning the query");
    DVDocGrpRecCol groups;
    p.GetSubGroups(groups, kTop);
    DVDocRecCol found;
    for (int i = 0; i < groups.Count() && !ErrorPending(); ++i) {
        p.GetDocs(found, groups.At(i)->GetObjId());
        t.found += found.Count();
    }
    t.found += groups.Count();
    p.End();
    t.query = Since(start);
    groups.Clear();
    found.Clear();
    prj = RefCntObj();

    start = std::chrono::steady_clock::now();
    DVORSADataSource again(DVString("Bench"));
    if (!again.Open())
        return Fail("opening the data source again");
    again.GetPrjList(list);
    RefCntObj reopened(new BenchProject(&again, list.RefAt(0)));
    t.open = Since(start);
    return !ErrorPending();
}

bool RunReference(const std::string& dir, int cats, int docs, Times& t)
{
    const std::string db = dir + "/ref";
    if (MakeSampleDatabase(db.c_str(), "datasrc", true) != 0)
        return Fail("making the database");
    DVFileStream ix, dt, bt;
    ix.SetName((db + "/datasrc.ix").c_str());
    dt.SetName((db + "/datasrc.db").c_str());
    bt.SetName((db + "/datasrc.bt").c_str());
    for (DVFileStream* f : {&ix, &dt, &bt})
        f->Open(kFileReadWrite);
    bool ok = !ErrorPending();
    {
        DVDbase base(&ix, &dt);
        base.Open();
        using C = DVORSAConnection;
        DVDiskTree docGrp(&bt, C::kDocGrp, 1), docGrpPar(&bt, C::kDocGrpParIdObjId, 1);
        DVDiskTree doc(&bt, C::kDoc, 1), docGrpId(&bt, C::kDocGrpIdObjId, 1);
        int32_t nextId = 100;
        auto commit = [&] {
            return base.Commit() && docGrp.Commit() && docGrpPar.Commit() && doc.Commit() && docGrpId.Commit();
        };
        auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < cats && ok; ++c) {
            DVDocGrpRecData g;
            g.SetObjId(nextId++);
            g.GrpName = ("Category " + std::to_string(c)).c_str();
            g.ParId = kTop;
            g.GrpType = 30054;
            ok = base.AddRecord(g) && docGrp.Insert(DVDiskTree::FormatKey(g.GetObjId()), g.GetRecNum()) &&
                 docGrpPar.Insert(DVDiskTree::FormatKey2(kTop, g.GetObjId()), g.GetRecNum()) && commit();
            for (int d = 0; d < docs && ok; ++d) {
                DVDocRecData r;
                r.SetObjId(nextId++);
                r.DocName = ("Document " + std::to_string(d)).c_str();
                r.GrpId = g.GetObjId();
                r.DocType = 21110;
                ok = base.AddRecord(r) && doc.Insert(DVDiskTree::FormatKey(r.GetObjId()), r.GetRecNum()) &&
                     docGrpId.Insert(DVDiskTree::FormatKey2(r.GrpId, r.GetObjId()), r.GetRecNum()) && commit();
            }
        }
        t.add = Since(start);
        if (!ok)
            return Fail("reference add");

        start = std::chrono::steady_clock::now();
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(kTop));
        int32_t n = docGrpPar.Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, 0x7FFFFFFF);
        std::vector<int32_t> groupIds;
        for (int32_t i = 0; i < n && ok; ++i) {
            DVDocGrpRecData g;
            g.SetRecNum(docGrpPar.NextResult());
            ok = base.ReadRecord(g) != 0;
            groupIds.push_back(g.GetObjId());
        }
        t.found += static_cast<long>(groupIds.size());
        DVMemStream results;
        docGrpId.SetResultStream(&results);
        for (int32_t id : groupIds) {
            snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(id));
            int32_t m = docGrpId.Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, 0x7FFFFFFF);
            for (int32_t i = 0; i < m && ok; ++i) {
                DVDocRecData r;
                r.SetRecNum(docGrpId.NextResult());
                ok = base.ReadRecord(r) != 0;
                ++t.found;
            }
        }
        docGrpId.ResetResultStream();
        t.query = Since(start);

        start = std::chrono::steady_clock::now();
        const int32_t count = base.GetRecordCount();
        struct Bytes : DVDbRecord {
            void ReadFields(DVStream&) override {}
            void WriteFields(DVStream&) override {}
        };
        for (int32_t n = 1; n <= count && ok; ++n) {
            Bytes r;
            r.SetRecNum(n);
            ok = base.ReadRecord(r) != 0 || !ErrorPending();
        }
        DVMemStream all;
        for (DVDiskTree* tree : {&docGrp, &docGrpPar, &doc, &docGrpId}) {
            tree->SetResultStream(&all);
            tree->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, 0x7FFFFFFF);
            tree->ResetResultStream();
        }
        t.open = Since(start);
    }
    for (DVFileStream* f : {&ix, &dt, &bt})
        f->Close();
    return ok && !ErrorPending();
}

}  // namespace

int main(int argc, char** argv)
{
    const int cats = argc > 1 ? atoi(argv[1]) : 2000;
    const int docs = argc > 2 ? atoi(argv[2]) : 4;
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/bench_prjdata-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr)
        return 1;
    Times pd, ref;
    bool ok = RunProjectData(dir, cats, docs, pd) && RunReference(dir, cats, docs, ref);
    if (system(("rm -rf " + dir).c_str()) != 0)
        fprintf(stderr, "bench_prjdata: could not remove %s\n", dir.c_str());
    if (!ok)
        return 1;
    const long records = static_cast<long>(cats) * (docs + 1);
    printf("%ld records (%d categories x %d documents + the categories)\n", records, cats, docs);
    printf("%-8s %14s %14s %8s\n", "phase", "project data s", "reference s", "ratio");
    printf("%-8s %14.3f %14.3f %8.2f\n", "add", pd.add, ref.add, pd.add / ref.add);
    printf("%-8s %14.3f %14.3f %8.2f\n", "query", pd.query, ref.query, pd.query / ref.query);
    printf("%-8s %14.3f %14.3f %8.2f\n", "open", pd.open, ref.open, pd.open / ref.open);
    printf("found: project data %ld, reference %ld\n", pd.found, ref.found);
    return pd.found == ref.found ? 0 : 1;
}
