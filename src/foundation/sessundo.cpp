/*
 * Rolls a session back by its journal. It first finds whether the session wrote the node list's
 * head in the tree file. It then holds every tree's written bytes, and after them the base's. The
 * journal is undone only when every hold succeeded and the journal allows it. Afterwards the
 * base's hold is let go. Each tree is then told it was restored, or has its hold let go.
 */
#include "foundation/sessundo.h"

#include <string>

#include "foundation/dbase.h"
#include "foundation/disktree.h"
#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "foundation/undostrm.h"

bool PutBackSession(const DVSessionFiles& f)
{
    DVWriteJournal& journal = f.journal;
    if (journal.Empty() || journal.Broken() || ErrorPending())
        return false;
    DVLockWaitFor unasked(std::string(), /*ask=*/false);
    // Every tree of the file takes its nodes from one list, whose head is guarded once (by the
    // first tree), where the session wrote it.
    DVDiskTree* first = nullptr;
    for (size_t i = 0; i < f.treeCount && first == nullptr; ++i)
        first = f.trees[i];
    bool nodes = false;
    if (first != nullptr && f.treeFile != nullptr) {
        const int64_t head = first->GetNodeHeadPosition();
        // The ranges are half-open: a write from 100 to 104 covers a head at 100 but not one at
        // 104.
        for (const auto& [from, to] : journal.Written(f.treeFile))
            nodes = nodes || (from <= head && head < to);
    }
    bool held = true;
    for (size_t i = 0; i < f.treeCount; ++i) {
        if (f.trees[i] != nullptr && held) {
            held = f.trees[i]->HoldWritten(nodes);
            // Only the first non-null tree is asked to hold the shared head; every later tree gets
            // false. Once a hold fails, no further tree is asked.
            nodes = false;
        }
    }
    held = held && f.base.HoldWritten(journal.Written(&f.index), journal.Resized(&f.index),
                                      !journal.Written(&f.data).empty());
    const bool done = held && journal.MayPutBack() && journal.Undo();
    f.base.LetGoWritten();
    for (size_t i = 0; i < f.treeCount; ++i) {
        if (f.trees[i] != nullptr && done)
            f.trees[i]->Restored();
        else if (f.trees[i] != nullptr)
            f.trees[i]->LetGoWritten();
    }
    if (done)
        f.base.SessionPutBack();
    return done;
}
