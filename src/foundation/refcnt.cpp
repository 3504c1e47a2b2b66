/*
 * Counts the handles of a shared object: each RefCntObj adds one to the count of the object it
 * takes and drops one when it lets go, and the handle that brings the count to 0 deletes the
 * object.
 */
#include "foundation/refcnt.h"

#include <cassert>
#include <cstdint>

#include "foundation/console.h"

DVRefCntData::~DVRefCntData()
{
    assert(RefCnt == 0 && "DVRefCntData: destroyed while handles still refer to it");
}

int32_t DVRefCntData::ObjId() { return 0; }
int16_t DVRefCntData::ObjType() { return 0; }

void DVRefCntData::Dump()
{
    ConsolePrintf("DVRefCntData: (0x%08lX) RefCnt=%03d, ObjId=%06ld, ObjType=%05ld ",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), static_cast<int>(RefCnt),
                  static_cast<long>(ObjId()), static_cast<long>(ObjType()));
}

RefCntObj::RefCntObj(DVRefCntData* p) : ptr_(p)
{
    if (ptr_)
        ++ptr_->RefCnt;
}

// Delegates to the pointer constructor, so a copy holds a count unit of its own.
RefCntObj::RefCntObj(const RefCntObj& other) : RefCntObj(other.ptr_) {}

RefCntObj& RefCntObj::operator=(const RefCntObj& other)
{
    if (&other == this)
        return *this;
    return *this = other.ptr_;
}

RefCntObj& RefCntObj::operator=(DVRefCntData* p)
{
    if (p)
        ++p->RefCnt;
    Release();
    ptr_ = p;
    return *this;
}

void RefCntObj::Release()
{
    if (ptr_ && --ptr_->RefCnt == 0)
        delete ptr_;
}
