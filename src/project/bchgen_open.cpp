// The opening text of generated files: found and read once a run, as the configuration names it,
// and written at the head of each file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/quoted.h"
#include "foundation/utility.h"
#include "framework/dvdir.h"
#include "project/bchfile.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"
#include "platform/os/ioseam.h"

using namespace bchgen;

namespace {

// An opening text is a notice of a few lines: none that is real reaches this bound. A longer one is
// cut to it, so that a file that another account put at its name (a sparse one of gigabytes) holds
// up no run.
constexpr size_t kOpeningTextMax = 64 * 1024;

// Reads the opening text open at fd: at most kOpeningTextMax bytes, each read through the seam, cut
// at its last line end within the bound when there is more (more then true). False when a read
// fails.
bool ReadOpening(int fd, std::string& text, bool& more)
{
    text.clear();
    char buf[16384];
    while (text.size() <= kOpeningTextMax) {
        if (IoSeamEnter(kIoRead))
            return false;
        const ssize_t n = read(fd, buf, std::min(sizeof buf, kOpeningTextMax + 1 - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    more = text.size() > kOpeningTextMax;
    if (more) {
        text.resize(kOpeningTextMax);
        const size_t end = text.rfind('\n');
        if (end != std::string::npos)
            text.resize(end + 1);
    }
    return true;
}

}  // namespace

namespace bchgen {

// The opening text of a class's files (fileName, as the configuration names it), read once in a
// run (read holds what the run read, by the file's path): found is null when there is none. A name
// below the source directory (dir) is reached as the class's files are; a name that is not there is
// looked for in the program's start-up directory; a name from the root is the user's own setting
// and is read as set. Only a plain file is read, and never by waiting on a pipe: anything else at
// the name is left out, and so is the rest of a text longer than kOpeningTextMax, each said once in
// the run's box. False when a link on the way may not be followed (one that another account may
// have put there, leading to a private file of the user's): nothing of it is read, and failed tells
// it.
bool FindOpeningText(SourceFolders& folders, const char* dir, const char* fileName, std::map<std::string, OpeningText>& read,
                     const OpeningText*& found, ReachedFile& failed)
{
    found = nullptr;
    if (!fileName || !*fileName)
        return true;
    std::string at, key, shown;   // the file as it is opened, read and told
    bool follow = fileName[0] == '/';
    if (follow) {
        at = key = shown = fileName;
    } else {
        std::string real;
        struct stat st;
        if (folders.Reach(fileName, true, at, real, failed)) {
            if (lstat(at.c_str(), &st) == 0) {
                key = real;
                shown = InDir(dir, fileName);
            }
        } else if (!failed.refused.empty()) {
            return false;
        }
        if (key.empty()) {
            DIRECTORY start;
            xvt_fsys_get_default_dir(&start);
            std::unique_ptr<char[]> p(DirFilePath(&start, fileName));
            if (!p || stat(p.get(), &st) != 0)
                return true;
            at = key = shown = p.get();
            follow = true;
        }
    }
    const auto known = read.find(key);
    if (known != read.end()) {
        found = known->second.found ? &known->second : nullptr;
        return true;
    }
    OpeningText& t = read[key];
    // Looked at before it is opened, so that no device is opened; a file put in its place between
    // the two is judged again once open.
    struct stat st;
    if ((follow ? stat(at.c_str(), &st) : lstat(at.c_str(), &st)) != 0)
        return true;   // no file to read, as one that cannot be opened
    const bool plain = S_ISREG(st.st_mode);
    const int fd = !plain || IoSeamEnter(kIoOpen)
                       ? -1
                       : open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    const bool stillPlain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool more = false;
    t.found = stillPlain && ReadOpening(fd, t.text, more);
    if (fd >= 0)
        close(fd);
    if (!plain || (fd >= 0 && !stillPlain))
        DVBchGenRun::Tell("The opening text " + QuotedText(shown) +
                          " is not a plain file (a pipe, a device or a folder): it was left out of the generated files.");
    else if (more)
        DVBchGenRun::Tell("The opening text " + QuotedText(shown) +
                          " is longer than 64 KiB, more than an opening text needs: it was cut there, and the generated "
                          "files hold only its first " + std::to_string(t.text.size()) + " bytes.");
    found = t.found ? &t : nullptr;
    return true;
}

}  // namespace bchgen

bool DVBchClsModel::WriteOpeningText(DVBchOutFile* out, const std::string* opening)
{
    if (!out || !opening)
        return false;
    if (opening->empty())
        return true;
    FILE* in = fmemopen(const_cast<char*>(opening->data()), opening->size(), "rb");
    if (!in)
        return false;
    char line[kLineBuffer];
    while (ReadLine(line, sizeof line, in))
        WriteLine(out, line, 0, nullptr);
    fclose(in);
    return true;
}
