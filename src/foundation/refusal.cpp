/*
 * Keeps one process-wide teller of refused files, plus the reasons shown after a path.
 * TellRefusedFile turns a relative path into a full one. It also replaces a /proc/self/fd/ prefix
 * with the folder that the descriptor's entry links to. Only then is the path handed to the
 * teller, and with no teller installed it does nothing.
 */
#include "foundation/refusal.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/reach.h"

namespace {

RefusedFileTeller gTeller = nullptr;

}  // namespace

const char* const kNotPlainFileReason =
    "it is not a plain file of the data source (a link, a pipe or a device), so it was not opened";
const char* const kFolderReason = "it is a folder, not a plain file of the data source, so it was not opened";
const char* const kEmptyDocumentReason = "it is empty (0 bytes), so it holds no document of this program";

const char* NotPlainFileReason(const char* path)
{
    struct stat st;
    // A null path, or one whose lookup fails, gets the general reason.
    return path != nullptr && StatReached(path, st, false) && S_ISDIR(st.st_mode) ? kFolderReason : kNotPlainFileReason;
}

RefusedFileTeller SetRefusedFileTeller(RefusedFileTeller teller)
{
    const RefusedFileTeller before = gTeller;
    gTeller = teller;
    return before;
}

void TellRefusedFile(const char* path, const char* reason)
{
    if (gTeller == nullptr)
        return;
    // The user is told the full path, whatever directory was current, and a file named through a
    // descriptor of its folder (as Generate Code names its files) by the folder's own path.
    std::string full = path != nullptr ? path : "";
    char cwd[PATH_MAX];
    if (!full.empty() && full[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
        full = std::string(cwd) + "/" + full;
    const std::string byDescriptor = "/proc/self/fd/";
    if (full.compare(0, byDescriptor.size(), byDescriptor) == 0) {
        // For "/proc/self/fd/5/a.txt" slash finds the '/' before "a.txt", so "/proc/self/fd/5" is
        // read as a link. When that link names an absolute folder, it replaces the prefix. With no
        // further slash, the whole path is the entry, and nothing is appended.
        const size_t slash = full.find('/', byDescriptor.size());
        std::string folder;
        if (ReadLinkReached(full.substr(0, slash).c_str(), folder) && !folder.empty() && folder[0] == '/')
            full = folder + (slash == std::string::npos ? "" : full.substr(slash));
    }
    gTeller(full.c_str(), reason != nullptr ? reason : "");
}
