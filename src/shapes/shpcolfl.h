// DVCollectionChange: a pending change of which shapes a collection holds or in which order,
// attached to the collection as its Filter. While attached, every walk of the collection runs
// through the change's ForEach, which presents the collection as the change will leave it; Commit
// rewrites the collection's own list. The kinds of change derive from this base.
//
// DVCollectionChangeCommand carries one change on the single-level history. As with attribute
// changes, the shapes a change concerns are the collection's marked shapes, from Start until the
// command leaves the history.
#pragma once

#include <cstdint>

#include "framework/command.h"
#include "framework/geometry.h"

class DVShapeCollection;
class DVShapeFunctor;
class DVNode;
class DVWindow;

class DVCollectionChange {
public:
    explicit DVCollectionChange(DVShapeCollection* collection) : Collection(collection) {}
    virtual ~DVCollectionChange() = default;
    virtual const char* GetName() { return "Collection Change"; }
    virtual void Prepare() {}
    // The collection's own list (with a node: that node's edges).
    virtual void ForEach(DVShapeFunctor& functor, DVNode* node);
    virtual void ForEachMarked(DVShapeFunctor& functor, DVNode* node);
    virtual void ForEachUnmarked(DVShapeFunctor& functor, DVNode* node);
    virtual void Commit() {}

    DVShapeCollection* Collection;
};

// The marked shapes (the selection with everything connected to it) vanish; Commit deletes them.
class DVClearChange : public DVCollectionChange {
public:
    using DVCollectionChange::DVCollectionChange;
    const char* GetName() override { return "Clear"; }
    void Prepare() override;
    void ForEach(DVShapeFunctor& functor, DVNode* node) override;
    void Commit() override;
};

// The marked shapes are drawn last; Commit moves them to the end of the list, in order.
class DVBringToFrontChange : public DVCollectionChange {
public:
    using DVCollectionChange::DVCollectionChange;
    const char* GetName() override { return "Bring to Front"; }
    void Prepare() override;
    void ForEach(DVShapeFunctor& functor, DVNode* node) override;
    void Commit() override;
};

// The marked shapes are drawn first; Commit moves the others to the end of the list, in order.
class DVSendToBackChange : public DVCollectionChange {
public:
    using DVCollectionChange::DVCollectionChange;
    const char* GetName() override { return "Send to Back"; }
    void Prepare() override;
    void ForEach(DVShapeFunctor& functor, DVNode* node) override;
    void Commit() override;
};

// The pasted shapes are shown after the collection's own; Commit appends them. The change owns
// the pasted collection and deletes whatever is still in it.
class DVPasteChange : public DVCollectionChange {
public:
    DVPasteChange(DVShapeCollection* collection, DVShapeCollection* pasted, DVWindow* window);
    ~DVPasteChange() override;
    const char* GetName() override { return "Paste"; }
    void ForEach(DVShapeFunctor& functor, DVNode* node) override;
    void Commit() override;

    DVShapeCollection* Pasted;
};

class DVCollectionChangeCommand : public DVCommand {
public:
    // The command owns the change from here on.
    DVCollectionChangeCommand(DVShapeCollection* collection, DVCollectionChange* change);
    ~DVCollectionChangeCommand() override;

    const char* GetName() override;
    void Start() override;
    void DoIt() override;
    void UndoIt() override;
    void CommitDone() override;

    DVShapeCollection* Collection;
    DVCollectionChange* Change;
    DVWRect OldArea;
    DVWRect NewArea;
    uint8_t NewAreaKnown = 0;

private:
    void ShowChange(DVCollectionChange* value);
};
