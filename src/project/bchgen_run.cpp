// A run of Generate Code over its classes: the failures and remarks gathered for its one box, the
// source directories that it holds open, and its judgements of them, by category.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/console.h"
#include "foundation/reach.h"
#include "framework/appl.h"
#include "project/bchgenint.h"
#include "project/bchmodel.h"

using namespace bchgen;

namespace bchgen {

// The state of the run under way, shared by every DVBchGenRun made while it lasts; null when no
// run is under way.
RunState* gRun = nullptr;

}  // namespace bchgen

namespace {

// Failures listed in the box of a run; the console has them all.
constexpr size_t kListedFailures = 10;

}  // namespace

DVBchGenRun::DVBchGenRun() : outer_(gRun == nullptr)
{
    // Only the outermost DVBchGenRun, made while gRun is null, creates the state; a nested one
    // leaves it alone, so whatever is told inside the nested one lands in the outer run's one box.
    if (outer_)
        gRun = new RunState;
}

DVBchGenRun::~DVBchGenRun()
{
    if (!outer_)
        return;
    // The state is taken out and gRun cleared before any box is posted, so a Fail or Tell made
    // from here on posts its own box.
    RunState run = std::move(*gRun);
    delete gRun;
    gRun = nullptr;
    std::string remarks;
    // Remarks are parted by blank lines, and the first one gets the gap too when failures precede
    // it: with remarks A and B and no failure the note is "A\n\nB", and with one failure F the box
    // reads F, then the stop text, then "\n\nA\n\nB".
    for (const std::string& r : run.remarks)
        remarks += (remarks.empty() && run.failures.empty() ? "" : "\n\n") + r;
    if (run.failures.empty()) {
        // The files were written: the remarks are notes.
        if (!remarks.empty())
            xvt_dm_post_note("%s", remarks.c_str());
        return;
    }
    const std::string stopped = run.stopped ? "\n\nGenerate Code stopped here: the classes after it were not generated." : "";
    if (run.failures.size() == 1) {
        xvt_dm_post_error("%s%s%s", run.failures[0].c_str(), stopped.c_str(), remarks.c_str());
        return;
    }
    std::string text = "Generate Code failed " + std::to_string(run.failures.size()) + " times:";
    // The box lists at most kListedFailures: with 13 failures it shows 10 and "... and 3 more",
    // and the console, brought up, gets all 13.
    for (size_t i = 0; i < run.failures.size() && i < kListedFailures; ++i)
        text += "\n\n" + run.failures[i];
    if (run.failures.size() > kListedFailures) {
        text += "\n\n... and " + std::to_string(run.failures.size() - kListedFailures) + " more (the console lists them all).";
        if (DVApp* app = GetDVApp())
            app->ShowConsole();
        for (const std::string& f : run.failures)
            ConsolePutLine(("Generate Code: " + f).c_str());
    }
    xvt_dm_post_error("%s%s%s", text.c_str(), stopped.c_str(), remarks.c_str());
}

bool DVBchGenRun::Stopped() { return gRun != nullptr && gRun->stopped; }

void DVBchGenRun::Fail(const std::string& text, bool stops)
{
    if (gRun == nullptr) {
        xvt_dm_post_error("%s", text.c_str());
        return;
    }
    // After a failure that stopped the run, later ones are not gathered, so the box ends with the
    // one that stopped it.
    if (gRun->stopped)
        return;
    // A failure text already gathered is not added again; the same holds for remarks in Tell.
    if (std::find(gRun->failures.begin(), gRun->failures.end(), text) == gRun->failures.end())
        gRun->failures.push_back(text);
    gRun->stopped = stops;
}

void DVBchGenRun::Tell(const std::string& text)
{
    if (gRun == nullptr) {
        xvt_dm_post_note("%s", text.c_str());
        return;
    }
    if (std::find(gRun->remarks.begin(), gRun->remarks.end(), text) == gRun->remarks.end())
        gRun->remarks.push_back(text);
}

bool DVBchGenRun::Answered(int32_t group, bool& go)
{
    if (gRun == nullptr)
        return false;
    // Answers are kept per group for the whole run; without one, go is left as it was.
    const auto it = gRun->sources.find(group);
    if (it == gRun->sources.end())
        return false;
    go = it->second;
    return true;
}

void DVBchGenRun::Answer(int32_t group, bool go)
{
    if (gRun != nullptr)
        gRun->sources[group] = go;
}

bool DVBchGenRun::JudgeSourceDir(const char* dir, uint32_t& owner, bool& othersWrite)
{
    SourceDir local;
    // In a run the directory held by the run is judged; outside one, local is opened here.
    const SourceDir& source = RunSourceDir(dir, local);
    struct stat st;
    if (!source.IsOpen() || fstat(source.Fd(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    owner = st.st_uid;
    othersWrite = OthersMayWrite(source.Fd());
    return true;
}

namespace bchgen {

bool SourceDir::Open(const char* dir)
{
    char cwd[PATH_MAX];
    const std::string path = dir && *dir ? dir : ".";
    // A relative path is reached from the working directory, or from "." when getcwd fails; a null
    // or empty dir stands for ".".
    const std::string from = path[0] == '/' ? "/" : getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    ReachedFile r;
    if (!ReachFile(AT_FDCWD, from, path, true, r)) {
        err_ = errno;
        failed_ = r;
        return false;
    }
    // When the walk ends at "." the reached folder is the directory itself; otherwise it is opened
    // within that folder, which is then closed.
    fd_ = r.name == "." ? r.folder : FolderIn(r.folder, r.name);
    err_ = errno;
    if (fd_ != r.folder)
        close(r.folder);
    real_ = r.real;
    return fd_ >= 0;
}

SourceDir& RunSourceDir(const char* dir, SourceDir& local)
{
    if (gRun == nullptr) {
        if (!local.IsOpen())
            local.Open(dir);
        return local;
    }
    // One SourceDir per dir text, opened at its first request; a failed open is kept and not tried
    // again in the run.
    std::unique_ptr<SourceDir>& held = gRun->sourceDirs[dir != nullptr ? dir : ""];
    if (held == nullptr) {
        held = std::make_unique<SourceDir>();
        held->Open(dir);
    }
    return *held;
}

}  // namespace bchgen
