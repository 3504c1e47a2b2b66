/*
 * Exercises the class model's member types: the display text of attributes and operations,
 * qualifier flags kept as words, the member collections' list operations, the cardinality parser,
 * the display lists built for a class, and the object-file images of both collections. Classes and
 * relations come from the in-memory fakes. These fakes supply the class names, relation names and
 * targets that the member text depends on. Each test builds the objects it needs itself.
 */
#include "project/bchclsat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "bchfixture.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"

namespace {

// Copies every string of the list in order, then destroys the list, so callers hand over ownership
// of the list they pass.
std::vector<std::string> Lines(SLIST list)
{
    std::vector<std::string> out;
    for (SLIST_ELT e = xvt_slist_get_first(list); e; e = xvt_slist_get_next(list, e))
        out.push_back(xvt_slist_get(list, e, nullptr));
    xvt_slist_destroy(list);
    return out;
}

TEST(BchClsAttr, DisplayLines)
{
    FakeCls foo("Foo");
    DVString s;
    DVBchClsAttr a;
    a.SetName("count");
    a.SetClass("int");
    a.SetDefExpr("0");
    a.SetExpCtrl(1);
    // The leading bars count the export control value, one for 1 and three for 3; the prefix goes
    // before the name, and the default expression follows after =.
    a.GetText(s, "Base::");
    EXPECT_STREQ(s.CStr(), "| Base::count : int = 0");

    DVBchClsAttr user;
    user.SetUserImplementation("int x[4];");
    user.GetText(s, "");
    EXPECT_STREQ(s.CStr(), "(Unspecified)");   // without the value-2 bit the text is not shown
    // With the user-implementation flag set, the text after the bars is the implementation itself.
    user.SetSpAttr(kAttrUserImpl);
    user.SetExpCtrl(3);
    user.GetText(s, "");
    EXPECT_STREQ(s.CStr(), "||| int x[4];");
    user.SetExpCtrl(200);   // out of range: read as implementation, never past the table
    user.GetText(s, "");
    EXPECT_STREQ(s.CStr(), "||| int x[4];");
    EXPECT_STREQ(user.GetExpCtrlName(), "implementation");

    DVBchClsOp op;
    op.SetArgs("int a");
    op.SetQual(kOpConstructor);
    // Constructors and destructors take their name from the class passed in, so Foo gives Foo(int
    // a) and ~Foo().
    op.GetText(s, &foo, "");
    EXPECT_STREQ(s.CStr(), "Foo(int a)");
    DVBchClsOp dtor;
    dtor.SetQual(kOpDestructor);
    dtor.SetExpCtrl(2);
    dtor.GetText(s, &foo, "");
    EXPECT_STREQ(s.CStr(), "|| ~Foo()");
    DVBchClsOp none;
    // An unnamed plain operation shows the prefix, then the placeholder.
    none.GetText(s, &foo, "X::");
    EXPECT_STREQ(s.CStr(), "X::(Unspecified)");
    none.SetSpAttr(kOpUserImpl);
    // A user-implemented operation shows only its implementation, with no bars for export control
    // 0.
    none.SetUserImplementation("void f() {}");
    none.GetText(s, &foo, "");
    EXPECT_STREQ(s.CStr(), "void f() {}");
}

TEST(BchClsAttr, QualifierWords)
{
    DVBchClsOp op;
    // All seven low bits give one word each, listed in bit order from pure virtual up to
    // destructor.
    op.SetQual(0x7F);
    EXPECT_STREQ(op.GetQualText(), "pure virtual, virtual, static, inline, const, constructor, destructor");
    // GetQual reads the flags back from the stored words, which is why bits with no word come back
    // as 0 below.
    EXPECT_EQ(op.GetQual(), 0x7Fu);
    op.SetQual(0x180);   // beyond the table
    EXPECT_STREQ(op.GetQualText(), "");
    EXPECT_EQ(op.GetQual(), 0u);

    struct {
        const char* text;
        uint32_t flags;
    } cases[] = {
        {"constructor", kOpConstructor}, {"pure virtual", kOpPureVirtual}, {"const", kOpConst},
        {"inline,virtual", kOpInline | kOpVirtual}, {"  static ", kOpStatic}, {"nonsense", 0},
    };
    for (const auto& c : cases) {
        // Setting the words directly shows how they are parsed: commas with or without spaces,
        // surrounding blanks ignored, unknown words giving no flag.
        op.Qual.ClearText();
        op.Qual.SetText(c.text);
        EXPECT_EQ(op.GetQual(), c.flags) << c.text;
    }

    DVBchClsAttr a;
    a.SetQual(kAttrConst | kAttrStatic);
    EXPECT_STREQ(a.GetQualText(), "const, static");
    // const and static are the two lowest bits, 1 and 2, so together they give 3.
    EXPECT_EQ(a.GetQual(), 3u);
}

TEST(BchClsAttr, ListOperations)
{
    // Names are the index digits, so a collection of 3 reads 012 through names.
    auto make = [](int n) {
        auto* col = new DVBchClsAttrCol;
        for (int i = 0; i < n; ++i) {
            auto* a = new DVBchClsAttr;
            a->SetName(std::to_string(i).c_str());
            col->Append(a);
        }
        return col;
    };
    auto names = [](const DVBchClsAttrCol& c) {
        std::string s;
        for (DVBchClsAttr* a = c.First(); a; a = c.Next(a))
            s += a->GetName();
        return s;
    };
    DVBchClsAttrCol* c = make(3);
    c->RemoveRange(2, 2);   // passes the end: nothing
    EXPECT_EQ(names(*c), "012");
    // A negative start removes nothing either.
    c->RemoveRange(-1, 1);
    EXPECT_EQ(names(*c), "012");
    // Start 1 with count 2 removes 1 and 2, leaving 0.
    c->RemoveRange(1, 2);
    EXPECT_EQ(names(*c), "0");
    EXPECT_EQ(c->GetCount(), 1);
    EXPECT_EQ(c->GetAt(1), nullptr);
    EXPECT_EQ(c->GetAt(-1), nullptr);

    DVBchClsAttrCol* d = make(3);
    // MoveAt takes d's element 1, named 1, off d and appends it to c; index 7 is past d's end and
    // moves nothing.
    d->MoveAt(1, *c);
    d->MoveAt(7, *c);
    EXPECT_EQ(names(*c), "01");
    EXPECT_EQ(names(*d), "02");
    // MoveAll appends d's elements in order and leaves d empty.
    d->MoveAll(*c);
    EXPECT_EQ(names(*c), "0102");
    EXPECT_EQ(c->GetCount(), 4);
    EXPECT_EQ(d->GetCount(), 0);

    DVBchClsAttrCol copy(*c);
    // The copy holds its own members, so renaming c's first leaves the copy at 0102; assignment
    // copies the same way.
    c->GetAt(0)->SetName("changed");
    EXPECT_EQ(names(copy), "0102");
    *d = copy;
    EXPECT_EQ(names(*d), "0102");

    auto* rel = new DVBchClsAttr;
    rel->SetSpAttr(kAttrFromRelation);
    rel->SetSessionId(7);
    rel->SetLclId(9);
    d->Append(rel);
    // Removal needs both ids to match: session 7 with local 8 misses, and 7 with 9 removes the
    // relation attribute.
    d->RemoveRelationAttr(7, 8);
    EXPECT_EQ(d->GetCount(), 5);
    d->RemoveRelationAttr(7, 9);
    EXPECT_EQ(d->GetCount(), 4);
    // A null append is ignored and leaves the count unchanged.
    d->Append(nullptr);
    EXPECT_EQ(d->GetCount(), 4);
    delete c;
    delete d;
}

TEST(BchClsAttr, CardinalityTable)
{
    struct {
        const char* text;
        uint8_t code;
        int32_t min, max;
    } cases[] = {
        {"", kCardNone, INT_MAX, INT_MIN},
        {"*", kCardNone, INT_MAX, INT_MIN},
        {"0", kCardZero, 0, 0},
        {"1", kCardOne, 1, 1},
        {"7", kCardFixed, 7, 7},
        {"0..1", kCardZeroOne, 0, 1},
        {"1..n", kCardOneMany, 1, INT_MAX},
        {"n", kCardZeroMany, 0, INT_MAX},
        {"n..1", kCardZeroMany, 0, INT_MAX},
        {"1,n", kCardZeroMany, 0, INT_MAX},
        {"3..5", kCardRange, 3, 5},
        {"2,4", kCardRange, 2, 4},
        {"3..n", kCardSomeMany, 3, INT_MAX},
        {"1. .2", kCardRange, 1, 2},               // two single dots are no range
        {"many", kCardZeroMany, 0, INT_MAX},
        {"2147483647", kCardFixed, INT_MAX, INT_MAX},
        {"99999999999", kCardFixed, INT_MAX, INT_MAX},   // saturates instead of wrapping
        {"1..123456789012", kCardOneMany, 1, INT_MAX},   // a saturated bound reads as unbounded
        {"0..\xe9\xe9", kCardZero, 0, 0},          // bytes above 127 are skipped, never negative indices
    };
    // Each text is parsed into a fresh cardinality and all three of code, Min and Max are checked;
    // dots or a comma both separate the bounds, as 3..5 and 2,4 show.
    for (const auto& c : cases) {
        DVBchCardinality card;
        ParseCardinality(card, c.text);
        EXPECT_EQ(card.Code, c.code) << c.text;
        EXPECT_EQ(card.Min, c.min) << c.text;
        EXPECT_EQ(card.Max, c.max) << c.text;
    }
    DVBchCardinality card;
    // A null text gives the none code, like the empty one.
    ParseCardinality(card, nullptr);
    EXPECT_EQ(card.Code, kCardNone);
}

TEST(BchClsAttr, MakeSListAsksTheOwnerForRelationAttributes)
{
    FakeModel m;
    FakeCls car("Car"), wheel("Wheel");
    // The relation's target access of 2 and its name make up the second line below.
    FakeRel* has = m.Connect(kRelHas, &car, &wheel);
    has->name = "wheels";
    has->trgAccess = 2;
    car.AddAttr("speed", "int");
    auto* ra = new DVBchClsAttr;
    ra->SetSpAttr(kAttrFromRelation);
    ra->SetSessionId(has->sid);
    ra->SetLclId(has->lid);
    car.attrs.Append(ra);
    auto* orphan = new DVBchClsAttr;   // a relation the class no longer has
    orphan->SetSpAttr(kAttrFromRelation);
    // Its local id matches no relation of car.
    orphan->SetLclId(999);
    car.attrs.Append(orphan);
    // Plain attributes show as they are. A relation attribute is resolved through the owner class
    // to the relation with the same ids and shown with its target access bars, name and target
    // class. One with no match falls back to the placeholder.
    EXPECT_EQ(Lines(car.attrs.MakeSList(&car, "Car::")),
              (std::vector<std::string>{"Car::speed : int", "|| Car::wheels : Wheel", "Car::(Unspecified)"}));
    car.AddOp("Drive", "void", "int km");
    // Operations go through the same path; export control 0 gives no bars.
    EXPECT_EQ(Lines(car.ops.MakeSList(&car, "")), (std::vector<std::string>{"Drive(int km)"}));
}

// Members survive the object files in both forms and come back as the same bytes.
TEST(BchClsAttr, ObjectImagesRoundTrip)
{
    // Registers the member collection types so the reader can recreate them from the type names
    // written into the image.
    RegisterBchMemberClasses();
    FakeCls foo("Foo");
    // Export control 1, static qualifier and default 3; the two-line definition and user
    // implementation set below must survive too.
    auto* a = foo.AddAttr("count", "int", 1, kAttrStatic, "3");
    a->SetDef("first\nsecond", '\n');
    a->SetUserImplementation("int count;");
    foo.AddAttr("name", "char*");
    auto* op = foo.AddOp("Run", "void", "int a = 1", kOpVirtual | kOpConst, 2);
    op->SetSpAttr(kOpUserImpl);
    // Each form runs two rounds: round 0 writes the fake class's collections and reads them back,
    // round 1 writes the collections read back, so equal bytes show reading kept everything the
    // writer stores.
    for (int ascii = 0; ascii <= 1; ++ascii) {
        SCOPED_TRACE(ascii);
        std::string bytes[2];
        DVBchClsAttrCol* attrsBack = nullptr;
        DVBchClsOpCol* opsBack = nullptr;
        for (int round = 0; round < 2; ++round) {
            FILE* f = tmpfile();
            ASSERT_NE(f, nullptr);
            void* roots[2] = {round ? static_cast<void*>(attrsBack) : &foo.attrs,
                              round ? static_cast<void*>(opsBack) : &foo.ops};
            const char* names[2] = {"DVBchClsAttrCol", "DVBchClsOpCol"};
            ASSERT_EQ(WriteObjectImage(ascii, kImageMediumFile, 1, f, 2, roots, names), 0);
            // After writing, the position is the image's length in bytes.
            long n = ftell(f);
            bytes[round].resize(static_cast<size_t>(n));
            rewind(f);
            ASSERT_EQ(fread(bytes[round].data(), 1, bytes[round].size(), f), bytes[round].size());
            if (round == 0) {
                rewind(f);
                void* back[2] = {nullptr, nullptr};
                const char* types[2] = {nullptr, nullptr};
                ASSERT_EQ(ReadObjectImage(ascii, kImageMediumFile, 1, f, 2, back, types), 0);
                attrsBack = static_cast<DVBchClsAttrCol*>(back[0]);
                opsBack = static_cast<DVBchClsOpCol*>(back[1]);
                ASSERT_NE(attrsBack, nullptr);
                ASSERT_NE(opsBack, nullptr);
            }
            fclose(f);
        }
        EXPECT_EQ(bytes[0], bytes[1]);
        ASSERT_EQ(attrsBack->GetCount(), 2);
        DVBchClsAttr* b = attrsBack->GetAt(0);
        EXPECT_EQ(b->GetName(), "count");
        // The definition was stored with newline as separator and is read back joined with |.
        EXPECT_STREQ(b->GetDef('|').CStr(), "first|second");
        EXPECT_EQ(b->GetQual(), kAttrStatic);
        EXPECT_EQ(b->GetExpCtrl(), 1);
        EXPECT_EQ(b->GetLclId(), a->GetLclId());
        EXPECT_STREQ(b->GetUserImplementation(), "int count;");
        EXPECT_STREQ(attrsBack->GetAt(1)->GetClass(), "char*");
        ASSERT_EQ(opsBack->GetCount(), 1);
        EXPECT_STREQ(opsBack->GetAt(0)->GetArgs(), "int a = 1");
        EXPECT_EQ(opsBack->GetAt(0)->GetQual(), kOpVirtual | kOpConst);
        EXPECT_EQ(opsBack->GetAt(0)->GetSpAttr(), kOpUserImpl);
        // The collections read back belong to this test and are freed on each pass; the fake class
        // keeps its own.
        delete attrsBack;
        delete opsBack;
    }
}

}  // namespace
