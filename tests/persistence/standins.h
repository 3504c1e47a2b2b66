// Stand-ins for persistent classes that later packages define, under their class indices and
// with their image layouts: enough of each to exercise the registry, the lifecycle and the
// organisations. The shapes chain DVShape <- DVAbsRectShape <- DVSldRectShape <- DVOvalShape, and
// DVBchSelfLinkShp joins DVEdge and DVOvalShape, the registry's case of a class with two bases.
#pragma once

#include <cstdint>

#include "persistence/zzarray.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"

struct DVNode;
struct DVSolidToolData;

struct DVWRect {
    ZZ_PERSISTENT(DVWRect, 27)
    ZZ_STATIC_TYPE(DVWRect)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVWRect*) {}
    static void ZZfields(ZZfieldVisitor& v, DVWRect& o)
    {
        // The four coordinates sit at image offsets 0, 4, 8 and 12, each a 32-bit value in the LD
        // format.
        ZZfieldOf(v, "top", 0, ZZfmt::LD, o.top);
        ZZfieldOf(v, "left", 4, ZZfmt::LD, o.left);
        ZZfieldOf(v, "bottom", 8, ZZfmt::LD, o.bottom);
        ZZfieldOf(v, "right", 12, ZZfmt::LD, o.right);
    }
    DVWRect() { ZZconstructed(this); }
    // Only the registration constructor records the layout, so registering a type never counts as
    // a live object in the constructed/destructed bookkeeping.
    explicit DVWRect(ZZregTag) { ZZrecordLayout(this); }
    ~DVWRect() { ZZdestructed(this); }
    int32_t top, left, bottom, right;
};

struct DVWPoint {
    ZZ_PERSISTENT(DVWPoint, 28)
    ZZ_STATIC_TYPE(DVWPoint)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVWPoint*) {}
    static void ZZfields(ZZfieldVisitor& v, DVWPoint& o)
    {
        ZZfieldOf(v, "v", 0, ZZfmt::LD, o.v);
        ZZfieldOf(v, "h", 4, ZZfmt::LD, o.h);
    }
    DVWPoint() { ZZconstructed(this); }
    explicit DVWPoint(ZZregTag) { ZZrecordLayout(this); }
    ~DVWPoint() { ZZdestructed(this); }
    int32_t v, h;
};

// DVSolidToolData is only declared, so this type can hold that pointer but never reach into its
// target.
struct DVSolidTool {
    ZZ_PERSISTENT(DVSolidTool, 23)
    ZZ_STATIC_TYPE(DVSolidTool)
    DVSolidToolData* aZZfDVSldTlData;
    static constexpr auto ZZfirstPtr = &DVSolidTool::aZZfDVSldTlData;
    static void ZZparts(ZZpartRecorder&, const DVSolidTool*) {}
    static void ZZfields(ZZfieldVisitor&, DVSolidTool&) {}
    DVSolidTool() { ZZconstructed(this); }
    explicit DVSolidTool(ZZregTag) { ZZrecordLayout(this); }
    ~DVSolidTool() { ZZdestructed(this); }
};

struct DVShapeCollection;

// The six pointers serve two organisations: forward, back and parent links for ShapeCollectionOrg,
// and sibling, child and parent links for ShpTree, as the objgraph templates bind them.
struct DVShape {
    ZZ_PERSISTENT(DVShape, 54)
    ZZ_VIRTUAL_TYPE(DVShape)
    DVShape* aZZfDVShapeCollectionOrg;
    DVShape* aZZbDVShapeCollectionOrg;
    DVShape* aZZsDVShpTree;
    DVShape* aZZcDVShpTree;
    DVShapeCollection* aZZpDVShapeCollectionOrg;
    DVShape* aZZpDVShpTree;
    uint32_t ShapeAttr;
    int32_t Tag;
    // ZZfirstPtr names the first of the six pointers, which are declared one after another ahead
    // of the scalar fields.
    static constexpr auto ZZfirstPtr = &DVShape::aZZfDVShapeCollectionOrg;
    static void ZZparts(ZZpartRecorder&, const DVShape*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShape& o)
    {
        // ShapeAttr is written unsigned (U) and Tag signed (D), so a value such as 0xFFFFFFFF
        // keeps its sign when it is written and read back.
        ZZfieldOf(v, "ShapeAttr", 28, ZZfmt::U, o.ShapeAttr);
        ZZfieldOf(v, "Tag", 32, ZZfmt::D, o.Tag);
    }
    DVShape() { ZZconstructed(this); }
    explicit DVShape(ZZregTag) { ZZrecordLayout(this); }
    // The destructor is virtual, so deleting any derived shape through a DVShape pointer runs the
    // derived destructors and reports the right type.
    virtual ~DVShape() { ZZdestructed(this); }
};

struct DVAbsRectShape : DVShape {
    ZZ_PERSISTENT(DVAbsRectShape, 51)
    ZZ_VIRTUAL_TYPE(DVAbsRectShape)
    DVWRect MathRect;
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    // The recorder sees the base subobject first and the embedded rectangle second, the same order
    // in which the registration constructor builds them.
    static void ZZparts(ZZpartRecorder& r, const DVAbsRectShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->MathRect);
    }
    static void ZZfields(ZZfieldVisitor&, DVAbsRectShape&) {}
    DVAbsRectShape() { ZZconstructed(this); }
    // The tag goes to the base and to MathRect, so their registration constructors run rather than
    // their default ones, which would report a construction.
    explicit DVAbsRectShape(ZZregTag t) : DVShape(t), MathRect(t) { ZZrecordLayout(this); }
    ~DVAbsRectShape() override { ZZdestructed(this); }
};

struct DVSldRectShape : DVAbsRectShape {
    ZZ_PERSISTENT(DVSldRectShape, 50)
    ZZ_VIRTUAL_TYPE(DVSldRectShape)
    DVSolidTool SldTl;
    // The class declares no pointers of its own; the pointer it holds lives inside the embedded
    // DVSolidTool part.
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVSldRectShape* o)
    {
        r.Part<DVAbsRectShape>(o);
        r.Part(&o->SldTl);
    }
    static void ZZfields(ZZfieldVisitor&, DVSldRectShape&) {}
    DVSldRectShape() { ZZconstructed(this); }
    explicit DVSldRectShape(ZZregTag t) : DVAbsRectShape(t), SldTl(t) { ZZrecordLayout(this); }
    ~DVSldRectShape() override { ZZdestructed(this); }
};

struct DVOvalShape : DVSldRectShape {
    ZZ_PERSISTENT(DVOvalShape, 46)
    ZZ_VIRTUAL_TYPE(DVOvalShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    // The class adds nothing beyond its base, but it still carries its own class index, 46, so the
    // registry can tell an oval from a plain solid rectangle.
    static void ZZparts(ZZpartRecorder& r, const DVOvalShape* o) { r.Part<DVSldRectShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVOvalShape&) {}
    DVOvalShape() { ZZconstructed(this); }
    explicit DVOvalShape(ZZregTag t) : DVSldRectShape(t) { ZZrecordLayout(this); }
    ~DVOvalShape() override { ZZdestructed(this); }
};

// The four links are the ones ZZgraph keeps on each edge: two to other edges and two to nodes.
struct DVEdge {
    ZZ_PERSISTENT(DVEdge, 32)
    ZZ_VIRTUAL_TYPE(DVEdge)
    DVEdge* aZZsDVGraph;
    DVEdge* aZZrDVGraph;
    DVNode* aZZyDVGraph;
    DVNode* aZZxDVGraph;
    static constexpr auto ZZfirstPtr = &DVEdge::aZZsDVGraph;
    static void ZZparts(ZZpartRecorder&, const DVEdge*) {}
    static void ZZfields(ZZfieldVisitor&, DVEdge&) {}
    DVEdge() { ZZconstructed(this); }
    explicit DVEdge(ZZregTag) { ZZrecordLayout(this); }
    virtual ~DVEdge() { ZZdestructed(this); }
};

// The node's one link into the graph is the edge pointer that ZZgraph is given for nodes.
struct DVNode {
    ZZ_PERSISTENT(DVNode, 33)
    ZZ_VIRTUAL_TYPE(DVNode)
    DVEdge* aZZeDVGraph;
    static constexpr auto ZZfirstPtr = &DVNode::aZZeDVGraph;
    static void ZZparts(ZZpartRecorder&, const DVNode*) {}
    static void ZZfields(ZZfieldVisitor&, DVNode&) {}
    DVNode() { ZZconstructed(this); }
    explicit DVNode(ZZregTag) { ZZrecordLayout(this); }
    virtual ~DVNode() { ZZdestructed(this); }
};

// The two bases make this the registry's multiple-inheritance case: a DVEdge pointer and a DVShape
// pointer to the same object differ in address.
struct DVBchSelfLinkShp : DVEdge, DVOvalShape {
    ZZ_PERSISTENT(DVBchSelfLinkShp, 67)
    ZZ_VIRTUAL_TYPE(DVBchSelfLinkShp)
    uint8_t FixedCorner;
    DVWPoint StartPt;
    DVWPoint StopPt;
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    // Parts are recorded in base declaration order, DVEdge before DVOvalShape, and then the two
    // embedded points, matching the constructor's initialiser order.
    static void ZZparts(ZZpartRecorder& r, const DVBchSelfLinkShp* o)
    {
        r.Part<DVEdge>(o);
        r.Part<DVOvalShape>(o);
        r.Part(&o->StartPt);
        r.Part(&o->StopPt);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchSelfLinkShp& o)
    {
        // FixedCorner is a single byte at image offset 84, written as LU.
        ZZfieldOf(v, "FixedCorner", 84, ZZfmt::LU, o.FixedCorner);
    }
    DVBchSelfLinkShp() { ZZconstructed(this); }
    // FixedCorner is not a class type, so it takes no tag; every base and class-typed member does.
    explicit DVBchSelfLinkShp(ZZregTag t) : DVEdge(t), DVOvalShape(t), StartPt(t), StopPt(t)
    {
        ZZrecordLayout(this);
    }
    ~DVBchSelfLinkShp() override { ZZdestructed(this); }
};

// DVWRect, DVWPoint and DVSolidTool come first because the rectangle shapes and the self link
// embed them, and each shape comes after the shape it derives from.
inline void RegisterShapeStandIns()
{
    ZZregister<DVWRect>();
    ZZregister<DVWPoint>();
    ZZregister<DVSolidTool>();
    ZZregister<DVShape>();
    ZZregister<DVAbsRectShape>();
    ZZregister<DVSldRectShape>();
    ZZregister<DVOvalShape>();
    ZZregister<DVEdge>();
    ZZregister<DVNode>();
    ZZregister<DVBchSelfLinkShp>();
}

// ---- a local store: a manager with a hash table of local objects, each with a text of lines ----

struct DVTextLine {
    // The only pointer is the line's text buffer, a plain char array, so the type has no scalar
    // fields to visit.
    ZZ_PERSISTENT(DVTextLine, 14)
    ZZ_VIRTUAL_TYPE(DVTextLine)
    char* aZZnDVTextLineBuf;
    static constexpr auto ZZfirstPtr = &DVTextLine::aZZnDVTextLineBuf;
    static void ZZparts(ZZpartRecorder&, const DVTextLine*) {}
    static void ZZfields(ZZfieldVisitor&, DVTextLine&) {}
    DVTextLine() { ZZconstructed(this); }
    explicit DVTextLine(ZZregTag) { ZZrecordLayout(this); }
    virtual ~DVTextLine() { ZZdestructed(this); }
};

// The class adds the next-line link that TextLineCol threads through the lines of one text.
struct DVTextBlkLine : DVTextLine {
    ZZ_PERSISTENT(DVTextBlkLine, 13)
    ZZ_VIRTUAL_TYPE(DVTextBlkLine)
    DVTextBlkLine* aZZsDVTextLineCol;
    static constexpr auto ZZfirstPtr = &DVTextBlkLine::aZZsDVTextLineCol;
    static void ZZparts(ZZpartRecorder& r, const DVTextBlkLine* o) { r.Part<DVTextLine>(o); }
    static void ZZfields(ZZfieldVisitor&, DVTextBlkLine&) {}
    DVTextBlkLine() { ZZconstructed(this); }
    explicit DVTextBlkLine(ZZregTag t) : DVTextLine(t) { ZZrecordLayout(this); }
    ~DVTextBlkLine() override { ZZdestructed(this); }
};

// The pointer is the head of the line collection; nLines, at image offset 4, is kept by callers,
// which increment it on each append.
struct DVText {
    ZZ_PERSISTENT(DVText, 12)
    ZZ_STATIC_TYPE(DVText)
    DVTextBlkLine* aZZcDVTextLineCol;
    int32_t nLines;
    static constexpr auto ZZfirstPtr = &DVText::aZZcDVTextLineCol;
    static void ZZparts(ZZpartRecorder&, const DVText*) {}
    static void ZZfields(ZZfieldVisitor& v, DVText& o) { ZZfieldOf(v, "nLines", 4, ZZfmt::D, o.nLines); }
    DVText() { ZZconstructed(this); }
    explicit DVText(ZZregTag) { ZZrecordLayout(this); }
    ~DVText() { ZZdestructed(this); }
};

struct DVLclObjMngr;
struct DVShpAddr;

// The three pointers belong to the back link to the manager, the hash table chain and the head of
// the shape address collection; Name is embedded and recorded as a part.
struct DVLclObj {
    ZZ_PERSISTENT(DVLclObj, 5)
    ZZ_VIRTUAL_TYPE(DVLclObj)
    DVLclObjMngr* aZZfDVLclObj2HashTbl;
    DVLclObj* aZZfDVLclObjHashTbl;
    DVShpAddr* aZZcDVShpAddrCol;
    uint8_t Access;
    int32_t LclId;
    DVText Name;
    static constexpr auto ZZfirstPtr = &DVLclObj::aZZfDVLclObj2HashTbl;
    static void ZZparts(ZZpartRecorder& r, const DVLclObj* o) { r.Part(&o->Name); }
    static void ZZfields(ZZfieldVisitor& v, DVLclObj& o)
    {
        // Access is one unsigned byte at offset 16, while LclId at offset 20 is both the hash key
        // and the equality key of the table.
        ZZfieldOf(v, "Access", 16, ZZfmt::LU, o.Access);
        ZZfieldOf(v, "LclId", 20, ZZfmt::LD, o.LclId);
    }
    DVLclObj() { ZZconstructed(this); }
    // Only Name is class-typed, so it alone receives the tag.
    explicit DVLclObj(ZZregTag t) : Name(t) { ZZrecordLayout(this); }
    virtual ~DVLclObj() { ZZdestructed(this); }
};

// The array pointer holds the hash table's buckets once ZZhashTable::Form has made them; it stays
// null until then.
struct DVLclObjMngr {
    ZZ_PERSISTENT(DVLclObjMngr, 2)
    ZZ_STATIC_TYPE(DVLclObjMngr)
    ZZarray* AZZaDVLclObjHashTbl;
    int32_t LclIdCtr;
    static constexpr auto ZZfirstPtr = &DVLclObjMngr::AZZaDVLclObjHashTbl;
    static void ZZparts(ZZpartRecorder&, const DVLclObjMngr*) {}
    static void ZZfields(ZZfieldVisitor& v, DVLclObjMngr& o) { ZZfieldOf(v, "LclIdCtr", 4, ZZfmt::LD, o.LclIdCtr); }
    DVLclObjMngr() { ZZconstructed(this); }
    explicit DVLclObjMngr(ZZregTag) { ZZrecordLayout(this); }
    ~DVLclObjMngr() { ZZdestructed(this); }
};

inline void RegisterStoreStandIns()
{
    // DVTextLine precedes DVTextBlkLine, its derived class, and DVText precedes DVLclObj, which
    // embeds it.
    ZZregister<DVTextLine>();
    ZZregister<DVTextBlkLine>();
    ZZregister<DVText>();
    ZZregister<DVLclObj>();
    ZZregister<DVLclObjMngr>();
}
