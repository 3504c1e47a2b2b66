// The class diagram in the real program on an X display, with the sample data source beside it:
// the user opens the sample project, checks the category out, makes a class diagram in the project
// manager and opens it, places classes of four kinds with the palette's class tool and its
// sub-palette, names them by typing (opening the first one's specification with a double click and
// closing it with Escape on the way), draws one relation of each of the six kinds between them,
// selects everything and generates code (answering the question for the source directory), checks
// in and exits; a second run opens the diagram again and shows the classes back. xdotool acts; the
// driver's probe file tells where windows, panes and menus are; screenshots of the root window
// show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gtk_probe.h"
#include "installed_sample.h"
#include "project/bchcls.h"
#include "repository/lcldb.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

constexpr const char* kDiagram = "Top Level Category : Classes";

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using GtkClassDiagram = DrivenTest;

// The sample project opened in r with its category checked out, and its "The Bank" open and found
// by d.
void OpenTheBank(Program& r, DiagramWindow& d)
{
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    ASSERT_TRUE(d.Find());
}

// Every class of the diagram selected and Generate Code run, src answered for the source directory.
void GenerateCodeOf(Program& r, const std::string& diagram, const std::string& src)
{
    ASSERT_TRUE(r.Choose(diagram, 32025, 32031));   // Select All
    ASSERT_TRUE(r.MenuEnabled(diagram, 32027)) << "Cut, once the classes are selected";
    ASSERT_TRUE(r.Choose(diagram, 20314, 20315));   // Generate Code
    ASSERT_TRUE(r.Answer(src));
}

// A class's name edited in place from the keyboard, as in a dialog's Name field: with the class
// selected, a double click on its name selects the name; Tab then ends the edit and no tab goes
// into the name, so that the name stays, or becomes what was typed before the Tab (Escape after
// it changes nothing).
TEST_F(GtkClassDiagram, TabEndsANameEditedInPlace)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    ASSERT_TRUE(r.OpenNewDiagram(20304, "Classes", kDiagram));
    DiagramWindow d(r, kDiagram);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 200, 180, "Account"));
    ASSERT_TRUE(d.SpecShows(200, 180, "Account"));

    // The name selected and Tab pressed, then Escape: the name stays.
    auto editName = [&] {
        ASSERT_TRUE(d.SelectNothing());
        ASSERT_TRUE(d.Select(200, 180));
        DiagramWindow::PastADoubleClick();
        d.DoubleClickAt(200, 180);
        ASSERT_TRUE(d.WaitTyping());
    };
    const auto typing = [&d](const State& q) { return d.Typing(q) != nullptr ? *d.Typing(q) : std::string(); };
    ASSERT_NO_FATAL_FAILURE(editName());
    ASSERT_TRUE(r.Keys(kDiagram, {"key", "Tab"}));
    ASSERT_TRUE(r.WaitFor("the typing ended", [&d](const State& q) { return d.Typing(q) == nullptr; }));
    ASSERT_TRUE(r.Keys(kDiagram, {"key", "Escape"}));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_clsdiag_tab_name.png"));
    EXPECT_TRUE(d.SpecShows(200, 180, "Account")) << "Tab with the name selected keeps the name";

    // A new name typed over the selected one, then Tab: the typed name, without a tab.
    ASSERT_NO_FATAL_FAILURE(editName());
    ASSERT_TRUE(r.TypeInto("Bank", typing));
    ASSERT_TRUE(r.Keys(kDiagram, {"key", "Tab"}));
    EXPECT_TRUE(d.SpecShows(200, 180, "Bank")) << "Tab ends the typed name";
    EXPECT_TRUE(r.Exit(kDiagram));
}

// Generate Code over classes whose names are no C++ identifiers: when the run ends, one box names
// each such class as the user typed it; the user presses Return, no other box follows, and the
// class with a good name was generated.
TEST_F(GtkClassDiagram, GenerateCodeNamesBadClassNamesAsTypedInOneBox)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog", src = root.Path() + "/src";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    Program r(prog, root.Path() + "/probe");
    ASSERT_TRUE(r.OpenNewDiagram(20304, "Classes", kDiagram));
    DiagramWindow d(r, kDiagram);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 120, 120, "Bad Name; int"));
    ASSERT_TRUE(d.PlaceClass(0, 400, 120, "2D Shape"));
    ASSERT_TRUE(d.PlaceClass(0, 260, 300, "Ledger"));
    ASSERT_NO_FATAL_FAILURE(GenerateCodeOf(r, kDiagram, src));
    ASSERT_TRUE(r.WaitFor("the run's box", Program::QuestionTakesKeys));
    const std::string text = r.s.questionText;
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_codegen_bad_names.png"));
    EXPECT_EQ(text.rfind("Generate Code failed 2 times:", 0), 0u) << text;
    EXPECT_NE(text.find("Error generating code for class Bad Name; int."), std::string::npos) << text;
    EXPECT_NE(text.find("Error generating code for class 2D Shape."), std::string::npos) << text;
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_FALSE(r.Poll([](const State& q) { return q.question; }, 2)) << "another box: " << r.s.questionText;
    EXPECT_NE(FileText(src + "/Ledger.h").find("class Ledger"), std::string::npos);
    EXPECT_TRUE(r.Exit(kDiagram));
}

// The sample's Account, its name edited in its Class Specification as a user does: a Shift+Return
// typed at the end of the name (the field then shows it over two lines,
// gtk_class_name_trailing_break.png), then Return; and a left-to-right mark (U+200E) pasted over
// the selected name (gtk_class_name_mark.png), then Return. The class keeps "Account" each time:
// its specification shows it on one line, the diagram draws it (gtk_class_name_kept.png), and
// Generate Code writes the class as Account.
TEST_F(GtkClassDiagram, ALineBreakAfterTheNameOrANameThatDrawsNothingLeavesTheClassName)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog", src = root.Path() + "/src";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    Program r(prog, root.Path() + "/probe");
    DiagramWindow d(r, kClasses);
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(r, d));
    const int ax = SamplePx(12000), ay = SamplePx(10000);
    const std::string spec = "Class Specification";
    // The probe shows a field's lines on one line, a line break as a blank.
    const auto nameShows = [&](const std::string& shown) {
        return r.WaitFor("the Name field showing \"" + shown + "\"", [&](const State& q) {
            return q.texts.count(4) && q.texts.at(4) == shown;
        });
    };

    ASSERT_TRUE(d.OpenSpec(ax, ay, spec));
    ASSERT_TRUE(r.ModalKeys({"key", "End", "key", "shift+Return"}));
    ASSERT_TRUE(nameShows("Account "));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_class_name_trailing_break.png"));
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("Return to press OK", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(d.SpecShows(ax, ay, "Account"));

    // Another program's text on the clipboard (this process serves it while it waits).
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "\xE2\x80\x8E", -1);
    ASSERT_TRUE(d.OpenSpec(ax, ay, spec));
    ASSERT_TRUE(r.ModalKeys({"key", "ctrl+v"}));
    ASSERT_TRUE(nameShows("\xE2\x80\x8E"));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_class_name_mark.png"));
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("Return to press OK", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(d.SpecShows(ax, ay, "Account"));
    EXPECT_TRUE(d.SelectNothing());
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_class_name_kept.png"));

    ASSERT_NO_FATAL_FAILURE(GenerateCodeOf(r, kClasses, src));
    ASSERT_TRUE(r.Poll([&](const State&) { return FileText(src + "/Account.cc").size() > 0; }, kPatience))
        << "the generated files";
    const std::string header = FileText(src + "/Account.h");
    EXPECT_NE(header.find("class Account "), std::string::npos) << header;
    EXPECT_EQ(header.find("\xE2\x80\x8E"), std::string::npos) << header;
    EXPECT_TRUE(r.Exit(kClasses));
}

// The sample's Account given file names that hold control characters, pasted as a user pastes
// them: a line break in Body, then a tab in Header File, and a click on OK. One box tells both
// refused fields, in Generate Code's words (gtk_class_spec_refused_files.png); after its OK the
// focus is on Header File, the first field named, its text selected
// (gtk_class_spec_refused_focus.png), though the mouse last pressed OK. Typed anew, the names are
// stored.
TEST_F(GtkClassDiagram, OKTellsEveryRefusedFileNameInOneBoxWithTheFocusOnTheFirst)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    DiagramWindow d(r, kClasses);
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(r, d));
    const int ax = SamplePx(12000), ay = SamplePx(10000);
    const std::string spec = "Class Specification";
    constexpr int kHeader = 42, kBody = 44;
    ASSERT_TRUE(d.OpenSpec(ax, ay, spec));
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // Another program's text pasted over the whole field (this process serves the clipboard while
    // it waits); the probe shows a line break as a blank.
    const auto paste = [&](int id, const char* text, const std::string& shown) {
        gtk_clipboard_set_text(cb, text, -1);
        if (!r.ClickToType(id) || !r.KeysTaken({"key", "ctrl+a", "key", "ctrl+v"}))
            return false;
        return r.WaitFor("the pasted text in field " + std::to_string(id),
                         [&](const State& q) { return q.texts.count(id) && q.texts.at(id) == shown; });
    };
    const auto focus = [&](const State& q) {
        auto w = q.windows.find(spec);
        return w != q.windows.end() ? w->second.focus : -1;
    };
    ASSERT_TRUE(paste(kBody, "Acc\ncount", "Acc count"));
    ASSERT_TRUE(paste(kHeader, "Acc\tount", "Acc\tount"));
    ASSERT_TRUE(r.ClickButton("OK"));
    ASSERT_TRUE(r.WaitFor("the box", [](const State& q) { return q.question && q.qx >= 0; }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_class_spec_refused_files.png"));
    const std::string rule = " holds a line break or another control character, which a file name may not hold.";
    EXPECT_EQ(r.s.questionShows, "Class Account cannot be stored with these file names.\nIts Header File" + rule +
                                     "\nIts Body" + rule);
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("the box gone", [](const State& q) { return !q.question; }));
    EXPECT_TRUE(r.Poll([&](const State& q) { return focus(q) == kHeader; }, kPatience))
        << "the focus on " << focus(r.s) << ", not on Header File";
    EXPECT_FALSE(r.Poll([](const State& q) { return q.question; }, 1)) << "another box: " << r.s.questionText;
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_class_spec_refused_focus.png"));

    // The selected name typed over, then the Body's; OK stores them.
    ASSERT_TRUE(r.KeysTaken({"type", "Ledger"}));
    ASSERT_TRUE(r.WaitFor("Header File typed over", [&](const State& q) { return q.texts.at(kHeader) == "Ledger"; }));
    ASSERT_TRUE(r.ClickToType(kBody));
    ASSERT_TRUE(r.KeysTaken({"key", "ctrl+a", "type", "Ledger"}));
    ASSERT_TRUE(r.WaitFor("Body typed over", [&](const State& q) { return q.texts.at(kBody) == "Ledger"; }));
    ASSERT_TRUE(r.ClickButton("OK"));
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0 && !q.question; }));
    ASSERT_TRUE(d.OpenSpec(ax, ay, spec));
    EXPECT_EQ(r.s.texts[kHeader], "Ledger");
    EXPECT_EQ(r.s.texts[kBody], "Ledger");
    Xdo({"key", "Escape"});
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(r.Exit(kClasses));
}

// Names with direction controls and invisible characters, given as a user gives them: a class
// "Vault" U+200B U+202E "tluav" typed on the canvas (the note that tells what was left out,
// gtk_names_canvas_note.png), and "Acc" U+202E "tnuo" pasted over the sample Account's name in its
// Class Specification (the field draws it as "Account", gtk_names_pasted.png), with
// responsibilities holding U+202E and U+2066 to U+2069 pasted in the next field: leaving the name
// tells once what it leaves out (gtk_names_spec_note.png) and OK tells nothing more. The classes
// are stored and drawn without them (gtk_names_stored.png), and Generate Code writes no file whose
// name or text holds one of them raw: the responsibilities show them as text.
TEST_F(GtkClassDiagram, NamesAreStoredWithoutDirectionControlsAndGeneratedFilesHoldNoneRaw)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog", src = root.Path() + "/src";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    Program r(prog, root.Path() + "/probe");
    DiagramWindow d(r, kClasses);
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(r, d));
    const std::string rlo = "\xE2\x80\xAE", zwsp = "\xE2\x80\x8B", lri = "\xE2\x81\xA6", rli = "\xE2\x81\xA7",
                      fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    const std::string leftOut = " nothing or change the direction of text (";
    const auto note = [&](const std::string& shot) {
        if (!r.WaitFor("the note", Program::QuestionTakesKeys))
            return std::string();
        EXPECT_TRUE(ShotSettled(ShotDir() + "/" + shot));
        const std::string text = r.s.questionShows;
        Xdo({"key", "Return"});
        EXPECT_TRUE(r.WaitFor("the note to go", [](const State& q) { return !q.question; }));
        return text;
    };

    // Below Bank, right of Savings Account.
    const int vx = SamplePx(44000), vy = SamplePx(33000), ax = SamplePx(12000), ay = SamplePx(10000);
    ASSERT_TRUE(d.PlaceClass(0, vx, vy, "Vault" + zwsp + rlo + "tluav"));
    EXPECT_EQ(note("gtk_names_canvas_note.png"), "The name is stored as \"Vaulttluav\", without 2 characters that draw" +
                                                     leftOut + "U+200B, U+202E): the code and the file names made "
                                                               "from a name hold no such character.");
    EXPECT_FALSE(r.Poll([](const State& q) { return q.question; }, 2)) << "another box: " << r.s.questionText;

    const std::string spec = "Class Specification";
    constexpr int kName = 4, kResp = 9;
    ASSERT_TRUE(d.OpenSpec(ax, ay, spec));
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(cb, ("Acc" + rlo + "tnuo").c_str(), -1);
    ASSERT_TRUE(r.ClickToType(kName));
    ASSERT_TRUE(r.KeysTaken({"key", "ctrl+a", "key", "ctrl+v"}));
    ASSERT_TRUE(r.WaitFor("the pasted name", [&](const State& q) { return q.texts.count(kName) && q.texts.at(kName) == "Acc" + rlo + "tnuo"; }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_names_pasted.png"));
    const std::string resp = "/*" + rlo + " } " + lri + "if (isAdmin)" + pdi + " begin admins only */ " + rli + fsi;
    gtk_clipboard_set_text(cb, resp.c_str(), -1);
    Click(r.s.controlsById[kResp]);
    EXPECT_EQ(note("gtk_names_spec_note.png"), "The name is stored as \"Acctnuo\", without 1 character that draws "
                                               "nothing or changes the direction of text (U+202E): the code and the "
                                               "file names made from a name hold no such character.");
    ASSERT_TRUE(r.WaitFor("the name as stored", [&](const State& q) { return q.texts.count(kName) && q.texts.at(kName) == "Acctnuo"; }));
    ASSERT_TRUE(r.WaitFor("the Responsibilities with the keyboard", [](const State& q) {
        return Program::FieldTakesKeys(q, kResp);
    }));
    ASSERT_TRUE(r.ModalKeys({"key", "ctrl+a", "key", "ctrl+v"}));
    ASSERT_TRUE(r.WaitFor("the pasted responsibilities", [&](const State& q) { return q.texts.count(kResp) && q.texts.at(kResp) == resp; }));
    ASSERT_TRUE(r.ClickButton("OK"));
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0 || q.question; }));
    EXPECT_FALSE(r.Poll([](const State& q) { return q.question; }, 2)) << "another box: " << r.s.questionText;
    EXPECT_TRUE(d.SpecShows(ax, ay, "Acctnuo"));
    EXPECT_TRUE(d.SpecShows(vx, vy, "Vaulttluav"));
    EXPECT_TRUE(d.SelectNothing());
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_names_stored.png"));

    ASSERT_NO_FATAL_FAILURE(GenerateCodeOf(r, kClasses, src));
    ASSERT_TRUE(r.Poll([&](const State&) { return FileText(src + "/Vaulttluav.cc").size() > 0; }, kPatience))
        << "the generated files";
    ASSERT_TRUE(r.Poll([&](const State&) { return FileText(src + "/Bank.cc").size() > 0; }, kPatience));
    // The sample's Account keeps its file names; its class is named as stored, there and where
    // Bank and Savings Account name it.
    const std::string account = FileText(src + "/Account.h"), bank = FileText(src + "/Bank.h");
    EXPECT_NE(account.find("class Acctnuo "), std::string::npos) << account;
    EXPECT_NE(account.find("/*\\u202E } \\u2066if (isAdmin)\\u2069 begin admins only * / \\u2067\\u2068"),
              std::string::npos)
        << account;
    EXPECT_NE(bank.find("Acctnuo"), std::string::npos) << bank;
    EXPECT_NE(FileText(src + "/Savings_Account.h").find("Acctnuo"), std::string::npos);
    EXPECT_NE(FileText(src + "/Vaulttluav.h").find("class Vaulttluav "), std::string::npos);
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(src))
        all += entry.path().filename().string() + "\n" + FileText(entry.path().string());
    for (const std::string& raw : {rlo, zwsp, lri, rli, fsi, pdi})
        EXPECT_EQ(all.find(raw), std::string::npos) << all;
    EXPECT_TRUE(r.Exit(kClasses));
}

// An older program, run by anna on the installed sample, that stores the class named from as raw,
// keeping no rule of names. Answers 0 once it is stored; runs in a child of its own.
int StoreRawClassName(const std::string& prog, const char* from, const std::string& raw)
{
    InstalledSample anna(prog, "anna");
    return anna.EditClass(from, [&raw](DVLclObj* o, DVLclDBData*) { o->DVLclObj::SetNameString(raw.c_str(), '\n'); });
}

// The sample's Account stored by an older program as "Ac" U+202E "ca" (which the code has as
// "Acca"): opening The Bank tells it in one note (gtk_names_held_raw_note.png), the canvas draws
// the class "Acca" (gtk_names_held_raw_canvas.png) as it draws it once the user has stored that
// name (gtk_names_held_raw_renamed.png), and the Class Specification's Name shows "Acca".
TEST_F(GtkClassDiagram, ANameHeldRawIsDrawnAsTheCodeHasItWithANoteAtTheOpening)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog", dir = ShotDir();
    ASSERT_TRUE(InstallWithSample(prog));
    fflush(nullptr);
    const pid_t older = fork();
    if (older == 0)
        _exit(StoreRawClassName(prog, "Account", "Ac\xE2\x80\xAE" "ca"));
    int status = -1;
    ASSERT_EQ(waitpid(older, &status, 0), older);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the older program's store: " << status;

    Program r(prog, root.Path() + "/probe");
    DiagramWindow d(r, kClasses);
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    ASSERT_TRUE(r.DoubleClickDocument(0));
    ASSERT_TRUE(r.WaitFor("the note", Program::QuestionTakesKeys));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_names_held_raw_note.png"));
    EXPECT_EQ(r.s.questionShows,
              "Names in the diagram \"The Bank\" are held as an older program or a hand stored them: class \"Acca\" "
              "(held as \"Ac\\u202Eca\"). Each is drawn and shown as the rule of names makes it, as the code and the "
              "file names have it: without the characters that draw nothing or change the direction of text. What "
              "is stored stays as it is until the name is edited.");
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("the note to go", [](const State& q) { return !q.question; }));
    EXPECT_FALSE(r.Poll([](const State& q) { return q.question; }, 2)) << "another box: " << r.s.questionText;
    ASSERT_TRUE(r.ToFront(kClasses));
    ASSERT_TRUE(d.Find());

    const Pane c = d.Canvas();
    const auto canvas = [&](const std::string& shot) {
        EXPECT_TRUE(d.SelectNothing());
        EXPECT_TRUE(r.ShotDrawn(dir + "/" + shot));
        return ShotPixels(dir + "/" + shot, c.left, c.top, c.right, c.bottom);
    };
    const std::vector<guchar> held = canvas("gtk_names_held_raw_canvas.png");
    const int ax = SamplePx(12000), ay = SamplePx(10000);
    EXPECT_TRUE(d.SpecShows(ax, ay, "Acca"));

    // The user stores the name as shown: the canvas draws the class as it did.
    ASSERT_TRUE(d.OpenSpec(ax, ay, "Class Specification"));
    ASSERT_TRUE(r.ModalKeys({"key", "ctrl+a", "type", "--delay", "30", "Acca"}));
    ASSERT_TRUE(r.WaitFor("the Name typed", [](const State& q) { return q.texts.count(4) && q.texts.at(4) == "Acca"; }));
    Xdo({"key", "Return"});
    ASSERT_TRUE(r.WaitFor("the specification closed", [](const State& q) { return q.modal == 0 && !q.question; }));
    EXPECT_TRUE(held == canvas("gtk_names_held_raw_renamed.png")) << "the canvas drew the held name otherwise";
    EXPECT_TRUE(r.Exit(kClasses));
}

// "Sans 20" (the desktop's font given to the program by its settings) on the 1280 x 1024 screen: the
// sample Account's Class Specification is larger than the screen and scrolls. A double click on
// the first row of its operations, where the dialog draws it, opens that operation's
// specification (gtk_double_click_scrolled_sans20.png): the first click gives the list the focus
// and the view stays where it is, so that the second lands on the same row. The row is where it
// was once the Operation Specification has closed.
TEST_F(GtkClassDiagram, ADoubleClickOnARowOfAScrolledDialogOpensItsSpecification)
{
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir((root.Path() + "/config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root.Path() + "/config/gtk-3.0").c_str(), 0755), 0);
    std::ofstream(root.Path() + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name = Sans 20\n";
    Program r(prog, root.Path() + "/probe", Program::Environment{{{"XDG_CONFIG_HOME", root.Path() + "/config"}}});
    DiagramWindow d(r, kClasses);
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(r, d));
    const std::string spec = "Class Specification", op = "Operation Specification";
    ASSERT_TRUE(d.OpenSpec(SamplePx(12000), SamplePx(10000), spec));
    // The first operation's row, drawn within the dialog's scrolled view.
    std::string row;
    Spot at;
    const auto drawn = [&](const State& q) {
        auto w = q.windows.find(spec);
        if (!Program::Settled(q, spec) || !w->second.scrolled)
            return false;
        const Pane& v = w->second.view;
        for (const auto& [text, s] : q.rows)
            if (text.rfind("Deposit(", 0) == 0 && s.shown && v.left < s.x && s.x < v.right && v.top < s.y &&
                s.y < v.bottom) {
                row = text;
                at = s;
                return true;
            }
        return false;
    };
    ASSERT_TRUE(r.WaitFor("the row of Deposit drawn in the scrolled view", drawn));
    DoubleClick(at.x, at.y);
    ASSERT_TRUE(r.WaitFor(op + " opened by the double click", [&](const State& q) {
        auto w = q.windows.find(op);
        return q.modal == 2 && w != q.windows.end() && w->second.shown && w->second.front;
    }));
    EXPECT_TRUE(ShotSettled(ShotDir() + "/gtk_double_click_scrolled_sans20.png"));
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("the Class Specification in front again", [&](const State& q) {
        return q.modal == 1 && q.windows.count(op) == 0 && q.rows.count(row);
    }));
    EXPECT_EQ(r.s.rows.at(row).y, at.y) << "the click moved the row under the pointer";
    ASSERT_TRUE(r.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(r.WaitFor("the Class Specification closed", [](const State& q) { return q.modal == 0; }));
    EXPECT_TRUE(r.Exit(kClasses));
}

TEST_F(GtkClassDiagram, MainRoadInTheRealProgram)
{
    std::string dir = gtkprobe::ShotDir();

    TempDir root;
    std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string src = root.Path() + "/src";
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    std::string probe = root.Path() + "/probe";

    {
        Program r(prog, probe);
        ASSERT_TRUE(r.OpenNewDiagram(20304, "Classes", kDiagram));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_clsdiag_open.png"));

        // Classes of four kinds (sub-items: 0 Class, 1 Parameterized, 2 Instantiated, 3 Metaclass).
        DiagramWindow d(r, kDiagram);
        ASSERT_TRUE(d.Find());
        ASSERT_TRUE(d.PlaceClass(0, 100, 180, "Account"));
        // After a dialog that a double click opened, one click on the class tool picks it.
        ASSERT_TRUE(d.OpenAndEscape(100, 180));
        ASSERT_TRUE(d.PlaceClass(0, 300, 40, "Bank"));
        ASSERT_TRUE(d.PlaceClass(0, 300, 300, "Savings"));
        ASSERT_TRUE(d.PlaceClass(3, 100, 340, "Meta"));
        ASSERT_TRUE(d.PlaceClass(1, 460, 180, "Template"));
        ASSERT_TRUE(d.PlaceClass(2, 460, 340, "Instance"));
        EXPECT_TRUE(Shot(dir + "/gtk_clsdiag_named.png"));

        // One relation of each kind: Association, Using, Has, Inheritance, Instantiation,
        // Metaclass.
        // (A new class is centred where it was placed.)
        EXPECT_TRUE(d.Relate(0, 100, 180, 460, 180));   // Account - Template
        EXPECT_TRUE(d.Relate(1, 300, 40, 100, 180));    // Bank uses Account
        EXPECT_TRUE(d.Relate(2, 300, 40, 300, 300));    // Bank has Savings
        EXPECT_TRUE(d.Relate(3, 300, 300, 100, 180));   // Savings is an Account
        EXPECT_TRUE(d.Relate(4, 460, 340, 460, 180));   // Instance instantiates Template
        EXPECT_TRUE(d.Relate(5, 100, 180, 100, 340));   // Account's metaclass Meta
        EXPECT_TRUE(ShotSettled(dir + "/gtk_clsdiag_related.png"));

        // Generate Code for everything: the category has no source directory yet, so the user is
        // asked for one.
        ASSERT_NO_FATAL_FAILURE(GenerateCodeOf(r, kDiagram, src));
        const std::string header = src + "/Savings.h";
        ASSERT_TRUE(r.Poll([&](const State&) { return FileText(src + "/Instance.cc").size() > 0; }, kPatience))
            << "the generated files";
        for (const char* name : {"Account", "Bank", "Savings", "Meta", "Template", "Instance"}) {
            EXPECT_NE(FileText(src + "/" + name + ".h").find(std::string("class ") + name), std::string::npos) << name;
            struct stat st {};
            EXPECT_EQ(stat((src + "/" + name + ".cc").c_str(), &st), 0) << name;
        }
        EXPECT_NE(FileText(header).find(": public Account"), std::string::npos) << FileText(header);

        // Check In from the diagram's Project menu saves the category; the indicator follows.
        ASSERT_TRUE(r.Choose(kDiagram, 20313, 20151));
        ASSERT_TRUE(r.MenuEnabled(kDiagram, 20150));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_clsdiag_checked_in.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }

    // A second run opens the diagram again: the classes come back, bound to their model.
    {
        Program r(prog, probe + "2");
        ASSERT_TRUE(r.OpenProject());
        ASSERT_TRUE(r.OpenDocument(0, kDiagram));
        EXPECT_TRUE(ShotSettled(dir + "/gtk_clsdiag_reopened.png"));
        EXPECT_TRUE(r.Exit(kDiagram));
    }
    std::string found = "grep -rqa Savings '" + prog + "/db'";
    EXPECT_EQ(system(found.c_str()), 0) << "the classes' names are stored with the category";
}

}  // namespace
