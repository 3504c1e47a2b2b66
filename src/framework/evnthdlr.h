// Event handlers and the one event dispatcher.
//
// Every object that receives toolkit events is a DVEventHandler: the application, documents,
// windows and their panes, dialogs and commands. Handlers form one tree (the organisation DVEhTree):
// the application at the root, documents below it, a document's windows below the document, panes
// below their window, and below any handler the chain of its command history.
//
// The toolkit is given one callback, DispatchEvent, for every window and dialog. It finds the
// handler of the window (the window's application data), guards it against destruction during its
// event, tells the event printer, picks the target (the top-level window's focus handler for
// E_CHAR, E_COMMAND and E_FONT; then the target's newest command), calls the target's entry for the
// event kind, and afterwards runs AfterEvent, deletes the handler after its E_DESTROY, or destroys
// the window when a close was requested (never inside an update).
//
// Each kind of event has an entry and a hook. The entry calls its hook; a hook answer of 1 means
// "not handled", and the entry then calls the same entry of the parent, so an unhandled event
// climbs the tree. Subclasses override hooks; entries are overridden only to change routing.
//
// Command history of a handler H: the oldest command C1 is a child of H (added last), C2 is the
// only child of C1, ... and H's TopCommand is the newest, Cn. Events routed to H reach Cn first
// and climb through Cn-1 ... C1 to H.
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "framework/shptool.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "platform/toolkit/toolkit.h"

class DVCommand;
class DVTopLevelWindow;
class DVWindow;
class DVEventHandler;

// One per dispatch in progress, linked as a stack; a handler deleted during its own event is
// marked dead in every guard that holds it, so outer dispatches do not touch it again.
struct DVDispatchGuard {
    DVDispatchGuard* previous;
    DVEventHandler* handler;
    uint8_t alive;
};

class DVEventHandler {
public:
    ZZ_PERSISTENT(DVEventHandler, 16)
    ZZ_VIRTUAL_TYPE(DVEventHandler)
    static void ZZparts(ZZpartRecorder&, const DVEventHandler*) {}
    static void ZZfields(ZZfieldVisitor& v, DVEventHandler& o)
    {
        ZZfieldNotStored(v, "Closing", 24, ZZfmt::LD, o.Closing);
    }
    explicit DVEventHandler(ZZregTag) { ZZrecordLayout(this); }

    // the tree links (DVEhTree): next sibling, the child-ring entry (newest child), parent
    DVEventHandler* aZZsDVEhTree;
    DVEventHandler* aZZcDVEhTree;
    DVEventHandler* aZZpDVEhTree;
    static constexpr auto ZZfirstPtr = &DVEventHandler::aZZsDVEhTree;
    DVTopLevelWindow* TopLevelWindow;   // not owned; a top-level window points to itself
    DVCommand* TopCommand;              // the newest command of this handler's history
    int32_t Closing;                    // 1 from the E_DESTROY of the handler's window on

    DVEventHandler();
    DVEventHandler(const DVEventHandler&) = delete;
    DVEventHandler& operator=(const DVEventHandler&) = delete;
    virtual ~DVEventHandler();

    // identity and window
    virtual void SetWindow(WINDOW win);
    virtual WINDOW GetWindow();
    virtual void SetClosePending(int flag);
    virtual int IsClosePending();
    virtual const char* GetName();
    virtual int WantsFocus();
    virtual DVWindow* GetViewWindow();
    virtual long AfterEvent(EVENT* ev, long result);

    // entries of the toolkit events
    virtual long Char(int16_t ch, int16_t shift, int16_t control);
    virtual long Close();
    virtual long Control(int16_t id, CONTROL_INFO info);
    virtual long Create();
    virtual long Destroy();
    virtual long Focus(int16_t active);
    virtual long Font(FONT font, int32_t part);
    virtual long HScroll(int32_t what, int16_t pos);
    virtual long Command(int16_t tag, int16_t shift, int16_t control);
    virtual long MouseDbl(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long MouseDown(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long MouseMove(PNT where);
    virtual long MouseUp(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long Quit(int16_t query);
    virtual long Size(int16_t height, int16_t width);
    virtual long Timer(int32_t id);
    virtual long Update(RCT rct);
    virtual long User(int32_t id, void* ptr);
    virtual long VScroll(int32_t what, int16_t pos);

    virtual long OnAfterEvent(EVENT* ev, long result);

    // hooks of the toolkit entries: 1 = not handled (climb to the parent)
    virtual long OnChar(int16_t ch, int16_t shift, int16_t control);
    virtual long OnClose();
    virtual long OnControl(int16_t id, CONTROL_INFO info);
    virtual long OnCreate();
    virtual long OnDestroy();
    virtual long OnFocus(int16_t active);
    virtual long OnFont(FONT font, int32_t part);
    virtual long OnHScroll(int32_t what, int16_t pos);
    virtual long OnCommand(int16_t tag, int16_t shift, int16_t control);
    virtual long OnMouseDbl(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long OnMouseDown(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long OnMouseMove(PNT where);
    virtual long OnMouseUp(PNT where, int16_t shift, int16_t control, int16_t button);
    virtual long OnQuit(int16_t query);
    virtual long OnSize(int16_t height, int16_t width);
    virtual long OnTimer(int32_t id);
    virtual long OnUpdate(RCT rct);
    virtual long OnUser(int32_t id, void* ptr);
    virtual long OnVScroll(int32_t what, int16_t pos);

    // framework entries
    virtual long WMouseDbl(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long WMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long WMouseMove(const DVWPoint& p);
    virtual long WMouseUp(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long WUpdate(const DVWRect& r);
    virtual long ParentSize();
    virtual long UpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled);
    virtual long UpdateUndoItem();
    virtual void ReadOnlyChanged(uint8_t readOnly);
    virtual long PenChange(DVPen pen, uint8_t part);
    virtual long BrushChange(DVBrush brush, uint8_t part);
    virtual long FontChange(DVFont font, uint8_t part);
    virtual long TextColorChange(COLOR color);
    virtual long BackColorChange(COLOR color);
    virtual long TextModeChange(int16_t mode);

    // their hooks
    virtual long OnWMouseDbl(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long OnWMouseDown(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long OnWMouseMove(const DVWPoint& p);
    virtual long OnWMouseUp(const DVWPoint& p, int16_t shift, int16_t control, int16_t button);
    virtual long OnWUpdate(const DVWRect& r);
    virtual long OnParentSize();
    virtual long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled);
    virtual long OnUpdateUndoItem();
    virtual void OnReadOnlyChanged(uint8_t readOnly);
    virtual long OnPenChange(DVPen pen, uint8_t part);
    virtual long OnBrushChange(DVBrush brush, uint8_t part);
    virtual long OnFontChange(DVFont font, uint8_t part);
    virtual long OnTextColorChange(COLOR color);
    virtual long OnBackColorChange(COLOR color);
    virtual long OnTextModeChange(int16_t mode);

    // closing, focus and history notifications
    virtual int32_t CloseWindow();
    virtual int CanReleaseFocus();
    virtual void ChildAdded(DVEventHandler* child);
    virtual void ChildRemoved(DVEventHandler* child);
    virtual void CommandFinished(DVCommand* command);
    virtual void HistoryChanged();
    virtual void ClearHistory();

    // tree
    void AddChild(DVEventHandler* child);
    void RemoveChild(DVEventHandler* child);
    DVEventHandler* GetParent() const { return aZZpDVEhTree; }
    DVTopLevelWindow* GetTopLevelWindow() const { return TopLevelWindow; }
    DVCommand* GetTopCommand() const { return TopCommand; }
    DVEventHandler* GetFocusHandler() const;
    DVEventHandler* GetDocument() const;
    int CountChildren() const;
    int CountViews() const;
    // Children oldest first; null after the last. The next one is read before a child is returned,
    // so the returned child may be detached meanwhile.
    DVEventHandler* FirstChild() const;
    DVEventHandler* NextChild(DVEventHandler* child) const;
    void DumpTree(int indent);

    // command history
    void PushCommand(DVCommand* command);
    DVCommand* PopCommand();
    long PostCommand(DVCommand* command);
    int DeleteTopCommand();
    int RemoveTopCommand();
    void DeleteAllCommands();
    void ClearFocusHistory();

    // controls of the handler's window (nothing, 0 or -1 when the control is missing)
    WINDOW GetCtl(int id);
    void EnableCtl(int id, int enable);
    void EnableCtls(int first, int last, int enable);
    void ShowCtl(int id, int show);
    void ShowCtls(int first, int last, int show);
    void RaiseCtl(int id);
    void SetCtlTitle(int id, const char* text);
    char* GetCtlTitle(int id, char* buffer, int length);
    void SetCtlTextSel(int id, int first, int last);
    void CheckCtls(int check, int first, int last);
    void ToggleCtlCheck(int id);
    int IsCtlChecked(int id);
    void SetCtlChecksFromBits(uint32_t bits, int first, int last);
    uint32_t GetCtlChecksAsBits(int first, int last);
    void CheckRadioCtl(int id, int first, int last);
    int GetCheckedRadio(int first, int last);
    int ListAdd(int id, const char* text, int position);
    int ListAddPrompt(int id, const char* prompt, int position);
    int ListClear(int id);
    int ListRemoveSel(int id);
    int ListEditSel(int id, const char* prompt, int viewOnly);
    int ListSetContents(int id, SLIST list);
    int ListCount(int id);
    char* ListGetFirstSel(int id, char* buffer, int length);
    char* ListGetElt(int id, int index, char* buffer, int length);
    int ListCountSel(int id);
    int ListGetSelIndex(int id);
    SLIST ListGetAll(int id);
    SLIST ListGetSel(int id);
    int ListIsSel(int id, int index);
    int ListReplaceSel(int id, const char* text);
    void ListSetSel(int id, int index, int select);

private:
    long Forward(long hookResult, long (DVEventHandler::*entry)());
};

// The event-handler tree.
inline ZZtree<DVEventHandler, &DVEventHandler::aZZsDVEhTree, &DVEventHandler::aZZcDVEhTree,
              &DVEventHandler::aZZpDVEhTree>
    DVEhTree{"DVEhTree"};

// The application object (set by the application's constructor).
extern DVEventHandler* gApp;
DVEventHandler* GetApp();

// Modifier and button state of the last dispatched key, command or mouse event.
extern int16_t gEventShift;
extern int16_t gEventControl;
// Whether the last key event named a key (a K_ code), not a character: a character's code point
// may equal a key code (U+0131 is K_PREV).
extern int16_t gEventVirtualKey;
enum { kMouseButtons = 8 };
extern int16_t gButtonDown[kMouseButtons];
// Number of E_UPDATE dispatches in progress.
extern int32_t gUpdateDepth;
extern DVDispatchGuard* gDispatchGuards;

// The event printer's settings (section "EvntPntr"), which the application reads at start-up and
// keeps as the user changes them.
struct DVEvntPntrSettingsRec {
    uint8_t disabled;           // 1 while the printer is off (1 at program start)
    uint8_t exitMsgDisabled;    // 1 while lines after dispatch are suppressed (1 at program start)
    int32_t mask;               // bit k prints event kind k; every kind but E_MOUSE_MOVE and E_TIMER
};
extern DVEvntPntrSettingsRec DVEvntPntrSettings;

// The event printer, which the dispatcher tells of each event before its handler runs (entering 1,
// result 0) and after it, with DVEvntPntrSettings: the console's, filled in at start-up. Null:
// no event is printed, and once the printer is turned on the console says, once, that the hook is
// empty. The setter answers the printer it replaces.
using DVEventPrinter = void (*)(const DVEvntPntrSettingsRec& settings, DVEventHandler* handler,
                                const EVENT* ev, int entering, long result);
DVEventPrinter SetEventPrinter(DVEventPrinter print);

// The toolkit's event callback for every window, dialog and the application.
long DispatchEvent(WINDOW win, EVENT* ev);
// Marks every guard that holds handler dead.
void KillHandler(DVEventHandler* handler);
