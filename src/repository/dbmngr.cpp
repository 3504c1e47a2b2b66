/*
 * Opens data sources and the Booch projects in them. A data source reads its configuration
 * section: PrjDir must name an existing directory, and the user and password come from the
 * UserName and Password entries or, failing those, a connect dialog; a missing directory is kept
 * as a reason rather than shown in a box. DVDBManager holds the selected data source. When a
 * selection fails it keeps the reason, and the name when a lock wait was given up, so that Needed
 * can try that name again once NotSelectedText has told the reason. Opening a project first reuses
 * a project document already open for it, and RepositoryStartUp registers the record classes and
 * the manager's maker.
 */
#include "repository/dbmngr.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "foundation/config.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/appldlg.h"
#include "framework/document.h"
#include "framework/dvdir.h"
#include "repository/dsident.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"
#include "repository/prjlist.h"
#include "repository/prjrec.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 20

// Names the data source in the lock-wait messages of OpenProject.
std::string DataSourceWaitedFor(const DVString& name) { return "Data source \"" + QuotedName(name.CStr()) + "\""; }

// ---------------------------------------------------------------------------------------------
// DVDataSource

DVDataSource::DVDataSource(const DVString& name) : name_(name), userName_(16), password_(16) {}

DVDataSource::~DVDataSource() = default;

int DVDataSource::Open()
{
    // Each Open starts from a clean state, so a reopen after a failure does not carry an old
    // reason or a given-up wait.
    open_ = 0;
    whyNotOpened_.clear();
    waitGivenUp_ = false;
    if (CheckPrjDir() && Login())
        open_ = 1;
    // The identity holds the project folder only once open; Identity returns null when its
    // allocation fails, and then no folder is held.
    if (open_ != 0 && Identity() != nullptr)
        identity_->HoldFolder(prjDir_.path);
    return open_;
}

DVDataSourceIdentity* DVDataSource::Identity()
{
    if (identity_ == nullptr)
        identity_.reset(new (std::nothrow) DVDataSourceIdentity);
    return identity_.get();
}

// This Connect accepts any user and password, so with both configured Login succeeds without a
// dialog.
int DVDataSource::Connect(const DVString&, const DVString&) { return 1; }

int DVDataSource::CheckPrjDir()
{
    const char* dir = nullptr;
    // A missing or unconvertible PrjDir is told in a box at once, unlike a directory that is not
    // there, whose reason is kept for later.
    if (!ConfigGetString(name_.CStr(), "PrjDir", dir) || dir == nullptr) {
        xvt_dm_post_error("Project directory not specified");
        return 0;
    }
    if (!xvt_fsys_convert_str_to_dir(dir, &prjDir_)) {
        xvt_dm_post_error("Project directory not valid");
        return 0;
    }
    struct stat st;
    if (stat(prjDir_.path, &st) == 0 && S_ISDIR(st.st_mode))
        return 1;
    // No box: the start-up goes on without the data source, and the box that finds none says why.
    std::string fault = DirectoryFault(prjDir_.path);
    // DirectoryFault gives an empty fault when the path exists; reaching here then means it is not
    // a directory, such as a plain file.
    if (fault.empty())
        fault = "is not a directory";
    whyNotOpened_ = "The data source \"" + std::string(name_.CStr()) + "\" could not be opened: its directory " +
                    prjDir_.path + " " + fault + ".";
    return 0;
}

int DVDataSource::Login()
{
    const char* value = nullptr;
    bool haveUser = ConfigGetString(name_.CStr(), "UserName", value) && value != nullptr;
    if (haveUser) {
        DVApp* app = GetDVApp();
        const char* logName = app != nullptr ? app->GetUserName() : nullptr;
        // The value "LogName" stands for the application's user name; without one the literal
        // value is used.
        userName_ = DVString(strcmp(value, "LogName") == 0 && logName != nullptr ? logName : value);
    }
    value = nullptr;
    bool havePassword = ConfigGetString(name_.CStr(), "Password", value) && value != nullptr;
    if (havePassword)
        password_ = DVString(value);
    if (haveUser && havePassword && Connect(userName_, password_))
        return 1;

    // cancelled starts at 1, so a dialog that closes without clearing it counts as cancelled. The
    // dialog opens with whatever user and password the configuration gave.
    int cancelled = 1;
    DVConnectDialog* dlg = new DVConnectDialog(userName_, password_, &cancelled);
    if (dlg == nullptr)
        return 0;
    // A dialog that could not be created is deleted here and the login fails.
    if (dlg->CreateDialog() == nullptr) {
        delete dlg;
        return 0;
    }
    if (cancelled)
        return 0;
    return Connect(userName_, password_) ? 1 : 0;
}

const DIRECTORY* DVDataSource::GetPrjDir()
{
    // These getters report kErrDataSourceNotOpen until an Open has succeeded.
    if (!open_)
        DV_FAIL(kErrDataSourceNotOpen);
    return &prjDir_;
}

DVString DVDataSource::GetUserName()
{
    if (!open_)
        DV_FAIL(kErrDataSourceNotOpen);
    return userName_;
}

DVString DVDataSource::GetPassword()
{
    if (!open_)
        DV_FAIL(kErrDataSourceNotOpen);
    return password_;
}

// ---------------------------------------------------------------------------------------------
// DVDBManager

DVDBManager::~DVDBManager() { CloseAll(); }

void DVDBManager::OpenDefault()
{
    const char* name = nullptr;
    if (ConfigGetString("DataSources", "Default", name) && name != nullptr)
        SelectByName(name);
}

void DVDBManager::SelectByName(const char* name)
{
    // A new selection forgets the previous reason, the waited-for name and whether the reason was
    // told.
    whyNone_.clear();
    waitedFor_.clear();
    whyTold_ = false;
    if (name == nullptr || name[0] == '\0') {
        delete current_;
        current_ = nullptr;
        return;
    }
    const char* type = nullptr;
    // Every failure below keeps the current data source; only a successful open or an empty name
    // replaces it.
    if (!ConfigGetString(name, "Type", type) || type == nullptr) {
        xvt_dm_post_error("Type not specified for data source %s", name);
        return;
    }
    // The type text lives in the configuration, which the data source's own look-ups may change.
    DVString typeName(type);
    DVApp* app = GetDVApp();
    DVDataSource* ds = app != nullptr ? app->NewDataSource(typeName.CStr(), name) : nullptr;
    if (ds == nullptr) {
        xvt_dm_post_error("%s - Unkown data source type", QuotedText(typeName.CStr()).c_str());
        return;
    }
    if (!ds->Open()) {
        // The reason waits for NotSelectedText. The name is kept only when a lock wait was given
        // up, so that Needed can retry it.
        whyNone_ = ds->WhyNotOpened();
        if (ds->WaitGivenUp())
            waitedFor_ = name;
        delete ds;
        return;
    }
    delete current_;
    current_ = ds;
}

DVDataSource* DVDBManager::Needed()
{
    // The retry happens only after the reason was told and only for a given-up wait. For example,
    // a first Needed returns null, ShowProjectList posts NotSelectedText (setting whyTold_), and
    // the next Needed selects the name again.
    if (current_ == nullptr && whyTold_ && !waitedFor_.empty()) {
        // The name lives in waitedFor_, which the selection clears.
        const std::string name = waitedFor_;
        SelectByName(name.c_str());
    }
    return current_;
}

std::string DVDBManager::NotSelectedText()
{
    std::string text = kMsgDataSourceNotSelected;
    // The reason is added only while no data source is current.
    if (current_ == nullptr && !whyNone_.empty())
        text += "\n" + whyNone_;
    whyTold_ = true;
    return text;
}

void DVDBManager::CloseAll()
{
    delete current_;
    current_ = nullptr;
    // Environments form a singly linked list with the newest at its head (AddEnv), deleted from
    // the head.
    while (envs_ != nullptr) {
        DVDBEnv* e = envs_;
        envs_ = e->next;
        delete e;
    }
}

void DVDBManager::AddEnv(DVDBEnv* env)
{
    if (env == nullptr)
        return;
    env->next = envs_;
    envs_ = env;
}

int DVDBManager::CountEnvs() const
{
    int n = 0;
    for (DVDBEnv* e = envs_; e != nullptr; e = e->next)
        ++n;
    return n;
}

void DVDBManager::ShowProjectList()
{
    // Only one project list exists at a time; asking again raises it.
    if (list_ != nullptr) {
        xvt_R3FNT_set_front_window(list_->GetWindow());
        return;
    }
    if (Needed() == nullptr) {
        xvt_dm_post_error("%s", NotSelectedText().c_str());
        return;
    }
    auto* dlg = new DVProjectListDialog;
    if (dlg == nullptr)
        return;
    // list_ is set before the window is created, so a ListClosed from a window destroyed during or
    // right after creation finds it and clears it.
    list_ = dlg;
    WINDOW win = dlg->CreateDialog();
    if (win == nullptr) {
        delete dlg;
        list_ = nullptr;
    } else if (dlg->GivenUp()) {
        xvt_vobj_destroy(win);   // its destruction lets go of it (ListClosed)
    }
}

void DVDBManager::ListClosed(DVProjectListDialog* list)
{
    if (list_ == list)
        list_ = nullptr;
}

DVDocument* DVDBManager::FindPrjDoc(const DVString& dataSourceName, const RefCntObj& project)
{
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return nullptr;
    for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c)) {
        auto* doc = dynamic_cast<DVDocument*>(c);
        if (doc == nullptr || !doc->IsProjectDocument())
            continue;
        RefCntObj data = doc->GetPrjData();
        auto* prj = dynamic_cast<DVPrjData*>(data.Get());
        if (prj != nullptr && prj->IsSamePrj(dataSourceName, project))
            return doc;
    }
    return nullptr;
}

DVDocument* DVDBManager::OpenProject(const DVString& dataSourceName, const RefCntObj& project)
{
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return nullptr;
    if (DVDocument* open = FindPrjDoc(dataSourceName, project)) {
        RefCntObj data = open->GetPrjData();
        auto* prj = dynamic_cast<DVPrjData*>(data.Get());
        if (prj == nullptr)
            return nullptr;
        // A project that already has a manager window is raised and its document returned;
        // otherwise a new manager document is made on the same project data.
        if (DVPrjClient* client = prj->GetClient()) {
            client->RaiseClient();
            return client->GetClientDoc();
        }
        return app->ShowDocument(prj->CreatePrjMgrDoc(data));
    }
    DVDataSource* ds = GetCurrent();
    if (ds == nullptr) {
        xvt_dm_post_error("%s", NotSelectedText().c_str());
        return nullptr;
    }
    // The project must belong to the current data source, and that source must be open.
    if (ds->GetName().Compare(dataSourceName) != 0 || !ds->IsOpen()) {
        xvt_dm_post_error("Data source not valid");
        return nullptr;
    }
    // A wait for another program's lock that the user cancelled leaves the project unopened and
    // offers nothing to mend: the files are as they were.
    DVLockWaitFor waitFor(DataSourceWaitedFor(ds->GetName()));
    RefCntObj data = app->OpenPrjData(ds, project);
    if (data.Get() == nullptr && waitFor.GaveUp()) {
        auto* record = dynamic_cast<DVPrjRecData*>(project.Get());
        const std::string name = QuotedName(record != nullptr ? record->PrjName.CStr() : "");
        TellLockWaitGaveUp("Project \"" + name + "\" was not opened");
        return nullptr;
    }
    // A failure other than a given-up wait offers a repair, and then exactly one more open is
    // tried.
    if (data.Get() == nullptr && ds->OfferRepair())
        data = app->OpenPrjData(ds, project);
    auto* prj = dynamic_cast<DVPrjData*>(data.Get());
    if (prj == nullptr)
        return nullptr;
    return app->ShowDocument(prj->CreatePrjMgrDoc(data));
}

DVDBManager* GetDBManager()
{
    DVApp* app = GetDVApp();
    return app != nullptr ? dynamic_cast<DVDBManager*>(app->GetDataSources()) : nullptr;
}

void RepositoryStartUp()
{
    // The registrations run once per process, however many times this is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterLclDBClasses();
    RegisterProjectRecordClasses();
    // The maker returns null when allocation fails; GetDBManager likewise gives null when the
    // application's data sources are not a DVDBManager.
    SetAppDataSourcesMaker([]() -> DVAppDataSources* { return new (std::nothrow) DVDBManager; });
}
