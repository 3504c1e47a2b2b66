// DVDbDrawDoc: a draw document that belongs to a project of a data source. Its file is the
// document file of a document record, its model objects live in the local object store of its
// document group (category), and it may be edited only while that group is checked out by the
// user (the project sets the read-only flag). It adds the project commands of the View and
// Project menus: Parent, Defining Instance(s), Check Out, Check In and Project Manager.
//
// Three shared handles keep what the document stands on alive while it exists: the project data,
// the group's local object store (empty until the project attaches it) and the document's record.
#pragma once

#include <cstdint>

#include "drawing/drawdoc.h"
#include "foundation/dvstring.h"
#include "foundation/refcnt.h"

class DVPrjData;
class DVDocRecData;

// Project commands the database-bound document answers.
enum : int16_t {
    kParentTag = 20124,
    kDefiningInstancesTag = 20125,
    kCheckOutTag = 20150,
    kCheckInTag = 20151,
    kProjectManagerTag = 20155,
};

class DVDbDrawDoc : public DVDrawDoc {
public:
    RefCntObj PrjData;
    RefCntObj LclDB;
    RefCntObj DocRecord;

    DVDbDrawDoc(const RefCntObj& prjData, const RefCntObj& docRecord);
    ~DVDbDrawDoc() override;

    // ---- project queries
    int IsProjectDocument() override { return 1; }
    RefCntObj GetPrjData() override { return PrjData; }
    // The group record of the document (the group visitors of the application read it as such);
    // the record itself is GetDocRecord.
    RefCntObj GetDocGroup() override;
    RefCntObj GetDocRecord() override { return DocRecord; }
    int UsesLclDB() override { return 1; }
    void SetLclDB(const RefCntObj& lcl) override { LclDB = lcl; }
    RefCntObj GetLclDB() override { return LclDB; }
    // Its project's data source as opened is still in place (DVPrjData::InPlace).
    bool DataSourceInPlace() override;

    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    // `Diagram "<name>" of category "<category>"`.
    std::string SavedWhat() override;

    // The name of the document's group as the titles show it (QuotedName, whole); empty without
    // project data, record or group record.
    void GetGroupName(DVString& result);
    // "<category> : <diagram>", the diagram's title, both names as QuotedName shows them whole.
    std::string ShownTitle();
    DVPrjData* GetProject() const;
    DVDocRecData* GetRecord() const;
    // The record's group id, 0 without a record.
    int32_t GetGroupId() const;

private:
    void ShowDefiningInstances();
};
