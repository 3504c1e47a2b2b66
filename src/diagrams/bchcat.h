// DVBchCatSpec: the model object of a category drawn in a class diagram, a node of the local
// object store of the group whose diagram shows it. Its ExpId names the document group record the
// category stands for (0 while it exists only in the diagram).
//
// Stored image (64 bytes, after the DVLclNode bytes 0-47): 48 group record handle (never stored),
// 52 Def (8), 60 Global (1+3). ASCII data line "%lu": Global.
//
// DVBchCatShp: the category's shape, a rectangle with the category's name centred in a label
// (tag 30001) and optionally a compartment (tag 30011) under it. It is a graph node (DVNode first)
// linked to its DVBchCatSpec. Once bound to a document group (the category's ExpId), the name stored
// in the project database wins: renaming the category renames the group, and every refresh, edit
// and double click pulls the group's name into the category and the label.
//
// Image layout (class 70, 84 bytes): DVNode 0-7, DVRectShape 8-71, ShpId 72, LclId 76, spec 80
// (zero in files).
#pragma once

#include <cstdint>

#include "diagrams/bchelem.h"
#include "foundation/refcnt.h"
#include "repository/lcldb.h"
#include "shapes/absrect.h"
#include "shapes/graph.h"

class DVBchCatSpec : public DVLclNode {
public:
    ZZ_PERSISTENT(DVBchCatSpec, 71)
    ZZ_VIRTUAL_TYPE(DVBchCatSpec)
    static void ZZparts(ZZpartRecorder& r, const DVBchCatSpec* o)
    {
        r.Part<DVLclNode>(o);
        r.Part(&o->Def);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchCatSpec& o) { ZZfieldOf(v, "Global", 60, ZZfmt::LU, o.Global); }
    explicit DVBchCatSpec(ZZregTag t) : DVLclNode(t), Def(t) { ZZrecordLayout(this); }
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;

    DVBchCatSpec();
    ~DVBchCatSpec() override;

    int16_t GetType() override { return 30051; }

    // True when a chain of one or more Using relations leads from this category to target. Every
    // category is searched once, so the answer comes at once on any store, cycles included.
    bool HasUsingPath(DVLclObj* target);

    // Each marks the owning store changed.
    void SetDef(const char* text, char sep);
    void SetGlobal(uint8_t flag);
    // A new heap copy of the definition, lines joined by sep; the caller frees it.
    char* GetDef(char sep) const;
    uint8_t GetGlobal() const { return Global; }
    RefCntObj& GetGroupRecord() { return Group; }

    RefCntObj Group;   // the document group record named by ExpId; run time only
    DVText Def;
    uint8_t Global;
};

class DVBchCatShp : public DVNode, public DVRectShape {
public:
    ZZ_PERSISTENT(DVBchCatShp, 70)
    ZZ_VIRTUAL_TYPE(DVBchCatShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchCatShp* o)
    {
        r.Part<DVNode>(o);
        r.Part<DVRectShape>(o);
    }
    static void ZZfields(ZZfieldVisitor& v, DVBchCatShp& o)
    {
        ZZfieldOf(v, "ShpId", 72, ZZfmt::LD, o.Link.ShpId);
        ZZfieldOf(v, "LclId", 76, ZZfmt::LD, o.Link.LclId);
    }
    explicit DVBchCatShp(ZZregTag t) : DVNode(t), DVRectShape(t) { ZZrecordLayout(this); }

    DVBchModelLink Link;

    DVBchCatShp();
    // A box 10000 by 5000 centred on point with its name label over the whole box.
    explicit DVBchCatShp(const DVWPoint& point);
    DVBchCatShp(const DVBchCatShp& other);
    ~DVBchCatShp() override;

    // ---- graph part
    int IsA(int classCode) override;
    DVShape* GetShape() override { return this; }

    // ---- shape part
    DVShape* Clone() override;
    void ClearModelRef() override { Link.Clear(); }
    DVNode* AsNode() override { return this; }
    int IsDragCreated() override { return 0; }
    // Refused (the store's box) when the category's store has no ids left for a new category.
    DVCommand* NewShapeCommand(DVWindow* window, DVShapeCollection* collection) override;
    DVCommand* ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVRectShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetLocation(DVWPoint& out) override;
    void UpdateLayout(DVWindow* window) override;
    void TransformChildren(const DVWPoint& oldTopLeft, const DVWPoint& oldBottomRight, const DVWPoint& newTopLeft,
                           const DVWPoint& newBottomRight) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void ChildInserted(DVShape* child) override;
    void ChildRemoved(DVShape* child) override;
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    int32_t GetShpId() override { return Link.ShpId; }
    int32_t GetLclId() override { return Link.LclId; }
    DVLclObj* GetModelObject() override { return Link.Model; }
    void ResolveModelRef() override { Link.Resolve(this); }
    void Inserted() override;
    void Removed() override;
    void RefreshFromModel() override;

    // ---- own operations
    DVBchCatSpec* GetSpec() const;
    DVShape* GetNameLabel() const { return FindChild(kShapeTagLabel); }
    void CreateSpec();
    void ReleaseSpec();
    // Finds the category again and re-reads its group record; the group's name wins.
    void Refresh();
    // Re-reads the group record and takes its name into the category.
    void PullGroupName();
    void UpdateNameLabel();
    // Centres the name label, above the compartment when there is one.
    void Layout();
    // Opens the class diagram of the category's group, making the group first when it has none.
    void ShowDiagram();
    // Rebinds the shape to a sub-group of the diagram's category chosen by the user.
    void AttachCategory();
    // Helvetica 9 in the pen colour, transparent, for the word "global".
    void SetGlobalTools(DVWindow* window);

private:
    static DVLclObj* MakeModel(DVShape* shape);
    // Takes the group record's name into the category when it differs.
    void TakeGroupName();
    // The rectangle of the word "global" (the window's tools are set for it).
    DVWRect GlobalRect(DVWindow* window);
    // Runs the Category Specification dialog on spec; answers whether it ran, with its changed
    // flag and result code.
    bool RunDialog(DVBchCatSpec* spec, int readOnly, int& changed, int& result);
};

void RegisterBchCatClasses();
