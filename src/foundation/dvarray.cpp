/*
 * Implements the fixed-size number and string arrays. NewTable allocates a zeroed number table,
 * and on failure falls back to count 0 with the out-of-memory code; InRange guards every indexed
 * access; DVStrDup makes the new[] copies that DVStringArray owns. Set returns at once when a code
 * is already pending, while Get reports a bad index without looking at one. The string array takes
 * its pointer table from calloc and frees it with free, and takes each entry from new[] and frees
 * it with delete[], so the destructor runs Clear before freeing the table.
 */
#include "foundation/dvarray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "foundation/utility.h"

namespace {

// Takes count by reference so that a non-positive or failed size leaves the caller's count at 0,
// which keeps every InRange check false for a null table; for example -3 becomes 0 with no code
// set. The () zero-initializes every value.
template <typename T>
T* NewTable(int32_t& count)
{
    if (count <= 0) {
        count = 0;
        return nullptr;
    }
    T* table = new (std::nothrow) T[static_cast<size_t>(count)]();
    if (!table) {
        count = 0;
        gError.SetCode(kErrOutOfMemory);
    }
    return table;
}

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

char* DVStrDup(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

// count_ is declared before values_ and so is initialized first, which lets NewTable reset it:
// DVNumberArray(-1) ends with count 0 and a null table.
template <typename T>
DVNumberArray<T>::DVNumberArray(int32_t n) : count_(n), values_(NewTable<T>(count_))
{
}

template <typename T>
DVNumberArray<T>::DVNumberArray(const DVNumberArray& other)
    : count_(other.count_), values_(NewTable<T>(count_))
{
    // When the allocation failed, count_ is 0 and values_ is null, so nothing is copied.
    if (values_)
        memcpy(values_, other.values_, sizeof(T) * static_cast<size_t>(count_));
}

template <typename T>
DVNumberArray<T>::~DVNumberArray()
{
    delete[] values_;
}

template <typename T>
int32_t DVNumberArray<T>::Set(int32_t index, T value)
{
    if (gError.IsPending())
        return gError.GetCode();
    if (!InRange(index, count_)) {
        gError.SetCode(kErrInvalidOperation);
        return gError.GetCode();
    }
    values_[index] = value;
    return 0;
}

template <typename T>
T DVNumberArray<T>::Get(int32_t index) const
{
    if (!InRange(index, count_)) {
        gError.SetCode(kErrInvalidOperation);
        return T{};
    }
    return values_[index];
}

// Only these two element types are compiled here; the header's extern declarations keep other
// files from instantiating them again.
template class DVNumberArray<int32_t>;
template class DVNumberArray<float>;

DVStringArray::DVStringArray(int32_t n) : count_(n > 0 ? n : 0)
{
    if (count_ == 0)
        return;
    // calloc makes every entry null, so Clear and Set can delete[] entries that were never set.
    strings_ = static_cast<char**>(calloc(static_cast<size_t>(count_), sizeof(char*)));
    if (!strings_) {
        count_ = 0;
        gError.SetCode(kErrOutOfMemory);
    }
}

DVStringArray::DVStringArray(const DVStringArray& other) : DVStringArray(other.count_)
{
    // When the table could not be made, count_ is 0 and CopyStrings copies nothing.
    CopyStrings(other, count_);
}

DVStringArray::~DVStringArray()
{
    Clear();
    free(strings_);
}

int32_t DVStringArray::Set(int32_t index, const char* text)
{
    if (gError.IsPending())
        return gError.GetCode();
    if (!InRange(index, count_)) {
        gError.SetCode(kErrInvalidOperation);
        return gError.GetCode();
    }
    // Copy first: text may be the entry being replaced.
    char* copy = DVStrDup(text);
    delete[] strings_[index];
    strings_[index] = copy;
    if (text && !copy)
        gError.SetCode(kErrOutOfMemory);
    return gError.GetCode();
}

const char* DVStringArray::Get(int32_t index) const
{
    if (!InRange(index, count_)) {
        gError.SetCode(kErrInvalidOperation);
        return nullptr;
    }
    return strings_[index];
}

int32_t DVStringArray::Assign(const DVStringArray& other)
{
    if (gError.IsPending())
        return gError.GetCode();
    // Copies the shorter of the two counts; for example 5 entries assigned from 3 replace the
    // first 3 and leave the last 2 as they were.
    CopyStrings(other, count_ < other.count_ ? count_ : other.count_);
    return gError.GetCode();
}

void DVStringArray::CopyStrings(const DVStringArray& other, int32_t n)
{
    if (&other == this)
        return;
    if (n > count_)
        n = count_;
    if (n > other.count_)
        n = other.count_;
    // Each old entry is freed only after its replacement has been made. On a failure, entries
    // before i already hold copies, entry i is null, and the entries after it keep their text.
    for (int32_t i = 0; i < n; ++i) {
        char* copy = DVStrDup(other.strings_[i]);
        delete[] strings_[i];
        strings_[i] = copy;
        if (other.strings_[i] && !copy) {
            gError.SetCode(kErrOutOfMemory);
            return;
        }
    }
}

void DVStringArray::Clear()
{
    for (int32_t i = 0; i < count_; ++i) {
        delete[] strings_[i];
        strings_[i] = nullptr;
    }
}

void DVStringArray::Sort()
{
    if (count_ < 2)
        return;
    // Null sorts before any text: a null sa against a non-null sb gives 0 - 1 = -1, and two nulls
    // give 0. qsort is not stable, so equal texts may change places.
    qsort(strings_, static_cast<size_t>(count_), sizeof(char*), [](const void* a, const void* b) {
        const char* sa = *static_cast<char* const*>(a);
        const char* sb = *static_cast<char* const*>(b);
        if (!sa || !sb)
            return (sa != nullptr) - (sb != nullptr);
        return strcmp(sa, sb);
    });
}

int32_t DVStringArray::Find(const char* text) const
{
    if (!text)
        return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (strings_[i] && strcmp(strings_[i], text) == 0)
            return i;
    return -1;
}

int32_t DVStringArray::FindNoCase(const char* text) const
{
    if (!text)
        return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (strings_[i] && StrCmpNoCase(strings_[i], text) == 0)
            return i;
    return -1;
}
