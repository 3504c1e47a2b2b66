// DVBchCompartment: the free text box that hangs under the name label of a class, category or
// object (tag 30011, at most one per owner). It is a label: a click on it is a click on its owner,
// and it is stored, moved and removed with its owner's tree. It is created only onto an owner,
// chosen by the shape under the box's top-left corner, and is kept centred under the owner's name
// label, touching it, whenever either text changes or the owner is transformed. A compartment
// whose text is emptied goes away.
//
// Image layout (32-bit; class 63, 96 bytes): the DVLabel part; no data of its own.
#pragma once

#include "shapes/txtshp.h"

class DVBchCompartment : public DVLabel {
public:
    ZZ_PERSISTENT(DVBchCompartment, 63)
    ZZ_VIRTUAL_TYPE(DVBchCompartment)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchCompartment* o) { r.Part<DVLabel>(o); }
    static void ZZfields(ZZfieldVisitor&, DVBchCompartment&) {}
    explicit DVBchCompartment(ZZregTag t) : DVLabel(t) { ZZrecordLayout(this); }

    // Tag 30011, a line along the top edge, transparent, font size 9, justified top-left.
    DVBchCompartment();
    DVBchCompartment(const DVBchCompartment& other) = default;
    ~DVBchCompartment() override = default;

    DVShape* Clone() override;
    // Clears the command history of the window's focus handler.
    int CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point) override;
    // The text's size test, then DropOnto: valid only with an owner.
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void Dropped(DVWindow*, DVShapeCollection*) override {}
    void UpdateLayout(DVWindow* window) override;
    // The given corners are ignored: the compartment is placed under its owner's label again.
    void TransformBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    int RemoveWhenEmpty() override { return 1; }

    // Lays the compartment out again (ending in PlaceIn) and repaints the old and new area.
    void Place(DVWindow* window);
    // Centres the compartment under the owner's name label, its top on the label's bottom.
    void PlaceIn(DVWindow* window);

    // Whether shape may take a compartment: a class, category or object without one.
    static int CanOwn(DVShape* shape);
};

void RegisterBchCompartmentClasses();
