/*
 * Routes toolkit events to a tree of event handlers and keeps each handler's command history.
 * DispatchEvent finds the handler stored as the window's data, sends keyboard, command and font
 * events to the focus handler, hands any event to the top of that handler's command history, and
 * calls the matching entry. Each entry runs its On hook and, when the hook answers 1, repeats the
 * entry on the parent, so unhandled events climb toward the application handler in gApp. Commands
 * are tree children too, each new command a child of the previous one, and TopCommand marks the
 * newest. A stack of DVDispatchGuard records lets a handler that is deleted during nested
 * dispatches be marked dead, so the dispatches still unwinding stop touching it; gUpdateDepth
 * holds window destruction back while an update is being handled.
 */
#include "framework/evnthdlr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/quoted.h"
#include "framework/command.h"
#include "framework/tplvlwin.h"
#include "framework/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 4

// The application handler: DispatchEvent binds it to the first creation event that finds no
// handler, and the handler's destructor clears it.
DVEventHandler* gApp = nullptr;
// The modifiers of the last mouse, char or command event, stored before the entry runs so hooks
// can read them.
int16_t gEventShift = 0;
// 1 when the last char event was a virtual key, else 0.
int16_t gEventVirtualKey = 0;
int16_t gEventControl = 0;
// 1 for a button between its down (or double click) and its up; buttons out of range are not
// recorded.
int16_t gButtonDown[kMouseButtons] = {};
// The number of update dispatches in progress; windows are only destroyed while it is 0.
int32_t gUpdateDepth = 0;
// The guard of the innermost dispatch; previous leads to the outer ones.
DVDispatchGuard* gDispatchGuards = nullptr;
DVEvntPntrSettingsRec DVEvntPntrSettings = {1, 1, -65793};

namespace {

// Called with 1 and 0 before the entry, and with 0 and the result after it.
DVEventPrinter gEventPrinter = nullptr;
bool gToldNoEventPrinter = false;   // the console was told that no printer is there

}  // namespace

DVEventPrinter SetEventPrinter(DVEventPrinter print)
{
    // The old printer is answered so a caller can restore it; clearing the flag means a later
    // missing printer is reported once more.
    DVEventPrinter was = gEventPrinter;
    gEventPrinter = print;
    gToldNoEventPrinter = false;
    return was;
}

DVEventHandler* GetApp()
{
    return gApp;
}

// ---------------------------------------------------------------------------------------------
// Construction

DVEventHandler::DVEventHandler() : TopLevelWindow(nullptr), TopCommand(nullptr), Closing(0)
{
    ZZconstructed(this);   // clears the tree links
}

DVEventHandler::~DVEventHandler()
{
    // A handler deleted while one of its events is being dispatched must not be touched again by
    // the dispatches in progress.
    KillHandler(this);
    // The application handler gone, nothing may reach it through gApp any more.
    if (gApp == this)
        gApp = nullptr;
    ZZdestructed(this);
}

// ---------------------------------------------------------------------------------------------
// Identity

void DVEventHandler::SetWindow(WINDOW) {}
// The base has no window and never a pending close; handlers that own a window override these, and
// DispatchEvent calls SetWindow at creation and with null before deleting the handler.
WINDOW DVEventHandler::GetWindow() { return nullptr; }
void DVEventHandler::SetClosePending(int) {}
int DVEventHandler::IsClosePending() { return 0; }
const char* DVEventHandler::GetName() { return "UNKNOWN"; }
int DVEventHandler::WantsFocus() { return 0; }

DVWindow* DVEventHandler::GetViewWindow()
{
    // Climbs the parents until one answers a window; null at the root.
    DVEventHandler* p = GetParent();
    return p != nullptr ? p->GetViewWindow() : nullptr;
}

long DVEventHandler::AfterEvent(EVENT* ev, long result)
{
    // DispatchEvent calls this once per event on the window's own handler, not on the focus or
    // command target, and its answer replaces the result.
    return OnAfterEvent(ev, result);
}

long DVEventHandler::OnAfterEvent(EVENT*, long result)
{
    return result;
}

// ---------------------------------------------------------------------------------------------
// Entries: the hook first; an answer of 1 climbs to the same entry of the parent.

// A hook may delete its own handler (by destroying its window) and answer 0: nothing of the
// handler is read again unless the hook asked to climb.
#define DV_FORWARD(hookCall, entryCall)              \
    long r = hookCall;                               \
    if (r != 1)                                      \
        return r;                                    \
    DVEventHandler* p = GetParent();                 \
    if (p != nullptr)                                \
        return p->entryCall;                         \
    return r

long DVEventHandler::Char(int16_t ch, int16_t shift, int16_t control)
{
    // Any answer other than 1 is returned unchanged; an answer of 1 at the root comes back as 1.
    DV_FORWARD(OnChar(ch, shift, control), Char(ch, shift, control));
}

long DVEventHandler::Close()
{
    DV_FORWARD(OnClose(), Close());
}

long DVEventHandler::Control(int16_t id, CONTROL_INFO info)
{
    DV_FORWARD(OnControl(id, info), Control(id, info));
}

long DVEventHandler::Create()
{
    DVEventHandler* p = GetParent();
    // A handler without its own top-level window takes the parent's before OnCreate runs, so the
    // hook already sees it. Create does not climb.
    if (TopLevelWindow == nullptr && p != nullptr)
        TopLevelWindow = p->TopLevelWindow;
    return OnCreate();
}

long DVEventHandler::Destroy()
{
    // The parent is read before the hook runs, and this handler is unlinked from it whatever the
    // hook answers.
    DVEventHandler* p = GetParent();
    long r = OnDestroy();
    if (r == 1 && p != nullptr)
        r = p->Destroy();
    if (p != nullptr)
        p->RemoveChild(this);
    return r;
}

long DVEventHandler::Focus(int16_t active)
{
    // On activation, a handler that wants the focus registers with its top-level window before the
    // hook; losing the focus clears nothing.
    if (active != 0 && WantsFocus() == 1 && TopLevelWindow != nullptr)
        TopLevelWindow->SetFocusHandler(this);
    DV_FORWARD(OnFocus(active), Focus(active));
}

long DVEventHandler::Font(FONT font, int32_t part)
{
    DV_FORWARD(OnFont(font, part), Font(font, part));
}

long DVEventHandler::HScroll(int32_t what, int16_t pos)
{
    DV_FORWARD(OnHScroll(what, pos), HScroll(what, pos));
}

long DVEventHandler::Command(int16_t tag, int16_t shift, int16_t control)
{
    DV_FORWARD(OnCommand(tag, shift, control), Command(tag, shift, control));
}

long DVEventHandler::MouseDbl(PNT where, int16_t shift, int16_t control, int16_t button)
{
    DV_FORWARD(OnMouseDbl(where, shift, control, button), MouseDbl(where, shift, control, button));
}

long DVEventHandler::MouseDown(PNT where, int16_t shift, int16_t control, int16_t button)
{
    DV_FORWARD(OnMouseDown(where, shift, control, button), MouseDown(where, shift, control, button));
}

long DVEventHandler::MouseMove(PNT where)
{
    DV_FORWARD(OnMouseMove(where), MouseMove(where));
}

long DVEventHandler::MouseUp(PNT where, int16_t shift, int16_t control, int16_t button)
{
    DV_FORWARD(OnMouseUp(where, shift, control, button), MouseUp(where, shift, control, button));
}

long DVEventHandler::Quit(int16_t query)
{
    DV_FORWARD(OnQuit(query), Quit(query));
}

long DVEventHandler::Size(int16_t height, int16_t width)
{
    for (DVEventHandler* c = FirstChild(); c != nullptr;) {
        // The next child is taken before the call, so a child that unlinks itself does not end the
        // walk early.
        DVEventHandler* next = NextChild(c);
        c->ParentSize();
        c = next;
    }
    DV_FORWARD(OnSize(height, width), Size(height, width));
}

long DVEventHandler::Timer(int32_t id)
{
    DV_FORWARD(OnTimer(id), Timer(id));
}

long DVEventHandler::Update(RCT rct)
{
    DV_FORWARD(OnUpdate(rct), Update(rct));
}

long DVEventHandler::User(int32_t id, void* ptr)
{
    DV_FORWARD(OnUser(id, ptr), User(id, ptr));
}

long DVEventHandler::VScroll(int32_t what, int16_t pos)
{
    DV_FORWARD(OnVScroll(what, pos), VScroll(what, pos));
}

long DVEventHandler::WMouseDbl(const DVWPoint& p0, int16_t shift, int16_t control, int16_t button)
{
    // The point is copied, so the parent gets the same value even if the hook changes or deletes
    // the object that p0 refers to.
    DVWPoint pt(p0);
    DV_FORWARD(OnWMouseDbl(pt, shift, control, button), WMouseDbl(pt, shift, control, button));
}

long DVEventHandler::WMouseDown(const DVWPoint& p0, int16_t shift, int16_t control, int16_t button)
{
    DVWPoint pt(p0);
    DV_FORWARD(OnWMouseDown(pt, shift, control, button), WMouseDown(pt, shift, control, button));
}

long DVEventHandler::WMouseMove(const DVWPoint& p0)
{
    DVWPoint pt(p0);
    DV_FORWARD(OnWMouseMove(pt), WMouseMove(pt));
}

long DVEventHandler::WMouseUp(const DVWPoint& p0, int16_t shift, int16_t control, int16_t button)
{
    DVWPoint pt(p0);
    DV_FORWARD(OnWMouseUp(pt, shift, control, button), WMouseUp(pt, shift, control, button));
}

long DVEventHandler::WUpdate(const DVWRect& r0)
{
    DVWRect rc(r0);
    DV_FORWARD(OnWUpdate(rc), WUpdate(rc));
}

long DVEventHandler::ParentSize()
{
    DV_FORWARD(OnParentSize(), ParentSize());
}

long DVEventHandler::UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled)
{
    DV_FORWARD(OnUpdateMenus(win, enable, undoHandled), UpdateMenus(win, enable, undoHandled));
}

long DVEventHandler::UpdateUndoItem()
{
    DV_FORWARD(OnUpdateUndoItem(), UpdateUndoItem());
}

void DVEventHandler::ReadOnlyChanged(uint8_t readOnly)
{
    DVEventHandler* p = GetParent();
    // The hook cannot stop the climb: every ancestor is told.
    OnReadOnlyChanged(readOnly);
    if (p != nullptr)
        p->ReadOnlyChanged(readOnly);
}

long DVEventHandler::PenChange(DVPen pen, uint8_t part)
{
    DV_FORWARD(OnPenChange(pen, part), PenChange(pen, part));
}

long DVEventHandler::BrushChange(DVBrush brush, uint8_t part)
{
    DV_FORWARD(OnBrushChange(brush, part), BrushChange(brush, part));
}

long DVEventHandler::FontChange(DVFont font, uint8_t part)
{
    DV_FORWARD(OnFontChange(font, part), FontChange(font, part));
}

long DVEventHandler::TextColorChange(COLOR color)
{
    DV_FORWARD(OnTextColorChange(color), TextColorChange(color));
}

long DVEventHandler::BackColorChange(COLOR color)
{
    DV_FORWARD(OnBackColorChange(color), BackColorChange(color));
}

long DVEventHandler::TextModeChange(int16_t mode)
{
    DV_FORWARD(OnTextModeChange(mode), TextModeChange(mode));
}

#undef DV_FORWARD

// ---------------------------------------------------------------------------------------------
// Default hooks

long DVEventHandler::OnChar(int16_t, int16_t, int16_t) { return 1; }
long DVEventHandler::OnClose()
{
    // The close only becomes pending; DispatchEvent destroys the window after the event when the
    // handler keeps the flag and no update is in progress. Besides OnCommand and the menu, undo
    // and style hooks, OnChar is the only hook answering 1, so those events climb while the others
    // stop here.
    SetClosePending(1);
    return 0;
}
long DVEventHandler::OnControl(int16_t, CONTROL_INFO) { return 0; }
long DVEventHandler::OnCreate() { return 0; }
long DVEventHandler::OnDestroy() { return 0; }
long DVEventHandler::OnFocus(int16_t) { return 0; }
long DVEventHandler::OnFont(FONT, int32_t) { return 0; }
long DVEventHandler::OnHScroll(int32_t, int16_t) { return 0; }
long DVEventHandler::OnCommand(int16_t, int16_t, int16_t) { return 1; }
long DVEventHandler::OnMouseDbl(PNT, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnMouseDown(PNT, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnMouseMove(PNT) { return 0; }
long DVEventHandler::OnMouseUp(PNT, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnQuit(int16_t) { return 0; }
long DVEventHandler::OnSize(int16_t, int16_t) { return 0; }
long DVEventHandler::OnTimer(int32_t) { return 0; }
long DVEventHandler::OnUpdate(RCT) { return 0; }
long DVEventHandler::OnUser(int32_t, void*) { return 0; }
long DVEventHandler::OnVScroll(int32_t, int16_t) { return 0; }
long DVEventHandler::OnWMouseDbl(const DVWPoint&, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnWMouseDown(const DVWPoint&, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnWMouseMove(const DVWPoint&) { return 0; }
long DVEventHandler::OnWMouseUp(const DVWPoint&, int16_t, int16_t, int16_t) { return 0; }
long DVEventHandler::OnWUpdate(const DVWRect&) { return 0; }
long DVEventHandler::OnParentSize() { return 0; }
long DVEventHandler::OnUpdateMenus(DVTopLevelWindow*, int16_t, int16_t*) { return 1; }
long DVEventHandler::OnUpdateUndoItem() { return 1; }
void DVEventHandler::OnReadOnlyChanged(uint8_t) {}
long DVEventHandler::OnPenChange(DVPen, uint8_t) { return 1; }
long DVEventHandler::OnBrushChange(DVBrush, uint8_t) { return 1; }
long DVEventHandler::OnFontChange(DVFont, uint8_t) { return 1; }
long DVEventHandler::OnTextColorChange(COLOR) { return 1; }
long DVEventHandler::OnBackColorChange(COLOR) { return 1; }
long DVEventHandler::OnTextModeChange(int16_t) { return 1; }

int DVEventHandler::CanReleaseFocus() { return 1; }
void DVEventHandler::ChildAdded(DVEventHandler*) {}
void DVEventHandler::ChildRemoved(DVEventHandler*) {}
void DVEventHandler::CommandFinished(DVCommand*) {}
void DVEventHandler::HistoryChanged() {}

int32_t DVEventHandler::CloseWindow()
{
    WINDOW win = GetWindow();
    // During an update, or without a window, the close only becomes pending and DispatchEvent
    // carries it out later; otherwise the flag is cleared first so the window's own dispatch does
    // not destroy it a second time. gError's code is answered as it stands.
    if (gUpdateDepth == 0 && win != nullptr) {
        SetClosePending(0);
        xvt_vobj_destroy(win);
    } else {
        SetClosePending(1);
    }
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Tree

void DVEventHandler::AddChild(DVEventHandler* child)
{
    // A null child, or one with a parent or sibling link, is only passed to Add so that the
    // refusal gets reported; ChildAdded is not called for it.
    if (child == nullptr || child->aZZpDVEhTree != nullptr || child->aZZsDVEhTree != nullptr) {
        DVEhTree.Add(this, child);   // refused: reported by the organisation, nothing linked
        return;
    }
    DVEhTree.Add(this, child);
    DVEhTree.SetLast(this, child);   // the newest child is the ring's entry: oldest first walks
    ChildAdded(child);
}

void DVEventHandler::RemoveChild(DVEventHandler* child)
{
    // Only a child of this handler is unlinked, and ChildRemoved comes after the unlink.
    if (child == nullptr || child->GetParent() != this)
        return;
    DVEhTree.Delete(child);
    ChildRemoved(child);
}

DVEventHandler* DVEventHandler::FirstChild() const
{
    return DVEhTree.First(this);
}

DVEventHandler* DVEventHandler::NextChild(DVEventHandler* child) const
{
    // aZZcDVEhTree is the last child; the ring would wrap from it to the first.
    if (child == nullptr || child == aZZcDVEhTree || child->GetParent() != this)
        return nullptr;
    return DVEhTree.Next(child);
}

DVEventHandler* DVEventHandler::GetFocusHandler() const
{
    return TopLevelWindow != nullptr ? TopLevelWindow->FocusHandler : nullptr;
}

DVEventHandler* DVEventHandler::GetDocument() const
{
    // The document is the parent of the top-level window.
    return TopLevelWindow != nullptr ? TopLevelWindow->GetParent() : nullptr;
}

int DVEventHandler::CountChildren() const
{
    int n = 0;
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c))
        ++n;
    return n;
}

int DVEventHandler::CountViews() const
{
    // The whole command chain hangs under one child, the oldest command, so that single child is
    // subtracted.
    return CountChildren() - (TopCommand != nullptr ? 1 : 0);
}

void DVEventHandler::DumpTree(int indent)
{
    const std::string name = QuotedText(GetName());
    unsigned long address = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this));
    // "%*c" pads ' ' to indent columns, so each level sits two spaces deeper.
    if (indent == 0)
        ConsolePrintf("%s (0x%08lX)\n", name.c_str(), address);
    else
        ConsolePrintf("%*c%s (0x%08lX)\n", indent, ' ', name.c_str(), address);
    for (DVEventHandler* c = FirstChild(); c != nullptr; c = NextChild(c))
        c->DumpTree(indent + 2);
}

// ---------------------------------------------------------------------------------------------
// Command history

void DVEventHandler::PushCommand(DVCommand* command)
{
    if (command == nullptr)
        return;
    // Owner and view are set before the command is linked into the history.
    command->OwnerHandler = this;
    command->ViewWindow = GetViewWindow();
    // The history is a chain: pushing C1 and then C2 gives this → C1 → C2, with TopCommand on C2.
    if (TopCommand != nullptr)
        TopCommand->AddChild(command);
    else
        AddChild(command);
    TopCommand = command;
}

DVCommand* DVEventHandler::PopCommand()
{
    DVCommand* top = TopCommand;
    if (top == nullptr)
        return nullptr;
    // The new top is the old top's parent, unless that parent is this handler at the bottom of the
    // chain. The command is not deleted here.
    DVEventHandler* parent = top->GetParent();
    if (parent != nullptr)
        parent->RemoveChild(top);
    TopCommand = (parent == nullptr || parent == this) ? nullptr : static_cast<DVCommand*>(parent);
    return top;
}

long DVEventHandler::PostCommand(DVCommand* command)
{
    if (command == nullptr)
        return 1;
    // Otherwise only transient commands on top are dropped, so the new command sits on the last
    // lasting one.
    if (command->IsUndoable()) {
        DeleteAllCommands();   // single-level undo: an undoable command ends the whole history
    } else {
        while (TopCommand != nullptr && TopCommand->IsTransient())
            DeleteTopCommand();
    }
    PushCommand(command);
    // Answers Post's result; a null command answers 1.
    return command->Post();
}

namespace {

int LeaveHistory(DVEventHandler* owner, bool deleteIt)
{
    DVCommand* top = owner->TopCommand;
    if (top == nullptr)
        return 0;
    // Finish runs while the command is still linked, and the parent is read before PopCommand so
    // it can be told afterwards.
    top->Finish();
    DVEventHandler* parent = top->GetParent();
    if (parent != nullptr)
        parent->CommandFinished(top);
    owner->PopCommand();
    if (deleteIt)
        delete top;
    if (parent != nullptr)
        parent->HistoryChanged();
    if (owner->TopLevelWindow != nullptr)
        owner->TopLevelWindow->RefreshUndoItem();
    // 1 while a command was left, 0 for an empty history, which ends DeleteAllCommands.
    return 1;
}

}  // namespace

int DVEventHandler::DeleteTopCommand()
{
    return LeaveHistory(this, true);
}

int DVEventHandler::RemoveTopCommand()
{
    // The command is unlinked but not deleted; the caller owns it from here.
    return LeaveHistory(this, false);
}

void DVEventHandler::DeleteAllCommands()
{
    while (DeleteTopCommand() != 0) {
    }
}

void DVEventHandler::ClearHistory()
{
    // Each ancestor's history is cleared as well.
    DeleteAllCommands();
    DVEventHandler* p = GetParent();
    if (p != nullptr)
        p->ClearHistory();
}

void DVEventHandler::ClearFocusHistory()
{
    DVEventHandler* h = GetFocusHandler();
    if (h != nullptr)
        h->ClearHistory();
}

// ---------------------------------------------------------------------------------------------
// Controls

WINDOW DVEventHandler::GetCtl(int id)
{
    // Every control helper does nothing, or answers 0, -1 or null, when the handler has no window
    // or the window no control with this id.
    WINDOW win = GetWindow();
    if (win == nullptr)
        return nullptr;
    return xvt_win_get_ctl(win, id);
}

void DVEventHandler::EnableCtl(int id, int enable)
{
    if (WINDOW c = GetCtl(id))
        xvt_vobj_set_enabled(c, enable ? TRUE : FALSE);
}

void DVEventHandler::EnableCtls(int first, int last, int enable)
{
    // The range is inclusive; first > last does nothing.
    for (int id = first; id <= last; ++id)
        EnableCtl(id, enable);
}

void DVEventHandler::ShowCtl(int id, int show)
{
    if (WINDOW c = GetCtl(id))
        xvt_vobj_set_visible(c, show ? TRUE : FALSE);
}

void DVEventHandler::ShowCtls(int first, int last, int show)
{
    for (int id = first; id <= last; ++id)
        ShowCtl(id, show);
}

void DVEventHandler::RaiseCtl(int id)
{
    if (WINDOW c = GetCtl(id))
        xvt_R3FNT_set_front_window(c);
}

void DVEventHandler::SetCtlTitle(int id, const char* text)
{
    if (WINDOW c = GetCtl(id))
        xvt_vobj_set_title(c, text != nullptr ? text : "");
}

char* DVEventHandler::GetCtlTitle(int id, char* buffer, int length)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr)
        return nullptr;
    return xvt_vobj_get_title(c, buffer, length);
}

void DVEventHandler::SetCtlTextSel(int id, int first, int last)
{
    if (WINDOW c = GetCtl(id))
        xvt_ctl_set_text_sel(c, first, last);
}

void DVEventHandler::CheckCtls(int check, int first, int last)
{
    // A negative last means the single control first.
    if (last < 0)
        last = first;
    for (int id = first; id <= last; ++id)
        if (WINDOW c = GetCtl(id))
            xvt_ctl_set_checked(c, check ? TRUE : FALSE);
}

void DVEventHandler::ToggleCtlCheck(int id)
{
    if (WINDOW c = GetCtl(id))
        xvt_ctl_set_checked(c, xvt_ctl_is_checked(c) ? FALSE : TRUE);
}

int DVEventHandler::IsCtlChecked(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_ctl_is_checked(c) : 0;
}

void DVEventHandler::SetCtlChecksFromBits(uint32_t bits, int first, int last)
{
    // Bit i goes to control first + i, for at most 32 controls: bits 101 for 10 to 12 check 10 and
    // 12 and uncheck 11.
    for (int id = first, i = 0; id <= last && i < 32; ++id, ++i)
        if (WINDOW c = GetCtl(id))
            xvt_ctl_set_checked(c, (bits >> i) & 1u ? TRUE : FALSE);
}

uint32_t DVEventHandler::GetCtlChecksAsBits(int first, int last)
{
    uint32_t bits = 0;
    for (int id = first, i = 0; id <= last && i < 32; ++id, ++i)
        if (IsCtlChecked(id))
            bits |= 1u << i;
    return bits;
}

void DVEventHandler::CheckRadioCtl(int id, int first, int last)
{
    if (last < first)
        return;
    std::vector<WINDOW> wins;
    try {
        // reserve can throw; without memory the group is left unchanged.
        wins.reserve(static_cast<size_t>(last - first + 1));
    } catch (const std::bad_alloc&) {
        return;
    }
    WINDOW checked = nullptr;
    for (int i = first; i <= last; ++i) {
        WINDOW c = GetCtl(i);
        // A single missing control in the range leaves the whole group unchanged.
        if (c == nullptr)
            return;
        if (i == id)
            checked = c;
        wins.push_back(c);
    }
    xvt_ctl_check_radio_button(checked, wins.data(), static_cast<int>(wins.size()));
}

int DVEventHandler::GetCheckedRadio(int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (IsCtlChecked(id))
            return id - first;
    return -1;
}

int DVEventHandler::ListAdd(int id, const char* text, int position)
{
    WINDOW c = GetCtl(id);
    // Empty or null text is refused.
    if (c == nullptr || text == nullptr || *text == '\0')
        return 0;
    if (!xvt_list_add(c, position, text))
        return 0;
    xvt_list_set_sel(c, -1, FALSE);
    // An append lands at the end: three elements and position -1 select index 3, after the old
    // selection is cleared.
    int index = position < 0 ? xvt_list_count_all(c) - 1 : position;
    xvt_list_set_sel(c, index, TRUE);
    return 1;
}

int DVEventHandler::ListAddPrompt(int id, const char* prompt, int position)
{
    if (GetCtl(id) == nullptr)
        return 0;
    char answer[256] = "";
    if (xvt_dm_post_string_prompt(prompt, answer, sizeof answer) == nullptr)
        return 0;
    // The prompt may fill the whole buffer, so the last byte is forced to NUL.
    answer[sizeof answer - 1] = '\0';
    return ListAdd(id, answer, position);
}

int DVEventHandler::ListClear(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_clear(c) : 0;
}

int DVEventHandler::ListRemoveSel(int id)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr)
        return -1;
    int index = xvt_list_get_sel_index(c);
    if (index < 0)
        return -1;
    xvt_list_rem(c, index);
    int count = xvt_list_count_all(c);
    if (count > 0)
        xvt_list_set_sel(c, index < count ? index : count - 1, TRUE);
    return index;
}

namespace {

void ReplaceElement(WINDOW c, int index, const char* text)
{
    // Removing and adding at the same index keeps the element's place in the list.
    xvt_list_rem(c, index);
    xvt_list_add(c, index, text);
    xvt_list_set_sel(c, index, TRUE);
}

}  // namespace

int DVEventHandler::ListEditSel(int id, const char* prompt, int viewOnly)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr)
        return -1;
    int index = xvt_list_get_sel_index(c);
    if (index < 0)
        return -1;
    char text[256] = "";
    xvt_list_get_elt(c, index, text, sizeof text);
    text[sizeof text - 1] = '\0';
    char* answer = xvt_dm_post_string_prompt(prompt, text, sizeof text);
    // A view-only edit, a cancelled prompt or an emptied answer leave the element, and the index
    // is still answered.
    if (viewOnly || answer == nullptr || text[0] == '\0')
        return index;
    text[sizeof text - 1] = '\0';
    ReplaceElement(c, index, text);
    return index;
}

int DVEventHandler::ListSetContents(int id, SLIST list)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr || list == nullptr)
        return 0;
    xvt_list_suspend(c);
    xvt_list_clear(c);
    xvt_list_add(c, -1, list);
    xvt_list_resume(c);
    return 1;
}

int DVEventHandler::ListCount(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_count_all(c) : 0;
}

char* DVEventHandler::ListGetFirstSel(int id, char* buffer, int length)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_get_first_sel(c, buffer, length) : nullptr;
}

char* DVEventHandler::ListGetElt(int id, int index, char* buffer, int length)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_get_elt(c, index, buffer, length) : nullptr;
}

int DVEventHandler::ListCountSel(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_count_sel(c) : 0;
}

int DVEventHandler::ListGetSelIndex(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_get_sel_index(c) : -1;
}

SLIST DVEventHandler::ListGetAll(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_get_all(c) : nullptr;
}

SLIST DVEventHandler::ListGetSel(int id)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_get_sel(c) : nullptr;
}

int DVEventHandler::ListIsSel(int id, int index)
{
    WINDOW c = GetCtl(id);
    return c != nullptr ? xvt_list_is_sel(c, index) : 0;
}

int DVEventHandler::ListReplaceSel(int id, const char* text)
{
    WINDOW c = GetCtl(id);
    if (c == nullptr)
        return -1;
    int index = xvt_list_get_sel_index(c);
    if (index < 0)
        return -1;
    // Empty or null text leaves the element and still answers its index.
    if (text != nullptr && *text != '\0')
        ReplaceElement(c, index, text);
    return index;
}

void DVEventHandler::ListSetSel(int id, int index, int select)
{
    if (WINDOW c = GetCtl(id))
        xvt_list_set_sel(c, index, select ? TRUE : FALSE);
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

void KillHandler(DVEventHandler* handler)
{
    if (handler == nullptr)
        return;
    // Every guard for the handler is marked, since nested dispatches may each be inside it.
    for (DVDispatchGuard* g = gDispatchGuards; g != nullptr; g = g->previous)
        if (g->handler == handler)
            g->alive = 0;
}

namespace {

void StoreModifiers(int16_t shift, int16_t control)
{
    gEventShift = shift;
    gEventControl = control;
}

void SetButton(int16_t button, int16_t down)
{
    // Buttons outside the array are not recorded.
    if (button >= 0 && button < kMouseButtons)
        gButtonDown[button] = down;
}

// An update that only the window's scrolled text edits need: they draw it themselves when the
// event reaches them, and the window's own drawing would paint over their text.
bool IsTextEditScrollUpdate(WINDOW win)
{
    return xvt_tx_is_scroll_update(win) != FALSE;
}

long CallEntry(DVEventHandler* t, WINDOW win, EVENT* ev)
{
    switch (ev->type) {
    case E_CREATE:
        // The window is bound before Create, so OnCreate can already use GetWindow.
        t->SetWindow(win);
        return t->Create();
    case E_DESTROY:
        return t->Destroy();
    case E_FOCUS:
        return t->Focus(ev->v.active);
    case E_SIZE:
        return t->Size(ev->v.size.height, ev->v.size.width);
    case E_UPDATE:
        if (IsTextEditScrollUpdate(win))
            return 0;
        return t->Update(ev->v.update.rct);
    case E_CLOSE:
        return t->Close();
    case E_MOUSE_DOWN:
        StoreModifiers(ev->v.mouse.shift, ev->v.mouse.control);
        SetButton(ev->v.mouse.button, 1);
        return t->MouseDown(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control,
                            ev->v.mouse.button);
    case E_MOUSE_UP:
        StoreModifiers(ev->v.mouse.shift, ev->v.mouse.control);
        SetButton(ev->v.mouse.button, 0);
        return t->MouseUp(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control,
                          ev->v.mouse.button);
    case E_MOUSE_MOVE:
        StoreModifiers(ev->v.mouse.shift, ev->v.mouse.control);
        return t->MouseMove(ev->v.mouse.where);
    case E_MOUSE_DBL:
        StoreModifiers(ev->v.mouse.shift, ev->v.mouse.control);
        // A double click also counts as the button going down.
        SetButton(ev->v.mouse.button, 1);
        return t->MouseDbl(ev->v.mouse.where, ev->v.mouse.shift, ev->v.mouse.control,
                           ev->v.mouse.button);
    case E_CHAR:
        StoreModifiers(ev->v.chr.shift, ev->v.chr.control);
        gEventVirtualKey = ev->v.chr.virtual_key ? 1 : 0;
        return t->Char(ev->v.chr.ch, ev->v.chr.shift, ev->v.chr.control);
    case E_VSCROLL:
        return t->VScroll(ev->v.scroll.what, ev->v.scroll.pos);
    case E_HSCROLL:
        return t->HScroll(ev->v.scroll.what, ev->v.scroll.pos);
    case E_COMMAND:
        StoreModifiers(ev->v.cmd.shift, ev->v.cmd.control);
        return t->Command(ev->v.cmd.tag, ev->v.cmd.shift, ev->v.cmd.control);
    case E_FONT:
        return t->Font(ev->v.font.font, ev->v.font.font_part);
    case E_CONTROL:
        return t->Control(ev->v.ctl.id, ev->v.ctl.ctl_info);
    case E_TIMER:
        return t->Timer(ev->v.timer.id);
    case E_QUIT:
        return t->Quit(ev->v.query);
    case E_USER:
        return t->User(ev->v.user.id, ev->v.user.ptr);
    default:
        // Unknown event types answer 0.
        return 0;
    }
}

}  // namespace

long DispatchEvent(WINDOW win, EVENT* ev)
{
    if (ev == nullptr)
        return 0;
    // The handler may be null for a window that has none.
    DVEventHandler* h = static_cast<DVEventHandler*>(xvt_vobj_get_data(win));
    // A Cancel of a wait for another program's lock holds for the rest of the command that it was
    // given in (its clean-up waits no more); the user's next event starts afresh.
    if (gDispatchGuards == nullptr)
        TakeLockWaitCancel();

    // Without memory for the guard the event is dropped and answers 0 with no other effect.
    DVDispatchGuard* guard = new (std::nothrow) DVDispatchGuard{gDispatchGuards, h, 1};
    if (guard == nullptr)
        return 0;
    gDispatchGuards = guard;

    const EVENT_TYPE type = ev->type;
    // Closing is set before the destroy entry runs.
    if (type == E_DESTROY && h != nullptr)
        h->Closing = 1;
    if (type == E_UPDATE)
        ++gUpdateDepth;

    if (gEventPrinter != nullptr) {
        // Without a printer, the console is told once that none is there, unless printing is
        // disabled.
        gEventPrinter(DVEvntPntrSettings, h, ev, 1, 0);
    } else if (DVEvntPntrSettings.disabled == 0 && !gToldNoEventPrinter) {
        gToldNoEventPrinter = true;
        ConsoleTellEmptyHook("The event printer (SetEventPrinter)", "the console's start-up (ConsoleStartUp)",
                             "no event is printed.");
    }

    long result = 0;
    DVEventHandler* t = h;
    if (type == E_CREATE && h == nullptr && gApp != nullptr && gApp->GetWindow() == nullptr) {
        // The task window's first event binds the application object to it.
        h = t = gApp;
        // The guard follows the new handler so KillHandler can find it.
        guard->handler = h;
        xvt_vobj_set_data(win, gApp);
    }
    if (h != nullptr) {
        if (type == E_CHAR || type == E_COMMAND || type == E_FONT) {
            DVEventHandler* focus = h->GetFocusHandler();
            if (focus != nullptr)
                t = focus;
        }
        // The newest command gets the event first; an answer of 1 climbs back through the command
        // chain to t and on to its parents.
        if (t->TopCommand != nullptr)
            t = t->TopCommand;
        result = CallEntry(t, win, ev);
    }

    // A handler deleted during the entry is not touched again.
    if (h != nullptr && guard->alive)
        result = h->AfterEvent(ev, result);
    if (h != nullptr && guard->alive && gEventPrinter != nullptr)
        gEventPrinter(DVEvntPntrSettings, h, ev, 0, result);

    if (type == E_DESTROY) {
        if (h != nullptr && guard->alive) {
            KillHandler(h);
            h->SetWindow(nullptr);
            // The handler is deleted only after its entry, AfterEvent and the printer, and its
            // guards in outer dispatches are marked dead first.
            delete h;
        }
        if (xvt_vobj_is_valid(win))
            xvt_vobj_set_data(win, nullptr);
    } else if (h != nullptr && guard->alive && h->IsClosePending() == 1 && gUpdateDepth == 0) {
        // The flag is cleared first, and h is not read after the destroy, since the window's
        // destroy dispatch may delete it.
        h->SetClosePending(0);
        xvt_vobj_destroy(h->GetWindow());
    }

    if (type == E_UPDATE)
        --gUpdateDepth;
    // Restores the outer dispatch's guard.
    gDispatchGuards = guard->previous;
    delete guard;
    return result;
}
