// Palette windows: a column of palette items (DVPaletteWindow; every sub-palette is one) and the
// palette that lives in a drawing window (DVTpLvlPaletteWindow), which owns the pool of sub-palette
// windows and receives all mouse input of a gesture.
//
// A gesture: the button goes down on the palette (the pointer is trapped to it), moves over the
// items, opening a group's sub-palette beside the group item (at once, or after the palette timer
// when the item asks for a delay), and comes up; the command of the item under the pointer is then
// posted to the drawing window exactly like a menu command. Mouse events are queued and drained in
// order; the active palette (the last opened sub-palette) receives them, so that events queued
// after a sub-palette opened go to it. Draining is guarded against re-entry from events dispatched
// while a posted command runs.
#pragma once

#include <cstdint>

#include "framework/timer.h"
#include "framework/window.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "shapes/shpcol.h"

class DVPaletteItem;
class DVTpLvlPaletteWindow;

// Ticks of the application's 100 ms timer before a delayed sub-palette opens.
constexpr int32_t kPaletteDelayTicks = 5;

class DVPaletteWindow : public DVWindow, public DVTimerClient {
public:
    ZZ_PERSISTENT(DVPaletteWindow, 60)
    ZZ_VIRTUAL_TYPE(DVPaletteWindow)
    static void ZZparts(ZZpartRecorder& r, const DVPaletteWindow* o) { r.Part(&o->PltTimer); }
    static void ZZfields(ZZfieldVisitor&, DVPaletteWindow&) {}

    DVPaletteWindow* aZZbDVPltCol = nullptr;
    DVPaletteWindow* aZZfDVPltCol = nullptr;
    static constexpr auto ZZfirstPtr = &DVPaletteWindow::aZZbDVPltCol;
    DVShapeCollection* Items = nullptr;
    DVPaletteItem* CurItem = nullptr;
    DVTimer PltTimer;
    DVPaletteItem* InitItem = nullptr;
    uint8_t ChooseInit = 0;
    DVTpLvlPaletteWindow* TopPalette = nullptr;
    DVPaletteWindow* Opener = nullptr;

    DVPaletteWindow();
    ~DVPaletteWindow() override;

    virtual void SetUp(DVShapeCollection* items, const DVWPoint& at, DVPaletteWindow* opener,
                       DVTpLvlPaletteWindow* top, bool chooseInit);
    virtual void Hide();

    long OnWUpdate(const DVWRect& r) override;
    void TimerExpired(int32_t data) override;

    void PostCommand(int16_t command, int16_t shift, int16_t control);
    void PointerMoved(const DVWPoint& p);
    void PointerReleased(int16_t shift, int16_t control, int16_t button);
    void ShowCurrent();
    void Layout();
    DVTpLvlPaletteWindow* GetTopPalette() const { return TopPalette; }
    DVPaletteItem* ItemAt(const DVWPoint& p);
    void StopTimer();
    void StartTimer();
};

// A queued mouse event of a palette gesture.
class DVPltMouseEvent {
public:
    ZZ_PERSISTENT(DVPltMouseEvent, 59)
    ZZ_STATIC_TYPE(DVPltMouseEvent)
    static void ZZparts(ZZpartRecorder&, const DVPltMouseEvent*) {}
    static void ZZfields(ZZfieldVisitor&, DVPltMouseEvent&) {}

    DVPltMouseEvent* aZZbDVPltEvntQ = nullptr;
    DVPltMouseEvent* aZZfDVPltEvntQ = nullptr;
    static constexpr auto ZZfirstPtr = &DVPltMouseEvent::aZZbDVPltEvntQ;
    int32_t EventKind = 0;   // E_MOUSE_DOWN, E_MOUSE_UP or E_MOUSE_MOVE
    PNT Where{0, 0};
    int16_t Shift = 0;
    int16_t Control = 0;
    int16_t Button = -1;

    DVPltMouseEvent(int32_t kind, PNT where, int16_t shift, int16_t control, int16_t button);
    DVPltMouseEvent(const DVPltMouseEvent&) = delete;
    DVPltMouseEvent& operator=(const DVPltMouseEvent&) = delete;
    ~DVPltMouseEvent();
};

class DVTpLvlPaletteWindow : public DVPaletteWindow {
public:
    ZZ_PERSISTENT(DVTpLvlPaletteWindow, 58)
    ZZ_VIRTUAL_TYPE(DVTpLvlPaletteWindow)
    static void ZZparts(ZZpartRecorder& r, const DVTpLvlPaletteWindow* o) { r.Part<DVPaletteWindow>(o); }
    static void ZZfields(ZZfieldVisitor&, DVTpLvlPaletteWindow&) {}

    DVPaletteWindow* aZZcDVPltCol = nullptr;     // the pool of unused sub-palettes
    DVPltMouseEvent* aZZcDVPltEvntQ = nullptr;   // the queue of pending events (last one)
    static constexpr auto ZZfirstPtr = &DVTpLvlPaletteWindow::aZZcDVPltCol;
    uint8_t ButtonDown = 0;
    uint8_t Draining = 0;
    PNT LastMovePt{0, 0};
    DVPaletteWindow* ActivePalette = nullptr;

    DVTpLvlPaletteWindow();
    ~DVTpLvlPaletteWindow() override;

    void SetUp(DVShapeCollection* items, const DVWPoint& at, DVPaletteWindow* opener, DVTpLvlPaletteWindow* top,
               bool chooseInit) override;
    void Hide() override;
    long OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long OnMouseMove(PNT where) override;
    long OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button) override;

    void PointerPressed(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    void QueueEvent(DVPltMouseEvent* event);
    DVPltMouseEvent* NextEvent();
    void DrainEvents();
    void AddFreePalette(DVPaletteWindow* palette);
    DVPaletteWindow* TakeFreePalette();
    void SetActive(DVPaletteWindow* palette) { ActivePalette = palette; }
    DVPaletteWindow* GetActive() const { return ActivePalette; }
    int CountFreePalettes() const;

private:
    void Queue(int32_t kind, PNT where, int16_t shift, int16_t control, int16_t button);
};

inline ZZdoubleCollection<DVTpLvlPaletteWindow, DVPaletteWindow, &DVTpLvlPaletteWindow::aZZcDVPltCol,
                          &DVPaletteWindow::aZZfDVPltCol, &DVPaletteWindow::aZZbDVPltCol>
    DVPltCol{"DVPltCol"};
inline ZZdoubleCollection<DVTpLvlPaletteWindow, DVPltMouseEvent, &DVTpLvlPaletteWindow::aZZcDVPltEvntQ,
                          &DVPltMouseEvent::aZZfDVPltEvntQ, &DVPltMouseEvent::aZZbDVPltEvntQ>
    DVPltEvntQ{"DVPltEvntQ"};
