// Text edits, laid out and drawn with the canvas's fixed metrics: a 12-point font at 96 pixels per
// inch is 16 pixels high, every character 9 wide, ascent 13, descent 3, leading 2 (lines 18 apart).
#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/utf8.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/draw/canvas.h"
#include "platform/toolkit/draw/drawing.h"
#include "platform/toolkit/window.h"

namespace {

constexpr int kCw = 9;
constexpr int kLineH = 18;
constexpr int kAscent = 13;
const FONT kFont{FF_FIXED, FS_NORMAL, 12};

std::vector<TXEDIT> gCallbackTx;
std::vector<std::vector<int>> gCallbacks;

void RecordScroll(TXEDIT tx, T_LNUM first, T_LNUM count, uint16_t h)
{
    gCallbackTx.push_back(tx);
    gCallbacks.push_back({first, count, h});
}

class TxEditTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        XvtCanvas::SetFixedMetrics(true);
        gCallbacks.clear();
        gCallbackTx.clear();
        StartApp();
        win_ = NewWin("w");
        probe_ = static_cast<Probe*>(xvt_vobj_get_data(win_));
        // As the framework's after-event hook: every event of the window reaches its text edits.
        probe_->on = [this](WINDOW w, EVENT* ep) -> long {
            if (ep->type == E_UPDATE && xvt_tx_is_scroll_update(w)) {
                ++scrollUpdates_;
            } else if (ep->type == E_UPDATE) {
                ++windowUpdates_;
                xvt_dwin_clear(w, COLOR_WHITE);
            }
            xvt_R3FNT_tx_event(w, ep);
            return 0;
        };
    }
    void TearDown() override
    {
        XvtCanvas::SetFixedMetrics(false);
        ToolkitTest::TearDown();
    }

    // An edit at (left, top) holding cols x rows characters in its text area.
    TXEDIT Create(unsigned long attrs, int cols = 10, int rows = 4, int margin = 0, int limit = 0)
    {
        int inset = (attrs & TX_BORDER) ? 4 : 0;
        RCT r{20, 20, int16_t(20 + rows * kLineH + 2 * inset), int16_t(20 + cols * kCw + 2 * inset)};
        return xvt_R3FNT_tx_create(win_, &r, attrs, &kFont, margin, limit);
    }

    // Paragraphs with their wrapped lines separated by '|'.
    static std::vector<std::string> Text(TXEDIT tx)
    {
        std::vector<std::string> out;
        for (int p = 0; p < xvt_tx_get_num_pars(tx); ++p) {
            std::string s;
            for (int l = 0; l < xvt_tx_get_num_par_lines(tx, p); ++l) {
                T_CNUM n = 0;
                EXPECT_NE(xvt_tx_get_line(tx, p, l, A_LOCK, &n), nullptr);
                const char* t = xvt_tx_get_line(tx, p, l, A_GET, &n);
                EXPECT_EQ(n, xvt_tx_get_num_chars(tx, p, l));
                EXPECT_EQ(std::strlen(t), n);
                s += (l ? "|" : "") + std::string(t, n);
                EXPECT_EQ(xvt_tx_get_line(tx, p, l, A_UNLOCK, &n), nullptr);
            }
            out.push_back(s);
        }
        return out;
    }

    // Copy with the Edit menu's command; answers the text the clipboard then holds.
    std::string Copied()
    {
        EVENT ev{};
        ev.type = E_COMMAND;
        ev.v.cmd.tag = M_EDIT_COPY;
        EXPECT_TRUE(xvt_R3FNT_tx_event(win_, &ev));
        std::string text;
        EXPECT_TRUE(xvt_cb_open(FALSE));
        long size = 0;
        if (const char* data = xvt_cb_get_data(CB_TEXT, nullptr, &size))
            text.assign(data, size_t(size));
        xvt_cb_close();
        return text;
    }

    static std::vector<int> Sel(TXEDIT tx)
    {
        T_PNUM p1 = 9, p2 = 9;
        T_LNUM l1 = 9, l2 = 9;
        T_CNUM c1 = 9, c2 = 9;
        EXPECT_TRUE(xvt_tx_get_sel(tx, &p1, &l1, &c1, &p2, &l2, &c2));
        return {p1, l1, c1, p2, l2, c2};
    }

    // Types the characters of UTF-8 text, each as the keyboard gives it: its code point.
    void Keys(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); i = Utf8Next(text.data(), text.size(), i))
            xvtp_char(win_, Utf8CharAt(text.data(), text.size(), i));
    }

    // Client-area point of character ch of visible row in an edit made by Create(0, ...).
    static PNT At(int row, int ch, int dx = 0)
    {
        return PNT{int16_t(20 + row * kLineH + 5), int16_t(20 + ch * kCw + dx)};
    }

    WINDOW win_ = NULL_WIN;
    Probe* probe_ = nullptr;
    int scrollUpdates_ = 0;
    int windowUpdates_ = 0;
};

}  // namespace

TEST_F(TxEditTest, WrapsAtBlanksWithinTheMarginAndLinesRejoinToTheParagraph)
{
    struct Case {
        const char* text;
        int cols;
        const char* lines;
    } cases[] = {
        {"hello world", 8, "hello |world"},
        {"hello   world", 7, "hello   |world"},      // blanks after a fitting word hang
        {"abcdefghij", 4, "abcd|efgh|ij"},           // a word too long breaks between characters
        {"ab cdefghij", 4, "ab |cdef|ghij"},
        {"a b", 1, "a |b"},
        {"fits", 4, "fits"},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        TXEDIT tx = Create(TX_WRAP, 20, 4, c.cols * kCw);
        ASSERT_NE(tx, BAD_TXEDIT);
        ASSERT_TRUE(xvt_tx_add_par(tx, -1, c.text));
        EXPECT_EQ(Text(tx), std::vector<std::string>{c.lines}) << c.text;
        xvt_tx_destroy(tx);
        // A text drawn wrapped breaks where the edit breaks it.
        const std::string text = c.text;
        std::string drawn;
        const std::vector<int> starts = xvtp_tx_wrap(win_, &kFont, text.data(), int(text.size()), c.cols * kCw);
        for (size_t i = 0; i < starts.size(); ++i)
            drawn += (i > 0 ? "|" : "") + text.substr(size_t(starts[i]), i + 1 < starts.size()
                                                                           ? size_t(starts[i + 1] - starts[i])
                                                                           : std::string::npos);
        EXPECT_EQ(drawn, c.lines);
    }

    // Without TX_WRAP a paragraph is one line; with a margin of 0 the text area's width wraps.
    TXEDIT tx = Create(TX_BORDER | TX_AUTOHSCROLL, 5);
    xvt_tx_add_par(tx, -1, "one two three");
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one two three"});
    xvt_tx_set_attr(tx, TX_BORDER | TX_WRAP);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one |two |three"});
    xvt_tx_set_margin(tx, 9 * kCw);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one two |three"});
    // A bigger font wraps earlier (14 points: 19 pixels high, 11 wide).
    FONT big{FF_FIXED, FS_NORMAL, 14};
    xvt_R3FNT_tx_set_font(tx, &big);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one two |three"});
    xvt_tx_set_margin(tx, 6 * 11);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one |two |three"});
}

TEST_F(TxEditTest, ParagraphsAreAddedAppendedAndClearedWithinTheLimit)
{
    TXEDIT tx = Create(0, 10, 4, 0, 12);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0);
    EXPECT_TRUE(xvt_tx_add_par(tx, -1, "b"));
    EXPECT_TRUE(xvt_tx_add_par(tx, 0xFFFF, "d"));
    EXPECT_TRUE(xvt_tx_add_par(tx, 0, "a"));
    EXPECT_TRUE(xvt_tx_add_par(tx, 2, "c"));
    EXPECT_TRUE(xvt_tx_append(tx, 1, "bb"));
    EXPECT_TRUE(xvt_tx_append(tx, 0xFFFF, "dd"));
    EXPECT_EQ(Text(tx), (std::vector<std::string>{"a", "bbb", "c", "ddd"}));
    // 8 characters held: 4 more fit, the fifth does not, and nothing of a refused text is kept.
    EXPECT_FALSE(xvt_tx_append(tx, 0, "12345"));
    EXPECT_FALSE(xvt_tx_add_par(tx, -1, "12345"));
    EXPECT_TRUE(xvt_tx_add_par(tx, -1, "1234"));
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 5);

    // Lines that do not exist answer nothing.
    T_CNUM n = 7;
    EXPECT_EQ(xvt_tx_get_line(tx, 9, 0, A_GET, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(xvt_tx_get_line(tx, 0, 1, A_LOCK, &n), nullptr);
    EXPECT_EQ(xvt_tx_get_num_par_lines(tx, 9), 0);
    EXPECT_EQ(xvt_tx_get_num_chars(tx, -1, 0), 0);

    xvt_tx_set_sel(tx, 1, 0, 1, 1, 0, 1);
    EXPECT_TRUE(xvt_tx_reset(tx));
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 5);
    EXPECT_TRUE(xvt_tx_clear(tx));
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0);
    EXPECT_TRUE(xvt_tx_add_par(tx, -1, "123456789012"));

    // A destroyed edit, and one whose window went away, is a bad handle.
    xvt_tx_destroy(tx);
    EXPECT_FALSE(xvt_tx_add_par(tx, -1, "x"));
    TXEDIT other = Create(0);
    xvt_vobj_destroy(win_);
    EXPECT_FALSE(xvt_tx_set_attr(other, 0));
    EXPECT_EQ(xvt_tx_get_num_pars(other), 0);
    EXPECT_EQ(xvt_tx_get_data(other), nullptr);
}

TEST_F(TxEditTest, ParagraphNumbersStayWithinSixteenBits)
{
    TXEDIT tx = Create(0);
    xvt_tx_suspend(tx);
    for (int i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(xvt_tx_add_par(tx, 0xFFFF, "")) << i;
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0xFFFF);
    EXPECT_FALSE(xvt_tx_add_par(tx, 0xFFFF, "one too many"));
    // Enter would make one more: refused with a beep, the text unchanged.
    xvt_tx_set_sel(tx, 0, 0, 0, 0, 0, 0);
    xvtp_key(win_, K_ENTER);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0xFFFF);
    EXPECT_EQ(xvtp_beep_count(), 1);
    xvtp_key(win_, K_DEL);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0xFFFE);
}

TEST_F(TxEditTest, SelectionIsClampedOrderedAndRoundTripsOnWrappedLines)
{
    TXEDIT tx = Create(TX_WRAP, 6);
    xvt_tx_add_par(tx, -1, "abc def ghi");   // "abc |def |ghi"
    xvt_tx_add_par(tx, -1, "xy");
    // Given last-first, answered first-last.
    xvt_tx_set_sel(tx, 1, 0, 1, 0, 1, 2);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 1, 2, 1, 0, 1}));
    // Past the end of a line, of a paragraph, of the text: the nearest end.
    xvt_tx_set_sel(tx, 0, 2, 99, 5, 0, 0);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 2, 3, 1, 0, 2}));
    xvt_tx_set_sel(tx, 0, 7, 0, 0, 7, 0);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 2, 3, 0, 2, 3}));
    // The end of a wrapped line is the start of the next one.
    xvt_tx_set_sel(tx, 0, 0, 4, 0, 0, 4);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 1, 0, 0, 1, 0}));
    // The caret put at the end of the text as the text shape does it.
    int n = xvt_tx_get_num_pars(tx), l = xvt_tx_get_num_par_lines(tx, n - 1);
    int c = xvt_tx_get_num_chars(tx, n - 1, l - 1);
    xvt_tx_set_sel(tx, n - 1, l - 1, c, n - 1, l - 1, c);
    xvtp_key(win_, '!');
    EXPECT_EQ(Text(tx).back(), "xy!");
}

TEST_F(TxEditTest, EditingKeys)
{
    constexpr int kCtrl = 0x10000;   // in keys: the key with Ctrl held
    struct Case {
        const char* name;
        std::vector<const char*> pars;
        int par, off;                // caret before the keys
        std::vector<int> keys;       // negative: the key with shift
        std::vector<std::string> expect;
        std::vector<int> sel;
        unsigned long attrs = 0;
    } cases[] = {
        {"typing", {"ac"}, 0, 1, {'b', 'B'}, {"abBc"}, {0, 0, 3, 0, 0, 3}},
        {"enter splits", {"hello"}, 0, 2, {K_ENTER}, {"he", "llo"}, {1, 0, 0, 1, 0, 0}},
        {"backspace joins", {"he", "llo"}, 1, 0, {K_BACKSPACE}, {"hello"}, {0, 0, 2, 0, 0, 2}},
        {"delete joins", {"he", "llo"}, 0, 2, {K_DEL}, {"hello"}, {0, 0, 2, 0, 0, 2}},
        {"delete char", {"abc"}, 0, 0, {K_DELETE, K_DEL}, {"c"}, {0, 0, 0, 0, 0, 0}},
        {"backspace at start", {"ab"}, 0, 0, {K_BACKSPACE}, {"ab"}, {0, 0, 0, 0, 0, 0}},
        {"shift selects, typing replaces", {"abcd"}, 0, 1, {-K_RIGHT, -K_RIGHT, 'X'}, {"aXd"}, {0, 0, 2, 0, 0, 2}},
        {"selection over a break deleted", {"ab", "cd"}, 0, 1, {-K_RIGHT, -K_RIGHT, K_BACKSPACE}, {"acd"},
         {0, 0, 1, 0, 0, 1}},
        {"left and right cross paragraphs", {"ab", "cd"}, 1, 0, {K_LEFT, K_LEFT, K_RIGHT, K_RIGHT, K_RIGHT},
         {"ab", "cd"}, {1, 0, 1, 1, 0, 1}},
        {"up and down keep the column", {"abcdef", "ab", "abcdef"}, 0, 5, {K_DOWN, K_DOWN}, {"abcdef", "ab", "abcdef"},
         {2, 0, 5, 2, 0, 5}},
        {"line start and end", {"abc"}, 0, 1, {K_LEND, 'x', K_LHOME, 'y'}, {"yabcx"}, {0, 0, 1, 0, 0, 1}},
        {"home and end", {"ab", "cd"}, 0, 1, {K_END, 'x', K_HOME, 'y'}, {"yab", "cdx"}, {0, 0, 1, 0, 0, 1}},
        {"shift home selects to the start", {"ab", "cd"}, 1, 1, {-K_HOME}, {"ab", "cd"}, {0, 0, 0, 1, 0, 1}},
        {"ctrl with line end and start goes to the text's end and start", {"ab", "cd", "ef"}, 1, 1,
         {kCtrl | K_LEND, 'x', kCtrl | K_LHOME, 'y'}, {"yab", "cd", "efx"}, {0, 0, 1, 0, 0, 1}},
        {"shift ctrl end selects to the end", {"ab", "cd"}, 0, 1, {-(kCtrl | K_LEND)}, {"ab", "cd"},
         {0, 0, 1, 1, 0, 2}},
        {"arrow collapses a selection", {"abcd"}, 0, 1, {-K_RIGHT, -K_RIGHT, K_LEFT}, {"abcd"}, {0, 0, 1, 0, 0, 1}},
        {"overtype", {"abc"}, 0, 1, {'X', 'Y', 'Z'}, {"aXYZ"}, {0, 0, 4, 0, 0, 4}, TX_OVERTYPE},
        {"code points typed as UTF-8, controls not", {"a"}, 0, 1, {0xE9, 1, 31, 0x9F}, {"a\xC3\xA9"},
         {0, 0, 3, 0, 0, 3}},
        {"tab typed", {"ab"}, 0, 1, {K_TAB}, {"a\tb"}, {0, 0, 2, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        TXEDIT tx = Create(c.attrs, 20);
        for (const char* p : c.pars)
            xvt_tx_add_par(tx, -1, p);
        xvt_tx_set_sel(tx, c.par, 0, c.off, c.par, 0, c.off);
        for (int k : c.keys) {
            int key = k < 0 ? -k : k;
            xvtp_key(win_, key & ~kCtrl, k < 0, (key & kCtrl) != 0);
        }
        EXPECT_EQ(Text(tx), c.expect) << c.name;
        EXPECT_EQ(Sel(tx), c.sel) << c.name;
        xvt_tx_destroy(tx);
    }
}

TEST_F(TxEditTest, KeysGoToTheNewestEditAndRespectTheLimit)
{
    TXEDIT a = Create(0, 10, 4, 0, 3);
    Keys("abcd");
    EXPECT_EQ(Text(a), std::vector<std::string>{"abc"});
    EXPECT_EQ(xvtp_beep_count(), 1);
    // Keys with control held are left to the window (menu accelerators), Tab too.
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = 'c';
    ev.v.chr.control = TRUE;
    EXPECT_FALSE(xvt_R3FNT_tx_event(win_, &ev));
    ev.v.chr.ch = K_TAB;
    EXPECT_FALSE(xvt_R3FNT_tx_event(win_, &ev));
    // The limit counts bytes and takes no part of a character: "ü" (2 bytes) does not fit in 1.
    xvtp_key(win_, K_BACKSPACE);
    Keys("\xC3\xBC");
    EXPECT_EQ(Text(a), std::vector<std::string>{"ab"});
    EXPECT_EQ(xvtp_beep_count(), 2);

    RCT r{120, 20, 160, 200};
    TXEDIT b = xvt_R3FNT_tx_create(win_, &r, 0, &kFont, 0, 0);
    Keys("x");
    EXPECT_EQ(Text(b), std::vector<std::string>{"x"});
    // A click in the first edit makes it take the keys again.
    xvtp_mouse(win_, E_MOUSE_DOWN, 20 + 3 * kCw, 25);
    xvtp_mouse(win_, E_MOUSE_UP, 20 + 3 * kCw, 25);
    xvtp_key(win_, K_BACKSPACE);
    EXPECT_EQ(Text(a), std::vector<std::string>{"a"});
    EXPECT_EQ(Text(b), std::vector<std::string>{"x"});
}

// The text is UTF-8; with the fixed metrics every character, of any number of bytes, is one cell.
// Positions are byte offsets, each at a character's start.
TEST_F(TxEditTest, CaretDeletionAndSelectionMoveByWholeCharacters)
{
    // "aüß€b": characters start at bytes 0, 1, 3, 5, 8 and the text ends at 9.
    const std::string text = "a\xC3\xBC\xC3\x9F\xE2\x82\xAC" "b";
    struct Case {
        const char* name;
        int off;                     // caret before the keys
        std::vector<int> keys;       // negative: the key with shift
        const char* expect;
        std::vector<int> sel;
        unsigned long attrs = 0;
    } cases[] = {
        {"right steps over each character", 0, {K_RIGHT, K_RIGHT, K_RIGHT}, nullptr, {0, 0, 5, 0, 0, 5}},
        {"left steps back over each", 9, {K_LEFT, K_LEFT}, nullptr, {0, 0, 5, 0, 0, 5}},
        {"backspace takes the whole euro sign", 8, {K_BACKSPACE}, "a\xC3\xBC\xC3\x9F" "b", {0, 0, 5, 0, 0, 5}},
        {"delete takes the whole u umlaut", 1, {K_DEL}, "a\xC3\x9F\xE2\x82\xAC" "b", {0, 0, 1, 0, 0, 1}},
        {"shift selects whole characters", 1, {-K_RIGHT, -K_RIGHT, 'X'}, "aX\xE2\x82\xAC" "b", {0, 0, 2, 0, 0, 2}},
        {"line end and start", 3, {K_LEND, 'z', K_LHOME, 'y'}, "ya\xC3\xBC\xC3\x9F\xE2\x82\xAC" "bz",
         {0, 0, 1, 0, 0, 1}},
        {"overtype replaces a whole character", 5, {'e'}, "a\xC3\xBC\xC3\x9F" "eb", {0, 0, 6, 0, 0, 6}, TX_OVERTYPE},
    };
    for (const Case& c : cases) {
        TXEDIT tx = Create(c.attrs, 20);
        xvt_tx_add_par(tx, -1, text.c_str());
        xvt_tx_set_sel(tx, 0, 0, c.off, 0, 0, c.off);
        for (int k : c.keys)
            xvtp_key(win_, k < 0 ? -k : k, k < 0);
        EXPECT_EQ(Text(tx), std::vector<std::string>{c.expect != nullptr ? c.expect : text}) << c.name;
        EXPECT_EQ(Sel(tx), c.sel) << c.name;
        xvt_tx_destroy(tx);
    }

    // A place given inside a character is that character's start; a click lands between
    // characters by the cells drawn (the fourth cell begins with the euro sign at byte 5).
    TXEDIT tx = Create(0, 20);
    xvt_tx_add_par(tx, -1, text.c_str());
    xvt_tx_set_sel(tx, 0, 0, 2, 0, 0, 7);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 1, 0, 0, 5}));
    xvtp_mouse(win_, E_MOUSE_DOWN, At(0, 3).h, At(0, 3).v);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 3).h, At(0, 3).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 5, 0, 0, 5}));
    // Copy hands out whole characters.
    xvt_tx_set_sel(tx, 0, 0, 1, 0, 0, 8);
    EXPECT_EQ(Copied(), "\xC3\xBC\xC3\x9F\xE2\x82\xAC");
}

TEST_F(TxEditTest, TypedCharactersAreTheirCodePointsInUtf8WhateverTheirValue)
{
    TXEDIT tx = Create(0, 30);
    // "Grüße €", a tab, then characters whose code points equal key codes: U+0131 (K_PREV) and
    // U+0141 (K_F1) are characters, not keys; and one beyond 16 bits.
    Keys("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    xvtp_key(win_, K_TAB);
    for (char32_t c : {char32_t(0x131), char32_t(0x141), char32_t(0x1F600)})
        xvtp_char(win_, c);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\t\xC4\xB1\xC5\x81\xF0\x9F\x98\x80"});
    // The keys themselves still move the caret.
    xvtp_key(win_, K_LHOME);
    xvtp_key(win_, K_RIGHT);
    xvtp_key(win_, K_RIGHT);
    Keys("\xC3\xA4");
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 4, 0, 0, 4}));
    EXPECT_EQ(xvt_tx_get_num_chars(tx, 0, 0), 22);   // bytes
}

TEST_F(TxEditTest, WrapsAndMeasuresByCharactersNotBytes)
{
    struct Case {
        const char* text;
        int cols;
        const char* lines;
    } cases[] = {
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 4, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4|\xC3\xA4\xC3\xA4"},
        {"Gr\xC3\xB6\xC3\x9F" "e sch\xC3\xB6n", 6, "Gr\xC3\xB6\xC3\x9F" "e |sch\xC3\xB6n"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82\xAC\xE2\x82\xAC|\xE2\x82\xAC"},
        {"Gr\xFC\xDF" "e sch\xF6n", 6, "Gr\xFC\xDF" "e |sch\xF6n"},   // older Latin-1 bytes, one cell each
    };
    for (const Case& c : cases) {
        TXEDIT tx = Create(TX_WRAP, 20, 4, c.cols * kCw);
        ASSERT_TRUE(xvt_tx_add_par(tx, -1, c.text));
        EXPECT_EQ(Text(tx), std::vector<std::string>{c.lines}) << c.text;
        xvt_tx_destroy(tx);
    }

    // The caret is drawn after as many cells as characters precede it.
    TXEDIT tx = Create(0, 20);
    xvt_tx_add_par(tx, -1, "\xE2\x82\xAC\xE2\x82\xAC" "x");
    xvt_tx_set_sel(tx, 0, 0, 6, 0, 0, 6);
    XvtPixels p = xvtp_win_pixels(win_);
    int caretX = -1;
    for (int x = 20; x < 20 + 10 * kCw && caretX < 0; ++x) {
        bool column = true;
        for (int y = 20; y < 20 + kLineH; ++y)
            column = column && (p.At(x, y) & 0xFFFFFF) == 0;
        if (column)
            caretX = x;
    }
    EXPECT_EQ(caretX, 20 + 2 * kCw);
}

TEST_F(TxEditTest, MouseSetsTheCaretDragsAndDoubleClicksSelect)
{
    TXEDIT tx = Create(0, 20);
    xvt_tx_add_par(tx, -1, "alpha beta gamma");
    xvt_tx_add_par(tx, -1, "xy");
    // A click goes to the nearer character boundary.
    xvtp_mouse(win_, E_MOUSE_DOWN, At(0, 3, 4).h, At(0, 3).v);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 3, 4).h, At(0, 3).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 3, 0, 0, 3}));
    xvtp_mouse(win_, E_MOUSE_DOWN, At(0, 3, 5).h, At(0, 3).v);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 3, 5).h, At(0, 3).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 4, 0, 0, 4}));
    // Dragging from the second paragraph back into the first; beyond a line's end is its end.
    xvtp_mouse(win_, E_MOUSE_DOWN, At(1, 15).h, At(1, 0).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{1, 0, 2, 1, 0, 2}));
    xvtp_mouse(win_, E_MOUSE_MOVE, At(0, 6).h, At(0, 0).v);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 6).h, At(0, 0).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 6, 1, 0, 2}));
    // Moves without a press select nothing; shift-click extends from the anchor.
    xvtp_mouse(win_, E_MOUSE_MOVE, At(0, 0).h, At(0, 0).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 6, 1, 0, 2}));
    xvtp_mouse(win_, E_MOUSE_DOWN, At(0, 16).h, At(0, 0).v, true);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 16).h, At(0, 0).v, true);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 16, 1, 0, 2}));
    xvtp_mouse(win_, E_MOUSE_DBL, At(0, 8).h, At(0, 0).v);
    xvtp_mouse(win_, E_MOUSE_UP, At(0, 8).h, At(0, 0).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, 6, 0, 0, 10}));
    // Below the last line: the last line.
    xvtp_mouse(win_, E_MOUSE_DOWN, At(3, 1).h, At(3, 0).v);
    EXPECT_EQ(Sel(tx), (std::vector<int>{1, 0, 1, 1, 0, 1}));
    // Outside every edit: not the edit's.
    EVENT ev{};
    ev.type = E_MOUSE_DOWN;
    ev.v.mouse.where = PNT{250, 250};
    EXPECT_FALSE(xvt_R3FNT_tx_event(win_, &ev));
}

TEST_F(TxEditTest, CutCopyPasteAndClearGoThroughTheClipboard)
{
    TXEDIT tx = Create(0, 20);
    xvt_tx_add_par(tx, -1, "one two");
    xvt_tx_add_par(tx, -1, "three");
    xvt_tx_set_sel(tx, 0, 0, 4, 1, 0, 2);
    EXPECT_EQ(Copied(), "two\nth");

    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = M_EDIT_CUT;
    xvt_R3FNT_tx_event(win_, &ev);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"one ree"});
    ev.v.cmd.tag = M_EDIT_PASTE;
    xvt_R3FNT_tx_event(win_, &ev);
    xvt_R3FNT_tx_event(win_, &ev);
    EXPECT_EQ(Text(tx), (std::vector<std::string>{"one two", "thtwo", "three"}));

    // Any line-end convention pastes as paragraph breaks.
    ASSERT_TRUE(xvt_cb_open(TRUE));
    const char text[] = "a\r\nb\rc";
    char* mem = xvt_cb_alloc(6);
    std::memcpy(mem, text, 6);
    xvt_cb_put_data(CB_TEXT, nullptr, 6, nullptr);
    xvt_cb_free(mem);
    xvt_cb_close();
    xvt_tx_clear(tx);
    xvt_R3FNT_tx_event(win_, &ev);
    EXPECT_EQ(Text(tx), (std::vector<std::string>{"a", "b", "c"}));

    xvt_tx_set_sel(tx, 0, 0, 0, 2, 0, 0);
    ev.v.cmd.tag = M_EDIT_CLEAR;
    xvt_R3FNT_tx_event(win_, &ev);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"c"});
    ev.v.cmd.tag = 32031;
    EXPECT_FALSE(xvt_R3FNT_tx_event(win_, &ev));
}

TEST_F(TxEditTest, ScrollCallbackFollowsTheCaretAndTheScrollCalls)
{
    TXEDIT tx = Create(TX_AUTOVSCROLL | TX_AUTOHSCROLL, 10, 3);
    int editor = 0;
    xvt_tx_set_data(tx, &editor);
    EXPECT_EQ(xvt_tx_get_data(tx), &editor);
    xvt_tx_set_scroll_callback(tx, RecordScroll);
    const int U = TX_UNCHANGED;

    xvt_tx_add_par(tx, -1, "p0");
    EXPECT_EQ(gCallbacks, (std::vector<std::vector<int>>{{U, 1, U}}));
    EXPECT_EQ(gCallbackTx, std::vector<TXEDIT>{tx});
    // Three lines are visible: the fourth and fifth scroll the view.
    xvt_tx_set_sel(tx, 0, 0, 2, 0, 0, 2);
    gCallbacks.clear();
    Keys("\r\r\r\r");
    EXPECT_EQ(gCallbacks, (std::vector<std::vector<int>>{{U, 2, U}, {U, 3, U}, {1, 4, U}, {2, 5, U}}));
    T_LNUM first = 0;
    int16_t h = -1;
    ASSERT_TRUE(xvt_tx_get_origin(tx, &first, &h));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(h, 0);

    // Typing past the right edge moves the origin a quarter of the width beyond the caret.
    gCallbacks.clear();
    Keys("0123456789");
    EXPECT_EQ(gCallbacks, (std::vector<std::vector<int>>{{U, U, 1 + kCw * 10 / 4}}));

    // The scroll calls move the text by the amount given, within the text.
    gCallbacks.clear();
    xvt_tx_scroll_vert(tx, 1);
    xvt_tx_scroll_hor(tx, 100);
    xvt_tx_scroll_vert(tx, -99);
    EXPECT_EQ(gCallbacks, (std::vector<std::vector<int>>{{1, U, U}, {U, U, 0}, {4, U, U}}));
    xvt_tx_scroll_vert(tx, 0);
    EXPECT_EQ(gCallbacks.size(), 3u);

    // Without the auto-scroll bits the view stays where it is.
    xvt_tx_set_attr(tx, 0);
    xvt_tx_set_sel(tx, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(xvt_tx_get_origin(tx, &first, &h));
    EXPECT_EQ(first, 4);
    xvt_tx_clear(tx);
    EXPECT_EQ(gCallbacks.back(), (std::vector<int>{0, 0, U}));
}

// The change callback hears every change, also one that neither scrolls nor adds a line (a
// character typed in the middle of a line); what it changes in the edit itself is not told again,
// and it may destroy the edit.
struct Changes {
    int told = 0;
    int widest = 0;
    bool move = false;
    bool destroy = false;
};
Changes gChanges;

void RecordChange(TXEDIT tx)
{
    ++gChanges.told;
    gChanges.widest = xvtp_tx_get_text_width(tx);
    RCT r{};
    xvt_tx_get_rect(tx, &r);
    if (gChanges.move) {
        r.right = int16_t(r.right + 1);
        xvt_tx_move(tx, &r);
    }
    if (gChanges.destroy)
        xvt_tx_destroy(tx);
}

TEST_F(TxEditTest, TheChangeCallbackHearsEveryChangeOnce)
{
    TXEDIT tx = Create(TX_AUTOHSCROLL, 20, 3);
    xvt_tx_add_par(tx, -1, "Strongroom");
    xvt_tx_set_sel(tx, 0, 0, 6, 0, 0, 6);
    gChanges = Changes{};
    xvtp_tx_set_change_callback(tx, RecordChange);
    Keys("xy");
    EXPECT_EQ(gChanges.told, 2);
    EXPECT_EQ(gChanges.widest, 12 * kCw);
    EXPECT_EQ(Text(tx), std::vector<std::string>{"Strongxyroom"});

    gChanges.move = true;
    Keys("z");
    EXPECT_EQ(gChanges.told, 3);
    RCT r{};
    xvt_tx_get_rect(tx, &r);
    EXPECT_EQ(r.right, 20 + 20 * kCw + 1);

    gChanges.destroy = true;
    Keys("!");
    EXPECT_EQ(gChanges.told, 4);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0) << "the edit is gone";
}

// What the user sees of an edit: the lines that show whole within its text area and the window,
// each cut to the characters that show whole as the edit is scrolled across (a short line
// scrolled past shows empty), and whether the caret shows.
TEST_F(TxEditTest, WhatShowsIsWhatTheAreaAndTheWindowShow)
{
    TXEDIT tx = Create(TX_AUTOHSCROLL, 10, 3);   // text area (20,20)-(110,74) of a 300 x 200 window
    xvt_tx_add_par(tx, -1, "abc");
    xvt_tx_add_par(tx, -1, "0123456789xyz");
    xvt_tx_set_sel(tx, 1, 0, 13, 1, 0, 13);
    int16_t across = 0;
    xvt_tx_get_origin(tx, nullptr, &across);
    ASSERT_EQ(across, 13 * kCw - 10 * kCw + 10 * kCw / 4 + 1);
    std::string lines;
    bool caret = false;
    ASSERT_TRUE(xvtp_tx_in_view(win_, &lines, &caret));
    EXPECT_EQ(lines, "\n6789xyz\n");
    EXPECT_TRUE(caret);

    // The second row lies past the window's lower edge.
    xvt_tx_scroll_hor(tx, across);
    RCT r{170, 20, 224, 110};
    xvt_tx_move(tx, &r);
    ASSERT_TRUE(xvtp_tx_in_view(win_, &lines, &caret));
    EXPECT_EQ(lines, "abc\n");
    EXPECT_FALSE(caret);
    EXPECT_EQ(xvtp_tx_get_text_width(tx), 13 * kCw);
}

// Lines narrower than the text area stand against its left edge, centred in it (TX_CENTRE) or
// against its right edge (TX_RIGHT): the text, the caret, a click and a move up or down all keep
// to each line where it is drawn.
TEST_F(TxEditTest, AlignedLinesKeepTheirCaretAndClicksWhereTheyAreDrawn)
{
    const struct {
        unsigned long attr;
        int shift;   // of "abcd" in a text area ten cells wide
    } cases[] = {{0, 0}, {TX_CENTRE, 3 * kCw}, {TX_RIGHT, 6 * kCw}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        TXEDIT tx = Create(c.attr, 10, 3);
        xvt_tx_add_par(tx, -1, "abcdefghij");
        xvt_tx_add_par(tx, -1, "abcd");
        xvt_tx_set_sel(tx, 1, 0, 4, 1, 0, 4);
        RCT caret{};
        ASSERT_NE(xvtp_tx_get_caret_rect(tx, &caret), nullptr);
        EXPECT_EQ(caret.left, 20 + c.shift + 4 * kCw);
        // The glyphs of "abcd" start at the shift.
        const XvtPixels px = xvtp_win_pixels(win_);
        int first = -1;
        for (int x = 20; x < 20 + 10 * kCw && first < 0; ++x)
            for (int y = 20 + kLineH; y < 20 + 2 * kLineH && first < 0; ++y)
                if ((px.At(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    first = x;
        EXPECT_GE(first, 20 + c.shift);
        EXPECT_LT(first, 20 + c.shift + kCw);
        // A click on the "b" of "abcd" puts the caret after the "a".
        xvtp_mouse(win_, E_MOUSE_DOWN, At(1, 1, 2).h + c.shift, At(1, 1).v);
        xvtp_mouse(win_, E_MOUSE_UP, At(1, 1, 2).h + c.shift, At(1, 1).v);
        EXPECT_EQ(Sel(tx), (std::vector<int>{1, 0, 1, 1, 0, 1}));
        // Up from the line's start: the place above it on the line that fills the area.
        xvt_tx_set_sel(tx, 1, 0, 0, 1, 0, 0);
        xvtp_key(win_, K_UP, false, false);
        EXPECT_EQ(Sel(tx), (std::vector<int>{0, 0, c.shift / kCw, 0, 0, c.shift / kCw}));
        std::string lines;
        bool shown = false;
        ASSERT_TRUE(xvtp_tx_in_view(win_, &lines, &shown));
        EXPECT_EQ(lines, "abcdefghij\nabcd\n");
        xvt_tx_destroy(tx);
    }
}

// A window that scrolls over a world (a drawing's sheet) tells where it lies: what an edit shows
// of its text is what lies on the world; and the texts drawn on the world are kept, each where it
// shows, until an update paints over them, moving with the pixels that a scroll moves.
TEST_F(TxEditTest, OnAWorldWhatShowsIsWhatLiesOnIt)
{
    TXEDIT tx = Create(0, 10, 2);
    xvt_tx_add_par(tx, -1, "0123456789");
    const RCT world{0, 0, 200, int16_t(20 + 6 * kCw)};   // its right edge after the sixth cell
    xvtp_win_set_world(win_, &world);
    std::string lines;
    bool caret = false;
    ASSERT_TRUE(xvtp_tx_in_view(win_, &lines, &caret));
    EXPECT_EQ(lines, "012345\n");
    xvt_tx_destroy(tx);

    XvtWindow* w = xvtp_win(win_);
    xvt_dwin_draw_text(win_, 30, 100, "name", -1);
    xvt_dwin_draw_text(win_, 30, 100, "name", -1);   // the same again: one text
    ASSERT_EQ(w->drawn.size(), 1U);
    EXPECT_EQ(w->drawn[0].text, "name");
    EXPECT_EQ(std::vector<int>({w->drawn[0].box.left, w->drawn[0].box.top, w->drawn[0].box.right, w->drawn[0].box.bottom}),
              std::vector<int>({30, 100 - kAscent, 30 + 4 * kCw, 103}));
    RCT all{0, 0, 200, 300};
    xvt_dwin_scroll_rect(win_, &all, 10, -20);
    EXPECT_EQ(w->drawn[0].box.left, 40);
    EXPECT_EQ(w->drawn[0].box.top, 80 - kAscent);
    // An update over it (the window draws nothing there) leaves nothing drawn.
    xvt_dwin_invalidate_rect(win_, &all);
    xvt_dwin_update(win_);
    EXPECT_TRUE(w->drawn.empty());
}

TEST_F(TxEditTest, DrawsFrameTextSelectionAndCaretInsideItsRectangle)
{
    TXEDIT tx = Create(TX_BORDER, 6, 2);   // rectangle (20,20)-(82,64), text area (24,24)-(78,60)
    xvt_tx_set_colors(tx, COLOR_BLUE, COLOR_RED, COLOR_YELLOW);
    xvt_tx_add_par(tx, -1, "abcdefghijkl");   // runs past the text area, which clips it
    xvt_tx_add_par(tx, -1, "xy");
    xvt_tx_set_sel(tx, 1, 0, 1, 1, 0, 1);
    xvtp_run_pending();
    XvtPixels px = xvtp_win_pixels(win_);
    const uint32_t red = 0xFFFF0000, yellow = 0xFFFFFF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    EXPECT_EQ(px.At(20, 20), red);
    EXPECT_EQ(px.At(81, 63), red);
    EXPECT_EQ(px.At(82, 64), white);
    EXPECT_EQ(px.At(22, 22), yellow);
    auto inked = [&px](int l, int t, int r, int b, uint32_t c) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += px.At(x, y) == c;
        return n;
    };
    // Text in the text colour within the area only; the caret after "x" on the second line.
    EXPECT_GT(inked(24, 24, 78, 24 + kLineH, blue), 0);
    EXPECT_EQ(inked(78, 20, 82, 64, blue), 0);
    EXPECT_EQ(px.At(24 + kCw, 24 + kLineH), blue);
    EXPECT_EQ(px.At(24 + kCw, 24 + 2 * kLineH - 1), blue);
    // The caret that an input method is told of is the one drawn.
    RCT caret{};
    ASSERT_TRUE(xvtp_tx_caret(win_, &caret));
    EXPECT_EQ(std::vector<int>({caret.left, caret.top, caret.right, caret.bottom}),
              std::vector<int>({24 + kCw, 24 + kLineH, 24 + kCw + 1, 24 + 2 * kLineH}));
    EXPECT_FALSE(xvtp_tx_caret(NewWin("no edit"), &caret));
    EXPECT_TRUE(xvtp_win_write_png(win_, (::testing::TempDir() + "txedit_draw.png").c_str()));

    // A selection is inverted: the selected cell's background turns to yellow's inverse.
    xvt_tx_set_sel(tx, 0, 0, 1, 0, 0, 2);
    px = xvtp_win_pixels(win_);
    EXPECT_GT(inked(24 + kCw, 24, 24 + 2 * kCw, 24 + kLineH, 0xFF0000FF), 0);
    EXPECT_EQ(px.At(24 + kCw, 24 + kAscent + 2), 0xFF0000FF);   // below the glyph: inverted yellow
    EXPECT_EQ(px.At(24 + kCw - 1, 24 + kAscent + 2), yellow);
    EXPECT_EQ(px.At(24 + 2 * kCw, 24 + kAscent + 2), yellow);

    // The window's own drawing tools are left as they were.
    DRAW_CTOOLS t{};
    xvt_R3FNT_win_get_draw_ctools(win_, &t);
    DRAW_CTOOLS normal{};
    xvt_R3FNT_get_normal_ctools(&normal);
    EXPECT_EQ(t.font.family, normal.font.family);
    EXPECT_EQ(t.mode, M_COPY);
    RCT clip{};
    xvt_dwin_get_clip(win_, &clip);
    EXPECT_EQ(clip.right - clip.left, 300);
}

TEST_F(TxEditTest, ChangesDrawnInPlaceLookAsTheWholeEditDrawnAgain)
{
    TXEDIT tx = Create(TX_WRAP | TX_BORDER | TX_AUTOVSCROLL, 8, 4);
    xvt_tx_set_colors(tx, COLOR_BLUE, COLOR_BLACK, COLOR_YELLOW);
    xvt_tx_add_par(tx, -1, "one two three");
    xvt_tx_add_par(tx, -1, "four");
    xvtp_run_pending();
    auto same = [this](const char* step) {
        XvtPixels now = xvtp_win_pixels(win_);
        xvt_dwin_invalidate_rect(win_, nullptr);
        xvtp_run_pending();
        EXPECT_EQ(now, xvtp_win_pixels(win_)) << step;
    };
    xvt_tx_set_sel(tx, 0, 0, 3, 0, 0, 3);
    same("caret moved");
    Keys("xx");
    same("typing rewraps");
    xvtp_key(win_, K_BACKSPACE);
    same("backspace");
    xvtp_key(win_, K_ENTER);
    same("enter");
    xvtp_key(win_, K_BACKSPACE);
    same("join");
    xvtp_key(win_, K_DOWN, true);
    same("selection grown");
    xvtp_key(win_, K_LEFT);
    same("selection collapsed");
    xvt_tx_append(tx, 1, " more words");
    same("appended");
    xvt_tx_add_par(tx, 0, "new");
    same("paragraph added");
    xvtp_mouse(win_, E_MOUSE_DOWN, 30, 30);
    xvtp_mouse(win_, E_MOUSE_MOVE, 60, 50);
    xvtp_mouse(win_, E_MOUSE_UP, 60, 50);
    same("dragged");
    Keys("\r\r\r\r");
    same("scrolled by typing");
}

TEST_F(TxEditTest, SuspendedEditsDrawNothingUntilResumed)
{
    xvtp_run_pending();
    XvtPixels blank = xvtp_win_pixels(win_);
    TXEDIT tx = Create(0, 10);
    XvtPixels before = xvtp_win_pixels(win_);
    EXPECT_NE(before, blank);   // the caret
    xvt_tx_suspend(tx);
    xvt_tx_suspend(tx);
    xvt_tx_add_par(tx, -1, "hidden");
    xvt_tx_resume(tx);
    EXPECT_EQ(xvtp_win_pixels(win_), before);
    // Nor when the window is updated: the window's own drawing shows there meanwhile.
    xvt_dwin_invalidate_rect(win_, nullptr);
    xvtp_run_pending();
    EXPECT_EQ(xvtp_win_pixels(win_), blank);
    xvt_tx_resume(tx);
    EXPECT_NE(xvtp_win_pixels(win_), before);
    // Destroying an edit gives its area back to the window.
    xvt_tx_destroy(tx);
    windowUpdates_ = 0;
    xvtp_run_pending();
    EXPECT_EQ(windowUpdates_, 1);
    EXPECT_EQ(xvtp_win_pixels(win_), blank);
}

TEST_F(TxEditTest, ScrollingMovesPixelsAndOnlyTheUncoveredStripIsAScrollUpdate)
{
    TXEDIT tx = Create(TX_BORDER, 10, 3);
    for (const char* p : {"first", "second", "third", "fourth", "fifth"})
        xvt_tx_add_par(tx, -1, p);
    xvtp_run_pending();
    windowUpdates_ = scrollUpdates_ = 0;

    xvt_tx_scroll_vert(tx, -1);
    xvt_tx_scroll_hor(tx, -2 * kCw);
    xvtp_run_pending();
    EXPECT_EQ(scrollUpdates_, 1);
    EXPECT_EQ(windowUpdates_, 0);
    XvtPixels scrolled = xvtp_win_pixels(win_);
    // The same view painted from scratch.
    xvt_dwin_invalidate_rect(win_, nullptr);
    xvtp_run_pending();
    EXPECT_EQ(windowUpdates_, 1);
    EXPECT_EQ(xvtp_win_pixels(win_), scrolled);

    // An update that reaches beyond the edit is the window's to draw.
    xvt_tx_scroll_vert(tx, 1);
    RCT outside{150, 150, 160, 160};
    xvt_dwin_invalidate_rect(win_, &outside);
    xvtp_run_pending();
    EXPECT_EQ(scrollUpdates_, 1);
    EXPECT_EQ(windowUpdates_, 2);
}

TEST_F(TxEditTest, MovingRelayoutsAndGivesTheOldAreaBack)
{
    TXEDIT tx = Create(TX_WRAP, 10);
    xvt_tx_add_par(tx, -1, "aaaa bbbb cccc");
    EXPECT_EQ(Text(tx), std::vector<std::string>{"aaaa bbbb |cccc"});
    xvtp_run_pending();
    windowUpdates_ = 0;
    RCT r{100, 100, 172, 100 + 5 * kCw};
    ASSERT_TRUE(xvt_tx_move(tx, &r));
    EXPECT_EQ(Text(tx), std::vector<std::string>{"aaaa |bbbb |cccc"});
    RCT got{};
    ASSERT_NE(xvt_tx_get_rect(tx, &got), nullptr);
    EXPECT_EQ(got.left, 100);
    EXPECT_EQ(got.right, 100 + 5 * kCw);
    xvtp_run_pending();
    EXPECT_EQ(windowUpdates_, 1);
    EXPECT_EQ(xvt_tx_get_attr(tx), TX_WRAP);
}
