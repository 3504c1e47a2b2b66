// A save of a category's files as a kill at its first rename leaves it, made from one that a kill
// left after its renames, its journal still there: each file that the journal names goes back to
// the temporary name that the save wrote it under, and the file that it replaced is put at its own
// name again. A test can stop a save at its journal's removal (the first removal that it makes) but
// not count its way to its first rename.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"

// journal: the save's journal; before: the bytes of the directory's files before the save, by name
// (TempDir::Files). False when a line of the journal names a file that cannot be put back.
inline bool PutBackBeforeItsRenames(const std::string& journal, const std::map<std::string, std::string>& before)
{
    const std::string dir = journal.substr(0, journal.rfind('/') + 1);
    std::ifstream in(journal);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string temp = line.substr(0, tab), name = line.substr(tab + 1);
        const auto old = before.find(name);
        struct stat st;
        if (old == before.end() || stat((dir + name).c_str(), &st) != 0 ||
            rename((dir + name).c_str(), (dir + temp).c_str()) != 0)
            return false;
        TempDir::Spit(dir + name, old->second);
        chmod((dir + name).c_str(), st.st_mode & 07777);
        ++lines;
    }
    return lines > 0;
}
