// Dialogs at the desktop's font (run under scripts/xvfb-test.sh, which starts a window manager): with
// the desktop's font as it comes and with larger ones ("Sans 14", "Sans 16"), every dialog of the
// resources shows each control's label whole in the control's rectangle, no two controls overlap,
// every control lies in the dialog and the dialog lies within the screen's work area. At "Sans 16"
// the Class Specification is larger than the screen: it scrolls, and Tab brings every control it
// reaches into view. A dialog that scrolls opens at its top left, its labels in view. At "Sans 16"
// in a work area of 1024 x 768 and at "Sans 20" on the whole screen, every dialog lies within the
// work area and the control that has the focus shows whole, the one GTK gives it as it opens too,
// and only the Class Specification scrolls across. At "Sans 20" in a work area of 1024 x 768 every
// dialog that scrolls opens at its start.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagrams/bchclsrl.h"
#include "diagrams/bchreldg.h"
#include "diagrams/bchspcdg.h"
#include "framework/tplvlwin.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "resources/templates.h"

#include "gtk_window.h"

namespace {

using gtkprobe::SmallerWorkArea;
using gtkwin::FocusedId;
using gtkwin::StartApp;
using gtkwin::WaitUntil;

long DialogHandler(WINDOW, EVENT*) { return 0; }

// The desktop's font for the time of a test, as the desktop's settings give it to programs; the
// font it had comes back afterwards.
class DesktopFont {
public:
    explicit DesktopFont(const std::string& font)
    {
        gchar* was = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &was, nullptr);
        was_ = was != nullptr ? was : "";
        g_free(was);
        if (!font.empty())
            g_object_set(gtk_settings_get_default(), "gtk-font-name", font.c_str(), nullptr);
    }
    ~DesktopFont() { g_object_set(gtk_settings_get_default(), "gtk-font-name", was_.c_str(), nullptr); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    std::string was_;
};

// The screens the large-font dialogs are opened on: the desktop's font, in a work area of width x
// height (0: the whole screen's).
struct Screen {
    const char* name;
    const char* font;
    int width, height;
};
constexpr Screen kScreens[] = {{"sans16_1024x768", "Sans 16", 1024, 768}, {"sans20", "Sans 20", 0, 0}};
// Larger still: "Sans 20" in a work area of 1024 x 768, where more dialogs scroll across.
constexpr Screen kSans20Small{"sans20_1024x768", "Sans 20", 1024, 768};

// One of them for the time of a case: the desktop's font and, where it asks for one, the smaller
// work area.
class OnTheScreen {
public:
    explicit OnTheScreen(const Screen& sc)
        : font_(sc.font), smaller_(sc.width > 0 ? std::make_unique<SmallerWorkArea>(sc.width, sc.height) : nullptr)
    {
    }

private:
    DesktopFont font_;
    std::unique_ptr<SmallerWorkArea> smaller_;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool Holds(const Box& o) const { return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom; }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// The whole widget of a control: a list box's or a multi-line field's scrolled window.
GtkWidget* Outer(WINDOW ctl)
{
    GtkWidget* w = xvtp_gtk_control(ctl);
    if (w != nullptr && (GTK_IS_TREE_VIEW(w) || GTK_IS_TEXT_VIEW(w)))
        return gtk_widget_get_parent(w);
    return w;
}

// Where GTK shows a widget in the dialog's client area.
Box ShownBox(GtkWidget* w, GtkWidget* area)
{
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, area, 0, 0, &x, &y);
    return Box{x, y, x + gtk_widget_get_allocated_width(w), y + gtk_widget_get_allocated_height(w)};
}

// Where a shown widget lies on the screen.
Box OnScreen(GtkWidget* w)
{
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int ox = 0, oy = 0, x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y);
    return Box{ox + x, oy + y, ox + x + gtk_widget_get_allocated_width(w), oy + y + gtk_widget_get_allocated_height(w)};
}

// The scrolled window of dialog dlg (null where the dialog does not scroll).
GtkWidget* ScrollerOf(WINDOW dlg)
{
    for (GtkWidget* p = gtk_widget_get_parent(xvtp_gtk_area(dlg)); p != nullptr; p = gtk_widget_get_parent(p))
        if (GTK_IS_SCROLLED_WINDOW(p))
            return p;
    return nullptr;
}

// Where on the screen the part of dialog dlg's client area that the dialog shows lies.
Box ViewOf(WINDOW dlg)
{
    GtkWidget* area = xvtp_gtk_area(dlg);
    for (GtkWidget* p = gtk_widget_get_parent(area); p != nullptr; p = gtk_widget_get_parent(p))
        if (GTK_IS_VIEWPORT(p))
            return OnScreen(p);
    return OnScreen(area);
}

// The screen's work area, and where the window of a dialog lies with its frame.
Box WorkArea()
{
    const gtkprobe::Pane r = gtkprobe::WorkArea();
    return Box{r.left, r.top, r.right, r.bottom};
}

// Waits until the window manager has made the work area that sc asks for and placed the task window.
void WaitForTheScreen(const Screen& sc)
{
    if (sc.width > 0) {
        ASSERT_TRUE(WaitUntil([&] { return WorkArea().right <= sc.width && WorkArea().bottom <= sc.height; }))
            << "the work area stays " << WorkArea();
    }
    ASSERT_TRUE(WaitUntil([] { return gtkwin::Settled(xvtp_task_win()); }));
}

Box Framed(WINDOW dlg)
{
    GdkRectangle r{0, 0, 0, 0};
    gdk_window_get_frame_extents(gtk_widget_get_window(xvtp_gtk_toplevel(dlg)), &r);
    return Box{r.x, r.y, r.x + r.width, r.y + r.height};
}

// The room a control's text needs to show whole, as GTK measures it in the font shown (the label
// with the button's, box's or frame's own parts about it); 0 where a control has no text to fit.
void Needs(WIN_TYPE type, GtkWidget* w, GtkWidget* inner, int width, int* needW, int* needH)
{
    int minimum = 0, natural = 0;
    *needW = 0;
    *needH = 0;
    switch (type) {
    case WC_PUSHBUTTON:
    case WC_CHECKBOX:
    case WC_RADIOBUTTON:
    case WC_GROUPBOX:
        gtk_widget_get_preferred_width(w, &minimum, needW);
        gtk_widget_get_preferred_height_for_width(w, width, &minimum, needH);
        break;
    case WC_TEXT:
        // A long text wraps: its words fit the width, its lines the height.
        gtk_widget_get_preferred_width(w, &minimum, &natural);
        *needW = gtk_label_get_line_wrap(GTK_LABEL(w)) ? minimum : natural;
        gtk_widget_get_preferred_height_for_width(w, width, &minimum, needH);
        break;
    case WC_EDIT:
        // A field shows at least one line of text whole.
        gtk_widget_get_preferred_height(inner != nullptr ? inner : w, needH, &natural);
        break;
    case WC_LISTBUTTON:
        gtk_widget_get_preferred_height(w, needH, &natural);
        break;
    default:
        break;
    }
}

struct Case {
    const char* name;
    const char* font;   // empty: the desktop's font as it comes
};

class GtkDialogFont : public testing::TestWithParam<Case> {};

TEST_P(GtkDialogFont, EveryDialogShowsItsControlsWhole)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    DesktopFont font(GetParam().font);
    const std::string dir = gtkprobe::ShotDir();
    int dialogs = 0;
    for (int id = 8000; id < 8100; ++id) {
        const ResTemplate* t = ResFindTemplate(ResKind::Dialog, id);
        if (t == nullptr)
            continue;
        ++dialogs;
        SCOPED_TRACE(testing::Message() << "dialog " << id << " \"" << t->title << "\"");
        WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, DialogHandler, nullptr);
        ASSERT_NE(dlg, NULL_WIN);
        GtkWidget* area = xvtp_gtk_area(dlg);
        struct Shown {
            std::string text;
            WIN_TYPE type;
            Box box;
        };
        std::vector<Shown> shown;
        // Every control laid out where it shows, the dialog settled where and as large as it stays.
        const bool large = GetParam().font[0] != '\0';
        ASSERT_TRUE(WaitUntil([&] {
            if (!gtkwin::Active(dlg) || !gtkwin::Settled(dlg))
                return false;
            for (const ResControl& rc : t->controls) {
                WINDOW ctl = xvt_win_get_ctl(dlg, rc.id);
                GtkWidget* w = Outer(ctl);
                if (w == nullptr || (xvt_vobj_is_valid(ctl) && gtk_widget_get_visible(w) && !gtk_widget_get_mapped(w)))
                    return false;
            }
            return true;
        }));
        const Box client{0, 0, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area)};
        if (large) {
            EXPECT_TRUE(WorkArea().Holds(Framed(dlg))) << "the dialog at " << Framed(dlg)
                                                       << " is not within the work area " << WorkArea();
        } else {
            EXPECT_LE(client.right, gdk_window_get_width(gdk_get_default_root_window())) << "wider than the screen";
            EXPECT_LE(client.bottom, gdk_window_get_height(gdk_get_default_root_window())) << "higher than the screen";
        }
        for (const ResControl& rc : t->controls) {
            WINDOW ctl = xvt_win_get_ctl(dlg, rc.id);
            const WIN_TYPE type = xvt_vobj_get_type(ctl);
            GtkWidget* w = Outer(ctl);
            GtkWidget* inner = xvtp_gtk_control(ctl) != w ? xvtp_gtk_control(ctl) : nullptr;
            RCT r{0, 0, 0, 0};
            xvt_vobj_get_outer_rect(ctl, &r);
            const std::string what = rc.text.empty() ? "control " + std::to_string(rc.id) : "\"" + rc.text + "\"";
            int needW = 0, needH = 0;
            Needs(type, w, inner, r.right - r.left, &needW, &needH);
            EXPECT_LE(needW, r.right - r.left) << what << " is cut: its text needs " << needW << " pixels across";
            EXPECT_LE(needH, r.bottom - r.top) << what << " is cut: its text needs " << needH << " pixels down";
            if (!gtk_widget_get_mapped(w))
                continue;
            const Box box = ShownBox(w, area);
            EXPECT_TRUE(client.Holds(box)) << what << " at " << box << " lies outside the dialog " << client;
            shown.push_back({what, type, box});
        }
        // A group box holds the controls of its group; nothing else shares a place.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Shown& a = shown[i];
                const Shown& b = shown[j];
                const bool grouped = (a.type == WC_GROUPBOX && a.box.Holds(b.box)) ||
                                     (b.type == WC_GROUPBOX && b.box.Holds(a.box));
                EXPECT_FALSE(a.box.Meets(b.box) && !grouped)
                    << a.text << " at " << a.box << " overlaps " << b.text << " at " << b.box;
            }
        if (id == 8051) {
            // Painted first: the screen shows the dialog in its frame.
            const std::string shot = dir + "/gtk_dialog_font_class_spec_" + GetParam().name;
            EXPECT_TRUE(gtkprobe::ShotSettled(shot + "_screen.png"));
            EXPECT_TRUE(xvtp_gtk_write_png(xvtp_gtk_toplevel(dlg), (shot + ".png").c_str()));
        }
        xvt_vobj_destroy(dlg);
        xvtp_run_pending();
    }
    EXPECT_GT(dialogs, 10);
    xvtp_reset();
    xvtp_gtk_stop();
}

INSTANTIATE_TEST_SUITE_P(Fonts, GtkDialogFont,
                         testing::Values(Case{"desktop", ""}, Case{"sans14", "Sans 14"}, Case{"sans16", "Sans 16"}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Keeps the last push button of a dialog enabled and disables every other control as the dialog
// is created, as a read-only specification keeps only its Cancel: GTK gives that button the focus
// as the dialog shows.
long OnlyTheLastButton(WINDOW dlg, EVENT* e)
{
    if (e->type != E_CREATE)
        return 0;
    const XvtWindow* w = xvtp_win(dlg);
    WINDOW last = NULL_WIN;
    for (const XvtWindow* k : w->children)
        if (k->type == WC_PUSHBUTTON && k->visible)
            last = const_cast<XvtWindow*>(k);
    for (const XvtWindow* k : w->children)
        if (k != last)
            xvt_vobj_set_enabled(const_cast<XvtWindow*>(k), FALSE);
    return 0;
}

// The dialogs larger than the screens below, which scroll across as well as down: the Class
// Specification and the relation specifications with a table of end texts.
constexpr int kScrollAcross[] = {8051};

// Every dialog of the resources on each of the screens lies within the work area, and each of its
// controls that has the keyboard focus shows whole in the dialog's view: the last button, which
// has the focus as the dialog opens with only it enabled (the Object Specification opened
// read-only, gtk_dialog_fits_object_spec_<screen>.png), then each control that Shift+Tab reaches
// round back to it once all of them are enabled, a button with its text whole. A dialog other than
// the large ones (kScrollAcross) shows its whole width, with no scroll bar across: the Object and
// Category Specifications among them.
TEST(GtkDialogFits, EveryDialogFitsTheWorkAreaWithItsFocusedControlWhole)
{
    DVTopLevelWindow* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartApp(app));
    for (const Screen& sc : kScreens) {
        SCOPED_TRACE(sc.name);
        const OnTheScreen screen(sc);
        ASSERT_NO_FATAL_FAILURE(WaitForTheScreen(sc));
        int dialogs = 0;
        for (int id = 8000; id < 8100; ++id) {
            const ResTemplate* t = ResFindTemplate(ResKind::Dialog, id);
            if (t == nullptr)
                continue;
            std::vector<int> buttons;   // the shown ones, in the order of the template
            for (const ResControl& rc : t->controls)
                if (rc.kind == ResCtlKind::PushButton && (rc.flags & kResCtlInvisible) == 0)
                    buttons.push_back(rc.id);
            if (buttons.empty())
                continue;
            ++dialogs;
            SCOPED_TRACE(testing::Message() << "dialog " << id << " \"" << t->title << "\"");
            WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, OnlyTheLastButton, nullptr);
            ASSERT_NE(dlg, NULL_WIN);
            const auto view = [dlg] { return ViewOf(dlg); };
            // Control c of the template with the focus, whole in the view within the work area.
            const auto focusedWhole = [&](int c) {
                GtkWidget* w = Outer(xvt_win_get_ctl(dlg, c));
                SCOPED_TRACE(testing::Message() << "control " << c);
                if (!WaitUntil([&] {
                        return FocusedId(dlg) == c && gtk_widget_get_mapped(w) && view().Holds(OnScreen(w)) &&
                               WorkArea().Holds(OnScreen(w));
                    })) {
                    ADD_FAILURE() << "with the focus on " << FocusedId(dlg) << ", the control at " << OnScreen(w)
                                  << " is not whole in the view " << view() << " within the work area " << WorkArea();
                    return;
                }
                if (xvt_vobj_get_type(xvt_win_get_ctl(dlg, c)) != WC_PUSHBUTTON)
                    return;
                int needW = 0, needH = 0;
                Needs(WC_PUSHBUTTON, w, nullptr, gtk_widget_get_allocated_width(w), &needW, &needH);
                EXPECT_LE(needW, gtk_widget_get_allocated_width(w)) << "its text is cut across";
                EXPECT_LE(needH, gtk_widget_get_allocated_height(w)) << "its text is cut down";
            };
            ASSERT_TRUE(WaitUntil([&] { return gtkwin::Active(dlg) && gtkwin::Settled(dlg); }));
            EXPECT_TRUE(WorkArea().Holds(Framed(dlg)))
                << "the dialog at " << Framed(dlg) << " is not within the work area " << WorkArea();
            focusedWhole(buttons.back());
            if (id == 8056) {
                EXPECT_TRUE(
                    gtkprobe::ShotSettled(gtkprobe::ShotDir() + "/gtk_dialog_fits_object_spec_" + sc.name + ".png"));
            }
            if (std::count(std::begin(kScrollAcross), std::end(kScrollAcross), id) == 0) {
                const Box client = OnScreen(xvtp_gtk_area(dlg));
                GtkWidget* sw = ScrollerOf(dlg);
                GtkWidget* bar = sw != nullptr ? gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(sw)) : nullptr;
                EXPECT_FALSE(bar != nullptr && gtk_widget_get_mapped(bar)) << "a scroll bar across";
                EXPECT_LE(client.right - client.left, view().right - view().left)
                    << "the dialog " << client.right - client.left << " pixels across shows " << view();
            }
            // Every control enabled, the focus goes back from the last button round to it.
            for (const XvtWindow* k : xvtp_win(dlg)->children)
                xvt_vobj_set_enabled(const_cast<XvtWindow*>(k), TRUE);
            std::vector<int> stops;
            for (int was = buttons.back(); stops.size() < 80;) {
                gtkwin::SendKey("shift+Tab");
                if (!WaitUntil([&] { return gtkwin::KeyTaken() && FocusedId(dlg) != was && FocusedId(dlg) != -1; })) {
                    ADD_FAILURE() << "Shift+Tab from " << was << " moved the focus nowhere";
                    break;
                }
                was = FocusedId(dlg);
                focusedWhole(was);
                stops.push_back(was);
                if (was == buttons.back())
                    break;
            }
            EXPECT_EQ(stops.empty() ? -1 : stops.back(), buttons.back()) << "Shift+Tab came round to the last button";
            for (int b : buttons)
                EXPECT_EQ(std::count(stops.begin(), stops.end(), b), 1) << "Shift+Tab reaches button " << b << " once";
            xvt_vobj_destroy(dlg);
            xvtp_run_pending();
        }
        EXPECT_GT(dialogs, 10);
    }
    xvtp_reset();
    xvtp_gtk_stop();
}

using GtkLargeFont = gtkwin::BchDialogTest;

// At "Sans 16" the Class Specification is larger than the 1280 x 1024 screen. It opens within the
// work area, its client area scrolled (gtk_dialog_font_class_spec_sans16_open.png), and from its
// first field Tab goes round to Cancel, each control it reaches lying wholly in view on the
// screen; a click on Cancel, in view (gtk_dialog_font_class_spec_sans16_cancel.png), closes it.
TEST_F(GtkLargeFont, TheClassSpecificationFitsTheScreenAndTabBringsEveryControlIntoView)
{
    DesktopFont font("Sans 16");
    // The program's window is on the screen, framed by the window manager, before any dialog.
    ASSERT_TRUE(WaitUntil([] { return gtkwin::Settled(xvtp_task_win()); }));
    DVBchClsSpec cls;
    cls.SetNameString("Account", '\n');
    char changed = 0;
    const std::string dir = gtkprobe::ShotDir();
    struct Walk {
        int last = -1;
        std::string outside;   // the control the focus reached, outside the view at the last look
        std::vector<int> seen;
    } walk;
    auto dlg = [] { return gtkwin::FrontModal(); };
    // The part of the client area that the dialog shows: its scrolled view, else the area.
    auto view = ViewOf;
    const std::string closed = "Cancel to close the dialog";
    std::vector<gtkwin::Script::Step> steps{
        {"the dialog settled", [&] { return gtkwin::Settled(dlg()) && FocusedId(dlg()) != -1; },
         [&] {
             EXPECT_TRUE(WorkArea().Holds(Framed(dlg()))) << "the dialog at " << Framed(dlg())
                                                          << " is not within the work area " << WorkArea();
             const Box client = OnScreen(xvtp_gtk_area(dlg()));
             EXPECT_GT(client.right - client.left, view(dlg()).right - view(dlg()).left)
                 << "at this font the dialog is wider than the screen and scrolls";
             EXPECT_TRUE(gtkprobe::Shot(dir + "/gtk_dialog_font_class_spec_sans16_open.png"));
             walk.last = FocusedId(dlg());
             walk.seen.push_back(walk.last);
             gtkwin::SendKey("Tab");
         }},
        {"Tab to reach Cancel, each control in view",
         [&] {
             const int id = FocusedId(dlg());
             if (id == -1 || id == walk.last)
                 return false;
             // The view scrolls as the focus moves: the control is waited for in view (what it
             // showed at the last look is told should it never come).
             GtkWidget* w = xvtp_gtk_control(xvt_win_get_ctl(dlg(), id));
             if (GTK_IS_TREE_VIEW(w) || GTK_IS_TEXT_VIEW(w))
                 w = gtk_widget_get_parent(w);
             const Box at = OnScreen(w);
             if (!view(dlg()).Holds(at) || !WorkArea().Holds(at)) {
                 std::ostringstream out;
                 out << "control " << id << " at " << at << " is not in view " << view(dlg());
                 walk.outside = out.str();
                 return false;
             }
             walk.outside.clear();
             walk.last = id;
             walk.seen.push_back(id);
             if (id == 45 || walk.seen.size() > 60)
                 return true;
             gtkwin::SendKey("Tab");
             return false;
         },
         [&] {
             EXPECT_TRUE(gtkprobe::Shot(dir + "/gtk_dialog_font_class_spec_sans16_cancel.png"));
             EXPECT_TRUE(gtkwin::ClickWidget(xvtp_gtk_control(xvt_win_get_ctl(dlg(), 45))));
         }}};
    gtkwin::RunModalUntilClosed(new DVBchClsSpecDlg(&cls, false, &changed), std::move(steps), closed);
    EXPECT_TRUE(walk.outside.empty()) << walk.outside;
    ASSERT_FALSE(walk.seen.empty());
    EXPECT_EQ(walk.seen.back(), 45) << "Tab reached Cancel";
    EXPECT_GT(walk.seen.size(), 20u);
    EXPECT_EQ(changed, 0);
}

// A dialog too large for the work area opens at its top left, with the focused field in view: the
// Has Relation Specification at "Sans 16" in a work area of 1024 x 768 and at "Sans 20" on the
// whole 1280 x 1024 screen shows its labels "Name:", "Definition:" and "Cardinality:" whole, and
// the Name field that has the focus whole (gtk_dialog_font_has_relation_<case>.png). At "Sans 20"
// in a work area of 1024 x 768 the Name field is wider than what the view leaves beside its label:
// the dialog still opens at its top left, its labels whole and the start of the Name field in
// view (it opened scrolled fully across, the Name field whole and no label in view).
TEST_F(GtkLargeFont, TheHasRelationSpecificationOpensAtItsTopLeft)
{
    for (const Screen& c : {kScreens[0], kScreens[1], kSans20Small}) {
        SCOPED_TRACE(c.name);
        const bool nameWhole = std::string(c.name) != kSans20Small.name;
        const OnTheScreen screen(c);
        ASSERT_NO_FATAL_FAILURE(WaitForTheScreen(c));
        DVBchClsRelSpec has;
        has.SetKind(kRelHas);
        has.SetNameString("accounts", '\n');
        char changed = 0;
        auto dlg = [] { return gtkwin::FrontModal(); };
        auto shown = [&](int id) {
            GtkWidget* w = Outer(xvt_win_get_ctl(dlg(), id));
            return w != nullptr && gtk_widget_get_mapped(w) ? OnScreen(w) : Box{};
        };
        // The part of the client area that the dialog shows.
        auto view = [&] { return ViewOf(dlg()); };
        // The labels and the focused Name field (whole, or from its start where it is wider than
        // what the view leaves beside its label), waited for in view: the view moves as the dialog
        // is placed and its focus taken. What stood outside it at the last look, for a failure.
        bool whole = false;
        std::string outside;
        gtkwin::RunModalUntilClosed(
            new DVBchClsRelDlg(&has, false, &changed),
            {{"the dialog settled with the focus on its Name field, its labels and the field in view",
              [&] {
                  if (!gtkwin::Settled(dlg()) || FocusedId(dlg()) != DVBchClsRelDlg::kName)
                      return false;
                  std::ostringstream out;
                  for (int label : {3, 5, 12}) {
                      char text[64] = "";
                      xvt_vobj_get_title(xvt_win_get_ctl(dlg(), label), text, sizeof text);
                      if (!view().Holds(shown(label)))
                          out << "\"" << text << "\" at " << shown(label) << " ";
                  }
                  const Box name = shown(DVBchClsRelDlg::kName);
                  const Box start{name.left, name.top, name.left + 1, name.bottom};
                  if (!view().Holds(nameWhole ? name : start))
                      out << "the focused Name field at " << name << (nameWhole ? " (whole) " : " (from its start) ");
                  if (!out.str().empty())
                      out << "not in view " << view();
                  outside = out.str();
                  return outside.empty();
              },
              [&] {
                  whole = true;
                  const Box client = OnScreen(xvtp_gtk_area(dlg()));
                  EXPECT_GT(client.bottom - client.top, view().bottom - view().top)
                      << "at this font the dialog is higher than the work area and scrolls";
                  EXPECT_TRUE(gtkprobe::ShotSettled(gtkprobe::ShotDir() + "/gtk_dialog_font_has_relation_" + c.name +
                                                    ".png"));
                  gtkwin::SendKey("Escape");
              }}},
            "Escape to close the dialog");
        EXPECT_TRUE(whole) << outside;
        EXPECT_EQ(changed, 0);
    }
}

// What names a control of a dialog: the ids of the static texts (its label, its row's label, its
// column's title) and group boxes (their titles) that must show with it when it has the focus.
struct Naming {
    int control;
    std::vector<int> names;
};

// The relation dialogs' controls by their ids, each kind holding only some of them: Name, Definition,
// Has By and Pointer on the Has By row; the Source (10) and Target (11) columns of the table, whose
// rows are Cardinality (12), Roles (15), Keys (18), Constraints (21) and Access (24), with Friend and
// Static under each column; the Display frame's check boxes (27).
const std::vector<Naming> kRelationNames{
    {4, {3}},      {6, {5}},      {8, {7}},      {35, {7}},     {13, {12, 10}}, {14, {12, 11}}, {16, {15, 10}},
    {17, {15, 11}}, {19, {18, 10}}, {20, {18, 11}}, {22, {21, 10}}, {23, {21, 11}}, {25, {24, 10}}, {26, {24, 11}},
    {30, {10}},    {31, {10}},    {32, {11}},    {33, {11}},    {36, {27}},    {37, {27}},    {38, {27}}};

// The Class Specification's: Name, Responsibilities, the Attributes (10) and Operations (15) rows of
// buttons and their lists, the frames Export Control (22), Cardinality (25), Persistence (27) and
// Concurrency (30), and the labelled fields of the right-hand column.
const std::vector<Naming> kClassNames{
    {4, {3}},   {9, {8}},   {11, {10}}, {12, {10}}, {13, {10}}, {14, {10}}, {20, {10}}, {16, {15}}, {17, {15}},
    {18, {15}}, {19, {15}}, {21, {15}}, {23, {22}}, {24, {22}}, {46, {25}}, {26, {25}}, {28, {27}}, {29, {27}},
    {31, {30}}, {32, {30}}, {33, {30}}, {34, {30}}, {36, {35}}, {38, {37}}, {40, {39}}, {42, {41}}, {44, {43}}};

// "Sans 16" in a work area of 1024 x 768, and "Sans 20" on the whole 1280 x 1024 screen: the three
// relation dialogs with a table of end texts (Association, Has, Using) and the Class Specification
// scroll, but for the Association and Using Specifications at "Sans 20", which fit the screen
// whole. A round of Tab from the first field back to it, then a round of Shift+Tab, and at every
// stop the focused control shows whole in the view with the whole text of everything that names
// it: "Cardinality:" and "Target" with the Target cardinality, "Access:" and "Source" with the
// Source access reached back from the Target's, the frame's title "Cardinality" with the class's
// cardinality field.
// Screenshots gtk_dialog_focus_<dialog>_<control>[_back]_<screen>.png show some of these stops.
TEST_F(GtkLargeFont, EveryFocusedControlShowsWithWhatNamesItInBothDirections)
{
    const struct {
        const char* name;
        int kind;   // the relation's kind; -1: the Class Specification
        const std::vector<Naming>* names;
        std::vector<int> shots;   // the controls screenshot when they take the focus
        const char* fits;         // the screen on which it fits whole, if any
    } dialogs[] = {{"association", kRelAssociation, &kRelationNames, {26, 25}, "sans20"},
                   {"has", kRelHas, &kRelationNames, {17}, ""},
                   {"using", kRelUsing, &kRelationNames, {23}, "sans20"},
                   {"class", -1, &kClassNames, {26}, ""}};
    for (const Screen& sc : kScreens) {
        SCOPED_TRACE(sc.name);
        const OnTheScreen screen(sc);
        ASSERT_NO_FATAL_FAILURE(WaitForTheScreen(sc));
        for (const auto& c : dialogs) {
            SCOPED_TRACE(c.name);
            auto dlg = [] { return gtkwin::FrontModal(); };
            // The part of the client area that the dialog shows.
            auto view = [&] { return ViewOf(dlg()); };
            // What shows a control's name: a text's label, a group box's title.
            auto nameBox = [&](int id, std::string* text) {
                WINDOW ctl = xvt_win_get_ctl(dlg(), id);
                char title[128] = "";
                xvt_vobj_get_title(ctl, title, sizeof title);
                *text = title;
                GtkWidget* w = xvtp_gtk_control(ctl);
                if (w != nullptr && GTK_IS_FRAME(w))
                    w = gtk_frame_get_label_widget(GTK_FRAME(w));
                if (w == nullptr || !gtk_widget_get_mapped(w) || !GTK_IS_LABEL(w))
                    return Box{};
                // Its text, which may take less room than its box.
                const Box box = OnScreen(w);
                GtkAllocation a;
                gtk_widget_get_allocation(w, &a);
                int x = 0, y = 0;
                gtk_label_get_layout_offsets(GTK_LABEL(w), &x, &y);
                PangoRectangle logical;
                pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), nullptr, &logical);
                const int left = box.left + x - a.x + logical.x, top = box.top + y - a.y + logical.y;
                return Box{left, top, left + logical.width, top + logical.height};
            };
            struct Walk {
                int first = -1, last = -1, stops = 0;
                bool back = false;   // the Shift+Tab round
                std::vector<int> shot;
            } walk;
            // The stop the focus has reached, looked at once the dialog is settled: false while it
            // has not moved on.
            const auto stop = [&] {
                const int id = FocusedId(dlg());
                if (id == -1 || id == walk.last || !gtkwin::Settled(dlg()))
                    return false;
                walk.last = id;
                ++walk.stops;
                const std::string round = walk.back ? "Shift+Tab" : "Tab";
                const Box v = view();
                const Box at = OnScreen(Outer(xvt_win_get_ctl(dlg(), id)));
                EXPECT_TRUE(v.Holds(at)) << round << ": control " << id << " at " << at << " is not whole in view " << v;
                for (const Naming& n : *c.names) {
                    if (n.control != id)
                        continue;
                    for (int name : n.names) {
                        std::string text;
                        const Box b = nameBox(name, &text);
                        EXPECT_TRUE(v.Holds(b)) << round << ": \"" << text << "\" at " << b << " is not in view " << v
                                                << " with control " << id << " at " << at;
                    }
                }
                const std::string shot =
                    std::string(c.name) + "_" + std::to_string(id) + (walk.back ? "_back_" : "_") + sc.name;
                if (std::count(c.shots.begin(), c.shots.end(), id) &&
                    !std::count(walk.shot.begin(), walk.shot.end(), id + (walk.back ? 1000 : 0))) {
                    walk.shot.push_back(id + (walk.back ? 1000 : 0));
                    EXPECT_TRUE(gtkprobe::ShotSettled(gtkprobe::ShotDir() + "/gtk_dialog_focus_" + shot + ".png"));
                }
                return true;
            };
            std::vector<gtkwin::Script::Step> steps{
                {"the dialog settled with the focus on its first field",
                 [&] { return gtkwin::Settled(dlg()) && FocusedId(dlg()) != -1; },
                 [&] {
                     const Box client = OnScreen(xvtp_gtk_area(dlg()));
                     EXPECT_EQ(client.right - client.left > view().right - view().left ||
                                   client.bottom - client.top > view().bottom - view().top,
                               std::string(c.fits) != sc.name)
                         << "at this font the dialog scrolls unless it fits the work area whole";
                     walk.first = walk.last = FocusedId(dlg());
                     gtkwin::SendKey("Tab");
                 }},
                {"a round of Tab back to the first field, then one of Shift+Tab",
                 [&] {
                     if (!stop())
                         return false;
                     if (walk.last == walk.first && walk.back)
                         return true;
                     if (walk.last == walk.first)
                         walk.back = true;
                     if (walk.stops > 100)
                         return true;
                     gtkwin::SendKey(walk.back ? "shift+Tab" : "Tab");
                     return false;
                 },
                 [] { gtkwin::SendKey("Escape"); }}};
            if (c.kind < 0) {
                DVBchClsSpec cls;
                cls.SetNameString("Account", '\n');
                char changed = 0;
                gtkwin::RunModalUntilClosed(new DVBchClsSpecDlg(&cls, false, &changed), std::move(steps),
                                            "Escape to close the dialog", 5 * gtkprobe::kPatience);
            } else {
                DVBchClsRelSpec rel;
                rel.SetKind(uint8_t(c.kind));
                rel.SetNameString("accounts", '\n');
                char changed = 0;
                gtkwin::RunModalUntilClosed(new DVBchClsRelDlg(&rel, false, &changed), std::move(steps),
                                            "Escape to close the dialog", 5 * gtkprobe::kPatience);
            }
            EXPECT_TRUE(walk.back && walk.last == walk.first) << "the rounds came back to the first field";
            EXPECT_GE(walk.stops, 30) << "Tab stops in both rounds";
        }
    }
}

// At "Sans 20" in a work area of 1024 x 768 more dialogs are larger than the work area, and every
// one of them that scrolls opens at its start, its view at its top left, once the window manager
// has placed it and the screen has settled (eight of them opened scrolled across).
TEST_F(GtkLargeFont, EveryDialogThatScrollsOpensAtItsStart)
{
    const OnTheScreen screen(kSans20Small);
    ASSERT_NO_FATAL_FAILURE(WaitForTheScreen(kSans20Small));
    // Where dialog dlg's view stands in what it scrolls over ("" where it does not scroll).
    const auto scrolledTo = [](WINDOW dlg) -> std::string {
        GtkWidget* sw = ScrollerOf(dlg);
        if (sw == nullptr)
            return "";
        GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(sw));
        GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw));
        return std::to_string(int(gtk_adjustment_get_value(h) - gtk_adjustment_get_lower(h))) + "," +
               std::to_string(int(gtk_adjustment_get_value(v) - gtk_adjustment_get_lower(v)));
    };
    const std::string settled = gtkprobe::ShotDir() + "/gtk_dialog_start_settled.png";
    int scrolled = 0;
    for (int id = 8000; id < 8100; ++id) {
        const ResTemplate* t = ResFindTemplate(ResKind::Dialog, id);
        if (t == nullptr)
            continue;
        SCOPED_TRACE(testing::Message() << "dialog " << id << " \"" << t->title << "\"");
        WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, DialogHandler, nullptr);
        ASSERT_NE(dlg, NULL_WIN);
        ASSERT_TRUE(WaitUntil([dlg] { return gtkwin::Active(dlg) && gtkwin::Settled(dlg); }));
        EXPECT_TRUE(gtkprobe::ShotSettled(settled));
        if (!scrolledTo(dlg).empty()) {
            ++scrolled;
            EXPECT_EQ(scrolledTo(dlg), "0,0") << "the view stands away from the dialog's start";
        }
        xvt_vobj_destroy(dlg);
        xvtp_run_pending();
    }
    EXPECT_GE(scrolled, 4) << "dialogs that scroll at this font";
}

}  // namespace
