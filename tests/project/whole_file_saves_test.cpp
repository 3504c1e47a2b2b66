// Every whole-file save of the program (the configuration at exit, a document or the editor's text,
// a generated file and the backup made before it) meets a symbolic link that another account put in
// a directory the group may write to, in place of the file it saves: one that the other account
// made, or one of the user's own that it renamed there. The link is not followed, the file it leads
// to (a file of the user's own, as ~/.bashrc) keeps its bytes, the link stays, and a box names the
// link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/appl_fixture.h"
#include "framework/document.h"
#include "framework/dvdir.h"
#include "project/bchfile.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

class PlantedLinkTest : public ApplTest {};

TEST_F(PlantedLinkTest, NoWholeFileSaveFollowsALinkAnotherAccountPlantedInAGroupsDirectory)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    Start(false);
    const std::string shared = dir.File("shared"), home = dir.File("home");
    ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
    ASSERT_EQ(chown(shared.c_str(), geteuid(), otheruser::kTeam), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const std::string bashrc = home + "/.bashrc", source = home + "/gen.h";
    TempDir::Spit(bashrc, "alias ls='ls -F'\n");
    TempDir::Spit(source, "// generated\n");
    struct Saver {
        const char* what;
        std::function<bool(const std::string& path)> save;   // true when it saved
    } savers[] = {
        {"configuration", [&](const std::string& path) {
             // The user's file, read at start-up and saved as the user exits: not read through the
             // link, it is not written either, and the run ends saying so.
             Stop();
             setenv("BRENIK_CFG", path.c_str(), 1);
             Start(true);
             xvtp_choose(task, kExitItemTag);
             unsetenv("BRENIK_CFG");
             bool notSaved = false;
             for (const std::string& q : QuestionTexts())
                 notSaved = notSaved || q.rfind("The settings of this session were not saved in " + path + ", ", 0) == 0;
             Stop();
             Start(false);
             return !notSaved;
         }},
        {"document or editor text", [](const std::string& path) {
             const bool saved = DVWriteFileSafely(path.c_str(), "text\n", 5) == 0;
             gError.Clear();
             return saved;
         }},
        {"generated file", [](const std::string& path) {
             std::unique_ptr<DVBchOutFile> out(DVBchOutFile::Create(path.c_str()));
             out->Put("class A;\n");
             return out->Close();
         }},
        {"generated file named through its folder's descriptor", [](const std::string& path) {
             const size_t slash = path.rfind('/');
             const int folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             std::unique_ptr<DVBchOutFile> out(
                 DVBchOutFile::Create(("/proc/self/fd/" + std::to_string(folder) + path.substr(slash)).c_str()));
             out->Put("class A;\n");
             const bool saved = out->Close();
             close(folder);
             return saved;
         }},
        {"generated file's backup", [&](const std::string& path) {
             FILE_SPEC from, to;
             xvt_fsys_convert_str_to_fspec(source.c_str(), &from);
             xvt_fsys_convert_str_to_fspec(path.c_str(), &to);
             const bool saved = CopyFile(&from, &to) == 0;
             gError.Clear();
             return saved;
         }},
    };
    for (const Saver& s : savers) {
        for (const uid_t owner : {otheruser::kUid, geteuid()}) {
            SCOPED_TRACE(std::string(s.what) + (owner == geteuid() ? ", the user's own link" : ", another account's link"));
            const std::string link = shared + "/planted";
            ASSERT_EQ(symlink(bashrc.c_str(), link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), owner, otheruser::kTeam), 0);
            xvtp_clear_questions();
            EXPECT_FALSE(s.save(link));
            EXPECT_EQ(TempDir::Slurp(bashrc), "alias ls='ls -F'\n");
            struct stat st;
            EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
            bool named = false;
            for (const std::string& q : QuestionTexts())
                named = named || q.find(link) != std::string::npos;
            EXPECT_TRUE(named) << ::testing::PrintToString(QuestionTexts());
            ASSERT_EQ(unlink(link.c_str()), 0);
        }
    }
}

}  // namespace
