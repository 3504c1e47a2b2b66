// Shapes under a headless application: a drawing window with a known transform (96 pixels per
// inch, world units of 1/10000 inch, any zoom), and a rectangle-bounded test shape whose pen
// width, selectability and gesture answers a test can set.
#pragma once

#include <gtest/gtest.h>

#include "framework/app_fixture.h"
#include "framework/document.h"
#include "platform/toolkit/draw/drawing.h"
#include "shapes/graph.h"
#include "shapes/line.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"
#include "shapes/shpfnctr.h"

// Device pixels per world unit at 100%.
constexpr float kRes = 96.0f / 10000.0f;

// A box with its own bounds; draws a filled rectangle with its pen.
class TestBox : public DVShape {
public:
    TestBox() = default;
    TestBox(int32_t l, int32_t t, int32_t r, int32_t b) : box(l, t, r, b) {}
    TestBox(const TestBox& o) : DVShape(o), box(o.box), pen(o.pen), selectable(o.selectable) {}
    DVShape* Clone() override { return new TestBox(*this); }
    void SetBounds(const DVWRect& r) override
    {
        box = r;
        box.Normalize();
    }
    void GetBounds(DVWRect& out) override { out = box; }
    void GetDrawTools(DVDrawTools& t) override
    {
        if (pen > 0)
            t.pen.width = pen;
    }
    void DrawShape(DVWindow* w, const DVWRect*) override
    {
        ++draws;
        w->DrawRect(box);
    }
    int IsSelectable() override { return selectable; }
    DVCommand* NewMoveTracker(DVWindow*, DVShapeCollection*, const DVWPoint& p, int wasSelected) override
    {
        asked = "move";
        askedPoint = p;
        askedWasSelected = wasSelected;
        return &answer;
    }
    DVCommand* NewResizeCommand(DVWindow* w, DVShapeCollection* c, DVWPoint& p, int handle) override
    {
        delete DVShape::NewResizeCommand(w, c, p, handle);   // only its move of the press point
        asked = "resize";
        askedPoint = p;
        askedHandle = handle;
        return &answer;
    }

    DVWRect box;
    int16_t pen = 0;   // 0: no pen of its own
    int selectable = 1;
    int draws = 0;
    const char* asked = nullptr;
    DVWPoint askedPoint;
    int askedHandle = -1;
    int askedWasSelected = -1;
    DVCommand answer;
};

// A node shape: the node part first, as the diagram shapes put it.
class TestNodeShape : public DVNode, public TestBox {
public:
    using TestBox::TestBox;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    DVNode* AsNode() override { return this; }
    DVShape* GetShape() override { return this; }
};

// An edge shape: a line with the edge part first. Its end points are its line's ends.
class TestEdgeShape : public DVEdge, public DVLineShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    TestEdgeShape() = default;
    TestEdgeShape(const DVWPoint& a, const DVWPoint& b) : DVLineShape(a, b, nullptr) {}
    DVEdge* AsEdge() override { return this; }
    DVShape* GetShape() override { return this; }
    void GetEndPoints(DVWindow*, DVWPoint& from, DVWPoint& to) override
    {
        from = Origin;
        to = End;
    }
};

class ShapeWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterShapeClasses();
        ZZstartUp();
        ZZstatus = 0;
        doc = new DVDocument;
        top = OpenTopLevel(new DVTopLevelWindow, doc);
        view = new DVWindow;
        top->AddChild(view);
        RCT r{0, 0, 400, 600};
        ASSERT_NE(view->CreateWin(top->GetWindow(), &r), NULL_WIN);
        SetZoom(1.0f);
    }
    void TearDown() override
    {
        ZZstatus = 0;
        AppTest::TearDown();
    }
    // The view shows world (0, 0) at its top-left corner at the given magnification.
    void SetZoom(float mag)
    {
        RCT r{0, 0, 400, 600};
        view->GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, mag, mag);
    }
    void Paint(COLOR c = kColorWhite)
    {
        view->SetDrawMode(M_COPY);
        view->Clear(c);
    }
    XvtPixels Pixels() { return xvtp_win_pixels(view->GetWindow()); }

    DVDocument* doc = nullptr;
    DVTopLevelWindow* top = nullptr;
    DVWindow* view = nullptr;
};

// Empties a collection of stack or test-owned shapes without deleting them.
inline void Release(DVShapeCollection& c)
{
    while (c.RemoveFirst() != nullptr) {
    }
}
