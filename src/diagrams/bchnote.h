// DVBchNoteShp: the note of class and object diagrams, a rectangle with a folded lower-left corner
// holding free text in a child label (tag 30001). A note created over another shape becomes that
// shape's last child and is joined to it by a dashed attachment line from Origin (on the note's
// border, towards the owner's centre) to End (on the owner's border, towards the note's centre);
// a note created on empty canvas stands alone, and a moved note neither gains nor loses its owner.
// Origin and End are stored but recomputed from the owner after every move and resize.
//
// DVBchNoteOutline: the one straight outline all notes share (ten points, 10000 x 5000 units),
// stretched into the note's rectangle so that the fold grows with the note.
//
// Image layout (32-bit; class 62, 80 bytes): the DVFstPgonShape part (64 bytes), Origin at 64,
// End at 72. The ASCII data line is empty.
#pragma once

#include <cstdint>

#include "shapes/fstpgon.h"

class DVBchNoteOutline : public DVFstPgonOutline {
public:
    static DVBchNoteOutline& Get();
    void GeneratePoints() override;
    // The points are used as they are: no smoothing.
    void Build() override;
};

class DVBchNoteShp : public DVFstPgonShape {
public:
    ZZ_PERSISTENT(DVBchNoteShp, 62)
    ZZ_VIRTUAL_TYPE(DVBchNoteShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchNoteShp* o)
    {
        r.Part<DVFstPgonShape>(o);
        r.Part(&o->Origin);
        r.Part(&o->End);
    }
    static void ZZfields(ZZfieldVisitor&, DVBchNoteShp&) {}
    explicit DVBchNoteShp(ZZregTag t) : DVFstPgonShape(t), Origin(t), End(t) { ZZrecordLayout(this); }

    enum : int32_t { kWidth = 10000, kHeight = 5000, kFold = 1000, kDash = 500 };

    DVWPoint Origin;
    DVWPoint End;

    DVBchNoteShp() = default;
    // A note of 10000 x 5000 units centred on the point, with its empty text label.
    explicit DVBchNoteShp(const DVWPoint& center);
    // The shape with clones of its children; Origin and End cleared.
    DVBchNoteShp(const DVBchNoteShp& other);
    ~DVBchNoteShp() override = default;

    DVShape* Clone() override;
    int IsDragCreated() override { return 0; }
    int KeepsAspect() override { return 0; }
    DVFstPgonOutline* GetOutline() override { return &DVBchNoteOutline::Get(); }
    void GetLocation(DVWPoint& out) override;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void Dropped(DVWindow*, DVShapeCollection*) override { PlaceAttachLine(); }
    using DVFstPgonShape::SetBounds;
    void SetBounds(const DVWPoint& topLeft, const DVWPoint& bottomRight) override;
    void MoveBy(const DVWPoint& delta) override;
    void GetInvalidRect(DVWRect& out, DVWindow* window) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    DVCommand* ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVFstPgonShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;

    // Origin and End from the owner's and the note's borders; only with an owner and a window.
    void PlaceAttachLine();
};

void RegisterBchNoteClasses();
