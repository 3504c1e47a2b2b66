// Files of the code generator and the specification report.
//
// DVBchOutFile collects a file's text in memory and puts it in place at Close in one durable
// replacement (DVWriteFileSafely): until then the file on disk is the previous version, whole, and a
// failure at any step leaves it so. Writers go on without checking each line; Close answers
// whether the new file is in place. Reading and removing go through the I/O seam as well, so that
// tests can make any file step fail.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

class DVBchOutFile {
public:
    // A new, empty text that Close puts in place at path; null without memory. A file that the
    // user named (usersFile: a report) is reached as every such file is (DVWriteUsersFileSafely).
    static DVBchOutFile* Create(const char* path, bool usersFile = false);
    ~DVBchOutFile() = default;
    DVBchOutFile(const DVBchOutFile&) = delete;
    DVBchOutFile& operator=(const DVBchOutFile&) = delete;

    void Write(const char* bytes, size_t n);
    void Put(const char* text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Puts text into the collected text at byte offset at (the end when beyond it).
    void Insert(size_t at, const std::string& text);
    bool Failed() const { return failed_; }
    const std::string& Text() const { return text_; }
    // Replaces the file by the text; false when a write failed or the replacement did not happen
    // (the previous file is then untouched; the failure was reported and its code cleared). Call it
    // with no error pending. A second Close answers false.
    bool Close();
    // Why Close wrote nothing into a file that the user named, when a link on its way was refused.
    const std::string& Refused() const { return refused_; }

private:
    DVBchOutFile(const char* path, bool usersFile) : path_(path), usersFile_(usersFile) {}
    std::string path_;
    bool usersFile_;
    std::string refused_;
    std::string text_;
    bool failed_ = false;
    bool closed_ = false;
};

// The plain file name in folder (a descriptor of the folder that the walk reached), open for reading
// through the seam, never through a link at the name: null, errno ELOOP or EINVAL, for a link, a
// pipe, a device or a directory there.
FILE* GenOpenPlainRead(int folder, const std::string& name);
// Removes the file name from folder through the seam; true on success.
bool GenRemove(int folder, const std::string& name);

// Asks where the specification report goes ("class.spc" proposed) and opens it, to be put in place
// whole when it is closed. Null when the user cancels or the file cannot be made (said, naming the
// file); else path holds the file's path, for the caller to delete[]. Shared by the class diagram
// and the project manager.
DVBchOutFile* BchOpenSpecReport(char*& path);
// Puts the report in place and deletes file and path; a report that cannot be written is said in
// one box, naming the file and, when a link on its way was refused, that link.
void BchCloseSpecReport(DVBchOutFile* file, char* path);
