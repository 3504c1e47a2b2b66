// Every operation that writes the data source (a category or a diagram added, deleted or renamed,
// a category checked out, checked in or saved) killed, and failing once, at every file access it
// makes, on a data source that a day of work has worn: afterwards a fresh program opens the data
// source without a question or a box, as a member's next start does, and sees the category and its
// diagrams wholly as before or wholly as after (records, index entries, store and drawing files);
// every listing works, and a failure that left them as before was shown in a message box.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/utility.h"
#include "foundation/writers.h"
#include "framework/dvdir.h"
#include "repository/twouser_fixture.h"
#include "support/answer_by.h"
#include "support/capture_console.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// How a category looks to a program that opens the data source afresh. kLeft: deleted, but a
// kill or failure between the category's commit and its dependants' left records that nothing
// reaches any more.
enum State { kBefore, kAfter, kSaved, kBroken, kLeft, kNotSilent };

struct Seen {
    bool listed = false;        // under the top-level category
    bool stored = false;        // its record found by its id
    std::string name, owner;
    bool storeReadable = false; // its local DB opens
    int32_t storeObjects = -1;
    int32_t docs = -1;          // documents listed in it
};

class CategorySweep : public TwoUserTest {
protected:
    void SetUp() override
    {
        TwoUserTest::SetUp();
        group = nullptr;
        doc = nullptr;
    }

    // The category with that name under the top-level category, or with id, as a fresh program
    // sees it; false when a listing failed.
    bool Look(DocProject& p, const char* name, int32_t id, Seen& seen)
    {
        DVDocGrpRecCol subs;
        bool ok = p.Begin() == 0 && p.GetSubGroups(subs, kTop) == 0;
        p.End();
        if (!ok)
            return false;
        for (int32_t i = 0; i < subs.Count(); ++i) {
            auto* g = static_cast<DVDocGrpRecData*>(subs.At(i));
            if (id != 0 ? g->GetObjId() == id : strcmp(g->GrpName.CStr(), name) == 0) {
                seen.listed = true;
                id = g->GetObjId();
            }
        }
        if (id == 0)
            return true;
        RefCntObj g = p.ReloadObj(id, kObjTypeDocGrp);
        gError.Clear();
        if (auto* r = dynamic_cast<DVDocGrpRecData*>(g.Get())) {
            seen.stored = true;
            seen.name = r->GrpName.CStr();
            seen.owner = r->Owner.CStr();
            RefCntObj store;
            if (p.Begin() == 0 && p.OpenLclDB(store, g) == 0) {
                if (auto* db = dynamic_cast<DVLclDBData*>(store.Get())) {
                    seen.storeReadable = true;
                    seen.storeObjects = db->GetMngr()->Count();
                }
            }
            p.End();
            DVDocRecCol docs;
            ok = p.Begin() == 0 && p.GetDocs(docs, id) == 0;
            p.End();
            seen.docs = docs.Count();
        }
        gError.Clear();
        return ok;
    }

    // Whatever any user's next start leaves of a killed session: the record count is whole and
    // no record stays reserved.
    static bool LeftNothingBehind(DocProject& p, int32_t id)
    {
        bool ok = p.Begin() == 0 && p.GetDatabase()->CheckRecordCount();
        RefCntObj g;
        if (ok && id != 0 && p.FindObj(g, id, kObjTypeDocGrp) == 0 && g.Get() != nullptr)
            ok = p.LockObj(g) == 0;
        p.End();
        gError.Clear();
        return ok;
    }

    // Runs fn as a fresh program of user carl and answers its exit code: the data source opened
    // afresh, as a member's next start opens it, must open without a question or a box
    // (kNotSilent otherwise).
    int Fresh(const std::function<int(DocProject&)>& fn)
    {
        return InChild([&] {
            SetUser("carl");
            xvtp_clear_questions();
            delete ds;
            ds = new DVORSADataSource(DVString("Src"));
            if (ds->Open() != 1 || !xvtp_questions().empty())
                return int{kNotSilent};
            RefCntObj p = Open();
            xvtp_clear_questions();
            const int code = fn(P(p));
            p = nullptr;
            return code;
        });
    }

    struct Run {
        bool killed = true;
        int32_t answer = 0;
        int boxes = 0;
        int64_t accesses = 0;
    };

    // Runs op as ann in a program of its own, the seam armed at access k of kind on (0: not armed).
    Run RunOp(const std::function<int32_t(DocProject&)>& op, const std::function<void(DocProject&)>& prepare,
              int64_t k, IoSeamMode mode, IoSeamOp on = kIoAny)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            RefCntObj p = Open();
            if (prepare)
                prepare(P(p));
            xvtp_clear_questions();
            gError.Clear();
            IoSeamReset();
            if (k > 0)
                IoSeamArm(on, k, mode);
            Run run;
            run.killed = false;
            run.answer = op(P(p));
            run.accesses = IoSeamCount(kIoAny);
            IoSeamReset();
            for (const XvtQuestion& q : xvtp_questions())
                run.boxes += q.kind == XvtAskKind::Error ? 1 : 0;

            gError.Clear();
            p = nullptr;
            ssize_t n = write(fds[1], &run, sizeof run);
            _exit(n == sizeof run ? 0 : 1);
        }
        close(fds[1]);
        Run run;
        if (read(fds[0], &run, sizeof run) != sizeof run)
            run = Run{};
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return run;
    }

    struct Figures {
        int64_t points = 0;
        int killBroken = 0;   // kills after which the category was neither as before nor as after
        int failBroken = 0;   // the same after one failing access
        int failSilent = 0;   // failures that left it as before without a message
        int failFalse = 0;    // failures that answered an error though the change was made
        int left = 0;         // runs that left unreachable records (kLeft)
        double seconds = 0;
    };

    // Every access of op a kill point once and a failure point once, or of these the share that
    // the case takes (see CategorySweepShare); look (in a fresh program) answers the category's
    // state, kBroken for anything else.
    Figures Sweep(const char* what, const std::function<int32_t(DocProject&)>& op,
                  const std::function<int(DocProject&)>& look,
                  const std::function<void(DocProject&)>& prepare = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        Keep();
        keptFiles = RecordFiles();
        Figures f;
        Run dry = RunOp(op, prepare, 0, kIoFailOnce);
        EXPECT_FALSE(dry.killed) << what;
        EXPECT_EQ(dry.answer, 0) << what;
        EXPECT_EQ(Fresh(look), kAfter) << what;
        f.points = dry.accesses;
        int64_t taken = 0;
        for (int64_t k = 1 + share; k <= f.points; k += shares, ++taken) {
            for (IoSeamMode mode : {kIoKillProcess, kIoFailOnce}) {
                Restore();
                Run run = RunOp(op, prepare, k, mode);
                const int state = Fresh(look);
                const bool ok = state == kBefore || state == kAfter || state == kSaved || state == kLeft;
                f.left += state == kLeft ? 1 : 0;
                if (mode == kIoKillProcess) {
                    EXPECT_TRUE(run.killed) << what << " kill at " << k;
                    if (!ok)
                        ++f.killBroken;
                    EXPECT_TRUE(ok) << what << ": killed at access " << k << " leaves state " << state;
                    continue;
                }
                if (!ok)
                    ++f.failBroken;
                EXPECT_TRUE(ok) << what << ": access " << k << " failing leaves state " << state;
                if ((state == kBefore || state == kSaved) && run.boxes == 0) {
                    ++f.failSilent;
                    ADD_FAILURE() << what << ": access " << k << " failing: answer " << run.answer << ", "
                                  << run.boxes << " boxes, nothing done";
                }
                if ((state == kAfter || state == kLeft) && run.answer != 0) {
                    ++f.failFalse;
                    ADD_FAILURE() << what << ": access " << k << " failing: answer " << run.answer
                                  << " though done";
                }
            }
        }
        Restore();
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("[ sweep    ] %-9s %3lld of %3lld accesses: broken after kill %d, after failure %d; silent %d; "
               "false failures %d; unreachable records left %d (%.1f s)\n",
               what, static_cast<long long>(taken), static_cast<long long>(f.points), f.killBroken, f.failBroken,
               f.failSilent, f.failFalse, f.left, f.seconds);
        return f;
    }

    // ann checks the category out, edits its drawing and adds to its store, and her check-in is
    // killed at each access in turn until a kill leaves the save's journal; answers its path, ""
    // when no kill did. afterRestore runs on each fresh copy of the data source before the kill.
    std::string KillCheckInLeavingItsJournal(const std::function<void()>& afterRestore = nullptr)
    {
        return KillCheckInLeaving([this] { return JournalPath(); }, afterRestore);
    }

    // The save's journal when one is there.
    std::string JournalPath()
    {
        char name[32];
        const std::string journal = prjDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(groupId), name) + ".jnl";
        return access(journal.c_str(), F_OK) == 0 ? journal : "";
    }

    // The temporary files of saves in the project directory (".tmp" and three digits after a
    // file's name), sorted.
    std::vector<std::string> Temporaries()
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(prjDir)) {
            const std::string name = e.path().filename().string();
            if (name.size() > 7 && name.compare(name.size() - 7, 4, ".tmp") == 0)
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The same, killed at each access (of kind on) in turn until left answers what the kill left
    // (non-empty); at, when given, gets the access the kill was made at.
    std::string KillCheckInLeaving(const std::function<std::string()>& left,
                                   const std::function<void()>& afterRestore = nullptr, IoSeamOp on = kIoAny,
                                   int64_t* at = nullptr)
    {
        if (prj.Get() == nullptr)
            prj = Open();
        if (StoredOwner() != "ann" && P().CheckOut(groupId) != 0)
            return "";
        Keep();
        const Run dry = CheckInKilledAt(0);
        if (dry.answer != 0)
            return "";
        for (int64_t k = 1; k <= dry.accesses; ++k) {
            Restore();
            if (afterRestore)
                afterRestore();
            EXPECT_TRUE(CheckInKilledAt(k, on).killed);
            if (std::string what = left(); !what.empty()) {
                if (at != nullptr)
                    *at = k;
                return what;
            }
        }
        return "";
    }

    // The text of G's drawing as p opens it ("?" where it does not open).
    std::string DrawingText(DocProject& p)
    {
        auto* d = dynamic_cast<GroupDoc*>(p.OpenDoc(docId));
        std::string t = d != nullptr ? d->text : "?";
        if (d != nullptr)
            d->CloseWindow();
        return t;
    }

    // What ann does before her check-in: her drawing edited and an object added to the store.
    std::function<void(DocProject&)> EditBeforeCheckIn()
    {
        const int32_t doc = docId;
        return [doc](DocProject& p) { EditDrawingAndStore(p, doc, "edited"); };
    }

    // ann's check-in in a program of its own, after EditBeforeCheckIn, killed at access k of kind
    // on (0: run whole).
    Run CheckInKilledAt(int64_t k, IoSeamOp on = kIoAny)
    {
        auto checkIn = [&](DocProject& p) { return p.CheckIn(groupId); };
        return RunOp(checkIn, EditBeforeCheckIn(), k, k > 0 ? kIoKillProcess : kIoFailOnce, on);
    }

    // The same check-in stopped, as in a debugger, at access k of kind on: its program, alive and
    // stopped there, which ends its check-in and exits when it goes on (GoesOn); -1 when it did
    // not stop.
    pid_t CheckInStoppedAt(int64_t k, IoSeamOp on)
    {
        const auto prepare = EditBeforeCheckIn();
        const int32_t group = groupId;
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            RefCntObj p = Open();
            prepare(P(p));
            xvtp_clear_questions();
            gError.Clear();
            IoSeamReset();
            IoSeamArm(on, k, kIoStopProcess);
            const int32_t answer = P(p).CheckIn(group);
            IoSeamReset();
            gError.Clear();
            p = nullptr;
            _exit(answer == 0 && xvtp_questions().empty() ? 0 : 1);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status))
            return pid;
        return -1;
    }

    RefCntObj Group(DocProject& p) { return p.GetObj(groupId, kObjTypeDocGrp); }
    // The accesses a sweep takes: 1 + share, then every shares-th after it.
    int share = 0;
    int shares = 1;
    int keptFiles = 0;
    // The files of the project directory named as records' files are.
    int RecordFiles()
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(prjDir)) {
            const std::string name = e.path().filename().string();
            n += name.size() == 12 && name.rfind("doc", 0) == 0 && name[8] == '.' ? 1 : 0;
        }
        return n;
    }
};

// Each sweep is shared among kShares cases, which CTest runs side by side: case s takes accesses
// s + 1, s + 1 + kShares, ..., spread over the whole operation, so that each case stays short on a
// busy machine and a sanitizer build, and together they take every access.
constexpr int kShares = 8;

class CategorySweepShare : public CategorySweep, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        CategorySweep::SetUp();
        share = GetParam();
        shares = kShares;
        ASSERT_NO_FATAL_FAILURE(Wear());
    }
    // A day of work before the sweep, so that the blocks that the operation is handed out held
    // records before: G checked out and in, renamed and renamed back, and a category H added,
    // checked out and in.
    void Wear()
    {
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(P().CheckOut(groupId), 0);
            ASSERT_EQ(P().CheckIn(groupId), 0);
        }
        ASSERT_EQ(P().Rename(Group(P()), "G1"), 0);
        ASSERT_EQ(P().Rename(Group(P()), "G"), 0);
        const RefCntObj h = CategoryRecord("H");
        ASSERT_EQ(P().AddNewObj(h, NULL_WIN), 0);
        ASSERT_EQ(P().CheckOut(AsRecord(h)->GetObjId()), 0);
        ASSERT_EQ(P().CheckIn(AsRecord(h)->GetObjId()), 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Accesses, CategorySweepShare, ::testing::Range(0, kShares));

TEST_P(CategorySweepShare, AddingACategory)
{
    Sweep(
        "add",
        [](DocProject& p) { return p.AddNewObj(CategoryRecord("New"), NULL_WIN); },
        [&](DocProject& p) {
            Seen g, added;
            if (!Look(p, "G", 0, g) || !Look(p, "New", 0, added) || !g.listed)
                return kBroken;
            if (!LeftNothingBehind(p, 0))
                return kBroken;
            if (!added.listed) {
                if (added.stored)
                    return kBroken;
                // A store file that a killed add left is nobody's: the next repair removes it.
                if (RecordFiles() > keptFiles && (p.FixRecordCount() != 0 || RecordFiles() != keptFiles))
                    return kBroken;
                return kBefore;
            }
            return added.stored && added.storeReadable && added.storeObjects == 0 ? kAfter : kBroken;
        });
}

TEST_P(CategorySweepShare, DeletingACategoryWithADrawing)
{
    const int32_t doc = docId;
    Sweep(
        "delete",
        [&](DocProject& p) {
            responder.PushButton(RESP_2);
            return p.DeleteWithConfirm(Group(p), 1, NULL_WIN);
        },
        [&, doc](DocProject& p) {
            Seen g;
            if (!Look(p, "G", groupId, g))
                return kBroken;
            RefCntObj d = p.GetObj(doc, kObjTypeDoc);
            gError.Clear();
            if (!g.listed && !g.stored) {
                if (!LeftNothingBehind(p, 0))
                    return kBroken;
                if (d.Get() == nullptr)
                    return kAfter;
                // What nothing reaches goes at the next repair, with the files.
                d = nullptr;
                if (p.FixRecordCount() != 0 || p.GetObj(doc, kObjTypeDoc).Get() != nullptr)
                    return kBroken;
                gError.Clear();
                for (int32_t id : {groupId, doc}) {
                    FILE_SPEC spec;
                    p.RecordFileSpec(id, &spec);
                    if (access((prjDir + "/" + spec.name).c_str(), F_OK) == 0)
                        return kBroken;
                }
                return kLeft;
            }
            const bool whole = g.listed && g.stored && g.storeReadable && g.docs == 1 && d.Get() != nullptr;
            return whole && LeftNothingBehind(p, groupId) ? kBefore : kBroken;
        });
}

TEST_P(CategorySweepShare, RenamingACategory)
{
    Sweep(
        "rename",
        [&](DocProject& p) { return p.Rename(Group(p), "Renamed"); },
        [&](DocProject& p) {
            Seen g;
            if (!Look(p, "", groupId, g) || !g.listed || !g.storeReadable || !LeftNothingBehind(p, groupId))
                return kBroken;
            return g.name == "G" ? kBefore : g.name == "Renamed" ? kAfter : kBroken;
        });
}

TEST_P(CategorySweepShare, CheckingOutACategory)
{
    Sweep(
        "check-out",
        [&](DocProject& p) { return p.CheckOut(groupId); },
        [&](DocProject& p) {
            Seen g;
            if (!Look(p, "", groupId, g) || !g.listed || !g.storeReadable || !LeftNothingBehind(p, groupId))
                return kBroken;
            return g.owner.empty() ? kBefore : g.owner == "ann" ? kAfter : kBroken;
        });
}

// ann has the category checked out, with an edited drawing and a new object in its store: the
// check-in saves both (as one set), then gives the category back. A save that stands with the
// category still checked out is whole too (kSaved); a drawing saved without its store is not.
TEST_P(CategorySweepShare, CheckingInACategoryWithItsEdits)
{
    ASSERT_EQ(P().CheckOut(groupId), 0);
    Sweep(
        "check-in",
        [&](DocProject& p) { return p.CheckIn(groupId); },
        [&](DocProject& p) {
            Seen g;
            if (!Look(p, "", groupId, g) || !g.listed || !g.storeReadable || !LeftNothingBehind(p, groupId))
                return kBroken;
            const std::string t = DrawingText(p);
            const bool before = t != "edited" && g.storeObjects == 0;
            const bool after = t == "edited" && g.storeObjects == 1;
            if (g.owner == "ann")
                return before ? kBefore : after ? kSaved : kBroken;
            return g.owner.empty() && after ? kAfter : kBroken;
        },
        EditBeforeCheckIn());
}

// The diagrams of G: adding one, deleting and renaming "diagram". A diagram is whole when its record
// is listed in G and its file opens; an add or a delete that a kill cut short leaves at most a file
// that no record names, which the next repair moves aside.
TEST_P(CategorySweepShare, AddingDeletingAndRenamingADiagram)
{
    const int32_t doc = docId;
    // G's diagrams, by name, each opened; false when a listing failed or a listed one does not open.
    auto diagrams = [this](DocProject& p, std::vector<std::string>& names) {
        DVDocRecCol docs;
        const bool listed = p.Begin() == 0 && p.GetDocs(docs, groupId) == 0;
        p.End();
        for (int32_t i = 0; listed && i < docs.Count(); ++i) {
            auto* d = dynamic_cast<GroupDoc*>(p.OpenDoc(docs.At(i)->GetObjId()));
            if (d == nullptr)
                return false;
            d->CloseWindow();
            names.push_back(docs.At(i)->DocName.CStr());
        }
        gError.Clear();
        std::sort(names.begin(), names.end());
        return listed;
    };
    // No file that no record names is left in the project directory once a repair has moved such
    // files aside: as many files as at the start, and those that the operation added or removed.
    auto tidy = [this](DocProject& p, int added) {
        const int files = keptFiles + added;
        return RecordFiles() == files || (p.FixRecordCount() == 0 && RecordFiles() == files);
    };
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<int32_t(DocProject&)> op;
        Names before, after;
    } cases[] = {
        {"add diagram", [this](DocProject& p) { return p.AddNewDoc(DiagramRecord("Added", groupId), NULL_WIN); },
         {"diagram"},
         {"Added", "diagram"}},
        {"delete diagram",
         [this, doc](DocProject& p) {
             responder.PushButton(RESP_2);
             return p.DeleteWithConfirm(p.GetObj(doc, kObjTypeDoc), 1, NULL_WIN);
         },
         {"diagram"},
         {}},
        {"rename diagram", [doc](DocProject& p) { return p.Rename(p.GetObj(doc, kObjTypeDoc), "Renamed"); },
         {"diagram"},
         {"Renamed"}},
    };
    for (const Case& c : cases) {
        Sweep(c.what, c.op, [&](DocProject& p) {
            Names names;
            if (!diagrams(p, names) || !LeftNothingBehind(p, groupId))
                return kBroken;
            if (names == c.before)
                return tidy(p, 0) ? kBefore : kBroken;
            if (names == c.after)
                return tidy(p, static_cast<int>(c.after.size()) - static_cast<int>(c.before.size())) ? kAfter : kBroken;
            return kBroken;
        });
    }
}

// ann has G checked out, with an edited drawing and a new object in its store, and saves it: the
// category's record names the store's new session, and the drawing and the store are saved as one
// set, or nothing is.
TEST_P(CategorySweepShare, SavingACheckedOutCategory)
{
    ASSERT_EQ(P().CheckOut(groupId), 0);
    Sweep(
        "save",
        [&](DocProject& p) { return p.SaveGroup(groupId); },
        [&](DocProject& p) {
            Seen g;
            if (!Look(p, "", groupId, g) || !g.listed || !g.storeReadable || !LeftNothingBehind(p, groupId) ||
                g.owner != "ann")
                return kBroken;
            const std::string t = DrawingText(p);
            if (t != "edited" && g.storeObjects == 0)
                return kBefore;
            return t == "edited" && g.storeObjects == 1 ? kAfter : kBroken;
        },
        EditBeforeCheckIn());
}

// A check-in killed among the renames of its save leaves the save's journal: the next program to
// open the category finishes the save (the drawing and the store as that save wrote them) and says
// so on the console once, naming the documents it completed.
TEST_F(CategorySweep, ASaveThatAKillCutShortIsCompletedAndSaidOnce)
{
    const std::string journal = KillCheckInLeavingItsJournal();
    ASSERT_FALSE(journal.empty()) << "no kill left the save's journal";

    CaptureConsole console;
    prj = Open();
    auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text, "edited");
    ASSERT_NE(d->Store(), nullptr);
    EXPECT_EQ(d->Store()->GetMngr()->Count(), 1);
    EXPECT_NE(access(journal.c_str(), F_OK), 0);
    const std::string line = "Completed the interrupted save of category \"G\": \"diagram\", the category's store.\n";
    auto said = [&console, &line] {
        int n = 0;
        for (size_t at = console.Text().find(line); at != std::string::npos; at = console.Text().find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(said(), 1) << console.Text();
    d->CloseWindow();
    P().SaveGroup(groupId);
    d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(said(), 1) << "said once: " << console.Text();
}

// ann's program is killed while it holds category G: in an open transaction, at the rename of her
// Check In's journal, or at the rename of its first drawing. Another program of hers, already
// running, opens the drawing at once: its first try takes the category over (no try of it is
// refused, no box is shown), a console line names whose program it was and the category, and the
// save that the kill cut short is completed as at a start. Its save of the store goes through at
// once too.
TEST_F(CategorySweep, AProgramAlreadyRunningTakesOverTheCategoryOfAKilledOneAtOnce)
{
    // The first write whose kill leaves the check-in's journal: the first drawing's rename; the
    // write before it is the journal's own rename.
    int64_t firstRename = 0;
    ASSERT_FALSE(KillCheckInLeaving([this] { return JournalPath(); }, nullptr, kIoWrite, &firstRename).empty());
    const std::string tookOver =
        "Took over category \"G\" from a program of " + AccountName(geteuid()) + " that is gone (session ";
    const std::string completed = "Completed the interrupted save of category \"G\"";
    struct Case {
        const char* what;
        std::function<void()> kill;
        bool saveCompleted;
    } cases[] = {
        {"in an open transaction",
         [&] {
             EXPECT_EQ(InChild([&] {
                           RefCntObj p = Open();
                           RefCntObj g = Group(P(p));
                           P(p).Begin();
                           if (P(p).LockObj(g) == 0)
                               raise(SIGKILL);
                           return 1;
                       }),
                       128 + SIGKILL);
         },
         false},
        {"at the journal's rename",
         [&] {
             EXPECT_TRUE(CheckInKilledAt(firstRename - 1, kIoWrite).killed);
             EXPECT_EQ(JournalPath(), "");
             const std::vector<std::string> left = Temporaries();
             EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                                     [](const std::string& n) { return n.find(".jnl.tmp") != std::string::npos; }));
         },
         false},
        {"at its first drawing's rename",
         [&] {
             EXPECT_TRUE(CheckInKilledAt(firstRename, kIoWrite).killed);
             EXPECT_NE(JournalPath(), "");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();      // checked out by ann, before her check-in
        prj = Open();   // her other program, already running
        c.kill();
        CaptureConsole console;
        xvtp_clear_questions();
        auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(P().refused, 0);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
        EXPECT_NE(console.Text().find(tookOver), std::string::npos) << console.Text();
        EXPECT_EQ(console.Text().find(completed) != std::string::npos, c.saveCompleted) << console.Text();
        EXPECT_EQ(d->text == "edited", c.saveCompleted);
        EXPECT_EQ(d->ReadOnly, 0);

        d->Edit("saved after");
        EXPECT_EQ(P().SaveGroup(groupId), 0);
        EXPECT_EQ(P().refused, 0);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
        EXPECT_EQ(d->ChangeCount, 0);
        d->CloseWindow();
    }
}

// ann's Check In is killed at the rename of its first drawing, the category checked out by her and
// its save's journal whole. Whichever opening of the category comes next takes the category over
// and completes the save, saying both on the console: bob opening a second diagram while his
// program shows the first (the category's store open there, read again with the diagram shown),
// bob's Check Out (which then says who has the category checked out), ann's Check In from another
// program of hers, and the store opened as Generate Code and a report open it while a diagram
// shows it.
TEST_F(CategorySweep, EveryOpeningOfTheCategoryTakesItOverAndCompletesTheSaveThatAKillCutShort)
{
    const RefCntObj plan = DiagramRecord("plan", groupId);   // a second diagram of G
    ASSERT_EQ(P().AddNewDoc(plan, NULL_WIN), 0);
    const int32_t second = AsRecord(plan)->GetObjId();
    int64_t firstRename = 0;   // the first drawing's rename: the journal's own is the write before it
    ASSERT_FALSE(KillCheckInLeaving([this] { return JournalPath(); }, nullptr, kIoWrite, &firstRename).empty());
    const std::string tookOver =
        "Took over category \"G\" from a program of " + AccountName(geteuid()) + " that is gone (session ";
    const std::string completed =
        "Completed the interrupted save of category \"G\": \"diagram\", the category's store.\n";
    struct Case {
        const char* what;
        const char* user;
        bool diagramShown;   // "diagram" shown by the program before the kill
        std::function<void(DocProject&)> open;
        std::vector<std::string> told;
        const char* owner;
    } cases[] = {
        {"bob opens a second diagram", "bob", true,
         [&](DocProject& p) {
             auto* d = dynamic_cast<GroupDoc*>(p.OpenDoc(second));
             ASSERT_NE(d, nullptr);
             d->CloseWindow();
         },
         {}, "ann"},
        {"bob's Check Out", "bob", false, [&](DocProject& p) { p.CheckOut(groupId); },
         {"G already checked out by ann."}, "ann"},
        {"ann's Check In from another program of hers", "ann", false,
         [&](DocProject& p) { EXPECT_EQ(p.CheckIn(groupId), 0); }, {}, ""},
        {"the store opened for Generate Code or a report", "bob", true,
         [&](DocProject& p) {
             RefCntObj store;
             EXPECT_EQ(p.Begin(), 0);
             EXPECT_EQ(p.OpenLclDB(store, Group(p)), 0);
             EXPECT_NE(store.Get(), nullptr);
             p.End();
         },
         {}, "ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();   // checked out by ann, before her check-in
        SetUser(c.user);
        prj = Open();   // the program that opens the category next, already running
        GroupDoc* shown = c.diagramShown ? dynamic_cast<GroupDoc*>(P().OpenDoc(docId)) : nullptr;
        if (c.diagramShown) {
            ASSERT_NE(shown, nullptr);
            ASSERT_NE(shown->text, "edited");
        }
        // ann's program, a child of this one: what this one shows is not hers.
        SetUser("ann");
        const int32_t doc = docId;
        const Run killed = RunOp([&](DocProject& p) { return p.CheckIn(groupId); },
                                 [&](DocProject& p) {
                                     if (shown != nullptr)
                                         shown->CloseWindow();
                                     EditDrawingAndStore(p, doc, "edited");
                                 },
                                 firstRename, kIoKillProcess, kIoWrite);
        EXPECT_TRUE(killed.killed);
        ASSERT_NE(JournalPath(), "");

        SetUser(c.user);
        CaptureConsole console;
        xvtp_clear_questions();
        c.open(P());
        gError.Clear();
        EXPECT_EQ(QuestionTexts(), c.told);
        EXPECT_EQ(JournalPath(), "") << "the save completed";
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
        const std::string said = console.Text();
        EXPECT_NE(said.find(tookOver), std::string::npos) << said;
        EXPECT_NE(said.find(completed), std::string::npos) << said;
        if (shown != nullptr) {
            EXPECT_EQ(shown->text, "edited") << "the diagram shown is read again";
            shown->CloseWindow();
        }
        prj = nullptr;
        EXPECT_EQ(StoredOwner(), c.owner);
        RefCntObj fresh = Open();
        EXPECT_EQ(DrawingText(P(fresh)), "edited");
    }
}

// ann's Check In is stopped, as in a debugger, just after its save's journal was put in place: her
// program is alive and holds category G. bob's Check Out waits briefly, then names ann's account in
// the question of a held category, with Retry and Cancel. Cancel leaves G as it was and says that
// Check Out was not done; asked again, bob lets ann's program go on to the end of its Check In, and Retry
// checks G out to him. The console says once that the record is reserved, however often it was
// tried.
TEST_F(CategorySweep, ACheckInStoppedAfterItsJournalsRenameIsNamedWithRetryAndCancel)
{
    int64_t firstRename = 0;   // the first drawing's rename: the journal's own is the write before it
    ASSERT_FALSE(KillCheckInLeaving([this] { return JournalPath(); }, nullptr, kIoWrite, &firstRename).empty());
    Restore();   // checked out by ann, before her check-in
    const pid_t ann = CheckInStoppedAt(firstRename, kIoWrite);
    ASSERT_GT(ann, 0);
    ASSERT_NE(JournalPath(), "") << "stopped with the journal in place";

    SetUser("bob");
    prj = Open();
    const std::string asked = "Category \"G\" is in use by " + AccountName(geteuid()) + " in another program.";
    bool wentOn = false;
    int questions = 0;
    AnswerBy answer([&](const XvtQuestion& q) {
        if (q.buttons[0] != "Retry")
            return AnswerBy::Button(RESP_DEFAULT);   // a box that tells
        ++questions;
        EXPECT_EQ(q.text, asked);
        EXPECT_EQ(q.buttons[0], "Retry");
        EXPECT_EQ(q.buttons[1], "Cancel");
        if (questions == 1)
            return AnswerBy::Button(RESP_2);   // Cancel
        wentOn = GoesOn(ann);
        return AnswerBy::Button(RESP_DEFAULT);   // Retry
    });
    xvtp_set_responder(&answer);
    CaptureConsole console;
    xvtp_clear_questions();
    EXPECT_EQ(P().CheckOut(groupId), 20004);
    gError.Clear();
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{asked, "Check Out of category \"G\" was not done: you "
                                                                "cancelled the wait for another program."}));
    EXPECT_EQ(StoredOwner(), "ann");

    xvtp_clear_questions();
    EXPECT_EQ(P().CheckOut(groupId), 0);
    gError.Clear();
    xvtp_set_responder(nullptr);
    EXPECT_TRUE(wentOn) << "ann's program ended its check-in";
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{asked});
    EXPECT_EQ(StoredOwner(), "bob");
    const std::string text = console.Text();
    size_t said = 0;
    for (size_t at = text.find("already reserved by"); at != std::string::npos; at = text.find("already reserved by", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << text;
}

// ann's Check In is killed at the rename of its save's journal (the save not yet in place), at the
// rename of its first drawing (the journal whole), or after its record's commit. bob's program,
// already running, opens the drawing: where ann's program still held the category it takes it
// over, and its console says what was done, the category's record back as last committed (checked
// out by ann) and, where the journal was whole, the save completed. The category ends whole,
// checked in with the edits or checked out by ann with what was last saved; at ann's next start
// she is told which, once.
TEST_F(CategorySweep, ACheckInCutShortEndsWholeAndEachMemberIsToldWhatWasDone)
{
    // Each case starts from G checked out by ann, before her check-in, as the kills below that find
    // the accesses leave it otherwise.
    ASSERT_EQ(P().CheckOut(groupId), 0);
    Keep();
    for (const char* d : {"db", "prj"})
        fs::copy(dir.File(std::string("keep-") + d), dir.File(std::string("clean-") + d), fs::copy_options::recursive);
    int64_t firstRename = 0, committed = 0;
    ASSERT_FALSE(KillCheckInLeaving([this] { return JournalPath(); }, nullptr, kIoWrite, &firstRename).empty());
    // The first truncation whose kill leaves the category checked in: the end of the Check In's
    // note, after the record's commit. Looked at by carl, whose start leaves ann's note alone.
    ASSERT_FALSE(KillCheckInLeaving(
                     [this] {
                         SetUser("carl");
                         const std::string owner = StoredOwner();
                         SetUser("ann");
                         return owner.empty() ? std::string("checked in") : std::string();
                     },
                     nullptr, kIoSize, &committed)
                     .empty());
    for (const char* d : {"db", "prj"}) {
        fs::remove_all(dir.File(std::string("keep-") + d));
        fs::copy(dir.File(std::string("clean-") + d), dir.File(std::string("keep-") + d), fs::copy_options::recursive);
    }
    const std::string tookOver =
        "Took over category \"G\" from a program of " + AccountName(geteuid()) + " that is gone (session ";
    const std::string asCommitted = "): its record is back as last committed (checked out by ann).\n";
    const std::string completed =
        "Completed the interrupted save of category \"G\": \"diagram\", the category's store.\n";
    const std::string notFinished = "Your Check In of category \"G\" did not finish: your program ended first. The "
                                    "category is still checked out by you, its diagrams as they were last saved: "
                                    "check it in again.";
    const std::string done =
        "Your Check In of category \"G\" was done before your program ended: the category is checked in.";
    struct Case {
        const char* what;
        int64_t at;   // the access of kind on that the kill is made at
        IoSeamOp on;
        bool heldAtTheKill, saved;
        const char* owner;
        const std::string& told;
    } cases[] = {
        {"at the journal's rename", firstRename - 1, kIoWrite, true, false, "ann", notFinished},
        {"at its first drawing's rename", firstRename, kIoWrite, true, true, "ann", notFinished},
        {"after its record's commit", committed, kIoSize, false, true, "", done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        SetUser("bob");
        prj = Open();   // bob's program, already running
        SetUser("ann");
        EXPECT_TRUE(CheckInKilledAt(c.at, c.on).killed);

        SetUser("bob");
        CaptureConsole console;
        xvtp_clear_questions();
        auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
        const std::string said = console.Text();
        const size_t at = said.find(tookOver);
        EXPECT_EQ(at != std::string::npos, c.heldAtTheKill) << said;
        if (at != std::string::npos) {
            EXPECT_EQ(said.find(asCommitted, at), said.find(')', at)) << said;
        }
        EXPECT_EQ(said.find(completed) != std::string::npos, c.heldAtTheKill && c.saved) << said;
        EXPECT_EQ(d->text == "edited", c.saved);
        EXPECT_EQ(d->ReadOnly, 1);
        d->CloseWindow();
        prj = nullptr;
        EXPECT_EQ(StoredOwner(), c.owner);

        // ann starts again.
        SetUser("ann");
        CaptureConsole hers;
        xvtp_clear_questions();
        prj = Open();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{c.told});
        EXPECT_NE(hers.Text().find(c.told + "\n"), std::string::npos) << hers.Text();
        prj = nullptr;
        xvtp_clear_questions();
        prj = Open();
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{}) << "told once";
        prj = nullptr;
    }
}

// The same on a data source shared with a team (its directories the group's, group-writable and
// set-group-ID): ann's check-in is killed among its renames, and dora, another account of the
// group, opens the drawing next. She finishes ann's save; where she cannot (a journal readable by
// ann only, as one made before it was shared), a box says whose save it is and why, and the
// journal stays for ann.
TEST_F(CategorySweep, AnInterruptedCheckInIsFinishedOrToldByAnotherMember)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    auto share = [&] { ShareWithTheTeam(); };
    struct Case {
        const char* what;
        bool journalPrivate;
    } cases[] = {{"journal as made", false}, {"journal readable by its owner only", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases)
            Restore();   // as the first case started: checked out by ann, before her check-in
        const std::string journal = KillCheckInLeavingItsJournal(share);
        ASSERT_FALSE(journal.empty()) << "no kill left the save's journal";
        if (c.journalPrivate) {
            ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
        }
        const int rc = otheruser::Run([&] {
            SetUser("dora");
            DVORSADataSource mine{DVString("Src")};
            DVPrjRecCol list;
            if (mine.Open() != 1 || mine.GetPrjList(list) != 0 || list.Count() == 0)
                return 10;
            RefCntObj p(new DocProject(&mine, list.RefAt(0)));
            xvtp_clear_questions();
            auto* d = dynamic_cast<GroupDoc*>(P(p).OpenDoc(docId));
            const std::vector<std::string> said = QuestionTexts();
            const std::string told = "Cannot finish the interrupted save of category \"G\" that root began: " +
                                     journal + ": Permission denied. Ask root to open the category.";
            int result = 0;
            if (!c.journalPrivate)
                result = d == nullptr || d->text != "edited" ? 20 : !said.empty() ? 21 : 0;
            else
                result = d != nullptr ? 30 : said != std::vector<std::string>{told} ? 31 : 0;
            for (size_t i = 0; result != 0 && i < said.size(); ++i)
                fprintf(stderr, "dora was told: %s\n", said[i].c_str());
            return result;
        });
        EXPECT_EQ(rc, 0) << "10: set-up; 20: the save not finished; 21: a box all the same; 30: opened though "
                            "not finished; 31: not told whose save it is and why";
        EXPECT_EQ(access(journal.c_str(), F_OK) == 0, c.journalPrivate);
        // ann, whose save it is, finishes it.
        prj = Open();
        auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(docId));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->text, "edited");
        EXPECT_NE(access(journal.c_str(), F_OK), 0);
        d->CloseWindow();
    }
}

// ann's check-in killed before its journal was in place leaves the temporary files of its save
// (the store's, the drawing's, the journal's own). Another member's opening of the category leaves
// them, as they are not hers; ann's next opening removes them, so her saves take the first names
// again.
TEST_F(CategorySweep, TemporariesThatAKilledCheckInLeftAreRemovedByTheirOwnerOnly)
{
    const std::string left = KillCheckInLeaving([this] {
        const std::vector<std::string> found = Temporaries();
        const bool journalsOwn = std::any_of(found.begin(), found.end(),
                                             [](const std::string& n) { return n.find(".jnl.tmp") != std::string::npos; });
        return journalsOwn && JournalPath().empty() ? found.front() : std::string();
    });
    ASSERT_FALSE(left.empty()) << "no kill left the journal's temporary file without the journal";
    const std::vector<std::string> leftovers = Temporaries();
    ASSERT_GE(leftovers.size(), 2u) << ::testing::PrintToString(leftovers);

    auto openDrawing = [this] {
        RefCntObj p = Open();
        auto* d = dynamic_cast<GroupDoc*>(P(p).OpenDoc(docId));
        const bool opened = d != nullptr && d->Store() != nullptr;
        if (d != nullptr)
            d->CloseWindow();
        return opened;
    };
    if (otheruser::CanSwitch()) {
        ASSERT_NO_FATAL_FAILURE(ShareWithTheTeam());
        EXPECT_EQ(otheruser::Run([&] {
                      SetUser("dora");
                      DVORSADataSource mine{DVString("Src")};
                      if (mine.Open() != 1)
                          return 10;
                      DVPrjRecCol list;
                      if (mine.GetPrjList(list) != 0 || list.Count() == 0)
                          return 11;
                      RefCntObj p(new DocProject(&mine, list.RefAt(0)));
                      auto* d = dynamic_cast<GroupDoc*>(P(p).OpenDoc(docId));
                      return d != nullptr && d->Store() != nullptr ? 0 : 12;
                  }),
                  0);
        EXPECT_EQ(Temporaries(), leftovers) << "another member's opening removed ann's files";
    }
    ASSERT_TRUE(openDrawing());
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// The record index and b-tree file put back together from a backup taken before a day of work:
// ann and bob each check G out and in with edits, bob adds the category H with a drawing and
// checks it out and in, and ann's last check-in is killed among its renames and finished by bob.
// The data file has given the older index's blocks to newer records since. The data source is not
// refused as a damaged data file: the question says that both index files are older than the
// data file, Cancel leaves every file as it was, and Recover, its default, makes them again from
// the data file: H and its drawing are back, no drawing or store file is moved aside, and the
// two older files are kept beside them. Of H's last two versions (checked in, checked out by bob,
// with the same session of its store) the order in which the data file handed out their blocks
// tells the newer: the category checked in as the day left it, kept without a question.
TEST_F(CategorySweep, IndexFilesFromABackupBeforeADayOfCheckOutsAreRecoveredFromTheDataFile)
{
    const std::string dbDir = dir.File("db");
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    prj = nullptr;
    const std::string backupIx = TempDir::Slurp(ix), backupBt = TempDir::Slurp(bt);

    // A member's session, as a program of its own.
    auto session = [&](const char* who, const std::function<int(DocProject&)>& work) {
        return InChild([&] {
            SetUser(who);
            RefCntObj p = Open();
            const int rc = work(P(p));
            p = nullptr;
            return rc;
        });
    };
    auto categoryNamed = [](DocProject& p, const char* name) {
        DVDocGrpRecCol subs;
        int32_t id = 0;
        if (p.Begin() == 0 && p.GetSubGroups(subs, kTop) == 0)
            for (int32_t i = 0; i < subs.Count(); ++i)
                if (strcmp(subs.At(i)->GrpName.CStr(), name) == 0)
                    id = subs.At(i)->GetObjId();
        p.End();
        return id;
    };
    auto firstDrawing = [](DocProject& p, int32_t group) {
        DVDocRecCol docs;
        const bool listed = p.Begin() == 0 && p.GetDocs(docs, group) == 0 && docs.Count() > 0;
        p.End();
        return listed ? AsRecord(docs.RefAt(0))->GetObjId() : 0;
    };
    auto checkOutEditCheckIn = [&](const char* name, const char* text) {
        return [&, name, text](DocProject& p) {
            const int32_t group = categoryNamed(p, name);
            if (group == 0 || p.CheckOut(group) != 0)
                return 1;
            if (!EditDrawingAndStore(p, firstDrawing(p, group), text))
                return 2;
            return p.CheckIn(group) != 0 ? 3 : 0;
        };
    };
    ASSERT_EQ(session("ann", checkOutEditCheckIn("G", "ann's")), 0);
    ASSERT_EQ(session("bob",
                      [&](DocProject& p) {
                          const RefCntObj h = CategoryRecord("H");
                          if (p.AddNewObj(h, NULL_WIN) != 0)
                              return 1;
                          return p.AddNewDoc(DiagramRecord("plan", AsRecord(h)->GetObjId()), NULL_WIN) != 0 ? 2 : 0;
                      }),
              0);
    ASSERT_EQ(session("bob", checkOutEditCheckIn("H", "bob's plan")), 0);
    ASSERT_EQ(session("bob", checkOutEditCheckIn("G", "bob's")), 0);
    SetUser("ann");
    prj = Open();
    ASSERT_FALSE(KillCheckInLeavingItsJournal().empty()) << "no kill left the save's journal";
    ASSERT_EQ(session("bob",
                      [&](DocProject& p) {
                          auto* d = dynamic_cast<GroupDoc*>(p.OpenDoc(docId));   // finishes ann's save
                          return d != nullptr && d->text == "edited" ? 0 : 1;
                      }),
              0);
    ASSERT_EQ(session("bob", checkOutEditCheckIn("H", "bob's plan, again")), 0);
    // Who holds each category and what its drawings are, as the day left them.
    auto day = [&](DocProject& p) {
        std::string seen;
        for (const char* name : {"G", "H"}) {
            const int32_t group = categoryNamed(p, name);
            RefCntObj g = p.ReloadObj(group, kObjTypeDocGrp);
            DVDocRecCol docs;
            if (p.Begin() == 0)
                p.GetDocs(docs, group);
            p.End();
            seen += std::string(name) + " held by \"" + (g.Get() != nullptr ? static_cast<DVDocGrpRecData*>(g.Get())->Owner.CStr() : "?") + "\":";
            for (int32_t i = 0; i < docs.Count(); ++i)
                seen += std::string(" ") + static_cast<DVDocRecData*>(AsRecord(docs.RefAt(i)))->DocName.CStr();
            seen += "; ";
        }
        return seen;
    };
    prj = Open();
    const std::string asTheDayLeftIt = day(P());
    prj = nullptr;
    TempDir::Spit(ix, backupIx);
    TempDir::Spit(bt, backupBt);
    const auto before = TempDir::Files(dbDir), documents = TempDir::Files(prjDir);

    delete ds;
    ds = new DVORSADataSource(DVString("Src"));
    CaptureConsole console;
    xvtp_clear_questions();
    responder.PushButton(RESP_2);   // Cancel
    EXPECT_EQ(ds->Open(), 0);
    ASSERT_FALSE(xvtp_questions().empty());
    const XvtQuestion asked = xvtp_questions().front();
    EXPECT_EQ(asked.text.rfind("The record index " + ix + " and the b-tree file " + bt + " are older than the data file: ", 0),
              0u)
        << asked.text;
    EXPECT_NE(asked.text.find("category \"G\" (saved since), category \"H\" and document \"plan\""), std::string::npos)
        << asked.text;
    EXPECT_EQ(asked.buttons[0], "Recover");
    EXPECT_EQ(console.Text().find(" is damaged"), std::string::npos) << console.Text();
    EXPECT_TRUE(TempDir::Files(dbDir) == before) << "a file of the data source was written";

    xvtp_clear_questions();
    responder.PushButton(RESP_DEFAULT);   // Recover
    ASSERT_EQ(ds->Open(), 1) << console.Text();
    ASSERT_EQ(QuestionTexts().size(), 2u) << ::testing::PrintToString(QuestionTexts());
    EXPECT_EQ(QuestionTexts()[1].rfind("The data source was recovered: the record index " + ix, 0), 0u)
        << QuestionTexts()[1];
    EXPECT_TRUE(TempDir::Slurp(ix + ".older") == backupIx);
    EXPECT_TRUE(TempDir::Slurp(bt + ".older") == backupBt);
    EXPECT_TRUE(TempDir::Files(prjDir) == documents) << "a document or store file was moved or written";

    prj = Open();
    EXPECT_EQ(day(P()), asTheDayLeftIt);
    const int32_t h = categoryNamed(P(), "H");
    ASSERT_NE(h, 0) << console.Text();
    ASSERT_NE(categoryNamed(P(), "G"), 0);
    for (auto [doc, text] : {std::pair<int32_t, const char*>{firstDrawing(P(), h), "bob's plan, again"}, {docId, "edited"}}) {
        auto* d = dynamic_cast<GroupDoc*>(P().OpenDoc(doc));
        ASSERT_NE(d, nullptr) << doc;
        EXPECT_EQ(d->text, text);
        ASSERT_NE(d->Store(), nullptr);
        d->CloseWindow();
    }
    // Told once: the recovered data source opens without a question.
    xvtp_clear_questions();
    prj = nullptr;
    delete ds;
    ds = new DVORSADataSource(DVString("Src"));
    EXPECT_EQ(ds->Open(), 1);
    EXPECT_TRUE(QuestionTexts().empty()) << ::testing::PrintToString(QuestionTexts());
}

// Eight programs check the category out at the same moment, while another program still holds it:
// exactly one of them owns it, and each of the others is told who does or, when the others held it
// longer than a check-out waits, asked about the program that holds it (no answer: Cancel).
TEST_F(TwoUserTest, EightProgramsRaceForOneCheckOut)
{
    prj = nullptr;
    constexpr int kProcs = 8;
    int go[2], results[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcs; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(results[0]);
            SetUser(("user" + std::to_string(i)).c_str());
            RefCntObj p = Open();
            xvtp_clear_questions();
            DosSetSleepPercent(100);   // a check-out waits as long as the program's does
            char c;
            if (read(go[0], &c, 1) != 0)   // all start when the parent lets go
                _exit(2);
            const int32_t answer = P(p).CheckOut(groupId);
            std::string line = std::to_string(i) + "\t" + std::to_string(answer) + "\t";
            for (const XvtQuestion& q : xvtp_questions())
                line += q.text + ";";
            line += "\n";
            p = nullptr;
            _exit(write(results[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // ann holds the group's record as they start, as a save or another check-out would: each of
    // them has to wait for it.
    RefCntObj holder = Open();
    RefCntObj g = P(holder).GetObj(groupId, kObjTypeDocGrp);
    ASSERT_EQ(P(holder).Begin(), 0);
    ASSERT_EQ(P(holder).LockObj(g), 0);
    close(go[0]);
    close(results[1]);
    close(go[1]);
    usleep(200 * 1000);
    P(holder).End();
    std::string all;
    char chunk[512];
    ssize_t got;
    while ((got = read(results[0], chunk, sizeof chunk)) > 0)
        all.append(chunk, static_cast<size_t>(got));
    close(results[0]);
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string owner = StoredOwner();
    ASSERT_EQ(owner.rfind("user", 0), 0u) << all;
    int winners = 0, told = 0;
    size_t at = 0;
    for (int n = 0; n < kProcs; ++n) {
        const size_t end = all.find('\n', at);
        ASSERT_NE(end, std::string::npos) << all;
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        const std::string who = "user" + line.substr(0, line.find('\t'));
        const std::string boxes = line.substr(line.find('\t', line.find('\t') + 1) + 1);
        if (who == owner) {
            ++winners;
            EXPECT_EQ(line, line.substr(0, line.find('\t')) + "\t0\t") << "the owner is told nothing";
        } else if (boxes == "G already checked out by " + owner + ".;" ||
                   boxes == "Category \"G\" is in use by " + AccountName(geteuid()) + " in another program.;") {
            ++told;
        } else {
            ADD_FAILURE() << who << " was told: " << boxes;
        }
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(told, kProcs - 1);
}

}  // namespace
