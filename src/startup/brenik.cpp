/*
 * Brenik's application object and its entry point. The constructor runs the product's start-up and
 * then fills in the toolkit configuration, version and document type range. The framework then
 * calls back into the object to make data sources, list project types, open project data and
 * recognise source files. NewDataSource and OpenPrjData follow one error pattern: while an error
 * is pending they do nothing, and any error raised while building is reported, cleared and turned
 * into a null or empty result. BrenikMain checks for a display before it makes the application and
 * runs it with the command line.
 */
#include "startup/brenik.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <new>

#include "foundation/error.h"
#include "framework/dvdir.h"
#include "platform/toolkit/driver.h"
#include "project/bchmodel.h"
#include "project/bchprj.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "startup/startup.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 0

namespace {

// GetProjectTypes hands out this array with a count of 1, so the count there must follow any entry
// added here.
const DVProjectType kProjectTypes[] = {{kPrjTypeBoochMethod, "Booch Method"}};

}  // namespace

DVBchApp::DVBchApp()
{
    // BrenikStartUp returns at once after its first run, so this call and the one in BrenikMain
    // register the classes only once between them.
    BrenikStartUp();
    XvtConfig.menu_bar_ID = 20127;
    XvtConfig.base_appl_name = "brenik";
    XvtConfig.appl_name = "Brenik";
    XvtConfig.taskwin_title = "Brenik";
    Version = "2.04";
    DocTypeFirstId = 21104;
    DocTypeLastId = 21105;
    UseConfig = 1;
    UseDataSources = 1;
}

long DVBchApp::OnCreate()
{
    ShowProjectList();
    return 0;
}

DVDataSource* DVBchApp::NewDataSource(const char* type, const char* name)
{
    // A pending error from an earlier step makes this return null without touching it, so that
    // error is not masked or cleared here.
    if (ErrorPending())
        return nullptr;
    if (type == nullptr || strcmp(type, "ORSA") != 0)
        return nullptr;
    // A null name becomes an empty one, so DVString is never built from null.
    DVDataSource* ds = new (std::nothrow) DVORSADataSource(DVString(name != nullptr ? name : ""));
    if (ds == nullptr)
        DV_FAIL(kErrOutOfMemory);
    // An error from the constructor or from the allocation check above is reported at high debug
    // level and cleared, and the half-made source is deleted. The caller sees only null.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        delete ds;
        return nullptr;
    }
    return ds;
}

bool DVBchApp::IsSourceFile(const char* name)
{
    static const char* const kKeys[] = {
        "HeaderFileExtension",      "BodyFileExtension",      "HeaderBackFileExtension",
        "BodyBackFileExtension",    "HeaderCleanFileExtension", "BodyCleanFileExtension",
        "HeaderTempFileExtension",  "BodyTempFileExtension",
    };
    // A null name, or one whose extension comes back null or empty, is never a source file.
    const char* ext = name != nullptr ? FileExtension(name) : nullptr;
    if (ext == nullptr || ext[0] == '\0')
        return false;
    for (const char* key : kKeys) {
        // Each key is read afresh on every call, so a changed extension takes effect at once.
        // strcasecmp makes an extension H match a configured h.
        DVString configured = GetCodeGenString(key);
        if (configured.CStr() != nullptr && strcasecmp(configured.CStr(), ext) == 0)
            return true;
    }
    return false;
}

const DVProjectType* DVBchApp::GetProjectTypes(int32_t* count)
{
    if (count != nullptr)
        *count = 1;
    return kProjectTypes;
}

RefCntObj DVBchApp::OpenPrjData(DVDataSource* dataSource, const RefCntObj& project)
{
    if (ErrorPending())
        return RefCntObj();
    RefCntObj result;
    // Both casts must succeed, the source must report the type ORSA and the project must be a
    // Booch project. Any other pairing leaves the result empty without raising an error.
    auto* orsa = dynamic_cast<DVORSADataSource*>(dataSource);
    auto* prj = dynamic_cast<DVPrjRecData*>(project.Get());
    if (orsa != nullptr && strcmp(orsa->GetTypeName(), "ORSA") == 0 && prj != nullptr &&
        prj->PrjType == kPrjTypeBoochMethod) {
        auto* data = new (std::nothrow) DVBchORSAPrj(orsa, project);
        if (data == nullptr)
            DV_FAIL(kErrOutOfMemory);
        else
            result = RefCntObj(data);
    }
    // As in NewDataSource, an error from the DVBchORSAPrj constructor or the allocation is
    // reported and cleared, and the handle is dropped.
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        result = RefCntObj();
    }
    return result;
}

int BrenikMain(int argc, char** argv)
{
    BrenikStartUp();
    // Without a display the application is never made. Exit code 2 keeps this case apart from the
    // out-of-memory exit 1.
    if (!xvtp_attended()) {
        fprintf(stderr,
                "Brenik needs a display to show its windows, and none is available.\n"
                "Run it on a desktop, or under a virtual display, for example: xvfb-run make run\n");
        return 2;
    }
    auto* app = new DVBchApp;
    if (app == nullptr) {
        fprintf(stderr, "Brenik: out of memory\n");
        return 1;
    }
    // The application object is deleted with the task window, when the run ends.
    app->Run(argc, argv);
    // Run's own outcome is not passed on: a run that returns exits with 0.
    return 0;
}
