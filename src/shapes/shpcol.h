// DVShapeCollection: the shapes of one drawing, in drawing order.
//
// The first shape is drawn first (at the back); Add appends, so the newest shape is drawn in
// front, and every search keeps the last match, so a click finds the frontmost shape. The
// collection counts its shapes and its selected shapes (as seen through an attached collection
// change while one is attached), selects, hides, marks and finds shapes, draws them with their
// handles and runs functors over all of them or over a kind of them.
//
// Walks use live iterators: a functor may remove or delete the shape it is given, or any other;
// shapes appended during a walk are visited unless the walk is on its last shape; shapes inserted
// at the front are not.
//
// Counting: only a shape actually linked into this collection is counted, and removing a shape
// that is not in this collection changes nothing.
//
// Image layout (32-bit; class 52, 24 bytes, no vtable word):
//   offset size meaning
//        0    4 aZZcDVShapeCollectionOrg: last shape of the ring (file address)
//        4    4 NumShapes
//        8   16 NumSelected, Filter, document, window (run-time, zero in files)
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/geometry.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "shapes/shape.h"

class DVWindow;
class DVDocument;
class DVCommand;
class DVCollectionChange;
class DVShapeFunctor;
class DVNode;

// Kinds of a walk (ForEachKind).
enum : int {
    kWalkAll = 0,
    kWalkSelected = 1,
    kWalkUnselected = 2,
    kWalkMarked = 3,
    kWalkUnmarked = 4,
    kWalkEdges = 5,
};

class DVShapeCollection {
public:
    ZZ_PERSISTENT(DVShapeCollection, 52)
    ZZ_STATIC_TYPE(DVShapeCollection)
    static void ZZparts(ZZpartRecorder&, const DVShapeCollection*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShapeCollection& o)
    {
        ZZfieldOf(v, "NumShapes", 4, ZZfmt::D, o.NumShapes);
    }
    explicit DVShapeCollection(ZZregTag) { ZZrecordLayout(this); }

    DVShape* aZZcDVShapeCollectionOrg = nullptr;
    static constexpr auto ZZfirstPtr = &DVShapeCollection::aZZcDVShapeCollectionOrg;
    int32_t NumShapes = 0;
    int32_t NumSelected = 0;
    DVCollectionChange* Filter = nullptr;

    // ---- construction ----------------------------------------------------------------------
    DVShapeCollection();
    DVShapeCollection(const DVShapeCollection&) = delete;
    DVShapeCollection& operator=(const DVShapeCollection&) = delete;
    // Drops the filter without committing it and deletes every shape still in the collection.
    ~DVShapeCollection();

    DVDocument* GetDocument() const { return document_; }
    void SetDocument(DVDocument* document) { document_ = document; }
    DVWindow* GetWindow() const { return window_; }
    void SetWindow(DVWindow* window) { window_ = window; }

    // ---- membership ------------------------------------------------------------------------
    void InsertFirst(DVShape* shape);
    void Add(DVShape* shape);
    void Remove(DVShape* shape);
    DVShape* RemoveFirst();
    DVShape* RemoveLast();
    DVShape* GetFirst() const;
    DVShape* GetLast() const { return aZZcDVShapeCollectionOrg; }
    int Contains(const DVShape* shape) const { return shape != nullptr && shape->GetCollection() == this; }
    void DeleteAll();
    void DestroyAll();
    void DisconnectEdges();
    void DetachAll();

    // ---- drawing, rectangles, moving ---------------------------------------------------------
    void Draw(DVWindow* window, const DVWRect* clip, int kind = kWalkAll);
    void DrawOutlines(DVWindow* window, const DVWRect* clip, int kind = kWalkAll);
    void DrawHandles(DVWindow* window, const DVWRect* clip);
    void GetBounds(DVWRect& out, int kind = kWalkAll);
    void GetViewBounds(DVWRect& out, DVWindow* window, int kind = kWalkAll);
    void GetInvalidRect(DVWRect& out, DVWindow* window, int kind = kWalkAll);
    void MapToRect(DVWindow* window, const DVWRect& target);
    void MoveBy(const DVWPoint& delta, int kind = kWalkAll);
    void UpdateLayout(DVWindow* window, int kind = kWalkAll);
    void ClearModelRefs(int kind = kWalkAll);
    void ResolveModelRefs(int kind = kWalkAll);
    void RefreshFromModel(int kind = kWalkAll);
    void Dump(int kind = kWalkAll);

    // ---- finding shapes ------------------------------------------------------------------------
    DVShape* FindShape(DVWindow* window, const DVWPoint& point);
    DVShape* FindDropTarget(DVWindow* window, const DVWPoint& point, DVShape* shape);
    DVShape* FindShapeDeep(DVWindow* window, const DVWPoint& point);
    DVShape* FindHandle(DVWindow* window, const DVWPoint& point, int* handle);
    DVShape* GetNth(int32_t n);
    DVShape* GetFirstSelected();
    int GetMaxDepth();

    // ---- selection (a null window means the collection's window; none: nothing is drawn) ------
    void Select(DVShape* shape, DVWindow* window);
    void Deselect(DVShape* shape, DVWindow* window);
    void ToggleSelect(DVShape* shape, DVWindow* window);
    void SelectByMark(DVShape* shape);
    void SelectAll(DVWindow* window);
    void DeselectAll(DVWindow* window);
    void SelectInRect(const DVWRect& r, DVWindow* window);
    void DeselectInRect(const DVWRect& r, DVWindow* window);
    void ToggleInRect(const DVWRect& r, DVWindow* window);
    void SelectAt(const DVWPoint& p, DVWindow* window);
    void DeselectAt(const DVWPoint& p, DVWindow* window);
    void ToggleAt(const DVWPoint& p, DVWindow* window);
    void HideSelected(DVWindow* window);
    void ShowHidden(DVWindow* window);
    void DeleteHidden();
    // The command a mouse-down without a creation tool starts; the point may be moved to where
    // the gesture anchors.
    DVCommand* NewSelectCommand(DVWindow* window, DVWPoint& point);
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point);

    // ---- marks -------------------------------------------------------------------------------
    void MarkAll();
    void UnmarkAll();
    void MarkSelected();
    void SelectMarked();
    void MarkEdgesOfSelected();
    void MarkChildrenOfMarked();
    void MarkSelectionClosure();

    // ---- filter ------------------------------------------------------------------------------
    int HasFilter() const { return Filter != nullptr; }
    DVCollectionChange* GetFilter() const { return Filter; }
    void SetFilter(DVCollectionChange* change);
    void ReleaseFilter();
    void SetShapeFilterOnMarked(DVShapeAttribute* attribute);

    // ---- walks -------------------------------------------------------------------------------
    void ForEach(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachOwn(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachKind(DVShapeFunctor& functor, DVNode* node, int kind);
    void ForEachSelected(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachUnselected(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachMarked(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachUnmarked(DVShapeFunctor& functor, DVNode* node = nullptr);
    void ForEachEdge(DVShapeFunctor& functor, DVNode* node = nullptr);

private:
    DVWindow* WindowOr(DVWindow* window) const { return window != nullptr ? window : window_; }
    void DrawHandlesOf(DVShape* shape, DVWindow* window);

    DVDocument* document_ = nullptr;
    DVWindow* window_ = nullptr;
};

// Keeps the collection's work marks across a walk that borrows them (a Copy marks what it copies):
// the marks of a pending undoable change are put back when the saver goes. The shapes shown at
// its construction must outlive it.
class DVMarkSaver {
public:
    explicit DVMarkSaver(DVShapeCollection* collection);
    ~DVMarkSaver();
    DVMarkSaver(const DVMarkSaver&) = delete;
    DVMarkSaver& operator=(const DVMarkSaver&) = delete;

private:
    DVShapeCollection* Collection;
    std::vector<std::pair<DVShape*, uint8_t>> Marks;
};

// The ring of a collection's shapes, with the live iterators of every walk.
using DVShapeCollectionOrgType =
    ZZdoubleCollection<DVShapeCollection, DVShape, &DVShapeCollection::aZZcDVShapeCollectionOrg,
                       &DVShape::aZZfDVShapeCollectionOrg, &DVShape::aZZbDVShapeCollectionOrg,
                       &DVShape::aZZpDVShapeCollectionOrg>;
inline DVShapeCollectionOrgType DVShapeCollectionOrg{"DVShapeCollectionOrg"};
