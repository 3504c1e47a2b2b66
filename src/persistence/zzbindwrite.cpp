// Writing a graph into a bind file, binary (memory images) or ASCII (lines).
#include <cstring>
#include <unordered_map>

#include "persistence/zzbind.h"
#include "persistence/zzbindint.h"
#include "persistence/zzclass.h"
#include "persistence/zzfactory.h"
#include "persistence/zzfileio.h"
#include "persistence/zzmsg.h"
#include "persistence/zzbindglue.h"

namespace zzbind {

namespace {

// Adds 7 and clears the low three bits, so every size is rounded up to a multiple of 8 and then
// narrowed to 32 bits. For example, 13 becomes 16, 16 stays 16, and 0 stays 0.
uint32_t Round8(uint64_t n) { return static_cast<uint32_t>((n + 7) & ~uint64_t{7}); }

// The registered file: the first record written to a stream registers it and writes its tables;
// ZZcloseFile writes the end record and forgets it.
struct OpenFile {
    void* file = nullptr;
    bool ascii = false;
    std::string name;
    // Carried from one SaveGraph call to the next on the same stream, so records written by a
    // later call never reuse the addresses of earlier ones.
    uint32_t nextAddress = kFirstSaveAddress;
};
// Only one stream is registered at a time. A SaveGraph call on any other stream replaces it,
// restarts the addresses and writes the tables again.
OpenFile gOpen;

struct Entry {
    void* object;
    int32_t k;           // class index, or -1 for a text
    uint32_t address;    // save-time address
    // Index into entries_ of the containing entry. Such an entry gets no range of its own and
    // takes its address from the container.
    int32_t container;   // the saved object that embeds this one, or -1
    int32_t position;    // image position inside the container
};

// Embedded (not inherited) parts of a class at any depth: an object reached on its own through a
// pointer may lie inside another saved object, and then shares its address range.
struct Embedded {
    int32_t nativePos;
    int32_t imagePos;
    int32_t cls;
};

// Walks the member entries of class k, from its firstMember to the next class's firstMember, and
// descends into every part whose native offset is recorded. np and ip are the part's positions
// relative to the outermost object. A member with count greater than 1 is an array of that many
// elements. For example, with a native part position of 16 and an element size of 24, element 2
// lies at np+64. Only entries with count greater than 0 are listed, but base parts (count 0) are
// still descended. The depth cap ends recursion over self-referring tables.
void CollectEmbedded(int32_t k, int32_t np, int32_t ip, int depth, std::vector<Embedded>& out)
{
    if (depth > 32)
        return;
    for (int e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
        const ZZmemberRec& m = ZZmemberTable[e];
        int32_t pnp = ZZnativePartPos(e);
        if (pnp < 0)
            continue;
        int32_t n = m.count > 1 ? m.count : 1;
        for (int32_t i = 0; i < n; ++i) {
            int32_t enp = np + pnp + i * ZZnativeLayoutOf(m.cls).size;
            int32_t eip = ip + ZZimagePartPos(e) + i * ZZclassTable[m.cls].size;
            if (m.count > 0)
                out.push_back({enp, eip, m.cls});
            CollectEmbedded(m.cls, enp, eip, depth + 1, out);
        }
    }
}

// The list is built once per class, and only after its native layout is recorded (size above 0).
// Until then the empty list is returned and the build is retried on the next call.
const std::vector<Embedded>& EmbeddedOf(int32_t k)
{
    static std::vector<std::vector<Embedded>> cache(kZZnumClasses);
    static std::vector<bool> made(kZZnumClasses, false);
    if (!made[static_cast<size_t>(k)] && ZZnativeLayoutOf(k).size > 0) {
        CollectEmbedded(k, 0, 0, 0, cache[static_cast<size_t>(k)]);
        made[static_cast<size_t>(k)] = true;
    }
    return cache[static_cast<size_t>(k)];
}

// Translates live pointers into file addresses as the ZZaddrMap that ZZencodeImage calls back.
// Plan must run before WriteKey and WriteEntries, because ToFile reads the addresses Plan assigns.
// Array addresses are handed out lazily from the same counter.
class Saver : public ZZaddrMap {
public:
    Saver(BindOut& out, const BindTables& tables, ImageEditor* editor, uint32_t firstAddress)
        : out_(out), tables_(tables), editor_(editor), next_(firstAddress)
    {
        // Fills places_, the file offsets of each class's pointer words that AsciiElement reads.
        PlacePointers(tables_, places_, &badClass_);
    }

    bool Plan(const std::vector<SweepEntry>& sweep);
    void WriteKey(void* key, int32_t k);
    void WriteEntries();
    uint32_t NextAddress() const { return next_; }

    uint32_t ToFile(const void* target, int targetType) override;

private:
    struct Array {
        const void* header;
        uint32_t address;
        uint32_t dataAddress;
    };

    uint32_t AddressOf(int32_t i, int depth);
    int32_t FileSize(int32_t k) const
    {
        return k >= 0 && k < tables_.ClassCount() ? tables_.classes[static_cast<size_t>(k)].size : 0;
    }
    bool Encode(int32_t k, const void* object, std::vector<uint8_t>& image);
    void Fail(const char* where);
    void Record(uint32_t address, int32_t k, void* object, int keyFlag);
    void AsciiHeader(uint32_t address, int32_t type, int64_t bytes, int32_t count);
    void AsciiElement(int32_t k, const uint8_t* programImage, const uint8_t* fileImage);
    void AsciiParts(uint32_t address, int32_t k, void* object, const uint8_t* programImage, int depth);
    void Arrays(int32_t k, void* object);
    void ArrayRecords(const Array& a);

    BindOut& out_;
    const BindTables& tables_;
    ImageEditor* editor_;
    uint32_t next_;
    std::vector<PtrPlace> places_;
    int32_t badClass_ = -1;
    std::vector<Entry> entries_;
    AddrIndex index_;
    std::vector<Array> arrays_;
    AddrIndex arrayIndex_;
    std::vector<uint8_t> image_;
    std::vector<uint8_t> edited_;
    std::string line_;
    bool failed_ = false;
};

// Only the first failure of a save is reported. Later failures only keep the flags set.
void Saver::Fail(const char* where)
{
    if (!failed_)
        ZZmsgS(11, where);
    failed_ = true;
    ZZstatus |= kZZbadData;
}

// Works in three phases. It indexes the swept objects, marks those lying inside another swept
// object, and then assigns addresses. Free-standing objects get addresses first, and contained
// ones afterwards, derived through their containers.
bool Saver::Plan(const std::vector<SweepEntry>& sweep)
{
    entries_.reserve(sweep.size());
    index_.Reserve(sweep.size());
    for (const SweepEntry& s : sweep) {
        // Arrays get no entry here. ToFile gives them addresses when a pointer to them is first
        // encoded.
        if (s.k == kZZtypeArray || !s.object)
            continue;
        int32_t k = s.k >= 0 ? s.k : -1;
        index_.Put(reinterpret_cast<uintptr_t>(s.object), static_cast<uint32_t>(entries_.size()));
        entries_.push_back({s.object, k, 0, -1, 0});
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& en = entries_[i];
        if (en.k < 0)
            continue;
        for (const Embedded& part : EmbeddedOf(en.k)) {
            // Looks up whether a swept object starts at the native address of this embedded part.
            // A hit on i itself means the part sits at position 0 of the object. A hit whose class
            // differs from the part class is not that part. An object already claimed keeps its
            // first container.
            uint32_t j = index_.Get(reinterpret_cast<uintptr_t>(static_cast<char*>(en.object) + part.nativePos));
            if (j == UINT32_MAX || j == i || entries_[j].k != part.cls || entries_[j].container >= 0)
                continue;
            entries_[j].container = static_cast<int32_t>(i);
            entries_[j].position = part.imagePos;
        }
    }
    for (Entry& en : entries_) {
        if (en.container >= 0)
            continue;
        en.address = next_;
        // A text takes its length plus the terminating NUL. For example, a 13-character text uses
        // 14 bytes, so the counter advances by 16.
        uint64_t size = en.k >= 0 ? static_cast<uint64_t>(FileSize(en.k)) : strlen(static_cast<char*>(en.object)) + 1;
        next_ += Round8(size);
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].container >= 0)
            entries_[i].address = AddressOf(static_cast<int32_t>(i), 0);
    return !failed_;
}

uint32_t Saver::AddressOf(int32_t i, int depth)
{
    Entry& en = entries_[static_cast<size_t>(i)];
    // A zero address on a contained entry means it is not yet resolved. Free-standing entries
    // return the address Plan gave them.
    if (en.container < 0 || en.address)
        return en.address;
    // A container chain more than 32 deep is treated as a cycle and fails the save.
    if (depth > 32) {
        Fail("ZZwriteBind");
        return 0;
    }
    en.address = AddressOf(en.container, depth + 1) + static_cast<uint32_t>(en.position);
    return en.address;
}

uint32_t Saver::ToFile(const void* target, int targetType)
{
    if (!target)
        return 0;
    // The first request for a header reserves 32 bytes (28 rounded up) and then the slot block
    // right behind it. For example, 5 slots take 20 bytes, rounded up to 24. Later requests for
    // the same header return the same address.
    if (targetType == kZZtypeArray) {
        uint32_t a = arrayIndex_.Get(reinterpret_cast<uintptr_t>(target));
        if (a != UINT32_MAX)
            return arrays_[a].address;
        ArrayInfo info = ArrayInfoOf(target);
        Array arr{target, next_, 0};
        next_ += Round8(28);
        arr.dataAddress = next_;
        next_ += Round8(static_cast<uint64_t>(info.slots > 0 ? info.slots : 0) * 4);
        arrayIndex_.Put(reinterpret_cast<uintptr_t>(target), static_cast<uint32_t>(arrays_.size()));
        arrays_.push_back(arr);
        return arr.address;
    }
    // Any other basic type must name a swept text. A pointer to anything else fails.
    if (targetType < 0) {
        uint32_t i = index_.Get(reinterpret_cast<uintptr_t>(target));
        if (i != UINT32_MAX && entries_[i].k < 0)
            return entries_[i].address;
        Fail("ZZwriteBind");
        return 0;
    }
    int k = -1;
    // The pointer may designate a part inside a larger object. ZZtypeOf yields the complete object
    // and its class. That object must be a swept entry of exactly that class.
    void* whole = ZZtypeOf(const_cast<void*>(target), targetType, &k);
    uint32_t i = index_.Get(reinterpret_cast<uintptr_t>(whole));
    if (i == UINT32_MAX || entries_[i].k != k) {
        Fail("ZZwriteBind");
        return 0;
    }
    if (whole == target)
        return entries_[i].address;
    // An interior pointer becomes the object's address plus the part's image position, for example
    // the address plus 24 for a part at image position 24.
    int32_t pos = ImagePartOf(k, ZZptrDiff(target, whole), targetType);
    if (pos < 0) {
        Fail("ZZwriteBind");
        return 0;
    }
    return entries_[i].address + static_cast<uint32_t>(pos);
}

bool Saver::Encode(int32_t k, const void* object, std::vector<uint8_t>& image)
{
    // The buffer is zero-filled to the class's image size first, so bytes the encoder leaves
    // untouched are written as 0.
    image.assign(static_cast<size_t>(ZZclassTable[k].size), 0);
    if (!ZZencodeImage(k, object, image.data(), ZZclassTable[k].size, *this)) {
        Fail("ZZwriteBind");
        return false;
    }
    return true;
}

void Saver::WriteKey(void* key, int32_t k)
{
    // The key record repeats the address of the key object. With keyFlag 1, Record writes only the
    // element, without parts or arrays.
    uint32_t address = ToFile(key, k);
    Record(address, k, key, 1);
}

void Saver::WriteEntries()
{
    // Contained entries are written too, each as its own record at its interior address.
    for (Entry& en : entries_) {
        if (en.k >= 0) {
            Record(en.address, en.k, en.object, 0);
            continue;
        }
        const char* text = static_cast<const char*>(en.object);
        size_t n = strlen(text) + 1;
        // In ASCII the byte count still includes the NUL, but the text is written without it and
        // followed by a newline.
        if (out_.Ascii()) {
            AsciiHeader(en.address, -1, static_cast<int64_t>(n), 1);
            out_.Bytes(text, n - 1);
            out_.Bytes("\n", 1);
        } else {
            out_.Header(en.address, -1, static_cast<int32_t>(n));
            out_.Bytes(text, n);
        }
    }
}

// One record of class k: the element's image (binary) or lines (ASCII); unless it is a key entry,
// then the part records (ASCII) and the arrays the object points to.
void Saver::Record(uint32_t address, int32_t k, void* object, int keyFlag)
{
    // A record that cannot be encoded is left out entirely; Fail has already flagged the save.
    if (!Encode(k, object, image_))
        return;
    const std::vector<uint8_t>* file = &image_;
    // The editor works on a copy. The binary record and the ASCII pointer line use the edited
    // copy, while the ASCII data line and the parts are still taken from the unedited image.
    if (editor_) {
        edited_ = image_;
        editor_->Edit(k, edited_);
        file = &edited_;
    }
    int32_t bytes = static_cast<int32_t>(file->size());
    if (!out_.Ascii()) {
        out_.Header(address, k, bytes);
        out_.Bytes(file->data(), file->size());
    } else {
        AsciiHeader(address, k, bytes, 1);
        AsciiElement(k, image_.data(), file->data());
    }
    // Key records end after the element. Only full records go on to part records and arrays.
    if (keyFlag == 1)
        return;
    if (out_.Ascii())
        AsciiParts(address, k, object, image_.data(), 0);
    Arrays(k, object);
}

// "%u %d %d %d\n": address, type, byte count, element count.
void Saver::AsciiHeader(uint32_t address, int32_t type, int64_t bytes, int32_t count)
{
    line_.clear();
    AppendDecimal(line_, address);
    line_.push_back(' ');
    AppendDecimal(line_, type);
    line_.push_back(' ');
    AppendDecimal(line_, static_cast<int32_t>(bytes));
    line_.push_back(' ');
    AppendDecimal(line_, count);
    line_.push_back('\n');
    out_.Bytes(line_.data(), line_.size());
}

// The pointer line (the file's pointer block) and the data line (the program's own members).
void Saver::AsciiElement(int32_t k, const uint8_t* programImage, const uint8_t* fileImage)
{
    const BindClass& c = tables_.classes[static_cast<size_t>(k)];
    if (c.numPtr > 0) {
        line_.clear();
        // Each pointer word is read from the file image at the offset held in places_, starting at
        // the class's ptrInd, and written as a signed decimal.
        for (int32_t j = 0; j < c.numPtr; ++j) {
            const PtrPlace& p = places_[static_cast<size_t>(c.ptrInd + j)];
            if (j)
                line_.push_back(' ');
            AppendDecimal(line_, static_cast<int32_t>(GetWord(fileImage + p.offset)));
        }
        line_.push_back('\n');
        out_.Bytes(line_.data(), line_.size());
    }
    const std::vector<ZZfield>& fields = ProgramFields(k);
    if (!fields.empty()) {
        line_.clear();
        FormatDataLine(fields, programImage, line_);
        line_.push_back('\n');
        out_.Bytes(line_.data(), line_.size());
    }
}

// Each member part gets its own header at the container's address plus its image position. The
// byte count is the element size times the element count. Then it recurses into the part's parts,
// passing the element's native address alongside the matching slice of the image.
void Saver::AsciiParts(uint32_t address, int32_t k, void* object, const uint8_t* programImage, int depth)
{
    if (depth > 32)
        return;
    for (int e = ZZclassTable[k].firstMember; e < ZZclassTable[k + 1].firstMember; ++e) {
        const ZZmemberRec& m = ZZmemberTable[e];
        int32_t n = m.count > 1 ? m.count : 1;
        int32_t size = ZZclassTable[m.cls].size;
        uint32_t partAddress = address + static_cast<uint32_t>(ZZimagePartPos(e));
        const uint8_t* partImage = programImage + ZZimagePartPos(e);
        void* part = ZZpartAddress(object, e);
        AsciiHeader(partAddress, m.cls, static_cast<int64_t>(size) * n, n);
        // Parts use the same program image for both the pointer line and the data line, so the
        // editor's changes do not show in part records.
        for (int32_t i = 0; i < n; ++i)
            AsciiElement(m.cls, partImage + i * size, partImage + i * size);
        for (int32_t i = 0; i < n; ++i) {
            char* element = static_cast<char*>(part) + i * ZZnativeLayoutOf(m.cls).size;
            AsciiParts(partAddress + static_cast<uint32_t>(i * size), m.cls, element, partImage + i * size, depth + 1);
            Arrays(m.cls, element);
        }
    }
}

void Saver::Arrays(int32_t k, void* object)
{
    const ZZclassRec& c = ZZclassTable[k];
    if (c.arrayStart < 0 || !object)
        return;
    // Pointer slots from arrayStart up to numPtr-1 of the class's own block hold array headers.
    // Any non-null header is given an address and written.
    for (int32_t j = c.arrayStart; j < c.numPtr; ++j) {
        void* header = *ZZnativePtrSlot(object, k, j);
        if (!header)
            continue;
        ToFile(header, kZZtypeArray);
        ArrayRecords(arrays_[arrayIndex_.Get(reinterpret_cast<uintptr_t>(header))]);
    }
}

// An array header and, behind it, the record of its slots; slots are pointers (4 bytes each in
// the file) to objects of the array's target class.
void Saver::ArrayRecords(const Array& a)
{
    ArrayInfo h = ArrayInfoOf(a.header);
    int32_t slots = h.slots > 0 ? h.slots : 0;
    // Only arrays of pointers are written. Any other element type fails the save.
    if (h.elemType != kZZtypePointer) {
        Fail("ZZwriteBind");
        return;
    }
    if (out_.Ascii()) {
        AsciiHeader(a.address, kZZtypeArray, 28, 1);
        // The ASCII line puts target before the data address. The binary header below stores them
        // in the opposite order.
        out_.Printf("%d %d %d %d %d %d %d\n", slots, h.last, h.elemType, 4, h.increment, h.target,
                    static_cast<int32_t>(a.dataAddress));
        AsciiHeader(a.dataAddress, kZZtypePointer, 4 * static_cast<int64_t>(slots), slots);
        for (int32_t i = 0; i < slots; ++i) {
            line_.clear();
            // Each slot becomes the file address of its target, resolved as a pointer of the
            // array's target type. A null slot becomes 0.
            AppendDecimal(line_, static_cast<int32_t>(ToFile(ArraySlot(a.header, i), h.target)));
            line_.push_back('\n');
            out_.Bytes(line_.data(), line_.size());
        }
        return;
    }
    out_.Header(a.address, kZZtypeArray, 28);
    const int32_t w[7] = {slots, h.last, h.elemType, 4, h.increment, static_cast<int32_t>(a.dataAddress), h.target};
    for (int32_t v : w)
        out_.Word(static_cast<uint32_t>(v));
    out_.Header(a.dataAddress, kZZtypePointer, 4 * slots);
    for (int32_t i = 0; i < slots; ++i)
        out_.Word(ToFile(ArraySlot(a.header, i), h.target));
}

} // namespace

void SaveGraph(void* file, int count, void** keys, const char** names, const BindTables& tables, ImageEditor* editor)
{
    // Every key entry is checked before anything is collected or written: a refused entry would
    // shift the following ones, which readers assign by position.
    std::vector<int32_t> classes(static_cast<size_t>(count > 0 ? count : 0));
    // A null name, a name that is not a class, or a null key stops the whole save with message 21
    // before anything is collected.
    for (int i = 0; i < count; ++i) {
        int32_t k = names && names[i] ? ZZclassIndexOf(names[i]) : -1;
        if (k < 0 || !keys || !keys[i]) {
            ZZmsgS(21, names && names[i] ? names[i] : "(null)");
            ZZstatus |= kZZbadData;
            return;
        }
        classes[static_cast<size_t>(i)] = k;
    }
    // Any other pair of ZZnTbType and ZZpTbType is reported with message 5, and nothing is
    // written.
    if (ZZnTbType != 9 || ZZpTbType != 1) {
        ZZmsgDD(5, ZZnTbType, ZZpTbType);
        ZZstatus |= kZZbadData;
        return;
    }
    if (count <= 0)
        return;
    std::vector<SweepEntry> sweep;
    // A failed collection, or any status bit already set, ends the call before the stream is
    // registered or written.
    if (!CollectGraph(keys, names, count, sweep) || ZZstatus != 0)
        return;

    bool ascii = ZZasciiFlag != 0;
    bool fresh = gOpen.file != file;
    if (fresh) {
        gOpen.file = file;
        gOpen.ascii = ascii;
        gOpen.name = "outsideControl";
        gOpen.nextAddress = kFirstSaveAddress;
    }
    BindOut out(file, ascii);
    // The tables precede the first record of each newly registered stream only.
    if (fresh)
        WriteTables(out, tables);
    Saver saver(out, tables, editor, gOpen.nextAddress);
    if (saver.Plan(sweep)) {
        for (int i = 0; i < count; ++i)
            saver.WriteKey(keys[i], classes[static_cast<size_t>(i)]);
        saver.WriteEntries();
    }
    // The counter is stored even when planning failed, so later calls on this stream keep
    // advancing past addresses already handed out.
    gOpen.nextAddress = saver.NextAddress();
    out.Flush();
}

void CloseFile(void* file)
{
    if (!gOpen.file || gOpen.file != file) {
        ZZmsgD(26, static_cast<int>(reinterpret_cast<uintptr_t>(file)));
        return;
    }
    BindOut out(file, gOpen.ascii);
    // The end record has address 0 and type -1. The ASCII form has a byte count of -1 and an
    // element count of 0.
    if (gOpen.ascii)
        out.Printf("0 -1 -1 0\n");
    else
        out.Header(0, -1, -1);
    out.Flush();
    // The caller keeps the stream, but a full disk often shows only when the buffer is flushed.
    if ((gOpen.ascii || ZZioMode != 2 || !ZZuserIOReady()) && file) {
        FILE* f = static_cast<FILE*>(file);
        if (fflush(f) != 0 || ferror(f)) {
            ZZmsgSS(8, gOpen.ascii ? "ZZwriteASCII" : "ZZwriteBind", gOpen.name.c_str());
            ZZstatus |= kZZioFailed;
        }
    }
    // Resetting means that the next SaveGraph, on any stream, registers it afresh and writes the
    // tables again.
    gOpen = OpenFile{};
}

} // namespace zzbind
