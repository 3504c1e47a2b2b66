// The links of object diagrams.
//
// DVBchLinkShp: a straight line between two object shapes, the graph edge that says the two can
// send each other messages. Near each end it can show a lettered box for the visibility of the
// link at that end (G Global, P Parameter, F Field, L Local), filled in the line's colour when
// unshared, white when shared. Messages, data flows and the name label are its children.
//
// DVBchSelfLinkShp: the link from an object to itself, drawn as the arc of a loop whose rectangle
// has its fixed corner on the object's centre; only the arc outside the object's outline shows. It
// is a child of its object and is resized through the one handle at the free corner, which never
// goes inside the object's bounds.
//
// DVBchLinkDlg: the Link Specification dialog (resource 8055) for one end of a link.
//
// Stored bytes are trusted no further than their meaning: a visibility code outside 1-4 draws as
// none, a fixed corner above 3 is chosen again from the geometry.
//
// Image layouts (32-bit): DVBchLinkShp (class 68, 92 bytes): DVEdge 0-19, DVLineShape 20-87,
// SrcVis 88, TrgVis 89, SrcShared 90, TrgShared 91. DVBchSelfLinkShp (class 67, 104 bytes): DVEdge
// 0-19, DVOvalShape 20-83, FixedCorner 84, StartPt 88, StopPt 96.
#pragma once

#include <cstdint>

#include "diagrams/bchspcdg.h"
#include "shapes/absrect.h"
#include "shapes/graph.h"
#include "shapes/line.h"

class DVBchLinkShp : public DVEdge, public DVLineShape {
public:
    ZZ_PERSISTENT(DVBchLinkShp, 68)
    ZZ_VIRTUAL_TYPE(DVBchLinkShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchLinkShp* o)
    {
        r.Part<DVEdge>(o);
        r.Part<DVLineShape>(o);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchLinkShp& o)
    {
        ZZfieldOf(v, "SrcVis", 88, ZZfmt::LU, o.SrcVis);
        ZZfieldOf(v, "TrgVis", 89, ZZfmt::LU, o.TrgVis);
        ZZfieldOf(v, "SrcShared", 90, ZZfmt::LU, o.SrcShared);
        ZZfieldOf(v, "TrgShared", 91, ZZfmt::LU, o.TrgShared);
    }
    explicit DVBchLinkShp(ZZregTag t) : DVEdge(t), DVLineShape(t) { ZZrecordLayout(this); }

    // Visibility codes.
    enum : uint8_t { kVisUnspecified = 0, kVisGlobal = 1, kVisParameter = 2, kVisField = 3, kVisLocal = 4 };

    uint8_t SrcVis = 0;
    uint8_t TrgVis = 0;
    uint8_t SrcShared = 0;
    uint8_t TrgShared = 0;

    DVBchLinkShp();
    // The line and the four fields; the edge part is fresh.
    DVBchLinkShp(const DVBchLinkShp& other);
    ~DVBchLinkShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    // The link rules; the refusals that matter to the user show their message.
    int CanConnect(DVNode* from, DVNode* to, DVShapeCollection* collection) override;
    DVShape* GetShape() override { return this; }
    void UpdateGeometry(DVWindow* window) override;
    void GetEndPoints(DVWindow* window, DVWPoint& from, DVWPoint& to) override;

    // ---- shape part
    DVShape* Clone() override;
    DVEdge* AsEdge() override { return this; }
    int CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point) override;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    // The name typed into the label follows the rule of every name field.
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    using DVLineShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;

    // ---- own operations
    // One visibility box at the world origin (sets the window's font to the box font).
    DVWRect GetVisibilityBox(DVWindow* window);
    DVShape* CreateNameLabel();
    // The letter of a visibility code; 0 for Unspecified and for codes no visibility has.
    static char VisibilityLetter(uint8_t code);

private:
    void DrawVisibility(DVWindow* window, const DVWRect& box, const DVWPoint& at, char letter, bool shared,
                        int32_t leading, int32_t ascent, int32_t descent);
};

class DVBchSelfLinkShp : public DVEdge, public DVOvalShape {
public:
    ZZ_PERSISTENT(DVBchSelfLinkShp, 67)
    ZZ_VIRTUAL_TYPE(DVBchSelfLinkShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchSelfLinkShp* o)
    {
        r.Part<DVEdge>(o);
        r.Part<DVOvalShape>(o);
        r.Part(&o->StartPt);
        r.Part(&o->StopPt);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchSelfLinkShp& o)
    {
        ZZfieldOf(v, "FixedCorner", 84, ZZfmt::LU, o.FixedCorner);
    }
    explicit DVBchSelfLinkShp(ZZregTag t) : DVEdge(t), DVOvalShape(t), StartPt(t), StopPt(t)
    {
        ZZrecordLayout(this);
    }

    // Corners of the loop rectangle.
    enum : uint8_t { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
    enum : int32_t { kProtoHalfWidth = 2000, kProtoHalfHeight = 3000 };

    uint8_t FixedCorner = 0;
    DVWPoint StartPt;
    DVWPoint StopPt;

    DVBchSelfLinkShp();
    // The tool prototype: a 4000 x 6000 loop centred on the point.
    explicit DVBchSelfLinkShp(const DVWPoint& center);
    // The oval and FixedCorner; the edge is fresh and the crossing points are cleared.
    DVBchSelfLinkShp(const DVBchSelfLinkShp& other);
    ~DVBchSelfLinkShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    DVShape* GetShape() override { return this; }
    void UpdateGeometry(DVWindow* window) override;

    // ---- shape part
    DVShape* Clone() override;
    DVEdge* AsEdge() override { return this; }
    int IsDragCreated() override { return 0; }
    int KeepsAspect() override { return 1; }
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    DVCommand* NewEdgeEndTracker(DVWindow*, DVShapeCollection*, DVWPoint&) override { return nullptr; }
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    // The name typed into the label follows the rule of every name field.
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    using DVOvalShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetLocation(DVWPoint& out) override;
    using DVOvalShape::SetBounds;
    void SetBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    void ConstrainPoint(const DVWPoint& anchor, DVWPoint& point) override;
    void MoveBy(const DVWPoint& delta) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    int GetHandleCount() override { return 1; }
    int GetHandles(DVWindow* window, DVWPoint* out) override;
    void GetAnchor(DVWPoint& out, int handle) override;
    void ResizeByHandle(DVWindow* window, int& handle, const DVWPoint& point) override;
    DVDrawTools& GetTools(DVDrawTools& tools) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;

    // ---- own operations
    void ChooseFixedCorner();
    void ComputeEndPoints();
    DVShape* PlaceLabel();
    // The corner of the loop rectangle with that number (0-3).
    DVWPoint Corner(uint8_t corner) const;

private:
    // FixedCorner, chosen again first when it names no corner.
    uint8_t ValidCorner();
};

class DVBchLinkDlg : public DVBchChoiceDlg {
public:
    enum { kFirstVis = kFirstChoice, kLastVis = 8, kShared = 9 };

    // direction nonzero: the Origin end; 0: the End end.
    DVBchLinkDlg(DVBchLinkShp* link, bool readOnly, char* changed, int direction);

    int32_t LoadControls();
    int32_t StoreControls();

protected:
    void Load() override { LoadControls(); }
    void Store() override { StoreControls(); }

private:
    uint8_t& Vis() { return direction_ ? link_->SrcVis : link_->TrgVis; }
    uint8_t& Shared() { return direction_ ? link_->SrcShared : link_->TrgShared; }

    DVBchLinkShp* link_;
    int direction_;
};

// The name label of an object-diagram element: a clone of the diagram's text tool (tool prototype
// 0) where the document has one, else a plain label; tag 30001, minimum size in the collection's
// window, justify, placed at location, added to the collection and as owner's last child. Null
// without a collection, its window or its document.
DVShape* DVBchNewToolLabel(DVShape* owner, uint32_t justify, const DVWPoint& location);
// The in-place edit of an object-diagram element's name label, made on the first typing.
DVCommand* DVBchLabelTypingCommand(DVShape* owner, DVWindow* window, DVShapeCollection* collection,
                                   DVShape* (*make)(DVShape* owner));

void RegisterBchLinkClasses();
