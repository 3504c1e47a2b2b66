// DVStream: the abstract typed stream on which every stored format rests.
//
// A concrete stream supplies positioning, sizing, locking and the two raw byte primitives; this
// class codes every value type on top of them in one of two modes, chosen by the ASCII flag:
//
//   type                         binary mode                        ASCII mode
//   unsigned char, char          1 byte                             1 byte
//   short, int, long             4 bytes, most significant first    "%+011ld\n": 12 characters
//   unsigned short/int/long      the 32 bits, 4 bytes               the 32 bits as signed, 12 chars
//   float, double                "%-+#23.15e": 23 characters        "%-+#23.15e\n": 24 characters
//   (char buffer, n)             the n bytes                        the n bytes
//   array (pointer, n)           the n elements, each as its type   the same
//   string                       int length (-1: none), characters  the same, no line end of its own
//
// Short values are sign-extended, unsigned short zero-extended to 32 bits; every "long" is 32
// bits whatever the host, so a host long is narrowed on writing and widened on reading. Every
// value of a type has the same width in a mode, so a record's coded size depends only on its
// field types and the mode; the record database and the b-tree rely on that. The mode is not
// stored in the values: writer and reader must agree on it.
//
// Every coding operation returns at once, doing nothing, while a code is pending (the raw-byte
// overloads leave that to the byte primitives). A failed read leaves its target unchanged.
#pragma once

#include <cstdint>

class DVFile;
class DVString;

// Error identifiers of streams.
enum DVStreamError : int32_t {
    kErrStreamLockBytesWait = 20072,
    kErrStreamRead = 20073,
    kErrStreamWrite = 20074,
};

class DVStream {
public:
    DVStream() = default;
    virtual ~DVStream() = default;
    DVStream(const DVStream&) = delete;
    DVStream& operator=(const DVStream&) = delete;

    // Supplied by the concrete stream.
    virtual int32_t GetPosition() = 0;
    // origin 0 = from the beginning, 1 = from the current position, 2 = from the end.
    virtual void SetPosition(int32_t offset, int origin) = 0;
    virtual void LockBytes(int32_t offset, int32_t length) = 0;
    // The waiting lock of every user of shared files: the lock tried until it is had, as one
    // DVLockWait (foundation/lockwait.h), each try of a file's lock made without waiting
    // (DVFile::TryLockBytes): once the wait has lasted its patience it asks the user,
    // Retry waiting again and Cancel giving it up with 20072 pending; without anyone to ask it
    // gives up, 20072 pending, once the patience is spent.
    virtual void LockBytesWait(int32_t offset, int32_t length);
    // The file whose bytes LockBytes locks, which names it and its holder to a wait; none here.
    virtual DVFile* LockedFile();
    virtual void UnlockBytes(int32_t offset, int32_t length) = 0;
    virtual int32_t GetSize() = 0;
    virtual void SetSize(int32_t size) = 0;
    virtual bool AtEnd() = 0;
    virtual bool IsEmpty() = 0;
    virtual void SetASCII(bool ascii);
    virtual bool IsASCII();

    virtual int32_t ReadBytes(void* buffer, int32_t n) = 0;
    virtual int32_t Read(unsigned char& value);  // raw byte; answers the count read
    virtual int32_t Read(char& value);
    virtual int32_t Read(short& value);
    virtual int32_t Read(int& value);
    virtual int32_t Read(long& value);
    virtual int32_t Read(unsigned short& value);
    virtual int32_t Read(unsigned int& value);
    virtual int32_t Read(unsigned long& value);
    virtual int32_t Read(float& value);
    virtual int32_t Read(double& value);
    virtual int32_t Read(char* buffer, int32_t n);
    virtual int32_t Read(short* values, int32_t n);
    virtual int32_t Read(int* values, int32_t n);
    virtual int32_t Read(long* values, int32_t n);
    virtual int32_t Read(unsigned short* values, int32_t n);
    virtual int32_t Read(unsigned int* values, int32_t n);
    virtual int32_t Read(unsigned long* values, int32_t n);
    virtual int32_t Read(float* values, int32_t n);
    virtual int32_t Read(double* values, int32_t n);
    // Allocated string: null for a stored length of -1 or on failure; otherwise a NUL-terminated
    // buffer from new[] that the caller releases with delete[].
    virtual int32_t Read(char*& text);
    virtual int32_t Read(DVString& text);

    virtual int32_t WriteBytes(const void* buffer, int32_t n) = 0;
    virtual int32_t Write(unsigned char value);
    virtual int32_t Write(char value);
    virtual int32_t Write(short value);
    virtual int32_t Write(int value);
    virtual int32_t Write(long value);
    virtual int32_t Write(unsigned short value);
    virtual int32_t Write(unsigned int value);
    virtual int32_t Write(unsigned long value);
    virtual int32_t Write(float value);
    virtual int32_t Write(double value);
    virtual int32_t Write(const char* buffer, int32_t n);
    virtual int32_t Write(const short* values, int32_t n);
    virtual int32_t Write(const int* values, int32_t n);
    virtual int32_t Write(const long* values, int32_t n);
    virtual int32_t Write(const unsigned short* values, int32_t n);
    virtual int32_t Write(const unsigned int* values, int32_t n);
    virtual int32_t Write(const unsigned long* values, int32_t n);
    virtual int32_t Write(const float* values, int32_t n);
    virtual int32_t Write(const double* values, int32_t n);
    // String: the length (-1 for null) with the int coding, then the characters.
    virtual int32_t Write(const char* text);

    // The coded width of an integer (4 or 12) and of a floating-point value (23 or 24).
    int32_t IntWidth() { return IsASCII() ? 12 : 4; }
    int32_t FloatWidth() { return IsASCII() ? 24 : 23; }

protected:
    // Bytes that are left to read, or -1 when the stream cannot tell. The allocated-string read
    // refuses a stored length beyond them instead of allocating for it.
    virtual int32_t BytesLeft();

private:
    bool ReadInt32(int32_t& value);
    bool ReadFloat64(double& value);
    int32_t WriteInt32(int32_t value);
    int32_t WriteFloat64(double value);

    bool ascii_ = false;
};
