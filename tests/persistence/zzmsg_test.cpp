/*
 * Tests the message printers, whose names add a letter per argument kind after ZZmsg (S for a
 * string, D for an integer). With ZZstatus zero a message goes to the console as plain text; with
 * a status set, as in these tests, it is prefixed by errLevel and an errCode made of the printer's
 * letters and the code. A code a printer does not know falls back to "strange error detected",
 * with the letters, code and arguments joined by slashes. ZZlastMessage returns the last text
 * built, which the length tests compare with the console.
 */
#include "persistence/zzmsg.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture_console.h"

namespace {

struct MsgTest : ::testing::Test {
    CaptureConsole console;
    void SetUp() override { ZZstatus = 0; }
    void TearDown() override { ZZstatus = 0; }
};

TEST_F(MsgTest, PlainStatusPrintsTextOnConsole)
{
    // Code 55 of the plain printer has fixed text and needs no argument.
    ZZmsg(55);
    EXPECT_EQ(console.Text(), "should never happen: called ZZdelObj(NULL)\n");
}

TEST_F(MsgTest, PendingStatusRoutesThroughPrintError)
{
    ZZstatus = 9;
    // Status 9 shows as errLevel=9, and the code as SD3.
    ZZmsgSD(3, "DVShape", 4);
    EXPECT_EQ(console.Text(), "errLevel=9 errCode=SD3: cannot free object=DVShape, pointer No.4 not disconnected\n");
}

TEST_F(MsgTest, FirstReportPlainThenCallbackOnceTheBitIsSet)
{
    // The first report happens with status 0 and so prints plain; only after the test sets
    // kZZarrayState does the second carry the prefix.
    ZZmsgD(7, -3);
    ZZstatus |= kZZarrayState;
    ZZmsgD(7, -4);
    EXPECT_EQ(console.Text(), "array error - negative index -3\n"
                              "errLevel=2 errCode=D7: array error - negative index -4\n");
}

// Each printer's exact texts, including the ones whose arguments fill the text out of order, and
// each printer's fall-back for a code it does not know.
TEST_F(MsgTest, TextsAndFallbacks)
{
    // Code 15 of ZZmsgSD reads its string argument as a pointer to an int32_t count, which is why
    // its case passes this variable's address and its text shows 1000.
    int32_t hint = 1000;
    struct Case {
        // Every case takes the pointer so the table can hold one function type, though only the
        // code-15 case uses it.
        void (*print)(int32_t*);
        const char* text;
    };
    // Some texts show only part of an argument (code 29 prints just the first letter of "gZZx"),
    // print ZZobjArg values as numbers, or fill arguments in a different order than given, as SS
    // code 30 does; SS code 10 ends without a newline.
    const Case cases[] = {
        {[](int32_t*) { ZZmsg(99); }, "strange error detected, code=99\n"},
        {[](int32_t*) { ZZmsgS(1, "setFile"); }, "allocation problem for: setFile\n"},
        {[](int32_t*) { ZZmsgS(29, "gZZx"); }, "internal error in bind: ptr type=g\n"},
        {[](int32_t*) { ZZmsgS(35, "DVShape"); },
         "error in ZZ_OPEN when reading type=DVShape\n  for different memory models, use ASCII format\n"},
        {[](int32_t*) { ZZmsgS(99, "x"); }, "strange error detected, code=S99/x\n"},
        {[](int32_t*) { ZZmsgD(27, 81); }, "internal error: wrong type=81 in ZZvSet()\n"},
        {[](int32_t*) { ZZmsgD(14, 3); }, "strange error detected, code=D14/3\n"},
        {[](int32_t*) { ZZmsgSS(8, "ZZwriteASCII", "f"); }, "error in ZZwriteASCII: cannot write to f\n"},
        {[](int32_t*) { ZZmsgSS(23, "DVEhTree", ZZobjArg(reinterpret_cast<void*>(1234))); },
         "cannot add to DVEhTree, object 1234 not disconnected\n"},
        {[](int32_t*) { ZZmsgSS(30, ZZobjArg(reinterpret_cast<void*>(77)), "DVLclObjHashTbl"); },
         "error: cannot add object=77, hash table=DVLclObjHashTbl\n"},
        {[](int32_t*) { ZZmsgSS(10, "old", "new"); },
         "error: name not initialized when setting new name=new   or: name=old must be deleted, before "
         "adding new name=new"},
        {[](int32_t*) { ZZmsgSS(99, "a", "b"); }, "strange error detected, code=SS99/a/b\n"},
        {[](int32_t*) { ZZmsgDD(1, 10, 17); }, "array size=10 index=17 out of range\n"},
        {[](int32_t*) { ZZmsgDD(99, 1, 2); }, "strange error detected, code=DD99/1/2\n"},
        {[](int32_t*) { ZZmsgSD(13, "mass allocation", 24); }, "error: cannot allocate 24 Bytes in mass allocation\n"},
        {[](int32_t*) { ZZmsgSD(12, ZZobjArg(reinterpret_cast<void*>(400)), 5); },
         "error in ASCII format when readBind(), type=5 ptr=400\n"},
        {[](int32_t* h) { ZZmsgSD(15, reinterpret_cast<const char*>(h), 3); },
         "unable to allocate sweap table for 1000 objects, 3 entries\n"},
        {[](int32_t*) { ZZmsgSD(99, "s", 1); }, "strange error detected, code=SD99/s/1\n"},
        {[](int32_t*) { ZZmsgDDD(1, 54, 8, 67); }, "problem to fit oldType=54 offset=8 into newType=67\n"},
        {[](int32_t*) { ZZmsgDDD(2, 1, 2, 3); }, "strange error detected, code=DDD2/1/2/3\n"},
        {[](int32_t*) { ZZmsgSSD(0, "DVShape", ZZobjArg(reinterpret_cast<void*>(96)), 8); },
         "error in binding, type=DVShape, ptr offset=8, old ptr=96u\n"},
        {[](int32_t*) { ZZmsgSSD(1, "a", ZZobjArg(reinterpret_cast<void*>(5)), 6); },
         "strange error detected, code=SSD1/a/5u/6\n"},
        {[](int32_t*) { ZZmsgSDDD(0, "DVText", 0, 1, -1); }, "error for DVText, start=0 numPtr=1 selfIndex=-1\n"},
        {[](int32_t*) { ZZmsgSDDD(1, "x", 1, 2, 3); }, "strange error detected, code=SDDD1/x/1/2/3\n"},
    };
    for (const Case& c : cases) {
        // Clearing before each case compares only that case's output.
        console.Clear();
        c.print(&hint);
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST_F(MsgTest, CodeTextCarriesPrinterLetters)
{
    // kZZbadClass shows as errLevel=32, and the DDD printer's code shows as DDD1.
    ZZstatus = kZZbadClass;
    ZZmsgDDD(1, 1, 2, 3);
    EXPECT_EQ(console.Text().substr(0, 26), "errLevel=32 errCode=DDD1: ");
    console.Clear();
    // ZZmsg has no letters, so its code shows bare as 37.
    ZZmsg(37);
    EXPECT_EQ(console.Text(), "errLevel=32 errCode=37: error: attempt to access array without forming it first\n");
}

// Names from files and texts users type are not bounded: the message is cut at the buffer.
// Long names are shortened in their middle, so that the message fits its buffer and its end is read.
TEST_F(MsgTest, LongArgumentsAreShortenedAndTheMessageReadToItsEnd)
{
    // A 5008-character name with a marked start and end, far larger than the message buffer.
    const std::string name = "start" + std::string(5000, 'N') + "end";
    ZZmsgSS(8, name.c_str(), name.c_str());
    // ZZlastMessage returns the same text that reached the console, so the two can be compared.
    std::string said = ZZlastMessage();
    EXPECT_LT(said.size(), 255u);
    EXPECT_EQ(console.Text(), said);
    // Each name keeps its start and end with the middle cut, so "startNNN" opens the text and
    // "NNNend" is followed by the rest of the format.
    EXPECT_EQ(said.rfind("error in startNNN", 0), 0u) << said;
    EXPECT_NE(said.find("NNNend: cannot write to startNNN"), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.size() - 7), "NNNend\n") << said;
    console.Clear();
    ZZmsgS(35, name.c_str());
    said = ZZlastMessage();
    EXPECT_LT(said.size(), 255u);
    // Code 35's fixed second line survives after the shortened name.
    EXPECT_EQ(said.substr(said.size() - 55), "NNNend\n  for different memory models, use ASCII format\n") << said;
    console.Clear();
    ZZmsgSS(10, name.c_str(), name.c_str());
    said = ZZlastMessage();
    EXPECT_LT(said.size(), 255u);
    EXPECT_NE(said.find("before adding new name=start"), std::string::npos) << said;
    // Code 10, which has no trailing newline, ends with the end of the shortened second name.
    EXPECT_EQ(said.substr(said.size() - 3), "end") << said;
}

TEST_F(MsgTest, NoConsoleNoOutput)
{
    // A null gConsoleIO makes the printer write nothing, even for a code with fixed text.
    gConsoleIO = nullptr;
    ZZmsg(55);
    EXPECT_EQ(console.Text(), "");
}

} // namespace
