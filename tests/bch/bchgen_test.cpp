/*
 * Tests of the Booch code generator on the fake classes, relations and models of bchfixture.h.
 * Generated header, body and report text is compared byte for byte with expected strings built by
 * the helpers here. Marker and Region build the protected-region marker lines, and FooHeader,
 * FooBody and FooReport spell out the full output for SmallModel's class Foo. The tests edit
 * generated files, regenerate them and check what survives. They also cover line ends, clean
 * copies, file naming, relations written as members, shared files, injected file failures,
 * backups, inheritance walks, report sections and configuration keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "bchfixture.h"

namespace {

// This is the rule above and below each class's banner comment, with a '/' at its outer ends.
const std::string kStars(78, '*');

// Foo: superclass Bar, a responsibility, two attributes and three operations.
struct SmallModel {
    // Foo gets the ids (1, 2) and Bar (1, 3). Markers write each part as eight hex digits, so
    // Foo's pair is kFooIds, and operation 103 appears as 00000067.
    SmallModel() : foo("Foo", 1, 2), bar("Bar", 1, 3)
    {
        foo.resp = "Holds things.";
        FakeRel* inh = m.Connect(kRelInheritance, &foo, &bar);
        // With this access the expected header reads ' : public Bar ' after the class name.
        inh->trgAccess = 0;
        foo.AddAttr("count", "int", 2);
        // This const static attribute is declared in the class and defined in the body as 'const
        // int Foo::limit = 10;'.
        foo.AddAttr("limit", "int", 2, kAttrConst | kAttrStatic, "10");
        // An unnamed constructor is declared as Foo(int a = 1). Its definition in the body drops
        // the default and gives Foo(int a ).
        foo.AddOp("", "", "int a = 1", kOpConstructor);   // id 103
        // Because Get is const and inline, its definition, with an Op_Body region, follows the
        // class in the header.
        foo.AddOp("Get", "int", "", kOpConst | kOpInline);   // id 104
        // The pure virtual operation is declared with = 0 and gets no definition in either file.
        foo.AddOp("Run", "void", "", kOpPureVirtual);
    }
    FakeModel m;
    FakeCls foo, bar;
};

// Builds one marker line. Marker("DVBeg", "Op_Body", "Foo::Get", "00000001.00000068", true) gives
// '// -DVBeg- [Op_Body] [Foo::Get] <00000001.00000068> Retained!' and a newline. Without retained
// the line ends in a space.
std::string Marker(const char* tag, const char* name, const char* label, const char* ids, bool retained)
{
    return std::string("// -") + tag + "- [" + name + "] [" + label + "] <" + ids + "> " + (retained ? "Retained!" : "") +
           "\n";
}

// The begin marker carries Retained! and the end marker does not. Any user text sits between the
// two.
std::string Region(const char* name, const char* label, const char* ids, const std::string& text = "")
{
    return Marker("DVBeg", name, label, ids, true) + text + Marker("DVEnd", name, label, ids, false);
}

const char kFooIds[] = "00000001.00000002";
// Module-level regions carry this id pair instead of the class's.
const char kModIds[] = "0000002A.00000000";

// The expected Foo.h: guard lines that end in two spaces, the opening text and an empty line, then
// the module regions. Class_Spec holds the banner, the class with its members between the
// Declarations regions, and Get's inline definition.
std::string FooHeader(const std::string& opening = "// (c) Brenik\n")
{
    return "#ifndef Foo_h_included  \n"
           "#define Foo_h_included  \n" +
           opening + "\n" + Region("Module_Includes", "Foo_h", kModIds) + "\n" +
           Region("Module_Declarations_1", "Foo_h", kModIds) + "\n" +
           Marker("DVBeg", "Class_Spec", "Foo", kFooIds, false) + "/" + kStars + "\nFoo:\nHolds things.\n" + kStars +
           "/\n"
           "class Foo  : public Bar \n"
           "{\n" +
           Region("Declarations_1", "Foo", kFooIds) +
           "public:\n"
           "  Foo(int a = 1);\n"
           "  int Get() const;\n"
           "  virtual void Run() = 0;\n"
           "private:\n"
           "  int count;\n"
           "  const static int limit;\n" +
           Region("Declarations_2", "Foo", kFooIds) +
           "};\n"
           "\n"
           "inline int\n"
           "Foo::Get() const\n"
           "{\n" +
           Region("Op_Body", "Foo::Get", "00000001.00000068") + "}\n\n" +
           Marker("DVEnd", "Class_Spec", "Foo", kFooIds, false) + "\n" +
           Region("Module_Declarations_2", "Foo_h", kModIds) + "\n#endif\n";
}

// The expected Foo.cc. The banner puts the class name after 38 spaces. The constructor has an
// Op_Init region before its brace and an Op_Body region inside it.
std::string FooBody(const std::string& opening = "// (c) Brenik\n")
{
    return opening + "\n" + Region("Module_Includes", "Foo_cc", kModIds) + "\n" +
           Region("Module_Declarations_1", "Foo_cc", kModIds) + "\n" +
           Marker("DVBeg", "Class_Body", "Foo", kFooIds, false) + "/" + kStars + "\n" + std::string(38, ' ') +
           "Foo\n" + kStars + "/\n\n" +
           "const int Foo::limit = 10;\n"
           "\n"
           "Foo::Foo(int a )\n" +
           Region("Op_Init", "Foo::Foo", "00000001.00000067") + "{\n" +
           Region("Op_Body", "Foo::Foo", "00000001.00000067") + "}\n\n" +
           Marker("DVEnd", "Class_Body", "Foo", kFooIds, false) + "\n" +
           Region("Module_Declarations_2", "Foo_cc", kModIds);
}

// A class's report closes with a form-feed line.
std::string FooReport()
{
    return "Class specification\n"
           "-------------------\n"
           "Name:\n"
           "  Foo\n"
           "Responsibilities:\n"
           "  Holds things.\n"
           "Superclasses:\n"
           "  Bar\n"
           "Operations:\n"
           "  public:\n"
           "    Foo(int a = 1);\n"
           "    int Get() const;\n"
           "    virtual void Run() = 0;\n"
           "Attributes:\n"
           "  private:\n"
           "    int count;\n"
           "    const static int limit;\n"
           "Export control:\n"
           "  implementation\n"
           "Persistence:\n"
           "  transient\n"
           "Concurrency:\n"
           "  sequential\n"
           "\f\n";
}

class BchGen : public GenTest {
protected:
    void SetUp() override
    {
        GenTest::SetUp();
        // The notice file's text is what FooHeader and FooBody expect as the opening of each file.
        WriteAll(Path("cpyright.msg"), "// (c) Brenik\n");
    }
};

TEST_F(BchGen, GoldenHeaderBodyAndReport)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Foo.h"), FooHeader());
    EXPECT_EQ(Read("Foo.cc"), FooBody());
    // No temporary file may remain after a successful run.
    EXPECT_FALSE(Exists(Path("Foo.htp")));
    EXPECT_FALSE(Exists(Path("Foo.ctp")));
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { s.foo.WriteSpecification(f); }), FooReport());

    // Nothing changed: the same bytes again.
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Foo.h"), FooHeader());
    EXPECT_EQ(Read("Foo.cc"), FooBody());
    // Neither run may add to the fixture's error count.
    EXPECT_EQ(Errors(), 0);
}

TEST_F(BchGen, LineEndsOpeningTextAndCleanCopies)
{
    // File type 1 asks for CR LF line ends, and GenCleanCode asks for the clean copies checked
    // below.
    gUserConfig.SetLong("Editor", "FileType", 1);
    gUserConfig.SetLong("CodeGen", "GenCleanCode", 1);
    // The notice file mixes CR LF and LF line ends, and the output below has both turned into the
    // configured CR LF.
    WriteAll(Path("cpyright.msg"), "// line one\r\n// line two\n");
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    // User text typed with LF ends up with CR LF after the next run.
    std::string h = Read("Foo.h");
    std::string mark = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    // The loop steps two past each replacement, so the newline of the inserted \r\n is not found
    // again.
    for (size_t p = 0; (p = mark.find('\n', p)) != std::string::npos; p += 2)
        mark.replace(p, 1, "\r\n");
    size_t at = h.find(mark);
    ASSERT_NE(at, std::string::npos);
    // The inserted user line ends in LF only, so the check below shows that regeneration rewrites
    // it with CR LF.
    h.insert(at + mark.size(), "  int extra;\n");
    WriteAll(Path("Foo.h"), h);
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));

    // Turns every LF into CR LF, so the expected text can be built once in LF form.
    auto crlf = [](std::string t) {
        std::string out;
        for (char c : t) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    };
    std::string expected = FooHeader("// line one\n// line two\n");
    size_t d1 = expected.find(Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true));
    expected.insert(d1 + Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true).size(), "  int extra;\n");
    EXPECT_EQ(Read("Foo.h"), crlf(expected));
    EXPECT_EQ(Read("Foo.cc"), crlf(FooBody("// line one\n// line two\n")));

    // Clean copies: no marker lines, the user's text kept.
    std::string clean = Read("Foo.hcl");
    // Every marker line begins with '// -DV', so finding none means all markers were stripped.
    EXPECT_EQ(clean.find("// -DV"), std::string::npos);
    EXPECT_NE(clean.find("  int extra;\r\n"), std::string::npos);
    EXPECT_NE(clean.find("class Foo  : public Bar \r\n"), std::string::npos);
    EXPECT_TRUE(Exists(Path("Foo.ccl")));
}

TEST_F(BchGen, NoOpeningFileNoHeaderFileAndPersistence)
{
    // The header's notice file is gone and the body's points at a missing name, yet generation
    // still succeeds, with no opening text.
    remove(Path("cpyright.msg").c_str());
    gUserConfig.SetString("CodeGen", "BodyCopyrightFile", "missing.msg");
    FakeCls foo("Foo");
    // With an empty header name no header file is written.
    foo.hdr = "";
    // Persistence 1 adds the ZZ_EXT_Foo line at the top of the class declaration, as the check
    // below expects.
    foo.persistence = 1;
    ASSERT_TRUE(foo.GenerateCodeIn(dir.c_str()));
    EXPECT_FALSE(Exists(Path("Foo.h")));
    std::string body = Read("Foo.cc");
    // No opening text and no empty line for it; the declaration precedes the class body.
    EXPECT_EQ(body.rfind("// -DVBeg- [Module_Includes]", 0), 0u);
    size_t decl = body.find("class Foo \n{\n  ZZ_EXT_Foo\n");
    size_t cbody = body.find("[Class_Body]");
    ASSERT_NE(decl, std::string::npos);
    EXPECT_LT(decl, cbody);
}

TEST_F(BchGen, FileNamesAndRefusedPaths)
{
    FakeCls foo("Foo");
    // The derived paths replace the header's own extension, so foo.hpp gives foo.h%, foo.htp and
    // foo.hcl. The header path keeps the name as given.
    foo.hdr = "foo.hpp";
    EXPECT_STREQ(foo.GetHeaderPath().CStr(), "foo.hpp");
    EXPECT_STREQ(foo.GetHeaderBackPath().CStr(), "foo.h%");
    EXPECT_STREQ(foo.GetHeaderTempPath().CStr(), "foo.htp");
    EXPECT_STREQ(foo.GetHeaderCleanPath().CStr(), "foo.hcl");
    foo.body = "v1.2/Foo";   // the extension is cut from the last component only
    EXPECT_STREQ(foo.GetBodyPath().CStr(), "v1.2/Foo.cc");
    // An empty clean extension makes the clean path empty rather than a bare name.
    gUserConfig.SetString("CodeGen", "BodyCleanFileExtension", "");
    EXPECT_STREQ(foo.GetBodyCleanPath().CStr(), "");
    // Spaces, hyphens and dots all become underscores.
    EXPECT_STREQ(MakeFileLabel("my file-1.h").CStr(), "my_file_1_h");

    struct {
        const char* hdr;
        const char* body;
        const char* tempExt;
    } refused[] = {
        {"../Foo", "Foo", "htp"}, {"/tmp/Foo", "Foo", "htp"}, {"Foo", "a/../../b", "htp"},
        {"Foo", "Foo", "h"},      // the temporary would be the header itself
        {"Foo", "Foo", "cc"},     // the header's temporary would be the body
        {"Foo.cc", "Foo", "htp"}, // header and body one file
    };
    // None of the refused runs may leave Foo.cc in the directory or Foo.h in its parent, as the
    // checks after the loop show.
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.hdr) + " " + r.body + " " + r.tempExt);
        foo.hdr = r.hdr;
        foo.body = r.body;
        gUserConfig.SetString("CodeGen", "HeaderTempFileExtension", r.tempExt);
        EXPECT_FALSE(foo.GenerateCodeIn(dir.c_str()));
    }
    EXPECT_FALSE(Exists(Path("Foo.cc")));
    EXPECT_FALSE(Exists(dir + "/../Foo.h"));
}

TEST_F(BchGen, HasRelationsAsMembers)
{
    // With hasBy 1, a fixed count gives an array, and an oversized one is clamped to 2147483647;
    // ranges, including 0..1, give a pointer. With hasBy 0, only "1" or an empty cardinality gives
    // a reference, and kRelPointer turns even that into a pointer. A count of 0 declares nothing
    // either way.
    struct {
        const char* card;
        uint8_t hasBy;
        uint32_t flags;
        const char* line;   // empty: no member
    } cases[] = {
        {"5", 1, 0, "  Wheel wheels[5]; "},
        {"0..n", 1, 0, "  Wheel *wheels; "},
        {"2..n", 1, 0, "  Wheel *wheels; "},
        {"0..1", 1, 0, "  Wheel *wheels; "},
        {"0..1", 0, 0, "  Wheel *wheels; "},
        {"7", 0, 0, "  Wheel *wheels; "},
        {"1", 0, 0, "  Wheel &wheels; "},
        {"", 0, 0, "  Wheel &wheels; "},
        {"1", 0, kRelPointer, "  Wheel *wheels; "},
        {"3..5", 0, 0, "  Wheel *wheels; "},
        {"1..n", 0, kRelTrgStatic, "  static Wheel *wheels; "},
        {"99999999999", 1, 0, "  Wheel wheels[2147483647]; "},
        {"0", 1, 0, ""},
        {"0", 0, 0, ""},
    };
    // Each case builds a fresh model. Car is linked to Wheel by one has relation, and Car gets a
    // relation-derived attribute that names the relation by its session and local ids.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        FakeModel m;
        FakeCls car("Car"), wheel("Wheel");
        FakeRel* r = m.Connect(kRelHas, &car, &wheel);
        r->name = "wheels";
        r->trgCard = c.card;
        r->hasBy = c.hasBy;
        r->flags = c.flags;
        // With this access the member appears under protected:.
        r->trgAccess = 1;
        auto* a = new DVBchClsAttr;
        a->SetSpAttr(kAttrFromRelation);
        a->SetSessionId(r->sid);
        a->SetLclId(r->lid);
        car.attrs.Append(a);
        std::string got = Capture([&](DVBchOutFile* f) { car.WriteAttrDecls(f, 0); });
        EXPECT_EQ(got, *c.line ? std::string("protected:\n") + c.line + "\n" : "");
        // The part class declares nothing for the relation.
        EXPECT_EQ(Capture([&](DVBchOutFile* f) { wheel.WriteAttrDecls(f, 0); }), "");
        // The report lists the same member, with its roles.
        r->texts[3] = "rim";
        std::string rep = Capture([&](DVBchOutFile* f) { car.WriteSpecAttributes(f); });
        std::string expected = std::string("Attributes:\n  protected:\n  ") + c.line + "\n      Target Roles:\n        rim\n";
        EXPECT_EQ(rep, *c.line ? expected : "");
    }
}

TEST_F(BchGen, OverrideUserImplementationAndAccessLabels)
{
    FakeModel m;
    FakeCls car("Car"), wheel("Wheel");
    FakeRel* r = m.Connect(kRelHas, &car, &wheel);
    // kRelOverride replaces the generated member with the user implementation. It is written under
    // public: with the relation's definition as a comment line before it.
    r->flags = kRelOverride;
    r->userImpl = "std::vector<Wheel> wheels;";
    r->def = "the wheels";
    auto* a = new DVBchClsAttr;
    a->SetSpAttr(kAttrFromRelation);
    a->SetSessionId(r->sid);
    a->SetLclId(r->lid);
    car.attrs.Append(a);
    car.AddOp("A", "void", "");
    // A label is written before each operation whose access differs from the one before it. B and
    // C are each preceded by private:, and D goes back to public:.
    car.AddOp("B", "void", "", 0, 2);
    car.AddOp("C", "void", "", 0, 3);   // implementation declares private: no new label
    car.AddOp("D", "void", "");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { car.WriteAttrDecls(f, 0); }),
              "public:\n  // the wheels\nstd::vector<Wheel> wheels;\n");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { car.WriteOpDecls(f, 0); }),
              "public:\n  void A();\nprivate:\n  void B();\nprivate:\n  void C();\npublic:\n  void D();\n");
    // The display text of the unnamed relation shows the user implementation.
    DVString s;
    // The prefix comes first. For this unnamed relation, the user implementation is shown where a
    // name would be.
    car.GetRelationText(s, r->sid, r->lid, "Car::");
    EXPECT_STREQ(s.CStr(), "Car::std::vector<Wheel> wheels;");
}

TEST_F(BchGen, BaseListAndFriends)
{
    FakeModel m;
    FakeCls foo("Foo"), unnamed(""), base("Base"), pal("Pal");
    // The unnamed superclass is left out of the base list, and kRelVirtual adds virtual to Base.
    m.Connect(kRelInheritance, &foo, &unnamed);
    FakeRel* b = m.Connect(kRelInheritance, &foo, &base);
    b->flags = kRelVirtual;
    b->trgAccess = 3;
    // A kRelTrgFriend association makes its target Foo declare the source Pal a friend; Pal itself
    // declares nothing.
    m.Connect(kRelAssociation, &pal, &foo)->flags = kRelTrgFriend;
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { foo.WriteBaseList(f); }), " : public virtual Base ");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { foo.WriteFriends(f); }), "  friend class Pal; \n");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { pal.WriteFriends(f); }), "");
}

// Text typed into every kind of region survives a regeneration and the renaming of an operation;
// text outside regions is dropped; a begin marker without "Retained!" drops its region's text.
TEST_F(BchGen, ProtectedRegionsSurvive)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    // Each edit inserts text right after a begin marker, covering every kind of region in both
    // files.
    struct Edit {
        const char* file;
        std::string after;
        const char* text;
    } edits[] = {
        {"Foo.h", Marker("DVBeg", "Module_Includes", "Foo_h", kModIds, true), "#include <vector>\n"},
        {"Foo.h", Marker("DVBeg", "Module_Declarations_1", "Foo_h", kModIds, true), "class Fwd;\n"},
        {"Foo.h", Marker("DVBeg", "Module_Declarations_2", "Foo_h", kModIds, true), "// trailer h\n"},
        {"Foo.h", Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true), "  int d1;\n"},
        {"Foo.h", Marker("DVBeg", "Declarations_2", "Foo", kFooIds, true), "  int d2;\n"},
        {"Foo.h", Marker("DVBeg", "Op_Body", "Foo::Get", "00000001.00000068", true), "  return count;\n"},
        {"Foo.cc", Marker("DVBeg", "Module_Includes", "Foo_cc", kModIds, true), "#include \"Foo.h\"\n"},
        {"Foo.cc", Marker("DVBeg", "Op_Init", "Foo::Foo", "00000001.00000067", true), "  : count(a)\n"},
        {"Foo.cc", Marker("DVBeg", "Op_Body", "Foo::Foo", "00000001.00000067", true), "  Init();\n"},
        {"Foo.cc", Marker("DVBeg", "Module_Declarations_2", "Foo_cc", kModIds, true), "// trailer cc\n"},
    };
    for (const Edit& e : edits) {
        std::string t = Read(e.file);
        size_t at = t.find(e.after);
        ASSERT_NE(at, std::string::npos) << e.after;
        t.insert(at + e.after.size(), e.text);
        WriteAll(Path(e.file), t);
    }
    std::string h = Read("Foo.h");
    // This text sits before the class, outside any region, so regeneration must drop it.
    h.insert(h.find("class Foo "), "int outside;\n");
    WriteAll(Path("Foo.h"), h);
    // A 2000-character line must come back whole inside its region.
    std::string longLine(2000, 'x');
    std::string b = Read("Foo.cc");
    std::string ob = Marker("DVBeg", "Op_Body", "Foo::Foo", "00000001.00000067", true);
    b.insert(b.find(ob) + ob.size(), longLine + "\n");
    WriteAll(Path("Foo.cc"), b);

    // Renaming Get to Fetch changes the marker's label but keeps the id 00000001.00000068, and the
    // Op_Body text follows the operation to its new label.
    s.foo.ops.GetAt(1)->SetName("Fetch");
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    std::string all = Read("Foo.h") + Read("Foo.cc");
    for (const Edit& e : edits)
        EXPECT_NE(all.find(e.text), std::string::npos) << e.text;
    EXPECT_EQ(all.find("int outside;"), std::string::npos);
    EXPECT_NE(all.find("\n" + longLine + "\n"), std::string::npos);
    std::string renamed = Marker("DVBeg", "Op_Body", "Foo::Fetch", "00000001.00000068", true) + "  return count;\n";
    EXPECT_NE(all.find(renamed), std::string::npos);

    // Without "Retained!" the region's text is dropped and the region comes back empty.
    h = Read("Foo.h");
    std::string d2 = Marker("DVBeg", "Declarations_2", "Foo", kFooIds, true);
    size_t at = h.find(d2);
    // Only this region's marker loses Retained!, so the d1 text elsewhere must still survive.
    h.replace(at, d2.size(), Marker("DVBeg", "Declarations_2", "Foo", kFooIds, false));
    WriteAll(Path("Foo.h"), h);
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    all = Read("Foo.h");
    EXPECT_EQ(all.find("int d2;"), std::string::npos);
    EXPECT_NE(all.find(d2 + Marker("DVEnd", "Declarations_2", "Foo", kFooIds, false)), std::string::npos);
    EXPECT_NE(all.find("int d1;"), std::string::npos);
}

TEST_F(BchGen, ClassesSharingOneFile)
{
    FakeCls a("A", 1, 10), b("B", 1, 20);
    // Both classes name the same header, so Shared.h holds a Class_Spec section for each.
    a.hdr = b.hdr = "Shared";
    a.AddOp("Fa", "void", "");
    b.AddOp("Fb", "void", "");
    ASSERT_TRUE(b.GenerateCodeIn(dir.c_str()));
    ASSERT_TRUE(a.GenerateCodeIn(dir.c_str()));   // A has no section yet: B's come first
    std::string h = Read("Shared.h");
    // B was made with the ids 1 and 20, which its markers show as 00000001.00000014.
    EXPECT_LT(h.find("[Class_Spec] [B]"), h.find("[Class_Spec] [A]"));
    // Each copied section is followed by one empty line, as the generator follows its own.
    EXPECT_NE(h.find("// -DVEnd- [Class_Spec] [B] <00000001.00000014> \n\n// -DVBeg- [Class_Spec] [A]"),
              std::string::npos);
    // Regenerating either keeps the other's sections in place: the file does not change.
    ASSERT_TRUE(b.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Shared.h"), h);
    ASSERT_TRUE(a.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Shared.h"), h);
    // Only the header is shared: A.cc holds A's operation and not B's.
    EXPECT_NE(Read("A.cc").find("A::Fa()"), std::string::npos);
    EXPECT_EQ(Read("A.cc").find("B::Fb()"), std::string::npos);
}

// A failure at every file step of a regeneration: the run reports it, and the user's text is never
// lost: the next run, with nothing failing, finds all of it.
TEST_F(BchGen, FailureAtEveryFileStepLosesNothing)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    std::string h = Read("Foo.h");
    std::string d1 = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    h.insert(h.find(d1) + d1.size(), "  int kept_h;\n");
    WriteAll(Path("Foo.h"), h);
    std::string c = Read("Foo.cc");
    std::string ob = Marker("DVBeg", "Op_Body", "Foo::Foo", "00000001.00000067", true);
    c.insert(c.find(ob) + ob.size(), "  kept_cc();\n");
    WriteAll(Path("Foo.cc"), c);
    std::string goodH = Read("Foo.h"), goodC = Read("Foo.cc");

    // A counted clean run gives the number of file accesses, which sets how many failure points
    // are tried below.
    IoSeamReset();
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    int64_t accesses = IoSeamCount(kIoAny);
    ASSERT_GT(accesses, 8);
    // Both seam modes are armed at each access number k, from the first access to the counted
    // total.
    for (IoSeamMode mode : {kIoFailOnce, kIoFailOnward}) {
        for (int64_t k = 1; k <= accesses; ++k) {
            SCOPED_TRACE(std::to_string(k) + (mode == kIoFailOnce ? " once" : " onward"));
            xvtp_clear_questions();
            IoSeamReset();
            IoSeamArm(kIoAny, k, mode);
            bool ok = s.foo.GenerateCodeIn(dir.c_str());
            bool failed = IoSeamFailures() > 0;
            IoSeamReset();
            // A failed run must report exactly one error. A run that succeeds although an access
            // failed may only have lost the opening text in one of the files.
            if (!ok) {
                EXPECT_EQ(Errors(), 1);
            } else if (failed) {
                // Only the opening text can fail quietly: a notice file that cannot be read is none.
                EXPECT_TRUE(Read("Foo.h").find("(c) Brenik") == std::string::npos ||
                            Read("Foo.cc").find("(c) Brenik") == std::string::npos);
            }
            EXPECT_FALSE(gError.IsPending());
            // With nothing failing, the next run must give back both files exactly, user text
            // included, and leave no temporaries.
            ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
            EXPECT_EQ(Read("Foo.h"), goodH);
            EXPECT_EQ(Read("Foo.cc"), goodC);
            EXPECT_FALSE(Exists(Path("Foo.htp")));
            EXPECT_FALSE(Exists(Path("Foo.ctp")));
        }
    }
}

// A temporary left without its file by an earlier failed run is the previous version.
TEST_F(BchGen, LeftoverTemporaryIsThePreviousVersion)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    std::string h = Read("Foo.h");
    std::string d1 = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    h.insert(h.find(d1) + d1.size(), "  int only_in_temp;\n");
    // Only Foo.htp holds the edited text, and Foo.h is removed.
    WriteAll(Path("Foo.htp"), h);
    remove(Path("Foo.h").c_str());
    // When the temporary cannot be removed, the run says so; the new file holds its text.
    IoSeamArm(kIoRemove, 1, kIoFailOnce);
    EXPECT_FALSE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Read("Foo.h").find("int only_in_temp;"), std::string::npos);
    EXPECT_TRUE(Exists(Path("Foo.htp")));
    // With Foo.h gone again, the temporary is the only copy of the text. The next run must carry
    // that text over and then delete the temporary.
    remove(Path("Foo.h").c_str());
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_NE(Read("Foo.h").find("int only_in_temp;"), std::string::npos);
    EXPECT_FALSE(Exists(Path("Foo.htp")));
}

TEST_F(BchGen, BackupsReplaceTheOldOneOnlyWhenThereIsAFile)
{
    SmallModel s;
    WriteAll(Path("Foo.h%"), "old backup");
    // There is no Foo.h to copy, so MakeBackupsIn leaves the existing Foo.h% untouched.
    s.foo.MakeBackupsIn(dir.c_str());
    EXPECT_EQ(Read("Foo.h%"), "old backup");   // no Foo.h yet: the old backup stays
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    s.foo.MakeBackupsIn(dir.c_str());
    // Once the files exist, each backup is a byte copy of its current file.
    EXPECT_EQ(Read("Foo.h%"), Read("Foo.h"));
    EXPECT_EQ(Read("Foo.cc%"), Read("Foo.cc"));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(BchGen, InheritanceWalks)
{
    FakeModel m;
    FakeCls p("P", 1, 1), q("Q", 1, 2), r("R", 1, 3);
    // P inherits Q, which inherits R, and the walk starts from P.
    m.Connect(kRelInheritance, &p, &q);
    m.Connect(kRelInheritance, &q, &r);
    p.AddAttr("p", "int");
    q.AddAttr("q", "int");
    // R's attribute, given access 1, is listed with a '| ' prefix, and Q's attribute without one.
    r.AddAttr("r", "int", 1);
    r.AddOp("Run", "void", "");
    DVBchClsAttrCol got;
    SLIST lines = p.GetInheritedAttributes(got);
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> texts;
    for (SLIST_ELT e = xvt_slist_get_first(lines); e; e = xvt_slist_get_next(lines, e))
        texts.push_back(xvt_slist_get(lines, e, nullptr));
    xvt_slist_destroy(lines);
    // The farthest superclass comes first: R::r before Q::q.
    EXPECT_EQ(texts, (std::vector<std::string>{"| R::r : int", "Q::q : int"}));
    EXPECT_EQ(got.GetCount(), 2);
    EXPECT_EQ(r.attrs.GetCount(), 1);   // copies, the superclass keeps its own
    EXPECT_TRUE(p.IsSubclassOf(&r));
    EXPECT_FALSE(r.IsSubclassOf(&p));
    DVBchClsOpCol ops;
    lines = p.GetInheritedOperations(ops);
    EXPECT_EQ(xvt_slist_count(lines), 1);
    xvt_slist_destroy(lines);
    // No class is left marked after the walk.
    EXPECT_FALSE(p.marked || q.marked || r.marked);

    // A cycle: reported once per meeting, the walk completes with what it found.
    m.Connect(kRelInheritance, &q, &p);
    DVBchClsAttrCol cyc;
    lines = p.GetInheritedAttributes(cyc);
    // The Q-to-P link closes the cycle. It gives one error with the circular message, and the walk
    // still returns Q::q and R::r.
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(xvtp_questions().back().text, "Circular inheritance detected");
    EXPECT_EQ(xvt_slist_count(lines), 2);
    xvt_slist_destroy(lines);
    EXPECT_FALSE(p.marked || q.marked || r.marked);

    // An imported superclass contributes its exported class's members under that class's name.
    FakeCls s("S", 1, 9), imp("S", 1, 10), exported("Shape", 2, 1);
    // The imported superclass adds Shape's area, named as Shape's member.
    imp.access = 2;
    imp.exported = &exported;
    exported.AddAttr("area", "double");
    m.Connect(kRelInheritance, &s, &imp);
    DVBchClsAttrCol viaImport;
    lines = s.GetInheritedAttributes(viaImport);
    ASSERT_EQ(xvt_slist_count(lines), 1);
    EXPECT_STREQ(xvt_slist_get_elt(lines, 0, nullptr), "Shape::area : double");
    xvt_slist_destroy(lines);
}

TEST_F(BchGen, ReportSections)
{
    FakeModel m;
    FakeCls stack("Stack");
    // Kind 5 prints as a parameterized class utility. The title is underlined with as many dashes
    // as it has characters, 41 here.
    stack.kind = 5;
    stack.access = 1;
    stack.persistence = 1;
    stack.concurrency = 3;
    stack.param = "class T";
    stack.cons = "none";
    stack.card = "1";
    stack.spCmpl = "O(n)";
    FakeCls other("Other"), used("Used");
    FakeRel* as = m.Connect(kRelAssociation, &other, &stack);
    as->name = "link";
    as->def = "they talk";
    as->texts[0] = "talker";
    as->texts[4] = "k";
    m.Connect(kRelUsing, &stack, &used);
    // Only uses that leave Stack are listed, so Used appears once.
    m.Connect(kRelUsing, &used, &stack);   // only uses that leave the class
    stack.AddAttr("top", "int", 3);
    stack.AddOp("", "", "", kOpDestructor, 1);
    // AttributesFirst puts Attributes before Operations, the reverse of FooReport's order.
    gUserConfig.SetLong("CodeGen", "AttributesFirst", 1);
    std::string rep = Capture([&](DVBchOutFile* f) { stack.WriteSpecification(f); });
    EXPECT_EQ(rep, "Parameterized class utility specification\n" + std::string(41, '-') +
                       "\n"
                       "Name:\n  Stack\n"
                       "Parameters:\n  class T\n"
                       "Attributes:\n  implementation:\n    int top;\n"
                       "Operations:\n  protected:\n    ~Stack();\n"
                       "Associations:\n  // they talk\n  Other link\n"
                       "    Source Roles:\n      talker\n    Target Keys: \n      k\n"
                       "Uses:\n  Used \n"
                       "Constraints:\n  none\n"
                       "Export control:\n  public\n"
                       "Cardinality:\n  1\n"
                       "Persistence:\n  persistent\n"
                       "Concurrency:\n  active\n"
                       "Space complexity:\n  O(n)\n"
                       "\f\n");
    // Out-of-range values from a damaged store print a fallback, never past the tables.
    stack.kind = 200;
    // Values beyond their tables print Unknown, and the title's underline follows its 21
    // characters.
    stack.persistence = 9;
    stack.concurrency = 77;
    rep = Capture([&](DVBchOutFile* f) { stack.WriteSpecification(f); });
    EXPECT_EQ(rep.rfind("Unknown specification\n" + std::string(21, '-') + "\n", 0), 0u);
    EXPECT_NE(rep.find("Persistence:\n  Unknown\nConcurrency:\n  Unknown\n"), std::string::npos);
    // Imported and unnamed classes contribute nothing.
    stack.access = 2;
    // A class with access 2 writes no report.
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { stack.WriteSpecification(f); }), "");
    FakeCls unnamed("");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { unnamed.WriteSpecification(f); }), "");
}

}  // namespace

namespace {

TEST_F(BchGen, ConfigurationKeys)
{
    // These are the defaults: cpyright.msg as notice file, cc% for body backups, backups on and no
    // clean code.
    EXPECT_STREQ(GetHeaderCopyrightFile().CStr(), "cpyright.msg");
    EXPECT_STREQ(GetBodyBackFileExtension().CStr(), "cc%");
    EXPECT_TRUE(GetMakeBackups());
    EXPECT_FALSE(GetGenCleanCode());
    gGlobalConfig.SetString("CodeGen", "HeaderFileExtension", "hh");   // the global one next
    EXPECT_STREQ(GetHeaderFileExtension().CStr(), "hh");
    EXPECT_TRUE(SetHeaderFileExtension("hpp"));   // the user's first
    EXPECT_STREQ(GetHeaderFileExtension().CStr(), "hpp");
    EXPECT_TRUE(SetMakeBackups(false));
    EXPECT_FALSE(GetMakeBackups());
    // SetMakeBackups(false) is stored in the user's configuration as the long 0.
    int32_t stored = -1;
    EXPECT_TRUE(gUserConfig.GetLong("CodeGen", "MakeBackups", stored));
    EXPECT_EQ(stored, 0);
    // The global extension set above is removed, so later tests see the default again.
    gGlobalConfig.Clear();
}

}  // namespace
