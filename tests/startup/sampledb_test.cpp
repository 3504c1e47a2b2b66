// The sample project as the build makes it: its category holds a class diagram and an object
// diagram drawn with the diagrams' own tools, which open again bound to the category's classes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "diagrams/bchclsdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "diagrams/bchlink.h"
#include "diagrams/bchmsg.h"
#include "diagrams/bchobj.h"
#include "diagrams/bchobjdg.h"
#include "diagrams/bchrelsh.h"
#include "foundation/reach.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "framework/appl_fixture.h"
#include "framework/dvdir.h"
#include "platform/os/dossleep.h"
#include "project/bchcls.h"
#include "project/bchclsat.h"
#include "project/bchprj.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "repository/strmcntr.h"
#include "samplediagrams.h"
#include "shapes/txtshp.h"
#include "startup/startup.h"
#include "support/capture_console.h"
#include "support/ends_within.h"
#include "support/kept_bytes.h"
#include "support/other_user.h"
#include "support/saved_cwd.h"
#include "support/temp_dir.h"

namespace {

class SampleProject : public ApplTest {
protected:
    void SetUp() override
    {
        BrenikStartUp();   // the whole product, as the program's entry sets it up
        ApplTest::SetUp();
        ASSERT_TRUE(cwd.Save());
        dbDir = dir.File("sampledb");
        DosSetSleepPercent(1);
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, dbDir.c_str()), 0);
        ASSERT_EQ(DrawSampleDiagrams(dbDir.c_str(), "datasrc", dbDir.c_str()), 0);
        asked = QuestionTexts();
        xvtp_clear_questions();
        Start(false);
        AddGenericBTreeList(gGlobalConfig);
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", dbDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        app->CurrentUser = strdup("newcomer");
        OpenProject();
    }
    // The data source and the project opened anew, as a program that starts does.
    void OpenProject()
    {
        prj = RefCntObj();
        ds.reset();
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        ASSERT_EQ(list.Count(), 1);
        prj = RefCntObj(new DVBchORSAPrj(ds.get(), list.RefAt(0)));
    }
    // The project closed, its counter file gone (as a partial restore leaves it) or, with held,
    // put back to an older one that holds that id, and opened again.
    void ReopenWithoutCounter(std::optional<int32_t> held = std::nullopt)
    {
        prj = RefCntObj();
        ds.reset();
        const std::string counter = dbDir + "/datasrc.ctr";
        ASSERT_EQ(unlink(counter.c_str()), 0);
        if (held) {
            const auto v = static_cast<uint32_t>(*held);
            TempDir::Spit(counter, std::string{'\x02', char(v >> 24), char(v >> 16), char(v >> 8), char(v)});
        }
        OpenProject();
    }
    // The project opened again as a program that starts does, with the counter file as it was or
    // deleted.
    void Reopen(bool counterDeleted)
    {
        if (counterDeleted) {
            ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenProject());
        }
    }
    // A file with these bytes that another member of the group put at path (its owner where this
    // run may give files away).
    static void Plant(const std::string& path, const std::string& bytes)
    {
        TempDir::Spit(path, bytes);
        if (otheruser::CanSwitch()) {
            ASSERT_EQ(lchown(path.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        }
    }
    // A new category under the sample category; its ObjId.
    int32_t AddCategory(const char* name)
    {
        auto* group = new DVDocGrpRecData;
        RefCntObj g(group);
        group->GrpName = name;
        group->ParId = kSampleCategoryId;
        group->GrpType = kSampleCategoryType;
        EXPECT_EQ(P().AddNewObj(g, NULL_WIN), 0) << name;
        return group->GetObjId();
    }
    // A new diagram of the category (the sample category's by default), as New Class Diagram adds
    // it; its ObjId, 0 when the add was refused (the pending code is cleared).
    int32_t AddDiagram(const std::string& name, int16_t type = kDocTypeClassDiagram,
                       int32_t category = kSampleCategoryId)
    {
        auto* doc = new DVDocRecData;
        RefCntObj d(doc);
        doc->DocName = name.c_str();
        doc->GrpId = category;
        doc->DocType = type;
        if (P().AddNewDoc(d, NULL_WIN) != 0)
            gError.Clear();
        return doc->GetObjId();
    }
    // The project opened again as a program that starts does, the questions on the way answered as
    // given, in order; what they asked in asked.
    void OpenAnswering(std::initializer_list<ASK_RESPONSE> answers, std::vector<std::string>& asked)
    {
        xvtp_clear_questions();
        for (ASK_RESPONSE a : answers)
            responder.PushButton(a);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        asked = QuestionTexts();
    }
    // The data source opened anew as a program that starts opens it, every question answered
    // Cancel: what the open answered, and what it asked in asked; the data source closed again.
    int OpenCancelled(std::vector<std::string>& asked)
    {
        xvtp_clear_questions();
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        const int opened = ds->Open();
        asked = QuestionTexts();
        ds.reset();
        return opened;
    }
    // The project closed and the data source's directory made to hold these files again, and no
    // other.
    void PutBack(const std::map<std::string, std::string>& files)
    {
        prj = RefCntObj();
        ds.reset();
        ASSERT_TRUE(TempDir::PutBack(dbDir, files));
    }
    // The evening's files put back, with the files named in put as the morning had them.
    void PutBack(const std::map<std::string, std::string>& evening, const std::map<std::string, std::string>& morning,
                 const std::vector<const char*>& put)
    {
        ASSERT_NO_FATAL_FAILURE(PutBack(evening));
        for (const char* f : put)
            TempDir::Spit(dbDir + "/" + f, morning.at(f));
    }
    // The project directory's document and store files (doc*), by name, with their bytes.
    std::map<std::string, std::string> DocumentFiles() const
    {
        std::map<std::string, std::string> r;
        if (DIR* d = opendir(dbDir.c_str())) {
            while (dirent* e = readdir(d))
                if (strncmp(e->d_name, "doc", 3) == 0)
                    r[e->d_name] = TempDir::Slurp(dbDir + "/" + e->d_name);
            closedir(d);
        }
        return r;
    }
    // A class drawn with the class tool at at in the diagram (checked out); the new shape, or null
    // when none was drawn.
    DVBchClsShp* DrawClass(DVBchClsDiagDoc* doc, DVWPoint at = DVWPoint(44000, 33000))
    {
        DVDrawCanvas* canvas = doc->GetCanvas();
        if (canvas == nullptr)
            return nullptr;
        const size_t before = ShapesOf<DVBchClsShp, DVFstPgonShape>(doc, kClsBchClsShp).size();
        canvas->OnCommand(kBchClassTool, 0, 0);
        const PNT dev = canvas->GetTransform().WorldToDev(at);
        for (EVENT_TYPE type : {E_MOUSE_DOWN, E_MOUSE_UP})
            xvtp_mouse(canvas->GetWindow(), type, dev.h, dev.v);
        xvtp_run_pending();
        const auto drawn = ShapesOf<DVBchClsShp, DVFstPgonShape>(doc, kClsBchClsShp);
        return drawn.size() == before + 1 ? drawn.back() : nullptr;
    }
    // The id that the counter file holds.
    int32_t CounterHolds() const
    {
        const std::string held = TempDir::Slurp(dbDir + "/datasrc.ctr");
        if (held.size() != 5)
            return -1;
        return static_cast<int32_t>((uint32_t(uint8_t(held[1])) << 24) | (uint32_t(uint8_t(held[2])) << 16) |
                                    (uint32_t(uint8_t(held[3])) << 8) | uint8_t(held[4]));
    }
    void TearDown() override
    {
        Stop();
        prj = RefCntObj();
        ds.reset();
        DosSetSleepPercent(100);
        EXPECT_TRUE(cwd.Restore());
        ApplTest::TearDown();
    }
    DVBchORSAPrj& P() { return *static_cast<DVBchORSAPrj*>(prj.Get()); }
    // The category's documents: name, type and ObjId.
    std::map<std::string, std::pair<int16_t, int32_t>> Documents()
    {
        std::map<std::string, std::pair<int16_t, int32_t>> r;
        DVDocRecCol docs(2);
        EXPECT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().GetDocs(docs, kSampleCategoryId), 0);
        docs.BuildIndex();
        for (int i = 0; i < docs.Count(); ++i)
            r[docs.At(i)->DocName.CStr()] = {docs.At(i)->DocType, docs.At(i)->GetObjId()};
        docs.Clear();
        P().End();
        return r;
    }
    template <class S, class Base>
    static std::vector<S*> ShapesOf(DVDrawDoc* d, int cls)
    {
        std::vector<S*> r;
        for (int32_t i = 0; i < d->Drawing->NumShapes; ++i)
            if (DVShape* s = d->Drawing->GetNth(i); s->IsA(cls))
                r.push_back(static_cast<S*>(static_cast<Base*>(s)));
        return r;
    }
    static std::string LabelOf(DVShape* s)
    {
        DVShape* l = s != nullptr ? s->FindChild(kShapeTagLabel) : nullptr;
        if (l == nullptr)
            return "";
        std::unique_ptr<char[]> text(static_cast<DVTextShape*>(l)->Txt.GetText('\n'));
        return text != nullptr ? text.get() : "";
    }

    SavedCwd cwd;
    std::string dbDir;
    std::vector<std::string> asked;
    std::unique_ptr<DVORSADataSource> ds;
    RefCntObj prj;
};

TEST_F(SampleProject, ItsCategoryShowsTheClassesAndTwoObjectsInTwoDiagrams)
{
    EXPECT_TRUE(asked.empty()) << ::testing::PrintToString(asked);
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 2u);
    ASSERT_EQ(docs.count("The Bank"), 1u);
    ASSERT_EQ(docs.count("Paying Interest"), 1u);
    EXPECT_EQ(docs["The Bank"].first, kDocTypeClassDiagram);
    EXPECT_EQ(docs["Paying Interest"].first, kDocTypeObjectDiagram);

    // Checked in: a newcomer opens the diagrams read-only.
    auto* classes = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(docs["The Bank"].second));
    ASSERT_NE(classes, nullptr);
    EXPECT_NE(classes->IsReadOnly(), 0);
    std::set<std::string> names;
    for (DVBchClsShp* c : ShapesOf<DVBchClsShp, DVFstPgonShape>(classes, kClsBchClsShp)) {
        ASSERT_NE(c->GetClass(), nullptr);
        names.insert(c->GetClass()->GetCppName().CStr());
        std::unique_ptr<char[]> name(c->GetClass()->GetNameText());
        EXPECT_EQ(LabelOf(c), name.get());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Account", "Savings_Account", "Bank"}));
    const auto rels = ShapesOf<DVBchClsRelShp, DVLineShape>(classes, kClsBchClsRelShp);
    ASSERT_EQ(rels.size(), 2u);
    std::set<std::string> joined;
    for (DVBchClsRelShp* r : rels) {
        ASSERT_NE(r->GetRel(), nullptr);
        auto* from = static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(r->GetFrom()->GetShape()));
        auto* to = static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(r->GetTo()->GetShape()));
        joined.insert(std::string(DVBchClsRelSpec::GetKindName(r->GetRel()->GetKind())) + " " +
                      from->GetClass()->GetCppName().CStr() + " " + to->GetClass()->GetCppName().CStr());
        if (r->GetRel()->GetKind() == kRelHas) {
            EXPECT_EQ(LabelOf(r), "accounts");
        }
    }
    EXPECT_EQ(joined.size(), 2u);
    EXPECT_EQ(*joined.begin(), std::string(DVBchClsRelSpec::GetKindName(kRelHas)) + " Bank Account");
    EXPECT_EQ(*joined.rbegin(),
              std::string(DVBchClsRelSpec::GetKindName(kRelInheritance)) + " Savings_Account Account");

    auto* objects = dynamic_cast<DVBchObjDiagDoc*>(P().OpenDoc(docs["Paying Interest"].second));
    ASSERT_NE(objects, nullptr);
    std::set<std::string> objectNames;
    for (DVBchObjShp* o : ShapesOf<DVBchObjShp, DVFstPgonShape>(objects, kClsBchObjShp))
        objectNames.insert(LabelOf(o));
    EXPECT_EQ(objectNames, (std::set<std::string>{"bank", "savings"}));
    const auto links = ShapesOf<DVBchLinkShp, DVLineShape>(objects, kClsBchLinkShp);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NE(links[0]->GetFrom(), links[0]->GetTo());
    const auto messages = ShapesOf<DVBchMsgShp, DVLineShape>(objects, kClsBchMsgShp);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->GetParent(), static_cast<DVShape*>(static_cast<DVLineShape*>(links[0])));
    EXPECT_EQ(LabelOf(messages[0]), "AddInterest");
}

// The sample made and edited with texts measured alike on every machine.
class SampleProjectMeasuredAlike : public SampleProject {
    TextsMeasuredAlike alike_;
};

// The edit of a user on the sample, as the program takes it: the category checked out, a class
// placed in "The Bank" with the class tool, its name typed on the canvas and ended with Return
// (a line break, which is no part of the name), the select tool chosen and a click on the empty
// sheet, then Check In. The category's store and the diagram are saved with the bytes kept beside
// this test: the stored numbers and the order of the objects change only on purpose.
TEST_F(SampleProjectMeasuredAlike, AClassTypedIntoTheBankIsSavedAsKept)
{
    const int32_t bankId = Documents().at("The Bank").second;
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    auto* doc = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
    ASSERT_NE(doc, nullptr);
    DVBchClsShp* vault = DrawClass(doc);
    ASSERT_NE(vault, nullptr);
    DVDrawCanvas* canvas = doc->GetCanvas();
    for (const char* c = "Vault\r"; *c != '\0'; ++c)
        ASSERT_TRUE(xvtp_key(canvas->GetWindow(), *c == '\r' ? static_cast<int>(K_ENTER) : *c));
    canvas->OnCommand(kSelectToolTag, 0, 0);
    const PNT sheet = canvas->GetTransform().WorldToDev(DVWPoint(1250, 1250));
    for (EVENT_TYPE type : {E_MOUSE_DOWN, E_MOUSE_UP})
        xvtp_mouse(canvas->GetWindow(), type, sheet.h, sheet.v);
    xvtp_run_pending();
    std::unique_ptr<char[]> name(vault->GetClass()->GetNameText());
    EXPECT_STREQ(name.get(), "Vault");
    EXPECT_EQ(LabelOf(vault), "Vault");
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    ASSERT_FALSE(ErrorPending());

    char file[32];
    ExpectKeptBytes(TempDir::Slurp(dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, file)),
                    "tests/startup/stored/category.store");
    ExpectKeptBytes(TempDir::Slurp(dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), file)),
                    "tests/startup/stored/bank.diagram");
}

// A newcomer's first Generate Code on the sample: every class of the category is generated, and
// once the includes that a user adds in the module regions are in, every body compiles. Bank
// declares its member "accounts" once: the Has relation's member, as the diagram put it.
TEST_F(SampleProject, ItsGeneratedCodeCompilesOnceTheUsersIncludesAreIn)
{
    if (std::system("g++ --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "g++ is not installed";
    RefCntObj group, store;
    ASSERT_EQ(P().Begin(), 0);
    ASSERT_EQ(P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp), 0);
    ASSERT_EQ(P().OpenLclDB(store, group), 0);
    P().End();
    auto* db = dynamic_cast<DVLclDBData*>(store.Get());
    ASSERT_NE(db, nullptr);
    struct Collect : DVLclObjFunctor {
        std::vector<DVBchClsSpec*> classes;
        bool Apply(DVLclObj* obj) override
        {
            if (auto* c = dynamic_cast<DVBchClsSpec*>(obj))
                classes.push_back(c);
            return true;
        }
    } all;
    db->GetMngr()->ForEach(all);
    ASSERT_EQ(all.classes.size(), 3u);
    for (DVBchClsSpec* c : all.classes) {
        int fromRelations = 0;
        for (DVBchClsAttr* a = c->Attributes.First(); a; a = c->Attributes.Next(a))
            fromRelations += a->IsFromRelation();
        EXPECT_EQ(fromRelations, c->GetCppName().Compare("Bank") == 0 ? 1 : 0) << c->GetCppName().CStr();
    }

    const std::string src = dir.File("src");
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    auto generate = [&] {
        for (DVBchClsSpec* c : all.classes)
            ASSERT_TRUE(c->GenerateCodeIn(src.c_str())) << c->GetCppName().CStr();
    };
    ASSERT_NO_FATAL_FAILURE(generate());
    // What the user adds: each body includes its header; the headers include the classes they use.
    auto addInclude = [&](const std::string& file, const std::string& text) {
        std::string t = TempDir::Slurp(src + "/" + file);
        size_t at = t.find("// -DVBeg- [Module_Includes] [");
        ASSERT_NE(at, std::string::npos) << file;
        t.insert(t.find('\n', at) + 1, text);
        TempDir::Spit(src + "/" + file, t);
    };
    for (const char* n : {"Account", "Savings_Account", "Bank"})
        addInclude(std::string(n) + ".cc", std::string("#include \"") + n + ".h\"\n");
    addInclude("Savings_Account.h", "#include \"Account.h\"\n");
    addInclude("Bank.h", "#include \"Account.h\"\n");
    ASSERT_NO_FATAL_FAILURE(generate());   // the user's includes stay, as every later run keeps them

    for (const char* n : {"Account", "Savings_Account", "Bank"}) {
        const std::string body = src + "/" + n + ".cc";
        std::string out;
        FILE* p = popen(("g++ -std=c++17 -fsyntax-only -I'" + src + "' '" + body + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        EXPECT_EQ(pclose(p), 0) << body << ":\n" << out << TempDir::Slurp(src + "/" + n + ".h");
    }
}

// A counter file lost between two runs (a partial restore, a copy that skipped the small file),
// or put back to an older one (a backup, an old sync copy), is made again from the highest id in
// use, never from what it says: the category and the diagrams added next take ids of their own,
// and the diagrams that were there keep their records, their files and their place in the
// category. The console says once that the counter was rebuilt, and why.
TEST_F(SampleProject, ALostOrOlderCounterFileIsRebuiltFromTheIdsInUse)
{
    struct Case {
        std::optional<int32_t> held;
        const char* said;
    } cases[] = {
        {std::nullopt, "was missing: rebuilt"},
        {1, "held 1, below the ids in use: rebuilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const auto documents = Documents();
        ASSERT_GE(documents.size(), 2u);
        const auto files = DocumentFiles();
        ASSERT_GE(files.size(), 3u);   // the diagrams and the categories' stores

        CaptureConsole console;
        ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter(c.held));
        std::vector<int32_t> added{AddCategory("Loans")};
        for (const char* name : {"Loans Overview", "Interest Rates"}) {
            auto* doc = new DVDocRecData;
            RefCntObj d(doc);
            doc->DocName = (std::string(name) + " " + std::to_string(documents.size())).c_str();
            doc->GrpId = kSampleCategoryId;
            doc->DocType = kDocTypeClassDiagram;
            EXPECT_EQ(P().AddNewDoc(d, NULL_WIN), 0);
            added.push_back(doc->GetObjId());
        }
        for (int32_t id : added) {
            EXPECT_GT(id, 0);
            for (const auto& [name, doc] : documents)
                EXPECT_NE(id, doc.second) << name;
            char file[32];
            MakeHexFileName("doc", static_cast<uint32_t>(id), file);
            EXPECT_EQ(files.count(file), 0u) << "id " << id << " names a file in use";
        }
        const std::string said = console.Text();
        const std::string rebuilt = "Counter file " + dbDir + "/datasrc.ctr " + c.said;
        EXPECT_NE(said.find(rebuilt), std::string::npos) << said;
        EXPECT_EQ(said.find(rebuilt), said.rfind(rebuilt)) << "said once";

        OpenProject();
        auto after = Documents();
        for (const auto& [name, doc] : documents) {
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_EQ(after[name], doc) << name;
        }
        EXPECT_EQ(after.size(), documents.size() + 2);
        const auto filesAfter = DocumentFiles();
        for (const auto& [name, bytes] : files) {
            ASSERT_EQ(filesAfter.count(name), 1u) << name;
            EXPECT_TRUE(filesAfter.at(name) == bytes) << name << " was changed";
        }
    }
}

// The README's set-up for a team: each member reaches the shared data source through the link
// db/sampledb of an installation of their own. Its database files put back from an older backup
// beside documents made since (whose records went with the restore) are caught when the project
// opens, through the link as in the directory itself: new ids step over the ids of the files there,
// which the console names, and the diagram made next takes a file of its own, every other one
// keeping its bytes.
TEST_F(SampleProject, DatabaseFilesFromAnOlderBackupLeaveEveryDocumentFileAsItWasAlsoThroughALink)
{
    const std::string link = dir.File("sampledb-link");
    ASSERT_EQ(symlink(dbDir.c_str(), link.c_str()), 0);
    for (bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "in the directory itself");
        const std::string at = throughLink ? link : dbDir;
        for (const char* key : {"PrjDir", "DatabaseDir"})
            gUserConfig.SetString("Src", key, at.c_str());
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        std::map<std::string, std::string> backup;
        for (const char* file : {"datasrc.ix", "datasrc.db", "datasrc.bt", "datasrc.ctr"})
            backup[file] = TempDir::Slurp(dbDir + "/" + file);
        const int32_t since = AddDiagram("Drawn after the backup", kDocTypeObjectDiagram);
        ASSERT_GT(since, 0);
        prj = RefCntObj();
        ds.reset();
        for (const auto& [file, bytes] : backup)
            TempDir::Spit(dbDir + "/" + file, bytes);
        const auto files = DocumentFiles();

        CaptureConsole console;
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const int32_t next = AddDiagram("Drawn after the restore");
        EXPECT_GT(next, since);
        const auto after = DocumentFiles();
        for (const auto& [name, bytes] : files) {
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_TRUE(after.at(name) == bytes) << name << " was overwritten";
        }
        char name[32];
        const std::string file = MakeHexFileName("doc", static_cast<uint32_t>(since), name);
        EXPECT_NE(console.Text().find("File " + at + "/" + file + " (owned by " +
                                      FileOwnerName((dbDir + "/" + file).c_str()) + ") is named after the id " +
                                      std::to_string(since) +
                                      ", and no record names it. New ids step over " + std::to_string(since) +
                                      " instead of following it."),
                  std::string::npos)
            << console.Text();
    }
}

// A counter file that holds 0x7FFFFFFE (worn down, or damaged: any member of the group can write
// it) has no id left for a record: the last 65536 ids are kept for the sessions of categories. A
// new diagram is refused with the counter named and what it holds, in the box as on the console,
// and every file is kept; every
// diagram still opens, and the checked-out category still takes a class, in the last session.
// Then no session is left: a class drawn is refused with a box that names the counter, and reading
// goes on. What the README has the administrator do (everyone exits, the counter file is deleted)
// brings the data source back: the counter is made again below the top, steps over the session
// at the top that the category's record names, and diagrams and classes are added with ids and
// sessions of their own.
TEST_F(SampleProject, ACounterAtTheTopOfItsRangeLeavesEveryDiagramOpenAndItsDeletionBringsItBack)
{
    const std::string counter = dbDir + "/datasrc.ctr";
    const auto documents = Documents();
    const int32_t bank = documents.at("The Bank").second;
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter(0x7FFFFFFE));
    const auto files = DocumentFiles();
    {
        xvtp_clear_questions();
        CaptureConsole console;
        EXPECT_EQ(AddDiagram("Wrap"), 0);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Error adding \"Wrap\"\n" + counter +
                                                            ": it holds 2147483646: no id is left above it for a "
                                                            "record (ids end at 2147483647, and the last 65536 are "
                                                            "kept for the sessions of checked-out categories)."});
        EXPECT_NE(console.Text().find("Counter file " + counter +
                                      " cannot be used: it holds 2147483646: no id is left above it for a record (ids "
                                      "end at 2147483647, and the last 65536 are kept for the sessions of "
                                      "checked-out categories)"),
                  std::string::npos)
            << console.Text();
        EXPECT_TRUE(DocumentFiles() == files) << "a document file was made, changed or removed";
        EXPECT_EQ(CounterHolds(), 0x7FFFFFFE);
    }
    for (const auto& [name, doc] : documents) {
        DVDocument* open = P().OpenDoc(doc.second);
        ASSERT_NE(open, nullptr) << name;
        open->CloseWindow();
    }
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    auto* diagram = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bank));
    ASSERT_NE(diagram, nullptr);
    DVBchClsShp* last = DrawClass(diagram);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->GetClass(), nullptr);
    EXPECT_EQ(last->GetClass()->SessionId, 0x7FFFFFFF);
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    diagram->CloseWindow();

    ASSERT_NO_FATAL_FAILURE(OpenProject());
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    diagram = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bank));
    ASSERT_NE(diagram, nullptr);
    xvtp_clear_questions();
    EXPECT_EQ(DrawClass(diagram, DVWPoint(20000, 33000)), nullptr);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{counter + ": category \"" + kSampleCategoryName +
                                                        "\" cannot take a session for what is added to it: it holds "
                                                        "2147483647: no id is left above it (ids end at 2147483647); "
                                                        "ids near the top in use account for it: category record 2 "
                                                        "(\"" + kSampleCategoryName + "\") of data file " + dbDir +
                                                        "/datasrc.db names its store's sessions as 2147483647. "
                                                        "Nothing was added."});
    gError.Clear();
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    diagram->CloseWindow();

    // The administrator's repair.
    CaptureConsole console;
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
    EXPECT_FALSE(NearTheTop(CounterHolds())) << CounterHolds();
    const std::string stepped = " (\"" + std::string(kSampleCategoryName) + "\") of data file " + dbDir +
                                "/datasrc.db names its store's sessions as 2147483647, near the top of the ids (they "
                                "end at 2147483647). New ids step over it instead of following it.";
    EXPECT_NE(console.Text().find(stepped), std::string::npos) << console.Text();
    const int32_t added = AddDiagram("After the repair");
    EXPECT_GT(added, 0);
    EXPECT_FALSE(NearTheTop(added));
    for (const auto& [name, doc] : documents)
        EXPECT_NE(added, doc.second) << name;
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    diagram = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bank));
    ASSERT_NE(diagram, nullptr);
    DVBchClsShp* after = DrawClass(diagram, DVWPoint(20000, 33000));
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after->GetClass(), nullptr);
    const int32_t session = after->GetClass()->SessionId;
    EXPECT_GT(session, added);
    EXPECT_FALSE(NearTheTop(session));
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    diagram->CloseWindow();
}

// A counter at the top of its range leaves every diagram to be read: opening one, read-only or in
// a checked-out category, needs no id or session, asks nothing and leaves the counter as it was.
TEST_F(SampleProject, DiagramsOpenToBeReadWhenNoIdIsLeft)
{
    const auto documents = Documents();
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter(0x7FFFFFFF));
    for (bool checkedOut : {false, true}) {
        SCOPED_TRACE(checkedOut ? "checked out" : "read-only");
        if (checkedOut) {
            ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        }
        for (const auto& [name, doc] : documents) {
            xvtp_clear_questions();
            DVDocument* open = P().OpenDoc(doc.second);
            ASSERT_NE(open, nullptr) << name;
            EXPECT_EQ(open->IsReadOnly() != 0, !checkedOut) << name;
            EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
            open->CloseWindow();
        }
        EXPECT_EQ(CounterHolds(), 0x7FFFFFFF);
    }
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
}

// An empty file that any member of the group can make, named after the last id (in the project
// directory, or in the folder of unrecorded files as a reindex names what it moves there): no
// member's open raises the counter to it, a counter deleted is made again below it, and every
// member still adds and opens. The console names the file and its owner; once it is removed it is
// no longer told.
TEST_F(SampleProject, AnEmptyFileNamedAfterTheLastIdStopsNoOne)
{
    const int32_t bank = Documents().at("The Bank").second;
    const int32_t held = CounterHolds();
    ASSERT_GT(held, 0);
    ASSERT_EQ(mkdir((dbDir + "/unrecorded").c_str(), 0755), 0);
    for (const std::string& planted : {dbDir + "/doc7ffff.fff", dbDir + "/unrecorded/doc7ffff.fff.1"}) {
        SCOPED_TRACE(planted);
        ASSERT_NO_FATAL_FAILURE(Plant(planted, ""));
        const std::string told = "File " + planted + " (owned by " + FileOwnerName(planted.c_str()) +
                                 ") is named after the id 2147483647, but no record names it, and it is empty: it "
                                 "is no document. New ids step over 2147483647 instead of following it.";
        for (bool counterDeleted : {false, true}) {
            SCOPED_TRACE(counterDeleted ? "the counter deleted" : "as it was");
            CaptureConsole console;
            ASSERT_NO_FATAL_FAILURE(Reopen(counterDeleted));
            EXPECT_NE(console.Text().find(told), std::string::npos) << console.Text();
            const int32_t diagram = AddDiagram("Beside " + std::to_string(counterDeleted) + planted);
            EXPECT_GT(diagram, 0);
            EXPECT_GT(AddCategory(("Beside " + std::to_string(counterDeleted) + planted).c_str()), 0);
            EXPECT_LT(CounterHolds(), 0x00010000);
            for (int32_t doc : {bank, diagram}) {
                DVDocument* open = P().OpenDoc(doc);
                ASSERT_NE(open, nullptr) << doc;
                open->CloseWindow();
            }
            EXPECT_EQ(TempDir::Slurp(planted), "");
        }
        ASSERT_EQ(unlink(planted.c_str()), 0);
        CaptureConsole console;
        ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
        EXPECT_EQ(console.Text().find("doc7ffff.fff"), std::string::npos) << console.Text();
        EXPECT_GT(CounterHolds(), held);
        EXPECT_LT(CounterHolds(), 0x00010000);
    }
}

// A copy of a real diagram that no record names, planted under the name of an id just below the
// ids near the top (in the project directory, in upper-case hex, which no name of the program has,
// or in the folder of unrecorded files as a reindex names what it moves there, with a number
// after it): no member's open raises the counter to it, whether the counter stands as it was or
// was deleted; new diagrams take ids far below it and open; the file keeps its bytes; and the
// console names it with its owner.
TEST_F(SampleProject, ACopiedDiagramPlantedUnderAnIdRaisesNoCounterAndIsNamed)
{
    const int32_t bank = Documents().at("The Bank").second;
    char name[32];
    const std::string copy = TempDir::Slurp(dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bank), name));
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(mkdir((dbDir + "/unrecorded").c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* said;
    } cases[] = {
        {"doc7efff.fff", "is named after the id 2130706431, and no record names it. New ids step over 2130706431 "
                         "instead of following it."},
        {"doc7EFFF.FFE", "is named like the file of the id 2130706430, but this program makes no such name (it writes "
                         "an id's digits in lower case): it carries no id, and new ids pass it by."},
        {"unrecorded/doc7efff.ffd.1", "is named after the id 2130706429, and no record names it. New ids step over "
                                      "2130706429 instead of following it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string planted = dbDir + "/" + c.name;
        ASSERT_NO_FATAL_FAILURE(Plant(planted, copy));
        const std::string told = "File " + planted + " (owned by " + FileOwnerName(planted.c_str()) + ") " + c.said;
        for (bool counterDeleted : {false, true}) {
            SCOPED_TRACE(counterDeleted ? "the counter deleted" : "as it was");
            CaptureConsole console;
            ASSERT_NO_FATAL_FAILURE(Reopen(counterDeleted));
            EXPECT_NE(console.Text().find(told), std::string::npos) << console.Text();
            EXPECT_LT(CounterHolds(), 0x00010000);
            const int32_t added = AddDiagram(std::string("Beside ") + c.name + std::to_string(counterDeleted));
            EXPECT_GT(added, 0);
            EXPECT_LT(added, 0x00010000);
            DVDocument* open = P().OpenDoc(added);
            ASSERT_NE(open, nullptr);
            open->CloseWindow();
            EXPECT_TRUE(TempDir::Slurp(planted) == copy) << "the planted file was changed";
        }
        ASSERT_EQ(unlink(planted.c_str()), 0);
    }
}

// Five thousand empty files that another member put into the data source, named after ids near the
// top: every open tells them in one line, with their count and the first and the last of them with
// their owners, not a line each; the counter stays far below them, and adds go on.
TEST_F(SampleProject, ThousandsOfPlantedFilesAreToldInOneLine)
{
    constexpr int kPlanted = 5000;
    char name[32];
    for (int i = 0; i < kPlanted; ++i) {
        const std::string planted = dbDir + "/" + MakeHexFileName("doc", 0x7F000000u + static_cast<uint32_t>(i), name);
        ASSERT_NO_FATAL_FAILURE(Plant(planted, ""));
    }
    const std::string first = dbDir + "/doc7f000.000", last = dbDir + "/doc7f001.387";
    const std::string owner = FileOwnerName(first.c_str());
    for (bool counterDeleted : {false, true}) {
        SCOPED_TRACE(counterDeleted ? "the counter deleted" : "as it was");
        CaptureConsole console;
        ASSERT_NO_FATAL_FAILURE(Reopen(counterDeleted));
        const std::string said = console.Text();
        const std::string line = "5000 files that no record names are named like documents' files after ids above "
                                 "the counter's, from " +
                                 first + " (owned by " + owner + "), named after 2130706432, to " + last +
                                 " (owned by " + owner + "), named after 2130711431.";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said.substr(0, 2000);
        EXPECT_EQ(at, said.rfind(line)) << "told more than once";
        EXPECT_EQ(said.find("doc7f000.001"), std::string::npos) << "a file told alone";
        EXPECT_LT(std::count(said.begin(), said.end(), '\n'), 20) << said.substr(0, 2000);
        EXPECT_LT(CounterHolds(), 0x00010000);
        EXPECT_GT(AddDiagram("Beside them " + std::to_string(counterDeleted)), 0);
    }
}

// A category's record whose StoreSessionId says that its store holds a session that neither the
// counter file has handed out nor the store's file holds (four bytes set to the top, or random
// ones) is damage of the data file: the data source is refused when it opens, the console names the
// data file, the record and the category, and no file of the data source is written; the index
// and data files put back from a backup bring it back. A record one session ahead of its store's file (named before the
// store was written, as a save cut short leaves it) is no damage: the counter handed it out.
TEST_F(SampleProject, AStoreSessionIdThatNothingAccountsForIsRefusedAsDamageAndNamed)
{
    const std::string db = dbDir + "/datasrc.db";
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    auto name_sessions = [&](int32_t session) {
        RefCntObj group;
        ASSERT_EQ(P().Begin(), 0);
        ASSERT_EQ(P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp), 0);
        ASSERT_EQ(P().LockObj(group), 0);
        static_cast<DVDocGrpRecData*>(group.Get())->StoreSessionId = session;
        ASSERT_EQ(P().WriteRecord(group), 0);
        P().End();
    };
    for (int32_t session : {0x7FFFFFFF, 53215246, -5, 0}) {
        SCOPED_TRACE(session);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const int32_t counterHeld = CounterHolds();
        std::map<std::string, std::string> backup;   // the index files and the data file
        for (const char* file : {"datasrc.ix", "datasrc.db", "datasrc.bt"})
            backup[file] = TempDir::Slurp(dbDir + "/" + file);
        int32_t ahead = session;
        if (session == 0) {
            ASSERT_EQ(P().NewIds(ahead, 1), 0);   // drawn for a load whose save was cut short
        }
        ASSERT_NO_FATAL_FAILURE(name_sessions(ahead));
        prj = RefCntObj();
        ds.reset();
        const auto files = TempDir::Files(dbDir);

        CaptureConsole console;
        xvtp_clear_questions();
        if (session == 0) {
            ASSERT_NO_FATAL_FAILURE(OpenProject());
            EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
            EXPECT_GT(AddDiagram("Ahead"), ahead);
            continue;
        }
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        EXPECT_EQ(ds->Open(), 0);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Database validation failed"});
        const std::string said = console.Text();
        const std::string line = "Data file " + db + " is damaged or does not match the record index " + dbDir +
                                 "/datasrc.ix: record ";
        const size_t at = said.find(line);
        ASSERT_NE(at, std::string::npos) << said;
        const std::string rest = said.substr(at, said.find('\n', at) - at);
        EXPECT_NE(rest.find(", where the record index names it, is category \"" + std::string(kSampleCategoryName) +
                            "\", whose store's sessions it names as " + std::to_string(session)),
                  std::string::npos)
            << rest;
        if (session > 0) {
            EXPECT_NE(rest.find(": neither the counter file " + dbDir + "/datasrc.ctr (which holds " +
                                std::to_string(counterHeld) + ") nor the store's file " + store +
                                " (whose sessions end at "),
                      std::string::npos)
                << rest;
        }
        ds.reset();
        EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";

        for (const auto& [file, bytes] : backup)   // the files put back from a backup
            TempDir::Spit(dbDir + "/" + file, bytes);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_EQ(CounterHolds(), counterHeld);
    }
}

// A category's record that names its store's sessions as 2147483632 beside a counter that holds
// 2147483647: the counter accounts for the session, so the data source opens, and a new diagram is
// refused with a box that names the counter and the record that carries the session. Then the
// README's repair, word for word: everyone exits Brenik and the administrator deletes the counter
// file datasrc.ctr (the console named no file as carrying an id near the top). The next open finds
// that only the store's file contradicts the record, which a restore would have mended by dropping
// every record since the backup: it offers to take the store's own value instead. Taken (the
// default), the data source opens with every record, its counter made again far below the top,
// and takes new diagrams and classes; the next open asks nothing.
TEST_F(SampleProject, TheReadmesRepairOfACounterAboveARecordsSessionKeepsEveryRecord)
{
    const std::string counter = dbDir + "/datasrc.ctr", db = dbDir + "/datasrc.db";
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    auto group = [&] {
        RefCntObj g;
        EXPECT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().FindObj(g, kSampleCategoryId, kObjTypeDocGrp), 0);
        return g;
    };
    {
        RefCntObj g = group();
        ASSERT_EQ(P().LockObj(g), 0);
        static_cast<DVDocGrpRecData*>(g.Get())->StoreSessionId = 2147483632;
        ASSERT_EQ(P().WriteRecord(g), 0);
        P().End();
    }
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter(0x7FFFFFFF));
    const auto documents = Documents();
    std::string why;
    const int32_t stored = DVLclDBData::HighestSessionInFile(store.c_str(), why);
    ASSERT_GT(stored, 0) << why;
    ASSERT_FALSE(NearTheTop(stored));
    {
        xvtp_clear_questions();
        CaptureConsole console;
        EXPECT_EQ(AddDiagram("A_c46"), 0);
        const std::string reason = "it holds 2147483647: no id is left above it for a record (ids end at 2147483647, "
                                   "and the last 65536 are kept for the sessions of checked-out categories); ids near "
                                   "the top in use account for it: category record 2 (\"" +
                                   std::string(kSampleCategoryName) + "\") of data file " + db +
                                   " names its store's sessions as 2147483632";
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Error adding \"A_c46\"\n" + counter + ": " + reason + "."});
        EXPECT_NE(console.Text().find("Counter file " + counter + " cannot be used: " + reason + "\n"),
                  std::string::npos)
            << console.Text();
    }

    // Everyone exits Brenik, and the administrator deletes the counter file.
    prj = RefCntObj();
    ds.reset();
    ASSERT_EQ(unlink(counter.c_str()), 0);
    const std::string storeBytes = TempDir::Slurp(store);
    CaptureConsole console;
    std::vector<std::string> asked;
    ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // take the store's value
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    const std::string found = "record 2, where the record index names it, is category \"" +
                              std::string(kSampleCategoryName) +
                              "\", whose store's sessions it names as 2147483632, near the top of the ids, but the "
                              "store's file " +
                              store + " holds sessions up to " + std::to_string(stored) + ", and the counter file " +
                              counter + " (which is missing) cannot tell";
    EXPECT_EQ(asked[0].rfind("The data file " + db + ": " + found + ".\n\n", 0), 0u) << asked[0];
    EXPECT_EQ(xvtp_questions()[0].buttons[0], "Take the Store's");
    EXPECT_EQ(asked[1].rfind("The data source opens again", 0), 0u) << asked[1];
    EXPECT_EQ(console.Text().find("Restore"), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find("Data file " + db + ": record 2 (category \"" + kSampleCategoryName +
                                  "\") named its store's sessions as 2147483632; it names them now as its store's "
                                  "file does, up to " +
                                  std::to_string(stored) + "."),
              std::string::npos)
        << console.Text();

    EXPECT_TRUE(Documents() == documents) << "a record was lost";
    EXPECT_TRUE(TempDir::Slurp(store) == storeBytes) << "the store's file was written";
    {
        RefCntObj g = group();
        P().End();
        ASSERT_NE(AsRecord(g), nullptr);
        EXPECT_EQ(static_cast<DVDocGrpRecData*>(AsRecord(g))->StoreSessionId, stored);
    }
    EXPECT_GT(CounterHolds(), 0);
    EXPECT_LT(CounterHolds(), 0x00010000);
    const int32_t added = AddDiagram("After the repair");
    EXPECT_GT(added, 0);
    EXPECT_LT(added, 0x00010000);
    EXPECT_GT(AddCategory("After the repair"), 0);
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    auto* bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(documents.at("The Bank").second));
    ASSERT_NE(bank, nullptr);
    DVBchClsShp* drawn = DrawClass(bank);
    ASSERT_NE(drawn, nullptr) << ::testing::PrintToString(QuestionTexts());
    ASSERT_NE(drawn->GetClass(), nullptr);
    EXPECT_GT(drawn->GetClass()->SessionId, stored);
    EXPECT_LT(drawn->GetClass()->SessionId, 0x00010000);
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    bank->CloseWindow();

    xvtp_clear_questions();
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    EXPECT_EQ(Documents().size(), documents.size() + 1);
}

// A class shape whose id a damaged or crafted diagram file sets to one that the category's store
// never handed out (the last id, or one just below the ids near the top): the store, checked out,
// steps over it instead of following it, and says so naming the diagram and the id, blaming no
// backup; the category still takes new classes, check-in after check-in, and its store is saved
// with its counter where it was but for the ids that the new classes took.
TEST_F(SampleProject, AShapeIdTheStoreNeverHandedOutIsSteppedOverAndLeavesItsCounterWhereItWas)
{
    char name[32];
    const int32_t bankId = Documents().at("The Bank").second;
    const std::string diagram = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), name);
    const std::string original = TempDir::Slurp(diagram);
    auto storeCounter = [&] {
        RefCntObj group, store;
        EXPECT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp), 0);
        EXPECT_EQ(P().OpenLclDB(store, group), 0);
        P().End();
        auto* db = dynamic_cast<DVLclDBData*>(store.Get());
        return db != nullptr && db->GetMngr() != nullptr ? db->GetMngr()->LclIdCtr : -1;
    };
    for (int32_t id : {0x7FFFFFFF, 2130706431}) {
        SCOPED_TRACE(id);
        TempDir::Spit(diagram, original);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const int32_t before = storeCounter();
        ASSERT_GT(before, 0);
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        auto* bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
        ASSERT_NE(bank, nullptr);
        const auto classes = ShapesOf<DVBchClsShp, DVFstPgonShape>(bank, kClsBchClsShp);
        ASSERT_FALSE(classes.empty());
        classes.front()->Link.ShpId = id;
        bank->IncrementChangeCount();
        ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
        bank->CloseWindow();
        ASSERT_NE(TempDir::Slurp(diagram).find(std::to_string(id)), std::string::npos) << "the shape's id was not saved";
        ASSERT_EQ(storeCounter(), before);

        int32_t handedOut = before;   // the highest id that the classes drawn took
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(OpenProject());
            CaptureConsole console;
            xvtp_clear_questions();
            ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
            bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
            ASSERT_NE(bank, nullptr);
            DVBchClsShp* drawn = DrawClass(bank, DVWPoint(20000 + 20000 * round, 38000));
            ASSERT_NE(drawn, nullptr) << ::testing::PrintToString(QuestionTexts());
            for (int32_t took : {drawn->GetShpId(), drawn->GetLclId()}) {
                EXPECT_GT(took, handedOut);
                EXPECT_LT(took, handedOut + 10);
            }
            handedOut = std::max(drawn->GetShpId(), drawn->GetLclId());
            const std::string said = console.Text();
            EXPECT_NE(said.find("Store " + dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name) +
                                " of category \"" + kSampleCategoryName + "\": a shape of diagram " + diagram +
                                " (\"The Bank\") carries the id " + std::to_string(id) +
                                (NearTheTop(id) ? ", near the top of the ids (they end at 2147483647)" : "") +
                                ", which the store never handed out. New ids step over it instead of following it."),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("backup"), std::string::npos) << said;
            ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
            bank->CloseWindow();
            ASSERT_NO_FATAL_FAILURE(OpenProject());
            const int32_t saved = storeCounter();
            EXPECT_GE(saved, handedOut);
            EXPECT_LT(saved, handedOut + 10);
        }
    }
    TempDir::Spit(diagram, original);
}

// A file already in the project directory under the name of the next id (a document moved back by
// hand while the project is open) is not taken by a new diagram: the add is refused, the console
// names the file, and the file keeps its bytes. The next add takes an id of its own.
TEST_F(SampleProject, AFileAlreadyThereUnderTheNextIdsNameIsNeitherTakenNorRemoved)
{
    const std::string held = TempDir::Slurp(dbDir + "/datasrc.ctr");
    ASSERT_EQ(held.size(), 5u);
    const auto next = static_cast<uint32_t>((uint8_t(held[1]) << 24) | (uint8_t(held[2]) << 16) |
                                            (uint8_t(held[3]) << 8) | uint8_t(held[4])) + 1;
    char name[32];
    const std::string there = dbDir + "/" + MakeHexFileName("doc", next, name);
    TempDir::Spit(there, "a diagram moved back by hand");

    CaptureConsole console;
    xvtp_clear_questions();
    EXPECT_EQ(AddDiagram("Moved back"), 0);
    EXPECT_TRUE(Asked("Error adding \"Moved back\"")) << ::testing::PrintToString(QuestionTexts());
    EXPECT_NE(console.Text().find("Error adding \"Moved back\": " + there + ": it is already there"), std::string::npos)
        << console.Text();
    EXPECT_EQ(TempDir::Slurp(there), "a diagram moved back by hand");
    EXPECT_EQ(Documents().count("Moved back"), 0u);
    EXPECT_GT(static_cast<uint32_t>(AddDiagram("Added next")), next);
    EXPECT_EQ(TempDir::Slurp(there), "a diagram moved back by hand");
}

// Everything made in a category's store in one load is known by that load's session id and a
// local id, which only grows within the store. A counter made again after it was lost can be lower
// than sessions kept only inside stores: every store edited then still takes, at its first add, a
// session above every one that any store holds, whichever is loaded first, so that an operation added in one
// takes neither the identity of one of its own nor that of one made earlier in another category.
// So also after an upgrade, where the categories' records, written by the previous version, do not
// name the sessions of their stores: the stores' files tell them.
TEST_F(SampleProject, StoresLoadedAfterTheirCounterWasRebuiltTakeSessionsAboveAllThatStoresHold)
{
    auto checkOut = [&](int32_t groupId) {
        EXPECT_EQ(P().CheckOut(groupId), 0);
        RefCntObj group, store;
        EXPECT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().FindObj(group, groupId, kObjTypeDocGrp), 0);
        EXPECT_EQ(P().OpenLclDB(store, group), 0);
        P().End();
        return store;
    };
    auto addOp = [](DVBchClsSpec* c, const char* name) {
        auto* op = new DVBchClsOp;
        op->SetName(name);
        c->StampOp(op);
        c->Operations.Append(op);
        return op;
    };
    // Every (session, local id) the store's objects, attributes and operations carry.
    struct Identities : DVLclObjFunctor {
        std::multiset<std::pair<int32_t, int32_t>> ids;
        DVBchClsSpec* cls = nullptr;
        bool Apply(DVLclObj* obj) override
        {
            ids.insert({obj->SessionId, obj->LclId});
            if (auto* c = dynamic_cast<DVBchClsSpec*>(obj)) {
                cls = c;
                for (DVBchClsAttr* a = c->Attributes.First(); a; a = c->Attributes.Next(a))
                    ids.insert({a->SessionId, a->LclId});
                for (DVBchClsOp* o = c->Operations.First(); o; o = c->Operations.Next(o))
                    ids.insert({o->SessionId, o->LclId});
            }
            return true;
        }
    };
    // The group records as the previous version writes them: without the sessions of their stores.
    auto previousLayout = [&] {
        DVDocGrpRecCol groups;
        ASSERT_EQ(P().Begin(), 0);
        std::vector<int32_t> ids{kSampleCategoryId};
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(P().GetSubGroups(groups, ids[i]), 0);
            for (int g = 0; g < groups.Count(); ++g)
                ids.push_back(groups.At(g)->GetObjId());
        }
        groups.Clear();
        for (int32_t id : ids) {
            RefCntObj group;
            ASSERT_EQ(P().FindObj(group, id, kObjTypeDocGrp), 0);
            static_cast<DVDocGrpRecData*>(group.Get())->StoreSessionId = 0;
            ASSERT_EQ(P().WriteRecord(group), 0);
        }
        P().End();
    };

    for (bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "records of the previous version" : "records that name their stores' sessions");
        const std::string round = upgraded ? " 2" : "";
        // Loans is made first and holds fewer local ids than Deposits, made in the next session.
        const int32_t loans = AddCategory(("Loans" + round).c_str()), deposits = AddCategory(("Deposits" + round).c_str());
        std::set<std::pair<int32_t, int32_t>> before;
        for (auto [groupId, cls, ops] : {std::tuple<int32_t, const char*, std::vector<const char*>>{
                                             loans, "Loan", {"Borrow"}},
                                         {deposits, "Deposit", {"Open", "Close", "Pay"}}}) {
            RefCntObj store = checkOut(groupId);
            auto* db = dynamic_cast<DVLclDBData*>(store.Get());
            ASSERT_NE(db, nullptr) << cls;
            auto* c = new DVBchClsSpec;
            db->GetMngr()->Add(c);
            c->SetNameString(cls, '\n');
            for (const char* op : ops)
                addOp(c, op);
            Identities all;
            db->GetMngr()->ForEach(all);
            before.insert(all.ids.begin(), all.ids.end());
            ASSERT_EQ(P().CheckIn(groupId), 0) << cls;   // saved; the store goes with its handle
        }
        ASSERT_EQ(before.size(), 6u);
        if (upgraded) {
            ASSERT_NO_FATAL_FAILURE(previousLayout());
        }

        ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
        std::vector<RefCntObj> stores;
        Identities all;
        for (auto [groupId, op] : {std::pair<int32_t, const char*>{loans, "Repay"}, {deposits, "Withdraw"}}) {
            stores.push_back(checkOut(groupId));
            auto* db = dynamic_cast<DVLclDBData*>(stores.back().Get());
            ASSERT_NE(db, nullptr);
            Identities held;
            db->GetMngr()->ForEach(held);
            ASSERT_NE(held.cls, nullptr);
            DVBchClsOp* added = addOp(held.cls, op);
            for (const auto& [session, lclId] : before)
                EXPECT_GT(db->GetSessionId(), session) << "local id " << lclId;
            EXPECT_EQ(before.count({added->SessionId, added->LclId}), 0u)
                << op << " is known as " << added->SessionId << "." << added->LclId << ", as one made before";
            db->GetMngr()->ForEach(all);
        }
        ASSERT_EQ(all.ids.size(), 8u);
        for (const auto& id : all.ids)
            EXPECT_EQ(all.ids.count(id), 1u) << "two objects are known as " << id.first << "." << id.second;
        for (int32_t groupId : {loans, deposits})
            ASSERT_EQ(P().CheckIn(groupId), 0);
    }
}

// A b-tree file or a record index put back from an older backup beside newer records (a partial
// restore) is refused when the data source opens, named with what was found, and left as it is:
// the project is never shown as it was before. The b-tree file is told as damaged (a reindex
// rebuilds it), the record index as older than the data file (a recovery makes it again).
TEST_F(SampleProject, AnOlderBTreeFileOrRecordIndexBesideNewerRecordsIsRefusedNamedAndLeftAsItIs)
{
    struct Case {
        const char* file;
        const char* kind;
        const char* is;
        const char* found;
    } cases[] = {
        {"datasrc.bt", "B-tree file ", " is damaged: ", "its tree DocGrp has no entry "},
        {"datasrc.ix", "Record index ", " is older than the data file ", " records end before record "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dbDir + "/" + c.file;
        const std::string older = TempDir::Slurp(file);
        AddCategory((std::string("Added after the backup of ") + c.file).c_str());
        prj = RefCntObj();
        ds.reset();
        const std::string newer = TempDir::Slurp(file);
        TempDir::Spit(file, older);

        CaptureConsole console;
        xvtp_clear_questions();
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        EXPECT_EQ(ds->Open(), 0);
        EXPECT_TRUE(Asked("Database validation failed")) << ::testing::PrintToString(QuestionTexts());
        const std::string said = console.Text();
        const size_t at = said.find(c.kind + file + c.is);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_NE(said.find(c.found, at), std::string::npos) << said;
        EXPECT_TRUE(TempDir::Slurp(file) == older) << "the refused file was written to";

        TempDir::Spit(file, newer);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
    }
}

// A data file put back from an older backup beside the newer index files (a partial restore) is
// refused when the data source opens: the console names it, the record index it does not match
// and the record that shows it, and no file of the data source is written. A record added or
// written again since lies in a block that the older file holds free. So after a day's work since
// the backup ("The Bank" renamed three times, a diagram added and "Paying Interest" deleted, the
// category renamed, checked out and in), where the older data file holds the backup's versions of
// the category and of "Paying Interest" in blocks that the index does not name: they are not taken
// for newer ones.
TEST_F(SampleProject, AnOlderDataFileBesideNewerIndexFilesIsRefusedNamedAndEveryFileLeftAsItIs)
{
    const std::string db = dbDir + "/datasrc.db";
    const std::string line = "Data file " + db + " is damaged or does not match the record index " + dbDir +
                             "/datasrc.ix: record ";
    const char* found = ", where the record index names it, is in a block that the data file holds free";
    struct Case {
        const char* what;
        std::function<void()> since;
    } cases[] = {
        {"a category added", [&] { AddCategory("Vaults"); }},
        {"a diagram renamed",
         [&] {
             RefCntObj bank;
             const int32_t id = Documents().at("The Bank").second;
             ASSERT_EQ(P().Begin(), 0);
             P().FindObj(bank, id, kObjTypeDoc);
             P().End();
             ASSERT_EQ(P().Rename(bank, "The Bank, renamed"), 0);
         }},
        {"a day of renames, an add, a delete and a check-in",
         [&] {
             auto record = [&](int32_t id, int16_t type) {
                 RefCntObj r;
                 EXPECT_EQ(P().Begin(), 0);
                 P().FindObj(r, id, type);
                 P().End();
                 return r;
             };
             int32_t bank = 0;   // "The Bank", renamed by the case before
             for (const auto& [name, doc] : Documents())
                 bank = doc.first == kDocTypeClassDiagram ? doc.second : bank;
             for (const char* name : {"Bank2", "Bank3", "Bank4"})
                 ASSERT_EQ(P().Rename(record(bank, kObjTypeDoc), name), 0);
             ASSERT_NE(AddDiagram("Added"), 0);
             ASSERT_EQ(P().DeleteWithConfirm(record(Documents().at("Paying Interest").second, kObjTypeDoc), 0,
                                             NULL_WIN),
                       0);
             ASSERT_EQ(P().Rename(record(kSampleCategoryId, kObjTypeDocGrp), "Renamed Category"), 0);
             ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
             ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string older = TempDir::Slurp(db);
        c.since();
        prj = RefCntObj();
        ds.reset();
        const std::string newer = TempDir::Slurp(db);
        TempDir::Spit(db, older);
        const auto files = TempDir::Files(dbDir);

        CaptureConsole console;
        xvtp_clear_questions();
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        EXPECT_EQ(ds->Open(), 0);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Database validation failed"});
        const std::string said = console.Text();
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_NE(said.find(found, at), std::string::npos) << said;
        ds.reset();
        EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";

        TempDir::Spit(db, newer);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
    }
}

// The record index and the b-tree file put back together from an older backup, beside the newer
// data file and documents: the records of a category and a diagram added since are in the data
// file, and their files in the project directory, but neither index file names them. The data
// source is not shown in its older state without a word: the console and the question name both
// index files, the data file and what they lack, and offer to recover them from the data file.
// Cancel leaves every file as it was; Recover, the default, makes both index files again from the
// records that the data file holds, the two added since with them, keeps the older files beside
// them and leaves every document file where and as it was.
TEST_F(SampleProject, BothIndexFilesOlderThanTheDataFileAreToldNamedAndRecoveredFromIt)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    const std::string olderIx = TempDir::Slurp(ix), olderBt = TempDir::Slurp(bt);
    const int32_t vaults = AddCategory("Vaults");
    auto* doc = new DVDocRecData;
    RefCntObj second(doc);
    doc->DocName = "Second";
    doc->GrpId = kSampleCategoryId;
    doc->DocType = kDocTypeClassDiagram;
    ASSERT_EQ(P().AddNewDoc(second, NULL_WIN), 0);
    prj = RefCntObj();
    ds.reset();
    TempDir::Spit(ix, olderIx);
    TempDir::Spit(bt, olderBt);
    char name[32];
    const std::string vaultsFile = MakeHexFileName("doc", static_cast<uint32_t>(vaults), name);
    const std::string secondFile = MakeHexFileName("doc", static_cast<uint32_t>(doc->GetObjId()), name);
    const std::string found = "the data file holds the records of category \"Vaults\" (" + vaultsFile +
                              ") and document \"Second\" (" + secondFile + ") in " + dbDir +
                              ", which neither of them names";
    const auto files = TempDir::Files(dbDir);

    CaptureConsole console;
    std::vector<std::string> asked;
    EXPECT_EQ(OpenCancelled(asked), 0);
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[0].rfind("The record index " + ix + " and the b-tree file " + bt +
                                 " are older than the data file: " + found + ".\n\n",
                             0),
              0u)
        << asked[0];
    EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
    EXPECT_EQ(asked[1], "Database validation failed");
    EXPECT_NE(console.Text().find("Record index " + ix + " and b-tree file " + bt + " are older than the data file " +
                                  dbDir + "/datasrc.db: " + found + ". Nothing was written to them."),
              std::string::npos)
        << console.Text();
    EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";

    ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Recover
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[1].rfind("The data source was recovered: the record index " + ix + " was made again from the ", 0),
              0u)
        << asked[1];
    EXPECT_TRUE(TempDir::Slurp(ix + ".older") == olderIx);
    EXPECT_TRUE(TempDir::Slurp(bt + ".older") == olderBt);
    for (const std::string& f : {vaultsFile, secondFile})
        EXPECT_TRUE(TempDir::Slurp(dbDir + "/" + f) == files.at(f)) << f;
    EXPECT_EQ(Documents().count("Second"), 1u);
    EXPECT_EQ(Documents().count("The Bank"), 1u);
    RefCntObj added;
    ASSERT_EQ(P().Begin(), 0);
    EXPECT_EQ(P().FindObj(added, vaults, kObjTypeDocGrp), 0);
    P().End();
    ASSERT_NE(AsRecord(added), nullptr);
    EXPECT_STREQ(static_cast<DVDocGrpRecData*>(AsRecord(added))->GrpName.CStr(), "Vaults");
    // Told once: the data source opens again without a question.
    xvtp_clear_questions();
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
}

// The record index put back alone from an older backup, beside the newer data file and b-tree file:
// the b-tree file names the records added since by numbers past the index's records, and the data
// file holds them (after a rename, and after a delete whose freed block the older index still
// names). The data source is not refused as damaged with a restore that would drop them: the
// console and the question say that the record index is older, and Recover, the default, makes it
// again from the data file with every record as it stands now, the newer ones and the one renamed
// since, the deleted one not brought back, keeps the files it replaces beside them and leaves every
// document file as it was.
TEST_F(SampleProject, ARecordIndexPutBackAloneIsToldOlderAndRecoveredWithEveryRecord)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    struct Case {
        const char* what;
        const char* category;
        const char* diagram;
        bool rename;
        bool remove;
    } cases[] = {{"a category and a diagram added", "Vaults", "Second", false, false},
                 {"and The Bank renamed", "Safes", "Third", true, false},
                 {"and The Bank deleted", "Lockers", "Fourth", false, true}};
    const int32_t bankId = Documents().at("The Bank").second;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const std::string olderIx = TempDir::Slurp(ix);
        const int32_t category = AddCategory(c.category);
        ASSERT_NE(AddDiagram(c.diagram), 0);
        if (c.rename || c.remove) {
            RefCntObj bank;
            ASSERT_EQ(P().Begin(), 0);
            P().FindObj(bank, bankId, kObjTypeDoc);
            P().End();
            ASSERT_EQ(c.rename ? P().Rename(bank, "The Bank, renamed") : P().DeleteWithConfirm(bank, 0, NULL_WIN), 0);
        }
        const auto expected = Documents();
        prj = RefCntObj();
        ds.reset();
        const std::string newerBt = TempDir::Slurp(bt);
        TempDir::Spit(ix, olderIx);
        const auto files = TempDir::Files(dbDir);

        CaptureConsole console;
        xvtp_clear_questions();
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        EXPECT_EQ(ds->Open(), 0);   // Cancel
        std::vector<std::string> asked = QuestionTexts();
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
        EXPECT_EQ(asked[0].rfind("The record index " + ix + " is older than the data file and the b-tree file " + bt +
                                     ": ",
                                 0),
                  0u)
            << asked[0];
        EXPECT_NE(asked[0].find(std::string("category \"") + c.category + "\" and document \"" + c.diagram + "\""),
                  std::string::npos)
            << asked[0];
        EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
        EXPECT_NE(console.Text().find("Record index " + ix + " is older than the data file " + dbDir +
                                      "/datasrc.db and the b-tree file " + bt + ": "),
                  std::string::npos)
            << console.Text();
        EXPECT_EQ(console.Text().find("Restore"), std::string::npos) << console.Text();
        ds.reset();
        EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";

        ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Recover
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[1].rfind("The data source was recovered: the record index " + ix, 0), 0u) << asked[1];
        EXPECT_TRUE(TempDir::Slurp(ix + ".older") == olderIx);
        EXPECT_TRUE(TempDir::Slurp(bt + ".older") == newerBt);
        EXPECT_EQ(Documents(), expected);
        EXPECT_EQ(expected.count("The Bank, renamed"), c.rename ? 1u : 0u);
        RefCntObj added;
        ASSERT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().FindObj(added, category, kObjTypeDocGrp), 0);
        P().End();
        EXPECT_NE(AsRecord(added), nullptr);
        for (const auto& [name, bytes] : files) {
            if (name.rfind("doc", 0) == 0) {
                EXPECT_TRUE(TempDir::Slurp(dbDir + "/" + name) == bytes) << name;
            }
        }
        // Told once: the data source opens again without a question.
        xvtp_clear_questions();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
        prj = RefCntObj();
        ds.reset();
        for (const std::string& kept : {ix + ".older", bt + ".older"})
            ASSERT_EQ(unlink(kept.c_str()), 0);
    }
}

// A diagram "BobDiag" renamed "BobRen" after a backup (added since, or already there at the backup),
// and the backup's record index put back, alone and with its b-tree file. The data file holds both
// versions of the diagram, and the blocks that they were written into tell which is the newer (the
// version first written left the block that the later took at the head of the free list). The
// data source is told older, also where the index names the diagram and lacks no record; its
// question names the diagram by its new name alone, and Recover, the default, keeps the new name.
// The data source then opens without a question.
TEST_F(SampleProject, ARenameAfterABackupSurvivesTheIndexPutBackAloneOrWithItsBTreeFile)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    struct Case {
        const char* what;
        bool added;
        bool withBTree;
    } cases[] = {
        {"a diagram added and renamed since, the record index put back alone", true, false},
        {"a diagram added and renamed since, the record index put back with its b-tree file", true, true},
        {"a diagram there at the backup and renamed since, the record index put back alone", false, false},
        {"a diagram there at the backup and renamed since, the record index put back with its b-tree file", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const int32_t there = c.added ? 0 : AddDiagram("BobDiag");
        const std::string olderIx = TempDir::Slurp(ix), olderBt = TempDir::Slurp(bt);
        const int32_t id = c.added ? AddDiagram("BobDiag") : there;
        ASSERT_NE(id, 0);
        RefCntObj diagram;
        ASSERT_EQ(P().Begin(), 0);
        P().FindObj(diagram, id, kObjTypeDoc);
        P().End();
        ASSERT_EQ(P().Rename(diagram, "BobRen"), 0);
        diagram = RefCntObj();
        const auto expected = Documents();
        ASSERT_EQ(expected.count("BobRen"), 1u);
        prj = RefCntObj();
        ds.reset();
        TempDir::Spit(ix, olderIx);
        if (c.withBTree)
            TempDir::Spit(bt, olderBt);

        CaptureConsole console;
        std::vector<std::string> asked;
        ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Recover
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
        EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
        EXPECT_NE(asked[0].find("document \"BobRen\""), std::string::npos) << asked[0];
        EXPECT_EQ(asked[0].find("\"BobDiag\""), std::string::npos) << asked[0];
        EXPECT_EQ(asked[1].rfind("The data source was recovered", 0), 0u) << asked[1];
        EXPECT_EQ(Documents(), expected);
        EXPECT_EQ(console.Text().find("does not tell which is the newer"), std::string::npos) << console.Text();
        xvtp_clear_questions();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    }
}

// "The Bank" renamed since a backup, twice ("Bank2", then "Bank3") or three times, and the backup's
// record index put back, alone and with its b-tree file. With a diagram added since, which the data
// file holds and the index files do not name, the index is told older; the data file holds the
// diagram's last two names, and the order in which it handed out their blocks tells which is the
// newer: Recover, the question's default, keeps the newest name without asking which, and the data
// source then opens without a question. With nothing added, renamed twice, the block that the index
// names still holds the backup's version, freed since: the index is told older all the same. Renamed
// three times, the block that the index names holds the diagram's newest name, of another length:
// as a data file older than the index shows it, and the data source is refused, the data file and
// the index named, and nothing is written.
TEST_F(SampleProject, RecoverAfterRenamesKeepsTheNewestWhereTheIndexIsShownOlder)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    struct Case {
        const char* what;
        std::vector<const char*> names;
        bool withBTree;
        bool added;   // a diagram added after the renames
        bool told;    // the index told older, Recover offered
    } cases[] = {
        {"renamed twice and a diagram added, the record index put back alone", {"Bank2", "Bank3"}, false, true, true},
        {"renamed twice and a diagram added, the record index put back with its b-tree file", {"Bank2", "Bank3"}, true,
         true, true},
        {"renamed three times and a diagram added, the record index put back alone", {"Bank2", "Bank3", "Bank4"},
         false, true, true},
        {"renamed three times and a diagram added, the record index put back with its b-tree file",
         {"Bank2", "Bank3", "Bank4"}, true, true, true},
        {"renamed twice, the record index put back alone", {"Bank2", "Bank3"}, false, false, true},
        {"renamed three times, the record index put back with its b-tree file", {"Bank2", "Bank3", "Bank4"}, true,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const std::string olderIx = TempDir::Slurp(ix), olderBt = TempDir::Slurp(bt);
        const int32_t bank = Documents().at("The Bank").second;
        for (const char* name : c.names) {
            RefCntObj diagram;
            ASSERT_EQ(P().Begin(), 0);
            P().FindObj(diagram, bank, kObjTypeDoc);
            P().End();
            ASSERT_EQ(P().Rename(diagram, name), 0);
        }
        if (c.added) {
            ASSERT_NE(AddDiagram("Vaults"), 0);
        }
        const std::string newest = c.names.back(), before = c.names[c.names.size() - 2];
        const auto expected = Documents();
        ASSERT_EQ(expected.count(newest), 1u);
        prj = RefCntObj();
        ds.reset();
        TempDir::Spit(ix, olderIx);
        if (c.withBTree)
            TempDir::Spit(bt, olderBt);

        CaptureConsole console;
        std::vector<std::string> asked;
        if (!c.told) {
            const auto files = TempDir::Files(dbDir);
            xvtp_clear_questions();
            ds = std::make_unique<DVORSADataSource>(DVString("Src"));
            EXPECT_EQ(ds->Open(), 0);
            EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Database validation failed"});
            EXPECT_NE(console.Text().find("Data file " + dbDir + "/datasrc.db is damaged or does not match the record "
                                          "index " + ix + ": record "),
                      std::string::npos)
                << console.Text();
            ds.reset();
            EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Recover
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
        EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
        EXPECT_NE(asked[0].find("document \"" + newest + "\""), std::string::npos) << asked[0];
        EXPECT_EQ(asked[0].find("\"" + before + "\""), std::string::npos) << asked[0];
        EXPECT_EQ(asked[1].rfind("The data source was recovered", 0), 0u) << asked[1];
        EXPECT_EQ(Documents(), expected);
        EXPECT_EQ(console.Text().find("does not tell which is the newer"), std::string::npos) << console.Text();
        xvtp_clear_questions();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    }
}

// The morning's record index put back after a day of renames only: the sample's category checked
// out, its two diagrams renamed once each ("AnnRen", "BobRen"), and checked in. The data file has
// freed the block of the category's version that the index names, which still holds that version,
// and holds the day's versions of all three; the b-tree file agrees with it. The record index, put
// back alone or with its b-tree file, is told older, not refused as a data file that does not
// match: the question names the three records by the day's names, Cancel writes nothing, and
// Recover, the default, keeps the day's names without asking which. The data file put back alone
// after the same day is refused, both files named, nothing written.
TEST_F(SampleProject, ARecordIndexPutBackAfterADayOfRenamesOnlyIsRecoveredWithTheDaysNames)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt", db = dbDir + "/datasrc.db";
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    struct Case {
        const char* what;
        std::vector<const char*> put;   // the files of the backup put back
        bool told;                      // the index told older, Recover offered
    } cases[] = {
        {"the record index put back alone", {"datasrc.ix"}, true},
        {"the record index put back with its b-tree file", {"datasrc.ix", "datasrc.bt"}, true},
        {"the data file put back alone", {"datasrc.db"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        std::map<std::string, std::string> backup;
        for (const char* f : c.put)
            backup[f] = TempDir::Slurp(dbDir + "/" + f);
        auto rename = [&](const char* from, const char* to) {
            RefCntObj diagram;
            ASSERT_EQ(P().Begin(), 0);
            P().FindObj(diagram, Documents().at(from).second, kObjTypeDoc);
            P().End();
            ASSERT_EQ(P().Rename(diagram, to), 0);
        };
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        ASSERT_NO_FATAL_FAILURE(rename("The Bank", "AnnRen"));
        ASSERT_NO_FATAL_FAILURE(rename("Paying Interest", "BobRen"));
        ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
        const auto expected = Documents();
        prj = RefCntObj();
        ds.reset();
        for (const auto& [f, bytes] : backup)
            TempDir::Spit(dbDir + "/" + f, bytes);
        const auto files = TempDir::Files(dbDir);

        CaptureConsole console;
        std::vector<std::string> asked;
        EXPECT_EQ(OpenCancelled(asked), 0);
        EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";
        if (!c.told) {
            EXPECT_EQ(asked, std::vector<std::string>{"Database validation failed"});
            EXPECT_NE(console.Text().find("Data file " + db + " is damaged or does not match the record index " + ix +
                                          ": "),
                      std::string::npos)
                << console.Text();
            continue;
        }
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
        EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
        // The b-tree file of the backup names what the day's names: it agrees with the data file.
        EXPECT_EQ(asked[0].rfind("The record index " + ix + " is older than the data file and the b-tree file " + bt +
                                     ": ",
                                 0),
                  0u)
            << asked[0];
        for (const char* named : {"category \"Top Level Category\"", "document \"AnnRen\"", "document \"BobRen\""})
            EXPECT_NE(asked[0].find(named), std::string::npos) << named << " in " << asked[0];
        for (const char* old : {"\"The Bank\"", "\"Paying Interest\""})
            EXPECT_EQ(asked[0].find(old), std::string::npos) << old << " in " << asked[0];
        EXPECT_EQ(console.Text().find("does not match"), std::string::npos) << console.Text();

        ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Recover
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[1].rfind("The data source was recovered", 0), 0u) << asked[1];
        EXPECT_EQ(Documents(), expected);
        xvtp_clear_questions();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    }
}

// A team's day after the morning's backup: a diagram added, and the diagrams renamed once, twice or
// three times (to names of the same length and of other lengths), each rename in a check-out of its
// own, the category checked in after it. The morning's record index put back alone, with its b-tree
// file, with the counter file, or with both: the check-ins between one diagram's renames order its
// versions, and Recover keeps its last name without asking which. Two diagrams renamed in turn
// leave their blocks to each other's renames and the category's, and the data file may not tell
// which of "The Vank" and "The Bank Two" came last: Recover then asks, and its default is the
// second written since the backup, not one taken for the first. With every question answered with
// its default, every diagram keeps its last name and the category is checked in. A day of a rename
// alone, nothing added, is told by the block that the index names as the category's current
// version, which the day freed with the backup's version still in it. (Renamed twice or more without
// an add, the day hands those blocks out again to later versions of the same records, as an older
// data file's blocks hold earlier ones: nothing tells which file is the older, and the data source
// is refused as a data file that does not match its index.)
TEST_F(SampleProject, RenamesEachInACheckOutOfItsOwnKeepTheirLastNamesWithEveryDefault)
{
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> renames;   // a diagram (by its name at the backup), its new name
        bool ordered;   // the data file tells which version of each diagram is the newer
        bool added = true;   // the day begins with a diagram added
    } cases[] = {
        {"renamed once", {{"Paying Interest", "PayInt"}}, true},
        {"renamed twice", {{"Paying Interest", "PayInt"}, {"Paying Interest", "PayIn2"}}, true},
        {"renamed three times",
         {{"Paying Interest", "PayInt"}, {"Paying Interest", "PayIn2"}, {"Paying Interest", "Paying Interest Daily"}},
         true},
        {"both renamed, the one to names of the same length",
         {{"The Bank", "The Vank"}, {"Paying Interest", "PayInt"}, {"The Bank", "The Bank Two"},
          {"Paying Interest", "PayIn2"}, {"Paying Interest", "Paying Interest Daily"}},
         false},
        {"renamed once, nothing added", {{"Paying Interest", "PayInt"}}, true, false},
    };
    const std::vector<std::vector<const char*>> subsets = {{"datasrc.ix"},
                                                           {"datasrc.ix", "datasrc.bt"},
                                                           {"datasrc.ix", "datasrc.ctr"},
                                                           {"datasrc.ix", "datasrc.bt", "datasrc.ctr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const auto morning = TempDir::Files(dbDir);
        const auto atBackup = Documents();
        if (c.added) {
            ASSERT_NE(AddDiagram("Added"), 0);
        }
        for (const auto& [from, to] : c.renames) {
            ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
            RefCntObj diagram;
            ASSERT_EQ(P().Begin(), 0);
            P().FindObj(diagram, atBackup.at(from).second, kObjTypeDoc);
            P().End();
            ASSERT_EQ(P().Rename(diagram, to), 0);
            ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
        }
        const auto expected = Documents();
        prj = RefCntObj();
        ds.reset();
        const auto evening = TempDir::Files(dbDir);
        for (const auto& put : subsets) {
            SCOPED_TRACE(::testing::PrintToString(put) + " put back");
            ASSERT_NO_FATAL_FAILURE(PutBack(evening, morning, put));
            CaptureConsole console;
            std::vector<std::string> asked;
            ASSERT_NO_FATAL_FAILURE(OpenAnswering(
                {RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT}, asked))
                << ::testing::PrintToString(QuestionTexts()) << console.Text();
            ASSERT_GE(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
            if (c.ordered) {
                EXPECT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
            }
            EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
            EXPECT_EQ(asked.back().rfind("The data source was recovered", 0), 0u) << asked.back();
            EXPECT_EQ(Documents(), expected);
            RefCntObj group;
            ASSERT_EQ(P().Begin(), 0);
            P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp);
            P().End();
            ASSERT_NE(AsRecord(group), nullptr);
            EXPECT_FALSE(static_cast<DVDocGrpRecData*>(AsRecord(group))->IsCheckedOut());
        }
    }
}

// A category added after the morning's backup and checked out then, left checked out at the end of
// the day (its owner's check-out among other members' work: a diagram renamed in a check-out of
// the sample's category), and the morning's record index put back alone or with its b-tree file:
// Recover, every question answered with its default, keeps the category checked out by its owner,
// as the day left it, so that nobody else may check it out and change it.
TEST_F(SampleProject, ACategoryAddedAndCheckedOutAfterTheBackupKeepsItsCheckOutWithEveryDefault)
{
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    auto renameCategory = [&](int32_t id, const char* to) {
        RefCntObj group;
        ASSERT_EQ(P().Begin(), 0);
        P().FindObj(group, id, kObjTypeDocGrp);
        P().End();
        ASSERT_EQ(P().Rename(group, to), 0);
    };
    struct Case {
        const char* what;
        bool safes;   // another category added after it, and checked out, renamed and checked in after it was
                      // checked out
    } cases[] = {{"checked out after a diagram was added into it", false},
                 {"and another category added after it, changed after its check-out", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const auto morning = TempDir::Files(dbDir);
        const int32_t vaults = AddCategory("Vaults");
        ASSERT_NE(vaults, 0);
        const int32_t safes = c.safes ? AddCategory("Safes") : 0;
        ASSERT_NE(AddDiagram("In Vaults", kDocTypeClassDiagram, vaults), 0);
        ASSERT_EQ(P().CheckOut(vaults), 0);
        if (c.safes) {
            ASSERT_EQ(P().CheckOut(safes), 0);
            ASSERT_NO_FATAL_FAILURE(renameCategory(safes, "Safes Two"));
            ASSERT_EQ(P().CheckIn(safes), 0);
        }
        const auto expected = Documents();
        prj = RefCntObj();
        ds.reset();
        const auto evening = TempDir::Files(dbDir);
        for (const auto& put : std::vector<std::vector<const char*>>{{"datasrc.ix"}, {"datasrc.ix", "datasrc.bt"}}) {
            SCOPED_TRACE(::testing::PrintToString(put) + " put back");
            ASSERT_NO_FATAL_FAILURE(PutBack(evening, morning, put));
            CaptureConsole console;
            std::vector<std::string> asked;
            ASSERT_NO_FATAL_FAILURE(OpenAnswering(
                {RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT, RESP_DEFAULT}, asked));
            ASSERT_GE(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
            EXPECT_EQ(xvtp_questions()[0].buttons[0], "Recover");
            EXPECT_EQ(asked.back().rfind("The data source was recovered", 0), 0u) << asked.back();
            EXPECT_EQ(Documents(), expected);
            for (const auto& [id, name, owner] : {std::tuple{vaults, "Vaults", "newcomer"}, std::tuple{safes, "Safes Two", ""}}) {
                if (id == 0)
                    continue;
                RefCntObj group;
                ASSERT_EQ(P().Begin(), 0);
                P().FindObj(group, id, kObjTypeDocGrp);
                P().End();
                auto* g = static_cast<DVDocGrpRecData*>(AsRecord(group));
                ASSERT_NE(g, nullptr);
                EXPECT_STREQ(g->GrpName.CStr(), name) << ::testing::PrintToString(asked);
                EXPECT_STREQ(g->Owner.CStr(), owner) << ::testing::PrintToString(asked);
            }
        }
    }
}

// The morning's record index and data file put back together beside the evening's b-tree file
// (with or without the morning's counter file), after a day that added a category and a diagram,
// renamed a diagram and deleted another: the two record files agree, and the b-tree file names
// records that they do not hold. The open names the b-tree file as the one at fault and offers
// Reindex, not a restore of the two record files that were just restored; Cancel writes nothing,
// and Reindex gives the data source as the morning left it, the day's files moved aside.
TEST_F(SampleProject, TheRecordFilesPutBackTogetherBesideTheEveningsBTreeFileOpenAsTheMorningAfterReindex)
{
    const std::string bt = dbDir + "/datasrc.bt";
    const auto morning = TempDir::Files(dbDir);
    const auto atBackup = Documents();
    const int32_t vaults = AddCategory("Vaults");
    ASSERT_NE(AddDiagram("Second"), 0);
    RefCntObj bank, paying;
    ASSERT_EQ(P().Begin(), 0);
    P().FindObj(bank, atBackup.at("The Bank").second, kObjTypeDoc);
    P().FindObj(paying, atBackup.at("Paying Interest").second, kObjTypeDoc);
    P().End();
    ASSERT_EQ(P().Rename(bank, "The Vank"), 0);
    ASSERT_EQ(P().DeleteWithConfirm(paying, 0, NULL_WIN), 0);
    bank = paying = RefCntObj();
    prj = RefCntObj();
    ds.reset();
    const auto evening = TempDir::Files(dbDir);
    for (const auto& put : std::vector<std::vector<const char*>>{{"datasrc.ix", "datasrc.db"},
                                                                 {"datasrc.ix", "datasrc.db", "datasrc.ctr"}}) {
        SCOPED_TRACE(::testing::PrintToString(put) + " put back");
        ASSERT_NO_FATAL_FAILURE(PutBack(evening, morning, put));
        const auto files = TempDir::Files(dbDir);
        {
            CaptureConsole console;
            std::vector<std::string> asked;
            EXPECT_EQ(OpenCancelled(asked), 0);
            ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked) << console.Text();
            EXPECT_EQ(xvtp_questions()[0].buttons[0], "Reindex");
            EXPECT_EQ(asked[0].rfind("The b-tree file " + bt + " ", 0), 0u) << asked[0];
            EXPECT_EQ(console.Text().find("Restore"), std::string::npos) << console.Text();
            EXPECT_NE(console.Text().find("B-tree file " + bt + " "), std::string::npos) << console.Text();
            EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";
        }
        std::vector<std::string> asked;
        ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Reindex
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[1].rfind("The data source was reindexed", 0), 0u) << asked[1];
        EXPECT_EQ(Documents(), atBackup);
        RefCntObj added;
        ASSERT_EQ(P().Begin(), 0);
        P().FindObj(added, vaults, kObjTypeDocGrp);
        P().End();
        gError.Clear();
        EXPECT_EQ(AsRecord(added), nullptr);
        // Told once: the data source opens again without a question, and takes a new diagram.
        xvtp_clear_questions();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
        EXPECT_NE(AddDiagram("After"), 0);
    }
}

// Where nothing tells which of two versions written since the backup is the newer (a diagram or the
// category renamed twice, the blocks between its two versions handed out again and freed by the
// renames of another diagram, the first time before the backup's blocks of its own were freed), the
// question before Recover names both, and Recover asks which to keep, saying which version the
// backup held, never one of those two. Cancel there writes nothing, and the version chosen, whichever
// it is, is the one that the recovered index names; the data source then opens without a question.
TEST_F(SampleProject, WhereNothingTellsWhichVersionIsTheNewerTheUserChoosesAndTheChoiceIsKept)
{
    const std::string ix = dbDir + "/datasrc.ix";
    prj = RefCntObj();
    ds.reset();
    const auto sample = TempDir::Files(dbDir);
    auto rename = [&](int32_t id, int16_t type, const char* name) {
        RefCntObj record;
        ASSERT_EQ(P().Begin(), 0);
        P().FindObj(record, id, type);
        P().End();
        ASSERT_EQ(P().Rename(record, name), 0);
    };
    auto names = [&] {
        std::set<std::string> r;
        for (const auto& [name, doc] : Documents())
            r.insert(name);
        RefCntObj group;
        EXPECT_EQ(P().Begin(), 0);
        P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp);
        P().End();
        if (auto* g = dynamic_cast<DVDocGrpRecData*>(AsRecord(group)))
            r.insert(g->GrpName.CStr());
        return r;
    };
    struct Case {
        const char* what;
        int16_t type;   // of the record changed twice: to "Two", then "Two2"
        const char* kind;
    } cases[] = {
        {"a diagram renamed twice between renames of another", kObjTypeDoc, "document"},
        {"the category checked out and renamed twice between renames of a diagram", kObjTypeDocGrp, "category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PutBack(sample));
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        const std::string olderIx = TempDir::Slurp(ix);
        const std::string backupName = c.type == kObjTypeDoc ? "Paying Interest" : "Top Level Category";
        const int32_t bank = Documents().at("The Bank").second, paying = Documents().at("Paying Interest").second;
        const int32_t twice = c.type == kObjTypeDoc ? paying : kSampleCategoryId;
        ASSERT_NO_FATAL_FAILURE(rename(bank, kObjTypeDoc, "One"));
        if (c.type == kObjTypeDocGrp) {
            ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        }
        ASSERT_NO_FATAL_FAILURE(rename(twice, c.type, "Two"));
        ASSERT_NO_FATAL_FAILURE(rename(bank, kObjTypeDoc, "Three"));
        ASSERT_NO_FATAL_FAILURE(rename(bank, kObjTypeDoc, "Four"));
        ASSERT_NO_FATAL_FAILURE(rename(twice, c.type, "Two2"));
        ASSERT_NO_FATAL_FAILURE(rename(bank, kObjTypeDoc, "Five"));
        ASSERT_NE(AddDiagram("Added"), 0);
        const std::set<std::string> newest = names();
        prj = RefCntObj();
        ds.reset();
        TempDir::Spit(ix, olderIx);
        const auto files = TempDir::Files(dbDir);

        // Recover, then Cancel where it asks which version to keep.
        xvtp_clear_questions();
        responder.PushButton(RESP_DEFAULT);
        responder.PushButton(RESP_3);
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        EXPECT_EQ(ds->Open(), 0);
        std::vector<std::string> asked = QuestionTexts();
        ASSERT_EQ(asked.size(), 3u) << ::testing::PrintToString(asked);
        // Both written since; which of them the data file holds first decides which is offered first.
        const bool twoFirst = asked[1].find("the first is named \"Two\"") != std::string::npos;
        const std::string first = twoFirst ? "Two" : "Two2", second = twoFirst ? "Two2" : "Two";
        const size_t named = asked[0].find(std::string(c.kind) + " \"" + first + "\" or \"" + second + "\" (");
        EXPECT_NE(named, std::string::npos) << asked[0];
        EXPECT_NE(asked[0].find("the data file does not tell which is the newer)", named), std::string::npos)
            << asked[0];
        EXPECT_EQ(asked[1], "The data file holds two versions of a " + std::string(c.kind) +
                                ", and nothing tells which of them is the newer: the first is named \"" + first +
                                "\", the second is named \"" + second + "\". The backup held neither of them.\n\n"
                                "Which of them does the recovered record index keep?");
        EXPECT_EQ(xvtp_questions()[1].buttons[0], "The First");
        EXPECT_EQ(xvtp_questions()[1].buttons[1], "The Second");
        EXPECT_EQ(xvtp_questions()[1].buttons[2], "Cancel");
        EXPECT_EQ(asked[2], "Database validation failed");
        EXPECT_EQ(asked[1].find(backupName), std::string::npos) << asked[1];
        ds.reset();
        EXPECT_TRUE(TempDir::Files(dbDir) == files) << "a file of the data source was written";

        // Recover, and each of the two: the first, the default, and the second.
        for (const auto& [answer, kept] : {std::pair{RESP_DEFAULT, first}, std::pair{RESP_2, second}}) {
            PutBack(files);
            CaptureConsole console;
            ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT, answer}, asked));
            ASSERT_EQ(asked.size(), 3u) << ::testing::PrintToString(asked);
            EXPECT_EQ(asked[2].rfind("The data source was recovered", 0), 0u) << asked[2];
            EXPECT_NE(console.Text().find("the one kept (as chosen) is named \"" + kept + "\""), std::string::npos)
                << console.Text();
            std::set<std::string> expected = newest;
            expected.erase("Two2");
            expected.insert(kept);
            EXPECT_EQ(names(), expected);
            xvtp_clear_questions();
            ASSERT_NO_FATAL_FAILURE(OpenProject());
            EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
            EXPECT_EQ(names(), expected);
        }
    }
}

// The category's store put back alone from a backup older than the diagram "The Bank" (from before
// its classes were drawn): the diagram opens with every shape as it was drawn, and one box lists
// the classes and relations that the store does not hold and names the store's file, as the
// console line does with the diagram's. A double click on such a class or relation says that it
// is not in the store instead of doing nothing. No diagram or store is written, and the newer
// store put back shows them all again without a word.
TEST_F(SampleProject, ShapesOfElementsThatTheStoreDoesNotHoldAreToldAtOpenAndAtADoubleClick)
{
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    const int32_t bankId = Documents().at("The Bank").second;
    const std::string diagram = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), name);
    TempDir older;
    ASSERT_EQ(MakeSampleDatabase(older.Path().c_str(), "datasrc", true, older.Path().c_str()), 0);
    const std::string newer = TempDir::Slurp(store);
    TempDir::Spit(store, TempDir::Slurp(older.File(MakeHexFileName("doc", kSampleCategoryId, name))));
    ASSERT_NE(TempDir::Slurp(store), newer);
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    const auto files = DocumentFiles();

    CaptureConsole console;
    xvtp_clear_questions();
    auto* bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
    ASSERT_NE(bank, nullptr);
    std::vector<std::string> asked = QuestionTexts();
    ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
    const std::string category = kSampleCategoryName;
    const std::string listed = "class \"Account\", class \"Savings Account\", class \"Bank\", the relation from "
                               "\"Savings Account\" to \"Account\" and relation \"accounts\"";
    EXPECT_EQ(asked[0], "The diagram \"The Bank\" shows what the store of category \"" + category +
                            "\" does not hold: " + listed +
                            ".\n\nTheir shapes are kept as they are, and nothing was written. The store's file, " +
                            store +
                            ", may be older than the diagram (put back alone from a backup): a store as new as the "
                            "diagram shows them again.");
    EXPECT_NE(console.Text().find("Store " + store + " of category \"" + category + "\" does not hold what diagram " +
                                  diagram + " (\"The Bank\") shows: " + listed + ". "),
              std::string::npos)
        << console.Text();

    DVShape* savings = nullptr;
    DVShape* accounts = nullptr;
    for (DVBchClsShp* c : ShapesOf<DVBchClsShp, DVFstPgonShape>(bank, kClsBchClsShp))
        savings = LabelOf(c) == "Savings Account" ? c : savings;
    for (DVBchClsRelShp* r : ShapesOf<DVBchClsRelShp, DVLineShape>(bank, kClsBchClsRelShp))
        accounts = LabelOf(r) == "accounts" ? r : accounts;
    ASSERT_NE(savings, nullptr);
    ASSERT_NE(accounts, nullptr);
    for (auto [shape, what] : {std::pair{savings, "Class \"Savings Account\""}, {accounts, "Relation \"accounts\""}}) {
        xvtp_clear_questions();
        DVWRect at;
        shape->GetBounds(at);
        shape->DoubleClick(bank->GetCanvas(), at.Center(), bank->Drawing);
        asked = QuestionTexts();
        ASSERT_EQ(asked.size(), 1u) << what << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[0], std::string(what) + " is not in the store of category \"" + category +
                                "\", so it cannot be opened. The store's file, " + store +
                                ", may be older than the diagram (put back alone from a backup).");
    }
    const int32_t shapes = bank->Drawing->NumShapes;
    bank->CloseWindow();
    EXPECT_TRUE(DocumentFiles() == files) << "a diagram or a store was written";

    // The newer store put back: every shape finds its element again, and nothing is said.
    TempDir::Spit(store, newer);
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    xvtp_clear_questions();
    bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
    ASSERT_NE(bank, nullptr);
    EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    EXPECT_EQ(bank->Drawing->NumShapes, shapes);
    for (DVBchClsShp* c : ShapesOf<DVBchClsShp, DVFstPgonShape>(bank, kClsBchClsShp))
        EXPECT_NE(c->GetClass(), nullptr) << LabelOf(c);
    bank->CloseWindow();
}

// The same older store, checked out: it counts below the ids that the shapes of "The Bank" carry,
// and a class drawn now, in "The Bank" or in another diagram of the category, whether "The Bank"
// was open when the category was checked out or not, takes an id that no shape of "The Bank"
// carries: the console names the diagram and the ids that the store steps over. After the check-in the
// shapes of what the store lacks are still told, none of them showing the new class.
TEST_F(SampleProject, AStoreOlderThanItsDiagramsHandsOutNoIdThatTheirShapesCarry)
{
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    const int32_t bankId = Documents().at("The Bank").second;
    const std::string diagram = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), name);
    TempDir older;
    ASSERT_EQ(MakeSampleDatabase(older.Path().c_str(), "datasrc", true, older.Path().c_str()), 0);
    const std::string olderStore = TempDir::Slurp(older.File(MakeHexFileName("doc", kSampleCategoryId, name)));
    const std::string newer = TempDir::Slurp(store);
    const auto untouched = DocumentFiles();

    enum class Where { kBankCheckedOutFirst, kBankOpenAtCheckOut, kAnotherDiagram };
    for (Where where : {Where::kBankCheckedOutFirst, Where::kBankOpenAtCheckOut, Where::kAnotherDiagram}) {
        SCOPED_TRACE(static_cast<int>(where));
        for (const auto& [file, bytes] : untouched)
            TempDir::Spit(dbDir + "/" + file, bytes);
        TempDir::Spit(store, olderStore);
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        auto* bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
        ASSERT_NE(bank, nullptr);
        std::set<int32_t> ids;
        for (int32_t i = 0; i < bank->Drawing->NumShapes; ++i)
            ids.insert({bank->Drawing->GetNth(i)->GetShpId(), bank->Drawing->GetNth(i)->GetLclId()});
        const std::string told = QuestionTexts().at(0);
        if (where != Where::kBankOpenAtCheckOut)
            bank->CloseWindow();

        CaptureConsole console;
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        int32_t drawIn = bankId;
        if (where == Where::kAnotherDiagram) {
            drawIn = AddDiagram("Vaults");
            ASSERT_NE(drawIn, 0);
        }
        auto* doc = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(drawIn));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->IsReadOnly(), 0);
        DVDrawCanvas* canvas = doc->GetCanvas();
        ASSERT_NE(canvas, nullptr);
        const size_t before = ShapesOf<DVBchClsShp, DVFstPgonShape>(doc, kClsBchClsShp).size();
        canvas->OnCommand(kBchClassTool, 0, 0);
        const PNT at = canvas->GetTransform().WorldToDev(DVWPoint(44000, 33000));
        for (EVENT_TYPE type : {E_MOUSE_DOWN, E_MOUSE_UP})
            xvtp_mouse(canvas->GetWindow(), type, at.h, at.v);
        xvtp_run_pending();
        const auto drawn = ShapesOf<DVBchClsShp, DVFstPgonShape>(doc, kClsBchClsShp);
        ASSERT_EQ(drawn.size(), before + 1);
        DVBchClsShp* vault = drawn.back();
        ASSERT_NE(vault->GetClass(), nullptr);
        EXPECT_EQ(ids.count(vault->GetLclId()), 0u) << vault->GetLclId();
        EXPECT_EQ(ids.count(vault->GetShpId()), 0u) << vault->GetShpId();
        const std::string said = console.Text();
        const std::string line = "Store " + store + " of category \"" + kSampleCategoryName + "\": the shapes of " +
                                 "diagram " + diagram + " (\"The Bank\") carry ";
        const size_t toldAt = said.find(line);
        ASSERT_NE(toldAt, std::string::npos) << said;
        const std::string rest = said.substr(toldAt + line.size(), said.find('\n', toldAt) - toldAt - line.size());
        EXPECT_NE(rest.find(" ids above the store's counter (0), from "), std::string::npos) << rest;
        EXPECT_NE(rest.find(" to " + std::to_string(*ids.rbegin()) +
                            ", which the store never handed out. New ids step over them instead of following them."),
                  std::string::npos)
            << rest;
        ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
        doc->CloseWindow();

        ASSERT_NO_FATAL_FAILURE(OpenProject());
        xvtp_clear_questions();
        bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{told});
        bank->CloseWindow();
    }
    TempDir::Spit(store, newer);
}

// A store whose counter was saved at the top of the ids' range (a damaged or crafted file): a class
// drawn into "The Bank" is refused with one box that names the store's file and what its counter
// holds, no shape is added, the counter hands out nothing (no id at or below 0, none in use), and
// no file is written.
TEST_F(SampleProject, AStoreCountedToTheTopOfItsIdsRefusesANewClassAndNamesItsFile)
{
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    const int32_t bankId = Documents().at("The Bank").second;
    const auto untouched = DocumentFiles();
    const std::string refused = store + ": the store of category \"" + kSampleCategoryName +
                                "\" cannot hand out a new id: it holds ";
    const struct Case {
        int32_t counter;
        std::string told;
    } cases[] = {
        {0x7FFFFFFF, refused + "2147483647: no id is left above it (ids end at 2147483647). Nothing was added."},
        {0x7FFFFFFE, refused + "2147483646: fewer than 2 ids are left above it (ids end at 2147483647). Nothing was "
                               "added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        for (const auto& [file, bytes] : untouched)
            TempDir::Spit(dbDir + "/" + file, bytes);
        // The store's file saved with its counter at c.counter.
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        auto* bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
        ASSERT_NE(bank, nullptr);
        RefCntObj db = bank->GetLclDB();
        auto* lcl = static_cast<DVLclDBData*>(db.Get());
        ASSERT_NE(lcl, nullptr);
        lcl->GetMngr()->LclIdCtr = c.counter;
        lcl->IncrementChangeCount();
        ASSERT_EQ(lcl->SaveGroup(), 0);
        db = RefCntObj();
        bank->CloseWindow();
        ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);

        ASSERT_NO_FATAL_FAILURE(OpenProject());
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        const auto files = DocumentFiles();
        bank = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(bankId));
        ASSERT_NE(bank, nullptr);
        ASSERT_EQ(bank->IsReadOnly(), 0);
        db = bank->GetLclDB();
        DVLclObjMngr* mngr = static_cast<DVLclDBData*>(db.Get())->GetMngr();
        ASSERT_EQ(mngr->LclIdCtr, c.counter);
        const int32_t objects = mngr->Count();
        const int32_t shapes = bank->Drawing->NumShapes;
        DVDrawCanvas* canvas = bank->GetCanvas();
        ASSERT_NE(canvas, nullptr);
        xvtp_clear_questions();
        canvas->OnCommand(kBchClassTool, 0, 0);
        const PNT at = canvas->GetTransform().WorldToDev(DVWPoint(44000, 33000));
        for (EVENT_TYPE type : {E_MOUSE_DOWN, E_MOUSE_UP})
            xvtp_mouse(canvas->GetWindow(), type, at.h, at.v);
        xvtp_run_pending();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{c.told});
        EXPECT_EQ(bank->Drawing->NumShapes, shapes);
        EXPECT_EQ(mngr->Count(), objects);
        EXPECT_EQ(mngr->LclIdCtr, c.counter);
        EXPECT_FALSE(gError.IsPending());
        db = RefCntObj();
        bank->CloseWindow();
        EXPECT_TRUE(DocumentFiles() == files) << "a diagram or a store was written";
    }
    for (const auto& [file, bytes] : untouched)
        TempDir::Spit(dbDir + "/" + file, bytes);
}

// A diagram file that cannot be read when the checked-out category's store counts the ids of its
// diagrams (as "Paying Interest" opens) is named on the console with why, and left as it is.
TEST_F(SampleProject, ADiagramFileThatTheStoreCannotCountIdsInIsNamedAndLeftAsItIs)
{
    char name[32];
    const int32_t bankId = Documents().at("The Bank").second;
    const std::string diagram = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), name);
    const std::string whole = TempDir::Slurp(diagram);
    struct Case {
        std::string bytes;   // empty: a link to the whole file in its place
        const char* why;
    } cases[] = {
        {whole.substr(0, whole.size() / 2), "it ends before its contents do (cut short)"},
        {"not a diagram\n" + whole, "its header is not that of a document of this program"},
        {"", kNotPlainFileReason},
    };
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(unlink(diagram.c_str()), 0);
        if (c.bytes.empty()) {
            TempDir::Spit(dir.File("whole"), whole);
            ASSERT_EQ(symlink(dir.File("whole").c_str(), diagram.c_str()), 0);
        } else {
            TempDir::Spit(diagram, c.bytes);
        }
        const auto files = DocumentFiles();
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        CaptureConsole console;
        auto* objects = P().OpenDoc(Documents().at("Paying Interest").second);
        ASSERT_NE(objects, nullptr);
        EXPECT_NE(console.Text().find("The file of diagram " + diagram + " (\"The Bank\") of category \"" +
                                      kSampleCategoryName + "\" cannot be read: " + c.why +
                                      ". The ids that it carries are not counted."),
                  std::string::npos)
            << console.Text();
        objects->CloseWindow();
        EXPECT_TRUE(DocumentFiles() == files);
    }
}

// An empty file or a folder in place of "The Bank"'s file is told as what it is, both where the
// diagram is opened and where the checked-out category counts the ids of its diagrams (as "Paying
// Interest" opens): not as a file whose header is wrong, nor as a link, a pipe or a device.
TEST_F(SampleProject, AnEmptyFileOrAFolderInPlaceOfADiagramIsToldAsWhatItIs)
{
    char name[32];
    const int32_t bankId = Documents().at("The Bank").second;
    const std::string diagram = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bankId), name);
    const std::string whole = TempDir::Slurp(diagram);
    struct Case {
        const char* what;
        bool folder;
        const char* why;
    } cases[] = {
        {"an empty file", false, kEmptyDocumentReason},
        {"a folder", true, kFolderReason},
    };
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(diagram.c_str()), 0);
        if (c.folder)
            ASSERT_EQ(mkdir(diagram.c_str(), 0755), 0);
        else
            TempDir::Spit(diagram, "");
        ASSERT_NO_FATAL_FAILURE(OpenProject());
        CaptureConsole console;
        xvtp_clear_questions();
        EXPECT_EQ(P().OpenDoc(bankId), nullptr);
        EXPECT_NE(console.Text().find(diagram + ": " + c.why), std::string::npos) << console.Text();
        auto* objects = P().OpenDoc(Documents().at("Paying Interest").second);
        ASSERT_NE(objects, nullptr);
        EXPECT_NE(console.Text().find("The file of diagram " + diagram + " (\"The Bank\") of category \"" +
                                      kSampleCategoryName + "\" cannot be read: " + c.why +
                                      ". The ids that it carries are not counted."),
                  std::string::npos)
            << console.Text();
        objects->CloseWindow();
        ASSERT_EQ(c.folder ? rmdir(diagram.c_str()) : unlink(diagram.c_str()), 0);
        TempDir::Spit(diagram, whole);
    }
}

// The same older b-tree file, and the user answers Reindex: it is made again from the records, the
// data source opens, and the category added after the backup is listed again.
TEST_F(SampleProject, AnOlderBTreeFileBesideNewerRecordsIsRebuiltFromThemWhenTheUserAgrees)
{
    const std::string bt = dbDir + "/datasrc.bt";
    const std::string older = TempDir::Slurp(bt);
    const int32_t added = AddCategory("Added after the backup");
    prj = RefCntObj();
    ds.reset();
    TempDir::Spit(bt, older);

    CaptureConsole console;
    std::vector<std::string> asked;
    ASSERT_NO_FATAL_FAILURE(OpenAnswering({RESP_DEFAULT}, asked));   // Reindex
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[0].rfind("The b-tree file " + bt + " is damaged: its tree DocGrp has no entry ", 0), 0u) << asked[0];
    EXPECT_EQ(asked[1].rfind("The data source was reindexed: the b-tree file " + bt + " was rebuilt from its ", 0), 0u)
        << asked[1];
    DVDocGrpRecCol groups;
    ASSERT_EQ(P().Begin(), 0);
    EXPECT_EQ(P().GetSubGroups(groups, kSampleCategoryId), 0);
    P().End();
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.At(0)->GetObjId(), added);
    groups.Clear();
}

// The console is closed, as it is by default: a counter file made again from the ids in use is
// told on the console, which comes up in front of the program's windows with the line in it, and
// comes in front of a diagram opened since for the next such line.
TEST_F(SampleProject, TheConsoleComesUpInFrontWithItsLineWhenTheCounterIsRebuilt)
{
    ASSERT_EQ(gConsoleIO, nullptr);
    const std::string line = "Counter file " + dbDir + "/datasrc.ctr was missing: rebuilt from the highest id in use, ";
    auto shown = [&](size_t times) {
        auto* editor = dynamic_cast<DVTextEditor*>(gConsoleIO);
        ASSERT_NE(editor, nullptr) << "no console came up";
        ASSERT_NE(editor->GetWindow(), nullptr);
        EXPECT_EQ(xvtp_front_window(), editor->GetWindow()->GetWindow());
        std::string text, par;
        for (int i = 0; i < editor->GetParCount(); ++i)
            if (editor->GetParString(i, &par))
                text += par + "\n";
        size_t found = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++found;
        EXPECT_EQ(found, times) << text;
    };
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
    AddCategory("Loans");
    ASSERT_NO_FATAL_FAILURE(shown(1));

    // A diagram opened comes in front of it.
    ASSERT_NE(P().OpenDoc(Documents().at("The Bank").second), nullptr);
    ASSERT_NE(xvtp_front_window(), ConsoleWindowOf(gConsoleIO)->GetWindow());
    ASSERT_NO_FATAL_FAILURE(ReopenWithoutCounter());
    AddCategory("Deposits");
    shown(2);
}

// A file that cannot be read is named with its full path and the reason on the console beside the
// box that reports it, whichever file the box speaks of: a counter whose first byte is wrong is
// reported as the counter when a diagram is added, not as the diagram (opening one to read it
// needs no id, and goes on); a category's store cut short, one whole whose class's name holds a NUL
// byte (told at that byte, not as cut short) and a drawing of random bytes are named as themselves.
// The boxes keep their texts.
TEST_F(SampleProject, AFileThatCannotBeReadIsNamedWithTheReasonBesideItsBox)
{
    const int32_t bank = Documents().at("The Bank").second;
    char name[32];
    const std::string drawing = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bank), name);
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    const std::string counter = dbDir + "/datasrc.ctr";
    std::string noise(TempDir::Slurp(drawing).size(), '\0');
    std::mt19937 random(3);
    for (char& c : noise)
        c = static_cast<char>(random());
    // Another program's store whose class "Account" is named with a NUL byte inside, the file whole.
    std::string nul = TempDir::Slurp(store);
    const size_t account = nul.find("\nAccount\n");
    ASSERT_NE(account, std::string::npos);
    nul[account + 4] = '\0';
    struct Case {
        std::string file;
        std::string bytes;
        std::string box;
        std::string line;
    } cases[] = {
        {counter, "\x03" + TempDir::Slurp(counter).substr(1),
         "Error adding \"Vaults\"\n" + counter + ": its first byte is 3, not 2.",
         "Counter file " + counter + " cannot be used: its first byte is 3, not 2"},
        {store, TempDir::Slurp(store).substr(0, TempDir::Slurp(store).size() / 2), "Failed to read document data",
         "Failed to read document data: " + store + ": it ends before its contents do (cut short)"},
        {store, nul, "Failed to read document data",
         "Failed to read document data: " + store + ": its contents are damaged: the text at byte " +
             std::to_string(account + 4) + " holds a NUL byte, which no text of this program may hold"},
        {drawing, noise, "Unknown document type",
         "Unknown document type: " + drawing + ": its header is not that of a document of this program"},
    };
    for (const Case& c : cases) {
        const std::string kept = TempDir::Slurp(c.file);
        TempDir::Spit(c.file, c.bytes);
        xvtp_clear_questions();
        CaptureConsole console;
        OpenProject();
        DVDocument* doc = P().OpenDoc(bank);
        if (c.file == counter) {
            ASSERT_NE(doc, nullptr);
            doc->CloseWindow();
            EXPECT_EQ(AddDiagram("Vaults"), 0);
        } else {
            EXPECT_EQ(doc, nullptr) << c.file;
        }
        EXPECT_TRUE(Asked(c.box)) << c.file << ": " << ::testing::PrintToString(QuestionTexts());
        EXPECT_NE(console.Text().find(c.line + "\n"), std::string::npos) << console.Text();
        TempDir::Spit(c.file, kept);
    }
}

// A colleague replaces a file of the data source, while the user works, by a symbolic link to a
// file of the user's elsewhere (here a copy of the file replaced, which the program could work
// on) or by a pipe. Opening a diagram then refuses it (adding one, for the counter, which reading
// never needs): a box names the file as not a plain file of the data source, the diagram does not
// open, the open never waits on the pipe, the file elsewhere keeps its bytes and what the
// colleague put in place stays as it is.
TEST_F(SampleProject, ALinkOrAPipeInPlaceOfAFileOfTheDataSourceIsRefusedAndNamed)
{
    const auto documents = Documents();
    const int32_t bank = documents.at("The Bank").second, paying = documents.at("Paying Interest").second;
    char name[32];
    const std::string store = dbDir + "/" + MakeHexFileName("doc", kSampleCategoryId, name);
    const std::string drawing = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(paying), name);
    TempDir home;   // the user's own files, outside the data source
    struct Case {
        std::string file;
        bool pipe;
        int32_t doc;   // the diagram opened; 0: a diagram is added
    } cases[] = {
        {dbDir + "/datasrc.ctr", false, 0},
        {dbDir + "/datasrc.ix", false, bank},
        {store, false, bank},
        {store, true, bank},
        {store + ".jnl", true, bank},   // the journal of a check-in cut short
        {drawing, true, paying},   // "Paying Interest"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.pipe ? " as a pipe" : " as a link"));
        OpenProject();
        const std::string kept = c.file + ".kept", mine = home.File("mine");
        TempDir::Spit(mine, TempDir::Slurp(c.file));
        const std::string bytes = TempDir::Slurp(mine);
        const bool existed = access(c.file.c_str(), F_OK) == 0;
        if (existed) {
            ASSERT_EQ(rename(c.file.c_str(), kept.c_str()), 0);
        }
        ASSERT_EQ(c.pipe ? mkfifo(c.file.c_str(), 0666) : symlink(mine.c_str(), c.file.c_str()), 0);
        if (otheruser::CanSwitch()) {
            ASSERT_EQ(lchown(c.file.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        }
        const int answer = EndsWithin(2, [&] {
            xvtp_clear_questions();
            if (c.doc != 0 ? P().OpenDoc(c.doc) != nullptr : AddDiagram("Vaults") != 0)
                return 1;
            for (const std::string& q : QuestionTexts())
                if (q.find(c.file) != std::string::npos && q.find("not a plain file of the data source") != std::string::npos)
                    return 0;
            return 2;
        });
        EXPECT_EQ(answer, 0) << "1: the diagram opened; 2: no box named the file; -1: the open waited on the pipe";
        EXPECT_TRUE(TempDir::Slurp(mine) == bytes) << "the file the link leads to was written";
        struct stat st;
        EXPECT_TRUE(lstat(c.file.c_str(), &st) == 0 && (c.pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)));
        ASSERT_EQ(unlink(c.file.c_str()), 0);
        if (existed) {
            ASSERT_EQ(rename(kept.c_str(), c.file.c_str()), 0);
        }
    }
}

// A diagram's file that a colleague replaced, while the user had the category checked out, by a
// link to a file of their own with the set-user-ID bit (or readable by them only): the check-in
// puts the new drawing in place of the link with the data source's shared mode, group-writable in
// a group's directory and with no set-ID bit, and the file the link led to stays as it was.
TEST_F(SampleProject, ACheckInOverAPlantedLinkTakesTheDataSourcesModeNotTheTargets)
{
    const int32_t bank = Documents().at("The Bank").second;
    char name[32];
    const std::string drawing = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bank), name);
    ASSERT_EQ(chmod(dbDir.c_str(), 02775), 0);   // a team's data source, as the README sets it up
    TempDir theirs;
    for (mode_t targetMode : {04777, 0600}) {
        SCOPED_TRACE(targetMode);
        OpenProject();
        ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
        DVDocument* doc = P().OpenDoc(bank);
        ASSERT_NE(doc, nullptr);
        doc->IncrementChangeCount();
        const std::string target = theirs.File("target");
        TempDir::Spit(target, "theirs");
        ASSERT_EQ(unlink(drawing.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), drawing.c_str()), 0);
        if (otheruser::CanSwitch()) {
            ASSERT_EQ(lchown(drawing.c_str(), otheruser::kUid, otheruser::kTeam), 0);
            ASSERT_EQ(chown(target.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        }
        ASSERT_EQ(chmod(target.c_str(), targetMode), 0);   // after chown, which drops set-ID bits
        ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
        struct stat st;
        ASSERT_EQ(lstat(drawing.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07000, 0u) << std::oct << st.st_mode;
        EXPECT_NE(st.st_mode & S_IWGRP, 0u) << std::oct << st.st_mode;
        EXPECT_NE(st.st_mode & S_IRGRP, 0u) << std::oct << st.st_mode;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, targetMode);
        EXPECT_EQ(TempDir::Slurp(target), "theirs");
        doc->CloseWindow();
    }
}

// Another member took every name that a save of a diagram's file may give its temporary file
// (files, links, pipes and directories of theirs beside it in the team's data source): the check-in
// stops with the boxes of a failed group save, which name the last name tried and its owner and say
// what to do; the category stays checked out with the edit kept, and nothing of theirs is touched.
// Once they are removed the check-in goes through.
TEST_F(SampleProject, ACheckInWhoseTemporaryNamesAnotherMemberTookSaysWhichAndWhose)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const int32_t bank = Documents().at("The Bank").second;
    char name[32];
    const std::string drawing = dbDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(bank), name);
    ASSERT_EQ(chmod(dbDir.c_str(), 02775), 0);
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    DVDocument* doc = P().OpenDoc(bank);
    ASSERT_NE(doc, nullptr);
    doc->IncrementChangeCount();
    const std::string bytes = TempDir::Slurp(drawing);
    std::vector<std::string> taken;
    for (int i = 0; i < 32; ++i) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, ".tmp%03d", i);
        taken.push_back(drawing + suffix);
        const char* t = taken.back().c_str();
        ASSERT_EQ(i % 4 == 0 ? (TempDir::Spit(t, "theirs"), 0) : i % 4 == 1 ? symlink(drawing.c_str(), t)
                                                              : i % 4 == 2 ? mkfifo(t, 0666)
                                                                           : mkdir(t, 0777),
                  0);
        ASSERT_EQ(lchown(t, otheruser::kUid, otheruser::kTeam), 0);
    }
    xvtp_clear_questions();
    P().CheckIn(kSampleCategoryId);
    gError.Clear();
    const std::string why = "could not be saved: the 32 names that a save of " + drawing +
                            " may give its temporary file (.tmp000 to .tmp031) are all taken, the last " + taken[31] +
                            " (owned by " + FileOwnerName(taken[31].c_str()) + "). Have them removed, then try again.";
    // The diagram's box and the group's, as for a full disk.
    const std::vector<std::string> told = QuestionTexts();
    ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0].rfind("Error saving draw document " + std::string(name) + "\nDiagram \"The Bank\" of category "
                            "\"Top Level Category\" " + why, 0), 0u) << told[0];
    EXPECT_EQ(told[1], "Error saving document group.\nCategory \"Top Level Category\" " + why);
    EXPECT_EQ(doc->ReadOnly, 0);
    EXPECT_GT(doc->ChangeCount, 0);
    EXPECT_TRUE(TempDir::Slurp(drawing) == bytes);
    RefCntObj group = P().ReloadObj(kSampleCategoryId, kObjTypeDocGrp);
    ASSERT_NE(group.Get(), nullptr);
    EXPECT_STREQ(static_cast<DVDocGrpRecData*>(group.Get())->Owner.CStr(), "newcomer");
    const mode_t kinds[] = {S_IFREG, S_IFLNK, S_IFIFO, S_IFDIR};
    for (size_t i = 0; i < taken.size(); ++i) {
        struct stat st;
        ASSERT_EQ(lstat(taken[i].c_str(), &st), 0) << taken[i];
        EXPECT_EQ(st.st_uid, otheruser::kUid) << taken[i];
        EXPECT_EQ(st.st_mode & S_IFMT, kinds[i % 4]) << taken[i];
    }

    ASSERT_EQ(system(("rm -rf '" + drawing + "'.tmp0*").c_str()), 0);
    xvtp_clear_questions();
    EXPECT_EQ(P().CheckIn(kSampleCategoryId), 0);
    EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
    EXPECT_EQ(doc->ReadOnly, 1);
}

}  // namespace
