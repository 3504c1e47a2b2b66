// The document tests' application: a headless application (appl_fixture.h) whose documents are
// kept in a scratch folder, with File New of the tests' own Note documents through the menu.
#pragma once

#include <sys/stat.h>

#include <string>

#include "appl_fixture.h"

class DocumentTest : public ApplTest {
protected:
    void SetUp() override
    {
        ApplTest::SetUp();
        docs = dir.File("docs");
        mkdir(docs.c_str(), 0755);
    }

    // File New through the menu, choosing "Note" in the "New" list.
    NoteDoc* NewNote()
    {
        actions.push_back([](WINDOW dlg) {
            WINDOW list = xvt_win_get_ctl(dlg, 3);
            char buf[64];
            for (int i = 0; i < xvt_list_count_all(list); ++i)
                if (std::string(xvt_list_get_elt(list, i, buf, sizeof buf)) == "Note")
                    xvtp_list_click(list, i);
            xvtp_click(xvt_win_get_ctl(dlg, 1));
        });
        size_t before = Notes().size();
        EXPECT_TRUE(xvtp_choose(task, kNewItemTag));
        EXPECT_EQ(Notes().size(), before + 1);
        return Notes().empty() ? nullptr : Notes().front();
    }
    bool Choose(NoteDoc* doc, MENU_TAG tag) { return xvtp_choose(doc->GetDocWindow()->GetWindow(), tag); }
    std::string Path(const char* name) const { return docs + "/" + name; }

    std::string docs;
};
