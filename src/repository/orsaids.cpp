// The ids of the ORSA data source: those that its counter hands out, and every id that its
// records, its indexes and the files of the project directory already use.
#include "repository/orsadb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/quoted.h"
#include "foundation/refusal.h"
#include "foundation/strmhdr.h"
#include "foundation/utility.h"
#include "foundation/writers.h"
#include "framework/dvdir.h"
#include "platform/os/ioseam.h"
#include "repository/lcldb.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace {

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

}  // namespace

// ---------------------------------------------------------------------------------------------
// DVORSAConnection: ids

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
