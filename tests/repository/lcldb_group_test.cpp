// Project documents and local DBs of a group, and the group's save, revert and export sync.
#include <gtest/gtest.h>

#include "foundation/lockwait.h"
#include "foundation/strmhdr.h"
#include "framework/dvdir.h"
#include "platform/os/dossleep.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb_fixture.h"
#include "support/answer_by.h"

class GroupTest : public LclDBTest {
protected:
    void SetUp() override
    {
        LclDBTest::SetUp();
        // The first document is added before the second; OpenGroupDocOpensTheOldestOfTheType
        // expects the first to be the one that opens.
        d1 = prj->AddDoc(groupId, "first");
        d2 = prj->AddDoc(groupId, "second");
        // Checked once, after both adds, so that a failed add stops the test before the ids are
        // read from the handles.
        ASSERT_EQ(gError.GetCode(), 0);
        id1 = d1.Get()->ObjId();
        id2 = d2.Get()->ObjId();
        // Set to 0 for every test of this fixture and put back to 100 in TearDown.
        DosSetSleepPercent(0);
    }
    void TearDown() override
    {
        DosSetSleepPercent(100);
        // The document handles are let go before the base TearDown drops the project handle that
        // they were made from.
        d1 = nullptr;
        d2 = nullptr;
        LclDBTest::TearDown();
    }
    // The path of a record's file in the scratch project folder, made the same way StorePath makes
    // the group's.
    std::string DocPath(int32_t id)
    {
        FILE_SPEC spec;
        prj->RecordFileSpec(id, &spec);
        return prjDir + "/" + spec.name;
    }
    // Gives null when the opening fails, and also when what opens is not a GroupDoc.
    GroupDoc* Open(int32_t id) { return dynamic_cast<GroupDoc*>(prj->OpenDoc(id)); }
    // The stored Owner of the group.
    std::string StoredOwner()
    {
        // Reads the group's record through prj->Stored, not through the fixture's group handle, so
        // that it shows only what was written.
        RefCntObj g = prj->Stored(groupId, kObjTypeDocGrp);
        return static_cast<DVDocGrpRecData*>(g.Get())->Owner.CStr();
    }
    void SetOwner(const char* owner)
    {
        // The fixture's user is "tester", so writing that Owner makes the group this user's; any
        // other name, or an empty one, does not.
        static_cast<DVDocGrpRecData*>(group.Get())->Owner = DVString(owner);
        prj->WriteObj(group);
    }

    RefCntObj d1;
    RefCntObj d2;
    int32_t id1 = 0;
    int32_t id2 = 0;
};

// ---------------------------------------------------------------------------------------------
// Documents and local DBs

TEST_F(GroupTest, RecordsNameTheirFilesAndANewCategoryHasItsStore)
{
    // The id is written in lowercase hex after the dot: 0xABC gives doc00000.abc. Sixteen bytes
    // hold the 12 characters and the terminator.
    char name[16];
    EXPECT_STREQ(MakeHexFileName("doc", 0, name), "doc00000.000");
    EXPECT_STREQ(MakeHexFileName("doc", 0xABC, name), "doc00000.abc");
    DVStreamHeader header;
    FILE_SPEC spec;
    prj->RecordFileSpec(groupId, &spec);
    // The group's own file is the store, with header LocalDB version 2; a document's file carries
    // the test diagram's type instead.
    ASSERT_TRUE(app->ReadFileHeader(&spec, &header));
    EXPECT_STREQ(header.DocTypeStr, "LocalDB");
    EXPECT_STREQ(header.DocTypeVersNum, "2");
    prj->RecordFileSpec(id1, &spec);
    ASSERT_TRUE(app->ReadFileHeader(&spec, &header));
    EXPECT_STREQ(header.DocTypeStr, kTestDiagName);
}

TEST_F(GroupTest, DocumentsAreWritableOnlyWhileThisUserHasTheGroup)
{
    // Only "tester", the fixture's current user, gets 0; an empty Owner (checked in) and another
    // user's name both give 1.
    struct Case {
        const char* owner;
        int readOnly;
    } cases[] = {{"tester", 0}, {"", 1}, {"somebody", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        SetOwner(c.owner);
        GroupDoc* doc = Open(id1);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->ReadOnly, c.readOnly);
        ASSERT_NE(doc->Store(), nullptr);
        EXPECT_EQ(doc->Store()->ReadOnly, c.readOnly);
        // Closed on each pass, since opening a document that is already open returns it as it is
        // (see the raise test), and the next owner would go unchecked.
        doc->CloseWindow();
        EXPECT_EQ(prj->FindOpenDoc(id1), nullptr);
    }
}

TEST_F(GroupTest, TheFilesHeaderDecidesTheTypeAndAStoreIsNoDocument)
{
    auto* r = static_cast<DVDocRecData*>(d1.Get());
    // Type 3 differs from the file's header; the opening is expected to overwrite the record's
    // type with kTestDiagType.
    r->DocType = 3;   // the record says another type than its file
    prj->WriteObj(d1);
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(r->DocType, kTestDiagType);

    // The second document's file gets the store's bytes, and so a LocalDB header; LoadDoc refuses
    // it in a box and leaves gError clear.
    WriteAll(DocPath(id2), ReadAll(StorePath()));
    xvtp_clear_questions();
    EXPECT_EQ(prj->LoadDoc(id2), nullptr);
    EXPECT_TRUE(Asked("Unknown document type"));
    EXPECT_EQ(gError.GetCode(), 0);

    // With the file gone, the same LoadDoc gives a different box.
    remove(DocPath(id2).c_str());
    EXPECT_EQ(prj->LoadDoc(id2), nullptr);
    EXPECT_TRUE(Asked("File does not exist"));
}

TEST_F(GroupTest, OpenGroupDocOpensTheOldestOfTheType)
{
    DVDocument* doc = prj->OpenGroupDoc(groupId, kTestDiagType);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc, prj->FindOpenDoc(id1));
    EXPECT_EQ(prj->FindOpenDoc(id2), nullptr);
    xvtp_clear_questions();
    EXPECT_EQ(prj->OpenGroupDoc(groupId, 3), nullptr);
    EXPECT_TRUE(Asked("No  in document group"));
}

// A document that another program holds is waited for as every lock of another program is, then
// the user is asked to Retry or Cancel, as often as he retries; Cancel gives the opening up.
TEST_F(GroupTest, AnOpenDocumentIsOnlyRaisedAndAReservedOneIsAskedAboutAfterABriefWait)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    // Both ids count as held by another program, but the first is already open: Open returns that
    // same document and takes no lock, so locks does not move.
    prj->heldByOther = {id1, id2};
    const int locks = prj->locks;
    EXPECT_EQ(Open(id1), doc);
    EXPECT_EQ(prj->locks, locks);

    xvtp_clear_questions();
    int asked = 0;
    // The first question is answered Retry and every later one Cancel, so there are two
    // Retry/Cancel questions and then the box saying the opening was not done, three in all.
    AnswerBy user([&](const XvtQuestion&) { return AnswerBy::Button(++asked == 1 ? RESP_DEFAULT : RESP_2); });
    xvtp_set_responder(&user);
    EXPECT_EQ(Open(id2), nullptr);
    EXPECT_GT(prj->locks, locks);
    ASSERT_EQ(xvtp_questions().size(), 3u);   // Retry, then Cancel, then the box of the opening not done
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(xvtp_questions()[i].text, "Document \"second\" is in use by another program.");
        EXPECT_EQ(xvtp_questions()[i].buttons[0], "Retry");
        EXPECT_EQ(xvtp_questions()[i].buttons[1], "Cancel");
    }
    EXPECT_EQ(xvtp_questions()[2].text, "Document \"second\" was not opened: you cancelled the wait for another program.");
    EXPECT_EQ(gError.GetCode(), 0);
    // The Cancel is reported only by the opening's box and leaves no pending cancel for another
    // caller to take.
    EXPECT_FALSE(TakeLockWaitCancel()) << "the Cancel is told by the opening's box";

    // Retry once the other program has let go: opened.
    user = AnswerBy([&](const XvtQuestion&) {
        // The program's hold is dropped while the question is showing, so the Retry that follows
        // finds the document free and only one question is asked.
        prj->heldByOther.clear();
        return AnswerBy::Button(RESP_DEFAULT);
    });
    xvtp_clear_questions();
    EXPECT_NE(Open(id2), nullptr);
    EXPECT_EQ(xvtp_questions().size(), 1u);
    // The responder is a local object; it is unset here, before it goes out of scope.
    xvtp_set_responder(nullptr);
}

TEST_F(GroupTest, ShapesAreShownInTheirDrawings)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclObj* o = AddObj(doc->Store(), "Shown");
    // Shape 5 is in the first document and shape 6 in the second; only the first is open, so
    // ShowShape selects 5 there and opens nothing else.
    o->AddShpAddr(id1, 5);
    o->AddShpAddr(id2, 6);
    o->ShowShape();
    EXPECT_EQ(doc->selected, std::vector<int32_t>{5});

    o->SetAccess(DVLclObj::kAccessExported);
    // Export gives the object an ExpId; ShowExpObj then opens the second document and selects in
    // both. The first's selection is not cleared, so 5 appears twice.
    ASSERT_EQ(o->Export(), 0);
    prj->ShowExpObj(o->ExpId);
    auto* other = dynamic_cast<GroupDoc*>(prj->FindOpenDoc(id2));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(doc->selected, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(other->selected, std::vector<int32_t>{6});

    // Once address 5 is removed, only the second document's shape 6 is selected.
    o->RemoveShpAddr(5);
    doc->selected.clear();
    other->selected.clear();
    o->ShowShape();
    EXPECT_EQ(other->selected, std::vector<int32_t>{6});
    EXPECT_TRUE(doc->selected.empty());
}

TEST_F(GroupTest, DeletingADocumentTakesItsShapesAndItsFile)
{
    GroupDoc* doc = Open(id2);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    // One object has a shape only in the first document and the other has shapes in both. Deleting
    // the first document should remove the former and leave the latter with one address.
    DVLclObj* only = AddObj(store, "only in the first");
    only->AddShpAddr(id1, 1);
    DVLclObj* both = AddObj(store, "in both");
    both->AddShpAddr(id1, 2);
    both->AddShpAddr(id2, 3);
    const int32_t onlyId = only->LclId;
    const int32_t bothId = both->LclId;
    // Saved first, so that the read at the end shows what the deletion itself saved.
    ASSERT_EQ(store->DoSave(), 0);

    ASSERT_EQ(prj->DeleteObj(id1, kObjTypeDoc), 0);
    EXPECT_FALSE(prj->Has(id1));
    EXPECT_EQ(access(DocPath(id1).c_str(), F_OK), -1);
    EXPECT_EQ(store->FindByLclId(onlyId), nullptr);
    ASSERT_NE(store->FindByLclId(bothId), nullptr);
    EXPECT_EQ(store->FindByLclId(bothId)->ShpAddrCount(), 1);
    EXPECT_EQ(store->ChangeCount, 0);   // saved with the deletion
    DVLclDBData* read = LoadStore();
    EXPECT_EQ(read->GetMngr()->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Group save and revert

TEST_F(GroupTest, SavingAGroupSavesItsChangedDocumentsAndItsStoreUnderTheGroupsReservation)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    doc->Edit("new text");
    AddObj(store, "new object");
    // Counters taken before the save show that it reserved the group and committed.
    const int locks = prj->locks;
    const int commits = prj->commits;
    EXPECT_EQ(store->SaveGroup(), 0);
    EXPECT_EQ(doc->ChangeCount, 0);
    EXPECT_EQ(store->ChangeCount, 0);
    EXPECT_GT(prj->locks, locks);
    EXPECT_GT(prj->commits, commits);
    EXPECT_NE(ReadAll(DocPath(id1)).find("new text"), std::string::npos);
    EXPECT_EQ(LoadStore()->GetMngr()->Count(), 1);

    // Nothing changed: a transaction, nothing written.
    const std::string before = ReadAll(StorePath());
    // With nothing changed, a second save leaves the store file byte for byte the same.
    EXPECT_EQ(store->SaveGroup(), 0);
    EXPECT_TRUE(ReadAll(StorePath()) == before);
}

TEST_F(GroupTest, AGroupOfAnotherUserOrOneThatCannotBeReservedIsNotSaved)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    // ReadOnly is forced to 0 so that the edit counts; with another user as Owner the save returns
    // 0, asks nothing and keeps the change count at 1.
    doc->ReadOnly = 0;
    doc->Edit("edit");
    static_cast<DVDocGrpRecData*>(group.Get())->Owner = DVString("somebody");
    prj->WriteObj(group);
    xvtp_clear_questions();
    EXPECT_EQ(store->SaveGroup(), 0);
    EXPECT_TRUE(xvtp_questions().empty());
    EXPECT_EQ(doc->ChangeCount, 1);

    // Held by another program: the user is asked; Cancel leaves the edits unsaved, and says so.
    SetOwner("tester");
    // No responder is set, so the question is answered Cancel and SaveGroup returns 1 with the
    // edits kept.
    prj->heldByOther = {groupId};
    xvtp_clear_questions();
    EXPECT_EQ(store->SaveGroup(), 1);
    EXPECT_EQ(QuestionTexts(),
              (std::vector<std::string>{"Category \"Cat\" is in use by another program.",
                                        "Category \"Cat\" was not saved: you cancelled the wait for another program."}));
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_EQ(gError.GetCode(), 0);
}

TEST_F(GroupTest, AFailedGroupSaveStopsTheCheckInWithTheEditsStillWritable)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    AddObj(store, "unsaved");
    doc->Edit("unsaved text");
    // Writes fail from the first one on until IoSeamReset, so the save inside CheckIn fails; only
    // -1 is ruled out as its result.
    IoSeamArm(kIoWrite, 1, kIoFailOnward);
    xvtp_clear_questions();
    EXPECT_NE(prj->CheckIn(groupId), -1);
    IoSeamReset();
    EXPECT_TRUE(Asked("Error saving document group.\nCategory \"Cat\" could not be saved: Input/output error."));
    EXPECT_EQ(StoredOwner(), "tester");
    EXPECT_EQ(doc->ReadOnly, 0);
    EXPECT_EQ(store->ReadOnly, 0);
    EXPECT_GT(store->ChangeCount, 0);
    EXPECT_EQ(gError.GetCode(), 0);

    // Once the save works the check-in goes through and the group turns read-only.
    EXPECT_EQ(prj->CheckIn(groupId), 0);
    EXPECT_EQ(StoredOwner(), "");
    EXPECT_EQ(doc->ReadOnly, 1);
    EXPECT_EQ(store->ReadOnly, 1);
    EXPECT_EQ(store->ChangeCount, 0);
}

TEST_F(GroupTest, RevertRereadsTheGroupAndAFailedRevertClosesItsWindows)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    // The text is set and counted as a change so that this save writes "saved"; the edit and
    // object added afterwards are what the revert must drop.
    doc->text = "saved";
    doc->IncrementChangeCount();
    AddObj(store, "kept");
    ASSERT_EQ(store->SaveGroup(), 0);
    doc->Edit("dropped");
    AddObj(store, "dropped");

    store->RevertGroup();
    EXPECT_EQ(doc->text, "saved");
    EXPECT_EQ(doc->ChangeCount, 0);
    ASSERT_NE(store->GetMngr(), nullptr);
    EXPECT_EQ(store->GetMngr()->Count(), 1);
    EXPECT_EQ(store->ChangeCount, 0);

    // With the store file gone, the revert cannot reread it: the group's window closes and gError
    // stays clear.
    remove(StorePath().c_str());
    store->RevertGroup();
    EXPECT_EQ(prj->FindOpenDoc(id1), nullptr);   // its window closed
    EXPECT_EQ(gError.GetCode(), 0);
}

TEST_F(GroupTest, TheSyncAfterARevertMakesTheExpObjRecordsMatchTheExportedObjects)
{
    GroupDoc* doc = Open(id1);
    ASSERT_NE(doc, nullptr);
    DVLclDBData* store = doc->Store();
    auto exported = [&](const char* name) {
        DVLclObj* o = AddObj(store, name);
        o->SetAccess(DVLclObj::kAccessExported);
        return o;
    };
    DVLclObj* fresh = exported("fresh");          // no record yet
    DVLclObj* renamed = exported("renamed");      // its record has an old name
    DVLclObj* lost = exported("lost");            // its record was deleted
    DVLclObj* demoted = exported("demoted");      // no longer exported
    DVLclObj* same = exported("same");            // in step
    // The fresh object is left out here so that it has no record; the other four get theirs now.
    for (DVLclObj* o : {renamed, lost, demoted, same})
        ASSERT_EQ(o->Export(), 0);
    const int32_t renamedExp = renamed->ExpId, lostExp = lost->ExpId, demotedExp = demoted->ExpId;
    const int32_t freshId = fresh->LclId, renamedId = renamed->LclId;
    // The rename and the demotion come after Export and before the save, so their records no
    // longer match.
    renamed->SetNameString("renamed again", '\n');
    demoted->SetAccess(DVLclObj::kAccessLocal);
    ASSERT_EQ(store->SaveGroup(), 0);
    {
        // The lost object's record is deleted directly, behind the store's back.
        RefCntObj r = prj->Stored(lostExp, kObjTypeExpObj);
        prj->DeleteObj(r);
    }
    // An orphan record of this group whose object is gone.
    auto* orphan = new DVExpObjRecData;
    orphan->GrpId = groupId;
    // No object in the store has LclId 999.
    orphan->LclId = 999;
    RefCntObj orphanHandle = prj->Add(orphan);
    const int32_t orphanExp = orphan->GetObjId();
    // The handle is dropped so that the orphan record stays only in the project.
    orphanHandle = nullptr;

    CaptureConsole console;
    // The revert rereads the store and syncs the records: it creates the missing ones, updates the
    // renamed one and deletes the demoted and orphan ones, as the console lines show.
    store->RevertGroup();
    const std::string& out = console.Text();
    EXPECT_NE(out.find("Syncing exported objects with project database...\n"), std::string::npos);
    EXPECT_NE(out.find("Create: DVLclObj("), std::string::npos);
    EXPECT_NE(out.find("Update: DVLclObj("), std::string::npos);
    EXPECT_NE(out.find("Deleting: DVRefCntData: "), std::string::npos);

    DVLclObjMngr* m = store->GetMngr();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->FindByLclId(freshId)->ExpId, 0);
    EXPECT_TRUE(prj->Has(m->FindByLclId(freshId)->ExpId));
    // The lost record is made again under its old ObjId.
    EXPECT_TRUE(prj->Has(lostExp));   // made again under the same ObjId
    EXPECT_FALSE(prj->Has(demotedExp));
    EXPECT_FALSE(prj->Has(orphanExp));
    RefCntObj r = prj->Stored(renamedExp, kObjTypeExpObj);
    EXPECT_STREQ(static_cast<DVExpObjRecData*>(r.Get())->ExpName.CStr(), "renamed again");
    EXPECT_TRUE(m->FindByLclId(renamedId)->MatchesExpObj(*static_cast<DVExpObjRecData*>(r.Get())));
}
