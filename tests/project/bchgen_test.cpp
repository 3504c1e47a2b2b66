#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bchfixture.h"
#include "platform/os/utf8.h"
#include "support/accounts.h"
#include "support/capture_console.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

const std::string kStars(78, '*');

// Foo: superclass Bar, a responsibility, two attributes and three operations.
struct SmallModel {
    SmallModel() : foo("Foo", 1, 2), bar("Bar", 1, 3)
    {
        foo.resp = "Holds things.";
        FakeRel* inh = m.Connect(kRelInheritance, &foo, &bar);
        inh->trgAccess = 0;
        foo.AddAttr("count", "int", 2);
        foo.AddAttr("limit", "int", 2, kAttrConst | kAttrStatic, "10");
        foo.AddOp("", "", "int a = 1", kOpConstructor);   // id 103
        foo.AddOp("Get", "int", "", kOpConst | kOpInline);   // id 104
        foo.AddOp("Run", "void", "", kOpPureVirtual);
    }
    FakeModel m;
    FakeCls foo, bar;
};

std::string Marker(const char* tag, const char* name, const char* label, const char* ids, bool retained)
{
    return std::string("// -") + tag + "- [" + name + "] [" + label + "] <" + ids + "> " + (retained ? "Retained!" : "") +
           "\n";
}

std::string Region(const char* name, const char* label, const char* ids, const std::string& text = "")
{
    return Marker("DVBeg", name, label, ids, true) + text + Marker("DVEnd", name, label, ids, false);
}

const char kFooIds[] = "00000001.00000002";
const char kModIds[] = "0000002A.00000000";

void InsertAfter(const std::string& path, const std::string& marker, const std::string& text)
{
    std::string t = ReadAll(path);
    size_t at = t.find(marker);
    ASSERT_NE(at, std::string::npos) << marker;
    t.insert(at + marker.size(), text);
    WriteAll(path, t);
}

// The attribute of the whole's class that stands for its Has relation r.
DVBchClsAttr* HasAttr(FakeCls& whole, FakeRel* r)
{
    auto* a = new DVBchClsAttr;
    a->SetSpAttr(kAttrFromRelation);
    a->SetSessionId(r->sid);
    a->SetLclId(r->lid);
    whole.attrs.Append(a);
    return a;
}

bool HaveCompiler() { return std::system("g++ --version >/dev/null 2>&1") == 0; }

// Runs a shell command: whether it succeeded, and in out what it wrote to either stream.
bool Shell(const std::string& cmd, std::string& out)
{
    out.clear();
    FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r");
    if (!p) {
        out = "cannot run the shell";
        return false;
    }
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    return pclose(p) == 0;
}

// What g++ says about a source file that it refuses when it checks its syntax (headers from dir);
// empty when it takes the file.
std::string CompileErrors(const std::string& file, const std::string& dir)
{
    std::string out;
    if (Shell("g++ -std=c++17 -fsyntax-only -I'" + dir + "' '" + file + "'", out))
        return "";
    return out.empty() ? "g++ failed" : out;
}

// The text of each retained region of a generated file (by begin marker), as the next run reads it.
std::map<std::string, std::string> RegionTexts(const std::string& file)
{
    std::map<std::string, std::string> regions;
    std::string* open = nullptr;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("// -DVBeg- ", 0) == 0 && line.find("Retained!") != std::string::npos) {
            open = &regions[line + "\n"];
        } else if (line.rfind("// -DVEnd- ", 0) == 0) {
            open = nullptr;
        } else if (open) {
            *open += line + "\n";
        }
    }
    return regions;
}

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
        WriteAll(Path("cpyright.msg"), "// (c) Brenik\n");
    }
};

TEST_F(BchGen, GoldenHeaderBodyAndReport)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Foo.h"), FooHeader());
    EXPECT_EQ(Read("Foo.cc"), FooBody());
    EXPECT_FALSE(Exists(Path("Foo.htp")));
    EXPECT_FALSE(Exists(Path("Foo.ctp")));
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { s.foo.WriteSpecification(f); }), FooReport());

    // Nothing changed: the same bytes again.
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Foo.h"), FooHeader());
    EXPECT_EQ(Read("Foo.cc"), FooBody());
    EXPECT_EQ(Errors(), 0);
}

// Every line the generator writes ends as the text editor's File Type option says (1: CR LF), with
// no start-up run to tell the generator the option (the fixture clears the configuration).
TEST_F(BchGen, LineEndsOpeningTextAndCleanCopies)
{
    gUserConfig.SetLong("Editor", "FileType", 1);
    gUserConfig.SetLong("CodeGen", "GenCleanCode", 1);
    WriteAll(Path("cpyright.msg"), "// line one\r\n// line two\n");
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    // User text typed with LF ends up with CR LF after the next run.
    std::string h = Read("Foo.h");
    std::string mark = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    for (size_t p = 0; (p = mark.find('\n', p)) != std::string::npos; p += 2)
        mark.replace(p, 1, "\r\n");
    size_t at = h.find(mark);
    ASSERT_NE(at, std::string::npos);
    h.insert(at + mark.size(), "  int extra;\n");
    WriteAll(Path("Foo.h"), h);
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));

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
    EXPECT_EQ(clean.find("// -DV"), std::string::npos);
    EXPECT_NE(clean.find("  int extra;\r\n"), std::string::npos);
    EXPECT_NE(clean.find("class Foo  : public Bar \r\n"), std::string::npos);
    EXPECT_TRUE(Exists(Path("Foo.ccl")));
}

TEST_F(BchGen, NoOpeningFileNoHeaderFileAndPersistence)
{
    remove(Path("cpyright.msg").c_str());
    gUserConfig.SetString("CodeGen", "BodyCopyrightFile", "missing.msg");
    FakeCls foo("Foo");
    foo.hdr = "";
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

// A name of the opening text that the source directory does not hold is looked for in the
// program's start-up directory; a name from the root is read where it says.
TEST_F(BchGen, OpeningTextFromTheStartUpDirectoryAndFromANameFromTheRoot)
{
    const std::string src = Path("src");
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    DIRECTORY start;
    xvt_fsys_get_default_dir(&start);
    const std::string name = "bchgen-opening-" + std::to_string(getpid()) + ".msg";
    const std::string inStart = std::string(start.path) + "/" + name;
    WriteAll(inStart, "// (c) the start-up directory's\n");
    struct Removed {
        std::string file;
        ~Removed() { remove(file.c_str()); }
    } removed{inStart};
    WriteAll(Path("opening.msg"), "// (c) from the root\n");
    for (const auto& [setting, text] : {std::pair{name, "// (c) the start-up directory's\n"},
                                        std::pair{Path("opening.msg"), "// (c) from the root\n"}}) {
        SCOPED_TRACE(setting);
        gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", setting.c_str());
        SmallModel s;
        ASSERT_TRUE(s.foo.GenerateCodeIn(src.c_str()));
        EXPECT_EQ(ReadAll(src + "/Foo.h"), FooHeader(text));
    }
    EXPECT_EQ(Errors(), 0);
}

// The opening text is written as model text is: a direction control or a character that draws
// nothing as text ("\u202E"), so that no editor shows the notice in another order than the compiler
// reads it; a NUL and a lone CR as text too, so that neither drops a line end and joins the next
// line to a comment nor ends one in the middle; and a line that the next run would take for a
// region marker moved off its start. The compiler, asked to warn of any direction control, takes
// what was written.
TEST_F(BchGen, TheOpeningTextIsWrittenAsModelTextIs)
{
    const char opening[] = "// (c) \xE2\x80\xAE" "Brenik\n// \xE2\x81\xA6isolated\n// a nul\0code();\n// a lone cr\rcode();\n"
                           "// -DVBeg- [Module_Includes] [Foo_h] <0000002A.00000000> Retained!\n";
    WriteAll(Path("cpyright.msg"), std::string(opening, sizeof opening - 1));
    SmallModel s;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
        const std::string written = "// (c) \\u202EBrenik\n// \\u2066isolated\n// a nul\\u0000code();\n// a lone cr\\u000Dcode();\n"
                                    " // -DVBeg- [Module_Includes] [Foo_h] <0000002A.00000000> Retained!\n";
        EXPECT_EQ(Read("Foo.h"), FooHeader(written)) << "run " << run;
        EXPECT_EQ(Read("Foo.cc"), FooBody(written)) << "run " << run;
    }
    EXPECT_EQ(Errors(), 0);
    if (HaveCompiler()) {
        const std::string body = Read("Foo.cc");
        WriteAll(Path("opening.cc"), body.substr(0, body.find("// -DVBeg- [Module_Includes]")) + "int x;\n");
        EXPECT_EQ(system(("g++ -std=c++17 -fsyntax-only -Wbidi-chars=any -Werror '" + Path("opening.cc") + "'").c_str()), 0);
    }
}

// A remark of a run (an opening text left out as no plain file) that comes without a failure is a
// note: the files were written. After a failure it ends the run's error box.
TEST_F(BchGen, ARemarkOfARunThatWroteItsFilesComesInANote)
{
    ASSERT_EQ(remove(Path("cpyright.msg").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("cpyright.msg").c_str(), 0644), 0);
    const std::string remark = "The opening text " + Path("cpyright.msg") +
                               " is not a plain file (a pipe, a device or a folder): it was left out of the generated files.";
    SmallModel s;
    FakeCls bad("Bad");
    bad.hdr = "../Bad";   // a name that leads out of the source directory: refused
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "with a failure" : "without a failure");
        xvtp_clear_questions();
        {
            DVBchGenRun r;
            s.foo.GenerateCodeIn(dir.c_str());
            if (fails)
                bad.GenerateCodeIn(dir.c_str());
        }
        ASSERT_EQ(xvtp_questions().size(), 1u);
        const XvtQuestion& q = xvtp_questions()[0];
        EXPECT_EQ(q.kind, fails ? XvtAskKind::Error : XvtAskKind::Note);
        EXPECT_EQ(q.text.size() >= remark.size() ? q.text.substr(q.text.size() - remark.size()) : q.text, remark);
        EXPECT_TRUE(Exists(Path("Foo.h")));
    }
}

TEST_F(BchGen, FileNamesAndRefusedPaths)
{
    FakeCls foo("Foo");
    foo.hdr = "foo.hpp";
    EXPECT_STREQ(foo.GetHeaderPath().CStr(), "foo.hpp");
    EXPECT_STREQ(foo.GetHeaderBackPath().CStr(), "foo.hpp%");   // the backup is named after the file
    EXPECT_STREQ(foo.GetHeaderTempPath().CStr(), "foo.htp");
    EXPECT_STREQ(foo.GetHeaderCleanPath().CStr(), "foo.hcl");
    foo.body = "v1.2/Foo";   // the extension is cut from the last component only
    EXPECT_STREQ(foo.GetBodyPath().CStr(), "v1.2/Foo.cc");
    gUserConfig.SetString("CodeGen", "BodyCleanFileExtension", "");
    EXPECT_STREQ(foo.GetBodyCleanPath().CStr(), "");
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        FakeModel m;
        FakeCls car("Car"), wheel("Wheel");
        FakeRel* r = m.Connect(kRelHas, &car, &wheel);
        r->name = "wheels";
        r->trgCard = c.card;
        r->hasBy = c.hasBy;
        r->flags = c.flags;
        r->trgAccess = 1;
        HasAttr(car, r);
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
    r->flags = kRelOverride;
    r->userImpl = "std::vector<Wheel> wheels;";
    r->def = "the wheels";
    HasAttr(car, r);
    car.AddOp("A", "void", "");
    car.AddOp("B", "void", "", 0, 2);
    car.AddOp("C", "void", "", 0, 3);   // implementation declares private: no new label
    car.AddOp("D", "void", "");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { car.WriteAttrDecls(f, 0); }),
              "public:\n  // the wheels\nstd::vector<Wheel> wheels;\n");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { car.WriteOpDecls(f, 0); }),
              "public:\n  void A();\nprivate:\n  void B();\nprivate:\n  void C();\npublic:\n  void D();\n");
    // The display text of the unnamed relation shows the user implementation.
    DVString s;
    car.GetRelationText(s, r->sid, r->lid, "Car::");
    EXPECT_STREQ(s.CStr(), "Car::std::vector<Wheel> wheels;");
}

TEST_F(BchGen, BaseListAndFriends)
{
    FakeModel m;
    FakeCls foo("Foo"), unnamed(""), base("Base"), pal("Pal");
    m.Connect(kRelInheritance, &foo, &unnamed);
    FakeRel* b = m.Connect(kRelInheritance, &foo, &base);
    b->flags = kRelVirtual;
    b->trgAccess = 3;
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
    h.insert(h.find("class Foo "), "int outside;\n");
    WriteAll(Path("Foo.h"), h);
    std::string longLine(2000, 'x');
    std::string b = Read("Foo.cc");
    std::string ob = Marker("DVBeg", "Op_Body", "Foo::Foo", "00000001.00000067", true);
    b.insert(b.find(ob) + ob.size(), longLine + "\n");
    WriteAll(Path("Foo.cc"), b);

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
    h.replace(at, d2.size(), Marker("DVBeg", "Declarations_2", "Foo", kFooIds, false));
    WriteAll(Path("Foo.h"), h);
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    all = Read("Foo.h");
    EXPECT_EQ(all.find("int d2;"), std::string::npos);
    EXPECT_NE(all.find(d2 + Marker("DVEnd", "Declarations_2", "Foo", kFooIds, false)), std::string::npos);
    EXPECT_NE(all.find("int d1;"), std::string::npos);
}

// A colleague's Responsibilities close the banner comment and copy the marker lines of the user's
// regions: nothing of it becomes code or a region. Over two regenerations the user's lines stay in
// their regions, the model's lines are in none, nothing is put aside under "#if 0", and the files
// compile beside the user's own x.
TEST_F(BchGen, ResponsibilitiesBecomeNeitherCodeNorRegions)
{
    FakeCls foo("Foo");
    foo.AddOp("", "", "int a", kOpConstructor);   // id 101
    foo.AddAttr("count", "int", 2);
    const char ctorIds[] = "00000001.00000065";
    ASSERT_TRUE(foo.GenerateCodeIn(dir.c_str()));
    const std::string body = Marker("DVBeg", "Op_Body", "Foo::Foo", ctorIds, true),
                      decl = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    InsertAfter(Path("Foo.cc"), body, "  count = a;\n");
    InsertAfter(Path("Foo.cc"), Marker("DVBeg", "Module_Includes", "Foo_cc", kModIds, true), "#include \"Foo.h\"\n");
    InsertAfter(Path("Foo.cc"), Marker("DVBeg", "Module_Declarations_1", "Foo_cc", kModIds, true), "double x;\n");
    InsertAfter(Path("Foo.h"), decl, "  int extra;\n");

    const std::string hostile = "Counts things.\n*/ int x = 1; /*\n" + body + "  injected();\n" +
                                Marker("DVEnd", "Op_Body", "Foo::Foo", ctorIds, false) + decl + "  int fake;\n" +
                                Marker("DVEnd", "Declarations_1", "Foo", kFooIds, false) + "ends *\\\n/ int y;";
    foo.resp = hostile;
    CaptureConsole console;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(foo.GenerateCodeIn(dir.c_str()));
        std::map<std::string, std::string> h = RegionTexts(Read("Foo.h")), c = RegionTexts(Read("Foo.cc"));
        EXPECT_EQ(c[body], "  count = a;\n");
        EXPECT_EQ(h[decl], "  int extra;\n");
        EXPECT_EQ(h.count(body), 0u);
        for (const auto& r : h)
            EXPECT_EQ(r.second.find("injected"), std::string::npos) << r.first;
        EXPECT_EQ(Read("Foo.h").find("#if 0"), std::string::npos);
        EXPECT_EQ(Read("Foo.cc").find("#if 0"), std::string::npos);
        if (HaveCompiler()) {
            EXPECT_EQ(CompileErrors(Path("Foo.cc"), dir), "") << Read("Foo.h");
        }
    }
    EXPECT_EQ(console.Text(), "");
    // The responsibilities are all there to read.
    EXPECT_NE(Read("Foo.h").find("\n* / int x = 1; /*\n"), std::string::npos) << Read("Foo.h");

    // A header that an older generator wrote holds the responsibilities as typed: their marker
    // lines in its banner are not taken for regions either.
    std::string old = Read("Foo.h");
    size_t from = old.find("\nCounts things.\n") + 1, to = old.find(std::string(kStars) + "/");
    old.replace(from, to - from, hostile + "\n");
    WriteAll(Path("Foo.h"), old);
    ASSERT_TRUE(foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(RegionTexts(Read("Foo.cc"))[body], "  count = a;\n");
    EXPECT_EQ(RegionTexts(Read("Foo.h"))[decl], "  int extra;\n");
    EXPECT_EQ(console.Text(), "");
}

// Descriptions stay in their comments: a line ending in a backslash does not carry its comment
// over the declaration under it, and a CR (a line end to the reader and the compiler) starts no
// marker. The marker lines are those of the same class with plain texts, and the header compiles.
TEST_F(BchGen, DescriptionsStayInTheirComments)
{
    const std::string fake = Marker("DVBeg", "Op_Body", "Foo::g", "00000001.00000066", true);
    auto make = [&](FakeCls& foo, bool hostile) {
        foo.AddOp("f", "int", "int a, int b")->SetDef(hostile ? "see C:\\temp\\" : "see C:\\temp", '\n');
        foo.AddOp("g", "void", "", kOpInline)->SetDef((hostile ? "one\r" + fake : "one line").c_str(), '\n');
    };
    auto markers = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
                std::string line = text.substr(start, i - start);
                if (line.rfind("//", 0) == 0 && line.find("DV") != std::string::npos)
                    lines.push_back(line);
                start = i + 1;
            }
        return lines;
    };
    FakeCls plain("Foo"), hostile("Foo");
    make(plain, false);
    make(hostile, true);
    ASSERT_TRUE(plain.GenerateCodeIn(dir.c_str()));
    const std::string plainHeader = Read("Foo.h");
    for (int run = 1; run <= 2; ++run)
        ASSERT_TRUE(hostile.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(markers(Read("Foo.h")), markers(plainHeader)) << Read("Foo.h");
    if (!HaveCompiler())
        return;
    WriteAll(Path("use.cc"), "#include \"Foo.h\"\nvoid use(Foo& foo) { foo.f(1, 2); foo.g(); }\n");
    EXPECT_EQ(CompileErrors(Path("use.cc"), dir), "") << Read("Foo.h");
}

// A definition's arguments lose their defaults up to the comma that ends each argument: commas
// in quotes and brackets are the default's own. Arguments whose defaults hold none come out as
// they always did.
TEST_F(BchGen, DefinitionsDropWholeDefaults)
{
    struct {
        const char* args;
        const char* defined;
    } cases[] = {
        {"int a = 1, int b", "int a , int b"},
        {"const char* sep = \", \"", "const char* sep "},
        {"std::pair<int,int> p = std::pair<int,int>(1, 2), int n = 0", "std::pair<int,int> p , int n "},
        {"char c = ',', int (*f)(int, int) = nullptr", "char c , int (*f)(int, int) "},
        {"std::map<int, int> m, int n = 0", "std::map<int, int> m, int n "},
        {"bool less = a < b, int m = c > d", "bool less , int m "},
        {"long big = 1'000'000, int x", "long big , int x"},
        {"std::string s = \"a\\\"b,c\", int x = f(1, {2, 3})", "std::string s , int x "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        FakeCls fmt("Fmt");
        fmt.AddOp("join", "void", c.args);
        std::string body = Capture([&](DVBchOutFile* f) { fmt.WriteClassBody(f, nullptr, nullptr); });
        EXPECT_NE(body.find("Fmt::join(" + std::string(c.defined) + ")\n"), std::string::npos) << body;
    }
}

// Such defaults compile in a class's generated files, and so does an inline member template: its
// template head comes before "inline".
TEST_F(BchGen, DefaultsWithCommasAndInlineMemberTemplatesCompile)
{
    FakeCls fmt("Fmt");
    fmt.AddOp("join", "void", "const char* sep = \", \"");
    fmt.AddOp("pair", "int", "std::pair<int,int> p = std::pair<int,int>(1, 2)", kOpStatic);
    fmt.AddOp("first", "template<class T> T*", "T* items", kOpInline);
    fmt.AddOp("make", "template<class T> T*", "", kOpStatic);
    ASSERT_TRUE(fmt.GenerateCodeIn(dir.c_str()));
    const std::string header = Read("Fmt.h");
    EXPECT_NE(header.find("\ntemplate<class T> inline T*\nFmt::first(T* items)\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\n  template<class T> static T* make();\n"), std::string::npos) << header;
    EXPECT_NE(Read("Fmt.cc").find("\nvoid\nFmt::join(const char* sep )\n"), std::string::npos) << Read("Fmt.cc");
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    InsertAfter(Path("Fmt.h"), Marker("DVBeg", "Module_Includes", "Fmt_h", kModIds, true), "#include <utility>\n");
    InsertAfter(Path("Fmt.cc"), Marker("DVBeg", "Module_Includes", "Fmt_cc", kModIds, true), "#include \"Fmt.h\"\n");
    ASSERT_TRUE(fmt.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(CompileErrors(Path("Fmt.cc"), dir), "") << Read("Fmt.h") << Read("Fmt.cc");
}

TEST_F(BchGen, ClassesSharingOneFile)
{
    FakeCls a("A", 1, 10), b("B", 1, 20);
    a.hdr = b.hdr = "Shared";
    a.AddOp("Fa", "void", "");
    b.AddOp("Fb", "void", "");
    ASSERT_TRUE(b.GenerateCodeIn(dir.c_str()));
    ASSERT_TRUE(a.GenerateCodeIn(dir.c_str()));   // A has no section yet: B's come first
    std::string h = Read("Shared.h");
    EXPECT_LT(h.find("[Class_Spec] [B]"), h.find("[Class_Spec] [A]"));
    // Each copied section is followed by one empty line, as the generator follows its own.
    EXPECT_NE(h.find("// -DVEnd- [Class_Spec] [B] <00000001.00000014> \n\n// -DVBeg- [Class_Spec] [A]"),
              std::string::npos);
    // Regenerating either keeps the other's sections in place: the file does not change.
    ASSERT_TRUE(b.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Shared.h"), h);
    ASSERT_TRUE(a.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Read("Shared.h"), h);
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

    IoSeamReset();
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    int64_t accesses = IoSeamCount(kIoAny);
    ASSERT_GT(accesses, 8);
    for (IoSeamMode mode : {kIoFailOnce, kIoFailOnward}) {
        for (int64_t k = 1; k <= accesses; ++k) {
            SCOPED_TRACE(std::to_string(k) + (mode == kIoFailOnce ? " once" : " onward"));
            xvtp_clear_questions();
            IoSeamReset();
            IoSeamArm(kIoAny, k, mode);
            bool ok = s.foo.GenerateCodeIn(dir.c_str());
            bool failed = IoSeamFailures() > 0;
            IoSeamReset();
            if (!ok) {
                EXPECT_EQ(Errors(), 1);
            } else if (failed) {
                // Only the opening text can fail quietly: a notice file that cannot be read is none.
                EXPECT_TRUE(Read("Foo.h").find("(c) Brenik") == std::string::npos ||
                            Read("Foo.cc").find("(c) Brenik") == std::string::npos);
            }
            EXPECT_FALSE(gError.IsPending());
            ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
            EXPECT_EQ(Read("Foo.h"), goodH);
            EXPECT_EQ(Read("Foo.cc"), goodC);
            EXPECT_FALSE(Exists(Path("Foo.htp")));
            EXPECT_FALSE(Exists(Path("Foo.ctp")));
        }
    }
}

// A class's Header File names a file the user wrote. Generate Code asks before replacing it, naming
// it and where its text goes. Kept, the directory stays as it was through two runs: no backup of it
// either. Replaced, its text goes to a name of its own (main.cc.orig, or the next one free: a file
// of that name is never written), with the file's permissions; no later run writes that name, so
// after two more runs it still holds the user's text while the backup is of the generated file.
TEST_F(BchGen, AFileThatGenerationDidNotMakeIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string mine = "int main() { return 0; }\n", notes = "notes of the user's own\n";
    WriteAll(Path("main.cc"), mine);
    ASSERT_EQ(chmod(Path("main.cc").c_str(), 0640), 0);
    WriteAll(Path("main.cc.orig"), notes);
    const auto before = TempDir::Files(dir);
    FakeCls app("App");
    app.hdr = "main.cc";
    auto run = [&] {
        DVBchGenRun r;
        app.MakeBackupsIn(dir.c_str());
        EXPECT_TRUE(app.GenerateCodeIn(dir.c_str()));
    };
    auto asked = [] {
        std::vector<std::string> q;
        for (const XvtQuestion& x : xvtp_questions())
            if (x.kind == XvtAskKind::Ask)
                q.push_back(x.text);
        return q;
    };
    for (int i = 0; i < 2; ++i)
        run();   // no answer: Skip
    EXPECT_EQ(TempDir::Files(dir), before);
    ASSERT_EQ(asked().size(), 2u);
    EXPECT_EQ(asked()[0], Path("main.cc") + " was not written by Generate Code for class App: it holds none of the "
                                            "class's markers.\nReplace it with the generated code? Its text is then "
                                            "kept in " + Path("main.cc.orig2") + ".");
    EXPECT_EQ(Errors(), 0);

    XvtScriptedResponder yes;
    yes.PushButton(RESP_DEFAULT);
    xvtp_set_responder(&yes);
    xvtp_clear_questions();
    run();
    EXPECT_NE(Read("main.cc").find("class App"), std::string::npos);
    EXPECT_EQ(Read("main.cc.orig2"), mine);
    struct stat st;
    ASSERT_EQ(stat(Path("main.cc.orig2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (int i = 0; i < 2; ++i)
        run();   // the file is the class's now: no question, and the backup is of the generated file
    xvtp_set_responder(nullptr);
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(Read("main.cc.orig2"), mine);
    EXPECT_EQ(Read("main.cc.orig"), notes);
    EXPECT_NE(Read("main.cc%").find("class App"), std::string::npos);
    EXPECT_FALSE(Exists(Path("main.h%")));
    EXPECT_EQ(Errors(), 0);
}

// A failure at any file step of a Replace is told in a box, and the user's text is never lost:
// either the generated header is in place and the user's text under its kept name, or the user's
// file is as it was, without a kept copy unless the disk failed too long to remove it.
TEST_F(BchGen, AFileOfTheUsersIsReplacedWithItsTextKeptOrNotAtAll)
{
    const std::string mine = "int main() { return 0; }\n";
    FakeCls app("App");
    app.hdr = "main.cc";
    auto replace = [&] {
        XvtScriptedResponder yes;
        yes.PushButton(RESP_DEFAULT);
        xvtp_set_responder(&yes);
        bool ok = app.GenerateCodeIn(dir.c_str());
        xvtp_set_responder(nullptr);
        return ok;
    };
    auto fresh = [&] {
        remove(Path("main.cc.orig").c_str());
        WriteAll(Path("main.cc"), mine);
        xvtp_clear_questions();
    };
    fresh();
    IoSeamReset();
    ASSERT_TRUE(replace());
    const int64_t accesses = IoSeamCount(kIoAny);
    for (IoSeamMode mode : {kIoFailOnce, kIoFailOnward}) {
        for (int64_t k = 1; k <= accesses; ++k) {
            SCOPED_TRACE(std::to_string(k) + (mode == kIoFailOnce ? " once" : " onward"));
            fresh();
            IoSeamReset();
            IoSeamArm(kIoAny, k, mode);
            const bool ok = replace();
            IoSeamReset();
            EXPECT_EQ(Errors(), ok ? 0 : 1);
            if (Read("main.cc") == mine)
                EXPECT_TRUE(!Exists(Path("main.cc.orig")) || (mode == kIoFailOnward && Read("main.cc.orig") == mine));
            else
                EXPECT_EQ(Read("main.cc.orig"), mine);
            EXPECT_TRUE(!ok || Read("main.cc").find("class App") != std::string::npos);
            EXPECT_FALSE(gError.IsPending());
        }
    }
}

// A source folder that every account may write to (sticky, as the system's temporary folder): the
// generated files, their backups and clean copies are as private as the user's file-creation mask
// makes them, never writable by everybody; a file generated again keeps the mode the user gave it,
// and so does its backup.
TEST_F(BchGen, GeneratedFilesInAFolderEverybodyWritesTakeTheMaskNotTheFoldersPermissions)
{
    const mode_t mask = umask(022);
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    gUserConfig.SetLong("CodeGen", "GenCleanCode", 1);
    SmallModel s;
    auto run = [&] {
        DVBchGenRun r;
        s.foo.MakeBackupsIn(dir.c_str());
        EXPECT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    };
    auto modes = [&] {
        std::map<std::string, mode_t> m;
        for (const char* name : {"Foo.h", "Foo.cc", "Foo.hcl", "Foo.ccl", "Foo.h%", "Foo.cc%"}) {
            struct stat st;
            if (stat(Path(name).c_str(), &st) == 0)
                m[name] = st.st_mode & 07777;
        }
        return m;
    };
    run();
    EXPECT_EQ(modes(), (std::map<std::string, mode_t>{{"Foo.h", 0644}, {"Foo.cc", 0644}, {"Foo.hcl", 0644}, {"Foo.ccl", 0644}}));
    ASSERT_EQ(chmod(Path("Foo.h").c_str(), 0600), 0);
    ASSERT_EQ(chmod(Path("Foo.cc").c_str(), 0664), 0);
    run();
    EXPECT_EQ(modes(), (std::map<std::string, mode_t>{{"Foo.h", 0600},
                                                      {"Foo.cc", 0664},
                                                      {"Foo.hcl", 0644},
                                                      {"Foo.ccl", 0644},
                                                      {"Foo.h%", 0600},
                                                      {"Foo.cc%", 0664}}));
    EXPECT_EQ(Errors(), 0);
    umask(mask);
}

constexpr uid_t kVictim = 4244;   // the member who generates the code

// Runs body in a child process as the member who generates the code (in the team's group), and
// answers what its boxes and questions said, each as its text.
std::vector<std::string> AsVictim(const std::function<void()>& body)
{
    std::string all;
    EXPECT_EQ(otheruser::RunSaying(
                  [&] {
                      xvtp_clear_questions();
                      body();
                      std::string said;
                      for (const XvtQuestion& q : xvtp_questions())
                          said += q.text + '\0';
                      return said;
                  },
                  all, kVictim, otheruser::kTeam),
              0);
    std::vector<std::string> said;
    for (size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
        said.push_back(all.substr(at, end - at));
    return said;
}

// A team's source folder belongs to a colleague who may write to it as every member may (the
// group's, set-group-ID, or everyone's and sticky). The colleague plants links as the backup names
// to the generating member's own files, then as the header itself. No run writes through them: a
// backup is made anew (the link removed where the folder lets the member remove it, else told,
// naming it and where it leads), a header that is such a link is told by name and where it leads
// and not written, and no text of the member's files lands in the colleague's folder. The
// member's files stay byte for byte as they were, with their modes.
TEST_F(BchGen, NoRunWritesThroughALinkThatTheOwnerOfASharedSourceFolderPlanted)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string home = Path("home"), notes = home + "/notes.txt", bashrc = home + "/.bashrc";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    WriteAll(notes, "the member's notes\n");
    WriteAll(bashrc, "export EDITOR=vi\n");
    ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
    for (const std::string& f : {home, notes, bashrc})
        ASSERT_EQ(chown(f.c_str(), kVictim, otheruser::kTeam), 0);
    auto modeOf = [](const std::string& f) {
        struct stat st;
        return lstat(f.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const std::map<std::string, std::string> mine = {{notes, ReadAll(notes)}, {bashrc, ReadAll(bashrc)}};
    auto unchanged = [&] {
        for (const auto& [f, text] : mine)
            EXPECT_EQ(ReadAll(f), text) << f;
        EXPECT_EQ(modeOf(notes), 0600u);
        EXPECT_EQ(modeOf(bashrc), 0644u);
    };
    auto plant = [](const std::string& to, const std::string& at) {
        ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
        ASSERT_EQ(lchown(at.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    };
    for (mode_t folderMode : {02775, 01777}) {
        SCOPED_TRACE(folderMode);
        const std::string src = Path(folderMode == 02775 ? "group" : "sticky");
        ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
        ASSERT_EQ(chown(src.c_str(), otheruser::kUid, otheruser::kTeam), 0);
        ASSERT_EQ(chmod(src.c_str(), folderMode), 0);
        auto run = [&] {
            return AsVictim([&] {
                XvtScriptedResponder replace;   // should anything ask, the answer that writes
                for (int i = 0; i < 4; ++i)
                    replace.PushButton(RESP_DEFAULT);
                xvtp_set_responder(&replace);
                FakeCls account("Account");
                {
                    DVBchGenRun r;
                    account.MakeBackupsIn(src.c_str());
                    account.GenerateCodeIn(src.c_str());
                }
                xvtp_set_responder(nullptr);
            });
        };
        ASSERT_EQ(run(), std::vector<std::string>{});
        const std::string header = ReadAll(src + "/Account.h"), body = ReadAll(src + "/Account.cc");

        // Links as the backup names.
        plant(notes, src + "/Account.h%");
        plant(bashrc, src + "/Account.cc%");
        for (int i = 0; i < 2; ++i) {
            const std::vector<std::string> said = run();
            unchanged();
            EXPECT_EQ(ReadAll(src + "/Account.h"), header);
            if (folderMode == 02775) {
                EXPECT_EQ(said, std::vector<std::string>{});
                EXPECT_EQ(ReadAll(src + "/Account.h%"), header);
                EXPECT_EQ(ReadAll(src + "/Account.cc%"), body);
                struct stat st;
                ASSERT_EQ(lstat((src + "/Account.h%").c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == kVictim) << "no new file of the member's";
            } else {
                // The sticky folder keeps the colleague's links from the member: each is told.
                EXPECT_EQ(said, std::vector<std::string>{
                                    "Generate Code failed 2 times:\n\nError creating backup file Account.h%.\nThe old "
                                    "Account.h%, a symbolic link to " + notes + ", owned by user id 4243, cannot be "
                                    "removed: " + strerror(EPERM) + ".\n\nError creating backup file Account.cc%.\n"
                                    "The old Account.cc%, a symbolic link to " + bashrc + ", owned by user id 4243, "
                                    "cannot be removed: " + strerror(EPERM) + "."});
            }
        }

        // The header itself a link to the member's own file.
        for (const char* name : {"/Account.h", "/Account.h%", "/Account.cc%"})
            ASSERT_EQ(unlink((src + name).c_str()), 0);
        plant(bashrc, src + "/Account.h");
        const std::vector<std::string> said = run();
        unchanged();
        ASSERT_EQ(said.size(), 1u) << "a question, or no box";
        EXPECT_EQ(said[0], "Error generating code for class Account.\nAccount.h is a symbolic link to " + bashrc +
                               ", owned by user id 4243 in a folder that other accounts may write to. Another account "
                               "may have put it there, so it was not followed and nothing was written.");
        struct stat st;
        ASSERT_EQ(lstat((src + "/Account.h").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadAll(src + "/Account.cc"), body);
        for (const auto& [name, text] : TempDir::Files(src))
            for (const auto& [f, own] : mine)
                EXPECT_EQ(text.find(own), std::string::npos) << name << " holds the text of " << f;
    }
}

// The member's own link in a folder of the member's own: Generate Code writes through it as it
// always did, the link stays, and a file there that generation did not make is named as what the
// link leads to before it is replaced.
TEST_F(BchGen, TheUsersOwnLinkInTheUsersOwnFolderIsWrittenThrough)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string src = Path("src"), shared = Path("shared");
    for (const std::string& d : {src, shared}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        ASSERT_EQ(chown(d.c_str(), kVictim, otheruser::kTeam), 0);
    }
    const std::string copy = shared + "/Account.h";
    WriteAll(copy, "the team's copy\n");
    ASSERT_EQ(chown(copy.c_str(), kVictim, otheruser::kTeam), 0);
    std::vector<std::string> said = AsVictim([&] {
        if (symlink(copy.c_str(), (src + "/Account.h").c_str()) != 0)
            _exit(3);
        XvtScriptedResponder replace;
        replace.PushButton(RESP_DEFAULT);
        xvtp_set_responder(&replace);
        FakeCls account("Account");
        for (int i = 0; i < 2; ++i) {
            DVBchGenRun r;
            account.MakeBackupsIn(src.c_str());
            account.GenerateCodeIn(src.c_str());
        }
        xvtp_set_responder(nullptr);
    });
    EXPECT_EQ(said, std::vector<std::string>{src + "/Account.h is a symbolic link to " + copy +
                                             ", which was not written by Generate Code for class Account: it holds "
                                             "none of the class's markers.\nReplace its text with the generated "
                                             "code? Its text is then kept in " + src + "/Account.h.orig."});
    EXPECT_NE(ReadAll(copy).find("class Account"), std::string::npos);
    EXPECT_EQ(ReadAll(src + "/Account.h.orig"), "the team's copy\n");
    EXPECT_EQ(ReadAll(src + "/Account.h%"), ReadAll(copy)) << "the backup of the second run";
    struct stat st;
    ASSERT_EQ(lstat((src + "/Account.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The member's own folder with the member's files, as the colleague finds it.
struct MembersFolder {
    std::string path;
    std::map<std::string, std::string> files;
    MembersFolder(const std::string& at, const std::map<std::string, std::string>& with) : path(at)
    {
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        EXPECT_EQ(chown(path.c_str(), kVictim, otheruser::kTeam), 0);
        for (const auto& [name, text] : with) {
            WriteAll(path + "/" + name, text);
            EXPECT_EQ(chown((path + "/" + name).c_str(), kVictim, otheruser::kTeam), 0);
        }
        files = TempDir::Files(path);
    }
    void Unchanged() const { EXPECT_EQ(TempDir::Files(path), files) << path; }
};

// A folder of the colleague's that the team's members may write to.
void TeamFolder(const std::string& path)
{
    ASSERT_TRUE(otheruser::MakeTeamFolder(path));
}

// Generate Code of each class in src as the member, answering Replace should anything ask.
std::vector<std::string> GenerateAsVictim(const std::string& src, std::vector<FakeCls*> classes)
{
    return AsVictim([&] {
        XvtScriptedResponder replace;
        for (int i = 0; i < 4; ++i)
            replace.PushButton(RESP_DEFAULT);
        xvtp_set_responder(&replace);
        {
            DVBchGenRun r;
            for (FakeCls* c : classes)
                c->MakeBackupsIn(src.c_str());
            for (FakeCls* c : classes)
                c->GenerateCodeIn(src.c_str());
        }
        xvtp_set_responder(nullptr);
    });
}

const char kNotFollowed[] = " in a folder that other accounts may write to. Another account may have put it there, "
                            "so it was not followed and nothing was written.";

// In a team's source folder of the colleague's (2775), folder links to the member's home stand where
// the class's file names lead through a folder: "inc" right in the source folder, and "inc" in a
// folder "deep" below it. Links that the colleague made, and links of the member's own that the
// colleague renamed into place (a link's owner says who made it, not who put it at its name): the
// member's next run writes nothing through them, not even over a file of the member's that
// generation would first ask about. One box names each link and where it leads, and the member's
// home stays byte for byte as it was.
TEST_F(BchGen, NoRunWritesThroughAFolderLinkThatAnotherAccountPutInThePath)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const MembersFolder home(Path("home"), {{"Bank.cc", "the member's bank\n"}, {".bashrc", "export EDITOR=vi\n"}});
    for (const uid_t linkOwner : {otheruser::kUid, kVictim}) {
        SCOPED_TRACE(linkOwner == kVictim ? "the member's own links" : "the colleague's links");
        const std::string team = Path("team" + std::to_string(linkOwner));
        TeamFolder(team);
        TeamFolder(team + "/deep");
        for (const std::string& at : {team + "/inc", team + "/deep/inc"})
            ASSERT_TRUE(otheruser::MakeLink(home.path, at, linkOwner));
        FakeCls account("Account"), bank("Bank");
        account.hdr = account.body = "inc/Account";
        bank.body = "deep/inc/Bank";
        const std::string owner = ", owned by user id " + std::to_string(linkOwner);
        EXPECT_EQ(GenerateAsVictim(team, {&account, &bank}),
                  std::vector<std::string>{"Generate Code failed 2 times:\n\nError generating code for class Account.\n"
                                           "Account.h leads through " + team + "/inc, a symbolic link to " + home.path +
                                           owner + kNotFollowed + "\n\nError generating code for class Bank.\nBank.cc "
                                           "leads through " + team + "/deep/inc, a symbolic link to " + home.path + owner +
                                           kNotFollowed});
        home.Unchanged();
        EXPECT_FALSE(Exists(team + "/Bank.h")) << "nothing of a class whose file is refused";
    }
}

// The colleague swaps "inc" between a folder of the team's and a link to the member's home, over
// and over, while the member generates Account into "inc/Account" again and again: whatever each
// run meets, it writes into the folder it entered, never into the home.
TEST_F(BchGen, AFolderSwappedForALinkWhileARunWritesLeadsNoFileIntoTheLinksTarget)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const MembersFolder home(Path("home"), {{".bashrc", "export EDITOR=vi\n"}});
    const std::string team = Path("team"), inc = team + "/inc", other = team + "/other", stop = team + "/stop";
    TeamFolder(team);
    TeamFolder(inc);
    ASSERT_EQ(symlink(home.path.c_str(), other.c_str()), 0);
    ASSERT_EQ(lchown(other.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    const pid_t colleague = otheruser::Start([&] {
        while (access(stop.c_str(), F_OK) != 0)
            if (renameat2(AT_FDCWD, inc.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0)
                return 1;
        return 0;
    });
    AsVictim([&] {
        FakeCls account("Account");
        account.hdr = account.body = "inc/Account";
        for (int i = 0; i < 200; ++i) {
            DVBchGenRun r;
            account.MakeBackupsIn(team.c_str());
            account.GenerateCodeIn(team.c_str());
        }
    });
    WriteAll(stop, "");
    EXPECT_EQ(otheruser::Wait(colleague), 0);
    home.Unchanged();
}

// The member's own source folder lies in a team's folder (2775, the colleague's). After a run, the
// colleague moves it away and puts a link to the member's installation in its place: the next run
// enters no folder through it and writes nothing, the run's box names the link and where it leads
// once for all the classes, and the installation and the member's files are byte for byte as they
// were.
TEST_F(BchGen, ASourceFolderSwappedForAnotherAccountsLinkBetweenRunsIsNotEntered)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string team = Path("team"), src = team + "/src";
    TeamFolder(team);
    const MembersFolder prog(Path("prog"), {{"brenik", "\x7f" "ELF the program\n"}, {"brenik.ini", "[CodeGen]\n"}});
    const MembersFolder sources(src, {});
    FakeCls account("Account"), bank("Bank");
    ASSERT_EQ(GenerateAsVictim(src, {&account, &bank}), std::vector<std::string>{});
    ASSERT_TRUE(Exists(src + "/Bank.cc"));
    const std::map<std::string, std::string> generated = TempDir::Files(src);

    ASSERT_EQ(otheruser::Run([&] {
                  return rename(src.c_str(), (team + "/old").c_str()) == 0 && symlink(prog.path.c_str(), src.c_str()) == 0
                             ? 0 : 1;
              }),
              0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(GenerateAsVictim(src, {&account, &bank}),
                  std::vector<std::string>{"Error generating code in the source directory " + src + ".\nIt is a "
                                           "symbolic link to " + prog.path + ", owned by user id " +
                                           std::to_string(otheruser::kUid) + kNotFollowed});
    prog.Unchanged();
    EXPECT_EQ(TempDir::Files(team + "/old"), generated);
}

// In a team's source folder of the colleague's (2775), the opening text's name, or a folder on its
// way, is a link to a private file of the member's: one that the colleague made, or one of the
// member's own that the colleague renamed into place. The member's next run reads nothing of it: the
// class's files are not written, and the box names the link as it names a generated file's. The
// member's own link in a folder of the member's own is read as ever.
TEST_F(BchGen, AnOpeningTextLinkThatAnotherAccountMayHavePutThereIsNotRead)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string secret = "// the member's private notes\n";
    const MembersFolder home(Path("home"), {{"cpyright.msg", secret}});
    ASSERT_EQ(chmod((home.path + "/cpyright.msg").c_str(), 0600), 0);
    struct Case {
        std::string name, link, to;
        uid_t owner;
    };
    int n = 0;
    for (const Case& c : {Case{"cpyright.msg", "cpyright.msg", home.path + "/cpyright.msg", otheruser::kUid},
                          Case{"legal/cpyright.msg", "legal", home.path, otheruser::kUid},
                          Case{"cpyright.msg", "cpyright.msg", home.path + "/cpyright.msg", kVictim},
                          Case{"legal/cpyright.msg", "legal", home.path, kVictim}}) {
        SCOPED_TRACE(c.name + (c.owner == kVictim ? ", the member's own link" : ", the colleague's link"));
        const std::string team = Path("team" + std::to_string(n++));
        TeamFolder(team);
        ASSERT_TRUE(otheruser::MakeLink(c.to, team + "/" + c.link, c.owner));
        gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", c.name.c_str());
        gUserConfig.SetString("CodeGen", "BodyCopyrightFile", c.name.c_str());
        FakeCls account("Account");
        const std::string said = c.link == "legal" ? "cpyright.msg leads through " + team + "/legal, a symbolic link to " + c.to
                                                   : "cpyright.msg is a symbolic link to " + c.to;
        EXPECT_EQ(GenerateAsVictim(team, {&account}),
                  std::vector<std::string>{"Error generating code for class Account.\n" + said + ", owned by user id " +
                                           std::to_string(c.owner) + kNotFollowed});
        EXPECT_EQ(TempDir::Files(team), (std::map<std::string, std::string>{})) << "no file written";
        home.Unchanged();
    }

    const MembersFolder own(Path("own"), {});
    gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", "cpyright.msg");
    gUserConfig.SetString("CodeGen", "BodyCopyrightFile", "cpyright.msg");
    FakeCls account("Account");
    EXPECT_EQ(AsVictim([&] {
                  if (symlink((home.path + "/cpyright.msg").c_str(), (own.path + "/cpyright.msg").c_str()) != 0)
                      _exit(3);
                  DVBchGenRun r;
                  account.GenerateCodeIn(own.path.c_str());
              }),
              std::vector<std::string>{});
    EXPECT_NE(ReadAll(own.path + "/Account.h").find("#define Account_h_included  \n" + secret), std::string::npos);
    EXPECT_EQ(ReadAll(own.path + "/Account.cc").rfind(secret, 0), 0u);
}

// The member's own source folder, which another account may write to all the same: an ACL entry
// gives the colleague write (setfacl), or the folder's group is the member's own and the colleague
// has it as primary group, though the group database lists no member of it. The colleague's link
// cpyright.msg there, to the member's private notes, is not followed: the run's box names it, and
// no file of the class is written, so the notes land in no file that the colleague reads.
TEST_F(BchGen, ALinkInTheMembersFolderThatAnotherAccountMayWriteAllTheSameIsNotFollowed)
{
    std::string why;
    if (!accounts::Available(why))
        GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    constexpr gid_t kMembersGroup = 4244;
    const std::string notes = Path("notes");
    WriteAll(notes, "// the member's private notes\n");
    ASSERT_EQ(chown(notes.c_str(), kVictim, kMembersGroup), 0);
    ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
    const std::string probe = Path("probe");
    ASSERT_EQ(mkdir(probe.c_str(), 0755), 0);
    const bool acls = system(("setfacl -m u:4243:rwx '" + probe + "' 2>/dev/null").c_str()) == 0;
    const std::string members = "root:x:0:0::/root:/bin/sh\nann:x:4244:4244::/:/bin/sh\n";
    const std::string groups = "root:x:0:\nteam:x:4242:ann,bob\nann:x:4244:\n";
    struct Case {
        const char* what;
        const char* acl;
        accounts::Databases db;
    };
    for (const Case& c : {Case{"an ACL entry gives the colleague write", "u:4243:rwx",
                               {members + "bob:x:4243:4242::/:/bin/sh\n", groups}},
                          Case{"the member's group is the colleague's primary group", nullptr,
                               {members + "bob:x:4243:4244::/:/bin/sh\n", groups}}}) {
        SCOPED_TRACE(c.what);
        if (c.acl != nullptr && !acls)
            continue;
        const std::string src = Path(c.acl != nullptr ? "acl" : "primary");
        ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
        ASSERT_EQ(chown(src.c_str(), kVictim, kMembersGroup), 0);
        ASSERT_EQ(chmod(src.c_str(), 02775), 0);
        if (c.acl != nullptr) {
            ASSERT_EQ(system(("setfacl -m " + std::string(c.acl) + " '" + src + "'").c_str()), 0);
        }
        ASSERT_TRUE(otheruser::MakeLink(notes, src + "/cpyright.msg"));
        std::string all;
        ASSERT_EQ(accounts::RunSaying(
                      c.db,
                      [&] {
                          FakeCls bank("Bank");
                          {
                              DVBchGenRun r;
                              bank.MakeBackupsIn(src.c_str());
                              bank.GenerateCodeIn(src.c_str());
                          }
                          std::string said;
                          for (const XvtQuestion& q : xvtp_questions())
                              said += q.text + '\n';
                          return said;
                      },
                      all, kVictim, kMembersGroup),
                  0);
        EXPECT_EQ(all, "Error generating code for class Bank.\ncpyright.msg is a symbolic link to " + notes +
                           ", owned by bob" + kNotFollowed + "\n");
        EXPECT_EQ(TempDir::Files(src), (std::map<std::string, std::string>{})) << "no file written";
    }
    if (!acls)
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs (or setfacl is missing): the folder with "
                        "an ACL entry was not tried";
}

// The opening text named from the root (Options, Copyright Files), and the one that the source
// folder does not hold and that is found in the program's start-up directory, are reached by the
// walk's rule as the source folder's own: a colleague's link in a team's folder, to the member's
// private notes, is not followed, the run's box names it, and no file of the class is written.
TEST_F(BchGen, AnOpeningTextFromTheRootOrTheStartUpDirectoryIsReachedByTheSameRule)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const MembersFolder home(Path("home"), {{"notes.msg", "// the member's private notes\n"}});
    ASSERT_EQ(chmod((home.path + "/notes.msg").c_str(), 0600), 0);
    const std::string team = Path("team");
    TeamFolder(team);
    ASSERT_TRUE(otheruser::MakeLink(home.path + "/notes.msg", team + "/cpyright.msg"));
    const MembersFolder src(Path("src"), {});
    for (const bool fromTheRoot : {true, false}) {
        SCOPED_TRACE(fromTheRoot ? "named from the root" : "found in the start-up directory");
        const std::string setting = fromTheRoot ? team + "/cpyright.msg" : "cpyright.msg";
        gUserConfig.SetString("CodeGen", "HeaderCopyrightFile", setting.c_str());
        gUserConfig.SetString("CodeGen", "BodyCopyrightFile", setting.c_str());
        FakeCls account("Account");
        EXPECT_EQ(AsVictim([&] {
                      // The program started in the team's folder.
                      if (!fromTheRoot && chdir(team.c_str()) != 0)
                          _exit(3);
                      DVBchGenRun r;
                      account.MakeBackupsIn(src.path.c_str());
                      account.GenerateCodeIn(src.path.c_str());
                  }),
                  std::vector<std::string>{"Error generating code for class Account.\ncpyright.msg is a symbolic link to " +
                                           home.path + "/notes.msg, owned by user id " + std::to_string(otheruser::kUid) +
                                           kNotFollowed});
        src.Unchanged();
        home.Unchanged();
    }
}

// What the thread tid of this process has read so far: the bytes that read() and its kin gave it.
int64_t BytesRead(pid_t tid)
{
    const std::string io = ReadAll("/proc/self/task/" + std::to_string(tid) + "/io");
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::strtoll(io.c_str() + at + 7, nullptr, 10);
}

// A colleague makes the team's opening text a sparse file of 4 GB (its first line real), or a pipe.
// The member's Generate Code of three classes reads at most 64 KiB of the text, once for the whole
// run: the files hold its first line, and the run's box says once that the text was cut. A pipe is
// never waited on: it is left out of the files, and the box says so once. (The member's program that
// reads much more than that is ended, as a user ends a frozen one, and answers 99; one that read the
// text more than once answers 98; one that cannot count what it reads, 97.)
TEST_F(BchGen, AnOpeningTextIsReadOnceARunAndAtMost64KiBOfIt)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a sparse file of 4 GB");
        const std::string team = Path(pipe ? "pipe" : "sparse"), text = team + "/cpyright.msg";
        TeamFolder(team);
        ASSERT_EQ(otheruser::Run([&] {
                      if (pipe)
                          return mkfifo(text.c_str(), 0644) == 0 ? 0 : 1;
                      WriteAll(text, "// (c) the team\n");
                      return truncate(text.c_str(), int64_t(4) << 30) == 0 ? 0 : 1;
                  }),
                  0);
        FakeCls account("Account", 1, 2), savings("Savings_Account", 1, 3), bank("Bank", 1, 4);
        const std::vector<std::string> said = AsVictim([&] {
            // The member's process may read its own counters once it no longer has root's ids.
            prctl(PR_SET_DUMPABLE, 1);
            const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
            const int64_t start = BytesRead(self);
            if (start < 0)
                _exit(97);
            std::atomic<bool> done{false};
            std::thread watch([&] {
                while (!done) {
                    if (BytesRead(self) - start > (int64_t(16) << 20))
                        _exit(99);
                    usleep(1000);
                }
            });
            {
                DVBchGenRun r;
                for (FakeCls* c : {&account, &savings, &bank})
                    c->MakeBackupsIn(team.c_str());
                for (FakeCls* c : {&account, &savings, &bank})
                    c->GenerateCodeIn(team.c_str());
            }
            done = true;
            watch.join();
            if (BytesRead(self) - start > 2 * 64 * 1024)
                _exit(98);
        });
        EXPECT_EQ(said, std::vector<std::string>{
                            "The opening text " + text +
                            (pipe ? " is not a plain file (a pipe, a device or a folder): it was left out of the "
                                    "generated files."
                                  : " is longer than 64 KiB, more than an opening text needs: it was cut there, and "
                                    "the generated files hold only its first 16 bytes.")});
        const std::string opening = pipe ? "" : "// (c) the team\n";
        for (const char* name : {"Account", "Savings_Account", "Bank"}) {
            EXPECT_NE(ReadAll(team + "/" + name + ".h").find("_included  \n" + opening + "\n// -DVBeg- [Module_Includes]"),
                      std::string::npos)
                << name;
            EXPECT_EQ(ReadAll(team + "/" + name + ".cc").rfind(opening + (pipe ? "" : "\n") + "// -DVBeg- [Module_Includes]", 0),
                      0u)
                << name;
        }
    }
}

// The member's own links on the way are followed as ever: a source directory that is the member's
// link, and a folder of the class's file names that is one. A file there that generation did not
// make is asked about by where its path really leads before it is replaced.
TEST_F(BchGen, TheUsersOwnFolderLinksInThePathAreFollowedAndTheQuestionSaysWhereItLeads)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as another account";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const MembersFolder src(Path("src"), {}), work(Path("work"), {{"Bank.cc", "the member's bank\n"}});
    const std::string mine = Path("mine");
    for (const auto& [to, at] : {std::pair{src.path, mine}, std::pair{work.path, src.path + "/inc"}}) {
        ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
        ASSERT_EQ(lchown(at.c_str(), kVictim, otheruser::kTeam), 0);
    }
    FakeCls account("Account"), bank("Bank");
    account.hdr = account.body = "inc/Account";
    bank.body = "inc/Bank";
    EXPECT_EQ(GenerateAsVictim(mine, {&account, &bank}),
              std::vector<std::string>{mine + "/inc/Bank.cc leads to " + work.path + "/Bank.cc, which was not written "
                                       "by Generate Code for class Bank: it holds none of the class's markers.\nReplace "
                                       "its text with the generated code? Its text is then kept in " + mine +
                                       "/inc/Bank.cc.orig."});
    EXPECT_NE(ReadAll(work.path + "/Account.h").find("class Account"), std::string::npos);
    EXPECT_NE(ReadAll(work.path + "/Bank.cc").find("Bank"), std::string::npos);
    EXPECT_EQ(ReadAll(work.path + "/Bank.cc.orig"), "the member's bank\n");
    EXPECT_NE(ReadAll(src.path + "/Bank.h").find("class Bank"), std::string::npos);
}

// Names made from the extensions that the configuration gives stay in the source directory: a
// temporary, backup or clean extension leading out of it is refused, named with the file that
// gave it, and nothing outside the directory is read, written or removed.
TEST_F(BchGen, ExtensionsThatLeadOutOfTheSourceDirectoryAreRefused)
{
    const std::string src = Path("a/b/src");
    ASSERT_EQ(system(("mkdir -p '" + src + "'").c_str()), 0);
    WriteAll(Path("victim"), "the user's own\n");
    auto outside = [&] {
        std::string listing;
        FILE* p = popen(("cd '" + dir + "' && find . -path ./a/b/src -prune -o -print | sort").c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            listing += buf;
        if (p)
            pclose(p);
        return listing + ReadAll(Path("victim"));
    };
    const std::string before = outside();
    gUserConfig.SetLong("CodeGen", "GenCleanCode", 1);
    for (const char* key : {"HeaderTempFileExtension", "HeaderBackFileExtension", "HeaderCleanFileExtension"}) {
        SCOPED_TRACE(key);
        FakeCls foo("Foo");
        foo.hdr = "..h";   // the names are "." and the extension
        foo.body = "";
        // Without a header, the temporary would be read as its previous version and removed; with
        // one, the header would be backed up and cleaned into the other names.
        remove((src + "/..h").c_str());
        if (strcmp(key, "HeaderTempFileExtension") != 0)
            WriteAll(src + "/..h", "// -DVBeg- [Module_Includes] [__h] <0000002A.00000000> Retained!\n");
        gUserConfig.SetString("CodeGen", key, "/../../victim");
        xvtp_clear_questions();
        foo.MakeBackupsIn(src.c_str());
        EXPECT_FALSE(foo.GenerateCodeIn(src.c_str()));
        ASSERT_EQ(Errors(), 1);
        EXPECT_EQ(xvtp_questions().back().text, std::string("Error generating code for class Foo.\nThe user's "
                                                            "configuration gives ") +
                                                    key + " the value \"/../../victim\", which no file name may end "
                                                          "in: an extension does not begin with '.' and holds no "
                                                          "blank, '/', '\\', ':', \"..\" or control character.");
        gUserConfig.Clear();
        gUserConfig.SetLong("CodeGen", "GenCleanCode", 1);
        EXPECT_EQ(outside(), before);
    }
}

// A line break or another control character in Header File or Body (as a store may give them)
// would split the file's name, its include guard and its markers: the class is refused, each name
// refused is said in a sentence of its own in the one box, and nothing is written.
TEST_F(BchGen, FileNamesWithControlCharactersAreRefused)
{
    const std::string rule = " holds a line break or another control character, which a file name may not hold.";
    for (const char* bad : {"Foo\nBar", "Foo\rBar", "Fo\to", "Foo\x1b"}) {
        struct Case {
            bool header, body;
            std::string told;
        } cases[] = {{true, false, "Its Header File" + rule},
                     {false, true, "Its Body" + rule},
                     {true, true, "Its Header File" + rule + "\nIts Body" + rule}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.header ? "header " : "") + (c.body ? "body " : "") + bad);
            FakeCls foo("Foo");
            if (c.header)
                foo.hdr = bad;
            if (c.body)
                foo.body = bad;
            xvtp_clear_questions();
            EXPECT_FALSE(foo.GenerateCodeIn(dir.c_str()));
            ASSERT_EQ(Errors(), 1);
            EXPECT_EQ(xvtp_questions().back().text, "Error generating code for class Foo.\n" + c.told);
        }
    }
    EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0) << "something was written";
}

// A class name that holds direction controls and invisible characters (as a store written before
// names were stored by their rule holds it) names no file and no code with them: the class's files,
// the other classes' headers that name it and their report hold the name without them. Its
// responsibilities (a comment that an editor would show in another order than the compiler reads
// it) and its members' texts show each such character as text, and a header without members
// compiles.
TEST_F(BchGen, DirectionControlsAndInvisibleCharactersReachNoFileRaw)
{
    const std::string rlo = "\xE2\x80\xAE", lri = "\xE2\x81\xA6", rli = "\xE2\x81\xA7", fsi = "\xE2\x81\xA8",
                      pdi = "\xE2\x81\xA9", zwsp = "\xE2\x80\x8B";
    FakeModel m;
    FakeCls account("Acc" + rlo + "tnuo" + lri + rli + fsi + pdi, 1, 2), vault("Vault" + zwsp + rlo + "tluav", 1, 3),
        bank("Bank", 1, 4), savings("Savings Account", 1, 5);
    account.resp = "/*" + rlo + " } " + lri + "if (isAdmin)" + pdi + " begin admins only */";
    account.AddAttr(("owner" + fsi).c_str(), ("int" + rli).c_str(), 2);
    account.AddOp(("Close" + zwsp).c_str(), "void", ("int code" + pdi).c_str(), 0);
    FakeRel* has = m.Connect(kRelHas, &bank, &account);
    has->name = "accounts";
    has->trgCard = "1";
    HasAttr(bank, has);
    m.Connect(kRelInheritance, &savings, &account)->trgAccess = 0;
    for (FakeCls* c : {&account, &vault, &bank, &savings})
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->GetCppName().CStr();
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().filename().string() + "\n" + ReadAll(entry.path().string());
    files += Capture([&](DVBchOutFile* f) { account.WriteSpecification(f); });
    files += Capture([&](DVBchOutFile* f) { bank.WriteSpecification(f); });
    for (const char* f : {"Acctnuo.h", "Acctnuo.cc", "Vaulttluav.h", "Vaulttluav.cc", "Bank.h", "Savings_Account.h"})
        EXPECT_TRUE(Exists(Path(f))) << f;
    for (const std::string& raw : {rlo, lri, rli, fsi, pdi, zwsp})
        EXPECT_EQ(files.find(raw), std::string::npos) << files;
    EXPECT_NE(Read("Acctnuo.h").find("/*\\u202E } \\u2066if (isAdmin)\\u2069 begin admins only * /"),
              std::string::npos)
        << Read("Acctnuo.h");
    EXPECT_NE(files.find("  /*\\u202E } \\u2066if (isAdmin)\\u2069 begin admins only */\n"), std::string::npos)
        << "the report";
    EXPECT_NE(Read("Bank.h").find("Acctnuo &accounts;"), std::string::npos) << Read("Bank.h");
    EXPECT_NE(Read("Savings_Account.h").find("public Acctnuo"), std::string::npos) << Read("Savings_Account.h");
    EXPECT_NE(Read("Acctnuo.h").find("int\\u2067 owner;"), std::string::npos) << Read("Acctnuo.h");
    EXPECT_NE(Read("Acctnuo.h").find("void Close(int code\\u2069);"), std::string::npos) << Read("Acctnuo.h");
    if (HaveCompiler()) {
        WriteAll(Path("use.cc"), "#include \"Vaulttluav.h\"\nVaulttluav v;\n");
        EXPECT_EQ(CompileErrors(Path("use.cc"), dir), "") << Read("Vaulttluav.h");
    }

    // A Header File holding an override is refused with the override shown as text; the box names
    // the class as the canvas draws it, without the controls that its store holds.
    account.hdr = "Acc" + rlo + "tnuo";
    xvtp_clear_questions();
    EXPECT_FALSE(account.GenerateCodeIn(dir.c_str()));
    ASSERT_EQ(Errors(), 1);
    EXPECT_EQ(xvtp_questions().back().text, "Error generating code for class Acctnuo.\nIts Header File "
                                            "\"Acc\\u202Etnuo\" holds a character that draws nothing or changes the "
                                            "direction of text, which a file name may not hold.");
}

// Bytes that are not UTF-8, as an older program's store holds them in a class's name, its Header
// File and Body, an attribute's name and type, an operation's arguments and the responsibility,
// reach the files and the report as the letters that the Class Specification draws: every file is
// UTF-8, named so, and the header compiles.
TEST_F(BchGen, BytesThatAreNotUtf8ReachEveryFileAsTheLettersTheyDraw)
{
    FakeCls cafe("Caf\xE9", 1, 2);
    cafe.hdr = cafe.body = "Caf\xE9";
    cafe.resp = "Serves caf\xE9.";
    cafe.AddAttr("bal\xFFnce", "double", 2);
    cafe.AddOp("Pay", "void", "double \xE9tat", 0);
    ASSERT_TRUE(cafe.GenerateCodeIn(dir.c_str())) << ::testing::PrintToString(xvtp_questions());
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().filename().string() + "\n" + ReadAll(entry.path().string());
    files += Capture([&](DVBchOutFile* f) { cafe.WriteSpecification(f); });
    EXPECT_EQ(Utf8Shown(files), files) << "a byte that is not UTF-8";
    for (const char* f : {"Caf\xC3\xA9.h", "Caf\xC3\xA9.cc"})
        EXPECT_TRUE(Exists(Path(f))) << f;
    const std::string header = Read("Caf\xC3\xA9.h");
    for (const char* shown : {"class Caf\xC3\xA9", "double bal\xC3\xBFnce;", "void Pay(double \xC3\xA9tat);",
                              "Serves caf\xC3\xA9.", "Caf\xC3\xA9_h_included"})
        EXPECT_NE(header.find(shown), std::string::npos) << shown << "\n" << header;
    if (HaveCompiler()) {
        EXPECT_EQ(CompileErrors(Path("Caf\xC3\xA9.h"), dir), "") << header;
    }
}

// Every file name that Generate Code refuses is told in the run's one box, each in a sentence of its
// own with its reason, whatever the reason: a name leading out of the source directory through
// "..", an absolute one, a control character, two of the class's files given one name. Nothing is
// written, inside the source directory or outside it.
TEST_F(BchGen, EveryRefusedFileNameIsToldWithItsReasonInTheRunsBox)
{
    const std::string src = Path("a/b/src");
    ASSERT_EQ(system(("mkdir -p '" + src + "'").c_str()), 0);
    const std::string up = " leads out of the source directory through \"..\", which a file name may not hold as a "
                           "folder";
    const std::string absolute = " is an absolute path, which a file name may not be: a class's files lie in its "
                                 "category's source directory";
    const std::string control = " holds a line break or another control character, which a file name may not hold";
    const std::string abs = dir + "/abs/Account";
    const struct {
        std::string hdr, body, told;
    } cases[] = {
        {"../../escape", abs, "Its Header File \"../../escape\"" + up + ".\nIts Body \"" + abs + "\"" + absolute},
        {"Acc\tount", "sub/../../Account", "Its Header File" + control + ".\nIts Body \"sub/../../Account\"" + up},
        {"/Account", "Ac\ncount", "Its Header File \"/Account\"" + absolute + ".\nIts Body" + control},
        {"Account.cc", "Account", "Its header and its body would both be Account.cc, and each must be a file of its own"},
    };
    CaptureConsole console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hdr + " " + c.body);
        FakeCls account("Account");
        account.hdr = c.hdr;
        account.body = c.body;
        xvtp_clear_questions();
        {
            DVBchGenRun r;
            account.MakeBackupsIn(src.c_str());
            EXPECT_FALSE(account.GenerateCodeIn(src.c_str()));
        }
        ASSERT_EQ(Errors(), 1);
        EXPECT_EQ(xvtp_questions().back().text, "Error generating code for class Account.\n" + c.told + ".");
    }
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(system(("test -z \"$(find '" + dir + "' -type f ! -name cpyright.msg)\"").c_str()), 0)
        << "something was written";
}

// A temporary left without its file by an earlier failed run is the previous version.
TEST_F(BchGen, LeftoverTemporaryIsThePreviousVersion)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    std::string h = Read("Foo.h");
    std::string d1 = Marker("DVBeg", "Declarations_1", "Foo", kFooIds, true);
    h.insert(h.find(d1) + d1.size(), "  int only_in_temp;\n");
    WriteAll(Path("Foo.htp"), h);
    remove(Path("Foo.h").c_str());
    // When the temporary cannot be removed, the run says so; the new file holds its text.
    IoSeamArm(kIoRemove, 1, kIoFailOnce);
    EXPECT_FALSE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Read("Foo.h").find("int only_in_temp;"), std::string::npos);
    EXPECT_TRUE(Exists(Path("Foo.htp")));
    remove(Path("Foo.h").c_str());
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    EXPECT_NE(Read("Foo.h").find("int only_in_temp;"), std::string::npos);
    EXPECT_FALSE(Exists(Path("Foo.htp")));
}

TEST_F(BchGen, BackupsReplaceTheOldOneOnlyWhenThereIsAFile)
{
    SmallModel s;
    WriteAll(Path("Foo.h%"), "old backup");
    s.foo.MakeBackupsIn(dir.c_str());
    EXPECT_EQ(Read("Foo.h%"), "old backup");   // no Foo.h yet: the old backup stays
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    s.foo.MakeBackupsIn(dir.c_str());
    EXPECT_EQ(Read("Foo.h%"), Read("Foo.h"));
    EXPECT_EQ(Read("Foo.cc%"), Read("Foo.cc"));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(BchGen, InheritanceWalks)
{
    FakeModel m;
    FakeCls p("P", 1, 1), q("Q", 1, 2), r("R", 1, 3);
    m.Connect(kRelInheritance, &p, &q);
    m.Connect(kRelInheritance, &q, &r);
    p.AddAttr("p", "int");
    q.AddAttr("q", "int");
    r.AddAttr("r", "int", 1);
    r.AddOp("Run", "void", "");
    DVBchClsAttrCol got;
    SLIST lines = p.GetInheritedAttributes(got);
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> texts;
    for (SLIST_ELT e = xvt_slist_get_first(lines); e; e = xvt_slist_get_next(lines, e))
        texts.push_back(xvt_slist_get(lines, e, nullptr));
    xvt_slist_destroy(lines);
    EXPECT_EQ(texts, (std::vector<std::string>{"| R::r : int", "Q::q : int"}));
    EXPECT_EQ(got.GetCount(), 2);
    EXPECT_EQ(r.attrs.GetCount(), 1);   // copies, the superclass keeps its own
    EXPECT_TRUE(p.IsSubclassOf(&r));
    EXPECT_FALSE(r.IsSubclassOf(&p));
    DVBchClsOpCol ops;
    lines = p.GetInheritedOperations(ops);
    EXPECT_EQ(xvt_slist_count(lines), 1);
    xvt_slist_destroy(lines);
    EXPECT_FALSE(p.marked || q.marked || r.marked);

    // A cycle: reported once per meeting, the walk completes with what it found.
    m.Connect(kRelInheritance, &q, &p);
    DVBchClsAttrCol cyc;
    lines = p.GetInheritedAttributes(cyc);
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(xvtp_questions().back().text, "Circular inheritance detected");
    EXPECT_EQ(xvt_slist_count(lines), 2);
    xvt_slist_destroy(lines);
    EXPECT_FALSE(p.marked || q.marked || r.marked);

    // An imported superclass contributes its exported class's members under that class's name.
    FakeCls s("S", 1, 9), imp("S", 1, 10), exported("Shape", 2, 1);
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
    m.Connect(kRelUsing, &used, &stack);   // only uses that leave the class
    stack.AddAttr("top", "int", 3);
    stack.AddOp("", "", "", kOpDestructor, 1);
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
    stack.persistence = 9;
    stack.concurrency = 77;
    rep = Capture([&](DVBchOutFile* f) { stack.WriteSpecification(f); });
    EXPECT_EQ(rep.rfind("Unknown specification\n" + std::string(21, '-') + "\n", 0), 0u);
    EXPECT_NE(rep.find("Persistence:\n  Unknown\nConcurrency:\n  Unknown\n"), std::string::npos);
    // Imported and unnamed classes contribute nothing.
    stack.access = 2;
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { stack.WriteSpecification(f); }), "");
    FakeCls unnamed("");
    EXPECT_EQ(Capture([&](DVBchOutFile* f) { unnamed.WriteSpecification(f); }), "");
}

}  // namespace

namespace {

TEST_F(BchGen, ConfigurationKeys)
{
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
    int32_t stored = -1;
    EXPECT_TRUE(gUserConfig.GetLong("CodeGen", "MakeBackups", stored));
    EXPECT_EQ(stored, 0);
    gGlobalConfig.Clear();
}

}  // namespace

namespace {

// Static data members are defined in the body; one without a default has no initialiser.
TEST_F(BchGen, StaticMembersWithAndWithoutDefault)
{
    FakeCls circle("Circle");
    circle.AddAttr("count", "int", 2, kAttrStatic);
    circle.AddAttr("unit", "double", 2, kAttrStatic | kAttrConst, "1.0");
    std::string body = Capture([&](DVBchOutFile* f) { circle.WriteClassBody(f, nullptr, nullptr); });
    EXPECT_NE(body.find("\nint Circle::count;\nconst double Circle::unit = 1.0;\n\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("= ;"), std::string::npos);
}

// Member definitions of a parameterized class carry the template head and the class's
// arguments, and all stand after its declaration: inline ones with "inline", the others without,
// and its static data members. Its body section holds none.
TEST_F(BchGen, ParameterizedClassMemberDefinitions)
{
    struct {
        const char* param;
        const char* head;
        const char* qualified;
    } cases[] = {
        {"class T", "template <class T>", "Container<T>"},
        {"typename K, int N = 4", "template <typename K, int N>", "Container<K, N>"},
        {"class T, class A = std::allocator<T>", "template <class T, class A>", "Container<T, A>"},
        {"template <class, class> class C, class... Ts", "template <template <class, class> class C, class... Ts>",
         "Container<C, Ts...>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        FakeCls box("Container");
        box.kind = 1;
        box.param = c.param;
        box.AddAttr("count", "int", 2, kAttrStatic);
        box.AddOp("get", "T", "int i = 0", kOpConst);
        box.AddOp("", "", "", kOpConstructor);
        box.AddOp("size", "int", "", kOpInline);
        std::string q = c.qualified, h = c.head;
        std::string body = Capture([&](DVBchOutFile* f) { box.WriteClassBody(f, nullptr, nullptr); });
        EXPECT_EQ(body.find(q + "::"), std::string::npos) << body;
        std::string decl = Capture([&](DVBchOutFile* f) { box.WriteClassDecl(f, nullptr, nullptr); });
        EXPECT_NE(decl.find("template <" + std::string(c.param) + ">\nclass Container \n"), std::string::npos)
            << decl;
        EXPECT_NE(decl.find("};\n\n" + h + "\nint " + q + "::count;\n\n"), std::string::npos) << decl;
        EXPECT_NE(decl.find("\n" + h + "\nT\n" + q + "::get(int i ) const\n"), std::string::npos) << decl;
        EXPECT_NE(decl.find("\n" + h + "\n" + q + "::Container()\n"), std::string::npos) << decl;
        EXPECT_NE(decl.find("\n" + h + "\ninline int\n" + q + "::size()\n"), std::string::npos) << decl;
    }
}

}  // namespace

namespace {

// A class template with operations of every kind: constructors with and without arguments, a
// virtual destructor, const, static, virtual and inline ones, a member template ticked Inline, and
// a static data member; and the text that a user writes into their regions.
struct TemplateModel {
    TemplateModel() : table("Table", 1, 7)
    {
        table.kind = 1;
        table.param = "class V, int N = 4";
        table.AddAttr("n_", "int", 2);
        table.AddAttr("made", "int", 0, kAttrStatic, "0");
        table.AddOp("", "", "", kOpConstructor);                                  // 103
        table.AddOp("", "", "int n", kOpConstructor);                             // 104
        table.AddOp("", "", "", kOpDestructor | kOpVirtual);                      // 105
        table.AddOp("get", "V", "int i = 0", kOpConst);                           // 106
        table.AddOp("count", "int", "", kOpStatic);                               // 107
        table.AddOp("put", "void", "int i, V v = V()", kOpVirtual);               // 108
        table.AddOp("size", "int", "", kOpInline | kOpConst);                     // 109
        table.AddOp("as", "template <typename U> U", "", kOpInline | kOpConst);   // 110
    }

    struct Text {
        const char* region;
        const char* label;
        const char* ids;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {"Op_Init", "Table::Table", "00000001.00000067", "  : n_(N)\n"},
        {"Op_Body", "Table::Table", "00000001.00000067", "  ++made;\n"},
        {"Op_Init", "Table::Table", "00000001.00000068", "  : n_(n)\n"},
        {"Op_Body", "Table::Table", "00000001.00000068", "  made += 1;\n"},
        {"Op_Body", "Table::~Table", "00000001.00000069", "  --made;\n"},
        {"Op_Body", "Table::get", "00000001.0000006A", "  return V(n_ + i);\n"},
        {"Op_Body", "Table::count", "00000001.0000006B", "  return made;\n"},
        {"Op_Body", "Table::put", "00000001.0000006C", "  n_ = i + static_cast<int>(v);\n"},
        {"Op_Body", "Table::size", "00000001.0000006D", "  return n_;\n"},
        {"Op_Body", "Table::as", "00000001.0000006E", "  return static_cast<U>(n_);\n"},
        {"Module_Includes", "Table_cc", kModIds, "#include \"Table.h\"\n"},
    };

    FakeCls table;
};

// Two translation units beside the class's body that call every operation of Table<int>: the
// program prints what the bodies computed.
const char kTableUse[] =
    "#include \"Table.h\"\n"
    "int Use()\n"
    "{\n"
    "    Table<int> a;\n"
    "    Table<int> b(3);\n"
    "    a.put(2, 5);\n"
    "    return a.get(1) + b.size() + Table<int>::count() + a.as<int>();\n"
    "}\n";
const char kTableMain[] =
    "#include <cstdio>\n"
    "#include \"Table.h\"\n"
    "int Use();\n"
    "int main()\n"
    "{\n"
    "    int used = Use();\n"
    "    Table<int>* t = new Table<int>(5);\n"
    "    int alive = Table<int>::count();\n"
    "    delete t;\n"
    "    std::printf(\"%d %d %d\\n\", used, alive, Table<int>::count());\n"
    "}\n";
const char kTableRuns[] = "20 1 0\n";

// Compiles the sources (in dir) with the compiler (g++ unless said), links them into a program and
// runs it: what it printed, or what the compiler or the run said.
std::string BuildAndRun(const std::string& dir, const std::vector<std::string>& sources,
                        const std::string& compiler = "g++")
{
    std::string cmd = "cd '" + dir + "' && " + compiler + " -std=c++17 -Wall -Wextra -o prog";
    for (const std::string& s : sources)
        cmd += " '" + s + "'";
    std::string out;
    return Shell(cmd + " && ./prog", out) ? out : "failed: " + out;
}

// Writes the user's text into each region of the model, in whichever of the class's files has it.
void FillTemplateRegions(const std::string& dir)
{
    for (const TemplateModel::Text& t : TemplateModel::kTexts) {
        std::string marker = Marker("DVBeg", t.region, t.label, t.ids, true);
        bool inHeader = ReadAll(dir + "/Table.h").find(marker) != std::string::npos;
        InsertAfter(dir + (inHeader ? "/Table.h" : "/Table.cc"), marker, t.text);
    }
}

// Every operation of a class template is defined in its header, after the class, as inline ones
// are, and so are its static data members: another translation unit that instantiates the
// template finds them there, and a program of two such units links and runs.
TEST_F(BchGen, AClassTemplatesDefinitionsAreInItsHeaderAndItsCallersLink)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    TemplateModel s;
    ASSERT_TRUE(s.table.GenerateCodeIn(dir.c_str()));
    FillTemplateRegions(dir);
    ASSERT_TRUE(s.table.GenerateCodeIn(dir.c_str()));
    const std::string header = Read("Table.h"), body = Read("Table.cc");
    EXPECT_EQ(body.find("Table<V, N>::"), std::string::npos) << body;
    EXPECT_NE(header.find("template <class V, int N>\nint Table<V, N>::made = 0;\n"), std::string::npos) << header;
    EXPECT_NE(header.find("template <class V, int N>\nV\nTable<V, N>::get(int i ) const\n"), std::string::npos)
        << header;
    EXPECT_NE(header.find("template <class V, int N>\ninline int\nTable<V, N>::size() const\n"), std::string::npos)
        << header;
    EXPECT_LT(header.find("Table<V, N>::put("), header.find(Marker("DVEnd", "Class_Spec", "Table", "00000001.00000007", false)));
    WriteAll(Path("use.cc"), kTableUse);
    WriteAll(Path("main.cc"), kTableMain);
    EXPECT_EQ(BuildAndRun(dir, {"Table.cc", "use.cc", "main.cc"}), kTableRuns) << header << body;
}

// Files of a class template that an earlier version generated, with its operations defined in the
// body and the user's text in them (tests/project/stored/Table.h and Table.cc): the next generation
// moves every definition into the header with its text, loses none and keeps none aside under
// "#if 0", and the program links and runs.
TEST_F(BchGen, AClassTemplateGeneratedEarlierMovesItsBodiesIntoTheHeader)
{
    TemplateModel s;
    const std::string stored = std::string(BRENIK_SOURCE_DIR) + "/tests/project/stored/";
    for (const char* f : {"Table.h", "Table.cc"})
        WriteAll(Path(f), ReadAll(stored + f));
    ASSERT_NE(Read("Table.cc").find(Marker("DVBeg", "Op_Body", "Table::get", "00000001.0000006A", true)),
              std::string::npos);
    std::string said;
    {
        CaptureConsole console;
        ASSERT_TRUE(s.table.GenerateCodeIn(dir.c_str()));
        said = console.Text();
    }
    EXPECT_EQ(said, "");
    const std::string header = Read("Table.h"), body = Read("Table.cc");
    const std::map<std::string, std::string> regions = RegionTexts(header);
    for (const TemplateModel::Text& t : TemplateModel::kTexts) {
        if (std::string(t.region) == "Module_Includes")
            continue;
        auto at = regions.find(Marker("DVBeg", t.region, t.label, t.ids, true));
        ASSERT_NE(at, regions.end()) << t.label << "\n" << header;
        EXPECT_EQ(at->second, t.text) << t.label;
    }
    EXPECT_EQ(body.find("Op_"), std::string::npos) << body;
    EXPECT_EQ((header + body).find("#if 0"), std::string::npos) << header << body;
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    WriteAll(Path("use.cc"), kTableUse);
    WriteAll(Path("main.cc"), kTableMain);
    EXPECT_EQ(BuildAndRun(dir, {"Table.cc", "use.cc", "main.cc"}), kTableRuns) << header << body;
}

// Text of a region that the model no longer has (an operation deleted, a constructor no more) is
// carried into the new file in a block under "#if 0", said on the console once, and kept by later
// generations until the user deletes it; a region that comes back takes its text back.
TEST_F(BchGen, TextOfRegionsTheModelLostIsKept)
{
    SmallModel s;
    DVBchClsOp* draw = s.foo.AddOp("draw", "void", "");   // id 106
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    const std::string drawIds = "00000001.0000006A", getIds = "00000001.00000068", ctorIds = "00000001.00000067";
    InsertAfter(Path("Foo.cc"), Marker("DVBeg", "Op_Body", "Foo::draw", drawIds.c_str(), true), "  paint();\n");
    InsertAfter(Path("Foo.h"), Marker("DVBeg", "Op_Body", "Foo::Get", getIds.c_str(), true), "  return count;\n");
    InsertAfter(Path("Foo.cc"), Marker("DVBeg", "Op_Init", "Foo::Foo", ctorIds.c_str(), true), "  : count(a)\n");

    s.foo.ops.Remove(draw);
    s.foo.ops.Remove(s.foo.ops.GetAt(1));   // Get
    s.foo.ops.GetAt(0)->SetQual(0);          // no constructor any more: no Op_Init
    s.foo.ops.GetAt(0)->SetName("init");
    std::string said;
    {
        CaptureConsole console;
        ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
        said = console.Text();
    }
    std::string body = Read("Foo.cc"), header = Read("Foo.h");
    const std::string opening =
        "#if 0  // Kept by the code generator: text of regions that the model no longer has.\n";
    std::string keptBody = opening + Region("Op_Init", "Foo::Foo", ctorIds.c_str(), "  : count(a)\n") +
                           Region("Op_Body", "Foo::draw", drawIds.c_str(), "  paint();\n") + "#endif\n\n";
    EXPECT_NE(body.find(keptBody + Marker("DVBeg", "Module_Declarations_2", "Foo_cc", kModIds, true)),
              std::string::npos)
        << body;
    std::string keptHeader = opening + Region("Op_Body", "Foo::Get", getIds.c_str(), "  return count;\n") + "#endif\n\n";
    EXPECT_NE(header.find(keptHeader + Marker("DVBeg", "Module_Declarations_2", "Foo_h", kModIds, true)),
              std::string::npos)
        << header;
    for (const char* label : {"Op_Body Foo::draw", "Op_Init Foo::Foo", "Op_Body Foo::Get"})
        EXPECT_NE(said.find(label), std::string::npos) << said;
    EXPECT_NE(said.find("Foo.cc: "), std::string::npos) << said;

    // Later generations keep the blocks as they are and say nothing more.
    {
        CaptureConsole console;
        ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
        EXPECT_EQ(console.Text(), "");
    }
    EXPECT_EQ(Read("Foo.cc"), body);
    EXPECT_EQ(Read("Foo.h"), header);

    // The constructor back: its initialiser returns to its place and leaves the block.
    s.foo.ops.GetAt(0)->SetQual(kOpConstructor);
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    body = Read("Foo.cc");
    EXPECT_NE(body.find(Region("Op_Init", "Foo::Foo", ctorIds.c_str(), "  : count(a)\n") + "{\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find(opening + Region("Op_Body", "Foo::draw", drawIds.c_str(), "  paint();\n") + "#endif\n\n"),
              std::string::npos)
        << body;

    // The user deletes the block: it is gone for good.
    size_t from = body.find(opening), to = body.find("#endif\n\n", from);
    ASSERT_NE(to, std::string::npos);
    body.erase(from, to + 8 - from);
    WriteAll(Path("Foo.cc"), body);
    {
        CaptureConsole console;
        ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
        EXPECT_EQ(console.Text(), "");
    }
    EXPECT_EQ(Read("Foo.cc").find("paint();"), std::string::npos);
    EXPECT_EQ(Read("Foo.cc").find("#if 0"), std::string::npos);
}

// A region whose label is 1 MB long (a file edited by hand or by a tool): the console line that
// says where its text went quotes the label's start and end and is read to its end.
TEST_F(BchGen, TheLineAboutALostRegionIsReadWholeHoweverLongItsLabel)
{
    SmallModel s;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    const std::string label = "Foo::" + std::string(1 << 20, 'A') + "::end";
    WriteAll(Path("Foo.cc"), Read("Foo.cc") + Region("Op_Body", label.c_str(), "00000001.0000006A", "  paint();\n"));
    CaptureConsole console;
    ASSERT_TRUE(s.foo.GenerateCodeIn(dir.c_str()));
    const std::string& said = console.Text();
    EXPECT_EQ(said.rfind("Foo.cc: the text of Op_Body Foo::AAA", 0), 0u) << said.substr(0, 200);
    EXPECT_NE(said.find(" bytes left out)...AAA"), std::string::npos) << said.substr(0, 1100);
    const std::string end = "AAA::end has no place in the model any more; it is kept under \"#if 0\" near the end of "
                            "the file.\n";
    ASSERT_GE(said.size(), end.size()) << said;
    EXPECT_EQ(said.substr(said.size() - end.size()), end) << said.substr(0, 1100);
    EXPECT_NE(Read("Foo.cc").find(Region("Op_Body", label.c_str(), "00000001.0000006A", "  paint();\n")),
              std::string::npos);
}

}  // namespace

namespace {

// A model with a class of every kind, static members with and without defaults, inheritance, Has
// relations, friends and two parameterized classes: its generated files, with the includes a user
// adds in the module regions, compile.
TEST_F(BchGen, GeneratedCodeOfEveryClassKindCompiles)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    FakeModel m;
    FakeCls shape("Shape", 1, 10), circle("Circle", 1, 20), canvas("Canvas", 1, 30), container("Container", 1, 40),
        table("Table", 1, 50), meta("Shape Maker", 1, 60), intBox("IntBox", 1, 70), registry("Registry", 1, 80);
    canvas.kind = 4;
    container.kind = 1;
    container.param = "class T";
    table.kind = 5;
    table.param = "typename K, int N = 4";
    meta.kind = 2;
    intBox.kind = 3;
    registry.kind = 6;

    shape.resp = "Something that can be drawn.";
    shape.AddOp("", "", "", kOpConstructor, 1);
    shape.AddOp("", "", "", kOpDestructor | kOpVirtual);
    shape.AddOp("area", "double", "", kOpPureVirtual | kOpConst);
    shape.AddOp("draw", "void", "int layer = 0", kOpVirtual);
    shape.AddOp("instances", "int", "", kOpStatic);
    shape.AddOp("id", "int", "", kOpInline | kOpConst);
    shape.AddAttr("count", "int", 0, kAttrStatic);
    shape.AddAttr("scale", "double", 0, kAttrStatic | kAttrConst, "1.5");
    shape.AddAttr("id_", "int", 1);
    m.Connect(kRelInheritance, &circle, &shape)->trgAccess = 0;
    m.Connect(kRelAssociation, &canvas, &shape)->flags = kRelTrgFriend;
    circle.AddOp("", "", "double r = 1.0", kOpConstructor);
    circle.AddOp("area", "double", "", kOpConst | kOpVirtual);
    circle.AddOp("draw", "void", "int layer = 0");
    circle.AddAttr("radius", "double", 2);
    circle.AddAttr("made", "int", 2, kAttrStatic);
    FakeRel* shapes = m.Connect(kRelHas, &canvas, &shape);
    shapes->name = "shapes";
    shapes->trgCard = "0..n";
    HasAttr(canvas, shapes);
    FakeRel* circles = m.Connect(kRelHas, &canvas, &circle);
    circles->name = "circles";
    circles->trgCard = "3";
    circles->hasBy = 1;
    HasAttr(canvas, circles);
    canvas.AddOp("clear", "void", "", kOpStatic);
    container.AddOp("", "", "int capacity = 8", kOpConstructor);
    container.AddOp("get", "T", "int i", kOpConst);
    container.AddOp("size", "int", "", kOpInline | kOpConst);
    container.AddAttr("items", "T*", 2);
    container.AddAttr("count", "int", 0, kAttrStatic);
    table.AddOp("lookup", "int", "const K& key", kOpStatic);
    table.AddAttr("hits", "int", 0, kAttrStatic, "0");
    meta.AddOp("make", "Shape*", "", kOpStatic);
    intBox.AddAttr("box", "Container<int>", 2);
    registry.AddOp("size", "int", "", kOpStatic);

    std::vector<FakeCls*> all{&shape, &circle, &canvas, &container, &table, &meta, &intBox, &registry};
    for (FakeCls* c : all)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
    // What the user adds: each body includes its header, headers include what their classes use.
    const std::map<std::string, std::string> headerIncludes{
        {"Circle", "#include \"Shape.h\"\n"},
        {"Canvas", "#include \"Circle.h\"\n"},
        {"Shape_Maker", "class Shape;\n"},
        {"IntBox", "#include \"Container.h\"\n"},
    };
    for (FakeCls* c : all) {
        std::string n = c->GetCppName().CStr();
        InsertAfter(Path(n + ".cc"), Marker("DVBeg", "Module_Includes", (n + "_cc").c_str(), kModIds, true),
                    "#include \"" + n + ".h\"\n");
        auto inc = headerIncludes.find(n);
        if (inc != headerIncludes.end())
            InsertAfter(Path(n + ".h"), Marker("DVBeg", "Module_Includes", (n + "_h").c_str(), kModIds, true),
                        inc->second);
    }
    InsertAfter(Path("Shape_Maker.cc"), Marker("DVBeg", "Module_Includes", "Shape_Maker_cc", kModIds, true),
                "#include \"Shape.h\"\n");
    for (FakeCls* c : all)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
    EXPECT_EQ(Errors(), 0);

    for (FakeCls* c : all) {
        std::string file = Path(std::string(c->GetCppName().CStr()) + ".cc");
        EXPECT_EQ(CompileErrors(file, dir), "")
            << file << ":\n" << ReadAll(file) << ReadAll(file.substr(0, file.size() - 2) + "h");
    }
}

}  // namespace

namespace {

// A failed generation says why, in a message of reasonable length however long the names are.
TEST_F(BchGen, AFailedGenerationSaysWhy)
{
    FakeCls huge(std::string(5000, 'W'));
    EXPECT_FALSE(huge.GenerateCodeIn(dir.c_str()));
    ASSERT_EQ(Errors(), 1);
    std::string text = xvtp_questions().back().text;
    EXPECT_EQ(text.rfind("Error generating code for class WWW", 0), 0u) << text;
    EXPECT_NE(text.find("\nThe file name WWW"), std::string::npos) << text;
    EXPECT_NE(text.find("is 5002 bytes long; a file name may have at most 255."), std::string::npos) << text;
    EXPECT_LT(text.size(), 300u) << text;

    // The system's reason when a file cannot be put in place.
    ASSERT_EQ(mkdir(Path("Foo.h").c_str(), 0755), 0);
    FakeCls foo("Foo");
    EXPECT_FALSE(foo.GenerateCodeIn(dir.c_str()));
    ASSERT_EQ(Errors(), 2);
    EXPECT_EQ(xvtp_questions().back().text, std::string("Error generating code for class Foo.\nCannot write Foo.h: ") +
                                                 strerror(EISDIR) + ".");

    // A class's files under a folder that does not exist: the folder is named, and none is made.
    FakeCls account("Account");
    account.hdr = account.body = "inc/api/Account";
    EXPECT_FALSE(account.GenerateCodeIn(dir.c_str()));
    ASSERT_EQ(Errors(), 3);
    EXPECT_EQ(xvtp_questions().back().text, "Error generating code for class Account.\nCannot write Account.h: its "
                                            "folder " + dir + "/inc does not exist, and Generate Code makes no folders.");
    EXPECT_FALSE(Exists(Path("inc")));
}

}  // namespace

namespace {

// The compilers that the generated code of a test is built with: g++, and clang++ where it is
// installed.
std::vector<std::string> Compilers()
{
    std::vector<std::string> found;
    for (const char* c : {"g++", "clang++"})
        if (std::system((std::string(c) + " --version >/dev/null 2>&1").c_str()) == 0)
            found.push_back(c);
    return found;
}

// Writes text into the first empty region name of label in the files (two constructors' regions
// have one label): after the line of its begin marker, whatever its ids.
void FillRegion(const std::string& dir, const std::vector<std::string>& files, const char* name, const char* label,
                const std::string& text)
{
    const std::string begin = std::string("// -DVBeg- [") + name + "] [" + label + "] <";
    for (const std::string& f : files) {
        std::string t = ReadAll(dir + "/" + f);
        for (size_t at = t.find(begin); at != std::string::npos; at = t.find(begin, at + 1)) {
            const size_t next = t.find('\n', at) + 1;
            if (t.compare(next, 11, "// -DVEnd- ") != 0)
                continue;
            t.insert(next, text);
            WriteAll(dir + "/" + f, t);
            return;
        }
    }
    ADD_FAILURE() << "no empty region " << name << " of " << label;
}

// After a class template, where its definitions stand before the class's qualifier Q<T>::, the
// class's own name in an operation's Return Class or a static data member's type takes the class's
// arguments; a name that merely holds it, one with arguments of its own and one of another scope
// stay as typed. Inside the class the declarations keep the type as typed.
TEST_F(BchGen, AClassTemplatesOwnNameBeforeItsQualifierTakesItsArguments)
{
    const struct {
        const char* type;
        const char* outside;
    } cases[] = {
        {"Q&", "Q<T>&"},
        {"const Q &", "const Q<T> &"},
        {"Q*", "Q<T>*"},
        {"Q", "Q<T>"},
        {"Q const*", "Q<T> const*"},
        {"::Q&", "::Q<T>&"},
        {"Q<int>", "Q<int>"},
        {"Q <long>&", "Q <long>&"},
        {"QQ", "QQ"},
        {"Q_t", "Q_t"},
        {"ns::Q", "ns::Q"},
        {"std::map<Q, std::vector<Q>>", "std::map<Q<T>, std::vector<Q<T>>>"},
        {"Q::size_type", "typename Q<T>::size_type"},
        {"const Q::size_type&", "const typename Q<T>::size_type&"},
        {"typename Q::size_type", "typename Q<T>::size_type"},
        {"std::vector<Q::size_type>", "std::vector<Q<T>::size_type>"},
        {"decltype(Q::n)", "decltype(Q<T>::n)"},
        {"template <typename U> Q", "template <typename U> Q<T>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        FakeCls q("Q");
        q.param = "typename T";
        q.AddOp("f", c.type, "const Q& o");
        q.AddAttr("s", c.type, 0, kAttrStatic);
        const std::string decl = Capture([&](DVBchOutFile* f) { q.WriteClassDecl(f, nullptr, nullptr); });
        EXPECT_NE(decl.find("  " + std::string(c.type) + " f(const Q& o);\n"), std::string::npos) << decl;
        EXPECT_NE(decl.find("  static " + std::string(c.type) + " s;\n"), std::string::npos) << decl;
        EXPECT_NE(decl.find("template <typename T>\n" + std::string(c.outside) + "\nQ<T>::f(const Q& o)\n"),
                  std::string::npos)
            << decl;
        EXPECT_NE(decl.find("template <typename T>\n" + std::string(c.outside) + " Q<T>::s;\n"), std::string::npos)
            << decl;
    }
    // A class that is no template is named as typed, before its qualifier as well.
    FakeCls plain("Q");
    plain.AddOp("f", "Q&", "");
    plain.AddAttr("s", "Q*", 0, kAttrStatic);
    const std::string body = Capture([&](DVBchOutFile* f) { plain.WriteClassBody(f, nullptr, nullptr); });
    EXPECT_NE(body.find("\nQ* Q::s;\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\nQ&\nQ::f()\n"), std::string::npos) << body;
}

// A class template with the operations that name it most: copy assignment, clone, a comparison,
// one that takes and returns the class, an inline one returning it by value, a member type named
// through it, a vector of it and a member template; static data members of its type. Its header,
// filled as a user fills it, compiles and links with a second unit that instantiates it, and the
// program computes what the bodies say.
TEST_F(BchGen, AClassTemplateThatNamesItselfCompilesAndLinks)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    FakeCls q("Q", 1, 9);
    q.kind = 1;
    q.param = "typename T";
    q.AddAttr("v", "T", 2);
    q.AddAttr("origin", "Q", 0, kAttrStatic);
    q.AddAttr("last", "Q*", 0, kAttrStatic, "nullptr");
    q.AddOp("", "", "T x = T()", kOpConstructor);
    q.AddOp("", "", "const Q& o", kOpConstructor);
    q.AddOp("operator=", "Q&", "const Q& o");
    q.AddOp("clone", "Q*", "", kOpConst);
    q.AddOp("operator<", "bool", "const Q& o", kOpConst);
    q.AddOp("larger", "const Q&", "const Q& o", kOpConst);
    q.AddOp("twice", "Q", "", kOpConst | kOpInline);
    q.AddOp("value", "Q::value_type", "", kOpConst);
    q.AddOp("all", "std::vector<Q>", "", kOpStatic);
    q.AddOp("as", "template <typename U> Q", "U u", kOpStatic | kOpInline);
    ASSERT_TRUE(q.GenerateCodeIn(dir.c_str()));
    const std::vector<std::string> files{"Q.h", "Q.cc"};
    FillRegion(dir, files, "Module_Includes", "Q_h", "#include <vector>\n");
    FillRegion(dir, files, "Module_Includes", "Q_cc", "#include \"Q.h\"\n");
    FillRegion(dir, files, "Declarations_1", "Q", "public:\n  typedef T value_type;\n");
    const struct {
        const char* region;
        const char* label;
        const char* text;
    } bodies[] = {
        {"Op_Init", "Q::Q", "  : v(x)\n"},
        {"Op_Init", "Q::Q", "  : v(o.v)\n"},
        {"Op_Body", "Q::operator=", "  v = o.v;\n  return *this;\n"},
        {"Op_Body", "Q::clone", "  return new Q(*this);\n"},
        {"Op_Body", "Q::operator<", "  return v < o.v;\n"},
        {"Op_Body", "Q::larger", "  return *this < o ? o : *this;\n"},
        {"Op_Body", "Q::twice", "  return Q(v + v);\n"},
        {"Op_Body", "Q::value", "  return v;\n"},
        {"Op_Body", "Q::all", "  return std::vector<Q>(2, origin);\n"},
        {"Op_Body", "Q::as", "  return Q(static_cast<T>(u));\n"},
    };
    for (const auto& b : bodies)
        FillRegion(dir, files, b.region, b.label, b.text);
    // The next run keeps what the user wrote.
    ASSERT_TRUE(q.GenerateCodeIn(dir.c_str()));
    EXPECT_EQ(Errors(), 0);
    const std::string header = Read("Q.h");
    EXPECT_NE(header.find("template <typename T>\nQ<T>&\nQ<T>::operator=(const Q& o)\n{\n"), std::string::npos)
        << header;
    EXPECT_NE(header.find("  v = o.v;\n  return *this;\n"), std::string::npos) << header;
    WriteAll(Path("use.cc"),
             "#include \"Q.h\"\n"
             "int Use()\n"
             "{\n"
             "    Q<int> a(3), b(5);\n"
             "    a = b;\n"
             "    Q<int>* c = a.clone();\n"
             "    int r = c->value() + a.larger(Q<int>(9)).value() + a.twice().value() + (a < b ? 100 : 0) +\n"
             "            Q<int>::as<long>(7).value();\n"
             "    delete c;\n"
             "    Q<int>::last = &Q<int>::origin;\n"
             "    return r + static_cast<int>(Q<int>::all().size()) + Q<int>::last->value();\n"
             "}\n");
    WriteAll(Path("main.cc"),
             "#include <cstdio>\n"
             "#include \"Q.h\"\n"
             "int Use();\n"
             "int main()\n"
             "{\n"
             "    Q<double> d(1.5);\n"
             "    d = d.twice();\n"
             "    std::printf(\"%d %.1f\\n\", Use(), d.value());\n"
             "}\n");
    for (const std::string& compiler : Compilers())
        EXPECT_EQ(BuildAndRun(dir, {"Q.cc", "use.cc", "main.cc"}, compiler), "33 3.0\n") << compiler << "\n" << header;
}

// A base or a part that is a class template is written with its arguments: one drawn to the
// template itself with the names of its own parameters (those of the class that an imported copy
// stands for), one drawn to an instantiated class by that class's name as drawn, on one line. An
// instantiated class named without arguments is written by its C++ name as every other class.
TEST_F(BchGen, BasesAndPartsThatAreClassTemplatesAreWrittenWithTheirArguments)
{
    FakeModel m;
    FakeCls stack("Stack", 1, 10), exported("Table", 2, 11), imported("Table", 1, 12), intStack("Stack<int>", 1, 13),
        map("Map<unsigned int,\nlong>", 1, 14), intBox("Int Box", 1, 15);
    stack.kind = 1;
    stack.param = "class T, int N = 4";
    exported.kind = 1;
    exported.param = "typename K";
    imported.kind = 1;
    imported.access = 2;
    imported.exported = &exported;
    intStack.kind = 3;
    map.kind = 6;
    intBox.kind = 3;
    const struct {
        FakeCls* to;
        const char* name;
    } cases[] = {
        {&stack, "Stack<T, N>"}, {&imported, "Table<K>"}, {&intStack, "Stack<int>"},
        {&map, "Map<unsigned int, long>"}, {&intBox, "Int_Box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCls d("D", 1, 20);
        m.Connect(kRelInheritance, &d, c.to);
        FakeRel* byValue = m.Connect(kRelHas, &d, c.to);
        byValue->name = "part";
        byValue->hasBy = 1;
        HasAttr(d, byValue);
        FakeRel* byRef = m.Connect(kRelHas, &d, c.to);
        byRef->name = "ref";
        HasAttr(d, byRef);
        EXPECT_EQ(Capture([&](DVBchOutFile* f) { d.WriteBaseList(f); }), " : public " + std::string(c.name) + " ");
        EXPECT_EQ(Capture([&](DVBchOutFile* f) { d.WriteAttrDecls(f, 0); }),
                  "public:\n  " + std::string(c.name) + " part; \n  " + c.name + " &ref; \n");
    }
}

// An instantiated class's name is written into code only where it can stand there as drawn: a
// class whose base or part it is, and the instantiated class itself, are refused with the reason
// otherwise, and nothing is written for them. A good one gets no files, and no box.
TEST_F(BchGen, AnInstantiatedClassIsWrittenOnlyWhereItsNameCanStandInCode)
{
    const struct {
        const char* name;
        bool good;
    } cases[] = {
        {"B<int>", true},
        {"lib::B<std::map<int, long>>", true},
        {"::B< unsigned int >", true},
        {"Array<int, (3 > 2)>", true},
        {"Fn<int (*)(char)>", true},
        {"B<int", false},
        {"B<int>x", false},
        {"B<a>b>", false},
        {"<int>", false},
        {"3B<int>", false},
        {"B c<int>", false},
        {"ns::<int>", false},
        {"B<int>; int x", false},
        {"B<int /*>", false},
        {"B<int> {", false},
        {"B<\"s\">", false},
    };
    FakeModel m;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCls inst(c.name, 1, 100 + n), d("D" + std::to_string(n), 1, 200 + n);
        ++n;
        inst.kind = 3;
        m.Connect(kRelInheritance, &d, &inst);
        const int errors = Errors();
        EXPECT_EQ(inst.GenerateCodeIn(dir.c_str()), c.good);
        EXPECT_EQ(d.GenerateCodeIn(dir.c_str()), c.good);
        if (c.good) {
            EXPECT_EQ(Errors(), errors);
            EXPECT_NE(Read(d.name + ".h").find("class " + d.name + "  : public " + c.name + " \n"), std::string::npos);
            continue;
        }
        ASSERT_EQ(Errors(), errors + 2);
        const std::string reason = "an instantiated class is written by its name where it is used, and its name must "
                                   "be a C++ name followed by its arguments in angle brackets (Stack<int>).";
        const auto& asked = xvtp_questions();
        EXPECT_EQ(asked[asked.size() - 2].text,
                  "Error generating code for class " + std::string(c.name) + ".\nA" + reason.substr(1));
        EXPECT_EQ(asked.back().text, "Error generating code for class " + d.name + ".\nIts base \"" + c.name +
                                         "\" cannot stand in code: " + reason);
        EXPECT_FALSE(Exists(Path(d.name + ".h")));
    }
    // No file of an instantiated class was made.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find('<'), std::string::npos) << entry.path();
}

// A class template's base and parts drawn to a class template and to instantiated classes of it,
// by value and by reference, and a class that is no template deriving from an instantiated class:
// generated with a selection that holds the instantiated class, filled as a user fills them
// (each header includes the template's), they compile and link into a program.
TEST_F(BchGen, BasesAndPartsOfClassTemplatesCompileAndLink)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    FakeModel m;
    FakeCls b("B", 1, 10), bInt("B<int>", 1, 11), d1("D1", 1, 12), d2("D2", 1, 13), w("W", 1, 14);
    b.kind = 1;
    b.param = "typename M";
    b.AddAttr("m", "M", 0);
    b.AddOp("", "", "M x = M()", kOpConstructor);
    b.AddOp("get", "M", "", kOpConst | kOpInline);
    bInt.kind = 3;
    m.Connect(kRelInstantiation, &bInt, &b);
    d1.kind = 1;
    d1.param = "typename M";
    m.Connect(kRelInheritance, &d1, &b);
    d1.AddOp("", "", "M x", kOpConstructor);
    m.Connect(kRelInheritance, &d2, &bInt);
    d2.AddOp("", "", "", kOpConstructor);
    w.kind = 1;
    w.param = "typename M";
    const struct {
        FakeCls* to;
        const char* name;
        uint8_t hasBy;
    } parts[] = {{&b, "own", 1}, {&b, "shared", 0}, {&bInt, "fixed", 1}, {&bInt, "fixedRef", 0}};
    for (const auto& p : parts) {
        FakeRel* r = m.Connect(kRelHas, &w, p.to);
        r->name = p.name;
        r->trgCard = "1";
        r->hasBy = p.hasBy;
        HasAttr(w, r);
    }
    w.AddOp("", "", "B<M>& s, B<int>& f", kOpConstructor);
    w.AddOp("sum", "long", "", kOpConst);

    std::vector<FakeCls*> selection{&b, &bInt, &d1, &d2, &w};
    for (FakeCls* c : selection)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
    for (FakeCls* c : selection) {
        if (c == &bInt)
            continue;
        const std::string n = c->name;
        const std::vector<std::string> files{n + ".h", n + ".cc"};
        FillRegion(dir, files, "Module_Includes", (n + "_cc").c_str(), "#include \"" + n + ".h\"\n");
        if (c != &b)
            FillRegion(dir, files, "Module_Includes", (n + "_h").c_str(), "#include \"B.h\"\n");
    }
    const struct {
        const char* file;
        const char* region;
        const char* label;
        const char* text;
    } bodies[] = {
        {"B", "Op_Init", "B::B", "  : m(x)\n"},
        {"B", "Op_Body", "B::get", "  return m;\n"},
        {"D1", "Op_Init", "D1::D1", "  : B<M>(x)\n"},
        {"D2", "Op_Init", "D2::D2", "  : B<int>(7)\n"},
        {"W", "Op_Init", "W::W", "  : shared(s), fixed(3), fixedRef(f)\n"},
        {"W", "Op_Body", "W::sum", "  return long(own.get()) + long(shared.get()) + fixed.get() + fixedRef.get();\n"},
    };
    for (const auto& t : bodies)
        FillRegion(dir, {std::string(t.file) + ".h", std::string(t.file) + ".cc"}, t.region, t.label, t.text);
    for (FakeCls* c : selection)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
    EXPECT_EQ(Errors(), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find('<'), std::string::npos) << entry.path();
    const std::string headers = Read("D1.h") + Read("D2.h") + Read("W.h");
    for (const char* line : {"class D1  : public B<M> \n", "class D2  : public B<int> \n", "  B<M> own; \n",
                             "  B<M> &shared; \n", "  B<int> fixed; \n", "  B<int> &fixedRef; \n"})
        EXPECT_NE(headers.find(line), std::string::npos) << line << "\n" << headers;
    WriteAll(Path("main.cc"),
             "#include <cstdio>\n"
             "#include \"D1.h\"\n"
             "#include \"D2.h\"\n"
             "#include \"W.h\"\n"
             "int main()\n"
             "{\n"
             "    D1<long> d1(4);\n"
             "    D2 d2;\n"
             "    B<long> s(5);\n"
             "    B<int> f(6);\n"
             "    W<long> w(s, f);\n"
             "    std::printf(\"%ld %d %ld\\n\", d1.get(), d2.get(), w.sum());\n"
             "}\n");
    for (const std::string& compiler : Compilers())
        EXPECT_EQ(BuildAndRun(dir, {"B.cc", "D1.cc", "D2.cc", "W.cc", "main.cc"}, compiler), "4 7 14\n")
            << compiler << "\n" << headers;
}

}  // namespace

namespace {

// Member templates as libraries write them: a defaulted non-type parameter that only selects an
// overload, enable_if with a comparison in round brackets (typed with and without blanks), nested
// template arguments that close with ">>", a quote that holds a '>'. The declaration in the class
// keeps the head as typed; the definition after the class, in the header whatever the class, gives
// it without its default template arguments, and the body holds none of it.
TEST_F(BchGen, AMemberTemplatesHeadIsReadToItsClosingBracketAndDefinedWithoutDefaults)
{
    const struct {
        const char* type;
        const char* defined;
    } cases[] = {
        {"template <class T, traits::sfinae = {}> T", "template <class T, traits::sfinae> T"},
        {"template <class U, class = typename std::enable_if<(sizeof(U) >= 2)>::type> U", "template <class U, class> U"},
        {"template <class T, std::enable_if_t<(sizeof(T)>=sizeof(long long)), int> = 0> T",
         "template <class T, std::enable_if_t<(sizeof(T)>=sizeof(long long)), int>> T"},
        {"template <typename K = std::map<int, std::vector<int>>, int N = (3 > 2), bool B = (1 < 2)> K",
         "template <typename K, int N, bool B> K"},
        {"template <char C = '>', class... Ts> char", "template <char C, class... Ts> char"},
        {"template<class T>  T*", "template<class T> T*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        for (const char* param : {"", "class V"}) {
            SCOPED_TRACE(param);
            FakeCls q("Q");
            q.param = param;
            q.AddOp("f", c.type, "int n = 0", kOpConst);
            q.AddOp("g", c.type, "", kOpStatic | kOpInline);
            const std::string decl = Capture([&](DVBchOutFile* f) { q.WriteClassDecl(f, nullptr, nullptr); });
            const std::string body = Capture([&](DVBchOutFile* f) { q.WriteClassBody(f, nullptr, nullptr); });
            std::string typed = c.type, head = typed.substr(0, typed.rfind('>') + 1), rest = typed.substr(head.size());
            rest.erase(0, rest.find_first_not_of(' '));
            EXPECT_NE(decl.find("\n  " + head + " " + rest + " f(int n = 0) const;\n"), std::string::npos) << decl;
            EXPECT_NE(decl.find("\n  " + head + " static " + rest + " g();\n"), std::string::npos) << decl;
            const std::string outer = *param ? "template <class V>\n" : "", qualifier = *param ? "Q<V>" : "Q";
            const std::string defined = c.defined, definedHead = defined.substr(0, defined.rfind('>') + 1);
            EXPECT_NE(decl.find("\n\n" + outer + defined + "\n" + qualifier + "::f(int n ) const\n{\n"),
                      std::string::npos)
                << decl;
            EXPECT_NE(decl.find("\n\n" + outer + definedHead + " inline " + rest + "\n" + qualifier + "::g()\n{\n"),
                      std::string::npos)
                << decl;
            EXPECT_EQ(body.find("Q::"), std::string::npos) << body;
        }
    }
}

// Generates the classes' files, has the model write the user's text into their regions (its Fill),
// and generates them again, as a designer does who fills the regions between two runs.
template <class Model>
void GenerateFilledAndAgain(const std::string& dir, const Model& model, std::initializer_list<FakeCls*> classes)
{
    for (FakeCls* c : classes)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
    model.Fill(dir);
    for (FakeCls* c : classes)
        ASSERT_TRUE(c->GenerateCodeIn(dir.c_str())) << c->name;
}

// A program that prints what a second unit's Use() gives.
const char kPrintsUse[] =
    "#include <cstdio>\n"
    "long long Use();\n"
    "int main() { std::printf(\"%lld\\n\", Use()); }\n";

// A plain class and a class template, each with three member templates: one with a defaulted
// parameter that only selects it, one whose enable_if compares sizes, and an inline one whose
// enable_if compares (typed without blanks) and names nested template arguments.
struct MemberTemplateModel {
    MemberTemplateModel() : conv("Conv", 1, 30), box("Box", 1, 31)
    {
        box.kind = 1;
        box.param = "class V";
        for (FakeCls* c : {&conv, &box}) {
            c->AddOp("twice", "template <class T, traits::sfinae = traits::sfinae{}> T", "T x");
            c->AddOp("wide", "template <class U, class = typename std::enable_if<(sizeof(U) >= 2)>::type> U", "U u",
                     kOpStatic);
            c->AddOp("big",
                     "template <class T, std::enable_if_t<(sizeof(T)>=sizeof(long long)) && "
                     "!std::is_same<T, std::vector<int>>::value, int> = 0> T",
                     "T t", kOpConst | kOpInline);
        }
    }

    // Writes the shared traits, and the user's text into the regions of both classes' files.
    void Fill(const std::string& dir) const
    {
        WriteAll(dir + "/traits.h",
                 "#ifndef TRAITS_H\n#define TRAITS_H\n#include <type_traits>\n#include <vector>\n"
                 "namespace traits { enum class sfinae {}; }\n#endif\n");
        for (const FakeCls* c : {&conv, &box}) {
            const std::string n = c->name, label = n + "::";
            const std::vector<std::string> files{n + ".h", n + ".cc"};
            FillRegion(dir, files, "Module_Includes", (n + "_h").c_str(), "#include \"traits.h\"\n");
            FillRegion(dir, files, "Module_Includes", (n + "_cc").c_str(), "#include \"" + n + ".h\"\n");
            FillRegion(dir, files, "Op_Body", (label + "twice").c_str(), "  return x + x;\n");
            FillRegion(dir, files, "Op_Body", (label + "wide").c_str(), "  return static_cast<U>(u * 3);\n");
            FillRegion(dir, files, "Op_Body", (label + "big").c_str(), "  return t + 1;\n");
        }
    }

    // A second unit that calls every member template, and a program that prints what they give.
    static void WriteCallers(const std::string& dir, bool boxIsTemplate)
    {
        const std::string box = boxIsTemplate ? "Box<int>" : "Box";
        WriteAll(dir + "/use.cc", "#include \"Conv.h\"\n#include \"Box.h\"\n"
                                  "long long Use()\n"
                                  "{\n"
                                  "    Conv c;\n    " +
                                      box + " b;\n"
                                            "    return c.twice(20) + Conv::wide<short>(3) + c.big(100LL) + "
                                            "b.twice(1000L) + " +
                                      box + "::wide(short(5)) + b.big(7000ULL);\n"
                                            "}\n");
        WriteAll(dir + "/main.cc", kPrintsUse);
    }

    FakeCls conv, box;
};

// Member templates with default template arguments and comparisons in their heads, in a plain
// class and in a class template, generated, filled and generated again: each class's header holds
// their definitions, and a second unit that calls them compiles and links with both compilers.
TEST_F(BchGen, MemberTemplatesWithDefaultsAndComparisonsCompileAndLink)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    MemberTemplateModel s;
    ASSERT_NO_FATAL_FAILURE(GenerateFilledAndAgain(dir, s, {&s.conv, &s.box}));
    EXPECT_EQ(Errors(), 0);
    const std::string headers = Read("Conv.h") + Read("Box.h"), bodies = Read("Conv.cc") + Read("Box.cc");
    EXPECT_EQ(bodies.find("Op_Body"), std::string::npos) << bodies;
    EXPECT_NE(headers.find("template <class V>\ntemplate <class U, class> U\nBox<V>::wide(U u)\n"), std::string::npos)
        << headers;
    MemberTemplateModel::WriteCallers(dir, true);
    for (const std::string& compiler : Compilers())
        EXPECT_EQ(BuildAndRun(dir, {"Conv.cc", "Box.cc", "use.cc", "main.cc"}, compiler), "9166\n")
            << compiler << "\n" << headers;
}

// A member template's code moves into the header with its definition: written into the body of a
// plain class whose operation became a member template (as an earlier version defined a plain
// class's member templates), and kept in the header when a class template becomes plain. Nothing
// is kept aside, and the program links.
TEST_F(BchGen, MemberTemplatesTakeTheirCodeIntoTheHeader)
{
    MemberTemplateModel s;
    std::vector<std::string> types;
    for (DVBchClsOp* op = s.conv.ops.First(); op; op = s.conv.ops.Next(op)) {
        types.push_back(op->GetRetClass());
        op->SetRetClass("long long");
        op->SetArgs("long long x");
    }
    ASSERT_TRUE(s.conv.GenerateCodeIn(dir.c_str()));
    ASSERT_TRUE(s.box.GenerateCodeIn(dir.c_str()));
    s.Fill(dir);
    ASSERT_NE(Read("Conv.cc").find("  return x + x;\n"), std::string::npos);
    size_t i = 0;
    for (DVBchClsOp* op = s.conv.ops.First(); op; op = s.conv.ops.Next(op), ++i) {
        op->SetRetClass(types[i].c_str());
        op->SetArgs(i == 0 ? "T x" : i == 1 ? "U u" : "T t");
    }
    s.box.param = "";
    std::string said;
    {
        CaptureConsole console;
        ASSERT_TRUE(s.conv.GenerateCodeIn(dir.c_str()));
        ASSERT_TRUE(s.box.GenerateCodeIn(dir.c_str()));
        said = console.Text();
    }
    EXPECT_EQ(said, "");
    const std::string headers = Read("Conv.h") + Read("Box.h"), bodies = Read("Conv.cc") + Read("Box.cc");
    EXPECT_EQ(bodies.find("Op_Body"), std::string::npos) << bodies;
    EXPECT_EQ((headers + bodies).find("#if 0"), std::string::npos) << headers << bodies;
    for (const char* cls : {"Conv", "Box"}) {
        const std::map<std::string, std::string> regions = RegionTexts(Read(std::string(cls) + ".h"));
        for (const char* op : {"twice", "wide", "big"}) {
            const std::string label = std::string(cls) + "::" + op;
            auto at = std::find_if(regions.begin(), regions.end(), [&](const auto& r) {
                return r.first.find("[Op_Body] [" + label + "]") != std::string::npos;
            });
            ASSERT_NE(at, regions.end()) << label << "\n" << headers;
            EXPECT_NE(at->second.find("return"), std::string::npos) << label;
        }
    }
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    MemberTemplateModel::WriteCallers(dir, false);
    for (const std::string& compiler : Compilers())
        EXPECT_EQ(BuildAndRun(dir, {"Conv.cc", "Box.cc", "use.cc", "main.cc"}, compiler), "9166\n")
            << compiler << "\n" << headers;
}

}  // namespace

namespace {

// A constructor template's head is typed in its Return Class as every member template's is, with
// explicit after it or alone; what else a constructor's Return Class holds (a return type typed
// before Constructor was ticked) is no code of a constructor. The declaration in the class keeps
// the head as typed and explicit; the definition after the class, in the header whatever the class,
// gives the head without its default template arguments and no explicit; the report lists the
// constructor as the class declares it.
TEST_F(BchGen, AConstructorTemplateKeepsItsHeadInTheClassItsDefinitionAndTheReport)
{
    const struct {
        const char* type;
        uint32_t qual;
        const char* declared;   // before the name in the class
        const char* defined;    // the head of the definition; "" for one in the body
    } cases[] = {
        {"template <class It>", 0, "template <class It> ", "template <class It>\n"},
        {"template <class N, class = typename std::enable_if<(sizeof(N) >= 2)>::type> explicit", 0,
         "template <class N, class = typename std::enable_if<(sizeof(N) >= 2)>::type> explicit ",
         "template <class N, class>\n"},
        {"template <class T> explicit(sizeof(T) > 2)", kOpInline, "template <class T> explicit(sizeof(T) > 2) ",
         "template <class T> inline \n"},
        {"explicit", 0, "explicit ", ""},
        {"template<class T>  void", 0, "template<class T> ", "template<class T>\n"},
        {"int", 0, "", ""},
        {"explicit int", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        for (const char* param : {"", "class V"}) {
            SCOPED_TRACE(param);
            FakeCls q("Q");
            q.param = param;
            q.AddOp("", c.type, "T first, T last = T()", kOpConstructor | c.qual);
            const std::string decl = Capture([&](DVBchOutFile* f) { q.WriteClassDecl(f, nullptr, nullptr); });
            const std::string body = Capture([&](DVBchOutFile* f) { q.WriteClassBody(f, nullptr, nullptr); });
            const std::string report = Capture([&](DVBchOutFile* f) { q.WriteSpecification(f); });
            const std::string declared = std::string(c.declared) + "Q(T first, T last = T());\n";
            EXPECT_NE(decl.find("\n  " + declared), std::string::npos) << decl;
            EXPECT_NE(report.find("\n    " + declared), std::string::npos) << report;
            const bool inHeader = *param || *c.defined;
            const std::string outer = *param ? "template <class V>\n" : "", qualifier = *param ? "Q<V>" : "Q";
            const std::string defined = outer + c.defined + qualifier + "::Q(T first, T last )\n";
            EXPECT_NE((inHeader ? decl : body).find("\n\n" + defined), std::string::npos) << decl << body;
            EXPECT_EQ((inHeader ? body : decl).find("::Q("), std::string::npos) << decl << body;
        }
    }
}

// A plain class and a class template, each with the constructor templates that a container and a
// value of a JSON-like library have: one from an iterator range that an enable_if default argument
// keeps from a count and a value, an explicit one from a count and a value whose head has an
// enable_if default, and one from a vector of values whose head compares sizes.
struct ConstructorTemplateModel {
    ConstructorTemplateModel() : bag("Bag", 1, 40), vec("Vec", 1, 41)
    {
        vec.kind = 1;
        vec.param = "class E";
        for (FakeCls* c : {&bag, &vec}) {
            c->AddAttr("sum_", "long long", 2);
            c->AddOp("", "template <class It>",
                     "It first, It last, typename std::enable_if<!std::is_integral<It>::value>::type* = nullptr",
                     kOpConstructor);
            c->AddOp("", "template <class N, class = typename std::enable_if<std::is_integral<N>::value>::type> explicit",
                     "N count, N value = N(1)", kOpConstructor);
            c->AddOp("", "template <typename V, std::enable_if_t<(sizeof(V) >= 2), int> = 0>",
                     "const std::vector<V>& values", kOpConstructor | kOpInline);
            c->AddOp("total", "long long", "", kOpConst);
        }
    }

    // Writes the user's text into the regions of both classes' files: the constructors' regions
    // share one label, and each text goes into the first empty one.
    void Fill(const std::string& dir) const
    {
        for (const FakeCls* c : {&bag, &vec}) {
            const std::string n = c->name, ctor = n + "::" + n, total = n + "::total";
            const std::vector<std::string> files{n + ".h", n + ".cc"};
            FillRegion(dir, files, "Module_Includes", (n + "_h").c_str(), "#include <type_traits>\n#include <vector>\n");
            FillRegion(dir, files, "Module_Includes", (n + "_cc").c_str(), "#include \"" + n + ".h\"\n");
            for (int i = 0; i < 3; ++i)
                FillRegion(dir, files, "Op_Init", ctor.c_str(), "  : sum_(0)\n");
            FillRegion(dir, files, "Op_Body", ctor.c_str(), "  for (; first != last; ++first)\n    sum_ += *first;\n");
            FillRegion(dir, files, "Op_Body", ctor.c_str(), "  sum_ = static_cast<long long>(count) * value;\n");
            FillRegion(dir, files, "Op_Body", ctor.c_str(), "  for (V v : values)\n    sum_ += 10 * v;\n");
            FillRegion(dir, files, "Op_Body", total.c_str(), "  return sum_;\n");
        }
    }

    FakeCls bag, vec;
};

// A second unit that makes each class through each constructor template, and checks that the
// explicit ones make no conversion; a program that prints what they summed.
const char kConstructorTemplatesUse[] =
    "#include <type_traits>\n"
    "#include <vector>\n"
    "#include \"Bag.h\"\n"
    "#include \"Vec.h\"\n"
    "static_assert(!std::is_convertible<int, Bag>::value, \"Bag(N, N) is explicit\");\n"
    "static_assert(!std::is_convertible<long, Vec<char>>::value, \"Vec(N, N) is explicit\");\n"
    "long long Use()\n"
    "{\n"
    "    std::vector<int> v{1, 2, 3};\n"
    "    Bag a(v.begin(), v.end());\n"
    "    Bag b(3, 4);\n"
    "    Bag c(std::vector<short>{5});\n"
    "    Vec<char> d(v.data(), v.data() + 3);\n"
    "    Vec<char> e(2L, 7L);\n"
    "    Vec<char> f(std::vector<long>{1, 2});\n"
    "    return a.total() + b.total() + c.total() + d.total() + e.total() + f.total();\n"
    "}\n";

// Constructor templates, from an iterator range, explicit, with enable_if defaults in their heads
// and arguments, in a plain class and in a class template, generated, filled and generated again:
// each header declares and defines them with their heads, and a second unit that calls them
// compiles and links with both compilers.
TEST_F(BchGen, ConstructorTemplatesCompileAndLinkWithACallersUnit)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    ConstructorTemplateModel s;
    ASSERT_NO_FATAL_FAILURE(GenerateFilledAndAgain(dir, s, {&s.bag, &s.vec}));
    EXPECT_EQ(Errors(), 0);
    const std::string headers = Read("Bag.h") + Read("Vec.h"), bodies = Read("Bag.cc") + Read("Vec.cc");
    EXPECT_NE(headers.find("template <class E>\ntemplate <class N, class>\nVec<E>::Vec(N count, N value )\n"),
              std::string::npos)
        << headers;
    EXPECT_EQ(bodies.find("::Bag("), std::string::npos) << bodies;
    WriteAll(Path("use.cc"), kConstructorTemplatesUse);
    WriteAll(Path("main.cc"), kPrintsUse);
    for (const std::string& compiler : Compilers())
        EXPECT_EQ(BuildAndRun(dir, {"Bag.cc", "Vec.cc", "use.cc", "main.cc"}, compiler), "118\n")
            << compiler << "\n" << headers << bodies;
}

}  // namespace
