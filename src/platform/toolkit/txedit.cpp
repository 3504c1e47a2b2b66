// Text edits: the model (XvtTextEdit) and the xvt_tx_ calls that name one by its handle.
//
// Drawing: a change is painted at once into the window's raster (unless the edit is suspended) and
// the display driver told. Scrolling moves the pixels of the text area and invalidates what they
// uncover; the window's next E_UPDATE, handed to xvt_R3FNT_tx_event, paints it, and while that
// update is delivered xvt_tx_is_scroll_update tells the window it need not draw it too.
#include "platform/toolkit/txedit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/window.h"

namespace {

// The edit that a handle names (see the handles' registry at the end); null for none.
XvtTextEdit* Find(TXEDIT tx);

// AddPar refuses a paragraph once the edit holds this many, and ReplaceSelection beeps rather than
// let an insertion's breaks reach past it.
constexpr int kMaxPars = 0xFFFF;      // paragraph numbers are 16-bit
constexpr int kBorderInset = 4;       // a framed edit's text sits this far inside its rectangle
// ClampView keeps the horizontal origin h_ between 0 and this, so that xvt_tx_get_origin can hand
// it out as an int16_t.
constexpr int kMaxOrigin = 0x7FFF;    // device coordinates are 16-bit

// Builds a canvas rectangle from an RCT whose edges may be reversed, taking the smaller of each
// pair as left or top: left 50 and right 10 give left 10 and right 50.
XvtCanvasRect ToCanvas(const RCT& r)
{
    return XvtCanvasRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                         std::max(r.top, r.bottom)};
}

XvtCanvasFont ToCanvasFont(const FONT& f) { return XvtCanvasFont{f.family, int(f.style), f.size}; }

// Edges count as inside. xvt_tx_is_scroll_update uses this to ask whether a window's update
// rectangle lies wholly in an edit's text area.
bool Contains(const RCT& outer, const RCT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Only space and tab count as blanks, for wrapping and for a double click's word. Paragraphs hold
// no line breaks, so none is ever tested here.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the lines of s begin when it wraps at w pixels, advance(i) being the width of the character
// that starts at s[i]: after the last blank that fits, the blanks after a fitting word hanging at the
// end of its line; a word too long for a line is broken between characters, each line holding one
// at least.
template <class Advance>
std::vector<int> WrapStarts(const std::string& s, int w, Advance advance)
{
    // The first line starts at 0 whatever the text, so an empty paragraph still has one line and
    // starts is never empty.
    std::vector<int> starts(1, 0);
    const int n = int(s.size());
    // Where each character starts (and the end), and the width of the text before each.
    std::vector<int> at;
    std::vector<int> x;
    // at gets one entry per character plus one for the end (n), and x the summed advances before
    // each. For "ab cd" with every advance 10: at is 0..5 and x is 0,10,20,30,40,50.
    for (int i = 0, sum = 0;; i = int(Utf8Next(s.data(), s.size(), size_t(i)))) {
        at.push_back(i);
        x.push_back(sum);
        if (i >= n)
            break;
        sum += advance(i);
    }
    // The number of characters. at[chars] is the end of the text and x[chars] the whole width.
    const int chars = int(at.size()) - 1;
    int i = 0;   // the character the line starts with
    // A new line is needed only while the text from i on is wider than w. Tracing "ab cd" at w 30:
    // 50 > 30, so one break is sought. After it the remaining 20 fits and the loop ends.
    while (x[size_t(chars)] - x[size_t(i)] > w) {
        // j: the most characters from i that fit, at least one.
        int j = int(std::upper_bound(x.begin() + i + 1, x.end(), x[size_t(i)] + w) - x.begin()) - 1;
        // Even a line narrower than one character takes that character, so i always moves on and a
        // zero or negative w still ends.
        j = std::max(j, i + 1);
        int brk = j;
        // When the first character that does not fit is a blank, the break goes after the whole
        // run of blanks. "abc  de" at w 30 breaks before 'd', leaving "abc  " with its blanks
        // hanging.
        if (IsBlank(s[size_t(at[size_t(j)])])) {
            // Blanks after a fitting word hang at the end of its line.
            while (brk < chars && IsBlank(s[size_t(at[size_t(brk)])]))
                ++brk;
        } else {
            // Otherwise the break goes back to the last blank after i. In "ab cd" that is the
            // blank at 2, so the line breaks at 3 and the lines are "ab " and "cd". With no blank
            // the word is cut at j.
            int k = j - 1;
            while (k > i && !IsBlank(s[size_t(at[size_t(k)])]))
                --k;
            if (k > i)
                brk = k + 1;
        }
        // If only blanks remain after the break, they hang on the current line and no empty line
        // is started.
        if (brk >= chars)
            break;
        starts.push_back(at[size_t(brk)]);
        i = brk;
    }
    return starts;
}

// The advance of the character that starts at s[at], measured on c: the one measure of the edit's
// layout and of xvtp_tx_wrap.
int CharAdvance(XvtCanvas& c, const std::string& s, int at)
{
    // The character is measured alone, from its first byte through its UTF-8 length, so each
    // advance is the width of a single character.
    return c.TextWidth(s.data() + at, int(Utf8CharLen(s.data(), s.size(), size_t(at))));
}

// What an advance is kept by: a lone byte by itself, a sequence by its code point + 0x100.
char32_t AdvanceKey(const std::string& s, int at)
{
    // Keys under 0x100 index the edit's advance_ array; adding 0x100 to a multi-byte character's
    // code point keeps it from meeting those keys. An e with acute, a two-byte sequence for
    // U+00E9, is kept under 0x1E9.
    return Utf8CharLen(s.data(), s.size(), size_t(at)) == 1 ? char32_t(static_cast<unsigned char>(s[size_t(at)]))
                                                            : Utf8CharAt(s.data(), s.size(), size_t(at)) + 0x100;
}

// The window's drawing state, restored when the edit has painted.
class ToolsGuard {
public:
    // Takes everything PaintLines changes when the guard is built, so the destructor restores it
    // on every way out of PaintLines, including the early return for an empty band.
    explicit ToolsGuard(XvtCanvas& c)
        : c_(c), pen_(c.Pen()), brush_(c.Brush()), mode_(c.DrawMode()), fore_(c.ForeColor()),
          back_(c.BackColor()), opaque_(c.OpaqueText()), font_(c.Font()), pos_(c.Pos()), clip_(c.GetClip())
    {
    }
    ~ToolsGuard()
    {
        c_.SetPen(pen_);
        c_.SetBrush(brush_);
        c_.SetDrawMode(mode_);
        c_.SetForeColor(fore_);
        c_.SetBackColor(back_);
        c_.SetOpaqueText(opaque_);
        c_.SetFont(font_);
        c_.SetPos(pos_);
        // GetClip answers the whole canvas when there is no clip: that stays "no clip", so that a
        // later resize is not clipped to the old size.
        if (clip_ == XvtCanvasRect{0, 0, c_.Width(), c_.Height()})
            c_.SetClip(nullptr);
        else
            c_.SetClip(&clip_);
    }
    ToolsGuard(const ToolsGuard&) = delete;
    ToolsGuard& operator=(const ToolsGuard&) = delete;

private:
    XvtCanvas& c_;
    XvtCanvasPen pen_;
    XvtCanvasBrush brush_;
    int mode_;
    uint32_t fore_, back_;
    bool opaque_;
    XvtCanvasFont font_;
    XvtCanvasPoint pos_;
    XvtCanvasRect clip_;
};

}  // namespace

// Measures bytes from..to as one run on the edit's own 1x1 measuring canvas, never the window's.
// An empty or reversed range measures 0. Positions and selections are placed with this, while
// wrapping uses the summed advances.
int XvtTextEdit::Measure::Exact(const std::string& s, int from, int to) const
{
    return to > from ? e_.measure_->TextWidth(s.data() + from, to - from) : 0;
}

// Per-character widths are cached on the edit: bytes in advance_, where -1 means not yet measured,
// and others in wideAdvance_. UpdateMetrics empties both when the font changes, so a cached width
// always belongs to the current font.
int XvtTextEdit::Measure::Advance(const std::string& s, int at) const
{
    const char32_t key = AdvanceKey(s, at);
    if (key < 0x100) {
        int& a = e_.advance_[key];
        if (a < 0)
            a = CharAdvance(*e_.measure_, s, at);
        return a;
    }
    auto it = e_.wideAdvance_.find(key);
    if (it != e_.wideAdvance_.end())
        return it->second;
    int a = CharAdvance(*e_.measure_, s, at);
    e_.wideAdvance_.emplace(key, a);
    return a;
}

// ---------------------------------------------------------------------------------------------
// Construction and settings

XvtTextEdit::XvtTextEdit(TXEDIT id, WINDOW win, const RCT& rect, uint32_t attrs, const FONT& font, int margin,
                         int limit)
    : id_(id), win_(win), rect_(rect), attrs_(attrs), font_(font), margin_(margin), limit_(std::max(0, limit))
{
    // A measuring canvas at the window's resolution, or 96 when the window has no canvas. Layout
    // therefore never touches the window's drawing state.
    XvtCanvas* c = xvtp_canvas(win);
    measure_ = std::make_unique<XvtCanvas>(1, 1, c != nullptr ? c->DpiH() : 96, c != nullptr ? c->DpiV() : 96);
    // lineH_ divides in VisibleLines, PosAt and ChangedSince, so the metrics must be set before
    // any of them runs.
    UpdateMetrics();
}

XvtTextEdit::~XvtTextEdit() = default;

void XvtTextEdit::UpdateMetrics()
{
    measure_->SetFont(ToCanvasFont(font_));
    std::fill(std::begin(advance_), std::end(advance_), -1);
    wideAdvance_.clear();
    // Cached shown lines and the caret's x were measured in the old font: emptying them and
    // setting caretX_ to -1 makes LinesInView and CaretRect measure again.
    shownLines_.clear();
    caretX_ = -1;
    XvtFontMetrics fm = measure_->GetFontMetrics();
    // At least 1, because lineH_ is used as a divisor. The line height is leading plus ascent plus
    // descent, and text is drawn at ascent_ below a row's top.
    lineH_ = std::max(1, fm.leading + fm.ascent + fm.descent);
    ascent_ = fm.ascent;
}

// The order matters: new metrics and empty caches first, then the wrap recomputed with the new
// advances, then the repaint and notification.
void XvtTextEdit::SetFont(const FONT& font)
{
    font_ = font;
    UpdateMetrics();
    RelayoutAll();
    Changed();
}

// Wrapping, alignment and the border inset all depend on the attributes, so the layout is redone
// before the full repaint.
void XvtTextEdit::SetAttrs(uint32_t attrs)
{
    attrs_ = attrs;
    RelayoutAll();
    Changed();
}

void XvtTextEdit::SetColors(COLOR text, COLOR frame, COLOR back)
{
    text_ = text;
    frame_ = frame;
    back_ = back;
    Changed();
}

void XvtTextEdit::SetMargin(int margin)
{
    margin_ = margin;
    RelayoutAll();
    Changed();
}

// The old rectangle is invalidated only if it moved or changed size, so the window repaints what
// the edit no longer covers. The new one is painted by Changed.
void XvtTextEdit::Move(const RCT& rect)
{
    RCT old = rect_;
    rect_ = rect;
    if (old.left != rect.left || old.top != rect.top || old.right != rect.right || old.bottom != rect.bottom)
        xvt_dwin_invalidate_rect(win_, &old);
    RelayoutAll();
    Changed();
}

// Suspensions nest: each resume takes one off the count, and only the last one repaints. A resume
// with no suspension open does nothing.
void XvtTextEdit::Resume()
{
    if (suspended_ == 0)
        return;
    if (--suspended_ == 0)
        Redraw();
}

// Deactivating also ends a drag, so mouse moves reach an edit only while it is active. The repaint
// shows or hides the caret.
void XvtTextEdit::SetActive(bool on)
{
    if (active_ == on)
        return;
    active_ = on;
    dragging_ = false;
    Redraw();
}

// A framed edit's text area sits kBorderInset in on every side, with its far edges kept from
// crossing the near ones. A 6-pixel-wide framed rectangle at x 10 gets left 14 and right max(14,
// 12) = 14, an empty area.
RCT XvtTextEdit::TextArea() const
{
    XvtCanvasRect r = ToCanvas(rect_);
    if (attrs_ & TX_BORDER) {
        r.left += kBorderInset;
        r.top += kBorderInset;
        r.right = std::max(r.left, r.right - kBorderInset);
        r.bottom = std::max(r.top, r.bottom - kBorderInset);
    }
    // RCT is built top, left, bottom, right, unlike the canvas rectangle's left, top, right,
    // bottom.
    return RCT{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// Counts whole lines only: an area 50 high with lines of 16 shows 3. The result is at least 1,
// even for an area shorter than a line.
int XvtTextEdit::VisibleLines() const
{
    RCT t = TextArea();
    return std::max(1, (t.bottom - t.top) / lineH_);
}

// ---------------------------------------------------------------------------------------------
// Layout

int XvtTextEdit::WrapWidth() const
{
    // A positive margin sets the wrap width whatever the area's size; zero or a negative margin
    // wraps at the text area's width.
    if (margin_ > 0)
        return margin_;
    RCT t = TextArea();
    return t.right - t.left;
}

// Keeps totalLines_ equal to the sum of every paragraph's line count by adding the difference. A
// paragraph just inserted with an empty starts list adds all of its lines.
void XvtTextEdit::Relayout(int par, Measure& m)
{
    Par& p = pars_[size_t(par)];
    long before = long(p.starts.size());
    if (attrs_ & TX_WRAP)
        p.starts = WrapStarts(p.text, WrapWidth(), [&](int at) { return m.Advance(p.text, at); });
    else
        p.starts.assign(1, 0);
    totalLines_ += long(p.starts.size()) - before;
}

int XvtTextEdit::Indent(int par, int line, Measure& m) const
{
    if ((attrs_ & (TX_CENTRE | TX_RIGHT)) == 0 || pars_.empty())
        return 0;
    const RCT t = TextArea();
    const Par& p = pars_[size_t(par)];
    const int room = (t.right - t.left) - m.Exact(p.text, p.starts[size_t(line)], LineEnd(par, line));
    if (room <= 0)
        return 0;
    return (attrs_ & TX_RIGHT) != 0 ? room : room / 2;
}

// The view's first line is kept as a text position (paragraph and start offset) across the
// relayout, then turned back into a line number. The same text therefore stays at the top even
// when earlier paragraphs gain or lose lines.
void XvtTextEdit::RelayoutAll()
{
    // The text at the top of the view stays there, whatever its line number becomes.
    XvtTxPos top{};
    int par = 0, line = 0;
    // With no text, or top_ past the last line, the view falls back to the start of the text.
    if (FromGlobal(top_, &par, &line))
        top = XvtTxPos{par, pars_[size_t(par)].starts[size_t(line)]};
    Measure m(*this);
    for (int i = 0; i < NumPars(); ++i)
        Relayout(i, m);
    if (!pars_.empty())
        top_ = GlobalLine(top);
}

int XvtTextEdit::LineOf(XvtTxPos p) const
{
    const std::vector<int>& st = pars_[size_t(p.par)].starts;
    return int(std::upper_bound(st.begin(), st.end(), p.off) - st.begin()) - 1;
}

// A line ends where the next one starts; the last line ends at the paragraph's end. This end
// includes any blanks hanging on the line.
int XvtTextEdit::LineEnd(int par, int line) const
{
    const Par& p = pars_[size_t(par)];
    return size_t(line) + 1 < p.starts.size() ? p.starts[size_t(line) + 1] : int(p.text.size());
}

// Counts the lines of every paragraph before p, then adds p's line within its paragraph. The
// shortcut above avoids that loop for long unwrapped texts.
int XvtTextEdit::GlobalLine(XvtTxPos p) const
{
    if (pars_.empty())
        return 0;
    // Every paragraph has a line at least: as many lines as paragraphs is one line each, and a
    // paragraph's number is its line's (a console or a text that does not wrap, however long).
    if (totalLines_ == long(pars_.size()))
        return p.par;
    long g = 0;
    for (int i = 0; i < p.par; ++i)
        g += long(pars_[size_t(i)].starts.size());
    return int(g + LineOf(p));
}

// The inverse of GlobalLine: it subtracts each paragraph's line count until g falls within one. It
// answers false, and leaves *par and *line untouched, for a negative g or one past the last line.
bool XvtTextEdit::FromGlobal(int g, int* par, int* line) const
{
    if (g < 0)
        return false;
    if (totalLines_ == long(pars_.size())) {
        if (g >= NumPars())
            return false;
        *par = g;
        *line = 0;
        return true;
    }
    for (int i = 0; i < NumPars(); ++i) {
        int n = int(pars_[size_t(i)].starts.size());
        if (g < n) {
            *par = i;
            *line = g;
            return true;
        }
        g -= n;
    }
    return false;
}

XvtTxPos XvtTextEdit::Clamp(int par, int line, int ch) const
{
    if (pars_.empty() || par < 0)
        return XvtTxPos{};
    if (par >= NumPars())
        return XvtTxPos{NumPars() - 1, int(pars_.back().text.size())};
    const Par& p = pars_[size_t(par)];
    if (line < 0)
        return XvtTxPos{par, 0};
    if (size_t(line) >= p.starts.size())
        return XvtTxPos{par, int(p.text.size())};
    int st = p.starts[size_t(line)];
    int off = st + std::clamp(ch, 0, LineEnd(par, line) - st);
    // An offset inside a multi-byte character moves back to that character's first byte, so
    // positions always sit on character boundaries.
    return XvtTxPos{par, int(Utf8Floor(p.text.data(), p.text.size(), size_t(off)))};
}

// The x is relative to the text area's left edge before horizontal scrolling: the indent plus the
// width of the line's text up to the position.
int XvtTextEdit::XOf(XvtTxPos p, Measure& m) const
{
    if (pars_.empty())
        return 0;
    const Par& pr = pars_[size_t(p.par)];
    const int line = LineOf(p);
    return Indent(p.par, line, m) + m.Exact(pr.text, pr.starts[size_t(line)], p.off);
}

// The nearest place to x on the line: x is made relative to the line's indent, the last place no
// wider than x is found by halves, then the next place is taken if it is closer.
int XvtTextEdit::OffsetAtX(int par, int line, int x, Measure& m) const
{
    const Par& p = pars_[size_t(par)];
    x -= Indent(par, line, m);
    const char* s = p.text.data();
    const size_t n = p.text.size();
    int st = p.starts[size_t(line)];
    int en = LineEnd(par, line);
    // The place after a wrapped line's last character is the next line's start: stop before it.
    int last = size_t(line) + 1 < p.starts.size() ? std::max(st, int(Utf8Prev(s, n, size_t(en)))) : en;
    if (x <= 0)
        return st;
    std::vector<int> at;   // the places from st to last, one per character
    for (int i = st;; i = int(Utf8Next(s, n, size_t(i)))) {
        at.push_back(i);
        if (i >= last)
            break;
    }
    size_t k = 0;
    // Place 0 is the line start, whose width 0 already fits a positive x, so the search starts at
    // place 1; with one place it does not run. With widths 0, 10, 20 and x 16 the search stops at
    // place 1, and 20 - 16 < 16 - 10 then picks place 2.
    for (size_t lo = 1, hi = at.size() - 1; lo <= hi && hi < at.size();) {
        size_t mid = lo + (hi - lo) / 2;
        if (m.Exact(p.text, st, at[mid]) <= x) {
            k = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (k + 1 < at.size() && m.Exact(p.text, st, at[k + 1]) - x < x - m.Exact(p.text, st, at[k]))
        ++k;
    return at[k];
}

// Rows are floored, so a point above the text area gets a negative row. With lines of 16, dy -1
// and -16 give row -1 and dy -17 gives row -2. The row is then held to the text's lines, so a
// point above or below picks the first or last line.
XvtTxPos XvtTextEdit::PosAt(PNT where)
{
    if (pars_.empty())
        return XvtTxPos{};
    RCT t = TextArea();
    int dy = where.v - t.top;
    int row = dy >= 0 ? dy / lineH_ : -1 - (-dy - 1) / lineH_;
    int g = int(std::clamp<long>(long(top_) + row, 0, totalLines_ - 1));
    int par = 0, line = 0;
    FromGlobal(g, &par, &line);
    Measure m(*this);
    // The x is turned into text coordinates by taking away the area's left and adding the
    // horizontal scroll.
    return XvtTxPos{par, OffsetAtX(par, line, where.h - t.left + h_, m)};
}

// ---------------------------------------------------------------------------------------------
// Text

bool XvtTextEdit::AddPar(int par, const char* text)
{
    // The snapshot is taken before any change so that ChangedSince can repaint the paragraphs the
    // old selection covered. limit_ 0 means no character limit.
    const Snapshot before = Snap();
    std::string s = text != nullptr ? text : "";
    if (NumPars() >= kMaxPars || (limit_ > 0 && totalChars_ + long(s.size()) > limit_))
        return false;
    // A paragraph number out of range adds the paragraph after the last one.
    if (par < 0 || par > NumPars())
        par = NumPars();
    pars_.insert(pars_.begin() + par, Par{std::move(s), {}});
    totalChars_ += long(pars_[size_t(par)].text.size());
    Measure m(*this);
    Relayout(par, m);
    // Positions at or after the insertion point shift down a paragraph, except in an edit that was
    // empty: its {0, 0} now names the new, only paragraph.
    for (XvtTxPos* p : {&anchor_, &caret_})
        if (NumPars() > 1 && p->par >= par)
            ++p->par;
    ChangedSince(before, par);
    return true;
}

// The text joins the end of one paragraph as it is, with no splitting at line breaks. An empty
// edit gets it as its first paragraph through AddPar, and a paragraph number out of range means
// the last paragraph.
bool XvtTextEdit::Append(int par, const char* text)
{
    const Snapshot before = Snap();
    std::string s = text != nullptr ? text : "";
    if (limit_ > 0 && totalChars_ + long(s.size()) > limit_)
        return false;
    if (pars_.empty())
        return AddPar(0, s.c_str());
    if (par < 0 || par >= NumPars())
        par = NumPars() - 1;
    pars_[size_t(par)].text += s;
    totalChars_ += long(s.size());
    Measure m(*this);
    Relayout(par, m);
    ChangedSince(before, par);
    return true;
}

// Drops all text and returns selection and view to the start. Reset, below, keeps the text and
// also ends a drag and empties the buffer xvt_tx_get_line hands out.
void XvtTextEdit::Clear()
{
    pars_.clear();
    totalLines_ = 0;
    totalChars_ = 0;
    anchor_ = caret_ = XvtTxPos{};
    goalX_ = -1;
    top_ = h_ = 0;
    Changed();
}

void XvtTextEdit::Reset()
{
    anchor_ = caret_ = XvtTxPos{};
    goalX_ = -1;
    top_ = h_ = 0;
    dragging_ = false;
    lock_.clear();
    Changed();
}

int XvtTextEdit::NumParLines(int par) const
{
    return par >= 0 && par < NumPars() ? int(pars_[size_t(par)].starts.size()) : 0;
}

// A line's length in bytes, including any blanks hanging at its end. 0 for a line or paragraph
// that does not exist.
int XvtTextEdit::NumChars(int par, int line) const
{
    if (line < 0 || line >= NumParLines(par))
        return 0;
    return LineEnd(par, line) - pars_[size_t(par)].starts[size_t(line)];
}

// Gives the lines that lie fully within visible's height, each one ended by '\n' and cut to the
// characters that lie fully within visible's width. A row only partly inside gives no line at all,
// not an empty one.
std::string XvtTextEdit::LinesInView(const RCT& visible)
{
    std::string shown;
    const RCT t = TextArea();
    const int left = std::max(t.left, visible.left), right = std::min(t.right, visible.right);
    const int x0 = t.left - h_;
    Measure m(*this);
    // Each line's shown text is cached under its full text along with the placement it was cut
    // for. Only the lines found in this call stay in the cache for the next call.
    std::unordered_map<std::string, ShownLine> now;
    const int last = top_ + VisibleLines();
    int par = 0, line = 0;
    if (!FromGlobal(top_, &par, &line))
        return shown;
    // The lines of the view one after the other, from the first one's paragraph on.
    for (int g = top_, y = t.top; g < last; ++g, y += lineH_) {
        // The first row is top_'s own line. Each later row steps to the next line, or to the next
        // paragraph's first line, and the loop stops past the last paragraph.
        if (g > top_ && ++line >= NumParLines(par)) {
            line = 0;
            if (++par >= NumPars())
                break;
        }
        if (y < visible.top || y + lineH_ > visible.bottom)
            continue;
        const std::string& s = pars_[size_t(par)].text;
        const int st = pars_[size_t(par)].starts[size_t(line)];
        const int en = LineEnd(par, line);
        const int xl = x0 + Indent(par, line, m);
        std::string text = s.substr(size_t(st), size_t(en - st));
        const auto same = [&](const ShownLine& l) { return l.x0 == xl && l.left == left && l.right == right; };
        auto kept = now.find(text);
        // A cut is reused from this call or from the last one only when its line starts at the
        // same x and is cut to the same left and right; otherwise it is measured again.
        if (kept == now.end() || !same(kept->second)) {
            auto before = shownLines_.find(text);
            if (before != shownLines_.end() && same(before->second))
                kept = now.insert_or_assign(std::move(text), before->second).first;
            else
                kept = now.insert_or_assign(std::move(text), ShownLine{xl, left, right, ShownOf(par, line, xl, left, right, m)})
                           .first;
        }
        shown += kept->second.shown;
        shown += '\n';
    }
    shownLines_ = std::move(now);
    return shown;
}

// Cuts one line to the characters wholly between left and right, for a line that starts at x0.
std::string XvtTextEdit::ShownOf(int par, int line, int x0, int left, int right, Measure& m) const
{
    const std::string& s = pars_[size_t(par)].text;
    const int st = pars_[size_t(par)].starts[size_t(line)];
    const int en = LineEnd(par, line);
    std::vector<int> at;   // the places from st to en, one per character and the end
    for (int i = st;; i = int(Utf8Next(s.data(), s.size(), size_t(i)))) {
        at.push_back(i);
        if (i >= en)
            break;
    }
    // A character shows whole when it starts at left or after it and ends at right or before it.
    // The width of the line up to a place grows with the place, so the characters that show run
    // from the first place at left or after it to the last place at right or before it, each found
    // by halves (as OffsetAtX finds a place): a line of hundreds of characters is measured a few
    // times, not at each of them.
    const auto firstFrom = [&](size_t lo, const auto& holds) {
        size_t hi = at.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (holds(m.Exact(s, st, at[mid])))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // from is the first place at or after left; past is the first place beyond right. With x0 0,
    // left 5, right 25 and place widths 0, 10, 20, 30, from is 1 and past is 3, which leaves the
    // one character between widths 10 and 20.
    const size_t from = firstFrom(0, [&](int w) { return x0 + w >= left; });
    const size_t past = firstFrom(from, [&](int w) { return x0 + w > right; });
    // Fewer than two places between them means no whole character fits, and nothing is shown.
    if (past <= from + 1)
        return std::string();
    return s.substr(size_t(at[from]), size_t(at[past - 1] - at[from]));
}

// The widest line measured as a whole, blanks hanging at its end included and indent left out. 0
// for an empty edit.
int XvtTextEdit::TextWidth()
{
    Measure m(*this);
    int widest = 0;
    for (int par = 0; par < NumPars(); ++par)
        for (int line = 0; line < NumParLines(par); ++line)
            widest = std::max(widest, m.Exact(pars_[size_t(par)].text, pars_[size_t(par)].starts[size_t(line)],
                                              LineEnd(par, line)));
    return widest;
}

bool XvtTextEdit::LineText(int par, int line, std::string* out) const
{
    if (line < 0 || line >= NumParLines(par))
        return false;
    int st = pars_[size_t(par)].starts[size_t(line)];
    *out = pars_[size_t(par)].text.substr(size_t(st), size_t(LineEnd(par, line) - st));
    return true;
}

// The text from a to b, with '\n' where it crosses a paragraph break. a must come before b or
// equal it, and both must be valid positions.
std::string XvtTextEdit::Extract(XvtTxPos a, XvtTxPos b) const
{
    std::string r;
    for (int p = a.par; p <= b.par; ++p) {
        const std::string& s = pars_[size_t(p)].text;
        int from = p == a.par ? a.off : 0;
        int to = p == b.par ? b.off : int(s.size());
        r.append(s, size_t(from), size_t(to - from));
        if (p < b.par)
            r += '\n';
    }
    return r;
}

// Joins the head of a's paragraph to the tail of b's and removes the paragraphs after a up to b.
// Their line counts come off totalLines_ before they are erased, and Relayout corrects the count
// of a's paragraph. Only the text changes: the selection is left for the caller to set.
void XvtTextEdit::Delete(XvtTxPos a, XvtTxPos b)
{
    if (!(a < b))
        return;
    Par& pa = pars_[size_t(a.par)];
    long before = 0;
    for (int p = a.par; p <= b.par; ++p) {
        before += long(pars_[size_t(p)].text.size());
        if (p > a.par)
            totalLines_ -= long(pars_[size_t(p)].starts.size());
    }
    pa.text = pa.text.substr(0, size_t(a.off)) + pars_[size_t(b.par)].text.substr(size_t(b.off));
    pars_.erase(pars_.begin() + a.par + 1, pars_.begin() + b.par + 1);
    totalChars_ += long(pars_[size_t(a.par)].text.size()) - before;
    Measure m(*this);
    Relayout(a.par, m);
}

// Splits the text at each '\n'. The first piece joins the paragraph at p, every later piece
// becomes a new paragraph after it, and the old text after p moves to the end of the last one.
// Inserting "1\n23" at offset 2 of "abXY" gives "ab1" and "23XY" and returns {par + 1, 2}.
XvtTxPos XvtTextEdit::Insert(XvtTxPos p, const std::string& text)
{
    if (pars_.empty()) {
        // An empty edit gets one empty paragraph, already counted as one line, for the text to go
        // into.
        pars_.push_back(Par{"", {0}});
        totalLines_ = 1;
        p = XvtTxPos{};
    }
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '\n')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    std::string& s = pars_[size_t(p.par)].text;
    std::string tail = s.substr(size_t(p.off));
    s.erase(size_t(p.off));
    s += pieces[0];
    std::vector<Par> added;
    for (size_t i = 1; i < pieces.size(); ++i)
        added.push_back(Par{pieces[i], {}});
    XvtTxPos end{p.par + int(added.size()), added.empty() ? p.off + int(pieces[0].size())
                                                          : int(pieces.back().size())};
    if (added.empty())
        s += tail;
    else
        added.back().text += tail;
    // The breaks become paragraph boundaries and are not counted as characters.
    for (const std::string& piece : pieces)
        totalChars_ += long(piece.size());
    pars_.insert(pars_.begin() + p.par + 1, added.begin(), added.end());
    Measure m(*this);
    // The changed paragraph and each new one are laid out. The new ones start with no lines, so
    // their whole count is added to totalLines_.
    for (int i = p.par; i <= end.par; ++i)
        Relayout(i, m);
    return end;
}

// Checks both limits before touching anything. The new text counts without its breaks, and the
// removed text without the breaks between the paragraphs it spans: a selection over 3 paragraphs
// takes away 2 breaks and 2 paragraphs.
bool XvtTextEdit::ReplaceSelection(const std::string& text)
{
    XvtTxPos a = SelFirst(), b = SelLast();
    long breaks = long(std::count(text.begin(), text.end(), '\n'));
    long chars = long(text.size()) - breaks;
    long removed = 0;
    if (!pars_.empty()) {
        std::string old = Extract(a, b);
        removed = long(old.size()) - (b.par - a.par);
    }
    // An empty edit counts as one paragraph, the one Insert creates for the text.
    long pars = std::max(1, NumPars()) + breaks - (b.par - a.par);
    if (pars > kMaxPars || (limit_ > 0 && totalChars_ - removed + chars > limit_)) {
        xvt_scr_beep();
        return false;
    }
    if (!pars_.empty())
        Delete(a, b);
    // The selection collapses to the end of the inserted text.
    anchor_ = caret_ = Insert(a, text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection and scrolling

void XvtTextEdit::SetSel(int par1, int line1, int ch1, int par2, int line2, int ch2)
{
    // Each end is clamped on its own, and the two are not ordered: the second end becomes the
    // caret, which the view then follows.
    const Snapshot before = Snap();
    anchor_ = Clamp(par1, line1, ch1);
    caret_ = Clamp(par2, line2, ch2);
    goalX_ = -1;
    FollowCaret();
    ChangedSince(before);
}

// Hands out the ends in text order, each as paragraph, line and byte column within that line. An
// empty edit reads as all zeros.
void XvtTextEdit::GetSel(int* par1, int* line1, int* ch1, int* par2, int* line2, int* ch2) const
{
    XvtTxPos a = SelFirst(), b = SelLast();
    int la = pars_.empty() ? 0 : LineOf(a);
    int lb = pars_.empty() ? 0 : LineOf(b);
    *par1 = a.par;
    *line1 = la;
    *ch1 = pars_.empty() ? 0 : a.off - pars_[size_t(a.par)].starts[size_t(la)];
    *par2 = b.par;
    *line2 = lb;
    *ch2 = pars_.empty() ? 0 : b.off - pars_[size_t(b.par)].starts[size_t(lb)];
}

// With extend the anchor stays where it is, so the selection grows or shrinks from it.
void XvtTextEdit::MoveCaret(XvtTxPos p, bool extend)
{
    caret_ = p;
    if (!extend)
        anchor_ = p;
}

// goalX_ keeps the caret's x across consecutive vertical moves. Going down through a short line
// and back up returns to the same column; any other move sets goalX_ to -1 so that the next one
// measures again.
XvtTxPos XvtTextEdit::Vertical(int lines)
{
    if (pars_.empty())
        return caret_;
    Measure m(*this);
    if (goalX_ < 0)
        goalX_ = XOf(caret_, m);
    // Held to the text's first and last lines, so Page Up near the top lands on the first line.
    int g = int(std::clamp<long>(long(GlobalLine(caret_)) + lines, 0, totalLines_ - 1));
    int par = 0, line = 0;
    FromGlobal(g, &par, &line);
    return XvtTxPos{par, OffsetAtX(par, line, goalX_, m)};
}

// Scrolls only under TX_AUTOVSCROLL or TX_AUTOHSCROLL, and vertically by as little as brings the
// caret's line into view.
void XvtTextEdit::FollowCaret()
{
    if (pars_.empty())
        return;
    if (attrs_ & TX_AUTOVSCROLL) {
        int g = GlobalLine(caret_);
        int vis = VisibleLines();
        if (g < top_)
            top_ = g;
        else if (g >= top_ + vis)
            top_ = g - vis + 1;
    }
    if (attrs_ & TX_AUTOHSCROLL) {
        Measure m(*this);
        int x = XOf(caret_, m);
        RCT t = TextArea();
        int w = std::max(1, t.right - t.left);
        // Jump a quarter of the width beyond the caret, so typing does not scroll at every key.
        if (x < h_)
            h_ = std::max(0, x - w / 4);
        else if (x >= h_ + w)
            h_ = x - w + w / 4 + 1;
    }
}

// Keeps top_ on a line of the text (0 when there is none) and h_ within 0..kMaxOrigin.
void XvtTextEdit::ClampView()
{
    top_ = int(std::clamp<long>(top_, 0, std::max(0L, totalLines_ - 1)));
    h_ = std::clamp(h_, 0, kMaxOrigin);
}

// Sets the view's first line and horizontal origin, clamped. An unchanged view does nothing, not
// even notify.
void XvtTextEdit::ScrollTo(int top, int h)
{
    int oldTop = top_, oldH = h_;
    top_ = top;
    h_ = h;
    ClampView();
    if (top_ == oldTop && h_ == oldH)
        return;
    XvtWindow* w = xvtp_win(win_);
    RCT t = TextArea();
    // dv is positive when the view moves toward the start: the pixels then move down. Going from
    // top 5 to 3 with lines of 16 gives dv 32.
    int dv = (oldTop - top_) * lineH_;
    int dh = oldH - h_;
    if (suspended_ == 0 && w != nullptr && w->canvas != nullptr) {
        // During a window update, or when the move is a whole view or more, no pixels survive it,
        // and the edit repaints in full.
        if (w->updating > 0 || std::abs(dv) >= t.bottom - t.top || std::abs(dh) >= t.right - t.left) {
            Redraw();
        } else {
            xvt_dwin_scroll_rect(win_, &t, dh, dv);
            // The uncovered pixels are painted by the update that moving the pixels asks for. The
            // painted origin is recorded as current so that ChangedSince does not move them a
            // second time.
            scrolled_ = true;
            paintedTop_ = top_;
            paintedH_ = h_;
            if (XvtDriver* d = xvtp_core().driver)
                d->RasterChanged(win_, t);
        }
    }
    // Scroll listeners are told even when the edit is suspended or has no canvas.
    Notify();
}

// ---------------------------------------------------------------------------------------------
// Events

bool XvtTextEdit::Key(int ch, bool virtualKey, bool shift, bool control)
{
    const Snapshot before = Snap();
    // Keys are K_ codes only when the event says so: a character's code point may equal one.
    if (!virtualKey && ch >= K_UP)
        return TypeChar(char32_t(ch), control, before);
    // One character back, or from a paragraph's start to the end of the one before. At the start
    // of the text it stays put.
    auto prev = [this](XvtTxPos p) {
        if (p.off > 0) {
            const std::string& s = pars_[size_t(p.par)].text;
            return XvtTxPos{p.par, int(Utf8Prev(s.data(), s.size(), size_t(p.off)))};
        }
        if (p.par > 0)
            return XvtTxPos{p.par - 1, int(pars_[size_t(p.par - 1)].text.size())};
        return p;
    };
    // One character on, or from a paragraph's end to the start of the next. At the end of the text
    // it stays put.
    auto next = [this](XvtTxPos p) {
        if (pars_.empty())
            return p;
        const std::string& s = pars_[size_t(p.par)].text;
        if (p.off < int(s.size()))
            return XvtTxPos{p.par, int(Utf8Next(s.data(), s.size(), size_t(p.off)))};
        if (p.par + 1 < NumPars())
            return XvtTxPos{p.par + 1, 0};
        return p;
    };
    XvtTxPos end = pars_.empty() ? XvtTxPos{} : XvtTxPos{NumPars() - 1, int(pars_.back().text.size())};
    bool vertical = false;
    // Home and End with Ctrl held go to the start and the end of the whole text.
    if (control && (ch == K_LHOME || ch == K_LEND))
        ch = ch == K_LHOME ? K_HOME : K_END;
    switch (ch) {
    case K_LEFT:
        // With a selection and no Shift, Left and Right collapse it to its start or its end
        // instead of moving.
        MoveCaret(HasSelection() && !shift ? SelFirst() : prev(caret_), shift);
        break;
    case K_RIGHT:
        MoveCaret(HasSelection() && !shift ? SelLast() : next(caret_), shift);
        break;
    case K_UP:
    case K_DOWN:
    case K_PREV:
    case K_NEXT: {
        // Page Up and Page Down move by as many lines as the view shows.
        int n = ch == K_UP || ch == K_DOWN ? 1 : VisibleLines();
        MoveCaret(Vertical(ch == K_UP || ch == K_PREV ? -n : n), shift);
        vertical = true;
        break;
    }
    case K_LHOME:
    case K_LEND:
        if (!pars_.empty()) {
            int line = LineOf(caret_);
            const Par& p = pars_[size_t(caret_.par)];
            int off = p.starts[size_t(line)];
            if (ch == K_LEND) {
                // The end of a wrapped line is the next line's start: stop before its last character.
                off = LineEnd(caret_.par, line);
                if (size_t(line) + 1 < p.starts.size())
                    off = std::max(p.starts[size_t(line)], int(Utf8Prev(p.text.data(), p.text.size(), size_t(off))));
            }
            MoveCaret(XvtTxPos{caret_.par, off}, shift);
        }
        break;
    case K_HOME:
        MoveCaret(XvtTxPos{}, shift);
        break;
    case K_END:
        MoveCaret(end, shift);
        break;
    case K_BACKSPACE:
        // With nothing selected, the anchor is put one character back (or before the paragraph
        // break), so the selection covers what is to be removed. At the start of the text prev
        // gives the caret back, the selection stays empty, and nothing is removed.
        if (!HasSelection())
            anchor_ = prev(caret_);
        if (HasSelection())
            ReplaceSelection("");
        break;
    case K_DELETE:
    case K_DEL:
        // The same for forward delete, one character on. At the end of the text nothing is
        // removed.
        if (!HasSelection())
            anchor_ = next(caret_);
        if (HasSelection())
            ReplaceSelection("");
        break;
    case K_ENTER:
        ReplaceSelection("\n");
        break;
    default:
        if (virtualKey)
            return false;
        return TypeChar(char32_t(ch), control, before);
    }
    // Only vertical moves keep the remembered column for the next move.
    if (!vertical)
        goalX_ = -1;
    FollowCaret();
    ChangedSince(before);
    return true;
}

bool XvtTextEdit::TypeChar(char32_t c, bool control, const Snapshot& before)
{
    // Tab is typed as itself; other control characters, and keys with control held, are not text.
    bool printable = c == U'\t' || (c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0));
    std::string bytes = printable && !control ? Utf8Encode(c) : std::string();
    if (bytes.empty())
        return false;
    // Overtype selects the character after the caret, so the typed one replaces it. At a
    // paragraph's end nothing is selected and the character is inserted.
    if ((attrs_ & TX_OVERTYPE) && !HasSelection() && !pars_.empty()) {
        const std::string& s = pars_[size_t(caret_.par)].text;
        if (caret_.off < int(s.size()))
            anchor_ = XvtTxPos{caret_.par, int(Utf8Next(s.data(), s.size(), size_t(caret_.off)))};
    }
    ReplaceSelection(bytes);
    goalX_ = -1;
    FollowCaret();
    ChangedSince(before);
    return true;
}

// A click places the caret, or extends the selection with Shift, and starts a drag that MouseMove
// and MouseUp follow.
bool XvtTextEdit::MouseDown(PNT where, bool shift, bool dbl)
{
    const Snapshot before = Snap();
    XvtTxPos p = PosAt(where);
    goalX_ = -1;
    if (dbl && !pars_.empty()) {
        // A double click selects the word (or the run of blanks) under the pointer.
        const std::string& s = pars_[size_t(p.par)].text;
        int a = p.off, b = p.off;
        // Whether the run is of blanks or of other characters is decided by the character at the
        // click, or by the one before it at a paragraph's end. The run then grows both ways within
        // the paragraph. In "ab  cd" a click at offset 1 selects "ab".
        bool blank = a < int(s.size()) ? IsBlank(s[size_t(a)]) : (a > 0 && IsBlank(s[size_t(a - 1)]));
        while (a > 0 && IsBlank(s[size_t(a - 1)]) == blank)
            --a;
        while (b < int(s.size()) && IsBlank(s[size_t(b)]) == blank)
            ++b;
        anchor_ = XvtTxPos{p.par, a};
        caret_ = XvtTxPos{p.par, b};
        dragging_ = false;
    } else {
        MoveCaret(p, shift);
        dragging_ = true;
    }
    FollowCaret();
    ChangedSince(before);
    return true;
}

// Moves only the caret, so the selection runs from where the drag began to the pointer. False when
// no drag is on, so E_MOUSE_MOVE can go on to another edit.
bool XvtTextEdit::MouseMove(PNT where)
{
    const Snapshot before = Snap();
    if (!dragging_)
        return false;
    XvtTxPos p = PosAt(where);
    if (p == caret_)
        return true;
    caret_ = p;
    FollowCaret();
    ChangedSince(before);
    return true;
}

// The release point ends the selection before the drag stops.
bool XvtTextEdit::MouseUp(PNT where)
{
    if (!dragging_)
        return false;
    MouseMove(where);
    dragging_ = false;
    return true;
}

// Copy, Cut, Paste and Clear on the selection. Any other tag answers false, for the window to
// handle.
bool XvtTextEdit::Command(MENU_TAG tag)
{
    const Snapshot before = Snap();
    switch (tag) {
    case M_EDIT_COPY:
    case M_EDIT_CUT: {
        // Copy or Cut with nothing selected is taken as handled and changes nothing.
        if (!HasSelection())
            return true;
        std::string text = Extract(SelFirst(), SelLast());
        bool copied = false;
        if (xvt_cb_open(TRUE)) {
            char* mem = xvt_cb_alloc(long(text.size()));
            if (mem != nullptr) {
                std::memcpy(mem, text.data(), text.size());
                copied = xvt_cb_put_data(CB_TEXT, nullptr, long(text.size()), nullptr) != FALSE;
                xvt_cb_free(mem);
            }
            xvt_cb_close();
        }
        // Cut removes only what reached the clipboard.
        if (tag == M_EDIT_CUT && copied)
            ReplaceSelection("");
        break;
    }
    case M_EDIT_PASTE: {
        std::string text;
        bool got = false;
        if (xvt_cb_open(FALSE)) {
            long size = 0;
            if (const char* data = xvt_cb_get_data(CB_TEXT, nullptr, &size)) {
                text.assign(data, size_t(size));
                got = true;
            }
            xvt_cb_close();
        }
        // A clipboard that cannot be opened or has no text leaves the edit as it is, and the
        // command still counts as handled.
        if (!got)
            return true;
        // Line ends of any convention become paragraph breaks; NUL characters are dropped.
        std::string norm;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            // "\r\n" makes one break, and a lone "\r" makes one too. A "\n" passes through and
            // becomes a break in Insert.
            if (c == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                norm += '\n';
            } else if (c != '\0') {
                norm += c;
            }
        }
        ReplaceSelection(norm);
        break;
    }
    case M_EDIT_CLEAR:
        if (HasSelection())
            ReplaceSelection("");
        break;
    default:
        return false;
    }
    goalX_ = -1;
    FollowCaret();
    ChangedSince(before);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void XvtTextEdit::Changed()
{
    ClampView();
    Redraw();
    Notify();
}

// Repaints only what changed: the lines of the paragraphs the old and new selections touch, plus
// changedPar. A view scrolled by less than its height is moved in pixels first.
void XvtTextEdit::ChangedSince(const Snapshot& before, int changedPar)
{
    ClampView();
    XvtWindow* w = xvtp_win(win_);
    // A suspended edit or a window with no canvas gets no drawing here; Resume redraws in full.
    if (suspended_ > 0 || w == nullptr || w->canvas == nullptr) {
        Notify();
        return;
    }
    // Scrolled up or down by less than a view: move the pixels and draw the rows they uncover
    // (the update that moving asks for then finds them drawn already).
    int uncovered0 = INT_MAX, uncovered1 = INT_MIN;
    RCT t = TextArea();
    long dv = (long(paintedTop_) - top_) * lineH_;
    if (!pars_.empty() && top_ != paintedTop_ && h_ == paintedH_ && paintedTop_ >= 0 && w->updating == 0 &&
        std::labs(dv) < t.bottom - t.top) {
        xvt_dwin_scroll_rect(win_, &t, 0, int(dv));
        scrolled_ = true;
        if (dv < 0) {
            // Moving up by 32 pixels in an area 160 high with lines of 16 uncovers the rows from
            // line top_ + 8 to the bottom.
            uncovered0 = top_ + int((t.bottom - t.top + dv) / lineH_);
            uncovered1 = INT_MAX;
        } else {
            uncovered0 = top_;
            // Moving down by 32 uncovers the rows of lines top_ to top_ + 2, counted in whole
            // lines, rounded up.
            uncovered1 = top_ + int((dv + lineH_ - 1) / lineH_);
        }
        paintedTop_ = top_;
    }
    // No text, a horizontal scroll, or a jump too large to move in pixels means a full repaint.
    if (pars_.empty() || top_ != paintedTop_ || h_ != paintedH_) {
        Redraw();
        Notify();
        return;
    }
    int p0 = std::min(before.firstPar, SelFirst().par);
    int p1 = std::max(before.lastPar, SelLast().par);
    if (changedPar >= 0) {
        p0 = std::min(p0, changedPar);
        p1 = std::max(p1, changedPar);
    }
    // The paragraph range is kept within the text, which may have lost paragraphs since the
    // snapshot.
    p0 = std::clamp(p0, 0, NumPars() - 1);
    p1 = std::clamp(p1, 0, NumPars() - 1);
    int g0 = GlobalLine(XvtTxPos{p0, 0});
    // Lines below a change that added or removed lines all move.
    int g1 = totalLines_ != before.lines || NumPars() != before.pars ? INT_MAX
                                                                     : GlobalLine(XvtTxPos{p1, 0}) + NumParLines(p1);
    // The band also covers any rows the pixel move uncovered.
    PaintLines(std::min(g0, uncovered0), std::max(g1, uncovered1), false);
    if (w->updating == 0)
        if (XvtDriver* d = xvtp_core().driver)
            d->RasterChanged(win_, rect_);
    Notify();
}

// Draws nothing while suspended or without a canvas. Outside a window update the driver is told
// the edit's rectangle changed.
void XvtTextEdit::Redraw()
{
    XvtWindow* w = xvtp_win(win_);
    if (suspended_ > 0 || w == nullptr || w->canvas == nullptr)
        return;
    Paint();
    if (w->updating == 0)
        if (XvtDriver* d = xvtp_core().driver)
            d->RasterChanged(win_, rect_);
}

// Paints global lines g0 up to, not including, g1. full also paints the frame and the whole text
// area from top_ down.
void XvtTextEdit::PaintLines(int g0, int g1, bool full)
{
    XvtWindow* w = xvtp_win(win_);
    if (w == nullptr || w->canvas == nullptr)
        return;
    XvtCanvas& c = *w->canvas;
    ToolsGuard guard(c);
    XvtCanvasRect upd = ToCanvas(w->updating_rect);
    // During a window update, drawing is also held to the update's rectangle.
    c.SetUpdateClip(w->updating > 0 ? &upd : nullptr);

    XvtCanvasRect r = ToCanvas(rect_);
    XvtCanvasRect t = ToCanvas(TextArea());
    c.SetDrawMode(kXvtModeCopy);
    c.SetBrush(XvtCanvasBrush{kXvtPatSolid, back_});
    // Fills the whole rectangle with the background, edged with the frame colour only under
    // TX_BORDER, and then clips text to the text area.
    if (full) {
        g0 = top_;
        g1 = INT_MAX;
        c.SetClip(&r);
        bool framed = (attrs_ & TX_BORDER) != 0;
        c.SetPen(XvtCanvasPen{1, framed ? kXvtPatSolid : kXvtPatHollow, 0, frame_});
        c.DrawRect(r);
        c.SetClip(&t);
    } else {
        // The band of rows of those lines, within the text area.
        long bandTop = t.top + (long(std::max(g0, top_)) - top_) * lineH_;
        long bandBottom = g1 == INT_MAX ? t.bottom : t.top + (long(g1) - top_) * lineH_;
        XvtCanvasRect band{t.left, int(std::min<long>(bandTop, t.bottom)), t.right,
                           int(std::clamp<long>(bandBottom, t.top, t.bottom))};
        // The painted origin is recorded before any early return, so an empty band still counts as
        // painted for ChangedSince.
        paintedTop_ = top_;
        paintedH_ = h_;
        if (band.IsEmpty())
            return;
        c.SetClip(&band);
        // Clears the band to the background with no outline.
        c.SetPen(XvtCanvasPen{1, kXvtPatHollow, 0, frame_});
        c.DrawRect(band);
    }
    c.SetFont(ToCanvasFont(font_));
    c.SetForeColor(text_);
    c.SetOpaqueText(false);
    Measure width(*this);

    XvtTxPos a = SelFirst(), b = SelLast();
    std::vector<XvtCanvasRect> marks;
    int par = 0, line = 0;
    const int x0 = t.left - h_;
    if (FromGlobal(top_, &par, &line)) {
        // Walks from the view's first line so paragraph and line stay in step, stepping over the
        // lines before g0 without drawing them.
        for (int g = top_, y = t.top; y < t.bottom && par < NumPars() && g < g1; ++g, y += lineH_) {
            const Par& p = pars_[size_t(par)];
            if (g < g0) {
                if (size_t(++line) >= p.starts.size()) {
                    ++par;
                    line = 0;
                }
                continue;
            }
            int st = p.starts[size_t(line)];
            int en = LineEnd(par, line);
            const int xl = x0 + Indent(par, line, width);
            // Text is drawn with its baseline ascent_ below the row's top, through its hanging
            // blanks.
            c.DrawText(xl, y + ascent_, p.text.data() + st, en - st);
            if (HasSelection() && par >= a.par && par <= b.par) {
                // The part of the selection on this line, as bytes from..to, turned into pixels
                // from the line's start.
                int from = par == a.par ? std::max(st, a.off) : st;
                int to = par == b.par ? std::min(en, b.off) : en;
                int left = xl + width.Exact(p.text, st, std::min(from, en));
                int right = to > from ? xl + width.Exact(p.text, st, to) : left;
                // A selected paragraph break shows as one blank's width after the line.
                bool lastLine = size_t(line) + 1 == p.starts.size();
                // Only a line that ends a paragraph inside the selection gets this, and it gets it
                // even when none of its text is selected.
                if (par < b.par && lastLine && from <= en)
                    right += std::max(1, width.Exact(" ", 0, 1));
                if (right > left && from <= en)
                    marks.push_back(XvtCanvasRect{left, y, right, y + lineH_});
            }
            if (size_t(++line) >= p.starts.size()) {
                ++par;
                line = 0;
            }
        }
    }
    // The marks are drawn after all the text, so the XOR inverts text and background together.
    if (!marks.empty()) {
        // Selected text is shown inverted: XOR with black flips every colour bit.
        c.SetDrawMode(kXvtModeXor);
        c.SetPen(XvtCanvasPen{1, kXvtPatHollow, 0, 0});
        c.SetBrush(XvtCanvasBrush{kXvtPatSolid, 0x000000});
        for (const XvtCanvasRect& m : marks)
            c.DrawRect(m);
        c.SetDrawMode(kXvtModeCopy);
    }
    int caretLine = GlobalLine(caret_);
    // The caret is drawn only in an active edit with nothing selected, and only when its line is
    // among those painted.
    if (active_ && !HasSelection() && caretLine >= g0 && caretLine < g1) {
        int row = caretLine - top_;
        int y = t.top + row * lineH_;
        if (row >= 0 && y < t.bottom) {
            const int x = x0 + XOf(caret_, width);
            c.SetPen(XvtCanvasPen{1, kXvtPatSolid, 0, text_});
            c.SetPos(XvtCanvasPoint{x, y});
            // A 1-pixel vertical line the height of a row.
            c.DrawLine(XvtCanvasPoint{x, y + lineH_ - 1});
        }
    }
    // Within a window update the update clip is left as it was set for the update.
    if (w->updating == 0)
        c.SetUpdateClip(nullptr);
    // scrolled_ stays set from a pixel move until a full paint.
    if (full)
        scrolled_ = false;
    paintedTop_ = top_;
    paintedH_ = h_;
}

// Gives a 1-pixel-wide caret rectangle, or false when the caret's row or x falls outside the text
// area. An x equal to the area's right edge still counts.
bool XvtTextEdit::CaretRect(RCT* r)
{
    RCT t = TextArea();
    int y = t.top + (GlobalLine(caret_) - top_) * lineH_;
    if (y < t.top || y >= t.bottom)
        return false;
    int x = t.left - h_;
    if (!pars_.empty()) {
        const Par& p = pars_[size_t(caret_.par)];
        const int line = LineOf(caret_);
        const int st = p.starts[size_t(line)];
        Measure m(*this);
        // The caret's x is measured again only when the text from its line's start to the caret
        // differs from the text last measured, or after UpdateMetrics set caretX_ to -1.
        if (caretX_ < 0 || p.text.compare(size_t(st), size_t(caret_.off - st), caretBefore_) != 0) {
            caretBefore_.assign(p.text, size_t(st), size_t(caret_.off - st));
            caretX_ = m.Exact(p.text, st, caret_.off);
        }
        // The line's indent follows the whole line, which the text before the caret does not tell.
        x += Indent(caret_.par, line, m) + caretX_;
    }
    if (x < t.left || x > t.right)
        return false;
    *r = RCT{int16_t(y), int16_t(x), int16_t(std::min<int>(y + lineH_, t.bottom)), int16_t(x + 1)};
    return true;
}

// First the change callback is told, with telling_ keeping a call made from inside it from telling
// again. Then the scroll callback gets the view, with any value not changed since the last call
// sent as TX_UNCHANGED.
void XvtTextEdit::Notify()
{
    const TXEDIT id = id_;
    if (changed_ != nullptr && !telling_) {
        telling_ = true;
        changed_(id);
        // The callback may have destroyed the edit.
        if (Find(id) != this)
            return;
        telling_ = false;
    }
    // Values are capped at 0xFFFE. Moving the top from 3 to 4 with the same line count sends vTop
    // 4 and vLines TX_UNCHANGED, and a view with nothing changed sends nothing.
    long lines = std::min(totalLines_, 0xFFFEL);
    long top = std::min(long(top_), 0xFFFEL);
    long h = std::min(long(h_), 0xFFFEL);
    if (callback_ == nullptr || (lines == sentLines_ && top == sentTop_ && h == sentH_))
        return;
    auto value = [](long now, long sent) { return now == sent ? T_LNUM(TX_UNCHANGED) : T_LNUM(now); };
    T_LNUM vTop = value(top, sentTop_), vLines = value(lines, sentLines_);
    uint16_t vH = value(h, sentH_);
    sentTop_ = top;
    sentLines_ = lines;
    sentH_ = h;
    // Last thing the edit does: the callback may call back into it.
    callback_(id, vTop, vLines, vH);
}

// =============================================================================================
// Handles

namespace {

// The registry owns every edit, so erasing an entry destroys the edit. Creation order decides
// which edit is on top for mouse clicks.
struct TxRegistry {
    std::vector<std::unique_ptr<XvtTextEdit>> edits;   // in creation order
    TXEDIT next = 0;
};

TxRegistry& Reg()
{
    static TxRegistry r;
    return r;
}

// A linear search; null for a handle no live edit has.
XvtTextEdit* Find(TXEDIT tx)
{
    for (auto& e : Reg().edits)
        if (e->Id() == tx)
            return e.get();
    return nullptr;
}

// A free handle; handles fit in a signed 16-bit number and are not reused while alive.
TXEDIT NewId()
{
    TxRegistry& r = Reg();
    for (int tries = 0; tries <= 0x7FFF; ++tries) {
        TXEDIT id = r.next;
        r.next = (r.next + 1) % 0x7FFF;
        if (Find(id) == nullptr)
            return id;
    }
    return BAD_TXEDIT;
}

std::vector<XvtTextEdit*> EditsOf(WINDOW win)
{
    std::vector<XvtTextEdit*> v;
    for (auto& e : Reg().edits)
        if (e->Win() == win)
            v.push_back(e.get());
    return v;
}

// Leaves at most this one edit of the window active, so keys and commands go to it alone.
void Activate(XvtTextEdit* edit)
{
    for (XvtTextEdit* e : EditsOf(edit->Win()))
        if (e != edit)
            e->SetActive(false);
    edit->SetActive(true);
}

}  // namespace

// Destroys every edit of the window without invalidating anything, the window itself being gone.
void xvtp_tx_window_gone(WINDOW win)
{
    auto& v = Reg().edits;
    v.erase(std::remove_if(v.begin(), v.end(), [win](const auto& e) { return e->Win() == win; }), v.end());
}

// These window-level queries all answer for the window's active edit only, and false when none is
// active.
bool xvtp_tx_caret(WINDOW win, RCT* r)
{
    for (XvtTextEdit* e : EditsOf(win))
        if (e->Active())
            return e->CaretRect(r);
    return false;
}

bool xvtp_tx_active(WINDOW win)
{
    for (XvtTextEdit* e : EditsOf(win))
        if (e->Active())
            return true;
    return false;
}

// lines gets what the active edit shows within the window's client rectangle, cut to the world
// when the window has one. caret is true only when the whole caret rectangle lies in that space.
bool xvtp_tx_in_view(WINDOW win, std::string* lines, bool* caret)
{
    RCT client{};
    xvt_vobj_get_client_rect(win, &client);
    // On a window's world, what lies beyond the world's edge is off it, whatever the window shows.
    if (const XvtWindow* w = xvtp_win(win); w != nullptr && w->hasWorld)
        xvt_rect_intersect(&client, &client, &w->world);
    for (XvtTextEdit* e : EditsOf(win))
        if (e->Active()) {
            *lines = e->LinesInView(client);
            RCT r{};
            *caret = e->CaretRect(&r) && r.left >= client.left && r.right <= client.right && r.top >= client.top &&
                     r.bottom <= client.bottom;
            return true;
        }
    return false;
}

bool xvtp_tx_box(WINDOW win, RCT* r)
{
    for (XvtTextEdit* e : EditsOf(win))
        if (e->Active()) {
            *r = e->Rect();
            return true;
        }
    return false;
}

bool xvtp_tx_typing(WINDOW win, std::string* text)
{
    for (XvtTextEdit* e : EditsOf(win))
        if (e->Active()) {
            *text = e->NumPars() > 0 ? e->CaretParagraph() : std::string();
            return true;
        }
    return false;
}

// Fails without a window canvas or a rectangle. With no font given, the edit takes the canvas's
// current font.
TXEDIT xvt_R3FNT_tx_create(WINDOW win, const RCT* rctp, unsigned long attrs, const FONT* fontp, int margin,
                           int limit)
{
    XvtCanvas* c = xvtp_canvas(win);
    if (c == nullptr || rctp == nullptr)
        return BAD_TXEDIT;
    TXEDIT id = NewId();
    if (id == BAD_TXEDIT)
        return BAD_TXEDIT;
    FONT font = fontp != nullptr ? *fontp : FONT{c->Font().family, uint32_t(c->Font().style), c->Font().size};
    Reg().edits.push_back(std::make_unique<XvtTextEdit>(id, win, *rctp, uint32_t(attrs), font, margin, limit));
    XvtTextEdit* e = Reg().edits.back().get();
    // The newest edit of a window takes the keys.
    Activate(e);
    return id;
}

// The window and rectangle are read before the erase destroys the edit, and the rectangle is then
// invalidated so the window repaints over it.
void xvt_tx_destroy(TXEDIT tx)
{
    auto& v = Reg().edits;
    auto it = std::find_if(v.begin(), v.end(), [tx](const auto& e) { return e->Id() == tx; });
    if (it == v.end())
        return;
    WINDOW win = (*it)->Win();
    RCT r = (*it)->Rect();
    v.erase(it);
    xvt_dwin_invalidate_rect(win, &r);
}

// Answers TRUE when an edit used the event, so the window can skip its own handling.
BOOLEAN xvt_R3FNT_tx_event(WINDOW win, EVENT* ep)
{
    if (ep == nullptr || !xvtp_win_valid(win))
        return FALSE;
    std::vector<XvtTextEdit*> edits = EditsOf(win);
    if (edits.empty())
        return FALSE;
    auto active = [&edits]() -> XvtTextEdit* {
        for (XvtTextEdit* e : edits)
            if (e->Active())
                return e;
        return nullptr;
    };
    switch (ep->type) {
    case E_UPDATE: {
        bool painted = false;
        // A suspended edit may be half-way through a change: it draws when resumed.
        for (XvtTextEdit* e : edits) {
            RCT r = e->Rect(), dummy;
            // Every edit the update's rectangle touches is repainted in full.
            if (!e->Suspended() && xvt_rect_intersect(&dummy, &r, &ep->v.update.rct)) {
                e->Paint();
                painted = true;
            }
        }
        return painted ? TRUE : FALSE;
    }
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
        // The newest edit under the pointer is the one on top.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            RCT r = (*it)->Rect();
            if (xvt_rect_has_point(&r, ep->v.mouse.where)) {
                Activate(*it);
                return (*it)->MouseDown(ep->v.mouse.where, ep->v.mouse.shift != FALSE, ep->type == E_MOUSE_DBL)
                           ? TRUE
                           : FALSE;
            }
        }
        return FALSE;
    case E_MOUSE_MOVE:
    case E_MOUSE_UP:
        // Only a dragging edit takes a move or release, so the first one in creation order that is
        // dragging gets it.
        for (XvtTextEdit* e : edits) {
            bool used = ep->type == E_MOUSE_MOVE ? e->MouseMove(ep->v.mouse.where) : e->MouseUp(ep->v.mouse.where);
            if (used)
                return TRUE;
        }
        return FALSE;
    case E_CHAR: {
        XvtTextEdit* e = active();
        return e != nullptr && e->Key(ep->v.chr.ch, ep->v.chr.virtual_key != FALSE, ep->v.chr.shift != FALSE,
                                      ep->v.chr.control != FALSE)
                   ? TRUE
                   : FALSE;
    }
    case E_COMMAND: {
        XvtTextEdit* e = active();
        return e != nullptr && e->Command(ep->v.cmd.tag) ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

// TRUE during a window update that lies wholly within the text area of an edit waiting for a
// scroll update, so the window can leave that area to the edit.
BOOLEAN xvt_tx_is_scroll_update(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    if (w == nullptr || w->updating == 0)
        return FALSE;
    for (XvtTextEdit* e : EditsOf(win))
        if (e->WaitsForScrollUpdate() && Contains(e->TextArea(), w->updating_rect))
            return TRUE;
    return FALSE;
}

// Each setter below answers FALSE for a handle no live edit has, and for a null pointer argument.
BOOLEAN xvt_R3FNT_tx_set_font(TXEDIT tx, const FONT* fontp)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr || fontp == nullptr)
        return FALSE;
    e->SetFont(*fontp);
    return TRUE;
}

BOOLEAN xvt_tx_set_attr(TXEDIT tx, unsigned long attrs)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->SetAttrs(uint32_t(attrs));
    return TRUE;
}

unsigned long xvt_tx_get_attr(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? e->Attrs() : 0;
}

BOOLEAN xvt_tx_set_colors(TXEDIT tx, COLOR text, COLOR frame, COLOR back)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->SetColors(text, frame, back);
    return TRUE;
}

BOOLEAN xvt_tx_set_margin(TXEDIT tx, int margin)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->SetMargin(margin);
    return TRUE;
}

BOOLEAN xvt_tx_move(TXEDIT tx, const RCT* rctp)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr || rctp == nullptr)
        return FALSE;
    e->Move(*rctp);
    return TRUE;
}

RCT* xvt_tx_get_rect(TXEDIT tx, RCT* rctp)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr || rctp == nullptr)
        return nullptr;
    *rctp = e->Rect();
    return rctp;
}

// The text area is the rectangle inside the frame, kBorderInset in on each side under TX_BORDER.
RCT* xvtp_tx_get_text_rect(TXEDIT tx, RCT* rctp)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr || rctp == nullptr)
        return nullptr;
    *rctp = e->TextArea();
    return rctp;
}

int xvtp_tx_get_text_width(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? e->TextWidth() : 0;
}

RCT* xvtp_tx_get_caret_rect(TXEDIT tx, RCT* rctp)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr && rctp != nullptr && e->CaretRect(rctp) ? rctp : nullptr;
}

// Gives the offsets where each line of text starts when wrapped at width pixels, at least {0}. A
// missing window canvas, font or text gives {0}, and a negative len counts as an empty text.
std::vector<int> xvtp_tx_wrap(WINDOW win, const FONT* font, const char* text, int len, int width)
{
    XvtCanvas* c = xvtp_canvas(win);
    if (c == nullptr || font == nullptr || text == nullptr)
        return std::vector<int>(1, 0);
    // Measured as an edit of win measures, on a canvas of its own at the window's resolution; the
    // advances of the last font and resolution asked for are kept, as a drawing wraps each line of
    // its texts at every paint.
    static struct {
        XvtCanvasFont font;
        int dpiH = 0, dpiV = 0;
        bool fixed = false;
        std::unique_ptr<XvtCanvas> canvas;
        std::unordered_map<char32_t, int> advances;
    } kept;
    const XvtCanvasFont f = ToCanvasFont(*font);
    // The measuring canvas and its advances are rebuilt whenever font, resolution or the canvas's
    // fixed-metrics setting differ from the last call.
    if (kept.canvas == nullptr || !(kept.font == f) || kept.dpiH != c->DpiH() || kept.dpiV != c->DpiV() ||
        kept.fixed != XvtCanvas::FixedMetrics()) {
        kept.canvas = std::make_unique<XvtCanvas>(1, 1, c->DpiH(), c->DpiV());
        kept.canvas->SetFont(f);
        kept.font = f;
        kept.dpiH = c->DpiH();
        kept.dpiV = c->DpiV();
        kept.fixed = XvtCanvas::FixedMetrics();
        kept.advances.clear();
    }
    const std::string s(text, size_t(std::max(0, len)));
    return WrapStarts(s, width, [&](int at) {
        // Each character is measured only the first time its key appears; later calls read the
        // cached advance.
        auto [it, added] = kept.advances.try_emplace(AdvanceKey(s, at), 0);
        if (added)
            it->second = CharAdvance(*kept.canvas, s, at);
        return it->second;
    });
}

void xvtp_tx_set_change_callback(TXEDIT tx, XVTP_TX_CHANGE_CALLBACK cb)
{
    if (XvtTextEdit* e = Find(tx))
        e->SetChangeCallback(cb);
}

void xvt_tx_set_data(TXEDIT tx, void* data)
{
    if (XvtTextEdit* e = Find(tx))
        e->SetData(data);
}

void* xvt_tx_get_data(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? e->Data() : nullptr;
}

void xvt_tx_set_scroll_callback(TXEDIT tx, TX_SCROLL_CALLBACK cb)
{
    if (XvtTextEdit* e = Find(tx))
        e->SetScrollCallback(cb);
}

void xvt_tx_suspend(TXEDIT tx)
{
    if (XvtTextEdit* e = Find(tx))
        e->Suspend();
}

void xvt_tx_resume(TXEDIT tx)
{
    if (XvtTextEdit* e = Find(tx))
        e->Resume();
}

BOOLEAN xvt_tx_add_par(TXEDIT tx, int par, const char* text)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr && e->AddPar(par, text) ? TRUE : FALSE;
}

BOOLEAN xvt_tx_append(TXEDIT tx, int par, const char* text)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr && e->Append(par, text) ? TRUE : FALSE;
}

BOOLEAN xvt_tx_clear(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->Clear();
    return TRUE;
}

BOOLEAN xvt_tx_reset(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->Reset();
    return TRUE;
}

T_PNUM xvt_tx_get_num_pars(TXEDIT tx)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? T_PNUM(e->NumPars()) : 0;
}

// Counts are capped at 0xFFFF to fit their 16-bit result types; an unknown handle gives 0.
T_LNUM xvt_tx_get_num_par_lines(TXEDIT tx, int par)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? T_LNUM(std::min(e->NumParLines(par), 0xFFFF)) : 0;
}

T_CNUM xvt_tx_get_num_chars(TXEDIT tx, int par, int line)
{
    XvtTextEdit* e = Find(tx);
    return e != nullptr ? T_CNUM(std::min(e->NumChars(par, line), 0xFFFF)) : 0;
}

// The line is copied into the edit's own buffer, and the pointer into it (NUL-terminated, as
// std::string data is) stays valid until the next call on that edit. A_UNLOCK empties the buffer
// and returns null, and any other access code is refused.
char* xvt_tx_get_line(TXEDIT tx, int par, int line, int access, T_CNUM* lenp)
{
    if (lenp != nullptr)
        *lenp = 0;
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return nullptr;
    std::string& buf = e->LockBuffer();
    if (access == A_UNLOCK) {
        buf.clear();
        return nullptr;
    }
    if (access != A_LOCK && access != A_GET)
        return nullptr;
    if (!e->LineText(par, line, &buf))
        return nullptr;
    // The length is 16-bit: a longer line is handed out cut at that length.
    if (buf.size() > 0xFFFF)
        buf.resize(0xFFFF);
    if (lenp != nullptr)
        *lenp = T_CNUM(buf.size());
    return buf.data();
}

BOOLEAN xvt_tx_set_sel(TXEDIT tx, int par1, int line1, int ch1, int par2, int line2, int ch2)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->SetSel(par1, line1, ch1, par2, line2, ch2);
    return TRUE;
}

// Each value is capped at 0xFFFF, and a null output pointer is skipped.
BOOLEAN xvt_tx_get_sel(TXEDIT tx, T_PNUM* par1, T_LNUM* line1, T_CNUM* ch1, T_PNUM* par2, T_LNUM* line2,
                       T_CNUM* ch2)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    int v[6];
    e->GetSel(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    uint16_t* out[6] = {par1, line1, ch1, par2, line2, ch2};
    for (int i = 0; i < 6; ++i)
        if (out[i] != nullptr)
            *out[i] = uint16_t(std::min(v[i], 0xFFFF));
    return TRUE;
}

// The first line is capped at 0xFFFE. The horizontal origin fits an int16_t, as ClampView holds it
// within 0..kMaxOrigin.
BOOLEAN xvt_tx_get_origin(TXEDIT tx, T_LNUM* first_line, int16_t* h_origin)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    if (first_line != nullptr)
        *first_line = T_LNUM(std::min(e->FirstLine(), 0xFFFE));
    if (h_origin != nullptr)
        *h_origin = int16_t(e->HOrigin());
    return TRUE;
}

BOOLEAN xvt_tx_scroll_vert(TXEDIT tx, int lines)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->ScrollTo(e->FirstLine() - lines, e->HOrigin());
    return TRUE;
}

// Likewise a positive pixel count lowers the horizontal origin, toward the lines' starts.
BOOLEAN xvt_tx_scroll_hor(TXEDIT tx, int pixels)
{
    XvtTextEdit* e = Find(tx);
    if (e == nullptr)
        return FALSE;
    e->ScrollTo(e->FirstLine(), e->HOrigin() - pixels);
    return TRUE;
}
