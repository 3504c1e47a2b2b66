// The class diagram's window and canvas: the palette made from the tool table, the Options menu of
// code generation, and the canvas that turns palette commands into tools.
#include <cstring>
#include <string>

#include "diagrams/bchclsdg.h"
#include "diagrams/bchclsdl.h"
#include "drawing/pltitem.h"
#include "platform/os/utf8.h"
#include "project/bchmodel.h"

// Error package and file numbers for this file's error reporting.
#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 5

namespace {

constexpr int kPromptLength = 256;

bool IsToolCommand(int16_t tag) { return DVBchClsDiagToolIndex(tag) != INT32_MIN; }

}  // namespace

// This is a linear search of the tool table. For example, kBchHasTool (20345) matches row 12 and
// gives 12. A command missing from the table, and not the select tag, gives INT32_MIN.
int32_t DVBchClsDiagToolIndex(int16_t command)
{
    if (command == kSelectToolTag)
        return -1;
    for (int32_t i = 0; i < kBchClsDiagToolCount; ++i)
        if (kBchClsDiagTools[i].Command == command)
            return i;
    return INT32_MIN;
}

// ---- the palette -------------------------------------------------------------------------------

void BchAddToolPaletteItems(DVShapeCollection* items, const DVBchClsDiagTool* tools, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const DVBchClsDiagTool& t = tools[i];
        // Casting through uint16_t keeps a negative int16_t command from sign-extending into the
        // uint32_t.
        const uint32_t command = static_cast<uint16_t>(t.Command);
        if (t.Group == 0) {
            items->Add(new DVPaletteItem(t.Pixmap, command, command, DVPaletteItem::kSelectable, nullptr));
            continue;
        }
        // Only the first tool of a run makes the group item; the loop below adds the run's later
        // tools to it.
        if (i > 0 && tools[i - 1].Group == t.Group)
            continue;
        // The group item shows the first tool's picture and command under the group's Id.
        auto* group = new DVPaletteItem(t.Pixmap, command, static_cast<uint16_t>(t.Group), 7, nullptr);
        for (int32_t j = i; j < count && tools[j].Group == t.Group; ++j) {
            const uint32_t sub = static_cast<uint16_t>(tools[j].Command);
            auto* item = new DVPaletteItem(tools[j].Pixmap, sub, sub, 9, nullptr);
            if (j == i)
                item->Selected = 1;
            group->AddToGroup(item);
        }
        // Exactly one sub-item is counted as selected, matching the first tool marked above.
        group->GetSubItems()->NumSelected = 1;
        items->Add(group);
    }
}

// ---- the window -------------------------------------------------------------------------------

DVBchClsDiagWin::DVBchClsDiagWin()
{
    SetMenuBar(20312);
    SetWinFlags(WSF_SIZE | WSF_CLOSE | WSF_ICONIZABLE);
}

DVBchClsDiagWin::~DVBchClsDiagWin() = default;

// The select item, one group item per palette group of the tool table (its first tool selected)
// and one item per tool outside a group, in tool order, and the lock indicator last.
DVShapeCollection* DVBchClsDiagWin::MakePaletteItems()
{
    auto* items = new DVShapeCollection;
    items->Add(MakeSelectItem(kSelectToolTag));
    BchAddToolPaletteItems(items, kBchClsDiagTools, kBchClsDiagToolCount);
    items->Add(MakeIndicatorItem());
    return items;
}

DVDrawCanvas* DVBchClsDiagWin::MakeCanvas() { return new DVBchClsDiagCanvas; }

// A return of 0 means the command was handled; 1 passes it on.
long DVBchClsDiagWin::OnCommand(int16_t tag, int16_t, int16_t)
{
    switch (tag) {
    case kSourceExtensionsTag: {
        auto* d = new DVBchSrcExtDlg;
        // When Create returns 0, the dialog is deleted here.
        if (d->Create() == 0)
            delete d;
        return 0;
    }
    case kHeaderCopyrightTag:
        AskCopyrightFile(true);
        return 0;
    case kBodyCopyrightTag:
        AskCopyrightFile(false);
        return 0;
    case kMakeBackupsTag:
    case kGenCleanCodeTag:
    case kAttributesFirstTag:
        Toggle(tag);
        return 0;
    default:
        return 1;
    }
}

void DVBchClsDiagWin::AskCopyrightFile(bool header)
{
    char answer[kPromptLength];
    DVString current = header ? GetHeaderCopyrightFile() : GetBodyCopyrightFile();
    const char* now = current.CStr() != nullptr ? current.CStr() : "";
    // The answer buffer is preloaded with the current file name, cut to fit the buffer.
    Utf8CopyBounded(answer, sizeof answer, now, strlen(now));
    // A null result means the prompt was cancelled, and the setting is left as it was.
    if (xvt_dm_post_string_prompt(header ? "Header copyright file name:" : "Body copyright file name:", answer,
                                  kPromptLength) == nullptr)
        return;
    if (header)
        SetHeaderCopyrightFile(answer);
    else
        SetBodyCopyrightFile(answer);
}

// Only the three option tags reach this; the default branch is the attributes-first option.
void DVBchClsDiagWin::Toggle(int16_t tag)
{
    bool on = false;
    switch (tag) {
    case kMakeBackupsTag:
        on = !GetMakeBackups();
        SetMakeBackups(on);
        break;
    case kGenCleanCodeTag:
        on = !GetGenCleanCode();
        SetGenCleanCode(on);
        break;
    default:
        on = !GetAttributesFirst();
        SetAttributesFirst(on);
        break;
    }
    // The menu check follows the value just set.
    CheckMenuItem(tag, on);
}

long DVBchClsDiagWin::OnUpdateMenus(DVTopLevelWindow*, int16_t, int16_t*)
{
    EnableMenuItem(kExportClassTag, false);
    // The checks are refreshed from the stored options on each menu update.
    CheckMenuItem(kMakeBackupsTag, GetMakeBackups());
    CheckMenuItem(kGenCleanCodeTag, GetGenCleanCode());
    CheckMenuItem(kAttributesFirstTag, GetAttributesFirst());
    return 1;
}

void DVBchClsDiagWin::OnReadOnlyChanged(uint8_t readOnly)
{
    SetLockIndicator(readOnly);
    // Check out is enabled only when the diagram is read-only, and check in only when it is not.
    EnableMenuItem(kCheckOutTag, readOnly != 0);
    EnableMenuItem(kCheckInTag, readOnly == 0);
}

// ---- the canvas -------------------------------------------------------------------------------

DVBchClsDiagCanvas::~DVBchClsDiagCanvas() = default;

// The current tool command maps back through the same table, so the index equals the prototype
// number.
int32_t DVBchClsDiagCanvas::GetToolIndex() { return DVBchClsDiagToolIndex(CurrentTool); }

long DVBchClsDiagCanvas::OnCommand(int16_t tag, int16_t shift, int16_t control)
{
    // Commands that are not tools, including the select tool's tag, fall through to the base
    // canvas.
    if (!IsToolCommand(tag))
        return DVDrawCanvas::OnCommand(tag, shift, control);
    CurrentTool = tag;
    SetToolCursor();
    // Only an editable drawing clears its selection and refreshes the menus on a tool change.
    if (Drawing != nullptr && !IsReadOnly()) {
        Drawing->DeselectAll(this);
        if (DVTopLevelWindow* top = GetTopLevelWindow())
            top->UpdateMenusFor(true);
    }
    return 0;
}
