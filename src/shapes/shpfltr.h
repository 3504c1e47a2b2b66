// DVShapeAttribute: a pending change of one drawing attribute, attached to shapes as their Filter.
//
// While attached, the shape keeps its own tools and the change overwrites its one field each time
// the shape is asked for its drawing tools (FilterTools); Apply makes the change permanent through
// the shape's attribute setter. The kinds of change derive from this base.
//
// DVAttributeChangeCommand carries one change on the single-level history. The shapes it changes
// are the collection's marked shapes: Start marks the selection and the labels below it, and every
// later do, undo and redo attaches or detaches the change on exactly that set. Nothing else may
// move the marks while the command is in the history (a borrowed walk keeps them with
// DVMarkSaver).
#pragma once

#include <cstdint>

#include "framework/command.h"
#include "framework/geometry.h"
#include "framework/shptool.h"

class DVShape;
class DVShapeCollection;

class DVShapeAttribute {
public:
    virtual ~DVShapeAttribute() = default;
    virtual const char* GetName() { return "Shape Attribute"; }
    virtual void FilterTools(DVDrawTools&) {}
    virtual void Apply(DVShape*) {}
    virtual int FilterSmoothness(int smooth) { return smooth; }
};

// The kinds: each holds its value, overwrites its one field and applies through its setter.
#define DV_ATTRIBUTE_CHANGE(Name, Type)                          \
    class Name : public DVShapeAttribute {                       \
    public:                                                      \
        explicit Name(Type value) : Value(value) {}              \
        ~Name() override = default;                              \
        const char* GetName() override;                          \
        void FilterTools(DVDrawTools& tools) override;           \
        void Apply(DVShape* shape) override;                     \
        Type Value;                                              \
    }
DV_ATTRIBUTE_CHANGE(DVPenWidthChange, int16_t);
DV_ATTRIBUTE_CHANGE(DVPenPatternChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVPenStyleChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVPenColorChange, COLOR);
DV_ATTRIBUTE_CHANGE(DVBrushPatternChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVBrushColorChange, COLOR);
DV_ATTRIBUTE_CHANGE(DVFontFamilyChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVFontStyleChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVFontSizeChange, int32_t);
DV_ATTRIBUTE_CHANGE(DVForegroundColorChange, COLOR);
DV_ATTRIBUTE_CHANGE(DVBackgroundColorChange, COLOR);
DV_ATTRIBUTE_CHANGE(DVOpaqueTextChange, int16_t);
#undef DV_ATTRIBUTE_CHANGE

// Smoothness changes no tool: point-list shapes ask FilterSmoothness instead.
class DVSmoothnessChange : public DVShapeAttribute {
public:
    explicit DVSmoothnessChange(uint8_t value) : Value(value) {}
    ~DVSmoothnessChange() override = default;
    const char* GetName() override { return "Smoothness Change"; }
    void Apply(DVShape* shape) override;
    int FilterSmoothness(int) override { return Value; }
    uint8_t Value;
};

class DVAttributeChangeCommand : public DVCommand {
public:
    // The command owns the change from here on.
    DVAttributeChangeCommand(DVShapeCollection* collection, DVShapeAttribute* change);
    ~DVAttributeChangeCommand() override;

    const char* GetName() override;
    void Start() override;
    void DoIt() override;
    void UndoIt() override;
    void CommitDone() override;
    void CommitUndone() override;

    DVShapeCollection* Collection;
    DVShapeAttribute* Change;
    DVWRect OldArea;
    DVWRect NewArea;
    uint8_t NewAreaKnown = 0;

private:
    void ShowChange(DVShapeAttribute* value);
};
