// DVBchClsRelShp: the class-relation element of class diagrams, a straight line from a start node
// (a class or a category) to an end node whose end decorations and line style tell the six
// relation kinds apart; the flags of its model object (DVBchClsRelSpec) add access strokes and
// cardinality texts. Adornments, the name label and an association class live as its children.
//
// DVBchRelKindTest: the walk over the edges of a proposed start node that finds a relation that a
// new one of the tested kind may not stand beside.
//
// Image layout (class 72, 104 bytes): DVEdge 0-19, DVLineShape 20-87, ShpId 88, LclId 92, model
// object 96 (zero in files), Kind 100 (1+3).
#pragma once

#include <cstdint>

#include "diagrams/bchelem.h"
#include "shapes/graph.h"
#include "shapes/line.h"
#include "shapes/shpfnctr.h"

class DVBchClsRelSpec;
class DVLclObj;

class DVBchClsRelShp : public DVEdge, public DVLineShape {
public:
    ZZ_PERSISTENT(DVBchClsRelShp, 72)
    ZZ_VIRTUAL_TYPE(DVBchClsRelShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchClsRelShp* o)
    {
        r.Part<DVEdge>(o);
        r.Part<DVLineShape>(o);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchClsRelShp& o)
    {
        ZZfieldOf(v, "ShpId", 88, ZZfmt::LD, o.Link.ShpId);
        ZZfieldOf(v, "LclId", 92, ZZfmt::LD, o.Link.LclId);
        ZZfieldOf(v, "Kind", 100, ZZfmt::LU, o.Kind);
    }
    explicit DVBchClsRelShp(ZZregTag t) : DVEdge(t), DVLineShape(t) { ZZrecordLayout(this); }

    DVBchModelLink Link;
    uint8_t Kind = 0;

    DVBchClsRelShp();
    // A tool prototype: the kind with its end decorations.
    explicit DVBchClsRelShp(uint8_t kind);
    DVBchClsRelShp(const DVBchClsRelShp& other);
    ~DVBchClsRelShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    void Connected() override;
    void Disconnected() override;
    // The rules of the drawing, then those of the model objects; a refusal shows its message.
    int CanConnect(DVNode* from, DVNode* to, DVShapeCollection* collection) override;
    DVShape* GetShape() override { return this; }
    void UpdateGeometry(DVWindow* window) override;
    void GetEndPoints(DVWindow* window, DVWPoint& from, DVWPoint& to) override;

    // ---- shape part
    DVShape* Clone() override;
    void ClearModelRef() override { Link.Clear(); }
    DVEdge* AsEdge() override { return this; }
    int CanCreate(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point) override;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    // The relation's dialog for a relation between classes of kinds 0 to 3; never a command.
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVLineShape::NewTypingCommand;
    // Typing into the name label, made at the line's middle when the relation has none.
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void GetDrawTools(DVDrawTools& tools) override;
    void ChildRemoved(DVShape* child) override;
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    int32_t GetShpId() override { return Link.ShpId; }
    int32_t GetLclId() override { return Link.LclId; }
    DVLclObj* GetModelObject() override { return Link.Model; }
    void ResolveModelRef() override { Link.Resolve(this); }
    // Makes the relation's model object and joins it to the end nodes' model objects.
    void Inserted() override;
    // Disconnects the model object, then gives up the shape's address (the last one deletes it).
    void Removed() override;
    void RefreshFromModel() override;

    // ---- own operations
    // The relation model object held, or null.
    DVBchClsRelSpec* GetRel() const;
    // The kind drawn: the model object's while one is held, else the shape's.
    uint8_t GetDrawKind() const;
    // Holds model (or none); the ids follow it.
    void SetModel(DVBchClsRelSpec* model);
    // A name label from the document's label prototype, centred on the line's middle, added to the
    // collection and as the last child; null without collection, window, document or prototype.
    DVShape* CreateNameLabel();
    // The name label brought in line with the model object's name: made when a name shows, taken
    // away (and deleted) when the name is empty. Answers the label, or null.
    DVShape* UpdateNameLabel();
    DVShape* GetNameLabel() const;
    // The rectangle of the source or target cardinality text (selects the end-text font).
    void GetTextRect(DVWRect& out, const char* text, DVWindow* window);
    void GetTrgTextRect(DVWRect& out, const char* text, DVWindow* window);
    // The centres of the access strokes: n strokes of a value n (at most three).
    static int StrokeCount(uint8_t access) { return access > 3 ? 3 : access; }

private:
    // Runs the relation's dialog on rel; answers whether it changed the relation.
    int RunDialog(DVBchClsRelSpec* rel, int readOnly);
    static DVLclObj* MakeModel(DVShape* shape);
    // What drawing reads: kind, texts, access, flags (empty without a model object); the Has
    // relation's end decoration is set from them.
    struct Look {
        uint8_t kind = 0;
        const char* srcCard = "";
        const char* trgCard = "";
        uint8_t srcAccess = 0;
        uint8_t trgAccess = 0;
        uint32_t flags = 0;
    };
    Look Prepare();
    // The two end points of stroke i of an end; atEnd selects the strokes near End.
    void StrokePoints(bool atEnd, int i, DVWPoint& a, DVWPoint& b);
    void TextRectAt(DVWRect& out, const char* text, DVWindow* window, bool source);
};

class DVBchRelKindTest : public DVShapeFunctor {
public:
    DVBchRelKindTest(uint8_t kind, DVNode* from, DVNode* to) : Kind(kind), From(from), To(to) {}
    void ApplyEdge(DVEdge* edge, DVNode* other) override;

    uint8_t Kind;
    DVNode* From;
    DVNode* To;
    uint8_t NotFound = 1;
};

void RegisterBchRelShpClasses();
