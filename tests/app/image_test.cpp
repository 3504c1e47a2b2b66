// Object images through streams and files: round trips of tools that share their data, and
// failures that must come back as failures.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/dialog.h"
#include "app/geometry.h"
#include "app/shptool.h"
#include "dbm/memstrm.h"
#include "gnrl/error.h"
#include "persist/zzclass.h"
#include "persist/zzmsg.h"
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
