#include "foundation/disktree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/be32.h"
#include "foundation/cntstrm.h"
#include "foundation/console.h"
#include "foundation/error.h"

#define DV_ERR_PKG kPkgDbm
#define DV_ERR_FILE 8

namespace {

constexpr int kMax = DVDiskNode::kMaxKeys;
constexpr int kMin = DVDiskNode::kMinKeys;
constexpr int kKeySize = DVDiskNode::kKeySize;
constexpr int kKeyChars = DVDiskNode::kKeyChars;

// Copies at most 16 characters and fills the rest of the slot with NULs.
void CopyKey(char* slot, const char* key)
{
    size_t n = strnlen(key, kKeyChars);
    memcpy(slot, key, n);
    memset(slot + n, 0, kKeySize - n);
}

// The first index whose key is not less than key (count when every key is less).
int LowerBound(const DVDiskNode& node, const char* key)
{
    int lo = 0;
    int hi = node.count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (strcmp(node.key[mid], key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Slots beyond the count hold no data: links and values -1, keys all NUL.
void Normalize(DVDiskNode& node)
{
    for (int i = node.count + 1; i <= kMax; ++i)
        node.link[i] = -1;
    for (int i = node.count; i < kMax; ++i) {
        node.value[i] = -1;
        memset(node.key[i], 0, kKeySize);
    }
}

// Keeps only the entries of a node that lie strictly between the separators lo and hi under which
// it was reached (null: no bound), with the links around them. The writes of a split, a merge or
// a borrow go in an order that keeps every key reachable: the node that gains entries first,
// then the parent, then the node that loses them. A process killed in between leaves the losing
// node with entries that already lie beyond its separators and live on in their new place; every
// reader passes over them and every writer drops them when it rewrites the node. Keys out of
// order within a node, or a node below the root that keeps no entry (a link that leads back up
// the tree or into another subtree), are damage: false.
bool ClipToRange(DVDiskNode& node, const char* lo, const char* hi)
{
    for (int i = 1; i < node.count; ++i)
        if (strcmp(node.key[i - 1], node.key[i]) >= 0)
            return false;
    int first = 0;
    while (lo && first < node.count && strcmp(node.key[first], lo) <= 0)
        ++first;
    int end = node.count;
    while (hi && end > first && strcmp(node.key[end - 1], hi) >= 0)
        --end;
    if (first == end && (lo || hi))
        return false;
    if (first == 0 && end == node.count)
        return true;
    for (int j = first; j < end; ++j) {
        node.value[j - first] = node.value[j];
        memmove(node.key[j - first], node.key[j], kKeySize);
    }
    for (int j = first; j <= end; ++j)
        node.link[j - first] = node.link[j];
    node.count = end - first;
    Normalize(node);
    return true;
}

// A separator kept aside while the node that holds it changes (absent: no bound).
struct Bound {
    char key[kKeySize];
    bool set = false;

    Bound() = default;
    explicit Bound(const char* k)
    {
        if (k) {
            memcpy(key, k, kKeySize);
            set = true;
        }
    }
    const char* Get() const { return set ? key : nullptr; }
};

void SetEntry(DVDiskNode& node, int i, int32_t value, const char* key)
{
    node.value[i] = value;
    memcpy(node.key[i], key, kKeySize);
}

// Opens a gap at entry i: entries i .. count-1 and their right links move up by one.
void OpenGap(DVDiskNode& node, int i)
{
    for (int j = node.count; j > i; --j) {
        SetEntry(node, j, node.value[j - 1], node.key[j - 1]);
        node.link[j + 1] = node.link[j];
    }
}

// Removes entry i and the link to its right; later entries and links move down by one.
void CloseGap(DVDiskNode& node, int i)
{
    for (int j = i; j < node.count - 1; ++j) {
        SetEntry(node, j, node.value[j + 1], node.key[j + 1]);
        node.link[j + 1] = node.link[j + 2];
    }
    --node.count;
    Normalize(node);
}

// The binary coding of a node, done directly on its bytes (a node is read and written at every
// step of every operation): count, 21 links and 20 values as 4-byte big-endian integers, then
// the 340 key bytes. It gives exactly the bytes of the stream's own binary coding.
constexpr int32_t kBinaryNodeSize = 4 * (1 + (kMax + 1) + kMax) + kMax * kKeySize;

using dvbytes::GetBe32;
using dvbytes::PutBe32;

void DecodeBinaryNode(const char* bytes, DVDiskNode& node)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    node.count = GetBe32(p);
    for (int i = 0; i <= kMax; ++i)
        node.link[i] = GetBe32(p);
    for (int i = 0; i < kMax; ++i)
        node.value[i] = GetBe32(p);
    memcpy(&node.key[0][0], p, sizeof node.key);
}

void EncodeBinaryNode(const DVDiskNode& node, char* bytes)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(bytes);
    PutBe32(p, node.count);
    for (int i = 0; i <= kMax; ++i)
        PutBe32(p, node.link[i]);
    for (int i = 0; i < kMax; ++i)
        PutBe32(p, node.value[i]);
    memcpy(p, &node.key[0][0], sizeof node.key);
}

// Sets the pending code aside while fn runs (so that clean-up works after a failure); the code
// that was pending before wins over one that fn sets.
template <typename Fn>
void WithCodeSetAside(Fn fn)
{
    int32_t saved = gError.GetCode();
    gError.Clear();
    fn();
    if (saved != 0)
        gError.SetCode(saved);
}

}  // namespace

void DVDiskNode::Clear()
{
    count = 0;
    for (int i = 0; i <= kMax; ++i)
        link[i] = -1;
    for (int i = 0; i < kMax; ++i)
        value[i] = -1;
    memset(key, 0, sizeof key);
}

struct DVDiskTree::Walk {
    char key[kKeySize];
    size_t keyLength;
    int firstMode;
    int nextMode;
    int32_t limit;
    int32_t count;
    bool first;
    bool failed;
};

// ---- Construction ------------------------------------------------------------------------------

DVDiskTree::DVDiskTree(DVStream* stream, int32_t treeIndex, int32_t treeCount)
    : stream_(stream), nodeAlloc_(stream), results_(&ownResults_)
{
    root_.Clear();
    if (ErrorPending())
        return;
    // The coded size of a node depends only on the stream's mode.
    DVCountingStream counter;
    counter.SetASCII(stream_->IsASCII());
    counter.Write(root_.count);
    counter.Write(root_.link, kMax + 1);
    counter.Write(root_.value, kMax);
    counter.Write(&root_.key[0][0], kMax * kKeySize);
    nodeSize_ = counter.GetPosition();
    nodeAlloc_.SetNodeSize(nodeSize_);
    const int64_t width = stream_->IntWidth();

    stream_->SetPosition(0, 0);
    int32_t size = stream_->GetSize();
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return;
    }
    if (size != 0) {
        int32_t n = 0;
        stream_->Read(n);
        if (ErrorPending()) {
            DV_REPORT(kDebugHigh);
            return;
        }
        if (n < 1 || (static_cast<int64_t>(n) + 2) * width > size) {
            BadNode("its table says it holds " + std::to_string(n) + " trees" +
                    (n < 1 ? "" : ", more than its " + std::to_string(size) + " bytes can"));
            return;
        }
        treeCount_ = n;
        if (treeIndex < 0 || treeIndex >= n) {
            DV_FAIL(kErrBadArgument);
            return;
        }
        slotPos_ = static_cast<int32_t>(width + treeIndex * width);
        treeIndex_ = treeIndex;
        firstNodePos_ = static_cast<int32_t>((n + 2) * width);
        fileSize_ = size;
        stream_->SetPosition(static_cast<int32_t>((n + 1) * width), 0);
        nodeAlloc_.Open();
        if (!LockTree())
            return;
        bool read = ReadRoot();
        UnlockTree();
        if (!read)
            DV_REPORT(kDebugHigh);
        return;
    }
    if (treeCount == 0) {
        BadNode("it is empty");
        return;
    }
    if (treeCount < 1 || treeIndex < 0 || treeIndex >= treeCount ||
        (static_cast<int64_t>(treeCount) + 2) * width > INT32_MAX) {
        DV_FAIL(kErrBadArgument);
        return;
    }
    treeCount_ = treeCount;
    stream_->Write(treeCount);
    for (int32_t i = 0; i < treeCount && !ErrorPending(); ++i) {
        int32_t slot = static_cast<int32_t>(width + i * width);
        stream_->LockBytesWait(slot, 1);
        stream_->SetPosition(slot, 0);
        stream_->Write(static_cast<int32_t>(-1));
        WithCodeSetAside([&] { stream_->UnlockBytes(slot, 1); });
    }
    stream_->SetPosition(static_cast<int32_t>((treeCount + 1) * width), 0);
    nodeAlloc_.Create();
    slotPos_ = static_cast<int32_t>(width + treeIndex * width);
    treeIndex_ = treeIndex;
    firstNodePos_ = static_cast<int32_t>((treeCount + 2) * width);
    fileSize_ = firstNodePos_;
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

DVDiskTree::~DVDiskTree()
{
    // A session that ends must not leave its insertions behind, whatever failed before.
    if (logCount_ > 0)
        WithCodeSetAside([&] { Rollback(); });
    if (treeLocked_)
        WithCodeSetAside([&] { UnlockTree(); });
    LetGoNodeHead();
}

// ---- Locks, root and nodes ---------------------------------------------------------------------

bool DVDiskTree::LockTree()
{
    if (ErrorPending())
        return false;
    if (treeLocked_)
        return true;
    stream_->LockBytesWait(slotPos_, 1);
    if (ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return false;
    }
    treeLocked_ = true;
    return true;
}

// Releases the lock even after a failure: a lock left behind would stop every other process.
void DVDiskTree::UnlockTree()
{
    if (!treeLocked_)
        return;
    treeLocked_ = false;
    WithCodeSetAside([&] { stream_->UnlockBytes(slotPos_, 1); });
}

bool DVDiskTree::BadNode(const std::string& what)
{
    if (damage_.empty())
        damage_ = what;
    DV_FAIL(kErrIO);
    return false;
}

bool DVDiskTree::CheckLink(int32_t link)
{
    auto inRange = [&] {
        return link >= firstNodePos_ && static_cast<int64_t>(link) + nodeSize_ <= fileSize_;
    };
    if (link < firstNodePos_)
        return false;
    if (inRange())
        return true;
    // The file may have grown since the size was last taken (other processes allocate too).
    int32_t size = stream_->GetSize();
    if (ErrorPending())
        return false;
    fileSize_ = size;
    return inRange();
}

// The bytes of the node read at position hold what a node can; else the damage is recorded (a
// failure of the file itself only leaves its code).
bool DVDiskTree::CheckNode(const DVDiskNode& node, int32_t position)
{
    auto bad = [&](const std::string& what) {
        return ErrorPending() ? false : BadNode("the node at position " + std::to_string(position) + " " + what);
    };
    if (node.count < 0 || node.count > kMax)
        return bad("says it holds " + std::to_string(node.count) + " keys");
    for (int i = 0; i < kMax; ++i)
        if (!memchr(node.key[i], 0, kKeySize))
            return bad("has a key slot without its end");
    bool leaf = node.link[0] == -1;
    for (int i = 0; i <= node.count; ++i) {
        if (leaf && node.link[i] != -1)
            return bad("is a leaf with a link to position " + std::to_string(node.link[i]));
        if (!leaf && !CheckLink(node.link[i]))
            return bad("links to position " + std::to_string(node.link[i]) + ", where no node lies");
    }
    for (int i = 0; i < node.count; ++i)
        if (node.value[i] < 0)
            return bad("has the value " + std::to_string(node.value[i]));
    return true;
}

bool DVDiskTree::ReadNode(int32_t position, DVDiskNode& node)
{
    if (ErrorPending())
        return false;
    if (!CheckLink(position))
        return ErrorPending() ? false
                              : BadNode("a link names position " + std::to_string(position) + ", where no node lies");
    if (nodeCoder_.GetSize() < nodeSize_)
        nodeCoder_.SetSize(nodeSize_);
    stream_->SetPosition(position, 0);
    stream_->ReadBytes(nodeCoder_.GetBuffer(), nodeSize_);
    if (ErrorPending())
        return false;
    if (!stream_->IsASCII() && nodeSize_ == kBinaryNodeSize) {
        DecodeBinaryNode(nodeCoder_.GetBuffer(), node);
    } else {
        nodeCoder_.SetASCII(stream_->IsASCII());
        nodeCoder_.SetPosition(0, 0);
        nodeCoder_.Read(node.count);
        nodeCoder_.Read(node.link, kMax + 1);
        nodeCoder_.Read(node.value, kMax);
        nodeCoder_.Read(&node.key[0][0], kMax * kKeySize);
        if (ErrorPending())
            return false;
    }
    if (!CheckNode(node, position))
        return false;
    Normalize(node);
    return true;
}

bool DVDiskTree::ReadNodeAt(int32_t position, DVDiskNode& node)
{
    bool ok = ReadNode(position, node);
    if (!ok)
        DV_REPORT(kDebugHigh);
    return ok;
}

bool DVDiskTree::WriteNode(const DVDiskNode& node, int32_t position)
{
    if (ErrorPending())
        return false;
    DVDiskNode clean = node;
    Normalize(clean);
    if (!stream_->IsASCII() && nodeSize_ == kBinaryNodeSize) {
        if (nodeCoder_.GetSize() < nodeSize_)
            nodeCoder_.SetSize(nodeSize_);
        if (ErrorPending())
            return false;
        EncodeBinaryNode(clean, nodeCoder_.GetBuffer());
    } else {
        nodeCoder_.SetASCII(stream_->IsASCII());
        nodeCoder_.SetPosition(0, 0);
        nodeCoder_.Write(clean.count);
        nodeCoder_.Write(clean.link, kMax + 1);
        nodeCoder_.Write(clean.value, kMax);
        nodeCoder_.Write(&clean.key[0][0], kMax * kKeySize);
    }
    stream_->SetPosition(position, 0);
    stream_->WriteBytes(nodeCoder_.GetBuffer(), nodeSize_);
    if (!ErrorPending() && static_cast<int64_t>(position) + nodeSize_ > fileSize_)
        fileSize_ = position + nodeSize_;
    return !ErrorPending();
}

// A root slot of -1 is an empty tree: the cached root is reset, never left from an earlier read.
bool DVDiskTree::ReadRoot()
{
    if (ErrorPending())
        return false;
    int32_t position = -1;
    stream_->SetPosition(slotPos_, 0);
    stream_->Read(position);
    if (!ErrorPending() && position != -1 && !CheckLink(position) && !ErrorPending())
        BadNode("the root of tree " + std::to_string(treeIndex_) + " is at position " + std::to_string(position) +
                ", where no node lies");
    if (!ErrorPending() && position != -1 && ReadNode(position, root_)) {
        rootPos_ = position;
        return true;
    }
    rootPos_ = -1;
    root_.Clear();
    return position == -1 && !ErrorPending();
}

bool DVDiskTree::WriteRoot(int32_t position)
{
    if (ErrorPending())
        return false;
    stream_->SetPosition(slotPos_, 0);
    stream_->Write(position);
    return !ErrorPending();
}

void DVDiskTree::FreeNodeKeepingError(int32_t position)
{
    WithCodeSetAside([&] { nodeAlloc_.Free(position); });
}

// ---- Insertion ---------------------------------------------------------------------------------

// Every node on the path is read once and changed in memory. The nodes that a split needs are
// allocated before anything is written, so a failed allocation changes nothing. Writes go new
// nodes first (the right halves, then a new root and its slot), then the changed nodes from the
// top down: a parent names its new right child before the split node gives up the entries that
// moved there. A process killed in between leaves those entries in both nodes, where the old
// one lies beyond its separator and is passed over (ClipToRange): no key is lost or misplaced.
int DVDiskTree::InsertNow(const char* key, int32_t value)
{
    if (!ReadRoot())
        return -1;
    struct Level {
        int32_t position;
        int index;
        DVDiskNode node;
    };
    Level path[kMaxDepth];
    int depth = 0;
    const char* lo = nullptr;
    const char* hi = nullptr;
    for (int32_t position = rootPos_; position != -1;) {
        if (depth == kMaxDepth)
            return BadNode() ? 0 : -1;
        Level& level = path[depth];
        level.position = position;
        if (depth == 0)
            level.node = root_;
        else if (!ReadNode(position, level.node))
            return -1;
        if (!ClipToRange(level.node, lo, hi))
            return BadNode() ? 0 : -1;
        int i = LowerBound(level.node, key);
        lo = i > 0 ? level.node.key[i - 1] : lo;
        hi = i < level.node.count ? level.node.key[i] : hi;
        if (i < level.node.count && strcmp(level.node.key[i], key) == 0)
            return 0;
        level.index = i;
        ++depth;
        position = level.node.link[i];
    }

    int splits = 0;
    while (splits < depth && path[depth - 1 - splits].node.count >= kMax)
        ++splits;
    const bool newRoot = splits == depth;
    const int needed = splits + (newRoot ? 1 : 0);
    int32_t fresh[kMaxDepth + 1];
    for (int k = 0; k < needed; ++k) {
        fresh[k] = nodeAlloc_.Allocate(nodeSize_);
        if (fresh[k] <= 0 || ErrorPending()) {
            for (int m = 0; m < k; ++m)
                FreeNodeKeepingError(fresh[m]);
            if (!ErrorPending())
                DV_FAIL(kErrIO);
            return -1;
        }
    }

    int32_t carryValue = value;
    char carryKey[kKeySize];
    CopyKey(carryKey, key);
    int32_t carryLink = -1;
    DVDiskNode rights[kMaxDepth];
    const int top = depth - splits;
    for (int l = depth - 1, r = 0; l >= top; --l, ++r) {
        DVDiskNode& node = path[l].node;
        const int i = path[l].index;
        // The 21 entries in order are the node's 20 and the carry at i; the last of them is
        // the extra entry that goes to the right node.
        int32_t extraValue, extraLink;
        char extraKey[kKeySize];
        if (i == kMax) {
            extraValue = carryValue;
            memcpy(extraKey, carryKey, kKeySize);
            extraLink = carryLink;
        } else {
            extraValue = node.value[kMax - 1];
            memcpy(extraKey, node.key[kMax - 1], kKeySize);
            extraLink = node.link[kMax];
            for (int j = kMax - 1; j > i; --j) {
                SetEntry(node, j, node.value[j - 1], node.key[j - 1]);
                node.link[j + 1] = node.link[j];
            }
            SetEntry(node, i, carryValue, carryKey);
            node.link[i + 1] = carryLink;
        }
        DVDiskNode& right = rights[r];
        right.Clear();
        for (int j = kMin + 1; j < kMax; ++j) {
            SetEntry(right, j - kMin - 1, node.value[j], node.key[j]);
            right.link[j - kMin - 1] = node.link[j];
        }
        right.link[kMin - 1] = node.link[kMax];
        SetEntry(right, kMin - 1, extraValue, extraKey);
        right.link[kMin] = extraLink;
        right.count = kMin;
        carryValue = node.value[kMin];
        memcpy(carryKey, node.key[kMin], kKeySize);
        carryLink = fresh[r];
        node.count = kMin;
        Normalize(node);
    }
    DVDiskNode newRootNode;
    if (newRoot) {
        newRootNode.Clear();
        newRootNode.count = 1;
        newRootNode.link[0] = rootPos_;
        newRootNode.link[1] = carryLink;
        SetEntry(newRootNode, 0, carryValue, carryKey);
    } else {
        DVDiskNode& node = path[top - 1].node;
        const int i = path[top - 1].index;
        OpenGap(node, i);
        SetEntry(node, i, carryValue, carryKey);
        node.link[i + 1] = carryLink;
        ++node.count;
    }

    for (int r = 0; r < splits; ++r)
        if (!WriteNode(rights[r], fresh[r]))
            return -1;
    if (newRoot) {
        const int32_t position = fresh[needed - 1];
        if (!WriteNode(newRootNode, position) || !WriteRoot(position))
            return -1;
        rootPos_ = position;
        root_ = newRootNode;
    }
    for (int l = newRoot ? 0 : top - 1; l < depth; ++l)
        if (!WriteNode(path[l].node, path[l].position))
            return -1;
    if (!newRoot && top - 1 == 0)
        root_ = path[0].node;
    return 1;
}

int DVDiskTree::Insert(const char* key, int32_t value)
{
    if (ErrorPending())
        return 0;
    if (!key || value < 0) {
        DV_FAIL(kErrBadArgument);
        return 0;
    }
    char cut[kKeySize];
    CopyKey(cut, key);
    // The log entry is made first, so that an insertion in the file is never missing from it.
    const int32_t logPos = log_.GetPosition();
    log_.Write('A');
    log_.Write(static_cast<const char*>(cut));
    log_.Write(value);
    if (ErrorPending() || !LockTree()) {
        WithCodeSetAside([&] { log_.SetPosition(logPos, 0); });
        DV_REPORT(kDebugHigh);
        return 0;
    }
    written_ = true;
    int r = InsertNow(cut, value);
    UnlockTree();
    if (r == 1) {
        ++logCount_;
        return 1;
    }
    WithCodeSetAside([&] { log_.SetPosition(logPos, 0); });
    if (r < 0)
        DV_REPORT(kDebugHigh);
    return 0;
}

// ---- Removal -----------------------------------------------------------------------------------

int DVDiskTree::Remove(const char* key, int32_t value)
{
    if (ErrorPending())
        return 0;
    if (!key || value < 0) {
        DV_FAIL(kErrBadArgument);
        return 0;
    }
    char cut[kKeySize];
    CopyKey(cut, key);
    const int32_t logPos = log_.GetPosition();
    log_.Write('D');
    log_.Write(static_cast<const char*>(cut));
    log_.Write(value);
    if (ErrorPending()) {
        WithCodeSetAside([&] { log_.SetPosition(logPos, 0); });
        DV_REPORT(kDebugHigh);
        return 0;
    }
    ++logCount_;
    return 1;
}

int DVDiskTree::RemoveNow(const char* key)
{
    if (!ReadRoot())
        return -1;
    if (rootPos_ == -1)
        return 0;
    DVDiskNode node = root_;
    if (!ClipToRange(node, nullptr, nullptr))
        return BadNode() ? 0 : -1;
    int r = RemoveFrom(rootPos_, node, key, nullptr, nullptr, 0);
    if (r < 0)
        return -1;
    if (r == 2)
        return 0;
    // A root leaf that lost its last key is not written: the slot empties, then the node goes.
    if (r == 0 && !ReplaceRoot(-1, -1))
        return -1;
    return 1;
}

// The old root has no key left: newRoot (its only child, or -1) takes its place in the slot, and
// only then are the old root and the node merged away (merged, or -1) given back to the pool.
bool DVDiskTree::ReplaceRoot(int32_t newRoot, int32_t merged)
{
    const int32_t old = rootPos_;
    if (!WriteRoot(newRoot))
        return false;
    FreeNodeKeepingError(old);
    if (merged != -1)
        FreeNodeKeepingError(merged);
    return ReadRoot();
}

// Removes key below the node at position (read into node and clipped to lo .. hi). Answers 0
// when the node underflowed, 1 when done, 2 when the key is not there, -1 on failure.
int DVDiskTree::RemoveFrom(int32_t position, DVDiskNode& node, const char* key, const char* lo,
                           const char* hi, int depth)
{
    if (depth >= kMaxDepth)
        return BadNode() ? 0 : -1;
    const bool isRoot = depth == 0;
    const int minKeys = isRoot ? 1 : kMin;
    const int i = LowerBound(node, key);
    const bool found = i < node.count && strcmp(node.key[i], key) == 0;
    if (node.IsLeaf()) {
        if (!found)
            return 2;
        CloseGap(node, i);
        if (isRoot && node.count == 0)
            return 0;
        if (!WriteNode(node, position))
            return -1;
        return node.count >= minKeys ? 1 : 0;
    }
    // The separators of link[i] as they stand before the node changes.
    const Bound childLo(i > 0 ? node.key[i - 1] : lo);
    const Bound childHi(i < node.count ? node.key[i] : hi);
    char target[kKeySize];
    CopyKey(target, key);
    if (found) {
        // The predecessor (the last key of the rightmost leaf below link[i]) takes the key's
        // place, and the removal goes on to take it out of that leaf. The node is written first:
        // the leaf's copy then lies beyond its new separator, so a kill in between loses only
        // the key being removed.
        int32_t leafPos = node.link[i];
        Bound leafLo = childLo;
        DVDiskNode leaf;
        for (int d = depth + 1;; ++d) {
            if (d >= kMaxDepth || !ReadNode(leafPos, leaf))
                return ErrorPending() ? -1 : (BadNode(), -1);
            if (!ClipToRange(leaf, leafLo.Get(), childHi.Get()))
                return BadNode() ? 0 : -1;
            if (leaf.IsLeaf())
                break;
            leafLo = Bound(leaf.key[leaf.count - 1]);
            leafPos = leaf.link[leaf.count];
        }
        const int last = leaf.count - 1;
        memcpy(target, leaf.key[last], kKeySize);
        SetEntry(node, i, leaf.value[last], leaf.key[last]);
        if (!WriteNode(node, position))
            return -1;
    }
    DVDiskNode child;
    if (!ReadNode(node.link[i], child))
        return -1;
    if (!ClipToRange(child, childLo.Get(), childHi.Get()))
        return BadNode() ? 0 : -1;
    int r = RemoveFrom(node.link[i], child, target, childLo.Get(), childHi.Get(), depth + 1);
    if (r != 0)
        return r;
    return FixUnderflow(position, node, i, child, lo, hi, isRoot);
}

// The child at link[i] (in memory as written) has too few keys: borrow from a sibling, or merge
// the two with their separator. Writes go as in a split: the node that gains entries, then the
// parent, then the node that loses them (a merged-away node is freed only once no node names it).
int DVDiskTree::FixUnderflow(int32_t position, DVDiskNode& node, int i, DVDiskNode& child,
                             const char* lo, const char* hi, bool isRoot)
{
    const int minKeys = isRoot ? 1 : kMin;
    if (node.count < 1)
        return BadNode() ? 0 : -1;
    DVDiskNode sibling;
    const bool childIsLast = i == node.count;
    const int s = childIsLast ? i - 1 : i;
    const int32_t leftPos = node.link[s];
    const int32_t rightPos = node.link[s + 1];
    if (!ReadNode(childIsLast ? leftPos : rightPos, sibling))
        return -1;
    const char* siblingLo = childIsLast ? (s > 0 ? node.key[s - 1] : lo) : node.key[s];
    const char* siblingHi = childIsLast ? node.key[s] : (s + 1 < node.count ? node.key[s + 1] : hi);
    if (!ClipToRange(sibling, siblingLo, siblingHi))
        return BadNode() ? 0 : -1;
    DVDiskNode& left = childIsLast ? sibling : child;
    DVDiskNode& right = childIsLast ? child : sibling;

    if (childIsLast) {
        if (left.count < 1 || right.count >= kMax)
            return BadNode() ? 0 : -1;
        right.link[right.count + 1] = right.link[right.count];
        OpenGap(right, 0);
        right.link[1] = right.link[0];
        SetEntry(right, 0, node.value[s], node.key[s]);
        right.link[0] = left.link[left.count];
        ++right.count;
        SetEntry(node, s, left.value[left.count - 1], left.key[left.count - 1]);
        --left.count;
        Normalize(left);
        if (left.count >= kMin) {
            if (!WriteNode(right, rightPos) || !WriteNode(node, position) ||
                !WriteNode(left, leftPos))
                return -1;
            return 1;
        }
    } else if (right.count > kMin) {
        if (left.count >= kMax)
            return BadNode() ? 0 : -1;
        SetEntry(left, left.count, node.value[s], node.key[s]);
        left.link[left.count + 1] = right.link[0];
        ++left.count;
        SetEntry(node, s, right.value[0], right.key[0]);
        right.link[0] = right.link[1];
        CloseGap(right, 0);
        if (!WriteNode(left, leftPos) || !WriteNode(node, position) || !WriteNode(right, rightPos))
            return -1;
        return 1;
    }

    // Merge: the left node takes the separator and every entry of the right one.
    if (left.count + 1 + right.count > kMax)
        return BadNode() ? 0 : -1;
    SetEntry(left, left.count, node.value[s], node.key[s]);
    left.link[left.count + 1] = right.link[0];
    for (int j = 0; j < right.count; ++j) {
        SetEntry(left, left.count + 1 + j, right.value[j], right.key[j]);
        left.link[left.count + 2 + j] = right.link[j + 1];
    }
    left.count += 1 + right.count;
    CloseGap(node, s);
    if (!WriteNode(left, leftPos))
        return -1;
    if (isRoot && node.count == 0)
        return ReplaceRoot(leftPos, rightPos) ? 1 : -1;
    if (!WriteNode(node, position))
        return -1;
    FreeNodeKeepingError(rightPos);
    return node.count >= minKeys ? 1 : 0;
}

// ---- Commit and rollback -----------------------------------------------------------------------

// Applies the logged entries of one kind ('D' at commit, 'A' at rollback) in log order. The log
// is emptied only when every entry was applied; applying it again is harmless, because a key
// that is no longer there is passed over.
int DVDiskTree::ReplayLog(char kind)
{
    if (ErrorPending())
        return 0;
    if (logCount_ == 0)
        return 1;
    if (!LockTree())
        return 0;
    written_ = true;
    const int32_t end = log_.GetPosition();
    log_.SetPosition(0, 0);
    for (int32_t n = 0; n < logCount_ && !ErrorPending(); ++n) {
        char entryKind = 0;
        char* key = nullptr;
        int32_t value = 0;
        log_.Read(entryKind);
        log_.Read(key);
        log_.Read(value);
        if (!ErrorPending() && key && entryKind == kind)
            RemoveNow(key);
        delete[] key;
    }
    UnlockTree();
    LetGoNodeHead();
    if (ErrorPending()) {
        WithCodeSetAside([&] { log_.SetPosition(end, 0); });
        DV_REPORT(kDebugHigh);
        return 0;
    }
    log_.SetPosition(0, 0);
    logCount_ = 0;
    return 1;
}

bool DVDiskTree::HoldNodeHead()
{
    if (nodesHeld_)
        return true;
    nodeAlloc_.Lock();
    if (ErrorPending()) {
        WithCodeSetAside([&] { UnlockTree(); });
        return false;
    }
    nodesHeld_ = true;
    return true;
}

void DVDiskTree::LetGoNodeHead()
{
    if (!nodesHeld_)
        return;
    nodesHeld_ = false;
    WithCodeSetAside([&] { nodeAlloc_.Unlock(); });
}

bool DVDiskTree::LockForReplay()
{
    if (logCount_ == 0)
        return true;
    // A node that the replay frees goes to the node list, whose head it takes too.
    return LockTree() && HoldNodeHead();
}

bool DVDiskTree::HoldWritten(bool nodes)
{
    if (written_ && !LockTree())
        return false;
    return !nodes || HoldNodeHead();
}

void DVDiskTree::LetGoWritten()
{
    LetGoNodeHead();
    UnlockTree();
}

void DVDiskTree::Restored()
{
    Forget();
    written_ = false;
    LetGoWritten();
    // Nodes that the session added are cut off again: the size is taken anew when a link needs it.
    fileSize_ = firstNodePos_;
}

int DVDiskTree::Commit() { return ReplayLog('D'); }

int DVDiskTree::Rollback() { return ReplayLog('A'); }

void DVDiskTree::Forget()
{
    log_.SetPosition(0, 0);
    logCount_ = 0;
}

// ---- Searches ----------------------------------------------------------------------------------

int32_t DVDiskTree::Find(const char* key, int firstMode, int nextMode, int32_t limit)
{
    if (ErrorPending())
        return 0;
    if (!key || firstMode < kFindPrefix || firstMode > kFindGreater || nextMode < kFindPrefix ||
        nextMode > kFindGreater) {
        DV_FAIL(kErrBadArgument);
        return 0;
    }
    Walk walk;
    CopyKey(walk.key, key);
    walk.keyLength = strlen(walk.key);
    walk.firstMode = firstMode;
    walk.nextMode = nextMode;
    walk.limit = limit;
    walk.count = 0;
    walk.first = true;
    walk.failed = false;
    resultCount_ = 0;
    results_->SetPosition(0, 0);
    if (!LockTree())
        return 0;
    if (!ReadRoot())
        walk.failed = true;
    else if (limit > 0)
        WalkFrom(walk, rootPos_, 0, nullptr, nullptr);
    UnlockTree();
    if (walk.failed || ErrorPending()) {
        DV_REPORT(kDebugHigh);
        return 0;
    }
    // Nothing of an earlier search may follow the results.
    if (results_->GetSize() > results_->GetPosition())
        results_->SetSize(results_->GetPosition());
    results_->SetPosition(0, 0);
    resultCount_ = walk.count;
    return walk.count;
}

// In-order walk from the first key not less than the search key. Answers false when the walk
// is to stop (limit reached, a candidate refused, or a failure, which sets walk.failed).
bool DVDiskTree::WalkFrom(Walk& walk, int32_t position, int depth, const char* lo, const char* hi)
{
    if (position == -1)
        return true;
    DVDiskNode local;
    const DVDiskNode* node = &local;
    if (depth >= kMaxDepth) {
        BadNode();
        walk.failed = true;
        return false;
    }
    if (depth == 0)
        local = root_;
    else if (!ReadNode(position, local)) {
        walk.failed = true;
        return false;
    }
    if (!ClipToRange(local, lo, hi)) {
        BadNode();
        walk.failed = true;
        return false;
    }
    for (int j = LowerBound(*node, walk.key); j <= node->count; ++j) {
        if (!WalkFrom(walk, node->link[j], depth + 1, j > 0 ? node->key[j - 1] : lo,
                      j < node->count ? node->key[j] : hi))
            return false;
        if (j == node->count)
            break;
        const char* candidate = node->key[j];
        const int mode = walk.first ? walk.firstMode : walk.nextMode;
        bool accepted = true;
        switch (mode) {
        case kFindPrefix:
            accepted = strncmp(candidate, walk.key, walk.keyLength) == 0;
            break;
        case kFindExact:
            accepted = strcmp(candidate, walk.key) == 0;
            break;
        case kFindGreater:
            if (strcmp(candidate, walk.key) == 0)
                continue;
            break;
        default:
            break;
        }
        if (!accepted)
            return false;
        results_->Write(candidate);
        results_->Write(node->value[j]);
        if (ErrorPending()) {
            walk.failed = true;
            return false;
        }
        walk.first = false;
        if (++walk.count >= walk.limit)
            return false;
    }
    return true;
}

int32_t DVDiskTree::NextResultKey(char*& key)
{
    key = nullptr;
    if (ErrorPending())
        return -1;
    char* text = nullptr;
    int32_t value = -1;
    results_->Read(text);
    results_->Read(value);
    if (ErrorPending() || !text) {
        delete[] text;
        if (!ErrorPending())
            DV_FAIL(kErrIO);
        return -1;
    }
    SetCurrent(text, value);
    if (ErrorPending()) {
        delete[] text;
        return -1;
    }
    key = text;
    return value;
}

int32_t DVDiskTree::NextResult()
{
    char* key = nullptr;
    int32_t value = NextResultKey(key);
    delete[] key;
    return value;
}

void DVDiskTree::SetCurrent(const char* key, int32_t value)
{
    if (ErrorPending())
        return;
    if (!key || value < 0) {
        DV_FAIL(kErrBadArgument);
        return;
    }
    CopyKey(currentKey_, key);
    currentValue_ = value;
}

// ---- Dump and keys -----------------------------------------------------------------------------

void DVDiskTree::Dump()
{
    if (!LockTree())
        return;
    if (ReadRoot() && rootPos_ != -1)
        DumpNode(rootPos_, 0, nullptr, nullptr);
    UnlockTree();
    if (ErrorPending())
        DV_REPORT(kDebugHigh);
}

bool DVDiskTree::DumpNode(int32_t position, int level, const char* lo, const char* hi)
{
    if (level >= kMaxDepth)
        return BadNode();
    DVDiskNode local;
    const DVDiskNode* node = &local;
    if (level == 0)
        local = root_;
    else if (!ReadNode(position, local))
        return false;
    if (!ClipToRange(local, lo, hi))
        return BadNode();
    if (level > 0)
        ConsolePrintf("%*c", level * 2, ' ');
    for (int i = 0; i < node->count; ++i)
        ConsolePrintf("%s(%X) ", node->key[i], static_cast<unsigned>(node->value[i]));
    ConsolePutLine("");
    if (!node->IsLeaf())
        for (int i = 0; i <= node->count; ++i)
            if (!DumpNode(node->link[i], level + 1, i > 0 ? node->key[i - 1] : lo,
                          i < node->count ? node->key[i] : hi))
                return false;
    return true;
}

const char* DVDiskTree::FormatKey(int32_t id)
{
    static char buffer[kKeySize];
    snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(static_cast<uint32_t>(id)));
    return buffer;
}

const char* DVDiskTree::FormatKey2(int32_t high, int32_t low)
{
    static char buffer[kKeySize];
    snprintf(buffer, sizeof buffer, "%08lX%08lX",
             static_cast<unsigned long>(static_cast<uint32_t>(high)),
             static_cast<unsigned long>(static_cast<uint32_t>(low)));
    return buffer;
}

int32_t DVDiskTree::KeyLow(const char* key)
{
    if (!key || strnlen(key, kKeyChars) <= 8)
        return 0;
    char low[9];
    size_t n = strnlen(key + 8, 8);
    memcpy(low, key + 8, n);
    low[n] = '\0';
    return static_cast<int32_t>(static_cast<uint32_t>(strtoul(low, nullptr, 16)));
}
