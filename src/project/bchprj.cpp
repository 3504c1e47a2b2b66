#include "project/bchprj.h"

#include "project/bchprjvw.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "framework/dvdir.h"
#include "project/bchcls.h"
#include "repository/prjrec.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 1

namespace {

const char kSrcDirs[] = "SrcDirs";

struct DocType {
    int16_t type;
    const char* name;
    const char* longName;
};

const DocType kDocTypes[] = {
    {kDocTypeClassDiagram, "Class Diagram", "Booch Class Diagram"},
    {kDocTypeObjectDiagram, "Object Diagram", "Booch Object Diagram"},
};

const DocType* FindDocType(int16_t type)
{
    for (const DocType& d : kDocTypes)
        if (d.type == type)
            return &d;
    return nullptr;
}

DVBchDiagramMaker gDiagramMaker = nullptr;

// "%08lX %s" of any length.
std::string FormatEntry(int32_t groupId, const char* dir)
{
    char id[16];
    snprintf(id, sizeof id, "%08lX", static_cast<unsigned long>(static_cast<uint32_t>(groupId)));
    return std::string(id) + " " + (dir ? dir : "");
}

}  // namespace

DVBchDiagramMaker SetBchDiagramMaker(DVBchDiagramMaker make)
{
    DVBchDiagramMaker was = gDiagramMaker;
    gDiagramMaker = make;
    return was;
}

DVBchPrj::DVBchPrj(DVDataSource* dataSource, const RefCntObj& project) : DVPrjData(dataSource, project)
{
    RegisterBchModelClasses();
}

const char* DVBchPrj::GetDocTypeName(int16_t docType)
{
    const DocType* d = FindDocType(docType);
    return d ? d->name : nullptr;
}

const char* DVBchPrj::GetDocTypeLongName(int16_t docType)
{
    const DocType* d = FindDocType(docType);
    return d ? d->longName : nullptr;
}

int16_t DVBchPrj::GetDocTypeByName(const char* name)
{
    if (!name)
        return 0;
    for (const DocType& d : kDocTypes)
        if (strcmp(name, d.longName) == 0)
            return d.type;
    return 0;
}

DVDocument* DVBchPrj::CreateDoc(const RefCntObj& docRecord, const RefCntObj& prjData)
{
    if (ErrorPending())
        return nullptr;
    auto* rec = dynamic_cast<DVDocRecData*>(docRecord.Get());
    int16_t type = rec ? rec->DocType : 0;
    if (type == kDocTypeClassDiagram || type == kDocTypeObjectDiagram) {
        if (gDiagramMaker != nullptr)
            return gDiagramMaker(type, prjData, docRecord);
        const std::string notDone = std::string("no ") +
                                    (type == kDocTypeClassDiagram ? "class" : "object") + " diagram (type " +
                                    std::to_string(type) + ") can be opened.";
        ConsoleTellEmptyHook("The diagram maker (SetBchDiagramMaker)", "the diagrams' start-up (DiagramsStartUp)",
                             notDone.c_str());
        return nullptr;
    }
    ConsolePrintf("DVBchPrj::CreateDoc(): Unknown type %ld\n", static_cast<long>(type));
    ConsolePrintf("Known types: %ld %ld\n", static_cast<long>(kDocTypeClassDiagram),
                  static_cast<long>(kDocTypeObjectDiagram));
    return nullptr;
}

DVDocument* DVBchPrj::CreatePrjMgrDoc(const RefCntObj& self)
{
    return new DVBchPrjMgrDoc(self);
}

void DVBchPrj::ShowParent(int32_t groupId)
{
    int32_t parent = 0;
    if (Begin() == 0)
        parent = GetParentGroupId(groupId);
    End();
    if (parent != 0)
        OpenGroupDoc(parent, kDocTypeClassDiagram);
}

int32_t DVBchPrj::OnObjDeleted(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r && (r->GetObjType() == kObjTypeDoc || r->GetObjType() == kObjTypeDocGrp))
        DeleteDocFile(r->GetObjId());
    return gError.GetCode();
}

DVString DVBchPrj::ParseSrcDirEntry(const char* entry, int32_t* groupId)
{
    if (groupId)
        *groupId = 0;
    if (!entry)
        return DVString("");
    const char* p = entry;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return DVString("");
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    std::string token(p, static_cast<size_t>(end - p));
    if (groupId)
        *groupId = static_cast<int32_t>(static_cast<uint32_t>(strtoul(token.c_str(), nullptr, 16)));
    // The directory is what follows the one delimiter that ended the id, unchanged.
    return DVString(*end ? end + 1 : "");
}

DVString DVBchPrj::GetSrcDir(int32_t groupId)
{
    DVStringArray* list = nullptr;
    if (!ConfigGetStringList(GetDataSourceName().CStr(), kSrcDirs, list) || !list)
        return DVString("");
    for (int32_t i = 0; i < list->Count(); ++i) {
        int32_t id = 0;
        DVString dir = ParseSrcDirEntry(list->Get(i), &id);
        if (id == groupId)
            return dir;
    }
    return DVString("");
}

void DVBchPrj::SetSrcDir(int32_t groupId, DVString& dir)
{
    if (dir.Length() == 0) {
        DVString name;
        RefCntObj group;
        if (Begin() == 0 && FindObj(group, groupId, kObjTypeDocGrp) == 0) {
            if (auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get()))
                name = g->GrpName;
        }
        End();
        gError.Clear();
        std::string prompt = std::string("Source ") + "directory" + " for category \"" + name.CStr() + "\"";
        DVString current = GetSrcDir(groupId);
        DVString answer = AskDirectory(prompt.c_str(), current.CStr());
        if (answer.Length() == 0)
            return;
        dir.Append(answer);
    }
    std::string entry = FormatEntry(groupId, dir.CStr());
    const char* section = GetDataSourceName().CStr();
    DVStringArray* old = nullptr;
    ConfigGetStringList(section, kSrcDirs, old);
    int32_t n = old ? old->Count() : 0;
    int32_t match = -1;
    for (int32_t i = 0; i < n && match < 0; ++i) {
        int32_t id = 0;
        ParseSrcDirEntry(old->Get(i), &id);
        if (id == groupId)
            match = i;
    }
    auto list = std::make_unique<DVStringArray>(match >= 0 ? n : n + 1);
    if (ErrorPending())
        return;
    if (old)
        list->CopyStrings(*old, n);
    if (match >= 0) {
        list->Set(match, entry.c_str());   // replacing keeps the order
    } else {
        list->Set(n, entry.c_str());
        list->Sort();   // fixed-width ids: the order is by category id
    }
    if (ErrorPending())
        return;
    gUserConfig.SetStringList(section, kSrcDirs, list.get());
}

DVBchORSAPrj::DVBchORSAPrj(DVORSADataSource* dataSource, const RefCntObj& project)
    : DVORSAPrj<DVBchPrj>(dataSource, project)
{
}
