/*
 * Runs a text editor over the toolkit's text edit that serves both as the console (output, reports
 * and line input) and as the editor of a text file. Output enters through PutString: while
 * gUpdateDepth is nonzero it is queued on a ring of DVStringOnList entries, and AfterEvent flushes
 * that ring after each event before the event reaches the text edit; AppendTextHere splits the
 * text into paragraphs at its line breaks. GetLine pumps events until OnChar sees Enter and marks
 * a paragraph as the entered line. Settings are written to the user configuration first and
 * applied only when that write succeeds. Scrolling keeps HOrigin, VOrigin and the window's bars in
 * step with the text edit through ScrollCallback, and nearly every method does nothing while
 * TxEdit is -1, meaning no text edit exists.
 */
#include "console/dvtxedit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/utility.h"
#include "framework/document.h"
#include "framework/evnthdlr.h"
#include "framework/shptool.h"
#include "framework/window.h"

// Every report made here carries this package and file code, together with one of the report lines
// below.
#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 11

namespace {

// Report lines of the settings and file failures, as the error-location tables give them.
enum : int {
    kWrapLine = 245,
    kOverTypeLine = 273,
    kFileTypeLine = 295,
    kTextColorLine = 313,
    kBgndColorLine = 332,
    kFontFamilyLine = 351,
    kFontStyleLine = 370,
    kFontSizeLine = 389,
    kReadLine = 782,
    kWriteLine = 810,
};

constexpr int kAtEnd = 0xFFFF;        // a paragraph number that adds at the end
// The scroll callback's value for a coordinate that did not change; ScrollChanged leaves such a
// field as it was.
constexpr uint16_t kUnchanged = 0xFFFF;

// A file error: reported on the errno object, then 20004 pending without a second report.
void FileFailed(FILE* file, int line)
{
    gErrnoError.Report(DV_ERR_PKG, DV_ERR_FILE, line, kDebugHigh);
    // The report comes first, while the failure is still current; clearing the stream's flags
    // afterwards means a later ferror on the same file sees only newer failures.
    clearerr(file);
    DVSetCodeAt(kErrIO, line, __FILE__);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Line ends


const char* EditorMacFileType()
{
    // TEXT is used both when the key is absent, as the default, and when the lookup returns null.
    const char* type = ConfigGetStringDef("Editor", "MacFileType", "TEXT");
    return type != nullptr ? type : "TEXT";
}

// ---------------------------------------------------------------------------------------------
// Deferred texts

DVStringOnList::DVStringOnList(const char* text) : aZZfDVStringQ(nullptr), String(nullptr)
{
    ZZconstructed(this);
    // A null text is stored as an empty string. If the allocation fails, String stays null with
    // out-of-memory pending, and FlushPending skips such an entry.
    size_t n = text != nullptr ? strlen(text) : 0;
    String = new (std::nothrow) char[n + 1];
    if (String == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    if (n > 0)
        memcpy(String, text, n);
    String[n] = '\0';
}

DVStringOnList::~DVStringOnList()
{
    delete[] String;
    String = nullptr;
    ZZdestructed(this);
}

void RegisterConsoleClasses()
{
    // Later calls return at once, so the class is registered only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVStringOnList>();
}

// ---------------------------------------------------------------------------------------------
// Construction

DVTextEditor::~DVTextEditor()
{
    // Each GetLine still waiting on this editor, nested ones included, learns through its frame
    // that the editor is gone, and returns null without touching it.
    for (LineWait* w = waits_; w != nullptr; w = w->outer)
        w->gone = true;
    ClearPending();
    if (TxEdit != -1)
        xvt_tx_destroy(TxEdit);
    TxEdit = -1;
}

// ---------------------------------------------------------------------------------------------
// Output

int DVTextEditor::PutString(const char* text)
{
    if (text == nullptr)
        return -1;
    // While an update is running the text is only queued and reported as fully written; otherwise
    // older queued text is written first, so output keeps its order.
    if (gUpdateDepth != 0) {
        QueuePending(text);
        return static_cast<int>(strlen(text));
    }
    FlushPending();
    return AppendText(text);
}

int DVTextEditor::Printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters and still ends with a NUL.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return PutString(buffer);
}

int DVTextEditor::PutLine(const char* text)
{
    // Both parts are written even when the first fails; the result is -1 if either fails, else the
    // sum, so "ab" gives 2 + 1 = 3.
    int a = PutString(text);
    int b = PutString("\n");
    return a < 0 || b < 0 ? -1 : a + b;
}

int DVTextEditor::PutChar(int ch)
{
    // The character is cut to a char; the result is ch on success and -1 on failure.
    char s[2] = {static_cast<char>(ch), '\0'};
    return PutString(s) < 0 ? -1 : ch;
}

// Always -1: reading here goes only through GetLine.
int DVTextEditor::Scanf(const char*, ...) { return -1; }

int DVTextEditor::GetChar() { return -1; }

int DVTextEditor::AppendText(const char* text)
{
    // Without a text edit nothing is written and the count is 0, which is not a failure.
    if (TxEdit == -1)
        return 0;
    if (!IsFileEditor) {
        // The console is where reports and traces go, from callers that do not look for its
        // failures: what it cannot take (a full text edit) is dropped and answered -1, and the
        // pending code stays what it was before, a caller's own failure included.
        const int32_t before = gError.GetCode();
        int r = AppendTextHere(text);
        if (gError.GetCode() != before)
            gError.SetCode(before);
        return r;
    }
    return AppendTextHere(text);
}

int DVTextEditor::AppendTextHere(const char* text)
{
    // An empty text edit first gets one empty paragraph, so there is always a paragraph to append
    // to.
    if (GetParCount() == 0 && !InsertPar(0, "", 0))
        return -1;
    int par = GetParCount() - 1;
    // A file editor takes the text at the end of the paragraph where the selection starts; the
    // console always takes it at its last paragraph.
    if (IsFileEditor) {
        DVEditorSel sel;
        GetSelection(&sel);
        par = sel.firstPar;
    }
    int count = 0;
    // Runs of characters go to the end of the current paragraph; every line break (CR LF, CR, LF
    // or Ctrl-Z) opens a new paragraph after it.
    for (ScanPos = text; *ScanPos != '\0';) {
        // The length of the run before the next break character, possibly 0 when the text starts
        // with a break.
        size_t n = strcspn(ScanPos, "\n\r\x1A");
        if (n > 0) {
            // A failed append stops the scan; the failure it leaves pending makes the result -1.
            if (!AppendToPar(par, ScanPos, n))
                break;
            count += static_cast<int>(n);
            ScanPos += n;
        }
        if (*ScanPos == '\0')
            break;
        // A CR LF pair is one break and counts as one character, so "ab\r\ncd" yields two
        // paragraphs and a count of 5. A trailing break leaves an empty last paragraph for the
        // caret.
        ScanPos += ScanPos[0] == '\r' && ScanPos[1] == '\n' ? 2 : 1;
        ++count;
        ++par;
        if (!InsertPar(par, "", 0))
            break;
    }
    // ScanPos is a member pointing into the caller's text, so it is cleared before the text can go
    // away.
    ScanPos = nullptr;
    CaretToParEnd(par);
    if (Document != nullptr)
        Document->IncrementChangeCount();
    // Any failure pending on return makes the result -1, including one that was already pending
    // before the call.
    return ErrorPending() ? -1 : count;
}

namespace {

// A NUL-terminated copy of len characters: on the stack when short, else on the heap.
class TextCopy {
public:
    // The text need not end in a NUL; the copy adds one. Lengths up to 511 use the local buffer,
    // and 512 or more go to the heap, where an allocation failure leaves Get() null.
    TextCopy(const char* text, size_t len)
    {
        if (len < sizeof local_) {
            memcpy(local_, text, len);
            local_[len] = '\0';
            p_ = local_;
            return;
        }
        heap_.reset(new (std::nothrow) char[len + 1]);
        if (heap_ == nullptr)
            return;
        memcpy(heap_.get(), text, len);
        heap_[len] = '\0';
        p_ = heap_.get();
    }
    const char* Get() const { return p_; }

private:
    char local_[512];
    std::unique_ptr<char[]> heap_;
    const char* p_ = nullptr;
};

}  // namespace

bool DVTextEditor::AppendToPar(int par, const char* text, size_t len)
{
    // The toolkit takes NUL-terminated text, so the run is copied before being passed on. On
    // failure, out-of-memory or window-system is set and the caller stops.
    TextCopy copy(text, len);
    if (copy.Get() == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return false;
    }
    if (!xvt_tx_append(TxEdit, par, copy.Get())) {
        DV_FAIL(kErrWindowSystem);
        return false;
    }
    return true;
}

bool DVTextEditor::InsertPar(int par, const char* text, size_t len)
{
    TextCopy copy(text, len);
    if (copy.Get() == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return false;
    }
    if (!xvt_tx_add_par(TxEdit, par, copy.Get())) {
        DV_FAIL(kErrWindowSystem);
        return false;
    }
    return true;
}

void DVTextEditor::QueuePending(const char* text)
{
    auto* e = new DVStringOnList(text);
    if (e == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    // DVStringQ keeps a ring whose handle, Pending, is the newest entry, so Next of the handle is
    // the oldest; FlushPending, ClearPending and PendingCount rely on this.
    DVStringQ.Add(Pending, e);
    Pending = e;   // the handle is the newest element
}

void DVTextEditor::FlushPending()
{
    // A flush started while another is running returns at once, so entries leave the ring only
    // from the outer loop, oldest first.
    if (Flushing)
        return;
    Flushing = true;
    while (Pending != nullptr) {
        DVStringOnList* oldest = DVStringQ.Next(Pending);
        // The oldest entry is unlinked before its text is written, which keeps the ring whole
        // whatever the append does; the loop ends when the remaining handle is null.
        Pending = DVStringQ.Delete(Pending, oldest);
        if (oldest->String != nullptr)
            AppendText(oldest->String);
        delete oldest;
    }
    Flushing = false;
}

void DVTextEditor::ClearPending()
{
    // Queued texts are dropped unwritten; both the destructor and E_DESTROY come here.
    while (Pending != nullptr) {
        DVStringOnList* oldest = DVStringQ.Next(Pending);
        Pending = DVStringQ.Delete(Pending, oldest);
        delete oldest;
    }
}

int DVTextEditor::PendingCount() const
{
    if (Pending == nullptr)
        return 0;
    // The walk starts at the oldest entry and stops on coming back to the handle, so a ring of one
    // entry counts 1.
    int n = 1;
    for (DVStringOnList* e = DVStringQ.Next(Pending); e != Pending; e = DVStringQ.Next(e))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Line input

const char* DVTextEditor::GetLine(char* buffer, unsigned size)
{
    // The buffer is emptied first, so a null return still leaves an empty string in it.
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    // The frame is pushed on the editor's chain of waits, so nested GetLine calls, made from
    // events handled inside this loop, each have their own gone flag.
    LineWait wait{waits_, false};
    waits_ = &wait;
    // Events are pumped until OnChar marks a line, the text edit goes away (OnDestroy sets TxEdit
    // to -1), or the toolkit reports that no event was processed.
    while (!LineReady && TxEdit != -1) {
        bool more = xvt_app_process_next_event() != FALSE;
        if (wait.gone)
            return nullptr;   // the editor was destroyed under the wait: touch nothing of it
        if (!more)
            break;
    }
    waits_ = wait.outer;
    if (!LineReady || TxEdit == -1)
        return nullptr;
    // The flag is consumed, so the next call waits for a new Enter. The text is that of InputPar,
    // cut at a whole line when it does not fit.
    LineReady = false;
    return GetParText(InputPar, buffer, size);
}

// ---------------------------------------------------------------------------------------------
// Events

long DVTextEditor::HandleEvent(EVENT* ev)
{
    // A null event returns 0 without AfterEvent; every other event, unknown types included, passes
    // through AfterEvent with its handler's result.
    if (ev == nullptr)
        return 0;
    long r = 0;
    switch (ev->type) {
    case E_CREATE:
        r = OnCreate();
        break;
    case E_DESTROY:
        r = OnDestroy();
        break;
    case E_FOCUS:
        r = OnFocus(ev->v.active);
        break;
    case E_SIZE:
        r = OnSize(ev->v.size.height, ev->v.size.width);
        break;
    case E_UPDATE:
        r = OnUpdate(ev->v.update.rct);
        break;
    case E_CLOSE:
        r = OnClose();
        break;
    case E_MOUSE_DOWN:
        r = OnMouseDown(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control, ev->v.mouse.button);
        break;
    case E_MOUSE_UP:
        r = OnMouseUp(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control, ev->v.mouse.button);
        break;
    case E_MOUSE_DBL:
        r = OnMouseDbl(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control, ev->v.mouse.button);
        break;
    case E_MOUSE_MOVE:
        r = OnMouseMove(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control, ev->v.mouse.button);
        break;
    case E_CHAR:
        // The flag holds only while OnChar runs, so KeyEditsText can tell a virtual key from a
        // typed character with the same code.
        charIsKey_ = ev->v.chr.virtual_key != FALSE;
        r = OnChar(ev->v.chr.ch, ev->v.chr.shift, ev->v.chr.control);
        charIsKey_ = false;
        break;
    case E_VSCROLL:
        r = OnVScroll(ev->v.scroll.what, ev->v.scroll.pos);
        break;
    case E_HSCROLL:
        r = OnHScroll(ev->v.scroll.what, ev->v.scroll.pos);
        break;
    case E_COMMAND:
        r = OnCommand(ev->v.cmd.tag, ev->v.cmd.shift, ev->v.cmd.control);
        break;
    case E_FONT:
        r = OnFont(ev->v.font.font, ev->v.font.font_part);
        break;
    case E_CONTROL:
        r = OnControl(ev->v.ctl.id, ev->v.ctl.ctl_info);
        break;
    case E_TIMER:
        r = OnTimer(ev->v.timer.id);
        break;
    case E_QUIT:
        r = OnQuit(ev->v.query);
        break;
    case E_USER:
        r = OnUser(ev->v.user.id, ev->v.user.ptr);
        break;
    default:
        r = OnOtherEvent(ev);
        break;
    }
    return AfterEvent(ev, r);
}

long DVTextEditor::AfterEvent(EVENT* ev, long result)
{
    // Queued output is written once no update is running, before the text edit sees the event.
    if (gUpdateDepth == 0)
        FlushPending();
    // OnChar sets this for the console's Enter, which it has already turned into a new paragraph,
    // so the text edit does not also act on that key.
    if (SkipTxEvent)
        SkipTxEvent = false;
    else if (Window != nullptr && XvtWin != nullptr)
        xvt_R3FNT_tx_event(XvtWin, ev);
    // After a paste has reached the text edit, it is suspended and resumed once, whatever result
    // OnCommand gave.
    if (ev->type == E_COMMAND && ev->v.cmd.tag == M_EDIT_PASTE && TxEdit != -1) {
        xvt_tx_suspend(TxEdit);
        xvt_tx_resume(TxEdit);
    }
    return result;
}

long DVTextEditor::OnCreate()
{
    if (Window == nullptr)
        return 0;
    XvtWin = Window->GetWindow();
    RCT client{};
    xvt_vobj_get_client_rect(XvtWin, &client);
    // The font is measured before the text edit exists, so CharWidth and LineHeight are ready for
    // the first scroll-bar figures.
    FONT font = MakeFont();
    MeasureFont(&font);
    // The wrap margin sits 10 pixels inside the client rectangle's right edge, as OnSize sets it
    // again.
    TXEDIT tx = xvt_R3FNT_tx_create(XvtWin, &client, Attributes, &font, client.right - 10, 0);
    // On failure TxEdit stays -1, and the methods that check it do nothing.
    if (tx == BAD_TXEDIT)
        return 0;
    TxEdit = tx;
    // ScrollCallback finds the editor again through this data.
    xvt_tx_set_data(TxEdit, this);
    xvt_tx_set_scroll_callback(TxEdit, &DVTextEditor::ScrollCallback);
    ApplyColors();
    HasHBar = (Window->GetWinFlags() & WSF_HSCROLL) != 0;
    HasVBar = (Window->GetWinFlags() & WSF_VSCROLL) != 0;
    HOrigin = 0;
    VOrigin = 0;
    ResetHBar();
    ResetVBar();
    // The file is read only now, because reading needs the text edit; FreeData clears any earlier
    // data first.
    if (Document != nullptr && Document->HasFileName()) {
        Document->FreeData();
        Document->ReadData();
    }
    RefreshBars();
    // The console now takes text: what start-up had to say before any console was open (a
    // configuration file that failed) comes first.
    if (gConsoleIO == this)
        ConsolePutHeldLines();
    return 0;
}

long DVTextEditor::OnDestroy()
{
    // The editor object outlives its window: with TxEdit at -1, a waiting GetLine leaves its loop
    // and returns null.
    if (TxEdit != -1)
        xvt_tx_destroy(TxEdit);
    TxEdit = -1;
    Window = nullptr;
    Document = nullptr;
    XvtWin = nullptr;
    HasHBar = false;
    HasVBar = false;
    ClearPending();
    return 0;
}

long DVTextEditor::OnSize(int16_t, int16_t)
{
    if (TxEdit == -1)
        return 0;
    // The selection is kept as character offsets within paragraphs, since the new margin rewraps
    // paragraphs and changes their line numbers.
    Suspend();
    DVEditorPlaces sel;
    KeepSelection(&sel);
    RCT client{};
    xvt_vobj_get_client_rect(XvtWin, &client);
    xvt_tx_move(TxEdit, &client);
    xvt_tx_set_margin(TxEdit, client.right - 10);
    // The origin once the lines are wrapped anew: the text edit keeps the text that was at the top
    // there, where the line number of before may name other text.
    T_LNUM line = 0;
    int16_t h = 0;
    xvt_tx_get_origin(TxEdit, &line, &h);
    RestoreSelection(sel);
    RefreshBars();
    // A larger view of a text scrolled to its end shows more of the end.
    OnHScroll(SC_THUMB, static_cast<int16_t>(std::min<int>(h, HMax)));
    OnVScroll(SC_THUMB, static_cast<int16_t>(std::min<int>(line, VMax)));
    Resume();
    // The whole window is redrawn once the text edit is resumed.
    xvt_dwin_invalidate_rect(XvtWin, nullptr);
    return 0;
}

long DVTextEditor::OnChar(int16_t ch, int16_t, int16_t control)
{
    if (TxEdit == -1)
        return 0;
    // Only keys that change the text count as a change of the document; the text edit itself acts
    // on the key later, in AfterEvent.
    if (Document != nullptr && KeyEditsText(ch, control))
        Document->IncrementChangeCount();
    // File editors, and every key but Enter, stop here; the console's Enter ends a line of input.
    if (IsFileEditor || ch != K_ENTER)
        return 0;
    DVEditorSel sel;
    GetSelection(&sel);
    InputPar = sel.firstPar;
    if (GetParCount() == 0 && !InsertPar(kAtEnd, "", 0))
        return -1;
    // Enter on the last paragraph opens a new empty paragraph for the next input, while InputPar
    // keeps the one entered. With 3 paragraphs and the caret in paragraph 2, InputPar is 2 and
    // paragraph 3 is added.
    if (InputPar >= GetParCount() - 1) {
        InputPar = static_cast<uint16_t>(GetParCount() - 1);
        CaretToParEnd(InputPar);
        PutLine("");
    } else {
        // Enter on an earlier line enters that line again; nothing is added.
        CaretToEnd();
    }
    LineReady = true;
    LineEntered();
    SkipTxEvent = true;
    return 0;
}

bool DVTextEditor::KeyEditsText(int16_t ch, int16_t control) const
{
    // Of the virtual keys, only K_DEL edits text.
    if (charIsKey_)
        return ch == K_DEL;
    if (ch == K_BACKSPACE || ch == K_TAB || ch == K_ENTER || ch == K_DELETE)
        return true;
    // Other control characters, and characters typed with Ctrl held, are no text.
    return ch >= ' ' && control == 0;
}

long DVTextEditor::OnCommand(int16_t tag, int16_t, int16_t)
{
    // Cut, Paste and Clear change the text and Copy does not; the command still goes on to the
    // text edit in AfterEvent.
    if ((tag == M_EDIT_CUT || tag == M_EDIT_PASTE || tag == M_EDIT_CLEAR) && Document != nullptr)
        Document->IncrementChangeCount();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Files

int32_t DVTextEditor::ReadText(FILE* file)
{
    // With a failure already pending nothing is read, and that code is returned.
    if (ErrorPending() || TxEdit == -1 || file == nullptr)
        return gError.GetCode();
    clearerr(file);
    Suspend();
    std::string line;
    // Each line read becomes one paragraph added at the end; a toolkit failure stops the reading.
    while (ReadLineString(file, &line)) {
        if (!xvt_tx_add_par(TxEdit, kAtEnd, line.c_str())) {
            DV_FAIL(kErrWindowSystem);
            break;
        }
    }
    xvt_tx_set_sel(TxEdit, 0, 0, 0, 0, 0, 0);
    Resume();
    // A stream error is reported only when no other failure was set during the read, so the first
    // failure stays the one pending.
    if (!ErrorPending() && ferror(file))
        FileFailed(file, kReadLine);
    return gError.GetCode();
}

int32_t DVTextEditor::WriteText(FILE* file)
{
    if (ErrorPending() || TxEdit == -1 || file == nullptr)
        return gError.GetCode();
    clearerr(file);
    Suspend();
    const char* end = LineEnd(FileType);
    std::string text;
    int n = GetParCount();
    for (int par = 0; par < n; ++par) {
        GetParString(par, &text);
        // Every paragraph, the last included, is followed by the line end of FileType; writing
        // stops at the first short write, and ferror below reports it.
        if (fwrite(text.data(), 1, text.size(), file) != text.size() || fputs(end, file) < 0)
            break;
    }
    Resume();
    if (!ErrorPending() && ferror(file))
        FileFailed(file, kWriteLine);
    return gError.GetCode();
}

bool DVTextEditor::GetParString(int par, std::string* out)
{
    out->clear();
    if (TxEdit == -1 || par < 0 || par >= GetParCount())
        return false;
    // A paragraph's text is its wrapped lines joined; each line is locked to read it and unlocked
    // afterwards.
    int lines = xvt_tx_get_num_par_lines(TxEdit, par);
    for (int line = 0; line < lines; ++line) {
        T_CNUM len = 0;
        const char* text = xvt_tx_get_line(TxEdit, par, line, A_LOCK, &len);
        if (text != nullptr)
            out->append(text, len < 0xFFFF ? len : strlen(text));   // the length is 16-bit
        xvt_tx_get_line(TxEdit, par, line, A_UNLOCK, nullptr);
    }
    return true;
}

// Null without a text edit or buffer, and an empty string for a paragraph out of range.
char* DVTextEditor::GetParText(int par, char* buffer, unsigned size)
{
    if (TxEdit == -1 || buffer == nullptr || size == 0)
        return nullptr;
    buffer[0] = '\0';
    if (par < 0 || par >= GetParCount())
        return buffer;
    size_t used = 0;
    int lines = xvt_tx_get_num_par_lines(TxEdit, par);
    for (int line = 0; line < lines; ++line) {
        T_CNUM len = 0;
        const char* text = xvt_tx_get_line(TxEdit, par, line, A_LOCK, &len);
        size_t n = text == nullptr ? 0 : (len < 0xFFFF ? len : strlen(text));
        // The copy keeps room for the NUL and stops at the first line that does not fit: with size
        // 10 and lines of 6 and 5 characters, 6 < 10 fits but 6 + 5 = 11 does not, leaving only
        // the first line.
        bool fits = used + n < size;
        if (text != nullptr && fits) {
            memcpy(buffer + used, text, n);
            used += n;
        }
        xvt_tx_get_line(TxEdit, par, line, A_UNLOCK, nullptr);
        if (!fits)
            break;
    }
    buffer[used] = '\0';
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Settings

bool DVTextEditor::WriteSetting(const char* key, int32_t value, int reportLine)
{
    // On failure the report is made and the code cleared, so a setting that could not be stored
    // fails quietly and the caller leaves the editor as it was.
    gUserConfig.SetLong(SectionName(), key, value);
    if (!ErrorPending())
        return true;
    gError.Report(DV_ERR_PKG, DV_ERR_FILE, reportLine, kDebugHigh);
    gError.Clear();
    return false;
}

bool DVTextEditor::SetWrap(bool on)
{
    if (!WriteSetting("Wrap", on ? 1 : 0, kWrapLine))
        return false;
    // Wrap and sideways auto-scroll exclude each other: turning one on turns the other off.
    ApplyAttributes(on ? (Attributes | kAttrWrap) & ~kAttrAutoHScroll
                       : (Attributes & ~kAttrWrap) | kAttrAutoHScroll);
    return true;
}

bool DVTextEditor::SetOverType(bool on)
{
    if (!WriteSetting("OverType", on ? 1 : 0, kOverTypeLine))
        return false;
    ApplyAttributes(on ? Attributes | kAttrOverType : Attributes & ~kAttrOverType);
    return true;
}

bool DVTextEditor::SetFileType(uint8_t type)
{
    // A type out of range is refused before anything is written.
    if (type >= kFileTypeCount)
        return false;
    if (!WriteSetting("FileType", type, kFileTypeLine))
        return false;
    FileType = type;
    return true;
}

bool DVTextEditor::SetTextColor(COLOR color)
{
    if (!WriteSetting("TextColor", static_cast<int32_t>(color), kTextColorLine))
        return false;
    TextColor = color;
    ApplyColors();
    return true;
}

bool DVTextEditor::SetBgndColor(COLOR color)
{
    if (!WriteSetting("BgndColor", static_cast<int32_t>(color), kBgndColorLine))
        return false;
    BackColor = color;
    // Both background colors take the one value; ApplyColors passes them to the text edit as
    // separate arguments.
    BackColor2 = color;
    ApplyColors();
    return true;
}

bool DVTextEditor::SetFontFamily(int32_t family)
{
    if (!WriteSetting("FontFamily", family, kFontFamilyLine))
        return false;
    FontFamily = family;
    ApplyFont();
    return true;
}

bool DVTextEditor::SetFontStyle(int32_t style)
{
    if (!WriteSetting("FontStyle", style, kFontStyleLine))
        return false;
    FontStyle = style;
    ApplyFont();
    return true;
}

bool DVTextEditor::SetFontSize(int32_t size)
{
    if (!WriteSetting("FontSize", size, kFontSizeLine))
        return false;
    FontSize = size;
    ApplyFont();
    return true;
}

void DVTextEditor::LoadSettings()
{
    const char* s = SectionName();
    // Settings are only read here, never written back, and are all applied at the end, each Apply
    // step doing nothing while there is no text edit.
    uint32_t word = Attributes;
    // The console wraps its lines unless the user turned Wrap off: they explain what a box said
    // and name the files it speaks of, and are read whole in the window. A text file's lines wrap
    // only where the user turned Wrap on; else they scroll sideways.
    if (ConfigGetLongDef(s, "Wrap", IsFileEditor ? 0 : 1) != 0)
        word = (word | kAttrWrap) & ~kAttrAutoHScroll;
    else
        word = (word & ~kAttrWrap) | kAttrAutoHScroll;
    if (ConfigGetLongDef(s, "OverType", 0) != 0)
        word |= kAttrOverType;
    else
        word &= ~kAttrOverType;
    FileType = FileTypeOfSetting(ConfigGetLongDef(s, "FileType", 0));
    TextColor = static_cast<COLOR>(ConfigGetLongDef(s, "TextColor", static_cast<int32_t>(0x07000000u)));
    BackColor = static_cast<COLOR>(ConfigGetLongDef(s, "BgndColor", static_cast<int32_t>(0x0BFFFFFFu)));
    BackColor2 = BackColor;
    FontFamily = ConfigGetLongDef(s, "FontFamily", 8);
    FontStyle = ConfigGetLongDef(s, "FontStyle", 8);
    FontSize = ConfigGetLongDef(s, "FontSize", 12);
    ApplyAttributes(word);
    ApplyColors();
    ApplyFont();
}

uint32_t DVTextEditor::GetAttributes()
{
    // The cached word is refreshed from the text edit whenever one exists, so changes made there
    // are seen.
    if (TxEdit != -1)
        Attributes = static_cast<uint32_t>(xvt_tx_get_attr(TxEdit));
    return Attributes;
}

void DVTextEditor::GetFont(DVFont* font) const
{
    font->FontFamily = FontFamily;
    font->FontStyle = FontStyle;
    font->FontSize = FontSize;
}

void DVTextEditor::ApplyAttributes(uint32_t word)
{
    // The word is cached even without a text edit, because OnCreate creates the text edit with
    // Attributes.
    Attributes = word;
    if (TxEdit == -1)
        return;
    DVEditorPlaces sel;
    // A change such as Wrap rewraps paragraphs, so the selection is kept as paragraph offsets
    // across it.
    KeepSelection(&sel);
    xvt_tx_set_attr(TxEdit, word);
    RestoreSelection(sel);
    RefreshBars();
}

void DVTextEditor::ApplyColors()
{
    if (TxEdit == -1)
        return;
    xvt_tx_suspend(TxEdit);
    xvt_tx_set_colors(TxEdit, TextColor, BackColor2, BackColor);
    xvt_tx_resume(TxEdit);
}

void DVTextEditor::ApplyFont()
{
    if (TxEdit == -1)
        return;
    FONT font = MakeFont();
    // The font is measured before it is set, so the bars refreshed afterwards use its metrics.
    MeasureFont(&font);
    DVEditorPlaces sel;
    KeepSelection(&sel);
    xvt_R3FNT_tx_set_font(TxEdit, &font);
    RestoreSelection(sel);
    RefreshBars();
}

FONT DVTextEditor::MakeFont() const
{
    return xvt_R3FNT_select_font(FontFamily, static_cast<uint32_t>(FontStyle), FontSize);
}

void DVTextEditor::MeasureFont(FONT* font)
{
    // Without a window or a sample string, the earlier CharWidth and LineHeight remain.
    if (XvtWin == nullptr)
        return;
    char text[128];
    if (xvt_res_get_str(21101, text, sizeof text) == nullptr)
        return;
    int n = static_cast<int>(strlen(text));
    if (n == 0)
        return;
    DRAW_CTOOLS saved{};
    xvt_R3FNT_win_get_draw_ctools(XvtWin, &saved);
    xvt_R3FNT_win_set_font(XvtWin, font, FALSE);
    // The average width over the sample string, at least 1: a 10-character sample 75 pixels wide
    // gives 7. The window's drawing tools are saved around the measuring, so its own font is left
    // as it was.
    CharWidth = static_cast<int16_t>(std::max(1, xvt_dwin_get_text_width(XvtWin, text, n) / n));
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(XvtWin, &leading, &ascent, &descent);
    LineHeight = static_cast<int16_t>(std::max(1, leading + ascent + descent));
    xvt_R3FNT_win_set_draw_ctools(XvtWin, &saved);
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

void DVTextEditor::SelectAll()
{
    int pars = GetParCount();
    if (pars == 0)
        return;
    int last = pars - 1;
    // The selection runs from the first character to the end of the last line of the last
    // paragraph.
    int line = std::max(0, xvt_tx_get_num_par_lines(TxEdit, last) - 1);
    xvt_tx_set_sel(TxEdit, 0, 0, 0, last, line, xvt_tx_get_num_chars(TxEdit, last, line));
}

int DVTextEditor::GetParCount() { return TxEdit == -1 ? 0 : xvt_tx_get_num_pars(TxEdit); }

void DVTextEditor::GetSelection(DVEditorSel* sel)
{
    *sel = DVEditorSel{};
    if (TxEdit != -1)
        xvt_tx_get_sel(TxEdit, &sel->firstPar, &sel->firstLine, &sel->firstChar, &sel->lastPar,
                       &sel->lastLine, &sel->lastChar);
}

void DVTextEditor::SetSelection(const DVEditorSel& sel)
{
    if (TxEdit != -1)
        xvt_tx_set_sel(TxEdit, sel.firstPar, sel.firstLine, sel.firstChar, sel.lastPar, sel.lastLine,
                       sel.lastChar);
}

void DVTextEditor::KeepSelection(DVEditorPlaces* places)
{
    DVEditorSel sel;
    GetSelection(&sel);
    auto place = [this](int par, int line, int ch) {
        for (int l = 0; l < line; ++l)
            ch += xvt_tx_get_num_chars(TxEdit, par, l);
        return ch;
    };
    *places = DVEditorPlaces{sel.firstPar, place(sel.firstPar, sel.firstLine, sel.firstChar), sel.lastPar,
                             place(sel.lastPar, sel.lastLine, sel.lastChar)};
}

void DVTextEditor::RestoreSelection(const DVEditorPlaces& places)
{
    // The line that holds the place now; a place where one line ends and the next begins is the
    // next one's start, the end of the paragraph the end of its last line.
    auto lineAndChar = [this](int par, int ch, T_LNUM* line, T_CNUM* onLine) {
        int lines = std::max(1, static_cast<int>(xvt_tx_get_num_par_lines(TxEdit, par)));
        int l = 0;
        for (; l + 1 < lines; ++l) {
            int n = xvt_tx_get_num_chars(TxEdit, par, l);
            if (ch < n)
                break;
            ch -= n;
        }
        *line = static_cast<T_LNUM>(l);
        *onLine = static_cast<T_CNUM>(std::min(ch, 0xFFFF));
    };
    DVEditorSel sel;
    sel.firstPar = static_cast<T_PNUM>(places.firstPar);
    sel.lastPar = static_cast<T_PNUM>(places.lastPar);
    lineAndChar(places.firstPar, places.firstOff, &sel.firstLine, &sel.firstChar);
    lineAndChar(places.lastPar, places.lastOff, &sel.lastLine, &sel.lastChar);
    SetSelection(sel);
}

void DVTextEditor::CaretToParEnd(int par)
{
    // Out-of-range paragraphs are ignored; otherwise the selection collapses to the end of the
    // paragraph's last line.
    if (TxEdit == -1 || par < 0 || par >= GetParCount())
        return;
    int line = std::max(0, xvt_tx_get_num_par_lines(TxEdit, par) - 1);
    int ch = xvt_tx_get_num_chars(TxEdit, par, line);
    xvt_tx_set_sel(TxEdit, par, line, ch, par, line, ch);
}

void DVTextEditor::CaretToEnd() { CaretToParEnd(GetParCount() - 1); }

void DVTextEditor::Clear()
{
    // Nothing is cleared while the window is closing.
    if (TxEdit == -1 || (Window != nullptr && Window->Closing != 0))
        return;
    xvt_tx_reset(TxEdit);
    xvt_tx_clear(TxEdit);
}

void DVTextEditor::Suspend()
{
    if (TxEdit != -1)
        xvt_tx_suspend(TxEdit);
}

void DVTextEditor::Resume()
{
    if (TxEdit != -1)
        xvt_tx_resume(TxEdit);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void DVTextEditor::ScrollCallback(TXEDIT tx, T_LNUM firstLine, T_LNUM numLines, uint16_t hOrigin)
{
    // An editor found through the text edit's data gets the change; with no data set, it is
    // ignored.
    if (auto* e = static_cast<DVTextEditor*>(xvt_tx_get_data(tx)))
        e->ScrollChanged(firstLine, numLines, hOrigin);
}

void DVTextEditor::ScrollChanged(T_LNUM firstLine, T_LNUM numLines, uint16_t hOrigin)
{
    // Only the coordinates that changed are taken over, and only the bars they affect are updated.
    if (firstLine != kUnchanged)
        VOrigin = firstLine;
    if (numLines != kUnchanged)
        LineCount = numLines;
    if (hOrigin != kUnchanged)
        HOrigin = static_cast<int16_t>(hOrigin);
    RecomputeScroll();
    if (hOrigin != kUnchanged)
        UpdateHBar();
    if (firstLine != kUnchanged || numLines != kUnchanged)
        UpdateVBar();
}

void DVTextEditor::RecomputeScroll()
{
    // What the text edit shows its text in: a framed one's frame shows none.
    RCT r{};
    if (TxEdit == -1 || xvtp_tx_get_text_rect(TxEdit, &r) == nullptr)
        return;
    // Horizontal figures are in pixels, with the widest line taken as CharWidth times
    // MaxLineChars. Vertical figures are in lines: a text area 300 pixels high with LineHeight 15
    // gives VPage 20, and 50 lines give VMax 30.
    HPage = static_cast<int16_t>(r.right - r.left);
    HMax = static_cast<int16_t>(std::max(0, CharWidth * MaxLineChars - HPage));
    VPage = static_cast<uint16_t>(std::max(0, (r.bottom - r.top) / std::max<int>(1, LineHeight)));
    VMax = static_cast<uint16_t>(std::max(0, LineCount - VPage));
}

void DVTextEditor::UpdateHBar()
{
    if (!HasHBar || XvtWin == nullptr)
        return;
    int max = std::max(0, CharWidth * MaxLineChars - 1);
    // With Wrap on, the thumb covers the whole range, so there is nothing to scroll sideways.
    int prop = (Attributes & kAttrWrap) != 0 ? max : std::max(0, HPage - 1);
    int pos = std::min<int>(HOrigin, HMax);
    if (prop >= max) {
        // The whole width is visible: nothing to scroll, and the text shows from its left edge
        // (the bar could not take it back there).
        prop = max = xvt_sbar_get_proportion(XvtWin, HSCROLL);
        pos = 0;
        HOrigin = 0;
        xvt_sbar_set_pos(XvtWin, HSCROLL, 0);
        ScrollTextEditHome(HSCROLL);
    }
    int oldMin = 0, oldMax = 0;
    xvt_sbar_get_range(XvtWin, HSCROLL, &oldMin, &oldMax);
    // The bar is touched only where its range, proportion or position differ from the ones
    // computed here.
    if (oldMin != 0 || oldMax != max || xvt_sbar_get_proportion(XvtWin, HSCROLL) != prop) {
        xvt_sbar_set_range(XvtWin, HSCROLL, 0, max);
        xvt_sbar_set_proportion(XvtWin, HSCROLL, prop);
        xvt_sbar_set_pos(XvtWin, HSCROLL, pos);
    } else if (xvt_sbar_get_pos(XvtWin, HSCROLL) != pos) {
        xvt_sbar_set_pos(XvtWin, HSCROLL, pos);
    }
}

void DVTextEditor::UpdateVBar()
{
    if (!HasVBar || XvtWin == nullptr)
        return;
    // With LineCount 50 and VPage 20, the range is 0 to 49 with proportion 19.
    int max = std::max(0, LineCount - 1);
    int prop = std::max(0, VPage - 1);
    int pos = std::min<int>(VOrigin, VMax);
    if (prop >= max) {
        prop = max = xvt_sbar_get_proportion(XvtWin, VSCROLL);
        pos = 0;
        VOrigin = 0;
        xvt_sbar_set_pos(XvtWin, VSCROLL, 0);
        ScrollTextEditHome(VSCROLL);
    }
    int oldMin = 0, oldMax = 0;
    xvt_sbar_get_range(XvtWin, VSCROLL, &oldMin, &oldMax);
    int oldProp = xvt_sbar_get_proportion(XvtWin, VSCROLL);
    if (oldMin != 0 || oldMax != max || oldProp != prop) {
        // The position first, where the old range still holds it.
        xvt_sbar_set_pos(XvtWin, VSCROLL, pos <= oldMax - oldProp ? pos : 0);
        xvt_sbar_set_range(XvtWin, VSCROLL, 0, max);
        xvt_sbar_set_proportion(XvtWin, VSCROLL, prop);
        xvt_sbar_set_pos(XvtWin, VSCROLL, pos);
    } else if (xvt_sbar_get_pos(XvtWin, VSCROLL) != pos) {
        xvt_sbar_set_pos(XvtWin, VSCROLL, pos);
    }
}

void DVTextEditor::RefreshBars()
{
    RecomputeScroll();
    UpdateHBar();
    UpdateVBar();
}

void DVTextEditor::ScrollTextEditHome(SCROLL_TYPE axis)
{
    T_LNUM line = 0;
    int16_t h = 0;
    if (TxEdit == -1 || !xvt_tx_get_origin(TxEdit, &line, &h))
        return;
    // Passing the current origin as the amount brings it to 0, by the same rule OnHScroll uses
    // (old origin minus new).
    if (axis == HSCROLL && h != 0)
        xvt_tx_scroll_hor(TxEdit, h);
    else if (axis == VSCROLL && line != 0)
        xvt_tx_scroll_vert(TxEdit, line);
}

void DVTextEditor::ResetHBar()
{
    if (!HasHBar || XvtWin == nullptr)
        return;
    // An empty range, proportion and position until RefreshBars gives the real figures.
    xvt_sbar_set_range(XvtWin, HSCROLL, 0, 0);
    xvt_sbar_set_proportion(XvtWin, HSCROLL, 0);
    xvt_sbar_set_pos(XvtWin, HSCROLL, 0);
}

void DVTextEditor::ResetVBar()
{
    if (!HasVBar || XvtWin == nullptr)
        return;
    xvt_sbar_set_range(XvtWin, VSCROLL, 0, 0);
    xvt_sbar_set_proportion(XvtWin, VSCROLL, 0);
    xvt_sbar_set_pos(XvtWin, VSCROLL, 0);
}

long DVTextEditor::OnHScroll(int32_t what, int16_t pos)
{
    if (TxEdit == -1)
        return 0;
    int o = HOrigin;
    // A line step is HLineChars characters in pixels: with HLineChars 4 and CharWidth 7, a step is
    // 28 pixels, and a line down from 0 moves to 28 when HMax allows.
    int step = HLineChars * CharWidth;
    switch (what) {
    case SC_LINE_UP:
        o = std::max(0, o - step);
        break;
    case SC_LINE_DOWN:
        if (o < HMax)
            o = std::min<int>(HMax, o + step);
        break;
    case SC_PAGE_UP:
        o = o < HPage ? 0 : o - HPage;
        break;
    case SC_PAGE_DOWN:
        o = std::min<int>(HMax, o + HPage);
        break;
    case SC_THUMB:
        // A released thumb is taken as it stands; a thumb being dragged counts only when LiveThumb
        // is set.
        o = pos;
        break;
    case SC_THUMBTRACK:
        if (LiveThumb)
            o = pos;
        break;
    default:
        break;
    }
    if (o != HOrigin) {
        int old = HOrigin;
        HOrigin = static_cast<int16_t>(o);
        // The text edit is scrolled by the old origin minus the new, so moving from 0 to 28 passes
        // -28.
        xvt_tx_scroll_hor(TxEdit, old - o);
    }
    return 0;
}

long DVTextEditor::OnVScroll(int32_t what, int16_t pos)
{
    if (TxEdit == -1)
        return 0;
    // Vertical steps are one line, or VPage lines a page, kept between 0 and VMax except for thumb
    // positions.
    int o = VOrigin;
    switch (what) {
    case SC_LINE_UP:
        o = std::max(0, o - 1);
        break;
    case SC_LINE_DOWN:
        if (o < VMax)
            o = std::min<int>(VMax, o + 1);
        break;
    case SC_PAGE_UP:
        o = std::max(0, o - VPage);
        break;
    case SC_PAGE_DOWN:
        o = std::min<int>(VMax, o + VPage);
        break;
    case SC_THUMB:
        o = static_cast<uint16_t>(pos);
        break;
    case SC_THUMBTRACK:
        if (LiveThumb)
            o = static_cast<uint16_t>(pos);
        break;
    default:
        break;
    }
    if (o != VOrigin) {
        int old = VOrigin;
        VOrigin = static_cast<uint16_t>(o);
        xvt_tx_scroll_vert(TxEdit, old - o);
    }
    return 0;
}
