/*
 * Implements the text shape, a block of text whose box is measured from the text and placed around
 * an anchor point by the justification code, and the label subclass that passes its hits to its
 * parent. Setting the text or the whole text tool clears LayoutValid. Drawing, hit tests and view
 * bounds then measure again lazily through LayOutIfNeeded, UpdateLayout, MeasureText, PlaceBox and
 * OnSheet. Measuring first puts the shape's tools into the window (SetToolsIn), so the window's
 * drawing tools change as a side effect. Editing in place runs OpenTextEdit to fill a toolkit edit
 * from the lines, FitTextEdit to resize the edit and scroll the window as typing goes on, and
 * ReadTextEdit to copy the paragraphs back and lay the text out again.
 */
#include "shapes/txtshp.h"

#include <algorithm>
#include <string>

#include "foundation/console.h"
#include "framework/window.h"
#include "shapes/shpcmds.h"
#include "shapes/shpcol.h"
#include "shapes/shpfltr.h"

namespace {

// Fixed border tools: pen width 1, solid, black; hollow brush.
void SetBorderTools(DVWindow* w)
{
    DVPen pen;
    InitPen(pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    w->SetPen(pen);
    DVBrush brush;
    InitBrush(brush, PAT_HOLLOW, kColorWhite);
    w->SetBrush(&brush);
}

// A device-pixel length turned into a world length through the window's transform; without a
// window the frame margin is 0, so nothing is inset.
int32_t FrameH(DVWindow* w, int16_t px)
{
    return w != nullptr ? w->GetTransform().DevToWorldLenH(px) : 0;
}

int32_t FrameV(DVWindow* w, int16_t px)
{
    return w != nullptr ? w->GetTransform().DevToWorldLenV(px) : 0;
}

// Bits 0-4 of ShpAttributes: the whole-box bit and the four side bits. Any one of them set means a
// border is drawn.
enum : uint32_t { kBorderBits = 31 };

}  // namespace

// ---- construction ---------------------------------------------------------------------------

DVTextShape::DVTextShape()
{
    ZZconstructed(this);
}

DVTextShape::DVTextShape(const DVWRect& r, const DVTextTool* tool) : DVAbsRectShape(r)
{
    ZZconstructed(this);
    // Location starts at the box's top-left, which is where Justify 0 (the default) anchors it.
    // The given rectangle counts as the measured box (flag 1) although no text is set yet.
    Location = MathRect.TopLeft();
    if (tool != nullptr)
        TxtTl = *tool;
    LayoutValid = 1;
}

DVTextShape::DVTextShape(const DVWPoint& p1, const DVWPoint& p2, const DVTextTool* tool) : DVAbsRectShape(p1, p2)
{
    ZZconstructed(this);
    Location = p1;
    if (tool != nullptr)
        TxtTl = *tool;
    LayoutValid = 1;
}

DVTextShape::DVTextShape(const DVTextTool& tool) : TxtTl(tool)
{
    // This constructor leaves LayoutValid at 0, so the first draw or hit measures the text.
    ZZconstructed(this);
}

DVTextShape::DVTextShape(const DVTextShape& other)
    : DVAbsRectShape(other),
      Txt(other.Txt),
      TxtTl(other.TxtTl),
      Location(other.Location),
      LayoutValid(other.LayoutValid),
      TxAttributes(other.TxAttributes),
      ShpAttributes(other.ShpAttributes),
      Justify(other.Justify)
{
    ZZconstructed(this);
}

DVTextShape::~DVTextShape() = default;

DVShape* DVTextShape::Clone()
{
    return new DVTextShape(*this);
}

DVShape* DVLabel::Clone()
{
    return new DVLabel(*this);
}

DVShape* DVTextShape::CloneShallow()
{
    DVWRect box = MathRect;
    // The ghost covers the view bounds when the shape's collection has a window, and plain
    // MathRect otherwise. GetViewBounds also lays the text out first when it needs it.
    DVShapeCollection* c = GetCollection();
    if (c != nullptr && c->GetWindow() != nullptr)
        GetViewBounds(box, c->GetWindow());
    return new DVRectShape(box, nullptr);
}

// ---- gestures -------------------------------------------------------------------------------

DVCommand* DVTextShape::NewCreateCommand(DVWindow* window, DVShapeCollection* collection, const DVWPoint& point)
{
    if (!CanCreate(window, collection, point))
        return nullptr;
    return new DVCreateTextTracker(this, collection);
}

int DVTextShape::IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection)
{
    // A box dragged smaller than the base class accepts is grown to the minimum. If the measured
    // text is then wider or higher than the box, the box is measured from the text again. Always
    // answers 1: creation is never refused for size.
    if (!DVAbsRectShape::IsCreateSizeValid(window, collection))
        EnsureMinimumSize(window);
    if (window != nullptr) {
        const DVWPoint size = MeasureText(window);
        if (MathRect.right - MathRect.left < size.h || MathRect.bottom - MathRect.top < size.v)
            UpdateLayout(window);
    }
    return 1;
}

DVCommand* DVTextShape::ClickSelected(DVWindow* window, const DVWPoint&, DVShapeCollection* collection)
{
    return NewTypingCommand(window, collection);
}

DVCommand* DVTextShape::NewTypingCommand(DVWindow*, DVShapeCollection* collection)
{
    return new DVTypingCommand(this, collection);
}

// ---- drawing --------------------------------------------------------------------------------

void DVTextShape::DrawShape(DVWindow* window, const DVWRect*)
{
    if (window == nullptr)
        return;
    // Lays out first so MathRect is current. When framed, the text is drawn inside MathRect, inset
    // on every side by kFramePx turned into world lengths.
    LayOutIfNeeded(window);
    DVWRect box = MathRect;
    if (IsFramed()) {
        const int32_t h = FrameH(window, kFramePx), v = FrameV(window, kFramePx);
        box = DVWRect(box.left + h, box.top + v, box.right - h, box.bottom - v);
    }
    if ((ShpAttributes & kBorderBits) != 0) {
        // The border needs the fixed tools; the text's own are set again after it.
        DVDrawTools text;
        window->GetDrawTools(&text);
        SetBorderTools(window);
        // The border follows MathRect, not the inset box, so a framed text keeps its margin inside
        // the border.
        const DVWRect& m = MathRect;
        // Bit 0 draws the whole rectangle, and the side bits are then ignored.
        if (ShpAttributes & 1) {
            window->DrawRect(m);
        } else {
            auto line = [&](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
                window->MoveTo(DVWPoint(h1, v1));
                window->LineTo(DVWPoint(h2, v2));
            };
            if (ShpAttributes & 2)
                line(m.left, m.top, m.left, m.bottom);
            if (ShpAttributes & 4)
                line(m.left, m.top, m.right, m.top);
            if (ShpAttributes & 8)
                line(m.right, m.top, m.right, m.bottom);
            if (ShpAttributes & 16)
                line(m.left, m.bottom, m.right, m.bottom);
        }
        window->SetDrawTools(text);
    }
    int32_t ascent = 0;
    // The ascent comes from the tools now set in the window, which are the text's own again after
    // the border restore.
    window->GetFontMetrics(nullptr, &ascent, nullptr);
    box.top += ascent;
    // Justify & 3 is the line alignment (0 to 3). A wrap width of 0 means the lines are not
    // wrapped.
    Txt.Draw(window, box, static_cast<int>(Justify & 3), WrapWidth(window));
}

void DVTextShape::Dump()
{
    // User text: never a format.
    for (const DVTextBlkLine* l = Txt.FirstLine(); l != nullptr; l = Txt.NextLine(l))
        ConsolePrintf("%s\n", l->GetText() != nullptr ? l->GetText() : "");
}

// ---- geometry -------------------------------------------------------------------------------

void DVTextShape::SetBounds(const DVWRect& r)
{
    MathRect = r;
    MathRect.Normalize();
    // Location is taken again from the new box, and that also sets the layout flag to 1: the box
    // is accepted as measured without measuring the text.
    UpdateLocation();
}

void DVTextShape::LayOutIfNeeded(DVWindow* window)
{
    if (LayoutValid)
        return;
    // Falls back to the collection's window. With no window at all, the flag stays 0 and MathRect
    // keeps its old size.
    if (window == nullptr && GetCollection() != nullptr)
        window = GetCollection()->GetWindow();
    if (window != nullptr)
        UpdateLayout(window);
}

void DVTextShape::UpdateLayout(DVWindow* window)
{
    if (window == nullptr)
        return;
    DVWPoint size = MeasureText(window);
    // The frame adds kFramePx on both sides of each axis. PlaceBox sets the flag to 1, and the box
    // is then pulled onto the sheet; Location is left as it was.
    if (IsFramed()) {
        size.h += FrameH(window, 2 * kFramePx);
        size.v += FrameV(window, 2 * kFramePx);
    }
    PlaceBox(size);
    MathRect = OnSheet(MathRect, window);
}

int32_t DVTextShape::WrapWidth(DVWindow* window)
{
    DVWPoint sheet;
    // A text that wraps its own lines (TX_WRAP) is not wrapped here.
    if (window == nullptr || !window->GetSheet(&sheet) || (TxAttributes & TX_WRAP) != 0)
        return 0;
    // Never below 1, even when the frame is wider than the sheet. Example: sheet 1000 wide and a
    // frame of 4 world units per side gives 992.
    return std::max<int32_t>(1, sheet.h - (IsFramed() ? FrameH(window, 2 * kFramePx) : 0));
}

DVWRect DVTextShape::OnSheet(DVWRect box, DVWindow* window)
{
    DVWPoint sheet;
    if (window == nullptr || !window->GetSheet(&sheet))
        return box;
    // On each axis: moved back over the edge it runs off, and one longer than the sheet from its
    // start, cut at its end.
    const auto onto = [](int32_t& low, int32_t& high, int32_t size) {
        if (high > size) {
            low -= high - size;
            high = size;
        }
        // Example with size 100: 80..130 runs off the high edge and becomes 50..100. The span
        // -20..130 first becomes -50..100, then 0..100, cut to the sheet.
        if (low < 0) {
            high = std::min(size, high - low);
            low = 0;
        }
    };
    onto(box.left, box.right, sheet.h);
    onto(box.top, box.bottom, sheet.v);
    return box;
}

void DVTextShape::TransformBounds(const DVWPoint& p1, const DVWPoint& p2)
{
    // A group transform moves a text but never scales its box.
    const DVWPoint size(MathRect.right - MathRect.left, MathRect.bottom - MathRect.top);
    // The old size is captured before MathRect is replaced, so only the new position counts.
    // Example with Justify 1: the new rectangle 0..200 puts Location.h at 100, and a box 60 wide
    // is placed at 70..130.
    MathRect = DVWRect(p1, p2);
    MathRect.Normalize();
    UpdateLocation();
    PlaceBox(size);
}

void DVTextShape::GetViewBounds(DVWRect& out, DVWindow* window)
{
    LayOutIfNeeded(window);
    out = MathRect;
    const bool border = (ShpAttributes & kBorderBits) != 0;
    int16_t px = 0;
    // Framed without a border: the view box is the inset text area. A border without a frame: the
    // box is grown outward by the margin. Both or neither: MathRect unchanged.
    if (IsFramed() && !border)
        px = kFramePx;
    else if (!IsFramed() && border)
        px = -kFramePx;
    if (px == 0)
        return;
    // The frame lengths take the pixel count without its sign; the sign only chooses inset or
    // outset.
    const int32_t h = FrameH(window, px < 0 ? -px : px), v = FrameV(window, px < 0 ? -px : px);
    if (px > 0)
        out = DVWRect(out.left + h, out.top + v, out.right - h, out.bottom - v);
    else
        out = DVWRect(out.left - h, out.top - v, out.right + h, out.bottom + v);
}

void DVTextShape::MoveBy(const DVWPoint& delta)
{
    // Box and anchor move together, and the layout flag is left as it is.
    MathRect += delta;
    Location += delta;
}

void DVTextShape::DropOnto(DVWindow* window, DVShapeCollection* collection)
{
    // Only a top-level text is dropped. The target is searched at the box's top-left, leaving out
    // the shape itself, and a text never becomes the child of another text.
    if (GetParent() != nullptr || collection == nullptr)
        return;
    DVShape* target = collection->FindDropTarget(window, MathRect.TopLeft(), this);
    if (target != nullptr && !target->IsA(kClsTextShape))
        target->AddChild(this);
}

int DVTextShape::Contains(DVWindow* window, const DVWPoint& p)
{
    LayOutIfNeeded(window);
    // All four edges count as inside.
    return p.h >= MathRect.left && p.h <= MathRect.right && p.v >= MathRect.top && p.v <= MathRect.bottom;
}

int DVTextShape::GetBorderPoint(DVWindow* window, const DVWPoint& toward, DVWPoint& out)
{
    LayOutIfNeeded(window);
    return DVAbsRectShape::GetBorderPoint(window, toward, out);
}

// ---- tools ----------------------------------------------------------------------------------

void DVTextShape::SetFont(const DVFont& font)
{
    // Unlike SetTextTool, these setters leave the layout flag as it is.
    TxtTl.SetFont(font);
}
void DVTextShape::SetFontFamily(int32_t family)
{
    TxtTl.SetFontFamily(family);
}
void DVTextShape::SetFontStyle(int32_t style)
{
    TxtTl.SetFontStyle(style);
}
void DVTextShape::SetFontSize(int32_t size)
{
    TxtTl.SetFontSize(size);
}
void DVTextShape::SetForeColor(COLOR color)
{
    TxtTl.SetFgClr(color);
}
void DVTextShape::SetBackColor(COLOR color)
{
    TxtTl.SetBgClr(color);
}
void DVTextShape::SetOpaqueText(int16_t opaque)
{
    TxtTl.SetOpTxt(opaque);
}

void DVTextShape::GetDrawTools(DVDrawTools& tools)
{
    TxtTl.GetDrawTools(tools);
    // Any filter adjusts the tools after the text tool has filled them; SetDrawTools stores the
    // tools without going through the filter.
    if (Filter != nullptr)
        Filter->FilterTools(tools);
}

void DVTextShape::SetDrawTools(const DVDrawTools& tools)
{
    TxtTl.SetDrawTools(tools);
}

void DVTextShape::SetTextTool(const DVTextTool& tool)
{
    TxtTl = tool;
    // A new tool can change the font, so the text is measured again on next use.
    LayoutValid = 0;
}

// ---- text and layout ------------------------------------------------------------------------

void DVTextShape::SetText(const char* text, char separator)
{
    Txt.SetText(text, separator);
    // The box is measured again the next time the text is drawn, hit or its bounds are asked for.
    LayoutValid = 0;
}

void DVTextShape::SetLocation(const DVWPoint& p)
{
    // A box not yet measured for the present text stays to be measured: moving it does not make
    // its stale size valid.
    const uint8_t valid = LayoutValid;
    Location = p;
    PlaceBox(DVWPoint(MathRect.right - MathRect.left, MathRect.bottom - MathRect.top));
    LayoutValid = valid;
}

void DVTextShape::SetJustify(uint32_t code)
{
    // The anchor is taken from the present box, so the box itself does not move; later measuring
    // grows the box around the new anchor. Example: box 10..70 with code 2 gives Location.h 70.
    Justify = code;
    UpdateLocation();
}

int DVTextShape::IsEmpty() const
{
    // A text with no lines, or only empty ones, counts as empty.
    for (const DVTextBlkLine* l = Txt.FirstLine(); l != nullptr; l = Txt.NextLine(l))
        if (l->Length() > 0)
            return 0;
    return 1;
}

void DVTextShape::SetToolsIn(DVWindow* window)
{
    DVDrawTools tools;
    // Starts from the window's own tools, so any field the text tool leaves alone keeps the
    // window's value; the filter is applied through GetDrawTools. The window must not be null.
    window->GetDrawTools(&tools);
    GetDrawTools(tools);
    window->SetDrawTools(tools);
}

DVWPoint DVTextShape::MeasureText(DVWindow* window)
{
    if (window == nullptr)
        return DVWPoint(0, 0);
    SetToolsIn(window);
    // The tools must be set in the window first, because the extent is measured with the window's
    // font.
    return Txt.Extent(window, WrapWidth(window));
}

void DVTextShape::PlaceBox(const DVWPoint& size)
{
    MathRect = BoxOfSize(size);
    LayoutValid = 1;
}

DVWRect DVTextShape::BoxOfSize(const DVWPoint& size) const
{
    const int32_t w = size.h, h = size.v;
    int32_t left = MathRect.left, top = MathRect.top;
    // Example, Justify 5 (centred on both axes): Location (100, 50) and size (60, 20) give left
    // 70, top 40 and the box 70,40,130,60. Halves truncate: a width of 61 also gives left 70.
    // Codes 3 and 12 keep the box's current left or top.
    switch (Justify & 3) {
    case 0: left = Location.h; break;
    case 1: left = Location.h - w / 2; break;
    case 2: left = Location.h - w; break;
    default: break;
    }
    switch (Justify & 12) {
    case 0: top = Location.v; break;
    case 4: top = Location.v - h / 2; break;
    case 8: top = Location.v - h; break;
    default: break;
    }
    return DVWRect(left, top, left + w, top + h);
}

void DVTextShape::UpdateLocation()
{
    // The inverse of BoxOfSize. Midpoints truncate, and 3 or 12 leave that coordinate of Location
    // as it is. Setting the flag treats the present box as measured.
    switch (Justify & 3) {
    case 0: Location.h = MathRect.left; break;
    case 1: Location.h = (MathRect.left + MathRect.right) / 2; break;
    case 2: Location.h = MathRect.right; break;
    default: break;
    }
    switch (Justify & 12) {
    case 0: Location.v = MathRect.top; break;
    case 4: Location.v = (MathRect.top + MathRect.bottom) / 2; break;
    case 8: Location.v = MathRect.bottom; break;
    default: break;
    }
    LayoutValid = 1;
}

void DVTextShape::EnsureMinimumSize(DVWindow* window)
{
    if (window == nullptr)
        return;
    SetToolsIn(window);
    // The minimum height is one line, plus the frame on top and bottom. The minimum width is
    // GetMinimumWidth in world units. The box only grows: a box 3000 by 100 with a line height of
    // 250 becomes 10000 by 250, placed against Location.
    int32_t minH = window->GetLineHeight();
    if (IsFramed())
        minH += 2 * FrameV(window, kFramePx);
    const int32_t minW = GetMinimumWidth();
    PlaceBox(DVWPoint(std::max(minW, MathRect.right - MathRect.left), std::max(minH, MathRect.bottom - MathRect.top)));
}

DVWRect DVTextShape::GetBoxInView(DVWindow* window)
{
    EnsureMinimumSize(window);
    return MathRect;
}

// ---- editing in place -----------------------------------------------------------------------

int16_t DVTextShape::OpenTextEdit(DVWindow* window, int16_t handle)
{
    if (window == nullptr)
        return -1;
    TXEDIT tx = handle;
    // The edit lays the lines out as the text is drawn: aligned by Justify, and wrapped where the
    // text is drawn wrapped.
    uint32_t attributes = TxAttributes;
    // Bits 0-1 give the edit's alignment: 1 centred, 2 right; 0 and 3 add nothing, so the edit
    // stays left-aligned.
    if ((Justify & 3) == 1)
        attributes |= TX_CENTRE;
    else if ((Justify & 3) == 2)
        attributes |= TX_RIGHT;
    SetToolsIn(window);
    const int32_t wrap = WrapWidth(window);
    // The local word gets TX_WRAP from either source: the stored attributes, or wrapping at the
    // sheet.
    if (wrap > 0)
        attributes |= TX_WRAP;
    const int margin = wrap > 0 ? window->WrapMargin(wrap) : 0;
    // -1 creates a new edit over the minimum-size box. Otherwise the given edit is emptied and
    // moved to MathRect, and its attributes, margin and font are set again. Filling happens while
    // the edit is suspended and ends with one resume.
    if (handle == -1) {
        const DVWRect box = GetBoxInView(window);
        tx = window->CreateTextEdit(box, attributes, TxtTl.GetFont(), margin);
        if (tx != BAD_TXEDIT)
            xvt_tx_suspend(tx);
    } else {
        xvt_tx_suspend(tx);
        xvt_tx_clear(tx);
        window->MoveTextEdit(tx, MathRect);
        xvt_tx_set_attr(tx, attributes);
        xvt_tx_set_margin(tx, margin);
        window->SetTextEditFont(tx, TxtTl.GetFont());
    }
    if (tx == BAD_TXEDIT)
        return -1;
    // Foreground and background colours come from the text tool; the middle colour is fixed black.
    xvt_tx_set_colors(tx, TxtTl.GetFgClr(), kColorBlack, TxtTl.GetBgClr());
    Txt.AddToTextEdit(tx);
    xvt_tx_resume(tx);
    return static_cast<int16_t>(tx);
}

namespace {

// Puts open edit handle over world box as CreateTextEdit measures it, where it is not already.
void PlaceTextEdit(DVWindow* window, int16_t handle, const DVWRect& box)
{
    // Moves the edit only when its device rectangle differs from the wanted one; if the rectangle
    // cannot be read, the edit is not moved.
    const RCT want = window->GetTransform().WorldToDevKeepSize(box);
    RCT now{};
    if (xvt_tx_get_rect(handle, &now) != nullptr &&
        (now.left != want.left || now.top != want.top || now.right != want.right || now.bottom != want.bottom))
        xvt_tx_move(handle, &want);
}

}  // namespace

void DVTextShape::FitTextEdit(DVWindow* window, int16_t handle)
{
    if (window == nullptr || handle == -1)
        return;
    int32_t lines = 0;
    const int pars = xvt_tx_get_num_pars(handle);
    for (int p = 0; p < pars; ++p)
        lines += xvt_tx_get_num_par_lines(handle, p);
    // The box that UpdateLayout gives the text drawn from these lines: as high as they are and as
    // wide as the widest, with room for the caret after it (a text that wraps its own lines keeps
    // its width), placed about Location by Justify and onto the sheet. Widths are the edit's own,
    // so that the widest line never scrolls it across.
    SetToolsIn(window);
    // The line count covers the wrapped lines of every paragraph. At least one line high, so an
    // empty edit still shows its caret.
    int32_t height = std::max<int32_t>(1, lines) * window->GetLineHeight();
    int32_t width = MathRect.right - MathRect.left;
    if (IsFramed())
        height += FrameV(window, 2 * kFramePx);
    if ((TxAttributes & TX_WRAP) == 0) {
        // The widest line's pixel width plus 1 for the caret (120 px gives 121), capped at
        // INT16_MAX before the cast.
        const int px = std::min(xvtp_tx_get_text_width(handle) + 1, int(INT16_MAX));
        width = window->GetTransform().DevToWorldLenH(static_cast<int16_t>(px));
        if (IsFramed())
            width += FrameH(window, 2 * kFramePx);
    }
    const DVWRect whole = BoxOfSize(DVWPoint(width, height));
    const DVWRect box = OnSheet(whole, window);
    PlaceTextEdit(window, handle, box);
    // The edit followed the caret down a line or across before it grew: back to its start, where
    // it holds its text whole. One that the sheet cuts follows the caret.
    T_LNUM first = 0;
    int16_t across = 0;
    if (xvt_tx_get_origin(handle, &first, &across)) {
        // The scroll-back happens only on an axis where the sheet did not cut the box: the heights
        // or widths of box and whole are compared.
        if (first > 0 && box.bottom - box.top == whole.bottom - whole.top)
            xvt_tx_scroll_vert(handle, first);
        if (across > 0 && box.right - box.left == whole.right - whole.left)
            xvt_tx_scroll_hor(handle, across);
    }
    // The window scrolls to show the caret, and the edit moves with what the window shows. The
    // window scrolls by whole steps (DVWindow::kScrollStepPx): it is asked to show a point a step
    // short of a pixel beyond the caret, on the side where the caret is out; out on the left, a
    // quarter of the window's width beyond it, so that what was typed before it shows as well.
    RCT caret{};
    RCT client{};
    if (xvtp_tx_get_caret_rect(handle, &caret) == nullptr || window->GetClientRect(&client) == nullptr)
        return;
    constexpr int kBeyond = DVWindow::kScrollStepPx - 1;
    PNT to{};
    // Example with a client 0..400 wide and caret.left at -10: to.h = -10 - max(kBeyond, 100).
    to.h = static_cast<int16_t>(caret.right > client.right  ? caret.right + kBeyond
                                : caret.left < client.left ? caret.left - std::max(kBeyond, (client.right - client.left) / 4)
                                                           : caret.left);
    to.v = static_cast<int16_t>(caret.bottom > client.bottom ? caret.bottom + kBeyond
                                : caret.top < client.top     ? caret.top - kBeyond
                                                             : caret.top);
    // The caret is inside the client area on both axes, so the window does not scroll.
    if (to.h == caret.left && to.v == caret.top)
        return;
    const DVWPoint origin = window->GetOrigin();
    window->AutoScroll(window->GetTransform().DevToWorld(to));
    // Scrolling moves the box in device space, so the edit is placed again only when the origin
    // really changed.
    if (window->GetOrigin() != origin)
        PlaceTextEdit(window, handle, box);
}

void DVTextShape::ReadTextEdit(DVWindow* window, int16_t handle)
{
    Txt.Clear();
    // Where the edit wrapped lines only as the text is drawn (at the sheet's edge), a paragraph is
    // one line of the text; a text that wraps its own lines holds each as a line.
    const bool ownLines = (TxAttributes & TX_WRAP) != 0;
    const int pars = xvt_tx_get_num_pars(handle);
    for (int p = 0; p < pars; ++p) {
        const int lines = xvt_tx_get_num_par_lines(handle, p);
        std::string par;
        for (int l = 0; l < lines; ++l) {
            T_CNUM len = 0;
            // Lock, get and unlock go in that order, and the line is copied into a std::string
            // before the unlock. A null line reads as empty.
            xvt_tx_get_line(handle, p, l, A_LOCK, &len);
            const char* s = xvt_tx_get_line(handle, p, l, A_GET, &len);
            const std::string text = s != nullptr ? std::string(s, len) : std::string();
            xvt_tx_get_line(handle, p, l, A_UNLOCK, &len);
            if (ownLines)
                Txt.AddLine(text.c_str(), static_cast<int>(text.size()));
            else
                par += text;
        }
        // A paragraph with no lines still adds one empty line here; a text that wraps its own
        // lines adds nothing for it.
        if (!ownLines)
            Txt.AddLine(par.c_str(), static_cast<int>(par.size()));
    }
    // With a null window nothing is measured, and the flag keeps its value.
    UpdateLayout(window);
}

void DVTextShape::SwapState(DVTextShape* other)
{
    if (other == nullptr || other == this)
        return;
    // Only these five members are swapped; TxAttributes, ShpAttributes and Justify stay with each
    // shape. The text tool is exchanged through a copy.
    std::swap(MathRect, other->MathRect);
    Txt.Swap(other->Txt);
    const DVTextTool tool = TxtTl;
    TxtTl = other->TxtTl;
    other->TxtTl = tool;
    std::swap(Location, other->Location);
    std::swap(LayoutValid, other->LayoutValid);
}

// ---- DVLabel --------------------------------------------------------------------------------

DVShape* DVLabel::HitTest(DVWindow* window, const DVWPoint& point)
{
    // A miss on the text answers null; a hit answers the parent, or the label itself when it has
    // none.
    if (DVTextShape::HitTest(window, point) == nullptr)
        return nullptr;
    return GetParent() != nullptr ? GetParent() : this;
}

void RegisterTextShapeClasses()
{
    ZZregister<DVTextShape>();
    ZZregister<DVLabel>();
}
