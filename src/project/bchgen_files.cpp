// The generation of one class: the names of its files, each reached in the run's source directory
// (bchgenint.h's SourceFolders), the steps that put each file in place, and the backups made before
// a run.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/config.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "foundation/writers.h"
#include "framework/appl.h"
#include "project/bchfile.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgBch
#define DV_ERR_FILE 6

using namespace bchgen;

namespace bchgen {

std::string InDir(const char* dir, const DVString& name)
{
    if (!dir || !*dir)
        return name.CStr();
    std::string p = dir;
    if (p.back() != '/')
        p += '/';
    return p + name.CStr();
}

}  // namespace bchgen

namespace {

// Why a file step failed, for the user: the file's name and the system's reason.
std::string CannotWrite(const std::string& file, int err)
{
    size_t slash = file.rfind('/');
    std::string why =
        "Cannot write " + QuotedText(file.c_str() + (slash == std::string::npos ? 0 : slash + 1), kShownName);
    if (err != 0) {
        why += ": ";
        why += ReplaceFileFailure(err);
    }
    return why;
}

// The first name the file system of the source directory (open at source) cannot hold, said for the
// user; empty when all fit.
std::string TooLongName(int source, const DVString* names, int count)
{
    long max = fpathconf(source, _PC_NAME_MAX);
    if (max <= 0)
        max = NAME_MAX;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i].CStr();
        if (!name || !*name)
            continue;
        const char* last = strrchr(name, '/');
        size_t len = strlen(last ? last + 1 : name);
        if (len > static_cast<size_t>(max)) {
            char limits[96];
            snprintf(limits, sizeof limits, " is %zu bytes long; a file name may have at most %ld", len, max);
            return "The file name " + QuotedText(last ? last + 1 : name, kShownName) + limits;
        }
    }
    return std::string();
}

// The names of a class's files, each empty when the class has no such file, and whether the
// generator may use them. Every name that generation reads, writes or removes stays in the source
// directory and is a file of its own (a derived name equal to a generated file would overwrite or
// delete it); the names that the class gives hold no control character, and the extensions that
// the configuration gives pass the Source File Extensions dialog's check.
enum { kHeaderName, kBodyName, kHeaderTemp, kBodyTemp, kHeaderBack, kBodyBack, kHeaderClean, kBodyClean, kFileNames };

// What each name is to the class, for the user.
const char* const kFileRoles[kFileNames] = {
    "header", "body", "header's temporary file", "body's temporary file",
    "header's backup", "body's backup", "header's clean copy", "body's clean copy"};

// The configuration file that gives a key of section "CodeGen", for the user, as a sentence begins.
std::string ConfigFileOf(const char* key)
{
    const char* value = nullptr;
    bool user = gUserConfig.GetString("CodeGen", key, value);
    gError.Clear();
    DVApp* app = GetDVApp();
    char* path = app ? (user ? app->GetLocalConfigPath() : app->GetGlobalConfigPath()) : nullptr;
    std::string file = path ? path : (user ? "The user's configuration" : "The global configuration");
    free(path);
    return file;
}

struct ClassFiles {
    DVString names[kFileNames];
    std::string fault;   // why the class cannot be generated, for its box
    bool stops = false;  // and that no class can (a bad configuration)

    explicit ClassFiles(const DVBchClsModel& cls)
    {
        static const char* const kExtKeys[] = {"HeaderFileExtension",      "BodyFileExtension",
                                               "HeaderTempFileExtension",  "BodyTempFileExtension",
                                               "HeaderBackFileExtension",  "BodyBackFileExtension",
                                               "HeaderCleanFileExtension", "BodyCleanFileExtension"};
        for (const char* key : kExtKeys) {
            std::string ext = GetCodeGenString(key).CStr();
            // An empty clean extension means no clean copy; an empty other one makes no name leave
            // the directory either.
            if (!ext.empty() && !IsValidFileExtension(ext)) {
                fault = QuotedText(ConfigFileOf(key)) + " gives " + key + " the value \"" +
                        QuotedText(ext.c_str(), kShownName) +
                        "\", which no file name may end in: an extension does not begin with '.' and holds no "
                        "blank, '/', '\\', ':', \"..\" or control character";
                stops = true;
                return;
            }
        }
        // Every name refused is said, each in a sentence of its own (the box ends the last one).
        const struct {
            const char* field;
            const char* given;
            int first;   // its file; its temporary, backup and clean copy follow two apart
        } given[] = {{"Header File", cls.GetHdrFile(), kHeaderName}, {"Body", cls.GetBodyFile(), kBodyName}};
        for (const auto& g : given) {
            if (std::string why = ControlCharRefusal(g.field, g.given); !why.empty()) {
                Refuse(why);
                continue;
            }
            DVString file = g.first == kHeaderName ? cls.GetHeaderPath() : cls.GetBodyPath();
            if (IsEmpty(file))
                continue;
            names[g.first] = file;
            names[g.first + 2] = g.first == kHeaderName ? cls.GetHeaderTempPath() : cls.GetBodyTempPath();
            names[g.first + 4] = g.first == kHeaderName ? cls.GetHeaderBackPath() : cls.GetBodyBackPath();
            names[g.first + 6] = g.first == kHeaderName ? cls.GetHeaderCleanPath() : cls.GetBodyCleanPath();
            for (int i = g.first; i < kFileNames; i += 2) {
                const char* name = names[i].CStr();
                if (IsEmpty(names[i]) || StaysInSourceDir(name))
                    continue;
                const std::string shown = "Its " + std::string(g.field) + " \"" + QuotedText(g.given, kShownName) + "\"";
                if (name[0] == '/')
                    Refuse(shown + " is an absolute path, which a file name may not be: a class's files lie in its "
                                   "category's source directory");
                else
                    Refuse(shown + " leads out of the source directory through \"..\", which a file name may not "
                                   "hold as a folder");
                for (int j = g.first; j < kFileNames; j += 2)
                    names[j] = "";
                break;
            }
        }
        // Two names that are one file are told once: the names derived from them mostly meet too.
        for (int j = 1; j < kFileNames; ++j)
            for (int i = 0; i < j; ++i)
                if (!IsEmpty(names[j]) && names[i].Compare(names[j]) == 0) {
                    Refuse("Its " + std::string(kFileRoles[i]) + " and its " + kFileRoles[j] + " would both be " +
                           QuotedText(names[j].CStr(), kShownName) + ", and each must be a file of its own");
                    return;
                }
    }

    void Refuse(const std::string& sentence) { fault += (fault.empty() ? "" : ".\n") + sentence; }
};

// Whether a failure leaves nothing that a later file could be written to: the disk or the user's
// quota is full, the file system is read-only or failing.
bool StopsTheRun(int err) { return err == ENOSPC || err == EDQUOT || err == EROFS || err == EIO; }

}  // namespace

namespace bchgen {

std::string ReadWhole(FILE* f)
{
    std::string text;
    if (!f)
        return text;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

}  // namespace bchgen

namespace {

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return QuotedText(path.c_str() + (slash == std::string::npos ? 0 : slash + 1), kShownName);
}

// Whether a plain file stands at the name itself (a link there is no plain file).
bool IsPlainFile(const HeldName& file)
{
    struct stat st;
    return StatIn(file.folder, file.name, st) && S_ISREG(st.st_mode);
}

// The link at the name as it stands now, for the user: where it leads and whose it is.
std::string LinkAt(const HeldName& link)
{
    std::string to;
    struct stat st;
    const bool there = StatIn(link.folder, link.name, st);
    if (!ReadLinkIn(link.folder, link.name, to))
        to.clear();
    return ::LinkShown(to, there ? AccountName(st.st_uid) : std::string());
}

// Why the run does not enter the source directory dir: a link on its way that it does not follow.
std::string PlantedSourceLink(const std::string& dir, const ReachedFile& refused)
{
    return "Error generating code in the source directory " + QuotedText(dir) + ".\n" + RefusedLinkText("It", refused) + ".";
}

// Why a file whose folder ReachFile could not reach (r, errno err) is not written: a refused link,
// a folder on the way that does not exist (Generate Code makes none), else the system's reason.
std::string Unreached(const std::string& path, const ReachedFile& r, int err)
{
    if (!r.refused.empty())
        return RefusedLinkText(BaseName(path), r);
    if (err == ENOENT && !r.missing.empty())
        return "Cannot write " + BaseName(path) + ": its folder " + QuotedText(r.missing) +
               " does not exist, and Generate Code makes no folders";
    return CannotWrite(path, err);
}

// Where the text of a file that generation did not make goes when the user lets generation replace
// it: the file's name and ".orig", or the first of ".orig2" to ".orig100" that nothing in its folder
// has (at names the file through its folder) and that is none of the class's own names (own, beside
// path), so that no later run of Generate Code writes it. Answers that ending; empty when every
// one is taken.
constexpr int kKeptNames = 100;
std::string KeptName(const HeldName& at, const std::string& path, const std::vector<std::string>& own)
{
    for (int i = 1; i <= kKeptNames; ++i) {
        std::string ending = ".orig" + (i == 1 ? std::string() : std::to_string(i));
        struct stat st;
        if (!StatIn(at.folder, at.name + ending, st) && errno == ENOENT &&
            std::find(own.begin(), own.end(), path + ending) == own.end())
            return ending;
    }
    return "";
}

// One generated file through a regeneration. The previous version is read from the file itself
// while the new text is collected in memory; the new text replaces the file in one durable step,
// so the file on disk is whole at every moment and a failure leaves the previous version.
// A temporary without its file, which an earlier program left when a run failed, is the previous
// version: it is read in the file's place and removed once the new file is in place. A file (or
// temporary) that holds none of the class's markers was not made by its generation: the file is
// replaced only when the user says so, its text kept under a name of its own (KeptName), and such a
// temporary is left alone.
struct FileStep {
    std::string path, temp;   // the file and its temporary, as the user reads them
    std::string rel, relTemp;   // and as the class names them, below the source directory
    HeldName at, tempAt;   // the names themselves, in their folders (SourceFolders)
    HeldName written;   // the file that the name leads to, in its folder
    HeldName kept;   // where the text of a file that generation did not make goes when replaced
    std::string keptShown;   // and that name as the user reads it
    struct stat original {};   // and that file, once kept
    bool fromTemp = false;
    bool skipped = false;   // the user kept a file that generation did not make
    FILE* prev = nullptr;
    DVBchOutFile* out = nullptr;
    std::string why;   // the reason of the failed step, for the user
    int err = 0;       // and the system's code
    bool used() const { return !path.empty(); }

    bool Fail(const std::string& file, int code)
    {
        if (why.empty()) {
            why = CannotWrite(file, code);
            err = code;
        }
        return false;
    }

    // own: the paths of every file the class names, which a kept text may not take.
    bool Prepare(const DVBchClsModel& cls, const std::vector<std::string>& own, SourceFolders& folders)
    {
        if (!used())
            return true;
        uint32_t group = static_cast<uint32_t>(cls.GetClsGroupId()), sid = static_cast<uint32_t>(cls.GetClsSessionId()),
                 lid = static_cast<uint32_t>(cls.GetClsLclId());
        // The file that the save writes: the file itself, or the one that the user's own links lead
        // to. A link on the way that another account may have planted is told, and nothing is written.
        std::string real, itself, unused;
        ReachedFile failed;
        if (!folders.Reach(rel, false, at, itself, failed) || !folders.Reach(rel, true, written, real, failed) ||
            !folders.Reach(relTemp, false, tempAt, unused, failed)) {
            err = errno;
            why = Unreached(path, failed, err);
            return false;
        }
        // Only a plain file is read, and never through a link that took the place of one since.
        if (IsPlainFile(written)) {
            if (!(prev = GenOpenPlainRead(written.folder, written.name)))
                return Fail(path, errno);
            if (!HoldsMarkersOf(prev, group, sid, lid)) {
                const std::string ending = KeptName(at, path, own);
                kept = ending.empty() ? HeldName{} : at.With(ending);
                keptShown = path + ending;
                if (kept.Empty()) {
                    const std::string base = BaseName(path);
                    why = "Cannot keep the text of " + base + ": " + base + ".orig to " + base + ".orig" +
                          std::to_string(kKeptNames) + " are all taken";
                    err = EEXIST;
                    return false;
                }
                const std::string clsName = QuotedName(cls.GetShownName().CStr(), kShownName);
                // The question says where the name really leads: through the user's own link as the
                // name, or as a folder on the way.
                struct stat st;
                const bool isLink = StatIn(at.folder, at.name, st) && S_ISLNK(st.st_mode);
                const int answer =
                    real == path
                        ? xvt_dm_post_ask("Replace", "Skip", nullptr,
                                          "%s was not written by Generate Code for class %s: it holds none of the "
                                          "class's markers.\nReplace it with the generated code? Its text is then "
                                          "kept in %s.",
                                          QuotedText(path).c_str(), clsName.c_str(), QuotedText(keptShown).c_str())
                        : xvt_dm_post_ask("Replace", "Skip", nullptr,
                                          "%s %s %s, which was not written by Generate Code for "
                                          "class %s: it holds none of the class's markers.\nReplace its text with "
                                          "the generated code? Its text is then kept in %s.",
                                          QuotedText(path).c_str(), isLink ? "is a symbolic link to" : "leads to",
                                          QuotedText(real).c_str(), clsName.c_str(), QuotedText(keptShown).c_str());
                if (answer != RESP_DEFAULT) {
                    skipped = true;
                    return false;
                }
            }
        } else if (IsPlainFile(tempAt)) {
            // The temporary is the generator's own: a link in its place is left alone.
            FILE* t = GenOpenPlainRead(tempAt.folder, tempAt.name);
            if (!t)
                return Fail(temp, errno);
            if (HoldsMarkersOf(t, group, sid, lid)) {
                prev = t;
                fromTemp = true;
            } else {
                fclose(t);
            }
        }
        out = DVBchOutFile::Create(written.path.c_str());
        return out != nullptr || Fail(path, ENOMEM);
    }

    void ClosePrev()
    {
        if (prev)
            fclose(prev);
        prev = nullptr;
    }

    // Puts the new text in place; false leaves the previous version untouched.
    bool Replace()
    {
        if (out && !kept.Empty() && !Keep()) {
            ClosePrev();
            return false;
        }
        ClosePrev();
        if (!out)
            return true;
        errno = 0;
        bool ok = out->Close();
        int code = errno;
        delete out;
        out = nullptr;
        // The kept copy goes again when the user's file is still in its place (a failure can also
        // come after the new file took it, and then the copy is all there is of the user's text).
        struct stat now;
        if (!ok && !kept.Empty() && StatIn(written.folder, written.name, now) && now.st_dev == original.st_dev &&
            now.st_ino == original.st_ino)
            GenRemove(kept.folder, kept.name);
        return ok || Fail(path, code);
    }

    // Writes the text of the file that generation did not make to its kept name, with the file's
    // permissions. The name is only ever created, never written over.
    bool Keep()
    {
        struct stat& st = original;
        if (fstat(fileno(prev), &st) != 0)
            return Fail(path, errno);
        std::string text = ReadWhole(prev);
        if (ferror(prev))
            return Fail(path, EIO);
        ReplaceFileResult r = CreateWholeFile(kept.path.c_str(), text.data(), text.size(), static_cast<int>(st.st_mode & 0777));
        if (r == ReplaceFileResult::kNoMemory)
            return Fail(kept.path, ENOMEM);
        return r == ReplaceFileResult::kDone || r == ReplaceFileResult::kNotDurable || Fail(kept.path, errno);
    }

    void Drop()
    {
        ClosePrev();
        delete out;
        out = nullptr;
    }

    bool RemoveTemp() { return !fromTemp || GenRemove(tempAt.folder, tempAt.name) || Fail(temp, errno); }
};

void ReportClassFailure(const DVBchClsModel& cls, const std::string& why, bool stops = false)
{
    DV_FAIL_ERRNO(kErrIO);
    gError.Clear();
    // The class as the canvas draws it, whatever its store holds: no name turns another word of
    // the box around.
    std::string text = "Error generating code for class " + QuotedName(cls.GetShownName().CStr(), kShownName) + ".";
    if (!why.empty())
        text += "\n" + why + ".";
    DVBchGenRun::Fail(text, stops);
}

}  // namespace

namespace bchgen {

// Bytes beyond ASCII are the letters of other alphabets (a UTF-8 name such as émile) and stay.
bool IsCppIdentifier(const char* name)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(TextOr(name));
    if (*p >= '0' && *p <= '9')
        return false;
    for (; *p; ++p)
        if (*p < 0x80 && !isalnum(*p) && *p != '_')
            return false;
    return true;
}

bool IsNameWithArguments(const std::string& name)
{
    if (name.find_first_of(";{}\"\\") != std::string::npos || name.find("//") != std::string::npos ||
        name.find("/*") != std::string::npos)
        return false;
    const size_t open = name.find('<'), last = name.find_last_not_of(' ');
    if (open == std::string::npos || last == std::string::npos)
        return false;
    // The names before the arguments: "Stack", "lib::Stack", "::Stack".
    size_t from = name.find_first_not_of(' ');
    if (name.compare(from, 2, "::") == 0)
        from += 2;
    for (;;) {
        const size_t sep = name.find("::", from);
        const size_t to = sep == std::string::npos || sep > open ? open : sep;
        const size_t b = name.find_first_not_of(' ', from), e = name.find_last_not_of(' ', to - 1);
        if (b >= to || e == std::string::npos || e < b || !IsCppIdentifier(name.substr(b, e - b + 1).c_str()))
            return false;
        if (to == open)
            break;
        from = to + 2;
    }
    // The arguments: the bracket that opens them closes at the end. A '<' or '>' inside round or
    // square brackets compares.
    int angles = 0, round = 0;
    for (size_t i = open; i <= last; ++i) {
        const char c = name[i];
        if (c == '(' || c == '[')
            ++round;
        else if ((c == ')' || c == ']') && --round < 0)
            return false;
        else if (round == 0 && c == '<')
            ++angles;
        else if (round == 0 && c == '>' && --angles == 0)
            return i == last;
    }
    return false;
}

}  // namespace bchgen

bool DVBchClsModel::GenerateCodeIn(const char* dir)
{
    if (GetClsAccess() == 2)
        return true;
    DVString n = GetCppName();
    if (IsEmpty(n))
        return true;
    if (DVBchGenRun::Stopped())
        return false;
    // An instantiated class that names its arguments is written where it is used, as a base or a
    // part: it has no files (none could be named so), and only a name that cannot stand there is
    // told.
    if (NamesItsArguments()) {
        if (IsNameWithArguments(NameWhereUsed(this)))
            return true;
        std::string why = kInstantiatedNames;
        why[0] = static_cast<char>(ToUpper(why[0]));
        ReportClassFailure(*this, why);
        return false;
    }
    // A name that is no identifier would give a header no compiler takes: nothing is written.
    if (!IsCppIdentifier(n.CStr())) {
        ReportClassFailure(*this, "A C++ name holds letters, digits and '_' only, and does not begin with a digit");
        return false;
    }
    if (std::string why = UnwritableUse(*this); !why.empty()) {
        ReportClassFailure(*this, why);
        return false;
    }
    ClassFiles files(*this);
    if (!files.fault.empty()) {
        ReportClassFailure(*this, files.fault, files.stops);
        return false;
    }
    const DVString* names = files.names;
    const DVString &hp = names[kHeaderName], &bp = names[kBodyName];

    // The source directory is entered anew at each run, and once: a folder of the user's own that
    // another account swapped for a link since is not followed, and every file of the run goes into
    // the folder that the run entered and judged.
    SourceDir local;
    const SourceDir& source = RunSourceDir(dir, local);
    if (!source.IsOpen()) {
        const std::string shown = dir && *dir ? dir : ".";
        if (source.Failed().refused.empty())
            ReportClassFailure(*this, "Cannot open the source directory " + QuotedText(shown) + ": " + strerror(source.Error()));
        else
            DVBchGenRun::Fail(PlantedSourceLink(shown, source.Failed()), false);
        return false;
    }
    std::string why = TooLongName(source.Fd(), names, kFileNames);
    if (!why.empty()) {
        ReportClassFailure(*this, why);
        return false;
    }
    SourceFolders folders(source);
    ReachedFile refused;
    FileStep hdr, body;
    if (!IsEmpty(hp)) {
        hdr.path = InDir(dir, hp);
        hdr.temp = InDir(dir, names[kHeaderTemp]);
        hdr.rel = hp.CStr();
        hdr.relTemp = names[kHeaderTemp].CStr();
    }
    if (!IsEmpty(bp)) {
        body.path = InDir(dir, bp);
        body.temp = InDir(dir, names[kBodyTemp]);
        body.rel = bp.CStr();
        body.relTemp = names[kBodyTemp].CStr();
    }
    // The opening texts are reached as the files are, and read once a run. One whose way leads
    // through a link that another account may have put there refuses the class's files, named as a
    // file's link is: no file is written without the text the user asked for, unknown to the user.
    std::map<std::string, OpeningText> readHere;
    std::map<std::string, OpeningText>& read = gRun != nullptr ? gRun->openings : readHere;
    const OpeningText* hdrOpening = nullptr;
    const OpeningText* bodyOpening = nullptr;
    const struct {
        bool used;
        const char* key;
        const OpeningText*& text;
    } openings[] = {{hdr.used(), "HeaderCopyrightFile", hdrOpening}, {body.used(), "BodyCopyrightFile", bodyOpening}};
    for (const auto& o : openings) {
        if (!o.used)
            continue;
        const DVString name = GetCodeGenString(o.key);
        ReachedFile planted;
        if (!FindOpeningText(folders, dir, name.CStr(), read, o.text, planted)) {
            ReportClassFailure(*this, RefusedLinkText(BaseName(InDir(dir, name)), planted));
            return false;
        }
    }
    std::vector<std::string> own;
    for (int i = 0; i < kFileNames; ++i)
        if (!IsEmpty(names[i]))
            own.push_back(InDir(dir, names[i]));
    bool ok = hdr.Prepare(*this, own, folders) && body.Prepare(*this, own, folders);
    if (hdr.skipped || body.skipped) {
        // The user kept a file of their own: nothing is written for the class.
        hdr.Drop();
        body.Drop();
        return true;
    }
    if (ok && hdr.out) {
        DVString g = MakeFileLabel(hp.CStr());
        WriteHeaderPrologue(hdr.out, hdr.prev, g.CStr(), hdrOpening ? &hdrOpening->text : nullptr);
        CopyOtherSections(hdr.out, hdr.prev, true, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteClassDecl(hdr.out, hdr.prev, body.prev);
        CopyOtherSections(hdr.out, hdr.prev, false, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        CopyOtherSections(hdr.out, hdr.prev, true, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        if (!body.out)
            WriteClassBody(hdr.out, hdr.prev, body.prev);
        CopyOtherSections(hdr.out, hdr.prev, false, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteHeaderEpilogue(hdr.out, hdr.prev, g.CStr());
    }
    if (ok && body.out) {
        DVString g = MakeFileLabel(bp.CStr());
        WriteBodyPrologue(body.out, body.prev, g.CStr(), bodyOpening ? &bodyOpening->text : nullptr);
        CopyOtherSections(body.out, body.prev, true, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        if (!hdr.out)
            WriteClassDecl(body.out, hdr.prev, body.prev);
        CopyOtherSections(body.out, body.prev, false, "Class_Spec", GetClsSessionId(), GetClsLclId(), n.CStr());
        CopyOtherSections(body.out, body.prev, true, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteClassBody(body.out, hdr.prev, body.prev);
        CopyOtherSections(body.out, body.prev, false, "Class_Body", GetClsSessionId(), GetClsLclId(), n.CStr());
        WriteBodyEpilogue(body.out, body.prev, g.CStr());
    }
    if (ok) {
        PlacedRegions inHdr, inBody;
        AddPlacedRegions(hdr.out, inHdr);
        AddPlacedRegions(body.out, inBody);
        uint32_t sid = static_cast<uint32_t>(GetClsSessionId()), lid = static_cast<uint32_t>(GetClsLclId());
        KeepLostRegions(hdr.out, hdr.prev, hp.CStr(), inHdr, inBody, sid, lid);
        KeepLostRegions(body.out, body.prev, bp.CStr(), inBody, inHdr, sid, lid);
    }
    bool wroteHdr = false, wroteBody = false;
    if (ok) {
        wroteHdr = hdr.out != nullptr;
        wroteBody = body.out != nullptr;
        ok = hdr.Replace();
        // When the header is in place and the body is not, the body keeps its previous version,
        // whose regions the next run reads again.
        ok = body.Replace() && ok;
        if (ok) {
            ok = hdr.RemoveTemp();
            ok = body.RemoveTemp() && ok;
        }
    }
    hdr.Drop();
    body.Drop();
    if (ok && GetCodeGenFlag("GenCleanCode")) {
        // A clean copy whose folder cannot be reached is not written, as one that cannot be saved.
        HeldName clean;
        std::string real;
        if (wroteHdr && folders.Reach(names[kHeaderClean].CStr(), true, clean, real, refused))
            WriteCleanCopy(hdr.written.folder, hdr.written.name, clean.path.c_str());
        if (wroteBody && folders.Reach(names[kBodyClean].CStr(), true, clean, real, refused))
            WriteCleanCopy(body.written.folder, body.written.name, clean.path.c_str());
    }
    if (!ok) {
        const FileStep& failed = hdr.why.empty() ? body : hdr;
        ReportClassFailure(*this, folders.Shown(failed.why), StopsTheRun(failed.err));
        return false;
    }
    return true;
}

namespace {

// Makes the backup anew: whatever stands at its name goes first (a link is removed, never
// followed), then a new file is created where nothing stands. 0, or the system's code and, when
// the old backup stays, why.
int MakeBackup(const HeldName& to, const std::string& text, int mode, std::string& why)
{
    struct stat old;
    if (StatIn(to.folder, to.name, old)) {
        const std::string shown = "The old " + BaseName(to.path) + (S_ISLNK(old.st_mode) ? ", " + LinkAt(to) + "," : "");
        if (S_ISDIR(old.st_mode)) {
            why = shown + " is a folder";
            return EISDIR;
        }
        if (!GenRemove(to.folder, to.name)) {
            const int err = errno;
            why = shown + " cannot be removed: " + strerror(err);
            return err;
        }
    }
    switch (CreateWholeFile(to.path.c_str(), text.data(), text.size(), mode)) {
    case ReplaceFileResult::kDone:
    case ReplaceFileResult::kNotDurable:
        return 0;
    case ReplaceFileResult::kNoMemory:
        return ENOMEM;
    default:
        return errno != 0 ? errno : EIO;
    }
}

}  // namespace

void DVBchClsModel::MakeBackupsIn(const char* dir)
{
    if (NamesItsArguments())
        return;
    // Names that generation refuses are said by generation.
    ClassFiles files(*this);
    if (DVBchGenRun::Stopped() || !files.fault.empty())
        return;
    // A source directory, or a name, whose links cannot be followed (one that another account may
    // have planted on the way) is neither read nor backed up: generation tells it. The backups go
    // into the folder that the run entered and judged.
    SourceDir local;
    const SourceDir& source = RunSourceDir(dir, local);
    if (!source.IsOpen())
        return;
    SourceFolders folders(source);
    ReachedFile refused;
    struct Pair {
        const DVString& file;
        const DVString& back;
    } pairs[2] = {{files.names[kHeaderName], files.names[kHeaderBack]}, {files.names[kBodyName], files.names[kBodyBack]}};
    for (const Pair& p : pairs) {
        if (IsEmpty(p.file))
            continue;
        HeldName written, to;
        std::string real;
        if (!folders.Reach(p.file.CStr(), true, written, real, refused) || !folders.Reach(p.back.CStr(), false, to, real, refused))
            continue;
        // An old backup is replaced only when there is a file to back up.
        if (!IsPlainFile(written))
            continue;
        // A file that generation did not make (the user's own, holding none of the class's markers)
        // is not backed up: generation asks before it replaces it, and keeps its text then under a
        // name that no backup takes; kept, the directory stays as it was.
        std::string text, why;
        int err = 0;
        if (FILE* f = GenOpenPlainRead(written.folder, written.name)) {
            const bool made = HoldsMarkersOf(f, static_cast<uint32_t>(GetClsGroupId()),
                                             static_cast<uint32_t>(GetClsSessionId()), static_cast<uint32_t>(GetClsLclId()));
            struct stat st;
            const int mode = fstat(fileno(f), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0600;
            if (made)
                text = ReadWhole(f);
            err = ferror(f) ? EIO : 0;
            fclose(f);
            if (!made && err == 0)
                continue;
            if (err == 0)
                err = MakeBackup(to, text, mode, why);
        } else {
            err = errno;
        }
        if (err == 0)
            continue;
        errno = err;
        DV_FAIL_ERRNO(kErrIO);
        DV_REPORT(kDebugHigh);
        gError.Clear();
        if (why.empty()) {
            why = ReplaceFileFailure(err);
            why[0] = static_cast<char>(ToUpper(why[0]));   // a sentence of its own
        }
        DVBchGenRun::Fail(
            "Error creating backup file " + QuotedText(p.back.CStr(), kShownName) + ".\n" + folders.Shown(why) + ".",
            StopsTheRun(err));
        if (DVBchGenRun::Stopped())
            return;
    }
}
