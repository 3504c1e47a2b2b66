/*
 * Writes one console line for an event entering or leaving a handler. PrintEvent first filters the
 * event by the settings: disabled, exit messages off, the console's own handler, and the kind
 * mask. EventText then renders the fields of that event kind. Finally the line is built from the
 * handler name, the window pointer, a direction arrow and, on exit, the result. The only state
 * shared between calls is gConsoleHandler, set by SetEvntPntrConsoleHandler, and the settings
 * record. DVEvntPntrDoc supplies a plain top-level window and a fixed title.
 */
#include "app/evntpntr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/evnthdlr.h"
#include "gnrl/console.h"
#include "platform/toolkit/drive.h"

DVEvntPntrSettingsRec DVEvntPntrSettings = {1, 1, -65793};

namespace {
// Null excludes no handler. PrintEvent compares this pointer with the handler it is given.
DVEventHandler* gConsoleHandler = nullptr;

void EventText(const EVENT* ev, char* buf, size_t size)
{
    switch (ev->type) {
    case E_CREATE:
        snprintf(buf, size, "E_CREATE");
        break;
    case E_DESTROY:
        snprintf(buf, size, "E_DESTROY");
        break;
    case E_FOCUS:
        snprintf(buf, size, "E_FOCUS: active=%d", ev->v.active);
        break;
    case E_SIZE:
        snprintf(buf, size, "E_SIZE: height=%d, width=%d", ev->v.size.height, ev->v.size.width);
        break;
    case E_UPDATE:
        snprintf(buf, size, "E_UPDATE: rct=(%d,%d,%d,%d)", ev->v.update.rct.left,
                 ev->v.update.rct.top, ev->v.update.rct.right, ev->v.update.rct.bottom);
        break;
    case E_CLOSE:
        snprintf(buf, size, "E_CLOSE");
        break;
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_MOVE:
    case E_MOUSE_DBL: {
        // The names are indexed by offset from E_MOUSE_DOWN, so the four mouse kinds must be
        // consecutive in this order.
        static const char* names[] = {"E_MOUSE_DOWN", "E_MOUSE_UP", "E_MOUSE_MOVE", "E_MOUSE_DBL"};
        snprintf(buf, size, "%s: where=(%d,%d), shift=%d, control=%d, button=%d",
                 names[ev->type - E_MOUSE_DOWN], ev->v.mouse.where.h, ev->v.mouse.where.v,
                 ev->v.mouse.shift, ev->v.mouse.control, ev->v.mouse.button);
        break;
    }
    case E_CHAR: {
        int ch = ev->v.chr.ch;
        // The password test uses whatever has the focus when the line is formatted, not the
        // event's own window.
        WINDOW focus = xvt_scr_get_focus_vobj();
        if (focus != nullptr && xvt_vobj_get_type(focus) == WC_EDIT &&
            (xvtp_ctl_flags(focus) & CTL_FLAG_PASSWORD) != 0) {
            snprintf(buf, size, "E_CHAR: (password field), shift=%d, control=%d", ev->v.chr.shift,
                     ev->v.chr.control);
            break;
        }
        // Unprintable characters show as '?', with the low 16 bits in hex: 'A' gives
        // "char=A(0x41)" and a tab gives "char=?(0x9)".
        snprintf(buf, size, "E_CHAR: char=%c(0x%X), shift=%d, control=%d",
                 (ch >= 32 && ch < 127) ? ch : '?', static_cast<unsigned>(ch & 0xFFFF),
                 ev->v.chr.shift, ev->v.chr.control);
        break;
    }
    case E_VSCROLL:
    case E_HSCROLL:
        snprintf(buf, size, "%s: what=%d, pos=%d", ev->type == E_VSCROLL ? "E_VSCROLL" : "E_HSCROLL",
                 static_cast<int>(ev->v.scroll.what), ev->v.scroll.pos);
        break;
    case E_COMMAND:
        snprintf(buf, size, "E_COMMAND: tag=%d, shift=%d, control=%d", ev->v.cmd.tag,
                 ev->v.cmd.shift, ev->v.cmd.control);
        break;
    case E_FONT:
        snprintf(buf, size, "E_FONT: family=%d, style=%u, size=%d",
                 static_cast<int>(ev->v.font.font.family), ev->v.font.font.style,
                 static_cast<int>(ev->v.font.font.size));
        break;
    case E_CONTROL:
        snprintf(buf, size, "E_CONTROL: id=%d", ev->v.ctl.id);
        break;
    case E_TIMER:
        snprintf(buf, size, "E_TIMER: id=%ld", static_cast<long>(ev->v.timer.id));
        break;
    case E_QUIT:
        snprintf(buf, size, "E_QUIT: query=%d", ev->v.query);
        break;
    case E_USER:
        snprintf(buf, size, "E_USER: id=%ld", static_cast<long>(ev->v.user.id));
        break;
    default:
        snprintf(buf, size, "Unknown event!!!");
        break;
    }
}

}  // namespace

void SetEvntPntrConsoleHandler(DVEventHandler* handler)
{
    gConsoleHandler = handler;
}

void PrintEvent(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler, WINDOW win,
                const EVENT* ev, int entering, long result)
{
    if (settings.disabled || ev == nullptr)
        return;
    if (!entering && settings.exitMsgDisabled)
        return;
    // Events of the registered console handler are never printed.
    if (handler != nullptr && handler == gConsoleHandler)
        return;
    // Kinds 0 to 31 print only when their mask bit is set; kind 3, for example, needs bit value 8.
    // Kinds outside that range always pass.
    if (ev->type >= 0 && ev->type < 32 &&
        (static_cast<uint32_t>(settings.mask) & (1u << ev->type)) == 0)
        return;
    char text[256];
    EventText(ev, text, sizeof text);
    char line[512];
    // The tail stays empty when entering; on exit it holds ", return=<result>".
    char tail[48] = "";
    if (!entering)
        snprintf(tail, sizeof tail, ", return=%ld", result);
    // "<----" marks entering and "---->" marks leaving. The window pointer is printed in hex.
    snprintf(line, sizeof line, "%s(0x%lX) %s %s%s",
             handler != nullptr ? handler->GetName() : "NO HANDLER",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(win)),
             entering ? "<----" : "---->", text, tail);
    ConsolePutLine(line);
}

DVTopLevelWindow* DVEvntPntrDoc::MakeWindow()
{
    auto* w = new DVTopLevelWindow;
    return w;
}

char* DVEvntPntrDoc::GetTitle(char* buffer, int size)
{
    // With a null buffer or a size of zero or less, the buffer is left untouched and returned as
    // given.
    if (buffer != nullptr && size > 0)
        snprintf(buffer, static_cast<size_t>(size), "EvntPntr");
    return buffer;
}
