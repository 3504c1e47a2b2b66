#include "framework/appl.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/appldlg.h"
#include "framework/apperr.h"
#include "framework/document.h"
#include "framework/dvdir.h"
#include "framework/evnthdlr.h"
#include "framework/persist_glue.h"
#include "framework/timer.h"
#include "framework/window.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/reach.h"
#include "foundation/refusal.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 10

const char* const kMsgDataSourceNotSelected = "Data source not selected";

namespace {

// What the user's configuration file keeps, as a box names it when it could not be saved.
constexpr const char* kSessionSettings = "The settings of this session";

}  // namespace

namespace {

volatile sig_atomic_t gBreakPending = 0;

WINDOW TaskWindow()
{
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

// The event the application sends itself to bring the console up once more after the event in
// which a line came, so that a window that event opens (the project manager after its project's
// counter was mended) does not hide the line.
constexpr int32_t kConsoleUpEvent = 0x436E736C;
bool gConsoleUpPosted = false;

void ShowConsoleKeepingError(DVApp* app)
{
    const int32_t code = gError.GetCode();
    gError.Clear();
    app->ShowConsole();
    gError.Clear();
    gError.SetCode(code);
}

// A line that explains a box, a repair or a completed save is seen: the console comes up in front
// with it (opened when none is), before the box that may follow, and again once the event ends.
// What is pending stays pending.
void BringUpConsole()
{
    DVApp* app = GetDVApp();
    if (app == nullptr)
        return;
    ShowConsoleKeepingError(app);
    WINDOW task = TaskWindow();
    if (!gConsoleUpPosted && task != NULL_WIN) {
        EVENT ev{};
        ev.type = E_USER;
        ev.v.user.id = kConsoleUpEvent;
        xvt_win_post_event(task, &ev);
        gConsoleUpPosted = true;
    }
}

DVAppDataSources* (*gMakeDataSources)() = nullptr;
DVConsoleHooks gConsoleHooks;

}  // namespace

DVAppDataSourcesMaker SetAppDataSourcesMaker(DVAppDataSourcesMaker make)
{
    DVAppDataSourcesMaker was = gMakeDataSources;
    gMakeDataSources = make;
    return was;
}

DVConsoleHooks SetConsoleHooks(const DVConsoleHooks& hooks)
{
    DVConsoleHooks was = gConsoleHooks;
    gConsoleHooks = hooks;
    return was;
}

DVApp* GetDVApp() { return dynamic_cast<DVApp*>(gApp); }

// ---------------------------------------------------------------------------------------------
// Construction

DVApp::DVApp()
{
    // Every framework class is registered, with its template instances and layout, by the time the
    // application object is complete; the program's entry has run the product's start-up, which
    // registers every subsystem's classes, before it makes the object.
    FrameworkStartUp();
    gApp = this;
    SetRefusedFileTeller(&TellRefusedFileInBox);
    SetLockWaitAsker(&AskAboutLockWaitInBox);
    xvt_print_set_file_opener(&OpenPrintFile);
    xvt_fsys_set_dir_opener(&ReachedFolderToEnter);
    SetPixmapSource(&PixManager, &ConfigDir);
    SetWantsFocus(true);
    XvtConfig.menu_bar_ID = 20126;
    XvtConfig.about_box_ID = 8009;
    XvtConfig.base_appl_name = "dvapp";
    XvtConfig.appl_name = "DVApp";
    XvtConfig.taskwin_title = "Dovantic Application";
}

DVApp::~DVApp()
{
    dataSourcesGone_ = true;
    if (dataSources_ != nullptr) {
        dataSources_->CloseAll();
        delete dataSources_;
        dataSources_ = nullptr;
    }
    free(CurrentUser);
    CurrentUser = nullptr;
    if (gApp == this) {
        gApp = nullptr;
        SetRefusedFileTeller(nullptr);
        SetLockWaitAsker(nullptr);
        xvt_print_set_file_opener(nullptr);
        xvt_fsys_set_dir_opener(nullptr);
        ConsoleSetBringUp(nullptr);
        ConsoleDropHeldLines();
        gConsoleUpPosted = false;
    }
}

int DVApp::Run(int argc, char** argv)
{
    Argc = argc;
    Argv = argv;
    SetTitle(XvtConfig.taskwin_title);
    XvtConfig.appl_version = Version;
    InitXVTAttrs();
    // The application object is deleted with the task window, inside the loop: nothing of it may
    // be touched after the toolkit returns.
    return xvt_R3FNT_system(argc, argv, 0, DispatchEvent, &XvtConfig);
}

// ---------------------------------------------------------------------------------------------
// Start-up

long DVApp::Create()
{
    InstallBreakHandler();
    StartupHook();

    auto* locator = new (std::nothrow) DVAppErrorLocator;
    if (locator == nullptr || ErrorPending()) {
        delete locator;
        gError.Clear();
    } else {
        SetErrorLocator(locator);
    }
    auto* texts = new (std::nothrow) DVAppErrorText;
    if (texts == nullptr || ErrorPending()) {
        delete texts;
        gError.Clear();
    } else {
        delete gError.SetTextTable(texts);
    }

    if (UseConfig) {
        const char* failure = nullptr;
        if (!FindAppDir())
            failure = "Cannot find application directory";
        else if (!FindConfigDir())
            failure = "Cannot find configuration directory";
        else if (!FindUserName())
            failure = "Cannot find user name";
        if (failure != nullptr)
            startStopped_ = failure;   // the user's file was not read: it is not written either
        else if (!LoadConfig())
            failure = "Error loading configuration files";
        std::string box;
        if (!GetGlobalConfigNotLoaded().empty())
            box = "Error loading configuration file " + GetGlobalConfigNotLoaded();
        else if (failure != nullptr)
            box = failure;
        if (!userNameNotRead_.empty())
            box += (box.empty() ? "" : "\n") + ("The user name file " + userNameNotRead_ + " could not be read: ") +
                   userNameNotReadWhy_ + ".";
        if (!localNotRead_.empty()) {
            // A file that is there is never taken for absent: the user learns which and why, and
            // that it is kept as it is.
            const char* name = XvtConfig.taskwin_title != nullptr ? XvtConfig.taskwin_title : "The program";
            box += "\nThe configuration file " + localNotRead_ + " could not be read: " + localNotReadWhy_ + ".\n" +
                   name + " runs without the settings it holds, and leaves it as it is: the settings of this "
                   "session are not saved at exit.";
        }
        if (!box.empty())
            xvt_dm_post_error("%s", box.c_str());
    }

    ::SetDebugLevel(GetDebugLevel());
    DVEvntPntrSettings.disabled = GetEvntPntrEnabled() ? 0 : 1;
    DVEvntPntrSettings.exitMsgDisabled = GetExitMsgEnabled() ? 0 : 1;
    DVEvntPntrSettings.mask = GetEnabledEvents();

    if (TimerInterval != 0) {
        timerId_ = xvt_timer_create(TaskWindow(), TimerInterval);
        DVTimer::SetXvtTimerId(timerId_);
    }

    StartConsole();
    // From here on such a line brings the console up; what start-up said before comes now.
    ConsoleSetBringUp(&BringUpConsole);
    if (ConsoleHoldsLines())
        BringUpConsole();

    if (UseDataSources) {
        RegisterSampleDataSource();
        if (DVAppDataSources* sources = GetDataSources())
            sources->OpenDefault();
    }
    return DVTopLevelWindow::Create();
}

void DVApp::StartConsole()
{
    BOOLEAN printIt = FALSE;
    int count = 0;
    xvt_app_get_files_count(&printIt, &count);
    if (printIt != 0 || !GetCnslAtStartup())
        return;
    DVDocument* doc = NewConsole();
    if (doc == nullptr)
        return;
    if (ErrorPending() || doc->OpenWindow() != 0) {
        gError.Clear();
        xvt_dm_post_error("Failed to create console window");
        doc->FreeData();
        delete doc;
        return;
    }
    if (gInputIO != nullptr)
        gInputIO->SetArgs(Argc, Argv);
}

// ---------------------------------------------------------------------------------------------
// Shut-down

// The run's end saved the configuration already, unless the toolkit ended it without asking (a
// forced quit): then it is saved here, and a failure can only be told.
long DVApp::Destroy()
{
    ConsoleSetBringUp(nullptr);
    if (UseConfig && !configSettled_ && !SettleConfig()) {
        // The report went to the console, which the user may not see: say it where it shows.
        char* path = GetLocalConfigPath();
        xvt_dm_post_error("Error saving configuration file %s%s", path != nullptr ? path : "",
                          NotSavedLine(kSessionSettings).c_str());
        free(path);
    }
    DeleteErrorLocator();
    PixManager.Clear();
    free(CurrentUser);
    CurrentUser = nullptr;
    if (UseDataSources && dataSources_ != nullptr)
        dataSources_->CloseAll();
    if (timerId_ != -1) {
        xvt_timer_destroy(timerId_);
        timerId_ = -1;
    }
    signal(SIGINT, SIG_DFL);
    gBreakPending = 0;
    return DVTopLevelWindow::Destroy();
}

// ---------------------------------------------------------------------------------------------
// Events

long DVApp::Close()
{
    SetClosePending(ReadyToEnd());
    return 0;
}

long DVApp::Command(int16_t tag, int16_t shift, int16_t control)
{
    switch (tag) {
    case kNewItemTag: {
        DVDocument* doc = NewDocument();
        if (doc != nullptr)
            OpenNewDocument(doc);
        return 0;
    }
    case kOpenItemTag: {
        FILE_SPEC spec{};
        if (AskOpenFile(&spec))
            OpenDocumentFile(&spec);
        return 0;
    }
    case kCloseItemTag:
        SetClosePending(ReadyToEnd());
        return 0;
    case kExitItemTag:
        if (ReadyToEnd())
            CloseWindow();
        return 0;
    case kDataSourceItemTag:
        DataSourceCommand();
        return 0;
    case kProjectListItemTag:
        ShowProjectList();
        return 0;
    default:
        return DVTopLevelWindow::Command(tag, shift, control);
    }
}

long DVApp::Quit(int16_t query)
{
    if (query) {
        if (ReadyToEnd())
            xvt_app_allow_quit();
    } else {
        SetClosePending(1);
    }
    return DVTopLevelWindow::Quit(query);
}

long DVApp::User(int32_t id, void* ptr)
{
    if (id != kConsoleUpEvent)
        return DVTopLevelWindow::User(id, ptr);
    gConsoleUpPosted = false;
    if (!Closing)
        ShowConsoleKeepingError(this);
    return 0;
}

long DVApp::Timer(int32_t id)
{
    ServiceBreak();
    DVTimer::Tick(id);
    return DVTopLevelWindow::Timer(id);
}

long DVApp::OnAfterEvent(EVENT* ev, long result)
{
    if (ev == nullptr || ev->type != E_DESTROY)
        ServiceBreak();
    return DVTopLevelWindow::OnAfterEvent(ev, result);
}

long DVApp::UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled)
{
    if (win != nullptr)
        win->EnableMenuItem(kDataSourceItemTag, false);
    // The task window holds no document: nothing there to save, revert or print.
    if (win == this)
        for (int tag : {kSaveItemTag, kSaveAsItemTag, kRevertItemTag, kPrintItemTag})
            win->EnableMenuItem(tag, false);
    return DVTopLevelWindow::UpdateMenus(win, enable, undoHandled);
}

// ---------------------------------------------------------------------------------------------
// The interrupt signal

void DVApp::BreakHandler(int sig)
{
    if (sig == SIGINT)
        gBreakPending = 1;
}

bool DVApp::BreakPending() { return gBreakPending != 0; }

void DVApp::InstallBreakHandler()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = &DVApp::BreakHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void DVApp::ServiceBreak()
{
    if (!gBreakPending || Closing)
        return;
    gBreakPending = 0;
    // The run ends as the desktop's close of the application ends it, once the current event is
    // done and every modal dialog has returned to the code that opened it: nothing that code works
    // on is freed under it.
    xvtp_app_request_quit();
}

// ---------------------------------------------------------------------------------------------
// Documents

void DVApp::CloseDocument(DVDocument* doc)
{
    if (doc->GetDocWindow() != nullptr) {
        doc->CloseWindow();
        return;
    }
    doc->FreeData();
    delete doc;
}

int DVApp::CloseAllDocuments()
{
    // Every document is asked before any closes, so that an end that does not come leaves every
    // window as it was. A document that handles share (a local store) is left to its holders, and
    // is asked once they have closed: the walk then goes round again. A document whose changes
    // could not be saved keeps them, and so do those that share its group's store, which are not
    // asked: the walk goes on with the others, and what the saves told (held, not shown) comes in
    // the one question after it, which names every category and window whose changes could not be
    // saved, so that the user answers knowing all of them. A window whose closing waits for the
    // end of a repaint keeps its document meanwhile: each document is closed once.
    std::vector<DVEventHandler*> closed;
    for (;;) {
        std::vector<DVDocument*> agreed;
        std::vector<NotSaved> refused;
        std::vector<DVDocument*> kept;
        for (DVDocument* doc = NextToAsk(closed, agreed, kept); doc != nullptr; doc = NextToAsk(closed, agreed, kept)) {
            std::vector<std::string> told;
            bool agrees = false;
            {
                DVHeldBoxes held;
                agrees = doc->CanClose() != 0;
                told = held.Take();
            }
            if (agrees) {
                agreed.push_back(doc);
            } else if (!doc->NotSavedAtClose().empty()) {
                // What could not be saved and why, before the next save notes its own, and what
                // else its close told.
                NotSaved r{doc, NotSavedText(doc->NotSavedAtClose())};
                for (const std::string& t : told)
                    r.text += "\n" + t;
                refused.push_back(std::move(r));
                for (DVDocument* k : KeptBy(doc))
                    kept.push_back(k);
                continue;
            }
            // A close that agreed, or that the user called off, tells what it told as it told it.
            for (const std::string& t : told)
                xvt_dm_post_error("%s", t.c_str());
            if (agrees)
                continue;
            // The user chose to keep it open: the run goes on. The documents asked before it close,
            // and those whose changes could not be saved keep them, which the user is told.
            if (!refused.empty()) {
                const ChangesKept k = DescribeKept(refused);
                xvt_dm_post_error("%s\n%s", k.notSaved.c_str(), k.kept.c_str());
            }
            CloseEach(agreed, closed);
            return 0;
        }
        if (!refused.empty()) {
            if (!EndWithoutChanges(refused))
                return 0;
            // The user let the changes go: the windows that hold them close unsaved, and whatever is
            // left after them (a store that they held) is still asked.
            agreed.insert(agreed.end(), kept.begin(), kept.end());
        }
        if (agreed.empty())
            return 1;
        CloseEach(agreed, closed);
    }
}

DVDocument* DVApp::NextToAsk(const std::vector<DVEventHandler*>& closed, const std::vector<DVDocument*>& agreed,
                             const std::vector<DVDocument*>& kept)
{
    const auto holds = [](const auto& list, const void* p) { return std::find(list.begin(), list.end(), p) != list.end(); };
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c)) {
        auto* doc = dynamic_cast<DVDocument*>(c);
        auto* shared = dynamic_cast<DVRefCntData*>(c);
        if (doc != nullptr && (shared == nullptr || shared->RefCnt <= 0) && !holds(closed, c) && !holds(agreed, doc) &&
            !holds(kept, doc))
            return doc;
    }
    return nullptr;
}

void DVApp::CloseEach(const std::vector<DVDocument*>& docs, std::vector<DVEventHandler*>& closed)
{
    // Closing one may take others with it (a group's local store goes with the last document that
    // holds it): each is closed only while the application still holds it.
    for (DVDocument* doc : docs) {
        if (std::find(closed.begin(), closed.end(), doc) != closed.end() || !HoldsDocument(doc))
            continue;
        closed.push_back(doc);
        CloseDocument(doc);
    }
}

bool DVApp::HoldsDocument(DVDocument* doc)
{
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c))
        if (c == doc)
            return true;
    return false;
}

std::vector<DVDocument*> DVApp::KeptBy(DVDocument* refused)
{
    RefCntObj store = refused->GetLclDB();
    std::vector<DVDocument*> kept{refused};
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c)) {
        auto* doc = dynamic_cast<DVDocument*>(c);
        if (doc != nullptr && doc != refused && store.Get() != nullptr && doc->GetLclDB().Get() == store.Get())
            kept.push_back(doc);
    }
    return kept;
}

// Where the changes are that the saves could not keep: for each document that could not be saved,
// the windows that hold changes, or all of them when the changes are the category's alone (its
// store's, which every diagram of it shows). Every category and window is named once.
DVApp::ChangesKept DVApp::DescribeKept(const std::vector<NotSaved>& refused)
{
    const char* name = XvtConfig.taskwin_title != nullptr ? XvtConfig.taskwin_title : "The program";
    ChangesKept k;
    std::string windows;
    std::vector<DVTopLevelWindow*> named;
    for (const NotSaved& r : refused) {
        k.notSaved += (k.notSaved.empty() ? "" : "\n") + r.text;
        std::vector<DVTopLevelWindow*> all, changed;
        for (DVDocument* doc : KeptBy(r.doc)) {
            DVTopLevelWindow* w = doc->GetDocWindow();
            if (w == nullptr)
                continue;
            all.push_back(w);
            if (doc->ChangeCount > 0 && !doc->IsReadOnly())
                changed.push_back(w);
        }
        for (DVTopLevelWindow* w : changed.empty() ? all : changed) {
            if (std::find(named.begin(), named.end(), w) != named.end())
                continue;
            named.push_back(w);
            windows += std::string(windows.empty() ? "" : ", ") + "\"" + (w->GetTitle() != nullptr ? w->GetTitle() : "") +
                       "\"";
        }
    }
    k.kept = std::string(name) + " is still running";
    k.kept += windows.empty() ? "." : ", and the changes are kept in the windows still open: " + windows + ".";
    k.lost = windows.empty() ? "the changes are lost" : "the windows close and their changes are lost";
    return k;
}

// Every caller of CloseAllDocuments is ending the run. When saves stop it, this one box says what
// failed and why, and what it means: the program goes on running, and where the changes are.
// Where they can never be saved (the data source gone for good), only the user's answer ends the
// run without them; the default keeps it running.
bool DVApp::EndWithoutChanges(const std::vector<NotSaved>& refused)
{
    const char* name = XvtConfig.taskwin_title != nullptr ? XvtConfig.taskwin_title : "The program";
    const ChangesKept k = DescribeKept(refused);
    return xvt_dm_post_ask("Don't Exit", "Exit Anyway", nullptr,
                           "%s did not exit, because changes could not be saved.\n%s\n%s Exit again once they can "
                           "be saved, or exit anyway without them: %s.",
                           name, k.notSaved.c_str(), k.kept.c_str(), k.lost.c_str()) == RESP_2;
}

// Every end of the run that may be refused comes here (Exit, the task window's close, a quit the
// toolkit asks about, the interrupt signal): the documents close first, each saving its changes,
// then the user's configuration is saved. A configuration that cannot be saved (a full disk) is
// said with the reason, and the user chooses: stay, make room and exit again, or end without it.
int DVApp::ReadyToEnd()
{
    configSettled_ = false;
    if (!CloseAllDocuments())
        return 0;
    configSettled_ = !UseConfig || SettleConfig() || EndWithoutConfig();
    return configSettled_ ? 1 : 0;
}

bool DVApp::SettleConfig()
{
    // A file that the save finds it must not write (one made at its name since the start-up found
    // none) is told as one that the start-up could not read.
    return TellConfigNotRead() || SaveConfig() != 0 || TellConfigNotRead();
}

bool DVApp::TellConfigNotRead()
{
    char* path = GetLocalConfigPath();
    const std::string file = path != nullptr ? path : "";
    const std::string why = WhyNotWritten(path);
    free(path);
    if (why.empty())
        return false;
    // Nothing to wait for: the file stays unread for the whole run, so the run ends.
    xvt_dm_post_error("The settings of this session were not saved in %s, because %s. The file keeps what it held.",
                      file.c_str(), why.c_str());
    return true;
}

bool DVApp::EndWithoutConfig()
{
    const char* name = XvtConfig.taskwin_title != nullptr ? XvtConfig.taskwin_title : "The program";
    char* path = GetLocalConfigPath();
    const std::string file = path != nullptr ? path : "";
    free(path);
    return xvt_dm_post_ask("Don't Exit", "Exit Anyway", nullptr,
                           "Error saving configuration file %s%s\n%s did not exit. Exit again once they can be "
                           "saved, or exit anyway without them: the file keeps the settings it held before.",
                           file.c_str(), NotSavedLine(kSessionSettings).c_str(), name) == RESP_2;
}

DVDocument* DVApp::CreateDocument(int32_t) { return nullptr; }

DVDocument* DVApp::NewConsole() { return gConsoleHooks.newConsole != nullptr ? gConsoleHooks.newConsole() : nullptr; }

const char* DVApp::GetBaseName() { return XvtConfig.base_appl_name; }
const char* DVApp::GetCreatorSerialNo() { return nullptr; }
const char* DVApp::GetDocVersion() { return nullptr; }
const char* DVApp::GetUserName() { return CurrentUser; }
const char* DVApp::GetAppTag() { return "????"; }
DVDBEnv* DVApp::NewDataSourceObject(const char*) { return nullptr; }
DVDataSource* DVApp::NewDataSource(const char*, const char*) { return nullptr; }

const DVProjectType* DVApp::GetProjectTypes(int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    return nullptr;
}

RefCntObj DVApp::OpenPrjData(DVDataSource*, const RefCntObj&) { return RefCntObj(); }

void DVApp::InitXVTAttrs() { xvt_vobj_set_attr(NULL_WIN, ATTR_TASKWIN_STYLE, 4227); }

void DVApp::StartupHook() {}

// ---------------------------------------------------------------------------------------------
// Console and project list

void DVApp::ShowConsole()
{
    if (ErrorPending())
        return;
    if (gConsoleIO != nullptr) {
        if (DVWindow* w = ConsoleWindow())
            w->Raise();
        return;
    }
    DVDocument* doc = NewConsole();
    if (doc != nullptr && doc->OpenWindow() != 0) {
        gError.Clear();
        doc->FreeData();
        delete doc;
    }
}

void DVApp::ShowProjectList()
{
    if (!UseDataSources)
        return;
    if (DVAppDataSources* sources = GetDataSources())
        sources->ShowProjectList();
}

DVAppDataSources* DVApp::GetDataSources()
{
    if (dataSources_ == nullptr && !dataSourcesGone_) {
        if (gMakeDataSources != nullptr)
            dataSources_ = gMakeDataSources();
        else
            ConsoleTellEmptyHook("The data sources' maker (SetAppDataSourcesMaker)",
                                 "the repository's start-up (RepositoryStartUp)",
                                 "no data source is opened and no project list is shown.");
    }
    return dataSources_;
}

DVWindow* DVApp::ConsoleWindow()
{
    return gConsoleIO != nullptr && gConsoleHooks.windowOf != nullptr ? gConsoleHooks.windowOf(gConsoleIO) : nullptr;
}

DVDocument* DVApp::NewEditor()
{
    if (gConsoleHooks.newEditor != nullptr)
        return gConsoleHooks.newEditor();
    ConsoleTellEmptyHook("The text editor's maker (SetConsoleHooks, newEditor)", "the console's start-up (ConsoleStartUp)",
                         "no text document is opened.");
    return nullptr;
}

DVDocument* DVApp::NewEvntPntrDoc()
{
    if (gConsoleHooks.newEvntPntrDoc != nullptr)
        return gConsoleHooks.newEvntPntrDoc();
    ConsoleTellEmptyHook("The event printer configuration's maker (SetConsoleHooks, newEvntPntrDoc)",
                         "the console's start-up (ConsoleStartUp)", "no event printer configuration is opened.");
    return nullptr;
}
