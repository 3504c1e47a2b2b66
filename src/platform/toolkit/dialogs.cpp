// Message boxes, the string prompt, the file dialogs, page setup and the print dialog, answered by
// the responder.
//
// Every question is recorded. Without a responder the answer is Cancel: the prompt and the file
// dialogs answer cancelled, page setup FALSE, the print dialog prints nothing, and a question with
// buttons the button that cancels ("Cancel", else "No", else the last one given), so that nothing
// is ever done that the user did not ask for.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <strings.h>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"

namespace {

// Formats in two passes. The first pass runs on a copy of ap, because a va_list can be walked only
// once, and measures the length. The second writes into a buffer one byte longer for vsnprintf's
// terminating NUL, which resize then drops. A null format, or a length of zero or below (empty
// output or a formatting failure), gives an empty string.
std::string Format(const char* fmt, va_list ap)
{
    if (fmt == nullptr)
        return std::string();
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, ap);
    s.resize(static_cast<size_t>(n));
    return s;
}

XvtAnswer Ask(const XvtQuestion& q) { return xvtp_ask(q); }

void Message(XvtAskKind kind, const char* fmt, va_list ap)
{
    // While errors are held (xvtp_hold_errors), an error's text is appended to the holding list
    // and no question is asked or recorded. Notes and warnings are still asked.
    if (std::vector<std::string>* held = xvtp_core().heldErrors; held != nullptr && kind == XvtAskKind::Error) {
        held->push_back(Format(fmt, ap));
        return;
    }
    XvtQuestion q;
    q.kind = kind;
    q.text = Format(fmt, ap);
    Ask(q);
}

// The button text without its mnemonic mark.
std::string Plain(const std::string& s)
{
    std::string r;
    for (char ch : s)
        if (ch != '~')
            r += ch;
    return r;
}

// Finds the answer that cancels. It takes the first button whose text, without '~' and ignoring
// case, is "Cancel"; failing that, one that reads "No"; failing that, the last button with any
// text; and RESP_DEFAULT when all three are empty. Example: "~Yes", "~No", "" gives 2.
ASK_RESPONSE CancelButton(const XvtQuestion& q)
{
    int given = 0;
    for (int i = 0; i < 3; ++i)
        if (!q.buttons[i].empty())
            given = i + 1;
    for (const char* name : {"Cancel", "No"})
        for (int i = 0; i < 3; ++i)
            if (strcasecmp(Plain(q.buttons[i]).c_str(), name) == 0)
                return i + 1;
    return given > 0 ? given : RESP_DEFAULT;
}

bool SplitPath(const std::string& path, FILE_SPEC* fsp)
{
    // A path with no slash is a bare name in the current directory. A path like "/x" has an empty
    // prefix before its slash and so is taken as the root. The call fails on an empty name (a path
    // ending in '/'), on a name longer than SZ_FNAME, or when the directory cannot be read or
    // converted.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.size() > SZ_FNAME)
        return false;
    DIRECTORY d;
    if (dir.empty() && slash == 0)
        dir = "/";
    if (dir.empty()) {
        if (!xvt_fsys_get_dir(&d))
            return false;
    } else if (!xvt_fsys_convert_str_to_dir(dir.c_str(), &d)) {
        return false;
    }
    fsp->dir = d;
    std::memcpy(fsp->name, name.c_str(), name.size() + 1);
    return true;
}

// The question carries fsp, so the responder may fill it directly. A non-empty answered path then
// overrides fsp's directory and name. Either way the result is FL_OK only if fsp ends up holding a
// name.
FL_STATUS FileDialog(XvtAskKind kind, FILE_SPEC* fsp, const char* msg)
{
    if (fsp == nullptr)
        return FL_BAD;
    XvtQuestion q;
    q.kind = kind;
    q.text = msg != nullptr ? msg : "";
    q.fsp = fsp;
    XvtAnswer a = Ask(q);
    if (a.cancel)
        return FL_CANCEL;
    if (!a.path.empty() && !SplitPath(a.path, fsp))
        return FL_BAD;
    return fsp->name[0] != '\0' ? FL_OK : FL_BAD;
}

}  // namespace

void xvt_dm_post_error(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Message(XvtAskKind::Error, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_note(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Message(XvtAskKind::Note, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_warning(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Message(XvtAskKind::Warning, fmt, ap);
    va_end(ap);
}

namespace {

// A cancel, a button number outside 1 to 3, or a button left without text is mapped to the
// cancelling button (CancelButton), so the caller gets that choice instead of an unlabelled one.
ASK_RESPONSE AskButtons(const char* btn1, const char* btn2, const char* btn3, std::string text, bool (*ends)())
{
    XvtQuestion q;
    q.kind = XvtAskKind::Ask;
    q.text = std::move(text);
    const char* b[3] = {btn1, btn2, btn3};
    for (int i = 0; i < 3; ++i)
        q.buttons[i] = b[i] != nullptr ? b[i] : "";
    XvtAnswer a = xvtp_ask(q, ends);
    if (a.cancel || a.button < 1 || a.button > 3 || q.buttons[a.button - 1].empty())
        return CancelButton(q);
    return a.button;
}

}  // namespace

ASK_RESPONSE xvt_dm_post_ask(const char* btn1, const char* btn2, const char* btn3, const char* fmt,
                             ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = Format(fmt, ap);
    va_end(ap);
    return AskButtons(btn1, btn2, btn3, std::move(text), nullptr);
}

// The text is used as given, not as a format. The call offers at most two buttons.
ASK_RESPONSE xvtp_dm_post_ask_until(bool (*ends)(), const char* btn1, const char* btn2, const char* text)
{
    return AskButtons(btn1, btn2, nullptr, text != nullptr ? text : "", ends);
}

char* xvt_dm_post_string_prompt(const char* message, char* response, int response_len)
{
    if (response == nullptr || response_len <= 0)
        return nullptr;
    // The buffer's current contents become the default text: up to response_len bytes, read even
    // when no NUL ends them. On cancel the buffer is left as it was.
    std::string text(response, strnlen(response, static_cast<size_t>(response_len)));
    if (!xvtp_dm_post_text_prompt(message, &text))
        return nullptr;
    // Copies the answer back into the buffer, bounded by response_len (Utf8CopyBounded).
    Utf8CopyBounded(response, static_cast<size_t>(response_len), text);
    return response;
}

bool xvtp_dm_post_text_prompt(const char* message, std::string* text)
{
    if (text == nullptr)
        return false;
    XvtQuestion q;
    q.kind = XvtAskKind::StringPrompt;
    q.text = message != nullptr ? message : "";
    q.default_text = *text;
    XvtAnswer a = Ask(q);
    if (a.cancel)
        return false;
    *text = a.text;
    return true;
}

FL_STATUS xvt_dm_post_file_open(FILE_SPEC* fsp, const char* msg)
{
    return FileDialog(XvtAskKind::FileOpen, fsp, msg);
}

FL_STATUS xvt_dm_post_file_save(FILE_SPEC* fsp, const char* msg)
{
    return FileDialog(XvtAskKind::FileSave, fsp, msg);
}

// The responder edits *rcd through q.print; only whether it cancels decides the result.
BOOLEAN xvt_dm_post_page_setup(PRINT_RCD* rcd)
{
    if (rcd == nullptr)
        return FALSE;
    XvtQuestion q;
    q.kind = XvtAskKind::PageSetup;
    q.print = rcd;
    return Ask(q).cancel ? FALSE : TRUE;
}

XvtAnswer xvtp_ask(const XvtQuestion& q, bool (*ends)())
{
    XvtCore& c = xvtp_core();
    // Every question is recorded before it is answered, with or without a responder.
    c.questions.push_back(q);
    if (c.responder == nullptr)
        return XvtAnswer{};
    // The pointer trap is read before the responder runs. xvtp_modal_ended can then end that trap
    // and give the window its mouse-up afterwards.
    WINDOW trapped = c.trap;
    XvtAnswer a = ends != nullptr ? c.responder->AnswerUntil(q, ends) : c.responder->Answer(q);
    xvtp_modal_ended(trapped);
    return a;
}

std::vector<std::string>* xvtp_hold_errors(std::vector<std::string>* into)
{
    // Returns the list that was in place, so a caller can restore it and nested holds unwind.
    std::vector<std::string>* before = xvtp_core().heldErrors;
    xvtp_core().heldErrors = into;
    return before;
}

void xvtp_set_responder(XvtResponder* responder) { xvtp_core().responder = responder; }

const std::vector<XvtQuestion>& xvtp_questions() { return xvtp_core().questions; }

void xvtp_clear_questions() { xvtp_core().questions.clear(); }

XvtAnswer XvtScriptedResponder::Answer(const XvtQuestion&)
{
    // Scripted answers are handed out in order. Once they run out, each further question gets the
    // default answer, which xvtp_ask also gives without a responder: Cancel.
    if (next_ >= answers_.size())
        return XvtAnswer{};
    return answers_[next_++];
}
