// Configuration files: named sections of typed variables.
//
// The program keeps a user (local) and a global configuration with the same syntax. Look-ups by
// section and variable name search the user's first and the global one second; settings go to the
// user's only.
//
// File syntax, one item per line; leading white space is skipped and "//" starts a comment
// anywhere (also inside a string value):
//   [Name]                   section; continues an earlier section of the same name
//   l Name=<long>            "%li": 010 is octal, 0x10 hexadecimal
//   f Name=<float>           "%f"
//   s Name=<text>            the rest of the line, untrimmed
//   L|F|S Name=<count>       then count value lines taken verbatim (no comments, no trimming)
// Names are cut to 63 characters. Lines of a section named "Security" are kept aside unread unless
// the reader is asked for them; they are written back unchanged and no look-up sees them.
//
// Written form: sections and their variables in strcmp order of their names, each section
// followed by a blank line; longs "%ld", floats "%-+#23.15e".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "foundation/walk.h"

class DVLongArray;
class DVFloatArray;
class DVStringArray;

enum DVConfigError : int32_t {
    kErrSectionNotFound = 20021,
    kErrVariableNotFound = 20022,
    kErrTypeMismatch = 20023,
    kErrNameTooLong = 20024,
};

constexpr int kConfigNameSize = 64;         // names hold at most 63 characters
constexpr int kConfigGrowStep = 16;         // tables grow by this many entries
constexpr int32_t kConfigMaxListCount = 1 << 20;  // larger list counts are a damaged file

struct DVConfigVariable {
    char name[kConfigNameSize];
    char type;  // 'l', 'f', 's', 'L', 'F', 'S'
    union {
        int32_t l;
        float f;
        char* s;  // new char[]; may be null
        DVLongArray* L;
        DVFloatArray* F;
        DVStringArray* S;
    } value;
};

class DVConfigSection {
public:
    DVConfigSection() = default;
    DVConfigSection(const DVConfigSection&) = delete;
    DVConfigSection& operator=(const DVConfigSection&) = delete;
    ~DVConfigSection();

    int32_t Count() const { return count_; }
    DVConfigVariable* At(int32_t i) { return &vars_[i]; }
    // Binary search over the sorted table, or a linear one while a file is being read.
    DVConfigVariable* Find(const char* name, bool sorted);
    // Appends a variable with its empty value; null (20001 reported) when the table cannot grow.
    DVConfigVariable* Add(const char* name, char type);
    void Sort();

    // Lines kept aside unread (a "Security" section), with their line ends.
    const char* Kept() const { return kept_ ? kept_ : ""; }
    // Adds one line (a line end is added when it has none); false when out of memory.
    bool Keep(const char* line);
    // Drops the blank lines at the end of the kept text: the writer ends every section with one.
    void TrimKeptBlankLines();

private:
    DVConfigVariable* vars_ = nullptr;  // malloc / realloc
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    char* kept_ = nullptr;  // malloc / realloc, NUL-terminated
    size_t keptLength_ = 0;
};

class DVConfig {
public:
    DVConfig() = default;
    DVConfig(const DVConfig&) = delete;
    DVConfig& operator=(const DVConfig&) = delete;
    ~DVConfig() { Clear(); }

    // Deletes every section with all its values.
    void Clear();
    void Reset() { Clear(); }
    // Exchanges the whole contents with other (so a fresh read can replace this object only once
    // it has succeeded).
    void Swap(DVConfig& other)
    {
        std::swap(sections_, other.sections_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }

    // Reads the whole file into this object, adding to what it holds. Syntax errors print a
    // message on the console and reading goes on; the first remembered code (20009 for syntax
    // errors) is left pending, reported, and answered (0 for a clean file). A read that fails
    // part way is no end of the file: 20004, with what was read before it kept.
    int32_t Read(FILE* file, bool includeSecurity = false);
    // Writes the whole object; 20004 (reported) when a write fails. Answers the pending code.
    int32_t Write(FILE* file);

    // Reads the file at path; a file that cannot be opened gives 20004 (reported). It is a file of
    // the user's own settings, reached and judged by the rule for such files (OpenOwnFileForReading):
    // one that another account can have put there or replaced (a folder on its way, a link, the file
    // itself) is not read, said in LastFault as RefusedLinkText says it of "it". Where it looked for
    // the file (a file that is not there too) is kept for the save that writes it back (Looked).
    int32_t Load(const char* path, bool includeSecurity = false);
    const WhereLooked& Looked() const { return looked_; }
    // Why the last Read, Load or Save failed ("line 3: Syntax error", "it cannot be opened (...)",
    // "No space left on device"), for the message that names the file; empty after a clean one.
    const char* LastFault() const { return fault_.c_str(); }
    // Whether the last Read or Load failed to read its file to the end (it could not be opened, or
    // a read failed), rather than reading a damaged one whole: what this object holds then is not
    // all that the file holds, and writing it back would lose the rest.
    bool NotReadWhole() const { return notReadWhole_; }
    // Writes the whole object to path without ever leaving a half-written file there, only over what
    // a reading of it found, where it found it (ReplaceOwnFile): read is where that reading looked
    // (Looked, of the object that loaded it), readAgain a second reading just before the save. The
    // text goes to a new file (mode 0600, a user's own settings, unless mode says otherwise) in the
    // folder reached, is synced, and replaces the old one by rename, after which the directory is
    // synced. A file that no reading looked for where it stands is never written; one that the
    // reading found nothing at is made only where nothing stands now, and a file that stands there
    // then is left as it is, byte for byte (FoundStanding). A failure leaves 20004 pending
    // (reported), the old file whole and LastFault saying why (a refusal as ReplaceOwnFile says it
    // of "it"). Only a failed directory sync comes after the new file is in place. Every file access
    // passes through the I/O seam.
    int32_t Save(const char* path, const WhereLooked& read, int mode = -1, const WhereLooked* readAgain = nullptr);
    // Whether the last Save made no file because something stood at its name where a reading had
    // found nothing.
    bool FoundStanding() const { return foundStanding_; }

    void RemoveSection(const char* name);

    // True with the value when the variable exists with the getter's type. Missing: false with no
    // code. Another type: 20023 reported, then cleared. A name of 64 characters or more: 20024
    // left pending. Strings and lists point into the configuration (valid until it changes).
    bool GetLong(const char* section, const char* name, int32_t& out);
    bool GetString(const char* section, const char* name, const char*& out);
    bool GetStringList(const char* section, const char* name, DVStringArray*& out);
    // The value or the default; 0 / null while a code is pending or for a name too long.
    int32_t GetLongDef(const char* section, const char* name, int32_t def);
    const char* GetStringDef(const char* section, const char* name, const char* def);
    DVStringArray* GetStringListDef(const char* section, const char* name, DVStringArray* def);

    // Create section and variable when missing and store the value (strings and lists as
    // copies). 20023 for a variable of another type, 20001 out of memory, 20009 when the section
    // table cannot grow (all reported); 20024 for a long name. Answer the pending code.
    int32_t SetLong(const char* section, const char* name, int32_t value);
    int32_t SetString(const char* section, const char* name, const char* text);
    int32_t SetStringList(const char* section, const char* name, const DVStringArray* list);

    int32_t SectionCount() const { return count_; }
    const char* SectionName(int32_t i) const { return sections_[i].name; }
    DVConfigSection* Section(const char* name);

private:
    struct Entry {
        char name[kConfigNameSize];
        DVConfigSection* section;
    };

    Entry* FindEntry(const char* name, bool sorted);
    Entry* AddSection(const char* name);
    void SortSections();
    // The variable of that name and type for a getter; null when there is none (code as above).
    DVConfigVariable* Lookup(const char* section, const char* name, char type);
    // The variable for a setter, created when missing; null with the code pending on failure.
    DVConfigVariable* Prepare(const char* section, const char* name, char type);

    Entry* sections_ = nullptr;  // malloc / realloc
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    std::string fault_;
    bool notReadWhole_ = false;
    WhereLooked looked_;
    bool foundStanding_ = false;
};

extern DVConfig gUserConfig;
extern DVConfig gGlobalConfig;

// Look-ups over both configurations, the user's first.
bool ConfigGetString(const char* section, const char* name, const char*& out);
bool ConfigGetStringList(const char* section, const char* name, DVStringArray*& out);
int32_t ConfigGetLongDef(const char* section, const char* name, int32_t def);
const char* ConfigGetStringDef(const char* section, const char* name, const char* def);
DVStringArray* ConfigGetStringListDef(const char* section, const char* name, DVStringArray* def);

// ---- line ends of text files ----------------------------------------------------------------
// File types: 0 UNIX, 1 MS-DOS, 2 Mac; no other value is valid.
enum : uint8_t { kFileTypeUnix = 0, kFileTypeMsDos = 1, kFileTypeMac = 2, kFileTypeCount = 3 };

// The line end of a file type: 0 "\n", 1 "\r\n", 2 "\r"; any other value gives "\n".
const char* LineEnd(int fileType);
// The file type of a stored "FileType" setting: its low byte, 0 when that names no file type.
uint8_t FileTypeOfSetting(int32_t value);
// The text editor's line-end setting "Editor"/"FileType" (user configuration, then the global one,
// default 0), as the editor applies it; the code generator writes its files with it.
uint8_t EditorFileType();
