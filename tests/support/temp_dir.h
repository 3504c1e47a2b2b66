// A scratch directory for tests that make files; removed with everything in it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

class TempDir {
public:
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/brenik-XXXXXX";
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    static std::string Slurp(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Spit(const std::string& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The plain files directly in dir, by name, with their bytes: what a test compares to say that
    // nothing in a directory was written, made or removed.
    static std::map<std::string, std::string> Files(const std::string& dir)
    {
        std::map<std::string, std::string> files;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                struct stat st;
                const std::string p = dir + "/" + e->d_name;
                if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    files[e->d_name] = Slurp(p);
            }
            closedir(d);
        }
        return files;
    }
    // Puts the plain files of dir back as files holds them (as Files read them): each one written
    // whole, and every other plain file removed. False when one could not be.
    static bool PutBack(const std::string& dir, const std::map<std::string, std::string>& files)
    {
        bool done = true;
        for (const auto& [name, bytes] : Files(dir))
            if (files.count(name) == 0)
                done = unlink((dir + "/" + name).c_str()) == 0 && done;
        for (const auto& [name, bytes] : files) {
            std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            done = !out.fail() && done;
        }
        return done;
    }
    // Where the files of a directory (as Files reads them) are now not as before: each file
    // changed, from the first byte that differs, each one gone and each one made; "" where none.
    static std::string Changed(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& now)
    {
        std::string changed;
        for (const auto& [name, bytes] : before) {
            const auto at = now.find(name);
            if (at == now.end()) {
                changed += " " + name + " (gone)";
                continue;
            }
            size_t k = 0;
            while (k < bytes.size() && k < at->second.size() && bytes[k] == at->second[k])
                ++k;
            if (k < bytes.size() || k < at->second.size())
                changed += " " + name + " (from byte " + std::to_string(k) + ")";
        }
        for (const auto& [name, bytes] : now)
            if (!before.count(name))
                changed += " " + name + " (made)";
        return changed;
    }
    // The names in dir but those that begin with a dot (".", "..", a hidden file).
    static std::set<std::string> Names(const std::string& dir)
    {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
    // n bytes that hold no file of the program's: a deterministic stand-in for random ones.
    static std::string RandomBytes(size_t n)
    {
        std::string bytes(n, '\0');
        uint32_t x = 2463534242u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        return bytes;
    }
    // Overwrites bytes [from, to) of file with random ones (always the same), as a damaged disk
    // or a stray writer leaves them; the file's bytes after, or "" (and nothing written) when it
    // is shorter than to.
    static std::string Scramble(const std::string& file, size_t from, size_t to)
    {
        std::string bytes = Slurp(file);
        if (bytes.size() < to)
            return "";
        std::mt19937 random(40);
        for (size_t i = from; i < to; ++i)
            bytes[i] = static_cast<char>(random());
        Spit(file, bytes);
        return bytes;
    }

private:
    static void RemoveTree(const std::string& dir)
    {
        if (dir.empty())
            return;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                std::string p = dir + "/" + name;
                struct stat st;
                if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    RemoveTree(p);
                else
                    unlink(p.c_str());
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }

    std::string path_;
};
