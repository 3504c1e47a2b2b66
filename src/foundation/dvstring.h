// DVString: a copy-on-write string.
//
// A DVString is a handle to a shared, counted representation. Copies share it; every modifying
// operation first makes the representation private to the handle being changed, so the other
// handles keep their text. A handle may hold no representation at all (a null string): it reads
// as "" and every modifying operation leaves it null. Nothing here reports or sets a code; a failed
// allocation leaves the string unchanged or null.
#pragma once

#include <cstdint>

class DVStringRep {
public:
    // Count 1, an empty text, a buffer of capacity bytes (none for 0 or when out of memory).
    explicit DVStringRep(uint32_t capacity);
    ~DVStringRep();
    DVStringRep(const DVStringRep&) = delete;
    DVStringRep& operator=(const DVStringRep&) = delete;

    // Enlarges the buffer by n bytes keeping the text; false, changing nothing, when out of memory.
    bool Grow(uint32_t n);
    // Appends n bytes (which may lie in this very buffer); grows to exactly length + n + 1.
    void Append(const char* bytes, int32_t n);
    void ReplaceChar(char a, char b);
    void ReplaceChars(const char* set, char c);
    void ToUpper();
    void ToLower();
    // This representation when not shared; else a private copy (count 1) after dropping one unit
    // of this one's count. Null when the copy cannot be made.
    DVStringRep* Unshare();

    int32_t refCount = 1;
    char* buffer = nullptr;  // new char[]; not kept NUL-terminated between operations
    uint32_t capacity = 0;
    int32_t length = 0;
};

class DVString {
public:
    // An empty string with room for capacity bytes (no buffer for 0).
    explicit DVString(int32_t capacity = 0);
    // The text up to its first NUL; null and "" give an empty, non-null string.
    DVString(const char* text);  // NOLINT: texts convert implicitly
    DVString(const DVString& other);
    ~DVString() { Release(); }

    DVString& operator=(const DVString& other);

    void Append(const DVString& other);
    void Append(const char* text);
    void Append(char ch);
    // A new string: this one followed by other; both operands unchanged.
    DVString Concat(const DVString& other) const;
    void ReplaceChar(char a, char b);
    void ReplaceChars(const char* set, char c);
    void ToUpper();
    void ToLower();
    // Takes text (allocated with new char[], NUL-terminated) as the new text without copying; the
    // string then owns it. Sharers of the old text keep it.
    void Adopt(char* text);

    // NUL-terminated text, never null; valid until this handle is changed or destroyed.
    const char* CStr() const;
    // Number of characters; 0 for an empty or a null string.
    int32_t Length() const { return rep_ ? rep_->length : 0; }
    // strcmp / StrCmpNoCase of the CStr texts: null, empty and "" are equal and sort first.
    int Compare(const DVString& other) const;
    int CompareNoCase(const DVString& other) const;

    // The representation, for tests of sharing; null for a null string.
    const DVStringRep* Rep() const { return rep_; }

private:
    void Release();

    DVStringRep* rep_ = nullptr;
};
