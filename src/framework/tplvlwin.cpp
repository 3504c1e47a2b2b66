/*
 * Implements the top-level window: it creates, closes and destroys together with its document,
 * hands its keyboard focus back to the pane that held it, and routes menu updates, the Undo item
 * and commands through the command target. The Show functions turn an attribute value into check
 * marks in the attribute menus and store it in CurAttrs unless it is -1. Command goes the other
 * way: it copies CurAttrs, changes the chosen part and sends that copy to the command target, so
 * CurAttrs changes only when the target calls a Show function. New windows take cascade positions
 * from file-level statics, so each window created moves the next one.
 */
#include "framework/tplvlwin.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "foundation/error.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 9

const char* const kUndoItemTitle = "~Undo\tCtrl+Z";

namespace {

// Top-left corner for the next new window, shared by every top-level window. ResetCascade puts it
// back to 50,50, and so does GetCreateRect when a window placed there would not fit.
int16_t gCascadeX = 50;
int16_t gCascadeY = 50;

// The "no common value" colour, -1 converted to COLOR, which disables a colour submenu.
const COLOR kUnsetColor = static_cast<COLOR>(-1);

// A colour submenu: disabled (and nothing stored) for a colour outside the standard table.
int ColorItemIndex(COLOR color)
{
    // ShowColor treats any other result as 1-based: index 1 checks the submenu's first item.
    if (color == kUnsetColor)
        return -1;
    return StdColorIndex(color);
}

DVDocumentHooks* Hooks(DVEventHandler* doc)
{
    // A cross-cast: it answers null when the parent handler is no document.
    return doc != nullptr ? dynamic_cast<DVDocumentHooks*>(doc) : nullptr;
}

void DocumentTitle(DVEventHandler* doc, char* buffer, int size)
{
    // Without a document the title stays empty.
    buffer[0] = '\0';
    if (DVDocumentHooks* h = Hooks(doc))
        h->GetTitle(buffer, size);
}

}  // namespace

void DVTopLevelWindow::ResetCascade()
{
    gCascadeX = 50;
    gCascadeY = 50;
}

void FormatUndoItemTitle(char* buf, size_t size, bool redo, const char* name)
{
    if (buf == nullptr || size == 0)
        return;
    const char* prefix = redo ? "~Redo " : "~Undo ";
    const char* suffix = "\tCtrl+Z";
    const size_t fixed = std::strlen(prefix) + std::strlen(suffix);
    if (name == nullptr)
        name = "";
    // Example: prefix "~Undo " (6) plus suffix "\tCtrl+Z" (7) gives fixed 13. With size 256, room
    // is 242, so a 300-character name is cut to 242 and the title fills 255 bytes plus the
    // terminator. With size 14 or less, room is 0: the name is dropped and snprintf truncates the
    // fixed parts.
    size_t room = size > fixed + 1 ? size - fixed - 1 : 0;
    int n = static_cast<int>(std::min(std::strlen(name), room));
    snprintf(buf, size, "%s%.*s%s", prefix, n, name, suffix);
}

// The focus handler starts as the window itself, so GetCommandTarget answers the window until a
// pane takes the focus.
DVTopLevelWindow::DVTopLevelWindow() : FocusHandler(this)
{
    TopLevelWindow = this;
    InitDefaultDrawTools(CurAttrs);
    winType_ = W_DOC;
    menuBar_ = 20126;
    winFlags_ = 131;
}

// ---------------------------------------------------------------------------------------------
// Events

long DVTopLevelWindow::Close()
{
    // With a document, the document decides: the close is only marked pending when CanClose
    // agrees. Either way 0 is returned.
    DVDocumentHooks* doc = Hooks(GetDocument());
    if (doc == nullptr)
        return DVEventHandler::Close();
    if (doc->CanClose())
        SetClosePending(1);
    return 0;
}

long DVTopLevelWindow::Create()
{
    // The current command target gets to enable its menu items before the base class creates the
    // window.
    UpdateMenusFor(true);
    return DVWindow::Create();
}

long DVTopLevelWindow::Destroy()
{
    DVEventHandler* doc = GetDocument();
    DVDocumentHooks* hooks = Hooks(doc);
    if (hooks == nullptr)
        return DVEventHandler::Destroy();
    // The window's destruction ends its document: it lets the window go, frees its data and is
    // deleted.
    doc->RemoveChild(this);
    hooks->FreeData();
    delete doc;
    return DVEventHandler::Destroy();
}

long DVTopLevelWindow::Focus(int16_t active)
{
    long r = DVWindow::Focus(active);
    // When the user comes back to the window (from another window, a dialog or another program),
    // the keyboard focus inside it goes back to the pane that held it, and that pane hears so: a
    // drawing's Paste item, for one, follows what the clipboard got meanwhile.
    // The pane takes the toolkit's focus back too: the pane that held it meanwhile (in another
    // window) hears that it lost it, so that one pane alone, this one, shows and acts as having it.
    if (active != 0 && !passingFocus_ && FocusHandler != nullptr && FocusHandler != this) {
        // Set while the focus is being passed on, so that a Focus call reaching this window again
        // during that time does not pass it on a second time.
        passingFocus_ = true;
        auto* pane = dynamic_cast<DVWindow*>(FocusHandler);
        WINDOW paneWin = pane != nullptr ? pane->GetWindow() : nullptr;
        if (paneWin != nullptr && xvt_scr_get_focus_vobj() != paneWin)
            xvt_scr_set_focus_vobj(paneWin);
        else
            FocusHandler->Focus(active);
        passingFocus_ = false;
    }
    return r;
}

int DVTopLevelWindow::SetFocusHandler(DVEventHandler* h)
{
    // The current handler may refuse to let go: then nothing changes and 0 is returned. The old
    // handler updates its menus with enable 0 before the switch, and the new one with enable 1
    // after it.
    if (FocusHandler != nullptr && FocusHandler->CanReleaseFocus() == 0)
        return 0;
    UpdateMenusFor(false);
    FocusHandler = h;
    UpdateMenusFor(true);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Menus

void DVTopLevelWindow::CheckMenuItem(int tag, bool on)
{
    if (win_ != nullptr)
        xvt_menu_set_item_checked(win_, static_cast<MENU_TAG>(tag), on ? TRUE : FALSE);
}

void DVTopLevelWindow::EnableMenuItem(int tag, bool on)
{
    if (win_ != nullptr)
        xvt_menu_set_item_enabled(win_, static_cast<MENU_TAG>(tag), on ? TRUE : FALSE);
}

void DVTopLevelWindow::CheckMenuItems(int first, int last, bool on)
{
    // Both ends are included.
    for (int tag = first; tag <= last; ++tag)
        CheckMenuItem(tag, on);
}

void DVTopLevelWindow::CheckMenuRadio(int tag, int first, int last)
{
    // Only tag is checked. A tag outside first..last, such as 0, leaves every item in the range
    // unchecked.
    for (int t = first; t <= last; ++t)
        CheckMenuItem(t, t == tag);
}

void DVTopLevelWindow::SetMenuItemTitle(int tag, const char* text)
{
    if (win_ != nullptr)
        xvt_menu_set_item_title(win_, static_cast<MENU_TAG>(tag), text != nullptr ? text : "");
}

void DVTopLevelWindow::UpdateMenu()
{
    if (win_ != nullptr)
        xvt_menu_update(win_);
}

DVEventHandler* DVTopLevelWindow::GetCommandTarget()
{
    // A focus handler's TopCommand, when set, takes commands ahead of the handler itself.
    DVEventHandler* f = FocusHandler != nullptr ? FocusHandler : this;
    if (f->TopCommand != nullptr)
        return reinterpret_cast<DVEventHandler*>(f->TopCommand);
    return f;
}

void DVTopLevelWindow::UpdateMenusFor(bool enable)
{
    // The target sets this when it has handled the Undo item. Otherwise the item goes back to the
    // plain title, disabled.
    int16_t undoHandled = 0;
    GetCommandTarget()->UpdateMenus(this, enable ? 1 : 0, &undoHandled);
    if (undoHandled == 0) {
        SetMenuItemTitle(kUndoItemTag, kUndoItemTitle);
        EnableMenuItem(kUndoItemTag, false);
    }
}

void DVTopLevelWindow::RefreshUndoItem()
{
    // A result of 1 means the target has nothing to undo, so the item is reset and disabled.
    if (GetCommandTarget()->UpdateUndoItem() == 1) {
        SetMenuItemTitle(kUndoItemTag, kUndoItemTitle);
        EnableMenuItem(kUndoItemTag, false);
    }
}

void DVTopLevelWindow::SetUndoItemTitle(bool redo, const char* name)
{
    char title[256];
    FormatUndoItemTitle(title, sizeof title, redo, name);
    SetMenuItemTitle(kUndoItemTag, title);
}

void DVTopLevelWindow::UpdateTitle()
{
    char title[512] = "";
    DocumentTitle(GetDocument(), title, sizeof title);
    // Forces the terminator even when GetTitle fills the whole buffer.
    title[sizeof title - 1] = '\0';
    SetTitle(title);
    if (win_ != nullptr)
        xvt_win_set_doc_title(win_, title);
}

// ---------------------------------------------------------------------------------------------
// Attribute check marks

void DVTopLevelWindow::ShowAttributes(const DVDrawTools& t)
{
    ShowPen(t.pen);
    ShowBrush(t.brush);
    ShowFont(t.font);
    ShowTextColor(t.fore_color);
    ShowBackColor(t.back_color);
    ShowTextMode(t.opaque_text);
}

void DVTopLevelWindow::ShowPen(const DVPen& pen)
{
    ShowPenWidth(pen.width);
    ShowPenPattern(pen.pat);
    ShowPenStyle(pen.style);
    ShowPenColor(pen.color);
}

void DVTopLevelWindow::ShowBrush(const DVBrush& brush)
{
    ShowFillPattern(brush.pat);
    ShowFillColor(brush.color);
}

void DVTopLevelWindow::ShowFont(const DVFont& font)
{
    ShowFontFamily(font.FontFamily);
    ShowFontStyle(font.FontStyle);
    ShowFontSize(font.FontSize);
}

namespace {

// One numbered submenu: value -1 disables it and stores nothing; any other value enables it and
// checks the item whose value it is (none when out of range).
struct ValueMenu {
    // Tag of the submenu that is enabled or disabled.
    int menu;
    // Tag of the submenu's first item. Its items follow with consecutive tags.
    int first;
    int count;
    int base;   // the value of the first item
};

}  // namespace

// Example for pen style {20049, 3, 0}: value 2 checks tag 20049 + 2 - 0 = 20051. Value -1 gives
// tag 20048, below the range, so nothing is checked and the submenu is disabled. A value past the
// range is stored with the submenu enabled and nothing checked.
#define DV_SHOW_VALUE(value, m, store)                                              \
    do {                                                                             \
        if (win_ != nullptr) {                                                       \
            EnableMenuItem((m).menu, (value) != -1);                                 \
            CheckMenuRadio((m).first + ((value) - (m).base), (m).first,              \
                           (m).first + (m).count - 1);                               \
        }                                                                            \
        if ((value) != -1)                                                           \
            store = (value);                                                         \
    } while (0)

void DVTopLevelWindow::ShowPenWidth(int32_t width)
{
    const ValueMenu m{kPenWidthMenuTag, 20035, 10, 1};
    // A width outside 1..10, other than -1, enables the menu, clears all ten marks and is stored,
    // narrowed to 16 bits.
    if (width == -1 || width < 1 || width > 10) {
        if (win_ != nullptr) {
            EnableMenuItem(m.menu, width != -1);
            CheckMenuItems(m.first, m.first + m.count - 1, false);
        }
        if (width != -1)
            CurAttrs.pen.width = static_cast<int16_t>(width);
        return;
    }
    DV_SHOW_VALUE(width, m, CurAttrs.pen.width);
}

void DVTopLevelWindow::ShowPenPattern(int32_t pattern)
{
    const ValueMenu m{kPenPatternMenuTag, 20046, 2, 1};
    DV_SHOW_VALUE(pattern, m, CurAttrs.pen.pat);
}

void DVTopLevelWindow::ShowPenStyle(int32_t style)
{
    const ValueMenu m{kPenStyleMenuTag, 20049, 3, 0};
    DV_SHOW_VALUE(style, m, CurAttrs.pen.style);
}

void DVTopLevelWindow::ShowFillPattern(int32_t pattern)
{
    const ValueMenu m{kFillPatternMenuTag, 20065, 8, 1};
    DV_SHOW_VALUE(pattern, m, CurAttrs.brush.pat);
}

void DVTopLevelWindow::ShowTextMode(int32_t opaque)
{
    const ValueMenu m{kTextMenuTag, 20103, 2, 0};
    DV_SHOW_VALUE(opaque, m, CurAttrs.opaque_text);
}

#undef DV_SHOW_VALUE

namespace {

// The colour submenus have 11 items, first..first+10. Example: index 3 checks first + 2, which for
// the pen colour is 20055. Index -1 disables the submenu and asks for tag 0, so all 11 items are
// unchecked.
void ShowColor(DVTopLevelWindow* w, COLOR color, int menu, int first, COLOR& store)
{
    int index = ColorItemIndex(color);
    if (w->GetWindow() != nullptr) {
        w->EnableMenuItem(menu, index != -1);
        w->CheckMenuRadio(index == -1 ? 0 : first + index - 1, first, first + 10);
    }
    if (index != -1)
        store = color;
}

}  // namespace

void DVTopLevelWindow::ShowPenColor(COLOR color)
{
    ShowColor(this, color, kPenColorMenuTag, 20053, CurAttrs.pen.color);
}

void DVTopLevelWindow::ShowFillColor(COLOR color)
{
    ShowColor(this, color, kFillColorMenuTag, 20074, CurAttrs.brush.color);
}

void DVTopLevelWindow::ShowBackColor(COLOR color)
{
    ShowColor(this, color, kBackColorMenuTag, 20086, CurAttrs.back_color);
}

void DVTopLevelWindow::ShowTextColor(COLOR color)
{
    ShowColor(this, color, kTextColorMenuTag, 20106, CurAttrs.fore_color);
}

void DVTopLevelWindow::ShowFontFamily(int32_t family)
{
    // Unlike the colours, the family index is 0-based (index 0 checks 20002). An unknown family
    // unchecks all four items, and the menu is never disabled.
    int index = FontFamilyIndex(family);
    if (win_ != nullptr)
        CheckMenuRadio(index == -1 ? 0 : 20002 + index, 20002, 20005);
    if (index != -1)
        CurAttrs.font.FontFamily = family;
}

void DVTopLevelWindow::ShowFontStyle(int32_t style)
{
    // -1 clears all five style marks and leaves the stored style unchanged.
    if (style == -1) {
        if (win_ != nullptr) {
            for (int tag : {20007, 20009, 20010, 20012, 20013})
                CheckMenuItem(tag, false);
        }
        return;
    }
    if (win_ != nullptr) {
        // 20007 is checked when bits 0 and 1 are both clear. 20012 and 20013 reflect bit 3 (value
        // 8) and are exclusive. Example: style 3 checks 20009, 20010 and 20012.
        CheckMenuItem(20007, (style & 3) == 0);
        CheckMenuItem(20009, (style & 1) != 0);
        CheckMenuItem(20010, (style & 2) != 0);
        CheckMenuItem(20012, (style & 8) == 0);
        CheckMenuItem(20013, (style & 8) != 0);
    }
    CurAttrs.font.FontStyle = style;
}

void DVTopLevelWindow::ShowFontSize(int32_t size)
{
    // A 0-based index into the 15 items 20015..20029; -1 unchecks them all and stores nothing.
    int index = FontSizeIndex(size);
    if (win_ != nullptr)
        CheckMenuRadio(index == -1 ? 0 : 20015 + index, 20015, 20029);
    if (index != -1)
        CurAttrs.font.FontSize = size;
}

void DVTopLevelWindow::ClearAttributes()
{
    // Every check-mark item of the attribute menus. Clearing them enables or disables no submenu
    // and leaves CurAttrs unchanged.
    static const int ranges[][2] = {
        {20035, 20044}, {20046, 20047}, {20049, 20051}, {20053, 20063}, {20065, 20072},
        {20074, 20084}, {20086, 20096}, {20103, 20104}, {20106, 20116}, {20002, 20005},
        {20007, 20007}, {20009, 20010}, {20012, 20013}, {20015, 20029},
    };
    for (const auto& r : ranges)
        CheckMenuItems(r[0], r[1], false);
}

// ---------------------------------------------------------------------------------------------
// Attribute commands: the current attributes with one part changed go to the command target;
// the attributes themselves change only when the target shows its new ones.

long DVTopLevelWindow::Command(int16_t tag, int16_t shift, int16_t control)
{
    DVEventHandler* target = GetCommandTarget();
    DVDrawTools a = CurAttrs;
    if (tag >= 20035 && tag <= 20044) {
        // Example: tag 20037 requests width 3 as part 0 of the pen. The colour tags index
        // kStdColors from 0, which matches the 1-based index ShowColor uses: colour index 1 checks
        // 20053, which sends kStdColors[0].
        a.pen.width = static_cast<int16_t>(tag - 20034);
        target->PenChange(a.pen, 0);
    } else if (tag >= 20046 && tag <= 20047) {
        a.pen.pat = tag - 20045;
        target->PenChange(a.pen, 1);
    } else if (tag >= 20049 && tag <= 20051) {
        a.pen.style = tag - 20049;
        target->PenChange(a.pen, 2);
    } else if (tag >= 20053 && tag <= 20063) {
        a.pen.color = kStdColors[tag - 20053];
        target->PenChange(a.pen, 3);
    } else if (tag >= 20065 && tag <= 20072) {
        a.brush.pat = tag - 20064;
        target->BrushChange(a.brush, 0);
    } else if (tag >= 20074 && tag <= 20084) {
        a.brush.color = kStdColors[tag - 20074];
        target->BrushChange(a.brush, 1);
    } else if (tag >= 20002 && tag <= 20005) {
        a.font.FontFamily = kFontFamilies[tag - 20002];
        target->FontChange(a.font, 0);
    } else if (tag == 20007 || tag == 20009 || tag == 20010 || tag == 20012 || tag == 20013) {
        // 20007 clears bits 0 and 1. 20009 and 20010 toggle bit 0 and bit 1. 20012 clears bit 3
        // and 20013 sets it.
        if (tag == 20007)
            a.font.FontStyle &= ~3;
        else if (tag == 20009)
            a.font.FontStyle ^= 1;
        else if (tag == 20010)
            a.font.FontStyle ^= 2;
        else if (tag == 20012)
            a.font.FontStyle &= ~8;
        else
            a.font.FontStyle |= 8;
        target->FontChange(a.font, 1);
    } else if (tag >= 20015 && tag <= 20029) {
        a.font.FontSize = kFontSizes[tag - 20015];
        target->FontChange(a.font, 2);
    } else if (tag >= 20106 && tag <= 20116) {
        // Text colour, background colour and text mode go to the target as single values, not as a
        // changed copy of CurAttrs.
        target->TextColorChange(kStdColors[tag - 20106]);
    } else if (tag >= 20086 && tag <= 20096) {
        target->BackColorChange(kStdColors[tag - 20086]);
    } else if (tag >= 20103 && tag <= 20104) {
        target->TextModeChange(static_cast<int16_t>(tag - 20103));
    } else if (tag == kCloseItemTag) {
        // The Close item takes the same path as closing the window, so a document can still
        // refuse.
        Close();
    } else {
        return DVEventHandler::Command(tag, shift, control);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Cascade placement, shared by all top-level windows of the process

void DVTopLevelWindow::GetCreateRect(RCT& r)
{
    // r comes in as the available area and goes out as the new window's rectangle: 60% of the
    // area, at least 200 by 150. Example: a 1000 by 700 area gives 600 by 420, placed at 50,50
    // with its corner at 650,470.
    int16_t w = static_cast<int16_t>((r.right - r.left) * 0.6);
    int16_t h = static_cast<int16_t>((r.bottom - r.top) * 0.6);
    if (w < 200)
        w = 200;
    if (h < 150)
        h = 150;
    PNT corner{static_cast<int16_t>(gCascadeY + h), static_cast<int16_t>(gCascadeX + w)};
    // When the bottom-right corner would fall outside the area, the cascade starts over at 50,50.
    if (!xvt_rect_has_point(&r, corner)) {
        gCascadeX = 50;
        gCascadeY = 50;
    }
    xvt_rect_set(&r, gCascadeX, gCascadeY, static_cast<int16_t>(gCascadeX + w),
                 static_cast<int16_t>(gCascadeY + h));
    // Each window moves the shared position by one frame width and height, so the next window is
    // offset from this one.
    gCascadeX = static_cast<int16_t>(gCascadeX + xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_WIDTH));
    gCascadeY = static_cast<int16_t>(gCascadeY + xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT));
}
