// The document visitor: an operation that the application applies to each of its open documents in
// turn (DVApp::ForEachDocument). The project repository's group visitors are such operations.
#pragma once

class DVDocument;

class DVDocVisitor {
public:
    virtual ~DVDocVisitor() = default;

    // 1 to go on with the next document, 0 to stop.
    virtual int Apply(DVDocument* doc) = 0;
};
