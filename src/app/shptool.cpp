/*
 * Implements the drawing-tool records and the copy-on-write tools. The free functions convert
 * between DVDrawTools and the toolkit's DRAW_CTOOLS, fill records with defaults or the -1 unset
 * marker, and look values up in the attribute-menu tables. Every tool data object is made by
 * NewData and freed by DeleteData, which keep a live count and can be told to fail for tests.
 * DVToolLink shares one data object among copied tools and counts them; each setter of the three
 * tools calls Unshare first and writes only into data that the tool alone holds.
 */
#include "app/shptool.h"

#include <cstdint>
#include <new>

#include "gnrl/console.h"
#include "gnrl/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 3

const COLOR kStdColors[11] = {kColorRed,  kColorGreen,    kColorBlue,     kColorCyan,
                              kColorMagenta, kColorYellow, kColorBlack, kColorDarkGray,
                              kColorGray, kColorLightGray, kColorWhite};
const int32_t kFontFamilies[4] = {0, 1, 2, 8};
const int32_t kFontSizes[15] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};

namespace {
// Data objects made by NewData less those freed by DeleteData; objects built any other way are not
// counted.
int32_t gToolDataLive = 0;
// Allocations still to fail; NewData uses one up per call instead of allocating.
int gToolAllocFailures = 0;
}

void ToolDataFailAllocations(int n)
{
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
    // Copied field by field because the font has a different type on each side; ToToolkitFont
    // turns the style into an unsigned value.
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
    // All bits set, so an unset colour is the COLOR that -1 converts to.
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
    // Answers the position in kFontFamilies, starting at 0; family 8, the default font's family,
    // answers 3.
    for (int i = 0; i < 4; ++i)
        if (kFontFamilies[i] == family)
            return i;
    return -1;
}

int FontSizeIndex(int32_t size)
{
    // Answers the position starting at 0, so size 12 answers 4; a size missing from the table,
    // such as 11, answers -1.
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
    // Only the low 24 bits are compared, so a plain colour without an index still matches:
    // 0x000000FF matches kColorBlue at i = 2 and answers 3. Unlike the font lookups, this one
    // counts from 1.
    for (int i = 0; i < 11; ++i)
        if ((kStdColors[i] & 0x00FFFFFFu) == (color & 0x00FFFFFFu))
            return i + 1;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tool data

DVLineToolData::DVLineToolData() : RefCnt(1), BgClr(kColorWhite)
{
    InitPen(Pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
}

DVSolidToolData::DVSolidToolData() : RefCnt(1), BgClr(kColorWhite)
{
    InitPen(Pen, 1, PAT_SOLID, P_SOLID, kColorBlack);
    InitBrush(Brush, PAT_SOLID, kColorWhite);
}

// The opaque-text flag starts at 1 here, whereas InitDefaultDrawTools sets opaque_text to 0.
DVTextToolData::DVTextToolData() : RefCnt(1), FgClr(kColorBlack), BgClr(kColorWhite), OpTxt(1)
{
    InitDefaultFont(Font);
}

// ---------------------------------------------------------------------------------------------
// The copy-on-write link

namespace {

template <class Data>
Data* NewData(const Data* from)
{
    Data* d = nullptr;
    // While failures are pending, no allocation happens and d stays null, so the code takes the
    // same path as a real out-of-memory.
    if (gToolAllocFailures > 0)
        --gToolAllocFailures;
    else
        d = from != nullptr ? new (std::nothrow) Data(*from) : new (std::nothrow) Data();
    if (d == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return nullptr;
    }
    // A copy arrives with the count of the data it came from; the new object has exactly one tool.
    d->RefCnt = 1;
    ++gToolDataLive;
    return d;
}

template <class Data>
void DeleteData(Data* d)
{
    --gToolDataLive;
    delete d;
}

}  // namespace

// Every tool built by default gets fresh data with the constructor's defaults; if that allocation
// fails, data_ stays null and the tool has no data.
template <class Data>
DVToolLink<Data>::DVToolLink() : data_(NewData<Data>(nullptr))
{
}

template <class Data>
DVToolLink<Data>::DVToolLink(const DVToolLink& other) : data_(other.data_)
{
    if (data_ != nullptr)
        ++data_->RefCnt;
}

template <class Data>
DVToolLink<Data>& DVToolLink<Data>::operator=(const DVToolLink& other)
{
    // Without this check, Release would clear data_ (and might delete the data) before it was
    // copied back from the same object, leaving the tool with nothing.
    if (this == &other)
        return *this;
    Release();
    data_ = other.data_;
    if (data_ != nullptr)
        ++data_->RefCnt;
    return *this;
}

template <class Data>
DVToolLink<Data>::~DVToolLink()
{
    Release();
}

template <class Data>
void DVToolLink<Data>::Release()
{
    Data* d = data_;
    if (d == nullptr)
        return;
    // data_ is cleared first, so a second Release, or the destructor after an explicit Release,
    // finds nothing and returns.
    data_ = nullptr;
    if (d->RefCnt <= 1)
        DeleteData(d);
    else
        --d->RefCnt;
}

template <class Data>
bool DVToolLink<Data>::Unshare()
{
    if (data_ == nullptr)
        return false;
    // A count of 1 means the data is already this tool's own, so nothing is copied.
    if (data_->RefCnt == 1)
        return true;
    Data* copy = NewData<Data>(data_);
    if (copy == nullptr)
        return false;   // the tool keeps the shared data and its count
    // The old data keeps at least one other tool, because its count was above 1, so it is only
    // decremented and never deleted here.
    --data_->RefCnt;
    data_ = copy;
    return true;
}

// The member templates are defined only in this file, so these three data classes are the only
// ones a DVToolLink can use.
template class DVToolLink<DVLineToolData>;
template class DVToolLink<DVSolidToolData>;
template class DVToolLink<DVTextToolData>;

// ---------------------------------------------------------------------------------------------
// DVLineTool

void DVLineTool::SetPen(const DVPen& pen)
{
    // When Unshare fails, or the tool has no data, the setter changes nothing and leaves any error
    // that Unshare raised pending.
    if (Unshare())
        GetData()->Pen = pen;
}

void DVLineTool::SetPenWidth(int16_t width)
{
    if (Unshare())
        GetData()->Pen.width = width;
}

void DVLineTool::SetPenPat(int32_t pat)
{
    if (Unshare())
        GetData()->Pen.pat = pat;
}

void DVLineTool::SetPenStyle(int32_t style)
{
    if (Unshare())
        GetData()->Pen.style = style;
}

void DVLineTool::SetPenColor(COLOR color)
{
    if (Unshare())
        GetData()->Pen.color = color;
}

void DVLineTool::SetBgClr(COLOR color)
{
    if (Unshare())
        GetData()->BgClr = color;
}

void DVLineTool::GetDrawTools(DVDrawTools& tools) const
{
    // Only the fields this tool owns are written; the other fields of the record keep their
    // values.
    if (!HasData())
        return;
    tools.pen = GetPen();
    tools.back_color = GetBgClr();
}

void DVLineTool::SetDrawTools(const DVDrawTools& tools)
{
    // Each setter unshares on its own: the first one makes the data private, and the later ones
    // find a count of 1. If the first one runs out of memory, the later ones try to copy again.
    SetPen(tools.pen);
    SetBgClr(tools.back_color);
}

void DVLineTool::Dump() const
{
    if (!HasData()) {
        ConsolePrintf("No LineTool attached\n");
        return;
    }
    // Prints the address of the shared data, so tools that share data show the same address and
    // count.
    ConsolePrintf("DVLineToolData(0x%08lX): RefCnt=%d\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetData())),
                  static_cast<int>(GetRefCnt()));
}

// ---------------------------------------------------------------------------------------------
// DVSolidTool

void DVSolidTool::SetPen(const DVPen& pen)
{
    if (Unshare())
        GetData()->Pen = pen;
}

void DVSolidTool::SetPenWidth(int16_t width)
{
    if (Unshare())
        GetData()->Pen.width = width;
}

void DVSolidTool::SetPenPat(int32_t pat)
{
    if (Unshare())
        GetData()->Pen.pat = pat;
}

void DVSolidTool::SetPenStyle(int32_t style)
{
    if (Unshare())
        GetData()->Pen.style = style;
}

void DVSolidTool::SetPenColor(COLOR color)
{
    if (Unshare())
        GetData()->Pen.color = color;
}

void DVSolidTool::SetBrush(const DVBrush& brush)
{
    if (Unshare())
        GetData()->Brush = brush;
}

void DVSolidTool::SetBrushPat(int32_t pat)
{
    if (Unshare())
        GetData()->Brush.pat = pat;
}

void DVSolidTool::SetBrushColor(COLOR color)
{
    if (Unshare())
        GetData()->Brush.color = color;
}

void DVSolidTool::SetBgClr(COLOR color)
{
    if (Unshare())
        GetData()->BgClr = color;
}

void DVSolidTool::GetDrawTools(DVDrawTools& tools) const
{
    if (!HasData())
        return;
    // A solid tool writes the pen, brush and background; the draw mode, the foreground colour, the
    // text flag and the font are left as they are.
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
    if (Unshare())
        GetData()->Font = font;
}

void DVTextTool::SetFontFamily(int32_t family)
{
    if (Unshare())
        GetData()->Font.FontFamily = family;
}

void DVTextTool::SetFontStyle(int32_t style)
{
    if (Unshare())
        GetData()->Font.FontStyle = style;
}

void DVTextTool::SetFontSize(int32_t size)
{
    if (Unshare())
        GetData()->Font.FontSize = size;
}

void DVTextTool::SetFgClr(COLOR color)
{
    if (Unshare())
        GetData()->FgClr = color;
}

void DVTextTool::SetBgClr(COLOR color)
{
    if (Unshare())
        GetData()->BgClr = color;
}

void DVTextTool::SetOpTxt(int16_t opaque)
{
    if (Unshare())
        GetData()->OpTxt = opaque;
}

void DVTextTool::GetDrawTools(DVDrawTools& tools) const
{
    if (!HasData())
        return;
    // The text tool writes no pen or brush, so a record filled by a solid tool and then by this
    // one keeps the solid tool's pen and brush.
    tools.font = GetFont();
    tools.fore_color = GetFgClr();
    tools.back_color = GetBgClr();
    tools.opaque_text = GetOpTxt();
}

void DVTextTool::SetDrawTools(const DVDrawTools& tools)
{
    // Four separate setters, each of which can fail on its own, so on low memory the tool may take
    // only some of the record.
    SetFont(tools.font);
    SetFgClr(tools.fore_color);
    SetBgClr(tools.back_color);
    SetOpTxt(tools.opaque_text);
}
