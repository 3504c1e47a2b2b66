// Local objects, their manager and the local object store.
#include "repository/lcldb.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"
#include "foundation/utility.h"
#include "persistence/zzmsg.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb_fixture.h"
#include "support/capture_console.h"

// ---------------------------------------------------------------------------------------------
// Local objects

TEST_F(LclDBTest, ShapeAddressesKeepTheOrderTheyWereAddedInAndTheLastRemovalDeletesTheObject)
{
    // LoadStore reads the fixture's store file, and its error code is checked before any object is
    // added to it.
    DVLclDBData* db = LoadStore();
    ASSERT_EQ(gError.GetCode(), 0);
    DVLclObj* o = AddObj(db, "A");
    // AddShpAddr takes a document id and then a shape id, so the addresses are (11,1), (12,2) and
    // (13,3). The walk below reads them back in that order.
    o->AddShpAddr(11, 1);
    o->AddShpAddr(12, 2);
    o->AddShpAddr(13, 3);
    std::vector<int32_t> docs;
    for (DVShpAddr* a = o->FirstShpAddr(); a != nullptr; a = o->NextShpAddr(a))
        docs.push_back(a->DocId);
    EXPECT_EQ(docs, (std::vector<int32_t>{11, 12, 13}));

    const int32_t changes = db->ChangeCount;
    // RemoveShpAddr matches on the shape id. Shape 1 removes the (11,1) address, which leaves
    // document 12 at the front and raises the store's change count.
    o->RemoveShpAddr(1);
    EXPECT_EQ(o->FirstShpAddr()->DocId, 12);
    EXPECT_GT(db->ChangeCount, changes);
    o->RemoveShpAddr(99);   // no such shape: nothing removed, the object stays
    EXPECT_EQ(o->ShpAddrCount(), 2);
    // The id is kept now because the object is gone after the next two removals, and then only its
    // id can be looked up.
    const int32_t id = o->LclId;
    o->RemoveShpAddr(2);
    o->RemoveShpAddr(3);
    // Removing the last address deletes the object, so the manager no longer finds it by its id.
    EXPECT_EQ(db->FindByLclId(id), nullptr);
}

TEST_F(LclDBTest, AnUnshownObjectDeletesItselfAndItsExpObjRecordWhenExported)
{
    DVLclDBData* db = LoadStore();
    // Each case gives the access the object has when its last address goes, and whether the export
    // record must then be gone.
    struct Case {
        uint8_t access;
        bool recordDeleted;
    } cases[] = {{DVLclObj::kAccessLocal, false}, {DVLclObj::kAccessExported, true}};
    for (const Case& c : cases) {
        DVLclObj* o = AddObj(db, "Shown once");
        o->AddShpAddr(20, 1);
        // Export needs exported access. Each case changes the access again once the record exists.
        o->SetAccess(DVLclObj::kAccessExported);
        ASSERT_EQ(o->Export(), 0);
        const int32_t expId = o->ExpId;
        const int32_t id = o->LclId;
        // With local access the removal leaves the record in the project. With exported access the
        // record is deleted along with the object.
        o->SetAccess(c.access);
        // Document 20 holds the object's only address, so removing it empties the object and
        // deletes it.
        o->RemoveDocShpAddrs(20);
        EXPECT_EQ(db->FindByLclId(id), nullptr);
        EXPECT_EQ(prj->Has(expId), !c.recordDeleted) << int(c.access);
        EXPECT_EQ(gError.GetCode(), 0);
    }
    // An object that never had a shape address goes too.
    DVLclObj* bare = AddObj(db, "Bare");
    const int32_t bareId = bare->LclId;
    bare->RemoveDocShpAddrs(20);
    EXPECT_EQ(db->FindByLclId(bareId), nullptr);
}

TEST_F(LclDBTest, RemovingADrawingFromEveryObjectSurvivesTheObjectsDeletingThemselves)
{
    DVLclDBData* db = LoadStore();
    DVLclObjMngr* m = db->GetMngr();
    // Enough objects that buckets hold several, heads included.
    std::vector<int32_t> kept;
    // Each of the 300 objects gets an address in drawing 5. Every third one (i = 0, 3, ..., 297)
    // also gets one in drawing 6, so 100 should survive.
    for (int i = 0; i < 300; ++i) {
        DVLclObj* o = AddObj(db, "o");
        o->AddShpAddr(5, i);
        if (i % 3 == 0) {
            o->AddShpAddr(6, i);
            kept.push_back(o->LclId);
        }
    }
    // The manager walks its buckets while objects that lose their last address delete themselves
    // during the walk. If the walk skipped one, an object holding only drawing 5 would remain and
    // the count would exceed 100.
    m->RemoveDocShpAddrs(5);
    EXPECT_EQ(m->Count(), static_cast<int32_t>(kept.size()));
    for (int32_t id : kept) {
        DVLclObj* o = m->FindByLclId(id);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ShpAddrCount(), 1);
        EXPECT_EQ(o->FirstShpAddr()->DocId, 6);
    }
}

TEST_F(LclDBTest, EdgesOfANodeAreVisitedInTheOrderConnectedWithTheNodeAtTheirOtherEnd)
{
    DVLclDBData* db = LoadStore();
    // Each node and edge is passed to AddObj, so all of them live in the store and get ids.
    auto* n = static_cast<DVLclNode*>(AddObj(db, "n", new DVLclNode));
    auto* a = static_cast<DVLclNode*>(AddObj(db, "a", new DVLclNode));
    auto* b = static_cast<DVLclNode*>(AddObj(db, "b", new DVLclNode));
    auto* e1 = static_cast<DVLclEdge*>(AddObj(db, "e1", new DVLclEdge));
    auto* e2 = static_cast<DVLclEdge*>(AddObj(db, "e2", new DVLclEdge));
    auto* self = static_cast<DVLclEdge*>(AddObj(db, "self", new DVLclEdge));
    // e1 runs from n to a and e2 runs from b to n. So n is the from-end of e1 and the to-end of
    // e2, and the self-edge has n at both ends.
    e1->Connect(n, a);
    e2->Connect(b, n);
    self->Connect(n, n);

    std::vector<std::pair<DVLclEdge*, DVLclNode*>> seen;
    DVLclEdgeIter it(n);
    // Other gives the end of the current edge that is not n; for the self-edge it gives n itself.
    while (DVLclEdge* e = it.Next())
        seen.emplace_back(e, it.Other());
    EXPECT_EQ(seen, (std::vector<std::pair<DVLclEdge*, DVLclNode*>>{{e1, a}, {e2, b}, {self, n}}));

    EXPECT_EQ(self->GetEnds().from, n);
    EXPECT_EQ(self->GetEnds().to, n);
    EXPECT_EQ(self->aZZyDVLclGraph, nullptr);   // a self-edge keeps no to-node
    // HasEdgeTo follows only edges that leave the node. IsAdjacentTo accepts either direction, and
    // a and b share no edge.
    EXPECT_TRUE(n->HasEdgeTo(n));
    EXPECT_TRUE(n->HasEdgeTo(a));
    EXPECT_FALSE(n->HasEdgeTo(b));   // b -> n runs the other way
    EXPECT_TRUE(n->IsAdjacentTo(b));
    EXPECT_FALSE(a->IsAdjacentTo(b));

    // A connected edge is refused by the graph and stays as it was.
    ZZstatus = 0;
    // e1 already joins n and a, so Connect sets the kZZnotDisconnected bit in ZZstatus and does
    // not move the edge. ZZstatus is cleared before and after, so each check sees only its own
    // bit.
    e1->Connect(a, b);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    ZZstatus = 0;
    EXPECT_EQ(e1->GetFrom(), n);

    // SetTo moves only the to-end. a loses its one edge, and b now holds both e1 and e2.
    e1->SetTo(b);
    EXPECT_EQ(e1->GetEnds().to, b);
    EXPECT_EQ(a->EdgeCount(), 0);
    EXPECT_EQ(b->EdgeCount(), 2);

    // A node that goes disconnects its edges; the edges stay in the store.
    const int32_t e2Id = e2->LclId;
    // Deleting n leaves e2 and the self-edge unconnected and takes e2 out of b's edges. e2 itself
    // is still found by its id.
    delete n;
    EXPECT_FALSE(e2->IsConnected());
    EXPECT_FALSE(self->IsConnected());
    EXPECT_EQ(b->EdgeCount(), 0);
    EXPECT_EQ(db->FindByLclId(e2Id), e2);
}

TEST_F(LclDBTest, ExportUpdateAndUnexportKeepTheExpObjRecordInStepWithTheObject)
{
    DVLclDBData* db = LoadStore();
    // The name has two lines, and the record below must carry both, with the line break.
    DVLclObj* o = AddObj(db, "Alpha\nsecond line");
    o->SetAccess(DVLclObj::kAccessExported);
    // The project counter is read before Export so the new record's id can be compared with it.
    const int32_t counter = prj->nextId;
    ASSERT_EQ(o->Export(), 0);
    EXPECT_EQ(o->ExpId, counter);   // a fresh record takes its ObjId from the counter

    // Stored returns a counted handle to the project's ExpObj record. The handle is fetched again
    // after each update to see the record as it is now stored.
    RefCntObj h = prj->Stored(o->ExpId, kObjTypeExpObj);
    auto* r = dynamic_cast<DVExpObjRecData*>(h.Get());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ExpName.CStr(), "Alpha\nsecond line");
    EXPECT_EQ(r->GrpId, groupId);
    EXPECT_EQ(r->LclId, o->LclId);
    EXPECT_TRUE(o->MatchesExpObj(*r));
    // Changing Attr0 alone makes MatchesExpObj fail. It is then restored, so the rename below is
    // the only difference.
    r->Attr0 = 1;
    EXPECT_FALSE(o->MatchesExpObj(*r));   // Attr0 alone differs
    r->Attr0 = 0;

    // After the rename the record is stale until UpdateExport writes the new name.
    o->SetNameString("Beta", '\n');
    EXPECT_FALSE(o->MatchesExpObj(*r));
    ASSERT_EQ(o->UpdateExport(), 0);
    h = prj->Stored(o->ExpId, kObjTypeExpObj);
    EXPECT_STREQ(static_cast<DVExpObjRecData*>(h.Get())->ExpName.CStr(), "Beta");

    // Unexport removes the record from the project while h still holds it.
    ASSERT_EQ(o->Unexport(), 0);
    EXPECT_FALSE(prj->Has(o->ExpId));
    h = nullptr;   // the record leaves the cache with its last handle
    EXPECT_EQ(o->UpdateExport(), kErrIO);   // no record any more
    gError.Clear();

    // Without project data.
    DVLclObj loose;
    // An object made on its own has no manager and no project. Export fails with kErrIO and
    // Unexport with kErrInternal, and each leaves an error that is cleared.
    EXPECT_EQ(loose.Export(), kErrIO);
    gError.Clear();
    EXPECT_EQ(loose.Unexport(), kErrInternal);
    gError.Clear();
}

TEST_F(LclDBTest, NamesSortIgnoringCaseAndCollectingSkipsUnnamedObjectsAndOtherKinds)
{
    DVLclDBData* db = LoadStore();
    DVLclObj* beta = AddObj(db, "beta");
    // Alpha is made as a KindNode, so it is the only object the second collection below matches.
    DVLclObj* alpha = AddObj(db, "Alpha", new KindNode);
    DVLclObj* alpha2 = AddObj(db, "alpha2");
    // An unnamed object is added so the collection by type can be seen to leave it out.
    AddObj(db, "");

    DVLclObjSortedCol sorted;
    for (DVLclObj* o : {beta, alpha, alpha2})
        sorted.Add(o);
    // Sorting ignores case, so "Alpha" comes before "alpha2" and "beta" even though uppercase
    // letters sort first by code.
    sorted.Sort();
    std::vector<std::string> names;
    for (DVLclObjPtr* e = sorted.First(); e != nullptr; e = sorted.Next(e))
        names.push_back(NameOf(e->Obj));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta"}));

    DVLclObjNameCol col;
    // Type 0 collects named objects of every kind, sorted by name. The unnamed object is skipped,
    // so three entries result.
    ASSERT_EQ(db->GetMngr()->CollectByType(col, 0), 0);
    names.clear();
    for (int i = 0; i < col.Count(); ++i)
        names.push_back(NameOf(GetLclObjAt(col, i)));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
    // An index past the last entry gives null.
    EXPECT_EQ(GetLclObjAt(col, 3), nullptr);

    // The same collection is reused. A count of 1 shows the call replaced the earlier entries
    // rather than adding to them.
    ASSERT_EQ(db->GetMngr()->CollectByType(col, 30053), 0);
    ASSERT_EQ(col.Count(), 1);
    EXPECT_EQ(GetLclObjAt(col, 0), alpha);
}

// ---------------------------------------------------------------------------------------------
// The manager

TEST_F(LclDBTest, IdsComeFromTheCounterAndObjectsAreVisitedBucketByBucket)
{
    DVLclDBData* db = LoadStore();
    DVLclObjMngr* m = db->GetMngr();
    EXPECT_EQ(db->GetSessionId(), 0) << "a load to read takes no session";
    std::vector<DVLclObj*> objs;
    // A zero leaves the counter as it is. Otherwise the counter is set first and the add takes
    // counter plus one: 100 gives id 101 and 200 gives 201.
    for (int32_t next : {0, 0, 0, 100, 200}) {
        if (next != 0)
            m->LclIdCtr = next;
        objs.push_back(AddObj(db, "x"));
    }
    const int32_t session = db->GetSessionId();   // taken by the first add
    EXPECT_NE(session, 0);
    struct Where {
        int32_t id;
        int bucket;
    } expected[] = {{1, 61}, {2, 22}, {3, 83}, {101, 86}, {201, 12}};
    for (size_t i = 0; i < objs.size(); ++i) {
        EXPECT_EQ(objs[i]->LclId, expected[i].id);
        EXPECT_EQ(objs[i]->SessionId, session);
        // ZZarrayPtr reads a bucket's head. No two of these ids share a bucket, so each object is
        // the head of its own.
        EXPECT_EQ(static_cast<DVLclObj*>(ZZarrayPtr(m->AZZaDVLclObjHashTbl, expected[i].bucket)), objs[i]);
        EXPECT_EQ(m->FindByLclId(expected[i].id), objs[i]);
    }
    // The walk goes through the buckets in ascending order: 12 (id 201), 22 (2), 61 (1), 83 (3),
    // then 86 (101).
    EXPECT_EQ(VisitOrder(m), (std::vector<int32_t>{201, 2, 1, 3, 101}));

    // Within a bucket: from the element after the head round to the head.
    std::vector<int32_t> same;
    // The search starts at 202 and takes the first two ids that hash to bucket 61, where id 1 is
    // already the head.
    for (int32_t id = 202; same.size() < 2; ++id)
        if (HashIndex(id, 100) == 61)
            same.push_back(id);
    for (int32_t id : same) {
        // Setting the counter one below the wanted id makes the add take exactly that id.
        m->LclIdCtr = id - 1;
        AddObj(db, "same bucket");
    }
    // Each new entry goes in just after the head. So same[1], added later, is visited first, and
    // id 1, the head, is visited last.
    EXPECT_EQ(VisitOrder(m), (std::vector<int32_t>{201, 2, same[1], same[0], 1, 3, 101}));

    // An object that has an owner is refused; nothing changes.
    ZZstatus = 0;
    const int32_t ctr = m->LclIdCtr;
    // objs[0] already belongs to this manager, so Add refuses it. The counter and the object's id
    // stay as they were.
    m->Add(objs[0]);
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    ZZstatus = 0;
    EXPECT_EQ(m->LclIdCtr, ctr);
    EXPECT_EQ(objs[0]->LclId, 1);

    // SetExpId makes the object findable by that export id. An id that no object carries gives
    // null.
    objs[2]->SetExpId(4711);
    EXPECT_EQ(m->FindByExpId(4711), objs[2]);
    EXPECT_EQ(m->FindByExpId(4712), nullptr);
}

// Ids end at the largest 32-bit id: a counter there, too near it for the ids asked for, or below 0
// (which no load leaves) hands out nothing and changes nothing, and each refusal names the store's
// file and what its counter holds. The last id there is is handed out once.
TEST_F(LclDBTest, ACounterAtTheTopOfTheIdsHandsOutNothingAndNamesTheStoresFile)
{
    DVLclDBData* db = LoadStore();
    DVLclObjMngr* m = db->GetMngr();
    // Every refusal text starts with the store's path, its shown category name and this phrase.
    // Each case then adds what the counter holds.
    const std::string refused =
        StorePath() + ": the store of category \"" + db->ShownName() + "\" cannot hand out a new id: it holds ";
    const int32_t top = std::numeric_limits<int32_t>::max();
    const struct Case {
        int32_t counter;
        int32_t asked;
        std::string told;
    } cases[] = {
        {top, 1, "2147483647: no id is left above it (ids end at 2147483647)"},
        {top - 1, 2, "2147483646: fewer than 2 ids are left above it (ids end at 2147483647)"},
        {-1, 1, "-1, below 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        m->LclIdCtr = c.counter;
        const int32_t objects = m->Count();
        const int32_t changes = db->ChangeCount;
        // The questions are cleared so only this case's messages are compared.
        xvtp_clear_questions();
        // IdsLeft checks whether the counter has room for the number of ids asked for. Each case
        // fails and sets kErrIO.
        EXPECT_FALSE(m->IdsLeft(c.asked));
        EXPECT_EQ(gError.GetCode(), kErrIO);
        gError.Clear();
        // IdsLeft alone reports once. With one id asked for, Add and NextLclId are also tried and
        // each reports again, so three messages in all.
        size_t told = 1;
        if (c.asked == 1) {
            auto* o = new DVLclObj;
            // The refused object is left without a manager, so the test deletes it itself.
            m->Add(o);
            EXPECT_EQ(o->GetMngr(), nullptr);
            EXPECT_EQ(gError.GetCode(), kErrIO);
            gError.Clear();
            delete o;
            EXPECT_EQ(m->NextLclId(), 0);
            EXPECT_EQ(gError.GetCode(), kErrIO);
            gError.Clear();
            told = 3;
        }
        // After every refusal the counter, the object count and the change count are unchanged.
        EXPECT_EQ(m->LclIdCtr, c.counter);
        EXPECT_EQ(m->Count(), objects);
        EXPECT_EQ(db->ChangeCount, changes);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>(told, refused + c.told + ". Nothing was added."));
    }
    // One below the top, a single id remains. The add takes the largest 32-bit id, and the next
    // NextLclId call refuses with 0.
    m->LclIdCtr = top - 1;
    EXPECT_EQ(AddObj(db, "last")->LclId, top);
    EXPECT_EQ(gError.GetCode(), 0);
    EXPECT_EQ(m->NextLclId(), 0);
    gError.Clear();
    EXPECT_EQ(m->LclIdCtr, top);
}

// ---------------------------------------------------------------------------------------------
// The store

class LclDBStoreTest : public LclDBTest {
protected:
    // A store with nodes, edges (a self-edge too), a plain exported object and shape addresses,
    // saved to its file.
    DVLclDBData* SaveSample(bool ascii)
    {
        // The SaveASCII setting chooses the file format that DoSave writes.
        gUserConfig.SetLong("Document", "SaveASCII", ascii ? 1 : 0);
        DVLclDBData* db = NewStore();
        db->InitHeader("LocalDB");
        auto* n1 = static_cast<DVLclNode*>(AddObj(db, "Class A\nwith two lines", new DVLclNode));
        auto* n2 = static_cast<DVLclNode*>(AddObj(db, "Class B", new DVLclNode));
        auto* e = static_cast<DVLclEdge*>(AddObj(db, "uses", new DVLclEdge));
        auto* self = static_cast<DVLclEdge*>(AddObj(db, "", new DVLclEdge));
        DVLclObj* o = AddObj(db, "Plain");
        e->Connect(n1, n2);
        self->Connect(n1, n1);
        // Access and ExpId are set directly rather than through Export. No project record is made,
        // and id 77 only has to survive the round trip.
        o->Access = DVLclObj::kAccessExported;
        o->ExpId = 77;
        n1->AddShpAddr(3, 30);
        n1->AddShpAddr(4, 40);
        n2->AddShpAddr(3, 31);
        // A successful save resets the change count to 0, which is checked below.
        db->DoSave();
        EXPECT_EQ(gError.GetCode(), 0);
        EXPECT_EQ(db->ChangeCount, 0);
        return db;
    }
};

TEST_F(LclDBStoreTest, ObjectsNodesEdgesAndShapeAddressesRoundTripAndSaveToTheSameBytes)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        DVLclDBData* saved = SaveSample(ascii);
        const std::string first = ReadAll(StorePath());
        // The second byte of the file tells the format: 'A' for ASCII, 'B' for binary.
        EXPECT_EQ(first[1], ascii ? 'A' : 'B');

        DVLclDBData* db = LoadStore();
        ASSERT_EQ(gError.GetCode(), 0);
        DVLclObjMngr* m = db->GetMngr();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Count(), 5);
        // Five objects were added with ids 1 to 5, so the loaded counter stands at 5.
        EXPECT_EQ(m->LclIdCtr, 5);
        // The same visit order shows that every object landed in the same bucket and the same
        // place within it.
        EXPECT_EQ(VisitOrder(m), VisitOrder(saved->GetMngr()));
        auto* n1 = dynamic_cast<DVLclNode*>(m->FindByLclId(1));
        auto* n2 = dynamic_cast<DVLclNode*>(m->FindByLclId(2));
        auto* e = dynamic_cast<DVLclEdge*>(m->FindByLclId(3));
        auto* self = dynamic_cast<DVLclEdge*>(m->FindByLclId(4));
        DVLclObj* o = m->FindByLclId(5);
        ASSERT_TRUE(n1 && n2 && e && self && o);
        EXPECT_EQ(NameOf(n1), "Class A\nwith two lines");
        EXPECT_EQ(NameOf(self), "");
        EXPECT_EQ(o->Access, DVLclObj::kAccessExported);
        EXPECT_EQ(o->ExpId, 77);
        // The loaded object's session comes from the file; the load does not take a new one.
        EXPECT_EQ(o->SessionId, saved->GetMngr()->FindByLclId(5)->SessionId);
        EXPECT_EQ(n1->GetMngr(), m);
        EXPECT_EQ(e->GetFrom(), n1);
        EXPECT_EQ(e->GetTo(), n2);
        EXPECT_EQ(self->GetEnds().from, n1);
        EXPECT_EQ(self->GetEnds().to, n1);
        std::vector<DVLclEdge*> edges;
        DVLclEdgeIter it(n1);
        while (DVLclEdge* x = it.Next())
            edges.push_back(x);
        EXPECT_EQ(edges, (std::vector<DVLclEdge*>{e, self}));
        std::vector<std::pair<int32_t, int32_t>> addrs;
        for (DVShpAddr* a = n1->FirstShpAddr(); a != nullptr; a = n1->NextShpAddr(a))
            addrs.emplace_back(a->DocId, a->ShpId);
        EXPECT_EQ(addrs, (std::vector<std::pair<int32_t, int32_t>>{{3, 30}, {4, 40}}));

        // Saved again with the same header count, the file is the same to the byte.
        db->StreamHeader->ChangeCount = saved->StreamHeader->ChangeCount - 1;
        db->IncrementChangeCount();
        db->DoSave();
        ASSERT_EQ(gError.GetCode(), 0);
        EXPECT_TRUE(ReadAll(StorePath()) == first);
        stores.clear();
    }
}

// A load takes no session, so that reading never needs an id; the first add of each load takes a
// new one.
TEST_F(LclDBStoreTest, IdsAreNeverHandedOutTwiceAndEveryLoadTakesANewSessionAtItsFirstAdd)
{
    DVLclDBData* db = SaveSample(false);
    DVLclObj* last = db->GetMngr()->FindByLclId(5);
    // The counter is saved as it is, not worked out from the highest remaining id, so the next add
    // below takes 6.
    delete last;   // the highest id leaves; the counter keeps it
    db->IncrementChangeCount();
    db->DoSave();

    // Sessions are drawn from prj->nextId. It is read before both loads to show that neither load
    // draws from it.
    const int32_t drawn = prj->nextId;
    DVLclDBData* a = LoadStore();
    DVLclDBData* b = LoadStore();
    ASSERT_EQ(gError.GetCode(), 0);
    EXPECT_EQ(prj->nextId, drawn) << "a load drew an id";
    EXPECT_EQ(a->GetSessionId(), 0);
    // Each load's first add draws its own session, so a and b end up with different ones.
    DVLclObj* fresh = AddObj(a, "new");
    AddObj(b, "other");
    EXPECT_EQ(fresh->LclId, 6);
    EXPECT_NE(a->GetSessionId(), 0);
    EXPECT_NE(a->GetSessionId(), b->GetSessionId());
    EXPECT_EQ(fresh->SessionId, a->GetSessionId());
    AddObj(a, "next");
    // Two loads give two sessions. The second add to a reuses a's session and draws nothing.
    EXPECT_EQ(prj->nextId, drawn + 2) << "one session for each load";
}

// A counter lower than the sessions a store holds (made again after it was lost) is moved past
// them by the first add. A session near the top of the ids that the store holds (a damaged or
// crafted store) is stepped over, not followed: the add takes the counter's next id.
TEST_F(LclDBStoreTest, TheFirstAddTakesASessionAboveTheSessionsTheStoresObjectsCarry)
{
    DVLclDBData* db = SaveSample(false);
    // The first value puts a session ten above the project counter; the second puts one at the
    // largest 32-bit id.
    for (int32_t held : {prj->nextId + 10, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(held);
        // Object 3's session is raised in memory and saved, so the reloaded store holds it.
        db->GetMngr()->FindByLclId(3)->SetSessionId(held);
        db->DoSave();
        DVLclDBData* read = LoadStore();
        ASSERT_EQ(gError.GetCode(), 0);
        const int32_t next = prj->nextId;
        DVLclObj* added = AddObj(read, "added");
        ASSERT_EQ(gError.GetCode(), 0);
        // If the counter stands at N, then held is N+10 and the add takes N+11, leaving the
        // counter at N+12. With held at the top, the add takes N and the counter becomes N+1.
        const int32_t session = held == std::numeric_limits<int32_t>::max() ? next : held + 1;
        EXPECT_EQ(read->GetSessionId(), session);
        EXPECT_EQ(added->SessionId, session);
        EXPECT_EQ(prj->nextId, session + 1);
    }
}

TEST_F(LclDBStoreTest, AVersionOneFileAsksToUpgradeAndOtherVersionsAreRefused)
{
    DVLclDBData* db = SaveSample(false);
    struct Case {
        const char* version;
        bool upgrade;   // the answer, when asked
        int32_t code;
    } cases[] = {{"1", false, kErrIO}, {"1", true, 0}, {"3", true, kErrIO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.upgrade ? " upgrade" : " cancel"));
        // The header's version is rewritten and saved, so the next read finds it in the file.
        db->StreamHeader->SetDocTypeVersNum(c.version);
        db->IncrementChangeCount();
        db->DoSave();
        xvtp_clear_questions();
        responder.PushButton(c.upgrade ? RESP_DEFAULT : RESP_2);
        DVLclDBData* read = NewStore();
        EXPECT_EQ(read->ReadData(), c.code);
        gError.Clear();
        ASSERT_EQ(xvtp_questions().size(), 1u);
        if (std::string(c.version) == "1") {
            EXPECT_EQ(xvtp_questions()[0].text,
                      "Older version of document \"Cat\" detected. Upgrade to current version?");
            EXPECT_EQ(xvtp_questions()[0].buttons[0], "Upgrade");
        } else {
            EXPECT_EQ(xvtp_questions()[0].text, "Incompatible document version 3 (expected version 2)");
        }
        if (c.code == 0) {
            // An upgraded store has version "2" and all five objects, and it counts one change.
            EXPECT_EQ(read->ChangeCount, 1);   // the next save writes the upgraded store
            EXPECT_STREQ(read->StreamHeader->DocTypeVersNum, "2");
            EXPECT_EQ(read->GetMngr()->Count(), 5);
        }
        if (responder.Remaining() != 0)
            responder.PushCancel();   // keeps the queue in step when nothing was asked
    }
}

TEST_F(LclDBStoreTest, AFailureAtAnyFileAccessOfASaveLeavesThePreviousFileWholeAndNoTemporary)
{
    DVLclDBData* db = SaveSample(false);
    std::string before = ReadAll(StorePath());
    // Every failed save must leave exactly these files in the directory, so no temporary file may
    // remain.
    const std::vector<std::string> files = Files(prjDir);
    int failures = 0;
    // Each pass adds one object and makes the k-th file access of the save fail once. Once k is
    // past the save's last access, nothing is injected, the save succeeds and the loop ends.
    for (int k = 1; k < 100; ++k) {
        AddObj(db, "one more");
        IoSeamReset();
        IoSeamArm(kIoAny, k, kIoFailOnce);
        xvtp_clear_questions();
        int32_t code = db->DoSave();
        // The failure count is read before the seam is reset.
        const bool injected = IoSeamFailures() > 0;
        IoSeamReset();
        gError.Clear();
        if (!injected) {
            EXPECT_EQ(code, 0);
            break;
        }
        ++failures;
        EXPECT_NE(code, 0) << "access " << k;
        EXPECT_EQ(Files(prjDir), files) << "access " << k;
        const std::string now = ReadAll(StorePath());
        // A changed file must load whole and hold as many objects as the store in memory. It then
        // becomes the file that later passes compare against.
        if (now != before) {
            // A failure after the new file took the old one's place (syncing the directory): the
            // store on disk is the whole new one.
            DVLclDBData* read = LoadStore();
            EXPECT_EQ(gError.GetCode(), 0) << "access " << k;
            gError.Clear();
            EXPECT_EQ(read->GetMngr() != nullptr ? read->GetMngr()->Count() : -1, db->GetMngr()->Count());
            before = now;
        }
        // The store's file by its name, and below it the category and why.
        EXPECT_TRUE(Asked("Error saving local DB " + StorePath().substr(StorePath().rfind('/') + 1) +
                          "\nCategory \"Cat\" could not be saved: Input/output error."))
            << "access " << k;
        // A failed save keeps the change count above 0, so the store stays marked as unsaved.
        EXPECT_GT(db->ChangeCount, 0);
    }
    // More than two failed passes show that the save reaches several separate file accesses.
    EXPECT_GT(failures, 2);
    // After the final, successful save the file holds every object that was added.
    DVLclDBData* read = LoadStore();
    EXPECT_EQ(read->GetMngr()->Count(), db->GetMngr()->Count());
}

// The sanitizer build reports the old manager and its objects if they are not freed.
TEST_F(LclDBStoreTest, ReadingAgainReplacesTheManager)
{
    SaveSample(false);
    DVLclDBData* db = LoadStore();
    DVLclObjMngr* old = db->GetMngr();
    // ReadData on a store that already has a manager builds a new manager tied to the same store.
    db->ReadData();   // again, without freeing first
    ASSERT_EQ(gError.GetCode(), 0);
    EXPECT_NE(db->GetMngr(), old);
    EXPECT_EQ(db->GetMngr()->GetDoc(), db);
    EXPECT_EQ(db->GetMngr()->Count(), 5);
}

TEST_F(LclDBStoreTest, TruncatedAndDamagedStoresAreRefusedAndTheStoreKeepsItsManager)
{
    for (bool ascii : {false, true}) {
        // Each format is saved afresh, and its whole file is kept for cutting.
        SaveSample(ascii);
        const std::string whole = ReadAll(StorePath());
        DVLclDBData* db = LoadStore();
        DVLclObjMngr* m = db->GetMngr();
        // Every cut but those inside the end record, which the reader does not need.
        for (size_t cut = 0; cut + 12 < whole.size(); cut += 61) {
            WriteAll(StorePath(), whole.substr(0, cut));
            // Each cut file fails to read and leaves the store's earlier manager in place, the
            // same pointer as before.
            EXPECT_NE(db->ReadData(), 0) << cut;
            gError.Clear();
            EXPECT_EQ(db->GetMngr(), m);
        }
        // The whole file is written back before the next format is tried.
        WriteAll(StorePath(), whole);
        stores.clear();
    }
}

// sSaved starts null. The text damage swaps it with a line buffer pointer, and its undo swaps the
// pointer back.
char* sSaved = nullptr;   // what a damage took away, for its undo

// Each graph is saved as it is made and must be refused when read: what a damaged or hostile file
// can hold even though every pointer names an object of the right class.
TEST_F(LclDBStoreTest, GraphsThatBreakTheStoresRulesAreRefused)
{
    // Each damage has a function that breaks the graph before the save and one that repairs it
    // after. The objects in memory are then whole again when the store is dropped.
    struct Damage {
        const char* what;
        void (*apply)(DVLclObjMngr*, std::vector<DVLclObj*>&);
        void (*undo)(DVLclObjMngr*, std::vector<DVLclObj*>&);
    } damages[] = {
        {"an object in the wrong bucket", [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[0]->LclId = 42; },
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[0]->LclId = 1; }},
        {"a bucket ring that does not close",
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[0]->aZZfDVLclObjHashTbl = o[1]; },
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[0]->aZZfDVLclObjHashTbl = o[0]; }},
        {"a shape address shared by two objects",
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[1]->aZZcDVShpAddrCol = o[0]->aZZcDVShpAddrCol; },
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) { o[1]->aZZcDVShpAddrCol = nullptr; }},
        {"an edge missing from its to-node's ring",
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) {
             // Clearing n2's ring pointer leaves edge e (o[2]) out of its to-node's ring. The undo
             // sets the pointer back to e.
             static_cast<DVLclNode*>(o[1])->aZZeDVLclGraph = nullptr;
         },
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) {
             static_cast<DVLclNode*>(o[1])->aZZeDVLclGraph = static_cast<DVLclEdge*>(o[2]);
         }},
        {"a text shared by two lines",
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) {
             // The two-line name "n1\nsecond" gives last and the line its aZZsDVTextLineCol names.
             // Both are made to point at one buffer, and the displaced pointer is kept in sSaved.
             DVTextBlkLine* last = o[0]->Name.aZZcDVTextLineCol;
             std::swap(sSaved, last->aZZsDVTextLineCol->aZZnDVTextLineBuf);
             last->aZZsDVTextLineCol->aZZnDVTextLineBuf = last->aZZnDVTextLineBuf;
         },
         [](DVLclObjMngr*, std::vector<DVLclObj*>& o) {
             // Swapping again puts the displaced buffer back and leaves sSaved null for the next
             // run.
             std::swap(sSaved, o[0]->Name.aZZcDVTextLineCol->aZZsDVTextLineCol->aZZnDVTextLineBuf);
         }},
        {"a counted entry too many", [](DVLclObjMngr* m, std::vector<DVLclObj*>&) { ++m->AZZaDVLclObjHashTbl->incr; },
         [](DVLclObjMngr* m, std::vector<DVLclObj*>&) { --m->AZZaDVLclObjHashTbl->incr; }},
    };
    // Every damaged graph is saved in binary.
    gUserConfig.SetLong("Document", "SaveASCII", 0);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        DVLclDBData* db = NewStore();
        db->InitHeader("LocalDB");
        std::vector<DVLclObj*> o;
        o.push_back(AddObj(db, "n1\nsecond", new DVLclNode));   // LclId 1, bucket 61
        o.push_back(AddObj(db, "n2", new DVLclNode));   // LclId 2, bucket 22
        o.push_back(AddObj(db, "e", new DVLclEdge));
        static_cast<DVLclEdge*>(o[2])->Connect(static_cast<DVLclNode*>(o[0]), static_cast<DVLclNode*>(o[1]));
        o[0]->AddShpAddr(1, 1);
        // The damage is applied just before the save and undone just after, so only the file
        // carries it.
        d.apply(db->GetMngr(), o);
        db->DoSave();
        d.undo(db->GetMngr(), o);
        ASSERT_EQ(gError.GetCode(), 0);
        DVLclDBData* read = NewStore();
        // Reading each damaged file into a fresh store fails with kErrIO.
        EXPECT_EQ(read->ReadData(), kErrIO);
        gError.Clear();
        stores.clear();
    }
}

TEST_F(LclDBStoreTest, AStoreWhoseSaveFailsRefusesToClose)
{
    DVLclDBData* db = SaveSample(false);
    AddObj(db, "unsaved");
    // The directory "gone" is removed if it exists, so the store's new file spec points into a
    // directory that does not exist.
    rmdir((prjDir + "/gone").c_str());
    FILE_SPEC spec = db->FileSpec;
    xvt_fsys_convert_str_to_dir((prjDir + "/gone").c_str(), &spec.dir);
    db->SetFileSpec(&spec);
    xvtp_clear_questions();
    // CanClose tries to save the unsaved object. The save fails, so CanClose returns 0, shows an
    // error naming the path and keeps the change count, with no error left in gError.
    EXPECT_EQ(db->CanClose(), 0);
    EXPECT_EQ(gError.GetCode(), 0);
    EXPECT_GT(db->ChangeCount, 0);
    ASSERT_FALSE(xvtp_questions().empty());
    EXPECT_EQ(xvtp_questions().back().text, "Error while saving \"" + prjDir + "/gone/" + spec.name + "\"");
    db->SetReadOnly(0);
    // With read-only off and no changes counted, there is nothing to save, so CanClose returns 1.
    db->ChangeCount = 0;
    EXPECT_EQ(db->CanClose(), 1);
}
