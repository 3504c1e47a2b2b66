// The walk of a path, one name at a time, and the rule by which it follows a symbolic link: only
// where no other account can have put it at its name. The saves of wholefile.h and Generate Code reach
// their files by it, and every link that it refuses is told in the words of RefusedLinkText.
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
// With others kRefuse, a folder on the way that another account owns (neither this user, nor the
// administrator, nor the account that owns the running program, which the user trusts already by
// running it) and that stands in a folder that other accounts may write to is refused as such a
// link is (EACCES; refused names it, refusedOwner whose it is, refusedIsFolder is set): that account
// may have put it at its name, or renamed it into the place of the user's own, to have what the user
// saves there land in a folder that it reads, or to have the user read what it put there. The files
// of the user's own settings are read and written by this rule alike (DVConfig's Load and Save).
enum class OthersFolders { kEnter, kRefuse };
struct ReachedFile {
    int folder = -1;
    std::string name;
    std::string real;
    std::string refused;
    std::string refusedTarget;
    uint32_t refusedOwner = 0;
    bool refusedIsName = false;
    bool refusedIsFolder = false;
    std::string missing;
};
bool ReachFile(int at, const std::string& atPath, const std::string& path, bool followLast, ReachedFile& out,
               OthersFolders others = OthersFolders::kEnter);
// The refused link of r (ReachFile) for the user, as a sentence about the file it stood in the way
// of (subject: how the sentence names that file, "Bank.h", "It"), without its full stop: "Bank.h is
// a symbolic link to T, owned by O in a folder that other accounts may write to. Another account
// may have put it there, so it was not followed and nothing was written" when the link stood at the
// file's own name, else "Bank.h leads through L, a symbolic link to T, ...". Every refused link is
// told in these words; of a file that was to be read (reading), "... and nothing was read". A
// refused folder (refusedIsFolder) is told alike: "Bank.h leads through F, a folder owned by O in a
// folder that other accounts may write to. Another account may have put it there, so it was not
// entered and nothing was written".
std::string RefusedLinkText(const std::string& subject, const ReachedFile& r, bool reading = false);

// Where a reading looked for a file by its name (OpenReachedForReading): the folder that holds the
// name, by its device and inode and its path with every link resolved (folderKnown: the walk
// reached it; not when a folder on the way was missing, or refused), and whether nothing stood
// there (absent: no file at the name, or a folder on its way missing, as missing names it). A save
// given it (ReplaceReachedFile) writes a file only over what the reading found, where it found it.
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
// Whether the folder open at folder, where a reading found no folder (where: a folder on the way to
// the file was missing), is one that others may write to (WhoMayWrite's kOthers: whoever owns it,
// the administrator too, unless it is sticky and the user's or the administrator's, so that no other
// account may rename or remove what the user makes there): another account may have put it at its
// name since, to have the file made where it may take it, or rename it away.
bool IsOpenToOthersSinceLooked(int folder, const WhereLooked& where);
// Said of the file named subject, when that folder (its path at, owner whose it is) is refused so:
// "it is in F, a folder owned by O that other accounts may write to, where no folder stood when it
// was looked for. Another account may have put it there, so nothing was written".
std::string OpenToOthersText(const std::string& subject, const std::string& at, uint32_t owner);
// A symbolic link that leads to to (empty: a name that cannot be read), and whose it is (owner, a
// name; empty: nobody's that the system knows), for the user: "a symbolic link to T, owned by O".
std::string LinkShown(const std::string& to, const std::string& owner);
