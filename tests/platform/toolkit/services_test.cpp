// String lists, file system, clipboard and string resources.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolkit/fixture.h"

using ::testing::ElementsAre;

namespace {

// Walks from the first element until null; passing nullptr for the data pointer fetches only the
// text.
std::vector<std::string> Texts(SLIST list)
{
    std::vector<std::string> r;
    for (SLIST_ELT e = xvt_slist_get_first(list); e != nullptr; e = xvt_slist_get_next(list, e))
        r.push_back(xvt_slist_get(list, e, nullptr));
    return r;
}

}  // namespace

TEST_F(ToolkitTest, StringListsKeepOrderAndSortOnRequest)
{
    SLIST s = xvt_slist_create();
    // A null position appends at the end.
    xvt_slist_add_at_elt(s, nullptr, "one", 1);
    xvt_slist_add_at_elt(s, nullptr, "three", 3);
    // Inserting at the first element places "two" after it, giving one, two, three.
    xvt_slist_add_at_elt(s, xvt_slist_get_first(s), "two", 2);
    EXPECT_THAT(Texts(s), ElementsAre("one", "two", "three"));
    long data = 0;
    // Indexes start at zero, so 2 is the third element and 3 is past the end.
    EXPECT_STREQ(xvt_slist_get_elt(s, 2, &data), "three");
    EXPECT_EQ(data, 3);
    EXPECT_EQ(xvt_slist_get_elt(s, 3, nullptr), nullptr);
    xvt_slist_destroy(s);

    struct Case {
        const char* text;
        BOOLEAN unique;
        BOOLEAN caseSensitive;
        bool added;
    } cases[] = {{"beta", TRUE, FALSE, true},  {"Alpha", TRUE, FALSE, true}, {"ALPHA", TRUE, FALSE, false},
                 {"ALPHA", TRUE, TRUE, true},  {"gamma", FALSE, FALSE, true}, {"gamma", FALSE, FALSE, true}};
    SLIST sorted = xvt_slist_create();
    for (const Case& c : cases)
        EXPECT_EQ(xvt_slist_add_sorted(sorted, c.text, 0, c.unique, c.caseSensitive) != nullptr, c.added)
            << c.text;
    // "ALPHA" sorts before "Alpha" because uppercase letters come first in byte order.
    EXPECT_THAT(Texts(sorted), ElementsAre("ALPHA", "Alpha", "beta", "gamma", "gamma"));
    // Removing the first element drops "ALPHA", leaving 4 of 5.
    EXPECT_TRUE(xvt_slist_rem(sorted, xvt_slist_get_first(sorted)));
    EXPECT_EQ(xvt_slist_count(sorted), 4);
    xvt_slist_destroy(sorted);
}

TEST_F(ToolkitTest, FileSystemCallsOverPosix)
{
    char tmpl[] = "/tmp/tkfsXXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl then holds the new directory's path.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
    for (const char* f : {"b.txt", "a.txt", "c.cpp"})
        close(open((root + "/" + f).c_str(), O_CREAT | O_WRONLY, 0600));

    DIRECTORY start;
    ASSERT_TRUE(xvt_fsys_get_dir(&start));
    DIRECTORY d;
    // Doubled slashes, "." and the trailing slash are all removed from the stored path.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir((root + "//./sub/").c_str(), &d));
    EXPECT_EQ(std::string(d.path), root + "/sub");
    char path[8];
    // "/tmp/tkfs" plus six characters is already 15 characters, which cannot fit in 8 bytes with
    // the terminator.
    EXPECT_FALSE(xvt_fsys_convert_dir_to_str(&d, path, sizeof path));   // does not fit

    // The directory is saved before it changes so restore can return to the start.
    xvt_fsys_save_dir();
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(root.c_str(), &d));
    ASSERT_TRUE(xvt_fsys_set_dir(&d));
    // An empty type and pattern list every regular file, sorted, without "sub"; TRUE in the call
    // below lists directories only.
    SLIST all = xvt_fsys_list_files("", "", FALSE);
    EXPECT_THAT(Texts(all), ElementsAre("a.txt", "b.txt", "c.cpp"));
    xvt_slist_destroy(all);
    SLIST txt = xvt_fsys_list_files("txt", "b*", FALSE);
    EXPECT_THAT(Texts(txt), ElementsAre("b.txt"));
    xvt_slist_destroy(txt);
    SLIST dirs = xvt_fsys_list_files("", "", TRUE);
    EXPECT_THAT(Texts(dirs), ElementsAre("sub"));
    xvt_slist_destroy(dirs);

    FILE_SPEC fs;
    // The relative path is resolved against the current directory set above.
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec("sub/x.doc", &fs));
    EXPECT_EQ(std::string(fs.dir.path), root + "/sub");
    EXPECT_STREQ(fs.name, "x.doc");
    char full[1024];
    ASSERT_TRUE(xvt_fsys_convert_fspec_to_str(&fs, full, sizeof full));
    EXPECT_EQ(std::string(full), root + "/sub/x.doc");

    DIRECTORY missing;
    xvt_fsys_convert_str_to_dir((root + "/none").c_str(), &missing);   // need not exist
    EXPECT_FALSE(xvt_fsys_set_dir(&missing));
    // The restore still returns to the saved directory after the failed set.
    xvt_fsys_restore_dir();
    DIRECTORY now;
    xvt_fsys_get_dir(&now);
    EXPECT_STREQ(now.path, start.path);
    xvt_fsys_restore_dir();   // nothing saved: nothing happens

    // Quoting keeps the removal to the temporary root.
    std::string cmd = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(ToolkitTest, ClipboardHoldsNamedFormats)
{
    // The clipboard starts empty.
    EXPECT_FALSE(xvt_cb_has_format(CB_APPL, "DVCN"));
    ASSERT_TRUE(xvt_cb_open(TRUE));
    EXPECT_FALSE(xvt_cb_open(TRUE));   // already open
    char* mem = xvt_cb_alloc(5);
    ASSERT_NE(mem, nullptr);
    std::memcpy(mem, "hello", 5);
    // A put reads from the buffer given by xvt_cb_alloc, so asking for 6 of its 5 bytes is
    // refused.
    EXPECT_FALSE(xvt_cb_put_data(CB_APPL, "DVCN", 6, nullptr));   // more than was allocated
    EXPECT_TRUE(xvt_cb_put_data(CB_APPL, "DVCN", 5, nullptr));
    xvt_cb_free(mem);
    xvt_cb_close();

    EXPECT_TRUE(xvt_cb_has_format(CB_APPL, "DVCN"));
    EXPECT_FALSE(xvt_cb_has_format(CB_APPL, "OTHR"));
    long size = 0;
    // Reading needs an open clipboard.
    EXPECT_EQ(xvt_cb_get_data(CB_APPL, "DVCN", &size), nullptr);   // not open
    ASSERT_TRUE(xvt_cb_open(FALSE));
    char* got = xvt_cb_get_data(CB_APPL, "DVCN", &size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(got, 5), "hello");
    // Frees the buffer from xvt_cb_get_data before closing.
    xvt_cb_free_data();
    xvt_cb_close();

    // Opening for writing without putting leaves the contents; the first put replaces them.
    xvt_cb_open(TRUE);
    xvt_cb_close();
    EXPECT_TRUE(xvt_cb_has_format(CB_APPL, "DVCN"));
    xvt_cb_open(TRUE);
    mem = xvt_cb_alloc(1);
    xvt_cb_put_data(CB_APPL, "OTHR", 1, nullptr);
    xvt_cb_free(mem);
    xvt_cb_close();
    // The put replaced the whole contents, so the earlier format is gone.
    EXPECT_FALSE(xvt_cb_has_format(CB_APPL, "DVCN"));
    EXPECT_TRUE(xvt_cb_has_format(CB_APPL, "OTHR"));
}

TEST_F(ToolkitTest, StringResourcesByIdAndRange)
{
    char buf[64];
    EXPECT_STREQ(xvt_res_get_str(20004, buf, sizeof buf), "I/O error");
    // Four bytes hold three characters and the terminator.
    EXPECT_STREQ(xvt_res_get_str(20001, buf, 4), "Out");
    // An id with no string gives null.
    EXPECT_EQ(xvt_res_get_str(20010, buf, sizeof buf), nullptr);
    SLIST list = xvt_res_get_str_list(21104, 21106);
    EXPECT_THAT(Texts(list), ElementsAre("Console", "Editor", "Event Printer Configuration"));
    xvt_slist_destroy(list);
    // An empty range and a reversed range both give null instead of an empty list.
    EXPECT_EQ(xvt_res_get_str_list(20010, 20020), nullptr);
    EXPECT_EQ(xvt_res_get_str_list(20005, 20004), nullptr);
    EXPECT_EQ(xvt_str_compare_ignoring_case("abc", "ABC"), 0);
    EXPECT_LT(xvt_str_compare_ignoring_case("abc", "ABD"), 0);
    RCT r;
    xvt_rect_set(&r, 0, 0, 10, 10);
    // The corner (0,0) is inside, but the point with a coordinate of 10 lies on the far edge and
    // is reported outside.
    EXPECT_TRUE(xvt_rect_has_point(&r, PNT{0, 0}));
    EXPECT_FALSE(xvt_rect_has_point(&r, PNT{5, 10}));
}
