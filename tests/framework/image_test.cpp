// Object images through streams and files: round trips of tools that share their data, and
// failures that must come back as failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "framework/dialog.h"
#include "framework/dvtext.h"
#include "framework/evnthdlr.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "framework/shptool.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "support/capture_console.h"

namespace {

// A memory stream whose writes fail after a number of bytes, as a full disk does.
class FullStream : public DVMemStream {
public:
    explicit FullStream(int32_t room) : room_(room) {}
    int32_t WriteBytes(const void* buffer, int32_t n) override
    {
        if (n > room_) {
            int32_t done = DVMemStream::WriteBytes(buffer, room_);
            room_ = 0;
            gError.SetCode(kErrIO);
            return done;
        }
        room_ -= n;
        return DVMemStream::WriteBytes(buffer, n);
    }

private:
    int32_t room_;
};

struct ObjectImages : ::testing::Test {
    void SetUp() override
    {
        RegisterFrameworkClasses();
        ZZstartUp();
        ZZstatus = 0;
        gError.Clear();
    }
    void TearDown() override
    {
        ZZstatus = 0;
        gError.Clear();
    }
    // Two solid tools sharing data and a text tool, with a drawing specification.
    void MakeGraph()
    {
        a = new DVSolidTool;
        a->SetBrushColor(kColorCyan);
        b = new DVSolidTool(*a);
        t = new DVTextTool;
        t->SetFontSize(24);
        spec = new DVDrawingSpec;
        spec->SpAttr = 1 | 32;
        spec->nPgHorz = 3;
    }
    void FreeGraph()
    {
        delete a;
        delete b;
        delete t;
        delete spec;
    }
    void* roots[4] = {};
    const char* names[4] = {"DVSolidTool", "DVSolidTool", "DVTextTool", "DVDrawingSpec"};
    DVSolidTool* a = nullptr;
    DVSolidTool* b = nullptr;
    DVTextTool* t = nullptr;
    DVDrawingSpec* spec = nullptr;

    void CheckRead(void** in)
    {
        auto* ra = static_cast<DVSolidTool*>(in[0]);
        auto* rb = static_cast<DVSolidTool*>(in[1]);
        auto* rt = static_cast<DVTextTool*>(in[2]);
        auto* rs = static_cast<DVDrawingSpec*>(in[3]);
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        ASSERT_NE(rt, nullptr);
        ASSERT_NE(rs, nullptr);
        EXPECT_EQ(ra->GetData(), rb->GetData());   // still shared, once
        EXPECT_EQ(ra->GetRefCnt(), 2);
        EXPECT_EQ(ra->GetBrush().color, kColorCyan);
        EXPECT_EQ(rt->GetFont().FontSize, 24);
        EXPECT_EQ(rs->SpAttr, 33);
        EXPECT_EQ(rs->nPgHorz, 3);
        EXPECT_DOUBLE_EQ(rs->PgWidth, 8.5);
        // Writing one of the loaded tools unshares it as for any tool.
        rb->SetBrushColor(kColorRed);
        EXPECT_EQ(ra->GetRefCnt(), 1);
        EXPECT_EQ(ra->GetBrush().color, kColorCyan);
        delete ra;
        delete rb;
        delete rt;
        delete rs;
    }
};

TEST_F(ObjectImages, BinaryThroughAStreamKeepsSharedToolData)
{
    MakeGraph();
    roots[0] = a;
    roots[1] = b;
    roots[2] = t;
    roots[3] = spec;
    DVMemStream s;
    ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, 4, roots, names), 0);
    FreeGraph();
    s.SetPosition(0, SEEK_SET);
    void* in[4] = {};
    const char* inNames[4] = {};
    ASSERT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, 4, in, inNames), 0);
    EXPECT_STREQ(inNames[2], "DVTextTool");
    CheckRead(in);
}

// A read counts the holders of tool data from the graph it built: a tool written while its data
// was shared with a tool left behind (a copy put on the clipboard), or a file whose count is
// damaged, must give data that the last reader lets go of exactly once.
TEST_F(ObjectImages, ReadToolDataIsCountedFromItsHolders)
{
    for (int32_t stored : {1, 3, 0, -7}) {
        DVSolidTool keep;
        keep.SetBrushColor(kColorCyan);
        auto* sent = new DVSolidTool(keep);
        auto* twin = new DVSolidTool(keep);
        ASSERT_EQ(keep.GetRefCnt(), 3);
        sent->GetData()->RefCnt = stored;
        void* out[2] = {sent, twin};
        const char* outNames[2] = {"DVSolidTool", "DVSolidTool"};
        DVMemStream s;
        ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, 2, out, outNames), 0);
        sent->GetData()->RefCnt = 3;
        delete sent;
        delete twin;
        ASSERT_EQ(keep.GetRefCnt(), 1);

        s.SetPosition(0, SEEK_SET);
        void* in[2] = {};
        const char* inNames[2] = {};
        ASSERT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, 2, in, inNames), 0) << stored;
        auto* ra = static_cast<DVSolidTool*>(in[0]);
        auto* rb = static_cast<DVSolidTool*>(in[1]);
        ASSERT_EQ(ra->GetData(), rb->GetData());
        EXPECT_EQ(ra->GetRefCnt(), 2) << stored;
        EXPECT_EQ(ra->GetBrush().color, kColorCyan);
        delete ra;
        EXPECT_EQ(rb->GetRefCnt(), 1) << stored;   // the sanitizer build sees a leak or a second free
        delete rb;
    }
}

TEST_F(ObjectImages, AsciiThroughAFile)
{
    MakeGraph();
    roots[0] = a;
    roots[1] = b;
    roots[2] = t;
    roots[3] = spec;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteObjectImage(1, kImageMediumFile, 1, f, 4, roots, names), 0);
    FreeGraph();
    std::rewind(f);
    void* in[4] = {};
    const char* inNames[4] = {};
    ASSERT_EQ(ReadObjectImage(1, kImageMediumFile, 1, f, 4, in, inNames), 0);
    std::fclose(f);
    CheckRead(in);
}

TEST_F(ObjectImages, AFailedWriteIsAFailureAndAShortReadHandsOutNothing)
{
    MakeGraph();
    roots[0] = a;
    roots[1] = b;
    roots[2] = t;
    roots[3] = spec;
    DVMemStream whole;
    ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &whole, 4, roots, names), 0);
    const int32_t size = whole.GetSize();

    // Every cut of the write fails the save with 20004; the stream's own code was reported and
    // cleared by the callback so that the runtime saw the short count.
    for (int32_t room : {0, 10, size / 2, size - 1}) {
        FullStream full(room);
        CaptureConsole console;
        SetDebugLevel(kDebugHigh);
        EXPECT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &full, 4, roots, names), kErrIO) << room;
        SetDebugLevel(kDebugLow);
        EXPECT_NE(console.Text().find("line#922"), std::string::npos) << room;
        gError.Clear();
    }

    // A stream that ends early: no graph, no partly read roots. (Only the last 12 bytes, the end
    // record, may go missing: every object has then been read and bound.)
    for (int32_t cut : {0, 16, size / 3, size / 2, size - 13}) {
        DVMemStream part;
        std::vector<char> bytes(size);
        whole.SetPosition(0, SEEK_SET);
        whole.ReadBytes(bytes.data(), size);
        part.WriteBytes(bytes.data(), cut);
        part.SetPosition(0, SEEK_SET);
        void* in[4] = {a, a, a, a};
        const char* inNames[4] = {};
        EXPECT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &part, 4, in, inNames), kErrIO) << cut;
        for (void* p : in)
            EXPECT_EQ(p, nullptr) << cut;
        gError.Clear();
    }
    FreeGraph();
}

// The text of an ASCII object file written from roots, and its lines.
std::string AsciiImage(void** roots, const char** names, int count)
{
    FILE* f = std::tmpfile();
    EXPECT_EQ(WriteObjectImage(1, kImageMediumFile, 1, f, count, roots, names), 0);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The line after the header of the first record of class k ("address k bytes count").
std::string LineAfterHeader(const std::vector<std::string>& lines, int k, size_t ahead = 1)
{
    const std::string type = " " + std::to_string(k) + " ";
    for (size_t i = 0; i + ahead < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
        if (words.size() == 4 && " " + words[1] + " " == type && words[0] != "0")
            return lines[i + ahead];
    }
    ADD_FAILURE() << "no record of class " << k;
    return {};
}

int32_t ReadAscii(const std::string& text, void** in, const char** inNames, int count)
{
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    const int32_t code = ReadObjectImage(1, kImageMediumFile, 1, f, count, in, inNames);
    std::fclose(f);
    return code;
}

// A save cut short by a full disk or a crash: an ASCII file that ends anywhere before its end
// line is a failed read that hands out nothing (and, as the sanitizer build checks, leaves
// nothing behind), as a binary one is.
TEST_F(ObjectImages, AnAsciiFileCutShortIsAFailedRead)
{
    MakeGraph();
    auto* note = new DVText;
    note->SetText("first line\nsecond line", '\n');
    void* out[5] = {a, b, t, spec, note};
    const char* outNames[5] = {"DVSolidTool", "DVSolidTool", "DVTextTool", "DVDrawingSpec", "DVText"};
    const std::string whole = AsciiImage(out, outNames, 5);
    FreeGraph();
    delete note;
    const size_t end = whole.rfind("0 -1 -1 0\n");
    ASSERT_EQ(end + 10, whole.size());
    SetDebugLevel(kDebugLow);
    CaptureConsole quiet;
    // Cut at every line end and inside every line, from the first record header on.
    const size_t firstRecord = whole.find("\n65536 ") + 1;
    for (size_t cut = firstRecord; cut < end + 9; cut = whole.find('\n', cut + 1) + 1) {
        for (size_t at : {cut, cut + 1}) {
            void* in[5] = {a, a, a, a, a};
            const char* inNames[5] = {};
            EXPECT_EQ(ReadAscii(whole.substr(0, at), in, inNames, 5), kErrIO) << at;
            gError.Clear();
            for (void* p : in)
                EXPECT_EQ(p, nullptr) << at;
            if (HasFailure())
                return;
        }
    }
    // Whole, with or without the end line's line feed.
    for (size_t at : {whole.size(), whole.size() - 1}) {
        void* in[5] = {};
        const char* inNames[5] = {};
        ASSERT_EQ(ReadAscii(whole.substr(0, at), in, inNames, 5), 0) << at;
        auto* text = static_cast<DVText*>(in[4]);
        char* joined = text->GetText('|');
        EXPECT_STREQ(joined, "first line|second line");
        delete[] joined;
        delete text;
        CheckRead(in);
    }
}

// Where the caller names the class each root must have, a root of another class fails the
// read and frees everything it made (the sanitizer build finds anything left); a root named null
// takes whatever class the file holds.
TEST_F(ObjectImages, ARootOfAnotherClassFailsTheRead)
{
    MakeGraph();
    roots[0] = a;
    roots[1] = b;
    roots[2] = t;
    roots[3] = spec;
    DVMemStream s;
    ASSERT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, 4, roots, names), 0);
    FreeGraph();
    struct Case {
        const char* expected[4];
        bool reads;
    } cases[] = {
        {{"DVSolidTool", "DVSolidTool", "DVTextTool", "DVWRect"}, false},
        {{"DVSolidTool", "DVTextTool", nullptr, nullptr}, false},
        {{"DVLineTool", nullptr, nullptr, nullptr}, false},
        {{"DVSolidTool", nullptr, "DVTextTool", nullptr}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected[1] ? c.expected[1] : "(null)");
        s.SetPosition(0, SEEK_SET);
        void* in[4] = {};
        const char* inNames[4] = {c.expected[0], c.expected[1], c.expected[2], c.expected[3]};
        if (!c.reads) {
            EXPECT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, 4, in, inNames), kErrIO);
            gError.Clear();
            for (void* p : in)
                EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_EQ(ReadObjectImage(0, kImageMediumStream, 1, &s, 4, in, inNames), 0);
        EXPECT_STREQ(inNames[1], "DVSolidTool");
        EXPECT_STREQ(inNames[3], "DVDrawingSpec");
        CheckRead(in);
    }
}

// The data lines follow the format: an unsigned member is written as an unsigned number, a
// class whose only member is not stored writes no data line. Files written the older way (a
// signed number, a data line for the event handler) still read.
TEST_F(ObjectImages, AsciiDataLinesFollowTheFormatAndOldLinesStillRead)
{
    auto* drawing = new DVDrawingSpec;
    drawing->SpAttr = static_cast<int32_t>(0x80000021u);
    auto* handler = new DVEventHandler;
    void* out[2] = {drawing, handler};
    const char* outNames[2] = {"DVDrawingSpec", "DVEventHandler"};
    const std::string text = AsciiImage(out, outNames, 2);
    delete drawing;
    delete handler;
    const std::vector<std::string> lines = Lines(text);
    const std::string data = LineAfterHeader(lines, 15);
    EXPECT_EQ(data.substr(0, data.find(' ')), "2147483681");
    EXPECT_EQ(LineAfterHeader(lines, 16), "0 0 0");
    std::istringstream next(LineAfterHeader(lines, 16, 2));
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(next), {}), 4) << "a data line";

    std::string old = text;
    const size_t unsignedAt = old.find("\n2147483681 ");
    ASSERT_NE(unsignedAt, std::string::npos);
    old.replace(unsignedAt, 12, "\n-2147483615 ");
    const size_t handlerPtrs = old.find("\n0 0 0\n");
    ASSERT_NE(handlerPtrs, std::string::npos);
    old.insert(handlerPtrs + 7, "1\n");
    for (const std::string& file : {text, old}) {
        void* in[2] = {};
        const char* inNames[2] = {"DVDrawingSpec", "DVEventHandler"};
        ASSERT_EQ(ReadAscii(file, in, inNames, 2), 0) << file.substr(file.size() - 80);
        EXPECT_EQ(static_cast<DVDrawingSpec*>(in[0])->SpAttr, static_cast<int32_t>(0x80000021u));
        EXPECT_EQ(static_cast<DVEventHandler*>(in[1])->Closing, 0);
        delete static_cast<DVDrawingSpec*>(in[0]);
        delete static_cast<DVEventHandler*>(in[1]);
    }
}

TEST_F(ObjectImages, NothingHappensWhileAnErrorIsPending)
{
    gError.SetCode(kErrBadArgument);
    DVMemStream s;
    void* none[1] = {};
    const char* n[1] = {"DVWRect"};
    EXPECT_EQ(WriteObjectImage(0, kImageMediumStream, 1, &s, 1, none, n), kErrBadArgument);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(StreamWriteCallback(&s, "x", 1), -1);
    EXPECT_EQ(StreamReadCallback(&s, none, 1), -1);
}

}  // namespace
