// The ORSA connection: index entries, queries, cascade deletes, index repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/filestrm.h"
#include "foundation/memstrm.h"
#include "foundation/reach.h"
#include "foundation/undostrm.h"
#include "foundation/refusal.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "orsa_fixture.h"
#include "support/other_user.h"

namespace {

using C = DVORSAConnection;
using ConnTest = ORSAProjectTest;

TEST_F(ConnTest, EveryRecordTypeGetsItsIndexEntriesAndDuplicatesAreRefused)
{
    RefCntObj g = AddGroup("Sub", kSampleTop);
    RefCntObj d = AddDoc("Main", g.Get()->ObjId());
    RefCntObj x = AddExp("Neg", g.Get()->ObjId(), -2);
    auto* e = new DVPrjEntryData;
    RefCntObj eh(e);
    e->SetObjId(0x2A);
    e->PrjId = 0x12;
    e->GrpId = g.Get()->ObjId();
    ASSERT_EQ(P().AddObj(eh), 0);

    RefCntObj other = Open();
    auto hex = [](int32_t a) { return std::string(DVDiskTree::FormatKey(a)); };
    auto hex2 = [](int32_t a, int32_t b) { return std::string(DVDiskTree::FormatKey2(a, b)); };
    const int32_t gid = g.Get()->ObjId(), did = d.Get()->ObjId(), xid = x.Get()->ObjId();
    struct Row {
        int tree;
        std::string key;
        int32_t recNum;
    } rows[] = {
        {C::kDocGrp, hex(gid), As<DVObjRecData>(g)->GetRecNum()},
        {C::kDocGrpParIdObjId, hex2(kSampleTop, gid), As<DVObjRecData>(g)->GetRecNum()},
        {C::kDoc, hex(did), As<DVObjRecData>(d)->GetRecNum()},
        {C::kDocGrpIdObjId, hex2(gid, did), As<DVObjRecData>(d)->GetRecNum()},
        {C::kExpObj, hex(xid), As<DVObjRecData>(x)->GetRecNum()},
        {C::kExpObjGrpIdObjId, hex2(gid, xid), As<DVObjRecData>(x)->GetRecNum()},
        {C::kExpObjExpTypeObjId, "FFFFFFFE" + hex(xid), As<DVObjRecData>(x)->GetRecNum()},
        {C::kPrjEnt, hex(0x2A), e->GetRecNum()},
        {C::kPrjEntPrjIdObjId, "000000120000002A", e->GetRecNum()},
        {C::kPrjEntGrpIdObjId, hex2(gid, 0x2A), e->GetRecNum()},
        {C::kPrj, hex(kSamplePrj), 1},
    };
    for (const Row& r : rows) {
        EXPECT_GT(r.recNum, 0);
        EXPECT_EQ(Lookup(P(other), r.tree, r.key.c_str()), r.recNum) << C::kTreeNames[r.tree] << " " << r.key;
    }

    // A second record with the same ObjId: its key is in the tree already.
    auto* dup = new DVDocRecData;
    RefCntObj dh(dup);
    dup->SetObjId(did);
    EXPECT_EQ(P().AddObj(dh), 20004);
    gError.Clear();
    EXPECT_EQ(dup->GetObjId(), 0);

    // A record that is not in its primary tree: 20004 and no RecNum.
    auto* lost = new DVDocRecData;
    RefCntObj lh(lost);
    lost->SetObjId(999);
    EXPECT_EQ(P().ReadObj(lh), 20004);
    gError.Clear();
    EXPECT_EQ(lost->GetRecNum(), 0);
}

TEST_F(ConnTest, QueriesAnswerFromTheIndexesAndRefreshTheCache)
{
    RefCntObj a = AddGroup("a", kSampleTop), b = AddGroup("B", kSampleTop);
    const int32_t aid = a.Get()->ObjId(), bid = b.Get()->ObjId();
    RefCntObj c = AddGroup("c", aid);
    RefCntObj d2 = AddDoc("second", aid), d1 = AddDoc("first", aid);
    AddExp("x", aid, 30055);
    AddExp("y", bid, 30055);
    AddExp("z", bid, 30056);

    TestProject& p = P();
    ASSERT_EQ(p.Begin(), 0);
    DVDocGrpRecCol groups;
    EXPECT_EQ(p.GetSubGroups(groups, kSampleTop), 0);
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_STREQ(groups.At(0)->GrpName.CStr(), "a");   // sorted by name, case ignored
    EXPECT_EQ(groups.At(0), a.Get());                   // the cached object itself
    DVDocRecCol docs(2);
    EXPECT_EQ(p.GetDocs(docs, aid), 0);
    ASSERT_EQ(docs.Count(), 2);
    EXPECT_STREQ(docs.At(0)->DocName.CStr(), "second");
    DVExpObjRecCol exps;
    EXPECT_EQ(p.GetExpObjsOfType(exps, 30055, 0), 0);
    EXPECT_EQ(exps.Count(), 2);
    EXPECT_EQ(p.GetExpObjsOfType(exps, 30055, bid), 0);
    ASSERT_EQ(exps.Count(), 1);
    EXPECT_STREQ(exps.At(0)->ExpName.CStr(), "x");
    EXPECT_EQ(p.GetExpObjsOfGroup(exps, bid), 0);
    EXPECT_EQ(exps.Count(), 2);
    EXPECT_EQ(p.GetSubGroups(groups, c.Get()->ObjId()), 0);   // no members: empty, no error
    EXPECT_EQ(groups.Count(), 0);
    DVPrjEntryCol entries;
    EXPECT_EQ(p.GetPrjEntries(entries, kSamplePrj), 0);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(GetPrjEntryAt(entries, 0)->GrpId, kSampleTop);
    EXPECT_EQ(p.GetPrjIdOfGroup(kSampleTop), kSamplePrj);
    EXPECT_EQ(p.GetPrjIdOfGroup(aid), 0);
    EXPECT_EQ(p.GetParentGroupId(c.Get()->ObjId()), aid);
    EXPECT_EQ(p.GetRootGroupId(c.Get()->ObjId()), kSampleTop);
    EXPECT_EQ(p.GetRootGroupId(kSampleTop), kSampleTop);
    EXPECT_EQ(p.GetRootGroupId(4242), 4242);   // not found: itself
    EXPECT_EQ(p.GetPrjIdOfAnyGroup(c.Get()->ObjId()), kSamplePrj);
    p.End();
    EXPECT_FALSE(ErrorPending());

    // Another program renames a group: the next query hands out the same object, re-read.
    RefCntObj other = Open();
    RefCntObj mine = P(other).GetObj(aid, kObjTypeDocGrp);
    ASSERT_EQ(P(other).Rename(mine, "renamed"), 0);
    ASSERT_EQ(p.Begin(), 0);
    EXPECT_EQ(p.GetSubGroups(groups, kSampleTop), 0);
    p.End();
    EXPECT_EQ(groups.At(1), a.Get());
    EXPECT_STREQ(As<DVDocGrpRecData>(a)->GrpName.CStr(), "renamed");
}

// Records of a small tree under the sample project: top group 2 > sub > doc, exp; project entry 3.
struct Tree {
    RefCntObj sub, doc, exp;
};

TEST_F(ConnTest, DeletingAProjectTakesAllItsRecordsInOneCommitBeforeAnyHook)
{
    Tree t;
    t.sub = AddGroup("sub", kSampleTop);
    t.doc = AddDoc("doc", t.sub.Get()->ObjId());
    t.exp = AddExp("exp", t.sub.Get()->ObjId(), 30055);
    const int32_t sub = t.sub.Get()->ObjId(), doc = t.doc.Get()->ObjId(), exp = t.exp.Get()->ObjId();

    // Each record is reserved before its dependants are searched; the hooks run once the delete
    // is committed, so a failing hook (a file that could not go) undoes nothing.
    std::vector<int32_t> committedAtHook;
    P().onDeleted = [&](const RefCntObj& r) {
        if (committedAtHook.empty()) {
            RefCntObj other = Open();
            committedAtHook.push_back(Lookup(P(other), C::kPrj, DVDiskTree::FormatKey(kSamplePrj)));
        }
        return r.Get()->ObjId() == kSamplePrj ? 20004 : 0;
    };
    EXPECT_EQ(P().DeleteObj(kSamplePrj, kObjTypePrj), 0);
    EXPECT_EQ(P().deleted, (std::vector<int32_t>{kSamplePrj, kSampleEntry, kSampleTop, sub, doc, exp}));
    EXPECT_EQ(committedAtHook, std::vector<int32_t>{-1});
    RefCntObj other = Open();
    for (auto [tree, id] : {std::pair{C::kDoc, doc}, {C::kExpObj, exp}, {C::kDocGrp, sub}, {C::kDocGrp, kSampleTop},
                            {C::kPrjEnt, kSampleEntry}})
        EXPECT_EQ(Lookup(P(other), tree, DVDiskTree::FormatKey(id)), -1) << id;
    DVPrjRecCol list;
    EXPECT_EQ(ds->GetPrjList(list), 0);
    EXPECT_EQ(list.Count(), 0);
}

// Index entries that a killed program left naming a record number that another record has been
// given since (or that is free) are passed over: the listing shows only what the keys mean, and a
// delete never takes the record behind such an entry.
TEST_F(ConnTest, EntriesNamingAnotherRecordArePassedOver)
{
    RefCntObj sub = AddGroup("sub", kSampleTop);
    RefCntObj doc = AddDoc("doc", sub.Get()->ObjId());
    const int32_t docRec = AsRecord(doc)->GetRecNum();
    RefCntObj gone = AddGroup("gone", kSampleTop);
    const int32_t freeRec = AsRecord(gone)->GetRecNum();
    ASSERT_EQ(P().DeleteObj(gone.Get()->ObjId(), kObjTypeDocGrp), 0);
    // A sub-group 0x7777 of the top and a document 0x7778 of sub, both naming the document's
    // record, and a sub-group naming a free number.
    {
        RefCntObj other = Open();
        P(other).OpenFiles();
        P(other).GetTree(C::kDocGrpParIdObjId)->Insert(DVDiskTree::FormatKey2(kSampleTop, 0x7777), docRec);
        P(other).GetTree(C::kDocGrpParIdObjId)->Insert(DVDiskTree::FormatKey2(kSampleTop, 0x7779), freeRec);
        P(other).GetTree(C::kDocGrpIdObjId)->Insert(DVDiskTree::FormatKey2(sub.Get()->ObjId(), 0x7778), docRec);
        P(other).GetTree(C::kDocGrp)->Insert(DVDiskTree::FormatKey(0x7777), docRec);
        P(other).Commit();
        P(other).CloseFiles();
    }
    RefCntObj other = Open();
    DVDocGrpRecCol groups;
    DVDocRecCol docs;
    ASSERT_EQ(P(other).Begin(), 0);
    EXPECT_EQ(P(other).GetSubGroups(groups, kSampleTop), 0);
    EXPECT_EQ(P(other).GetDocs(docs, sub.Get()->ObjId()), 0);
    P(other).End();
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_STREQ(groups.At(0)->GrpName.CStr(), "sub");
    ASSERT_EQ(docs.Count(), 1);
    EXPECT_EQ(docs.At(0)->GetObjId(), doc.Get()->ObjId());
    EXPECT_EQ(P(other).GetObj(0x7777, kObjTypeDocGrp).Get(), nullptr);
    gError.Clear();

    // Deleting the top group reaches sub and its document once, through their own entries.
    EXPECT_EQ(P(other).DeleteObj(kSampleTop, kObjTypeDocGrp), 0);
    EXPECT_EQ(P(other).deleted, (std::vector<int32_t>{kSampleTop, sub.Get()->ObjId(), doc.Get()->ObjId()}));
}

TEST_F(ConnTest, AGroupCheckedOutByAnotherUserIsNotDeleted)
{
    RefCntObj sub = AddGroup("Locked", kSampleTop, "bob");
    RefCntObj doc = AddDoc("doc", sub.Get()->ObjId());
    EXPECT_EQ(P().DeleteObj(kSampleTop, kObjTypeDocGrp), 20004);
    gError.Clear();
    EXPECT_EQ(Questions(), std::vector<std::string>{"Locked already checked out by bob."});
    EXPECT_TRUE(P().deleted.empty());
    RefCntObj other = Open();
    EXPECT_NE(Lookup(P(other), C::kDoc, DVDiskTree::FormatKey(doc.Get()->ObjId())), -1);

    // Checked out by this user, or by nobody: deleted.
    RefCntObj mine = AddGroup("Mine", kSampleTop, "ann");
    EXPECT_EQ(P().DeleteObj(mine.Get()->ObjId(), kObjTypeDocGrp), 0);
    RefCntObj free = AddGroup("Free", kSampleTop);
    EXPECT_EQ(P().DeleteObj(free.Get()->ObjId(), kObjTypeDocGrp), 0);
    EXPECT_TRUE(Questions().empty());
}

TEST_F(ConnTest, RepairRebuildsTheIndexesAndRefusesWhileAnotherProgramIsConnected)
{
    RefCntObj sub = AddGroup("sub", kSampleTop);
    RefCntObj doc = AddDoc("doc", sub.Get()->ObjId());

    // A connection of another program that is alive: refused, with a message.
    {
        RefCntObj other = Open();
        EXPECT_EQ(P().FixRecordCount(), 20004);
        gError.Clear();
        EXPECT_EQ(Questions().size(), 1u);
    }
    // The query file of a program that died (nobody holds its lock) is removed.
    const std::string stale = dbDir + "/qry00fff.fff";
    TempDir::Spit(stale, "");

    // The stored record count is one short and the b-tree file is lost.
    {
        DVFileStream ix;
        ix.SetName((dbDir + "/datasrc.ix").c_str());
        ix.Open(kFileReadWrite);
        ix.SetPosition(8, 0);
        ix.Write(static_cast<long>(4));
        ix.Close();
        truncate((dbDir + "/datasrc.bt").c_str(), 0);
    }
    console.Clear();
    EXPECT_EQ(P().FixRecordCount(), 0);
    // The lines read in the order of what was done: the count found wrong, mended, then the trees
    // rebuilt, and how the reindex ended.
    {
        const std::string said = console.Text();
        size_t at = 0;
        for (const std::string& line : {std::string("Record count needs fixing...\n"),
                                        std::string("Original count=4, fixed count=5\n"),
                                        std::string("  Record count fixed\n"), std::string("Allocating "),
                                        "Reindexed the data source: the b-tree file " + dbDir + "/datasrc.bt"}) {
            const size_t found = said.find(line, at);
            EXPECT_NE(found, std::string::npos) << "after " << at << ": " << line << "\n" << said;
            at = found == std::string::npos ? at : found + line.size();
        }
    }
    EXPECT_NE(access(stale.c_str(), F_OK), 0);

    RefCntObj other = Open();
    EXPECT_NE(Lookup(P(other), C::kPrj, DVDiskTree::FormatKey(kSamplePrj)), -1);
    DVDocRecCol docs;
    ASSERT_EQ(P(other).Begin(), 0);
    EXPECT_EQ(P(other).GetDocs(docs, sub.Get()->ObjId()), 0);
    P(other).End();
    ASSERT_EQ(docs.Count(), 1);
    EXPECT_STREQ(docs.At(0)->DocName.CStr(), "doc");

    // A right count: no messages, the entries rebuilt all the same.
    other = nullptr;
    console.Clear();
    EXPECT_EQ(P().FixRecordCount(), 0);
    EXPECT_EQ(console.Text().find("Record count"), std::string::npos);
    other = Open();
    EXPECT_NE(Lookup(P(other), C::kDocGrpIdObjId, DVDiskTree::FormatKey2(sub.Get()->ObjId(), doc.Get()->ObjId())), -1);

    // The dump names each tree before its entries.
    console.Clear();
    EXPECT_EQ(P().DumpBTrees(), 0);
    size_t at = 0;
    for (const char* name : C::kTreeNames) {
        at = console.Text().find(std::string(name) + "\n", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
}

// Files that a colleague put in the data source under the names of the next sessions' query files
// (a file, a link to a file of this user's, a pipe): a new connection is made all the same, under
// the first free name, and each file stays as it was, its link not followed. When every name it
// tries is taken, the connection fails with a box that names the last file and its owner.
TEST_F(ConnTest, QueryFilesAlreadyThereArePassedOverAndLeftAsTheyAre)
{
    const bool other = otheruser::CanSwitch();
    const std::string outside = dir.File("mine");
    TempDir::Spit(outside, "my own file");
    auto queryFile = [&](int32_t session) {
        char name[32];
        return dbDir + "/" + MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    };
    auto plant = [&](const std::string& path, int kind) {
        if (kind == 0) {
            TempDir::Spit(path, "theirs");
        } else {
            ASSERT_EQ(kind == 1 ? symlink(outside.c_str(), path.c_str()) : mkfifo(path.c_str(), 0666), 0) << path;
        }
        if (other) {
            ASSERT_EQ(lchown(path.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        }
    };
    auto unchanged = [&](const std::string& path, int kind) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return false;
        if (other && st.st_uid != otheruser::kUid)
            return false;
        return kind == 0 ? S_ISREG(st.st_mode) && TempDir::Slurp(path) == "theirs"
               : kind == 1 ? S_ISLNK(st.st_mode)
                           : S_ISFIFO(st.st_mode);
    };

    const int32_t next = P().GetDatabase()->GetSessionId() + 1;
    for (int kind = 0; kind < 3; ++kind)
        plant(queryFile(next + kind), kind);
    {
        RefCntObj second = Open();
        EXPECT_EQ(gError.GetCode(), 0);
        EXPECT_TRUE(Questions().empty());
        EXPECT_EQ(P(second).GetDatabase()->GetSessionId(), next + 3);
        EXPECT_EQ(std::string(P(second).GetQueryFileName()), queryFile(next + 3));
        RefCntObj top = P(second).GetObj(kSampleTop, kObjTypeDocGrp);
        EXPECT_NE(top.Get(), nullptr) << "the connection answers";
    }
    EXPECT_NE(access(queryFile(next + 3).c_str(), F_OK), 0) << "its own file goes with it";
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_TRUE(unchanged(queryFile(next + kind), kind)) << queryFile(next + kind);
    EXPECT_EQ(TempDir::Slurp(outside), "my own file");

    // Every name that the connection tries is taken.
    const int32_t from = next + 4;
    for (int32_t i = 0; i < C::kQueryFileTries; ++i)
        plant(queryFile(from + i), 0);
    const std::string last = queryFile(from + C::kQueryFileTries - 1);
    {
        RefCntObj refused = Open();
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
    }
    const std::vector<std::string> said = Questions();
    ASSERT_EQ(said.size(), 1u);
    const std::string owner = other ? std::string("user id 4243") : FileOwnerName(last.c_str());
    EXPECT_NE(said[0].find(last + " (owned by " + owner + ")"), std::string::npos) << said[0];
    for (int32_t i = 0; i < C::kQueryFileTries; ++i)
        EXPECT_TRUE(unchanged(queryFile(from + i), 0)) << queryFile(from + i);
}

// Programs killed with their connections open leave their sessions' query files: the owner's next
// opening of a project removes them, and so does its next save, while the file of a program that
// still lives stays as long as its connection.
TEST_F(ConnTest, QueryFilesThatKilledSessionsLeftAreRemovedAtTheNextOpenOrSave)
{
    auto queryFiles = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dbDir))
            if (e.path().filename().string().rfind("qry", 0) == 0)
                names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> own = queryFiles();
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t live = fork();
    if (live == 0) {
        close(go[1]);
        RefCntObj p = Open();
        char c = 'r';
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 0)
            _exit(1);
        p = nullptr;
        _exit(0);
    }
    close(go[0]);
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::set<std::string> withLive = queryFiles();
    ASSERT_EQ(withLive.size(), own.size() + 1);

    struct Way {
        const char* what;
        std::function<void()> tidy;
    } ways[] = {
        {"an open", [&] { RefCntObj other = Open(); }},
        {"a save", [&] { AddGroup("saved", kSampleTop); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // One program killed with two connections open, one of them inside a transaction.
        EXPECT_EQ(InChild([&] {
                      SetUser("ann");
                      RefCntObj a = Open(), b = Open();
                      P(b).Begin();
                      raise(SIGKILL);
                      return 0;
                  }),
                  128 + SIGKILL);
        ASSERT_EQ(queryFiles().size(), withLive.size() + 2);
        way.tidy();
        EXPECT_EQ(queryFiles(), withLive);
    }
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    EXPECT_EQ(queryFiles(), own);
}

// Random bytes over bytes 40 to 119 of the b-tree file (root slots of trees 9 to 28): the data
// source's own tree still opens, but a project's connection meets a root that lies nowhere and is
// refused. One console line names the file, what was found and what to do; the file at fault is
// noted for the box, and nothing is written into the file.
TEST_F(ConnTest, ADamagedBTreeFileRefusesTheConnectionNamedAndLeftAsItIs)
{
    const std::string bt = dbDir + "/datasrc.bt";
    const std::string bytes = TempDir::Scramble(bt, 40, 120);
    ASSERT_FALSE(bytes.empty()) << bt << " holds fewer than 120 bytes";
    console.Clear();
    ClearFileFault();
    {
        RefCntObj other = Open();
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
    }
    const std::string said = console.Text();
    const std::string line = "B-tree file " + bt + " is damaged: the root of tree 9 is at position ";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind("B-tree file ")) << "one line: " << said;
    EXPECT_NE(said.find(". Nothing was written to it. The records are whole: reindexing the data source rebuilds "
                        "the b-tree file from them.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(ds->GetRefusal().kind, DVORSARefusal::kBTrees);
    EXPECT_EQ(ds->GetRefusal().file, bt);
    EXPECT_EQ(FileFaultPath(), bt);
    EXPECT_TRUE(TempDir::Slurp(bt) == bytes) << "the damaged b-tree file was written to";
    ClearFileFault();
}

// What a delete cut short after its record's commit leaves (dependants that nothing reaches) is
// deleted by a repair; their files, and files that no record names, are moved into the folder of
// unrecorded files with their bytes (a second file of a name taken there gets a number after it)
// and listed on the console; files of records stay, and so do files of other names. The ids of the
// files moved aside are handed out to no new record, from the reindex on.
TEST_F(ConnTest, RepairRemovesWhatNothingReachesAndMovesFilesNoRecordNamesAside)
{
    RefCntObj sub = AddGroup("sub", kSampleTop);
    RefCntObj inner = AddGroup("inner", sub.Get()->ObjId());
    RefCntObj doc = AddDoc("doc", inner.Get()->ObjId());
    RefCntObj kept = AddDoc("kept", kSampleTop);
    // sub's record alone is deleted, as by a delete killed after its first commit.
    ASSERT_EQ(P().Begin(), 0);
    ASSERT_EQ(P().LockObj(sub), 0);
    ASSERT_TRUE(P().GetDatabase()->DeleteRecord(*AsRecord(sub)));
    ASSERT_EQ(P().DeleteFromBTrees(sub), 0);
    P().End();
    char name[32];
    auto file = [&](int32_t id) {
        MakeHexFileName("doc", static_cast<uint32_t>(id), name);
        return std::string(name);
    };
    const std::string aside = prjDir + "/unrecorded/";
    ASSERT_EQ(mkdir(aside.c_str(), 0755), 0);
    TempDir::Spit(aside + file(0x999), "moved by an earlier repair");
    for (int32_t id : {inner.Get()->ObjId(), doc.Get()->ObjId(), kept.Get()->ObjId(), 0x999})
        TempDir::Spit(prjDir + "/" + file(id), "bytes of " + file(id));
    TempDir::Spit(prjDir + "/doc00000.99", "not a record's file");
    console.Clear();

    EXPECT_EQ(P().FixRecordCount(), 0);
    EXPECT_TRUE(P().deleted.empty()) << "the repair deletes no file through the deletion hook";
    const std::string said = console.Text();
    for (int32_t id : {inner.Get()->ObjId(), doc.Get()->ObjId(), 0x999}) {
        const std::string to = aside + file(id) + (id == 0x999 ? ".1" : "");
        EXPECT_NE(access((prjDir + "/" + file(id)).c_str(), F_OK), 0) << id;
        EXPECT_EQ(TempDir::Slurp(to), "bytes of " + file(id)) << to;
        EXPECT_NE(said.find("Moved " + prjDir + "/" + file(id) + " to " + to + ": no record names it.\n"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(TempDir::Slurp(aside + file(0x999)), "moved by an earlier repair");
    EXPECT_EQ(TempDir::Slurp(prjDir + "/" + file(kept.Get()->ObjId())), "bytes of " + file(kept.Get()->ObjId()));
    EXPECT_EQ(access((prjDir + "/doc00000.99").c_str(), F_OK), 0);
    for (int32_t id : {inner.Get()->ObjId(), doc.Get()->ObjId()})
        EXPECT_NE(said.find("Deleting record " + std::to_string(id) + ": its owner "), std::string::npos) << said;
    // The files moved aside keep their ids, counted as soon as they are there: a counter of this
    // same session that reaches one steps over it, and the console names the files that carry it
    // (they are no documents, so they do not raise the counter).
    TempDir::Spit(dbDir + "/datasrc.ctr", std::string("\x02\0\0\x09\x98", 5));
    RefCntObj next = AddDoc("after the reindex", kSampleTop);
    EXPECT_EQ(next.Get()->ObjId(), 0x99A);
    for (const std::string& f : {aside + file(0x999), aside + file(0x999) + ".1"})
        EXPECT_NE(said.find("File " + f + " (owned by "), std::string::npos) << said;
    RefCntObj other = Open();
    EXPECT_EQ(P(other).GetObj(doc.Get()->ObjId(), kObjTypeDoc).Get(), nullptr);
    gError.Clear();
    EXPECT_NE(P(other).GetObj(kept.Get()->ObjId(), kObjTypeDoc).Get(), nullptr);
}

// The sample category's record does not name its store's sessions (as the previous version writes
// every record), so a counter made again reads them from the store's file. A file there that is not
// a store that can be read is named on the console with why, left as it is (a link is not followed,
// a pipe is not waited on), and the counter is made from the other ids in use.
TEST_F(ConnTest, AStoreThatCannotBeReadWhenTheCounterIsMadeAgainIsNamedAndLeftAsItIs)
{
    const std::string store = prjDir + "/doc00000.002", counter = dbDir + "/datasrc.ctr";
    const std::string whole = TempDir::Slurp(store);
    const std::string mine = dir.File("mine");
    TempDir::Spit(mine, whole);
    struct Case {
        const char* what;
        std::function<void()> put;
        std::string why;
    } cases[] = {
        {"random bytes", [&] { TempDir::Spit(store, std::string(whole.size(), '\x5A')); },
         "its header is not that of a category's store"},
        {"cut short", [&] { TempDir::Spit(store, whole.substr(0, whole.size() - 8)); },
         "it ends before its contents do (cut short)"},
        {"a link", [&] { ASSERT_EQ(symlink(mine.c_str(), store.c_str()), 0); }, kNotPlainFileReason},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(store.c_str(), 0666), 0); }, kNotPlainFileReason},
    };
    prj = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(store.c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(c.put());
        ASSERT_EQ(unlink(counter.c_str()), 0);
        struct stat before;
        ASSERT_EQ(lstat(store.c_str(), &before), 0);
        console.Clear();
        RefCntObj opened = Open();
        int32_t id = 0;
        EXPECT_EQ(P(opened).NewIds(id, 1), 0);
        EXPECT_GT(id, kSampleEntry);
        EXPECT_NE(console.Text().find("Store file " + store + " cannot be read: " + c.why +
                                      ". The sessions it holds are not counted.\n"),
                  std::string::npos)
            << console.Text();
        struct stat after;
        EXPECT_TRUE(lstat(store.c_str(), &after) == 0 && after.st_mode == before.st_mode &&
                    after.st_size == before.st_size);
        gError.Clear();
    }
    EXPECT_TRUE(TempDir::Slurp(mine) == whole);
    ASSERT_EQ(unlink(store.c_str()), 0);
    TempDir::Spit(store, whole);
}

// A link planted where the folder of unrecorded files goes is not followed: the files stay where
// they are, the place the link names gets nothing, and the console says why.
TEST_F(ConnTest, AReindexFollowsNoLinkPlantedAsTheFolderOfUnrecordedFiles)
{
    const std::string elsewhere = dir.File("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (prjDir + "/unrecorded").c_str()), 0);
    TempDir::Spit(prjDir + "/doc00000.999", "no record names this");
    console.Clear();
    EXPECT_EQ(P().FixRecordCount(), 0);
    EXPECT_EQ(TempDir::Slurp(prjDir + "/doc00000.999"), "no record names this");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_NE(console.Text().find("Files that no record names stay in " + prjDir + "/: the folder " + prjDir +
                                  "/unrecorded cannot be used"),
              std::string::npos)
        << console.Text();
}

// The record index and b-tree file put back from a backup older than the records (a category and
// a diagram added since): the reindex knows only the records that the old index lists, and the
// files of the two others are the only copies of their data. Every document and store file keeps
// its bytes, in its place or in the folder of unrecorded files, where the console says it went.
TEST_F(ConnTest, AReindexOverOldIndexFilesKeepsEveryDocumentFilesBytes)
{
    const std::string ix = dbDir + "/datasrc.ix", bt = dbDir + "/datasrc.bt";
    const std::string oldIx = TempDir::Slurp(ix), oldBt = TempDir::Slurp(bt);
    RefCntObj category = AddGroup("Loans", kSampleTop);
    RefCntObj diagram = AddDoc("Loans Overview", category.Get()->ObjId());
    char name[32];
    auto file = [&](int32_t id) {
        MakeHexFileName("doc", static_cast<uint32_t>(id), name);
        return std::string(name);
    };
    const std::vector<std::string> added{file(category.Get()->ObjId()), file(diagram.Get()->ObjId())};
    for (const std::string& f : added)
        TempDir::Spit(prjDir + "/" + f, "the only copy of " + f);
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(prjDir))
        if (e.path().filename().string().rfind("doc", 0) == 0)
            files[e.path().filename().string()] = TempDir::Slurp(e.path().string());
    ASSERT_GE(files.size(), 3u);   // the sample category's store and the two added files
    TempDir::Spit(ix, oldIx);
    TempDir::Spit(bt, oldBt);
    console.Clear();

    EXPECT_EQ(P().FixRecordCount(), 0);
    const std::string said = console.Text();
    for (const auto& [f, bytes] : files) {
        const bool isAdded = std::find(added.begin(), added.end(), f) != added.end();
        const std::string at = isAdded ? prjDir + "/unrecorded/" + f : prjDir + "/" + f;
        EXPECT_TRUE(TempDir::Slurp(at) == bytes) << f << " is not at " << at << " with its bytes";
        if (isAdded) {
            EXPECT_NE(said.find("Moved " + prjDir + "/" + f + " to " + at + ": no record names it.\n"), std::string::npos)
                << said;
        }
    }
    EXPECT_NE(said.find("Reindexed the data source: the b-tree file " + bt + " was rebuilt from "), std::string::npos)
        << said;

    // The files moved aside keep their ids: a counter lost after the move is rebuilt above them.
    std::filesystem::remove(dbDir + "/datasrc.ctr");
    prj = Open();
    RefCntObj next = AddDoc("Loans Again", kSampleTop);
    EXPECT_GT(next.Get()->ObjId(), diagram.Get()->ObjId());
    EXPECT_TRUE(TempDir::Slurp(prjDir + "/unrecorded/" + added[1]) == files[added[1]]);
}

// A program killed inside a transaction leaves the category reserved. The next program to start
// ends the dead program's reservations; a program that was already running takes the category
// over on its first try and says on the console whose program it was and which category. A live
// program keeps its own, at the next start and against every try.
TEST_F(ConnTest, ACategoryReservedByAKilledProgramIsTakenOverAtOnceAndFreedByTheNextStart)
{
    auto killedHolding = [&] {
        return InChild([&] {
            SetUser("bob");
            RefCntObj p = Open();
            RefCntObj g = P(p).GetObj(kSampleTop, kObjTypeDocGrp);
            P(p).Begin();
            P(p).LockObj(g);
            raise(SIGKILL);
            return 0;
        });
    };
    EXPECT_EQ(killedHolding(), 128 + SIGKILL);
    RefCntObj next = Open();
    EXPECT_EQ(P(next).CheckOut(kSampleTop), 0);
    RefCntObj g = P(next).ReloadObj(kSampleTop, kObjTypeDocGrp);
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_STREQ(As<DVDocGrpRecData>(g)->Owner.CStr(), "ann");
    next = nullptr;

    EXPECT_EQ(killedHolding(), 128 + SIGKILL);
    CaptureConsole console;
    g = P().GetObj(kSampleTop, kObjTypeDocGrp);
    ASSERT_NE(g.Get(), nullptr);
    ASSERT_EQ(P().Begin(), 0);
    P().lockCalls = 0;
    EXPECT_TRUE(P().ReserveAsking(g));   // started before the kill
    EXPECT_EQ(P().lockCalls, 1);
    P().End();
    EXPECT_NE(console.Text().find("Took over category \"Top Level Category\" from a program of " +
                                  AccountName(geteuid()) + " that is gone (session "),
              std::string::npos)
        << console.Text();

    // Held by a live program: kept at the next start.
    ASSERT_EQ(P().Begin(), 0);
    RefCntObj held = P().GetObj(kSampleTop, kObjTypeDocGrp);
    ASSERT_EQ(P().LockObj(held), 0);
    RefCntObj third = Open();
    ASSERT_EQ(P(third).Begin(), 0);
    EXPECT_NE(P(third).LockObj(held), 0);
    gError.Clear();
    P(third).End();
    P().End();
}

}  // namespace

namespace {

// The files of the database but the counter, whose ids once handed out stay taken.
std::map<std::string, std::string> DatabaseFiles(const std::string& dbDir)
{
    auto files = TempDir::Files(dbDir);
    files.erase("datasrc.ctr");
    return files;
}

RefCntObj NewGroup(TestProject& p, const std::string& name)
{
    auto* g = new DVDocGrpRecData;
    RefCntObj h(g);
    int32_t id = 0;
    EXPECT_EQ(p.NextIds(id, 1), 0);
    g->SetObjId(id);
    g->GrpName = name.c_str();
    g->ParId = kSampleTop;
    g->GrpType = 30054;
    return h;
}

// A session given up (its End meets a failure) leaves every file of the database byte for byte as
// it found it, whatever it wrote: records added (a new data batch, b-tree nodes split), records
// reserved and written again.
TEST_F(ConnTest, ASessionGivenUpLeavesEveryFileOfTheDatabaseAsItFoundIt)
{
    RefCntObj doc = AddDoc("Spare", kSampleTop);
    struct Case {
        const char* what;
        std::function<void(TestProject&)> run;
    } cases[] = {
        {"a category added", [](TestProject& p) { EXPECT_EQ(p.InsertObj(NewGroup(p, "Loans")), 0); }},
        {"many categories added",
         [](TestProject& p) {
             for (int k = 0; k < 300 && !ErrorPending(); ++k)
                 p.InsertObj(NewGroup(p, "Group " + std::to_string(k) + std::string(200, 'x')));
             EXPECT_FALSE(ErrorPending());
         }},
        {"a category renamed",
         [](TestProject& p) {
             RefCntObj g = p.GetObj(kSampleTop, kObjTypeDocGrp);
             ASSERT_NE(g.Get(), nullptr);
             EXPECT_EQ(p.LockObj(g), 0);
             As<DVDocGrpRecData>(g)->GrpName = "Banking";
             EXPECT_EQ(p.WriteRecord(g), 0);
         }},
        // The counter made again within the session looks at the files that it has open.
        {"a category renamed, then one added once the counter file was lost",
         [&](TestProject& p) {
             RefCntObj g = p.GetObj(kSampleTop, kObjTypeDocGrp);
             ASSERT_NE(g.Get(), nullptr);
             EXPECT_EQ(p.LockObj(g), 0);
             As<DVDocGrpRecData>(g)->GrpName = "Banking";
             EXPECT_EQ(p.WriteRecord(g), 0);
             ASSERT_EQ(unlink((dbDir + "/datasrc.ctr").c_str()), 0);
             EXPECT_EQ(p.InsertObj(NewGroup(p, "Loans")), 0);
         }},
        {"a diagram reserved and its category written",
         [&](TestProject& p) {
             RefCntObj g = p.GetObj(kSampleTop, kObjTypeDocGrp);
             ASSERT_NE(g.Get(), nullptr);
             EXPECT_EQ(p.LockObj(doc), 0);
             EXPECT_EQ(p.LockObj(g), 0);
             EXPECT_EQ(p.WriteRecord(g), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = DatabaseFiles(dbDir);
        ASSERT_EQ(P().Begin(), 0);
        c.run(P());
        EXPECT_NE(DatabaseFiles(dbDir), before) << "the session wrote";
        if (!ErrorPending())
            gError.SetCode(kErrIO);
        P().End();
        gError.Clear();
        EXPECT_TRUE(DatabaseFiles(dbDir) == before) << "every file as it was";
        EXPECT_EQ(P().GetObj(kSampleTop, kObjTypeDocGrp).Get() != nullptr, true);
    }
    // What was rolled back is gone for every program, and the database opens sound.
    RefCntObj other = Open();
    EXPECT_EQ(Lookup(P(other), C::kDoc, DVDiskTree::FormatKey(doc.Get()->ObjId())), As<DVObjRecData>(doc)->GetRecNum());
    DVDocGrpRecCol subs;
    ASSERT_EQ(P(other).Begin(), 0);
    EXPECT_EQ(P(other).GetSubGroups(subs, kSampleTop), 0);
    P(other).End();
    EXPECT_EQ(subs.Count(), 0);
}

// A program killed at any access of such a rollback leaves the files as the session had them at
// some point: the next program opens them sound, and nothing of the session is there.
TEST_F(ConnTest, AProgramKilledWhileItPutsASessionBackLeavesEveryFileSound)
{
    const auto session = [](TestProject& p) {
        p.Begin();
        RefCntObj g = NewGroup(p, "Loans");
        p.InsertObj(g);
        auto* d = new DVDocRecData;
        RefCntObj h(d);
        int32_t id = 0;
        p.NextIds(id, 1);
        d->SetObjId(id);
        d->DocName = "Rates";
        d->GrpId = g.Get()->ObjId();
        d->DocType = 21110;
        p.InsertObj(h);
        return ErrorPending() ? 1 : 0;
    };
    const auto before = DatabaseFiles(dbDir);
    prj = nullptr;
    // The accesses of the rollback alone, counted in a run that is not killed, which puts every
    // byte back (the session's number and query file, taken at the opening, aside).
    const int accesses = InChild([&] {
        RefCntObj p = Open();
        const auto opened = DatabaseFiles(dbDir);
        if (session(P(p)) != 0)
            return 255;
        IoSeamReset();
        gError.SetCode(kErrIO);
        P(p).End();
        if (DatabaseFiles(dbDir) != opened)
            return 254;
        return static_cast<int>(std::min<int64_t>(IoSeamCount(kIoAny), 250));
    });
    ASSERT_GT(accesses, 0);
    ASSERT_LT(accesses, 250);
    for (int k = 1; k <= accesses; ++k) {
        SCOPED_TRACE("killed at access " + std::to_string(k) + " of " + std::to_string(accesses));
        for (const auto& [name, bytes] : before)
            TempDir::Spit(dbDir + "/" + name, bytes);
        EXPECT_EQ(InChild([&] {
                      RefCntObj p = Open();
                      if (session(P(p)) != 0)
                          return 1;
                      IoSeamArm(kIoAny, k, kIoKillProcess);
                      gError.SetCode(kErrIO);
                      P(p).End();
                      return 2;
                  }),
                  128 + SIGKILL);
        RefCntObj fresh = Open();
        DVDocGrpRecCol subs;
        ASSERT_EQ(P(fresh).Begin(), 0);
        EXPECT_EQ(P(fresh).GetSubGroups(subs, kSampleTop), 0);
        EXPECT_NE(P(fresh).GetObj(kSampleTop, kObjTypeDocGrp).Get(), nullptr);
        P(fresh).End();
        EXPECT_EQ(subs.Count(), 0) << "the session's category is not there";
        gError.Clear();
    }
}

// Another program that committed a record while the session ran has built on what the session
// wrote (the record count, a data block): the session's rollback takes back only its own records,
// and the other's record stays, readable by everyone.
TEST_F(ConnTest, ASessionGivenUpAfterAnotherProgramWroteKeepsTheOthersRecord)
{
    ASSERT_EQ(P().Begin(), 0);
    RefCntObj mine = NewGroup(P(), "Mine");
    ASSERT_EQ(P().InsertObj(mine), 0);
    RefCntObj other = Open();
    auto* d = new DVDocRecData;
    RefCntObj theirs(d);
    d->DocName = "Theirs";
    d->GrpId = kSampleTop;
    d->DocType = 21110;
    ASSERT_EQ(P(other).AddObj(theirs), 0);
    gError.SetCode(kErrIO);
    P().End();
    gError.Clear();

    RefCntObj fresh = Open();
    EXPECT_EQ(Lookup(P(fresh), C::kDoc, DVDiskTree::FormatKey(d->GetObjId())), d->GetRecNum());
    EXPECT_EQ(Lookup(P(fresh), C::kDocGrp, DVDiskTree::FormatKey(mine.Get()->ObjId())), -1);
    DVDocRecCol docs;
    ASSERT_EQ(P(fresh).Begin(), 0);
    EXPECT_EQ(P(fresh).GetDocs(docs, kSampleTop), 0);
    P(fresh).End();
    ASSERT_EQ(docs.Count(), 1);
    EXPECT_STREQ(docs.At(0)->DocName.CStr(), "Theirs");
}

// The blocks on the data file's free list of a size class (its blocks of (cls + 1) * 128 bytes, or
// of 32000 for class 100), as the list stands.
int FreeBlocksOfClass(const std::string& dbDir, int32_t cls)
{
    DVFileStream f;
    f.SetName((dbDir + "/datasrc.db").c_str());
    f.Open(kFileReadOnly);
    int n = 0;
    int32_t at = 0;
    f.SetPosition(cls * 4, 0);
    f.Read(at);
    for (; at != 0 && n < 100000 && !ErrorPending(); ++n) {
        f.SetPosition(at, 0);
        f.Read(at);
    }
    f.Close();
    return ErrorPending() ? -1 : n;
}

uint32_t Be32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A category's name that makes its record's version take a block of the size class given.
std::string NameOfClass(int32_t cls, char fill)
{
    DVDocGrpRecData g;
    g.SetObjId(1);
    g.ParId = kSampleTop;
    g.GrpType = 30054;
    DVMemStream coded;
    g.Write(coded);
    const int32_t bare = coded.GetPosition();
    // (coded length + the block's header of 8) div 128 is the class, up to class 100.
    const int32_t length = cls < 100 ? cls * 128 + 56 : 12792 + 56;
    return std::string(static_cast<size_t>(length - bare), fill);
}

std::string GroupName(TestProject& p, int32_t id)
{
    RefCntObj g = p.ReloadObj(id, kObjTypeDocGrp);
    return g.Get() != nullptr ? std::string(static_cast<DVDocGrpRecData*>(g.Get())->GrpName.CStr()) : "<none>";
}

// Categories of a size class added in one session: each takes a block off the class's list.
std::vector<RefCntObj> AddGroupsOfClass(TestProject& p, int32_t cls, int n)
{
    std::vector<RefCntObj> added;
    int32_t id = 0;
    EXPECT_EQ(p.NextIds(id, n), 0);
    EXPECT_EQ(p.Begin(), 0);
    for (int k = 0; k < n; ++k) {
        auto* g = new DVDocGrpRecData;
        added.emplace_back(g);
        g->SetObjId(id + k);
        g->GrpName = NameOfClass(cls, 'f').c_str();
        g->ParId = kSampleTop;
        g->GrpType = 30054;
        EXPECT_EQ(p.InsertObj(added.back()), 0);
    }
    EXPECT_EQ(p.End(), 0);
    return added;
}

// The free list of a size class made length blocks long: blocks given back (categories added and
// deleted) where it is shorter, blocks taken (categories added) where it is longer.
void ShapeFreeList(TestProject& p, const std::string& dbDir, int32_t cls, int length)
{
    if (FreeBlocksOfClass(dbDir, cls) < length) {
        const auto added = AddGroupsOfClass(p, cls, length);
        EXPECT_EQ(p.Begin(), 0);
        for (const RefCntObj& g : added)
            EXPECT_EQ(p.DeleteObj(g), 0);
        EXPECT_EQ(p.End(), 0);
    }
    if (const int fill = FreeBlocksOfClass(dbDir, cls) - length; fill > 0)
        AddGroupsOfClass(p, cls, fill);
    EXPECT_EQ(FreeBlocksOfClass(dbDir, cls), length);
}

// A category R of a size class, added and renamed once (its first version kept as its previous
// one), and X, another program's, added once, in another class.
struct RenamedTwice {
    RenamedTwice(TestProject& p, int32_t cls) : cls(cls), last(NameOfClass(cls, 'b'))
    {
        RefCntObj r = NewGroup(p, NameOfClass(cls, 'a'));
        RefCntObj x = NewGroup(p, NameOfClass(shortClass, 'x'));
        EXPECT_EQ(p.Begin(), 0);
        EXPECT_EQ(p.InsertObj(r), 0);
        EXPECT_EQ(p.InsertObj(x), 0);
        EXPECT_EQ(p.End(), 0);
        EXPECT_EQ(p.Begin(), 0);
        EXPECT_EQ(p.LockObj(r), 0);
        static_cast<DVDocGrpRecData*>(r.Get())->GrpName = last.c_str();
        EXPECT_EQ(p.WriteRecord(r), 0);
        EXPECT_EQ(p.End(), 0);
        rId = r.Get()->ObjId();
        xId = x.Get()->ObjId();
    }
    // The session's rename of R (as p read it), in its class; fill tells the names apart.
    void Rename(TestProject& p, const RefCntObj& r, char fill = 'c') const
    {
        ASSERT_NE(r.Get(), nullptr);
        ASSERT_EQ(p.LockObj(r), 0);
        static_cast<DVDocGrpRecData*>(r.Get())->GrpName = NameOfClass(cls, fill).c_str();
        ASSERT_EQ(p.WriteRecord(r), 0);
    }
    // The other program's committed session: X written as long as R's version, then short again.
    // 0 when it committed.
    int WriteXLongThenShort(TestProject& p) const
    {
        RefCntObj g = p.GetObj(xId, kObjTypeDocGrp);
        if (g.Get() == nullptr || p.Begin() != 0 || p.LockObj(g) != 0)
            return 1;
        static_cast<DVDocGrpRecData*>(g.Get())->GrpName = NameOfClass(cls, 'd').c_str();
        if (p.WriteRecord(g) != 0)
            return 2;
        static_cast<DVDocGrpRecData*>(g.Get())->GrpName = theirs.c_str();
        if (p.WriteRecord(g) != 0)
            return 3;
        return p.End() == 0 ? 0 : 4;
    }

    const int32_t cls;
    const int32_t shortClass = cls == 0 ? 1 : 0;
    const std::string last;
    const std::string theirs = NameOfClass(shortClass, 'e');
    int32_t rId = 0, xId = 0;
};

// The sample project's top category's subcategories whose names begin with prefix.
int GroupsNamed(TestProject& p, const std::string& prefix)
{
    DVDocGrpRecCol subs;
    EXPECT_EQ(p.Begin(), 0);
    EXPECT_EQ(p.GetSubGroups(subs, kSampleTop), 0);
    p.End();
    int n = 0;
    for (int i = 0; i < subs.Count(); ++i)
        n += std::string(subs.At(i)->GrpName.CStr()).rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// A data source opened anew, as another program opens it, opens; and the two categories read as
// named (through reader's project, which reads them again).
void ExpectOpensHolding(TestProject& reader, int32_t rId, const std::string& r, int32_t xId, const std::string& x)
{
    DVORSADataSource after(DVString("Src"));
    EXPECT_EQ(after.Open(), 1) << "the data source opens";
    gError.Clear();
    EXPECT_TRUE(GroupName(reader, rId) == r) << "R as last committed";
    EXPECT_TRUE(GroupName(reader, xId) == x) << "the other's as it committed it";
    gError.Clear();
}

// A session renames a category R, whose versions take blocks of one size class: its new version
// frees R's older version at once, onto that class's free list, and takes the list's head. The
// session stands (at a wait for another program), and another program, in one committed session
// of a process of its own, writes its own category first as long as R's version (taking the block
// that R's older version left) and then short (freeing it again onto the same list). The session
// is then given up. Whatever the size class and however long the list was, the data source opens
// for every program afterwards, R reads as it was last committed, and the other's category as the
// other committed it: where the list's head and the block's link again hold what the session wrote
// there, the block now holds the other's discarded version, and the session is rolled back by its
// records instead of putting back an entry that names it.
TEST_F(ConnTest, ASessionGivenUpNeverPutsBackABlockThatAnotherProgramTookSince)
{
    const auto sample = DatabaseFiles(dbDir);
    for (int32_t cls = 0; cls <= 100; ++cls) {
        SCOPED_TRACE("size class " + std::to_string(cls));
        for (const auto& [name, bytes] : sample)
            TempDir::Spit(dbDir + "/" + name, bytes);
        prj = Open();
        const RenamedTwice records(P(), cls);
        // The list's lengths, the longest first; the files as they were before each case are put
        // back after it.
        std::set<int, std::greater<int>> lengths{FreeBlocksOfClass(dbDir, cls), 3, 2, 1, 0};
        for (int length : lengths) {
            SCOPED_TRACE(std::to_string(length) + " blocks on the list");
            ShapeFreeList(P(), dbDir, cls, length);
            const auto files = DatabaseFiles(dbDir);

            ASSERT_EQ(P().Begin(), 0);
            records.Rename(P(), P().GetObj(records.rId, kObjTypeDocGrp));
            ASSERT_EQ(InChild([&] {
                          RefCntObj other = Open();
                          return records.WriteXLongThenShort(P(other));
                      }),
                      0);
            console.Clear();
            gError.SetCode(kErrIO);
            P().End();
            gError.Clear();
            EXPECT_NE(console.Text().find("was rolled back record by record, since another program worked on the "
                                          "files meanwhile: nothing is lost"),
                      std::string::npos)
                << console.Text();
            ExpectOpensHolding(P(), records.rId, records.last, records.xId, records.theirs);
            for (const auto& [name, bytes] : files)
                TempDir::Spit(dbDir + "/" + name, bytes);
        }
    }
}

// A session that writes R twice and adds two categories, given up, while another program, in a
// process of its own, commits the same change as above before the session's first write, between
// any two of them, or after the last: the data source opens afterwards, R reads as last committed,
// the other's category as the other committed it, and nothing of the session's is left.
TEST_F(ConnTest, AnotherProgramCommittingBetweenAnyTwoOfASessionsWritesKeepsItsRecord)
{
    const RenamedTwice records(P(), 0);
    for (int length : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(length) + " blocks on the list");
        ShapeFreeList(P(), dbDir, 0, length);
        const auto files = DatabaseFiles(dbDir);
        for (int gap = 0; gap <= 4; ++gap) {
            SCOPED_TRACE("the other committed after the session's write " + std::to_string(gap));
            ASSERT_EQ(P().Begin(), 0);
            // Read once: a read of the project data is a session step of its own, which commits.
            const RefCntObj r = P().GetObj(records.rId, kObjTypeDocGrp);
            for (int n = 0; n <= 4; ++n) {
                if (n == gap) {
                    EXPECT_EQ(InChild([&] {
                                  RefCntObj other = Open();
                                  return records.WriteXLongThenShort(P(other));
                              }),
                              0);
                }
                if (n == 0 || n == 2) {
                    records.Rename(P(), r, n == 0 ? 'c' : 'g');
                } else if (n == 1 || n == 3) {
                    EXPECT_EQ(P().InsertObj(NewGroup(P(), "Added " + std::to_string(n))), 0);
                }
            }
            gError.SetCode(kErrIO);
            P().End();
            gError.Clear();
            ExpectOpensHolding(P(), records.rId, records.last, records.xId, records.theirs);
            EXPECT_EQ(GroupsNamed(P(), "Added "), 0) << "nothing of the session's";
            for (const auto& [name, bytes] : files)
                TempDir::Spit(dbDir + "/" + name, bytes);
        }
    }
}

// The same session, stopped before each of its writes to the files in turn (its rollback's among
// them), while the other program commits: where the session holds no lock that the other needs,
// the other commits in the middle of the session's change; where it does, the other gives its wait
// up and commits nothing. Either way the data source opens afterwards as above.
TEST_F(ConnTest, AnotherProgramCommittingBetweenAnyTwoWritesOfASessionGivenUpKeepsItsRecord)
{
    const RenamedTwice records(P(), 0);
    ShapeFreeList(P(), dbDir, 0, 1);
    const auto files = DatabaseFiles(dbDir);
    const std::string added = "Added by the session";
    // The session (a rename of R, a category added), stopped before its write stopAt (0: not stopped): answers the writes that it made.
    const auto session = [&](int64_t stopAt) {
        RefCntObj mine = Open();
        IoSeamReset();
        if (stopAt > 0)
            IoSeamArm(kIoWrite, stopAt, kIoStopProcess);
        if (P(mine).Begin() != 0)
            return 255;
        records.Rename(P(mine), P(mine).GetObj(records.rId, kObjTypeDocGrp));
        P(mine).InsertObj(NewGroup(P(mine), added));
        gError.SetCode(kErrIO);
        P(mine).End();
        gError.Clear();
        return static_cast<int>(std::min<int64_t>(IoSeamCount(kIoWrite), 250));
    };
    const int writes = InChild([&] { return session(0); });
    ASSERT_GT(writes, 10);
    ASSERT_LT(writes, 250);
    int committed = 0;
    for (int k = 1; k <= writes; ++k) {
        SCOPED_TRACE("the other committed before the session's write " + std::to_string(k) + " of " +
                     std::to_string(writes));
        for (const auto& [name, bytes] : files)
            TempDir::Spit(dbDir + "/" + name, bytes);
        // The other program is started first, and commits once the session stands stopped.
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        fflush(nullptr);
        const pid_t other = fork();
        if (other == 0) {
            SetLockWaitPatience(20);
            RefCntObj p = Open();
            char c = 0;
            if (write(ready[1], "r", 1) != 1 || read(go[0], &c, 1) != 1)
                _exit(10);
            _exit(records.WriteXLongThenShort(P(p)));
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        const pid_t mine = fork();
        if (mine == 0)
            _exit(session(k) == 255 ? 1 : 0);
        int status = 0;
        ASSERT_EQ(waitpid(mine, &status, WUNTRACED), mine);
        ASSERT_TRUE(WIFSTOPPED(status)) << "stopped before the write";
        ASSERT_EQ(write(go[1], "g", 1), 1);
        ASSERT_EQ(waitpid(other, &status, 0), other);
        const bool theirs = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        committed += theirs ? 1 : 0;
        kill(mine, SIGCONT);
        ASSERT_EQ(waitpid(mine, &status, 0), mine);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            close(fd);
        ExpectOpensHolding(P(), records.rId, records.last, records.xId,
                           theirs ? records.theirs : NameOfClass(records.shortClass, 'x'));
        EXPECT_EQ(GroupsNamed(P(), added), 0) << "nothing of the session's";
    }
    EXPECT_GT(committed, 0) << "the other committed in the middle of the session's change";
}

// A session that writes more than its journal keeps (large categories added, past the journal's
// bound of memory) is rolled back by its records: nothing of it is left for any program, nothing
// committed before is lost and the data source opens; the room that it took stays in the files,
// which are not byte for byte as before.
TEST_F(ConnTest, ASessionPastItsJournalsBoundIsRolledBackByItsRecords)
{
    RefCntObj mine = Open();
    const auto before = DatabaseFiles(dbDir);
    ASSERT_EQ(P(mine).Begin(), 0);
    int32_t id = 0;
    const int added = static_cast<int>(DVWriteJournal::kMostBytes / 12800);
    ASSERT_EQ(P(mine).NextIds(id, added), 0);
    for (int k = 0; k < added; ++k) {
        auto* g = new DVDocGrpRecData;
        RefCntObj h(g);
        g->SetObjId(id + k);
        g->GrpName = ("Large " + NameOfClass(99, 'l')).c_str();
        g->ParId = kSampleTop;
        g->GrpType = 30054;
        ASSERT_EQ(P(mine).InsertObj(h), 0);
    }
    console.Clear();
    gError.SetCode(kErrIO);
    P(mine).End();
    gError.Clear();
    EXPECT_NE(console.Text().find("was rolled back record by record, since its undo did not keep all that it wrote"),
              std::string::npos)
        << console.Text();
    EXPECT_FALSE(DatabaseFiles(dbDir) == before) << "the room taken stays";
    mine = nullptr;
    DVORSADataSource after(DVString("Src"));
    EXPECT_EQ(after.Open(), 1);
    EXPECT_EQ(GroupsNamed(P(Open()), "Large "), 0);
    EXPECT_EQ(GroupName(P(Open()), kSampleTop), "Top Level Category");
}

// Two programs at once, each in a process of its own, for as long as BRENIK_SOAK_SECONDS says (run
// by hand; skipped without it): in each round one gives its session up at random and the other
// commits, each renaming its own categories to names of any size class, adding and deleting some,
// at random moments within the other's session. After each round the data source opens, every
// category reads as its program last committed it, and what it holds is said on the console.
//   BRENIK_SOAK_SECONDS=600 build/tests/test_repository --gtest_filter='*TwoProgramsInALoop*'
TEST_F(ConnTest, TwoProgramsInALoopOneGivingUpAndOneCommittingAtRandom)
{
    const char* given = getenv("BRENIK_SOAK_SECONDS");
    if (given == nullptr)
        GTEST_SKIP() << "BRENIK_SOAK_SECONDS is not set";
    const auto seconds = std::chrono::seconds(atoi(given));
    const auto start = std::chrono::steady_clock::now();
    // Each program's categories, by id: the name that it last committed.
    using Names = std::map<int32_t, std::string>;
    Names own[2];
    for (int who = 0; who < 2; ++who) {
        for (int k = 0; k < 4; ++k) {
            RefCntObj g = NewGroup(P(), std::string(1, "ab"[who]) + std::to_string(k));
            ASSERT_EQ(P().AddObj(g), 0);
            own[who][g.Get()->ObjId()] = As<DVDocGrpRecData>(g)->GrpName.CStr();
        }
    }
    // One round of a program: a session of a few changes with random pauses, committed or given
    // up; its categories as they stand afterwards, one "id name" a line, through fd. A delete is
    // committed at once, with what the session changed before it.
    const auto round = [&](int who, unsigned seed, bool giveUp, int fd) {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Names committed = own[who];
        Names mine = committed;
        RefCntObj p = Open();
        std::string did;
        // A project that did not open (its connection refused at the check that its open makes)
        // is not used, as the program drops it.
        int code = gError.GetCode();
        const bool opened = code == 0;
        if (!opened)
            did += "not opened: " + std::to_string(code) + "\n";
        gError.Clear();
        // Read before the session: a read of the project data is a session step of its own.
        std::map<int32_t, RefCntObj> records;
        for (const auto& [id, name] : mine)
            records[id] = opened ? P(p).GetObj(id, kObjTypeDocGrp) : RefCntObj();
        if (opened)
            code = P(p).Begin();
        for (int step = 0, steps = 1 + pick(5); step < steps && code == 0; ++step) {
            usleep(static_cast<useconds_t>(pick(3000)));
            const int what = pick(4);
            auto at = mine.begin();
            std::advance(at, pick(static_cast<int>(mine.size())));
            RefCntObj g = records[at->first];
            const int cls = pick(101);
            const std::string name = std::string(1, "ab"[who]) + std::to_string(pick(1000)) + NameOfClass(cls, 'n');
            if (what == 0 && mine.size() < 12) {
                g = NewGroup(P(p), name);
                code = P(p).InsertObj(g);
                mine[g.Get()->ObjId()] = name;
                records[g.Get()->ObjId()] = g;
                did += "add " + std::to_string(g.Get()->ObjId()) + " class " + std::to_string(cls);
            } else if (what == 1 && mine.size() > 2) {
                code = g.Get() == nullptr ? 1 : P(p).LockObj(g);
                if (code == 0)
                    code = P(p).DeleteObj(g);
                did += "delete " + std::to_string(at->first);
                mine.erase(at);
                if (code == 0)
                    committed = mine;
            } else {
                code = g.Get() == nullptr ? 1 : P(p).LockObj(g);
                if (code == 0) {
                    As<DVDocGrpRecData>(g)->GrpName = name.c_str();
                    code = P(p).WriteRecord(g);
                }
                did += "rename " + std::to_string(at->first) + " class " + std::to_string(cls);
                at->second = name;
            }
            did += " (record " +
                   std::to_string(g.Get() != nullptr ? static_cast<DVObjRecData*>(g.Get())->GetRecNum() : -1) + "): " +
                   std::to_string(code) + "\n";
        }
        if (giveUp && !ErrorPending())
            gError.SetCode(kErrIO);
        const int32_t ended = opened ? P(p).End() : code;
        if (ended == 0)
            committed = mine;
        did += "end: " + std::to_string(ended) + "\n";
        gError.Clear();
        std::string said;
        for (const auto& [id, name] : committed)
            said += std::to_string(id) + " " + name + "\n";
        said += "--\n" + did + console.Text();
        return write(fd, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
    };
    const unsigned first = static_cast<unsigned>(time(nullptr));
    std::mt19937 seeds(first);
    printf("seed %u\n", first);
    int rounds = 0, givenUp = 0, byRecords = 0;
    while (std::chrono::steady_clock::now() - start < seconds && !HasFailure()) {
        ++rounds;
        const auto before = DatabaseFiles(dbDir);
        int fds[2][2];
        pid_t pids[2];
        std::string consoles[2];
        const bool giveUp = seeds() % 2 == 0;
        console.Clear();
        for (int who = 0; who < 2; ++who) {
            ASSERT_EQ(pipe(fds[who]), 0);
            fflush(nullptr);
            const unsigned seed = seeds();
            pids[who] = fork();
            if (pids[who] == 0)
                _exit(round(who, seed, who == 0 && giveUp, fds[who][1]));
            close(fds[who][1]);
        }
        for (int who = 0; who < 2; ++who) {
            std::string said;
            char buf[4096];
            for (ssize_t n; (n = read(fds[who][0], buf, sizeof buf)) > 0;)
                said.append(buf, static_cast<size_t>(n));
            close(fds[who][0]);
            int status = 0;
            waitpid(pids[who], &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << who << " ended with " << status;
            Names told;
            const size_t rest = said.find("--\n");
            consoles[who] = rest == std::string::npos ? "" : said.substr(rest + 3);
            std::istringstream lines(said.substr(0, rest));
            for (std::string line; std::getline(lines, line);) {
                const size_t blank = line.find(' ');
                told[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
            }
            own[who] = told;
        }
        givenUp += giveUp ? 1 : 0;
        // Each program took a session number of its own, which no rollback gives back.
        const auto sessions = [&](const std::map<std::string, std::string>& files) {
            const std::string& ix = files.at("datasrc.ix");
            return ix.size() < 8 ? 0 : static_cast<int32_t>(Be32(ix, 4));
        };
        EXPECT_GE(sessions(DatabaseFiles(dbDir)), sessions(before) + 2) << "round " << rounds << ": session numbers";
        const bool records = consoles[0].find("rolled back record by record") != std::string::npos;
        byRecords += records ? 1 : 0;
        DVORSADataSource after(DVString("Src"));
        const bool opens = after.Open() == 1;
        EXPECT_TRUE(opens) << "round " << rounds << ": the data source opens\n" << console.Text();
        gError.Clear();
        RefCntObj reader = Open();
        int wrong = 0;
        for (const Names& names : own) {
            for (const auto& [id, name] : names) {
                const std::string read = GroupName(P(reader), id);
                if (read != name)
                    ADD_FAILURE() << "round " << rounds << ": category " << id << " reads \"" << read.substr(0, 12)
                                  << "\" (" << read.size() << " bytes), committed as \"" << name.substr(0, 12)
                                  << "\" (" << name.size() << " bytes)";
                wrong += read == name ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << "round " << rounds;
        const int categories = GroupsNamed(P(reader), "");
        std::map<std::string, size_t> sizes;
        for (const auto& [name, bytes] : DatabaseFiles(dbDir))
            sizes[name] = bytes.size();
        printf("round %d: program a %s, b committed; the data source %s; %d categories, %zu of the two "
               "programs' as they last committed them (%d wrong); index %zu, data %zu, b-tree %zu bytes%s\n",
               rounds, !giveUp ? "committed" : records ? "gave up (rolled back by records)" : "gave up (put back)",
               opens ? "opens" : "DOES NOT OPEN", categories, own[0].size() + own[1].size(), wrong,
               sizes["datasrc.ix"], sizes["datasrc.db"], sizes["datasrc.bt"],
               DatabaseFiles(dbDir) == before ? ", byte for byte as before" : "");
        if (HasFailure()) {
            printf("program a said:\n%s\nprogram b said:\n%s\n", consoles[0].c_str(), consoles[1].c_str());
            if (const char* keep = getenv("BRENIK_SOAK_KEEP")) {
                for (const auto& [name, bytes] : before)
                    TempDir::Spit(std::string(keep) + "/before-" + name, bytes);
                for (const auto& [name, bytes] : DatabaseFiles(dbDir))
                    TempDir::Spit(std::string(keep) + "/after-" + name, bytes);
            }
        }
        fflush(stdout);
    }
    printf("%d rounds, %d given up, %d of them rolled back by records\n", rounds, givenUp, byRecords);
}

}  // namespace
