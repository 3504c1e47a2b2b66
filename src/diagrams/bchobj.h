// DVBchObjShp: the object of object diagrams, the class cloud with the object's name in a label
// (tag 30001). An object has no model object: its name is the label's text, and its definition and
// its multiple-instances flag are the shape's own fields, stored with the drawing. An object that
// stands for several instances is drawn as a stack of three clouds, the two copies behind it each a
// tenth of the width to the right and a tenth of the height up. Objects are the nodes links join;
// an object dropped with its centre on another object becomes its child and leaves it when the
// parent's cloud no longer holds its centre.
//
// DVBchObjDlg: the Object Specification dialog (resource 8056) for name, definition and the
// multiple-instances flag; it stores into the shape directly when OK is pressed after an edit.
//
// Image layout (32-bit; class 69, 84 bytes): DVNode 0-7, DVFstPgonShape 8-71, Def 72, MultInst 80.
#pragma once

#include <cstdint>

#include "diagrams/bchspcdg.h"
#include "framework/dvtext.h"
#include "shapes/fstpgon.h"
#include "shapes/graph.h"

class DVBchObjShp : public DVNode, public DVFstPgonShape {
public:
    ZZ_PERSISTENT(DVBchObjShp, 69)
    ZZ_VIRTUAL_TYPE(DVBchObjShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchObjShp* o)
    {
        r.Part<DVNode>(o);
        r.Part<DVFstPgonShape>(o);
        r.Part(&o->Def);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchObjShp& o) { ZZfieldOf(v, "MultInst", 80, ZZfmt::LU, o.MultInst); }
    explicit DVBchObjShp(ZZregTag t) : DVNode(t), DVFstPgonShape(t), Def(t) { ZZrecordLayout(this); }

    DVText Def;
    uint8_t MultInst = 0;

    DVBchObjShp();
    // A cloud 10000 units wide around point (its height from the outline's proportions) with its
    // empty name label.
    explicit DVBchObjShp(const DVWPoint& point);
    // The rectangle, clones of the children and MultInst; no edges and an empty definition.
    DVBchObjShp(const DVBchObjShp& other);
    ~DVBchObjShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    DVShape* GetShape() override { return this; }

    // ---- shape part
    DVShape* Clone() override;
    DVNode* AsNode() override { return this; }
    int IsDragCreated() override { return 0; }
    int KeepsAspect() override { return 1; }
    DVCommand* ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVFstPgonShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawOutline(DVWindow* window, const DVWRect* clip) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetLocation(DVWPoint& out) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void Dropped(DVWindow* window, DVShapeCollection* collection) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void DropOff(DVWindow* window, DVShapeCollection* collection) override;
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    DVFstPgonOutline* GetOutline() override;
    // The shape part's, not the graph part's.
    using DVFstPgonShape::GetCenter;
    using DVFstPgonShape::GetModelObject;

    // ---- own operations
    // How far each copy behind a multiple-instance object is moved: a tenth of the width to the
    // right and a tenth of the height up, truncated toward zero.
    DVWPoint GetInstanceOffset() const;
    // The child with the name label tag, or null.
    DVShape* GetNameLabel() { return FindChild(kShapeTagLabel); }
};

class DVBchObjDlg : public DVBchSpecDlg {
public:
    enum { kOK = 1, kCancel = 2, kName = 4, kDef = 6, kMultInst = 7 };

    DVBchObjDlg(DVBchObjShp* shape, bool readOnly, char* changed);

    long OnControl(int16_t id, CONTROL_INFO info) override;

protected:
    void Load() override;
    void Store() override;
    void Enable(bool editable) override;
    int FirstTextField() const override { return kName; }

    DVBchObjShp* shape_;
};

void RegisterBchObjShpClasses();
