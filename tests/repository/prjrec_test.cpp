/*
 * Exercises the project, entry, group, document and exported-object records: their coded field
 * bytes and reading them back, the group's trailing store session, their dumps, how their
 * collections sort and pick, the group's check-out tests, and a cache that files records by object
 * id. Coded and ReadBack run each record through a memory stream, and S and L build the expected
 * bytes to compare with. The fixture registers the framework classes and clears gError and
 * ZZstatus before and after each test, so that no error or status bit carries from one test into
 * the next.
 */
#include "repository/prjrec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "framework/appl.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "persistence/zzclass.h"
#include "persistence/zzmsg.h"
#include "platform/toolkit/drive.h"
#include "support/capture_console.h"

namespace {

// Takes the length from GetSize rather than stopping at a terminator, because the coded bytes hold
// zero bytes (a 4-byte 7 is 00 00 00 07).
std::string Coded(DVObjRecData& r)
{
    DVMemStream s;
    r.WriteFields(s);
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetSize()));
}

// Big-endian 4-byte integer and length-prefixed string, as the binary coding writes them.
std::string L(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Length then bytes, with no terminator: S("abc") is 00 00 00 03 'a' 'b' 'c', 7 bytes.
std::string S(const std::string& t) { return L(static_cast<uint32_t>(t.size())) + t; }

// One static stream serves every call; SetSize(0) drops the previous call's bytes, and the
// position goes back to 0 so that ReadFields starts at the type tag. The caller owns the new
// record and wraps it in a RefCntObj.
template <class R> R* ReadBack(const std::string& bytes)
{
    static DVMemStream s;
    s.SetSize(0);
    s.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0, 0);
    auto* r = new R;
    r->ReadFields(s);
    return r;
}

// SetUp registers the framework classes before any record is coded or read back.
struct PrjRec : ::testing::Test {
    void SetUp() override
    {
        RegisterFrameworkClasses();
        gError.Clear();
        ZZstatus = 0;
    }
    void TearDown() override
    {
        gError.Clear();
        ZZstatus = 0;
    }
};

TEST_F(PrjRec, EveryTypeHasItsStoredBytesAndReadsBack)
{
    auto* prj = new DVPrjRecData;
    RefCntObj hp(prj);
    prj->SetObjId(0x11);
    prj->PrjName = "abc";
    // Type tag 30006, id 0x11, "abc" with its length, then PrjType, left at 0.
    EXPECT_EQ(Coded(*prj), L(30006) + L(0x11) + S("abc") + L(0));
    EXPECT_EQ(Coded(*prj).size(), 19u);   // 4 + 4 + (4 + 3) + 4

    auto* ent = new DVPrjEntryData;
    RefCntObj he(ent);
    ent->SetObjId(2);
    ent->PrjId = 0x12;
    ent->GrpId = 0x2A;
    EXPECT_EQ(Coded(*ent), L(30004) + L(2) + L(0x12) + L(0x2A));

    auto* grp = new DVDocGrpRecData;
    RefCntObj hg(grp);
    grp->SetObjId(3);
    grp->ParId = 7;
    grp->GrpName = "Cat";
    grp->GrpType = -2;
    grp->Owner = "ann";
    // A negative GrpType is written as its 32-bit two's complement: -2 becomes FFFFFFFE.
    EXPECT_EQ(Coded(*grp), L(30005) + L(3) + L(7) + S("Cat") + L(0xFFFFFFFE) + S("ann"));

    auto* doc = new DVDocRecData;
    RefCntObj hd(doc);
    doc->SetObjId(4);
    doc->DocName = "Main";
    doc->DocType = 21110;
    doc->GrpId = 3;
    EXPECT_EQ(Coded(*doc), L(30001) + L(4) + S("Main") + L(21110) + L(3));

    auto* exp = new DVExpObjRecData;
    RefCntObj hx(exp);
    exp->SetObjId(5);
    exp->ExpName = "Cls";
    exp->ExpType = 30055;
    exp->GrpId = 3;
    exp->LclId = 9;
    exp->Attr0 = -1;
    EXPECT_EQ(Coded(*exp), L(30002) + L(5) + S("Cls") + L(30055) + L(3) + L(9) + L(0xFFFFFFFF));

    RefCntObj r1(ReadBack<DVPrjRecData>(Coded(*prj)));
    auto* p = static_cast<DVPrjRecData*>(r1.Get());
    EXPECT_EQ(p->GetObjId(), 0x11);
    EXPECT_STREQ(p->PrjName.CStr(), "abc");
    RefCntObj r2(ReadBack<DVDocGrpRecData>(Coded(*grp)));
    auto* g = static_cast<DVDocGrpRecData*>(r2.Get());
    EXPECT_EQ(g->ParId, 7);
    EXPECT_EQ(g->GrpType, -2);
    EXPECT_STREQ(g->Owner.CStr(), "ann");
    RefCntObj r3(ReadBack<DVExpObjRecData>(Coded(*exp)));
    auto* x = static_cast<DVExpObjRecData*>(r3.Get());
    EXPECT_EQ(x->ExpType, 30055);   // a short read back through a long and narrowed
    EXPECT_EQ(x->LclId, 9);
    EXPECT_EQ(x->Attr0, -1);
    RefCntObj r4(ReadBack<DVDocRecData>(Coded(*doc)));
    EXPECT_EQ(static_cast<DVDocRecData*>(r4.Get())->DocType, 21110);
    RefCntObj r5(ReadBack<DVPrjEntryData>(Coded(*ent)));
    EXPECT_EQ(static_cast<DVPrjEntryData*>(r5.Get())->GrpId, 0x2A);

    // An empty name is stored with length 0; a stored null string reads back as empty.
    auto* empty = new DVPrjRecData;
    RefCntObj h0(empty);
    EXPECT_EQ(Coded(*empty), L(30006) + L(0) + L(0) + L(0));
    // A length of FFFFFFFF marks a null name; PrjType still reads 3 from the next four bytes, so
    // no name bytes are taken after that marker.
    RefCntObj r6(ReadBack<DVPrjRecData>(L(30006) + L(1) + L(0xFFFFFFFF) + L(3)));
    EXPECT_STREQ(static_cast<DVPrjRecData*>(r6.Get())->PrjName.CStr(), "");
    EXPECT_EQ(static_cast<DVPrjRecData*>(r6.Get())->PrjType, 3);
    EXPECT_FALSE(ErrorPending());
}

// A group's record ends with the highest session of its store only once it is known: until then
// it keeps the bytes that older programs wrote and read, and a record without it reads as not
// known, also into a record object that knew one (a reservation reads the record again).
TEST_F(PrjRec, AGroupRecordEndsWithItsStoresSessionOnlyWhenItIsKnown)
{
    auto* grp = new DVDocGrpRecData;
    RefCntObj hg(grp);
    grp->SetObjId(3);
    grp->ParId = 7;
    grp->GrpName = "Cat";
    grp->GrpType = 30054;
    // With StoreSessionId still 0, the coding ends at the owner, which here is empty (a length of
    // 0).
    const std::string older = L(30005) + L(3) + L(7) + S("Cat") + L(30054) + S("");
    EXPECT_EQ(Coded(*grp), older);
    grp->StoreSessionId = 0x41;
    EXPECT_EQ(Coded(*grp), older + L(0x41));

    RefCntObj known(ReadBack<DVDocGrpRecData>(older + L(0x41)));
    EXPECT_EQ(static_cast<DVDocGrpRecData*>(known.Get())->StoreSessionId, 0x41);
    DVMemStream s;
    s.WriteBytes(older.data(), static_cast<int32_t>(older.size()));
    s.SetPosition(0, 0);
    // The bytes are read into grp itself, which still holds 0x41, so the session must be reset to
    // 0, not left as it was.
    grp->ReadFields(s);
    EXPECT_EQ(grp->StoreSessionId, 0);
    EXPECT_STREQ(grp->GrpName.CStr(), "Cat");
    EXPECT_FALSE(ErrorPending());
}

TEST_F(PrjRec, DumpsPrintOneLineAfterTheBase)
{
    CaptureConsole console;
    auto* exp = new DVExpObjRecData;
    RefCntObj h(exp);
    exp->SetRecNum(0x1C);
    exp->SetObjId(42);
    exp->ExpName = "Cls";
    exp->ExpType = 30055;
    exp->GrpId = 7;
    exp->LclId = 3;
    exp->Attr0 = -1;
    exp->Dump();
    // ObjId is zero-padded to six digits (42 becomes 000042) and RecNum is shown in hex to eight
    // digits (0x1C becomes 0x0000001C).
    EXPECT_NE(console.Text().find("ObjId=000042, ObjType=30002 RecNum=0x0000001C\n"), std::string::npos)
        << console.Text();
    EXPECT_NE(console.Text().find("  DVExpObjRecData: ExpName=Cls ExpType=30055 GrpId=000007 LclId=000003 Attr0=-1\n"),
              std::string::npos);
    console.Clear();
    auto* grp = new DVDocGrpRecData;
    RefCntObj g(grp);
    grp->GrpName = "G";
    grp->GrpType = 30054;
    grp->Owner = "ann";
    DVRsrcMngr cache;
    // The id is set before Add, so the cache files the group under 5.
    grp->SetObjId(5);
    cache.Add(g);
    cache.Dump();
    // The manager's header comes first, at offset 0, before the dump of any record.
    EXPECT_EQ(console.Text().find("Resource manager objects:\n"), 0u);
    EXPECT_NE(console.Text().find("  DVDocGrpRecData: ParId=000000 GrpName=G GrpType=30054 Owner=ann\n"),
              std::string::npos);
}

// The id defaults to 0 for groups that are only sorted or tested and never cached.
RefCntObj Grp(const char* name, int16_t type, const char* owner, int32_t id = 0)
{
    auto* g = new DVDocGrpRecData;
    g->GrpName = name;
    g->GrpType = type;
    g->Owner = owner;
    g->SetObjId(id);
    return RefCntObj(g);
}

RefCntObj Doc(const char* name, int16_t type, int32_t id)
{
    auto* d = new DVDocRecData;
    d->DocName = name;
    d->DocType = type;
    d->SetObjId(id);
    return RefCntObj(d);
}

// Reads through At by index, so the names come in the order of the collection's current sort key.
template <class C> std::vector<std::string> Names(C& col)
{
    std::vector<std::string> r;
    for (int i = 0; i < col.Count(); ++i)
        r.push_back(col.NameOf(col.At(i)));
    return r;
}

TEST_F(PrjRec, CollectionsSortByTheirKeys)
{
    DVDocGrpRecCol groups;
    for (auto g : {Grp("b", 2, "zed"), Grp("A", 1, ""), Grp("c", 1, "Ann"), Grp("a2", 2, ""), Grp("d", 1, "ann")})
        groups.AppendRecord(g);
    groups.BuildIndex();
    using V = std::vector<std::string>;
    EXPECT_EQ(Names(groups), (V{"A", "a2", "b", "c", "d"}));   // key 0: name, case ignored
    groups.SetSortKey(1);
    // Key 1 puts type first (A, c, d have type 1) and then the name.
    EXPECT_EQ(Names(groups), (V{"A", "c", "d", "a2", "b"}));
    groups.SetSortKey(2);   // checked in first, then owners ignoring case, then type and name
    // The owners "" come first (A, a2); then "Ann" and "ann" tie ignoring case and fall back to
    // type and name (c, d); "zed" comes last (b).
    EXPECT_EQ(Names(groups), (V{"A", "a2", "c", "d", "b"}));
    groups.SetSortKey(3);   // above 2: the order stays
    EXPECT_EQ(Names(groups), (V{"A", "a2", "c", "d", "b"}));
    SLIST list = groups.MakeNameList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(xvt_slist_count(list), 5);
    // Element 4 is the last one, "b", so the name list follows sort key 2.
    EXPECT_STREQ(xvt_slist_get_elt(list, 4, nullptr), "b");
    xvt_slist_destroy(list);

    // Built with 2, the collection sorts by ObjId (10, 20, 30 gives y, w, x); key 1 leaves that
    // order, y having type 4 and w, x both type 5.
    DVDocRecCol docs(2);
    for (auto d : {Doc("x", 5, 30), Doc("y", 4, 10), Doc("w", 5, 20)})
        docs.AppendRecord(d);
    docs.BuildIndex();
    EXPECT_EQ(Names(docs), (V{"y", "w", "x"}));   // by ObjId: creation order
    docs.SetSortKey(1);
    EXPECT_EQ(Names(docs), (V{"y", "w", "x"}));
    docs.SetSortKey(0);
    EXPECT_EQ(Names(docs), (V{"w", "x", "y"}));
    // Three records, so index 3 is past the end and gives null.
    EXPECT_EQ(docs.At(3), nullptr);

    DVPrjRecCol projects;
    for (const char* n : {"beta", "Alpha", "gamma"}) {
        auto* p = new DVPrjRecData;
        p->PrjName = n;
        projects.AppendRecord(RefCntObj(p));
    }
    projects.BuildIndex();
    EXPECT_EQ(Names(projects), (V{"Alpha", "beta", "gamma"}));

    // A pick list over an empty collection says so and chooses nothing.
    xvtp_clear_questions();
    DVDocGrpRecCol noGroups;
    DVDocRecCol noDocs;
    DVExpObjRecCol noExps;
    EXPECT_EQ(noGroups.Select(nullptr).Get(), nullptr);
    EXPECT_EQ(noDocs.Select(nullptr).Get(), nullptr);
    // Each empty Select returns an empty handle and raises one notice, read back in order below.
    EXPECT_EQ(noExps.Select(nullptr).Get(), nullptr);
    std::vector<std::string> notes;
    for (const XvtQuestion& q : xvtp_questions())
        notes.push_back(q.text);
    EXPECT_EQ(notes, (V{"There is no document group for selection", "There is no document for selection",
                        "There is no exported object for selection"}));
    xvtp_clear_questions();
}

TEST_F(PrjRec, CheckOutTestsNeedTheApplicationsUserName)
{
    RefCntObj mine = Grp("g", 0, "ann"), other = Grp("g", 0, "bob"), free = Grp("g", 0, "");
    auto g = [](RefCntObj& h) { return static_cast<DVDocGrpRecData*>(h.Get()); };
    // Without a DVApp there is no user name, so both the "by me" and "by other" tests are false,
    // while IsCheckedOut still holds because the owner is not empty.
    EXPECT_FALSE(g(mine)->IsCheckedOutByMe());   // no application
    EXPECT_FALSE(g(other)->IsCheckedOutByOther());
    EXPECT_TRUE(g(mine)->IsCheckedOut());
    {
        DVApp app;
        app.CurrentUser = const_cast<char*>("ann");
        EXPECT_TRUE(g(mine)->IsCheckedOutByMe());
        EXPECT_FALSE(g(mine)->IsCheckedOutByOther());
        EXPECT_TRUE(g(other)->IsCheckedOutByOther());
        // An empty owner is checked out by nobody, so it is neither the user's nor another's.
        EXPECT_FALSE(g(free)->IsCheckedOutByOther());
        EXPECT_FALSE(g(free)->IsCheckedOutByMe());
        app.CurrentUser = nullptr;
    }
}

TEST_F(PrjRec, TheCacheHoldsOneObjectPerIdAndLetsGoOfReleasedRecords)
{
    DVRsrcMngr cache;
    // An empty handle is refused with 0, and Find on an empty cache gives an empty handle.
    EXPECT_EQ(cache.Add(RefCntObj()), 0);
    EXPECT_EQ(cache.Find(7).Get(), nullptr);

    RefCntObj a = Grp("a", 0, "", 7);
    RefCntObj b = Grp("b", 0, "", 107);   // 7 and 107 may share a bucket: both stay findable
    ASSERT_EQ(cache.Add(a), 1);
    ASSERT_EQ(cache.Add(b), 1);
    EXPECT_EQ(cache.Find(7).Get(), a.Get());
    EXPECT_EQ(cache.Find(107).Get(), b.Get());
    EXPECT_EQ(cache.Count(), 2);

    // A record already in a cache is refused with the organisation's diagnostic.
    DVRsrcMngr other;
    EXPECT_EQ(other.Add(a), 0);
    // The refusal sets the kZZnotDisconnected bit; it is cleared here so the checks below start
    // from a clean status.
    EXPECT_NE(ZZstatus & kZZnotDisconnected, 0);
    ZZstatus = 0;

    // The record changes its id while cached: it is filed under the new one, and when it goes it
    // leaves no link behind, whatever bucket its old id named.
    static_cast<DVObjRecData*>(a.Get())->SetObjId(55);
    EXPECT_EQ(cache.Find(7).Get(), nullptr);
    EXPECT_EQ(cache.Find(55).Get(), a.Get());
    // Dropping the test's handle releases the record; the cache holds no reference to it, so 55 is
    // gone and only b remains.
    a = nullptr;
    EXPECT_EQ(cache.Find(55).Get(), nullptr);
    EXPECT_EQ(cache.Count(), 1);

    cache.Remove(107);
    EXPECT_EQ(cache.Find(107).Get(), nullptr);
    // Remove also clears the record's link back to the cache, which lets b be added again.
    EXPECT_EQ(static_cast<DVObjRecData*>(b.Get())->GetCache(), nullptr);
    ASSERT_EQ(cache.Add(b), 1);
    cache.RemoveAll();
    EXPECT_EQ(cache.Count(), 0);
    // RemoveAll empties the cache and clears that back link on b as well.
    EXPECT_EQ(static_cast<DVObjRecData*>(b.Get())->GetCache(), nullptr);
}

TEST_F(PrjRec, AManyRecordCacheSurvivesReleasesInAnyOrder)
{
    DVRsrcMngr cache;
    std::vector<RefCntObj> held;
    // The ids run 37, 74, … up to 18500, each a multiple of 37.
    for (int32_t id = 1; id <= 500; ++id) {
        held.push_back(Grp("g", 0, "", id * 37));
        ASSERT_EQ(cache.Add(held.back()), 1);
    }
    for (size_t i = 0; i < held.size(); i += 2)
        held[i] = nullptr;
    EXPECT_EQ(cache.Count(), 250);
    for (size_t i = 1; i < held.size(); i += 2)
        EXPECT_EQ(cache.Find(static_cast<int32_t>((i + 1) * 37)).Get(), held[i].Get());
    // 37 belonged to element 0, which has been released.
    EXPECT_EQ(cache.Find(37).Get(), nullptr);
}

}  // namespace
