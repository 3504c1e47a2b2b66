// DVDataSourceIdentity: the data source as this program opened it, so that nothing of the run is
// written into another one put in its place.
//
// A data source is known by its folders (the project directory, the database directory) and its
// database files (record index, data file, b-tree file) as the system has them when it is first
// opened: each is held by a descriptor from then on. A path that leads elsewhere now is another data
// source in its place: an older copy put back from a backup, a share unmounted over a stale copy
// under its mount point, the folder renamed and another one put at its name, the backup of one file
// put back alone. Holding the descriptors keeps the device and inode of what was opened its own for
// the whole run: a folder or a file that is removed keeps them while it is held, so that nothing
// made in its place later can be given them and taken for it.
//
// Every write into the data source passes through here before it is made: the database files once
// opened (Holds), the others (the category stores and diagram documents, the counter, the query
// files, the journals, temporary files and renames, the folder of unrecorded files) while the
// folders and files stand in place (InPlace). A write that finds another in its place is refused,
// with the path and why noted as the file at fault for the box that tells the failed save, and
// nothing is written. A path at which nothing stands is not judged here: a data source gone (its
// share lost) is told by what finds it so; nor is a link or a pipe at a file's name, which the
// open of a data source's file refuses by name.
//
// The folders are held once, as first opened. A database file is held again (Hold) only where this
// program replaced it itself (a recovery makes the record index anew).
#pragma once

#include <string>
#include <vector>

class DVFile;

class DVDataSourceIdentity {
public:
    DVDataSourceIdentity() = default;
    ~DVDataSourceIdentity();
    DVDataSourceIdentity(const DVDataSourceIdentity&) = delete;
    DVDataSourceIdentity& operator=(const DVDataSourceIdentity&) = delete;

    // Holds the folder at path (its links followed, as every access of the data source follows
    // them) unless one is held there already. False when nothing can be held there.
    bool HoldFolder(const std::string& path);
    // Holds the file at path (a link at its name not followed: the data source's files are never
    // reached through one), letting go of one held there before. False when nothing can be held.
    bool HoldFile(const std::string& path);
    bool Holds() const { return !held_.empty(); }

    // Whether every folder and file held still stands at its path. False, with the first path at
    // which another stands noted as the file at fault (NoteFileFault), when not.
    bool InPlace() const;
    // Whether the open file is the one held under its name (a file held under no such name: true).
    // False, noted as InPlace notes it, when another file was put at its name.
    bool Holds(DVFile& file) const;

    // Why a folder or a file at path is refused, as the end of the sentence that says a save could
    // not be made ("... could not be saved: <why>.").
    static std::string NotTheOneOpened(const std::string& path, bool folder);

private:
    struct Held {
        std::string path;
        int fd = -1;
        bool folder = false;
    };
    bool Hold(const std::string& path, bool folder);
    // The one held at path, or null.
    const Held* Find(const std::string& path) const;
    std::vector<Held> held_;
};
