#include "repository/dsident.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/file.h"
#include "framework/apperr.h"

namespace {

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

DVDataSourceIdentity::~DVDataSourceIdentity()
{
    for (Held& h : held_)
        if (h.fd >= 0)
            close(h.fd);
}

const DVDataSourceIdentity::Held* DVDataSourceIdentity::Find(const std::string& path) const
{
    for (const Held& h : held_)
        if (h.path == path)
            return &h;
    return nullptr;
}

bool DVDataSourceIdentity::Hold(const std::string& path, bool folder)
{
    // A descriptor that only names the file: it reads and writes nothing and holds no lock.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return false;
    for (Held& h : held_) {
        if (h.path != path)
            continue;
        close(h.fd);
        h.fd = fd;
        h.folder = folder;
        return true;
    }
    held_.push_back(Held{path, fd, folder});
    return true;
}

bool DVDataSourceIdentity::HoldFolder(const std::string& path)
{
    return Find(path) != nullptr || Hold(path, true);
}

bool DVDataSourceIdentity::HoldFile(const std::string& path) { return Hold(path, false); }

std::string DVDataSourceIdentity::NotTheOneOpened(const std::string& path, bool folder)
{
    const char* what = folder ? "directory" : "file";
    return std::string("the data source's ") + what + " " + path + " is not the one that was opened: another " + what +
           " (a copy, or a backup put back) stands in its place, and nothing is written to it";
}

bool DVDataSourceIdentity::InPlace() const
{
    for (const Held& h : held_) {
        struct stat held {}, now {};
        // What cannot be looked at now (nothing there, a folder on the way that may not be passed) is
        // told by the access that meets it, and so is what is no plain file at a file's name (a link
        // or a pipe put there), which the open of a data source's file refuses by name.
        if (fstat(h.fd, &held) != 0 || (h.folder ? stat(h.path.c_str(), &now) : lstat(h.path.c_str(), &now)) != 0 ||
            (!h.folder && !S_ISREG(now.st_mode)))
            continue;
        if (!Same(held, now)) {
            NoteFileFault(h.path.c_str(), NotTheOneOpened(h.path, h.folder).c_str());
            return false;
        }
    }
    return true;
}

bool DVDataSourceIdentity::Holds(DVFile& file) const
{
    const Held* h = file.GetName() != nullptr ? Find(file.GetName()) : nullptr;
    struct stat held {}, open {};
    if (h == nullptr || fstat(h->fd, &held) != 0 || !file.Stat(&open) || Same(held, open))
        return true;
    NoteFileFault(h->path.c_str(), NotTheOneOpened(h->path, false).c_str());
    return false;
}
