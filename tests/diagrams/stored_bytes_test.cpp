// The bytes that a category's store and a class diagram are saved with, after fixed edits of the
// sample made with the system's own code: they equal the files kept beside this test, so that what
// is stored changes only on purpose (a program of another version reads and writes these files).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bchdiag_fixture.h"
#include "diagrams/bchclsdg.h"
#include "diagrams/bchclsrl.h"
#include "diagrams/bchclssh.h"
#include "framework/dvdir.h"
#include "project/bchcls.h"
#include "repository/prjrec.h"
#include "support/kept_bytes.h"
#include "support/temp_dir.h"

namespace {

class StoredBytes : public BchDiagTest {
    TextsMeasuredAlike alike_;

protected:
    void Mouse(DVDrawCanvas* canvas, EVENT_TYPE type, const DVWPoint& p)
    {
        const PNT d = canvas->GetTransform().WorldToDev(p);
        xvtp_mouse(canvas->GetWindow(), type, d.h, d.v);
    }
    // Chooses a tool and drags with it from a to b (a click when they are equal).
    void Use(DVDrawCanvas* canvas, int16_t tool, const DVWPoint& a, const DVWPoint& b)
    {
        canvas->OnCommand(tool, 0, 0);
        Mouse(canvas, E_MOUSE_DOWN, a);
        Mouse(canvas, E_MOUSE_MOVE, b);
        Mouse(canvas, E_MOUSE_UP, b);
        xvtp_run_pending();
    }
    // The bytes of the project directory's file of an id.
    std::string FileOf(int32_t id) const
    {
        char name[32];
        return TempDir::Slurp(prjDir + "/" + MakeHexFileName("doc", static_cast<uint32_t>(id), name));
    }
};

// The sample category checked out, a class diagram added to it with two classes placed and named
// and an inheritance drawn between them, then a third class placed, and the category checked in:
// the store (the category's classes and relation) and the diagram (its shapes) as they are kept.
TEST_F(StoredBytes, ACategoryAndADiagramAfterFixedEditsAreSavedAsKept)
{
    auto* record = new DVDocRecData;
    RefCntObj keep(record);
    record->DocName = "The Bank";
    record->GrpId = kSampleCategoryId;
    record->DocType = kDocTypeClassDiagram;
    ASSERT_EQ(P().AddNewDoc(keep, NULL_WIN), 0);
    ASSERT_EQ(P().CheckOut(kSampleCategoryId), 0);
    auto* doc = dynamic_cast<DVBchClsDiagDoc*>(P().OpenDoc(record->GetObjId()));
    ASSERT_NE(doc, nullptr);
    DVDrawCanvas* canvas = doc->GetCanvas();
    ASSERT_NE(canvas, nullptr);

    const DVWPoint account(12000, 10000), savings(12000, 33000), bank(44000, 10000);
    const struct {
        DVWPoint at;
        const char* name;
    } classes[] = {{account, "Account"}, {savings, "Savings Account"}};
    for (const auto& c : classes) {
        const int32_t before = doc->Drawing->NumShapes;
        Use(canvas, kBchClassTool, c.at, c.at);
        DVShape* made = nullptr;
        for (int32_t i = before; i < doc->Drawing->NumShapes && made == nullptr; ++i)
            if (doc->Drawing->GetNth(i)->IsA(kClsBchClsShp))
                made = doc->Drawing->GetNth(i);
        ASSERT_NE(made, nullptr) << c.name;
        static_cast<DVBchClsShp*>(static_cast<DVFstPgonShape*>(made))->GetClass()->SetNameString(c.name, '\n');
    }
    Use(canvas, kBchInheritanceTool, savings, account);
    Use(canvas, kBchClassTool, bank, bank);
    ASSERT_EQ(P().CheckIn(kSampleCategoryId), 0);
    ASSERT_FALSE(ErrorPending());

    ExpectKeptBytes(FileOf(kSampleCategoryId), "tests/diagrams/stored/category.store");
    ExpectKeptBytes(FileOf(record->GetObjId()), "tests/diagrams/stored/bank.diagram");
}

}  // namespace
