/*
 * Turns framework events into trace lines on the console and provides the dialog that chooses
 * which events are traced. PrintEvent checks the settings and the handler, has EventText format
 * the event's details by kind, and prints one line naming the handler and its window, with an
 * arrow showing entry or exit. DVEvntPntrWin edits private copies of the global settings
 * (Disabled, ExitMsgDisabled, Mask). It hands them to the application only when OK is pressed;
 * Cancel just closes, leaving the settings unchanged.
 */
#include "console/evntpntr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "console/appcnsol.h"
#include "foundation/console.h"
#include "framework/appl.h"
#include "framework/evnthdlr.h"
#include "platform/os/utf8.h"
#include "platform/toolkit/drive.h"

namespace {

// Tests bit number kind of mask, reading it as unsigned so bit 31 works too; e.g. mask 0x5 with
// kind 2 gives (5 >> 2) & 1 = 1, so enabled.
bool Enabled(int32_t mask, int kind) { return (static_cast<uint32_t>(mask) >> kind & 1u) != 0; }

bool FocusIsPasswordField()
{
    // True only when the focused object is an edit control flagged as a password field; no focus
    // gives false.
    WINDOW focus = xvt_scr_get_focus_vobj();
    return focus != nullptr && xvt_vobj_get_type(focus) == WC_EDIT &&
           (xvtp_ctl_flags(focus) & CTL_FLAG_PASSWORD) != 0;
}

// The detail text of an event; empty when its kind is masked out.
void EventText(const EVENT* ev, int32_t mask, char* buf, size_t size)
{
    buf[0] = '\0';
    const int kind = ev->type;
    // Only kinds in the E_CREATE..E_QUIT range and E_USER are filtered by the mask; any other kind
    // is always reported as unknown.
    const bool known = (kind >= E_CREATE && kind <= E_QUIT) || kind == E_USER;
    if (known && !Enabled(mask, kind))
        return;
    switch (kind) {
    case E_CREATE:
        snprintf(buf, size, "E_CREATE");
        break;
    case E_DESTROY:
        snprintf(buf, size, "E_DESTROY");
        break;
    case E_FOCUS:
        snprintf(buf, size, "E_FOCUS: active=%d", static_cast<int>(ev->v.active));
        break;
    case E_SIZE:
        snprintf(buf, size, "E_SIZE: size=(0,0,%hd,%hd)", static_cast<short>(ev->v.size.width),
                 static_cast<short>(ev->v.size.height));
        break;
    case E_UPDATE: {
        const RCT& r = ev->v.update.rct;
        snprintf(buf, size, "E_UPDATE: update_rectangle=(%hd,%hd,%hd,%hd)", static_cast<short>(r.left),
                 static_cast<short>(r.top), static_cast<short>(r.right), static_cast<short>(r.bottom));
        break;
    }
    case E_CLOSE:
        snprintf(buf, size, "E_CLOSE");
        break;
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_MOVE:
    case E_MOUSE_DBL: {
        const char* name = kind == E_MOUSE_DOWN ? "E_MOUSE_DOWN"
                           : kind == E_MOUSE_UP ? "E_MOUSE_UP"
                           : kind == E_MOUSE_MOVE ? "E_MOUSE_MOVE"
                                                  : "E_MOUSE_DBL";
        snprintf(buf, size, "%s: where=(%hd,%hd), shift=%d, control=%d, button=%d", name,
                 static_cast<short>(ev->v.mouse.where.h), static_cast<short>(ev->v.mouse.where.v),
                 static_cast<int>(ev->v.mouse.shift), static_cast<int>(ev->v.mouse.control),
                 static_cast<int>(ev->v.mouse.button));
        break;
    }
    case E_CHAR:
        // A key typed into a password field keeps its character to itself.
        if (FocusIsPasswordField())
            snprintf(buf, size, "E_CHAR: (password field), shift=%d, control=%d",
                     static_cast<int>(ev->v.chr.shift), static_cast<int>(ev->v.chr.control));
        else
        {
            // A character shows as itself in UTF-8; a key code as the byte it has always printed.
            const int32_t ch = ev->v.chr.ch;
            // A key code, or a character below 0x80, prints as a single byte; any other character
            // is encoded as UTF-8, so é (0xE9) prints as its two UTF-8 bytes followed by (0xE9).
            std::string shown = ev->v.chr.virtual_key || ch < 0x80 ? std::string(1, static_cast<char>(ch))
                                                                 : Utf8Encode(static_cast<char32_t>(ch));
            snprintf(buf, size, "E_CHAR: char=%s(0x%X), shift=%d, control=%d", shown.c_str(),
                     static_cast<unsigned>(ch), static_cast<int>(ev->v.chr.shift),
                     static_cast<int>(ev->v.chr.control));
        }
        break;
    case E_VSCROLL:
    case E_HSCROLL:
        snprintf(buf, size, "%s: what=%d pos=%hd", kind == E_VSCROLL ? "E_VSCROLL" : "E_HSCROLL",
                 static_cast<int>(ev->v.scroll.what), static_cast<short>(ev->v.scroll.pos));
        break;
    case E_COMMAND:
        snprintf(buf, size, "E_COMMAND: menu_tag=%u shift=%d, control=%d",
                 static_cast<unsigned>(ev->v.cmd.tag), static_cast<int>(ev->v.cmd.shift),
                 static_cast<int>(ev->v.cmd.control));
        break;
    case E_FONT:
        snprintf(buf, size, "E_FONT: font=?? font_part=%d", static_cast<int>(ev->v.font.font_part));
        break;
    case E_CONTROL:
        snprintf(buf, size, "E_CONTROL: id=%hd info=??", static_cast<short>(ev->v.ctl.id));
        break;
    case E_TIMER:
        snprintf(buf, size, "E_TIMER: id=%ld", static_cast<long>(ev->v.timer.id));
        break;
    case E_QUIT:
        snprintf(buf, size, "E_QUIT: query=%d", static_cast<int>(ev->v.query));
        break;
    case E_USER:
        snprintf(buf, size, "E_USER: id=%ld ptr=%p", static_cast<long>(ev->v.user.id), ev->v.user.ptr);
        break;
    default:
        snprintf(buf, size, "Unknown event!!!");
        break;
    }
}

}  // namespace

void PrintEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler, const EVENT* ev,
                int entering, long result)
{
    // A null event, or tracing switched off, prints nothing; exit lines are also dropped while
    // exit messages are disabled.
    if (settings.disabled || ev == nullptr)
        return;
    if (!entering && settings.exitMsgDisabled)
        return;
    if (handler != nullptr && gConsoleIO != nullptr && handler == ConsoleWindowOf(gConsoleIO))
        return;   // the console's own events are never traced
    char text[256];
    EventText(ev, settings.mask, text, sizeof text);
    // EventText leaves the text empty for a masked-out kind, so nothing is printed.
    if (text[0] == '\0')
        return;
    const char* name = handler != nullptr ? handler->GetName() : nullptr;
    WINDOW win = handler != nullptr ? handler->GetWindow() : nullptr;
    // Only exit lines carry the handler's result; entry lines have an empty tail.
    char tail[48] = "";
    if (!entering)
        snprintf(tail, sizeof tail, ", return=%ld", result);
    char line[1024];
    // Gives e.g. "Main(0x1A2B) <---- E_CLOSE" on entry and "Main(0x1A2B) ----> E_CLOSE, return=0"
    // on exit; a handler with no name or window prints an empty name and 0x0.
    snprintf(line, sizeof line, "%s(0x%lX) %s %s%s", name != nullptr ? name : "",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(win)), entering ? "<----" : "---->", text,
             tail);
    ConsolePutLine(line);
}

// ---------------------------------------------------------------------------------------------
// The configuration document and window

DVTopLevelWindow* DVEvntPntrDoc::MakeWindow() { return new DVEvntPntrWin; }

char* DVEvntPntrDoc::GetTitle(char* buffer, int size)
{
    // Writes only into a non-null buffer of positive size; the buffer is returned either way, so
    // it may be null.
    if (buffer != nullptr && size > 0)
        snprintf(buffer, static_cast<size_t>(size), "EvntPntr");
    return buffer;
}

DVEvntPntrWin::DVEvntPntrWin() { menuBar_ = 0; }

long DVEvntPntrWin::OnCreate()
{
    // The dialog works on copies, so the global settings stay as they were until OK hands the
    // copies to the application.
    Disabled = DVEvntPntrSettings.disabled;
    ExitMsgDisabled = DVEvntPntrSettings.exitMsgDisabled;
    Mask = DVEvntPntrSettings.mask;
    // The checkboxes show "enabled", the opposite of the stored disabled flags, hence the == 0
    // tests.
    xvt_ctl_set_checked(GetCtl(kEnabled), Disabled == 0);
    xvt_ctl_set_checked(GetCtl(kExitMsg), ExitMsgDisabled == 0);
    ShowMask();
    return 0;
}

void DVEvntPntrWin::ShowMask()
{
    // Each event box from kFirstEvent to kLastEvent is checked by the mask bit that BitOfBox gives
    // for it.
    for (int id = kFirstEvent; id <= kLastEvent; ++id)
        xvt_ctl_set_checked(GetCtl(id), Enabled(Mask, BitOfBox(id)));
}

long DVEvntPntrWin::OnControl(int16_t id, CONTROL_INFO)
{
    DVApp* app = GetDVApp();
    switch (id) {
    case kOK:
        // Without an application the chosen values are dropped, but the dialog still closes.
        if (app != nullptr) {
            app->SetEvntPntrEnabled(Disabled == 0);
            app->SetExitMsgEnabled(ExitMsgDisabled == 0);
            app->SetEnabledEvents(Mask);
        }
        SetClosePending(1);
        break;
    case kCancel:
        SetClosePending(1);
        break;
    case kEnabled:
        Disabled = Disabled ? 0 : 1;
        xvt_ctl_set_checked(GetCtl(kEnabled), Disabled == 0);
        break;
    case kExitMsg:
        ExitMsgDisabled = ExitMsgDisabled ? 0 : 1;
        xvt_ctl_set_checked(GetCtl(kExitMsg), ExitMsgDisabled == 0);
        break;
    case kNone:
    case kAll:
        // kAll sets the mask to -1, every bit set, so every kind the filter knows is traced; kNone
        // clears them all.
        Mask = id == kNone ? 0 : -1;
        ShowMask();
        break;
    case kEhTree:
        if (gApp != nullptr)
            gApp->DumpTree(0);
        break;
    default:
        if (id >= kFirstEvent && id <= kLastEvent) {
            // XOR flips only this box's bit; e.g. Mask 0 with BitOfBox 3 gives 8, and a second
            // click gives 0 again.
            Mask = static_cast<int32_t>(static_cast<uint32_t>(Mask) ^ (1u << BitOfBox(id)));
            xvt_ctl_set_checked(GetCtl(id), Enabled(Mask, BitOfBox(id)));
        }
        break;
    }
    return 0;
}

long DVEvntPntrWin::OnWUpdate(const DVWRect&)
{
    // Repaints the window by clearing it with the same color value the editor uses for its default
    // background.
    Clear(0x0BFFFFFFu);
    return 0;
}
