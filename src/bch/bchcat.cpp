#include "bch/bchcat.h"

#include <unordered_set>
#include <vector>

#include "bch/bchclsrl.h"
#include "bch/bchmodel.h"

DVBchCatSpec::DVBchCatSpec()
{
    ZZconstructed(this);
    Global = 0;
}

DVBchCatSpec::~DVBchCatSpec() { ZZdestructed(this); }

bool DVBchCatSpec::HasUsingPath(DVLclObj* target)
{
    // Depth first along outgoing Using relations, in the order of each node's edge list. A node is
    // expanded once only: a stored cycle, an edge connected at one end (which reports the same node
    // for both ends) and a lattice with many paths all end at once.
    std::unordered_set<DVLclNode*> seen;
    std::vector<DVLclNode*> stack{this};
    seen.insert(this);
    while (!stack.empty()) {
        DVLclNode* x = stack.back();
        stack.pop_back();
        std::vector<DVLclNode*> next;
        DVLclEdgeIter it(x);
        while (DVLclEdge* e = it.Next()) {
            if (e->GetType() != 30052 || static_cast<DVBchClsRelSpec*>(e)->GetKind() != kRelUsing)
                continue;
            DVLclEdge::Ends ends = e->GetEnds();
            if (ends.from != x)
                continue;
            if (ends.to == target)
                return true;
            if (ends.to && seen.insert(ends.to).second)
                next.push_back(ends.to);
        }
        // The first edge's branch is searched first, as the plain recursion would.
        for (auto i = next.rbegin(); i != next.rend(); ++i)
            stack.push_back(*i);
    }
    return false;
}

void DVBchCatSpec::SetDef(const char* text, char sep)
{
    Def.SetText(text, sep);
    IncrementDocChangeCount();
}

void DVBchCatSpec::SetGlobal(uint8_t flag)
{
    Global = flag;
    IncrementDocChangeCount();
}

char* DVBchCatSpec::GetDef(char sep) const { return Def.GetText(sep); }

void RegisterBchCatClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ZZregister<DVBchCatSpec>();
}
