// Who besides this user may write to a folder: the one judgement behind every rule that asks
// whether another account can have put an entry at a name (the links that a walk follows, a source
// directory that was the user's own).
//
// Nothing is told here; nothing sets a code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

enum class FolderWriters {
    kOnlyTheUser,   // no other account (the system administrator, who may write anywhere, aside)
    // Other accounts may add entries, but the folder is sticky and this user's (or the
    // administrator's): none of them may rename or remove an entry of this user's.
    kOthersNotOverTheUsers,
    kOthers,   // other accounts may put anything at any name
};

// Who may write to the folder open at folder (a descriptor of it, O_PATH too; a plain file's is
// judged alike, its sticky bit aside), from all the system knows: the folder's owner (another account's folder is that account's to write, or to open to
// anyone); its mode, where the group's bits are the mask of an access ACL; the entries of its access
// ACL (the named users and groups, and the owning group, that may write within the mask); and, for
// each group that may write, whether it is this user's own: the group named as the user that the
// user runs with, of which no entry of the group database lists another member and which no other
// account has as its primary group. Anything that cannot be read or is not understood (the folder,
// an ACL of another form, the account databases) answers kOthers.
FolderWriters WhoMayWrite(int folder);

// Whether an account other than this user (and the administrator) may write to the folder open at
// folder, as WhoMayWrite judges it.
inline bool OthersMayWrite(int folder) { return WhoMayWrite(folder) != FolderWriters::kOnlyTheUser; }

// Whether the entry owned by entryOwner in the folder open at folder can have been put at its name by
// an account other than this user and the administrator: anywhere that others may write, but for
// the user's own entries in a sticky folder of the user's (or the administrator's).
bool OthersMayHavePut(int folder, uid_t entryOwner);

// The account of user id uid by its user name, or "user id N" when the system knows no name for it.
// The name is shown as every name of a file or of the model that a message quotes (QuotedHeld):
// isolated, each of its characters that draws nothing (a control, a direction mark, an override)
// written as text, so that no account name turns or hides the message's other words.
std::string AccountName(uint32_t uid);
