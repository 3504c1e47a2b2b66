/*
 * Holds the program's texts in one sorted map keyed by id. The map is built from the built-in
 * array on first use and can then take additions, replacements and removals. Lookups by id,
 * ordered scans of an id range and the setters all work on that same map, so a change made through
 * ResSetString or ResRemoveString is seen by every later call.
 */
#include "resources/strings.h"

#include <map>
#include <string>

namespace {

// One built-in entry, an id and its text, copied into the map when the table is first built.
struct BuiltIn {
    int32_t id;
    const char* text;
};

// Error texts are grouped in tens (x1..x9); no id ends in 0, and within a group the ids that exist
// run without gaps from x1, because texts are found by walking the group's list from its first id.
const BuiltIn kStrings[] = {
    {20001, "Out of memory"},
    {20002, "Can't load resource"},
    {20003, "Operating system error"},
    {20004, "I/O error"},
    {20005, "Window system error"},
    {20006, "Invalid operation"},
    {20007, "Bad argument"},
    {20008, "Internal Error"},
    {20009, "Method failed"},
    {20021, "Section not found"},
    {20022, "Variable not found"},
    {20023, "Type mismatch"},
    {20024, "Name too long"},
    {20051, "DVFile::SetName() failed"},
    {20052, "DVFile::Exists() failed"},
    {20053, "DVFile::ReadBytes() failed"},
    {20054, "DVFile::WriteBytes() failed"},
    {20055, "DVFile::Open() failed"},
    {20056, "DVFile::Create() failed"},
    {20057, "DVFile::Remove() failed"},
    {20058, "DVFile::Close() failed"},
    {20059, "DVFile::SetPosition() failed"},
    {20061, "DVFile::GetPosition() failed"},
    {20062, "DVFile::LockBytes() failed"},
    {20063, "DVFile::UnlockBytes() failed"},
    {20064, "DVFile::GetSize() failed"},
    {20065, "DVFile::SetSize() Failed"},
    {20066, "DVFile::AtEnd() failed"},
    {20067, "DVFile::IsEmpty() Failed"},
    {20068, "File is not open"},
    {20069, "File is already open"},
    {20071, "File name has not been set"},
    {20072, "DVStream::LockBytesWait() failed"},
    {20073, "DVStream::Read() failed"},
    {20074, "DVStream::Write() failed"},
    {20075, "DVCountingStream::SetPosition() failed"},
    {20076, "DVCountingStream::ReadBytes() failed"},
    {20077, "DVCountingStream::WriteBytes() failed"},
    {20078, "DVMemStream::SetPosition() failed"},
    {20079, "DVMemStream::SetSize() failed"},
    {20081, "DVMemStream::ReadBytes() failed"},
    {20082, "DVMemStream::WriteBytes() failed"},
    {20083, "DVStreamVar::Read() failed"},
    {20084, "DVStreamVar::Create() failed"},
    {20085, "DVStreamVar::SetVar() failed"},
    {20086, "DVStreamVar::GetVar() failed"},
    // No part of the program sets 20091 and 20092; they keep the group walkable up to 20093.
    {20091, "Stream header error"},
    {20092, "Stream header error"},
    {20093, "Cannot shrink size of an ANSI file"},
    {20094, "Stream header read failed"},
    {20095, "Stream header write failed"},
    {21001, "gnrl config dvstring"},
    {21002, "dbm file stream filestrm cntstrm memstrm strmvar streamgr dbase disktree strmhdr ansifstr stralloc"},
    {21003, "app apperr geometry viewxfrm shptool evnthdlr command document window dialog tplvlwin appl dvtxedit appcnsol evntpntr scroller timer dvdir pixmap dvpcx strmcntr dbmngr prjdb moviewin orsadb indcol dvtext lcldb prjrsrv lclfile"},
    {21004, "shape shputil shpcolfl shpfltr shape shpcmds shpcol absrect line polypnt cmpshp NA NA NA NA shparr fstpgon shpfnctr txtshp pixshp graph"},
    {21005, "lbox lbox hierlbox"},
    {21006, "xi xiitf"},
    {21007, "plt plt pltitem zoomwin drawdoc drawwin drawcnvs"},
    {21008, "bch bchprj bchprjor bchprjod bchprjvw bchclsdg bchcls bchclsrl bchcat bchobj bchlink bchmsg bchdf bchprop bchcomp bchnote bchclssh bchclsdl"},
    {21101, "A RANDOM string to DETERMINE avg. CHARACter width 0123456"},
    {21104, "Console"},
    {21105, "Editor"},
    {21106, "Event Printer Configuration"},
};

std::map<int32_t, std::string>& Table()
{
    // The map is built once, on the first call of any function below. As a function-local static,
    // it is initialised only once, even when first calls run at the same time. If an id appeared
    // twice in kStrings, emplace would keep the first text.
    static std::map<int32_t, std::string> table = [] {
        std::map<int32_t, std::string> t;
        for (const BuiltIn& s : kStrings)
            t.emplace(s.id, s.text);
        return t;
    }();
    return table;
}

}  // namespace

// The pointer points into the map's own string. It stays valid only until that id is replaced or
// removed.
const char* ResGetString(int32_t id)
{
    auto& t = Table();
    auto it = t.find(id);
    return it == t.end() ? nullptr : it->second.c_str();
}

// Both ends are inclusive, and ids come out in map order starting at lower_bound(first). Asking
// for 20001..20010 yields 20001 through 20009, and 20080..20090 yields 20081 through 20086. An
// inverted range gives an empty list.
std::vector<int32_t> ResStringIds(int32_t first, int32_t last)
{
    std::vector<int32_t> ids;
    if (last < first)
        return ids;
    auto& t = Table();
    for (auto it = t.lower_bound(first); it != t.end() && it->first <= last; ++it)
        ids.push_back(it->first);
    return ids;
}

void ResSetString(int32_t id, const char* text)
{
    // A null text removes the id instead of storing it, so ResGetString then returns null for that
    // id.
    if (text == nullptr) {
        ResRemoveString(id);
        return;
    }
    // operator[] either inserts a new entry or overwrites the text, which invalidates pointers
    // handed out earlier for that id.
    Table()[id] = text;
}

void ResRemoveString(int32_t id) { Table().erase(id); }
