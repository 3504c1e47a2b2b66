// DVBchPropShp: the adornment of class diagrams, a small triangle with one capital letter that
// hangs on a class ('A') or on a class relation ('F', 'S', 'V', by the relation's kind). It has no
// model object; it moves with its owner and is stored with it.
//
// Image layout (class 64, 68 bytes): the DVFstPgonShape part (0-63), Property 64 (1+3).
#pragma once

#include "shapes/fstpgon.h"

class DVBchTriangleOutline : public DVFstPgonOutline {
public:
    void GeneratePoints() override;
    // Straight edges: the points are used as they are.
    void Build() override;
    static DVBchTriangleOutline& Get();
};

class DVBchPropShp : public DVFstPgonShape {
public:
    ZZ_PERSISTENT(DVBchPropShp, 64)
    ZZ_VIRTUAL_TYPE(DVBchPropShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchPropShp* o) { r.Part<DVFstPgonShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVBchPropShp& o) { ZZfieldOf(v, "Property", 64, ZZfmt::C, o.Property); }
    explicit DVBchPropShp(ZZregTag t) : DVFstPgonShape(t) { ZZrecordLayout(this); }

    char Property = 'A';

    DVBchPropShp();
    // 2000 x 2000 units centred on point.
    DVBchPropShp(const DVWPoint& point, char letter);
    DVBchPropShp(const DVBchPropShp& other);
    ~DVBchPropShp() override;

    DVShape* Clone() override;
    int IsDragCreated() override { return 0; }
    int KeepsAspect() override { return 1; }
    DVFstPgonOutline* GetOutline() override { return &DVBchTriangleOutline::Get(); }
    // The centre of the rectangle.
    void GetLocation(DVWPoint& out) override;
    // An adornment keeps its size: the rectangle only moves its centre.
    void SetBounds(const DVWRect& r) override;
    using DVFstPgonShape::SetBounds;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    // Attaches to the first allowed owner under the centre; nothing when it has a parent.
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void Dropped(DVWindow*, DVShapeCollection*) override {}
    void DrawOutline(DVWindow* window, const DVWRect* clip) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;

    // Whether letter may hang on target.
    static bool Accepts(char letter, DVShape* target);
};

void RegisterBchPropClasses();
