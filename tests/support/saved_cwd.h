// The working directory a test began in, made current again when it ends: a report's directory
// stays current after Generate Specifications, tests move it, and such a directory goes with the
// test's scratch files.
#pragma once

#include <unistd.h>

class SavedCwd {
public:
    // Remembers the current directory; false when it cannot be read.
    bool Save() { return getcwd(path_, sizeof path_) != nullptr; }
    // Makes the remembered directory current again; false when that fails.
    bool Restore() const { return chdir(path_) == 0; }

private:
    char path_[4096] = {};
};
