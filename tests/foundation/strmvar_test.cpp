/*
 * Tests DVStreamVar, a 32-bit value kept at a fixed position in a stream. It occupies 4 bytes in
 * binary and a 12-character line in ASCII. Create and Read take the given position, or the
 * stream's current one, and move past the slot. Each value read comes from the stream, not from a
 * copy. Failures replace the stream's code with the variable's own, and while a code is pending
 * nothing is read or written.
 */
#include "foundation/strmvar.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "foundation/error.h"
#include "foundation/filestrm.h"
#include "foundation/memstrm.h"
#include "support/temp_dir.h"

namespace {

struct StreamVarTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        path = dir.File("vars");
        // 36 zero bytes give the file-based tests room for slots at offsets 0, 4 and 8.
        TempDir::Spit(path, std::string(36, '\0'));
    }
    void TearDown() override { gError.Clear(); }
    TempDir dir;
    std::string path;
};

TEST_F(StreamVarTest, ConsecutiveCreatesLayVariablesOut)
{
    for (bool ascii : {false, true}) {
        DVMemStream m;
        m.SetASCII(ascii);
        // Created one after another at the current position, the variables take adjacent slots: 0,
        // w and 2w.
        DVStreamVar a(&m), b(&m), c(&m);
        a.Create();
        b.Create();
        c.Create();
        int32_t w = ascii ? 12 : 4;
        EXPECT_EQ(a.GetPos(), 0);
        EXPECT_EQ(b.GetPos(), w);
        EXPECT_EQ(c.GetPos(), 2 * w);
        EXPECT_EQ(m.GetPosition(), 3 * w);
        b = 7;
        m.SetPosition(0, 0);
        DVStreamVar x(&m), y(&m);
        x.Read();
        y.Read();
        EXPECT_EQ(y.GetPos(), w);
        EXPECT_EQ(y.GetValue(), 7);
        // Assigning y stores y's value, 7, into c's own slot.
        c = y;
        EXPECT_EQ(c.GetValue(), 7);
        EXPECT_FALSE(ErrorPending());
    }
}

TEST_F(StreamVarTest, EveryReadingComesFromTheFile)
{
    DVFileStream f;
    f.SetName(path.c_str());
    f.Open(kFileReadWrite);
    DVStreamVar v(&f);
    v.Create(8);
    v.SetVar(7);
    DVStreamVar other(&f);
    other.Read(8);
    EXPECT_EQ(other.GetValue(), 7);

    // A child process changes the slot through its own handle. The parent's GetValue then shows
    // the new value, so the value is read from the file each time.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DVFileStream g;
        g.SetName(path.c_str());
        g.Open(kFileReadWrite);
        DVStreamVar w(&g);
        w.Read(8);
        w = 123456;
        g.Close();
        _exit(ErrorPending() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(v.GetValue(), 123456);
    f.Close();
    // 123456 is 0x0001E240, stored most significant byte first at offset 8.
    EXPECT_EQ(TempDir::Slurp(path).substr(8, 4), std::string("\x00\x01\xE2\x40", 4));
}

TEST_F(StreamVarTest, FailuresReplaceTheStreamCode)
{
    char buf[4];
    // In a four-byte buffer, a slot at 8 cannot be created and a slot at 2 cannot be read, since
    // it would run to byte 6.
    DVFixedMemStream f(buf, 4);
    DVStreamVar v(&f);
    v.Create(8);
    EXPECT_EQ(gError.GetCode(), kErrStreamVarCreate);
    gError.Clear();
    v.Read(2);
    EXPECT_EQ(gError.GetCode(), kErrStreamVarRead);
    gError.Clear();
    v.GetVar();
    EXPECT_EQ(gError.GetCode(), kErrStreamVarGetVar);
    gError.Clear();
    // Once the buffer is emptied, a slot at the current position fits again.
    f.SetSize(0);
    DVStreamVar w(&f);
    w.Create();
    w.SetVar(1);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(w.GetValue(), 1);
}

TEST_F(StreamVarTest, NothingChangesWhileACodeIsPending)
{
    DVFileStream f;
    f.SetName(path.c_str());
    f.Open(kFileReadWrite);
    DVStreamVar v(&f);
    v.Create(4);
    v.SetVar(5);
    // From here on, assignment, SetVar, Create and Read leave the slot, the position and the
    // pending code untouched.
    gError.SetCode(kErrIO);
    v = 9;
    v.SetVar(9);
    v.Create(0);
    v.Read(0);
    EXPECT_EQ(v.GetValue(), 5);
    EXPECT_EQ(v.GetPos(), 4);
    EXPECT_EQ(gError.GetCode(), kErrIO);
    gError.Clear();
    EXPECT_EQ(v.GetValue(), 5);
    f.Close();
    // Only the earlier SetVar(5) reached the file, as big-endian bytes 4 to 7.
    EXPECT_EQ(TempDir::Slurp(path).substr(0, 8), std::string("\0\0\0\0\0\0\0\5", 8));
}

}  // namespace
