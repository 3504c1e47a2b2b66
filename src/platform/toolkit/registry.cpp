// The set of live window records behind WINDOW handles.
#include "platform/toolkit/registry.h"

#include <unordered_set>

namespace {
// A window handle is valid exactly while its record is in this set.
std::unordered_set<XvtWindow*>& Live()
{
    static std::unordered_set<XvtWindow*> live;
    return live;
}
}  // namespace

XvtWindow* xvtp_win(WINDOW win)
{
    if (win == nullptr)
        return nullptr;
    auto& live = Live();
    // The handle is used only as a key, never dereferenced, so a freed record answers null.
    return live.count(win) != 0 ? win : nullptr;
}

XvtCanvas* xvtp_canvas(WINDOW win)
{
    XvtWindow* w = xvtp_win(win);
    return w != nullptr ? w->canvas : nullptr;
}

void xvtp_registry_add(XvtWindow* w) { Live().insert(w); }
void xvtp_registry_remove(XvtWindow* w) { Live().erase(w); }

std::vector<XvtWindow*> xvtp_registry_all()
{
    auto& live = Live();
    // A copy, so callers may create or destroy windows while walking it.
    std::vector<XvtWindow*> all(live.begin(), live.end());
    return all;
}
