// Allocation and the lifecycle protocol of persistent objects.
//
// Every persistent class X allocates through its own operator new and delete, which take
// zero-filled blocks from the runtime (ZZcalloc) and give them back. In the normal build spent
// blocks of small sizes are kept on per-size free lists and handed out again, zero-filled; with
// BRENIK_PLAIN_HEAP (the sanitizer build) every block goes straight to and from the heap, so that
// the sanitizers see each object's lifetime.
//
// A constructor of X, after its bases and members: records X's native layout while unrecorded,
// counts the object (ZZobjCount) and clears X's own pointer block (ZZinitObj). A destructor checks
// that the pointer block is null again, i.e. the object left every organisation (ZZfreeObj, which
// only reports). ZZ_PERSISTENT(X, k) declares what a class needs; see the end of this header.
//
// The pre-set address makes the next class allocation return a given block instead of a new one:
// ZZconstructAt constructs a class's registration constructor over existing memory this way, and
// the slot is empty again whatever happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "persistence/zzclass.h"

class ZZfieldVisitor;

extern int32_t ZZobjCount;
extern int32_t ZZallocMode;

void* ZZcalloc(std::size_t size, int zero);
void ZZfree(void* block);
void* ZZallocObj(std::size_t size, int zero);
int ZZdelObj(void* block);

// The class-specific operators of every persistent class.
void* ZZclassNew(std::size_t size);
void ZZclassDelete(void* block, std::size_t size);

void ZZsetPreset(void* address);
void* ZZpreset();

void ZZinitObj(void* object, ZZclassRec* table, const char* const* strTable, int selfIndex, int how, int k,
               int count, std::size_t size);
int ZZfreeObj(void* object, ZZclassRec* table, const char* name, int count, std::size_t size, int checkOnly);

// Runs class k's registration constructor over memory: a block of the class's native size that
// belongs to the caller. Answers the object (null for a bad or unregistered class); the pre-set
// address is clear afterwards on every path.
void* ZZconstructAt(int k, void* memory);

// ---- test seam ----------------------------------------------------------------------------------
// Makes the n-th runtime allocation from now (1 = the next) fail; with sticky, every one from then
// on. 0 turns failures off. Every runtime and class allocation counts.
void ZZfailAllocAfter(int n, bool sticky = false);
// The one allocation primitive behind every runtime block; honours the seam.
void* ZZrawAlloc(std::size_t size, bool zero);
void ZZrawFree(void* block);

// ---- the per-class protocol ---------------------------------------------------------------------

// Tag of registration constructors: they build bases and members the same way, record the layout
// and touch nothing else.
struct ZZregTag {
    int tag = 0;
};

// Records a class's native layout: each part (base or embedded member) in member-table order.
class ZZpartRecorder {
public:
    ZZpartRecorder(int k, const void* object);
    template <class P> void Part(const P* part) { Add(P::ZZclassIndex(), part); }
    ~ZZpartRecorder();

private:
    void Add(int cls, const void* part);
    [[maybe_unused]] int k_;  // read by the debug checks only
    const char* object_;
    int entry_;
};

template <class M> struct ZZmemberClass {
    using type = void;
};
template <class T, class C> struct ZZmemberClass<T C::*> {
    using type = C;
};

template <class X> void ZZrecordLayout(const X* o)
{
    constexpr int k = X::ZZclassIndex();
    static_assert(std::is_same_v<decltype(&X::ZZparts), void (*)(ZZpartRecorder&, const X*)>,
                  "each persistent class declares its own ZZparts");
    int32_t start = 0;
    using First = std::remove_cv_t<decltype(X::ZZfirstPtr)>;
    if constexpr (!std::is_same_v<First, std::nullptr_t>) {
        static_assert(std::is_same_v<typename ZZmemberClass<First>::type, X>,
                      "each persistent class with pointers names its own first pointer");
        start = ZZptrDiff(&(o->*X::ZZfirstPtr), o);
    }
    ZZsetNativeLayout(k, start, static_cast<int32_t>(sizeof(X)));
    ZZpartRecorder r(k, o);
    X::ZZparts(r, o);
}

template <class X> void ZZconstructed(X* o)
{
    constexpr int k = X::ZZclassIndex();
    if (ZZnativeLayoutOf(k).size == 0)
        ZZrecordLayout(o);
    ++ZZobjCount;
    if (ZZclassTable[k].numPtr > 0)
        ZZinitObj(o, ZZclassTable, ZZselfStrTable, X::ZZselfIndex(), 0, k, 1, sizeof(X));
}

template <class X> void ZZdestructed(X* o)
{
    constexpr int k = X::ZZclassIndex();
    if (ZZnativeLayoutOf(k).size == 0)
        ZZrecordLayout(o);
    ZZfreeObj(o, ZZclassTable, ZZclassTable[k].name, 1, sizeof(X), 1);
}

// The dynamic class query of a class: through its virtual GetZZType, or the static form.
template <class X> void* ZZtypeOfAs(void* object, int* out)
{
    if constexpr (X::kZZvirtualType)
        return static_cast<X*>(object)->GetZZType(out);
    else
        return X::GetZZType(object, out);
}

template <class X> ZZclassOps ZZopsOf()
{
    static_assert(std::is_same_v<decltype(&X::ZZfields), void (*)(ZZfieldVisitor&, X&)>,
                  "each persistent class declares its own ZZfields");
    ZZclassOps ops{};
    ops.index = X::ZZclassIndex();
    ops.construct = []() -> void* { return new X(ZZregTag{}); };
    ops.layout = [](void* instance) { ZZrecordLayout(static_cast<const X*>(instance)); };
    ops.typeOf = &ZZtypeOfAs<X>;
    ops.fields = [](ZZfieldVisitor& v, void* object) { X::ZZfields(v, *static_cast<X*>(object)); };
    ops.destroy = [](void* object) { delete static_cast<X*>(object); };
    if constexpr (requires { X::ZZrefCountField; })
        ops.refCount = [](void* object) -> int32_t* { return &(static_cast<X*>(object)->*X::ZZrefCountField); };
    return ops;
}

template <class X> void ZZregister() { ZZregisterClass(ZZopsOf<X>()); }

// Declares the generated members of persistent class X with index K. The class then defines:
//   static constexpr auto ZZfirstPtr = &X::firstOwnPointer;   (nullptr when it has none; the own
//       pointers are declared together, in the order of the pointer-name table)
//   static void ZZparts(ZZpartRecorder&, const X*);   its bases and embedded persistent members
//   static void ZZfields(ZZfieldVisitor&, X&);        its own data members in image order
//   X(ZZregTag)                                       the registration constructor
// and either ZZ_VIRTUAL_TYPE(X) (GetZZType as its first virtual operation) or ZZ_STATIC_TYPE(X).
// DVObjRecData, although polymorphic, answers in the static form: its first virtual operation
// belongs to its reference-counted base. Constructors call ZZconstructed(this) and destructors
// ZZdestructed(this); the class registers with ZZregister<X>() where it is defined.
#define ZZ_PERSISTENT(X, K)                                                                   \
    static constexpr int ZZclassIndex() { return K; }                                         \
    static constexpr int ZZselfIndex() { return -1; }                                         \
    static void* operator new(std::size_t size) noexcept { return ZZclassNew(size); }         \
    static void operator delete(void* block, std::size_t size) { ZZclassDelete(block, size); } \
    static void* operator new(std::size_t, void* at) { return at; }                           \
    static void operator delete(void*, void*) {}

// The macro cannot tell a class that introduces GetZZType from one that overrides it, so the
// declaration is the same in both and clang's check of consistent override marks is off for it.
#if defined(__clang__)
#define ZZ_OVERRIDE_CHECK_OFF \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define ZZ_OVERRIDE_CHECK_ON _Pragma("clang diagnostic pop")
#else
#define ZZ_OVERRIDE_CHECK_OFF
#define ZZ_OVERRIDE_CHECK_ON
#endif

#define ZZ_VIRTUAL_TYPE(X)                                 \
    static constexpr bool kZZvirtualType = true;           \
    ZZ_OVERRIDE_CHECK_OFF                                  \
    virtual void* GetZZType(int* out)                      \
    {                                                      \
        *out = X::ZZclassIndex();                          \
        return static_cast<X*>(this);                      \
    }                                                      \
    ZZ_OVERRIDE_CHECK_ON

#define ZZ_STATIC_TYPE(X)                                  \
    static constexpr bool kZZvirtualType = false;          \
    static void* GetZZType(void* object, int* out)         \
    {                                                      \
        *out = X::ZZclassIndex();                          \
        return object;                                     \
    }
