// DVTopLevelWindow: a window with a menu bar; a document's main window and the base of the
// application object. It keeps the focus handler (the view that receives keys, commands and
// attribute choices), routes menu updates and the Undo item through it, shows the current
// attributes as check marks in the standard attribute menus and turns a choice there into a change
// request to the focused view, closes and destroys with its document, and cascades new windows.
#pragma once

#include <cstdint>

#include "framework/shptool.h"
#include "framework/window.h"

// Menu tags of the framework.
enum : int16_t {
    kCloseItemTag = 32003,
    kUndoItemTag = 32026,
    kSelectAllItemTag = 32031,   // Edit > Select All: the console's and editor's text, a list's items
    kFontMenuTag = 20001,
    kStyleMenuTag = 20006,
    kObjectMenuTag = 20030,
    kPenWidthMenuTag = 20034,
    kPenPatternMenuTag = 20045,
    kPenStyleMenuTag = 20048,
    kPenColorMenuTag = 20052,
    kFillPatternMenuTag = 20064,
    kFillColorMenuTag = 20073,
    kBackColorMenuTag = 20085,
    kTextMenuTag = 20102,
    kTextColorMenuTag = 20105,
};
extern const char* const kUndoItemTitle;   // "~Undo\tCtrl+Z"

// What a top-level window asks of the document that owns it (its parent handler). The document
// class implements it beside DVEventHandler; a parent that does not is no document.
class DVDocumentHooks {
public:
    virtual ~DVDocumentHooks() = default;
    virtual int CanClose() = 0;                       // 1: the document agrees to close
    virtual int32_t FreeData() = 0;                   // answers the pending code
    virtual char* GetTitle(char* buffer, int size) = 0;
    // What undoable commands ask of their document: they count done and undone changes, and
    // their Undo item is disabled on a read-only document.
    virtual void IncrementChangeCount() {}
    virtual void DecrementChangeCount() {}
    virtual int IsReadOnly() const { return 0; }
};

class DVTopLevelWindow : public DVWindow {
public:
    DVEventHandler* FocusHandler;   // not owned; starts as the window itself
    DVDrawTools CurAttrs;           // the attributes last shown in the menus

    DVTopLevelWindow();

    // events
    long Close() override;
    long Create() override;
    long Destroy() override;
    // The pane that holds the window's focus (its focus handler) gains the focus with the window.
    long Focus(int16_t active) override;
    long Command(int16_t tag, int16_t shift, int16_t control) override;
    void GetCreateRect(RCT& r) override;
    virtual int SetFocusHandler(DVEventHandler* h);

    // menus (nothing while the toolkit window does not exist)
    void CheckMenuItem(int tag, bool on);
    void EnableMenuItem(int tag, bool on);
    void CheckMenuItems(int first, int last, bool on);
    void CheckMenuRadio(int tag, int first, int last);
    void SetMenuItemTitle(int tag, const char* text);
    void UpdateMenu();

    // command target, menu state and the Undo item
    DVEventHandler* GetCommandTarget();
    void UpdateMenusFor(bool enable);
    void RefreshUndoItem();
    // "~Undo <name>\tCtrl+Z" or "~Redo <name>\tCtrl+Z", built in a 256-byte buffer: a longer name
    // is cut to fit, never written past the buffer.
    void SetUndoItemTitle(bool redo, const char* name);
    void UpdateTitle();

    // attribute check marks (-1: no common value, not stored)
    void ShowAttributes(const DVDrawTools& t);
    void ShowPen(const DVPen& pen);
    void ShowBrush(const DVBrush& brush);
    void ShowFont(const DVFont& font);
    void ShowPenWidth(int32_t width);
    void ShowPenPattern(int32_t pattern);
    void ShowPenStyle(int32_t style);
    void ShowPenColor(COLOR color);
    void ShowFillPattern(int32_t pattern);
    void ShowFillColor(COLOR color);
    void ShowBackColor(COLOR color);
    void ShowTextMode(int32_t opaque);
    void ShowTextColor(COLOR color);
    void ShowFontFamily(int32_t family);
    void ShowFontStyle(int32_t style);
    void ShowFontSize(int32_t size);
    void ClearAttributes();

    // Test and start-up hook: the shared cascade position.
    static void ResetCascade();

private:
    bool passingFocus_ = false;   // Focus is passing the focus on to the focus handler
};

// Formats an Undo item title into buf (size bytes, at least 1); the name is cut so that the whole
// title fits.
void FormatUndoItemTitle(char* buf, size_t size, bool redo, const char* name);
