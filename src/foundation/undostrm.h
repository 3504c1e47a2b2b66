// DVUndoFileStream: a file stream whose writes a DVWriteJournal keeps, so that a session can put
// back every byte that it wrote (and cut off what it added) in the files that share the journal.
//
// What a journal holds, in the order of the writes whatever the stream:
//   a write (WriteBytes)    the file, where it began, the bytes that it replaced (those before the
//                           file's end) and those that it wrote, and the file's size before it;
//   a change of size        the new size, the size before and the bytes that a cut took off;
//   a piece taken           a piece that a free list kept in the file handed out (stralloc.h): the
//                           list's head, the piece and its size;
//   a piece freed           one given back to a list, with the bytes that the piece held then;
//   pieces added            a batch of pieces appended for a list.
// Undo takes the writes back last first: each write's bytes put back, then the file cut back to
// its size before it; so that a process killed on the way leaves the files as the writes had them
// at some point of the session, a state that the files' own order of writes keeps sound.
//
// What must stay true: a journal is put back only where nobody can have built on what it wrote
// (MayPutBack, asked under the locks that guard those bytes and the lists):
//   - every byte that it wrote still holds what it wrote, and every file is the size that it left;
//   - every piece that it freed holds, from then on, what it held when it was freed: nobody took
//     it in between, however the lists look now (another program may take a piece and give it back
//     to the same place, leaving every byte of the list as it was, with its own bytes in the piece);
//   - every free list that it changed, put back, holds exactly what is free once it is put back:
//     the pieces on the list now, without those that the session freed (their records name them
//     again), with those that it took (nobody names them any more), and nothing of what it
//     appended is in use by anybody else.
// Another program that wrote since (a block handed out, a record added, a node of the tree
// changed) has built on what the session wrote, and the session's own rollback must then undo it
// by records, the way that leaves the other's change alone.
//
// The journal's memory is bounded (kMostBytes, all that it holds counted: every write of 4 bytes
// costs it a step as well as its bytes). A write that failed, a read of what a write would replace
// that failed, or a journal that would grow past its bound is not kept whole: the journal is then
// broken, lets its memory go, and is never put back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filestrm.h"
#include "foundation/stralloc.h"

class DVUndoFileStream;

class DVWriteJournal {
public:
    // The memory that a journal holds at most: a larger session is rolled back by records.
    static constexpr size_t kMostBytes = size_t{8} << 20;

    DVWriteJournal() = default;
    DVWriteJournal(const DVWriteJournal&) = delete;
    DVWriteJournal& operator=(const DVWriteJournal&) = delete;

    // Forgets every write and lets its memory go: the files as they stand are what Undo would put
    // back.
    void Clear();
    bool Empty() const { return steps_.empty() && !broken_; }
    bool Broken() const { return broken_; }
    // The bytes of memory that the journal holds now.
    size_t Held() const;
    // The byte ranges [from, to) of file that the kept writes wrote or cut off, merged and sorted.
    std::vector<std::pair<int64_t, int64_t>> Written(const DVUndoFileStream* file) const;
    // Whether file's size was changed by a kept write.
    bool Resized(const DVUndoFileStream* file) const;
    // Whether Undo would leave files that nobody built on (above): read, writing nothing. False
    // with a code pending when a file fails.
    bool MayPutBack();
    // Puts back what the kept writes replaced, the last first, and forgets them. False with a code
    // pending when a file fails on the way (the files then stand as at some point of the session).
    bool Undo();

private:
    friend class DVUndoFileStream;
    enum Kind : uint8_t { kWrite, kSize, kTaken, kFreed, kAdded };
    // One step, small: a write of 4 bytes costs the step and 8 bytes of bytes_.
    struct Step {
        uint8_t file;    // in files_
        Kind kind;
        int32_t at;      // write: its start; size: the new size; pieces: the (first) piece
        int32_t before;  // write, size: the file's size before; pieces: the list's head
        int32_t n;       // write: the bytes written; size: the bytes cut off; pieces: a piece's size
        int32_t count;   // write: the bytes replaced; added: the pieces
        uint32_t bytes;  // where its bytes begin in bytes_: those replaced (or cut off, or the freed
                         // piece's), then those written
    };
    struct Image;
    struct View;

    // Keeps a step with extra bytes (from, n of them, then more, m of them); breaks the journal
    // when the step would take it past its bound.
    void Keep(const DVUndoFileStream* file, Step step, const char* from, size_t n, const char* more = nullptr,
              size_t m = 0);
    void Break();
    int32_t FileNumber(const DVUndoFileStream* file);
    const char* BytesOf(const Step& s) const { return bytes_.data() + s.bytes; }
    int32_t SizeAfter(const Step& s) const;
    bool ListsHold(std::vector<Image>& images);

    std::vector<DVUndoFileStream*> files_;
    std::vector<Step> steps_;
    std::vector<char> bytes_;
    bool broken_ = false;
};

class DVUndoFileStream : public DVFileStream, public DVFreeListWatch {
public:
    // Writes from now on are kept in journal (null: none).
    void KeepIn(DVWriteJournal* journal) { journal_ = journal; }
    int32_t WriteBytes(const void* buffer, int32_t n) override;
    void SetSize(int32_t size) override;

    // The free lists kept in the file tell the journal what they hand out and take back.
    void PieceTaken(int32_t head, int32_t piece, int32_t size) override;
    void PieceFreed(int32_t head, int32_t piece, int32_t size) override;
    void PiecesAdded(int32_t head, int32_t first, int32_t size, int32_t count) override;

private:
    bool Keeping() const { return journal_ != nullptr && !journal_->Broken(); }
    // What [at, at + n) holds below the file's end, read without moving the stream; false (the
    // journal broken, no code left pending) when it cannot be read.
    bool ReadReplaced(int64_t at, int64_t n, int64_t size, std::string& bytes);

    DVWriteJournal* journal_ = nullptr;
};
