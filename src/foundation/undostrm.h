// DVUndoFileStream: a file stream whose writes a DVWriteJournal keeps, so that a session can put
// back every byte that it wrote (and cut off what it added) in the files that share the journal.
//
// What a journal holds, for each write (WriteBytes, SetSize) of a stream that keeps in it, in the
// order of the writes whatever the stream: the file, where the write began, the bytes that it
// replaced (those before the file's end), the bytes that it wrote, and the file's size before and
// after it. Undo takes them back last first: each write's bytes put back, then the file cut back
// to its size before it; so that a process killed on the way leaves the files as the writes had
// them at some point of the session, a state that the files' own order of writes keeps sound.
//
// What must stay true: a journal is put back only while it stands, that is only while every byte
// that it wrote still holds what it wrote, and every file the size that it left (StandsAsWritten,
// asked under the locks that guard those bytes). Another program that wrote there since (a block
// handed out, a record added, a node of the tree changed) has built on what the session wrote,
// and the session's own rollback must then undo it the way that leaves the other's change alone.
// A write that failed, a read of what a write would replace that failed, or a journal grown past
// its bound is not kept whole: the journal is then broken and is never put back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filestrm.h"

class DVUndoFileStream;

class DVWriteJournal {
public:
    // The bytes that a journal keeps at most (what the writes replaced and what they wrote): a
    // larger session (a reindex) is rolled back by its own means.
    static constexpr size_t kMostBytes = size_t{8} << 20;

    // Forgets every write: the files as they stand are what Undo would put back.
    void Clear();
    bool Empty() const { return steps_.empty() && !broken_; }
    bool Broken() const { return broken_; }
    // The byte ranges [from, to) of file that the kept writes wrote or cut off, merged and sorted.
    std::vector<std::pair<int64_t, int64_t>> Written(const DVUndoFileStream* file) const;
    // Whether file's size was changed by a kept write.
    bool Resized(const DVUndoFileStream* file) const;
    // Every byte that the kept writes left stands as they left it, and every file is the size
    // that they left: read, writing nothing. False with a code pending when a file fails.
    bool StandsAsWritten();
    // Puts back what the kept writes replaced, the last first, and forgets them. False with a code
    // pending when a file fails on the way (the files then stand as at some point of the session).
    bool Undo();

private:
    friend class DVUndoFileStream;
    struct Step {
        DVUndoFileStream* file;
        int64_t at;
        std::string before;   // the bytes replaced, those of [at, at + n) below sizeBefore
        std::string after;    // the bytes written; empty for a change of size
        int64_t sizeBefore;
        int64_t sizeAfter;
    };
    void Keep(Step step);
    void Break() { broken_ = true; }

    std::vector<Step> steps_;
    size_t bytes_ = 0;
    bool broken_ = false;
};

class DVUndoFileStream : public DVFileStream {
public:
    // Writes from now on are kept in journal (null: none).
    void KeepIn(DVWriteJournal* journal) { journal_ = journal; }
    int32_t WriteBytes(const void* buffer, int32_t n) override;
    void SetSize(int32_t size) override;

private:
    // What [at, at + n) holds below the file's end, read without moving the stream; false (the
    // journal broken, no code left pending) when it cannot be read.
    bool ReadReplaced(int64_t at, int64_t n, int64_t size, std::string& bytes);

    DVWriteJournal* journal_ = nullptr;
};
