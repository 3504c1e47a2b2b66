/*
 * Builds and serves the binding tables and per-class caches that save and load object images.
 * Class, pointer-name and member rows are copied once from the static class tables, and pointer
 * slots are laid out from them. Text data lines are formatted from an image's stored fields and
 * parsed back into one. Offsets are translated between the file image layout and the native layout
 * by a recursive member search, and addresses are indexed in an open-addressing table. BindOut
 * buffers the output that WriteTables and the other writers produce. Caches are function-local
 * statics keyed by class index, filled lazily on first use.
 */
#include "persistence/zzbindint.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "persistence/zzclass.h"
#include "persistence/zzfileio.h"
#include "persistence/zzmsg.h"
#include "platform/os/cnumbers.h"

namespace zzbind {

// ---- the program's tables ---------------------------------------------------------------------

const BindTables& ProgramTables()
{
    // Built once, on the first call; every later call returns the same tables.
    static const BindTables tables = [] {
        BindTables t;
        for (int k = 0; k < kZZnumClasses; ++k) {
            const ZZclassRec& r = ZZclassTable[k];
            t.classes.push_back({r.name, r.start, r.size, r.numPtr, r.selfIndex, r.propIndex, r.stampIndex,
                                 r.arrayStart, r.ptrInd, r.firstMember, r.vptrSize});
        }
        // The row at index kZZnumClasses is read as a sentinel: its ptrInd and firstMember give
        // the totals of pointer names and members.
        t.totalPtrs = ZZclassTable[kZZnumClasses].ptrInd;
        t.totalMembers = ZZclassTable[kZZnumClasses].firstMember;
        for (int i = 0; i < t.totalPtrs; ++i)
            t.ptrNames.emplace_back(ZZptrNameTable[i]);
        for (int i = 0; i < t.totalMembers; ++i) {
            const ZZmemberRec& m = ZZmemberTable[i];
            t.members.push_back({m.cls, m.offset, m.count, m.name});
        }
        return t;
    }();
    return tables;
}

// Lays each class's pointer slots end to end from the class's start offset. The kind is the name's
// first character, and the width is 1 for 'c' and 4 otherwise. An unknown kind is reported but
// keeps width 4. A trailing "[n]" multiplies the width, so "c[10]" takes 10 bytes. On failure
// *badClass holds the class index and places stays partly filled.
bool PlacePointers(const BindTables& t, std::vector<PtrPlace>& places, int32_t* badClass)
{
    places.assign(static_cast<size_t>(t.totalPtrs), PtrPlace{});
    for (int32_t k = 0; k < t.ClassCount(); ++k) {
        const BindClass& c = t.classes[static_cast<size_t>(k)];
        int64_t at = c.start;
        for (int32_t j = 0; j < c.numPtr; ++j) {
            const std::string& name = t.ptrNames[static_cast<size_t>(c.ptrInd + j)];
            PtrPlace& p = places[static_cast<size_t>(c.ptrInd + j)];
            p.kind = name.empty() ? '?' : name[0];
            int width = 4;
            switch (p.kind) {
            case 'a':
            case 'A':
            case 'g':
            case 's':
            case 'i':
            case 'f':
                break;
            case 'c':
                width = 1;
                break;
            default:
                ZZmsgS(29, name.c_str());
                break;
            }
            long count = 1;
            // strtol stops at the closing bracket, so only an empty or out-of-range count (outside
            // 1..kMaxMemberCount) fails here.
            size_t bracket = name.rfind('[');
            if (bracket != std::string::npos) {
                const char* digits = name.c_str() + bracket + 1;
                char* end = nullptr;
                errno = 0;
                count = strtol(digits, &end, 10);
                if (end == digits || errno || count < 1 || count > kMaxMemberCount) {
                    *badClass = k;
                    return false;
                }
            }
            p.offset = static_cast<int32_t>(at);
            p.size = static_cast<int32_t>(count * width);
            at += p.size;
        }
        // The end of the last slot, counted like the start offset, must not pass the class size.
        if (at > c.size) {
            *badClass = k;
            return false;
        }
    }
    return true;
}

// ---- data lines ---------------------------------------------------------------------------------

namespace {

// Collects the fields marked stored, in visit order, and counts the others.
class FieldLister : public ZZfieldVisitor {
public:
    explicit FieldLister(std::vector<ZZfield>& out) : out_(out) {}
    void Field(const ZZfield& f, void*) override
    {
        if (f.stored)
            out_.push_back(f);
        else
            ++unstored_;
    }
    int32_t Unstored() const { return unstored_; }

private:
    std::vector<ZZfield>& out_;
    int32_t unstored_ = 0;
};

// Turns every address into 0, so an encoded template image carries no pointer values.
class NullMap : public ZZaddrMap {
public:
    uint32_t ToFile(const void*, int) override { return 0; }
};

// Assembles width bytes, least significant first; for example, bytes 0x34 0x12 with width 2 give
// 0x1234.
uint64_t GetLE(const uint8_t* at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// Writes the low width bytes of v, least significant first; higher bits are dropped.
void PutLE(uint8_t* at, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

namespace {

struct ClassFields {
    std::vector<ZZfield> stored;
    int32_t unstored = 0;
};

// Returns nullptr only for an out-of-range index. Until the class has a template, the entry stays
// empty and unmarked, and the next call tries again.
const ClassFields* FieldsOf(int32_t k)
{
    static std::vector<ClassFields> cache(kZZnumClasses);
    static std::vector<bool> made(kZZnumClasses, false);
    if (k < 0 || k >= kZZnumClasses)
        return nullptr;
    ClassFields& c = cache[static_cast<size_t>(k)];
    if (!made[static_cast<size_t>(k)] && ZZclassTable[k].template1) {
        FieldLister lister(c.stored);
        ZZvisitFields(k, ZZclassTable[k].template1, lister);
        c.unstored = lister.Unstored();
        made[static_cast<size_t>(k)] = true;
    }
    return &c;
}

} // namespace

// An out-of-range class gives a shared empty list.
const std::vector<ZZfield>& ProgramFields(int32_t k)
{
    static const std::vector<ZZfield> none;
    const ClassFields* c = FieldsOf(k);
    return c ? c->stored : none;
}

int32_t ProgramUnstoredFields(int32_t k)
{
    const ClassFields* c = FieldsOf(k);
    return c ? c->unstored : 0;
}

// An out-of-range class gives an empty image; otherwise the image is the class's size in bytes.
const std::vector<uint8_t>& TemplateImage(int32_t k)
{
    static std::vector<std::vector<uint8_t>> cache(kZZnumClasses);
    static std::vector<bool> made(kZZnumClasses, false);
    static const std::vector<uint8_t> none;
    if (k < 0 || k >= kZZnumClasses)
        return none;
    std::vector<uint8_t>& image = cache[static_cast<size_t>(k)];
    // Zeros stand in until the class is registered; its template replaces them then.
    if (image.empty() || !made[static_cast<size_t>(k)]) {
        // The image is rebuilt from zeros on each call until encoding succeeds once, and is reused
        // after that.
        image.assign(static_cast<size_t>(ZZclassTable[k].size), 0);
        NullMap map;
        if (ZZclassTable[k].template1 &&
            ZZencodeImage(k, ZZclassTable[k].template1, image.data(), ZZclassTable[k].size, map))
            made[static_cast<size_t>(k)] = true;
    }
    return image;
}

// Starts as one byte per image byte, all set to 1, and ZZimageCopyMask adjusts it. A class of size
// 0 leaves the mask empty, so it is rebuilt on each call.
const std::vector<uint8_t>& CopyMask(int32_t k)
{
    static std::vector<std::vector<uint8_t>> cache(kZZnumClasses);
    static const std::vector<uint8_t> none;
    if (k < 0 || k >= kZZnumClasses)
        return none;
    std::vector<uint8_t>& mask = cache[static_cast<size_t>(k)];
    if (mask.empty()) {
        mask.assign(static_cast<size_t>(ZZclassTable[k].size), 1);
        ZZimageCopyMask(k, mask.data());
    }
    return mask;
}

// Appends the fields separated by single blanks. A C field is emitted as its raw character, so a
// blank character also shows as a blank.
void FormatDataLine(const std::vector<ZZfield>& fields, const uint8_t* image, std::string& out)
{
    char buf[64];
    bool first = true;
    for (const ZZfield& f : fields) {
        if (!first)
            out.push_back(' ');
        first = false;
        uint64_t raw = GetLE(image + f.offset, f.width);
        if (f.fmt == ZZfmt::C) {
            out.push_back(static_cast<char>(raw));
            continue;
        }
        if (f.fmt == ZZfmt::LF) {
            double d;
            // An 8-byte LF field is a double; a narrower one is read as a float and widened before
            // printing with %f.
            if (f.width == 8) {
                memcpy(&d, &raw, 8);
            } else {
                float x;
                uint32_t w = static_cast<uint32_t>(raw);
                memcpy(&x, &w, 4);
                d = x;
            }
            CNumbers numbers;
            snprintf(buf, sizeof buf, "%f", d);
            out += buf;
            continue;
        }
        // A 1-byte field is always printed unsigned, so 0xFF prints as 255. A signed 2-byte 0xFFFF
        // prints as -1.
        bool isSigned = f.fmt == ZZfmt::D || f.fmt == ZZfmt::LD || f.fmt == ZZfmt::HD;
        if (f.width == 1) {
            AppendDecimal(out, static_cast<int64_t>(raw & 0xFF));
        } else if (f.width == 2 && isSigned) {
            AppendDecimal(out, static_cast<int16_t>(static_cast<uint16_t>(raw)));
        } else if (f.width == 2) {
            AppendDecimal(out, static_cast<int64_t>(raw & 0xFFFF));
        } else if (f.width == 4 && isSigned) {
            AppendDecimal(out, static_cast<int32_t>(static_cast<uint32_t>(raw)));
        } else if (f.width == 4) {
            AppendDecimal(out, static_cast<int64_t>(raw & 0xFFFFFFFFu));
        } else if (isSigned) {
            AppendDecimal(out, static_cast<int64_t>(raw));
        } else {
            // An unsigned 8-byte value can exceed INT64_MAX, so it bypasses AppendDecimal.
            snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(raw));
            out += buf;
        }
    }
}

// Reverses FormatDataLine, writing each field's bytes into image at its offset. On false the image
// may be partly written. Text after the last field is not checked once a blank or tab follows it.
bool ParseDataLine(const std::vector<ZZfield>& fields, const char* line, size_t length, uint8_t* image)
{
    size_t at = 0;
    bool first = true;
    for (const ZZfield& f : fields) {
        if (f.fmt == ZZfmt::C) {
            // A character is taken as it stands, blank or not; one blank separates it from the
            // value in front of it.
            if (!first && at < length && line[at] == ' ')
                ++at;
            if (at >= length)
                return false;
            PutLE(image + f.offset, static_cast<uint8_t>(line[at]), f.width);
            ++at;
            first = false;
            continue;
        }
        first = false;
        while (at < length && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= length)
            return false;
        const char* begin = line + at;
        char* end = nullptr;
        errno = 0;
        if (f.fmt == ZZfmt::LF) {
            CNumbers numbers;
            double d = strtod(begin, &end);
            // Only a missing number fails here; errno is not checked for floating values.
            if (end == begin)
                return false;
            if (f.width == 8) {
                uint64_t raw;
                memcpy(&raw, &d, 8);
                PutLE(image + f.offset, raw, 8);
            } else {
                float x = static_cast<float>(d);
                uint32_t raw;
                memcpy(&raw, &x, 4);
                PutLE(image + f.offset, raw, 4);
            }
        } else if (f.width == 8) {
            long long v = strtoll(begin, &end, 10);
            if (end == begin || errno)
                return false;
            PutLE(image + f.offset, static_cast<uint64_t>(v), 8);
        } else {
            // Narrower members are read into a wide integer first and then cut to their width,
            // the way the values were written (bytes as unsigned numbers, shorts signed).
            long long v = strtoll(begin, &end, 10);
            // The accepted range covers both signed and unsigned 32-bit text. The cut keeps low
            // bytes, so "300" at width 1 stores 44 and "-1" at width 2 stores 0xFFFF.
            if (end == begin || errno || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
                return false;
            PutLE(image + f.offset, static_cast<uint64_t>(v), f.width);
        }
        at = static_cast<size_t>(end - line);
        // Each number must end at a blank, a tab or the end of the line.
        if (at < length && line[at] != ' ' && line[at] != '\t')
            return false;
    }
    return true;
}

// ---- pointer paths ------------------------------------------------------------------------------

namespace {

constexpr int kMaxDepth = 32;

// Finds the member path that holds offset pos of class k down to a part of class t, and returns
// the same part's offset in the other layout, or -1. Each member of k is walked, array elements
// are stepped at the element size of the source layout, and the search recurses into the element
// containing pos. For example, with image 8, native 16, sizes 12/24 and pos 20 from the image,
// element 1 matches at 0, giving 16 + 24 = 40.
int32_t PartSearch(int32_t k, int32_t pos, int32_t t, bool fromImage, int depth)
{
    // The object itself is matched before any of its members, even a first member of the same
    // class.
    if (pos == 0 && k == t)
        return 0;
    if (depth > kMaxDepth || k < 0 || k >= kZZnumClasses)
        return -1;
    // The next class's firstMember bounds this class's members, which relies on the sentinel row.
    for (int e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
        int32_t c = ZZmemberTable[e].cls;
        int32_t ip = ZZimagePartPos(e);
        int32_t np = ZZnativePartPos(e);
        if (np < 0 || ip < 0)
            continue;
        int32_t isz = ZZclassTable[c].size;
        int32_t nsz = ZZnativeLayoutOf(c).size;
        int32_t n = ZZmemberTable[e].count > 1 ? ZZmemberTable[e].count : 1;
        int32_t from = fromImage ? ip : np;
        int32_t step = fromImage ? isz : nsz;
        for (int32_t i = 0; i < n; ++i) {
            int32_t lo = from + i * step;
            if (pos < lo || pos >= lo + step)
                continue;
            int32_t r = PartSearch(c, pos - lo, t, fromImage, depth + 1);
            if (r >= 0)
                return (fromImage ? np + i * nsz : ip + i * isz) + r;
        }
    }
    return -1;
}

int32_t CachedSearch(int32_t k, int32_t pos, int32_t t, bool fromImage)
{
    if (pos == 0 && k == t)
        return 0;
    static std::unordered_map<uint64_t, int32_t> cache[2];
    // The key packs pos into the high 32 bits and the low 16 bits of k and t below it.
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(pos)) << 32 |
                   static_cast<uint64_t>(static_cast<uint16_t>(k)) << 16 | static_cast<uint16_t>(t);
    auto& map = cache[fromImage ? 1 : 0];
    auto it = map.find(key);
    if (it != map.end())
        return it->second;
    int32_t r = PartSearch(k, pos, t, fromImage, 0);
    // A miss is not remembered: the layout it needed may be recorded later.
    if (r >= 0)
        map.emplace(key, r);
    return r;
}

} // namespace

int32_t NativePartOf(int32_t k, int32_t pos, int32_t t) { return CachedSearch(k, pos, t, true); }
int32_t ImagePartOf(int32_t k, int32_t pos, int32_t t) { return CachedSearch(k, pos, t, false); }

// ---- AddrIndex ----------------------------------------------------------------------------------

namespace {

// Keys are addresses (of objects in memory, or saved in a file) that come in long ascending runs
// and are looked up in much the order they were added: slots follow the addresses themselves,
// so that neighbouring keys share cache lines. Distinct addresses 8 bytes apart never collide
// within one sweep of the table.
size_t SlotOf(uint64_t key, size_t mask) { return static_cast<size_t>((key >> 3) ^ (key >> 40)) & mask; }

} // namespace

// The capacity is the smallest power of two, at least 16, that is not below twice n; for example,
// n = 100 gives 256. The table never shrinks, and growing reinserts every entry. Key 0 marks an
// empty slot.
void AddrIndex::Reserve(size_t n)
{
    size_t want = 16;
    while (want < n * 2)
        want *= 2;
    if (want <= slots_.size())
        return;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(want, Slot{0, 0});
    used_ = 0;
    shift_ = 64 - __builtin_ctzll(want);
    for (const Slot& e : old)
        if (e.key)
            Put(e.key, e.value);
}

// The capacity at least doubles, from 0 to 16 and from 16 to 32.
void AddrIndex::Grow() { Reserve(slots_.empty() ? 8 : slots_.size()); }

void AddrIndex::Put(uint64_t key, uint32_t value)
{
    // Keeps at most half the slots used, so every probe reaches an empty slot.
    if ((used_ + 1) * 2 > slots_.size())
        Grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
        Slot& e = slots_[i];
        // A duplicate key overwrites its value without taking a new slot.
        if (e.key == key) {
            e.value = value;
            return;
        }
        if (e.key == 0) {
            e = {key, value};
            ++used_;
            return;
        }
    }
}

// Returns UINT32_MAX for an absent key or an empty table. Probing stops at the first empty slot,
// matching Put's linear probe.
uint32_t AddrIndex::Get(uint64_t key) const
{
    if (slots_.empty())
        return UINT32_MAX;
    size_t mask = slots_.size() - 1;
    for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
        const Slot& e = slots_[i];
        if (e.key == key)
            return e.value;
        if (e.key == 0)
            return UINT32_MAX;
    }
}

void AppendDecimal(std::string& out, int64_t v)
{
    char buf[24];
    char* p = buf + sizeof buf;
    // Negating in unsigned arithmetic also handles INT64_MIN. The 24-byte buffer holds its 19
    // digits and the sign.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--p = '-';
    out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

// ---- output -------------------------------------------------------------------------------------

void BindOut::Bytes(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    buffer_.insert(buffer_.end(), b, b + n);
    // Output is written in chunks once 64 KiB has gathered.
    if (buffer_.size() >= 65536)
        Flush();
}

void BindOut::Word(uint32_t v)
{
    uint8_t w[4];
    PutWord(w, v);
    Bytes(w, 4);
}

void BindOut::Header(uint32_t address, int32_t type, int32_t count)
{
    uint8_t h[12];
    PutWord(h, address);
    PutWord(h + 4, static_cast<uint32_t>(type));
    PutWord(h + 8, static_cast<uint32_t>(count));
    Bytes(h, 12);
}

// Formats into a 256-byte stack buffer first. If the result is longer, it formats again into a
// heap string of the reported length, restarting the argument list because the first pass consumed
// it. Formatting errors write nothing.
void BindOut::Printf(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        Bytes(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    Bytes(big.data(), static_cast<size_t>(n));
}

void BindOut::Flush()
{
    if (buffer_.empty())
        return;
    // Binary output goes through ZZfileWrite. ASCII output needs file_ to be a FILE*, and a null
    // file or a short write sets kZZioFailed.
    if (!ascii_) {
        ZZfileWrite(file_, buffer_.data(), static_cast<int>(buffer_.size()));
    } else if (!file_ || fwrite(buffer_.data(), buffer_.size(), 1, static_cast<FILE*>(file_)) != 1) {
        ZZmsgSS(8, "ZZwriteASCII", "outsideControl");
        ZZstatus |= kZZioFailed;
    }
    // The buffer is cleared even after a failed write, so that data is dropped.
    buffer_.clear();
}

// Writes the class rows, an end row carrying the pointer and member totals, the pointer names, and
// then the members with an end marker. Text mode writes one line per item. Binary mode writes
// length-prefixed records with NUL-terminated names.
void WriteTables(BindOut& out, const BindTables& t)
{
    static const char kEnd[] = "ZZendMark";
    if (out.Ascii()) {
        for (const BindClass& c : t.classes)
            out.Printf("%s %d %d %d %d %d %d %d %d %d %d\n", c.name.c_str(), c.start, c.size, c.numPtr, c.selfIndex,
                       c.propIndex, c.stampIndex, c.arrayStart, c.ptrInd, c.firstMember, c.vptrSize);
        out.Printf("%s -1 -1 -1 -1 -1 -1 -1 %d %d 0\n", kEnd, t.totalPtrs, t.totalMembers);
        for (const std::string& n : t.ptrNames)
            out.Printf("%s\n", n.c_str());
        for (const BindMember& m : t.members)
            out.Printf("%d %d %d %s\n", m.cls, m.offset, m.count, m.name.c_str());
        out.Printf("-1 -1 -1 %s\n", kEnd);
        return;
    }
    auto record = [&out](const std::string& name, const int32_t (&w)[12]) {
        // Each class record is the name's length with its NUL, twelve words with slots 9 and 10
        // zero, and then the name.
        out.Word(static_cast<uint32_t>(name.size() + 1));
        for (int32_t v : w)
            out.Word(static_cast<uint32_t>(v));
        out.Bytes(name.c_str(), name.size() + 1);
    };
    for (const BindClass& c : t.classes) {
        const int32_t w[12] = {c.start,    c.size,     c.numPtr,      c.selfIndex, c.propIndex, c.stampIndex,
                               c.arrayStart, c.ptrInd, c.firstMember, 0,           0,           c.vptrSize};
        record(c.name, w);
    }
    const int32_t end[12] = {-1, -1, -1, -1, -1, -1, -1, t.totalPtrs, t.totalMembers, 0, 0, 0};
    record(kEnd, end);
    for (const std::string& n : t.ptrNames) {
        out.Header(0, -1, static_cast<int32_t>(n.size() + 1));
        out.Bytes(n.c_str(), n.size() + 1);
    }
    // With no members, the member section, including its end entry, is left out.
    if (t.totalMembers <= 0)
        return;
    auto entry = [&out](int32_t cls, int32_t offset, int32_t count, const std::string& name) {
        // Each member is a 16-byte block of four words and then its name, each preceded by a
        // header with address 0 and type -1.
        out.Header(0, -1, 16);
        out.Word(static_cast<uint32_t>(cls));
        out.Word(static_cast<uint32_t>(offset));
        out.Word(static_cast<uint32_t>(count));
        out.Word(0);
        out.Header(0, -1, static_cast<int32_t>(name.size() + 1));
        out.Bytes(name.c_str(), name.size() + 1);
    };
    for (const BindMember& m : t.members)
        entry(m.cls, m.offset, m.count, m.name);
    entry(-1, -1, -1, kEnd);
}

} // namespace zzbind
