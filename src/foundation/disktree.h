// DVDiskTree: one b-tree of (key, value) pairs in a file shared by several processes.
//
// Keys are texts of at most 16 characters, unique within a tree, compared byte by byte (strcmp);
// values are 32-bit and never negative. One file holds a fixed number of trees, each with its
// own root, all taking their nodes from one node pool.
//
// File layout (every int and long in the coding of the file's stream: L = 4 bytes binary,
// 12 characters ASCII):
//
//   offset          size   meaning
//   0               L      N, the number of trees
//   L + i*L         L      root position of tree i (-1 = empty tree), i = 0 .. N-1
//   (N+1)*L         L      head of the node free list (DVStreamNodeAlloc)
//   (N+2)*L ...            nodes, appended in batches by the node allocator
//
// Node (coded size 508 binary, 844 ASCII):
//
//   field   coding          meaning
//   count   int             keys in the node, 0..20
//   links   21 longs        link[i]: child with the keys before key[i]; link[count]: after the
//                           last key; -1 = none (a node whose link[0] is -1 is a leaf)
//   values  20 longs        value[i] belongs to key[i]
//   keys    340 raw bytes   20 slots of 17 bytes, each NUL-terminated; unused slots are zero
//
// Every node but the root holds 10..20 keys. Bytes read from the file are checked before use
// (count, NUL in every key slot, links and values in range); a bad node is a read failure, and
// Damage tells what was found.
//
// Crash safety: a split, merge or borrow writes the node that gains entries first, then the
// parent, then the node that loses them (a node merged away is freed once nothing names it).
// A process killed between two of those writes leaves a node holding entries that lie beyond
// the separators under which its parent reaches it; they live on in their new node. Every
// search and change reads a node within its separators and passes over such entries, and a
// change that rewrites the node drops them, so every such state searches correctly.
//
// Sessions: an insertion is made in the file at once and logged; a removal is only logged and
// is made by Commit, so that other processes never lose an entry that this session may still
// roll back. Rollback removes the logged insertions; the destructor rolls back.
//
// Locks: each operation holds the lock of its tree's root slot byte for its whole duration and
// re-reads the root at its start; the node pool has its own lock (taken inside the tree lock).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/memstrm.h"
#include "foundation/stralloc.h"
#include "foundation/stream.h"

struct DVDiskNode {
    enum { kMaxKeys = 20, kMinKeys = 10, kKeySize = 17, kKeyChars = 16 };

    int32_t count;
    int32_t link[kMaxKeys + 1];
    int32_t value[kMaxKeys];
    char key[kMaxKeys][kKeySize];

    // Count 0, every link -1, value[0] -1, every key empty.
    void Clear();
    bool IsLeaf() const { return link[0] == -1; }
};

class DVDiskTree {
public:
    enum { kMaxKeys = DVDiskNode::kMaxKeys, kMinKeys = DVDiskNode::kMinKeys };
    // Search modes of Find: how a candidate key is judged against the search key.
    enum FindMode {
        kFindPrefix = 0,   // begins with the search key; else the search stops
        kFindExact = 1,    // equals the search key; else the search stops
        kFindAll = 2,      // always accepted
        kFindGreater = 3,  // greater than the search key; an equal key is passed over
    };

    // Opens tree treeIndex of an existing file (treeCount is then replaced by the file's) and
    // reads its root, writing nothing: a damaged table or root leaves 20004 pending, and Damage
    // tells what was found. Or writes a new table of treeCount empty trees into an empty stream;
    // with treeCount 0 an empty stream is a file that lost its table (20004, Damage says so),
    // and nothing is written. A tree index outside the table sets 20007.
    DVDiskTree(DVStream* stream, int32_t treeIndex, int32_t treeCount);
    // Rolls back the logged insertions, even while a code is pending (which it keeps).
    ~DVDiskTree();
    DVDiskTree(const DVDiskTree&) = delete;
    DVDiskTree& operator=(const DVDiskTree&) = delete;

    // Session operations.
    int Insert(const char* key, int32_t value);  // 1 inserted, 0 present or failed
    int Remove(const char* key, int32_t value);  // logs the removal for Commit
    int Commit();
    int Rollback();
    // Ends the session as the file stands: the insertions stay and the logged removals are not
    // made. For a session whose records were committed while this tree's Commit failed: the
    // entries it could not remove name records that are gone, which searches pass over.
    void Forget();

    // Searches. Find writes (key, value) pairs in ascending key order to the result stream and
    // answers their number; NextResult and NextResultKey take them back one by one.
    int32_t Find(const char* key, int firstMode, int nextMode, int32_t limit);
    int32_t NextResult();
    // The key is a new[] buffer that the caller releases with delete[] (null on failure).
    int32_t NextResultKey(char*& key);
    void SetResultStream(DVMemStream* stream) { results_ = stream; }
    void ResetResultStream() { results_ = &ownResults_; }
    void SetCurrent(const char* key, int32_t value);
    const char* GetCurrentKey() const { return currentKey_; }
    int32_t GetCurrentValue() const { return currentValue_; }
    int32_t GetResultCount() const { return resultCount_; }

    void Dump();

    // Keys made of record identifiers. The results live in static buffers that the next call of
    // the same function overwrites.
    static const char* FormatKey(int32_t id);
    static const char* FormatKey2(int32_t high, int32_t low);
    static int32_t KeyLow(const char* key);

    // Inspection.
    int32_t GetRootPosition() const { return rootPos_; }
    int32_t GetSlotPosition() const { return slotPos_; }
    int32_t GetNodeSize() const { return nodeSize_; }
    int32_t GetTreeCount() const { return treeCount_; }
    int32_t GetLogCount() const { return logCount_; }
    // Takes the tree's lock ahead of the replay of its log (Commit, Rollback), which then neither
    // waits nor takes it again, and lets it go: a commit has every lock that it needs before it
    // writes anything. True when there is nothing to replay.
    bool LockForReplay();
    // Whether the session wrote into the tree (an insertion, a commit's or rollback's replay) since
    // it was last put back.
    bool Written() const { return written_; }
    void ForgetWritten() { written_ = false; }
    // For a rollback that puts back the bytes that the session wrote (DVWriteJournal): takes the
    // tree's lock, where the session wrote into the tree, and with nodes the node list's head,
    // held until Restored or LetGoWritten; false, with neither held and a code pending, when one
    // cannot be had.
    bool HoldWritten(bool nodes);
    void LetGoWritten();
    // The file was put back as the session found it: its log is forgotten and its locks let go.
    void Restored();
    int32_t GetNodeHeadPosition() const { return nodeAlloc_.GetHeadPosition(); }
    // Reads the node at position (checked as every node is); false on failure.
    bool ReadNodeAt(int32_t position, DVDiskNode& node);
    // What the tree first found wrong with its file (at opening or in an operation since); empty
    // when it found nothing.
    const char* Damage() const { return damage_.c_str(); }
    // Damage that a check of the tree against the records it indexes found: told by Damage as
    // the tree's own.
    void NoteDamage(const std::string& what) { damage_ = what; }

private:
    enum { kMaxDepth = 16 };
    struct Walk;

    bool LockTree();
    void UnlockTree();
    bool ReadRoot();
    bool WriteRoot(int32_t position);
    bool ReadNode(int32_t position, DVDiskNode& node);
    bool WriteNode(const DVDiskNode& node, int32_t position);
    bool CheckNode(const DVDiskNode& node, int32_t position);
    bool CheckLink(int32_t link);
    // Damage found: kept in damage_ (the first one), a read failure pending; answers false.
    bool BadNode(const std::string& what = "its nodes do not form a tree");

    int InsertNow(const char* key, int32_t value);  // 1 inserted, 0 present, -1 failed
    int RemoveNow(const char* key);                 // 1 removed, 0 absent, -1 failed
    int RemoveFrom(int32_t position, DVDiskNode& node, const char* key, const char* lo,
                   const char* hi, int depth);
    int FixUnderflow(int32_t position, DVDiskNode& node, int i, DVDiskNode& child, const char* lo,
                     const char* hi, bool isRoot);
    bool ReplaceRoot(int32_t newRoot, int32_t merged);
    bool WalkFrom(Walk& walk, int32_t position, int depth, const char* lo, const char* hi);
    bool DumpNode(int32_t position, int level, const char* lo, const char* hi);
    int ReplayLog(char kind);
    void FreeNodeKeepingError(int32_t position);

    DVDiskNode root_;
    int32_t rootPos_ = -1;
    DVStream* stream_;
    DVStreamNodeAlloc nodeAlloc_;
    DVMemStream nodeCoder_;
    int32_t slotPos_ = 0;
    int32_t treeIndex_ = 0;
    bool treeLocked_ = false;
    // The node list's head, held for a replay (LockForReplay) or a rollback's put-back (HoldWritten);
    // a failure to take it lets go of the tree's lock, pending its code.
    bool HoldNodeHead();
    void LetGoNodeHead();
    bool nodesHeld_ = false;   // the node list's head, taken by HoldNodeHead
    bool written_ = false;     // see Written
    DVMemStream log_;
    DVMemStream* results_;
    DVMemStream ownResults_;
    int32_t logCount_ = 0;
    int32_t resultCount_ = 0;
    char currentKey_[DVDiskNode::kKeySize] = {};
    int32_t currentValue_ = 0;
    int32_t nodeSize_ = 0;
    int32_t treeCount_ = 0;
    int32_t firstNodePos_ = 0;  // nodes lie at or after this position
    int32_t fileSize_ = 0;      // size seen at the start of the current operation
    std::string damage_;
};
