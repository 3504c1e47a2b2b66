// The rollback of a session of a record database (dbase.h), and of the b-trees beside it
// (disktree.h), by the journal that their files share (undostrm.h): every byte that the session
// wrote put back and what it added cut off, so that the files are byte for byte as it found them.
//
// It is made only where nobody can have built on what the session wrote (DVWriteJournal::
// MayPutBack): asked and done under the locks that guard those bytes, in the order of every lock
// (each tree that the session wrote, with the node list's head where it changed it; then the
// index's header, each written entry, the data file's block table and the free pool's head). A
// lock that another program keeps is not waited for beyond the usual patience, nor asked about.
// Where it is not made, nothing is written, and the session is rolled back by its records.
#pragma once

#include <cstddef>

class DVDbase;
class DVDiskTree;
class DVUndoFileStream;
class DVWriteJournal;

struct DVSessionFiles {
    DVWriteJournal& journal;
    DVDbase& base;
    DVUndoFileStream& index;
    DVUndoFileStream& data;
    // The session's trees (null entries passed over), all in treeFile.
    DVDiskTree* const* trees = nullptr;
    size_t treeCount = 0;
    DVUndoFileStream* treeFile = nullptr;
};

// Puts the session back by its journal: true when it did, the session then ended as a rollback
// ends it; false, with nothing written (or, where a file failed on the way, a code pending and the
// files as at some point of the session), when it did not.
bool PutBackSession(const DVSessionFiles& files);
