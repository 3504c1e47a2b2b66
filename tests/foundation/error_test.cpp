/*
 * Tests the global error object gError and its report lines. SetCode stores a code, and Report
 * prints one line when the debug level allows the report's level. The location and the text in
 * that line come from an installed locator and text table when they answer, or else from the
 * Pkg#/File# numbers and "Unknown Error". The tests also cover the setters that swap the locator,
 * the text table and the console bring-up function, the errno variant gErrnoError, an error sink
 * that takes the console's place, and the console print helpers. The fixture resets the code, the
 * level, the table and the locator around every test, so installed objects never carry over.
 */
#include "foundation/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "support/capture_console.h"

namespace {

struct ErrorTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        // kDebugLow is the level every test starts from and the level TearDown restores.
        SetDebugLevel(kDebugLow);
    }
    void TearDown() override
    {
        gError.Clear();
        // SetTextTable returns the table it replaces, and the caller deletes it. Here that frees
        // any table a test left installed.
        delete gError.SetTextTable(nullptr);
        DeleteErrorLocator();
        SetDebugLevel(kDebugLow);
    }
};

TEST_F(ErrorTest, ReportLineWithoutTablesFollowsDebugLevel)
{
    CaptureConsole console;
    gError.SetCode(20004);
    // The first three arguments appear as Pkg#, File# and line#. The last is the report's level,
    // and level 2 prints only at kDebugHigh.
    gError.Report(21002, 7, 120, 2);
    EXPECT_EQ(console.Text(), "");  // Low does not print level-2 reports

    SetDebugLevel(kDebugHigh);
    gError.Report(21002, 7, 120, 2);
    EXPECT_EQ(console.Text(), "ERROR: (Pkg#21002)File#7, line#120, Error#20004 - Unknown Error\n");

    console.Clear();
    SetDebugLevel(kDebugLow);
    // A level-1 report prints even at kDebugLow, so both calls add a line.
    gError.Report(21001, 0, 5, 1);
    SetDebugLevel(kDebugHigh);
    gError.Report(21001, 0, 5, 1);
    EXPECT_EQ(console.Text(), "ERROR: (Pkg#21001)File#0, line#5, Error#20004 - Unknown Error\n"
                                  "ERROR: (Pkg#21001)File#0, line#5, Error#20004 - Unknown Error\n");
    EXPECT_EQ(gError.GetCode(), 20004);  // Report never changes the code
}

struct FixedLocator : DVErrorLocator {
    // Answers only for 21002 with file 0, by writing the location text and returning 1. A return
    // of 0 makes the error object use the Pkg#/File# form.
    int GetLocationText(int pkg, int file, char* buffer, int size) override
    {
        if (pkg != 21002 || file != 0)
            return 0;
        snprintf(buffer, size, "(dbm)file");
        return 1;
    }
};

struct FixedTexts : DVErrorTextTable {
    int* deleted;
    explicit FixedTexts(int* d) : deleted(d) {}
    // Counts deletions, so a test can tell whether the error object deleted the table.
    ~FixedTexts() override { ++*deleted; }
    int GetText(int32_t code, char* buffer, int size) override
    {
        if (code != 20063)
            return 0;
        // Longer than any buffer: the error object must still terminate it.
        std::string t = "Error#20063 - " + std::string(300, 'x');
        // Copies exactly size bytes with no terminator, so the error object has to end the text
        // within its buffer.
        memcpy(buffer, t.data(), size);
        return 1;
    }
};

TEST_F(ErrorTest, LocatorAndTextTableAreAskedFirst)
{
    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    SetErrorLocator(new FixedLocator);
    int deleted = 0;
    EXPECT_EQ(gError.SetTextTable(new FixedTexts(&deleted)), nullptr);
    gError.SetCode(20063);
    gError.Report(21002, 0, 9, 2);
    std::string line = console.Text();
    ASSERT_EQ(line.back(), '\n');
    // The x's are cut short: the line still ends in a newline and stays under 224 bytes.
    EXPECT_EQ(line.rfind("ERROR: (dbm)file, line#9, Error#20063 - xxx", 0), 0u);
    EXPECT_LT(line.size(), 224u);

    console.Clear();
    gError.SetCode(20030);
    // The locator does not answer for this package and file, and the table does not answer for
    // this code, so both parts use the default form.
    gError.Report(21009, 99, 1, 2);
    EXPECT_EQ(console.Text(), "ERROR: (Pkg#21009)File#99, line#1, Error#20030 - Unknown Error\n");

}

// Whoever replaces a setter's value for a while puts back what the setter answered, and the
// reports and the console go on as before; a table answered is its caller's, not deleted by the
// error object, and installing the same table again replaces nothing.
TEST_F(ErrorTest, EachSetterAnswersWhatItReplacesAndWhatIsPutBackServesAgain)
{
    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    int deleted = 0;
    auto* locator = new FixedLocator;
    auto* texts = new FixedTexts(&deleted);
    EXPECT_EQ(SetErrorLocator(locator), nullptr);
    EXPECT_EQ(gError.SetTextTable(texts), nullptr);
    // Installing the installed table again returns nullptr, so nothing is handed back for
    // deletion.
    EXPECT_EQ(gError.SetTextTable(texts), nullptr);
    static int broughtUp = 0;
    // broughtUp is static, so the bring-up lambda needs no capture.
    const ConsoleBringUp before = ConsoleSetBringUp([] { ++broughtUp; });

    FixedLocator other;
    EXPECT_EQ(SetErrorLocator(&other), locator);
    DVErrorTextTable* was = gError.SetTextTable(nullptr);
    EXPECT_EQ(was, texts);
    EXPECT_EQ(deleted, 0);
    const ConsoleBringUp mine = ConsoleSetBringUp(nullptr);
    // No bring-up function is set, so holding a line does not reach the counter.
    ConsolePutLineOrHold("a line while no way to bring the console up is set");
    EXPECT_EQ(broughtUp, 0);
    console.Clear();

    EXPECT_EQ(SetErrorLocator(locator), &other);
    // The table had been removed, so putting it back replaces nothing and returns nullptr.
    EXPECT_EQ(gError.SetTextTable(was), nullptr);
    EXPECT_EQ(ConsoleSetBringUp(mine), nullptr);
    gError.SetCode(20063);
    gError.Report(21002, 0, 9, 2);
    EXPECT_EQ(console.Text().rfind("ERROR: (dbm)file, line#9, Error#20063 - xxx", 0), 0u) << console.Text();
    // With the function restored, the next held line brings the console up once.
    ConsolePutLineOrHold("brought up");
    EXPECT_EQ(broughtUp, 1);
    EXPECT_EQ(ConsoleSetBringUp(before), mine);
    // Drops the lines still held, so they do not reach later tests.
    ConsoleDropHeldLines();
}

TEST_F(ErrorTest, ErrnoTextCarriesRuntimeMessage)
{
    errno = ENOENT;
    char buf[128];
    // GetErrorText reads the current errno and gives "Errno#<n> - " followed by the runtime's
    // strerror text.
    gErrnoError.GetErrorText(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "Errno#" + std::to_string(ENOENT) + " - " + strerror(ENOENT));
}

TEST_F(ErrorTest, SinkFallsBackWhenConsoleGoes)
{
    SetDebugLevel(kDebugHigh);
    CaptureConsole fallback(false);
    // Pointing gConsoleIO at a capture shows where a report goes when no sink is registered.
    gConsoleIO = &fallback;
    {
        CaptureConsole sink(false);
        // While gErrorSink is set, reports go to it and not to gConsoleIO.
        gErrorSink = &sink;
        gError.SetCode(20001);
        gError.Report(21001, 1, 2, 2);
        EXPECT_NE(sink.Text(), "");
        EXPECT_EQ(fallback.Text(), "");
    }
    EXPECT_EQ(gErrorSink, nullptr);  // the destructor dropped the registration
    gError.Report(21001, 1, 2, 2);
    EXPECT_EQ(fallback.Text(), "ERROR: (Pkg#21001)File#1, line#2, Error#20001 - Unknown Error\n");

    // An error object with a sink of its own reports only there.
    CaptureConsole own(false);
    // A DVCodeError built with a sink of its own writes its report to that sink.
    DVCodeError local(&own);
    local.SetCode(20007);
    local.Report(21003, 4, 8, 1);
    EXPECT_EQ(own.Text(), "ERROR: (Pkg#21003)File#4, line#8, Error#20007 - Unknown Error\n");
}

TEST_F(ErrorTest, NoConsoleDropsOutput)
{
    // No console is installed here. Report must then print nothing, and the console helpers must
    // return 0.
    ASSERT_EQ(gConsoleIO, nullptr);
    SetDebugLevel(kDebugHigh);
    gError.SetCode(20001);
    gError.Report(21001, 0, 1, 1);  // must not crash
    EXPECT_EQ(ConsolePrintf("%d", 5), 0);
    EXPECT_EQ(ConsolePutLine("x"), 0);
}

TEST_F(ErrorTest, SetErrorRecordsCodeAndReports)
{
    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    // DVSetError sets the code and reports it at once, with the remaining arguments shown as Pkg#,
    // File# and line#.
    DVSetError(20007, 21001, 3, 44);
    EXPECT_EQ(gError.GetCode(), 20007);
    EXPECT_EQ(console.Text(), "ERROR: (Pkg#21001)File#3, line#44, Error#20007 - Unknown Error\n");

    console.Clear();
    gError.Clear();
    errno = EACCES;
    // The errno variant prints two lines: first an Errno# line with errno's text, then the usual
    // line for the code.
    DVSetErrnoError(20003, 21002, 0, 10);
    EXPECT_EQ(gError.GetCode(), 20003);
    EXPECT_EQ(console.Text(), "ERROR: (Pkg#21002)File#0, line#10, Errno#" + std::to_string(EACCES) + " - " +
                                  strerror(EACCES) +
                                  "\nERROR: (Pkg#21002)File#0, line#10, Error#20003 - Unknown Error\n");
}

TEST(ConsoleTest, PrintfTruncatesAtBufferSize)
{
    CaptureConsole console;
    std::string big(5000, 'a');
    ConsolePrintf("%s", big.c_str());
    // Output longer than the console's buffer is cut to 1023 characters.
    EXPECT_EQ(console.Text().size(), 1023u);
    console.Clear();
    // ConsolePrintf returns the number of characters written, 4 for "n=12". ConsolePutLine counts
    // its newline, so "x" gives 2.
    EXPECT_EQ(ConsolePrintf("n=%d", 12), 4);
    EXPECT_EQ(console.Text(), "n=12");
    EXPECT_EQ(ConsolePutLine("x"), 2);
}

}  // namespace
