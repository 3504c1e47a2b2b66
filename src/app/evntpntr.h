// The event printer: one console line per dispatched event, while it is enabled.
#pragma once

#include <cstdint>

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
void PrintEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler, WINDOW win,
                const EVENT* ev, int entering, long result);
