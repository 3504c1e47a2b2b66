/*
 * Implements the copy-on-write string. DVStringRep owns a new[] buffer together with a reference
 * count, a capacity and a length, and DVString handles share one rep by counting it. Each
 * modifying DVString call that goes ahead first replaces its rep with the result of Unshare, which
 * is the rep itself when the count is 1 and a private copy otherwise, and then applies the change
 * to that rep. The buffer is not kept NUL-terminated: CStr writes the NUL at length on request,
 * which relies on Append always reserving one byte past the text. Release deletes the rep when its
 * last handle lets go.
 */
#include "foundation/dvstring.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/utility.h"

DVStringRep::DVStringRep(uint32_t n)
{
    if (n == 0)
        return;
    buffer = new (std::nothrow) char[n];
    if (buffer)
        capacity = n;
}

DVStringRep::~DVStringRep() { delete[] buffer; }

bool DVStringRep::Grow(uint32_t n)
{
    // Refuses any growth that would wrap capacity + n past 32 bits. For example, capacity 10 with
    // n = UINT32_MAX - 5 fails here instead of allocating a tiny buffer.
    if (n > UINT32_MAX - capacity)
        return false;
    char* grown = new (std::nothrow) char[capacity + n];
    if (!grown)
        return false;
    // Only length bytes are copied, because the buffer carries no terminator worth keeping.
    if (length > 0)
        memcpy(grown, buffer, static_cast<size_t>(length));
    delete[] buffer;
    buffer = grown;
    capacity += n;
    return true;
}

void DVStringRep::Append(const char* bytes, int32_t n)
{
    if (!bytes || n <= 0)
        return;
    // Lengths stay 32-bit signed: an append that would pass that is skipped like a failed one.
    if (n > INT32_MAX - 1 - length)
        return;
    // needed counts one byte past the new text for the NUL that CStr writes. For example, length 5
    // with n 3 gives needed 9, so a capacity of 6 grows by exactly 3.
    uint32_t needed = static_cast<uint32_t>(length) + static_cast<uint32_t>(n) + 1;
    if (capacity < needed) {
        // The bytes may be this very text; keep their place across the move of the buffer.
        bool inside = buffer && bytes >= buffer && bytes < buffer + capacity;
        size_t offset = inside ? static_cast<size_t>(bytes - buffer) : 0;
        if (!Grow(needed - capacity))
            return;
        if (inside)
            bytes = buffer + offset;
    }
    memmove(buffer + length, bytes, static_cast<size_t>(n));
    length += n;
}

void DVStringRep::ReplaceChar(char a, char b)
{
    for (int32_t i = 0; buffer && i < length; ++i)
        if (buffer[i] == a)
            buffer[i] = b;
}

void DVStringRep::ReplaceChars(const char* set, char c)
{
    if (!buffer || !set)
        return;
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] != '\0' && strchr(set, buffer[i]))
            buffer[i] = c;
}

void DVStringRep::ToUpper()
{
    for (int32_t i = 0; buffer && i < length; ++i)
        buffer[i] = static_cast<char>(::ToUpper(buffer[i]));
}

void DVStringRep::ToLower()
{
    for (int32_t i = 0; buffer && i < length; ++i)
        buffer[i] = static_cast<char>(::ToLower(buffer[i]));
}

DVStringRep* DVStringRep::Unshare()
{
    if (refCount == 1)
        return this;
    // Gives up this handle's share before copying, so the old rep stays with its other holders.
    // The copy gets the same capacity and with it room for the text and its NUL.
    --refCount;
    DVStringRep* copy = new (std::nothrow) DVStringRep(capacity);
    if (!copy)
        return nullptr;
    // A rep without a buffer although a capacity was asked for means the buffer allocation failed.
    if (capacity > 0 && !copy->buffer) {
        delete copy;
        return nullptr;
    }
    copy->Append(buffer, length);
    return copy;
}

DVString::DVString(int32_t capacity)
{
    rep_ = new (std::nothrow) DVStringRep(capacity > 0 ? static_cast<uint32_t>(capacity) : 0);
    if (rep_ && capacity > 0 && !rep_->buffer) {
        delete rep_;
        rep_ = nullptr;
    }
}

DVString::DVString(const char* text)
{
    size_t n = text ? strlen(text) : 0;
    if (n >= INT32_MAX)
        return;
    // Capacity n + 1 leaves room for the NUL. For null or "" this is 1, which gives a non-null
    // empty string.
    rep_ = new (std::nothrow) DVStringRep(static_cast<uint32_t>(n + 1));
    if (!rep_)
        return;
    if (!rep_->buffer) {
        delete rep_;
        rep_ = nullptr;
        return;
    }
    rep_->Append(text, static_cast<int32_t>(n));
}

DVString::DVString(const DVString& other) : rep_(other.rep_)
{
    if (rep_)
        ++rep_->refCount;
}

void DVString::Release()
{
    if (rep_ && --rep_->refCount == 0)
        delete rep_;
}

DVString& DVString::operator=(const DVString& other)
{
    if (&other == this)
        return *this;
    if (other.rep_)
        ++other.rep_->refCount;
    Release();
    rep_ = other.rep_;
    return *this;
}

void DVString::Append(const DVString& other)
{
    // A null handle stays null, and appending an empty text changes nothing, so the rep is not
    // unshared for it.
    if (!rep_ || !other.rep_ || other.rep_->length == 0)
        return;
    // Hold other's text while this handle may be replacing the representation they share.
    DVString keep(other);
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->Append(keep.rep_->buffer, keep.rep_->length);
}

void DVString::Append(const char* text)
{
    if (!rep_ || !text || *text == '\0')
        return;
    size_t n = strlen(text);
    if (n >= INT32_MAX)
        return;
    // text may point into the shared buffer: it stays valid because Unshare leaves the old
    // representation to its other sharers, and Append keeps its place if it moves our own.
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->Append(text, static_cast<int32_t>(n));
}

void DVString::Append(char ch)
{
    if (!rep_ || ch == '\0')
        return;
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->Append(&ch, 1);
}

DVString DVString::Concat(const DVString& other) const
{
    DVString result(*this);
    result.Append(other);
    return result;
}

void DVString::ReplaceChar(char a, char b)
{
    if (!rep_ || a == b)
        return;
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->ReplaceChar(a, b);
}

void DVString::ReplaceChars(const char* set, char c)
{
    if (!rep_)
        return;
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->ReplaceChars(set, c);
}

void DVString::ToUpper()
{
    if (!rep_)
        return;
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->ToUpper();
}

void DVString::ToLower()
{
    if (!rep_)
        return;
    rep_ = rep_->Unshare();
    if (rep_)
        rep_->ToLower();
}

void DVString::Adopt(char* text)
{
    if (!text)
        return;
    size_t n = strlen(text);
    if (n >= INT32_MAX) {
        delete[] text;
        return;
    }
    // A rep owned by this handle alone is reused and only its buffer is replaced. Otherwise the
    // handle drops its share and takes a fresh rep, so the sharers keep the old text.
    if (rep_ && rep_->refCount == 1) {
        delete[] rep_->buffer;
    } else {
        Release();
        rep_ = new (std::nothrow) DVStringRep(0);
        if (!rep_) {
            // Ownership of text passes to Adopt on every path, so a failure must free it here.
            delete[] text;
            return;
        }
    }
    rep_->buffer = text;
    rep_->length = static_cast<int32_t>(n);
    // Capacity n + 1 counts the adopted text's own NUL, which keeps CStr's write at length inside
    // the buffer.
    rep_->capacity = static_cast<uint32_t>(n + 1);
}

const char* DVString::CStr() const
{
    static const char empty[1] = {'\0'};
    // A null rep, and a rep made with capacity 0, have no buffer to terminate, so a static empty
    // text stands in for them.
    if (!rep_ || rep_->capacity == 0)
        return empty;
    // The NUL lies behind the text, so writing it into a shared buffer changes no sharer's text.
    rep_->buffer[rep_->length] = '\0';
    return rep_->buffer;
}

// Goes through CStr, so a null string and an empty string both compare as "".
int DVString::Compare(const DVString& other) const { return strcmp(CStr(), other.CStr()); }

int DVString::CompareNoCase(const DVString& other) const { return StrCmpNoCase(CStr(), other.CStr()); }
