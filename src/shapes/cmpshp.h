// DVCompoundShape: shapes grouped so that they are drawn, hit, moved and scaled as one figure.
//
// The members are not children in the shape tree but the elements of the compound's own shape
// collection, ShpCol, which owns them: destroying the compound deletes them. Most operations are
// forwarded to that collection, whose live iterators let a member be removed during a walk.
//
// Two rectangles are cached, the zero rectangle meaning "not computed": DrawRect (the members'
// view bounds) and InvalidateRect (the members' invalid area united with the compound's own
// children's). MoveBy and SetViewBounds clear them; adding or removing members does not, so a
// caller that changes the members clears the caches through MoveBy or SetViewBounds.
//
// Image layout (32-bit; class 34, 100 bytes; the DVShape part first, see shapes/shape.h):
//   offset size meaning
//       44   16 DrawRect
//       60   16 InvalidateRect
//       76   24 ShpCol (see shapes/shpcol.h)
#pragma once

#include "shapes/shape.h"
#include "shapes/shpcol.h"

class DVCompoundShape : public DVShape {
public:
    ZZ_PERSISTENT(DVCompoundShape, 34)
    ZZ_VIRTUAL_TYPE(DVCompoundShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVCompoundShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->DrawRect);
        r.Part(&o->InvalidateRect);
        r.Part(&o->ShpCol);
    }
    static void ZZfields(ZZfieldVisitor&, DVCompoundShape&) {}
    explicit DVCompoundShape(ZZregTag t) : DVShape(t), DrawRect(t), InvalidateRect(t), ShpCol(t)
    {
        ZZrecordLayout(this);
    }

    DVWRect DrawRect;
    DVWRect InvalidateRect;
    DVShapeCollection ShpCol;

    DVCompoundShape();
    // A new compound (none of the other's attributes, tag or children) holding a clone of each
    // member that can be cloned, in member order.
    DVCompoundShape(const DVCompoundShape& other);
    ~DVCompoundShape() override;

    DVShape* Clone() override;
    int IsCompound() override { return 1; }
    void Draw(DVWindow* window, const DVWRect* clip) override;
    void DrawOutline(DVWindow* window, const DVWRect* clip) override;
    void GetBounds(DVWRect& out) override;
    void SetViewBounds(DVWindow* window, const DVWRect& r) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void GetInvalidRect(DVWRect& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    int Contains(DVWindow* window, const DVWPoint& point) override;
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    DVShape* HitTestDeep(DVWindow* window, const DVWPoint& point) override;
    void SetFilter(DVShapeAttribute* filter) override;
    void ReleaseFilter() override;

    virtual void AddShape(DVShape* shape) { AppendShape(shape); }
    virtual void RemoveShape(DVShape* shape);
    virtual void InsertFirstShape(DVShape* shape);
    virtual void AppendShape(DVShape* shape);
    virtual DVShape* RemoveFirstShape() { return ShpCol.RemoveFirst(); }
    virtual DVShape* RemoveLastShape() { return ShpCol.RemoveLast(); }
    virtual void DeleteAllShapes() { ShpCol.DeleteAll(); }

private:
    void ClearCaches();
};

void RegisterCompoundShapeClasses();
