// Opens a record database whose index and data files are arbitrary bytes (the first two bytes
// give the coding and where the index ends) and reads, writes, commits, rolls back and clears
// reservations in it: damaged files are read failures, never a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/dbase.h"
#include "foundation/error.h"

#include "fuzz_dbase_files.h"

namespace {

class Blob : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        char* t = nullptr;
        s.Read(t);
        delete[] t;
        s.Read(number);
    }
    void WriteFields(DVStream& s) override
    {
        s.Write("fuzz");
        s.Write(number);
    }
    int32_t number = 7;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDbaseFiles files;
    if (!files.From(data, size))
        return 0;
    {
        DVDbase base(&files.index, &files.blocks);
        base.Open();
        gError.Clear();
        const int32_t count = base.GetRecordCount();
        gError.Clear();
        Blob record;
        for (int32_t n = 1; n <= count && n <= 64; ++n) {
            record.SetRecNum(n);
            base.ReadRecord(record);
            gError.Clear();
            if (n % 3 == 0)
                base.WriteRecord(record);
            else if (n % 3 == 1)
                base.ReserveRecord(record);
            else
                base.DeleteRecord(record);
            gError.Clear();
        }
        Blob added;
        base.AddRecord(added);
        gError.Clear();
        if (data[0] & 2)
            base.Commit();
        else
            base.Rollback();
        gError.Clear();
        base.ClearReservations();
        gError.Clear();
        base.CheckRecordCount();
        base.RepairRecordCount();
        gError.Clear();
    }
    gError.Clear();
    return 0;
}
