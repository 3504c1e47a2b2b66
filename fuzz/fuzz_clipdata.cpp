// Pastes copied-shape data ("DVCN") from arbitrary bytes: data that is damaged, cut short, of
// another document type or holding linked elements is refused, never a crash; pasted shapes are
// laid out, written again and destroyed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/drawcnvs_edit.h"
#include "foundation/error.h"
#include "foundation/memstrm.h"
#include "foundation/strmhdr.h"
#include "framework/document.h"
#include "framework/geometry.h"
#include "framework/persist_glue.h"
#include "persistence/zzmsg.h"
#include "platform/toolkit/drive.h"
#include "shapes/shape.h"
#include "shapes/shpcol.h"

namespace {

class ClipDoc : public DVDocument {
public:
    const char* GetDocType() override { return "DVD"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ClipDoc* doc = [] {
        RegisterFrameworkClasses();
        RegisterShapeClasses();
        auto* d = new ClipDoc;
        d->InitHeader("DVD");
        gError.Clear();
        return d;
    }();
    if (size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    gError.Clear();
    ZZstatus = 0;
    if (DVShapeCollection* pasted = DVReadClipData(doc, bytes.data(), static_cast<int64_t>(bytes.size()))) {
        DVWRect b;
        pasted->GetBounds(b);
        DVMemStream out;
        DVWriteClipData(out, doc->GetStreamHeader(), pasted);
        DVDestroyCollection(pasted);
    }
    xvtp_clear_questions();
    ZZstatus = 0;
    gError.Clear();
    return 0;
}
