/*
 * Gives DVStream its coded reading and writing of values over each stream's own ReadBytes and
 * WriteBytes. Integers go as a 4-byte big-endian word, or, at a width of 12, as signed decimal
 * text with a line end. Floats go as exponent text with 15 digits after the point. Texts go as a
 * length followed by their bytes, with -1 for a null text. Every call does nothing while a code is
 * pending, so a caller can chain calls and test once. LockBytesWait retries a lock under a
 * DVLockWait until it is taken or the wait gives up.
 */
#include "foundation/stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/dvstring.h"
#include "foundation/file.h"
#include "foundation/lockwait.h"
#include "foundation/utility.h"
#include "platform/os/cnumbers.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 1

namespace {

// A text longer than this has its length checked against BytesLeft before anything is allocated.
constexpr int32_t kSmallText = 4096;

// Reads or writes every element of an array through the element's own coding and stops at the
// first element after which a code is pending.
template <typename T>
int32_t ReadArray(DVStream& s, T* values, int32_t n)
{
    // A negative count reads nothing. The answer is the number of elements stored, so a failure at
    // element 3 of 5 answers 3, with elements 0 to 2 filled.
    if (ErrorPending() || n < 0)
        return 0;
    int32_t done = 0;
    for (; done < n; ++done) {
        // Reading into a local leaves values[done] as it was when the read fails.
        T v{};
        s.Read(v);
        if (ErrorPending())
            break;
        values[done] = v;
    }
    return done;
}

template <typename T>
int32_t WriteArray(DVStream& s, const T* values, int32_t n)
{
    // The answer counts the elements written before the first failure; the element that failed is
    // not counted.
    if (ErrorPending() || n < 0)
        return 0;
    int32_t done = 0;
    for (; done < n; ++done) {
        s.Write(values[done]);
        if (ErrorPending())
            break;
    }
    return done;
}

}  // namespace

void DVStream::SetASCII(bool ascii) { ascii_ = ascii; }

bool DVStream::IsASCII() { return ascii_; }

// The base stream cannot tell what is left: -1 makes Read(char*&) skip its length check.
int32_t DVStream::BytesLeft() { return -1; }

void DVStream::LockBytesWait(int32_t offset, int32_t length)
{
    if (ErrorPending())
        return;
    // A stream backed by a DVFile tries the file's lock; any other stream calls its own LockBytes
    // on each try.
    DVFile* const file = LockedFile();
    DVLockWait wait(file, offset, length);
    for (;;) {
        // Each try takes the lock or is refused at once: the wait's own pauses are all its waiting,
        // and its patience is counted from the first refusal.
        if (file != nullptr)
            file->TryLockBytes(offset, length);
        else
            LockBytes(offset, length);
        if (!ErrorPending())
            return;
        // The refusal's code is cleared so that the next try starts clean. Then, when the wait
        // gives up, only kErrStreamLockBytesWait is left.
        gError.Clear();
        if (!wait.GoOn()) {
            DV_FAIL(kErrStreamLockBytesWait);
            return;
        }
    }
}

// The base answers no file, which sends LockBytesWait to LockBytes.
DVFile* DVStream::LockedFile() { return nullptr; }

// ---- Integers -------------------------------------------------------------------------------

bool DVStream::ReadInt32(int32_t& value)
{
    if (ErrorPending())
        return false;
    // Twelve bytes hold the widest coding, the text one.
    char buf[12];
    int32_t width = IntWidth();
    int32_t got = ReadBytes(buf, width);
    // A stream that delivers fewer bytes without a code of its own (a runtime file at its end)
    // must not pass stale bytes off as a value.
    if (ErrorPending() || got != width) {
        DV_FAIL(kErrStreamRead);
        return false;
    }
    if (width == 12) {
        // The twelfth byte, the line end that WriteInt32 puts there, becomes the terminator, so
        // strtol sees only the 11 sign and digit characters.
        buf[11] = '\0';
        // Up to 11 characters always fit a 64-bit long; the value keeps its low 32 bits.
        value = static_cast<int32_t>(static_cast<uint32_t>(strtol(buf, nullptr, 10)));
        return true;
    }
    // Big-endian: the bytes 00 00 01 2C read as 300.
    uint32_t u = (static_cast<uint32_t>(static_cast<unsigned char>(buf[0])) << 24) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(buf[1])) << 16) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(buf[2])) << 8) |
                 static_cast<uint32_t>(static_cast<unsigned char>(buf[3]));
    value = static_cast<int32_t>(u);
    return true;
}

int32_t DVStream::WriteInt32(int32_t value)
{
    if (ErrorPending())
        return 0;
    char buf[13];
    int32_t width = IntWidth();
    if (width == 12) {
        // The sign and zero padding make every value exactly 11 characters plus a line end: 300 is
        // written "+0000000300\n", and the lowest value "-2147483648" also fits.
        snprintf(buf, sizeof buf, "%+011d\n", static_cast<int>(value));
    } else {
        // Shifting an unsigned copy keeps negative values well defined: -1 goes as FF FF FF FF.
        uint32_t u = static_cast<uint32_t>(value);
        buf[0] = static_cast<char>(u >> 24);
        buf[1] = static_cast<char>(u >> 16);
        buf[2] = static_cast<char>(u >> 8);
        buf[3] = static_cast<char>(u);
    }
    int32_t put = WriteBytes(buf, width);
    if (ErrorPending() || put != width) {
        DV_FAIL(kErrStreamWrite);
        return 0;
    }
    return put;
}

// ---- Floating point -------------------------------------------------------------------------

bool DVStream::ReadFloat64(double& value)
{
    if (ErrorPending())
        return false;
    char buf[28];
    int32_t width = FloatWidth();
    int32_t got = ReadBytes(buf, width);
    if (ErrorPending())
        return false;
    if (got != width) {
        DV_FAIL(kErrStreamRead);
        return false;
    }
    // The text is cut after its 23 number characters, which drops anything after them, such as the
    // line end, before strtod reads it.
    buf[23] = '\0';
    CNumbers numbers;
    value = strtod(buf, nullptr);
    return true;
}

int32_t DVStream::WriteFloat64(double value)
{
    if (ErrorPending())
        return 0;
    // "%-+#23.15e" never exceeds 23 characters: sign, 17 digits and point, a 5-character exponent.
    char buf[32];
    CNumbers numbers;
    // Only a text-mode stream gets the line end; only FloatWidth bytes of the buffer are written.
    snprintf(buf, sizeof buf, IsASCII() ? "%-+#23.15e\n" : "%-+#23.15e", value);
    return WriteBytes(buf, FloatWidth());
}

// ---- Reads ----------------------------------------------------------------------------------

int32_t DVStream::Read(unsigned char& value) { return ReadBytes(&value, 1); }

int32_t DVStream::Read(char& value)
{
    if (ErrorPending())
        return 0;
    return ReadBytes(&value, 1);
}

int32_t DVStream::Read(short& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    // The value is narrowed to short. The answer is the width taken from the stream, not the size
    // of the type.
    value = static_cast<short>(v);
    return IntWidth();
}

int32_t DVStream::Read(int& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    value = v;
    return IntWidth();
}

int32_t DVStream::Read(long& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    value = v;
    return IntWidth();
}

int32_t DVStream::Read(unsigned short& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    value = static_cast<unsigned short>(v);
    return IntWidth();
}

int32_t DVStream::Read(unsigned int& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    // The value goes through uint32_t, so a coded -1 reads as 4294967295 here and in the unsigned
    // long read.
    value = static_cast<uint32_t>(v);
    return IntWidth();
}

int32_t DVStream::Read(unsigned long& value)
{
    int32_t v;
    if (!ReadInt32(v))
        return 0;
    value = static_cast<uint32_t>(v);
    return IntWidth();
}

int32_t DVStream::Read(float& value)
{
    double v;
    if (!ReadFloat64(v))
        return 0;
    value = static_cast<float>(v);
    return FloatWidth();
}

int32_t DVStream::Read(double& value)
{
    double v;
    if (!ReadFloat64(v))
        return 0;
    value = v;
    return FloatWidth();
}

int32_t DVStream::Read(char* buffer, int32_t n)
{
    if (ErrorPending() || n < 0)
        return 0;
    ReadBytes(buffer, n);
    return n;
}

int32_t DVStream::Read(short* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(int* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(long* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(unsigned short* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(unsigned int* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(unsigned long* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(float* values, int32_t n) { return ReadArray(*this, values, n); }
int32_t DVStream::Read(double* values, int32_t n) { return ReadArray(*this, values, n); }

int32_t DVStream::Read(char*& text)
{
    if (ErrorPending())
        return 0;
    int32_t length;
    if (!ReadInt32(length))
        return 0;
    // -1 is the coding of a null text, as Write(const char*) writes it; the answer is then 0 with
    // no code set.
    if (length == -1) {
        text = nullptr;
        return 0;
    }
    // The length comes from the file: a negative one, or one beyond what the stream still holds,
    // is damage, never a reason to allocate. Short texts are not worth asking the stream for its
    // size (a runtime file would drop its buffer): their short read fails below all the same.
    int32_t left = length < -1 || length <= kSmallText ? -1 : BytesLeft();
    // Given a length of 10000 with 500 bytes left, the read fails before allocating. Given a
    // length of 100, the check is skipped and a short read fails further down.
    if (length < -1 || ErrorPending() || (left >= 0 && length > left)) {
        text = nullptr;
        DV_FAIL(kErrStreamRead);
        return 0;
    }
    // The extra byte holds the terminator. When allocation fails, the caller gets kErrOutOfMemory
    // and a null text.
    char* buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!buffer) {
        text = nullptr;
        DV_SET_CODE(kErrOutOfMemory);
        return 0;
    }
    int32_t got = ReadBytes(buffer, length);
    if (ErrorPending() || got != length) {
        delete[] buffer;
        text = nullptr;
        // Fewer characters than the length promised: the length was damage, as above.
        if (got != length)
            DV_FAIL(kErrStreamRead);
        return 0;
    }
    // The buffer comes from new[], and the caller takes it; Read(DVString&) hands it to the
    // string.
    buffer[length] = '\0';
    text = buffer;
    return length;
}

int32_t DVStream::Read(DVString& text)
{
    char* buffer = nullptr;
    int32_t n = Read(buffer);
    if (ErrorPending()) {
        delete[] buffer;
        return 0;
    }
    // A null text (length -1) is adopted as null.
    text.Adopt(buffer);
    return n;
}

// ---- Writes ---------------------------------------------------------------------------------

int32_t DVStream::Write(unsigned char value) { return WriteBytes(&value, 1); }

int32_t DVStream::Write(char value)
{
    if (ErrorPending())
        return 0;
    return WriteBytes(&value, 1);
}

int32_t DVStream::Write(short value) { return WriteInt32(value); }
int32_t DVStream::Write(int value) { return WriteInt32(value); }
// Only the low 32 bits of a long are written; a value beyond them comes back changed.
int32_t DVStream::Write(long value) { return WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(value))); }
int32_t DVStream::Write(unsigned short value) { return WriteInt32(value); }
int32_t DVStream::Write(unsigned int value) { return WriteInt32(static_cast<int32_t>(value)); }
int32_t DVStream::Write(unsigned long value)
{
    return WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(value)));
}
int32_t DVStream::Write(float value) { return WriteFloat64(value); }
int32_t DVStream::Write(double value) { return WriteFloat64(value); }

int32_t DVStream::Write(const char* buffer, int32_t n)
{
    if (ErrorPending() || n < 0)
        return 0;
    WriteBytes(buffer, n);
    return n;
}

int32_t DVStream::Write(const short* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const int* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const long* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const unsigned short* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const unsigned int* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const unsigned long* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const float* values, int32_t n) { return WriteArray(*this, values, n); }
int32_t DVStream::Write(const double* values, int32_t n) { return WriteArray(*this, values, n); }

int32_t DVStream::Write(const char* text)
{
    if (ErrorPending())
        return 0;
    // A null text is written as length -1 with no bytes, which Read turns back into null.
    size_t n = text ? strlen(text) : 0;
    // The length must fit the coded 32-bit long.
    if (n > static_cast<size_t>(INT32_MAX)) {
        DV_FAIL(kErrStreamWrite);
        return 0;
    }
    int32_t length = text ? static_cast<int32_t>(n) : -1;
    WriteInt32(length);
    if (length != -1 && !ErrorPending())
        Write(text, length);
    // The answer is the length, -1 for a null text, rather than the number of bytes written.
    return length;
}
