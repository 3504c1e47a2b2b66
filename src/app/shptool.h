// Drawing tools: the attribute records passed between shapes, windows and the attribute menus,
// and the copy-on-write tools that shapes carry.
//
// A tool is a handle on shared tool data with a reference count. Copying a tool shares its data;
// every setter first gives the tool a private copy when the data is shared (copy on write).
// Invariant: a data object's RefCnt equals the number of tools linked to it, and the data is
// deleted when the last tool lets go of it. A tool whose data could not be allocated has none:
// its getters must not be called, Release and Dump cope with it.
#pragma once

#include <cstdint>

#include "platform/toolkit/toolkit.h"

// ---------------------------------------------------------------------------------------------
// Records

typedef CPEN DVPen;       // width (pixels at 100%), pat (1 hollow, 2 solid), style (0 solid, 1 dot,
                          // 2 dash), color
typedef CBRUSH DVBrush;   // pat (1 hollow .. 8 diagonal cross), color

struct DVFont {
    int32_t FontFamily;   // 0 System, 1 Fixed, 2 Times, 8 Helvetica
    int32_t FontStyle;    // bit 0 bold, bit 1 italic, bit 3 conform to size
    int32_t FontSize;     // points
};

// The draw-tools record exchanged with windows and the attribute menus. A field of -1 means that
// the selected shapes have no common value.
struct DVDrawTools {
    DVPen pen;
    DVBrush brush;
    int32_t mode;
    COLOR fore_color;
    COLOR back_color;
    int16_t opaque_text;
    DVFont font;
};

DRAW_CTOOLS ToCtools(const DVDrawTools& t);
DVDrawTools FromCtools(const DRAW_CTOOLS& c);
inline FONT ToToolkitFont(const DVFont& f)
{
    return FONT{f.FontFamily, static_cast<uint32_t>(f.FontStyle), f.FontSize};
}
inline DVFont FromToolkitFont(const FONT& f)
{
    return DVFont{f.family, static_cast<int32_t>(f.style), f.size};
}

// The standard colours: the top byte is the index 1..11.
enum : COLOR {
    kColorRed = 0x01FF0000u,
    kColorGreen = 0x0200FF00u,
    kColorBlue = 0x030000FFu,
    kColorCyan = 0x0400FFFFu,
    kColorMagenta = 0x05FF00FFu,
    kColorYellow = 0x06FFFF00u,
    kColorBlack = 0x07000000u,
    kColorDarkGray = 0x08404040u,
    kColorGray = 0x09808080u,
    kColorLightGray = 0x0AC0C0C0u,
    kColorWhite = 0x0BFFFFFFu,
};
extern const COLOR kStdColors[11];
extern const int32_t kFontFamilies[4];
extern const int32_t kFontSizes[15];

void InitPen(DVPen& pen, int16_t width, int32_t pat, int32_t style, COLOR color);
void InitBrush(DVBrush& brush, int32_t pat, COLOR color);
void InitDefaultFont(DVFont& font);
void InitUnsetFont(DVFont& font);
void InitDefaultDrawTools(DVDrawTools& tools);
// Every field -1 except the draw mode, which is left as it is.
void InitUnsetDrawTools(DVDrawTools& tools);

// Positions in the attribute menus' tables, -1 when absent.
int FontFamilyIndex(int32_t family);
int FontSizeIndex(int32_t size);
int StdColorIndex(COLOR color);

// ---------------------------------------------------------------------------------------------
// Shared tool data (persistent classes; the field names are those of the object files)

class DVLineToolData {
public:
    int32_t RefCnt;
    DVPen Pen;
    COLOR BgClr;

    DVLineToolData();
    static int ZZclassIndex() { return 26; }
};

class DVSolidToolData {
public:
    int32_t RefCnt;
    DVPen Pen;
    DVBrush Brush;
    COLOR BgClr;

    DVSolidToolData();
    static int ZZclassIndex() { return 24; }
};

class DVTextToolData {
public:
    int32_t RefCnt;
    DVFont Font;
    COLOR FgClr;
    COLOR BgClr;
    int16_t OpTxt;

    DVTextToolData();
    static int ZZclassIndex() { return 22; }
};

// ---------------------------------------------------------------------------------------------
// Tools

// The copy-on-write protocol shared by the three tools; Data is the tool's data class.
template <class Data>
class DVToolLink {
public:
    bool HasData() const { return data_ != nullptr; }
    Data* GetData() const { return data_; }
    int32_t GetRefCnt() const { return data_ != nullptr ? data_->RefCnt : 0; }
    // Lets go of the data: deletes it when this was its last tool.
    void Release();

protected:
    DVToolLink();   // new data with the defaults; out of memory sets 20001 and leaves none
    DVToolLink(const DVToolLink& other);
    DVToolLink& operator=(const DVToolLink& other);
    ~DVToolLink();
    // Gives the tool data of its own; false (20001 set, nothing changed) when no copy can be made.
    bool Unshare();

private:
    Data* data_ = nullptr;   // the one-to-one link to the shared data
};

class DVLineTool : public DVToolLink<DVLineToolData> {
public:
    DVLineTool() = default;
    DVLineTool(const DVLineTool&) = default;
    DVLineTool& operator=(const DVLineTool&) = default;

    const DVPen& GetPen() const { return GetData()->Pen; }
    COLOR GetBgClr() const { return GetData()->BgClr; }
    void SetPen(const DVPen& pen);
    void SetPenWidth(int16_t width);
    void SetPenPat(int32_t pat);
    void SetPenStyle(int32_t style);
    void SetPenColor(COLOR color);
    void SetBgClr(COLOR color);

    void GetDrawTools(DVDrawTools& tools) const;
    void SetDrawTools(const DVDrawTools& tools);
    void Dump() const;

    static int ZZclassIndex() { return 25; }
};

class DVSolidTool : public DVToolLink<DVSolidToolData> {
public:
    DVSolidTool() = default;
    DVSolidTool(const DVSolidTool&) = default;
    DVSolidTool& operator=(const DVSolidTool&) = default;

    const DVPen& GetPen() const { return GetData()->Pen; }
    const DVBrush& GetBrush() const { return GetData()->Brush; }
    COLOR GetBgClr() const { return GetData()->BgClr; }
    void SetPen(const DVPen& pen);
    void SetPenWidth(int16_t width);
    void SetPenPat(int32_t pat);
    void SetPenStyle(int32_t style);
    void SetPenColor(COLOR color);
    void SetBrush(const DVBrush& brush);
    void SetBrushPat(int32_t pat);
    void SetBrushColor(COLOR color);
    void SetBgClr(COLOR color);

    void GetDrawTools(DVDrawTools& tools) const;
    void SetDrawTools(const DVDrawTools& tools);
    void Dump() const;

    static int ZZclassIndex() { return 23; }
};

class DVTextTool : public DVToolLink<DVTextToolData> {
public:
    DVTextTool() = default;
    DVTextTool(const DVTextTool&) = default;
    DVTextTool& operator=(const DVTextTool&) = default;

    const DVFont& GetFont() const { return GetData()->Font; }
    COLOR GetFgClr() const { return GetData()->FgClr; }
    COLOR GetBgClr() const { return GetData()->BgClr; }
    int16_t GetOpTxt() const { return GetData()->OpTxt; }
    void SetFont(const DVFont& font);
    void SetFontFamily(int32_t family);
    void SetFontStyle(int32_t style);
    void SetFontSize(int32_t size);
    void SetFgClr(COLOR color);
    void SetBgClr(COLOR color);
    void SetOpTxt(int16_t opaque);

    void GetDrawTools(DVDrawTools& tools) const;
    void SetDrawTools(const DVDrawTools& tools);

    static int ZZclassIndex() { return 21; }
};

// Live tool data objects of all three classes (for leak checks in tests and debug builds).
int32_t ToolDataLiveCount();
// Test seam: the next n allocations of tool data fail as if memory were exhausted.
void ToolDataFailAllocations(int n);
