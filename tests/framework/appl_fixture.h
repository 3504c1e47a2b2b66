// A headless DVApp for tests of the application, its configuration, its documents and its dialogs:
// the toolkit core without a display, a scripted responder, an application directory in a scratch
// directory, and a small document type whose file holds the stream header and one text.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/stream.h"
#include "framework/appl.h"
#include "framework/document.h"
#include "framework/evnthdlr.h"
#include "platform/os/ioseam.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"
#include "resources/strings.h"
#include "support/scripted_actions.h"
#include "support/temp_dir.h"
#include "textdoc.h"

constexpr int32_t kNoteTypeId = 21107;   // "Note": the tests' own document type

// A document whose file is the stream header followed by one string.
class NoteDoc : public TextFileDoc {
public:
    int freed = 0;

    DVTopLevelWindow* MakeWindow() override { return new DVTopLevelWindow; }
    // A document that can be saved enables its Save items (the base keeps them disabled).
    void EnableSave(int enable) override { EnableItem(kSaveItemTag, enable); }
    void EnableSaveAs(int enable) override { EnableItem(kSaveAsItemTag, enable); }
    void EnableItem(int tag, int enable)
    {
        if (GetDocWindow() != nullptr)
            GetDocWindow()->EnableMenuItem(tag, enable != 0);
    }
    int32_t FreeData() override
    {
        ++freed;
        return TextFileDoc::FreeData();
    }
};

class FixtureApp : public DVApp {
public:
    std::string appDir;
    const char* version = nullptr;
    std::vector<std::string> dataSourceTypes;   // NewDataSource calls, by type
    int ticks = 0;

    long Timer(int32_t id) override
    {
        ++ticks;
        return DVApp::Timer(id);
    }

    int FindAppDir() override
    {
        return xvt_fsys_convert_str_to_dir(appDir.c_str(), &AppDir) ? 1 : 0;
    }
    DVDocument* CreateDocument(int32_t id) override
    {
        return id == kNoteTypeId ? new NoteDoc : nullptr;
    }
    const char* GetDocVersion() override { return version; }
    std::function<DVDataSource*(const char* type, const char* name)> makeDataSource;
    std::function<RefCntObj(DVDataSource*, const RefCntObj&)> openPrjData;

    DVDataSource* NewDataSource(const char* type, const char* name) override
    {
        dataSourceTypes.push_back(type);
        return makeDataSource ? makeDataSource(type, name) : nullptr;
    }
    RefCntObj OpenPrjData(DVDataSource* ds, const RefCntObj& prj) override
    {
        return openPrjData ? openPrjData(ds, prj) : RefCntObj();
    }
};

class ApplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        IoSeamReset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        DVDocument::ResetUntitledCounter();
        DVTopLevelWindow::ResetCascade();
        ResSetString(kNoteTypeId, "Note");
        unsetenv("BRENIK_CFG");
        unsetenv("LOGNAME");
        unsetenv("USERNAME");
        setenv("USER", "tester", 1);
        xvtp_set_responder(&responder);
        xvtp_set_idle_hook([this](WINDOW w) { return OnIdle(w); });
        appDir = dir.File("prog");
        mkdir(appDir.c_str(), 0755);
    }
    void TearDown() override
    {
        Stop();
        xvtp_reset();
        ResRemoveString(kNoteTypeId);
        IoSeamReset();
        gError.Clear();
        gUserConfig.Clear();
        gGlobalConfig.Clear();
        unsetenv("BRENIK_CFG");
    }

    // Starts the application: the task window is made and the start-up runs.
    FixtureApp* Start(bool useConfig = true, bool useDataSources = false)
    {
        app = new FixtureApp;
        app->appDir = appDir;
        app->UseConfig = useConfig ? 1 : 0;
        app->UseDataSources = useDataSources ? 1 : 0;
        app->DocTypeFirstId = 21104;
        app->DocTypeLastId = kNoteTypeId;
        task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
        EXPECT_NE(task, NULL_WIN);
        return app;
    }
    // Starts the application as the program starts: with its configuration and its data sources,
    // each made by make (from its type and name).
    FixtureApp* StartWithDataSources(std::function<DVDataSource*(const char* type, const char* name)> make)
    {
        app = new FixtureApp;
        app->appDir = appDir;
        app->UseConfig = 1;
        app->UseDataSources = 1;
        app->makeDataSource = std::move(make);
        task = xvtp_app_start(0, nullptr, DispatchEvent, &app->XvtConfig);
        return app;
    }
    // Ends the application as the toolkit does when the run ends; the shut-down runs.
    void Stop()
    {
        if (xvtp_task_win() != NULL_WIN)
            xvtp_app_shutdown();
        app = nullptr;
        task = NULL_WIN;
    }
    bool Running() const { return xvtp_task_win() != NULL_WIN; }

    // Acts on a dialog whose modal loop waits: the next scripted action, once.
    bool OnIdle(WINDOW w)
    {
        return TakeNextAction(actions, w);
    }

    std::vector<std::string> QuestionTexts() const
    {
        std::vector<std::string> r;
        for (const XvtQuestion& q : xvtp_questions())
            r.push_back(q.text);
        return r;
    }
    bool Asked(const std::string& text) const
    {
        for (const XvtQuestion& q : xvtp_questions())
            if (q.text == text)
                return true;
        return false;
    }

    std::vector<NoteDoc*> Notes() const
    {
        std::vector<NoteDoc*> r;
        for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
            if (auto* n = dynamic_cast<NoteDoc*>(c))
                r.push_back(n);
        return r;
    }

    TempDir dir;
    std::string appDir;
    XvtScriptedResponder responder;
    ScriptedActions actions;
    FixtureApp* app = nullptr;
    WINDOW task = NULL_WIN;
};
