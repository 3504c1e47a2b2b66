// The application's directories, user name and configuration files.
//
// Layout beneath the application directory (the running program's directory):
//   cfg/                 the configuration directory
//   cfg/lclcfg/<user>    one configuration file per user (BRENIK_CFG may name another)
//   cfg/glblcfg/global   the global configuration (Config/GlobalConfig may name another)
//   cfg/username         optional; its first line is the user name
//   db/sampledb          the data source "Sample Projects"
// Configuration files may hold a data source's password: they are only ever written by
// DVConfig::Save, which creates them for their owner only.
#include "framework/appl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "framework/apperr.h"
#include "framework/appldlg.h"
#include "framework/dvdir.h"
#include "framework/evnthdlr.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 10

namespace {

constexpr size_t kUserBufferSize = 256;

std::string Join(const char* dir, const char* name)
{
    std::string p = dir != nullptr ? dir : "";
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return p;
}

bool IsDirectory(const char* path)
{
    struct stat st;
    return path != nullptr && StatReached(path, st) && S_ISDIR(st.st_mode);
}

char* Copy(const std::string& s) { return strdup(s.c_str()); }

// Reports a pending code at level 2 and clears it; answers whether one was pending.
bool ReportAndClear()
{
    if (!ErrorPending())
        return false;
    DV_REPORT(2);
    gError.Clear();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Directories

int DVApp::FindAppDir()
{
    // The system names the running program's file.
    std::string program;
    if (!ReadLinkReached("/proc/self/exe", program) || program.empty() || program.size() > SZ_PATH)
        return 0;
    char exe[SZ_PATH + 1];
    snprintf(exe, sizeof exe, "%s", program.c_str());
    char* slash = strrchr(exe, '/');
    if (slash == nullptr)
        return 0;
    if (slash == exe)
        slash[1] = '\0';
    else
        *slash = '\0';
    return xvt_fsys_convert_str_to_dir(exe, &AppDir) ? 1 : 0;
}

int DVApp::FindConfigDir()
{
    DIRECTORY cfg{};
    if (SubDirectory(&AppDir, &cfg, "cfg") && DirExists(&cfg)) {
        ConfigDir = cfg;
        // A configuration directory made by the build (for its images) or by hand may lack the
        // directories of the configuration files: the missing ones are made now, so that the
        // files can be saved at exit. One that cannot be made shows when the save fails.
        for (const char* sub : {"lclcfg", "glblcfg"}) {
            DIRECTORY d{};
            if (!SubDirectory(&cfg, &d, sub) || !DirExists(&d))
                MakeDirectory(&cfg, sub);
        }
        return 1;
    }
    if (!MakeConfigDirs(&AppDir, "cfg") || !SubDirectory(&AppDir, &cfg, "cfg"))
        return 0;
    ConfigDir = cfg;
    return 1;
}

int DVApp::MakeConfigDirs(DIRECTORY* dir, const char* name)
{
    if (dir == nullptr || name == nullptr || !MakeDirectory(dir, name))
        return 0;
    DIRECTORY top{};
    if (!SubDirectory(dir, &top, name))
        return 0;
    bool local = MakeDirectory(&top, "lclcfg");
    bool global = MakeDirectory(&top, "glblcfg");
    return local && global ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The user

int DVApp::ValidateUserName(char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (strlen(name) > 8)
        name[8] = '\0';
    StrLower(name);
    // Every printable character but letters, digits and the underscore.
    ReplaceChars(name, " !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~", '_');
    return 1;
}

int DVApp::FindUserName()
{
    char name[kUserBufferSize] = "";
    bool found = false;
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        const char* value = getenv(var);
        if (value != nullptr) {
            snprintf(name, sizeof name, "%s", value);
            found = true;
            break;
        }
    }
    userNameNotRead_.clear();
    userNameNotReadWhy_.clear();
    if (!found) {
        // Read as the user's configuration is (DVConfig::Load): the name chooses the file of settings
        // that the run reads and saves, so none is taken that another account can have put there or
        // replaced; such a file is named at the start, and the name is asked for as without it.
        std::string file = Join(ConfigDir.path, "username");
        std::string why;
        WhereLooked looked;
        if (FILE* f = FopenOwnFile(file.c_str(), "it", why, looked)) {
            if (ReadLine(name, sizeof name, f) != nullptr) {
                size_t n = strlen(name);
                if (n > 0 && name[n - 1] == '\n')
                    name[n - 1] = '\0';
            } else {
                name[0] = '\0';
            }
            fclose(f);
            found = ValidateUserName(name) != 0;
        } else if (!why.empty()) {
            userNameNotRead_ = file;
            userNameNotReadWhy_ = why;
        }
    }
    if (!found) {
        std::string local = Join(ConfigDir.path, "lclcfg");
        DIRECTORY saved{};
        DIRECTORY localDir{};
        bool haveSaved = xvt_fsys_get_dir(&saved) != FALSE;
        if (IsDirectory(local.c_str()) && xvt_fsys_convert_str_to_dir(local.c_str(), &localDir) &&
            xvt_fsys_set_dir(&localDir)) {
            SLIST users = xvt_fsys_list_files("", "", FALSE);
            if (users != nullptr) {
                int newUser = 0;
                auto* dlg = new DVUserNameDialog(name, static_cast<int>(sizeof name), &newUser, users);
                if (dlg != nullptr && dlg->CreateDialog() == nullptr)
                    delete dlg;
                if (newUser && ValidateUserName(name)) {
                    // The new user's empty file makes the name a known user from now on; it is made
                    // only where the user's configuration would be read and saved.
                    CreateOwnFile(Join(local.c_str(), name).c_str(), 0600);
                }
                xvt_slist_destroy(users);
            }
        }
        if (haveSaved)
            xvt_fsys_set_dir(&saved);
    }
    if (!ValidateUserName(name))
        snprintf(name, sizeof name, "guest");
    char* copy = strdup(name);
    if (copy == nullptr)
        return 0;
    free(CurrentUser);
    CurrentUser = copy;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Configuration files

char* DVApp::GetLocalConfigPath()
{
    const char* env = getenv("BRENIK_CFG");
    if (env != nullptr)
        return strdup(env);
    if (CurrentUser == nullptr || ConfigDir.path[0] == '\0')
        return nullptr;
    return Copy(Join(Join(ConfigDir.path, "lclcfg").c_str(), CurrentUser));
}

namespace {

// The global configuration that the program's own directory holds: <cfg>/glblcfg/global.
char* BuiltGlobalConfigPath(const DIRECTORY& configDir)
{
    if (configDir.path[0] == '\0')
        return nullptr;
    return Copy(Join(Join(configDir.path, "glblcfg").c_str(), "global"));
}

// Reads the file at path into an empty configuration; a file that cannot be read or holds no clean
// configuration leaves the code pending, and only what loaded whole may replace the global one.
void ReadConfigFile(const char* path, DVConfig& into)
{
    if (path == nullptr)
        DV_FAIL(kErrIO);
    else
        into.Load(path);
}

}  // namespace

char* DVApp::GetGlobalConfigPath()
{
    const char* path = nullptr;
    if (gUserConfig.GetString("Config", "GlobalConfig", path) && path != nullptr)
        return strdup(path);
    gError.Clear();
    return BuiltGlobalConfigPath(ConfigDir);
}

int DVApp::LoadConfig()
{
    globalNotLoaded_.clear();
    // Each file that fails is named with the reason on the console line that goes with the box
    // "Error loading configuration files"; no console is open yet at start-up, so the line waits
    // for the first one.
    auto name = [](const char* path, const DVConfig& config) {
        const char* fault = config.LastFault()[0] != '\0' ? config.LastFault() : "it cannot be read";
        const std::string line = std::string("Error loading configuration files: ") + path + ": " + fault;
        ConsolePutLineOrHold(line.c_str());
    };
    // A file that is not there (nothing at its name, or a folder on its way missing) loads as
    // empty. Whatever else keeps a reading from it (a file that this account may not read, a link on
    // the way that the walk refuses, a folder in its place, a failing disc) leaves a file that is
    // there: one that is not read is not absent.
    auto load = [&name](DVConfig& config, const char* path) {
        if (path == nullptr)
            return true;
        config.Load(path);
        if (!ErrorPending())
            return true;
        if (config.Looked().absent) {
            gError.Clear();
            return true;
        }
        name(path, config);
        return false;
    };
    char* local = GetLocalConfigPath();
    localNotRead_.clear();
    localNotReadWhy_.clear();
    localKeptBecause_.clear();
    // A file that is there but was not read whole is remembered, so that the run's end never
    // writes the run's settings over what it holds. A damaged one was read: what parsed is used,
    // and saved at the end. Where it was looked for is kept: the save writes only there, and only
    // over what was found (a file that was not there is made only where none stands by then).
    const bool loaded = load(gUserConfig, local);
    const WhereLooked& looked = gUserConfig.Looked();
    if (!loaded && gUserConfig.NotReadWhole()) {
        localNotRead_ = local;
        localNotReadWhy_ = gUserConfig.LastFault();
    } else if (local != nullptr && looked.absent && !looked.folderKnown) {
        // No folder found to hold it (a share not mounted yet): the file was not read, so it is not
        // written either, wherever a folder of that name stands by the exit.
        localNotRead_ = local;
        localNotReadWhy_ = !looked.missing.empty() ? looked.missing + " is missing" : "a folder on its way is not there";
        ConsolePutLineOrHold(("Error loading configuration files: " + localNotRead_ + ": " + localNotReadWhy_).c_str());
    }
    if (!localNotRead_.empty())
        localKeptBecause_ = "the file could not be read at start-up: " + localNotReadWhy_;
    localLookedFor_ = local != nullptr ? local : "";
    localLooked_ = local != nullptr ? looked : WhereLooked{};
    free(local);
    // A damaged file of the user's own is reported here; the global file, which every user needs
    // (the data sources' b-tree lists), is read all the same.
    bool failed = ReportAndClear() || !localNotRead_.empty();
    const char* chosen = nullptr;
    bool stored = gUserConfig.GetString("Config", "GlobalConfig", chosen) && chosen != nullptr;
    gError.Clear();
    if (stored) {
        // A global configuration of the user's choice that does not load (gone, unreadable, no
        // configuration at all) would leave every data source without its b-tree lists: it is
        // named to the user, and the program's own is read in its place. The choice stays stored,
        // so that the file is used again once it loads.
        std::string path = chosen;
        DVConfig fresh;
        ReadConfigFile(path.c_str(), fresh);
        if (!ErrorPending()) {
            gGlobalConfig.Swap(fresh);
            return failed ? 0 : 1;
        }
        name(path.c_str(), fresh);
        ReportAndClear();
        failed = true;
        globalNotLoaded_ = path;
    }
    char* global = BuiltGlobalConfigPath(ConfigDir);
    load(gGlobalConfig, global);
    free(global);
    if (ReportAndClear())
        failed = true;
    return failed ? 0 : 1;
}

int DVApp::SaveConfig()
{
    char* local = GetLocalConfigPath();
    if (local == nullptr)
        return 1;
    ClearFileFault();
    const std::string notRead = WhyNotWritten(local);
    if (!notRead.empty()) {
        // What the file holds was never read: any writing would lose it.
        NoteFileFault(local, notRead.c_str());
        free(local);
        DV_FAIL(kErrIO);
        ReportAndClear();
        return 0;
    }
    // Written only over what the start-up found, where it found it.
    const WhereLooked& read = localLooked_;
    // Why a save failed, for the box that says so (a full disk, a folder on the file's way that
    // another account may write to). A file that stands where the start-up found none was never
    // read: it is kept as it is, and told at the run's end as one not read.
    auto noteFault = [this, local](const DVConfig& config, int32_t failed, bool readAgain) {
        if (failed == kErrIO && config.FoundStanding()) {
            localNotRead_ = local;
            localKeptBecause_ = std::string("the file was not there ") + (readAgain ? "when it was read again at exit" : "at start-up") +
                                ", and one that this session did not read stands at its name now";
            NoteFileFault(local, localKeptBecause_.c_str());
        } else if (failed == kErrIO) {
            NoteFileFault(local, config.LastFault());
        }
    };
    if (GetSaveOnExit()) {
        noteFault(gUserConfig, gUserConfig.Save(local, read), false);
    } else {
        // Saving is off: the file keeps what it holds and only records that saving is off. Read
        // again now, it is written back only where both readings looked for it; one that the
        // start-up did not find is not read.
        DVConfig stored;
        if (!read.absent && stored.Load(local) != 0) {
            if (stored.Looked().absent)
                gError.Clear();
            else
                NoteFileFault(local, stored.LastFault());
        }
        const bool recorded = !read.absent && !stored.Looked().absent && stored.GetLongDef("Config", "SaveOnExit", 1) == 0;
        if (!ErrorPending() && !recorded) {
            stored.SetLong("Config", "SaveOnExit", 0);
            noteFault(stored, stored.Save(local, read, -1, read.absent ? nullptr : &stored.Looked()), !read.absent);
        }
    }
    free(local);
    const bool failed = ReportAndClear();
    if (!failed)
        localLooked_.absent = false;   // the file made is what this session holds
    return failed ? 0 : 1;
}

std::string DVApp::WhyNotWritten(const char* path) const
{
    if (path == nullptr)
        return std::string();
    if (!localNotRead_.empty() && localNotRead_ == path)
        return localKeptBecause_;
    if (localLookedFor_ != path)
        return startStopped_.empty() ? "the start-up did not look for it"
                                     : "the start-up did not read it (" + startStopped_ + ")";
    return std::string();
}

int DVApp::SetGlobalConfig(const char* path)
{
    // The file is read before anything changes: a file that does not load is refused, and the
    // stored choice and the global configuration stay as they were.
    DVConfig fresh;
    ReadConfigFile(path, fresh);
    if (!ErrorPending())
        gUserConfig.SetString("Config", "GlobalConfig", path);
    if (!ErrorPending())
        gGlobalConfig.Swap(fresh);
    return ReportAndClear() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Settings

int DVApp::GetSaveOnExit() { return ConfigGetLongDef("Config", "SaveOnExit", 1) != 0; }
int32_t DVApp::GetDebugLevel() { return ConfigGetLongDef("Console", "DebugLevel", 1); }
int DVApp::GetCnslAtStartup() { return ConfigGetLongDef("Console", "CnslAtStartup", 0) != 0; }
int DVApp::GetEvntPntrEnabled() { return ConfigGetLongDef("EvntPntr", "Enabled", 0) != 0; }
int DVApp::GetExitMsgEnabled() { return ConfigGetLongDef("EvntPntr", "ExitMsgEnabled", 0) != 0; }
int32_t DVApp::GetEnabledEvents() { return ConfigGetLongDef("EvntPntr", "EnabledEvents", -65793); }

namespace {

// Writes one long into the user's configuration; on failure reports, clears and answers false.
bool WriteLong(const char* section, const char* name, int32_t value)
{
    gUserConfig.SetLong(section, name, value);
    return !ReportAndClear();
}

}  // namespace

int DVApp::SetSaveOnExit(int flag) { return WriteLong("Config", "SaveOnExit", flag ? 1 : 0); }
int DVApp::SetCnslAtStartup(int flag) { return WriteLong("Console", "CnslAtStartup", flag ? 1 : 0); }

int DVApp::SetDebugLevel(int32_t level)
{
    if (!WriteLong("Console", "DebugLevel", level))
        return 0;
    ::SetDebugLevel(level);
    return 1;
}

int DVApp::SetEvntPntrEnabled(int flag)
{
    if (!WriteLong("EvntPntr", "Enabled", flag ? 1 : 0))
        return 0;
    DVEvntPntrSettings.disabled = flag ? 0 : 1;
    return 1;
}

int DVApp::SetExitMsgEnabled(int flag)
{
    if (!WriteLong("EvntPntr", "ExitMsgEnabled", flag ? 1 : 0))
        return 0;
    DVEvntPntrSettings.exitMsgDisabled = flag ? 0 : 1;
    return 1;
}

int DVApp::SetEnabledEvents(int32_t mask)
{
    if (!WriteLong("EvntPntr", "EnabledEvents", mask))
        return 0;
    DVEvntPntrSettings.mask = mask;
    return 1;
}

void DVApp::RegisterSampleDataSource()
{
    std::string path = Join(Join(AppDir.path, "db").c_str(), "sampledb");
    DVStringArray names(1);
    names.Set(0, "Sample Projects");
    gUserConfig.SetStringList("DataSources", "Names", &names);
    gUserConfig.SetString("DataSources", "Default", "Sample Projects");
    gUserConfig.SetString("Sample Projects", "Type", "ORSA");
    gUserConfig.SetString("Sample Projects", "PrjDir", path.c_str());
    gUserConfig.SetString("Sample Projects", "DatabaseDir", path.c_str());
    gUserConfig.SetString("Sample Projects", "DatabaseName", "datasrc");
    gUserConfig.SetString("Sample Projects", "BTreeList", "Generic");
    gError.Clear();
}
