#include "platform/toolkit/driver.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/toolkit/fixture.h"
#include "resources/menus.h"
#include "resources/templates.h"

using ::testing::ElementsAre;

namespace {

// Stands for a display: records what the core tells it and, when asked to wait, acts as the user
// by pressing OK in the modal dialog.
struct RecordingDriver : XvtDriver {
    std::vector<std::string> log;
    WINDOW modal = NULL_WIN;

    std::string Name(WINDOW w) { return std::to_string(xvt_vobj_get_type(w)); }
    void WindowCreated(WINDOW w) override { log.push_back("created " + Name(w)); }
    void WindowDestroyed(WINDOW w) override { log.push_back("destroyed " + Name(w)); }
    void WindowChanged(WINDOW) override {}
    void MenuChanged(WINDOW) override { log.push_back("menu"); }
    void RasterChanged(WINDOW, const RCT&) override {}
    void Beep() override { log.push_back("beep"); }
    bool takesPrint = true;
    std::string spooled;   // what the spool file held when the driver got it
    bool Printed(const char* path) override
    {
        log.push_back(std::string("printed ") + path);
        std::ifstream in(path, std::ios::binary);
        spooled.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return takesPrint;
    }
    bool WaitForInput(bool block) override
    {
        if (!block)
            return false;
        log.push_back("wait");
        for (WINDOW w : xvtp_windows())
            if (xvt_vobj_get_type(w) == WD_MODAL)
                return xvtp_click(xvt_win_get_ctl(w, 1));
        return false;
    }
};

}  // namespace

TEST_F(ToolkitTest, DriverIsToldOfChangesAndFeedsInput)
{
    ResMenuBar bar;
    bar.id = 7101;
    bar.menus = {ResSubmenu(1, "~File", {ResItem(2, "E~xit")})};
    ResAddMenuBar(bar);
    ResTemplate t;
    t.kind = ResKind::Dialog;
    t.id = 7102;
    t.controls = {ResCtl(ResCtlKind::PushButton, 1, "OK", 0, 0, 40, 12)};
    ResAddTemplate(t);

    RecordingDriver d;
    xvtp_set_driver(&d);
    StartApp();
    WINDOW doc = NewWin("doc", NULL_WIN, W_DOC, 7101);
    xvt_menu_set_item_enabled(doc, 2, FALSE);
    xvt_scr_beep();
    Probe* p = NewProbe("dlg");
    p->on = [](WINDOW w, EVENT* ep) {
        if (ep->type == E_CONTROL)
            xvt_vobj_destroy(w);
        return 0L;
    };
    xvt_dlg_create_res(WD_MODAL, 7102, EM_ALL, ProbeHandler, p);
    xvtp_set_driver(nullptr);

    EXPECT_THAT(d.log, ElementsAre("created 5", "created 1", "menu", "beep", "created 9",
                                   "created 100", "wait", "destroyed 100", "destroyed 9"));
    EXPECT_EQ(xvtp_beep_count(), 1);
}

namespace {

BOOLEAN PrintOnePage(void* data)
{
    auto* rcd = static_cast<PRINT_RCD*>(data);
    WINDOW win = xvt_print_create_win(rcd, "Job");
    if (win == NULL_WIN || !xvt_print_open_page(rcd))
        return FALSE;
    xvt_dwin_draw_text(win, 300, 300, "Printed page", -1);
    xvt_print_close_page(rcd);
    xvt_vobj_destroy(win);
    return TRUE;
}

}  // namespace

// Printing to a printer: the print dialog answers a spool file, which the driver gets to send once
// the run has completed it, and which is gone afterwards. A printer that refuses it fails the run;
// a run that fails before it hands nothing over.
TEST_F(ToolkitTest, DriverSendsTheSpoolFileOfAPrintToAPrinter)
{
    RecordingDriver d;
    xvtp_set_driver(&d);
    StartApp();
    d.log.clear();
    PRINT_RCD* rcd = xvt_print_create(nullptr);
    const std::string path = testing::TempDir() + "driver_spool.pdf";
    struct ToPrinter : XvtResponder {
        std::string spool;
        XvtAnswer Answer(const XvtQuestion& q) override
        {
            XvtAnswer a;
            if (q.kind == XvtAskKind::Print) {
                a.cancel = false;
                a.path = spool;
                a.spool = true;
            }
            return a;
        }
    } printer;
    printer.spool = path;
    xvtp_set_responder(&printer);

    auto printed = [&d] {
        std::vector<std::string> r;
        for (const std::string& e : d.log)
            if (e.rfind("printed ", 0) == 0)
                r.push_back(e);
        return r;
    };
    EXPECT_TRUE(xvt_print_start_thread(PrintOnePage, rcd));
    EXPECT_THAT(printed(), ElementsAre("printed " + path));
    // Handed over after the print window, and with it the file, was closed.
    EXPECT_EQ(d.log.back(), "printed " + path);
    EXPECT_EQ(d.spooled.rfind("%PDF", 0), 0u);
    EXPECT_NE(d.spooled.find("%%EOF"), std::string::npos);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the spool file stays behind";
    EXPECT_STREQ(rcd->output, "") << "a spool file is no file the dialog offers again";

    d.log.clear();
    d.takesPrint = false;
    EXPECT_FALSE(xvt_print_start_thread(PrintOnePage, rcd));
    EXPECT_EQ(printed().size(), 1u);
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    d.log.clear();
    rcd->hres = 0;   // no usable page: the job fails before it makes a file
    EXPECT_FALSE(xvt_print_start_thread(PrintOnePage, rcd));
    EXPECT_TRUE(printed().empty());
    xvt_print_destroy(rcd);
    xvtp_set_responder(nullptr);
    xvtp_set_driver(nullptr);
}
