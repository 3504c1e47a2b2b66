// Opens a b-tree file made of arbitrary bytes and searches, inserts, removes and rolls back in
// it: a bad table or node is a read failure, never a crash, an overrun or an endless walk.
#include <cstddef>
#include <cstdint>

#include "foundation/disktree.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    gError.Clear();
    DVMemStream stream;
    stream.SetASCII(data[0] & 1);
    stream.WriteBytes(data + 1, static_cast<int32_t>(size - 1));
    stream.SetPosition(0, 0);
    {
        DVDiskTree tree(&stream, (data[0] >> 1) & 3, 4);
        gError.Clear();
        int32_t n = tree.Find("", DVDiskTree::kFindAll, DVDiskTree::kFindAll, 1000);
        for (int32_t i = 0; i < n; ++i)
            tree.NextResult();
        gError.Clear();
        static const char* const keys[] = {"0000000A", "0000000B00000001", "M", "zz", ""};
        for (const char* key : keys) {
            tree.Insert(key, 5);
            gError.Clear();
        }
        tree.Remove("M", 5);
        tree.Commit();
        gError.Clear();
        tree.Find("0000000", DVDiskTree::kFindPrefix, DVDiskTree::kFindPrefix, 100);
        gError.Clear();
        tree.Dump();
        gError.Clear();
    }
    gError.Clear();
    return 0;
}
