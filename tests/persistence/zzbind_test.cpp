/*
 * Tests that a graph built from the organisations of objgraph.h saves and reads back intact, in
 * binary and in ASCII form, and that a second save gives the same bytes. BindTest resets the
 * persistence layer's global state before each test and restores it afterwards, so the tests can
 * run in any order. ExpectGraph checks every saved object and link through each organisation's own
 * iterator, and the round trip calls it on the graph read back. The other tests cover exact file
 * layouts, refused key entries, failed writes through stdio and through caller hooks, truncated or
 * empty files, and an allocation failure at each point of a read or save.
 */
#include "persistence/zzbind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objgraph.h"
#include "persistence/zzfileio.h"
#include "persistence/zzmsg.h"
#include "support/capture_console.h"

using namespace objgraph;

namespace {

struct BindTest : ::testing::Test {
    CaptureConsole console;
    // Each test starts with a zero status, the binary form and stdio I/O, because these globals
    // outlive a test and leftover status bits would fail the next test's checks.
    void SetUp() override
    {
        RegisterGraphStandIns();
        ZZstatus = 0;
        ZZasciiFlag = 0;
        ZZnTbType = 9;
        ZZpTbType = 1;
        ZZioMode = 1;
        ZZoutsideControl = 1;
    }
    void TearDown() override
    {
        // Clears the I/O hooks so that hooks installed by one test (BufWrite, ShortWrite) do not
        // carry any later save or read.
        ZZstatus = 0;
        ZZasciiFlag = 1;
        ZZioMode = 1;
        ZZsetUserIO(nullptr, nullptr, nullptr, nullptr);
    }
};

// Splits on '\n' and drops a final empty piece, so "a\n\nb\n" gives {"a", "", "b"}; this lets the
// ASCII test index lines by number.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos)
            nl = s.size();
        out.push_back(s.substr(at, nl - at));
        // After the last newline, at equals s.size() and the loop ends without pushing an empty
        // line.
        at = nl + 1;
    }
    return out;
}

// Walks the text's line collection in order and shows a null buffer as "(null)", so a missing
// buffer never passes for an empty line.
std::vector<std::string> LineTexts(DVText& text)
{
    std::vector<std::string> out;
    decltype(TextLineCol)::Iterator it(&text);
    while (DVTextBlkLine* line = it.Next())
        out.push_back(line->aZZnDVTextLineBuf ? line->aZZnDVTextLineBuf : "(null)");
    return out;
}

// Returns -1 when ZZtypeOf leaves its output unset.
int TypeOf(void* object, int k)
{
    int out = -1;
    ZZtypeOf(object, k, &out);
    return out;
}

// Everything the graph of objgraph.h holds, checked through the organisations' own walks.
void ExpectGraph(Keys& k, const std::vector<std::string>& texts)
{
    // ASSERT leaves ExpectGraph early, so the casts below never reach a null key.
    ASSERT_NE(k.keys[0], nullptr);
    ASSERT_NE(k.keys[1], nullptr);
    ASSERT_NE(k.keys[2], nullptr);
    EXPECT_STREQ(k.names[0], "DVLclObjMngr");
    EXPECT_STREQ(k.names[1], "DVShapeCollection");
    EXPECT_STREQ(k.names[2], "DVTimer");

    auto* mngr = static_cast<DVLclObjMngr*>(k.keys[0]);
    EXPECT_EQ(mngr->LclIdCtr, 42);
    int entries = 0;
    // Size returns the slot count (100) and stores the number of stored entries in its second
    // argument.
    EXPECT_EQ(LclObjHashTbl.Size(mngr, &entries), 100);
    EXPECT_EQ(entries, 3);
    for (int i = 0; i < 3; ++i) {
        DVLclObj probe;
        // The ids probed are 1000, 1037 and 1074 for i = 0, 1 and 2.
        probe.LclId = 1000 + 37 * i;
        DVLclObj* o = LclObjHashTbl.Get(mngr, &probe);
        ASSERT_NE(o, nullptr) << i;
        EXPECT_EQ(o->Access, 250 + i);
        EXPECT_EQ(o->aZZfDVLclObj2HashTbl, mngr);
        std::vector<std::string> want;
        for (size_t t = 0; t < texts.size(); ++t)
            want.push_back(texts[(t + static_cast<size_t>(i)) % texts.size()]);
        EXPECT_EQ(LineTexts(o->Name), want);
        EXPECT_EQ(o->Name.nLines, static_cast<int>(texts.size()));
        int addresses = 0;
        decltype(ShpAddrCol)::Iterator it(o);
        while (DVShpAddr* a = it.Next()) {
            EXPECT_EQ(a->DocId, i);
            ++addresses;
        }
        // Object i owns exactly i addresses, each with DocId i: 0, 1 and 2 in all.
        EXPECT_EQ(addresses, i);
    }

    auto* col = static_cast<DVShapeCollection*>(k.keys[1]);
    EXPECT_EQ(col->NumShapes, 4);
    std::vector<DVShape*> shapes;
    decltype(ShapeCollectionOrg)::Iterator it(ShapeCollectionOrg, col);
    while (DVShape* s = it.Next()) {
        shapes.push_back(s);
        EXPECT_EQ(s->aZZpDVShapeCollectionOrg, col);
    }
    ASSERT_EQ(shapes.size(), 4u);
    // The shapes come back in insertion order with tags 1 to 4, and each keeps its own dynamic
    // class.
    const int classes[4] = {54, 46, 67, 34};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shapes[static_cast<size_t>(i)]->Tag, i + 1);
        EXPECT_EQ(TypeOf(shapes[static_cast<size_t>(i)], 54), classes[i]);
    }
    // All bits set shows that an unsigned 32-bit field survives the round trip with no sign or
    // width change.
    EXPECT_EQ(shapes[0]->ShapeAttr, 0xFFFFFFFFu);
    auto* oval = static_cast<DVOvalShape*>(shapes[1]);
    // -5 and 70000 show that a negative value and a value wider than 16 bits both survive.
    EXPECT_EQ(oval->MathRect.top, -5);
    EXPECT_EQ(oval->MathRect.right, 70000);
    EXPECT_EQ(oval->aZZpDVShpTree, shapes[0]);
    // The cast goes through DVOvalShape because the shape is held only as a DVShape pointer.
    auto* self = static_cast<DVBchSelfLinkShp*>(static_cast<DVOvalShape*>(shapes[2]));
    EXPECT_EQ(self->FixedCorner, 255);
    EXPECT_EQ(self->StartPt.v, 7);
    EXPECT_EQ(self->StopPt.h, -8);
    EXPECT_EQ(self->aZZpDVShpTree, shapes[0]);
    // The self link is reached as a shape and as an edge: both views are one object.
    DVNode* n1 = static_cast<DVEdge*>(self)->aZZxDVGraph;
    ASSERT_NE(n1, nullptr);
    EXPECT_EQ(static_cast<DVEdge*>(self)->aZZyDVGraph, nullptr);
    std::vector<DVEdge*> edges;
    // The walk from the edge's node must yield two edges, and one of them is the self link.
    decltype(Graph)::Iterator walk(Graph, n1);
    while (DVEdge* e = walk.Next())
        edges.push_back(e);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE(edges[0] == static_cast<DVEdge*>(self) || edges[1] == static_cast<DVEdge*>(self));
    auto* comp = static_cast<DVCompoundShape*>(shapes[3]);
    EXPECT_EQ(comp->DrawRect.bottom, 99);
    EXPECT_EQ(comp->ShpCol.NumShapes, 2);
    int inner = 0;
    decltype(ShapeCollectionOrg)::Iterator cit(ShapeCollectionOrg, &comp->ShpCol);
    while (DVShape* s = cit.Next()) {
        // A pointer into the middle of the compound shape: its embedded collection.
        EXPECT_EQ(s->aZZpDVShapeCollectionOrg, &comp->ShpCol);
        EXPECT_EQ(s->aZZpDVShpTree, comp);
        ++inner;
    }
    EXPECT_EQ(inner, 2);

    auto* timer = static_cast<DVTimer*>(k.keys[2]);
    DVTimer* t = timer;
    int ring = 0;
    // Follows the ring's forward links back to the start. The ring < 10 bound stops the loop if a
    // link was lost, and three timers give ring 3.
    do {
        t = t->aZZfDVTimerList;
        ++ring;
    } while (t && t != timer && ring < 10);
    EXPECT_EQ(ring, 3);
}

// The parameter is ZZasciiFlag: 0 for the binary form, 1 for ASCII.
struct RoundTrip : BindTest, ::testing::WithParamInterface<int> {};

TEST_P(RoundTrip, EveryOrganisationComesBackAndSavesToTheSameBytes)
{
    ZZasciiFlag = GetParam();
    // An empty line, a 600-character line, an embedded newline and a double space test how the
    // ASCII form writes a text's line and bounds.
    const std::vector<std::string> texts = {"first line", "", std::string(600, 'x') + "!", "two\nlines", "a b  c"};
    Owned own;
    Keys k = Build(own, texts);
    std::string file = Save(k);
    ASSERT_EQ(ZZstatus, 0) << console.Text();
    // Two saves of one graph are compared, so any output that varies from one save to the next
    // fails here.
    EXPECT_TRUE(Save(k) == file) << "the same graph gives the same bytes";

    Owned back;
    Keys r;
    ASSERT_EQ(Load(file, back, r), 0) << console.Text();
    EXPECT_EQ(ZZstatus, 0);
    ExpectGraph(r, texts);
    // Saving the graph read back and matching the first file proves that the read kept every byte
    // the save writes.
    EXPECT_TRUE(Save(r) == file) << "the graph read back saves to the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Ascii" : "Binary"; });

TEST_F(BindTest, AsciiFileOpensWithTheTablesLineByLine)
{
    ZZasciiFlag = 1;
    Owned own;
    Keys k;
    k.keys[0] = TimerList.Add(nullptr, own.Add(new DVTimer));
    k.names[0] = "DVTimer";
    // The 82 type lines (0-81, ending with ZZendMark), 62 pointer-name lines (82-143) and 108
    // member lines (144-251, ending with ZZendMark) come before the records at 252.
    std::vector<std::string> lines = Lines(Save(k, 1));
    ASSERT_GT(lines.size(), 82u + 62u + 108u);
    const std::vector<std::pair<size_t, std::string>> want = {
        {0, "DVLclObjSortedCol 4 8 1 -1 -1 -1 -1 0 0 4"},
        {1, "DVLclObjPtr 0 8 1 -1 -1 -1 -1 1 0 0"},
        {2, "DVLclObjMngr 0 12 1 -1 -1 -1 0 2 0 0"},
        {5, "DVLclObj 4 40 3 -1 -1 -1 -1 8 2 4"},
        {54, "DVShape 4 44 6 -1 -1 -1 -1 43 40 4"},
        {80, "DVBchClsAttr 0 68 1 -1 -1 -1 -1 61 101 0"},
        {81, "ZZendMark -1 -1 -1 -1 -1 -1 -1 62 107 0"},
        {82, "aZZcDVLclObjSortedColOrg[1"},
        {83, "aZZsDVLclObjSortedColOrg[1"},
        {84, "AZZaDVLclObjHashTbl[1"},
        {143, "aZZsDVBchClsAttrs[1"},
        {144, "5 4 0 ZZinherit"},
        {145, "5 4 0 ZZinherit"},
        {146, "12 32 1 Name"},
        {147, "11 8 1 Pixmap"},
        {148, "14 4 0 ZZinherit"},
        {251, "-1 -1 -1 ZZendMark"},
        // The key entry (its own record), then the full record, then the end line.
        {252, "65536 7 32 1"},
        {253, "65536"},
        {254, "65536 7 32 1"},
        {255, "65536"},
        {256, "0 -1 -1 0"},
    };
    for (const auto& [at, text] : want)
        EXPECT_EQ(lines[at], text) << "line " << at;
    // 252 table lines, two lines each for the key entry and the full timer record, and one end
    // line make 257.
    EXPECT_EQ(lines.size(), 257u);
}

// Two lowercase hex digits per byte; buf holds them plus the NUL. Iterating as unsigned char keeps
// a byte such as 0xfe from printing as a sign-extended ffff...
std::string Hex(const std::string& s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

TEST_F(BindTest, SmallBinaryFileByteForByte)
{
    Owned own;
    Keys k;
    DVShapeCollection* col = own.Add(new DVShapeCollection);
    DVShape* s = own.Add(new DVShape);
    // -2 and 0x01020304 reveal the byte order: they appear below as feffffff and 04030201.
    s->Tag = -2;
    s->ShapeAttr = 0x01020304;
    ShapeCollectionOrg.Add(col, s);
    col->NumShapes = 1;
    k.keys[0] = col;
    k.names[0] = "DVShapeCollection";
    std::string file = Save(k, 1);
    ASSERT_EQ(ZZstatus, 0);
    // Three 12-byte record headers (key entry, collection, shape), payloads of 24, 24 and 44
    // bytes, and a 12-byte end record.
    ASSERT_EQ(file.size(), TableBytes() + 3 * 12 + 24 + 24 + 44 + 12);
    // The first type record: name length 18, start 4, size 8, numPtr 1, -1 x4, ptrInd 0,
    // firstMember 0, two template words 0, vptrSize 4, the name.
    EXPECT_EQ(Hex(file.substr(0, 52 + 18)),
              "12000000040000000800000001000000ffffffffffffffffffffffffffffffff0000000000000000"
              "00000000000000000400000044564c636c4f626a536f72746564436f6c00");
    // The object records begin right after the type, pointer and member tables.
    const std::string records = file.substr(TableBytes());
    EXPECT_EQ(Hex(records),
              // key entry: the collection at 0x10000 (24 bytes), its last child at 0x10018
              "00000100" "34000000" "18000000"
              "18000100" "01000000" "00000000000000000000000000000000"
              // the collection again, full
              "00000100" "34000000" "18000000"
              "18000100" "01000000" "00000000000000000000000000000000"
              // the shape: vptr word, f and b to itself, no tree, parent collection, attributes, tag
              "18000100" "36000000" "2c000000"
              "00000000" "18000100" "18000100" "00000000" "00000000" "00000100" "00000000"
              "04030201" "feffffff" "0000000000000000"
              // end
              "00000000" "ffffffff" "ffffffff");
}

// ---- key entries --------------------------------------------------------------------------------

TEST_F(BindTest, RefusedKeyEntryWritesNothing)
{
    struct Case {
        const char* name;
        bool nullKey;
    };
    // A lowercase class name, an unknown class, a null key pointer and a null name must each be
    // refused.
    const Case cases[] = {{"dvtimer", false}, {"NoSuchClass", false}, {"DVTimer", true}, {nullptr, false}};
    for (const Case& c : cases) {
        for (int ascii : {0, 1}) {
            ZZstatus = 0;
            ZZasciiFlag = ascii;
            console.Clear();
            Owned own;
            Keys k = Build(own);
            k.names[2] = c.name;
            if (c.nullKey)
                k.keys[2] = nullptr;
            std::string file = Save(k);
            // A refused key entry leaves the output empty rather than partly written, sets
            // kZZbadData and prints the message below.
            EXPECT_EQ(file, "") << (c.name ? c.name : "null");
            EXPECT_NE(ZZstatus & kZZbadData, 0);
            EXPECT_NE(console.Text().find("error in type for the key entry in SAVE: "), std::string::npos);
        }
    }
}

TEST_F(BindTest, NoKeyEntriesWriteNothing)
{
    Keys k;
    // A count of zero key entries writes nothing and reports an error when the file is closed.
    EXPECT_EQ(Save(k, 0), "");
    EXPECT_NE(console.Text().find("error: closing file pointer/handle="), std::string::npos);
}

// ---- write failures ----------------------------------------------------------------------------

int ShortWrite(void*, const void*, int n) { return n > 8 ? n / 2 : n; }
// This read hook fails on each call. ShortWrite above returns half of any request over 8 bytes (24
// gives 12), so a long write comes up short.
int NoRead(void*, void*, int) { return -1; }

TEST_F(BindTest, FailedWritesSetAStatusBit)
{
    for (int ascii : {0, 1}) {
        ZZstatus = 0;
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        // /dev/null opened read-only makes each stdio write fail.
        FILE* f = fopen("/dev/null", "r"); // every write fails
        ZZsave(f, 3, k.keys, k.names);
        fclose(f);
        EXPECT_NE(ZZstatus & kZZioFailed, 0) << ascii;
    }
    // Through the caller's hooks, a hook that writes less than it was given.
    ZZstatus = 0;
    ZZasciiFlag = 0;
    ZZsetUserIO(nullptr, &NoRead, &ShortWrite, nullptr);
    // With ZZioMode 2 the stream passed to ZZsave goes to the hooks instead of stdio.
    ZZioMode = 2;
    Owned own;
    Keys k = Build(own);
    int stream = 0;
    ZZsave(&stream, 3, k.keys, k.names);
    EXPECT_NE(ZZstatus & kZZioFailed, 0);
}

// A full disk shows only when the buffered bytes reach it.
TEST_F(BindTest, FullDiskFailsTheSave)
{
    // Writes to /dev/full fill the stdio buffer without error and fail only when the buffer is
    // flushed.
    FILE* f = fopen("/dev/full", "w");
    if (!f)
        GTEST_SKIP() << "no /dev/full";
    for (int ascii : {0, 1}) {
        ZZstatus = 0;
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        ZZsave(f, 3, k.keys, k.names);
        // Clears the stream's error flag so the ASCII pass does not start with the binary pass's
        // error already set.
        clearerr(f);
        EXPECT_NE(ZZstatus & kZZioFailed, 0) << ascii;
    }
    fclose(f);
}

// ---- hooks --------------------------------------------------------------------------------------

struct Buffer {
    std::string bytes;
    // The read position in bytes, advanced by BufRead.
    size_t at = 0;
};
// Copies at most the bytes left: with 10 bytes, at 8 and n 4, it takes 2, and it returns 0 once at
// reaches the end.
int BufRead(void* file, void* buffer, int n)
{
    auto* b = static_cast<Buffer*>(file);
    size_t take = std::min(static_cast<size_t>(n), b->bytes.size() - b->at);
    memcpy(buffer, b->bytes.data() + b->at, take);
    b->at += take;
    return static_cast<int>(take);
}
// Appends every byte it is given, so a save through it never meets a short write.
int BufWrite(void* file, const void* buffer, int n)
{
    static_cast<Buffer*>(file)->bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    return n;
}

TEST_F(BindTest, BinaryThroughTheCallersHooks)
{
    Owned own;
    Keys k = Build(own);
    std::string plain = Save(k);
    ZZsetUserIO(nullptr, &BufRead, &BufWrite, nullptr);
    ZZioMode = 2;
    Buffer buf;
    ZZsave(&buf, 3, k.keys, k.names);
    ASSERT_EQ(ZZstatus, 0);
    EXPECT_EQ(buf.bytes, plain);
    buf.bytes += "trailing bytes that belong to the caller";
    std::vector<zzbind::Built> built;
    Keys r;
    const char* names[3] = {};
    // ReadBind fills the keys and names and lists each object it built; handing that list to back
    // lets Owned release them.
    ASSERT_EQ(zzbind::ReadBind(&buf, 3, r.keys, names, &built), 0);
    Owned back;
    back.items = built;
    for (int i = 0; i < 3; ++i)
        r.names[i] = names[i];
    // Build's default texts, not the round trip's.
    ExpectGraph(r, {"first line", "", "second, longer line"});
    EXPECT_EQ(buf.at, plain.size()) << "reading stops at the end record";
}

// ---- reading: results ------------------------------------------------------------------------------

TEST_F(BindTest, OpenReportsItsResultInTheStatusWord)
{
    void* keys[1] = {};
    const char* names[1] = {};
    // A null file fails to open, and an empty one is bad data; neither fills a key.
    EXPECT_EQ(ZZopen(nullptr, 1, keys, names), kZZopenFailed);
    ZZstatus = 0;
    FILE* f = fopen("/dev/null", "rb");
    EXPECT_EQ(ZZopen(f, 1, keys, names), kZZbadData);
    fclose(f);
    EXPECT_EQ(keys[0], nullptr);
}

TEST_F(BindTest, TablesAndEndRecordAloneBindNothing)
{
    Owned own;
    Keys k = Build(own);
    std::string file = Save(k);
    // Keeps the tables and only the last 12 bytes, the end record, so the file holds no object
    // record.
    std::string empty = file.substr(0, TableBytes()) + file.substr(file.size() - 12);
    Owned back;
    Keys r;
    EXPECT_EQ(Load(empty, back, r), 4);
    EXPECT_TRUE(back.items.empty());
}

// A binary file without its end record reads up to its last complete record; an ASCII file that
// ends before its end line was cut short, and its read fails with nothing made.
TEST_F(BindTest, MissingEndRecord)
{
    for (int ascii : {0, 1}) {
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        std::string file = Save(k);
        // Removes the binary form's 12-byte end record or the ASCII form's end line.
        file.resize(file.size() - (ascii ? strlen("0 -1 -1 0\n") : 12));
        Owned back;
        Keys r;
        if (ascii) {
            EXPECT_EQ(Load(file, back, r), 4);
            EXPECT_TRUE(back.items.empty());
            continue;
        }
        ASSERT_EQ(Load(file, back, r), 0);
        ExpectGraph(r, {"first line", "", "second, longer line"});
    }
}

// Every prefix of a file reads without harm: either the graph or a failed read with nothing made.
TEST_F(BindTest, EveryTruncationFailsCleanly)
{
    for (int ascii : {0, 1}) {
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        std::string file = Save(k);
        // Steps 97 bytes at a time through the large table region and then one byte at a time
        // through the records, which keeps the number of loads down.
        for (size_t n = 0; n < file.size(); n += (n < TableBytes() ? 97 : 1)) {
            Owned back;
            Keys r;
            int result = Load(file.substr(0, n), back, r);
            if (result != 0) {
                EXPECT_EQ(result, 4) << n;
                EXPECT_TRUE(back.items.empty()) << n;
            }
            // Clears the status bits of a failed load so they do not carry into the next prefix.
            ZZstatus = 0;
        }
    }
}

} // namespace

namespace {

// An allocation that fails anywhere in a read leaves nothing behind and fails the read; one that
// fails in a save leaves a status bit.
TEST_F(BindTest, AllocationFailureAtEachPoint)
{
    for (int ascii : {0, 1}) {
        ZZasciiFlag = ascii;
        Owned own;
        Keys k = Build(own);
        const std::string file = Save(k);
        // n is the number of allocations allowed before one fails, from 1 to 199.
        for (int n = 1; n < 200; ++n) {
            ZZstatus = 0;
            Owned back;
            Keys r;
            ZZfailAllocAfter(n);
            int result = Load(file, back, r);
            // Turns failure off again so the check and the following save allocate normally.
            ZZfailAllocAfter(0);
            if (result != 0) {
                EXPECT_TRUE(back.items.empty()) << ascii << " " << n;
                EXPECT_EQ(r.keys[0], nullptr);
            } else {
                ExpectGraph(r, {"first line", "", "second, longer line"});
            }
            ZZstatus = 0;
            ZZfailAllocAfter(n);
            std::string again = Save(k);
            ZZfailAllocAfter(0);
            // A save hit by a failed allocation must either set a status bit or still produce the
            // same file.
            EXPECT_TRUE(ZZstatus != 0 || again == file) << ascii << " " << n;
        }
    }
}

} // namespace
