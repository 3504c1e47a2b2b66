// Dialogs used as a user uses them, in real GTK windows under a window manager (run under
// scripts/xvfb-test.sh), with xdotool's real X input: the first click after a modal dialog closes
// reaches its window, and typing over a selection, at the end and in the middle of an edit field
// gives what any GTK entry gives.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "diagrams/bchcat.h"
#include "diagrams/bchcatdg.h"
#include "diagrams/bchclsdl.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchelem.h"
#include "diagrams/bchobj.h"
#include "framework/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "project/bchcls.h"
#include "project/bchclsat.h"
#include "project/bchmodel.h"

#include "gtk_probe.h"
#include "gtk_window.h"

namespace {

using gtkprobe::DoubleClick;
using gtkprobe::HaveXdotool;
using gtkprobe::Xdo;
using gtkwin::Active;
using gtkwin::ClickWidget;
using gtkwin::RunModal;
using gtkwin::Script;
using gtkwin::StartApp;
using gtkwin::WaitUntil;

// ---------------------------------------------------------------------------------------------
// The first click after a modal dialog

// A diagram window as the draw window builds it: a palette pane and a canvas pane. A press on the
// canvas traps the pointer until the release, as the canvas's select command does; a double click
// runs a modal dialog, as a shape's double click runs its specification dialog.
struct Diagram {
    WINDOW top = NULL_WIN, palette = NULL_WIN, canvas = NULL_WIN;
    int paletteDowns = 0, canvasDowns = 0, canvasUps = 0, dialogs = 0;
};
Diagram gDiagram;

long DialogHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_CLOSE || (ep->type == E_CONTROL && ep->v.ctl.id <= 2))
        xvt_vobj_destroy(win);
    return 0;
}

long PaletteHandler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_UPDATE)
        xvt_dwin_clear(win, COLOR_LTGRAY);
    else if (ep->type == E_MOUSE_DOWN)
        ++gDiagram.paletteDowns;
    return 0;
}

long CanvasHandler(WINDOW win, EVENT* ep)
{
    switch (ep->type) {
    case E_UPDATE: xvt_dwin_clear(win, COLOR_WHITE); break;
    case E_MOUSE_DOWN:
        ++gDiagram.canvasDowns;
        xvt_win_trap_pointer(win);
        break;
    case E_MOUSE_UP:
        ++gDiagram.canvasUps;
        xvt_win_release_pointer();
        break;
    case E_MOUSE_DBL:
        ++gDiagram.dialogs;
        xvt_dlg_create_res(WD_MODAL, 8056, EM_ALL, DialogHandler, 0);
        break;
    default: break;
    }
    return 0;
}

long PlainHandler(WINDOW, EVENT*) { return 0; }

TEST(GtkDialogUse, TheFirstClickAfterAModalDialogReachesItsWindow)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    gDiagram = Diagram{};
    RCT outer{80, 80, 480, 580};   // top, left, bottom, right
    gDiagram.top = xvt_win_create(W_DOC, &outer, "Diagram", 0, xvtp_task_win(), WSF_NONE, EM_ALL, PlainHandler, 0);
    ASSERT_NE(gDiagram.top, NULL_WIN);
    RCT left{0, 0, 400, 40};
    RCT right{0, 40, 400, 500};
    gDiagram.palette = xvt_win_create(W_PLAIN, &left, "Palette", 0, gDiagram.top, WSF_NONE, EM_ALL, PaletteHandler, 0);
    gDiagram.canvas = xvt_win_create(W_PLAIN, &right, "Canvas", 0, gDiagram.top, WSF_NONE, EM_ALL, CanvasHandler, 0);
    ASSERT_TRUE(WaitUntil([] { return Active(gDiagram.top) && gtkwin::Settled(gDiagram.top); }));

    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(xvtp_gtk_area(gDiagram.top)), &ox, &oy);
    const std::string px = std::to_string(ox + 20), py = std::to_string(oy + 100);
    // Double-click the canvas, close the dialog with Escape, click the palette once.
    Script user({
        {"", nullptr, [&] { DoubleClick(ox + 270, oy + 200); }},
        {"the dialog", [] { return gtkwin::FrontModal() != NULL_WIN; },
         [] { gtkwin::SendKeys({"key", "Escape"}); }},
        {"the dialog to close", [] { return xvt_vobj_get_type(xvtp_front_window()) != WD_MODAL; },
         [&] { Xdo({"mousemove", px, py, "sleep", "0.1", "click", "1"}); }},
    });
    user.Start();
    EXPECT_TRUE(WaitUntil([&] { return gDiagram.paletteDowns > 0 || user.Over(); }));
    // The click on the palette, however long it takes to arrive (a lost one never does).
    WaitUntil([] { return gDiagram.paletteDowns > 0; });
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(gDiagram.dialogs, 1);
    EXPECT_EQ(gDiagram.paletteDowns, 1) << "the click on the palette was lost";
    EXPECT_EQ(gDiagram.canvasDowns, 2);
    EXPECT_EQ(gDiagram.canvasUps, 2) << "the canvas heard the end of its press";

    xvtp_reset();
    xvtp_gtk_stop();
}

// ---------------------------------------------------------------------------------------------
// Typing over a selection

// Characters typed into the focused field, then what the core and GTK show once they agree.
struct Typed {
    std::string core, shown;
};

std::string Shown(GtkWidget* w)
{
    if (GTK_IS_ENTRY(w))
        return gtk_entry_get_text(GTK_ENTRY(w));
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextIter from, to;
    gtk_text_buffer_get_bounds(b, &from, &to);
    gchar* t = gtk_text_buffer_get_text(b, &from, &to, FALSE);
    std::string r = t;
    g_free(t);
    return r;
}

// The field of the dialog in front.
WINDOW Field(int id) { return xvt_win_get_ctl(xvtp_front_window(), id); }

// The steps of a user who types `abc` over the pre-selected name, then `d` at its end, then `X`
// two characters before the end; then goes on to the second field, types there, types `all ` at
// its start and clicks OK. Each result is what the core holds once GTK's field shows as many
// characters as were typed.
std::vector<Script::Step> TypeIntoDialog(int name, int second, Typed* out)
{
    auto settled = [](int id, size_t n) {
        return [id, n] {
            GtkWidget* w = xvtp_gtk_control(Field(id));
            return w != nullptr && g_utf8_strlen(Shown(w).c_str(), -1) == static_cast<glong>(n) &&
                   xvtp_ctl_text(Field(id)) == Shown(w);
        };
    };
    auto keep = [out](int id, int k) {
        return [out, id, k] {
            out[k].core = xvtp_ctl_text(Field(id));
            out[k].shown = Shown(xvtp_gtk_control(Field(id)));
        };
    };
    return {
        {"the dialog with its name field focused",
         [name] {
             GtkWidget* w = xvtp_gtk_control(Field(name));
             return w != nullptr && gtk_widget_has_focus(w);
         },
         [] { gtkwin::SendKeys({"type", "--delay", "40", "abc"}); }},
        {"three characters", settled(name, 3), keep(name, 0)},
        {"", nullptr, [] { gtkwin::SendKeys({"key", "End", "type", "--delay", "40", "d"}); }},
        {"four characters", settled(name, 4), keep(name, 1)},
        {"", nullptr, [] { gtkwin::SendKeys({"key", "--delay", "40", "Left", "Left", "type", "--delay", "40", "X"}); }},
        {"five characters", settled(name, 5), keep(name, 2)},
        {"", nullptr, [second] { EXPECT_TRUE(ClickWidget(xvtp_gtk_control(Field(second)))); }},
        {"the second field focused",
         [second] { return gtk_widget_has_focus(xvtp_gtk_control(Field(second))); },
         [] { gtkwin::SendKeys({"key", "ctrl+End", "type", "--delay", "40", "accounts"}); }},
        {"the second field's text", settled(second, 8),
         [] { gtkwin::SendKeys({"key", "ctrl+Home", "type", "--delay", "40", "all "}); }},
        {"the second field's start", settled(second, 12), keep(second, 3)},
        {"", nullptr, [] { EXPECT_TRUE(ClickWidget(xvtp_gtk_control(Field(1)))); }},
    };
}

// What the core held after each step of TypeIntoDialog.
void ExpectTyped(const Typed* typed)
{
    const char* want[] = {"abc", "abcd", "abXcd", "all accounts"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(typed[k].core, want[k]) << "GTK showed " << typed[k].shown;
}

TEST(GtkDialogUse, TypingOverTheSelectedNameOfAnObject)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    RegisterBchObjShpClasses();

    DVBchObjShp shape(DVWPoint(20000, 20000));
    DVBchSetLabelText(shape.GetNameLabel(), "savings");
    Typed typed[4];
    char changed = 0;
    RunModal(new DVBchObjDlg(&shape, false, &changed), TypeIntoDialog(DVBchObjDlg::kName, DVBchObjDlg::kDef, typed));

    ExpectTyped(typed);
    std::unique_ptr<char[]> name(DVBchGetLabelText(shape.GetNameLabel()));
    EXPECT_STREQ(name.get(), "abXcd");
    std::unique_ptr<char[]> def(shape.Def.GetText('\n'));
    EXPECT_STREQ(def.get(), "all accounts");

    xvtp_reset();
    xvtp_gtk_stop();
}

// The Category Specification's fields are multi-line: its pre-selected name is typed over too.
TEST(GtkDialogUse, TypingOverTheSelectedNameOfACategory)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    RegisterBchClsRelClasses();
    RegisterBchCatClasses();

    DVBchCatSpec cat;
    cat.SetNameString("Banking", '\n');
    Typed typed[4];
    RunModal(new DVBchCatSpecDlg(&cat, false, nullptr, nullptr),
             TypeIntoDialog(DVBchCatSpecDlg::kName, DVBchCatSpecDlg::kDef, typed));

    ExpectTyped(typed);

    xvtp_reset();
    xvtp_gtk_stop();
}

// ---------------------------------------------------------------------------------------------
// Qualifiers that C++ does not take together

// In the Operation Specification the user ticks Const, then Static: Const is cleared as Virtual
// and Pure Virtual are, since C++ has no const static member function; ticking Const again clears
// Static. The screenshot shows the dialog with Static ticked and Const cleared.
TEST(GtkDialogUse, StaticClearsConstInTheOperationSpecification)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    RegisterBchClsRelClasses();

    DVBchClsSpec cls;
    cls.SetNameString("Account", '\n');
    DVBchClsOp op;
    op.SetName("Count");
    op.SetRetClass("int");
    char changed = 0;
    auto ticked = [](int id) {
        GtkWidget* w = xvtp_gtk_control(Field(id));
        return w != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) &&
               xvt_ctl_is_checked(Field(id));
    };
    auto cleared = [](int id) {
        GtkWidget* w = xvtp_gtk_control(Field(id));
        return w != nullptr && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) && !xvt_ctl_is_checked(Field(id));
    };
    auto click = [](int id) { return [id] { EXPECT_TRUE(ClickWidget(xvtp_gtk_control(Field(id)))); }; };
    const std::string shot = gtkprobe::ShotDir() + "/gtk_op_static_clears_const.png";
    RunModal(new DVBchClsOpDlg(&op, &cls, false, &changed),
             {
                 {"the dialog", [] { return xvtp_gtk_control(Field(DVBchClsOpDlg::kConst)) != nullptr; },
                  click(DVBchClsOpDlg::kConst)},
                 {"Const ticked", [&] { return ticked(DVBchClsOpDlg::kConst); }, click(DVBchClsOpDlg::kStatic)},
                 {"Static ticked and Const cleared",
                  [&] { return ticked(DVBchClsOpDlg::kStatic) && cleared(DVBchClsOpDlg::kConst); },
                  [&] {
                      EXPECT_TRUE(gtkprobe::Shot(shot));
                      click(DVBchClsOpDlg::kConst)();
                  }},
                 {"Const ticked and Static cleared",
                  [&] { return ticked(DVBchClsOpDlg::kConst) && cleared(DVBchClsOpDlg::kStatic); },
                  click(DVBchClsOpDlg::kStatic)},
                 {"Static ticked again",
                  [&] { return ticked(DVBchClsOpDlg::kStatic) && cleared(DVBchClsOpDlg::kConst); },
                  click(DVBchClsOpDlg::kOK)},
             });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(op.GetQual(), static_cast<uint32_t>(kOpStatic));

    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
