// The event printer: while enabled, the shared event dispatcher reports each event of an enabled
// kind as one console line, before its handler runs and, when exit messages are on, after it with
// the handler's result. The settings live in section "EvntPntr" and are edited in the window
// "Event Printer Configuration" (window resource 8001), a document window of its own.
#pragma once

#include <cstdint>

#include "framework/document.h"
#include "framework/evnthdlr.h"
#include "framework/tplvlwin.h"
#include "platform/toolkit/toolkit.h"

// The settings (DVEvntPntrSettingsRec, DVEvntPntrSettings) are the framework's: the application
// keeps them and the dispatcher hands them to the printer.

// Prints "<name>(0x<window>) <---- | ----> <event text>[, return=<result>]" through ConsolePutLine,
// before dispatch (entering, result 0) or after it. The console's own events are never printed; a
// key typed while a password field has the focus is printed without its character.
void PrintEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler, const EVENT* ev,
                int entering, long result);

// The event printer's configuration document: File New "Event Printer Configuration".
class DVEvntPntrDoc : public DVDocument {
public:
    DVEvntPntrDoc() = default;
    ~DVEvntPntrDoc() override = default;

    DVTopLevelWindow* MakeWindow() override;
    char* GetTitle(char* buffer, int size) override;
};

// Its window: working copies of the three settings, applied only by OK.
class DVEvntPntrWin : public DVTopLevelWindow {
public:
    enum {
        kOK = 1, kCancel = 2, kEnabled = 3, kExitMsg = 4, kNone = 5, kAll = 6,
        kFirstEvent = 7, kLastEvent = 25, kEhTree = 26,
    };

    uint8_t Disabled = 1;
    uint8_t ExitMsgDisabled = 1;
    int32_t Mask = 0;

    DVEvntPntrWin();
    ~DVEvntPntrWin() override = default;

    int GetResourceId() override { return 8001; }
    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;
    long OnWUpdate(const DVWRect& r) override;

    // The mask bit of check box id (7-24: kind id - 7; 25 "User": bit 19).
    static int BitOfBox(int id) { return id == kLastEvent ? E_USER : id - kFirstEvent; }

private:
    void ShowMask();
};
