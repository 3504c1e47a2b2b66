// The sample project as the build makes it: its category holds a class diagram and an object
// diagram drawn with the diagrams' own tools, which open again bound to the category's classes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/appl_fixture.h"
#include "app/lcldb.h"
#include "app/orsadb.h"
#include "app/prjrec.h"
#include "bch/bchcls.h"
#include "bch/bchclsat.h"
#include "bch/bchclsdg.h"
#include "bch/bchclsrl.h"
#include "bch/bchclssh.h"
#include "bch/bchlink.h"
#include "bch/bchmsg.h"
#include "bch/bchobj.h"
#include "bch/bchobjdg.h"
#include "bch/bchprj.h"
#include "bch/bchrelsh.h"
#include "platform/os/dossleep.h"
#include "sampledb.h"
#include "shape/txtshp.h"
#include "support/saved_cwd.h"

namespace {

// Fixture that builds the sample database and its diagrams in a temporary directory, starts the
// application with a "Src" data source pointing there, and opens the one project it finds; the
// tests reach that project through P().
class SampleProject : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        // The working directory is saved before anything runs so that TearDown can restore it,
        // whatever the later steps do to it.
        ASSERT_TRUE(cwd.Save());
        dbDir = dir.File("sampledb");
        // Sleeps are cut to 1 percent while the sample is built and used; TearDown sets them back
        // to 100.
        DosSetSleepPercent(1);
        // The database must exist before DrawSampleDiagrams draws into it, so the order of these
        // two calls matters; each must return 0.
        ASSERT_EQ(MakeSampleDatabase(dbDir.c_str(), "datasrc", true, dbDir.c_str()), 0);
        ASSERT_EQ(DrawSampleDiagrams(dbDir.c_str(), "datasrc", dbDir.c_str()), 0);
        // The questions raised while the sample was built are copied before the list is cleared,
        // so that the first test can check that none were asked.
        asked = QuestionTexts();
        xvtp_clear_questions();
        Start(false);
        // Registers the "Generic" list that the BTreeList key below names.
        AddGenericBTreeList(gGlobalConfig);
        // Both the project and the database directory point at dbDir, and "datasrc" matches the
        // name the builders were given.
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", dbDir}, {"DatabaseDir", dbDir},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Src", k, v.c_str());
        // The first test expects this user to see the checked-in diagrams as read-only.
        app->CurrentUser = strdup("newcomer");
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        // Here Open signals success with 1, while GetPrjList signals it with 0.
        ASSERT_EQ(ds->Open(), 1);
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        ASSERT_EQ(list.Count(), 1);
        // The project keeps ds.get(), a raw pointer, so ds must outlive prj; TearDown releases
        // them in that order.
        prj = RefCntObj(new DVBchORSAPrj(ds.get(), list.RefAt(0)));
    }
    void TearDown() override
    {
        // The application is stopped first, then the project is released before the data source it
        // was built on.
        Stop();
        prj = RefCntObj();
        ds.reset();
        DosSetSleepPercent(100);
        EXPECT_TRUE(cwd.Restore());
        ApplTest::TearDown();
    }
    // The static_cast relies on prj holding the DVBchORSAPrj that SetUp created.
    DVBchORSAPrj& P() { return *static_cast<DVBchORSAPrj*>(prj.Get()); }
    // The category's documents: name, type and ObjId.
    std::map<std::string, std::pair<int16_t, int32_t>> Documents()
    {
        // Keyed by name, so two documents with the same name would collapse into one entry.
        std::map<std::string, std::pair<int16_t, int32_t>> r;
        DVDocRecCol docs(2);
        // GetDocs runs between Begin and End, and the collection is cleared before End closes the
        // bracket.
        EXPECT_EQ(P().Begin(), 0);
        EXPECT_EQ(P().GetDocs(docs, kSampleCategoryId), 0);
        docs.BuildIndex();
        for (int i = 0; i < docs.Count(); ++i)
            r[docs.At(i)->DocName.CStr()] = {docs.At(i)->DocType, docs.At(i)->GetObjId()};
        docs.Clear();
        P().End();
        return r;
    }
    // Walks the drawing's shapes from 0 to NumShapes-1 and keeps those that are IsA(cls). The cast
    // goes in two steps, from DVShape to Base and then from Base to S, so each step follows one
    // link of the class hierarchy.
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
        // Returns "" when there is no shape, no child tagged as a label, or no text; lines are
        // joined with '\n'.
        DVShape* l = s != nullptr ? s->FindChild(kShapeTagLabel) : nullptr;
        if (l == nullptr)
            return "";
        // The unique_ptr frees the buffer that GetText returns.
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
    // On failure the message prints every question that building the sample raised.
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
    // Each class shape must be bound to a class, and its label must equal that class's name text.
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
        // Both ends of a relation are class shapes, reached through DVFstPgonShape as in ShapesOf.
        auto* from = static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(r->GetFrom()->GetShape()));
        auto* to = static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(r->GetTo()->GetShape()));
        // Each relation becomes "<kind name> <from class> <to class>", for example the Has kind
        // name followed by " Bank Account".
        joined.insert(std::string(DVBchClsRelSpec::GetKindName(r->GetRel()->GetKind())) + " " +
                      from->GetClass()->GetCppName().CStr() + " " + to->GetClass()->GetCppName().CStr());
        if (r->GetRel()->GetKind() == kRelHas) {
            EXPECT_EQ(LabelOf(r), "accounts");
        }
    }
    // Two distinct strings means the two relations differ in kind or in their ends.
    EXPECT_EQ(joined.size(), 2u);
    // The set sorts its strings, so the Has entry is expected first and the Inheritance entry
    // last.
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
    // The link must join two different ends.
    EXPECT_NE(links[0]->GetFrom(), links[0]->GetTo());
    const auto messages = ShapesOf<DVBchMsgShp, DVLineShape>(objects, kClsBchMsgShp);
    ASSERT_EQ(messages.size(), 1u);
    // The message must be a child of the link; the two are compared as DVShape pointers, cast
    // through DVLineShape.
    EXPECT_EQ(messages[0]->GetParent(), static_cast<DVShape*>(static_cast<DVLineShape*>(links[0])));
    EXPECT_EQ(LabelOf(messages[0]), "AddInterest");
}

// A newcomer's first Generate Code on the sample: every class of the category is generated, and
// once the includes that a user adds in the module regions are in, every body compiles. Bank
// declares its member "accounts" once: the Has relation's member, as the diagram put it.
TEST_F(SampleProject, ItsGeneratedCodeCompilesOnceTheUsersIncludesAreIn)
{
    // The test is skipped, not failed, on machines without g++.
    if (std::system("g++ --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "g++ is not installed";
    RefCntObj group, store;
    // Finds the category's document group and opens its local database; store keeps that database
    // open after End.
    ASSERT_EQ(P().Begin(), 0);
    ASSERT_EQ(P().FindObj(group, kSampleCategoryId, kObjTypeDocGrp), 0);
    ASSERT_EQ(P().OpenLclDB(store, group), 0);
    P().End();
    auto* db = dynamic_cast<DVLclDBData*>(store.Get());
    ASSERT_NE(db, nullptr);
    // Collects every DVBchClsSpec in the local database; Apply returns true for every object,
    // class or not.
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
        // Only Bank should hold exactly one attribute that comes from a relation; every other
        // class should hold none.
        EXPECT_EQ(fromRelations, c->GetCppName().Compare("Bank") == 0 ? 1 : 0) << c->GetCppName().CStr();
    }

    const std::string src = dir.File("src");
    // mkdir fails if src already exists, so each run starts with an empty directory.
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    // An ASSERT inside the lambda returns only from the lambda, which is why each call to it is
    // wrapped in ASSERT_NO_FATAL_FAILURE.
    auto generate = [&] {
        for (DVBchClsSpec* c : all.classes)
            ASSERT_TRUE(c->GenerateCodeIn(src.c_str())) << c->GetCppName().CStr();
    };
    ASSERT_NO_FATAL_FAILURE(generate());
    // What the user adds: each body includes its header; the headers include the classes they use.
    auto addInclude = [&](const std::string& file, const std::string& text) {
        std::string t = TempDir::Slurp(src + "/" + file);
        // Text is inserted just after the line that opens the Module_Includes region, the same
        // place a user would type it.
        size_t at = t.find("// -DVBeg- [Module_Includes] [");
        ASSERT_NE(at, std::string::npos) << file;
        t.insert(t.find('\n', at) + 1, text);
        TempDir::Spit(src + "/" + file, t);
    };
    // Each .cc file includes its own header, and Savings_Account.h and Bank.h both include
    // Account.h because they use Account.
    for (const char* n : {"Account", "Savings_Account", "Bank"})
        addInclude(std::string(n) + ".cc", std::string("#include \"") + n + ".h\"\n");
    addInclude("Savings_Account.h", "#include \"Account.h\"\n");
    addInclude("Bank.h", "#include \"Account.h\"\n");
    // The second run must keep the inserted includes, or the compile below fails.
    ASSERT_NO_FATAL_FAILURE(generate());   // the user's includes stay, as every later run keeps them

    for (const char* n : {"Account", "Savings_Account", "Bank"}) {
        const std::string body = src + "/" + n + ".cc";
        std::string out;
        // -fsyntax-only checks each body without writing output; the paths are single-quoted for
        // the shell.
        FILE* p = popen(("g++ -std=c++17 -fsyntax-only -I'" + src + "' '" + body + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        // A nonzero result from pclose means g++ failed, and the message then shows its output and
        // the class header.
        EXPECT_EQ(pclose(p), 0) << body << ":\n" << out << TempDir::Slurp(src + "/" + n + ".h");
    }
}

}  // namespace
