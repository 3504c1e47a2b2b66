// DVBchClsShp: the class element of class diagrams, a dashed Booch cloud with the class's name in
// a label, marks for the seven class kinds and a link to its class specification (DVBchClsSpec) in
// the category's local object store. DVBchCloudOutline: the cloud, shared by class and object
// shapes.
//
// A class is a graph node (DVNode first) and a fixed-outline polygon. It may be the child of another
// class (nesting) or of an association relation (the association class, drawn with a dashed line
// from Origin to End).
//
// Class kinds: 0 class, 1 parameterized class (dashed parameter box), 2 metaclass (filled light
// grey), 3 instantiated class (solid parameter box), 4 class utility (grey shadow), 5
// parameterized class utility, 6 instantiated class utility.
//
// Image layout (class 74, 104 bytes): DVNode 0-7, DVFstPgonShape 8-71, Origin 72, End 80, ShpId 88,
// LclId 92, model object 96 (zero in files), Kind 100.
#pragma once

#include <cstdint>

#include "diagrams/bchelem.h"
#include "shapes/fstpgon.h"
#include "shapes/graph.h"

class DVBchClsSpec;

enum : uint8_t {
    kBchClass = 0,
    kBchParamClass = 1,
    kBchMetaclass = 2,
    kBchInstClass = 3,
    kBchClassUtility = 4,
    kBchParamClassUtility = 5,
    kBchInstClassUtility = 6,
};

// Colours of the class marks.
enum : uint32_t { kBchMetaclassColor = 0x0ACCCCCC, kBchShadowColor = 0x09808080 };

class DVBchCloudOutline : public DVFstPgonOutline {
public:
    void GeneratePoints() override;
    // The one outline of every class and object shape.
    static DVBchCloudOutline& Get();
};

class DVBchClsShp : public DVNode, public DVFstPgonShape {
public:
    ZZ_PERSISTENT(DVBchClsShp, 74)
    ZZ_VIRTUAL_TYPE(DVBchClsShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchClsShp* o)
    {
        r.Part<DVNode>(o);
        r.Part<DVFstPgonShape>(o);
        r.Part(&o->Origin);
        r.Part(&o->End);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsShp& o)
    {
        ZZfieldOf(v, "ShpId", 88, ZZfmt::LD, o.Link.ShpId);
        ZZfieldOf(v, "LclId", 92, ZZfmt::LD, o.Link.LclId);
        ZZfieldOf(v, "Kind", 100, ZZfmt::LU, o.Kind);
    }
    explicit DVBchClsShp(ZZregTag t) : DVNode(t), DVFstPgonShape(t), Origin(t), End(t) { ZZrecordLayout(this); }

    DVWPoint Origin;
    DVWPoint End;
    DVBchModelLink Link;
    uint8_t Kind = kBchClass;

    DVBchClsShp();
    // A palette prototype: a cloud 10000 units wide around point (its height from the outline's
    // proportions), dashed, with its name label; unlinked.
    DVBchClsShp(const DVWPoint& point, uint8_t kind);
    DVBchClsShp(const DVBchClsShp& other);
    ~DVBchClsShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    DVShape* GetShape() override { return this; }

    // ---- shape part
    DVShape* Clone() override;
    void ClearModelRef() override { Link.Clear(); }
    DVNode* AsNode() override { return this; }
    int IsDragCreated() override { return 0; }
    // Refused (the store's box) when the category's store has no ids left for a new class.
    DVCommand* NewShapeCommand(DVWindow* window, DVShapeCollection* collection) override;
    int KeepsAspect() override { return 1; }
    DVCommand* ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVFstPgonShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawOutline(DVWindow* window, const DVWRect* clip) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetLocation(DVWPoint& out) override;
    using DVFstPgonShape::SetBounds;
    void SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void GetInvalidRect(DVWRect& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    void Dropped(DVWindow* window, DVShapeCollection* collection) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void DropOff(DVWindow* window, DVShapeCollection* collection) override;
    void GetDrawTools(DVDrawTools& tools) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    int32_t GetShpId() override { return Link.ShpId; }
    int32_t GetLclId() override { return Link.LclId; }
    DVLclObj* GetModelObject() override { return Link.Model; }
    void ResolveModelRef() override { Link.Resolve(this); }
    void Inserted() override;
    void Removed() override;
    void RefreshFromModel() override;
    DVFstPgonOutline* GetOutline() override { return &DVBchCloudOutline::Get(); }

    // ---- own operations
    // The class specification held, or null.
    DVBchClsSpec* GetClass();
    // The kind drawn: the model object's when one is held, else the shape's copy.
    uint8_t GetDrawKind();
    static bool HasParamBox(uint8_t kind) { return kind == 1 || kind == 3 || kind == 5 || kind == 6; }
    static bool HasShadow(uint8_t kind) { return kind >= 4 && kind <= 6; }
    DVWRect GetParamBoxRect();
    DVWRect GetShadowRect();
    // With a parent relation and a window: Origin where the line towards the relation's centre
    // leaves the cloud, End where the line from the class's centre meets the relation.
    void FollowRelation();
    // Label text, italics and kind from the model object; answers the label (or null).
    DVShape* UpdateNameLabel();
    // Every other shape of the same class, in every open diagram, shows the class's name and kind
    // as they are now (UpdateNameLabel, compartment placed again under the name).
    void UpdateOtherShapes();
    // An imported class takes name and kind from its exported record.
    void RefreshImported();
    // Rebinds the shape to another class chosen in the Attach Class dialog.
    void AttachClass();
    // The child with the name label tag, or null.
    DVShape* GetNameLabel();

private:
    // The class's model object in the store being made for a new class shape.
    static DVLclObj* MakeModel(DVShape* shape);
    // The direct parent is a class relation.
    bool HasRelationParent();
    bool IsReadOnlyDoc();
};

void RegisterBchClsShpClasses();
