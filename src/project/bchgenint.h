// What the files of the code generator share: the helpers that more than one of them uses, each
// defined once beside the code it serves most, the folders of a class's files, and what a run of
// Generate Code gathers. The writers of a class's header and body are bchgen.cpp; its protected
// regions and markers bchgen_region.cpp; its files in the source directory, their steps and backups,
// and the generation of one class bchgen_files.cpp; the opening text bchgen_open.cpp; the run over
// the classes bchgen_run.cpp.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/dvstring.h"
#include "foundation/utility.h"
#include "foundation/walk.h"

class DVBchClsModel;
class DVBchOutFile;

namespace bchgen {

// ---- the writers (bchgen.cpp)
constexpr int kLineBuffer = 1024;
const char kStars[] = "******************************************************************************";  // 78

const char* TextOr(const char* t);
bool IsEmpty(const DVString& s);
bool LooksLikeMarker(const std::string& line);
// Code that the model holds as written (a type, arguments, a default, a user implementation), and
// the opening text: each character of it that draws nothing, but the blank, the tab and the line
// ends, written as text ("\u202E", Utf8Escaped), and a line of it that the reader would take for a
// region marker with a blank in front of it.
std::string CodeOfModelText(const std::string& text);

// A constructor's Return Class (type) as its declaration gives it. A constructor has no return
// type, but a constructor template's head is typed there as every member template's is
// ("template <class It>", SplitTemplateHead), and explicit after it or alone ("explicit",
// "explicit(cond)"), which only the declaration in the class holds. Anything else there is none of
// a constructor's (a return type typed before Constructor was ticked) and is left out, as it
// always was: written, it would make the header one that no compiler takes.
void SplitConstructorHead(const std::string& type, std::string& head, std::string& specifier);

// The class as code names it where it is used, as a base or the type of a part: an instantiated
// class whose name gives its arguments (NamesItsArguments) by that name as drawn, on one line
// ("Stack<int>", "Map<int, Text>"); a class template by its C++ name with the names of its own
// parameters as arguments ("Stack<T>" from the Parameters "class T = int"), those of the class that
// an imported one stands for; any other class by its C++ name. Empty for none.
std::string NameWhereUsed(DVBchClsModel* cls);
// Why the class cannot be written for a base or a part of it whose name cannot stand in code (an
// instantiated class named otherwise than IsNameWithArguments allows), as a sentence of the run's
// box without its full stop; empty when none.
std::string UnwritableUse(DVBchClsModel& cls);
// What an instantiated class that names its arguments is, for the boxes that refuse its name.
constexpr const char kInstantiatedNames[] =
    "an instantiated class is written by its name where it is used, and its name must be a C++ name followed by its "
    "arguments in angle brackets (Stack<int>)";

// ---- protected regions and their markers (bchgen_region.cpp)
void WriteRetained(DVBchOutFile* out, FILE* own, FILE* other, const char* name, int32_t id1, int32_t id2,
                   const char* label);
bool HoldsMarkersOf(FILE* f, uint32_t group, uint32_t sid, uint32_t lid);

using RegionKey = std::tuple<std::string, uint32_t, uint32_t>;
// The retained regions of the new files with the text placed in each.
using PlacedRegions = std::map<RegionKey, std::vector<std::string>>;

void AddPlacedRegions(const DVBchOutFile* out, PlacedRegions& placed);
void KeepLostRegions(DVBchOutFile* out, FILE* prev, const char* fileName, const PlacedRegions& own,
                     const PlacedRegions& other, uint32_t sid, uint32_t lid);

// ---- a class's files in the source directory (bchgen_files.cpp)
// A name as a box of the run quotes it: several may stand in one box.
constexpr size_t kShownName = 60;

std::string InDir(const char* dir, const DVString& name);
// Whether a class's C++ name can stand in C++ code: letters, digits and '_', no digit first.
bool IsCppIdentifier(const char* name);
// Whether the name of an instantiated class that gives its arguments can stand in code as it is
// drawn: C++ names joined by "::", then its arguments in angle brackets that close at its end, and
// nothing in it that ends the declaration, a block or the line (';', '{', '}', '"', '\\', a
// comment), so that the line it is written on stays the line that the generator writes.
bool IsNameWithArguments(const std::string& name);
std::string ReadWhole(FILE* f);

// The source directory of a run, entered once from the root, one name at a time, through no folder
// link that another account may have planted (ReachFile), and held open: the run judges that open
// folder (DVBchGenRun::JudgeSourceDir) and makes every file, temporary and backup in it, so that a
// folder that another account swaps in under its name after the judgement receives nothing.
class SourceDir {
public:
    SourceDir() = default;
    SourceDir(const SourceDir&) = delete;
    SourceDir& operator=(const SourceDir&) = delete;
    ~SourceDir()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    // Opens the source directory dir (the current directory when empty). False when it cannot be
    // opened; Failed() then tells why (ReachFile), Error() the system's code.
    bool Open(const char* dir);
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Real() const { return real_; }
    const ReachedFile& Failed() const { return failed_; }
    int Error() const { return err_; }

private:
    int fd_ = -1;
    std::string real_;
    ReachedFile failed_;
    int err_ = 0;
};

// The source directory dir as the run in progress holds it, opened at its first use in the run
// (outside a run, into local, for the caller's one use).
SourceDir& RunSourceDir(const char* dir, SourceDir& local);

// A file of a class as it is reached: a descriptor of its folder (held by the SourceFolders that
// reached it), its name there, and the two as one name that leads through the descriptor
// ("/proc/self/fd/N/name"), by which the saves write it in that folder.
struct HeldName {
    int folder = -1;
    std::string name;
    std::string path;
    bool Empty() const { return name.empty(); }
    HeldName With(const std::string& ending) const { return HeldName{folder, name + ending, path + ending}; }
};

// The folders of one class's files, each reached from the run's source directory one name at a
// time, through no folder link that another account may have planted (ReachFile): anywhere on the
// way, such a link in a team's folder could turn the files onto a folder of the user's own. Each
// file is then read, written and removed through a descriptor of its folder, so that every later
// step of it (reading the previous version, the save's temporary file and rename, a backup, a kept
// copy) happens in the folder that was reached, whatever another account renames or links into the
// path meanwhile.
class SourceFolders {
public:
    explicit SourceFolders(const SourceDir& source) : source_(source)
    {
        held_.push_back(Held{Prefix(source.Fd()), source.Real(), -1});
    }
    SourceFolders(const SourceFolders&) = delete;
    SourceFolders& operator=(const SourceFolders&) = delete;
    ~SourceFolders()
    {
        for (const Held& h : held_)
            if (h.fd >= 0)
                close(h.fd);
    }

    // A file of the class (name, below the source directory) as it is read and written (at), and
    // its path with every link resolved (real); with followLast the file that the name's own links
    // lead to, else the name itself. False when its folder cannot be reached; failed then tells why
    // (ReachFile), errno too.
    bool Reach(const std::string& name, bool followLast, HeldName& at, std::string& real, ReachedFile& failed)
    {
        ReachedFile& r = failed;
        if (!ReachFile(source_.Fd(), source_.Real(), name, followLast, r))
            return false;
        const std::string folderReal =
            r.name == "." ? r.real : r.real.size() == r.name.size() + 1 ? "/" : r.real.substr(0, r.real.size() - r.name.size() - 1);
        held_.push_back(Held{Prefix(r.folder), folderReal, r.folder});
        at = HeldName{r.folder, r.name, held_.back().prefix + "/" + r.name};
        real = r.real;
        return true;
    }

    // A text for the user with the descriptors' names of the folders replaced by their paths.
    std::string Shown(std::string text) const
    {
        for (const Held& h : held_)
            for (size_t at = 0; (at = text.find(h.prefix + "/", at)) != std::string::npos; at += h.real.size())
                text.replace(at, h.prefix.size(), h.real);
        return text;
    }

private:
    struct Held {
        std::string prefix, real;
        int fd;   // -1: the source directory's, which the run holds
    };
    static std::string Prefix(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
    const SourceDir& source_;
    std::vector<Held> held_;
};

// ---- a run of Generate Code (bchgen_run.cpp)
// What a run of Generate Code gathers over its classes: the failures and remarks for its box, the
// opening texts it read, and the user's answers about source directories, by category.
struct OpeningText {
    bool found = false;   // a file whose text goes into the generated files
    std::string text;
};
struct RunState {
    std::vector<std::string> failures;
    std::vector<std::string> remarks;
    bool stopped = false;
    std::map<std::string, OpeningText> openings;
    std::map<int32_t, bool> sources;   // whether code may go into a category's source directory
    std::map<std::string, std::unique_ptr<SourceDir>> sourceDirs;   // by the directory's name
};

extern RunState* gRun;

// ---- the opening text (bchgen_open.cpp)
bool FindOpeningText(SourceFolders& folders, const char* dir, const char* fileName, std::map<std::string, OpeningText>& read,
                     const OpeningText*& found, ReachedFile& failed);

}  // namespace bchgen
