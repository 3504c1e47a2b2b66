// The same keyed workload against the record database with its disk b-tree and against SQLite:
// insert N records with a text key (committed in batches of 1000), look each up by key, update
// each (same batches), read all back. SQLite runs one table with an index on the key, the same
// batches and synchronous=OFF, matching the record database, which never syncs. Prints the time
// of each phase, the ratio record database / SQLite (goal: below 1 on every phase) and the file
// accesses per record of the record database (each one system call).
//
// Usage: bench_dbase [N] (default 100000). Files go to $TMPDIR (or /tmp) and are removed.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/dbase.h"
#include "foundation/disktree.h"
#include "foundation/filestrm.h"
#include "platform/os/ioseam.h"

namespace {

// Both databases commit after every kBatch records. The last, partial batch commits at i == n - 1.
constexpr int kBatch = 1000;

// The record body: id, then text, written and read in the same order. The string read arrives as a
// buffer this method frees with delete[]; a null buffer becomes empty text.
class Payload : public DVDbRecord {
public:
    void ReadFields(DVStream& s) override
    {
        s.Read(id);
        char* t = nullptr;
        s.Read(t);
        text = t ? t : "";
        delete[] t;
    }
    void WriteFields(DVStream& s) override
    {
        s.Write(id);
        s.Write(text.c_str());
    }
    int32_t id = 0;
    std::string text;
};

// Multiplies i by 7919 so that successive records get keys spread apart. The same i always gives
// the same key, which the lookup and update phases rely on.
std::string KeyOf(int i) { return DVDiskTree::FormatKey(i * 7919); }

// Version 0 is written at insert and version 1 at update. The read-all phase checks for version 1,
// which proves every update landed.
std::string TextOf(int i, int version)
{
    char buf[96];
    snprintf(buf, sizeof buf, "record %d version %d: some payload text of a modest size", i,
             version);
    return buf;
}

// Takes the start time and the I/O seam count when it is constructed, so each phase builds a new
// Timer at its start.
struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int64_t accesses = IoSeamCount(kIoAny);
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // File accesses (system calls through the I/O seam) since the timer started.
    int64_t Accesses() const { return IoSeamCount(kIoAny) - accesses; }
};

// Seconds and file-access counts for each phase. The SQLite run fills only the seconds, so its
// counts stay 0.
struct Phases {
    double insert = 0, lookup = 0, update = 0, readAll = 0;
    int64_t insertCalls = 0, lookupCalls = 0, updateCalls = 0, readAllCalls = 0;
};

bool Fail(const char* what)
{
    fprintf(stderr, "bench_dbase: %s failed (code %d)\n", what, static_cast<int>(gError.GetCode()));
    return false;
}

// Three files are used: .ix and .db back the record database, and .bt backs the key tree. The tree
// maps each key to the record number that the record database assigned.
bool RunDbase(const std::string& base, int n, Phases& t)
{
    DVFileStream ix, db, bt;
    const std::string names[3] = {base + ".ix", base + ".db", base + ".bt"};
    DVFileStream* files[3] = {&ix, &db, &bt};
    for (int i = 0; i < 3; ++i) {
        files[i]->SetName(names[i].c_str());
        files[i]->Create();
        files[i]->Open(kFileReadWrite);
    }
    // The three Create and Open calls are not checked one by one; one pending-error check covers
    // them all.
    if (ErrorPending())
        return Fail("opening the files");
    bool ok = true;
    {
        DVDbase dbase(&ix, &db);
        dbase.Create();
        DVDiskTree tree(&bt, 0, 50);
        Payload rec;
        {
            Timer timer;
            for (int i = 0; i < n && ok; ++i) {
                rec.id = i;
                rec.text = TextOf(i, 0);
                ok = dbase.AddRecord(rec) && tree.Insert(KeyOf(i).c_str(), rec.GetRecNum());
                // With n = 2500, commits happen at i = 999, 1999 and 2499.
                if (ok && (i % kBatch == kBatch - 1 || i == n - 1))
                    ok = dbase.Commit() && tree.Commit();
            }
            t.insert = timer.Seconds();
            t.insertCalls = timer.Accesses();
        }
        if (!ok)
            return Fail("insert");
        {
            Timer timer;
            for (int i = 0; i < n && ok; ++i) {
                // An exact find must yield exactly one result. NextResult gives its record number,
                // and the record read must carry id i.
                ok = tree.Find(KeyOf(i).c_str(), DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1;
                rec.SetRecNum(tree.NextResult());
                ok = ok && dbase.ReadRecord(rec) && rec.id == i;
            }
            t.lookup = timer.Seconds();
            t.lookupCalls = timer.Accesses();
        }
        if (!ok)
            return Fail("lookup");
        {
            Timer timer;
            // Each key is looked up again and its record is overwritten with version-1 text.
            // Commits follow the same batches as insert.
            for (int i = 0; i < n && ok; ++i) {
                ok = tree.Find(KeyOf(i).c_str(), DVDiskTree::kFindExact, DVDiskTree::kFindExact, 1) == 1;
                rec.SetRecNum(tree.NextResult());
                rec.id = i;
                rec.text = TextOf(i, 1);
                ok = ok && dbase.WriteRecord(rec);
                if (ok && (i % kBatch == kBatch - 1 || i == n - 1))
                    ok = dbase.Commit() && tree.Commit();
            }
            t.update = timer.Seconds();
            t.updateCalls = timer.Accesses();
        }
        if (!ok)
            return Fail("update");
        {
            Timer timer;
            int count = 0;
            // Walks from cursor position 1 with NextRecord until it returns false, counting each
            // record read. Every text must be version 1, and the count must equal n.
            if (dbase.SetCursor(1)) {
                do {
                    ok = dbase.ReadCurrent(rec) && rec.text == TextOf(rec.id, 1);
                    ++count;
                } while (ok && dbase.NextRecord());
            }
            t.readAll = timer.Seconds();
            t.readAllCalls = timer.Accesses();
            ok = ok && count == n;
        }
        if (!ok)
            return Fail("read all");
    }
    for (int i = 0; i < 3; ++i) {
        files[i]->Close();
        unlink(names[i].c_str());
    }
    return !ErrorPending();
}

// Runs the SQL without a row callback. On failure it prints SQLite's error message, or "?" if
// there is none, and frees it.
bool Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        fprintf(stderr, "bench_dbase: sqlite: %s\n", message ? message : "?");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool RunSqlite(const std::string& path, int n, Phases& t)
{
    // Removes any leftover file so every run starts from an empty database.
    unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // synchronous=OFF matches the record database, which never syncs. The unique index on key
    // plays the role of the disk tree.
    bool ok = Exec(db, "PRAGMA synchronous=OFF") &&
              Exec(db, "CREATE TABLE rec(id INTEGER PRIMARY KEY, num INTEGER, key TEXT, payload TEXT)") &&
              Exec(db, "CREATE UNIQUE INDEX rec_key ON rec(key)");
    sqlite3_stmt *insert = nullptr, *select = nullptr, *update = nullptr, *all = nullptr;
    // Four statements are prepared once, before any timer starts, and reused through bind, step
    // and reset, so SQL parsing is not timed.
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO rec(num, key, payload) VALUES(?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "SELECT id, num, payload FROM rec WHERE key = ?", -1, &select, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "UPDATE rec SET num = ?, payload = ? WHERE key = ?", -1, &update, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "SELECT id, num, payload FROM rec ORDER BY id", -1, &all, nullptr) == SQLITE_OK;
    if (ok) {
        Timer timer;
        ok = Exec(db, "BEGIN");
        for (int i = 0; i < n && ok; ++i) {
            const std::string key = KeyOf(i), text = TextOf(i, 0);
            sqlite3_bind_int(insert, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the text, because key and text are destroyed at
            // the end of each iteration.
            sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            // COMMIT, then BEGIN the next batch, except after the last record, so no transaction
            // stays open. With n = 2500 that means three commits, the last at i = 2499.
            if (ok && (i % kBatch == kBatch - 1 || i == n - 1))
                ok = Exec(db, "COMMIT") && (i == n - 1 || Exec(db, "BEGIN"));
        }
        t.insert = timer.Seconds();
    }
    if (ok) {
        Timer timer;
        for (int i = 0; i < n && ok; ++i) {
            const std::string key = KeyOf(i);
            sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(select) == SQLITE_ROW && sqlite3_column_int(select, 1) == i;
            // Copying the payload makes each lookup fetch the record's text, as ReadRecord does on
            // the other side.
            std::string text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            sqlite3_reset(select);
        }
        t.lookup = timer.Seconds();
    }
    if (ok) {
        Timer timer;
        ok = Exec(db, "BEGIN");
        for (int i = 0; i < n && ok; ++i) {
            const std::string key = KeyOf(i), text = TextOf(i, 1);
            sqlite3_bind_int(update, 1, i);
            sqlite3_bind_text(update, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 3, key.c_str(), -1, SQLITE_TRANSIENT);
            // sqlite3_changes must be 1, so a key that matches no row counts as a failure.
            ok = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
            sqlite3_reset(update);
            if (ok && (i % kBatch == kBatch - 1 || i == n - 1))
                ok = Exec(db, "COMMIT") && (i == n - 1 || Exec(db, "BEGIN"));
        }
        t.update = timer.Seconds();
    }
    if (ok) {
        Timer timer;
        int count = 0;
        // Rows come back in id order. The num column holds i, so each text is checked against
        // TextOf(num, 1).
        while (sqlite3_step(all) == SQLITE_ROW) {
            std::string text = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
            ok = ok && text == TextOf(sqlite3_column_int(all, 1), 1);
            ++count;
        }
        t.readAll = timer.Seconds();
        ok = ok && count == n;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_finalize(all);
    sqlite3_close(db);
    unlink(path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number.
    const int n = argc > 1 ? atoi(argv[1]) : 100000;
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    // The process id in the file names keeps concurrent runs apart.
    const std::string base = dir + "/bench_dbase_" + std::to_string(getpid());
    Phases ours, sqlite;
    if (!RunDbase(base, n, ours))
        return 1;
    if (!RunSqlite(base + ".sqlite", n, sqlite)) {
        fprintf(stderr, "bench_dbase: the SQLite run failed\n");
        return 1;
    }
    printf("N = %d, commits every %d\n", n, kBatch);
    printf("%-10s %12s %12s %8s %14s\n", "phase", "dbase (s)", "sqlite (s)", "ratio", "calls/record");
    // ratio is dbase divided by SQLite; below 1 means the record database was faster. calls/record
    // covers only the record database: 300000 accesses over 100000 records prints 3.0.
    const struct {
        const char* name;
        double a, b;
        int64_t calls;
    } rows[] = {{"insert", ours.insert, sqlite.insert, ours.insertCalls},
                {"lookup", ours.lookup, sqlite.lookup, ours.lookupCalls},
                {"update", ours.update, sqlite.update, ours.updateCalls},
                {"read all", ours.readAll, sqlite.readAll, ours.readAllCalls}};
    for (const auto& r : rows)
        printf("%-10s %12.3f %12.3f %8.2f %14.1f\n", r.name, r.a, r.b, r.b > 0 ? r.a / r.b : 0.0,
               n > 0 ? static_cast<double>(r.calls) / n : 0.0);
    return 0;
}
