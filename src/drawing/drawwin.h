// DVDrawWindow: the top-level window of a draw document, with three panes made when it is
// created: the palette of tools at the left (when the window class supplies palette items), the
// canvas beside it (when the class supplies one) growing with the window, and the zoom pane under
// the palette, linked to the canvas. The plain draw window supplies neither items nor a canvas;
// the diagram windows derive from it and supply both.
#pragma once

#include <cstdint>

#include "framework/tplvlwin.h"
#include "shapes/shpcol.h"

class DVDrawCanvas;
class DVPaletteItem;
class DVTpLvlPaletteWindow;
class DVZoomWindow;

// Images of the standard palette items and the zoom pane.
enum : uint32_t { kZoomImage = 30001, kSelectImage = 30002, kWritableImage = 30004, kReadOnlyImage = 30005 };

class DVDrawWindow : public DVTopLevelWindow {
public:
    DVTpLvlPaletteWindow* Palette = nullptr;
    DVDrawCanvas* Canvas = nullptr;
    DVPaletteItem* IndicatorItem = nullptr;

    DVDrawWindow();

    // Text still being typed on the canvas is ended first, so that it counts as a change of the
    // document before the document is asked whether it may close.
    long Close() override;
    long OnAfterEvent(EVENT* ev, long result) override;
    long OnCreate() override;
    long OnWUpdate(const DVWRect& r) override;
    void OnReadOnlyChanged(uint8_t readOnly) override;

    virtual long CreatePanes();
    virtual void SetLockIndicator(int readOnly);
    virtual DVTpLvlPaletteWindow* MakePaletteWindow();
    virtual DVShapeCollection* MakePaletteItems() { return nullptr; }
    virtual DVDrawCanvas* MakeCanvas() { return nullptr; }

    DVDrawCanvas* GetCanvas() const { return Canvas; }
    DVTpLvlPaletteWindow* GetPalette() const { return Palette; }
    DVZoomWindow* GetZoomWindow() const;
    void InvalidateCanvas();
    DVPaletteItem* MakeSelectItem(uint32_t command);
    DVPaletteItem* MakeIndicatorItem();

private:
    void CreatePalettePane();
    void CreateCanvasPane();
    void CreateZoomPane();
};
