// DVShape: the root of every drawable object of a diagram.
//
// A shape has its place in a drawing's shape collection (a ring through aZZf/aZZb, owned by
// aZZpDVShapeCollectionOrg), its place in a tree of parent and child shapes (aZZs, aZZc,
// aZZpDVShpTree), a hidden bit, selection and work marks, a tag naming its role inside its parent
// and an optional attribute filter. The virtual operations below are the interface through which
// the drawing editor, the collection, the functors, the commands and the diagrams talk to any
// shape; DVShape's own bodies are the defaults the families override. Their order is the order of
// the virtual table: every shape class keeps it and appends its own after the last.
//
// Geometry is in world units (1/10000 inch, v downwards). Tolerances and handle sizes are device
// pixels, converted per axis through the transform of the window at hand: hit tolerance 3 pixels,
// handles from -3 to +3 pixels, repaint area = view bounds outset by pen width x magnification
// plus 6 pixels.
//
// Image layout (32-bit, little-endian; class 54, 44 bytes):
//   offset size meaning
//        0    4 virtual-table word (zero in files)
//        4   24 aZZfDVShapeCollectionOrg, aZZbDVShapeCollectionOrg, aZZsDVShpTree, aZZcDVShpTree,
//               aZZpDVShapeCollectionOrg, aZZpDVShpTree (file addresses)
//       28    4 ShapeAttr (bit 0 hidden)
//       32    1 Selected (run-time, zero in files)
//       33    1 Marked (run-time, zero in files)
//       36    4 Tag
//       40    4 Filter (run-time, zero in files)
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "framework/shptool.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"

class DVWindow;
class DVCommand;
class DVDocument;
class DVShapeCollection;
class DVShapeFunctor;
class DVShapeAttribute;
class DVNode;
class DVEdge;
class DVLclObj;
class DVWPointOnList;
// The commands and trackers that gestures on shapes start (the shape-editing commands).
class DVCreateShapeCommand;
class DVShapeCommand;
class DVMoveTracker;
class DVEdgeEndTracker;
class DVResizeShapeCommand;
class DVAreaSelectCommand;

// Tags of children inside their parent.
enum : int32_t { kShapeTagLabel = 30001, kShapeTagCompartment = 30011 };
// ShapeAttr bits.
enum : uint32_t { kShapeHidden = 1 };
// Class codes of the shapes (persistence class indices, also the codes IsA takes).
enum : int {
    kClsFstPgonShape = 31,
    kClsEdge = 32,
    kClsNode = 33,
    kClsCompoundShape = 34,
    kClsPolygonShape = 35,
    kClsPolyLineShape = 36,
    kClsPolyPntShape = 37,
    kClsWPointOnList = 38,
    kClsLineShape = 39,
    kClsPixShape = 40,
    kClsLabel = 41,
    kClsTextShape = 42,
    kClsArcShape = 43,
    kClsPieShape = 44,
    kClsCircleShape = 45,
    kClsOvalShape = 46,
    kClsRoundRectShape = 47,
    kClsSquareShape = 48,
    kClsRectShape = 49,
    kClsSldRectShape = 50,
    kClsAbsRectShape = 51,
    kClsShapeCollection = 52,
    kClsShapeArray = 53,
    kClsShape = 54,
    kClsPaletteItem = 57,
};
// Device-pixel sizes of hit tolerance, handles and the repaint margin.
enum : int16_t { kHitTolerancePx = 3, kHandleHalfPx = 3, kRepaintMarginPx = 6 };

class DVShape {
public:
    ZZ_PERSISTENT(DVShape, 54)
    static void ZZparts(ZZpartRecorder&, const DVShape*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShape& o)
    {
        ZZfieldOf(v, "ShapeAttr", 28, ZZfmt::U, o.ShapeAttr);
        ZZfieldOf(v, "Tag", 36, ZZfmt::D, o.Tag);
    }
    explicit DVShape(ZZregTag) { ZZrecordLayout(this); }

    DVShape* aZZfDVShapeCollectionOrg = nullptr;
    DVShape* aZZbDVShapeCollectionOrg = nullptr;
    DVShape* aZZsDVShpTree = nullptr;
    DVShape* aZZcDVShpTree = nullptr;
    DVShapeCollection* aZZpDVShapeCollectionOrg = nullptr;
    DVShape* aZZpDVShpTree = nullptr;
    static constexpr auto ZZfirstPtr = &DVShape::aZZfDVShapeCollectionOrg;

    uint32_t ShapeAttr = 0;
    uint8_t Selected = 0;
    uint8_t Marked = 0;
    int32_t Tag = 0;
    DVShapeAttribute* Filter = nullptr;

    // ---- construction ----------------------------------------------------------------------
    DVShape();
    // Copies ShapeAttr, Selected, Marked and Tag; no filter, no links; then each child's Clone
    // becomes a child of the copy, in child order: a copy is deep.
    DVShape(const DVShape& other);
    DVShape& operator=(const DVShape&) = delete;

    // ---- virtual operations, in table order ------------------------------------------------
    static constexpr bool kZZvirtualType = true;
    virtual void* GetZZType(int* out);
    virtual ~DVShape();
    virtual DVShape* Clone();
    virtual DVShape* CloneShallow();
    virtual void ClearModelRef() {}
    virtual int IsCompound() { return 0; }
    virtual int IsA(int classCode);
    virtual DVNode* AsNode() { return nullptr; }
    virtual DVEdge* AsEdge() { return nullptr; }
    virtual int IsDragCreated() { return 1; }
    virtual DVCommand* NewCreateCommand(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point);
    virtual DVCommand* NewShapeCommand(DVWindow* window, DVShapeCollection* collection);
    virtual int KeepsAspect() { return 0; }
    virtual int CanCreate(DVWindow*, DVShapeCollection*, const DVWPoint&) { return 1; }
    virtual int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection);
    virtual DVCommand* NewMoveTracker(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point,
                                      int wasSelected);
    virtual DVCommand* NewEdgeEndTracker(DVWindow* window, DVShapeCollection* collection, DVWPoint& point);
    virtual DVCommand* NewResizeCommand(DVWindow* window, DVShapeCollection* collection, DVWPoint& point,
                                        int handle);
    virtual DVCommand* ClickSelected(DVWindow*, const DVWPoint&, DVShapeCollection*) { return nullptr; }
    virtual DVCommand* DoubleClick(DVWindow*, const DVWPoint&, DVShapeCollection*) { return nullptr; }
    virtual DVCommand* NewTypingCommand(DVWindow*, DVShapeCollection*) { return nullptr; }
    // The diagrams' form also names the document; the shape does not need it.
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection, DVDocument*)
    {
        return NewTypingCommand(window, collection);
    }
    virtual void Draw(DVWindow* window, const DVWRect* clip);
    virtual void DrawOutline(DVWindow* window, const DVWRect* clip);
    virtual void DrawHandles(DVWindow* window, const DVWRect* clip);
    virtual void DrawPointHandles(DVWindow*, const DVWRect*) {}
    virtual void DrawShape(DVWindow*, const DVWRect*) {}
    virtual void Dump();
    virtual void GetLocation(DVWPoint& out);
    virtual void SetBounds(const DVWRect&) {}
    virtual void GetBounds(DVWRect& out);
    virtual void SetLayoutValid(int) {}
    virtual void UpdateLayout(DVWindow*) {}
    virtual void SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight);
    virtual void TransformBounds(const DVWPoint& p1, const DVWPoint& p2);
    virtual void TransformChildren(const DVWPoint& oldTopLeft, const DVWPoint& oldBottomRight,
                                   const DVWPoint& newTopLeft, const DVWPoint& newBottomRight);
    virtual void GetCorners(DVWPoint& topLeft, DVWPoint& bottomRight);
    virtual void ConstrainPoint(const DVWPoint& anchor, DVWPoint& point);
    virtual void SetViewBounds(DVWindow* window, const DVWRect& r);
    virtual void GetViewBounds(DVWRect& out, DVWindow* window);
    virtual void GetInvalidRect(DVWRect& out, DVWindow* window);
    virtual void GetCenter(DVWPoint& out, DVWindow* window);
    virtual void MoveBy(const DVWPoint& delta);
    virtual void Dropped(DVWindow*, DVShapeCollection*) {}
    virtual void DropOnto(DVWindow*, DVShapeCollection*) {}
    virtual void DropOff(DVWindow* window, DVShapeCollection* collection);
    virtual DVWPointOnList* AddPoint(const DVWPoint&) { return nullptr; }
    virtual DVWPointOnList* AppendPointNode(DVWPointOnList*) { return nullptr; }
    virtual DVWPointOnList* RemovePointNode(DVWPointOnList*) { return nullptr; }
    virtual DVWPointOnList* GetLastPointNode() { return nullptr; }
    virtual int GetHandleCount() { return 4; }
    virtual int GetHandles(DVWindow* window, DVWPoint* out);
    virtual void GetAnchor(DVWPoint& out, int handle);
    virtual void ResizeByHandle(DVWindow*, int&, const DVWPoint&) {}
    virtual int GetPointCount() { return GetHandleCount(); }
    virtual int GetPoints(DVWindow* window, DVWPoint* out) { return GetHandles(window, out); }
    virtual int SetPoints(int, const DVWPoint*) { return 0; }
    virtual void SetSmoothness(int) {}
    virtual int IsSmooth() { return 0; }
    virtual void SetPen(const DVPen&) {}
    virtual void SetPenWidth(int16_t) {}
    virtual void SetPenPattern(int32_t) {}
    virtual void SetPenStyle(int32_t) {}
    virtual void SetPenColor(COLOR) {}
    virtual void SetBrush(const DVBrush&) {}
    virtual void SetBrushPattern(int32_t) {}
    virtual void SetBrushColor(COLOR) {}
    virtual void SetFont(const DVFont&) {}
    virtual void SetFontFamily(int32_t) {}
    virtual void SetFontStyle(int32_t) {}
    virtual void SetFontSize(int32_t) {}
    virtual void SetForeColor(COLOR) {}
    virtual void SetBackColor(COLOR) {}
    virtual void SetOpaqueText(int16_t) {}
    virtual void GetDrawTools(DVDrawTools&) {}
    virtual void SetDrawTools(const DVDrawTools&) {}
    virtual DVDrawTools& GetTools(DVDrawTools& tools);
    virtual int Contains(DVWindow*, const DVWPoint&) { return 0; }
    virtual int IsInsideRect(DVWindow* window, const DVWRect& r);
    virtual int IntersectsRect(DVWindow* window, const DVWRect& r);
    virtual DVShape* HitTest(DVWindow* window, const DVWPoint& point);
    virtual DVShape* HitTestDeep(DVWindow* window, const DVWPoint& point) { return HitTest(window, point); }
    virtual int GetBorderPoint(DVWindow*, const DVWPoint&, DVWPoint&) { return 0; }
    virtual void SetFilter(DVShapeAttribute* filter) { Filter = filter; }
    virtual void ReleaseFilter();
    virtual int IsSelectable() { return 1; }
    virtual int IsInEdit() { return 0; }
    virtual void SetInEdit(int) {}
    virtual void ChildInserted(DVShape*) {}
    virtual void ChildRemoved(DVShape*) {}
    virtual void ChildTextChanged(DVShape*, DVDocument*) {}
    virtual int32_t GetShpId() { return 0; }
    virtual int32_t GetLclId() { return 0; }
    virtual DVLclObj* GetModelObject() { return nullptr; }
    virtual void ResolveModelRef() {}
    virtual void Inserted();
    virtual void Removed();
    virtual void RefreshFromModel() {}

    // ---- sizes and bounds through the whole tree --------------------------------------------
    void ResizeTo(const DVWPoint& p1, const DVWPoint& p2);
    void GetChildrenInvalidRect(DVWRect& out, DVWindow* window);
    void GetTreeInvalidRect(DVWRect& out, DVWindow* window);
    void Invalidate(DVWindow* window);
    void InvalidateChildren(DVWindow* window);
    void InvalidateTree(DVWindow* window);
    void MoveChildrenBy(const DVWPoint& delta);
    void MoveTreeBy(const DVWPoint& delta);
    void MoveTo(const DVWPoint& point);
    void MoveChildrenTo(const DVWPoint& point);
    void MoveTreeTo(const DVWPoint& point);
    void DroppedChildren(DVWindow* window, DVShapeCollection* collection);
    void DroppedTree(DVWindow* window, DVShapeCollection* collection);

    // ---- handles and vertices ----------------------------------------------------------------
    int FindHandle(DVWindow* window, const DVWPoint& point);
    int FindPoint(DVWindow* window, const DVWPoint& point);
    // The rubber-band tools: the shape's own, drawn black, at least 1 wide, solid, hollow.
    void GetOutlineTools(DVDrawTools& tools);

    // ---- the tree and the collection ---------------------------------------------------------
    DVShape* GetParent() const { return aZZpDVShpTree; }
    DVShape* GetFirstChild() const;
    DVShape* GetLastChild() const { return aZZcDVShpTree; }
    // The child after `child` in child order; null after the last.
    DVShape* GetNextChild(const DVShape* child) const;
    DVShapeCollection* GetCollection() const { return aZZpDVShapeCollectionOrg; }
    DVDocument* GetDocument() const;
    DVShape* FindChild(int32_t tag) const;
    void AddChild(DVShape* child);
    void RemoveFromParent();
    void ApplyTree(DVShapeFunctor& functor);
    void ApplyTreePost(DVShapeFunctor& functor);
    void ApplyDescendants(DVShapeFunctor& functor);
    void ApplyDescendantsPost(DVShapeFunctor& functor);
    void ApplyChildren(DVShapeFunctor& functor);
    int GetTreeDepth() const;
    int IsAncestorMarked() const;
    void MarkConnected();
    void IncrementDocChangeCount();

    int IsHidden() const { return (ShapeAttr & kShapeHidden) != 0; }
};

// The child tree of shapes.
inline ZZtree<DVShape, &DVShape::aZZsDVShpTree, &DVShape::aZZcDVShpTree, &DVShape::aZZpDVShpTree>
    DVShpTree{"DVShpTree"};

// The shared draw tools of a rubber band, and the helpers of every shape computation.
// Pen and brush of the selection handles: pen width 1, hollow, solid style, black; brush solid black.
void SetHandleTools(DVWindow* window);
// The device rectangle of one handle around world point p.
RCT HandleRect(DVWindow* window, const DVWPoint& p);
// A closed figure through count world points (null: none) in the window's tools. With a dashed pen
// (style 2) the window fills it without outlining, and the dashes follow as solid pieces
// (DrawAlternatePieces); the window keeps the pen set last.
void DrawDashablePolygon(DVWindow* window, const DVWPoint* points, int count);
// Every other piece of the points (0-1, 2-3, ...) with the window's pen: the dashes.
void DrawAlternatePieces(DVWindow* window, const DVWPoint* points, int count);

// Registers the shapes' persistent classes with the persistence runtime (once).
void RegisterShapeClasses();
