// DVTextShape: a block of text anchored at Location; its box (MathRect) is measured from the text
// and placed against the anchor by Justify, so the box grows and shrinks while the anchor stays:
//   bits 0-1 (Justify & 3):  0 left edge on Location.h, 1 centre, 2 right edge (and the lines are
//                            aligned the same way); 3 leaves the box where it is on that axis;
//   bits 2-3 (Justify & 12): 0 top edge on Location.v, 4 centre, 8 bottom edge; 12 leaves it.
// TxAttributes is the text-edit attribute word handed to the toolkit when the text is edited in
// place; its bit 4 also frames the text: it sits 4 device pixels inside the box on every side.
// ShpAttributes draws a border: bit 0 the whole box, else bits 1-4 its left, top, right and
// bottom sides.
//
// DVLabel is the text a diagram shape hangs below itself: never selected on its own, without
// handles, and a click on it is a click on its parent.
//
// Invariant: while the layout flag is 1, MathRect is the box of the measured text around
// Location; 0 means it is measured again (that needs a window) before it is drawn, hit or
// reported.
//
// Image layout (32-bit; class 42 DVTextShape and 41 DVLabel, 96 bytes; the DVAbsRectShape part
// first, see shapes/absrect.h):
//   offset size meaning
//       60    8 Txt (last line, number of lines)
//       68    4 TxtTl (file address of its tool data)
//       72    8 Location (v, h)
//       80    1 layout flag (run-time, zero in files)
//       84    4 TxAttributes
//       88    4 ShpAttributes
//       92    4 Justify
#pragma once

#include <cstdint>

#include "framework/dvtext.h"
#include "framework/shptool.h"
#include "platform/toolkit/toolkit.h"
#include "shapes/absrect.h"

class DVTextShape : public DVAbsRectShape {
public:
    ZZ_PERSISTENT(DVTextShape, 42)
    ZZ_VIRTUAL_TYPE(DVTextShape)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVTextShape* o)
    {
        r.Part<DVAbsRectShape>(o);
        r.Part(&o->Txt);
        r.Part(&o->TxtTl);
        r.Part(&o->Location);
    }
    static void ZZfields(ZZfieldVisitor& v, DVTextShape& o)
    {
        ZZfieldOf(v, "TxAttributes", 84, ZZfmt::U, o.TxAttributes);
        ZZfieldOf(v, "ShpAttributes", 88, ZZfmt::U, o.ShpAttributes);
        ZZfieldOf(v, "Justify", 92, ZZfmt::U, o.Justify);
    }
    explicit DVTextShape(ZZregTag t) : DVAbsRectShape(t), Txt(t), TxtTl(t), Location(t) { ZZrecordLayout(this); }

    enum : uint32_t { kFramed = 16, kDefaultTxAttributes = 28 };
    enum : int16_t { kFramePx = 4 };

    DVText Txt;
    DVTextTool TxtTl;
    DVWPoint Location;
    uint8_t LayoutValid = 0;
    uint32_t TxAttributes = kDefaultTxAttributes;
    uint32_t ShpAttributes = 0;
    uint32_t Justify = 0;

    // ---- construction ----------------------------------------------------------------------
    DVTextShape();
    DVTextShape(const DVWRect& r, const DVTextTool* tool);
    DVTextShape(const DVWPoint& p1, const DVWPoint& p2, const DVTextTool* tool);
    explicit DVTextShape(const DVTextTool& tool);
    DVTextShape(const DVTextShape& other);
    ~DVTextShape() override;

    // ---- DVShape operations ------------------------------------------------------------------
    DVShape* Clone() override;
    // A plain rectangle over the box: the move and resize ghost.
    DVShape* CloneShallow() override;
    DVCommand* NewCreateCommand(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point) override;
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    DVCommand* ClickSelected(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void Dump() override;
    void GetLocation(DVWPoint& out) override { out = Location; }
    using DVShape::SetBounds;
    void SetBounds(const DVWRect& r) override;
    void SetLayoutValid(int flag) override { LayoutValid = flag ? 1 : 0; }
    void UpdateLayout(DVWindow* window) override;
    void TransformBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;
    void MoveBy(const DVWPoint& delta) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;
    void SetFont(const DVFont& font) override;
    void SetFontFamily(int32_t family) override;
    void SetFontStyle(int32_t style) override;
    void SetFontSize(int32_t size) override;
    void SetForeColor(COLOR color) override;
    void SetBackColor(COLOR color) override;
    void SetOpaqueText(int16_t opaque) override;
    void GetDrawTools(DVDrawTools& tools) override;
    void SetDrawTools(const DVDrawTools& tools) override;
    int Contains(DVWindow* window, const DVWPoint& point) override;
    int GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out) override;

    // ---- appended virtual operations ---------------------------------------------------------
    virtual int RemoveWhenEmpty() { return 0; }
    virtual int HasText() { return !IsEmpty(); }
    virtual int32_t GetMinimumWidth() { return 10000; }

    // ---- text and layout ---------------------------------------------------------------------
    // The text becomes the pieces between separator characters, one line each.
    void SetText(const char* text, char separator);
    void SetLocation(const DVWPoint& p);
    void SetJustify(uint32_t code);
    int IsEmpty() const;
    int IsFramed() const { return (TxAttributes & kFramed) != 0; }
    // The text's size in the window (h width, v height); the window keeps the shape's tools.
    DVWPoint MeasureText(DVWindow* window);
    // Places a box of the size (h, v) against Location by Justify.
    void PlaceBox(const DVWPoint& size);
    // The box that PlaceBox would place, the shape left as it is.
    DVWRect BoxOfSize(const DVWPoint& size) const;
    // Location again from the box, by Justify.
    void UpdateLocation();
    // The width (a world length) at which the lines are drawn wrapped: the window's sheet's
    // (DVWindow::GetSheet) less the frame, so that no line runs off it; 0, no wrapping, without a
    // sheet or for a text that wraps its own lines (TX_WRAP in TxAttributes).
    int32_t WrapWidth(DVWindow* window);
    // box moved back onto the sheet where it runs off an edge (the text drawn whole, as near its
    // place as the sheet allows); on an axis where it is longer than the sheet, from the sheet's
    // start and cut at its end. The box as it is without a sheet.
    static DVWRect OnSheet(DVWRect box, DVWindow* window);
    void EnsureMinimumSize(DVWindow* window);
    DVWRect GetBoxInView(DVWindow* window);

    // ---- editing in place ----------------------------------------------------------------------
    // A toolkit text edit over the box (or the given one, emptied and moved) holding the text;
    // -1 when none could be made.
    int16_t OpenTextEdit(DVWindow* window, int16_t handle);
    // The open edit takes the box that the text drawn from the lines it holds would take, where it
    // would be drawn: their height and the width of the widest, about Location by Justify and onto
    // the sheet, its lines aligned and wrapped as they are drawn; it shows them from the start
    // (but where the sheet cuts it), and the window scrolls to its caret: what was typed stays in
    // view while typing goes on, and stands where Escape leaves it.
    void FitTextEdit(DVWindow* window, int16_t handle);
    // The edit's paragraphs become the lines of the text (a text that wraps its own lines takes
    // each wrapped line as a line), laid out again.
    void ReadTextEdit(DVWindow* window, int16_t handle);
    // Exchanges box, lines, text tool, Location and the layout flag with the other shape.
    void SwapState(DVTextShape* other);

    const DVTextTool& GetTextTool() const { return TxtTl; }
    void SetTextTool(const DVTextTool& tool);
    uint32_t GetTxAttributes() const { return TxAttributes; }
    void SetTxAttributes(uint32_t a) { TxAttributes = a; }
    uint32_t GetShpAttributes() const { return ShpAttributes; }
    void SetShpAttributes(uint32_t a) { ShpAttributes = a; }
    uint32_t GetJustify() const { return Justify; }
    int IsLayoutValid() const { return LayoutValid; }

private:
    void LayOutIfNeeded(DVWindow* window);
    void SetToolsIn(DVWindow* window);
};

class DVLabel : public DVTextShape {
public:
    ZZ_PERSISTENT(DVLabel, 41)
    ZZ_VIRTUAL_TYPE(DVLabel)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVLabel* o) { r.Part<DVTextShape>(o); }
    static void ZZfields(ZZfieldVisitor&, DVLabel&) {}
    explicit DVLabel(ZZregTag t) : DVTextShape(t) { ZZrecordLayout(this); }

    DVLabel(const DVWRect& r, const DVTextTool* tool) : DVTextShape(r, tool) {}
    DVLabel(const DVWPoint& p1, const DVWPoint& p2, const DVTextTool* tool) : DVTextShape(p1, p2, tool) {}
    explicit DVLabel(const DVTextTool& tool) : DVTextShape(tool) {}
    DVLabel(const DVLabel& other) = default;
    ~DVLabel() override = default;

    DVShape* Clone() override;
    // A hit is a hit on the parent (when there is one).
    DVShape* HitTest(DVWindow* window, const DVWPoint& point) override;
    int IsSelectable() override { return 0; }
    int GetHandleCount() override { return 0; }
    int GetHandles(DVWindow*, DVWPoint*) override { return 0; }
    void DrawHandles(DVWindow*, const DVWRect*) override {}
    int32_t GetMinimumWidth() override { return 5000; }
};

void RegisterTextShapeClasses();
