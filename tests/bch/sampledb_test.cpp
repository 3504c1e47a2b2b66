// The sample project as the build makes it: its category holds a class diagram and an object
// diagram drawn with the diagrams' own tools, which open again bound to the category's classes.
#include <gtest/gtest.h>
#include <unistd.h>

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

class SampleProject : public ApplTest {
protected:
    void SetUp() override
    {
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
        ds = std::make_unique<DVORSADataSource>(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        DVPrjRecCol list;
        ASSERT_EQ(ds->GetPrjList(list), 0);
        ASSERT_EQ(list.Count(), 1);
        prj = RefCntObj(new DVBchORSAPrj(ds.get(), list.RefAt(0)));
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

}  // namespace
