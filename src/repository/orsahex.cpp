// How the ORSA data source spells ids: eight hexadecimal digits in the keys of its indexes, and in
// the names of its records' files as MakeHexFileName makes them.
#include <cstdlib>
#include <cstring>

#include "framework/dvdir.h"
#include "repository/orsaint.h"

using namespace orsa;

namespace orsa {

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

}  // namespace orsa
