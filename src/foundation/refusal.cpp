#include "foundation/refusal.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

RefusedFileTeller gTeller = nullptr;

}  // namespace

const char* const kNotPlainFileReason =
    "it is not a plain file of the data source (a link, a pipe or a device), so it was not opened";
const char* const kFolderReason = "it is a folder, not a plain file of the data source, so it was not opened";
const char* const kEmptyDocumentReason = "it is empty (0 bytes), so it holds no document of this program";
const char* const kPlantedLinkReason =
    "it is a symbolic link that another account may have made in a directory others can write to, "
    "so it was not followed and nothing was saved";

const char* NotPlainFileReason(const char* path)
{
    struct stat st;
    return path != nullptr && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) ? kFolderReason : kNotPlainFileReason;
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
    // The user is told the full path, whatever directory was current.
    std::string full = path != nullptr ? path : "";
    char cwd[PATH_MAX];
    if (!full.empty() && full[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
        full = std::string(cwd) + "/" + full;
    gTeller(full.c_str(), reason != nullptr ? reason : "");
}
