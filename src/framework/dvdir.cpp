#include "framework/dvdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "platform/os/ioseam.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 16

namespace {

constexpr int kPathBuffer = 1024;

// Saves the current directory on construction and restores it on every way out.
class DirKeeper {
public:
    DirKeeper() { xvt_fsys_save_dir(); }
    ~DirKeeper() { xvt_fsys_restore_dir(); }
    DirKeeper(const DirKeeper&) = delete;
    DirKeeper& operator=(const DirKeeper&) = delete;
};

char* JoinPath(const char* dir, const char* name)
{
    size_t n = strlen(dir);
    bool slash = n > 0 && dir[n - 1] == '/';
    size_t m = strlen(name);
    char* out = new (std::nothrow) char[n + (slash ? 0 : 1) + m + 1];
    if (!out)
        return nullptr;
    memcpy(out, dir, n);
    if (!slash)
        out[n++] = '/';
    memcpy(out + n, name, m + 1);
    return out;
}

void CopyBounded(char* to, size_t size, const char* text)
{
    Utf8CopyBounded(to, size, text != nullptr ? text : "", text != nullptr ? strlen(text) : 0);
}

}  // namespace

char* DirToString(DIRECTORY* dir)
{
    char buffer[kPathBuffer];
    if (!xvt_fsys_convert_dir_to_str(dir, buffer, sizeof buffer))
        return nullptr;
    return DVStrDup(buffer);
}

char* DirFilePath(DIRECTORY* dir, const char* name)
{
    if (!name)
        return nullptr;
    char buffer[kPathBuffer];
    if (!xvt_fsys_convert_dir_to_str(dir, buffer, sizeof buffer))
        return nullptr;
    return JoinPath(buffer, name);
}

char* FileSpecPath(FILE_SPEC* spec)
{
    if (!spec)
        return nullptr;
    return DirFilePath(&spec->dir, spec->name);
}

bool SubDirectory(DIRECTORY* dir, DIRECTORY* out, const char* name)
{
    if (!out)
        return false;
    char* path = DirFilePath(dir, name);
    if (!path)
        return false;
    bool ok = xvt_fsys_convert_str_to_dir(path, out) != 0;
    delete[] path;
    return ok;
}

bool IsFilePath(const char* path, FILE_SPEC* spec)
{
    if (!path)
        return false;
    char* own = FileSpecPath(spec);
    bool same = own && strcmp(path, own) == 0;
    delete[] own;
    return same;
}

bool DirExists(DIRECTORY* dir)
{
    DirKeeper keep;
    return xvt_fsys_set_dir(dir) != 0;
}

const char* const kNotThere = "is not there";

std::string DirectoryFault(const char* path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0')
        return "is not named";
    if (StatReached(path, st)) {
        if (!S_ISDIR(st.st_mode))
            return "is not a directory";
        return AccessReached(path, X_OK) ? "" : "cannot be entered by this account";
    }
    const int err = errno;
    if (err == EACCES)
        return "cannot be reached by this account";
    if (err != ENOENT && err != ENOTDIR)
        return std::string("cannot be reached (") + strerror(err) + ")";
    std::string target;
    if (!ReadLinkReached(path, target) || target.empty())
        return kNotThere;
    return "is a link to " + target + ", which is not there";
}

std::string ReadWriteFault(const char* path)
{
    struct stat st;
    if (path == nullptr || !StatReached(path, st, false))
        return kNotThere;
    if (AccessReached(path, R_OK | W_OK))
        return "";
    if (errno == EROFS)
        return "is on a file system that is mounted read-only";
    if (errno != EACCES && errno != EPERM)
        return "";
    return AccessReached(path, R_OK) ? "is there, but this account may only read it"
                                     : "is there, but this account may neither read nor write it";
}

bool FileExistsIn(const char* name, DIRECTORY* dir)
{
    if (!name)
        return false;
    DirKeeper keep;
    if (!xvt_fsys_set_dir(dir))
        return false;
    // Reached by the walk, as every file outside a data source: something stands at the name when
    // the walk gets there, or when it may not (a folder this account may not search, a link that it
    // does not follow), as the system answers for a name it may not look at.
    return AccessReached(name, F_OK) || errno == EACCES;
}

bool FileExists(FILE_SPEC* spec)
{
    if (!spec)
        return false;
    return FileExistsIn(spec->name, &spec->dir);
}

bool MakeDirectory(DIRECTORY* parent, const char* name)
{
    // A parent that cannot be entered is no failure to report: the caller tells what it means.
    struct stat st;
    if (!name || !parent || parent->path[0] == '\0' || !StatReached(parent->path, st) || !S_ISDIR(st.st_mode))
        return false;
    char* path = JoinPath(parent->path, name);
    const bool made = path != nullptr && MakeReachedFolder(path, 0777);
    delete[] path;
    if (!made) {
        gErrnoError.Report(DV_ERR_PKG, DV_ERR_FILE, __LINE__, kDebugHigh);
        return false;
    }
    return true;
}

// Both files are reached by the walk, as every file outside a data source, and the copy is written
// as every whole file is (ReplaceReachedFile): the target keeps its old contents until the whole
// copy is on disk, so a program killed midway never leaves a cut copy behind, and a link on the way
// that another account may have put there is told (TellRefusedFile) and written through by nothing.
// Every access passes the file seam.
int32_t CopyFile(FILE_SPEC* from, FILE_SPEC* to)
{
    if (ErrorPending())
        return gError.GetCode();
    if (!from || !to) {
        DV_FAIL(kErrIO);
        return gError.GetCode();
    }
    char* source = JoinPath(from->dir.path, from->name);
    char* target = JoinPath(to->dir.path, to->name);
    if (source == nullptr || target == nullptr) {
        delete[] source;
        delete[] target;
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    const int fd = OpenReachedForReading(source);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        delete[] source;
        delete[] target;
        if (!missing)
            DV_FAIL(kErrIO);   // there is a file, but it could not be read: no copy was made
        return gError.GetCode();
    }
    std::string bytes;
    bool ok = true;
    struct stat st {};
    const int mode = fstat(fd, &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0644;
    for (;;) {
        char block[8192];
        const ssize_t n = IoSeamEnter(kIoRead) ? -1 : read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
    IoSeamEnter(kIoClose);   // closing what was only read loses nothing
    close(fd);
    if (ok) {
        const ReplaceFileResult r = ReplaceReachedFile(target, bytes.data(), bytes.size(), mode);
        ok = r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable;
    }
    const int saved = errno;
    delete[] source;
    delete[] target;
    if (!ok)
        DV_FAIL(kErrIO);
    errno = saved;   // why the copy failed, for the caller's message
    return gError.GetCode();
}

int32_t RemoveFile(FILE_SPEC* spec)
{
    if (ErrorPending())
        return gError.GetCode();
    char* path = spec != nullptr && spec->dir.path[0] != '\0' ? JoinPath(spec->dir.path, spec->name) : nullptr;
    if (path == nullptr || !RemoveReachedFile(path))
        DV_FAIL(kErrIO);
    delete[] path;
    return gError.GetCode();
}

namespace {

// Why an answer names no directory that files can be written into, or empty when it does.
std::string DirectoryRefusal(const char* answer)
{
    DIRECTORY dir;
    struct stat st;
    const std::string quoted = std::string("\"") + answer + "\"";
    if (answer[0] == '\0')
        return "No directory was given.";
    if (!xvt_fsys_convert_str_to_dir(answer, &dir) || !StatReached(dir.path, st))
        return "The directory " + quoted + " does not exist.";
    if (!S_ISDIR(st.st_mode))
        return quoted + " is not a directory.";
    if (!AccessReached(dir.path, W_OK | X_OK))
        return "The directory " + quoted + " cannot be written.";
    return std::string();
}

}  // namespace

DVString AskDirectory(const char* prompt, const char* initial)
{
    if (ErrorPending())
        return DVString();
    char answer[kPathBuffer];
    CopyBounded(answer, sizeof answer, initial);
    const char* message = prompt ? prompt : "Please specify a directory path:";
    for (;;) {
        if (!xvt_dm_post_string_prompt(message, answer, sizeof answer))
            return DVString();
        const std::string refusal = DirectoryRefusal(answer);
        if (refusal.empty())
            return DVString(answer);
        // The user hears why the answer was not taken before being asked again.
        xvt_dm_post_error("%s", refusal.c_str());
    }
}

namespace {

bool AskFile(FILE_SPEC* spec, const char* type, bool save, const char* name, const char* prompt)
{
    if (ErrorPending() || !spec)
        return false;
    CopyBounded(spec->type, sizeof spec->type, type);
    if (save)
        CopyBounded(spec->name, sizeof spec->name, name);
    xvt_fsys_get_dir(&spec->dir);
    FL_STATUS status = save ? xvt_dm_post_file_save(spec, prompt ? prompt : "Save as:")
                            : xvt_dm_post_file_open(spec, prompt ? prompt : "Select document...");
    if (status == FL_OK)
        return true;
    if (status == FL_BAD)
        xvt_dm_post_error("%s", save ? "Error getting file name." : "Error getting file name");
    return false;
}

}  // namespace

bool AskOpenFile(FILE_SPEC* spec, const char* prompt, const char* type)
{
    return AskFile(spec, type, false, nullptr, prompt);
}

bool AskSaveFile(FILE_SPEC* spec, const char* name, const char* prompt, const char* type)
{
    return AskFile(spec, type, true, name, prompt);
}

const char* FileExtension(const char* name)
{
    if (!name)
        return "";
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : name + strlen(name);
}

char* FileExtension(char* name)
{
    return const_cast<char*>(FileExtension(static_cast<const char*>(name)));
}

DVString StripExtension(const char* name)
{
    if (!name)
        return DVString("");
    const char* dot = strrchr(name, '.');
    if (!dot)
        return DVString(name);
    size_t n = static_cast<size_t>(dot - name);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy)
        return DVString("");
    memcpy(copy, name, n);
    copy[n] = '\0';
    DVString out;
    out.Adopt(copy);
    return out;
}

DVString GetFileType(FILE_SPEC* spec)
{
    if (spec)
        spec->type[0] = '\0';
    return DVString("");
}

bool IsModifiable(FILE_SPEC*) { return true; }

DVStringArray* GetTextExtensions()
{
    return ConfigGetStringListDef("Extensions", "Text", nullptr);
}

bool SetTextExtensions(const DVStringArray* list)
{
    if (gUserConfig.SetStringList("Extensions", "Text", list) != 0) {
        DV_REPORT(kDebugHigh);
        gError.Clear();
        return false;
    }
    return true;
}

bool IsTextFile(const char* name)
{
    DVStringArray* list = GetTextExtensions();
    return list && name && list->FindNoCase(FileExtension(name)) >= 0;
}

char* MakeHexFileName(const char* prefix, uint32_t number, char* buffer)
{
    const char* p = prefix ? prefix : "";
    // Eight digits split five and three, so a three-letter prefix makes an 8.3 name.
    snprintf(buffer, strlen(p) + 10, "%s%05x.%03x", p, static_cast<unsigned>(number >> 12),
             static_cast<unsigned>(number & 0xFFFu));
    return buffer;
}
