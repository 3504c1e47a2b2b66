// Directories and file names over the toolkit's DIRECTORY and FILE_SPEC: paths, existence tests,
// making directories, copying and removing files, asking the user for a directory or a file, file
// name extensions, and the fixed-width hexadecimal names under which documents and queries are
// stored.
//
// Paths use '/'. Every function that enters another directory saves the current directory first
// and restores it on every way out, so none of them changes the current directory as its caller
// sees it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dvstring.h"
#include "platform/toolkit/toolkit.h"

class DVStringArray;

// ---- paths: new char[] strings that the caller deletes (delete[]); null on failure ----------
char* DirToString(DIRECTORY* dir);
// The directory's path, a '/' unless the path already ends in one, and name.
char* DirFilePath(DIRECTORY* dir, const char* name);
char* FileSpecPath(FILE_SPEC* spec);
// Converts dir's path joined with name into out; the directory need not exist.
bool SubDirectory(DIRECTORY* dir, DIRECTORY* out, const char* name);
// True when path names the file of spec (same text as FileSpecPath).
bool IsFilePath(const char* path, FILE_SPEC* spec);

// ---- tests ----------------------------------------------------------------------------------
bool DirExists(DIRECTORY* dir);
// Why path names no directory that this account can enter, as words that follow the path in a
// sentence ("is not there", "is a link to /srv/x, which is not there"); empty when it names one.
std::string DirectoryFault(const char* path);
// Why the system refuses to open the file at path for reading and writing, as words that follow
// the path in a sentence (kNotThere, "is there, but this account may only read it"); empty when it
// would not refuse it (a failure of another kind).
std::string ReadWriteFault(const char* path);
extern const char* const kNotThere;   // "is not there"
bool FileExistsIn(const char* name, DIRECTORY* dir);
bool FileExists(FILE_SPEC* spec);

// ---- changes --------------------------------------------------------------------------------
// Creates the subdirectory name of parent. A failed mkdir is reported on gErrnoError and sets no
// code; runs whether or not a code is pending.
bool MakeDirectory(DIRECTORY* parent, const char* name);
// Copies from into to, as a whole file (the target keeps its old contents until the whole copy is
// in place). A source that does not exist means there is nothing to copy: success, and the target
// is not touched. Other failures set 20004 (reported). Answers the pending code.
int32_t CopyFile(FILE_SPEC* from, FILE_SPEC* to);
// Removes the file; 20004 (reported) when its directory cannot be entered or removal fails.
int32_t RemoveFile(FILE_SPEC* spec);

// ---- asking the user ------------------------------------------------------------------------
// Asks until the answer names an existing directory that the user may write into; each refused
// answer is followed by an error box saying why (it does not exist, is not a directory, cannot be
// written) and the question again. Empty on cancel.
DVString AskDirectory(const char* prompt = nullptr, const char* initial = nullptr);
// The file dialogs start in the current directory with the type as filter; true when the user
// chose a file (then in spec). A toolkit failure is shown in an error box.
bool AskOpenFile(FILE_SPEC* spec, const char* prompt = nullptr, const char* type = nullptr);
bool AskSaveFile(FILE_SPEC* spec, const char* name, const char* prompt = nullptr,
                 const char* type = nullptr);

// ---- file-name extensions -------------------------------------------------------------------
// The text after the last '.', or the terminating NUL when there is none.
const char* FileExtension(const char* name);
char* FileExtension(char* name);
// name cut at its last '.' (the whole name without one; empty for null).
DVString StripExtension(const char* name);
// Clears spec's type; the answer is always empty.
DVString GetFileType(FILE_SPEC* spec);
bool IsModifiable(FILE_SPEC* spec);
// The Extensions/Text list of the configuration (user's first); owned by the configuration.
DVStringArray* GetTextExtensions();
// Stores the list in the user's configuration; false (code cleared after a report) on failure.
bool SetTextExtensions(const DVStringArray* list);
// True when the extension of name is in the text-extension list, case ignored.
bool IsTextFile(const char* name);

// ---- stored file names ----------------------------------------------------------------------
// prefix, five lower-case hex digits, '.', three digits: "doc" and 0x1234 give "doc00001.234".
// buffer holds at least strlen(prefix) + 10 bytes.
char* MakeHexFileName(const char* prefix, uint32_t number, char* buffer);
