// DVZoomWindow: the small pane under the palette that shows and sets the canvas's magnification.
// It holds a table of levels, shows the current one as a percentage above an image and a scroll
// bar, and drives the linked canvas's zoom. A click in the pane outside the scroll bar returns to
// the 100% level.
#pragma once

#include <cstdint>
#include <string>

#include "drawing/drawcnvs.h"
#include "framework/window.h"
#include "persistence/zzorg.h"
#include "shapes/pixshp.h"
#include "shapes/txtshp.h"

// Levels of the draw window's table: 0.05, 0.10, ... 0.95, then 1.0, 1.5, ... 10.0.
constexpr int32_t kZoomLevels = 38;
constexpr int32_t kZoomLevel100 = 19;
constexpr int32_t kZoomPageStep = 4;
// A new table of kZoomLevels magnifications (the caller hands it to a zoom window).
float* NewZoomTable();

class DVZoomWindow : public DVWindow {
public:
    ZZ_PERSISTENT(DVZoomWindow, 56)
    ZZ_VIRTUAL_TYPE(DVZoomWindow)
    static void ZZparts(ZZpartRecorder& r, const DVZoomWindow* o)
    {
        r.Part(&o->Display);
        r.Part(&o->ZoomPix);
    }
    static void ZZfields(ZZfieldVisitor&, DVZoomWindow&) {}

    enum { kScrollBarId = 1 };

    // The width a zoom window needs, measured in window w: its widest percentage ("1000%") in
    // the percentage's font, and room for the image and the scroll bar side by side.
    static int ColumnWidth(DVWindow* w);

    DVDrawCanvas* aZZfDVZoomLink = nullptr;
    static constexpr auto ZZfirstPtr = &DVZoomWindow::aZZfDVZoomLink;
    // The percentage, and the magnifier image under it.
    DVTextShape Display;
    DVPixShape ZoomPix;

    // The table is the window's from now on.
    DVZoomWindow(float* table, int32_t levels, int32_t level, int32_t level100, int32_t pageStep);
    ~DVZoomWindow() override;

    int32_t SetLevel(int32_t level);
    bool ZoomIn();
    bool ZoomOut();
    void ActualSize();
    void ApplyZoom();
    void UpdateDisplay();
    void UpdateScrollBar();

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button) override;
    long OnWUpdate(const DVWRect& r) override;

    int32_t GetLevel() const { return Level; }
    int32_t GetLevelCount() const { return LevelCount; }
    float GetMagnification() const { return Table != nullptr ? Table[Level] : 1.0f; }
    std::string GetDisplayText() const;
    WINDOW GetScrollBar() const { return ScrollBar; }
    DVDrawCanvas* GetCanvas() const { return aZZfDVZoomLink; }

private:
    WINDOW ScrollBar = nullptr;
    float* Table;
    int32_t LevelCount;
    int32_t Level;
    int32_t Level100;
    int32_t PageStep;
};

// The link between a zoom window and its canvas; linking refuses when either side is linked.
inline ZZlinkPair<DVZoomWindow, DVDrawCanvas, &DVZoomWindow::aZZfDVZoomLink, &DVDrawCanvas::aZZbDVZoomLink>
    DVZoomLink{"DVZoomLink"};
