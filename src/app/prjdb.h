// What the framework knows of a project of a data source: the project-data object that project
// documents name, and the window registered as its client. The project repository supplies the
// objects; the framework only compares, raises and asks them for the project's main document.
#pragma once

#include "app/indcol.h"
#include "gnrl/dvstring.h"
#include "gnrl/refcnt.h"
#include "platform/toolkit/toolkit.h"

class DVDocument;

class DVPrjClient {
public:
    virtual ~DVPrjClient() = default;
    // Brings the client's window to the front.
    virtual void RaiseClient() = 0;
    virtual DVDocument* GetClientDoc() = 0;
};

class DVPrjData : public DVRefCntData {
public:
    // True when the data-source name and the project record denote this project.
    virtual bool IsSamePrj(const DVString& dataSourceName, const RefCntObj& project) = 0;
    // A new, not yet read main document of the project (owned by the caller); self is the
    // handle through which the caller holds this object.
    virtual DVDocument* CreatePrjMgrDoc(const RefCntObj& self) = 0;

    DVPrjClient* GetClient() const { return client_; }
    void SetClient(DVPrjClient* client) { client_ = client; }

private:
    DVPrjClient* client_ = nullptr;
};

// The project records of a data source, as the project list shows them: each item holds a handle
// to one record.
class DVPrjRecCol : public DVRefCntObjCol {
public:
    DVPrjRecCol() = default;
    // Releases every record it holds.
    ~DVPrjRecCol() override;
    // Takes a new handle to record at the end.
    int32_t AppendRecord(const RefCntObj& record);
    // A new string list of every record's name in collection order (the caller destroys it); null
    // when it cannot be made.
    SLIST MakeNameList();
    // The name of a record of the collection; the repository's records answer their PrjName.
    virtual const char* NameOf(DVRefCntData* record);
};
