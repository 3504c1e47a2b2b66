// The application's error location and text tables, filled from the program's string resources
// through the toolkit, and the resource-string helpers that the framework uses elsewhere.
//
// The location table turns (package id, file index) into "(package)file", for example "(dbm)dbase";
// the text table turns a code into "Error#<code> - <text>". Without them reports carry numbers only.
// Strings 21001-21008 each list a package name and then its source files in file-index order.
//
// Texts are looked up whether or not a code is pending: reports run exactly while one is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/lockwait.h"
#include "platform/toolkit/toolkit.h"

class DVStringArray;

// ---- resource strings (new char[] strings and new arrays that the caller deletes) -------------

// A copy of string id (at most 255 characters); null while a code is pending. A missing string
// sets 20002, no memory 20001; both are reported.
char* LoadResString(int id);
// The strings first..last, all of which must exist. last < first sets 20008 (not reported); a
// shorter list sets 20008, a missing list 20002; every failure after the list was asked for is
// reported. Null while a code is pending.
DVStringArray* LoadResStringArray(int first, int last);
// A copy of string id taken from the list first..id, id - first steps from its first element.
// Null, with no code set, when id < first or the list or the element is missing.
char* LoadResStringFromList(int first, int id);
// A new toolkit string list of the array's strings in array order; with sorted, each is added by
// xvt_slist_add_sorted(list, text, 0, unique, caseSensitive) and a text that unique refuses is
// left out. Null when the list cannot be made or an addition fails.
SLIST StringArrayToSlist(const DVStringArray* array, bool sorted, BOOLEAN unique, BOOLEAN caseSensitive);
// A new array of the list's strings in order; a list that yields fewer strings than it counts
// sets 20008 (reported) and gives null.
DVStringArray* SlistToStringArray(SLIST list);
// Position (from 0) of the first element equal to text, else -1 (also for a null list).
int SlistIndexOf(SLIST list, const char* text);

// ---- the tables ---------------------------------------------------------------------------------

// One package's name and source-file names (owned; null when empty).
class DVAppErrorPkg {
public:
    DVAppErrorPkg() = default;
    ~DVAppErrorPkg() { Clear(); }
    DVAppErrorPkg(const DVAppErrorPkg&) = delete;
    DVAppErrorPkg& operator=(const DVAppErrorPkg&) = delete;

    // Splits text at blanks, tabs and line feeds: the first word is the name, the rest the files.
    // Out of memory sets 20001. Answers the pending code.
    int32_t Parse(const char* text);
    void Clear();

    const char* Name() const { return name_; }
    // The file name at index, or null (also for an index outside the list).
    const char* File(int index) const;

private:
    char* name_ = nullptr;
    DVStringArray* files_ = nullptr;
};

class DVAppErrorLocator : public DVErrorLocator {
public:
    static constexpr int kPackages = 8;

    // Loads strings 21001..21008; when they cannot be loaded, 20002 is left pending (not reported)
    // and every location falls back to numbers.
    DVAppErrorLocator();
    ~DVAppErrorLocator() override = default;

    int GetLocationText(int packageId, int fileIndex, char* buffer, int size) override;
    const DVAppErrorPkg& Package(int i) const { return pkgs_[i]; }

private:
    DVAppErrorPkg pkgs_[kPackages];
};

class DVAppErrorText : public DVErrorTextTable {
public:
    // Loads the texts of the general codes 20001..20009.
    DVAppErrorText();
    ~DVAppErrorText() override;
    DVAppErrorText(const DVAppErrorText&) = delete;
    DVAppErrorText& operator=(const DVAppErrorText&) = delete;

    // "Error#<code> - <text>" cut to size - 1 characters; "No Error" for 0; 0 when code has no text
    // (negative, ending in 0, or missing from the strings).
    int GetText(int32_t code, char* buffer, int size) override;

private:
    DVStringArray* texts_ = nullptr;
};

// ---- the file at fault --------------------------------------------------------------------------

// The file that a failing operation found at fault (full path) and why, kept for the console line
// of the message box that reports the failure, which may name an operation on another file (a
// counter that cannot be read while a diagram opens). The first note after a clear is kept.
void NoteFileFault(const char* path, const char* reason);
void ClearFileFault();
// The application's asker of a wait for another program's lock (foundation/lockwait.h): "<what> is
// in use by <account> in another program.", Retry or Cancel, in a modal box that keeps the
// program's windows drawn while the other program holds on.
bool AskAboutLockWaitInBox(const char* what, const char* account);
// The box of a command that gave up a wait for another program's lock (DVLockWaitFor::GaveUp):
// "<notDone>: you cancelled the wait for another program." after the user's Cancel, which it takes
// (TakeLockWaitCancel), else "<notDone>: another program held its lock too long." (nobody could
// be asked). notDone says plainly what was not done ("Check Out of category \"G\" was not done").
void TellLockWaitGaveUp(const std::string& notDone);
// The box's sentence, for a box or a line that says it among other things.
std::string LockWaitGaveUpLine(const std::string& notDone);
// Notes, as the reason of the file fault (NotSavedText, FileFaultLine), a wait for another
// program's lock that the user cancelled, with what its question named: "you cancelled the wait for
// another program. Data source \"X\" is in use by ann in another program". A question that names
// what could not be saved (the end of the run's) then says why, and whose program held on. Nothing
// when no wait was cancelled; the cancel stays to be taken.
void NoteLockWaitCancelled();
// The box of a command that failed after the user cancelled a wait for another program's lock in
// it (LockWaitCancelled), in place of the command's own box of a failure: TellLockWaitGaveUp.
// False, saying nothing, when no wait was cancelled.
bool TellIfLockWaitCancelled(const std::string& notDone);
// Once a command's change stands (a record deleted, a category's files saved), what the command
// does after it (a list read again to show it, the end of the session that held the category for
// it) waits for another program as long as every wait does, but is not asked about while one of
// these lives: a Cancel could not undo the change. A list that cannot be shown because such a wait
// ran out says so (TellIfWaitRanOut).
class DVChangeStands {
public:
    explicit DVChangeStands(const std::string& waitedFor);
    ~DVChangeStands();
    DVChangeStands(const DVChangeStands&) = delete;
    DVChangeStands& operator=(const DVChangeStands&) = delete;

private:
    friend bool TellIfWaitRanOut(const std::string&);
    DVLockWaitFor unasked_;
    DVChangeStands* outer_;
};
// "<notShown>: another program held its lock too long." in a box, where a wait of the innermost
// DVChangeStands ran out; false, saying nothing, otherwise.
bool TellIfWaitRanOut(const std::string& notShown);
// The application's teller of refused files (foundation/refusal.h): a box "<path>: <reason>.", the same
// line on the console, and the file noted as the file at fault.
void TellRefusedFileInBox(const char* path, const char* reason);
// Tells that the file at path, which a reading could not open, is there all the same: a file that
// cannot be read says so, with why (the system's reason, whose the file is and its permissions), in
// a box "File cannot be read: <path>: <why>." with the same line on the console, and is noted as
// the file at fault; a file that is no plain file (once its links are followed, with followLink)
// is told so the same way unless refusalTold says that the opening refused it by name already.
// False, with nothing told, when there is no such file.
bool TellUnreadableFile(const char* path, bool followLink, bool refusalTold);
// The box of a print that failed: "Printing failed." and, when the print said it (a file that the
// user named, refused), why, as a sentence of its own below.
void TellPrintFailed();
// The opener of the files that a print to a file writes (xvt_print_set_file_opener): the file that
// the user named, reached as every such file is (OpenReachedForWriting).
int OpenPrintFile(const char* path, char* why, size_t size);
// The noted path and reason (empty strings when none was noted).
const char* FileFaultPath();
const char* FileFaultReason();
// The noted reason as a sentence of its own below a box's first line: its line break, the reason
// with its first letter raised, and a full stop; empty when none was noted.
std::string FileFaultLine();

// Why an open data source's files could not be opened for reading and writing when the system
// refused them, as words that follow "... could not be saved: " or "Cannot show ...: ".
extern const char* const kDataSourceNotWritableReason;
// Why a data source could not be read just now, as the same words: the reason that the failure
// noted (another data source in the place of the one opened, its directory gone, ...), else
// kDataSourceNotWritableReason.
std::string DataSourceFaultReason();

// What was not saved, as the user knows it (`Diagram "The Bank" of category "Top Level
// Category"`), and why, as the file fault noted says: `... could not be saved: No space left on
// device.`
std::string NotSavedText(const std::string& what);
// The same as the line that a box about a failed save shows below its own text, beginning with
// its line break; empty when what is empty.
std::string NotSavedLine(const std::string& what);

// Tells in an error box that a save failed: text is the box's, its heading and, where it has one,
// what was not saved and why (NotSavedLine). While the end of the run asks a document to close
// (DVHeldBoxes), no box shows: the one question after the saves names what and why.
void TellSaveFailed(const std::string& text);

// Lives while the end of the run asks one document to close, so that what its saves tell comes in
// the end's one question, not in boxes of their own to be answered first: a failed save's box
// (TellSaveFailed) is not shown, for the question names what and why, and every other error box
// is held for the caller (Take) to tell.
class DVHeldBoxes {
public:
    DVHeldBoxes();
    ~DVHeldBoxes();
    DVHeldBoxes(const DVHeldBoxes&) = delete;
    DVHeldBoxes& operator=(const DVHeldBoxes&) = delete;
    // The texts of the error boxes held, in the order told.
    std::vector<std::string> Take();

private:
    std::vector<std::string> held_;
    std::vector<std::string>* outer_;
    bool outerSilent_;
};
