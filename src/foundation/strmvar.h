// DVStreamVar: one long that lives at a fixed position of a stream. Every assignment goes
// straight to the stream and every reading of the value comes from it, so another process sees a
// change at once (after taking the lock on the variable's first byte, which is its users' job).
// In the stream the variable is one long: 4 bytes in binary mode, 12 characters in ASCII mode.
#pragma once

#include <cstdint>

class DVStream;

enum DVStreamVarError : int32_t {
    kErrStreamVarRead = 20083,
    kErrStreamVarCreate = 20084,
    kErrStreamVarSetVar = 20085,
    kErrStreamVarGetVar = 20086,
};

class DVStreamVar {
public:
    DVStreamVar() = default;
    explicit DVStreamVar(DVStream* stream) : stream_(stream) {}
    virtual ~DVStreamVar() = default;

    // Attaches to the stream with position and value 0 (works while a code is pending).
    virtual void SetStream(DVStream* stream);
    // Create and Read without a position take the stream's current one and leave the stream after
    // the value, so consecutive calls lay variables out one after another.
    virtual void Create();
    virtual void Create(int32_t position);
    virtual void Read();
    virtual void Read(int32_t position);
    virtual int32_t GetPos() { return position_; }
    virtual void SetVar(int32_t value);
    virtual void GetVar();
    virtual DVStreamVar& operator=(int32_t value);
    virtual DVStreamVar& operator=(DVStreamVar& other);
    // Reads the stored value afresh and answers it.
    virtual int32_t GetValue();

private:
    DVStream* stream_ = nullptr;
    int32_t position_ = 0;
    int32_t value_ = 0;
};
