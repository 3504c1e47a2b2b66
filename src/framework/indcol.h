// The framework's ordered collection: items (DVItemOnCol, each with one untyped data pointer and a
// word of flags) on the double collection DVIndexedCollect, with positional access through an
// index array, a selection, a cursor and a sort hook.
//
// Invariants:
// - Count is the number of items in the ring; the selected count is the number of items with flag
//   bit 0 set (items are added unselected).
// - The index array, when it exists, lists exactly the ring's items in ring order (possibly
//   reordered by Sort). It is valid from a successful BuildIndex until the next change of
//   membership, which drops it; positional, cursor and selection operations read it only, so
//   owners rebuild it after every change before they use positions again. Item flags survive.
// - The data pointers belong to whatever DeleteData says: it is called for every item removed.
#pragma once

#include <cstdint>

#include "foundation/refcnt.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"

class DVIndexedCol;

class DVItemOnCol {
public:
    ZZ_PERSISTENT(DVItemOnCol, 30)
    ZZ_VIRTUAL_TYPE(DVItemOnCol)
    static void ZZparts(ZZpartRecorder&, const DVItemOnCol*) {}
    static void ZZfields(ZZfieldVisitor&, DVItemOnCol&) {}
    explicit DVItemOnCol(ZZregTag) { ZZrecordLayout(this); }

    // the ring links (DVIndexedCollect): previous and next item; null while in no collection
    DVItemOnCol* aZZbDVIndexedCollect;
    DVItemOnCol* aZZfDVIndexedCollect;
    static constexpr auto ZZfirstPtr = &DVItemOnCol::aZZbDVIndexedCollect;
    void* Data;
    int32_t Flags;   // bit 0: selected; list boxes use further bits

    explicit DVItemOnCol(void* data = nullptr);
    DVItemOnCol(const DVItemOnCol&) = delete;
    DVItemOnCol& operator=(const DVItemOnCol&) = delete;
    virtual ~DVItemOnCol();

    bool IsSelected() const { return (Flags & kSelected) != 0; }
    static constexpr int32_t kSelected = 0x1;
};

// Applied to the selected items by ForEachSelected; answers 0 to stop the walk.
class DVItemFunctor {
public:
    virtual ~DVItemFunctor() = default;
    virtual uint8_t Apply(DVItemOnCol* item) = 0;
};

class DVIndexedCol {
public:
    ZZ_PERSISTENT(DVIndexedCol, 29)
    ZZ_VIRTUAL_TYPE(DVIndexedCol)
    static void ZZparts(ZZpartRecorder&, const DVIndexedCol*) {}
    static void ZZfields(ZZfieldVisitor&, DVIndexedCol&) {}
    explicit DVIndexedCol(ZZregTag) { ZZrecordLayout(this); }

    DVItemOnCol* aZZcDVIndexedCollect;   // the last item; null when empty
    static constexpr auto ZZfirstPtr = &DVIndexedCol::aZZcDVIndexedCollect;

    // flags bit 0: Sort runs at the end of every BuildIndex
    static constexpr int32_t kSortOnBuild = 0x1;

    DVIndexedCol();
    DVIndexedCol(const DVIndexedCol&) = delete;
    DVIndexedCol& operator=(const DVIndexedCol&) = delete;
    // Reports (through the runtime's disconnection check) a collection that still holds items; it
    // neither removes nor deletes them: owners empty the collection first.
    virtual ~DVIndexedCol();

    // Hooks: the data of every item removed; an item at pos became selected / deselected; reorder
    // the index array in place (never the ring).
    virtual void DeleteData(void* data);
    virtual void Selected(int pos);
    virtual void Deselected(int pos);
    virtual void Sort();

    // ---- membership: each drops the index array; the coded ones do nothing while a code is
    // pending and answer the pending code
    // item becomes the last item.
    int32_t Append(DVItemOnCol* item);
    // item goes directly behind after, an item of this collection.
    int32_t InsertAfter(DVItemOnCol* item, DVItemOnCol* after);
    // Removes and destroys the n items from position first; a range that is not inside the
    // collection sets 20008 and removes nothing; n 0 removes nothing.
    int32_t RemoveRange(int first, int n);
    // Removes and destroys item (an item of this collection); no error test.
    void Remove(DVItemOnCol* item);
    int32_t Clear() { return RemoveRange(0, count_); }

    // ---- index and positions
    // Builds the index array (none for an empty collection), then sorts it when so flagged; out of
    // memory sets 20001 (reported) and leaves no index. The cursor is not touched.
    int32_t BuildIndex();
    void DropIndex();
    bool HasIndex() const { return index_ != nullptr; }
    // Null without an index array or for a position outside 0..Count-1.
    DVItemOnCol* ItemAt(int pos) const;
    bool DataAt(void** out, int pos) const;
    // Requires a built index and a valid position.
    bool IsSelected(int pos) const;
    // A new handle sharing the object that the RefCntObj handle at pos holds; null handle when
    // there is no item at pos.
    RefCntObj RefAt(int pos) const;

    // ---- cursor and walking (over the index array; null when there is none)
    void ResetCursor() { cursor_ = -1; }
    void SetCursor(int pos) { cursor_ = pos; }
    int GetCursor() const { return cursor_; }
    int32_t Count() const { return count_; }
    DVItemOnCol* Next();
    DVItemOnCol* NextSelected(int* pos = nullptr);
    DVItemOnCol* FirstSelected(int* pos = nullptr);
    // Applies f to every selected item in index order; 0 as soon as f answers 0, else nonzero.
    uint8_t ForEachSelected(DVItemFunctor& f);

    // ---- selection (needs the index array; a range outside the collection, or n < 1, does
    // nothing)
    void Select(int first, int n);
    void Deselect(int first, int n);
    void ToggleSelect(int first, int n);
    void DeselectAll() { Deselect(0, count_); }
    int32_t SelectedCount() const { return selCount_; }
    int32_t LastSelected() const { return lastSel_; }

    int32_t GetFlags() const { return flags_; }
    void SetFlags(int32_t flags) { flags_ = flags; }

protected:
    // The index array: count_ item pointers, for subclasses' Sort.
    DVItemOnCol** IndexArray() const { return index_; }

private:
    bool InRange(int first, int n) const;
    void SelectAt(int pos);
    void DeselectAt(int pos);
    // Unlinks item and destroys it with its data, keeping the counts.
    void Dispose(DVItemOnCol* item);

    int32_t count_;
    int32_t selCount_;
    DVItemOnCol** index_;
    int32_t cursor_;
    int32_t lastSel_;
    int32_t flags_;
};

inline ZZdoubleCollection<DVIndexedCol, DVItemOnCol, &DVIndexedCol::aZZcDVIndexedCollect,
                          &DVItemOnCol::aZZfDVIndexedCollect, &DVItemOnCol::aZZbDVIndexedCollect>
    DVIndexedCollect{"DVIndexedCollect"};

// A collection whose every item's data is a heap-allocated RefCntObj handle, deleted with the item
// (which releases one reference).
class DVRefCntObjCol : public DVIndexedCol {
public:
    DVRefCntObjCol() = default;
    void DeleteData(void* data) override;
};

// Registers DVIndexedCol and DVItemOnCol with the persistence runtime.
void RegisterIndexedColClasses();
