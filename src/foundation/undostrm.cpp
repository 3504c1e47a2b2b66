#include "foundation/undostrm.h"

#include <algorithm>
#include <map>

#include "foundation/error.h"

namespace {

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

void Merge(Ranges& ranges)
{
    std::sort(ranges.begin(), ranges.end());
    Ranges merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges.swap(merged);
}

// What a file holds over the ranges that a journal wrote, as the walk back through its writes
// finds it: the bytes of each merged range, and the file's size.
struct Image {
    Ranges ranges;
    std::vector<std::string> bytes;
    int64_t size = 0;

    std::string* Holding(int64_t at, int64_t& offset)
    {
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (at >= ranges[i].first && at < ranges[i].second) {
                offset = at - ranges[i].first;
                return &bytes[i];
            }
        }
        return nullptr;
    }
};

}  // namespace

void DVWriteJournal::Clear()
{
    steps_.clear();
    bytes_ = 0;
    broken_ = false;
}

void DVWriteJournal::Keep(Step step)
{
    if (broken_)
        return;
    bytes_ += step.before.size() + step.after.size();
    if (bytes_ > kMostBytes) {
        steps_.clear();
        broken_ = true;
        return;
    }
    steps_.push_back(std::move(step));
}

Ranges DVWriteJournal::Written(const DVUndoFileStream* file) const
{
    Ranges ranges;
    for (const Step& s : steps_) {
        if (s.file != file)
            continue;
        if (!s.after.empty())
            ranges.emplace_back(s.at, s.at + static_cast<int64_t>(s.after.size()));
        if (s.sizeBefore != s.sizeAfter)
            ranges.emplace_back(std::min(s.sizeBefore, s.sizeAfter), std::max(s.sizeBefore, s.sizeAfter));
    }
    Merge(ranges);
    return ranges;
}

bool DVWriteJournal::Resized(const DVUndoFileStream* file) const
{
    for (const Step& s : steps_)
        if (s.file == file && s.sizeBefore != s.sizeAfter)
            return true;
    return false;
}

bool DVWriteJournal::StandsAsWritten()
{
    if (broken_ || ErrorPending())
        return false;
    std::map<DVUndoFileStream*, Image> images;
    for (const Step& s : steps_) {
        if (images.count(s.file))
            continue;
        Image& image = images[s.file];
        image.ranges = Written(s.file);
        image.size = s.file->DVFile::GetSize();
        for (const auto& [from, to] : image.ranges) {
            std::string bytes(static_cast<size_t>(to - from), '\0');
            const int64_t held = std::min(to, image.size) - from;
            if (held > 0) {
                s.file->DVFile::SetPosition(static_cast<int32_t>(from), 0);
                s.file->DVFile::ReadBytes(bytes.data(), static_cast<int32_t>(held));
            }
            image.bytes.push_back(std::move(bytes));
        }
        if (ErrorPending())
            return false;
    }
    // Back through the writes, last first: each finds what it wrote, and leaves what it replaced.
    for (auto s = steps_.rbegin(); s != steps_.rend(); ++s) {
        Image& image = images[s->file];
        if (image.size != s->sizeAfter)
            return false;
        int64_t offset = 0;
        if (!s->after.empty()) {
            std::string* bytes = image.Holding(s->at, offset);
            if (bytes == nullptr || bytes->compare(static_cast<size_t>(offset), s->after.size(), s->after) != 0)
                return false;
        }
        const int64_t from = s->after.empty() ? s->sizeAfter : s->at;
        if (!s->before.empty()) {
            std::string* bytes = image.Holding(from, offset);
            if (bytes == nullptr)
                return false;
            bytes->replace(static_cast<size_t>(offset), s->before.size(), s->before);
        }
        image.size = s->sizeBefore;
    }
    return true;
}

bool DVWriteJournal::Undo()
{
    if (broken_ || ErrorPending())
        return false;
    while (!steps_.empty() && !ErrorPending()) {
        const Step& s = steps_.back();
        const int64_t from = s.after.empty() ? s.sizeAfter : s.at;
        if (!s.before.empty()) {
            s.file->DVFile::SetPosition(static_cast<int32_t>(from), 0);
            s.file->DVFile::WriteBytes(s.before.data(), static_cast<int32_t>(s.before.size()));
        }
        if (!ErrorPending() && s.sizeBefore < s.sizeAfter)
            s.file->DVFile::SetSize(static_cast<int32_t>(s.sizeBefore));
        if (!ErrorPending())
            steps_.pop_back();
    }
    if (ErrorPending())
        return false;
    Clear();
    return true;
}

bool DVUndoFileStream::ReadReplaced(int64_t at, int64_t n, int64_t size, std::string& bytes)
{
    const int64_t held = std::min(at + n, size) - at;
    bytes.assign(static_cast<size_t>(held > 0 ? held : 0), '\0');
    if (held > 0) {
        DVFile::SetPosition(static_cast<int32_t>(at), 0);
        DVFile::ReadBytes(bytes.data(), static_cast<int32_t>(held));
        DVFile::SetPosition(static_cast<int32_t>(at), 0);
    }
    if (!ErrorPending())
        return true;
    // The write goes on as it would without a journal; the journal is not whole any more.
    gError.Clear();
    DVFile::SetPosition(static_cast<int32_t>(at), 0);
    journal_->Break();
    return false;
}

int32_t DVUndoFileStream::WriteBytes(const void* buffer, int32_t n)
{
    if (journal_ == nullptr || journal_->Broken() || ErrorPending() || n <= 0)
        return DVFileStream::WriteBytes(buffer, n);
    const int64_t at = DVFile::GetPosition();
    const int64_t size = DVFile::GetSize();
    DVWriteJournal::Step step{this, at, {}, {}, size, size};
    if (ErrorPending()) {
        gError.Clear();
        journal_->Break();
        return DVFileStream::WriteBytes(buffer, n);
    }
    if (!ReadReplaced(at, n, size, step.before))
        return DVFileStream::WriteBytes(buffer, n);
    const int32_t put = DVFileStream::WriteBytes(buffer, n);
    if (ErrorPending()) {
        journal_->Break();   // what the failed write left is not known
        return put;
    }
    step.after.assign(static_cast<const char*>(buffer), static_cast<size_t>(n));
    step.sizeAfter = std::max(size, at + n);
    journal_->Keep(std::move(step));
    return put;
}

void DVUndoFileStream::SetSize(int32_t size)
{
    if (journal_ == nullptr || journal_->Broken() || ErrorPending()) {
        DVFileStream::SetSize(size);
        return;
    }
    const int64_t before = DVFile::GetSize();
    if (ErrorPending()) {
        gError.Clear();
        journal_->Break();
        DVFileStream::SetSize(size);
        return;
    }
    DVWriteJournal::Step step{this, size, {}, {}, before, size};
    const int32_t position = DVFile::GetPosition();
    if (size < before && !ReadReplaced(size, before - size, before, step.before)) {
        DVFile::SetPosition(position, 0);
        DVFileStream::SetSize(size);
        return;
    }
    DVFile::SetPosition(position, 0);
    DVFileStream::SetSize(size);
    if (ErrorPending()) {
        journal_->Break();
        return;
    }
    if (size != before)
        journal_->Keep(std::move(step));
}
