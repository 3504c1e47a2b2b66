// DVBchPrj: the project of the Booch method, a project-data object with the method's two document
// types and, per category, the source directory that code generation writes into. DVBchORSAPrj is
// the form the application opens: the project bound to the ORSA project database.
//
// Source directories live in the user's configuration, in the section named after the data
// source, as the string list SrcDirs of entries "%08lX %s": the category's ObjId in eight
// upper-case hexadecimal digits, one blank, the directory. Entries and directories of any length
// are stored whole. Beside it, the string list SrcDirOwners keeps, by entries "%08lX %u %d", what
// each directory was when the user chose it or code last went into it: the account that owned it
// (its user id) and whether other accounts could write to it (1) or not (0).
#pragma once

#include <cstdint>
#include <string>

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
    // Whether code may go into dir, the category's source directory, now. A directory that is no
    // longer the one the user chose (another account's where it was some other's, or open to other
    // accounts' writing where it was not: another account may have put its own folder in its place)
    // is asked about, naming its owner, once in a run of Generate Code; otherwise, and once the user
    // says so, what it is now is kept for the next time, and the answer is yes.
    bool MayGenerateInSrcDir(int32_t groupId, const char* dir);
    // The category's name as the source directory's questions name it (QuotedName; "" when it is
    // not found).
    std::string GroupName(int32_t groupId);
};

class DVBchORSAPrj : public DVORSAPrj<DVBchPrj> {
public:
    DVBchORSAPrj(DVORSADataSource* dataSource, const RefCntObj& project);
    int32_t OnObjDeleted(const RefCntObj& record) override { return DVBchPrj::OnObjDeleted(record); }
};
