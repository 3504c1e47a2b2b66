// The framework's persistent classes under the runtime: registration, recorded layouts, the
// class-kind tests and the organisations' refusals.
#include <gtest/gtest.h>

#include "framework/dialog.h"
#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "framework/shptool.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"

namespace {

struct PersistGlue : ::testing::Test {
    void SetUp() override
    {
        RegisterFrameworkClasses();
        ZZstartUp();
        ZZstatus = 0;
    }
    void TearDown() override { ZZstatus = 0; }
};

TEST_F(PersistGlue, ClassesAreRegisteredUnderTheirIndices)
{
    struct { const char* name; int index; } rows[] = {
        {"DVDrawingSpec", 15}, {"DVEventHandler", 16}, {"DVTextTool", 21}, {"DVTextToolData", 22},
        {"DVSolidTool", 23},   {"DVSolidToolData", 24}, {"DVLineTool", 25}, {"DVLineToolData", 26},
        {"DVWRect", 27},       {"DVWPoint", 28},
    };
    for (auto& r : rows) {
        EXPECT_EQ(ZZtypeCode(ZZclassTable, r.name), r.index) << r.name;
        EXPECT_NE(ZZclassOpsOf(r.index), nullptr) << r.name;
        EXPECT_GT(ZZnativeLayoutOf(r.index).size, 0) << r.name;
    }
}

TEST_F(PersistGlue, KindTestsFollowTheInheritanceEntries)
{
    EXPECT_EQ(IsKindOf(54, 49), 1);   // a rectangle shape is a shape, through three bases
    EXPECT_EQ(IsKindOf(46, 43), 1);   // an arc is a pie is an oval
    EXPECT_EQ(IsKindOf(32, 67), 1);   // the self link's first base is the edge
    EXPECT_EQ(IsKindOf(54, 27), 0);
    EXPECT_EQ(IsKindOf(27, 27), 1);
    EXPECT_EQ(IsKindOf(54, -1), 0);
    DVEventHandler h;
    EXPECT_EQ(ClassIndexOf(16, &h), 16);
    EXPECT_EQ(ObjIsKindOf(16, 16, &h), 1);
    DVWRect r;
    EXPECT_EQ(ObjIsKindOf(16, 27, &r), 0);
}

TEST_F(PersistGlue, AHandlerAlreadyInTheTreeIsNotAddedTwice)
{
    DVEventHandler a, b, child;
    a.AddChild(&child);
    b.AddChild(&child);
    EXPECT_EQ(child.GetParent(), &a);
    EXPECT_EQ(b.CountChildren(), 0);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    a.RemoveChild(&child);
}

}  // namespace
