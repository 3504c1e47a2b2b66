// The project manager over the sample data source, through the product's application headless:
// the tree and the document list, menu enabling, check-out, new, delete, rename, expanding,
// reindexing, and the rules of each.
#include "project/bchprjvw.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bchprjvw_fixture.h"
#include "foundation/writers.h"
#include "framework/dvdir.h"
#include "repository/lcldb.h"
#include "resources/icons.h"
#include "resources/menus.h"
#include "support/blank_names.h"
#include "support/cut_save.h"
#include "support/other_user.h"

using Texts = std::vector<std::string>;

namespace {

TEST_F(BchAppTest, ProductSettingsAndDataSourceAndProjectTypes)
{
    DVBchApp app;
    EXPECT_EQ(app.XvtConfig.menu_bar_ID, 20127);
    EXPECT_STREQ(app.XvtConfig.base_appl_name, "brenik");
    EXPECT_STREQ(app.Version, "2.04");
    int32_t n = 0;
    const DVProjectType* types = app.GetProjectTypes(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(types[0].methodId, 30058);
    EXPECT_STREQ(types[0].name, "Booch Method");
    // The application's menu bar: the standard menus with Project after Edit, Help last.
    const ResMenuBar* bar = ResFindMenuBar(20127);
    ASSERT_NE(bar, nullptr);
    std::vector<int32_t> menus;
    for (const ResMenuItem& m : bar->menus)
        menus.push_back(m.tag);
    EXPECT_EQ(menus, (std::vector<int32_t>{32000, 32025, 20147, 20030, 20001, 20006, 32040}));

    DVDataSource* orsa = app.NewDataSource("ORSA", "Src");
    ASSERT_NE(orsa, nullptr);
    EXPECT_STREQ(orsa->GetTypeName(), "ORSA");
    EXPECT_EQ(app.NewDataSource("Oracle", "Src"), nullptr);
    // A project of another type opens no project data.
    auto* other = new DVPrjRecData;
    RefCntObj rec(other);
    other->PrjType = 1;
    EXPECT_EQ(app.OpenPrjData(orsa, rec).Get(), nullptr);
    EXPECT_EQ(app.OpenPrjData(nullptr, rec).Get(), nullptr);
    delete orsa;
}

TEST_F(BchAppTest, AnotherDataSourceTypeIsRefusedByTheManager)
{
    gUserConfig.SetString("Other", "Type", "Oracle");
    app = new TestBchApp;
    GetDBManager()->SelectByName("Other");
    EXPECT_EQ(GetDBManager()->GetCurrent(), nullptr);
    EXPECT_EQ(Questions(), Texts{"Oracle - Unkown data source type"});
    delete app;
    app = nullptr;
}

TEST_F(BchAppTest, ProjectListOpensTheManagerWithItsTree)
{
    CaptureConsole console;
    Start();
    ASSERT_NE(GetDBManager()->GetProjectList(), nullptr);   // shown by the start-up
    DVBchPrjMgrWin* mgr = OpenSample();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(GetDBManager()->GetProjectList(), nullptr);
    char title[128];
    xvt_vobj_get_title(Win(), title, sizeof title);
    EXPECT_STREQ(title, "Project Manager: Sample Project");
    EXPECT_EQ(Rows(mgr->GetTree()), (Texts{"Top Level Category"}));
    EXPECT_TRUE(mgr->GetTree()->RowItem(0)->IsSelected());
    EXPECT_EQ(mgr->GetTree()->RowItem(0)->Icon.GetId(), kIconCategory);
    EXPECT_EQ(mgr->GetDocList()->Count(), 0);
    XvtMenuState print{};
    ASSERT_TRUE(xvtp_menu_item(Win(), kPrintItemTag, &print));
    EXPECT_EQ(print.text, "Print...");
    EXPECT_TRUE(Enabled(kCheckOutItemTag));
    EXPECT_FALSE(Enabled(kCheckInItemTag));
    EXPECT_FALSE(Enabled(kOpenDocItemTag));
    EXPECT_FALSE(Enabled(kSelectAllItemTag));   // the tree has the focus: single selection
    // The document list starts beside the tree's vertical scroll bar, not over it.
    RCT tree{0, 0, 0, 0}, treeClient{0, 0, 0, 0}, docs{0, 0, 0, 0};
    mgr->GetTree()->GetOuterRect(&tree);
    mgr->GetTree()->GetClientRect(&treeClient);
    mgr->GetDocList()->GetOuterRect(&docs);
    EXPECT_EQ(docs.left, tree.left + treeClient.right + mgr->GetTree()->VScrollBarWidth());

    // Opening the project again raises its manager.
    app->ShowProjectList();
    OpenSample();
    int managers = 0;
    for (DVEventHandler* c = app->FirstChild(); c != nullptr; c = app->NextChild(c))
        managers += dynamic_cast<DVBchPrjMgrDoc*>(c) != nullptr;
    EXPECT_EQ(managers, 1);
}

TEST_F(BchAppTest, GuardRefusesChangesToACategoryNotCheckedOut)
{
    CaptureConsole console;
    Start();
    OpenSample();
    NewDiagram(kNewClassDiagramItemTag, "Never");
    EXPECT_TRUE(Questions().empty());   // no name is asked
    EXPECT_EQ(console.Text(), "Please check out category \"Top Level Category\" before this operation.\n");
    EXPECT_EQ(Manager()->GetDocList()->Count(), 0);
}

// A click with the mouse on a row of a list that lacks the keyboard focus selects the row and
// gives the list the focus, so that Delete and Rename act on it or say why they cannot.
TEST_F(BchAppTest, AClickOnARowSelectsItAndCommandsActOnItOrSayWhy)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    DVBchGroupListBox* tree = mgr->GetTree();
    NewCategory("Held");
    FocusDocs();   // the tree loses the focus, as when the console came to the front
    ASSERT_FALSE(tree->HasFocus);
    RCT r{};
    ASSERT_NE(tree->GetRowRect(1, &r), 0);
    xvtp_mouse(tree->GetWindow(), E_MOUSE_DOWN, r.left + 20, (r.top + r.bottom) / 2);
    xvtp_mouse(tree->GetWindow(), E_MOUSE_UP, r.left + 20, (r.top + r.bottom) / 2);
    xvtp_run_pending();
    EXPECT_TRUE(tree->HasFocus);
    EXPECT_FALSE(mgr->GetDocList()->HasFocus);
    EXPECT_TRUE(tree->RowItem(1)->IsSelected());
    // "Held" is not checked out: Delete and Rename say so instead of doing nothing.
    xvtp_clear_questions();
    const std::string before = console.Text();
    const std::string refused = "Please check out category \"Held\" before this operation.\n";
    Choose(kDeleteItemTag);
    Choose(kRenameItemTag);
    EXPECT_EQ(console.Text().substr(before.size()), refused + refused);
    EXPECT_TRUE(Questions().empty());
}

TEST_F(BchAppTest, CheckOutNewDiagramsAndCategoriesInTheirOrder)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    EXPECT_EQ(Rows(mgr->GetTree()), (Texts{"Top Level Category <anna>"}));
    EXPECT_FALSE(Enabled(kCheckOutItemTag));
    EXPECT_TRUE(Enabled(kCheckInItemTag));

    NewDiagram(kNewObjectDiagramItemTag, "Alpha");
    NewDiagram(kNewClassDiagramItemTag, "beta");
    NewDiagram(kNewClassDiagramItemTag, "Accounts");
    responder.PushCancel();
    Choose(kNewClassDiagramItemTag);   // a cancelled name adds nothing
    DVBchDocListBox* docs = mgr->GetDocList();
    EXPECT_EQ(Rows(docs), (Texts{"Accounts", "beta", "Alpha"}));   // class diagrams first, then by name
    EXPECT_TRUE(docs->RowItem(0)->IsSelected());
    EXPECT_EQ(docs->RowItem(0)->Icon.GetId(), kIconClassDiagram);
    EXPECT_EQ(docs->RowItem(2)->Icon.GetId(), kIconObjectDiagram);
    EXPECT_EQ(docs->RowItem(0)->Flags & 0x12, 0x12);

    // A new category under a collapsed category expands it; the next one lands in name order.
    NewCategory("zeta");
    NewCategory("Model");
    DVBchGroupListBox* tree = mgr->GetTree();
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-Model", "-zeta"}));
    EXPECT_EQ(tree->RowItem(0)->Icon.GetId(), kIconCategoryOpen);
    EXPECT_TRUE(tree->RowItem(0)->Flags & DVHierListItem::kExpanded);
    EXPECT_TRUE(tree->RowItem(2)->Flags & DVHierListItem::kLastChild);
    EXPECT_FALSE(tree->RowItem(1)->Flags & DVHierListItem::kLastChild);
    tree->ToggleRow(0);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>"}));
    EXPECT_EQ(tree->RowItem(0)->Icon.GetId(), kIconCategory);
    // Expanding a category without sub-categories marks it expanded with its open icon.
    tree->ToggleRow(0);
    tree->ToggleRow(1);
    EXPECT_EQ(tree->Count(), 3);
    EXPECT_EQ(tree->RowItem(1)->Icon.GetId(), kIconCategoryOpen);

    // Selecting a category refills the document list: Model has none.
    SelectRow(1);
    EXPECT_EQ(docs->Count(), 0);
    SelectRow(0);
    EXPECT_EQ(docs->Count(), 3);

    Choose(kCheckInItemTag);
    EXPECT_EQ(Rows(tree)[0], "Top Level Category");
}

// Every question that names something takes a name of at most 255 bytes: a longer answer is
// refused with what the name is for and asked again, showing that answer to be shortened, and
// nothing is made or renamed with it cut.
TEST_F(BchAppTest, ANameLongerThanItsFieldIsRefusedAndAskedAgain)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    DVBchGroupListBox* tree = mgr->GetTree();
    DVBchDocListBox* docs = mgr->GetDocList();
    const std::string tooLong(300, 'n');
    const std::string full(255, 'f');   // exactly what the field holds: taken whole
    NewDiagram(kNewClassDiagramItemTag, "Ledger");
    const Texts sampleDocs = Rows(docs);
    ASSERT_EQ(sampleDocs, Texts{"Ledger"});
    const struct {
        int16_t tag;
        bool docsFocused;
        const char* prompt;
        const char* nameFor;
    } prompts[] = {
        {kNewCategoryItemTag, false, "Name:", "a category name"},
        {kNewClassDiagramItemTag, false, "Name:", "a class diagram name"},
        {kNewObjectDiagramItemTag, false, "Name:", "an object diagram name"},
        {kRenameItemTag, false, "New name:", "a category name"},
        {kRenameItemTag, true, "New name:", "a class diagram name"},   // "Ledger"
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(std::to_string(p.tag) + (p.docsFocused ? " documents" : " tree"));
        SelectRow(0);
        if (p.docsFocused) {
            docs->ClickRow(0);
            FocusDocs();
            ASSERT_EQ(docs->SelectedCount(), 1) << ::testing::PrintToString(Rows(docs));
        }
        xvtp_clear_questions();
        responder.PushText(tooLong);
        responder.PushButton(RESP_DEFAULT);   // the note
        responder.PushCancel();               // asked again: Cancel
        Choose(p.tag);
        ASSERT_EQ(Questions(), (Texts{p.prompt,
                                      "The name is too long: it has 300 bytes, and " + std::string(p.nameFor) +
                                          " holds at most 255.",
                                      p.prompt}));
        EXPECT_EQ(xvtp_questions()[2].default_text, tooLong) << "asked again with what was typed";
        EXPECT_EQ(responder.Remaining(), 0u);
        tree->Invalidate(nullptr);
        EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>"}));
        EXPECT_EQ(Rows(docs), sampleDocs);
    }

    // Asked again, a name that fits is taken.
    responder.PushText(tooLong);
    responder.PushButton(RESP_DEFAULT);
    responder.PushText(full);
    SelectRow(0);
    Choose(kNewCategoryItemTag);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-" + full}));
}

// A name that draws no character, asked for a new category or for the category's new name, is an
// empty answer: nothing is made or renamed; blank lines around a name are not part of it, nor a
// direction override in it, which a note tells.
TEST_F(BchAppTest, ANameThatDrawsNothingMakesAndRenamesNothing)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    DVBchGroupListBox* tree = mgr->GetTree();
    for (int16_t tag : {kNewCategoryItemTag, kRenameItemTag})
        for (const char* blank : kNamesThatDrawNothing) {
            SCOPED_TRACE(testing::Message() << tag << " \"" << blank << "\"");
            responder.PushText(blank);
            SelectRow(0);
            Choose(tag);
            EXPECT_EQ(responder.Remaining(), 0u);
            tree->Invalidate(nullptr);
            EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>"}));
        }
    responder.PushText("\nVa\xE2\x80\xAEult\n\n");
    SelectRow(0);
    xvtp_clear_questions();
    Choose(kRenameItemTag);
    tree->Invalidate(nullptr);
    EXPECT_EQ(Rows(tree), (Texts{"Vault <anna>"}));
    ASSERT_EQ(xvtp_questions().size(), 2u);
    EXPECT_EQ(xvtp_questions()[1].text.rfind("The name is stored as \"Vault\", without 1 character", 0), 0u)
        << xvtp_questions()[1].text;
}

TEST_F(BchAppTest, DeleteRefusesTopLevelMovesTheLastMarkAndStopsAtCancel)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    DVBchGroupListBox* tree = mgr->GetTree();
    Choose(kDeleteItemTag);
    EXPECT_EQ(Questions(), Texts{"Deletion of top level item not allowed."});
    xvtp_clear_questions();

    for (const char* n : {"a", "b", "c"})
        NewCategory(n);
    // Each category is checked out on its own.
    SelectRow(2);   // b: give it a child, then collapse it
    Choose(kCheckOutItemTag);
    NewCategory("b1");
    tree->ToggleRow(2);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-a", "-b <anna>", "-c"}));
    // Cancelling the deletion of a collapsed category leaves it expanded with its branch.
    responder.PushButton(RESP_DEFAULT);
    SelectRow(2);
    Choose(kDeleteItemTag);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-a", "-b <anna>", "--b1", "-c"}));
    // Deleting the last child moves the last-sibling mark and selects the row above.
    responder.PushButton(RESP_2);
    SelectRow(4);
    Choose(kCheckOutItemTag);
    Choose(kDeleteItemTag);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-a", "-b <anna>", "--b1"}));
    EXPECT_TRUE(tree->RowItem(2)->Flags & DVHierListItem::kLastChild);
    EXPECT_TRUE(tree->RowItem(3)->IsSelected());

    // Several documents: a cancel stops the deletion there.
    SelectRow(0);
    for (const char* n : {"d1", "d2", "d3"})
        NewDiagram(kNewClassDiagramItemTag, n);
    FocusDocs();
    Choose(kSelectAllItemTag);
    EXPECT_EQ(mgr->GetDocList()->SelectedCount(), 3);
    responder.PushButton(RESP_2);
    responder.PushButton(RESP_DEFAULT);
    Choose(kDeleteItemTag);
    EXPECT_EQ(Rows(mgr->GetDocList()), (Texts{"d2", "d3"}));
}

TEST_F(BchAppTest, RenameTabExpandBranchAndReindex)
{
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    DVBchGroupListBox* tree = mgr->GetTree();
    NewCategory("Inner");
    SelectRow(1);
    Choose(kCheckOutItemTag);
    NewCategory("Deep");
    SelectRow(0);
    tree->ToggleRow(0);   // collapsed: Expand Branch opens every level
    Choose(kExpandBranchItemTag);
    EXPECT_EQ(Rows(tree), (Texts{"Top Level Category <anna>", "-Inner <anna>", "--Deep"}));

    responder.PushText("Bank\nModel");
    Choose(kRenameItemTag);
    tree->Invalidate(nullptr);
    EXPECT_EQ(Rows(tree)[0], "Bank Model <anna>");   // line feeds shown as blanks
    // A name held otherwise than the rule of names makes it (by an older program) shows as the
    // rule makes it.
    auto* group = dynamic_cast<DVDocGrpRecData*>(tree->RecordAt(0));
    ASSERT_NE(group, nullptr);
    group->GrpName = "Bank\xE2\x80\xAE\nModel\n";
    EXPECT_EQ(Rows(tree)[0], "Bank Model <anna>");

    // Tab moves the focus between the lists.
    EXPECT_TRUE(tree->HasFocus);
    xvtp_key(tree->GetWindow(), '\t');
    xvtp_run_pending();
    EXPECT_TRUE(mgr->GetDocList()->HasFocus);
    EXPECT_FALSE(tree->HasFocus);
    xvtp_key(mgr->GetDocList()->GetWindow(), '\t');
    xvtp_run_pending();
    EXPECT_TRUE(tree->HasFocus);

    // Reindex: Cancel does nothing; Reindex dumps, repairs and dumps again.
    std::string before = console.Text();
    responder.PushButton(RESP_DEFAULT);
    Choose(kExpandBranchItemTag, true, true);
    EXPECT_EQ(console.Text(), before);
    responder.PushButton(RESP_2);
    Choose(kExpandBranchItemTag, true, true);
    std::string out = console.Text().substr(before.size());
    EXPECT_NE(out.find("Btrees before reindexing...\n"), std::string::npos);
    EXPECT_NE(out.find("Now reindexing the database...\n"), std::string::npos);
    EXPECT_NE(out.find("Btrees after reindexing...\n"), std::string::npos);
}

// The b-tree file damaged beside whole records, met where the data source opens at start-up (its
// table) and where the project's connection opens later (roots of the trees the data source itself
// does not read): each refusal asks whether to rebuild it, and the user who answers Reindex has it
// made anew from the records, is told what was done, and works on in the project's manager. The
// store file keeps its bytes, and a file that no record names is moved aside, as the note says.
TEST_F(BchAppTest, ADamagedBTreeFileIsRebuiltFromTheRecordsWhereItsRefusalIsTold)
{
    const std::string db = appDir + "/db/sampledb", bt = db + "/datasrc.bt";
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(db))
        if (e.path().filename().string().rfind("doc", 0) == 0)
            files[e.path().string()] = TempDir::Slurp(e.path().string());
    ASSERT_FALSE(files.empty());
    const std::string stray = "/doc00000.099";
    TempDir::Spit(db + stray, "no record names this");
    struct Case {
        const char* where;
        size_t from, to;
        bool atStart;
    } cases[] = {{"at start-up", 0, 120, true}, {"when the project opens", 40, 120, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CaptureConsole console;
        xvtp_clear_questions();
        responder.PushButton(RESP_DEFAULT);   // Reindex
        const bool strayThere = access((db + stray).c_str(), F_OK) == 0;
        if (c.atStart) {
            ASSERT_FALSE(TempDir::Scramble(bt, c.from, c.to).empty());
        }
        Start();
        if (!c.atStart) {
            ASSERT_FALSE(TempDir::Scramble(bt, c.from, c.to).empty());
        }
        DVBchPrjMgrWin* mgr = OpenSample();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(Rows(mgr->GetTree()), Texts{"Top Level Category"});

        const std::vector<XvtQuestion>& asked = xvtp_questions();
        ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(Questions());
        EXPECT_EQ(asked[0].kind, XvtAskKind::Ask);
        EXPECT_EQ(asked[0].text.rfind("The b-tree file " + bt + " is damaged: ", 0), 0u) << asked[0].text;
        EXPECT_NE(asked[0].text.find("Reindex the data source now?"), std::string::npos) << asked[0].text;
        EXPECT_EQ(asked[0].buttons[0], "Reindex");
        EXPECT_EQ(asked[0].buttons[1], "Cancel");
        EXPECT_EQ(asked[1].kind, XvtAskKind::Note);
        EXPECT_EQ(asked[1].text.rfind("The data source was reindexed: the b-tree file " + bt + " was rebuilt from its ", 0),
                  0u)
            << asked[1].text;
        EXPECT_NE(console.Text().find("Reindexed the data source: the b-tree file " + bt + " was rebuilt from "),
                  std::string::npos)
            << console.Text();
        const std::string movedAside = "1 file that no record names was moved to " + db + "/unrecorded.";
        EXPECT_EQ(asked[1].text.find(movedAside) != std::string::npos, strayThere) << asked[1].text;
        EXPECT_EQ(TempDir::Slurp(db + "/unrecorded" + stray), "no record names this");
        for (const auto& [path, bytes] : files)
            EXPECT_TRUE(TempDir::Slurp(path) == bytes) << path;
        xvtp_app_shutdown();
    }
}

// The team's data source is shared through a group; a colleague's account has the project open
// with a sub-category shown and selected, and then the group's write permission on the data source
// is taken away. Expand Branch cannot read the categories any more: it says why in a box and
// leaves the tree as it was, the sub-category still selected, instead of showing the category
// without its sub-categories or going back to the top category.
TEST_F(BchAppTest, ExpandBranchOnADataSourceThisAccountCanNoLongerWriteSaysWhyAndKeepsTheTree)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    ASSERT_NO_FATAL_FAILURE(ShareWithTheTeam());

    int shown[2], revoked[2];
    ASSERT_EQ(pipe(shown), 0);
    ASSERT_EQ(pipe(revoked), 0);
    const pid_t pid = otheruser::Start([&] {
        close(shown[0]);
        close(revoked[1]);
        auto tell = [&](const std::string& text) {
            return write(shown[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        };
        auto join = [](const Texts& texts) {
            std::string all;
            for (const std::string& t : texts)
                all += t + "|";
            return all;
        };
        Start();
        DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
        if (mgr == nullptr)
            return 1;
        // The tree's rows, the selected ones marked with '*'.
        auto tree = [&] {
            Texts rows = Rows(mgr->GetTree());
            for (int k = 0; k < static_cast<int>(rows.size()); ++k)
                if (mgr->GetTree()->RowItem(k)->IsSelected())
                    rows[static_cast<size_t>(k)] = "*" + rows[static_cast<size_t>(k)];
            return join(rows);
        };
        NewCategory("Inner");
        SelectRow(1);
        xvtp_clear_questions();
        if (!tell(tree() + "\n"))
            return 2;
        char c;
        if (read(revoked[0], &c, 1) != 1)
            return 3;
        Choose(kExpandBranchItemTag);
        if (!tell(tree() + "\n" + join(Questions()) + "\n"))
            return 4;
        // The top category, open, selected and expanded again.
        SelectRow(0);
        xvtp_clear_questions();
        Choose(kExpandBranchItemTag);
        return tell(tree() + "\n" + join(Questions()) + "\n") ? 0 : 5;
    });
    close(shown[1]);
    close(revoked[0]);
    auto readLine = [&] {
        std::string line;
        char c;
        while (read(shown[0], &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    };
    const std::string before = readLine();
    // The data source's files stay readable by the team, no longer writable.
    for (const auto& e : std::filesystem::directory_iterator(appDir + "/db/sampledb")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(chmod(e.path().c_str(), 0644), 0) << e.path();
        }
    }
    EXPECT_EQ(write(revoked[1], "x", 1), 1);
    close(revoked[1]);
    const std::string after = readLine();
    const std::string boxes = readLine();
    const std::string afterTop = readLine();
    const std::string boxesTop = readLine();
    close(shown[0]);
    EXPECT_EQ(otheruser::Wait(pid), 0);

    EXPECT_EQ(before, "Top Level Category <anna>|*-Inner|");
    EXPECT_EQ(after, before) << "the tree and its selection as they were";
    EXPECT_EQ(boxes,
              "Cannot show the categories in \"Inner\": the data source could not be opened for "
              "reading and writing. This account may no longer be allowed to write to it.|");
    EXPECT_EQ(afterTop, "*Top Level Category <anna>|-Inner|");
    EXPECT_EQ(boxesTop,
              "Cannot show the categories in \"Top Level Category\": the data source could not be opened for "
              "reading and writing. This account may no longer be allowed to write to it.|");
}

// New, Delete and Rename on a category that this account has checked out, once the data source
// may no longer be written by it: the check-out cannot be confirmed, so nothing is done, and the
// box says why, naming the category, instead of asking to check out a category without a name.
TEST_F(BchAppTest, ActionsOnADataSourceThisAccountCanNoLongerWriteSayWhyNotThatTheCategoryIsNotCheckedOut)
{
    if (!otheruser::CanSwitch())
        GTEST_SKIP() << "needs root to act as a second account";
    ASSERT_NO_FATAL_FAILURE(ShareWithTheTeam());

    struct Action {
        const char* name;
        bool docsFocused;
        int16_t tag;
    };
    const std::vector<Action> actions = {
        {"Delete in the tree", false, kDeleteItemTag},
        {"Rename in the tree", false, kRenameItemTag},
        {"New Class Diagram", false, kNewClassDiagramItemTag},
        {"New Object Diagram", false, kNewObjectDiagramItemTag},
        {"New Category", false, kNewCategoryItemTag},
        {"Delete in the document list", true, kDeleteItemTag},
        {"Rename in the document list", true, kRenameItemTag},
    };
    int shown[2], revoked[2];
    ASSERT_EQ(pipe(shown), 0);
    ASSERT_EQ(pipe(revoked), 0);
    const pid_t pid = otheruser::Start([&] {
        close(shown[0]);
        close(revoked[1]);
        auto tell = [&](const std::string& text) {
            const std::string line = text + "\n";
            return write(shown[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        };
        CaptureConsole console;
        Start();
        DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
        if (mgr == nullptr)
            return 1;
        NewCategory("Inner");
        SelectRow(1);
        Choose(kCheckOutItemTag);
        NewDiagram(kNewClassDiagramItemTag, "Kept");
        SelectRow(1);
        // What the user sees: the tree, the documents, and the category's own row.
        auto lists = [&] {
            std::string all;
            for (const std::string& t : Rows(mgr->GetTree()))
                all += t + "|";
            all += " ";
            for (const std::string& t : Rows(mgr->GetDocList()))
                all += t + "|";
            return all;
        };
        if (!tell(lists()))
            return 2;
        char c;
        if (read(revoked[0], &c, 1) != 1)
            return 3;
        for (const Action& a : actions) {
            // The focus moves as Tab moves it: the selection stays, and no list is read again.
            xvtp_focus((a.docsFocused ? static_cast<DVBchPrjTreeListBox*>(mgr->GetDocList())
                                      : static_cast<DVBchPrjTreeListBox*>(mgr->GetTree()))
                           ->GetWindow());
            xvtp_run_pending();
            xvtp_clear_questions();
            const size_t before = console.Text().size();
            Choose(a.tag);
            std::string boxes;
            for (const std::string& q : Questions())
                boxes += q + "|";
            const std::string said = console.Text().substr(before);
            const bool askedToCheckOut = said.find("Please check out category") != std::string::npos;
            if (!tell(std::string(a.name) + ": " + boxes + (askedToCheckOut ? " and asked to check out" : "")))
                return 4;
        }
        return tell(lists()) ? 0 : 5;
    });
    close(shown[1]);
    close(revoked[0]);
    auto readLine = [&] {
        std::string line;
        char c;
        while (read(shown[0], &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    };
    const std::string before = readLine();
    for (const auto& e : std::filesystem::directory_iterator(appDir + "/db/sampledb")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(chmod(e.path().c_str(), 0644), 0) << e.path();
        }
    }
    EXPECT_EQ(write(revoked[1], "x", 1), 1);
    close(revoked[1]);
    for (const Action& a : actions)
        EXPECT_EQ(readLine(), std::string(a.name) +
                                  ": Cannot check whether category \"Inner\" is checked out: the data source could "
                                  "not be opened for reading and writing. This account may no longer be allowed to "
                                  "write to it.|");
    const std::string after = readLine();
    close(shown[0]);
    EXPECT_EQ(otheruser::Wait(pid), 0);
    EXPECT_EQ(before, "Top Level Category <anna>|-Inner <anna>| Kept|");
    EXPECT_EQ(after, before) << "nothing done, every row as it was";
}

}  // namespace

namespace {

// Another user's program, started by the test below in a process of its own over the same program
// directory: bob checks the category out, deletes the diagram that BRENIK_DELETED_DOCUMENT names
// and checks the category in again.
TEST_F(BchAppTest, DeletingUserChild)
{
    const char* prog = getenv("BRENIK_DELETING_USER_DIR");
    const char* name = getenv("BRENIK_DELETED_DOCUMENT");
    if (prog == nullptr || name == nullptr)
        GTEST_SKIP() << "started by ADocumentDeletedByAnotherUserLeavesTheListWhenTheBoxSaysSo";
    appDir = prog;
    setenv("USER", "bob", 1);
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    ASSERT_NE(mgr, nullptr);
    const Texts before = Rows(mgr->GetDocList());
    const auto at = std::find(before.begin(), before.end(), name);
    ASSERT_NE(at, before.end()) << name;
    mgr->GetDocList()->ClickRow(static_cast<int>(at - before.begin()));
    FocusDocs();
    responder.PushButton(RESP_2);   // Delete
    Choose(kDeleteItemTag);
    EXPECT_EQ(Rows(mgr->GetDocList()).size(), before.size() - 1);
    SelectRow(0);
    Choose(kCheckInItemTag);
}

// Diagrams that another user deleted while this user's list still showed them: opening one (from
// the menu, or with a double click on its row) says so in a box, and then its row leaves the
// document list; the category stays selected and the other rows stay as they were.
TEST_F(BchAppTest, ADocumentDeletedByAnotherUserLeavesTheListWhenTheBoxSaysSo)
{
    if (getenv("BRENIK_DELETING_USER_DIR") != nullptr)
        GTEST_SKIP();
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    ASSERT_NE(mgr, nullptr);
    for (const char* n : {"d1", "d2"})
        NewDiagram(kNewClassDiagramItemTag, n);
    SelectRow(0);
    Choose(kCheckInItemTag);
    DVBchDocListBox* docs = mgr->GetDocList();
    ASSERT_EQ(Rows(docs), (Texts{"d1", "d2"}));
    auto deleteElsewhere = [&](const char* name) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("BRENIK_DELETING_USER_DIR", appDir.c_str(), 1);
            setenv("BRENIK_DELETED_DOCUMENT", name, 1);
            execl("/proc/self/exe", "test_bch", "--gtest_filter=BchAppTest.DeletingUserChild", nullptr);
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    struct Case {
        const char* name;
        std::function<void()> open;   // the user's way of opening the first row
        Texts after;
    } cases[] = {
        {"d1", [&] { Choose(kOpenDocItemTag); }, Texts{"d2"}},
        {"d2",
         [&] {
             xvtp_mouse(docs->GetWindow(), E_MOUSE_DBL, 10, 4);
             xvtp_run_pending();
         },
         Texts{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(deleteElsewhere(c.name));
        ASSERT_EQ(Rows(docs).front(), c.name) << "the list as read before the deletion";
        docs->ClickRow(0);
        FocusDocs();
        xvtp_clear_questions();
        c.open();
        EXPECT_EQ(Questions(), Texts{std::string("Document \"") + c.name + "\" was deleted by another user."});
        EXPECT_EQ(Rows(docs), c.after);
        EXPECT_TRUE(mgr->GetTree()->RowItem(0)->IsSelected());
    }
}

}  // namespace

namespace {

// A diagram of the project that belongs to its category's set of files (its record names the
// category), so that a save of the category saves it with the store.
class GroupedDiagDoc : public TestDiagDoc {
public:
    GroupedDiagDoc(const RefCntObj& record, const RefCntObj& prj) : TestDiagDoc(record, prj), record_(record) {}
    RefCntObj GetDocRecord() override { return record_; }

private:
    RefCntObj record_;
};

// Another user's program, started by the test below in a process of its own over the same program
// directory: bob checks the category out, changes a diagram and the store and checks the category
// in; his program is killed once the save's journal is in place and its files are renamed, before
// the journal is removed.
TEST_F(BchAppTest, CutCheckInChild)
{
    const char* prog = getenv("BRENIK_CUT_CHECKIN_DIR");
    if (prog == nullptr)
        GTEST_SKIP() << "started by ACategoryWhoseSaveAKillCutShortOffersCheckOutWhichCompletesIt";
    appDir = prog;
    setenv("USER", "bob", 1);
    Start();
    ASSERT_NE(OpenSampleCheckedOut(), nullptr);
    DVBchPrj* prj = Prj();
    RefCntObj store;
    DVDocRecCol docs;
    ASSERT_EQ(prj->Begin(), 0);
    EXPECT_EQ(prj->GetDocs(docs, kSampleCategoryId), 0);
    prj->End();
    docs.BuildIndex();
    ASSERT_EQ(prj->Begin(), 0);
    prj->OpenLclDB(store, prj->GetObj(kSampleCategoryId, kObjTypeDocGrp));
    prj->End();
    auto* db = dynamic_cast<DVLclDBData*>(store.Get());
    ASSERT_NE(db, nullptr);
    ASSERT_GT(docs.Count(), 0);
    FILE_SPEC spec;
    prj->RecordFileSpec(docs.At(0)->GetObjId(), &spec);
    auto* diagram = new GroupedDiagDoc(docs.RefAt(0), RefCntObj(prj));
    diagram->SetFileSpec(&spec);
    diagram->SetHasFileName(1);
    ASSERT_EQ(GetDVApp()->ShowDocument(diagram), diagram);
    docs.Clear();
    diagram->SetChangeCount(1);
    db->SetChangeCount(1);
    IoSeamReset();
    IoSeamArm(kIoRemove, 1, kIoKillProcess);
    Choose(kCheckInItemTag);
    ADD_FAILURE() << "the Check In was not killed";
}

// This user added the diagram "The Bank" and checked the category in. Then bob's Check In of the
// category was killed among the renames of its save (as a kill at its first rename leaves it: the
// journal and the temporary files of the diagram and the store there), while this user's manager
// showed the category. Clicked again, the category shows checked out by bob, and Check Out is
// offered all the same: it takes the category over from bob's program, completes the save, both
// said on the console, and then says that bob has the category checked out, and is greyed, naming
// him, like Check In.
TEST_F(BchAppTest, ACategoryWhoseSaveAKillCutShortOffersCheckOutWhichCompletesIt)
{
    if (getenv("BRENIK_CUT_CHECKIN_DIR") != nullptr)
        GTEST_SKIP();
    CaptureConsole console;
    Start();
    DVBchPrjMgrWin* mgr = OpenSampleCheckedOut();
    ASSERT_NE(mgr, nullptr);
    NewDiagram(kNewClassDiagramItemTag, "The Bank");
    SelectRow(0);
    Choose(kCheckInItemTag);
    const std::string db = appDir + "/db/sampledb";
    const auto before = TempDir::Files(db);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("BRENIK_CUT_CHECKIN_DIR", appDir.c_str(), 1);
        execl("/proc/self/exe", "test_bch", "--gtest_filter=BchAppTest.CutCheckInChild", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "bob's Check In ended with " << status;
    char name[32];
    const std::string journal = db + "/" + MakeHexFileName("doc", kSampleCategoryId, name) + ".jnl";
    ASSERT_TRUE(PutBackBeforeItsRenames(journal, before));

    SelectRow(0);
    EXPECT_EQ(Rows(mgr->GetTree()), (Texts{"Top Level Category <bob>"}));
    auto title = [this](int16_t tag) {
        XvtMenuState s{};
        xvtp_menu_item(Win(), tag, &s);
        return s.text;
    };
    EXPECT_TRUE(Enabled(kCheckOutItemTag));
    EXPECT_EQ(title(kCheckOutItemTag), "Check ~Out");
    EXPECT_FALSE(Enabled(kCheckInItemTag));
    console.Clear();
    xvtp_clear_questions();
    Choose(kCheckOutItemTag);
    EXPECT_EQ(Questions(), (Texts{"Top Level Category already checked out by bob."}));
    const std::string said = console.Text();
    EXPECT_NE(said.find("Took over category \"Top Level Category\" from a program of " + AccountName(geteuid()) +
                        " that is gone (session "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Completed the interrupted save of category \"Top Level Category\": \"The Bank\", the category's "
                        "store.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(access(journal.c_str(), F_OK), 0) << "the save completed";
    for (const auto& [file, bytes] : TempDir::Files(db))
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file << " left";
    EXPECT_FALSE(Enabled(kCheckOutItemTag));
    EXPECT_EQ(title(kCheckOutItemTag), "Check ~Out (checked out by bob)");
    EXPECT_EQ(title(kCheckInItemTag), "Check ~In (checked out by bob)");
}

}  // namespace
