#include "drawing/drawcnvs_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cntstrm.h"
#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"
#include "framework/dialog.h"
#include "framework/persist_glue.h"
#include "shapes/absrect.h"
#include "shapes/shape_fixture.h"

namespace {

// A drawing document as far as the clipboard sees it: its type and its header.
class ClipDoc : public DVDocument {
public:
    const char* GetDocType() override { return "DVD"; }
};

// A shape that says it is a linked model element.
class LinkedBox : public TestBox {
public:
    using TestBox::TestBox;
    int IsA(int code) override { return code == 72 || TestBox::IsA(code); }
};

class ClipboardTest : public ShapeWindowTest {
protected:
    void SetUp() override
    {
        ShapeWindowTest::SetUp();
        xvtp_set_responder(&answers);
        DVSetCopyWarning(true);
        clipDoc.InitHeader("DVD");
        // Empty the clipboard.
        ASSERT_TRUE(xvt_cb_open(TRUE));
        char* m = xvt_cb_alloc(1);
        xvt_cb_put_data(CB_TEXT, nullptr, 1, nullptr);
        xvt_cb_free(m);
        xvt_cb_close();
    }
    void TearDown() override
    {
        drawing.DestroyAll();
        xvtp_set_responder(nullptr);
        DVSetCopyWarning(true);
        ShapeWindowTest::TearDown();
    }
    DVRectShape* Box(int32_t l, int32_t t, int32_t r, int32_t b, DVShapeCollection& into)
    {
        auto* s = new DVRectShape(DVWRect(l, t, r, b), nullptr);
        into.Add(s);
        return s;
    }
    // A copy as the document's deep copy makes it: the same shapes, the same selection.
    DVShapeCollection* CopyOfDrawing()
    {
        auto* copy = new DVShapeCollection;
        for (int32_t i = 0; i < drawing.NumShapes; ++i) {
            DVShape* s = drawing.GetNth(i);
            DVWRect b;
            s->GetBounds(b);
            DVShape* c = Box(b.left, b.top, b.right, b.bottom, *copy);
            if (s->Selected != 0)
                copy->Select(c, nullptr);
        }
        return copy;
    }
    int Copy()
    {
        return DVCopySelection(CopyOfDrawing(), view, [this](DVShapeCollection* c) {
            DVPutClipPicture(view, c);
            return DVPutClipData(&clipDoc, c);
        });
    }
    std::vector<char> ClipData()
    {
        std::vector<char> out;
        if (!xvt_cb_open(FALSE))
            return out;
        long size = 0;
        if (char* d = xvt_cb_get_data(CB_APPL, kDrawClipFormat, &size))
            out.assign(d, d + size);
        xvt_cb_close();
        return out;
    }
    DVShapeCollection* Read(std::vector<char> bytes)
    {
        return DVReadClipData(&clipDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    static std::vector<char> Bytes(DVStreamHeader* h, DVShapeCollection* c)
    {
        DVMemStream m;
        EXPECT_EQ(DVWriteClipData(m, h, c), 0);
        return std::vector<char>(m.GetBuffer(), m.GetBuffer() + m.GetSize());
    }

    XvtScriptedResponder answers;
    ClipDoc clipDoc;
    DVShapeCollection drawing;
};

// The data is the header and the image, exactly as long as the counting stream counts; the copy
// starts at (0, 0) and reads back as the same shapes; a picture comes beside it.
TEST_F(ClipboardTest, CopyPutsHeaderAndImageOfTheSelectionAtTheOrigin)
{
    DVShape* a = Box(50000, 60000, 70000, 80000, drawing);
    Box(10000, 10000, 20000, 20000, drawing);
    DVShape* c = Box(60000, 90000, 65000, 100000, drawing);
    drawing.Select(a, nullptr);
    drawing.Select(c, nullptr);
    ASSERT_EQ(Copy(), 1);
    EXPECT_EQ(answers.Remaining(), 0u);
    std::vector<char> data = ClipData();
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(xvt_cb_open(FALSE));
    EXPECT_TRUE(xvt_cb_has_format(CB_PICT, nullptr));
    xvt_cb_close();

    DVShapeCollection* pasted = Read(data);
    ASSERT_NE(pasted, nullptr) << gError.GetCode();
    ASSERT_EQ(pasted->NumShapes, 2);
    DVWRect inv;
    pasted->GetInvalidRect(inv, view);
    EXPECT_EQ(inv.left, 0);
    EXPECT_EQ(inv.top, 0);
    DVCountingStream counter;
    DVWriteClipData(counter, clipDoc.GetStreamHeader(), pasted);
    EXPECT_EQ(counter.GetSize(), int32_t(data.size()));
    EXPECT_EQ(Bytes(clipDoc.GetStreamHeader(), pasted), data);
    DVDestroyCollection(pasted);
}

// A document without a header copies with one made as a save would make it, and stays without.
TEST_F(ClipboardTest, DocumentWithoutHeaderCopiesWithAFreshOne)
{
    ClipDoc bare;
    drawing.Select(Box(0, 0, 1000, 1000, drawing), nullptr);
    ASSERT_EQ(DVCopySelection(CopyOfDrawing(), view, [&](DVShapeCollection* c) { return DVPutClipData(&bare, c); }), 1);
    EXPECT_EQ(bare.GetStreamHeader(), nullptr);
    EXPECT_EQ(bare.ChangeCount, 0);
    std::vector<char> data = ClipData();
    DVShapeCollection* pasted = DVReadClipData(&bare, data.data(), int64_t(data.size()));
    ASSERT_NE(pasted, nullptr);
    DVDestroyCollection(pasted);
}

// What the copy warning answers decides whether the copy goes ahead; Don't Warn silences it for
// the rest of the run. A copy that leaves nothing still counts as done.
TEST_F(ClipboardTest, CopyWarningAnswers)
{
    // A parent selected without its child: the child is left behind.
    DVShape* parent = Box(0, 0, 10000, 10000, drawing);
    drawing.Select(parent, nullptr);
    struct Case {
        ASK_RESPONSE answer;
        int result;
        bool warnAfter;
    } cases[] = {{kCopyWarnCancel, 0, true}, {kCopyWarnOK, 1, true}, {kCopyWarnDontWarn, 1, false}};
    for (const Case& c : cases) {
        answers.PushButton(c.answer);
        // The loss flag comes from the tree walk: a marked child under an unmarked parent.
        auto* copy = new DVShapeCollection;
        DVShape* p = Box(0, 0, 10000, 10000, *copy);
        DVShape* child = Box(1000, 1000, 2000, 2000, *copy);
        p->AddChild(child);
        copy->Select(child, nullptr);
        int r = DVCopySelection(copy, view, [&](DVShapeCollection* s) { return DVPutClipData(&clipDoc, s); });
        EXPECT_EQ(r, c.result) << c.answer;
        EXPECT_EQ(answers.Remaining(), 0u);
        EXPECT_EQ(DVCopyWarningOn(), c.warnAfter);
        EXPECT_TRUE(ClipData().empty()) << "nothing was left to copy";
    }
    // Off: no question at all.
    auto* copy = new DVShapeCollection;
    DVShape* p = Box(0, 0, 10000, 10000, *copy);
    DVShape* child = Box(1000, 1000, 2000, 2000, *copy);
    p->AddChild(child);
    copy->Select(child, nullptr);
    EXPECT_EQ(DVCopySelection(copy, view, [&](DVShapeCollection* s) { return DVPutClipData(&clipDoc, s); }), 1);
}

// A clipboard that cannot be opened or refuses the data fails the copy, so that Cut keeps its
// shapes; the clipboard keeps what it held.
TEST_F(ClipboardTest, CopyThatReachesNoClipboardFails)
{
    drawing.Select(Box(0, 0, 1000, 1000, drawing), nullptr);
    ASSERT_TRUE(xvt_cb_open(FALSE));   // held open elsewhere
    EXPECT_EQ(Copy(), 0);
    xvt_cb_close();
    EXPECT_EQ(DVCopySelection(CopyOfDrawing(), view, [](DVShapeCollection*) {
                  DVSetCodeAt(kErrWindowSystem, __LINE__, __FILE__);
                  return int32_t(kErrWindowSystem);
              }),
              0);
    EXPECT_FALSE(ErrorPending());
    EXPECT_TRUE(ClipData().empty());
}

// Data that is cut short, damaged, of another document type, of another root or holding linked
// elements is refused with 20004 and pastes nothing.
TEST_F(ClipboardTest, PasteRefusesDataItCannotTrust)
{
    DVShapeCollection good;
    Box(0, 0, 1000, 1000, good);
    std::vector<char> data = Bytes(clipDoc.GetStreamHeader(), &good);

    DVStreamHeader foreign;
    foreign.SetDocTypeStr("Booch Class Diagram");
    foreign.SetDocTypeVersNum(clipDoc.GetStreamHeader()->DocTypeVersNum);
    DVShapeCollection linked;
    linked.Add(new LinkedBox(0, 0, 10, 10));
    DVMemStream notACollection;
    {
        clipDoc.GetStreamHeader()->Write(notACollection);
        DVDrawingSpec spec;
        void* roots[1] = {&spec};
        const char* names[1] = {"DVDrawingSpec"};
        WriteObjectImage(0, kImageMediumStream, 1, &notACollection, 1, roots, names);
    }
    // Data whose links were damaged: a shape that names another collection as its owner, and a
    // ring whose back link skips a shape. Destroying what such data reads as would leave objects
    // behind or walk a broken ring.
    DVShapeCollection pair;
    DVShape* first = Box(0, 0, 10, 10, pair);
    DVShape* second = Box(20, 0, 30, 10, pair);
    DVShapeCollection elsewhere;
    second->aZZpDVShapeCollectionOrg = &elsewhere;
    std::vector<char> strayOwner = Bytes(clipDoc.GetStreamHeader(), &pair);
    second->aZZpDVShapeCollectionOrg = &pair;
    DVShape* back0 = first->aZZbDVShapeCollectionOrg;
    first->aZZbDVShapeCollectionOrg = first;
    std::vector<char> brokenRing = Bytes(clipDoc.GetStreamHeader(), &pair);
    first->aZZbDVShapeCollectionOrg = back0;

    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<char>(data.begin(), data.begin() + 40)},
        {"cut short", std::vector<char>(data.begin(), data.end() - 3)},
        {"damaged magic", data},
        {"foreign type", Bytes(&foreign, &good)},
        {"another root", std::vector<char>(notACollection.GetBuffer(), notACollection.GetBuffer() + notACollection.GetSize())},
        {"stray owner", strayOwner},
        {"broken ring", brokenRing},
    };
    cases[3].bytes[3] ^= 0x40;
    for (Case& c : cases) {
        gError.Clear();
        EXPECT_EQ(Read(c.bytes), nullptr) << c.what;
        EXPECT_EQ(gError.GetCode(), kErrIO) << c.what;
    }
    gError.Clear();
    EXPECT_TRUE(DVHasLinkedElements(&linked));
    EXPECT_FALSE(DVHasLinkedElements(&good));
    DVShapeCollection* back = Read(data);
    ASSERT_NE(back, nullptr);
    DVDestroyCollection(back);
    linked.DestroyAll();
    good.DestroyAll();
    pair.DestroyAll();
}

// The pasted group lands centred in the visible area, again at the same spot when pasted twice.
TEST_F(ClipboardTest, PastedShapesAreCentredInTheView)
{
    drawing.Select(Box(50000, 50000, 60000, 70000, drawing), nullptr);
    ASSERT_EQ(Copy(), 1);
    std::vector<char> data = ClipData();
    DVWRect v = view->GetWorldRect();
    for (int i = 0; i < 2; ++i) {
        DVShapeCollection* pasted = Read(data);
        ASSERT_NE(pasted, nullptr);
        DVCentrePasted(pasted, view);
        DVWRect b;
        pasted->GetViewBounds(b, view);
        EXPECT_LE(std::abs((b.left + b.right) - (v.left + v.right)), 1);
        EXPECT_LE(std::abs((b.top + b.bottom) - (v.top + v.bottom)), 1);
        DVDestroyCollection(pasted);
    }
}

}  // namespace
