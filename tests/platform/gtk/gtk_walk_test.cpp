// The walk's rule in the real program on an X display, run by a member of the team whose account
// database the test gives it (support/accounts.h: the member anna, whose own group is anna, and a
// colleague bob): Generate Code reads no opening text through a colleague's link in a folder that
// the colleague may write to, however that folder opens to the colleague (an ACL entry in the
// member's own folder, the team's folder named from the root), and tells it in the run's box; a
// remark of a run that wrote its files comes in a note. Screenshots show each box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gtk_probe.h"
#include "support/accounts.h"
#include "support/other_user.h"
#include "support/temp_dir.h"
#include "team_setup.h"

namespace {

using namespace gtkprobe;
using GtkWalk = DrivenTest;

using team::BecomeTheMember;
using team::kColleague;
using team::kMember;
using team::kMembersGroup;

// The sample installed in root's prog, given to the team's group, and the account databases of the
// member anna and the colleague bob written beside it.
void Install(const TempDir& root, const std::string& prog)
{
    team::Install(root, prog, "root:x:0:0::/root:/bin/sh\nanna:x:4243:4243::/:/bin/sh\nbob:x:4244:4242::/:/bin/sh\n",
                  "root:x:0:\nteam:x:4242:anna,bob\nanna:x:4243:\n");
}

// A folder of the member's own, the member's group's (mode).
void MembersFolder(const std::string& path, mode_t mode)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chown(path.c_str(), kMember, kMembersGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// The manager's Generate Code, its scope dialog closed with OK.
void GenerateCode(Program& p) { ASSERT_TRUE(p.ScopedCommand(20308)); }

const char kNotFollowed[] = " in a folder that other accounts may write to. Another account may have put it there, "
                            "so it was not followed and nothing was written.";

// The member's own source folder (0755, the member's), which an ACL entry lets the colleague write
// to, holds the colleague's link cpyright.msg to the member's private notes: Generate Code writes no
// class's files and one box names the link for each class. Once the colleague put a pipe there
// instead, the files are written, and a note says that the opening text was left out.
TEST_F(GtkWalk, GenerateCodeReadsNoColleaguesLinkInTheMembersFolderThatAnAclOpensAndNotesAPipe)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.File("prog"), home = root.File("home"), src = root.File("src");
    const std::string notes = home + "/notes";
    ASSERT_NO_FATAL_FAILURE(Install(root, prog));
    ASSERT_NO_FATAL_FAILURE(MembersFolder(home, 0700));
    TempDir::Spit(notes, "// the member's private notes\n");
    ASSERT_EQ(chown(notes.c_str(), kMember, kMembersGroup), 0);
    ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(MembersFolder(src, 0755));
    if (std::system(("setfacl -m u:" + std::to_string(kColleague) + ":rwx '" + src + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs (or setfacl is missing)";
    ASSERT_TRUE(otheruser::MakeLink(notes, src + "/cpyright.msg", kColleague));

    Program p(prog, prog + "/probe", "", BecomeTheMember);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    ASSERT_TRUE(p.Answer(src));
    const std::vector<std::string> said = Boxes(p, dir + "/gtk_walk_acl_opening_link", 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Generate Code failed 3 times:\n\nError generating code for class ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("\ncpyright.msg is a symbolic link to " + notes + ", owned by bob" + kNotFollowed),
              std::string::npos)
        << said[0];
    EXPECT_EQ(TempDir::Files(src), (std::map<std::string, std::string>{})) << "no class's files";

    ASSERT_EQ(unlink((src + "/cpyright.msg").c_str()), 0);
    ASSERT_EQ(otheruser::Run([&] { return mkfifo((src + "/cpyright.msg").c_str(), 0644); }, kColleague), 0);
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_walk_pipe_note", 1),
              (std::vector<std::string>{"The opening text " + src + "/cpyright.msg is not a plain file (a pipe, a "
                                        "device or a folder): it was left out of the generated files."}));
    EXPECT_NE(TempDir::Slurp(src + "/Bank.h").find("class Bank"), std::string::npos);
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// The opening text named from the root in the member's configuration (Options, Copyright Files)
// leads through the colleague's link in the team's folder to the member's private notes: Generate
// Code reads nothing of it, writes no class's files in the member's own source folder, and one box
// names the link for each class.
TEST_F(GtkWalk, GenerateCodeReadsNoOpeningTextNamedFromTheRootThroughAColleaguesLink)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    const std::string dir = ShotDir();
    TempDir root;
    const std::string prog = root.File("prog"), home = root.File("home"), src = root.File("src");
    const std::string team = root.File("team"), notes = home + "/notes", cfg = home + "/brenik.cfg";
    ASSERT_NO_FATAL_FAILURE(Install(root, prog));
    ASSERT_NO_FATAL_FAILURE(MembersFolder(home, 0700));
    TempDir::Spit(notes, "// the member's private notes\n");
    TempDir::Spit(cfg, "[CodeGen]\ns HeaderCopyrightFile=" + team + "/cpyright.msg\ns BodyCopyrightFile=" + team +
                           "/cpyright.msg\n");
    for (const std::string& f : {notes, cfg}) {
        ASSERT_EQ(chown(f.c_str(), kMember, kMembersGroup), 0);
        ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    }
    ASSERT_NO_FATAL_FAILURE(MembersFolder(src, 0755));
    ASSERT_TRUE(otheruser::MakeTeamFolder(team, kColleague, 02775));
    ASSERT_TRUE(otheruser::MakeLink(notes, team + "/cpyright.msg", kColleague));

    Program p(prog, prog + "/probe", cfg, BecomeTheMember);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    ASSERT_TRUE(p.Answer(src));
    const std::vector<std::string> said = Boxes(p, dir + "/gtk_walk_rooted_opening_link", 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("\ncpyright.msg is a symbolic link to " + notes + ", owned by bob" + kNotFollowed),
              std::string::npos)
        << said[0];
    EXPECT_EQ(TempDir::Files(src), (std::map<std::string, std::string>{})) << "no class's files";
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
