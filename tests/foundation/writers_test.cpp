#include "foundation/writers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/utility.h"
#include "foundation/walk.h"
#include "foundation/wholefile.h"
#include "support/accounts.h"
#include "support/temp_dir.h"

namespace {

// The member (ann, whose own group is ann), a colleague (bob) and their team; the administrator.
constexpr uid_t kAnn = 4244, kBob = 4243;
constexpr gid_t kAnnsGroup = 4244, kTeam = 4242;
const std::string kRoot = "root:x:0:0::/root:/bin/sh\n";
const std::string kAnnLine = "ann:x:4244:4244::/:/bin/sh\n";
const std::string kBobLine = "bob:x:4243:4242::/:/bin/sh\n";
const accounts::Databases kApart = {kRoot + kAnnLine + kBobLine, "root:x:0:\nteam:x:4242:ann,bob\nann:x:4244:\n"};

const char* Shown(FolderWriters w)
{
    switch (w) {
    case FolderWriters::kOnlyTheUser: return "only the user";
    case FolderWriters::kOthersNotOverTheUsers: return "others, not over the user's entries";
    case FolderWriters::kOthers: return "others";
    }
    return "?";
}

// A folder as a case makes it, and what the member's judgement and walk make of it.
struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;   // setfacl's -m argument, or null
    FolderWriters writers;
    accounts::Databases db = kApart;
};

// Makes each case's folder in dir, with a link in it of the colleague's that leads to the member's
// private notes, and has the member judge each folder and walk through its link: a line per case
// that differs from what the case expects.
std::string Judged(const TempDir& dir, const std::vector<Case>& cases)
{
    const std::string notes = dir.File("notes");
    TempDir::Spit(notes, "the member's notes");
    EXPECT_EQ(chown(notes.c_str(), kAnn, kAnnsGroup), 0);
    EXPECT_EQ(chmod(notes.c_str(), 0600), 0);
    std::string wrong;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = dir.File("f" + std::to_string(i));
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        EXPECT_TRUE(otheruser::MakeLink(notes, folder + "/cpyright.msg", kBob));
        EXPECT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
        EXPECT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (c.acl != nullptr) {
            EXPECT_EQ(system(("setfacl -m '" + std::string(c.acl) + "' '" + folder + "'").c_str()), 0) << c.what;
        }
        const bool followed = c.writers == FolderWriters::kOnlyTheUser;
        const int rc = accounts::Run(
            c.db,
            [&] {
                const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                const FolderWriters w = WhoMayWrite(fd);
                const bool put = OthersMayHavePut(fd, kBob);
                close(fd);
                ReachedFile r;
                const bool reached = ReachFile(AT_FDCWD, "/", folder + "/cpyright.msg", true, r);
                if (reached)
                    close(r.folder);
                const int err = errno;
                return (w != c.writers ? 1 : 0) | (put == followed ? 2 : 0) |
                       (reached != followed || (!reached && (err != EACCES || r.refused != folder + "/cpyright.msg")) ? 4 : 0);
            },
            kAnn, kAnnsGroup);
        if (rc == accounts::kNotGiven)
            return "the member's account could not be given";
        if (rc != 0)
            wrong += std::string(c.what) + ":" + (rc & 1 ? " not judged " + std::string(Shown(c.writers)) : "") +
                     (rc & 2 ? " its owner misjudged" : "") +
                     (rc & 4 ? followed ? " the link not followed" : " the link followed" : "") + "\n";
    }
    return wrong;
}

// Who may write to a folder by its owner, its mode and its group: the member's own group counts as
// the member's only while no other account belongs to it, by the group database's lists or as its
// primary group; a sticky folder of the member's or the administrator's keeps others off the
// member's entries. A link of the colleague's is followed only where no other account may write.
TEST(WhoMayWriteTest, AFolderIsTheUsersOnlyWhenNoOtherAccountIsInAGroupThatWritesIt)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const accounts::Databases bobInAnnsGroup = {kApart.passwd, "root:x:0:\nteam:x:4242:ann,bob\nann:x:4244:bob\n"};
    const accounts::Databases bobsPrimaryIsAnns = {kRoot + kAnnLine + "bob:x:4243:4244::/:/bin/sh\n", kApart.group};
    const accounts::Databases twoEntries = {kApart.passwd, kApart.group + "staff:x:4244:bob\n"};
    const accounts::Databases noGroupEntry = {kApart.passwd, "root:x:0:\nteam:x:4242:ann,bob\n"};
    const std::vector<Case> cases = {
        {"the member's, 0755", kAnn, kAnnsGroup, 0755, nullptr, FolderWriters::kOnlyTheUser},
        {"the administrator's, 0755", 0, 0, 0755, nullptr, FolderWriters::kOnlyTheUser},
        {"the member's own group's, 2775", kAnn, kAnnsGroup, 02775, nullptr, FolderWriters::kOnlyTheUser},
        {"the member's own group's, the colleague listed in it", kAnn, kAnnsGroup, 02775, nullptr,
         FolderWriters::kOthers, bobInAnnsGroup},
        {"the member's own group's, the colleague's primary group", kAnn, kAnnsGroup, 02775, nullptr,
         FolderWriters::kOthers, bobsPrimaryIsAnns},
        {"the member's own group's, the colleague listed in another entry of its id", kAnn, kAnnsGroup, 02775, nullptr,
         FolderWriters::kOthers, twoEntries},
        {"a group that the database does not know", kAnn, kAnnsGroup, 02775, nullptr, FolderWriters::kOthers,
         noGroupEntry},
        {"the team's, 2775", kAnn, kTeam, 02775, nullptr, FolderWriters::kOthers},
        {"the team's, 2755", kAnn, kTeam, 02755, nullptr, FolderWriters::kOnlyTheUser},
        {"everyone's, 0777", kAnn, kAnnsGroup, 0777, nullptr, FolderWriters::kOthers},
        {"the colleague's, 0755", kBob, kTeam, 0755, nullptr, FolderWriters::kOthers},
        {"the member's, sticky 1777", kAnn, kAnnsGroup, 01777, nullptr, FolderWriters::kOthersNotOverTheUsers},
        {"the administrator's, sticky 1777", 0, 0, 01777, nullptr, FolderWriters::kOthersNotOverTheUsers},
        {"the colleague's, sticky 1777", kBob, kTeam, 01777, nullptr, FolderWriters::kOthers},
    };
    EXPECT_EQ(Judged(dir, cases), "");
}

// An access ACL lets others write where the mode does not show it (its group bits are the ACL's
// mask): a named user or group with write, within the mask, or the owning group's entry. The
// member's own entry, the administrator's, and entries that the mask keeps from writing let no
// other account write. A folder made in a team's share takes the share's default ACL.
TEST(WhoMayWriteTest, AnAccessAclThatLetsAnotherAccountWriteMakesTheFolderOthers)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string probe = dir.File("probe");
    ASSERT_EQ(mkdir(probe.c_str(), 0755), 0);
    if (system(("setfacl -m u:4243:rwx '" + probe + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs (or setfacl is missing): "
                        "the judgement of ACLs is not tested here";
    // The team's share, whose default ACL gives the team write: a folder made in it with a plain mkdir.
    const std::string share = dir.File("share"), made = share + "/mine";
    ASSERT_EQ(mkdir(share.c_str(), 0755), 0);
    ASSERT_EQ(system(("setfacl -d -m g:4242:rwx '" + share + "'").c_str()), 0);
    ASSERT_EQ(mkdir(made.c_str(), 0777), 0);   // as mkdir(1) makes it: the default ACL, not the mask, decides
    ASSERT_EQ(chown(made.c_str(), kAnn, kAnnsGroup), 0);
    const std::vector<Case> cases = {
        {"the colleague named with rwx", kAnn, kAnnsGroup, 02775, "u:4243:rwx", FolderWriters::kOthers},
        {"the colleague named with rwx, 0755", kAnn, kAnnsGroup, 0755, "u:4243:rwx", FolderWriters::kOthers},
        {"the team named with rwx", kAnn, kAnnsGroup, 0755, "g:4242:rwx", FolderWriters::kOthers},
        {"the colleague named with r-x", kAnn, kAnnsGroup, 0755, "u:4243:rx", FolderWriters::kOnlyTheUser},
        {"the colleague named with rwx, the mask r-x", kAnn, kAnnsGroup, 0755, "u:4243:rwx,m::rx",
         FolderWriters::kOnlyTheUser},
        {"the team's owning group without write, the mask rwx", kAnn, kTeam, 0755, "u:4244:rwx,g::rx",
         FolderWriters::kOnlyTheUser},
        {"the team's owning group with write, the mask rwx", kAnn, kTeam, 0755, "u:0:rwx,g::rwx",
         FolderWriters::kOthers},
        {"the member and the administrator named with rwx", kAnn, kAnnsGroup, 0755, "u:4244:rwx,u:0:rwx",
         FolderWriters::kOnlyTheUser},
        {"the member's own group named with rwx", kAnn, kAnnsGroup, 0755, "g:4244:rwx", FolderWriters::kOnlyTheUser},
        {"the colleague named with rwx, sticky", kAnn, kAnnsGroup, 01755, "u:4243:rwx",
         FolderWriters::kOthersNotOverTheUsers},
    };
    EXPECT_EQ(Judged(dir, cases), "");

    // The folder made in the share, as the member made it.
    const std::string notes = dir.File("notes");
    ASSERT_TRUE(otheruser::MakeLink(notes, made + "/cpyright.msg", kBob));
    EXPECT_EQ(accounts::Run(
                  kApart,
                  [&] {
                      const int fd = open(made.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                      ReachedFile r;
                      return WhoMayWrite(fd) == FolderWriters::kOthers &&
                                     !ReachFile(AT_FDCWD, "/", made + "/cpyright.msg", true, r) && errno == EACCES
                                 ? 0 : 1;
                  },
                  kAnn, kAnnsGroup),
              0);
}

}  // namespace

namespace {

// An account's name is read whole however long its entry (a comment of 10,000 bytes), and shown as
// every name that a message quotes: a control or direction character in it (U+202E, which would
// turn the rest of a sentence backwards) written as text. An id that the database does not know is
// told by its number.
TEST(AccountNameTest, ANameIsReadWholeAndShownAsEveryQuotedName)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    const accounts::Databases db = {"root:x:0:0::/root:/bin/sh\nbob:x:4244:4242:" + std::string(10000, 'c') +
                                        ":/:/bin/sh\neve\xE2\x80\xAEli:x:4245:4242::/:/bin/sh\n",
                                    "root:x:0:\nteam:x:4242:bob\n"};
    std::string said;
    ASSERT_EQ(accounts::RunSaying(
                  db, [] { return AccountName(4244) + "|" + AccountName(4245) + "|" + AccountName(4246); }, said, 4244,
                  4242),
              0);
    EXPECT_EQ(said, "bob|eve\\u202Eli|user id 4246");
}

}  // namespace
