// The Booch project on a real ORSA project database made by the sample tool: document types,
// source directories, the deletion hook; and the class model in the sample category's local
// store: generation through the category's source directory, inheritance over the store's edges,
// an imported superclass found in another category's store.
#include "project/bchprj.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "project/bchfixture.h"
#include "diagrams/bchclsrl.h"
#include "foundation/dvarray.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "persistence/zzmsg.h"
#include "platform/os/dossleep.h"
#include "project/bchcls.h"
#include "project/bchprjvw.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "sampledb.h"
#include "support/capture_console.h"
#include "support/saved_cwd.h"
#include "support/temp_dir.h"

namespace {

class BchPrj : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seams, error state, status and both configurations are cleared first so nothing from an
        // earlier test reaches this one. The global configuration then gets the Generic B-tree
        // list that the BTreeList key below names.
        xvtp_reset();
        IoSeamReset();
        gError.Clear();
        ZZstatus = 0;
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        AddGenericBTreeList(gGlobalConfig);
        dbDir = dir.File("db");
        prjDir = dir.File("prj");
        srcDir = dir.File("src");
        // The source directory exists before any test, since tests store it as a category's
        // directory and read generated files from it.
        mkdir(srcDir.c_str(), 0755);
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, prjDir.c_str()), 0);
        // These four keys are what the Src data source opens: the project and database
        // directories, the database name and the B-tree list.
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", prjDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        app = new DVApp;
        // CurrentUser points into the fixture's string, so TearDown clears it before deleting the
        // application.
        app->CurrentUser = user.data();
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        // Lowered here and set back to 100 in TearDown so later tests see that value.
        DosSetSleepPercent(1);
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        // The project is built on ds and the first project record. TearDown releases it before
        // deleting ds, then the application, mirroring this order.
        prj = RefCntObj(new DVBchORSAPrj(ds, list.RefAt(0)));
        xvtp_set_responder(&responder);
    }
    void TearDown() override
    {
        prj = RefCntObj();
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
    DVBchORSAPrj& P() { return *static_cast<DVBchORSAPrj*>(prj.Get()); }
    std::vector<std::string> SrcDirs()
    {
        std::vector<std::string> out;
        DVStringArray* list = nullptr;
        if (gUserConfig.GetStringList("Src", "SrcDirs", list) && list)
            for (int32_t i = 0; i < list->Count(); ++i)
                out.push_back(list->Get(i) ? list->Get(i) : "");
        return out;
    }
    void SetList(const std::vector<const char*>& entries)
    {
        DVStringArray list(static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            list.Set(static_cast<int32_t>(i), entries[i]);
        gUserConfig.SetStringList("Src", "SrcDirs", &list);
    }

    TempDir dir;
    std::string dbDir, prjDir, srcDir;
    std::string user = "ann";
    DVApp* app = nullptr;
    DVORSADataSource* ds = nullptr;
    RefCntObj prj;
    XvtScriptedResponder responder;
};

TEST_F(BchPrj, DocumentTypes)
{
    EXPECT_STREQ(P().GetDocTypeName(30056), "Class Diagram");
    EXPECT_STREQ(P().GetDocTypeLongName(30057), "Booch Object Diagram");
    EXPECT_EQ(P().GetDocTypeName(1), nullptr);
    EXPECT_EQ(P().GetDocTypeByName("Booch Class Diagram"), 30056);
    EXPECT_EQ(P().GetDocTypeByName("Booch Object Diagram"), 30057);
    EXPECT_EQ(P().GetDocTypeByName("Class Diagram"), 0);   // only the long names
    // Matching is case-sensitive as well.
    EXPECT_EQ(P().GetDocTypeByName("booch class diagram"), 0);
    std::unique_ptr<DVDocument> mgr(P().CreatePrjMgrDoc(prj));
    EXPECT_NE(dynamic_cast<DVBchPrjMgrDoc*>(mgr.get()), nullptr);
}

// A new diagram of either type is a document of the group; its file holds the header with the
// type's long name, which opening turns back into the type.
TEST_F(BchPrj, NewDiagramsOfBothTypes)
{
    for (int16_t type : {int16_t{30056}, int16_t{30057}}) {
        SCOPED_TRACE(type);
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        d->DocName = "Drawing";
        d->GrpId = 2;
        d->DocType = type;
        // Adding the record creates its file in the project directory, named by MakeHexFileName
        // from the record's id. CreateDoc then opens the file, and the type comes back from the
        // long name in its header.
        ASSERT_EQ(P().AddNewDoc(h, NULL_WIN), 0);
        std::unique_ptr<DVDocument> doc(P().CreateDoc(h, prj));
        ASSERT_NE(doc, nullptr);
        EXPECT_STREQ(doc->GetDocType(), P().GetDocTypeLongName(type));
        EXPECT_EQ(doc->GetPrjData().Get(), prj.Get());
        RefCntObj group = doc->GetDocGroup();
        auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetObjId(), 2);
        char name[32];
        MakeHexFileName("doc", static_cast<uint32_t>(d->GetObjId()), name);
        std::string file = ReadAll(prjDir + "/" + name);
        EXPECT_NE(file.find(P().GetDocTypeLongName(type)), std::string::npos);
        EXPECT_EQ(P().GetDocTypeByName(P().GetDocTypeLongName(type)), type);
    }
    // A type other than the two is reported on the console with the known types listed. CreateDoc
    // returns null and leaves no pending error.
    CaptureConsole console;
    auto* other = new DVDocRecData;
    RefCntObj h(other);
    other->DocType = 5;
    EXPECT_EQ(P().CreateDoc(h, prj), nullptr);
    EXPECT_EQ(console.Text(), "DVBchPrj::CreateDoc(): Unknown type 5\nKnown types: 30056 30057\n");
    EXPECT_FALSE(gError.IsPending());
}

TEST_F(BchPrj, ParseSrcDirEntries)
{
    // An entry is eight hex digits of id, one separator that is dropped, and then the directory as
    // the rest, further blanks included. For example, 0000002A gives 42, FFFFFFFF gives -1 as an
    // int32_t, and an id alone gives an empty directory. A blank or empty entry gives id 0.
    struct {
        const char* entry;
        int32_t id;
        const char* dir;
    } cases[] = {
        {"0000002A D:\\model\\src", 42, "D:\\model\\src"},
        {"0000002A  two blanks", 42, " two blanks"},
        {"0000002A\tdir", 42, "dir"},
        {"   ", 0, ""},
        {"", 0, ""},
        {"FFFFFFFF /x", -1, "/x"},
        {"00000003", 3, ""},
    };
    for (const auto& c : cases) {
        // Preset to 99 so the blank cases show that the id is overwritten with 0.
        int32_t id = 99;
        DVString d = DVBchPrj::ParseSrcDirEntry(c.entry, &id);
        EXPECT_EQ(id, c.id) << c.entry;
        EXPECT_STREQ(d.CStr(), c.dir) << c.entry;
    }
}

TEST_F(BchPrj, SrcDirsReplaceAppendAndAsk)
{
    EXPECT_STREQ(P().GetSrcDir(2).CStr(), "");   // no SrcDirs at all
    SetList({"00000009 /nine", "00000002 /first", "00000002 /second"});
    EXPECT_STREQ(P().GetSrcDir(2).CStr(), "/first");   // the first of two entries with one id
    EXPECT_STREQ(P().GetSrcDir(5).CStr(), "");

    // Entries take the form of the id in eight hex digits, a space and the directory.
    DVString d("/new");
    P().SetSrcDir(2, d);   // replaces the first, keeps the order
    EXPECT_EQ(SrcDirs(), (std::vector<std::string>{"00000009 /nine", "00000002 /new", "00000002 /second"}));
    // The two entries with id 2 keep their relative order through the sort.
    DVString e("/five");
    P().SetSrcDir(5, e);   // appends and sorts by id
    EXPECT_EQ(SrcDirs(), (std::vector<std::string>{"00000002 /new", "00000002 /second", "00000005 /five",
                                                   "00000009 /nine"}));

    // A long directory is stored whole.
    std::string longDir = "/" + std::string(3000, 'd');
    DVString l(longDir.c_str());
    P().SetSrcDir(7, l);
    EXPECT_STREQ(P().GetSrcDir(7).CStr(), longDir.c_str());

    // An empty directory asks once, proposing the stored one; Cancel stores nothing.
    responder.PushCancel();
    // With an empty directory, SetSrcDir asks once and proposes the directory stored for the id.
    // Cancel leaves the list at its five entries and the argument empty.
    DVString asked;
    P().SetSrcDir(2, asked);
    EXPECT_STREQ(asked.CStr(), "");
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].text, "Source directory for category \"Top Level Category\"");
    EXPECT_EQ(xvtp_questions()[0].default_text, "/new");
    EXPECT_EQ(SrcDirs().size(), 5u);
    // A typed answer is stored and also written back into the argument.
    responder.PushText(srcDir);
    P().SetSrcDir(2, asked);
    EXPECT_STREQ(asked.CStr(), srcDir.c_str());
    EXPECT_STREQ(P().GetSrcDir(2).CStr(), srcDir.c_str());
    EXPECT_EQ(xvtp_questions().size(), 2u);
}

TEST_F(BchPrj, DeletingARecordRemovesItsFile)
{
    auto* d = new DVDocRecData;
    RefCntObj h(d);
    d->DocName = "Diagram";
    d->GrpId = 2;
    d->DocType = 30056;
    ASSERT_EQ(P().AddObj(h), 0);
    char name[32];
    MakeHexFileName("doc", static_cast<uint32_t>(d->GetObjId()), name);
    std::string file = prjDir + "/" + name;
    WriteAll(file, "x");
    // OnObjDeleted removes the record's file. With an error already pending, it returns that code
    // and leaves the file in place.
    ASSERT_EQ(P().OnObjDeleted(h), 0);
    EXPECT_FALSE(Exists(file));
    gError.SetCode(kErrIO);   // nothing while an error is pending
    WriteAll(file, "x");
    EXPECT_EQ(P().OnObjDeleted(h), kErrIO);
    EXPECT_TRUE(Exists(file));
    gError.Clear();
}

// The sample category's store, checked out by this user, opened through the project data.
class BchStore : public BchPrj {
protected:
    // The base setup runs first. Then the working directory is saved before generation moves it,
    // group 2 is checked out, its store is opened and its source directory is set.
    void SetUp() override
    {
        BchPrj::SetUp();
        ASSERT_TRUE(cwd.Save());
        ASSERT_EQ(P().CheckOut(2), 0);
        db = OpenStore(P(), 2);
        ASSERT_NE(db, nullptr);
        DVString d(srcDir.c_str());
        P().SetSrcDir(2, d);
    }
    void TearDown() override
    {
        // The store is released before the base teardown deletes the data source it came from.
        holder = RefCntObj();
        BchPrj::TearDown();
        // Generation leaves the source directory current on purpose; it is about to go.
        EXPECT_TRUE(cwd.Restore());
    }
    DVLclDBData* OpenStore(DVPrjData& p, int32_t group)
    {
        RefCntObj g;
        DVLclDBData* out = nullptr;
        // Begin and End bracket the lookup, and End runs even when a step fails. The opened store
        // is kept alive by holder, so the returned pointer stays valid only while holder keeps it.
        if (p.Begin() == 0 && p.FindObj(g, group, kObjTypeDocGrp) == 0 && p.OpenLclDB(holder, g) == 0)
            out = dynamic_cast<DVLclDBData*>(holder.Get());
        p.End();
        return out;
    }
    DVBchClsSpec* AddClass(DVLclDBData* store, const char* name)
    {
        auto* c = new DVBchClsSpec;
        store->GetMngr()->Add(c);
        c->SetNameString(name, '\n');
        return c;
    }
    DVBchClsRelSpec* Relate(uint8_t kind, DVBchClsSpec* from, DVBchClsSpec* to)
    {
        auto* r = new DVBchClsRelSpec;
        // Relations always go into db, the group 2 store, even when one end lives in another
        // store.
        db->GetMngr()->Add(r);
        r->SetKind(kind);
        r->Connect(from, to);
        return r;
    }
    RefCntObj holder;
    DVLclDBData* db = nullptr;
    SavedCwd cwd;
};

TEST_F(BchStore, ClassesInTheStoreGenerateThroughTheSourceDirectory)
{
    DVBchClsSpec* foo = AddClass(db, "My Class");
    // The header name comes from the first name given, with the space replaced by an underscore.
    EXPECT_STREQ(foo->GetHdrFile(), "My_Class");
    foo->SetName("Foo", '\n');   // the file names stay once set
    EXPECT_STREQ(foo->GetHdrFile(), "My_Class");
    DVBchClsSpec* base = AddClass(db, "Base");
    Relate(kRelInheritance, foo, base);
    DVBchClsRelSpec* has = Relate(kRelHas, foo, base);
    has->SetNameString("parts", '\n');
    has->SetTrgCard("0..n");
    ASSERT_EQ(foo->Attributes.GetCount(), 1);   // the Has relation's attribute, made on connecting
    auto* op = new DVBchClsOp;
    op->SetName("Run");
    // StampOp gives the operation the store's session and a local id above those already handed
    // out.
    foo->StampOp(op);
    EXPECT_EQ(op->GetSessionId(), db->GetSessionId());
    EXPECT_GT(op->GetLclId(), base->LclId);
    foo->Operations.Append(op);

    // Writes My_Class.h and My_Class.cc into the source directory set in SetUp, named after the
    // header name rather than the class name.
    foo->GenerateCode();
    std::string h = ReadAll(srcDir + "/My_Class.h");
    EXPECT_NE(h.find("class Foo  : public Base \n"), std::string::npos);
    EXPECT_NE(h.find("  Base *parts; \n"), std::string::npos);
    EXPECT_NE(ReadAll(srcDir + "/My_Class.cc").find("Foo::Run()"), std::string::npos);
    EXPECT_TRUE(foo->IsSubclassOf(base));
    EXPECT_FALSE(base->IsSubclassOf(foo));
    // Inheritance that would close a cycle is refused.
    DVBchClsRelSpec cyc;
    // cyc is never added to a store; CanConnect only checks, and shows its message when it
    // refuses.
    cyc.Kind = kRelInheritance;
    EXPECT_FALSE(cyc.CanConnect(base, foo));
    EXPECT_EQ(xvtp_questions().back().text, "Circular inheritance not allowed");

    // The export record stands for the class.
    DVExpObjRecData rec;
    foo->SetKind(4);
    foo->FillExpObj(rec);
    // The export record carries type 30055, group 2 and the class kind as Attr0. MatchesExpObj
    // compares Attr0, so clearing it breaks the match.
    EXPECT_EQ(rec.ExpType, 30055);
    EXPECT_EQ(rec.GrpId, 2);
    EXPECT_EQ(rec.Attr0, 4);
    EXPECT_TRUE(foo->MatchesExpObj(rec));
    rec.Attr0 = 0;
    EXPECT_FALSE(foo->MatchesExpObj(rec));
}

// An instantiated class named with its arguments, over one line or two, is written by that name
// where a class of the store uses it, as its base or its part; Generate Code and the backups of it
// make no file and show no box.
TEST_F(BchStore, AnInstantiatedClassIsWrittenWhereItIsUsed)
{
    DVBchClsSpec* stack = AddClass(db, "Stack<int>");
    DVBchClsSpec* map = AddClass(db, "Map<int,\nlong>");
    stack->SetKind(3);
    map->SetKind(6);
    DVBchClsSpec* foo = AddClass(db, "Foo");
    Relate(kRelInheritance, foo, stack);
    DVBchClsRelSpec* has = Relate(kRelHas, foo, map);
    has->SetNameString("index", '\n');
    has->SetHasBy(1);
    for (DVBchClsSpec* c : {stack, map, foo}) {
        c->MakeBackups();
        c->GenerateCode();
    }
    // The last question is streamed only on failure, when the list is not empty.
    EXPECT_TRUE(xvtp_questions().empty()) << xvtp_questions().back().text;
    const std::string h = ReadAll(srcDir + "/Foo.h");
    EXPECT_NE(h.find("class Foo  : public Stack<int> \n"), std::string::npos) << h;
    // The line break in the class name becomes a space in the member's type.
    EXPECT_NE(h.find("  Map<int, long> index; \n"), std::string::npos) << h;
    // No generated file name holds an angle bracket, so the instantiated classes produced no file.
    for (const auto& entry : std::filesystem::directory_iterator(srcDir))
        EXPECT_EQ(entry.path().filename().string().find('<'), std::string::npos) << entry.path();
}

TEST_F(BchStore, StoreKeepsClassesAndRelations)
{
    DVBchClsSpec* foo = AddClass(db, "Foo");
    DVBchClsSpec* bar = AddClass(db, "Bar");
    foo->SetResp("one\ntwo", '\n');
    foo->SetPersistence(1);
    foo->SetParam("class T");
    foo->Attributes.Append(new DVBchClsAttr);
    foo->Attributes.GetAt(0)->SetName("count");
    DVBchClsRelSpec* r = Relate(kRelInheritance, foo, bar);
    r->SetTrgAccess(1);
    r->SetSpAttr(kRelVirtual);
    int32_t fooId = foo->LclId;
    ASSERT_EQ(db->SaveGroup(), 0);
    // The store is read again from its file: an edit after the save goes.
    foo->SetParam("changed");
    db->RevertGroup();
    // The reload keeps db itself valid, so the class is found again through the same store by the
    // local id fixed before the save.
    DVLclDBData* again = db;
    auto* back = dynamic_cast<DVBchClsSpec*>(again->FindByLclId(fooId));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetCppName().CStr(), "Foo");
    EXPECT_STREQ(back->GetResp('|').CStr(), "one|two");
    EXPECT_EQ(back->GetPersistence(), 1);
    EXPECT_STREQ(back->GetParam(), "class T");
    EXPECT_EQ(back->Attributes.GetAt(0)->GetName(), "count");
    {
        std::vector<DVBchRelModel*> rels;
        back->GetRelations(rels);
        ASSERT_EQ(rels.size(), 1u);
        EXPECT_EQ(rels[0]->GetRelKind(), kRelInheritance);
        // The relation's SpAttr comes back as its flags.
        EXPECT_EQ(rels[0]->GetFlags(), kRelVirtual);
        EXPECT_STREQ(rels[0]->GetToClass()->GetCppName().CStr(), "Bar");
    }
}

// An imported superclass contributes the attributes of the class it stands for, found in the
// store of the category that exports it.
TEST_F(BchStore, ImportedSuperclassFromAnotherCategory)
{
    auto* g = new DVDocGrpRecData;
    RefCntObj group(g);
    g->GrpName = "Shapes";
    g->ParId = 2;
    g->GrpType = 30054;
    ASSERT_EQ(P().AddNewObj(group, NULL_WIN), 0);
    ASSERT_EQ(P().CheckOut(g->GetObjId()), 0);
    // OpenStore overwrites holder, so the group 2 store waits in keep while the Shapes store
    // opens. The Shapes store then moves to its own holder and holder is restored.
    RefCntObj keep = holder;
    DVLclDBData* shapes = OpenStore(P(), g->GetObjId());
    ASSERT_NE(shapes, nullptr);
    RefCntObj shapesHolder = holder;
    holder = keep;
    DVBchClsSpec* shape = AddClass(shapes, "Shape");
    auto* area = new DVBchClsAttr;
    area->SetName("area");
    area->SetClass("double");
    shape->Attributes.Append(area);
    shape->SetAccess(DVLclObj::kAccessExported);
    // With exported access set, Export gives the class a nonzero export id, which the imported
    // class below refers to.
    ASSERT_EQ(shape->Export(), 0);
    ASSERT_NE(shape->ExpId, 0);

    DVBchClsSpec* circle = AddClass(db, "Circle");
    DVBchClsSpec* imported = AddClass(db, "Shape");
    imported->SetAccess(DVLclObj::kAccessImported);
    // The imported class carries only the export id; GetExportedClass resolves that id to the
    // class in the Shapes store.
    imported->SetExpId(shape->ExpId);
    Relate(kRelInheritance, circle, imported);
    RefCntObj exportedHolder;
    EXPECT_EQ(imported->GetExportedClass(exportedHolder), shape);
    EXPECT_EQ(imported->GetOriginal(exportedHolder), shape);
    DVBchClsAttrCol inherited;
    // The walk follows the inheritance edge to the imported class and on to its original. Each
    // line gives the owner, the attribute and its type, and no class is left marked afterwards.
    SLIST lines = circle->GetInheritedAttributes(inherited);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(xvt_slist_count(lines), 1);
    EXPECT_STREQ(xvt_slist_get_elt(lines, 0, nullptr), "Shape::area : double");
    xvt_slist_destroy(lines);
    EXPECT_FALSE(circle->IsMarked() || imported->IsMarked() || shape->IsMarked());
    // An imported class is neither generated nor reported.
    imported->GenerateCode();
    EXPECT_FALSE(Exists(srcDir + "/Shape.h"));
}

TEST_F(BchStore, SortedClassesEqualityAndCopy)
{
    DVBchClsSpec* beta = AddClass(db, "beta");
    DVBchClsSpec* alpha = AddClass(db, "Alpha");
    DVBchClsSpec* unnamed = AddClass(db, "");
    DVBchClsSortedCol sorted;
    for (DVBchClsSpec* c : {beta, alpha, unnamed})
        sorted.Add(c);
    // Sorting puts the unnamed class first, then Alpha before beta.
    sorted.Sort();
    std::vector<std::string> order;
    for (DVLclObjPtr* e = sorted.First(); e; e = sorted.Next(e))
        order.push_back(static_cast<DVBchClsSpec*>(e->Obj)->GetCppName().CStr());
    EXPECT_EQ(order, (std::vector<std::string>{"", "Alpha", "beta"}));

    DVBchClsSpec* copy = AddClass(db, "x");
    alpha->SetResp("only here", '\n');
    alpha->SetKind(2);
    alpha->SetStateMachine(7);
    // Assign copies the name and the compared fields but not the responsibilities, and IsEqual
    // ignores responsibilities. A different concurrency then makes the two unequal.
    copy->Assign(*alpha);
    EXPECT_TRUE(copy->IsEqual(*alpha));   // responsibilities and members are not compared
    EXPECT_STREQ(copy->GetCppName().CStr(), "Alpha");
    EXPECT_STREQ(copy->GetResp('\n').CStr(), "");
    copy->SetConcurrency(1);
    EXPECT_FALSE(copy->IsEqual(*alpha));
}

}  // namespace
