/*
 * Builds the zoom pane's table of magnifications and runs the pane over it. SetLevel is the one
 * path by which ZoomIn, ZoomOut, ActualSize, scroll bar events and clicks change the level: it
 * clamps the level and acts only on a change, then pushes the table's value to the linked canvas,
 * rewrites the percentage and moves the scroll bar. OnCreate lays out the percentage band, the
 * image and the scroll bar; until it has made the bar, UpdateScrollBar does nothing. The window
 * owns the table and frees it when destroyed.
 */
#include "drawing/zoomwin.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/error.h"

#define DV_ERR_PKG kPkgPlt
#define DV_ERR_FILE 2

float* NewZoomTable()
{
    // Index 0 gives 0.05 and index 18 gives 0.95 (steps of 0.05), index kZoomLevel100 (19) gives
    // 1.0, and index 37 gives 1.0 + 0.5 * 18 = 10.0.
    auto* t = new float[kZoomLevels];
    for (int32_t i = 0; i < kZoomLevels; ++i)
        t[i] = i < kZoomLevel100 ? 0.05f * static_cast<float>(i + 1) : 1.0f + 0.5f * static_cast<float>(i - kZoomLevel100);
    return t;
}

DVZoomWindow::DVZoomWindow(float* table, int32_t levels, int32_t level, int32_t level100, int32_t pageStep)
    : ZoomPix(30001u), Table(table), LevelCount(levels), Level(level), Level100(level100), PageStep(pageStep)
{
    ZZconstructed(this);
    // The percentage stands in its band without the frame of an edited text.
    Display.TxAttributes &= ~DVTextShape::kFramed;
    // At least one level, so the range 0..LevelCount-1 handed to std::clamp is never empty.
    if (LevelCount < 1)
        LevelCount = 1;
    Level = std::clamp(Level, 0, LevelCount - 1);
}

DVZoomWindow::~DVZoomWindow()
{
    // The table came from new[] (as NewZoomTable makes it), so delete[] matches.
    delete[] Table;
    DVZoomLink.Unlink(this);
    ZZdestructed(this);
}

int32_t DVZoomWindow::SetLevel(int32_t level)
{
    // Out-of-range requests give the nearest end: at level 37 of 38, SetLevel(38) becomes 37,
    // nothing changes and 37 is returned.
    level = std::clamp(level, 0, LevelCount - 1);
    if (level != Level) {
        Level = level;
        ApplyZoom();
        UpdateDisplay();
        UpdateScrollBar();
    }
    return Level;
}

bool DVZoomWindow::ZoomIn()
{
    const int32_t before = Level;
    // True only when the level really rose by one; at the top level SetLevel returns the unchanged
    // level and the comparison fails.
    return SetLevel(Level + 1) == before + 1;
}

bool DVZoomWindow::ZoomOut()
{
    const int32_t before = Level;
    return SetLevel(Level - 1) == before - 1;
}

void DVZoomWindow::ActualSize() { SetLevel(Level100); }

void DVZoomWindow::ApplyZoom()
{
    // With no linked canvas or no table, a level change only alters the pane's own display.
    if (aZZfDVZoomLink != nullptr && Table != nullptr)
        aZZfDVZoomLink->SetZoom(Table[Level]);
}

void DVZoomWindow::UpdateDisplay()
{
    char text[16];
    // The percentage is rounded to whole numbers: 0.05 shows as "5%", 1.5 as "150%" and 10.0 as
    // "1000%", well inside 16 bytes.
    snprintf(text, sizeof text, "%.0f%%", static_cast<double>(GetMagnification()) * 100.0);
    // Before the window exists only the text is stored. Afterwards the old text's area is
    // invalidated, the text laid out anew and its new area invalidated, so both a longer and a
    // shorter text are redrawn.
    if (GetWindow() == nullptr) {
        Display.SetText(text, '\n');
        return;
    }
    Display.Invalidate(this);
    Display.SetText(text, '\n');
    Display.UpdateLayout(this);
    Display.Invalidate(this);
}

std::string DVZoomWindow::GetDisplayText() const
{
    // The buffer from GetText is freed here with delete[]; a null buffer gives an empty string.
    std::unique_ptr<char[]> text(Display.Txt.GetText('\n'));
    return text ? text.get() : "";
}

void DVZoomWindow::UpdateScrollBar()
{
    if (ScrollBar != nullptr)
        xvt_sbar_set_pos(ScrollBar, HVSCROLL, Level);
}

int DVZoomWindow::ColumnWidth(DVWindow* w)
{
    // Two scroll bar widths: the image half and the bar half each as wide as a bar; without a
    // window this is the whole answer.
    const int bars = 2 * static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VSCROLL_WIDTH));
    if (w == nullptr || w->GetWindow() == nullptr)
        return bars;
    // The same font that OnCreate gives the percentage, so the measured "1000%" (plus 4 for
    // margins) matches what is drawn.
    w->SetFont(8, 0, 6);
    const int text = xvt_dwin_get_text_width(w->GetWindow(), "1000%", -1) + 4;
    return std::max(text, bars);
}

long DVZoomWindow::OnCreate()
{
    RCT client{0, 0, 0, 0};
    GetClientRect(&client);
    DVWRect world;
    GetClientWorldRect(&world);
    // The percentage in a small Helvetica, centred in a band across the top as high as a line.
    Display.SetFontFamily(8);
    Display.SetFontStyle(0);
    Display.SetFontSize(6);
    SetFont(8, 0, 6);
    const int32_t h = GetLineHeight();
    const DVWRect band(0, 0, world.Width(), h);
    Display.SetJustify(5);
    Display.SetBounds(band);
    const RCT text = GetTransform().WorldToDev(band);
    // The image in the left half below it, the scroll bar in the right half.
    const int16_t half = static_cast<int16_t>(text.right / 2);
    RCT image{text.bottom, -1, client.bottom, half};
    ZoomPix.UpdateLayout(this);
    ZoomPix.SetJustify(5);
    // The image is placed by its centre, the midpoint of the area below the band and left of half.
    const PNT centre{static_cast<int16_t>((image.top + image.bottom) / 2),
                     static_cast<int16_t>((image.left + image.right) / 2)};
    ZoomPix.SetLocation(GetTransform().DevToWorld(centre));
    RCT bar{text.bottom, half, static_cast<int16_t>(client.bottom + 1), static_cast<int16_t>(client.right + 1)};
    ScrollBar = xvt_ctl_create(WC_VSCROLL, &bar, "", GetWindow(), 0, kScrollBarId);
    if (ScrollBar != nullptr) {
        // For 38 levels the range is 0 to 44 (38 + 7 - 1) and the proportion 7; the proportion is
        // at least 1 when there are fewer than five levels.
        xvt_sbar_set_range(ScrollBar, HVSCROLL, 0, LevelCount + LevelCount / 5 - 1);
        xvt_sbar_set_proportion(ScrollBar, HVSCROLL, std::max(1, LevelCount / 5));
    }
    UpdateDisplay();
    UpdateScrollBar();
    return 0;
}

long DVZoomWindow::OnControl(int16_t, CONTROL_INFO info)
{
    // An event not listed leaves the level as it is.
    int32_t level = Level;
    switch (info.v.scroll.what) {
    case SC_LINE_UP: level -= 1; break;
    case SC_LINE_DOWN: level += 1; break;
    case SC_PAGE_UP: level -= PageStep; break;
    case SC_PAGE_DOWN: level += PageStep; break;
    case SC_THUMB:
    case SC_THUMBTRACK: level = info.v.scroll.pos; break;
    default: break;
    }
    // SetLevel clamps: page up at level 2 with a page step of 4 asks for -2 and takes 0.
    SetLevel(level);
    // The bar shows the level taken, also when the thumb went past the last one.
    UpdateScrollBar();
    return 0;
}

long DVZoomWindow::OnWMouseDown(const DVWPoint&, int16_t, int16_t, int16_t)
{
    // A mouse down in the pane sets the level kept as 100%.
    ActualSize();
    return 0;
}

long DVZoomWindow::OnWUpdate(const DVWRect&)
{
    SetDrawMode(M_COPY);
    Clear(COLOR_WHITE);
    Display.Draw(this, nullptr);
    ZoomPix.Draw(this, nullptr);
    if (ScrollBar != nullptr) {
        CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
        CBRUSH brush{PAT_HOLLOW, COLOR_WHITE};
        SetPen(pen);
        SetBrush(&brush);
        RCT frame{0, 0, 0, 0};
        xvt_vobj_get_outer_rect(ScrollBar, &frame);
        // The frame is drawn around the bar's outer rectangle, its left edge moved to -1.
        frame.left = -1;
        xvt_dwin_draw_rect(GetWindow(), &frame);
    }
    return 0;
}
