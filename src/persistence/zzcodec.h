// Per-class codecs: the 32-bit image of a persistent object, written and read field by field.
//
// A class's image is what the class table describes: `size` bytes, little-endian, 4-byte pointers
// and one word per virtual-table pointer. It is assembled from the class's parts:
//   - virtual-table words: a zero word at the start of every part whose class has vptrSize 4
//     (readers restore the running program's by construction, never from the file);
//   - the own pointer block at `start`: numPtr words, each the file address of the target that
//     ZZaddrMap assigns (0 for null), in pointer-name order;
//   - the own data members that the class's ZZfields lists, each at its image offset with its
//     width (1, 2, 4 or 8 bytes);
//   - each base and embedded member (member table order) as an image of its own class at its
//     position (entry offset minus the part class's start), recursively.
// Every other byte is zero, so the same object always gives the same bytes.
//
// Reading fills an already constructed object: data members from the image, and every pointer
// member is handed to ZZptrBinder with the saved address, to be relocated once all objects exist.
#pragma once

#include <cstdint>
#include <type_traits>

// How a data member is spelled on a data line of the text form; the width is the member's size.
enum class ZZfmt : uint8_t {
    D,  // "%d"
    LD, // "%ld"
    U,  // "%u"
    LU, // "%lu"
    HD, // "%hd", 16-bit
    C,  // "%c", one character
    LF, // "%lf", double
};

struct ZZfield {
    const char* name;
    int32_t offset; // in the class's image
    ZZfmt fmt;
    uint8_t width; // 1, 2, 4 or 8 bytes, the same in the image and in memory
    bool isSigned;
    bool stored = true; // on the data line of the text form (the image always holds the member)
};

class ZZfieldVisitor {
public:
    virtual ~ZZfieldVisitor() = default;
    // native is the member in the object, of f.width bytes.
    virtual void Field(const ZZfield& f, void* native) = 0;
};

// Lists one data member from a class's ZZfields.
template <class T> void ZZfieldOf(ZZfieldVisitor& v, const char* name, int32_t offset, ZZfmt fmt, T& member)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "a data member is a number");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "odd width");
    v.Field({name, offset, fmt, static_cast<uint8_t>(sizeof(T)), std::is_signed_v<T>}, &member);
}

// Lists a data member that is marked as not stored: it is part of the class's image, but the
// data line of the text form leaves it out (a class with nothing else writes no data line).
template <class T> void ZZfieldNotStored(ZZfieldVisitor& v, const char* name, int32_t offset, ZZfmt fmt, T& member)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "a data member is a number");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "odd width");
    v.Field({name, offset, fmt, static_cast<uint8_t>(sizeof(T)), std::is_signed_v<T>, false}, &member);
}

class ZZaddrMap {
public:
    virtual ~ZZaddrMap() = default;
    // The file address of target, a pointer member's value whose pointer-target type is
    // targetType (a class index, -4 an array header, -1 a text); target is never null.
    virtual uint32_t ToFile(const void* target, int targetType) = 0;
};

class ZZptrBinder {
public:
    virtual ~ZZptrBinder() = default;
    // slot is the pointer member in the new object; savedAddress is never 0 (null is stored
    // directly).
    virtual void FromFile(void** slot, uint32_t savedAddress, int targetType) = 0;
};

// Writes the image of object (class k, seen as the complete object) into image[0 .. size of k).
// False when the class is not registered, its layout is unrecorded or a field lies outside the
// image; the image is then all zero.
bool ZZencodeImage(int k, const void* object, uint8_t* image, int32_t imageSize, ZZaddrMap& map);
// Reads an image of class k into object (constructed, of class k). False as above.
bool ZZdecodeImage(int k, void* object, const uint8_t* image, int32_t imageSize, ZZptrBinder& binder);

// The native address of the part of member entry e inside object.
void* ZZpartAddress(void* object, int e);
// Visits the own data members of the part of class k at object (no bases or members).
void ZZvisitFields(int k, void* object, ZZfieldVisitor& visitor);

// Byte positions of class k's image that hold virtual-table pointers: copyMask[i] is 0 there and
// 1 elsewhere (size of k bytes). Merging a part's image into its container skips those bytes.
void ZZimageCopyMask(int k, uint8_t* copyMask);
