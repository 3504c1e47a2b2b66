// Directories and file specifications over POSIX; paths use '/'.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit/core.h"

namespace {

// Shared state of the file-system calls. saved is the stack that xvt_fsys_save_dir pushes and
// xvt_fsys_restore_dir pops. defaultDir is filled at the first xvt_fsys_get_default_dir and
// emptied by xvtp_fsys_reset. opener, when not null, is used by Enter in place of chdir.
struct FsysState {
    std::vector<std::string> saved;
    std::string defaultDir;
    XVT_FSYS_DIR_OPENER opener = nullptr;
};

// A function-local static, so the state exists at its first use whatever order the files are
// initialised in.
FsysState& State()
{
    static FsysState s;
    return s;
}

// Makes the directory at path current, through the program's opener when it gave one.
bool Enter(const char* path)
{
    const XVT_FSYS_DIR_OPENER opener = State().opener;
    if (opener == nullptr)
        return chdir(path) == 0;
    // With an opener, the directory is entered through the descriptor it answers, and that
    // descriptor is closed here whether or not fchdir succeeded.
    const int fd = opener(path);
    if (fd < 0)
        return false;
    const bool entered = fchdir(fd) == 0;
    // close may overwrite errno, so fchdir's errno is kept and put back for the caller of Enter.
    const int err = errno;
    close(fd);
    errno = err;
    return entered;
}

bool Cwd(std::string* out)
{
    // One byte more than SZ_PATH: a current directory longer than SZ_PATH makes getcwd fail, and
    // Cwd answers false rather than a cut path.
    char buf[SZ_PATH + 1];
    if (getcwd(buf, sizeof buf) == nullptr)
        return false;
    *out = buf;
    return true;
}

// Makes path absolute against the current directory and drops empty and "." components, so that
// equal directories have equal texts. ".." is kept: it means what the file system says.
bool Normalize(const std::string& path, std::string* out)
{
    std::string p = path;
    if (p.empty() || p[0] != '/') {
        std::string cwd;
        if (!Cwd(&cwd))
            return false;
        // A relative path, including an empty one, is joined to the current directory at call
        // time.
        p = cwd + "/" + p;
    }
    std::string r;
    size_t i = 0;
    // Splits at each '/' and keeps only non-empty components other than ".". Example: with the
    // current directory "/home", "a//./b/" becomes "/home/a//./b/" and then "/home/a/b".
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string part = p.substr(i, j - i);
        if (!part.empty() && part != ".")
            r += "/" + part;
        i = j + 1;
    }
    // A path whose every component is empty or "." (such as "/" or "/./") leaves r empty, which
    // stands for the root.
    if (r.empty())
        r = "/";
    // The result must fit DIRECTORY::path with its terminator.
    if (r.size() > SZ_PATH)
        return false;
    *out = r;
    return true;
}

// Copies s with its NUL only when both fit. "abc" needs a size of 4; on false, buf is left
// untouched.
bool Put(const std::string& s, char* buf, size_t size)
{
    if (s.size() + 1 > size)
        return false;
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

BOOLEAN xvt_fsys_convert_dir_to_str(DIRECTORY* dirp, char* path, int len)
{
    if (dirp == nullptr || path == nullptr || len <= 0)
        return FALSE;
    size_t n = strnlen(dirp->path, sizeof dirp->path);
    // n equal to the field's size means no NUL inside the field; such a path is refused, as is one
    // that len cannot hold with its terminator.
    if (n == sizeof dirp->path || n + 1 > static_cast<size_t>(len))
        return FALSE;
    std::memcpy(path, dirp->path, n + 1);
    return TRUE;
}

BOOLEAN xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dirp)
{
    std::string norm;
    if (path == nullptr || dirp == nullptr || !Normalize(path, &norm))
        return FALSE;
    return Put(norm, dirp->path, sizeof dirp->path) ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_convert_fspec_to_str(FILE_SPEC* fsp, char* path, int len)
{
    if (fsp == nullptr || path == nullptr || len <= 0)
        return FALSE;
    std::string dir(fsp->dir.path, strnlen(fsp->dir.path, sizeof fsp->dir.path));
    std::string name(fsp->name, strnlen(fsp->name, sizeof fsp->name));
    // An empty dir gives the name alone, and the root avoids a doubled slash. Dir "/" with name
    // "x" gives "/x"; dir "/a" gives "/a/x".
    std::string full = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    return Put(full, path, static_cast<size_t>(len)) ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_convert_str_to_fspec(const char* path, FILE_SPEC* fsp)
{
    if (path == nullptr || fsp == nullptr)
        return FALSE;
    std::string p = path;
    size_t slash = p.rfind('/');
    // Splits at the last '/'. "x" gives dir "." and name "x"; "/x" gives dir "/" and "x"; "a/b/c"
    // gives dir "a/b" and "c"; "a/" gives an empty name.
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string norm;
    // Both Put calls below are bound to succeed: Normalize kept the dir within SZ_PATH, and this
    // line keeps the name within SZ_FNAME.
    if (name.size() > SZ_FNAME || !Normalize(dir, &norm))
        return FALSE;
    // Zero-initialised, so type and creator come out empty. *fsp is written only on success.
    FILE_SPEC f{};
    Put(norm, f.dir.path, sizeof f.dir.path);
    Put(name, f.name, sizeof f.name);
    *fsp = f;
    return TRUE;
}

void xvt_fsys_get_default_dir(DIRECTORY* dirp)
{
    if (dirp == nullptr)
        return;
    FsysState& s = State();
    // The default directory is the current one at the first ask, or "/" when getcwd fails. It
    // stays fixed until xvtp_fsys_reset empties it.
    if (s.defaultDir.empty() && !Cwd(&s.defaultDir))
        s.defaultDir = "/";
    Put(s.defaultDir, dirp->path, sizeof dirp->path);
}

BOOLEAN xvt_fsys_get_dir(DIRECTORY* dirp)
{
    std::string cwd;
    if (dirp == nullptr || !Cwd(&cwd))
        return FALSE;
    return Put(cwd, dirp->path, sizeof dirp->path) ? TRUE : FALSE;
}

BOOLEAN xvt_fsys_set_dir(DIRECTORY* dirp)
{
    if (dirp == nullptr)
        return FALSE;
    size_t n = strnlen(dirp->path, sizeof dirp->path);
    // An empty or unterminated path is refused before any change of directory.
    if (n == 0 || n == sizeof dirp->path)
        return FALSE;
    return Enter(dirp->path) ? TRUE : FALSE;
}

void xvt_fsys_save_dir(void)
{
    std::string cwd;
    // A failed getcwd still pushes an entry (an empty one), so saves and restores stay paired;
    // restoring it changes nothing.
    if (!Cwd(&cwd))
        cwd.clear();
    State().saved.push_back(cwd);
}

void xvt_fsys_restore_dir(void)
{
    auto& saved = State().saved;
    if (saved.empty())
        return;
    std::string dir = saved.back();
    // Popped before entering, so a directory that can no longer be entered is dropped and the
    // current directory stays as it was.
    saved.pop_back();
    if (!dir.empty() && !Enter(dir.c_str()))
        return;
}

SLIST xvt_fsys_list_files(const char* type, const char* pat, BOOLEAN dirs)
{
    // Lists the current directory. Each entry is stat'ed by its bare name, relative to it.
    DIR* d = opendir(".");
    if (d == nullptr)
        return nullptr;
    // Type "txt" becomes the suffix ".txt", compared case-sensitively. "a.txt" passes; "txt" is
    // shorter than the suffix and fails.
    std::string ext = type != nullptr && type[0] != '\0' ? std::string(".") + type : std::string();
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // Entries that cannot be stat'ed are skipped. stat follows symbolic links, so a link to a
        // directory counts as a directory.
        if (stat(name.c_str(), &st) != 0)
            continue;
        bool isDir = S_ISDIR(st.st_mode);
        // dirs non-zero keeps only directories; otherwise only regular files are kept. Other kinds
        // are never listed.
        if (dirs != 0 ? !isDir : !S_ISREG(st.st_mode))
            continue;
        if (!ext.empty() && (name.size() < ext.size() ||
                             name.compare(name.size() - ext.size(), ext.size(), ext) != 0))
            continue;
        if (pat != nullptr && pat[0] != '\0' && fnmatch(pat, name.c_str(), 0) != 0)
            continue;
        names.push_back(name);
    }
    closedir(d);
    // Byte-wise ascending order; each element's data is 0.
    std::sort(names.begin(), names.end());
    // A directory with no matching entry gives an empty list; null only means opendir failed.
    SLIST list = xvt_slist_create();
    for (const std::string& n : names)
        xvt_slist_add_at_elt(list, nullptr, n.c_str(), 0);
    return list;
}

// Null removes the opener, and directories are then entered by path.
void xvt_fsys_set_dir_opener(XVT_FSYS_DIR_OPENER opener) { State().opener = opener; }

void xvtp_fsys_reset()
{
    // A reset toolkit is a program that starts anew: the directory current now is its start-up
    // directory.
    State().saved.clear();
    // The opener is kept across a reset.
    State().defaultDir.clear();
}
