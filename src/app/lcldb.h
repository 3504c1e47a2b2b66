// DVLclDBData: the local store of a project's document group, through which the documents of the
// group save, revert and close together. The project repository supplies the store; the framework
// only reaches it through a grouped document's GetLclDB handle.
#pragma once

#include "app/document.h"
#include "gnrl/refcnt.h"

class DVLclDBData : public DVDocument, public DVRefCntData {
public:
    // The document group's name, or "Unknown" when the store holds no group record.
    const char* GetName() override = 0;
    // Saves every changed, writable open document of the group and then the store, in one
    // transaction, showing its own messages. Answers 0 when everything was saved, nonzero when the
    // group could not be reserved or a save failed (the pending code is cleared either way).
    virtual int SaveGroup() = 0;
    // Rereads the store and every open document of the group; on failure closes their windows.
    virtual void RevertGroup() = 0;
};
