// Another program on the installed sample data source, run in a child process of the test: the
// configuration beside the installed program, the data source opened by a user of its own and its
// project, as the program under test would have them. And the sample installed for a team, as the
// README's shared set-up has it, for the programs of its members' accounts.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "foundation/config.h"
#include "framework/appl.h"
#include "project/bchcls.h"
#include "project/bchprj.h"
#include "repository/lcldb.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "gtk_probe.h"
#include "startup/startup.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

class InstalledSample {
public:
    // prog: where InstallWithSample put the program; user: who runs the other program.
    InstalledSample(const std::string& prog, const char* user) : user_(user)
    {
        if (gGlobalConfig.Load((prog + "/cfg/glblcfg/global").c_str()) != 0)
            return;
        const std::string db = prog + "/db/sampledb";
        for (auto [k, v] : {std::pair<const char*, std::string>{"PrjDir", db}, {"DatabaseDir", db},
                            {"DatabaseName", "datasrc"}, {"BTreeList", "Generic"}})
            gUserConfig.SetString("Other", k, v.c_str());
        BrenikStartUp();   // the persistent classes of the records and the stores
        auto* app = new DVApp;
        app->CurrentUser = user_.data();
        ds_ = new DVORSADataSource(DVString("Other"));
        DVPrjRecCol list;
        if (ds_->Open() != 1 || ds_->GetPrjList(list) != 0 || list.Count() == 0)
            return;
        project_ = RefCntObj(new DVBchORSAPrj(ds_, list.RefAt(0)));
    }
    InstalledSample(const InstalledSample&) = delete;
    InstalledSample& operator=(const InstalledSample&) = delete;

    // The sample project; null when the data source could not be opened.
    DVPrjData* Project() { return dynamic_cast<DVPrjData*>(project_.Get()); }

    // The class named cls in the store of the category with id 2 (the sample's own), edited by
    // edit as an older program would hold it, and the category checked in: 0 once it is; 1 when
    // the project or its Check Out fails, 2 when no such class is stored, 3 when the Check In fails.
    int EditClass(const char* cls, const std::function<void(DVLclObj*, DVLclDBData*)>& edit)
    {
        DVPrjData* prj = Project();
        if (prj == nullptr || prj->CheckOut(2) != 0)
            return 1;
        RefCntObj store;
        bool edited = false;
        if (prj->Begin() == 0 && prj->OpenLclDB(store, prj->GetObj(2, kObjTypeDocGrp)) == 0) {
            auto* db = static_cast<DVLclDBData*>(store.Get());
            DVLclObjWalker walk(db->GetMngr());
            while (DVLclObj* o = walk.Next()) {
                std::unique_ptr<char[]> name(o->GetStoredNameText());
                if (o->GetType() == kKindClass && name != nullptr && std::strcmp(name.get(), cls) == 0) {
                    edit(o, db);
                    edited = true;
                }
            }
        }
        prj->End();
        return !edited ? 2 : prj->CheckIn(2) != 0 ? 3 : 0;
    }

private:
    std::string user_;
    DVORSADataSource* ds_ = nullptr;   // lives as long as the child
    RefCntObj project_;
};

// Gives the installation at prog to the team as the README's shared set-up has it: the data source
// (db/sampledb) to the team's group, its folders and files writable by the group (the folders with
// the set-group-ID bit); and the folders that the members' own files go into, the program's folder
// (each run's probe file) and cfg/lclcfg (each member's configuration), to the group too, but sticky,
// so that no member may rename or remove what another made there. The program and its
// configuration stay the administrator's alone.
inline bool ShareWithTheTeam(const std::string& prog)
{
    auto share = [](const std::string& path, mode_t folders) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && chown(path.c_str(), static_cast<uid_t>(-1), otheruser::kTeam) == 0 &&
               chmod(path.c_str(), S_ISDIR(st.st_mode) ? folders : (st.st_mode & 07777) | 0060) == 0;
    };
    const std::string db = prog + "/db/sampledb", users = prog + "/cfg/lclcfg";
    if ((mkdir(users.c_str(), 0755) != 0 && errno != EEXIST) || !share(prog, 03775) || !share(users, 03775) ||
        !share(db, 02775))
        return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(db))
        if (!share(e.path().string(), 02775))
            return false;
    return true;
}

// The sample installed in root's prog and shared with the team, root open for every account to
// pass through.
inline void InstallForTheTeam(const TempDir& root, const std::string& prog)
{
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    ASSERT_TRUE(gtkprobe::InstallWithSample(prog));
    ASSERT_TRUE(ShareWithTheTeam(prog));
}
