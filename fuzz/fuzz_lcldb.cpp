// Reads a local object store from arbitrary bytes (header and object image, binary or ASCII as the
// header says): a damaged store is a read failure, never a crash; a store that is accepted is
// walked, saved again and deleted through its own manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "framework/geometry.h"
#include "persistence/zzmsg.h"
#include "platform/toolkit/drive.h"
#include "repository/dbmngr.h"
#include "repository/lcldb.h"

namespace {

struct CountAll : DVLclObjFunctor {
    int n = 0;
    bool Apply(DVLclObj* obj) override
    {
        n += obj->ShpAddrCount();
        if (char* t = obj->GetNameText()) {
            delete[] t;
        }
        if (auto* node = dynamic_cast<DVLclNode*>(obj))
            n += node->EdgeCount();
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RepositoryStartUp(), true);
    (void)registered;
    if (size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    DVFixedMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSize(static_cast<int32_t>(bytes.size()));
    gError.Clear();
    ZZstatus = 0;
    {
        auto* store = new DVLclDBData(RefCntObj(), RefCntObj());
        RefCntObj hold(static_cast<DVRefCntData*>(store));
        store->ReadStream(stream);
        store->ReadContents(stream);
        if (!ErrorPending() && store->AdoptLoaded()) {
            CountAll count;
            store->ForEach(count);
            DVMemStream out;
            out.SetASCII(stream.IsASCII());
            store->WriteContents(out);
        }
        gError.Clear();
    }
    xvtp_clear_questions();
    ZZstatus = 0;
    gError.Clear();
    return 0;
}
