#include "foundation/disktree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/filestrm.h"
#include "foundation/memstrm.h"
#include "foundation/stralloc.h"
#include "platform/os/dosfile.h"
#include "platform/os/ioseam.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;

struct TreeFile {
    explicit TreeFile(const std::string& path, bool create = false)
    {
        if (create) {
            stream.SetName(path.c_str());
            stream.Create();
        } else {
            stream.SetName(path.c_str());
        }
        stream.Open(kFileReadWrite);
    }
    ~TreeFile()
    {
        if (stream.IsOpen())
            stream.Close();
    }
    DVFileStream stream;
};

struct DiskTreeTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        path = dir.File("trees.bt");
    }
    void TearDown() override
    {
        IoSeamReset();
        gError.Clear();
    }
    TempDir dir;
    std::string path;
};

uint32_t Be32(const std::string& bytes, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

std::vector<std::string> Keys(const DVDiskNode& node)
{
    std::vector<std::string> keys;
    for (int i = 0; i < node.count; ++i)
        keys.emplace_back(node.key[i]);
    return keys;
}

std::string Key2(int i)
{
    char buf[8];
    snprintf(buf, sizeof buf, "%02d", i);
    return buf;
}

// Every (key, value) of the tree in key order, through the search the callers use.
std::map<std::string, int32_t> AllEntries(DVDiskTree& tree)
{
    std::map<std::string, int32_t> all;
    int32_t n = tree.Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kNoLimit);
    std::string last;
    for (int32_t i = 0; i < n; ++i) {
        char* key = nullptr;
        int32_t value = tree.NextResultKey(key);
        EXPECT_NE(key, nullptr);
        if (!key)
            break;
        EXPECT_LT(last, std::string(key)) << "results out of order";
        last = key;
        all[key] = value;
        delete[] key;
    }
    return all;
}

// Checks the b-tree shape: keys ascending within and across nodes, every node but the root
// holding 10..20 keys, all leaves at one depth. Answers the number of keys.
int CheckShape(DVDiskTree& tree, int32_t position, int depth, int& leafDepth, std::string& last)
{
    DVDiskNode node;
    EXPECT_TRUE(tree.ReadNodeAt(position, node));
    if (position != tree.GetRootPosition()) {
        EXPECT_GE(node.count, DVDiskTree::kMinKeys) << "underfull node at " << position;
    }
    EXPECT_LE(node.count, DVDiskTree::kMaxKeys);
    int keys = node.count;
    for (int i = 0; i <= node.count; ++i) {
        if (!node.IsLeaf())
            keys += CheckShape(tree, node.link[i], depth + 1, leafDepth, last);
        else if (i == 0) {
            if (leafDepth < 0)
                leafDepth = depth;
            EXPECT_EQ(leafDepth, depth) << "leaves at different depths";
        }
        if (i < node.count) {
            EXPECT_LT(last, std::string(node.key[i]));
            last = node.key[i];
        }
    }
    return keys;
}

int CheckShape(DVDiskTree& tree)
{
    if (tree.GetRootPosition() == -1)
        return 0;
    int leafDepth = -1;
    std::string last;
    return CheckShape(tree, tree.GetRootPosition(), 0, leafDepth, last);
}

TEST_F(DiskTreeTest, FirstInsertMakesRootLeafAfterTable)
{
    {
        TreeFile f(path, true);
        DVDiskTree tree(&f.stream, 0, 50);
        ASSERT_FALSE(ErrorPending());
        EXPECT_EQ(tree.GetNodeSize(), 508);
        EXPECT_EQ(tree.Insert("A", 1), 1);
        EXPECT_EQ(tree.Commit(), 1);
        EXPECT_EQ(tree.GetRootPosition(), 208);
    }
    const std::string bytes = TempDir::Slurp(path);
    ASSERT_EQ(bytes.size(), 208u + 62u * 508u);  // the table, then one batch of 62 nodes
    EXPECT_EQ(Be32(bytes, 0), 50u);
    EXPECT_EQ(Be32(bytes, 4), 208u);                // tree 0's root
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(Be32(bytes, 4 + 4 * i), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(bytes, 204), 208u + 508u);       // free list head: the second node
    EXPECT_EQ(Be32(bytes, 208), 1u);                // count
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(Be32(bytes, 212 + 4 * i), 0xFFFFFFFFu) << "link " << i;
    EXPECT_EQ(Be32(bytes, 296), 1u);                // value[0]
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(Be32(bytes, 296 + 4 * i), 0xFFFFFFFFu);
    EXPECT_EQ(bytes.substr(376, 340), std::string("A") + std::string(339, '\0'));
}

TEST_F(DiskTreeTest, TwentyFirstKeySplitsTheRoot)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(tree.Insert(Key2(i).c_str(), i), 1);
    DVDiskNode root;
    ASSERT_TRUE(tree.ReadNodeAt(tree.GetRootPosition(), root));
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_EQ(root.count, 20);

    ASSERT_EQ(tree.Insert("21", 21), 1);
    ASSERT_TRUE(tree.ReadNodeAt(tree.GetRootPosition(), root));
    EXPECT_EQ(Keys(root), std::vector<std::string>{"11"});
    EXPECT_EQ(root.value[0], 11);
    DVDiskNode left, right;
    ASSERT_TRUE(tree.ReadNodeAt(root.link[0], left));
    ASSERT_TRUE(tree.ReadNodeAt(root.link[1], right));
    std::vector<std::string> want;
    for (int i = 1; i <= 10; ++i)
        want.push_back(Key2(i));
    EXPECT_EQ(Keys(left), want);
    want.clear();
    for (int i = 12; i <= 21; ++i)
        want.push_back(Key2(i));
    EXPECT_EQ(Keys(right), want);
    EXPECT_TRUE(left.IsLeaf());
    EXPECT_TRUE(right.IsLeaf());
    EXPECT_EQ(root.link[0], 208);  // the old root stays the left half
    EXPECT_EQ(right.value[9], 21);

    // Another process opening the file sees the same tree.
    TreeFile g(path);
    DVDiskTree other(&g.stream, 0, 1);
    EXPECT_EQ(other.GetTreeCount(), 50);
    EXPECT_EQ(AllEntries(other).size(), 21u);
}

TEST_F(DiskTreeTest, DuplicatesLongKeysAndBadArguments)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 3, 50);
    EXPECT_EQ(tree.Insert("ABCDEFGHIJKLMNOPQRST", 7), 1);
    EXPECT_EQ(tree.GetLogCount(), 1);
    EXPECT_EQ(tree.Insert("ABCDEFGHIJKLMNOP", 8), 0);  // the same first 16 characters
    EXPECT_EQ(tree.GetLogCount(), 1);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(tree.Find("ABCDEFGHIJKLMNOPxyz", 1, 1, 1), 1);
    EXPECT_EQ(tree.NextResult(), 7);
    EXPECT_STREQ(tree.GetCurrentKey(), "ABCDEFGHIJKLMNOP");

    struct Case {
        const char* key;
        int32_t value;
    } cases[] = {{nullptr, 1}, {"K", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(tree.Insert(c.key, c.value), 0);
        EXPECT_EQ(gError.GetCode(), kErrBadArgument);
        gError.Clear();
        EXPECT_EQ(tree.Remove(c.key, c.value), 0);
        EXPECT_EQ(gError.GetCode(), kErrBadArgument);
        gError.Clear();
    }
    EXPECT_EQ(tree.Find(nullptr, 0, 0, 1), 0);
    EXPECT_EQ(gError.GetCode(), kErrBadArgument);
    gError.Clear();
}

TEST_F(DiskTreeTest, SearchModesAndKeyHelpers)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    for (const char* k : {"0000000A00000001", "0000000A00000002", "0000000B00000001", "0000000900000005"})
        ASSERT_EQ(tree.Insert(k, DVDiskTree::KeyLow(k)), 1);

    struct Case {
        const char* key;
        int first, next;
        int32_t limit;
        std::vector<std::string> want;
    } cases[] = {
        {"0000000A", 0, 0, kNoLimit, {"0000000A00000001", "0000000A00000002"}},
        {"0000000A00000002", 1, 1, 1, {"0000000A00000002"}},
        {"0000000A00000003", 1, 1, 1, {}},
        {"", 2, 2, kNoLimit, {"0000000900000005", "0000000A00000001", "0000000A00000002", "0000000B00000001"}},
        {"0000000A", 2, 2, 2, {"0000000A00000001", "0000000A00000002"}},
        {"0000000A00000001", 3, 3, kNoLimit, {"0000000A00000002", "0000000B00000001"}},
        {"0000000A00000001", 3, 0, kNoLimit, {"0000000A00000002"}},  // then prefix of the key
        {"0000000A0000000", 3, 3, 1, {"0000000A00000001"}},
    };
    for (const Case& c : cases) {
        int32_t n = tree.Find(c.key, c.first, c.next, c.limit);
        std::vector<std::string> got;
        for (int32_t i = 0; i < n; ++i) {
            char* k = nullptr;
            tree.NextResultKey(k);
            got.emplace_back(k ? k : "?");
            delete[] k;
        }
        EXPECT_EQ(got, c.want) << c.key << " modes " << c.first << c.next;
        EXPECT_FALSE(ErrorPending());
    }
    // Beyond the results: -1 with the stream's failure pending.
    EXPECT_EQ(tree.Find("0000000B", 0, 0, kNoLimit), 1);
    EXPECT_EQ(tree.NextResult(), 1);
    EXPECT_EQ(tree.NextResult(), -1);
    EXPECT_TRUE(ErrorPending());
    gError.Clear();

    EXPECT_EQ(DVDiskTree::KeyLow("0000000A0000001F"), 31);
    EXPECT_STREQ(DVDiskTree::FormatKey2(10, 31), "0000000A0000001F");
    EXPECT_STREQ(DVDiskTree::FormatKey(255), "000000FF");
    EXPECT_STREQ(DVDiskTree::FormatKey(-1), "FFFFFFFF");

    // Results into a caller's stream, then back to the tree's own.
    DVMemStream mine;
    tree.SetResultStream(&mine);
    EXPECT_EQ(tree.Find("0000000B", 0, 0, kNoLimit), 1);
    EXPECT_GT(mine.GetSize(), 0);
    tree.ResetResultStream();
    EXPECT_EQ(tree.Find("0000000A", 0, 0, kNoLimit), 2);
}

TEST_F(DiskTreeTest, RemovalsWaitForCommitAndRollbackUndoesInsertions)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    for (int i = 1; i <= 30; ++i)
        tree.Insert(Key2(i).c_str(), i);
    ASSERT_EQ(tree.Commit(), 1);
    const auto before = AllEntries(tree);

    EXPECT_EQ(tree.Remove("07", 7), 1);
    EXPECT_EQ(tree.Find("07", 1, 1, 1), 1);  // still there for everyone until commit
    TreeFile g(path);
    DVDiskTree other(&g.stream, 0, 1);
    EXPECT_EQ(other.Find("07", 1, 1, 1), 1);
    EXPECT_EQ(tree.Commit(), 1);
    EXPECT_EQ(tree.Find("07", 1, 1, 1), 0);
    EXPECT_EQ(other.Find("07", 1, 1, 1), 0);
    EXPECT_EQ(tree.Commit(), 1);  // an empty log

    // Two insertions and a removal, rolled back: the insertions go, the removal never happens.
    EXPECT_EQ(tree.Insert("77", 77), 1);
    EXPECT_EQ(tree.Insert("05a", 5), 1);
    EXPECT_EQ(tree.Remove("08", 8), 1);
    EXPECT_EQ(other.Find("77", 1, 1, 1), 1);  // insertions are seen at once
    EXPECT_EQ(tree.Rollback(), 1);
    auto want = before;
    want.erase("07");
    EXPECT_EQ(AllEntries(tree), want);
    EXPECT_EQ(tree.GetLogCount(), 0);
    EXPECT_EQ(CheckShape(tree), 29);
}

TEST_F(DiskTreeTest, RemovingTheLastKeyEmptiesTheSlotAndFreesTheNode)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    tree.Insert("K", 1);
    tree.Commit();
    tree.Remove("K", 1);
    EXPECT_EQ(tree.Commit(), 1);
    EXPECT_EQ(tree.GetRootPosition(), -1);
    f.stream.Close();
    const std::string bytes = TempDir::Slurp(path);
    EXPECT_EQ(Be32(bytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(bytes, 204), 208u);  // the node is first on the free list again
    f.stream.Open(kFileReadWrite);
    EXPECT_EQ(tree.Find("", 2, 2, kNoLimit), 0);
    EXPECT_FALSE(ErrorPending());
}

TEST_F(DiskTreeTest, DestructorRollsBackEvenWithACodePending)
{
    TreeFile f(path, true);
    {
        DVDiskTree tree(&f.stream, 1, 50);
        tree.Insert("X", 1);
        tree.Insert("Y", 2);
        DV_SET_CODE(kErrIO);
    }
    EXPECT_EQ(gError.GetCode(), kErrIO);
    gError.Clear();
    DVDiskTree again(&f.stream, 1, 50);
    EXPECT_EQ(again.Find("", 2, 2, kNoLimit), 0);
    EXPECT_EQ(again.GetRootPosition(), -1);
}

TEST_F(DiskTreeTest, DumpIndentsChildren)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    for (int i = 1; i <= 21; ++i)
        tree.Insert(Key2(i).c_str(), i);
    CaptureConsole console;
    tree.Dump();
    const std::string& text = console.Text();
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "11(B) \n");
    EXPECT_NE(text.find("\n  01(1) 02(2) 03(3) "), std::string::npos);
    EXPECT_NE(text.find("\n  12(C) "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// Thousands of insertions, removals, commits and rollbacks, checked after every step against
// a map that follows the rules: insertions show at once, removals at commit, and rollback takes
// back the session's insertions. Runs in both codings.
TEST_F(DiskTreeTest, RandomisedAgainstMap)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        std::string file = dir.File(ascii ? "r-ascii.bt" : "r-binary.bt");
        TreeFile f(file, true);
        f.stream.SetASCII(ascii);
        DVDiskTree tree(&f.stream, 2, 5);
        ASSERT_EQ(tree.GetNodeSize(), ascii ? 844 : 508);
        std::mt19937 rng(ascii ? 7 : 11);
        std::map<std::string, int32_t> committed, visible;
        std::vector<std::string> inserted, removed;
        const int steps = ascii ? 1500 : 4000;
        for (int step = 0; step < steps; ++step) {
            int op = static_cast<int>(rng() % 100);
            char key[20];
            snprintf(key, sizeof key, "%04X", static_cast<unsigned>(rng() % 2500));
            int32_t value = static_cast<int32_t>(rng() % 100000);
            if (op < 55) {
                int r = tree.Insert(key, value);
                bool present = visible.count(key) > 0;
                ASSERT_EQ(r, present ? 0 : 1) << "step " << step;
                if (!present) {
                    visible[key] = value;
                    inserted.push_back(key);
                }
            } else if (op < 85) {
                if (visible.empty())
                    continue;
                auto it = visible.begin();
                std::advance(it, rng() % visible.size());
                ASSERT_EQ(tree.Remove(it->first.c_str(), it->second), 1);
                removed.push_back(it->first);
            } else if (op < 95) {
                ASSERT_EQ(tree.Commit(), 1);
                for (const auto& k : removed)
                    visible.erase(k);
                committed = visible;
                inserted.clear();
                removed.clear();
            } else {
                ASSERT_EQ(tree.Rollback(), 1);
                for (const auto& k : inserted)
                    visible.erase(k);
                committed = visible;
                inserted.clear();
                removed.clear();
            }
            ASSERT_FALSE(ErrorPending()) << "step " << step;
            ASSERT_EQ(AllEntries(tree), visible) << "step " << step;
            ASSERT_EQ(CheckShape(tree), static_cast<int>(visible.size())) << "step " << step;
            if (HasFailure())
                return;
        }
        tree.Commit();
    }
}

TEST_F(DiskTreeTest, BadBytesAreReadFailures)
{
    {
        TreeFile f(path, true);
        DVDiskTree tree(&f.stream, 0, 50);
        for (int i = 1; i <= 21; ++i)
            tree.Insert(Key2(i).c_str(), i);
        tree.Commit();
    }
    const std::string good = TempDir::Slurp(path);
    const uint32_t root = Be32(good, 4);
    const uint32_t leftLeaf = Be32(good, root + 4);
    const std::string rootAt = "the node at position " + std::to_string(root);
    const std::string leafAt = "the node at position " + std::to_string(leftLeaf);
    // found: what Damage tells.
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        std::string found;
        bool onInsertPath = true;  // the damage lies on the path of the insertion below
    } cases[] = {
        {"count 21", root, std::string("\0\0\0\x15", 4), rootAt + " says it holds 21 keys"},
        {"negative count", root, std::string("\xFF\xFF\xFF\xFF", 4), rootAt + " says it holds -1 keys"},
        {"link before the nodes", root + 4, std::string("\0\0\0\x10", 4),
         rootAt + " links to position 16, where no node lies"},
        {"link past the end", root + 4, std::string("\x7F\0\0\0", 4),
         rootAt + " links to position 2130706432, where no node lies"},
        {"key slot without NUL", leftLeaf + 4 + 84 + 80, std::string(17, 'Z'),
         leafAt + " has a key slot without its end"},
        {"negative value", leftLeaf + 4 + 84, std::string("\xFF\xFF\xFF\xFE", 4), leafAt + " has the value -2"},
        {"root slot past the end", 4, std::string("\x01\0\0\0", 4),
         "the root of tree 0 is at position 16777216, where no node lies"},
        {"a link back to the root", root + 4, good.substr(4, 4), "its nodes do not form a tree"},
        {"both links to one leaf", root + 8, good.substr(root + 4, 4), "its nodes do not form a tree", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        TempDir::Spit(path, bad);
        TreeFile f(path);
        gError.Clear();
        DVDiskTree tree(&f.stream, 0, 1);
        gError.Clear();
        EXPECT_EQ(tree.Find("", 2, 2, kNoLimit), 0);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        EXPECT_EQ(tree.Damage(), c.found);
        gError.Clear();
        if (c.onInsertPath) {
            EXPECT_EQ(tree.Insert("05x", 1), 0);
            EXPECT_TRUE(ErrorPending());
        }
        gError.Clear();
    }
    // A table that claims more trees than the file holds (the largest count once overflowed).
    TempDir::Spit(path, std::string("\x7F\xFF\xFF\xFF", 4));
    {
        TreeFile f(path);
        DVDiskTree tree(&f.stream, 0, 1);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        EXPECT_STREQ(tree.Damage(), "its table says it holds 2147483647 trees, more than its 4 bytes can");
        gError.Clear();
    }
    // An empty file opened as one that exists (tree count 0) has lost its table: no new one is
    // written into it.
    TempDir::Spit(path, "");
    {
        TreeFile f(path);
        DVDiskTree tree(&f.stream, 0, 0);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        EXPECT_STREQ(tree.Damage(), "it is empty");
        gError.Clear();
    }
    EXPECT_EQ(TempDir::Slurp(path), "");
    // A tree index outside the file's table.
    TempDir::Spit(path, good);
    TreeFile f(path);
    DVDiskTree tree(&f.stream, 50, 1);
    EXPECT_EQ(gError.GetCode(), kErrBadArgument);
    EXPECT_STREQ(tree.Damage(), "");
    gError.Clear();
}

TEST_F(DiskTreeTest, EmptyRootSlotResetsTheCachedRoot)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    tree.Insert("A", 1);
    tree.Commit();
    // Another user empties the tree (here by writing the slot directly).
    TreeFile g(path);
    g.stream.SetPosition(4, 0);
    g.stream.Write(static_cast<int32_t>(-1));
    EXPECT_EQ(tree.Find("", 2, 2, kNoLimit), 0);
    EXPECT_EQ(tree.GetRootPosition(), -1);
    EXPECT_EQ(tree.Insert("B", 2), 1);
    EXPECT_EQ(AllEntries(tree), (std::map<std::string, int32_t>{{"B", 2}}));
}

// A split that cannot get its nodes changes nothing in the file and leaves a code pending.
TEST_F(DiskTreeTest, FailedNodeAllocationWritesNothing)
{
    TreeFile f(path, true);
    DVDiskTree tree(&f.stream, 0, 50);
    for (int i = 1; i <= 20; ++i)
        tree.Insert(Key2(i).c_str(), i);
    tree.Commit();
    // Take every free node, so that the split must append a new batch.
    DVStreamNodeAlloc nodes(&f.stream);
    f.stream.SetPosition(204, 0);
    nodes.Open();
    while (true) {
        f.stream.SetPosition(204, 0);
        int32_t head = 0;
        f.stream.Read(head);
        if (head == 0)
            break;
        ASSERT_GT(nodes.Allocate(508), 0);
    }
    const std::string before = TempDir::Slurp(path);
    IoSeamArm(kIoWrite, 1, kIoFailOnce);  // the batch append fails
    EXPECT_EQ(tree.Insert("21", 21), 0);
    EXPECT_TRUE(ErrorPending());
    IoSeamReset();
    gError.Clear();
    EXPECT_EQ(TempDir::Slurp(path), before);
    EXPECT_EQ(tree.GetLogCount(), 0);
    EXPECT_EQ(AllEntries(tree).size(), 20u);
    // And with storage to be had, the same insertion works.
    EXPECT_EQ(tree.Insert("21", 21), 1);
    EXPECT_EQ(CheckShape(tree), 21);
}

// The kill sweep's script. A tree of 225 ascending keys (two levels, the root nearly full) is
// made first; the steps then are: 30 more ascending insertions, one of which splits a leaf and
// the root at once; 35 insertions between the keys at both ends, which split leaves there and
// leave them fuller than their neighbours; removals committed ten at a time, first 40 from the
// top (the last child of a node underflows: borrows from the left and merges, until the root's
// level goes away again), then 30 from the bottom (borrows from the right and merges).
struct SweepStep {
    bool insert;                   // else a commit of the removals listed
    std::vector<std::string> keys;
};

struct SweepScript {
    std::vector<std::string> setup;
    std::vector<SweepStep> steps;
};

std::string SweepKey(int i)
{
    char buf[16];
    snprintf(buf, sizeof buf, "k%04d", i);
    return buf;
}

SweepScript SweepWorkload()
{
    SweepScript script;
    std::vector<int> present;
    for (int i = 0; i < 450; i += 2) {
        script.setup.push_back(SweepKey(i));
        present.push_back(i);
    }
    std::vector<int> inserted;
    for (int i = 450; i < 510; i += 2)
        inserted.push_back(i);
    std::vector<int> between;
    for (int j = 0; j < 20; ++j)
        between.push_back(1 + 2 * j);
    for (int j = 0; j < 15; ++j)
        between.push_back(509 - 2 * j);
    std::mt19937 rng(5);
    std::shuffle(between.begin(), between.end(), rng);
    inserted.insert(inserted.end(), between.begin(), between.end());
    for (int i : inserted) {
        script.steps.push_back({true, {SweepKey(i)}});
        present.push_back(i);
    }
    std::sort(present.begin(), present.end());
    std::vector<int> removed(present.rbegin(), present.rbegin() + 40);
    removed.insert(removed.end(), present.begin(), present.begin() + 30);
    for (size_t b = 0; b < removed.size(); b += 10) {
        SweepStep commit{false, {}};
        for (size_t j = b; j < b + 10; ++j)
            commit.keys.push_back(SweepKey(removed[j]));
        script.steps.push_back(commit);
    }
    return script;
}

int32_t SweepValue(const std::string& key) { return std::stoi(key.substr(1)); }

// The tree a killed step left: every search works, every key committed before the step is found,
// nothing but those and the step's own keys is there, and the tree takes further insertions and
// removals through whatever the step left half written: a key beside each of the step's keys,
// then the removal of every key around them, which merges and borrows there.
void CheckKilledTree(const std::string& bytes, const std::set<std::string>& present,
                     const std::vector<std::string>& inStep)
{
    DVMemStream copy;
    copy.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    copy.SetPosition(0, 0);
    DVDiskTree tree(&copy, 0, 1);
    ASSERT_FALSE(ErrorPending());
    const std::set<std::string> maybe(inStep.begin(), inStep.end());
    auto walk = [&tree] {
        std::vector<std::string> keys;
        int32_t n = tree.Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kNoLimit);
        for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
            char* key = nullptr;
            tree.NextResultKey(key);
            if (key)
                keys.emplace_back(key);
            delete[] key;
        }
        return keys;
    };
    const std::vector<std::string> found = walk();
    ASSERT_FALSE(ErrorPending()) << "full walk: " << gError.GetCode();
    ASSERT_TRUE(std::is_sorted(found.begin(), found.end()) &&
                std::adjacent_find(found.begin(), found.end()) == found.end())
        << "walk out of order";
    std::set<std::string> all(found.begin(), found.end());
    for (const std::string& k : found)
        ASSERT_TRUE(present.count(k) || maybe.count(k)) << "stray key " << k;
    for (const std::string& k : present) {
        if (maybe.count(k))
            continue;
        ASSERT_TRUE(all.count(k)) << "lost key " << k;
        ASSERT_EQ(tree.Find(k.c_str(), DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1), 1) << k;
    }
    for (const std::string& k : inStep) {
        ASSERT_EQ(tree.Insert((k + "+").c_str(), 1), 1) << k;
        all.insert(k + "+");
    }
    const std::vector<std::string> grown = walk();
    ASSERT_FALSE(ErrorPending());
    ASSERT_EQ(grown, std::vector<std::string>(all.begin(), all.end()));
    const auto [low, high] = std::minmax_element(inStep.begin(), inStep.end());
    const auto from = std::lower_bound(grown.begin(), grown.end(), *low);
    const auto to = std::upper_bound(grown.begin(), grown.end(), *high + "+");
    const auto first = from - std::min<std::ptrdiff_t>(30, from - grown.begin());
    const auto last = to + std::min<std::ptrdiff_t>(30, grown.end() - to);
    for (auto k = first; k != last; ++k) {
        tree.Remove(k->c_str(), 0);
        all.erase(*k);
    }
    ASSERT_EQ(tree.Commit(), 1);
    ASSERT_EQ(walk(), std::vector<std::string>(all.begin(), all.end()));
    ASSERT_FALSE(ErrorPending());
}

// Under the sanitizers a process takes tens of times longer to fork: there the sweep kills at
// every twelfth access only, each step starting at another offset.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kSweepStride = 12;
#else
constexpr int64_t kSweepStride = 1;
#endif

// A process killed at every file access of a workload in turn, each time in a child of its own
// that opens the file as another user would. After every kill the tree must answer correctly:
// a key may be in two nodes for a while, but no search may fail and no committed key be missed.
TEST_F(DiskTreeTest, KilledAtEveryAccessTheTreeStillSearches)
{
    const SweepScript script = SweepWorkload();
    std::set<std::string> present;
    {
        TreeFile f(path, true);
        DVDiskTree tree(&f.stream, 0, 50);
        for (const std::string& key : script.setup) {
            ASSERT_EQ(tree.Insert(key.c_str(), SweepValue(key)), 1);
            present.insert(key);
        }
        ASSERT_EQ(tree.Commit(), 1);
    }
    SetDebugLevel(kDebugLow);
    // One step as a user's process makes it: its own handle and tree, the removals logged.
    auto runStep = [this](const SweepStep& step, int64_t killAt, int64_t* accesses) {
        TreeFile f(path);
        DVDiskTree tree(&f.stream, 0, 1);
        if (!step.insert)
            for (const std::string& key : step.keys)
                tree.Remove(key.c_str(), SweepValue(key));
        IoSeamReset();
        if (killAt > 0)
            IoSeamArm(kIoAny, killAt, kIoKillProcess);
        int ok = step.insert ? tree.Insert(step.keys[0].c_str(), SweepValue(step.keys[0])) : tree.Commit();
        *accesses = IoSeamCount(kIoAny);
        return ok == 1 && tree.Commit() == 1 && !ErrorPending();  // an insertion stays
    };
    int64_t killPoints = 0;
    int maxDepth = 0;
    int depth = 0;
    for (size_t n = 0; n < script.steps.size(); ++n) {
        const SweepStep& step = script.steps[n];
        const std::string before = TempDir::Slurp(path);
        int64_t accesses = 0;
        ASSERT_TRUE(runStep(step, 0, &accesses)) << "the step on " << step.keys[0];
        const std::string after = TempDir::Slurp(path);
        for (int64_t k = 1 + static_cast<int64_t>(n) % kSweepStride; k <= accesses; k += kSweepStride) {
            TempDir::Spit(path, before);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                int64_t unused;
                runStep(step, k, &unused);
                _exit(1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ++killPoints;
            CheckKilledTree(TempDir::Slurp(path), present, step.keys);
            gError.Clear();
            if (HasFailure()) {
                ADD_FAILURE() << "killed at access " << k << " of the step on " << step.keys[0];
                return;
            }
        }
        TempDir::Spit(path, after);
        for (const std::string& key : step.keys) {
            if (step.insert)
                present.insert(key);
            else
                present.erase(key);
        }
        TreeFile f(path);
        DVDiskTree tree(&f.stream, 0, 1);
        depth = 0;
        for (int32_t p = tree.GetRootPosition(); p != -1; ++depth) {
            DVDiskNode node;
            ASSERT_TRUE(tree.ReadNodeAt(p, node));
            p = node.link[0];
        }
        maxDepth = std::max(maxDepth, depth);
    }
    TreeFile f(path);
    DVDiskTree tree(&f.stream, 0, 1);
    EXPECT_EQ(CheckShape(tree), static_cast<int>(present.size()));
    EXPECT_EQ(maxDepth, 3);
    EXPECT_EQ(depth, 2);
    RecordProperty("KillPoints", static_cast<int>(killPoints));
    printf("b-tree kill sweep: %lld kill points\n", static_cast<long long>(killPoints));
}

// Several processes inserting into one tree at once: every key ends up there, in a sound tree.
TEST_F(DiskTreeTest, ProcessesInsertingAtOnce)
{
    {
        TreeFile f(path, true);
        DVDiskTree tree(&f.stream, 0, 50);
    }
    constexpr int kProcs = 4, kKeys = 150;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            {
                TreeFile f(path);
                DVDiskTree tree(&f.stream, 0, 1);
                for (int i = 0; i < kKeys; ++i) {
                    char key[20];
                    snprintf(key, sizeof key, "%03d-%d", i, p);
                    if (tree.Insert(key, p * 1000 + i) != 1)
                        ++bad;
                    if (i % 10 == 9 && tree.Commit() != 1)
                        ++bad;
                }
                bad += ErrorPending() ? 1 : 0;
            }
            _exit(bad == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TreeFile f(path);
    DVDiskTree tree(&f.stream, 0, 1);
    EXPECT_EQ(AllEntries(tree).size(), static_cast<size_t>(kProcs * kKeys));
    EXPECT_EQ(CheckShape(tree), kProcs * kKeys);
}

}  // namespace
