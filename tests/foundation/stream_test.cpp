/*
 * Tests the typed coding layer of DVStream. Every value type must come out byte-exact in binary
 * and ASCII mode, read back to the value written, and turn most byte-level failures into the
 * stream's own read and write codes. Memory streams carry most cases, while DVFileStream and
 * DVAnsiFileStream also check damaged string lengths and short reads at a file's end. Each coding
 * call must do nothing while gError holds a code. The last tests cover LockBytesWait against a
 * lock held by another handle or process, and the fixture restores the debug level, lock timeout
 * override and sleep percent.
 */
#include "foundation/stream.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "foundation/ansifstr.h"
#include "foundation/dvstring.h"
#include "foundation/filestrm.h"
#include "foundation/lockwait.h"
#include "foundation/memstrm.h"
#include "platform/os/dosfile.h"
#include "platform/os/dossleep.h"
#include "support/capture_console.h"
#include "support/comma_locale.h"
#include "support/temp_dir.h"

namespace {

// The stream's whole contents up to its size, NULs included.
std::string Bytes(DVMemStream& m) { return std::string(m.GetBuffer(), static_cast<size_t>(m.GetSize())); }

// Spells each byte as two hex digits and a space, so a mismatch shows NULs and high bytes plainly.
std::string Hex(const std::string& s)
{
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

struct StreamTest : ::testing::Test {
    void SetUp() override { gError.Clear(); }
    void TearDown() override
    {
        gError.Clear();
        SetDebugLevel(kDebugLow);
        DosSetLockTimeoutOverride(-1);
        DosSetSleepPercent(100);
    }
};

// One value of every type, coded in both modes.
struct Coding {
    const char* what;
    std::function<void(DVStream&)> write;
    std::string binary;
    std::string ascii;
};

// Char and raw byte take one byte in both modes. Every integer width takes 4 bytes in binary, and
// in ASCII a sign, ten zero-padded digits and a newline; unsigned values above INT32_MAX come out
// negative. Floating-point values are text in both modes, 23 characters wide, with a newline added
// in ASCII. Buffers go out raw. Strings are a length coded as a long followed by the bytes, and a
// null string has length -1.
const Coding kCodings[] = {
    {"raw byte", [](DVStream& s) { s.Write(static_cast<unsigned char>(0xC8)); }, "\xC8", "\xC8"},
    {"char", [](DVStream& s) { s.Write('q'); }, "q", "q"},
    {"short -2", [](DVStream& s) { s.Write(static_cast<short>(-2)); }, std::string("\xFF\xFF\xFF\xFE", 4),
     "-0000000002\n"},
    {"int 5", [](DVStream& s) { s.Write(5); }, std::string("\0\0\0\5", 4), "+0000000005\n"},
    {"long 5", [](DVStream& s) { s.Write(5L); }, std::string("\0\0\0\5", 4), "+0000000005\n"},
    {"long -1", [](DVStream& s) { s.Write(-1L); }, "\xFF\xFF\xFF\xFF", "-0000000001\n"},
    {"long min", [](DVStream& s) { s.Write(static_cast<long>(INT32_MIN)); }, std::string("\x80\0\0\0", 4),
     "-2147483648\n"},
    {"unsigned short 65535", [](DVStream& s) { s.Write(static_cast<unsigned short>(65535)); },
     std::string("\0\0\xFF\xFF", 4), "+0000065535\n"},
    {"unsigned int 2^31", [](DVStream& s) { s.Write(0x80000000u); }, std::string("\x80\0\0\0", 4),
     "-2147483648\n"},
    {"unsigned long max", [](DVStream& s) { s.Write(0xFFFFFFFFul); }, "\xFF\xFF\xFF\xFF", "-0000000001\n"},
    {"float 0.25", [](DVStream& s) { s.Write(0.25f); }, "+2.500000000000000e-01 ", "+2.500000000000000e-01 \n"},
    {"double 1.5", [](DVStream& s) { s.Write(1.5); }, "+1.500000000000000e+00 ", "+1.500000000000000e+00 \n"},
    {"double -1e100", [](DVStream& s) { s.Write(-1e100); }, "-1.000000000000000e+100", "-1.000000000000000e+100\n"},
    {"buffer", [](DVStream& s) { s.Write("a\0b", 3); }, std::string("a\0b", 3), std::string("a\0b", 3)},
    {"short array", [](DVStream& s) { const short v[] = {1, -1}; s.Write(v, 2); },
     std::string("\0\0\0\1\xFF\xFF\xFF\xFF", 8), "+0000000001\n-0000000001\n"},
    {"int array", [](DVStream& s) { const int v[] = {7}; s.Write(v, 1); }, std::string("\0\0\0\7", 4),
     "+0000000007\n"},
    {"long array", [](DVStream& s) { const long v[] = {256, 2}; s.Write(v, 2); },
     std::string("\0\0\1\0\0\0\0\2", 8), "+0000000256\n+0000000002\n"},
    {"unsigned short array", [](DVStream& s) { const unsigned short v[] = {40000}; s.Write(v, 1); },
     std::string("\0\0\x9C\x40", 4), "+0000040000\n"},
    {"unsigned int array", [](DVStream& s) { const unsigned int v[] = {3}; s.Write(v, 1); },
     std::string("\0\0\0\3", 4), "+0000000003\n"},
    {"unsigned long array", [](DVStream& s) { const unsigned long v[] = {4294967294ul}; s.Write(v, 1); },
     "\xFF\xFF\xFF\xFE", "-0000000002\n"},
    {"float array", [](DVStream& s) { const float v[] = {2.0f}; s.Write(v, 1); }, "+2.000000000000000e+00 ",
     "+2.000000000000000e+00 \n"},
    {"double array", [](DVStream& s) { const double v[] = {0.0, -3.0}; s.Write(v, 2); },
     "+0.000000000000000e+00 -3.000000000000000e+00 ", "+0.000000000000000e+00 \n-3.000000000000000e+00 \n"},
    {"string", [](DVStream& s) { s.Write("hey"); }, std::string("\0\0\0\3hey", 7), "+0000000003\nhey"},
    {"empty string", [](DVStream& s) { s.Write(""); }, std::string("\0\0\0\0", 4), "+0000000000\n"},
    {"null string", [](DVStream& s) { s.Write(static_cast<const char*>(nullptr)); }, "\xFF\xFF\xFF\xFF",
     "-0000000001\n"},
};

TEST_F(StreamTest, EveryTypeCodesByteExactInBothModes)
{
    for (const Coding& c : kCodings) {
        for (bool ascii : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ascii ? " ascii" : " binary"));
            DVMemStream m;
            m.SetASCII(ascii);
            c.write(m);
            EXPECT_FALSE(ErrorPending());
            const std::string& want = ascii ? c.ascii : c.binary;
            EXPECT_EQ(Hex(Bytes(m)), Hex(want));
        }
    }
}

// A user whose locale puts a ',' before the decimals codes floating-point values as every other
// program does, with a '.', and reads them so.
TEST_F(StreamTest, FloatsAreCodedWithAPointInEveryLocale)
{
    // Enters a locale with a ',' before the decimals for the scope of comma, if the system has
    // one.
    InCommaLocale comma;
    if (!comma.Entered())
        GTEST_SKIP() << "no locale with a ',' before the decimals can be made here";
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        DVMemStream m;
        m.SetASCII(ascii);
        m.Write(1.5);
        m.Write(0.25f);
        // Both modes must write '.', not the locale's ','.
        EXPECT_EQ(Bytes(m), ascii ? "+1.500000000000000e+00 \n+2.500000000000000e-01 \n"
                                  : "+1.500000000000000e+00 +2.500000000000000e-01 ");
        m.SetPosition(0, 0);
        double d = 0;
        float f = 0;
        m.Read(d);
        m.Read(f);
        EXPECT_EQ(d, 1.5);
        EXPECT_EQ(f, 0.25f);
        EXPECT_FALSE(ErrorPending());
    }
}

// Writes the value, reads it back through the same type and compares.
template <typename T>
void RoundTrip(T value, bool ascii)
{
    DVMemStream m;
    m.SetASCII(ascii);
    m.Write(value);
    m.SetPosition(0, 0);
    // Value-initialized, so a read that did nothing would leave 0 instead of the value.
    T back{};
    m.Read(back);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(back, value);
    // The reader must consume exactly the bytes the writer produced.
    EXPECT_TRUE(m.AtEnd());
}

TEST_F(StreamTest, EveryTypeReadsBackWhatWasWritten)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        RoundTrip(static_cast<unsigned char>(200), ascii);
        RoundTrip('x', ascii);
        RoundTrip(static_cast<short>(-32768), ascii);
        RoundTrip(INT32_MAX, ascii);
        RoundTrip(static_cast<long>(INT32_MIN), ascii);
        RoundTrip(static_cast<unsigned short>(65535), ascii);
        RoundTrip(0xFFFFFFFFu, ascii);
        RoundTrip(0xFFFFFFFFul, ascii);  // written with a minus sign in ASCII mode
        RoundTrip(0.1f, ascii);
        RoundTrip(-2.5e-300, ascii);

        DVMemStream m;
        m.SetASCII(ascii);
        const long longs[] = {1, -2, 3};
        m.Write(longs, 3);
        m.Write("text");
        m.Write(static_cast<const char*>(nullptr));
        m.Write("");
        m.SetPosition(0, 0);
        long backLongs[3] = {};
        m.Read(backLongs, 3);
        // The last element, 3, shows that all three longs were read.
        EXPECT_EQ(backLongs[2], 3);
        char* text = nullptr;
        // Read allocates the text with new[] and gives ownership to the caller. A stored null
        // gives back null, and an empty string gives back a real empty array.
        m.Read(text);
        EXPECT_STREQ(text, "text");
        delete[] text;
        text = reinterpret_cast<char*>(&m);  // must become null
        m.Read(text);
        EXPECT_EQ(text, nullptr);
        m.Read(text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        delete[] text;
        EXPECT_FALSE(ErrorPending());
    }
}

TEST_F(StreamTest, NarrowAndOddFields)
{
    DVMemStream m;
    m.Write("\0\1\0\5", 4);
    m.SetPosition(0, 0);
    short s = 0;
    m.Read(s);
    EXPECT_EQ(s, 5);  // the low 16 bits

    DVMemStream a;
    a.SetASCII(true);
    a.Write("abcdefghijk\n", 12);  // not a number: 0 and no code
    a.Write("   +42xyz   ", 12);   // no line end: taken as it is
    a.SetPosition(0, 0);
    // Starts at 9, so the 0 from the first field shows that the read did assign.
    long v = 9;
    a.Read(v);
    EXPECT_EQ(v, 0);
    a.Read(v);
    // The second field's spaces and sign are taken, and the digits stop at 'x'.
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(ErrorPending());
}

TEST_F(StreamTest, DVStringReadAdoptsTheText)
{
    DVMemStream m;
    m.Write("abc");
    m.Write(static_cast<const char*>(nullptr));
    m.SetPosition(0, 0);
    DVString s("old");
    m.Read(s);
    EXPECT_STREQ(s.CStr(), "abc");
    m.Read(s);  // none stored: unchanged
    EXPECT_STREQ(s.CStr(), "abc");
    m.Read(s);  // past the end: failure, unchanged
    EXPECT_EQ(gError.GetCode(), kErrStreamRead);
    gError.Clear();
    EXPECT_STREQ(s.CStr(), "abc");
}

TEST_F(StreamTest, DamagedStringLengthsAreReadFailuresWithoutAllocation)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Only -1 means a null string, so -2 is damage. The other two lengths ask for more bytes than
    // the three that follow.
    const Case cases[] = {
        {"length -2", std::string("\xFF\xFF\xFF\xFE", 4) + "abc"},
        {"huge length", std::string("\x7F\xFF\xFF\xFF", 4) + "abc"},
        {"one byte more than is left", std::string("\0\0\0\4", 4) + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.File("s");
        TempDir::Spit(path, c.bytes);

        DVFileStream f;
        f.SetName(path.c_str());
        f.Open(kFileReadOnly);
        // text is first set to a non-null address, so the test sees Read reset it to null on
        // failure.
        char* text = reinterpret_cast<char*>(&f);
        f.Read(text);
        EXPECT_EQ(gError.GetCode(), kErrStreamRead);
        EXPECT_EQ(text, nullptr);
        gError.Clear();
        f.Close();

        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        DVAnsiFileStream a(file);
        text = reinterpret_cast<char*>(&a);
        a.Read(text);
        EXPECT_EQ(gError.GetCode(), kErrStreamRead);
        EXPECT_EQ(text, nullptr);
        gError.Clear();
        fclose(file);

        DVMemStream m;
        // The same bytes go through a memory stream, whose reads fail at its end just as the file
        // streams fail at theirs.
        m.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        m.SetPosition(0, 0);
        m.Read(text);
        EXPECT_EQ(gError.GetCode(), kErrStreamRead);
        EXPECT_EQ(text, nullptr);
        gError.Clear();
    }
}

TEST_F(StreamTest, ShortReadsAtTheEndOfARuntimeFileAreFailures)
{
    TempDir dir;
    std::string path = dir.File("short");
    TempDir::Spit(path, std::string("\0\0\0\7\0\0", 6));
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    DVAnsiFileStream s(file);
    long v = 99;
    s.Read(v);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(v, 7);
    s.Read(v);  // two bytes left: the end of the file is no code of the runtime's own
    EXPECT_EQ(gError.GetCode(), kErrStreamRead);
    EXPECT_EQ(v, 7);
    gError.Clear();

    // Seeking the FILE itself moves the stream too. From byte 4 only 2 bytes remain, and a coded
    // double needs 23.
    fseek(file, 4, SEEK_SET);
    double d = 42.0;
    s.Read(d);
    EXPECT_EQ(gError.GetCode(), kErrStreamRead);
    EXPECT_EQ(d, 42.0);
    gError.Clear();
    fclose(file);
}

TEST_F(StreamTest, ByteFailuresBecomeReadAndWriteFailures)
{
    char buf[6];
    DVFixedMemStream f(buf, 6);
    f.Write(1);
    f.Write(2);  // only 2 bytes of room
    // The coded int write reports kErrStreamWrite in place of the memory stream's
    // kErrMemWriteBytes.
    EXPECT_EQ(gError.GetCode(), kErrStreamWrite);
    gError.Clear();
    f.Write(1.0);  // float writes keep the byte-level code
    EXPECT_EQ(gError.GetCode(), kErrMemWriteBytes);
    gError.Clear();

    f.SetPosition(0, 0);
    int ints[3] = {0, 55, 66};
    f.Read(ints, 3);  // stops at the failing element and leaves it alone
    EXPECT_EQ(gError.GetCode(), kErrStreamRead);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 55);
    // The third element is never attempted.
    EXPECT_EQ(ints[2], 66);
    gError.Clear();
}

TEST_F(StreamTest, EveryCodingIsANoOpWhileACodeIsPending)
{
    // Each operation checks that its own target keeps its value, and the loop checks position,
    // size and the pending kErrIO.
    const std::function<void(DVStream&)> ops[] = {
        [](DVStream& s) { char c = 'z'; s.Read(c); EXPECT_EQ(c, 'z'); },
        [](DVStream& s) { unsigned char c = 7; s.Read(c); EXPECT_EQ(c, 7); },
        [](DVStream& s) { long v = 3; s.Read(v); EXPECT_EQ(v, 3); },
        [](DVStream& s) { double v = 3; s.Read(v); EXPECT_EQ(v, 3); },
        [](DVStream& s) { char* t = nullptr; s.Read(t); EXPECT_EQ(t, nullptr); },
        [](DVStream& s) { DVString t("keep"); s.Read(t); EXPECT_STREQ(t.CStr(), "keep"); },
        [](DVStream& s) { int v[2] = {4, 4}; s.Read(v, 2); EXPECT_EQ(v[0], 4); },
        [](DVStream& s) { char b[2] = {'k', 'k'}; s.Read(b, 2); EXPECT_EQ(b[0], 'k'); },
        [](DVStream& s) { s.Write('c'); },
        [](DVStream& s) { s.Write(static_cast<unsigned char>(1)); },
        [](DVStream& s) { s.Write(1L); },
        [](DVStream& s) { s.Write(2.0); },
        [](DVStream& s) { s.Write("str"); },
        [](DVStream& s) { s.Write("buf", 3); },
        [](DVStream& s) { const short v[] = {1}; s.Write(v, 1); },
        [](DVStream& s) { s.LockBytesWait(0, 1); },
    };
    int i = 0;
    for (const auto& op : ops) {
        SCOPED_TRACE(testing::Message() << "operation " << i++);
        DVMemStream m;
        m.Write("abcdefghijklmnopqrstuvwxyz", 26);
        m.SetPosition(0, 0);
        gError.SetCode(kErrIO);
        op(m);
        EXPECT_EQ(gError.GetCode(), kErrIO);
        // Position 0 shows that no read or write advanced, and size 26 shows that nothing was
        // appended.
        EXPECT_EQ(m.GetPosition(), 0);
        EXPECT_EQ(m.GetSize(), 26);
        gError.Clear();
    }
}

// Without anyone to ask, a lock that another handle keeps is given up once the wait's patience is
// spent, with one report; once it is let go the wait has it.
TEST_F(StreamTest, LockBytesWaitGivesUpAtItsPatienceWithOneReport)
{
    TempDir dir;
    std::string path = dir.File("locked");
    TempDir::Spit(path, "x");
    // Returns the previous patience, which is put back at the end so other tests wait as before.
    const int32_t patience = SetLockWaitPatience(50);
    DVFileStream holder;
    DVFileStream waiter;
    for (DVFileStream* f : {&holder, &waiter}) {
        f->SetName(path.c_str());
        f->Open(kFileReadWrite);
    }
    // holder's lock on byte 0 is the lock the waiter cannot get; both handles are in this one
    // process.
    holder.LockBytes(0, 1);
    SetDebugLevel(kDebugHigh);
    CaptureConsole console;
    waiter.LockBytesWait(0, 1);
    // Once its patience of 50 is spent, the wait gives up with kErrStreamLockBytesWait.
    EXPECT_EQ(gError.GetCode(), kErrStreamLockBytesWait);
    size_t reports = 0;
    // Counts every "ERROR:" in the captured console output, since the wait must report exactly
    // once.
    for (size_t at = console.Text().find("ERROR:"); at != std::string::npos; at = console.Text().find("ERROR:", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u);
    gError.Clear();

    // Once the lock is released, the same wait succeeds without a code.
    holder.UnlockBytes(0, 1);
    waiter.LockBytesWait(0, 1);
    EXPECT_FALSE(ErrorPending());
    holder.Close();
    waiter.Close();
    SetLockWaitPatience(patience);
}

TEST_F(StreamTest, LockBytesWaitSucceedsOnceAnotherProcessUnlocks)
{
    TempDir dir;
    std::string path = dir.File("shared");
    TempDir::Spit(path, "x");
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child takes the lock and then signals through the pipe, so the parent only starts
    // waiting while the lock is surely held.
    if (pid == 0) {
        DVFileStream f;
        f.SetName(path.c_str());
        f.Open(kFileReadWrite);
        f.LockBytes(0, 1);
        char c = 1;
        if (write(toParent[1], &c, 1) != 1)
            _exit(2);
        // Holds the lock for 300 ms, then unlocks and keeps the file open another 300 ms, so the
        // parent's wait succeeds on the unlock and not on the child's exit.
        usleep(300 * 1000);
        f.UnlockBytes(0, 1);
        usleep(300 * 1000);
        f.Close();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    DVFileStream f;
    f.SetName(path.c_str());
    f.Open(kFileReadWrite);
    f.LockBytesWait(0, 1);  // the program's own wait
    EXPECT_FALSE(ErrorPending());
    f.Close();
    int status = 0;
    waitpid(pid, &status, 0);
    // The child exits 0 only if its pipe write worked.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(toParent[0]);
    close(toParent[1]);
}

}  // namespace
