/*
 * Reads, writes and owns the header record described in strmhdr.h, with the eight strings held as
 * new[] buffers that the header deletes. Read and Write do nothing while a code is pending and
 * turn any failure into the header's own read or write error. Read must finish the mode byte
 * before the magic number, because that byte sets the coding of everything after it.
 */
#include "foundation/strmhdr.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/stream.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 9

DVStreamHeader::~DVStreamHeader() { FreeStrings(); }

void DVStreamHeader::FreeStrings()
{
    // Each field is nulled after its delete, so a later Read, SetText or the destructor can delete
    // it again without harm.
    for (char** field : {&Creator, &CreatorSerialNo, &DocTypeStr, &DocTypeVersNum, &DocNumber, &Title,
                         &Author, &Notes}) {
        delete[] *field;
        *field = nullptr;
    }
}

void DVStreamHeader::Read(DVStream& stream)
{
    if (ErrorPending())
        return;
    // The string reads assign fresh new[] buffers over the pointers, so the old ones are freed
    // first.
    FreeStrings();
    stream.Read(ForceBinary);
    stream.Read(StreamMode);
    // The stream switches before MagicNumber is read, so the magic number is decoded in the file's
    // own mode. Any other mode byte leaves the flag as it was, and the check below rejects it.
    if (StreamMode == 'A')
        stream.SetASCII(true);
    else if (StreamMode == 'B')
        stream.SetASCII(false);
    stream.Read(MagicNumber);
    if (ErrorPending() || ForceBinary != kForceBinary || (StreamMode != 'A' && StreamMode != 'B') ||
        MagicNumber != kMagicNumber) {
        DV_FAIL(kErrStreamHeaderRead);
        return;
    }
    stream.Read(CompilerType);
    stream.Read(ChangeCount);
    for (char** field : {&Creator, &CreatorSerialNo, &DocTypeStr, &DocTypeVersNum, &DocNumber, &Title,
                         &Author, &Notes})
        stream.Read(*field);
    if (ErrorPending())
        DV_FAIL(kErrStreamHeaderRead);
}

void DVStreamHeader::Write(DVStream& stream)
{
    if (ErrorPending())
        return;
    // StreamMode and CompilerType are set before writing, so the header in memory matches what
    // goes to the stream.
    StreamMode = stream.IsASCII() ? 'A' : 'B';
    CompilerType = kCompilerType;
    stream.Write(ForceBinary);
    stream.Write(StreamMode);
    stream.Write(MagicNumber);
    stream.Write(CompilerType);
    stream.Write(ChangeCount);
    for (const char* text : {Creator, CreatorSerialNo, DocTypeStr, DocTypeVersNum, DocNumber, Title, Author, Notes})
        stream.Write(text);
    if (ErrorPending())
        DV_FAIL(kErrStreamHeaderWrite);
}

void DVStreamHeader::SetText(char*& field, const char* text)
{
    delete[] field;
    field = nullptr;
    if (!text)
        return;
    size_t n = strlen(text);
    // With nothrow new, a failed allocation leaves the field null and a code pending instead of
    // throwing.
    field = new (std::nothrow) char[n + 1];
    if (!field) {
        DV_SET_CODE(kErrOutOfMemory);
        return;
    }
    // The n + 1 bytes include the terminating NUL.
    memcpy(field, text, n + 1);
}

void DVStreamHeader::SetCreator(const char* text) { SetText(Creator, text); }
void DVStreamHeader::SetCreatorSerialNo(const char* text) { SetText(CreatorSerialNo, text); }
void DVStreamHeader::SetDocTypeStr(const char* text) { SetText(DocTypeStr, text); }
void DVStreamHeader::SetDocTypeVersNum(const char* text) { SetText(DocTypeVersNum, text); }
void DVStreamHeader::SetDocNumber(const char* text) { SetText(DocNumber, text); }
void DVStreamHeader::SetTitle(const char* text) { SetText(Title, text); }
void DVStreamHeader::SetAuthor(const char* text) { SetText(Author, text); }
void DVStreamHeader::SetNotes(const char* text) { SetText(Notes, text); }
