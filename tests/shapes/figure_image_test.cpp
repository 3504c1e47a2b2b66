// Every rectangle-bounded, pixmap, compound, point-list and fixed-outline shape class written as
// an object image and read back, binary and ASCII: geometry, angles, percentages, anchors,
// vertices and shared tools survive.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "framework/persist_glue.h"
#include "shape_fixture.h"
#include "shapes/absrect.h"
#include "shapes/cmpshp.h"
#include "shapes/fstpgon.h"
#include "shapes/pixshp.h"
#include "shapes/polypnt.h"

namespace {

// There is one root per class. kNames must match the order of roots, because each root is written
// under its name and its type code is checked against that name after reading.
constexpr int kRoots = 15;
const char* const kNames[kRoots] = {"DVRectShape",     "DVSquareShape",   "DVOvalShape",      "DVCircleShape",
                                    "DVPieShape",      "DVArcShape",      "DVRoundRectShape", "DVPixShape",
                                    "DVCompoundShape", "DVPolyLineShape", "DVPolygonShape",   "DVFstPgonShape",
                                    "DVAbsRectShape",  "DVSldRectShape",  "DVPolyPntShape"};

struct FigureImages : ShapeWindowTest {
    void Make()
    {
        // One solid tool is shared by several shapes. Check expects the rectangle, the square and
        // the DVSldRectShape to still point at a single tool data after reading.
        DVSolidTool t;
        t.SetBrushColor(kColorCyan);
        t.SetPenWidth(3);
        roots[0] = new DVRectShape(DVWRect(10, 20, 300, 400), &t);
        roots[1] = new DVSquareShape(DVWRect(0, 0, 500, 500), &t);
        roots[2] = new DVOvalShape(DVWRect(-100, -200, 100, 200), nullptr);
        roots[3] = new DVCircleShape(DVWRect(0, 0, 700, 700), nullptr);
        // Check expects these angles back negated: -0.5 and -2.5 here, and 1.0 and -3.0 for the
        // arc.
        roots[4] = new DVPieShape(DVWRect(0, 0, 2000, 1000), 0.5, 2.5, nullptr);
        roots[5] = new DVArcShape(DVWRect(0, 0, 2000, 1000), -1.0, 3.0, nullptr);
        // 10 and 90 come back as the horizontal and vertical oval percentages.
        roots[6] = new DVRoundRectShape(DVWRect(0, 0, 2000, 1000), nullptr, 10, 90);
        // Pixmap id 42 with justify 5. Check expects the id and location back with no pixmap data
        // loaded.
        auto* pix = new DVPixShape(DVWPoint(1000, 2000), 42u);
        pix->SetJustify(5);
        roots[7] = pix;
        auto* c = new DVCompoundShape;
        c->AddShape(new DVRectShape(DVWRect(0, 0, 10, 10), &t));
        c->AddShape(new DVOvalShape(DVWRect(20, 20, 40, 40), nullptr));
        roots[8] = c;
        auto* line = new DVPolyLineShape;
        const DVWPoint pts[] = {{0, 0}, {1000, 500}, {2000, 0}};
        line->SetPoints(3, pts);
        line->SetSmoothness(1);
        line->SetPenColor(kColorRed);
        roots[9] = line;
        // Built from the line with the flag true. Check expects its three points and the line's
        // red pen in its solid tool.
        auto* gon = new DVPolygonShape(*line, true);
        gon->SetInEdit(1);
        roots[10] = gon;
        roots[11] = new DVFstPgonShape(DVWRect(5, 6, 7, 8), &t);
        roots[12] = new DVAbsRectShape(DVWRect(1, 2, 3, 4));
        roots[13] = new DVSldRectShape(DVWRect(5, 6, 7, 8), &t);
        auto* bare = new DVPolyPntShape;
        bare->SetPoints(3, pts);
        roots[14] = bare;
        // Tag and ShapeAttr are DVShape fields. Setting them on the first root shows that base
        // fields survive the round trip.
        static_cast<DVShape*>(roots[0])->Tag = 30011;
        static_cast<DVShape*>(roots[0])->ShapeAttr = 1;
    }
    // Deletes each slot through DVShape. A slot left null is harmless to delete.
    void Free(void** set)
    {
        for (int i = 0; i < kRoots; ++i)
            delete static_cast<DVShape*>(set[i]);
    }
    // Casts a read-back root to its concrete class. A null result fails the test with the class
    // name, and the null is returned to the caller.
    template <class T> T* As(void** set, int i)
    {
        auto* s = dynamic_cast<T*>(static_cast<DVShape*>(set[i]));
        EXPECT_NE(s, nullptr) << kNames[i];
        return s;
    }
    void Check(void** in)
    {
        for (int i = 0; i < kRoots; ++i) {
            ASSERT_NE(in[i], nullptr) << kNames[i];
            int code = 0;
            // The type code of the object read back must equal the class table's code for the name
            // it was written under.
            static_cast<DVShape*>(in[i])->GetZZType(&code);
            EXPECT_EQ(code, ZZtypeCode(ZZclassTable, kNames[i])) << kNames[i];
        }
        auto* rect = As<DVRectShape>(in, 0);
        EXPECT_EQ(rect->MathRect, DVWRect(10, 20, 300, 400));
        EXPECT_EQ(rect->Tag, 30011);
        EXPECT_EQ(rect->ShapeAttr, 1u);
        EXPECT_EQ(rect->SldTl.GetBrush().color, kColorCyan);
        EXPECT_EQ(rect->SldTl.GetPen().width, 3);
        // The same data pointer on the rectangle and the square means the shared tool was read
        // once and referenced twice.
        EXPECT_EQ(rect->SldTl.GetData(), As<DVSquareShape>(in, 1)->SldTl.GetData()) << "still shared";
        EXPECT_EQ(As<DVOvalShape>(in, 2)->MathRect, DVWRect(-100, -200, 100, 200));
        EXPECT_EQ(As<DVCircleShape>(in, 3)->MathRect, DVWRect(0, 0, 700, 700));
        auto* pie = As<DVPieShape>(in, 4);
        EXPECT_DOUBLE_EQ(pie->GetStartAngle(), -0.5);
        EXPECT_DOUBLE_EQ(pie->GetStopAngle(), -2.5);
        auto* arc = As<DVArcShape>(in, 5);
        EXPECT_DOUBLE_EQ(arc->GetStartAngle(), 1.0);
        EXPECT_DOUBLE_EQ(arc->GetStopAngle(), -3.0);
        EXPECT_EQ(arc->SldTl.GetBrush().pat, 1);
        auto* rr = As<DVRoundRectShape>(in, 6);
        EXPECT_EQ(rr->GetOvalHPercent(), 10);
        EXPECT_EQ(rr->GetOvalVPercent(), 90);
        auto* pix = As<DVPixShape>(in, 7);
        EXPECT_EQ(pix->Pixmap.GetId(), 42u);
        EXPECT_EQ(pix->Pixmap.Data, nullptr);
        EXPECT_EQ(pix->GetJustify(), 5u);
        DVWPoint at;
        pix->GetLocation(at);
        EXPECT_EQ(at, DVWPoint(1000, 2000));
        EXPECT_EQ(pix->LayoutValid, 0) << "measures itself on first use";
        auto* c = As<DVCompoundShape>(in, 8);
        EXPECT_EQ(c->ShpCol.NumShapes, 2);
        DVWRect b;
        c->GetBounds(b);
        EXPECT_EQ(b, DVWRect(0, 0, 40, 40));
        ASSERT_NE(c->ShpCol.GetLast(), nullptr);
        EXPECT_TRUE(c->ShpCol.GetLast()->IsA(46));
        auto* line = As<DVPolyLineShape>(in, 9);
        ASSERT_EQ(line->GetPointCount(), 3);
        DVWPoint pts[3];
        line->GetPoints(nullptr, pts);
        EXPECT_EQ(pts[1], DVWPoint(1000, 500));
        EXPECT_EQ(pts[2], DVWPoint(2000, 0));
        EXPECT_EQ(line->IsSmooth(), 1);
        EXPECT_EQ(line->LnTl.GetPen().color, kColorRed);
        auto* gon = As<DVPolygonShape>(in, 10);
        EXPECT_EQ(gon->GetPointCount(), 3);
        EXPECT_EQ(gon->IsInEdit(), 1);
        EXPECT_EQ(gon->SldTl.GetPen().color, kColorRed);
        EXPECT_EQ(As<DVFstPgonShape>(in, 11)->MathRect, DVWRect(5, 6, 7, 8));
        EXPECT_EQ(As<DVAbsRectShape>(in, 12)->MathRect, DVWRect(1, 2, 3, 4));
        EXPECT_EQ(As<DVSldRectShape>(in, 13)->SldTl.GetData(), rect->SldTl.GetData());
        EXPECT_EQ(As<DVPolyPntShape>(in, 14)->GetPointCount(), 3);
    }
    // Root pointers passed to the image functions as void*. They start null so that Free is
    // harmless before Make.
    void* roots[kRoots] = {};
};

TEST_F(FigureImages, BinaryThroughAStream)
{
    Make();
    DVMemStream s;
    // The first argument is 0 here and 1 in the ASCII test. A zero return is required for success.
    ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, kRoots, roots, const_cast<const char**>(kNames)), 0);
    // The originals are freed before reading, so the objects read back cannot share memory with
    // them.
    Free(roots);
    // Rewinds the stream so that reading starts at the beginning of the image.
    s.SetPosition(0, SEEK_SET);
    void* in[kRoots] = {};
    // Receives the name read with each root. The test does not check it.
    const char* names[kRoots] = {};
    ASSERT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, kRoots, in, names), 0);
    Check(in);
    Free(in);
}

TEST_F(FigureImages, AsciiThroughAFile)
{
    Make();
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteObjectImage(1, kImageMediumFile, 1, f, kRoots, roots, const_cast<const char**>(kNames)), 0);
    Free(roots);
    std::rewind(f);
    void* in[kRoots] = {};
    const char* names[kRoots] = {};
    ASSERT_EQ(ReadObjectImage(1, kImageMediumFile, 1, f, kRoots, in, names), 0);
    // The file is closed only after reading. A tmpfile is removed when it is closed.
    std::fclose(f);
    Check(in);
    Free(in);
}

}  // namespace
