/*
 * Checks the intrusive count of DVRefCntData as RefCntObj handles keep it: copying or assigning a
 * handle raises RefCnt, dropping a handle lowers it, and the last drop deletes the object through
 * its virtual destructor. Counted tallies live objects and destructor calls in statics that the
 * fixture resets, so a test can see each object destroyed exactly once.
 */
#include "foundation/refcnt.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/assign_to_itself.h"
#include "support/capture_console.h"

namespace {

// Counts live objects and destructor calls of the most derived class.
struct Counted : DVRefCntData {
    static int live;
    static int destroyed;
    Counted() { ++live; }
    // Copies through the base copy constructor, and CopiedDataStartsUnshared shows that this
    // leaves the new object's count at 0 rather than the source's count.
    Counted(const Counted& o) : DVRefCntData(o) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() override
    {
        --live;
        ++destroyed;
    }
    // These are fixed values so the Dump line can be checked: 42 and -3 print as 000042 and -0003.
    int32_t ObjId() override { return 42; }
    int16_t ObjType() override { return -3; }
};
int Counted::live = 0;
int Counted::destroyed = 0;

struct RefCntTest : ::testing::Test {
    void SetUp() override { Counted::live = Counted::destroyed = 0; }
};

TEST_F(RefCntTest, HandlesKeepTheCountAndLastOneDeletes)
{
    {
        RefCntObj a(new Counted);
        DVRefCntData* p = a.Get();
        EXPECT_EQ(p->RefCnt, 1);
        {
            RefCntObj b(a);
            RefCntObj c;
            c = b;
            EXPECT_EQ(p->RefCnt, 3);
            AssignToItself(c);
            EXPECT_EQ(p->RefCnt, 3);
        }
        EXPECT_EQ(p->RefCnt, 1);
        a = p;  // the object already held, count 1: stays alive
        EXPECT_EQ(p->RefCnt, 1);
        EXPECT_EQ(Counted::live, 1);

        a = new Counted;  // the old object goes, the new one is held
        EXPECT_EQ(Counted::destroyed, 1);
        // Assigning null drops the last reference and deletes the second object.
        a = static_cast<DVRefCntData*>(nullptr);
        EXPECT_EQ(Counted::destroyed, 2);
        EXPECT_EQ(a.Get(), nullptr);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(Counted::destroyed, 2);  // exactly once each

    // Empty handles copy, assign and die without touching anything.
    RefCntObj none;
    RefCntObj other(none);
    other = none;
    EXPECT_EQ(other.Get(), nullptr);
}

TEST_F(RefCntTest, CopiedDataStartsUnshared)
{
    RefCntObj a(new Counted);
    Counted copy(*static_cast<Counted*>(a.Get()));
    EXPECT_EQ(copy.RefCnt, 0);
    copy = *static_cast<Counted*>(a.Get());
    EXPECT_EQ(copy.RefCnt, 0);
    EXPECT_EQ(a.Get()->RefCnt, 1);
}

TEST_F(RefCntTest, DumpLine)
{
    CaptureConsole console;
    DVRefCntData* plain = new DVRefCntData;
    {
        RefCntObj h1(plain), h2(plain), h3(plain);
        plain->Dump();
        char expected[128];
        // The expected form is the address in at least eight hex digits, then the count in three
        // digits, ObjId in six and ObjType in five.
        snprintf(expected, sizeof expected, "DVRefCntData: (0x%08lX) RefCnt=003, ObjId=000000, ObjType=00000 ",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(plain)));
        EXPECT_EQ(console.Text(), expected);
    }
    console.Clear();
    Counted c;
    c.Dump();
    EXPECT_NE(console.Text().find("RefCnt=000, ObjId=000042, ObjType=-0003 "), std::string::npos);
}

}  // namespace
