// Bytes that a test saved, compared with a file kept in the source tree, so that what is stored
// changes only on purpose. On a difference the new bytes are left in the build directory (for a
// look, and to be kept when the change is on purpose) and the failure names them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/draw/canvas.h"
#include "support/temp_dir.h"

// Texts measured alike on every machine, whatever its fonts, for the life of the object: the boxes
// of the labels are stored, and so the bytes of a diagram are the same everywhere. A fixture that
// holds one as a member has it before its SetUp draws anything.
class TextsMeasuredAlike {
public:
    TextsMeasuredAlike() { XvtCanvas::SetFixedMetrics(true); }
    ~TextsMeasuredAlike() { XvtCanvas::SetFixedMetrics(false); }
    TextsMeasuredAlike(const TextsMeasuredAlike&) = delete;
    TextsMeasuredAlike& operator=(const TextsMeasuredAlike&) = delete;
};

// kept: the kept file's path from the source tree's root ("tests/diagrams/stored/bank.diagram").
inline void ExpectKeptBytes(const std::string& bytes, const std::string& kept)
{
    const std::string was = TempDir::Slurp(std::string(BRENIK_SOURCE_DIR) + "/" + kept);
    if (bytes == was)
        return;
    std::string name = kept;
    for (char& c : name)
        if (c == '/')
            c = '-';
    const std::string now = std::string(BRENIK_BINARY_DIR) + "/" + name;
    TempDir::Spit(now, bytes);
    size_t at = 0;
    while (at < bytes.size() && at < was.size() && bytes[at] == was[at])
        ++at;
    ADD_FAILURE() << kept << ": " << bytes.size() << " bytes where " << was.size()
                  << " are kept, first differing at " << at << "; the bytes written are in " << now;
}
