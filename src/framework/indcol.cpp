/*
 * Keeps items on the DVIndexedCollect ring and gives them positions through an index array built
 * from the ring. Every membership change drops the array and keeps count_ and selCount_ current.
 * BuildIndex rebuilds it, optionally followed by the Sort hook, and positional reads, the cursor
 * walk and selection then work on it alone. Removal goes through Dispose, which hands each item's
 * data to DeleteData before deleting the item.
 */
#include "framework/indcol.h"

#include <cassert>

#include "foundation/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 24

// ---- DVItemOnCol ---------------------------------------------------------------------------------

DVItemOnCol::DVItemOnCol(void* data)
{
    // Items start unselected, which the selected count relies on.
    ZZconstructed(this);
    Data = data;
    Flags = 0;
}

DVItemOnCol::~DVItemOnCol() { ZZdestructed(this); }

// ---- DVIndexedCol --------------------------------------------------------------------------------

DVIndexedCol::DVIndexedCol()
{
    ZZconstructed(this);
    count_ = 0;
    selCount_ = 0;
    index_ = nullptr;
    // -1 puts the cursor before position 0, so the first Next answers position 0; -1 in lastSel_
    // means no last selection.
    cursor_ = -1;
    lastSel_ = -1;
    flags_ = 0;
}

DVIndexedCol::~DVIndexedCol()
{
    // Only the index array is freed; items still on the ring are left alone.
    DropIndex();
    ZZdestructed(this);
}

void DVIndexedCol::DeleteData(void*) {}
void DVIndexedCol::Selected(int) {}
void DVIndexedCol::Deselected(int) {}
void DVIndexedCol::Sort() {}

int32_t DVIndexedCol::Append(DVItemOnCol* item)
{
    DropIndex();
    if (ErrorPending())
        return gError.GetCode();
    // Tested before Add, which refuses a linked item, so only an item really added (never null) is
    // counted.
    bool fresh = item && !item->aZZfDVIndexedCollect;
    DVIndexedCollect.Add(this, item);   // refuses (with its message) an item still linked
    if (fresh) {
        DVIndexedCollect.SetLast(this, item);
        ++count_;
    }
    return gError.GetCode();
}

int32_t DVIndexedCol::InsertAfter(DVItemOnCol* item, DVItemOnCol* after)
{
    DropIndex();
    if (ErrorPending())
        return gError.GetCode();
    assert(after && after->aZZfDVIndexedCollect && "InsertAfter: after must be an item of the collection");
    // Behind the last item, the new item must also become the last one, which Append does through
    // SetLast.
    if (after == DVIndexedCollect.Last(this))
        return Append(item);
    bool fresh = item && !item->aZZfDVIndexedCollect;
    DVIndexedCollect.Insert(DVIndexedCollect.Next(after), item);
    if (fresh)
        ++count_;
    return gError.GetCode();
}

void DVIndexedCol::Dispose(DVItemOnCol* item)
{
    DVIndexedCollect.Delete(this, item);
    --count_;
    if (item->IsSelected())
        --selCount_;
    // DeleteData sees the data before the item itself is deleted.
    DeleteData(item->Data);
    delete item;
}

int32_t DVIndexedCol::RemoveRange(int first, int n)
{
    DropIndex();
    if (ErrorPending())
        return gError.GetCode();
    // Computed in 64 bits so first + n - 1 cannot wrap: first 2 and n 3 give last 4, which needs
    // at least 5 items. These positions count in ring order, which matches index order only while
    // Sort has not reordered the array.
    int64_t last = static_cast<int64_t>(first) + n - 1;
    if (first < 0 || n < 0 || last >= count_) {
        gError.SetCode(kErrInternal);
        return gError.GetCode();
    }
    // An empty range names no item. The walk below stops at the range's last position, which an
    // empty range never reaches: it would take every item from first to the end.
    if (n == 0)
        return 0;
    decltype(DVIndexedCollect)::Iterator it(DVIndexedCollect, this);
    int i = 0;
    while (DVItemOnCol* item = it.Next()) {
        // Items before first are passed over; the walk disposes from first through last.
        if (i >= first)
            Dispose(item);
        if (i == last)
            break;
        ++i;
    }
    DropIndex();
    return gError.GetCode();
}

void DVIndexedCol::Remove(DVItemOnCol* item)
{
    if (item)
        Dispose(item);
    DropIndex();
}

int32_t DVIndexedCol::BuildIndex()
{
    // With a code pending, any existing index is kept as it is.
    if (ErrorPending())
        return gError.GetCode();
    DropIndex();
    if (count_ <= 0)
        return 0;
    void* block = ZZrawAlloc(sizeof(DVItemOnCol*) * static_cast<size_t>(count_), false);
    if (!block) {
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    index_ = static_cast<DVItemOnCol**>(block);
    int32_t i = 0;
    decltype(DVIndexedCollect)::Iterator it(DVIndexedCollect, this);
    while (DVItemOnCol* item = it.Next()) {
        // count_ bounds the array, so a longer ring fills only count_ slots.
        assert(i < count_ && "BuildIndex: the ring holds more items than Count");
        if (i >= count_)
            break;
        index_[i++] = item;
    }
    if (flags_ & kSortOnBuild)
        Sort();
    return 0;
}

void DVIndexedCol::DropIndex()
{
    ZZrawFree(index_);
    index_ = nullptr;
}

DVItemOnCol* DVIndexedCol::ItemAt(int pos) const
{
    if (!index_ || pos < 0 || pos > count_ - 1)
        return nullptr;
    return index_[pos];
}

bool DVIndexedCol::DataAt(void** out, int pos) const
{
    DVItemOnCol* item = ItemAt(pos);
    if (!item)
        return false;
    *out = item->Data;
    return true;
}

bool DVIndexedCol::IsSelected(int pos) const
{
    DVItemOnCol* item = ItemAt(pos);
    assert(item && "IsSelected: needs a built index and a valid position");
    return item && item->IsSelected();
}

RefCntObj DVIndexedCol::RefAt(int pos) const
{
    DVItemOnCol* item = ItemAt(pos);
    if (!item || !item->Data)
        return RefCntObj();
    // A copy of the handle stored as the item's data, sharing its object.
    return *static_cast<RefCntObj*>(item->Data);
}

DVItemOnCol* DVIndexedCol::Next()
{
    if (!index_)
        return nullptr;
    // The cursor stops at count_: with 3 items it goes -1, 0, 1, 2, then 3 and stays there, so
    // further calls answer null until it is reset.
    if (cursor_ < count_)
        ++cursor_;
    return cursor_ < count_ ? index_[cursor_] : nullptr;
}

DVItemOnCol* DVIndexedCol::NextSelected(int* pos)
{
    while (DVItemOnCol* item = Next()) {
        if (!item->IsSelected())
            continue;
        // The cursor's value is the item's index position.
        if (pos)
            *pos = cursor_;
        return item;
    }
    return nullptr;
}

DVItemOnCol* DVIndexedCol::FirstSelected(int* pos)
{
    // Restarts from position 0 and leaves the cursor on the item found.
    ResetCursor();
    return NextSelected(pos);
}

uint8_t DVIndexedCol::ForEachSelected(DVItemFunctor& f)
{
    assert((index_ || count_ == 0) && "ForEachSelected: needs a built index");
    if (!index_)
        return 1;
    // Walks the array directly and leaves the cursor alone.
    for (int32_t pos = 0; pos < count_; ++pos) {
        if (index_[pos]->IsSelected() && !f.Apply(index_[pos]))
            return 0;
    }
    return 1;
}

bool DVIndexedCol::InRange(int first, int n) const
{
    // The 64-bit sum keeps a large first + n from wrapping past the count test; n 0 is out of
    // range.
    return index_ && n >= 1 && first >= 0 && static_cast<int64_t>(first) + n - 1 < count_;
}

void DVIndexedCol::SelectAt(int pos)
{
    // Callers pass only unselected positions, so the count rises once per item.
    index_[pos]->Flags |= DVItemOnCol::kSelected;
    ++selCount_;
    lastSel_ = pos;
    Selected(pos);
}

void DVIndexedCol::DeselectAt(int pos)
{
    index_[pos]->Flags &= ~DVItemOnCol::kSelected;
    --selCount_;
    // lastSel_ only forgets this position; it does not fall back to an earlier selection.
    if (lastSel_ == pos)
        lastSel_ = -1;
    Deselected(pos);
}

void DVIndexedCol::Select(int first, int n)
{
    if (!InRange(first, n))
        return;
    for (int pos = first; pos < first + n; ++pos)
        if (!index_[pos]->IsSelected())
            SelectAt(pos);
}

void DVIndexedCol::Deselect(int first, int n)
{
    if (!InRange(first, n))
        return;
    for (int pos = first; pos < first + n; ++pos)
        if (index_[pos]->IsSelected())
            DeselectAt(pos);
}

void DVIndexedCol::ToggleSelect(int first, int n)
{
    if (!InRange(first, n))
        return;
    for (int pos = first; pos < first + n; ++pos) {
        if (index_[pos]->IsSelected())
            DeselectAt(pos);
        else
            SelectAt(pos);
    }
}

// ---- DVRefCntObjCol ------------------------------------------------------------------------------

void DVRefCntObjCol::DeleteData(void* data) { delete static_cast<RefCntObj*>(data); }

void RegisterIndexedColClasses()
{
    // Registration runs once, however often this is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVIndexedCol>();
    ZZregister<DVItemOnCol>();
}
