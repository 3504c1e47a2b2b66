// The group visitors: operations that check-out, check-in, save and revert of a document group
// apply, through the application (DVApp::ForEachDocument), to every open document of one document
// group of one project.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/dvstring.h"
#include "foundation/refcnt.h"
#include "framework/appldoc.h"

class DVDocument;

class DVGroupDocVisitor : public DVDocVisitor {
public:
    DVGroupDocVisitor(const DVString& dataSourceName, const RefCntObj& project, int32_t groupId)
        : dataSourceName_(dataSourceName), project_(project), groupId_(groupId)
    {
    }

protected:
    // The document belongs to the visitor's project and document group.
    bool Matches(DVDocument* doc);

    DVString dataSourceName_;
    RefCntObj project_;
    int32_t groupId_;
};

class DVSetReadOnlyVisitor : public DVGroupDocVisitor {
public:
    DVSetReadOnlyVisitor(const DVString& ds, const RefCntObj& prj, int32_t group, int flag)
        : DVGroupDocVisitor(ds, prj, group), flag_(flag)
    {
    }
    int Apply(DVDocument* doc) override;

private:
    int flag_;
};

// Saves each changed, writable document of the group, and keeps what it saved with its change
// count, so that a save of the group that fails later can mark them changed again.
class DVSaveGroupDocVisitor : public DVGroupDocVisitor {
public:
    using DVGroupDocVisitor::DVGroupDocVisitor;
    int Apply(DVDocument* doc) override;
    void MarkChangedAgain();

private:
    std::vector<std::pair<DVDocument*, int32_t>> saved_;
};

// Finds a writable document of the group whose changes are not saved.
class DVGroupChangesVisitor : public DVGroupDocVisitor {
public:
    using DVGroupDocVisitor::DVGroupDocVisitor;
    int Apply(DVDocument* doc) override;
    bool Found() const { return found_; }

private:
    bool found_ = false;
};

#define DV_DOC_VISITOR(Name)                                                      \
    class Name : public DVGroupDocVisitor {                                       \
    public:                                                                       \
        using DVGroupDocVisitor::DVGroupDocVisitor;                               \
        int Apply(DVDocument* doc) override;                                      \
    }

DV_DOC_VISITOR(DVFreeGroupDocVisitor);
DV_DOC_VISITOR(DVReloadGroupDocVisitor);
DV_DOC_VISITOR(DVClearGroupHistoryVisitor);
DV_DOC_VISITOR(DVCloseGroupDocVisitor);
// Gives each window of the group's documents its title again (after a rename of the group or of
// one of its documents: a diagram's title names both).
DV_DOC_VISITOR(DVRetitleGroupDocVisitor);

#undef DV_DOC_VISITOR
