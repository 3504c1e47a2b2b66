// Damaged object files: every one fails the read (result 4) with nothing created, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objgraph.h"
#include "persistence/zzmsg.h"
#include "support/capture_console.h"

using namespace objgraph;

namespace {

struct DamageTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override
    {
        RegisterGraphStandIns();
        ZZstatus = 0;
        ZZasciiFlag = 0;
    }
    void TearDown() override
    {
        ZZstatus = 0;
        ZZasciiFlag = 1;
    }
    std::string Good(int ascii)
    {
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        return Save(k);
    }
};

size_t ClassRecordAt(int k)
{
    size_t at = 0;
    for (int i = 0; i < k; ++i)
        at += 52 + strlen(ZZclassTable[i].name) + 1;
    return at;
}

size_t MemberEntryAt(int e)
{
    size_t at = TableBytes();
    for (int i = kZZnumMembers; i >= e; --i)
        at -= 12 + 16 + 12 + strlen(ZZmemberTable[i].name) + 1;
    return at;
}

RecordAt FirstOfType(const std::string& file, int32_t type, int skip = 0)
{
    for (const RecordAt& r : Records(file))
        if (r.type == type && skip-- == 0)
            return r;
    ADD_FAILURE() << "no record of type " << type;
    return {};
}

void ForEachOfType(std::string& file, int32_t type, const std::function<void(const RecordAt&)>& f)
{
    for (const RecordAt& r : Records(file))
        if (r.type == type)
            f(r);
}

TEST_F(DamageTest, BinaryFilesThatFailTheirChecks)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::string good = Good(0);
    const Case cases[] = {
        {"class name longer than any", [](std::string& f) { PutWordAt(f, ClassRecordAt(0), 100000); }},
        {"class name without its zero byte", [](std::string& f) { f[ClassRecordAt(1) - 1] = 'x'; }},
        {"class smaller than its pointer block", [](std::string& f) { PutWordAt(f, ClassRecordAt(5) + 8, 8); }},
        {"pointer block past the class end", [](std::string& f) { PutWordAt(f, ClassRecordAt(7) + 4, 30); }},
        {"negative pointer count", [](std::string& f) { PutWordAt(f, ClassRecordAt(7) + 12, 0xFFFFFFFE); }},
        {"pointer index out of step", [](std::string& f) { PutWordAt(f, ClassRecordAt(9) + 32, 20); }},
        {"array pointer beyond the block", [](std::string& f) { PutWordAt(f, ClassRecordAt(2) + 28, 5); }},
        {"more pointer names than exist",
         [](std::string& f) { PutWordAt(f, ClassRecordAt(kZZnumClasses) + 32, 0x7FFFFFFF); }},
        {"pointer name of huge length", [](std::string& f) { PutWordAt(f, ClassRecordAt(kZZnumClasses + 1) + 10 + 8, 1 << 30); }},
        {"member outside its class", [](std::string& f) { PutWordAt(f, MemberEntryAt(2) + 16, 1000); }},
        {"member of a class that does not exist", [](std::string& f) { PutWordAt(f, MemberEntryAt(2) + 12, 500); }},
        {"record of a class that does not exist", [](std::string& f) { PutWordAt(f, Records(f)[0].offset + 4, 81); }},
        {"record of an unknown basic type", [](std::string& f) { PutWordAt(f, Records(f)[0].offset + 4, 0xFFFFFFF0); }},
        {"record longer than any", [](std::string& f) { PutWordAt(f, Records(f)[0].offset + 8, 0x7FFFFFF0); }},
        {"record not a whole number of objects", [](std::string& f) { PutWordAt(f, Records(f)[0].offset + 8, 13); }},
        {"record at address 0", [](std::string& f) { PutWordAt(f, Records(f)[0].offset, 0); }},
        {"record reaching past 4 GiB", [](std::string& f) { PutWordAt(f, Records(f)[0].offset, 0xFFFFFFFC); }},
        {"pointer into the middle of a field",
         [](std::string& f) {
             ForEachOfType(f, 7, [&f](const RecordAt& r) { PutWordAt(f, r.offset + 12 + 4, r.address + 8); });
         }},
        {"pointer to no record",
         [](std::string& f) { ForEachOfType(f, 7, [&f](const RecordAt& r) { PutWordAt(f, r.offset + 12 + 4, 0x7FF00000); }); }},
        {"pointer to a record of another type",
         [](std::string& f) {
             uint32_t text = FirstOfType(f, -1).address;
             ForEachOfType(f, 7, [&f, text](const RecordAt& r) { PutWordAt(f, r.offset + 12 + 4, text); });
         }},
        {"text pointer to an object",
         [](std::string& f) {
             uint32_t timer = FirstOfType(f, 7).address;
             ForEachOfType(f, 13, [&f, timer](const RecordAt& r) { PutWordAt(f, r.offset + 12 + 4, timer); });
         }},
        {"array header with more slots than its data",
         [](std::string& f) { PutWordAt(f, FirstOfType(f, -4).offset + 12, 101); }},
        {"array header whose data is a text",
         [](std::string& f) { PutWordAt(f, FirstOfType(f, -4).offset + 12 + 20, FirstOfType(f, -1).address); }},
        {"array of another element size", [](std::string& f) { PutWordAt(f, FirstOfType(f, -4).offset + 12 + 12, 8); }},
        {"array slot to no object", [](std::string& f) { PutWordAt(f, FirstOfType(f, -5).offset + 12 + 4 * 3, 0x123458); }},
        {"text without its zero byte",
         [](std::string& f) {
             RecordAt r = FirstOfType(f, -1, 3);
             f[r.offset + 12 + static_cast<size_t>(r.bytes) - 1] = 'z';
         }},
        {"records overlapping without nesting",
         [](std::string& f) {
             RecordAt a = FirstOfType(f, 6);
             RecordAt b = FirstOfType(f, 6, 1);
             PutWordAt(f, b.offset, a.address + 8);
         }},
    };
    for (const Case& c : cases) {
        std::string file = good;
        c.damage(file);
        ASSERT_TRUE(file != good) << c.what;
        Owned back;
        Keys r;
        ZZstatus = 0;
        EXPECT_EQ(Load(file, back, r), 4) << c.what;
        EXPECT_TRUE(back.items.empty()) << c.what;
        EXPECT_EQ(r.keys[0], nullptr) << c.what;
    }
}

TEST_F(DamageTest, AsciiFilesThatFailTheirChecks)
{
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const std::string good = Good(1);
    const Case cases[] = {
        {"class name longer than any", "DVLclObjPtr ", std::string(1000, 'N') + " "},
        {"type line cut short", "DVTimer 4 32 1 -1 -1 -1 -1 12 3 4\n", "DVTimer 4 32 1\n"},
        {"count that does not fit the byte count", " 7 32 1\n", " 7 2147483616 67108863\n"},
        {"byte count that does not fit an int", " 7 32 1\n", " 7 4294967328 1\n"},
        {"negative element count", " 7 32 1\n", " 7 32 -1\n"},
        // Found by fuzzing: a negative count once passed as "no count given" and the elements
        // were then walked past the record's memory.
        {"negative element count behind a collection", " 52 24 1\n", " 52 24 -1 -1 0\n"},
        {"text shorter than its count", "\n65536 -1 1 1\n", "\n65536 -1 4000 1\n"},
        {"malformed data line", "\n250 1000\n", "\n250 1x00\n"},
        {"malformed pointer line", " 5 40 1\n", " 5 40 1\nzero "},
        {"member line without a name", "\n12 32 1 Name\n", "\n12 32 1\n"},
        // A lost class whose elements write no lines cannot be skipped: refused, not misread.
        {"lost class without lines", "DVOvalShape 0 64", "DVGoneShape 0 64"},
    };
    for (const Case& c : cases) {
        std::string file = good;
        size_t at = file.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        file.replace(at, c.from.size(), c.to);
        Owned back;
        Keys r;
        ZZstatus = 0;
        ZZasciiFlag = 1;
        EXPECT_EQ(Load(file, back, r), 4) << c.what;
        EXPECT_TRUE(back.items.empty()) << c.what;
    }
}

// A text that holds a NUL byte before its end (another program's name "second\0 longer line") would
// end there in memory, and what follows would be lost at the next save: the read fails, in either
// form, and says so with the byte of the file where the NUL stands; a read after it says nothing.
TEST_F(DamageTest, ATextHoldingANulIsRefusedNamingItsByte)
{
    for (int ascii : {0, 1}) {
        std::string file = Good(ascii);
        const size_t at = file.find("second, longer line") + 6;
        ASSERT_NE(at, std::string::npos + 6);
        file[at] = '\0';
        Owned back;
        Keys r;
        ZZstatus = 0;
        ZZasciiFlag = ascii;
        EXPECT_EQ(Load(file, back, r), 4) << ascii;
        EXPECT_TRUE(back.items.empty()) << ascii;
        EXPECT_STREQ(ZZreadFault().what, "a NUL byte, which no text of this program may hold") << ascii;
        EXPECT_EQ(ZZreadFault().at, static_cast<int64_t>(at)) << ascii;
        Owned whole;
        ZZstatus = 0;
        EXPECT_EQ(Load(Good(ascii), whole, r), 0) << ascii;
        EXPECT_STREQ(ZZreadFault().what, "") << ascii;
    }
}

// A pointer of the one-byte kind takes its number as an int and keeps only its low byte; the
// renamed pointer no longer exists in the program, so the link it held is dropped.
TEST_F(DamageTest, OneBytePointerKindIsNarrowedNotOverrun)
{
    std::string file = Good(1);
    const std::string from = "\naZZfDVTimerList[1\n";
    file.replace(file.find(from), from.size(), "\ncZZfDVTimerList[1\n");
    Owned back;
    Keys r;
    ZZasciiFlag = 1;
    ASSERT_EQ(Load(file, back, r), 0) << console.Text();
    ASSERT_NE(r.keys[2], nullptr);
    EXPECT_EQ(static_cast<DVTimer*>(r.keys[2])->aZZfDVTimerList, nullptr);
}

std::string FromHex(const char* hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// A file that a fuzzer found: the tables of the local object manager alone, one manager whose hash
// table is an array header of 0x40000001 slots, and a slot block of one slot. Four times the
// header's count is the block's length only when the product wraps at 32 bits; read as it stands,
// the slots would be looked for far beyond the block.
const char kSlotCountWrapsFile[] =
    "0d000000000000000c00000001000000ffffffffffffffffffffffff0000000000000000000000000000000000000000"
    "0000000044564c636c4f626a4d6e6772000a000000ffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ff01000000000000000000000000000000000000005a5a656e644d61726b0000000000ffffffff16000000415a5a6144"
    "564c636c4f626a4861736854626c5b310000000100000000000c00000010000100000000000000000010000100fcffff"
    "ff1c00000001000040fffffffffbffffff040000000000000030000100ffffffff30000100fbffffff04000000000000"
    "00";

TEST_F(DamageTest, AnArraySlotCountThatWrapsIsRefusedWithoutReadingPastItsSlots)
{
    const std::string file = FromHex(kSlotCountWrapsFile);
    Owned back;
    Keys r;
    EXPECT_EQ(Load(file, back, r), 4) << console.Text();
    EXPECT_TRUE(back.items.empty());
    EXPECT_EQ(r.keys[0], nullptr);
    // The same file with the slot count it should have reads, so it is the count that is refused.
    std::string whole = file;
    const size_t header = file.find(std::string("\x10\x00\x01\x00\xfc\xff\xff\xff", 8));
    ASSERT_NE(header, std::string::npos);
    PutWordAt(whole, header + 12, 1);
    Owned back2;
    Keys r2;
    EXPECT_EQ(Load(whole, back2, r2, 1), 0) << console.Text();
    EXPECT_NE(r2.keys[0], nullptr);
}

// A class this program lacks is skipped line by line; the read succeeds when nothing points at
// its objects.
TEST_F(DamageTest, LostClassWithLinesIsSkipped)
{
    ZZasciiFlag = 1;
    Owned own;
    Keys k = Build(own);
    k.keys[2] = own.Add(new DVShpAddr);
    k.names[2] = "DVShpAddr";
    std::string file = Save(k);
    const std::string from = "\nDVShpAddr 0 12";
    file.replace(file.find(from), from.size(), "\nDVOldAddr 0 12");
    Owned back;
    Keys r;
    ASSERT_EQ(Load(file, back, r), 4) << "local objects still point at their lost addresses";
    // Without the collection that reaches them, the same file reads.
    std::string lone = Save(k);
    Owned own2;
    Keys k2;
    k2.keys[0] = own2.Add(new DVShpAddr);
    k2.names[0] = "DVShpAddr";
    k2.keys[1] = TimerList.Add(nullptr, own2.Add(new DVTimer));
    k2.names[1] = "DVTimer";
    lone = Save(k2, 2);
    lone.replace(lone.find(from), from.size(), "\nDVOldAddr 0 12");
    Owned back2;
    Keys r2;
    ASSERT_EQ(Load(lone, back2, r2, 2), 0) << console.Text();
    EXPECT_NE(r2.keys[0], nullptr) << "the timer's record takes the first key entry";
    EXPECT_STREQ(r2.names[0], "DVTimer");
}

} // namespace
