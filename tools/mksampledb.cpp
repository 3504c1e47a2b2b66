// mksampledb <program directory>: makes the sample data source "Sample Projects" that the program
// registers at start-up (db/sampledb beside the program, database name "datasrc", its project with
// a class diagram and an object diagram) and adds the b-tree name list "Generic" to the global
// configuration (cfg/glblcfg/global), keeping the rest of that file. An existing sample database
// with its diagrams is kept as it is.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gnrl/config.h"
#include "gnrl/error.h"
#include "sampledb.h"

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mksampledb <program directory>\n");
        return 2;
    }
    const std::string prog = argv[1];
    const std::string dbDir = prog + "/db/sampledb";
    // Made beside its place and moved there whole, so that a failed run leaves no half-made one
    // for the next run to keep.
    const std::string making = dbDir + ".new";
    // A sample that earlier builds made without diagrams (no file of the class diagram, ObjId 4)
    // is made again.
    if (!Exists(dbDir + "/datasrc.ix") || !Exists(dbDir + "/doc00000.004")) {
        std::filesystem::remove_all(making);
        if (MakeSampleDatabase(making.c_str(), "datasrc", true, making.c_str()) != 0 ||
            DrawSampleDiagrams(making.c_str(), "datasrc", making.c_str()) != 0) {
            fprintf(stderr, "mksampledb: cannot make the sample data source in %s (error %d)\n", dbDir.c_str(),
                    static_cast<int>(gError.GetCode()));
            return 1;
        }
        std::error_code ec;
        std::filesystem::remove_all(dbDir, ec);
        std::filesystem::rename(making, dbDir, ec);
        if (ec) {
            fprintf(stderr, "mksampledb: cannot move %s to %s\n", making.c_str(), dbDir.c_str());
            return 1;
        }
    }
    const std::string cfgDir = prog + "/cfg/glblcfg";
    if (!MakeDir(prog + "/cfg") || !MakeDir(cfgDir)) {
        fprintf(stderr, "mksampledb: cannot make %s\n", cfgDir.c_str());
        return 1;
    }
    const std::string global = cfgDir + "/global";
    DVConfig config;
    if (Exists(global))
        config.Load(global.c_str());
    gError.Clear();   // a damaged global file: its readable sections are kept
    if (AddGenericBTreeList(config) != 0 || config.Save(global.c_str(), kGlobalMode) != 0) {
        fprintf(stderr, "mksampledb: cannot write %s\n", global.c_str());
        return 1;
    }
    return 0;
}
