// The class diagram and object diagram documents of a category, as far as the project needs them
// now: a document of the project bound to its Doc record, using its group's local store, whose
// file holds the stream header with the type's long name (an empty drawing) and which shows an
// empty window. The diagram editor gives them their drawings.
#pragma once

#include "app/document.h"
#include "gnrl/error.h"
#include "gnrl/refcnt.h"

class DVBchDiagDoc : public DVFileDocument {
public:
    DVBchDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord);

    DVTopLevelWindow* MakeWindow() override;
    int UsesLclDB() override { return 1; }
    void SetLclDB(const RefCntObj& lcl) override { lcl_ = lcl; }
    RefCntObj GetLclDB() override { return lcl_; }
    RefCntObj GetPrjData() override { return prj_; }
    RefCntObj GetDocGroup() override;
    int IsProjectDocument() override { return 1; }
    int32_t ReadData() override { return ReadFile(&FileSpec); }
    int32_t WriteData() override { return WriteFile(&FileSpec); }
    int32_t FreeData() override { return gError.GetCode(); }
    // Nothing follows the header yet.
    int32_t ReadContents(DVStream&) override { return gError.GetCode(); }
    int32_t WriteContents(DVStream&) override { return gError.GetCode(); }

    const RefCntObj& GetDocRecord() const { return record_; }

private:
    RefCntObj prj_;
    RefCntObj record_;
    RefCntObj lcl_;
};

class DVBchClsDiagDoc : public DVBchDiagDoc {
public:
    DVBchClsDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord) : DVBchDiagDoc(prjData, docRecord) {}
    const char* GetDocType() override { return "Booch Class Diagram"; }
};

class DVBchObjDiagDoc : public DVBchDiagDoc {
public:
    DVBchObjDiagDoc(const RefCntObj& prjData, const RefCntObj& docRecord) : DVBchDiagDoc(prjData, docRecord) {}
    const char* GetDocType() override { return "Booch Object Diagram"; }
};
