/*
 * Keeps one long at a remembered stream position. Create or Read fixes that position and the
 * cached value. SetVar and GetVar seek back to it on every call and turn a stream failure into
 * their own error code. SetStream or the stream constructor must come first, since every operation
 * goes through stream_.
 */
#include "foundation/strmvar.h"

#include "foundation/error.h"
#include "foundation/stream.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 5

void DVStreamVar::SetStream(DVStream* stream)
{
    stream_ = stream;
    position_ = 0;
    value_ = 0;
}

void DVStreamVar::Create()
{
    if (ErrorPending())
        return;
    // The position is taken before writing, so it names the first byte of the value.
    position_ = stream_->GetPosition();
    stream_->Write(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarCreate);
}

void DVStreamVar::Create(int32_t position)
{
    if (ErrorPending())
        return;
    position_ = position;
    stream_->SetPosition(position, 0);
    stream_->Write(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarCreate);
}

void DVStreamVar::Read()
{
    if (ErrorPending())
        return;
    position_ = stream_->GetPosition();
    stream_->Read(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarRead);
}

void DVStreamVar::Read(int32_t position)
{
    if (ErrorPending())
        return;
    position_ = position;
    stream_->SetPosition(position, 0);
    stream_->Read(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarRead);
}

void DVStreamVar::SetVar(int32_t value)
{
    if (ErrorPending())
        return;
    value_ = value;
    // The seek back is needed because other users may have moved the stream since Create or Read.
    stream_->SetPosition(position_, 0);
    stream_->Write(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarSetVar);
}

void DVStreamVar::GetVar()
{
    if (ErrorPending())
        return;
    stream_->SetPosition(position_, 0);
    stream_->Read(value_);
    if (ErrorPending())
        DV_FAIL(kErrStreamVarGetVar);
}

DVStreamVar& DVStreamVar::operator=(int32_t value)
{
    SetVar(value);
    return *this;
}

DVStreamVar& DVStreamVar::operator=(DVStreamVar& other)
{
    // The other variable's value is read afresh from its stream, not taken from its cache.
    SetVar(other.GetValue());
    return *this;
}

int32_t DVStreamVar::GetValue()
{
    // With a code pending, GetVar does nothing, so the last cached value is returned.
    GetVar();
    return value_;
}
