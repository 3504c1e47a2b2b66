/*
 * Tests the sectioned configuration reader and writer: typed variables (s, l and f, and the list
 * forms S, L and F) are read from a FILE, written back in a fixed form sorted by name, looked up
 * and set by section and name, and saved to disk. The fixture clears the global error state and
 * the debug level around each test, and empties the user and global configurations that the
 * Config* look-ups search in that order. ReadText and WriteText pass text through a temporary file
 * and a memory stream, so the tests compare exact text. Looked loads a path to capture where a
 * reading looked, which Save takes as its second argument. Failures are driven by captured console
 * output, a cookie stream that fails part way through, a file size limit in a forked child, and an
 * I/O seam armed to fail, or to kill the process, at the k-th access.
 */
#include "foundation/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"
#include "support/capture_console.h"
#include "support/comma_locale.h"

namespace {

using Strings = std::vector<std::string>;

// The report lines of console output, their source line numbers replaced by '*'.
Strings Reports(const std::string& text)
{
    // Keeps only the lines that start with "ERROR: (" (rfind at position 0 is a starts-with test)
    // and replaces the digits after "line#", up to the next comma, with '*': "line#123, Error#…"
    // becomes "line#*, Error#…".
    Strings reports;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ERROR: (", 0) != 0)
            continue;
        size_t at = line.find("line#") + 5;
        line.replace(at, line.find(',', at) - at, "*");
        reports.push_back(line);
    }
    return reports;
}

// Console output without the report lines: the reader's own messages.
std::string Messages(const std::string& text)
{
    // Keeps every line that Reports drops, with its newline put back.
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ERROR: (", 0) != 0)
            out += line + "\n";
    return out;
}

struct ConfigTest : ::testing::Test {
    void SetUp() override
    {
        gError.Clear();
        SetDebugLevel(kDebugLow);
    }
    void TearDown() override
    {
        // Both global configurations are emptied because UserConfigurationComesFirst fills them,
        // and any later test that read through them would otherwise see those values.
        gError.Clear();
        SetDebugLevel(kDebugLow);
        gUserConfig.Clear();
        gGlobalConfig.Clear();
    }

    static int32_t ReadText(DVConfig& config, const std::string& text, bool includeSecurity = false)
    {
        // tmpfile gives Read a real FILE stream. The rewind is needed because fwrite leaves the
        // position at the end, where Read would see an empty file.
        FILE* f = tmpfile();
        fwrite(text.data(), 1, text.size(), f);
        rewind(f);
        int32_t code = config.Read(f, includeSecurity);
        fclose(f);
        return code;
    }

    static std::string WriteText(DVConfig& config)
    {
        char* buffer = nullptr;
        size_t size = 0;
        // open_memstream sets buffer and size only once the stream is flushed or closed, so the
        // string is built after fclose; the buffer comes from malloc and is released with free.
        FILE* f = open_memstream(&buffer, &size);
        EXPECT_EQ(config.Write(f), 0);
        fclose(f);
        std::string text(buffer, size);
        free(buffer);
        return text;
    }

    // A scratch directory removed with the test.
    std::string Dir()
    {
        // The directory is made on first use and reused for the rest of the test. mkdtemp rewrites
        // the XXXXXX in the local array in place, so the name is copied into dir_ before the array
        // goes out of scope.
        if (dir_.empty()) {
            char templ[] = "/tmp/brenik-config-XXXXXX";
            dir_ = mkdtemp(templ);
        }
        return dir_;
    }
    ~ConfigTest() override
    {
        if (!dir_.empty())
            system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Where a reading of the file at path looks for it, for a save of it.
    static WhereLooked Looked(const std::string& path)
    {
        // Loads into a throwaway configuration and clears any error the load left, such as for a
        // missing file, so that only the record of where it looked is returned.
        DVConfig reading;
        reading.Load(path.c_str());
        gError.Clear();
        return reading.Looked();
    }

    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
};

TEST_F(ConfigTest, EveryTypeReadsAndWritesInItsExactForm)
{
    DVConfig config;
    ASSERT_EQ(ReadText(config, "[Main]\n"
                               "s Title=Brenik\n"
                               "l Count=-12\n"
                               "f Scale=0.5\n"
                               "L Sizes=3\n10\n-20\n0x1F\n"
                               "F Ratios=2\n1.5\n-2.25\n"
                               "S Names=2\nalpha\nbeta // not a comment\n"),
              0);
    // Write sorts the variables by name, writes floats in signed exponent form with a trailing
    // space, writes the list entry 0x1F as decimal 31, keeps the "//" inside a list string, and
    // ends the section with a blank line.
    EXPECT_EQ(WriteText(config), "[Main]\n"
                                 "l Count=-12\n"
                                 "S Names=2\n"
                                 "alpha\n"
                                 "beta // not a comment\n"
                                 "F Ratios=2\n"
                                 "+1.500000000000000e+00 \n"
                                 "-2.250000000000000e+00 \n"
                                 "f Scale=+5.000000000000000e-01 \n"
                                 "L Sizes=3\n"
                                 "10\n"
                                 "-20\n"
                                 "31\n"
                                 "s Title=Brenik\n"
                                 "\n");
    int32_t count = 0;
    EXPECT_TRUE(config.GetLong("Main", "Count", count));
    EXPECT_EQ(count, -12);
    const char* title = nullptr;
    EXPECT_TRUE(config.GetString("Main", "Title", title));
    EXPECT_STREQ(title, "Brenik");
    DVStringArray* names = nullptr;
    ASSERT_TRUE(config.GetStringList("Main", "Names", names));
    EXPECT_EQ(names->Count(), 2);
    EXPECT_STREQ(names->Get(1), "beta // not a comment");

    // What was written reads back to the same text.
    DVConfig again;
    // Reading the written text and writing it again must give the same text.
    ASSERT_EQ(ReadText(again, WriteText(config)), 0);
    EXPECT_EQ(WriteText(again), WriteText(config));
}

// A user whose locale puts a ',' before the decimals reads the floats that every other program
// wrote, and writes them with a '.' as well.
TEST_F(ConfigTest, FloatsAreReadAndWrittenWithAPointInEveryLocale)
{
    // The guard stays in a locale that uses a ',' before the decimals for the rest of the test;
    // the test is skipped when no such locale can be entered.
    InCommaLocale comma;
    if (!comma.Entered())
        GTEST_SKIP() << "no locale with a ',' before the decimals can be made here";
    DVConfig config;
    ASSERT_EQ(ReadText(config, "[Main]\nf Scale=0.5\nF Ratios=1\n-2.25\n"), 0);
    EXPECT_EQ(WriteText(config), "[Main]\n"
                                 "F Ratios=1\n"
                                 "-2.250000000000000e+00 \n"
                                 "f Scale=+5.000000000000000e-01 \n"
                                 "\n");
}

TEST_F(ConfigTest, ValueForms)
{
    struct Case {
        const char* line;
        int32_t number;       // for l lines
        const char* text;     // for s lines
    };
    const Case cases[] = {
        {"l Count=010", 8, nullptr},
        {"  l   Count  =  0x10", 16, nullptr},
        {"l Count= -7 trailing", -7, nullptr},
        {"l Count=99999999999", INT32_MAX, nullptr},
        {"s Value=D://dir", 0, "D:"},
        {"s Value=  Hello  ", 0, "  Hello  "},
        {"s Value=", 0, ""},
        {"s Value =a=b", 0, "a=b"},
    };
    for (const Case& c : cases) {
        DVConfig config;
        ASSERT_EQ(ReadText(config, std::string("[S]\n") + c.line + "\n"), 0) << c.line;
        if (c.text) {
            EXPECT_STREQ(config.GetStringDef("S", "Value", "missing"), c.text) << c.line;
        } else {
            EXPECT_EQ(config.GetLongDef("S", "Count", -1), c.number) << c.line;
        }
    }
}

TEST_F(ConfigTest, SectionsMergeAndRedeclarationsFollowTheirType)
{
    CaptureConsole console;
    DVConfig config;
    // The second [Console] adds to the first, so only two sections result. The later DebugLevel
    // replaces the earlier one, but redeclaring Font as l when it was read as s is refused with a
    // message: the read returns kErrMethodFailed, "fixed" stays, and Extra is still loaded.
    int32_t code = ReadText(config, "[Console]\n"
                                    "l DebugLevel=1\n"
                                    "s Font=fixed\n"
                                    "[Other]\n"
                                    "l X=1\n"
                                    "[Console]\n"
                                    "l DebugLevel=2\n"
                                    "l Font=3\n"
                                    "l Extra=4\n");
    EXPECT_EQ(code, kErrMethodFailed);
    EXPECT_EQ(gError.GetCode(), kErrMethodFailed);
    gError.Clear();
    EXPECT_EQ(console.Text(), "ERROR: Line #8 - Previously declared as type s\n  l Font\n");
    EXPECT_EQ(config.SectionCount(), 2);
    EXPECT_EQ(config.GetLongDef("Console", "DebugLevel", 0), 2);
    EXPECT_EQ(config.GetLongDef("Console", "Extra", 0), 4);
    EXPECT_STREQ(config.GetStringDef("Console", "Font", nullptr), "fixed");
}

TEST_F(ConfigTest, SyntaxMessagesAndCodes)
{
    CaptureConsole console;
    DVConfig config;
    // After the broken section header there is no current section, so Lost is dropped until [Good]
    // opens the section again. Bad variable lines add nothing, which leaves Good with only Kept.
    // For variable lines, the message echoes only the type and the name.
    int32_t code = ReadText(config, "l Early=1\n"           // 1: no section yet
                                    "[Good]\n"              // 2
                                    "  // only a comment\n" // 3
                                    "\n"                    // 4
                                    "x Name=1\n"            // 5: unknown letter
                                    "l NoEquals 5\n"        // 6
                                    "l Bad=abc\n"           // 7
                                    "f Bad2 = zz // c\n"    // 8
                                    "L List=-1\n"           // 9
                                    "L Nums=2\n1\nnope\n"   // 10: second value does not parse
                                    "[Broken // comment\n"  // 11
                                    "l Lost=1\n"            // 12: no current section
                                    "[Good]\n"              // 13
                                    "l Kept=5\n");          // 14
    EXPECT_EQ(code, kErrMethodFailed);
    gError.Clear();
    EXPECT_EQ(Messages(console.Text()), "ERROR: Line #1 - There is no current section\n  l Early=1\n"
                              "ERROR: Line #5 - Syntax error\n  x Name=1\n"
                              "ERROR: Line #6 - Invalid variable line\n  l NoEquals 5\n"
                              "ERROR: Line #7 - Invalid variable line\n  l Bad\n"
                              "ERROR: Line #8 - Invalid variable line\n  f Bad2\n"
                              "ERROR: Line #9 - Invalid variable line\n  L List\n"
                              "ERROR: Line #10 - Invalid variable line\n  L Nums\n"
                              "ERROR: Line #11 - Invalid section line\n  [Broken \n"
                              "ERROR: Line #12 - There is no current section\n  l Lost=1\n");
    // At the Low debug level only the invalid section line is reported (level 1).
    EXPECT_EQ(Reports(console.Text()), (Strings{"ERROR: (Pkg#21001)File#0, line#*, Error#20009 - Unknown Error"}));
    // The rest of the file is still loaded.
    EXPECT_EQ(config.GetLongDef("Good", "Kept", 0), 5);
    int32_t v = 0;
    EXPECT_FALSE(config.GetLong("Good", "Bad", v));
    EXPECT_EQ(config.Section("Good")->Count(), 1);
}

TEST_F(ConfigTest, SummaryReportFollowsDebugLevel)
{
    CaptureConsole console;
    DVConfig config;
    SetDebugLevel(kDebugHigh);
    // At the high debug level even a single bad line prints the summary report.
    EXPECT_EQ(ReadText(config, "junk\n"), kErrMethodFailed);
    EXPECT_NE(console.Text().find("ERROR: (Pkg#21001)File#0, line#"), std::string::npos);
    EXPECT_NE(console.Text().find(", Error#20009 - Unknown Error\n"), std::string::npos);
    // Reading while a code is pending does nothing and answers it.
    EXPECT_EQ(ReadText(config, "[A]\nl x=1\n"), kErrMethodFailed);
    EXPECT_EQ(config.SectionCount(), 0);
}

TEST_F(ConfigTest, NameLimits)
{
    const std::string name70(70, 'n');
    DVConfig config;
    // Names read from a file are cut to 63 characters, both for the section and for the variable.
    ASSERT_EQ(ReadText(config, "[" + name70 + "]\nl " + name70 + "=3\n"), 0);
    const std::string name63(63, 'n');
    EXPECT_STREQ(config.SectionName(0), name63.c_str());
    EXPECT_EQ(config.GetLongDef(name63.c_str(), name63.c_str(), 0), 3);

    int32_t v = 0;
    // A 70-character name passed to a look-up is not cut: the look-up fails and sets
    // kErrNameTooLong.
    EXPECT_FALSE(config.GetLong(name70.c_str(), "x", v));
    EXPECT_EQ(gError.GetCode(), kErrNameTooLong);
    // While the code is pending, look-ups answer at once: no value, and 0 in place of the default.
    EXPECT_EQ(config.GetLongDef(name63.c_str(), name63.c_str(), 7), 0);
    EXPECT_EQ(config.GetStringDef("a", "b", "d"), nullptr);
    gError.Clear();

    const std::string name64(64, 'm');
    // A name of 64 characters is refused by SetLong before anything is created, so section S does
    // not appear.
    EXPECT_EQ(config.SetLong("S", name64.c_str(), 1), kErrNameTooLong);
    gError.Clear();
    EXPECT_EQ(config.Section("S"), nullptr);
}

TEST_F(ConfigTest, LookUpsClearNotFoundAndReportMismatch)
{
    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    DVConfig config;
    ASSERT_EQ(ReadText(config, "[A]\ns Text=t\nl Num=4\n"), 0);
    int32_t v = 0;
    const char* s = nullptr;
    DVStringArray* list = nullptr;
    // A missing section or a missing name answers false and prints nothing.
    EXPECT_FALSE(config.GetLong("Z", "Num", v));
    EXPECT_FALSE(config.GetLong("A", "None", v));
    EXPECT_EQ(console.Text(), "");
    // A look-up of the wrong type answers false and prints report 20023, the same number that
    // SetString's kErrTypeMismatch prints below, yet it leaves the error code at 0.
    EXPECT_FALSE(config.GetString("A", "Num", s));
    EXPECT_FALSE(config.GetStringList("A", "Text", list));
    EXPECT_EQ(gError.GetCode(), 0);
    EXPECT_EQ(Reports(console.Text()), (Strings{"ERROR: (Pkg#21001)File#0, line#*, Error#20023 - Unknown Error",
                                                "ERROR: (Pkg#21001)File#0, line#*, Error#20023 - Unknown Error"}));
    // The Def forms return the default for a type mismatch just as they do for a missing variable.
    EXPECT_EQ(config.GetLongDef("A", "Text", 9), 9);
    EXPECT_EQ(config.GetStringListDef("A", "L", nullptr), nullptr);
}

TEST_F(ConfigTest, SettersCreateReplaceAndKeepTablesSorted)
{
    DVConfig config;
    // Inserted out of order: look-ups are binary searches over tables kept sorted.
    for (const char* section : {"Zeta", "Alpha", "Mid"})
        for (const char* name : {"z", "a", "m"})
            ASSERT_EQ(config.SetLong(section, name, static_cast<int32_t>(section[0] + name[0])), 0);
    for (const char* section : {"Zeta", "Alpha", "Mid"})
        for (const char* name : {"z", "a", "m"})
            EXPECT_EQ(config.GetLongDef(section, name, -1), section[0] + name[0]);
    EXPECT_STREQ(config.SectionName(0), "Alpha");

    std::string text = "first";
    // SetString stores its own copy: changing the source string afterwards does not change the
    // stored value.
    ASSERT_EQ(config.SetString("Mid", "s", text.c_str()), 0);
    text = "changed";
    EXPECT_STREQ(config.GetStringDef("Mid", "s", nullptr), "first");
    // Setting a value from the configuration's own text.
    ASSERT_EQ(config.SetString("Mid", "s", config.GetStringDef("Mid", "s", nullptr)), 0);
    EXPECT_STREQ(config.GetStringDef("Mid", "s", nullptr), "first");

    DVStringArray list(2);
    list.Set(0, "x");
    // SetStringList copies the list, null entries included, so later changes to the source do not
    // reach the stored copy, and setting the stored list onto itself keeps it as it was.
    ASSERT_EQ(config.SetStringList("Mid", "list", &list), 0);
    list.Set(0, "y");
    DVStringArray* stored = config.GetStringListDef("Mid", "list", nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->Get(0), "x");
    EXPECT_EQ(stored->Get(1), nullptr);
    ASSERT_EQ(config.SetStringList("Mid", "list", stored), 0);
    EXPECT_STREQ(config.GetStringListDef("Mid", "list", nullptr)->Get(0), "x");

    CaptureConsole console;
    SetDebugLevel(kDebugHigh);
    // A variable keeps the type it was created with: setting a string over the long "a" fails with
    // kErrTypeMismatch and leaves 'M' + 'a'.
    EXPECT_EQ(config.SetString("Mid", "a", "text"), kErrTypeMismatch);
    EXPECT_NE(console.Text().find("Error#20023"), std::string::npos);
    gError.Clear();
    EXPECT_EQ(config.GetLongDef("Mid", "a", 0), 'M' + 'a');

    config.RemoveSection("Mid");
    // Removing a section that does not exist does nothing, so the count goes from three to two.
    config.RemoveSection("Nothing");
    EXPECT_EQ(config.SectionCount(), 2);
    EXPECT_EQ(config.GetLongDef("Mid", "a", -1), -1);
    EXPECT_EQ(config.GetLongDef("Zeta", "m", -1), 'Z' + 'm');
}

TEST_F(ConfigTest, UserConfigurationComesFirst)
{
    ASSERT_EQ(ReadText(gUserConfig, "[Console]\nl DebugLevel=2\ns Font=user\n"), 0);
    ASSERT_EQ(ReadText(gGlobalConfig, "[Console]\nl DebugLevel=1\nl Lines=500\nS Dirs=1\n/src\n"), 0);
    // gUserConfig is searched before gGlobalConfig: DebugLevel comes from the user configuration,
    // Lines only from the global one, and a name found in neither gives the default.
    EXPECT_EQ(ConfigGetLongDef("Console", "DebugLevel", 0), 2);
    EXPECT_EQ(ConfigGetLongDef("Console", "Lines", 0), 500);
    EXPECT_EQ(ConfigGetLongDef("Console", "Missing", 77), 77);
    EXPECT_STREQ(ConfigGetStringDef("Console", "Font", "d"), "user");
    EXPECT_STREQ(ConfigGetStringDef("Console", "None", "d"), "d");
    const char* s = nullptr;
    EXPECT_FALSE(ConfigGetString("Console", "None", s));
    DVStringArray* dirs = ConfigGetStringListDef("Console", "Dirs", nullptr);
    ASSERT_NE(dirs, nullptr);
    EXPECT_STREQ(dirs->Get(0), "/src");
    EXPECT_TRUE(ConfigGetStringList("Console", "Dirs", dirs));
    EXPECT_EQ(gError.GetCode(), 0);
}

TEST_F(ConfigTest, LongLinesComeBackWhole)
{
    // Longer than any fixed line buffer: the value must not be cut, nor its rest taken as a line.
    const std::string tail = std::string(600, 'x') + "\nl Injected=1";
    DVConfig config;
    // The value is 520 characters followed by text shaped like a variable line; if the line were
    // cut short, the rest would read as "l Fake=1".
    ASSERT_EQ(config.SetString("A", "Long", (std::string(520, 'v') + "l Fake=1").c_str()), 0);
    DVStringArray list(1);
    list.Set(0, std::string(2000, 'w').c_str());
    ASSERT_EQ(config.SetStringList("A", "List", &list), 0);
    std::string written = WriteText(config);

    CaptureConsole console;
    DVConfig back;
    ASSERT_EQ(ReadText(back, written), 0);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(std::string(back.GetStringDef("A", "Long", "")), std::string(520, 'v') + "l Fake=1");
    EXPECT_EQ(std::string(back.GetStringListDef("A", "List", nullptr)->Get(0)), std::string(2000, 'w'));
    // A count of two proves that no extra variable came from a split line.
    EXPECT_EQ(back.Section("A")->Count(), 2);
    EXPECT_EQ(WriteText(back), written);

    // The same result as before for lines that fit, including CR LF line ends.
    DVConfig crlf;
    // With CR LF line ends, the CR is not kept in the values or in the list entries.
    ASSERT_EQ(ReadText(crlf, "[A]\r\ns x=1\r\nS l=1\r\nv\r\n"), 0);
    EXPECT_STREQ(crlf.GetStringDef("A", "x", nullptr), "1");
    EXPECT_STREQ(crlf.GetStringListDef("A", "l", nullptr)->Get(0), "v");
}

TEST_F(ConfigTest, SecuritySectionIsKeptUnreadAndWrittenBack)
{
    const std::string file = "[Alpha]\n"
                             "l a=1\n"
                             "[Security]\n"
                             "  // who may do what\n"
                             "s Admin=root\n"
                             "S Users=2\n"
                             "ann\n"
                             "  bob  \n"
                             "\n"
                             "\n"
                             "[Zulu]\n"
                             "l z=2\n";
    DVConfig config;
    // Without includeSecurity, the Security section is created but none of its variables are read.
    ASSERT_EQ(ReadText(config, file), 0);
    const char* admin = nullptr;
    EXPECT_FALSE(config.GetString("Security", "Admin", admin));
    ASSERT_NE(config.Section("Security"), nullptr);
    EXPECT_EQ(config.Section("Security")->Count(), 0);
    EXPECT_EQ(config.GetLongDef("Zulu", "z", 0), 2);

    config.SetLong("Alpha", "b", 3);
    const std::string expected = "[Alpha]\n"
                                 "l a=1\n"
                                 "l b=3\n"
                                 "\n"
                                 "[Security]\n"
                                 "  // who may do what\n"
                                 "s Admin=root\n"
                                 "S Users=2\n"
                                 "ann\n"
                                 "  bob  \n"
                                 "\n"
                                 "[Zulu]\n"
                                 "l z=2\n"
                                 "\n";
    // On writing, the unread section's lines go out between Alpha and Zulu, in their sorted place,
    // with the comment and the spaces in "  bob  " kept, and that text reads back and writes again
    // unchanged.
    EXPECT_EQ(WriteText(config), expected);
    DVConfig again;
    ASSERT_EQ(ReadText(again, expected), 0);
    EXPECT_EQ(WriteText(again), expected);

    // A reader that asks for the section sees its variables.
    DVConfig full;
    ASSERT_EQ(ReadText(full, file, true), 0);
    EXPECT_STREQ(full.GetStringDef("Security", "Admin", nullptr), "root");
    EXPECT_STREQ(full.GetStringListDef("Security", "Users", nullptr)->Get(1), "  bob  ");
}

TEST_F(ConfigTest, ListsCutShortKeepTheirCount)
{
    DVConfig config;
    // The list declares four entries but the text ends after two, so the list keeps a count of 4
    // with null entries at 2 and 3.
    ASSERT_EQ(ReadText(config, "[A]\nS Names=4\nc\na"), 0);
    DVStringArray* names = config.GetStringListDef("A", "Names", nullptr);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Count(), 4);
    EXPECT_EQ(names->Get(2), nullptr);
    EXPECT_EQ(names->Get(3), nullptr);
    // Missing strings sort first and never match.
    names->Sort();
    // After the sort the order is null, null, "a", "c", so "a" is found at 2 and "C" at 3 ignoring
    // case, and the writer puts empty lines where the nulls are.
    EXPECT_EQ(names->Find("a"), 2);
    EXPECT_EQ(names->FindNoCase("C"), 3);
    EXPECT_EQ(WriteText(config), "[A]\nS Names=4\n\n\na\nc\n\n");

    DVConfig numbers;
    // A second ReadText into the same configuration adds to section N; missing numbers are written
    // as 0.
    ASSERT_EQ(ReadText(numbers, "[N]\nL Longs=3\n5\n"), 0);
    ASSERT_EQ(ReadText(numbers, "[N]\nF Floats=2\n"), 0);
    EXPECT_EQ(WriteText(numbers), "[N]\nF Floats=2\n+0.000000000000000e+00 \n+0.000000000000000e+00 \n"
                                  "L Longs=3\n5\n0\n0\n\n");

    // A count no file could hold is a damaged line, not an allocation.
    CaptureConsole console;
    DVConfig huge;
    // The huge count is rejected as a bad variable line, so section H ends up with no variables.
    EXPECT_EQ(ReadText(huge, "[H]\nS Big=2000000000\nx\n"), kErrMethodFailed);
    gError.Clear();
    EXPECT_EQ(huge.Section("H")->Count(), 0);
}

// A disc that fails part way through the file: the lines before the failure are kept, but the
// reading is no clean end of the file (a caller that wrote it back would lose the rest); a file
// that parses badly is read whole.
TEST_F(ConfigTest, AReadThatFailsPartWayIsAFailureNotTheEndOfTheFile)
{
    struct Source {
        std::string text;
        size_t at = 0;
        size_t failAt;
    };
    // Returns 0 at the end of the text and copies no further than failAt; once the position
    // reaches failAt it fails with EIO.
    const auto read = [](void* cookie, char* buf, size_t size) -> ssize_t {
        auto* s = static_cast<Source*>(cookie);
        if (s->at == s->text.size())
            return 0;
        if (s->at >= s->failAt) {
            errno = EIO;
            return -1;
        }
        const size_t n = std::min(size, std::min(s->text.size(), s->failAt) - s->at);
        memcpy(buf, s->text.data() + s->at, n);
        s->at += n;
        return static_cast<ssize_t>(n);
    };
    // The first ten characters, "[A]\n" and "l b=1\n", are 4 + 6 characters, so the three
    // characters at offset 10 are "[C]". Failing at 10 stops the read just after A's variable,
    // while "q C" leaves a syntax error in a file that is read to its end.
    const std::string text = "[A]\nl b=1\n[C]\nl d=2\n";
    struct Case {
        size_t failAt;
        const char* line3;   // the damage, if any
        int32_t code;
        bool whole;
    } cases[] = {{text.size(), "[C]", 0, true}, {10, "[C]", kErrIO, false}, {text.size(), "q C", kErrMethodFailed, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        Source source{text, 0, c.failAt};
        source.text.replace(10, 3, c.line3);
        cookie_io_functions_t io{};
        io.read = read;
        FILE* f = fopencookie(&source, "r", io);
        ASSERT_NE(f, nullptr);
        DVConfig config;
        CaptureConsole console;
        EXPECT_EQ(config.Read(f), c.code);
        fclose(f);
        gError.Clear();
        EXPECT_EQ(config.NotReadWhole(), !c.whole);
        EXPECT_EQ(config.GetLongDef("A", "b", 0), 1) << "the lines before are kept";
        if (!c.whole) {
            // The stored reason includes the system's text for EIO.
            EXPECT_STREQ(config.LastFault(), "it could not be read to its end (Input/output error)");
        }
    }
}

TEST_F(ConfigTest, WriteFailureIsReported)
{
    DVConfig config;
    config.SetLong("A", "b", 1);
    // A stream opened only for reading fails every write, so Write must return kErrIO.
    FILE* readOnly = fopen("/dev/null", "r");
    EXPECT_EQ(config.Write(readOnly), kErrIO);
    fclose(readOnly);
    gError.Clear();
}

TEST_F(ConfigTest, SaveReplacesTheFileWholeWithOwnerOnlyMode)
{
    const std::string path = Dir() + "/user";
    DVConfig config;
    config.SetLong("A", "b", 1);
    // Save creates the file readable and writable only by its owner.
    ASSERT_EQ(config.Save(path.c_str(), Looked(path)), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FileText(path), "[A]\nl b=1\n\n");

    DVConfig loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), 0);
    EXPECT_EQ(loaded.GetLongDef("A", "b", 0), 1);

    // A save that cannot complete (the file size limit of a full disk) leaves the old file as it
    // was and no temporary behind.
    const WhereLooked there = Looked(path);
    DVConfig big;
    big.SetString("A", "big", std::string(100000, 'q').c_str());
    pid_t pid = fork();
    // The child ignores SIGXFSZ, so a write past the 4096-byte limit fails instead of killing it,
    // and the 100000-character value crosses that limit. Its exit status carries the result to the
    // parent, where the EXPECT is recorded.
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int32_t code = big.Save(path.c_str(), there);
        _exit(code == kErrIO ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FileText(path), "[A]\nl b=1\n\n");

    // A failure, or the process killed, at each file access in turn: the file is always the old
    // text or the new one, whole; a reported failure leaves no temporary file behind.
    DVConfig next;
    next.SetLong("A", "b", 2);
    const std::string oldText = "[A]\nl b=1\n\n";
    const std::string newText = "[A]\nl b=2\n\n";
    // The k-th file access fails once; the loop ends at the first k beyond every access of the
    // save, when the save succeeds, and the ASSERT_LT bounds it in case that never happens.
    for (int64_t k = 1;; ++k) {
        ASSERT_LT(k, 50);
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        int32_t code = next.Save(path.c_str(), there);
        IoSeamReset();
        const std::string text = FileText(path);
        EXPECT_TRUE(text == oldText || text == newText) << k;
        // Exactly one entry in the folder means the save left no temporary file beside the target.
        EXPECT_EQ(system(("test $(ls -A '" + Dir() + "' | wc -l) -eq 1").c_str()), 0) << k;
        if (code == 0) {
            EXPECT_EQ(text, newText);
            break;
        }
        EXPECT_EQ(code, kErrIO) << k;
        gError.Clear();
        if (text == newText) {  // the failure came after the rename: put the old text back
            ASSERT_EQ(config.Save(path.c_str(), there), 0);
        }

        // The child is killed at the same k-th access. A kill can leave a temporary named after
        // the path with a dot and six characters, which the rm removes; saving the old text again
        // makes every k start from oldText.
        pid_t child = fork();
        if (child == 0) {
            IoSeamArm(kIoAny, k, kIoKillProcess);
            next.Save(path.c_str(), there);
            _exit(0);
        }
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        const std::string afterKill = FileText(path);
        EXPECT_TRUE(afterKill == oldText || afterKill == newText) << k;
        system(("rm -f '" + path + "'.??????").c_str());
        ASSERT_EQ(config.Save(path.c_str(), there), 0);
    }

    // A path that cannot be replaced (a directory) fails the same way.
    const std::string sub = Dir() + "/sub";
    mkdir(sub.c_str(), 0700);
    // Replacing a directory fails with kErrIO, and two entries (user and sub) show that no
    // temporary file was left.
    EXPECT_EQ(config.Save(sub.c_str(), Looked(sub)), kErrIO);
    gError.Clear();
    EXPECT_EQ(system(("test $(ls -A '" + Dir() + "' | wc -l) -eq 2").c_str()), 0);

    // Loading a file that does not exist returns kErrIO.
    EXPECT_EQ(loaded.Load((Dir() + "/missing").c_str()), kErrIO);
    gError.Clear();
}

// A save writes the file only over what a reading of it found, where it found it, and only where
// the rule for the user's own files holds then: never where no reading looked (none, or one whose
// folder was missing), nor where other accounts may write by then, nor over a file that stands
// where the reading found none. Each refusal leaves what stands there byte for byte and says why.
TEST_F(ConfigTest, ASaveWritesOnlyOverWhatAReadingFoundWhereTheRuleHolds)
{
    // The owner's account name goes into the expected refusal text; folders c and e start out
    // holding an old file, while d holds none.
    const std::string me = AccountName(geteuid()), notRead = "it was not read, so nothing was written";
    for (const char* d : {"/c", "/d", "/e"})
        mkdir((Dir() + d).c_str(), 0700);
    for (const char* f : {"/c/user", "/e/user"})
        std::ofstream(Dir() + f) << "[Old]\nl v=1\n";
    struct Case {
        const char* what;
        std::string file;
        std::function<WhereLooked()> read;   // the reading, and what changes after it
        std::string fault;                   // empty: saved
    } cases[] = {
        {"no reading", Dir() + "/a/user", [] { return WhereLooked{}; }, notRead},
        {"a reading whose folder was missing", Dir() + "/b/user",
         [&] {
             const WhereLooked looked = Looked(Dir() + "/b/user");
             mkdir((Dir() + "/b").c_str(), 0700);
             return looked;
         },
         notRead},
        {"a folder that others may write to by the save", Dir() + "/c/user",
         [&] {
             const WhereLooked looked = Looked(Dir() + "/c/user");
             chmod((Dir() + "/c").c_str(), 0777);
             return looked;
         },
         "it is owned by " + me + ", in " + Dir() + "/c, a folder owned by " + me +
             ", permissions 0777, that other accounts may write to. Another account may have put it there, so "
             "nothing was written"},
        {"a file made where the reading found none", Dir() + "/d/user",
         [&] {
             const WhereLooked looked = Looked(Dir() + "/d/user");
             std::ofstream(Dir() + "/d/user") << "made since\n";
             return looked;
         },
         "it was not there when it was looked for, and something stands at its name now"},
        {"the file that the reading found", Dir() + "/e/user", [&] { return Looked(Dir() + "/e/user"); }, ""},
    };
    // The reading runs first, with whatever it changes afterwards, and then the content is
    // captured, so each refusal can be checked to leave exactly that content; only the last case
    // is expected to write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WhereLooked read = c.read();
        const std::string before = FileText(c.file);
        DVConfig config;
        config.SetLong("New", "v", 2);
        const int32_t code = config.Save(c.file.c_str(), read);
        gError.Clear();
        EXPECT_EQ(code, c.fault.empty() ? 0 : kErrIO);
        // LastFault holds the reason for the refusal, or an empty string after a save that
        // succeeded.
        EXPECT_EQ(config.LastFault(), c.fault);
        EXPECT_EQ(FileText(c.file), c.fault.empty() ? "[New]\nl v=2\n\n" : before);
    }
}

}  // namespace
