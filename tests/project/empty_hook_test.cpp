// A hook that the Booch project owns and the diagrams fill in at the product's start-up says, when
// it is needed and empty, which hook it is and which start-up fills it in; this test program has
// no start-up, so the hook is empty here as in any program built without it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "project/bchprj.h"
#include "repository/orsadb.h"
#include "repository/prjrec.h"
#include "support/capture_console.h"

namespace {

TEST(EmptyHook, OpeningADiagramWithoutTheDiagramMakerNamesTheHookAndTheStartUpThatFillsIt)
{
    struct Case {
        int16_t type;
        const char* notDone;
    };
    for (const Case& c : {Case{kDocTypeClassDiagram, "no class diagram (type 30056) can be opened."},
                          Case{kDocTypeObjectDiagram, "no object diagram (type 30057) can be opened."}}) {
        gError.Clear();
        CaptureConsole console;
        DVBchDiagramMaker was = SetBchDiagramMaker(nullptr);
        auto* rec = new DVDocRecData;
        rec->DocType = c.type;
        RefCntObj record(rec);
        {
            // The project of a data source that is not open: making a document reads nothing.
            DVORSADataSource source(DVString("Src"));
            DVBchORSAPrj prj(&source, RefCntObj());
            gError.Clear();
            console.Clear();
            EXPECT_EQ(prj.CreateDoc(record, RefCntObj()), nullptr);
            EXPECT_EQ(SetBchDiagramMaker(was), nullptr);
            EXPECT_EQ(console.Text(),
                      std::string("The diagram maker (SetBchDiagramMaker) is empty: the diagrams' start-up "
                                  "(DiagramsStartUp) fills it in, at the product's start-up (BrenikStartUp); ") +
                          c.notDone + "\n");
            EXPECT_FALSE(ErrorPending());
        }
        gError.Clear();
    }
}

}  // namespace
