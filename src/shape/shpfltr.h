// DVShapeAttribute: a pending change of one drawing attribute, attached to shapes as their Filter.
//
// While attached, the shape keeps its own tools and the change overwrites its one field each time
// the shape is asked for its drawing tools (FilterTools); Apply makes the change permanent through
// the shape's attribute setter. The kinds of change derive from this base.
#pragma once

#include "app/shptool.h"

class DVShape;

class DVShapeAttribute {
public:
    virtual ~DVShapeAttribute() = default;
    virtual const char* GetName() { return "Shape Attribute"; }
    virtual void FilterTools(DVDrawTools&) {}
    virtual void Apply(DVShape*) {}
    virtual int FilterSmoothness(int smooth) { return smooth; }
};
