// Every drawing primitive through the window's world-coordinate operations, at three zooms.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "platform/toolkit/draw/drawing.h"

namespace {

// One scene in world units (1/10000 inch), 2.8 by 2.4 inches, drawn through the window's
// operations with scaled tools.
void DrawScene(DVWindow* w)
{
    DVDrawTools t;
    InitDefaultDrawTools(t);
    t.pen.width = 2;
    t.brush.color = kColorYellow;
    w->SetDrawTools(t);

    w->DrawRect(DVWRect(1000, 1000, 7000, 5000));
    CBRUSH hatch{PAT_CROSS, kColorCyan};
    w->SetBrush(&hatch);
    w->DrawOval(DVWRect(8000, 1000, 14000, 5000));
    CBRUSH green{PAT_SOLID, kColorGreen};
    w->SetBrush(&green);
    w->DrawRoundRect(DVWRect(21000, 5000, 15000, 1000), 1500, 1500);   // reversed edges
    w->DrawPie(DVWRect(22000, 1000, 27000, 6000), 27000, 3500, 24500, 1000);
    CPEN red{3, PAT_SOLID, P_SOLID, kColorRed};
    w->SetPen(red);
    w->DrawArc(DVWRect(1000, 6500, 7000, 12500), 7000, 9500, 1000, 9500);
    DVWPoint star[] = {{11000, 6500}, {12500, 11500}, {8500, 8500}, {13500, 8500}, {9500, 11500}};
    CBRUSH magenta{PAT_FDIAG, kColorMagenta};
    w->SetBrush(&magenta);
    w->DrawPolygon(star, 5);
    CPEN blue{2, PAT_SOLID, P_SOLID, kColorBlue};
    w->SetPen(blue);
    DVWPoint zig[] = {{15000, 12000}, {17000, 7000}, {19000, 12000}, {21000, 7000}, {23000, 12000}};
    w->DrawPolyline(zig, 5);
    CPEN dashed{2, PAT_SOLID, P_DASH, kColorBlack};
    w->SetPen(dashed);
    w->DrawLine(DVWPoint(1000, 14000), DVWPoint(27000, 14000));
    CPEN plain{1, PAT_SOLID, P_SOLID, kColorDarkGray};
    w->SetPen(plain);
    w->MoveTo(DVWPoint(1000, 15500));
    w->LineTo(DVWPoint(27000, 17500));
    w->SetFont(2, 0, 12);
    w->DrawText(1000, 20000, "Brenik 12pt Times", -1);
    w->SetFont(8, 1, 12);
    w->DrawText(1000, 23000, "Helvetica bold", -1);
}

const float kMags[3] = {0.5f, 1.0f, 2.0f};

// Device rectangle of pane i: side by side, 10 pixels apart, each 2.8 x 2.4 inches at its zoom.
RCT Pane(int i)
{
    int16_t left = 0;
    for (int k = 0; k < i; ++k)
        left = static_cast<int16_t>(left + static_cast<int16_t>(2.8 * 96 * kMags[k]) + 10);
    RCT r{0, left, static_cast<int16_t>(2.4 * 96 * kMags[i]),
          static_cast<int16_t>(left + static_cast<int16_t>(2.8 * 96 * kMags[i]))};
    return r;
}

// Shows the scene three times: its transform's view is set to each pane in turn.
class PrimitivesView : public DVWindow {
public:
    long OnWUpdate(const DVWRect&) override
    {
        Clear(kColorLightGray);
        for (int i = 0; i < 3; ++i) {
            Use(i);
            RCT pane = Pane(i);
            SetClip(&pane);
            Clear(kColorWhite);
            DrawScene(this);
        }
        SetClip(nullptr);
        RCT whole{0, 0, 0, 0};
        GetClientRect(&whole);
        GetTransform().SetView(whole);
        GetTransform().SetMag(1.0f);
        return 0;
    }
    void Use(int i)
    {
        GetTransform().SetView(Pane(i));
        GetTransform().SetMag(kMags[i]);
    }
};

TEST_F(AppTest, EveryPrimitiveAtHalfNormalAndDoubleSize)
{
    auto* top = OpenTopLevel(new DVTopLevelWindow);
    auto* view = new PrimitivesView;
    RCT last = Pane(2);
    RCT r{0, 0, last.bottom, last.right};
    ASSERT_NE(view->CreateWin(top->GetWindow(), &r), NULL_WIN);
    view->Invalidate(nullptr);
    view->Update();

    const std::string path = std::string(BRENIK_BINARY_DIR) + "/window_primitives.png";
    ASSERT_TRUE(xvtp_win_write_png(view->GetWindow(), path.c_str()));

    // The rectangle's left edge (world x 1000) is 1 px wide at 50%, 2 at 100%, 4 at 200%, and the
    // rectangle is filled yellow.
    XvtPixels px = xvtp_win_pixels(view->GetWindow());
    ASSERT_GT(px.width, 0);
    for (int i = 0; i < 3; ++i) {
        view->Use(i);
        const DVViewportXform& x = view->GetTransform();
        int y = x.WorldToDevV(3000);
        int x0 = x.WorldToDevH(1000) - 4;
        while (x0 < px.width && (px.At(x0, y) & 0xFFFFFF) != 0)
            ++x0;
        int run = 0;
        while (x0 + run < px.width && (px.At(x0 + run, y) & 0xFFFFFF) == 0)
            ++run;
        EXPECT_EQ(run, std::max(1, static_cast<int>(2 * kMags[i] + 0.5f))) << kMags[i];
        EXPECT_EQ(px.At(x.WorldToDevH(4000), y) & 0xFFFFFF, 0xFFFF00u) << kMags[i];
    }
}

}  // namespace
