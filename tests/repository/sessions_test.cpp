// Whether another program's session still runs, judged in real processes: by the lock that its
// program holds in the data file for as long as it runs, which nothing done to a file's name takes
// away, and the account that holds such a lock named where the system tells it.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/utility.h"
#include "foundation/writers.h"
#include "repository/twouser_fixture.h"
#include "support/capture_console.h"
#include "support/held_elsewhere.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class SessionTest : public TwoUserTest {
protected:
    // A child takes account uid as a program that the account started: its own account may look
    // into its open files (which a change of ids alone forbids).
    // Takes uid's account; with effective, as a set-user-id program of that account that uid runs.
    static bool BecomeAccount(uid_t uid, std::optional<uid_t> effective = std::nullopt)
    {
        const uid_t runs = effective.value_or(uid);
        return setgroups(0, nullptr) == 0 && setgid(otheruser::kTeam) == 0 && setresuid(uid, runs, runs) == 0 &&
               prctl(PR_SET_DUMPABLE, 1) == 0;
    }

    std::string DbDir() { return dir.File("db"); }

    std::set<std::string> QueryFiles()
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(DbDir()))
            if (e.path().filename().string().rfind("qry", 0) == 0)
                names.insert(e.path().string());
        return names;
    }
    // The query file that appeared since before.
    std::string NewQueryFile(const std::set<std::string>& before)
    {
        for (const std::string& f : QueryFiles())
            if (before.count(f) == 0)
                return f;
        return "";
    }
    static int32_t SessionOf(const std::string& queryFile)
    {
        return static_cast<int32_t>(strtol(queryFile.substr(queryFile.size() - 9, 5).c_str(), nullptr, 16) << 12 |
                                    strtol(queryFile.substr(queryFile.size() - 3).c_str(), nullptr, 16));
    }
    // A program that holds category G in an open transaction (a save under way, or a program
    // stopped in a debugger), as uid when given.
    bool HoldG(HeldElsewhere& holder, RefCntObj& p, uid_t uid = 0, std::optional<uid_t> effective = std::nullopt)
    {
        return holder.Hold(
            [&, uid, effective] {
                if (uid != 0 && !BecomeAccount(uid, effective))
                    return false;
                SetUser("bob");
                p = Open();
                RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                return P(p).Begin() == 0 && P(p).LockObj(g) == 0;
            },
            [&] { P(p).End(); });
    }
};

// bob's program holds category G when its query file is removed, or replaced by another file: it
// runs all the same. ann's reservation of G is refused, naming bob's account; so are her reindex
// and both repairs that the data source offers (the rebuild of its b-tree file and the recovery of
// its index files): the b-tree file is not rebuilt, and no index file is kept aside for a recovery.
TEST_F(SessionTest, AProgramWhoseQueryFileIsRemovedOrReplacedKeepsItsCategory)
{
    const std::string bt = DbDir() + "/datasrc.bt", ix = DbDir() + "/datasrc.ix";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> touch;
    } cases[] = {
        {"its query file removed", [](const std::string& q) { ASSERT_EQ(unlink(q.c_str()), 0); }},
        {"its query file replaced by another file",
         [](const std::string& q) {
             TempDir::Spit(q + ".new", "");
             ASSERT_EQ(rename((q + ".new").c_str(), q.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (prj.Get() == nullptr)
            prj = Open();
        const std::set<std::string> before = QueryFiles();
        HeldElsewhere bob;
        RefCntObj bobs;
        ASSERT_TRUE(HoldG(bob, bobs));
        const std::string query = NewQueryFile(before);
        ASSERT_FALSE(query.empty());
        c.touch(query);

        ASSERT_EQ(P().Begin(), 0);
        RefCntObj g = P().GetObj(groupId, kObjTypeDocGrp);
        EXPECT_NE(P().LockObj(g), 0);
        EXPECT_TRUE(P().LockRefused());
        EXPECT_EQ(P().LockHolder(), AccountName(geteuid()));
        P().End();
        gError.Clear();

        CaptureConsole console;
        xvtp_clear_questions();
        EXPECT_EQ(P().FixRecordCount(), kErrIO);
        gError.Clear();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"The database is in use by " + AccountName(geteuid()) +
                                                            " in another program: close the project there first."});
        EXPECT_NE(console.Text().find("Database in use by another program: indexes not rebuilt"), std::string::npos)
            << console.Text();

        // The repairs, from a program with no project open.
        prj = nullptr;
        const std::string btBytes = TempDir::Slurp(bt);
        for (DVORSARefusal::Kind kind : {DVORSARefusal::kBTrees, DVORSARefusal::kOlderIndexes}) {
            DVORSARefusal refusal;
            refusal.kind = kind;
            refusal.file = kind == DVORSARefusal::kBTrees ? bt : ix;
            refusal.found = "damaged";
            ds->SetRefusal(refusal);
            xvtp_clear_questions();
            responder.PushButton(RESP_DEFAULT);   // Reindex, Recover
            EXPECT_FALSE(ds->OfferRepair()) << kind;
            const std::vector<std::string> said = QuestionTexts();
            ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
            EXPECT_EQ(said[1], "The database is in use by " + AccountName(geteuid()) +
                                   " in another program: close the project there first.");
        }
        EXPECT_TRUE(TempDir::Slurp(bt) == btBytes);
        EXPECT_EQ(fs::exists(ix + ".older"), false);
        ds->SetRefusal(DVORSARefusal{});
        bob.Release();
    }
}

// A program killed while it held category G leaves its session's files, and a colleague's locks
// are put on them by hand: on the session's mark in the data file, or on its query file. Each
// keeps the session alive, and dora (an account that is not the administrator's) is told who
// holds it wherever it is told for certain, when she opens G's drawing and when she reindexes: a
// lock that one of her own processes holds names her; one that only another account's processes
// hold names nobody, whatever its kind (the process that the system names with a process's lock is
// only the one that took it). A live program is named as the system shows it too: one of her own,
// not a colleague's, nor one of hers that runs a set-user-id program of root, which she may not
// look into.
TEST_F(SessionTest, ALockPutOnAGoneSessionsFilesNamesItsHolder)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as other accounts";
    constexpr uid_t kDora = otheruser::kUid;   // who asks
    constexpr uid_t kEve = otheruser::kUid + 1;
    ASSERT_NO_FATAL_FAILURE(ShareWithTheTeam());
    prj = nullptr;
    const std::set<std::string> before = QueryFiles();
    ASSERT_EQ(InChild([&] {
                  RefCntObj p = Open();
                  RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                  if (P(p).Begin() == 0 && P(p).LockObj(g) == 0)
                      raise(SIGKILL);
                  return 1;
              }),
              128 + SIGKILL);
    const std::string gone = NewQueryFile(before);
    ASSERT_FALSE(gone.empty());
    const int64_t mark = DVORSAConnection::kMarkBase + SessionOf(gone);
    const std::string data = DbDir() + "/datasrc.db";

    // A lock put by hand on byte at of path, as account uid, of the process or of its open file.
    auto lockBy = [](HeldElsewhere& held, uid_t uid, const std::string& path, int64_t at, bool ofProcess) {
        return held.Hold(
            [=] {
                if (!BecomeAccount(uid))
                    return false;
                const int fd = open(path.c_str(), O_RDWR);
                struct flock fl = {};
                fl.l_type = F_WRLCK;
                fl.l_whence = SEEK_SET;
                fl.l_start = at;
                fl.l_len = 1;
                return fd >= 0 && fcntl(fd, ofProcess ? F_SETLK : F_OFD_SETLK, &fl) == 0;
            },
            [] {});
    };
    struct Case {
        const char* what;
        std::function<bool(HeldElsewhere&, RefCntObj&)> hold;
        uid_t named;   // 0: nobody
        bool live = false;   // a session of its own, not the gone one
    } cases[] = {
        {"a process lock of another account on the mark",
         [&](HeldElsewhere& h, RefCntObj&) { return lockBy(h, kEve, data, mark, true); }, 0},
        {"a process lock of another account on the query file",
         [&](HeldElsewhere& h, RefCntObj&) { return lockBy(h, kEve, gone, 0, true); }, 0},
        {"a process lock of her own account on the query file",
         [&](HeldElsewhere& h, RefCntObj&) { return lockBy(h, kDora, gone, 0, true); }, kDora},
        {"an open file's lock of her own account on the mark",
         [&](HeldElsewhere& h, RefCntObj&) { return lockBy(h, kDora, data, mark, false); }, kDora},
        {"an open file's lock of another account on the mark",
         [&](HeldElsewhere& h, RefCntObj&) { return lockBy(h, kEve, data, mark, false); }, 0},
        {"a live program of another account",
         [&](HeldElsewhere& h, RefCntObj& p) { return HoldG(h, p, kEve); }, 0, true},
        {"a live program of her own account",
         [&](HeldElsewhere& h, RefCntObj& p) { return HoldG(h, p, kDora); }, kDora, true},
        {"a live program of her own account that runs a set-user-id program of root",
         [&](HeldElsewhere& h, RefCntObj& p) { return HoldG(h, p, kDora, 0); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldElsewhere held;
        RefCntObj heldBy;
        ASSERT_TRUE(c.hold(held, heldBy));
        std::string said;
        const int rc = otheruser::RunSaying(
            [&] {
                prctl(PR_SET_DUMPABLE, 1);
                SetUser("dora");
                DVORSADataSource mine{DVString("Src")};
                DVPrjRecCol list;
                if (mine.Open() != 1 || mine.GetPrjList(list) != 0 || list.Count() == 0)
                    return std::string("no project");
                RefCntObj p(new DocProject(&mine, list.RefAt(0)));
                xvtp_clear_questions();
                CaptureConsole console;
                RefCntObj g = P(p).GetObj(groupId, kObjTypeDocGrp);
                const bool reserved = P(p).Begin() == 0 && P(p).ReserveAsking(g);   // Cancel
                P(p).End();
                gError.Clear();
                P(p).FixRecordCount();
                gError.Clear();
                std::string text = reserved ? "reserved\n" : "";
                for (const std::string& q : QuestionTexts())
                    text += q + "\n";
                const std::string& lines = console.Text();
                const size_t at = lines.find("Session ");
                return text + (at == std::string::npos ? std::string() : lines.substr(at, lines.find('\n', at) - at));
            },
            said, kDora);
        ASSERT_EQ(rc, 0) << said;
        const std::string who = c.named != 0 ? AccountName(c.named) : std::string();
        const int32_t session = c.live ? 0 : SessionOf(gone);
        const std::string expected =
            (who.empty() ? std::string("Category \"G\" is in use by another program.\n")
                         : "Category \"G\" is in use by " + who + " in another program.\n") +
            (who.empty() ? std::string("The database is in use by another program: close the project there first.\n")
                         : "The database is in use by " + who +
                               " in another program: close the project there first.\n");
        EXPECT_EQ(said.substr(0, said.rfind('\n') + 1), expected);
        const std::string line = said.substr(said.rfind('\n') + 1);
        const std::string heldLine =
            " is held by a program " + (who.empty() ? std::string("whose account the system does not tell.") : "of " + who + ".");
        if (session != 0)
            EXPECT_EQ(line, "Session " + std::to_string(session) + heldLine);
        else
            EXPECT_NE(line.find(heldLine), std::string::npos) << line;
    }
}

}  // namespace
