/*
 * Serves the Booch project's data: names its two diagram document types, hands diagram records to
 * a maker registered at start-up, deletes document files with their records, and keeps each
 * category's source directory in the user configuration. SetEntry and GetEntry read and write the
 * sorted, id-prefixed entries that ParseSrcDirEntry splits. SetSrcDir stores a directory together
 * with its owner and others-write state. MayGenerateInSrcDir compares that kept state with the
 * folder the generation run judges, and asks the user once per run when it changed.
 */
#include "project/bchprj.h"

#include "foundation/writers.h"
#include "project/bchprjvw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "framework/dvdir.h"
#include "project/bchcls.h"
#include "project/bchmodel.h"
#include "repository/prjrec.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 1

namespace {

const char kSrcDirs[] = "SrcDirs";
const char kSrcDirOwners[] = "SrcDirOwners";

struct DocType {
    int16_t type;
    const char* name;
    const char* longName;
};

// Searched linearly; GetDocTypeByName matches only longName, while GetDocTypeName and
// GetDocTypeLongName return either field.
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

// Null until SetBchDiagramMaker sets it; while null, CreateDoc opens no diagram and reports the
// empty hook.
DVBchDiagramMaker gDiagramMaker = nullptr;

// "%08lX %s" of any length.
std::string FormatEntry(int32_t groupId, const char* dir)
{
    char id[16];
    // Going through uint32_t prints negative ids as eight digits too, e.g. -1 gives "FFFFFFFF",
    // and id 26 with "/src/x" gives "0000001A /src/x".
    snprintf(id, sizeof id, "%08lX", static_cast<unsigned long>(static_cast<uint32_t>(groupId)));
    return std::string(id) + " " + (dir ? dir : "");
}

// What a source directory is, as Generate Code reaches it from the current directory: its owner,
// and whether other accounts may write to it. False when it cannot be reached.
bool FolderState(const char* dir, uint32_t& owner, bool& othersWrite)
{
    // A null or empty dir is judged as the current directory.
    const int fd = ReachedFolderToEnter(dir != nullptr && *dir ? dir : ".");
    struct stat st;
    // On failure, owner and othersWrite are left as the caller set them.
    const bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (ok) {
        owner = st.st_uid;
        othersWrite = OthersMayWrite(fd);
    }
    if (fd >= 0)
        close(fd);
    return ok;
}

}  // namespace

DVBchDiagramMaker SetBchDiagramMaker(DVBchDiagramMaker make)
{
    // The previous maker is answered so a caller can put it back.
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
    // A null name answers 0, as an unmatched one does; 0 is neither document type.
    if (!name)
        return 0;
    for (const DocType& d : kDocTypes)
        if (strcmp(name, d.longName) == 0)
            return d.type;
    return 0;
}

DVDocument* DVBchPrj::CreateDoc(const RefCntObj& docRecord, const RefCntObj& prjData)
{
    // With an error pending, no document is made and the record is not read.
    if (ErrorPending())
        return nullptr;
    auto* rec = dynamic_cast<DVDocRecData*>(docRecord.Get());
    // A record that is not a DVDocRecData counts as type 0 and falls through to the unknown-type
    // report.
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
    // The parent is read only when Begin succeeds, but End is always called; 0 means no parent, so
    // nothing opens.
    if (Begin() == 0)
        parent = GetParentGroupId(groupId);
    End();
    if (parent != 0)
        OpenGroupDoc(parent, kDocTypeClassDiagram);
}

int32_t DVBchPrj::OnObjDeleted(const RefCntObj& record)
{
    // A pending error is answered as is and no file is deleted.
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    // Only Doc and DocGrp records own a file; other records are ignored.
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
    // Trace: "  0000001A /src/x" skips the blanks, takes "0000001A" as id 26 and returns "/src/x".
    while (*p == ' ' || *p == '\t')
        ++p;
    // A null or all-blank entry gives "" with id 0.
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

namespace {

// Sets the entry of the category in the string list key of the section: replaced where it stands,
// else added in the order of the categories' ids.
void SetEntry(const char* section, const char* key, int32_t groupId, const std::string& entry)
{
    DVStringArray* old = nullptr;
    ConfigGetStringList(section, key, old);
    int32_t n = old ? old->Count() : 0;
    int32_t match = -1;
    // The first entry with the same id is taken; later duplicates stay as they are.
    for (int32_t i = 0; i < n && match < 0; ++i) {
        int32_t id = 0;
        DVBchPrj::ParseSrcDirEntry(old->Get(i), &id);
        if (id == groupId)
            match = i;
    }
    // One more slot only when the id is new.
    auto list = std::make_unique<DVStringArray>(match >= 0 ? n : n + 1);
    // If the list could not be made, the configuration is left unchanged.
    if (ErrorPending())
        return;
    if (old)
        list->CopyStrings(*old, n);
    if (match >= 0) {
        list->Set(match, entry.c_str());   // replacing keeps the order
    } else {
        list->Set(n, entry.c_str());
        // Negative ids, printed from "80000000" up, sort after every positive one.
        list->Sort();   // fixed-width ids: the order is by category id
    }
    if (ErrorPending())
        return;
    gUserConfig.SetStringList(section, key, list.get());
}

// The text of the entry of the category in the string list key of the section (what follows its
// id), or false.
bool GetEntry(const char* section, const char* key, int32_t groupId, DVString& text)
{
    DVStringArray* list = nullptr;
    // A missing list reads as no entry.
    if (!ConfigGetStringList(section, key, list) || !list)
        return false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        int32_t id = 0;
        DVString found = DVBchPrj::ParseSrcDirEntry(list->Get(i), &id);
        if (id == groupId) {
            text = found;
            return true;
        }
    }
    return false;
}

// Keeps what the source directory of the category is now; a configuration that cannot keep it only
// asks the next time again.
void KeepFolderState(const char* section, int32_t groupId, uint32_t owner, bool othersWrite)
{
    if (ErrorPending())
        return;
    // Owner 1000 that others cannot write, for id 26, is kept as "0000001A 1000 0".
    SetEntry(section, kSrcDirOwners, groupId,
             FormatEntry(groupId, (std::to_string(owner) + (othersWrite ? " 1" : " 0")).c_str()));
    // A failure to keep the state is cleared so it does not fail SetSrcDir or the generation.
    gError.Clear();
}

}  // namespace

DVString DVBchPrj::GetSrcDir(int32_t groupId)
{
    DVString dir;
    // No entry and an entry with an empty directory both give "".
    return GetEntry(GetDataSourceName().CStr(), kSrcDirs, groupId, dir) ? dir : DVString("");
}

std::string DVBchPrj::GroupName(int32_t groupId)
{
    DVString name;
    RefCntObj group;
    if (Begin() == 0 && FindObj(group, groupId, kObjTypeDocGrp) == 0) {
        if (auto* g = dynamic_cast<DVDocGrpRecData*>(group.Get()))
            name = g->GrpName;
    }
    End();
    // A failed lookup leaves no error behind; the name stays empty.
    gError.Clear();
    return QuotedName(name.CStr());
}

void DVBchPrj::SetSrcDir(int32_t groupId, DVString& dir)
{
    // An empty dir asks the user, offering the current directory as the default.
    if (dir.Length() == 0) {
        std::string prompt = std::string("Source ") + "directory" + " for category \"" + GroupName(groupId) + "\"";
        DVString current = GetSrcDir(groupId);
        DVString answer = AskDirectory(prompt.c_str(), current.CStr());
        if (answer.Length() == 0)
            return;
        // The answer is appended into dir so the caller sees what was chosen.
        dir.Append(answer);
    }
    const char* section = GetDataSourceName().CStr();
    SetEntry(section, kSrcDirs, groupId, FormatEntry(groupId, dir.CStr()));
    // What the directory is now, as the user chose it.
    uint32_t owner = 0;
    bool othersWrite = false;
    // The folder state is kept only when the directory was stored and the folder can be reached.
    if (!ErrorPending() && FolderState(dir.CStr(), owner, othersWrite))
        KeepFolderState(section, groupId, owner, othersWrite);
}

bool DVBchPrj::MayGenerateInSrcDir(int32_t groupId, const char* dir)
{
    bool go = true;
    // A category already answered in this run gets the same answer without asking.
    if (DVBchGenRun::Answered(groupId, go))
        return go;
    // The folder judged is the one that the run holds open and writes every file of the category
    // into, whatever stands at its name by then.
    uint32_t owner = 0;
    bool othersWrite = false;
    // A folder the run cannot judge is not questioned here.
    if (!DVBchGenRun::JudgeSourceDir(dir, owner, othersWrite))
        return true;   // the run says why it cannot enter it
    const DVString section = GetDataSourceName();
    DVString kept;
    // With no kept entry, was and wasOpen equal the current state, so nothing is asked and the
    // state is only recorded.
    uint32_t was = owner;
    bool wasOpen = othersWrite;
    if (GetEntry(section.CStr(), kSrcDirOwners, groupId, kept)) {
        char* end = nullptr;
        // Trace: kept "1000 0" gives was 1000, end at " 0", so wasOpen is false.
        was = static_cast<uint32_t>(strtoul(kept.CStr(), &end, 10));
        wasOpen = end != nullptr && strtol(end, nullptr, 10) != 0;
    }
    // A new owner counts only if it is not the effective user; kept 1000, now 0, running as 1000
    // counts.
    const bool otherOwner = owner != was && owner != geteuid();
    // Only a folder newly opened to others counts; one that was closed does not.
    const bool opened = othersWrite && !wasOpen;
    if (otherOwner || opened) {
        std::string now;
        if (otherOwner)
            now = "it belongs to " + AccountName(owner) + ", not to " + AccountName(was);
        if (opened)
            now += std::string(now.empty() ? "" : ", and ") + "other accounts may write to it, which they could not";
        // RESP_2 is the "Generate" button; "Skip" or any other response means no.
        go = xvt_dm_post_ask("Skip", "Generate", nullptr,
                             "The source directory %s of category \"%s\" is no longer the folder it was when code last "
                             "went into it: %s. Another account may have put its own folder in its place.\nGenerate "
                             "code into it all the same?",
                             QuotedText(dir).c_str(), GroupName(groupId).c_str(), now.c_str()) == RESP_2;
    }
    // The answer is recorded for the run whether yes or no.
    DVBchGenRun::Answer(groupId, go);
    // The new state is kept only on yes, and only when it differs from the kept one or none was
    // kept.
    if (go && (owner != was || othersWrite != wasOpen || kept.Length() == 0))
        KeepFolderState(section.CStr(), groupId, owner, othersWrite);
    return go;
}

DVBchORSAPrj::DVBchORSAPrj(DVORSADataSource* dataSource, const RefCntObj& project)
    : DVORSAPrj<DVBchPrj>(dataSource, project)
{
}
