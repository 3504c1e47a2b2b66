// The viewport transform: world coordinates (32-bit, DVWPoint/DVWRect) to the toolkit's 16-bit
// device coordinates and back.
//
// Both rectangles are stored left, top, right, bottom, unlike RCT (top, left, bottom, right) and
// DVWRect (top, left, bottom, right): every conversion takes each edge by name.
//
// Arithmetic is single precision from the integer inputs (stored drawings and their tests depend
// on the exact roundings): world to device rounds half away from zero and clamps to
// -32768..32767; device to world truncates toward zero. The scales are the ratio of the view to
// the rounded world window, not the bare product of resolution and magnification.
//
// Invariants after every change: WrldWin.right > WrldWin.left, WrldWin.bottom > WrldWin.top;
// after SetView the view is at least one pixel wide and high.
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "platform/toolkit/toolkit.h"

class DVViewportXform {
public:
    struct WorldWindow {
        int32_t left, top, right, bottom;
    };
    struct DeviceView {
        int16_t left, top, right, bottom;
    };

    WorldWindow WrldWin;
    DeviceView View;
    float HorzRes;   // device pixels per world unit at 100%
    float VertRes;
    float HorzMag;   // 1.0 = 100%
    float VertMag;

    DVViewportXform();

    // setting; each ends with Recalc
    void Set(const DVWPoint& origin, RCT view, float hres, float vres, float hmag, float vmag);
    void SetLeft(int32_t x);
    void SetTop(int32_t y);
    void ScrollH(int32_t d);
    void ScrollV(int32_t d);
    void SetOrigin(const DVWPoint& p);
    void Scroll(const DVWPoint& d);
    void SetView(RCT view);
    void SetRes(float h, float v);
    void SetHorzMag(float m);
    void SetVertMag(float m);
    void SetMag(float m);

    // reading
    DVWPoint GetOrigin() const { return DVWPoint(WrldWin.left, WrldWin.top); }
    DVWRect GetWrldWin() const;
    RCT GetView() const;
    float GetHorzRes() const { return HorzRes; }
    float GetVertRes() const { return VertRes; }
    float GetHorzMag() const { return HorzMag; }
    float GetVertMag() const { return VertMag; }
    float GetHorzScale() const { return hscale_; }
    float GetVertScale() const { return vscale_; }

    // converting
    int16_t WorldToDevH(int32_t x) const;
    int16_t WorldToDevV(int32_t y) const;
    int32_t DevToWorldH(int16_t x) const;
    int32_t DevToWorldV(int16_t y) const;
    int16_t WorldToDevLenH(int32_t len) const;
    int16_t WorldToDevLenV(int32_t len) const;
    int32_t DevToWorldLenH(int16_t len) const;
    int32_t DevToWorldLenV(int16_t len) const;

    PNT WorldToDev(const DVWPoint& p) const;
    void WorldToDev(const DVWPoint& p, PNT* out) const { *out = WorldToDev(p); }
    DVWPoint DevToWorld(const PNT& p) const;
    void DevToWorld(const PNT& p, DVWPoint* out) const { *out = DevToWorld(p); }
    RCT WorldToDev(const DVWRect& r) const;
    void WorldToDev(const DVWRect& r, RCT* out) const { *out = WorldToDev(r); }
    DVWRect DevToWorld(const RCT& r) const;
    void DevToWorld(const RCT& r, DVWRect* out) const { *out = DevToWorld(r); }
    DVWPoint DevToWorldSize(const PNT& size) const;
    RCT WorldToDevKeepSize(const DVWRect& r) const;

    void Recalc();

private:
    float hscale_;
    float vscale_;
};

// Rounds half away from zero in single precision (x + 0.5 or x - 0.5, then toward zero), clamped
// to the 32-bit range.
int32_t NearF(float x);
int16_t ClampShort(int32_t x);
