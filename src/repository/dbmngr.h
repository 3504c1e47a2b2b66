// Data sources and their manager.
//
// A data source is a named place where projects are kept, described by one configuration section
// of that name: "Type" (which kind of data source makes it), "PrjDir" (the project directory),
// "UserName" and "Password" (the login; "LogName" stands for the application's user name).
// DVDataSource is the abstract base of every kind; the application makes the kind by its type name
// (DVApp::NewDataSource). The application holds one DVDBManager as its data sources (installed by
// RepositoryStartUp), which opens the configured default data source at start-up and keeps it as
// the current one until shut-down, shows the project list of the current one and opens its
// projects.
//
// The login's password lives only in the data source object and the user's configuration file
// (written for its owner only); it is never printed, reported or shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/dvstring.h"
#include "foundation/refcnt.h"
#include "framework/appl.h"
#include "platform/toolkit/toolkit.h"

class DVDataSourceIdentity;
class DVDocument;
class DVPrjRecCol;
class DVProjectListDialog;

enum DVDataSourceError : int32_t {
    kErrDataSourceNotOpen = 20008,   // a query of a data source that is not open
};

// The data source of that name as a wait for another program's lock names it, in its question and
// its box (DVLockWaitFor): "Data source \"<name>\"".
std::string DataSourceWaitedFor(const DVString& name);

class DVDataSource {
public:
    explicit DVDataSource(const DVString& name);
    virtual ~DVDataSource();
    DVDataSource(const DVDataSource&) = delete;
    DVDataSource& operator=(const DVDataSource&) = delete;

    // The type name that made the data source (such as "ORSA").
    virtual const char* GetTypeName() = 0;
    // Fills the collection with the data source's project records; nonzero on failure.
    virtual int GetPrjList(DVPrjRecCol& list) = 0;
    // Clears the open flag; sets it when CheckPrjDir and Login both succeed. Answers the flag.
    virtual int Open();
    // Whether the data source accepts the login; the base accepts any pair.
    virtual int Connect(const DVString& userName, const DVString& password);
    // After an open of the data source, or of a project's connection to it, was refused because a
    // file of it is damaged: offers the repair where one exists, and runs it when the user takes
    // it. True when it was repaired, so that the open may be tried again; the base has none.
    virtual bool OfferRepair() { return false; }

    int CheckPrjDir();
    int Login();
    // Why the last Open failed, when no box said it (the project directory is not there, or the
    // user cancelled the wait for another program's lock): a sentence that names the data source
    // and the cause; empty otherwise.
    const std::string& WhyNotOpened() const { return whyNotOpened_; }
    // Whether the last Open failed only because its wait for another program's lock was given up:
    // the files are as they were, and a later open may well go through.
    bool WaitGivenUp() const { return waitGivenUp_; }

    DVString GetName() const { return name_; }
    int IsOpen() const { return open_; }
    // Valid only while open; otherwise 20008 is set and what is held is answered.
    const DIRECTORY* GetPrjDir();
    DVString GetUserName();
    DVString GetPassword();
    // The data source as its open found it (null before): every write into it, by its projects'
    // connections and documents too, passes it (repository/dsident.h).
    const std::shared_ptr<DVDataSourceIdentity>& GetIdentity() const { return identity_; }

protected:
    // The identity that the open fills in, made at the first call (null when there is no memory).
    DVDataSourceIdentity* Identity();

    DVString name_;
    uint8_t open_ = 0;
    DIRECTORY prjDir_{};
    DVString userName_;
    DVString password_;
    std::string whyNotOpened_;
    bool waitGivenUp_ = false;
    std::shared_ptr<DVDataSourceIdentity> identity_;
};

// An environment entry of the manager's collection; the system makes none.
class DVDBEnv {
public:
    static constexpr int ZZclassIndex() { return 20; }
    virtual int GetZZType() const { return ZZclassIndex(); }
    virtual ~DVDBEnv() = default;
    virtual const char* GetName() { return nullptr; }

    DVDBEnv* next = nullptr;   // the manager's collection
};

class DVDBManager : public DVAppDataSources {
public:
    static constexpr int ZZclassIndex() { return 19; }

    DVDBManager() = default;
    ~DVDBManager() override;
    DVDBManager(const DVDBManager&) = delete;
    DVDBManager& operator=(const DVDBManager&) = delete;

    // Opens the data source named by DataSources/Default; nothing without one.
    void OpenDefault() override;
    // Makes the named data source current when it opens; refusals are shown and keep the current
    // one (an empty name drops the current one).
    void SelectByName(const char* name);
    // Deletes the current data source and every environment entry.
    void CloseAll() override;
    DVDataSource* GetCurrent() const { return current_; }
    // The current data source for a command that needs it. A selection that failed only because
    // its wait for another program's lock was given up (the user's Cancel at the start, say) is
    // no lasting state: once that failure has been told, the next command that needs the data
    // source opens it again, asking again while the other program holds on. Null when there is
    // none, NotSelectedText saying why.
    DVDataSource* Needed();
    // "Data source not selected", with a line below that says why the last data source selected
    // could not be opened when no box said it at the time. Said once it is asked for: a failure
    // that another open may mend (Needed) is tried again by the next command.
    std::string NotSelectedText();
    // Takes an entry into the collection (owned from then on).
    void AddEnv(DVDBEnv* env);
    int CountEnvs() const;

    // ---- projects of the current data source
    // The project list in front: the open one raised, or a new one made; without a current data
    // source a box says why.
    void ShowProjectList() override;
    // The project list goes (its window was destroyed).
    void ListClosed(DVProjectListDialog* list);
    DVProjectListDialog* GetProjectList() const { return list_; }
    // Opens the project of the current data source (named dataSourceName) in its manager: the
    // manager of a project already open comes to the front, else the project is opened and its
    // manager document shown (the data source's repair offered when the open is refused). The
    // manager's document, or null.
    DVDocument* OpenProject(const DVString& dataSourceName, const RefCntObj& project);
    // The open project document of that project, or null.
    DVDocument* FindPrjDoc(const DVString& dataSourceName, const RefCntObj& project);

private:
    DVDBEnv* envs_ = nullptr;
    DVDataSource* current_ = nullptr;
    std::string whyNone_;   // why the last selection failed, when nothing said it
    // The data source whose last selection gave up its wait for another program, to be opened
    // again by the next command once whyNone_ has been told (whyTold_); empty: none.
    std::string waitedFor_;
    bool whyTold_ = false;
    DVProjectListDialog* list_ = nullptr;
};

// The application's data-source manager: null while there is no application, or while it holds
// other data sources or none.
DVDBManager* GetDBManager();

// The repository's start-up, which the product's start-up runs: the repository's persistent classes
// registered, and the application's data sources made as DVDBManager. Runs once.
void RepositoryStartUp();
