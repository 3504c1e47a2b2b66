// DVScroller: keeps a window's scroll bars in step with the part of a larger world (a drawing)
// that the window shows, turns scroll-bar events into new origins and scrolls automatically
// while a drag passes the edge.
//
// World coordinates exceed the toolkit's 16-bit bar values, so the bars count in units of
// ceil(world size / 32767) world units. The world starts at (0, 0).
#pragma once

#include <cstdint>

#include "framework/geometry.h"

class DVWindow;

class DVScroller {
public:
    DVScroller(DVWindow* window, int32_t worldWidth, int32_t worldHeight, int32_t hLineStep,
               int32_t vLineStep);

    void SetWorldSize(int32_t width, int32_t height);
    void Update();
    void HScroll(int what, int16_t pos);
    void VScroll(int what, int16_t pos);
    void SetX(int32_t x);
    void SetY(int32_t y);
    void SetOrigin(const DVWPoint& p);
    void ShowPoint(const DVWPoint& p);

    void SetAutoScroll(bool on) { autoScroll_ = on ? 1 : 0; }
    void SetLiveTracking(bool on) { liveTracking_ = on ? 1 : 0; }

    int32_t WorldWidth() const { return worldW_; }
    int32_t WorldHeight() const { return worldH_; }
    int32_t HUnit() const { return hUnit_; }
    int32_t VUnit() const { return vUnit_; }
    int32_t HLimit() const { return hLimit_; }
    int32_t VLimit() const { return vLimit_; }
    int32_t HLastPos() const { return hLast_; }
    int32_t VLastPos() const { return vLast_; }

private:
    // One axis's arithmetic, shared by both bars.
    struct Axis {
        int32_t world, lineStep, unit, last, limit, visible;
        uint8_t hasBar;
    };
    void SetBar(bool horizontal);
    // Tells the window's toolkit record where the world now lies in the client area.
    void TellWorld();
    int32_t NewPosition(const Axis& a, int32_t x, float mag, int what, int16_t pos) const;
    void SetAxis(bool horizontal, int32_t x);

    DVWindow* window_;
    int32_t worldW_, worldH_;
    int32_t hLine_, vLine_;
    uint8_t autoScroll_ = 1;
    uint8_t liveTracking_ = 1;
    int32_t hUnit_ = 1, vUnit_ = 1;
    int32_t hLast_ = 0, vLast_ = 0;
    int32_t hLimit_ = 0, vLimit_ = 0;
    int32_t visW_ = 0, visH_ = 0;
    uint8_t hasH_ = 0, hasV_ = 0;
};
