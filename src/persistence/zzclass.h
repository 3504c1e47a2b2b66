// The persistent class registry.
//
// Two layouts are kept apart. The tables (class, pointer-name, pointer-target and member table)
// describe the 32-bit object image that files record: sizes, the offset `start` of a class's own
// pointer block, member offsets, 4-byte pointers and one word per virtual-table pointer. They are
// constant data with their final values; start-up only completes the words that depend on the
// running program (the two template instances). The running program's own layout of each class
// (64-bit pointers, its compiler's offsets) is recorded beside them in the native layout, from
// live instances, and is what the runtime uses to reach pointer members in memory.
//
// Class record, thirteen words, as files record it (word 0 is the name):
//   0 name        1 start       2 size        3 numPtr (-1 ends the table)
//   4 selfIndex   5 propIndex   6 stampIndex  7 arrayStart (first array pointer, -1 none)
//   8 ptrInd      9 firstMember 10 template1  11 template2   12 vptrSize (4 or 0)
// Member entry: {class index, offset of the part's own pointer block, count (0 base, 1 member), name}.
//
// Every persistent class registers a ZZclassOps record under its index (ZZregisterClass), through
// the registration function of its subsystem, which the product's start-up calls; registration may
// come before or after ZZstartUp. Nothing depends on the order of static constructors: the tables
// are constant-initialised, and the registry of operations and layouts is a constant-initialised
// function-local static that starts empty.
#pragma once

#include <cstddef>
#include <cstdint>

class ZZfieldVisitor;

constexpr int kZZnumClasses = 81;
constexpr int kZZnumPtrs = 62;
constexpr int kZZnumMembers = 107;

// Basic type codes; a code >= 0 is a class index.
enum : int32_t {
    kZZtypeString = -1,   // "char": a NUL-terminated text
    kZZtypeProperty = -2, // "struct ZZproperty"
    kZZtypeAProp = -3,    // "struct ZZaProp"
    kZZtypeArray = -4,    // "ZZarray": an array header
    kZZtypePointer = -5,  // "char *"
    kZZtypeInt = -6,      // "int"
    kZZtypeFloat = -7,    // "float"
    kZZtypeChar = -8,     // "char"
};

struct ZZclassRec {
    const char* name;
    int32_t start;
    int32_t size;
    int32_t numPtr;
    int32_t selfIndex;
    int32_t propIndex;
    int32_t stampIndex;
    int32_t arrayStart;
    int32_t ptrInd;
    int32_t firstMember;
    void* template1;
    void* template2;
    int32_t vptrSize;
};

struct ZZmemberRec {
    int32_t cls;
    int32_t offset;
    int32_t count;
    const char* name;
};

// The generated tables: 81 class records and the end record, 62 pointer names and targets, 107
// member entries and the end entry, and the self-identification string table (only its end mark).
extern ZZclassRec ZZclassTable[kZZnumClasses + 1];
extern const char* const ZZptrNameTable[kZZnumPtrs];
extern const int32_t ZZptrTargetTable[kZZnumPtrs];
extern const ZZmemberRec ZZmemberTable[kZZnumMembers + 1];
extern const char* const ZZselfStrTable[1];

// Runtime anchors, set by ZZstartUp.
extern ZZclassRec* ZZclassTab;
extern const char* const* ZZptrNames;
extern const ZZmemberRec* ZZmemberTab;

// Completes the registry once: anchors, template instances of every registered class, native
// layouts. Later calls return at once.
void ZZstartUp();
bool ZZstartedUp();

// ---- per-class operations -------------------------------------------------------------------

struct ZZclassOps {
    int32_t index;
    // The class's operator new and registration constructor: the new object, or null.
    void* (*construct)();
    // Records the native layout from an instance (only its address is used).
    void (*layout)(void* instance);
    // GetZZType of the object seen as this class: the complete object, *out its class index.
    void* (*typeOf)(void* object, int* out);
    // Visits the class's own data members in image order (not those of bases and members).
    void (*fields)(ZZfieldVisitor& visitor, void* object);
    // Destroys an object of the class (as ZZconstruct made it) and frees its memory.
    void (*destroy)(void* object);
    // For a class whose objects count the pointers that hold them: the count, else null. A read
    // sets it from the pointers of the graph it built, never from the file, whose count may
    // include holders that were not written (or be damaged).
    int32_t* (*refCount)(void* object);
};

// Registers a class's operations under ops.index (0..80). When start-up has already run, the
// class's template instances are made and its layout recorded at once.
void ZZregisterClass(const ZZclassOps& ops);
// The registered operations of class k, or null.
const ZZclassOps* ZZclassOpsOf(int k);
// Forgets a registration (tests with stand-in classes); the templates are kept alive.
void ZZunregisterClass(int k);

// ---- native layout --------------------------------------------------------------------------

// The running program's layout of class k: its own pointer block's offset and the object size;
// size 0 while not recorded.
struct ZZnativeLayout {
    int32_t start;
    int32_t size;
};
const ZZnativeLayout& ZZnativeLayoutOf(int k);
// Native offset of member entry e: the part's position in the containing object plus the part
// class's native start (the same convention as the member table's image offsets); -1 unrecorded.
int32_t ZZnativeMemberOffset(int e);
void ZZsetNativeLayout(int k, int32_t start, int32_t size);
void ZZsetNativeMemberOffset(int e, int32_t offset);

// Native pointer slot j (0 .. numPtr-1) of the own pointer block of class k inside object o.
inline void** ZZnativePtrSlot(void* o, int k, int j)
{
    return reinterpret_cast<void**>(static_cast<char*>(o) + ZZnativeLayoutOf(k).start) + j;
}

// Position of the part of member entry e inside its container, in the image and natively.
int32_t ZZimagePartPos(int e);
int32_t ZZnativePartPos(int e);

// Maps the position of a part (a base or embedded member at any depth, or 0 for the object itself)
// inside an object of class k between the image and the native layout; -1 when no part of k
// begins there. Part positions are what pointers into the middle of objects designate.
int32_t ZZimageToNativePos(int k, int32_t imagePos);
int32_t ZZnativeToImagePos(int k, int32_t nativePos);

// ---- queries ---------------------------------------------------------------------------------

int ZZtypeCode(const ZZclassRec* table, const char* typeName);
int ZZtypeSize(const ZZclassRec* table, int typeCode);
int ZZptrInt(std::ptrdiff_t difference);
int ZZptrDiff(const void* a, const void* b);
int ZZaddrToInt(const void* address);
int ZZaddrToIntChecked(const void* address);
// Class index whose name equals name exactly, or -1.
int ZZclassIndexOf(const char* name);

struct ZZclassInfoRec {
    const char* name;
    int32_t size;
    void* template1;
    void* template2;
    int32_t vptrSize;
};
// {name, size, template1, template2, vptrSize} of class index 0..80; other indices leave info alone.
void ZZclassInfo(int index, ZZclassInfoRec* info);
// {firstMember - 1, next class's firstMember}; {0, 0} for a negative index.
void ZZmemberRange(int range[2], int index);
