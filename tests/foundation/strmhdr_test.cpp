/*
 * Tests DVStreamHeader, the fixed block at the start of a stream, in both the binary and the ASCII
 * modes of a DVMemStream. Write lays out a format byte, a mode byte, a magic number, the compiler
 * type, the change count and eight text fields. Read checks the leading bytes, switches the stream
 * to the mode it finds and restores the fields. Failures show up as codes in the global gError. A
 * code that is already pending stops both Write and Read.
 */
#include "foundation/strmhdr.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "foundation/memstrm.h"

namespace {

// The stream's whole contents as a string, so that embedded zero bytes are compared as well.
std::string Bytes(DVMemStream& m) { return std::string(m.GetBuffer(), static_cast<size_t>(m.GetSize())); }

struct StreamHeaderTest : ::testing::Test {
    void SetUp() override { gError.Clear(); }
    void TearDown() override { gError.Clear(); }
};

TEST_F(StreamHeaderTest, EmptyHeaderBytesInBothModes)
{
    DVStreamHeader h;
    DVMemStream bin;
    h.Write(bin);
    std::string none4 = "\xFF\xFF\xFF\xFF";
    // Binary layout: two bytes, four magic bytes, compiler type 7 and change count 0 as four bytes
    // each, which makes 14 bytes. Each of the eight null text fields then adds a four-byte length
    // of -1, so 14 + 8*4 = 46.
    std::string want = std::string("\x02" "B" "\x02\x4F\x64\x99" "\0\0\0\x07" "\0\0\0\0", 14);
    for (int i = 0; i < 8; ++i)
        want += none4;
    EXPECT_EQ(Bytes(bin), want);
    EXPECT_EQ(bin.GetSize(), 46);

    DVMemStream asc;
    asc.SetASCII(true);
    h.IncChangeCount();
    h.Write(asc);
    // In ASCII each number is a signed ten-digit line of 12 characters. After IncChangeCount the
    // count reads 1, so the size is 2 + 3*12 + 8*12 = 134.
    std::string wantA = "\x02" "A+0038757529\n+0000000007\n+0000000001\n";
    for (int i = 0; i < 8; ++i)
        wantA += "-0000000001\n";
    EXPECT_EQ(Bytes(asc), wantA);
    EXPECT_EQ(asc.GetSize(), 134);
    EXPECT_EQ(h.StreamMode, 'A');  // follows the stream even though it held 'B'
}

TEST_F(StreamHeaderTest, ReadingSwitchesTheStreamAndRestoresTheFields)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        DVStreamHeader out;
        out.SetCreator("Brenik");
        out.SetCreatorSerialNo("");
        out.SetDocTypeStr("Class Diagram");
        out.SetTitle("t");
        out.SetNotes("line1\nline2");
        out.ChangeCount = 12;
        DVMemStream m;
        m.SetASCII(ascii);
        out.Write(m);
        m.Write(77L);

        m.SetPosition(0, 0);
        // The reader starts in the opposite mode, so it only passes if Read takes its mode from
        // the header's own mode byte.
        m.SetASCII(!ascii);
        DVStreamHeader in;
        in.SetAuthor("stale");
        in.Read(m);
        ASSERT_FALSE(ErrorPending());
        EXPECT_EQ(m.IsASCII(), ascii);
        EXPECT_EQ(in.StreamMode, ascii ? 'A' : 'B');
        EXPECT_EQ(in.ChangeCount, 12);
        EXPECT_EQ(in.CompilerType, 7);
        EXPECT_STREQ(in.Creator, "Brenik");
        // An empty string comes back as an empty string and stays distinct from the null fields
        // below.
        EXPECT_STREQ(in.CreatorSerialNo, "");
        EXPECT_STREQ(in.DocTypeStr, "Class Diagram");
        // Fields written as null come back null, and the stale Author set before Read is cleared
        // the same way.
        EXPECT_EQ(in.DocTypeVersNum, nullptr);
        EXPECT_EQ(in.DocNumber, nullptr);
        EXPECT_STREQ(in.Title, "t");
        EXPECT_EQ(in.Author, nullptr);
        EXPECT_STREQ(in.Notes, "line1\nline2");
        long after = 0;
        m.Read(after);  // the rest of the file in the header's mode
        EXPECT_EQ(after, 77);
    }
}

TEST_F(StreamHeaderTest, DamagedHeadersAreRefusedBeforeTheStrings)
{
    DVStreamHeader good;
    good.SetCreator("c");
    DVMemStream m;
    good.Write(m);
    const std::string bytes = Bytes(m);

    struct Case {
        const char* what;
        size_t at;
        char value;
    };
    // Each case damages one of the six leading bytes of a valid binary header.
    const Case cases[] = {
        {"format byte 3", 0, 3},      {"mode byte X", 1, 'X'},     {"magic byte 0", 2, 0x03},
        {"magic byte 1", 3, 0x4E},    {"magic byte 2", 4, 0x65},   {"magic byte 3", 5, static_cast<char>(0x98)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        damaged[c.at] = c.value;
        DVMemStream d;
        d.WriteBytes(damaged.data(), static_cast<int32_t>(damaged.size()));
        d.SetPosition(0, 0);
        d.SetASCII(true);
        DVStreamHeader h;
        h.Read(d);
        EXPECT_EQ(gError.GetCode(), kErrStreamHeaderRead);
        EXPECT_EQ(h.Creator, nullptr);
        // Position 14 is the end of the magic number read as a 12-character text line, and 6 is
        // its end as four binary bytes. No text field has been read in either case.
        EXPECT_EQ(d.GetPosition(), d.IsASCII() ? 14 : 6);  // nothing after the magic number
        // Only the 'X' case leaves the stream in the ASCII mode set before Read. In every other
        // case the intact 'B' has already switched the stream to binary.
        EXPECT_EQ(d.IsASCII(), c.at == 1);  // a valid mode byte has already switched the stream
        gError.Clear();
    }

    // Streams cut short anywhere, from empty to one byte short of the full header, fail with the
    // header read code.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, bytes.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut to " << cut);
        DVMemStream d;
        d.WriteBytes(bytes.data(), static_cast<int32_t>(cut));
        d.SetPosition(0, 0);
        DVStreamHeader h;
        h.Read(d);
        EXPECT_EQ(gError.GetCode(), kErrStreamHeaderRead);
        gError.Clear();
    }
}

TEST_F(StreamHeaderTest, WriteFailureAndPendingCodes)
{
    char small[10];
    // A ten-byte buffer cannot hold the 46-byte header, so Write fails and its own code replaces
    // the stream's.
    DVFixedMemStream f(small, 10);
    DVStreamHeader h;
    h.Write(f);
    EXPECT_EQ(gError.GetCode(), kErrStreamHeaderWrite);
    gError.Clear();

    DVMemStream m;
    // With kErrIO pending, Write leaves the stream empty and Read changes nothing, and neither
    // call replaces the pending code.
    gError.SetCode(kErrIO);
    h.Write(m);
    h.SetTitle("x");  // setters work regardless
    h.Read(m);
    EXPECT_EQ(gError.GetCode(), kErrIO);
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_STREQ(h.Title, "x");
    gError.Clear();
}

TEST_F(StreamHeaderTest, NullTextClearsTheField)
{
    DVStreamHeader h;
    using Setter = void (DVStreamHeader::*)(const char*);
    const Setter setters[] = {&DVStreamHeader::SetCreator,     &DVStreamHeader::SetCreatorSerialNo,
                              &DVStreamHeader::SetDocTypeStr,  &DVStreamHeader::SetDocTypeVersNum,
                              &DVStreamHeader::SetDocNumber,   &DVStreamHeader::SetTitle,
                              &DVStreamHeader::SetAuthor,      &DVStreamHeader::SetNotes};
    char* DVStreamHeader::*const fields[] = {&DVStreamHeader::Creator,    &DVStreamHeader::CreatorSerialNo,
                                             &DVStreamHeader::DocTypeStr, &DVStreamHeader::DocTypeVersNum,
                                             &DVStreamHeader::DocNumber,  &DVStreamHeader::Title,
                                             &DVStreamHeader::Author,     &DVStreamHeader::Notes};
    // The setters and fields pair up by index, so both arrays must keep the same order.
    for (int i = 0; i < 8; ++i) {
        (h.*setters[i])("value");
        EXPECT_STREQ(h.*fields[i], "value");
        (h.*setters[i])(nullptr);
        EXPECT_EQ(h.*fields[i], nullptr);
    }
    EXPECT_FALSE(ErrorPending());
}

}  // namespace
