// The draw document's Print and Print Setup: the page follows new paper once, a print run gives
// the drawing back to the canvas, and a print that cannot start is told to the user.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawcnvs.h"
#include "drawing/drawdoc.h"
#include "plt_fixture.h"
#include "platform/toolkit/drive.h"

namespace {

TEST_F(DrawTest, PageSetupTurnsThePageOnceAndPrintGivesTheDrawingBack)
{
    TestDrawDoc* d = NewDoc();
    ASSERT_NE(d->PrintRecord, nullptr);
    ASSERT_NE(d->GetDrawingSpec(), nullptr);
    Open(d);
    d->GetDrawingSpec()->SpAttr = 0;
    d->GetDrawingSpec()->PgWidth = 8;
    d->GetDrawingSpec()->PgHeight = 10;
    d->PrintRecord->paper_width = 612;    // letter
    d->PrintRecord->paper_height = 792;
    d->PrintRecord->orientation = 1;      // landscape: 11 by 8.5 inches
    const int32_t before = d->ChangeCount;
    d->PageSetupChanged();
    EXPECT_DOUBLE_EQ(d->GetDrawingSpec()->PgWidth, 10);
    EXPECT_DOUBLE_EQ(d->GetDrawingSpec()->PgHeight, 8);
    EXPECT_EQ(d->ChangeCount, before + 1);
    d->PageSetupChanged();
    EXPECT_EQ(d->ChangeCount, before + 1);

    std::string pdf = dir.File("drawing.pdf");
    responder.PushPath(pdf);
    xvtp_clear_questions();
    d->Print();
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].kind, XvtAskKind::Print);
    xvtp_clear_questions();
    EXPECT_FALSE(TempDir::Slurp(pdf).empty());
    EXPECT_EQ(d->GetDrawing()->GetWindow(), d->GetCanvas());

    d->PrintRecord->hres = 0;   // no page: the print window cannot be made
    d->Print();
    ASSERT_EQ(xvtp_questions().size(), 1u);
    EXPECT_EQ(xvtp_questions()[0].text, "Printing failed.");
    EXPECT_EQ(d->GetDrawing()->GetWindow(), d->GetCanvas());
    xvtp_clear_questions();
}

}  // namespace
