// The walk of a path, one name at a time, and the rule by which it follows a symbolic link: only
// where no other account can have put it at its name. The saves of wholefile.h and Generate Code reach
// their files by it, and every link that it refuses is told in the words of RefusedLinkText. The
// files of the user's own settings are reached by a stricter rule of the same walk (ReachOwnFile).
//
// None of these reports; none sets a code.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/writers.h"

// The file that a save through path writes (out): path itself when it is no symbolic link, else
// the file that its links lead to, a relative one taken from its link's directory (the last need
// not exist). A link is followed only where no other account can have put it at its name: in a
// folder of this user's (or the administrator's) that no other account may write to, or, of the
// user's own links only, in such a folder that others may write to but that is sticky. In any other
// folder that others may write to, another account may have made the link, or renamed one of the
// user's own into place, to turn the save onto a file of this user's. False, errno telling why, when
// a link cannot be read, the links go round in a loop, or one may not be followed (EACCES; refused,
// when given, then names that link). Nothing is told here.
bool FollowSavedLinks(const char* path, std::string& out, std::string* refused = nullptr);
// Where path leads, walked one name at a time from the folder at (a descriptor, or AT_FDCWD; an
// absolute path from the root), so that no folder of it is reached through a symbolic link that
// the rule of FollowSavedLinks refuses: every link on the way, not only the last name's, is judged
// by whose it is and by the folder that holds it. The last name's links are followed likewise
// when followLast. A path that ends in '/' names a folder, as it does for the system: its last
// name must be one (a file there fails with ENOTDIR), and its links are followed. On true, folder
// is a descriptor (O_PATH) of the folder that holds the file, for the caller to close, name the
// file's name in it (the last one walked, which need not exist and, without followLast, may be a
// link; "." when path names a folder) and real the file's path with every link resolved, from
// atPath (the path of at). False, errno telling why, when a folder cannot be opened, the links go
// round in a loop, or a link may not be followed (EACCES; refused then names that link as the path
// walked to it, refusedTarget where it led, empty when that could not be read, refusedOwner whose
// it was, and refusedIsName whether it stood at path's own last name rather than on its way). A
// folder on the way that does not exist (ENOENT) is named in missing, as the path walked to it.
struct ReachedFile {
    int folder = -1;
    std::string name;
    std::string real;
    std::string refused;
    std::string refusedTarget;
    uint32_t refusedOwner = 0;
    bool refusedIsName = false;
    // Of a walk by the rule for the user's own files (ReachOwnFile) that refused what stood at a
    // name in a folder that another account may write to: that folder (its path with every link
    // resolved, whose it is, its mode), and what stood at the name (refused as above; refusedMode
    // its type and permissions, 0 when nothing stood there). Empty when no such folder was the cause.
    std::string openFolder;
    uint32_t openFolderOwner = 0;
    uint32_t openFolderMode = 0;
    uint32_t refusedMode = 0;
    // Of a file that the walk reached by that rule but that is not the user's own to read (IsOwnFile):
    // another account's, or one that other accounts may write to.
    bool refusedFile = false;
    std::string missing;
};
bool ReachFile(int at, const std::string& atPath, const std::string& path, bool followLast, ReachedFile& out);

// The rule for the files of the user's own settings that the program reads by a name and writes
// back (the user's configuration, the global configuration, the user name file, a new user's
// file), as a careful server judges a user's key files: such a file is read, made or written only
// where no account but the user's and the administrator's can have put it or can replace it,
// whoever owns the folders. Every folder from the root down to it, each opened from the one before
// it and judged by what was opened (so that nothing exchanged on the way meanwhile is judged in
// place of what is entered), is one that no other account may write to (WhoMayWrite's
// kOnlyTheUser), or a sticky one of the user's or the administrator's in which what stands at the
// next name is the user's or the administrator's, which no other account may rename or remove
// there; every link on the way stands where such an entry may, and is followed from the folder that
// holds it (a link to a name from the root, from the root again). The program's own installation
// is judged as any folder is: an installation of another account's feeds nobody's settings.
// ReachOwnFile walks path so (a relative one from the current directory's path, judged from the
// root as well), its last name's links followed, answering as ReachFile does; a refused folder,
// link or entry fails with EACCES, said by RefusedLinkText (openFolder names the folder). The file
// itself, once open, is judged by IsOwnFile.
bool ReachOwnFile(const std::string& path, ReachedFile& out);
// Whether the file open at fd, which ReachOwnFile reached as r, is the user's own to read: the
// user's or the administrator's, and no other account may write to it. When not, r says why
// (refused, refusedOwner, refusedMode and refusedFile set), as RefusedLinkText tells it.
bool IsOwnFile(int fd, ReachedFile& r);
// The refused link of r (ReachFile) for the user, as a sentence about the file it stood in the way
// of (subject: how the sentence names that file, "Bank.h", "It"), without its full stop: "Bank.h is
// a symbolic link to T, owned by O in a folder that other accounts may write to. Another account
// may have put it there, so it was not followed and nothing was written" when the link stood at the
// file's own name, else "Bank.h leads through L, a symbolic link to T, ...". Every refused link is
// told in these words; of a file that was to be read (reading), "... and nothing was read". What
// the rule for the user's own files refused is told with its owner and the folder that others may
// write to: "it is owned by O, in F, a folder owned by FO, permissions 2775, that other accounts may
// write to. Another account may have put it there, so it was not read" (a folder or a link on the
// way: "it leads through D, a folder owned by O, in F, ..."; nothing at the name: "it is in F,
// ... Another account may put anything at its name there, ..."; a sticky folder: "a sticky folder
// owned by ..."); a file that is not the user's own, "it is owned by O, another account, so it was
// not read", or "it is owned by O, permissions 0666, and other accounts may write to it, so it was
// not read"; of a save, "so nothing was written".
std::string RefusedLinkText(const std::string& subject, const ReachedFile& r, bool reading = false);

// Where a reading looked for a file by its name (OpenOwnFileForReading): the folder that holds the
// name, by its device and inode and its path with every link resolved (folderKnown: the walk
// reached it; not when a folder on the way was missing, or refused), and whether nothing stood
// there (absent: no file at the name, or a folder on its way missing, as missing names it). A save
// given it (ReplaceOwnFile) writes a file only where the reading found its folder, and only over
// what the reading found there.
struct WhereLooked {
    bool folderKnown = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string folder;
    bool absent = false;
    std::string missing;
};
// Notes in where the folder open at folder (its path real) as the one that holds the name looked for.
void NoteFolderLookedIn(int folder, const std::string& real, WhereLooked& where);
// Whether the folder open at folder is the one that where names; true when where names none.
bool IsFolderLookedIn(int folder, const WhereLooked& where);
// Said of the file named subject, when the folder that holds its name now (its path at) is not the
// one where a reading looked for it: "it is in F, which is not the folder that stood at that name
// when it was looked for: another folder was put in its place, so nothing was written".
std::string NotWhereLookedText(const std::string& subject, const std::string& at);
// A symbolic link that leads to to (empty: a name that cannot be read), and whose it is (owner, a
// name; empty: nobody's that the system knows), for the user: "a symbolic link to T, owned by O".
std::string LinkShown(const std::string& to, const std::string& owner);
