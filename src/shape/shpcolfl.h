// DVCollectionChange: a pending change of which shapes a collection holds or in which order,
// attached to the collection as its Filter. While attached, every walk of the collection runs
// through the change's ForEach, which presents the collection as the change will leave it; Commit
// rewrites the collection's own list. The kinds of change derive from this base.
#pragma once

class DVShapeCollection;
class DVShapeFunctor;
class DVNode;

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
