/*
 * Provides the helpers for the drawing-attribute records and the copy-on-write machinery behind
 * the three tools. The record helpers convert to and from the toolkit's DRAW_CTOOLS, fill pens,
 * brushes and fonts with defaults or -1, and find values in the menu tables. Each tool-data class
 * counts itself in gToolDataLive and starts with RefCnt 1. One macro generates the tools'
 * constructors, copy, assignment and destructor, which share or release data through their
 * organisation's link. Every setter calls Unshare before writing, so a change reaches only the
 * tool that made it.
 */
#include "framework/shptool.h"

#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 3

// Listed in the order of their top-byte index, so position i holds index i + 1; StdColorIndex
// relies on this when it answers from an RGB match.
const COLOR kStdColors[11] = {kColorRed,  kColorGreen,    kColorBlue,     kColorCyan,
                              kColorMagenta, kColorYellow, kColorBlack, kColorDarkGray,
                              kColorGray, kColorLightGray, kColorWhite};
// FontFamilyIndex and FontSizeIndex return positions in these tables, counting from 0.
const int32_t kFontFamilies[4] = {0, 1, 2, 8};
const int32_t kFontSizes[15] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};

namespace {
// Tool data objects constructed minus those destroyed, over all three classes. Every constructor,
// the copy constructors included, adds one, and each destructor takes one away.
int32_t gToolDataLive = 0;
// Allocations still to fail. While this is above 0, each NewData call uses one and allocates
// nothing.
int gToolAllocFailures = 0;
}

void ToolDataFailAllocations(int n)
{
    // A zero or negative n makes no allocation fail.
    gToolAllocFailures = n;
}

int32_t ToolDataLiveCount()
{
    return gToolDataLive;
}

// ---------------------------------------------------------------------------------------------
// Records

DRAW_CTOOLS ToCtools(const DVDrawTools& t)
{
    // Copied field by field; only the font needs converting, through ToToolkitFont.
    DRAW_CTOOLS c;
    c.pen = t.pen;
    c.brush = t.brush;
    c.mode = t.mode;
    c.fore_color = t.fore_color;
    c.back_color = t.back_color;
    c.opaque_text = t.opaque_text;
    c.font = ToToolkitFont(t.font);
    return c;
}

DVDrawTools FromCtools(const DRAW_CTOOLS& c)
{
    DVDrawTools t;
    t.pen = c.pen;
    t.brush = c.brush;
    t.mode = c.mode;
    t.fore_color = c.fore_color;
    t.back_color = c.back_color;
    t.opaque_text = c.opaque_text;
    t.font = FromToolkitFont(c.font);
    return t;
}

void InitPen(DVPen& pen, int16_t width, int32_t pat, int32_t style, COLOR color)
{
    pen.width = width;
    pen.pat = pat;
    pen.style = style;
    pen.color = color;
}

void InitBrush(DVBrush& brush, int32_t pat, COLOR color)
{
    brush.pat = pat;
    brush.color = color;
}

void InitDefaultFont(DVFont& font)
{
    // Family 8, style 8 (only bit 3 set) and 12 points.
    font.FontFamily = 8;
    font.FontStyle = 8;
    font.FontSize = 12;
}

void InitUnsetFont(DVFont& font)
{
    font.FontFamily = -1;
    font.FontStyle = -1;
    font.FontSize = -1;
}

void InitDefaultDrawTools(DVDrawTools& tools)
{
    InitPen(tools.pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    InitBrush(tools.brush, PAT_SOLID, kColorWhite);
    tools.mode = M_COPY;
    tools.fore_color = kColorBlack;
    tools.back_color = kColorWhite;
    tools.opaque_text = 0;
    InitDefaultFont(tools.font);
}

void InitUnsetDrawTools(DVDrawTools& tools)
{
    // Converting -1 to COLOR sets every bit. The draw mode is not touched, so it keeps whatever
    // the record held.
    const COLOR unset = static_cast<COLOR>(-1);
    InitPen(tools.pen, -1, -1, -1, unset);
    InitBrush(tools.brush, -1, unset);
    tools.fore_color = unset;
    tools.back_color = unset;
    tools.opaque_text = -1;
    InitUnsetFont(tools.font);
}

int FontFamilyIndex(int32_t family)
{
    for (int i = 0; i < 4; ++i)
        if (kFontFamilies[i] == family)
            return i;
    return -1;
}

int FontSizeIndex(int32_t size)
{
    for (int i = 0; i < 15; ++i)
        if (kFontSizes[i] == size)
            return i;
    return -1;
}

int StdColorIndex(COLOR color)
{
    // A value carrying an index in its top byte answers it without looking further.
    if (color > 0x00FFFFFFu && color < 0x0C000000u)
        return static_cast<int>(color >> 24);
    // Otherwise only the low 24 bits are compared, so a plain 0x808080 finds kColorGray at
    // position 8 and gives 9. A top byte of 12 or more is ignored here, and unlike the font
    // lookups the result counts from 1.
    for (int i = 0; i < 11; ++i)
        if ((kStdColors[i] & 0x00FFFFFFu) == (color & 0x00FFFFFFu))
            return i + 1;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tool data

DVLineToolData::DVLineToolData() : RefCnt(1), BgClr(kColorWhite)
{
    ZZconstructed(this);
    InitPen(Pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    ++gToolDataLive;
}

// A copy also starts at RefCnt 1 instead of copying the count, because it belongs only to the tool
// that Unshare gives it to.
DVLineToolData::DVLineToolData(const DVLineToolData& o) : RefCnt(1), Pen(o.Pen), BgClr(o.BgClr)
{
    ZZconstructed(this);
    ++gToolDataLive;
}

DVLineToolData::~DVLineToolData()
{
    ZZdestructed(this);
    --gToolDataLive;
}

void DVLineToolData::ZZfields(ZZfieldVisitor& v, DVLineToolData& o)
{
    // Each stored field is listed under its object-file name. The format follows the field's type:
    // D for the 32-bit signed fields, HD for the 16-bit width, and LU for the pattern, style and
    // colour fields.
    ZZfieldOf(v, "RefCnt", 0, ZZfmt::D, o.RefCnt);
    ZZfieldOf(v, "Pen.width", 4, ZZfmt::HD, o.Pen.width);
    ZZfieldOf(v, "Pen.pat", 8, ZZfmt::LU, o.Pen.pat);
    ZZfieldOf(v, "Pen.style", 12, ZZfmt::LU, o.Pen.style);
    ZZfieldOf(v, "Pen.color", 16, ZZfmt::LU, o.Pen.color);
    ZZfieldOf(v, "BgClr", 20, ZZfmt::LU, o.BgClr);
}

DVSolidToolData::DVSolidToolData() : RefCnt(1), BgClr(kColorWhite)
{
    ZZconstructed(this);
    InitPen(Pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    InitBrush(Brush, PAT_SOLID, kColorWhite);
    ++gToolDataLive;
}

DVSolidToolData::DVSolidToolData(const DVSolidToolData& o)
    : RefCnt(1), Pen(o.Pen), Brush(o.Brush), BgClr(o.BgClr)
{
    ZZconstructed(this);
    ++gToolDataLive;
}

DVSolidToolData::~DVSolidToolData()
{
    ZZdestructed(this);
    --gToolDataLive;
}

void DVSolidToolData::ZZfields(ZZfieldVisitor& v, DVSolidToolData& o)
{
    ZZfieldOf(v, "RefCnt", 0, ZZfmt::D, o.RefCnt);
    ZZfieldOf(v, "Pen.width", 4, ZZfmt::HD, o.Pen.width);
    ZZfieldOf(v, "Pen.pat", 8, ZZfmt::LU, o.Pen.pat);
    ZZfieldOf(v, "Pen.style", 12, ZZfmt::LU, o.Pen.style);
    ZZfieldOf(v, "Pen.color", 16, ZZfmt::LU, o.Pen.color);
    ZZfieldOf(v, "Brush.pat", 20, ZZfmt::LU, o.Brush.pat);
    ZZfieldOf(v, "Brush.color", 24, ZZfmt::LU, o.Brush.color);
    ZZfieldOf(v, "BgClr", 28, ZZfmt::LU, o.BgClr);
}

DVTextToolData::DVTextToolData() : RefCnt(1), FgClr(kColorBlack), BgClr(kColorWhite), OpTxt(1)
{
    ZZconstructed(this);
    InitDefaultFont(Font);
    ++gToolDataLive;
}

DVTextToolData::DVTextToolData(const DVTextToolData& o)
    : RefCnt(1), Font(o.Font), FgClr(o.FgClr), BgClr(o.BgClr), OpTxt(o.OpTxt)
{
    ZZconstructed(this);
    ++gToolDataLive;
}

DVTextToolData::~DVTextToolData()
{
    ZZdestructed(this);
    --gToolDataLive;
}

void DVTextToolData::ZZfields(ZZfieldVisitor& v, DVTextToolData& o)
{
    ZZfieldOf(v, "RefCnt", 0, ZZfmt::D, o.RefCnt);
    ZZfieldOf(v, "Font.FontFamily", 4, ZZfmt::D, o.Font.FontFamily);
    ZZfieldOf(v, "Font.FontStyle", 8, ZZfmt::D, o.Font.FontStyle);
    ZZfieldOf(v, "Font.FontSize", 12, ZZfmt::D, o.Font.FontSize);
    ZZfieldOf(v, "FgClr", 16, ZZfmt::LU, o.FgClr);
    ZZfieldOf(v, "BgClr", 20, ZZfmt::LU, o.BgClr);
    ZZfieldOf(v, "OpTxt", 24, ZZfmt::HD, o.OpTxt);
}

// ---------------------------------------------------------------------------------------------
// The copy-on-write protocol, shared by the three tools through their organisation's link.

namespace {

template <class Data>
Data* NewData(const Data* from)
{
    // While the test seam has failures pending, one is used up and nothing is allocated. Plain new
    // throws on exhaustion rather than returning null, so only that path reaches DV_FAIL. When
    // from is given, the copy constructor runs and gives a private copy with RefCnt 1.
    Data* d = nullptr;
    if (gToolAllocFailures > 0)
        --gToolAllocFailures;
    else
        d = from != nullptr ? new Data(*from) : new Data();
    if (d == nullptr)
        DV_FAIL(kErrOutOfMemory);
    return d;
}

template <class Tool, class Org>
void LinkNew(Tool* tool, Org& org)
{
    using Data = std::remove_pointer_t<decltype(org.Get(tool))>;
    // The data type comes from the organisation's Get. A failed allocation leaves the tool without
    // data.
    if (Data* d = NewData<Data>(nullptr))
        org.Set(tool, d);
}

template <class Tool, class Org>
void LinkShared(Tool* tool, const Tool& other, Org& org)
{
    // Shares the other tool's data and counts the new holder. When the other tool has no data,
    // this tool is left without data too.
    if (auto* d = org.Get(&other)) {
        org.Set(tool, d);
        ++d->RefCnt;
    }
}

template <class Tool, class Org>
void ReleaseLink(Tool* tool, Org& org)
{
    // Unlinks first, then deletes the data if this tool was its last holder; otherwise it drops
    // one count, so 3 holders leave 2. A tool without data does nothing.
    auto* d = org.Remove(tool);
    if (d == nullptr)
        return;
    if (d->RefCnt <= 1)
        delete d;
    else
        --d->RefCnt;
}

// Gives the tool data of its own; false (20001 set, nothing changed) when no copy can be made.
template <class Tool, class Org>
bool Unshare(Tool* tool, Org& org)
{
    // A tool without data returns false, and the setter then writes nothing; a sole holder writes
    // in place. Otherwise the copy is made before anything changes, so a failure leaves links and
    // counts as they were. With 3 holders, the copy gets RefCnt 1 and the shared data falls to 2.
    // The old link is removed before the new one is set, because each tool has one link.
    auto* d = org.Get(tool);
    if (d == nullptr)
        return false;
    if (d->RefCnt == 1)
        return true;
    auto* copy = NewData(d);
    if (copy == nullptr)
        return false;   // the tool keeps the shared data and its count
    --d->RefCnt;
    org.Remove(tool);
    org.Set(tool, copy);
    return true;
}

}  // namespace

// Generates the five lifecycle members of a tool: a new tool gets new data, and a copy shares the
// other's. Assignment releases this tool's data and then shares the other's. The self-assignment
// check must return first, or Release could delete the data and LinkShared would then find nothing
// to share. The destructor releases the data before ZZdestructed.
#define DV_TOOL_LIFECYCLE(Tool, Org)                 \
    Tool::Tool()                                     \
    {                                                \
        ZZconstructed(this);                         \
        LinkNew(this, Org);                          \
    }                                                \
    Tool::Tool(const Tool& other)                    \
    {                                                \
        ZZconstructed(this);                         \
        LinkShared(this, other, Org);                \
    }                                                \
    Tool& Tool::operator=(const Tool& other)         \
    {                                                \
        if (this == &other)                          \
            return *this;                            \
        Release();                                   \
        LinkShared(this, other, Org);                \
        return *this;                                \
    }                                                \
    Tool::~Tool()                                    \
    {                                                \
        Release();                                   \
        ZZdestructed(this);                          \
    }                                                \
    void Tool::Release()                             \
    {                                                \
        ReleaseLink(this, Org);                      \
    }

// Each tool class paired with its organisation.
DV_TOOL_LIFECYCLE(DVLineTool, DVLnTlData)
DV_TOOL_LIFECYCLE(DVSolidTool, DVSldTlData)
DV_TOOL_LIFECYCLE(DVTextTool, DVTxtTlData)

#undef DV_TOOL_LIFECYCLE

// ---------------------------------------------------------------------------------------------
// DVLineTool

void DVLineTool::SetPen(const DVPen& pen)
{
    // Every setter follows this pattern: Unshare, then write into the tool's own data. When
    // Unshare fails the change is dropped, and the other tools sharing the data never see it.
    if (Unshare(this, DVLnTlData))
        GetData()->Pen = pen;
}

void DVLineTool::SetPenWidth(int16_t width)
{
    if (Unshare(this, DVLnTlData))
        GetData()->Pen.width = width;
}

void DVLineTool::SetPenPat(int32_t pat)
{
    if (Unshare(this, DVLnTlData))
        GetData()->Pen.pat = pat;
}

void DVLineTool::SetPenStyle(int32_t style)
{
    if (Unshare(this, DVLnTlData))
        GetData()->Pen.style = style;
}

void DVLineTool::SetPenColor(COLOR color)
{
    if (Unshare(this, DVLnTlData))
        GetData()->Pen.color = color;
}

void DVLineTool::SetBgClr(COLOR color)
{
    if (Unshare(this, DVLnTlData))
        GetData()->BgClr = color;
}

void DVLineTool::GetDrawTools(DVDrawTools& tools) const
{
    // Fills only the fields a line tool carries, pen and back_color, and leaves the rest of the
    // record as it was. A tool without data leaves the whole record as it was.
    if (!HasData())
        return;
    tools.pen = GetPen();
    tools.back_color = GetBgClr();
}

void DVLineTool::SetDrawTools(const DVDrawTools& tools)
{
    // Each setter unshares on its own. Once the first has made a private copy, the others find
    // RefCnt 1 and write in place. Values of -1 from an unset record are written as they are.
    SetPen(tools.pen);
    SetBgClr(tools.back_color);
}

void DVLineTool::Dump() const
{
    if (!HasData()) {
        ConsolePrintf("No LineTool attached\n");
        return;
    }
    ConsolePrintf("DVLineToolData(0x%08lX): RefCnt=%d\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetData())),
                  static_cast<int>(GetRefCnt()));
}

// ---------------------------------------------------------------------------------------------
// DVSolidTool

void DVSolidTool::SetPen(const DVPen& pen)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Pen = pen;
}

void DVSolidTool::SetPenWidth(int16_t width)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Pen.width = width;
}

void DVSolidTool::SetPenPat(int32_t pat)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Pen.pat = pat;
}

void DVSolidTool::SetPenStyle(int32_t style)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Pen.style = style;
}

void DVSolidTool::SetPenColor(COLOR color)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Pen.color = color;
}

void DVSolidTool::SetBrush(const DVBrush& brush)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Brush = brush;
}

void DVSolidTool::SetBrushPat(int32_t pat)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Brush.pat = pat;
}

void DVSolidTool::SetBrushColor(COLOR color)
{
    if (Unshare(this, DVSldTlData))
        GetData()->Brush.color = color;
}

void DVSolidTool::SetBgClr(COLOR color)
{
    if (Unshare(this, DVSldTlData))
        GetData()->BgClr = color;
}

void DVSolidTool::GetDrawTools(DVDrawTools& tools) const
{
    if (!HasData())
        return;
    tools.pen = GetPen();
    tools.brush = GetBrush();
    tools.back_color = GetBgClr();
}

void DVSolidTool::SetDrawTools(const DVDrawTools& tools)
{
    SetPen(tools.pen);
    SetBrush(tools.brush);
    SetBgClr(tools.back_color);
}

void DVSolidTool::Dump() const
{
    if (!HasData()) {
        ConsolePrintf("No SolidTool attached\n");
        return;
    }
    ConsolePrintf("DVSolidTool(0x%08lX): RefCnt=%d\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetData())),
                  static_cast<int>(GetRefCnt()));
}

// ---------------------------------------------------------------------------------------------
// DVTextTool

void DVTextTool::SetFont(const DVFont& font)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->Font = font;
}

void DVTextTool::SetFontFamily(int32_t family)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->Font.FontFamily = family;
}

void DVTextTool::SetFontStyle(int32_t style)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->Font.FontStyle = style;
}

void DVTextTool::SetFontSize(int32_t size)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->Font.FontSize = size;
}

void DVTextTool::SetFgClr(COLOR color)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->FgClr = color;
}

void DVTextTool::SetBgClr(COLOR color)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->BgClr = color;
}

void DVTextTool::SetOpTxt(int16_t opaque)
{
    if (Unshare(this, DVTxtTlData))
        GetData()->OpTxt = opaque;
}

void DVTextTool::GetDrawTools(DVDrawTools& tools) const
{
    // A text tool fills font, fore_color, back_color and opaque_text, and leaves pen, brush and
    // mode as they were.
    if (!HasData())
        return;
    tools.font = GetFont();
    tools.fore_color = GetFgClr();
    tools.back_color = GetBgClr();
    tools.opaque_text = GetOpTxt();
}

void DVTextTool::SetDrawTools(const DVDrawTools& tools)
{
    SetFont(tools.font);
    SetFgClr(tools.fore_color);
    SetBgClr(tools.back_color);
    SetOpTxt(tools.opaque_text);
}
