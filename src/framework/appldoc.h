// The document visitors: operations that the application applies to every open document of one
// document group of one project (check-in, check-out, save and revert of a group).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/dvstring.h"
#include "foundation/refcnt.h"

class DVDocument;

class DVDocVisitor {
public:
    DVDocVisitor(const DVString& dataSourceName, const RefCntObj& project, int32_t groupId)
        : dataSourceName_(dataSourceName), project_(project), groupId_(groupId)
    {
    }
    virtual ~DVDocVisitor() = default;

    // 1 to go on with the next document, 0 to stop.
    virtual int Apply(DVDocument* doc) = 0;

protected:
    // The document belongs to the visitor's project and document group.
    bool Matches(DVDocument* doc);

    DVString dataSourceName_;
    RefCntObj project_;
    int32_t groupId_;
};

class DVSetReadOnlyVisitor : public DVDocVisitor {
public:
    DVSetReadOnlyVisitor(const DVString& ds, const RefCntObj& prj, int32_t group, int flag)
        : DVDocVisitor(ds, prj, group), flag_(flag)
    {
    }
    int Apply(DVDocument* doc) override;

private:
    int flag_;
};

// Saves each changed, writable document of the group, and keeps what it saved with its change
// count, so that a save of the group that fails later can mark them changed again.
class DVSaveGroupDocVisitor : public DVDocVisitor {
public:
    using DVDocVisitor::DVDocVisitor;
    int Apply(DVDocument* doc) override;
    void MarkChangedAgain();

private:
    std::vector<std::pair<DVDocument*, int32_t>> saved_;
};

// Finds a writable document of the group whose changes are not saved.
class DVGroupChangesVisitor : public DVDocVisitor {
public:
    using DVDocVisitor::DVDocVisitor;
    int Apply(DVDocument* doc) override;
    bool Found() const { return found_; }

private:
    bool found_ = false;
};

#define DV_DOC_VISITOR(Name)                                                      \
    class Name : public DVDocVisitor {                                            \
    public:                                                                       \
        using DVDocVisitor::DVDocVisitor;                                         \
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
