/*
 * Keeps multi-line texts whose lines own their characters: each DVTextLine holds one heap buffer
 * through the DVTextLineBuf link, and a DVText chains DVTextBlkLine lines on DVTextLineCol, whose
 * stored pointer is the last line, with the first line as its successor. Lines come in through
 * AddLine, SetText and FromSlist, are walked with FirstLine and NextLine, and are joined,
 * compared, exported, measured and drawn. Extent and Draw share ForEachPiece, which asks the
 * window where a line wraps, and Draw places each piece with DrawAligned. Clear deletes every
 * line, so copying builds fresh lines and never shares them.
 */
#include "framework/dvtext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/console.h"
#include "foundation/utility.h"
#include "framework/window.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 25

// ---- DVTextLine ----------------------------------------------------------------------------------

DVTextLine::DVTextLine() { ZZconstructed(this); }

// The copy gets a buffer of its own through SetText; a source without text leaves the new line
// without text, since SetText returns on null.
DVTextLine::DVTextLine(const DVTextLine& other)
{
    ZZconstructed(this);
    SetText(other.GetText(), -1);
}

// The self-check is needed because SetText frees this line's buffer before it copies, so copying
// from itself would read freed memory.
DVTextLine& DVTextLine::operator=(const DVTextLine& other)
{
    if (this != &other)
        SetText(other.GetText(), -1);
    return *this;
}

DVTextLine::~DVTextLine()
{
    ClearText();
    ZZdestructed(this);
}

void DVTextLine::SetText(const char* text, int len)
{
    // A null text keeps whatever text the line had.
    if (!text)
        return;
    // The old buffer goes first, so a failed allocation leaves the line without text rather than
    // with stale text.
    ClearText();
    // strnlen stops at an earlier NUL: for "ab\0cd" with len 5, n is 2.
    size_t n = len < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(len));
    // One extra byte for the terminator.
    char* buffer = static_cast<char*>(ZZrawAlloc(n + 1, false));
    if (!buffer)
        return;
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    // "a\r\nb" becomes "a  b", so a line can never split when texts are joined with LF.
    ReplaceChars(buffer, "\r\n", ' ');
    // From here the link owns the buffer; ClearText and the destructor free it.
    DVTextLineBuf.Set(this, buffer);
}

void DVTextLine::ClearText() { ZZrawFree(DVTextLineBuf.Remove(this)); }

int32_t DVTextLine::Length() const
{
    const char* t = GetText();
    // A line without text counts as 0 characters.
    return t ? static_cast<int32_t>(strlen(t)) : 0;
}

int32_t DVTextLine::Width(DVWindow* window) const
{
    const char* t = GetText();
    // Without text or window the width is 0.
    if (!t || !window)
        return 0;
    return window->GetTextWidth(t, static_cast<int>(strlen(t)));
}

DVWPoint DVTextLine::Extent(DVWindow* window) const
{
    // The height is one line height, or 0 without a window.
    return DVWPoint(Width(window), window ? window->GetLineHeight() : 0);
}

namespace {

// Draws text[0..len) with box.top as its baseline, placed in box by align as DVTextLine::Draw tells.
void DrawAligned(DVWindow* window, const DVWRect& box, int align, const char* t, int len)
{
    // The width is measured over exactly the characters drawn, so a wrapped piece is placed by its
    // own width.
    int32_t w = window->GetTextWidth(t, len);
    int32_t x = box.left;
    switch (align & 3) {
    case 1:
        // The sum is taken in 64 bits so left + right cannot overflow: left 0, right 100, w 40
        // gives x 30.
        x = static_cast<int32_t>((static_cast<int64_t>(box.left) + box.right - w) / 2);
        break;
    case 2:
        // Right-aligned: right 100, w 40 gives x 60.
        x = box.right - w;
        break;
    default:
        break;
    }
    window->DrawText(x, box.top, t, len);
}

// Calls piece(start, length) for each piece that line t shows as (see DVText::Extent): the whole
// line, or the pieces that the window wraps it into at wrap.
template <class Piece>
void ForEachPiece(DVWindow* window, const char* t, int32_t wrap, Piece piece)
{
    const int n = static_cast<int>(strlen(t));
    // Without a wrap width the whole line is one piece.
    if (wrap <= 0) {
        piece(0, n);
        return;
    }
    // WrapText answers the start offset of each piece; an empty answer calls piece never.
    const std::vector<int> starts = window->WrapText(t, n, wrap);
    for (size_t i = 0; i < starts.size(); ++i)
        piece(starts[i], (i + 1 < starts.size() ? starts[i + 1] : n) - starts[i]);
}

}  // namespace

void DVTextLine::Draw(DVWindow* window, const DVWRect& box, int align) const
{
    const char* t = GetText();
    if (!t || !window)
        return;
    DrawAligned(window, box, align, t, static_cast<int>(strlen(t)));
}

char* DVTextLine::CopyTo(char* buffer) const
{
    const char* t = GetText();
    if (!t)
        return buffer;
    size_t n = strlen(t);
    // The NUL is copied too, so the buffer is terminated even when this is the last line joined.
    memcpy(buffer, t, n + 1);
    // Returning the NUL's address lets GetText write the next separator over it.
    return buffer + n;
}

void DVTextLine::Print() const
{
    const char* t = GetText();
    // A line without text prints as an empty line.
    ConsolePrintf("%s\n", t ? t : "");
}

// ---- DVTextBlkLine -------------------------------------------------------------------------------

DVTextBlkLine::DVTextBlkLine() { ZZconstructed(this); }

DVTextBlkLine::DVTextBlkLine(const DVTextLine& line) : DVTextLine(line) { ZZconstructed(this); }

DVTextBlkLine::~DVTextBlkLine() { ZZdestructed(this); }

// ---- DVText --------------------------------------------------------------------------------------

DVText::DVText()
{
    ZZconstructed(this);
    nLines = 0;
}

DVText::DVText(const DVText& other)
{
    ZZconstructed(this);
    nLines = 0;
    // nLines ends as the number of lines actually walked in other, not other's stored count.
    for (const DVTextBlkLine* l = other.FirstLine(); l; l = other.NextLine(l))
        AddLine(new DVTextBlkLine(static_cast<const DVTextLine&>(*l)));
}

DVText& DVText::operator=(const DVText& other)
{
    // Without this check Clear would delete the very lines about to be copied.
    if (this == &other)
        return *this;
    Clear();
    for (const DVTextBlkLine* l = other.FirstLine(); l; l = other.NextLine(l))
        AddLine(new DVTextBlkLine(static_cast<const DVTextLine&>(*l)));
    return *this;
}

DVText::~DVText()
{
    Clear();
    ZZdestructed(this);
}

void DVText::Clear()
{
    // Taking the first line each time keeps every unlink one step from the last line.
    while (DVTextBlkLine* line = DVTextLineCol.First(this)) {
        DVTextLineCol.Delete(this, line);
        delete line;
    }
    // The count restarts with the lines gone.
    nLines = 0;
}

DVText* DVText::AddLine(const char* text, int len)
{
    if (!text)
        return this;
    DVTextBlkLine* line = new DVTextBlkLine;
    if (!line)
        return nullptr;
    // A line whose buffer cannot be allocated is still appended, without text.
    line->SetText(text, len);
    AddLine(line);
    return this;
}

void DVText::AddLine(DVTextBlkLine* line)
{
    if (!line)
        return;
    // Linked lines always have a successor, so a null link marks a line not yet in any text.
    bool fresh = !line->aZZsDVTextLineCol;
    // A linked line is still passed to Add so the refusal gets reported.
    DVTextLineCol.Add(this, line);   // refuses (with its message) a line still linked
    if (!fresh)
        return;
    // The organisation makes the new line the first; the text's lines are appended.
    DVTextLineCol.SetLast(this, line);
    // Only lines actually appended are counted.
    ++nLines;
}

DVTextBlkLine* DVText::FirstLine() const { return DVTextLineCol.First(this); }

DVTextBlkLine* DVText::NextLine(const DVTextBlkLine* line) const
{
    // The chain wraps from the last line back to the first, so the walk has to stop at the last
    // line.
    if (!line || line == DVTextLineCol.Last(this))
        return nullptr;
    return DVTextLineCol.Next(line);
}

int32_t DVText::Length() const
{
    // Characters of all lines, with no separators counted.
    int32_t n = 0;
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l))
        n += l->Length();
    return n;
}

char* DVText::GetText(char sep) const
{
    // Sized from the lines that are there: nLines may come from a file.
    size_t size = 1;
    int32_t lines = 0;
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l)) {
        size += static_cast<size_t>(l->Length());
        ++lines;
    }
    if (sep != '\0' && lines > 1)
        size += static_cast<size_t>(lines - 1);
    // nothrow, so a failed allocation answers null instead of throwing.
    char* out = new (std::nothrow) char[size];
    if (!out)
        return nullptr;
    char* p = out;
    bool first = true;
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l)) {
        if (sep != '\0' && !first)
            *p++ = sep;
        first = false;
        // CopyTo leaves p on the NUL, which the next separator overwrites.
        p = l->CopyTo(p);
    }
    *p = '\0';
    return out;
}

void DVText::SetText(const char* text, char sep)
{
    Clear();
    if (!text || !*text)
        return;
    const char* start = text;
    for (;;) {
        // With a NUL separator the whole text becomes one line.
        const char* end = sep != '\0' ? strchr(start, sep) : nullptr;
        if (!end) {
            AddLine(start, -1);
            return;
        }
        // "a,b," with ',' gives the lines "a", "b" and "".
        AddLine(start, static_cast<int>(end - start));
        start = end + 1;
    }
}

int DVText::operator==(const DVText& other) const
{
    char* a = GetText('\n');
    char* b = other.GetText('\n');
    // Lines never hold LF, so equal joined strings mean equal lines; a text without lines and one
    // with a single empty line both join to "" and compare equal. Without memory the answer is 0.
    int same = a && b && strcmp(a, b) == 0;
    delete[] a;
    delete[] b;
    return same;
}

int DVText::operator==(const DVString& other) const
{
    char* a = GetText('\n');
    int same = a && DVString(a).Compare(other) == 0;
    delete[] a;
    return same;
}

void DVText::Swap(DVText& other)
{
    // Lines hold only their successor link, so exchanging the last-line pointers moves each whole
    // chain to the other text.
    DVTextBlkLine* last = aZZcDVTextLineCol;
    aZZcDVTextLineCol = other.aZZcDVTextLineCol;
    other.aZZcDVTextLineCol = last;
    int32_t n = nLines;
    nLines = other.nLines;
    other.nLines = n;
}

void DVText::FromSlist(SLIST list)
{
    Clear();
    for (SLIST_ELT e = xvt_slist_get_first(list); e; e = xvt_slist_get_next(list, e))
        AddLine(xvt_slist_get(list, e, nullptr), -1);
}

SLIST DVText::ToSlist() const
{
    SLIST list = xvt_slist_create();
    if (!list)
        return nullptr;
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l))
        if (l->GetText())
            xvt_slist_add_at_elt(list, nullptr, l->GetText(), 0);
    return list;
}

void DVText::AddToTextEdit(TXEDIT tx) const
{
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l))
        if (l->GetText())
            xvt_tx_add_par(tx, -1, l->GetText());
}

DVWPoint DVText::Extent(DVWindow* window, int32_t wrap) const
{
    int32_t widest = 0;
    // Start from the stored count; each wrapped line is then replaced by its number of pieces.
    int32_t lines = nLines;
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l)) {
        // Lines drawn unwrapped count once and are as wide as their whole text.
        if (wrap <= 0 || !window || !l->GetText()) {
            widest = std::max(widest, l->Width(window));
            continue;
        }
        // Three lines, one of them wrapping into four pieces, give 3 - 1 + 4 = 6 lines of height.
        --lines;
        ForEachPiece(window, l->GetText(), wrap, [&](int start, int len) {
            widest = std::max(widest, window->GetTextWidth(l->GetText() + start, len));
            ++lines;
        });
    }
    // Without a window the height is 0.
    int32_t height = lines > 0 && window ? lines * window->GetLineHeight() : 0;
    return DVWPoint(widest, height);
}

void DVText::Draw(DVWindow* window, DVWRect& box, int align, int32_t wrap) const
{
    if (!window)
        return;
    int32_t lineHeight = window->GetLineHeight();
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l)) {
        if (!l->GetText()) {
            // A line without text still takes one line height, so the lines below keep their
            // places.
            box.top += lineHeight;
            continue;
        }
        // With wrap <= 0 each line is drawn as its one piece.
        ForEachPiece(window, l->GetText(), wrap, [&](int start, int len) {
            DrawAligned(window, box, align, l->GetText() + start, len);
            box.top += lineHeight;
        });
    }
}

void DVText::Print() const
{
    for (const DVTextBlkLine* l = FirstLine(); l; l = NextLine(l))
        l->Print();
}

void RegisterTextClasses()
{
    // Later calls do nothing, so each class is registered once.
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVTextLine>();
    ZZregister<DVTextBlkLine>();
    ZZregister<DVText>();
}
