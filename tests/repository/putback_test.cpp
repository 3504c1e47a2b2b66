// Which file of a data source is the older, judged over every way of putting back a backup: days of
// work by two programs (categories and diagrams added, deleted and renamed once to three times,
// categories checked out and in, some with edits), a backup taken at a point of the day, and each
// subset of the database files (record index, b-tree file, data file, counter file) put back from
// it. The judgement is checked against what the test knows: a data file older than the record index
// is never taken for the newer file (never recovered from) and is refused with both files named,
// unless nothing in the files tells it from the index's own; a refusal, and a Cancel, write nothing;
// Recover, where offered, with every question answered with its default, leaves every record at its
// newest and brings back nothing that the day deleted (where nothing in the files told which of two
// versions written since the backup is the newer, it asked, and its default is one of them, never
// the backup's, the newest offered beside it); an open without a question shows the data source as the day left it, or as the
// backup was where its record files were put back together, or (an older record index or data
// file that the files cannot show older) each record as it stood at some time from the backup on;
// and the files cannot show it older only where every block that the index names holds, in the data
// file beside it, the record and the length that it holds in the index's own data file.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/dvdir.h"
#include "foundation/dbase.h"
#include "foundation/filestrm.h"
#include "repository/orsaint.h"
#include "repository/twouser_fixture.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The records as a fresh program lists them, by id: "category name owner" or "document name group".
using Records = std::map<int32_t, std::string>;

// One step of a day.
enum Op { kAddDiagram, kDeleteDiagram, kRenameDiagram, kAddCategory, kDeleteCategory, kRenameCategory, kCheckOut,
          kCheckIn, kOps };

// Runs fn on each block in use of the data file in dir (with alsoFree, each freed block too), as
// the record index beside it names it.
void ForEachVersionIn(const std::string& dir, const std::function<void(const DVDbVersion&, const char*)>& fn,
                      bool alsoFree = false)
{
    DVFileStream ix, db;
    ix.SetName((dir + "/datasrc.ix").c_str());
    db.SetName((dir + "/datasrc.db").c_str());
    ix.Open(kFileReadOnly);
    db.Open(kFileReadOnly);
    {
        DVDbase base(&ix, &db);
        base.OpenToRead();
        base.ForEachVersionInUse(fn, nullptr, alsoFree);
    }
    gError.Clear();
}

// What the blocks in use of a data file (data) hold where a record index (index) names them (with
// alsoFree, its freed blocks too): by position, the id of the whole record there and whether it has
// the length that the index names (0 and false where the block holds no whole record). scratch: a
// directory to put the two files in.
std::map<int32_t, std::pair<int32_t, bool>> NamedBlocks(const std::string& scratch, const std::string& index,
                                                        const std::string& data, bool alsoFree = false)
{
    fs::create_directories(scratch);
    TempDir::Spit(scratch + "/datasrc.ix", index);
    TempDir::Spit(scratch + "/datasrc.db", data);
    std::map<int32_t, std::pair<int32_t, bool>> held;
    ForEachVersionIn(scratch, [&](const DVDbVersion& v, const char* bytes) {
        DVORSAConnection::FoundVersion f;
        if (v.namedLength < 0)
            return;
        const bool whole = orsa::ReadWholeVersion(v, bytes, false, INT32_MAX, f);
        held[v.position] = {whole ? AsRecord(f.record)->GetObjId() : 0, whole && f.Named()};
    }, alsoFree);
    return held;
}

// The block of each record's current version, by id, as the record index that stands in the data
// source's directory names it beside its data file.
std::map<int32_t, int32_t> CurrentBlocks(const std::string& dbDir)
{
    std::map<int32_t, int32_t> at;
    ForEachVersionIn(dbDir, [&](const DVDbVersion& v, const char* bytes) {
        DVORSAConnection::FoundVersion f;
        if (v.namedAsData && orsa::ReadWholeVersion(v, bytes, false, INT32_MAX, f) && f.Named())
            at[AsRecord(f.record)->GetObjId()] = v.position;
    });
    return at;
}

// Every file of the data source's directories, by path, with its bytes.
std::map<std::string, std::string> Everything(const std::vector<std::string>& dirs)
{
    std::map<std::string, std::string> files;
    for (const std::string& d : dirs)
        for (const auto& e : fs::recursive_directory_iterator(d))
            if (e.is_regular_file())
                files[e.path().string()] = TempDir::Slurp(e.path().string());
    return files;
}

// What an open of the data source with files put back did, and which of them differ from the
// current ones.
struct Judged {
    bool old[4] = {};       // by kFiles: put back, and not as the day left it
    int opened = 0;
    std::vector<std::string> asked;
    std::string console;
    bool recover = false;   // told the index files older than the data file, Recover offered
    bool reindex = false;   // told the b-tree file at fault beside whole records, Reindex offered
    bool wrote = false;     // a refused or cancelled open changed a file of the data source
};

class PutBackDays : public TwoUserTest {
protected:
    void SetUp() override
    {
        TwoUserTest::SetUp();
        group = nullptr;
        doc = nullptr;
        // A second diagram of G, as the sample's category has two.
        ASSERT_EQ(P().AddNewDoc(DiagramRecord("plan", groupId), NULL_WIN), 0);
        prj = nullptr;
        programs[0] = Open();
        SetUser("bob");
        programs[1] = Open();
        SetUser("ann");
    }
    void TearDown() override
    {
        programs[0] = programs[1] = nullptr;
        TwoUserTest::TearDown();
    }

    // The categories under the top-level one, and their diagrams, as a fresh program lists them;
    // false when a listing failed.
    bool List(Records& records)
    {
        records.clear();
        RefCntObj p = Open();
        DocProject& d = P(p);
        std::vector<int32_t> parents{kTop};
        bool ok = true;
        while (ok && !parents.empty()) {
            const int32_t parent = parents.back();
            parents.pop_back();
            DVDocGrpRecCol subs;
            ok = d.Begin() == 0 && d.GetSubGroups(subs, parent) == 0;
            d.End();
            for (int32_t i = 0; ok && i < subs.Count(); ++i) {
                auto* g = static_cast<DVDocGrpRecData*>(subs.At(i));
                records[g->GetObjId()] = std::string("category ") + g->GrpName.CStr() + " " + g->Owner.CStr();
                parents.push_back(g->GetObjId());
                DVDocRecCol docs;
                ok = d.Begin() == 0 && d.GetDocs(docs, g->GetObjId()) == 0;
                d.End();
                for (int32_t k = 0; ok && k < docs.Count(); ++k)
                    records[docs.At(k)->GetObjId()] =
                        std::string("document ") + docs.At(k)->DocName.CStr() + " " + std::to_string(g->GetObjId());
            }
        }
        p = nullptr;
        gError.Clear();
        return ok;
    }

    // The records of a kind ("category ", "document "), by id.
    static std::vector<int32_t> Of(const Records& records, const char* kind)
    {
        std::vector<int32_t> ids;
        for (const auto& [id, what] : records)
            if (what.rfind(kind, 0) == 0)
                ids.push_back(id);
        return ids;
    }

    static constexpr const char* kUsers[] = {"ann", "bob"};

    // Before a backup: a second category, H, with a diagram of its own, added by bob's program;
    // every category's id, H's last.
    void SecondCategoryWithADiagram(std::vector<int32_t>& categories)
    {
        ASSERT_EQ(P(programs[1]).AddNewObj(CategoryRecord("H"), NULL_WIN), 0);
        Records at;
        ASSERT_TRUE(List(at));
        categories = Of(at, "category ");
        ASSERT_EQ(P(programs[1]).AddNewDoc(DiagramRecord("sketch", categories.back()), NULL_WIN), 0);
    }

    // The id of the first record that a fresh program lists as listed ("document plan "); 0: none.
    int32_t Listed(const std::string& listed)
    {
        Records r;
        EXPECT_TRUE(List(r));
        for (const auto& [id, what] : r)
            if (what.rfind(listed, 0) == 0)
                return id;
        return 0;
    }
    // Where each day of a test starts: the data source as it stands, every program closed, kept
    // aside (KeepStart); and put back from there and opened afresh (FromStart).
    void KeepStart()
    {
        programs[0] = programs[1] = nullptr;
        for (const char* d : {"db", "prj"})
            fs::copy(dir.File(d), dir.File(std::string("start-") + d), fs::copy_options::recursive);
    }
    void FromStart()
    {
        for (const char* d : {"db", "prj"}) {
            fs::remove_all(dir.File(d));
            fs::copy(dir.File(std::string("start-") + d), dir.File(d), fs::copy_options::recursive);
        }
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
        ASSERT_EQ(ds->Open(), 1);
    }

    // A step of the day that fn takes with the program of who (0: ann's, 1: bob's), as its user.
    std::function<void()> By(int who, std::function<void(DocProject&)> fn)
    {
        return [this, who, fn] {
            SetUser(kUsers[who]);
            fn(P(programs[who]));
            gError.Clear();
        };
    }

    // One step of the day, by the program (0: ann's, 1: bob's) and with the choices given.
    void Step(std::mt19937& random, Op op, int who)
    {
        SetUser(kUsers[who]);
        DocProject& p = P(programs[who]);
        Records now;
        ASSERT_TRUE(List(now));
        const std::vector<int32_t> categories = Of(now, "category "), documents = Of(now, "document ");
        std::vector<int32_t> checkedIn;   // by nobody: "category <name> " with no owner after it
        for (int32_t id : categories)
            if (now[id].back() == ' ')
                checkedIn.push_back(id);
        auto pick = [&](const std::vector<int32_t>& ids) { return ids[random() % ids.size()]; };
        const std::string name = std::to_string(++named);
        switch (op) {
        case kAddDiagram:
            EXPECT_EQ(p.AddNewDoc(DiagramRecord(("D" + name).c_str(), pick(categories)), NULL_WIN), 0);
            break;
        case kDeleteDiagram:
            if (documents.empty())
                break;
            responder.PushButton(RESP_2);
            EXPECT_EQ(p.DeleteWithConfirm(p.GetObj(pick(documents), kObjTypeDoc), 1, NULL_WIN), 0);
            break;
        case kRenameDiagram: {
            if (documents.empty())
                break;
            const int32_t id = pick(documents);
            for (int times = 1 + static_cast<int>(random() % 3), k = 0; k < times; ++k)
                EXPECT_EQ(p.Rename(p.GetObj(id, kObjTypeDoc), ("R" + name + "." + std::to_string(k)).c_str()), 0);
            break;
        }
        case kAddCategory:
            EXPECT_EQ(p.AddNewObj(CategoryRecord(("C" + name).c_str()), NULL_WIN), 0);
            break;
        case kDeleteCategory: {
            // One that nobody has checked out, and not G.
            std::vector<int32_t> free = checkedIn;
            free.erase(std::remove(free.begin(), free.end(), groupId), free.end());
            if (free.empty())
                break;
            responder.PushButton(RESP_2);
            EXPECT_EQ(p.DeleteWithConfirm(p.GetObj(pick(free), kObjTypeDocGrp), 1, NULL_WIN), 0);
            break;
        }
        case kRenameCategory: {
            const int32_t id = pick(categories);
            EXPECT_EQ(p.Rename(p.GetObj(id, kObjTypeDocGrp), ("N" + name).c_str()), 0);
            break;
        }
        case kCheckOut:
            if (!checkedIn.empty()) {
                EXPECT_EQ(p.CheckOut(pick(checkedIn)), 0);
            }
            break;
        case kCheckIn: {
            std::vector<int32_t> mine;
            for (int32_t id : categories)
                if (now[id].size() > 4 && now[id].compare(now[id].size() - 4, 4, kUsers[who]) == 0)
                    mine.push_back(id);
            if (mine.empty())
                break;
            const int32_t id = pick(mine);
            // Some check-ins save an edit of a diagram and of the category's store first.
            if (random() % 2 == 0) {
                DVDocRecCol docs;
                const bool listed = p.Begin() == 0 && p.GetDocs(docs, id) == 0 && docs.Count() > 0;
                p.End();
                if (listed)
                    EditDrawingAndStore(p, docs.At(0)->GetObjId(), "edited " + name);
            }
            EXPECT_EQ(p.CheckIn(id), 0);
            break;
        }
        case kOps:
            break;
        }
        gError.Clear();
    }

    // The steps of the records' own lists (each list in its order), the lists' turns drawn at random.
    static std::vector<std::function<void()>> Interleaved(std::mt19937& random,
                                                          std::vector<std::vector<std::function<void()>>> of)
    {
        std::vector<std::function<void()>> steps;
        for (size_t left = 0; (left = static_cast<size_t>(std::count_if(of.begin(), of.end(), [](const auto& o) {
                                   return !o.empty();
                               }))) > 0;) {
            size_t pick = random() % left;
            for (auto& o : of) {
                if (o.empty() || pick-- != 0)
                    continue;
                steps.push_back(o.front());
                o.erase(o.begin());
                break;
            }
        }
        return steps;
    }

    // The database files (index, b-tree, data, counter) as they stand.
    std::vector<std::string> DatabaseFiles()
    {
        std::vector<std::string> bytes;
        for (const char* f : kFiles)
            bytes.push_back(TempDir::Slurp(dir.File("db") + "/" + f));
        return bytes;
    }

    static constexpr const char* kFiles[] = {"datasrc.ix", "datasrc.bt", "datasrc.db", "datasrc.ctr"};

    RefCntObj programs[2];
    int named = 0;

    // A day of steps (step(s) takes step s), with a backup of the database files before step
    // backupAt, taken while no program writes; each record's states from the backup on are noted.
    void Day(int steps, int backupAt, const std::function<void(int)>& step)
    {
        for (int s = 0; s <= steps; ++s) {
            if (s == backupAt) {
                programs[0] = programs[1] = nullptr;
                backup = DatabaseFiles();
                ASSERT_TRUE(List(atBackup));
                Note(atBackup);
                SetUser("ann");
                programs[0] = Open();
                SetUser("bob");
                programs[1] = Open();
            }
            if (s == steps)
                break;
            ASSERT_NO_FATAL_FAILURE(step(s));
            if (s >= backupAt) {
                Records r;
                ASSERT_TRUE(List(r));
                Note(r);
            }
        }
        programs[0] = programs[1] = nullptr;
        ASSERT_TRUE(List(now));
        current = DatabaseFiles();
        for (const char* d : {"db", "prj"}) {
            fs::remove_all(dir.File(std::string("keep-") + d));
            fs::copy(dir.File(d), dir.File(std::string("keep-") + d), fs::copy_options::recursive);
        }
    }
    void Note(const Records& r)
    {
        for (const auto& [id, what] : r)
            since[id].insert(what);
    }

    // The data source as the day left it, with the backup's files of subset (bit f: kFiles[f]) put
    // back, opened as a member's next start opens it, Cancel answered to every question.
    Judged OpenWith(int subset)
    {
        const std::string db = dir.File("db"), prjd = dir.File("prj");
        for (const char* d : {"db", "prj"}) {
            fs::remove_all(dir.File(d));
            fs::copy(dir.File(std::string("keep-") + d), dir.File(d), fs::copy_options::recursive);
        }
        Judged j;
        for (int f = 0; f < 4; ++f) {
            if ((subset & (1 << f)) != 0) {
                j.old[f] = backup[f] != current[f];
                TempDir::Spit(db + "/" + kFiles[f], backup[f]);
            }
        }
        const auto before = Everything({db, prjd});
        CaptureConsole console;
        xvtp_clear_questions();
        responder = XvtScriptedResponder();
        for (int k = 0; k < 4; ++k)
            responder.PushButton(RESP_2);   // Cancel (Recover, Reindex, Take the Store's)
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
        j.opened = ds->Open();
        j.asked = QuestionTexts();
        j.console = console.Text();
        j.recover = !xvtp_questions().empty() && xvtp_questions()[0].buttons[0] == "Recover";
        j.reindex = !xvtp_questions().empty() && xvtp_questions()[0].buttons[0] == "Reindex";
        j.wrote = j.opened == 0 && Everything({db, prjd}) != before;
        responder = XvtScriptedResponder();
        return j;
    }
    // The same, Recover (or Reindex) answered, and the defaults where it asks which version to keep.
    int Recover()
    {
        xvtp_clear_questions();
        responder = XvtScriptedResponder();
        for (int k = 0; k < 8; ++k)
            responder.PushButton(RESP_DEFAULT);
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
        const int opened = ds->Open();
        responder = XvtScriptedResponder();
        return opened;
    }

    // Every subset of the database files put back, each judged against what the test knows. newest:
    // the records that Recover, every question answered with its default, keeps at their newest, also
    // where it asks which version to keep; of a category among them, its check-out (its owner).
    void JudgeEverySubset(const char* day, const std::set<int32_t>& newest = {})
    {
        for (int subset = 1; subset < 16; ++subset) {
            std::string put;
            for (int f = 0; f < 4; ++f)
                if ((subset & (1 << f)) != 0)
                    put += std::string(put.empty() ? "" : " and ") + kFiles[f] +
                           (backup[f] != current[f] ? "" : " (the same)");
            SCOPED_TRACE(std::string(day) + ": " + put + " put back");
            const Judged j = OpenWith(subset);
            const bool ixOld = j.old[0], btOld = j.old[1], dbOld = j.old[2];
            EXPECT_FALSE(j.wrote) << "a refused open wrote to the data source";
            // A data file older than the record index is never taken for the newer. It is refused,
            // both named, unless every block that the index names holds the record and the length
            // that it names (records deleted since, others written again into blocks of their own
            // with names of the same length): then nothing tells it from the index's own, and it
            // shows what those blocks hold.
            Records shown;
            bool fromTheBackupOn = true;
            if (j.opened == 1) {
                ASSERT_TRUE(List(shown));
                for (const auto& [id, what] : shown)
                    fromTheBackupOn = fromTheBackupOn && since[id].count(what) == 1;
            }
            const std::string& index = (subset & 1) != 0 ? backup[0] : current[0];
            const std::string& data = (subset & 4) != 0 ? backup[2] : current[2];
            const std::string& own = (subset & 1) != 0 ? backup[2] : current[2];
            // Every block that the index names holds, in the data file put beside it (in use or
            // freed), the record that it holds in the index's own data file, with the length that
            // the index names.
            auto alike = [&](bool alsoFree) {
                const auto put = NamedBlocks(dir.File("blocks"), index, data, alsoFree);
                const auto kept = NamedBlocks(dir.File("blocks"), index, own);
                bool same = put.size() == kept.size();
                for (const auto& [position, held] : kept)
                    same = same && held.second && put.count(position) != 0 && put.at(position).first == held.first &&
                           put.at(position).second;
                return same;
            };
            if (dbOld && !ixOld) {
                // Taken for the newer only where its blocks cannot show it older: every block that
                // the index names holds, in use or freed, what it names (older versions of the same
                // records as long).
                if (j.recover) {
                    EXPECT_TRUE(alike(true)) << "a data file older than the record index was taken for the newer "
                                                "where its blocks show it older: "
                                             << j.asked[0];
                    continue;
                }
                const std::string db = dir.File("db");
                if (j.opened == 0 && !btOld) {
                    EXPECT_NE(j.console.find("Data file " + db + "/datasrc.db is damaged or does not match the record "
                                             "index " + db + "/datasrc.ix"),
                              std::string::npos)
                        << j.console;
                }
            }
            // What nothing in the files tells: a record index and a data file of different times open
            // without a question only where every block that the index names holds, in the data file
            // put beside it, the record that it holds in the index's own data file, with the length
            // that the index names.
            if (j.opened == 1 && j.asked.empty() && data != own) {
                EXPECT_TRUE(alike(false))
                    << "opened without a question where a block that the index names holds another record or length"
                    << j.console;
            }
            // Files that all stand as the day left them open without a question, as the day left them.
            if (!j.old[0] && !j.old[1] && !j.old[2] && !j.old[3]) {
                EXPECT_EQ(j.opened, 1) << ::testing::PrintToString(j.asked) << j.console;
                EXPECT_TRUE(j.asked.empty()) << ::testing::PrintToString(j.asked);
            }
            if (j.opened == 1) {
                // Without a question: as the day left it, or as the backup was where its record files
                // were put back together; an older record index that the files cannot show older
                // (beside versions saved since whose entries name their versions twice, as a write
                // that a kill cut short leaves them) shows records as they were from the backup on.
                const bool together = ixOld == dbOld && (btOld == ixOld || !btOld);
                EXPECT_TRUE(shown == now || (together && shown == atBackup) || (ixOld && !dbOld && fromTheBackupOn) ||
                            (dbOld && !ixOld && fromTheBackupOn))
                    << ::testing::PrintToString(j.asked) << j.console;
            }
            // The record index and the data file put back together beside the day's b-tree file agree
            // with each other: never refused as damage to restore. Where the b-tree file names what
            // they do not hold, Reindex is offered, and gives the data source as they hold it.
            if ((subset & 5) == 5 && (subset & 2) == 0 && ixOld && dbOld) {
                EXPECT_TRUE(j.reindex || (j.opened == 1 && j.asked.empty()))
                    << ::testing::PrintToString(j.asked) << j.console;
                if (j.reindex) {
                    ASSERT_EQ(Recover(), 1) << ::testing::PrintToString(QuestionTexts());
                    ASSERT_TRUE(List(shown));
                }
                if (j.reindex || j.opened == 1) {
                    EXPECT_EQ(shown, atBackup) << ::testing::PrintToString(j.asked);
                }
            }
            if (!j.recover)
                continue;
            // Recover: the index files older, the data file the day's.
            EXPECT_TRUE(ixOld && !dbOld) << j.asked[0];
            const auto before = CurrentBlocks(dir.File("db"));
            ASSERT_EQ(Recover(), 1) << ::testing::PrintToString(QuestionTexts());
            ASSERT_TRUE(List(shown));
            // The question named every record whose version Recover took in place of the one that
            // the record index put back named (or that it did not name at all).
            for (const auto& [id, block] : CurrentBlocks(dir.File("db"))) {
                const auto was = before.find(id);
                if ((was != before.end() && was->second == block) || shown.count(id) == 0)
                    continue;
                const std::string& what = shown.at(id);
                const size_t kind = what.find(' ');
                const std::string named = "\"" + what.substr(kind + 1, what.rfind(' ') - kind - 1) + "\"";
                EXPECT_NE(j.asked[0].find(named), std::string::npos)
                    << "Recover kept " << what << ", which its question did not name: " << j.asked[0];
            }
            // Every question answered with its default: every record at its newest, nothing of the
            // morning brought back. Where Recover asked which of two versions to keep (nothing in the
            // files told), its default is one written since the backup, the question naming it and
            // the newest.
            const std::vector<std::string> choices = QuestionTexts();
            for (const auto& [id, what] : now) {
                if (shown.count(id) == 0 || shown.at(id) == what) {
                    EXPECT_EQ(shown.count(id), 1u) << "Recover dropped " << what;
                    continue;
                }
                const std::string& kept = shown.at(id);
                const size_t kind = kept.find(' ');
                const std::string named = "\"" + kept.substr(kind + 1, kept.rfind(' ') - kind - 1) + "\"";
                // Asked, the newest among the versions offered beside the one kept: nothing in the
                // files showed it older.
                const std::string last = "\"" + what.substr(kind + 1, what.rfind(' ') - kind - 1) + "\"";
                const bool asked = std::any_of(choices.begin(), choices.end(), [&](const std::string& q) {
                    return q.rfind("The data file holds ", 0) == 0 && q.find(named) != std::string::npos &&
                           q.find(last) != std::string::npos;
                });
                // Looked up, not indexed: a record added since the backup must not enter atBackup,
                // which the later subsets compare what they show with.
                const auto backedUp = atBackup.find(id);
                const bool category = what.rfind("category ", 0) == 0;
                const bool strict = newest.count(id) != 0 &&
                                    (!category || kept.substr(kept.rfind(' ')) != what.substr(what.rfind(' ')));
                EXPECT_TRUE(!strict && asked && since[id].count(kept) == 1 &&
                            (backedUp == atBackup.end() || backedUp->second != kept))
                    << "Recover kept " << kept << ", not " << what << ::testing::PrintToString(choices);
            }
            for (const auto& [id, what] : shown)
                EXPECT_EQ(now.count(id), 1u) << "Recover brought back " << what;
        }
        delete ds;
        ds = new DVORSADataSource(DVString("Src"));
    }

    std::vector<std::string> backup, current;
    Records atBackup, now;
    std::map<int32_t, std::set<std::string>> since;   // each record's states from the backup on
};

// The day of the report: after the backup, "diagram" renamed three times, a diagram added and
// "plan" deleted, G renamed, checked out and checked in. The data file put back alone holds the
// backup's versions of G and of "diagram", and "plan", in blocks that the index does not name: it is
// refused, the data file and the index named, and not a byte of the data source is written; every
// other subset is judged as on every day.
TEST_F(PutBackDays, TheDataFilePutBackAloneAfterADayOfRenamesIsRefused)
{
    const int32_t diagram = Listed("document diagram "), plan = Listed("document plan ");
    ASSERT_NE(diagram, 0);
    ASSERT_NE(plan, 0);
    const std::vector<std::function<void()>> steps = {
        [&] { EXPECT_EQ(P(programs[0]).Rename(P(programs[0]).GetObj(diagram, kObjTypeDoc), "Bank2"), 0); },
        [&] { EXPECT_EQ(P(programs[0]).Rename(P(programs[0]).GetObj(diagram, kObjTypeDoc), "Bank3"), 0); },
        [&] { EXPECT_EQ(P(programs[0]).Rename(P(programs[0]).GetObj(diagram, kObjTypeDoc), "Bank4"), 0); },
        [&] { EXPECT_EQ(P(programs[0]).AddNewDoc(DiagramRecord("Added", groupId), NULL_WIN), 0); },
        [&] {
            responder.PushButton(RESP_2);
            EXPECT_EQ(P(programs[0]).DeleteWithConfirm(P(programs[0]).GetObj(plan, kObjTypeDoc), 1, NULL_WIN), 0);
        },
        [&] { EXPECT_EQ(P(programs[0]).Rename(P(programs[0]).GetObj(groupId, kObjTypeDocGrp), "Renamed"), 0); },
        [&] { EXPECT_EQ(P(programs[0]).CheckOut(groupId), 0); },
        [&] { EXPECT_EQ(P(programs[0]).CheckIn(groupId), 0); },
    };
    ASSERT_NO_FATAL_FAILURE(Day(static_cast<int>(steps.size()), 0, [&](int s) {
        SetUser("ann");
        steps[static_cast<size_t>(s)]();
    }));
    const Judged alone = OpenWith(1 << 2);
    EXPECT_TRUE(alone.old[2]);
    EXPECT_EQ(alone.opened, 0);
    EXPECT_FALSE(alone.recover) << ::testing::PrintToString(alone.asked);
    EXPECT_EQ(alone.asked, std::vector<std::string>{"Database validation failed"});
    EXPECT_FALSE(alone.wrote) << "a file of the data source was written";
    const std::string db = dir.File("db");
    EXPECT_NE(alone.console.find("Data file " + db + "/datasrc.db is damaged or does not match the record index " +
                                 db + "/datasrc.ix: "),
              std::string::npos)
        << alone.console;
    JudgeEverySubset("the day of the report");
}

// Two days after a backup of renames that leave the newest version of a category, or of a diagram,
// in a block that the backup's record index names as another record's, then a category and two
// diagrams added. The record index put back alone is told older, and the question before Recover
// names every record whose newer version Recover keeps, the category or diagram renamed since too.
TEST_F(PutBackDays, TheRecoverQuestionNamesEveryRecordWhoseNewerVersionRecoverKeeps)
{
    const int32_t plan = Listed("document plan ");
    ASSERT_NE(plan, 0);
    // A rename by ann's program (opened again at the backup) of a category or a diagram.
    struct Rename {
        int32_t id;
        int16_t type;
        const char* name;
    };
    const int32_t g = groupId, diagram = docId;
    struct Case {
        const char* what;
        std::vector<Rename> renames;
        std::vector<std::string> named;
    } cases[] = {
        {"the category renamed after two renames of a diagram",
         {{plan, kObjTypeDoc, "Plan2"}, {plan, kObjTypeDoc, "Plan3"}, {g, kObjTypeDocGrp, "Renamed"}},
         {"category \"Renamed\"", "document \"Plan3\""}},
        {"a diagram renamed after two renames of the category",
         {{plan, kObjTypeDoc, "Plan2"}, {plan, kObjTypeDoc, "Plan3"}, {g, kObjTypeDocGrp, "Renamed"},
          {g, kObjTypeDocGrp, "Renamed2"}, {diagram, kObjTypeDoc, "Drawn"}},
         {"category \"Renamed2\"", "document \"Plan3\"", "document \"Drawn\""}},
    };
    // Each day starts from the data source as it stands now.
    KeepStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(FromStart());
        std::vector<std::function<void()>> steps;
        for (const Rename& r : c.renames)
            steps.push_back([this, r] { EXPECT_EQ(P(programs[0]).Rename(P(programs[0]).GetObj(r.id, r.type), r.name), 0); });
        steps.push_back([this] { EXPECT_EQ(P(programs[0]).AddNewDoc(DiagramRecord("Second", groupId), NULL_WIN), 0); });
        steps.push_back([this] { EXPECT_EQ(P(programs[0]).AddNewDoc(DiagramRecord("Third", groupId), NULL_WIN), 0); });
        steps.push_back([this] { EXPECT_EQ(P(programs[0]).AddNewObj(CategoryRecord("Vaults"), NULL_WIN), 0); });
        ASSERT_NO_FATAL_FAILURE(Day(static_cast<int>(steps.size()), 0, [&](int s) {
            SetUser("ann");
            steps[static_cast<size_t>(s)]();
        }));
        const Judged alone = OpenWith(1 << 0);
        ASSERT_TRUE(alone.recover) << ::testing::PrintToString(alone.asked) << alone.console;
        std::vector<std::string> named = c.named;
        named.insert(named.end(), {"document \"Second\"", "document \"Third\"", "category \"Vaults\""});
        for (const std::string& n : named)
            EXPECT_NE(alone.asked[0].find(n), std::string::npos) << n << " in " << alone.asked[0];
        EXPECT_NE(alone.asked[0].find(" holds " + std::to_string(named.size()) + " records newer "), std::string::npos)
            << alone.asked[0];
        // What it named is what Recover keeps: the day as it left it.
        ASSERT_EQ(Recover(), 1) << ::testing::PrintToString(QuestionTexts());
        Records shown;
        ASSERT_TRUE(List(shown));
        EXPECT_EQ(shown, now);
    }
}

// An administrator's day: after a backup taken while ann has G checked out, both members rename
// every category and diagram once (each the categories it holds or checks out, and their diagrams),
// bob checks H out and in again, ann checks G in; on the second day they also add a diagram and a
// category. The record index put back alone is told older (after renames only, by the blocks of
// the versions that it names, which the data file has freed since), its question names every record
// by the day's name, and Recover, the default, keeps the day's names without asking which version
// of any record to keep: the version that the backup's index names is the older one.
TEST_F(PutBackDays, AnAdminsDayOfRenamesByBothMembersKeepsTheDaysNamesWithEveryDefault)
{
    const int32_t plan = Listed("document plan ");
    ASSERT_NE(plan, 0);
    SetUser("bob");
    RefCntObj h = CategoryRecord("H");
    ASSERT_EQ(P(programs[1]).AddNewObj(h, NULL_WIN), 0);
    const int32_t hId = AsRecord(h)->GetObjId();
    RefCntObj sketch = DiagramRecord("sketch", hId);
    ASSERT_EQ(P(programs[1]).AddNewDoc(sketch, NULL_WIN), 0);
    const int32_t sketchId = AsRecord(sketch)->GetObjId();
    SetUser("ann");
    ASSERT_EQ(P(programs[0]).CheckOut(groupId), 0);
    KeepStart();
    for (const bool adds : {false, true}) {
        SCOPED_TRACE(adds ? "renames and adds" : "renames only");
        ASSERT_NO_FATAL_FAILURE(FromStart());
        auto rename = [&](int who, int32_t id, int16_t type, const char* name) {
            return By(who, [id, type, name](DocProject& p) { EXPECT_EQ(p.Rename(p.ReloadObj(id, type), name), 0); });
        };
        std::vector<std::function<void()>> steps = {
            rename(0, docId, kObjTypeDoc, "AnnRen"),
            By(1, [hId](DocProject& p) { EXPECT_EQ(p.CheckOut(hId), 0); }),
            rename(1, sketchId, kObjTypeDoc, "BobRen"),
            rename(0, groupId, kObjTypeDocGrp, "Gren"),
            rename(1, hId, kObjTypeDocGrp, "Hren"),
            rename(0, plan, kObjTypeDoc, "Planned"),
            By(1, [hId](DocProject& p) { EXPECT_EQ(p.CheckIn(hId), 0); }),
            By(0, [this](DocProject& p) { EXPECT_EQ(p.CheckIn(groupId), 0); }),
        };
        if (adds) {
            steps.push_back(
                By(0, [this](DocProject& p) { EXPECT_EQ(p.AddNewDoc(DiagramRecord("Second", groupId), NULL_WIN), 0); }));
            steps.push_back(By(1, [](DocProject& p) { EXPECT_EQ(p.AddNewObj(CategoryRecord("Vaults"), NULL_WIN), 0); }));
        }
        ASSERT_NO_FATAL_FAILURE(Day(static_cast<int>(steps.size()), 0, [&](int s) { steps[static_cast<size_t>(s)](); }));
        const Judged alone = OpenWith(1 << 0);
        ASSERT_TRUE(alone.recover) << ::testing::PrintToString(alone.asked) << alone.console;
        EXPECT_FALSE(alone.wrote);
        std::vector<std::string> named = {"category \"Gren\"", "category \"Hren\"", "document \"AnnRen\"",
                                          "document \"Planned\"", "document \"BobRen\""};
        if (adds)
            named.insert(named.end(), {"document \"Second\"", "category \"Vaults\""});
        for (const std::string& n : named)
            EXPECT_NE(alone.asked[0].find(n), std::string::npos) << n << " in " << alone.asked[0];
        ASSERT_EQ(Recover(), 1) << ::testing::PrintToString(QuestionTexts());
        const std::vector<std::string> asked = QuestionTexts();
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked[1].rfind("The data source was recovered", 0), 0u) << asked[1];
        Records shown;
        ASSERT_TRUE(List(shown));
        EXPECT_EQ(shown, now);
    }
}

// Days of random steps, each with a backup at a random step: the days of fixed seeds, and one more
// by hand (see SeedOfDay). The seeds after the first eight drew days whose data file put back holds,
// where the index names them, older versions of the same records as long, or other records, in
// blocks that the day gave back to those records since; 235 and 351 days whose data file and b-tree
// file put back together hold, where the day's index names a category added since, a block free
// and empty or holding an older version of another category as long, which the b-tree file names
// under a number of its own.
constexpr unsigned kFixedSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 235, 351, 239910994, 3621672296, 3637728769, 4123096294,
                                    4172457028};

// The suites' days are their fixed seeds; the one after them runs a day of the seed that BRENIK_SEED
// gives (one that the run draws, and names, where it says "drawn"), so that more days are tried by
// hand, and one that failed is run again:
//   BRENIK_SEED=drawn build/tests/test_repository --gtest_filter='Seeds/CheckOutDays.*' --gtest_repeat=100
// Without BRENIK_SEED that day is skipped.
constexpr int kHandSeeds = 1;

// The seed of the k-th day of a suite (false: none, the day skipped).
template <size_t N>
bool SeedOfDay(size_t k, const unsigned (&fixed)[N], unsigned& seed)
{
    const char* given = getenv("BRENIK_SEED");
    if (k < N)
        seed = fixed[k];
    else if (given != nullptr)
        seed = strcmp(given, "drawn") == 0 ? std::random_device()() : static_cast<unsigned>(strtoul(given, nullptr, 10));
    return k < N || given != nullptr;
}

class RandomDays : public PutBackDays, public ::testing::WithParamInterface<int> {};

TEST_P(RandomDays, EveryFilePutBackIsJudgedByWhatTheFilesShow)
{
    unsigned seed = 0;
    if (!SeedOfDay(static_cast<size_t>(GetParam()), kFixedSeeds, seed))
        GTEST_SKIP() << "BRENIK_SEED gives the seed of this day";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int steps = 4 + static_cast<int>(random() % 10);
    const int backupAt = static_cast<int>(random() % steps);
    ASSERT_NO_FATAL_FAILURE(Day(steps, backupAt, [&](int) {
        const Op op = static_cast<Op>(random() % kOps);
        Step(random, op, static_cast<int>(random() % 2));
    }));
    JudgeEverySubset(("seed " + std::to_string(seed)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDays,
                         ::testing::Range(0, static_cast<int>(std::size(kFixedSeeds)) + kHandSeeds));

// Days of renames by both members, as a team's day goes: every diagram and category renamed once,
// twice or three times (or not at all), each rename by either member's program, in any order;
// categories checked out at the backup and checked in during the day, others checked out during
// it; on some days diagrams and categories added and deleted too. Fixed seeds, and one by hand. On
// the day of 188 the category checked out at the backup is checked in (a save that writes nothing,
// then its record) and renamed twice: the check-in's version takes the block of the index's
// previous version, which its save freed, and the second rename, which frees that block again,
// leads to it as the first write since would.
constexpr unsigned kRenameSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 188};

class RenameDays : public PutBackDays, public ::testing::WithParamInterface<int> {};

TEST_P(RenameDays, EveryFilePutBackIsJudgedAndRecoverKeepsEveryRecordAtItsNewest)
{
    unsigned seed = 0;
    if (!SeedOfDay(static_cast<size_t>(GetParam()), kRenameSeeds, seed))
        GTEST_SKIP() << "BRENIK_SEED gives the seed of this day";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Before the backup: a second category with a diagram of its own, and check-outs that stay open
    // at the backup.
    std::vector<int32_t> categories;
    ASSERT_NO_FATAL_FAILURE(SecondCategoryWithADiagram(categories));
    for (int32_t id : categories) {
        if (random() % 2 == 0) {
            const int who = static_cast<int>(random() % 2);
            SetUser(kUsers[who]);
            EXPECT_EQ(P(programs[who]).CheckOut(id), 0);
        }
    }
    SetUser("ann");
    Records at;
    ASSERT_TRUE(List(at));
    const bool addsAndDeletes = random() % 3 == 0;
    const std::vector<int32_t> documents = Of(at, "document ");
    const int32_t gone = addsAndDeletes ? documents[random() % documents.size()] : 0;
    // The day's steps: each record's own in their order, by either member, the records' turns mixed.
    std::vector<std::vector<std::function<void()>>> of;
    for (const auto& [id, what] : at) {
        std::vector<std::function<void()>>& own = of.emplace_back();
        const bool category = what.rfind("category ", 0) == 0;
        const int16_t type = category ? kObjTypeDocGrp : kObjTypeDoc;
        for (int times = static_cast<int>(random() % 4), n = 0; n < times; ++n) {
            const std::string name = (category ? "N" : "R") + std::to_string(id) + "." + std::to_string(n);
            // By either member; where the other holds what it takes (a category checked out), by
            // that one.
            const int who = static_cast<int>(random() % 2);
            own.push_back([this, who, id = id, type, name] {
                for (int tries = 0, member = who; tries < 2; ++tries, member = 1 - member) {
                    SetUser(kUsers[member]);
                    DocProject& p = P(programs[member]);
                    const int32_t renamed = p.Rename(p.ReloadObj(id, type), name.c_str());
                    gError.Clear();
                    if (renamed == 0)
                        return;
                }
                ADD_FAILURE() << "neither member could rename " << id << " " << name;
            });
        }
        if (!category) {
            // Deleted after its renames.
            if (id == gone)
                own.push_back(By(static_cast<int>(random() % 2), [this, id = id](DocProject& p) {
                    responder.PushButton(RESP_2);
                    EXPECT_EQ(p.DeleteWithConfirm(p.ReloadObj(id, kObjTypeDoc), 1, NULL_WIN), 0);
                }));
            continue;
        }
        // A check-out open at the backup is checked in by its member, among the renames; a category
        // checked in is checked out by either, and on some days checked in again.
        const std::string owner = what.substr(what.rfind(' ') + 1);
        const size_t place = random() % (own.size() + 1);
        if (!owner.empty()) {
            own.insert(own.begin() + static_cast<std::ptrdiff_t>(place),
                       By(owner == "ann" ? 0 : 1, [id = id](DocProject& p) { EXPECT_EQ(p.CheckIn(id), 0); }));
        } else if (random() % 2 == 0) {
            const int who = static_cast<int>(random() % 2);
            own.insert(own.begin() + static_cast<std::ptrdiff_t>(place),
                       By(who, [id = id](DocProject& p) { EXPECT_EQ(p.CheckOut(id), 0); }));
            if (random() % 2 == 0)
                own.push_back(By(who, [id = id](DocProject& p) { EXPECT_EQ(p.CheckIn(id), 0); }));
        }
    }
    if (addsAndDeletes) {
        of.push_back({By(static_cast<int>(random() % 2),
                         [this](DocProject& p) {
                             EXPECT_EQ(p.AddNewDoc(DiagramRecord("Added", groupId), NULL_WIN), 0);
                         }),
                      By(static_cast<int>(random() % 2),
                         [](DocProject& p) { EXPECT_EQ(p.AddNewObj(CategoryRecord("Vaults"), NULL_WIN), 0); })});
    }
    const std::vector<std::function<void()>> steps = Interleaved(random, std::move(of));
    ASSERT_NO_FATAL_FAILURE(Day(static_cast<int>(steps.size()), 0, [&](int s) { steps[static_cast<size_t>(s)](); }));
    JudgeEverySubset(("seed " + std::to_string(seed)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RenameDays, ::testing::Range(0, static_cast<int>(std::size(kRenameSeeds)) + kHandSeeds));

// A team's day after a backup taken with two check-outs open, both members' programs running all
// day: every diagram renamed once to three times, to names of the same length and of other lengths,
// each rename in a check-out of its own
// (the diagram's category checked out, the diagram renamed, the category checked in) where nobody
// holds the category, or by its holder within theirs; the check-outs open at the backup checked in
// by their holders among the renames, and the categories renamed by whoever may; categories added
// after the backup by either member, each given a diagram and checked out, and left checked out or
// checked in again; on some days a diagram deleted. Every subset of the four files put back is
// judged as on every day (the record index and the data file put back together open as they hold
// the data source, once Reindex is taken), and Recover, every question answered with its default,
// keeps the last name of every diagram renamed once or twice and the check-out of every category
// added and left checked out. (Of a diagram renamed three times, the blocks between its last two
// versions may have been handed out and freed again since by the category's and the other
// diagrams' versions, and nothing else orders them: the check-ins between, which save nothing,
// name no later session of the store, and the b-tree file names ids alone. Recover then asks, its
// last name among the versions offered.) Fixed seeds, and one
// by hand. On the day of 404 a diagram renamed three times takes the block of its backup's version
// again, as long, after a version in a block that the index names as a category's: the question
// names it as saved since.
constexpr unsigned kCheckOutSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 404};

class CheckOutDays : public PutBackDays, public ::testing::WithParamInterface<int> {
protected:
    // The owner of the category as a fresh program reads it ("": checked in).
    std::string OwnerOf(int32_t category)
    {
        RefCntObj p = Open();
        RefCntObj g = P(p).ReloadObj(category, kObjTypeDocGrp);
        gError.Clear();
        auto* r = dynamic_cast<DVDocGrpRecData*>(g.Get());
        return r != nullptr ? r->Owner.CStr() : "";
    }
    // The category of a diagram as a fresh program reads it (0: none).
    int32_t CategoryOf(int32_t diagram)
    {
        RefCntObj p = Open();
        RefCntObj d = P(p).ReloadObj(diagram, kObjTypeDoc);
        gError.Clear();
        auto* r = dynamic_cast<DVDocRecData*>(d.Get());
        return r != nullptr ? r->GrpId : 0;
    }
    // Runs fn in the program of the member who holds the category, or in a check-out of its own by
    // who where nobody does.
    void InACheckOut(int who, int32_t category, const std::function<void(DocProject&)>& fn)
    {
        const std::string owner = OwnerOf(category);
        if (!owner.empty()) {
            const int holder = owner == kUsers[0] ? 0 : 1;
            By(holder, fn)();
            return;
        }
        By(who, [&](DocProject& p) {
            EXPECT_EQ(p.CheckOut(category), 0);
            fn(p);
            gError.Clear();
            EXPECT_EQ(p.CheckIn(category), 0);
        })();
    }
};

TEST_P(CheckOutDays, EveryFilePutBackIsJudgedAndRecoverKeepsEveryLastNameAndCheckOut)
{
    unsigned seed = 0;
    if (!SeedOfDay(static_cast<size_t>(GetParam()), kCheckOutSeeds, seed))
        GTEST_SKIP() << "BRENIK_SEED gives the seed of this day";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Before the backup: a second category with a diagram of its own, and two check-outs open.
    std::vector<int32_t> categories;
    ASSERT_NO_FATAL_FAILURE(SecondCategoryWithADiagram(categories));
    for (int32_t id : categories) {
        const int who = static_cast<int>(random() % 2);
        SetUser(kUsers[who]);
        EXPECT_EQ(P(programs[who]).CheckOut(id), 0);
    }
    SetUser("ann");
    Records at;
    ASSERT_TRUE(List(at));
    const std::vector<int32_t> documents = Of(at, "document ");
    const int32_t gone = random() % 3 == 0 ? documents[random() % documents.size()] : 0;
    // A name of the same length as the one before it, or of another length.
    auto nameOf = [&](const char* kind, int32_t id, int n) {
        return kind + std::to_string(id) + "." + std::to_string(n) + std::string(random() % 3 * 4, 'x');
    };
    std::vector<std::vector<std::function<void()>>> of;
    // What Recover keeps at its newest with every default: the last name of a diagram renamed once
    // or twice, and the check-out of a category added after the backup and left checked out.
    std::set<int32_t> newest;
    std::vector<std::shared_ptr<int32_t>> leftOut;
    for (const auto& [id, what] : at) {
        std::vector<std::function<void()>>& own = of.emplace_back();
        if (what.rfind("document ", 0) == 0) {
            const int times = 1 + static_cast<int>(random() % 3);
            if (times < 3)
                newest.insert(id);
            for (int n = 0; n < times; ++n) {
                const int who = static_cast<int>(random() % 2);
                own.push_back([this, who, id = id, name = nameOf("R", id, n)] {
                    InACheckOut(who, CategoryOf(id), [&](DocProject& p) {
                        EXPECT_EQ(p.Rename(p.ReloadObj(id, kObjTypeDoc), name.c_str()), 0);
                    });
                });
            }
            if (id == gone)
                own.push_back(By(static_cast<int>(random() % 2), [this, id = id](DocProject& p) {
                    responder.PushButton(RESP_2);
                    EXPECT_EQ(p.DeleteWithConfirm(p.ReloadObj(id, kObjTypeDoc), 1, NULL_WIN), 0);
                }));
            continue;
        }
        // A category: renamed by its holder, or in a check-out of its own; its check-out open at
        // the backup checked in by its holder among them.
        for (int times = static_cast<int>(random() % 3), n = 0; n < times; ++n) {
            const int who = static_cast<int>(random() % 2);
            own.push_back([this, who, id = id, name = nameOf("N", id, n)] {
                InACheckOut(who, id, [&](DocProject& p) {
                    EXPECT_EQ(p.Rename(p.ReloadObj(id, kObjTypeDocGrp), name.c_str()), 0);
                });
            });
        }
        const std::string owner = what.substr(what.rfind(' ') + 1);
        own.insert(own.begin() + static_cast<std::ptrdiff_t>(random() % (own.size() + 1)),
                   By(owner == "ann" ? 0 : 1, [id = id](DocProject& p) { EXPECT_EQ(p.CheckIn(id), 0); }));
    }
    // Categories added after the backup, each with a diagram, checked out by either member and left
    // so or checked in again.
    for (int added = 1 + static_cast<int>(random() % 2), k = 0; k < added; ++k) {
        auto category = std::make_shared<int32_t>(0);
        const int by = static_cast<int>(random() % 2), holder = static_cast<int>(random() % 2);
        const std::string name = "Vaults" + std::to_string(k);
        std::vector<std::function<void()>>& own = of.emplace_back();
        own.push_back(By(by, [category, name](DocProject& p) {
            RefCntObj g = CategoryRecord(name.c_str());
            EXPECT_EQ(p.AddNewObj(g, NULL_WIN), 0);
            *category = AsRecord(g)->GetObjId();
        }));
        own.push_back(By(static_cast<int>(random() % 2), [category, name](DocProject& p) {
            EXPECT_EQ(p.AddNewDoc(DiagramRecord(("In" + name).c_str(), *category), NULL_WIN), 0);
        }));
        own.push_back(By(holder, [category](DocProject& p) { EXPECT_EQ(p.CheckOut(*category), 0); }));
        if (random() % 2 == 0)
            own.push_back(By(holder, [category, name](DocProject& p) {
                EXPECT_EQ(p.Rename(p.ReloadObj(*category, kObjTypeDocGrp), (name + "b").c_str()), 0);
            }));
        if (random() % 2 == 0)
            own.push_back(By(holder, [category](DocProject& p) { EXPECT_EQ(p.CheckIn(*category), 0); }));
        else
            leftOut.push_back(category);
    }
    const std::vector<std::function<void()>> steps = Interleaved(random, std::move(of));
    ASSERT_NO_FATAL_FAILURE(Day(static_cast<int>(steps.size()), 0, [&](int s) { steps[static_cast<size_t>(s)](); }));
    for (const auto& category : leftOut)
        newest.insert(*category);
    JudgeEverySubset(("seed " + std::to_string(seed)).c_str(), newest);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CheckOutDays,
                         ::testing::Range(0, static_cast<int>(std::size(kCheckOutSeeds)) + kHandSeeds));

}  // namespace
