#include "platform/toolkit/driver.h"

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
    void Printed(const char* path) override { log.push_back(std::string("printed ") + path); }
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

// The driver hears of a print job once its PDF file is complete, and only of a job that succeeded.
TEST_F(ToolkitTest, DriverIsToldOfAFinishedPrintFile)
{
    RecordingDriver d;
    xvtp_set_driver(&d);
    StartApp();
    d.log.clear();
    PRINT_RCD* rcd = xvt_print_create(nullptr);
    std::string path = testing::TempDir() + "driver_print.pdf";
    std::snprintf(rcd->output, sizeof rcd->output, "%s", path.c_str());

    auto printed = [&d] {
        std::vector<std::string> r;
        for (const std::string& e : d.log)
            if (e.rfind("printed ", 0) == 0)
                r.push_back(e);
        return r;
    };
    EXPECT_TRUE(xvt_print_start_thread(PrintOnePage, rcd));
    EXPECT_THAT(printed(), ElementsAre("printed " + path));
    // Told after the print window, and with it the file, was closed.
    EXPECT_EQ(d.log.back(), "printed " + path);
    std::ifstream in(path, std::ios::binary);
    std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);

    d.log.clear();
    rcd->hres = 0;   // no usable page: the job fails before it makes a file
    EXPECT_FALSE(xvt_print_start_thread(PrintOnePage, rcd));
    EXPECT_TRUE(printed().empty());
    xvt_print_destroy(rcd);
    std::remove(path.c_str());
    xvtp_set_driver(nullptr);
}
