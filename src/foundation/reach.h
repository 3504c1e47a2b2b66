// Files outside a data source that the program reaches by a name (a text that the console opens, the
// program's images; the user's configuration, the global one and the user's name file by the rule for
// the user's own files): each is reached by the walk (ReachFile, ReachOwnFile) one name at a time, so
// that no symbolic link on the way that another account may have put there turns the access onto
// another file, and then read, examined, made or removed in the folder that the walk reached, through
// its descriptor.
//
// None of these reports; none sets a code. On a failure errno tells why.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "foundation/walk.h"

struct stat;

// In a folder that the walk reached (folder, a descriptor of it as ReachedFile hands it out), the
// entry name (one name, no '/'), never through a symbolic link at that name: what stands there,
// itself; the plain file there open for reading, never by waiting on a pipe (-1, errno ELOOP or
// EINVAL, for a link, a pipe, a device or a folder); the entry removed (not a folder); where the link
// there leads.
bool StatIn(int folder, const std::string& name, struct stat& st);
// The folder that stands at name, open only for its path ("." the folder itself): a descriptor, or -1.
int FolderIn(int folder, const std::string& name);
int OpenPlainIn(int folder, const std::string& name);
bool RemoveIn(int folder, const std::string& name);
bool ReadLinkIn(int folder, const std::string& name, std::string& target);

// A symbolic link on the way to path (its last name's links followed) that the walk does not follow,
// said of the file named subject as RefusedLinkText says it (of a file that was to be read, with
// reading); empty when there is none.
std::string RefusedOnTheWay(const char* path, const std::string& subject, bool reading = false);

// The file at path open for reading, a plain file only and never by waiting on a pipe: a descriptor,
// or -1. why (when given) then says, of the file named subject, a link on the way that was not
// followed ("It is a symbolic link to ..."), or that what stands at the name is no plain file; else
// it is empty.
int OpenReachedForReading(const char* path, const std::string& subject = "It", std::string* why = nullptr);
// The same as a stream for reading ("r"), or null.
FILE* FopenReached(const char* path, const std::string& subject = "It", std::string* why = nullptr);

// A file of the user's own settings (the configuration, the global one, the user name file) open
// for reading by the rule for such files (ReachOwnFile and IsOwnFile, walk.h), a plain file only and
// never by waiting on a pipe: a descriptor, or -1. why then says, of the file named subject, what
// the rule refused (RefusedLinkText), or that what stands at the name is no plain file; else it is
// empty. where gets where it looked for the file (WhereLooked), for the save that writes it back
// (ReplaceOwnFile): only over what was read, where it was read.
int OpenOwnFileForReading(const char* path, const std::string& subject, std::string& why, WhereLooked& where);
// The same as a stream for reading ("r"), or null.
FILE* FopenOwnFile(const char* path, const std::string& subject, std::string& why, WhereLooked& where);
// Makes the file of the user's own settings at path, which must not exist, empty with mode (less the
// file-creation mask), in the folder that the rule for such files reached (ReachOwnFile): false,
// errno telling why (EACCES: refused, nothing made), otherwise.
bool CreateOwnFile(const char* path, mode_t mode);

// What stands at path (st), its links followed as the walk follows them; with followLast false the
// last name itself. False when it cannot be reached or is not there.
bool StatReached(const char* path, struct stat& st, bool followLast = true);

// Whether this account may access the file at path as mode asks (access's R_OK, W_OK, X_OK, F_OK),
// its links followed as the walk follows them; with followLast false the last name itself.
bool AccessReached(const char* path, int mode, bool followLast = true);

// The account that owns what stands at path (the entry itself: a link at the last name is not
// followed), named as AccountName names it; "" when nothing stands there or it cannot be reached.
std::string FileOwnerName(const char* path);

// Whose the file that st describes is and its permissions, for the user: "owned by root,
// permissions 0600".
std::string OwnerAndPermissions(const struct stat& st);

// Where the symbolic link at path leads (target), the link itself at the last name.
bool ReadLinkReached(const char* path, std::string& target);

// Makes the folder path (mode, less the file-creation mask) in the folder that the walk reached.
bool MakeReachedFolder(const char* path, mode_t mode);

// Removes the file path (a link as the link; not a folder) from the folder that the walk reached.
bool RemoveReachedFile(const char* path);

// The folder at path open for reading its entries (O_DIRECTORY): a descriptor, or -1.
int OpenReachedFolder(const char* path);
// The folder at path open only for its path, to be made the current directory (fchdir) or walked
// from: a descriptor, or -1. Needs no permission to read the folder's entries.
int ReachedFolderToEnter(const char* path);
