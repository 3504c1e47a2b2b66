/*
 * Runs the console and the plain text editor: their windows, their documents, the list-editing
 * dialog used for text file extensions, and printing a text. ConsoleStartUp registers the classes
 * and hands the shared console hooks the makers of the three document kinds. Each window makes its
 * editor in OnCreate. A console editor, unlike a file editor, also takes over the input, console
 * and error ports when they are free, and the menus then show the editor's state. The documents
 * read, write and print through their window's editor, so text moves only while that window
 * exists, and printing runs on its own thread, one paragraph per printed line.
 */
#include "console/appcnsol.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "framework/appl.h"
#include "framework/apperr.h"
#include "framework/dvdir.h"
#include "console/dvtxedit.h"
#include "console/evntpntr.h"
#include "framework/shptool.h"
#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/reach.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 12

namespace {

// Menu bars: console and editor, without and with the Project menu.
enum : int32_t {
    kConsoleMenuBar = 20128,
    kConsoleProjectMenuBar = 20142,
    kEditorMenuBar = 20143,
    kEditorProjectMenuBar = 20146,
};

constexpr int kMargin = 5000;   // half an inch, in world units

// With no application, or one that does not use data sources, the menu bars without the Project
// menu are chosen.
bool AppUsesDataSources()
{
    DVApp* app = GetDVApp();
    return app != nullptr && app->UseDataSources != 0;
}

}  // namespace

// Null when the port is not a text editor.
DVWindow* ConsoleWindowOf(DVConsoleIO* port)
{
    auto* editor = dynamic_cast<DVTextEditor*>(port);
    return editor != nullptr ? editor->GetWindow() : nullptr;
}

void ConsoleStartUp()
{
    // Runs once; later calls do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterConsoleClasses();
    DVConsoleHooks hooks;
    hooks.newConsole = []() -> DVDocument* { return new DVConsoleDoc; };
    hooks.newEditor = []() -> DVDocument* { return new DVEditorDoc; };
    hooks.newEvntPntrDoc = []() -> DVDocument* { return new DVEvntPntrDoc; };
    hooks.windowOf = &ConsoleWindowOf;
    SetConsoleHooks(hooks);
    SetEventPrinter(&PrintEvent);
}

// ---------------------------------------------------------------------------------------------
// Windows

DVConsoleWin::DVConsoleWin()
{
    // The console window scrolls both ways, while the editor window keeps the default window
    // flags.
    winFlags_ |= WSF_HSCROLL | WSF_VSCROLL;
    menuBar_ = AppUsesDataSources() ? kConsoleProjectMenuBar : kConsoleMenuBar;
}

DVEditorWin::DVEditorWin()
{
    menuBar_ = AppUsesDataSources() ? kEditorProjectMenuBar : kEditorMenuBar;
}

DVConsoleWin::~DVConsoleWin()
{
    delete Editor;   // its port destructor drops every registration that names it
    Editor = nullptr;
}

// A failed allocation gives null, and OnCreate then leaves the window without an editor.
DVTextEditor* DVConsoleWin::MakeEditor() { return new (std::nothrow) DVTextEditor; }

DVTextEditor* DVEditorWin::MakeEditor()
{
    // The file editor is the same editor marked as a file editor. That mark keeps it out of the
    // global ports and stops ShowMenus before the console-only items.
    DVTextEditor* e = new (std::nothrow) DVTextEditor;
    if (e != nullptr)
        e->SetFileEditor(true);
    return e;
}

long DVConsoleWin::OnCreate()
{
    Editor = MakeEditor();
    if (Editor == nullptr)
        return 0;
    if (!Editor->GetIsFileEditor()) {
        // Each global port is taken only when it is free, so the first console opened keeps all
        // three.
        if (gInputIO == nullptr)
            gInputIO = Editor;
        if (gConsoleIO == nullptr)
            gConsoleIO = Editor;
        if (gErrorSink == nullptr)
            gErrorSink = Editor;
    }
    // The editor needs its window and document before it loads its settings and the menus show its
    // state.
    Editor->SetWindow(this);
    Editor->SetDocument(dynamic_cast<DVDocument*>(GetParent()));
    Editor->LoadSettings();
    ShowMenus();
    return 0;
}

void DVConsoleWin::ShowMenus()
{
    // The radio mark for the file type is found by the type's offset from the first file type tag.
    DVFont font{};
    Editor->GetFont(&font);
    ShowFont(font);
    ShowTextColor(Editor->GetTextColor());
    ShowBackColor(Editor->GetBackColor());
    EnableMenuItem(kSelectAllItemTag, true);
    uint32_t attrs = Editor->GetAttributes();
    CheckMenuItem(kWrapItemTag, (attrs & DVTextEditor::kAttrWrap) != 0);
    CheckMenuItem(kOverTypeItemTag, (attrs & DVTextEditor::kAttrOverType) != 0);
    CheckMenuRadio(kFileTypeFirstTag + Editor->GetFileType(), kFileTypeFirstTag, kFileTypeLastTag);
    if (Editor->GetIsFileEditor())
        return;
    // The debug and configuration items are set only for the console. When the application does
    // not use config files, these items are disabled and left unchecked.
    CheckMenuRadio(GetDebugLevel() == kDebugLow ? kDebugLowItemTag : kDebugHighItemTag, kDebugLowItemTag,
                   kDebugHighItemTag);
    DVApp* app = GetDVApp();
    bool config = app != nullptr && app->UseConfig != 0;
    EnableMenuItem(kCnslAtStartupItemTag, config);
    EnableMenuItem(kGlobalConfigItemTag, config);
    EnableMenuItem(kSaveOnExitItemTag, config);
    if (config) {
        CheckMenuItem(kCnslAtStartupItemTag, app->GetCnslAtStartup() != 0);
        CheckMenuItem(kSaveOnExitItemTag, app->GetSaveOnExit() != 0);
    }
}

long DVConsoleWin::OnAfterEvent(EVENT* ev, long result)
{
    // Every event reaches the editor after the window has handled it, and the window's result is
    // passed back unchanged.
    if (Editor != nullptr)
        Editor->HandleEvent(ev);
    return result;
}

long DVConsoleWin::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    // Answering 1 means not handled, which is also the answer for any unknown tag.
    if (Editor == nullptr)
        return 1;
    DVApp* app = GetDVApp();
    switch (tag) {
    case kSelectAllItemTag:
        Editor->SelectAll();
        return 0;
    case kWrapItemTag: {
        // Wrap and overtype flip the editor's current bit, and the check mark moves only when the
        // editor accepts the change.
        bool on = (Editor->GetAttributes() & DVTextEditor::kAttrWrap) == 0;
        if (Editor->SetWrap(on))
            CheckMenuItem(kWrapItemTag, on);
        return 0;
    }
    case kOverTypeItemTag: {
        bool on = (Editor->GetAttributes() & DVTextEditor::kAttrOverType) == 0;
        if (Editor->SetOverType(on))
            CheckMenuItem(kOverTypeItemTag, on);
        return 0;
    }
    case kFileTypeFirstTag:
    case kFileTypeFirstTag + 1:
    case kFileTypeLastTag: {
        // The three file type tags map to types 0, 1 and 2 by their offset from the first tag.
        auto type = static_cast<uint8_t>(tag - kFileTypeFirstTag);
        // Only a change that took effect moves the mark and counts as a change of the document.
        if (type != Editor->GetFileType() && Editor->SetFileType(type)) {
            CheckMenuRadio(tag, kFileTypeFirstTag, kFileTypeLastTag);
            if (auto* doc = dynamic_cast<DVDocument*>(GetParent()))
                doc->IncrementChangeCount();
        }
        return 0;
    }
    case kDebugLowItemTag:
        CheckMenuRadio(tag, kDebugLowItemTag, kDebugHighItemTag);
        if (app != nullptr)
            app->SetDebugLevel(kDebugLow);
        return 0;
    case kDebugHighItemTag:
        // Shift with Control on the high debug item opens an event printer document instead of
        // changing the level.
        if (shift != 0 && control != 0) {
            if (app != nullptr)
                app->OpenNewDocument(new DVEvntPntrDoc);
            return 0;
        }
        CheckMenuRadio(tag, kDebugLowItemTag, kDebugHighItemTag);
        if (app != nullptr)
            app->SetDebugLevel(kDebugHigh);
        return 0;
    case kCnslAtStartupItemTag:
        if (app != nullptr) {
            bool on = app->GetCnslAtStartup() == 0;
            app->SetCnslAtStartup(on ? 1 : 0);
            CheckMenuItem(kCnslAtStartupItemTag, on);
        }
        return 0;
    case kGlobalConfigItemTag: {
        FILE_SPEC spec{};
        xvt_fsys_get_default_dir(&spec.dir);
        // The chooser starts in the default directory, and cancelling it does nothing.
        if (app != nullptr && AskOpenFile(&spec, "Select a global configuration")) {
            std::unique_ptr<char[]> path(FileSpecPath(&spec));
            // A file that does not load is refused where the user chose it; the console holds why.
            if (path != nullptr && !app->SetGlobalConfig(path.get()))
                xvt_dm_post_error("Error loading configuration file %s", path.get());
        }
        return 0;
    }
    case kSaveOnExitItemTag:
        if (app != nullptr) {
            // The mark follows the setting only when the application accepted it.
            bool on = app->GetSaveOnExit() == 0;
            if (app->SetSaveOnExit(on ? 1 : 0))
                CheckMenuItem(kSaveOnExitItemTag, on);
        }
        return 0;
    case kTextExtensionsItemTag:
        EditTextExtensions();
        return 0;
    default:
        return 1;
    }
}

long DVConsoleWin::OnFontChange(DVFont font, uint8_t part)
{
    if (Editor == nullptr)
        return 0;
    // part names the one font attribute that changed: 0 for family, 1 for style, 2 for size. Any
    // other value does nothing, and the menu is updated only when the editor takes the change.
    if (part == 0 && Editor->SetFontFamily(font.FontFamily))
        ShowFontFamily(font.FontFamily);
    else if (part == 1 && Editor->SetFontStyle(font.FontStyle))
        ShowFontStyle(font.FontStyle);
    else if (part == 2 && Editor->SetFontSize(font.FontSize))
        ShowFontSize(font.FontSize);
    return 0;
}

long DVConsoleWin::OnTextColorChange(COLOR color)
{
    if (Editor != nullptr && Editor->SetTextColor(color))
        ShowTextColor(color);
    return 0;
}

long DVConsoleWin::OnBackColorChange(COLOR color)
{
    if (Editor != nullptr && Editor->SetBgndColor(color))
        ShowBackColor(color);
    return 0;
}

void DVConsoleWin::EditTextExtensions()
{
    // The extensions are copied into an SLIST for the dialog. If that gives null, an empty list is
    // made instead, and any error left by the copy is cleared.
    SLIST list = StringArrayToSlist(GetTextExtensions(), true, TRUE, FALSE);
    if (list == nullptr)
        list = xvt_slist_create();
    gError.Clear();
    if (list == nullptr)
        return;
    bool changed = false;
    // The dialog keeps the list sorted and unique, ignoring case, and each added entry must pass
    // CheckExtension.
    auto* dlg = new DVListEditDlg("Text File Extensions", &list, 1, 1, 0, &changed, &CheckExtension);
    // A dialog that cannot be created is deleted here.
    if (dlg != nullptr && dlg->CreateDialog() == nullptr)
        delete dlg;
    // The list is stored back only when the dialog reported a change.
    if (changed) {
        std::unique_ptr<DVStringArray> array(SlistToStringArray(list));
        if (array != nullptr)
            SetTextExtensions(array.get());
        gError.Clear();
    }
    // The SLIST is destroyed in every case, after any store.
    xvt_slist_destroy(list);
}

// ---------------------------------------------------------------------------------------------
// Documents

DVTopLevelWindow* DVConsoleDoc::MakeWindow() { return new DVConsoleWin; }

DVTopLevelWindow* DVEditorDoc::MakeWindow() { return new DVEditorWin; }

DVTextEditor* DVConsoleDoc::GetEditor()
{
    // Null until the window and its editor exist.
    auto* w = dynamic_cast<DVConsoleWin*>(TopLevelWindow);
    return w != nullptr ? w->GetEditor() : nullptr;
}

int32_t DVConsoleDoc::FreeData()
{
    if (DVTextEditor* e = GetEditor())
        e->Clear();
    return gError.GetCode();
}

int32_t DVConsoleDoc::ReadData()
{
    // An error already pending is returned at once, and the file is not touched.
    if (ErrorPending())
        return gError.GetCode();
    std::unique_ptr<char[]> path(FileSpecPath(&FileSpec));
    if (path == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    FILE* f = FopenReached(path.get());
    if (f == nullptr) {
        DV_FAIL_ERRNO(kErrIO);
        return gError.GetCode();
    }
    // Without an editor nothing is read: the text goes into the editor once its window exists.
    // The file is opened all the same, so that one that cannot be read fails before a window.
    if (DVTextEditor* e = GetEditor())
        e->ReadText(f);
    fclose(f);
    return gError.GetCode();
}

int32_t DVConsoleDoc::WriteData()
{
    if (ErrorPending())
        return gError.GetCode();
    std::unique_ptr<char[]> path(FileSpecPath(&FileSpec));
    if (path == nullptr || !IsModifiable(&FileSpec)) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // The text with its line ends is made in memory, then replaces the file whole.
    char* bytes = nullptr;
    size_t n = 0;
    // open_memstream grows a malloc'd buffer whose bytes and size are settled only by fclose. That
    // is why the file is written after the close, and the buffer is freed with free.
    FILE* mem = open_memstream(&bytes, &n);
    if (mem == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    if (DVTextEditor* e = GetEditor())
        e->WriteText(mem);
    bool failed = fclose(mem) != 0;
    // A failed close is reported as out of memory, unless an earlier error is already set.
    if (failed && !ErrorPending())
        DV_FAIL(kErrOutOfMemory);
    if (!ErrorPending())
        DVWriteDocumentFileSafely(path.get(), bytes, n, InDataSource() != 0);
    free(bytes);
    return gError.GetCode();
}

int32_t DVConsoleDoc::DoSave()
{
    if (ErrorPending())
        return gError.GetCode();
    // A read-only document saves nothing and answers 0.
    if (IsReadOnly())
        return 0;
    return SaveToFile();
}

const char* DVConsoleDoc::GetDocType() { return EditorMacFileType(); }

void DVConsoleDoc::Print()
{
    // Printing runs on its own thread with this document. If the thread cannot start, the user is
    // told.
    if (!xvt_print_start_thread(&PrintTextThread, this))
        TellPrintFailed();
}

void DVConsoleDoc::EnableSaveAs(int enable)
{
    if (TopLevelWindow != nullptr)
        TopLevelWindow->EnableMenuItem(kSaveAsItemTag, enable != 0 && !IsReadOnly());
}

void DVConsoleDoc::EnableSave(int enable)
{
    if (TopLevelWindow != nullptr)
        TopLevelWindow->EnableMenuItem(
            kSaveItemTag, enable != 0 && ChangeCount >= 1 && !IsReadOnly() && HasFileName() != 0);
}

char* DVConsoleDoc::GetTitle(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return buffer;
    // The title is always resource string 21104, whatever file is open, and snprintf cuts it to
    // fit the buffer. If the string cannot be loaded, the title is empty and the error is cleared.
    buffer[0] = '\0';
    char* name = LoadResStringFromList(21104, 21104);
    if (name == nullptr) {
        gError.Clear();
        return buffer;
    }
    snprintf(buffer, static_cast<size_t>(size), "%s", name);
    delete[] name;
    return buffer;
}

// The editor takes the file document's title, unlike the console.
char* DVEditorDoc::GetTitle(char* buffer, int size) { return DVFileDocument::GetTitle(buffer, size); }

// ---------------------------------------------------------------------------------------------
// Edit List

DVListEditDlg::DVListEditDlg(const char* title, SLIST* list, int16_t sorted, int16_t unique,
                             int16_t caseSensitive, bool* changed, CheckFn check)
    : List(list), Sorted(sorted), Unique(unique), CaseSensitive(caseSensitive), Changed(changed), Check(check)
{
    // *Changed is reset at once, so a dialog that never opens reports no change.
    resourceId_ = 8005;
    if (title != nullptr)
        Title = strdup(title);
    if (Changed != nullptr)
        *Changed = false;
}

DVListEditDlg::~DVListEditDlg() { free(Title); }

long DVListEditDlg::OnCreate()
{
    if (Title != nullptr)
        xvt_vobj_set_title(win_, Title);
    ListCtl = GetCtl(kListBox);
    EntryCtl = GetCtl(kEntry);
    if (List != nullptr && *List != nullptr && ListCtl != nullptr) {
        // The caller's whole list is shown, with its first row selected.
        xvt_list_add(ListCtl, -1, *List);
        if (xvt_list_count_all(ListCtl) > 0)
            xvt_list_set_sel(ListCtl, 0, TRUE);
    }
    return 0;
}

long DVListEditDlg::OnControl(int16_t id, CONTROL_INFO)
{
    switch (id) {
    case kOK:
        // On OK an edited list replaces the caller's list. If the rows cannot be read back, the
        // change is dropped and *Changed is cleared, so the caller keeps its old list.
        if (Changed != nullptr && *Changed && List != nullptr) {
            SLIST all = xvt_list_get_all(ListCtl);
            // An emptied list is a list too: it is stored empty.
            if (all == nullptr && xvt_list_count_all(ListCtl) == 0)
                all = xvt_slist_create();
            if (all == nullptr) {
                *Changed = false;
            } else {
                if (*List != nullptr)
                    xvt_slist_destroy(*List);
                *List = all;
            }
        }
        SetClosePending(1);
        return 0;
    case kCancel:
        if (Changed != nullptr)
            *Changed = false;
        SetClosePending(1);
        return 0;
    case kDelete: {
        int sel = xvt_list_get_sel_index(ListCtl);
        // Delete removes the selected row. With no selection nothing happens.
        if (sel >= 0 && xvt_list_rem(ListCtl, sel) && Changed != nullptr)
            *Changed = true;
        return 0;
    }
    case kAdd: {
        // The entry is read into 512 bytes, so longer text is cut to fit.
        char text[512] = "";
        if (EntryCtl != nullptr)
            xvt_vobj_get_title(EntryCtl, text, sizeof text);
        // A rejected entry beeps and leaves the list as it was.
        if (Check != nullptr && !Check(text, this)) {
            xvt_scr_beep();
            return 0;
        }
        // In a sorted list the rows are read back, the entry is inserted in order, and the control
        // is refilled with the new row selected. When add_sorted returns null, a refused duplicate
        // for instance, the control is not touched.
        if (Sorted != 0) {
            SLIST all = xvt_list_get_all(ListCtl);
            if (all == nullptr)
                all = xvt_slist_create();
            if (all == nullptr)
                return 0;
            if (xvt_slist_add_sorted(all, text, 0, Unique != 0, CaseSensitive != 0) != nullptr) {
                int row = SlistIndexOf(all, text);
                xvt_list_suspend(ListCtl);
                xvt_list_clear(ListCtl);
                bool added = xvt_list_add(ListCtl, -1, all) != FALSE;
                xvt_list_set_sel(ListCtl, row >= 0 ? row : 0, TRUE);
                xvt_list_resume(ListCtl);
                if (added && Changed != nullptr)
                    *Changed = true;
            }
            xvt_slist_destroy(all);
            gError.Clear();
        } else if (xvt_list_add(ListCtl, -1, text)) {
            // In an unsorted list the entry goes to the end, and the new last row becomes the only
            // selection.
            xvt_list_set_sel(ListCtl, -1, FALSE);
            xvt_list_set_sel(ListCtl, xvt_list_count_all(ListCtl) - 1, TRUE);
            if (Changed != nullptr)
                *Changed = true;
        }
        return 0;
    }
    default:
        return 0;
    }
}

bool CheckExtension(const char* text, DVListEditDlg*)
{
    // Accepts a non-empty extension without spaces or dots. For example, "txt" passes, while
    // ".txt" and "c pp" fail.
    if (text == nullptr || text[0] == '\0')
        return false;
    for (const char* p = text; *p != '\0'; ++p)
        if (isspace(static_cast<unsigned char>(*p)) || *p == '.')
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text printing

BOOLEAN PrintTextThread(void* data)
{
    auto* doc = static_cast<DVConsoleDoc*>(data);
    // The title gets 256 bytes and each paragraph is read into 1024, so longer text is cut.
    std::unique_ptr<char[]> title(new (std::nothrow) char[256]);
    std::unique_ptr<char[]> line(new (std::nothrow) char[1024]);
    PRINT_RCD* record = doc != nullptr ? doc->PrintRecord : nullptr;
    if (title == nullptr || line == nullptr || record == nullptr)
        return FALSE;
    std::unique_ptr<DVWindow> win(new DVWindow);
    if (win == nullptr)
        return FALSE;
    // Without an editor there is nothing to print: no job is started, so no empty page comes out.
    DVTextEditor* editor = doc->GetEditor();
    if (editor == nullptr)
        return TRUE;
    doc->GetTitle(title.get(), 256);
    WINDOW pw = win->CreatePrintWin(record, title.get());
    if (pw == nullptr)
        return TRUE;   // nothing printed
    BOOLEAN ok = TRUE;
    {
        DVPageMetrics m{};
        GetPageMetrics(&m, record);
        // Page height in world units, at 10000 to the inch. For example, 3300 dots at 300 per inch
        // gives 110000.
        int32_t pageHeight = static_cast<int32_t>(static_cast<double>(m.height) / m.vres * 10000);
        DVDrawTools tools{};
        win->GetDrawTools(&tools);
        tools.pen.width = 0;
        tools.pen.pat = 1;
        tools.pen.style = 0;
        tools.pen.color = 0x0BFFFFFFu;
        tools.brush.pat = 2;
        tools.brush.color = 0x07000000u;
        tools.mode = 0;
        tools.fore_color = 0x07000000u;
        tools.back_color = 0x0BFFFFFFu;
        tools.opaque_text = 0;
        editor->GetFont(&tools.font);
        win->SetDrawTools(tools);
        int32_t leading = 0, ascent = 0, descent = 0;
        win->GetFontMetrics(&leading, &ascent, &descent);
        int32_t lineHeight = leading + ascent + descent;
        int32_t perPage = lineHeight > 0 ? (pageHeight - 2 * kMargin) / lineHeight : 0;
        if (perPage <= 0) {
            // Not one line fits between the margins.
            ok = FALSE;
        } else {
            int pars = editor->GetParCount();
            // Pages round up. 1001 paragraphs at 500 a page make 3 pages, and zero paragraphs
            // still make one page.
            int pages = (pars - 1) / perPage + 1;
            for (int p = 0; p < pages; ++p) {
                if (!xvt_print_open_page(record))
                    break;
                // Every line of the page is drawn again in each band the print system hands out.
                while (xvt_print_get_next_band() != nullptr) {
                    for (int j = 0; j < perPage; ++j) {
                        int i = p * perPage + j;
                        if (i >= pars)
                            break;
                        editor->GetParText(i, line.get(), 1024);
                        // Row j's baseline is the top margin plus leading and ascent, then one
                        // line height for each row above it.
                        win->DrawText(kMargin, kMargin + leading + ascent + j * lineHeight, line.get(), -1);
                    }
                }
                if (!xvt_print_close_page(record))
                    break;
            }
        }
    }
    // The print window is destroyed whether or not pages were printed. The answer is FALSE only
    // when not one line fits.
    xvt_vobj_destroy(pw);
    return ok;
}
