#include "bch/brenik.h"

#include <cstdio>
#include <new>

#include "app/appl.h"
#include "platform/toolkit/driver.h"

namespace {

// The application of the program: it uses the configuration files and data sources, and offers
// the console and the text editor in File New.
class BrenikApp : public DVApp {
public:
    BrenikApp()
    {
        XvtConfig.base_appl_name = "brenik";
        XvtConfig.appl_name = "Brenik";
        XvtConfig.taskwin_title = "Brenik";
        DocTypeFirstId = 21104;
        DocTypeLastId = 21105;
        UseConfig = 1;
        UseDataSources = 1;
    }

    const char* GetDocVersion() override { return "1"; }
    const char* GetAppTag() override { return "DVBK"; }
};

}  // namespace

int BrenikMain(int argc, char** argv)
{
    if (!xvtp_attended()) {
        fprintf(stderr,
                "Brenik needs a display to show its windows, and none is available.\n"
                "Run it on a desktop, or under a virtual display, for example: xvfb-run make run\n");
        return 2;
    }
    auto* app = new BrenikApp;
    if (app == nullptr) {
        fprintf(stderr, "Brenik: out of memory\n");
        return 1;
    }
    // The application object is deleted with the task window, when the run ends.
    app->Run(argc, argv);
    return 0;
}
