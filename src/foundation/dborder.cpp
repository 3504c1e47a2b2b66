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
    const auto at = std::lower_bound(links_.begin(), links_.end(), std::make_pair(block, INT32_MIN));
    return at != links_.end() && at->first == block ? static_cast<int32_t>(at - links_.begin()) : -1;
}

void DVDbWriteOrder::Build(int32_t header)
{
    header_ = header;
    std::sort(links_.begin(), links_.end());
    const auto n = static_cast<int32_t>(links_.size());
    std::vector<int32_t> next(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        next[static_cast<size_t>(i)] = links_[static_cast<size_t>(i)].second != 0 ? IndexOf(links_[static_cast<size_t>(i)].second) : -1;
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
    const int32_t link = links_[static_cast<size_t>(i)].second;
    return link != 0 && IndexOf(link) >= 0 ? link + header_ : 0;
}
