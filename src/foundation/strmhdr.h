// DVStreamObj, an object that reads and writes itself through a DVStream, and DVStreamHeader,
// the record that opens every document file and local object store.
//
// Header layout (each field coded by DVStream; L = 4 in binary mode, 12 in ASCII mode):
//
//   offset   size        field           coding
//   0        1           ForceBinary     char, always 02
//   1        1           StreamMode      char, 'A' (ASCII) or 'B' (binary): the mode of the rest
//   2        L           MagicNumber     long 0x024F6499 (binary bytes 02 4F 64 99)
//   2+L      L           CompilerType    int, written as 7, not checked on reading
//   2+2L     L           ChangeCount     long
//   2+3L     8 strings   Creator, CreatorSerialNo, DocTypeStr, DocTypeVersNum, DocNumber,
//                        Title, Author, Notes: each an int length (-1 for none) and the characters
//
// The first two bytes are the same in both modes; reading the mode byte switches the stream, so
// everything after the header is decoded the way it was written. With every string absent the
// header is 46 bytes in binary mode and 134 in ASCII mode.
#pragma once

#include <cstdint>

class DVStream;

enum DVStreamHeaderError : int32_t {
    kErrStreamHeaderRead = 20094,
    kErrStreamHeaderWrite = 20095,
};

class DVStreamObj {
public:
    DVStreamObj() = default;
    virtual ~DVStreamObj() = default;

    virtual void Read(DVStream& stream) = 0;
    virtual void Write(DVStream& stream) = 0;

    int32_t GetRecNo() const { return RecNo; }
    void SetRecNo(int32_t n) { RecNo = n; }

    // The number of the record that the object is stored in (record database); 0 otherwise.
    int32_t RecNo = 0;
};

class DVStreamHeader : public DVStreamObj {
public:
    static constexpr char kForceBinary = 2;
    static constexpr int32_t kMagicNumber = 0x024F6499;
    static constexpr int32_t kCompilerType = 7;

    DVStreamHeader() = default;
    ~DVStreamHeader() override;
    DVStreamHeader(const DVStreamHeader&) = delete;
    DVStreamHeader& operator=(const DVStreamHeader&) = delete;

    // Frees the strings, reads the header and switches the stream to the mode it names. A wrong
    // format byte, mode byte or magic number stops before the rest is read; any failure leaves
    // 20094 pending.
    void Read(DVStream& stream) override;
    // Writes in the stream's present mode (StreamMode follows the stream's ASCII flag); a failure
    // leaves 20095 pending.
    void Write(DVStream& stream) override;

    // Each stores a copy of the text; a null text clears the field. Out of memory leaves the
    // field null and 20001 pending. They work while a code is pending.
    void SetCreator(const char* text);
    void SetCreatorSerialNo(const char* text);
    void SetDocTypeStr(const char* text);
    void SetDocTypeVersNum(const char* text);
    void SetDocNumber(const char* text);
    void SetTitle(const char* text);
    void SetAuthor(const char* text);
    void SetNotes(const char* text);

    void IncChangeCount() { ++ChangeCount; }
    void FreeStrings();

    // Read directly by the documents after Read.
    char ForceBinary = kForceBinary;
    char StreamMode = 'B';
    int32_t MagicNumber = kMagicNumber;
    int32_t CompilerType = kCompilerType;
    int32_t ChangeCount = 0;
    char* Creator = nullptr;
    char* CreatorSerialNo = nullptr;
    char* DocTypeStr = nullptr;
    char* DocTypeVersNum = nullptr;
    char* DocNumber = nullptr;
    char* Title = nullptr;
    char* Author = nullptr;
    char* Notes = nullptr;

private:
    static void SetText(char*& field, const char* text);
};
