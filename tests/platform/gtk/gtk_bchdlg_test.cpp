// The Booch specification dialogs as GTK shows them (run under xvfb-run): every control of each
// template gets room for its whole text and no two controls share pixels (a group frame only
// around its own controls). Screenshots go to the build directory (or BRENIK_SHOT_DIR) as
// gtk_dialog_<id>.png, and of some dialogs filled by the program as gtk_filled_<id>.png.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "diagrams/bchcat.h"
#include "diagrams/bchcatdg.h"
#include "diagrams/bchclsdl.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchreldg.h"
#include "diagrams/bchspcdg.h"
#include "gtk_window.h"
#include "platform/gtk/gtkdrv.h"
#include "platform/toolkit/drive.h"
#include "project/bchmodel.h"
#include "resources/templates.h"

namespace {

// Ignores every event and returns 0, so the dialog runs with no program logic and the test reads
// its widgets directly.
long DialogHandler(WINDOW, EVENT*) { return 0; }

// Polls cond until it holds, returning false once the monotonic clock passes the deadline from
// gtkprobe::Deadline(seconds). cond is checked first, so a condition already true returns at once
// without touching the event queues.
bool WaitUntil(const std::function<bool()>& cond, int seconds = gtkprobe::kPatience)
{
    const gint64 until = gtkprobe::Deadline(seconds);
    while (!cond()) {
        if (g_get_monotonic_time() > until)
            return false;
        // Each turn runs the xvt layer's pending events, then drains GTK's queue, then sleeps 2
        // ms, so work queued by either side is done before cond is checked again.
        xvt_app_process_pending_events();
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        g_usleep(2000);
    }
    return true;
}

// A control's template id and kind, with its allocation in the coordinates of the dialog's drawing
// area.
struct Box {
    int id;
    ResCtlKind kind;
    GdkRectangle r;
};

// Uses strict comparisons, so rectangles that only share an edge do not overlap: a at x=0 with
// width 10 and b at x=10 give 10 < 10, which is false.
bool Overlap(const GdkRectangle& a, const GdkRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Edges count as inside, so a rectangle equal to out is inside it.
bool Inside(const GdkRectangle& in, const GdkRectangle& out)
{
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}

TEST(GtkBoochDialogs, EveryControlFitsAndNoneOverlapAnother)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    const std::string dir = gtkprobe::ShotDir();

    // Each template id is created modeless, so the call returns and the test can measure the
    // dialog while it shows.
    for (int id : {8051, 8052, 8053, 8054, 8055, 8056, 8057, 8058, 8059, 8060, 8061, 8062, 8063, 8064, 8067}) {
        SCOPED_TRACE(testing::Message() << "dialog " << id);
        const ResTemplate* t = ResFindTemplate(ResKind::Dialog, id);
        ASSERT_NE(t, nullptr);
        WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, DialogHandler, nullptr);
        ASSERT_NE(dlg, NULL_WIN);
        GtkWidget* top = xvtp_gtk_toplevel(dlg);
        // Measuring waits until the toplevel exists, gtkwin::Settled reports the dialog settled,
        // and the template's last control is mapped.
        ASSERT_TRUE(WaitUntil([&] {
            GtkWidget* last = xvtp_gtk_control(xvt_win_get_ctl(dlg, t->controls.back().id));
            return top != nullptr && gtkwin::Settled(dlg) && last != nullptr && gtk_widget_get_mapped(last);
        }));
        std::vector<Box> boxes;
        for (const ResControl& c : t->controls) {
            GtkWidget* w = xvtp_gtk_control(xvt_win_get_ctl(dlg, c.id));
            ASSERT_NE(w, nullptr) << "control " << c.id;
            Box b{c.id, c.kind, {0, 0, 0, 0}};
            // Every box is translated to the origin of the dialog's drawing area, so all boxes
            // share one frame for the overlap checks below.
            gtk_widget_translate_coordinates(w, xvtp_gtk_area(dlg), 0, 0, &b.r.x, &b.r.y);
            b.r.width = gtk_widget_get_allocated_width(w);
            b.r.height = gtk_widget_get_allocated_height(w);
            // GTK grows a control that is too small for its text beyond its place: what it asked
            // for is more than its place in the template.
            int minW = 0, natW = 0, minH = 0, natH = 0;
            gtk_widget_get_preferred_width(w, &minW, &natW);
            gtk_widget_get_preferred_height(w, &minH, &natH);
            RCT r;
            xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, c.id), &r);
            // Edit and ListBox controls are exempt from the width check. Every other kind must
            // have a natural width no wider than its outer rectangle, and every kind must have a
            // minimum height that fits.
            if (c.kind != ResCtlKind::Edit && c.kind != ResCtlKind::ListBox) {
                EXPECT_LE(natW, r.right - r.left) << "control " << c.id << " \"" << c.text << "\" is cut off";
            }
            EXPECT_LE(minH, r.bottom - r.top) << "control " << c.id << " \"" << c.text << "\" is too low";
            // The allocation must also end within the drawing area's allocated width and height.
            EXPECT_LE(b.r.x + b.r.width, gtk_widget_get_allocated_width(xvtp_gtk_area(dlg))) << "control " << c.id;
            EXPECT_LE(b.r.y + b.r.height, gtk_widget_get_allocated_height(xvtp_gtk_area(dlg))) << "control " << c.id;
            boxes.push_back(b);
        }
        // Each unordered pair is compared once, since j starts after i.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                // When either control is a group box, two group boxes are never compared. A
                // control that touches a frame must lie wholly inside it, and one that stays clear
                // of the frame passes.
                if (a.kind == ResCtlKind::GroupBox || b.kind == ResCtlKind::GroupBox) {
                    const Box& g = a.kind == ResCtlKind::GroupBox ? a : b;
                    const Box& o = a.kind == ResCtlKind::GroupBox ? b : a;
                    if (o.kind != ResCtlKind::GroupBox && Overlap(g.r, o.r)) {
                        EXPECT_TRUE(Inside(o.r, g.r)) << "control " << o.id << " crosses the frame of " << g.id;
                    }
                    continue;
                }
                // Two ordinary controls may not share any pixel.
                EXPECT_FALSE(Overlap(a.r, b.r)) << "controls " << a.id << " and " << b.id << " overlap";
            }
        EXPECT_TRUE(xvtp_gtk_write_png(top, (dir + "/gtk_dialog_" + std::to_string(id) + ".png").c_str()));
        // The screenshot is taken before the dialog is destroyed. The pending work then runs so
        // each dialog is gone before the next is created.
        xvt_vobj_destroy(dlg);
        xvtp_run_pending();
    }
    // Resets the xvt layer before stopping GTK, at the end of the test.
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace

namespace {

// Runs a modal dialog; once GTK shows it, writes its screenshot and presses its Cancel button in
// GTK, as a user would.
void ShootModal(const std::function<void()>& run, int cancelId, const std::string& path)
{
    // This is the state the timeout callback reads. It is on the heap because it must outlive the
    // lambda's registration while run() blocks, and it is deleted only after the source is
    // removed.
    struct Pending {
        int cancelId;
        std::string path;
        gint64 until;
        bool pressed = false;
    };
    auto* p = new Pending{cancelId, path, gtkprobe::Deadline()};
    // Every 30 ms the callback looks at the front window. Once its Cancel control is mapped, it
    // writes the screenshot and then clicks Cancel, and pressed keeps this to a single press.
    guint source = g_timeout_add(30, [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        WINDOW dlg = xvtp_front_window();
        GtkWidget* top = dlg != NULL_WIN ? xvtp_gtk_toplevel(dlg) : nullptr;
        GtkWidget* cancel = dlg != NULL_WIN ? xvtp_gtk_control(xvt_win_get_ctl(dlg, p->cancelId)) : nullptr;
        if (!p->pressed && top != nullptr && cancel != nullptr && gtk_widget_get_mapped(cancel)) {
            EXPECT_TRUE(xvtp_gtk_write_png(top, p->path.c_str()));
            gtk_button_clicked(GTK_BUTTON(cancel));
            p->pressed = true;
        }
        if (!p->pressed && g_get_monotonic_time() < p->until)
            return G_SOURCE_CONTINUE;
        // If the deadline passes with no press, the callback records a failure and closes the
        // front window.
        if (!p->pressed) {
            ADD_FAILURE() << "no dialog came for " << p->path;
            xvtp_close(dlg);
        }
        // The source stays alive in every case and is removed by g_source_remove once run()
        // returns.
        return G_SOURCE_CONTINUE;
    }, p);
    // run() shows the modal dialog and returns when it ends, so the timeout above does its work
    // while run() is inside this call.
    run();
    g_source_remove(source);
    delete p;
}

TEST(GtkBoochDialogs, FilledAsTheProgramShowsThem)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    // Registers both groups of classes before the specifications and dialogs below are built.
    RegisterBchClsRelClasses();
    RegisterBchCatClasses();
    const std::string dir = gtkprobe::ShotDir();

    DVBchCatSpec cat;
    cat.SetNameString("Banking", '\n');
    cat.SetDef("Accounts, transfers and statements", '\n');
    cat.SetGlobal(1);
    cat.ExpId = 5;
    ShootModal([&] { (new DVBchCatSpecDlg(&cat, false, nullptr, nullptr))->Create(); }, DVBchCatSpecDlg::kCancel,
               dir + "/gtk_filled_8057.png");

    DVBchClsRelSpec rel;
    rel.SetNameString("holds", '\n');
    rel.SetDef("An account holds its entries\nin booking order", '\n');
    rel.SetSrcCard("1");
    rel.SetTrgCard("n");
    rel.SetTrgRoles("entries");
    rel.SetTrgAccess(2);
    rel.SetSpAttr((1u << 5) | (1u << 6) | (1u << 8));
    // The same relation is shown once per kind. The file name takes the dialog resource that
    // ResourceFor picks for that kind, so each kind's screenshot is kept apart.
    for (uint8_t kind : {kRelAssociation, kRelHas}) {
        rel.Kind = kind;
        ShootModal([&] { (new DVBchClsRelDlg(&rel, false, nullptr))->Create(); }, DVBchClsRelDlg::kCancel,
                   dir + "/gtk_filled_" + std::to_string(DVBchClsRelDlg::ResourceFor(kind)) + ".png");
    }
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace

namespace {

// The class dialogs as the program fills them: a class with members, one attribute, a constructor,
// the additional specifications, the extensions and an empty Attach Class list.
TEST(GtkBoochDialogs, ClassDialogsFilledAsTheProgramShowsThem)
{
    ASSERT_NO_FATAL_FAILURE(gtkwin::StartTask());
    RegisterBchClsRelClasses();
    const std::string dir = gtkprobe::ShotDir();

    DVBchClsSpec cls;
    cls.SetNameString("Savings\nAccount", '\n');
    cls.SetResp("Keeps the balance.\nPays interest monthly.", '\n');
    cls.SetCard("n");
    cls.SetHdrFile("savings");
    cls.SetBodyFile("savings");
    // attr and op are appended to cls, and the later dialogs receive these same objects, so each
    // dialog shows an attribute or operation that belongs to the shown class.
    auto* attr = new DVBchClsAttr;
    attr->SetName("balance");
    attr->SetClass("Money");
    attr->SetDefExpr("0");
    attr->SetDef("What the bank owes\nthe holder", '\n');
    attr->SetExpCtrl(2);
    attr->SetQual(kAttrConst);
    attr->SetUserImplementation("Money balance_;");
    attr->SetSpAttr(kAttrUserImpl);
    cls.Attributes.Append(attr);
    auto* op = new DVBchClsOp;
    op->SetQual(kOpConstructor);
    op->SetArgs("Money opening");
    cls.Operations.Append(op);
    auto* dep = new DVBchClsOp;
    dep->SetName("Deposit");
    dep->SetRetClass("bool");
    dep->SetArgs("Money amount");
    dep->SetQual(kOpVirtual | kOpConst);
    cls.Operations.Append(dep);

    ShootModal([&] { (new DVBchClsSpecDlg(&cls, false, nullptr))->Create(); }, DVBchClsSpecDlg::kCancel,
               dir + "/gtk_filled_8051.png");
    ShootModal([&] { (new DVBchClsAttrDlg(attr, false, nullptr))->Create(); }, DVBchClsAttrDlg::kCancel,
               dir + "/gtk_filled_8062.png");
    // The operation dialog receives both the operation and its owning class.
    ShootModal([&] { (new DVBchClsOpDlg(op, &cls, false, nullptr))->Create(); }, DVBchClsOpDlg::kCancel,
               dir + "/gtk_filled_8063.png");
    // flag and impl are the inputs the additional-specification dialog is opened with.
    uint8_t flag = 1;
    DVTextLine impl;
    impl.SetText("Money balance_;");
    ShootModal([&] { (new DVBchAddSpecDlg(&flag, &impl, false, nullptr))->Create(); }, DVBchAddSpecDlg::kCancel,
               dir + "/gtk_filled_8064.png");
    ShootModal([&] { (new DVBchSrcExtDlg)->Create(); }, DVBchSrcExtDlg::kCancel, dir + "/gtk_filled_8067.png");
    // chosen starts null, and after a Cancel on the empty Attach Class list it must still be null.
    DVBchClsSpec* chosen = nullptr;
    ShootModal([&] { (new DVBchAttachClsDlg(&chosen, RefCntObj(), RefCntObj()))->Create(); },
               DVBchAttachClsDlg::kCancel, dir + "/gtk_filled_8052.png");
    EXPECT_EQ(chosen, nullptr);
    xvtp_reset();
    xvtp_gtk_stop();
}

}  // namespace
