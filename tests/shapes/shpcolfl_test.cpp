// Collection changes: the collection shown through the change while done, its own list rewritten
// only when the done command leaves the history.
#include "shapes/shpcolfl.h"

#include <string>

#include "cmd_fixture.h"

namespace {

// Fixture whose helpers read a collection both through its filter and around it, so each test can
// compare what a pending change shows with the list it will rewrite.
class CollectionChanges : public CommandTest {
protected:
    // The collection as its walks show it: the tags of its shapes in order.
    std::string Shown()
    {
        // Tag 0 becomes 'a', tag 1 'b', and so on, so a walk reads as a string such as "acebdf".
        struct Names : DVShapeFunctor {
            void Apply(DVShape* s) override { out += static_cast<char>('a' + s->Tag); }
            std::string out;
        } names;
        // ForEach goes through any attached filter, so this is the collection as a done change
        // presents it.
        shapes->ForEach(names);
        return names.out;
    }
    std::string Own()
    {
        struct Names : DVShapeFunctor {
            void Apply(DVShape* s) override { out += static_cast<char>('a' + s->Tag); }
            std::string out;
        } names;
        // ForEachOwn skips the filter and reads the list itself, which stays as it was until the
        // commit.
        shapes->ForEachOwn(names);
        return names.out;
    }
    CountedRect* Tagged(int tag, DVShapeCollection* in = nullptr)
    {
        // Each rectangle is 15 wide and starts 20 past the one before, e.g. tag 2 spans 50 to 65,
        // so tagged shapes never overlap.
        auto* s = new CountedRect(R(10 + 20 * tag, 10, 25 + 20 * tag, 25));
        s->Tag = tag;
        (in != nullptr ? in : shapes)->Add(s);
        return s;
    }
};

TEST_F(CollectionChanges, FrontAndBackKeepTheSelectionsOrder)
{
    struct Case {
        const char* name;
        bool front;
        const char* shown;
    };
    // Selected b, d and f move as a block in their own order, to the end for Bring to Front and to
    // the start for Send to Back.
    const Case cases[] = {
        {"Bring to Front", true, "acebdf"},
        {"Send to Back", false, "bdface"},
    };
    for (const Case& c : cases) {
        shapes->DestroyAll();
        CountedRect* s[6];
        for (int i = 0; i < 6; ++i)
            s[i] = Tagged(i);
        for (int i : {1, 3, 5})
            shapes->Select(s[i], nullptr);
        // The cast gives both branches of the conditional a common type.
        DVCollectionChange* change = c.front ? static_cast<DVCollectionChange*>(new DVBringToFrontChange(shapes))
                                             : new DVSendToBackChange(shapes);
        view->PostCommand(new DVCollectionChangeCommand(shapes, change));
        EXPECT_EQ(UndoTitle(), std::string("~Undo ") + c.name + "\tCtrl+Z");
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_EQ(Own(), "abcdef") << c.name;
        Undo();
        EXPECT_EQ(Shown(), "abcdef") << c.name;
        // The second Undo redoes the change, so EndHistory drops a done command and its order is
        // written into the own list.
        Undo();
        EndHistory();
        EXPECT_EQ(Own(), c.shown) << c.name;
        EXPECT_EQ(shapes->GetFilter(), nullptr);
        EXPECT_EQ(shapes->NumShapes, 6);
        EXPECT_EQ(shapes->NumSelected, 3);
    }
}

TEST_F(CollectionChanges, ClearTakesEdgesAndLabelsAlongAndDeletesThemAtCommit)
{
    auto* n1 = Add(new CmdNode(R(10, 10, 50, 50)));
    auto* n2 = Add(new CmdNode(R(200, 10, 240, 50)));
    auto* keep = Add(new CountedRect(R(10, 200, 50, 240)));
    CmdEdge* e = Connect(n1, n2);
    auto* label = Add(new CountedRect(R(10, 55, 50, 65)));
    label->selectable = 0;
    n1->AddChild(label);
    // The letters are then n1 a, n2 b, keep c, e d and label e.
    n1->Tag = 0, n2->Tag = 1, keep->Tag = 2, e->Tag = 3, label->Tag = 4;
    shapes->Select(n1, nullptr);
    shapes->Select(keep, nullptr);

    auto* cmd = new DVCollectionChangeCommand(shapes, new DVClearChange(shapes));
    view->PostCommand(cmd);
    EXPECT_EQ(UndoTitle(), "~Undo Clear\tCtrl+Z");
    // Only n2 is left: clearing n1 also takes its edge and its unselectable label child.
    EXPECT_EQ(Shown(), "b");
    EXPECT_EQ(shapes->NumShapes, 1);
    EXPECT_EQ(shapes->NumSelected, 0);
    EXPECT_EQ(Own(), "abcde");
    EXPECT_FALSE(cmd->OldArea.IsZero());
    EXPECT_TRUE(cmd->NewArea.IsZero());   // nothing of the cleared shapes is shown

    Undo();
    EXPECT_EQ(Shown(), "abcde");
    EXPECT_EQ(shapes->NumShapes, 5);
    EXPECT_TRUE(n1->Selected && keep->Selected);
    EXPECT_TRUE(e->IsConnected());
    Undo();
    // The far node is never removed, although the edge that ended on it is.
    EXPECT_EQ(n2->removed, 0);
    EndHistory();
    EXPECT_EQ(Own(), "b");
    EXPECT_EQ(shapes->NumShapes, 1);
    // The live counters show that the cleared shapes are deleted only when the history ends.
    EXPECT_EQ(CountedRect::live, 1);
    EXPECT_EQ(CmdEdge::live, 0);
    EXPECT_EQ(n2->removed, 0);
}

TEST_F(CollectionChanges, PasteShowsThePastedShapesAndAppendsOrDropsThem)
{
    // If the paste is committed, the pasted shapes join the own list; if it is undone first, they
    // are dropped.
    for (bool keepIt : {true, false}) {
        shapes->DestroyAll();
        CountedRect* own = Tagged(0);
        shapes->Select(own, nullptr);
        auto* pasted = new DVShapeCollection;
        Tagged(1, pasted);
        Tagged(2, pasted);
        view->PostCommand(new DVCollectionChangeCommand(shapes, new DVPasteChange(shapes, pasted, view)));
        EXPECT_EQ(UndoTitle(), "~Undo Paste\tCtrl+Z");
        EXPECT_EQ(Shown(), "abc");
        EXPECT_EQ(shapes->NumShapes, 3);
        // The pasted shapes become the selection and the earlier selection is cleared.
        EXPECT_EQ(shapes->NumSelected, 2);
        EXPECT_FALSE(own->Selected);
        if (!keepIt)
            Undo();
        EndHistory();
        EXPECT_EQ(Own(), keepIt ? "abc" : "a") << keepIt;
        EXPECT_EQ(CountedRect::live, keepIt ? 3 : 1) << keepIt;
    }
}

}  // namespace
