// Multi-line texts of shapes and model elements: a DVText holds its DVTextBlkLine lines in order on
// the collection DVTextLineCol; each line owns one NUL-terminated buffer through the link
// DVTextLineBuf, which is how the persistence runtime finds and stores the characters.
//
// Invariants:
// - The collection's last-child pointer is the last line; the first line is its successor. Lines
//   are appended, so memory, files and GetText all keep the order in which lines were added.
// - A line never holds CR or LF: they become blanks when its text is set.
// - Every line in a text belongs to the text and is deleted when the text is cleared or destroyed.
// - Buffers are malloc-family blocks (ZZrawAlloc / ZZrawFree), as the object-file readers make them.
// - nLines counts the lines added through the operations here; a text read from a file carries the
//   file's number, so code that sizes anything walks the lines instead of trusting it.
//
// Allocation failures are silent: a line without buffer has no text; the operations that allocate
// answer null. No error code is set.
#pragma once

#include <cstdint>

#include "foundation/dvstring.h"
#include "framework/geometry.h"
#include "persistence/zzobj.h"
#include "persistence/zzorg.h"
#include "platform/toolkit/toolkit.h"

class DVWindow;

class DVTextLine {
public:
    ZZ_PERSISTENT(DVTextLine, 14)
    ZZ_VIRTUAL_TYPE(DVTextLine)
    static void ZZparts(ZZpartRecorder&, const DVTextLine*) {}
    static void ZZfields(ZZfieldVisitor&, DVTextLine&) {}
    explicit DVTextLine(ZZregTag) { ZZrecordLayout(this); }

    char* aZZnDVTextLineBuf;   // the line's text (DVTextLineBuf); null without text
    static constexpr auto ZZfirstPtr = &DVTextLine::aZZnDVTextLineBuf;

    DVTextLine();
    DVTextLine(const DVTextLine& other);
    DVTextLine& operator=(const DVTextLine& other);
    virtual ~DVTextLine();

    // Copies len characters of text (all for len < 0; stops early at a NUL), CR and LF turned into
    // blanks. Nothing for a null text; without memory the line is left without text.
    void SetText(const char* text, int len = -1);
    const char* GetText() const { return aZZnDVTextLineBuf; }
    void ClearText();
    int32_t Length() const;

    int32_t Width(DVWindow* window) const;
    DVWPoint Extent(DVWindow* window) const;
    // Draws the line with box.top as its baseline; the low two bits of align place it: 0 at the
    // left, 1 centred, 2 at the right (3 is taken as 0).
    void Draw(DVWindow* window, const DVWRect& box, int align) const;
    // Copies the text with its NUL; answers where the NUL went (buffer itself without text).
    char* CopyTo(char* buffer) const;
    void Print() const;
};

class DVTextBlkLine : public DVTextLine {
public:
    ZZ_PERSISTENT(DVTextBlkLine, 13)
    ZZ_VIRTUAL_TYPE(DVTextBlkLine)
    static void ZZparts(ZZpartRecorder& r, const DVTextBlkLine* o) { r.Part<DVTextLine>(o); }
    static void ZZfields(ZZfieldVisitor&, DVTextBlkLine&) {}
    explicit DVTextBlkLine(ZZregTag t) : DVTextLine(t) { ZZrecordLayout(this); }

    DVTextBlkLine* aZZsDVTextLineCol;   // the next line (DVTextLineCol)
    static constexpr auto ZZfirstPtr = &DVTextBlkLine::aZZsDVTextLineCol;

    DVTextBlkLine();
    explicit DVTextBlkLine(const DVTextLine& line);
    DVTextBlkLine(const DVTextBlkLine& line) : DVTextBlkLine(static_cast<const DVTextLine&>(line)) {}
    DVTextBlkLine& operator=(const DVTextBlkLine&) = delete;
    ~DVTextBlkLine() override;
};

class DVText {
public:
    ZZ_PERSISTENT(DVText, 12)
    ZZ_STATIC_TYPE(DVText)
    static void ZZparts(ZZpartRecorder&, const DVText*) {}
    static void ZZfields(ZZfieldVisitor& v, DVText& o) { ZZfieldOf(v, "nLines", 4, ZZfmt::D, o.nLines); }
    explicit DVText(ZZregTag) { ZZrecordLayout(this); }

    DVTextBlkLine* aZZcDVTextLineCol;   // the last line (DVTextLineCol); null without lines
    static constexpr auto ZZfirstPtr = &DVText::aZZcDVTextLineCol;
    int32_t nLines;

    DVText();
    DVText(const DVText& other);
    DVText& operator=(const DVText& other);
    ~DVText();

    void Clear();
    // Appends a new line with SetText(text, len); this text, or null when the line cannot be made.
    // Nothing for a null text.
    DVText* AddLine(const char* text, int len = -1);
    // Appends line, which the text then owns; nothing for null or for a line already in a text.
    void AddLine(DVTextBlkLine* line);

    int32_t Length() const;
    int32_t LineCount() const { return nLines; }
    DVTextBlkLine* FirstLine() const;
    DVTextBlkLine* NextLine(const DVTextBlkLine* line) const;

    // The lines joined with sep between them (concatenated for NUL) as a new char[] string that the
    // caller deletes; an empty string without lines; null without memory.
    char* GetText(char sep) const;
    // Replaces the lines by the pieces of text between sep characters (sep must not be NUL); the
    // piece after the last separator is always added. A null or empty text leaves no lines.
    void SetText(const char* text, char sep);

    // 1 when both texts joined with LF are the same.
    int operator==(const DVText& other) const;
    int operator==(const DVString& other) const;
    void Swap(DVText& other);

    // Replaces the lines by the elements of the string list, in order.
    void FromSlist(SLIST list);
    // A new string list (the caller's) with every line that has text; null when it cannot be made.
    SLIST ToSlist() const;
    // Appends every line that has text to the text edit as a paragraph of its own.
    void AddToTextEdit(TXEDIT tx) const;

    // With wrap > 0 (a world length), a line wider than that is measured and drawn as the pieces
    // that a text edit of the window given that width as its margin wraps it into (DVWindow::
    // WrapText), each a line of its own: the lines are those of the text, only drawn so.
    DVWPoint Extent(DVWindow* window, int32_t wrap = 0) const;
    // Draws the lines from box.top down, one line height apart; box.top ends one line below the
    // last line.
    void Draw(DVWindow* window, DVWRect& box, int align, int32_t wrap = 0) const;
    void Print() const;
};

inline ZZcollection<DVText, DVTextBlkLine, &DVText::aZZcDVTextLineCol, &DVTextBlkLine::aZZsDVTextLineCol>
    DVTextLineCol{"DVTextLineCol"};
inline ZZbufferLink<DVTextLine, &DVTextLine::aZZnDVTextLineBuf> DVTextLineBuf{"DVTextLineBuf"};

// Registers the three text classes with the persistence runtime.
void RegisterTextClasses();
