// DVListBox: the owner-drawn, scrolling list. A window that is at the same time an indexed
// collection of rows (row n is ItemAt(n)); subclasses measure and draw rows and react to
// activation, the list box keeps the geometry, the scroll bars, the selection (single, or multiple
// with Shift and Control), the focus row with the navigation keys, and redraws only what changed.
//
// Row geometry, with the client rectangle's bottom as the height:
//   row n (shown) occupies left -HOffset, top (n - First) x RowHeight, right = client right,
//   bottom = top + RowHeight;
//   V (visible rows) = height / RowHeight;
//   last full row (exclusive)  = min(Count, First + V);
//   last shown row (exclusive) = that, plus 1 when list flag 2 is set and a partial row remains;
//   max first = max(0, Count - V); max offset = max(0, Widest - client width).
// RowHeight is at least 1: a measured height of 0 or less is refused and the old one kept.
//
// Drawing modes of DrawRow: 0 the whole row (the window was just cleared behind it), 1 only the
// focus frame, 2 only the selection state. Every change of a row's selection goes through the
// collection's Select/Deselect/ToggleSelect, whose hooks redraw that row in mode 2.
#pragma once

#include <cstdint>

#include "framework/indcol.h"
#include "framework/window.h"
#include "platform/toolkit/toolkit.h"

class DVListBox : public DVWindow, public DVIndexedCol {
public:
    ZZ_PERSISTENT(DVListBox, 61)
    ZZ_VIRTUAL_TYPE(DVListBox)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVListBox* o)
    {
        r.Part(static_cast<const DVIndexedCol*>(o));
    }
    static void ZZfields(ZZfieldVisitor&, DVListBox&) {}

    // list flags (the collection's flags) that the list box reads
    static constexpr int32_t kShowPartialRow = 0x2;
    static constexpr int32_t kMultipleSelection = 0x4;

    int32_t Widest;
    int32_t First;
    int32_t HOffset;
    int32_t RowHeightPx;
    int32_t HasFocus;
    int32_t FocusRow;
    int32_t Anchor;

    DVListBox();
    ~DVListBox() override;

    // ---- what subclasses supply
    virtual int RowHeight(int row);
    virtual int RowWidth(int row);
    virtual void DrawRow(int row, int mode, RCT* rect);
    virtual void RowActivated(int row);

    // ---- event entries
    long Char(int16_t ch, int16_t shift, int16_t control) override;
    long Create() override;
    long Destroy() override;
    long Focus(int16_t active) override;
    long HScroll(int32_t what, int16_t pos) override;
    long MouseDbl(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long MouseDown(PNT where, int16_t shift, int16_t control, int16_t button) override;
    long Size(int16_t height, int16_t width) override;
    long Update(RCT rct) override;
    long VScroll(int32_t what, int16_t pos) override;

    // ---- collection hooks
    void DeleteData(void* data) override;
    void Sort() override;
    void Selected(int pos) override;
    void Deselected(int pos) override;

    // ---- measuring, scrolling and drawing
    void MeasureRows();
    void UpdateScrollBars();
    void SetFont(int32_t family, int32_t style, int32_t size);
    void InvalidateRow(int row);
    void RedrawRowSel(int row);
    void RedrawRowFocus(int row);
    void RedrawRows(int mode);
    void SetFocusRow(int row);
    void ScrollToTop(int row);
    void ScrollToBottom(int row);
    void ScrollEvent(bool vertical, int32_t what, int16_t pos);
    void ScrollBy(int32_t dx, int32_t dy, int32_t maxOffset, int32_t maxFirst);

    // ---- rows and geometry
    int RowAt(int y);
    int GetRowRect(int row, RCT* rect);
    bool IsRowShown(int row);
    bool IsRowVisible(int row);
    int VisibleRows();
    int LastShownRow();
    int LastFullRow();
    int MaxFirst();
    int MaxOffset();

    // ---- selection
    void ClickRow(int row);
    void SelectRow(int row);
    void SelectKey(int key);
    void ExtendToKey(int key);
    void ExtendToRow(int row);
    int KeyToRow(int key);

private:
    RCT Client();
    void RefreshMenus();
};
