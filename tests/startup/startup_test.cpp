// The product's start-up: making the product's application object, as the program, the tools and
// the tests do, sets up the whole product, which nothing sets up before it (no static
// constructor): every subsystem's persistent classes are registered and every hook that a lower
// subsystem declares is filled in by the one above it.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/appcnsol.h"
#include "console/dvtxedit.h"
#include "console/evntpntr.h"
#include "diagrams/bchcat.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "drawing/pltitem.h"
#include "foundation/config.h"
#include "framework/evnthdlr.h"
#include "persistence/zzclass.h"
#include "platform/toolkit/drive.h"
#include "project/bchcls.h"
#include "project/bchmodel.h"
#include "repository/dbmngr.h"
#include "repository/lcldb.h"
#include "repository/prjrec.h"
#include "shapes/line.h"
#include "startup/brenik.h"

namespace {

// One persistent class of each subsystem.
const struct {
    const char* name;
    int index;
} kClasses[] = {
    {"DVEventHandler", DVEventHandler::ZZclassIndex()}, {"DVLclObjMngr", DVLclObjMngr::ZZclassIndex()},
    {"DVObjRecData", DVObjRecData::ZZclassIndex()},     {"DVBchClsSpec", DVBchClsSpec::ZZclassIndex()},
    {"DVLineShape", DVLineShape::ZZclassIndex()},       {"DVPaletteItem", DVPaletteItem::ZZclassIndex()},
    {"DVBchClsShp", DVBchClsShp::ZZclassIndex()},       {"DVBchClsRelSpec", DVBchClsRelSpec::ZZclassIndex()},
    {"DVBchCatSpec", DVBchCatSpec::ZZclassIndex()},     {"DVStringOnList", DVStringOnList::ZZclassIndex()},
};

// Each check that fails is said on stderr; the process ends with the number of failed checks.
int failed = 0;
void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "not set up: %s\n", what);
        ++failed;
    }
}

template <class T> bool MakesA(DVDocument* doc)
{
    const bool ok = dynamic_cast<T*>(doc) != nullptr;
    delete doc;
    return ok;
}

// Runs in a fresh process (the death test's), where nothing has set anything up yet.
void MakeTheApplicationAndCheck()
{
    xvtp_reset();
    for (const auto& c : kClasses)
        Check(ZZclassOpsOf(c.index) == nullptr, "(nothing is registered before the start-up)");
    auto* app = new DVBchApp;
    for (const auto& c : kClasses) {
        Check(ZZclassOpsOf(c.index) != nullptr, c.name);
        Check(ZZclassTable[c.index].template1 != nullptr, c.name);
    }
    Check(ZZstartedUp(), "the runtime's start-up");
    Check(MakesA<DVConsoleDoc>(app->NewConsole()), "the console");
    Check(MakesA<DVEditorDoc>(app->NewEditor()), "the text editor");
    Check(MakesA<DVEvntPntrDoc>(app->NewEvntPntrDoc()), "the event printer's configuration");
    Check(GetDBManager() != nullptr, "the data-source manager");
    // The code generator ends its lines as the text editor's File Type option says.
    gUserConfig.Clear();
    Check(strcmp(GetCodeGenLineEnd(), "\n") == 0, "the line end of the UNIX file type");
    gUserConfig.SetLong("Editor", "FileType", 1);
    Check(strcmp(GetCodeGenLineEnd(), "\r\n") == 0, "the line end of the MS-DOS file type");
    gUserConfig.SetLong("Editor", "FileType", 2);
    Check(strcmp(GetCodeGenLineEnd(), "\r") == 0, "the line end of the Mac file type");
    gUserConfig.Clear();
    delete app;
    exit(failed);
}

TEST(ProductStartUp, MakingTheApplicationObjectSetsUpTheWholeProduct)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeTheApplicationAndCheck(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
