// Fixed-size arrays of 32-bit longs, 32-bit floats and owned strings: the list values of
// configuration files and the string lists of dialogs.
//
// Operations that can fail set the pending code (20001 out of memory, 20006 index out of range)
// and do not report; the caller reports or clears.
#pragma once

#include <cstdint>

// The fixed-size array of numbers behind DVLongArray and DVFloatArray.
template <typename T>
class DVNumberArray {
public:
    // n values, all 0; out of memory gives count 0 and 20001.
    explicit DVNumberArray(int32_t n);
    DVNumberArray(const DVNumberArray& other);
    DVNumberArray& operator=(const DVNumberArray&) = delete;
    ~DVNumberArray();

    int32_t Count() const { return count_; }
    // Stores value at index; 20006 when index is outside 0..Count()-1. Answers the pending code.
    int32_t Set(int32_t index, T value);
    // The value at index; 0 and 20006 when index is outside 0..Count()-1.
    T Get(int32_t index) const;

private:
    int32_t count_ = 0;
    T* values_ = nullptr;
};

extern template class DVNumberArray<int32_t>;
extern template class DVNumberArray<float>;

class DVLongArray : public DVNumberArray<int32_t> {
public:
    using DVNumberArray::DVNumberArray;
};

class DVFloatArray : public DVNumberArray<float> {
public:
    using DVNumberArray::DVNumberArray;
};

// Every string is the array's own copy, allocated with new char[]; an entry may be null.
class DVStringArray {
public:
    // n null entries; out of memory gives count 0 and 20001.
    explicit DVStringArray(int32_t n);
    DVStringArray(const DVStringArray& other);
    DVStringArray& operator=(const DVStringArray&) = delete;
    ~DVStringArray();

    int32_t Count() const { return count_; }
    // Replaces the entry at index by a copy of text (null stores null). 20006 for a bad index;
    // 20001 when the copy cannot be made (the entry is then null). Answers the pending code.
    int32_t Set(int32_t index, const char* text);
    // The entry at index, possibly null; null and 20006 when index is outside 0..Count()-1.
    const char* Get(int32_t index) const;
    // Copies the first min(Count(), other.Count()) entries; the count stays. Answers the code.
    int32_t Assign(const DVStringArray& other);
    // Replaces the first n entries by copies of other's; stops with 20001 at the first copy that
    // cannot be made.
    void CopyStrings(const DVStringArray& other, int32_t n);
    // Frees every string; the entries become null and the count stays.
    void Clear();
    // Orders the entries by strcmp; null entries come first.
    void Sort();
    // Index of the first entry equal to text (strcmp / StrCmpNoCase), else -1. Null entries and a
    // null text never match.
    int32_t Find(const char* text) const;
    int32_t FindNoCase(const char* text) const;

private:
    int32_t count_ = 0;
    char** strings_ = nullptr;
};

// A new char[] copy of text (null for null text or when out of memory, without setting a code).
char* DVStrDup(const char* text);
