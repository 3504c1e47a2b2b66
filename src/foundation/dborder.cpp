// The order in which the record database's data file handed out its blocks (DVDbWriteOrder): which
// of two versions of a record was written after the other, as the file alone tells it.
#include "foundation/dbase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// ---- The order of the versions ---------------------------------------------------------------

int32_t DVDbWriteOrder::IndexOf(int32_t block) const
{
    Block key;
    key.at = block;
    const auto at = std::lower_bound(links_.begin(), links_.end(), key);
    return at != links_.end() && at->at == block ? static_cast<int32_t>(at - links_.begin()) : -1;
}

void DVDbWriteOrder::SetHead(int32_t cls, int32_t block)
{
    if (cls < 0)
        return;
    if (heads_.size() <= static_cast<size_t>(cls))
        heads_.resize(static_cast<size_t>(cls) + 1, 0);
    heads_[static_cast<size_t>(cls)] = block;
}

bool DVDbWriteOrder::IsHead(int32_t i) const
{
    const Block& b = links_[static_cast<size_t>(i)];
    return b.free && b.cls >= 0 && static_cast<size_t>(b.cls) < heads_.size() &&
           heads_[static_cast<size_t>(b.cls)] == b.at;
}

void DVDbWriteOrder::Build(int32_t header)
{
    header_ = header;
    std::sort(links_.begin(), links_.end());
    const auto n = static_cast<int32_t>(links_.size());
    std::vector<int32_t> next(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        next[static_cast<size_t>(i)] = links_[static_cast<size_t>(i)].link != 0 ? IndexOf(links_[static_cast<size_t>(i)].link) : -1;
    // The rings: a walk along the links that meets a block of its own walk again has gone round.
    ring_.assign(static_cast<size_t>(n), -1);
    std::vector<char> seen(static_cast<size_t>(n), 0);   // 1: on the walk now, 2: done
    std::vector<int32_t> walk;
    int32_t rings = 0;
    for (int32_t i = 0; i < n; ++i) {
        walk.clear();
        int32_t j = i;
        for (; j >= 0 && seen[static_cast<size_t>(j)] == 0; j = next[static_cast<size_t>(j)]) {
            seen[static_cast<size_t>(j)] = 1;
            walk.push_back(j);
        }
        if (j >= 0 && seen[static_cast<size_t>(j)] == 1) {
            int32_t k = j;
            do {
                ring_[static_cast<size_t>(k)] = rings;
                k = next[static_cast<size_t>(k)];
            } while (k != j);
            ++rings;
        }
        for (int32_t w : walk)
            seen[static_cast<size_t>(w)] = 2;
    }
    // The trees: a block hangs from the one its link names, unless it lies on a ring or links
    // nowhere (then its tree hangs from it). Children listed by parent, then walked depth first.
    std::vector<int32_t> first(static_cast<size_t>(n) + 1, 0);
    auto parent = [&](int32_t i) { return ring_[static_cast<size_t>(i)] < 0 ? next[static_cast<size_t>(i)] : -1; };
    for (int32_t i = 0; i < n; ++i)
        if (parent(i) >= 0)
            ++first[static_cast<size_t>(parent(i)) + 1];
    for (int32_t i = 0; i < n; ++i)
        first[static_cast<size_t>(i) + 1] += first[static_cast<size_t>(i)];
    std::vector<int32_t> children(static_cast<size_t>(first[static_cast<size_t>(n)]));
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int32_t i = 0; i < n; ++i)
        if (parent(i) >= 0)
            children[static_cast<size_t>(fill[static_cast<size_t>(parent(i))]++)] = i;
    root_.assign(static_cast<size_t>(n), -1);
    in_.assign(static_cast<size_t>(n), 0);
    out_.assign(static_cast<size_t>(n), 0);
    int32_t clock = 0;
    std::vector<std::pair<int32_t, int32_t>> stack;   // a block and the next of its children to walk
    for (int32_t r = 0; r < n; ++r) {
        if (parent(r) >= 0)
            continue;
        stack.emplace_back(r, first[static_cast<size_t>(r)]);
        root_[static_cast<size_t>(r)] = r;
        in_[static_cast<size_t>(r)] = clock++;
        while (!stack.empty()) {
            auto& [v, c] = stack.back();
            if (c < first[static_cast<size_t>(v) + 1]) {
                const int32_t u = children[static_cast<size_t>(c++)];
                root_[static_cast<size_t>(u)] = r;
                in_[static_cast<size_t>(u)] = clock++;
                stack.emplace_back(u, first[static_cast<size_t>(u)]);
            } else {
                out_[static_cast<size_t>(v)] = clock;
                stack.pop_back();
            }
        }
    }
}

bool DVDbWriteOrder::Reaches(int32_t from, int32_t to) const
{
    if (from == to)
        return false;
    const auto f = static_cast<size_t>(from);
    const auto t = static_cast<size_t>(to);
    if (ring_[t] >= 0)
        return ring_[static_cast<size_t>(root_[f])] == ring_[t];
    return in_[t] < in_[f] && out_[f] <= out_[t];
}

bool DVDbWriteOrder::WrittenAfter(int32_t later, int32_t earlier) const
{
    if (root_.size() != links_.size())
        return false;
    const int32_t l = IndexOf(later - header_);
    const int32_t e = IndexOf(earlier - header_);
    if (l < 0 || e < 0)
        return false;
    return Reaches(e, l) && !Reaches(l, e);
}

int32_t DVDbWriteOrder::LinkOf(int32_t at) const
{
    const int32_t i = IndexOf(at - header_);
    if (i < 0 || root_.size() != links_.size())
        return 0;
    const int32_t link = links_[static_cast<size_t>(i)].link;
    return link != 0 && IndexOf(link) >= 0 ? link + header_ : 0;
}

// ---- The order of the versions, freed ones too ------------------------------------------------

DVDbVersionOrder::DVDbVersionOrder(const DVDbWriteOrder& blocks) : blocks_(blocks)
{
    const auto n = blocks_.links_.size();
    next_.assign(n, -1);
    before_.assign(n, {});
    headTold_.assign(n, 0);
    last_.assign(blocks_.heads_.size(), -1);
    if (blocks_.root_.size() != n)
        return;   // not built: nothing is told
    for (size_t i = 0; i < n; ++i) {
        const DVDbWriteOrder::Block& b = blocks_.links_[i];
        if (!b.free && b.link != 0)
            next_[i] = blocks_.IndexOf(b.link);
    }
}

void DVDbVersionOrder::AddBefore(int32_t earlier, int32_t later)
{
    const int32_t e = blocks_.IndexOf(earlier - blocks_.header_);
    const int32_t l = blocks_.IndexOf(later - blocks_.header_);
    if (e < 0 || l < 0 || e == l || next_.empty())
        return;
    before_[static_cast<size_t>(e)].push_back(l);
    Forget();
}

const std::vector<char>& DVDbVersionOrder::After(int32_t from)
{
    if (const auto at = after_.find(from); at != after_.end())
        return at->second;
    // Answers are kept for the few blocks that a caller compares at a time.
    if (after_.size() >= 64)
        Forget();
    const auto& links = blocks_.links_;
    std::vector<char> seen(links.size(), 0);
    std::vector<int32_t> stack{from};
    auto reach = [&](int32_t i) {
        if (i >= 0 && seen[static_cast<size_t>(i)] == 0) {
            seen[static_cast<size_t>(i)] = 1;
            stack.push_back(i);
        }
    };
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        const auto k = static_cast<size_t>(i);
        // The block that a block in use leads to: a block in use, or a freed one that was handed
        // out since (no longer its list's head, or told to have been).
        if (const int32_t j = next_[k];
            j >= 0 && (!links[static_cast<size_t>(j)].free || !blocks_.IsHead(j) || headTold_[k] != 0))
            reach(j);
        for (int32_t j : before_[k])
            reach(j);
        // The last of its size handed out was written after every other version of that size.
        const int32_t cls = links[k].cls;
        if (cls >= 0 && static_cast<size_t>(cls) < last_.size() && last_[static_cast<size_t>(cls)] != i)
            reach(last_[static_cast<size_t>(cls)]);
    }
    return after_.emplace(from, std::move(seen)).first->second;
}

void DVDbVersionOrder::Settle()
{
    if (next_.empty())
        return;
    const auto& links = blocks_.links_;
    // The blocks in use that lead to a head, and that head.
    std::vector<std::pair<int32_t, int32_t>> leading;
    for (size_t i = 0; i < links.size(); ++i)
        if (const int32_t j = next_[i]; j >= 0 && links[static_cast<size_t>(j)].free && blocks_.IsHead(j))
            leading.emplace_back(static_cast<int32_t>(i), j);
    for (bool told = true; told;) {
        told = false;
        for (const auto& [i, head] : leading) {
            const auto k = static_cast<size_t>(i);
            const auto cls = static_cast<size_t>(links[k].cls);
            if (headTold_[k] != 0 || last_[cls] == i)
                continue;
            // A version of its size written after it: it was not the last handed out.
            bool later = last_[cls] >= 0;
            if (!later) {
                const std::vector<char>& after = After(i);
                for (size_t j = 0; j < links.size() && !later; ++j)
                    later = after[j] != 0 && j != k && static_cast<size_t>(links[j].cls) == cls;
            }
            if (later) {
                headTold_[k] = 1;
                told = true;
                Forget();
                continue;
            }
            // The head's version written before it: nothing of its size was handed out since.
            if (After(head)[k] != 0 && After(i)[static_cast<size_t>(head)] == 0) {
                last_[cls] = i;
                told = true;
                Forget();
            }
        }
    }
}

bool DVDbVersionOrder::WrittenAfter(int32_t later, int32_t earlier)
{
    const int32_t e = blocks_.IndexOf(earlier - blocks_.header_);
    const int32_t l = blocks_.IndexOf(later - blocks_.header_);
    if (e < 0 || l < 0 || e == l || next_.empty())
        return false;
    const bool after = After(e)[static_cast<size_t>(l)] != 0;
    return after && After(l)[static_cast<size_t>(e)] == 0;
}
