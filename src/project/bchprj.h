// DVBchPrj: the project of the Booch method, a project-data object with the method's two document
// types and, per category, the source directory that code generation writes into. DVBchORSAPrj is
// the form the application opens: the project bound to the ORSA project database.
//
// Source directories live in the user's configuration, in the section named after the data
// source, as the string list SrcDirs of entries "%08lX %s": the category's ObjId in eight
// upper-case hexadecimal digits, one blank, the directory. Entries and directories of any length
// are stored whole.
#pragma once

#include <cstdint>

#include "foundation/dvstring.h"
#include "repository/orsaprj.h"
#include "repository/prjdb.h"

enum : int16_t {
    kDocTypeClassDiagram = 30056,
    kDocTypeObjectDiagram = 30057,
};
enum : int16_t { kGrpTypeCategory = 30054 };

// Makes the document of a diagram record of one of the two document types (DVBchPrj::CreateDoc):
// the Booch diagrams, a subsystem built on the project, fill it in at the product's start-up
// (SetBchDiagramMaker, which answers the maker it replaces). Without it no diagram opens, and the
// console says that the hook is empty.
using DVBchDiagramMaker = DVDocument* (*)(int16_t docType, const RefCntObj& prjData, const RefCntObj& docRecord);
DVBchDiagramMaker SetBchDiagramMaker(DVBchDiagramMaker make);

class DVBchPrj : public DVPrjData {
public:
    DVBchPrj(DVDataSource* dataSource, const RefCntObj& project);

    // ---- document types
    void ShowParent(int32_t groupId) override;
    const char* GetDocTypeName(int16_t docType) override;
    const char* GetDocTypeLongName(int16_t docType) override;
    int16_t GetDocTypeByName(const char* name) override;
    DVDocument* CreateDoc(const RefCntObj& docRecord, const RefCntObj& prjData) override;
    DVDocument* CreatePrjMgrDoc(const RefCntObj& self) override;

    // The hook after a record was deleted: a Doc's or a DocGrp's file goes with it.
    virtual int32_t OnObjDeleted(const RefCntObj& record);

    // ---- source directories
    DVString GetSrcDir(int32_t groupId);
    // Stores dir for the category; an empty dir asks the user first (the answer is left in dir; a
    // cancelled question stores nothing and leaves dir empty).
    void SetSrcDir(int32_t groupId, DVString& dir);
    static DVString ParseSrcDirEntry(const char* entry, int32_t* groupId);
};

class DVBchORSAPrj : public DVORSAPrj<DVBchPrj> {
public:
    DVBchORSAPrj(DVORSADataSource* dataSource, const RefCntObj& project);
    int32_t OnObjDeleted(const RefCntObj& record) override { return DVBchPrj::OnObjDeleted(record); }
};
