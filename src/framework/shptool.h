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

#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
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
    ZZ_PERSISTENT(DVLineToolData, 26)
    ZZ_STATIC_TYPE(DVLineToolData)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVLineToolData*) {}
    static void ZZfields(ZZfieldVisitor& v, DVLineToolData& o);
    explicit DVLineToolData(ZZregTag) { ZZrecordLayout(this); }

    int32_t RefCnt;
    static constexpr auto ZZrefCountField = &DVLineToolData::RefCnt;   // set by a read from its holders
    DVPen Pen;
    COLOR BgClr;

    DVLineToolData();
    DVLineToolData(const DVLineToolData& o);
    ~DVLineToolData();
};

class DVSolidToolData {
public:
    ZZ_PERSISTENT(DVSolidToolData, 24)
    ZZ_STATIC_TYPE(DVSolidToolData)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVSolidToolData*) {}
    static void ZZfields(ZZfieldVisitor& v, DVSolidToolData& o);
    explicit DVSolidToolData(ZZregTag) { ZZrecordLayout(this); }

    int32_t RefCnt;
    static constexpr auto ZZrefCountField = &DVSolidToolData::RefCnt;   // set by a read from its holders
    DVPen Pen;
    DVBrush Brush;
    COLOR BgClr;

    DVSolidToolData();
    DVSolidToolData(const DVSolidToolData& o);
    ~DVSolidToolData();
};

class DVTextToolData {
public:
    ZZ_PERSISTENT(DVTextToolData, 22)
    ZZ_STATIC_TYPE(DVTextToolData)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVTextToolData*) {}
    static void ZZfields(ZZfieldVisitor& v, DVTextToolData& o);
    explicit DVTextToolData(ZZregTag) { ZZrecordLayout(this); }

    int32_t RefCnt;
    static constexpr auto ZZrefCountField = &DVTextToolData::RefCnt;   // set by a read from its holders
    DVFont Font;
    COLOR FgClr;
    COLOR BgClr;
    int16_t OpTxt;

    DVTextToolData();
    DVTextToolData(const DVTextToolData& o);
    ~DVTextToolData();
};

// ---------------------------------------------------------------------------------------------
// Tools: each is one link of a one-to-one organisation to its data.

class DVLineTool {
public:
    ZZ_PERSISTENT(DVLineTool, 25)
    ZZ_STATIC_TYPE(DVLineTool)
    static void ZZparts(ZZpartRecorder&, const DVLineTool*) {}
    static void ZZfields(ZZfieldVisitor&, DVLineTool&) {}
    explicit DVLineTool(ZZregTag) { ZZrecordLayout(this); }

    DVLineToolData* aZZfDVLnTlData;
    static constexpr auto ZZfirstPtr = &DVLineTool::aZZfDVLnTlData;

    DVLineTool();   // new data with the defaults; out of memory sets 20001 and leaves none
    DVLineTool(const DVLineTool& other);
    DVLineTool& operator=(const DVLineTool& other);
    ~DVLineTool();

    bool HasData() const { return aZZfDVLnTlData != nullptr; }
    DVLineToolData* GetData() const { return aZZfDVLnTlData; }
    int32_t GetRefCnt() const { return HasData() ? aZZfDVLnTlData->RefCnt : 0; }
    void Release();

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
};

class DVSolidTool {
public:
    ZZ_PERSISTENT(DVSolidTool, 23)
    ZZ_STATIC_TYPE(DVSolidTool)
    static void ZZparts(ZZpartRecorder&, const DVSolidTool*) {}
    static void ZZfields(ZZfieldVisitor&, DVSolidTool&) {}
    explicit DVSolidTool(ZZregTag) { ZZrecordLayout(this); }

    DVSolidToolData* aZZfDVSldTlData;
    static constexpr auto ZZfirstPtr = &DVSolidTool::aZZfDVSldTlData;

    DVSolidTool();
    DVSolidTool(const DVSolidTool& other);
    DVSolidTool& operator=(const DVSolidTool& other);
    ~DVSolidTool();

    bool HasData() const { return aZZfDVSldTlData != nullptr; }
    DVSolidToolData* GetData() const { return aZZfDVSldTlData; }
    int32_t GetRefCnt() const { return HasData() ? aZZfDVSldTlData->RefCnt : 0; }
    void Release();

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
};

class DVTextTool {
public:
    ZZ_PERSISTENT(DVTextTool, 21)
    ZZ_STATIC_TYPE(DVTextTool)
    static void ZZparts(ZZpartRecorder&, const DVTextTool*) {}
    static void ZZfields(ZZfieldVisitor&, DVTextTool&) {}
    explicit DVTextTool(ZZregTag) { ZZrecordLayout(this); }

    DVTextToolData* aZZfDVTxtTlData;
    static constexpr auto ZZfirstPtr = &DVTextTool::aZZfDVTxtTlData;

    DVTextTool();
    DVTextTool(const DVTextTool& other);
    DVTextTool& operator=(const DVTextTool& other);
    ~DVTextTool();

    bool HasData() const { return aZZfDVTxtTlData != nullptr; }
    DVTextToolData* GetData() const { return aZZfDVTxtTlData; }
    int32_t GetRefCnt() const { return HasData() ? aZZfDVTxtTlData->RefCnt : 0; }
    void Release();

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
};

// The one-to-one organisations from tools to their data.
inline ZZlink<DVLineTool, DVLineToolData, &DVLineTool::aZZfDVLnTlData> DVLnTlData{"DVLnTlData"};
inline ZZlink<DVSolidTool, DVSolidToolData, &DVSolidTool::aZZfDVSldTlData> DVSldTlData{"DVSldTlData"};
inline ZZlink<DVTextTool, DVTextToolData, &DVTextTool::aZZfDVTxtTlData> DVTxtTlData{"DVTxtTlData"};

// Live tool data objects of all three classes (for leak checks in tests and debug builds).
int32_t ToolDataLiveCount();
// Test seam: the next n allocations of tool data fail as if memory were exhausted.
void ToolDataFailAllocations(int n);
