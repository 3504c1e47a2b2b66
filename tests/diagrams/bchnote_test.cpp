// Notes and compartments on a headless canvas: where a new one attaches, the note's outline and
// attachment line, the compartment's place under its owner's name label, typing and object images.
#include "diagrams/bchclssh.h"
#include "diagrams/bchcomp.h"
#include "diagrams/bchnote.h"
#include "diagrams/bchobj.h"

#include <cstdio>
#include <memory>
#include <string>

#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "shapes/cmd_fixture.h"
#include "shapes/shpcmds.h"
#include "shapes/shpfnctr.h"
#include "support/capture_console.h"

namespace {

// A rectangle standing in for a class, category or object (IsA answers the given class index),
// with a name label when asked.
class Element : public CountedRect {
public:
    using CountedRect::CountedRect;
    // These hide any class-specific operator new and delete declared in a base, so each Element
    // comes from the global heap and is freed there.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    Element(const DVWRect& r, int code) : CountedRect(r), code(code) {}
    // A nonzero code makes the element answer that class index as well as whatever CountedRect
    // answers; with code 0 it adds nothing and stays a plain rectangle, which is why the code-0
    // case below takes no compartment.
    int IsA(int c) override { return (code != 0 && c == code) || CountedRect::IsA(c); }
    int code = 0;
};

class NotesAndCompartments : public CommandTest {
protected:
    // The note and compartment classes are registered before any test creates, clones or reads
    // them back, and the shape list gets the document that typing and the read-only checks
    // consult.
    void SetUp() override
    {
        CommandTest::SetUp();
        RegisterBchNoteClasses();
        RegisterBchCompartmentClasses();
        shapes->SetDocument(doc);
    }
    // The label sits 1000 right of and 1500 below the element's top-left, as on the real owners.
    // It is added to the list and made a child so that FindChild(kShapeTagLabel) finds it and a
    // compartment can be placed under it.
    Element* NewElement(const DVWRect& r, int code, const char* name)
    {
        auto* e = Add(new Element(r, code));
        if (name != nullptr) {
            auto* label = new DVLabel(DVWPoint(r.left + 1000, r.top + 1500), DVWPoint(r.right, r.bottom), nullptr);
            label->Tag = kShapeTagLabel;
            label->SetText(name, '\n');
            label->SetJustify(0);   // growing to the right from its anchor
            label->SetLocation(DVWPoint(r.left + 1000, r.top + 1500));
            label->UpdateLayout(view);
            Add(label);
            e->AddChild(label);
        }
        return e;
    }
    // A compartment dragged out from the corner to the opposite corner and created, as the tool does.
    DVBchCompartment* NewCompartment(const DVWPoint& a, const DVWPoint& b, const char* text)
    {
        // A refusal comes only from IsCreateSizeValid: CanCreate is expected to answer 1 at any
        // point, even on empty canvas. A refused compartment is deleted without ever being added,
        // so NumShapes stays as it was.
        auto* c = new DVBchCompartment;
        c->SetText(text, '\n');
        c->SetBounds(a, b);
        c->UpdateLocation();
        EXPECT_EQ(c->CanCreate(view, shapes, a), 1);
        if (!c->IsCreateSizeValid(view, shapes)) {
            delete c;
            return nullptr;
        }
        return Add(c);
    }
    // The note and each of its children go into the list so they are drawn and can be hit. The
    // size check is expected to accept every place; the owner the tests check is set by the time
    // it returns.
    DVBchNoteShp* NewNote(const DVWPoint& at)
    {
        auto* n = new DVBchNoteShp(at);
        Add(n);
        for (DVShape* c = n->GetFirstChild(); c != nullptr; c = n->GetNextChild(c))
            Add(c);
        EXPECT_EQ(n->IsCreateSizeValid(view, shapes), 1);
        return n;
    }
    static std::string Text(DVTextShape* t)
    {
        // A null text becomes an empty string, so callers compare without a null check.
        std::unique_ptr<char[]> s(t->Txt.GetText('\n'));
        return s ? s.get() : "";
    }
    // The world point lies on the border of the shape's box: inside it, but not well inside.
    static bool OnBorder(DVShape* s, const DVWPoint& p)
    {
        // With a box from 0 to 10000 each way: (10001, 5000) passes the 2-unit slack; (5000, 5000)
        // is more than 60 inside every edge, so it is deep and fails; (30, 5000) is within 60 of
        // the left edge and counts as on the border.
        DVWRect b;
        s->GetBounds(b);
        const int32_t slack = 2, inset = 60;
        const bool in = p.h >= b.left - slack && p.h <= b.right + slack && p.v >= b.top - slack &&
                        p.v <= b.bottom + slack;
        const bool deep = p.h > b.left + inset && p.h < b.right - inset && p.v > b.top + inset &&
                          p.v < b.bottom - inset;
        return in && !deep;
    }
};

TEST_F(NotesAndCompartments, NoteOutlineAndLabelScaleWithTheNote)
{
    auto* note = new DVBchNoteShp(DVWPoint(20000, 10000));
    DVBchNoteShp& n = *note;
    // A note dropped at a point is 10000 wide and 5000 tall, centred on it: (20000, 10000) gives
    // 15000..25000 by 7500..12500.
    EXPECT_EQ(n.MathRect, DVWRect(15000, 7500, 25000, 12500));
    DVWPoint loc;
    n.GetLocation(loc);
    EXPECT_EQ(loc, DVWPoint(20000, 10000));
    auto* label = static_cast<DVTextShape*>(n.FindChild(kShapeTagLabel));
    ASSERT_NE(label, nullptr);
    // The label starts 1000 in from the note's left edge and fills the rest of the box.
    EXPECT_EQ(label->MathRect, DVWRect(16000, 7500, 25000, 12500));
    EXPECT_EQ(label->IsSelectable(), 0);
    EXPECT_EQ(n.IsDragCreated(), 0);
    EXPECT_EQ(n.KeepsAspect(), 0);

    // The ten points are used straight; a tall narrow note keeps its fold at the lower left.
    n.SetBounds(DVWPoint(0, 0), DVWPoint(2000, 20000));
    int count = 0;
    std::unique_ptr<DVWPoint[]> pts(n.GetScaledOutline(count));
    ASSERT_EQ(count, 10);
    // In this 2000 by 20000 box the fold corner is at (200, 16000): 200 is a tenth of the width
    // and a fifth of the height lies below 16000. The last point returns to the first to close the
    // outline.
    const DVWPoint want[] = {{200, 20000}, {200, 16000}, {0, 16000}, {0, 0},        {2000, 0},
                             {2000, 20000}, {200, 20000}, {200, 16000}, {0, 16000}, {200, 20000}};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pts[i], want[i]) << i;

    // A clone has its own label and no attachment line.
    n.Origin = DVWPoint(1, 2);
    n.End = DVWPoint(3, 4);
    auto* c = static_cast<DVBchNoteShp*>(n.Clone());
    EXPECT_EQ(c->MathRect, n.MathRect);
    EXPECT_EQ(c->Origin, DVWPoint());
    EXPECT_EQ(c->End, DVWPoint());
    DVShape* cl = c->FindChild(kShapeTagLabel);
    ASSERT_NE(cl, nullptr);
    EXPECT_NE(cl, label);
    // ApplyTreePost destroys the children before their parent; neither note was added to the list,
    // so the test frees both itself.
    DVDestroyShapeFunctor destroy;
    c->ApplyTreePost(destroy);
    note->ApplyTreePost(destroy);
}

TEST_F(NotesAndCompartments, NotesAttachAtCreationOnlyAndTheirLineFollows)
{
    auto* cls = NewElement(R(20, 20, 160, 100), 74, nullptr);
    auto* line = Add(new DVLineShape(P(20, 300), P(300, 300), nullptr));

    // On empty canvas: alone, no line; moved onto the class later it stays alone.
    DVBchNoteShp* alone = NewNote(P(300, 150));
    // Attachment is decided only when a note is created: a later Dropped onto the class leaves the
    // parent null.
    EXPECT_EQ(alone->GetParent(), nullptr);
    DVWPoint c;
    cls->GetCenter(c, view);
    DVWPoint l;
    alone->GetLocation(l);
    alone->MoveTreeBy(DVWPoint(c.h - l.h, c.v - l.v));
    alone->Dropped(view, shapes);
    EXPECT_EQ(alone->GetParent(), nullptr);
    alone->MoveTreeBy(DVWPoint(l.h - c.h, l.v - c.v));

    // Over a class, a relation line or another note: attached, whatever the owner is.
    DVBchNoteShp* onClass = NewNote(P(40, 40));
    EXPECT_EQ(onClass->GetParent(), cls);
    DVBchNoteShp* onLine = NewNote(P(150, 300));
    EXPECT_EQ(onLine->GetParent(), line);
    // P(310, 152) lies inside the note placed at P(300, 150), so the new note takes that note as
    // owner.
    DVBchNoteShp* onNote = NewNote(P(310, 152));
    EXPECT_EQ(onNote->GetParent(), alone);

    // Dragged far away, the note keeps its owner and the line runs between the two borders.
    for (const DVWPoint& by : {P(200, 400) - P(0, 0), P(0, 0) - P(100, 150)}) {
        // The first offset moves the note far down and right, the second back up and left; after
        // each, the line's Origin is on the note's border and its End on the owner's.
        onClass->MoveTreeBy(by);
        onClass->Dropped(view, shapes);
        EXPECT_EQ(onClass->GetParent(), cls);
        EXPECT_TRUE(OnBorder(onClass, onClass->Origin));
        EXPECT_TRUE(OnBorder(cls, onClass->End));
        DVWRect inv;
        // The invalid rectangle covers both ends of the line so that a redraw erases the old line
        // too.
        onClass->GetInvalidRect(inv, view);
        EXPECT_TRUE(inv.Contains(onClass->Origin) && inv.Contains(onClass->End));
    }
    // A resize places the line again.
    const DVWPoint before = onClass->Origin;
    onClass->ResizeTo(onClass->MathRect.TopLeft(), onClass->MathRect.TopLeft() + DVWPoint(4000, 30000));
    EXPECT_NE(onClass->Origin, before);
    EXPECT_TRUE(OnBorder(onClass, onClass->Origin));
    // Moving the owner with its tree moves the line along.
    const DVWPoint o = onClass->Origin, e = onClass->End;
    // Moving the owner with its tree carries the note as a child, and both line ends shift by the
    // same offset.
    cls->MoveTreeBy(DVWPoint(1000, 500));
    EXPECT_EQ(onClass->Origin, o + DVWPoint(1000, 500));
    EXPECT_EQ(onClass->End, e + DVWPoint(1000, 500));

    // The dashed line is drawn: some pixels on it are dark, and not all of them.
    FullRedraw();
    XvtPixels px = Raster();
    const RCT a = view->GetTransform().WorldToDev(DVWRect(onClass->Origin, onClass->Origin));
    const RCT b = view->GetTransform().WorldToDev(DVWRect(onClass->End, onClass->End));
    int dark = 0, all = 0;
    // Only the middle 90% of the segment is sampled, in device coordinates, so the borders at its
    // ends are not counted.
    for (int i = 5; i < 95; ++i) {
        const int x = a.left + (b.left - a.left) * i / 100, y = a.top + (b.top - a.top) * i / 100;
        ++all;
        // The top byte is masked off; any pixel that is not pure white counts as dark.
        dark += (px.At(x, y) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
    }
    // A dashed line lies between the two bounds: more than a fifth dark, fewer than nine tenths.
    EXPECT_GT(dark, all / 5);
    EXPECT_LT(dark, all * 9 / 10);
}

TEST_F(NotesAndCompartments, ANoteIsTypedIntoUnlessReadOnly)
{
    DVBchNoteShp* n = NewNote(P(200, 200));
    const DVWPoint onText = P(200, 200);   // the note's centre, on its text
    // 300 right of and 4800 below the top-left of a 5000-tall note lies in the fold, where a click
    // starts no typing.
    const DVWPoint onFold = n->MathRect.TopLeft() + DVWPoint(300, 4800);
    std::unique_ptr<DVCommand> typing(n->ClickSelected(view, onText, shapes));
    ASSERT_NE(dynamic_cast<DVTypingCommand*>(typing.get()), nullptr);
    EXPECT_EQ(n->ClickSelected(view, onFold, shapes), nullptr);
    doc->ReadOnly = 1;
    EXPECT_EQ(n->ClickSelected(view, onText, shapes), nullptr);
    EXPECT_EQ(n->NewTypingCommand(view, shapes), nullptr);
    doc->ReadOnly = 0;
    shapes->SetDocument(nullptr);
    // Without a document no typing starts either, even when the document would not be read-only.
    EXPECT_EQ(n->ClickSelected(view, onText, shapes), nullptr);
}

TEST_F(NotesAndCompartments, CompartmentsTakeOnlyFreeClassesCategoriesAndObjects)
{
    struct Case {
        int code;
        bool withCompartment;
        bool attaches;
    };
    // Only codes 74, 70 and 69 take a compartment, and an owner that already has one refuses a
    // second.
    const Case cases[] = {{74, false, true}, {70, false, true}, {69, false, true},
                          {74, true, false}, {0, false, false}, {68, false, false}};
    // Owners are 50 wide and placed 60 apart, so no two overlap.
    int x = 10;
    for (const Case& k : cases) {
        auto* owner = NewElement(R(x, 10, x + 50, 60), k.code, "N");
        if (k.withCompartment) {
            auto* first = NewCompartment(P(x + 5, 15), P(x + 40, 30), "a");
            ASSERT_NE(first, nullptr);
        }
        const int before = shapes->NumShapes;
        DVBchCompartment* c = NewCompartment(P(x + 10, 20), P(x + 30, 30), "b");
        EXPECT_EQ(c != nullptr, k.attaches) << k.code;
        if (c != nullptr)
            EXPECT_EQ(c->GetParent(), owner);
        else
            EXPECT_EQ(shapes->NumShapes, before);
        x += 60;
    }
    // Empty canvas, a note, a line.
    DVBchNoteShp* note = NewNote(P(200, 400));
    Add(new DVLineShape(P(20, 500), P(300, 500), nullptr));
    for (const DVWPoint& p : {P(300, 300), note->MathRect.TopLeft() + DVWPoint(2000, 1000), P(100, 500)})
        EXPECT_EQ(NewCompartment(p, p + DVWPoint(5000, 3000), "c"), nullptr);

    // The top-left corner decides, not the centre.
    auto* cls = NewElement(R(10, 200, 60, 260), 74, "K");
    // The compartment starts at P(55, 255), just inside the element's bottom-right corner, and
    // reaches far beyond it; its top-left still makes it a child.
    DVBchCompartment* wide = NewCompartment(P(55, 255), P(300, 330), "wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetParent(), cls);
    // A hit on it is a hit on its owner.
    EXPECT_EQ(shapes->FindShape(view, wide->MathRect.Center()), cls);
}

TEST_F(NotesAndCompartments, ACompartmentStaysCentredUnderTheNameLabel)
{
    auto* cls = NewElement(R(10, 10, 200, 100), 74, "Name");
    auto* label = static_cast<DVTextShape*>(cls->FindChild(kShapeTagLabel));
    DVBchCompartment* c = NewCompartment(P(20, 50), P(40, 60), "x\ny");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ShpAttributes, 4u);
    auto check = [&] {
        DVWRect lb = label->MathRect, cb;
        c->GetBounds(cb);
        // Centred under the label: a 10000-wide label over a 4000-wide compartment puts the
        // compartment's left edge 3000 right of the label's; the halving rounds toward zero.
        EXPECT_EQ(cb.left, lb.left + ((lb.right - lb.left) - (cb.right - cb.left)) / 2);
        EXPECT_EQ(cb.top, lb.bottom);
    };
    check();
    const int32_t leftBefore = c->MathRect.left;
    label->SetText("A much longer name", '\n');
    // Place centres again under the widened label, so the left edge moves.
    c->Place(view);
    check();
    EXPECT_NE(c->MathRect.left, leftBefore);
    // A transform of the owner's children places it again, ignoring the given corners.
    c->TransformBounds(DVWPoint(0, 0), DVWPoint(1, 1));
    check();
}

// The real owners: a two-line name pushes the compartment down, centred under the name again.
TEST_F(NotesAndCompartments, ClassAndObjectShapesPlaceTheirCompartmentWhenTheNameChanges)
{
    RegisterBchClsShpClasses();
    RegisterBchObjShpClasses();
    DVShape* owners[] = {new DVBchClsShp(P(100, 100), kBchClass), new DVBchObjShp(P(300, 100))};
    for (DVShape* owner : owners) {
        Add(owner);
        auto* label = static_cast<DVTextShape*>(owner->FindChild(kShapeTagLabel));
        ASSERT_NE(label, nullptr);
        Add(label);
        label->SetText("n", '\n');
        label->UpdateLayout(view);
        DVWRect lb;
        label->GetBounds(lb);
        DVBchCompartment* c = NewCompartment(lb.TopLeft() + DVWPoint(50, 50), lb.TopLeft() + DVWPoint(3000, 2000), "f");
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->GetParent(), owner);
        const DVWRect before = c->MathRect;
        label->SetText("a longer name\non two lines", '\n');
        // ChildTextChanged is what places the compartment again after the name grows to two lines.
        owner->ChildTextChanged(label, doc);
        label->GetBounds(lb);
        DVWRect cb;
        c->GetBounds(cb);
        EXPECT_EQ(cb.top, lb.bottom);
        EXPECT_GT(cb.top, before.top);
        EXPECT_EQ(cb.left, lb.left + ((lb.right - lb.left) - (cb.right - cb.left)) / 2);
    }
}

TEST_F(NotesAndCompartments, AnEmptiedCompartmentLeavesItsOwnerWhole)
{
    view->clicks = true;
    auto* cls = NewElement(R(10, 10, 200, 100), 74, "Name");
    DVShape* label = cls->FindChild(kShapeTagLabel);
    DVBchCompartment* c = NewCompartment(P(20, 50), P(40, 60), "field");
    ASSERT_NE(c, nullptr);
    // The text is cleared and Escape ends the typing; the emptied compartment is removed, leaving
    // the owner with its label as last child and only the two shapes in the list.
    view->PostCommand(new DVTypingCommand(c, shapes));
    auto* typing = dynamic_cast<DVTypingCommand*>(view->GetTopCommand());
    ASSERT_NE(typing, nullptr);
    ASSERT_NE(typing->TextEdit, -1);
    xvt_tx_clear(typing->TextEdit);
    xvtp_key(view->GetWindow(), 27);
    EndHistory();
    EXPECT_EQ(cls->FindChild(kShapeTagCompartment), nullptr);
    EXPECT_EQ(cls->GetLastChild(), label);
    EXPECT_EQ(shapes->NumShapes, 2);
    FullRedraw();   // the owner draws without it
}

TEST_F(NotesAndCompartments, ObjectImagesKeepNoteLineAndCompartmentText)
{
    auto* n = new DVBchNoteShp;
    n->MathRect = DVWRect(100, 200, 10100, 5200);
    n->Origin = DVWPoint(5, 6);
    n->End = DVWPoint(-7, 8);
    auto* c = new DVBchCompartment;
    c->SetText("a\nb", '\n');
    // Each pass round-trips both shapes, first with ascii 0 and then with ascii 1; the negative
    // End coordinate must come back unchanged too.
    for (int ascii : {0, 1}) {
        void* roots[2] = {n, c};
        const char* names[2] = {"DVBchNoteShp", "DVBchCompartment"};
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        // The captured console text is printed if writing the image fails.
        CaptureConsole console;
        ASSERT_EQ(WriteObjectImage(ascii, kImageMediumFile, 1, f, 2, roots, names), 0) << console.Text();
        std::rewind(f);
        void* in[2] = {};
        const char* inNames[2] = {};
        ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, f, 2, in, inNames), 0) << ascii;
        gConsoleIO = nullptr;
        gErrorSink = nullptr;
        std::fclose(f);
        auto* n2 = static_cast<DVBchNoteShp*>(in[0]);
        auto* c2 = static_cast<DVBchCompartment*>(in[1]);
        EXPECT_EQ(n2->IsA(62), 1);
        EXPECT_EQ(n2->IsA(kClsFstPgonShape), 1);
        EXPECT_EQ(n2->MathRect, n->MathRect);
        EXPECT_EQ(n2->Origin, n->Origin);
        EXPECT_EQ(n2->End, n->End);
        EXPECT_NE(n2->GetOutline(), nullptr);
        EXPECT_EQ(c2->IsA(63), 1);
        EXPECT_EQ(c2->IsA(kClsLabel), 1);
        EXPECT_EQ(c2->Tag, kShapeTagCompartment);
        EXPECT_EQ(c2->ShpAttributes, 4u);
        EXPECT_EQ(c2->RemoveWhenEmpty(), 1);
        EXPECT_EQ(Text(c2), "a\nb");
        // The shapes read back belong to the test and are freed on each pass.
        delete n2;
        delete c2;
    }
    delete n;
    delete c;
}

}  // namespace
