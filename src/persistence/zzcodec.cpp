/*
 * Encodes and decodes one persistent object's fixed-size little-endian image, as the class table
 * lays it out. ZZencodeImage and ZZdecodeImage each run a Walker, and which of its two buffers is
 * set decides the direction. Part handles a class's pointer block first, then its own data
 * members, which the class's fields callback reports back through Field. It then recurses into
 * each base or embedded member at that member's image and native positions. Pointers go out
 * through ZZaddrMap and come back through ZZptrBinder.
 */
#include "persistence/zzcodec.h"

#include <cassert>
#include <cstring>

#include "persistence/zzclass.h"

namespace {

// Writes the low width bytes of v, least significant first: v 0x0102 with width 2 gives 0x02, then
// 0x01.
void PutLE(uint8_t* at, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes above width stay zero, so a negative value comes back zero-extended and gets its sign back
// only when StoreNative truncates it to the same width.
uint64_t GetLE(const uint8_t* at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// Native values are copied through an unsigned integer of their own width, so that the image's
// byte order does not depend on the host's.
uint64_t LoadNative(const void* p, int width)
{
    switch (width) {
    case 1: {
        uint8_t v;
        memcpy(&v, p, 1);
        return v;
    }
    case 2: {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    default: {
        uint64_t v;
        memcpy(&v, p, 8);
        return v;
    }
    }
}

void StoreNative(void* p, uint64_t v, int width)
{
    switch (width) {
    case 1: {
        uint8_t x = static_cast<uint8_t>(v);
        memcpy(p, &x, 1);
        break;
    }
    case 2: {
        uint16_t x = static_cast<uint16_t>(v);
        memcpy(p, &x, 2);
        break;
    }
    case 4: {
        uint32_t x = static_cast<uint32_t>(v);
        memcpy(p, &x, 4);
        break;
    }
    default:
        memcpy(p, &v, 8);
        break;
    }
}

// Both callers set exactly one of out and in: out means encoding into out, in means decoding from
// in. size bounds every access to the image.
class Walker : public ZZfieldVisitor {
public:
    Walker(uint8_t* out, const uint8_t* in, int32_t size, ZZaddrMap* map, ZZptrBinder* binder)
        : out_(out), in_(in), size_(size), map_(map), binder_(binder)
    {
    }

    // Fails when class k has no ops or no recorded native layout, or when its image placed at pos
    // would pass size_.
    bool Part(int k, char* native, int32_t pos)
    {
        const ZZclassOps* ops = ZZclassOpsOf(k);
        const ZZclassRec& rec = ZZclassTable[k];
        if (!ops || ZZnativeLayoutOf(k).size == 0 || pos < 0 || pos + rec.size > size_)
            return false;
        for (int j = 0; j < rec.numPtr; ++j)
            if (!Pointer(k, native, pos + rec.start + 4 * j, j))
                return false;
        // pos_ is set right before the fields callback, and members are walked only afterwards,
        // because each nested Part overwrites pos_.
        pos_ = pos;
        if (ops->fields)
            ops->fields(*this, native);
        if (!ok_)
            return false;
        // The members of k are the member-table entries from k's firstMember up to the next
        // class's firstMember.
        for (int e = rec.firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
            int32_t at = ZZnativePartPos(e);
            if (at < 0 || !Part(ZZmemberTable[e].cls, native + at, pos + ZZimagePartPos(e)))
                return false;
        }
        return true;
    }

    void Field(const ZZfield& f, void* native) override
    {
        // The offset is relative to the current part: with pos_ 12, offset 4 and width 8, bytes 16
        // to 23 must lie within size_.
        int32_t at = pos_ + f.offset;
        if (f.offset < 0 || at + f.width > size_) {
            assert(!"ZZfields: a data member lies outside the class's image");
            ok_ = false;
            return;
        }
        if (out_)
            PutLE(out_ + at, LoadNative(native, f.width), f.width);
        else
            StoreNative(native, GetLE(in_ + at, f.width), f.width);
    }

private:
    bool Pointer(int k, char* native, int32_t at, int j)
    {
        if (at < 0 || at + 4 > size_)
            return false;
        void** slot = ZZnativePtrSlot(native, k, j);
        // Pointer j of class k is the word at start + 4*j, and its target type is entry ptrInd + j
        // of ZZptrTargetTable.
        int target = ZZptrTargetTable[ZZclassTable[k].ptrInd + j];
        if (out_) {
            void* p;
            memcpy(&p, slot, sizeof p);
            PutLE(out_ + at, p ? map_->ToFile(p, target) : 0, 4);
            return true;
        }
        uint32_t saved = static_cast<uint32_t>(GetLE(in_ + at, 4));
        void* null = nullptr;
        // The slot is nulled first, so a saved 0 leaves it null and the binder is called only for
        // non-zero addresses.
        memcpy(slot, &null, sizeof null);
        if (saved)
            binder_->FromFile(slot, saved, target);
        return true;
    }

    uint8_t* out_;
    const uint8_t* in_;
    int32_t size_;
    ZZaddrMap* map_;
    ZZptrBinder* binder_;
    int32_t pos_ = 0;
    bool ok_ = true;
};

} // namespace

bool ZZencodeImage(int k, const void* object, uint8_t* image, int32_t imageSize, ZZaddrMap& map)
{
    if (k < 0 || k >= kZZnumClasses || !object || !image || imageSize < ZZclassTable[k].size)
        return false;
    // Zeroing first keeps virtual-table words and bytes that no field covers at zero; on failure
    // the image is zeroed again.
    memset(image, 0, static_cast<size_t>(ZZclassTable[k].size));
    Walker w(image, nullptr, ZZclassTable[k].size, &map, nullptr);
    if (w.Part(k, const_cast<char*>(static_cast<const char*>(object)), 0))
        return true;
    memset(image, 0, static_cast<size_t>(ZZclassTable[k].size));
    return false;
}

bool ZZdecodeImage(int k, void* object, const uint8_t* image, int32_t imageSize, ZZptrBinder& binder)
{
    if (k < 0 || k >= kZZnumClasses || !object || !image || imageSize < ZZclassTable[k].size)
        return false;
    Walker w(nullptr, image, ZZclassTable[k].size, nullptr, &binder);
    return w.Part(k, static_cast<char*>(object), 0);
}

void* ZZpartAddress(void* object, int e)
{
    int32_t at = ZZnativePartPos(e);
    return at < 0 || !object ? nullptr : static_cast<char*>(object) + at;
}

void ZZvisitFields(int k, void* object, ZZfieldVisitor& visitor)
{
    const ZZclassOps* ops = ZZclassOpsOf(k);
    if (ops && ops->fields && object)
        ops->fields(visitor, object);
}

static void MarkVptrs(int k, int32_t pos, uint8_t* mask, int32_t size)
{
    // Only a part whose class has a 4-byte virtual-table pointer clears its first word; the
    // recursion reaches every base and member.
    if (ZZclassTable[k].vptrSize == 4 && pos >= 0 && pos + 4 <= size)
        memset(mask + pos, 0, 4);
    for (int e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e)
        MarkVptrs(ZZmemberTable[e].cls, pos + ZZimagePartPos(e), mask, size);
}

void ZZimageCopyMask(int k, uint8_t* copyMask)
{
    if (k < 0 || k >= kZZnumClasses || !copyMask)
        return;
    memset(copyMask, 1, static_cast<size_t>(ZZclassTable[k].size));
    MarkVptrs(k, 0, copyMask, ZZclassTable[k].size);
}
