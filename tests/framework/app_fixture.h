// A headless application for framework tests: the toolkit core without a display, an application
// object (a top-level window bound to the task window as the real application is), and handlers
// that record which of their hooks ran.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "framework/command.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"
#include "platform/toolkit/drive.h"
#include "platform/toolkit/toolkit.h"

inline std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

// Records hooks as "name:Hook"; answers as configured (1 climbs to the parent).
template <class Base>
class Recorder : public Base {
public:
    explicit Recorder(std::string name, long answer = 1) : name_(std::move(name)), answer_(answer) {}
    const char* GetName() override { return name_.c_str(); }
    long OnChar(int16_t, int16_t, int16_t) override { return Log("Char"); }
    long OnCommand(int16_t, int16_t, int16_t) override { return Log("Command"); }
    long OnAfterEvent(EVENT* ev, long result) override
    {
        afterEvents++;
        return Base::OnAfterEvent(ev, result);
    }
    long Log(const char* hook)
    {
        HookLog().push_back(name_ + ":" + hook);
        return answer_;
    }
    int afterEvents = 0;

protected:
    std::string name_;
    long answer_;
};

class TestApp : public DVTopLevelWindow {
public:
    TestApp() { SetTitle("App"); }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvtp_reset();
        HookLog().clear();
        gError.Clear();
        DVTopLevelWindow::ResetCascade();
        app = new TestApp;
        gApp = app;
        XVT_CONFIG cfg{};
        cfg.menu_bar_ID = 20126;
        cfg.taskwin_title = "Brenik";
        task = xvtp_app_start(0, nullptr, DispatchEvent, &cfg);
        ASSERT_NE(task, NULL_WIN);
        ASSERT_EQ(app->GetWindow(), task);
    }
    void TearDown() override
    {
        xvtp_reset();   // destroys every window; the dispatcher deletes their handlers
        gApp = nullptr;
        gError.Clear();
        EXPECT_EQ(gDispatchGuards, nullptr);
        EXPECT_EQ(gUpdateDepth, 0);
    }

    // A document window under a plain document handler, created in the task window.
    template <class W>
    W* OpenTopLevel(W* w, DVEventHandler* doc = nullptr)
    {
        DVEventHandler* parent = doc != nullptr ? doc : static_cast<DVEventHandler*>(app);
        if (doc != nullptr && doc->GetParent() == nullptr)
            app->AddChild(doc);
        parent->AddChild(w);
        w->CreateInParent(task);
        return w;
    }

    TestApp* app = nullptr;
    WINDOW task = NULL_WIN;
};
