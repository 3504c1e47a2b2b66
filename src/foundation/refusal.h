// Files that the program refuses to use as they stand, told to the user where they are met.
//
// The files of a shared data source are outside input: any member of the team may put a symbolic
// link, a pipe or a device in place of one of them, or a link in the way of another member's save.
// The code that meets such a file leaves it alone, fails in its own way, and tells it here with
// the file's path and why. The application installs the teller (a message box, with the same line
// on the console); without one nothing is shown.
#pragma once

using RefusedFileTeller = void (*)(const char* path, const char* reason);

// Installs teller (null: none) and answers the one installed before.
RefusedFileTeller SetRefusedFileTeller(RefusedFileTeller teller);
// A relative path is told as a full one, from the current directory.
void TellRefusedFile(const char* path, const char* reason);

// The reasons, as the user reads them after the file's path.
extern const char* const kNotPlainFileReason;   // a link, a pipe or a device
extern const char* const kFolderReason;         // a folder where a file was to be
// A file that holds no byte where a document was to be: it has no header to tell what it is.
extern const char* const kEmptyDocumentReason;

// Why what stands at path is not a plain file, by what it is (looked at without following a
// link): kFolderReason for a folder, kNotPlainFileReason for anything else.
const char* NotPlainFileReason(const char* path);
