/*
 * Exercises DVIndexedCol, a collection that keeps its items in a ring and reaches them by position
 * through an index that BuildIndex makes and any change of membership drops. The Col subclass
 * stores small integers as item data and logs the DeleteData, Selected and Deselected hooks. It
 * can also reverse the index in Sort, so tests check order, deletions and hook calls by value. The
 * IndCol fixture clears gError and ZZstatus before each test and checks after it that ZZstatus is
 * still zero. Other tests cover a pending error code, items linked elsewhere, selection, the
 * functor walk, out-of-memory reporting, reference-counted items and registration with the
 * runtime.
 */
#include "framework/indcol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "support/capture_console.h"

namespace {

// Items carry small integers as data; the hooks are logged.
struct Col : DVIndexedCol {
    // Data of each item handed to DeleteData, in call order; the RemoveRange cases compare it with
    // the values they expect gone.
    std::vector<intptr_t> deleted;
    // Selected and Deselected calls as "+pos" and "-pos", so a test sees both the order of the
    // hook calls and their positions.
    std::vector<std::string> hooks;
    bool reverse = false;
    void DeleteData(void* d) override { deleted.push_back(reinterpret_cast<intptr_t>(d)); }
    void Selected(int pos) override { hooks.push_back("+" + std::to_string(pos)); }
    void Deselected(int pos) override { hooks.push_back("-" + std::to_string(pos)); }
    // Reverses only the index array in place; the ring keeps append order, which is why clearing
    // kSortOnBuild gives 1..5 back in the sort test.
    void Sort() override
    {
        if (reverse && IndexArray())
            std::reverse(IndexArray(), IndexArray() + Count());
    }
    // Clear runs here, while the Col part still exists, so the DeleteData override still records
    // the remaining items; from the base destructor the override would no longer be called.
    ~Col() override { Clear(); }

    // Wraps v as the item's data and appends it, expecting status zero.
    DVItemOnCol* Add(intptr_t v)
    {
        auto* item = new DVItemOnCol(reinterpret_cast<void*>(v));
        EXPECT_EQ(Append(item), 0);
        return item;
    }
    // The data in index order (builds the index).
    std::vector<intptr_t> Values()
    {
        // Rebuilding first makes DataAt positions follow the current index, including any Sort
        // done on build.
        EXPECT_EQ(BuildIndex(), 0);
        std::vector<intptr_t> out;
        for (int i = 0; i < Count(); ++i) {
            void* d = nullptr;
            EXPECT_TRUE(DataAt(&d, i));
            out.push_back(reinterpret_cast<intptr_t>(d));
        }
        return out;
    }
};

using V = std::vector<intptr_t>;

struct IndCol : ::testing::Test {
    void SetUp() override
    {
        // A code left in gError makes later calls fail (see NothingChangesWhileACodeIsPending), so
        // each test starts with none.
        gError.Clear();
        ZZstatus = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(ZZstatus, 0) << "an object was destroyed while still linked";
        gError.Clear();
        ZZstatus = 0;
    }
};

// With no items BuildIndex succeeds but keeps no index. DataAt fails and leaves its out value
// alone, which is why d starts at a non-null value.
TEST_F(IndCol, EmptyCollection)
{
    Col c;
    EXPECT_EQ(c.BuildIndex(), 0);
    EXPECT_FALSE(c.HasIndex());
    EXPECT_EQ(c.ItemAt(0), nullptr);
    void* d = &c;
    EXPECT_FALSE(c.DataAt(&d, 0));
    EXPECT_EQ(d, &c);
    EXPECT_EQ(c.RemoveRange(0, 0), 0);
    EXPECT_EQ(c.Next(), nullptr);
    EXPECT_EQ(c.FirstSelected(), nullptr);
}

TEST_F(IndCol, AppendAndInsertKeepTheOrder)
{
    Col c;
    c.Add(1);   // X
    DVItemOnCol* y = c.Add(2);
    DVItemOnCol* z = c.Add(3);
    EXPECT_EQ(c.Values(), (V{1, 2, 3}));
    // InsertAfter(y) puts 4 between 2 and 3; inserting after z, the last item, makes the new item
    // the last one in the ring.
    EXPECT_EQ(c.InsertAfter(new DVItemOnCol(reinterpret_cast<void*>(4)), y), 0);
    EXPECT_FALSE(c.HasIndex()) << "a change of membership drops the index";
    EXPECT_EQ(c.Values(), (V{1, 2, 4, 3}));
    EXPECT_EQ(c.InsertAfter(new DVItemOnCol(reinterpret_cast<void*>(5)), z), 0);
    EXPECT_EQ(c.Values(), (V{1, 2, 4, 3, 5}));
    EXPECT_EQ(c.aZZcDVIndexedCollect->Data, reinterpret_cast<void*>(5)) << "the new last item";
    // ItemAt accepts only 0..Count()-1; with five items both 5 and -1 give null.
    EXPECT_EQ(c.ItemAt(5), nullptr);
    EXPECT_EQ(c.ItemAt(-1), nullptr);

    // The cursor walks the index and stays at the end.
    c.ResetCursor();
    int n = 0;
    while (c.Next())
        ++n;
    EXPECT_EQ(n, 5);
    EXPECT_EQ(c.Next(), nullptr);
    // Next advances the cursor before reading: the failing call after five items leaves it at 5,
    // one past the last, and from SetCursor(2) it returns position 3.
    EXPECT_EQ(c.GetCursor(), 5);
    c.SetCursor(2);
    EXPECT_EQ(c.Next(), c.ItemAt(3));
}

// Each case starts from items 1..5 with a built index. Accepted ranges have a non-negative first
// and n with first + n at most 5, so (5,0) passes while (3,3), (-1,2), (6,0) and (1,-1) give
// kErrInternal and delete nothing.
TEST_F(IndCol, RemoveRangeOnFiveItems)
{
    struct {
        int first, n;
        int32_t code;
        V left;
        V deleted;
    } cases[] = {
        {1, 2, 0, {1, 4, 5}, {2, 3}},
        {0, 5, 0, {}, {1, 2, 3, 4, 5}},
        {4, 1, 0, {1, 2, 3, 4}, {5}},
        {0, 0, 0, {1, 2, 3, 4, 5}, {}},   // an empty range deletes nothing
        {2, 0, 0, {1, 2, 3, 4, 5}, {}},
        {5, 0, 0, {1, 2, 3, 4, 5}, {}},
        {3, 3, kErrInternal, {1, 2, 3, 4, 5}, {}},
        {-1, 2, kErrInternal, {1, 2, 3, 4, 5}, {}},
        {6, 0, kErrInternal, {1, 2, 3, 4, 5}, {}},
        {1, -1, kErrInternal, {1, 2, 3, 4, 5}, {}},
    };
    for (const auto& k : cases) {
        Col c;
        for (int v = 1; v <= 5; ++v)
            c.Add(v);
        ASSERT_EQ(c.BuildIndex(), 0);
        EXPECT_EQ(c.RemoveRange(k.first, k.n), k.code) << k.first << "," << k.n;
        EXPECT_FALSE(c.HasIndex()) << "dropped also when refused";
        // A refused range leaves its code pending; clearing it lets Values rebuild the index,
        // which would otherwise fail with that code.
        gError.Clear();
        EXPECT_EQ(c.deleted, k.deleted) << k.first << "," << k.n;
        EXPECT_EQ(c.Count(), static_cast<int32_t>(k.left.size()));
        EXPECT_EQ(c.Values(), k.left) << k.first << "," << k.n;
    }
}

// While gError holds a code, Append, InsertAfter, RemoveRange and BuildIndex return it without
// acting, though RemoveRange still drops the index.
TEST_F(IndCol, NothingChangesWhileACodeIsPending)
{
    Col c;
    DVItemOnCol* a = c.Add(1);
    ASSERT_EQ(c.BuildIndex(), 0);
    gError.SetCode(kErrIO);
    auto* b = new DVItemOnCol;
    EXPECT_EQ(c.Append(b), kErrIO);
    EXPECT_EQ(c.InsertAfter(b, a), kErrIO);
    EXPECT_EQ(c.RemoveRange(0, 1), kErrIO);
    EXPECT_FALSE(c.HasIndex());
    EXPECT_EQ(c.BuildIndex(), kErrIO);
    EXPECT_FALSE(c.HasIndex());
    EXPECT_EQ(c.Count(), 1);
    // b never got linked, so the test deletes it itself once the code is cleared.
    EXPECT_EQ(b->aZZfDVIndexedCollect, nullptr);
    gError.Clear();
    delete b;
}

// Appending an item still linked into c sets kZZnotDisconnected and leaves both counts unchanged;
// ZZstatus is reset so TearDown does not report it.
TEST_F(IndCol, AnItemStillLinkedIsRefused)
{
    Col c, d;
    DVItemOnCol* a = c.Add(1);
    EXPECT_EQ(d.Append(a), 0);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(c.Count(), 1);
    ZZstatus = 0;
}

TEST_F(IndCol, SelectionCountsHooksAndLastSelected)
{
    Col c;
    for (int v = 0; v < 5; ++v)
        c.Add(v);
    // Select needs a built index; before BuildIndex it changes nothing.
    c.Select(0, 1);
    EXPECT_EQ(c.SelectedCount(), 0) << "nothing without an index";
    ASSERT_EQ(c.BuildIndex(), 0);

    // Selecting 1..2 twice calls Selected only for items not yet selected, so each position shows
    // up once.
    c.Select(1, 2);
    c.Select(1, 2);
    EXPECT_EQ(c.hooks, (std::vector<std::string>{"+1", "+2"}));
    EXPECT_EQ(c.SelectedCount(), 2);
    // LastSelected gives the position of the latest selection, 2, and -1 once that item is
    // deselected.
    EXPECT_EQ(c.LastSelected(), 2);
    c.Deselect(2, 1);
    EXPECT_EQ(c.LastSelected(), -1);
    EXPECT_EQ(c.SelectedCount(), 1);

    c.hooks.clear();
    // Ranges starting below zero, running past the end (4 plus 2 over five items), empty or of
    // negative length are ignored whole by all three calls.
    for (auto r : {std::pair{-1, 2}, {4, 2}, {0, 0}, {2, -3}}) {
        c.Select(r.first, r.second);
        c.Deselect(r.first, r.second);
        c.ToggleSelect(r.first, r.second);
    }
    EXPECT_TRUE(c.hooks.empty());
    EXPECT_EQ(c.SelectedCount(), 1);

    // ToggleSelect flips each of 0..3: 0, 2 and 3 become selected and 1 is deselected, so three
    // are selected and 3 is the last.
    c.ToggleSelect(0, 4);   // 1 was selected
    EXPECT_EQ(c.hooks, (std::vector<std::string>{"+0", "-1", "+2", "+3"}));
    EXPECT_EQ(c.SelectedCount(), 3);
    EXPECT_EQ(c.LastSelected(), 3);
    EXPECT_TRUE(c.IsSelected(0));
    EXPECT_FALSE(c.IsSelected(1));

    std::vector<int> visited;
    int pos = -9;
    // pos starts at a junk value to show that FirstSelected sets it; NextSelected goes on from the
    // position held in pos.
    for (DVItemOnCol* it = c.FirstSelected(&pos); it; it = c.NextSelected(&pos)) {
        EXPECT_EQ(it, c.ItemAt(pos));
        visited.push_back(pos);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 2, 3}));

    // The selection survives a change of membership; removing a selected item lowers the count.
    c.Remove(c.ItemAt(2));
    EXPECT_EQ(c.SelectedCount(), 2);
    EXPECT_EQ(c.deleted, (V{2}));
    ASSERT_EQ(c.BuildIndex(), 0);
    EXPECT_TRUE(c.IsSelected(0));
    EXPECT_TRUE(c.IsSelected(2)) << "the item of value 3 moved up";
    // Position 0 holds a selected item, so the count drops to one.
    c.RemoveRange(0, 1);
    EXPECT_EQ(c.SelectedCount(), 1);
    ASSERT_EQ(c.BuildIndex(), 0);
    c.DeselectAll();
    EXPECT_EQ(c.SelectedCount(), 0);
}

// ForEachSelected returns zero when Apply stops it early and non-zero when every selected item was
// applied.
TEST_F(IndCol, ForEachSelectedStopsWhenTheFunctorSaysSo)
{
    struct StopAtSecond : DVItemFunctor {
        int applied = 0;
        int stopAt = 2;
        // Returns zero on the stopAt-th call, so with stopAt 2 only two of the three selected
        // items are visited.
        uint8_t Apply(DVItemOnCol*) override { return ++applied != stopAt; }
    };
    Col c;
    for (int v = 0; v < 5; ++v)
        c.Add(v);
    ASSERT_EQ(c.BuildIndex(), 0);
    c.Select(1, 3);
    StopAtSecond f;
    EXPECT_EQ(c.ForEachSelected(f), 0);
    EXPECT_EQ(f.applied, 2);
    StopAtSecond all;
    all.stopAt = 99;
    EXPECT_NE(c.ForEachSelected(all), 0);
    EXPECT_EQ(all.applied, 3);
}

// Sort runs in BuildIndex only while kSortOnBuild is set. Appending 5 and rebuilding gives 5..1,
// and clearing the flag restores the ring order 1..5.
TEST_F(IndCol, SortReordersTheIndexNotTheRing)
{
    Col c;
    for (int v = 1; v <= 4; ++v)
        c.Add(v);
    c.reverse = true;
    EXPECT_EQ(c.Values(), (V{1, 2, 3, 4})) << "no sort unless flagged";
    c.SetFlags(DVIndexedCol::kSortOnBuild);
    EXPECT_EQ(c.Values(), (V{4, 3, 2, 1}));
    c.Add(5);
    EXPECT_EQ(c.Values(), (V{5, 4, 3, 2, 1}));
    c.SetFlags(0);
    EXPECT_EQ(c.Values(), (V{1, 2, 3, 4, 5}));
}

// ZZfailAllocAfter(1) makes an allocation fail, so BuildIndex returns kErrOutOfMemory and keeps no
// index. With the debug level high the failure is written to the captured console.
TEST_F(IndCol, BuildIndexOutOfMemoryIsReported)
{
    CaptureConsole console;
    int32_t level = GetDebugLevel();
    SetDebugLevel(kDebugHigh);
    Col c;
    c.Add(1);
    ZZfailAllocAfter(1);
    EXPECT_EQ(c.BuildIndex(), kErrOutOfMemory);
    ZZfailAllocAfter(0);
    EXPECT_FALSE(c.HasIndex());
    EXPECT_NE(console.Text().find("(Pkg#21003)File#24"), std::string::npos) << console.Text();
    gError.Clear();
    SetDebugLevel(level);
    // Sets the global console and error sinks to null before the capture goes out of scope.
    gConsoleIO = gErrorSink = nullptr;
}

// Each RefCntObj item holds one reference to the shared data: two items give RefCnt 2, and the
// handle from RefAt adds a third while it lives. Removing an item drops one, and Clear releases
// the last, so the Shared destructor brings alive to 0.
TEST_F(IndCol, RefCntObjItemsHoldAReferenceEach)
{
    struct Shared : DVRefCntData {
        int* alive;
        explicit Shared(int* a) : alive(a) { ++*alive; }
        ~Shared() override { --*alive; }
    };
    int alive = 0;
    {
        DVRefCntObjCol col;
        Shared* s = new Shared(&alive);
        col.Append(new DVItemOnCol(new RefCntObj(s)));
        col.Append(new DVItemOnCol(new RefCntObj(s)));
        ASSERT_EQ(col.BuildIndex(), 0);
        EXPECT_EQ(s->RefCnt, 2);
        {
            RefCntObj h = col.RefAt(1);
            EXPECT_EQ(h.Get(), s);
            EXPECT_EQ(s->RefCnt, 3);
        }
        // A position past the end gives an empty handle.
        EXPECT_EQ(col.RefAt(2).Get(), nullptr);
        col.Remove(col.ItemAt(0));
        EXPECT_EQ(s->RefCnt, 1);
        EXPECT_EQ(alive, 1);
        col.Clear();
        EXPECT_EQ(alive, 0);
    }
}

// After RegisterIndexedColClasses and ZZstartUp, type codes 29 and 30 have class operations and a
// non-empty native layout, and an indexed collection reports 29.
TEST_F(IndCol, RegisteredWithTheRuntime)
{
    RegisterIndexedColClasses();
    ZZstartUp();
    for (int k : {29, 30}) {
        EXPECT_NE(ZZclassOpsOf(k), nullptr) << k;
        EXPECT_GT(ZZnativeLayoutOf(k).size, 0) << k;
    }
    DVIndexedCol col;
    int type = -1;
    col.GetZZType(&type);
    EXPECT_EQ(type, 29);
}

}  // namespace
