// Every class of the shape base written as an object image and read back, binary and ASCII: the
// collection's ring and count, the child tree, the graph links, the line's points, marks and pen;
// run-time state (selection, marks, filter) is not stored.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "framework/persist_glue.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "shapes/graph.h"
#include "shapes/line.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"

namespace {

// The five image roots are built here: a collection holding a line and a label, with the label
// also made the line's child, plus two nodes joined by an edge and a second edge that loops from
// n1 back to n1. The line's Selected and the label's Marked are set to 1 so that Check can expect
// 0 after reading.
struct ShapeImages : ::testing::Test {
    void SetUp() override
    {
        // Shape classes are registered and ZZstartUp runs before any shape is built. ZZstatus is
        // then cleared, so the zero that Check expects at its end reflects only this test.
        RegisterShapeClasses();
        ZZstartUp();
        ZZstatus = 0;
        gError.Clear();
        col = new DVShapeCollection;
        line = new DVLineShape(DVWPoint(-100, 200), DVWPoint(3000, 4000), nullptr);
        line->SetPenWidth(3);
        line->SetPenColor(kColorBlue);
        line->AdornOrg = kAdornCircle;
        line->AdornEnd = kAdornBarbed | kAdornFilled;
        line->Selected = 1;
        label = new DVShape;
        label->Tag = kShapeTagLabel;
        label->ShapeAttr = kShapeHidden;
        label->Marked = 1;
        col->Add(line);
        col->Add(label);
        // The label is both a collection member and the line's child. Check expects GetParent,
        // FindChild and GetCollection all to point at the objects that were read back.
        line->AddChild(label);
        n1 = new DVNode;
        n2 = new DVNode;
        edge = new DVEdge;
        loop = new DVEdge;
        edge->Connect(n1, n2);
        loop->Connect(n1, n1);
    }
    void TearDown() override
    {
        ZZstatus = 0;
        gError.Clear();
    }
    // Edges are disconnected and the collection is detached before any of the five objects is
    // deleted. The same order serves both for the originals after writing and for the read copies
    // in Check.
    static void Free(DVShapeCollection* c, DVNode* a, DVNode* b, DVEdge* e, DVEdge* l)
    {
        e->Disconnect();
        l->Disconnect();
        c->DetachAll();
        delete c;
        delete a;
        delete b;
        delete e;
        delete l;
    }
    // in holds the read roots in the order they were written: collection, node, node, edge, edge.
    // Check compares every stored value with SetUp's and then frees the copies.
    void Check(void** in)
    {
        auto* c = static_cast<DVShapeCollection*>(in[0]);
        auto* a = static_cast<DVNode*>(in[1]);
        auto* b = static_cast<DVNode*>(in[2]);
        auto* e = static_cast<DVEdge*>(in[3]);
        auto* l = static_cast<DVEdge*>(in[4]);
        ASSERT_TRUE(c && a && b && e && l);
        EXPECT_EQ(c->NumShapes, 2);
        // Both collection members are read back, but NumSelected is 0 even though the line was
        // written with Selected set to 1.
        EXPECT_EQ(c->NumSelected, 0);
        DVShape* first = c->GetFirst();
        DVShape* second = c->GetLast();
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->IsA(kClsLineShape));
        EXPECT_TRUE(first->IsA(kClsShape));
        EXPECT_FALSE(second->IsA(kClsLineShape));
        auto* rl = static_cast<DVLineShape*>(first);
        EXPECT_EQ(rl->Origin, DVWPoint(-100, 200));
        EXPECT_EQ(rl->End, DVWPoint(3000, 4000));
        EXPECT_EQ(rl->AdornOrg, kAdornCircle);
        EXPECT_EQ(rl->AdornEnd, kAdornBarbed | kAdornFilled);
        EXPECT_EQ(rl->LnTl.GetPen().width, 3);
        EXPECT_EQ(rl->LnTl.GetPen().color, kColorBlue);
        EXPECT_EQ(rl->Selected, 0);
        EXPECT_EQ(second->Tag, kShapeTagLabel);
        EXPECT_EQ(second->ShapeAttr, kShapeHidden);
        EXPECT_EQ(second->Marked, 0);
        EXPECT_EQ(second->GetParent(), first);
        EXPECT_EQ(first->FindChild(kShapeTagLabel), second);
        EXPECT_EQ(second->GetCollection(), c);
        EXPECT_EQ(e->GetFrom(), a);
        EXPECT_EQ(e->GetTo(), b);
        EXPECT_EQ(l->GetFrom(), a);
        EXPECT_EQ(l->aZZyDVGraph, nullptr);
        // The node's ring came back whole: newest edge first.
        DVGraphOrg::Iterator it(DVGraph, a);
        EXPECT_EQ(it.Next(), l);
        EXPECT_EQ(it.Next(), e);
        EXPECT_EQ(it.Next(), nullptr);
        Free(c, a, b, e, l);
        // ZZstatus is checked after Free, so an error raised while disconnecting or deleting the
        // read objects also fails the test.
        EXPECT_EQ(ZZstatus, 0);
    }

    DVShapeCollection* col = nullptr;
    DVLineShape* line = nullptr;
    DVShape* label = nullptr;
    DVNode* n1 = nullptr;
    DVNode* n2 = nullptr;
    DVEdge* edge = nullptr;
    DVEdge* loop = nullptr;
    // These class names are written alongside the roots, index by index, so their order must match
    // every roots array.
    const char* names[5] = {"DVShapeCollection", "DVNode", "DVNode", "DVEdge", "DVEdge"};
};

TEST_F(ShapeImages, BinaryRoundTrip)
{
    void* roots[5] = {col, n1, n2, edge, loop};
    DVMemStream s;
    // The first argument is 0 here and 1 in AsciiRoundTrip; those are the two forms this file
    // covers.
    ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, 5, roots, names), 0);
    // The originals are freed before reading, so Check can only pass on what the image itself
    // carried.
    Free(col, n1, n2, edge, loop);
    // The stream is rewound to its start, because writing left its position at the end.
    s.SetPosition(0, SEEK_SET);
    void* in[5] = {};
    // The reader fills inNames with the class name of each root it restores.
    const char* inNames[5] = {};
    ASSERT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, 5, in, inNames), 0);
    EXPECT_STREQ(inNames[0], "DVShapeCollection");
    Check(in);
}

TEST_F(ShapeImages, AsciiRoundTrip)
{
    void* roots[5] = {col, n1, n2, edge, loop};
    // A temporary file serves as the file medium; it is rewound before reading and closed once the
    // roots are read.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteObjectImage(1, kImageMediumFile, 1, f, 5, roots, names), 0);
    Free(col, n1, n2, edge, loop);
    std::rewind(f);
    void* in[5] = {};
    const char* inNames[5] = {};
    ASSERT_EQ(ReadObjectImage(1, kImageMediumFile, 1, f, 5, in, inNames), 0);
    std::fclose(f);
    Check(in);
}

}  // namespace
