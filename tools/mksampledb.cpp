// mksampledb [--record FILE] <dir>: makes the sample data source "Sample Projects" at
// <dir>/db/sampledb (database name "datasrc", its project with a class diagram and an object
// diagram) and adds the b-tree name list "Generic" to <dir>/cfg/glblcfg/global, keeping the rest of
// that file. The build gives it the program's directory, where the program registers the sample at
// start-up; a team gives it the shared directory that its members' db/sampledb links lead into.
//
// What stands at db/sampledb is somebody's data and stays as it is: a complete sample, any other
// data source, and a symbolic link (a team's shared data source, reached or not). The tool makes
// the sample only where nothing stands, or over a plain directory that it made itself, as FILE
// records (the build keeps that record; without --record nothing counts as made by the tool).
// A link, or a directory that is neither a complete sample nor the tool's own, is refused: said
// on stderr with its path, and the exit code is 1.
//
// mksampledb --remove-made FILE <dir>: removes <dir>/db/sampledb when it is the plain
// directory that FILE records, so that the next run makes it again; anything else there is left
// as it is. The build runs it when what the sample holds has changed.
//
// mksampledb --help prints the usage and makes nothing; any other argument that begins with '-'
// is refused with the usage (exit code 2).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "foundation/error.h"
#include "samplediagrams.h"
#include "startup/startup.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Every user reads the global configuration (the data sources' b-tree lists); only its maker
// changes it.
constexpr int kGlobalMode = 0644;

bool MakeDir(const std::string& path) { return Exists(path) || mkdir(path.c_str(), 0755) == 0; }

// The directory's identity as the record holds it: device and inode.
std::string Identity(const struct stat& st)
{
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
}

// Whether path is a plain directory (not a link) that the record names as made by this tool.
bool MadeHere(const std::string& path, const std::string& record)
{
    struct stat st;
    if (record.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::ifstream in(record);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !kept.empty() && kept == Identity(st);
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link at the sample's place is a team's data source, mounted or not: never replaced or written
// through.
int RefuseLink(const std::string& path)
{
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(path, ec).string();
    fprintf(stderr,
            "mksampledb: %s is a symbolic link (to %s%s): it is left as it is, and no sample data source is made "
            "in its place\n",
            path.c_str(), target.c_str(), Exists(path) ? "" : ", which is not there");
    return 1;
}

// Makes the sample at dbDir unless something stands there that is not the tool's own.
int MakeSample(const std::string& dbDir, const std::string& record)
{
    if (IsLink(dbDir))
        return RefuseLink(dbDir);
    // A sample that earlier builds made without diagrams (no file of the class diagram, ObjId 4)
    // is made again, when this tool made it.
    struct stat st;
    if (lstat(dbDir.c_str(), &st) == 0) {
        if (Exists(dbDir + "/datasrc.ix") && Exists(dbDir + "/doc00000.004"))
            return 0;
        if (!MadeHere(dbDir, record)) {
            fprintf(stderr,
                    "mksampledb: %s holds no complete sample data source and was not made by this tool: it is left "
                    "as it is\n",
                    dbDir.c_str());
            return 1;
        }
    }
    // Made beside its place and moved there whole, so that a failed run leaves no half-made one
    // for the next run to keep.
    const std::string making = dbDir + ".new";
    std::error_code ec;
    std::filesystem::remove_all(making, ec);
    if (MakeSampleDatabase(making.c_str(), "datasrc", true, making.c_str()) != 0 ||
        DrawSampleDiagrams(making.c_str(), "datasrc", making.c_str()) != 0) {
        fprintf(stderr, "mksampledb: cannot make the sample data source in %s (error %d)\n", dbDir.c_str(),
                static_cast<int>(gError.GetCode()));
        return 1;
    }
    if (MadeHere(dbDir, record))
        std::filesystem::remove_all(dbDir, ec);
    if (rename(making.c_str(), dbDir.c_str()) != 0) {
        fprintf(stderr, "mksampledb: cannot move %s to %s (%s)\n", making.c_str(), dbDir.c_str(), strerror(errno));
        return 1;
    }
    if (!record.empty() && lstat(dbDir.c_str(), &st) == 0) {
        std::ofstream out(record, std::ios::trunc);
        out << Identity(st);
        if (!out.flush()) {
            fprintf(stderr, "mksampledb: cannot write %s\n", record.c_str());
            return 1;
        }
    }
    return 0;
}

int AddBTreeList(const std::string& prog)
{
    const std::string cfgDir = prog + "/cfg/glblcfg";
    if (!MakeDir(prog + "/cfg") || !MakeDir(cfgDir)) {
        fprintf(stderr, "mksampledb: cannot make %s\n", cfgDir.c_str());
        return 1;
    }
    const std::string global = cfgDir + "/global";
    DVConfig config;
    // Read first, whether it is there or not: the save writes it only over what the reading found.
    config.Load(global.c_str());
    gError.Clear();   // a damaged global file: its readable sections are kept
    if (AddGenericBTreeList(config) != 0 || config.Save(global.c_str(), config.Looked(), kGlobalMode) != 0) {
        fprintf(stderr, "mksampledb: cannot write %s%s%s\n", global.c_str(), config.LastFault()[0] != '\0' ? ": " : "",
                config.LastFault());
        return 1;
    }
    return 0;
}

constexpr const char* kUsage = "usage: mksampledb [--record FILE] <dir>\n"
                               "       mksampledb --remove-made FILE <dir>\n"
                               "       mksampledb --help\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    const bool remove = argc == 4 && strcmp(argv[1], "--remove-made") == 0;
    const bool recorded = argc == 4 && strcmp(argv[1], "--record") == 0;
    // An argument that reads as an option is never taken for a directory (a directory whose name
    // begins with '-' is given as ./-name): a mistyped option makes nothing.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && !(i == 1 && (remove || recorded))) {
            fprintf(stderr, "mksampledb: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc != 2 && !remove && !recorded) {
        fputs(kUsage, stderr);
        return 2;
    }
    // The sample is made with the whole product.
    BrenikStartUp();
    const std::string prog = argv[argc - 1];
    const std::string record = argc == 4 ? argv[2] : "";
    const std::string dbDir = prog + "/db/sampledb";
    if (remove) {
        std::error_code ec;
        if (MadeHere(dbDir, record) && std::filesystem::remove_all(dbDir, ec) == static_cast<std::uintmax_t>(-1)) {
            fprintf(stderr, "mksampledb: cannot remove %s\n", dbDir.c_str());
            return 1;
        }
        return 0;
    }
    // The b-tree list goes into the global configuration whatever stands at the sample's place:
    // every data source the program opens needs it.
    const int listed = AddBTreeList(prog);
    const int made = MakeSample(dbDir, record);
    return listed != 0 ? listed : made;
}
