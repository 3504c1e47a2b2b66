// Pixmap shapes: the box measured from the picture and placed around the anchor by the justify
// bits.
#include <gtest/gtest.h>

#include <memory>

#include "shape_fixture.h"
#include "shapes/pixshp.h"

namespace {

struct PixShapes : ShapeWindowTest {
    void SetUp() override
    {
        ShapeWindowTest::SetUp();
        // A picture of 48 x 24 pixels: 5000 x 2500 world units at 96 pixels per inch.
        auto* data = new DVPixData;
        data->Width = 48;
        data->Height = 24;
        picture.Id = 7;
        picture.Data = data;
    }
    DVPixmap picture;
};

void ExpectBox(const DVWRect& r, int32_t l, int32_t t, int32_t rr, int32_t b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST_F(PixShapes, TheBoxIsMeasuredAndPlacedByJustify)
{
    struct Case {
        uint32_t justify;
        int32_t l, t, r, b;
    } cases[] = {
        {0, 10000, 10000, 15000, 12500},   // left and top edges on the anchor
        {1, 7500, 10000, 12500, 12500},    // centred horizontally
        {2, 5000, 10000, 10000, 12500},    // right edge
        {4, 10000, 8750, 15000, 11250},    // centred vertically
        {5, 7500, 8750, 12500, 11250},
        {10, 5000, 7500, 10000, 10000},    // right and bottom edges
        {15, 10000, 10000, 15000, 12500},  // 3 and 12 leave both axes where the box was
    };
    for (const Case& c : cases) {
        DVPixShape s(DVWPoint(10000, 10000), &picture);
        s.SetJustify(c.justify);
        s.SetLayoutValid(0);
        DVWRect box;
        s.GetViewBounds(box, view);
        SCOPED_TRACE(c.justify);
        ExpectBox(box, c.l, c.t, c.r, c.b);
        DVWPoint at;
        s.GetLocation(at);
        EXPECT_EQ(at, DVWPoint(10000, 10000)) << "the anchor stays";
    }
}

TEST_F(PixShapes, JustifyMovesTheAnchorAndLocationMovesTheBox)
{
    DVPixShape s(picture);
    DVWRect box;
    s.GetViewBounds(box, view);
    ExpectBox(box, 0, 0, 5000, 2500);   // measured on first use, top-left on (0, 0)

    s.SetJustify(5);
    s.SetLocation(DVWPoint(10000, 10000));
    s.GetViewBounds(box, view);
    ExpectBox(box, 7500, 8750, 12500, 11250);
    s.SetJustify(10);   // right and bottom: the box stays, the anchor moves to its corner
    s.GetViewBounds(box, view);
    ExpectBox(box, 7500, 8750, 12500, 11250);
    DVWPoint at;
    s.GetLocation(at);
    EXPECT_EQ(at, DVWPoint(12500, 11250));
    s.SetLocation(DVWPoint(0, 0));
    s.GetViewBounds(box, view);
    ExpectBox(box, -5000, -2500, 0, 0);

    s.MoveBy(DVWPoint(100, 50));
    s.SetLayoutValid(0);
    s.GetViewBounds(box, view);
    ExpectBox(box, -4900, -2450, 100, 50);   // a re-measure keeps the moved anchor
    s.GetLocation(at);
    EXPECT_EQ(at, DVWPoint(100, 50));

    s.SetBounds(DVWRect(300, 400, 200, 100));   // reversed edges, normalised; anchor re-derived
    s.GetLocation(at);
    EXPECT_EQ(at, DVWPoint(300, 400));
    EXPECT_EQ(s.Contains(view, DVWPoint(250, 250)), 1);
    EXPECT_EQ(s.Contains(view, DVWPoint(350, 250)), 0);
}

TEST_F(PixShapes, WithoutAPictureTheBoxHasNoSize)
{
    DVPixShape s(DVWPoint(300, 400), 0u);
    DVWRect box;
    s.GetViewBounds(box, view);
    ExpectBox(box, 300, 400, 300, 400);
    DVPixShape fromRect(DVWRect(100, 200, 300, 400), 0u);
    DVWPoint at;
    fromRect.GetLocation(at);
    EXPECT_EQ(at, DVWPoint(100, 200));
    EXPECT_EQ(fromRect.LayoutValid, 1);
}

TEST_F(PixShapes, PlacedByAClickNeverResizedAndOutlinedAsABox)
{
    DVPixShape s(DVWPoint(1000, 1000), &picture);
    DVShapeCollection col;
    DVWPoint p(1, 1);
    EXPECT_EQ(s.IsDragCreated(), 0);
    EXPECT_EQ(s.NewCreateCommand(view, &col, p), nullptr);
    EXPECT_EQ(s.NewResizeCommand(view, &col, p, 0), nullptr);
    EXPECT_EQ(s.IsCreateSizeValid(view, &col), 1);
    std::unique_ptr<DVShape> box(s.CloneShallow());
    ASSERT_NE(box, nullptr);
    int code = 0;
    box->GetZZType(&code);
    EXPECT_EQ(code, 49) << "a rectangle shape, not a pixmap shape";
    DVWRect r;
    box->GetBounds(r);
    ExpectBox(r, 1000, 1000, 6000, 3500);
    std::unique_ptr<DVShape> copy(s.Clone());
    auto* pc = dynamic_cast<DVPixShape*>(copy.get());
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->Pixmap.Data, picture.Data);
    EXPECT_EQ(picture.RefCount(), 3);
    DVWPoint border;
    EXPECT_EQ(s.GetBorderPoint(view, DVWPoint(3500, -5000), border), 1);
    EXPECT_EQ(border, DVWPoint(3500, 1000));
}

}  // namespace

namespace {

TEST_F(PixShapes, APictureFromTheConfigurationDirectoryIsMeasuredAndDrawn)
{
    DVPixManager manager;
    DIRECTORY built{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(BRENIK_BINARY_DIR "/src/cfg", &built));
    SetPixmapSource(&manager, &built);
    DVPixShape s(DVWPoint(10000, 10000), 30025u);
    s.SetJustify(5);       // the (empty) box stays and holds the anchor: measured again below
    s.SetLayoutValid(0);
    DVWRect box;
    s.GetViewBounds(box, view);
    EXPECT_EQ(box.right - box.left, 1666) << "16 pixels at 96 per inch";
    EXPECT_EQ(box.left, 10000 - 833);
    Paint();
    s.Draw(view, nullptr);
    int painted = 0;
    XvtPixels px = Pixels();
    for (int y = 88; y < 112; ++y)
        for (int x = 88; x < 112; ++x)
            painted += (px.At(x, y) & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_GT(painted, 20);
    s.Pixmap.Release();
    SetPixmapSource(nullptr, nullptr);
}

}  // namespace
