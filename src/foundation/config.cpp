/*
 * Holds configuration files as named sections of typed variables: it reads the line format (a
 * bracketed section name, then a type letter, name, '=' and value, a list followed by one value a
 * line), looks variables up, sets them and writes them back. Sections and variables live in
 * realloc'ed arrays; Read appends unsorted and sorts both at its end, and the look-ups
 * binary-search, so each later addition sorts again. A "Security" section can be kept aside as raw
 * text and is written back after its section's variables. Errors go through the shared gError;
 * Read keeps the first code and clears the rest to go on. The free functions ask the user's
 * configuration before the global one.
 */
#include "foundation/config.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/console.h"
#include "foundation/dvarray.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "foundation/reach.h"
#include "foundation/utility.h"
#include "foundation/wholefile.h"
#include "platform/os/cnumbers.h"

#define DV_ERR_PKG kPkgGnrl
#define DV_ERR_FILE 0

// The user's configuration is destroyed first: globals die in reverse order of definition.
DVConfig gGlobalConfig;
DVConfig gUserConfig;

namespace {

// The first length bytes of a line (up to a NUL in it) as a syntax message quotes it.
std::string QuotedLine(const char* text, int length)
{
    // A length of 0 or less quotes an empty text.
    return QuotedText(std::string_view(text, strnlen(text, length > 0 ? static_cast<size_t>(length) : 0)));
}

// A name needs room for its NUL, so kConfigNameSize characters or more are too long.
bool NameTooLong(const char* name) { return strnlen(name, kConfigNameSize) >= kConfigNameSize; }

// Whether a variable can be looked up by these names: no code pending, both names given, and
// neither too long (which sets 20024 without a report).
bool NamesUsable(const char* section, const char* name)
{
    if (gError.IsPending() || !section || !name)
        return false;
    if (NameTooLong(section) || NameTooLong(name)) {
        gError.SetCode(kErrNameTooLong);
        return false;
    }
    return true;
}

// Truncates to kConfigNameSize - 1 characters and always ends the copy with a NUL.
void CopyName(char (&dst)[kConfigNameSize], const char* src, size_t n)
{
    if (n > kConfigNameSize - 1)
        n = kConfigNameSize - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

bool IsSpace(char ch) { return isspace(static_cast<unsigned char>(ch)) != 0; }

// Each type is freed as it was made ('s' with delete[], lists with delete); 'l' and 'f' own
// nothing. Zeroing the value makes a second call delete only null pointers.
void FreeValue(DVConfigVariable& v)
{
    switch (v.type) {
    case 's':
        delete[] v.value.s;
        break;
    case 'L':
        delete v.value.L;
        break;
    case 'F':
        delete v.value.F;
        break;
    case 'S':
        delete v.value.S;
        break;
    default:
        break;
    }
    memset(&v.value, 0, sizeof v.value);
}

// Enlarges a malloc'ed table by kConfigGrowStep entries when it is full.
template <typename T>
bool MakeRoom(T*& table, int32_t count, int32_t& capacity)
{
    if (count < capacity)
        return true;
    if (capacity > INT32_MAX - kConfigGrowStep)
        return false;
    int32_t grown = capacity + kConfigGrowStep;
    void* p = realloc(table, sizeof(T) * static_cast<size_t>(grown));
    if (!p)
        return false;
    table = static_cast<T*>(p);
    capacity = grown;
    return true;
}

int CompareVariables(const void* a, const void* b)
{
    // Both qsort and bsearch use this order, so sorted look-ups find what Sort placed.
    return strcmp(static_cast<const DVConfigVariable*>(a)->name, static_cast<const DVConfigVariable*>(b)->name);
}

// "%li" into a 32-bit long: leading blanks, sign, 0 for octal and 0x for hexadecimal; values
// beyond the 32-bit range give its nearest end, as a 32-bit runtime does.
bool ParseLong(const char* text, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8; text after the number is ignored ("12abc" gives
    // 12), and "5000000000" gives INT32_MAX.
    long long v = strtoll(text, &end, 0);
    if (end == text)
        return false;
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    return true;
}

bool ParseFloat(const char* text, float& out)
{
    char* end = nullptr;
    // Held while strtof runs, as Write holds one while it prints floats.
    CNumbers numbers;
    float v = strtof(text, &end);
    if (end == text)
        return false;
    out = v;
    return true;
}

// "%d": a decimal count; out of the int range it is no count at all.
bool ParseCount(const char* text, long long& out)
{
    char* end = nullptr;
    errno = 0;
    // Decimal only; "12x" gives 12, and a value strtoll cannot hold is refused.
    long long v = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// Reads whole physical lines of any length with the line-end rules of ReadLine: CR LF and a lone
// CR end a line as one LF, and a Ctrl-Z that ends the text is dropped.
struct LineReader {
    explicit LineReader(FILE* f) : file(f) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { free(data); }

    // False at the end of the file or on a read error. When the line cannot be held in memory,
    // its rest is skipped and outOfMemory is set.
    bool Next()
    {
        length = 0;
        outOfMemory = false;
        // The first call reserves 512 bytes; if even that fails, reading ends.
        if (!data && !Reserve(512))
            return false;
        if (feof(file))
            return false;
        int ch = EOF;
        bool any = false;
        // The terminator is stored with the line. Once memory runs out the characters are still
        // consumed, so the rest of a too-long line is skipped whole.
        while ((ch = fgetc(file)) != EOF) {
            any = true;
            if (!outOfMemory && !Put(static_cast<char>(ch)))
                outOfMemory = true;
            if (ch == '\n' || ch == '\r')
                break;
        }
        if (!any)
            return false;
        data[length] = '\0';
        // "a\r\nb" yields "a\n" and then "b": the CR becomes LF, a following LF is swallowed, and
        // any other character is pushed back for the next line.
        if (ch == '\r') {
            if (length > 0)
                data[length - 1] = '\n';
            int next = fgetc(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
        } else if (length > 0 && data[length - 1] == 26) {
            data[--length] = '\0';
        }
        return !ferror(file);
    }

    bool Put(char ch)
    {
        // One byte stays spare for the NUL; the buffer doubles when it would fill.
        if (length + 1 >= capacity && !Reserve(capacity * 2))
            return false;
        data[length++] = ch;
        return true;
    }

    bool Reserve(size_t n)
    {
        void* p = realloc(data, n);
        if (!p)
            return false;
        data = static_cast<char*>(p);
        capacity = n;
        return true;
    }

    FILE* file;
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    bool outOfMemory = false;
};

// A value line of a list: the text without its line end.
char* ValueText(LineReader& reader)
{
    size_t n = strlen(reader.data);
    if (n > 0 && reader.data[n - 1] == '\n')
        reader.data[n - 1] = '\0';
    return reader.data;
}

}  // namespace

// ---- DVConfigSection ----

DVConfigSection::~DVConfigSection()
{
    for (int32_t i = 0; i < count_; ++i)
        FreeValue(vars_[i]);
    free(vars_);
    free(kept_);
}

// Read uses the unsorted search while it appends; look-ups after Sort use bsearch with the name
// truncated as stored names are.
DVConfigVariable* DVConfigSection::Find(const char* name, bool sorted)
{
    if (count_ == 0)
        return nullptr;
    if (sorted) {
        DVConfigVariable key;
        CopyName(key.name, name, strlen(name));
        return static_cast<DVConfigVariable*>(
            bsearch(&key, vars_, static_cast<size_t>(count_), sizeof(DVConfigVariable), CompareVariables));
    }
    for (int32_t i = 0; i < count_; ++i)
        if (strcmp(vars_[i].name, name) == 0)
            return &vars_[i];
    return nullptr;
}

DVConfigVariable* DVConfigSection::Add(const char* name, char type)
{
    if (!MakeRoom(vars_, count_, capacity_)) {
        DV_FAIL(kErrOutOfMemory);
        return nullptr;
    }
    // Appended unsorted; a later Sort or a growing Add moves entries, so pointers into the table
    // do not survive them.
    DVConfigVariable& v = vars_[count_++];
    memset(&v, 0, sizeof v);
    CopyName(v.name, name, strlen(name));
    v.type = type;
    return &v;
}

void DVConfigSection::Sort()
{
    if (count_ > 1)
        qsort(vars_, static_cast<size_t>(count_), sizeof(DVConfigVariable), CompareVariables);
}

// "abc" is kept as "abc\n"; a line that already ends in LF gets no second one.
bool DVConfigSection::Keep(const char* line)
{
    size_t n = strlen(line);
    bool addEnd = n == 0 || line[n - 1] != '\n';
    size_t need = keptLength_ + n + (addEnd ? 1 : 0) + 1;
    void* p = realloc(kept_, need);
    if (!p)
        return false;
    kept_ = static_cast<char*>(p);
    memcpy(kept_ + keptLength_, line, n);
    keptLength_ += n;
    if (addEnd)
        kept_[keptLength_++] = '\n';
    kept_[keptLength_] = '\0';
    return true;
}

// "x\n \n\n" keeps "x\n": the empty last line and the line of one blank are dropped, and the line
// holding x stops the loop.
void DVConfigSection::TrimKeptBlankLines()
{
    // kept_ ends in '\n'; drop whole trailing lines made only of white space.
    size_t end = keptLength_;
    while (end > 0) {
        size_t start = end - 1;  // the '\n' that ends the last line
        while (start > 0 && kept_[start - 1] != '\n')
            --start;
        bool blank = true;
        for (size_t i = start; i < end - 1 && blank; ++i)
            blank = IsSpace(kept_[i]);
        if (!blank)
            break;
        end = start;
    }
    keptLength_ = end;
    if (kept_)
        kept_[end] = '\0';
}

// ---- DVConfig: tables ----

void DVConfig::Clear()
{
    for (int32_t i = 0; i < count_; ++i)
        delete sections_[i].section;
    free(sections_);
    sections_ = nullptr;
    count_ = capacity_ = 0;
}

DVConfig::Entry* DVConfig::FindEntry(const char* name, bool sorted)
{
    if (count_ == 0)
        return nullptr;
    if (sorted) {
        Entry key;
        CopyName(key.name, name, strlen(name));
        return static_cast<Entry*>(bsearch(&key, sections_, static_cast<size_t>(count_), sizeof(Entry),
                                           [](const void* a, const void* b) {
                                               return strcmp(static_cast<const Entry*>(a)->name,
                                                             static_cast<const Entry*>(b)->name);
                                           }));
    }
    for (int32_t i = 0; i < count_; ++i)
        if (strcmp(sections_[i].name, name) == 0)
            return &sections_[i];
    return nullptr;
}

// Appends an empty section; null, without a code, when the table cannot grow.
DVConfig::Entry* DVConfig::AddSection(const char* name)
{
    if (!MakeRoom(sections_, count_, capacity_))
        return nullptr;
    DVConfigSection* section = new (std::nothrow) DVConfigSection;
    if (!section)
        return nullptr;
    Entry& e = sections_[count_++];
    CopyName(e.name, name, strlen(name));
    e.section = section;
    return &e;
}

void DVConfig::SortSections()
{
    if (count_ > 1)
        qsort(sections_, static_cast<size_t>(count_), sizeof(Entry), [](const void* a, const void* b) {
            return strcmp(static_cast<const Entry*>(a)->name, static_cast<const Entry*>(b)->name);
        });
}

DVConfigSection* DVConfig::Section(const char* name)
{
    if (!name)
        return nullptr;
    Entry* e = FindEntry(name, true);
    return e ? e->section : nullptr;
}

void DVConfig::RemoveSection(const char* name)
{
    if (!name)
        return;
    Entry* e = FindEntry(name, true);
    if (!e)
        return;
    delete e->section;
    int32_t i = static_cast<int32_t>(e - sections_);
    // Closing the gap keeps the remaining entries in sorted order.
    memmove(&sections_[i], &sections_[i + 1], sizeof(Entry) * static_cast<size_t>(count_ - i - 1));
    --count_;
}

// ---- DVConfig: reading ----

int32_t DVConfig::Read(FILE* file, bool includeSecurity)
{
    if (gError.IsPending())
        return gError.GetCode();
    LineReader reader(file);
    int32_t firstCode = 0;
    fault_.clear();
    notReadWhole_ = false;
    // Keeps only the first code and clears each one so the following lines are still read.
    auto remember = [&firstCode]() {
        if (!firstCode)
            firstCode = gError.GetCode();
        gError.Clear();
    };
    // Prints each syntax error, but only the first sets the code and the fault text.
    auto syntaxError = [&](const char* what, int lineNo, int textLength, const char* text) {
        ConsolePrintf("ERROR: Line #%d - %s\n  %s\n", lineNo, what, QuotedLine(text, textLength).c_str());
        if (!firstCode)
            firstCode = kErrMethodFailed;
        if (fault_.empty())
            fault_ = "line " + std::to_string(lineNo) + ": " + what;
    };

    DVConfigSection* current = nullptr;
    bool keeping = false;  // inside a "Security" section that is kept aside
    int lineNo = 0;
    while (reader.Next()) {
        ++lineNo;
        if (reader.outOfMemory) {
            DV_FAIL(kErrOutOfMemory);
            remember();
            continue;
        }
        char* p = reader.data;
        while (*p && IsSpace(*p))
            ++p;
        // Inside a kept section every line, comments and blanks included, is stored raw until a
        // line whose first non-blank character is '['.
        if (keeping) {
            if (*p != '[') {
                if (!current->Keep(reader.data)) {
                    DV_FAIL(kErrOutOfMemory);
                    remember();
                }
                continue;
            }
            current->TrimKeptBlankLines();
            keeping = false;
        }
        if (char* comment = strstr(p, "//"))
            *comment = '\0';
        size_t n = strlen(p);
        if (n > 0 && p[n - 1] == '\n')
            p[--n] = '\0';
        if (n == 0)
            continue;
        const int textLength = static_cast<int>(n < INT_MAX ? n : INT_MAX);

        if (*p == '[') {
            char* close = strchr(p + 1, ']');
            // After a bad section line current is null, so variables up to the next good section
            // line are errors.
            if (!close) {
                syntaxError("Invalid section line", lineNo, textLength, p);
                gError.SetCode(kErrMethodFailed);
                DV_REPORT(kDebugLow);
                gError.Clear();
                current = nullptr;
                continue;
            }
            char name[kConfigNameSize];
            CopyName(name, p + 1, static_cast<size_t>(close - (p + 1)));
            // Sections are unsorted during reading, so the search is linear; a repeated section
            // name reopens the same section.
            Entry* e = FindEntry(name, false);
            if (!e)
                e = AddSection(name);
            if (!e) {
                ConsolePrintf("ERROR: Line #%d - Could not add section to index\n  %s\n", lineNo,
                              QuotedLine(p, textLength).c_str());
                gError.SetCode(kErrOutOfMemory);
                DV_REPORT(kDebugLow);
                remember();
                current = nullptr;
                continue;
            }
            current = e->section;
            keeping = !includeSecurity && strcmp(name, "Security") == 0;
            continue;
        }

        const char type = *p;
        // Lower-case letters are single values, upper-case ones lists.
        if (!strchr("lfsLFS", type)) {
            syntaxError("Syntax error", lineNo, textLength, p);
            continue;
        }
        if (!current) {
            syntaxError("There is no current section", lineNo, textLength, p);
            continue;
        }
        // type letter, optional blanks, name, then '=' (blanks between name and '=' are skipped).
        char* q = p + 1;
        while (*q && IsSpace(*q))
            ++q;
        const char* nameStart = q;
        while (*q && *q != '=' && !IsSpace(*q))
            ++q;
        const char* nameEnd = q;
        // Text between the name and '=' is skipped: "l a b=1" sets a to 1.
        char* equals = *q == '=' ? q : strchr(q, '=');
        if (!equals) {
            syntaxError("Invalid variable line", lineNo, textLength, p);
            continue;
        }
        const char* value = equals + 1;
        // From the type letter to the end of the name, the part that messages for this line quote.
        const int nameTextLength = static_cast<int>(nameEnd - p);
        char name[kConfigNameSize];
        CopyName(name, nameStart, static_cast<size_t>(nameEnd - nameStart));

        DVConfigVariable parsed;
        memset(&parsed, 0, sizeof parsed);
        parsed.type = type;
        bool ok = true;
        char* head = nullptr;
        switch (type) {
        case 'l':
            ok = ParseLong(value, parsed.value.l);
            break;
        case 'f':
            ok = ParseFloat(value, parsed.value.f);
            break;
        case 's':
            // The value is the rest of the line after '=', its blanks kept.
            parsed.value.s = DVStrDup(value);
            if (!parsed.value.s) {
                DV_FAIL(kErrOutOfMemory);
                remember();
                continue;
            }
            break;
        default: {
            long long count = 0;
            // A list needs a count from 0 to kConfigMaxListCount.
            ok = ParseCount(value, count) && count >= 0 && count <= kConfigMaxListCount;
            if (!ok)
                break;
            const int32_t n32 = static_cast<int32_t>(count);
            void* made = nullptr;
            if (type == 'L')
                made = parsed.value.L = new (std::nothrow) DVLongArray(n32);
            else if (type == 'F')
                made = parsed.value.F = new (std::nothrow) DVFloatArray(n32);
            else
                made = parsed.value.S = new (std::nothrow) DVStringArray(n32);
            // The value lines reuse the line buffer: keep the text that a message would show.
            head = strndup(p, static_cast<size_t>(nameTextLength));
            // Any failure in making the list frees whatever was made, and only out of memory is
            // recorded.
            if (!made || !head || gError.IsPending()) {
                FreeValue(parsed);
                free(head);
                gError.Clear();
                DV_FAIL(kErrOutOfMemory);
                remember();
                continue;
            }
            // Value lines are taken as they are. A list cut short by the end of the file keeps
            // its count, its missing entries 0 or null.
            for (int32_t i = 0; i < n32 && ok && reader.Next(); ++i) {
                // A value line too long for memory makes the whole list invalid.
                if (reader.outOfMemory) {
                    ok = false;
                    break;
                }
                char* text = ValueText(reader);
                if (type == 'L') {
                    int32_t v = 0;
                    ok = ParseLong(text, v);
                    parsed.value.L->Set(i, v);
                } else if (type == 'F') {
                    float v = 0;
                    ok = ParseFloat(text, v);
                    parsed.value.F->Set(i, v);
                } else if (parsed.value.S->Set(i, text) != 0) {
                    gError.Clear();
                    DV_FAIL(kErrOutOfMemory);
                    remember();
                }
            }
            break;
        }
        }
        // Messages quote the saved head, since the value lines have overwritten the line buffer.
        if (head)
            p = head;
        if (!ok) {
            FreeValue(parsed);
            syntaxError("Invalid variable line", lineNo, nameTextLength, p);
            free(head);
            continue;
        }

        // A later line of the same name and type replaces the earlier value; one of another type
        // is refused and the earlier value stays.
        DVConfigVariable* v = current->Find(name, false);
        if (v && v->type != type) {
            FreeValue(parsed);
            ConsolePrintf("ERROR: Line #%d - Previously declared as type %c\n  %s\n", lineNo, v->type,
                          QuotedLine(p, nameTextLength).c_str());
            if (!firstCode)
                firstCode = kErrMethodFailed;
            if (fault_.empty())
                fault_ = "line " + std::to_string(lineNo) + ": previously declared as type " + std::string(1, v->type);
            free(head);
            continue;
        }
        free(head);
        if (!v)
            v = current->Add(name, type);
        // Add has already set the code; remember keeps or clears it.
        if (!v) {
            FreeValue(parsed);
            remember();
            continue;
        }
        // The old value is freed and the parsed one's ownership moves to the variable; parsed is
        // not freed after this.
        FreeValue(*v);
        v->value = parsed.value;
    }
    if (ferror(file)) {
        // The lines before the failed read are kept; the file is not taken for what they hold.
        const int err = errno;
        notReadWhole_ = true;
        // A read error overrides any earlier first code.
        firstCode = kErrIO;
        fault_ = std::string("it could not be read to its end (") + strerror(err) + ")";
    }
    // A kept section that runs to the end of the file is trimmed here.
    if (keeping)
        current->TrimKeptBlankLines();

    // Sorted at the end so the look-ups can binary-search.
    SortSections();
    for (int32_t i = 0; i < count_; ++i)
        sections_[i].section->Sort();
    // The first code is left pending and reported, and returned.
    if (firstCode) {
        gError.SetCode(firstCode);
        DV_REPORT(kDebugHigh);
    }
    return firstCode;
}

int32_t DVConfig::Load(const char* path, bool includeSecurity)
{
    // Reset before anything, then filled by FopenOwnFile with what the open found.
    looked_ = WhereLooked{};
    if (gError.IsPending())
        return gError.GetCode();
    // A file of the user's own: read only where no other account can have put it or replaced it.
    std::string why;
    FILE* file = FopenOwnFile(path, "it", why, looked_);
    if (!file) {
        const int err = errno;
        notReadWhole_ = true;
        // The fault reads either the reason FopenOwnFile gave, or "it cannot be opened (" with the
        // system's reason, an owner and permissions part when access was denied, and a closing
        // ")".
        fault_ = !why.empty() ? why : std::string("it cannot be opened (") + strerror(err);
        // A file that this account may not read: whose it is and its permissions say why (a file
        // left behind by a run as another account).
        struct stat st;
        if (why.empty() && err == EACCES && StatReached(path, st))
            fault_ += "; " + OwnerAndPermissions(st);
        if (why.empty())
            fault_ += ")";
        // errno is put back because the calls above may change it before DV_FAIL_ERRNO reads it.
        errno = err;
        DV_FAIL_ERRNO(kErrIO);
        return gError.GetCode();
    }
    int32_t code = Read(file, includeSecurity);
    // Codes that Read keeps through remember, such as out of memory, leave no fault text, so a
    // general one is given.
    if (code != 0 && fault_.empty())
        fault_ = "it cannot be read";
    fclose(file);
    return code;
}

// ---- DVConfig: writing ----

int32_t DVConfig::Write(FILE* file)
{
    if (gError.IsPending())
        return gError.GetCode();
    CNumbers numbers;   // floats with a '.' whatever the user's locale
    // A negative result from fprintf or fputs sets the I/O code and stops the writing.
    auto failed = [](int result) {
        if (result >= 0)
            return false;
        DV_FAIL(kErrIO);
        return true;
    };
    // A list: its count after the name, then one value a line; a missing list counts 0.
    auto printList = [file](const DVConfigVariable& v, const auto* list, auto printValue) {
        int32_t n = list ? list->Count() : 0;
        // A list's first line is, for example, "L sizes=3", followed by three value lines.
        int r = fprintf(file, "%c %s=%d\n", v.type, v.name, static_cast<int>(n));
        for (int32_t k = 0; k < n && r >= 0; ++k)
            r = printValue(list->Get(k));
        return r;
    };
    for (int32_t i = 0; i < count_; ++i) {
        DVConfigSection* section = sections_[i].section;
        if (failed(fprintf(file, "[%s]\n", sections_[i].name)))
            return gError.GetCode();
        for (int32_t j = 0; j < section->Count(); ++j) {
            const DVConfigVariable& v = *section->At(j);
            int r = 0;
            switch (v.type) {
            case 'l':
                r = fprintf(file, "l %s=%ld\n", v.name, static_cast<long>(v.value.l));
                break;
            case 'f':
                // 1.5 is written "+1.500000000000000e+00" padded to 23 characters; ParseFloat
                // reads it back with strtof.
                r = fprintf(file, "f %s=%-+#23.15e\n", v.name, static_cast<double>(v.value.f));
                break;
            case 's':
                r = fprintf(file, "s %s=%s\n", v.name, v.value.s ? v.value.s : "");
                break;
            case 'L':
                r = printList(v, v.value.L, [file](int32_t x) {
                    return fprintf(file, "%ld\n", static_cast<long>(x));
                });
                break;
            case 'F':
                r = printList(v, v.value.F, [file](float x) {
                    return fprintf(file, "%-+#23.15e\n", static_cast<double>(x));
                });
                break;
            case 'S':
                r = printList(v, v.value.S, [file](const char* x) {
                    return fprintf(file, "%s\n", x ? x : "");
                });
                break;
            // A type letter outside the six is an internal fault and stops the writing.
            default:
                DV_FAIL(kErrInternal);
                return gError.GetCode();
            }
            if (failed(r))
                return gError.GetCode();
        }
        // Each section ends with its kept text, if any, and a blank line.
        if (failed(fputs(section->Kept(), file)) || failed(fputs("\n", file)))
            return gError.GetCode();
    }
    return 0;
}

int32_t DVConfig::Save(const char* path, const WhereLooked& read, int mode, const WhereLooked* readAgain)
{
    if (gError.IsPending())
        return gError.GetCode();
    fault_.clear();
    foundStanding_ = false;

    // The whole text first: a failure to format it never touches the file system.
    char* text = nullptr;
    size_t size = 0;
    // Write formats into a growing memory buffer; text and size are valid only after fclose.
    FILE* memory = open_memstream(&text, &size);
    if (!memory) {
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    Write(memory);
    // fclose flushes the buffer, so its failure is taken as out of memory unless Write already set
    // a code.
    if (fclose(memory) != 0 && !gError.IsPending())
        DV_FAIL(kErrOutOfMemory);
    if (gError.IsPending()) {
        free(text);
        return gError.GetCode();
    }
    // Written back by the rule by which it was read, and only over what the reading found.
    std::string refused;
    ReplaceFileResult result = ReplaceOwnFile(path, text, size, mode, read, readAgain, refused, "it");
    // errno is saved before free can change it.
    const int saved = errno;
    free(text);
    if (result == ReplaceFileResult::kNoMemory) {
        DV_FAIL(kErrOutOfMemory);
    } else if (result == ReplaceFileResult::kExists) {
        foundStanding_ = true;
        fault_ = "it was not there when it was looked for, and something stands at its name now";
        DV_FAIL(kErrIO);
    } else if (result != ReplaceFileResult::kDone) {
        fault_ = !refused.empty() ? refused : ReplaceFileFailure(saved);
        DV_FAIL_ERRNO(kErrIO);
        errno = saved;   // why, for the caller's own message
    }
    return gError.GetCode();
}

// ---- DVConfig: look-ups and settings ----

DVConfigVariable* DVConfig::Lookup(const char* section, const char* name, char type)
{
    // A missing section or variable gives null without a code; names too long leave 20024 pending.
    if (!NamesUsable(section, name))
        return nullptr;
    Entry* e = FindEntry(section, true);
    if (!e)
        return nullptr;
    DVConfigVariable* v = e->section->Find(name, true);
    if (!v)
        return nullptr;
    // A type mismatch is reported and then cleared, so the caller sees only "not found".
    if (v->type != type) {
        DV_FAIL(kErrTypeMismatch);
        gError.Clear();
        return nullptr;
    }
    return v;
}

bool DVConfig::GetLong(const char* section, const char* name, int32_t& out)
{
    DVConfigVariable* v = Lookup(section, name, 'l');
    if (v)
        out = v->value.l;
    return v != nullptr;
}

bool DVConfig::GetString(const char* section, const char* name, const char*& out)
{
    DVConfigVariable* v = Lookup(section, name, 's');
    if (v)
        out = v->value.s;
    return v != nullptr;
}

bool DVConfig::GetStringList(const char* section, const char* name, DVStringArray*& out)
{
    DVConfigVariable* v = Lookup(section, name, 'S');
    if (v)
        out = v->value.S;
    return v != nullptr;
}

int32_t DVConfig::GetLongDef(const char* section, const char* name, int32_t def)
{
    int32_t value = 0;
    if (GetLong(section, name, value))
        return value;
    // With a code pending, for example from a too-long name, 0 is returned instead of def.
    return gError.IsPending() ? 0 : def;
}

const char* DVConfig::GetStringDef(const char* section, const char* name, const char* def)
{
    const char* value = nullptr;
    if (GetString(section, name, value))
        return value;
    return gError.IsPending() ? nullptr : def;
}

DVStringArray* DVConfig::GetStringListDef(const char* section, const char* name, DVStringArray* def)
{
    DVStringArray* value = nullptr;
    if (GetStringList(section, name, value))
        return value;
    return gError.IsPending() ? nullptr : def;
}

DVConfigVariable* DVConfig::Prepare(const char* section, const char* name, char type)
{
    if (!NamesUsable(section, name))
        return nullptr;
    Entry* e = FindEntry(section, true);
    if (!e) {
        // AddSection sets no code of its own, so one is set here.
        if (!AddSection(section)) {
            DV_FAIL(kErrMethodFailed);
            return nullptr;
        }
        // Sorting moves entries, so the new section is looked up again.
        SortSections();
        e = FindEntry(section, true);
    }
    DVConfigSection* s = e->section;
    DVConfigVariable* v = s->Find(name, true);
    // Unlike Lookup, a type mismatch stays pending and the value is not touched.
    if (v && v->type != type) {
        DV_FAIL(kErrTypeMismatch);
        return nullptr;
    }
    if (!v) {
        if (!s->Add(name, type))
            return nullptr;
        s->Sort();
        v = s->Find(name, true);
    }
    return v;
}

int32_t DVConfig::SetLong(const char* section, const char* name, int32_t value)
{
    if (DVConfigVariable* v = Prepare(section, name, 'l'))
        v->value.l = value;
    return gError.GetCode();
}

int32_t DVConfig::SetString(const char* section, const char* name, const char* text)
{
    // Only a failed copy of a non-null text is an error; Write prints a null value as an empty
    // string.
    DVConfigVariable* v = Prepare(section, name, 's');
    if (!v)
        return gError.GetCode();
    // Copy before freeing: text may be the value being replaced.
    char* copy = DVStrDup(text);
    if (text && !copy) {
        DV_FAIL(kErrOutOfMemory);
        return gError.GetCode();
    }
    delete[] v->value.s;
    v->value.s = copy;
    return 0;
}

int32_t DVConfig::SetStringList(const char* section, const char* name, const DVStringArray* list)
{
    DVConfigVariable* v = Prepare(section, name, 'S');
    if (!v)
        return gError.GetCode();
    DVStringArray* copy = nullptr;
    if (list) {
        // The copy may fail by allocation or by a code set while copying; either way the old list
        // stays.
        copy = new (std::nothrow) DVStringArray(*list);
        if (!copy || gError.IsPending()) {
            delete copy;
            gError.Clear();
            DV_FAIL(kErrOutOfMemory);
            return gError.GetCode();
        }
    }
    delete v->value.S;
    v->value.S = copy;
    return 0;
}

// ---- Both configurations ----

bool ConfigGetString(const char* section, const char* name, const char*& out)
{
    // The user's value wins; only when it is missing is the global one asked for. A code left
    // pending by the first look-up makes the second return at once.
    return gUserConfig.GetString(section, name, out) || gGlobalConfig.GetString(section, name, out);
}

bool ConfigGetStringList(const char* section, const char* name, DVStringArray*& out)
{
    return gUserConfig.GetStringList(section, name, out) || gGlobalConfig.GetStringList(section, name, out);
}

int32_t ConfigGetLongDef(const char* section, const char* name, int32_t def)
{
    int32_t value = 0;
    if (gUserConfig.GetLong(section, name, value) || gGlobalConfig.GetLong(section, name, value))
        return value;
    // Unlike GetLongDef, def is returned even while a code is pending.
    return def;
}

const char* ConfigGetStringDef(const char* section, const char* name, const char* def)
{
    const char* value = nullptr;
    if (ConfigGetString(section, name, value))
        return value;
    return def;
}

DVStringArray* ConfigGetStringListDef(const char* section, const char* name, DVStringArray* def)
{
    DVStringArray* value = nullptr;
    if (ConfigGetStringList(section, name, value))
        return value;
    return def;
}

// ---------------------------------------------------------------------------------------------
// Line ends

const char* LineEnd(int fileType)
{
    static const char* const kEnds[kFileTypeCount] = {"\n", "\r\n", "\r"};
    // Types 0, 1 and 2 give LF, CR LF and CR; any type out of range gives the Unix end.
    return fileType >= 0 && fileType < kFileTypeCount ? kEnds[fileType] : kEnds[kFileTypeUnix];
}

uint8_t FileTypeOfSetting(int32_t value)
{
    // Only the low byte counts: 0x101 gives 1, and a low byte at or past kFileTypeCount gives
    // kFileTypeUnix.
    uint8_t low = static_cast<uint8_t>(value & 0xFF);
    return low < kFileTypeCount ? low : static_cast<uint8_t>(kFileTypeUnix);
}

// The "FileType" setting of section "Editor", 0 when neither configuration has it.
uint8_t EditorFileType() { return FileTypeOfSetting(ConfigGetLongDef("Editor", "FileType", 0)); }
