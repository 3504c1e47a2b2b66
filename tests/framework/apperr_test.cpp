/*
 * Tests the application's error reporting: the table of error texts, the locator that names
 * packages and files, the resource-string helpers, and conversions between string arrays and
 * SLISTs. The fixture captures console output and raises the debug level for each test. Install
 * puts a locator and a text table in place as start-up does. TearDown takes the text table back
 * out, deletes it and restores the saved level, so no table or locator outlives a test.
 */
#include "framework/apperr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "platform/toolkit/toolkit.h"
#include "resources/strings.h"
#include "support/capture_console.h"

namespace {

struct AppErr : ::testing::Test {
    CaptureConsole console;
    // Read when the fixture is constructed, before SetUp raises it, so TearDown can put back the
    // level the run began with.
    int32_t level = GetDebugLevel();
    void SetUp() override
    {
        gError.Clear();
        SetDebugLevel(kDebugHigh);
    }
    void TearDown() override
    {
        SetDebugLevel(level);
        SetErrorLocator(nullptr);
        // SetTextTable hands back the table it replaces, and this code deletes it; passing null
        // leaves no table installed.
        delete gError.SetTextTable(nullptr);
        gError.Clear();
        gConsoleIO = gErrorSink = nullptr;
    }
    // Installs both tables as the application does at start-up.
    void Install()
    {
        SetErrorLocator(&locator);
        // Any earlier table is deleted the same way, so calling Install twice would not leak.
        delete gError.SetTextTable(new DVAppErrorText);
        ASSERT_FALSE(ErrorPending());
    }
    DVAppErrorLocator locator;
};

TEST_F(AppErr, ReportsNamePackageFileAndTextWhileTheCodeIsPending)
{
    Install();
    // A package or file index the locator cannot name is printed as a number: kPkgApp with file 99
    // gives "(Pkg#21003)File#99", and the unknown package 21009 gives "(Pkg#21009)File#0".
    struct {
        int32_t code;
        int pkg;
        int file;
        const char* line;
    } cases[] = {
        {20063, kPkgDbm, 0, "ERROR: (dbm)file, line#7, Error#20063 - DVFile::UnlockBytes() failed"},
        {20004, kPkgApp, 16, "ERROR: (app)dvdir, line#7, Error#20004 - I/O error"},
        {20095, kPkgDbm, 9, "ERROR: (dbm)strmhdr, line#7, Error#20095 - Stream header write failed"},
        {20024, kPkgGnrl, 0, "ERROR: (gnrl)config, line#7, Error#20024 - Name too long"},
        {20001, kPkgBch, 16, "ERROR: (bch)bchclsdl, line#7, Error#20001 - Out of memory"},
        {20030, kPkgLbox, 1, "ERROR: (lbox)hierlbox, line#7, Error#20030 - Unknown Error"},
        {20057, kPkgApp, 99, "ERROR: (Pkg#21003)File#99, line#7, Error#20057 - DVFile::Remove() failed"},
        {20058, 21009, 0, "ERROR: (Pkg#21009)File#0, line#7, Error#20058 - DVFile::Close() failed"},
        {20069, kPkgShape, -1, "ERROR: (Pkg#21004)File#-1, line#7, Error#20069 - File is already open"},
    };
    for (const auto& c : cases) {
        console.Clear();
        DVSetError(c.code, c.pkg, c.file, 7);
        EXPECT_EQ(console.Text(), std::string(c.line) + "\n");
        gError.Clear();
    }
}

TEST_F(AppErr, TextTableEdges)
{
    DVAppErrorText table;
    char buf[64];
    // Code 0 has a text, but negative codes, codes ending in 0 and codes past the group's texts
    // give false.
    ASSERT_TRUE(table.GetText(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Error#0 - No Error");
    EXPECT_FALSE(table.GetText(-5, buf, sizeof buf));
    EXPECT_FALSE(table.GetText(20050, buf, sizeof buf)) << "no code ends in 0";
    EXPECT_FALSE(table.GetText(20099, buf, sizeof buf)) << "beyond the group's texts";

    // A text longer than the buffer is cut, and the buffer always ends in a NUL.
    char small[16];
    // Filling with 'x' shows that GetText wrote the NUL itself: 16 bytes hold the 15 characters
    // "Error#20063 - D" and the terminator.
    memset(small, 'x', sizeof small);
    ASSERT_TRUE(table.GetText(20063, small, sizeof small));
    EXPECT_STREQ(small, "Error#20063 - D");
    // A one-byte buffer gets only the terminator.
    ASSERT_TRUE(table.GetText(20001, small, 1));
    EXPECT_EQ(small[0], '\0');

    // A general code whose text is missing when the table was made has no text.
    ResRemoveString(20005);
    DVAppErrorText broken;
    EXPECT_EQ(gError.GetCode(), kErrInternal) << "the short list";
    gError.Clear();
    ResSetString(20005, "Window system error");
    EXPECT_FALSE(broken.GetText(20001, buf, sizeof buf));
    EXPECT_TRUE(broken.GetText(20051, buf, sizeof buf)) << "other codes come from the strings";
}

TEST_F(AppErr, LocatorFallsBackWithoutItsStrings)
{
    // The eight package strings from kPkgGnrl on are saved and removed, so the locator's
    // constructor sets kErrResource without printing anything; they are restored before later
    // tests need them.
    std::string saved[8];
    for (int i = 0; i < 8; ++i) {
        saved[i] = ResGetString(kPkgGnrl + i);
        ResRemoveString(kPkgGnrl + i);
    }
    DVAppErrorLocator empty;
    EXPECT_EQ(gError.GetCode(), kErrResource);
    EXPECT_EQ(console.Text(), "") << "not reported";
    gError.Clear();
    for (int i = 0; i < 8; ++i)
        ResSetString(kPkgGnrl + i, saved[i].c_str());
    char buf[32];
    EXPECT_FALSE(empty.GetLocationText(kPkgDbm, 0, buf, sizeof buf));

    // Words split at blanks, tabs and line feeds.
    DVAppErrorPkg pkg;
    // The first word becomes the package name and each later word a file name; asking past the
    // last file gives null.
    EXPECT_EQ(pkg.Parse("  xi\txiitf\n two  "), 0);
    EXPECT_STREQ(pkg.Name(), "xi");
    EXPECT_STREQ(pkg.File(0), "xiitf");
    EXPECT_STREQ(pkg.File(1), "two");
    EXPECT_EQ(pkg.File(2), nullptr);
    EXPECT_EQ(pkg.Parse("alone"), 0);
    EXPECT_STREQ(pkg.Name(), "alone");
    EXPECT_EQ(pkg.File(0), nullptr);
}

TEST_F(AppErr, ResourceStringHelpers)
{
    std::unique_ptr<char[]> s(LoadResString(21104));
    ASSERT_TRUE(s);
    EXPECT_STREQ(s.get(), "Console");

    // A missing string sets kErrResource and is reported with its location; while that code is
    // pending, even a string that exists comes back null.
    EXPECT_EQ(LoadResString(29999), nullptr);
    EXPECT_EQ(gError.GetCode(), kErrResource);
    EXPECT_NE(console.Text().find("(Pkg#21003)File#0"), std::string::npos) << console.Text();
    EXPECT_EQ(LoadResString(21104), nullptr) << "nothing while a code is pending";
    gError.Clear();

    console.Clear();
    EXPECT_EQ(LoadResStringArray(20005, 20004), nullptr);
    EXPECT_EQ(gError.GetCode(), kErrInternal);
    EXPECT_EQ(console.Text(), "") << "a reversed range is not reported";
    gError.Clear();

    // Strings 20025 and 20026 do not exist, so this range fails with kErrInternal and, unlike a
    // reversed range, is reported.
    EXPECT_EQ(LoadResStringArray(20021, 20026), nullptr) << "only four strings exist";
    EXPECT_EQ(gError.GetCode(), kErrInternal);
    EXPECT_NE(console.Text(), "");
    gError.Clear();
    EXPECT_EQ(LoadResStringArray(29990, 29999), nullptr);
    EXPECT_EQ(gError.GetCode(), kErrResource);
    gError.Clear();

    std::unique_ptr<DVStringArray> general(LoadResStringArray(20021, 20024));
    ASSERT_TRUE(general);
    ASSERT_EQ(general->Count(), 4);
    EXPECT_STREQ(general->Get(3), "Name too long");

    std::unique_ptr<char[]> third(LoadResStringFromList(20051, 20053));
    ASSERT_TRUE(third);
    EXPECT_STREQ(third.get(), "DVFile::ReadBytes() failed");
    gError.SetCode(kErrIO);
    // Unlike LoadResString, this helper finds text while a code is pending; the reversed, unknown
    // and out-of-range lists below give null without leaving a code.
    std::unique_ptr<char[]> pending(LoadResStringFromList(20061, 20063));
    EXPECT_TRUE(pending) << "texts are found while a code is pending";
    gError.Clear();
    EXPECT_EQ(LoadResStringFromList(20053, 20051), nullptr);
    EXPECT_EQ(LoadResStringFromList(20091, 20099), nullptr);
    EXPECT_EQ(LoadResStringFromList(29991, 29992), nullptr);
    EXPECT_FALSE(ErrorPending());
}

TEST_F(AppErr, StringListsAndArrays)
{
    DVStringArray a(4);
    a.Set(0, "pear");
    a.Set(1, "Apple");
    a.Set(2, "fig");
    a.Set(3, "apple");

    // The plain list keeps the array's order and survives the round trip, and SlistIndexOf matches
    // case exactly.
    SLIST plain = StringArrayToSlist(&a, false, FALSE, FALSE);
    ASSERT_NE(plain, nullptr);
    std::unique_ptr<DVStringArray> back(SlistToStringArray(plain));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(back->Get(i), a.Get(i));
    EXPECT_EQ(SlistIndexOf(plain, "fig"), 2);
    EXPECT_EQ(SlistIndexOf(plain, "apple"), 3) << "compared exactly";
    EXPECT_EQ(SlistIndexOf(plain, "kiwi"), -1);
    EXPECT_EQ(SlistIndexOf(nullptr, "fig"), -1);
    xvt_slist_destroy(plain);

    // With the third flag set, "Apple" and "apple" count as one and only "Apple" stays after
    // sorting; with the fourth flag set instead, all four strings stay.
    SLIST sorted = StringArrayToSlist(&a, true, TRUE, FALSE);
    ASSERT_NE(sorted, nullptr);
    ASSERT_EQ(xvt_slist_count(sorted), 3) << "unique, case ignored: one apple";
    EXPECT_STREQ(xvt_slist_get_elt(sorted, 0, nullptr), "Apple");
    EXPECT_STREQ(xvt_slist_get_elt(sorted, 1, nullptr), "fig");
    EXPECT_STREQ(xvt_slist_get_elt(sorted, 2, nullptr), "pear");
    xvt_slist_destroy(sorted);

    SLIST both = StringArrayToSlist(&a, true, FALSE, TRUE);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(xvt_slist_count(both), 4);
    xvt_slist_destroy(both);

    // A null list gives an empty array rather than null.
    std::unique_ptr<DVStringArray> none(SlistToStringArray(nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Count(), 0);
}

}  // namespace
