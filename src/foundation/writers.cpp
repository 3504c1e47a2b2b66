#include "foundation/writers.h"

#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/quoted.h"

namespace {

// A buffer that the account databases' reentrant readers grow into.
constexpr size_t kFirstBuffer = 4096;
constexpr size_t kLastBuffer = size_t(1) << 24;

// The name of the account me in the account database, read whatever the entry's length; false
// when it has none or cannot be read.
bool UserName(uid_t me, std::string& name)
{
    std::vector<char> buffer(kFirstBuffer);
    for (;;) {
        struct passwd pw;
        struct passwd* found = nullptr;
        const int err = getpwuid_r(me, &pw, buffer.data(), buffer.size(), &found);
        if (err == ERANGE && buffer.size() < kLastBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (err != 0 || found == nullptr)
            return false;
        name = found->pw_name;
        return true;
    }
}

// Reads every entry of a database through next (getgrent_r or getpwent_r, between its set and end
// calls), giving each to take, which answers false to stop. False when the database could not be
// read to its end, or take stopped.
template <class Entry, class Next, class Take>
bool EveryEntry(Next next, Take take)
{
    std::vector<char> buffer(kFirstBuffer);
    for (;;) {
        Entry entry;
        Entry* found = nullptr;
        const int err = next(&entry, buffer.data(), buffer.size(), &found);
        if (err == ERANGE && buffer.size() < kLastBuffer) {
            buffer.resize(buffer.size() * 2);   // the same entry again, into more room
            continue;
        }
        if (err == ENOENT || (err == 0 && found == nullptr))
            return true;
        if (err != 0)
            return false;
        if (!take(*found))
            return false;
    }
}

// Whether the group gid is this user's own: the group named as the user that the user runs with, of
// which no entry of the group database (there may be several with its id) names another member, and
// which no account but the user's has as its primary group. False when
// the databases cannot be read whole.
bool IsUsersOwnGroup(gid_t gid, uid_t me)
{
    std::string user;
    if (gid != getegid() || !UserName(me, user))
        return false;
    bool named = false;
    setgrent();
    const bool groups = EveryEntry<struct group>(getgrent_r, [&](const struct group& g) {
        if (g.gr_gid != gid)
            return true;
        named = named || user == g.gr_name;
        for (char** member = g.gr_mem; *member != nullptr; ++member)
            if (user != *member)
                return false;
        return true;
    });
    endgrent();
    if (!groups || !named)
        return false;
    setpwent();
    const bool accounts = EveryEntry<struct passwd>(getpwent_r, [&](const struct passwd& p) {
        return p.pw_gid != gid || p.pw_uid == me;
    });
    endpwent();
    return accounts;
}

// The folder's access ACL (POSIX draft ACL, as the system keeps it in the extended attribute
// system.posix_acl_access): empty with true when it has none (its mode says all), false when it
// cannot be read.
bool AccessAcl(int folder, std::string& acl)
{
    acl.clear();
    const char kName[] = "system.posix_acl_access";
    // A descriptor opened only for its path has no attributes to read: its name in /proc has.
    const std::string byName = "/proc/self/fd/" + std::to_string(folder);
    for (int tries = 0; tries < 4; ++tries) {
        ssize_t n = fgetxattr(folder, kName, nullptr, 0);
        const bool byPath = n < 0 && errno == EBADF;
        if (byPath)
            n = getxattr(byName.c_str(), kName, nullptr, 0);
        if (n < 0)
            return errno == ENODATA || errno == ENOTSUP;
        acl.resize(static_cast<size_t>(n));
        n = byPath ? getxattr(byName.c_str(), kName, acl.data(), acl.size()) : fgetxattr(folder, kName, acl.data(), acl.size());
        if (n >= 0) {
            acl.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) {   // else it grew between the two reads
            const bool gone = errno == ENODATA;
            acl.clear();
            return gone;
        }
    }
    return false;
}

// Whether an account other than this user (me) and the administrator may write to the folder st
// through its group bits or its access ACL (acl, as the system keeps it; empty: none). False only
// when that is known.
bool AclOrGroupLetsOthersWrite(const struct stat& st, const std::string& acl, uid_t me)
{
    if (acl.empty())
        return (st.st_mode & S_IWGRP) != 0 && !IsUsersOwnGroup(st.st_gid, me);
    // Little-endian on every machine, as the system stores it: a header, then entries of 8 bytes.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(acl[at])) | static_cast<unsigned>(static_cast<uint8_t>(acl[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
    constexpr size_t kHeader = sizeof(posix_acl_xattr_header), kEntry = sizeof(posix_acl_xattr_entry);
    if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0 || u32(0) != POSIX_ACL_XATTR_VERSION)
        return true;
    // Named users and groups, and the owning group, write only as far as the mask lets them.
    unsigned mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    for (size_t at = kHeader; at < acl.size(); at += kEntry)
        if (u16(at) == ACL_MASK)
            mask = u16(at + 2);
    for (size_t at = kHeader; at < acl.size(); at += kEntry) {
        const unsigned tag = u16(at);
        const bool writes = (u16(at + 2) & ACL_WRITE) != 0;
        const uint32_t id = u32(at + 4);
        switch (tag) {
        case ACL_USER_OBJ:   // the owner, judged by whose the folder is
        case ACL_MASK:
            break;
        case ACL_OTHER:
            if (writes)
                return true;
            break;
        case ACL_USER:
            if (writes && (mask & ACL_WRITE) != 0 && id != me && id != 0)
                return true;
            break;
        case ACL_GROUP_OBJ:
        case ACL_GROUP:
            if (writes && (mask & ACL_WRITE) != 0 && !IsUsersOwnGroup(tag == ACL_GROUP ? id : st.st_gid, me))
                return true;
            break;
        default:
            return true;   // an entry of a kind that this judgement does not know
        }
    }
    return false;
}

}  // namespace

FolderWriters WhoMayWrite(int folder)
{
    struct stat st;
    if (fstat(folder, &st) != 0)
        return FolderWriters::kOthers;
    const uid_t me = geteuid();
    const bool theUsers = st.st_uid == me || st.st_uid == 0;
    std::string acl;
    if (theUsers && (st.st_mode & S_IWOTH) == 0 && AccessAcl(folder, acl) && !AclOrGroupLetsOthersWrite(st, acl, me))
        return FolderWriters::kOnlyTheUser;
    // Only the folder's owner, the administrator and an entry's owner may rename or remove an entry
    // of a sticky folder.
    return (st.st_mode & S_ISVTX) != 0 && theUsers ? FolderWriters::kOthersNotOverTheUsers : FolderWriters::kOthers;
}

bool OthersMayHavePut(int folder, uid_t entryOwner)
{
    switch (WhoMayWrite(folder)) {
    case FolderWriters::kOnlyTheUser:
        return false;
    case FolderWriters::kOthersNotOverTheUsers:
        return entryOwner != geteuid();
    case FolderWriters::kOthers:
        break;
    }
    return true;
}

std::string AccountName(uint32_t uid)
{
    // The entry is read whole whatever its length (a long comment field).
    std::string name;
    return UserName(uid, name) ? QuotedHeld(name) : "user id " + std::to_string(uid);
}
