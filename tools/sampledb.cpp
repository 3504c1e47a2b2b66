/*
 * Creates a sample project database with the record database, b-tree and counter classes.
 * MakeSampleDatabase first calls MakeDatabase, which creates the .ix, .db and .bt files, the
 * record database, a table of 50 trees and the .ctr counter. With withProject it also adds a
 * project, a category and a project entry, plus their index keys. Only when that answers 0 does
 * MakeStoreFile save the category's local object store in prjDir. Errors travel through gError:
 * steps check ErrorPending, and cleanup keeps the earlier code.
 */
#include "sampledb.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "foundation/config.h"
#include "foundation/dbase.h"
#include "foundation/disktree.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/filestrm.h"
#include "framework/dvdir.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "repository/strmcntr.h"

// The database files; the project, when asked for, with ObjIds 1 to 3.
static int32_t MakeDatabase(const char* dbDir, const char* dbName, bool withProject);

namespace {

struct Files {
    // Holds the three streams named base.ix, base.db and base.bt; the destructor closes whichever
    // are open on every return.
    explicit Files(const std::string& base)
    {
        ix.SetName((base + ".ix").c_str());
        db.SetName((base + ".db").c_str());
        bt.SetName((base + ".bt").c_str());
    }
    ~Files()
    {
        // Closing may set its own error, so the earlier code is saved, cleared around the closes,
        // and restored.
        int32_t code = gError.GetCode();
        gError.Clear();
        for (DVFileStream* f : {&ix, &db, &bt})
            if (f->IsOpen())
                f->Close();
        gError.Clear();
        gError.SetCode(code);
    }
    DVFileStream ix, db, bt;
};

bool MakeDirs(const std::string& path)
{
    std::string part;
    // Checks each prefix ending before a slash, then the whole path, and makes any that stat
    // cannot find. For example, "a/b" tries "a", then "a/b"; a slash at index 0 is skipped.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            part = path.substr(0, i);
            struct stat st;
            if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0755) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The category's local object store, empty, as the project data makes it for a new group.
int32_t MakeStoreFile(const char* prjDir, int32_t groupId, void (*seed)(DVLclDBData* store))
{
    if (!MakeDirs(prjDir)) {
        gError.SetCode(kErrIO);
        return gError.GetCode();
    }
    auto* group = new DVDocGrpRecData;
    RefCntObj gh(group);
    group->SetObjId(groupId);
    group->GrpName = kSampleCategoryName;
    group->GrpType = kSampleCategoryType;
    auto* db = new DVLclDBData(RefCntObj(), gh);
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_dir(prjDir, &spec.dir);
    MakeHexFileName("doc", static_cast<uint32_t>(groupId), spec.name);
    db->SetFileSpec(&spec);
    db->SetHasFileName(1);
    // The seed fills the store before the header is set and the store is saved.
    if (seed != nullptr)
        seed(db);
    db->InitHeader("LocalDB");
    db->DoSave();
    // The save's code is kept while FreeData and the delete run with a clear error, then put back.
    int32_t code = gError.GetCode();
    gError.Clear();
    db->FreeData();
    delete db;
    gError.SetCode(code);
    return code;
}

}  // namespace

int32_t MakeSampleDatabase(const char* dbDir, const char* dbName, bool withProject, const char* prjDir,
                           void (*seed)(DVLclDBData* store))
{
    // The store is made only when the database succeeded, the project was asked for and prjDir is
    // given.
    if (MakeDatabase(dbDir, dbName, withProject) == 0 && withProject && prjDir != nullptr)
        MakeStoreFile(prjDir, 2, seed);
    return gError.GetCode();
}

static int32_t MakeDatabase(const char* dbDir, const char* dbName, bool withProject)
{
    if (ErrorPending())
        return gError.GetCode();
    if (!MakeDirs(dbDir)) {
        gError.SetCode(kErrIO);
        return gError.GetCode();
    }
    const std::string base = std::string(dbDir) + "/" + dbName;
    Files f(base);
    for (DVFileStream* s : {&f.ix, &f.db, &f.bt}) {
        s->Create();   // refuses an existing file
        s->Open(kFileReadWrite);
    }
    // Any create or open failure, such as an existing file, stops here.
    if (ErrorPending())
        return gError.GetCode();

    DVDbase db(&f.ix, &f.db);
    db.Create();
    { DVDiskTree table(&f.bt, 0, 50); }
    DVStreamCounter counter;
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_dir(dbDir, &spec.dir);
    snprintf(spec.name, sizeof spec.name, "%s.ctr", dbName);
    counter.Init(&spec);
    if (ErrorPending() || !withProject)
        return gError.GetCode();

    DVDiskTree* trees[DVORSAConnection::kTreeCount] = {};
    for (int i = 0; i < DVORSAConnection::kTreeCount; ++i)
        trees[i] = new DVDiskTree(&f.bt, i, 1);
    int32_t first = 0;
    // Reserves three consecutive ObjIds starting at first.
    counter.Next(first, 3);

    DVPrjRecData prj;
    prj.SetObjId(first);
    prj.PrjName = kSampleProjectName;
    prj.PrjType = kSampleProjectType;
    DVDocGrpRecData grp;
    grp.SetObjId(first + 1);
    grp.GrpName = kSampleCategoryName;
    grp.GrpType = kSampleCategoryType;
    DVPrjEntryData ent;
    ent.SetObjId(first + 2);
    ent.PrjId = prj.GetObjId();
    ent.GrpId = grp.GetObjId();
    // Records are added before the keys are built, because each entry takes the record's
    // GetRecNum.
    db.AddRecord(prj);
    db.AddRecord(grp);
    db.AddRecord(ent);
    using C = DVORSAConnection;
    auto key2 = [](int32_t a, int32_t b) { return std::string(DVDiskTree::FormatKey2(a, b)); };
    auto key1 = [](int32_t a) { return std::string(DVDiskTree::FormatKey(a)); };
    const struct {
        int tree;
        std::string key;
        int32_t value;
    } entries[] = {
        {C::kPrj, key1(prj.GetObjId()), prj.GetRecNum()},
        {C::kDocGrp, key1(grp.GetObjId()), grp.GetRecNum()},
        {C::kDocGrpParIdObjId, key2(0, grp.GetObjId()), grp.GetRecNum()},
        {C::kPrjEnt, key1(ent.GetObjId()), ent.GetRecNum()},
        {C::kPrjEntPrjIdObjId, key2(ent.PrjId, ent.GetObjId()), ent.GetRecNum()},
        {C::kPrjEntGrpIdObjId, key2(ent.GrpId, ent.GetObjId()), ent.GetRecNum()},
    };
    for (const auto& e : entries)
        if (!ErrorPending() && !trees[e.tree]->Insert(e.key.c_str(), e.value) && !ErrorPending())
            gError.SetCode(kErrIO);
    // Nothing is committed if any step failed; the trees are deleted either way.
    if (!ErrorPending()) {
        db.Commit();
        for (DVDiskTree* t : trees)
            t->Commit();
    }
    for (DVDiskTree* t : trees)
        delete t;
    return gError.GetCode();
}

int32_t AddGenericBTreeList(DVConfig& config)
{
    // Fills the list with kTreeCount names, in order, from kTreeNames.
    DVStringArray names(DVORSAConnection::kTreeCount);
    for (int i = 0; i < DVORSAConnection::kTreeCount; ++i)
        names.Set(i, DVORSAConnection::kTreeNames[i]);
    return config.SetStringList("BTreeLists", "Generic", &names);
}
