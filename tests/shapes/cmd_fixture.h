// Shape commands under a headless application: a canvas that plays the drawing editor's part
// (it repaints its collection with the selection handles, can hold its repaints back, and counts
// menu refreshes), gestures driven as the canvas hands them to the newest command, and a full
// redraw to compare the raster with.
#pragma once

#include <string>

#include "framework/tplvlwin.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/drive.h"
#include "shape_fixture.h"
#include "shapes/absrect.h"
#include "shapes/shpcmds.h"
#include "shapes/txtshp.h"

class TestCanvas : public DVWindow {
public:
    long OnWUpdate(const DVWRect& r) override
    {
        if (!repaint || shapes == nullptr)
            return 0;
        SetDrawMode(M_COPY);
        Clear(kColorWhite);
        shapes->Draw(this, &r);
        shapes->DrawHandles(this, nullptr);
        return 0;
    }
    void UpdateEditMenu() override { ++menuRefreshes; }
    // As the drawing canvas does: its text edits see every event after the handlers.
    long OnAfterEvent(EVENT* ev, long result) override
    {
        if (GetWindow() != nullptr)
            xvt_R3FNT_tx_event(GetWindow(), ev);
        return result;
    }
    // A press that no command took: the select command, handed the press (when clicks is set).
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override
    {
        if (!clicks || shapes == nullptr)
            return 1;
        DVWPoint q = p;
        if (DVCommand* c = shapes->NewSelectCommand(this, q)) {
            PostCommand(c);
            if (DVCommand* t = GetTopCommand())
                t->WMouseDown(q, shift, control, button);
        }
        return 0;
    }
    DVShapeCollection* shapes = nullptr;
    bool repaint = true;
    bool clicks = false;
    int menuRefreshes = 0;
};

// A rectangle that counts the live instances of its class and what it was told.
class CountedRect : public DVRectShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    explicit CountedRect(const DVWRect& r) : DVRectShape(r, nullptr) { ++live; }
    CountedRect(const CountedRect& o) : DVRectShape(o), selectable(o.selectable) { ++live; }
    ~CountedRect() override { --live; }
    DVShape* Clone() override { return new CountedRect(*this); }
    int IsSelectable() override { return selectable; }
    void Removed() override
    {
        ++removed;
        DVRectShape::Removed();
    }
    DVCommand* ClickSelected(DVWindow*, const DVWPoint&, DVShapeCollection*) override
    {
        ++clicks;
        return nullptr;
    }
    static int live;
    int selectable = 1;
    int removed = 0;
    int clicks = 0;
};
inline int CountedRect::live = 0;

// A node: the node part first.
class CmdNode : public DVNode, public CountedRect {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    using CountedRect::CountedRect;
    DVNode* AsNode() override { return this; }
    DVShape* GetShape() override { return this; }
};

// An edge whose line runs between its nodes' centres; it can be told to refuse connections.
class CmdEdge : public DVEdge, public DVLineShape {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    CmdEdge() { ++live; }
    ~CmdEdge() override { --live; }
    DVEdge* AsEdge() override { return this; }
    DVShape* GetShape() override { return this; }
    int CanConnect(DVNode*, DVNode*, DVShapeCollection*) override { return accept; }
    void UpdateGeometry(DVWindow* w) override
    {
        if (GetFrom() != nullptr)
            GetFrom()->GetCenter(Origin, w);
        if (GetTo() != nullptr)
            GetTo()->GetCenter(End, w);
    }
    void GetEndPoints(DVWindow*, DVWPoint& from, DVWPoint& to) override
    {
        from = Origin;
        to = End;
    }
    static int live;
    int accept = 1;
};
inline int CmdEdge::live = 0;

class CommandTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        XvtCanvas::SetFixedMetrics(true);
        RegisterShapeClasses();
        ZZstartUp();
        ZZstatus = 0;
        gEventShift = 0;
        CountedRect::live = 0;
        CmdEdge::live = 0;
        doc = new DVDocument;
        top = OpenTopLevel(new DVTopLevelWindow, doc);
        view = new TestCanvas;
        top->AddChild(view);
        RCT r{0, 0, 400, 600};
        ASSERT_NE(view->CreateWin(top->GetWindow(), &r), NULL_WIN);
        view->GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, 1.0f, 1.0f);
        shapes = new DVShapeCollection;
        shapes->SetWindow(view);
        view->shapes = shapes;
        top->SetFocusHandler(view);
    }
    void TearDown() override
    {
        AppTest::TearDown();   // the canvas's history is finished with the windows
        delete shapes;
        XvtCanvas::SetFixedMetrics(false);
        gEventShift = 0;
        ZZstatus = 0;
    }
    void SetZoom(float mag)
    {
        RCT r{0, 0, 400, 600};
        view->GetTransform().Set(DVWPoint(0, 0), r, kRes, kRes, mag, mag);
    }

    // The world point shown at device pixel (x, y).
    DVWPoint P(int x, int y)
    {
        return DVWPoint(view->GetTransform().DevToWorldH(static_cast<int16_t>(x)),
                        view->GetTransform().DevToWorldV(static_cast<int16_t>(y)));
    }
    DVWRect R(int l, int t, int r, int b)
    {
        DVWPoint a = P(l, t), c = P(r, b);
        return DVWRect(a.h, a.v, c.h, c.v);
    }
    template <class S>
    S* Add(S* s)
    {
        shapes->Add(s);
        return s;
    }
    CmdEdge* Connect(CmdNode* a, CmdNode* b)
    {
        auto* e = new CmdEdge;
        e->Connect(a, b);
        e->UpdateGeometry(view);
        shapes->Add(e);
        return e;
    }

    // Paints everything as the canvas shows it and answers the raster.
    XvtPixels FullRedraw()
    {
        view->SetDrawMode(M_COPY);
        view->Clear(kColorWhite);
        shapes->Draw(view, nullptr);
        shapes->DrawHandles(view, nullptr);
        return xvtp_win_pixels(view->GetWindow());
    }
    XvtPixels Raster() { return xvtp_win_pixels(view->GetWindow()); }
    // Lets pending repaints through.
    void Repaint()
    {
        view->repaint = true;
        view->Update();
    }

    // The canvas's mouse press: the select command (without a tool) or the given command is
    // posted, and the press goes to the newest command.
    DVCommand* Press(DVWPoint p, DVCommand* posted = nullptr)
    {
        if (posted == nullptr)
            posted = shapes->NewSelectCommand(view, p);
        if (posted != nullptr)
            view->PostCommand(posted);
        if (DVCommand* t = view->GetTopCommand())
            t->WMouseDown(p, gEventShift, 0, 0);
        return posted;
    }
    void MoveTo(DVWPoint p)
    {
        if (DVCommand* t = view->GetTopCommand())
            t->WMouseMove(p);
    }
    void Release(DVWPoint p)
    {
        if (DVCommand* t = view->GetTopCommand())
            t->WMouseUp(p, gEventShift, 0, 0);
    }
    // A whole drag through the given points, the last one being the release.
    void Drag(DVWPoint from, std::initializer_list<DVWPoint> path, DVCommand* posted = nullptr)
    {
        Press(from, posted);
        DVWPoint last = from;
        for (const DVWPoint& p : path) {
            MoveTo(p);
            last = p;
        }
        Release(last);
    }
    void Undo()
    {
        if (DVCommand* c = view->GetTopCommand())
            c->UndoRedo();
    }
    std::string UndoTitle()
    {
        DVCommand* c = view->GetTopCommand();
        if (c == nullptr || c->OnUpdateUndoItem() != 0)
            return "<none>";
        XvtMenuState s;
        return xvtp_menu_item(top->GetWindow(), kUndoItemTag, &s) ? s.text : "<none>";
    }
    // Another undoable command ends the history: the top command leaves it.
    void EndHistory() { view->DeleteAllCommands(); }

    DVDocument* doc = nullptr;
    DVTopLevelWindow* top = nullptr;
    TestCanvas* view = nullptr;
    DVShapeCollection* shapes = nullptr;
};


