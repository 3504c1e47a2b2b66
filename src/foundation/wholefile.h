// The whole-file saves: a file is written whole beside the one it replaces and renamed into place,
// so that every other program sees the old file or the new one, never a part; sets of such saves
// that land together; and the saves of a file that the user names outside a data source, reached by
// the walk (walk.h) first.
//
// None of these reports; none sets a code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/walk.h"

// How ReplaceFile ended; on a failure errno tells why.
enum class ReplaceFileResult {
    kDone,
    kNoMemory,    // nothing was touched
    kFailed,      // the old file is untouched and the temporary file is gone
    kNotDurable,  // the new file is in place, but the directory could not be synced
    kExists,      // CreateWholeFile: a file of that name was there; it is untouched
};

// The mode for a new file at path in a directory that several accounts may share (a data
// source): readable as the file-creation mask allows, and writable (and readable) by whom the
// directory lets write, so that a group-writable data source stays group-writable whoever adds
// a file to it. Only permission bits; a directory that cannot be examined adds nothing.
int SharedFileMode(const char* path);
// The mode argument of ReplaceFile and CreateWholeFile that asks for the permission bits of the
// plain file replaced, or SharedFileMode for a new file and for a link replaced in place (its
// target's mode may be anybody's): a file of a data source.
constexpr int kModeOfReplaced = -2;
// The same for a file outside a data source (generated code, a file of the user's own): a new
// file, and a link replaced in place, get what the file-creation mask leaves of read and write
// for all, as any program's new file; the directory's permissions add nothing, so that a file
// saved in a folder that everybody may write to (the system's temporary folder) is not everybody's.
constexpr int kModeOfReplacedOrMasked = -3;

// Writes the n bytes to a temporary file beside path (path and ".tmp000", or the next such name
// up to ".tmp031" that no other save of path holds), syncs it and renames it over path: until the
// rename the old file is untouched, and a failure removes the temporary file. A save that
// succeeds also removes the temporary files of path that this account's saves killed midway left
// behind (a save in progress keeps its own locked, so it is never mistaken for one); it finds them
// by name, without reading the directory. When every name is taken by something else, the save
// fails with errno EEXIST (ReplaceFileFailure says which and whose). Then syncs the directory, so that the rename itself is durable.
// mode -1 leaves the new file readable by its owner only; otherwise the new file gets the
// permission bits of mode (see also kModeOfReplaced and kModeOfReplacedOrMasked). Every access of
// the save passes the file seam. A path that is a symbolic link saves the file the link leads to, in that file's
// directory, and keeps the link (outside a set; see BeginReplaceSet); but a link that another
// account may have planted is not followed (see FollowSavedLinks): it is told through
// TellRefusedFile, the save fails with errno EACCES and nothing is written.
ReplaceFileResult ReplaceFile(const char* path, const void* bytes, size_t n, int mode);
// A save of a file that the program reaches by a name outside a data source (a report, a text from
// the editor, a document of the user's own): path is walked from the current directory as ReachFile
// walks it, its links too, and the file is saved (ReplaceFile, mode as there) in the folder reached,
// so that no link on the way that another account may have put there turns the save elsewhere.
// Such a link fails the save with errno EACCES, nothing written: refused, when given, then says it
// for the user of the file named as subject (RefusedLinkText), else it is told through
// TellRefusedFile.
ReplaceFileResult ReplaceReachedFile(const char* path, const void* bytes, size_t n, int mode,
                                     std::string* refused = nullptr, const std::string& subject = "It");
// The save of a file of the user's own settings (the user's configuration) that a reading looked for
// (read, as OpenOwnFileForReading left it; readAgain, when given, a second reading just before the
// save): path is walked by the rule for such files (ReachOwnFile), and the file is written only
// where the reading found its folder and only over what it found there. A file that the reading did
// not look for where it stands (it was refused, or a folder on its way was missing) is never written.
// Where nothing stood at the name, the file is made only where nothing stands now (CreateWholeFile:
// kExists otherwise, and what stands there is left as it is); else it is replaced (ReplaceFile,
// mode as there). Refused, nothing is written, errno is EACCES, and refused says why of the file
// named subject: as RefusedLinkText says it, as NotWhereLookedText says it of another folder at the
// name, or "it was not read, so nothing was written".
ReplaceFileResult ReplaceOwnFile(const char* path, const void* bytes, size_t n, int mode, const WhereLooked& read,
                                 const WhereLooked* readAgain, std::string& refused, const std::string& subject);
// The file that the user named outside a data source, reached as ReplaceReachedFile reaches it, open
// for writing from its start (made with what the file-creation mask leaves of mode, else emptied):
// a descriptor, or -1 with errno set, and why saying it for the user, of the file named as subject,
// when the system did not refuse it (a refused link as RefusedLinkText says it, or that what stands
// at the name is no plain file; else empty). Never waits on a pipe.
int OpenReachedForWriting(const char* path, int mode, const std::string& subject, std::string& why);

// The same, but the new file is linked into place only when no file of that name exists, so that
// other processes see either no file or the whole one, and of several creators exactly one wins.
ReplaceFileResult CreateWholeFile(const char* path, const void* bytes, size_t n, int mode);
// Why the last ReplaceFile or CreateWholeFile failed with errno err, for the user, as the end of a
// sentence: when every temporary name of the file was taken (err EEXIST), the last name tried,
// whose it is and what to do; otherwise the system's text for err.
std::string ReplaceFileFailure(int err);

// Removes the temporary files of path (its name and ".tmp000" to ".tmp031") that saves of this
// account left when they were killed midway: plain files of its own that no save holds locked.
// Another account's files under these names are left as they are. A successful save does it for
// its own file; a program that opens or saves a set of files does it for every file of the set,
// since a set whose commit was cut short leaves temporaries of files that no later save rewrites.
void RemoveLeftoverTemporaries(const char* path);
// Removes the file at path when it is what a program of this account left behind when it was
// killed: a plain file of its own that no program holds a lock on (every program that uses such a
// file keeps a byte of it locked while it lives); true when it was removed. Another account's file,
// a link or anything else under the name is left as it is. A program that makes such a file must
// see that it is still there once it holds its lock, and make it again when it is not; it removes or
// renames the file only while no other program may take it for left over (as while it holds that
// lock), so that a name found leading to the file locked here is this call's to remove, and a file
// made under the name since it was opened here stays.
bool RemoveIfLeftOver(const char* path);

// A set of whole-file saves that other programs see all at once or not at all: between
// BeginReplaceSet and CommitReplaceSet each ReplaceFile writes and syncs its temporary file but
// does not rename it. CommitReplaceSet writes the journal (a whole file) that names every
// temporary file and its path, renames them all and removes the journal; a program killed among
// the renames leaves the journal, and RecoverReplaceSet (run under the same lock as the saves)
// finishes them. A commit that fails before the journal is whole, and AbandonReplaceSet, remove
// the temporary files: every file keeps its old contents.
void BeginReplaceSet();
ReplaceFileResult CommitReplaceSet(const char* journal);
void AbandonReplaceSet();
// True when no journal is left (none was there, or its renames are done and it is removed); on
// false errno tells why (the journal could not be read, or a rename failed).
// finished (when given) gets the name, within the journal's directory, of every file whose rename
// this call did, in the journal's order.
bool RecoverReplaceSet(const char* journal, std::vector<std::string>* finished = nullptr);
