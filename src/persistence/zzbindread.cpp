// Reading a bind file, binary or ASCII, and binding its records into live objects.
//
// Everything in a file is outside input: documents and local stores sit in a shared directory and
// clipboard data comes from other processes. Every length, count, class index, offset and address
// is checked against the file's own tables and the program's before it is used, and a file that
// fails a check fails the read (result 4) with nothing created. Objects are created only after
// every pointer that the key entries reach has been translated and type-checked, so a failed read
// never leaves half-built objects behind.
//
// Steps: the file's tables; matching its classes to the program's by name; the records into
// memory (converting those of changed classes to the program's layout); the key entries; merging
// part records into their containers; translating saved addresses; creating and filling objects.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "persistence/zzbind.h"
#include "persistence/zzbindint.h"
#include "persistence/zzclass.h"
#include "persistence/zzfactory.h"
#include "persistence/zzfileio.h"
#include "persistence/zzmsg.h"
#include "persistence/zzobj.h"
#include "persistence/zzbindglue.h"
#include "platform/os/cnumbers.h"

namespace zzbind {

namespace {

struct Rec {
    uint32_t address;
    int32_t fileType; // the file's class index, or a basic type
    int32_t type;     // the program's class index, or the basic type
    uint32_t bytes;   // extent in the file
    uint32_t count;   // elements
    uint32_t fileElem;
    size_t data;      // offset of the data in the arena, in the program's layout
    uint32_t length;  // bytes of data
    bool dead;
};

constexpr int32_t kNoClass = -1;

// A translated address: record, element, byte offset inside the element in the program's layout.
struct Target {
    int32_t rec = -1;
    uint32_t elem = 0;
    int32_t offset = 0;
};

class Reader : public ZZptrBinder {
public:
    Reader(void* file, bool ascii) : file_(file), ascii_(ascii) {}
    ~Reader() override { free(line_); }

    // expected (when given): the class names that the key entries must have (null: any class);
    // every key entry must then be given.
    int Run(int count, void** keys, const char** names, std::vector<Built>* built,
            const std::vector<const char*>* expected);

    void FromFile(void** slot, uint32_t saved, int targetType) override;

private:
    // ---- input
    bool Read(void* buffer, int n)
    {
        if (ZZfileRead(file_, buffer, n) != n)
            return false;
        taken_ += static_cast<uint64_t>(n);
        return true;
    }
    bool ReadToArena(uint32_t n);
    bool NextLine();

    // ---- tables
    bool ReadTablesBinary();
    bool ReadTablesAscii();
    bool ReadNameBinary(std::string& name);
    bool CheckTables();
    void MatchClasses();
    bool OwnDataBytes(int32_t fc) const;

    // ---- records
    bool ReadRecordsBinary();
    bool ReadRecordsAscii();
    bool CheckRecordHeader(uint32_t address, int32_t type, int64_t bytes, int64_t count);
    void AddRecord(uint32_t address, int32_t type, uint32_t bytes, uint32_t count, size_t data, uint32_t length);
    bool ReadElementAscii(int32_t fc, uint8_t* image);
    bool ReadTextAscii(uint32_t bytes);
    bool CutShort(uint32_t address, int32_t type);
    bool HoldsNul(uint64_t at);
    bool ParseNumbers(const char* s, size_t length, int64_t* out, int n);
    bool Shuffle(Rec& r);

    // ---- binding
    void AssignKeys(int count);
    bool Merge();
    int32_t MapOffset(int32_t fc, int32_t offset, int32_t inner, int depth) const;
    bool Translate(uint32_t address, Target& t) const;
    bool Resolve(uint32_t address, int32_t targetType, Target& t) const;
    int Check(int count);
    void CheckPointers(int32_t k, int32_t rec, const uint8_t* element, int32_t pos, int32_t elemBase, int depth);
    void Reach(const Target& t);
    bool Create(std::vector<Built>& built);
    void* Address(const Target& t, int32_t targetType) const;
    bool KeysAsExpected(int count, void* const* keys, const std::vector<const char*>& expected) const;

    void* file_;
    bool ascii_;
    char* line_ = nullptr;
    size_t lineCap_ = 0;
    size_t lineLen_ = 0;
    bool held_ = false; // line_ was looked at ahead and is to be read again
    uint64_t taken_ = 0;      // bytes read from the file so far
    uint64_t lineStart_ = 0;  // where line_ starts in the file

    BindTables ft_;
    std::vector<PtrPlace> fplaces_;
    std::vector<PtrPlace> pplaces_;
    std::vector<int32_t> match_;
    std::vector<uint8_t> same_;
    std::vector<int32_t> ptrMap_;
    std::vector<int32_t> newOffset_;

    std::vector<Rec> recs_;
    std::vector<uint8_t> arena_;
    std::vector<int32_t> sorted_; // live records by address, after merging
    AddrIndex exact_;

    std::vector<uint32_t> keyAddress_;
    std::vector<int32_t> keyRec_;
    int assigned_ = 0;

    std::vector<uint8_t> reached_;             // per record: some element of it is reached
    std::vector<int32_t> queue_;               // the reached records, in the order first reached
    std::vector<std::vector<uint8_t>> elems_;  // per reached record, its reached elements
    std::vector<std::pair<int32_t, uint32_t>> pending_; // reached elements, to be checked in turn
    bool ElementReached(const Target& t) const;
    int errors_ = 0;
    std::vector<size_t> firstObject_; // per record, its first entry in objects_
    std::vector<void*> objects_;
    std::vector<int32_t> holders_;    // per entry of objects_, the pointers that resolved to it
};

uint8_t* ArenaAt(std::vector<uint8_t>& arena, size_t at) { return arena.data() + at; }

// ---- input ------------------------------------------------------------------------------------

// Bytes are read in bounded pieces, so that a damaged byte count never makes a large allocation
// ahead of the data that would fill it.
bool Reader::ReadToArena(uint32_t n)
{
    while (n > 0) {
        uint32_t piece = n < 65536 ? n : 65536;
        size_t at = arena_.size();
        arena_.resize(at + piece);
        if (!Read(ArenaAt(arena_, at), static_cast<int>(piece)))
            return false;
        n -= piece;
    }
    return true;
}

bool Reader::NextLine()
{
    if (held_) {
        held_ = false;
        return true;
    }
    FILE* f = static_cast<FILE*>(file_);
    if (!f)
        return false;
    ssize_t n = getline(&line_, &lineCap_, f);
    if (n < 0)
        return false;
    lineStart_ = taken_;
    taken_ += static_cast<uint64_t>(n);
    if (n > 0 && line_[n - 1] == '\n')
        line_[--n] = '\0';
    lineLen_ = static_cast<size_t>(n);
    return true;
}

// Whitespace-separated integers from the start of a line; false unless all n are there.
bool Reader::ParseNumbers(const char* s, size_t length, int64_t* out, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        while (at < length && (s[at] == ' ' || s[at] == '\t'))
            ++at;
        if (at >= length)
            return false;
        char* end = nullptr;
        errno = 0;
        long long v = strtoll(s + at, &end, 10);
        if (end == s + at || errno)
            return false;
        out[i] = v;
        at = static_cast<size_t>(end - s);
        if (at < length && s[at] != ' ' && s[at] != '\t')
            return false;
    }
    return true;
}

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= static_cast<int64_t>(UINT32_MAX); }

// ---- tables -----------------------------------------------------------------------------------

bool Reader::ReadNameBinary(std::string& name)
{
    uint8_t h[12];
    if (!Read(h, 12))
        return false;
    int32_t type = static_cast<int32_t>(GetWord(h + 4));
    int32_t length = static_cast<int32_t>(GetWord(h + 8));
    if (type != -1 || length < 1 || length > kMaxNameLength)
        return false;
    char buf[kMaxNameLength];
    if (!Read(buf, length) || buf[length - 1] != '\0' || strlen(buf) != static_cast<size_t>(length - 1))
        return false;
    name.assign(buf, static_cast<size_t>(length - 1));
    return true;
}

bool Reader::ReadTablesBinary()
{
    for (;;) {
        uint8_t rec[52];
        if (!Read(rec, 52)) {
            ZZmsgD(12, 0);
            return false;
        }
        int32_t w[13];
        for (int i = 0; i < 13; ++i)
            w[i] = static_cast<int32_t>(GetWord(rec + 4 * i));
        char name[kMaxNameLength];
        if (w[0] < 1 || w[0] > kMaxNameLength || !Read(name, w[0]) || name[w[0] - 1] != '\0' ||
            strlen(name) != static_cast<size_t>(w[0] - 1)) {
            ZZmsgD(13, w[0]);
            return false;
        }
        if (w[3] == -1) {
            // The end record. A start of 0 would announce a big-block record, which this program
            // never writes and does not read.
            ft_.totalPtrs = w[8];
            ft_.totalMembers = w[9];
            if (w[1] == 0)
                return false;
            break;
        }
        if (ft_.ClassCount() >= kMaxClasses) {
            ZZmsgD(13, ft_.ClassCount());
            return false;
        }
        ft_.classes.push_back({name, w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[12]});
    }
    if (ft_.totalPtrs < 0 || ft_.totalPtrs > kMaxPointers || ft_.totalMembers < 0 || ft_.totalMembers > kMaxMembers)
        return false;
    ft_.ptrNames.resize(static_cast<size_t>(ft_.totalPtrs));
    for (std::string& n : ft_.ptrNames)
        if (!ReadNameBinary(n)) {
            ZZmsgD(13, 0);
            return false;
        }
    if (ft_.totalMembers == 0)
        return true;
    for (int32_t i = 0; i <= ft_.totalMembers; ++i) {
        uint8_t h[12 + 16];
        if (!Read(h, 28) || static_cast<int32_t>(GetWord(h + 4)) != -1 || GetWord(h + 8) != 16) {
            ZZmsgD(13, i);
            return false;
        }
        BindMember m{static_cast<int32_t>(GetWord(h + 12)), static_cast<int32_t>(GetWord(h + 16)),
                     static_cast<int32_t>(GetWord(h + 20)), {}};
        if (!ReadNameBinary(m.name) || (m.cls < 0) != (i == ft_.totalMembers)) {
            ZZmsgD(13, i);
            return false;
        }
        if (i < ft_.totalMembers)
            ft_.members.push_back(std::move(m));
    }
    return true;
}

bool Reader::ReadTablesAscii()
{
    for (;;) {
        if (!NextLine()) {
            ZZmsg(41);
            return false;
        }
        // The class name is the first word, taken with a bounded width.
        size_t end = 0;
        while (end < lineLen_ && line_[end] != ' ' && line_[end] != '\t')
            ++end;
        int64_t w[10];
        if (end == 0 || end >= static_cast<size_t>(kMaxNameLength) ||
            !ParseNumbers(line_ + end, lineLen_ - end, w, 10))
            return false;
        for (int64_t v : w)
            if (v < INT32_MIN || v > INT32_MAX)
                return false;
        std::string name(line_, end);
        if (w[2] == -1) {
            ft_.totalPtrs = static_cast<int32_t>(w[7]);
            ft_.totalMembers = static_cast<int32_t>(w[8]);
            if (w[0] == 0)
                return false;
            break;
        }
        if (ft_.ClassCount() >= kMaxClasses)
            return false;
        ft_.classes.push_back({name, static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]),
                               static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), static_cast<int32_t>(w[5]),
                               static_cast<int32_t>(w[6]), static_cast<int32_t>(w[7]), static_cast<int32_t>(w[8]),
                               static_cast<int32_t>(w[9])});
    }
    if (ft_.totalPtrs < 0 || ft_.totalPtrs > kMaxPointers || ft_.totalMembers < 0 || ft_.totalMembers > kMaxMembers)
        return false;
    for (int32_t i = 0; i < ft_.totalPtrs; ++i) {
        if (!NextLine()) {
            ZZmsg(41);
            return false;
        }
        size_t end = 0;
        while (end < lineLen_ && line_[end] != ' ' && line_[end] != '\t')
            ++end;
        if (end == 0 || end >= static_cast<size_t>(kMaxNameLength))
            return false;
        ft_.ptrNames.emplace_back(line_, end);
    }
    for (int32_t i = 0;; ++i) {
        if (!NextLine()) {
            ZZmsg(41);
            return false;
        }
        int64_t w[3];
        if (!ParseNumbers(line_, lineLen_, w, 3) || !Fits32(w[0]) || !Fits32(w[1]) || !Fits32(w[2]))
            return false;
        // The name follows the third number after one blank.
        const char* p = line_;
        for (int field = 0; field < 3; ++field) {
            while (*p == ' ' || *p == '\t')
                ++p;
            while (*p && *p != ' ' && *p != '\t')
                ++p;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        size_t n = strcspn(p, " \t");
        if (n == 0 || n >= static_cast<size_t>(kMaxNameLength))
            return false;
        if (w[0] < 0) {
            if (i != ft_.totalMembers)
                return false;
            break;
        }
        if (i >= ft_.totalMembers)
            return false;
        ft_.members.push_back({static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]),
                               std::string(p, n)});
    }
    return true;
}

// The file's tables must describe classes whose pointer blocks and parts lie inside them.
bool Reader::CheckTables()
{
    int32_t n = ft_.ClassCount();
    int64_t ptrs = 0;
    int32_t members = 0;
    for (int32_t k = 0; k < n; ++k) {
        BindClass& c = ft_.classes[static_cast<size_t>(k)];
        if (c.start < 0 || c.numPtr < 0 || c.numPtr > kMaxPointers || c.size < 1 || c.size > kMaxClassSize)
            return false;
        if (c.ptrInd != ptrs || c.firstMember < members || c.firstMember > ft_.totalMembers)
            return false;
        ptrs += c.numPtr;
        members = c.firstMember;
        if (c.arrayStart != -1 && (c.arrayStart < 0 || c.arrayStart >= c.numPtr))
            return false;
        if ((c.selfIndex != -1 && (c.selfIndex < 0 || c.selfIndex >= c.numPtr)) ||
            (c.propIndex != -1 && (c.propIndex < 0 || c.propIndex >= c.numPtr)))
            return false;
        if (c.stampIndex != -1 && (c.stampIndex < 0 || static_cast<int64_t>(c.stampIndex) * 4 + 4 > c.size))
            return false;
        if (c.vptrSize != 0 && c.vptrSize != 4)
            return false;
        int64_t need = static_cast<int64_t>(c.start) + 4 * static_cast<int64_t>(c.numPtr) + (c.stampIndex != -1 ? 4 : 0);
        if (c.size < need) {
            // Written where pointers are narrower than 4 bytes.
            if (!ascii_ || c.numPtr == 0) {
                ZZmsgS(35, c.name.c_str());
                return false;
            }
            while (c.size < need && c.size <= kMaxClassSize)
                c.size += 2 * c.numPtr;
            if (c.size > kMaxClassSize)
                return false;
        }
    }
    if (ptrs != ft_.totalPtrs)
        return false;
    for (int32_t k = 0; k < n; ++k) {
        const BindClass& c = ft_.classes[static_cast<size_t>(k)];
        for (int32_t e = c.firstMember; e < ft_.MemberEnd(k); ++e) {
            const BindMember& m = ft_.members[static_cast<size_t>(e)];
            if (m.cls < 0 || m.cls >= n || m.count < 0 || m.count > kMaxMemberCount)
                return false;
            const BindClass& part = ft_.classes[static_cast<size_t>(m.cls)];
            int64_t pos = static_cast<int64_t>(m.offset) - part.start;
            int64_t extent = static_cast<int64_t>(part.size) * (m.count > 1 ? m.count : 1);
            if (pos < 0 || pos + extent > c.size)
                return false;
        }
    }
    int32_t bad = -1;
    if (!PlacePointers(ft_, fplaces_, &bad))
        return false;
    PlacePointers(ProgramTables(), pplaces_, &bad);
    return true;
}

void Reader::MatchClasses()
{
    const BindTables& pt = ProgramTables();
    int32_t n = ft_.ClassCount();
    match_.assign(static_cast<size_t>(n), kNoClass);
    same_.assign(static_cast<size_t>(n), 0);
    ptrMap_.assign(static_cast<size_t>(ft_.totalPtrs), -1);
    for (int32_t k = 0; k < n; ++k) {
        const BindClass& f = ft_.classes[static_cast<size_t>(k)];
        int32_t p = -1;
        if (k < pt.ClassCount() && pt.classes[static_cast<size_t>(k)].name == f.name)
            p = k;
        else
            p = ZZclassIndexOf(f.name.c_str());
        match_[static_cast<size_t>(k)] = p;
        if (p < 0)
            continue;
        const BindClass& g = pt.classes[static_cast<size_t>(p)];
        bool same = f.numPtr == g.numPtr && f.start == g.start && f.size == g.size && f.selfIndex == g.selfIndex &&
                    f.stampIndex == g.stampIndex;
        for (int32_t j = 0; j < f.numPtr; ++j) {
            const std::string& name = ft_.ptrNames[static_cast<size_t>(f.ptrInd + j)];
            int32_t to = -1;
            if (j < g.numPtr && pt.ptrNames[static_cast<size_t>(g.ptrInd + j)] == name) {
                to = g.ptrInd + j;
            } else {
                same = false;
                for (int32_t i = 0; i < g.numPtr; ++i)
                    if (pt.ptrNames[static_cast<size_t>(g.ptrInd + i)] == name)
                        to = g.ptrInd + i;
            }
            if (to >= 0 && fplaces_[static_cast<size_t>(f.ptrInd + j)].size != pplaces_[static_cast<size_t>(to)].size) {
                to = -1;
                same = false;
            }
            ptrMap_[static_cast<size_t>(f.ptrInd + j)] = to;
        }
        int32_t fe = f.firstMember, fend = ft_.MemberEnd(k);
        int32_t ge = g.firstMember, gend = pt.MemberEnd(p);
        if (fend - fe != gend - ge) {
            same = false;
        } else {
            for (int32_t i = 0; same && i < fend - fe; ++i) {
                const BindMember& a = ft_.members[static_cast<size_t>(fe + i)];
                const BindMember& b = pt.members[static_cast<size_t>(ge + i)];
                same = match_.size() > static_cast<size_t>(a.cls) && a.offset == b.offset && a.count == b.count &&
                       a.name == b.name && ft_.classes[static_cast<size_t>(a.cls)].name == pt.classes[static_cast<size_t>(b.cls)].name;
            }
        }
        same_[static_cast<size_t>(k)] = same ? 1 : 0;
    }
    // Each file member entry gets its offset in the program's layout: the program entry of the
    // matched container with the same part class and the same name.
    newOffset_.assign(ft_.members.size(), -1);
    for (int32_t k = 0; k < n; ++k) {
        int32_t p = match_[static_cast<size_t>(k)];
        if (p < 0)
            continue;
        for (int32_t e = ft_.classes[static_cast<size_t>(k)].firstMember; e < ft_.MemberEnd(k); ++e) {
            const BindMember& m = ft_.members[static_cast<size_t>(e)];
            const std::string& partName = ft_.classes[static_cast<size_t>(m.cls)].name;
            for (int32_t i = pt.classes[static_cast<size_t>(p)].firstMember; i < pt.MemberEnd(p); ++i) {
                const BindMember& q = pt.members[static_cast<size_t>(i)];
                if (q.name == m.name && pt.classes[static_cast<size_t>(q.cls)].name == partName) {
                    newOffset_[static_cast<size_t>(e)] = q.offset;
                    break;
                }
            }
        }
    }
}

// Whether the elements of file class fc carry a data line: some byte of the class lies outside
// its virtual-table word, its pointer block and its parts.
bool Reader::OwnDataBytes(int32_t fc) const
{
    const BindClass& c = ft_.classes[static_cast<size_t>(fc)];
    std::vector<uint8_t> covered(static_cast<size_t>(c.size), 0);
    auto cover = [&covered](int64_t from, int64_t to) {
        for (int64_t i = std::max<int64_t>(from, 0); i < to && i < static_cast<int64_t>(covered.size()); ++i)
            covered[static_cast<size_t>(i)] = 1;
    };
    if (c.vptrSize == 4)
        cover(0, 4);
    int64_t end = c.start;
    for (int32_t j = 0; j < c.numPtr; ++j)
        end += fplaces_[static_cast<size_t>(c.ptrInd + j)].size;
    cover(c.start, end);
    for (int32_t e = c.firstMember; e < ft_.MemberEnd(fc); ++e) {
        const BindMember& m = ft_.members[static_cast<size_t>(e)];
        const BindClass& part = ft_.classes[static_cast<size_t>(m.cls)];
        int64_t pos = static_cast<int64_t>(m.offset) - part.start;
        cover(pos, pos + static_cast<int64_t>(part.size) * (m.count > 1 ? m.count : 1));
    }
    return std::find(covered.begin(), covered.end(), 0) != covered.end();
}

// ---- records ----------------------------------------------------------------------------------

// count < 0 stands for "not in the file" (binary records carry no element count); an ASCII
// header's count must agree with its byte count.
bool Reader::CheckRecordHeader(uint32_t address, int32_t type, int64_t bytes, int64_t count)
{
    if (type >= ft_.ClassCount() || type < kZZtypeChar) {
        ZZmsgD(17, type);
        return false;
    }
    if (address == 0 || bytes < 0 || bytes > kMaxRecordBytes || static_cast<uint64_t>(address) + bytes > UINT32_MAX + 1ull) {
        ZZmsgD(13, static_cast<int>(bytes));
        return false;
    }
    bool ok = true;
    if (type >= 0) {
        int64_t size = ft_.classes[static_cast<size_t>(type)].size;
        ok = bytes > 0 && bytes % size == 0 && (count < 0 || count == bytes / size);
    } else if (type == kZZtypeString) {
        ok = bytes >= 1 && (count < 0 || count == 1);
    } else if (type == kZZtypeArray) {
        ok = bytes == 28 && (count < 0 || count == 1);
    } else if (type == kZZtypePointer || type == kZZtypeInt || type == kZZtypeFloat) {
        ok = bytes % 4 == 0 && (count < 0 || count == bytes / 4);
    } else if (type == kZZtypeChar) {
        ok = count < 0 || count == bytes;
    } else {
        ok = false; // property records are not used by this program
    }
    if (!ok)
        ZZmsgD(13, static_cast<int>(bytes));
    return ok;
}

void Reader::AddRecord(uint32_t address, int32_t type, uint32_t bytes, uint32_t count, size_t data, uint32_t length)
{
    Rec r{};
    r.address = address;
    r.fileType = type;
    r.type = type >= 0 ? match_[static_cast<size_t>(type)] : type;
    r.bytes = bytes;
    r.count = count;
    r.fileElem = type >= 0 ? static_cast<uint32_t>(ft_.classes[static_cast<size_t>(type)].size)
                           : static_cast<uint32_t>(type == kZZtypeString ? bytes : (type == kZZtypeArray ? 28 : (type == kZZtypeChar ? 1 : 4)));
    r.data = data;
    r.length = length;
    r.dead = false;
    if (type == kZZtypeArray) {
        // Element and target types are class indices of the file.
        uint8_t* h = ArenaAt(arena_, data);
        for (int at : {8, 24}) {
            int32_t t = static_cast<int32_t>(GetWord(h + at));
            if (t >= 0)
                PutWord(h + at, static_cast<uint32_t>(t < ft_.ClassCount() ? match_[static_cast<size_t>(t)] : -1));
        }
    }
    recs_.push_back(r);
}

bool Reader::ReadRecordsBinary()
{
    for (;;) {
        uint8_t h[12];
        if (!Read(h, 12))
            return true; // the end of the file ends the records
        uint32_t address = GetWord(h);
        int32_t type = static_cast<int32_t>(GetWord(h + 4));
        int32_t bytes = static_cast<int32_t>(GetWord(h + 8));
        if (bytes < 0)
            return true;
        if (!CheckRecordHeader(address, type, bytes, -1))
            return false;
        size_t at = arena_.size();
        const uint64_t start = taken_;
        if (!ReadToArena(static_cast<uint32_t>(bytes))) {
            ZZmsg(44);
            arena_.resize(at);
            return true;
        }
        if (type >= 0 && match_[static_cast<size_t>(type)] < 0) {
            arena_.resize(at); // a class this program lacks: left out
            continue;
        }
        if (type == kZZtypeString && arena_[at + static_cast<size_t>(bytes) - 1] != 0)
            return false;
        if (type == kZZtypeString)
            if (const void* nul = memchr(ArenaAt(arena_, at), '\0', static_cast<size_t>(bytes) - 1))
                return HoldsNul(start + static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - ArenaAt(arena_, at)));
        uint32_t elem = type >= 0 ? static_cast<uint32_t>(ft_.classes[static_cast<size_t>(type)].size)
                                  : (type == kZZtypeString ? static_cast<uint32_t>(bytes) : (type == kZZtypeChar ? 1u : 4u));
        if (type == kZZtypeArray)
            elem = 28;
        AddRecord(address, type, static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes) / elem, at,
                  static_cast<uint32_t>(bytes));
    }
}

bool Reader::ReadTextAscii(uint32_t bytes)
{
    // A text is its line; one that held line feeds continues on the following lines, which its
    // byte count tells apart from the next record.
    const uint64_t start = lineStart_;
    std::string text(line_, lineLen_);
    while (text.size() + 1 < bytes) {
        if (!NextLine())
            return false;
        text.push_back('\n');
        text.append(line_, lineLen_);
    }
    if (text.size() + 1 != bytes)
        return false;
    if (const void* nul = memchr(text.data(), '\0', text.size()))
        return HoldsNul(start + static_cast<uint64_t>(static_cast<const char*>(nul) - text.data()));
    size_t at = arena_.size();
    arena_.resize(at + bytes);
    memcpy(ArenaAt(arena_, at), text.c_str(), bytes);
    return true;
}

// One element of a class record into image (program layout, already filled from the template).
// False at the end of the file or on a malformed line; errors_ is raised for the latter.
bool Reader::ReadElementAscii(int32_t fc, uint8_t* image)
{
    const BindClass& f = ft_.classes[static_cast<size_t>(fc)];
    int32_t pc = match_[static_cast<size_t>(fc)];
    bool same = same_[static_cast<size_t>(fc)] != 0;
    std::vector<uint8_t> scratch;
    if (f.numPtr > 0) {
        if (!NextLine())
            return false;
        scratch.assign(static_cast<size_t>(f.size), 0);
        const char* s = line_;
        size_t at = 0;
        for (int32_t j = 0; j < f.numPtr; ++j) {
            const PtrPlace& place = fplaces_[static_cast<size_t>(f.ptrInd + j)];
            while (at < lineLen_ && (s[at] == ' ' || s[at] == '\t'))
                ++at;
            char* end = nullptr;
            errno = 0;
            uint8_t* to = scratch.data() + place.offset;
            if (place.kind == 'f') {
                CNumbers numbers;
                float x = strtof(s + at, &end);
                uint32_t raw;
                memcpy(&raw, &x, 4);
                if (place.size >= 4)
                    PutWord(to, raw);
            } else {
                long long v = strtoll(s + at, &end, 10);
                if (errno || !Fits32(v))
                    end = nullptr;
                // Read into a full integer, then narrowed to the pointer's width.
                else if (place.size >= 4)
                    PutWord(to, static_cast<uint32_t>(v));
                else
                    for (int32_t b = 0; b < place.size; ++b)
                        to[b] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b));
            }
            if (!end || end == s + at) {
                ++errors_;
                return false;
            }
            at = static_cast<size_t>(end - s);
        }
    }
    const std::vector<ZZfield>& fields = ProgramFields(pc);
    if (!fields.empty()) {
        if (!NextLine())
            return false;
        if (!ParseDataLine(fields, line_, lineLen_, image)) {
            ++errors_;
            return false;
        }
    } else if (int32_t unstored = ProgramUnstoredFields(pc); unstored > 0 && NextLine()) {
        // Older files wrote a data line for a class whose members are all marked as not stored
        // (the event handler's Closing): a line of exactly that many numbers is one, and is
        // passed over; any other line belongs to what follows.
        std::vector<int64_t> numbers(static_cast<size_t>(unstored) + 1);
        held_ = !ParseNumbers(line_, lineLen_, numbers.data(), unstored) ||
                ParseNumbers(line_, lineLen_, numbers.data(), unstored + 1);
    }
    const BindClass& g = ProgramTables().classes[static_cast<size_t>(pc)];
    for (int32_t j = 0; j < f.numPtr; ++j) {
        int32_t to = same ? g.ptrInd + j : ptrMap_[static_cast<size_t>(f.ptrInd + j)];
        if (to < 0)
            continue;
        const PtrPlace& from = fplaces_[static_cast<size_t>(f.ptrInd + j)];
        memcpy(image + pplaces_[static_cast<size_t>(to)].offset, scratch.data() + from.offset, static_cast<size_t>(from.size));
    }
    return true;
}

// A text file that ends before its end line was cut short (by a full disk or a crash while it was
// saved): whatever was read is incomplete, and the read fails rather than hand out a graph with
// parts missing.
bool Reader::CutShort(uint32_t address, int32_t type)
{
    ZZmsgSD(12, ZZobjArg(reinterpret_cast<void*>(static_cast<uintptr_t>(address))), type);
    ++errors_;
    return false;
}

// The fault of the last read, told in words (ZZreadFault).
std::string gFaultWhat;
int64_t gFaultAt = -1;

// A text that holds a NUL byte before its end: in memory it would end there, and what follows
// would be lost at the next save. The read fails, naming the byte.
bool Reader::HoldsNul(uint64_t at)
{
    gFaultWhat = "a NUL byte, which no text of this program may hold";
    gFaultAt = static_cast<int64_t>(at);
    ++errors_;
    return false;
}

bool Reader::ReadRecordsAscii()
{
    for (;;) {
        if (!NextLine())
            return CutShort(0, kNoClass);
        int64_t h[4];
        if (!ParseNumbers(line_, lineLen_, h, 4) || h[0] < 0 || h[0] > UINT32_MAX || !Fits32(h[1]) || !Fits32(h[2]) ||
            !Fits32(h[3]))
            return false;
        uint32_t address = static_cast<uint32_t>(h[0]);
        int32_t type = static_cast<int32_t>(h[1]);
        int64_t bytes = static_cast<int32_t>(h[2]);
        int64_t count = static_cast<int32_t>(h[3]);
        if (bytes < 0)
            return true;
        if (count < 0 || !CheckRecordHeader(address, type, bytes, count))
            return false;
        size_t at = arena_.size();
        bool complete = true;
        if (type >= 0) {
            int32_t pc = match_[static_cast<size_t>(type)];
            if (pc < 0) {
                // A class this program lacks: its lines are skipped, as many as its elements have.
                const BindClass& f = ft_.classes[static_cast<size_t>(type)];
                int lines = (f.numPtr > 0 ? 1 : 0) + (OwnDataBytes(type) ? 1 : 0);
                if (lines == 0)
                    return false;
                for (int64_t i = 0; complete && i < count * lines; ++i)
                    complete = NextLine();
                if (!complete)
                    return CutShort(address, type);
                continue;
            }
            const std::vector<uint8_t>& tmpl = TemplateImage(pc);
            for (int64_t i = 0; complete && i < count; ++i) {
                size_t el = arena_.size();
                arena_.insert(arena_.end(), tmpl.begin(), tmpl.end());
                int before = errors_;
                complete = ReadElementAscii(type, ArenaAt(arena_, el));
                if (!complete && errors_ != before)
                    return false;
            }
            if (!complete)
                return CutShort(address, type);
            // The length is what was read, counted in full width: a program class much larger than
            // the file's must not wrap it.
            if (arena_.size() - at > UINT32_MAX)
                return false;
            AddRecord(address, type, static_cast<uint32_t>(bytes), static_cast<uint32_t>(count), at,
                      static_cast<uint32_t>(arena_.size() - at));
            continue;
        }
        if (type == kZZtypeString) {
            if (!NextLine())
                return CutShort(address, type);
            if (!ReadTextAscii(static_cast<uint32_t>(bytes)))
                return false;
        } else if (type == kZZtypeArray) {
            int64_t w[7];
            if (!NextLine())
                return CutShort(address, type);
            if (!ParseNumbers(line_, lineLen_, w, 7))
                return false;
            // The line has the target type ahead of the data address; the header has them the
            // other way round.
            const int64_t order[7] = {w[0], w[1], w[2], w[3], w[4], w[6], w[5]};
            arena_.resize(at + 28);
            for (int i = 0; i < 7; ++i) {
                if (!Fits32(order[i]))
                    return false;
                PutWord(ArenaAt(arena_, at + 4 * static_cast<size_t>(i)), static_cast<uint32_t>(order[i]));
            }
        } else {
            uint32_t width = type == kZZtypeChar ? 1 : 4;
            for (int64_t i = 0; i < count; ++i) {
                if (!NextLine())
                    return CutShort(address, type);
                size_t el = arena_.size();
                arena_.resize(el + width);
                if (type == kZZtypeFloat) {
                    CNumbers numbers;
                    char* end = nullptr;
                    float x = strtof(line_, &end);
                    if (end == line_)
                        return false;
                    uint32_t raw;
                    memcpy(&raw, &x, 4);
                    PutWord(ArenaAt(arena_, el), raw);
                    continue;
                }
                int64_t v;
                if (!ParseNumbers(line_, lineLen_, &v, 1) || !Fits32(v))
                    return false;
                if (width == 1)
                    arena_[el] = static_cast<uint8_t>(v);
                else
                    PutWord(ArenaAt(arena_, el), static_cast<uint32_t>(v));
            }
        }
        AddRecord(address, type, static_cast<uint32_t>(bytes), static_cast<uint32_t>(count), at,
                  static_cast<uint32_t>(arena_.size() - at));
    }
}

// A binary record of a class whose layout changed: each element is rebuilt in the program's
// layout, the bytes ahead of and behind the pointer block copied as they lie and each pointer
// moved to the program pointer of the same name.
bool Reader::Shuffle(Rec& r)
{
    const BindClass& f = ft_.classes[static_cast<size_t>(r.fileType)];
    const BindClass& g = ProgramTables().classes[static_cast<size_t>(r.type)];
    // A record of many small file elements of a class that is larger here must still have a
    // length that a record can hold.
    if (static_cast<uint64_t>(r.count) * static_cast<uint64_t>(g.size) > UINT32_MAX)
        return false;
    size_t out = arena_.size();
    arena_.resize(out + static_cast<size_t>(r.count) * static_cast<size_t>(g.size), 0);
    int32_t fend = f.start, gend = g.start;
    for (int32_t j = 0; j < f.numPtr; ++j)
        fend += fplaces_[static_cast<size_t>(f.ptrInd + j)].size;
    for (int32_t j = 0; j < g.numPtr; ++j)
        gend += pplaces_[static_cast<size_t>(g.ptrInd + j)].size;
    for (uint32_t e = 0; e < r.count; ++e) {
        const uint8_t* from = ArenaAt(arena_, r.data + static_cast<size_t>(e) * f.size);
        uint8_t* to = ArenaAt(arena_, out + static_cast<size_t>(e) * g.size);
        memcpy(to, from, static_cast<size_t>(std::min(f.start, g.start)));
        for (int32_t a = fend, b = gend; a < f.size && b < g.size; ++a, ++b)
            to[b] = from[a];
        for (int32_t j = 0; j < f.numPtr; ++j) {
            int32_t p = ptrMap_[static_cast<size_t>(f.ptrInd + j)];
            if (p < 0)
                continue;
            const PtrPlace& src = fplaces_[static_cast<size_t>(f.ptrInd + j)];
            memcpy(to + pplaces_[static_cast<size_t>(p)].offset, from + src.offset, static_cast<size_t>(src.size));
        }
    }
    r.data = out;
    r.length = r.count * static_cast<uint32_t>(g.size);
    return true;
}

// ---- key entries, merging, translation ------------------------------------------------------------

void Reader::AssignKeys(int count)
{
    keyAddress_.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    keyRec_.assign(keyAddress_.size(), -1);
    int i = 0;
    bool behindHeader = false;
    for (size_t r = 0; r < recs_.size() && i < count; ++r) {
        const Rec& rec = recs_[r];
        keyAddress_[static_cast<size_t>(i)] = rec.address;
        keyRec_[static_cast<size_t>(i)] = static_cast<int32_t>(r);
        bool moves = rec.type >= 0 || (rec.type <= kZZtypePointer && rec.type >= kZZtypeChar);
        if (moves && !behindHeader)
            ++i;
        behindHeader = rec.type == kZZtypeArray;
    }
    assigned_ = i;
}

int32_t Reader::MapOffset(int32_t fc, int32_t offset, int32_t inner, int depth) const
{
    if (same_[static_cast<size_t>(fc)] || inner == fc)
        return offset;
    if (depth > 32)
        return -1;
    const BindTables& pt = ProgramTables();
    const BindClass& c = ft_.classes[static_cast<size_t>(fc)];
    for (int32_t e = c.firstMember; e < ft_.MemberEnd(fc); ++e) {
        const BindMember& m = ft_.members[static_cast<size_t>(e)];
        if (inner >= 0 && m.cls != inner)
            continue;
        int32_t pos = m.offset - ft_.classes[static_cast<size_t>(m.cls)].start;
        int32_t pc = match_[static_cast<size_t>(m.cls)];
        if (pos == offset && newOffset_[static_cast<size_t>(e)] >= 0 && pc >= 0)
            return newOffset_[static_cast<size_t>(e)] - pt.classes[static_cast<size_t>(pc)].start;
    }
    for (int32_t e = c.firstMember; e < ft_.MemberEnd(fc); ++e) {
        const BindMember& m = ft_.members[static_cast<size_t>(e)];
        const BindClass& part = ft_.classes[static_cast<size_t>(m.cls)];
        int32_t pos = m.offset - part.start;
        int32_t n = m.count > 1 ? m.count : 1;
        int32_t pc = match_[static_cast<size_t>(m.cls)];
        if (offset < pos || offset >= pos + part.size * n || pc < 0 || newOffset_[static_cast<size_t>(e)] < 0)
            continue;
        int32_t element = (offset - pos) / part.size;
        int32_t r = MapOffset(m.cls, (offset - pos) % part.size, inner, depth + 1);
        if (r >= 0) {
            const BindClass& pp = pt.classes[static_cast<size_t>(pc)];
            return r + element * pp.size + newOffset_[static_cast<size_t>(e)] - pp.start;
        }
    }
    return -1;
}

// Sorts the records by address (the longer first), drops duplicates (the later of two records
// of one type with the same address and byte count wins: a key entry and its full record) and
// copies every record that lies inside another into the innermost one that holds it. A base of
// the same size as its class (an oval's solid-rectangle base) is a part, not a duplicate: it is
// merged into the record of the class, which comes first.
bool Reader::Merge()
{
    const BindTables& pt = ProgramTables();
    // Sort keys side by side with the record numbers; records arrive mostly in address order.
    struct Key {
        uint32_t address;
        uint32_t bytes;
        int32_t index;
        bool operator<(const Key& o) const
        {
            if (address != o.address)
                return address < o.address;
            if (bytes != o.bytes)
                return bytes > o.bytes;
            return index < o.index;
        }
    };
    std::vector<Key> keys;
    keys.reserve(recs_.size());
    for (size_t i = 0; i < recs_.size(); ++i)
        keys.push_back({recs_[i].address, recs_[i].bytes, static_cast<int32_t>(i)});
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    std::vector<int32_t> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.index);
    std::vector<int32_t> live;
    live.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Rec& r = recs_[static_cast<size_t>(order[i])];
        if (i + 1 < order.size()) {
            const Rec& next = recs_[static_cast<size_t>(order[i + 1])];
            if (next.address == r.address && next.bytes == r.bytes && next.fileType == r.fileType) {
                recs_[static_cast<size_t>(order[i])].dead = true;
                continue;
            }
        }
        live.push_back(order[i]);
    }
    std::vector<int32_t> parent(recs_.size(), -1);
    std::vector<int32_t> open;
    auto end = [this](int32_t i) {
        return static_cast<uint64_t>(recs_[static_cast<size_t>(i)].address) + recs_[static_cast<size_t>(i)].bytes;
    };
    for (int32_t i : live) {
        const Rec& r = recs_[static_cast<size_t>(i)];
        while (!open.empty() && r.address >= end(open.back()))
            open.pop_back();
        if (!open.empty()) {
            if (end(i) > end(open.back()))
                return false; // records that overlap without one holding the other
            parent[static_cast<size_t>(i)] = open.back();
        }
        open.push_back(i);
    }
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        int32_t i = *it;
        int32_t c = parent[static_cast<size_t>(i)];
        if (c < 0)
            continue;
        Rec& in = recs_[static_cast<size_t>(i)];
        Rec& cont = recs_[static_cast<size_t>(c)];
        if (in.type < 0 || cont.type < 0)
            return false;
        uint32_t offset = in.address - cont.address;
        uint32_t element = offset / cont.fileElem;
        int32_t mapped = MapOffset(cont.fileType, static_cast<int32_t>(offset % cont.fileElem), in.fileType, 0);
        int32_t csize = pt.classes[static_cast<size_t>(cont.type)].size;
        int32_t isize = pt.classes[static_cast<size_t>(in.type)].size;
        if (mapped < 0 || static_cast<int64_t>(mapped) + static_cast<int64_t>(in.length) > csize) {
            ZZstatus |= kZZbadData;
            ZZmsgDDD(1, in.fileType, static_cast<int>(offset % cont.fileElem), cont.fileType);
            return false;
        }
        const std::vector<uint8_t>& mask = CopyMask(in.type);
        uint8_t* to = ArenaAt(arena_, cont.data + static_cast<size_t>(element) * csize + static_cast<size_t>(mapped));
        const uint8_t* from = ArenaAt(arena_, in.data);
        for (uint32_t b = 0; b < in.length; ++b)
            if (mask[b % static_cast<uint32_t>(isize)])
                to[b] = from[b];
        in.dead = true;
    }
    for (int32_t i : live)
        if (!recs_[static_cast<size_t>(i)].dead)
            sorted_.push_back(i);
    exact_.Reserve(sorted_.size());
    for (int32_t i : sorted_)
        exact_.Put(recs_[static_cast<size_t>(i)].address, static_cast<uint32_t>(i));
    return true;
}

bool Reader::Translate(uint32_t address, Target& t) const
{
    uint32_t hit = exact_.Get(address);
    if (hit != UINT32_MAX) {
        t = {static_cast<int32_t>(hit), 0, 0};
        return true;
    }
    auto it = std::upper_bound(sorted_.begin(), sorted_.end(), address, [this](uint32_t a, int32_t i) {
        return a < recs_[static_cast<size_t>(i)].address;
    });
    if (it == sorted_.begin())
        return false;
    const Rec& r = recs_[static_cast<size_t>(*(it - 1))];
    uint32_t offset = address - r.address;
    if (offset >= r.bytes)
        return false;
    t.rec = *(it - 1);
    if (r.type == kZZtypeString) {
        t.elem = 0;
        t.offset = static_cast<int32_t>(offset);
        return true;
    }
    if (r.type < 0)
        return false;
    t.elem = offset / r.fileElem;
    uint32_t inner = offset % r.fileElem;
    t.offset = inner == 0 ? 0 : MapOffset(r.fileType, static_cast<int32_t>(inner), -1, 0);
    return t.offset >= 0;
}

// A translated address that designates something of the pointer's target type: a part of that
// class, the start of a text, or an array header.
bool Reader::Resolve(uint32_t address, int32_t targetType, Target& t) const
{
    if (!Translate(address, t))
        return false;
    const Rec& r = recs_[static_cast<size_t>(t.rec)];
    if (targetType >= 0)
        return r.type >= 0 && NativePartOf(r.type, t.offset, targetType) >= 0;
    // A text is owned by the one pointer that holds it and freed through it: only its start will do.
    if (targetType == kZZtypeString)
        return r.type == kZZtypeString && t.offset == 0;
    if (targetType == kZZtypeArray)
        return r.type == kZZtypeArray && t.offset == 0;
    return false;
}

bool Reader::ElementReached(const Target& t) const
{
    const size_t ri = static_cast<size_t>(t.rec);
    if (!reached_[ri])
        return false;
    const uint32_t e = recs_[ri].type >= 0 ? t.elem : 0;
    return e < elems_[ri].size() && elems_[ri][e] != 0;
}

void Reader::Reach(const Target& t)
{
    const size_t ri = static_cast<size_t>(t.rec);
    const Rec& r = recs_[ri];
    if (!reached_[ri]) {
        reached_[ri] = 1;
        queue_.push_back(t.rec);
        elems_[ri].assign(r.type >= 0 ? r.count : 1, 0);
    }
    // Only the elements that something reaches become objects: an element of a record that
    // nothing points to would belong to no one.
    const uint32_t e = r.type >= 0 ? t.elem : 0;
    if (e < elems_[ri].size() && !elems_[ri][e]) {
        elems_[ri][e] = 1;
        pending_.push_back({t.rec, e});
    }
}

void Reader::CheckPointers(int32_t k, int32_t rec, const uint8_t* element, int32_t pos, int32_t elemBase, int depth)
{
    if (depth > 32)
        return;
    const ZZclassRec& c = ZZclassTable[k];
    for (int32_t j = 0; j < c.numPtr; ++j) {
        int32_t at = pos + c.start + 4 * j;
        uint32_t saved = GetWord(element + at);
        if (!saved)
            continue;
        int32_t targetType = ZZptrTargetTable[c.ptrInd + j];
        Target t;
        if (!Resolve(saved, targetType, t)) {
            ZZmsgSSD(0, ZZclassTable[recs_[static_cast<size_t>(rec)].type].name,
                     ZZobjArg(reinterpret_cast<void*>(static_cast<uintptr_t>(saved))), elemBase + at);
            ++errors_;
            continue;
        }
        Reach(t);
    }
    for (int e = c.firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
        const ZZmemberRec& m = ZZmemberTable[e];
        int32_t n = m.count > 1 ? m.count : 1;
        for (int32_t i = 0; i < n; ++i)
            CheckPointers(m.cls, rec, element, pos + ZZimagePartPos(e) + i * ZZclassTable[m.cls].size, elemBase, depth + 1);
    }
}

// Every record that the key entries reach is checked, its pointers translated and typed; only
// reached records become objects. Answers the number of failures.
int Reader::Check(int count)
{
    reached_.assign(recs_.size(), 0);
    elems_.assign(recs_.size(), {});
    int keyErrors = 0;
    for (int i = 0; i < assigned_; ++i) {
        Target t;
        const Rec& key = recs_[static_cast<size_t>(keyRec_[static_cast<size_t>(i)])];
        int32_t type = key.type;
        if (type < kZZtypeArray) {
            continue; // a basic key entry other than a text or an array is returned as null
        }
        if (!Resolve(keyAddress_[static_cast<size_t>(i)], type, t)) {
            ++keyErrors;
            continue;
        }
        Reach(t);
    }
    if (keyErrors)
        ZZmsgD(22, keyErrors);
    // Without key entries the whole file is still bound, so that its damage is found.
    if (count <= 0)
        for (int32_t i : sorted_)
            for (uint32_t e = 0; e < (recs_[static_cast<size_t>(i)].type >= 0 ? recs_[static_cast<size_t>(i)].count : 1u); ++e)
                Reach({i, e, 0});
    for (size_t q = 0; q < pending_.size(); ++q) {
        const auto [ri, elem] = pending_[q];
        const Rec& r = recs_[static_cast<size_t>(ri)];
        const uint8_t* data = ArenaAt(arena_, r.data);
        if (r.type >= 0) {
            int32_t size = ZZclassTable[r.type].size;
            CheckPointers(r.type, ri, data + static_cast<size_t>(elem) * size, 0, 0, 0);
            continue;
        }
        if (r.type != kZZtypeArray)
            continue;
        int32_t slots = static_cast<int32_t>(GetWord(data));
        int32_t last = static_cast<int32_t>(GetWord(data + 4));
        int32_t elemType = static_cast<int32_t>(GetWord(data + 8));
        int32_t elemSize = static_cast<int32_t>(GetWord(data + 12));
        uint32_t dataAddress = GetWord(data + 20);
        int32_t target = static_cast<int32_t>(GetWord(data + 24));
        Target d;
        bool ok = slots >= 0 && last >= -1 && last <= slots && elemType == kZZtypePointer && elemSize == 4 &&
                  (target >= 0 || target == -1 || target == -2) && target < kZZnumClasses && Translate(dataAddress, d) &&
                  d.offset == 0 && d.elem == 0 && recs_[static_cast<size_t>(d.rec)].type == kZZtypePointer &&
                  recs_[static_cast<size_t>(d.rec)].address == dataAddress &&
                  static_cast<uint64_t>(recs_[static_cast<size_t>(d.rec)].length) == 4 * static_cast<uint64_t>(slots);
        if (!ok) {
            ZZmsgSSD(0, "ZZarray", ZZobjArg(reinterpret_cast<void*>(static_cast<uintptr_t>(dataAddress))), 20);
            ++errors_;
            continue;
        }
        // The slot block holds exactly the header's slots (compared in 64 bits: a slot count near
        // 2^30 must not wrap to the block's length), so the loop reads only bytes that are there.
        Reach(d);
        const uint8_t* slotData = ArenaAt(arena_, recs_[static_cast<size_t>(d.rec)].data);
        for (int32_t i = 0; i < slots; ++i) {
            uint32_t saved = GetWord(slotData + 4 * i);
            Target t;
            if (!saved)
                continue;
            if (target < 0 || !Resolve(saved, target, t)) {
                ZZmsgSSD(0, "ZZarray", ZZobjArg(reinterpret_cast<void*>(static_cast<uintptr_t>(saved))), 4 * i);
                ++errors_;
                continue;
            }
            Reach(t);
        }
    }
    return keyErrors + errors_;
}

// ---- creating the objects -------------------------------------------------------------------------

void* Reader::Address(const Target& t, int32_t targetType) const
{
    const Rec& r = recs_[static_cast<size_t>(t.rec)];
    void* base = objects_[firstObject_[static_cast<size_t>(t.rec)] + t.elem];
    if (r.type == kZZtypeString)
        return static_cast<char*>(base) + t.offset;
    if (r.type < 0)
        return base;
    return static_cast<char*>(base) + NativePartOf(r.type, t.offset, targetType);
}

void Reader::FromFile(void** slot, uint32_t saved, int targetType)
{
    Target t;
    if (Resolve(saved, targetType, t) && ElementReached(t)) {
        *slot = Address(t, targetType);
        const size_t at = firstObject_[static_cast<size_t>(t.rec)] + t.elem;
        if (*slot == objects_[at])
            ++holders_[at];
    }
}

bool Reader::Create(std::vector<Built>& built)
{
    firstObject_.assign(recs_.size(), SIZE_MAX);
    for (int32_t ri : queue_) {
        const Rec& r = recs_[static_cast<size_t>(ri)];
        firstObject_[static_cast<size_t>(ri)] = objects_.size();
        if (r.type >= 0) {
            for (uint32_t e = 0; e < r.count; ++e) {
                if (!elems_[static_cast<size_t>(ri)][e]) {
                    objects_.push_back(nullptr);
                    continue;
                }
                void* o = ZZconstruct(r.type);
                if (!o)
                    return false;
                objects_.push_back(o);
                built.push_back({r.type, o});
            }
        } else if (r.type == kZZtypeString) {
            void* text = ZZcalloc(r.length, 1);
            if (!text)
                return false;
            memcpy(text, ArenaAt(arena_, r.data), r.length);
            objects_.push_back(text);
            built.push_back({kZZtypeString, text});
        } else if (r.type == kZZtypeArray) {
            const uint8_t* h = ArenaAt(arena_, r.data);
            void* a = ArrayMake(static_cast<int32_t>(GetWord(h)), static_cast<int32_t>(GetWord(h + 4)),
                                     static_cast<int32_t>(GetWord(h + 8)), static_cast<int32_t>(GetWord(h + 16)),
                                     static_cast<int32_t>(GetWord(h + 24)));
            if (!a)
                return false;
            objects_.push_back(a);
            built.push_back({kZZtypeArray, a});
        } else {
            objects_.push_back(nullptr);
        }
    }
    // Every object exists: fill them, relocating each pointer.
    holders_.assign(objects_.size(), 0);
    for (int32_t ri : queue_) {
        const Rec& r = recs_[static_cast<size_t>(ri)];
        size_t first = firstObject_[static_cast<size_t>(ri)];
        if (r.type >= 0) {
            int32_t size = ZZclassTable[r.type].size;
            for (uint32_t e = 0; e < r.count; ++e)
                if (objects_[first + e] != nullptr &&
                    !ZZdecodeImage(r.type, objects_[first + e], ArenaAt(arena_, r.data + static_cast<size_t>(e) * size), size,
                                   *this))
                    return false;
        } else if (r.type == kZZtypeArray) {
            const uint8_t* h = ArenaAt(arena_, r.data);
            void* a = objects_[first];
            ArrayInfo info = ArrayInfoOf(a);
            Target d;
            Translate(GetWord(h + 20), d);
            const uint8_t* slots = ArenaAt(arena_, recs_[static_cast<size_t>(d.rec)].data);
            for (int32_t i = 0; i < info.slots; ++i) {
                uint32_t saved = GetWord(slots + 4 * i);
                void* p = nullptr;
                if (saved)
                    FromFile(&p, saved, info.target);
                ArraySetSlot(a, i, p);
            }
        }
    }
    // A counted object is held by the pointers that reach it here; one that nothing in the graph
    // holds is the caller's (a key entry).
    for (int32_t ri : queue_) {
        const Rec& r = recs_[static_cast<size_t>(ri)];
        const ZZclassOps* ops = r.type >= 0 ? ZZclassOpsOf(r.type) : nullptr;
        if (ops == nullptr || ops->refCount == nullptr)
            continue;
        size_t first = firstObject_[static_cast<size_t>(ri)];
        for (uint32_t e = 0; e < r.count; ++e)
            if (objects_[first + e] != nullptr)
                *ops->refCount(objects_[first + e]) = std::max<int32_t>(holders_[first + e], 1);
    }
    return true;
}

int Reader::Run(int count, void** keys, const char** names, std::vector<Built>* built,
                const std::vector<const char*>* expected)
{
    for (int i = 0; i < count; ++i) {
        keys[i] = nullptr;
        if (names)
            names[i] = nullptr;
    }
    if (!file_) {
        ZZmsgS(0, "outsideControl");
        return 2;
    }
    if (ZZnTbType != 9 || ZZpTbType != 1) {
        ZZmsgDD(5, ZZnTbType, ZZpTbType);
        return 4;
    }
    if (!(ascii_ ? ReadTablesAscii() : ReadTablesBinary()) || !CheckTables())
        return 4;
    MatchClasses();
    if (!(ascii_ ? ReadRecordsAscii() : ReadRecordsBinary()))
        return 4;
    if (recs_.empty())
        return 4;
    AssignKeys(count);
    if (!ascii_)
        for (Rec& r : recs_)
            if (r.type >= 0 && !same_[static_cast<size_t>(r.fileType)] && !Shuffle(r))
                return 4;
    if (!Merge())
        return 4;
    int errors = Check(count);
    if (errors) {
        ZZmsgD(11, errors);
        return 4;
    }
    std::vector<Built> made;
    if (!Create(made)) {
        ZZmsgS(1, "ZZreadBind()");
        FreeBuilt(made);
        return 4;
    }
    for (int i = 0; i < assigned_; ++i) {
        const Rec& key = recs_[static_cast<size_t>(keyRec_[static_cast<size_t>(i)])];
        Target t;
        if (key.type < kZZtypeArray || !Resolve(keyAddress_[static_cast<size_t>(i)], key.type, t))
            continue;
        keys[i] = Address(t, key.type);
        if (names && key.type >= 0)
            names[i] = ZZclassTable[key.type].name;
    }
    if (expected && !KeysAsExpected(count, keys, *expected)) {
        for (int i = 0; i < count; ++i) {
            keys[i] = nullptr;
            if (names)
                names[i] = nullptr;
        }
        FreeBuilt(made);
        return 4;
    }
    if (built)
        *built = std::move(made);
    return 0;
}

// Every key entry was given, and each one whose class the caller named is of exactly that class.
bool Reader::KeysAsExpected(int count, void* const* keys, const std::vector<const char*>& expected) const
{
    for (int i = 0; i < count; ++i) {
        if (!keys[i])
            return false;
        const char* want = static_cast<size_t>(i) < expected.size() ? expected[static_cast<size_t>(i)] : nullptr;
        if (!want)
            continue;
        const int32_t type = recs_[static_cast<size_t>(keyRec_[static_cast<size_t>(i)])].type;
        if (type < 0 || strcmp(ZZclassTable[type].name, want) != 0)
            return false;
    }
    return true;
}

} // namespace

int ReadBind(void* file, int count, void** keys, const char** names, std::vector<Built>* built,
             const std::vector<const char*>* expected)
{
    ZZstartUp();
    gFaultWhat.clear();
    gFaultAt = -1;
    Reader reader(file, ZZasciiFlag != 0);
    return reader.Run(count, keys, names, built, expected);
}

namespace {

void ClearPointers(int32_t k, char* object, int depth)
{
    if (depth > 32 || !object)
        return;
    for (int32_t j = 0; j < ZZclassTable[k].numPtr; ++j)
        *ZZnativePtrSlot(object, k, j) = nullptr;
    for (int e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
        const ZZmemberRec& m = ZZmemberTable[e];
        char* part = static_cast<char*>(ZZpartAddress(object, e));
        int32_t n = m.count > 1 ? m.count : 1;
        for (int32_t i = 0; part && i < n; ++i)
            ClearPointers(m.cls, part + i * ZZnativeLayoutOf(m.cls).size, depth + 1);
    }
}

} // namespace

void FreeBuilt(std::vector<Built>& built)
{
    for (const Built& b : built) {
        if (b.type >= 0)
            ClearPointers(b.type, static_cast<char*>(b.object), 0);
        else if (b.type == kZZtypeArray)
            for (int32_t i = 0; i < ArrayInfoOf(b.object).slots; ++i)
                ArraySetSlot(b.object, i, nullptr);
    }
    for (const Built& b : built) {
        if (b.type >= 0)
            Destroy(b.type, b.object);
        else if (b.type == kZZtypeString)
            ZZfree(b.object);
        else if (b.type == kZZtypeArray)
            ArrayDrop(b.object);
    }
    built.clear();
}

} // namespace zzbind

ZZreadFaultText ZZreadFault() { return {zzbind::gFaultWhat.c_str(), zzbind::gFaultAt}; }
