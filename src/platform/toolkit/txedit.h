// XvtTextEdit: the model behind a TXEDIT handle (the xvt_tx_ calls in txedit.cpp forward to it).
//
// The text is a list of at most 0xFFFF paragraphs of UTF-8 text. Each paragraph is laid out as
// lines: one line when TX_WRAP is clear, else broken at the margin after the last blank that fits
// (a word too long for a line is broken between characters). What must stay true:
//  - The lines of a paragraph partition it: joined, they give the paragraph back exactly, blanks
//    included (a blank at a break stays at the end of the earlier line). A paragraph always has at
//    least one line, an empty paragraph one empty line.
//  - A position is (paragraph, byte offset in the paragraph), always at the start of a character
//    (platform/os/utf8.h): the caret moves, deletes, selects and breaks lines by whole characters,
//    and positions given from outside are moved back to the start of the character they fall in.
//    An offset on a break belongs to the later line, so the position after the last character of
//    a wrapped line is the start of the next. Counts and lengths of the xvt_tx_ calls are bytes.
//  - A line narrower than the text area stands against its left edge, or centred in it (TX_CENTRE)
//    or against its right edge (TX_RIGHT); the caret, the selection and clicks follow the line.
//  - Widths are those of the edit's font at the window's resolution (see Measure); with the
//    canvas's fixed metrics every character is one cell wide and layout is exact.
//  - The view is (first visible line over the whole text, horizontal origin in pixels); the line
//    count and the characters are kept as running totals, so adding paragraphs one by one stays
//    linear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/toolkit.h"

class XvtCanvas;

struct XvtTxPos {
    int par = 0;
    int off = 0;
    auto operator<=>(const XvtTxPos&) const = default;
};

class XvtTextEdit {
public:
    // --- construction
    XvtTextEdit(TXEDIT id, WINDOW win, const RCT& rect, uint32_t attrs, const FONT& font, int margin,
                int limit);
    ~XvtTextEdit();
    XvtTextEdit(const XvtTextEdit&) = delete;
    XvtTextEdit& operator=(const XvtTextEdit&) = delete;
    TXEDIT Id() const { return id_; }
    WINDOW Win() const { return win_; }

    // --- settings
    void SetFont(const FONT& font);
    void SetAttrs(uint32_t attrs);
    uint32_t Attrs() const { return attrs_; }
    void SetColors(COLOR text, COLOR frame, COLOR back);
    void SetMargin(int margin);
    // New rectangle; the area it leaves is invalidated so the window draws it again.
    void Move(const RCT& rect);
    const RCT& Rect() const { return rect_; }
    void SetData(void* data) { data_ = data; }
    void* Data() const { return data_; }
    void SetScrollCallback(TX_SCROLL_CALLBACK cb) { callback_ = cb; }
    void SetChangeCallback(XVTP_TX_CHANGE_CALLBACK cb) { changed_ = cb; }
    void Suspend() { ++suspended_; }
    void Resume();
    bool Suspended() const { return suspended_ > 0; }
    void SetActive(bool on);
    bool Active() const { return active_; }

    // --- text
    bool AddPar(int par, const char* text);
    bool Append(int par, const char* text);
    void Clear();
    void Reset();
    int NumPars() const { return int(pars_.size()); }
    int NumParLines(int par) const;
    int NumChars(int par, int line) const;
    // The line's text, or false when there is no such line.
    bool LineText(int par, int line, std::string* out) const;
    // The paragraph that holds the caret.
    const std::string& CaretParagraph() const { return pars_[size_t(caret_.par)].text; }
    // The lines that show whole in the text area and in visible (the window's part that shows),
    // one after the other, each ended by a line feed and cut to the characters that show whole.
    std::string LinesInView(const RCT& visible);
    // The width of the widest line as drawn.
    int TextWidth();
    std::string& LockBuffer() { return lock_; }

    // --- selection
    void SetSel(int par1, int line1, int ch1, int par2, int line2, int ch2);
    void GetSel(int* par1, int* line1, int* ch1, int* par2, int* line2, int* ch2) const;

    // --- scrolling
    int FirstLine() const { return top_; }
    int HOrigin() const { return h_; }
    // Scrolls to the first visible line and origin given (clamped to the text).
    void ScrollTo(int top, int h);
    // Whether the edit scrolled its pixels and waits for the update that draws what they uncovered.
    bool WaitsForScrollUpdate() const { return scrolled_ && suspended_ == 0; }

    // --- events
    // ch is a K_ code when virtualKey is set, else a character's code point.
    bool Key(int ch, bool virtualKey, bool shift, bool control);
    bool MouseDown(PNT where, bool shift, bool dbl);
    bool MouseMove(PNT where);
    bool MouseUp(PNT where);
    bool Command(MENU_TAG tag);
    // Draws the whole edit (within the window's update area while one is delivered).
    void Paint() { PaintLines(0, 0, true); }
    // The text area: the rectangle, 4 pixels in on every side when framed.
    RCT TextArea() const;
    // Where the caret is, in the window's coordinates (a line-high rectangle one pixel wide), or
    // false when it is out of view.
    bool CaretRect(RCT* r);

private:
    struct Par {
        std::string text;
        std::vector<int> starts;   // offset where each line begins; starts[0] == 0
    };
    // Widths in the edit's font, on a canvas of the edit's own at the window's resolution (so the
    // window's font is not switched back and forth). Layout sums character advances, each measured
    // once (shaping every candidate line would make loading a long file slow); kerning makes a
    // drawn line differ from that sum by a few pixels, mostly narrower. Places within a line
    // (caret, selection, clicks) are shaped as drawn. With fixed metrics both are exact.
    class Measure {
    public:
        explicit Measure(XvtTextEdit& e) : e_(e) {}
        // The advance of the character that starts at s[at].
        int Advance(const std::string& s, int at) const;
        int Exact(const std::string& s, int from, int to) const;

    private:
        XvtTextEdit& e_;
    };

    int WrapWidth() const;
    void Relayout(int par, Measure& m);
    void RelayoutAll();
    void UpdateMetrics();
    int LineOf(XvtTxPos p) const;
    int LineEnd(int par, int line) const;
    int GlobalLine(XvtTxPos p) const;
    bool FromGlobal(int g, int* par, int* line) const;
    XvtTxPos Clamp(int par, int line, int ch) const;
    // How far the line's first character stands from the text area's left edge (before the view's
    // origin): 0 but for a line narrower than the area of an edit that centres or right-aligns.
    int Indent(int par, int line, Measure& m) const;
    // From the text area's left edge, before the view's origin (its line's indent counted); and
    // back from there to the nearest place on the line.
    int XOf(XvtTxPos p, Measure& m) const;
    // What shows whole of the line between left and right when it starts at x0 (LinesInView).
    std::string ShownOf(int par, int line, int x0, int left, int right, Measure& m) const;
    int OffsetAtX(int par, int line, int x, Measure& m) const;
    XvtTxPos PosAt(PNT where);
    int VisibleLines() const;

    bool HasSelection() const { return anchor_ != caret_; }
    XvtTxPos SelFirst() const { return std::min(anchor_, caret_); }
    XvtTxPos SelLast() const { return std::max(anchor_, caret_); }
    std::string Extract(XvtTxPos a, XvtTxPos b) const;
    void Delete(XvtTxPos a, XvtTxPos b);
    XvtTxPos Insert(XvtTxPos p, const std::string& text);   // '\n' separates paragraphs
    bool ReplaceSelection(const std::string& text);
    void MoveCaret(XvtTxPos p, bool extend);
    XvtTxPos Vertical(int lines);

    // What a change may have touched: the selection's paragraphs, the line count, the view.
    struct Snapshot {
        int firstPar, lastPar, pars;
        long lines;
    };
    Snapshot Snap() const { return Snapshot{SelFirst().par, SelLast().par, NumPars(), totalLines_}; }
    // Types the character c over the selection (false when it is not one to type).
    bool TypeChar(char32_t c, bool control, const Snapshot& before);

    void FollowCaret();
    void Changed();   // draws (unless suspended) and tells the scroll callback
    // As Changed, but when the view stayed, draws only the lines of the paragraphs the selection
    // covered before and covers now and of changedPar (and all below when the line count changed).
    void ChangedSince(const Snapshot& before, int changedPar = -1);
    // Draws the lines whose numbers over the whole text lie in [g0, g1); full: the whole edit.
    void PaintLines(int g0, int g1, bool full);
    void Redraw();
    void Notify();
    void ClampView();

    TXEDIT id_;
    WINDOW win_;
    RCT rect_;
    uint32_t attrs_;
    FONT font_;
    int margin_;
    int limit_;
    COLOR text_ = COLOR_BLACK, frame_ = COLOR_BLACK, back_ = COLOR_WHITE;

    std::vector<Par> pars_;
    long totalLines_ = 0;
    long totalChars_ = 0;
    XvtTxPos anchor_, caret_;
    int goalX_ = -1;   // horizontal place kept while moving up and down
    int top_ = 0, h_ = 0;
    int paintedTop_ = -1, paintedH_ = -1;   // the view last drawn (-1: nothing drawn yet)
    int lineH_ = 1, ascent_ = 0;

    std::unique_ptr<XvtCanvas> measure_;
    int advance_[256];   // by byte, for ASCII and lone bytes; -1 until measured
    std::unordered_map<char32_t, int> wideAdvance_;   // by code point + 0x100
    // What LinesInView found of each line of the view it was last asked for, by the line's text,
    // and where the caret stood across its line (CaretRect), by the text before it on that line:
    // both are asked again and again while the text stays (the display's caret, a test's probe at
    // each tick), and measured anew only for a line that changed. Forgotten with the font.
    struct ShownLine {
        int x0, left, right;   // where the line starts across, and the part across that shows
        std::string shown;     // the characters that show whole
    };
    std::unordered_map<std::string, ShownLine> shownLines_;
    std::string caretBefore_;
    int caretX_ = -1;   // -1: not measured
    int suspended_ = 0;
    bool active_ = false;
    bool dragging_ = false;
    bool scrolled_ = false;
    void* data_ = nullptr;
    TX_SCROLL_CALLBACK callback_ = nullptr;
    XVTP_TX_CHANGE_CALLBACK changed_ = nullptr;
    bool telling_ = false;   // the change callback runs
    long sentTop_ = 0, sentLines_ = 0, sentH_ = 0;
    std::string lock_;
};
