// A graph of stand-in persistent objects that uses every kind of organisation, for the object-file
// tests, the fuzz targets and the benchmark: a ring of timers, a hash table of local objects (an
// array of buckets) whose names are collections of text lines with their buffers (texts), each
// with a collection of shape addresses, a shape collection (a double collection with parent links)
// holding a tree of shapes, a self link that is both an edge and a shape, and a compound shape
// whose embedded collection holds shapes of its own (pointers into the middle of an object), and
// a graph of nodes and edges.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persistence/zzbind.h"
#include "persistence/zzbindint.h"
#include "persistence/zzfactory.h"
#include "persistence/zzfileio.h"
#include "persistence/zzhash.h"
#include "persistence/zzorg.h"
#include "standins.h"

struct DVTimer {
    ZZ_PERSISTENT(DVTimer, 7)
    ZZ_VIRTUAL_TYPE(DVTimer)
    DVTimer* aZZfDVTimerList;
    static constexpr auto ZZfirstPtr = &DVTimer::aZZfDVTimerList;
    static void ZZparts(ZZpartRecorder&, const DVTimer*) {}
    static void ZZfields(ZZfieldVisitor&, DVTimer&) {}
    DVTimer() { ZZconstructed(this); }
    explicit DVTimer(ZZregTag) { ZZrecordLayout(this); }
    virtual ~DVTimer() { ZZdestructed(this); }
};

struct DVShpAddr {
    ZZ_PERSISTENT(DVShpAddr, 6)
    ZZ_STATIC_TYPE(DVShpAddr)
    DVShpAddr* aZZsDVShpAddrCol;
    int32_t DocId;
    int32_t ShpId;
    static constexpr auto ZZfirstPtr = &DVShpAddr::aZZsDVShpAddrCol;
    static void ZZparts(ZZpartRecorder&, const DVShpAddr*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShpAddr& o)
    {
        ZZfieldOf(v, "DocId", 4, ZZfmt::LD, o.DocId);
        ZZfieldOf(v, "ShpId", 8, ZZfmt::LD, o.ShpId);
    }
    DVShpAddr() { ZZconstructed(this); }
    explicit DVShpAddr(ZZregTag) { ZZrecordLayout(this); }
    ~DVShpAddr() { ZZdestructed(this); }
};

struct DVShapeCollection {
    ZZ_PERSISTENT(DVShapeCollection, 52)
    ZZ_STATIC_TYPE(DVShapeCollection)
    DVShape* aZZcDVShapeCollectionOrg;
    int32_t NumShapes;
    static constexpr auto ZZfirstPtr = &DVShapeCollection::aZZcDVShapeCollectionOrg;
    static void ZZparts(ZZpartRecorder&, const DVShapeCollection*) {}
    static void ZZfields(ZZfieldVisitor& v, DVShapeCollection& o) { ZZfieldOf(v, "NumShapes", 4, ZZfmt::D, o.NumShapes); }
    DVShapeCollection() { ZZconstructed(this); }
    explicit DVShapeCollection(ZZregTag) { ZZrecordLayout(this); }
    ~DVShapeCollection() { ZZdestructed(this); }
};

struct DVCompoundShape : DVShape {
    ZZ_PERSISTENT(DVCompoundShape, 34)
    ZZ_VIRTUAL_TYPE(DVCompoundShape)
    DVWRect DrawRect;
    DVWRect InvalidateRect;
    DVShapeCollection ShpCol;
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVCompoundShape* o)
    {
        r.Part<DVShape>(o);
        r.Part(&o->DrawRect);
        r.Part(&o->InvalidateRect);
        r.Part(&o->ShpCol);
    }
    static void ZZfields(ZZfieldVisitor&, DVCompoundShape&) {}
    DVCompoundShape() { ZZconstructed(this); }
    explicit DVCompoundShape(ZZregTag t) : DVShape(t), DrawRect(t), InvalidateRect(t), ShpCol(t) { ZZrecordLayout(this); }
    ~DVCompoundShape() override { ZZdestructed(this); }
};

inline void RegisterGraphStandIns()
{
    RegisterShapeStandIns();
    RegisterStoreStandIns();
    ZZregister<DVTimer>();
    ZZregister<DVShpAddr>();
    ZZregister<DVShapeCollection>();
    ZZregister<DVCompoundShape>();
    ZZstartUp();
}

namespace objgraph {

inline int HashById(DVLclObj* m, int n) { return static_cast<int>(static_cast<uint32_t>(m->LclId) % static_cast<uint32_t>(n)); }
inline int SameId(DVLclObj* a, DVLclObj* b) { return a->LclId == b->LclId ? 0 : 1; }

inline ZZring<DVTimer, &DVTimer::aZZfDVTimerList> TimerList{"DVTimerList"};
inline ZZhashTable<DVLclObjMngr, DVLclObj, &DVLclObjMngr::AZZaDVLclObjHashTbl, &DVLclObj::aZZfDVLclObjHashTbl>
    LclObjHashTbl{"DVLclObjHashTbl", "DVLclObj", &HashById, &SameId};
inline ZZlink<DVLclObj, DVLclObjMngr, &DVLclObj::aZZfDVLclObj2HashTbl> LclObj2HashTbl{"DVLclObj2HashTbl"};
inline ZZcollection<DVText, DVTextBlkLine, &DVText::aZZcDVTextLineCol, &DVTextBlkLine::aZZsDVTextLineCol> TextLineCol{
    "DVTextLineCol"};
inline ZZcollection<DVLclObj, DVShpAddr, &DVLclObj::aZZcDVShpAddrCol, &DVShpAddr::aZZsDVShpAddrCol> ShpAddrCol{
    "DVShpAddrCol"};
inline ZZdoubleCollection<DVShapeCollection, DVShape, &DVShapeCollection::aZZcDVShapeCollectionOrg,
                          &DVShape::aZZfDVShapeCollectionOrg, &DVShape::aZZbDVShapeCollectionOrg,
                          &DVShape::aZZpDVShapeCollectionOrg>
    ShapeCollectionOrg{"DVShapeCollectionOrg"};
inline ZZtree<DVShape, &DVShape::aZZsDVShpTree, &DVShape::aZZcDVShpTree, &DVShape::aZZpDVShpTree> ShpTree{"DVShpTree"};
inline ZZgraph<DVNode, DVEdge, &DVNode::aZZeDVGraph, &DVEdge::aZZsDVGraph, &DVEdge::aZZrDVGraph, &DVEdge::aZZyDVGraph,
               &DVEdge::aZZxDVGraph>
    Graph{"DVGraph"};

// Everything a test made or read, so that it can be taken apart without leaks.
struct Owned {
    std::vector<zzbind::Built> items;
    ~Owned() { zzbind::FreeBuilt(items); }
    template <class T> T* Add(T* o)
    {
        items.push_back({T::ZZclassIndex(), o});
        return o;
    }
    char* Text(const std::string& s)
    {
        char* p = static_cast<char*>(ZZcalloc(s.size() + 1, 1));
        memcpy(p, s.c_str(), s.size() + 1);
        items.push_back({-1, p});
        return p;
    }
    void Array(ZZarray* a) { items.push_back({-4, a}); }
};

// The key entries of a graph, in the order they are saved.
struct Keys {
    void* keys[3] = {};
    const char* names[3] = {"DVLclObjMngr", "DVShapeCollection", "DVTimer"};
};

inline void AddLine(Owned& own, DVText& text, const std::string& s)
{
    DVTextBlkLine* line = own.Add(new DVTextBlkLine);
    line->aZZnDVTextLineBuf = own.Text(s);
    TextLineCol.Add(&text, line);
    text.aZZcDVTextLineCol = line; // appended: the lines keep their order
    ++text.nLines;
}

// The graph described at the top; texts holds the text lines (any length).
inline Keys Build(Owned& own, const std::vector<std::string>& texts = {"first line", "", "second, longer line"})
{
    Keys k;
    auto* mngr = own.Add(new DVLclObjMngr);
    mngr->LclIdCtr = 42;
    LclObjHashTbl.Form(mngr, 100);
    own.Array(mngr->AZZaDVLclObjHashTbl);
    for (int i = 0; i < 3; ++i) {
        auto* o = own.Add(new DVLclObj);
        o->LclId = 1000 + 37 * i;
        o->Access = static_cast<uint8_t>(250 + i);
        for (size_t t = 0; t < texts.size(); ++t)
            AddLine(own, o->Name, texts[(t + static_cast<size_t>(i)) % texts.size()]);
        LclObjHashTbl.Add(mngr, o);
        LclObj2HashTbl.Set(o, mngr);
        for (int j = 0; j < i; ++j) {
            auto* a = own.Add(new DVShpAddr);
            a->DocId = i;
            a->ShpId = -j - 1;
            ShpAddrCol.Add(o, a);
        }
    }
    k.keys[0] = mngr;

    auto* col = own.Add(new DVShapeCollection);
    auto* plain = own.Add(new DVShape);
    plain->Tag = 1;
    plain->ShapeAttr = 0xFFFFFFFFu;
    auto* oval = own.Add(new DVOvalShape);
    oval->Tag = 2;
    oval->MathRect.top = -5;
    oval->MathRect.right = 70000;
    auto* self = own.Add(new DVBchSelfLinkShp);
    self->Tag = 3;
    self->FixedCorner = 255;
    self->StartPt.v = 7;
    self->StopPt.h = -8;
    auto* comp = own.Add(new DVCompoundShape);
    comp->Tag = 4;
    comp->DrawRect.bottom = 99;
    for (DVShape* s : {static_cast<DVShape*>(plain), static_cast<DVShape*>(oval), static_cast<DVShape*>(self),
                       static_cast<DVShape*>(comp)}) {
        ShapeCollectionOrg.Add(col, s);
        col->aZZcDVShapeCollectionOrg = s; // appended
        ++col->NumShapes;
    }
    ShpTree.Add(plain, oval);
    ShpTree.Add(plain, self);
    for (int i = 0; i < 2; ++i) {
        auto* inner = own.Add(new DVShape);
        inner->Tag = 10 + i;
        ShapeCollectionOrg.Add(&comp->ShpCol, inner);
        ++comp->ShpCol.NumShapes;
        ShpTree.Add(comp, inner);
    }
    auto* n1 = own.Add(new DVNode);
    auto* n2 = own.Add(new DVNode);
    auto* edge = own.Add(new DVEdge);
    Graph.Add({n1, n1}, self);
    Graph.Add({n1, n2}, edge);
    k.keys[1] = col;

    DVTimer* ring = nullptr;
    for (int i = 0; i < 3; ++i)
        ring = TimerList.Add(ring, own.Add(new DVTimer));
    k.keys[2] = ring;
    return k;
}

// ---- files in memory ----------------------------------------------------------------------------

// Saves keys with the current settings into a byte string (binary or ASCII by ZZasciiFlag).
inline std::string Save(Keys& k, int count = 3)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    ZZioMode = 1;
    ZZoutsideControl = 1;
    ZZsave(f, count, k.keys, k.names);
    fclose(f);
    std::string out(data, size);
    free(data);
    return out;
}

// Saves under other tables, with every image passed through editor.
inline std::string SaveEdited(Keys& k, const zzbind::BindTables& tables, zzbind::ImageEditor* editor)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    ZZioMode = 1;
    ZZoutsideControl = 1;
    zzbind::SaveGraph(f, 3, k.keys, k.names, tables, editor);
    ZZcloseFile(f);
    fclose(f);
    std::string out(data, size);
    free(data);
    return out;
}

// Reads bytes with the current settings; the objects made are kept in own. Answers the result of
// the read.
inline int Load(const std::string& bytes, Owned& own, Keys& k, int count = 3)
{
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (bytes.empty())
        f = fopen("/dev/null", "rb");
    ZZioMode = 1;
    ZZoutsideControl = 1;
    std::vector<zzbind::Built> built;
    const char* names[3] = {};
    int result = zzbind::ReadBind(f, count, k.keys, names, &built);
    for (int i = 0; i < count; ++i)
        k.names[i] = names[i];
    fclose(f);
    own.items.insert(own.items.end(), built.begin(), built.end());
    return result;
}

// The binary tables of this program: 81 type records and the end record, 62 pointer names, 107
// member entries and the end entry.
inline size_t TableBytes()
{
    size_t n = 0;
    for (int k = 0; k <= kZZnumClasses; ++k)
        n += 52 + strlen(k < kZZnumClasses ? ZZclassTable[k].name : "ZZendMark") + 1;
    for (int i = 0; i < kZZnumPtrs; ++i)
        n += 12 + strlen(ZZptrNameTable[i]) + 1;
    for (int i = 0; i <= kZZnumMembers; ++i)
        n += 12 + 16 + 12 + strlen(ZZmemberTable[i].name) + 1;
    return n;
}

// Where the records of a binary file lie (behind the tables).
struct RecordAt {
    size_t offset; // of the chunk header
    uint32_t address;
    int32_t type;
    int32_t bytes;
};
inline std::vector<RecordAt> Records(const std::string& file)
{
    std::vector<RecordAt> out;
    size_t at = TableBytes();
    while (at + 12 <= file.size()) {
        const auto* h = reinterpret_cast<const uint8_t*>(file.data() + at);
        RecordAt r{at, zzbind::GetWord(h), static_cast<int32_t>(zzbind::GetWord(h + 4)),
                   static_cast<int32_t>(zzbind::GetWord(h + 8))};
        if (r.bytes < 0)
            break;
        out.push_back(r);
        at += 12 + static_cast<size_t>(r.bytes);
    }
    return out;
}

inline void PutWordAt(std::string& file, size_t at, uint32_t v)
{
    zzbind::PutWord(reinterpret_cast<uint8_t*>(file.data() + at), v);
}

} // namespace objgraph
