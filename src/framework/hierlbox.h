// DVHierListBox: the list box as a tree view. Every row is a DVHierListItem with a depth, an icon
// and its parent row; a row with children expands (its children are inserted directly below it by
// the subclass's Expand) and collapses (every deeper row that follows it is removed). Enter or a
// double click toggles a row; rows flagged to activate open something instead.
//
// Row flags (the item's flags word): 1 selected, 2 has children, 4 expanded, 8 last child of its
// parent (tree lines end there), 16 toggling activates instead of expanding. List flag 8 draws the
// tree lines.
//
// Expand contract: the subclass makes one DVHierListItem per child with depth + 1 and the row as
// parent, inserts them in order directly below the row (InsertAfter, each after the previous one),
// sets flag 8 on the last child and gives the row its open icon; ToggleRow does the rest.
#pragma once

#include <cstdint>

#include "foundation/dvstring.h"
#include "framework/lbox.h"
#include "framework/pixmap.h"

class DVHierListItem : public DVItemOnCol {
public:
    enum : int32_t {
        kHasChildren = 0x2,
        kExpanded = 0x4,
        kLastChild = 0x8,
        kActivates = 0x10,
    };

    int32_t Depth;
    DVPixmap Icon;
    DVHierListItem* Parent;

    DVHierListItem(int32_t depth, const DVPixmap& icon, void* data, DVHierListItem* parent,
                   int32_t flags);
    ~DVHierListItem() override;
};

class DVHierListBox : public DVListBox {
public:
    static constexpr int32_t kTreeLines = 0x8;

    int16_t IconHeight;
    int16_t IconWidth;   // also the indentation per level

    DVHierListBox();

    // ---- tree operations and the subclass's hooks
    virtual void ExpandBranch(int row);
    virtual void ToggleRow(int row);
    virtual int Expand(int row);
    virtual int ActivateItem(int row);
    virtual int Collapse(int row);
    // The row's text, built for each call (empty for none).
    virtual DVString GetItemText(void* data);

    // ---- list box overrides
    long Char(int16_t ch, int16_t shift, int16_t control) override;
    int RowHeight(int row) override;
    int RowWidth(int row) override;
    void DrawRow(int row, int mode, RCT* rect) override;
    void RowActivated(int row) override;

    void ShowRows(int row, int n);
    bool IsFocusRow(int row) const { return HasFocus && row == FocusRow; }
    DVHierListItem* RowItem(int row) const { return static_cast<DVHierListItem*>(ItemAt(row)); }

private:
    void SelectWindowFont();
    void TakeIconSize(DVHierListItem* item);
};
