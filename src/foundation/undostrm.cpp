#include "foundation/undostrm.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include "foundation/error.h"
#include "foundation/memstrm.h"

namespace {

// Gives v room for exactly room elements, more or fewer than it has.
template <class T> void Refit(std::vector<T>& v, size_t room)
{
    if (room == v.capacity())
        return;
    if (room > v.capacity()) {
        v.reserve(room);
        return;
    }
    std::vector<T> fitted;
    fitted.reserve(room);
    fitted.insert(fitted.end(), v.begin(), v.end());
    v.swap(fitted);
}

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

}  // namespace

// What a file holds over the ranges that a journal wrote (and over the pieces that it freed), as
// the walk back through its writes finds it: the bytes of each merged range, and the file's size.
struct DVWriteJournal::Image {
    Ranges ranges;
    std::vector<std::string> bytes;
    int64_t size = 0;

    // The bytes of the range that holds [at, at + n), and where they begin in it; null when no
    // range holds all of them.
    std::string* Holding(int64_t at, int64_t n, int64_t& offset)
    {
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (at >= ranges[i].first && at + n <= ranges[i].second) {
                offset = at - ranges[i].first;
                return &bytes[i];
            }
        }
        return nullptr;
    }
    bool Holds(int64_t at, const char* what, int64_t n)
    {
        int64_t offset = 0;
        const std::string* b = Holding(at, n, offset);
        return b != nullptr && (n == 0 || memcmp(b->data() + offset, what, static_cast<size_t>(n)) == 0);
    }
    bool Put(int64_t at, const char* what, int64_t n)
    {
        if (n == 0)
            return true;
        int64_t offset = 0;
        std::string* b = Holding(at, n, offset);
        if (b == nullptr)
            return false;
        b->replace(static_cast<size_t>(offset), static_cast<size_t>(n), what, static_cast<size_t>(n));
        return true;
    }
};

// A file's bytes as they stand, or as a put-back would leave them (the image over them, and its
// size), read through a few pages kept in memory: a free list's links lie in few batches.
struct DVWriteJournal::View {
    static constexpr int64_t kPage = 64 * 1024;
    static constexpr size_t kMostPages = 64;
    using Pages = std::map<int64_t, std::string>;   // of the file as it stands

    DVUndoFileStream* file;
    const Image* image;   // null: the file as it stands
    Pages& pages;
    int64_t fileSize;
    int64_t size;

    View(DVUndoFileStream* f, const Image* restored, Pages& kept)
        : file(f), image(restored), pages(kept), fileSize(f->DVFile::GetSize())
    {
        size = image != nullptr ? image->size : fileSize;
    }
    // False beyond the view's end, or with a code pending when the file fails.
    bool Read(int64_t at, int64_t n, char* out)
    {
        if (at < 0 || n < 0 || at + n > size)
            return false;
        for (int64_t done = 0; done < n;) {
            const int64_t page = (at + done) / kPage * kPage;
            auto it = pages.find(page);
            if (it == pages.end()) {
                if (pages.size() >= kMostPages)
                    pages.clear();
                std::string bytes(static_cast<size_t>(kPage), '\0');
                const int64_t held = std::min(fileSize, page + kPage) - page;
                if (held > 0) {
                    file->DVFile::SetPosition(static_cast<int32_t>(page), 0);
                    file->DVFile::ReadBytes(bytes.data(), static_cast<int32_t>(held));
                    if (ErrorPending())
                        return false;
                }
                it = pages.emplace(page, std::move(bytes)).first;
            }
            const int64_t from = at + done - page;
            const int64_t take = std::min(n - done, kPage - from);
            memcpy(out + done, it->second.data() + from, static_cast<size_t>(take));
            done += take;
        }
        if (image == nullptr)
            return true;
        for (size_t i = 0; i < image->ranges.size(); ++i) {
            const int64_t from = std::max(at, image->ranges[i].first);
            const int64_t to = std::min(at + n, image->ranges[i].second);
            if (from < to)
                memcpy(out + (from - at), image->bytes[i].data() + (from - image->ranges[i].first),
                       static_cast<size_t>(to - from));
        }
        return true;
    }
    bool Long(int64_t at, int32_t& value)
    {
        char coded[16];
        const int32_t width = file->IntWidth();
        if (!Read(at, width, coded))
            return false;
        DVFixedMemStream decoder(coded, width);
        decoder.SetASCII(file->IsASCII());
        decoder.SetSize(width);
        decoder.Read(value);
        if (!ErrorPending())
            return true;
        gError.Clear();   // no long: a list that leads astray
        return false;
    }
    // The pieces of the list whose head long lies at head, in its order; false when it leads out of
    // the view or goes round.
    bool List(int64_t head, int32_t pieceSize, std::set<int32_t>& pieces)
    {
        pieces.clear();
        int32_t at = 0;
        if (!Long(head, at))
            return false;
        const int64_t most = pieceSize > 0 ? size / pieceSize + 1 : 0;
        while (at != 0) {
            if (at < 0 || at + static_cast<int64_t>(pieceSize) > size ||
                static_cast<int64_t>(pieces.size()) >= most || !pieces.insert(at).second || !Long(at, at))
                return false;
        }
        return true;
    }
};

void DVWriteJournal::Clear()
{
    std::vector<DVUndoFileStream*>().swap(files_);
    std::vector<Step>().swap(steps_);
    std::vector<char>().swap(bytes_);
    broken_ = false;
}

void DVWriteJournal::Break()
{
    std::vector<Step>().swap(steps_);
    std::vector<char>().swap(bytes_);
    broken_ = true;
}

size_t DVWriteJournal::Held() const
{
    return files_.capacity() * sizeof(DVUndoFileStream*) + steps_.capacity() * sizeof(Step) + bytes_.capacity();
}

int32_t DVWriteJournal::FileNumber(const DVUndoFileStream* file)
{
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i] == file)
            return static_cast<int32_t>(i);
    if (files_.size() > UINT8_MAX)
        return -1;
    files_.push_back(const_cast<DVUndoFileStream*>(file));
    return static_cast<int32_t>(files_.size() - 1);
}

void DVWriteJournal::Keep(const DVUndoFileStream* file, Step step, const char* from, size_t n, const char* more,
                          size_t m)
{
    if (broken_)
        return;
    const int32_t number = FileNumber(file);
    const size_t bytes = bytes_.size() + n + m;
    if (number < 0 || bytes > UINT32_MAX) {
        Break();
        return;
    }
    // The containers grow by half again as much as they hold; near the bound each takes what it
    // needs and half of what is left. What they would hold is counted before they grow, never after.
    const size_t total = kMostBytes - std::min(kMostBytes, files_.capacity() * sizeof(DVUndoFileStream*));
    size_t stepRoom = steps_.capacity(), byteRoom = bytes_.capacity();
    if (steps_.size() == stepRoom)
        stepRoom = std::max<size_t>(64, stepRoom + stepRoom / 2);
    if (bytes > byteRoom)
        byteRoom = std::max<size_t>({4096, bytes, byteRoom + byteRoom / 2});
    if (stepRoom * sizeof(Step) + byteRoom > total) {
        const size_t needed = (steps_.size() + 1) * sizeof(Step) + bytes;
        if (needed > total) {
            Break();
            return;
        }
        const size_t left = (total - needed) / 2;
        stepRoom = steps_.size() + 1 + left / sizeof(Step);
        byteRoom = bytes + left;
    }
    Refit(steps_, stepRoom);
    Refit(bytes_, byteRoom);
    if (Held() > kMostBytes) {
        Break();
        return;
    }
    step.file = static_cast<uint8_t>(number);
    step.bytes = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), from, from + n);
    if (m > 0)
        bytes_.insert(bytes_.end(), more, more + m);
    steps_.push_back(step);
}

int32_t DVWriteJournal::SizeAfter(const Step& s) const
{
    switch (s.kind) {
    case kWrite:
        return std::max(s.before, s.at + s.n);
    case kSize:
        return s.at;
    default:
        return 0;
    }
}

Ranges DVWriteJournal::Written(const DVUndoFileStream* file) const
{
    Ranges ranges;
    for (const Step& s : steps_) {
        if (files_[s.file] != file || (s.kind != kWrite && s.kind != kSize))
            continue;
        if (s.kind == kWrite)
            ranges.emplace_back(s.at, static_cast<int64_t>(s.at) + s.n);
        const int32_t after = SizeAfter(s);
        if (s.before != after)
            ranges.emplace_back(std::min(s.before, after), std::max(s.before, after));
    }
    Merge(ranges);
    return ranges;
}

bool DVWriteJournal::Resized(const DVUndoFileStream* file) const
{
    for (const Step& s : steps_)
        if (files_[s.file] == file && (s.kind == kWrite || s.kind == kSize) && s.before != SizeAfter(s))
            return true;
    return false;
}

bool DVWriteJournal::MayPutBack()
{
    if (broken_ || ErrorPending())
        return false;
    // Each file's image over what the journal wrote and the pieces that it freed, as it stands.
    std::vector<Image> images(files_.size());
    for (size_t i = 0; i < files_.size(); ++i) {
        DVUndoFileStream* file = files_[i];
        Image& image = images[i];
        image.ranges = Written(file);
        for (const Step& s : steps_)
            if (s.kind == kFreed && s.file == i)
                image.ranges.emplace_back(s.at, static_cast<int64_t>(s.at) + s.n);
        Merge(image.ranges);
        image.size = file->DVFile::GetSize();
        for (const auto& [from, to] : image.ranges) {
            std::string bytes(static_cast<size_t>(to - from), '\0');
            const int64_t held = std::min(to, image.size) - from;
            if (held > 0) {
                file->DVFile::SetPosition(static_cast<int32_t>(from), 0);
                file->DVFile::ReadBytes(bytes.data(), static_cast<int32_t>(held));
            }
            image.bytes.push_back(std::move(bytes));
        }
        if (ErrorPending())
            return false;
    }
    // Back through the steps, last first: each write finds what it wrote and leaves what it
    // replaced, and each piece freed holds what it held when it was freed.
    for (auto s = steps_.rbegin(); s != steps_.rend(); ++s) {
        Image& image = images[s->file];
        const char* bytes = BytesOf(*s);
        switch (s->kind) {
        case kWrite:
            if (image.size != SizeAfter(*s) || !image.Holds(s->at, bytes + s->count, s->n) ||
                !image.Put(s->at, bytes, s->count))
                return false;
            image.size = s->before;
            break;
        case kSize:
            if (image.size != s->at || !image.Put(s->at, bytes, s->n))
                return false;
            image.size = s->before;
            break;
        case kFreed:
            if (static_cast<int64_t>(s->at) + s->n > image.size || !image.Holds(s->at, bytes, s->n))
                return false;
            break;
        case kTaken:
        case kAdded:
            break;
        }
    }
    return ListsHold(images);
}

// Every free list that the journal changed holds, put back, exactly what is free then: what it
// holds now, but the pieces that the session freed and that its records name again, and with the
// pieces that it took off the list, which nobody else names; of what it appended, which the
// put-back cuts off, nobody else holds anything.
bool DVWriteJournal::ListsHold(std::vector<Image>& images)
{
    struct Piece {
        Kind first, last;
        bool added = false;
    };
    struct List {
        int32_t size = 0;
        std::map<int32_t, Piece> pieces;
    };
    std::map<std::pair<uint8_t, int32_t>, List> lists;   // by file and head
    for (const Step& s : steps_) {
        if (s.kind != kTaken && s.kind != kFreed && s.kind != kAdded)
            continue;
        List& list = lists[{s.file, s.before}];
        list.size = s.n;
        if (s.kind == kAdded) {
            for (int64_t k = 0; k < s.count; ++k) {
                const int64_t at = s.at + k * s.n;
                if (at > INT32_MAX)
                    return false;
                Piece& p = list.pieces[static_cast<int32_t>(at)];
                p = Piece{kFreed, kFreed, true};
            }
            continue;
        }
        auto [it, fresh] = list.pieces.try_emplace(s.at, Piece{s.kind, s.kind});
        it->second.last = s.kind;
    }
    for (auto& [key, list] : lists) {
        const auto& [file, head] = key;
        std::set<int32_t> now, restored;
        View::Pages pages;
        View current(files_[file], nullptr, pages);
        View putBack(files_[file], &images[file], pages);
        if (!current.List(head, list.size, now) || !putBack.List(head, list.size, restored))
            return false;
        std::set<int32_t> expected;
        for (const auto& [at, p] : list.pieces) {
            const bool held = p.last == kTaken;   // the session's own at its end
            const bool free = now.count(at) != 0;
            if (held && free)
                return false;
            // A piece that the session freed, appended or left free, taken since by another.
            if (!held && !free && (p.added || p.first == kFreed))
                return false;
            if (p.added && at < putBack.size)
                return false;
            if (!p.added && p.first == kTaken && held)
                expected.insert(at);
        }
        for (int32_t at : now) {
            const auto p = list.pieces.find(at);
            const bool namedAgain = p != list.pieces.end() && !p->second.added && p->second.first == kFreed;
            if (!namedAgain && at < putBack.size)
                expected.insert(at);
        }
        if (restored != expected)
            return false;
    }
    return true;
}

bool DVWriteJournal::Undo()
{
    if (broken_ || ErrorPending())
        return false;
    while (!steps_.empty() && !ErrorPending()) {
        const Step& s = steps_.back();
        DVUndoFileStream* file = files_[s.file];
        const int32_t put = s.kind == kWrite ? s.count : s.kind == kSize ? s.n : 0;
        if (put > 0) {
            file->DVFile::SetPosition(s.at, 0);
            file->DVFile::WriteBytes(BytesOf(s), put);
        }
        if (!ErrorPending() && (s.kind == kWrite || s.kind == kSize) && s.before < SizeAfter(s))
            file->DVFile::SetSize(s.before);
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
    if (!Keeping() || ErrorPending() || n <= 0)
        return DVFileStream::WriteBytes(buffer, n);
    const int64_t at = DVFile::GetPosition();
    const int64_t size = DVFile::GetSize();
    if (ErrorPending()) {
        gError.Clear();
        journal_->Break();
        return DVFileStream::WriteBytes(buffer, n);
    }
    std::string replaced;
    if (!ReadReplaced(at, n, size, replaced))
        return DVFileStream::WriteBytes(buffer, n);
    const int32_t put = DVFileStream::WriteBytes(buffer, n);
    if (ErrorPending()) {
        journal_->Break();   // what the failed write left is not known
        return put;
    }
    DVWriteJournal::Step step{0, DVWriteJournal::kWrite, static_cast<int32_t>(at), static_cast<int32_t>(size), n,
                              static_cast<int32_t>(replaced.size()), 0};
    journal_->Keep(this, step, replaced.data(), replaced.size(), static_cast<const char*>(buffer),
                   static_cast<size_t>(n));
    return put;
}

void DVUndoFileStream::SetSize(int32_t size)
{
    if (!Keeping() || ErrorPending()) {
        DVFileStream::SetSize(size);
        return;
    }
    const int32_t before = DVFile::GetSize();
    if (ErrorPending()) {
        gError.Clear();
        journal_->Break();
        DVFileStream::SetSize(size);
        return;
    }
    const int32_t position = DVFile::GetPosition();
    std::string cut;
    if (size < before && !ReadReplaced(size, before - size, before, cut)) {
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
        journal_->Keep(this, {0, DVWriteJournal::kSize, size, before, static_cast<int32_t>(cut.size()), 0, 0},
                       cut.data(), cut.size());
}

void DVUndoFileStream::PieceTaken(int32_t head, int32_t piece, int32_t size)
{
    if (Keeping())
        journal_->Keep(this, {0, DVWriteJournal::kTaken, piece, head, size, 0, 0}, nullptr, 0);
}

void DVUndoFileStream::PiecesAdded(int32_t head, int32_t first, int32_t size, int32_t count)
{
    if (Keeping())
        journal_->Keep(this, {0, DVWriteJournal::kAdded, first, head, size, count, 0}, nullptr, 0);
}

// What the piece holds is kept with it: the put-back shows by it that nobody wrote there since.
void DVUndoFileStream::PieceFreed(int32_t head, int32_t piece, int32_t size)
{
    if (!Keeping() || ErrorPending())
        return;
    const int32_t position = DVFile::GetPosition();
    const int64_t fileSize = DVFile::GetSize();
    std::string held;
    if (ErrorPending() || size <= 0 || piece < 0 || piece + static_cast<int64_t>(size) > fileSize) {
        gError.Clear();
        journal_->Break();
    } else if (ReadReplaced(piece, size, fileSize, held)) {
        journal_->Keep(this, {0, DVWriteJournal::kFreed, piece, head, size, 0, 0}, held.data(), held.size());
    }
    DVFile::SetPosition(position, 0);
}
