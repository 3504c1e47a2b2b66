#include "project/bchfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "foundation/error.h"
#include "foundation/reach.h"
#include "framework/document.h"
#include "framework/dvdir.h"
#include "platform/os/ioseam.h"

DVBchOutFile* DVBchOutFile::Create(const char* path, bool usersFile)
{
    if (!path || !*path)
        return nullptr;
    return new (std::nothrow) DVBchOutFile(path, usersFile);
}

void DVBchOutFile::Write(const char* bytes, size_t n)
{
    if (failed_ || closed_ || n == 0)
        return;
    try {
        text_.append(bytes, n);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

void DVBchOutFile::Insert(size_t at, const std::string& text)
{
    if (failed_ || closed_ || text.empty())
        return;
    try {
        text_.insert(at < text_.size() ? at : text_.size(), text);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

void DVBchOutFile::Put(const char* text)
{
    if (text)
        Write(text, __builtin_strlen(text));
}

void DVBchOutFile::Printf(const char* format, ...)
{
    char small[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        failed_ = true;
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        Write(small, static_cast<size_t>(n));
        return;
    }
    // Longer than the small buffer: format again into one of the exact size.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    Write(big.data(), static_cast<size_t>(n));
}

bool DVBchOutFile::Close()
{
    if (closed_)
        return false;
    closed_ = true;
    if (failed_)
        return false;
    // The safe write reports its own failure; the caller says what it means to the user. Generated
    // files lie outside the data source: a new one takes the file-creation mask, whatever the
    // source folder's own permissions.
    if ((usersFile_ ? DVWriteUsersFileSafely(path_.c_str(), text_.data(), text_.size(), &refused_)
                    : DVWriteFileSafely(path_.c_str(), text_.data(), text_.size(), kModeOfReplacedOrMasked)) == 0)
        return true;
    gError.Clear();
    return false;
}

FILE* GenOpenPlainRead(int folder, const std::string& name)
{
    const int fd = OpenPlainIn(folder, name);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

bool GenRemove(int folder, const std::string& name) { return RemoveIn(folder, name); }

DVBchOutFile* BchOpenSpecReport(char*& path)
{
    path = nullptr;
    FILE_SPEC spec{};
    if (!AskSaveFile(&spec, "class.spc"))
        return nullptr;
    gError.Clear();
    char* name = FileSpecPath(&spec);
    if (name == nullptr)
        return nullptr;
    // A link on the way that another account may have put there is said before anything is
    // written, as the save would say it.
    const std::string refused = RefusedOnTheWay(name, "It");
    if (!refused.empty() || !xvt_fsys_set_dir(&spec.dir)) {
        if (!refused.empty())
            xvt_dm_post_error("Cannot write the specification report %s.\n%s.", name, refused.c_str());
        delete[] name;
        return nullptr;
    }
    char* dir = DirToString(&spec.dir);
    // The report is put in place whole at the end; one that cannot be written says so, naming the
    // file.
    DVBchOutFile* file = nullptr;
    if (dir != nullptr && AccessReached(dir, W_OK))
        file = DVBchOutFile::Create(name, true);
    delete[] dir;
    if (file == nullptr) {
        xvt_dm_post_error("Cannot write the specification report %s.", name);
        delete[] name;
        return nullptr;
    }
    path = name;
    return file;
}

void BchCloseSpecReport(DVBchOutFile* file, char* path)
{
    if (!file->Close()) {
        const std::string refused = file->Refused().empty() ? "" : "\n" + file->Refused() + ".";
        xvt_dm_post_error("Cannot write the specification report %s.%s", path, refused.c_str());
    }
    delete file;
    delete[] path;
}
