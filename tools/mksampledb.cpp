// mksampledb <program directory>: makes the sample data source "Sample Projects" that the program
// registers at start-up (db/sampledb beside the program, database name "datasrc") and adds the
// b-tree name list "Generic" to the global configuration (cfg/glblcfg/global), keeping the rest
// of that file. An existing sample database is kept as it is.
#include <sys/stat.h>

#include <cstdio>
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
    if (!Exists(dbDir + "/datasrc.ix") && MakeSampleDatabase(dbDir.c_str(), "datasrc", true, dbDir.c_str(), true) != 0) {
        fprintf(stderr, "mksampledb: cannot make the sample data source in %s (error %d)\n", dbDir.c_str(),
                static_cast<int>(gError.GetCode()));
        return 1;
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
    if (AddGenericBTreeList(config) != 0 || config.Save(global.c_str()) != 0) {
        fprintf(stderr, "mksampledb: cannot write %s\n", global.c_str());
        return 1;
    }
    return 0;
}
