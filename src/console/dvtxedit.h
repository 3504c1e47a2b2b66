// DVTextEditor: the text area of the console window and of every text-file window.
//
// The editor wraps one toolkit text edit that fills the client area of its window and adds what
// the text edit lacks: settings kept per kind in the configuration ("Console" or "Editor"), scroll
// bars driven from the text edit's scroll notifications, reading and writing text files with a
// chosen line end, line input for the console, and a queue that holds output produced while a
// window is being repainted.
//
// The editor is no event handler of the framework. Its window forwards every event it has handled
// to HandleEvent; the editor reacts and then hands the event to the text edit. Through its port
// base the console's editor is the program's console, error sink and line input.
//
// What must stay true:
//  - Every operation that talks to the text edit does nothing (answers 0 or null) while TxEdit is
//    -1, that is before the window's E_CREATE and after its E_DESTROY.
//  - Output is never added to the text edit while an E_UPDATE is being dispatched (the framework's
//    gUpdateDepth): it waits in Pending, oldest first, and is appended after the next event that
//    is not part of an update, or before the next output, in the order it was produced.
//  - One paragraph of the text edit is one line of the file, of any length.
//  - FileType is always 0, 1 or 2.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "platform/toolkit/toolkit.h"

class DVDocument;
class DVWindow;
struct DVFont;

// The line ends of text files (LineEnd, FileTypeOfSetting, EditorFileType) are the configuration's
// (foundation/config.h): the code generator reads the same setting.
// "Editor"/"MacFileType" (default "TEXT"): the type that text documents give the file dialogs and
// the code generator gives its output files. Owned by the configuration.
const char* EditorMacFileType();

// ---- the queue of deferred output -----------------------------------------------------------
// One deferred text on the ring DVStringQ; the ring's handle is the newest element.
class DVStringOnList {
public:
    ZZ_PERSISTENT(DVStringOnList, 8)
    ZZ_STATIC_TYPE(DVStringOnList)
    static void ZZparts(ZZpartRecorder&, const DVStringOnList*) {}
    static void ZZfields(ZZfieldVisitor&, DVStringOnList&) {}
    explicit DVStringOnList(ZZregTag) { ZZrecordLayout(this); }

    DVStringOnList* aZZfDVStringQ;   // the ring of deferred texts
    static constexpr auto ZZfirstPtr = &DVStringOnList::aZZfDVStringQ;
    char* String;                     // a heap copy of the text; null when none could be made

    // Copies text (20001 pending when no memory: the element then holds no text).
    explicit DVStringOnList(const char* text);
    DVStringOnList(const DVStringOnList&) = delete;
    DVStringOnList& operator=(const DVStringOnList&) = delete;
    ~DVStringOnList();
};

inline ZZring<DVStringOnList, &DVStringOnList::aZZfDVStringQ> DVStringQ{"DVStringQ"};

// Registers DVStringOnList with the persistence runtime.
void RegisterConsoleClasses();

// ---- the editor -----------------------------------------------------------------------------

// Selection kept across toolkit calls: paragraphs, lines within them, characters within the lines.
struct DVEditorSel {
    T_PNUM firstPar = 0, lastPar = 0;
    T_LNUM firstLine = 0, lastLine = 0;
    T_CNUM firstChar = 0, lastChar = 0;
};

// A selection kept across a new layout of the lines: paragraphs, and places (characters from the
// paragraph's start) within them, which the lines wrapping anew leave as they were.
struct DVEditorPlaces {
    int firstPar = 0, firstOff = 0, lastPar = 0, lastOff = 0;
};

class DVTextEditor : public DVConsoleIO {
public:
    // Attribute bits the editor itself sets; the rest belong to the text edit.
    enum : uint32_t {
        kAttrWrap = 0x02,
        kAttrAutoHScroll = 0x08,
        kAttrOverType = 0x2000,
        kDefaultAttributes = 0x1C,
    };

    DVTextEditor() = default;
    ~DVTextEditor() override;
    DVTextEditor(const DVTextEditor&) = delete;
    DVTextEditor& operator=(const DVTextEditor&) = delete;

    // ---- the port
    int PutString(const char* text) override;
    int Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int PutLine(const char* text) override;
    int PutChar(int ch) override;
    int Scanf(const char* format, ...) override;
    // Waits, with the user interface running, until Enter completes a line in this console, and
    // copies that paragraph into buffer (at most size - 1 characters). Answers null, with buffer
    // empty, when the editor's window goes or nothing more will come (the run ended).
    const char* GetLine(char* buffer, unsigned size) override;
    int GetChar() override;

    // ---- events (forwarded by the window after it handled them)
    long HandleEvent(EVENT* ev);
    virtual long OnCreate();
    virtual long OnDestroy();
    virtual long OnFocus(int16_t) { return 0; }
    virtual long OnSize(int16_t height, int16_t width);
    virtual long OnUpdate(RCT) { return 0; }
    virtual long OnClose() { return 0; }
    virtual long OnMouseDown(PNT, int16_t, int16_t, int16_t) { return 0; }
    virtual long OnMouseUp(PNT, int16_t, int16_t, int16_t) { return 0; }
    virtual long OnMouseDbl(PNT, int16_t, int16_t, int16_t) { return 0; }
    virtual long OnMouseMove(PNT, int16_t, int16_t, int16_t) { return 0; }
    virtual long OnChar(int16_t ch, int16_t shift, int16_t control);
    // Whether the key of the E_CHAR being handled changes the text (moving the caret does not).
    bool KeyEditsText(int16_t ch, int16_t control) const;
    virtual long OnCommand(int16_t tag, int16_t shift, int16_t control);
    virtual long OnHScroll(int32_t what, int16_t pos);
    virtual long OnVScroll(int32_t what, int16_t pos);
    virtual long OnFont(FONT, int32_t) { return 0; }
    virtual long OnControl(int16_t, CONTROL_INFO) { return 0; }
    virtual long OnTimer(int32_t) { return 0; }
    virtual long OnQuit(int16_t) { return 0; }
    virtual long OnUser(int32_t, void*) { return 0; }
    virtual long OnOtherEvent(EVENT*) { return 0; }
    virtual long AfterEvent(EVENT* ev, long result);

    // ---- files (each answers the pending code)
    // Appends every line of the file as a paragraph; CR LF, CR and LF all end a line, and a Ctrl-Z
    // that ends the file is dropped. The caller empties the editor first.
    int32_t ReadText(FILE* file);
    // Writes every paragraph whole, each followed by LineEnd(FileType).
    int32_t WriteText(FILE* file);

    // ---- settings: written into the user's configuration, then applied. A failed write is
    // reported and cleared, and nothing is applied (false).
    bool SetWrap(bool on);
    bool SetOverType(bool on);
    // Refuses a value that names no file type (false, nothing written).
    bool SetFileType(uint8_t type);
    bool SetTextColor(COLOR color);
    bool SetBgndColor(COLOR color);
    bool SetFontFamily(int32_t family);
    bool SetFontStyle(int32_t style);
    bool SetFontSize(int32_t size);
    const char* SectionName() const { return IsFileEditor ? "Editor" : "Console"; }
    void LoadSettings();

    // ---- what windows, documents and printing use
    void SetWindow(DVWindow* window) { Window = window; }
    void SetDocument(DVDocument* document) { Document = document; }
    DVWindow* GetWindow() const { return Window; }
    DVDocument* GetDocument() const { return Document; }
    bool GetIsFileEditor() const { return IsFileEditor; }
    void SetFileEditor(bool on) { IsFileEditor = on; }
    uint8_t GetFileType() const { return FileType; }
    uint32_t GetAttributes();
    void GetFont(DVFont* font) const;
    COLOR GetTextColor() const { return TextColor; }
    COLOR GetBackColor() const { return BackColor; }
    TXEDIT GetTxEdit() const { return TxEdit; }
    void SelectAll();
    int GetParCount();
    // The paragraph's text, its wrapped lines joined, cut before the first line that would not
    // fit in size - 1 characters. Null without a text edit.
    char* GetParText(int par, char* buffer, unsigned size);
    // The whole paragraph, of any length.
    bool GetParString(int par, std::string* out);
    void Clear();
    void Suspend();
    void Resume();
    // Whether a line was entered and not yet taken.
    bool IsLineReady() const { return LineReady; }
    int PendingCount() const;

    // ---- scrolling state (pixels horizontally, lines vertically)
    struct ScrollState {
        int16_t charWidth, hOrigin, hMax, hPage, lineHeight;
        uint16_t vOrigin, vMax, vPage, lineCount;
    };
    ScrollState GetScrollState() const
    {
        return {CharWidth, HOrigin, HMax, HPage, LineHeight, VOrigin, VMax, VPage, LineCount};
    }
    // The text edit's scroll notification, for the editor attached to tx.
    static void ScrollCallback(TXEDIT tx, T_LNUM firstLine, T_LNUM numLines, uint16_t hOrigin);
    void ScrollChanged(T_LNUM firstLine, T_LNUM numLines, uint16_t hOrigin);

protected:
    // Output
    int AppendText(const char* text);
    int AppendTextHere(const char* text);   // AppendText's work, failures left pending
    bool AppendToPar(int par, const char* text, size_t len);
    bool InsertPar(int par, const char* text, size_t len);
    void QueuePending(const char* text);
    void FlushPending();
    void ClearPending();

    // Caret and selection
    void GetSelection(DVEditorSel* sel);
    void SetSelection(const DVEditorSel& sel);
    void KeepSelection(DVEditorPlaces* places);
    void RestoreSelection(const DVEditorPlaces& places);
    void CaretToParEnd(int par);
    void CaretToEnd();

    // Settings
    bool WriteSetting(const char* key, int32_t value, int reportLine);
    void ApplyAttributes(uint32_t word);
    void ApplyColors();
    void ApplyFont();
    FONT MakeFont() const;
    void MeasureFont(FONT* font);

    // Scroll bars
    void RecomputeScroll();
    void UpdateHBar();
    void UpdateVBar();
    // Both bars shown anew from the view: after a change of what they are made of (the window's
    // size, the font, the wrap setting) that the text edit's notification does not tell.
    void RefreshBars();
    // Where a bar shows all there is, the text edit's view goes back to the text's start on
    // that axis (HSCROLL or VSCROLL).
    void ScrollTextEditHome(SCROLL_TYPE axis);
    void ResetHBar();
    void ResetVBar();

    DVWindow* Window = nullptr;
    DVDocument* Document = nullptr;
    WINDOW XvtWin = nullptr;
    TXEDIT TxEdit = -1;
    uint32_t Attributes = kDefaultAttributes;
    int32_t FontFamily = 8, FontStyle = 8, FontSize = 12;
    COLOR TextColor = 0x07000000u, BackColor = 0x0BFFFFFFu, BackColor2 = 0x0BFFFFFFu;
    bool IsFileEditor = false;
    bool LiveThumb = true;
    int16_t MaxLineChars = 1024;
    int16_t HLineChars = 10;
    uint8_t FileType = 0;
    bool HasHBar = false, HasVBar = false;
    int16_t CharWidth = 8;
    int16_t HOrigin = 0, HMax = 100, HPage = 500, LineHeight = 20;
    uint16_t VOrigin = 0, VMax = 0, VPage = 10, LineCount = 0;
    const char* ScanPos = nullptr;
    bool LineReady = false;
    uint16_t InputPar = 0;
    bool SkipTxEvent = false;
    // Whether the E_CHAR being handled is a key code (virtual_key) rather than a character.
    bool charIsKey_ = false;
    DVStringOnList* Pending = nullptr;
    bool Flushing = false;

private:
    // A GetLine in progress: told when the editor is destroyed under it.
    struct LineWait {
        LineWait* outer;
        bool gone;
    };
    LineWait* waits_ = nullptr;
};
