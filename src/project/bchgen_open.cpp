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
#include "foundation/reach.h"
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
// looked for in the program's start-up directory; a name from the root is the user's own setting.
// These two are reached by the walk from the root, by the same rule as the class's files. Only a
// plain file is read, and never by waiting on a pipe: anything else at the name is left out, and so
// is the rest of a text longer than kOpeningTextMax, each said once in the run's box. False when a
// link on the way may not be followed (one that another account may have put there, leading to a
// private file of the user's): nothing of it is read, and failed tells it.
bool FindOpeningText(SourceFolders& folders, const char* dir, const char* fileName, std::map<std::string, OpeningText>& read,
                     const OpeningText*& found, ReachedFile& failed)
{
    found = nullptr;
    if (!fileName || !*fileName)
        return true;
    HeldName at;
    std::string key, shown;   // the file as the run keeps it, and as it is told
    struct stat st;
    if (fileName[0] != '/') {
        std::string real;
        if (folders.Reach(fileName, true, at, real, failed)) {
            if (StatIn(at.folder, at.name, st)) {
                key = real;
                shown = InDir(dir, fileName);
            }
        } else if (!failed.refused.empty()) {
            return false;
        }
    }
    // The folder that the walk reached outside the source directory, closed on every way out.
    struct Held {
        int fd = -1;
        ~Held()
        {
            if (fd >= 0)
                close(fd);
        }
    } walked;
    if (key.empty()) {
        std::string path = fileName;
        if (fileName[0] != '/') {
            DIRECTORY start;
            xvt_fsys_get_default_dir(&start);
            std::unique_ptr<char[]> p(DirFilePath(&start, fileName));
            if (!p)
                return true;
            path = p.get();
        }
        ReachedFile r;
        if (!ReachFile(AT_FDCWD, "/", path, true, r)) {
            if (r.refused.empty())
                return true;   // none there
            failed = r;
            return false;
        }
        walked.fd = r.folder;
        if (!StatIn(r.folder, r.name, st))
            return true;
        at = HeldName{r.folder, r.name, ""};
        key = r.real;
        shown = path;
    }
    const auto known = read.find(key);
    if (known != read.end()) {
        found = known->second.found ? &known->second : nullptr;
        return true;
    }
    OpeningText& t = read[key];
    // Looked at before it is opened (st), so that no device is opened; a file put in its place
    // between the two is judged again once open.
    const bool plain = S_ISREG(st.st_mode);
    const int fd = plain ? OpenPlainIn(at.folder, at.name) : -1;
    const bool replaced = plain && fd < 0 && (errno == ELOOP || errno == EINVAL);
    bool more = false;
    t.found = fd >= 0 && ReadOpening(fd, t.text, more);
    if (fd >= 0)
        close(fd);
    if (!plain || replaced)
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
    // Written as code of the model is (CodeOfModelText), line by line: a line ends at LF or CR LF,
    // which the generator's own line end replaces, and a Ctrl-Z that ends the text is dropped. A
    // lone CR and a NUL within a line are written as text too, so that neither ends the line early
    // (the compiler takes a lone CR for a line end, and the code after it out of the comment) nor
    // cuts it short and joins the next line to it.
    std::string text = *opening;
    if (!text.empty() && text.back() == 26)
        text.pop_back();
    const char* le = GetCodeGenLineEnd();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (ended && !line.empty() && line.back() == '\r')
            line.pop_back();
        for (size_t cr = 0; (cr = line.find('\r', cr)) != std::string::npos;)
            line.replace(cr, 1, "\\u000D");
        out->Put(CodeOfModelText(line).c_str());
        if (ended)
            out->Put(le);
        start = end + 1;
    }
    return true;
}
