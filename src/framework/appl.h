// DVApp: the one application object.
//
// The program's entry makes it (a product subclass) and calls Run, which hands the toolkit its
// configuration and the shared event callback and runs the event loop until the task window is
// gone. The application is the top-level window bound to the task window and the root of the
// event-handler tree: every open document is its child, and menu commands that no window handles
// reach its Command entry. Its Create entry (the task window's E_CREATE) is the start-up, its
// Destroy entry the shut-down; its virtual operations are the hooks by which a product supplies
// document types, data-source types and project types.
//
// The interrupt signal only raises a flag: the application acts on it from its own events (the
// task-window timer), never inside the signal handler.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/refcnt.h"
#include "foundation/walk.h"
#include "framework/pixmap.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/toolkit.h"

class DVConsoleIO;
class DVDocument;
class DVDocVisitor;
class DVWindow;
// The project repository's, which the product's hooks make and take.
class DVDataSource;
class DVDBEnv;

// The data sources of the application and the projects they hold, kept by the project repository,
// a subsystem built on the framework: the application opens the configured one at start-up, closes
// them all at its end, and shows the project list of the current one. The application holds the
// one that the maker installed at start-up makes (SetAppDataSourcesMaker), from the first time it
// needs them; without a maker it has none, opens and lists nothing, and the console says that the
// hook is empty. The setter answers the maker it replaces.
class DVAppDataSources {
public:
    virtual ~DVAppDataSources() = default;
    virtual void OpenDefault() = 0;
    virtual void CloseAll() = 0;
    virtual void ShowProjectList() = 0;
};
using DVAppDataSourcesMaker = DVAppDataSources* (*)();
DVAppDataSourcesMaker SetAppDataSourcesMaker(DVAppDataSourcesMaker make);

// The documents that the console and the text editor, a subsystem built on the framework, make for
// the application, and the window that shows the console; filled in at start-up (SetConsoleHooks).
// Without them the application opens no console and no text document; a text document or event
// printer configuration asked for says that the hook is empty. The setter answers the hooks it
// replaces.
struct DVConsoleHooks {
    DVDocument* (*newConsole)() = nullptr;       // the console (NewConsole)
    DVDocument* (*newEditor)() = nullptr;        // a text file: File New Editor, a file read as text
    DVDocument* (*newEvntPntrDoc)() = nullptr;   // File New Event Printer Configuration
    DVWindow* (*windowOf)(DVConsoleIO* port) = nullptr;   // the window whose editor is the port
};
DVConsoleHooks SetConsoleHooks(const DVConsoleHooks& hooks);

struct DVProjectType {
    int32_t methodId;
    const char* name;
};

// Application-level menu tags.
enum : int16_t {
    kNewItemTag = 32001,
    kOpenItemTag = 32002,
    kExitItemTag = 32009,
    kDataSourceItemTag = 20148,
    kProjectListItemTag = 20149,
};

class DVApp : public DVTopLevelWindow {
public:
    XVT_CONFIG XvtConfig;
    const char* Version = nullptr;   // the product's version text
    int32_t DocTypeFirstId = 21104;
    int32_t DocTypeLastId = 21104;
    int32_t TimerInterval = 100;
    int32_t Argc = 0;
    char** Argv = nullptr;
    uint8_t UseConfig = 0;
    uint8_t UseDataSources = 0;
    DIRECTORY AppDir{};
    DIRECTORY ConfigDir{};
    char* CurrentUser = nullptr;
    DVPixManager PixManager;   // the pictures of the configuration directory's pcx folder

    DVApp();
    ~DVApp() override;

    // ---- run, start-up and shut-down
    int Run(int argc, char** argv);
    long Close() override;
    long Create() override;
    long Destroy() override;
    long Command(int16_t tag, int16_t shift, int16_t control) override;
    long Quit(int16_t query) override;
    long Timer(int32_t id) override;
    long User(int32_t id, void* ptr) override;
    long UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    long OnAfterEvent(EVENT* ev, long result) override;

    // ---- hooks of the product
    virtual int CloseAllDocuments();
    virtual DVDocument* CreateDocument(int32_t typeId);
    virtual DVDocument* NewConsole();
    virtual const char* GetBaseName();
    virtual const char* GetCreatorSerialNo();
    virtual const char* GetDocVersion();
    virtual const char* GetUserName();
    virtual const char* GetAppTag();
    virtual DVDBEnv* NewDataSourceObject(const char* name);
    virtual DVDataSource* NewDataSource(const char* type, const char* name);
    virtual const DVProjectType* GetProjectTypes(int32_t* count);
    virtual RefCntObj OpenPrjData(DVDataSource* dataSource, const RefCntObj& project);
    virtual void InitXVTAttrs();
    virtual void StartupHook();
    virtual int FindAppDir();
    virtual int FindConfigDir();
    virtual int FindUserName();
    virtual int ValidateUserName(char* name);
    virtual int MakeConfigDirs(DIRECTORY* dir, const char* name);
    virtual int LoadConfig();
    virtual int SaveConfig();
    virtual void InstallBreakHandler();
    // Whether a file of that name is program source the product writes (opened as text without
    // asking); none here.
    virtual bool IsSourceFile(const char* name);

    // ---- application commands
    void ShowConsole();
    // The window of the registered console, when the console hooks know it; null otherwise.
    DVWindow* ConsoleWindow();
    // The text documents of the console hooks (null without them): a text file's, and the event
    // printer's configuration.
    DVDocument* NewEditor();
    DVDocument* NewEvntPntrDoc();
    // The project list of the current data source, in front (made when none is open).
    void ShowProjectList();
    // The application's data sources, made at the first call; null without a maker.
    DVAppDataSources* GetDataSources();
    void DataSourceCommand() {}

    // The interrupt signal: the handler only raises the flag; ServiceBreak, run from the
    // application's events, ends the run as ReadyToEnd allows.
    static void BreakHandler(int signal);
    static bool BreakPending();
    void ServiceBreak();

    // ---- configuration and user
    char* GetLocalConfigPath();
    char* GetGlobalConfigPath();
    // Only a file that loads becomes the global configuration and the user's stored choice; with
    // one that does not, both stay as they were (0 answered).
    int SetGlobalConfig(const char* path);
    // The global configuration of the user's choice that the last LoadConfig could not load, in
    // whose place the program's own was read; empty when there was none.
    const std::string& GetGlobalConfigNotLoaded() const { return globalNotLoaded_; }
    int GetSaveOnExit();
    int32_t GetDebugLevel();
    int GetCnslAtStartup();
    int GetEvntPntrEnabled();
    int GetExitMsgEnabled();
    int32_t GetEnabledEvents();
    int SetSaveOnExit(int flag);
    int SetCnslAtStartup(int flag);
    int SetDebugLevel(int32_t level);
    int SetEvntPntrEnabled(int flag);
    int SetExitMsgEnabled(int flag);
    int SetEnabledEvents(int32_t mask);
    void RegisterSampleDataSource();

    // ---- documents and projects
    DVDocument* NewDocument();
    DVDocument* OpenNewDocument(DVDocument* doc);
    // asText: a file that is no document of a known type opens as text without the question.
    void OpenDocumentFile(FILE_SPEC* spec, bool asText = false);
    DVDocument* ShowDocument(DVDocument* doc);
    void PrintAndDiscard(DVDocument* doc);
    DVDocument* ReadDocumentData(DVDocument* doc);
    DVDocument* FindDocumentByFile(FILE_SPEC* spec);
    DVDocument* MakeDocumentForFile(FILE_SPEC* spec, bool asText = false);
    // usersFile: a file the user chose (File > Open), whose name may be a link of the user's.
    int ReadFileHeader(FILE_SPEC* spec, class DVStreamHeader* header, bool usersFile = false);
    void ForEachDocument(DVDocVisitor& visitor);

protected:
    long timerId_ = -1;

private:
    std::string globalNotLoaded_;
    // The user's configuration file that the last LoadConfig did not read (this account may not,
    // another account can have put it there or replaced it, a read failed, a folder on its way was
    // missing ...), and why; empty when it was read or is not there. Such a file is never written:
    // the run's settings are not what it holds, and SaveConfig leaves it as it is. So is one that
    // the save found standing where the start-up found none; localKeptBecause_ says why the file
    // is kept, for the run's end.
    std::string localNotRead_;
    std::string localNotReadWhy_;
    // The user name file that the last FindUserName did not read, as the rule for the user's own
    // files refused it (another account can have put it there or replaced it), and why; empty
    // otherwise.
    std::string userNameNotRead_;
    std::string userNameNotReadWhy_;
    std::string localKeptBecause_;
    // The box of the start-up's step that failed before LoadConfig ("Cannot find configuration
    // directory"); empty when LoadConfig ran.
    std::string startStopped_;
    // Where the last LoadConfig looked for the user's file (by the path localLookedFor_): SaveConfig
    // writes it only there, and only over what was found there.
    std::string localLookedFor_;
    WhereLooked localLooked_;
    DVAppDataSources* dataSources_ = nullptr;
    bool dataSourcesGone_ = false;   // the application is being deleted: none is made again

    bool configSettled_ = false;   // the run's end has saved the configuration, or the user let it go

    // At the run's end, when the user's configuration file could not be read at start-up (or the
    // save found one standing where the start-up found none): says in a box that the session's
    // settings were not saved there and why, and answers true; else false.
    bool TellConfigNotRead();
    // The user's configuration saved at the run's end, or a file that must not be written told
    // (TellConfigNotRead): true; false when the save failed, as the file at fault notes.
    bool SettleConfig();
    // Why the user's configuration file at path is not written at the run's end, for the box that
    // says so: the start-up could not read it, or did not look for it there (its chain stopped
    // before LoadConfig, startStopped_ saying where); empty when it may be written.
    std::string WhyNotWritten(const char* path) const;

    void CloseDocument(DVDocument* doc);
    void StartConsole();
    // The documents whose changes a refused close keeps: the refused one and those that share its
    // group's store.
    std::vector<DVDocument*> KeptBy(DVDocument* refused);
    bool HoldsDocument(DVDocument* doc);
    // The first document of the application's that the end of the run has still to ask: neither
    // closed, nor asked (agreed, kept), nor a share that documents still hold.
    DVDocument* NextToAsk(const std::vector<DVEventHandler*>& closed, const std::vector<DVDocument*>& agreed,
                          const std::vector<DVDocument*>& kept);
    // Closes each of docs that the application still holds and that was not closed before, noting
    // it in closed.
    void CloseEach(const std::vector<DVDocument*>& docs, std::vector<DVEventHandler*>& closed);
    // A document whose close was refused because its changes could not be saved, and the sentence
    // that says so with why, followed by what else its close told.
    struct NotSaved {
        DVDocument* doc;
        std::string text;
    };
    // What the end of the run says of the changes that could not be saved: the refused documents'
    // sentences (notSaved), that the program still runs and in which windows the changes are kept
    // (kept), and what ending without them loses (lost).
    struct ChangesKept {
        std::string notSaved, kept, lost;
    };
    ChangesKept DescribeKept(const std::vector<NotSaved>& refused);
    // Says that the run did not end, what could not be saved and why and where the changes are,
    // for every refused document in one question, and asks: true when the user lets them go (Exit
    // Anyway).
    bool EndWithoutChanges(const std::vector<NotSaved>& refused);
    int ReadyToEnd();
    bool EndWithoutConfig();
};

// The application object as a DVApp (null while there is none or it is another kind of handler).
DVApp* GetDVApp();

// Texts of the framework's messages that callers and tests name.
extern const char* const kMsgDataSourceNotSelected;   // "Data source not selected"
