// Storage allocators inside a stream (in practice a shared file). Their free lists live in the
// stream itself, so every process that opens the file sees the same lists; each list head is
// changed only while its first byte is locked with LockBytesWait, so two processes never take
// the same piece. Both grow the file by appending batches of about 32000 bytes and chaining the
// new pieces into the free list; pieces are never split, merged or given back. Position 0 means
// "none", and the heads precede every piece. L below is the coded width of a long in the stream
// (4 binary, 12 ASCII).
//
// Node allocator layout:
//   head position:  long   first free node, 0 when the list is empty
//   free node:      long   next free node (0 ends the list); the rest is unused
//
// Block allocator layout:
//   table position: K + 1 longs; entry j is the head of the free list of class j (0 = empty)
//   class j < K:    blocks of (j + 1) * G bytes; class K: blocks of 32000 bytes
//   every block:    long  next free block of its class (while in use: the next as the list stood
//                         when the block was handed out)
//                   int   its class
//                   the caller's data (a record of n bytes goes to class (n + 2L) div G, or K)
// A list hands out its head; a block freed goes just below the head (on top of an empty list), so
// that it is not handed out again at once. A block handed out again begins with a long 0 (written
// while it is still on its list) until its caller writes it: a block in use holds what was written
// after it was handed out, or nothing.
//
// Failures inside Allocate and Free are reported and cleared there: Allocate then answers 0 and
// Free changes nothing visible to its caller, so callers test Allocate's result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DVStream;

// Told of every piece that a free list hands out or takes back, as it does: a stream that is also
// a watch (a file whose session may be put back byte for byte, undostrm.h, which must then show
// that nobody took what it gave back) is told by every allocator over it. head: the position of
// the list's head long.
class DVFreeListWatch {
public:
    virtual ~DVFreeListWatch() = default;
    // The piece of size bytes at piece left the list.
    virtual void PieceTaken(int32_t head, int32_t piece, int32_t size) = 0;
    // The piece is about to go onto the list: told before anything of it is written.
    virtual void PieceFreed(int32_t head, int32_t piece, int32_t size) = 0;
    // count pieces of size bytes from first were appended for the list (a batch).
    virtual void PiecesAdded(int32_t head, int32_t first, int32_t size, int32_t count) = 0;
};

class DVStreamNodeAlloc {
public:
    static constexpr int32_t kBatchBytes = 32000;

    explicit DVStreamNodeAlloc(DVStream* stream);
    virtual ~DVStreamNodeAlloc() = default;

    // Makes an empty list head at the stream's current position.
    void Create();
    // Takes the head at the stream's current position and leaves the stream after it.
    void Open();
    // Position of a free node of the given size; 0 for a size outside 1..32000 or on failure.
    int32_t Allocate(int32_t size);
    // A position that cannot be a node (at or before the head) is reported; the list stays.
    void Free(int32_t position);
    void Lock();
    void Unlock();
    // The size of the nodes that Free gives back, for the stream's watch (0: not known, and a
    // journal that watches is then broken by a Free).
    void SetNodeSize(int32_t size) { nodeSize_ = size; }

    int32_t GetHeadPosition() const { return headPos_; }

private:
    int32_t Pop(int32_t size);

    DVStream* stream_;
    int32_t headPos_ = 0;
    DVFreeListWatch* watch_;
    int32_t nodeSize_ = 0;
};

class DVStreamAlloc {
public:
    static constexpr int32_t kBatchBytes = 32000;

    // The stream's mode must be set before construction: it fixes L.
    DVStreamAlloc(DVStream* stream, int32_t classCount, int32_t granularity);
    virtual ~DVStreamAlloc() = default;

    // Writes an empty table at the stream's current position.
    void Create();
    // Takes the table at the stream's current position (nothing is read).
    void Open();
    // Position of the data area of a block for n bytes; 0 for n outside 1..32000 - 2L or on failure.
    int32_t Allocate(int32_t n);
    // The same, with the block whose data area begins at replaced (0: none) given back first, as
    // Free does, under the same hold of the table: freed says whether it was (the table was had),
    // so that a wait for the table that was given up leaves both undone.
    int32_t Allocate(int32_t n, int32_t replaced, bool& freed);
    // Gives back the block whose data area begins at position. A position that cannot be the
    // data of a block after the table, or a block header naming a class outside 0..K, is
    // reported and the lists stay as they were.
    void Free(int32_t position);
    void Lock();
    void Unlock();

    // Every block on the free lists (the positions of their headers, sorted), read under the
    // table lock that the caller holds, writing nothing. False with damage saying what was found
    // when a list leads to a place that is no block of its size, or goes round; false with a
    // code pending when the stream fails.
    bool CollectFree(std::vector<int32_t>& blocks, std::string& damage);

    // Walks every whole block of the stream, batch by batch after the table (a batch holds blocks
    // of one class), giving fn each block's position, class and bytes (its header first); fn
    // answers false to stop. Writes nothing; the caller holds the table lock. False when a block's
    // header names another class than its batch's (the blocks cannot be told apart), or with a
    // code pending when the stream fails.
    bool ForEachBlock(const std::function<bool(int32_t block, int32_t cls, char* bytes)>& fn);

    int32_t GetTablePosition() const { return tablePos_; }
    int32_t GetLongWidth() const { return longWidth_; }
    // The class that a record of n bytes goes to, and the block size of a class.
    int32_t ClassOf(int32_t n) const;
    int32_t BlockSize(int32_t cls) const;

private:
    int32_t Pop(int32_t cls);
    void Push(int32_t position);

    DVStream* stream_;
    DVFreeListWatch* watch_;
    int32_t tablePos_ = 0;
    int32_t longWidth_;
    int32_t classCount_;
    int32_t granularity_;
};
