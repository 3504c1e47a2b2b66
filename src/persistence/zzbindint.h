// Internals shared by the object-file writers and readers (binary and ASCII).
//
// Both forms describe the classes that wrote them with the same four tables: the type table (one
// record per class), the pointer names, the member entries, and the totals of the end record.
// BindTables holds them in a form that a reader can fill from a file and a writer can write, so
// that the program's own tables and a file's tables are compared field by field.
//
// Save-time addresses. Objects are identified in a file only by the address they had when it was
// written. This program assigns those addresses itself, deterministically: every object of the
// sweep list in order from kFirstSaveAddress, each taking its image size rounded up to 8 bytes;
// an object embedded in another saved object (reached on its own through a pointer) takes its
// container's address plus its image position; array headers and their slot blocks follow, in
// the order in which the writer meets them. The same graph gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persistence/zzcodec.h"

namespace zzbind {

constexpr uint32_t kFirstSaveAddress = 0x10000;

// Bounds of what a file may declare; larger values are a damaged file, never an allocation.
constexpr int32_t kMaxClasses = 4096;
constexpr int32_t kMaxPointers = 65536;
constexpr int32_t kMaxMembers = 65536;
constexpr int32_t kMaxNameLength = 256; // with the terminating zero
constexpr int32_t kMaxClassSize = 1 << 20;
constexpr int32_t kMaxMemberCount = 1024;
constexpr int32_t kMaxRecordBytes = 1 << 28;

struct BindClass {
    std::string name;
    int32_t start = 0;
    int32_t size = 0;
    int32_t numPtr = 0;
    int32_t selfIndex = -1;
    int32_t propIndex = -1;
    int32_t stampIndex = -1;
    int32_t arrayStart = -1;
    int32_t ptrInd = 0;
    int32_t firstMember = 0;
    int32_t vptrSize = 0;
};

struct BindMember {
    int32_t cls = -1;
    int32_t offset = -1;
    int32_t count = -1;
    std::string name;
};

struct BindTables {
    std::vector<BindClass> classes;    // without the end record
    int32_t totalPtrs = 0;             // the end record's ptrInd
    int32_t totalMembers = 0;          // the end record's firstMember
    std::vector<std::string> ptrNames; // totalPtrs names
    std::vector<BindMember> members;   // totalMembers entries, without the end entry

    int32_t ClassCount() const { return static_cast<int32_t>(classes.size()); }
    // Member entries of class k run from classes[k].firstMember to MemberEnd(k).
    int32_t MemberEnd(int32_t k) const
    {
        return k + 1 < ClassCount() ? classes[static_cast<size_t>(k) + 1].firstMember : totalMembers;
    }
};

// The program's tables, from the registry (after ZZstartUp).
const BindTables& ProgramTables();

// Where a pointer of a class's own pointer block lies, from its name: offsets follow one another
// from the class's start; the kind letter decides the element width (Part of the file format).
struct PtrPlace {
    int32_t offset = 0;
    int32_t size = 4;
    char kind = 'a';
};
// Places every pointer of the tables; false (with *badClass) when a class's pointer block does not
// fit inside its size or a name is malformed.
bool PlacePointers(const BindTables& t, std::vector<PtrPlace>& places, int32_t* badClass);

// ---- little-endian words ----------------------------------------------------------------------

inline void PutWord(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// ---- class data lines ---------------------------------------------------------------------------

// The own data members of program class k that its data line holds, in image order (its
// ZZfields without those marked as not stored), empty for a class that is not registered or has
// none; and the number of those marked as not stored (which older files wrote on the data line).
const std::vector<ZZfield>& ProgramFields(int32_t k);
int32_t ProgramUnstoredFields(int32_t k);
// The image of program class k's first template instance (pointers null), or zeros.
const std::vector<uint8_t>& TemplateImage(int32_t k);
// Per program class: 0 for the bytes that hold virtual-table pointers, 1 elsewhere.
const std::vector<uint8_t>& CopyMask(int32_t k);

// Formats the data line of one element (image at the class's position) without its line feed.
void FormatDataLine(const std::vector<ZZfield>& fields, const uint8_t* image, std::string& out);
// Parses a data line into the image; false when a value is missing or malformed.
bool ParseDataLine(const std::vector<ZZfield>& fields, const char* line, size_t length, uint8_t* image);

// ---- pointer paths --------------------------------------------------------------------------------

// The part of program class k that begins at image position pos and has class t (k itself at 0
// when t is k, or a base or embedded member at any depth). Answers its native position inside an
// object of class k, or -1 when there is no such part.
int32_t NativePartOf(int32_t k, int32_t pos, int32_t t);
// The reverse: the image position of the part of class t at native position pos of class k.
int32_t ImagePartOf(int32_t k, int32_t pos, int32_t t);

// ---- a small map from addresses to indices -----------------------------------------------------

class AddrIndex {
public:
    void Reserve(size_t n);
    // Inserts or replaces; keys are never 0.
    void Put(uint64_t key, uint32_t value);
    // The value, or UINT32_MAX.
    uint32_t Get(uint64_t key) const;
    size_t Size() const { return used_; }

private:
    struct Slot {
        uint64_t key;
        uint32_t value;
    };
    void Grow();
    std::vector<Slot> slots_; // key and value side by side: one cache line per probe
    size_t used_ = 0;
    int shift_ = 64;
};

// Appends a decimal number (the "%d" and "%u" of the ASCII form, without a format parser).
void AppendDecimal(std::string& out, int64_t v);

// ---- output -------------------------------------------------------------------------------------

// Buffered output of one file, through ZZfileWrite (binary) or the caller's FILE (ASCII). A short
// write sets kZZioFailed (by ZZfileWrite, or here for the FILE).
class BindOut {
public:
    BindOut(void* file, bool ascii) : file_(file), ascii_(ascii) {}
    ~BindOut() { Flush(); }
    void Bytes(const void* p, size_t n);
    void Word(uint32_t v);
    void Header(uint32_t address, int32_t type, int32_t count);
    void Text(const char* s) { Bytes(s, strlen(s)); }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush();
    bool Ascii() const { return ascii_; }

private:
    void* file_;
    bool ascii_;
    std::vector<uint8_t> buffer_;
};

// Writes the four tables of t, in the form of the output.
void WriteTables(BindOut& out, const BindTables& t);

// ---- writing a graph ------------------------------------------------------------------------------

// Rewrites a program image into the image that a changed registry would have written; used only
// to make files under another registry (tests). image holds the program image of class k and is
// replaced by the edited one.
class ImageEditor {
public:
    virtual ~ImageEditor() = default;
    virtual void Edit(int32_t k, std::vector<uint8_t>& image) = 0;
};

// Saves a graph as ZZsave does, with the given tables written ahead of the records and every image
// passed through editor (when given). Nothing is written when the graph cannot be collected or a
// key entry is refused.
void SaveGraph(void* file, int count, void** keys, const char** names, const BindTables& tables,
               ImageEditor* editor);

// ---- reading ------------------------------------------------------------------------------------

// One object created by a read, for callers that must take a graph apart again (tests, fuzzing).
struct Built {
    int32_t type; // class index, -1 text, -4 array header
    void* object;
};
// ZZreadBind with the list of everything it created (empty unless the result is 0). With
// expected, every key entry must be given and be of the class expected[i] names (where not null);
// otherwise the result is 4 and nothing that the read created survives.
int ReadBind(void* file, int count, void** keys, const char** names, std::vector<Built>* built,
             const std::vector<const char*>* expected = nullptr);

// Frees what a read created (texts, arrays and objects), after clearing every pointer member so
// that no destructor finds a connected object.
void FreeBuilt(std::vector<Built>& built);

} // namespace zzbind
