// A program writes only into the data source that it opened: with an older copy put in its place
// while a category is checked out and edited (the folders renamed and the copy put at their
// names, the project folder alone, or a backup of the data file put back alone), every kind of
// write is refused, the box names the folder or the file and why, and not a byte of the copy is
// written.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "repository/twouser_fixture.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder under the paths, by path, with the bytes of each file.
std::map<std::string, std::string> Snapshot(const std::vector<std::string>& roots)
{
    std::map<std::string, std::string> all;
    for (const std::string& root : roots) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string p = e.path().string();
            all[p] = e.is_regular_file() ? TempDir::Slurp(p) : std::string("<folder>");
        }
    }
    return all;
}

// Why, as a box's line or the console's says it (after "... : the ", or as a sentence of its own).
std::string Why(const std::string& what, const std::string& path)
{
    return "data source's " + what + " " + path + " is not the one that was opened: another " + what +
           " (a copy, or a backup put back) stands in its place, and nothing is written to it";
}

class AnotherDataSourceInPlace : public TwoUserTest {
protected:
    void SetUp() override
    {
        TwoUserTest::SetUp();
        dbDir = dir.File("db");
        for (const std::string& d : {dbDir, prjDir})
            fs::copy(d, d + ".pristine", fs::copy_options::recursive);
    }

    // The data source as the fixture made it, opened afresh, and beside it an older copy of it
    // (".older"): its category G checked in.
    void Start()
    {
        prj = nullptr;
        for (const std::string& d : {dbDir, prjDir}) {
            for (const char* suffix : {"", ".older", ".opened"})
                fs::remove_all(d + suffix);
            fs::copy(d + ".pristine", d, fs::copy_options::recursive);
            fs::copy(d + ".pristine", d + ".older", fs::copy_options::recursive);
        }
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
        prj = Open();
    }

    std::string dbDir;
};

TEST_F(AnotherDataSourceInPlace, EveryWriteIsRefusedNamedAndLeavesTheCopyAsItWas)
{
    const std::string dataFile = dir.File("db") + "/datasrc.db";
    struct Swap {
        const char* what;
        std::function<void()> put;   // the copy put in place
        std::string why;
    };
    // The folders renamed and the copy put at their names, or removed and copied from it; the copy
    // of the project folder alone; the backup of the data file put back alone.
    const std::vector<Swap> swaps = {
        {"both folders",
         [&] {
             for (const std::string& d : {dbDir, prjDir}) {
                 ASSERT_EQ(rename(d.c_str(), (d + ".opened").c_str()), 0);
                 ASSERT_EQ(rename((d + ".older").c_str(), d.c_str()), 0);
             }
         },
         Why("directory", prjDir)},
        // Removed and copied anew: the copy's folders and files made after the ones opened are gone.
        {"both folders, removed",
         [&] {
             for (const std::string& d : {dbDir, prjDir}) {
                 fs::remove_all(d);
                 fs::copy(d + ".older", d, fs::copy_options::recursive);
             }
         },
         Why("directory", prjDir)},
        {"the project folder",
         [&] {
             ASSERT_EQ(rename(prjDir.c_str(), (prjDir + ".opened").c_str()), 0);
             ASSERT_EQ(rename((prjDir + ".older").c_str(), prjDir.c_str()), 0);
         },
         Why("directory", prjDir)},
        {"the data file",
         [&] { ASSERT_EQ(rename((dbDir + ".older/datasrc.db").c_str(), dataFile.c_str()), 0); },
         Why("file", dataFile)},
    };
    auto newCategory = [&] {
        auto* g = new DVDocGrpRecData;
        RefCntObj h(g);
        g->GrpName = DVString("H");
        g->ParId = kTop;
        g->GrpType = 30054;
        return P().AddNewObj(h, NULL_WIN);
    };
    auto newDiagram = [&] {
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        d->DocName = DVString("plan");
        d->GrpId = groupId;
        d->DocType = kTestDiagType;
        return P().AddNewDoc(h, NULL_WIN);
    };
    GroupDoc* d = nullptr;
    RefCntObj diagram;   // the diagram's record, as the manager's list holds it
    struct Write {
        const char* what;
        std::function<int()> write;   // nonzero: refused
    };
    const std::vector<Write> writes = {
        {"a check-in", [&] { return P().CheckIn(groupId) != 0 || d->ReadOnly == 0 ? 1 : 0; }},
        {"the diagram's save", [&] { return P().SaveGroup(groupId); }},
        {"the store saved on its own", [&] { return d->Store()->DoSave(); }},
        {"a new diagram", newDiagram},
        {"a new category", newCategory},
        {"a rename", [&] { return P().Rename(diagram, "renamed"); }},
        {"a delete",
         [&] {
             responder.PushButton(RESP_2);   // Delete
             return P().DeleteWithConfirm(diagram, 1, NULL_WIN);
         }},
        {"a check-out", [&] { return P().CheckOut(kTop); }},
        {"a reindex", [&] { return P().FixRecordCount(); }},
    };
    for (const Swap& s : swaps) {
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(w.what) + " with " + s.what + " put in place");
            ASSERT_NO_FATAL_FAILURE(Start());
            ASSERT_EQ(P().CheckOut(groupId), 0);
            d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
            ASSERT_NE(d, nullptr);
            // Saved once, so that the store's next save on its own writes its file alone.
            d->Store()->GetMngr()->Add(new DVLclObj);
            ASSERT_EQ(P().SaveGroup(groupId), 0);
            d->Edit("edited");
            d->Store()->GetMngr()->Add(new DVLclObj);
            diagram = P().GetObj(docId, kObjTypeDoc);

            ASSERT_NO_FATAL_FAILURE(s.put());
            const auto copy = Snapshot({dbDir, prjDir});
            xvtp_clear_questions();
            gError.Clear();
            CaptureConsole console;
            EXPECT_NE(w.write(), 0) << "not refused";
            gError.Clear();
            responder = XvtScriptedResponder();
            bool told = console.Text().find(s.why) != std::string::npos;
            for (const std::string& q : QuestionTexts())
                told = told || q.find(s.why) != std::string::npos;
            EXPECT_TRUE(told) << ::testing::PrintToString(QuestionTexts()) << console.Text();
            EXPECT_TRUE(Snapshot({dbDir, prjDir}) == copy) << "the copy was written";
            d = dynamic_cast<GroupDoc*>(P().FindOpenDoc(docId));
            ASSERT_NE(d, nullptr) << "the diagram closed";
            EXPECT_GT(d->ChangeCount, 0) << "the edit is kept";
            // The edits let go, so that the diagram closes without a save.
            d->SetChangeCount(0);
            d->Store()->SetChangeCount(0);
            d->CloseWindow();
            d = nullptr;
        }
    }
}

// With an older copy put in the place of the data source opened, what only reads it gives up too,
// and says so in a box that names the folder and why: opening a diagram (a double click in the
// manager's list), opening its category's diagram of a type, showing the shapes of an element that
// another category exports, a reindex. Nothing is written to the copy.
TEST_F(AnotherDataSourceInPlace, EveryOpeningIsRefusedInABoxThatNamesTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* e = new DVExpObjRecData;
    const RefCntObj exported(e);
    e->ExpName = DVString("Sensor");
    e->GrpId = groupId;
    ASSERT_EQ(P().AddNewObj(exported, NULL_WIN), 0);
    // Listed, as the manager's tree and list and the diagrams hold them.
    const RefCntObj listed[] = {P().GetObj(groupId, kObjTypeDocGrp), P().GetObj(docId, kObjTypeDoc)};
    ASSERT_NE(listed[1].Get(), nullptr);
    for (const std::string& d : {dbDir, prjDir}) {
        ASSERT_EQ(rename(d.c_str(), (d + ".opened").c_str()), 0);
        ASSERT_EQ(rename((d + ".older").c_str(), d.c_str()), 0);
    }
    const auto copy = Snapshot({dbDir, prjDir});
    const std::string why = "the " + Why("directory", prjDir) + ".";
    struct Opening {
        const char* what;
        std::function<bool()> refused;
        std::string told;
    };
    const std::vector<Opening> openings = {
        {"the diagram", [&] { return P().OpenDoc(docId) == nullptr; }, "Cannot open document \"diagram\": " + why},
        {"the category's diagram", [&] { return P().OpenGroupDoc(groupId, kTestDiagType) == nullptr; },
         "Cannot show the documents in \"G\": " + why},
        {"the exported element's shapes", [&] { return P().ShowExpObj(e->GetObjId()), true; },
         "Cannot show the shapes of \"Sensor\": " + why},
        {"a reindex", [&] { return P().FixRecordCount() != 0; }, "The data source was not reindexed: " + why},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.what);
        xvtp_clear_questions();
        EXPECT_TRUE(o.refused());
        gError.Clear();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{o.told});
    }
    EXPECT_TRUE(Snapshot({dbDir, prjDir}) == copy) << "the copy was written";
}

// A project opened from the list that the data source showed, once an older copy was put in its
// place, takes no session and makes no query file in the copy: the open is refused with a box that
// names the folder and why.
TEST_F(AnotherDataSourceInPlace, AProjectOpenedWithAnotherInPlaceIsRefusedAndTold)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    prj = nullptr;
    DVPrjRecCol list;
    ASSERT_EQ(ds->GetPrjList(list), 0);
    ASSERT_GT(list.Count(), 0);
    for (const std::string& d : {dbDir, prjDir}) {
        ASSERT_EQ(rename(d.c_str(), (d + ".opened").c_str()), 0);
        ASSERT_EQ(rename((d + ".older").c_str(), d.c_str()), 0);
    }
    const auto copy = Snapshot({dbDir, prjDir});
    xvtp_clear_questions();
    RefCntObj p(new DocProject(ds, list.RefAt(0)));
    EXPECT_TRUE(ErrorPending()) << "opened";
    gError.Clear();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Cannot open the project: the " + Why("directory", prjDir) + "."});
    p = nullptr;
    EXPECT_TRUE(Snapshot({dbDir, prjDir}) == copy) << "the copy was written";
}

// A copy taken while the program runs (a backup of the share made then) holds the session's query
// file under its name. With that copy put in place, the end of the project and of the data source
// removes nothing from it and writes nothing into it: the query file that goes is only the one the
// session made.
TEST_F(AnotherDataSourceInPlace, TheEndOfTheSessionLeavesACopyMadeWhileItRanAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(P().CheckOut(groupId), 0);
    for (const std::string& d : {dbDir, prjDir}) {
        fs::remove_all(d + ".older");
        fs::copy(d, d + ".older", fs::copy_options::recursive);
        ASSERT_EQ(rename(d.c_str(), (d + ".opened").c_str()), 0);
        ASSERT_EQ(rename((d + ".older").c_str(), d.c_str()), 0);
    }
    const auto copy = Snapshot({dbDir, prjDir});
    bool heldQueryFile = false;
    for (const auto& [path, bytes] : copy)
        heldQueryFile = heldQueryFile || fs::path(path).filename().string().rfind("qry", 0) == 0;
    ASSERT_TRUE(heldQueryFile) << "the copy holds no query file";
    xvtp_clear_questions();
    prj = nullptr;
    delete ds;
    ds = nullptr;
    gError.Clear();
    EXPECT_TRUE(Snapshot({dbDir, prjDir}) == copy) << "the copy was written";
}

}  // namespace
