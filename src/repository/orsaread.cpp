// The versions of the ORSA data source's records in its data file: each read whole without the
// index, which of a record's versions is the newer, and how the versions kept and open are told.
#include "repository/orsadb.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "platform/os/dosfile.h"
#include "repository/lcldb.h"
#include "repository/orsaint.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 23

using namespace orsa;

namespace {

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

// How many writes of a record after the version that the index names as its current one a version
// not known to it is, as the block it leads to tells (0: it does not tell). A write of a record that
// keeps a previous version frees the one before that just before its block is handed out, and the
// block handed out leads to the block freed (see DVDbWriteOrder): the first write since frees the
// index's previous version, the second its current one, so a version that leads to the block of the
// index's previous version is taken for the first written since (it is the third where the first
// took that block again, freed by a reservation that wrote nothing), one that leads to that of its
// current version for a later one.
int SinceNamed(const DVORSAConnection::FoundVersion& v, bool known, const DVDbVersionOrder& order,
               const DVORSAConnection::NamedBlocks& named)
{
    // (A block that the index names as another record's, with the same length, holds a version
    // that it does not know all the same.)
    if (known || named.current == 0)
        return 0;
    const int32_t to = order.LinkOf(v.position);
    if (to == named.current)
        return 2;
    return to != 0 && to == named.previous && named.previous != named.current ? 1 : 0;
}

}  // namespace

namespace orsa {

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

int NewerOf(const DVORSAConnection::FoundVersion& a, const DVORSAConnection::FoundVersion& b,
            const DVDbWriteOrder& order)
{
    const bool after = order.WrittenAfter(a.position, b.position);
    if (after != order.WrittenAfter(b.position, a.position))
        return after ? 1 : -1;
    auto* ga = dynamic_cast<DVDocGrpRecData*>(a.record.Get());
    auto* gb = dynamic_cast<DVDocGrpRecData*>(b.record.Get());
    if (ga != nullptr && gb != nullptr && ga->StoreSessionId != 0 && gb->StoreSessionId != 0 &&
        ga->StoreSessionId != gb->StoreSessionId)
        return ga->StoreSessionId > gb->StoreSessionId ? 1 : -1;
    return 0;
}

}  // namespace orsa

bool DVORSAConnection::ReadDataFileWhole(DVDbase& base, bool ascii, const char* counterFile,
                                         std::vector<FoundVersion>& versions, int32_t& notWhole, DVDbWriteOrder* order,
                                         std::vector<FoundVersion>* freed)
{
    versions.clear();
    notWhole = 0;
    if (freed != nullptr)
        freed->clear();
    const int32_t counter = CounterFileValue(counterFile);
    return base.ForEachVersionInUse(
        [&](const DVDbVersion& v, const char* bytes) {
            FoundVersion found;
            const bool whole = ReadWholeVersion(v, bytes, ascii, counter, found);
            if (v.free) {
                if (whole)
                    freed->push_back(found);
            } else if (whole) {
                versions.push_back(found);
            } else {
                ++notWhole;
            }
        },
        order, freed != nullptr);
}

// What tells which of two versions of a record is the newer, most surely first: the order in which
// the data file's blocks were handed out, and for a category the session of its store that each
// names (a later save names a later session), as the blocks in use tell them (NewerOf) and, for a
// record changed since the index was written, as everything in the data file tells them together
// (DVDbVersionOrder: the blocks that a version's block leads to, freed since or not, and what the
// versions of the other records show, such as the category's versions written at the check-ins
// between two renames); then the index, which is older than the data file wherever a version is
// chosen (a recovery, and the question before it): a version that it does not know was written
// after those that it names, and of two that it names, the one that it names as current is the
// newer; then, where more writes since the index are left than two, which of them each one is, as
// the block that it leads to tells (see SinceNamed). (A block that the index names may have been
// handed out again since to a later version of the same record as long, as a record written three
// times in a row takes its first block again: where the blocks tell which was written later, they
// decide.)
DVORSAConnection::VersionChoice DVORSAConnection::ChooseVersion(const std::vector<FoundVersion>& versions,
                                                                const std::vector<bool>& known,
                                                                const std::vector<FoundVersion>& freed,
                                                                DVDbVersionOrder& order,
                                                                const NamedBlocks& named)
{
    const size_t n = versions.size();
    // How many writes of the record since the index was written there were at least: each version
    // that it does not know is one. Counted where the index named one version alone, written by
    // the record's add (no previous one kept): every other version, in use or freed, came since.
    size_t unknownInUse = 0;
    for (size_t i = 0; i < n; ++i)
        unknownInUse += known[i] ? 0 : 1;
    size_t since = 0;
    if (named.current != 0 && named.previous == 0) {
        since = unknownInUse;
        for (const FoundVersion& f : freed)
            since += f.position != named.current ? 1 : 0;
    }
    // 1: version i is the newer, -1: version j, 0: nothing tells.
    auto newer = [&](size_t i, size_t j) {
        if (const int told = NewerOf(versions[i], versions[j], order.Blocks()); told != 0)
            return told;
        // Everything in the data file together, for a record that was changed since (a walk of the
        // data file's blocks, spared where the index knows both versions as they are).
        if (!known[i] || !known[j]) {
            const bool after = order.WrittenAfter(versions[i].position, versions[j].position);
            if (after != order.WrittenAfter(versions[j].position, versions[i].position))
                return after ? 1 : -1;
        }
        if (known[i] != known[j])
            return known[i] ? -1 : 1;
        if (known[i] && known[j] && versions[i].namedAsData != versions[j].namedAsData)
            return versions[i].namedAsData ? 1 : -1;
        // Which write since the index each one is (SinceNamed) orders them only as follows. A
        // version that leads to the block of the index's previous version is not told the first
        // write since: a reservation that wrote nothing, as a check-in's save makes, or a rename
        // refused, frees that block before the first write, which may then take it, and the third
        // write, which frees the first's block, leads there as well. The two versions in use are
        // the record's last two writes: the second write since, where more were made, is the one
        // before the last, and the other one written since the last.
        const int a = SinceNamed(versions[i], known[i], order, named), b = SinceNamed(versions[j], known[j], order, named);
        if (unknownInUse == 2 && !known[i] && !known[j] && a + b == 2 && (a == 0 || b == 0) && since > 2)
            return a != 0 ? -1 : 1;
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
    // Of those, where nothing tells, the one offered first (the one kept where the user is not
    // asked): the likelier to be the newer, that is, beside the second write since, another version
    // written since is taken for the first rather than the third (the fewer writes that leave these
    // versions), whether or not it leads to the block of the index's previous version; then a
    // category checked out (kept so, it lets nobody else change the category while its owner may
    // still be changing it, and its owner checks it in again; kept checked in, anyone could check it
    // out and change it under the owner's hands).
    auto rank = [&](size_t i) {
        const int a = SinceNamed(versions[i], known[i], order, named);
        bool second = false;
        for (size_t j : top)
            second = second || (j != i && a == 2 && !known[i] && !known[j] &&
                                SinceNamed(versions[j], known[j], order, named) != 2);
        auto* g = dynamic_cast<DVDocGrpRecData*>(versions[i].record.Get());
        return (second ? 2 : 0) + (g != nullptr && g->IsCheckedOut() ? 1 : 0);
    };
    std::vector<int> ranks(n, 0);
    for (size_t i : top)
        ranks[i] = rank(i);
    std::stable_sort(top.begin(), top.end(), [&](size_t a, size_t b) { return ranks[a] > ranks[b]; });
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
    if (DVObjRecData* r = AsRecord(record.indexed)) {
        o.held = true;
        o.heldName = RecordName(r);
        o.heldState = RecordState(r);
    }
    return o;
}
