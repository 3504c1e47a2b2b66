#include "repository/orsadb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "foundation/config.h"
#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/refusal.h"
#include "foundation/strmhdr.h"
#include "foundation/utility.h"
#include "framework/apperr.h"
#include "framework/appl.h"
#include "framework/dvdir.h"
#include "platform/os/dosfile.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb.h"
#include "repository/prjdb.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

namespace {

constexpr int32_t kAllResults = 0x7FFFFFFF;

void ReportAndClear()
{
    if (!ErrorPending())
        return;
    DV_REPORT(kDebugHigh);
    gError.Clear();
}

// Names a file stream after a file of the directory.
void NameIn(DVFile& file, DIRECTORY* dir, const char* name)
{
    char* path = DirFilePath(dir, name);
    if (path == nullptr) {
        DV_FAIL(kErrOutOfMemory);
        return;
    }
    file.SetName(path);
    delete[] path;
}

// Why an open data source could not be opened, noted for the box that tells the failure (a
// save's, a check-in's) when the system refused it: turned read-only for this account, or gone
// (its share no longer mounted). A failure of another kind notes nothing.
void NoteUnopenedDirectory(const char* path)
{
    const std::string fault = DirectoryFault(path);
    if (!fault.empty())
        NoteFileFault(path, ("the data source could not be opened: its directory " + std::string(path) + " " + fault).c_str());
}

void NoteUnopenedFile(const char* path)
{
    const std::string fault = ReadWriteFault(path);
    if (fault == kNotThere)
        NoteFileFault(path, ("the data source could not be opened: " + std::string(path) + " " + fault).c_str());
    else if (!fault.empty())
        NoteFileFault(path, kDataSourceNotWritableReason);
}

// The line below "Database does not exist" that says why a file of the data source did not open
// for reading and writing (empty when the system did not refuse it).
std::string UnopenedLine(const char* path)
{
    if (path == nullptr)
        return std::string();
    const std::string fault = ReadWriteFault(path);
    if (fault.empty())
        return fault;
    std::string line = "\nThe file " + std::string(path) + " " + fault;
    if (access(path, R_OK) == 0)
        line += ": a data source is opened for reading and writing, never for reading only";
    return line + ".";
}

// Closes a file, reporting and dropping what closing raised.
void CloseKeeping(DVFile& file)
{
    if (!file.IsOpen())
        return;
    const int32_t entry = gError.GetCode();
    gError.Clear();
    file.Close();
    ReportAndClear();
    gError.SetCode(entry);
}

// A file of the data source that its check refused (damage is what was found; empty: none): the
// file, what was found and what mends it, on the console beside the refusal, and noted in the
// refusal for the offer of a repair. Nothing was written to it.
void ReportDamagedFile(DVORSARefusal& refusal, DVORSARefusal::Kind kind, DVFile& file, const char* damage,
                       const char* what = nullptr, const std::string& is = " is damaged")
{
    if (damage == nullptr || damage[0] == '\0')
        return;
    const char* name = file.GetName() != nullptr ? file.GetName() : "";
    if (what == nullptr)
        what = kind == DVORSARefusal::kBTrees ? "B-tree file " : "Record index ";
    const std::string line =
        std::string(what) + name + is + ": " + damage + ". Nothing was written to it. " +
        (kind == DVORSARefusal::kBTrees
             ? "The records are whole: reindexing the data source rebuilds the b-tree file from them."
             : "Restore the data source's index and data files from a backup, then reindex the data source.");
    // The record files outweigh the b-tree file: what they need is what mends the data source.
    if (refusal.kind != DVORSARefusal::kRecords)
        refusal = DVORSARefusal{kind, name, damage, {}, false, {}};
    NoteFileFault(name, damage);
    ConsolePutLineOrHold(line.c_str());
}

// Records of the data file that read as empty or cannot be read where the record index names them:
// the data file is damaged, or it is not the one that the index was written with (one of them put
// back from another backup). Only a restore mends it.
void ReportDamagedData(DVORSARefusal& refusal, DVFile& data, DVFile& index, const std::string& damage)
{
    if (damage.empty())
        return;
    const char* ix = index.GetName() != nullptr ? index.GetName() : "";
    ReportDamagedFile(refusal, DVORSARefusal::kRecords, data, damage.c_str(), "Data file ",
                      std::string(" is damaged or does not match the record index ") + ix);
}

// What the record database refused at its opening (the index, or the data file that does not
// match it), or else the records that a check found damaged.
void ReportDamagedRecords(DVORSARefusal& refusal, DVDbase& base, DVFile& index, DVFile& data,
                          const std::string& dataDamage)
{
    if (base.Damage()[0] == '\0')
        ReportDamagedData(refusal, data, index, dataDamage);
    else if (base.DataDamaged())
        ReportDamagedData(refusal, data, index, base.Damage());
    else
        ReportDamagedFile(refusal, DVORSARefusal::kRecords, index, base.Damage());
}

// A record index and a b-tree file put back together from an older backup beside a newer data file,
// or the record index alone (alone: the b-tree file names the newer records): the data file holds
// every record, the newer ones too, and a recovery makes both index files again from it.
void ReportOlderIndexes(DVORSARefusal& refusal, DVFile& index, DVFile& bt, DVFile& data, const std::string& found,
                        bool alone, const std::vector<DVOpenVersions>& open)
{
    if (found.empty())
        return;
    const char* ix = index.GetName() != nullptr ? index.GetName() : "";
    const std::string btName = bt.GetName() != nullptr ? bt.GetName() : "";
    const std::string dataName = data.GetName() != nullptr ? data.GetName() : "";
    const std::string line =
        (alone ? std::string("Record index ") + ix + " is older than the data file " + dataName + " and the b-tree file " +
                     btName + ": " + found + ". Nothing was written to it. "
               : std::string("Record index ") + ix + " and b-tree file " + btName + " are older than the data file " +
                     dataName + ": " + found + ". Nothing was written to them. ") +
        "Recovering the data source makes the record index again from the records that the data file holds, the "
        "newer ones with them, and rebuilds the b-tree file from them; " +
        (alone ? "the files it replaces are kept beside them." : "the two older files are kept beside them.");
    if (refusal.kind != DVORSARefusal::kRecords)
        refusal = DVORSARefusal{DVORSARefusal::kOlderIndexes, ix, found, {}, alone, open};
    NoteFileFault(ix, found.c_str());
    ConsolePutLineOrHold(line.c_str());
}

// Categories' records that name sessions near the top that only their stores' files contradict
// (the counter file cannot tell): nothing is damaged, and each record takes its store's own value.
void ReportStoreSessions(DVORSARefusal& refusal, DVFile& data, const std::string& found,
                         const std::vector<DVStoreSessions>& records)
{
    const char* name = data.GetName() != nullptr ? data.GetName() : "";
    refusal = DVORSARefusal{DVORSARefusal::kStoreSessions, name, found, records, false, {}};
    NoteFileFault(name, found.c_str());
    ConsolePutLineOrHold((std::string("Data file ") + name + ": " + found +
                          ". Nothing was written to it. The store's file holds every session that its category's "
                          "objects carry: taking its own value for the record loses nothing, and no backup is "
                          "needed.")
                             .c_str());
}

// A b-tree that its opening refused; the reindex rebuilds every tree from the records.
void ReportDamagedBTree(DVORSARefusal& refusal, DVDiskTree* tree, DVFile& bt)
{
    if (tree != nullptr)
        ReportDamagedFile(refusal, DVORSARefusal::kBTrees, bt, tree->Damage());
}

// The id that eight hexadecimal digits spell; false when they are not eight digits or spell more
// than the largest id.
bool HexId(const char* eight, int32_t* id)
{
    char digits[9] = {};
    memcpy(digits, eight, 8);
    char* end = nullptr;
    const unsigned long v = strtoul(digits, &end, 16);
    if (end != digits + 8 || v > 0x7FFFFFFFul)
        return false;
    *id = static_cast<int32_t>(v);
    return true;
}

// The id that the name of a record's file carries: "doc", five hexadecimal digits, a point and
// three more (the id's eight digits, as MakeHexFileName writes them). What follows them is not
// looked at.
bool RecordFileDigits(const char* name, int32_t* id)
{
    if (strlen(name) < 12 || strncmp(name, "doc", 3) != 0 || name[8] != '.')
        return false;
    char digits[8];
    memcpy(digits, name + 3, 5);
    memcpy(digits + 5, name + 9, 3);
    return HexId(digits, id);
}

// The number in a file's name made exactly as MakeHexFileName makes it with the prefix of three
// letters; false for any other name.
bool MadeHexFileNumber(const char* prefix, const char* name, int32_t* id)
{
    if (strlen(name) != 12 || strncmp(name, prefix, 3) != 0 || name[8] != '.')
        return false;
    char digits[8];
    memcpy(digits, name + 3, 5);
    memcpy(digits + 5, name + 9, 3);
    if (!HexId(digits, id))
        return false;
    char made[32];
    MakeHexFileName(prefix, static_cast<uint32_t>(*id), made);
    return strcmp(made, name) == 0;
}

// The id of a record's file, named exactly as MakeHexFileName names it; false for any other name.
bool RecordFileId(const char* name, int32_t* id)
{
    return MadeHexFileNumber("doc", name, id);
}

// The names that a reindex gives a file that it moves into the folder of unrecorded files where
// its own name is taken there: the name, then a point and a number from 1 to kAsideNames - 1.
constexpr int kAsideNames = 1000;

// Whether text is a number that a move aside puts after a name: decimal, from 1 to kAsideNames - 1,
// without a leading zero.
bool AsideNumber(const char* text)
{
    if (text[0] < '1' || text[0] > '9')
        return false;
    int n = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        n = n * 10 + (*c - '0');
        if (n >= kAsideNames)
            return false;
    }
    return true;
}

// A file whose name is shaped like a record's, in the project directory or (aside) in its folder of
// unrecorded files. Only a name that the program makes carries an id: the record's file name as
// MakeHexFileName writes it (lower-case digits) and, aside, that name with the number of a move
// after it. Any other spelling (upper-case digits, another suffix) carries none: it is told, with
// the number that it spells, and never stepped over or counted.
struct IdFile {
    int32_t id = 0;   // what the name spells
    std::string name;
    bool aside = false;
    bool carries = false;
};

// Opens the project directory (prjFd, which may be reached through a link, as a team's shared data
// source is) or, with aside, its folder of unrecorded files, which is never followed as a link; -1
// when there is none.
int OpenIdFolder(int prjFd, bool aside)
{
    return aside ? openat(prjFd, kUnrecordedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                 : openat(prjFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The files of the folder (fd, kept open) whose names are shaped like a record's file's: "doc",
// five hexadecimal digits, a point and three more in either case, and aside, anything after a
// point; whether each carries an id.
void IdFilesIn(int fd, bool aside, std::vector<IdFile>& files)
{
    const int own = fd >= 0 ? dup(fd) : -1;
    DIR* d = own >= 0 ? fdopendir(own) : nullptr;
    if (d == nullptr) {
        if (own >= 0)
            close(own);
        return;
    }
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        const size_t len = strlen(n);
        int32_t id = 0;
        if ((len == 12 || (len > 12 && aside && n[12] == '.')) && RecordFileDigits(n, &id)) {
            const std::string made(n, 12);
            int32_t same = 0;
            const bool carries = RecordFileId(made.c_str(), &same) && (len == 12 || AsideNumber(n + 13));
            files.push_back(IdFile{id, n, aside, carries});
        }
    }
    closedir(d);
}

// Why a file of the folder fd named after an id is no document of this program (empty when it is
// one: it begins with a document's stream header), looked at without following a link, waiting on
// a pipe or opening a device; *owner names its owner (accounts: the names of the owners already
// looked up, as a folder may hold thousands of files of one owner).
std::string NoDocument(int fd, const char* name, std::string* owner, std::map<uint32_t, std::string>& accounts)
{
    struct stat st {};
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string("it cannot be looked at (") + strerror(errno) + ")";
    auto known = accounts.find(st.st_uid);
    if (known == accounts.end())
        known = accounts.emplace(st.st_uid, AccountName(st.st_uid)).first;
    *owner = known->second;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? kFolderReason : kNotPlainFileReason;
    if (st.st_size == 0)
        return "it is empty: it is no document";
    const int file = openat(fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::string("it cannot be opened (") + strerror(errno) + ")";
    char bytes[64];
    const ssize_t got = IoSeamEnter(kIoRead) ? -1 : read(file, bytes, sizeof bytes);
    close(file);
    if (got <= 0)
        return "it cannot be read";
    // The stream header's format byte, mode and magic number are read before anything else.
    const int32_t entry = gError.GetCode();
    gError.Clear();
    DVMemStream stream;
    stream.WriteBytes(bytes, static_cast<int32_t>(got));
    stream.SetPosition(0, 0);
    DVStreamHeader header;
    header.MagicNumber = 0;
    header.Read(stream);
    gError.Clear();
    gError.SetCode(entry);
    const bool document = header.ForceBinary == DVStreamHeader::kForceBinary &&
                          (header.StreamMode == 'A' || header.StreamMode == 'B') &&
                          header.MagicNumber == DVStreamHeader::kMagicNumber;
    return document ? std::string() : "it is not a document of this program";
}

const char* UserName()
{
    DVApp* app = GetDVApp();
    const char* user = app != nullptr ? app->GetUserName() : nullptr;
    return user != nullptr ? user : "";
}

// Decodes only the leading ObjType of a stored record, and the ObjId after it: whether an entry
// holds an active record, of which type, and its id.
class DVRecTypeProbe : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        long v = 0;
        if (s.Read(v) > 0 && !ErrorPending())
            type = static_cast<int16_t>(v);
        if (!ErrorPending() && s.GetPosition() < s.GetSize() && s.Read(v) > 0 && !ErrorPending())
            id = static_cast<int32_t>(v);
    }
    void WriteFields(DVStream&) override {}
    int16_t type = 0;
    int32_t id = 0;
};

// Reads a stored record into the record object only when it is of the object's type: a number
// that an index entry names may have been given to a record of another type since.
class DVTypedRead : public DVDbRecord {
public:
    DVTypedRead(DVObjRecData& record, int32_t recNum) : record_(record) { SetRecNum(recNum); }
    void ReadFields(DVStream& s) override
    {
        const int32_t at = s.GetPosition();
        long v = 0;
        if (s.Read(v) <= 0 || ErrorPending())
            return;
        if (static_cast<int16_t>(v) != record_.GetObjType()) {
            otherType = true;
            return;
        }
        s.SetPosition(at, 0);
        record_.ReadFields(s);
    }
    void WriteFields(DVStream&) override {}
    bool otherType = false;

private:
    DVObjRecData& record_;
};

// Reads a stored record of any project type into a record object of its type, and says what is
// wrong with a record that reads as empty or cannot be read (its coding is the record's own, so
// its fields end where its bytes do).
class DVAnyRecordRead : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        const int32_t size = s.GetSize();
        const int32_t at = s.GetPosition();
        long v = 0;
        if (size == 0 || s.Read(v) <= 0 || ErrorPending()) {
            gError.Clear();
            fault = size == 0 ? "has no bytes" : "cannot be read: its " + std::to_string(size) + " bytes end before its type";
            return;
        }
        DVObjRecData* r = nullptr;
        switch (static_cast<int16_t>(v)) {
        case kObjTypePrj: r = new DVPrjRecData; break;
        case kObjTypePrjEntry: r = new DVPrjEntryData; break;
        case kObjTypeDocGrp: r = new DVDocGrpRecData; break;
        case kObjTypeDoc: r = new DVDocRecData; break;
        case kObjTypeExpObj: r = new DVExpObjRecData; break;
        default: {
            std::vector<char> bytes(static_cast<size_t>(size));
            s.SetPosition(at, 0);
            s.ReadBytes(bytes.data(), size);
            gError.Clear();
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; }))
                fault = "reads as empty: its " + std::to_string(size) + " bytes are zeros";
            else
                fault = "is of no type of record (" + std::to_string(v) + ")";
            return;
        }
        }
        if (r == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return;
        }
        record = RefCntObj(r);
        s.SetPosition(at, 0);
        r->ReadFields(s);
        if (ErrorPending()) {
            gError.Clear();
            fault = "cannot be read: its " + std::to_string(size) + " bytes end before its fields do";
        } else if (const int32_t left = size - s.GetPosition(); left != 0) {
            fault = "cannot be read: " + std::to_string(left) + " of its " + std::to_string(size) +
                    " bytes are left after its fields";
        } else if (r->GetObjId() <= 0) {
            fault = "holds the id " + std::to_string(r->GetObjId()) + ", which no record is given";
        }
        if (!fault.empty())
            record = RefCntObj();
    }
    void WriteFields(DVStream&) override {}
    RefCntObj record;
    std::string fault;   // empty when the record reads whole
};

// The ids in a key: one or two of eight hexadecimal digits each (the first of an exported
// object's type key is its type, no id).
template <class Fn> void IdsOfKey(const char* key, bool typeFirst, Fn fn)
{
    int32_t id = 0;
    for (size_t at = typeFirst ? 8 : 0; at + 8 <= strlen(key); at += 8)
        if (HexId(key + at, &id))
            fn(id);
}

// Every key of the tree in order with the record number that it names (fn(key, recNum)), found
// into a result stream of its own; a key that cannot be handed out ends the walk with a code
// pending.
template <class Fn> void ForEachKeyOf(DVDiskTree* t, Fn fn)
{
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t n = t->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kAllResults);
    for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
        char* key = nullptr;
        const int32_t recNum = t->NextResultKey(key);
        if (key == nullptr) {
            if (!ErrorPending())
                DV_FAIL(kErrOutOfMemory);
            break;
        }
        fn(static_cast<const char*>(key), recNum);
        delete[] key;
    }
    t->ResetResultStream();
}

// Whether the tree holds the key now (a search of its own, beside any other's results).
bool TreeHolds(DVDiskTree* t, const char* key)
{
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t found = t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1);
    t->ResetResultStream();
    return found > 0;
}

// A new record object of a project record type; null for any other type.
DVObjRecData* NewRecordOfType(int16_t type)
{
    switch (type) {
    case kObjTypePrj: return new DVPrjRecData;
    case kObjTypePrjEntry: return new DVPrjEntryData;
    case kObjTypeDocGrp: return new DVDocGrpRecData;
    case kObjTypeDoc: return new DVDocRecData;
    case kObjTypeExpObj: return new DVExpObjRecData;
    default: return nullptr;
    }
}

// The record's own coding, as a write of it stores it.
std::string CodingOf(DVObjRecData& r, bool ascii)
{
    DVMemStream coded;
    coded.SetASCII(ascii);
    r.WriteFields(coded);
    if (ErrorPending()) {
        gError.Clear();
        return std::string();
    }
    return std::string(coded.GetBuffer(), static_cast<size_t>(coded.GetPosition()));
}

// The last id that the counter file at path holds; 0 when it cannot be read (see DVStreamCounter:
// a format byte 2, then the id, 4 bytes big-endian).
int32_t CounterFileValue(const char* path)
{
    const int fd = path != nullptr ? OpenPlainFile(path, O_RDONLY, 0, nullptr) : -1;
    if (fd < 0)
        return 0;
    unsigned char bytes[5] = {};
    const bool read5 = read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    close(fd);
    if (!read5 || bytes[0] != 2)
        return 0;
    const uint32_t v = (uint32_t{bytes[1]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 8) | bytes[4];
    return v <= 0x7FFFFFFFu ? static_cast<int32_t>(v) : 0;
}

// The counter file beside the data file (the files of a data source share their base name).
std::string CounterFileBeside(const char* dataFile)
{
    std::string path = dataFile != nullptr ? dataFile : "";
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".db") == 0)
        path.resize(path.size() - 3);
    return path + ".ctr";
}

// The record that a block in use holds, recognised without the index: a record of a project type
// whose own coding, made again from the fields read, is the block's first bytes. See
// DVORSAConnection::ReadDataFileWhole for a category's store session.
// The type and id that a block in use begins with (0 where it holds none).
DVRecTypeProbe ProbeOf(const DVDbVersion& v, const char* bytes, bool ascii)
{
    DVFixedMemStream block(const_cast<char*>(bytes), v.room);
    block.SetASCII(ascii);
    block.SetSize(v.room);
    DVRecTypeProbe probe;
    probe.ReadFields(block);
    gError.Clear();
    return probe;
}

bool ReadWholeVersion(const DVDbVersion& v, const char* bytes, bool ascii, int32_t counter,
                      DVORSAConnection::FoundVersion& out)
{
    DVObjRecData* r = NewRecordOfType(ProbeOf(v, bytes, ascii).type);
    if (r == nullptr)
        return false;
    RefCntObj held(r);
    DVFixedMemStream block(const_cast<char*>(bytes), v.room);
    block.SetASCII(ascii);
    block.SetSize(v.room);
    r->ReadFields(block);
    const bool whole = !ErrorPending();
    gError.Clear();
    auto* group = r->GetObjType() == kObjTypeDocGrp ? static_cast<DVDocGrpRecData*>(r) : nullptr;
    // The codings that the block may begin with: a category's with and without the long after it.
    std::vector<int32_t> sessions;
    if (group != nullptr) {
        if (whole && group->StoreSessionId != 0)
            sessions.push_back(group->StoreSessionId);
        sessions.push_back(0);
    } else if (!whole) {
        return false;
    }
    int32_t chosen = -1;
    int32_t length = 0;
    const size_t tries = group != nullptr ? sessions.size() : 1;
    for (size_t i = 0; i < tries; ++i) {
        if (group != nullptr)
            group->StoreSessionId = sessions[i];
        const std::string coded = CodingOf(*r, ascii);
        if (coded.empty() || coded.size() > static_cast<size_t>(v.room) || memcmp(coded.data(), bytes, coded.size()) != 0)
            continue;
        const int32_t n = static_cast<int32_t>(coded.size());
        // The length that the index gives the block settles it; otherwise the session must be one
        // that was handed out, after the category was made.
        const bool named = v.namedLength == n;
        const bool plausible = group == nullptr || sessions[i] == 0 ||
                               (sessions[i] > r->GetObjId() && sessions[i] <= counter);
        if (chosen < 0 ? (named || plausible) : named) {
            chosen = static_cast<int32_t>(i);
            length = n;
        }
    }
    if (chosen < 0 || r->GetObjId() <= 0)
        return false;
    if (group != nullptr)
        group->StoreSessionId = sessions[static_cast<size_t>(chosen)];
    out.position = v.position;
    out.length = length;
    out.record = held;
    out.namedLength = v.namedLength;
    out.namedAsData = v.namedAsData;
    out.namedBy = v.namedBy;
    return true;
}

// A record's kind and name as the user sees them, and for a category whether it is checked out.
std::string RecordKind(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj: return "project";
    case kObjTypeDocGrp: return "category";
    case kObjTypeDoc: return "document";
    case kObjTypeExpObj: return "exported element";
    default: return "record";
    }
}

std::string RecordName(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj: return static_cast<DVPrjRecData*>(r)->PrjName.CStr();
    case kObjTypeDocGrp: return static_cast<DVDocGrpRecData*>(r)->GrpName.CStr();
    case kObjTypeDoc: return static_cast<DVDocRecData*>(r)->DocName.CStr();
    case kObjTypeExpObj: return static_cast<DVExpObjRecData*>(r)->ExpName.CStr();
    default: return std::string();
    }
}

std::string RecordState(DVObjRecData* r)
{
    auto* g = dynamic_cast<DVDocGrpRecData*>(r);
    if (g == nullptr)
        return std::string();
    return g->IsCheckedOut() ? "checked out by " + std::string(g->Owner.CStr()) : std::string("checked in");
}

// How a record is named to the user: its kind and its name.
std::string RecordWhat(DVObjRecData* r)
{
    switch (r->GetObjType()) {
    case kObjTypePrj:
    case kObjTypeDocGrp:
    case kObjTypeDoc:
    case kObjTypeExpObj: return RecordKind(r) + " \"" + RecordName(r) + "\"";
    default: return "record " + std::to_string(r->GetObjId());
    }
}

// "a", "a and b", "a, b and c"
std::string ListOf(const std::vector<std::string>& items)
{
    std::string list;
    for (size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

// What a version of a record (its name and state) says that the user sees and another version
// does not: its name, and for a category whether it is checked out; empty when they say the same.
std::string Says(const std::string& name, const std::string& state, const std::string& otherName,
                 const std::string& otherState)
{
    std::vector<std::string> says;
    if (name != otherName)
        says.push_back("named \"" + name + "\"");
    if (state != otherState)
        says.push_back(state);
    return ListOf(says);
}

std::string RecordSays(DVObjRecData* r, DVObjRecData* other)
{
    return Says(RecordName(r), RecordState(r), RecordName(other), RecordState(other));
}

// Another program's query file is locked: that program is connected. The files of programs that
// are gone are removed. own: this connection's query file, not looked at.
bool OtherConnectionAliveIn(DIRECTORY* dbDir, const char* own)
{
    DIR* d = opendir(dbDir->path);
    if (d == nullptr)
        return false;
    bool alive = false;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (strncmp(n, "qry", 3) != 0 || strlen(n) != 12 || n[8] != '.' || strcmp(n, own) == 0)
            continue;
        DVFile other;
        NameIn(other, dbDir, n);
        other.Open(kFileReadWrite);
        if (ErrorPending()) {   // gone meanwhile
            gError.Clear();
            continue;
        }
        other.LockBytes(0, 1);
        const bool locked = ErrorPending();
        gError.Clear();
        other.Close();
        gError.Clear();
        if (locked) {
            alive = true;
            continue;
        }
        other.Remove();   // its program is gone
        gError.Clear();
    }
    closedir(d);
    return alive;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVORSADataSource

DVORSADataSource::DVORSADataSource(const DVString& name) : DVDataSource(name) {}

DVORSADataSource::~DVORSADataSource()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    if (base_ != nullptr || prjTree_ != nullptr) {
        OpenFiles();
        gError.Clear();
        delete base_;
        delete prjTree_;
        gError.Clear();
        CloseFiles();
    }
    gError.SetCode(entry);
}

int DVORSADataSource::Connect(const DVString&, const DVString&) { return 0; }

DVString DVORSADataSource::GetIndexFileName() const { return dbName_.Concat(".ix"); }
DVString DVORSADataSource::GetDataFileName() const { return dbName_.Concat(".db"); }
DVString DVORSADataSource::GetBTreeFileName() const { return dbName_.Concat(".bt"); }
DVString DVORSADataSource::GetCounterFileName() const { return dbName_.Concat(".ctr"); }

int32_t DVORSADataSource::OpenFiles()
{
    if (ErrorPending())
        return gError.GetCode();
    if (!DirExists(&dbDir_)) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        f->Open(kFileReadWrite);
        if (ErrorPending())
            break;
    }
    return gError.GetCode();
}

int32_t DVORSADataSource::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    return gError.GetCode();
}

int32_t DVORSADataSource::GetBTreeNumber(const char* section, const char* treeName)
{
    const char* listName = nullptr;
    if (!ConfigGetString(section, "BTreeList", listName) || listName == nullptr)
        return -1;
    DVStringArray* names = nullptr;
    if (!ConfigGetStringList("BTreeLists", listName, names) || names == nullptr)
        return -1;
    return names->Find(treeName);
}

DVDiskTree* DVORSADataSource::OpenBTree(const char* section, const char* treeName, DVStream* stream)
{
    int32_t n = GetBTreeNumber(section, treeName);
    if (n < 0)
        return nullptr;
    return new (std::nothrow) DVDiskTree(stream, n, 1);
}

int DVORSADataSource::Open()
{
    open_ = 0;
    if (!CheckPrjDir())
        return 0;
    const char* dir = nullptr;
    if (!ConfigGetString(name_.CStr(), "DatabaseDir", dir) || dir == nullptr) {
        xvt_dm_post_error("Database directory not specified");
        return 0;
    }
    if (!xvt_fsys_convert_str_to_dir(dir, &dbDir_)) {
        xvt_dm_post_error("Database directory not valid");
        return 0;
    }
    if (!DirExists(&dbDir_)) {
        const std::string fault = DirectoryFault(dbDir_.path);
        xvt_dm_post_error("Database directory not valid%s",
                          fault.empty() ? "" : ("\nThe directory " + std::string(dbDir_.path) + " " + fault + ".").c_str());
        return 0;
    }
    if (!OpenDatabase() && !OfferRepair()) {
        xvt_dm_post_error("Database validation failed");
        return 0;
    }
    open_ = 1;
    return open_;
}

namespace {

// A connection that serves only a reindex: no project, no cache, and no record read for anyone
// but the reindex itself.
class DVORSARebuild : public DVORSAConnection {
public:
    explicit DVORSARebuild(DVORSADataSource& ds) : DVORSAConnection(ds, /*forRebuild=*/true) {}
    int32_t FetchObj(RefCntObj& result, int32_t, int16_t) override
    {
        result = nullptr;
        DV_FAIL(kErrInternal);
        return gError.GetCode();
    }
    int CacheAdd(const RefCntObj&) override { return 0; }
    RefCntObj CacheFind(int32_t) override { return RefCntObj(); }
    int32_t CreateRecord(RefCntObj& result, int16_t objType) override
    {
        return DVPrjData::MakeRecord(result, objType);
    }
    int32_t OnObjDeleted(const RefCntObj&) override { return gError.GetCode(); }
};

// Rebuilds the b-tree file from the records of the data source's files, as a reindex does;
// answers how many records it indexed, -1 when it could not (why is on the console), and the
// files that no record names, moved aside, in moved when given.
int32_t RebuildBTree(DVORSADataSource& ds, std::vector<std::pair<std::string, std::string>>* moved = nullptr)
{
    int32_t records = -1;
    {
        DVORSARebuild rebuild(ds);
        if (!ErrorPending() && rebuild.OpenFiles() == 0) {
            rebuild.FixRecordCount();
            if (!ErrorPending())
                rebuild.Commit();
            else
                rebuild.Rollback();
            ReportAndClear();
            rebuild.CloseFiles();
            records = rebuild.TellReindex();
            if (moved != nullptr)
                *moved = rebuild.GetMovedAside();
        }
        ReportAndClear();
    }
    return records;
}

}  // namespace

bool DVORSADataSource::TakeStoresSessions(const std::vector<DVStoreSessions>& records)
{
    bool done = false;
    {
        DVORSARebuild conn(*this);
        if (!ErrorPending() && conn.OpenFiles() == 0) {
            const DVString dataName = GetDataFileName();
            const char* data = dataName.CStr() != nullptr ? dataName.CStr() : "";
            std::unique_ptr<char[]> dataPath(DirFilePath(&dbDir_, data));
            std::vector<std::string> told;
            for (const DVStoreSessions& r : records) {
                auto* g = new DVDocGrpRecData;
                RefCntObj record(g);
                g->SetObjId(r.group);
                g->SetRecNum(r.recNum);
                if (conn.LockObj(record) != 0)
                    break;
                if (g->StoreSessionId != r.named)
                    continue;   // changed since it was checked: the next open looks again
                // The store's file as it is now: the data source was refused, so nobody saved it
                // since, but it is read again all the same.
                char name[32];
                MakeHexFileName("doc", static_cast<uint32_t>(r.group), name);
                std::unique_ptr<char[]> store(DirFilePath(&prjDir_, name));
                std::string why;
                const int32_t stored = DVLclDBData::HighestSessionInFile(store.get(), why);
                if (stored < 0) {
                    ConsolePutLineOrHold((std::string("Store file ") + (store != nullptr ? store.get() : name) +
                                          " cannot be read: " + why + ". Record " + std::to_string(r.recNum) +
                                          " keeps the sessions that it names.")
                                             .c_str());
                    continue;
                }
                g->StoreSessionId = stored;
                if (conn.WriteObj(record) != 0)
                    break;
                told.push_back("Data file " + std::string(dataPath != nullptr ? dataPath.get() : data) + ": record " +
                               std::to_string(r.recNum) + " (category \"" + QuotedText(r.name) +
                               "\") named its store's sessions as " + std::to_string(r.named) +
                               "; it names them now as its store's file does, " +
                               (stored > 0 ? "up to " + std::to_string(stored) : std::string("as none")) + ".");
            }
            if (!ErrorPending() && conn.Commit()) {
                done = true;
                for (const std::string& line : told)
                    ConsolePutLineOrHold(line.c_str());
            } else {
                conn.Rollback();
            }
            ReportAndClear();
            conn.CloseFiles();
        }
        ReportAndClear();
    }
    return done;
}

bool DVORSADataSource::OfferRepair()
{
    if ((refusal_.kind != DVORSARefusal::kBTrees && refusal_.kind != DVORSARefusal::kOlderIndexes &&
         refusal_.kind != DVORSARefusal::kStoreSessions) ||
        ErrorPending())
        return false;
    const DVORSARefusal refused = refusal_;
    std::unique_ptr<char[]> bt(DirFilePath(&dbDir_, GetBTreeFileName().CStr()));
    std::unique_ptr<char[]> ix(DirFilePath(&dbDir_, GetIndexFileName().CStr()));
    if (refused.kind == DVORSARefusal::kStoreSessions) {
        if (xvt_dm_post_ask("Take the Store's", "Cancel", nullptr,
                            "The data file %s: %s.\n\nA store's file holds every session that its category's "
                            "objects carry: the record taking the store's own value loses nothing, and no backup "
                            "is needed. Take the store's value now?",
                            refused.file.c_str(), refused.found.c_str()) != RESP_DEFAULT)
            return false;
        if (!TakeStoresSessions(refused.sessions) || !OpenDatabase())
            return false;
        xvt_dm_post_note("The data source opens again: each record named names its store's sessions as the "
                         "store's file does. The console lists what was done.");
        return true;
    }
    if (refused.kind == DVORSARefusal::kOlderIndexes) {
        // Every answer loses nothing: the recovery keeps the files it replaces.
        const int answer =
            refused.indexAlone
                ? xvt_dm_post_ask("Recover", "Cancel", nullptr,
                                  "The record index %s is older than the data file and the b-tree file %s: %s.\n\n"
                                  "Recovering makes the record index again from the records that the data file "
                                  "holds, the newer ones with them, and rebuilds the b-tree file from them; the files "
                                  "it replaces are kept beside them. Recover the data source now?",
                                  refused.file.c_str(), bt != nullptr ? bt.get() : "", refused.found.c_str())
                : xvt_dm_post_ask("Recover", "Cancel", nullptr,
                                  "The record index %s and the b-tree file %s are older than the data file: %s.\n\n"
                                  "Recovering makes the record index again from the records that the data file "
                                  "holds, the newer ones with them, and rebuilds the b-tree file from them; the two "
                                  "older files are kept beside them. Recover the data source now?",
                                  refused.file.c_str(), bt != nullptr ? bt.get() : "", refused.found.c_str());
        if (answer != RESP_DEFAULT)
            return false;
        std::map<int32_t, int32_t> chosen;
        if (!ChooseOpenVersions(refused.open, chosen))
            return false;
        int32_t records = -1;
        std::vector<std::string> keptAs;
        if (!RecoverFromDataFile(records, keptAs, chosen) || !OpenDatabase())
            return false;
        xvt_dm_post_note("The data source was recovered: the record index %s was made again from the %ld records "
                         "that the data file holds, and the b-tree file %s was rebuilt from them. The files they "
                         "replace are kept as %s. The console lists what was done.",
                         ix != nullptr ? ix.get() : "", static_cast<long>(records), bt != nullptr ? bt.get() : "",
                         ListOf(keptAs).c_str());
        return true;
    }
    const int answer = xvt_dm_post_ask("Reindex", "Cancel", nullptr,
                                       "The b-tree file %s is damaged: %s.\n\nThe data source's records are whole, and "
                                       "reindexing rebuilds the b-tree file from them. Reindex the data source now?",
                                       refused.file.c_str(), refused.found.c_str());
    if (answer != RESP_DEFAULT)
        return false;
    std::vector<std::pair<std::string, std::string>> moved;
    const int32_t records = RebuildBTree(*this, &moved);
    if (records < 0 || !OpenDatabase())
        return false;
    std::string aside;
    if (!moved.empty()) {
        const std::string& to = moved.front().second;
        aside = ' ' + std::to_string(moved.size());
        aside += moved.size() == 1 ? " file that no record names was" : " files that no record names were";
        aside += " moved to " + to.substr(0, to.rfind('/')) + ".";
    }
    xvt_dm_post_note("The data source was reindexed: the b-tree file %s was rebuilt from its %ld records.%s "
                     "The console lists what was done.",
                     bt != nullptr ? bt.get() : refused.file.c_str(), static_cast<long>(records), aside.c_str());
    return true;
}

bool DVORSADataSource::ChooseOpenVersions(const std::vector<DVOpenVersions>& open, std::map<int32_t, int32_t>& chosen)
{
    chosen.clear();
    for (const DVOpenVersions& o : open) {
        const size_t n = std::min({o.positions.size(), o.names.size(), o.states.size()});
        if (n == 0)
            continue;
        const bool oneName =
            std::all_of(o.names.begin(), o.names.begin() + static_cast<std::ptrdiff_t>(n),
                        [&](const std::string& name) { return name == o.names.front(); });
        const std::string what = oneName ? o.kind + " \"" + o.names.front() + "\""
                                         : (strchr("aeiou", o.kind.empty() ? 'x' : o.kind[0]) != nullptr ? "an " : "a ") +
                                               o.kind;
        const std::string count = n == 2 ? std::string("two") : std::to_string(n);
        // Two at a time: the one kept so far against the next.
        size_t kept = 0;
        for (size_t k = 1; k < n; ++k) {
            const std::string first = Says(o.names[kept], o.states[kept], o.names[k], o.states[k]);
            const std::string second = Says(o.names[k], o.states[k], o.names[kept], o.states[kept]);
            if (first.empty())
                continue;   // the same to the user
            const ASK_RESPONSE answer =
                xvt_dm_post_ask("The First", "The Second", "Cancel",
                                "The data file holds %s versions of %s, and nothing tells which of them is the newer: "
                                "the first is %s, the second is %s.\n\nWhich of them does the recovered record index "
                                "keep?",
                                count.c_str(), what.c_str(), first.c_str(), second.c_str());
            if (answer == RESP_2)
                kept = k;
            else if (answer != RESP_DEFAULT)
                return false;
        }
        chosen[o.id] = o.positions[kept];
    }
    return true;
}

namespace {

// Keeps a copy of the file's bytes beside it, under its name and ".older" (or the next free of
// ".older2" to ".older100"), never over another file; answers the copy's name, empty when none
// could be made (why is on the console).
std::string KeepBeside(DVFileStream& file)
{
    const char* path = file.GetName() != nullptr ? file.GetName() : "";
    const int32_t size = file.GetSize();
    std::string bytes(static_cast<size_t>(std::max<int32_t>(size, 0)), '\0');
    if (!ErrorPending() && size > 0) {
        file.SetPosition(0, 0);
        file.ReadBytes(bytes.data(), size);
    }
    if (ErrorPending()) {
        ReportAndClear();
        ConsolePutLineOrHold((std::string("File ") + path + " cannot be read to keep it.").c_str());
        return std::string();
    }
    for (int n = 1; n <= 100; ++n) {
        const std::string to = std::string(path) + ".older" + (n == 1 ? std::string() : std::to_string(n));
        const ReplaceFileResult r = CreateWholeFile(to.c_str(), bytes.data(), bytes.size(), kModeOfReplaced);
        if (r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable)
            return to;
        if (r != ReplaceFileResult::kExists) {
            ConsolePutLineOrHold(("File " + std::string(path) + " cannot be kept as " + to + ": " +
                                  ReplaceFileFailure(errno) + ".")
                                     .c_str());
            return std::string();
        }
    }
    ConsolePutLineOrHold((std::string("File ") + path + " cannot be kept: the names " + path + ".older to " + path +
                          ".older100 are all taken.")
                             .c_str());
    return std::string();
}

}  // namespace

bool DVORSADataSource::RecoverFromDataFile(int32_t& records, std::vector<std::string>& keptAs,
                                           const std::map<int32_t, int32_t>& chosen)
{
    records = -1;
    keptAs.clear();
    if (ErrorPending())
        return false;
    gError.Clear();
    NameIn(ix_, &dbDir_, GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, GetBTreeFileName().CStr());
    if (ErrorPending() || OpenFiles() != 0) {
        ReportAndClear();
        CloseFiles();
        xvt_dm_post_error("The data source cannot be recovered: its files cannot be opened.");
        return false;
    }
    bool ok = false;
    bool told = false;
    std::string image;
    std::vector<std::string> lines;
    {
        DVDbase base(&ix_, &db_);
        base.OpenToRead();
        std::unique_ptr<char[]> counter(DirFilePath(&dbDir_, GetCounterFileName().CStr()));
        // The trees of the records say under which number the older index holds each record: a
        // block that an entry of another record names holds a version that the index does not know.
        DVDiskTree* trees[DVORSAConnection::kTreeCount] = {};
        for (int tree : {DVORSAConnection::kPrj, DVORSAConnection::kPrjEnt, DVORSAConnection::kDocGrp,
                         DVORSAConnection::kDoc, DVORSAConnection::kExpObj}) {
            const int32_t number = GetBTreeNumber(name_.CStr(), DVORSAConnection::kTreeNames[tree]);
            if (number >= 0 && !ErrorPending())
                trees[tree] = new (std::nothrow) DVDiskTree(&bt_, number, 0);
            if (ErrorPending()) {
                delete trees[tree];
                trees[tree] = nullptr;
            }
            gError.Clear();
        }
        std::map<int32_t, DVORSAConnection::RecordVersions> found;
        int32_t notWhole = 0;
        if (OtherConnectionAliveIn(&dbDir_, "")) {
            ConsolePutLineOrHold("Database in use by another program: the data source is not recovered");
            xvt_dm_post_error("The database is in use by another program: close the project there first.");
            told = true;
        } else if (ErrorPending() || !DVORSAConnection::ReadRecordsWhole(base, db_.IsASCII(), counter.get(), trees,
                                                                          found, notWhole)) {
            ReportAndClear();
            ConsolePutLineOrHold(("The data source is not recovered: the blocks of its data file " +
                                  std::string(db_.GetName() != nullptr ? db_.GetName() : "") + " cannot be read.")
                                     .c_str());
        } else {
            // A document or a category whose file is not in the project directory is no record that
            // was committed (a killed add leaves a block written and never named): it is left as it
            // is.
            std::vector<DVDbEntry> entries;
            for (auto& [id, record] : found) {
                const std::vector<DVORSAConnection::FoundVersion>& of = record.versions;
                size_t kept = record.choice.kept;
                size_t prev = record.choice.prev;
                // The user's choice, where nothing told.
                const auto choice = chosen.find(id);
                for (size_t i = 0; choice != chosen.end() && i < of.size(); ++i) {
                    if (of[i].position == choice->second && i != kept) {
                        prev = kept;
                        kept = i;
                    }
                }
                DVObjRecData* r = AsRecord(of[kept].record);
                if (r->GetObjType() == kObjTypeDoc || r->GetObjType() == kObjTypeDocGrp) {
                    char name[32];
                    MakeHexFileName("doc", static_cast<uint32_t>(id), name);
                    std::unique_ptr<char[]> file(DirFilePath(&prjDir_, name));
                    struct stat st {};
                    if (file == nullptr || lstat(file.get(), &st) != 0) {
                        lines.push_back("Not recovered: the " + RecordWhat(r) + ", whose file " +
                                        (file != nullptr ? file.get() : name) + " is not there.");
                        continue;
                    }
                }
                DVDbEntry e{0, 0, 0, of[kept].position, of[kept].length, 0, 0};
                if (prev < of.size()) {
                    e.prevPos = of[prev].position;
                    e.prevLen = of[prev].length;
                }
                if (record.choice.open.size() > 1) {
                    const size_t other = kept != record.choice.open[0] ? record.choice.open[0] : record.choice.open[1];
                    DVObjRecData* o = AsRecord(of[other].record);
                    lines.push_back("Recovered the " + RecordWhat(r) + " from one of its " + std::to_string(of.size()) +
                                    " versions in the data file, which does not tell which is the newer: the one kept " +
                                    (choice != chosen.end() ? "(as chosen) " : "") + "is " + RecordSays(r, o) +
                                    ", another " + RecordSays(o, r) + ".");
                }
                entries.push_back(e);
            }
            if (notWhole > 0)
                lines.push_back(std::to_string(notWhole) + (notWhole == 1 ? " block" : " blocks") +
                                " in use of the data file hold no whole record: left as they are.");
            records = static_cast<int32_t>(entries.size());
            ok = base.IndexImage(entries, image);
        }
        if (!ok && !ErrorPending() && records >= 0)
            DV_FAIL(kErrIO);
        ReportAndClear();
        for (DVDiskTree* t : trees)
            delete t;
        gError.Clear();
    }
    // The two files are kept before the index is replaced; the b-tree file is rebuilt in place.
    if (ok) {
        for (DVFileStream* f : {&ix_, &bt_}) {
            const std::string to = KeepBeside(*f);
            if (to.empty()) {
                ok = false;
                break;
            }
            keptAs.push_back(to);
        }
    }
    std::string ixPath = ix_.GetName() != nullptr ? ix_.GetName() : "";
    CloseFiles();
    gError.Clear();
    if (ok) {
        const ReplaceFileResult r = ReplaceFile(ixPath.c_str(), image.data(), image.size(), kModeOfReplaced);
        ok = r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable;
        if (!ok)
            ConsolePutLineOrHold(("Record index " + ixPath + " cannot be written: " + ReplaceFileFailure(errno) +
                                  ". Nothing was recovered.")
                                     .c_str());
    }
    if (!ok) {
        if (!told)
            xvt_dm_post_error("The data source could not be recovered: the console says why. Nothing was written to "
                              "its record index.");
        return false;
    }
    ConsolePutLineOrHold(("Recovered the record index " + ixPath + " from the data file: " + std::to_string(records) +
                          (records == 1 ? " record" : " records") + ". The files it replaces are kept as " +
                          ListOf(keptAs) + ".")
                             .c_str());
    for (const std::string& line : lines)
        ConsolePutLineOrHold(line.c_str());
    // The b-tree file follows the records, as a reindex makes it.
    const int32_t reindexed = RebuildBTree(*this);
    if (reindexed < 0)
        return false;
    records = reindexed;
    return true;
}

int DVORSADataSource::OpenDatabase()
{
    const char* name = nullptr;
    if (!ConfigGetString(name_.CStr(), "DatabaseName", name) || name == nullptr || name[0] == '\0') {
        xvt_dm_post_error("Database name not specified");
        return 0;
    }
    dbName_ = DVString(name);
    refusal_ = DVORSARefusal{};
    // A second Open lets go of what the first one made.
    delete base_;
    base_ = nullptr;
    delete prjTree_;
    prjTree_ = nullptr;
    gError.Clear();
    NameIn(ix_, &dbDir_, GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, GetBTreeFileName().CStr());
    if (ErrorPending() || OpenFiles() != 0) {
        ReportAndClear();
        // The file that did not open, and why, for the box: the data source is opened for reading
        // and writing, so a file this account may only read refuses it as a missing one does.
        std::string why;
        for (DVFileStream* f : {&ix_, &db_, &bt_}) {
            if (f->IsOpen())
                continue;
            why = UnopenedLine(f->GetName());
            break;
        }
        CloseFiles();
        gError.Clear();
        // A file refused for not being plain was named in a box of its own: it exists.
        if (!ix_.NotPlain() && !db_.NotPlain() && !bt_.NotPlain())
            xvt_dm_post_error("Database does not exist%s", why.c_str());
        return 0;
    }
    base_ = new (std::nothrow) DVDbase(&ix_, &db_);
    DVDiskTree* trees[DVORSAConnection::kTreeCount] = {};
    DVORSAConnection::IndexCheck found;
    if (base_ == nullptr)
        DV_FAIL(kErrOutOfMemory);
    else
        DVORSAConnection::OpenChecked(name_.CStr(), *base_, ix_, db_, bt_, trees, &prjDir_, found, refusal_);
    // The project list is read from the tree of projects; the others served the check.
    prjTree_ = trees[DVORSAConnection::kPrj];
    trees[DVORSAConnection::kPrj] = nullptr;
    for (DVDiskTree* t : trees)
        delete t;
    CloseFiles();
    if (ErrorPending()) {
        ReportAndClear();
        return 0;
    }
    return 1;
}

int DVORSADataSource::GetPrjList(DVPrjRecCol& list)
{
    if (ErrorPending())
        return gError.GetCode();
    list.Clear();
    bool done = false;
    if (open_ && prjTree_ != nullptr && base_ != nullptr && OpenFiles() == 0) {
        int32_t count = prjTree_->Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, kAllResults);
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            auto* prj = new DVPrjRecData;
            if (prj == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj handle(prj);
            prj->SetRecNum(prjTree_->NextResult());
            DVTypedRead typed(*prj, prj->GetRecNum());
            if (!base_->ReadRecord(typed) || typed.otherType) {
                // A project not committed yet, or one whose delete ended before its entry went.
                if (!ErrorPending())
                    continue;
                DV_FAIL(kErrIO);
                break;
            }
            list.AppendRecord(handle);
        }
        done = !ErrorPending();
        ReportAndClear();
        CloseFiles();
    }
    list.BuildIndex();
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// DVORSAConnection: life and files

const char* const DVORSAConnection::kTreeNames[kTreeCount] = {
    "Prj", "PrjEnt", "PrjEntPrjIdObjId", "PrjEntGrpIdObjId", "DocGrp", "DocGrpParIdObjId", "Doc",
    "DocGrpIdObjId", "ExpObj", "ExpObjExpTypeObjId", "ExpObjGrpIdObjId",
};

bool DVORSAConnection::Failed(int line)
{
    if (!ErrorPending())
        return false;
    gError.Clear();
    DVSetError(kErrIO, DV_ERR_PKG, DV_ERR_FILE, line, __FILE__);
    return true;
}

DVORSAConnection::DVORSAConnection(DVORSADataSource& ds, bool forRebuild)
{
    if (ErrorPending())
        return;
    dbDir_ = *ds.GetDatabaseDir();
    NameIn(ix_, &dbDir_, ds.GetIndexFileName().CStr());
    NameIn(db_, &dbDir_, ds.GetDataFileName().CStr());
    NameIn(bt_, &dbDir_, ds.GetBTreeFileName().CStr());
    if (!ErrorPending())
        OpenFiles();
    IndexCheck found;
    if (!ErrorPending()) {
        base_ = new (std::nothrow) DVDbase(&ix_, &db_);
        if (base_ == nullptr) {
            DV_FAIL(kErrOutOfMemory);
        } else if (!forRebuild) {
            OpenChecked(ds.GetName().CStr(), *base_, ix_, db_, bt_, trees_, ds.GetPrjDir(), found, refusal_);
        } else {
            // The b-trees are made anew: only the records are checked, and a rebuild from records
            // that cannot be read is refused.
            DVDiskTree* none[kTreeCount] = {};
            base_->Open([&] { return CheckTreesAgainstRecords(*base_, none, found) && found.dataDamage.empty(); });
            ReportDamagedRecords(refusal_, *base_, ix_, db_, found.dataDamage);
        }
    }
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        const int32_t n = DVORSADataSource::GetBTreeNumber(ds.GetName().CStr(), kTreeNames[i]);
        if (n < 0)
            DV_FAIL(kErrIO);
        treeNumbers_[i] = n;
    }
    if (!ErrorPending())
        MakeQueryFile();
    if (!ErrorPending())
        RemoveLeftoverQueryFiles();
    if (!ErrorPending()) {
        if (const DIRECTORY* prjDir = ds.GetPrjDir()) {
            prjDir_ = *prjDir;
            havePrjDir_ = true;
        }
        gError.Clear();   // without a project directory there are no files to count
        FILE_SPEC spec{};
        spec.dir = dbDir_;
        snprintf(spec.name, sizeof spec.name, "%s", ds.GetCounterFileName().CStr());
        // The ids that the check just found serve the counter's first look. A reindex hands out
        // no ids: the next connection looks at the counter.
        if (!forRebuild)
            counter_.Init(&spec, [this, scanned = std::optional<IndexCheck>(found)]() mutable {
                std::optional<IndexCheck> known;
                known.swap(scanned);
                return IdsInUse(known ? &*known : nullptr);
            });
    }
    // What programs killed inside a transaction left reserved ends here, at the start of the next
    // session, not only at a repair (or when another program needs one of their records).
    ClearDeadSessions();
    Failed(__LINE__);
    CloseFiles();
    ds.SetRefusal(refusal_);
}

// The session's query file is made new, never taken over: a file already there under its name (one
// that a program left behind an index restored from a backup, or one that somebody put there) is
// left as it is, and the session takes the next number until the name is free. When none is, or
// the file cannot be made, a box names the file and why, and the connection fails. Another program
// of this account that tidies query files (RemoveLeftoverQueryFiles) may take the file for a dead
// session's between its making and its lock: one that is no longer there once locked is made
// again, so that the lock is always held on the file that other programs look at.
void DVORSAConnection::MakeQueryFile()
{
    char name[32];
    int remade = 0;
    for (int tries = 1;; ++tries) {
        MakeHexFileName("qry", static_cast<uint32_t>(base_->GetSessionId()), name);
        NameIn(qry_, &dbDir_, name);
        qry_.Create();
        if (!ErrorPending()) {
            qryExists_ = true;   // this session's own file, removed with the connection
            qry_.Open(kFileReadWrite);
            if (!ErrorPending())
                qry_.LockBytes(0, 1);
            if (!ErrorPending() && qry_.StillNamed())
                return;
            const bool removed = access(qry_.GetName(), F_OK) != 0 && errno == ENOENT;
            if (ErrorPending() && !removed)
                return;
            // Removed, or another file put in its place: the name is tried again, and when it is
            // taken the next session's.
            gError.Clear();
            if (qry_.IsOpen())
                qry_.Close();
            gError.Clear();
            qryExists_ = false;
            if (++remade == kQueryFileTries) {
                xvt_dm_post_error("Cannot open the project: its query file %s was removed each time it was made.",
                                  qry_.GetName());
                DV_FAIL(kErrIO);
                return;
            }
            --tries;
            continue;
        }
        const int err = errno;
        const std::string owner = FileOwnerName(qry_.GetName());
        if (owner.empty() || tries == kQueryFileTries) {
            if (!owner.empty())
                xvt_dm_post_error("Cannot open the project: the query files of %d sessions in a row are already "
                                  "there, the last %s (owned by %s). Have them removed, then open the project "
                                  "again.",
                                  tries, qry_.GetName(), owner.c_str());
            else
                xvt_dm_post_error("Cannot open the project: its query file %s cannot be made (%s).", qry_.GetName(),
                                  strerror(err));
            return;
        }
        gError.Clear();
        base_->TakeNextSession();
        if (ErrorPending())
            return;
    }
}

// The query files that sessions of this account left when their programs were killed: each empty
// file named as a session's query file, other than this connection's, that is this account's and
// that no program holds locked (RemoveIfLeftOver, the rule of a save's temporary files). Another
// account's are left for their owner or a repair. Only tidying: it sets no code.
void DVORSAConnection::RemoveLeftoverQueryFiles()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    const char* slash = strrchr(qry_.GetName() != nullptr ? qry_.GetName() : "", '/');
    const std::string own = slash != nullptr ? slash + 1 : "";
    if (DIR* d = opendir(dbDir_.path)) {
        while (dirent* e = readdir(d)) {
            int32_t session = 0;
            if (!MadeHexFileNumber("qry", e->d_name, &session) || own == e->d_name)
                continue;
            const std::string path = std::string(dbDir_.path) + "/" + e->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
                RemoveIfLeftOver(path.c_str());
        }
        closedir(d);
    }
    gError.Clear();
    gError.SetCode(entry);
}

// A session is alive while its program holds the lock on its query file (taken before the
// session reserves anything). The files of dead sessions stay for the repair to remove: a file
// just made and not yet locked must not go.
bool DVORSAConnection::SessionAlive(int32_t session)
{
    if (session == base_->GetSessionId())
        return true;
    char name[32];
    MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    const int32_t entry = gError.GetCode();
    gError.Clear();
    DVFile other;
    NameIn(other, &dbDir_, name);
    bool alive = false;
    if (!ErrorPending() && other.Exists() && !ErrorPending()) {
        other.Open(kFileReadWrite);
        if (!ErrorPending()) {
            other.TryLockBytes(0, 1);   // a live program holds it: no wait tells more
            alive = ErrorPending();
            gError.Clear();
            if (!alive)
                other.UnlockBytes(0, 1);
            gError.Clear();
            other.Close();
        } else {
            // A file that cannot be opened (its program just removing it, or no rights to it)
            // is taken for alive: clearing a live session's reservations would make two owners.
            alive = true;
        }
    }
    gError.Clear();
    gError.SetCode(entry);
    return alive;
}

std::string DVORSAConnection::SessionUser(int32_t session)
{
    char name[32];
    MakeHexFileName("qry", static_cast<uint32_t>(session), name);
    return FileOwnerName((std::string(dbDir_.path) + "/" + name).c_str());
}

void DVORSAConnection::ClearDeadSessions()
{
    if (ErrorPending())
        return;
    std::map<int32_t, bool> known;
    base_->ClearReservations([&](int32_t session) {
        auto it = known.find(session);
        return it != known.end() ? it->second : (known[session] = SessionAlive(session));
    });
}

// A dead program is told from a live one by the lock on its session's query file, never by how
// long it has held the record: the record is taken over on the first refusal, and the program
// that needs it never waits for it.
bool DVORSAConnection::ReserveTakingOver(DVObjRecData& r)
{
    refusedBy_ = 0;
    if (base_ == nullptr)
        return false;
    if (base_->ReserveRecord(r))
        return true;
    const int32_t holder = base_->RefusedBy();
    if (ErrorPending() || base_->RecordGone() || holder == 0)
        return false;
    if (SessionAlive(holder)) {
        refusedBy_ = holder;
        return false;
    }
    // Named before the clearing: a query file may go with its session's reservations.
    const std::string user = SessionUser(holder);
    // A holder that let go just before its program ended leaves nothing to take over.
    if (base_->ReserveRecord(r))
        return true;
    if (ErrorPending() || base_->RecordGone() || base_->RefusedBy() != holder) {
        refusedBy_ = base_->RefusedBy();
        return false;
    }
    ClearDeadSessions();
    if (ErrorPending() || !base_->ReserveRecord(r)) {
        refusedBy_ = base_->RefusedBy();
        return false;
    }
    const std::string line = "Took over " + RecordWhat(&r) + " from " +
                             (user.empty() ? std::string("a program") : "a program of " + user) +
                             " that is gone (session " + std::to_string(holder) +
                             "): what it left unfinished in the data source is undone.";
    ConsolePutLineOrHold(line.c_str());
    return true;
}

std::string DVORSAConnection::LockHolder() { return lockRefused_ && refusedBy_ != 0 ? SessionUser(refusedBy_) : ""; }

DVORSAConnection::~DVORSAConnection()
{
    const int32_t entry = gError.GetCode();
    gError.Clear();
    // A connection whose files never opened has nothing in them to let go of (and a file refused
    // then is not refused and told a second time).
    if (base_ != nullptr)
        OpenFiles();
    gError.Clear();
    delete base_;
    for (DVDiskTree*& t : trees_) {
        delete t;
        t = nullptr;
    }
    gError.Clear();
    CloseFiles();
    if (qryExists_) {
        CloseKeeping(qry_);
        qry_.Remove();
        ReportAndClear();
    }
    gError.SetCode(entry);
}

// The query file stays open (and locked) for the connection's life: only the three database
// files follow the transactions.
int32_t DVORSAConnection::OpenFiles()
{
    if (ErrorPending())
        return gError.GetCode();
    if (!DirExists(&dbDir_)) {
        NoteUnopenedDirectory(dbDir_.path);
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    for (DVFileStream* f : {&ix_, &db_, &bt_}) {
        if (!f->IsOpen())
            f->Open(kFileReadWrite);
        if (ErrorPending()) {
            // A file that is no plain file was told in a box of its own.
            if (!f->NotPlain())
                NoteUnopenedFile(f->GetName());
            break;
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::CloseFiles()
{
    for (DVFileStream* f : {&ix_, &db_, &bt_})
        CloseKeeping(*f);
    return gError.GetCode();
}

// The records are the truth and the indexes follow them: the records' commit decides. When it
// fails, the caller's rollback takes the session's index insertions back as well. Once it has
// succeeded the session's changes stand: a tree whose commit then fails (or a program killed
// before its trees are committed) keeps entries that name records that are gone, which every
// search passes over, and its insertions stay.
int DVORSAConnection::Commit()
{
    const bool saving = base_ != nullptr && base_->GetLogCount() > 0;
    if (base_ != nullptr && (!base_->Commit() || ErrorPending()))
        return 0;
    if (saving)
        RemoveLeftoverQueryFiles();
    for (DVDiskTree* t : trees_) {
        if (t != nullptr && (!t->Commit() || ErrorPending())) {
            ReportAndClear();
            t->Forget();
        }
    }
    return 1;
}

int DVORSAConnection::Rollback()
{
    if (base_ != nullptr)
        base_->Rollback();
    for (DVDiskTree* t : trees_)
        if (t != nullptr)
            t->Rollback();
    return 1;
}

int32_t DVORSAConnection::NextIds(int32_t& first, int32_t n, bool sessions)
{
    first = 0;
    if (ErrorPending())
        return gError.GetCode();
    int32_t id = 0;
    if (counter_.Next(id, n, sessions ? kLastId : kLastRecordId) != 0) {
        Failed(__LINE__);
        return gError.GetCode();
    }
    first = id;
    return 0;
}

// Every active record, every key of every index (a key names ObjIds only: its own, and its
// group's, project's or parent's), every file named after an id and the session ids that the
// groups' records say their stores hold count: an add in progress in another program has its
// index entries and its file before its record is committed, and a store's sessions are named in
// its group's record before a file that holds them is written. A file that no record names is
// looked at only when its id is above the others (most often none is).
DVIdsInUse DVORSAConnection::IdsInUse(const IndexCheck* scanned)
{
    if (ErrorPending() || base_ == nullptr)
        return DVIdsInUse(-1);
    const bool opened = !ix_.IsOpen();
    if (OpenFiles() != 0)
        return DVIdsInUse(-1);
    IndexCheck found;
    if (scanned != nullptr)
        found = *scanned;
    else
        CheckTreesAgainstRecords(*base_, trees_, found);
    DVIdsInUse inUse(0);
    std::set<int32_t> nearTheTop;   // ids near the top that the database itself uses
    auto count = [&](int32_t id) {
        if (NearTheTop(id))
            nearTheTop.insert(id);
        else
            inUse.floor = std::max(inUse.floor, id);
    };
    for (int32_t id : found.ids)
        count(id);
    const std::string data = db_.GetName() != nullptr ? db_.GetName() : "";
    std::vector<DVIdCarrier> sessions;   // the records that name sessions near the top
    for (const IndexCheck::NamedSessions& named : found.sessions) {
        if (!NearTheTop(named.session)) {
            count(named.session);
            continue;
        }
        const std::string id = std::to_string(named.session);
        const std::string what = "category record " + std::to_string(named.recNum) + " (\"" +
                                 QuotedText(named.name) + "\") of data file " + data +
                                 " names its store's sessions as " + id;
        inUse.stepOver.push_back(named.session);
        sessions.push_back(DVIdCarrier{named.session,
                                       "The " + what + ", near the top of the ids (they end at " +
                                           std::to_string(kLastId) + "). New ids step over it instead of following it.",
                                       "", what});
    }
    std::vector<DVIdCarrier> files;   // the files that no record names above the floor
    if (havePrjDir_ && !ErrorPending()) {
        // A group record written by an older program does not name the sessions of its store,
        // which a load of any other store must not take: the store's file tells them. A store
        // that cannot be read is named; no one can load it as it stands.
        // So does one whose record names a session near the top (stepped over): the record tells
        // nothing of the store's sessions below it, which the first add of a later load takes.
        for (const IndexCheck::NamedSessions& named : found.sessions) {
            if (named.session != 0 && !NearTheTop(named.session))
                continue;
            char name[32];
            MakeHexFileName("doc", static_cast<uint32_t>(named.group), name);
            std::unique_ptr<char[]> path(DirFilePath(&prjDir_, name));
            if (path == nullptr)
                continue;
            std::string why;
            const int32_t held = DVLclDBData::HighestSessionInFile(path.get(), why, named.session != 0);
            if (held < 0)
                ConsolePutLineOrHold((std::string("Store file ") + path.get() + " cannot be read: " + why +
                                      ". The sessions it holds are not counted.")
                                         .c_str());
            count(held);
        }
        // A file that a reindex moved aside keeps its id: a new document must not take its name.
        // But a name is no more than a name, and a file's bytes are anybody's: a file that no
        // record names (empty, foreign, a link, or a copy of a real document) never raises the
        // floor, wherever its id stands; new ids step over it. The ids that records name, which
        // only the program writes, set the floor.
        const int prjFd = open(prjDir_.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string dir = prjDir_.path;
        if (!dir.empty() && dir.back() != '/')
            dir += '/';
        std::map<uint32_t, std::string> accounts;
        for (bool aside : {false, true}) {
            const int fd = prjFd >= 0 ? OpenIdFolder(prjFd, aside) : -1;
            std::vector<IdFile> named;
            IdFilesIn(fd, aside, named);
            std::sort(named.begin(), named.end(), [](const IdFile& a, const IdFile& b) { return a.id < b.id; });
            for (const IdFile& f : named) {
                if (f.id <= inUse.floor || (f.carries && std::binary_search(found.ids.begin(), found.ids.end(), f.id)))
                    continue;
                std::string owner;
                const std::string why = NoDocument(fd, f.name.c_str(), &owner, accounts);
                const std::string id = std::to_string(f.id);
                const std::string file = dir + (aside ? std::string(kUnrecordedFolder) + "/" : "") + f.name +
                                         (owner.empty() ? "" : " (owned by " + owner + ")");
                std::string line;
                if (!f.carries)
                    line = "File " + file + " is named like the file of the id " + id +
                           ", but this program makes no such name (it writes an id's digits in lower case" +
                           (aside ? ", and after a moved file's name only a number from 1 to " +
                                        std::to_string(kAsideNames - 1)
                                  : std::string()) +
                           "): it carries no id, and new ids pass it by.";
                else
                    line = "File " + file + " is named after the id " + id +
                           (!why.empty() ? ", but no record names it, and " + why
                            : NearTheTop(f.id) ? ", near the top of the ids (they end at " + std::to_string(kLastId) +
                                                     "), and no record names it"
                                               : ", and no record names it") +
                           ". New ids step over " + id + " instead of following it.";
                files.push_back(DVIdCarrier{f.id, line, file,
                                            f.carries ? "file " + file + " is named after the id " + id : ""});
                if (f.carries)
                    inUse.stepOver.push_back(f.id);
            }
            if (fd >= 0)
                close(fd);
        }
        if (prjFd >= 0)
            close(prjFd);
    }
    for (int32_t id : nearTheTop) {
        inUse.stepOver.push_back(id);
        inUse.carriers.push_back(DVIdCarrier{id,
                                             "The records of data file " + data + " use the id " + std::to_string(id) +
                                                 ", near the top of the ids (they end at " + std::to_string(kLastId) +
                                                 "). New ids step over it instead of following it.",
                                             "", "the records of data file " + data + " use the id " + std::to_string(id)});
    }
    for (DVIdCarrier& c : sessions)
        inUse.carriers.push_back(std::move(c));
    for (DVIdCarrier& c : files)
        inUse.carriers.push_back(std::move(c));
    std::sort(inUse.stepOver.begin(), inUse.stepOver.end());
    inUse.stepOver.erase(std::unique(inUse.stepOver.begin(), inUse.stepOver.end()), inUse.stepOver.end());
    const bool failed = ErrorPending();
    if (opened)
        CloseFiles();
    return failed ? DVIdsInUse(-1) : inUse;
}

bool DVORSAConnection::CheckTreesAgainstRecords(DVDbase& base, DVDiskTree* const (&trees)[kTreeCount],
                                                IndexCheck& found)
{
    found = IndexCheck{};
    if (ErrorPending())
        return false;
    int32_t records = base.GetRecordCount();
    // Every key in order (as the trees give them), each tree's own.
    std::vector<std::string> keys[kTreeCount];
    for (int tree = 0; tree < kTreeCount && !ErrorPending(); ++tree) {
        if (trees[tree] == nullptr)
            continue;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            IdsOfKey(key, tree == kExpObjExpTypeObjId, [&](int32_t id) { found.ids.push_back(id); });
            // A record number beyond the count is one that another program has added since, or
            // one that this index never held.
            if (recNum > records && found.indexDamage.empty()) {
                records = base.GetRecordCount();
                if (recNum > records && !ErrorPending()) {
                    found.indexDamage = "its " + std::to_string(records) + " records end before record " +
                                        std::to_string(recNum) + ", which the b-tree file names";
                    found.namesBeyondCount = true;
                }
            }
            keys[tree].emplace_back(key);
        });
    }
    // Entries are made before their record is committed and removed only after its delete is: a
    // committed record has all of its entries, unless another program committed it after its
    // tree was read (it is looked up again) or deleted it since (it is read again).
    for (int32_t n = 1; n <= records && !ErrorPending(); ++n) {
        DVAnyRecordRead read;
        DVObjRecData* r = base.ReadCommitted(read, n) ? AsRecord(read.record) : nullptr;
        if (!read.fault.empty()) {
            // Every version that the index names was written whole before it was named.
            found.dataDamage = "record " + std::to_string(n) + ", where the record index names it, " + read.fault;
            break;
        }
        if (r == nullptr)
            continue;
        found.ids.push_back(r->GetObjId());
        if (r->GetObjType() == kObjTypeDocGrp) {
            auto* g = static_cast<DVDocGrpRecData*>(r);
            found.sessions.push_back({n, g->GetObjId(), g->GrpName.CStr(), g->StoreSessionId});
        }
        if (found.tree >= 0)
            continue;
        Entries e;
        const int entries = EntriesOf(*r, e);
        for (int i = 0; i < entries && !ErrorPending(); ++i) {
            const int tree = e.tree[i];
            if (trees[tree] == nullptr || std::binary_search(keys[tree].begin(), keys[tree].end(), e.key[i]) ||
                TreeHolds(trees[tree], e.key[i]))
                continue;
            DVAnyRecordRead again;
            DVObjRecData* now = base.ReadCommitted(again, n) ? AsRecord(again.record) : nullptr;
            if (now == nullptr || !HasEntry(*now, tree, e.key[i]))
                continue;
            found.tree = tree;
            found.treeRecord = n;
            found.treeDamage = std::string("its tree ") + kTreeNames[tree] + " has no entry " + e.key[i] +
                               " for record " + std::to_string(n);
            break;
        }
    }
    std::sort(found.ids.begin(), found.ids.end());
    found.ids.erase(std::unique(found.ids.begin(), found.ids.end()), found.ids.end());
    return !ErrorPending();
}

// The counter file is read after the records: a session that another program named since was
// handed out before it was named, so the counter read then holds it.
void DVORSAConnection::CheckNamedSessions(IndexCheck& found, const std::string& counter, const DIRECTORY* prjDir)
{
    if (ErrorPending() || found.sessions.empty() || !found.dataDamage.empty())
        return;
    int32_t held = -1;
    std::string state;
    const bool whole = DVStreamCounter::Peek(counter.c_str(), &held, &state);
    // A counter below the records' ids was put back from an older backup: it cannot tell.
    int32_t records = 0;
    for (int32_t id : found.ids)
        if (!NearTheTop(id))
            records = std::max(records, id);
    const bool tells = whole && held >= records;
    for (const IndexCheck::NamedSessions& named : found.sessions) {
        const int32_t session = named.session;
        if (session == 0 || (session > 0 && (tells ? session <= held : !NearTheTop(session))))
            continue;
        std::string why, file;
        int32_t inFile = 0;
        if (prjDir != nullptr) {
            char name[32];
            MakeHexFileName("doc", static_cast<uint32_t>(named.group), name);
            DIRECTORY dir = *prjDir;
            std::unique_ptr<char[]> path(DirFilePath(&dir, name));
            file = path != nullptr ? path.get() : name;
            inFile = DVLclDBData::HighestSessionInFile(path.get(), why);
        }
        if (session > 0 && inFile == session)
            continue;   // the store's file holds it: a counter put back alone
        if (!tells && session > 0 && inFile >= 0 && !file.empty()) {
            // Only the store's file contradicts the record: the counter cannot tell whether it
            // handed the session out. The store's file holds every session of the category's
            // objects, so its own value loses nothing.
            found.storeSessions.push_back({named.recNum, named.group, named.name, session, inFile});
            found.storeSessionsFound +=
                std::string(found.storeSessionsFound.empty() ? "" : "; ") + "record " +
                std::to_string(named.recNum) + ", where the record index names it, is category \"" +
                QuotedText(named.name) + "\", whose store's sessions it names as " + std::to_string(session) +
                ", near the top of the ids, but the store's file " + file + " " +
                (inFile > 0 ? "holds sessions up to " + std::to_string(inFile) : std::string("holds none")) +
                ", and the counter file " + counter + " (which " + state + ") cannot tell";
            continue;
        }
        found.dataDamage = "record " + std::to_string(named.recNum) + ", where the record index names it, is " +
                           "category \"" + QuotedText(named.name) + "\", whose store's sessions it names as " +
                           std::to_string(session);
        if (session < 0) {
            found.dataDamage += ", below 0";
            return;
        }
        found.dataDamage += ": neither the counter file " + counter + " (which " + state + ")";
        if (!file.empty())
            found.dataDamage += " nor the store's file " + file + " (" +
                                (inFile < 0   ? "which cannot be read: " + why
                                 : inFile > 0 ? "whose sessions end at " + std::to_string(inFile)
                                              : std::string("which holds none")) +
                                ")";
        found.dataDamage += " accounts for that session";
        return;
    }
}

bool DVORSAConnection::FindRecordsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                               DVDiskTree* const (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                               IndexCheck& found)
{
    found.olderIndexes.clear();
    found.open.clear();
    if (ErrorPending() || prjDir == nullptr)
        return !ErrorPending();
    // The files that nothing names; one that an add of another program made since its keys were
    // read has them now.
    std::map<int32_t, std::string> unnamed;
    if (DIR* d = opendir(prjDir->path)) {
        while (dirent* e = readdir(d)) {
            int32_t id = 0;
            if (RecordFileId(e->d_name, &id) && !std::binary_search(found.ids.begin(), found.ids.end(), id))
                unnamed[id] = e->d_name;
        }
        closedir(d);
    }
    for (auto it = unnamed.begin(); it != unnamed.end() && !ErrorPending();) {
        const char* key = DVDiskTree::FormatKey(it->first);
        const bool keyed = (trees[kDoc] != nullptr && TreeHolds(trees[kDoc], key)) ||
                           (trees[kDocGrp] != nullptr && TreeHolds(trees[kDocGrp], key));
        it = keyed ? unnamed.erase(it) : std::next(it);
    }
    if (unnamed.empty() || ErrorPending())
        return !ErrorPending();
    // Each file with what its record calls it, as its versions stand.
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    if (!ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole))
        return !ErrorPending();
    std::vector<std::string> held;
    for (const auto& [id, name] : unnamed) {
        const auto r = records.find(id);
        if (r == records.end())
            continue;
        // Only a version that no entry names: one that an entry names is that record's, whatever
        // the file is.
        const std::vector<FoundVersion>& of = r->second.versions;
        const int16_t type = AsRecord(of.front().record)->GetObjType();
        if ((type != kObjTypeDoc && type != kObjTypeDocGrp) ||
            std::none_of(of.begin(), of.end(), [](const FoundVersion& v) { return v.namedLength < 0; }))
            continue;
        held.push_back(ChosenWhat(r->second, name.c_str()));
        if (r->second.choice.open.size() > 1)
            found.open.push_back(OpenOf(id, r->second));
    }
    if (held.empty())
        return true;
    found.olderIndexes = "the data file holds the records of " + ListOf(held) + " in " + prjDir->path +
                         ", which neither of them names";
    return true;
}

bool DVORSAConnection::ReadDataFileWhole(DVDbase& base, bool ascii, const char* counterFile,
                                         std::vector<FoundVersion>& versions, int32_t& notWhole, DVDbWriteOrder* order)
{
    versions.clear();
    notWhole = 0;
    const int32_t counter = CounterFileValue(counterFile);
    return base.ForEachVersionInUse(
        [&](const DVDbVersion& v, const char* bytes) {
            FoundVersion found;
            if (ReadWholeVersion(v, bytes, ascii, counter, found))
                versions.push_back(found);
            else
                ++notWhole;
        },
        order);
}

// What tells which of two versions of a record is the newer, most surely first: the order in which
// the data file's blocks were handed out; for a category, the session of its store that each
// names (a later save names a later session); of two versions that the index knows as they are,
// the one it names as current. A version that it does not know was written after it, but one that
// it knows may have been written again since, into the same block with the same length (a
// record reserved frees its previous block, which its next version then takes): that alone tells
// nothing.
DVORSAConnection::VersionChoice DVORSAConnection::ChooseVersion(const std::vector<FoundVersion>& versions,
                                                                const std::vector<bool>& known,
                                                                const DVDbWriteOrder& order)
{
    const size_t n = versions.size();
    // 1: version i is the newer, -1: version j, 0: nothing tells.
    auto newer = [&](size_t i, size_t j) {
        const bool after = order.WrittenAfter(versions[i].position, versions[j].position);
        if (after != order.WrittenAfter(versions[j].position, versions[i].position))
            return after ? 1 : -1;
        auto* gi = dynamic_cast<DVDocGrpRecData*>(versions[i].record.Get());
        auto* gj = dynamic_cast<DVDocGrpRecData*>(versions[j].record.Get());
        if (gi != nullptr && gj != nullptr && gi->StoreSessionId != 0 && gj->StoreSessionId != 0 &&
            gi->StoreSessionId != gj->StoreSessionId)
            return gi->StoreSessionId > gj->StoreSessionId ? 1 : -1;
        if (known[i] && known[j] && versions[i].namedAsData != versions[j].namedAsData)
            return versions[i].namedAsData ? 1 : -1;
        return 0;
    };
    VersionChoice choice;
    choice.prev = n;
    if (n == 0)
        return choice;
    // A record has its current and its previous version, and what killed programs left: a file
    // with more is made up, and only the first that no other beats is looked for.
    constexpr size_t kCompared = 64;
    if (n > kCompared) {
        for (size_t i = 1; i < n; ++i)
            if (newer(i, choice.kept) > 0)
                choice.kept = i;
        choice.prev = choice.kept == 0 ? 1 : 0;
        return choice;
    }
    // The versions that no other is shown to be newer than (all of them when the files say that
    // they are newer in a round, as only a made-up file can).
    auto unbeaten = [&](size_t left) {
        std::vector<size_t> top;
        for (size_t i = 0; i < n; ++i) {
            bool beaten = i == left;
            for (size_t j = 0; j < n && !beaten; ++j)
                beaten = j != i && j != left && newer(j, i) > 0;
            if (!beaten)
                top.push_back(i);
        }
        return top;
    };
    std::vector<size_t> top = unbeaten(n);
    if (top.empty())
        for (size_t i = 0; i < n; ++i)
            top.push_back(i);
    // Of those, a category checked in first (it keeps nobody out, and its owner may check it out
    // again): the one kept where the user is not asked, and the first offered where the user is.
    std::stable_sort(top.begin(), top.end(), [&](size_t a, size_t b) {
        auto out = [&](size_t i) {
            auto* g = dynamic_cast<DVDocGrpRecData*>(versions[i].record.Get());
            return g != nullptr && g->IsCheckedOut();
        };
        return !out(a) && out(b);
    });
    choice.kept = top.front();
    for (size_t i : top)
        if (!RecordSays(AsRecord(versions[i].record), AsRecord(versions[choice.kept].record)).empty()) {
            choice.open = top;
            break;
        }
    std::vector<size_t> next = unbeaten(choice.kept);
    choice.prev = !next.empty() ? next.front() : choice.kept == 0 ? 1 : 0;
    if (choice.prev >= n)
        choice.prev = n;
    return choice;
}

bool DVORSAConnection::ReadRecordsWhole(DVDbase& base, bool ascii, const char* counterFile,
                                        DVDiskTree* const (&trees)[kTreeCount],
                                        std::map<int32_t, RecordVersions>& records, int32_t& notWhole,
                                        DVDbWriteOrder* writeOrder)
{
    records.clear();
    std::vector<FoundVersion> versions;
    DVDbWriteOrder own;
    DVDbWriteOrder& order = writeOrder != nullptr ? *writeOrder : own;
    if (ErrorPending() || !ReadDataFileWhole(base, ascii, counterFile, versions, notWhole, &order))
        return false;
    // Each record's number in the index, as its own tree names it.
    std::map<int32_t, int32_t> recordOf;
    bool treesRead = true;
    for (int tree : {kPrj, kPrjEnt, kDocGrp, kDoc, kExpObj}) {
        treesRead = treesRead && trees[tree] != nullptr;
        if (trees[tree] == nullptr)
            continue;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            int32_t id = 0;
            if (strlen(key) == 8 && HexId(key, &id))
                recordOf[id] = recNum;
        });
        treesRead = treesRead && !ErrorPending();
        gError.Clear();
    }
    for (const FoundVersion& v : versions)
        records[AsRecord(v.record)->GetObjId()].versions.push_back(v);
    for (auto& [id, record] : records) {
        std::vector<bool> known(record.versions.size());
        const auto own = recordOf.find(id);
        for (size_t i = 0; i < record.versions.size(); ++i)
            known[i] = record.versions[i].Named() &&
                       (!treesRead || (own != recordOf.end() && own->second == record.versions[i].namedBy));
        record.known = known;
        record.choice = ChooseVersion(record.versions, known, order);
    }
    return true;
}

std::string DVORSAConnection::ChosenWhat(const RecordVersions& record, const char* note)
{
    DVObjRecData* kept = AsRecord(record.versions[record.choice.kept].record);
    std::vector<std::string> notes;
    if (note != nullptr && note[0] != '\0')
        notes.push_back(note);
    if (record.choice.open.size() < 2)
        return RecordWhat(kept) + (notes.empty() ? "" : " (" + notes.front() + ")");
    // What tells the open versions apart: their names, else their states.
    std::vector<std::string> names, states;
    for (size_t i : record.choice.open) {
        DVObjRecData* r = AsRecord(record.versions[i].record);
        const std::string name = "\"" + RecordName(r) + "\"";
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        if (std::find(states.begin(), states.end(), RecordState(r)) == states.end())
            states.push_back(RecordState(r));
    }
    auto either = [](const std::vector<std::string>& items) {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i)
            text += (i == 0 ? "" : " or ") + items[i];
        return text;
    };
    std::string what = names.size() > 1 ? RecordKind(kept) + " " + either(names) : RecordWhat(kept);
    if (names.size() < 2)
        notes.insert(notes.begin(), either(states));
    notes.push_back("the data file does not tell which is the newer");
    std::string told;
    for (const std::string& n : notes)
        told += (told.empty() ? "" : "; ") + n;
    return what + " (" + told + ")";
}

DVOpenVersions DVORSAConnection::OpenOf(int32_t id, const RecordVersions& record)
{
    DVOpenVersions o;
    o.id = id;
    o.kind = RecordKind(AsRecord(record.versions[record.choice.kept].record));
    for (size_t i : record.choice.open) {
        DVObjRecData* r = AsRecord(record.versions[i].record);
        o.positions.push_back(record.versions[i].position);
        o.names.push_back(RecordName(r));
        o.states.push_back(RecordState(r));
    }
    return o;
}

bool DVORSAConnection::FindVersionsPastTheIndex(DVDbase& base, bool ascii, const char* counterFile,
                                                DVDiskTree* const (&trees)[kTreeCount], IndexCheck& found)
{
    if (ErrorPending())
        return false;
    // The versions in blocks that no entry names, and the record and the block of each record's
    // current version, by its id. Most often no block is without an entry, and nothing more is read.
    found.open.clear();
    const int32_t counter = CounterFileValue(counterFile);
    // The versions apart from the records' current ones (in blocks that no entry names, or that
    // an entry names as a previous version), and the record and the block of each record's current
    // version, by its id.
    std::vector<FoundVersion> apart;
    std::map<int32_t, std::pair<int32_t, int32_t>> current;
    DVDbWriteOrder order;
    const bool walked = base.ForEachVersionInUse(
        [&](const DVDbVersion& v, const char* bytes) {
            if (!v.namedAsData) {
                FoundVersion f;
                if (ReadWholeVersion(v, bytes, ascii, counter, f))
                    apart.push_back(f);
                return;
            }
            const int32_t id = ProbeOf(v, bytes, ascii).id;
            if (id > 0)
                current[id] = {v.namedBy, v.position};
        },
        &order);
    if (!walked || apart.empty())
        return !ErrorPending();
    // Written since: a version in a block that no entry names, written after the record's current
    // one, beside an entry that keeps another version (or none) as its previous one; or one in the
    // block that the record's own entry names as its previous version, with another length than
    // the entry gives it (that block was freed by a later reservation of the record and taken by a
    // later version of it). A write that failed or was killed before its entry was stored leaves
    // its block beside an entry whose reservation, once ended, names the current version twice:
    // such a version, and one saved since beside an entry that named it twice already (a record
    // reserved and left as it was), cannot be told apart, and neither is taken.
    std::set<int32_t> saved;
    for (const FoundVersion& v : apart) {
        const int32_t id = AsRecord(v.record)->GetObjId();
        const auto at = current.find(id);
        if (at == current.end() || saved.count(id) != 0)
            continue;
        const bool loose = v.namedLength < 0;
        if (loose ? !order.WrittenAfter(v.position, at->second.second) : v.namedBy != at->second.first || v.Named())
            continue;
        DVDbEntry e{};
        if (!base.EntryOf(at->second.first, e))
            return false;
        if (e.state == 0 && e.reserver == 0 && e.dataPos == at->second.second &&
            (loose ? e.prevPos != v.position && e.prevPos != e.dataPos
                   : e.prevPos == v.position && e.prevLen != v.length))
            saved.insert(id);
    }
    if (saved.empty())
        return true;
    // Named as their versions stand.
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    if (!ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole))
        return !ErrorPending();
    std::vector<std::string> named;
    for (int32_t id : saved) {
        const auto r = records.find(id);
        if (r == records.end())
            continue;
        // A version newer in its state alone says it.
        const std::vector<FoundVersion>& of = r->second.versions;
        DVObjRecData* kept = AsRecord(of[r->second.choice.kept].record);
        std::string note;
        for (size_t i = 0; i < of.size(); ++i)
            if (r->second.known[i] && of[i].namedAsData && RecordName(AsRecord(of[i].record)) == RecordName(kept))
                note = RecordSays(kept, AsRecord(of[i].record));
        if (named.size() < 5)
            named.push_back(ChosenWhat(r->second, note.c_str()));
        if (r->second.choice.open.size() > 1)
            found.open.push_back(OpenOf(id, r->second));
    }
    if (saved.size() > named.size())
        named.push_back(std::to_string(saved.size() - named.size()) + " more");
    found.indexAlone = true;
    found.olderIndexes = "the data file holds " + std::to_string(saved.size()) +
                         (saved.size() == 1 ? " record in a version newer than the one that the record index names"
                                            : " records in versions newer than those that the record index names") +
                         ": " + ListOf(named);
    return true;
}

bool DVORSAConnection::FindNewerRecordsInTheDataFile(DVDbase& base, bool ascii, DVDiskTree* const (&trees)[kTreeCount],
                                                     const char* counterFile, const std::string& mismatch,
                                                     IndexCheck& found)
{
    found.olderIndexes.clear();
    found.indexAlone = false;
    found.open.clear();
    if (ErrorPending())
        return false;
    // The highest id that the b-trees name: every record's, and its group's, project's or parent's;
    // and the ids of the records that a tree of records names by a number past the index's count.
    const int32_t count = base.GetRecordCount();
    int32_t keyed = 0;
    std::set<int32_t> pastCount;
    for (int tree = 0; tree < kTreeCount && !ErrorPending(); ++tree) {
        if (trees[tree] == nullptr)
            continue;
        // A record's own tree, keyed by its id alone.
        const bool ofRecords = tree == kPrj || tree == kPrjEnt || tree == kDocGrp || tree == kDoc || tree == kExpObj;
        ForEachKeyOf(trees[tree], [&](const char* key, int32_t recNum) {
            IdsOfKey(key, tree == kExpObjExpTypeObjId, [&](int32_t id) { keyed = std::max(keyed, id); });
            int32_t id = 0;
            if (ofRecords && recNum > count && strlen(key) == 8 && HexId(key, &id))
                pastCount.insert(id);
        });
    }
    std::map<int32_t, RecordVersions> records;
    int32_t notWhole = 0;
    DVDbWriteOrder order;
    if (ErrorPending() || !ReadRecordsWhole(base, ascii, counterFile, trees, records, notWhole, &order))
        return !ErrorPending();
    // The sessions of the stores that the index names as they were then; a block that it names
    // and that holds a category made since does not count.
    int32_t known = keyed;
    for (const auto& [id, record] : records) {
        for (const FoundVersion& v : record.versions) {
            auto* g = dynamic_cast<DVDocGrpRecData*>(v.record.Get());
            if (g != nullptr && v.Named() && id <= keyed)
                known = std::max(known, g->StoreSessionId);
        }
    }
    // Records that the index does not name as they are, with an id handed out after every one
    // that the index files know, or a category saved in a session after them; or a record that
    // the index knows, whose newest version lies in a block that no entry names and was written
    // after the version that the index names as its current one (where that is still there as the
    // index names it).
    std::set<int32_t> newer;
    std::vector<std::string> named;
    bool alone = false;
    for (const auto& [id, record] : records) {
        const std::vector<FoundVersion>& of = record.versions;
        const FoundVersion& kept = of[record.choice.kept];
        bool past = false;
        bool since = false;
        for (const FoundVersion& v : of) {
            DVObjRecData* r = AsRecord(v.record);
            if (v.Named() || r == nullptr)
                continue;
            auto* g = dynamic_cast<DVDocGrpRecData*>(r);
            past = past || pastCount.count(id) > 0;
            since = since || id > keyed || (g != nullptr && g->StoreSessionId > known);
        }
        alone = alone || past;
        // A record that the index knows, written again since: the version kept (or one of those
        // that nothing orders) is one that the index does not know, in a block that no entry names
        // or that the index names with another length.
        if (!past && !since) {
            bool unknown = !record.known[record.choice.kept];
            for (size_t i : record.choice.open)
                unknown = unknown || !record.known[i];
            since = unknown && std::any_of(of.begin(), of.end(), [](const FoundVersion& v) {
                        return v.namedLength < 0 || (!v.namedAsData && !v.Named());
                    });
        }
        if (!past && !since)
            continue;
        newer.insert(id);
        const int16_t type = AsRecord(kept.record)->GetObjType();
        if (type == kObjTypeDocGrp || type == kObjTypeDoc || type == kObjTypePrj)
            named.push_back(ChosenWhat(record, id <= keyed && !past ? "saved since" : nullptr));
        if (record.choice.open.size() > 1)
            found.open.push_back(OpenOf(id, record));
    }
    if (newer.empty())
        return true;
    found.indexAlone = alone;
    const size_t shown = std::min<size_t>(named.size(), 5);
    std::vector<std::string> list(named.begin(), named.begin() + static_cast<std::ptrdiff_t>(shown));
    if (shown > 0 && newer.size() > shown)
        list.push_back(std::to_string(newer.size() - shown) + " more");
    found.olderIndexes = mismatch + ", and the data file holds " + std::to_string(newer.size()) +
                         (newer.size() == 1 ? " record" : " records") +
                         (alone ? " newer than any that the record index names" : " newer than any that they name") +
                         (shown > 0 ? ": " + ListOf(list) : std::string());
    return true;
}

void DVORSAConnection::OpenChecked(const char* dataSource, DVDbase& base, DVFileStream& index, DVFileStream& data,
                                   DVFileStream& bt, DVDiskTree* (&trees)[kTreeCount], const DIRECTORY* prjDir,
                                   IndexCheck& found, DVORSARefusal& refusal)
{
    // A tree that cannot be opened is told after the records, which a backup must mend first.
    DVDiskTree* refused = nullptr;
    int32_t treeCode = 0;
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        const int32_t n = DVORSADataSource::GetBTreeNumber(dataSource, kTreeNames[i]);
        if (n < 0) {
            DV_FAIL(kErrInternal);
            return;
        }
        trees[i] = new (std::nothrow) DVDiskTree(&bt, n, 0);
        if (trees[i] == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return;
        }
        if (ErrorPending()) {
            refused = trees[i];
            treeCode = gError.GetCode();
            gError.Clear();
            break;
        }
    }
    // The records are checked even beside a tree that cannot be read: a rebuild from them is
    // offered only when they are whole. The trees that opened are checked against them.
    DVDiskTree* readable[kTreeCount] = {};
    for (int i = 0; i < kTreeCount; ++i)
        readable[i] = trees[i] != refused ? trees[i] : nullptr;
    // Checked before the index's session is taken, so that a refused index is left as it was.
    bool sessionsUnaccounted = false;   // a record's field, not a mismatch of the index files
    base.Open([&] {
        if (!CheckTreesAgainstRecords(base, readable, found))
            return false;
        if (!found.indexDamage.empty()) {
            base.NoteDamage(found.indexDamage);
            return false;
        }
        if (!found.dataDamage.empty())
            return false;
        // Index files older than the data file: the trees lack the newer records' entries too,
        // and what mends it is said as such, not as a damaged b-tree file.
        const std::string counter = CounterFileBeside(data.GetName());
        if (refused == nullptr && !FindRecordsPastTheIndex(base, data.IsASCII(), counter.c_str(), readable, prjDir, found))
            return false;
        if (!found.olderIndexes.empty())
            return false;
        // A record saved since in a version that the record index does not name.
        if (refused == nullptr && !FindVersionsPastTheIndex(base, data.IsASCII(), counter.c_str(), readable, found))
            return false;
        if (!found.olderIndexes.empty())
            return false;
        CheckNamedSessions(found, CounterFileBeside(data.GetName()), prjDir);
        sessionsUnaccounted = !found.dataDamage.empty();
        if (sessionsUnaccounted || !found.storeSessions.empty())
            return false;
        if (refused == nullptr && found.tree >= 0)
            refused = trees[found.tree];
        if (refused != nullptr && found.tree >= 0 && refused == trees[found.tree])
            refused->NoteDamage(found.treeDamage);
        return refused == nullptr;
    });
    // An index that does not match the data file (an entry naming a block that it holds free, or
    // one holding another record) is the data file's damage, or a data file older than the index,
    // or index files older than the data file, which has given their blocks to newer records since:
    // the data file read without the index tells the last.
    std::string mismatch;
    if (base.NamesFreeBlock())
        mismatch = base.Damage();
    else if (base.Damage()[0] == '\0' && !found.dataDamage.empty() && !sessionsUnaccounted)
        mismatch = found.dataDamage;
    else if (found.namesBeyondCount && base.Damage() == found.indexDamage)
        mismatch = found.indexDamage;   // a record index older than the b-tree file, or cut short
    else if (base.Damage()[0] == '\0' && found.olderIndexes.empty() && found.tree >= 0 && refused != nullptr &&
             refused == trees[found.tree])
        mismatch = "record " + std::to_string(found.treeRecord) + ", where the record index names it, holds a " +
                   "record that the b-tree file does not name";
    if (!mismatch.empty() && found.olderIndexes.empty()) {
        const int32_t code = gError.GetCode();
        gError.Clear();
        const std::string counter = CounterFileBeside(data.GetName());
        FindNewerRecordsInTheDataFile(base, data.IsASCII(), readable, counter.c_str(), mismatch, found);
        ReportAndClear();
        gError.SetCode(code != 0 ? code : static_cast<int32_t>(kErrIO));
    }
    if (!found.olderIndexes.empty()) {
        ReportOlderIndexes(refusal, index, bt, data, found.olderIndexes, found.indexAlone, found.open);
        return;
    }
    ReportDamagedRecords(refusal, base, index, data, found.dataDamage);
    if (refused != nullptr && base.Damage()[0] == '\0' && found.dataDamage.empty()) {
        ReportDamagedBTree(refusal, refused, bt);
        if (treeCode != 0) {
            gError.Clear();
            gError.SetCode(treeCode);
        }
    }
    if (refusal.kind == DVORSARefusal::kNone && base.Damage()[0] == '\0' && !found.storeSessions.empty())
        ReportStoreSessions(refusal, data, found.storeSessionsFound, found.storeSessions);
}

// ---------------------------------------------------------------------------------------------
// Records

int DVORSAConnection::PrimaryTree(int16_t objType)
{
    switch (objType) {
    case kObjTypePrj: return kPrj;
    case kObjTypePrjEntry: return kPrjEnt;
    case kObjTypeDocGrp: return kDocGrp;
    case kObjTypeDoc: return kDoc;
    case kObjTypeExpObj: return kExpObj;
    default: return -1;
    }
}

int32_t DVORSAConnection::GetRecNum(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (r->GetRecNum() != 0)
        return 0;
    const int treeIndex = PrimaryTree(r->GetObjType());
    if (treeIndex < 0) {
        ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    DVDiskTree* tree = trees_[treeIndex];
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(r->GetObjId()));
    if (tree != nullptr && tree->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1) {
        int32_t n = tree->NextResult();
        RefCntObj stored;
        if (n > 0 && ReadEntryRecord(treeIndex, key, n, r->GetObjType(), stored) > 0) {
            r->SetRecNum(n);
            return gError.GetCode();
        }
    }
    if (!Failed(__LINE__))
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// The entries of a record, in the order of the index table; -1 for a type without entries.
int DVORSAConnection::EntriesOf(DVObjRecData& r, Entries& e)
{
    e.n = 0;
    auto key1 = [&](int tree, int32_t id) {
        snprintf(e.key[e.n], sizeof e.key[e.n], "%s", DVDiskTree::FormatKey(id));
        e.tree[e.n++] = tree;
    };
    auto key2 = [&](int tree, int32_t ref, int32_t id) {
        snprintf(e.key[e.n], sizeof e.key[e.n], "%s", DVDiskTree::FormatKey2(ref, id));
        e.tree[e.n++] = tree;
    };
    const int32_t id = r.GetObjId();
    switch (r.GetObjType()) {
    case kObjTypeDoc:
        key1(kDoc, id);
        key2(kDocGrpIdObjId, static_cast<DVDocRecData&>(r).GrpId, id);
        break;
    case kObjTypeExpObj: {
        auto& x = static_cast<DVExpObjRecData&>(r);
        key1(kExpObj, id);
        key2(kExpObjGrpIdObjId, x.GrpId, id);
        key2(kExpObjExpTypeObjId, static_cast<int32_t>(x.ExpType), id);
        break;
    }
    case kObjTypePrjEntry: {
        auto& x = static_cast<DVPrjEntryData&>(r);
        key1(kPrjEnt, id);
        key2(kPrjEntPrjIdObjId, x.PrjId, id);
        key2(kPrjEntGrpIdObjId, x.GrpId, id);
        break;
    }
    case kObjTypeDocGrp:
        key1(kDocGrp, id);
        key2(kDocGrpParIdObjId, static_cast<DVDocGrpRecData&>(r).ParId, id);
        break;
    case kObjTypePrj: key1(kPrj, id); break;
    default: return -1;
    }
    return e.n;
}

bool DVORSAConnection::HasEntry(DVObjRecData& r, int tree, const char* key)
{
    Entries e;
    const int n = EntriesOf(r, e);
    for (int i = 0; i < n; ++i)
        if (e.tree[i] == tree && strcmp(e.key[i], key) == 0)
            return true;
    return false;
}

// Index entries are made before their record is committed and removed after its delete is, so a
// program killed in between, or a failed commit of the trees, leaves entries that name a record
// not committed yet, one that is gone, or a number that another record has been given since.
// Every search therefore reads the record an entry names and takes it only when it is an active
// record of the type whose own entries include the one found: 1. Otherwise 0, the entry is
// passed over; -1 when the files failed (code pending).
int DVORSAConnection::ReadEntryRecord(int tree, const char* key, int32_t recNum, int16_t objType, RefCntObj& out)
{
    out = nullptr;
    if (ErrorPending() || base_ == nullptr)
        return -1;
    if (recNum <= 0)
        return 0;
    RefCntObj r;
    CreateRecord(r, objType);
    DVObjRecData* record = AsRecord(r);
    if (record == nullptr) {
        if (!ErrorPending())
            DV_FAIL(kErrOutOfMemory);
        return -1;
    }
    DVTypedRead typed(*record, recNum);
    if (!base_->ReadRecord(typed))
        return ErrorPending() ? -1 : 0;
    if (typed.otherType)
        return 0;
    if (!HasEntry(*record, tree, key))
        return 0;
    record->SetRecNum(recNum);
    out = r;
    return 1;
}

int32_t DVORSAConnection::ChangeEntries(DVObjRecData& r, bool insert, const char* what)
{
    Entries e;
    const int n = EntriesOf(r, e);
    if (n < 0) {
        ConsolePrintf("DVORSAConnection::%s bad record type\n", what);
        return gError.GetCode();
    }
    for (int i = 0; i < n; ++i) {
        DVDiskTree* t = trees_[e.tree[i]];
        int ok = t != nullptr && (insert ? t->Insert(e.key[i], r.GetRecNum()) : t->Remove(e.key[i], r.GetRecNum()));
        if (!ok) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            break;
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::AddObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return ChangeEntries(*r, true, "AddObj");
}

int32_t DVORSAConnection::DeleteFromBTrees(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return ChangeEntries(*r, false, "DeleteFromBTrees");
}

int32_t DVORSAConnection::InsertObj(const RefCntObj& record)
{
    if (ErrorPending())
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    if (r == nullptr || base_ == nullptr || !base_->AddRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return AddObj(record);
}

int32_t DVORSAConnection::ReadObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (base_ == nullptr || !base_->ReadRecord(*r)) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    } else if (r->GetObjId() != id) {
        // The number was given to another record since this one was deleted.
        r->SetObjId(id);
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

// The key fields of stored records (Doc GrpId, ExpObj GrpId and ExpType, PrjEnt PrjId and GrpId,
// DocGrp ParId) never change once a record is stored: the read after the write gives the version
// just written, so no index entry moves.
int32_t DVORSAConnection::UpdateBTrees(const RefCntObj&) { return gError.GetCode(); }

int32_t DVORSAConnection::WriteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    if (base_ == nullptr || !base_->WriteRecord(*AsRecord(record))) {
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    return UpdateBTrees(record);
}

int32_t DVORSAConnection::LockObj(const RefCntObj& record)
{
    lockRefused_ = false;
    recordGone_ = false;
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (!ReserveTakingOver(*r)) {
        // The record database leaves no code pending when another session holds the record, and
        // when the record is gone.
        recordGone_ = base_ != nullptr && !ErrorPending() && base_->RecordGone();
        lockRefused_ = !ErrorPending() && !recordGone_;
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
    } else if (r->GetObjId() != id) {
        // The number was given to another record since this one was deleted.
        r->SetObjId(id);
        recordGone_ = true;
        DV_FAIL(kErrIO);
    }
    return gError.GetCode();
}

template <class Op> int32_t DVORSAConnection::ForEachDependant(DVObjRecData& r, Op op)
{
    struct Search {
        int tree;
        int16_t type;
    };
    Search searches[3];
    int n = 0;
    switch (r.GetObjType()) {
    case kObjTypePrj: searches[n++] = {kPrjEntPrjIdObjId, kObjTypePrjEntry}; break;
    case kObjTypePrjEntry: {
        RefCntObj group;
        CreateRecord(group, kObjTypeDocGrp);
        if (AsRecord(group) == nullptr) {
            DV_FAIL(kErrOutOfMemory);
            return gError.GetCode();
        }
        AsRecord(group)->SetObjId(static_cast<DVPrjEntryData&>(r).GrpId);
        if (op(group) != 0)
            DV_REPORT(kDebugHigh);
        return gError.GetCode();
    }
    case kObjTypeDocGrp:
        searches[n++] = {kDocGrpParIdObjId, kObjTypeDocGrp};
        searches[n++] = {kDocGrpIdObjId, kObjTypeDoc};
        searches[n++] = {kExpObjGrpIdObjId, kObjTypeExpObj};
        break;
    case kObjTypeDoc:
    case kObjTypeExpObj: return gError.GetCode();
    default: ConsolePrintf("DVORSAConnection::GetRecNum bad record type\n"); return gError.GetCode();
    }
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(r.GetObjId()));
    for (int s = 0; s < n && !ErrorPending(); ++s) {
        DVDiskTree* tree = trees_[searches[s].tree];
        // The results go to a stream of this search, so that the nested operation may search the
        // same tree meanwhile.
        DVMemStream results;
        tree->SetResultStream(&results);
        int32_t count = tree->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        tree->ResetResultStream();
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            tree->SetResultStream(&results);
            char* key = nullptr;
            int32_t recNum = tree->NextResultKey(key);
            tree->ResetResultStream();
            if (key == nullptr) {
                if (!ErrorPending())
                    DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj dep;
            const int got = ReadEntryRecord(searches[s].tree, key, recNum, searches[s].type, dep);
            delete[] key;
            if (got < 0)
                break;
            if (got == 0)
                continue;   // an entry left behind: no dependant
            if (op(dep) != 0) {
                DV_REPORT(kDebugHigh);
                break;
            }
        }
    }
    return gError.GetCode();
}

int32_t DVORSAConnection::LockObjTree(const RefCntObj& record)
{
    if (LockObj(record) != 0)
        return gError.GetCode();
    ForEachDependant(*AsRecord(record), [this](const RefCntObj& dep) { return LockObjTree(dep); });
    Failed(__LINE__);
    return gError.GetCode();
}

// Reserves the record and then its dependants, each before its own dependants are searched, and
// lists them in that order. A group checked out by another user refuses the whole delete.
int32_t DVORSAConnection::ReserveForDelete(const RefCntObj& record, std::vector<RefCntObj>& doomed)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    DVObjRecData* r = AsRecord(record);
    const int32_t id = r->GetObjId();
    if (!ReserveTakingOver(*r) || r->GetObjId() != id) {
        if (r->GetObjId() != id)
            r->SetObjId(id);
        if (!Failed(__LINE__))
            DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    if (r->GetObjType() == kObjTypeDocGrp) {
        auto* g = static_cast<DVDocGrpRecData*>(r);
        if (g->IsCheckedOutByOther()) {
            DV_FAIL(kErrIO);
            xvt_dm_post_error("%s already checked out by %s.", QuotedText(g->GrpName.CStr()).c_str(),
                              QuotedText(g->Owner.CStr()).c_str());
            return gError.GetCode();
        }
        if (!g->IsCheckedOut())
            g->Owner = DVString(UserName());
    }
    doomed.push_back(record);
    ForEachDependant(*r, [&](const RefCntObj& dep) { return ReserveForDelete(dep, doomed); });
    Failed(__LINE__);
    return gError.GetCode();
}

// All or nothing for every other user: the record and all its dependants are reserved first
// (every group's owner tested under its reservation), so that nothing is deleted while any of
// them is refused; then they are deleted with their index entries and committed together. The
// record itself, reserved first, heads the commit: once its own delete is made the delete
// stands, and a commit that fails after it is finished with a second try. What a kill (or a
// second failure) then leaves of the dependants is never reached again: nothing leads to them but
// the record. The deletion hooks (which remove files) run only once the delete stands: a file
// that could not go is reported and harms nobody.
int32_t DVORSAConnection::DeleteObj(const RefCntObj& record)
{
    if (GetRecNum(record) != 0)
        return gError.GetCode();
    std::vector<RefCntObj> doomed;
    if (ReserveForDelete(record, doomed) != 0)
        return gError.GetCode();
    for (const RefCntObj& r : doomed) {
        if (!base_->DeleteRecord(*AsRecord(r))) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        if (DeleteFromBTrees(r) != 0)
            return gError.GetCode();
    }
    if (!Commit()) {
        const int32_t code = gError.GetCode();
        gError.Clear();
        const bool made = base_->IsFree(AsRecord(record)->GetRecNum());
        gError.Clear();
        gError.SetCode(code);
        if (!made) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        ReportAndClear();
        if (!Commit()) {
            ReportAndClear();
            ConsolePrintf("DVORSAConnection::DeleteObj: dependants left unreachable\n");
            Rollback();
            ReportAndClear();
            doomed.resize(1);
        }
    }
    for (const RefCntObj& r : doomed) {
        if (OnObjDeleted(r) != 0)
            ReportAndClear();
    }
    return gError.GetCode();
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t DVORSAConnection::Query(DVRecCol& col, int tree, int32_t key, int16_t objType, int32_t leaveOutGroup)
{
    if (ErrorPending())
        return gError.GetCode();
    col.Clear();
    DVDiskTree* t = trees_[tree];
    bool done = false;
    if (t != nullptr && base_ != nullptr) {
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(key));
        int32_t count = t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
        std::map<int32_t, bool> groups;
        for (int32_t i = 0; i < count && !ErrorPending(); ++i) {
            char* k = nullptr;
            int32_t recNum = t->NextResultKey(k);
            if (k == nullptr) {
                DV_FAIL(kErrOutOfMemory);
                break;
            }
            RefCntObj stored;
            const int got = ReadEntryRecord(tree, k, recNum, objType, stored);
            delete[] k;
            if (got < 0)
                break;
            if (got == 0)
                continue;   // an entry left behind names no record of this key
            // The cached record is the one every holder shares: it is read again.
            RefCntObj r = CacheFind(AsRecord(stored)->GetObjId());
            if (r.Get() == nullptr) {
                r = stored;
                CacheAdd(r);
            } else {
                AsRecord(r)->SetRecNum(recNum);
                if (!base_->ReadRecord(*AsRecord(r))) {
                    if (!Failed(__LINE__))
                        DV_FAIL(kErrIO);
                    break;
                }
            }
            if (leaveOutGroup != 0 && static_cast<DVExpObjRecData*>(AsRecord(r))->GrpId == leaveOutGroup)
                continue;
            // Exported objects are listed by type across groups: one whose group is gone (its
            // delete cut short before the dependants went) is not offered.
            if (tree == kExpObjExpTypeObjId) {
                const int32_t grpId = static_cast<DVExpObjRecData*>(AsRecord(r))->GrpId;
                auto known = groups.find(grpId);
                if (known == groups.end())
                    known = groups.emplace(grpId, RecordExists(kObjTypeDocGrp, grpId)).first;
                if (ErrorPending())
                    break;
                if (!known->second)
                    continue;
            }
            col.AppendRecord(r);
        }
        done = !ErrorPending();
    }
    ReportAndClear();
    col.BuildIndex();
    if (!done)
        DV_FAIL(kErrIO);
    return gError.GetCode();
}

// Whether the record is stored; false with a code pending when the files failed. The search goes
// to a stream of its own: the caller may be in the middle of another search's results.
bool DVORSAConnection::RecordExists(int16_t objType, int32_t objId)
{
    const int tree = PrimaryTree(objType);
    DVDiskTree* t = tree >= 0 ? trees_[tree] : nullptr;
    if (ErrorPending() || t == nullptr)
        return false;
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(objId));
    DVMemStream results;
    t->SetResultStream(&results);
    const int32_t count = t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1);
    const int32_t recNum = count == 1 ? t->NextResult() : 0;
    t->ResetResultStream();
    RefCntObj record;
    return count == 1 && ReadEntryRecord(tree, key, recNum, objType, record) > 0;
}

int32_t DVORSAConnection::GetPrjEntries(DVRecCol& col, int32_t prjId)
{
    return Query(col, kPrjEntPrjIdObjId, prjId, kObjTypePrjEntry, 0);
}

int32_t DVORSAConnection::GetSubGroups(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpParIdObjId, groupId, kObjTypeDocGrp, 0);
}

int32_t DVORSAConnection::GetDocs(DVRecCol& col, int32_t groupId)
{
    return Query(col, kDocGrpIdObjId, groupId, kObjTypeDoc, 0);
}

int32_t DVORSAConnection::GetExpObjsOfGroup(DVRecCol& col, int32_t groupId)
{
    return Query(col, kExpObjGrpIdObjId, groupId, kObjTypeExpObj, 0);
}

int32_t DVORSAConnection::GetExpObjsOfType(DVRecCol& col, int16_t expType, int32_t leaveOutGroup)
{
    return Query(col, kExpObjExpTypeObjId, static_cast<int32_t>(expType), kObjTypeExpObj, leaveOutGroup);
}

int32_t DVORSAConnection::GetPrjIdOfGroup(int32_t groupId)
{
    if (ErrorPending() || trees_[kPrjEntGrpIdObjId] == nullptr || base_ == nullptr)
        return 0;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s", DVDiskTree::FormatKey(groupId));
    DVDiskTree* t = trees_[kPrjEntGrpIdObjId];
    const int32_t count = t->Find(prefix, DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, kAllResults);
    int32_t prjId = 0;
    for (int32_t i = 0; i < count && prjId == 0 && !ErrorPending(); ++i) {
        char* k = nullptr;
        const int32_t recNum = t->NextResultKey(k);
        RefCntObj entry;
        if (k != nullptr && ReadEntryRecord(kPrjEntGrpIdObjId, k, recNum, kObjTypePrjEntry, entry) > 0)
            prjId = static_cast<DVPrjEntryData*>(AsRecord(entry))->PrjId;
        delete[] k;
    }
    ReportAndClear();
    return prjId;
}

int32_t DVORSAConnection::GetParentGroupId(int32_t groupId)
{
    if (ErrorPending() || trees_[kDocGrp] == nullptr || base_ == nullptr)
        return 0;
    DVDiskTree* t = trees_[kDocGrp];
    char key[DVDiskNode::kKeySize];
    snprintf(key, sizeof key, "%s", DVDiskTree::FormatKey(groupId));
    RefCntObj group;
    if (t->Find(key, DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) != 1 ||
        ReadEntryRecord(kDocGrp, key, t->NextResult(), kObjTypeDocGrp, group) <= 0) {
        DV_REPORT(kDebugHigh);
        ReportAndClear();
        return 0;
    }
    return static_cast<DVDocGrpRecData*>(AsRecord(group))->ParId;
}

int32_t DVORSAConnection::GetRootGroupId(int32_t groupId)
{
    // A chain of parents cannot be longer than the number of groups; the bound only guards
    // against a damaged database whose parents form a ring.
    int32_t id = groupId;
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t parent = GetParentGroupId(id);
        if (parent == 0)
            break;
        id = parent;
    }
    return id;
}

int32_t DVORSAConnection::GetPrjIdOfAnyGroup(int32_t groupId) { return GetPrjIdOfGroup(GetRootGroupId(groupId)); }

// ---------------------------------------------------------------------------------------------
// Maintenance

int32_t DVORSAConnection::DumpBTrees()
{
    for (int i = 0; i < kTreeCount; ++i) {
        ConsolePutLine(kTreeNames[i]);
        if (trees_[i] != nullptr)
            trees_[i]->Dump();
    }
    return gError.GetCode();
}

bool DVORSAConnection::OtherConnectionAlive()
{
    const char* own = strrchr(qry_.GetName() != nullptr ? qry_.GetName() : "", '/');
    return OtherConnectionAliveIn(&dbDir_, own != nullptr ? own + 1 : "");
}

int32_t DVORSAConnection::FixRecordCount()
{
    reindexed_ = -1;
    cutBTrees_ = false;
    movedAside_.clear();
    if (ErrorPending() || base_ == nullptr)
        return gError.GetCode();
    if (OtherConnectionAlive()) {
        ConsolePutLineOrHold("Database in use by another program: indexes not rebuilt");
        xvt_dm_post_error("The database is in use by another program: close the project there first.");
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    // Every other session is gone: what they still hold reserved they never committed.
    Commit();
    base_->ClearReservations();
    if (ErrorPending())
        return gError.GetCode();
    if (!base_->CheckRecordCount()) {
        gError.Clear();
        ConsolePutLineOrHold("Record count needs fixing...");
        if (!base_->RepairRecordCount()) {
            ConsolePutLineOrHold("  Record count could not be fixed");
            return gError.GetCode();
        }
        ConsolePutLineOrHold("  Record count fixed");
    }
    cutBTrees_ = true;
    bt_.SetSize(0);
    if (ErrorPending())
        return gError.GetCode();
    { DVDiskTree table(&bt_, 0, 50); }
    if (ErrorPending() || !MakeTrees())
        return gError.GetCode();
    const int32_t count = base_->GetRecordCount();
    bool more = !ErrorPending() && count > 0 && base_->SetCursor(1);
    std::vector<RefCntObj> records;
    while (more && !ErrorPending()) {
        DVRecTypeProbe probe;
        if (base_->ReadCurrent(probe)) {
            RefCntObj r;
            CreateRecord(r, probe.type);
            if (AsRecord(r) != nullptr) {
                AsRecord(r)->SetRecNum(base_->GetCursor());
                if (base_->ReadCurrent(*AsRecord(r)) && AddObj(r) == 0)
                    records.push_back(r);
            } else {
                gError.Clear();   // not a project record: no index entries
            }
        }
        if (ErrorPending())
            break;
        more = base_->GetCursor() < count && base_->NextRecord() != 0;
    }
    if (!ErrorPending())
        RemoveUnreachable(records);
    if (ErrorPending())
        return gError.GetCode();
    reindexed_ = 0;
    for (const RefCntObj& r : records)
        reindexed_ += r.Get() != nullptr ? 1 : 0;
    // The files that no record names keep their ids, moved aside or not: the ids handed out from
    // now on, in this session too, are above them or step over them, as the counter's own count
    // of the ids in use finds them. (A connection made for the reindex alone hands out none; the
    // next one counts the folder of unrecorded files when it starts.)
    const int32_t unnamed = MoveAsideUnrecordedFiles(records);
    if (unnamed > 0 && counter_.Recount("the highest id of the files that no record names") != 0)
        ReportAndClear();   // named on the console: the reindex itself stands
    return gError.GetCode();
}

bool DVORSAConnection::MakeTrees()
{
    for (int i = 0; i < kTreeCount && !ErrorPending(); ++i) {
        delete trees_[i];
        trees_[i] = new (std::nothrow) DVDiskTree(&bt_, treeNumbers_[i], 1);
        if (trees_[i] == nullptr)
            DV_FAIL(kErrOutOfMemory);
    }
    return !Failed(__LINE__);
}

// An add killed after it made its record's file, a delete cut short before it removed its files,
// or records that an index restored from an older backup no longer lists: a file that none of the
// records names is not the reindex's to delete. It goes into the folder of unrecorded files (made
// when needed, never through a link), under its own name or, when that is taken there, with a
// number after it; a file that cannot be moved stays where it is.
int32_t DVORSAConnection::MoveAsideUnrecordedFiles(const std::vector<RefCntObj>& records)
{
    int32_t highest = -1;
    if (!havePrjDir_)
        return highest;
    std::set<int32_t> named;
    for (const RefCntObj& r : records) {
        const DVObjRecData* rec = AsRecord(r);
        if (rec != nullptr && (rec->GetObjType() == kObjTypeDoc || rec->GetObjType() == kObjTypeDocGrp))
            named.insert(rec->GetObjId());
    }
    std::vector<std::string> unnamed;
    if (DIR* d = opendir(prjDir_.path)) {
        while (dirent* e = readdir(d)) {
            int32_t id = 0;
            if (RecordFileId(e->d_name, &id) && named.count(id) == 0) {
                unnamed.emplace_back(e->d_name);
                highest = std::max(highest, id);
            }
        }
        closedir(d);
    }
    if (unnamed.empty())
        return highest;
    std::sort(unnamed.begin(), unnamed.end());
    std::string from = prjDir_.path;
    if (from.empty() || from.back() != '/')
        from += '/';
    const std::string folder = from + kUnrecordedFolder;
    const int dirFd = open(prjDir_.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool made = dirFd >= 0 && mkdirat(dirFd, kUnrecordedFolder, 0700) == 0;
    const int asideFd = dirFd >= 0 ? openat(dirFd, kUnrecordedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st {};
    if (made && asideFd >= 0 && fstat(dirFd, &st) == 0)
        fchmod(asideFd, (st.st_mode & (0777 | S_ISGID)) | 0700);   // shared as the project directory is
    if (asideFd < 0) {
        ConsolePutLineOrHold(("Files that no record names stay in " + from + ": the folder " + folder +
                              " cannot be used (" + strerror(errno) + ").")
                                 .c_str());
    } else {
        for (const std::string& name : unnamed) {
            std::string to = name;
            int moved = -1;
            for (int n = 1; n <= kAsideNames; ++n) {
                moved = IoSeamEnter(kIoRemove) ? -1 : renameat2(dirFd, name.c_str(), asideFd, to.c_str(), RENAME_NOREPLACE);
                if (moved == 0 || errno != EEXIST)
                    break;
                to = name + "." + std::to_string(n);
            }
            if (moved == 0) {
                movedAside_.emplace_back(from + name, folder + "/" + to);
                ConsolePutLineOrHold(
                    ("Moved " + from + name + " to " + folder + "/" + to + ": no record names it.").c_str());
            } else {
                ConsolePutLineOrHold(("File " + from + name + ", which no record names, could not be moved to " +
                                      folder + " (" + strerror(errno) + "): it stays where it is.")
                                         .c_str());
            }
        }
        if (!movedAside_.empty()) {
            fsync(asideFd);
            fsync(dirFd);
        }
        close(asideFd);
    }
    if (dirFd >= 0)
        close(dirFd);
    return highest;
}

int32_t DVORSAConnection::TellReindex()
{
    const char* bt = bt_.GetName() != nullptr ? bt_.GetName() : "";
    if (reindexed_ < 0) {
        if (cutBTrees_)
            ConsolePutLineOrHold((std::string("The reindex did not end: the b-tree file ") + bt +
                                  " lacks entries until a reindex ends.")
                                     .c_str());
        return -1;
    }
    ConsolePutLineOrHold((std::string("Reindexed the data source: the b-tree file ") + bt + " was rebuilt from " +
                          std::to_string(reindexed_) + (reindexed_ == 1 ? " record." : " records."))
                             .c_str());
    return reindexed_;
}

// A delete that a kill or a second failure cut short after its record's commit leaves dependants
// that nothing reaches any more: a repair deletes their records, as their delete meant to; their
// files, which no record names then, are moved aside with the others. Sub-groups of such groups go
// in the rounds after.
int32_t DVORSAConnection::RemoveUnreachable(std::vector<RefCntObj>& records)
{
    for (bool removed = true; removed && !ErrorPending();) {
        removed = false;
        std::vector<RefCntObj> orphans;
        for (RefCntObj& r : records) {
            DVObjRecData* rec = AsRecord(r);
            if (rec == nullptr)
                continue;
            int16_t parentType = kObjTypeDocGrp;
            int32_t parent = 0;
            switch (rec->GetObjType()) {
            case kObjTypeDoc: parent = static_cast<DVDocRecData*>(rec)->GrpId; break;
            case kObjTypeExpObj: parent = static_cast<DVExpObjRecData*>(rec)->GrpId; break;
            case kObjTypeDocGrp: parent = static_cast<DVDocGrpRecData*>(rec)->ParId; break;
            case kObjTypePrjEntry:
                parent = static_cast<DVPrjEntryData*>(rec)->PrjId;
                parentType = kObjTypePrj;
                break;
            default: break;
            }
            if (parent == 0 || RecordExists(parentType, parent) || ErrorPending())
                continue;
            ConsolePutLineOrHold(("Deleting record " + std::to_string(rec->GetObjId()) + ": its owner " +
                                  std::to_string(parent) + " is gone")
                                     .c_str());
            orphans.push_back(r);
            r = nullptr;
        }
        for (const RefCntObj& r : orphans) {
            if (!base_->ReserveRecord(*AsRecord(r)) || !base_->DeleteRecord(*AsRecord(r)) || DeleteFromBTrees(r) != 0) {
                if (!Failed(__LINE__))
                    DV_FAIL(kErrIO);
                return gError.GetCode();
            }
        }
        if (orphans.empty())
            break;
        if (!Commit()) {
            if (!Failed(__LINE__))
                DV_FAIL(kErrIO);
            return gError.GetCode();
        }
        removed = true;
    }
    return gError.GetCode();
}
