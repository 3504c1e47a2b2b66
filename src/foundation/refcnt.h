// Reference-counted data and the handle that holds it.
//
// A DVRefCntData starts with count 0. Each RefCntObj that points at it owns one unit of the count;
// the handle that drops the count to 0 deletes the object through its virtual destructor. An
// object that no handle ever took stays at 0 and is deleted by whoever made it.
#pragma once

#include <cstdint>

class DVRefCntData {
public:
    DVRefCntData() = default;
    // A copy is a new object: it does not inherit the original's count.
    DVRefCntData(const DVRefCntData&) : RefCnt(0) {}
    DVRefCntData& operator=(const DVRefCntData&) { return *this; }
    virtual ~DVRefCntData();

    virtual int32_t ObjId();
    virtual int16_t ObjType();
    // Prints "DVRefCntData: (0x<address>) RefCnt=nnn, ObjId=nnnnnn, ObjType=nnnnn " on the console
    // without a line end; subclasses continue the line with their own fields.
    virtual void Dump();

    // Changed only by RefCntObj and by classes that manage their own sharing.
    int32_t RefCnt = 0;
};

class RefCntObj {
public:
    RefCntObj() = default;
    RefCntObj(DVRefCntData* p);  // NOLINT: a raw pointer converts implicitly, as it always has
    RefCntObj(const RefCntObj& other);
    ~RefCntObj() { Release(); }

    RefCntObj& operator=(const RefCntObj& other);
    // Takes p (count + 1) before letting go of the object held, so re-assigning the same object
    // never deletes it.
    RefCntObj& operator=(DVRefCntData* p);

    DVRefCntData* Get() const { return ptr_; }

private:
    // Drops this handle's unit; leaves ptr_ as it is, so every caller replaces or discards it.
    void Release();

    DVRefCntData* ptr_ = nullptr;
};
