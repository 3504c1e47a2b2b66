// The event printer: one console line per dispatched event, while it is enabled.
#pragma once

#include <cstdint>

#include "app/document.h"
#include "platform/toolkit/toolkit.h"

class DVEventHandler;

struct DVEvntPntrSettingsRec {
    uint8_t disabled;           // 1 at program start
    uint8_t exitMsgDisabled;    // 1 at program start
    int32_t mask;               // bit k prints event kind k; every kind but E_MOUSE_MOVE and E_TIMER
};
extern DVEvntPntrSettingsRec DVEvntPntrSettings;

// Registers the console's own handler, whose events are never printed (null: none).
void SetEvntPntrConsoleHandler(DVEventHandler* handler);

// Prints "<name>(0x<window>) <---- | ----> <event text>[, return=<result>]" through ConsolePutLine.
// A key typed while a password field has the focus is printed without its character.
void PrintEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler, WINDOW win,
                const EVENT* ev, int entering, long result);

// The event printer's configuration document: File New "Event Printer Configuration". Its window
// edits the EvntPntr settings through the application's setters.
class DVEvntPntrDoc : public DVDocument {
public:
    DVEvntPntrDoc() = default;
    ~DVEvntPntrDoc() override = default;

    DVTopLevelWindow* MakeWindow() override;
    char* GetTitle(char* buffer, int size) override;
};
