// The recovery of a record index from its data file, over an index and a data file that are
// arbitrary bytes (the first two bytes give the coding and where the index ends): the files are
// opened only to be read, every block in use is walked and read for whole records as the recovery
// reads it, each record's versions are ordered by what the blocks' links tell, an index image is
// made of every block found, and which of the two files is the older is judged. Whatever the files
// hold, the walk, the image and the judgement fail or succeed, never crash, overrun or overflow.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/dbase.h"
#include "foundation/error.h"
#include "repository/dbmngr.h"
#include "repository/orsadb.h"

#include "fuzz_dbase_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RepositoryStartUp(), true);
    (void)registered;
    FuzzDbaseFiles files;
    if (!files.From(data, size))
        return 0;
    {
        DVDbase base(&files.index, &files.blocks);
        base.OpenToRead();
        gError.Clear();
        std::vector<DVDbEntry> entries;
        base.ForEachVersionInUse([&](const DVDbVersion& v, const char* bytes) {
            // The block's bytes are all read, as a recognition of a record may read them.
            unsigned sum = 0;
            for (int32_t i = 0; i < v.room; ++i)
                sum += static_cast<unsigned char>(bytes[i]);
            const int32_t length = v.namedLength >= 0 ? v.namedLength : static_cast<int32_t>(sum % (v.room + 1u));
            entries.push_back(DVDbEntry{0, 0, 0, v.position, length, v.namedAsData ? 0 : v.position, 0});
        });
        gError.Clear();
        base.ForEachUnnamedVersion([&](DVStream& version) { version.SetPosition(0, 2); });
        gError.Clear();
        std::vector<DVORSAConnection::FoundVersion> versions;
        int32_t notWhole = 0;
        DVORSAConnection::ReadDataFileWhole(base, files.ascii, nullptr, versions, notWhole);
        gError.Clear();
        for (const DVORSAConnection::FoundVersion& v : versions)
            entries.push_back(DVDbEntry{0, 0, 0, v.position, v.length, 0, 0});
        // Each record's versions ordered as the blocks' links tell, whatever they say.
        DVDiskTree* noTrees[DVORSAConnection::kTreeCount] = {};
        std::map<int32_t, DVORSAConnection::RecordVersions> records;
        DVORSAConnection::ReadRecordsWhole(base, files.ascii, nullptr, noTrees, records, notWhole);
        gError.Clear();
        for (const auto& [id, record] : records) {
            const DVORSAConnection::FoundVersion& kept = record.versions[record.choice.kept];
            const size_t prev = record.choice.prev;
            entries.push_back(DVDbEntry{0, 0, 0, kept.position, kept.length,
                                        prev < record.versions.size() ? record.versions[prev].position : 0,
                                        prev < record.versions.size() ? record.versions[prev].length : 0});
            (void)DVORSAConnection::ChosenWhat(record, "note");
            (void)DVORSAConnection::OpenOf(id, record);
        }
        std::string image;
        base.IndexImage(entries, image);
        gError.Clear();
        // The judgement of which file is the older, over the same files.
        DVORSAConnection::IndexCheck found;
        DVORSAConnection::FindNewerRecordsInTheDataFile(base, files.ascii, noTrees, nullptr, nullptr, "mismatch",
                                                        found);
        gError.Clear();
    }
    gError.Clear();
    return 0;
}
